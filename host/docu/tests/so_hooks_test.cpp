// Smart objects as the object manager's hooks and the update mechanism see them:
// a change reaches the objects whose definitions read it, a deleted parent marks
// its dependants, a resolved parent asks for an update, an object may keep itself
// out of the deletion log; the hand-over to updates, the version gates and the
// interpart state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "bedrock/om_refcache.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using namespace TestFamily;
using testsupport::CodeOf;
using testsupport::TempPath;
namespace OM = Orvo::OM;

namespace {

class SoHooks : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        Init();
        Reset();
        UPDATE_clear_log();
        path = TempPath("so_hooks.prt");
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        a = CreatePlain(part, 1.0);
        b = CreateSum(part, {a}, 1.0, SO_update_within_modeling);
        c = CreateSum(part, {b}, 1.0, SO_update_within_modeling);
        Reset();
    }
    void TearDown() override {
        UPDATE_clear_log();
        if (PART_is_part_loaded(part)) PART_close(part);
        std::remove(path.c_str());
    }
    std::string path;
    tag_t part = 0, a = 0, b = 0, c = 0;
};

TEST_F(SoHooks, AChangeReachesTheObjectsThatReadIt) {
    EXPECT_TRUE(SO_ask_should_be_logged(b, a));
    EXPECT_FALSE(SO_ask_should_be_logged(b, c));  // a child, not a parent
    EXPECT_FALSE(SO_ask_should_be_logged(a, b));  // a has no definition
    SetPlain(a, 5.0);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(c), 7.0);
    Reset();
    // An object that declines the notification is left out, and so are the
    // objects that would have followed it.
    g_notifyAnswer[b] = false;
    SetPlain(a, 8.0);
    UPDATE_do_update();
    EXPECT_EQ(g_evaluations.count(b), 0u);
    EXPECT_EQ(g_evaluations.count(c), 0u);
    EXPECT_DOUBLE_EQ(ValueOf(c), 7.0);
    // A deferred object is not logged for its parents' changes.
    g_notifyAnswer.clear();
    DUC_defer_object(b);
    EXPECT_FALSE(SO_ask_should_be_logged(b, a));
    DUC_undefer_object(b);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(ValueOf(c), 10.0);
}

TEST_F(SoHooks, DeletingAParentMarksTheDependantsUntilUndone) {
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(TAG_ask_pointer_of_tag(a));
    EXPECT_TRUE(RM_ask_deleted_parent_state(b));
    EXPECT_TRUE(RM_ask_out_of_date_state(b));
    EXPECT_FALSE(RM_ask_deleted_parent_state(c));            // reads b, which stays
    EXPECT_EQ(SO_ask_parents(b, 0), std::vector<tag_t>{a});  // the reference keeps the tag
    OM_rollback_to_mark(mark);
    EXPECT_FALSE(RM_ask_deleted_parent_state(b));
    EXPECT_FALSE(RM_ask_out_of_date_state(b));
}

TEST_F(SoHooks, AParentThatResolvesChangedAsksForAnUpdate) {
    Orvo::SO* so = Value(b);
    auto* parms = static_cast<OM::MethodicObject*>(so->GetParms());
    struct Case {
        OM::ReferenceChangeData::Type type;
        tag_t object;
        OM::ReferenceResolvedResult expected;
    };
    const Case cases[] = {
        {OM::ReferenceChangeData::kChanged, a, OM::ReferenceResolvedResult::LogToUpdate},
        {OM::ReferenceChangeData::kResolvedNoState, a, OM::ReferenceResolvedResult::LogToUpdate},
        {OM::ReferenceChangeData::kUnchanged, a, OM::ReferenceResolvedResult::DoNotLog},
        {OM::ReferenceChangeData::kChanged, c, OM::ReferenceResolvedResult::DoNotLog},  // not a parent
    };
    for (const Case& k : cases) {
        OM::ReferenceChangeData change;
        change.type = k.type;
        change.object = TAG_ask_pointer_of_tag(k.object);
        auto result = OM::ReferenceResolvedResult::DoNotLog;
        so->OnReferenceResolved(parms, TestSumParms::inputsAttId, change, &result);
        EXPECT_EQ(result, k.expected) << k.type << " " << k.object;
    }
}

TEST_F(SoHooks, AnObjectMayKeepItselfOutOfTheDeletionLog) {
    g_keepOutOfDeleteLog[c] = true;
    UPDATE_log_entity_to_delete(c);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(c));
    UPDATE_log_entity_to_delete(b);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b));
    EXPECT_EQ(g_loggedToDelete, (std::vector<tag_t>{c, b}));
    UPDATE_do_delete_no_update();
    EXPECT_TRUE(RM_ask_deleted_parent_state(c));
}

TEST_F(SoHooks, APartIsFoundFromItsTagFile) {
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    EXPECT_EQ(PART_ask_part_of_tag_file(TAG_ask_file_of_group(group)), part);
    OM_rog_t bare = OM_create_root_object_group("so_hooks_bare");
    EXPECT_EQ(PART_ask_part_of_tag_file(TAG_ask_file_of_group(bare)), NULL_TAG);
    EXPECT_EQ(PART_ask_part_of_tag_file(nullptr), NULL_TAG);
    OM_delete_root_object_group(bare);
}

}  // namespace

namespace {

// Handing an object to the update mechanism refuses an option no update knows, at
// either end of the range: a new object goes, one handed over again stays. A
// changed definition with no update asked is marked out of date but not logged,
// and an object without a definition is neither.
TEST_F(SoHooks, HandOverRefusesUnknownOptionsAndLogsOnlyWhatItShould) {
    for (const int option : {-1, static_cast<int>(SO_update_after_parent_body) + 1}) {
        SCOPED_TRACE(option);
        const auto unknown = static_cast<SO_update_option_t>(option);
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(CodeOf([&] { CreateSum(part, {a}, 0.0, unknown); }), DOCU_ERR_BAD_ARGUMENT);
        EXPECT_EQ(OM_ask_object_count(), objects);
        EXPECT_EQ(CodeOf([&] { SO_update_called_from_create(b, unknown); }), DOCU_ERR_BAD_ARGUMENT);
        EXPECT_TRUE(RM_ask_alive_state(b));
        EXPECT_EQ(CodeOf([&] { SO_update_called_from_replace(b, unknown); }), DOCU_ERR_BAD_ARGUMENT);
    }
    UPDATE_clear_log();
    SO_update_called_from_replace(b, SO_update_dont_update);
    EXPECT_TRUE(RM_ask_out_of_date_state(b));
    EXPECT_FALSE(UPDATE_is_entity_logged(b));
    SO_update_called_from_replace(a, SO_update_after_modeling);
    EXPECT_FALSE(RM_ask_out_of_date_state(a));
    EXPECT_FALSE(UPDATE_is_entity_logged(a));
    EXPECT_EQ(CodeOf([] { SO_ask_update_option_p(nullptr); }), DOCU_ERR_BAD_ARGUMENT);

    // A replaced definition is logged as a change, not as a new object: updated
    // later with nothing changed, it reports no change. Asked to wait, it waits.
    Reset();
    SO_update_called_from_replace(b, SO_update_after_modeling);
    EXPECT_TRUE(UPDATE_is_entity_logged(b));
    EXPECT_EQ(g_evaluations.count(b), 0u);
    UPDATE_do_update();
    EXPECT_EQ(g_evaluations[b], 1);
    EXPECT_EQ(SO_ask_last_update_status(b), SO_update_unchanged);
    SO_update_called_from_replace(b, SO_update_after_modeling, true);
    EXPECT_TRUE(DUC_is_object_delayed(b));
    EXPECT_FALSE(UPDATE_is_entity_logged(b));
    // Replaced within modelling while an update runs, it waits for that update.
    DUC_update_delayed_objects();
    g_duringEvaluation[c] = [&] { SO_update_called_from_replace(b, SO_update_within_modeling); };
    SetPlain(a, 3.0);
    UPDATE_do_update();
    g_duringEvaluation.clear();
    EXPECT_NE(SO_ask_last_update_status(c), SO_update_failed);
}

// Each version gate answers its own bit and no other.
TEST_F(SoHooks, EachVersionGateAnswersItsOwnBit) {
    const std::pair<int, bool (*)(tag_t)> gates[] = {
        {SO_VERSION_QV3, SO_is_qv3_version_set},   {SO_VERSION_QV5, SO_is_qv5_version_set},
        {SO_VERSION_QV6, SO_is_qv6_version_set},   {SO_VERSION_QV75, SO_is_qv75_version_set},
        {SO_VERSION_QV8, SO_is_qv8_version_set},   {SO_VERSION_V16, SO_is_v16_version_set},
        {SO_VERSION_V1701, SO_is_v1701_version_set}, {SO_VERSION_V18, SO_is_v18_version_set}};
    for (const auto& [bit, _] : gates) {
        SO_set_version_gates(b, bit);
        for (const auto& [other, isSet] : gates) EXPECT_EQ(isSet(b), other == bit) << bit << " asked " << other;
    }
}

// Only a smart object with a definition reads across parts: by its stored state,
// or, asked to check, by where its parents lie. One without a definition does not,
// whatever its state says, nor does a tag of no smart object.
TEST_F(SoHooks, OnlyADefinedSmartObjectReadsAcrossParts) {
    SO_set_interpart(b, true);
    EXPECT_TRUE(SO_is_an_ip_so(b, false));
    EXPECT_FALSE(SO_is_an_ip_so(b, true));  // its parent lies in its own part
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(TAG_ask_pointer_of_tag(a));
    EXPECT_FALSE(SO_is_an_ip_so(b, true));  // a parent that is gone lies in no other part
    OM_rollback_to_mark(mark);
    SO_set_interpart(a, true);
    for (const bool check : {false, true}) {
        EXPECT_FALSE(SO_is_an_ip_so(a, check)) << check;
        EXPECT_FALSE(SO_is_an_ip_so(part, check)) << check;
        EXPECT_FALSE(SO_is_an_ip_so(NULL_TAG, check)) << check;
    }
}

// A definition lies in the part of the object it defines; no object lies in none.
TEST_F(SoHooks, ADefinitionLiesInThePartOfItsObject) {
    EXPECT_EQ(PART_ask_part_of_object_p(SO_ask_parms(b)), part);
    EXPECT_EQ(PART_ask_part_of_object(b), part);
    EXPECT_EQ(PART_ask_part_of_object(NULL_TAG), NULL_TAG);
    EXPECT_EQ(PART_ask_part_of_object_p(nullptr), NULL_TAG);
}

}  // namespace
