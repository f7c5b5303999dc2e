// Frames through three points, three planes and three locators, and from two
// axial faces: hand-worked frames, the creators' refusals (nothing made), the
// evaluations' failures, the navigator folders, and the frames following their
// parents through update, undo and save and load.
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <vector>

#include "bedrock/om.h"

#include "bedrock/om_undo.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "figurutil/classify.h"
#include "frames/dplane.h"
#include "frames/xform_plane_region.h"
#include "frames/xform_planes_axes.h"
#include "frames/xform_points_dirs.h"
#include "frames/xform_three_objects.h"
#include "numera/mtx.h"
#include "points/POINT.h"
#include "points/point.h"
#include "sheet/drawings.h"
#include "show/model_views.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definition_test.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::TextOf;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kMm = 1000.0;
const double kRoot2 = std::sqrt(0.5);

class ThreeObjectFrames : public FrameDefinitionTest {
protected:
    tag_t DatumPlane(Point3 at, Vector3 x, Vector3 y) {
        MTX3_s m;
        MTX3_init(x.data(), y.data(), &m);
        return DPLANE_create_doubles(part, kOption, at, m);
    }
    // The side of a cylinder along the axis through the point (mm).
    tag_t CylinderSide(Point3 at, TK_VECTOR_s axis) {
        const TK_VECTOR_s ref = std::fabs(axis.coord[0]) > 0.5 ? TK_VECTOR_s{{0, 1, 0}} : TK_VECTOR_s{{1, 0, 0}};
        const TK_AXIS2_sf_s basis = testsupport::Frame(at.x / kMm, at.y / kMm, at.z / kMm, axis, ref);
        TK_ENTITY_t body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(0.001, 0.004, &basis, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        for (int kernelFace : testsupport::FacesOf(body))
            if (CONSTRAINT_is_face_axial(pxlook(kernelFace))) return pxlook(kernelFace);
        return NULL_TAG;
    }
    tag_t PlanarFace() {
        const int block = testsupport::SolidBlockMm(10.0);
        PX_create_body_entities(part, block);
        return pxlook(testsupport::FacesOf(block).front());
    }
};

// ---- Three points ---------------------------------------------------------------------------

// (0, 0, 0), (1, 0, 0), (1, 1, 0): X = (1, 0, 0) and the delivered Y = (1, 1, 0)/sqrt 2,
// which the frame makes perpendicular.
TEST_F(ThreeObjectFrames, ThreePoints) {
    const tag_t p0 = Point(0, 0, 0), p1 = Point(1, 0, 0), p2 = Point(1, 1, 0);
    const tag_t xform = XFORM_create_three_points(part, kOption, p0, p1, p2, Scalar(3));
    ExpectFrame(xform, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 3.0);
    auto* parms = static_cast<Orvo::XFORM_three_points_parms*>(SO_ask_parms(xform));
    Point3 o;
    Vector3 x, y;
    double scale = 0;
    ASSERT_EQ(parms->evaluate_xform_parms(SO_update_mode_t{}, nullptr, nullptr, nullptr, 1.0, &o, &x, &y, &scale),
              SO_evaluate_ok);
    testsupport::ExpectNear3(y, kRoot2, kRoot2, 0, 1e-12);

    // Folders: "Origin", then "X Point" and "Y Point" under one key.
    Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(p0);
    parms->get_navigator_substructure(navigator);
    const std::vector<DOCUNAV_folder_s> folders = DOCUNAV_ask_folders(navigator);
    ASSERT_EQ(folders.size(), 3u);
    const char* labels[3][2] = {{"Origin", "csys_origin"}, {"X Point", "insect"}, {"Y Point", "insect"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(folders[i].label, labels[i][0]);
        EXPECT_EQ(folders[i].key, labels[i][1]);
    }
}

// Coincident points are refused before anything is made; points on one line
// make a frame whose update fails (no plane, no Y), as does one moved onto the
// line later, which keeps its last frame.
TEST_F(ThreeObjectFrames, ThreePointsRefusals) {
    const tag_t p0 = Point(0, 0, 0), p1 = Point(1, 0, 0), same = Point(1, 0, 0), p2 = Point(0, 2, 0);
    const int before = Frames();
    EXPECT_EQ(CodeOf([&] { XFORM_create_three_points(part, kOption, p0, p1, same, NULL_TAG); }),
              XFORM_ERR_COINCIDENT_POINTS);
    EXPECT_EQ(CodeOf([&] { XFORM_create_three_points(part, kOption, p0, p2, p0, NULL_TAG); }),
              XFORM_ERR_COINCIDENT_POINTS);
    // The pair in each place named in the order given.
    const std::string named = "Points " + std::to_string(p1) + " and " + std::to_string(same) + " are coincident";
    for (const std::array<tag_t, 3>& given :
         {std::array<tag_t, 3>{p1, same, p2}, std::array<tag_t, 3>{p1, p2, same}, std::array<tag_t, 3>{p0, p1, same}})
        EXPECT_EQ(TextOf([&] { XFORM_create_three_points(part, kOption, given[0], given[1], given[2], NULL_TAG); }),
                  named);
    EXPECT_EQ(Frames(), before);
    const tag_t collinear = XFORM_create_three_points(part, kOption, p0, p1, Point(3, 0, 0), NULL_TAG);
    EXPECT_TRUE(RM_ask_condemned_state(collinear));

    const tag_t xform = XFORM_create_three_points(part, kOption, p0, p1, p2, NULL_TAG);
    POINT_set_coordinates(p2, {5, 0, 0});
    UPDATE_log_entity_changed(p2);
    UPDATE_do_update();
    ExpectFrame(xform, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
}

// ---- The analysis application's inputs -------------------------------------------------

tag_t g_hooked[4];
tag_t HookThreePoints(tag_t, SO_update_option_t, tag_t a, tag_t b, tag_t c, tag_t s) {
    g_hooked[0] = a, g_hooked[1] = b, g_hooked[2] = c, g_hooked[3] = s;
    return 5151;
}
tag_t HookThreePlanes(tag_t p, SO_update_option_t o, tag_t a, tag_t b, tag_t c, tag_t s) {
    return HookThreePoints(p, o, a, b, c, s) + 1;
}

// An input of the application among the three hands the creation to its creator
// (inputs in order, the scale too), which answers 0 when none is registered;
// nothing is made here either way.
TEST_F(ThreeObjectFrames, AnalysisApplicationInputsGoToItsCreators) {
    const tag_t own = testsupport::TypedEntity<31>::Create(part);
    const tag_t point = Point(0, 0, 0), other = Point(1, 0, 0), plane = DatumPlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t scale = Scalar(2);
    const int before = Frames();
    EXPECT_EQ(XFORM_create_three_points(part, kOption, point, other, own, scale), NULL_TAG);
    EXPECT_EQ(XFORM_create_three_planes(part, kOption, own, plane, plane, scale), NULL_TAG);

    CAEGEOM_UTILITY_funcs_s table{};
    table.xform_create_three_points = HookThreePoints;
    table.xform_create_three_planes = HookThreePlanes;
    CAEGEOM_UTILITY_register_funcs(table);
    EXPECT_EQ(XFORM_create_three_points(part, kOption, point, other, own, scale), 5151u);
    EXPECT_EQ((std::vector<tag_t>(g_hooked, g_hooked + 4)), (std::vector<tag_t>{point, other, own, scale}));
    EXPECT_EQ(XFORM_create_three_planes(part, kOption, own, plane, plane, scale), 5152u);
    EXPECT_EQ((std::vector<tag_t>(g_hooked, g_hooked + 4)), (std::vector<tag_t>{own, plane, plane, scale}));
    // The last of the three is asked as well.
    EXPECT_EQ(XFORM_create_three_planes(part, kOption, plane, plane, own, scale), 5152u);
    EXPECT_EQ((std::vector<tag_t>(g_hooked, g_hooked + 4)), (std::vector<tag_t>{plane, plane, own, scale}));
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(Frames(), before);
}

// ---- Three planes ---------------------------------------------------------------------------

// x = 1, y = 2, z = 3: origin (1, 2, 3), X and Y along the first two normals.
TEST_F(ThreeObjectFrames, ThreePlanes) {
    const tag_t px = DatumPlane({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const tag_t py = DatumPlane({0, 2, 0}, {0, 0, 1}, {1, 0, 0});
    const tag_t pz = DatumPlane({0, 0, 3}, {1, 0, 0}, {0, 1, 0});
    const tag_t xform = XFORM_create_three_planes(part, kOption, px, py, pz, NULL_TAG);
    ExpectFrame(xform, {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0);

    Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(px);
    SO_ask_parms(xform)->get_navigator_substructure(navigator);
    const std::vector<DOCUNAV_folder_s> folders = DOCUNAV_ask_folders(navigator);
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[2].label, "Z Axis");
    EXPECT_EQ(folders[2].key, "zaxis_csys");

    // Turned parallel after creation: the meeting point is lost (1520021) and
    // the frame keeps its values.
    DPLANE_set_direction(pz, {1, 0, 0});
    UPDATE_log_entity_changed(pz);
    UPDATE_do_update();
    ExpectFrame(xform, {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
}

TEST_F(ThreeObjectFrames, ThreePlanesRefusals) {
    const tag_t px = DatumPlane({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const tag_t opposite = DatumPlane({5, 0, 0}, {0, 0, 1}, {0, 1, 0});  // normal -X
    const tag_t pz = DatumPlane({0, 0, 3}, {1, 0, 0}, {0, 1, 0});
    const int before = Frames();
    EXPECT_EQ(TextOf([&] { XFORM_create_three_planes(part, kOption, px, pz, opposite, NULL_TAG); }),
              "Two parallel planes");
    // Normals that are equal are parallel too; the error has code 0.
    const tag_t alike = DatumPlane({7, 0, 0}, {0, 1, 0}, {0, 0, 1});  // normal +X
    EXPECT_EQ(TextOf([&] { XFORM_create_three_planes(part, kOption, px, pz, alike, NULL_TAG); }),
              "Two parallel planes");
    EXPECT_EQ(CodeOf([&] { XFORM_create_three_planes(part, kOption, px, pz, alike, NULL_TAG); }), 0);
    // A point is no plane.
    EXPECT_EQ(CodeOf([&] { XFORM_create_three_planes(part, kOption, px, Point(0, 0, 0), pz, NULL_TAG); }),
              XFORM_ERR_NOT_PLANE_OR_FACE);
    EXPECT_EQ(Frames(), before);
    // An evaluation that lost the meeting point raises 1520021.
    const tag_t xform = XFORM__create(part, Orvo::XFORM_three_planes_parmsClassId);
    auto* parms = static_cast<Orvo::XFORM_three_planes_parms*>(SO_ask_parms(xform));
    parms->SetPlane0(px);
    parms->SetPlane1(opposite);
    parms->SetPlane2(pz);
    Point3 o;
    Vector3 x, y;
    double scale = 0;
    EXPECT_EQ(CodeOf([&] {
                  parms->evaluate_xform_parms(SO_update_mode_t{}, nullptr, nullptr, nullptr, 1.0, &o, &x, &y, &scale);
              }),
              XFORM_ERR_NO_INTERSECTION);
}

// ---- Two axial faces ------------------------------------------------------------------------

// Axes along Z through (0, 0, 0) and (0, 5, 0): X = Z, Y towards the second axis;
// axes along X through (0, 0, 0) and (0, 0, 4): X = X, Y = Z.
TEST_F(ThreeObjectFrames, TwinAxialFaces) {
    const tag_t first = CylinderSide({0, 0, 0}, {{0, 0, 1}});
    const tag_t second = CylinderSide({0, 5, 0}, {{0, 0, 1}});
    const tag_t xform = XFORM_create_twin_axial(part, kOption, Point(0, 0, 0), first, second, NULL_TAG);
    ExpectFrame(xform, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0);
    const tag_t alongX = CylinderSide({0, 0, 0}, {{1, 0, 0}});
    const tag_t above = CylinderSide({0, 0, 4}, {{1, 0, 0}});
    ExpectFrame(XFORM_create_twin_axial(part, kOption, Point(1, 2, 3), alongX, above, NULL_TAG), {1, 2, 3}, {1, 0, 0},
                {0, 0, 1}, 1.0);
}

// Neither face axial: 0 and nothing made. One face not axial, coaxial faces, and
// a second axis that is not parallel or that meets the first fail at creation.
TEST_F(ThreeObjectFrames, TwinAxialFacesRefusals) {
    const tag_t plane = PlanarFace();
    const tag_t first = CylinderSide({0, 0, 0}, {{0, 0, 1}});
    const tag_t coaxial = CylinderSide({0, 0, 10}, {{0, 0, 1}});
    const tag_t crossing = CylinderSide({0, 5, 2}, {{1, 0, 0}});
    const tag_t origin = Point(0, 0, 0);
    const int before = Frames();
    EXPECT_EQ(XFORM_create_twin_axial(part, kOption, origin, plane, plane, NULL_TAG), NULL_TAG);
    EXPECT_EQ(Frames(), before);
    struct Case {
        tag_t a, b;
        const char* text;
    } cases[] = {
        {plane, first, "First face is not axial"},
        {first, plane, "Second face is not axial"},
        {first, coaxial, "Faces cannot be coaxial"},
        {first, crossing, "Axes are not parallel"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(TextOf([&] { XFORM_create_twin_axial(part, kOption, origin, k.a, k.b, NULL_TAG); }), k.text);
        EXPECT_EQ(CodeOf([&] { XFORM_create_twin_axial(part, kOption, origin, k.a, k.b, NULL_TAG); }), 0);
    }
    EXPECT_EQ(Frames(), before);
}

// ---- Three locators -------------------------------------------------------------------------

TEST_F(ThreeObjectFrames, ThreeLocators) {
    const tag_t xform = XFORM__create(part, Orvo::XFORM_three_locatble_parmsClassId);
    auto* parms = static_cast<Orvo::XFORM_three_locatble_parms*>(SO_ask_parms(xform));
    const auto locator = [&](Point3 p) {
        return OM_ask_object_tag(Orvo::POINT_locatorFactory::point_locator(Point(p.x, p.y, p.z), parms));
    };
    parms->SetLocator1(locator({1, 1, 1}));
    parms->SetLocator2(locator({1, 1, 4}));
    parms->SetLocator3(locator({1, 3, 1}));
    parms->SetParmsType(5);
    SO_update_called_from_create(xform, kOption);
    ExpectFrame(xform, {1, 1, 1}, {0, 0, 1}, {0, 1, 0}, 1.0);
    EXPECT_EQ(parms->ask_constructor_type(), 5);
    tag_t objects[3] = {};
    int count = 0, count2 = 9;
    bool flag = true;
    parms->ask_xform_constraints(objects, &count, &flag, &count2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(count2, 0);
    EXPECT_TRUE(flag);  // left as it was
    for (tag_t object : objects) EXPECT_EQ(RM_ask_entity_type(object), ES_POINT_TYPE);

    // A missing locator fails the update; so do missing operators.
    const tag_t lonely = XFORM__create(part, Orvo::XFORM_three_locatble_parmsClassId);
    SO_update_called_from_create(lonely, kOption);
    EXPECT_TRUE(RM_ask_condemned_state(lonely));
    const tag_t operators = XFORM__create(part, Orvo::XFORM_three_operator_parmsClassId);
    SO_update_called_from_create(operators, kOption);
    EXPECT_TRUE(RM_ask_condemned_state(operators));
    auto* opParms = static_cast<Orvo::XFORM_three_operator_parms*>(SO_ask_parms(operators));
    opParms->ask_xform_constraints(objects, &count, &flag, &count2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(objects[0], NULL_TAG);
}

// A point deleted after the frame was made is not read, in any place: the next
// update fails and the frame keeps its value.
TEST_F(ThreeObjectFrames, ADeletedPointIsNotRead) {
    for (int gone = 0; gone < 3; ++gone) {
        tag_t points[3] = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)};
        const tag_t xform = XFORM_create_three_points(part, kOption, points[0], points[1], points[2], NULL_TAG);
        OM_delete_object_of_tag(points[gone]);
        SO_update_called_from_replace(xform, kOption);
        ExpectFrame(xform, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    }
}

// ---- Views ----------------------------------------------------------------------------------

// A view turned a quarter about Z: X = (0, 1, 0), Y = (-1, 0, 0). Off a drawing
// the frame is the view's origin at scale 1; on a drawing with factor 2 and the
// view at drawing scale 3, reference point (8, 6) and model point V = (1, 2, 3):
// origin = R / 2 - 3 (M V) = (4, 3, 0) - 3 (2, -1, 3) = (-2, 6, -9).
TEST_F(ThreeObjectFrames, Views) {
    const double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const double origin[3] = {5, 6, 7}, v[3] = {1, 2, 3};
    const tag_t loose = VIEW_create_model_view(part, m, origin, 3.0, v);
    const tag_t placed = VIEW_create_model_view(part, m, origin, 3.0, v);
    const tag_t drawing = DWG_create_drawing(part, 2.0);
    const double r[2] = {8, 6};
    DMV_add_view_to_drawing(drawing, placed, r);
    EXPECT_EQ(DMV_ask_drawing_of_view(placed), drawing);
    EXPECT_EQ(DMV_ask_drawing_of_view(loose), NULL_TAG);

    const tag_t fromLoose = XFORM_create_view(part, kOption, loose);
    ExpectFrame(fromLoose, {5, 6, 7}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 1.0);
    const tag_t fromPlaced = XFORM_create_view(part, kOption, placed);
    ExpectFrame(fromPlaced, {-2, 6, -9}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 3.0);
    // Y is the matrix's second row, component for component.
    const double tilted[9] = {1, 0, 0, 0, 0.6, 0.8, 0, -0.8, 0.6};
    ExpectFrame(XFORM_create_view(part, kOption, VIEW_create_model_view(part, tilted, origin, 3.0, v)), {5, 6, 7},
                {1, 0, 0}, {0, 0.6, 0.8}, {0, -0.8, 0.6}, 1.0);

    // The frame follows a moved view.
    const double moved[3] = {1, 1, 1};
    VIEW_set_origin(loose, moved);
    UPDATE_log_entity_changed(loose);
    UPDATE_do_update();
    ExpectFrame(fromLoose, {1, 1, 1}, {0, 1, 0}, {-1, 0, 0});

    // A drawing without a length factor places nothing: the update fails.
    const tag_t flat = VIEW_create_model_view(part, m, origin, 3.0, v);
    DMV_add_view_to_drawing(DWG_create_drawing(part, 0.0), flat, r);
    EXPECT_TRUE(RM_ask_condemned_state(XFORM_create_view(part, kOption, flat)));
    // What is no view is refused before anything is made.
    const tag_t notAView = Point(0, 0, 0);
    const int frames = Frames();
    EXPECT_EQ(CodeOf([&] { XFORM_create_view(part, kOption, notAView); }), XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(Frames(), frames);
}

// The view and drawing stand-ins refuse what they cannot hold, and keep views
// and drawings through save and load.
TEST(ViewsAndDrawings, RefusalsAndSaveAndLoad) {
    LIBFIGUR_init_zwufun();
    testsupport::ScratchPart part("views_and_drawings.prt");
    const double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, skew[9] = {1, 0, 0, 1, 1, 0, 0, 0, 1};
    const double o[3] = {1, 2, 3}, nan[3] = {testsupport::kNaN, 0, 0}, r[2] = {4, 5};
    EXPECT_EQ(CodeOf([&] { VIEW_create_model_view(part.Tag(), skew, o, 1.0, o); }), VIEW_ERR_NOT_A_VIEW);
    EXPECT_EQ(CodeOf([&] { VIEW_create_model_view(part.Tag(), m, nan, 1.0, o); }), VIEW_ERR_NOT_A_VIEW);
    EXPECT_EQ(CodeOf([&] { VIEW_create_model_view(part.Tag(), m, o, 0.0, o); }), VIEW_ERR_NOT_A_VIEW);
    EXPECT_EQ(CodeOf([&] { DWG_create_drawing(part.Tag(), testsupport::kInf); }), DWG_ERR_NOT_A_DRAWING);
    const tag_t view = VIEW_create_model_view(part.Tag(), m, o, 2.0, o);
    const tag_t drawing = DWG_create_drawing(part.Tag(), 4.0);
    DMV_add_view_to_drawing(drawing, view, r);
    EXPECT_EQ(CodeOf([&] { DMV_add_view_to_drawing(drawing, view, r); }), DWG_ERR_NOT_A_DRAWING);
    EXPECT_EQ(CodeOf([&] { VIEW_set_origin(view, nan); }), VIEW_ERR_NOT_A_VIEW);
    EXPECT_EQ(CodeOf([&] { VIEW_ask_drawing_scale(drawing); }), VIEW_ERR_NOT_A_VIEW);

    CONTEXT_set_work_part(part.Tag());
    CONTEXT_set_root_part_quiet(part.Tag());
    XFORM_create_view(part.Tag(), kOption, view);

    // The loaded frame reads the loaded view and drawing and still follows them.
    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG, frame = NULL_TAG;
    RM_cycle_entities_by_type(loaded, XFORM_ENTITY_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, XFORM_ENTITY_TYPE, &state))
        if (SO_is_so(t) && dynamic_cast<Orvo::XFORM_view_parms*>(SO_ask_parms(t))) frame = t;
    ASSERT_NE(frame, NULL_TAG);
    const tag_t loadedView = static_cast<Orvo::XFORM_view_parms*>(SO_ask_parms(frame))->GetView();
    ASSERT_TRUE(VIEW_is_model_view(loadedView));
    EXPECT_DOUBLE_EQ(VIEW_ask_drawing_scale(loadedView), 2.0);
    const tag_t loadedDrawing = DMV_ask_drawing_of_view(loadedView);
    ASSERT_NE(loadedDrawing, NULL_TAG);
    EXPECT_DOUBLE_EQ(DWG_ask_part_to_drawing_factor(loadedDrawing), 4.0);
    // R / 4 - 2 V = (1, 1.25, 0) - (2, 4, 6).
    testsupport::ExpectNear3(XFORM_ask_point(frame), -1, -2.75, -6, 1e-12);
    const double far[3] = {0, 0, 1};
    VIEW_set_origin(loadedView, far);  // no effect on a placed view's frame
    UPDATE_log_entity_changed(loadedView);
    UPDATE_do_update();
    testsupport::ExpectNear3(XFORM_ask_point(frame), -1, -2.75, -6, 1e-12);
    PART_close(loaded);
    part.Reopened(NULL_TAG);
}

// ---- Undo, save and load ------------------------------------------------------------------

// Rolling back a creation takes the frame and its definition away.
TEST_F(ThreeObjectFrames, CreationRollsBack) {
    const tag_t p0 = Point(0, 0, 0), p1 = Point(1, 0, 0), p2 = Point(0, 1, 0);
    const int before = Frames();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t xform = XFORM_create_three_points(part, kOption, p0, p1, p2, NULL_TAG);
    EXPECT_EQ(Frames(), before + 1);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(Frames(), before);
    EXPECT_EQ(TAG_ask_pointer_of_tag(xform), nullptr);
}

// A copy reads the copies of the parents that were copied with it, and follows
// them from then on.
TEST_F(ThreeObjectFrames, CopyReadsCopiedParents) {
    const tag_t p0 = Point(0, 0, 0), p1 = Point(1, 0, 0), p2 = Point(0, 1, 0), q0 = Point(0, 0, 5);
    const tag_t source = XFORM_create_three_points(part, kOption, p0, p1, p2, NULL_TAG);
    Orvo::CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), p0, q0);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), p1, p1);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), p2, p2);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_NE(copy, NULL_TAG);
    auto* parms = static_cast<Orvo::XFORM_three_points_parms*>(SO_ask_parms(copy));
    EXPECT_EQ(parms->GetPoint0(), q0);
    EXPECT_EQ(static_cast<Orvo::XFORM_three_points_parms*>(SO_ask_parms(source))->GetPoint0(), p0);
    POINT_set_coordinates(q0, {0, 0, 7});
    UPDATE_log_entity_changed(q0);
    UPDATE_do_update();
    testsupport::ExpectNear3(XFORM_ask_point(copy), 0, 0, 7, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(source), 0, 0, 0, 1e-12);
}

// The frames of this family keep their definitions through save and load and
// still follow their parents afterwards.
TEST(ThreeObjectFramesSaved, FollowParentsAfterLoad) {
    LIBFIGUR_init_zwufun();
    testsupport::ScratchPart part("three_object_frames.prt");
    CONTEXT_set_work_part(part.Tag());
    CONTEXT_set_root_part_quiet(part.Tag());
    const auto point = [&](double x, double y, double z) {
        const double c[3] = {x, y, z};
        tag_t p = NULL_TAG;
        ES_create_point_in_part(part.Tag(), c, &p);
        return p;
    };
    const tag_t p0 = point(0, 0, 0);
    XFORM_create_three_points(part.Tag(), kOption, p0, point(1, 0, 0), point(0, 1, 0), NULL_TAG);

    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG, frame = NULL_TAG;
    RM_cycle_entities_by_type(loaded, XFORM_ENTITY_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, XFORM_ENTITY_TYPE, &state))
        if (SO_is_so(t) && dynamic_cast<Orvo::XFORM_three_points_parms*>(SO_ask_parms(t))) frame = t;
    ASSERT_NE(frame, NULL_TAG);
    auto* parms = static_cast<Orvo::XFORM_three_points_parms*>(SO_ask_parms(frame));
    POINT_set_coordinates(parms->GetPoint0(), {0, 0, 4});
    UPDATE_log_entity_changed(parms->GetPoint0());
    UPDATE_do_update();
    testsupport::ExpectNear3(XFORM_ask_point(frame), 0, 0, 4, 1e-12);
    PART_close(loaded);
    part.Reopened(NULL_TAG);
}

}  // namespace
