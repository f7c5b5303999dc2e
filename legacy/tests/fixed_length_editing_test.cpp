// Editing fixed-length splines: route points inserted in curve order, points
// that change nothing refused with the part as it was (definitions of points
// that depend on the curve given back), and splitting at a point into two
// splines, refused before or beyond the route.
#include "fixed_length_editing_fixture.h"

using namespace fixedlengtheditingfixture;

namespace {

TEST_F(FixedLengthEditing, AddedPointsGoInCurveOrder) {
    const tag_t spline = Spline({0, 50, 100});
    const tag_t added[2] = {PointAt({75, 0, 0}), PointAt({25, 0, 0})};
    bool done = false;
    EXPECT_TRUE(
        LeavesNoMark([&] { done = BCURVE_fixed_length_add_points(spline, 2, added, nullptr, nullptr, nullptr); }));
    ASSERT_TRUE(done);
    EXPECT_EQ(RouteXs(spline), (std::vector<double>{0, 25, 50, 75, 100}));
    EXPECT_FALSE(RM_ask_out_of_date_state(spline));
    EXPECT_NEAR(Length(spline), Length(Spline(Route(spline))), 2 * ROUTE_ask_length_tolerance());
}

// The route points already there keep their directions and magnitudes, each in
// its own array, when points are added beside them.
TEST_F(FixedLengthEditing, AddedPointsLeaveTheExtensionsOfTheOthersInPlace) {
    std::vector<tag_t> points = {PointAt({0, 0, 0}), PointAt({50, 0, 0}), PointAt({100, 0, 0})};
    std::vector<tag_t> dirs = {NULL_TAG, Direction({0, 1, 0}), NULL_TAG};
    std::vector<tag_t> fwd = {NULL_TAG, Scalar(5), NULL_TAG}, back = {NULL_TAG, Scalar(3), NULL_TAG};
    BCURVE_fixed_length_data_s d{};
    d.method = 0;
    d.degree = 3;
    d.num_points = 3;
    d.points = points.data();
    d.ext_dirs = dirs.data();
    d.fwd_ext_mags = fwd.data();
    d.back_ext_mags = back.data();
    d.slack_dir = Direction({0, 0, -1});
    const tag_t spline = BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    const tag_t added = PointAt({90, 0, 0});
    ASSERT_TRUE(BCURVE_fixed_length_add_points(spline, 1, &added, nullptr, nullptr, nullptr));
    tag_t dir = NULL_TAG, f = NULL_TAG, b = NULL_TAG;
    Definition(spline)->ask_extension(points[1], &dir, &f, &b);
    EXPECT_EQ(dir, dirs[1]);
    EXPECT_EQ(f, fwd[1]);
    EXPECT_EQ(b, back[1]);
    Definition(spline)->ask_extension(added, &dir, &f, &b);
    EXPECT_EQ(dir, NULL_TAG);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(b, NULL_TAG);
}

TEST_F(FixedLengthEditing, PointsThatChangeNothingAreRefusedLeavingThePartAsItWas) {
    const tag_t spline = Spline({0, 50, 100});
    // Beyond the last route point, and on a plain route point.
    const tag_t skipped[2] = {PointAt({150, 0, 0}), PointAt({50, 0, 0})};
    const std::size_t objects = OM_ask_object_count();
    {
        testsupport::HostMemoryBalance balance;  // the spline's record read is freed
        EXPECT_TRUE(LeavesNoMark(
            [&] { EXPECT_FALSE(BCURVE_fixed_length_add_points(spline, 2, skipped, nullptr, nullptr, nullptr)); }));
    }
    EXPECT_EQ(RouteXs(spline), (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(OM_ask_object_count(), objects);
    // A point on the curve at its start depends on it: it loses its definition,
    // becomes plain and is skipped; the refusal gives the definition back.
    const tag_t onCurve = POINT_create_on_curve(part, SO_update_within_modeling, spline, Scalar(0),
                                                POINT_on_curve_percent_parameter, false);
    ASSERT_NE(SO_ask_parms(onCurve), nullptr);
    EXPECT_FALSE(BCURVE_fixed_length_add_points(spline, 1, &onCurve, nullptr, nullptr, nullptr));
    EXPECT_NE(SO_ask_parms(onCurve), nullptr);
    // Bad calls.
    EXPECT_FALSE(BCURVE_fixed_length_add_points(NULL_TAG, 1, skipped, nullptr, nullptr, nullptr));
    EXPECT_FALSE(BCURVE_fixed_length_add_points(spline, 0, skipped, nullptr, nullptr, nullptr));
    EXPECT_FALSE(BCURVE_fixed_length_add_points(spline, 1, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(FixedLengthEditing, AnAddedPointThatDependsOnTheCurveKeepsItsValueAlone) {
    const tag_t spline = Spline({0, 100});
    const tag_t onCurve = POINT_create_on_curve(part, SO_update_within_modeling, spline, Scalar(50),
                                                POINT_on_curve_percent_parameter, false);
    ASSERT_TRUE(BCURVE_fixed_length_add_points(spline, 1, &onCurve, nullptr, nullptr, nullptr));
    EXPECT_EQ(SO_ask_parms(onCurve), nullptr);
    // The same spline as one made through those route points.
    const std::vector<Point3> route = Route(spline);
    ASSERT_EQ(route.size(), 3u);
    EXPECT_NEAR(Length(spline), Length(Spline(route)), 2 * ROUTE_ask_length_tolerance());
}

TEST_F(FixedLengthEditing, ASmartPointTakesThePlaceOfAPlainRoutePointAtItsParameter) {
    const tag_t spline = Spline({0, 50, 100});
    const std::vector<tag_t> before = RouteTags(spline);
    auto smartAt = [&](double x) {
        return POINT_create_extract(part, SO_update_within_modeling, PointAt({x, 0, 0}), NULL_TAG);
    };
    // The first and the middle route point, each replaced where it stands.
    const tag_t smart[2] = {smartAt(0), smartAt(50)};
    ASSERT_TRUE(BCURVE_fixed_length_add_points(spline, 2, smart, nullptr, nullptr, nullptr));
    EXPECT_EQ(RouteTags(spline), (std::vector<tag_t>{smart[0], smart[1], before[2]}));
    // A smart route point stays, even for another smart point.
    const tag_t again = smartAt(50);
    EXPECT_FALSE(BCURVE_fixed_length_add_points(spline, 1, &again, nullptr, nullptr, nullptr));
    EXPECT_EQ(RouteTags(spline), (std::vector<tag_t>{smart[0], smart[1], before[2]}));
}

TEST_F(FixedLengthEditing, UpToThreeRoutePointsTheDegreeIsTheirCountLessOne) {
    const tag_t spline = Spline({0, 100});
    ASSERT_EQ(Definition(spline)->ask_degree(), 3);
    const tag_t middle = PointAt({50, 0, 0}), quarter = PointAt({25, 0, 0});
    ASSERT_TRUE(BCURVE_fixed_length_add_points(spline, 1, &middle, nullptr, nullptr, nullptr));
    EXPECT_EQ(Definition(spline)->ask_degree(), 2);
    // Four route points: the degree stays as it was.
    ASSERT_TRUE(BCURVE_fixed_length_add_points(spline, 1, &quarter, nullptr, nullptr, nullptr));
    EXPECT_EQ(Definition(spline)->ask_degree(), 2);
}

TEST_F(FixedLengthEditing, SubdivideSplitsIntoTwoSplinesAtThePoint) {
    const tag_t spline = Spline({0, 30, 60, 100});
    const tag_t length = Definition(spline)->ask_length();
    tag_t out[2] = {1, 1};
    const tag_t at = PointAt({45, 0, 0});
    bool done = false;
    EXPECT_TRUE(LeavesNoMark([&] { done = BCURVE_fixed_length_subdivide_at_pt(spline, at, out); }));
    ASSERT_TRUE(done);
    EXPECT_EQ(out[0], spline);
    ASSERT_NE(out[1], NULL_TAG);
    EXPECT_EQ(RouteXs(out[0]), (std::vector<double>{0, 30, 45}));
    EXPECT_EQ(RouteXs(out[1]), (std::vector<double>{45, 60, 100}));
    // Each half's degree is its span count, at most cubic.
    EXPECT_EQ(Definition(out[0])->ask_degree(), 2);
    EXPECT_EQ(Definition(out[1])->ask_degree(), 2);
    // The first half is measured again, not left with the whole length.
    EXPECT_NE(Definition(out[0])->ask_length(), length);
    EXPECT_NEAR(SCALAR_ask_double(Definition(out[0])->ask_length()), Length(out[0]), 1e-5);
    EXPECT_FALSE(Definition(out[0])->ask_length_locked());
    EXPECT_EQ(Definition(out[1])->ask_slack_value(), Definition(out[0])->ask_slack_value());
    EXPECT_NEAR(Length(out[1]), 55 + 5, ROUTE_ask_length_tolerance());

    // The second half measures its own length.
    EXPECT_NE(Definition(out[1])->ask_length(), length);
    EXPECT_NEAR(SCALAR_ask_double(Definition(out[1])->ask_length()), Length(out[1]), 1e-5);

    // At an interior route point the first half would end on two points in one
    // place, which no spline runs through: refused, and the spline is as it was.
    const tag_t whole = Spline({0, 30, 60, 100});
    const std::size_t objects = OM_ask_object_count();
    EXPECT_FALSE(BCURVE_fixed_length_subdivide_at_pt(whole, PointAt({30, 0, 0}), out));
    EXPECT_EQ(RouteXs(whole), (std::vector<double>{0, 30, 60, 100}));
    EXPECT_FALSE(RM_ask_out_of_date_state(whole));
    EXPECT_EQ(OM_ask_object_count(), objects + 1) << "only the split point is new";

    // A locked spline: both halves are unlocked.
    const tag_t locked = Spline({0, 30, 60, 100});
    Definition(locked)->set_length_locked(true);
    ASSERT_TRUE(BCURVE_fixed_length_subdivide_at_pt(locked, PointAt({45, 0, 0}), out));
    EXPECT_FALSE(Definition(out[0])->ask_length_locked());
    EXPECT_FALSE(Definition(out[1])->ask_length_locked());
}

TEST_F(FixedLengthEditing, SubdivideOutsideTheRouteSplitsNothing) {
    const tag_t spline = Spline({0, 50, 100});
    // Beyond the route, before it, and on its first route point (no route point
    // lies before the split: the route is not taken as running forwards).
    for (const Point3& at : {Point3{150, 0, 0}, Point3{-50, 0, 0}, Point3{0, 0, 0}}) {
        const tag_t point = PointAt(at);
        const std::size_t objects = OM_ask_object_count();
        testsupport::HostMemoryBalance balance;  // the spline's record read is freed
        tag_t out[2] = {1, 1};
        EXPECT_FALSE(BCURVE_fixed_length_subdivide_at_pt(spline, point, out)) << at.x;
        EXPECT_EQ(out[0], NULL_TAG);
        EXPECT_EQ(out[1], NULL_TAG);
        EXPECT_EQ(RouteXs(spline), (std::vector<double>{0, 50, 100}));
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
    tag_t out[2];
    EXPECT_FALSE(BCURVE_fixed_length_subdivide_at_pt(PointAt({1, 1, 1}), NULL_TAG, out));
    // No split point, no fixed-length spline, or nowhere to put the halves.
    EXPECT_FALSE(BCURVE_fixed_length_subdivide_at_pt(Spline({-50, 50, 100}), NULL_TAG, out));
    EXPECT_FALSE(BCURVE_fixed_length_subdivide_at_pt(PointAt({1, 1, 1}), PointAt({2, 2, 2}), out));
    EXPECT_FALSE(BCURVE_fixed_length_subdivide_at_pt(spline, PointAt({25, 0, 0}), nullptr));
    EXPECT_EQ(RouteXs(spline), (std::vector<double>{0, 50, 100}));
}

}  // namespace
