// Directions on faces taken at a point, their parameters as values, scalars and
// expressions, the vector recomputed for older on-face directions, and the
// directions of faces as a whole: the axis that keeps its sense, the normal at
// the nearest face point and the normal of a plane.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dirr_on_face_fixture.h"

// At the point of the face nearest to a point: the normal, the u direction and
// a section 90 degrees from it, in absolute parameters written into the scalars
// on every evaluation; the direction follows the point through update, undo,
// save and load.
TEST_F(DirectionsOnFaces, AtAPointFollowingThePoint) {
    const tag_t face = SquareSheet();
    const tag_t point = PlainPoint(10, 20, 5);
    const tag_t normal = DirectionOnSurfaceAtPointParms::CreateDirection(Part(), SO_update_within_modeling, point, face,
                                                                         DIRR_ON_SURF_NORMAL, NULL_TAG, false);
    ExpectNear3(DIRR_ask_point(normal), 10, 20, 0, kClose);
    ExpectNear3(DIRR_ask_direction(normal), 0, 0, 1, kClose);
    EXPECT_TRUE(DIRR_is_using_absoluate_parameters(normal));
    tag_t onFace = NULL_TAG, uv[2] = {NULL_TAG, NULL_TAG};
    DIRR_ask_on_surface(normal, &onFace, uv);
    EXPECT_EQ(onFace, face);
    EXPECT_NEAR(SCALAR_ask_double(uv[0]), 0.01, 1e-12);  // no longer the 0.5 it was made with
    EXPECT_NEAR(SCALAR_ask_double(uv[1]), 0.02, 1e-12);
    const tag_t along = DirectionOnSurfaceAtPointParms::CreateDirection(Part(), SO_update_within_modeling, point, face,
                                                                        DIRR_ON_SURF_U, NULL_TAG, true);
    ExpectNear3(DIRR_ask_direction(along), -1, 0, 0, kClose);
    const tag_t section = DirectionOnSurfaceAtPointParms::CreateDirection(
        Part(), SO_update_within_modeling, point, face, DIRR_ON_SURF_SECTION, Scalar(90), false);
    ExpectNear3(DIRR_ask_direction(section), 0, 1, 0, kClose);
    tag_t sdir = NULL_TAG;
    DIRR_ask_on_surf_section(section, &sdir);
    EXPECT_NE(sdir, NULL_TAG);
    // A face that is no face is refused.
    EXPECT_EQ(CodeOf([&] {
                  DirectionOnSurfaceAtPointParms::CreateDirection(Part(), SO_update_within_modeling, point, Scalar(1),
                                                                  DIRR_ON_SURF_NORMAL, NULL_TAG, false);
              }),
              DIRR_ERR_INVALID_INPUT);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    Move(point, {40, 5, -3});
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(normal), 40, 5, 0, kClose);
    ExpectNear3(DIRR_ask_point(section), 40, 5, 0, kClose);
    OM_rollback_to_mark(mark);
    ExpectNear3(DIRR_ask_point(normal), 10, 20, 0, kClose);

    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG, found = NULL_TAG;
    RM_cycle_entities_by_type(loaded, DIRR_ENTITY_TYPE, &state);
    while (tag_t d = RM_next_entity_of_type(loaded, DIRR_ENTITY_TYPE, &state)) {
        int option = -1;
        if (DIRR_is_of_subclass(d, DirectionOnSurfaceAtPointParmsClassId) && DIRR_ask_on_surface_type(d, &option) &&
            option == DIRR_ON_SURF_NORMAL)
            found = d;
    }
    ASSERT_NE(found, NULL_TAG);
    const tag_t moved = static_cast<DirectionOnSurfaceAtPointParms*>(SO_ask_parms(found))->GetAtPoint();
    Move(moved, {30, 30, 1});
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(found), 30, 30, 0, kClose);
}

// Made without a face, the direction takes the face its point is attached to: a
// point on an open edge of a sheet is attached to the sheet's face.
TEST_F(DirectionsOnFaces, AtAPointWithoutAFaceTakesTheFaceThePointIsAttachedTo) {
    int sheet = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0, 0, 0.05, 0.05}}, &sheet),
              TK_ERROR_no_errors);
    PX_create_body_entities(Part(), sheet);
    const tag_t face = pxlook(testsupport::FacesOf(sheet).front());
    const tag_t edge = pxlook(testsupport::EdgesOf(sheet).front());
    const tag_t point = POINT_create_on_curve(Part(), SO_update_within_modeling, edge, Scalar(0.5), false);
    Point3 at;
    ES_ask_coordinates_of_point(point, at.data());
    const tag_t normal = DirectionOnSurfaceAtPointParms::CreateDirection(
        Part(), SO_update_within_modeling, point, NULL_TAG, DIRR_ON_SURF_NORMAL, NULL_TAG, false);
    tag_t onFace = NULL_TAG, uv[2] = {NULL_TAG, NULL_TAG};
    DIRR_ask_on_surface(normal, &onFace, uv);
    EXPECT_EQ(onFace, face);
    ExpectNear3(DIRR_ask_point(normal), at.x, at.y, 0, kClose);
    ExpectNear3(DIRR_ask_direction(normal), 0, 0, 1, kClose);
}

// Each direction that reads a face (on the face at fractions of its box, the
// face's axis, the normal at the face point nearest a point, the plane normal)
// follows its face through update and undo, still follows it after save and
// load, and a copy reads the faces the copy map gives it.
TEST_F(DirectionsOnFaces, FaceDirectionsFollowTheirFacesThroughUndoLoadAndCopy) {
    const tag_t sheet = PX_create_solid_entity(Part(), PlaneKernelFace(testsupport::Frame()));
    const tag_t barrel = PX_create_solid_entity(Part(), CylinderKernelFace({{0, 0, 1}}));
    const tag_t uv[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t anchor = PlainPoint(10, 10, 5);
    struct Kind {
        const char* name;
        tag_t dirr;
        Point3 before, after;  // its point with the faces as made and as moved (+X normal, +X axis)
    };
    std::vector<Kind> kinds = {
        {"on face",
         DIRR_create_on_surf(Part(), SO_update_within_modeling, sheet, uv, false, DIRR_ON_SURF_NORMAL, NULL_TAG, false),
         {25, 25, 0},
         {0, 25, 25}},
        // (anchored at the point of the cylinder's axis, the origin)
        {"face axis", DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, barrel, false), {}, {}},
        {"nearest normal",
         DIRR_create_nor_to_surf_pt(Part(), SO_update_within_modeling, sheet, anchor, false),
         {10, 10, 5},
         {10, 10, 5}},
        {"plane", DIRR_create_plane(Part(), SO_update_within_modeling, sheet, false), {25, 25, 0}, {0, 25, 25}},
    };
    const auto expect = [&](const Vector3& along, bool moved) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(k.name);
            const Point3 at = moved ? k.after : k.before;
            ExpectNear3(DIRR_ask_point(k.dirr), at.x, at.y, at.z, kClose);
            ExpectNear3(DIRR_ask_direction(k.dirr), along.x, along.y, along.z, kClose);
        }
    };
    // The faces turned so that the plane's normal and the cylinder's axis run along +X.
    const auto turnFaces = [&](tag_t plane, tag_t cylinder) {
        PX_set_ptag_of_zw_eid(plane, PlaneKernelFace(testsupport::Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}})));
        PX_set_ptag_of_zw_eid(cylinder, CylinderKernelFace({{1, 0, 0}}, {{0, 1, 0}}));
        UPDATE_log_entity_changed(plane);
        UPDATE_log_entity_changed(cylinder);
        ASSERT_EQ(UPDATE_do_update(), 0);
    };
    expect({0, 0, 1}, false);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    turnFaces(sheet, barrel);
    expect({1, 0, 0}, true);
    OM_rollback_to_mark(mark);
    expect({0, 0, 1}, false);

    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, DIRR_ENTITY_TYPE, &state);
    int found = 0;
    while (tag_t d = RM_next_entity_of_type(loaded, DIRR_ENTITY_TYPE, &state)) {
        // The loaded direction of each kind, the nearest normal before the axis it derives from.
        const int kind = DIRR_is_of_subclass(d, DIRR_on_surf_parmsClassId)           ? 0
                         : DIRR_is_of_subclass(d, DIRR_nor_to_surf_pt_parmsClassId)  ? 2
                         : DIRR_is_of_subclass(d, DIRR_axis_of_surface_parmsClassId) ? 1
                         : DIRR_is_of_subclass(d, DIRR_plane_parmsClassId)           ? 3
                                                                                     : -1;
        if (kind < 0) continue;
        kinds[kind].dirr = d;
        ++found;
    }
    ASSERT_EQ(found, 4);
    expect({0, 0, 1}, false);
    tag_t face = NULL_TAG, at = NULL_TAG, scalars[2];
    bool flip = true;
    DIRR_get_nor_to_surf_pt_parms(kinds[2].dirr, &face, &at, &flip);
    const tag_t loadedBarrel = static_cast<DIRR_axis_of_surface_parms*>(SO_ask_parms(kinds[1].dirr))->GetFace();
    EXPECT_EQ(static_cast<DIRR_plane_parms*>(SO_ask_parms(kinds[3].dirr))->GetPlane(), face);
    DIRR_ask_on_surface(kinds[0].dirr, &at, scalars);
    EXPECT_EQ(at, face);
    turnFaces(face, loadedBarrel);
    expect({1, 0, 0}, true);

    // Copies given a plane 7 mm higher and a cylinder about Y read those.
    const tag_t higher = PX_create_solid_entity(loaded, PlaneKernelFace(testsupport::Frame(0, 0, 0.007)));
    const tag_t sideways = PX_create_solid_entity(loaded, CylinderKernelFace({{0, 1, 0}}));
    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), face, higher);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), loadedBarrel, sideways);
    tag_t copiedScalars[2];
    for (int i = 0; i < 2; ++i) ASSERT_EQ(CMCP_copy_object(closure, scalars[i], &copiedScalars[i]), 0);
    const Vector3 along[4] = {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    const Point3 copiedAt[4] = {{25, 25, 7}, {0, 0, 0}, {10, 10, 5}, {25, 25, 7}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kinds[i].name);
        tag_t copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, kinds[i].dirr, &copy), 0);
        UPDATE_log_entity_to_update(copy);
        ASSERT_EQ(UPDATE_do_update(), 0);
        ExpectNear3(DIRR_ask_point(copy), copiedAt[i].x, copiedAt[i].y, copiedAt[i].z, kClose);
        ExpectNear3(DIRR_ask_direction(copy), along[i].x, along[i].y, along[i].z, kClose);
    }
    CMCP_delete_closure(closure);
}

// A point on a face lends its two scalars (fractions of the face's box) to the
// normal made at it: an edit of a scalar moves point and direction together.
// The point's own direction is that normal too, and expressions made for the
// direction are named after the point's. Other points make none.
TEST_F(DirectionsOnFaces, TheNormalAtAPointOnAFaceSharesItsScalars) {
    const tag_t face = SquareSheet();
    const tag_t u = Scalar(0.2), v = Scalar(0.6);
    const tag_t point = POINT_create_on_surface(Part(), SO_update_within_modeling, face, u, v);
    ASSERT_NE(point, NULL_TAG);
    ExpectNear3(testsupport::PositionOf(point).data(), 10, 30, 0, kClose);
    const tag_t dirr = DIRR_create_on_surf_at_point(point, true, SO_update_within_modeling);
    ASSERT_NE(dirr, NULL_TAG);
    ExpectNear3(DIRR_ask_point(dirr), 10, 30, 0, kClose);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0, -1, kClose);
    tag_t onFace = NULL_TAG, uv[2];
    DIRR_ask_on_surface(dirr, &onFace, uv);
    EXPECT_EQ(uv[0], u);
    EXPECT_EQ(uv[1], v);
    EXPECT_FALSE(DIRR_is_using_absoluate_parameters(dirr));
    SCALAR_set_double(v, 0.9);
    UPDATE_log_entity_changed(v);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(dirr), 10, 45, 0, kClose);
    ExpectNear3(testsupport::PositionOf(point).data(), 10, 45, 0, kClose);

    const tag_t own = DIRR_create_direction_from_point(point, SO_update_within_modeling);
    ASSERT_NE(own, NULL_TAG);
    DIRR_ask_on_surface(own, &onFace, uv);
    EXPECT_EQ(onFace, face);
    EXPECT_EQ(uv[0], u);
    ExpectNear3(DIRR_ask_direction(own), 0, 0, 1, kClose);

    POINT_on_surface_create_expressions(point, SO_update_within_modeling);
    tag_t pointExps[2];
    POINT_ask_uv_param_exp(point, pointExps);
    ASSERT_NE(pointExps[0], NULL_TAG);
    const tag_t fresh[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t other = DIRR_create_on_surf(Part(), SO_update_within_modeling, face, fresh, false, DIRR_ON_SURF_V,
                                            NULL_TAG, false);
    DIRR_on_surf_create_expressions(point, other, SO_update_within_modeling);
    tag_t dirrExps[2];
    DIRR_ask_surf_uv_param_exp(other, dirrExps);
    ASSERT_NE(dirrExps[0], NULL_TAG);
    // The direction's u follows an expression whose formula is the point's u expression.
    EXPECT_EQ(std::string(EXP_ask_formula_of_exp_tag(dirrExps[0])), std::string(EXP_ask_name_of_exp_tag(pointExps[0])));
    EXPECT_EQ(DIRR_create_on_surf_at_point(PlainPoint(1, 2, 3), false, SO_update_within_modeling), NULL_TAG);
}

// The parameters as values, plain scalars and expressions. Expression-driven
// parameters take only values within [0, 1]: (0.2, 1.5) sets u and leaves v's
// text as it was, without an error; a direction storing surface parameters takes
// values within the face's parameter box. Values that are not finite and
// directions of another kind are refused, changing nothing.
TEST_F(DirectionsOnFaces, TheParametersAsValuesScalarsAndExpressions) {
    const tag_t face = SquareSheet();
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t dirr = DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false, DIRR_ON_SURF_V,
                                           NULL_TAG, false);
    const double plain[2] = {0.1, 0.3};
    DIRR_set_surf_uv_values(dirr, plain);
    double values[2];
    DIRR_ask_surf_uv_values(dirr, values);
    EXPECT_EQ(values[0], 0.1);
    EXPECT_EQ(values[1], 0.3);
    tag_t made[2];
    DIRR_on_surf_create_scalars(dirr, SO_update_within_modeling, made);
    EXPECT_NE(made[0], middle[0]);
    EXPECT_EQ(SCALAR_ask_double(made[1]), 0.3);
    EXPECT_EQ(SCALAR_ask_double(made[0]), 0.1);
    EXPECT_EQ(SCALAR__ask_dimensionality(made[0]), 0);  // fractions have no dimension
    EXPECT_EQ(SCALAR__ask_dimensionality(made[1]), 0);
    tag_t held[2] = {NULL_TAG, NULL_TAG}, heldFace = NULL_TAG;
    DIRR_ask_on_surface(dirr, &heldFace, held);  // the scalars handed out are the ones held
    EXPECT_EQ(held[0], made[0]);
    EXPECT_EQ(held[1], made[1]);

    DIRR_on_surf_create_expressions(NULL_TAG, dirr, SO_update_within_modeling);
    tag_t exps[2];
    DIRR_ask_surf_uv_param_exp(dirr, exps);
    ASSERT_NE(exps[0], NULL_TAG);
    ASSERT_NE(exps[1], NULL_TAG);
    const std::string u = EXP_ask_name_of_exp_tag(exps[0]), v = EXP_ask_name_of_exp_tag(exps[1]);
    EXPECT_EQ(u.substr(0, u.size() - 2), v.substr(0, v.size() - 2));
    EXPECT_EQ(u.substr(u.size() - 2), "_u");
    EXPECT_EQ(v.substr(v.size() - 2), "_v");
    UPDATE_log_entity_to_update(dirr);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(dirr), 5, 15, 0, kClose);
    // The fractions are of the face's own parameter box, wherever it starts: on a
    // sheet of u in [10, 50] mm and v in [20, 60] mm, (0.1, 0.3) lies at (14, 32).
    int offsetSheet = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), TK_UVBOX_s{{0.01, 0.02, 0.05, 0.06}},
                                      &offsetSheet),
              TK_ERROR_no_errors);
    PX_create_body_entities(Part(), offsetSheet);
    const tag_t onOffset = DIRR_create_on_surf(Part(), SO_update_within_modeling,
                                               pxlook(testsupport::FacesOf(offsetSheet).front()), middle, false,
                                               DIRR_ON_SURF_V, NULL_TAG, false);
    DIRR_set_surf_uv_values(onOffset, plain);
    UPDATE_log_entity_to_update(onOffset);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(onOffset), 14, 32, 0, kClose);
    // Storing surface parameters there, an expression-driven u of 0.005 (a
    // fraction, but below the box's 0.01) is refused.
    const tag_t inBox[2] = {Scalar(0.02), Scalar(0.03)};
    const tag_t absoluteOnOffset = DIRR_create_on_surf(Part(), SO_update_within_modeling,
                                                       pxlook(testsupport::FacesOf(offsetSheet).front()), inBox, true,
                                                       DIRR_ON_SURF_V, NULL_TAG, false);
    DIRR_on_surf_create_expressions(NULL_TAG, absoluteOnOffset, SO_update_within_modeling);
    const double belowBox[2] = {0.005, 0.03};
    EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(absoluteOnOffset, belowBox); }),
              MACH__checking_level > 0 ? Error::kAssertionFailedCode : 0);
    DIRR_ask_surf_uv_values(absoluteOnOffset, values);
    EXPECT_NEAR(values[0], 0.02, 1e-12);

    // The refusal of v is no error; only the checking assertion reports it.
    const double outside[2] = {0.2, 1.5};
    EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(dirr, outside); }),
              MACH__checking_level > 0 ? Error::kAssertionFailedCode : 0);
    DIRR_ask_surf_uv_values(dirr, values);
    EXPECT_EQ(values[0], 0.2);
    EXPECT_EQ(values[1], 0.3);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(exps[1]), "0.300000");

    const tag_t other = DIRR_create_doubles(Part(), SO_update_within_modeling, {}, {1, 0, 0});
    for (const double bad : {testsupport::kNaN, testsupport::kInf}) {
        const double wrong[2] = {0.5, bad};
        EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(dirr, wrong); }), DIRR_ERR_INVALID_INPUT);
    }
    EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(other, plain); }), DIRR_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { DIRR_on_surf_replace_scalars(other, middle); }), DIRR_ERR_INVALID_INPUT);
    const tag_t notScalars[2] = {face, middle[1]};
    EXPECT_EQ(CodeOf([&] { DIRR_on_surf_replace_scalars(dirr, notScalars); }), DIRR_ERR_INVALID_INPUT);
    const tag_t secondNotScalar[2] = {middle[0], face};
    EXPECT_EQ(CodeOf([&] { DIRR_on_surf_replace_scalars(dirr, secondNotScalar); }), DIRR_ERR_INVALID_INPUT);
    DIRR_ask_surf_uv_values(dirr, values);
    EXPECT_EQ(values[0], 0.2);
    int option = -1;
    EXPECT_FALSE(DIRR_ask_on_surface_type(other, &option));
    EXPECT_EQ(option, -1);
    // A direction not on a face: an assertion with checking, else no face and no scalars.
    tag_t onFace = 1, uv[2] = {1, 1};
    {
        testsupport::CheckingLevel checking(1);
        const std::string text = testsupport::RaisedText(Error::kAssertionFailedCode,
                                                         [&] { DIRR_ask_on_surface(other, &onFace, uv); });
        EXPECT_NE(text.find("parms"), std::string::npos) << text;
        testsupport::CheckingLevel quiet(0);
        DIRR_ask_on_surface(other, &onFace, uv);
    }
    EXPECT_EQ(onFace, NULL_TAG);
    EXPECT_EQ(uv[0], NULL_TAG);

    // Two scalars replace the ones held.
    const tag_t fresh[2] = {Scalar(0.25), Scalar(0.75)};
    DIRR_on_surf_replace_scalars(dirr, fresh);
    DIRR_ask_on_surface(dirr, &onFace, uv);
    EXPECT_EQ(uv[0], fresh[0]);
    EXPECT_EQ(uv[1], fresh[1]);

    // A direction storing surface parameters bounds them by the face's parameter
    // box instead (here u in [0, pi/2] radians, v in [0, 0.03] metres).
    const tag_t barrel = PX_create_solid_entity(Part(), CylinderKernelFace({{0, 0, 1}}));
    const tag_t start[2] = {Scalar(0.5), Scalar(0.01)};
    const tag_t absolute = DIRR_create_on_surf(Part(), SO_update_within_modeling, barrel, start, true,
                                               DIRR_ON_SURF_NORMAL, NULL_TAG, false);
    DIRR_on_surf_create_expressions(NULL_TAG, absolute, SO_update_within_modeling);
    const struct {
        double u, v;        // asked
        double gotU, gotV;  // kept
    } edits[] = {
        {1.2, 0.02, 1.2, 0.02},   // beyond the fractions' range, inside the box
        {1.3, 0.5, 1.3, 0.02},    // v beyond the box: refused, u kept
        {2.0, 0.01, 1.3, 0.02},   // u beyond the box: nothing changes
        {0.0, 0.03, 0.0, 0.03},   // the box's corner
        {-0.1, 0.01, 0.0, 0.03},  // u below the box: nothing changes
    };
    for (const auto& e : edits) {
        const double asked[2] = {e.u, e.v};
        EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(absolute, asked); }),
                  MACH__checking_level > 0 && (e.u != e.gotU || e.v != e.gotV) ? Error::kAssertionFailedCode : 0);
        DIRR_ask_surf_uv_values(absolute, values);
        EXPECT_NEAR(values[0], e.gotU, 1e-6) << e.u << ", " << e.v;
        EXPECT_NEAR(values[1], e.gotV, 1e-6) << e.u << ", " << e.v;
    }
}

// Setting parameters: below 0 an expression-driven fraction is refused like one
// above 1 (and with checking the refusal is the assertion "checked", a value
// inside is none); an edit the expressions refuse raises their code, the value
// kept. Unless both parameters follow expressions, the scalars held are written
// (a missing one is skipped); null scalars may replace the held ones.
TEST_F(DirectionsOnFaces, SettingParametersBelowTheRangeMixedOrMissing) {
    testsupport::CheckingLevel unchecked(0);  // the checked refusal is asked for on its own below
    const tag_t face = SquareSheet();
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t dirr = DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false, DIRR_ON_SURF_U,
                                           NULL_TAG, false);
    DIRR_on_surf_create_expressions(NULL_TAG, dirr, SO_update_within_modeling);
    tag_t exps[2];
    DIRR_ask_surf_uv_param_exp(dirr, exps);
    ASSERT_NE(exps[1], NULL_TAG);
    double values[2];
    const double below[2] = {-0.5, 0.25};
    EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(dirr, below); }), 0);
    DIRR_ask_surf_uv_values(dirr, values);
    EXPECT_EQ(values[0], 0.5);
    EXPECT_EQ(values[1], 0.5);
    {
        testsupport::CheckingLevel checking(1);
        const double inside[2] = {0.25, 0.75};
        EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(dirr, inside); }), 0);
        const double outside[2] = {0.5, 2.0};
        const std::string text = testsupport::RaisedText(Error::kAssertionFailedCode,
                                                         [&] { DIRR_set_surf_uv_values(dirr, outside); });
        EXPECT_NE(text.find("checked"), std::string::npos) << text;
    }
    DIRR_ask_surf_uv_values(dirr, values);
    EXPECT_EQ(values[0], 0.5);
    EXPECT_EQ(values[1], 0.75);
    const std::string v = EXP_ask_name_of_exp_tag(exps[1]);
    ASSERT_NE(EXP_create_exp_tag(Part(), ("steep_v = 1 / (" + v + " - 0.125)").c_str()), NULL_TAG);
    const double pole[2] = {0.5, 0.125};
    EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(dirr, pole); }), DOCU_ERR_EXP_ARITHMETIC);
    EXPECT_EQ(EXP_ask_value_of_exp_tag(exps[1]), 0.75);

    // One expression and one plain scalar, either way round: the plain one is
    // written, the expression keeps its text.
    for (const int driven : {0, 1}) {
        SCOPED_TRACE(driven);
        const tag_t exp = EXP_create_system_exp_tag(Part(), "0.125");
        tag_t mixed[2] = {Scalar(0.75), Scalar(0.75)};
        mixed[driven] = SCALAR_create_exp(Part(), SO_update_within_modeling, exp, 0);
        DIRR_on_surf_replace_scalars(dirr, mixed);
        const double asked[2] = {0.3, 0.4};
        EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(dirr, asked); }), 0);
        EXPECT_EQ(SCALAR_ask_double(mixed[1 - driven]), asked[1 - driven]);
        EXPECT_STREQ(EXP_ask_formula_of_exp_tag(exp), "0.125");
    }
    // A missing scalar is skipped.
    const tag_t onlyU[2] = {Scalar(0.5), NULL_TAG};
    DIRR_on_surf_replace_scalars(dirr, onlyU);
    const double asked[2] = {0.3, 0.4};
    EXPECT_EQ(CodeOf([&] { DIRR_set_surf_uv_values(dirr, asked); }), 0);
    EXPECT_EQ(SCALAR_ask_double(onlyU[0]), 0.3);
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    EXPECT_EQ(CodeOf([&] { DIRR_on_surf_replace_scalars(dirr, none); }), 0);
    DIRR_ask_surf_uv_values(dirr, values);
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[1], 0.0);
}

// A point on a face whose definition has lost a scalar makes no normal.
TEST_F(DirectionsOnFaces, APointOnAFaceWithoutAScalarMakesNoNormal) {
    const tag_t face = SquareSheet();
    for (const int lost : {0, 1}) {
        const tag_t point = POINT_create_on_surface(Part(), SO_update_within_modeling, face, Scalar(0.2), Scalar(0.6));
        auto* parms = static_cast<POINT_on_surface_parms*>(SO_ask_parms(point));
        if (lost == 0)
            parms->SetU(NULL_TAG);
        else
            parms->SetV(NULL_TAG);
        ASSERT_TRUE(POINT_is_on_surface(point));
        const std::size_t objects = OM_ask_object_count();
        tag_t made = 1;
        EXPECT_EQ(CodeOf([&] { made = DIRR_create_on_surf_at_point(point, false, SO_update_within_modeling); }), 0)
            << lost;
        EXPECT_EQ(made, NULL_TAG) << lost;
        EXPECT_EQ(OM_ask_object_count(), objects) << lost;
    }
}

// The section rules: a direction defined by a plane gives the line the plane cuts
// from the tangent plane, and none when the plane's normal is the face's
// (internal error); a section needs its input. At a sphere's pole there is no u
// direction to turn by an angle (1520028). The recomputed vector of older
// directions answers (0, 0, 0) for what it cannot compute.
TEST_F(DirectionsOnFaces, SectionsAndWhatHasNoDirection) {
    const tag_t face = SquareSheet();
    const tag_t middle[2] = {Scalar(0.5), Scalar(0.5)};
    const tag_t datum = DPLANE_create_doubles(Part(), SO_update_within_modeling, {0, 0, 0},
                                              MTX3_s{{1, 0, 0, 0, 0, 1, 0, -1, 0}});
    const tag_t cut = DIRR_create_plane(Part(), SO_update_within_modeling, datum, false);
    const Vector3 d = DIRR_ask_direction(cut);
    const tag_t section = DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false,
                                              DIRR_ON_SURF_SECTION, cut, false);
    const Vector3 s = DIRR_ask_direction(section);
    EXPECT_NEAR(Math::Dot(s.data(), d.data()), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(s.x), 1.0, 1e-12);
    const tag_t flat = DIRR_create_plane(Part(), SO_update_within_modeling, face, false);
    EXPECT_EQ(CodeOf([&] {
                  DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false, DIRR_ON_SURF_SECTION,
                                      flat, false);
              }),
              Error::kInternalErrorCode);
    EXPECT_EQ(CodeOf([&] {
                  DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false, DIRR_ON_SURF_SECTION,
                                      NULL_TAG, false);
              }),
              Error::kInternalErrorCode);
    EXPECT_EQ(CodeOf([&] {
                  DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false, 7, NULL_TAG, false);
              }),
              1520038);

    const tag_t sphere = FacesOfBody(testsupport::SolidSphereMm(10)).front();
    const tag_t pole[2] = {Scalar(0.0), Scalar(M_PI / 2)};
    EXPECT_EQ(CodeOf([&] {
                  DIRR_create_on_surf(Part(), SO_update_within_modeling, sphere, pole, true, DIRR_ON_SURF_SECTION,
                                      Scalar(30), false);
              }),
              1520028);

    // Older directions (fractions, no absolute mark) recompute their vector from
    // the face; an option without a vector answers (0, 0, 0).
    const tag_t older = DIRR_create_on_surf(Part(), SO_update_within_modeling, face, middle, false, DIRR_ON_SURF_U,
                                            NULL_TAG, false);
    ExpectNear3(DIRR_ask_surf_direction(older), 1, 0, 0, kClose);
    auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(older));
    parms->SetOption(7);
    ExpectNear3(DIRR_ask_surf_direction(older), 0, 0, 0, 0);
    parms->SetOption(DIRR_ON_SURF_SECTION);
    ExpectNear3(DIRR_ask_surf_direction(older), 0, 0, 0, 0);
    parms->SetSdir(flat);  // no plane case here: d projected into the tangent plane is zero
    ExpectNear3(DIRR_ask_surf_direction(older), 0, 0, 0, 0);
    parms->SetSdir(Scalar(90));
    ExpectNear3(DIRR_ask_surf_direction(older), 0, 1, 0, kClose);
}

// With checking on, a null direction handed to the face-direction queries, or a
// null point to the normal-at-a-point creator, is an assertion; without checking
// the queries answer nothing and nothing is made. A scalar missing from a
// definition reads as 0, and the values are the scalars' own unless both have
// expressions; a missing face is an assertion when checking, and leaves the
// stored vector otherwise.
TEST_F(DirectionsOnFaces, NullTagsAreAssertionsWhenCheckingAndMissingScalarsReadZero) {
    tag_t face = 1, uv[2] = {1, 1}, exps[2] = {1, 1};
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {"normal at a point", [] { DIRR_create_on_surf_at_point(NULL_TAG, false, SO_update_within_modeling); },
         "point_tag"},
        {"face and scalars", [&] { DIRR_ask_on_surface(NULL_TAG, &face, uv); }, "dirr_tag != NULL_TAG"},
        {"expressions", [&] { DIRR_ask_surf_uv_param_exp(NULL_TAG, exps); }, "dirr_tag != NULL_TAG"},
        {"direction", [] { DIRR_ask_surf_direction(NULL_TAG); }, "dirr_tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            testsupport::CheckingLevel checking(1);
            const std::string text = testsupport::RaisedText(Error::kAssertionFailedCode, c.call);
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        }
        testsupport::CheckingLevel quiet(0);
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(CodeOf(c.call), 0);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
    EXPECT_EQ(face, NULL_TAG);
    EXPECT_EQ(uv[0], NULL_TAG);
    EXPECT_EQ(uv[1], NULL_TAG);
    EXPECT_EQ(exps[0], NULL_TAG);
    EXPECT_EQ(exps[1], NULL_TAG);
    // Sound arguments raise no assertion with checking on.
    {
        const tag_t sheet = SquareSheet();
        const tag_t onFace = POINT_create_on_surface(Part(), SO_update_within_modeling, sheet, Scalar(0.2),
                                                     Scalar(0.6));
        testsupport::CheckingLevel checking(1);
        tag_t normal = NULL_TAG;
        EXPECT_EQ(CodeOf([&] { normal = DIRR_create_on_surf_at_point(onFace, false, SO_update_within_modeling); }), 0);
        ASSERT_NE(normal, NULL_TAG);
        EXPECT_EQ(CodeOf([&] { DIRR_ask_on_surface(normal, &face, uv); }), 0);
        EXPECT_EQ(face, sheet);
        EXPECT_EQ(CodeOf([&] { DIRR_ask_surf_uv_param_exp(normal, exps); }), 0);
        EXPECT_EQ(CodeOf([&] { ExpectNear3(DIRR_ask_surf_direction(normal), 0, 0, 1, kClose); }), 0);
    }

    const tag_t middle[2] = {Scalar(0.25), Scalar(0.5)};
    const tag_t dirr = DIRR_create_on_surf(Part(), SO_update_within_modeling, SquareSheet(), middle, false,
                                           DIRR_ON_SURF_U, NULL_TAG, false);
    auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr));
    parms->SetUvElem(1, NULL_TAG);
    double values[2] = {-1, -1};
    DIRR_ask_surf_uv_values(dirr, values);
    EXPECT_EQ(values[0], 0.25);
    EXPECT_EQ(values[1], 0.0);
    // With an expression for u only, both values are the scalars' own.
    const tag_t mixed[2] = {
        SCALAR_create_exp(Part(), SO_update_within_modeling, EXP_create_system_exp_tag(Part(), "0.125"), 0),
        Scalar(0.75)};
    DIRR_on_surf_replace_scalars(dirr, mixed);
    DIRR_ask_surf_uv_values(dirr, values);
    EXPECT_EQ(values[0], 0.125);
    EXPECT_EQ(values[1], 0.75);

    // A definition without its face: an assertion when checking, else the stored vector.
    const Vector3 stored = DIRR_ask_direction(dirr);
    parms->SetFace(NULL_TAG);
    {
        testsupport::CheckingLevel checking(1);
        const std::string text = testsupport::RaisedText(Error::kAssertionFailedCode,
                                                         [&] { DIRR_ask_surf_direction(dirr); });
        EXPECT_NE(text.find("facePtr != NULL"), std::string::npos) << text;
    }
    testsupport::CheckingLevel quiet(0);
    ExpectNear3(DIRR_ask_surf_direction(dirr), stored.x, stored.y, stored.z, 0);
}

// A direction on a face of another part that is not loaded (its face a stub)
// answers its stored vector.
TEST_F(DirectionsOnFaces, AFaceOfAPartNotLoadedLeavesTheStoredVector) {
    testsupport::LinkedAssembly linked("dirr_stub_face");
    const tag_t face = testsupport::QuarterCylinderFace(linked.component.Tag());
    ASSERT_NE(face, NULL_TAG);
    CONTEXT_set_work_part(linked.assembly.Tag());
    const tag_t uv[2] = {SCALAR_create_double(linked.assembly.Tag(), SO_update_within_modeling, 0.5, 0),
                         SCALAR_create_double(linked.assembly.Tag(), SO_update_within_modeling, 0.5, 0)};
    const tag_t dirr = DIRR_create_on_surf(linked.assembly.Tag(), SO_update_within_modeling, face, uv, false,
                                           DIRR_ON_SURF_NORMAL, NULL_TAG, false);
    const Vector3 stored = DIRR_ask_direction(dirr);
    const tag_t reopened = linked.SaveCloseAndOpenTheAssemblyAlone();
    const tag_t loaded = testsupport::LinkedAssembly::LastOfType(reopened, DIRR_ENTITY_TYPE);
    ASSERT_NE(loaded, NULL_TAG);
    tag_t held = NULL_TAG, scalars[2];
    DIRR_ask_on_surface(loaded, &held, scalars);
    ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(held)));
    ExpectNear3(DIRR_ask_surf_direction(loaded), stored.x, stored.y, stored.z, 0);
    CONTEXT_set_work_part(Part());
    CONTEXT_set_root_part_quiet(Part());
}

// A cylinder face's axis anchored at the box centre, or at the axis point with
// the qv6 gate. When the face's axis reverses, updates within modelling keep the
// vector by toggling flip, updates after modelling follow the face; an axis that
// drifts slightly while reversed keeps the sense too.
TEST_F(DirectionsOnFaces, TheAxisOfAFaceKeepsItsSense) {
    const int up = CylinderKernelFace({{0, 0, 1}});
    const tag_t face = PX_create_solid_entity(Part(), up);
    const tag_t within = DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, face, false);
    const tag_t after = DIRR_create_axis_of_surface(Part(), SO_update_after_modeling, face, true);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(within), 0, 0, 0, kClose);
    ExpectNear3(DIRR_ask_direction(within), 0, 0, 1, kClose);
    ExpectNear3(DIRR_ask_direction(after), 0, 0, -1, kClose);
    EXPECT_TRUE(DIRR_is_axis_of_surface_parms(within));
    SO_set_version_gates(within, 0);
    ASSERT_EQ(SO_ask_parms(within)->update_so(SO_update_mode_normal), SO_update_changed);
    double lo[3], hi[3];
    PX_face_ask_box(face, lo, hi);
    ExpectNear3(DIRR_ask_point(within), (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, 15, kClose);
    SO_set_version_gates(within, SO_VERSION_CURRENT);

    PX_set_ptag_of_zw_eid(face, CylinderKernelFace({{0, 0, -1}}));
    UPDATE_log_entity_changed(face);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_direction(within), 0, 0, 1, kClose);
    EXPECT_TRUE(DIRR_is_flipped(within));
    ExpectNear3(DIRR_ask_direction(after), 0, 0, 1, kClose);
    EXPECT_TRUE(DIRR_is_flipped(after));

    // The reversed axis drifting by 0.01 degree: still the stored side, flip kept.
    const double tilt = 0.01 * M_PI / 180;
    PX_set_ptag_of_zw_eid(
        face, CylinderKernelFace({{std::sin(tilt), 0, -std::cos(tilt)}}, {{std::cos(tilt), 0, std::sin(tilt)}}));
    UPDATE_log_entity_changed(face);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_TRUE(DIRR_is_flipped(within));
    EXPECT_GT(DIRR_ask_direction(within).z, 0.99999);

    // Turned by 60 degrees the axis is no longer on the stored line: it is taken
    // as it comes, flip kept, though it now lies on the stored vector's side.
    PX_set_ptag_of_zw_eid(face, CylinderKernelFace({{std::sqrt(3.0) / 2, 0, 0.5}}, {{0.5, 0, -std::sqrt(3.0) / 2}}));
    UPDATE_log_entity_changed(face);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_TRUE(DIRR_is_flipped(within));
    ExpectNear3(DIRR_ask_direction(within), -std::sqrt(3.0) / 2, 0, -0.5, kClose);

    // The first evaluation keeps the flip it is given.
    const tag_t reversedAtFirst = DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, face, true);
    EXPECT_TRUE(DIRR_is_flipped(reversedAtFirst));
    ExpectNear3(DIRR_ask_direction(reversedAtFirst), -std::sqrt(3.0) / 2, 0, -0.5, kClose);

    // A cone's face has an axis too (a cone about X, based 100 mm along it).
    int cone = 0;
    const TK_AXIS2_sf_s alongX = testsupport::Frame(0.1, 0, 0, {{1, 0, 0}}, {{0, 1, 0}});
    ASSERT_EQ(TK_BODY_create_solid_cone(0.01, 0.02, 0.3, &alongX, &cone), TK_ERROR_no_errors);
    int coneFaces = 0;
    for (tag_t coneFace : FacesOfBody(cone)) {
        int type = 0, sense = 0;
        double point[3], direction[3], box[6], radius, second;
        TX_face_ask_data(coneFace, &type, point, direction, box, &radius, &second, &sense);
        if (type != TK_CLASS_cone) continue;
        ++coneFaces;
        const tag_t axis = DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, coneFace, false);
        EXPECT_NEAR(std::abs(DIRR_ask_direction(axis).x), 1.0, kClose);
    }
    EXPECT_EQ(coneFaces, 1);

    const tag_t sphere = FacesOfBody(testsupport::SolidSphereMm(10)).front();
    EXPECT_EQ(CodeOf([&] { DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, sphere, false); }), 1520006);
    EXPECT_EQ(CodeOf([&] { DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, SquareSheet(), false); }),
              1520006);
    const std::string text = testsupport::RaisedText(
        1520038, [&] { DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, PlainPoint(0, 0, 0), false); });
    EXPECT_NE(text.find("is not of class ES_solid_face_c"), std::string::npos) << text;
}

// The normal at the nearest point is the face's: on every face of a block it
// points out of the block, whether the face runs with its surface or against
// it; with flip it points in. A point far off the face takes the normal of the
// surface's extension.
TEST_F(DirectionsOnFaces, TheNormalAtTheNearestFacePointIsTheFacesOwn) {
    const std::vector<tag_t> faces = FacesOfBody(testsupport::SolidBlockMm(10));
    ASSERT_EQ(faces.size(), 6u);
    const Point3 centre{5, 5, 5};
    for (tag_t face : faces) {
        double lo[3], hi[3];
        PX_face_ask_box(face, lo, hi);
        // A point off the face's centre, outside the block, and one far off the face along the plane.
        const Point3 mid{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        const Point3 out{centre.x + 2 * (mid.x - centre.x), centre.y + 2 * (mid.y - centre.y),
                         centre.z + 2 * (mid.z - centre.z)};
        const Vector3 outward{(mid.x - centre.x) / 5, (mid.y - centre.y) / 5, (mid.z - centre.z) / 5};
        const tag_t normal = DIRR_create_nor_to_surf_pt(Part(), SO_update_within_modeling, face,
                                                        PlainPoint(out.x, out.y, out.z), false);
        ExpectNear3(DIRR_ask_direction(normal), outward.x, outward.y, outward.z, kClose);
        ExpectNear3(DIRR_ask_point(normal), out.x, out.y, out.z, 0);
        const tag_t reversed = DIRR_create_nor_to_surf_pt(Part(), SO_update_within_modeling, face,
                                                          PlainPoint(out.x + 100, out.y + 100, out.z + 100), true);
        ExpectNear3(DIRR_ask_direction(reversed), -outward.x, -outward.y, -outward.z, kClose);
        tag_t f = NULL_TAG, p = NULL_TAG;
        bool flip = false;
        DIRR_get_nor_to_surf_pt_parms(reversed, &f, &p, &flip);
        EXPECT_EQ(f, face);
        EXPECT_TRUE(flip);
    }
    // Another kind of direction answers no face and no point, its flip untold.
    tag_t f = faces.back(), p = faces.back();
    bool flip = true;
    DIRR_get_nor_to_surf_pt_parms(DIRR_create_plane(Part(), SO_update_within_modeling, faces.front(), false), &f, &p,
                                  &flip);
    EXPECT_EQ(f, NULL_TAG);
    EXPECT_EQ(p, NULL_TAG);
    EXPECT_TRUE(flip);
    const std::string text = testsupport::RaisedText(1520028, [&] {
        DIRR_create_nor_to_surf_pt(Part(), SO_update_within_modeling, PlainPoint(1, 1, 1), PlainPoint(0, 0, 0), false);
    });
    EXPECT_NE(text.find("is not of class ES_solid_face_c while evaluating"), std::string::npos) << text;

    // A face whose kernel face is gone.
    int block = testsupport::SolidBlockMm(10);
    const tag_t orphan = FacesOfBody(block).front();
    TK_ENTITY_delete(1, &block);
    const std::string lost = testsupport::RaisedText(1520028, [&] {
        DIRR_create_nor_to_surf_pt(Part(), SO_update_within_modeling, orphan, PlainPoint(0, 0, 0), false);
    });
    EXPECT_NE(lost.find("Cannot find tavrid tag for face"), std::string::npos) << lost;
    const char* name = OM_ask_debug_object_name_of_tag(orphan);  // the face is named
    ASSERT_NE(name, nullptr);
    EXPECT_NE(lost.find(std::string("for face ") + name + " while"), std::string::npos) << lost;
}

// The normal at the nearest point of a face seen through an occurrence: the
// point is taken back into the face's part, the prototype's surface is read and
// the normal carried into the assembly (a quarter turn about X, then 5 mm along X).
TEST_F(DirectionsOnFaces, TheNormalAtAPointOfAnOccurrencesFaceIsCarriedIntoTheAssembly) {
    tag_t top = NULL_TAG;
    for (tag_t face : FacesOfBody(testsupport::SolidBlockMm(10))) {
        double lo[3], hi[3];
        PX_face_ask_box(face, lo, hi);
        if (lo[2] > 9.5) top = face;
    }
    ASSERT_NE(top, NULL_TAG);
    const tag_t assembly = testsupport::NewPart("face_normal_assembly");
    const double turn[16] = {1, 0, 0, 5, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const tag_t occurrence = OCC_establish_occurrence(testsupport::PlaceInAssembly(assembly, Part(), turn, "child"),
                                                      top);
    ASSERT_NE(occurrence, NULL_TAG);
    const double at[3] = {10, -20, 3};  // (5, 3, 20) in the block's part, above its top face
    tag_t point = NULL_TAG;
    ES_create_point_in_part(assembly, at, &point);
    for (const bool flip : {false, true}) {
        const tag_t normal = DIRR_create_nor_to_surf_pt(assembly, SO_update_within_modeling, occurrence, point, flip);
        const double sense = flip ? -1.0 : 1.0;
        ExpectNear3(DIRR_ask_direction(normal), 0, -sense, 0, kClose);
        ExpectNear3(DIRR_ask_point(normal), 10, -20, 3, 0);
    }
    // On a curved face the nearest point is searched in the face's part: a point
    // 50 mm out along the part's X from the axis of a cylinder about Z gets the
    // normal along the part's X (the assembly's X); the assembly's coordinates
    // read in the part would find a point turned about the axis.
    const tag_t barrel = PX_create_solid_entity(Part(), CylinderKernelFace({{0, 0, 1}}));
    const tag_t barrelOccurrence = OCC_establish_occurrence(OCC_ask_part_occurrence(occurrence), barrel);
    ASSERT_NE(barrelOccurrence, NULL_TAG);
    const double out[3] = {55, -10, 0};  // (50, 0, 10) in the cylinder's part
    tag_t outPoint = NULL_TAG;
    ES_create_point_in_part(assembly, out, &outPoint);
    const tag_t radial = DIRR_create_nor_to_surf_pt(assembly, SO_update_within_modeling, barrelOccurrence, outPoint,
                                                    false);
    ExpectNear3(DIRR_ask_direction(radial), 1, 0, 0, kClose);
    PART_close(assembly);
}

// At the poles of a sphere (radius 8 mm about (50, 0, 0)), where its surface is
// singular, the normal at the nearest point points out of the sphere as it does
// everywhere else.
TEST_F(DirectionsOnFaces, TheNormalAtASpheresPolesPointsOut) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(0.05, 0, 0);
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_sphere(0.008, &frame, &body), TK_ERROR_no_errors);
    const tag_t face = FacesOfBody(body).front();
    struct Row {
        Point3 at;
        Vector3 normal;
    };
    for (const Row& row : {Row{{50, 0, 30}, {0, 0, 1}}, Row{{50, 0, -30}, {0, 0, -1}}, Row{{80, 0, 0}, {1, 0, 0}}}) {
        const tag_t normal = DIRR_create_nor_to_surf_pt(Part(), SO_update_within_modeling, face,
                                                        PlainPoint(row.at.x, row.at.y, row.at.z), false);
        SCOPED_TRACE(row.at.z);
        ExpectNear3(DIRR_ask_direction(normal), row.normal.x, row.normal.y, row.normal.z, kClose);
    }
}

// A face used against its surface: a cylinder sheet sewn to a plane sheet whose
// normal opposes it comes out reversed (planes here always run with their
// faces, so the cylinder is the one turned). The normal at its nearest point is
// the face's, opposite to the surface's; with flip it is the surface's.
TEST_F(DirectionsOnFaces, TheNormalOfAFaceUsedAgainstItsSurface) {
    constexpr double kRadius = 0.02;
    const int barrel = CylinderKernelFace({{0, 0, 1}});
    int flat = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame(kRadius, 0, 0, {{-1, 0, 0}}, {{0, -1, 0}})),
                                      TK_UVBOX_s{{0, 0, 0.05, 0.03}}, &flat),
              TK_ERROR_no_errors);
    const int pieces[2] = {testsupport::FacesOf(flat).front(), barrel};
    int sheet = 0, sheets = 0;
    ASSERT_EQ(TK_FACE_sew(2, pieces, 1e-6, &sheet, &sheets), TK_ERROR_no_errors);
    ASSERT_EQ(sheets, 1);
    int reversed = 0;
    for (int face : testsupport::FacesOf(sheet)) {
        int surface = 0;
        TK_LOGICAL_t opposed = 0;
        ASSERT_EQ(TK_FACE_ask_oriented_surf(face, &surface, &opposed), TK_ERROR_no_errors);
        TK_CLASS_t type{};
        TK_ENTITY_ask_class(surface, &type);
        if (opposed && type == TK_CLASS_cyl) reversed = face;
    }
    ASSERT_NE(reversed, 0) << "the sewing turned no cylinder face";
    PX_create_body_entities(Part(), sheet);
    const tag_t face = pxlook(reversed);
    const double c = std::sqrt(0.5);
    const tag_t inward = DIRR_create_nor_to_surf_pt(Part(), SO_update_within_modeling, face,
                                                    PlainPoint(25 * c, 25 * c, 10), false);
    ExpectNear3(DIRR_ask_direction(inward), -c, -c, 0, kClose);
    const tag_t outward = DIRR_create_nor_to_surf_pt(Part(), SO_update_within_modeling, face,
                                                     PlainPoint(25 * c, 25 * c, 10), true);
    ExpectNear3(DIRR_ask_direction(outward), c, c, 0, kClose);
}

// Plane normals: a planar face gives its own normal when the direction is marked
// v1701, its surface's for older directions (the kernel here builds every face
// of a solid along its surface, so both agree); a datum plane its normal at its
// origin; a face that is not planar is refused.
TEST_F(DirectionsOnFaces, TheNormalOfAPlane) {
    std::vector<tag_t> faces = FacesOfBody(testsupport::SolidBlockMm(10));
    int cylinder = 0;
    const TK_AXIS2_sf_s frame = testsupport::Frame(0.1, 0, 0);
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.005, 0.01, &frame, &cylinder), TK_ERROR_no_errors);
    for (tag_t face : FacesOfBody(cylinder)) faces.push_back(face);
    for (tag_t face : faces) {
        int type = 0, sense = 0;
        double point[3], surfaceNormal[3], box[6], radius, second;
        TX_face_ask_data(face, &type, point, surfaceNormal, box, &radius, &second, &sense);
        if (type != TK_CLASS_plane) continue;
        const double faceNormal[3] = {sense * surfaceNormal[0], sense * surfaceNormal[1], sense * surfaceNormal[2]};
        const tag_t newer = DIRR_create_plane(Part(), SO_update_within_modeling, face, false);
        ExpectNear3(DIRR_ask_direction(newer), faceNormal[0], faceNormal[1], faceNormal[2], kClose);
        ExpectNear3(DIRR_ask_point(newer), (box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2, kClose);
        SO_set_version_gates(newer, 0);
        SO_ask_parms(newer)->update_so(SO_update_mode_normal);
        ExpectNear3(DIRR_ask_direction(newer), surfaceNormal[0], surfaceNormal[1], surfaceNormal[2], kClose);
        EXPECT_TRUE(DIRR_flip_direction(newer));
        ExpectNear3(DIRR_ask_direction(newer), -surfaceNormal[0], -surfaceNormal[1], -surfaceNormal[2], kClose);
    }

    const tag_t datum = DPLANE_create_doubles(Part(), SO_update_within_modeling, {1, 2, 3},
                                              MTX3_s{{0, 1, 0, 0, 0, 1, 1, 0, 0}});
    const tag_t normal = DIRR_create_plane(Part(), SO_update_within_modeling, datum, true);
    ExpectNear3(DIRR_ask_point(normal), 1, 2, 3, kClose);
    ExpectNear3(DIRR_ask_direction(normal), -1, 0, 0, kClose);

    // A sketch gives its Z row at its origin.
    const double rows[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0}, origin[3] = {4, 5, 6};
    const tag_t sketch = SKET_create_sketch(Part(), SKET_TYPE_solved, rows, origin);
    const tag_t ofSketch = DIRR_create_plane(Part(), SO_update_within_modeling, sketch, false);
    ExpectNear3(DIRR_ask_point(ofSketch), 4, 5, 6, kClose);
    ExpectNear3(DIRR_ask_direction(ofSketch), 0, 1, 0, kClose);

    const int side = CylinderKernelFace({{0, 0, 1}});
    EXPECT_EQ(CodeOf([&] {
                  DIRR_create_plane(Part(), SO_update_within_modeling, PX_create_solid_entity(Part(), side), false);
              }),
              1520005);

    // The forced transform of face axes carries associative directions too.
    MTX4_s shift{};
    MTX4_identity(&shift);
    shift.m[3] = 10;
    DIRR_transform_axis_of_surface_parms(normal, &shift);
    ExpectNear3(DIRR_ask_point(normal), 11, 2, 3, kClose);
    EXPECT_EQ(CodeOf([&] { DIRR_transform_axis_of_surface_parms(datum, &shift); }), DIRR_ERR_NOT_A_DIRECTION);
}
