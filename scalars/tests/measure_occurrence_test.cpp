// Resolution of measured objects into occurrences, in a three-level assembly:
// objects that stay themselves, objects placed by an assembly-context transform
// (found, not made, and only in the root part), objects under the work
// occurrence, and smart points that keep their own visibility option.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "curves/line_face_axis.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "points/point_extract.h"
#include "scalars/measure_services.h"
#include "tvkernel/tvkernel.h"
#include "testsupport/assembly.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/kernel.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

using namespace Orvo;

namespace {

using Thing = testsupport::TypedEntity<70>;

class MeasuredOccurrences : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { Build("mocc"); }
    void TearDown() override {
        CONTEXT_set_work_occ(NULL_TAG);
        Close();
    }

    std::vector<tag_t> Resolve(const std::vector<tag_t>& objects, const std::vector<tag_t>& transforms) {
        tag_t* out = nullptr;
        MEASURE_ask_occurrence(static_cast<int>(objects.size()), objects.data(), transforms.data(), &out);
        std::vector<tag_t> result(out, out + objects.size());
        SM_free(out);
        return result;
    }
    tag_t SmartPoint(tag_t part) {
        const double at[3] = {1, 2, 3};
        tag_t plain = NULL_TAG;
        ES_create_point_in_part(part, at, &plain);
        return POINT_create_extract(part, SO_update_within_modeling, plain, NULL_TAG);
    }
};

// Null entries, part occurrences and directions are themselves, with or without
// a transform; a deleted object's tombstone resolves to nothing.
TEST_F(MeasuredOccurrences, ObjectsThatStayThemselves) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    const tag_t direction = DIRR_create_doubles(l2, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    const tag_t plain = Thing::Create(a);
    const std::vector<tag_t> objects{NULL_TAG, l2Occ, direction, OM_ask_tombstone_tag(), plain};
    EXPECT_EQ(Resolve(objects, {xform, xform, xform, xform, NULL_TAG}),
              (std::vector<tag_t>{NULL_TAG, l2Occ, direction, NULL_TAG, plain}));
    EXPECT_EQ(Resolve(objects, {0, 0, 0, 0, 0}), (std::vector<tag_t>{NULL_TAG, l2Occ, direction, NULL_TAG, plain}));
    // No transforms at all reads as all zero.
    tag_t* out = nullptr;
    MEASURE_ask_occurrence(1, &plain, nullptr, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], plain);
    SM_free(out);
}

// An object of a part that is not loaded (a stub) is itself, through a transform
// and, under a work occurrence, without one.
TEST_F(MeasuredOccurrences, AStubStaysItself) {
    const tag_t closed = testsupport::NewPart("mocc_closed");
    const tag_t stub = Thing::Create(closed);
    PART_close(closed);
    ASSERT_FALSE(TAG_ask_tag_loaded(stub));
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    CONTEXT_set_work_occ(l2Occ);
    EXPECT_EQ(Resolve({stub, stub}, {xform, NULL_TAG}), (std::vector<tag_t>{stub, stub}));
}

// Through a transform the object is the occurrence that the transform's context
// places, found but never made: before it exists the entry is 0. It counts only
// when it lies in the root part; under a work occurrence the context is asked
// from there.
TEST_F(MeasuredOccurrences, ThroughAnAssemblyContextTransform) {
    const tag_t body = Thing::Create(l2);
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    EXPECT_EQ(MEASURE_get_occurrence(body, xform), NULL_TAG);
    EXPECT_TRUE(OCC_ask_occurrences_of_entity(body).empty());

    const tag_t occ = XFORM_ask_occ_in_assembly(xform, body, true);
    ASSERT_NE(occ, NULL_TAG);
    EXPECT_EQ(MEASURE_get_occurrence(body, xform), occ);
    EXPECT_EQ(Resolve({body, body}, {xform, NULL_TAG}), (std::vector<tag_t>{occ, body}));

    CONTEXT_set_work_occ(l1Occ);
    EXPECT_EQ(MEASURE_get_occurrence(body, xform), XFORM_assy_context_ask_occ(xform, l1Occ, body));
    CONTEXT_set_work_occ(NULL_TAG);

    // Another root: the occurrence is not in it.
    CONTEXT_set_root_part_quiet(s2);
    EXPECT_EQ(MEASURE_get_occurrence(body, xform), NULL_TAG);
}

// Without a transform and with a work occurrence, an object is its occurrence
// under it when there is one, else itself (an object that is no axis line is
// given none).
TEST_F(MeasuredOccurrences, UnderTheWorkOccurrence) {
    const tag_t body = Thing::Create(l2);
    CONTEXT_set_work_occ(l2Occ);
    EXPECT_EQ(MEASURE_get_occurrence(body, NULL_TAG), body);
    EXPECT_TRUE(OCC_ask_occurrences_of_entity(body).empty());
    const tag_t occ = OCC_establish_occurrence(l2Occ, body);
    EXPECT_EQ(MEASURE_get_occurrence(body, NULL_TAG), occ);
}

// An axis line of the work occurrence's part that has no occurrence there is
// given one; an axis line of a part the work occurrence does not place has none
// to be given and stays itself.
TEST_F(MeasuredOccurrences, AnAxisLineIsGivenAnOccurrence) {
    auto axisIn = [](tag_t part) {
        int cylinder = 0;
        const TK_AXIS2_sf_s frame = testsupport::Frame();
        EXPECT_EQ(TK_BODY_create_solid_cyl(0.004, 0.02, &frame, &cylinder), TK_ERROR_no_errors);
        PX_create_body_entities(part, cylinder);
        const tag_t face = pxlook(testsupport::FaceOfClass(cylinder, TK_CLASS_cyl));
        EXPECT_NE(face, NULL_TAG);
        const tag_t axis = LINE_create_face_axis(part, SO_update_within_modeling, face, true);
        EXPECT_TRUE(LINE_is_axis_line(axis));
        return axis;
    };
    const tag_t axis = axisIn(l2), elsewhere = axisIn(l1);
    CONTEXT_set_work_occ(l2Occ);
    const tag_t occ = MEASURE_get_occurrence(axis, NULL_TAG);
    ASSERT_NE(occ, axis);
    EXPECT_EQ(OCC_ask_prototype_of_occ(occ), axis);
    EXPECT_EQ(OCC_ask_part_occurrence(occ), l2Occ);
    EXPECT_EQ(MEASURE_get_occurrence(axis, NULL_TAG), occ);
    EXPECT_EQ(MEASURE_get_occurrence(elsewhere, NULL_TAG), elsewhere);
    EXPECT_TRUE(OCC_ask_occurrences_of_entity(elsewhere).empty());
}

// A smart point without occurrences is made occurrenceable, and its own
// visibility option (this host knows 0 and 1) comes back after its entry.
TEST_F(MeasuredOccurrences, SmartPointKeepsItsVisibilityOption) {
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        const tag_t point = SmartPoint(l2);
        SO_set_visibility_option(point, option);
        RM_entity* entity = RM_ask_entity_of_tag(point, 0);
        OM_set_short(entity, RM_entity::statusAttId,
                     static_cast<short>(entity->AskStatus() | RM_STATUS_NOT_OCCURRENCEABLE));
        ASSERT_TRUE(RM_ask_not_occurrenceable_state(point));
        EXPECT_EQ(MEASURE_get_occurrence(point, NULL_TAG), point);
        EXPECT_EQ(SO_ask_visibility_option(point), option);
        EXPECT_FALSE(RM_ask_not_occurrenceable_state(point));
    }
}

}  // namespace
