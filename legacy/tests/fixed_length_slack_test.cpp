// The fixed-length spline's slack root solve: the root refined until the length
// meets the target where the displacements run many times faster than the root,
// the degree search skipped when the points are fewer than the degree needs, a
// later span of no length taking no slack, and every span's slot or pole taking
// its span's slack; extension poles by poles through the evaluation; the
// kinds of tags a record and the setters take; by poles the degree raised while
// the start of the root solve is too long, and the refined poles.
#include "fixed_length_spline_fixture.h"

#include <utility>

#include "calculus/bspline.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "testsupport/errors.h"

using namespace fixedlengthsplinefixture;

namespace {

// Points of the spline sampled evenly over its parameter range.
std::vector<Point3> Samples(tag_t spline, int count) {
    EVC_scoped_curve curve{evcrvu(spline)};
    double range[2];
    evcrvp(curve.curve, range);
    std::vector<Point3> samples;
    for (int k = 0; k <= count; ++k) {
        double p[3];
        evcrve(curve.curve, 0, range[0] + k * (range[1] - range[0]) / count, p);
        samples.push_back({p[0], p[1], p[2]});
    }
    return samples;
}

// A short first span against a long second one: the second span's point moves
// fifty times as far as the first's, so a root found to the routing tolerance
// leaves the length off by several tolerances until it is refined.
TEST_F(FixedLengthSpline, TheRootIsRefinedUntilTheLengthMeetsTheTarget) {
    for (int method : {0, 1})
        for (double slack : {4.0, 9.0, 13.0, 21.0, 30.0}) {
            SCOPED_TRACE(testing::Message() << "method " << method << ", slack " << slack);
            Route r = Along({0, 2, 100});
            BCURVE_fixed_length_data_s d = Record(r, method, 3);
            d.slack_method = 1;
            d.slack_value = Scalar(slack);
            const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
            ASSERT_NE(spline, NULL_TAG);
            EXPECT_NEAR(CurveLength(spline), 100 + slack, Tolerance());
        }
}

// A first span hundreds of times shorter than the next: through points, the fit
// through the slot points swings wide as soon as they leave their line, so the
// length jumps past the target and no displacement meets it; the update fails
// rather than make a spline of another length. By poles the length follows the
// displacement smoothly and is met within twice the tolerance; with a first span
// of 0.02 the first refinement still leaves it three tolerances off, and the
// second, within a hundredth of the first's bracket, meets it.
TEST_F(FixedLengthSpline, ALengthNoDisplacementMeetsFailsTheUpdate) {
    for (double first : {0.5, 0.2})
        for (double slack : {4.0, 9.0, 30.0}) {
            SCOPED_TRACE(testing::Message() << "first span " << first << ", slack " << slack);
            Route r = Along({0, first, 100});
            BCURVE_fixed_length_data_s d = Record(r, 0, 3);
            d.slack_method = 1;
            d.slack_value = Scalar(slack);
            EXPECT_EQ(testsupport::CodeOf([&] { BCURVE_create_fixed_length(SO_update_within_modeling, &d); }),
                      LEGACY_ERR_FIXED_LENGTH_FAILED);
        }
    // (the second refinement's tolerance is a hundredth of the first's: the length
    // comes within a tenth of the routing tolerance)
    for (const auto& [first, within] : {std::pair{0.05, 2.0}, std::pair{0.02, 0.1}}) {
        SCOPED_TRACE(testing::Message() << "by poles, first span " << first);
        Route r = Along({0, first, 100});
        BCURVE_fixed_length_data_s d = Record(r, 1, 3);
        d.slack_method = 1;
        d.slack_value = Scalar(30);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        ASSERT_NE(spline, NULL_TAG);
        EXPECT_NEAR(CurveLength(spline), 130, within * Tolerance());
    }
}

// Three route points bent sharply at the middle give five points with slots. A
// stored quartic searches down to a cubic that meets the slack; a stored degree
// above four is kept as it is (the points are too few for a search), the spline
// through them is already longer than the target, and the update fails.
TEST_F(FixedLengthSpline, TheDegreeSearchNeedsOnePointMoreThanTheDegree) {
    for (int stored : {4, 5, 6}) {
        SCOPED_TRACE(stored);
        Route r = Along({0, 5, 100});
        r.points[1] = PointAt({5, 30, 0});
        BCURVE_fixed_length_data_s d = Record(r, 0, stored);
        d.slack_method = 1;
        d.slack_value = Scalar(0.02);
        const int code = testsupport::CodeOf([&] { BCURVE_create_fixed_length(SO_update_within_modeling, &d); });
        EXPECT_EQ(code, stored == 4 ? 0 : LEGACY_ERR_FIXED_LENGTH_FAILED);
    }
}

// By poles, a route point on the one before it makes a span of no length: its
// pole stays where it is and the other spans take the slack.
TEST_F(FixedLengthSpline, ByPolesASpanOfNoLengthTakesNoSlack) {
    Route r = Along({0, 60, 60, 100});
    BCURVE_fixed_length_data_s d = Record(r, 1, 3);
    d.slack_method = 1;
    d.slack_value = Scalar(5);
    tag_t spline = NULL_TAG;
    ASSERT_EQ(testsupport::CodeOf([&] { spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d); }), 0);
    EXPECT_NEAR(CurveLength(spline), 105, Tolerance());
}

// Each span's slot (through points) or the pole its knot adds (by poles) takes
// the span's slack, in proportion to the span's own length: every span hangs
// along the slack direction, and on spans of equal length mirrored spans hang
// equally, the last as much as the first.
TEST_F(FixedLengthSpline, EverySpanHangsAlongTheSlackDirectionByItsOwnLength) {
    const std::vector<double> xs = {0, 25, 50, 75, 100};
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        Route r = Along(xs);
        BCURVE_fixed_length_data_s d = Record(r, method, 3);
        d.slack_method = 1;
        d.slack_value = Scalar(8);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        ASSERT_NE(spline, NULL_TAG);
        EXPECT_NEAR(CurveLength(spline), 108, Tolerance());
        const std::vector<Point3> samples = Samples(spline, 400);
        std::vector<double> lowest(xs.size() - 1, 0.0);
        for (std::size_t span = 1; span < xs.size(); ++span)
            for (const Point3& p : samples)
                if (p.x > xs[span - 1] + 5 && p.x < xs[span] - 5) lowest[span - 1] = std::min(lowest[span - 1], p.z);
        for (std::size_t span = 0; span < lowest.size(); ++span) {
            SCOPED_TRACE(span);
            EXPECT_LT(lowest[span], -1.0);
            EXPECT_NEAR(lowest[span], lowest[lowest.size() - 1 - span], 0.05);
        }
    }
}

// By poles, the root solve starts at cubic on the refined poles where the stored
// degree is below their number less one. On a zigzag of nine route points that
// cubic is longer than the target the sextic first spline sets, so the solve
// raises its degree while its start is too long: to 6 for a zigzag 30 high. One
// 60 high is still too long at 6, as far as by poles goes, and fails.
TEST_F(FixedLengthSpline, ByPolesTheRootSolveRaisesTheDegreeWhileItsStartIsTooLong) {
    const auto Make = [&](double high, double slack) {
        Route r = Along({0, 15, 30, 45, 60, 75, 90, 105, 120});
        for (int i = 1; i < 8; ++i) r.points[i] = PointAt({15.0 * i, i % 2 ? high : -high, 0});
        BCURVE_fixed_length_data_s d = Record(r, 1, 6);
        d.slack_method = 1;
        d.slack_value = Scalar(slack);
        tag_t spline = NULL_TAG;
        const int code = testsupport::CodeOf(
            [&] { spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d); });
        return std::make_pair(code, spline);
    };
    const auto [plainCode, plain] = Make(30, 0);
    ASSERT_EQ(plainCode, 0);
    const auto [code, spline] = Make(30, 0.02);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(Curve(spline).record->order - 1, 6);
    EXPECT_NEAR(CurveLength(spline), CurveLength(plain) + 0.02, Tolerance());
    EXPECT_EQ(Make(60, 0.02).first, LEGACY_ERR_FIXED_LENGTH_FAILED);
}

// A lock relaxed after its slack scalar has gone (deleted under the definition)
// has no scalar to delete: it makes a new slack value "0".
TEST_F(FixedLengthSpline, ARelaxedLockWhoseSlackScalarIsGoneMakesANewOne) {
    ROUTE_set_prefs_update_error_option(true);
    Route r = Along({0, 40, 100});
    BCURVE_fixed_length_data_s d = Record(r, 0, 3);
    d.length_locked = true;
    d.length = Scalar(120);
    d.slack_value = Scalar(5);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    Orvo::OM::Object* slack = TAG_ask_pointer_of_tag(d.slack_value);
    UPDATE_delete_objects_immediately(1, &slack);
    SCALAR_set_double_blindly(d.length, 90);
    int status = -1;
    EXPECT_EQ(testsupport::CodeOf([&] { status = BCURVE_fixed_length__update(spline); }), 0);
    EXPECT_EQ(status, 0);
    FixedParms* p = Definition(spline);
    EXPECT_FALSE(p->ask_length_locked());
    ASSERT_NE(p->ask_slack_value(), d.slack_value);
    EXPECT_EQ(SCALAR_ask_double(p->ask_slack_value()), 0.0);
}

// A percentage slack whose amount is within the tolerance leaves the first
// spline as it is: 0.05 percent of 10 is 0.005. Through two points it is the
// line of degree 1 on two poles; a solve would have added a slot or a pole.
TEST_F(FixedLengthSpline, ASlackAmountWithinTheToleranceKeepsTheFirstSpline) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        Route r = Along({0, 10});
        BCURVE_fixed_length_data_s d = Record(r, method, 3);
        d.slack_value = Scalar(0.05);
        const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
        ASSERT_NE(spline, NULL_TAG);
        EXPECT_NEAR(CurveLength(spline), 10, 1e-9);
        EXPECT_EQ(Curve(spline).record->order, 2);
        EXPECT_EQ(Curve(spline).record->pole_count, 2);
    }
}

// By poles, the slack moves poles along the slack direction alone: seen along
// it, the final poles are those of the first spline (the route points as poles,
// cubic) with one knot inserted in every span, at the middle of the parameters
// closest to the span's two route points.
TEST_F(FixedLengthSpline, ByPolesEachSpanIsRefinedBetweenTheParametersOfItsRoutePoints) {
    const std::vector<Point3> at = {{0, 0, 0}, {20, 30, 0}, {70, -10, 0}, {100, 5, 0}};
    Route r = Along({0, 0, 0, 0});
    for (std::size_t i = 0; i < at.size(); ++i) r.points[i] = PointAt(at[i]);
    BCURVE_fixed_length_data_s d = Record(r, 1, 3);
    d.slack_method = 1;
    d.slack_value = Scalar(5);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    ASSERT_NE(spline, NULL_TAG);
    std::vector<double> poles;
    for (const Point3& p : at) poles.insert(poles.end(), {p.x, p.y, p.z, 1.0});
    BCURVE_DATA* first = BCEV_alloc_bcurve_data(4, 4, 0);
    ASSERT_EQ(em0952(poles.data(), first), 0);
    Orvo::Calc::CurveHandle refined(ev09p1(first));
    double previous = 0;
    for (std::size_t i = 1; i < at.size(); ++i) {
        double t = 0, foot[3];
        ASSERT_EQ(EVC_ask_closest_point(refined.get(), at[i].data(), &t, foot), 0);
        refined = Orvo::Calc::CurveHandle(BCEV_add_knot(refined.get(), 0.5 * (previous + t)));
        ASSERT_TRUE(refined);
        previous = t;
    }
    const BCURVE_DATA* expected = EVC_ask_bcurve_data(refined.get());
    const Curve made(spline);
    ASSERT_EQ(made.record->pole_count, expected->pole_count);
    for (int k = 0; k < expected->pole_count; ++k) {
        const double *e = expected->poles + 4 * k, *m = made.record->poles + 4 * k;
        EXPECT_NEAR(m[0] / m[3], e[0] / e[3], 1e-9) << k;
        EXPECT_NEAR(m[1] / m[3], e[1] / e[3], 1e-9) << k;
    }
}

// By poles, the evaluation takes a forward extension of 10 as poles at 10, 11
// and 12 along the direction: the same spline as with those poles given as route
// points.
TEST_F(FixedLengthSpline, ByPolesAnExtensionAddsPolesAtItsMagnitudeAndBeyond) {
    Route ext = Along({0, 100});
    ext.dirs[0] = Direction({0, 1, 0});
    ext.fwd[0] = Scalar(10);
    Route given = Along({0, 0, 0, 0, 100});
    for (int i = 1; i < 4; ++i) given.points[i] = PointAt({0, 9.0 + i, 0});
    BCURVE_fixed_length_data_s a = Record(ext, 1, 4), b = Record(given, 1, 4);
    const tag_t extended = BCURVE_create_fixed_length(SO_update_within_modeling, &a);
    const tag_t poles = BCURVE_create_fixed_length(SO_update_within_modeling, &b);
    EXPECT_NEAR(CurveLength(extended), CurveLength(poles), 1e-9);
}

// Route points are points; extension directions and the slack direction are
// directions; magnitudes, the length and the slack value are scalars; all but
// the route points may be null. A record or a setter with a tag of another kind
// is refused and changes nothing. A record of no points (as the free leaves one)
// is taken.
TEST_F(FixedLengthSpline, RecordsAndSettersTakeTagsOfTheirKindOnly) {
    Route r = Along({0, 50, 100});
    const BCURVE_fixed_length_data_s good = Record(r, 0, 3);
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &good);
    FixedParms* p = Definition(spline);
    const tag_t point = PointAt({5, 5, 5}), dir = Direction({0, 1, 0}), scalar = Scalar(2);
    auto stored = [&] {
        BCURVE_fixed_length_data_s read{};
        p->ask_spline_data(&read);
        std::vector<double> v = {double(read.length), double(read.slack_dir), double(read.slack_value),
                                 double(read.num_points)};
        for (int i = 0; i < read.num_points; ++i)
            v.insert(v.end(), {double(read.points[i]), double(read.ext_dirs[i]), double(read.fwd_ext_mags[i]),
                               double(read.back_ext_mags[i])});
        BCURVE_free_fixed_length_data(&read);
        return v;
    };
    struct Spoilt {
        const char* what;
        std::function<void(Route&, BCURVE_fixed_length_data_s&)> change;
    };
    const Spoilt spoilt[] = {
        {"a scalar as a route point", [&](Route& c, auto&) { c.points[1] = scalar; }},
        {"a null route point", [&](Route& c, auto&) { c.points[1] = NULL_TAG; }},
        {"a point as an extension direction", [&](Route& c, auto&) { c.dirs[1] = point; }},
        {"a direction as a forward magnitude", [&](Route& c, auto&) { c.fwd[1] = dir; }},
        {"a point as a back magnitude", [&](Route& c, auto&) { c.back[1] = point; }},
        {"a point as the length", [&](Route&, auto& d) { d.length = point; }},
        {"a scalar as the slack direction", [&](Route&, auto& d) { d.slack_dir = scalar; }},
        {"a direction as the slack value", [&](Route&, auto& d) { d.slack_value = dir; }},
    };
    std::vector<testsupport::RefusalCase> cases;
    for (const Spoilt& s : spoilt)
        for (bool create : {true, false})
            cases.push_back({s.what,
                             [&, create] {
                                 Route copy = r;
                                 BCURVE_fixed_length_data_s d = good;
                                 d.points = copy.points.data();
                                 d.ext_dirs = copy.dirs.data();
                                 d.fwd_ext_mags = copy.fwd.data();
                                 d.back_ext_mags = copy.back.data();
                                 s.change(copy, d);
                                 if (create)
                                     BCURVE_create_fixed_length(SO_update_within_modeling, &d);
                                 else
                                     p->set_spline_data(&d);
                             },
                             stored});
    const tag_t withScalar[3] = {r.points[0], scalar, r.points[2]};
    const std::vector<testsupport::RefusalCase> setters = {
        {"set_length of a point", [&] { p->set_length(point); }, stored},
        {"set_slack_dir of a scalar", [&] { p->set_slack_dir(scalar); }, stored},
        {"set_slack_value of a direction", [&] { p->set_slack_value(dir); }, stored},
        {"set_points with a scalar", [&] { p->set_points(3, withScalar); }, stored},
        {"set_extension of a point", [&] { p->set_extension(r.points[1], point, NULL_TAG, NULL_TAG); }, stored},
        {"set_extension forward of a direction", [&] { p->set_extension(r.points[1], NULL_TAG, dir, NULL_TAG); },
         stored},
        {"set_extension back of a point", [&] { p->set_extension(r.points[1], NULL_TAG, NULL_TAG, point); }, stored},
    };
    cases.insert(cases.end(), setters.begin(), setters.end());
    testsupport::ExpectRefusedChangingNothing(cases, LEGACY_ERR_FIXED_LENGTH_DATA);

    BCURVE_fixed_length_data_s empty = good;
    empty.num_points = 0;
    empty.points = empty.ext_dirs = empty.fwd_ext_mags = empty.back_ext_mags = nullptr;
    p->set_spline_data(&empty);
    EXPECT_EQ(stored()[3], 0.0);
}

}  // namespace
