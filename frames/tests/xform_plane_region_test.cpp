// Frames on a plane with an X direction and a point, and on a region of faces:
// hand-worked frames, the flips, the refusals, the fallback to the default frame,
// following the parents, and the navigator folders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/es_plane.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "figurutil/classify.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "frames/xform_plane_region.h"
#include "numera/mtx.h"
#include "points/point.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definition_test.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;

class PlaneAndRegionFrames : public FrameDefinitionTest {
protected:
    // A datum plane through the point with normal Z of the matrix rows x, y.
    tag_t DatumPlane(Point3 at, Vector3 x, Vector3 y) {
        MTX3_s m;
        MTX3_init(x.data(), y.data(), &m);
        return DPLANE_create_doubles(part, kOption, at, m);
    }
    // The faces of a 10 mm block at the origin by outward normal.
    tag_t BlockFace(int block, Vector3 n) {
        for (int kernelFace : testsupport::FacesOf(block)) {
            const tag_t face = pxlook(kernelFace);
            double normal[3];
            if (CONSTRAINT_ask_planar_face_normal(face, normal) == 0 &&
                normal[0] * n.x + normal[1] * n.y + normal[2] * n.z > 0.5)
                return face;
        }
        return NULL_TAG;
    }
    int Block() {
        const int block = testsupport::SolidBlockMm(10.0);
        PX_create_body_entities(part, block);
        return block;
    }
    tag_t Frame(Point3 o, Vector3 x, Vector3 y) { return XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0); }
};

// ---- Plane, X direction and point ---------------------------------------------------------

// The plane z = 2: the origin is the point dropped onto it, X the direction's
// part in the plane; the flips reverse Z and Y, or X and Y.
TEST_F(PlaneAndRegionFrames, PlaneXDirectionPoint) {
    const tag_t plane = DatumPlane({0, 0, 2}, {1, 0, 0}, {0, 1, 0});
    const tag_t x = Dir({1, 0, 1});  // tilted out of the plane: its projection counts
    const tag_t point = Point(3, 4, 9);
    struct Case {
        bool flipX, flipZ;
        Vector3 x, y, z;
    } cases[] = {
        {false, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {false, true, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {true, false, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.flipX << k.flipZ);
        const tag_t xform = XformPlaneXaxisPointParmsCreate(part, kOption, plane, x, point, Scalar(2), k.flipX,
                                                            k.flipZ);
        ExpectFrame(xform, {3, 4, 2}, k.x, k.y, k.z, 2.0);
    }
    // A point deleted later: the next evaluation fails and the frame stays.
    const tag_t gone = Point(5, 5, 5);
    const tag_t frame = XformPlaneXaxisPointParmsCreate(part, kOption, plane, x, gone, NULL_TAG, false, false);
    OM_delete_object_of_tag(gone);
    SO_update_called_from_replace(frame, kOption);
    ExpectFrame(frame, {5, 5, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0);
}

// A planar face stands for the plane: its normal out of the block and a point of
// its first edge; the point already on the plane is the origin.
TEST_F(PlaneAndRegionFrames, PlaneXDirectionPointOnAFace) {
    const tag_t top = BlockFace(Block(), {0, 0, 1});
    const tag_t xform = XformPlaneXaxisPointParmsCreate(part, kOption, top, Dir({0, 1, 0}), Point(1, 2, 10), NULL_TAG,
                                                        false, false);
    ExpectFrame(xform, {1, 2, 10}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 1.0);
    Point3 q;
    EXPECT_EQ(XformPlaneXaxisPointAskOrigin(top, &q), 0);
    EXPECT_NEAR(q.z, 10.0, 1e-9);
}

// A plain plane stands for its plane as a datum plane does; a side face of the
// block gives its outward normal as Z, (1, 0, 0) or (-1, 0, 0).
TEST_F(PlaneAndRegionFrames, PlaneXDirectionPointOnAPlainPlaneAndASideFace) {
    const double at[3] = {0, 0, 2}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plain = NULL_TAG;
    ES_create_plane(at, rows, &plain);
    ExpectFrame(
        XformPlaneXaxisPointParmsCreate(part, kOption, plain, Dir({1, 0, 1}), Point(3, 4, 9), NULL_TAG, false, false),
        {3, 4, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0);
    const tag_t side = BlockFace(Block(), {1, 0, 0});
    ExpectFrame(
        XformPlaneXaxisPointParmsCreate(part, kOption, side, Dir({0, 1, 0}), Point(10, 2, 3), NULL_TAG, false, false),
        {10, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1.0);
    // The face through the block's corner, outward (-1, 0, 0).
    const tag_t back = BlockFace(Block(), {-1, 0, 0});
    ExpectFrame(
        XformPlaneXaxisPointParmsCreate(part, kOption, back, Dir({0, 1, 0}), Point(0, 2, 3), NULL_TAG, false, false),
        {0, 2, 3}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, 1.0);
}

// Refusals: an X along the normal raises 1520015; an X parent that is no
// direction, or a missing plane, fails the update with the x left zero.
TEST_F(PlaneAndRegionFrames, PlaneXDirectionPointRefusals) {
    const tag_t plane = DatumPlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const int before = Frames();
    EXPECT_EQ(CodeOf([&] {
                  XformPlaneXaxisPointParmsCreate(part, kOption, plane, Dir({0, 0, 3}), Point(0, 0, 0), NULL_TAG, false,
                                                  false);
              }),
              XFORM_ERR_PARALLEL);
    // The message gives the normal's components, then the X direction's.
    const tag_t tilted = DatumPlane({0, 0, 0}, {0.8, 0, -0.6}, {-0.36, 0.8, -0.48});  // normal (0.48, 0.6, 0.64)
    EXPECT_EQ(testsupport::TextOf([&] {
                  XformPlaneXaxisPointParmsCreate(part, kOption, tilted, Dir({-0.48, -0.6, -0.64}), Point(0, 0, 0),
                                                  NULL_TAG, false, false);
              }),
              "Direction vectors ( 0.480000, 0.600000, 0.640000 ) and ( -0.480000, -0.600000, -0.640000 ) are "
              "parallel");
    EXPECT_EQ(CodeOf([&] {
                  XformPlaneXaxisPointParmsCreate(part, kOption, plane, Dir({1, 0, 0}), Point(0, 0, 0), Scalar(0),
                                                  false, false);
              }),
              XFORM_ERR_ZERO_SCALE);
    EXPECT_EQ(Frames(), before);
    const tag_t notADirection = Point(1, 0, 0);
    Vector3 x{7, 7, 7};
    EXPECT_EQ(XformPlaneXaxisPointAskXDir(notADirection, &x), 1);
    testsupport::ExpectNear3(x, 0, 0, 0, 0);
    EXPECT_EQ(XformPlaneXaxisPointAskXDir(NULL_TAG, &x), 1);
    const tag_t gone = Dir({1, 0, 0});
    OM_delete_object_of_tag(gone);
    EXPECT_EQ(XformPlaneXaxisPointAskXDir(gone, &x), 1);
    Vector3 n;
    EXPECT_EQ(XformPlaneXaxisPointAskNormal(NULL_TAG, &n), 1);
    Point3 q{7, 7, 7};
    EXPECT_EQ(XformPlaneXaxisPointAskOrigin(NULL_TAG, &q), 1);
    testsupport::ExpectNear3(q, 7, 7, 7, 0);
    // A point is no X direction: refused, nothing made.
    const tag_t origin = Point(0, 0, 0);
    const int frames = Frames();
    EXPECT_EQ(CodeOf([&] {
                  XformPlaneXaxisPointParmsCreate(part, kOption, plane, notADirection, origin, NULL_TAG, false, false);
              }),
              XFORM_ERR_INVALID_PARENT);
    // Nor is it a scale.
    EXPECT_EQ(
        CodeOf([&] {
            XformPlaneXaxisPointParmsCreate(part, kOption, plane, Dir({1, 0, 0}), origin, notADirection, false, false);
        }),
        XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(Frames(), frames);
}

// The frame follows its plane and point; folders file the point under "Origin",
// the plane under "X Axis" and the direction under "Y Axis", as labelled.
TEST_F(PlaneAndRegionFrames, PlaneXDirectionPointFollowsParentsAndFolders) {
    const tag_t plane = DatumPlane({0, 0, 2}, {1, 0, 0}, {0, 1, 0});
    const tag_t x = Dir({1, 0, 0});
    const tag_t point = Point(3, 4, 9);
    const tag_t xform = XformPlaneXaxisPointParmsCreate(part, kOption, plane, x, point, NULL_TAG, false, false);
    DPLANE_set_point(plane, {0, 0, 5});
    UPDATE_log_entity_changed(plane);
    POINT_set_coordinates(point, {6, 1, 0});
    UPDATE_log_entity_changed(point);
    UPDATE_do_update();
    ExpectFrame(xform, {6, 1, 5}, {1, 0, 0}, {0, 1, 0});

    Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(point);
    SO_ask_parms(xform)->get_navigator_substructure(navigator);
    const std::vector<DOCUNAV_folder_s> folders = DOCUNAV_ask_folders(navigator);
    ASSERT_EQ(folders.size(), 3u);
    const char* labels[3] = {"Origin", "X Axis", "Y Axis"};
    const tag_t contents[3] = {point, plane, x};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(folders[i].label, labels[i]);
        EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folders[i].folder), std::vector<tag_t>{contents[i]});
    }
}

// ---- Regions ------------------------------------------------------------------------------------

// A region on the top face: Z is the face's normal at the point; X is the
// default X made perpendicular. A normal opposite to the default Z keeps X
// within a quarter turn of the default X; a normal along the default X takes the
// default Y as reference.
TEST_F(PlaneAndRegionFrames, RegionOnFaces) {
    const int block = Block();
    const tag_t top = BlockFace(block, {0, 0, 1}), bottom = BlockFace(block, {0, 0, -1});
    const tag_t side = BlockFace(block, {1, 0, 0});
    const tag_t d = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    struct Case {
        const char* what;
        tag_t face;
        Point3 at;
        Vector3 x, y;
    } cases[] = {
        {"top", top, {2, 3, 10}, {1, 0, 0}, {0, 1, 0}},
        {"bottom, opposite to the default Z", bottom, {2, 3, 0}, {1, 0, 0}, {0, -1, 0}},
        {"side, along the default X", side, {10, 3, 4}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const tag_t origin = Point(k.at.x, k.at.y, k.at.z);
        const tag_t onFace = XformCreateRegion(part, kOption, d, origin, 1, &k.face, true);
        ExpectFrame(onFace, k.at, k.x, k.y);
        const tag_t coplanar = XformCreateRegion(part, kOption, d, origin, 1, &k.face, false);
        ExpectFrame(coplanar, k.at, k.x, k.y);
    }
    // A default X leaning an eighth of a turn out of the top face, X (1, 0, 1)/√2
    // with Z (0, -1, 0): its part in the face, (1, 0, 0), lies less than a quarter
    // turn from it (the other way round the default Z) and is kept.
    const double h = 0.7071067811865476;
    const tag_t leaning = Frame({0, 0, 0}, {h, 0, h}, {-h, 0, h});
    ExpectFrame(XformCreateRegion(part, kOption, leaning, Point(2, 3, 10), 1, &top, true), {2, 3, 10}, {1, 0, 0},
                {0, 1, 0});
}

// The face the normal is taken on: with the point on faces, the last face that
// holds it; otherwise the first face when all are coplanar, none when they are
// not. The default frame's Z is (0, -1, 0), told apart from either face's normal.
TEST_F(PlaneAndRegionFrames, RegionTakesItsNormalFromTheRightFace) {
    const int block = Block();
    const tag_t top = BlockFace(block, {0, 0, 1}), side = BlockFace(block, {1, 0, 0});
    const tag_t otherTop = BlockFace(Block(), {0, 0, 1});
    const tag_t d = Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    const Vector3 fromTop[2] = {{1, 0, 0}, {0, 1, 0}}, fromSide[2] = {{0, 0, 1}, {0, -1, 0}},
                  fromDefault[2] = {{1, 0, 0}, {0, 0, 1}};
    struct Case {
        const char* what;
        tag_t first, second;
        Point3 at;
        bool onFace;
        const Vector3* axes;
    } cases[] = {
        {"on the edge of both: the last", top, side, {10, 3, 10}, true, fromSide},
        {"on the edge of both, listed the other way", side, top, {10, 3, 10}, true, fromTop},
        {"on the first only", top, side, {2, 3, 10}, true, fromTop},
        {"not coplanar", top, side, {2, 3, 10}, false, fromDefault},
        {"coplanar: the first", top, otherTop, {2, 3, 10}, false, fromTop},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const tag_t faces[2] = {k.first, k.second};
        const tag_t region = XformCreateRegion(part, kOption, d, Point(k.at.x, k.at.y, k.at.z), 2, faces, k.onFace);
        ExpectFrame(region, k.at, k.axes[0], k.axes[1]);
    }
    // A single face needs no plane: a sphere's normal at the point is taken.
    const int ball = testsupport::SolidSphereMm(10.0);
    PX_create_body_entities(part, ball);
    const tag_t sphere = pxlook(testsupport::FacesOf(ball)[0]);
    ExpectFrame(XformCreateRegion(part, kOption, d, Point(0, 0, 10), 1, &sphere, false), {0, 0, 10}, fromTop[0],
                fromTop[1]);
}

// Without a face for the normal (no face holds the point, faces that are not
// coplanar, no faces) the region follows the default frame's Z.
TEST_F(PlaneAndRegionFrames, RegionWithoutAFace) {
    const int block = Block();
    const tag_t faces[2] = {BlockFace(block, {0, 0, 1}), BlockFace(block, {1, 0, 0})};
    const tag_t d = Frame({0, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    const tag_t away = Point(50, 50, 50);
    const tag_t none[3] = {XformCreateRegion(part, kOption, d, away, 2, faces, true),
                           XformCreateRegion(part, kOption, d, away, 2, faces, false),
                           XformCreateRegion(part, kOption, d, away, 0, nullptr, false)};
    for (tag_t region : none) {
        auto* parms = static_cast<Orvo::XformRegionParms*>(SO_ask_parms(region));
        EXPECT_EQ(parms->GetNormal(), NULL_TAG);
        ExpectFrame(region, {50, 50, 50}, {0, 1, 0}, {-1, 0, 0});
    }
}

// A face asleep, of a suppressed feature or of a part that cannot load fully
// makes the creator answer 0 with nothing made; a null default
// frame is refused. Editing the default frame requests no update: the frame
// changes at the next update only.
TEST_F(PlaneAndRegionFrames, RegionRefusalsAndDefaultEdit) {
    const int block = Block();
    const tag_t top = BlockFace(block, {0, 0, 1});
    const tag_t d = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t origin = Point(2, 3, 10);
    const int before = Frames();
    EXPECT_EQ(CodeOf([&] { XformCreateRegion(part, kOption, NULL_TAG, origin, 1, &top, true); }),
              XFORM_ERR_INVALID_INPUT);
    // No origin, a deleted origin or a deleted default frame, a negative count, or
    // faces counted but not given, are refused too.
    const tag_t goneFrame = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const tag_t goneOrigin = Point(1, 1, 1);
    OM_delete_object_of_tag(goneFrame);
    OM_delete_object_of_tag(goneOrigin);
    EXPECT_EQ(CodeOf([&] { XformCreateRegion(part, kOption, d, NULL_TAG, 1, &top, true); }), XFORM_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { XformCreateRegion(part, kOption, d, goneOrigin, 1, &top, true); }), XFORM_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { XformCreateRegion(part, kOption, goneFrame, origin, 1, &top, true); }),
              XFORM_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { XformCreateRegion(part, kOption, d, origin, -1, &top, true); }), XFORM_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { XformCreateRegion(part, kOption, d, origin, 1, nullptr, true); }), XFORM_ERR_INVALID_INPUT);
    RM_set_sleep_state(top, true);
    EXPECT_EQ(XformCreateRegion(part, kOption, d, origin, 1, &top, true), NULL_TAG);
    RM_set_sleep_state(top, false);
    // A face of a suppressed feature, behind a usable one.
    const tag_t side = BlockFace(block, {1, 0, 0});
    Orvo::OM::Object* feature = TAG_ask_pointer_of_tag(FREC_create(part, 1));
    OM_set_array_length(feature, Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(feature, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &side);
    OM_set_logical(feature, Orvo::FEATURE_RECORD::suppressedAttId, true);
    const tag_t faces[2] = {top, side};
    EXPECT_EQ(XformCreateRegion(part, kOption, d, origin, 2, faces, true), NULL_TAG);
    EXPECT_EQ(Frames(), before);
    // An occurrence of a face of a placed part whose part cannot load fully.
    testsupport::ScratchPart component{"region_component.prt"};
    const int placedBlock = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(component.Tag(), placedBlock);
    const tag_t placedFace = pxlook(testsupport::FacesOf(placedBlock).front());
    const tag_t occurrence = testsupport::OccurrenceIn(part, component.Tag(), placedFace, 20.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t withOccurrence[2] = {top, occurrence};
    PART_set_fails_full_load(component.Tag(), true);
    EXPECT_EQ(XformCreateRegion(part, kOption, d, origin, 2, withOccurrence, true), NULL_TAG);
    EXPECT_EQ(Frames(), before);
    PART_set_fails_full_load(component.Tag(), false);
    // Once its part loads the face is usable, and asleep when its prototype is.
    RM_set_sleep_state(placedFace, true);
    EXPECT_EQ(XformCreateRegion(part, kOption, d, origin, 2, withOccurrence, true), NULL_TAG);
    EXPECT_EQ(Frames(), before);
    RM_set_sleep_state(placedFace, false);
    EXPECT_NE(XformCreateRegion(part, kOption, d, origin, 2, withOccurrence, true), NULL_TAG);
    EXPECT_EQ(Frames(), before + 1);
    // A face of a feature that is not suppressed is usable.
    OM_set_logical(feature, Orvo::FEATURE_RECORD::suppressedAttId, false);
    EXPECT_NE(XformCreateRegion(part, kOption, d, origin, 2, faces, true), NULL_TAG);
    EXPECT_EQ(Frames(), before + 2);

    const tag_t region = XformCreateRegion(part, kOption, d, origin, 0, nullptr, false);
    const tag_t turned = Frame({0, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    static_cast<Orvo::XformRegionParms*>(SO_ask_parms(region))->EditDefaultPlane(kOption, turned);
    ExpectFrame(region, {2, 3, 10}, {1, 0, 0}, {0, 1, 0});
    UPDATE_log_entity_changed(turned);
    UPDATE_do_update();
    ExpectFrame(region, {2, 3, 10}, {0, 1, 0}, {-1, 0, 0});
}

}  // namespace
