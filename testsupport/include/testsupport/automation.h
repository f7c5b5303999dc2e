// Automation tests (uses GoogleTest): the library started as the host starts it
// (LIBFIGUR_init_zwufun), a work part per test named after it, and journals: a
// body recorded into a journal in memory, and a journal replayed into a part.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/update.h"
#include "scriptor/journal.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"

namespace testsupport {

class AutomationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override {
        part = NewPart(::testing::UnitTest::GetInstance()->current_test_info()->name());
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
    }
    void TearDown() override {
        Orvo::SCRIPTOR::StopJournal();
        UPDATE_clear_log();
        EndUpdateProtection();
        if (PART_is_part_loaded(part)) PART_close(part);
    }

    // Update protection asked for and not yet ended by an update lasts into the
    // next test; an update that runs (here one that deletes a point made for
    // it) ends it.
    void EndUpdateProtection() {
        if (!JAUTL_UPDATE__ask_update_protection()) return;
        const tag_t owner = PART_is_part_loaded(part) ? part : NewPart("update_protection_end");
        const double origin[3] = {0, 0, 0};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(owner, origin, &point);
        UPDATE_log_entity_to_delete(point);
        UPDATE_do_update();
        if (owner != part) PART_close(owner);
    }

    tag_t part = NULL_TAG;
};

// The journal text of what the body does while a journal records into memory.
template <class F>
std::string Journaled(F&& body) {
    Orvo::SCRIPTOR::StartMemoryJournal();
    std::forward<F>(body)();
    Orvo::SCRIPTOR::StopJournal();
    return Orvo::SCRIPTOR::AskJournal()->Text();
}

// Replays the journal text into the part while a second journal records the
// replay; the result and the text of the second journal.
inline std::pair<Orvo::SCRIPTOR::ReplayResult, std::string> ReplayRecorded(const std::string& text, tag_t part) {
    const Orvo::SCRIPTOR::Journal journal = Orvo::SCRIPTOR::Journal::Parse(text, "recorded");
    Orvo::SCRIPTOR::StartMemoryJournal();
    Orvo::SCRIPTOR::ReplayResult result = Orvo::SCRIPTOR::Replay(journal, part);
    Orvo::SCRIPTOR::StopJournal();
    return {result, Orvo::SCRIPTOR::AskJournal()->Text()};
}

// The name under which update protection was asked for since the last update
// ("none" when it was not).
inline std::string UpdateProtectionName() {
    const char* name = JAUTL_UPDATE__ask_update_protection();
    return name ? name : "none";
}

// Runs each creator of `cases` with the part partly loaded, then fully loaded:
// the first asks for update protection under the case's name ("none": not at
// all), the second for none. Before the first and after each an update runs (the
// object `changed` is logged for it), which ends the protection: one asked before
// (by an earlier test, whose name would stand) does not hide the case's.
inline void ExpectUpdateProtection(tag_t part, tag_t changed,
                                   const std::vector<std::pair<std::function<int()>, std::string>>& cases) {
    UPDATE_log_entity_changed(changed);
    ASSERT_EQ(UPDATE_do_update(), 0);
    for (bool partly : {true, false}) {
        for (const auto& [create, name] : cases) {
            SCOPED_TRACE(name);
            PART_set_partially_loaded(part, partly);
            EXPECT_EQ(create(), 0);
            EXPECT_EQ(UpdateProtectionName(), partly ? name : "none");
            PART_set_partially_loaded(part, false);
            UPDATE_log_entity_changed(changed);
            ASSERT_EQ(UPDATE_do_update(), 0);
        }
    }
}

}  // namespace testsupport
