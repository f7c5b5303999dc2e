// The data that definitions share within one update: kept only while an update
// runs (or one object is evaluated on its own), shared by the objects it
// evaluates, gone when the update ends or raises, and gone as soon as its object
// changes within the update, however it changes (a rollback within the update
// takes every entry).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "test_family.h"

using namespace TestFamily;
using testsupport::CodeOf;

namespace {

// Watches cached entries from hooks in g_duringEvaluation, which run while the engine evaluates an
// object. The fixture builds the chain a, s1, s2, s3, so s1's hook can store an entry, s2's hook
// can disturb it and s3's hook can look for it afterwards. Hooks pass their findings out through
// captured locals, and a weak pointer shows whether the datum is still owned by anyone. A kind is
// identified by its address, not its value: the two constants here are both 0 and still name
// different kinds.
const char kKind = 0;
const char kOtherKind = 0;

// The answer shares ownership, so a datum lives at least as long as the caller holds it. Its type
// is erased; the caller must cast back to the type that was stored.
std::shared_ptr<void> Ask(tag_t tag, UPDATE_cache_kind_t kind = &kKind) { return UPDATE_ask_cached_data(tag, kind); }

class UpdateCache : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        Init();
        Reset();
        UPDATE_clear_log();
        part = scratch.emplace("update_cache.prt").Tag();
        // A chain evaluated in this order after an edit of a: s1, s2, s3.
        a = CreatePlain(part, 1.0);
        // Each sum is its input plus 1, so with a at 1 the chain settles at 2, 3 and 4.
        s1 = CreateSum(part, {a}, 1.0, SO_update_after_modeling);
        s2 = CreateSum(part, {s1}, 1.0, SO_update_after_modeling);
        s3 = CreateSum(part, {s2}, 1.0, SO_update_after_modeling);
        EXPECT_EQ(UPDATE_do_update(), 0);
        // Clears the count of this first update, so that EditAndUpdate can expect exactly one
        // evaluation of s3.
        Reset();
    }
    void TearDown() override {
        Reset();
        scratch.reset();
    }
    // Edits a and runs the update: s1, s2 and s3 are evaluated in that order.
    void EditAndUpdate() {
        // Adding to the current value makes every call a real change, also when a test calls this
        // repeatedly.
        SetPlain(a, ValueOf(a) + 1.0);
        EXPECT_EQ(UPDATE_do_update(), 0);
        // Without this check a hook on s3 that never ran would go unnoticed, and a result left at
        // its initial false could pass for a dropped entry.
        EXPECT_EQ(g_evaluations[s3], 1);
    }

    std::optional<testsupport::ScratchPart> scratch;  // made once the test family is set up
    tag_t part = 0, a = 0, s1 = 0, s2 = 0, s3 = 0;
};

TEST_F(UpdateCache, OutsideAnUpdateNothingIsKept) {
    auto datum = std::make_shared<int>(7);
    EXPECT_FALSE(UPDATE_cache_data(a, &kKind, datum));
    // The refused call kept no reference: the local pointer is still the only owner.
    EXPECT_EQ(datum.use_count(), 1);
    EXPECT_EQ(Ask(a), nullptr);
}

TEST_F(UpdateCache, SharedWithinTheUpdateByTagAndKindAndGoneAtItsEnd) {
    std::weak_ptr<int> kept;
    int seen = 0;
    g_duringEvaluation[s1] = [&] {
        auto datum = std::make_shared<int>(7);
        EXPECT_TRUE(UPDATE_cache_data(a, &kKind, datum));
        kept = datum;
    };
    g_duringEvaluation[s2] = [&] {
        // The same object under another kind, then another object under the same kind: both parts
        // of the key must match.
        EXPECT_EQ(Ask(a, &kOtherKind), nullptr);
        EXPECT_EQ(Ask(s1), nullptr);
    };
    g_duringEvaluation[s3] = [&] {
        std::shared_ptr<void> datum = Ask(a);
        // A failed assertion leaves only this hook, not the test; seen then stays 0 and the check
        // after the update fails too.
        ASSERT_NE(datum, nullptr);
        seen = *std::static_pointer_cast<int>(datum);
    };
    EditAndUpdate();
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(Ask(a), nullptr);
}

// An entry made while s1 is evaluated, for the case's object; s2's evaluation
// changes that object; s3 asks for the entry again.
TEST_F(UpdateCache, AnEntryGoesWhenItsObjectChangesWithinTheUpdate) {
    struct Case {
        const char* what;
        bool kept;  // whether s3 still finds the entry
        // Chooses the object that gets the entry. It is usually the fresh object d, but the
        // re-evaluated case picks s2, whose own evaluation between s1 and s3 is the change, so its
        // change function does nothing.
        std::function<tag_t(tag_t d)> object;
        std::function<void(tag_t object, tag_t other)> change;
    };
    // The rollback case sets a mark and returns to it at once: no object differs afterwards, yet
    // the entry must go.
    const Case cases[] = {
        {"nothing changes", true, [](tag_t d) { return d; }, [](tag_t, tag_t) {}},
        {"another object changes", true, [](tag_t d) { return d; },
         [](tag_t, tag_t other) { UPDATE_log_entity_changed(other); }},
        {"logged as changed", false, [](tag_t d) { return d; },
         [](tag_t object, tag_t) { UPDATE_log_entity_changed(object); }},
        {"logged for update", false, [](tag_t d) { return d; },
         [](tag_t object, tag_t) { UPDATE_log_entity_to_update(object); }},
        {"logged with application data", false, [](tag_t d) { return d; },
         [](tag_t object, tag_t) { UPDATE_log_entity_int_app_data(object, 7, 1); }},
        {"marked modified by a writer", false, [](tag_t d) { return d; },
         [](tag_t object, tag_t) { RM_set_modified(Value(object)); }},
        {"re-evaluated", false, [this](tag_t) { return s2; }, [](tag_t, tag_t) {}},
        {"deleted by the engine", false, [](tag_t d) { return d; },
         [](tag_t object, tag_t) {
             Orvo::OM::Object* doomed = Value(object);
             UPDATE_delete_objects_immediately(1, &doomed);
         }},
        {"deleted past the engine", false, [](tag_t d) { return d; },
         [](tag_t object, tag_t) { OM_delete_object(Value(object)); }},
        {"given another's data", false, [](tag_t d) { return d; },
         [](tag_t object, tag_t other) { RM_replace_object_data(object, other); }},
        {"taken back by a rollback", false, [](tag_t d) { return d; },
         [](tag_t, tag_t) { OM_rollback_to_mark(OM_set_undo_mark()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Made anew for each case, since a case may delete or overwrite them. Neither is an input
        // of the chain, so the edit of a alone is what runs s1, s2 and s3.
        const tag_t d = CreatePlain(part, 5.0);
        const tag_t other = CreatePlain(part, 6.0);
        const tag_t object = c.object(d);
        bool found = false;
        // The entry must really have been stored, or the cases that expect it to be gone would
        // prove nothing.
        g_duringEvaluation[s1] = [&] { EXPECT_TRUE(UPDATE_cache_data(object, &kKind, std::make_shared<int>(7))); };
        g_duringEvaluation[s2] = [&] { c.change(object, other); };
        g_duringEvaluation[s3] = [&] { found = Ask(object) != nullptr; };
        EditAndUpdate();
        EXPECT_EQ(found, c.kept);
        // A case may have logged d or the other object; the next one starts from an empty log.
        UPDATE_clear_log();
    }
}

TEST_F(UpdateCache, AnEntryHandedOutOutlivesItsDrop) {
    std::weak_ptr<int> kept;
    g_duringEvaluation[s1] = [&] {
        auto datum = std::make_shared<int>(7);
        UPDATE_cache_data(a, &kKind, datum);
        kept = datum;
    };
    g_duringEvaluation[s2] = [&] {
        // This second owner is what keeps the datum alive once the cache lets go of it below. It
        // ends with the hook, so the weak pointer has expired after the update.
        std::shared_ptr<void> held = Ask(a);
        ASSERT_NE(held, nullptr);
        UPDATE_log_entity_changed(a);
        EXPECT_EQ(Ask(a), nullptr);
        EXPECT_FALSE(kept.expired());
        EXPECT_EQ(*std::static_pointer_cast<int>(held), 7);
    };
    EditAndUpdate();
    EXPECT_TRUE(kept.expired());
}

TEST_F(UpdateCache, NothingIsLeftWhenAnObjectRaises) {
    std::weak_ptr<int> kept;
    g_duringEvaluation[s1] = [&] {
        auto datum = std::make_shared<int>(7);
        UPDATE_cache_data(a, &kKind, datum);
        kept = datum;
    };
    g_duringEvaluation[s2] = [] { ERROR_raise(__FILE__, __LINE__, 4244, "The test stops the update here"); };
    // EditAndUpdate can't be used here: it expects an update without errors that reaches s3.
    SetPlain(a, 2.0);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(Ask(a), nullptr);
}

TEST_F(UpdateCache, AnObjectEvaluatedOnItsOwnSharesWithinThatEvaluationOnly) {
    std::weak_ptr<int> kept;
    bool keptDuring = false;
    g_duringEvaluation[s1] = [&] {
        auto datum = std::make_shared<int>(7);
        keptDuring = UPDATE_cache_data(a, &kKind, datum);
        kept = datum;
    };
    // Nothing was edited, so the value comes out unchanged, but the evaluation still runs s1's
    // hook. The entry is accepted although no UPDATE_do_update is under way.
    EXPECT_EQ(SO_evaluate(s1), SO_update_unchanged);
    EXPECT_TRUE(keptDuring);
    EXPECT_TRUE(kept.expired());
}

TEST_F(UpdateCache, AFullCacheLetsTheLeastRecentlyUsedEntryGo) {
    // The 200 elements have 200 different addresses and so serve as 200 kinds for one object. The
    // test needs a cache that holds fewer entries than that.
    static const char kinds[200] = {};
    bool first = false, second = false, last = false;
    g_duringEvaluation[s1] = [&] {
        // The loop variable must be a reference: a copy would not have the address of its element.
        for (const char& kind : kinds) {
            UPDATE_cache_data(a, &kind, std::make_shared<int>(1));
            (void)Ask(a, &kinds[0]);  // the first entry stays in use
        }
        // The first entry was asked for after every insertion and so was never the oldest in use.
        // The second was not touched after it was stored, and the last is the newest.
        first = Ask(a, &kinds[0]) != nullptr;
        second = Ask(a, &kinds[1]) != nullptr;
        last = Ask(a, &kinds[199]) != nullptr;
    };
    EditAndUpdate();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(last);
}

}  // namespace
