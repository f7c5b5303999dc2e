// Constraint-defined lines and arcs whose ends run up to limiting entities:
// a line's end extends or shortens to the crossing nearest it, an arc's end
// turns to the nearest crossing of its circle, each writes what it came to
// into its value scalar, and limits that are not met fail at their end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/om_undo.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "curves/ABC.h"
#include "curves/abc_curve.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "curves/line_services.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/paths.h"
#include "timeline/feature_versions.h"
#include "timeline/refs.h"
#include "abc_curve_fixture.h"

using Orvo::CURVE_ABC_parms;
using Orvo::Math::Point3;

namespace {

using namespace abccurvefixture;

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A full circle of the radius about the centre in the frame of the rows (X, Y,
// Z): its record holds the centre in that frame.
tag_t Circle(tag_t part, const double rows[9], Point3 centre, double radius) {
    tag_t axes = NULL_TAG, made = NULL_TAG;
    ES_create_matrix_in_part(part, rows, ES_MATRIX_NEW, &axes);
    const double data[6] = {0,
                            2 * M_PI,
                            Orvo::Math::Dot(rows, centre.data()),
                            Orvo::Math::Dot(rows + 3, centre.data()),
                            Orvo::Math::Dot(rows + 6, centre.data()),
                            radius};
    ES_create_arc_in_part(part, data, axes, &made);
    return made;
}

// The point at the angle (degrees, counter-clockwise from +x seen from +z) of the
// circle about the centre of radius r in the plane z = centre.z.
Point3 CirclePoint(Point3 centre, double r, double degrees) {
    const double a = degrees * M_PI / 180;
    return {centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z};
}

// The ends of the line through the circle's points p and q at two angles, from
// 2p - q to 2q - p: p lies at the line's parameter 1/3, q at 2/3.
void ChordEnds(Point3 centre, double r, double fromDegrees, double toDegrees, double ends[6]) {
    const Point3 p = CirclePoint(centre, r, fromDegrees), q = CirclePoint(centre, r, toDegrees);
    for (int k = 0; k < 3; ++k) {
        ends[k] = 2 * p.data()[k] - q.data()[k];
        ends[3 + k] = 2 * q.data()[k] - p.data()[k];
    }
}

// Ends extended up to limiting entities reach them (the crossing nearest the end,
// shortening when it lies inside), write the extension they came to into their
// value scalars, and follow the limits; limits that are not met, or ends that
// cross, fail with their codes and leave the line as it was.
TEST_F(AbcCurves, LineEndsExtendUpToTheirLimits) {
    const double wallEnds[6] = {-2, -1, 0, -2, 1, 0};
    tag_t wall = NULL_TAG;
    ES_create_line_in_part(part, wallEnds, &wall);
    const tag_t circle = Circle(part, kIdentity, {10, 0, 0}, 3);
    MTX3_s yz;
    const double y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    MTX3_init(y, z, &yz);
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, Point3{5, 0, 0}, yz);
    MTX3_s xz;
    const double x[3] = {1, 0, 0};
    MTX3_init(x, z, &xz);
    const tag_t parallel = DPLANE_create_doubles(part, SO_update_within_modeling, Point3{0, 5, 0}, xz);
    const tag_t inside = DPLANE_create_doubles(part, SO_update_within_modeling, Point3{0.25, 0, 0}, yz);
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {5, -1, 0}, {5, 3, 0});
    const double aboveEnds[6] = {6, -1, 1, 6, 1, 1};  // over the support plane z = 0
    tag_t above = NULL_TAG;
    ES_create_line_in_part(part, aboveEnds, &above);
    // A plain plane x = 4 whose normal faces the line's start.
    const double facing[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0}, facingOrigin[3] = {4, 0, 0};
    tag_t plain = NULL_TAG;
    ES_create_plane(facingOrigin, facing, &plain);
    // Circles in the plane x = 5, their normal along -x.
    const double across[9] = {0, 1, 0, 0, 0, -1, -1, 0, 0};
    const tag_t pierced = Circle(part, across, {5, 0, 2}, 2);          // through (5, 0, 0), at its angle pi/2
    const tag_t aboutStart = Circle(part, kIdentity, {-1.5, 0, 0}, 3);  // crossings at x = -4.5 and 1.5

    auto prepare = [&](tag_t startLimit, tag_t endLimit) {
        FreshRecipeOnXy(ABC_KIND_LINE, ABC_END_TYPES_LINE);
        Add(ABC_CON_POINT, Point({0, 0, 0}), ABC_END_START);
        Add(ABC_CON_POINT, Point({1, 0, 0}), ABC_END_END);
        recipe.start.kind = ABC_EXTEND_TO_LIMIT;
        recipe.start.limit = startLimit;
        recipe.end.kind = ABC_EXTEND_TO_LIMIT;
        recipe.end.limit = endLimit;
    };
    auto make = [&](tag_t startLimit, tag_t endLimit) {
        prepare(startLimit, endLimit);
        tag_t line = NULL_TAG;
        const int code = testsupport::CodeOf(
            [&] { line = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); });
        return std::make_pair(line, code);
    };
    const struct {
        const char* name;
        tag_t start, end;
        double x0, x1;
        double own;  // the end's crossing as a parameter of its limit
    } reached[] = {
        {"line and datum plane", wall, plane, -2, 5, 0},
        {"line and circle (the nearer crossing)", wall, circle, -2, 7, M_PI},
        {"a limit inside shortens", inside, plane, 0.25, 5, 0},
        {"datum axis, its parameter from its start", wall, axis, -2, 5, 0.25},
        {"a line off the support plane is taken into it", wall, above, -2, 6, 0.5},
        {"a circle the line pierces", wall, pierced, -2, 5, M_PI / 2},
        {"a plain plane facing the start", wall, plain, -2, 4, 0},
        {"a circle about the start: its crossing past the end", wall, aboutStart, -2, 1.5, 0},
    };
    for (const auto& k : reached) {
        SCOPED_TRACE(k.name);
        const auto [line, code] = make(k.start, k.end);
        ASSERT_EQ(code, 0);
        double e[6];
        ES_ask_coordinates_of_line(line, e);
        testsupport::ExpectNear3(e, k.x0, 0, 0, 1e-12);
        testsupport::ExpectNear3(e + 3, k.x1, 0, 0, 1e-12);
        CURVE_ABC_parms* parms = Parms(line);
        EXPECT_NEAR(SCALAR_ask_double(parms->GetExtnDataElem(0)->GetValue()), -k.x0, 1e-12);
        EXPECT_NEAR(SCALAR_ask_double(parms->GetExtnDataElem(1)->GetValue()), k.x1 - 1, 1e-12);
        double at[2];
        parms->GetExtnDataElem(1)->get_intersection_parm(at);
        EXPECT_NEAR(at[0], k.x1, 1e-12);  // along the line from its start point
        EXPECT_NEAR(at[1], k.own, 1e-12);
    }

    // The limit moves: the end follows, its value with it.
    const auto [line, code] = make(wall, plane);
    ASSERT_EQ(code, 0);
    // The start's crossing: along the line from its start point, and halfway along the wall.
    double startCrossing[2];
    Parms(line)->GetExtnDataElem(0)->get_intersection_parm(startCrossing);
    EXPECT_NEAR(startCrossing[0], -2, 1e-12);
    EXPECT_NEAR(startCrossing[1], 0.5, 1e-12);
    const tag_t endValue = Parms(line)->GetExtnDataElem(1)->GetValue();
    DPLANE_set_point(plane, Point3{8, 0, 0});
    UPDATE_log_entity_changed(plane);
    EXPECT_EQ(UPDATE_do_update(), 0);
    double e[6];
    ES_ask_coordinates_of_line(line, e);
    testsupport::ExpectNear3(e + 3, 8, 0, 0, 1e-12);
    EXPECT_EQ(Parms(line)->GetExtnDataElem(1)->GetValue(), endValue);  // the same scalar, set anew
    EXPECT_NEAR(SCALAR_ask_double(endValue), 7, 1e-12);
    // An end that has lost its value scalar gets a plain one of the curve's part.
    Parms(line)->GetExtnDataElem(1)->SetValue(NULL_TAG);
    DPLANE_set_point(plane, Point3{6, 0, 0});
    UPDATE_log_entity_changed(plane);
    EXPECT_EQ(UPDATE_do_update(), 0);
    const tag_t made = Parms(line)->GetExtnDataElem(1)->GetValue();
    ASSERT_NE(made, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(made), 5, 1e-12);
    EXPECT_EQ(PART_ask_part_of_object(made), part);
    EXPECT_FALSE(SO_is_so(made));  // not associative
    EXPECT_EQ(RM_ask_layer(made), RM_HIDDEN_LAYER);
    EXPECT_EQ(SCALAR_ask_dimensionality(made), 0);
    // An end whose value scalar is driven by an expression keeps the expression's
    // value; the end still runs to its limit and the crossing is stored.
    const tag_t driven =
        SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_system_exp_tag(part, "15"), 0);
    Parms(line)->GetExtnDataElem(1)->SetValue(driven);
    DPLANE_set_point(plane, Point3{7, 0, 0});
    UPDATE_log_entity_changed(plane);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ES_ask_coordinates_of_line(line, e);
    testsupport::ExpectNear3(e + 3, 7, 0, 0, 1e-12);
    EXPECT_EQ(SCALAR_ask_double(driven), 15);
    double crossing[2];
    Parms(line)->GetExtnDataElem(1)->get_intersection_parm(crossing);
    EXPECT_NEAR(crossing[0], 7, 1e-12);

    // One end limited: the other keeps its extension by value.
    prepare(wall, NULL_TAG);
    ExtendByValue(recipe.end, 2);
    const tag_t oneLimit = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    ES_ask_coordinates_of_line(oneLimit, e);
    testsupport::ExpectNear3(e, -2, 0, 0, 1e-12);
    testsupport::ExpectNear3(e + 3, 3, 0, 0, 1e-12);
    // Only the end limited: the start keeps its extension by value.
    prepare(NULL_TAG, plane);
    ExtendByValue(recipe.start, 1);
    const tag_t endLimit = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    ES_ask_coordinates_of_line(endLimit, e);
    testsupport::ExpectNear3(e, -1, 0, 0, 1e-12);
    testsupport::ExpectNear3(e + 3, 7, 0, 0, 1e-12);

    // Without a support plane (two points span none) a limiting line is met only
    // where it meets the line itself: one passing over it is not.
    ResetRecipe();
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    Add(ABC_CON_POINT, Point({0, 0, 0}), ABC_END_START);
    Add(ABC_CON_POINT, Point({1, 0, 0}), ABC_END_END);
    recipe.end.kind = ABC_EXTEND_TO_LIMIT;
    recipe.end.limit = axis;
    const tag_t unplaned = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    const auto* planeData = Parms(unplaned)->GetPlaneData();
    ASSERT_TRUE(planeData == nullptr || planeData->GetPlane() == NULL_TAG);
    ES_ask_coordinates_of_line(unplaned, e);
    testsupport::ExpectNear3(e + 3, 5, 0, 0, 1e-12);
    recipe.end.limit = above;
    EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
              ABC_ERR_LIMIT_AT_END);

    const char* const endUnmet = "Line could not intersect with the selected entity at end extension";
    const struct {
        const char* name;
        tag_t start, end;
        int code;
        const char* text;
    } failing[] = {
        {"start not met", parallel, plane, ABC_ERR_LIMIT_AT_START,
         "Line could not intersect with the selected entity at start extension"},
        {"end not met", wall, parallel, ABC_ERR_LIMIT_AT_END,
         "Line could not intersect with the selected entity at end extension"},
        {"neither met", parallel, parallel, ABC_ERR_LIMIT_AT_BOTH,
         "Line could not intersect with the selected entities at both extensions"},
        {"ends cross", plane, wall, ABC_ERR_LIMIT_OVERLAP,
         "Line could not intersect with the selected entities as they overlap each other"},
        {"a circle over the line's plane", wall, Circle(part, kIdentity, {10, 0, 1}, 3), ABC_ERR_LIMIT_AT_END, endUnmet},
        {"a circle beside the line", wall, Circle(part, kIdentity, {10, 5, 0}, 3), ABC_ERR_LIMIT_AT_END, endUnmet},
        {"a circle whose plane the line crosses outside it", wall, Circle(part, across, {5, 0, 5}, 2), ABC_ERR_LIMIT_AT_END,
         endUnmet},
        {"a circle whose plane the line crosses inside it", wall, Circle(part, across, {5, 0, 1}, 2), ABC_ERR_LIMIT_AT_END,
         endUnmet},
        {"a point on the line (no limit of this kind is met)", wall, Point({5, 0, 0}), ABC_ERR_LIMIT_AT_END, endUnmet},
    };
    for (const auto& k : failing) {
        SCOPED_TRACE(k.name);
        prepare(k.start, k.end);
        EXPECT_EQ(testsupport::RaisedText(
                      k.code, [&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
                  k.text);
    }
}

// An arc's ends turn to the crossing of its circle with their limits nearest them,
// either way; the value is the turn in degrees; a limit the circle does not meet
// fails at its end.
TEST_F(AbcCurves, ArcEndsTurnUpToTheirLimits) {
    const double lowEnds[6] = {-5, -0.2, 0, 5, -0.2, 0};
    tag_t low = NULL_TAG;
    ES_create_line_in_part(part, lowEnds, &low);
    const tag_t ring = Circle(part, kIdentity, {-2, -1, 0}, 1.5);
    MTX3_s xz;
    const double x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    MTX3_init(x, z, &xz);
    const tag_t below = DPLANE_create_doubles(part, SO_update_within_modeling, Point3{0, -0.5, 3}, xz);
    const tag_t far = DPLANE_create_doubles(part, SO_update_within_modeling, Point3{0, 5, 0}, xz);
    auto prepare = [&](tag_t startLimit, tag_t endLimit) {
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        Add(ABC_CON_POINT, Point({1, 0, 0}), ABC_END_START);
        Add(ABC_CON_POINT, Point({-1, 0, 0}), ABC_END_END);
        Add(ABC_CON_POINT, Point({0, 1, 0}), 2);
        recipe.start.kind = recipe.end.kind = ABC_EXTEND_TO_LIMIT;
        recipe.start.limit = startLimit;
        recipe.end.limit = endLimit;
    };
    auto make = [&](tag_t startLimit, tag_t endLimit) {
        prepare(startLimit, endLimit);
        tag_t arc = NULL_TAG;
        const int code = testsupport::CodeOf(
            [&] { arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); });
        return std::make_pair(arc, code);
    };
    const auto [arc, code] = make(low, below);
    ASSERT_EQ(code, 0);
    double r[6];
    ES_ask_data_of_arc(arc, r);
    EXPECT_LT(Gap(ArcAt(arc, r[0]), {std::sqrt(1 - 0.04), -0.2, 0}), 1e-12);
    EXPECT_LT(Gap(ArcAt(arc, r[1]), {-std::sqrt(0.75), -0.5, 0}), 1e-12);
    CURVE_ABC_parms* parms = Parms(arc);
    EXPECT_NEAR(SCALAR_ask_double(parms->GetExtnDataElem(0)->GetValue()), std::asin(0.2) * 180 / M_PI, 1e-10);
    EXPECT_NEAR(SCALAR_ask_double(parms->GetExtnDataElem(1)->GetValue()), 30, 1e-10);

    // Up to another circle: the end lies on it.
    const auto [other, otherCode] = make(low, ring);
    ASSERT_EQ(otherCode, 0);
    ES_ask_data_of_arc(other, r);
    EXPECT_NEAR(Gap(ArcAt(other, r[1]), {-2, -1, 0}), 1.5, 1e-12);
    EXPECT_NEAR(Gap(ArcAt(other, r[1]), {0, 0, 0}), 1, 1e-12);

    const struct {
        tag_t start, end;
        int code;
        const char* text;
    } unmet[] = {
        {low, far, ABC_ERR_LIMIT_AT_END, "Arc could not intersect with the selected entity at end extension"},
        {far, low, ABC_ERR_LIMIT_AT_START, "Arc could not intersect with the selected entity at start extension"},
        {far, far, ABC_ERR_LIMIT_AT_BOTH, "Arc could not intersect with the selected entities at both extensions"},
    };
    for (const auto& k : unmet) {
        SCOPED_TRACE(k.text);
        prepare(k.start, k.end);
        EXPECT_EQ(testsupport::RaisedText(
                      k.code, [&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
                  k.text);
    }
    // Limits that carry the start (from 0 degrees) to 100 degrees and the end (from
    // 180) back to 90: the ends pass each other (each end turns to the nearer
    // crossing of its limit).
    auto chord = [&](double fromDegrees, double toDegrees) {
        double ends[6];
        ChordEnds({0, 0, 0}, 1, fromDegrees, toDegrees, ends);
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    };
    prepare(chord(100, 170), chord(30, 90));
    EXPECT_EQ(testsupport::RaisedText(ABC_ERR_LIMIT_OVERLAP,
                                      [&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
              "Arc could not intersect with the selected entities as they overlap each other");
    // ... or that turn them apart by more than a whole turn (start to -100, end to 280).
    EXPECT_EQ(make(chord(-170, -100), chord(280, 350)).second, ABC_ERR_LIMIT_OVERLAP);

    // Points given clockwise (the arc runs from the user's end): the user's start
    // still turns to its own limit.
    ResetRecipe();
    recipe.kind = ABC_KIND_ARC;
    Add(ABC_CON_POINT, Point({-1, 0, 0}), ABC_END_START);
    Add(ABC_CON_POINT, Point({1, 0, 0}), ABC_END_END);
    Add(ABC_CON_POINT, Point({0, 1, 0}), 2);
    recipe.start.kind = ABC_EXTEND_TO_LIMIT;
    recipe.start.limit = below;
    recipe.start.value = 2;  // a limit's scalar holds a value without dimensionality
    const tag_t clockwise = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    ASSERT_TRUE(Parms(clockwise)->GetIsArcFlipped());
    ES_ask_data_of_arc(clockwise, r);
    EXPECT_LT(Gap(ArcAt(clockwise, r[1]), {-std::sqrt(0.75), -0.5, 0}), 1e-12);
    EXPECT_LT(Gap(ArcAt(clockwise, r[0]), {1, 0, 0}), 1e-12);
    EXPECT_NEAR(SCALAR_ask_double(Parms(clockwise)->GetExtnDataElem(0)->GetValue()), 30, 1e-10);
    EXPECT_EQ(SCALAR_ask_dimensionality(Parms(clockwise)->GetExtnDataElem(0)->GetValue()), 0);
    // Read back into a recipe, the start runs up to its limit.
    CURVE_ABC_create_data_s again;
    ABC_init_recipe_data(&again);
    ABC_get_recipe_from_parms(Parms(clockwise), clockwise, &again);
    EXPECT_EQ(again.start.kind, ABC_EXTEND_TO_LIMIT);
    EXPECT_EQ(again.start.limit, below);
    ABC_clean_recipe_data(&again);
}

// An arc about (3, 1, 2), away from its frame's origin, from the angle 0 to 180
// degrees (about its centre, from +x): each end turns to the crossing of its limit
// nearest it, either way and whichever way the limit runs, and stores the crossing
// (its angle on the arc, its parameter on the limit). The limits are made through
// two known points of the circle: a line through them, a plane tilted about the
// line through them, a circle through them, so those points are the crossings.
TEST_F(AbcCurves, ArcEndsAwayFromTheOriginTurnToTheirNearestCrossings) {
    const Point3 centre{3, 1, 2};
    auto at = [&](double degrees) { return CirclePoint(centre, 1, degrees); };
    auto axisThrough = [&](double fromDegrees, double toDegrees) {
        double e[6];
        ChordEnds(centre, 1, fromDegrees, toDegrees, e);
        return DAXIS_create_doubles(part, SO_update_within_modeling, {e[0], e[1], e[2]}, {e[3], e[4], e[5]});
    };
    // A plain plane through the chord, tilted 45 degrees out of the arc's plane; its
    // origin lies on it away from the arc's plane.
    auto tiltedThrough = [&](double fromDegrees, double toDegrees) {
        const Point3 p = at(fromDegrees), q = at(toDegrees);
        const double length = Gap(p, q);
        double rows[9] = {(q.x - p.x) / length, (q.y - p.y) / length, 0};
        const double s = std::sqrt(0.5);
        const double normal[3] = {-rows[1] * s, rows[0] * s, s};
        std::copy(normal, normal + 3, rows + 6);
        Orvo::Math::Cross(rows + 6, rows, rows + 3);
        const double origin[3] = {p.x + 2 * rows[3], p.y + 2 * rows[4], p.z + 2 * rows[5]};
        tag_t plane = NULL_TAG;
        ES_create_plane(origin, rows, &plane);
        return plane;
    };
    // A circle through the two points, its centre two radii out along their
    // bisector, in a frame turned a quarter turn about z; its own angle at a point.
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const double bisector = (140 + 250) / 2.0 * M_PI / 180;
    const Point3 otherCentre{centre.x + 2 * std::cos(bisector), centre.y + 2 * std::sin(bisector), centre.z};
    const tag_t other = Circle(part, turned, otherCentre, Gap(otherCentre, at(140)));
    auto otherAngle = [&](Point3 p) { return std::atan2(-(p.x - otherCentre.x), p.y - otherCentre.y); };

    auto prepare = [&](tag_t startLimit, tag_t endLimit) {
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        Add(ABC_CON_POINT, Point(at(0)), ABC_END_START);
        Add(ABC_CON_POINT, Point(at(180)), ABC_END_END);
        Add(ABC_CON_POINT, Point(at(90)), 2);
        recipe.start.kind = recipe.end.kind = ABC_EXTEND_TO_LIMIT;
        recipe.start.limit = startLimit;
        recipe.end.limit = endLimit;
    };
    const tag_t tilted = tiltedThrough(150, 260);
    const struct {
        const char* name;
        tag_t start, end;
        double startDegrees, endDegrees;  // where the ends come to
        double startOwn, endOwn;          // the crossings as parameters of their limits
    } reached[] = {
        // Start crossings at -50 and 30 degrees, end crossings at 150 and 260.
        {"axis from the far crossing's side, tilted plane", axisThrough(-50, 30), tilted, 30, 150, 2.0 / 3, 0},
        {"axis from the near crossing's side", axisThrough(30, -50), tilted, 30, 150, 1.0 / 3, 0},
        // End crossings at 140 and 250 degrees.
        {"a circle", axisThrough(-50, 30), other, 30, 140, 2.0 / 3, otherAngle(at(140))},
    };
    for (const auto& k : reached) {
        SCOPED_TRACE(k.name);
        prepare(k.start, k.end);
        const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        double r[6];
        ES_ask_data_of_arc(arc, r);
        EXPECT_LT(Gap(ArcAt(arc, r[0]), at(k.startDegrees)), 1e-12);
        EXPECT_LT(Gap(ArcAt(arc, r[1]), at(k.endDegrees)), 1e-12);
        CURVE_ABC_parms* parms = Parms(arc);
        EXPECT_NEAR(SCALAR_ask_double(parms->GetExtnDataElem(0)->GetValue()), -k.startDegrees, 1e-10);
        EXPECT_NEAR(SCALAR_ask_double(parms->GetExtnDataElem(1)->GetValue()), k.endDegrees - 180, 1e-10);
        const double degrees[2] = {k.startDegrees, k.endDegrees}, own[2] = {k.startOwn, k.endOwn};
        for (int i = 0; i < 2; ++i) {
            double crossing[2];
            parms->GetExtnDataElem(i)->get_intersection_parm(crossing);
            EXPECT_LT(Gap(ArcAt(arc, crossing[0]), at(degrees[i])), 1e-12) << "end " << i;
            EXPECT_NEAR(crossing[1], own[i], 1e-12) << "end " << i;
        }
    }

    // Only the end limited: the start keeps its extension by value.
    prepare(NULL_TAG, tilted);
    ExtendByValue(recipe.start, 10);
    const tag_t endOnly = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    double r[6];
    ES_ask_data_of_arc(endOnly, r);
    EXPECT_LT(Gap(ArcAt(endOnly, r[0]), at(-10)), 1e-12);
    EXPECT_LT(Gap(ArcAt(endOnly, r[1]), at(150)), 1e-12);

    const struct {
        const char* name;
        tag_t end;
    } unmet[] = {
        {"a concentric circle", Circle(part, kIdentity, centre, 2)},
        {"a circle beyond the arc's", Circle(part, kIdentity, {centre.x + 5, centre.y, centre.z}, 1)},
        {"a circle around the arc's", Circle(part, kIdentity, {centre.x + 0.5, centre.y, centre.z}, 3)},
        {"an axis standing on the arc's plane off the circle",
         DAXIS_create_doubles(part, SO_update_within_modeling, {3, 6, 0}, {3, 6, 5})},
        {"a point on the circle (no limit of this kind is met)", Point(at(200))},
    };
    for (const auto& k : unmet) {
        SCOPED_TRACE(k.name);
        prepare(axisThrough(-50, 30), k.end);
        EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
                  ABC_ERR_LIMIT_AT_END);
    }
}

}  // namespace
