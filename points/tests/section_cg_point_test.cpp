// Section centre-of-gravity points: a feature whose parameter object gives a
// virtual point places the point (marker 58) and moves it through update and
// undo; a face of no feature makes nothing; a feature that cannot give a point,
// or whose parameter object has no such interface, is refused; the queries of
// the point; save and load; the abstract bodies of the interface.
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "points/POINT.h"
#include "points/point_extract.h"
#include "show/display_changes.h"
#include "points/point.h"
#include "points/virtual_point_support.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/virtual_point_feature.h"
#include "show/show_through.h"
#include "timeline/refs.h"

using namespace Orvo;
using testsupport::ExpectNear3;
using testsupport::PositionOf;
using testsupport::VirtualPointFeature;

namespace {

constexpr double kTol = 1e-12;
constexpr SO_update_option_t kNow = SO_update_within_modeling;

// An interface whose operations are all the abstract ones.
class Bare : public Geom::IVirtualPointSupport {};

class SectionCgPoints : public testsupport::LibraryPartTest {
protected:
    static void SetUpTestSuite() {
        testsupport::LibraryPartTest::SetUpTestSuite();
        VirtualPointFeature::Register();
    }
    void SetUp() override {
        testsupport::LibraryPartTest::SetUp();
        VirtualPointFeature::position = {1, 2, 3};
        VirtualPointFeature::supported = true;
    }
    // A face of a feature whose parameter object is of the class.
    tag_t FaceOfFeature(int parmsClass) { return testsupport::FaceOfFeature(part, parmsClass); }
};

TEST_F(SectionCgPoints, PointOfTheFeatureFollowsItThroughUpdateAndUndo) {
    const tag_t face = FaceOfFeature(VirtualPointFeature::classId);
    ASSERT_NE(face, NULL_TAG);
    EXPECT_NE(POINT_SectionCenterGravity::GetAssociatedFrec(face), NULL_TAG);
    const tag_t point = POINT_create_on_section_cg(part, kNow, face);
    ASSERT_NE(point, NULL_TAG);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);
    EXPECT_EQ(POINT_ask_display_marker(point), 58);
    EXPECT_TRUE(POINT_SectionCenterGravity::IsSectionCenterGravityPoint(point));
    EXPECT_EQ(POINT_SectionCenterGravity::GetAssociatedFace(point), face);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    VirtualPointFeature::position = {-4, 5, 6};
    UPDATE_log_entity_to_update(point);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(point), -4, 5, 6, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);

    // Hidden and shown again, with its show-through display; hidden, it is taken
    // out of every view (redrawn), shown it is only redrawn.
    const auto removals = [] {
        int count = 0;
        for (const Show::DisplayChange& change : Show::DisplayChanges())
            if (change.call == "DSS_DEL_remove_object_from_all_views") ++count;
        return count;
    };
    Show::ClearDisplayChanges();
    POINT_SectionCenterGravity::SetObjectVisibility(point, false);
    EXPECT_EQ(SO_ask_visibility_option(point), 0);
    EXPECT_FALSE(DSS_ATTR_ask_show_through(point));
    ASSERT_EQ(removals(), 1);
    EXPECT_EQ(Show::DisplayChanges().back().tags, std::vector<tag_t>{point});
    EXPECT_EQ(Show::DisplayChanges().back().count, 1);
    Show::ClearDisplayChanges();
    POINT_SectionCenterGravity::SetObjectVisibility(point, true);
    EXPECT_EQ(SO_ask_visibility_option(point), 1);
    EXPECT_TRUE(DSS_ATTR_ask_show_through(point));
    EXPECT_EQ(removals(), 0);
    // An occurrence of the point stands for its prototype.
    const tag_t assembly = testsupport::NewPart("section_cg_visibility_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, point, 5.0);
    ASSERT_TRUE(OCC_is_occurrence(occurrence));
    POINT_SectionCenterGravity::SetObjectVisibility(occurrence, false);
    EXPECT_EQ(SO_ask_visibility_option(point), 0);
    EXPECT_FALSE(DSS_ATTR_ask_show_through(point));
    PART_close(assembly);
    CONTEXT_set_work_part(part);
    POINT_SectionCenterGravity::SetObjectVisibility(NULL_TAG, false);

    // Other points are no such points and have no face.
    const double at[3] = {0, 0, 0};
    tag_t plain = NULL_TAG;
    ES_create_point_in_part(part, at, &plain);
    EXPECT_FALSE(POINT_SectionCenterGravity::IsSectionCenterGravityPoint(plain));
    EXPECT_FALSE(
        POINT_SectionCenterGravity::IsSectionCenterGravityPoint(POINT_create_extract(part, kNow, plain, NULL_TAG)));
    EXPECT_FALSE(POINT_SectionCenterGravity::IsSectionCenterGravityPoint(NULL_TAG));
    EXPECT_EQ(POINT_SectionCenterGravity::GetAssociatedFace(plain), NULL_TAG);
    EXPECT_EQ(POINT_SectionCenterGravity::GetAssociatedFace(POINT_create_extract(part, kNow, plain, NULL_TAG)),
              NULL_TAG);
    // A point that is no smart object is left as it is, shown or hidden.
    Show::ClearDisplayChanges();
    const bool shownThrough = DSS_ATTR_ask_show_through(plain);
    POINT_SectionCenterGravity::SetObjectVisibility(plain, false);
    POINT_SectionCenterGravity::SetObjectVisibility(plain, true);
    EXPECT_EQ(DSS_ATTR_ask_show_through(plain), shownThrough);
    EXPECT_TRUE(Show::DisplayChanges().empty());
}

// The point, its face and the face's feature survive save and load; the loaded
// point follows its feature.
TEST_F(SectionCgPoints, PointSurvivesSaveAndLoad) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("section_cg_saved.prt");
    part = file.Tag();
    const tag_t face = FaceOfFeature(VirtualPointFeature::classId);
    const tag_t point = POINT_create_on_section_cg(part, kNow, face);
    ASSERT_NE(point, NULL_TAG);
    const testsupport::PlaceInPart pointPlace = testsupport::PlaceOf(point), facePlace = testsupport::PlaceOf(face);

    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    const tag_t reopened = testsupport::ObjectAt(loaded, pointPlace);
    ASSERT_TRUE(POINT_SectionCenterGravity::IsSectionCenterGravityPoint(reopened));
    const tag_t reopenedFace = testsupport::ObjectAt(loaded, facePlace);
    ASSERT_NE(reopenedFace, NULL_TAG);
    EXPECT_EQ(POINT_SectionCenterGravity::GetAssociatedFace(reopened), reopenedFace);
    EXPECT_NE(POINT_SectionCenterGravity::GetAssociatedFrec(reopenedFace), NULL_TAG);
    EXPECT_EQ(POINT_ask_display_marker(reopened), 58);
    ExpectNear3(PositionOf(reopened), 1, 2, 3, kTol);

    VirtualPointFeature::position = {-4, 5, 6};
    UPDATE_log_entity_to_update(reopened);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(reopened), -4, 5, 6, kTol);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// A face of no feature answers 0 and leaves the part as it was; features that
// give no virtual point and the null face are refused changing nothing.
TEST_F(SectionCgPoints, FacesWithoutASupportingFeature) {
    const tag_t loose = testsupport::QuarterCylinderFace(part);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(POINT_create_on_section_cg(part, kNow, loose), NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), objects);

    const tag_t unsupported = FaceOfFeature(VirtualPointFeature::classId);
    const tag_t plainFeature = FaceOfFeature(BREP_PARMSClassId);
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"no face", POINT_ERR_SECTION_CG, [&] { POINT_create_on_section_cg(part, kNow, NULL_TAG); }, nothing},
        {"feature without the interface", POINT_ERR_SECTION_CG,
         [&] { POINT_create_on_section_cg(part, kNow, plainFeature); }, nothing},
        {"feature that cannot give a point", POINT_ERR_SECTION_CG,
         [&] {
             VirtualPointFeature::supported = false;
             POINT_create_on_section_cg(part, kNow, unsupported);
         },
         nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// A point whose feature lost its interface fails its update and stays.
TEST_F(SectionCgPoints, EvaluationFailsWithoutItsFeature) {
    const tag_t point = POINT_create_on_section_cg(part, kNow, FaceOfFeature(VirtualPointFeature::classId));
    auto* parms = static_cast<POINT_SectionCenterGravity*>(SO_ask_parms(point));
    Math::Point3 at{0, 0, 0};
    parms->SetPointFace(testsupport::QuarterCylinderFace(part));
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed);
    parms->SetPointFace(NULL_TAG);
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed);
    parms->SetPointFace(FaceOfFeature(BREP_PARMSClassId));
    EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed);
}

// An occurrence of the point is such a point; its face is the face's occurrence
// in the same assembly context.
TEST_F(SectionCgPoints, OccurrencesAnswerTheFacesOccurrence) {
    const tag_t face = FaceOfFeature(VirtualPointFeature::classId);
    const tag_t point = POINT_create_on_section_cg(part, kNow, face);
    const tag_t assembly = testsupport::NewPart("section_cg_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, point, 5.0);
    ASSERT_TRUE(OCC_is_occurrence(occurrence));
    EXPECT_TRUE(POINT_SectionCenterGravity::IsSectionCenterGravityPoint(occurrence));
    const tag_t faceOccurrence = POINT_SectionCenterGravity::GetAssociatedFace(occurrence);
    ASSERT_TRUE(OCC_is_occurrence(faceOccurrence));
    EXPECT_EQ(OCC_ask_prototype_of_occ(faceOccurrence), face);
    EXPECT_EQ(OCC_ask_part_occurrence(faceOccurrence), OCC_ask_part_occurrence(occurrence));
}

TEST(VirtualPointSupport, AbstractOperationsRaise) {
    Bare bare;
    EXPECT_EQ(testsupport::CodeOf([&] { bare.GetVirtualPointCoordinates(); }), Error::kAbstractMethodCode);
    EXPECT_EQ(testsupport::CodeOf([&] { bare.CanSupportVirtualPoint(); }), Error::kAbstractMethodCode);
    EXPECT_EQ(testsupport::CodeOf([&] { bare.CreateVirtualPoint(0, JA_SMART_OBJECT_update_option{}); }),
              Error::kAbstractMethodCode);
    // The message names the class of the object that lacks the operation.
    VirtualPointFeature::Register();
    OM::Object* feature = OM_create_object(VirtualPointFeature::classId);
    const std::string text = testsupport::RaisedText(Error::kAbstractMethodCode, [&] {
        dynamic_cast<Geom::IVirtualPointSupport*>(feature)->CreateVirtualPoint(0, JA_SMART_OBJECT_update_option{});
    });
    EXPECT_NE(text.find("Attempt to invoke abstract method IVirtualPointSupport::CreateVirtualPoint on &"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("of class Test::VirtualPointFeature"), std::string::npos) << text;
    // So do the other two, reached past the feature's own.
    auto* support = dynamic_cast<Geom::IVirtualPointSupport*>(feature);
    const std::pair<std::string, std::function<void()>> others[] = {
        {"GetVirtualPointCoordinates", [&] { support->Geom::IVirtualPointSupport::GetVirtualPointCoordinates(); }},
        {"CanSupportVirtualPoint", [&] { support->Geom::IVirtualPointSupport::CanSupportVirtualPoint(); }}};
    for (const auto& [name, call] : others) {
        const std::string raised = testsupport::RaisedText(Error::kAbstractMethodCode, call);
        EXPECT_NE(raised.find("IVirtualPointSupport::" + name + " on &"), std::string::npos) << raised;
        EXPECT_NE(raised.find("of class Test::VirtualPointFeature"), std::string::npos) << raised;
    }
    OM_delete_object(feature);
}

}  // namespace
