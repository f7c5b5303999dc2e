// Constraint-defined lines and arcs and their recipes: value texts kept as
// expressions of their formulas, section references from a future version,
// recipes from definitions, plain curves and sketch curves that recreate the
// curve (and survive save and load), and earlier scalars taken on (the support
// planes are in abc_support_plane_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/om_undo.h"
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
#include "docu/so.h"
#include "docu/update.h"
#include "curves/line_services.h"
#include "curves/curve_extract.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "points/point.h"
#include "testsupport/curve_part.h"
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

// A value text that is a formula of the part's expressions becomes a new
// expression of that formula, which the curve then follows; a text that makes no
// expression (an unknown name) falls back on the value. A condemned curve is
// solved as any other and stays condemned.
TEST_F(AbcCurves, ValueTextsBecomeExpressionsOfTheirFormulas) {
    const tag_t half = EXP_create_exp_tag(part, "half=4");
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    Add(ABC_CON_POINT, Point({0, 0, 0}), ABC_END_START);
    const tag_t b = Point({1, 0, 0});
    Add(ABC_CON_POINT, b, ABC_END_END);
    recipe.start.kind = ABC_EXTEND_BY_VALUE;
    recipe.start.value = 3;
    ABC_set_text(recipe.start.exp_text, "nowhere+1");
    recipe.end.kind = ABC_EXTEND_BY_VALUE;
    recipe.end.value = 8;
    ABC_set_text(recipe.end.exp_text, "half*2");
    const tag_t line = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    const tag_t start = Parms(line)->GetExtnDataElem(0)->GetValue(), end = Parms(line)->GetExtnDataElem(1)->GetValue();
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(SCALAR_ask_exp(start)), "3");
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(SCALAR_ask_exp(end)), "half*2");
    double e[6];
    ES_ask_coordinates_of_line(line, e);
    testsupport::ExpectNear3(e, -3, 0, 0, 1e-12);
    testsupport::ExpectNear3(e + 3, 9, 0, 0, 1e-12);
    // A recipe read back from the definition holds the expression and its formula.
    CURVE_ABC_create_data_s again;
    ABC_init_recipe_data(&again);
    ABC_get_recipe_from_parms(Parms(line), line, &again);
    EXPECT_EQ(again.end.exp, SCALAR_ask_exp(end));
    EXPECT_STREQ(again.end.exp_text, "half*2");
    ABC_clean_recipe_data(&again);

    EXP_edit_exp_tag(half, "5");
    Move(b, {2, 0, 0});
    EXPECT_EQ(UPDATE_do_update(), 0);
    ES_ask_coordinates_of_line(line, e);
    testsupport::ExpectNear3(e + 3, 12, 0, 0, 1e-12);

    // Evaluated while condemned, the line is solved and condemned again.
    RM_condemn_entity_quick(line);
    Move(b, {3, 0, 0});
    tag_t solved = NULL_TAG;
    EXPECT_EQ(Parms(line)->evaluate_curve_parms(SO_update_mode_normal, line, &solved), SO_evaluate_ok);
    EXPECT_EQ(solved, line);
    ES_ask_coordinates_of_line(line, e);
    testsupport::ExpectNear3(e + 3, 13, 0, 0, 1e-12);
    EXPECT_TRUE(RM_ask_condemned_state(line));
    UPDATE_clear_log();
}

// A constraint or a limit given as a section or collector is data of a later
// version: the update refuses it before anything is written.
TEST_F(AbcCurves, SectionReferencesAreFromAFutureVersion) {
    const tag_t b = Point({3, 4, 0});
    const tag_t line = TwoPointLine(Point({0, 0, 0}), b, 1.0);
    CURVE_ABC_parms* parms = Parms(line);
    double before[6], after[6];
    ES_ask_coordinates_of_line(line, before);
    const tag_t section = Point({9, 9, 9});  // any object stands for the section here
    for (const bool onLimit : {false, true}) {
        SCOPED_TRACE(onLimit ? "limit" : "constraint");
        Orvo::OM::Object* holder = onLimit ? static_cast<Orvo::OM::Object*>(parms->GetExtnDataElem(1))
                                           : static_cast<Orvo::OM::Object*>(parms->GetConstraintsElem(0));
        const Orvo::OM::AttributeId& attribute = onLimit ? Orvo::EXTN_DATA::m_limitingGeometryAttId
                                                         : Orvo::CONSTRAINT::m_geometryAttId;
        OM_set_tag(holder, attribute, section);
        EXPECT_TRUE(parms->HasFutureData());
        Move(b, {0, 5, 0});
        const std::string log = testsupport::LogAt(1, [] { EXPECT_EQ(UPDATE_do_update(), 1); });
        EXPECT_NE(log.find("raised 1520038:"), std::string::npos) << log;
        EXPECT_NE(log.find("CURVE_ABC_parms is from a future version"), std::string::npos) << log;
        UPDATE_clear_log();
        ES_ask_coordinates_of_line(line, after);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(after[k], before[k]) << k;
        OM_set_tag(holder, attribute, NULL_TAG);
        EXPECT_FALSE(parms->HasFutureData());
    }
}

// A recipe filled from a definition re-creates the same curve: exact value texts,
// a start without extension of kind "none" and text "0", end types relative to
// the centre again (others unchanged; a three-point arc keeps its own); the curve
// survives save and load and follows its points after.
TEST_F(AbcCurves, RecipeFromADefinitionRecreatesTheCurveAndSurvivesSaveAndLoad) {
    const tag_t a = Point({0, 0, 0}), b = Point({3, 4, 0});
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    Add(ABC_CON_POINT, a, ABC_END_START);
    Add(ABC_CON_POINT, b, ABC_END_END);
    recipe.end.kind = ABC_EXTEND_BY_VALUE;
    recipe.end.value = 0.1 + 0.2;  // no short decimal form
    ABC_set_text(recipe.end.exp_text, "");
    const tag_t line = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);

    CURVE_ABC_create_data_s again;
    ABC_init_recipe_data(&again);
    ABC_get_recipe_from_parms(Parms(line), line, &again);
    EXPECT_EQ(again.kind, ABC_KIND_LINE);
    EXPECT_EQ(again.end_type_mode, ABC_END_TYPES_LINE);
    EXPECT_EQ(again.start.kind, ABC_EXTEND_NONE);
    EXPECT_STREQ(again.start.exp_text, "0");
    EXPECT_EQ(again.end.kind, ABC_EXTEND_BY_VALUE);
    double read = 0;
    ASSERT_TRUE(EXP_ask_value_of_exp_str(again.end.exp_text, &read)) << again.end.exp_text;
    EXPECT_EQ(read, 0.1 + 0.2);
    ASSERT_EQ(again.constraints->items.size(), 2u);
    EXPECT_EQ(again.constraints->items[1]->end_type, ABC_END_END);
    const tag_t copy = CURVE_ABC_create(&again, part, SO_update_within_modeling, nullptr);
    ABC_clean_recipe_data(&again);
    double e0[6], e1[6];
    ES_ask_coordinates_of_line(line, e0);
    ES_ask_coordinates_of_line(copy, e1);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(e1[k], e0[k]) << k;

    // An arc about a centre gives its end types back relative to the centre.
    ResetRecipe();
    recipe.kind = ABC_KIND_ARC;
    recipe.end_type_mode = ABC_END_TYPES_CENTRE;
    recipe.closed = 1;
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
    Add(ABC_CON_POINT, a, 0);
    Add(ABC_CON_POINT, b, 1);
    const tag_t circle = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    ABC_init_recipe_data(&again);
    ABC_get_recipe_from_parms(Parms(circle), circle, &again);
    EXPECT_EQ(again.end_type_mode, ABC_END_TYPES_CENTRE);
    EXPECT_EQ(again.constraints->items[0]->end_type, 0);
    EXPECT_EQ(again.constraints->items[1]->end_type, 1);
    EXPECT_EQ(again.closed, 1u);
    EXPECT_NEAR(again.data[5], 5, 1e-12);  // the radius
    ABC_clean_recipe_data(&again);
    // An arc about a centre passes other end types back unchanged; an arc through
    // three points has no centre and keeps its end types (mode 0).
    struct ArcCase {
        int mode;
        int types[3];
        Point3 points[3];  // of the point records (the second is a diameter of 3 about a centre)
        int ends[3];       // end types as given and as read back
    };
    const ArcCase arcs[] = {
        {ABC_END_TYPES_CENTRE, {ABC_CON_POINT, ABC_CON_DIAMETER, ABC_CON_POINT}, {{1, 2, 0}, {}, {2.5, 2, 0}}, {0, 2, 1}},
        {ABC_END_TYPES_PLAIN, {ABC_CON_POINT, ABC_CON_POINT, ABC_CON_POINT}, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
    };
    for (const ArcCase& c : arcs) {
        SCOPED_TRACE(c.mode);
        ResetRecipe();
        recipe.kind = ABC_KIND_ARC;
        recipe.end_type_mode = c.mode;
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        for (int i = 0; i < 3; ++i)
            Add(c.types[i], c.types[i] == ABC_CON_POINT ? Point(c.points[i]) : NULL_TAG, c.ends[i], 3.0);
        if (c.mode == ABC_END_TYPES_CENTRE) {
            recipe.end.kind = ABC_EXTEND_BY_VALUE;
            recipe.end.value = 90;
            ABC_set_text(recipe.end.exp_text, "90");
        }
        const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        ABC_init_recipe_data(&again);
        ABC_get_recipe_from_parms(Parms(arc), arc, &again);
        EXPECT_EQ(again.end_type_mode, c.mode);
        ASSERT_EQ(again.constraints->items.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(again.constraints->items[i]->end_type, c.ends[i]) << i;
        ABC_clean_recipe_data(&again);
    }

    const std::string path = testsupport::TempPath("abc_curves_saved.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    part = PART_open(path.c_str());
    CONTEXT_set_work_part(part);
    tag_t state = NULL_TAG, loaded = NULL_TAG;
    RM_cycle_entities_by_type(part, ES_LINE_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(part, ES_LINE_TYPE, &state))
        if (SO_is_so(t) && loaded == NULL_TAG) loaded = t;
    ASSERT_NE(loaded, NULL_TAG);
    CURVE_ABC_parms* parms = Parms(loaded);
    ASSERT_EQ(parms->GetConstraintsLength(), 2);
    EXPECT_EQ(SCALAR_ask_double(parms->GetExtnDataElem(1)->GetValue()), 0.1 + 0.2);
    Move(parms->GetConstraintsElem(1)->GetReferringGeometry(), {0, 6, 0});
    EXPECT_EQ(UPDATE_do_update(), 0);
    ES_ask_coordinates_of_line(loaded, e0);
    testsupport::ExpectNear3(e0 + 3, 0, 6.3, 0, 1e-12);
    std::remove(path.c_str());
}

// A recipe filled from a definition carries its state: support plane, locked
// flag and complement; a line's end points and, without an end extension, the
// rest of its length as the end's value; an arc's last solved angles and flip
// flag, its end block left alone without an end extension; each record's project
// flag, help data and point (point records only), none for an empty slot; and
// the distance tolerance, the session's when the definition's is not above 1e-10
// in magnitude.
TEST_F(AbcCurves, RecipeFromADefinitionCarriesItsState) {
    const tag_t plane = XyPlane(0);
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, plane);
    recipe.complement = true;
    Add(ABC_CON_POINT, Point({1, 2, 0}), ABC_END_START);
    Add(ABC_CON_POINT, Point({4, 6, 0}), ABC_END_END);
    recipe.start.kind = ABC_EXTEND_BY_VALUE;
    recipe.start.value = 1;
    ABC_set_text(recipe.start.exp_text, "1");
    const tag_t line = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    double ends[6];
    ES_ask_coordinates_of_line(line, ends);
    const double length = Orvo::Math::Distance(ends, ends + 3);
    EXPECT_NEAR(length, 6, 1e-12);  // 5 between the points, 1 beyond the start
    CURVE_ABC_create_data_s filled;
    ABC_init_recipe_data(&filled);
    ABC_get_recipe_from_parms(Parms(line), line, &filled);
    EXPECT_EQ(filled.plane, plane);
    EXPECT_TRUE(filled.plane_locked);
    EXPECT_TRUE(filled.complement);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(filled.data[k], ends[k]) << k;
    EXPECT_EQ(filled.start.kind, ABC_EXTEND_BY_VALUE);
    EXPECT_EQ(filled.end.kind, ABC_EXTEND_NONE);
    EXPECT_NEAR(filled.end.value, length - 1, 1e-12);
    double read = 0;
    ASSERT_TRUE(EXP_ask_value_of_exp_str(filled.end.exp_text, &read)) << filled.end.exp_text;
    EXPECT_EQ(read, filled.end.value);
    ASSERT_EQ(filled.constraints->items.size(), 2u);
    testsupport::ExpectNear3(filled.constraints->items[0]->point, 1, 2, 0, 0);
    testsupport::ExpectNear3(filled.constraints->items[1]->point, 4, 6, 0, 0);
    for (const CURVE_ABC_constraint_s* r : filled.constraints->items) EXPECT_TRUE(r->project);  // locked plane
    ABC_clean_recipe_data(&filled);

    // The distance tolerance, as the definition holds it or the session's.
    const double session = TOLER_ask_distance_tol();
    for (const auto& [held, carried] : {std::pair{0.002, 0.002}, std::pair{-0.002, -0.002}, std::pair{0.0, session},
                                        std::pair{-1e-11, session}}) {
        Parms(line)->SetDistanceTolerance(held);
        ABC_init_recipe_data(&filled);
        ABC_get_recipe_from_parms(Parms(line), line, &filled);
        EXPECT_EQ(filled.distance_tol, carried) << held;
        ABC_clean_recipe_data(&filled);
    }

    // An empty slot among the constraints gives no record.
    Parms(line)->SetConstraintsLength(3);
    ABC_init_recipe_data(&filled);
    ABC_get_recipe_from_parms(Parms(line), line, &filled);
    EXPECT_EQ(filled.constraints->items.size(), 2u);
    ABC_clean_recipe_data(&filled);
    Parms(line)->SetConstraintsLength(2);

    // An arc touching the X and Y axes of radius 1 on an unlocked plane, its
    // first tangency projected, its start extended by 10 degrees.
    ResetRecipe();
    recipe.kind = ABC_KIND_ARC;
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, plane);
    recipe.plane_locked = false;
    const double start[6] = {1.2, 1.3, 0, 0, 1, 1};
    std::copy(start, start + 6, recipe.data);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(identity, identity + 9, recipe.matrix);
    const double xAxis[6] = {-10, 0, 0, 10, 0, 0}, yAxis[6] = {0, -10, 0, 0, 10, 0};
    for (const double* axisEnds : {xAxis, yAxis}) {
        tag_t t = NULL_TAG;
        ES_create_line_in_part(part, axisEnds, &t);
        Add(ABC_CON_TANGENT, t, 2);
    }
    Add(ABC_CON_LENGTH, NULL_TAG, 2, 1.0);
    recipe.constraints->items[0]->project = true;
    recipe.start.kind = ABC_EXTEND_BY_VALUE;
    recipe.start.value = 10;
    ABC_set_text(recipe.start.exp_text, "10");
    const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    CURVE_ABC_parms* parms = Parms(arc);
    parms->set_arc_flipped(true);
    ABC_init_recipe_data(&filled);
    ABC_get_recipe_from_parms(parms, arc, &filled);
    EXPECT_EQ(filled.kind, ABC_KIND_ARC);
    EXPECT_FALSE(filled.plane_locked);
    EXPECT_FALSE(filled.complement);
    EXPECT_TRUE(filled.flipped);
    EXPECT_EQ(filled.last_angles[0], parms->GetLastSolvedStartAngle());
    EXPECT_EQ(filled.last_angles[1], parms->GetLastSolvedEndAngle());
    EXPECT_NE(filled.last_angles[0], 0);
    EXPECT_NE(filled.last_angles[1], 0);
    EXPECT_EQ(filled.end.kind, ABC_EXTEND_NONE);  // as the recipe was initialised
    EXPECT_EQ(filled.end.value, 0);
    ASSERT_EQ(filled.constraints->items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const CURVE_ABC_constraint_s& r = *filled.constraints->items[i];
        EXPECT_EQ(r.project, i == 0) << i;
        testsupport::ExpectNear3(r.point, 0, 0, 0, 0);  // no point records
        if (i < 2) {
            // The touching point on the axis, which the solve wrote.
            EXPECT_EQ(r.help_type & 1, 1) << i;
            testsupport::ExpectNear3(r.help, i == 0 ? 1 : 0, i == 0 ? 0 : 1, 0, 1e-9);
        }
    }
    ABC_clean_recipe_data(&filled);
}

// A circle re-created from the recipe of its earlier version takes on the earlier
// scalars: the diameter's, set to the new value, and the end extension's, set to
// the new formula; an earlier length scalar that nothing takes on is logged for
// deletion. Without the map new scalars are made.
TEST_F(AbcCurves, ReCreationTakesOnTheEarlierScalars) {
    recipe.kind = ABC_KIND_ARC;
    recipe.end_type_mode = ABC_END_TYPES_CENTRE;
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
    Add(ABC_CON_POINT, Point({1, 2, 0}), 0);
    Add(ABC_CON_DIAMETER, NULL_TAG, 1, 3.0);
    Add(ABC_CON_POINT, Point({2.5, 2, 0}), 1);
    recipe.end.kind = ABC_EXTEND_BY_VALUE;
    recipe.end.value = 90;
    ABC_set_text(recipe.end.exp_text, "90");
    const tag_t first = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    const tag_t diameter = Parms(first)->GetConstraintsElem(1)->GetValue();
    const tag_t sweep = Parms(first)->GetExtnDataElem(1)->GetValue();
    ASSERT_NE(diameter, NULL_TAG);
    ASSERT_NE(sweep, NULL_TAG);

    OM_int_object_map earlier;
    const tag_t strayLength = SCALAR_create_double(part, SO_update_within_modeling, 7, 1);
    earlier.Insert(3, strayLength);  // a length nothing will take on
    CURVE_ABC_create_data_s again;
    ABC_init_recipe_data(&again);
    ABC_get_recipe_from_parms(Parms(first), first, &again, nullptr, &earlier);
    EXPECT_EQ(earlier.Lookup(6), diameter);
    EXPECT_EQ(earlier.Lookup(1), sweep);
    EXPECT_EQ(earlier.Lookup(3), strayLength);  // a key already held stays
    // The new version: diameter 5, the sweep a formula of an expression.
    EXP_create_exp_tag(part, "quarter=45");
    for (CURVE_ABC_constraint_s* r : again.constraints->items)
        if (r->type == ABC_CON_DIAMETER) {
            r->value = 5;
            r->exp = NULL_TAG;
            ABC_set_text(r->exp_text, "5");
        }
    again.end.exp = NULL_TAG;
    ABC_set_text(again.end.exp_text, "2*quarter");
    UPDATE_clear_log();
    const tag_t second = CURVE_ABC_create(&again, part, SO_update_within_modeling, nullptr, &earlier);
    ABC_clean_recipe_data(&again);
    EXPECT_EQ(Parms(second)->GetConstraintsElem(1)->GetValue(), diameter);
    EXPECT_EQ(SCALAR_ask_double(diameter), 5);
    EXPECT_EQ(Parms(second)->GetExtnDataElem(1)->GetValue(), sweep);
    EXPECT_EQ(SCALAR_ask_double(sweep), 90);
    double r[6];
    ES_ask_data_of_arc(second, r);
    EXPECT_NEAR(r[5], 2.5, 1e-12);
    EXPECT_NEAR(r[1] - r[0], M_PI / 2, 1e-12);
    const Orvo::OM::Object* stray = TAG_ask_pointer_of_tag(strayLength);
    EXPECT_TRUE(stray == nullptr || UPDATE_is_object_logged_to_delete(stray));
    EXPECT_FALSE(UPDATE_is_object_logged_to_delete(TAG_ask_pointer_of_tag(diameter)));

    // An end that no longer extends by value lets its earlier scalar go; a plain
    // earlier scalar (no expression to edit) goes too and the end gets a new one.
    OM_int_object_map ends;
    const tag_t startScalar = SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_exp_tag(part, "s0=4"), 5);
    const tag_t plainEnd = SCALAR_create_double(part, SO_update_within_modeling, 90, 5);
    const tag_t plainDiameter = SCALAR_create_double(part, SO_update_within_modeling, 3, 1);
    ends.Insert(0, startScalar);
    ends.Insert(1, plainEnd);
    ends.Insert(6, plainDiameter);
    ABC_init_recipe_data(&again);
    ABC_get_recipe_from_parms(Parms(first), first, &again, nullptr, &ends);
    EXPECT_EQ(again.start.kind, ABC_EXTEND_NONE);
    UPDATE_clear_log();
    const tag_t fourth = CURVE_ABC_create(&again, part, SO_update_within_modeling, nullptr, &ends);
    ABC_clean_recipe_data(&again);
    EXPECT_EQ(Parms(fourth)->GetExtnDataElem(0), nullptr);
    const tag_t endScalar = Parms(fourth)->GetExtnDataElem(1)->GetValue();
    EXPECT_NE(endScalar, plainEnd);
    EXPECT_EQ(SCALAR_ask_double(endScalar), 90);
    EXPECT_NE(Parms(fourth)->GetConstraintsElem(1)->GetValue(), plainDiameter);
    for (const tag_t gone : {startScalar, plainEnd, plainDiameter}) {
        const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(gone);
        EXPECT_TRUE(object == nullptr || UPDATE_is_object_logged_to_delete(object)) << gone;
    }

    // Without the map the re-created curve has scalars of its own.
    ABC_init_recipe_data(&again);
    ABC_get_recipe_from_parms(Parms(first), first, &again);
    const tag_t third = CURVE_ABC_create(&again, part, SO_update_within_modeling, nullptr);
    ABC_clean_recipe_data(&again);
    EXPECT_NE(Parms(third)->GetConstraintsElem(1)->GetValue(), diameter);
    EXPECT_NE(Parms(third)->GetExtnDataElem(1)->GetValue(), sweep);
    // Their expressions are the recipe's own, those of the first curve's values.
    EXPECT_EQ(SCALAR_ask_exp(Parms(third)->GetConstraintsElem(1)->GetValue()), SCALAR_ask_exp(diameter));
    EXPECT_EQ(SCALAR_ask_exp(Parms(third)->GetExtnDataElem(1)->GetValue()), SCALAR_ask_exp(sweep));
}

// An earlier scalar takes on the recipe's text or value by an edit of its
// expression; an edit the expressions refuse (a number out of their range, a
// value with no text of its own) refuses the creation with their code, leaving
// the earlier scalar and everything else as it was, where the earlier value used
// to stand in silently for the one asked.
TEST_F(AbcCurves, ATakenOnScalarThatRefusesItsEditRefusesTheCreation) {
    const struct {
        const char* what;
        int key;  // 1: end extension, 6: diameter
        const char* text;
        double value;
        const char* refused;  // the text the expressions refuse
    } cases[] = {{"end text out of range", 1, "2e308", 2, "2e308"},
                 {"end value infinite", 1, "", HUGE_VAL, "inf"},
                 {"diameter text out of range", 6, "2e308", 3, "2e308"}};
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ResetRecipe();
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        recipe.kind = ABC_KIND_ARC;
        recipe.end_type_mode = ABC_END_TYPES_CENTRE;
        Add(ABC_CON_POINT, Point({1, 2, 0}), 0);
        Add(ABC_CON_DIAMETER, NULL_TAG, 1, k.key == 6 ? k.value : 3.0);
        ABC_set_text(recipe.constraints->items[1]->exp_text, k.key == 6 ? k.text : "3");
        Add(ABC_CON_POINT, Point({2.5, 2, 0}), 1);
        recipe.end.kind = ABC_EXTEND_BY_VALUE;
        recipe.end.value = k.key == 1 ? k.value : 90;
        ABC_set_text(recipe.end.exp_text, k.key == 1 ? k.text : "90");
        const std::string name = "taken" + std::to_string(n++);
        const tag_t exp = EXP_create_exp_tag(part, (name + "=4").c_str());
        const tag_t earlier = SCALAR_create_exp(part, SO_update_within_modeling, exp, k.key == 1 ? 5 : 1);
        OM_int_object_map objects;
        objects.Insert(k.key, earlier);
        const int code = testsupport::CodeOf([&] { EXP_create_sys_exp_with_units(part, k.refused, 0); });
        ASSERT_NE(code, 0);
        const testsupport::CodedRefusalCase refusal[] = {
            {k.what, code, [&] { CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr, &objects); },
             [&] { return std::vector<double>{SCALAR_ask_double(earlier), EXP_ask_value_of_exp_tag(exp)}; }}};
        testsupport::ExpectRefusedChangingNothing(refusal);
        EXPECT_EQ(std::string(EXP_ask_formula_of_exp_tag(exp)), "4");
    }
}

// A caller's tag map learns the copy each extracted geometry got, and geometry it
// names is used itself, uncopied; only angles, lengths and diameters carry value
// scalars; a curve whose constraints keep copies starts with its plane recorded.
TEST_F(AbcCurves, CreationWithACallersTagMap) {
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
    recipe.plane_locked = false;
    recipe.kind = ABC_KIND_LINE;
    recipe.end_type_mode = ABC_END_TYPES_LINE;
    auto line = [&](double y) {
        const double ends[6] = {0, y, 0, 1, y, 0};
        tag_t made = NULL_TAG;
        ES_create_line_in_part(part, ends, &made);
        return made;
    };
    const tag_t p = Point({1, 1, 0}), ref = line(0);
    Add(ABC_CON_POINT, p, ABC_END_START);
    Add(ABC_CON_ANGLE, ref, 0, 30);
    recipe.end.kind = ABC_EXTEND_BY_VALUE;
    recipe.end.value = 2;
    ABC_set_text(recipe.end.exp_text, "2");
    OM_tag_map learnt;
    const tag_t first = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, &learnt);
    const Orvo::CONSTRAINT* angle = Parms(first)->GetConstraintsElem(1);
    EXPECT_NE(angle->GetReferringGeometry(), ref);
    EXPECT_EQ(learnt.Lookup(ref), angle->GetReferringGeometry());
    EXPECT_EQ(learnt.Lookup(p), NULL_TAG);
    EXPECT_EQ(Parms(first)->GetConstraintsElem(0)->GetValue(), NULL_TAG);
    EXPECT_NE(angle->GetValue(), NULL_TAG);

    const tag_t instead = line(-1);
    OM_tag_map given;
    given.Insert(ref, instead);
    const tag_t second = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, &given);
    EXPECT_EQ(Parms(second)->GetConstraintsElem(1)->GetReferringGeometry(), instead);

    // An arc about a centre of a diameter on the plane z = 3: its plane record is
    // that plane from the start.
    ResetRecipe();
    recipe.kind = ABC_KIND_ARC;
    recipe.end_type_mode = ABC_END_TYPES_CENTRE;
    // The plane is one made for the curve (on the hidden layer): creation hides it.
    const tag_t madePlane = XyPlane(3);
    RM_set_layer(madePlane, RM_HIDDEN_LAYER);
    ASSERT_NE(SO_ask_visibility_option(madePlane), 0);
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, madePlane);
    Add(ABC_CON_POINT, Point({1, 2, 3}), 0);
    Add(ABC_CON_DIAMETER, NULL_TAG, 2, 3.0);
    Add(ABC_CON_POINT, Point({2.5, 2, 3}), 1);
    recipe.end.kind = ABC_EXTEND_BY_VALUE;
    recipe.end.value = 90;
    ABC_set_text(recipe.end.exp_text, "90");
    const tag_t arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    double old[12];
    Parms(arc)->GetPlaneData()->get_old_plane_matrix(old);
    const double want[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 3};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(old[i], want[i], 1e-12) << i;
    EXPECT_EQ(SO_ask_visibility_option(madePlane), 0);
    // End types relative to the centre are stored as the arc's: 0 the centre (3),
    // 1 the start (0); any other end type is stored as given.
    const int stored[3] = {ABC_END_CENTRE, 2, ABC_END_START};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Parms(arc)->GetConstraintsElem(i)->GetEndTypeElem(0), stored[i]) << i;
}

// A recipe filled from a definition with a tag map maps each original that a
// constraint copied for its own use (a line, a datum axis) to that copy; geometry
// used as it is (a direction, a caller's extracted curve) adds nothing. The
// definition's records are pushed after those the recipe holds already.
TEST_F(AbcCurves, RecipeFromADefinitionMapsOriginalsToTheirCopies) {
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t ref = NULL_TAG;
    ES_create_line_in_part(part, ends, &ref);
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, -1, 0}, {1, -1, 0});
    const tag_t direction = DIRR_create_doubles(part, SO_update_within_modeling, Point3{0, 0, 0}, {0, 1, 0});
    const tag_t usersExtract = CURVE_create_extract(part, SO_update_within_modeling, ref, 0, -1, NULL_TAG, 0.0);
    // A line through (1, 1, 0) of the second constraint: an angle to a reference
    // (through the map given, when there is one) or a direction.
    auto lineOf = [&](int type, tag_t geometry, OM_tag_map* given) {
        ResetRecipe();
        CURVE_ABC_set_plane_data_in_recipe_data(&recipe, XyPlane(0));
        recipe.plane_locked = false;
        recipe.kind = ABC_KIND_LINE;
        recipe.end_type_mode = ABC_END_TYPES_LINE;
        Add(ABC_CON_POINT, Point({1, 1, 0}), ABC_END_START);
        Add(type, geometry, 0, 30);
        recipe.end.kind = ABC_EXTEND_BY_VALUE;
        recipe.end.value = 2;
        ABC_set_text(recipe.end.exp_text, "2");
        return CURVE_ABC_create(&recipe, part, SO_update_within_modeling, given);
    };
    OM_tag_map toUsers;
    toUsers.Insert(ref, usersExtract);
    struct Case {
        const char* what;
        tag_t line;
        tag_t original;  // mapped to the second constraint's geometry; 0 for none
    };
    const Case cases[] = {
        {"angle to a line", lineOf(ABC_CON_ANGLE, ref, nullptr), ref},
        {"angle to a datum axis", lineOf(ABC_CON_ANGLE, axis, nullptr), axis},
        {"direction", lineOf(2, direction, nullptr), NULL_TAG},
        {"angle to a caller's extract", lineOf(ABC_CON_ANGLE, ref, &toUsers), NULL_TAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t copy = Parms(c.line)->GetConstraintsElem(1)->GetReferringGeometry();
        CURVE_ABC_create_data_s filled;
        ABC_init_recipe_data(&filled);
        const tag_t held = Point({5, 5, 5});
        CURVE_ABC_add_constraints(filled.constraints, ABC_CON_POINT, held, 0, ABC_END_START, 0);
        OM_tag_map learnt;
        ABC_get_recipe_from_parms(Parms(c.line), c.line, &filled, &learnt);
        ASSERT_EQ(filled.constraints->items.size(), 3u);
        EXPECT_EQ(filled.constraints->items[0]->geometry, held);
        EXPECT_EQ(filled.constraints->items[2]->geometry, copy);
        ABC_clean_recipe_data(&filled);
        EXPECT_EQ(learnt.Size(), c.original != NULL_TAG ? 1u : 0u);
        if (c.original != NULL_TAG) {
            EXPECT_NE(copy, c.original);
            EXPECT_EQ(learnt.Lookup(c.original), copy);
        }
        // Without a map the recipe is filled all the same.
        ABC_init_recipe_data(&filled);
        ABC_get_recipe_from_parms(Parms(c.line), c.line, &filled);
        ASSERT_EQ(filled.constraints->items.size(), 2u);
        EXPECT_EQ(filled.constraints->items[1]->geometry, copy);
        ABC_clean_recipe_data(&filled);
    }
}

// Recording a support plane in a recipe: nothing for plane 0; otherwise the plane
// in both its fields, locked, the flag at 2532 set and 2528 cleared, and the
// plane's origin and matrix.
TEST_F(AbcCurves, RecordingASupportPlaneInARecipe) {
    recipe.plane_zero = 7;
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, NULL_TAG);
    EXPECT_EQ(recipe.plane, NULL_TAG);
    EXPECT_FALSE(recipe.plane_locked);
    EXPECT_FALSE(recipe.plane_set);
    EXPECT_EQ(recipe.plane_zero, 7u);
    const tag_t plane = XyPlane(2);
    CURVE_ABC_set_plane_data_in_recipe_data(&recipe, plane);
    EXPECT_EQ(recipe.plane, plane);
    EXPECT_EQ(recipe.plane_copy, plane);
    EXPECT_TRUE(recipe.plane_locked);
    EXPECT_TRUE(recipe.plane_set);
    EXPECT_EQ(recipe.plane_zero, 0u);
    testsupport::ExpectNear3(recipe.plane_origin, 0, 0, 2, 0);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(recipe.plane_matrix[k], identity[k]) << k;
}

// A constraint added to a recipe's list holds its type, value, end type, geometry
// and the value at 76, a point record its point's coordinates; it is marked as
// added. A recipe made from a plain curve pushes its records after those the list
// holds (and infers a line's plane from all of them); without recipe, without
// curve or for a curve neither line nor arc nothing happens.
TEST_F(AbcCurves, ConstraintsAddedToARecipe) {
    const tag_t p = Point({1, 2, 3});
    CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_POINT, p, 0, ABC_END_END, 0);
    CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_DIAMETER, NULL_TAG, 4.5, 1, 1);
    ASSERT_EQ(recipe.constraints->items.size(), 2u);
    const CURVE_ABC_constraint_s& point = *recipe.constraints->items[0];
    const CURVE_ABC_constraint_s& diameter = *recipe.constraints->items[1];
    EXPECT_EQ(point.type, ABC_CON_POINT);
    EXPECT_EQ(point.geometry, p);
    EXPECT_EQ(point.end_type, ABC_END_END);
    testsupport::ExpectNear3(point.point, 1, 2, 3, 0);
    EXPECT_EQ(diameter.type, ABC_CON_DIAMETER);
    EXPECT_EQ(diameter.value, 4.5);
    EXPECT_EQ(diameter.end_type, 1);
    EXPECT_EQ(diameter.aux, 1);
    testsupport::ExpectNear3(diameter.point, 0, 0, 0, 0);
    for (const CURVE_ABC_constraint_s* r : recipe.constraints->items) {
        EXPECT_TRUE(r->added);
        EXPECT_EQ(r->help_type, 0);
        EXPECT_FALSE(r->project);
    }

    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    recipe.plain_curve = line;
    ABC_create_recipe_from_curve(&recipe);
    ASSERT_EQ(recipe.constraints->items.size(), 4u);
    EXPECT_EQ(recipe.constraints->items[0]->geometry, p);
    // The held point and the line's ends span the plane inferred for it.
    ASSERT_NE(recipe.plane, NULL_TAG);
    double d[6];
    ES_ask_plane_data(recipe.plane, d);
    EXPECT_NEAR(std::fabs(d[4]) * std::sqrt(13.0), 3, 1e-12);  // normal (0, -3, 2)/sqrt(13)
    EXPECT_NEAR(d[3], 0, 1e-12);

    ABC_create_recipe_from_curve(nullptr);
    for (const tag_t curve : {NULL_TAG, p}) {
        CURVE_ABC_create_data_s untouched;
        ABC_init_recipe_data(&untouched);
        untouched.plain_curve = curve;
        ABC_create_recipe_from_curve(&untouched);
        EXPECT_TRUE(untouched.constraints->items.empty()) << curve;
        EXPECT_EQ(untouched.end.from_plain, 0u) << curve;
        ABC_clean_recipe_data(&untouched);
    }
}

// A plain line, arc or circle turned into a recipe re-creates the same curve, now
// following the points the recipe made for it.
TEST_F(AbcCurves, RecipesFromPlainCurvesRecreateThem) {
    const double ends[6] = {1, 2, 3, 4, 6, 3};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    recipe.plain_curve = line;
    // Whatever the recipe held, a line's recipe is of a line, not closed, its ends
    // not extended.
    recipe.kind = ABC_KIND_ARC;
    recipe.closed = 1;
    for (CURVE_ABC_extension_s* block : {&recipe.start, &recipe.end}) {
        block->kind = ABC_EXTEND_BY_VALUE;
        block->value = 7;
    }
    recipe.zero2404 = 7;
    ABC_create_recipe_from_curve(&recipe);
    EXPECT_EQ(recipe.kind, ABC_KIND_LINE);
    EXPECT_EQ(recipe.closed, 0u);
    for (const CURVE_ABC_extension_s* block : {&recipe.start, &recipe.end}) {
        EXPECT_EQ(block->kind, ABC_EXTEND_NONE);
        EXPECT_EQ(block->value, 0);
    }
    EXPECT_EQ(recipe.zero2404, 0);
    EXPECT_EQ(recipe.end_type_mode, ABC_END_TYPES_LINE);
    EXPECT_EQ(recipe.end.from_plain, 1u);
    EXPECT_FALSE(recipe.two_d);  // in no sketch
    const tag_t copy = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    double e[6];
    ES_ask_coordinates_of_line(copy, e);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(e[k], ends[k], 1e-12) << k;

    // Arcs in a tilted plane: an open one through its start, end and middle, a full
    // circle about its centre of its diameter.
    MTX3_s tilted;
    const double x[3] = {1, 0, 1}, y[3] = {0, 1, 0};
    MTX3_init(x, y, &tilted);
    for (const auto& [sweep, givenExp] : {std::pair{2.0, false}, std::pair{2 * M_PI, false}, std::pair{2 * M_PI, true}}) {
        SCOPED_TRACE(testing::Message() << sweep << (givenExp ? " with its own expression" : ""));
        const double record[6] = {0.5, 0.5 + sweep, 1, 2, 3, 2.5};
        tag_t matrix = NULL_TAG, arc = NULL_TAG;
        ES_create_matrix_in_part(part, tilted.m, ES_MATRIX_NEW, &matrix);
        ES_create_arc_in_part(part, record, matrix, &arc);
        ResetRecipe();
        ABC_common_init_recipe_data(&recipe, part);
        recipe.plain_curve = arc;
        const tag_t own = givenExp ? EXP_create_exp_tag(part, "turn=360") : NULL_TAG;
        recipe.end.exp = own;
        ABC_create_recipe_from_curve(&recipe);
        // The recipe holds the arc as (centre, start, end, radius) and the
        // transpose of its matrix.
        const double data[6] = {1, 2, 3, 0.5, 0.5 + sweep, 2.5};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(recipe.data[k], data[k], 1e-12) << k;
        double m[9];
        ES_ask_matrix_values_of_entity(arc, m);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) EXPECT_EQ(recipe.matrix[col * 3 + row], m[row * 3 + col]) << row << col;
        const bool closed = sweep > 6;
        EXPECT_EQ(recipe.closed, closed ? 1u : 0u);
        EXPECT_EQ(recipe.end_type_mode, closed ? ABC_END_TYPES_CENTRE : ABC_END_TYPES_PLAIN);
        ASSERT_EQ(recipe.constraints->items.size(), 3u);
        // Its records: a full circle's centre (end type 0), diameter (type 13, end
        // type 1, 1 at 76) and start (end type 1); an open arc's start, end and
        // middle (end types 0, 1, 2). A full circle's end turns by 360 (degrees),
        // an expression of its own unless it had one.
        const double centre[3] = {tilted.m[0] * 1 + tilted.m[3] * 2 + tilted.m[6] * 3,
                                  tilted.m[1] * 1 + tilted.m[4] * 2 + tilted.m[7] * 3,
                                  tilted.m[2] * 1 + tilted.m[5] * 2 + tilted.m[8] * 3};
        const Point3 first = ArcAt(arc, record[0]), last = ArcAt(arc, record[1]), middle = ArcAt(arc, record[0] + sweep / 2);
        const int types[3] = {ABC_CON_POINT, closed ? ABC_CON_DIAMETER : ABC_CON_POINT, ABC_CON_POINT};
        const int endTypes[3] = {0, 1, closed ? 1 : 2};
        const double* points[3] = {closed ? centre : first.data(), closed ? nullptr : last.data(),
                                   closed ? first.data() : middle.data()};
        for (int i = 0; i < 3; ++i) {
            const CURVE_ABC_constraint_s& r = *recipe.constraints->items[i];
            EXPECT_EQ(r.type, types[i]) << i;
            EXPECT_EQ(r.end_type, endTypes[i]) << i;
            if (points[i] != nullptr) testsupport::ExpectNear3(r.point, points[i][0], points[i][1], points[i][2], 1e-12);
        }
        if (closed) {
            EXPECT_EQ(recipe.constraints->items[1]->value, 5);  // the diameter
            EXPECT_EQ(recipe.constraints->items[1]->aux, 1);
            EXPECT_EQ(recipe.end.kind, ABC_EXTEND_BY_VALUE);
            EXPECT_EQ(recipe.end.value, 360);
            EXPECT_STREQ(recipe.end.exp_text, "360");
            ASSERT_NE(recipe.end.exp, NULL_TAG);
            if (givenExp) {
                EXPECT_EQ(recipe.end.exp, own);
            }
            EXPECT_EQ(EXP_ask_value_of_exp_tag(recipe.end.exp), 360);
        }
        EXPECT_NE(recipe.plane, NULL_TAG);
        const tag_t made = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        double r[6];
        ES_ask_data_of_arc(made, r);
        EXPECT_NEAR(r[5], 2.5, 1e-12);
        EXPECT_NEAR(r[1] - r[0], sweep, 1e-12);
        for (const double t : {0.0, 0.5, 1.0})
            EXPECT_LT(Gap(ArcAt(made, r[0] + t * sweep), ArcAt(arc, record[0] + t * sweep)), 1e-12) << t;
    }
}

// A curve of a sketch is two-dimensional: its recipe is supported by the
// sketch's own plane (made for it, hidden), and a curve that left that plane is
// brought back into it (a line's ends, an arc parallel to it along the normal); a
// tilted arc keeps its place, still supported by the sketch's plane.
TEST_F(AbcCurves, RecipesOfSketchCurvesLieInTheSketchPlane) {
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const double frame[9] = {1, 0, 0, 0, c, s, 0, -s, c}, origin[3] = {0, 0, 5};
    const tag_t sketch = SKET_create_sketch(part, 0, frame, origin);
    auto height = [&](const double p[3]) {
        return (p[0] - origin[0]) * frame[6] + (p[1] - origin[1]) * frame[7] + (p[2] - origin[2]) * frame[8];
    };
    auto expectSketchPlane = [&](tag_t plane) {
        ASSERT_NE(plane, NULL_TAG);
        double d[6];
        ES_ask_plane_data(plane, d);
        EXPECT_NEAR(std::fabs(d[3] * frame[6] + d[4] * frame[7] + d[5] * frame[8]), 1.0, 1e-12);
        EXPECT_NEAR(height(d), 0.0, 1e-12);
        EXPECT_EQ(RM_ask_layer(plane), RM_HIDDEN_LAYER);
    };

    // A line of the sketch, its start 0.2 below the plane.
    double ends[6] = {1, 2, 0, 4, -1, 0};
    for (int k = 0; k < 2; ++k) ends[3 * k + 2] = 5 + (ends[3 * k + 1] * s) / c;  // on the plane
    ends[2] -= 0.2 / c;
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    SKET_add_new_curve(sketch, line);
    recipe.plain_curve = line;
    ABC_create_recipe_from_curve(&recipe);
    expectSketchPlane(recipe.plane);
    EXPECT_TRUE(recipe.two_d);
    double e[6];
    ES_ask_coordinates_of_line(line, e);
    EXPECT_NEAR(height(e), 0.0, 1e-12);
    EXPECT_NEAR(height(e + 3), 0.0, 1e-12);
    // Each end moves along the normal only.
    const double startHeight = height(ends);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(e[k], ends[k] - startHeight * frame[6 + k], 1e-12) << k;
        EXPECT_NEAR(e[3 + k], ends[3 + k], 1e-12) << k;
    }
    const tag_t copy = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
    double made[6];
    ES_ask_coordinates_of_line(copy, made);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(made[k], e[k], 1e-12) << k;

    // Arcs of the sketch parallel to its plane, above or below it, their normal
    // along the plane's or against it (rows X, -Y, -Z): each is moved along the
    // normal into the plane and keeps its shape.
    const double flipped[9] = {1, 0, 0, 0, -c, -s, 0, s, -c};
    struct ParallelArc {
        double height;  // of the centre above the plane
        bool against;   // the arc's normal against the plane's
    };
    for (const ParallelArc row : {ParallelArc{0.3, false}, ParallelArc{-0.3, false}, ParallelArc{0.3, true},
                                  ParallelArc{-0.3, true}}) {
        SCOPED_TRACE(testing::Message() << row.height << (row.against ? " against" : " along"));
        // The arc's own z of the plane: the plane's height 5c along the arc's normal.
        const double onPlane = row.against ? -5 * c : 5 * c;
        tag_t matrix = NULL_TAG, arc = NULL_TAG;
        ES_create_matrix_in_part(part, row.against ? flipped : frame, ES_MATRIX_NEW, &matrix);
        const double record[6] = {0.25, 2.0, 1, 2, onPlane + (row.against ? -row.height : row.height), 2.5};
        ES_create_arc_in_part(part, record, matrix, &arc);
        SKET_add_new_curve(sketch, arc);
        ResetRecipe();
        ABC_common_init_recipe_data(&recipe, part);
        recipe.plain_curve = arc;
        ABC_create_recipe_from_curve(&recipe);
        expectSketchPlane(recipe.plane);
        double r[6];
        ES_ask_data_of_arc(arc, r);
        const double moved[6] = {0.25, 2.0, 1, 2, onPlane, 2.5};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(r[k], moved[k], 1e-12) << k;
        const Point3 start = ArcAt(arc, r[0]);
        EXPECT_NEAR(height(start.data()), 0.0, 1e-12);
        const tag_t remade = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr);
        double rr[6];
        ES_ask_data_of_arc(remade, rr);
        EXPECT_NEAR(rr[5], 2.5, 1e-12);
        for (const double t : {0.0, 0.5, 1.0})
            EXPECT_LT(Gap(ArcAt(remade, rr[0] + t * (rr[1] - rr[0])), ArcAt(arc, r[0] + t * (r[1] - r[0]))), 1e-12)
                << t;
    }
    // An arc of the sketch tilted to its plane keeps its place.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double flat[6] = {0.25, 2.0, 1, 2, 7, 2.5};
    tag_t flatMatrix = NULL_TAG, tilted = NULL_TAG;
    ES_create_matrix_in_part(part, identity, ES_MATRIX_NEW, &flatMatrix);
    ES_create_arc_in_part(part, flat, flatMatrix, &tilted);
    SKET_add_new_curve(sketch, tilted);
    ResetRecipe();
    ABC_common_init_recipe_data(&recipe, part);
    recipe.plain_curve = tilted;
    ABC_create_recipe_from_curve(&recipe);
    expectSketchPlane(recipe.plane);  // the sketch's, not one through the arc
    double r[6];
    ES_ask_data_of_arc(tilted, r);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r[k], flat[k]) << k;
}

}  // namespace
