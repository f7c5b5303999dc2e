// The B-curve rule links: the curve of a link is made once and afterwards
// replaced in place only when the rules give another curve (the part keeps one
// curve per link either way), read-only links make nothing, the attribute list
// follows the instance's class, and without the family's creator no curve is made.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "bedrock/om_unload.h"
#include "core/KLINK_geom.h"
#include "startup/klink_geom.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "calculus/bspline.h"
#include "calculus/records.h"
#include "docutools/bcurve_entities.h"
#include "splines/bcurve_rules.h"
#include "instances/context.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/part.h"

using namespace Orvo;

namespace {

constexpr int kBcurveType = 9;

// The stand-in for the family's creator: a straight B-curve from the origin to
// the end the test sets.
double g_end = 1.0;
OM::Object* StraightCurve(KLINK_bcurve*) {
    const double knots[4] = {0, 0, 1, 1}, poles[8] = {0, 0, 0, 1, g_end, 0, 0, 1};
    tag_t curve = NULL_TAG;
    EXPECT_EQ(es0900(2, 2, 0, knots, poles, &curve), 0);
    return TAG_ask_pointer_of_tag(curve);
}
// Two lists told apart by their lengths.
void ByPoles(int* count, int**, int**) { *count += 2; }
void ThroughPoints(int* count, int**, int**) { *count += 3; }
const KLINK_bcurve_services_s kServices{&StraightCurve, &ByPoles, &ThroughPoints};

class BcurveLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override {
        CONTEXT_set_root_part_quiet(part.Tag());
        CONTEXT_set_work_part(part.Tag());
        KLINK_bcurve_set_services(&kServices);
        g_end = 1.0;
    }
    void TearDown() override { KLINK_bcurve_set_services(nullptr); }
    KLINK_bcurve* Link(const char* ruleClass) {
        return KLINK_bcurveFactory::klink_bcurve(IM_create_instance(part.Tag(), ruleClass), nullptr);
    }
    int Curves() { return testsupport::CountOfType(part.Tag(), kBcurveType); }
    static double EndX(tag_t curve) {
        BCURVE_DATA* record = PX_ask_bcurve_of_entity(curve);
        const double x = record->poles[4];
        ev0952(record);
        return x;
    }

    testsupport::ScratchPart part{"klink_bcurve.prt"};
};

TEST_F(BcurveLinks, MadeOnceThenReplacedInPlaceOnlyWhenTheRulesChange) {
    EXPECT_EQ(KLINK_ask_link_class("zw_spline_thru", nullptr), KLINK_bcurveClassId);
    EXPECT_EQ(KLINK_ask_link_class("zw_spline_cntl", nullptr), KLINK_bcurveClassId);
    KLINK_bcurve* link = Link("zw_spline_thru");
    EXPECT_EQ(link->klink_update(), OM::kUpdateResultDone);
    OM::Object* first = link->ask_zw_object_no_update();
    ASSERT_NE(first, nullptr);
    const tag_t curve = OM_ask_object_tag(first);
    EXPECT_EQ(Curves(), 1);

    // The same curve again: the new one is dropped and the current one is not
    // written (nothing of it is logged for undo).
    const OM_undo_mark_t mark = OM_set_undo_mark();
    link->klink_update();
    EXPECT_EQ(first->GetOmFlags() & OM::kOmFlagLogged, 0u);
    EXPECT_EQ(UPDATE_do_update(), 0);
    OM_discard_undo_mark(mark);
    EXPECT_EQ(Curves(), 1);
    EXPECT_EQ(OM_ask_object_tag(link->ask_zw_object_no_update()), curve);

    // Another curve: the current one takes over its data and keeps its tag; the
    // replacement entity does not stay behind. The evaluators of the comparison
    // are given back.
    g_end = 4.0;
    {
        testsupport::EvaluatorMemoryBalance evaluators;
        link->klink_update();
    }
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(Curves(), 1);
    EXPECT_EQ(OM_ask_object_tag(link->ask_zw_object_no_update()), curve);
    EXPECT_DOUBLE_EQ(EndX(curve), 4.0);

    // A read-only link makes nothing.
    KLINK_bcurve* readOnly = Link("zw_spline_thru");
    readOnly->set_read_only(true);
    EXPECT_EQ(readOnly->klink_update(), OM::kUpdateResultDone);
    EXPECT_EQ(readOnly->ask_zw_object_no_update(), nullptr);
    EXPECT_EQ(Curves(), 1);
}

// A link without an instance, one whose instance is an unloaded stub, and one
// whose instance changed its class, make nothing and answer 0.
TEST_F(BcurveLinks, NoInstanceOrAChangedClassMakesNothing) {
    KLINK_bcurve* orphan = KLINK_bcurveFactory::klink_bcurve(nullptr, nullptr);
    EXPECT_EQ(orphan->klink_update(), OM::kUpdateResultNone);
    {
        // The link lives in this part, its instance in a part that is then unloaded.
        testsupport::ScratchPart rules("klink_bcurve_rules.prt");
        KLINK_bcurve* unloaded =
            KLINK_bcurveFactory::klink_bcurve(IM_create_instance(rules.Tag(), "zw_spline_thru"), nullptr);
        OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag())), unloaded);
        ASSERT_NE(OM_unload_references_to_stub(unloaded->ask_im_object()), nullptr);
        ASSERT_TRUE(OM_is_stub(unloaded->ask_im_object()));
        EXPECT_EQ(unloaded->klink_update(), OM::kUpdateResultNone);
        EXPECT_EQ(unloaded->ask_zw_object_no_update(), nullptr);
    }
    KLINK_bcurve* changed = Link("zw_spline_thru");
    auto* instance = static_cast<IM::Instance*>(changed->ask_im_object());
    OM_set_string(instance, IM::Instance::classNameAttId, "zw_spline_cntl");
    ASSERT_TRUE(changed->change_type());
    EXPECT_EQ(changed->klink_update(), OM::kUpdateResultNone);
    EXPECT_EQ(changed->ask_zw_object_no_update(), nullptr);
    EXPECT_EQ(Curves(), 0);
}

TEST_F(BcurveLinks, AttributesFollowTheInstanceClassAndNoCreatorMakesNoCurve) {
    for (const auto& [ruleClass, expected] : {std::pair{"zw_spline_cntl", 2}, std::pair{"zw_spline_thru", 3}}) {
        int count = 0;
        int *tokens = nullptr, *kinds = nullptr;
        Link(ruleClass)->ask_kbe_attributes(&count, &tokens, &kinds);
        EXPECT_EQ(count, expected) << ruleClass;
    }
    // Without the family's services the link lists nothing and makes what the
    // base link makes; so it does with services that have no creator.
    KLINK_bcurve_set_services(nullptr);
    KLINK_bcurve* link = Link("zw_spline_thru");
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    link->ask_kbe_attributes(&count, &tokens, &kinds);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(testsupport::CodeOf([&] { link->klink_update(); }), 580203);
    const KLINK_bcurve_services_s noCreator{nullptr, &ByPoles, &ThroughPoints};
    KLINK_bcurve_set_services(&noCreator);
    EXPECT_EQ(testsupport::CodeOf([&] { link->klink_update(); }), 580203);
    EXPECT_EQ(Curves(), 0);
}

// The start-up hands the B-curve links the splines family's creator and lists.
TEST_F(BcurveLinks, StartUpInstallsTheSplinesFamilysServices) {
    KLINK_bcurve_set_services(nullptr);
    KLINK_geom_init();
    const KLINK_bcurve_services_s* installed = KLINK_bcurve_set_services(&kServices);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->attributes_cntl, &BCURVE_ask_kbe_attributes_cntl);
    EXPECT_EQ(installed->attributes_thru, &BCURVE_ask_kbe_attributes_thru);
    ASSERT_NE(installed->create, nullptr);
    // The splines family's creator reads the instance's rules: an instance without
    // them makes no curve.
    KLINK_bcurve* link = Link("zw_spline_thru");
    EXPECT_NE(testsupport::CodeOf([&] { installed->create(link); }), 0);
    EXPECT_EQ(Curves(), 0);
}

}  // namespace
