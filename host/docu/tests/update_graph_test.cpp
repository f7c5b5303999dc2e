// The update engine on random dependency graphs: after every edit the values must
// equal a from-scratch evaluation, every object must run at most once, and only
// dependants of the edited objects may run.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using namespace TestFamily;
using testsupport::CodeOf;
using testsupport::TempPath;

namespace {

// Builds plain roots and sums in a part, edits them and compares the engine with a model kept
// beside it. Graph repeats the inputs and offsets given to CreateSum, so Expected can work out
// values from the roots and Dependants can tell who may run. The other tests check stored values
// after an update that raises, and the log against sets that are copied at each undo mark. Random
// choices come from generators with fixed seeds, so a failing step can be repeated. Each test
// clears the log and closes its part at the end.
struct Graph {
    std::vector<tag_t> plain;  // roots
    std::vector<tag_t> smart;  // in creation order (parents before children)
    std::map<tag_t, std::vector<tag_t>> inputs;
    std::map<tag_t, double> offset;
};

// A tag without inputs is a root and gives its stored value; a sum is its offset plus its inputs,
// so offset 3 over roots 1 and 2 gives 6. The memo spares shared ancestors a second walk, but
// holds values and so must be new after each edit.
double Expected(const Graph& g, tag_t t, std::map<tag_t, double>& memo) {
    auto it = memo.find(t);
    if (it != memo.end()) return it->second;
    double v;
    if (g.inputs.count(t) == 0) {
        v = ValueOf(t);
    } else {
        v = g.offset.at(t);
        for (tag_t p : g.inputs.at(t)) v += Expected(g, p, memo);
    }
    memo[t] = v;
    return v;
}

// Objects that depend (transitively) on any of the seeds.
std::set<tag_t> Dependants(const Graph& g, const std::set<tag_t>& seeds) {
    std::set<tag_t> result;
    for (tag_t t : g.smart)  // creation order is a topological order
        for (tag_t p : g.inputs.at(t))
            if (seeds.count(p) || result.count(p)) {
                // One input that is a seed or already in the result is enough. As parents come
                // first, a single pass also finds indirect dependants: s1 reads the seed, s2 reads
                // s1.
                result.insert(t);
                break;
            }
    return result;
}

TEST(UpdateGraph, RandomGraphsMatchAFromScratchEvaluation) {
    Init();
    std::string name = TempPath("graph.prt");
    tag_t part = PART_create_part(name.c_str(), PART_UNITS_MM, nullptr);
    std::mt19937 rng(12345);
    Graph g;
    for (int i = 0; i < 8; ++i) g.plain.push_back(CreatePlain(part, i + 1.0));
    for (int i = 0; i < 150; ++i) {
        // The pool holds only objects that exist already, so no cycle can arise.
        std::vector<tag_t> pool = g.plain;
        pool.insert(pool.end(), g.smart.begin(), g.smart.end());
        int n = 1 + static_cast<int>(rng() % 3);
        std::vector<tag_t> in;
        for (int k = 0; k < n; ++k) {
            // Favour recent objects, so that chains grow deep.
            std::size_t span = std::min<std::size_t>(pool.size(), 20);
            // One draw in four takes any object, the others one of the last 20. With 30 in the
            // pool the latter gives places 29 down to 10.
            tag_t p = rng() % 4 == 0 ? pool[rng() % pool.size()] : pool[pool.size() - 1 - rng() % span];
            // A repeated draw is dropped, so a sum may get fewer than n inputs, but never none.
            if (std::find(in.begin(), in.end(), p) == in.end()) in.push_back(p);
        }
        double off = static_cast<double>(rng() % 7);
        tag_t t = CreateSum(part, in, off, SO_update_after_modeling);
        g.smart.push_back(t);
        g.inputs[t] = in;
        g.offset[t] = off;
    }
    Reset();
    ASSERT_EQ(UPDATE_do_update(), 0);
    for (int round = 0; round < 20; ++round) {
        std::map<tag_t, double> memo;
        for (tag_t t : g.smart)
            ASSERT_NEAR(ValueOf(t), Expected(g, t, memo), 1e-9) << "round " << round << " object " << t;
        // These counts belong to the update before this point: the initial one in round 0,
        // afterwards that of the previous round.
        for (const auto& [t, count] : g_evaluations) ASSERT_EQ(count, 1) << "object " << t << " ran more than once";
        // Edit one or two roots and check who runs.
        Reset();
        std::set<tag_t> seeds;
        // Even rounds edit one root, odd rounds two. The same root may be drawn twice; it then
        // rises by 1 and by 2 and is one seed. The steps are positive, so they can't cancel out.
        for (int k = 0; k < 1 + round % 2; ++k) {
            tag_t r = g.plain[rng() % g.plain.size()];
            SetPlain(r, ValueOf(r) + 1.0 + k);
            seeds.insert(r);
        }
        ASSERT_EQ(UPDATE_do_update(), 0);
        std::set<tag_t> allowed = Dependants(g, seeds);
        // Together with the equal sizes checked below, this shows that exactly the dependants ran.
        for (const auto& [t, count] : g_evaluations)
            EXPECT_TRUE(allowed.count(t)) << "object " << t << " ran without a changed ancestor";
        EXPECT_EQ(g_evaluations.size(), allowed.size());  // sums always change with a root
        // Parents ran before children.
        std::map<tag_t, std::size_t> position;
        for (std::size_t i = 0; i < g_order.size(); ++i) position[g_order[i]] = i;
        for (const auto& [t, pos] : position)
            for (tag_t p : g.inputs.at(t)) {
                // Roots and parents that were not evaluated have no place in the order. The test
                // also keeps the lookup below from inserting one.
                if (position.count(p)) {
                    EXPECT_LT(position[p], pos);
                }
            }
    }
    UPDATE_clear_log();
    PART_close(part);
}

// Memory exhausted at the end of a long chain and a wide fan: every object
// written before it comes back, the log is kept, and the next update completes.
TEST(UpdateGraph, ExceptionAfterManyWritesRestoresThemAll) {
    Init();
    std::string name = TempPath("rollback.prt");
    tag_t part = PART_create_part(name.c_str(), PART_UNITS_MM, nullptr);
    constexpr int kLength = 6000;
    tag_t factor = EXP_create_exp_tag(part, "f = 2");
    tag_t root = CreatePlain(part, 1.0);
    std::vector<tag_t> chain, fan;
    tag_t previous = root;
    for (int i = 0; i < kLength; ++i) {
        previous = CreateSum(part, {previous}, 1.0, SO_update_after_modeling);
        chain.push_back(previous);
        fan.push_back(CreateSum(part, {root, root}, 0.5, SO_update_after_modeling));
    }
    // Reads the end of the chain, so it can't be evaluated before all 6000 sums. Its first value
    // is 2 * 6001 = 12002.
    tag_t last = CreateScale(part, previous, factor, SO_update_after_modeling);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ASSERT_DOUBLE_EQ(ValueOf(last), 2.0 * (1.0 + kLength));

    SetPlain(root, 5.0);
    ASSERT_EQ(EXP_edit_exp_tag(factor, "14"), 0);
    // The exception leaves UPDATE_do_update instead of being counted in its result.
    EXPECT_EQ(CodeOf([] { UPDATE_do_update(); }), Orvo::Error::kOutOfMemoryCode);
    for (int i = 0; i < kLength; ++i) {
        // These are the values for root 1: the first sum is 2. Had its write stayed, it would be
        // 6.
        ASSERT_DOUBLE_EQ(ValueOf(chain[i]), 2.0 + i) << "chain object " << i;
        ASSERT_DOUBLE_EQ(ValueOf(fan[i]), 2.5) << "fan object " << i;  // the root counted twice
    }
    EXPECT_DOUBLE_EQ(ValueOf(last), 2.0 * (1.0 + kLength));
    // The root keeps its edited value 5 and its log entry, so the next update picks it up without
    // another SetPlain.
    EXPECT_TRUE(UPDATE_is_entity_logged(root));

    ASSERT_EQ(EXP_edit_exp_tag(factor, "2"), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    // The last sum is now 5 + 6000 = 6005, a fan object 5 + 5 + 0.5, and the scaled end 2 * 6005 =
    // 12010.
    EXPECT_DOUBLE_EQ(ValueOf(chain.back()), 5.0 + kLength);
    EXPECT_DOUBLE_EQ(ValueOf(fan.front()), 10.5);
    EXPECT_DOUBLE_EQ(ValueOf(last), 2.0 * (5.0 + kLength));
    UPDATE_clear_log();
    PART_close(part);
}

// Random edits of the log under nested undo marks, against a model of what the log
// must say: a rollback gives back the log as it was when the mark was set, a
// discard keeps everything.
TEST(UpdateGraph, TheLogFollowsRandomUndoMarks) {
    Init();
    UPDATE_clear_log();
    std::string name = TempPath("logmarks.prt");
    tag_t part = PART_create_part(name.c_str(), PART_UNITS_MM, nullptr);
    std::vector<tag_t> objects;
    for (int i = 0; i < 12; ++i) objects.push_back(CreatePlain(part, i));
    // What the log should answer for each object. It is copied whole when a mark is set, so a
    // rollback in the model is a plain assignment.
    struct State {
        std::set<tag_t> logged, deleting, deferred;
        std::map<tag_t, int> data;
    };
    State model;
    std::vector<std::pair<OM_undo_mark_t, State>> marks;
    std::mt19937 rng(777);
    for (int step = 0; step < 3000; ++step) {
        tag_t t = objects[rng() % objects.size()];
        switch (rng() % 11) {
        case 0:
            UPDATE_log_entity_to_update(t);
            model.logged.insert(t);
            break;
        case 1:
            UPDATE_log_entity_changed(t);
            model.logged.insert(t);
            break;
        case 2:
            UPDATE_log_entity_to_delete(t);
            model.deleting.insert(t);
            break;
        case 3:
            UPDATE_unlog_entity_from_delete(t);
            model.deleting.erase(t);
            break;
        case 4: {
            int value = static_cast<int>(rng() % 100);
            UPDATE_log_entity_int_app_data(t, 3, value);
            model.data[t] = value;
            // Application data also logs its object for update, and a later value replaces the
            // earlier one.
            model.logged.insert(t);
            break;
        }
        case 5:
            DUC_defer_object(t);
            model.deferred.insert(t);
            break;
        case 6:
            // Only an object that was deferred becomes logged when it is released; for others the
            // call changes nothing. The model must look before it erases, which the result of
            // erase does in one step.
            if (model.deferred.erase(t)) model.logged.insert(t);
            DUC_undefer_object(t);
            break;
        case 7:
            if (marks.size() < 6) marks.emplace_back(OM_set_undo_mark(), model);
            break;
        case 8:
        case 9:
            if (!marks.empty()) {
                // Any open mark may be ended, not just the innermost.
                std::size_t m = rng() % marks.size();
                if (rng() % 2) {
                    OM_rollback_to_mark(marks[m].first);
                    model = marks[m].second;
                } else {
                    OM_discard_undo_mark(marks[m].first);
                }
                // Ending mark m also ends those set after it, whether rolled back or discarded:
                // with five marks and m = 2, marks 0 and 1 remain.
                marks.resize(m);
            }
            break;
        case 10:
            if (rng() % 4 == 0) {
                // Deferred objects survive a cleared log, so the model leaves that set alone.
                UPDATE_clear_log();
                model.logged.clear();
                model.deleting.clear();
                model.data.clear();
            }
            break;
        }
        // All objects are compared after every step, so a call that disturbs another object fails
        // at the step that caused it.
        for (tag_t o : objects) {
            ASSERT_EQ(UPDATE_is_entity_logged(o), model.logged.count(o) != 0) << "step " << step << " object " << o;
            ASSERT_EQ(UPDATE_is_entity_logged_to_delete(o), model.deleting.count(o) != 0) << "step " << step;
            ASSERT_EQ(DUC_is_object_deferred(o), model.deferred.count(o) != 0) << "step " << step;
            int value = -1;
            bool has = UPDATE_ask_app_data(o, 3, &value);
            ASSERT_EQ(has, model.data.count(o) != 0) << "step " << step;
            if (has) {
                ASSERT_EQ(value, model.data[o]) << "step " << step;
            }
        }
    }
    if (!marks.empty()) OM_rollback_to_mark(marks.front().first);
    // Releasing a deferred object logs it, so the log is cleared only after this.
    for (tag_t o : objects) DUC_undefer_object(o);
    UPDATE_clear_log();
    PART_close(part);
}

}  // namespace
