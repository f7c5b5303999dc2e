// Converting curves into fixed-length splines: through defining points or by poles,
// locked to the curve's length; the points at a routing segment's ends kept; and
// general splines whose runs of three points at ports and segment ends become
// extensions.
#include "fixed_length_editing_fixture.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "testsupport/part.h"
#include "xforms/xform.h"

using namespace fixedlengtheditingfixture;

namespace {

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
    // The arc is shorter than the plain spline on the divided poles: the length
    // cannot be locked; the spline is made unlocked, with status 2.
    EXPECT_EQ(closedStatus, 2);
    EXPECT_FALSE(Definition(fromArc)->ask_length_locked());
    const std::vector<Point3> poles = Route(fromArc);
    ASSERT_EQ(poles.size(), 3u);
    EXPECT_NEAR(poles[1].x, 10, 1e-12);
    EXPECT_NEAR(poles[1].y, 10, 1e-12);
    int status = 0;
    EXPECT_EQ(BCURVE_create_fixed_length_from_crv(NULL_TAG, 0, SO_update_within_modeling, &status), NULL_TAG);
    EXPECT_EQ(status, 1);
    // Nor is a point a curve.
    status = 99;
    EXPECT_EQ(BCURVE_create_fixed_length_from_crv(PointAt({1, 2, 3}), 0, SO_update_within_modeling, &status), NULL_TAG);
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

TEST_F(FixedLengthEditing, ACurveGivingOneRoutePointMakesNothingWithStatus1) {
    // A closed curve on one pole: one route point by poles, no spline.
    testsupport::Curve dot(testsupport::PeriodicCurve(2, {{10, 0, 0, 1}}));
    tag_t closed = NULL_TAG;
    ASSERT_EQ(k0990c(dot.get(), &closed), 0);
    const int bcurves = testsupport::CountOfType(part, ES_BCURVE_TYPE);
    int status = 99;
    EXPECT_EQ(BCURVE_create_fixed_length_from_crv(closed, 1, SO_update_within_modeling, &status), NULL_TAG);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(testsupport::CountOfType(part, ES_BCURVE_TYPE), bcurves);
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
    // An end of another kind, or one that derives from nothing whatever its kind,
    // gives no point: a new point there, neither the source nor on the position.
    const Case noEnd[] = {
        {"another kind, of an extracted point", extract, 2},
        {"a point deriving from nothing", source, ROUTE_DERIVE_POINT},
        {"a route position deriving from nothing", atPosition, ROUTE_DERIVE_ROUTE_POSITION},
        {"an extracted point deriving from nothing", extract, ROUTE_DERIVE_EXTRACT},
    };
    for (const Case& c : noEnd) {
        SCOPED_TRACE(c.what);
        const tag_t objects[2] = {start, c.endObject}, derived[2] = {start, c.kind == 2 ? c.endObject : NULL_TAG};
        const int kinds[2] = {ROUTE_DERIVE_POINT, c.kind};
        ROUTE_set_segment_end_objects(segment, objects, kinds, derived);
        int status = 99;
        const std::vector<tag_t> route = RouteTags(
            BCURVE_create_fixed_length_from_crv(line, 1, SO_update_within_modeling, &status));
        ASSERT_EQ(route.size(), 2u);
        EXPECT_EQ(route[0], start);
        EXPECT_NE(route[1], source);
        EXPECT_EQ(Orvo::OM::ObjectIfOfClass<Orvo::POINT_at_route_pos_parms>(SO_ask_parms(route[1])), nullptr);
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
        int end;  // the segment's end the point and its direction are at
    };
    const Case cases[] = {
        {"a run after it",
         {atEnd(before, 1), PointAt({2.5, 0, 0}), PointAt({5, 0, 0}), PointAt({60, 10, 0})},
         {0, 60},
         {5, 0, 0, 0},
         0,
         false,
         1},
        {"a run before it",
         {PointAt({40, 10, 0}), PointAt({90, 0, 0}), PointAt({95, 0, 0}), atEnd(after, 0), PointAt({150, 10, 0})},
         {40, 100, 150},
         {0, 0, 0, 10, 0, 0},
         1,
         true,
         0},
        {"no run",
         {atEnd(before, 1), PointAt({30, 10, 0}), PointAt({60, -10, 0}), PointAt({100, 0, 0})},
         {0, 30, 60, 100},
         {0, 0, 0, 0, 0, 0, 0, 0},
         0,
         false,
         1},
        // The two points before it went into the run of the port at x = 60: none
        // is left to give way, so no run before it is taken.
        {"a run before it that a port's run took",
         {OnPort(Port(60, 1), 0), PointAt({65, 0, 0}), PointAt({70, 0, 0}), atEnd(after, 0), PointAt({150, 10, 0})},
         {60, 100, 150},
         {10, 0, 0, 0, 0, 0},
         1,
         false,
         0},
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
        EXPECT_EQ(dir->ask_seg_end(), c.end);
        // No run, no magnitude: not even one of 0.
        tag_t own = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
        Definition(made)->ask_extension(RouteTags(made).at(c.at), &own, &fwd, &back);
        EXPECT_EQ(fwd != NULL_TAG, c.magnitudes[2 * c.at] != 0);
        EXPECT_EQ(back != NULL_TAG, c.magnitudes[2 * c.at + 1] != 0);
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

    // So does one whose run before it makes the two points before it give way.
    const double b0[3] = {100, 0, 0}, b1[3] = {120, 0, 0};
    const tag_t after = ROUTE_create_segment(part, b0, b1);
    const tag_t backward = General(
        {PointAt({40, 10, 0}), PointAt({90, 0, 0}), PointAt({95, 0, 0}),
         POINT_create_at_segment_end(part, SO_update_within_modeling, after, 0), PointAt({150, 10, 0})},
        0,
        {{0, 0, 0, 1, 0},
         {NULL_TAG, NULL_TAG, NULL_TAG, along, NULL_TAG},
         {NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG}});
    const tag_t fromBackward = BCURVE_create_fixed_length_from_crv(backward, 0, SO_update_within_modeling, &status);
    ASSERT_NE(fromBackward, NULL_TAG);
    ASSERT_EQ(RouteTags(fromBackward).size(), 3u);
    Definition(fromBackward)->ask_extension(RouteTags(fromBackward).at(1), &dir, &fwd, &back);
    EXPECT_EQ(dir, along) << "the point giving way took another direction";
    EXPECT_NE(back, NULL_TAG) << "its run before it";
}

TEST_F(GeneralSplineConversion, ASegmentEndOfASegmentInAnotherPartGivesAnExtractedDirection) {
    // The segment lies in another part than the route point at its end: the
    // segment-end direction is extracted into the route point's part.
    testsupport::ScratchPart other{"fixed_length_conversion_other_segment.prt"};
    const double a0[3] = {-20, 0, 0}, a1[3] = {0, 0, 0};
    const tag_t segment = ROUTE_create_segment(other.Tag(), a0, a1);
    const tag_t atEnd = POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 1);
    const tag_t general = General({atEnd, PointAt({2.5, 0, 0}), PointAt({5, 0, 0}), PointAt({60, 10, 0})}, 0);
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(general, 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
    Definition(made)->ask_extension(atEnd, &dir, &fwd, &back);
    ASSERT_NE(dir, NULL_TAG);
    EXPECT_NE(Orvo::OM::ObjectIfOfClass<Orvo::DIRR_extract_parms>(SO_ask_parms(dir)), nullptr)
        << "a segment-end direction of another part's segment";
}

TEST_F(GeneralSplineConversion, APortPointWithADirectionOfItsOwnKeepsIt) {
    const tag_t start = Port(0, 1);
    const tag_t along = Direction({0, 1, 0});
    const tag_t onPort = OnPort(start, 0);
    const tag_t general = General(
        {onPort, PointAt({5, 0, 0}), PointAt({10, 0, 0}), PointAt({60, 10, 0})}, 0,
        {{1, 0, 0, 0}, {along, NULL_TAG, NULL_TAG, NULL_TAG}, {NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG}});
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(general, 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
    Definition(made)->ask_extension(onPort, &dir, &fwd, &back);
    EXPECT_EQ(dir, along) << "no port-alignment direction in place of the point's own";
    EXPECT_NE(fwd, NULL_TAG) << "the run after the port is still its extension";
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


TEST_F(GeneralSplineConversion, OnlySixPointsLeavingTwoRoutePointsTurnByPolesIntoThroughPoints) {
    struct Case {
        const char* what;
        std::function<std::vector<tag_t>()> points;
        std::size_t routePoints;
        int method;
    };
    const Case cases[] = {
        // One more dropped point on the end port's alignment: seven points.
        {"seven points leaving two",
         [&] {
             const tag_t start = Port(0, 1), end = Port(100, -1);
             return std::vector<tag_t>{OnPort(start, 0), PointAt({5, 0, 0}), PointAt({10, 0, 0}), OnPort(end, 15),
                                       OnPort(end, 10),  OnPort(end, 5),     OnPort(end, 0)};
         },
         2, 1},
        {"six points staying six",
         [&] {
             return std::vector<tag_t>{PointAt({0, 0, 0}),   PointAt({20, 10, 0}),  PointAt({40, -10, 0}),
                                       PointAt({60, 10, 0}), PointAt({80, -10, 0}), PointAt({100, 0, 0})};
         },
         6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 99;
        const tag_t made = BCURVE_create_fixed_length_from_crv(General(c.points(), 1), 1, SO_update_within_modeling,
                                                               &status);
        ASSERT_NE(made, NULL_TAG);
        EXPECT_EQ(RouteTags(made).size(), c.routePoints);
        EXPECT_EQ(Definition(made)->ask_method(), c.method);
    }
}

TEST_F(GeneralSplineConversion, APointBehindAPortOnItsAlignmentIsNoRoutePoint) {
    // The end port at 100 faces -x: a point at distance -5 on its alignment lies
    // behind it, at 105, and is dropped as one in front of it would be.
    const tag_t start = Port(0, 1), end = Port(100, -1);
    const tag_t general = General(
        {OnPort(start, 0), PointAt({30, 20, 0}), PointAt({60, -10, 0}), OnPort(end, -5), OnPort(end, 0)}, 0);
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(general, 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    EXPECT_EQ(RouteXs(made), (std::vector<double>{0, 30, 60, 100}));
}

TEST_F(GeneralSplineConversion, APortsRunsGiveItsExtensionsAndItsFlip) {
    // A port at the origin on a route: a run of three points before it (ending
    // at it) and one after it (starting at it). An ordinary port takes the run
    // after it, else the one before, as its forward extension; a fixture port
    // takes both, the run after it as its forward extension and the run before
    // it as its back extension, the two exchanged when the direction is flipped.
    // No run, no magnitude. A run of the port's extension (50) or, for the back
    // extension, of its back extension (30) is the port's value. The direction
    // is flipped when the run after the port, or without one the run before it,
    // turns away from its alignment by more than the angle tolerance: running
    // against it or at an angle to it.
    struct Case {
        const char* what;
        bool fixture;
        double align;
        std::vector<Point3> before, after;
        std::vector<std::string> magnitudes;  // forward and back at the port
        bool flipped;
    };
    const Case cases[] = {
        {"ordinary, runs on both sides",
         false,
         1,
         {{-10, 0, 0}, {-5, 0, 0}},
         {{5, 0, 0}, {10, 0, 0}},
         {"10", "none"},
         false},
        {"ordinary, a run before it only", false, 1, {{-10, 0, 0}, {-5, 0, 0}}, {}, {"10", "none"}, false},
        {"fixture, runs on both sides",
         true,
         1,
         {{-10, 0, 0}, {-5, 0, 0}},
         {{5, 0, 0}, {10, 0, 0}},
         {"10", "10"},
         false},
        {"fixture, a run after it only", true, 1, {}, {{5, 0, 0}, {10, 0, 0}}, {"10", "none"}, false},
        {"fixture, a run before it only", true, 1, {{-10, 0, 0}, {-5, 0, 0}}, {}, {"none", "10"}, false},
        {"fixture, a run before it of its back extension",
         true,
         1,
         {{-30, 0, 0}, {-15, 0, 0}},
         {},
         {"none", "port back"},
         false},
        // The run before it turns away: flipped, its length is the forward extension.
        {"fixture, flipped by a run before it of its extension",
         true,
         -1,
         {{-50, 0, 0}, {-25, 0, 0}},
         {},
         {"port", "none"},
         true},
        // Against the alignment after the port, along it before: flipped by the
        // run after it, which the run before it does not undo.
        {"fixture, flipped by the run after it",
         true,
         -1,
         {{10, 0, 0}, {5, 0, 0}},
         {{0, 5, 0}, {0, 10, 0}},
         {"10", "10"},
         true},
        {"no run", false, 1, {}, {}, {"none", "none"}, false},
        {"a run at an angle", false, 1, {}, {{3, 3, 0}, {6, 6, 0}}, {"8.48528", "none"}, true},
        // Equal to the port's extension within the routing tolerance, not exactly.
        {"ordinary, a run after it of its extension within the tolerance",
         false,
         1,
         {},
         {{25, 0, 0}, {50 + ROUTE_ask_length_tolerance() / 2, 0, 0}},
         {"port", "none"},
         false},
    };
    auto describe = [](tag_t scalar) -> std::string {
        if (scalar == NULL_TAG) return "none";
        if (const auto* value = Orvo::OM::ObjectIfOfClass<Orvo::SCALAR_port_extension_parms>(SO_ask_parms(scalar)))
            return OM_ask_logical(value, Orvo::SCALAR_port_extension_parms::back_extensionAttId) ? "port back" : "port";
        char text[32];
        std::snprintf(text, sizeof text, "%g", SCALAR_ask_double(scalar));
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROUTE_port_data_s d{};
        d.align[0] = c.align;
        d.extension = 50;
        d.back_extension = 30;
        d.fixture = c.fixture;
        const tag_t port = ROUTE_create_port(part, d);
        std::vector<tag_t> points;
        for (const Point3& p : c.before) points.push_back(PointAt(p));
        const tag_t onPort = OnPort(port, 0);
        points.push_back(onPort);
        for (const Point3& p : c.after) points.push_back(PointAt(p));
        points.push_back(PointAt({40, 60, 0}));
        points.push_back(PointAt({90, 20, 0}));
        int status = 99;
        const tag_t made = BCURVE_create_fixed_length_from_crv(General(points, 0), 0, SO_update_within_modeling,
                                                               &status);
        ASSERT_NE(made, NULL_TAG);
        // The run after the port gives way; the points before it stay.
        EXPECT_EQ(RouteTags(made).size(), c.before.size() + 3);
        tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
        Definition(made)->ask_extension(onPort, &dir, &fwd, &back);
        EXPECT_EQ((std::vector<std::string>{describe(fwd), describe(back)}), c.magnitudes);
        const auto* alignment = Orvo::OM::ObjectIfOfClass<Orvo::DIRR_from_port_align_parms>(SO_ask_parms(dir));
        ASSERT_NE(alignment, nullptr);
        EXPECT_EQ(OM_ask_logical(alignment, Orvo::DIRR_from_port_align_parms::flipAttId), c.flipped);
    }
}

TEST_F(GeneralSplineConversion, APortOfAComponentGivesADirectionExtractedThroughTheFrame) {
    // The port and the point on it lie in the fixture's part, placed in an
    // assembly moved 100 along x; the general spline of the assembly starts at
    // that point extracted through the assembly-context frame. The port is seen
    // through the frame: its extension (5) is a port value and the port's
    // occurrence lies in the assembly, so the direction is extracted through it.
    const tag_t port = Port(0, 1);
    const tag_t onPort = OnPort(port, 0);
    testsupport::ScratchPart assembly{"fixed_length_conversion_assembly.prt"};
    const Extracted through = ThroughAssembly(assembly.Tag(), onPort);
    ASSERT_NE(through.point, NULL_TAG);
    const tag_t start = through.point;
    std::vector<tag_t> points = PlainPoints(assembly.Tag(), {{102.5, 0, 0}, {105, 0, 0}, {140, 30, 0}, {190, 10, 0}});
    points.insert(points.begin(), start);
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(General(points, 0), 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    const std::vector<tag_t> route = RouteTags(made);
    ASSERT_EQ(route.size(), 3u);
    EXPECT_EQ(route[0], start);
    tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
    Definition(made)->ask_extension(start, &dir, &fwd, &back);
    ASSERT_NE(fwd, NULL_TAG);
    EXPECT_NE(Orvo::OM::ObjectIfOfClass<Orvo::SCALAR_port_extension_parms>(SO_ask_parms(fwd)), nullptr)
        << "a constant where the port's value was meant";
    EXPECT_EQ(back, NULL_TAG);
    ASSERT_NE(dir, NULL_TAG);
    EXPECT_NE(Orvo::OM::ObjectIfOfClass<Orvo::DIRR_extract_parms>(SO_ask_parms(dir)), nullptr)
        << "the port-alignment direction not extracted through the frame";
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
}


TEST_F(GeneralSplineConversion, APortSeenThroughAFrameNoLongerFullyLoadedIsThePortItself) {
    // As above, but the frame's context is gone before the conversion: the port
    // is used as it is, so the run of 8 is a constant and the direction is the
    // port's own alignment, not extracted through the frame.
    const tag_t port = Port(0, 1);
    const tag_t onPort = OnPort(port, 0);
    testsupport::ScratchPart assembly{"fixed_length_conversion_unloaded_assembly.prt"};
    const Extracted through = ThroughAssembly(assembly.Tag(), onPort);
    ASSERT_NE(through.point, NULL_TAG);
    const tag_t frame = through.frame, start = through.point;
    std::vector<tag_t> points = PlainPoints(assembly.Tag(), {{104, 0, 0}, {108, 0, 0}, {140, 30, 0}, {190, 10, 0}});
    points.insert(points.begin(), start);
    const tag_t general = General(points, 0);
    OM_delete_object(TAG_ask_pointer_of_tag(XFORM_ask_assy_context_of_xform(frame)));
    ASSERT_FALSE(XFORM_assy_context_is_fully_loaded(frame));
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(general, 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    ASSERT_EQ(RouteTags(made).size(), 3u);
    tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
    Definition(made)->ask_extension(start, &dir, &fwd, &back);
    ASSERT_NE(fwd, NULL_TAG);
    EXPECT_EQ(SCALAR_ask_double(fwd), 8);
    ASSERT_NE(dir, NULL_TAG);
    EXPECT_NE(Orvo::OM::ObjectIfOfClass<Orvo::DIRR_from_port_align_parms>(SO_ask_parms(dir)), nullptr)
        << "the direction extracted through a frame that is not fully loaded";
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
}


TEST_F(GeneralSplineConversion, ASegmentEndOfAComponentSeenThroughTheFrameGivesItsOwnDirection) {
    // The segment and the point at its end lie in the fixture's part, placed in an
    // assembly moved 100 along x; the general spline of the assembly starts at
    // that point extracted through the assembly-context frame. The segment's
    // occurrence through the frame lies in the assembly, as the route point does:
    // the segment-end direction is not extracted.
    const double a0[3] = {-20, 0, 0}, a1[3] = {0, 0, 0};
    const tag_t segment = ROUTE_create_segment(part, a0, a1);
    const tag_t atEnd = POINT_create_at_segment_end(part, SO_update_within_modeling, segment, 1);
    testsupport::ScratchPart assembly{"fixed_length_conversion_segment_assembly.prt"};
    const Extracted through = ThroughAssembly(assembly.Tag(), atEnd);
    ASSERT_NE(through.point, NULL_TAG);
    const tag_t start = through.point;
    std::vector<tag_t> points = PlainPoints(assembly.Tag(), {{102.5, 0, 0}, {105, 0, 0}, {140, 30, 0}, {190, 10, 0}});
    points.insert(points.begin(), start);
    int status = 99;
    const tag_t made = BCURVE_create_fixed_length_from_crv(General(points, 0), 0, SO_update_within_modeling, &status);
    ASSERT_NE(made, NULL_TAG);
    ASSERT_EQ(RouteTags(made).size(), 3u);
    tag_t dir = NULL_TAG, fwd = NULL_TAG, back = NULL_TAG;
    Definition(made)->ask_extension(start, &dir, &fwd, &back);
    ASSERT_NE(fwd, NULL_TAG);
    EXPECT_EQ(SCALAR_ask_double(fwd), 5);
    ASSERT_NE(dir, NULL_TAG);
    EXPECT_NE(Orvo::OM::ObjectIfOfClass<Orvo::DIRR_from_segment_end_parms>(SO_ask_parms(dir)), nullptr)
        << "the segment-end direction extracted though the segment is seen in the route point's part";
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
}

}  // namespace
