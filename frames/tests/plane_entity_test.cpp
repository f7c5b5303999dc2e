// The plane entity where the other plane tests do not reach: a plane without
// definition, the watch with checking, an evaluation origin computed on demand,
// the matrix of a reversed normal, an occurrence's matrix, the legacy creator,
// and the record: method types outside the legacy rules, values without a solve.
// Then the definitions: the update's report and log, the geometry the solver
// reads, the copy rule's shapes, the dimension expression and the owner check.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "docu/errors.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "plane_fixture.h"

namespace {

// A plane of the legacy creator: a record and a matrix, no definition.
tag_t Bare(const Point3& origin) {
    const double at[3] = {origin.x, origin.y, origin.z};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plane = NULL_TAG;
    es4601(at, identity, &plane);
    return plane;
}

}  // namespace

// Without a definition there is nothing to fix and nothing to evaluate: the
// plane stays as it is, and evaluate answers -1.
TEST_F(Planes, APlaneWithoutDefinitionIsLeftByFixingAndEvaluation) {
    const tag_t plane = Bare({1, 2, 3});
    const std::vector<double> before = State(plane);
    EXPECT_FALSE(PLANE_is_associative(plane));
    EXPECT_FALSE(PLANE__is_constraint_based(plane));
    EXPECT_FALSE(PLANE__is_cae(plane));
    Object(plane)->set_fixed();
    EXPECT_EQ(SO_ask_parms(plane), nullptr);
    EXPECT_EQ(Object(plane)->evaluate(), -1);
    EXPECT_EQ(State(plane), before);
}

// An unwatched plane answers true; with checking on, the assertion "false"
// fails first.
TEST_F(Planes, AnUnwatchedPlaneAssertsWithChecking) {
    const tag_t plane = Fixed({0, 0, 0}, {0, 0, 1});
    if (MACH__checking_level > 0)
        EXPECT_EQ(CodeOf([&] { Object(plane)->WasModified(); }), Error::kAssertionFailedCode);
    else
        EXPECT_TRUE(Object(plane)->WasModified());
}

// An evaluation origin asked for when none is stored is computed from the
// definition: the origin moved back along the normal by the offset, then kept.
TEST_F(Planes, AnEvaluationOriginNotStoredIsTheOriginMovedBackByTheOffset) {
    const tag_t base = Fixed({0, 0, 2}, {0, 0, 1});
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 0, EXP_create_exp_tag(part.Tag(), "gap=10")}});
    Parms(plane)->SetOffset(EXP_create_exp_tag(part.Tag(), "shift=4"));
    UPDATE_log_entity_to_update(plane);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 0, 0, 16, kTol);
    Object(plane)->SetEvaluationOrigin(nullptr, true);
    ASSERT_FALSE(Object(plane)->HasStoredEvaluationOrigin());
    double origin[3] = {0, 0, 0};
    Object(plane)->GetEvaluationOrigin(origin);
    testsupport::ExpectNear3(origin, 0, 0, 12, kTol);
    EXPECT_TRUE(Object(plane)->HasStoredEvaluationOrigin());
}


// An occurrence is read through its prototype: the tag-level queries answer
// the plane's axes for it, as they answer its origin carried into the assembly.
TEST_F(Planes, TheMatrixOfAnOccurrenceIsItsPrototypesAxes) {
    testsupport::ScratchPart assembly{"plane_entity_assembly.prt"};
    CONTEXT_set_work_part(part.Tag());
    const tag_t plane = Fixed({1, 2, 3}, {0, 1, 0});
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), plane, 100);
    ASSERT_NE(occurrence, NULL_TAG);
    const MTX3_s axes = PLANE_ask_matrix(plane);
    const MTX3_s seen = PLANE_ask_matrix(occurrence);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(seen.m[i], axes.m[i]) << i;
    testsupport::ExpectNear3(PLANE_ask_point(occurrence), 101, 2, 3, kTol);
}

// A plane without constraint geometry keeps its X axis and negates Y only for a
// normal that reverses the old one within 1e-10 (of the dot product's -1); any
// other normal gets the matrix made from the normal alone.
TEST_F(Planes, OnlyAnExactReversalKeepsTheXAxis) {
    const tag_t plane = Fixed({0, 0, 0}, {0, 0, 1});
    const MTX3_s turned{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    struct Row {
        Vector3 normal;
        bool keepsX;
    };
    // A tilt of 1e-6 moves the dot product by 5e-13, one of 1e-4 by 5e-9.
    for (const Row& r : {Row{{0, 1e-6, -1}, true}, Row{{0, 1e-4, -1}, false}, Row{{0, 3, 4}, false}}) {
        PLANE__set_matrix_s(plane, turned);
        PLANE_set_direction(plane, r.normal);
        double n[3];
        ASSERT_TRUE(Math::Unit(r.normal.data(), 1e-10, n));
        const MTX3_s m = PLANE_ask_matrix(plane);
        EXPECT_TRUE(MTX3_is_ortho_normal(&m)) << r.normal.y;
        if (r.keepsX) {
            // X and -Y as they were, but for the tilt; Z the normal.
            const double expected[9] = {0, 1, 0, 1, 0, 0, n[0], n[1], n[2]};
            for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], expected[i], i < 6 ? 1e-5 : kTol) << i;
        } else {
            MTX3_s expected;
            ASSERT_TRUE(MTX3_init_z(n, &expected));
            for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], expected.m[i], kTol) << r.normal.y << " " << i;
        }
    }
    // A plane with constraint geometry gets the matrix of the normal alone even
    // for an exact reversal (its X along the diagonal would be kept otherwise).
    const double s = std::sqrt(0.5);
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t defined = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    PLANE__set_matrix_s(defined, MTX3_s{{s, s, 0, -s, s, 0, 0, 0, 1}});
    PLANE__set_direction_s(defined, {0, 0, -1});
    const double down[3] = {0, 0, -1};
    MTX3_s expected;
    ASSERT_TRUE(MTX3_init_z(down, &expected));
    const MTX3_s m = PLANE_ask_matrix(defined);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], expected.m[i], kTol) << i;
}

// The legacy creator writes the origin and the matrix's third row as the record.
TEST_F(Planes, TheLegacyCreatorTakesTheNormalFromTheThirdRow) {
    const double origin[3] = {1, 2, 3};
    const double axes[9] = {0, 1, 0, -0.8, 0, 0.6, 0.6, 0, 0.8};
    tag_t plane = NULL_TAG;
    es4601(origin, axes, &plane);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0.6, 0, 0.8, 0.0);
    ExpectConsistent(plane);
}

// The legacy creator shares a matrix entity of the part whose axes are the same.
TEST_F(Planes, TheLegacyCreatorSharesAMatrixOfTheSameAxes) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t existing = NULL_TAG;
    ES_create_matrix_in_part(part.Tag(), identity, ES_MATRIX_NEW, &existing);
    const double origin[3] = {0, 0, 0};
    tag_t plane = NULL_TAG;
    es4601(origin, identity, &plane);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(plane), existing);
}

// The type-17 rule applies to newer data of exactly two constraints on one
// face and one cylindrical face, with a parallel or perpendicular entry: any
// other record keeps its method type.
TEST_F(Planes, RecordsOutsideTheType17RuleKeepTheirType) {
    const tag_t ground = Fixed({0, 0, 0}, {1, 0, 0});
    const tag_t side = CylinderSide(5, 10);
    const tag_t point = Point(0, 0, 0);
    ASSERT_NE(side, NULL_TAG);
    struct Row {
        const char* what;
        int method, version, count;
        tag_t geom0;
        int kind0;
        tag_t geom1;
        int reported;
    };
    const Row rows[] = {
        {"the rule itself", 17, kPlaneDataVersion, 2, ground, CONSTR_KIND_PERPENDICULAR, side, 16},
        {"another method type", 18, kPlaneDataVersion, 2, ground, CONSTR_KIND_PERPENDICULAR, side, 18},
        {"old data", 17, 1000, 2, ground, CONSTR_KIND_PERPENDICULAR, side, 17},
        {"three constraints", 17, kPlaneDataVersion, 3, ground, CONSTR_KIND_PERPENDICULAR, side, 17},
        {"no face", 17, kPlaneDataVersion, 2, point, CONSTR_KIND_PERPENDICULAR, side, 17},
        {"no cylinder", 17, kPlaneDataVersion, 2, ground, CONSTR_KIND_PERPENDICULAR, point, 17},
        {"a distance entry", 17, kPlaneDataVersion, 2, ground, CONSTR_KIND_DISTANCE, side, 17},
    };
    for (const Row& r : rows) {
        CONSTR_MNGMT_data_t data;
        CONSTR_MNGMT_init_data(&data);
        data.method_type = r.method;
        data.version = r.version;
        data.num_constraints = data.num_geoms = r.count;
        const tag_t geoms[3] = {r.geom0, r.geom1, point};
        for (int i = 0; i < r.count; ++i) {
            data.constraints[i].geom = geoms[i];
            data.constraints[i].geom_code = geoms[i] == ground  ? CONSTR_GEOM_PLANE
                                            : geoms[i] == point ? CONSTR_GEOM_POINT
                                                                : 0;
            data.constraints[i].kind = i == 0 ? r.kind0 : i == 1 ? CONSTR_KIND_TANGENT : CONSTR_KIND_THROUGH;
        }
        const tag_t plane = OM_ask_object_tag(PLANEFactory::from_constraints(part.Tag(), &data, SO_update_dont_update));
        CONSTR_MNGMT_data_t asked;
        PLANE__ask_data(plane, &asked);
        EXPECT_EQ(asked.method_type, r.reported) << r.what;
    }
}

// The record of a plane is what the plane stores: its definition is asked with
// solving off, so a parent moved since the last update does not show in it.
TEST_F(Planes, TheRecordOfAPlaneIsWhatItStoresNotASolve) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    POINT_set_coordinates(c, {0, 10, 10});  // no update
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    testsupport::ExpectNear3(data.normal, 0, 0, 1, kTol);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, 1, kTol);
}

// Only a constraint definition offers expressions, and its offset only where the
// method type allows an offset: a plane without definition and a method-0 plane
// with an offset offer none.
TEST_F(Planes, PlanesWithoutOfferableExpressionsAppendNone) {
    const tag_t fixed = Fixed({0, 0, 0}, {0, 0, 1});
    Parms(fixed)->SetOffset(EXP_create_exp_tag(part.Tag(), "lift=1"));
    EXP_expression** exps = nullptr;
    char** texts = nullptr;
    int count = 0;
    // A method without geometry allows no offset either.
    const tag_t free = Defined(29, {}, SO_update_dont_update);
    Parms(free)->SetOffset(EXP_create_exp_tag(part.Tag(), "rise=1"));
    for (const tag_t plane : {Bare({0, 0, 0}), fixed, free}) {
        EXPECT_EQ(PLANE_ask_ui_exp(plane, &exps, &texts, &count), 0);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(exps, nullptr);
    EXPECT_EQ(texts, nullptr);
    // An offset method without an offset offers its dimension alone.
    const tag_t gap = EXP_create_exp_tag(part.Tag(), "gap=3");
    EXPECT_EQ(PLANE_ask_ui_exp(Defined(19, {{fixed, CONSTR_KIND_DISTANCE, 0, gap}}), &exps, &texts, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(OM_ask_object_tag(exps[0]), gap);
    SM_free(texts[0]);
    SM_free(texts);
    SM_free(exps);
}

// The setters assert that the plane is not associative only when checking: a
// plane that is not associative is written at checking level 1, an associative
// one at level 0.
TEST_F(Planes, SettersAssertAssociativityOnlyWhenChecking) {
    const tag_t fixed = Fixed({0, 0, 0}, {0, 0, 1});
    {
        const testsupport::CheckingLevel checked(1);
        Object(fixed)->set_origin({1, 2, 3});
    }
    testsupport::ExpectNear3(PLANE_ask_point(fixed), 1, 2, 3, 0.0);
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const testsupport::CheckingLevel unchecked(0);
    Object(plane)->set_origin({5, 5, 0});
    testsupport::ExpectNear3(PLANE_ask_point(plane), 5, 5, 0, 0.0);
}

// A plane made from constraints has a matrix entity of its own from the start,
// also when its solved axes are the identity the update finds unchanged.
TEST_F(Planes, ANewPlaneHasItsMatrixFromTheStart) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const tag_t matrix = ES_ask_matrix_tag_of_entity(plane);
    ASSERT_NE(matrix, NULL_TAG);
    double values[9];
    ES_ask_elements_of_matrix(matrix, values);
    const MTX3_s m = PLANE_ask_matrix(plane);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(values[i], m.m[i]) << i;
}

// The solver reads a line entity from its start to its end: a plane through a
// point normal to a line faces along the line, the other way for the reversed line.
TEST_F(Planes, APlaneNormalToALineFacesFromItsStartToItsEnd) {
    const tag_t through = Point(1, 1, 1);
    for (const double sense : {1.0, -1.0}) {
        const double ends[6] = {0, 0, 0, 0, 0, 5 * sense};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part.Tag(), ends, &line);
        const tag_t plane = Defined(22, {{through, CONSTR_KIND_THROUGH}, {line, CONSTR_KIND_PERPENDICULAR}});
        testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 0, sense, kTol);
        testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 1, 1, kTol);
    }
}

// A cylindrical face of a part in inches, read in an assembly in millimetres:
// its radius is scaled into the assembly's units with its axis, so the tangent
// plane from a point touches the cylinder of the radius scaled.
TEST_F(Planes, AnOccurrencesRadiusIsScaledIntoTheAssemblysUnits) {
    testsupport::ScratchPart assembly{"plane_units_assembly.prt"};
    testsupport::ScratchPart inches{"plane_units_child.prt", PART_UNITS_INCHES};
    // About Z, read in the child as radius 5 / 25.4 and height 20 / 25.4: in the
    // assembly radius 5 and height 20.
    const int body = testsupport::TurnedCylinder(0.005 / 25.4, 0.02 / 25.4, 0.0);
    PX_create_body_entities(inches.Tag(), body);
    tag_t side = NULL_TAG;
    for (int face : testsupport::FacesOf(body))
        if (PX_face_ask_type(pxlook(face)) == TK_CLASS_cyl) side = pxlook(face);
    ASSERT_NE(side, NULL_TAG);
    const double place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly.Tag(), inches.Tag(), place, "child");
    ASSERT_NE(partOcc, NULL_TAG);
    CONTEXT_set_work_part(assembly.Tag());
    tag_t from = NULL_TAG;
    const double fromAt[3] = {0, 13, 7};
    ES_create_point_in_part(assembly.Tag(), fromAt, &from);
    const tag_t plane = Defined(13, {{OCC_establish_occurrence(partOcc, side), CONSTR_KIND_TANGENT},
                                     {from, CONSTR_KIND_THROUGH}},
                                SO_update_within_modeling, 0, assembly.Tag());
    // From 13 off the axis, the tangent touches the radius-5 cylinder at
    // (-60 / 13, 25 / 13).
    testsupport::ExpectNear3(PLANE_ask_direction(plane), -12.0 / 13, 5.0 / 13, 0, 1e-9);
    const double touching[3] = {-60.0 / 13, 25.0 / 13, 10};
    EXPECT_LT(Distance(plane, fromAt), 1e-9);
    EXPECT_LT(Distance(plane, touching), 1e-9);
}

// The copy rule takes only the shapes it names: an offset plane of exactly one
// distance constraint, an angle plane of exactly an angle then a coincidence
// constraint, each for copies recorded as running against their originals.
// Every other shape, and copies running along, keep the base copy's flips and
// angle.
TEST_F(Planes, PastedPlanesOfOtherShapesKeepTheBaseCopy) {
    const struct {
        const char* what;
        int method;
        std::vector<int> kinds;
        int side;
    } rows[] = {
        {"an offset plane copied along", 19, {CONSTR_KIND_DISTANCE}, 0},
        {"an offset plane of two constraints", 19, {CONSTR_KIND_DISTANCE, CONSTR_KIND_THROUGH}, 1},
        {"an offset plane of an angle", 19, {CONSTR_KIND_ANGLE}, 1},
        {"an offset plane of an angle and a coincidence", 19, {CONSTR_KIND_ANGLE, CONSTR_KIND_THROUGH}, 1},
        {"an angle plane of one distance", 20, {CONSTR_KIND_DISTANCE}, 1},
        {"an angle plane of three constraints", 20, {CONSTR_KIND_ANGLE, CONSTR_KIND_THROUGH, CONSTR_KIND_THROUGH}, 1},
        {"an angle plane with the coincidence first", 20, {CONSTR_KIND_THROUGH, CONSTR_KIND_ANGLE}, 1},
        {"an angle plane of an angle and a distance", 20, {CONSTR_KIND_ANGLE, CONSTR_KIND_DISTANCE}, 1},
        {"an angle plane of a distance and a coincidence", 20, {CONSTR_KIND_DISTANCE, CONSTR_KIND_THROUGH}, 1},
    };
    const double pick[3] = {0, 0, 0};
    for (const auto& r : rows) {
        std::vector<Con> cons;
        CMCP_closure* closure = CMCP_create_closure(false);
        for (const int kind : r.kinds) {
            const bool dimension = kind == CONSTR_KIND_ANGLE || kind == CONSTR_KIND_DISTANCE;
            const tag_t geometry = dimension ? Fixed({0, 0, 0}, {0, 0, 1}) : Point(0, 0, 0);
            const tag_t copyOf = dimension ? Fixed({0, 0, 1}, {0, 0, 1}) : Point(0, 0, 1);
            OM_insert_into_tag_map(CMCP_ask_copy_map(closure), geometry, copyOf);
            CMCP_set_object_pick_point(geometry, copyOf, pick, r.side);
            cons.push_back({geometry, kind, 30, dimension ? EXP_create_system_exp_tag(part.Tag(), "30") : NULL_TAG});
        }
        const tag_t plane = Defined(r.method, cons, SO_update_dont_update, kPlaneDataVersion);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, plane, &copy), 0) << r.what;
        CMCP_clear_object_pick_points();
        CMCP_delete_closure(closure);
        EXPECT_FALSE(Parms(copy)->ask_flip()) << r.what;
        for (int i = 0; i < Parms(copy)->GetConstraintsLength(); ++i)
            EXPECT_FALSE(OM_ask_logical(Parms(copy)->GetConstraintsElem(i), CONSTR_PARMS::flipAttId)) << r.what;
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(Parms(copy)->ask_exp()), 30) << r.what;
    }
    // An angle plane whose hinge has no copy keeps its flip, however its
    // reference was copied.
    const tag_t ground = Fixed({0, 0, 0}, {0, 0, 1}), hinge = Point(0, 0, 0);
    const tag_t plane = Defined(20, {{ground, CONSTR_KIND_ANGLE, 30, EXP_create_system_exp_tag(part.Tag(), "30")},
                                     {hinge, CONSTR_KIND_THROUGH}},
                                SO_update_dont_update, kPlaneDataVersion);
    const tag_t groundCopy = Fixed({0, 0, 1}, {0, 0, 1});
    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), ground, groundCopy);
    CMCP_set_object_pick_point(ground, groundCopy, pick, 1);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, plane, &copy), 0);
    CMCP_clear_object_pick_points();
    CMCP_delete_closure(closure);
    EXPECT_FALSE(Parms(copy)->ask_flip());
}

// The update's log names the time stamp of the first feature that refers to the
// plane and writes the old and the new origin; the evaluation's the solved origin.
TEST_F(Planes, TheUpdateLogNamesTheFeatureAndTheOrigins) {
    const tag_t a = Point(1, 2, 3), b = Point(11, 2, 3), c = Point(1, 12, 3);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const tag_t record = FREC_create(part.Tag(), 10);
    OM::Object* feature = TAG_ask_pointer_of_tag(record);
    OM_set_array_length(feature, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(feature, FEATURE_RECORD::outputsAttId, 0, 1, &plane);
    const int stamp = OM_ask_int(feature, FEATURE_RECORD::time_stampAttId);
    RDEBUG_set_flag("DATUM_UPDATE", 1);
    RDEBUG_set_flag("DATUM_DEBUG", 1);
    const std::string text = testsupport::LogAt(1, [&] { Move(a, {1, 2, 4}); });
    RDEBUG_set_flag("DATUM_UPDATE", 0);
    RDEBUG_set_flag("DATUM_DEBUG", 0);
    EXPECT_NE(text.find("origin(1.000000,2.000000,4.000000)"), std::string::npos) << text;
    const std::string named = "[Master_Feature_Time_Stamp = " + std::to_string(stamp) + "](top_objects=1)";
    EXPECT_NE(text.find(named), std::string::npos) << text;
    EXPECT_NE(text.find("old_origin: ( 1, 2, 3 )"), std::string::npos) << text;
    EXPECT_NE(text.find("new_origin: ( 1, 2, 4 )"), std::string::npos) << text;
}

// The update reports a change when only the axes turn about an unmoved origin.
TEST_F(Planes, TheUpdateReportsAxesTurnedAboutAnUnmovedOrigin) {
    const tag_t a = Point(1, 1, 1), b = Point(11, 1, 1), c = Point(1, 11, 1);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    POINT_set_coordinates(c, {1, 11, 11});
    EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_changed);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 1, 1, 0.0);
}

// The value text of a constraint plane is read from its dimension's expression,
// which checking verifies is an expression before it is read.
TEST_F(Planes, TheValueTextIsReadFromAVerifiedExpression) {
    const tag_t base = Fixed({0, 0, 2}, {0, 0, 1});
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 0, EXP_create_exp_tag(part.Tag(), "gap=10")}});
    OM_set_tag(Parms(plane)->GetConstraintsElem(0), CONSTR_PARMS::expAttId, base);
    for (const int level : {0, 1}) {
        const testsupport::CheckingLevel checking(level);
        EXPECT_EQ(CodeOf([&] { Parms(plane)->GetValue(); }), level > 0 ? OM::kBadObjectError : DOCU_ERR_WRONG_CLASS)
            << level;
    }
}

// Only methods that allow an offset store an evaluation origin when solved: a
// fixed plane, and one of a method without geometry, store none.
TEST_F(Planes, OnlyOffsetMethodsStoreAnEvaluationOrigin) {
    const tag_t a = Point(0, 0, 0), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t solved = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    EXPECT_TRUE(Object(solved)->HasStoredEvaluationOrigin());
    for (const tag_t unsolved : {Fixed({1, 2, 3}, {0, 0, 1}), Defined(38, {}, SO_update_dont_update)}) {
        UPDATE_log_entity_to_update(unsolved);
        UPDATE_do_update();
        EXPECT_FALSE(Object(unsolved)->HasStoredEvaluationOrigin());
    }
}

// A solve that fails stores nothing back: the constraint objects stay. The
// evaluation's log still shows its starting origin.
TEST_F(Planes, AFailedSolveIsLoggedAndKeepsItsConstraintObjects) {
    const tag_t a = Point(1, 1, 1), b = Point(10, 0, 0), c = Point(0, 10, 0);
    const tag_t plane = Defined(1, {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    const OM::Object* before = Parms(plane)->GetConstraintsElem(0);
    POINT_set_coordinates(c, {19, -1, -1});  // on the line through a and b
    RDEBUG_set_flag("DATUM_DEBUG", 1);
    const std::string text = testsupport::LogAt(
        1, [&] { EXPECT_EQ(Parms(plane)->update_so(SO_update_mode_normal), SO_update_failed); });
    RDEBUG_set_flag("DATUM_DEBUG", 0);
    EXPECT_NE(text.find("(PLANE_CONSTR_parms::evaluate_parms, "), std::string::npos) << text;
    EXPECT_NE(text.find("origin(0.000000,0.000000,0.000000)"), std::string::npos) << text;
    EXPECT_EQ(Parms(plane)->GetConstraintsElem(0), before);
}

// The expression of a plane is its dimension constraint's: asked, replaced and
// edited there, never on a constraint that is no dimension before it. Without a
// dimension the value text is empty; a dimension without expression takes a new
// one of the text in the plane's part.
TEST_F(Planes, TheExpressionIsTheDimensionConstraints) {
    const tag_t ground = Fixed({0, 0, 0}, {0, 0, 1}), hinge = Point(0, 0, 0);
    const tag_t angle = EXP_create_system_exp_tag(part.Tag(), "30");
    const tag_t plane = Defined(20, {{hinge, CONSTR_KIND_THROUGH}, {ground, CONSTR_KIND_ANGLE, 30, angle}},
                                SO_update_dont_update, kPlaneDataVersion);
    PLANE_CONSTR_parms* parms = Parms(plane);
    OM::Object* through = parms->GetConstraintsElem(0);
    OM::Object* dimension = parms->GetConstraintsElem(1);
    EXPECT_EQ(parms->ask_exp(), angle);
    parms->SetValue("45");
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(angle), 45);
    EXPECT_EQ(OM_ask_tag(through, CONSTR_PARMS::expAttId), NULL_TAG);
    const tag_t other = EXP_create_system_exp_tag(part.Tag(), "60");
    EXPECT_TRUE(parms->set_exp(other));
    EXPECT_EQ(OM_ask_tag(dimension, CONSTR_PARMS::expAttId), other);
    EXPECT_EQ(OM_ask_tag(through, CONSTR_PARMS::expAttId), NULL_TAG);

    const tag_t fixed = Fixed({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(Parms(fixed)->GetValue(), "");
    EXPECT_EQ(Parms(fixed)->ask_value(), nullptr);

    OM_set_tag(dimension, CONSTR_PARMS::expAttId, NULL_TAG);
    parms->SetValue("15");
    const tag_t made = parms->ask_exp();
    ASSERT_NE(made, NULL_TAG);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(made), 15);
    EXPECT_EQ(EXP_ask_part_of_exp_tag(made), part.Tag());
}

// A mirrored first parent reverses the offset's flip only when there is an
// offset: without one the flag stays as it was, while the plane's flip turns.
TEST_F(Planes, AMirroredParentReversesNoMissingOffset) {
    const double pick[3] = {0, 0, 0};
    for (const int method : {10, 20}) {
        const tag_t g0 = Fixed({0, 0, 0}, {0, 0, 1}), g1 = Point(0, 0, 4);
        const tag_t angle = EXP_create_system_exp_tag(part.Tag(), "30");
        const int kind = method == 20 ? CONSTR_KIND_ANGLE : CONSTR_KIND_THROUGH;
        const tag_t plane = Defined(method, {{g0, kind, 30, method == 20 ? angle : NULL_TAG}, {g1, CONSTR_KIND_THROUGH}},
                                    SO_update_dont_update, kPlaneDataVersion);
        const tag_t n0 = Fixed({0, 0, 0}, {0, 0, -1});
        CMCP_set_object_pick_point(g0, n0, pick, 1);
        OM_tag_map* map = OM_create_tag_map();
        OM_insert_into_tag_map(map, g0, n0);
        Parms(plane)->replace_parents(map);
        OM_delete_tag_map(map);
        CMCP_clear_object_pick_points();
        EXPECT_TRUE(Parms(plane)->ask_flip()) << method;
        EXPECT_FALSE(Parms(plane)->GetOffsetFlip()) << method;
    }
}

// A feature that refers to the plane without feature parameters lets it read no
// timeline parent.
TEST_F(Planes, AFeatureWithoutParametersLetsAPlaneReadNoTimelineParent) {
    const tag_t base = Fixed({0, 0, 0}, {0, 0, 1});
    const tag_t plane = Defined(19, {{base, CONSTR_KIND_DISTANCE, 3}});
    OM::Object* feature = TAG_ask_pointer_of_tag(FREC_create(part.Tag(), 10));
    OM_set_array_length(feature, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(feature, FEATURE_RECORD::outputsAttId, 0, 1, &plane);
    EXPECT_FALSE(SO_ask_parms(plane)->CanReferenceTimelineParent());
}

// The constraint objects are handed out in a new array only when there are any.
TEST_F(Planes, NoConstraintsNoArray) {
    OM::Object** constraints = nullptr;
    EXPECT_EQ(Parms(Fixed({0, 0, 0}, {0, 0, 1}))->GetConstraintsParms(&constraints), 0);
    EXPECT_EQ(constraints, nullptr);
}

// Checking verifies that a plane definition's owner is a plane before it reads
// the plane.
TEST_F(Planes, ADefinitionChecksItsOwnerIsAPlane) {
    const tag_t direction = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {0, 0, 1});
    SO_delete_parms(direction);
    PLANE_CONSTR_parms* parms = PLANE_CONSTR_parmsFactory::from_constraints(nullptr);
    SO_set_parms(direction, parms);
    const testsupport::CheckingLevel checked(1);
    CONSTR_MNGMT_data_t data;
    CONSTR_MNGMT_init_data(&data);
    EXPECT_EQ(CodeOf([&] { parms->ask_data(&data, false); }), OM::kBadObjectError);
}
