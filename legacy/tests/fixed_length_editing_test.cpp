// Editing fixed-length splines: route points inserted in curve order, points
// that change nothing refused with the part as it was (definitions of points
// that depend on the curve given back), and splitting at a point into two
// splines, refused before or beyond the route.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/om.h"
#include "bodydata/undo.h"
#include "bedrock/om_cast.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "legacy/fixed_length_editing.h"
#include "legacy/fixed_length_spline.h"
#include "piping/route_settings.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "splines/bcurve_thru_points.h"
#include "testsupport/general_splines.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"
#include "docutools/bcurve_entities.h"
#include "core/entity_types.h"
#include "testsupport/entities.h"
#include "legacy/older_build_classes.h"
#include "legacy/routing_definitions.h"
#include "piping/route_objects.h"
#include "splines/bcurve_general.h"
#include "bedrock/memory.h"

using Orvo::Math::Point3;

namespace {

using FixedParms = Orvo::BCURVE_fixed_length_parms;

FixedParms* Definition(tag_t spline) { return static_cast<FixedParms*>(SO_ask_parms(spline)); }

class FixedLengthEditing : public testsupport::GeneralSplineTest {
protected:
    // A spline through route points along x, with a slack of 5 hanging in -z.
    tag_t Spline(const std::vector<double>& xs) {
        std::vector<Point3> at;
        for (double x : xs) at.push_back({x, 0, 0});
        return Spline(at);
    }
    tag_t Spline(const std::vector<Point3>& at) {
        std::vector<tag_t> points, none(at.size(), NULL_TAG);
        for (const Point3& p : at) points.push_back(PointAt(p));
        BCURVE_fixed_length_data_s d{};
        d.method = 0;
        d.degree = 3;
        d.num_points = static_cast<int>(at.size());
        d.points = points.data();
        d.ext_dirs = d.fwd_ext_mags = d.back_ext_mags = none.data();
        d.slack_dir = Direction({0, 0, -1});
        d.slack_method = 1;
        d.slack_value = Scalar(5);
        return BCURVE_create_fixed_length(SO_update_within_modeling, &d);
    }
    // The route points of the spline.
    static std::vector<tag_t> RouteTags(tag_t spline) {
        int n = 0;
        tag_t* tags = nullptr;
        Definition(spline)->ask_points(&n, &tags);
        std::vector<tag_t> out(tags, tags + n);
        SM_free(tags);
        return out;
    }
    static std::vector<Point3> Route(tag_t spline) {
        std::vector<Point3> at;
        for (tag_t t : RouteTags(spline)) ES_ask_coordinates_of_point(t, at.emplace_back().data());
        return at;
    }
    // The x of each route point.
    static std::vector<double> RouteXs(tag_t spline) {
        std::vector<double> xs;
        for (const Point3& p : Route(spline)) xs.push_back(p.x);
        return xs;
    }
    // Runs the edit and answers whether it left no undo mark of its own behind.
    template <class F>
    static bool LeavesNoMark(F edit) {
        UNDO_ZW_mark_id_t before = 0, after = 0;
        UNDO_ZW_set_mark(UNDO_ZW_invisible, "before", &before);
        edit();
        UNDO_ZW_set_mark(UNDO_ZW_invisible, "after", &after);
        bool none = after > before;
        for (UNDO_ZW_mark_id_t m = before + 1; m < after; ++m) none = none && !UNDO_ZW_ask_mark_exist(m);
        return none;
    }
    static double Length(tag_t spline) {
        EVC_scoped_curve curve{evcrvu(spline)};
        double range[2];
        evcrvp(curve.curve, range);
        return ev_crv_length(curve.curve, range, 0.0);
    }
};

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

TEST_F(FixedLengthEditing, ACurveBecomesASplineOfItsLength) {
    ROUTE_set_prefs_down_dir(Direction({0, 0, -1}));
    const std::vector<tag_t> through = {PointAt({0, 0, 0}), PointAt({30, 20, 0}), PointAt({60, -10, 0}),
                                        PointAt({100, 0, 0})};
    const tag_t bcurve = BCURVE_create_thru_points(SO_update_within_modeling, 4, through.data(), nullptr, 3, 0,
                                                   NULL_TAG, NULL_TAG, 0, 0);
    const double ends[6] = {0, 0, 0, 40, 30, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    struct Case {
        const char* what;
        tag_t curve;
        int method;
        std::size_t routePoints;
        int degree;  // the curve's order less one
    };
    const Case cases[] = {
        {"through the defining points", bcurve, 0, 4, 3},
        {"by poles", bcurve, 1, 6, 3},
        {"a line by poles", line, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 99;
        const int bcurves = testsupport::CountOfType(part, ES_BCURVE_TYPE);
        const tag_t made = BCURVE_create_fixed_length_from_crv(c.curve, c.method, SO_update_within_modeling, &status);
        ASSERT_NE(made, NULL_TAG);
        EXPECT_EQ(status, 0);
        // One B-curve more, the new one: the spline a line is joined into is gone.
        EXPECT_EQ(testsupport::CountOfType(part, ES_BCURVE_TYPE), bcurves + 1);
        EXPECT_TRUE(Definition(made)->ask_length_locked());
        EXPECT_EQ(Definition(made)->ask_method(), c.method);
        EXPECT_EQ(Route(made).size(), c.routePoints);
        EXPECT_EQ(Definition(made)->ask_degree(), c.degree);
        EXPECT_NEAR(Length(made), Length(c.curve), ROUTE_ask_length_tolerance());
        // Slack along the routing preferences' down direction, by method 0; the
        // length a scalar of length dimensionality.
        EXPECT_EQ(Definition(made)->ask_slack_dir(), ROUTE_ask_prefs_down_dir());
        EXPECT_EQ(Definition(made)->ask_slack_method(), 0);
        EXPECT_EQ(SCALAR_ask_dimensionality(Definition(made)->ask_length()), 1);
    }
    // A closed curve by poles: its last order - 1 poles repeat the first ones
    // and give no route point.
    const std::vector<testsupport::P4> corners = {{0, 0, 0, 1}, {40, 0, 0, 1}, {40, 40, 0, 1}, {0, 40, 0, 1}};
    testsupport::Curve loop(testsupport::PeriodicCurve(4, corners));
    tag_t closed = NULL_TAG;
    ASSERT_EQ(k0990c(loop.get(), &closed), 0);
    int closedStatus = 99;
    const tag_t fromLoop = BCURVE_create_fixed_length_from_crv(closed, 1, SO_update_within_modeling, &closedStatus);
    ASSERT_NE(fromLoop, NULL_TAG);
    EXPECT_EQ(RouteXs(fromLoop), (std::vector<double>{0, 40, 40, 0}));
    // A rational curve by poles: each pole is divided by its weight.
    const double w = std::sqrt(0.5);
    testsupport::Curve arc(
        testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{10, 0, 0, 1}, {10, 10, 0, w}, {0, 10, 0, 1}}));
    tag_t quarter = NULL_TAG;
    ASSERT_EQ(k0990c(arc.get(), &quarter), 0);
    const tag_t fromArc = BCURVE_create_fixed_length_from_crv(quarter, 1, SO_update_within_modeling, &closedStatus);
    ASSERT_NE(fromArc, NULL_TAG);
    const std::vector<Point3> poles = Route(fromArc);
    ASSERT_EQ(poles.size(), 3u);
    EXPECT_NEAR(poles[1].x, 10, 1e-12);
    EXPECT_NEAR(poles[1].y, 10, 1e-12);
    int status = 0;
    EXPECT_EQ(BCURVE_create_fixed_length_from_crv(NULL_TAG, 0, SO_update_within_modeling, &status), NULL_TAG);
    EXPECT_EQ(status, 1);

    // A cubic Bezier has two defining points, fewer than its order: the
    // through-points conversion gives status -1, which the by-poles conversion
    // that follows overwrites.
    testsupport::Curve bezier(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                               {{0, 0, 0}, {30, 40, 0}, {70, -40, 0}, {100, 0, 0}}));
    tag_t cubic = NULL_TAG;
    ASSERT_EQ(k0990c(bezier.get(), &cubic), 0);
    status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(cubic, 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Definition(made)->ask_method(), 1);
    EXPECT_EQ(Route(made).size(), 4u);
    ROUTE_set_prefs_down_dir(NULL_TAG);
}

TEST_F(FixedLengthEditing, ARoutingSegmentKeepsThePointsAtItsEnds) {
    ROUTE_set_prefs_down_dir(Direction({0, 0, -1}));
    const double ends[6] = {0, 0, 0, 40, 30, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t segment = ROUTE_create_segment(part, ends, ends + 3);
    ROUTE_set_segment_curve(segment, line);
    ASSERT_TRUE(ROUTE_is_segment(line));
    const tag_t start = PointAt({0, 0, 0});
    const tag_t position = ROUTE_create_position(part, ends + 3);
    const tag_t atPosition = POINT_create_at_route_pos(part, SO_update_within_modeling, position, NULL_TAG);
    const tag_t source = PointAt({40, 30, 0});
    const tag_t extract = POINT_create_extract(part, SO_update_within_modeling, source, NULL_TAG);
    struct Case {
        const char* what;
        tag_t endObject;
        int kind;
    };
    const Case cases[] = {
        {"a point", source, ROUTE_DERIVE_POINT},
        {"a point at a route position", atPosition, ROUTE_DERIVE_ROUTE_POSITION},
        {"an extracted point", extract, ROUTE_DERIVE_EXTRACT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t objects[2] = {start, c.endObject}, derived[2] = {start, c.endObject};
        const int kinds[2] = {ROUTE_DERIVE_POINT, c.kind};
        ROUTE_set_segment_end_objects(segment, objects, kinds, derived);
        int status = 99;
        const tag_t made = BCURVE_create_fixed_length_from_crv(line, 1, SO_update_within_modeling, &status);
        ASSERT_NE(made, NULL_TAG);
        EXPECT_EQ(status, 0);
        const std::vector<tag_t> route = RouteTags(made);
        ASSERT_EQ(route.size(), 2u);
        EXPECT_EQ(route[0], start);
        if (c.kind == ROUTE_DERIVE_ROUTE_POSITION) {
            // A new point on the same route position.
            EXPECT_NE(route[1], atPosition);
            const auto* at = Orvo::OM::ObjectIfOfClass<Orvo::POINT_at_route_pos_parms>(SO_ask_parms(route[1]));
            ASSERT_NE(at, nullptr);
            EXPECT_EQ(at->ask_route_object(), position);
        } else {
            EXPECT_EQ(route[1], source);
        }
        EXPECT_NEAR(Length(made), 50, ROUTE_ask_length_tolerance());
    }
    // No longer a segment: new points at both ends.
    ROUTE_set_segment_curve(segment, NULL_TAG);
    EXPECT_FALSE(ROUTE_is_segment(line));
    int status = 99;
    const std::vector<tag_t> route = RouteTags(
        BCURVE_create_fixed_length_from_crv(line, 1, SO_update_within_modeling, &status));
    ASSERT_EQ(route.size(), 2u);
    EXPECT_NE(route[0], start);
    EXPECT_NE(route[1], source);
    ROUTE_set_prefs_down_dir(NULL_TAG);
}

// Two ports facing each other 100 apart along x, each with an extension of 5;
// the points of a general spline on them and in between.
class GeneralSplineConversion : public FixedLengthEditing {
protected:
    // Slack hangs in -z, for routes that are not straight.
    void SetUp() override {
        FixedLengthEditing::SetUp();
        ROUTE_set_prefs_down_dir(Direction({0, 0, -1}));
    }
    void TearDown() override {
        ROUTE_set_prefs_down_dir(NULL_TAG);
        FixedLengthEditing::TearDown();
    }
    tag_t Port(double x, double alignX) {
        ROUTE_port_data_s d{};
        d.position[0] = d.engaged[0] = x;
        d.align[0] = alignX;
        d.extension = 5;
        return ROUTE_create_port(part, d);
    }
    tag_t OnPort(tag_t port, double distance) {
        return POINT_create_on_port_align(part, SO_update_within_modeling, port, Scalar(distance));
    }
    tag_t FixturePort(double x, double alignX) {
        ROUTE_port_data_s d{};
        d.position[0] = d.engaged[0] = x;
        d.align[0] = alignX;
        d.extension = 5;
        d.back_extension = 3;
        d.fixture = true;
        return ROUTE_create_port(part, d);
    }
    // Per point: its condition type, direction and magnitude (empty: none).
    struct Conditions {
        std::vector<int> types;
        std::vector<tag_t> dirs, mags;
    };
    tag_t General(const std::vector<tag_t>& points, int meth, const Conditions& conditions = {}) {
        BCURVE_GENERAL_data_s d;
        BCURVE_init_general(&d);
        const int n = static_cast<int>(points.size());
        d.meth = meth;
        d.degree = 3;
        d.num_points = n;
        auto tags = [&] { return static_cast<tag_t*>(SM_calloc(n + 1, sizeof(tag_t))); };
        d.poss = tags(), d.dirs = tags(), d.mags = tags(), d.cvtrs = tags(), d.dcvtrs = tags();
        d.ctypes = static_cast<int*>(SM_calloc(n + 1, sizeof(int)));
        for (int k = 0; k < n; ++k) d.poss[k] = points[k];
        for (std::size_t k = 0; k < conditions.types.size(); ++k) {
            d.ctypes[k] = conditions.types[k];
            d.dirs[k] = conditions.dirs[k];
            d.mags[k] = conditions.mags[k];
        }
        const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
        BCURVE_free_general(&d);
        return spline;
    }
    static std::vector<double> Magnitudes(tag_t spline, tag_t* dirs) {
        std::vector<double> out;
        const std::vector<tag_t> tags = RouteTags(spline);
        for (std::size_t k = 0; k < tags.size(); ++k) {
            tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
            Definition(spline)->ask_extension(tags[k], &dir, &fwd, &back);
            dirs[k] = dir;
            out.push_back(fwd ? SCALAR_ask_double(fwd) : 0.0);
            out.push_back(back ? SCALAR_ask_double(back) : 0.0);
        }
        return out;
    }
};

TEST_F(GeneralSplineConversion, SixPointsCollapseIntoTwoPortsWithExtensionsThroughPoints) {
    // The start port faces along the route, the end port against it; the runs
    // of three at each end are their extensions (the points away from the
    // ports drop out), which leaves two route points: method 1 becomes 0. The
    // same route runs along +x and, mirrored, along -x (the runs' vectors are
    // taken from their first point to their third).
    for (const double sense : {1.0, -1.0}) {
        SCOPED_TRACE(sense);
        const double x0 = sense > 0 ? 0 : 100;
        const tag_t start = Port(x0, sense), end = Port(x0 + 100 * sense, -sense);
        const tag_t general = General(
            {OnPort(start, 0), PointAt({x0 + 5 * sense, 0, 0}), PointAt({x0 + 10 * sense, 0, 0}), OnPort(end, 10),
             OnPort(end, 5), OnPort(end, 0)},
            1);
        int status = 99;
        const tag_t made = BCURVE_create_fixed_length_from_crv(general, 1, SO_update_within_modeling, &status);
        ASSERT_NE(made, NULL_TAG);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Definition(made)->ask_method(), 0);
        EXPECT_EQ(RouteXs(made), (std::vector<double>{x0, x0 + 100 * sense}));
        tag_t dirs[2] = {NULL_TAG, NULL_TAG};
        // Forward 5 at the start; at the end the run turns away from the port's
        // alignment: the direction is flipped, the extension forward.
        EXPECT_EQ(Magnitudes(made, dirs), (std::vector<double>{5, 0, 5, 0}));
        for (tag_t d : dirs) {
            ASSERT_NE(d, NULL_TAG);
            EXPECT_EQ(SO_ask_parms(d)->GetClassId(), Orvo::DIRR_from_port_align_parms::ThisClassId);
        }
        EXPECT_FALSE(OM_ask_logical(SO_ask_parms(dirs[0]), Orvo::DIRR_from_port_align_parms::flipAttId));
        EXPECT_TRUE(OM_ask_logical(SO_ask_parms(dirs[1]), Orvo::DIRR_from_port_align_parms::flipAttId));
        EXPECT_TRUE(Definition(made)->ask_length_locked());
        EXPECT_NEAR(Length(made), Length(general), ROUTE_ask_length_tolerance());
    }
}

TEST_F(GeneralSplineConversion, ThePointsConditionsGiveTheirDirectionsAndMagnitudes) {
    // Type 1: a direction without magnitude; type 2: a direction and a
    // magnitude; any other type neither.
    const tag_t along = Direction({1, 0, 0}), mag = Scalar(4);
    const tag_t general = General({PointAt({0, 0, 0}), PointAt({50, 20, 0}), PointAt({100, 0, 0})}, 0,
                                  {{2, 0, 1}, {along, NULL_TAG, along}, {mag, NULL_TAG, NULL_TAG}});
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(general, 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    const std::vector<tag_t> route = RouteTags(made);
    ASSERT_EQ(route.size(), 3u);
    const tag_t expected[3][2] = {{along, mag}, {NULL_TAG, NULL_TAG}, {along, NULL_TAG}};
    for (std::size_t k = 0; k < 3; ++k) {
        tag_t dir = 1, fwd = 1, back = 1;
        Definition(made)->ask_extension(route[k], &dir, &fwd, &back);
        EXPECT_EQ(dir, expected[k][0]) << k;
        EXPECT_EQ(fwd, expected[k][1]) << k;
        EXPECT_EQ(back, NULL_TAG) << k;
    }
}

TEST_F(GeneralSplineConversion, AFixturePortKeepsARunAgainstItsAlignmentAsItsBackExtension) {
    // A fixture port has an extension of 5 and a back extension of 3. A run of
    // 5 along its alignment is its forward extension; a run of 3 against it is
    // its back extension, the direction flipped. Both are the port's own
    // values, not constants.
    struct Case {
        const char* what;
        double align, run;
        bool flipped;
        double fwd, back;
    };
    const Case cases[] = {{"along the alignment", 1, 5, false, 5, 0}, {"against the alignment", -1, 3, true, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t port = FixturePort(0, c.align);
        const tag_t general = General(
            {OnPort(port, 0), PointAt({c.run / 2, 0, 0}), PointAt({c.run, 0, 0}), PointAt({60, 10, 0})}, 0);
        int status = 99;
        ASSERT_NE(general, NULL_TAG);
        const tag_t made = BCURVE_create_fixed_length_from_crv(general, 0, SO_update_within_modeling, &status);
        ASSERT_NE(made, NULL_TAG) << status;
        EXPECT_EQ(RouteXs(made), (std::vector<double>{0, 60}));
        tag_t dirs[2] = {NULL_TAG, NULL_TAG};
        EXPECT_EQ(Magnitudes(made, dirs), (std::vector<double>{c.fwd, c.back, 0, 0}));
        tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
        Definition(made)->ask_extension(RouteTags(made)[0], &dir, &fwd, &back);
        const tag_t magnitude = c.flipped ? back : fwd;
        ASSERT_NE(magnitude, NULL_TAG);
        const auto* value = Orvo::OM::ObjectIfOfClass<Orvo::SCALAR_port_extension_parms>(SO_ask_parms(magnitude));
        ASSERT_NE(value, nullptr) << "a constant where the port's value was meant";
        EXPECT_EQ(OM_ask_logical(value, Orvo::SCALAR_port_extension_parms::back_extensionAttId), c.flipped);
        ASSERT_NE(dirs[0], NULL_TAG);
        EXPECT_EQ(OM_ask_logical(SO_ask_parms(dirs[0]), Orvo::DIRR_from_port_align_parms::flipAttId), c.flipped);
    }
}

TEST_F(GeneralSplineConversion, ASegmentEndTakesTheRunBesideItAsItsExtension) {
    // Segments ending at x = 0 and starting at x = 100. A run after the point
    // is its forward extension; a run before it, the two points before it
    // giving way, its back extension with the direction flipped; no run, no
    // magnitude. The direction is the segment end's.
    const double a0[3] = {-20, 0, 0}, a1[3] = {0, 0, 0}, b0[3] = {100, 0, 0}, b1[3] = {120, 0, 0};
    const tag_t before = ROUTE_create_segment(part, a0, a1), after = ROUTE_create_segment(part, b0, b1);
    auto atEnd = [&](tag_t segment, int end) {
        return POINT_create_at_segment_end(part, SO_update_within_modeling, segment, end);
    };
    struct Case {
        const char* what;
        std::vector<tag_t> points;
        std::vector<double> xs, magnitudes;
        std::size_t at;  // the route point at the segment end
        bool flipped;
    };
    const Case cases[] = {
        {"a run after it",
         {atEnd(before, 1), PointAt({2.5, 0, 0}), PointAt({5, 0, 0}), PointAt({60, 10, 0})},
         {0, 60},
         {5, 0, 0, 0},
         0,
         false},
        {"a run before it",
         {PointAt({40, 10, 0}), PointAt({90, 0, 0}), PointAt({95, 0, 0}), atEnd(after, 0), PointAt({150, 10, 0})},
         {40, 100, 150},
         {0, 0, 0, 10, 0, 0},
         1,
         true},
        {"no run",
         {atEnd(before, 1), PointAt({30, 10, 0}), PointAt({60, -10, 0}), PointAt({100, 0, 0})},
         {0, 30, 60, 100},
         {0, 0, 0, 0, 0, 0, 0, 0},
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 99;
        const tag_t made = BCURVE_create_fixed_length_from_crv(General(c.points, 0), 0, SO_update_within_modeling,
                                                               &status);
        ASSERT_NE(made, NULL_TAG);
        EXPECT_EQ(RouteXs(made), c.xs);
        std::vector<tag_t> dirs(c.xs.size());
        EXPECT_EQ(Magnitudes(made, dirs.data()), c.magnitudes);
        const auto* dir = Orvo::OM::ObjectIfOfClass<Orvo::DIRR_from_segment_end_parms>(SO_ask_parms(dirs[c.at]));
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(OM_ask_logical(dir, Orvo::DIRR_from_segment_end_parms::flipAttId), c.flipped);
    }
}

TEST_F(GeneralSplineConversion, ASegmentEndWithADirectionOfItsOwnKeepsIt) {
    const double a0[3] = {-20, 0, 0}, a1[3] = {0, 0, 0};
    const tag_t segment = ROUTE_create_segment(part, a0, a1);
    const tag_t along = Direction({0, 1, 0});
    const tag_t general = General(
        {POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 1), PointAt({30, 10, 0}),
         PointAt({60, -10, 0}), PointAt({100, 0, 0})},
        0, {{1, 0, 0, 0}, {along, NULL_TAG, NULL_TAG, NULL_TAG}, {NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG}});
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(general, 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
    Definition(made)->ask_extension(RouteTags(made).at(0), &dir, &fwd, &back);
    EXPECT_EQ(dir, along) << "no segment-end direction in place of the point's own";
}

TEST_F(GeneralSplineConversion, AnExtractedPointStandsForItsSourceOnceItsPartIsLoadedFully) {
    // The start port's point given through an extracted copy: still the start
    // port's run, read after the source's part was loaded fully.
    const tag_t start = Port(0, 1), end = Port(100, -1);
    const tag_t copy = POINT_create_extract(part, SO_update_within_modeling, OnPort(start, 0), NULL_TAG);
    ASSERT_NE(copy, NULL_TAG);
    const tag_t general = General(
        {copy, PointAt({5, 0, 0}), PointAt({10, 0, 0}), OnPort(end, 10), OnPort(end, 5), OnPort(end, 0)}, 1);
    PART_set_partially_loaded(part, true);
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(general, 1, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    EXPECT_EQ(PART_ask_load_state(part), PART_FULLY_LOADED);
    EXPECT_EQ(RouteXs(made), (std::vector<double>{0, 100}));
    tag_t dirs[2] = {NULL_TAG, NULL_TAG};
    EXPECT_EQ(Magnitudes(made, dirs), (std::vector<double>{5, 0, 5, 0}));
}

TEST_F(GeneralSplineConversion, RunsAtTheFirstAndLastPointsAreFound) {
    // Three points only: the run from point 0 ends at the last point; the run
    // ending at the last point starts at point 0.
    const tag_t start = Port(0, 1), end = Port(20, -1);
    struct Case {
        const char* what;
        std::vector<tag_t> points;
        std::vector<double> xs, magnitudes;
    };
    const Case cases[] = {
        {"forward from point 0", {OnPort(start, 0), PointAt({5, 0, 0}), PointAt({20, 0, 0})}, {0}, {20, 0}},
        {"backward to the last point", {PointAt({0, 0, 0}), PointAt({10, 0, 0}), OnPort(end, 0)}, {0, 10, 20}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 99;
        const tag_t general = General(c.points, 0);
        const std::size_t objects = OM_ask_object_count();
        const tag_t made = BCURVE_create_fixed_length_from_crv(general, 0, SO_update_within_modeling, &status);
        if (c.xs.size() < 2) {
            // One route point makes no spline: nothing is answered or left.
            EXPECT_EQ(made, NULL_TAG);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(OM_ask_object_count(), objects);
            continue;
        }
        ASSERT_NE(made, NULL_TAG);
        EXPECT_EQ(RouteXs(made), c.xs);
        std::vector<tag_t> dirs(c.xs.size());
        const std::vector<double> m = Magnitudes(made, dirs.data());
        EXPECT_EQ(m.back(), 0.0);
        EXPECT_EQ(m[m.size() - 2], 20.0) << "the backward run of 20 is the end's extension";
    }
}

}  // namespace
