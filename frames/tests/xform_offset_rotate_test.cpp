// Frames offset and rotated from a coordinate system: turns about the fixed axes
// in their order, the offsets by two points, one point and an offset object in
// the unrotated or rotated axes, a frame the coordinate system is carried
// through (the identity, a mirror with and without the mirror option), the
// scale, the mirror option's range, the expressions, setting the definition and
// the navigator folders.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "bedrock/om_range.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "docu/so_parent_load.h"
#include "docu/docunav.h"
#include "core/interpart.h"
#include "core/tag_to_expression.h"
#include "docu/docunav_folder.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docu/xfer.h"
#include "docu/so_modeling_parents.h"
#include "documodule/part_module.h"
#include "frames/csystem.h"
#include "frames/offset_definitions.h"
#include "solidshape/datum_csys_feature.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "xforms/xform_pilo.h"
#include "frames/xform_from_objects.h"
#include "frames/xform_offset_rotate.h"
#include "instances/occ.h"
#include "scalars/offset.h"
#include "timeline/cmcp.h"
#include "vaultmgr/vaultmgr.h"
#include "scalars/scalar.h"
#include "testsupport/component_link.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/update_action.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"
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

// The turns and the offset object follow the coordinate system's own axes, here
// X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0).
TEST_F(OffsetFrames, TurnsAndOffsetsFollowTheBaseAxes) {
    const double origin[3] = {1, 2, 3}, rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    ES_create_csys(origin, rows, &csys);
    ExpectFrame(Frame(0, 0, 0), {1, 2, 3}, {0, 1, 0}, {0, 0, 1});
    ExpectFrame(Frame(90, 0, 0), {1, 2, 3}, {0, 1, 0}, {1, 0, 0});
    ExpectFrame(Frame(0, 90, 0), {1, 2, 3}, {-1, 0, 0}, {0, 0, 1});
    ExpectFrame(Frame(0, 0, 90), {1, 2, 3}, {0, 0, 1}, {0, -1, 0});
    ExpectFrame(Frame(0, 0, 0, NULL_TAG, Offset({1, 2, 3})), {1 + 3, 2 + 1, 3 + 2}, {0, 1, 0}, {0, 0, 1});
}

// The origin: both points move it by their difference, a point alone is the
// origin, the first point alone leaves the base origin; an offset object is taken
// in the unrotated axes, or the rotated ones with the rotation option 1.
TEST_F(OffsetFrames, Offsets) {
    ExpectFrame(Frame(0, 0, 0, Point(0, 0, 0), Point(1, 1, 1)), {2, 3, 4}, {1, 0, 0}, {0, 1, 0});
    ExpectFrame(Frame(0, 0, 0, NULL_TAG, Point(7, 8, 9)), {7, 8, 9}, {1, 0, 0}, {0, 1, 0});
    ExpectFrame(Frame(0, 0, 0, Point(7, 8, 9), NULL_TAG), {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    // A second object that is neither a point nor an offset leaves the base origin.
    const tag_t unusual = Frame(0, 0, 0, NULL_TAG, Point(7, 8, 9));
    Parms(unusual)->SetPoint1(Scalar(5));
    SO_update_called_from_replace(unusual, kOption);
    ExpectFrame(unusual, {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    const tag_t along = Offset({1, 0, 0});
    ExpectFrame(Frame(0, 0, 90, NULL_TAG, along, 0), {2, 2, 3}, {0, 1, 0}, {-1, 0, 0});
    ExpectFrame(Frame(0, 0, 90, NULL_TAG, along, 1), {1, 3, 3}, {0, 1, 0}, {-1, 0, 0});
    // A quarter turn about X takes Y onto Z: an offset along Y then rises in Z.
    const tag_t sideways = Offset({0, 1, 0});
    ExpectFrame(Frame(90, 0, 0, NULL_TAG, sideways, 0), {1, 3, 3}, {1, 0, 0}, {0, 0, 1});
    ExpectFrame(Frame(90, 0, 0, NULL_TAG, sideways, 1), {1, 2, 4}, {1, 0, 0}, {0, 0, 1});
    // A quarter turn about Y takes X onto -Z; an offset along Z moves along Z.
    ExpectFrame(Frame(0, 90, 0, NULL_TAG, along, 1), {1, 2, 2}, {0, 0, -1}, {0, 1, 0});
    ExpectFrame(Frame(0, 0, 0, NULL_TAG, Offset({0, 0, 2}), 0), {1, 2, 5}, {1, 0, 0}, {0, 1, 0});
    // A sixth of a turn about X tilts Z to (0, -sin 60, cos 60): an offset along the
    // turned Z moves the origin by twice that.
    const double s = std::sqrt(3.0) / 2;
    ExpectFrame(Frame(60, 0, 0, NULL_TAG, Offset({0, 0, 2}), 1), {1, 2 - 2 * s, 3 + 1}, {1, 0, 0}, {0, 0.5, s});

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

    // Option 2 recomputes Y as Z x X of the mirrored axes: (0, 0, -1) x (1, 0, 0).
    Parms(mirrored)->SetMirrorOption(XFORM_MIRROR_Y_FROM_Z_X);
    SO_update_called_from_replace(mirrored, kOption);
    ExpectFrame(mirrored, {1, 2, -3}, {1, 0, 0}, {0, -1, 0});
    Parms(mirrored)->SetMirrorOption(XFORM_MIRROR_X_FROM_Y_Z);
    SO_update_called_from_replace(mirrored, kOption);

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

// A coordinate system of a part in inches read through a frame into this part
// (millimetres) has its origin scaled into millimetres, even through the
// identity; read without a frame it is taken as it stands.
TEST_F(OffsetFrames, AnInchPartsOriginIsScaledWhenCarried) {
    testsupport::ScratchPart inches("offset_inch_base.prt", PART_UNITS_INCHES);
    const double origin[3] = {1, 2, 3}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ES_create_csys(origin, rows, &csys);
    CONTEXT_set_work_part(part);
    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t identity = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    ExpectFrame(Frame(0, 0, 0, NULL_TAG, NULL_TAG, 0, identity), {25.4, 50.8, 76.2}, {1, 0, 0}, {0, 1, 0});
    ExpectFrame(Frame(0, 0, 0), {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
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
    // A point of the offset that is neither a point nor an offset.
    const tag_t notAPoint = Scalar(1);
    const std::size_t withScalar = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] {
                  XFORM_create_offset_xform(part, kOption, csys, notAPoint, NULL_TAG, rotations, NULL_TAG, 0, NULL_TAG);
              }),
              XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(OM_ask_object_count(), withScalar);
    const tag_t xform = XFORM_create_offset_xform(part, kOption, csys, NULL_TAG, NULL_TAG, rotations, NULL_TAG, 0,
                                                  NULL_TAG);
    EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(xform)));
    EXPECT_FALSE(IsIpParentCMLoadRequired(SO_ask_parms(XFORM_create_offset_xform_with_parent_load_option(
        part, kOption, csys, NULL_TAG, NULL_TAG, rotations, NULL_TAG, 0, NULL_TAG, false))));

}

// Setting the definition refuses a frame that is no frame, a missing or wrong
// coordinate system and a carrying object that is no frame; the frame keeps its
// definition and values.
TEST_F(OffsetFrames, SetDefinitionRefusesWrongInputs) {
    const tag_t later = Frame(0, 0, 90);
    const tag_t point = Point(1, 1, 1);
    const tag_t carrier = Frame(0, 0, 0);
    struct Case {
        const char* name;
        tag_t frame, csys, xform;
        int code;
    };
    const Case cases[] = {
        {"no coordinate system", later, NULL_TAG, NULL_TAG, XFORM_ERR_INVALID_PARENT},
        {"a point as coordinate system", later, point, NULL_TAG, XFORM_ERR_INVALID_PARENT},
        {"a point as carrying frame", later, csys, point, XFORM_ERR_INVALID_PARENT},
        {"a point as the frame", point, csys, carrier, XFORM_ERR_INVALID_INPUT},
        {"no frame", NULL_TAG, csys, carrier, XFORM_ERR_INVALID_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodeOf([&] { XFORM_offset_xform_set_definition(c.frame, kOption, c.csys, c.xform, false); }), c.code);
        EXPECT_EQ(Parms(later)->GetCsys(), csys);
        EXPECT_EQ(Parms(later)->GetXform(), NULL_TAG);
        ExpectFrame(later, {1, 2, 3}, {0, 1, 0}, {-1, 0, 0});
        EXPECT_FALSE(SO_is_so(point));
    }
}

// A parent that is not loaded, whichever it is (here objects of a part that was
// saved and closed), leaves the frame as it was: the evaluation hands back the old frame as
// unchanged. A first evaluation has no old frame to keep and fails.
TEST_F(OffsetFrames, AParentNotLoadedKeepsTheFrame) {
    testsupport::ScratchPart far("offset_far_parents.prt");
    const double origin[3] = {4, 5, 6}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t farCsys = NULL_TAG, farPoint = NULL_TAG;
    ES_create_csys(origin, rows, &farCsys);
    ES_create_point_in_part(far.Tag(), origin, &farPoint);
    const tag_t farScalar = SCALAR_create_double(far.Tag(), kOption, 30.0, 0);
    CONTEXT_set_work_part(part);
    using Parms_t = Orvo::XFORM_offset_xform_parms;
    const std::pair<const char*, std::function<void(Parms_t*)>> cases[] = {
        {"csys", [&](Parms_t* p) { p->SetCsys(farCsys); }},
        {"point0", [&](Parms_t* p) { p->SetPoint0(farPoint); }},
        {"point1", [&](Parms_t* p) { p->SetPoint1(farPoint); }},
        {"through", [&](Parms_t* p) { p->SetXform(farCsys); }},
        {"scale", [&](Parms_t* p) { p->SetScale(farScalar); }},
        {"rotation x", [&](Parms_t* p) { p->SetRotationalOffsetsElem(0, farScalar); }},
        {"rotation y", [&](Parms_t* p) { p->SetRotationalOffsetsElem(1, farScalar); }},
        {"rotation z", [&](Parms_t* p) { p->SetRotationalOffsetsElem(2, farScalar); }},
    };
    std::vector<Parms_t*> frames;
    for (const auto& c : cases) {
        frames.push_back(Parms(Frame(10, 20, 30)));
        c.second(frames.back());
    }
    PART_save(far.Tag(), nullptr);
    PART_close(far.Tag());
    for (const tag_t t : {farCsys, farPoint, farScalar}) ASSERT_FALSE(TAG_ask_tag_loaded(t));
    const Point3 oldOrigin{9, 9, 9};
    const Vector3 oldX{0, 0, 1}, oldY{1, 0, 0};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        Point3 origin{};
        Vector3 x{}, y{};
        double scale = 0;
        EXPECT_EQ(frames[i]->evaluate_xform_parms(SO_update_mode_normal, &oldOrigin, &oldX, &oldY, 2.5, &origin, &x, &y,
                                                  &scale),
                  SO_evaluate_ok);
        ExpectNear3(origin, 9, 9, 9, 0);
        ExpectNear3(x, 0, 0, 1, 0);
        ExpectNear3(y, 1, 0, 0, 0);
        EXPECT_EQ(scale, 2.5);
        EXPECT_EQ(frames[i]->evaluate_xform_parms(SO_update_mode_initial, &oldOrigin, &oldX, &oldY, 2.5, &origin, &x,
                                                  &y, &scale),
                  SO_evaluate_failed);
    }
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
    EXPECT_EQ(Parms(xform)->ask_y_rot(), rotations[1]);
    EXPECT_EQ(Parms(xform)->ask_z_rot(), rotations[2]);

    // An offset of three scalars gives its expression scalars, translations first.
    const tag_t along = EXP_create_system_exp_tag(part, "4");
    const tag_t xyz[3] = {Scalar(1), SCALAR_create_exp(part, kOption, along, 1), Scalar(0)};
    const tag_t moved = XFORM_create_offset_xform(part, kOption, csys, NULL_TAG,
                                                  OFFSET_create_three_scalars(part, kOption, xyz), rotations, NULL_TAG,
                                                  0, NULL_TAG);
    EXPECT_EQ(Parms(moved)->ask_exps(&expressions, &names, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(OM_ask_object_tag(expressions[0]), along);
    EXPECT_STREQ(names[0], "Y_offset");
    EXPECT_STREQ(names[1], "X_rotation");
    for (int i = 0; i < count; ++i) SM_free(names[i]);
    SM_free(names);
    SM_free(expressions);
    // An offset defined otherwise than by three scalars gives no translations.
    const tag_t byDirection = XFORM_create_offset_xform(
        part, kOption, csys, NULL_TAG, OFFSET_create_dir_dist(part, kOption, Dir({1, 0, 0}), Scalar(2)), rotations,
        NULL_TAG, 0, NULL_TAG);
    // (The outputs start as something else, so that leaving them unset shows.)
    Orvo::EXP_expression* const stale = tag_to_expression(along);
    Orvo::EXP_expression* translations[3] = {stale, stale, stale};
    Parms(byDirection)->GetTranslationExps(translations);
    EXPECT_EQ(translations[0], nullptr);
    EXPECT_EQ(translations[1], nullptr);
    EXPECT_EQ(translations[2], nullptr);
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
    // A condemned frame the coordinate system was carried through goes when another
    // replaces it; the frame is logged for an interpart change.
    const auto condemned = [&] {
        const tag_t f = XFORM_create_doubles(part, kOption, &o, &y, &x, 1.0);
        RM_condemn_entity_quick(f);
        return f;
    };
    const tag_t first = condemned(), second = condemned();
    XFORM_offset_xform_set_definition(dumb, kOption, csys, first, false);
    UPDATE_clear_log();
    EXPECT_TRUE(RM_ask_condemned_state(first));
    XFORM_offset_xform_set_definition(dumb, kOption, csys, second, false);
    // Logged for deletion, it went with the update of the replaced definition.
    EXPECT_FALSE(RM_is_object(first));
    EXPECT_TRUE(RM_is_object(second));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(dumb, IP_definition_changed_reason()));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(dumb, IP_definition_set_reason()));
    // A condemned frame another definition still carries its system through stays.
    const tag_t shared = condemned();
    const tag_t sharer = Frame(0, 0, 0, NULL_TAG, NULL_TAG, 0, shared);
    XFORM_offset_xform_set_definition(dumb, kOption, csys, shared, false);
    XFORM_offset_xform_set_definition(dumb, kOption, csys, NULL_TAG, false);
    EXPECT_TRUE(RM_is_object(shared));
    EXPECT_EQ(Parms(sharer)->GetXform(), shared);
    // A frame that is not condemned stays when another replaces it.
    const tag_t live = XFORM_create_doubles(part, kOption, &o, &y, &x, 1.0);
    XFORM_offset_xform_set_definition(dumb, kOption, csys, live, false);
    XFORM_offset_xform_set_definition(dumb, kOption, csys, NULL_TAG, false);
    EXPECT_TRUE(RM_is_object(live));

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

// An interpart frame's update is the interpart rule's: logged for a change it
// waits until its definition is set again. A frame of one part takes the base
// answer, logged or not.
TEST_F(OffsetFrames, AnInterpartFrameUpdatesByTheInterpartRule) {
    const tag_t xform = Frame(0, 0, 0);
    Orvo::SO_parms* parms = SO_ask_parms(xform);
    UPDATE_clear_log();
    UPDATE_log_entity_changed(xform);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    SO_set_interpart(xform, true);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    IP_log_definition_set(xform);
    EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
    UPDATE_clear_log();

    // A frame of one part whose coordinate system sleeps is held back by it, as
    // the base answer hands it back among the blocking parents.
    const tag_t local = Frame(0, 0, 0);
    RM_set_sleep_state(csys, true);
    Orvo::OM::Set* blocking = OM_create_set();
    Orvo::OM::Set* pending = OM_create_set();
    EXPECT_FALSE(SO_ask_parms(local)->can_so_update(blocking, pending));
    EXPECT_TRUE(blocking->Contains(csys));
    EXPECT_EQ(pending->Size(), 0);
    OM_delete_object(blocking);
    OM_delete_object(pending);
    RM_set_sleep_state(csys, false);
}

// Setting the definition while geometry updates are delayed: the frame and its
// owner are delayed only when the caller allows it, and then it is not logged for
// the interpart change; otherwise it is. Either way it follows its new definition
// once the delay ends.
TEST_F(OffsetFrames, SettingTheDefinitionDelaysOnlyWhenAllowed) {
    const Point3 o{5, 5, 5};
    const Vector3 x{0, 1, 0}, y{1, 0, 0};
    for (const bool mayDelay : {false, true}) {
        SCOPED_TRACE(mayDelay);
        const tag_t dumb = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
        UPDATE_clear_log();
        DUC_set_delayed_update(true);
        XFORM_offset_xform_set_definition(dumb, kOption, csys, NULL_TAG, mayDelay);
        EXPECT_EQ(UPDATE_ask_entity_ptr_app_data(dumb, IP_definition_set_reason()), !mayDelay);
        EXPECT_EQ(UPDATE_ask_entity_ptr_app_data(dumb, IP_definition_changed_reason()), !mayDelay);
        DUC_set_delayed_update(false);
        ExpectFrame(dumb, {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
        UPDATE_clear_log();
    }
    // Allowed to wait while updates are not delayed, it does not wait.
    const tag_t prompt = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    XFORM_offset_xform_set_definition(prompt, kOption, csys, NULL_TAG, true);
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(prompt, IP_definition_set_reason()));
    ExpectFrame(prompt, {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    UPDATE_clear_log();
}

// Set from inside an update, the frame is not logged for the interpart change or
// the definition set.
TEST_F(OffsetFrames, SettingTheDefinitionInsideAnUpdateLogsNothing) {
    const Point3 o{5, 5, 5};
    const Vector3 x{0, 1, 0}, y{1, 0, 0};
    const tag_t dumb = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    UPDATE_clear_log();
    bool setLogged = true, changeLogged = true;
    ASSERT_TRUE(testsupport::RunInsideAnUpdate(part, [&] {
        XFORM_offset_xform_set_definition(dumb, kOption, csys, NULL_TAG, false);
        setLogged = UPDATE_ask_entity_ptr_app_data(dumb, IP_definition_set_reason());
        changeLogged = UPDATE_ask_entity_ptr_app_data(dumb, IP_definition_changed_reason());
    }));
    EXPECT_FALSE(setLogged);
    EXPECT_FALSE(changeLogged);
    EXPECT_EQ(Parms(dumb)->GetCsys(), csys);
    UPDATE_clear_log();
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

    // A paste made by a feature that is a slave of application 1 or 5 lets the
    // base copy take the carrying frame with it; one made by another feature
    // does not, and the copy has none when the paste copies no carrier.
    for (int application : {1, 5, 2}) {
        SCOPED_TRACE(application);
        const tag_t record = FREC_create(part, 1);
        FREC_set_slave_application_id(record, application);
        Orvo::CMCP_closure* byFeature = CMCP_create_closure(true);
        CMCP_set_application_object(byFeature, record);
        OM_insert_into_tag_map(CMCP_ask_copy_map(byFeature), csys, csys);
        tag_t featureCopy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(byFeature, source, &featureCopy), 0);
        EXPECT_EQ(Parms(source)->GetXform(), carrier);
        EXPECT_EQ(Parms(featureCopy)->GetXform(), application == 2 ? NULL_TAG : carrier);
        CMCP_delete_closure(byFeature);
    }

    // A paste that copies neither the coordinate system nor a carrier: the copy
    // reads the coordinate system where it is, through no frame.
    const tag_t plain = Frame(0, 0, 90);
    Orvo::CMCP_closure* bare = CMCP_create_closure(true);
    tag_t plainCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(bare, plain, &plainCopy), 0);
    EXPECT_EQ(Parms(plainCopy)->GetCsys(), csys);
    EXPECT_EQ(Parms(plainCopy)->GetXform(), NULL_TAG);
    CMCP_delete_closure(bare);

    // A paste in which the base copy fails.
    Orvo::CMCP_closure* refusing = CMCP_create_closure(false);
    tag_t none = NULL_TAG;
    CMCP_copy_object(refusing, source, &none);
    EXPECT_EQ(Parms(source)->GetXform(), carrier);
    // A base copy that fails (no closure is handed to it) registers its failure
    // with the open paste, for the source frame and its copy, and answers the
    // base's code.
    EXPECT_NE(Parms(source)->copy(source, nullptr, copy), 0);
    const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(refusing);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().object, source);
    EXPECT_EQ(failures.front().copy, copy);
    EXPECT_EQ(failures.front().code, 674396);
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
    // Another object is not one its frame may be reassociated to.
    EXPECT_FALSE(Parms(copy)->can_reference_be_reassociated(nullptr, 0, false, Point(1, 1, 1)));
    EXPECT_FALSE(Parms(source)->can_reference_be_reassociated(nullptr, 0, false, instance));
}

// A frame of an assembly on a component's coordinate system carried through the
// component's assembly context, pasted with the coordinate system mapped to
// another of that component (no occurrence, another part than the copy's) and
// the carrier not in the paste: the copy reads its coordinate system through a
// copy of the context frame.
TEST_F(OffsetFrames, CopyOntoAComponentsCoordinateSystemCopiesTheCarrier) {
    testsupport::LinkedAssembly linked("offset_frame_context");
    CONTEXT_set_work_part(linked.component.Tag());
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, at[3] = {1, 0, 0}, mappedAt[3] = {2, 0, 0};
    tag_t componentCsys = NULL_TAG, mapped = NULL_TAG;
    ES_create_csys(at, rows, &componentCsys);
    ES_create_csys(mappedAt, rows, &mapped);
    CONTEXT_set_work_part(linked.assembly.Tag());
    const tag_t carrier = linked.link->NewFrame();
    ASSERT_TRUE(XFORM_is_smart_assy_context_xform(carrier));
    const tag_t rotations[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    const tag_t source = XFORM_create_offset_xform(linked.assembly.Tag(), kOption, componentCsys, NULL_TAG, NULL_TAG,
                                                   rotations, NULL_TAG, 0, carrier);
    ExpectFrame(source, {10, 21, 30}, {0, 1, 0}, {-1, 0, 0});

    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), componentCsys, mapped);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(Parms(copy)->GetCsys(), mapped);
    const tag_t copiedCarrier = Parms(copy)->GetXform();
    ASSERT_NE(copiedCarrier, NULL_TAG);
    EXPECT_NE(copiedCarrier, carrier);
    EXPECT_TRUE(XFORM_is_smart_assy_context_xform(copiedCarrier));
    EXPECT_EQ(Parms(source)->GetXform(), carrier);
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    ExpectFrame(copy, {10, 22, 30}, {0, 1, 0}, {-1, 0, 0});
}


// ---- Part modules ---------------------------------------------------------------------------------

// The part-module utilities as a part-module library would register them: a
// feature belongs to the module feature it is listed under.
struct ModuleUtilities : IPartModuleUtils {
    bool IsFeatureOfPartModule(tag_t feature, tag_t moduleFeature) override {
        asked = {feature, moduleFeature};
        return answer;
    }
    bool answer = true;
    std::pair<tag_t, tag_t> asked{NULL_TAG, NULL_TAG};
};

class PartModuleFrames : public OffsetFrames {
protected:
    void TearDown() override {
        IPartModuleUtils::Register(nullptr);
        OffsetFrames::TearDown();
    }
    // A datum coordinate-system feature that made the frame.
    tag_t FeatureOf(tag_t frame, bool fromPartModule) {
        const tag_t record = FREC_create(part, 1);
        FREC_set_parms(record, DATUM_CSYS_PARMS_create(part, fromPartModule));
        Orvo::OM::Object* object = TAG_ask_pointer_of_tag(record);
        OM_set_array_length(object, Orvo::FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(object, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &frame);
        return record;
    }
};

TEST_F(PartModuleFrames, FlagOfTheDatumCsysFeature) {
    const tag_t plain = Frame(0, 0, 0), fromModule = Frame(0, 0, 0), notFromModule = Frame(0, 0, 0);
    FeatureOf(fromModule, true);
    FeatureOf(notFromModule, false);
    EXPECT_FALSE(Parms(plain)->IsFromPartModule());
    EXPECT_TRUE(Parms(fromModule)->IsFromPartModule());
    EXPECT_FALSE(Parms(notFromModule)->IsFromPartModule());
}

// A frame and the coordinate system it places, copied out of a part module into
// a part: the copy's base becomes the coordinate system it was copied with (the
// original of the placed one), it is carried through the part's per-part
// identity frame and its modelling-update parents shrink to the feature. Any
// missing condition leaves the copy as the copy made it.
TEST_F(PartModuleFrames, TransferOutOfAModuleExpatriates) {
    ModuleUtilities utilities;
    const tag_t moduleFeature = FREC_create(part, 2);
    struct Case {
        const char* name;
        bool registered, answer, fromModule, back, withData, namesModule;
        bool expatriated;
    };
    const Case cases[] = {
        {"expatriated", true, true, true, false, true, true, true},
        {"no utilities", false, true, true, false, true, true, false},
        {"utilities say no", true, false, true, false, true, true, false},
        {"feature not of a module", true, true, false, false, true, true, false},
        {"brought back into the module", true, true, true, true, true, true, false},
        {"no module feature named", true, true, true, false, true, false, false},
        {"a transfer of no part module", true, true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t frame = Frame(0, 0, 0);
        const tag_t feature = FeatureOf(frame, c.fromModule);
        const tag_t placed = CSYSTEM_xform_create(part, kOption, frame);
        IPartModuleUtils::Register(c.registered ? &utilities : nullptr);
        utilities.answer = c.answer;
        utilities.asked = {NULL_TAG, NULL_TAG};
        testsupport::ScratchPart target("offset_module_target.prt");
        CONTEXT_set_work_part(part);
        PartModule_xfer_s data(c.back ? part : NULL_TAG, c.namesModule ? moduleFeature : NULL_TAG);
        const tag_t sources[2] = {frame, placed};
        tag_t copies[2] = {NULL_TAG, NULL_TAG};
        XFER_transfer_entities_with_data(2, sources, target.Tag(), copies, c.withData ? &data : nullptr);
        const auto* copied = Parms(copies[0]);
        // The utilities are asked about the frame's own feature and the module's.
        if (c.expatriated) {
            EXPECT_EQ(utilities.asked, std::make_pair(feature, moduleFeature));
        }
        if (c.expatriated) {
            EXPECT_EQ(copied->GetCsys(), placed);
            EXPECT_TRUE(XFORM__is_identity_pilo_xform(copied->GetXform()));
            EXPECT_EQ(PART_ask_part_of_object(copied->GetXform()), target.Tag());
        } else {
            EXPECT_EQ(copied->GetCsys(), csys);
            EXPECT_EQ(copied->GetXform(), NULL_TAG);
        }
        UPDATE_clear_log();
    }
    // Modelling-update parents shrink to the feature; none stay none.
    const tag_t withParents = Frame(0, 0, 0), withoutParents = Frame(0, 0, 0);
    SO_set_modeling_update_parents(Parms(withParents), {FREC_create(part, 4), FREC_create(part, 5)});
    OM_tag_map map;
    Parms(withParents)->ModifyParmsForPartModuleExpatriate(&map, moduleFeature);
    Parms(withoutParents)->ModifyParmsForPartModuleExpatriate(&map, moduleFeature);
    EXPECT_EQ(SO_ask_modeling_update_parents(Parms(withParents)), std::vector<tag_t>{moduleFeature});
    EXPECT_TRUE(SO_ask_modeling_update_parents(Parms(withoutParents)).empty());
    EXPECT_EQ(Parms(withParents)->GetCsys(), csys);
    EXPECT_TRUE(XFORM__is_identity_pilo_xform(Parms(withParents)->GetXform()));
}

// Brought back into the module: the per-part identity frame of its own part, the
// source's coordinate system and first modelling-update parent, each through the
// map when one is given (an object the map does not name stays itself).
TEST_F(PartModuleFrames, RepatriationTakesTheSourcesData) {
    const tag_t source = Frame(0, 0, 0), target = Frame(0, 0, 0), plain = Frame(0, 0, 0);
    const tag_t first = FREC_create(part, 1), second = FREC_create(part, 2), mappedFeature = FREC_create(part, 3);
    SO_set_modeling_update_parents(Parms(source), {first, second});
    const double origin[3] = {0, 0, 0}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t mappedCsys = NULL_TAG;
    ES_create_csys(origin, rows, &mappedCsys);
    auto* sourceFrame = Orvo::OM::TagToPointer<Orvo::XFORM>(source);

    Parms(target)->ModifyParmsForPartModuleRepatriate(sourceFrame, nullptr);
    EXPECT_EQ(Parms(target)->GetCsys(), csys);
    EXPECT_EQ(SO_ask_modeling_update_parents(Parms(target)), std::vector<tag_t>{first});
    EXPECT_TRUE(XFORM__is_identity_pilo_xform(Parms(target)->GetXform()));

    OM_tag_map map;
    map.Insert(csys, mappedCsys);
    map.Insert(first, mappedFeature);
    Parms(target)->ModifyParmsForPartModuleRepatriate(sourceFrame, &map);
    EXPECT_EQ(Parms(target)->GetCsys(), mappedCsys);
    EXPECT_EQ(SO_ask_modeling_update_parents(Parms(target)), std::vector<tag_t>{mappedFeature});

    // A source without modelling-update parents leaves the target's as they are.
    SO_set_modeling_update_parents(Parms(target), {second});
    Parms(target)->ModifyParmsForPartModuleRepatriate(Orvo::OM::TagToPointer<Orvo::XFORM>(plain), nullptr);
    EXPECT_EQ(SO_ask_modeling_update_parents(Parms(target)), std::vector<tag_t>{second});

    // A source defined otherwise gives only the per-part identity frame.
    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t dumb = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    Parms(target)->SetXform(NULL_TAG);
    Parms(target)->ModifyParmsForPartModuleRepatriate(Orvo::OM::TagToPointer<Orvo::XFORM>(dumb), &map);
    EXPECT_EQ(Parms(target)->GetCsys(), csys);
    EXPECT_EQ(SO_ask_modeling_update_parents(Parms(target)), std::vector<tag_t>{second});
    EXPECT_TRUE(XFORM__is_identity_pilo_xform(Parms(target)->GetXform()));
}

// With the data manager active, expatriation and repatriation record the names of
// the parts the frame's interpart parents lie in (command-line form), replacing
// those recorded before; inactive, they record nothing.
TEST_F(PartModuleFrames, DataManagerRecordsThePartsOfInterpartParents) {
    testsupport::ScratchPart other("offset_names_other.prt");
    const double origin[3] = {0, 0, 0}, rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t foreign = NULL_TAG;
    ES_create_csys(origin, rows, &foreign);
    CONTEXT_set_work_part(part);
    const tag_t rotations[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    const tag_t frame = XFORM_create_offset_xform(part, kOption, foreign, NULL_TAG, NULL_TAG, rotations, NULL_TAG, 0,
                                                  NULL_TAG);
    const tag_t local = Frame(0, 0, 0);
    OM_tag_map map;
    auto names = [](tag_t xform) {
        char** list = nullptr;
        const int n = Parms(xform)->ask_ip_parent_partnames(&list);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            out.emplace_back(list[i]);
            SM_free(list[i]);
        }
        SM_free(list);
        return out;
    };
    Parms(frame)->ModifyParmsForPartModuleExpatriate(&map, NULL_TAG);
    EXPECT_TRUE(names(frame).empty());
    const tag_t brought = Frame(0, 0, 0);
    Parms(brought)->ModifyParmsForPartModuleRepatriate(Orvo::OM::TagToPointer<Orvo::XFORM>(frame), nullptr);
    EXPECT_EQ(Parms(brought)->GetCsys(), foreign);
    EXPECT_TRUE(names(brought).empty());

    struct ActiveDataManager {
        ActiveDataManager() { ZWMGR_set_active(true); }
        ~ActiveDataManager() { ZWMGR_set_active(false); }
    } active;
    Parms(frame)->ModifyParmsForPartModuleExpatriate(&map, NULL_TAG);
    const std::vector<std::string> expected{PART_ask_filename_of_part(other.Tag())};
    EXPECT_EQ(names(frame), expected);
    // Repatriated onto a local base: nothing interpart any more, nothing recorded.
    Parms(frame)->ModifyParmsForPartModuleRepatriate(Orvo::OM::TagToPointer<Orvo::XFORM>(local), nullptr);
    EXPECT_TRUE(names(frame).empty());
}

}  // namespace
