// Frames copied or derived from one other object: extraction through a second
// frame (scales, and a mirror that is not taken into account), flipped axes,
// the absolute frame, coordinate systems of objects, face sets, reversed
// normals and frames placed by a matrix of scalars (its order pinned with a
// non-symmetric matrix); their refusals leave nothing behind.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/CSYSTEM.h"
#include "frames/csystem.h"
#include "frames/xform_from_objects.h"
#include "instances/occ.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/interpart.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/frec.h"
#include "tvkernel/tvkernel.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definition_test.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

constexpr double kTol = 1e-12;
constexpr SO_update_option_t kOption = SO_update_within_modeling;

class FramesFromObjects : public FrameDefinitionTest {
protected:
    tag_t Dumb(Point3 o, Vector3 x, Vector3 y, double scale = 1.0) {
        return XFORM_create_doubles(part, kOption, &o, &x, &y, scale);
    }
};

// The source as it is (its effective Y), through a frame of scale 2 (the origin
// divided by it, the scales multiplied), and through a mirror, whose handedness
// is not taken: the result is right-handed.
TEST_F(FramesFromObjects, Extracted) {
    const tag_t source = Dumb({1, 2, 3}, {1, 0, 0}, {1, 1, 0}, 3.0);
    ExpectFrame(XFORM_create_extract(part, kOption, source, NULL_TAG), {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 3.0);
    const tag_t doubled = Dumb({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2.0);
    ExpectFrame(XFORM_create_extract(part, kOption, source, doubled), {0.5, 1, 1.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                6.0);

    const tag_t mirror = Dumb({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    MTX4_s flip{};
    flip.m[0] = flip.m[5] = flip.m[15] = 1.0;
    flip.m[10] = -1.0;
    XFORM_transform(mirror, &flip);
    ASSERT_TRUE(XFORM__is_left_handed(mirror));
    const tag_t through = XFORM_create_extract(part, kOption, Dumb({0, 0, 5}, {1, 0, 0}, {0, 1, 0}), mirror);
    ExpectFrame(through, {0, 0, -5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0);
    EXPECT_FALSE(XFORM__is_left_handed(through));
}

// Flipped axes at the base's origin, of scale 1: both flags keep Z, one reverses
// it; the flags toggle; another frame is refused.
TEST_F(FramesFromObjects, Flipped) {
    const tag_t base = Dumb({1, 1, 1}, {1, 0, 0}, {0, 1, 0}, 3.0);
    ExpectFrame(XFORM_create_flipped(part, kOption, base, true, true), {1, 1, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1},
                1.0);
    const tag_t one = XFORM_create_flipped(part, kOption, base, true, false);
    ExpectFrame(one, {1, 1, 1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0);
    EXPECT_TRUE(XFORM_is_flipped_xform(one));
    EXPECT_EQ(XFORM_flipped_ask_base_plane(one), base);
    XFORM_flipped_reverse_x(one);
    XFORM_flipped_reverse_y(one);
    SO_update_called_from_replace(one, kOption);
    ExpectFrame(one, {1, 1, 1}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, 1.0);

    EXPECT_FALSE(XFORM_is_flipped_xform(base));
    EXPECT_EQ(CodeOf([&] { XFORM_flipped_reverse_x(base); }), XFORM_ERR_INVALID_INPUT);
    EXPECT_EQ(CodeOf([&] { XFORM_flipped_reverse_y(NULL_TAG); }), XFORM_ERR_INVALID_INPUT);

    // Axes off the coordinate axes are reversed component by component.
    const tag_t tilted = Dumb({0, 0, 0}, {0, 0.6, 0.8}, {0, 0.8, -0.6});
    ExpectFrame(XFORM_create_flipped(part, kOption, tilted, true, true), {0, 0, 0}, {0, -0.6, -0.8}, {0, -0.8, 0.6},
                1.0);
}

// A parent deleted later: the next evaluation fails without reading it (the
// update answers failure and raises nothing) and the frame keeps its value.
TEST_F(FramesFromObjects, AParentDeletedLaterFailsTheUpdateAndKeepsTheFrame) {
    struct Made {
        tag_t frame, parent;
    };
    const double origin[3] = {4, 5, 6}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const auto csys = [&] {
        tag_t c = NULL_TAG;
        ES_create_csys(origin, rows, &c);
        return c;
    };
    const auto dynamicOffset = [&](int lost) {
        const Point3 at{0, 0, 0};
        const Vector3 along{1, 0, 0};
        tag_t transform[9];
        for (int i = 0; i < 9; ++i) transform[i] = Scalar(i % 4 == 0 ? 1 : 0);
        const tag_t c = csys(), offset = OFFSET_create_doubles(part, kOption, &at, &along);
        const tag_t frame = XFORM_create_dynamic_offset(part, kOption, c, transform, offset, NULL_TAG);
        return Made{frame, lost == 0 ? c : lost == 1 ? offset : transform[4]};
    };
    const std::function<Made()> makers[] = {
        [&] {
            const tag_t source = Dumb({1, 2, 3}, {0, 1, 0}, {0, 0, 1});
            return Made{XFORM_create_extract(part, kOption, source, NULL_TAG), source};
        },
        [&] {
            const tag_t through = Dumb({1, 2, 3}, {0, 1, 0}, {0, 0, 1});
            return Made{XFORM_create_extract(part, kOption, Dumb({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), through), through};
        },
        [&] {
            const tag_t base = Dumb({1, 2, 3}, {0, 1, 0}, {0, 0, 1});
            return Made{XFORM_create_flipped(part, kOption, base, false, false), base};
        },
        [&] {
            const tag_t source = Dumb({1, 2, 3}, {0, 1, 0}, {0, 0, 1});
            return Made{XFORM_reverse_normal(part, kOption, source), source};
        },
        [&] {
            const tag_t c = csys();
            return Made{XFORM_create_from_object(part, kOption, c), c};
        },
        [&] { return dynamicOffset(0); },
        [&] { return dynamicOffset(1); },
        [&] { return dynamicOffset(2); },
    };
    for (const auto& make : makers) {
        const Made made = make();
        const Point3 before = XFORM_ask_point(made.frame);
        OM_delete_object_of_tag(made.parent);
        auto* parms = static_cast<Orvo::XFORM_parms*>(SO_ask_parms(made.frame));
        EXPECT_EQ(CodeOf([&] { EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_failed); }), 0);
        SO_update_called_from_replace(made.frame, kOption);
        ExpectNear3(XFORM_ask_point(made.frame), before.x, before.y, before.z, 0);
    }
}

// The absolute frame with a scale; a scale of zero is refused and leaves nothing.
// A reversed normal keeps Y and reverses X and Z.
TEST_F(FramesFromObjects, AbsoluteAndReversedNormal) {
    ExpectFrame(XFORM_create_from_absolute(part, kOption, NULL_TAG), {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0);
    ExpectFrame(XFORM_create_from_absolute(part, kOption, Scalar(2)), {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0);
    const int before = Frames();
    EXPECT_EQ(CodeOf([&] { XFORM_create_from_absolute(part, kOption, Scalar(0)); }), XFORM_ERR_ZERO_SCALE);
    EXPECT_EQ(Frames(), before);

    const tag_t source = Dumb({1, 2, 3}, {0, 1, 0}, {0, 0, 1}, 2.0);
    ExpectFrame(XFORM_reverse_normal(part, kOption, source), {1, 2, 3}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, 2.0);
}

// A coordinate system's own rows and origin; a planar face's frame; a curve that
// is not planar has none ("must be planar"); a face that is not planar fails
// inside ("Cannot compute csys"); a null or deleted object is refused before
// anything is made.
TEST_F(FramesFromObjects, FromObjects) {
    const double origin[3] = {4, 5, 6}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    const tag_t fromCsys = XFORM_create_from_object(part, kOption, csys);
    ExpectFrame(fromCsys, {4, 5, 6}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 1.0);
    EXPECT_TRUE(XFORM_is_from_object_xform(fromCsys));
    EXPECT_EQ(XFORM_from_object_ask_original_object(fromCsys), csys);
    // X and Y are rows 0 and 1 as they stand, component by component.
    const double tilted[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    tag_t tiltedCsys = NULL_TAG;
    ES_create_csys(origin, tilted, &tiltedCsys);
    ExpectFrame(XFORM_create_from_object(part, kOption, tiltedCsys), {4, 5, 6}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});

    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    for (int kernelFace : testsupport::FacesOf(block)) {
        const tag_t face = pxlook(kernelFace);
        int type = 0;
        double point[3], normal[3];
        ASSERT_EQ(CM_get_face_data(face, &type, point, normal), 0);
        if (normal[2] < 0.5) continue;
        const tag_t xform = XFORM_create_from_object(part, kOption, face);
        ExpectNear3(XFORM_ask_z_direction(xform), 0, 0, 1, kTol);
        EXPECT_NEAR(XFORM_ask_point(xform).z, point[2], 1e-9);
    }

    const int before = Frames();
    const double knots[7] = {0, 0, 0, 0.5, 1, 1, 1};
    const double poles[16] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    tag_t twisted = NULL_TAG;
    ASSERT_EQ(es0900(3, 4, 0, knots, poles, &twisted), 0);
    std::string text = testsupport::RaisedText(XFORM_ERR_NO_CSYS,
                                               [&] { XFORM_create_from_object(part, kOption, twisted); });
    EXPECT_NE(text.find(" must be planar"), std::string::npos) << text;
    const int sphere = testsupport::SolidSphereMm(5.0);
    PX_create_body_entities(part, sphere);
    {
        // The face's own refusal (660008) is reported to the log before it is
        // passed on as this frame's.
        testsupport::LogCapture log;
        text = testsupport::RaisedText(XFORM_ERR_NO_CSYS, [&] {
            XFORM_create_from_object(part, kOption, pxlook(testsupport::FacesOf(sphere).front()));
        });
        EXPECT_NE(log.Text().find("Error 660008: "), std::string::npos) << log.Text();
    }
    EXPECT_NE(text.find("Cannot compute csys from "), std::string::npos) << text;
    EXPECT_EQ(testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                      [&] { XFORM_create_from_object(part, kOption, NULL_TAG); }),
              "Object tag passed is NULL\n");
    // A deleted object is refused as a parent that is not there.
    tag_t gone = NULL_TAG;
    ES_create_csys(origin, rows, &gone);
    OM_delete_object_of_tag(gone);
    EXPECT_EQ(CodeOf([&] { XFORM_create_from_object(part, kOption, gone); }), XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(Frames(), before);
}

// An object of the analysis application is handed to its creator, which answers
// 0 when none is registered; nothing is made here either way.
tag_t g_handed = NULL_TAG;
tag_t HookFromObject(tag_t, SO_update_option_t, tag_t object) {
    g_handed = object;
    return 6161;
}

TEST_F(FramesFromObjects, AnalysisApplicationObjectGoesToItsCreator) {
    const tag_t own = testsupport::TypedEntity<31>::Create(part);
    const int before = Frames();
    EXPECT_EQ(XFORM_create_from_object(part, kOption, own), NULL_TAG);
    CAEGEOM_UTILITY_funcs_s table{};
    table.xform_create_from_object = HookFromObject;
    CAEGEOM_UTILITY_register_funcs(table);
    EXPECT_EQ(XFORM_create_from_object(part, kOption, own), 6161u);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(g_handed, own);
    EXPECT_EQ(Frames(), before);
}

// A coordinate system defined by a frame gives that frame and follows it; an
// occurrence of it, or of one without a definition, is carried into the
// assembly (turned a quarter about Z and moved 100 along X); a definition that
// names no frame fails the first update instead of writing a frame of unset
// values.
TEST_F(FramesFromObjects, FromACoordinateSystemDefinedByAFrame) {
    const tag_t source = Dumb({1, 2, 3}, {0, 1, 0}, {-1, 0, 0});
    const tag_t csys = CSYSTEM_xform_create(part, kOption, source);
    const tag_t frame = XFORM_create_from_object(part, kOption, csys);
    ExpectFrame(frame, {1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, 1.0);

    const Point3 o{4, 5, 6};
    const Vector3 x{0, 0, 1}, y{1, 0, 0};
    XFORM_set_point(source, &o);
    XFORM_set_xy_directions(source, &x, &y);
    UPDATE_log_entity_changed(source);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectFrame(frame, {4, 5, 6}, {0, 0, 1}, {1, 0, 0});

    const double at[3] = {1, 0, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plainCsys = NULL_TAG;
    ES_create_csys(at, identity, &plainCsys);
    testsupport::ScratchPart assembly{"from_object_assembly.prt"};
    const double place[16] = {0, -1, 0, 100, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly.Tag(), part, place, "child");
    const tag_t occurrence = OCC_establish_occurrence(partOcc, csys);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t placed = XFORM_create_from_object(assembly.Tag(), kOption, occurrence);
    ExpectFrame(placed, {95, 4, 6}, {0, 0, 1}, {0, 1, 0});
    // Both axes turn with the occurrence: an X across the turn's axis turns too.
    const Vector3 across{1, 0, 0}, up{0, 0, 1};
    XFORM_set_xy_directions(source, &across, &up);
    UPDATE_log_entity_changed(source);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectFrame(XFORM_create_from_object(assembly.Tag(), kOption, occurrence), {95, 4, 6}, {0, 1, 0}, {0, 0, 1});
    // A coordinate system without a definition is carried in the same way.
    const tag_t plainPlaced = XFORM_create_from_object(assembly.Tag(), kOption,
                                                       OCC_establish_occurrence(partOcc, plainCsys));
    ExpectFrame(plainPlaced, {100, 1, 0}, {0, 1, 0}, {-1, 0, 0});

    static_cast<Orvo::CSYSTEM_xform_parms*>(SO_ask_parms(csys))->SetXform(NULL_TAG);
    const tag_t orphaned = XFORM_create_from_object(part, kOption, csys);
    EXPECT_TRUE(RM_ask_condemned_state(orphaned));
}

// A planar face set gives the frame at its point with Z opposite to its normal;
// without a plane the frame is not evaluated; the face set may not be deleted
// from under the frame.
bool UpPlane(tag_t, double point[3], double normal[3]) {
    point[0] = 1, point[1] = 2, point[2] = 3;
    normal[0] = 0, normal[1] = 0, normal[2] = 2;
    return true;
}

TEST_F(FramesFromObjects, FaceSet) {
    const tag_t faceSet = testsupport::TypedEntity<7301>::Create(part);
    XFORM_set_face_set_plane_query(UpPlane);
    const tag_t xform = XFORM_extract_from_face_set(part, kOption, faceSet);
    XFORM_set_face_set_plane_query(nullptr);
    // Q = VEC3_ask_perpendicular(N) = (0, 1, 0); X = unit(N x Q) = (-1, 0, 0).
    ExpectFrame(xform, {1, 2, 3}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0);
    EXPECT_TRUE(RM_ask_condemned_state(XFORM_extract_from_face_set(part, kOption, faceSet)));
    auto* parms = static_cast<Orvo::XFORM_extracted_face_set*>(SO_ask_parms(xform));
    bool allow = true;
    parms->allow_delete(parms, Orvo::XFORM_extracted_face_set::face_setAttId, nullptr, &allow);
    EXPECT_FALSE(allow);
    // No face set: refused as a parent of the wrong kind, nothing made.
    const int frames = Frames();
    EXPECT_EQ(CodeOf([&] { XFORM_extract_from_face_set(part, kOption, NULL_TAG); }), XFORM_ERR_INVALID_PARENT);
    const tag_t goneSet = Point(0, 0, 0);
    OM_delete_object_of_tag(goneSet);
    EXPECT_EQ(CodeOf([&] { XFORM_extract_from_face_set(part, kOption, goneSet); }), XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(Frames(), frames);
}

// Placed in a coordinate system: rows X and Y of T·M ("apply M, then T"), the
// origin at the coordinate system's origin plus the offset in its axes.
TEST_F(FramesFromObjects, DynamicOffset) {
    const double origin[3] = {10, 0, 0}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // M: X = y, Y = -x
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    const Point3 at{0, 0, 0};
    const Vector3 along{1, 0, 0};
    const tag_t offset = OFFSET_create_doubles(part, kOption, &at, &along);
    // T: rows (0, 0, 1), (1, 0, 0), (0, 1, 0): T·M has rows M's Z, M's X, M's Y.
    const double t[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    tag_t transform[9];
    for (int i = 0; i < 9; ++i) transform[i] = Scalar(t[i]);
    const tag_t xform = XFORM_create_dynamic_offset(part, kOption, csys, transform, offset, NULL_TAG);
    // The offset (1, 0, 0) is one unit along M's X = (0, 1, 0).
    ExpectFrame(xform, {10, 1, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, 1.0);
    // A matrix scalar deleted later: the next evaluation fails and the frame stays.
    OM_delete_object_of_tag(transform[4]);
    SO_update_called_from_replace(xform, kOption);
    ExpectFrame(xform, {10, 1, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, 1.0);
    // Nor is an offset converted whose coordinate system is gone.
    OM_delete_object_of_tag(csys);
    static_cast<Orvo::XFORM_dynamic_offset_parms*>(SO_ask_parms(xform))->ConvertQV6Data();
    ExpectNear3(OFFSET_ask_offset(offset), 1, 0, 0, kTol);
    // Nor one that is gone itself (the conversion reads nothing then).
    const tag_t kept = Scalar(1);
    const tag_t others[9] = {kept, kept, kept, kept, kept, kept, kept, kept, kept};
    tag_t liveCsys = NULL_TAG;
    ES_create_csys(origin, rows, &liveCsys);
    const tag_t goneOffset = OFFSET_create_doubles(part, kOption, &at, &along);
    const tag_t lost = XFORM_create_dynamic_offset(part, kOption, liveCsys, others, goneOffset, NULL_TAG);
    OM_delete_object_of_tag(goneOffset);
    EXPECT_EQ(CodeOf([&] { static_cast<Orvo::XFORM_dynamic_offset_parms*>(SO_ask_parms(lost))->ConvertQV6Data(); }), 0);
}

// The older layout's absolute offset o becomes M·o, so that the frame's origin is
// the coordinate system's origin plus o again (M not symmetric: Mᵀ·o would put it
// elsewhere); a definition marked as of the current form only loses the mark,
// under undo.
TEST_F(FramesFromObjects, DynamicOffsetOfTheOlderLayoutIsConverted) {
    const double origin[3] = {10, 0, 0}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(origin, rows, &csys);
    const Point3 at{0, 0, 0};
    const Vector3 absolute{1, 2, 3};
    const tag_t offset = OFFSET_create_doubles(part, kOption, &at, &absolute);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t transform[9];
    for (int i = 0; i < 9; ++i) transform[i] = Scalar(identity[i]);
    const tag_t xform = XFORM_create_dynamic_offset(part, kOption, csys, transform, offset, NULL_TAG);
    auto* parms = static_cast<Orvo::XFORM_dynamic_offset_parms*>(SO_ask_parms(xform));

    parms->SetStatusBits(SO_PARMS_STATUS_CURRENT_FORM, true);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    parms->ConvertQV6Data();
    EXPECT_EQ(parms->AskStatusWord(), 0);
    ExpectNear3(OFFSET_ask_offset(offset), 1, 2, 3, kTol);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(SO_ask_parms(xform)->AskStatusWord(), SO_PARMS_STATUS_CURRENT_FORM);
    SO_ask_parms(xform)->SetStatusBits(SO_PARMS_STATUS_CURRENT_FORM, false);

    static_cast<Orvo::XFORM_dynamic_offset_parms*>(SO_ask_parms(xform))->ConvertQV6Data();
    ExpectNear3(OFFSET_ask_offset(offset), 2, -1, 3, kTol);
    UPDATE_log_entity_to_update(xform);
    UPDATE_do_update();
    ExpectFrame(xform, {11, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 1.0);
}

}  // namespace

// ---- Extracted frames across parts ----------------------------------------------------------

namespace {

class ExtractedFramesAcrossParts : public ::testing::Test, protected testsupport::InterpartParts {
protected:
    ExtractedFramesAcrossParts() : InterpartParts("ip_xforms") {}
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }

    // A frame of the assembly extracted from `source` through `through`, not evaluated.
    tag_t Extracted(tag_t source, tag_t through) {
        const tag_t xform = XFORM__create(assembly.Tag(), Orvo::XFORM_extract_parmsClassId);
        Parms(xform)->SetXform1(source);
        Parms(xform)->SetXform2(through);
        SO_update_called_from_create(xform, SO_update_dont_update);
        return xform;
    }
    static Orvo::XFORM_extract_parms* Parms(tag_t xform) {
        return static_cast<Orvo::XFORM_extract_parms*>(SO_ask_parms(xform));
    }
    static tag_t DumbIn(tag_t part) {
        const Point3 o{0, 0, 0};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        return XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    }
};

}  // namespace

// A source frame found outside the context's source part is a save-as: the
// context's source instance and the frame are reported. A source in the source
// part is none; tombstone references of the extracted frame, or a source that is
// itself defined, leave the base's answer. Only the source frame's reference may
// move to the context's source instance, and only when the definition asks.
TEST_F(ExtractedFramesAcrossParts, SaveAsAndReassociationOfTheSource) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t through = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[through].sourceInstance = instance;
    const tag_t inSource = DumbIn(source.Tag()), moved = DumbIn(elsewhere.Tag());

    const tag_t linked = Extracted(moved, through);
    testsupport::ExpectSaveAsNamesOnlyTheMovedParent(Parms(Extracted(inSource, through)), Parms(linked), moved,
                                                     instance);
    int count = 0;
    tag_t* objects = nullptr;
    tag_t* instances = nullptr;

    count = 0;
    objects = instances = nullptr;
    const tag_t definedSource = Extracted(moved, NULL_TAG);
    EXPECT_FALSE(Parms(Extracted(definedSource, through))->detect_save_as(&objects, &instances, &count));
    RM_set_tombstone_refs_state(linked, true);
    EXPECT_FALSE(Parms(linked)->detect_save_as(&objects, &instances, &count));
    EXPECT_EQ(count, 0);

    Orvo::XFORM_extract_parms* parms = Parms(Extracted(moved, through));
    std::vector<tag_t> parents;
    parms->ask_parents(parents);
    ASSERT_FALSE(parents.empty());
    const int sourceIndex = 0;
    ASSERT_EQ(parents[sourceIndex], moved);
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, sourceIndex, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, sourceIndex, false, through));
    EXPECT_FALSE(parms->can_reference_be_reassociated(TAG_ask_pointer_of_tag(instance), sourceIndex, false, instance));
}
