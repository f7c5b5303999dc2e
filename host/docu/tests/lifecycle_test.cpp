// The whole life of a small smart-object family: create, update in dependency
// order, edit a parent, update again, a failing evaluation, an exception inside an
// update, a cycle, delete, undo, save, load and update after load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bedrock/callback.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/paths.h"

using namespace TestFamily;
using testsupport::CodeOf;
using testsupport::TempPath;

namespace {

// A definition in code whose class the object manager was given as no definition
// (registered under a plain object): what a family registering its class wrongly
// would hand over.
int StrayParmsClassId = 0;
class StrayParms : public TestSumParms {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    StrayParms(int classId, void* omData) : TestSumParms(classId, omData) {}
    ~StrayParms() override = default;
};
int& StrayParms::ThisClassId = StrayParmsClassId;
const char* const kStraySchema[] = {"LifecycleTest"};
Orvo::OM::ClassRegistrant g_stray("LifecycleTest::StrayParms", 0, nullptr, &StrayParmsClassId, 100, 0, 0, nullptr,
                                  "Orvo::OM::TaggedObject", "LifecycleTest", 1, kStraySchema, 1,
                                  Orvo::Docu::ClassAccess::Create<StrayParms>,
                                  Orvo::Docu::ClassAccess::Size<StrayParms>, nullptr, nullptr);

bool Before(tag_t a, tag_t b) {
    auto ia = std::find(g_order.begin(), g_order.end(), a);
    auto ib = std::find(g_order.begin(), g_order.end(), b);
    return ia != g_order.end() && ib != g_order.end() && ia < ib;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        Init();
        Reset();
        UPDATE_clear_log();
        path = TempPath("life.prt");
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        k = EXP_create_exp_tag(part, "k = 2");
        a = CreatePlain(part, 1.0);
        // Created out of order on purpose: d reads b and c, c reads b and k.
        b = CreateSum(part, {a}, 1.0, SO_update_after_modeling);
        c = CreateScale(part, b, k, SO_update_after_modeling);
        d = CreateSum(part, {b, c}, 0.0, SO_update_after_modeling, 100.0);
        e = CreateSum(part, {d}, 0.5, SO_update_after_modeling);
    }
    void TearDown() override {
        UPDATE_clear_log();
        if (PART_is_part_loaded(part)) PART_close(part);
        std::remove(path.c_str());
    }

    std::string path;
    tag_t part = 0, k = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
};

TEST_F(Lifecycle, FirstUpdateRunsEachObjectOnceParentsFirst) {
    EXPECT_TRUE(RM_ask_out_of_date_state(d));
    EXPECT_TRUE(UPDATE_is_entity_logged(d));
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(b), 2.0);
    EXPECT_DOUBLE_EQ(ValueOf(c), 4.0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 6.0);
    EXPECT_DOUBLE_EQ(ValueOf(e), 6.5);
    for (tag_t t : {b, c, d, e}) EXPECT_EQ(g_evaluations[t], 1) << t;
    EXPECT_TRUE(Before(b, c));
    EXPECT_TRUE(Before(c, d));
    EXPECT_TRUE(Before(d, e));
    EXPECT_FALSE(RM_ask_out_of_date_state(d));
    EXPECT_FALSE(UPDATE_is_entity_logged(d));
    EXPECT_EQ(SO_ask_parents(d, 0), (std::vector<tag_t>{b, c}));
    EXPECT_EQ(SO_ask_parents(e, 22).size(), 5u);  // d, b, c, a, k
    // Kinds of parent: c reads the smart b and the expression k.
    EXPECT_EQ(SO_ask_parents(c, SO_PARENTS_SMART), std::vector<tag_t>{b});
    EXPECT_EQ(SO_ask_parents(c, SO_PARENTS_PLAIN), std::vector<tag_t>{k});
    EXPECT_EQ(SO_ask_parents(c, SO_PARENTS_ANY), (std::vector<tag_t>{b, k}));
    EXPECT_EQ(SO_ask_parents(e, SO_PARENTS_ALL_ANCESTORS | SO_PARENTS_PLAIN), (std::vector<tag_t>{a, k}));
    EXPECT_EQ(CodeOf([&] { SO_ask_parents(c, 1); }), DOCU_ERR_BAD_ARGUMENT);
    // Sorting in update order: parents first, through objects not in the list too,
    // the given order kept otherwise.
    tag_t list[] = {e, k, c, a, b};
    UpdateSortObjectsInUpdateOrder(5, list);
    EXPECT_EQ(std::vector<tag_t>(list, list + 5), (std::vector<tag_t>{k, a, b, c, e}));
    tag_t far[] = {e, b};  // e reads b through d
    UpdateSortObjectsInUpdateOrder(2, far);
    EXPECT_EQ(far[0], b);
    tag_t bad[] = {b, 0};
    EXPECT_EQ(CodeOf([&] { UpdateSortObjectsInUpdateOrder(2, bad); }), DOCU_ERR_BAD_TAG);
    EXPECT_EQ(bad[0], b);
    Orvo::OM::Set* set = OM_create_tag_set();
    EXPECT_EQ(SO_ask_parents(d, SO_PARENTS_SMART | SO_PARENTS_PLAIN, set), 2);
    EXPECT_TRUE(set->Contains(b) && set->Contains(c));
    EXPECT_EQ(set->Size(), 2);
    OM_delete_object(set);
    // A set must be given to be filled.
    EXPECT_EQ(CodeOf([&] { SO_ask_parents(d, 0, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { SO_ask_parent_frecs(d, false, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    // Without feature records in the session no parent has one.
    set = OM_create_tag_set();
    EXPECT_EQ(SO_ask_parent_frecs(e, true, set), 0);
    EXPECT_EQ(set->Size(), 0);
    OM_delete_object(set);
    // The definition of an object: none for no object and for one that is no smart object.
    EXPECT_EQ(SO_ask_parms_p(TAG_ask_pointer_of_tag(d)), SO_ask_parms(d));
    EXPECT_EQ(SO_ask_parms_p(nullptr), nullptr);
    EXPECT_EQ(SO_ask_parms_p(TAG_ask_pointer_of_tag(k)), nullptr);
    EXPECT_EQ(SO_ask_children(b, 3), (std::vector<tag_t>{c, d}));
}

// Inputs read more than once are parents once, in the order first read, for
// short input lists and for long ones alike.
TEST_F(Lifecycle, RepeatedInputsAreOneParent) {
    std::vector<tag_t> plain;
    for (int i = 0; i < 30; ++i) plain.push_back(CreatePlain(part, i));
    struct Case {
        std::vector<int> inputs;  // indices into `plain`
        std::vector<int> parents;
    };
    std::vector<Case> cases = {{{3, 1, 3, 2, 1}, {3, 1, 2}}, {{}, {}}};
    Case wide;
    for (int i = 0; i < 90; ++i) wide.inputs.push_back((i * 7) % 30);
    for (int i = 0; i < 30; ++i) wide.parents.push_back((i * 7) % 30);
    cases.push_back(wide);
    for (const Case& c : cases) {
        std::vector<tag_t> inputs, parents;
        for (int i : c.inputs) inputs.push_back(plain[i]);
        for (int i : c.parents) parents.push_back(plain[i]);
        tag_t sum = CreateSum(part, inputs, 0.0, SO_update_after_modeling);
        EXPECT_EQ(SO_ask_parents(sum, 0), parents) << c.inputs.size() << " inputs";
    }
    EXPECT_EQ(UPDATE_do_update(), 0);
}

TEST_F(Lifecycle, EditingAParentUpdatesOnlyItsDependants) {
    UPDATE_do_update();
    Reset();
    SetPlain(a, 3.0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 12.0);  // b 4, c 8
    EXPECT_DOUBLE_EQ(ValueOf(e), 12.5);
    for (tag_t t : {b, c, d, e}) EXPECT_EQ(g_evaluations[t], 1);

    // An expression that a smart object reads cannot be deleted under it.
    EXPECT_EQ(CodeOf([&] { EXP_delete_exp_tag(k); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_NE(TAG_ask_pointer_of_tag(k), nullptr);

    // An expression edit reaches c (and through it d and e), not b.
    Reset();
    ASSERT_EQ(EXP_edit_exp_tag(k, "1 + 2"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(k), 3.0);
    UPDATE_do_update();
    EXPECT_EQ(g_evaluations.count(b), 0u);
    EXPECT_DOUBLE_EQ(ValueOf(c), 12.0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 16.0);

    // A smart object logged as changed is not re-run, unless a parent changed too.
    Reset();
    UPDATE_log_entity_changed(b);
    UPDATE_do_update();
    EXPECT_EQ(g_evaluations.count(b), 0u);
    EXPECT_EQ(g_evaluations[c], 1);
    Reset();
    UPDATE_log_entity_changed(b);
    SetPlain(a, 4.0);
    UPDATE_do_update();
    EXPECT_EQ(g_evaluations[b], 1);
    EXPECT_DOUBLE_EQ(ValueOf(b), 5.0);
    SetPlain(a, 3.0);
    UPDATE_do_update();

    // A parent that evaluates to the same value stops the wave.
    Reset();
    SetPlain(a, 3.0);
    UPDATE_do_update();
    EXPECT_EQ(g_evaluations[b], 1);
    EXPECT_EQ(g_evaluations.count(c), 0u);
    EXPECT_EQ(UPDATE_ask_last_statistics().unchanged, 1);
}

TEST_F(Lifecycle, FailedEvaluationLeavesObjectAndDependantsOutOfDate) {
    UPDATE_do_update();
    SetPlain(a, 50.0);  // d = 51 + 102 > 100
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_EQ(SO_ask_last_update_status(d), SO_update_failed);
    EXPECT_DOUBLE_EQ(ValueOf(d), 6.0);  // kept
    EXPECT_TRUE(RM_ask_out_of_date_state(d));
    EXPECT_TRUE(RM_ask_out_of_date_state(e));  // skipped, not evaluated
    EXPECT_DOUBLE_EQ(ValueOf(e), 6.5);
    EXPECT_EQ(UPDATE_ask_last_statistics().skipped, 1);
    EXPECT_EQ(DUC_ask_out_of_date_objects(part), (std::vector<tag_t>{d, e}));

    // Once the parent is fixed, both come back even though d's parents are unchanged
    // relative to the failing values.
    SetPlain(a, 1.0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 6.0);
    EXPECT_DOUBLE_EQ(ValueOf(e), 6.5);
    EXPECT_FALSE(RM_ask_out_of_date_state(e));
}

// The update says which object failed and why its dependant was left out, on the
// host log above checking level 0 only.
TEST_F(Lifecycle, AFailedEvaluationIsSaidAboveCheckingLevelZero) {
    UPDATE_do_update();
    auto fail = [&](double value) {
        return [this, value] {
            SetPlain(a, value);  // d > 100
            EXPECT_EQ(UPDATE_do_update(), 1);
        };
    };
    EXPECT_EQ(testsupport::LogAt(0, fail(40.0)), "");
    EXPECT_EQ(testsupport::LogAt(1, fail(50.0)),
              "UPDATE_do_update: smart object " + std::to_string(d) +
                  ": its definition (TestFamily::TestSumParms) failed\n" + "UPDATE_do_update: smart object " +
                  std::to_string(e) + " not evaluated: parent " + std::to_string(d) + " failed or is out of date\n");
}

// A definition that raises fails its object alone: what it wrote is rolled back,
// it and its dependants stay out of date, and the rest of the update goes on.
TEST_F(Lifecycle, AnExceptionInsideUpdateFailsThatObjectAlone) {
    UPDATE_do_update();
    SetPlain(a, 2.0);
    ASSERT_EQ(EXP_edit_exp_tag(k, "13"), 0);
    const std::string log = testsupport::LogAt(1, [] { EXPECT_EQ(UPDATE_do_update(), 1); });
    EXPECT_NE(log.find("smart object " + std::to_string(c) + ": its definition raised 4242: Factor 13 is unlucky"),
              std::string::npos)
        << log;
    EXPECT_DOUBLE_EQ(ValueOf(b), 3.0);  // does not read c
    EXPECT_DOUBLE_EQ(ValueOf(c), 4.0);
    EXPECT_EQ(SO_ask_last_update_status(c), SO_update_failed);
    EXPECT_EQ(DUC_ask_out_of_date_objects(part), (std::vector<tag_t>{c, d, e}));
    EXPECT_FALSE(UPDATE_is_update_in_progress());
    // Fixing the factor brings c and its dependants back.
    ASSERT_EQ(EXP_edit_exp_tag(k, "2"), 0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 3.0 + 6.0);
    EXPECT_TRUE(DUC_ask_out_of_date_objects(part).empty());
}

// An exhausted memory manager stops the whole update: the part comes back as it
// was, and the log with it.
TEST_F(Lifecycle, RunningOutOfMemoryInsideUpdateLeavesPartAsItWas) {
    UPDATE_do_update();
    SetPlain(a, 2.0);
    ASSERT_EQ(EXP_edit_exp_tag(k, "14"), 0);
    EXPECT_EQ(CodeOf([] { UPDATE_do_update(); }), Orvo::Error::kOutOfMemoryCode);
    // b was written before c raised: rolled back with everything else.
    EXPECT_DOUBLE_EQ(ValueOf(b), 2.0);
    EXPECT_DOUBLE_EQ(ValueOf(c), 4.0);
    EXPECT_FALSE(UPDATE_is_update_in_progress());
    EXPECT_TRUE(UPDATE_is_entity_logged(a));
    ASSERT_EQ(EXP_edit_exp_tag(k, "2"), 0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 3.0 + 6.0);
}

TEST_F(Lifecycle, CyclesAreRefused) {
    UPDATE_do_update();
    // b reads d, which reads b.
    auto* parms = static_cast<TestSumParms*>(SO_ask_parms(b));
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_set_array_length(parms, TestSumParms::inputsAttId, 2);
    OM_set_tag_elem(parms, TestSumParms::inputsAttId, 1, d);
    EXPECT_EQ(CodeOf([&] { SO_update_called_from_replace(b, SO_update_within_modeling); }), DOCU_ERR_UPDATE_CYCLE);
    // Logged by hand, the update itself refuses and changes nothing.
    UPDATE_log_entity_to_update(b);
    EXPECT_EQ(CodeOf([] { UPDATE_do_update(); }), DOCU_ERR_UPDATE_CYCLE);
    EXPECT_DOUBLE_EQ(ValueOf(b), 2.0);
    OM_rollback_to_mark(mark);
    UPDATE_clear_log();
    EXPECT_EQ(SO_ask_parents(b, 0), (std::vector<tag_t>{a}));
}

TEST_F(Lifecycle, DeletionAtTheEndOfUpdateUnlessTakenBack) {
    UPDATE_do_update();
    UPDATE_log_entity_to_delete(c);
    UPDATE_log_entity_to_delete(e);
    UPDATE_unlog_entity_from_delete(c);
    UPDATE_do_update();
    EXPECT_TRUE(TAG_ask_pointer_of_tag(c) != nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(e), nullptr);

    // Deleting a parent marks its dependants; they are no longer evaluated.
    UPDATE_log_entity_to_delete(b);
    UPDATE_do_update();
    EXPECT_TRUE(RM_ask_deleted_parent_state(c));
    EXPECT_TRUE(RM_ask_deleted_parent_state(d));
    Reset();
    UPDATE_log_entity_to_update(d);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(g_evaluations.count(d), 0u);
    EXPECT_TRUE(RM_ask_out_of_date_state(d));
    // An update of a deleted object is refused clearly.
    EXPECT_EQ(CodeOf([&] { SO_evaluate(b); }), DOCU_ERR_DELETED_OBJECT);
    EXPECT_EQ(CodeOf([&] { UPDATE_log_entity_to_update(b); }), DOCU_ERR_BAD_TAG);
}

TEST_F(Lifecycle, UndoBringsBackDeletedObjectsAndValues) {
    UPDATE_do_update();
    OM_undo_mark_t mark = OM_set_undo_mark();
    SetPlain(a, 5.0);
    UPDATE_log_entity_to_delete(d);
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(d), nullptr);
    EXPECT_DOUBLE_EQ(ValueOf(b), 6.0);
    OM_rollback_to_mark(mark);
    ASSERT_NE(TAG_ask_pointer_of_tag(d), nullptr);
    EXPECT_DOUBLE_EQ(ValueOf(b), 2.0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 6.0);
    EXPECT_TRUE(SO_is_so(d));
    EXPECT_FALSE(RM_ask_deleted_parent_state(e));
}

TEST_F(Lifecycle, SaveLoadAndUpdateAfterLoad) {
    UPDATE_do_update();
    SetPlain(a, 50.0);
    UPDATE_do_update();  // d fails, e skipped: both saved out of date
    // The limit is raised but the object not yet updated: it is saved out of date.
    OM_set_double(SO_ask_parms(d), TestSumParms::limitAttId, 1000.0);
    SO_update_called_from_replace(d, SO_update_dont_update);
    double values[3] = {1.5, 2.5, 3.5};
    rm203(a, RM_REAL_DATA_CODE, 3, values);
    RM_add_link(a, 0x50091fe3, c, 0x300117c1);
    PART_save(part, nullptr);
    PART_close(part);
    EXPECT_EQ(TAG_ask_pointer_of_tag(d), nullptr);

    tag_t loaded = PART_open(path.c_str());
    part = loaded;
    ASSERT_NE(loaded, NULL_TAG);
    EXPECT_EQ(PART_ask_units(loaded), PART_UNITS_MM);
    EXPECT_STREQ(PART_ask_filename_of_part(loaded), path.c_str());
    tag_t k2 = EXP_ask_exp_tag_of_var(loaded, "k");
    ASSERT_NE(k2, NULL_TAG);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(k2), 2.0);

    // Find the loaded objects by their entity type, in creation order.
    std::vector<tag_t> values_;
    tag_t state = 0;
    RM_cycle_entities_by_type(loaded, kValueType, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, kValueType, &state)) values_.push_back(t);
    ASSERT_EQ(values_.size(), 5u);
    tag_t a2 = values_[0], b2 = values_[1], c2 = values_[2], d2 = values_[3], e2 = values_[4];
    EXPECT_FALSE(SO_is_so(a2));
    EXPECT_TRUE(SO_is_so(d2));
    EXPECT_EQ(SO_ask_parents(d2, 0), (std::vector<tag_t>{b2, c2}));
    EXPECT_EQ(SO_ask_parents(c2, 0), (std::vector<tag_t>{b2, k2}));
    EXPECT_TRUE(RM_ask_out_of_date_state(d2));

    // Records and both ends of the link came back.
    double read[3] = {0, 0, 0};
    ASSERT_EQ(rm503(a2, RM_REAL_DATA_CODE), 3);
    rm403(a2, RM_REAL_DATA_CODE, 1, 3, read);
    EXPECT_DOUBLE_EQ(read[2], 3.5);
    EXPECT_EQ(RM_ask_link(a2, 0x50091fe3, 1), c2);
    EXPECT_EQ(RM_ask_link(c2, 0x300117c1, 1), a2);

    // The out-of-date objects were logged by the load; the update finishes them.
    Reset();
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(d2), 153.0);
    EXPECT_DOUBLE_EQ(ValueOf(e2), 153.5);
    EXPECT_EQ(g_evaluations[d2], 1);
    EXPECT_FALSE(RM_ask_out_of_date_state(e2));
    // The loaded family updates as before.
    SetPlain(a2, 2.0);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(d2), 9.0);
    EXPECT_EQ(g_evaluations[b2], 1);
    ASSERT_EQ(EXP_edit_exp_tag(k2, "3"), 0);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(c2), 9.0);
    EXPECT_DOUBLE_EQ(ValueOf(d2), 12.0);
}

// A library told of the save puts its state into the part before the file is
// written; one that raises stops the save and the former file stays.
TEST_F(Lifecycle, SaveTellsItsListenersFirstAndARefusalKeepsTheFile) {
    struct Listener {
        static void Store(void* callData, void* clientData) {
            tag_t saved = *static_cast<tag_t*>(callData);
            *static_cast<tag_t*>(clientData) = saved;
            EXP_create_exp_tag(saved, "stored_by_listener = 7");
        }
        static void Refuse(void*, void*) { ERROR_raise(__FILE__, __LINE__, DOCU_ERR_PART_FILE, "refused"); }
    };
    tag_t told = NULL_TAG;
    CALLBACK_add_to_list(&PART_save_reason, Listener::Store, &told);
    PART_save(part, nullptr);
    CALLBACK_remove_from_list(&PART_save_reason, Listener::Store, &told);
    EXPECT_EQ(told, part);
    const auto size = std::filesystem::file_size(path);

    CALLBACK_add_to_list(&PART_save_reason, Listener::Refuse, nullptr);
    EXP_create_exp_tag(part, "not_saved = 1");
    const std::string other = TempPath("life_renamed.prt");
    EXPECT_EQ(CodeOf([&] { PART_save(part, other.c_str()); }), DOCU_ERR_PART_FILE);
    CALLBACK_remove_from_list(&PART_save_reason, Listener::Refuse, nullptr);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_STREQ(PART_ask_filename_of_part(part), path.c_str());
    EXPECT_EQ(std::filesystem::file_size(path), size);

    PART_close(part);
    part = PART_open(path.c_str());
    EXPECT_NE(EXP_ask_exp_tag_of_var(part, "stored_by_listener"), NULL_TAG);
    EXPECT_EQ(EXP_ask_exp_tag_of_var(part, "not_saved"), NULL_TAG);
}

TEST_F(Lifecycle, UpdateOptionsNowLaterAndDelayed) {
    UPDATE_do_update();
    Reset();
    tag_t now = CreateSum(part, {a}, 10.0, SO_update_within_modeling);
    EXPECT_DOUBLE_EQ(ValueOf(now), 11.0);
    EXPECT_FALSE(UPDATE_is_entity_logged(now));
    tag_t never = CreateSum(part, {a}, 10.0, SO_update_dont_update);
    EXPECT_TRUE(RM_ask_out_of_date_state(never));
    EXPECT_FALSE(UPDATE_is_entity_logged(never));

    DUC_set_delayed_update(true);
    EXPECT_EQ(DUC_should_be_delayed(never), 1);
    tag_t delayed = CreateSum(part, {a}, 20.0, SO_update_within_modeling);
    EXPECT_TRUE(DUC_is_object_delayed(delayed));
    SetPlain(a, 2.0);
    UPDATE_do_update();
    EXPECT_TRUE(RM_ask_out_of_date_state(delayed));  // left alone while delayed
    EXPECT_TRUE(DUC_are_geometry_and_expressions_delayed(1, part));
    Reset();
    DUC_set_delayed_update(false);  // switching off updates it
    EXPECT_FALSE(DUC_are_geometry_and_expressions_delayed(1, part));
    EXPECT_FALSE(DUC_is_object_delayed(delayed));
    EXPECT_DOUBLE_EQ(ValueOf(delayed), 22.0);
    // While it ran, it saw itself logged, with the undelay reason.
    EXPECT_TRUE(g_loggedDuring[delayed]);
    EXPECT_TRUE(g_undelayedDuring[delayed]);
    EXPECT_FALSE(UPDATE_is_entity_logged(delayed));

    DUC_defer_object(b);
    SetPlain(a, 3.0);
    UPDATE_do_update();
    EXPECT_TRUE(DUC_is_object_deferred(b));
    EXPECT_DOUBLE_EQ(ValueOf(b), 3.0);  // still the value for a = 2
    g_mayUndefer[b] = false;
    DUC_undefer_object(b);
    EXPECT_TRUE(DUC_is_object_deferred(b));  // the object refused
    g_mayUndefer[b] = true;
    DUC_undefer_object(b);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(b), 4.0);
}

// A plain object edited and logged for update has its dependants follow.
TEST_F(Lifecycle, PlainObjectLoggedForUpdateMovesItsDependants) {
    UPDATE_do_update();
    Reset();
    OM_set_double(Value(a), TestValue::valueAttId, 5.0);
    UPDATE_log_entity_to_update(a);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(b), 6.0);
    EXPECT_DOUBLE_EQ(ValueOf(e), 18.5);  // d = 6 + 12
    EXPECT_EQ(g_evaluations.count(a), 0u);
}

// An evaluation now follows the rules of a full update: it does not read a parent
// that failed or is not yet updated, and it asks permission.
TEST_F(Lifecycle, EvaluationNowWaitsForParentsAndPermission) {
    // b, c and d are only logged: a new object on d must not read d's stale value.
    Reset();
    tag_t early = CreateSum(part, {d}, 1.0, SO_update_within_modeling);
    EXPECT_EQ(g_evaluations.count(early), 0u);
    EXPECT_TRUE(RM_ask_out_of_date_state(early));
    EXPECT_TRUE(UPDATE_is_entity_logged(early));
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(early), 7.0);
    EXPECT_TRUE(Before(d, early));
    EXPECT_EQ(g_evaluations[early], 1);

    // A failed parent: the new object stays out of date until the parent is mended.
    SetPlain(a, 50.0);
    EXPECT_EQ(UPDATE_do_update(), 1);  // d fails
    Reset();
    tag_t onFailed = CreateSum(part, {d}, 1.0, SO_update_within_modeling);
    EXPECT_EQ(g_evaluations.count(onFailed), 0u);
    EXPECT_EQ(SO_evaluate(onFailed), SO_update_failed);
    EXPECT_TRUE(RM_ask_out_of_date_state(onFailed));
    SetPlain(a, 1.0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(onFailed), 7.0);

    // Permission refused: not evaluated now.
    Reset();
    tag_t f = CreateSum(part, {a}, 1.0, SO_update_dont_update);
    g_permission[f] = 1;
    EXPECT_EQ(SO_evaluate(f), SO_update_failed);
    EXPECT_EQ(g_evaluations.count(f), 0u);
    g_permission.erase(f);
    EXPECT_EQ(SO_evaluate(f), SO_update_changed);
    EXPECT_DOUBLE_EQ(ValueOf(f), 2.0);
}

TEST_F(Lifecycle, UpdatePermission) {
    UPDATE_do_update();
    Reset();
    g_permission[c] = 1;  // may not update: stays out of date, d and e with it
    SetPlain(a, 2.0);
    UPDATE_do_update();
    EXPECT_EQ(g_evaluations.count(c), 0u);
    EXPECT_TRUE(RM_ask_out_of_date_state(c));
    EXPECT_TRUE(RM_ask_out_of_date_state(d));
    EXPECT_FALSE(UPDATE_is_entity_logged(c));
    g_permission[c] = 4;  // not yet: stays logged for the next update
    UPDATE_log_entity_to_update(c);
    UPDATE_do_update();
    EXPECT_TRUE(UPDATE_is_entity_logged(c));
    g_permission.erase(c);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(c), 6.0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 9.0);
    EXPECT_FALSE(RM_ask_out_of_date_state(e));
    UPDATE_log_entity_to_delete(e);
    EXPECT_EQ(g_loggedToDelete, (std::vector<tag_t>{e}));
}

// An update after a change asks each definition it would run whether it may pass
// the object by (mode 1); a first evaluation is never asked. A pruned object keeps
// its value, is not left out of date, and its dependants read it unchanged.
TEST_F(Lifecycle, AnUpdateAfterAChangeMayPassAPrunedObjectBy) {
    UPDATE_do_update();
    EXPECT_TRUE(g_pruneAsked.empty());
    Reset();
    g_pruneAnswer[c] = true;
    SetPlain(a, 2.0);
    UPDATE_do_update();
    EXPECT_EQ(g_pruneAsked[b], std::vector<int>{SO_update_mode_normal});
    EXPECT_EQ(g_pruneAsked[c], std::vector<int>{SO_update_mode_normal});
    EXPECT_EQ(g_evaluations.count(c), 0u);
    EXPECT_DOUBLE_EQ(ValueOf(c), 4.0);
    EXPECT_FALSE(RM_ask_out_of_date_state(c));
    EXPECT_DOUBLE_EQ(ValueOf(d), 7.0);  // b = 3 and the pruned c
    EXPECT_EQ(g_parentStatus[d], SO_PARENT_CHANGED);
    EXPECT_DOUBLE_EQ(ValueOf(e), 7.5);
    EXPECT_EQ(UPDATE_ask_last_order(), (std::vector<tag_t>{b, d, e}));

    g_pruneAnswer.erase(c);
    UPDATE_log_entity_to_update(c);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(c), 6.0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 9.0);
}

TEST_F(Lifecycle, ParentStatusAndApplicationData) {
    UPDATE_do_update();
    static const int reason = 0;
    UPDATE_log_entity_ptr_app_data(a, &reason);
    UPDATE_log_entity_int_app_data(a, SO_PARENT_DELTA_MOVE, 1);
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(a, &reason));
    int other = 0;
    EXPECT_FALSE(UPDATE_ask_entity_ptr_app_data(a, &other));  // compared by address
    int value = 0;
    EXPECT_TRUE(UPDATE_ask_app_data(a, SO_PARENT_DELTA_MOVE, &value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(SO_ask_parent_status(b), 0);  // outside an update
    Reset();
    UPDATE_do_update();
    // b reads a, which was logged with delta datum 2; c reads b (written) and k.
    EXPECT_EQ(g_parentStatus[b], SO_PARENT_CHANGED | SO_PARENT_DELTA_MOVE);
    EXPECT_FALSE(g_loggedDuring[b]);  // run for its parent, not logged itself
    EXPECT_FALSE(g_undelayedDuring[b]);
    EXPECT_EQ(g_parentStatus.count(c), 0u);                    // b came out unchanged: c is not run
    EXPECT_FALSE(UPDATE_ask_entity_ptr_app_data(a, &reason));  // the log is emptied
}

TEST_F(Lifecycle, DefinitionsAreOwnedAndReplaceable) {
    UPDATE_do_update();
    EXPECT_TRUE(SO_is_so(b));
    EXPECT_FALSE(SO_is_so(a));
    EXPECT_EQ(SO_ask_parms(a), nullptr);
    EXPECT_EQ(SO_ask_parms(b)->AskOwnerTag(), b);
    // A new definition made on a carrier object moves into c.
    tag_t carrier = CreateSum(part, {a, a}, 0.0, SO_update_dont_update);
    // A target that refuses the definition: nothing moves, nothing is deleted.
    g_refuseParms[c] = true;
    Orvo::SO_parms* before = SO_ask_parms(c);
    EXPECT_EQ(CodeOf([&] { SO_replace_parms(c, carrier); }), 4243);
    EXPECT_TRUE(SO_is_so(carrier));
    EXPECT_EQ(SO_ask_parms(c), before);
    EXPECT_EQ(SO_ask_parents(c, 0), (std::vector<tag_t>{b, k}));
    g_refuseParms.clear();
    SO_replace_parms(c, carrier);
    EXPECT_EQ(TAG_ask_pointer_of_tag(carrier), nullptr);
    EXPECT_EQ(SO_ask_parents(c, 0), (std::vector<tag_t>{a}));
    SO_update_called_from_replace(c, SO_update_within_modeling);
    EXPECT_DOUBLE_EQ(ValueOf(c), 2.0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 4.0);  // the dependant followed
    SO_delete_parms(c);
    EXPECT_FALSE(SO_is_so(c));

    // A definition set directly replaces the one before, which goes; the same one
    // again changes nothing, and an object the object manager knows as no
    // definition is refused.
    const tag_t lone = CreateSum(part, {a}, 0.0, SO_update_dont_update);
    const tag_t replaced = OM_ask_object_tag(SO_ask_parms(lone));
    auto* fresh = static_cast<Orvo::SO_parms*>(OM_create_object(TestSumParmsClassId));
    SO_set_parms(lone, fresh);
    EXPECT_EQ(SO_ask_parms(lone), fresh);
    EXPECT_EQ(TAG_ask_pointer_of_tag(replaced), nullptr);
    SO_set_parms(lone, fresh);
    EXPECT_EQ(SO_ask_parms(lone), fresh);
    auto* stray = static_cast<StrayParms*>(OM_create_object(StrayParmsClassId));
    EXPECT_EQ(CodeOf([&] { SO_set_parms(lone, stray); }), DOCU_ERR_WRONG_CLASS);
    EXPECT_EQ(SO_ask_parms(lone), fresh);
    OM_delete_object(stray);
    // Moved by tag, an object that is no definition and owns none is refused.
    const tag_t plain = CreatePlain(part, 3.0);
    EXPECT_EQ(CodeOf([&] { SO_replace_parms(lone, k); }), DOCU_ERR_WRONG_CLASS);
    EXPECT_EQ(CodeOf([&] { SO_replace_parms(lone, plain); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(SO_ask_parms(lone), fresh);
    SO_set_parms(lone, nullptr);
    EXPECT_FALSE(SO_is_so(lone));

    // The base operations of a definition.
    Orvo::SO_parms* parms = SO_ask_parms(d);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, b, a);
    EXPECT_EQ(parms->replace_parents(map), 0);
    EXPECT_EQ(SO_ask_parents(d, 0), (std::vector<tag_t>{a, c}));
    OM_delete_tag_map(map);
    tag_t* sources = &d;
    tag_t* xforms = &d;
    EXPECT_EQ(parms->ask_extract_defining_data(&sources, &xforms), 0);
    EXPECT_EQ(sources, nullptr);
    EXPECT_EQ(xforms, nullptr);
    int count = 0;
    EXPECT_FALSE(parms->detect_save_as(&sources, &xforms, &count));
    EXPECT_TRUE(parms->can_reference_be_reassociated(nullptr, 1, false, e));   // a value for a value
    EXPECT_FALSE(parms->can_reference_be_reassociated(nullptr, 1, false, k));  // an expression
    EXPECT_FALSE(parms->can_reference_be_reassociated(nullptr, 2, false, e));  // no third parent
    // Copying: the base leaves the family's copy alone and reports what it could do.
    tag_t copy = e;
    EXPECT_EQ(Value(a)->copy_so(nullptr, &copy), 0);  // nothing to copy for a plain value
    EXPECT_EQ(copy, e);
    EXPECT_EQ(Value(d)->copy_so(nullptr, &copy), 670001);
    EXPECT_EQ(copy, e);
    EXPECT_EQ(Value(d)->copy_so(nullptr, nullptr), 670001);
    EXPECT_EQ(CodeOf([&] { SO_set_parms(k, nullptr); }), DOCU_ERR_WRONG_CLASS);
    EXPECT_EQ(CodeOf([&] { SO_ask_update_option(0); }), DOCU_ERR_BAD_TAG);
}

TEST_F(Lifecycle, ReplacingDataKeepsTheDefinition) {
    UPDATE_do_update();
    tag_t fresh = CreatePlain(part, 42.0);
    RM_replace_object_data(b, fresh);
    EXPECT_EQ(TAG_ask_pointer_of_tag(fresh), nullptr);
    EXPECT_DOUBLE_EQ(ValueOf(b), 42.0);
    EXPECT_TRUE(SO_is_so(b));
    EXPECT_EQ(SO_ask_parents(b, 0), (std::vector<tag_t>{a}));
    // The next update of b computes it again from its definition.
    UPDATE_log_entity_to_update(b);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(b), 2.0);
}

TEST_F(Lifecycle, DeletingAModellingReference) {
    UPDATE_do_update();
    EXPECT_TRUE(SO_delete_modeling_ref(d, c));
    EXPECT_EQ(SO_ask_parents(d, 0), (std::vector<tag_t>{b}));
    EXPECT_FALSE(SO_delete_modeling_ref(d, c));
    EXPECT_TRUE(SO_delete_modeling_ref(c, k));  // a single tag becomes 0
    EXPECT_EQ(SO_ask_parents(c, 0), (std::vector<tag_t>{b}));
    EXPECT_TRUE(UPDATE_is_entity_logged(d));
    UPDATE_clear_log();
    UPDATE_log_entity_to_update(d);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(d), 2.0);
}

TEST_F(Lifecycle, VersionGatesAndOptionsAreHeldPerObject) {
    EXPECT_TRUE(SO_is_qv8_version_set(b));
    EXPECT_TRUE(SO_is_v18_version_set(b));
    SO_set_version_gates(b, SO_VERSION_QV5);
    EXPECT_TRUE(SO_is_qv5_version_set(b));
    EXPECT_FALSE(SO_is_qv8_version_set(b));
    // Handed over again once it lives (its definition changed in place), an object
    // keeps the gates it has: only a new one takes this release's.
    UPDATE_do_update();
    ASSERT_FALSE(RM_ask_condemned_state(b));
    SO_update_called_from_create(b, SO_update_after_modeling);
    EXPECT_TRUE(SO_is_qv5_version_set(b));
    EXPECT_FALSE(SO_is_qv8_version_set(b));
    EXPECT_TRUE(SO_is_qv8_version_set(c));
    EXPECT_EQ(SO_ask_update_option(b), SO_update_after_modeling);
    EXPECT_EQ(SO_ask_update_option_p(Value(b)), SO_update_after_modeling);
    SO_reset_update_after_modeling_option(b, SO_update_after_parent_body);
    EXPECT_EQ(SO_ask_update_option(b), SO_update_after_parent_body);
    SO_reset_update_after_modeling_option(b, SO_update_within_modeling);  // not AfterModeling now
    EXPECT_EQ(SO_ask_update_option(b), SO_update_after_parent_body);
    EXPECT_EQ(CONTEXT_ask_work_part_p(), TAG_ask_pointer_of_tag(part));
    EXPECT_EQ(SO_ask_visibility_option(b), 1);
    SO_set_visibility_option(b, 0);
    EXPECT_EQ(SO_ask_visibility_option(b), 0);
    EXPECT_EQ(CodeOf([&] { SO_set_visibility_option(b, 2); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(OM_IsSubClass(RM_transient_objectClassId, RM_displayable_entityClassId));
    EXPECT_TRUE(PART_is_timeline_data_loaded(part));
    PART_ensure_occ_data_loaded(part);
    EXPECT_EQ(CodeOf([&] { PART_ensure_occ_data_loaded(b); }), DOCU_ERR_NO_PART);
    EXPECT_FALSE(PART_is_being_loaded(part));
    SO_set_algorithm_version(b, 32);
    EXPECT_EQ(SO_ask_algorithm_version(b), 32);
    EXPECT_FALSE(SO_is_an_ip_so(b, true));
}

}  // namespace

// A smart object made condemned, as a family's creation hub makes it, stays condemned
// while its updates fail and becomes a live entity with its first successful update;
// undo brings the condemned state back.
TEST_F(Lifecycle, FirstSuccessfulUpdateEndsTheCondemnedState) {
    UPDATE_do_update();
    SetPlain(a, 200.0);  // over the limit: the new object's first update fails
    tag_t f = CreateSum(part, {a}, 0.0, SO_update_dont_update, 100.0);
    RM_condemn_entity_quick(f);
    SO_update_called_from_replace(f, SO_update_after_modeling);
    UPDATE_do_update();
    EXPECT_EQ(SO_ask_last_update_status(f), SO_update_failed);
    EXPECT_TRUE(RM_ask_condemned_state(f));
    EXPECT_FALSE(RM_ask_alive_state(f));

    OM_undo_mark_t mark = OM_set_undo_mark();
    SetPlain(a, 10.0);
    UPDATE_do_update();
    EXPECT_EQ(SO_ask_last_update_status(f), SO_update_changed);
    EXPECT_FALSE(RM_ask_condemned_state(f));
    EXPECT_TRUE(RM_ask_alive_state(f));
    // A live object is left as it is by later updates.
    SetPlain(a, 11.0);
    UPDATE_do_update();
    EXPECT_TRUE(RM_ask_alive_state(f));

    OM_rollback_to_mark(mark);
    EXPECT_TRUE(RM_ask_condemned_state(f));
    EXPECT_FALSE(RM_ask_alive_state(f));
}

// A plain object (no definition) that its creator made condemned is alive once the
// creator hands it over, whatever the option and also with updates delayed: there is
// nothing left to evaluate. Undo of the creation brings the condemned state back.
TEST_F(Lifecycle, HandOverRefusesAnUnknownOptionAndAnObjectThatIsItsOwnParent) {
    // An option no update knows: the creator's call fails and its new object goes.
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { CreateSum(part, {a}, 0.0, static_cast<SO_update_option_t>(99)); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(OM_ask_object_count(), objects);

    // A new object whose definition reads the object itself.
    auto* object = static_cast<TestValue*>(OM_create_object(TestValueClassId));
    const tag_t self = RM_init_entity(object, part);
    object->condemn();
    auto* parms = static_cast<TestSumParms*>(OM_create_object(TestSumParmsClassId));
    object->SetParms(parms);
    OM_set_array_length(parms, TestSumParms::inputsAttId, 1);
    OM_set_tag_elem(parms, TestSumParms::inputsAttId, 0, self);
    EXPECT_EQ(CodeOf([&] { SO_update_called_from_create(self, SO_update_after_modeling); }), DOCU_ERR_UPDATE_CYCLE);
    EXPECT_FALSE(UPDATE_is_entity_logged(self));
    EXPECT_FALSE(UPDATE_is_object_logged(object));
    EXPECT_FALSE(UPDATE_is_object_logged(nullptr));
}

TEST_F(Lifecycle, PlainObjectIsAliveWhenItsCreatorHandsItOver) {
    for (SO_update_option_t option :
         {SO_update_dont_update, SO_update_within_modeling, SO_update_after_modeling, SO_update_after_parent_body}) {
        for (bool delayed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "option " << option << (delayed ? ", delayed" : ""));
            DUC_set_delayed_update(delayed);
            tag_t plain = CreatePlain(part, 1.0);
            RM_condemn_entity_quick(plain);
            OM_undo_mark_t mark = OM_set_undo_mark();
            SO_update_called_from_create(plain, option);
            DUC_set_delayed_update(false);
            EXPECT_TRUE(RM_ask_alive_state(plain));
            EXPECT_FALSE(RM_ask_condemned_state(plain));
            EXPECT_FALSE(RM_ask_out_of_date_state(plain));
            EXPECT_FALSE(UPDATE_is_entity_logged(plain));
            OM_rollback_to_mark(mark);
            EXPECT_TRUE(RM_ask_condemned_state(plain));
        }
    }
}

namespace {

// An editor logs a replaced parent for deletion, then rolls back because the
// replace was refused: the deletion goes with the rollback, and the parent the
// undo restored stays.
TEST_F(Lifecycle, RollingBackAMarkTakesBackADeletionLoggedInsideIt) {
    UPDATE_do_update();
    OM_undo_mark_t mark = OM_set_undo_mark();
    UPDATE_log_entity_to_delete(d);
    OM_rollback_to_mark(mark);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(d));
    SetPlain(a, 2.0);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ASSERT_NE(TAG_ask_pointer_of_tag(d), nullptr);
    EXPECT_FALSE(RM_ask_deleted_parent_state(e));
    EXPECT_DOUBLE_EQ(ValueOf(e), 9.5);  // d = 3 + 6
}

// Every kind of entry made inside a mark goes with it, whatever was logged before
// the mark stays, and an entry changed inside the mark returns to what it was.
TEST_F(Lifecycle, RollingBackAMarkRestoresTheWholeLog) {
    UPDATE_do_update();
    SetPlain(a, 3.0);  // logged before the mark
    UPDATE_log_entity_int_app_data(a, 7, 1);
    UPDATE_log_entity_to_delete(e);
    OM_undo_mark_t mark = OM_set_undo_mark();
    UPDATE_log_entity_to_update(c);           // to update
    UPDATE_log_entity_changed(k);             // changed
    UPDATE_log_entity_to_delete(d);           // to delete
    UPDATE_unlog_entity_from_delete(e);       // taken back from the deletions
    UPDATE_log_entity_int_app_data(a, 7, 2);  // an earlier entry changed
    UPDATE_log_entity_ptr_app_data(a, &mark);
    DUC_defer_object(b);
    OM_rollback_to_mark(mark);

    EXPECT_FALSE(UPDATE_is_entity_logged(c));
    EXPECT_FALSE(UPDATE_is_entity_logged(k));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(d));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(e));
    EXPECT_TRUE(UPDATE_is_entity_logged(a));
    int value = 0;
    EXPECT_TRUE(UPDATE_ask_app_data(a, 7, &value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(UPDATE_ask_entity_ptr_app_data(a, &mark));
    EXPECT_FALSE(DUC_is_object_deferred(b));
    EXPECT_FALSE(RM_ask_out_of_date_state(b));

    // The next update does exactly what was logged before the mark.
    Reset();
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(e), nullptr);
    EXPECT_DOUBLE_EQ(ValueOf(d), 12.0);  // b = 4, c = 8
    EXPECT_EQ(g_evaluations.count(c), 1u);
}

// An update run inside a mark takes the log; rolling the mark back brings back the
// values and the log, so the next update brings the part up to date again.
TEST_F(Lifecycle, RollingBackAnUpdateBringsBackItsLog) {
    UPDATE_do_update();
    SetPlain(a, 3.0);
    UPDATE_log_entity_to_delete(e);
    OM_undo_mark_t mark = OM_set_undo_mark();
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(b), 4.0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(e), nullptr);
    EXPECT_FALSE(UPDATE_is_entity_logged(a));
    UPDATE_clear_log();
    OM_rollback_to_mark(mark);
    EXPECT_DOUBLE_EQ(ValueOf(b), 2.0);
    EXPECT_TRUE(UPDATE_is_entity_logged(a));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(e));
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_DOUBLE_EQ(ValueOf(d), 12.0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(e), nullptr);
}

// Nested marks: a discarded inner mark's entries belong to the outer one.
TEST_F(Lifecycle, LogEntriesFollowNestedMarks) {
    UPDATE_do_update();
    OM_undo_mark_t outer = OM_set_undo_mark();
    UPDATE_log_entity_to_delete(e);
    OM_undo_mark_t inner = OM_set_undo_mark();
    UPDATE_log_entity_to_delete(d);
    UPDATE_log_entity_to_update(c);
    OM_discard_undo_mark(inner);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(d));
    OM_rollback_to_mark(outer);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(e));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(d));
    EXPECT_FALSE(UPDATE_is_entity_logged(c));

    outer = OM_set_undo_mark();
    UPDATE_log_entity_to_delete(e);
    inner = OM_set_undo_mark();
    UPDATE_log_entity_to_delete(d);
    OM_rollback_to_mark(inner);
    OM_discard_undo_mark(outer);  // kept for good
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(e));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(d));
}

// While an object is deferred or delayed, the objects that depend on it are out of
// date too once its parents change, and they come back when it updates.
TEST_F(Lifecycle, DependantsOfAHeldObjectAreOutOfDate) {
    for (bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "deferred" : "delayed");
        UPDATE_do_update();
        SetPlain(a, 1.0);
        UPDATE_do_update();
        if (deferred)
            DUC_defer_object(b);
        else
            DUC_delay_object_update(b);
        SetPlain(a, 5.0);
        Reset();
        EXPECT_EQ(UPDATE_do_update(), 0);
        EXPECT_TRUE(g_evaluations.empty());
        EXPECT_EQ(DUC_ask_out_of_date_objects(part), (std::vector<tag_t>{b, c, d, e}));
        EXPECT_TRUE(RM_ask_out_of_date_state(e));
        EXPECT_DOUBLE_EQ(ValueOf(e), 6.5);  // the values of a = 1

        // Logged for update while held: the same.
        UPDATE_log_entity_to_update(b);
        EXPECT_EQ(UPDATE_do_update(), 0);
        EXPECT_TRUE(RM_ask_out_of_date_state(d));

        if (deferred) {
            DUC_undefer_object(b);
            EXPECT_EQ(UPDATE_do_update(), 0);
        } else {
            EXPECT_EQ(DUC_update_delayed_objects(), 0);
        }
        EXPECT_DOUBLE_EQ(ValueOf(e), 18.5);  // b = 6, c = 12, d = 18
        EXPECT_TRUE(DUC_ask_out_of_date_objects(part).empty());
    }
}

// An object evaluated on its own that changes has its dependants follow at the
// next update.
TEST_F(Lifecycle, DependantsOfAnObjectEvaluatedOnItsOwnFollow) {
    UPDATE_do_update();
    OM_set_double(SO_ask_parms(b), TestSumParms::offsetAttId, 2.0);
    EXPECT_EQ(SO_evaluate(b), SO_update_changed);
    EXPECT_DOUBLE_EQ(ValueOf(b), 3.0);
    EXPECT_TRUE(UPDATE_is_entity_logged(b));
    Reset();
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(g_evaluations.count(b), 0u);  // not run again
    EXPECT_DOUBLE_EQ(ValueOf(e), 9.5);      // c = 6, d = 9
}

}  // namespace
