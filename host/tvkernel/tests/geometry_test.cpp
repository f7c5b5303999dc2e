// Kernel geometry: tags and classes, bad input, curve and surface creation,
// standard forms, evaluation against hand values, B-curves and their extension.
#include "tvkernel/tvkernel.h"

#include "bedrock/memory.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using testsupport::Circle;
using testsupport::Frame;

namespace {

// Used in turn as a point coordinate, a curve parameter, a knot and a B-curve vertex, to check
// that the kernel refuses each of them.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tolerance is absolute. Callers tighten it to 1e-12 where two evaluations should agree almost
// exactly, and loosen it to 1e-7 for extended ends and 1e-6 for the normal at a sphere's pole.
void expect_vec(const TK_VECTOR_s& v, double x, double y, double z, double tol = 1e-9) {
    testsupport::ExpectNear3(v, x, y, z, tol);
}

// The first point is deleted before the second is made, so a kernel that handed out freed tags
// again would give b equal to a. The test asks for b above a, which is stronger than merely
// different.
TEST(TkEntity, TagsAreNeverReusedAndDeletedTagsAreInvalid) {
    TK_POINT_sf_s p{{{1, 2, 3}}};
    int a = 0, b = 0;
    ASSERT_EQ(TK_POINT_create(&p, &a), TK_ERROR_no_errors);
    ASSERT_EQ(TK_ENTITY_delete(1, &a), TK_ERROR_no_errors);
    ASSERT_EQ(TK_POINT_create(&p, &b), TK_ERROR_no_errors);
    EXPECT_GT(b, a);
    // Starts as true so that the false read after the next call must have been written by it.
    TK_LOGICAL_t is = 1;
    // Asking whether a dead tag is an entity is a valid question: it succeeds and answers false.
    // Asking the same tag for its class is an error.
    EXPECT_EQ(TK_ENTITY_is(a, &is), TK_ERROR_no_errors);
    EXPECT_FALSE(is);
    EXPECT_EQ(TK_ENTITY_is(b, &is), TK_ERROR_no_errors);
    EXPECT_TRUE(is);
    TK_CLASS_t cls;
    EXPECT_EQ(TK_ENTITY_ask_class(a, &cls), TK_ERROR_not_an_entity);
    EXPECT_EQ(TK_ENTITY_ask_class(b, &cls), TK_ERROR_no_errors);
    EXPECT_EQ(cls, TK_CLASS_point);
    EXPECT_EQ(TK_ENTITY_delete(1, &a), TK_ERROR_not_an_entity);
    // Deleting a list with one bad tag deletes nothing.
    int both[2] = {b, a};
    // The live tag stands first in the list. A delete that worked through the tags as it met them
    // would have removed b before reaching the dead a, and the check that follows would find b
    // gone.
    EXPECT_EQ(TK_ENTITY_delete(2, both), TK_ERROR_not_an_entity);
    EXPECT_EQ(TK_ENTITY_is(b, &is), TK_ERROR_no_errors);
    EXPECT_TRUE(is);
    EXPECT_EQ(TK_ENTITY_delete(1, &b), TK_ERROR_no_errors);
}

// Thousands of entities, over many pages of the session's table, deleted in
// runs that empty whole pages and here and there: every live tag still finds
// its own entity, no deleted one is found, the count follows, and tags never
// handed out (past the last, far past it) name nothing.
TEST(TkEntity, ManyEntitiesStayFoundThroughDeletionsInRunsAndScattered) {
    constexpr int kCount = 5000;
    // The session may already hold entities, so counts are compared with this starting value and
    // not with absolute numbers.
    const int before = TK_SESSION_ask_entity_count();
    std::vector<int> tags(kCount, 0);
    for (int i = 0; i < kCount; ++i) {
        const TK_POINT_sf_s p{{{double(i), -0.5 * i, 1.0}}};
        ASSERT_EQ(TK_POINT_create(&p, &tags[i]), TK_ERROR_no_errors);
    }
    std::vector<bool> deleted(kCount, false);
    // The run 700 to 3899 removes 3200 neighbouring tags. Outside it each third tag goes: 234
    // below 700 and 367 from 3900 up. That makes 3801 deleted and 1199 left, the latter scattered
    // in pairs between gaps.
    for (int i = 0; i < kCount; ++i)
        if ((i >= 700 && i < 3900) || i % 3 == 0) {
            ASSERT_EQ(TK_ENTITY_delete(1, &tags[i]), TK_ERROR_no_errors);
            deleted[i] = true;
        }
    const int gone = int(std::count(deleted.begin(), deleted.end(), true));
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before + kCount - gone);
    int later = 0;
    const TK_POINT_sf_s extra{{{-1, -1, -1}}};
    ASSERT_EQ(TK_POINT_create(&extra, &later), TK_ERROR_no_errors);
    // Tags must go on rising although thousands of lower ones are free by now. The last tag of the
    // batch is itself still live, since 4999 is no multiple of 3.
    EXPECT_GT(later, tags.back());
    for (int i = 0; i < kCount; ++i) {
        TK_LOGICAL_t is = 0;
        ASSERT_EQ(TK_ENTITY_is(tags[i], &is), TK_ERROR_no_errors);
        ASSERT_EQ(bool(is), !deleted[i]) << i;
        TK_POINT_sf_s back{};
        if (!deleted[i]) {
            ASSERT_EQ(TK_POINT_ask(tags[i], &back), TK_ERROR_no_errors);
            // The x coordinate was set to the index, so it tells which entity the tag really
            // reached. Exact comparison is right here, because a double holds these small integers
            // without rounding.
            EXPECT_EQ(back.position.coord[0], double(i));
        }
    }
    for (int never : {later + 1, later + 5000, std::numeric_limits<int>::max()}) {
        // Preset to true, so a call that left the answer untouched would be caught. Tags that were
        // never handed out get the plain answer false, not an error code.
        TK_LOGICAL_t is = 1;
        EXPECT_EQ(TK_ENTITY_is(never, &is), TK_ERROR_no_errors);
        EXPECT_FALSE(is);
    }
    for (int i = 0; i < kCount; ++i) {
        // Tags deleted earlier must be skipped: deleting one again returns TK_ERROR_not_an_entity
        // and would end the test here.
        if (!deleted[i]) {
            ASSERT_EQ(TK_ENTITY_delete(1, &tags[i]), TK_ERROR_no_errors);
        }
    }
    ASSERT_EQ(TK_ENTITY_delete(1, &later), TK_ERROR_no_errors);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);
}

TEST(TkEntity, BadInputGivesErrorCodes) {
    // Not zero, so that the 0 found after the first refusal shows that a refused create clears the
    // caller's tag.
    int t = 99;
    TK_POINT_sf_s nan_point{{{kNaN, 0, 0}}};
    EXPECT_EQ(TK_POINT_create(&nan_point, &t), TK_ERROR_bad_value);
    EXPECT_EQ(t, 0);
    // The second triple is the direction. With no length it cannot be made a unit vector, hence
    // degenerate and not bad_value, which is kept for numbers that are not finite.
    TK_LINE_sf_s zero_line{{{{0, 0, 0}}, {{0, 0, 0}}}};
    EXPECT_EQ(TK_LINE_create(&zero_line, &t), TK_ERROR_degenerate);
    TK_CIRCLE_sf_s zero_radius{Frame(), 0.0};
    EXPECT_EQ(TK_CIRCLE_create(&zero_radius, &t), TK_ERROR_degenerate);
    // The reference direction (0, 0, 2) is parallel to the axis (0, 0, 1), so nothing of it is
    // left in the circle's plane to fix where the parameter starts.
    TK_CIRCLE_sf_s axis_along_ref{{{{0, 0, 0}}, {{0, 0, 1}}, {{0, 0, 2}}}, 1.0};
    EXPECT_EQ(TK_CIRCLE_create(&axis_along_ref, &t), TK_ERROR_degenerate);
    EXPECT_EQ(TK_POINT_create(nullptr, &t), TK_ERROR_null_argument);

    // Wrong class and unknown tags.
    int c = Circle(Frame(), 1.0);
    TK_LINE_sf_s line;
    EXPECT_EQ(TK_LINE_ask(c, &line), TK_ERROR_wrong_class);
    TK_VECTOR_s p[2];
    EXPECT_EQ(TK_CURVE_eval(123456789, 0.0, 0, p), TK_ERROR_not_an_entity);
    EXPECT_EQ(TK_CURVE_eval(c, kNaN, 0, p), TK_ERROR_bad_value);
    // Three derivatives are the most a curve evaluation gives: the circle test below asks for
    // order 3 and gets it, while order 4 is refused here. The sphere test finds the same limit for
    // surfaces.
    EXPECT_EQ(TK_CURVE_eval(c, 0.0, 4, p), TK_ERROR_bad_value);
    TK_UV_s uv{{0, 0}};
    // The circle's tag is live, so the refusal is about its class and not about the tag.
    EXPECT_EQ(TK_SURF_eval(c, uv, 0, 0, p), TK_ERROR_wrong_class);
    EXPECT_EQ(TK_ENTITY_delete(1, &c), TK_ERROR_no_errors);
}

// A refusal names the call and the condition that failed, on the host log above
// checking level 0 only; a lookup shared by the calls names the call that asked.
TEST(TkEntity, RefusalsSayWhichConditionFailedAboveCheckingLevelZero) {
    double v[] = {0, 0, 0, 1, 1, 0, 2, 0, 0};
    // The multiplicities add up to 6 = 3 vertices + degree 2 + 1, as a clamped curve needs. The
    // falling knots 1, 0 are thus the one fault in this form, and the message expected below names
    // them by index and value.
    int mult[] = {3, 3};
    double knot[] = {1, 0};
    TK_BCURVE_sf_s sf{2, 3, 3, 0, v, 2, mult, knot, 0, 0};
    int c = 0;
    TK_LINE_sf_s line;
    // Run at both levels with the same expected codes: the checking level changes what is logged,
    // not what is refused. At level 1 the two messages come in the order of these calls.
    auto refused = [&] {
        EXPECT_EQ(TK_BCURVE_create(&sf, &c), TK_ERROR_bad_knots);
        EXPECT_EQ(TK_LINE_ask(123456789, &line), TK_ERROR_not_an_entity);
    };
    EXPECT_EQ(testsupport::LogAt(0, refused), "");
    EXPECT_EQ(testsupport::LogAt(1, refused),
              "TK_BCURVE_create: knot 1 (0) not above knot 0 (1)\n"
              "TK_LINE_ask: tag 123456789 is no live entity\n");
}

TEST(TkCurve, CircleEvaluationAndLengthAgreeWithHandValues) {
    // Circle of radius 2 about (1, 0, 0) in a frame turned about z by 90 degrees.
    TK_AXIS2_sf_s b{{{1, 0, 0}}, {{0, 0, 1}}, {{0, 1, 0}}};
    int c = Circle(b, 2.0);
    TK_VECTOR_s p[4];
    // The frame's second direction is axis x reference = z x y = -x, so a quarter turn from the
    // reference lands at (1, 0, 0) + 2 * (-1, 0, 0). Entry k of the result is the k-th derivative,
    // with the point itself at 0, so order 3 fills four vectors. Each derivative is the one before
    // turned by 90 degrees, all of length 2.
    ASSERT_EQ(TK_CURVE_eval(c, M_PI / 2, 3, p), TK_ERROR_no_errors);
    expect_vec(p[0], -1, 0, 0);  // centre + 2 * (-x)
    expect_vec(p[1], 0, -2, 0);
    expect_vec(p[2], 2, 0, 0);
    expect_vec(p[3], 0, 2, 0);
    TK_CURVE_param_s param;
    ASSERT_EQ(TK_CURVE_ask_param(c, &param), TK_ERROR_no_errors);
    EXPECT_EQ(param.periodic, TK_PARAM_periodic_yes);
    EXPECT_NEAR(param.interval.value[1] - param.interval.value[0], 2 * M_PI, 1e-12);
    double len = 0;
    // A quarter of the circumference: radius 2 times an angle of pi/2 gives pi.
    TK_INTERVAL_s quarter{{0, M_PI / 2}};
    ASSERT_EQ(TK_CURVE_find_length(c, &quarter, &len, nullptr), TK_ERROR_no_errors);
    EXPECT_NEAR(len, M_PI, 1e-9);
    TK_CIRCLE_sf_s back;
    ASSERT_EQ(TK_CIRCLE_ask(c, &back), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(back.radius, 2.0);
    expect_vec(back.basis_set.ref_direction, 0, 1, 0);
    double t = 0;
    // This point is not on the circle. Seen from the centre it is (0, 5, 3): the height 3 drops
    // out, and what is left runs along the reference direction (0, 1, 0), which is parameter 0.
    TK_VECTOR_s q{{1, 5, 3}};
    ASSERT_EQ(TK_CURVE_parameterise_vector(c, &q, &t), TK_ERROR_no_errors);
    EXPECT_NEAR(t, 0.0, 1e-9);
    double ki = 0;
    EXPECT_EQ(TK_CURVE_convert_parm_to_ki(c, 1.25, &ki), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(ki, 1.25);
    TK_ENTITY_delete(1, &c);
}

TEST(TkCurve, EllipseFormAndEvaluation) {
    TK_ELLIPSE_sf_s sf{Frame(0, 0, 1), 3.0, 1.0};
    int e = 0;
    ASSERT_EQ(TK_ELLIPSE_create(&sf, &e), TK_ERROR_no_errors);
    TK_VECTOR_s p[2];
    // At pi/2 the point is the centre plus R2 along y, and the first derivative is -R1 along x, so
    // the two radii are checked separately.
    ASSERT_EQ(TK_CURVE_eval(e, M_PI / 2, 1, p), TK_ERROR_no_errors);
    expect_vec(p[0], 0, 1, 1);
    expect_vec(p[1], -3, 0, 0);
    TK_ELLIPSE_sf_s back;
    ASSERT_EQ(TK_ELLIPSE_ask(e, &back), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(back.R1, 3.0);
    EXPECT_DOUBLE_EQ(back.R2, 1.0);
    // R1 must be the larger radius. Swapped radii are refused, not reordered.
    TK_ELLIPSE_sf_s swapped{Frame(), 1.0, 3.0};
    int bad = 0;
    EXPECT_EQ(TK_ELLIPSE_create(&swapped, &bad), TK_ERROR_degenerate);
    TK_ENTITY_delete(1, &e);
}

TEST(TkCurve, LineIsUnboundedAndReportsTheSizeBox) {
    // The direction has length 3 on purpose. If the kernel did not normalise it, the point at
    // parameter 2.5 would be at y = 7.5 and the derivative would have length 3.
    TK_LINE_sf_s sf{{{{0, 0, 1}}, {{0, 3, 0}}}};
    int l = 0;
    ASSERT_EQ(TK_LINE_create(&sf, &l), TK_ERROR_no_errors);
    TK_CURVE_param_s param;
    ASSERT_EQ(TK_CURVE_ask_param(l, &param), TK_ERROR_no_errors);
    EXPECT_EQ(param.bound[0], TK_PARAM_bound_infinite);
    // The bound is reported as infinite, yet the interval holds finite numbers. Code that reads
    // the interval alone would take the line for one that ends at the size box.
    EXPECT_DOUBLE_EQ(param.interval.value[0], -TK_SIZE_BOX);
    EXPECT_DOUBLE_EQ(param.interval.value[1], TK_SIZE_BOX);
    TK_VECTOR_s p[2];
    ASSERT_EQ(TK_CURVE_eval(l, 2.5, 1, p), TK_ERROR_no_errors);
    expect_vec(p[0], 0, 2.5, 1);  // unit direction: parameter is arc length
    expect_vec(p[1], 0, 1, 0);
    TK_ENTITY_delete(1, &l);
}

// A clamped cubic with a knot at 0.5 and a rational quadratic quarter circle.
TEST(TkBCurve, CreateAskEvaluateAndReparameterise) {
    double v[] = {0, 0, 0, 1, 2, 0, 2, 2, 0, 3, 0, 0, 4, 1, 0};
    // 4 + 1 + 4 = 9 = 5 vertices + degree 3 + 1. The fourfold end knots make the curve start and
    // end on its first and last vertices.
    int mult[] = {4, 1, 4};
    double knot[] = {0, 0.5, 1};
    TK_BCURVE_sf_s sf{3, 5, 3, 0, v, 3, mult, knot, 0, 0};
    int c = 0;
    ASSERT_EQ(TK_BCURVE_create(&sf, &c), TK_ERROR_no_errors);
    TK_VECTOR_s p[2];
    ASSERT_EQ(TK_CURVE_eval(c, 0.0, 1, p), TK_ERROR_no_errors);
    expect_vec(p[0], 0, 0, 0);
    // Clamped end derivative: degree / (knot span) * (P1 - P0) = 3/0.5 * (1, 2, 0).
    expect_vec(p[1], 6, 12, 0);
    ASSERT_EQ(TK_CURVE_eval(c, 1.0, 0, p), TK_ERROR_no_errors);
    expect_vec(p[0], 4, 1, 0);
    // Outside its interval a curve that is not periodic is refused, neither extended nor clamped
    // to its end. The periodic curve in the next test wraps instead.
    EXPECT_EQ(TK_CURVE_eval(c, 1.5, 0, p), TK_ERROR_outside_range);

    TK_BCURVE_sf_s back;
    // The answer brings three arrays that belong to the caller, each to be given back with
    // TK_MEMORY_free.
    ASSERT_EQ(TK_BCURVE_ask(c, &back), TK_ERROR_no_errors);
    EXPECT_EQ(back.degree, 3);
    EXPECT_EQ(back.n_vertices, 5);
    EXPECT_EQ(back.n_knots, 3);
    EXPECT_EQ(back.knot_mult[0], 4);
    // Vertices are stored as triples, so index 13 = 3 * 4 + 1 is the y of the fifth vertex, (4, 1,
    // 0).
    EXPECT_DOUBLE_EQ(back.vertex[13], 1.0);
    TK_MEMORY_free(back.vertex);
    TK_MEMORY_free(back.knot);
    TK_MEMORY_free(back.knot_mult);

    // Changes the curve in place under the same tag. The interval goes from [0, 1] to [10, 14] and
    // the shape stays, so parameter 14 now gives the old end point. An interval of no length, such
    // as [2, 2], is refused.
    ASSERT_EQ(TK_BCURVE_reparameterise(c, 10, 14), TK_ERROR_no_errors);
    TK_INTERVAL_s iv;
    ASSERT_EQ(TK_CURVE_ask_interval(c, &iv), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(iv.value[0], 10);
    EXPECT_DOUBLE_EQ(iv.value[1], 14);
    ASSERT_EQ(TK_CURVE_eval(c, 14.0, 0, p), TK_ERROR_no_errors);
    expect_vec(p[0], 4, 1, 0);
    EXPECT_EQ(TK_BCURVE_reparameterise(c, 2, 2), TK_ERROR_bad_value);

    // Rational quarter circle of radius 1: homogeneous middle vertex (1, 1, 0) * w.
    const double w = std::sqrt(0.5);
    double rv[] = {1, 0, 0, 1, w, w, 0, w, 0, 1, 0, 1};
    int rm[] = {3, 3};
    double rk[] = {0, 1};
    // The 4 is the count of numbers per vertex, the weight being the last of them.
    TK_BCURVE_sf_s rsf{2, 3, 4, 1, rv, 2, rm, rk, 0, 0};
    int r = 0;
    ASSERT_EQ(TK_BCURVE_create(&rsf, &r), TK_ERROR_no_errors);
    // At t = 0.5 the blend of the vertices is x = y = 1/4 + w/2 = 0.6036 with weight 1/2 + w/2 =
    // 0.8536, and the quotient 0.7071 lies on the unit circle. Without the division by the weight
    // the radius would come out as 0.8536.
    for (double t : {0.1, 0.5, 0.77}) {
        ASSERT_EQ(TK_CURVE_eval(r, t, 0, p), TK_ERROR_no_errors);
        EXPECT_NEAR(std::hypot(p[0].coord[0], p[0].coord[1]), 1.0, 1e-12);
    }
    int both[2] = {c, r};
    EXPECT_EQ(TK_ENTITY_delete(2, both), TK_ERROR_no_errors);
}

TEST(TkBCurve, PeriodicCubicWrapsAndKeepsItsStandardForm) {
    // Uniform periodic cubic over the six corners of a unit hexagon: at a
    // knot the point is (P[i-1] + 4 P[i] + P[i+1]) / 6, at radius 5/6 towards
    // a corner; between knots the curve stays inside the hexagon.
    double v[18];
    for (int i = 0; i < 6; ++i) {
        v[3 * i] = std::cos(i * M_PI / 3);
        v[3 * i + 1] = std::sin(i * M_PI / 3);
        v[3 * i + 2] = 0;
    }
    // The multiplicities of a periodic curve add up to the number of vertices + 1, here 7. The
    // clamped forms above need vertices + degree + 1.
    int mult[] = {1, 1, 1, 1, 1, 1, 1};
    double knot[] = {0, 1, 2, 3, 4, 5, 6};
    TK_BCURVE_sf_s sf{3, 6, 3, 0, v, 7, mult, knot, 1, 0};
    int c = 0;
    ASSERT_EQ(TK_BCURVE_create(&sf, &c), TK_ERROR_no_errors);
    TK_CURVE_param_s param;
    ASSERT_EQ(TK_CURVE_ask_param(c, &param), TK_ERROR_no_errors);
    EXPECT_EQ(param.periodic, TK_PARAM_periodic_yes);
    EXPECT_DOUBLE_EQ(param.interval.value[0], 0);
    EXPECT_DOUBLE_EQ(param.interval.value[1], 6);
    // Includes k = 6, the seam, where the curve must meet the point of k = 0, and from where a
    // further period leads to parameter 12.
    for (int k = 0; k <= 6; ++k) {
        TK_VECTOR_s p[1], q[1];
        ASSERT_EQ(TK_CURVE_eval(c, k, 0, p), TK_ERROR_no_errors);
        const double r = std::hypot(p[0].coord[0], p[0].coord[1]);
        EXPECT_NEAR(r, 5.0 / 6.0, 1e-12) << k;
        // Towards a corner: the angle is a multiple of 60 degrees.
        const double turns = std::atan2(p[0].coord[1], p[0].coord[0]) / (M_PI / 3);
        EXPECT_NEAR(turns, std::round(turns), 1e-9) << k;
        // A period further (and back) is the same point.
        ASSERT_EQ(TK_CURVE_eval(c, k + 6.0, 0, q), TK_ERROR_no_errors);
        expect_vec(q[0], p[0].coord[0], p[0].coord[1], p[0].coord[2], 1e-12);
    }
    TK_BCURVE_sf_s back;
    ASSERT_EQ(TK_BCURVE_ask(c, &back), TK_ERROR_no_errors);
    EXPECT_TRUE(back.is_periodic);
    EXPECT_TRUE(back.is_closed);
    EXPECT_EQ(back.n_vertices, 6);
    int sum = 0;
    for (int i = 0; i < back.n_knots; ++i) sum += back.knot_mult[i];
    EXPECT_EQ(sum, back.n_vertices + 1);
    // The vertices come back in the order given. A kernel that started the loop at another vertex
    // would describe the same curve but fail here.
    for (int i = 0; i < 18; ++i) EXPECT_NEAR(back.vertex[i], v[i], 1e-15);
    int again = 0;
    // Has to come before the arrays are freed, since the form points into them.
    ASSERT_EQ(TK_BCURVE_create(&back, &again), TK_ERROR_no_errors);  // the answer is a valid standard form
    TK_MEMORY_free(back.vertex);
    TK_MEMORY_free(back.knot);
    TK_MEMORY_free(back.knot_mult);
    // A periodic curve has no ends to extend.
    TK_BCURVE_extend_o_s x{2,   TK_extension_linear,      TK_extension_length,
                           1.0, TK_extension_linear,      TK_extension_length,
                           1.0, TK_extension_extend_curve};
    TK_BCURVE_extend_r_s r;
    // A request that cannot be met is not an error: the call succeeds and the status tells that
    // nothing was made. Callers have to look at both.
    ASSERT_EQ(TK_BCURVE_extend(c, &x, &r), TK_ERROR_no_errors);
    EXPECT_EQ(r.status, TK_extension_not_made);
    int both[2] = {c, again};
    TK_ENTITY_delete(2, both);
}

TEST(TkBCurve, BadStandardFormsAreRefused) {
    double v[] = {0, 0, 0, 1, 1, 0, 2, 0, 0};
    int c = 0;
    // The arrays have room for three knots and the unused places are zero; n_knots tells how many
    // count. In the second case the multiplicities give 5 where 6 are needed. In the third they
    // give 8 where 7 are needed, but too few vertices is the code expected, so the vertex count
    // must be judged before the knots.
    struct Case {
        const char* what;
        int degree, n_vertices, n_knots;
        int mult[3];
        double knot[3];
        TK_ERROR_t expected;
    } cases[] = {
        {"knots out of order", 2, 3, 2, {3, 3, 0}, {1, 0, 0}, TK_ERROR_bad_knots},
        {"multiplicities do not add up", 2, 3, 2, {3, 2, 0}, {0, 1, 0}, TK_ERROR_bad_knots},
        {"too few vertices", 3, 3, 2, {4, 4, 0}, {0, 1, 0}, TK_ERROR_too_few_vertices},
        {"NaN knot", 2, 3, 2, {3, 3, 0}, {0, kNaN, 0}, TK_ERROR_bad_knots},
    };
    for (const Case& k : cases) {
        // The standard form takes pointers to data that is not const, while the cases are walked
        // as const, hence the casts.
        TK_BCURVE_sf_s sf{
            k.degree, k.n_vertices, 3, 0, v, k.n_knots, const_cast<int*>(k.mult), const_cast<double*>(k.knot), 0, 0};
        EXPECT_EQ(TK_BCURVE_create(&sf, &c), k.expected) << k.what;
        EXPECT_EQ(c, 0) << k.what;
    }
    double nan_v[] = {0, 0, 0, kNaN, 1, 0, 2, 0, 0};
    int mult[] = {3, 3};
    double knot[] = {0, 1};
    TK_BCURVE_sf_s sf{2, 3, 3, 0, nan_v, 2, mult, knot, 0, 0};
    // NaN in a vertex is a bad value, while NaN among the knots in the table above counts as bad
    // knots.
    EXPECT_EQ(TK_BCURVE_create(&sf, &c), TK_ERROR_bad_value);
}

TEST(TkBCurve, ExtendLinearlyAtBothEnds) {
    double v[] = {0, 0, 0, 1, 1, 0, 2, 0, 0};
    int mult[] = {3, 3};
    double knot[] = {0, 1};
    TK_BCURVE_sf_s sf{2, 3, 3, 0, v, 2, mult, knot, 0, 0};
    int c = 0;
    ASSERT_EQ(TK_BCURVE_create(&sf, &c), TK_ERROR_no_errors);
    // Asks for a straight piece of length 0.5 at each end.
    TK_BCURVE_extend_o_s o{2,   TK_extension_linear,      TK_extension_length,
                           0.5, TK_extension_linear,      TK_extension_length,
                           0.5, TK_extension_extend_curve};
    TK_BCURVE_extend_r_s r;
    ASSERT_EQ(TK_BCURVE_extend(c, &o, &r), TK_ERROR_no_errors);
    ASSERT_EQ(r.status, TK_extension_done);
    ASSERT_NE(r.new_curve, 0);
    // The extension is a new entity and the given curve stays as it was, which the length
    // comparison below relies on.
    ASSERT_NE(r.new_curve, c);
    TK_VECTOR_s p[1];
    // The start tangent is along (1, 1, 0): the new start lies 0.5 back along it.
    ASSERT_EQ(TK_CURVE_eval(r.new_curve, r.interval.value[0], 0, p), TK_ERROR_no_errors);
    expect_vec(p[0], -0.5 / std::sqrt(2.0), -0.5 / std::sqrt(2.0), 0, 1e-7);
    ASSERT_EQ(TK_CURVE_eval(r.new_curve, r.interval.value[1], 0, p), TK_ERROR_no_errors);
    // The end tangent runs along (1, -1, 0), so the new end lies 0.5 further that way: x grows by
    // 0.3536 and y falls by as much.
    expect_vec(p[0], 2 + 0.5 / std::sqrt(2.0), -0.5 / std::sqrt(2.0), 0, 1e-7);
    double len_old = 0, len_new = 0;
    // With no interval given, the length is that of the whole curve.
    TK_CURVE_find_length(c, nullptr, &len_old, nullptr);
    TK_CURVE_find_length(r.new_curve, nullptr, &len_new, nullptr);
    // The two straight pieces of 0.5 each account for the whole difference.
    EXPECT_NEAR(len_new - len_old, 1.0, 1e-6);
    // The tag is copied out before the result structure is released, and the curve is deleted by
    // it at the end.
    int nc = r.new_curve;
    EXPECT_EQ(TK_BCURVE_extend_r_f(&r), TK_ERROR_no_errors);

    TK_BCURVE_extend_o_s none{2, TK_extension_linear,      TK_extension_none, 0, TK_extension_linear, TK_extension_none,
                              0, TK_extension_extend_curve};
    // With nothing asked for at either end, the call succeeds, makes no curve and sets the tag in
    // the reused result to 0.
    ASSERT_EQ(TK_BCURVE_extend(c, &none, &r), TK_ERROR_no_errors);
    EXPECT_EQ(r.status, TK_extension_not_made);
    EXPECT_EQ(r.new_curve, 0);
    int both[2] = {c, nc};
    TK_ENTITY_delete(2, both);
}

TEST(TkSurface, AnalyticSurfacesEvaluateAndAnswerTheirForms) {
    TK_AXIS2_sf_s b = Frame(0, 0, 1);
    TK_CYL_sf_s cyl{b, 2.0};
    TK_SPHERE_sf_s sph{b, 3.0};
    TK_TORUS_sf_s tor{b, 5.0, 1.0};
    TK_CONE_sf_s cone{b, 1.0, M_PI / 4};
    int c = 0, s = 0, t = 0, k = 0;
    ASSERT_EQ(TK_CYL_create(&cyl, &c), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SPHERE_create(&sph, &s), TK_ERROR_no_errors);
    ASSERT_EQ(TK_TORUS_create(&tor, &t), TK_ERROR_no_errors);
    ASSERT_EQ(TK_CONE_create(&cone, &k), TK_ERROR_no_errors);
    TK_CLASS_t cls;
    TK_ENTITY_ask_class(t, &cls);
    EXPECT_EQ(cls, TK_CLASS_torus);

    // Cylinder at (u, v) = (pi/2, 4): (0, 2, 5), Su = (-2, 0, 0), Sv = (0, 0, 1), normal outward.
    TK_VECTOR_s p[9], n;
    ASSERT_EQ(TK_SURF_eval_with_normal(c, TK_UV_s{{M_PI / 2, 4}}, 1, 1, p, &n), TK_ERROR_no_errors);
    // Derivatives are laid out with the u order running fastest: orders (1, 1) give S, Su, Sv,
    // Suv. The place of a derivative depends on the orders asked for, so p[2] is Sv here but Suu
    // in the next call, which asks for (2, 0). For (3, 3) the entry is i + 4 * j, which puts Svvv
    // at 12.
    expect_vec(p[0], 0, 2, 5);
    expect_vec(p[1], -2, 0, 0);
    expect_vec(p[2], 0, 0, 1);
    expect_vec(p[3], 0, 0, 0);
    expect_vec(n, 0, 1, 0);
    // Second derivatives: Suu = -(r cos u, r sin u, 0).
    ASSERT_EQ(TK_SURF_eval(c, TK_UV_s{{0, 0}}, 2, 0, p), TK_ERROR_no_errors);
    expect_vec(p[2], -2, 0, 0);

    // Third derivatives in both directions, sphere S = c + r (cos v cos u, cos v sin u, sin v).
    {
        TK_VECTOR_s d[16];
        const double u = 0.3, v = 0.4, r = 3.0;
        ASSERT_EQ(TK_SURF_eval(s, TK_UV_s{{u, v}}, 3, 3, d), TK_ERROR_no_errors);
        expect_vec(d[3], r * std::cos(v) * std::sin(u), -r * std::cos(v) * std::cos(u), 0);                 // Suuu
        expect_vec(d[12], r * std::sin(v) * std::cos(u), r * std::sin(v) * std::sin(u), -r * std::cos(v));  // Svvv
        expect_vec(d[15], r * std::sin(v) * std::sin(u), -r * std::sin(v) * std::cos(u), 0);                // Suuuvvv
        EXPECT_EQ(TK_SURF_eval(s, TK_UV_s{{u, v}}, 4, 0, d), TK_ERROR_bad_value);
    }

    // Sphere pole: the normal is still defined there.
    ASSERT_EQ(TK_SURF_eval_with_normal(s, TK_UV_s{{0.3, M_PI / 2}}, 0, 0, p, &n), TK_ERROR_no_errors);
    expect_vec(p[0], 0, 0, 4);
    // At the pole Su vanishes, so the normal cannot come from Su x Sv there. The looser tolerance
    // leaves room for another way of finding it.
    expect_vec(n, 0, 0, 1, 1e-6);
    TK_SURF_params_s sp;
    ASSERT_EQ(TK_SURF_ask_params(s, &sp), TK_ERROR_no_errors);
    EXPECT_EQ(sp.periodic[0], TK_PARAM_periodic_yes);
    EXPECT_EQ(sp.periodic[1], TK_PARAM_periodic_no);
    // Both ends of v close up into a single point, a pole, and are marked as degenerate. The ends
    // of u are finite even though u is periodic.
    EXPECT_EQ(sp.bound[1][0], TK_PARAM_bound_degenerate);
    EXPECT_EQ(sp.bound[1][1], TK_PARAM_bound_degenerate);
    EXPECT_EQ(sp.bound[0][0], TK_PARAM_bound_finite);

    TK_UV_s uv;
    // Not on the torus, whose outermost point in this direction is (0, 6, 1). It lies in the
    // torus's middle plane, in the y direction and beyond the tube, which makes u = pi/2 and v =
    // 0.
    TK_VECTOR_s far{{0, 10, 1}};
    ASSERT_EQ(TK_SURF_parameterise_vector(t, &far, &uv), TK_ERROR_no_errors);
    EXPECT_NEAR(uv.param[0], M_PI / 2, 1e-9);
    EXPECT_NEAR(uv.param[1], 0.0, 1e-9);

    TK_TORUS_sf_s tb;
    ASSERT_EQ(TK_TORUS_ask(t, &tb), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(tb.major_radius, 5.0);
    EXPECT_DOUBLE_EQ(tb.minor_radius, 1.0);
    TK_CONE_sf_s kb;
    ASSERT_EQ(TK_CONE_ask(k, &kb), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(kb.semi_angle, M_PI / 4);

    TK_UVBOX_s box;
    ASSERT_EQ(TK_SURF_ask_uvbox(c, &box), TK_ERROR_no_errors);
    // Entries 2 and 3 are the upper ends of u and of v. The cylinder is unbounded along its axis,
    // so v stops at the size box as a line's parameter does.
    EXPECT_NEAR(box.param[2], 2 * M_PI, 1e-12);
    EXPECT_DOUBLE_EQ(box.param[3], TK_SIZE_BOX);
    int all[4] = {c, s, t, k};
    EXPECT_EQ(TK_ENTITY_delete(4, all), TK_ERROR_no_errors);
}

TEST(TkSurface, OffsetSpunAndBSurface) {
    TK_CYL_sf_s cyl{Frame(), 2.0};
    int c = 0;
    ASSERT_EQ(TK_CYL_create(&cyl, &c), TK_ERROR_no_errors);
    // Works in place: the tag stays and the radius becomes 2 + 0.5. The offset of -3 tried next
    // would lead to a radius of -0.5, hence the refusal.
    ASSERT_EQ(TK_SURF_offset(c, 0.5), TK_ERROR_no_errors);
    TK_CYL_sf_s ob;
    ASSERT_EQ(TK_CYL_ask(c, &ob), TK_ERROR_no_errors);  // still a cylinder
    EXPECT_NEAR(ob.radius, 2.5, 1e-12);
    EXPECT_EQ(TK_SURF_offset(c, -3.0), TK_ERROR_degenerate);  // through the axis
    ASSERT_EQ(TK_CYL_ask(c, &ob), TK_ERROR_no_errors);
    EXPECT_NEAR(ob.radius, 2.5, 1e-12);  // unchanged by the refused offset
    // A B-surface offsets into an offset surface.
    double bv[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    int bm[] = {2, 2};
    double bk[] = {0, 1};
    // Degree 1 and two vertices each way, with u running fastest through the vertices. The surface
    // is square, so one knot array and one multiplicity array serve both directions.
    TK_BSURF_sf_s flat{1, 1, 2, 2, 3, 0, bv, 2, 2, bm, bm, bk, bk, 0, 0};
    int o = 0;
    ASSERT_EQ(TK_BSURF_create(&flat, &o), TK_ERROR_no_errors);
    // The tag o now names a surface of another class, so a class asked for before an offset may
    // not hold after it.
    ASSERT_EQ(TK_SURF_offset(o, 0.25), TK_ERROR_no_errors);
    TK_CLASS_t ocls = 0;
    TK_ENTITY_ask_class(o, &ocls);
    EXPECT_EQ(ocls, TK_CLASS_offset);
    TK_OFFSET_sf_s osf;
    ASSERT_EQ(TK_OFFSET_ask(o, &osf), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(osf.offset_distance, 0.25);
    TK_VECTOR_s op[1];
    ASSERT_EQ(TK_SURF_eval(o, TK_UV_s{{0.5, 0.5}}, 0, 0, op), TK_ERROR_no_errors);
    expect_vec(op[0], 0.5, 0.5, 0.25);
    // Asking for the form gave a tag for the underlying surface too, which the test deletes
    // separately from o.
    TK_ENTITY_delete(1, &osf.underlying_surface);

    // Spinning a line parallel to the axis gives a cylinder-like spun surface.
    TK_LINE_sf_s lsf{{{{1, 0, 0}}, {{0, 0, 1}}}};
    int l = 0, sp = 0;
    ASSERT_EQ(TK_LINE_create(&lsf, &l), TK_ERROR_no_errors);
    TK_SPUN_sf_s ssf{l, {{{0, 0, 0}}, {{0, 0, 1}}}};
    ASSERT_EQ(TK_SPUN_create(&ssf, &sp), TK_ERROR_no_errors);
    TK_SPUN_sf_s sback;
    ASSERT_EQ(TK_SPUN_ask(sp, &sback), TK_ERROR_no_errors);
    expect_vec(sback.axis.axis, 0, 0, 1);
    TK_CLASS_t cls;
    TK_ENTITY_ask_class(sback.profile, &cls);
    EXPECT_EQ(cls, TK_CLASS_line);

    // Bilinear B-surface over the unit square, z = u * v.
    double v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1};
    int m[] = {2, 2};
    double k[] = {0, 1};
    TK_BSURF_sf_s bsf{1, 1, 2, 2, 3, 0, v, 2, 2, m, m, k, k, 0, 0};
    int bs = 0;
    ASSERT_EQ(TK_BSURF_create(&bsf, &bs), TK_ERROR_no_errors);
    TK_VECTOR_s p[4];
    // z = u * v gives 0.25 * 0.5 = 0.125, and the mixed derivative, last of the four entries, is 1
    // along z.
    ASSERT_EQ(TK_SURF_eval(bs, TK_UV_s{{0.25, 0.5}}, 1, 1, p), TK_ERROR_no_errors);
    expect_vec(p[0], 0.25, 0.5, 0.125);
    expect_vec(p[3], 0, 0, 1);  // Suv
    int all[6] = {c, o, l, sp, sback.profile, bs};
    EXPECT_EQ(TK_ENTITY_delete(6, all), TK_ERROR_no_errors);
}

TEST(TkSpCurve, HelixOnACylinderEvaluatesByTheChainRule) {
    // (u, v) = (pi/2 t, t): a quarter turn of a helix rising by 1.
    const testsupport::QuarterHelix helix = testsupport::QuarterHelixOnCylinder();
    const int cyl = helix.cylinder, pc = helix.parameterCurve, sp = helix.curve;
    ASSERT_NE(sp, 0);
    TK_CLASS_t cls;
    TK_ENTITY_ask_class(sp, &cls);
    EXPECT_EQ(cls, TK_CLASS_spcurve);
    // At t = 0.5 the angle is pi/4. The cylinder's radius is 2 and the angle grows by pi/2 per
    // unit of t, so each derivative brings a further factor pi/2: 2, pi, pi^2/2, pi^3/4. The
    // height is t itself and drops out from the second derivative on.
    const double t = 0.5, w = M_PI / 2 * t, c = std::cos(w), s = std::sin(w);
    TK_VECTOR_s p[4];
    ASSERT_EQ(TK_CURVE_eval(sp, t, 3, p), TK_ERROR_no_errors);
    expect_vec(p[0], 2 * c, 2 * s, 0.5);
    expect_vec(p[1], -M_PI * s, M_PI * c, 1);
    expect_vec(p[2], -M_PI * M_PI / 2 * c, -M_PI * M_PI / 2 * s, 0);
    expect_vec(p[3], M_PI * M_PI * M_PI / 4 * s, -M_PI * M_PI * M_PI / 4 * c, 0);
    double len = 0;
    ASSERT_EQ(TK_CURVE_find_length(sp, nullptr, &len, nullptr), TK_ERROR_no_errors);
    // The speed is the same all along, sqrt(pi^2 + 1), and t runs over a unit interval, so the
    // length equals the speed.
    EXPECT_NEAR(len, std::sqrt(M_PI * M_PI + 1), 1e-8);

    TK_SPCURVE_sf_s back;
    ASSERT_EQ(TK_SPCURVE_ask(sp, &back), TK_ERROR_no_errors);
    TK_ENTITY_ask_class(back.surface, &cls);
    EXPECT_EQ(cls, TK_CLASS_cyl);
    TK_BCURVE_sf_s bb;
    ASSERT_EQ(TK_BCURVE_ask(back.b_curve, &bb), TK_ERROR_no_errors);
    // The parameter curve keeps (u, v) in the x and y of its vertices. Entries 3 and 4 are
    // therefore the second vertex, (pi/2, 1), the end of the quarter turn.
    EXPECT_NEAR(bb.vertex[3], M_PI / 2, 1e-15);
    EXPECT_NEAR(bb.vertex[4], 1.0, 1e-15);
    TK_MEMORY_free(bb.vertex);
    TK_MEMORY_free(bb.knot);
    TK_MEMORY_free(bb.knot_mult);

    // A parameter curve off the z = 0 plane is no parameter-space curve.
    double off[] = {0, 0, 1, 1, 1, 1};
    int mult[] = {2, 2};
    double knot[] = {0, 1};
    TK_BCURVE_sf_s osf{1, 2, 3, 0, off, 2, mult, knot, 0, 0};
    int opc = 0, bad = 0;
    // As a curve in space this one is valid and is created. It is refused only when it is offered
    // as a parameter curve.
    ASSERT_EQ(TK_BCURVE_create(&osf, &opc), TK_ERROR_no_errors);
    TK_SPCURVE_sf_s badsf{cyl, opc};
    EXPECT_EQ(TK_SPCURVE_create(&badsf, &bad), TK_ERROR_bad_value);
    TK_SPCURVE_sf_s swapped{pc, cyl};
    EXPECT_EQ(TK_SPCURVE_create(&swapped, &bad), TK_ERROR_wrong_class);
    // The surface and the B-curve that came with the answer are deleted along with the ones the
    // helix was built from.
    int all[6] = {cyl, pc, sp, back.surface, back.b_curve, opc};
    EXPECT_EQ(TK_ENTITY_delete(6, all), TK_ERROR_no_errors);
}

TEST(TkVector, PerpendicularIsDeterministicAndUnit) {
    TK_VECTOR_s v{{0, 0, 5}}, out, again;
    // Without a second vector the choice of perpendicular is the kernel's own. The test therefore
    // checks its properties: equal x from two calls, a right angle to v and unit length.
    ASSERT_EQ(TK_VECTOR_perpendicular(&v, nullptr, &out), TK_ERROR_no_errors);
    ASSERT_EQ(TK_VECTOR_perpendicular(&v, nullptr, &again), TK_ERROR_no_errors);
    EXPECT_EQ(out.coord[0], again.coord[0]);
    EXPECT_NEAR(out.coord[0] * v.coord[0] + out.coord[1] * v.coord[1] + out.coord[2] * v.coord[2], 0, 1e-15);
    EXPECT_NEAR(std::hypot(out.coord[0], out.coord[1], out.coord[2]), 1.0, 1e-15);
    TK_VECTOR_s w{{1, 0, 0}};
    ASSERT_EQ(TK_VECTOR_perpendicular(&v, &w, &out), TK_ERROR_no_errors);
    expect_vec(out, 0, 1, 0);  // v x w normalised
    TK_VECTOR_s zero{{0, 0, 0}};
    // A zero vector has no direction to be perpendicular to, so it is refused instead of giving an
    // arbitrary answer.
    EXPECT_EQ(TK_VECTOR_perpendicular(&zero, nullptr, &out), TK_ERROR_degenerate);
}

}  // namespace
