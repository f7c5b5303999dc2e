// Defined datum axes and datum planes: their classes as stored, the update
// contract they share with axes, the datum axis and plane along an axis object,
// the extracted ones through frames (also frames of scale 2), copy and paste of
// extracted datums, undo, and save and load of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "docu/so_parent_load.h"
#include "docu/es.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/AXIS.h"
#include "frames/DAXIS.h"
#include "frames/DPLANE.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "testsupport/component_link.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/registration.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"
#include "numera/vector.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;

class DatumDefinitions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    tag_t Axis(Point3 p, Vector3 d) { return AXIS_create_doubles(part.Tag(), SO_update_within_modeling, p, d); }
    tag_t Frame(Point3 origin, Vector3 x, Vector3 y, double scale) {
        return XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, scale);
    }
    tag_t DatumAxis(Point3 s, Point3 e) { return DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, s, e); }
    // A plain datum plane at the point with the normal, its corners the square
    // of side 2 about the point in the plane.
    tag_t DatumPlane(Point3 p, Vector3 n) {
        MTX3_s m;
        MTX3_init_z(n.data(), &m);
        const tag_t plane = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, p, m);
        double corners[4][3];
        const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i)
            for (int d = 0; d < 3; ++d) corners[i][d] = p.data()[d] + sx[i] * m.m[d] + sy[i] * m.m[3 + d];
        DPLANE_set_end_points(plane, corners);
        return plane;
    }
    tag_t PlaneAlong(tag_t axis) {
        const tag_t plane = DPLANE__create(part.Tag(), DPLANE_axis_parmsClassId);
        static_cast<DPLANE_axis_parms*>(SO_ask_parms(plane))->SetAxis(axis);
        SO_update_called_from_create(plane, SO_update_within_modeling);
        return plane;
    }
    static void Update(tag_t moved) {
        UPDATE_log_entity_changed(moved);
        EXPECT_EQ(UPDATE_do_update(), 0);
    }
    static double Length(tag_t daxis) {
        double s[3], e[3];
        DAXIS_ask_end_points(daxis, s, e);
        return Orvo::Math::Distance(s, e);
    }

    testsupport::ScratchPart part{"datum_definitions.prt"};
};

}  // namespace

TEST(DatumDefinitionSchema, ClassesAndAttributesAsStored) {
    using namespace testsupport::attribute_codes;
    LIBFIGUR_init_zwufun();
    constexpr testsupport::LibrarySchema Axes{"Orvo::DAXIS", 8};
    constexpr testsupport::LibrarySchema Planes{"Orvo::DPLANE", 7};
    for (const testsupport::ClassRow& row :
         {Axes(&DAXIS_extract_parmsClassId, "Orvo::DAXIS_extract_parms", 300, "Orvo::DAXIS_parms", 0x200, 2),
          Axes(&DAXIS_axis_parmsClassId, "Orvo::DAXIS_axis_parms", 400, "Orvo::DAXIS_parms", 0x200, 1),
          Planes(&DPLANE_extract_parmsClassId, "Orvo::DPLANE_extract_parms", 300, "Orvo::DPLANE_parms", 0x200, 2),
          Planes(&DPLANE_axis_parmsClassId, "Orvo::DPLANE_axis_parms", 400, "Orvo::DPLANE_parms", 0x200, 1),
          Planes(&DPLANE_CONSTRAINT_parmsClassId, "Orvo::DPLANE_CONSTRAINT_parms", 500, "Orvo::DPLANE_parms", 0x200,
                 2)})
        testsupport::ExpectClassRow(row);
    const std::vector<testsupport::AttributeTable> tables = {
        {&DAXIS_extract_parmsClassId,
         {{"daxis", 301, kTag, 0x40204000, 0, false}, {"xform", 302, kTag, kRef, 0, false}}},
        {&DAXIS_axis_parmsClassId, {{"axis", 401, kTag, kRef, 0, false}}},
        {&DPLANE_extract_parmsClassId,
         {{"dplane", 301, kTag, 0x40204000, 0, false}, {"xform", 302, kTag, kRef, 0, false}}},
        {&DPLANE_axis_parmsClassId, {{"axis", 401, kTag, kRef, 0, false}}},
        {&DPLANE_CONSTRAINT_parmsClassId,
         {{"constraints", 501, kSub, 0x10200, kVariable, false}, {"flip_flag", 502, kLogical, 0, 0, false}}},
    };
    for (const auto& table : tables) testsupport::ExpectAttributeTable(table);
}

// One contract for axes, datum axes and datum planes: mode 0 always writes, a
// move of at most the length tolerance and a direction change of squared length
// at most 1e-20 are no change otherwise, a failed evaluation writes nothing.
TEST_F(DatumDefinitions, AlongAnAxisFollowTheSharedUpdateContract) {
    const double tol = EQ_ask_length_tolerance();
    const tag_t axis = Axis({0, 2, 3}, {0, 0, 1});
    const tag_t daxis = DAXIS_create_axis(part.Tag(), SO_update_within_modeling, axis);
    const tag_t dplane = PlaneAlong(axis);
    ExpectNear3(DAXIS_ask_point(daxis).data(), 0, 2, 3, 0);
    ExpectNear3(DAXIS_ask_direction(daxis).data(), 0, 0, 1, 0);
    EXPECT_EQ(Length(daxis), 1.0);
    ExpectNear3(DPLANE_ask_point(dplane).data(), 0, 2, 3, 0);
    ExpectNear3(DPLANE_ask_direction(dplane).data(), 0, 0, 1, 0);

    auto* axisParms = static_cast<DAXIS_parms*>(SO_ask_parms(daxis));
    auto* planeParms = static_cast<DPLANE_parms*>(SO_ask_parms(dplane));
    struct Step {
        Point3 point;
        Vector3 direction;
        SO_update_mode_t mode;
        SO_update_status_t expected;
    };
    const double tiny = 0.5e-10;  // each component: |dd|^2 = 2.5e-21 after unitising
    for (const Step& step : {
             Step{{tol, 2, 3}, {0, 0, 1}, SO_update_mode_normal, SO_update_unchanged},
             Step{{tol, 2, 3}, {0, 0, 1}, SO_update_mode_initial, SO_update_changed},
             Step{{tol, 2, 3}, {0, 0, 1}, SO_update_mode_initial, SO_update_changed},  // written though equal
             Step{{tol, 2, 3}, {tiny, 0, 1}, SO_update_mode_normal, SO_update_unchanged},
             Step{{3 * tol, 2, 3}, {0, 0, 1}, SO_update_mode_normal, SO_update_changed},
         }) {
        AXIS__set_point(axis, step.point);
        double length = 0;
        Vector3 unit;
        VEC3_unitize(step.direction.data(), 1e-12, &length, unit.data());
        AXIS__set_direction(axis, unit);
        SCOPED_TRACE(step.point.x / tol);
        EXPECT_EQ(axisParms->update_so(step.mode), step.expected);
        EXPECT_EQ(planeParms->update_so(step.mode), step.expected);
    }
    EXPECT_EQ(DAXIS_ask_point(daxis).x, 3 * tol);
    EXPECT_EQ(DPLANE_ask_point(dplane).x, 3 * tol);
    EXPECT_NEAR(Length(daxis), 1.0, kClose);

    // Turned: the plane's matrix has its Z row along the new normal, its corners
    // stay where its feature put them.
    double before[4][3];
    DPLANE_ask_end_points(dplane, before);
    AXIS_set_direction(axis, {0, 3, 4});
    Update(axis);
    ExpectNear3(DAXIS_ask_direction(daxis).data(), 0, 0.6, 0.8, kClose);
    const MTX3_s m = DPLANE_ask_matrix(dplane);
    ExpectNear3(m.m + 6, 0, 0.6, 0.8, kClose);
    EXPECT_TRUE(MTX3_is_ortho_normal(&m));
    double after[4][3];
    DPLANE_ask_end_points(dplane, after);
    for (int i = 0; i < 4; ++i) ExpectNear3(after[i], before[i][0], before[i][1], before[i][2], 0);

    // Without its axis the evaluation fails instead of raising; nothing moves.
    static_cast<DAXIS_axis_parms*>(axisParms)->SetAxis(NULL_TAG);
    static_cast<DPLANE_axis_parms*>(planeParms)->SetAxis(DatumAxis({0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(axisParms->update_so(SO_update_mode_initial), SO_update_failed);
    EXPECT_EQ(planeParms->update_so(SO_update_mode_initial), SO_update_failed);
    ExpectNear3(DAXIS_ask_direction(daxis).data(), 0, 0.6, 0.8, kClose);
    ExpectNear3(DPLANE_ask_direction(dplane).data(), 0, 0.6, 0.8, kClose);
}

// The source's point and direction, and its ends or corners, carried through
// the frame; a frame of scale 2 divides points by 2 and keeps unit directions.
TEST_F(DatumDefinitions, ExtractedThroughFramesFollowTheirSources) {
    const tag_t sourceAxis = DatumAxis({1, 2, 3}, {4, 2, 3});
    const tag_t sourcePlane = DatumPlane({1, 2, 3}, {0, 0, 1});
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const tag_t frame = Frame({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, scale);
        const MTX4_s m = XFORM_ask_xform(frame);
        const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, frame);
        const tag_t dplane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, frame);

        double s[3], e[3], ws[3], we[3];
        DAXIS_ask_end_points(sourceAxis, s, e);
        MTX4_transform_point(&m, s, ws);
        MTX4_transform_point(&m, e, we);
        DAXIS_ask_end_points(daxis, s, e);
        ExpectNear3(s, ws[0], ws[1], ws[2], kClose);
        ExpectNear3(e, we[0], we[1], we[2], kClose);
        ExpectNear3(DAXIS_ask_direction(daxis).data(), 0, -1, 0, kClose);
        // The stored ends give the direction; the update's own direction stays unit.
        EXPECT_NEAR(VEC3_mag(DAXIS_ask_direction(daxis)), 1.0, kClose);

        ExpectNear3(DPLANE_ask_direction(dplane).data(), 0, 0, 1, kClose);
        double want[4][3], got[4][3];
        DPLANE_ask_end_points(sourcePlane, want);
        DPLANE_ask_end_points(dplane, got);
        for (int i = 0; i < 4; ++i) {
            MTX4_transform_point(&m, want[i], want[i]);
            ExpectNear3(got[i], want[i][0], want[i][1], want[i][2], kClose);
        }
        const MTX3_s matrix = DPLANE_ask_matrix(dplane);
        ExpectNear3(matrix.m + 6, 0, 0, 1, kClose);
    }

    // Extracted datums are links: an update after a change passes them by unless
    // the link is logged for change, then they follow their sources.
    const tag_t copyAxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, NULL_TAG);
    const tag_t copyPlane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, NULL_TAG);
    DAXIS_set_end_points(sourceAxis, {0, 0, 0}, {0, 0, 5});
    DPLANE_set_direction(sourcePlane, {1, 0, 0});
    UPDATE_log_entity_changed(sourceAxis);
    UPDATE_log_entity_changed(sourcePlane);
    EXPECT_EQ(UPDATE_do_update(), 0);
    double s[3], e[3];
    DAXIS_ask_end_points(copyAxis, s, e);
    ExpectNear3(e, 4, 2, 3, kClose);
    ExpectNear3(DPLANE_ask_direction(copyPlane).data(), 0, 0, 1, kClose);
    UPDATE_log_entity_changed(sourceAxis);
    UPDATE_log_entity_changed(sourcePlane);
    IP_log_for_change(copyAxis);
    IP_log_for_change(copyPlane);
    EXPECT_EQ(UPDATE_do_update(), 0);
    DAXIS_ask_end_points(copyAxis, s, e);
    ExpectNear3(e, 0, 0, 5, kClose);
    ExpectNear3(DPLANE_ask_direction(copyPlane).data(), 1, 0, 0, kClose);

    // Only the creators told so mark their definitions as updating without the
    // parent's part loaded.
    EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(copyAxis)));
    EXPECT_TRUE(IsIpParentCMLoadRequired(SO_ask_parms(copyPlane)));
    EXPECT_FALSE(IsIpParentCMLoadRequired(SO_ask_parms(DAXIS_create_extract_with_parent_load_option(
        part.Tag(), SO_update_within_modeling, sourceAxis, NULL_TAG, false))));
    EXPECT_FALSE(IsIpParentCMLoadRequired(SO_ask_parms(DPLANE_create_extract_with_parent_load_option(
        part.Tag(), SO_update_within_modeling, sourcePlane, NULL_TAG, false))));

    // A source that is no datum axis fails the update and leaves the copy where it was.
    auto* parms = static_cast<DAXIS_extract_parms*>(SO_ask_parms(copyAxis));
    parms->SetDaxis(sourcePlane);
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed);
    DAXIS_ask_end_points(copyAxis, s, e);
    ExpectNear3(e, 0, 0, 5, kClose);
}

// The attribute display of a datum goes with the ends or corners each changing
// update writes; a datum given none gets none.
// An extracted plane whose source has not moved is unchanged by another update,
// whatever its normal (here (0.6, 0, 0.8), whose components all differ); a
// replacement without a map changes nothing.
TEST_F(DatumDefinitions, AnExtractedPlaneOfAnUnmovedSourceIsUnchanged) {
    const tag_t source = DatumPlane({1, 2, 3}, {0.6, 0, 0.8});
    const tag_t plane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG);
    ExpectNear3(DPLANE_ask_direction(plane).data(), 0.6, 0, 0.8, kClose);
    EXPECT_EQ(SO_ask_parms(plane)->update_so(SO_update_mode_normal), SO_update_unchanged);
    EXPECT_EQ(SO_ask_parms(plane)->replace_parents(nullptr), 0);
    EXPECT_EQ(static_cast<DPLANE_extract_parms*>(SO_ask_parms(plane))->GetDplane(), source);
}

TEST_F(DatumDefinitions, AttributeDisplaysFollowEndsAndCorners) {
    const tag_t sourceAxis = DatumAxis({1, 2, 3}, {4, 2, 3});
    const tag_t sourcePlane = DatumPlane({1, 2, 3}, {0, 0, 1});
    const tag_t frame = Frame({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 1.0);
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, frame);
    const tag_t dplane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, frame);
    const tag_t bare = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, frame);
    const tag_t view = DatumAxis({0, 0, 0}, {0, 0, 1});  // an object of the part stands for the view
    const double away[12] = {};
    ASSERT_EQ(ES_add_attribute_display(daxis, view, 6, away, 1), 0);
    ASSERT_EQ(ES_add_attribute_display(dplane, view, 12, away, 1), 0);

    DAXIS_set_end_points(sourceAxis, {1, 2, 3}, {1, 2, 8});
    const double raised[4][3] = {{0, 0, 7}, {1, 0, 7}, {1, 1, 7}, {0, 1, 7}};
    DPLANE_set_point(sourcePlane, {0, 0, 7});
    DPLANE_set_end_points(sourcePlane, raised);
    for (const tag_t source : {sourceAxis, sourcePlane}) UPDATE_log_entity_changed(source);
    for (const tag_t link : {daxis, dplane, bare}) IP_log_for_change(link);
    EXPECT_EQ(UPDATE_do_update(), 0);

    double location[ES_ATT_DISPLAY_LOCATION_ROOM];
    int status = 0;
    double s[3], e[3];
    DAXIS_ask_end_points(daxis, s, e);
    ExpectNear3(s, 12, -1, 3, kClose);
    ExpectNear3(e, 12, -1, 8, kClose);
    ASSERT_EQ(ES_read_att_display_location(daxis, location, &status), 6);
    ExpectNear3(location, s[0], s[1], s[2], 0);
    ExpectNear3(location + 3, e[0], e[1], e[2], 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ES_read_att_display_view(daxis), view);

    double corners[4][3];
    DPLANE_ask_end_points(dplane, corners);
    EXPECT_NEAR(corners[0][2], 7, kClose);
    ASSERT_EQ(ES_read_att_display_location(dplane, location, nullptr), 12);
    for (int i = 0; i < 4; ++i) ExpectNear3(location + 3 * i, corners[i][0], corners[i][1], corners[i][2], 0);

    EXPECT_EQ(ES_read_att_display_location(bare, location, nullptr), 0);
}

TEST_F(DatumDefinitions, CreatorsRefuseWrongParentsAndRollBackWithUndo) {
    const tag_t sourceAxis = DatumAxis({0, 0, 0}, {1, 0, 0});
    const tag_t sourcePlane = DatumPlane({0, 0, 0}, {0, 0, 1});
    const tag_t axis = Axis({}, {1, 0, 0});
    const tag_t definedAxis = DAXIS_create_axis(part.Tag(), SO_update_within_modeling, axis);
    const tag_t planeAlong = PlaneAlong(axis);
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase refusals[] = {
        {"a plane as a datum axis's source", DAXIS_ERR_NOT_A_DAXIS,
         [&] { DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, NULL_TAG); }, nothing},
        {"a datum axis as a plane's transform", DPLANE_ERR_NOT_A_DPLANE,
         [&] { DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, sourceAxis); }, nothing},
        {"an extract definition on an axis defined otherwise", DAXIS_ERR_NOT_A_DAXIS,
         [&] { DAXIS_extract_set_definition(definedAxis, SO_update_within_modeling, sourceAxis, NULL_TAG, false); },
         nothing},
        {"an extract definition on a plane", DAXIS_ERR_NOT_A_DAXIS,
         [&] { DAXIS_extract_set_definition(sourcePlane, SO_update_within_modeling, sourceAxis, NULL_TAG, false); },
         nothing},
        {"a plane as the new source of an extract definition", DAXIS_ERR_NOT_A_DAXIS,
         [&] { DAXIS_extract_set_definition(sourceAxis, SO_update_within_modeling, sourcePlane, NULL_TAG, false); },
         nothing},
        {"a datum axis as the axis of a datum axis", DAXIS_ERR_NOT_A_DAXIS,
         [&] { DAXIS_create_axis(part.Tag(), SO_update_within_modeling, sourceAxis); }, nothing},
        {"a datum axis as a plane's source", DPLANE_ERR_NOT_A_DPLANE,
         [&] { DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, NULL_TAG); }, nothing},
        {"a plane's extract definition on a datum axis", DPLANE_ERR_NOT_A_DPLANE,
         [&] { DPLANE_extract_set_definition(sourceAxis, SO_update_within_modeling, sourcePlane, NULL_TAG, false); },
         nothing},
        {"an extract definition on a plane defined otherwise", DPLANE_ERR_NOT_A_DPLANE,
         [&] { DPLANE_extract_set_definition(planeAlong, SO_update_within_modeling, sourcePlane, NULL_TAG, false); },
         nothing},
    };
    testsupport::ExpectRefusedChangingNothing(refusals);
    // Along an axis of X: the datum runs from its point one unit along X.
    double s[3], e[3];
    DAXIS_ask_end_points(definedAxis, s, e);
    ExpectNear3(e, s[0] + 1, s[1], s[2], 0);

    const std::size_t objects = OM_ask_object_count();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t made[] = {DAXIS_create_axis(part.Tag(), SO_update_within_modeling, axis),
                          DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, NULL_TAG),
                          DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, NULL_TAG)};
    DAXIS_set_end_points(sourceAxis, {0, 0, 0}, {0, 7, 0});
    IP_log_for_change(made[1]);
    Update(sourceAxis);
    ExpectNear3(DAXIS_ask_direction(made[1]).data(), 0, 1, 0, kClose);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_object_count(), objects);
    for (const tag_t gone : made) EXPECT_EQ(TAG_ask_pointer_of_tag(gone), nullptr);
    ExpectNear3(DAXIS_ask_direction(sourceAxis).data(), 1, 0, 0, 0);

    // A plain datum axis given an extract definition follows its source from then on.
    const tag_t plain = DatumAxis({5, 5, 5}, {5, 5, 6});
    DAXIS_extract_set_definition(plain, SO_update_within_modeling, sourceAxis, NULL_TAG, false);
    ExpectNear3(DAXIS_ask_point(plain).data(), 0, 0, 0, kClose);
    // Set again through a frame moving 3 along Z: the definition keeps the frame.
    const tag_t lift = Frame({0, 0, 3}, {1, 0, 0}, {0, 1, 0}, 1.0);
    DAXIS_extract_set_definition(plain, SO_update_within_modeling, sourceAxis, lift, false);
    EXPECT_EQ(static_cast<DAXIS_extract_parms*>(SO_ask_parms(plain))->GetXform(), lift);
    ExpectNear3(DAXIS_ask_point(plain).data(), 0, 0, 3, kClose);
    const tag_t plainPlane = DatumPlane({5, 5, 5}, {0, 1, 0});
    DPLANE_extract_set_definition(plainPlane, SO_update_within_modeling, sourcePlane, NULL_TAG, false);
    ExpectNear3(DPLANE_ask_direction(plainPlane).data(), 0, 0, 1, kClose);
    // The plane's definition set again through the frame keeps it too: the
    // definition it has is set, no other is made.
    const SO_parms* definition = SO_ask_parms(plainPlane);
    DPLANE_extract_set_definition(plainPlane, SO_update_within_modeling, sourcePlane, lift, false);
    EXPECT_EQ(SO_ask_parms(plainPlane), definition);
    EXPECT_EQ(static_cast<DPLANE_extract_parms*>(SO_ask_parms(plainPlane))->GetXform(), lift);
    EXPECT_NEAR(DPLANE_ask_point(plainPlane).z - DPLANE_ask_point(sourcePlane).z, 3.0, kClose);
}

// A paste that copies the source too makes the copy read the source's copy; one
// that does not keeps the plane's source, and fails for the axis. Either way the
// source definition keeps its frame. A failed base copy registers the kind's code.
TEST_F(DatumDefinitions, PastesOfExtractedDatums) {
    const tag_t frame = Frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1.0);
    const tag_t sourceAxis = DatumAxis({0, 0, 0}, {1, 0, 0});
    const tag_t sourcePlane = DatumPlane({0, 0, 0}, {0, 0, 1});
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, frame);
    const tag_t dplane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, frame);

    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t axisCopy = NULL_TAG, sourceCopy = NULL_TAG, planeCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, sourceAxis, &sourceCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, daxis, &axisCopy), 0);
    EXPECT_EQ(static_cast<DAXIS_extract_parms*>(SO_ask_parms(axisCopy))->GetDaxis(), sourceCopy);
    ASSERT_EQ(CMCP_copy_object(closure, dplane, &planeCopy), 0);
    const DPLANE_extract_parms* planeParms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(planeCopy));
    EXPECT_EQ(planeParms->GetDplane(), sourcePlane);
    EXPECT_EQ(planeParms->GetXform(), frame);
    CMCP_delete_closure(closure);
    EXPECT_EQ(static_cast<DAXIS_extract_parms*>(SO_ask_parms(daxis))->GetXform(), frame);
    EXPECT_EQ(static_cast<DPLANE_extract_parms*>(SO_ask_parms(dplane))->GetXform(), frame);

    // A paste that copied the link's transform: the plane's copy reads its source
    // through that copy ...
    closure = CMCP_create_closure(false);
    tag_t frameCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, frame, &frameCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, dplane, &planeCopy), 0);
    planeParms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(planeCopy));
    EXPECT_EQ(planeParms->GetDplane(), sourcePlane);
    EXPECT_EQ(planeParms->GetXform(), frameCopy);
    CMCP_delete_closure(closure);
    // ... and through it the copy of the source, when the paste copied both.
    closure = CMCP_create_closure(false);
    ASSERT_EQ(CMCP_copy_object(closure, frame, &frameCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, sourcePlane, &sourceCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, dplane, &planeCopy), 0);
    planeParms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(planeCopy));
    EXPECT_EQ(planeParms->GetDplane(), sourceCopy);
    EXPECT_EQ(planeParms->GetXform(), frameCopy);
    // The axis likewise reads its source's copy through the transform's copy.
    ASSERT_EQ(CMCP_copy_object(closure, sourceAxis, &sourceCopy), 0);
    ASSERT_EQ(CMCP_copy_object(closure, daxis, &axisCopy), 0);
    EXPECT_EQ(static_cast<DAXIS_extract_parms*>(SO_ask_parms(axisCopy))->GetDaxis(), sourceCopy);
    EXPECT_EQ(static_cast<DAXIS_extract_parms*>(SO_ask_parms(axisCopy))->GetXform(), frameCopy);
    CMCP_delete_closure(closure);

    // Pasted into another part without its source: the link would have to be
    // made again, and the paste of the plane fails.
    testsupport::ScratchPart elsewhere{"datum_definitions_elsewhere.prt"};
    CONTEXT_set_work_part(elsewhere.Tag());
    closure = CMCP_create_closure(false);
    tag_t unlinked = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, dplane, &unlinked), DPLANE_ERR_SOURCE_NOT_COPIED);
    const std::vector<CMCP_paste_failure_s> planeFailures = CMCP_ask_paste_failures(closure);
    ASSERT_EQ(planeFailures.size(), 1u);
    EXPECT_EQ(planeFailures.front().code, DPLANE_PASTE_LINK_NOT_MADE);
    EXPECT_EQ(planeFailures.front().object, dplane);
    CMCP_delete_closure(closure);
    // A plane whose source was deleted (its reference holds the tombstone) has no
    // source to link again: pasted into another part it is copied as it stands.
    const tag_t orphan = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, DatumPlane({0, 0, 5}, {0, 0, 1}),
                                               NULL_TAG);
    static_cast<DPLANE_extract_parms*>(SO_ask_parms(orphan))->SetDplane(OM_ask_tombstone_tag());
    closure = CMCP_create_closure(false);
    tag_t orphanCopy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, orphan, &orphanCopy), 0);
    EXPECT_TRUE(CMCP_ask_paste_failures(closure).empty());
    ASSERT_NE(orphanCopy, NULL_TAG);
    EXPECT_EQ(static_cast<DPLANE_extract_parms*>(SO_ask_parms(orphanCopy))->GetDplane(), OM_ask_tombstone_tag());
    CMCP_delete_closure(closure);
    CONTEXT_set_work_part(part.Tag());

    closure = CMCP_create_closure(false);
    tag_t failed = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, daxis, &failed), DAXIS_ERR_SOURCE_NOT_COPIED);
    const std::vector<CMCP_paste_failure_s> failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().code, DAXIS_PASTE_SOURCE_NOT_COPIED);
    EXPECT_EQ(failures.front().object, daxis);
    CMCP_delete_closure(closure);
    EXPECT_EQ(static_cast<DAXIS_extract_parms*>(SO_ask_parms(daxis))->GetXform(), frame);

    // A base copy that fails (here: no closure is handed to it) registers the
    // kind's failure with the open paste and answers the base's code.
    const struct {
        tag_t datum, target;
        int code;
    } failing[] = {{daxis, axisCopy, DAXIS_PASTE_BASE_COPY_FAILED}, {dplane, planeCopy, DPLANE_PASTE_BASE_COPY_FAILED}};
    for (const auto& c : failing) {
        CMCP_closure* open = CMCP_create_closure(false);
        EXPECT_EQ(SO_ask_parms(c.datum)->copy(c.datum, nullptr, c.target), 670001);
        const std::vector<CMCP_paste_failure_s> registered = CMCP_ask_paste_failures(open);
        ASSERT_EQ(registered.size(), 1u);
        EXPECT_EQ(registered.front().code, c.code);
        EXPECT_EQ(registered.front().object, c.datum);
        CMCP_delete_closure(open);
    }
}

// A paste whose copy of the source plane is an occurrence of a plane of another
// part, and whose link had no transform to copy: the copy reads that plane
// through a new assembly-context transform made for it, which carries the plane
// into the copy's part. An axis the same way.
TEST_F(DatumDefinitions, APasteThatCopiedTheSourceAsAnOccurrenceMakesItsLink) {
    testsupport::ScratchPart component{"datum_definitions_component.prt"};
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t placed = DPLANE_create_doubles(component.Tag(), SO_update_within_modeling, {0, 0, 3}, identity);
    CONTEXT_set_work_part(part.Tag());
    const tag_t occurrence = testsupport::OccurrenceIn(part.Tag(), component.Tag(), placed, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    // The occurrence is a source as it is: a plane extracted from it lies where
    // the occurrence carries the plane.
    const tag_t direct = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, occurrence, NULL_TAG);
    ExpectNear3(DPLANE_ask_point(direct).data(), 10, 0, 3, kClose);
    const tag_t source = DatumPlane({0, 0, 0}, {0, 0, 1});
    const tag_t dplane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG);

    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), source, occurrence);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, dplane, &copy), 0);
    CMCP_delete_closure(closure);
    const auto* parms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(copy));
    EXPECT_EQ(parms->GetDplane(), placed);
    const tag_t link = parms->GetXform();
    ASSERT_NE(link, NULL_TAG);
    EXPECT_TRUE(XFORM_is_smart_assy_context_xform(link));
    EXPECT_EQ(static_cast<DPLANE_extract_parms*>(SO_ask_parms(dplane))->GetXform(), NULL_TAG);
    EXPECT_EQ(SO_ask_parms(copy)->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectNear3(DPLANE_ask_point(copy).data(), 10, 0, 3, kClose);

    // An axis the same way: its copy reads the occurrence's prototype through a new
    // link transform, not the prototype as it lies in its own part.
    const tag_t placedAxis = DAXIS_create_doubles(component.Tag(), SO_update_within_modeling, {0, 0, 3}, {1, 0, 3});
    CONTEXT_set_work_part(part.Tag());
    const tag_t axisOccurrence = OCC_establish_occurrence(OCC_ask_part_occurrence(occurrence), placedAxis);
    ASSERT_NE(axisOccurrence, NULL_TAG);
    const tag_t sourceAxis = DatumAxis({0, 0, 0}, {1, 0, 0});
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, NULL_TAG);
    closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), sourceAxis, axisOccurrence);
    tag_t axisCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, daxis, &axisCopy), 0);
    CMCP_delete_closure(closure);
    const auto* axisParms = static_cast<DAXIS_extract_parms*>(SO_ask_parms(axisCopy));
    EXPECT_EQ(axisParms->GetDaxis(), placedAxis);
    ASSERT_NE(axisParms->GetXform(), NULL_TAG);
    EXPECT_TRUE(XFORM_is_smart_assy_context_xform(axisParms->GetXform()));
    EXPECT_EQ(static_cast<DAXIS_extract_parms*>(SO_ask_parms(daxis))->GetXform(), NULL_TAG);
    EXPECT_EQ(SO_ask_parms(axisCopy)->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectNear3(DAXIS_ask_point(axisCopy).data(), 10, 0, 3, kClose);
}

TEST_F(DatumDefinitions, EveryKindSurvivesSaveAndLoad) {
    const tag_t axis = Axis({1, 1, 1}, {0, 1, 0});
    const tag_t sourceAxis = DatumAxis({0, 0, 0}, {2, 0, 0});
    const tag_t sourcePlane = DatumPlane({0, 0, 4}, {0, 0, 1});
    const tag_t frame = Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
    DAXIS_create_axis(part.Tag(), SO_update_within_modeling, axis);
    DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, frame);
    PlaneAlong(axis);
    DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, frame);

    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    auto collect = [&](int type) {
        std::vector<tag_t> found;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(loaded, type, &state);
        while (tag_t t = RM_next_entity_of_type(loaded, type, &state)) found.push_back(t);
        return found;
    };
    tag_t plainAxis = NULL_TAG, alongAxis = NULL_TAG, extractAxis = NULL_TAG;
    for (const tag_t t : collect(DAXIS_TYPE)) {
        if (!SO_is_so(t))
            plainAxis = t;
        else if (OM::IsSubClass(SO_ask_parms(t)->GetClassId(), DAXIS_axis_parmsClassId))
            alongAxis = t;
        else
            extractAxis = t;
    }
    tag_t plainPlane = NULL_TAG, alongPlane = NULL_TAG, extractPlane = NULL_TAG;
    for (const tag_t t : collect(DPLANE_TYPE)) {
        if (!SO_is_so(t))
            plainPlane = t;
        else if (OM::IsSubClass(SO_ask_parms(t)->GetClassId(), DPLANE_axis_parmsClassId))
            alongPlane = t;
        else
            extractPlane = t;
    }
    ASSERT_TRUE(plainAxis && alongAxis && extractAxis && plainPlane && alongPlane && extractPlane);
    EXPECT_EQ(static_cast<DAXIS_extract_parms*>(SO_ask_parms(extractAxis))->GetDaxis(), plainAxis);
    EXPECT_EQ(static_cast<DPLANE_extract_parms*>(SO_ask_parms(extractPlane))->GetDplane(), plainPlane);
    ExpectNear3(DAXIS_ask_direction(alongAxis).data(), 0, 1, 0, 0);
    ExpectNear3(DPLANE_ask_point(alongPlane).data(), 1, 1, 1, 0);

    // The loaded definitions still update.
    DAXIS_set_end_points(plainAxis, {0, 0, 9}, {0, 1, 9});
    DPLANE_set_point(plainPlane, {0, 0, 6});
    UPDATE_log_entity_changed(plainAxis);
    UPDATE_log_entity_changed(plainPlane);
    IP_log_for_change(extractAxis);
    IP_log_for_change(extractPlane);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DAXIS_ask_point(extractAxis).data(), 0, 0, 9, kClose);
    ExpectNear3(DPLANE_ask_point(extractPlane).data(), 0, 0, 6, kClose);
}

// The entity's own faults around definitions: the sketch mark checks its class;
// resizing the display of a defined axis is for value axes (asserted with
// checking, else overwritten at the next update); setting a defined plane's
// matrix at each of many updates leaves no replaced matrix behind.
TEST_F(DatumDefinitions, EntityOperationsOnDefinedDatums) {
    const tag_t plane = DatumPlane({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(testsupport::CodeOf([&] { DAXIS_setAxisOfCSYSOfActiveSketch(plane, true); }), DAXIS_ERR_NOT_A_DAXIS);
    EXPECT_EQ(testsupport::CodeOf([&] { DAXIS_isAxisOfCSYSOfActiveSketch(plane); }), DAXIS_ERR_NOT_A_DAXIS);

    const tag_t axis = Axis({0, 0, 0}, {1, 0, 0});
    const tag_t daxis = DAXIS_create_axis(part.Tag(), SO_update_within_modeling, axis);
    OM::TagToPointer<DAXIS>(daxis)->SetResizedDistanceAtEnd(5.0);
    if (MACH__checking_level > 0) {
        EXPECT_EQ(testsupport::CodeOf([&] { DAXIS_update_display_points(daxis); }), Error::kAssertionFailedCode);
    } else {
        DAXIS_update_display_points(daxis);
        EXPECT_DOUBLE_EQ(Length(daxis), 5.0);
        EXPECT_EQ(static_cast<DAXIS_parms*>(SO_ask_parms(daxis))->update_so(SO_update_mode_initial), SO_update_changed);
        EXPECT_DOUBLE_EQ(Length(daxis), 1.0);
    }

    const tag_t defined = DPLANE__create(part.Tag(), DPLANE_axis_parmsClassId);
    static_cast<DPLANE_axis_parms*>(SO_ask_parms(defined))->SetAxis(axis);
    SO_update_called_from_create(defined, SO_update_within_modeling);
    const int matrices = testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE);
    // Each changing update makes a new matrix; the replaced one goes with the update.
    for (int i = 1; i <= 100; ++i) {
        AXIS_set_direction(axis, {1.0, 0.01 * i, 0.0});
        Update(axis);
    }
    EXPECT_EQ(testsupport::CountOfType(part.Tag(), ES_MATRIX_TYPE), matrices);
    const MTX3_s m = DPLANE_ask_matrix(defined);
    EXPECT_TRUE(MTX3_is_ortho_normal(&m));
    ExpectNear3(m.m + 6, DPLANE_ask_direction(defined).x, DPLANE_ask_direction(defined).y,
                DPLANE_ask_direction(defined).z, kClose);
}

// Extracted datums carry the user attributes of their source: from creation
// (before any update), after setting a new source (the old source's dropped), at an update, when the
// source's attributes change or its reference resolves changed; plain datums
// carry none. The source's stub resolves by the link's frame.
TEST_F(DatumDefinitions, ExtractedDatumsCarryTheirSourcesUserAttributes) {
    const tag_t sourceAxis = DatumAxis({0, 0, 0}, {1, 0, 0});
    const tag_t sourcePlane = DatumPlane({0, 0, 0}, {0, 0, 1});
    const tag_t otherAxis = DatumAxis({0, 1, 0}, {1, 1, 0});
    const tag_t otherPlane = DatumPlane({0, 0, 1}, {0, 0, 1});
    for (const tag_t t : {sourceAxis, sourcePlane, otherAxis, otherPlane})
        OM::UserObjectName::Set(TAG_ask_pointer_of_tag(t), "source");
    // Made without an update: the creators carry the attributes themselves.
    const tag_t axis = DAXIS_create_extract(part.Tag(), SO_update_dont_update, sourceAxis, NULL_TAG);
    const tag_t plane = DPLANE_create_extract(part.Tag(), SO_update_dont_update, sourcePlane, NULL_TAG);
    const struct {
        tag_t datum, source, other;
        const OM::AttributeId& parms;
        const OM::AttributeId& sourceAtt;
        const OM::AttributeId& xformAtt;
    } cases[] = {{axis, sourceAxis, otherAxis, DAXIS::parmsAttId, DAXIS_extract_parms::daxisAttId,
                  DAXIS_extract_parms::xformAttId},
                 {plane, sourcePlane, otherPlane, DPLANE::parmsAttId, DPLANE_extract_parms::dplaneAttId,
                  DPLANE_extract_parms::xformAttId}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datum);
        auto* entity = static_cast<SO*>(TAG_ask_pointer_of_tag(c.datum));
        auto* parms = SO_ask_parms(c.datum);
        auto* source = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(c.source));
        EXPECT_TRUE(entity->SupportUserAttributeSource());
        EXPECT_TRUE(entity->HasUserAttributeSource());
        EXPECT_EQ(entity->GetUserAttributeSource(), source);
        EXPECT_FALSE(static_cast<SO*>(source)->HasUserAttributeSource());
        EXPECT_EQ(ES_ask_cached_attribute_source(c.datum), c.source);
        EXPECT_EQ(ES_ask_cached_user_name(c.datum), "source");

        // The whole object's update carries them again.
        OM::UserObjectName::Set(source, "updated");
        entity->update(SO_update_mode_normal);
        EXPECT_EQ(ES_ask_cached_user_name(c.datum), "updated");
        // So does the definition's own update, but not its first evaluation.
        OM::UserObjectName::Set(source, "by the definition");
        parms->update_so(SO_update_mode_initial);
        EXPECT_EQ(ES_ask_cached_user_name(c.datum), "updated");
        parms->update_so(SO_update_mode_normal);
        EXPECT_EQ(ES_ask_cached_user_name(c.datum), "by the definition");

        // Told by the definition's reference and by the entity's own hook.
        auto told = [&](OM::MethodicObject* referrer, const OM::AttributeId& att, const char* name,
                        OM::ChangedFlags flags) {
            OM::UserObjectName::Set(source, name);
            bool logged = false;
            referrer->notify_on_update(referrer, att, source, flags, &logged);
            return ES_ask_cached_user_name(c.datum);
        };
        const OM::ChangedFlags userAttributes(OM::ChangedFlags::kUserAttributes), data(OM::ChangedFlags::kData);
        EXPECT_EQ(told(parms, c.sourceAtt, "renamed", userAttributes), "renamed");
        EXPECT_EQ(told(parms, c.sourceAtt, "moved", data), "renamed");
        EXPECT_EQ(told(parms, c.xformAtt, "through the frame", userAttributes), "renamed");
        EXPECT_EQ(told(entity, c.parms, "retold", userAttributes), "retold");
        EXPECT_EQ(told(entity, c.parms, "moved", data), "retold");
        auto resolved = [&](OM::MethodicObject* referrer, const OM::AttributeId& att, const char* name,
                            OM::ReferenceChangeData::Type type) {
            OM::UserObjectName::Set(source, name);
            OM::ReferenceResolvedResult result = OM::ReferenceResolvedResult::DoNotLog;
            referrer->OnReferenceResolved(referrer, att, OM::ReferenceChangeData{type, source}, &result);
            return ES_ask_cached_user_name(c.datum);
        };
        EXPECT_EQ(resolved(parms, c.sourceAtt, "same", OM::ReferenceChangeData::kUnchanged), "retold");
        EXPECT_EQ(resolved(parms, c.sourceAtt, "resolved", OM::ReferenceChangeData::kChanged), "resolved");
        EXPECT_EQ(resolved(entity, c.parms, "again", OM::ReferenceChangeData::kResolvedNoState), "again");

        // A new source replaces the old one's attributes at once, before any update.
        OM::UserObjectName::Set(TAG_ask_pointer_of_tag(c.other), "other");
        if (c.datum == axis)
            DAXIS_extract_set_definition(c.datum, SO_update_dont_update, c.other, NULL_TAG, false);
        else
            DPLANE_extract_set_definition(c.datum, SO_update_dont_update, c.other, NULL_TAG, false);
        EXPECT_EQ(ES_ask_cached_attribute_source(c.datum), c.other);
        EXPECT_EQ(ES_ask_cached_user_name(c.datum), "other");

        // The source's stub resolves by any revision without a context frame.
        EXPECT_EQ(parms->ask_stubref_resolve_rule(c.sourceAtt, 0, c.other), PART_STUB_RULE_ANY_REVISION);

        // Shown in the navigator's view 0 only; named by the entity without a
        // reference id or feature.
        EXPECT_TRUE(entity->is_displayable_in_part_nav(0));
        EXPECT_FALSE(entity->is_displayable_in_part_nav(1));
        EXPECT_EQ(entity->ask_sid_context(), entity->RM_entity::ask_sid_context());
        char* sid = entity->GetSid();
        char* base = entity->RM_entity::GetSid();
        EXPECT_STREQ(sid, base);
        SM_free(sid);
        SM_free(base);
    }
    // Plain datums carry nothing.
    for (const tag_t t : {sourceAxis, sourcePlane}) {
        auto* entity = static_cast<SO*>(TAG_ask_pointer_of_tag(t));
        EXPECT_FALSE(entity->HasUserAttributeSource());
        EXPECT_EQ(ES_ask_cached_attribute_source(t), NULL_TAG);
    }
}

// A plane linked through a component's assembly context whose source is no
// longer among its parents: when the component moves, the plane's own point and
// corners are carried by the link's change, here a move of 100 along X.
TEST_F(DatumDefinitions, ALinkWithoutItsSourceMovesItsOwnCornersByTheLinksChange) {
    testsupport::ScratchPart component{"datum_definitions_moved_component.prt"};
    double placement[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    const tag_t instance = OCC_create_instance(part.Tag(), component.Tag(), placement, "C");
    CONTEXT_set_work_part(part.Tag());
    testsupport::ComponentLink link(part.Tag(), instance);
    const tag_t frame = link.NewFrame();
    const tag_t dplane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, DatumPlane({0, 0, 0}, {0, 0, 1}),
                                               frame);
    auto* parms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(dplane));
    parms->SetDplane(NULL_TAG);
    double before[4][3];
    DPLANE_ask_end_points(dplane, before);
    const Point3 point = DPLANE_ask_point(dplane);

    placement[3] += 100;
    OCC_set_instance_transform(instance, placement);
    link.Context()->UpdateTransformation();
    UPDATE_log_object_to_update(link.Context());
    UPDATE_log_entity_to_update(frame);
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    UPDATE_clear_log();
    ExpectNear3(DPLANE_ask_point(dplane).data(), point.x + 100, point.y, point.z, kClose);
    double after[4][3];
    DPLANE_ask_end_points(dplane, after);
    for (int i = 0; i < 4; ++i) ExpectNear3(after[i], before[i][0] + 100, before[i][1], before[i][2], kClose);
}

// Extracted from a part in inches into a part in millimetres: points, ends and
// corners come over scaled to the new units, directions and normals as they are,
// and the links follow their sources when logged for change.
TEST_F(DatumDefinitions, ExtractedFromAnotherPartInOtherUnits) {
    testsupport::ScratchPart inches{"datum_definitions_inch.prt", PART_UNITS_INCHES};
    const tag_t sourceAxis = DAXIS_create_doubles(inches.Tag(), SO_update_within_modeling, {1, 0, 0}, {1, 2, 0});
    MTX3_s m;
    const double z[3] = {1, 0, 0};
    MTX3_init_z(z, &m);
    const tag_t sourcePlane = DPLANE_create_doubles(inches.Tag(), SO_update_within_modeling, {0, 0, 2}, m);
    CONTEXT_set_work_part(part.Tag());
    const tag_t daxis = DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, NULL_TAG);
    const tag_t dplane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, NULL_TAG);
    double s[3], e[3];
    DAXIS_ask_end_points(daxis, s, e);
    ExpectNear3(s, 25.4, 0, 0, kClose);
    ExpectNear3(e, 25.4, 50.8, 0, kClose);
    ExpectNear3(DAXIS_ask_direction(daxis).data(), 0, 1, 0, kClose);
    ExpectNear3(DPLANE_ask_point(dplane).data(), 0, 0, 50.8, kClose);
    ExpectNear3(DPLANE_ask_direction(dplane).data(), 1, 0, 0, kClose);
    double corners[4][3];
    DPLANE_ask_end_points(dplane, corners);
    ExpectNear3(corners[2], 25.4, 25.4, 0, kClose);  // the source's default square, scaled

    DAXIS_set_end_points(sourceAxis, {0, 0, 1}, {0, 0, 3});
    UPDATE_log_entity_changed(sourceAxis);
    IP_log_for_change(daxis);
    EXPECT_EQ(UPDATE_do_update(), 0);
    DAXIS_ask_end_points(daxis, s, e);
    ExpectNear3(s, 0, 0, 25.4, kClose);
    ExpectNear3(e, 0, 0, 76.2, kClose);
}

// A late update (mode 2) passes a plane by that its one interpart link feature
// claims as its body: unchanged, though its source moved. Any other mode, or a
// feature that does not claim it, updates it.
TEST_F(DatumDefinitions, LateUpdateLeavesAPlaneItsLinkFeatureClaims) {
    const tag_t source = DatumPlane({0, 0, 0}, {0, 0, 1});
    const tag_t plane = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG);
    const tag_t record = LINKED_FEATURE_create(part.Tag(), 1, LINKED_FEATURE_datum_extract, "Linked Datum Plane");
    OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
    OM_set_array_length(recordObject, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(recordObject, FEATURE_RECORD::outputsAttId, 0, 1, &plane);
    auto* parms = static_cast<DPLANE_parms*>(SO_ask_parms(plane));

    DPLANE_set_point(source, {0, 0, 5});
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_changed);  // the feature does not claim it
    LINKED_FEATURE_set_tag(record, LINKED_FEATURE_PARMS::bodyAttId, plane);
    DPLANE_set_point(source, {0, 0, 7});
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_unchanged);
    EXPECT_EQ(DPLANE_ask_point(plane).z, 5.0);
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(DPLANE_ask_point(plane).z, 7.0);

    // A feature that is no longer a link, or a second feature holding the plane,
    // leaves the late update to move it.
    LINKED_FEATURE_set_state(record, 0, 0);
    DPLANE_set_point(source, {0, 0, 9});
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_changed);
    EXPECT_EQ(DPLANE_ask_point(plane).z, 9.0);
    LINKED_FEATURE_set_state(record, LINKED_FEATURE_linked, 0);
    const tag_t second = LINKED_FEATURE_create(part.Tag(), 2, LINKED_FEATURE_datum_extract, "Linked Datum Plane");
    OM_set_array_length(TAG_ask_pointer_of_tag(second), FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(TAG_ask_pointer_of_tag(second), FEATURE_RECORD::outputsAttId, 0, 1, &plane);
    DPLANE_set_point(source, {0, 0, 11});
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_changed);
    EXPECT_EQ(DPLANE_ask_point(plane).z, 11.0);
}
