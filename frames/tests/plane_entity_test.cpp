// The plane entity where the other plane tests do not reach: a plane without
// definition, the watch with checking, an evaluation origin computed on demand,
// the matrix of a reversed normal, an occurrence's matrix, the legacy creator,
// and the record: method types outside the legacy rules, values without a solve.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/error.h"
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
