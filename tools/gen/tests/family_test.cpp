// A smart-object family whose classes, registration, factories, parent
// declarations and hook overrides come only from its description
// (GenFamily.json): it is created, updated, saved, loaded and updated again,
// and its generated overrides run base operation and hook in the described order.
// Only the definitions' evaluations and the hooks are written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "gen/GenFamily.h"
#include "testsupport/paths.h"

void FIGUR_register_schema_GenFamily();

using namespace Orvo::GenFam;

namespace {

// What the hooks saw.
std::map<tag_t, unsigned short> g_statusSeenByCondemnHook;
std::map<tag_t, tag_t> g_linkSeenByDestroyHook;  // partner's link back at hook time
std::set<tag_t> g_refused;                       // objects whose can_update hook refuses
int g_loads = 0;

// Link codes of the destroy-order check: the partner keeps the link back.
constexpr int kLinkCode = 0x50091fe3;
constexpr int kBackCode = 0x300117c1;
tag_t g_partner = NULL_TAG;

double InputValue(tag_t tag) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (object && Orvo::OM::IsSubClass(object->GetClassId(), EXP_expressionClassId))
        return EXP_ask_value_of_exp_tag(tag);
    return Orvo::OM::TagToPointer<Value>(tag)->GetValue();
}

}  // namespace

// ---- The hand-written members the description declares -----------------------------

namespace Orvo::GenFam {

SO_update_status_t Parms::update_so(SO_update_mode_t mode) {
    auto* owner = static_cast<Value*>(AskOwner());
    double value = 0.0;
    if (evaluate(&value) != SO_evaluate_ok) return SO_update_failed;
    if (mode != SO_update_mode_initial && std::fabs(value - owner->GetValue()) <= 1e-10) return SO_update_unchanged;
    owner->SetValue(value);
    return SO_update_changed;
}

void Value::init_value(tag_t part, double value) {
    RM_init_entity(this, part);
    SetValue(value);
}

void Value::init_defined(tag_t part, Parms* parms, SO_update_option_t option) {
    tag_t tag = RM_init_entity(this, part);
    SetParms(parms);
    SO_update_called_from_create(tag, option);
}

void Value::implement_condemn() { g_statusSeenByCondemnHook[ask_tag()] = AskStatus(); }

void Value::implement_destroy() {
    if (g_partner != NULL_TAG) g_linkSeenByDestroyHook[ask_tag()] = RM_ask_link(g_partner, kBackCode, 1);
}

int Value::implement_can_update(int baseResult) { return g_refused.count(ask_tag()) ? 1 : baseResult; }

void Value::count_load() { ++g_loads; }

void Sum::InitNew(double offset) { SetOffset(offset); }

SO_evaluate_status_t Sum::evaluate(double* value) {
    double sum = GetOffset();
    for (int i = 0; i < GetNumberOfInputs(); ++i) sum += InputValue(GetNthInput(i));
    *value = sum;
    return SO_evaluate_ok;
}

void Scale::InitCreate(tag_t source, tag_t factor) {
    SetSource(source);
    SetFactor(factor);
}

SO_evaluate_status_t Scale::evaluate(double* value) {
    *value = InputValue(GetSource()) * EXP_ask_value_of_exp_tag(GetFactor());
    return SO_evaluate_ok;
}

SO_evaluate_status_t Mean::evaluate(double* value) {
    tag_t ends[2];
    GetEnds(ends);
    *value = 0.5 * ((ends[0] ? InputValue(ends[0]) : 0.0) + (ends[1] ? InputValue(ends[1]) : 0.0));
    return SO_evaluate_ok;
}

}  // namespace Orvo::GenFam

namespace {

class GenFamily : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SO_init_modules();
        FIGUR_register_schema_GenFamily();
    }
    void SetUp() override {
        g_statusSeenByCondemnHook.clear();
        g_linkSeenByDestroyHook.clear();
        g_refused.clear();
        g_loads = 0;
        g_partner = NULL_TAG;
        UPDATE_clear_log();
        path = testsupport::TempPath("gen_family.prt");
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
    }
    void TearDown() override {
        UPDATE_clear_log();
        if (PART_is_part_loaded(part)) PART_close(part);
        std::remove(path.c_str());
    }

    static tag_t Plain(tag_t part, double value) { return ValueFactory::value(part, value)->ask_tag(); }
    static double ValueOf(tag_t tag) { return Orvo::OM::TagToPointer<Value>(tag)->GetValue(); }

    std::string path;
    tag_t part = NULL_TAG;
};

TEST_F(GenFamily, CreateUpdateSaveLoadUpdateAgain) {
    tag_t k = EXP_create_exp_tag(part, "k = 2");
    tag_t a = Plain(part, 1.0);
    tag_t b = Plain(part, 2.0);
    Sum* sum = SumFactory::New(0.5);
    sum->SetNthInput(0, a);
    sum->SetNthInput(1, b);
    tag_t c = ValueFactory::defined(part, sum, SO_update_after_modeling)->ask_tag();
    // Evaluated at once by default; its parent is not yet, so it waits for the update.
    tag_t d = ValueFactory::defined(part, ScaleFactory::Create(c, k))->ask_tag();

    // The parents come from the attributes the description marks; nobody declared them here.
    EXPECT_EQ(SO_ask_parents(c, 0), (std::vector<tag_t>{a, b}));
    EXPECT_EQ(SO_ask_parents(d, 0), (std::vector<tag_t>{c, k}));
    EXPECT_EQ(SO_ask_children(c, 3), (std::vector<tag_t>{d}));
    EXPECT_EQ(Orvo::OM::TagToPointer<Value>(c)->GetParms(), sum);

    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(c), 3.5);
    EXPECT_DOUBLE_EQ(ValueOf(d), 7.0);
    Orvo::OM::TagToPointer<Value>(a)->SetValue(2.0);
    UPDATE_log_entity_changed(a);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 9.0);

    PART_save(part, nullptr);
    PART_close(part);
    ASSERT_EQ(TAG_ask_pointer_of_tag(d), nullptr);

    part = PART_open(path.c_str());
    ASSERT_NE(part, NULL_TAG);
    std::vector<tag_t> values;  // in creation order
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(t)->GetClassId(), ValueClassId)) values.push_back(t);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(g_loads, 4);  // the generated cascade_post_load called count_load on each
    tag_t a2 = values[0], b2 = values[1], c2 = values[2], d2 = values[3];
    tag_t k2 = EXP_ask_exp_tag_of_var(part, "k");
    EXPECT_FALSE(SO_is_so(a2));
    EXPECT_EQ(SO_ask_parents(c2, 0), (std::vector<tag_t>{a2, b2}));
    EXPECT_EQ(SO_ask_parents(d2, 0), (std::vector<tag_t>{c2, k2}));
    EXPECT_DOUBLE_EQ(ValueOf(d2), 9.0);

    // Updates run on the loaded family as before: through the expression and an input.
    ASSERT_EQ(EXP_edit_exp_tag(k2, "3"), 0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(d2), 13.5);
    Orvo::OM::TagToPointer<Value>(b2)->SetValue(5.0);
    UPDATE_log_entity_changed(b2);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(c2), 7.5);
    EXPECT_DOUBLE_EQ(ValueOf(d2), 22.5);
}

TEST_F(GenFamily, OverridesRunBaseAndHookInTheDescribedOrder) {
    tag_t a = Plain(part, 1.0);
    tag_t partner = Plain(part, 2.0);
    tag_t c = ValueFactory::defined(part, SumFactory::New(1.0), SO_update_dont_update)->ask_tag();

    // condemn: the base first, so the hook sees the condemned state.
    RM_condemn_entity_quick(a);
    ASSERT_TRUE(g_statusSeenByCondemnHook.count(a));
    EXPECT_EQ(g_statusSeenByCondemnHook[a] & (RM_STATUS_ALIVE | RM_STATUS_CONDEMNED), RM_STATUS_CONDEMNED);

    // cascade_destroy: the hook first, so it still sees the link the base then removes.
    RM_add_link(a, kLinkCode, partner, kBackCode);
    g_partner = partner;
    OM_delete_object_of_tag(a);
    g_partner = NULL_TAG;
    EXPECT_EQ(g_linkSeenByDestroyHook[a], a);
    EXPECT_EQ(RM_ask_link(partner, kBackCode, 1), NULL_TAG);

    // can_update: the hook receives the base's answer and gives the final one.
    EXPECT_EQ(Orvo::OM::TagToPointer<Value>(c)->can_update(), 0);
    g_refused.insert(c);
    EXPECT_EQ(Orvo::OM::TagToPointer<Value>(c)->can_update(), 1);
    EXPECT_EQ(SO_evaluate(c), SO_update_failed);
    EXPECT_TRUE(RM_ask_out_of_date_state(c));
}

TEST_F(GenFamily, FixedArrayParentsKeepTheirLength) {
    tag_t a = Plain(part, 4.0);
    tag_t b = Plain(part, 6.0);
    Mean* mean = MeanFactory::Create();
    tag_t ends[2] = {a, b};
    mean->SetEnds(ends);
    tag_t m = ValueFactory::defined(part, mean)->ask_tag();
    EXPECT_DOUBLE_EQ(ValueOf(m), 5.0);
    EXPECT_EQ(SO_ask_parents(m, 0), (std::vector<tag_t>{a, b}));

    // Deleting a reference empties its slot; the other end stays where it was.
    EXPECT_TRUE(SO_delete_modeling_ref(m, a));
    EXPECT_EQ(mean->GetEndsElem(0), NULL_TAG);
    EXPECT_EQ(mean->GetEndsElem(1), b);
    EXPECT_EQ(SO_ask_parents(m, 0), (std::vector<tag_t>{b}));
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(m), 3.0);
}

TEST_F(GenFamily, AbstractStubNamesTheSchemaRegistrant) {
    Idle* idle = IdleFactory::Create();
    double value = 0.0;
    try {
        idle->evaluate(&value);
        ADD_FAILURE() << "the stub returned";
    } catch (const Orvo::Error::Severe& e) {
        EXPECT_EQ(e.Code(), Orvo::Error::kAbstractMethodCode);
        EXPECT_STREQ(e.File(), "GenFamily_SchemaRegistrant");
        EXPECT_NE(e.Text().find("Attempt to invoke abstract method Parms::evaluate on &"), std::string::npos)
            << e.Text();
        EXPECT_NE(e.Text().find(" of class Orvo::GenFam::Idle"), std::string::npos) << e.Text();
    }
    OM_delete_object(idle);
}

TEST_F(GenFamily, RefusedInitialisationLeavesNoObject) {
    std::size_t before = OM_ask_object_count();
    EXPECT_THROW(ValueFactory::value(NULL_TAG, 1.0), Orvo::Error::Severe);  // in no part
    EXPECT_EQ(OM_ask_object_count(), before);
}

}  // namespace
