// Frames offset and rotated from a coordinate system: turns about the fixed axes
// in their order, the offsets by two points, one point and an offset object in
// the unrotated or rotated axes, a frame the coordinate system is carried
// through (the identity, a mirror with and without the mirror option), the
// scale, the mirror option's range, the expressions, setting the definition and
// the navigator folders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "bedrock/om_range.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "docu/so_parent_load.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "frames/xform_from_objects.h"
#include "frames/xform_offset_rotate.h"
#include "instances/occ.h"
#include "scalars/offset.h"
#include "timeline/cmcp.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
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

class OffsetFrames : public FrameDefinitionTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        const double origin[3] = {1, 2, 3}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ES_create_csys(origin, rows, &csys);
    }
    tag_t Offset(Vector3 v) {
        const Point3 at{0, 0, 0};
        return OFFSET_create_doubles(part, kOption, &at, &v);
    }
    tag_t Frame(double ax, double ay, double az, tag_t point0 = NULL_TAG, tag_t point1 = NULL_TAG, int rotation = 0,
                tag_t through = NULL_TAG, tag_t scale = NULL_TAG) {
        const tag_t rotations[3] = {ax ? Scalar(ax) : NULL_TAG, ay ? Scalar(ay) : NULL_TAG, az ? Scalar(az) : NULL_TAG};
        return XFORM_create_offset_xform(part, kOption, csys, point0, point1, rotations, scale, rotation, through);
    }
    static Orvo::XFORM_offset_xform_parms* Parms(tag_t xform) {
        return static_cast<Orvo::XFORM_offset_xform_parms*>(SO_ask_parms(xform));
    }
    tag_t csys = NULL_TAG;
};

// Turns about the coordinate system's fixed axes, X first: with X and Y both a
// quarter turn, the second turns about the base Y, not the once-turned one.
TEST_F(OffsetFrames, TurnsAboutFixedAxes) {
    ExpectFrame(Frame(0, 0, 0), {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    EXPECT_DOUBLE_EQ(XFORM_ask_scale(Frame(0, 0, 0)), 1.0);
    ExpectFrame(Frame(90, 0, 0), {1, 2, 3}, {1, 0, 0}, {0, 0, 1});
    ExpectFrame(Frame(90, 90, 0), {1, 2, 3}, {0, 0, -1}, {1, 0, 0});
    ExpectFrame(Frame(0, 0, 90), {1, 2, 3}, {0, 1, 0}, {-1, 0, 0});
}

// The origin: both points move it by their difference, a point alone is the
// origin, the first point alone leaves the base origin; an offset object is taken
// in the unrotated axes, or the rotated ones with the rotation option 1.
TEST_F(OffsetFrames, Offsets) {
    ExpectFrame(Frame(0, 0, 0, Point(0, 0, 0), Point(1, 1, 1)), {2, 3, 4}, {1, 0, 0}, {0, 1, 0});
    ExpectFrame(Frame(0, 0, 0, NULL_TAG, Point(7, 8, 9)), {7, 8, 9}, {1, 0, 0}, {0, 1, 0});
    ExpectFrame(Frame(0, 0, 0, Point(7, 8, 9), NULL_TAG), {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    const tag_t along = Offset({1, 0, 0});
    ExpectFrame(Frame(0, 0, 90, NULL_TAG, along, 0), {2, 2, 3}, {0, 1, 0}, {-1, 0, 0});
    ExpectFrame(Frame(0, 0, 90, NULL_TAG, along, 1), {1, 3, 3}, {0, 1, 0}, {-1, 0, 0});

    EXPECT_DOUBLE_EQ(XFORM_ask_scale(Frame(0, 0, 0, NULL_TAG, NULL_TAG, 0, NULL_TAG, Scalar(2))), 2.0);
    EXPECT_EQ(CodeOf([&] { Frame(0, 0, 0, NULL_TAG, NULL_TAG, 0, NULL_TAG, Scalar(0)); }), XFORM_ERR_ZERO_SCALE);
}

// Carried through a frame: the identity leaves the base; through a mirror the
// axes are mirrored, and without the mirror option the frame's Z (X x Y) is
// opposite to the mirrored base Z; option 1 recomputes X as Y x Z. An option
// outside 0 to 2 is refused and changes nothing.
TEST_F(OffsetFrames, CarriedThroughAFrame) {
    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    ExpectFrame(Frame(0, 0, 0, NULL_TAG, NULL_TAG, 0, XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0)), {1, 2, 3},
                {1, 0, 0}, {0, 1, 0});

    const tag_t mirror = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    MTX4_s flip{};
    flip.m[0] = flip.m[5] = flip.m[15] = 1.0;
    flip.m[10] = -1.0;
    XFORM_transform(mirror, &flip);
    const tag_t mirrored = Frame(0, 0, 0, NULL_TAG, NULL_TAG, 0, mirror);
    ExpectFrame(mirrored, {1, 2, -3}, {1, 0, 0}, {0, 1, 0});
    ExpectNear3(XFORM_ask_z_direction(mirrored), 0, 0, 1, kTol);  // the mirrored base Z is (0, 0, -1)

    Parms(mirrored)->SetMirrorOption(XFORM_MIRROR_X_FROM_Y_Z);
    SO_update_called_from_replace(mirrored, kOption);
    ExpectFrame(mirrored, {1, 2, -3}, {-1, 0, 0}, {0, 1, 0});
    ExpectNear3(XFORM_ask_z_direction(mirrored), 0, 0, -1, kTol);

    EXPECT_EQ(CodeOf([&] { Parms(mirrored)->SetMirrorOption(3); }), Orvo::OM::kBadValueError);
    EXPECT_EQ(CodeOf([&] { Parms(mirrored)->SetMirrorOption(-1); }), Orvo::OM::kBadValueError);
    EXPECT_EQ(Parms(mirrored)->GetMirrorOption(), XFORM_MIRROR_X_FROM_Y_Z);
    // The range 0 to 2 is the class description's; an int attribute without one
    // takes any value.
    const auto& mirrorOption = Orvo::XFORM_offset_xform_parms::mirrorOptionAttId;
    EXPECT_TRUE(Orvo::OM::CheckAttributeValue(Parms(mirrored), mirrorOption, 2));
    EXPECT_FALSE(Orvo::OM::CheckAttributeValue(Parms(mirrored), mirrorOption, 3));
    EXPECT_TRUE(
        Orvo::OM::CheckAttributeValue(Parms(mirrored), Orvo::XFORM_offset_xform_parms::rotation_optionAttId, 7));
}

// Without its coordinate system the evaluation hands back the frame's own values
// as unchanged. A first evaluation has none: it fails and the frame stays
// condemned rather than taking a new frame's unset axes as a frame.
TEST_F(OffsetFrames, AMissingCoordinateSystemIsRefused) {
    const tag_t rotations[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf([&] {
                  XFORM_create_offset_xform(part, kOption, NULL_TAG, NULL_TAG, NULL_TAG, rotations, NULL_TAG, 0,
                                            NULL_TAG);
              }),
              XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(OM_ask_object_count(), objects);
    const tag_t xform = XFORM_create_offset_xform(part, kOption, csys, NULL_TAG, NULL_TAG, rotations, NULL_TAG, 0,
                                                  NULL_TAG);
    EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(xform)));
    EXPECT_FALSE(IsIpParentCMLoadRequired(SO_ask_parms(XFORM_create_offset_xform_with_parent_load_option(
        part, kOption, csys, NULL_TAG, NULL_TAG, rotations, NULL_TAG, 0, NULL_TAG, false))));

    const tag_t later = Frame(0, 0, 90);
    XFORM_offset_xform_set_definition(later, kOption, NULL_TAG, NULL_TAG, false);
    ExpectFrame(later, {1, 2, 3}, {0, 1, 0}, {-1, 0, 0});
}

// Expressions: only the X rotation is one, so one entry named "X_rotation".
TEST_F(OffsetFrames, Expressions) {
    const tag_t angle = EXP_create_system_exp_tag(part, "30");
    const tag_t rotations[3] = {SCALAR_create_exp(part, kOption, angle, 0), Scalar(10), NULL_TAG};
    const tag_t xform = XFORM_create_offset_xform(part, kOption, csys, NULL_TAG, Offset({1, 0, 0}), rotations, NULL_TAG,
                                                  0, NULL_TAG);
    Orvo::EXP_expression** expressions = nullptr;
    char** names = nullptr;
    int count = 0;
    EXPECT_EQ(Parms(xform)->ask_exps(&expressions, &names, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(OM_ask_object_tag(expressions[0]), angle);
    EXPECT_STREQ(names[0], "X_rotation");
    SM_free(names[0]);
    SM_free(names);
    SM_free(expressions);
    EXPECT_EQ(Parms(xform)->ask_x_rot(), rotations[0]);
    tag_t base = NULL_TAG, point1 = NULL_TAG;
    Parms(xform)->ask_offset_data(&base, &point1);
    EXPECT_EQ(base, csys);
}

// A dumb frame takes the definition; a frame defined otherwise is refused. The
// navigator files the coordinate system and the offset point.
TEST_F(OffsetFrames, SetDefinitionAndFolders) {
    const Point3 o{5, 5, 5};
    const Vector3 x{0, 1, 0}, y{1, 0, 0};
    const tag_t dumb = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    XFORM_offset_xform_set_definition(dumb, kOption, csys, NULL_TAG, false);
    ExpectFrame(dumb, {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    const tag_t other = XFORM_create_from_absolute(part, kOption, NULL_TAG);
    EXPECT_EQ(CodeOf([&] { XFORM_offset_xform_set_definition(other, kOption, csys, NULL_TAG, false); }),
              XFORM_ERR_INVALID_INPUT);

    const tag_t point = Point(7, 8, 9);
    const tag_t xform = Frame(0, 0, 0, NULL_TAG, point);
    Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(point);
    SO_ask_parms(xform)->get_navigator_substructure(navigator);
    const std::vector<DOCUNAV_folder_s> folders = DOCUNAV_ask_folders(navigator);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].label, "Offset");
    EXPECT_EQ(folders[0].key, "csys_offsetexisting");
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folders[0].folder), std::vector<tag_t>{csys});
    EXPECT_EQ(folders[1].label, "Offset Point");
    EXPECT_EQ(folders[1].key, "point_to_lc");
}

}  // namespace

namespace {

// A copy takes the copy of the frame the coordinate system was carried through;
// the source definition keeps its frame whatever the base copy answers.
TEST_F(OffsetFrames, CopyKeepsTheSourceDefinition) {
    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t carrier = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    const tag_t carrierCopy = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    const tag_t source = Frame(0, 0, 90, NULL_TAG, NULL_TAG, 0, carrier);

    Orvo::CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), carrier, carrierCopy);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), csys, csys);
    tag_t copy = NULL_TAG;
    const int code = CMCP_copy_object(closure, source, &copy);
    EXPECT_EQ(Parms(source)->GetXform(), carrier);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), csys), csys);
    ASSERT_EQ(code, 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(Parms(copy)->GetXform(), carrierCopy);
    CMCP_delete_closure(closure);

    // A paste in which the base copy fails.
    Orvo::CMCP_closure* refusing = CMCP_create_closure(false);
    tag_t none = NULL_TAG;
    CMCP_copy_object(refusing, source, &none);
    EXPECT_EQ(Parms(source)->GetXform(), carrier);
    CMCP_delete_closure(refusing);
}

// A coordinate system whose copy in the paste is an occurrence of one in a placed
// component: the copy reads the component's coordinate system through a frame
// made for it, so it stands where the occurrence does (moved 100 along X).
TEST_F(OffsetFrames, CopyOntoAnOccurrenceReadsItThroughANewFrame) {
    testsupport::ScratchPart component{"offset_frame_component.prt"};
    CONTEXT_set_work_part(component.Tag());
    const double origin[3] = {5, 0, 0}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t placedCsys = NULL_TAG;
    ES_create_csys(origin, rows, &placedCsys);
    CONTEXT_set_work_part(part);
    const tag_t occurrence = testsupport::OccurrenceIn(part, component.Tag(), placedCsys, 100);
    ASSERT_NE(occurrence, NULL_TAG);

    const tag_t rotations[3] = {NULL_TAG, NULL_TAG, Scalar(90)};
    const tag_t source = XFORM_create_offset_xform_with_parent_load_option(part, kOption, csys, NULL_TAG, NULL_TAG,
                                                                           rotations, NULL_TAG, 0, NULL_TAG, false);
    EXPECT_FALSE(IsIpParentCMLoadRequired(Parms(source)));
    Orvo::CMCP_closure* closure = CMCP_create_closure(true);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), csys, occurrence);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), csys), occurrence);
    CMCP_delete_closure(closure);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(Parms(copy)->GetCsys(), placedCsys);
    ASSERT_NE(Parms(copy)->GetXform(), NULL_TAG);
    EXPECT_EQ(Parms(source)->GetXform(), NULL_TAG);
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    ExpectFrame(copy, {105, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    ExpectFrame(source, {1, 2, 3}, {0, 1, 0}, {-1, 0, 0});

    // The copy names its coordinate system and frame as its defining data; a
    // reference to the component's instance may be reassociated through the frame.
    tag_t* parents = nullptr;
    tag_t* frames = nullptr;
    EXPECT_EQ(Parms(copy)->ask_extract_defining_data(&parents, &frames), 1);
    EXPECT_EQ(parents[0], placedCsys);
    EXPECT_EQ(frames[0], Parms(copy)->GetXform());
    SM_free(parents);
    SM_free(frames);
    const tag_t instance = OCC_ask_instance_of_part_occ(OCC_ask_part_occurrence(occurrence));
    EXPECT_TRUE(Parms(copy)->can_reference_be_reassociated(nullptr, 0, false, instance));
    EXPECT_FALSE(Parms(source)->can_reference_be_reassociated(nullptr, 0, false, instance));
}

}  // namespace
