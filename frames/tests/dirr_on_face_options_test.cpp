// Directions on faces by option: the u and v derivatives, the normal and the
// sections of a cylinder face, evaluated and recomputed for older directions;
// what the creators refuse before making anything; the section rules and the
// errors of an evaluation; the at-point direction before its first evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/es_line.h"
#include "dirr_on_face_fixture.h"
#include "points/point_extract.h"

namespace {

// A quarter of the cylinder of radius 20 mm about Z (u the angle from X in
// [0, pi/2], v the height in [0, 30] mm) at the fractions (0.25, 0.5) of its box:
// the point (20 cos a, 20 sin a, 15) with a = pi/8.
const double kAngle = M_PI / 8, kC = std::cos(kAngle), kS = std::sin(kAngle);

}  // namespace

// Each option at fractions of the box, evaluated and recomputed for an older
// direction alike: du along the circle, dv along the axis, the normal radial, a
// section at 30 degrees du turned towards n x du (here the axis). Asked before
// any update, or without one of its scalars, the recomputation answers the
// stored vector.
TEST_F(DirectionsOnFaces, EachOptionOnACylinderAtFractionsOfItsBox) {
    const tag_t barrel = PX_create_solid_entity(Part(), CylinderKernelFace({{0, 0, 1}}));
    const double c30 = std::cos(M_PI / 6), s30 = 0.5;
    struct Case {
        int option;
        tag_t sdir;
        Vector3 expected;
    };
    const Case cases[] = {
        {DIRR_ON_SURF_U, NULL_TAG, {-kS, kC, 0}},
        {DIRR_ON_SURF_V, NULL_TAG, {0, 0, 1}},
        {DIRR_ON_SURF_NORMAL, NULL_TAG, {kC, kS, 0}},
        {DIRR_ON_SURF_SECTION, Scalar(30), {-c30 * kS, c30 * kC, s30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const tag_t uv[2] = {Scalar(0.25), Scalar(0.5)};
        const tag_t dirr = DIRR_create_on_surf(Part(), SO_update_within_modeling, barrel, uv, false, c.option, c.sdir,
                                               false);
        ExpectNear3(DIRR_ask_point(dirr), 20 * kC, 20 * kS, 15, kClose);
        ExpectNear3(DIRR_ask_direction(dirr), c.expected.x, c.expected.y, c.expected.z, kClose);
        ExpectNear3(DIRR_ask_surf_direction(dirr), c.expected.x, c.expected.y, c.expected.z, kClose);
    }

    // On a sphere the v direction turns with v as well: recomputed, it is the
    // evaluated one at the same fractions.
    const tag_t sphere = FacesOfBody(testsupport::SolidSphereMm(10)).front();
    const tag_t onSphere[2] = {Scalar(0.25), Scalar(0.7)};
    const tag_t alongV = DIRR_create_on_surf(Part(), SO_update_within_modeling, sphere, onSphere, false, DIRR_ON_SURF_V,
                                             NULL_TAG, false);
    const Vector3 evaluated = DIRR_ask_direction(alongV);
    EXPECT_GT(std::abs(evaluated.z), 0.1);
    EXPECT_LT(std::abs(evaluated.z), 0.99);
    ExpectNear3(DIRR_ask_surf_direction(alongV), evaluated.x, evaluated.y, evaluated.z, kClose);

    // Without its u scalar the recomputation keeps the stored vector rather than
    // reading a parameter.
    const tag_t uv[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t dirr = DIRR_create_on_surf(Part(), SO_update_within_modeling, barrel, uv, false, DIRR_ON_SURF_U,
                                           NULL_TAG, false);
    const Vector3 stored = DIRR_ask_direction(dirr);
    static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr))->SetUvElem(0, NULL_TAG);
    ExpectNear3(DIRR_ask_surf_direction(dirr), stored.x, stored.y, stored.z, kClose);
}

// The section rules at the middle of the square sheet (normal +Z): a direction
// defined by a plane gives n x d (the plane's cut through the tangent plane); any
// other smart direction is projected into the tangent plane, (n x d) x n.
TEST_F(DirectionsOnFaces, SectionsByPlaneAndByOtherDirections) {
    const tag_t face = SquareSheet();
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t datum = DPLANE_create_doubles(Part(), SO_update_within_modeling, {0, 0, 0},
                                              MTX3_s{{1, 0, 0, 0, 0, 1, 0, -1, 0}});
    const tag_t byPlane = DIRR_create_plane(Part(), SO_update_within_modeling, datum, false);
    const Vector3 d = DIRR_ask_direction(byPlane);
    const Vector3 cut = DIRR_ask_direction(DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false,
                                                               DIRR_ON_SURF_SECTION, byPlane, false));
    // n x d for n = +Z.
    ExpectNear3(cut, -d.y, d.x, 0, kClose);

    const double ends[6] = {0, 0, 0, 10, 10, 10};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(Part(), ends, &line);
    const tag_t slanted = DIRR_create_on_curve(Part(), SO_update_within_modeling, line, Scalar(0.5),
                                               DIRR_ON_CURVE_TANGENT, false);
    ASSERT_TRUE(SO_is_so(slanted));
    const Vector3 projected = DIRR_ask_direction(DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle,
                                                                     false, DIRR_ON_SURF_SECTION, slanted, false));
    ExpectNear3(projected, std::sqrt(0.5), std::sqrt(0.5), 0, kClose);
}

// The creators refuse, before anything is made and also when the direction would
// not be evaluated yet: an option outside 0 to 3 (1520038), a section without
// its input (internal "Option 3 is not valid") or with one that is neither a
// direction nor a scalar (internal "Section ... is not valid"). A section input
// given with another option is not kept.
TEST_F(DirectionsOnFaces, CreatorsRefuseAnUnknownOptionOrSection) {
    const tag_t face = SquareSheet();
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t point = PlainPoint(10, 20, 5);
    const std::function<tag_t(int, tag_t)> creators[] = {
        [&](int option, tag_t sdir) {
            return DIRR_create_on_surf(Part(), SO_update_dont_update, face, middle, false, option, sdir, false);
        },
        [&](int option, tag_t sdir) {
            return DirectionOnSurfaceAtPointParms::CreateDirection(Part(), SO_update_dont_update, point, face, option,
                                                                   sdir, false);
        },
    };
    struct Case {
        int option;
        tag_t sdir;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {-1, NULL_TAG, 1520038, "Option -1 is not valid"},
        {4, Scalar(30), 1520038, "Option 4 is not valid"},
        {DIRR_ON_SURF_SECTION, NULL_TAG, Error::kInternalErrorCode, "Option 3 is not valid"},
        {DIRR_ON_SURF_SECTION, point, Error::kInternalErrorCode, "is not valid"},
    };
    for (const auto& create : creators) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const std::size_t objects = OM_ask_object_count();
            const std::string text = testsupport::RaisedText(c.code, [&] { create(c.option, c.sdir); });
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
            if (c.sdir == point) {
                EXPECT_NE(text.find("Section"), std::string::npos) << text;
            }
            EXPECT_EQ(OM_ask_object_count(), objects);
        }
        tag_t sdir = 1;
        DIRR_ask_on_surf_section(create(DIRR_ON_SURF_NORMAL, Scalar(30)), &sdir);
        EXPECT_EQ(sdir, NULL_TAG);
    }
}

// An evaluation refuses an option outside 0 to 3 (1520038), a section without
// its input (internal "Option 3 is not valid") and a section input of another
// kind (internal "Section ... is not valid"): a definition changed after it was
// made, as one stored by another version may be.
TEST_F(DirectionsOnFaces, AnEvaluationRefusesAnUnknownOptionOrSection) {
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t dirr = DIRR_create_on_surf(Part(), SO_update_within_modeling, SquareSheet(), middle, false,
                                           DIRR_ON_SURF_SECTION, Scalar(90), false);
    auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr));
    const tag_t point = PlainPoint(1, 2, 3);
    struct Case {
        int option;
        tag_t sdir;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {7, NULL_TAG, 1520038, "Option 7 is not valid"},
        {DIRR_ON_SURF_SECTION, NULL_TAG, Error::kInternalErrorCode, "Option 3 is not valid"},
        {DIRR_ON_SURF_SECTION, point, Error::kInternalErrorCode, "Section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        parms->SetOption(c.option);
        parms->SetSdir(c.sdir);
        const std::string text = testsupport::RaisedText(c.code, [&] { parms->update_so(SO_update_mode_normal); });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
}

// The direction at a point starts with its scalars at 0.5 and 0.5 and on the
// face its point is attached to, whatever face it was given; each evaluation
// takes that face again and writes the point's parameters into the scalars.
TEST_F(DirectionsOnFaces, AtAPointBeforeAndAtItsEvaluations) {
    const tag_t given = SquareSheet(), attached = SquareSheet();
    // An extracted point (no transform) of a point on a face is attached to that face.
    const tag_t onFace = POINT_create_on_surface(Part(), SO_update_within_modeling, attached, Scalar(0.2), Scalar(0.6));
    const tag_t point = POINT_create_extract(Part(), SO_update_within_modeling, onFace, NULL_TAG);
    ASSERT_NE(point, NULL_TAG);
    const tag_t dirr = DirectionOnSurfaceAtPointParms::CreateDirection(Part(), SO_update_dont_update, point, given,
                                                                       DIRR_ON_SURF_NORMAL, NULL_TAG, false);
    tag_t face = NULL_TAG, uv[2] = {NULL_TAG, NULL_TAG};
    DIRR_ask_on_surface(dirr, &face, uv);
    EXPECT_EQ(face, attached);
    EXPECT_EQ(SCALAR_ask_double(uv[0]), 0.5);
    EXPECT_EQ(SCALAR_ask_double(uv[1]), 0.5);

    auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr));
    parms->SetFace(given);
    ASSERT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    DIRR_ask_on_surface(dirr, &face, uv);
    EXPECT_EQ(face, attached);
    EXPECT_NEAR(SCALAR_ask_double(uv[0]), 0.01, 1e-12);
    EXPECT_NEAR(SCALAR_ask_double(uv[1]), 0.03, 1e-12);
    ExpectNear3(DIRR_ask_point(dirr), 10, 30, 0, kClose);
}

// A face whose kernel face is gone cannot be evaluated: the evaluation fails with
// 1520028, and the recomputed vector of an older direction is (0, 0, 0).
TEST_F(DirectionsOnFaces, AFaceThatCannotBeEvaluated) {
    int sheet = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.05, 0.05}}, &sheet),
              TK_ERROR_no_errors);
    PX_create_body_entities(Part(), sheet);
    const tag_t face = pxlook(testsupport::FacesOf(sheet).front());
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t dirr = DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false, DIRR_ON_SURF_U,
                                           NULL_TAG, false);
    ASSERT_EQ(TK_ENTITY_delete(1, &sheet), TK_ERROR_no_errors);
    EXPECT_EQ(CodeOf([&] { SO_ask_parms(dirr)->update_so(SO_update_mode_normal); }), 1520028);
    ExpectNear3(DIRR_ask_surf_direction(dirr), 0, 0, 0, 0);
}

// A point on a face whose parameters follow no expressions lends none: the
// direction's new expressions start from the direction's own values.
TEST_F(DirectionsOnFaces, ExpressionsFromAPointWithoutAnyStartFromTheDirectionsValues) {
    const tag_t face = SquareSheet();
    const tag_t point = POINT_create_on_surface(Part(), SO_update_within_modeling, face, Scalar(0.2), Scalar(0.6));
    const tag_t uv[2] = {Scalar(0.25), Scalar(0.75)};
    const tag_t dirr = DIRR_create_on_surf(Part(), SO_update_within_modeling, face, uv, false, DIRR_ON_SURF_U, NULL_TAG,
                                           false);
    DIRR_on_surf_create_expressions(point, dirr, SO_update_within_modeling);
    tag_t exps[2];
    DIRR_ask_surf_uv_param_exp(dirr, exps);
    ASSERT_NE(exps[0], NULL_TAG);
    ASSERT_NE(exps[1], NULL_TAG);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(exps[0]), "0.250000");
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(exps[1]), "0.750000");
}

// The direction at a point writes the point's parameters only into plain
// scalars: one made smart since keeps its own value, and the direction is taken
// at the point all the same.
TEST_F(DirectionsOnFaces, AtAPointASmartParameterScalarIsNotOverwritten) {
    const tag_t face = SquareSheet();
    const tag_t point = PlainPoint(10, 20, 5);
    const tag_t dirr = DirectionOnSurfaceAtPointParms::CreateDirection(Part(), SO_update_within_modeling, point, face,
                                                                       DIRR_ON_SURF_NORMAL, NULL_TAG, false);
    tag_t onFace = NULL_TAG, uv[2] = {NULL_TAG, NULL_TAG};
    DIRR_ask_on_surface(dirr, &onFace, uv);
    const tag_t smart = SCALAR_create_exp(Part(), SO_update_within_modeling, EXP_create_system_exp_tag(Part(), "0.04"),
                                          0);
    const tag_t replaced[2] = {smart, uv[1]};
    DIRR_on_surf_replace_scalars(dirr, replaced);
    Move(point, {30, 40, 1});
    UPDATE_log_entity_to_update(dirr);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(SCALAR_ask_double(smart), 0.04);
    EXPECT_NEAR(SCALAR_ask_double(uv[1]), 0.04, 1e-12);
    ExpectNear3(DIRR_ask_point(dirr), 30, 40, 0, kClose);
}
