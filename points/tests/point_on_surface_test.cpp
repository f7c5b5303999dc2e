// Points on faces: evaluation at normalised parameters with the reverse flag,
// following the scalars through update, undo, save and load, the parameter
// setter on plain and expression scalars, expressions, the face's normal as the
// point's direction, the older point at raw parameters, and the failures; and
// the three projections onto a face of the kernel with the containment test.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/caegeom_utility.h"
#include "core/es_line.h"
#include "docu/docunav.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "numera/tol.h"
#include "points/surface_projection.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/interpart.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "testsupport/definition_checks.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 1e-9;
constexpr SO_update_option_t kNow = SO_update_within_modeling;

// The quarter cylinder of radius 20 about Z, 30 long: the face point at the
// normalised parameters (a around from the X axis, b along the axis).
Math::Point3 CylinderPoint(double a, double b) {
    return {20 * std::cos(a * kPi / 2), 20 * std::sin(a * kPi / 2), 30 * b};
}

class PointsOnFaces : public testsupport::LibraryPartTest {
protected:
    tag_t Scalar(double value) { return SCALAR_create_double(part, kNow, value, 0); }
    tag_t ExpressionScalar(const char* formula) {
        return SCALAR_create_exp(part, kNow, EXP_create_system_exp_tag(part, formula), 0);
    }
    POINT_on_surface_parms* Definition(tag_t point) {
        return static_cast<POINT_on_surface_parms*>(SO_ask_parms(point));
    }
    // The face at z = 10 of a 10 mm block with its corner at the origin.
    tag_t BlockTopFace() {
        const int body = testsupport::SolidBlockMm(10);
        PX_create_body_entities(part, body);
        for (int face : testsupport::FacesOf(body)) {
            const TK_BOX_s box = testsupport::BoxOf(face);
            if (std::abs(box.coord[2] - 0.01) < 1e-12 && std::abs(box.coord[5] - 0.01) < 1e-12) return pxlook(face);
        }
        return NULL_TAG;
    }
};

// The normalised parameters, reversed to 1 - value by the reverse flag unless
// the parameters are fixed; the second flag changes nothing.
TEST_F(PointsOnFaces, EvaluatesAtNormalisedParametersWithTheReverseFlag) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    ASSERT_NE(face, NULL_TAG);
    const tag_t point = POINT_create_on_surface(part, kNow, face, Scalar(0.25), Scalar(1.0));
    ASSERT_TRUE(POINT_is_on_surface(point));
    EXPECT_FALSE(Definition(point)->GetFixedUv());  // made with its parameters free to reverse
    const struct {
        bool reverse, fixed, vFlag;
        double a, b;
    } cases[] = {{false, false, false, 0.25, 1.0},
                 {true, false, false, 0.75, 0.0},
                 {true, true, false, 0.25, 1.0},
                 {false, false, true, 0.25, 1.0}};
    for (const auto& c : cases) {
        Definition(point)->SetUVectorFlag(c.reverse);
        Definition(point)->set_fixed_uv(c.fixed);
        Definition(point)->SetVVectorFlag(c.vFlag);
        UPDATE_log_entity_to_update(point);
        ASSERT_EQ(UPDATE_do_update(), 0);
        SCOPED_TRACE(testing::Message() << c.reverse << c.fixed << c.vFlag);
        const Math::Point3 expected = CylinderPoint(c.a, c.b);
        ExpectNear3(PositionOf(point).data(), expected.x, expected.y, expected.z, kTol);
    }
}

// A face of a B-surface takes its fractions of the face's own parameter box in
// newer parts: on a face that covers only part of its surface, (0.5, 0.25) of
// the face's box [0.25, 0.75] x [0.5, 1] is the surface's (0.5, 0.625).
TEST_F(PointsOnFaces, BSurfaceFaceTakesFractionsOfItsOwnBox) {
    int surface = 0, trimmed = 0;
    ASSERT_EQ(TK_FACE_ask_surf(testsupport::FacesOf(testsupport::BSplineSheet(0.03)).front(), &surface),
              TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0.25, 0.5, 0.75, 1.0}}, &trimmed), TK_ERROR_no_errors);
    PX_create_body_entities(part, trimmed);
    const tag_t face = pxlook(testsupport::FacesOf(trimmed).front());
    ASSERT_EQ(PX_face_ask_type(face), 4006);
    const tag_t point = POINT_create_on_surface(part, kNow, face, Scalar(0.5), Scalar(0.25));
    ASSERT_TRUE(SO_is_qv75_version_set(point));
    TK_VECTOR_s expected[1];
    ASSERT_EQ(TK_SURF_eval(surface, TK_UV_s{{0.5, 0.625}}, 0, 0, expected), TK_ERROR_no_errors);
    const double k = pxsfac.kernel_to_part;
    ExpectNear3(PositionOf(point).data(), expected[0].coord[0] * k, expected[0].coord[1] * k, expected[0].coord[2] * k,
                1e-9);
}

TEST_F(PointsOnFaces, FollowsItsScalarsThroughUpdateUndoSaveAndLoad) {
    // A part of its own, saved and loaded; the fixture's part comes back at the end.
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("points_on_faces_follow");
    part = file.Tag();
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t u = Scalar(0.5), v = Scalar(0.5);
    const tag_t point = POINT_create_on_surface(part, kNow, face, u, v);
    double values[2];
    POINT_ask_surface_uv_values(point, values);
    EXPECT_EQ(values[0], 0.5);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    const double edited[2] = {1.0, 0.2};
    POINT_set_surface_uv_values(point, edited);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point).data(), 0, 20, 6, kTol);
    OM_rollback_to_mark(mark);
    const Math::Point3 middle = CylinderPoint(0.5, 0.5);
    ExpectNear3(PositionOf(point).data(), middle.x, middle.y, middle.z, kTol);

    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, found = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 2, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
        if (POINT_is_on_surface(t)) found = t;
    ASSERT_NE(found, NULL_TAG);
    ExpectNear3(PositionOf(found).data(), middle.x, middle.y, middle.z, kTol);
    POINT_set_surface_uv_values(found, edited);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(found).data(), 0, 20, 6, kTol);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// Plain scalars take any value (no range test, kept); expression scalars are
// edited u then v, a value outside [0, 1] puts its formula back, the edited u
// stays, and the call reports nothing (an assertion only when checking).
TEST_F(PointsOnFaces, SettingParametersOnPlainAndExpressionScalars) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t plain = POINT_create_on_surface(part, kNow, face, Scalar(0.5), Scalar(0.5));
    const double outside[2] = {0.5, 1.5};
    POINT_set_surface_uv_values(plain, outside);
    double values[2];
    POINT_ask_surface_uv_values(plain, values);
    EXPECT_EQ(values[1], 1.5);

    const tag_t u = ExpressionScalar("0.25"), v = ExpressionScalar("0.75");
    const tag_t point = POINT_create_on_surface(part, kNow, face, u, v);
    tag_t expressions[2];
    POINT_ask_uv_param_exp(point, expressions);
    ASSERT_NE(expressions[1], NULL_TAG);
    testsupport::LogAt(0, [&] { POINT_set_surface_uv_values(point, outside); });
    POINT_ask_surface_uv_values(point, values);
    EXPECT_DOUBLE_EQ(values[0], 0.5);
    EXPECT_DOUBLE_EQ(values[1], 0.75);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(expressions[1]), "0.75");
    testsupport::LogAt(1, [&] {
        EXPECT_EQ(CodeOf([&] { POINT_set_surface_uv_values(point, outside); }), Error::kAssertionFailedCode);
    });
    // Below 0 the u expression is refused and put back, and v is not reached.
    const double below[2] = {-0.25, 0.25};
    testsupport::LogAt(0, [&] { POINT_set_surface_uv_values(point, below); });
    POINT_ask_surface_uv_values(point, values);
    EXPECT_DOUBLE_EQ(values[0], 0.5);
    EXPECT_DOUBLE_EQ(values[1], 0.75);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(expressions[1]), "0.75");
    // Values inside [0, 1] are taken, with no assertion when checking.
    const double inside[2] = {0.125, 0.25};
    testsupport::LogAt(1, [&] { EXPECT_EQ(CodeOf([&] { POINT_set_surface_uv_values(point, inside); }), 0); });
    POINT_ask_surface_uv_values(point, values);
    EXPECT_DOUBLE_EQ(values[0], 0.125);
    EXPECT_DOUBLE_EQ(values[1], 0.25);

    // One scalar without expression: both scalars take their values directly,
    // the expression's formula untouched (a smart scalar so written is an
    // assertion when checking; its next update recomputes it).
    for (const bool uPlain : {true, false}) {
        const tag_t expression = ExpressionScalar("0.5");
        const tag_t mixed = POINT_create_on_surface(part, kNow, face, uPlain ? Scalar(0.5) : expression,
                                                    uPlain ? expression : Scalar(0.5));
        testsupport::LogAt(0, [&] { POINT_set_surface_uv_values(mixed, inside); });
        POINT_ask_surface_uv_values(mixed, values);
        EXPECT_DOUBLE_EQ(values[0], 0.125) << uPlain;
        EXPECT_DOUBLE_EQ(values[1], 0.25) << uPlain;
        EXPECT_STREQ(EXP_ask_formula_of_exp_tag(SCALAR_ask_exp(expression)), "0.5") << uPlain;
    }

    // Values that are not finite, and points of another kind, change nothing.
    const double notFinite[2] = {testsupport::kNaN, 0.5};
    EXPECT_EQ(CodeOf([&] { POINT_set_surface_uv_values(plain, notFinite); }), POINT_ERR_INVALID_INPUT);
    POINT_ask_surface_uv_values(plain, values);
    EXPECT_EQ(values[0], 0.5);
    EXPECT_EQ(CodeOf([&] { POINT_set_surface_uv_values(point, notFinite); }), POINT_ERR_INVALID_INPUT);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(expressions[0]), "0.125000");
    const tag_t plainPoint = POINT__create(part, -1);
    EXPECT_EQ(CodeOf([&] { POINT_set_surface_uv_values(plainPoint, outside); }), POINT_ERR_INVALID_INPUT);
}

TEST_F(PointsOnFaces, ExpressionsAndScalarsOfAPoint) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t point = POINT_create_on_surface(part, kNow, face, Scalar(0.25), ExpressionScalar("0.5"));
    tag_t before[2];
    POINT_ask_uv_param_exp(point, before);
    EXPECT_EQ(before[0], NULL_TAG);
    POINT_on_surface_create_expressions(point, kNow);
    tag_t after[2];
    POINT_ask_uv_param_exp(point, after);
    ASSERT_NE(after[0], NULL_TAG);
    EXPECT_EQ(after[1], before[1]);  // the expression it had is kept
    const std::string name = EXP_ask_name_of_exp_tag(after[0]);
    EXPECT_EQ(name.substr(name.size() - 2), "_u");
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(after[0]), 0.25);
    // Without expressions both get one, u then v, each of its own name and
    // driving a scalar of no dimension.
    const tag_t bare = POINT_create_on_surface(part, kNow, face, Scalar(0.25), Scalar(0.75));
    POINT_on_surface_create_expressions(bare, kNow);
    tag_t made[2];
    POINT_ask_uv_param_exp(bare, made);
    tag_t bareFace = NULL_TAG, scalars[2] = {NULL_TAG, NULL_TAG};
    POINT_ask_surface_parms(bare, &bareFace, &scalars[0], &scalars[1]);
    const char* const suffixes[2] = {"_u", "_v"};
    const double values[2] = {0.25, 0.75};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(made[i], NULL_TAG) << i;
        const std::string madeName = EXP_ask_name_of_exp_tag(made[i]);
        EXPECT_EQ(madeName.substr(madeName.size() - 2), suffixes[i]);
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(made[i]), values[i]);
        EXPECT_EQ(SCALAR_ask_dimensionality(scalars[i]), 0) << i;
    }

    // Replaced scalars drive the point at the next update; a null one is kept.
    const tag_t vBefore = Definition(point)->GetV();
    const tag_t replacing[2] = {Scalar(1.0), NULL_TAG};
    POINT_on_surface_replace_scalars(point, replacing);
    ASSERT_EQ(UPDATE_do_update(), 0);
    const Math::Point3 expected = CylinderPoint(1.0, 0.5);
    ExpectNear3(PositionOf(point).data(), expected.x, expected.y, expected.z, kTol);
    tag_t onFace = NULL_TAG, su = NULL_TAG, sv = NULL_TAG;
    POINT_ask_surface_parms(point, &onFace, &su, &sv);
    EXPECT_EQ(onFace, face);
    EXPECT_EQ(su, replacing[0]);
    EXPECT_EQ(sv, vBefore);
    const tag_t replacingV[2] = {NULL_TAG, Scalar(0.0)};
    POINT_on_surface_replace_scalars(point, replacingV);
    ASSERT_EQ(UPDATE_do_update(), 0);
    POINT_ask_surface_parms(point, &onFace, &su, &sv);
    EXPECT_EQ(su, replacing[0]);
    EXPECT_EQ(sv, replacingV[1]);
    const Math::Point3 atStart = CylinderPoint(1.0, 0.0);
    ExpectNear3(PositionOf(point).data(), atStart.x, atStart.y, atStart.z, kTol);
    const tag_t notScalar[2] = {face, NULL_TAG};
    EXPECT_EQ(CodeOf([&] { POINT_on_surface_replace_scalars(point, notScalar); }), 660008);
    EXPECT_EQ(Definition(point)->GetU(), replacing[0]);
}

// The direction of a point on a face is the face's normal there, on the same
// scalars, so that it moves with the point. A point lacking its face or a scalar
// makes none, and one of a part that is not fully loaded is refused.
TEST_F(PointsOnFaces, DirectionIsTheFaceNormalAtThePoint) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t u = Scalar(0.5);
    const tag_t point = POINT_create_on_surface(part, kNow, face, u, Scalar(0.5));
    // Without its face, or either scalar, a point makes no direction.
    for (const int missing : {0, 1, 2}) {
        POINT_on_surface_parms* lacking = Definition(
            POINT_create_on_surface(part, SO_update_dont_update, face, Scalar(0.5), Scalar(0.5)));
        if (missing == 0) lacking->SetFace(NULL_TAG);
        if (missing == 1) lacking->SetU(NULL_TAG);
        if (missing == 2) lacking->SetV(NULL_TAG);
        EXPECT_EQ(lacking->create_direction(kNow), NULL_TAG) << missing;
        Math::Point3 at;
        EXPECT_EQ(lacking->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed) << missing;
    }
    // A part that is not fully loaded gets no direction.
    PART_set_partially_loaded(part, true);
    EXPECT_EQ(testsupport::RaisedText(641097, [&] { Definition(point)->create_direction(kNow); }),
              "Cannot create direction in " + std::to_string(part));
    PART_set_partially_loaded(part, false);
    const tag_t direction = Definition(point)->create_direction(kNow);
    ASSERT_NE(direction, NULL_TAG);
    // The face's own normal at the point, not flipped.
    const Math::Vector3 normal = DIRR_ask_direction(direction);
    const double middle = 0.5 * kPi / 2, along = 0.015;  // the face parameters of (0.5, 0.5)
    double evaluated[9], faceNormal[3];
    int error = 0;
    pxeval2(&face, &middle, &along, 1, 0, 1, nullptr, evaluated, faceNormal, &error);
    ASSERT_EQ(error, 0);
    ExpectNear3(normal, faceNormal[0], faceNormal[1], faceNormal[2], 1e-9);
    SCALAR_set_double(u, 0.0);
    UPDATE_log_entity_changed(u);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_NEAR(std::abs(DIRR_ask_direction(direction).x), 1.0, 1e-9);
}

// A point of an assembly's transform whose face lies outside the transform's
// source part is seen saved-as, and its references may move to the context's
// source instance only (the face reference, not a scalar).
TEST_F(PointsOnFaces, SaveAsAndReassociationThroughThePointsTransform) {
    testsupport::TestTransforms xforms;
    testsupport::ScratchPart inch{"points_on_faces_inch.prt", PART_UNITS_INCHES};
    testsupport::ScratchPart assembly{"ip_points_face_assy.prt"};
    tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    tag_t xform = xforms.NewXform(assembly.Tag(), part);
    xforms[xform].sourceInstance = instance;
    const tag_t face = testsupport::QuarterCylinderFace(inch.Tag());
    ASSERT_NE(face, NULL_TAG);
    // Not evaluated: what is asked here reads the definition only.
    auto onFace = [&] { return POINT_create_on_surface(part, SO_update_dont_update, face, Scalar(0.5), Scalar(0.5)); };
    const tag_t elsewhere = onFace();
    testsupport::NewLinked(assembly.Tag(), {{elsewhere, xform}});
    const tag_t unlinked = onFace();
    auto* parms = static_cast<POINT_on_surface_parms*>(SO_ask_parms(elsewhere));

    testsupport::ExpectSaveAsNamesOnlyTheMovedParent(SO_ask_parms(unlinked), static_cast<SO_parms*>(parms), face,
                                                     instance);

    OM::Object* point = TAG_ask_pointer_of_tag(elsewhere);
    OM::Object* other = TAG_ask_pointer_of_tag(instance);
    EXPECT_TRUE(parms->can_reference_be_reassociated(point, 5, false, instance));  // its own point
    EXPECT_FALSE(parms->can_reference_be_reassociated(point, 0, false, xform));
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, false, instance));   // the face reference
    EXPECT_FALSE(parms->can_reference_be_reassociated(other, 1, false, instance));  // the u scalar
}

// The older point evaluates the face at the scalars' values as the face's own
// parameters (here the angle and the kernel length along the axis).
TEST_F(PointsOnFaces, OlderPointEvaluatesAtRawParameters) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t scalars[2] = {Scalar(kPi / 6), Scalar(0.015)};
    const tag_t point = POINT_create_on_surf(part, kNow, face, scalars);
    const Math::Point3 expected = CylinderPoint(1.0 / 3, 0.5);
    ExpectNear3(PositionOf(point).data(), expected.x, expected.y, expected.z, kTol);
    EXPECT_FALSE(POINT_is_on_surface(point));
    tag_t onFace = NULL_TAG, read[2] = {NULL_TAG, NULL_TAG};
    POINT_ask_on_surf(point, &onFace, read);
    EXPECT_EQ(onFace, face);
    EXPECT_EQ(read[0], scalars[0]);
    EXPECT_EQ(read[1], scalars[1]);

    // The questions of the newer point answer 0 for it, and its own question
    // leaves the outputs of a newer point as they were.
    tag_t newerFace = 7, newer[2] = {7, 7}, expressions[2] = {7, 7};
    double values[2] = {7, 7};
    POINT_ask_surface_parms(point, &newerFace, &newer[0], &newer[1]);
    POINT_ask_surface_uv_values(point, values);
    POINT_ask_uv_param_exp(point, expressions);
    EXPECT_EQ(std::vector<tag_t>({newerFace, newer[0], newer[1], expressions[0], expressions[1]}),
              std::vector<tag_t>(5, NULL_TAG));
    EXPECT_EQ(std::vector<double>(values, values + 2), std::vector<double>(2, 0.0));
    const tag_t onSurface = POINT_create_on_surface(part, kNow, face, scalars[0], scalars[1]);
    tag_t untouched[2] = {7, 7}, untouchedFace = 7;
    POINT_ask_on_surf(onSurface, &untouchedFace, untouched);
    EXPECT_EQ(std::vector<tag_t>({untouchedFace, untouched[0], untouched[1]}), std::vector<tag_t>(3, 7));
}

// A face of the analysis application gets that application's point, made from
// the same arguments; nothing is made here.
TEST_F(PointsOnFaces, AnalysisApplicationFaceMakesItsOwnPoint) {
    static struct {
        tag_t part, face, u, v;
        SO_update_option_t option;
    } received;
    CAEGEOM_UTILITY_funcs_s table{};
    table.point_create_on_surface = [](tag_t p, SO_update_option_t option, tag_t face, tag_t u, tag_t v) -> tag_t {
        received = {p, face, u, v, option};
        return 5100;
    };
    const tag_t caeFace = POINT__create(part, CAE_POINT_parmsClassId);
    SO_update_called_from_create(caeFace, SO_update_dont_update);
    const tag_t u = Scalar(0.25), v = Scalar(0.75);
    const std::size_t objects = OM_ask_object_count();
    CAEGEOM_UTILITY_register_funcs(table);
    const tag_t made = POINT_create_on_surface(part, SO_update_after_modeling, caeFace, u, v);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(made, 5100u);
    EXPECT_EQ(received.part, part);
    EXPECT_EQ(received.face, caeFace);
    EXPECT_EQ(received.u, u);
    EXPECT_EQ(received.v, v);
    EXPECT_EQ(received.option, SO_update_after_modeling);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

TEST_F(PointsOnFaces, Refusals) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t s = Scalar(0.5);
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_EQ(CodeOf([&] { POINT_create_on_surface(part, kNow, NULL_TAG, s, s); }), POINT_ERR_INVALID_INPUT);
    // A tag that is no entity (an expression) is no face, for either creator;
    // nothing is made.
    const tag_t expression = EXP_create_system_exp_tag(part, "0.5");
    const std::size_t objects = OM_ask_object_count();
    const tag_t pair[2] = {s, s};
    EXPECT_EQ(CodeOf([&] { POINT_create_on_surface(part, kNow, expression, s, s); }), POINT_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { POINT_create_on_surf(part, kNow, expression, pair); }), POINT_ERR_INVALID_INPUT);
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_EQ(CodeOf([&] { POINT_create_on_surface(part, kNow, face, face, s); }), 660008);
    // Made without update, nothing evaluates the scalars: the creators refuse them.
    const tag_t wrongV[2] = {s, face};
    EXPECT_EQ(CodeOf([&] { POINT_create_on_surface(part, SO_update_dont_update, face, s, face); }), 660008);
    EXPECT_EQ(CodeOf([&] { POINT_create_on_surf(part, SO_update_dont_update, face, wrongV); }), 660008);
    // A face without surface fails the point's evaluation with its name.
    const std::string text = testsupport::RaisedText(POINT_ERR_NO_SURFACE,
                                                     [&] { POINT_create_on_surface(part, kNow, line, s, s); });
    EXPECT_NE(text.find("cannot get surface of"), std::string::npos) << text;
    const tag_t both[2] = {s, s};
    EXPECT_EQ(CodeOf([&] { POINT_create_on_surf(part, kNow, line, both); }), POINT_ERR_FACE_EVALUATION);
}

// The face is what the definition extracts from and what the navigator shows; a
// datum plane without a surface fails the point's update quietly (it keeps its
// place), where any other entity without one raises.
TEST_F(PointsOnFaces, ExtractedFaceNavigatorAndDatumPlaneWithoutSurface) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t point = POINT_create_on_surface(part, kNow, face, Scalar(0.25), Scalar(0.5));
    testsupport::ExpectDefiningData(Definition(point), face, NULL_TAG);
    OM::Object* folder = testsupport::EmptyNavigatorFolder(part);
    Definition(point)->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{face});

    const tag_t bare = testsupport::TypedEntity<197>::Create(part, 7);
    const tag_t onBare = POINT_create_on_surface(part, kNow, bare, Scalar(0.25), Scalar(0.5));
    EXPECT_EQ(SO_ask_last_update_status(onBare), SO_update_failed);
    Math::Point3 at;
    EXPECT_EQ(Definition(onBare)->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed);
}

// A copy stands on the copy of its face (from the paste's map) with the copied
// scalars; without a copy of the face it fails with the code the paste knows.
TEST_F(PointsOnFaces, CopiesTakeTheCopiedFace) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    const tag_t u = Scalar(0.5), v = Scalar(0.5);
    const tag_t point = POINT_create_on_surface(part, kNow, face, u, v);
    const tag_t faceCopy = BlockTopFace();
    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), face, faceCopy);
    tag_t copies[2] = {NULL_TAG, NULL_TAG};
    ASSERT_EQ(CMCP_copy_object(closure, u, &copies[0]), 0);
    ASSERT_EQ(CMCP_copy_object(closure, v, &copies[1]), 0);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, point, &copy), 0);
    tag_t onFace = NULL_TAG, su = NULL_TAG, sv = NULL_TAG;
    POINT_ask_surface_parms(copy, &onFace, &su, &sv);
    EXPECT_EQ(onFace, faceCopy);
    EXPECT_EQ(su, copies[0]);
    UPDATE_log_entity_to_update(copy);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(copy).data(), 5, 5, 10, kTol);
    CMCP_delete_closure(closure);

    // A face of another part: without references into other parts the copy
    // keeps the source's face even where the map holds a copy of it; with them
    // the map decides.
    testsupport::ScratchPart other{"points_on_faces_other.prt"};
    CONTEXT_set_work_part(part);
    const tag_t foreignFace = testsupport::QuarterCylinderFace(other.Tag());
    const tag_t onForeign = POINT_create_on_surface(part, kNow, foreignFace, u, v);
    for (const bool interpart : {false, true}) {
        closure = CMCP_create_closure(interpart);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), foreignFace, faceCopy);
        ASSERT_EQ(CMCP_copy_object(closure, onForeign, &copy), 0) << interpart;
        POINT_ask_surface_parms(copy, &onFace, &su, &sv);
        EXPECT_EQ(onFace, interpart ? faceCopy : foreignFace) << interpart;
        CMCP_delete_closure(closure);
    }

    closure = CMCP_create_closure(false);
    EXPECT_EQ(CMCP_copy_object(closure, point, &copy), POINT_ERR_COPY);
    const auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, POINT_ERR_COPY_NO_FACE);
    EXPECT_EQ(failures.back().object, point);
    CMCP_delete_closure(closure);
}

// ---- Projections ------------------------------------------------------------------------------

struct Projection {
    bool hit;
    double point[3];
    double uv[2];
};

using Projector = bool (*)(POINT_surface_data_s*, const double*, const double*, double*, double*);

Projection Project(Projector project, POINT_surface_data_s* data, Math::Point3 from, Math::Vector3 along) {
    Projection p{};
    p.hit = project(data, from.data(), along.data(), p.point, p.uv);
    return p;
}

class ProjectionsOntoFaces : public PointsOnFaces {};

// Along a direction on the quarter cylinder: the first hit inside the face; a
// line pointing away is tried the other way; a first hit outside the face (on
// the rest of the cylinder) is a try that finds nothing, so the line is tried
// the other way; a line that meets no part of the face answers false, cleared.
TEST_F(ProjectionsOntoFaces, AlongADirectionWithTheReversedSecondTry) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    POINT_surface_data_s* data = POINT_init_surface_data(face);
    ASSERT_NE(data, nullptr);
    const double r = 20 * std::sqrt(0.5);
    // Two points of the face at 15 and 75 degrees: the line from the first to the
    // second meets the face at both; the first hit is the point itself.
    const Math::Point3 at15{20 * std::cos(kPi / 12), 20 * std::sin(kPi / 12), 15},
        at75{20 * std::cos(5 * kPi / 12), 20 * std::sin(5 * kPi / 12), 15};
    const struct {
        Math::Point3 from;
        Math::Vector3 along;
        bool hit;
        Math::Point3 expected;
    } cases[] = {
        {at15, {at75.x - at15.x, at75.y - at15.y, 0}, true, at15},  // from a point of the face
        {{30, 0, 15}, {-1, 0, 0}, true, {20, 0, 15}},               // towards the face
        {{30, 0, 15}, {2, 0, 0}, true, {20, 0, 15}},                // away from it
        {{5, 5, 15}, {-1, -1, 0}, true, {r, r, 15}},                // first hit behind the axis, outside
        {{0, 0, 40}, {1, 1, 0}, false, {0, 0, 0}},                  // beyond the face's length
        {{-30, 10, 15}, {0, -1, 0}, false, {0, 0, 0}},              // only the other quarters
        {{2e6, 0, 15}, {-1, 0, 0}, false, {0, 0, 0}},               // beyond the line's 1000 kernel lengths
    };
    for (const auto& c : cases) {
        const Projection p = Project(POINT_project_to_surface, data, c.from, c.along);
        SCOPED_TRACE(testing::Message() << c.from.x << " " << c.from.y);
        EXPECT_EQ(p.hit, c.hit);
        ExpectNear3(p.point, c.expected.x, c.expected.y, c.expected.z, 1e-7);
    }
    const Projection p = Project(POINT_project_to_surface, data, {5, 5, 15}, {-1, -1, 0});
    EXPECT_NEAR(p.uv[0], kPi / 4, 1e-9);
    EXPECT_NEAR(p.uv[1], 0.015, 1e-9);
    // A zero direction, values that are not finite and no context answer false.
    EXPECT_FALSE(Project(POINT_project_to_surface, data, {5, 5, 15}, {0, 0, 0}).hit);
    EXPECT_FALSE(Project(POINT_project_to_surface, data, {testsupport::kNaN, 5, 15}, {1, 0, 0}).hit);
    EXPECT_FALSE(Project(POINT_project_to_surface, nullptr, {5, 5, 15}, {1, 0, 0}).hit);
    // Each projection answers such input false with its outputs cleared.
    for (Projector project :
         {POINT_project_to_surface, POINT_project_to_closest_on_surface, POINT_project_to_surface_boundary}) {
        const double from[3] = {5, 5, 15}, zero[3] = {0, 0, 0};
        double out[3] = {7, 7, 7}, uv[2] = {7, 7};
        EXPECT_FALSE(project(data, from, zero, out, uv));
        EXPECT_EQ(std::vector<double>(out, out + 3), std::vector<double>(3, 0.0));
        EXPECT_EQ(std::vector<double>(uv, uv + 2), std::vector<double>(2, 0.0));
        // A missing position, direction or output answers false too.
        const double along[3] = {-1, -1, 0};
        EXPECT_FALSE(project(data, nullptr, along, out, uv));
        EXPECT_FALSE(project(data, from, nullptr, out, uv));
        EXPECT_FALSE(project(data, from, along, nullptr, uv));
        EXPECT_FALSE(project(data, from, along, out, nullptr));
    }
    POINT_free_surface_data(data);
}

// When the line misses, the face point nearest to the line, if it lies inside.
TEST_F(ProjectionsOntoFaces, NearestFacePointToALineThatMisses) {
    const tag_t face = testsupport::QuarterCylinderFace(part);
    POINT_surface_data_s* data = POINT_init_surface_data(face);
    ASSERT_NE(data, nullptr);
    // A horizontal line passing the cylinder at 35.36 from its axis, nearest
    // to it in the direction (1, 1): the face point at 45 degrees.
    const double r = 20 * std::sqrt(0.5);
    const Projection near = Project(POINT_project_to_closest_on_surface, data, {25, 25, 12}, {1, -1, 0});
    EXPECT_TRUE(near.hit);
    ExpectNear3(near.point, r, r, 12, 1e-6);
    EXPECT_NEAR(near.uv[0], kPi / 4, 1e-6);  // the face parameters of that point
    EXPECT_NEAR(near.uv[1], 0.012, 1e-9);
    EXPECT_FALSE(Project(POINT_project_to_surface, data, {25, 25, 12}, {1, -1, 0}).hit);
    // Nearest in the direction (-1, -1): on the cylinder, not on the face.
    const Projection away = Project(POINT_project_to_closest_on_surface, data, {-25, -25, 12}, {1, -1, 0});
    EXPECT_FALSE(away.hit);
    ExpectNear3(away.point, 0, 0, 0, 0);
    POINT_free_surface_data(data);
}

// The boundary point nearest to the line, with its face parameters; the line
// reaches as far behind the point as ahead of it (millimetre and inch parts).
TEST_F(ProjectionsOntoFaces, NearestBoundaryPoint) {
    const tag_t face = BlockTopFace();
    ASSERT_NE(face, NULL_TAG);
    POINT_surface_data_s* data = POINT_init_surface_data(face);
    ASSERT_NE(data, nullptr);
    const Projection up = Project(POINT_project_to_surface_boundary, data, {15, 5, 10}, {0, 0, 1});
    EXPECT_TRUE(up.hit);
    ExpectNear3(up.point, 10, 5, 10, 1e-7);
    double evaluated[9];  // the point and its two derivatives
    int error = 0;
    pxeval2(&face, &up.uv[0], &up.uv[1], 1, 0, 0, nullptr, evaluated, nullptr, &error);
    ASSERT_EQ(error, 0);
    ExpectNear3(evaluated, 10, 5, 10, 1e-7);
    // Far behind the point: the line is centred on it, so it still reaches.
    const Projection behind = Project(POINT_project_to_surface_boundary, data, {5, -3, 5e5}, {0, 0, 1});
    EXPECT_TRUE(behind.hit);
    ExpectNear3(behind.point, 5, 0, 10, 1e-6);
    POINT_free_surface_data(data);
}

// The containment test: a box face with one loop takes its uv box widened by
// the margin; a face that is not its box asks the kernel.
TEST_F(ProjectionsOntoFaces, ContainmentOfUvPairs) {
    const tag_t face = BlockTopFace();
    POINT_surface_data_s* data = POINT_init_surface_data(face);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->isBox);
    ASSERT_EQ(data->loopCount, 1);
    const double* box = data->uvBox.param;
    const double justOutside[2] = {box[2] + 5e-11, box[1]};
    const double outside[2] = {box[2] + 2e-10, box[1]};
    const double middle[2] = {(box[0] + box[2]) / 2, (box[1] + box[3]) / 2};
    EXPECT_TRUE(POINT_surface_data_contains(data, justOutside));
    EXPECT_FALSE(POINT_surface_data_contains(data, outside));
    EXPECT_TRUE(POINT_surface_data_contains(data, middle));
    data->isBox = false;  // the kernel's test agrees inside and well outside
    EXPECT_TRUE(POINT_surface_data_contains(data, middle));
    const double far[2] = {box[2] + (box[2] - box[0]), box[1]};
    EXPECT_FALSE(POINT_surface_data_contains(data, far));
    POINT_free_surface_data(data);
    // The round cap of a cylinder is not its uv box: a corner of the box lies
    // outside the face, its middle inside.
    const int cylinder = testsupport::TurnedCylinder(0.01, 0.02, 0);
    PX_create_body_entities(part, cylinder);
    POINT_surface_data_s* cap = POINT_init_surface_data(pxlook(testsupport::FaceOfClass(cylinder, TK_CLASS_plane)));
    ASSERT_NE(cap, nullptr);
    ASSERT_FALSE(cap->isBox);
    ASSERT_EQ(cap->loopCount, 1);
    const double* capBox = cap->uvBox.param;
    const double corner[2] = {capBox[0] + 1e-6, capBox[1] + 1e-6};
    const double centre[2] = {(capBox[0] + capBox[2]) / 2, (capBox[1] + capBox[3]) / 2};
    EXPECT_FALSE(POINT_surface_data_contains(cap, corner));
    EXPECT_TRUE(POINT_surface_data_contains(cap, centre));
    POINT_free_surface_data(cap);
}

// Contexts: none for face 0 or an entity without kernel face; projections make
// and delete their kernel lines and curves, leaving the kernel as it was.
TEST_F(ProjectionsOntoFaces, ContextsAndKernelEntitiesAreReleased) {
    // Face 0 has no context, quietly; releasing no context is nothing.
    EXPECT_EQ(testsupport::LogAt(0, [&] { EXPECT_EQ(POINT_init_surface_data(NULL_TAG), nullptr); }), "");
    POINT_free_surface_data(nullptr);
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const std::string noted = testsupport::LogAt(0, [&] { EXPECT_EQ(POINT_init_surface_data(line), nullptr); });
    EXPECT_NE(noted.find("Unable to find Tavrid face from surface " + std::to_string(line)), std::string::npos)
        << noted;
    const tag_t face = testsupport::QuarterCylinderFace(part);
    POINT_surface_data_s* data = POINT_init_surface_data(face);
    const int before = TK_SESSION_ask_entity_count();
    for (Projector project :
         {POINT_project_to_surface, POINT_project_to_closest_on_surface, POINT_project_to_surface_boundary})
        for (Math::Point3 from : {Math::Point3{30, 0, 15}, Math::Point3{-25, -25, 12}})
            Project(project, data, from, {1, -1, 0});
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);
    POINT_free_surface_data(data);
}

}  // namespace
