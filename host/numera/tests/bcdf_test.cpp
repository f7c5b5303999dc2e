// Spline definition data: building through points with conditions, the
// periodic closing point, parameter normalisation, reversal, knot vectors and
// the validity checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "bedrock/memory.h"
#include "numera/bcdf.h"
#include "testsupport/memory.h"

using testsupport::TakeHostArray;

// Builds spline definition records, edits them and reads them back, comparing points, parameters,
// conditions and knots with values worked out by hand. Records live in a Data pointer, and many
// tests start from parabola(), whose derivative (1, 2t, 0) is known exactly. The change and add
// calls store what they are given, and bad values come to light later, when
// BCDF_check_defining_data runs or a knot sequence is requested. Callers name points by a
// zero-based index, while the position arrays count from one. Every test makes its own records, so
// the tests share no state and can run in any order.
constexpr double kInf = std::numeric_limits<double>::infinity();

namespace {
// Stateless deleter, so Data releases a record at the end of its scope and also when a test
// assigns a fresh parabola() over an old one.
struct Free {
    void operator()(BCDF_s* d) const { BCDF_free_structure(d); }
};
using Data = std::unique_ptr<BCDF_s, Free>;

// Points on the parabola (t, t^2, 0) at t = 0, 1, 3, 4 with those parameters.
Data parabola() {
    // Four points of three coordinates each, packed flat; the final 0 passed on creation selects
    // interpolation.
    const double pts[] = {0, 0, 0, 1, 1, 0, 3, 9, 0, 4, 16, 0};
    Data d(BCDF_create_df_from_pts(pts, 4, 3, 0));
    // The chord-length default would give steps of about 1.4, 8.2 and 7.1 here, and the derivative
    // would no longer be (1, 2t, 0). The steps 1, 2, 1 are uneven, which tests the slope estimate,
    // but symmetric, so reversal maps the list onto itself.
    const double params[] = {0, 1, 3, 4};
    BCDF_add_params(d.get(), params);
    return d;
}
}  // namespace

TEST(Bcdf, CreationDefaultsAndRefusals) {
    Data d = parabola();
    EXPECT_EQ(BCDF_return_num_of_points(d.get()), 4);
    // Four points allow a cubic, which is order 4.
    EXPECT_EQ(BCDF_return_order(d.get()), 4);
    EXPECT_EQ(BCDF_return_periodicity(d.get()), 0);
    EXPECT_FALSE(BCDF_is_least_squares(d.get()));
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_OK);
    double p[3];
    // Index 2 is the third point, (3, 9, 0), so p[1] is 9. Valid indices here are 0 to 3; 4 and -1
    // are refused with status 1.
    ASSERT_EQ(BCDF_copy_single_3d_point(d.get(), 2, p), 0);
    EXPECT_EQ(p[1], 9.0);
    EXPECT_EQ(BCDF_copy_single_3d_point(d.get(), 4, p), 1);
    EXPECT_EQ(BCDF_copy_single_3d_point(d.get(), -1, p), 1);

    const double pts[] = {0, 0, 0, 1, 0, 0};
    // One argument is wrong at a time: dimension 2, no points, a null array, and an unknown mode.
    EXPECT_EQ(BCDF_create_df_from_pts(pts, 2, 2, 0), nullptr);
    EXPECT_EQ(BCDF_create_df_from_pts(pts, 0, 3, 0), nullptr);
    EXPECT_EQ(BCDF_create_df_from_pts(nullptr, 2, 3, 0), nullptr);
    EXPECT_EQ(BCDF_create_df_from_pts(pts, 2, 3, 2), nullptr);  // neither interpolation (0) nor a fit (1)
    EXPECT_EQ(BCDF_check_defining_data(nullptr), BCDF_NO_DATA);
    // Default parameters: cumulative chord length.
    Data two(BCDF_create_df_from_pts(pts, 2, 3, 0));
    EXPECT_EQ(BCDF_return_order(two.get()), 2);
    EXPECT_EQ(BCDF_return_param_array(two.get())[1], 1.0);
    // The default order is cubic or as high as the points allow.
    const double five[] = {0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 0, 0, 4, 1, 0};
    // Only the first count points of the array are used: 3 points give order 3, and 5 points stop
    // at order 4.
    for (int count : {3, 5}) {
        Data some(BCDF_create_df_from_pts(five, count, 3, 0));
        EXPECT_EQ(BCDF_return_order(some.get()), std::min(count, 4)) << count;
    }
}

TEST(Bcdf, CheckFindsBadData) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A single point can be stored but is too little to define a curve, so the first row expects
    // BCDF_NO_DATA. In the last row the points are distinct but only 1e-9 apart, which already
    // counts as coinciding.
    struct Case {
        std::vector<double> pts;
        int expected;
    } cases[] = {
        {{0, 0, 0}, BCDF_NO_DATA},
        {{0, 0, 0, nan, 0, 0}, BCDF_NOT_FINITE},
        {{0, 0, 0, 1e-9, 0, 0, 1, 0, 0}, BCDF_POINTS_COINCIDE},
    };
    for (const auto& c : cases) {
        // The flat list holds three coordinates per point, so six numbers make two points.
        Data d(BCDF_create_df_from_pts(c.pts.data(), static_cast<int>(c.pts.size() / 3), 3, 0));
        EXPECT_EQ(BCDF_check_defining_data(d.get()), c.expected);
    }
    Data d = parabola();
    // The step from 2 back to 1 breaks the rising order.
    const double backwards[] = {0, 2, 1, 4};
    BCDF_add_params(d.get(), backwards);
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_BAD_PARAMETERS);
    // A condition whose vector or radius is not finite.
    const double nanVector[3] = {1, nan, 0}, k[3] = {0, 2, 0};
    // A fresh record for each fault keeps the previous one from deciding the result.
    d = parabola();
    BCDF_change_slope(d.get(), 1, nanVector, 1);
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_NOT_FINITE);
    d = parabola();
    // The vector k is finite here, so only the radius in the last argument can cause the refusal.
    BCDF_change_curvature(d.get(), 1, k, 2, nan);
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_NOT_FINITE);
    d = parabola();
    const double nanParams[] = {0, nan, 3, 4};
    BCDF_add_params(d.get(), nanParams);
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_NOT_FINITE);
    // The setter accepts both orders; they are rejected only by the check.
    for (int order : {1, 26}) {
        d = parabola();
        BCDF_change_order(d.get(), order);
        EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_BAD_ORDER) << order;
    }
    // A fit may pass twice through one spot; interpolation reads no fit settings.
    const double repeated[] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0};
    Data fit(BCDF_create_df_from_pts(repeated, 4, 3, 1));
    EXPECT_EQ(BCDF_check_defining_data(fit.get()), BCDF_OK);
    d = parabola();
    // Zero segments is a BCDF_BAD_FIT_SETTINGS error on a fit, as LeastSquaresSettingsAndKnots
    // shows, but has no effect on interpolation.
    BCDF_change_num_segments(d.get(), 0);
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_OK);
    d = parabola();
    const double zero[3] = {0, 0, 0};
    // A zero vector gives the curve no direction at the point, so it cannot serve as a slope
    // condition.
    BCDF_change_slope(d.get(), 2, zero, 1);
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_BAD_CONDITION);
    // Starting from -1 shows that the 0 is really written. Knots are refused for data that fails
    // the check, so callers must expect a null sequence.
    int count = -1;
    EXPECT_EQ(BCDF_return_knot_sequence(d.get(), &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(Bcdf, ConditionsArePerPointOrderedAndPositionsOneBased) {
    Data d = parabola();
    const double s3[3] = {1, 8, 0}, s0[3] = {1, 0, 0}, k[3] = {0, 2, 0};
    // The later point is set first, so the stored order has to come from the point index and not
    // from the order of the calls.
    BCDF_change_slope(d.get(), 1, s3, 3);
    BCDF_replace_slope(d.get(), s0, 0, 2);
    BCDF_change_slope(d.get(), 1, s0, 3);  // replaces the slope at point 3
    BCDF_change_curvature(d.get(), 1, k, 2, 0.5);
    int n = 0;
    // Vectors are packed three doubles per condition, so s[4] is the y of the second slope. It
    // reads 0 because s0 replaced s3, whose y was 8; an appended duplicate would have made n 3.
    const double* s = BCDF_return_slope_array(d.get(), &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(s[4], 0.0);
    const int* kinds = BCDF_return_slope_type_array(d.get(), &n);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 1);
    int* pos = BCDF_create_slope_pos_array(d.get(), &n);
    // The slopes were set at indices 0 and 3, which come back as positions 1 and 4.
    EXPECT_EQ(TakeHostArray(pos, n), (std::vector<int>{1, 4}));
    pos = BCDF_create_crvatr_pos_array(d.get(), &n);
    EXPECT_EQ(TakeHostArray(pos, n), (std::vector<int>{3}));
    // Kind 6 frees a slope, kind 2 a curvature.
    BCDF_change_slope(d.get(), 6, s0, 0);
    BCDF_change_curvature(d.get(), 2, k, 2, 0.0);
    BCDF_return_slope_array(d.get(), &n);
    EXPECT_EQ(n, 1);
    BCDF_return_crvatr_array(d.get(), &n);
    EXPECT_EQ(n, 0);
    BCDF_change_slope(d.get(), 1, s0, 9);  // out of range: ignored
    BCDF_return_slope_array(d.get(), &n);
    EXPECT_EQ(n, 1);
    // A condition at an earlier point goes before one at a later point and leaves it
    // as it was.
    Data e = parabola();
    // Inserting at index 1 must move the slope of index 3 along with its kind and position, giving
    // (1, 0, 0) and then (1, 8, 0).
    BCDF_change_slope(e.get(), 1, s3, 3);
    BCDF_change_slope(e.get(), 1, s0, 1);
    s = BCDF_return_slope_array(e.get(), &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{1, 0, 0, 1, 8, 0}));
    pos = BCDF_create_slope_pos_array(e.get(), &n);
    EXPECT_EQ(TakeHostArray(pos, n), (std::vector<int>{2, 4}));
    // The counts may be left unasked; a list without conditions has no positions.
    EXPECT_NE(BCDF_return_slope_array(e.get(), nullptr), nullptr);
    EXPECT_NE(BCDF_return_slope_type_array(e.get(), nullptr), nullptr);
    pos = BCDF_create_slope_pos_array(e.get(), nullptr);
    // With no count returned, the length 2 is known from the query above.
    EXPECT_EQ(TakeHostArray(pos, 2), (std::vector<int>{2, 4}));
    n = -1;
    EXPECT_EQ(BCDF_create_crvatr_deriv_pos_array(e.get(), &n), nullptr);
    EXPECT_EQ(n, 0);
    // No data: no point to copy or to hold a condition.
    double p[3];
    EXPECT_EQ(BCDF_copy_single_3d_point(nullptr, 0, p), 1);
    BCDF_change_slope(nullptr, 1, s0, 0);
}

TEST(Bcdf, AutoSlopeIsExactOnAParabolaAndNeededSlopesFillTheEnds) {
    Data d = parabola();
    // The estimate must allow for uneven steps. At t = 1 the plain chord between the neighbours
    // would give y = (9 - 0) / 3 = 3, while the true slope is 2.
    for (int i = 0; i < 4; ++i) {
        const double t[] = {0, 1, 3, 4};
        double s[3];
        ASSERT_EQ(BCDF_CALC_auto_slope(d.get(), i, s), 0);
        EXPECT_NEAR(s[0], 1.0, 1e-13);
        EXPECT_NEAR(s[1], 2 * t[i], 1e-13);
    }
    double s[3];
    EXPECT_EQ(BCDF_CALC_auto_slope(d.get(), 4, s), 1);
    BCDF_add_needed_slopes(d.get());
    int n = 0;
    const int* kinds = BCDF_return_slope_type_array(d.get(), &n);
    // Only the two ends receive a slope, leaving the inner points free. Kind 0 marks a filled
    // slope, as opposed to kind 1 used for those given by hand.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(kinds[0], 0);
    int* pos = BCDF_create_slope_pos_array(d.get(), &n);
    EXPECT_EQ(TakeHostArray(pos, n), (std::vector<int>{1, 4}));
}

TEST(Bcdf, NormalisingParametersScalesDerivativeConditions) {
    Data d = parabola();
    const double s[3] = {1, 2, 0}, cd[3] = {0, 0, 3};
    BCDF_change_slope(d.get(), 1, s, 1);
    BCDF_change_crvatr_deriv(d.get(), cd, 2);
    // The return value is the old parameter length, 4 - 0 = 4, and the parameters are divided by
    // it. Conditions are left alone, so the caller must pass the factor on to both scale calls to
    // keep the same curve.
    const double f = BCDF_normalize_parameters(d.get());
    EXPECT_EQ(f, 4.0);
    // With u = t / 4 a derivative by u is 4 times the derivative by t: the slope y goes from 2 to
    // 8 and the curvature derivative from 3 to 12, one factor of 4 each.
    BCDF_scale_slopes(d.get(), f);
    BCDF_scale_curvature_derivs(d.get(), f);
    const double* t = BCDF_return_param_array(d.get());
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[1], 0.25);
    EXPECT_EQ(t[3], 1.0);
    int n = 0;
    EXPECT_EQ(BCDF_return_slope_array(d.get(), &n)[1], 8.0);
    EXPECT_EQ(BCDF_return_crvatr_deriv_array(d.get(), &n)[2], 12.0);
}

TEST(Bcdf, PeriodicToggleAddsAndRemovesTheClosingPoint) {
    const double pts[] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0};
    Data d(BCDF_create_df_from_pts(pts, 4, 3, 0));
    BCDF_toggle_periodicity(d.get());
    EXPECT_EQ(BCDF_return_periodicity(d.get()), 1);
    // The closing point is stored as a real fifth point, so its x sits at offset 4 * 3 = 12. The
    // check accepts this coincidence of first and last point.
    ASSERT_EQ(BCDF_return_num_of_points(d.get()), 5);
    EXPECT_EQ(BCDF_return_df_point_array(d.get())[12], 1.0);
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_OK);
    // Knots: 4 distinct points, degree 3: 4 + 3 poles, 4 + 7 knots, the spacing repeating.
    int count = 0;
    const double* k = BCDF_return_knot_sequence(d.get(), &count);
    ASSERT_EQ(count, 11);
    // Four spans make one period, which runs from k[3] to k[7]; any two knots four places apart
    // must therefore differ by that period.
    for (int i = 0; i + 4 < count; ++i) EXPECT_NEAR(k[i + 4] - k[i], k[7] - k[3], 1e-12);
    // Auto slope at the seam uses the wrapped neighbours: on this square the
    // slope at (1, 0, 0) is along +y.
    double s[3];
    // The neighbour before index 0 is the fourth point, (0, -1, 0), not the stored closing copy,
    // which would give a chord of zero length.
    ASSERT_EQ(BCDF_CALC_auto_slope(d.get(), 0, s), 0);
    EXPECT_NEAR(s[0], 0.0, 1e-12);
    EXPECT_GT(s[1], 0.0);
    BCDF_toggle_periodicity(d.get());
    EXPECT_EQ(BCDF_return_periodicity(d.get()), 0);
    EXPECT_EQ(BCDF_return_num_of_points(d.get()), 4);

    // Given parameters gain the closing chord's and lose it again; the closing
    // point is the first, coordinate for coordinate.
    const double lifted[] = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, -1, 0};
    Data given(BCDF_create_df_from_pts(lifted, 4, 3, 0));
    const double t[] = {0, 1, 2, 3};
    BCDF_add_params(given.get(), t);
    BCDF_toggle_periodicity(given.get());
    ASSERT_EQ(BCDF_return_num_of_points(given.get()), 5);
    const double* closing = BCDF_return_df_point_array(given.get()) + 12;
    EXPECT_EQ(std::vector<double>(closing, closing + 3), (std::vector<double>{1, 2, 3}));
    // The closing chord runs from (0, -1, 0) to (1, 2, 3), with length sqrt(1 + 9 + 9), and is
    // added to the last given parameter, 3.
    EXPECT_NEAR(BCDF_return_param_array(given.get())[4], 3.0 + std::sqrt(19.0), 1e-12);
    BCDF_toggle_periodicity(given.get());
    const double* back = BCDF_return_param_array(given.get());
    // Opening drops the added parameter and leaves the given four exactly as they were, hence the
    // comparison without a tolerance.
    EXPECT_EQ(std::vector<double>(back, back + 4), std::vector<double>(t, t + 4));

    // Without parameters ever asked for, closing and opening leave the chord lengths.
    Data unasked(BCDF_create_df_from_pts(pts, 4, 3, 0));
    BCDF_toggle_periodicity(unasked.get());
    BCDF_toggle_periodicity(unasked.get());
    // The sides of the square are sqrt(2) long and three of them lead to the fourth point.
    EXPECT_NEAR(BCDF_return_param_array(unasked.get())[3], 3 * std::sqrt(2.0), 1e-12);

    // Points that close already are not closed again; a single point is closed by its copy.
    const double closed[] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 1, 0, 0};
    Data ring(BCDF_create_df_from_pts(closed, 4, 3, 0));
    BCDF_toggle_periodicity(ring.get());
    EXPECT_EQ(BCDF_return_num_of_points(ring.get()), 4);
    Data one(BCDF_create_df_from_pts(pts, 1, 3, 0));
    BCDF_toggle_periodicity(one.get());
    EXPECT_EQ(BCDF_return_num_of_points(one.get()), 2);
}

TEST(Bcdf, InterpolationKnotsCountEveryConditionAndStayClamped) {
    Data d = parabola();
    const double s[3] = {1, 0, 0}, k[3] = {0, 2, 0};
    // One condition at each end adds two unknowns to the four points, so there are 6 poles. The
    // curvature uses kind 0 and still counts.
    BCDF_change_slope(d.get(), 1, s, 0);
    BCDF_change_curvature(d.get(), 0, k, 3, 0.0);
    int count = 0;
    const double* knots = BCDF_return_knot_sequence(d.get(), &count);
    ASSERT_EQ(count, 6 + 4);  // 4 points + 2 conditions, order 4
    // The end knots are repeated order times at the first and last parameter, 0 and 4. Of the 10
    // knots only knots[4] and knots[5] remain inside, and they must lie strictly between the ends.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(knots[i], 0.0);
        EXPECT_EQ(knots[count - 1 - i], 4.0);
    }
    for (int i = 1; i < count; ++i) EXPECT_LE(knots[i - 1], knots[i]);
    EXPECT_GT(knots[4], 0.0);
    EXPECT_LT(knots[5], 4.0);
}

TEST(Bcdf, LeastSquaresSettingsAndKnots) {
    std::vector<double> pts;
    for (int i = 0; i < 11; ++i) pts.insert(pts.end(), {double(i), std::sin(i * 0.3), 0});
    Data d(BCDF_create_df_from_pts(pts.data(), 11, 3, 1));
    EXPECT_TRUE(BCDF_is_least_squares(d.get()));
    BCDF_change_tolerance(d.get(), 0.01);
    BCDF_change_num_segments(d.get(), 5);
    BCDF_set_algorithm_version(d.get(), 80);
    // Null weights stand for equal weighting: the list still has one entry per point, and the last
    // one reads 1.
    BCDF_add_weights(d.get(), nullptr);
    int n = 0;
    EXPECT_EQ(BCDF_return_weights(d.get(), &n)[10], 1.0);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(BCDF_return_algorithm_version(d.get()), 80);
    int count = 0;
    const double* knots = BCDF_return_knot_sequence(d.get(), &count);
    ASSERT_EQ(count, 5 + 3 + 4);  // 5 segments of a cubic: 8 poles
    // The slack lets the repeated end knots pass as equal. It works because the last parameter is
    // a little over 10, where adding 1e-15 still rounds up to the next double; for knots from 16
    // upward it would be lost and equal knots would fail.
    for (int i = 1; i < count; ++i) EXPECT_LT(knots[i - 1], knots[i] + 1e-15);
    // Indices 4 to 7 are the four interior knots, which must rise strictly from the start knot.
    for (int i = 4; i < 8; ++i) EXPECT_LT(knots[i - 1], knots[i]);
    BCDF_change_num_segments(d.get(), 0);
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_BAD_FIT_SETTINGS);
}

// Evenly spaced parameters 0..10 and five spans of a cubic: the interior knots
// average neighbouring parameters at j * 11 / 5 (j = 1..4).
TEST(Bcdf, LeastSquaresInteriorKnotsFollowTheParameters) {
    std::vector<double> pts;
    for (int i = 0; i <= 10; ++i) pts.insert(pts.end(), {double(i), 0, 0});
    Data d(BCDF_create_df_from_pts(pts.data(), 11, 3, 1));
    BCDF_change_num_segments(d.get(), 5);
    int count = 0;
    const double* knots = BCDF_return_knot_sequence(d.get(), &count);
    ASSERT_EQ(count, 12);
    // For j = 1 the position is 2.2, so the knot lies 0.2 of the way from parameter 1 to parameter
    // 2, giving 1.2. For j = 2 it is 4.4, giving 0.6 * 3 + 0.4 * 4 = 3.4.
    const double expected[] = {1.2, 3.4, 5.6, 7.8};
    // The first four knots are the repeated start, so the interior begins at index 4.
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(knots[4 + j], expected[j], 1e-12) << j;
}

TEST(Bcdf, ReverseMirrorsPointsParametersAndConditions) {
    Data d = parabola();
    const double s[3] = {1, 0, 0}, k[3] = {0, 2, 0};
    BCDF_change_slope(d.get(), 1, s, 0);
    BCDF_change_curvature(d.get(), 0, k, 1, 0.0);
    const int types[] = {1, 0, 0, 1};
    BCDF_add_constraint_type_array(d.get(), 4, types);
    BCDF_reverse_bcdf_data(d.get());
    EXPECT_EQ(BCDF_return_df_point_array(d.get())[1], 16.0);
    const double* t = BCDF_return_param_array(d.get());
    // Each parameter t becomes 0 + 4 - t in reverse order, which keeps the range; 0, 1, 3, 4 maps
    // onto itself.
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[1], 1.0);
    EXPECT_EQ(t[2], 3.0);
    int n = 0;
    // A slope follows the direction of travel, so it changes sign as it moves from position 1 to
    // 4. The curvature vector points the same way in either direction, so it keeps its value and
    // only moves from position 2 to 3.
    EXPECT_EQ(BCDF_return_slope_array(d.get(), &n)[0], -1.0);
    int* pos = BCDF_create_slope_pos_array(d.get(), &n);
    EXPECT_EQ(TakeHostArray(pos, n), (std::vector<int>{4}));
    EXPECT_EQ(BCDF_return_crvatr_array(d.get(), &n)[1], 2.0);
    pos = BCDF_create_crvatr_pos_array(d.get(), &n);
    EXPECT_EQ(TakeHostArray(pos, n), (std::vector<int>{3}));
    EXPECT_EQ(BCDF_check_defining_data(d.get()), BCDF_OK);

    // Parameters that are not symmetric run the other way; a curvature derivative
    // turns with the sense; data without parameters gets them from its points.
    Data e = parabola();
    const double uneven[] = {0, 2, 3, 4};
    BCDF_add_params(e.get(), uneven);
    const double cd[3] = {0, 0, 5};
    BCDF_change_crvatr_deriv(e.get(), cd, 0);
    BCDF_reverse_bcdf_data(e.get());
    t = BCDF_return_param_array(e.get());
    // The mirrored values are 4 - 4, 4 - 3, 4 - 2 and 4 - 0. The uneven list shows what the
    // symmetric one above cannot, namely that the steps really swap ends.
    EXPECT_EQ(std::vector<double>(t, t + 4), (std::vector<double>{0, 1, 2, 4}));
    EXPECT_EQ(BCDF_return_crvatr_deriv_array(e.get(), &n)[2], -5.0);
    pos = BCDF_create_crvatr_deriv_pos_array(e.get(), &n);
    EXPECT_EQ(TakeHostArray(pos, n), (std::vector<int>{4}));
    const double line[] = {0, 0, 0, 1, 0, 0, 3, 0, 0};
    Data plain(BCDF_create_df_from_pts(line, 3, 3, 0));
    BCDF_reverse_bcdf_data(plain.get());
    t = BCDF_return_param_array(plain.get());
    // The chord lengths 0, 1, 3 mirror to 0, 2, 3.
    EXPECT_EQ(std::vector<double>(t, t + 3), (std::vector<double>{0, 2, 3}));
}

// The slope estimate needs two points and distinct parameters around the point;
// a refused estimate writes the zero vector.
TEST(Bcdf, AutoSlopeEdgesAndTheEndSlopesItFills) {
    auto refused = [](BCDF_s* d, int index) {
        // Filling with 7 proves that the zeros are written by the call and were not there before.
        double s[3] = {7, 7, 7};
        const int status = BCDF_CALC_auto_slope(d, index, s);
        return status == 1 && s[0] == 0.0 && s[1] == 0.0 && s[2] == 0.0;
    };
    const double two[] = {0, 0, 0, 2, 4, 0};
    Data d2(BCDF_create_df_from_pts(two, 2, 3, 0));
    double s[3];
    ASSERT_EQ(BCDF_CALC_auto_slope(d2.get(), 1, s), 0);  // the chord over its parameter step
    // The chord is (2, 4, 0) and the default parameter step is its length, sqrt(20), so the
    // estimate is a unit vector.
    EXPECT_NEAR(s[0], 2 / std::sqrt(20.0), 1e-15);
    EXPECT_NEAR(s[1], 4 / std::sqrt(20.0), 1e-15);
    // The last point's slope from the last three, on a parabola off the origin.
    const double shifted[] = {5, 1, 0, 6, 2, 0, 8, 10, 0, 9, 17, 0};
    const double tp[] = {0, 1, 3, 4};
    Data last(BCDF_create_df_from_pts(shifted, 4, 3, 0));
    BCDF_add_params(last.get(), tp);
    // The points are (5 + t, 1 + t^2), so the slope at t = 4 is (1, 8). The last chord alone would
    // give y = 7, which shows that the third point is taken into account.
    ASSERT_EQ(BCDF_CALC_auto_slope(last.get(), 3, s), 0);
    EXPECT_NEAR(s[0], 1.0, 1e-13);
    EXPECT_NEAR(s[1], 8.0, 1e-13);
    Data d = parabola();
    EXPECT_TRUE(refused(d.get(), -1));
    EXPECT_TRUE(refused(d.get(), 4));
    Data one(BCDF_create_df_from_pts(two, 1, 3, 0));
    EXPECT_TRUE(refused(one.get(), 0));
    const double same[] = {1, 1};
    BCDF_add_params(d2.get(), same);
    EXPECT_TRUE(refused(d2.get(), 0));
    // Each pair of the three parameters around the point repeated in turn.
    const struct {
        // An end index uses the three points nearest that end, so index 0 depends on parameters 0
        // to 2 and also fails when the second and third are equal.
        double t[4];
        int index;
    } repeats[] = {{{0, 0, 3, 4}, 0}, {{0, 1, 0, 4}, 1}, {{0, 1, 1, 4}, 0}};
    for (const auto& r : repeats) {
        Data e = parabola();
        BCDF_add_params(e.get(), r.t);
        EXPECT_TRUE(refused(e.get(), r.index)) << r.index;
    }
    // Parameters so close that the slope overflows.
    Data huge = parabola();
    const double tiny[] = {0, 1e-300, 3e-300, 4e-300};
    // These parameters still differ from one another, so the refusal does not come from a repeated
    // value.
    BCDF_add_params(huge.get(), tiny);
    EXPECT_TRUE(refused(huge.get(), 1));

    // On a closed square the slope at a corner is the chord of its neighbours.
    const double square[] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0};
    Data ring(BCDF_create_df_from_pts(square, 4, 3, 0));
    BCDF_toggle_periodicity(ring.get());
    for (int i : {0, 1}) {
        ASSERT_EQ(BCDF_CALC_auto_slope(ring.get(), i, s), 0);
        // For i = 0 the previous corner wraps to index 3. The next index needs no wrap because i
        // is at most 1. Both parameter steps are sides of length sqrt(2), which gives the divisor.
        const double* a = square + 3 * ((i + 3) % 4);
        const double* c = square + 3 * (i + 1);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], (c[k] - a[k]) / (2 * std::sqrt(2.0)), 1e-12) << i;
    }
    // End slopes are filled only where none is given and an estimate exists, and
    // never on closed data.
    int n = -1;
    BCDF_add_needed_slopes(ring.get());
    BCDF_return_slope_array(ring.get(), &n);
    EXPECT_EQ(n, 0);
    Data given = parabola();
    const double s3[3] = {1, 8, 0};
    BCDF_change_slope(given.get(), 1, s3, 3);
    BCDF_add_needed_slopes(given.get());
    const int* kinds = BCDF_return_slope_type_array(given.get(), &n);
    ASSERT_EQ(n, 2);
    // The start is filled with kind 0, while the slope given at the end keeps its kind 1 and its y
    // of 8.
    EXPECT_EQ(std::vector<int>(kinds, kinds + 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(BCDF_return_slope_array(given.get(), &n)[4], 8.0);
    Data flat = parabola();
    // Both ends have a repeated parameter among their three nearest points, so neither estimate
    // exists and no slope may be added.
    const double stuck[] = {0, 0, 0, 4};
    BCDF_add_params(flat.get(), stuck);
    BCDF_add_needed_slopes(flat.get());
    BCDF_return_slope_array(flat.get(), &n);
    EXPECT_EQ(n, 0);
}

// What the settings and lists keep is what they were given.
TEST(Bcdf, SettingsAndListsReadBackAsGiven) {
    Data d = parabola();
    const double k[3] = {0, 2, 0}, cd[3] = {1, 2, 3};
    BCDF_change_curvature(d.get(), 1, k, 2, 0.5);
    BCDF_change_crvatr_deriv(d.get(), cd, 1);
    int n = 0;
    const double* derivative = BCDF_return_crvatr_deriv_array(d.get(), &n);
    EXPECT_EQ(std::vector<double>(derivative, derivative + 3), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(BCDF_return_crvatr_type_array(d.get(), &n)[0], 1);
    int* pos = BCDF_create_crvatr_deriv_pos_array(d.get(), &n);
    EXPECT_EQ(TakeHostArray(pos, n), (std::vector<int>{2}));
    const int types[] = {1, 2};
    // Two types for four points are kept as given; the list length is not tied to the number of
    // points.
    BCDF_add_constraint_type_array(d.get(), 2, types);
    BCDF_add_constraint_type_array(d.get(), -1, types);  // refused: the list stays
    BCDF_add_constraint_type_array(d.get(), 2, nullptr);
    const int* kept = BCDF_return_constraint_type_array(d.get(), &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(kept[1], 2);
    const double w[] = {1, 2, 3, 4};
    BCDF_add_weights(d.get(), w);
    EXPECT_EQ(BCDF_return_weights(d.get(), &n)[3], 4.0);
    BCDF_change_tolerance(d.get(), 0.5);
    EXPECT_EQ(BCDF_return_tolerance(d.get()), 0.5);
    EXPECT_NE(BCDF_return_knot_sequence(d.get(), nullptr), nullptr);  // the count may be left unasked
    // Parameters without a range are not normalised.
    for (const auto& given : {std::vector<double>{2, 2, 2, 2}, std::vector<double>{0, 1, 2, kInf}}) {
        Data e = parabola();
        BCDF_add_params(e.get(), given.data());
        EXPECT_EQ(BCDF_normalize_parameters(e.get()), 1.0);
        const double* t = BCDF_return_param_array(e.get());
        EXPECT_EQ(std::vector<double>(t, t + 4), given);
    }
}

// A null record reads as empty, with its counts written as 0, and every change of
// one does nothing.
TEST(Bcdf, ANullRecordReadsAsEmptyAndIsNeverTouched) {
    const double v[3] = {1, 0, 0};
    // The setters return nothing to compare, so these calls pass simply by coming back.
    BCDF_change_order(nullptr, 3);
    BCDF_toggle_periodicity(nullptr);
    BCDF_set_algorithm_version(nullptr, 80);
    BCDF_add_params(nullptr, v);
    {
        Data d = parabola();
        BCDF_add_params(d.get(), nullptr);  // no parameters: those given stay
        EXPECT_EQ(BCDF_return_param_array(d.get())[2], 3.0);
    }
    BCDF_scale_slopes(nullptr, 2.0);
    BCDF_scale_curvature_derivs(nullptr, 2.0);
    BCDF_change_curvature(nullptr, 1, v, 0, 1.0);
    BCDF_change_crvatr_deriv(nullptr, v, 0);
    BCDF_add_needed_slopes(nullptr);
    BCDF_add_constraint_type_array(nullptr, 0, nullptr);
    BCDF_add_weights(nullptr, v);
    BCDF_change_tolerance(nullptr, 0.5);
    BCDF_change_num_segments(nullptr, 3);
    BCDF_reverse_bcdf_data(nullptr);
    EXPECT_EQ(BCDF_return_order(nullptr), 0);
    EXPECT_EQ(BCDF_return_periodicity(nullptr), 0);
    EXPECT_EQ(BCDF_return_algorithm_version(nullptr), 0);
    EXPECT_EQ(BCDF_return_param_array(nullptr), nullptr);
    EXPECT_EQ(BCDF_normalize_parameters(nullptr), 1.0);
    EXPECT_EQ(BCDF_return_tolerance(nullptr), 0.0);
    EXPECT_EQ(BCDF_return_num_segments(nullptr), 0);
    using Query = const void* (*)(int*);
    // Captureless lambdas convert to plain function pointers, and returning const void* lets the
    // int and double queries share one table. The results are null, so the create functions leave
    // nothing to release.
    const Query queries[] = {
        [](int* n) -> const void* { return BCDF_return_slope_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_return_slope_type_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_create_slope_pos_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_return_crvatr_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_return_crvatr_type_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_create_crvatr_pos_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_return_crvatr_deriv_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_create_crvatr_deriv_pos_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_return_constraint_type_array(nullptr, n); },
        [](int* n) -> const void* { return BCDF_return_weights(nullptr, n); },
        [](int* n) -> const void* { return BCDF_return_knot_sequence(nullptr, n); },
    };
    for (std::size_t q = 0; q < std::size(queries); ++q) {
        // The -1 tells a written 0 from a count left alone. The last call then passes null for the
        // record and the count together.
        int n = -1;
        EXPECT_EQ(queries[q](&n), nullptr) << q;
        EXPECT_EQ(n, 0) << q;
        EXPECT_EQ(queries[q](nullptr), nullptr) << q;
    }
}
