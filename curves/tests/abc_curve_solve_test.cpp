// Constraint-defined lines and arcs as they are solved: lines that follow
// their constraint points and extend their ends by exact values, the distance
// tolerance by feature version, last solved angles, arcs through three points
// and about a centre, the flip of small three-point arcs, the shortened start
// of a full turn, a failed solve that leaves the curve and its definition as
// they were, lines of a point and an angle or direction, and lines normal to an
// entity.
#include <gtest/gtest.h>

#include <algorithm>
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

// A line between two point constraints follows them; each end extends by its
// value, and a value given only as a number keeps all its digits.
TEST_F(AbcCurves, LineFollowsItsPointsAndExtendsItsEndsByExactValues) {
    const tag_t b = Point({3, 4, 0});
    const tag_t line = TwoPointLine(Point({0, 0, 0}), b, 12.3456789);

    double e[6];
    ES_ask_coordinates_of_line(line, e);
    const double far = 5 + 12.3456789;
    testsupport::ExpectNear3(e, 0, 0, 0, 1e-12);
    testsupport::ExpectNear3(e + 3, 0.6 * far, 0.8 * far, 0, 1e-12);
    CURVE_ABC_parms* parms = Parms(line);
    EXPECT_EQ(parms->GetExtnDataElem(0), nullptr);  // no extension at the start
    const tag_t scalar = parms->GetExtnDataElem(1)->GetValue();
    EXPECT_EQ(SCALAR_ask_double(scalar), 12.3456789);
    EXPECT_EQ(RM_ask_layer(scalar), RM_HIDDEN_LAYER);

    Move(b, {0, 0, 2});
    EXPECT_EQ(UPDATE_do_update(), 0);
    ES_ask_coordinates_of_line(line, e);
    testsupport::ExpectNear3(e + 3, 0, 0, 2 + 12.3456789, 1e-12);

    // Points on each other, or exactly the length tolerance apart (a squared
    // length not above its square): the update fails and the line stays.
    for (const double gap : {0.0, EQ_ask_length_tolerance()}) {
        Move(b, {gap, 0, 0});
        ExpectUpdateFailsRaising(ABC_ERR_LINE_ZERO_LENGTH);
        ES_ask_coordinates_of_line(line, e);
        testsupport::ExpectNear3(e + 3, 0, 0, 2 + 12.3456789, 1e-12);
    }
}

// A line between points needs a point at each end: two starts, two ends or a
// single point are refused (1520016), whatever its extensions.
TEST_F(AbcCurves, ALineBetweenPointsNeedsOneAtEachEnd) {
    const struct {
        const char* name;
        int first, second;  // end types; -1: no second point
    } cases[] = {{"two starts", ABC_END_START, ABC_END_START}, {"two ends", ABC_END_END, ABC_END_END},
                 {"one point", ABC_END_START, -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FreshRecipeOnXy(ABC_KIND_LINE, ABC_END_TYPES_LINE);
        Add(ABC_CON_POINT, Point({0, 0, 0}), k.first);
        if (k.second >= 0) Add(ABC_CON_POINT, Point({3, 4, 0}), k.second);
        recipe.start.kind = recipe.end.kind = ABC_EXTEND_BY_VALUE;
        recipe.start.value = recipe.end.value = 2;
        ABC_set_text(recipe.start.exp_text, "");
        ABC_set_text(recipe.end.exp_text, "");
        EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
                  ABC_ERR_LINE_NOT_SOLVED);
    }
}

// The solver's distance tolerance is the recipe's for a curve of no feature and
// for one whose feature is of a version that keeps it; older features keep none.
TEST_F(AbcCurves, DistanceToleranceFollowsTheFeatureVersion) {
    const tag_t newer = FREC_create(part, 1), older = FREC_create(part, 2);
    FREC_set_algorithm_version(newer, 0x10000);
    FREC_set_algorithm_version(older, 0xffff);
    const struct {
        const char* name;
        tag_t frec;
        double kept;
    } cases[] = {{"no feature", NULL_TAG, 0.25}, {"newer feature", newer, 0.25}, {"older feature", older, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ResetRecipe();
        recipe.frec = k.frec;
        recipe.distance_tol = 0.25;
        const tag_t line = TwoPointLine(Point({0, 0, 0}), Point({1, 0, 0}), 0);
        EXPECT_EQ(Parms(line)->GetDistanceTolerance(), k.kept);
    }
}

// The last solved angles are the complement's when the curve asks for it: those
// of the solved arc's complement, or, through three points, of the record, which
// is the complement already. An arc about a centre is the complement of its
// extended arc.
TEST_F(AbcCurves, LastSolvedAnglesAreTheComplementsWhenAsked) {
    for (const bool complement : {false, true}) {
        SCOPED_TRACE(complement);
        ResetRecipe();
        recipe.complement = complement;
        const tag_t solved = UnitArcFrom(2);
        double r[6];
        ES_ask_data_of_arc(solved, r);
        EXPECT_NEAR(r[0], 0, 1e-9);
        EXPECT_NEAR(r[1], 2, 1e-9);
        EXPECT_NEAR(Parms(solved)->GetLastSolvedStartAngle(), complement ? r[1] : r[0], 1e-12);
        EXPECT_NEAR(Parms(solved)->GetLastSolvedEndAngle(), complement ? r[0] + 2 * M_PI : r[1], 1e-12);

        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        recipe.complement = complement;
        Add(ABC_CON_POINT, Point({1, 0, 0}), ABC_END_START);
        Add(ABC_CON_POINT, Point({-1, 0, 0}), ABC_END_END);
        Add(ABC_CON_POINT, Point({0, 1, 0}), 2);
        const tag_t three = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        ES_ask_data_of_arc(three, r);
        EXPECT_EQ(Parms(three)->GetLastSolvedStartAngle(), r[0]);
        EXPECT_EQ(Parms(three)->GetLastSolvedEndAngle(), r[1]);

        // About a centre through a start point, opened by a quarter turn at its end:
        // the complement is the rest of the circle.
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        recipe.end_type_mode = ABC_END_TYPES_CENTRE;
        recipe.complement = complement;
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        Add(ABC_CON_POINT, Point({0, 0, 0}), 0);
        Add(ABC_CON_POINT, Point({1, 0, 0}), 1);
        recipe.end.kind = ABC_EXTEND_BY_VALUE;
        recipe.end.value = 90;
        ABC_set_text(recipe.end.exp_text, "90");
        const tag_t centred = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        ES_ask_data_of_arc(centred, r);
        EXPECT_NEAR(r[5], 1, 1e-12);
        EXPECT_LT(Gap(ArcAt(centred, r[0]), complement ? Point3{0, 1, 0} : Point3{1, 0, 0}), 1e-12);
        EXPECT_NEAR(r[1] - r[0], complement ? 1.5 * M_PI : 0.5 * M_PI, 1e-12);

        // About a centre and touching the line y = 2 (the solver's): the arc keeps its
        // solved record, from the touching point to the stored end angle; only its
        // last solved angles are the complement's.
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        recipe.end_type_mode = ABC_END_TYPES_CENTRE;
        recipe.complement = complement;
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        const double stored[6] = {0, 0, 0, 0, 2, 1.5};  // centre, start and end angle, radius
        std::copy(stored, stored + 6, recipe.data);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, recipe.matrix);
        const double lineEnds[6] = {-10, 2, 0, 10, 2, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, lineEnds, &line);
        Add(ABC_CON_POINT, Point({0, 0, 0}), 0);
        Add(ABC_CON_TANGENT, line, 1);
        const tag_t touching = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        ES_ask_data_of_arc(touching, r);
        EXPECT_NEAR(r[5], 2, 1e-9);
        EXPECT_LT(Gap(ArcAt(touching, r[0]), {0, 2, 0}), 1e-9);
        EXPECT_NEAR(r[1], 2, 1e-9);
        EXPECT_NEAR(Parms(touching)->GetLastSolvedStartAngle(), complement ? r[1] : r[0], 1e-12);
        EXPECT_NEAR(Parms(touching)->GetLastSolvedEndAngle(), complement ? r[0] + 2 * M_PI : r[1], 1e-12);
    }
}

// An arc through three points passes through them, its complement runs the other
// way round the circle, and a circle about a centre point of a diameter value
// lies in its support plane.
TEST_F(AbcCurves, ArcsThroughThreePointsAndAboutACentre) {
    const tag_t s = Point({1, 0, 0}), m = Point({0, 1, 0}), e = Point({-1, 0, 0});
    recipe.kind = ABC_KIND_ARC;
    Add(ABC_CON_POINT, s, ABC_END_START);
    Add(ABC_CON_POINT, e, ABC_END_END);
    Add(ABC_CON_POINT, m, 2);
    const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    double r[6];
    ES_ask_data_of_arc(arc, r);
    EXPECT_NEAR(r[5], 1, 1e-12);
    EXPECT_NEAR(r[1] - r[0], M_PI, 1e-12);
    EXPECT_LT(Gap(ArcAt(arc, (r[0] + r[1]) / 2), {0, 1, 0}), 1e-12);
    // The flip flag says whether the record runs from the end point to the start
    // point; through the lower middle point the construction turns the other way.
    auto expectFlipFollowsTheRecord = [&](tag_t through) {
        double q[6];
        ES_ask_data_of_arc(through, q);
        const bool runsFromTheEnd = Gap(ArcAt(through, q[0]), {-1, 0, 0}) < 1e-9;
        EXPECT_TRUE(runsFromTheEnd || Gap(ArcAt(through, q[0]), {1, 0, 0}) < 1e-9);
        EXPECT_EQ(Parms(through)->is_arc_flipped(), runsFromTheEnd);
        return runsFromTheEnd;
    };
    const bool upper = expectFlipFollowsTheRecord(arc);
    Move(m, {0, -1, 0});
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_NE(expectFlipFollowsTheRecord(arc), upper);
    Move(m, {0, 1, 0});
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(expectFlipFollowsTheRecord(arc), upper);

    ResetRecipe();
    recipe.kind = ABC_KIND_ARC;
    recipe.complement = true;
    Add(ABC_CON_POINT, s, ABC_END_START);
    Add(ABC_CON_POINT, e, ABC_END_END);
    Add(ABC_CON_POINT, m, 2);
    const tag_t other = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    ES_ask_data_of_arc(other, r);
    EXPECT_LT(Gap(ArcAt(other, (r[0] + r[1]) / 2), {0, -1, 0}), 1e-12);

    // Centre (record end type 0 in the centre mode) and a diameter; the circle is
    // closed and lies in the plane z = 2 its centre was projected onto.
    ResetRecipe();
    recipe.kind = ABC_KIND_ARC;
    recipe.end_type_mode = ABC_END_TYPES_CENTRE;
    recipe.closed = 1;
    const tag_t plane = XyPlane(2);
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, plane);
    const tag_t c = Point({5, 5, 7});
    Add(ABC_CON_POINT, c, 0);
    Add(ABC_CON_DIAMETER, NULL_TAG, 1, 3.0);
    const tag_t circle = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    CURVE_ABC_parms* parms = Parms(circle);
    int ends[2];
    parms->GetConstraintsElem(0)->ask_end_type(ends);
    EXPECT_EQ(ends[0], ABC_END_CENTRE);
    ES_ask_data_of_arc(circle, r);
    EXPECT_NEAR(r[5], 1.5, 1e-12);
    EXPECT_NEAR(r[1] - r[0], 2 * M_PI, 1e-12);
    for (const double t : {0.0, 1.0, 2.5, 4.0}) {
        const Point3 p = ArcAt(circle, r[0] + t);
        EXPECT_NEAR(Gap(p, {5, 5, 2}), 1.5, 1e-12) << t;
        EXPECT_NEAR(p.z, 2, 1e-12) << t;
    }
    // The user's datum plane stays visible: it was not made for the curve.
    EXPECT_NE(RM_ask_layer(plane), RM_HIDDEN_LAYER);
    EXPECT_NE(SO_ask_visibility_option(plane), 0);

    // A diameter below 2: a radius below 1 is a radius all the same.
    ResetRecipe();
    recipe.kind = ABC_KIND_ARC;
    recipe.end_type_mode = ABC_END_TYPES_CENTRE;
    recipe.closed = 1;
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, plane);
    Add(ABC_CON_POINT, c, 0);
    Add(ABC_CON_DIAMETER, NULL_TAG, 1, 1.0);
    const tag_t small = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    ES_ask_data_of_arc(small, r);
    EXPECT_NEAR(r[5], 0.5, 1e-12);
    EXPECT_NEAR(Gap(ArcAt(small, r[0]), {5, 5, 2}), 0.5, 1e-12);
}

// An arc about a centre of a radius starts in the direction of its start point,
// or along the support plane's X axis without one, and turns by its extension.
TEST_F(AbcCurves, ArcsAboutACentreOfARadiusStartTowardsTheirStartPoint) {
    const struct {
        const char* name;
        bool withStart;
        Point3 from, to;
    } cases[] = {{"no start point", false, {1, 0, 0}, {0, 1, 0}}, {"start point", true, {0, 1, 0}, {-1, 0, 0}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        recipe.end_type_mode = ABC_END_TYPES_CENTRE;
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        Add(ABC_CON_POINT, Point({0, 0, 0}), 0);
        if (k.withStart) Add(ABC_CON_POINT, Point({0, 3, 0}), 1);  // off the circle: only its direction counts
        Add(ABC_CON_DIAMETER, NULL_TAG, 1, 2.0);
        ExtendByValue(recipe.end, 90);
        const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        double r[6];
        ES_ask_data_of_arc(arc, r);
        EXPECT_NEAR(r[5], 1, 1e-12);
        EXPECT_LT(Gap(ArcAt(arc, r[0]), k.from), 1e-12);
        EXPECT_LT(Gap(ArcAt(arc, r[1]), k.to), 1e-12);
    }
}

// An arc about a centre or through three points is refused (1520019) when its
// points do not make one: a start point on the centre, a constraint it cannot use,
// three points without one at each of start, end and between, or an arc about a
// centre that its extensions do not open.
TEST_F(AbcCurves, ArcsOfPointsThatMakeNoneAreRefused) {
    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, Point3{0, 0, 0}, {1, 0, 0});
    const struct {
        const char* name;
        bool centred;
        std::vector<std::pair<int, tag_t>> constraints;  // (end type, point) or (-type, geometry)
        double turn = 90;                                  // the end's extension
        bool complement = false;
        bool onXy = true;  // on the support plane z = 0, else with none given
    } cases[] = {
        {"start on the centre", true, {{0, Point({0, 0, 0})}, {1, Point({0, 0, 0})}}},
        {"a direction about a centre", true, {{0, Point({0, 0, 0})}, {1, Point({1, 0, 0})}, {-2, dir}}},
        {"two starts", false, {{0, Point({1, 0, 0})}, {0, Point({-1, 0, 0})}, {2, Point({0, 1, 0})}}},
        {"two ends", false, {{1, Point({1, 0, 0})}, {1, Point({-1, 0, 0})}, {2, Point({0, 1, 0})}}},
        {"no point between", false, {{0, Point({1, 0, 0})}, {1, Point({-1, 0, 0})}}},
        {"about a centre, not turned", true, {{0, Point({0, 0, 0})}, {1, Point({1, 0, 0})}}, 0},
        {"its complement", true, {{0, Point({0, 0, 0})}, {1, Point({1, 0, 0})}}, 0, true},
        // A centre and a radius span no plane: the circle has none to lie in.
        {"a radius about a centre, no plane", true, {{0, Point({0, 0, 0})}, {-ABC_CON_LENGTH, NULL_TAG}}, 90, false,
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        if (k.centred) recipe.end_type_mode = ABC_END_TYPES_CENTRE;
        recipe.complement = k.complement;
        if (k.onXy) CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        for (const auto& [end, geometry] : k.constraints)
            if (end >= 0)
                Add(ABC_CON_POINT, geometry, end);
            else
                Add(-end, geometry, 1, 2.0);  // a value of its own, taken for nothing
        ExtendByValue(recipe.end, k.turn);
        EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
                  ABC_ERR_ARC_NOT_SOLVED);
    }
}

// The flip flag of a three-point arc holds whenever the record does not start on
// the start point, however near the two ends lie (a small arc either way round).
// Points of a three-point arc are taken onto the support plane only when their
// constraints ask for it, as those made while the plane was locked do.
TEST_F(AbcCurves, ThreePointArcsProjectTheirPointsOnlyWhenAsked) {
    for (const bool locked : {true, false}) {
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        recipe.plane_locked = locked;
        Add(ABC_CON_POINT, Point({1, 0, 2}), ABC_END_START);
        Add(ABC_CON_POINT, Point({-1, 0, 2}), ABC_END_END);
        Add(ABC_CON_POINT, Point({0, 1, 2}), 2);
        const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        double r[6];
        ES_ask_data_of_arc(arc, r);
        const Point3 start = ArcAt(arc, r[0]), end = ArcAt(arc, r[1]);
        EXPECT_NEAR(start.z, locked ? 0 : 2, 1e-12) << locked;
        EXPECT_NEAR(end.z, locked ? 0 : 2, 1e-12) << locked;
        EXPECT_NEAR(r[5], 1, 1e-12) << locked;
    }
}

TEST_F(AbcCurves, SmallThreePointArcsFlipByTheirRecord) {
    int flipped = 0;
    for (const double side : {0.3, -0.3}) {
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        Add(ABC_CON_POINT, Point({0.3, 0, 0}), ABC_END_START);
        Add(ABC_CON_POINT, Point({-0.3, 0, 0}), ABC_END_END);
        Add(ABC_CON_POINT, Point({0, side, 0}), 2);
        const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        double r[6];
        ES_ask_data_of_arc(arc, r);
        const bool runsFromTheEnd = Gap(ArcAt(arc, r[0]), {-0.3, 0, 0}) < 1e-9;
        EXPECT_EQ(Parms(arc)->is_arc_flipped(), runsFromTheEnd) << side;
        flipped += runsFromTheEnd;
    }
    EXPECT_EQ(flipped, 1) << "one of the two runs from its end";
}

// An arc the solver starts from a full turn: ends that no condition sets keep the
// stored turn shortened by twice the angular tolerance.
TEST_F(AbcCurves, FullTurnStartsTheSolveShortened) {
    const tag_t arc = UnitArcFrom(2 * M_PI);
    double r[6];
    ES_ask_data_of_arc(arc, r);
    EXPECT_NEAR(r[5], 1.0, 1e-9);
    EXPECT_NEAR(r[1] - r[0], 2 * M_PI - 2 * TOLER_ask_angular_tol() * M_PI / 180, 1e-9);
}

// A solve that fails (the three points come onto a line) leaves the arc, its
// definition's solved angles and flip flag, and its condemned state as they were.
TEST_F(AbcCurves, FailedSolveLeavesCurveAndDefinitionAsBefore) {
    const tag_t s = Point({1, 0, 0}), m = Point({0, 1, 0}), e = Point({-1, 0, 0});
    recipe.kind = ABC_KIND_ARC;
    Add(ABC_CON_POINT, s, ABC_END_START);
    Add(ABC_CON_POINT, e, ABC_END_END);
    Add(ABC_CON_POINT, m, 2);
    const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    CURVE_ABC_parms* parms = Parms(arc);
    double before[6], after[6];
    ES_ask_data_of_arc(arc, before);
    const double a0 = parms->GetLastSolvedStartAngle(), a1 = parms->GetLastSolvedEndAngle();
    const bool flipped = parms->GetIsArcFlipped(), condemned = RM_ask_condemned_state(arc);

    Move(m, {0, 0, 0});
    ExpectUpdateFailsRaising(ABC_ERR_ARC_NOT_SOLVED);
    ES_ask_data_of_arc(arc, after);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(after[k], before[k]) << k;
    EXPECT_EQ(SO_ask_parms(arc), parms);
    EXPECT_EQ(parms->GetLastSolvedStartAngle(), a0);
    EXPECT_EQ(parms->GetLastSolvedEndAngle(), a1);
    EXPECT_EQ(parms->GetIsArcFlipped(), flipped);
    EXPECT_EQ(RM_ask_condemned_state(arc), condemned);
}

// Lines of a point and an angle to a reference line, or of a point and a
// direction, run from the point by their extensions and follow the reference; a
// direction asking for projection is taken into the support plane.
// A line along a direction takes its direction from the last constraint that is
// no point: a tangency there gives none, and the line is refused (1520016).
TEST_F(AbcCurves, ALineAlongADirectionEndingWithATangencyIsRefused) {
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, record[6] = {0, 2 * M_PI, 5, 5, 0, 1};
    tag_t matrix = NULL_TAG, circle = NULL_TAG;
    ES_create_matrix_in_part(part, identity, ES_MATRIX_NEW, &matrix);
    ES_create_arc_in_part(part, record, matrix, &circle);
    Add(ABC_CON_POINT, Point({1, 1, 0}), ABC_END_START);
    Add(2, DIRR_create_doubles(part, SO_update_within_modeling, Point3{0, 0, 0}, {1, 0, 0}), 0);
    Add(ABC_CON_TANGENT, circle, 2);
    EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
              ABC_ERR_LINE_NOT_SOLVED);
}

// A line of a point and a direction needs a point constraint and a direction
// constraint on a direction, and a support plane to project on when asked;
// otherwise it is refused (1520016) however long its extensions make it.
TEST_F(AbcCurves, ALineOfAPointAndADirectionRefusesWrongKinds) {
    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, Point3{0, 0, 0}, {1, 0, 0});
    const tag_t p = Point({1, 1, 0});
    const struct {
        const char* name;
        tag_t point, direction;
        bool projected, plane;
    } cases[] = {
        {"direction on a point", p, p, false, true},
        {"no point", NULL_TAG, dir, false, true},
        {"projected without a plane", p, dir, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ResetRecipe();
        if (k.plane) CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        recipe.plane_locked = false;
        recipe.kind = ABC_KIND_LINE;
        recipe.end_type_mode = ABC_END_TYPES_LINE;
        if (k.point != NULL_TAG) Add(ABC_CON_POINT, k.point, ABC_END_START);
        Add(2, k.direction, 0);
        recipe.constraints->items.back()->project = k.projected;
        ExtendByValue(recipe.end, 2);
        EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
                  ABC_ERR_LINE_NOT_SOLVED);
    }
}

// The order of the constraints does not matter to a line of a point and an angle
// or a direction: the point is the point constraint's, the reference the other's.
TEST_F(AbcCurves, ALineOfAPointAndAnAngleOrDirectionTakesEitherOrder) {
    const double refEnds[6] = {0, 0, 0, 1, 0, 0};
    tag_t ref = NULL_TAG;
    ES_create_line_in_part(part, refEnds, &ref);
    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, Point3{0, 0, 0}, {0, 1, 0});
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const struct {
        const char* name;
        int type;
        tag_t other;
        Point3 end;
    } cases[] = {{"angle", ABC_CON_ANGLE, ref, {1 + 2 * c, 1 + 2 * s, 0}}, {"direction", 2, dir, {1, 3, 0}}};
    for (const auto& k : cases)
        for (const bool pointFirst : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (pointFirst ? ", point first" : ", point last"));
            ResetRecipe();
            CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
            recipe.plane_locked = false;
            recipe.kind = ABC_KIND_LINE;
            recipe.end_type_mode = ABC_END_TYPES_LINE;
            const tag_t p = Point({1, 1, 0});
            if (pointFirst) Add(ABC_CON_POINT, p, ABC_END_START);
            Add(k.type, k.other, 0, 30);
            if (!pointFirst) Add(ABC_CON_POINT, p, ABC_END_START);
            ExtendByValue(recipe.end, 2);
            const tag_t line = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
            double e[6];
            ES_ask_coordinates_of_line(line, e);
            testsupport::ExpectNear3(e, 1, 1, 0, 1e-12);
            testsupport::ExpectNear3(e + 3, k.end.x, k.end.y, k.end.z, 1e-12);
        }
}

// Without a support plane the line at an angle turns in the plane of its point
// and reference line: a point on the reference line gives no such plane, and the
// line is refused (1520016).
TEST_F(AbcCurves, AnAngleLineThroughAPointOnItsReferenceIsRefused) {
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    const tag_t p = Point({2, 0, 0});
    const double refEnds[6] = {0, 0, 0, 1, 0, 0};
    tag_t ref = NULL_TAG;
    ES_create_line_in_part(part, refEnds, &ref);
    Add(ABC_CON_POINT, p, ABC_END_START);
    Add(ABC_CON_ANGLE, ref, 0, 30);
    const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
    EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
              ABC_ERR_LINE_NOT_SOLVED);
    // The refused creation leaves neither the line nor the copy of its reference.
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines);
}

TEST_F(AbcCurves, LinesOfAPointAndAnAngleOrADirection) {
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
    recipe.plane_locked = false;  // only the constraint asking for it is projected
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    const tag_t p = Point({1, 1, 0});
    const double refEnds[6] = {0, 0, 0, 1, 0, 0};
    tag_t ref = NULL_TAG;
    ES_create_line_in_part(part, refEnds, &ref);
    Add(ABC_CON_POINT, p, ABC_END_START);
    Add(ABC_CON_ANGLE, ref, 0, 30);
    recipe.end.kind = ABC_EXTEND_BY_VALUE;
    recipe.end.value = 2;
    ABC_set_text(recipe.end.exp_text, "2");
    const tag_t atAngle = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    double e[6];
    ES_ask_coordinates_of_line(atAngle, e);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    testsupport::ExpectNear3(e, 1, 1, 0, 1e-12);
    testsupport::ExpectNear3(e + 3, 1 + 2 * c, 1 + 2 * s, 0, 1e-12);

    // The reference turns to Y: the line turns with it at the next update
    // (through the copy the constraint extracted, which follows its source).
    LINE__set_end_points(ref, Point3{0, 0, 0}, Point3{0, 1, 0});
    UPDATE_log_entity_changed(ref);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ES_ask_coordinates_of_line(atAngle, e);
    testsupport::ExpectNear3(e + 3, 1 - 2 * s, 1 + 2 * c, 0, 1e-12);

    // A direction tilted out of the plane, projected; the point ends the line, and
    // the extensions are measured from it.
    ResetRecipe();
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
    recipe.plane_locked = false;
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    const tag_t dir = DIRR_create_doubles(part, SO_update_within_modeling, Point3{0, 0, 0}, {3, 4, 5});
    Add(ABC_CON_POINT, p, ABC_END_END);
    Add(2, dir, 0);
    recipe.constraints->items[1]->project = true;
    recipe.start.kind = recipe.end.kind = ABC_EXTEND_BY_VALUE;
    ABC_set_text(recipe.start.exp_text, "5");
    ABC_set_text(recipe.end.exp_text, "0");
    const tag_t along = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    ES_ask_coordinates_of_line(along, e);
    testsupport::ExpectNear3(e, 1 - 3, 1 - 4, 0, 1e-12);
    testsupport::ExpectNear3(e + 3, 1, 1, 0, 1e-12);

    // A reference line above the plane (z = 2), and one tilted out of it but
    // projected, give the same direction; a direction projected onto a plane
    // x = 1 loses its x component.
    for (const int raised : {1, 2, 0}) {
        ResetRecipe();
        recipe.plane_locked = false;
        recipe.kind = ABC_KIND_LINE;
        recipe.end_type_mode = ABC_END_TYPES_LINE;
        if (raised) {
            CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
            const double high[6] = {0, 0, 2, 1, 0, 2}, tilted[6] = {0, 0, 2, 1, 0, 3};
            tag_t highRef = NULL_TAG;
            ES_create_line_in_part(part, raised == 1 ? high : tilted, &highRef);
            Add(ABC_CON_POINT, p, ABC_END_START);
            Add(ABC_CON_ANGLE, highRef, 0, 30);
            recipe.constraints->items[1]->project = raised == 2;
            recipe.end.kind = ABC_EXTEND_BY_VALUE;
            ABC_set_text(recipe.end.exp_text, "2");
            const tag_t fromHigh = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
            ES_ask_coordinates_of_line(fromHigh, e);
            testsupport::ExpectNear3(e + 3, 1 + 2 * c, 1 + 2 * s, 0, 1e-12);
            continue;
        }
        MTX3_s yz;
        const double y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
        MTX3_init(y, z, &yz);
        CURVE_ABC_set_plane_data_in_recipe_data(
            &recipe, DPLANE_create_doubles(part, SO_update_within_modeling, Point3{1, 0, 0}, yz));
        Add(ABC_CON_POINT, p, ABC_END_END);
        Add(2, dir, 0);
        recipe.constraints->items[1]->project = true;
        recipe.start.kind = recipe.end.kind = ABC_EXTEND_BY_VALUE;
        ABC_set_text(recipe.start.exp_text, "5");
        ABC_set_text(recipe.end.exp_text, "0");
        const tag_t acrossX = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        ES_ask_coordinates_of_line(acrossX, e);
        const double k = 5 / std::sqrt(41.0);
        testsupport::ExpectNear3(e, 1, 1 - 4 * k, -5 * k, 1e-12);
        testsupport::ExpectNear3(e + 3, 1, 1, 0, 1e-12);
    }

    // Without extensions the line has no length; an angle to anything but a line
    // has no reference direction.
    ResetRecipe();
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    Add(ABC_CON_POINT, p, ABC_END_START);
    Add(2, dir, 0);
    EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
              ABC_ERR_LINE_ZERO_LENGTH);
    ResetRecipe();
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    recipe.end.kind = ABC_EXTEND_BY_VALUE;
    ABC_set_text(recipe.end.exp_text, "2");
    Add(ABC_CON_POINT, p, ABC_END_START);
    Add(ABC_CON_ANGLE, Point({5, 5, 5}), 0, 30);
    EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
              ABC_ERR_LINE_NOT_SOLVED);
}

// A line from a point normal to a line, an arc or a plane ends at the point's foot
// on it (on an arc, the nearest point of its circle, also from a point off the
// arc's plane) and extends beyond it by its value; a point at an arc's centre has
// no normal.
TEST_F(AbcCurves, LinesNormalToAnEntityEndAtTheFoot) {
    const double lineEnds[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG, arc = NULL_TAG, matrix = NULL_TAG;
    ES_create_line_in_part(part, lineEnds, &line);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double circle[6] = {0, 2 * M_PI, 0, 0, 0, 1};
    ES_create_matrix_in_part(part, identity, ES_MATRIX_NEW, &matrix);
    ES_create_arc_in_part(part, circle, matrix, &arc);
    const struct {
        const char* name;
        tag_t entity;
        Point3 point, foot;
        double extension = 0;  // of the end, beyond the foot
        bool usedAsItIs = false;
    } cases[] = {
        {"line", line, {2, 3, 0}, {2, 0, 0}},
        {"line, extended", line, {2, 3, 0}, {2, -1, 0}, 1},
        {"arc", arc, {3, 4, 0}, {0.6, 0.8, 0}},
        {"arc, from above its plane", arc, {3, 4, 2}, {0.6, 0.8, 0}},
        {"datum plane", XyPlane(-2), {2, 3, 1}, {2, 3, -2}, 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ResetRecipe();
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        recipe.plane_locked = false;
        recipe.kind = ABC_KIND_LINE;
        recipe.end_type_mode = ABC_END_TYPES_LINE;
        Add(ABC_CON_POINT, Point(k.point), ABC_END_START);
        Add(ABC_CON_NORMAL, k.entity, 0);
        ExtendByValue(recipe.end, k.extension);
        const tag_t normal = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        double e[6];
        ES_ask_coordinates_of_line(normal, e);
        testsupport::ExpectNear3(e, k.point.x, k.point.y, k.point.z, 1e-12);
        testsupport::ExpectNear3(e + 3, k.foot.x, k.foot.y, k.foot.z, 1e-12);
        // The recipe of the curve maps a curve that the constraint copied for itself
        // to that copy; a datum plane is used as it is.
        OM_tag_map copies;
        CURVE_ABC_create_data_s again;
        ABC_init_recipe_data(&again);
        ABC_get_recipe_from_parms(Parms(normal), normal, &again, &copies);
        ABC_clean_recipe_data(&again);
        const tag_t used = Parms(normal)->GetConstraintsElem(1)->GetReferringGeometry();
        EXPECT_EQ(copies.Lookup(k.entity), used == k.entity ? NULL_TAG : used);
        EXPECT_EQ(used == k.entity, k.usedAsItIs);
    }
    // The point may come before or after the entity; a point at the end (any end
    // type but the start) ends the line there, coming from its foot.
    for (const bool pointFirst : {false, true}) {
        SCOPED_TRACE(pointFirst);
        FreshRecipeOnXy(ABC_KIND_LINE, ABC_END_TYPES_LINE);
        const tag_t p = Point({2, 3, 0});
        if (pointFirst) Add(ABC_CON_POINT, p, ABC_END_END);
        Add(ABC_CON_NORMAL, line, 0);
        if (!pointFirst) Add(ABC_CON_POINT, p, ABC_END_START);
        const tag_t normal = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        double e[6];
        ES_ask_coordinates_of_line(normal, e);
        const Point3 start = pointFirst ? Point3{2, 0, 0} : Point3{2, 3, 0};
        const Point3 end = pointFirst ? Point3{2, 3, 0} : Point3{2, 0, 0};
        testsupport::ExpectNear3(e, start.x, start.y, start.z, 1e-12);
        testsupport::ExpectNear3(e + 3, end.x, end.y, end.z, 1e-12);
    }
    // A point on the line runs along the line's normal in the support plane and
    // takes its length from its extensions; without any it has none.
    for (const double extension : {2.0, 0.0}) {
        SCOPED_TRACE(extension);
        FreshRecipeOnXy(ABC_KIND_LINE, ABC_END_TYPES_LINE);
        Add(ABC_CON_POINT, Point({2, 0, 0}), ABC_END_START);
        Add(ABC_CON_NORMAL, line, 0);
        ExtendByValue(recipe.end, extension);
        tag_t onLine = NULL_TAG;
        const int code =
            testsupport::CodeOf([&] { onLine = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); });
        if (extension == 0) {
            EXPECT_EQ(code, ABC_ERR_LINE_ZERO_LENGTH);
            continue;
        }
        ASSERT_EQ(code, 0);
        double e[6];
        ES_ask_coordinates_of_line(onLine, e);
        testsupport::ExpectNear3(e, 2, 0, 0, 1e-12);
        EXPECT_NEAR(std::abs(e[4]), 2, 1e-12);
        testsupport::ExpectNear3(e + 3, 2, e[4], 0, 1e-12);
    }
    // No normal, refused (1520017): from an arc's centre; from a point on a line
    // with no support plane to turn in (none given, and a line with a point on it
    // spans none); to an entity that is no line, arc or plane.
    const struct {
        const char* name;
        Point3 point;
        tag_t entity;
    } none[] = {
        {"arc's centre", {0, 0, 0}, arc},
        {"on a line, no plane", {2, 0, 0}, line},
        {"a point", {2, 3, 0}, Point({5, 5, 0})},
    };
    for (const auto& k : none) {
        SCOPED_TRACE(k.name);
        ResetRecipe();
        recipe.kind = ABC_KIND_LINE;
        recipe.end_type_mode = ABC_END_TYPES_LINE;
        Add(ABC_CON_POINT, Point(k.point), ABC_END_START);
        Add(ABC_CON_NORMAL, k.entity, 0);
        ExtendByValue(recipe.end, 2);
        EXPECT_EQ(testsupport::CodeOf([&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); }),
                  ABC_ERR_NORMAL_NOT_SOLVED);
    }
}
}  // namespace
