// Curve lists and loops: loops and chains of part and kernel curves, the senses
// of a loop's curves, the ambiguity check and its routing exception, and the
// curve records of curve trimming.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "curves/conic_services.h"
#include "curves/curve_list.h"
#include "docu/routing.h"
#include "numera/vector.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/memory.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr double kTol = 1e-6;
constexpr double kPi = 3.141592653589793;

// The loops and chains of one call, freed at the end of the scope.
struct Loops {
    int status = -1;
    int n_loops = -1, n_chains = -1;
    cnode* loops = nullptr;
    cnode* chains = nullptr;
    ~Loops() {
        CRV_LST_free_curve_list(loops);
        CRV_LST_free_curve_list(chains);
    }
};

std::vector<tag_t> TagsOf(const cnode* head) {
    std::vector<tag_t> tags;
    for (const cnode* c = head->next; c; c = c->next) tags.push_back(c->eid);
    return tags;
}

std::vector<std::vector<tag_t>> ListOf(const cnode* list) {
    std::vector<std::vector<tag_t>> out;
    for (; list; list = list->next_list) out.push_back(TagsOf(list));
    return out;
}

// Expects the curves of the list, run in their senses, to follow one another:
// each ends where the next begins. In a loop the last ends where the first
// begins; a chain's run goes from its head's end to its head's start (the head
// keeps the ends of the chain as it was built, before its curves were reversed).
void ExpectRunsThrough(const cnode* head, double tol, bool loop = true) {
    int n = 0;
    tag_t* eids = nullptr;
    int* senses = nullptr;
    CRV_LST_get_eids_and_senses_in_loop(head, &n, &eids, &senses, tol);
    testsupport::HostBlock<tag_t> eid_owner(eids);
    testsupport::HostBlock<int> sense_owner(senses);
    ASSERT_EQ(n, CRV_LST_count_curves_in_loop(head));
    ASSERT_GT(n, 0);
    std::vector<const cnode*> curves;
    for (const cnode* c = head->next; c; c = c->next) curves.push_back(c);
    auto in = [&](int k) { return senses[k] > 0 ? curves[k]->start : curves[k]->end; };
    auto out = [&](int k) { return senses[k] > 0 ? curves[k]->end : curves[k]->start; };
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(eids[k], curves[k]->eid);
        ASSERT_TRUE(senses[k] == 1 || senses[k] == -1) << k;
        if (k + 1 < n || loop) {
            EXPECT_LE(Orvo::Math::Distance(out(k), in((k + 1) % n)), tol) << "between curve " << k << " and the next";
        }
    }
    if (!loop) {
        EXPECT_LE(Orvo::Math::Distance(in(0), head->end), tol) << "the chain's first curve";
        EXPECT_LE(Orvo::Math::Distance(out(n - 1), head->start), tol) << "the chain's last curve";
    }
}

class CurveLists : public testsupport::LibraryPartTest {
protected:
    tag_t Line(double x0, double y0, double x1, double y1, double z0 = 0, double z1 = 0) {
        const double c[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, c, &line);
        return line;
    }
    // An arc about (cx, cy) in the XY plane from angle a0 to a1.
    tag_t Arc(double cx, double cy, double r, double a0, double a1) {
        const double data[6] = {a0, a1, cx, cy, 0, r};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
    void Make(Loops& out, const std::vector<tag_t>& tags, bool check = true, double tol = kTol) {
        out.status = CRV_LST_make_loops(check, static_cast<int>(tags.size()), tags.data(), tol, &out.n_loops,
                                        &out.n_chains, &out.loops, &out.chains);
    }
};

TEST_F(CurveLists, ShuffledReversedTriangleIsOneLoopRunOnceRound) {
    const tag_t a = Line(0, 0, 4, 0), b = Line(0, 3, 4, 0) /* reversed */, c = Line(0, 3, 0, 0);
    testsupport::MemoryBalance balance;
    for (const std::vector<tag_t>& order : {std::vector<tag_t>{a, b, c}, {c, a, b}, {b, c, a}}) {
        Loops out;
        Make(out, order);
        ASSERT_EQ(out.status, CRV_LST_DONE);
        EXPECT_EQ(out.n_loops, 1);
        EXPECT_EQ(out.n_chains, 0);
        ASSERT_NE(out.loops, nullptr);
        EXPECT_EQ(out.chains, nullptr);
        const std::vector<tag_t> got = TagsOf(out.loops);
        EXPECT_EQ(std::set<tag_t>(got.begin(), got.end()), (std::set<tag_t>{a, b, c}));
        ExpectRunsThrough(out.loops, kTol);
        int n = 0;
        tag_t* eids = nullptr;
        CRV_LST_get_eids_in_loop(out.loops, &n, &eids);
        EXPECT_EQ(testsupport::TakeHostArray(eids, n), got);  // in chain order
    }
}

TEST_F(CurveLists, ClosedCurvesAreLoopsUnlessDegenerate) {
    const tag_t circle = Arc(10, 0, 2, 0, 2 * kPi);
    const tag_t tiny = Arc(20, 0, 5e-8, 0, 2 * kPi);
    const tag_t point_line = Line(1, 1, 1, 1);
    const tag_t open = Line(0, 0, 1, 0);
    // A full ellipse: neither line nor arc, kept for its parameter range.
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const double values[13] = {0, 2 * kPi, 0, 0, 0, 0, 0, 30, 0, 3, 2, 0, 1};
    tag_t ellipse = NULL_TAG;
    CONIC_create_in_part(part, 2, values, testsupport::NewMatrix(part, x, y), &ellipse);
    ASSERT_NE(tiny, NULL_TAG);
    ASSERT_NE(point_line, NULL_TAG);
    ASSERT_NE(ellipse, NULL_TAG);
    testsupport::MemoryBalance balance;
    Loops out;
    Make(out, {tiny, circle, point_line, open, circle /* repeated */, ellipse});
    ASSERT_EQ(out.status, CRV_LST_DONE);
    EXPECT_EQ(ListOf(out.loops), (std::vector<std::vector<tag_t>>{{ellipse}, {circle}}));
    EXPECT_EQ(ListOf(out.chains), (std::vector<std::vector<tag_t>>{{open}}));
    EXPECT_EQ(out.n_loops, 2);
    EXPECT_EQ(out.n_chains, 1);
    ExpectRunsThrough(out.loops, kTol);
}

TEST_F(CurveLists, ThreeCurvesAtOnePointAreAmbiguousUnlessTheCheckIsOff) {
    const tag_t a = Line(0, 0, 1, 0), b = Line(1, 0, 2, 1), c = Line(1, 0, 2, -1);
    testsupport::MemoryBalance balance;
    {
        Loops out;
        Make(out, {a, b, c}, true);
        EXPECT_EQ(out.status, CRV_LST_AMBIGUOUS);
        EXPECT_EQ(out.n_loops, 0);
        EXPECT_EQ(out.n_chains, 0);
        EXPECT_EQ(out.loops, nullptr);
        EXPECT_EQ(out.chains, nullptr);
    }
    {
        Loops out;
        Make(out, {a, b, c}, false);
        EXPECT_EQ(out.status, CRV_LST_DONE);
        EXPECT_EQ(out.n_loops, 0);
        EXPECT_EQ(out.n_chains, 2);
        // The third is pushed last, so it heads the list; the first two were joined
        // a then b and come back reversed.
        EXPECT_EQ(ListOf(out.chains), (std::vector<std::vector<tag_t>>{{c}, {b, a}}));
    }
    // The same where the curves end at the common point: another curve also meets
    // the end that joins.
    const tag_t endsB = Line(2, 1, 1, 0), endsC = Line(2, -1, 1, 0);
    Loops out;
    Make(out, {a, endsB, endsC}, true);
    EXPECT_EQ(out.status, CRV_LST_AMBIGUOUS);
    EXPECT_EQ(out.n_chains, 0);
    // And where the first curve starts there, so that the next joins start to start.
    const tag_t startsThere = Line(1, 0, 0, 0);
    Loops atStart;
    Make(atStart, {startsThere, b, c}, true);
    EXPECT_EQ(atStart.status, CRV_LST_AMBIGUOUS);

    // Each of the three among many curves that meet none of them (so that the
    // ends near an element are looked up cell by cell, not all visited).
    std::vector<tag_t> apart;
    for (int k = 0; k < 20; ++k) apart.push_back(Line(10 + k, 10, 10 + k, 11));
    for (std::vector<tag_t> tags : {std::vector<tag_t>{a, b, c}, {a, endsB, endsC}, {startsThere, b, c}}) {
        tags.insert(tags.end(), apart.begin(), apart.end());
        Loops many;
        Make(many, tags, true);
        EXPECT_EQ(many.status, CRV_LST_AMBIGUOUS) << "first curve " << tags[0] << ", second " << tags[1];
    }

    // A curve that closes a chain is ambiguous where a later curve meets either of
    // its ends.
    const tag_t up = Line(1, 0, 0, 1), closing = Line(0, 1, 0, 0), away = Line(0, 0, -1, -1);
    Loops closes;
    Make(closes, {a, up, closing, away}, true);
    EXPECT_EQ(closes.status, CRV_LST_AMBIGUOUS);
    EXPECT_EQ(closes.n_loops + closes.n_chains, 0);

    // A curve given again is used once, so its repeat is no third curve at the
    // point where the first two join.
    Loops repeated;
    Make(repeated, {a, b, a}, true);
    EXPECT_EQ(repeated.status, CRV_LST_DONE);
    EXPECT_EQ(ListOf(repeated.chains), (std::vector<std::vector<tag_t>>{{b, a}}));  // reversed, as above
}

TEST_F(CurveLists, RoutingGuideCurveSwitchesTheAmbiguityCheckOff) {
    const tag_t a = Line(0, 0, 1, 0), b = Line(1, 0, 2, 1), c = Line(1, 0, 2, -1);
    struct Guides : Orvo::Routing::ModuleRoot {
        tag_t guide;
        explicit Guides(tag_t g) : guide(g) {}
        bool IsGuideCurve(tag_t curve) const override { return curve == guide; }
    };
    Guides routing(a);
    Orvo::Part::SetRoutingModuleRoot(&routing);
    Loops guided, unguided, none;
    Make(guided, {a, b, c});
    Make(unguided, {b, a, c});
    // Without curves there is no first curve to ask about.
    none.status = CRV_LST_make_loops(1, 0, nullptr, kTol, &none.n_loops, &none.n_chains, &none.loops, &none.chains);
    Orvo::Part::SetRoutingModuleRoot(nullptr);
    EXPECT_EQ(none.status, CRV_LST_DONE);
    EXPECT_EQ(none.n_loops + none.n_chains, 0);
    EXPECT_EQ(guided.status, CRV_LST_DONE);
    EXPECT_EQ(guided.n_chains, 2);
    EXPECT_EQ(unguided.status, CRV_LST_AMBIGUOUS);
}

TEST_F(CurveLists, TwoArcsMeetingPairwiseTakeTheirSensesFromTheFirst) {
    // Both run counter-clockwise: the upper from angle 0 to pi, the lower from pi
    // to 2 pi; and a second pair where the lower runs the other way round.
    const tag_t upper = Arc(0, 0, 1, 0, kPi), lower = Arc(0, 0, 1, kPi, 2 * kPi);
    const tag_t upper2 = Arc(5, 0, 1, 0, kPi);
    const tag_t lower2 = Line(4, 0, 6, 0);  // start at start, end at end of upper2
    testsupport::MemoryBalance balance;
    for (const auto& pair : {std::vector<tag_t>{upper, lower}, {upper2, lower2}}) {
        Loops out;
        Make(out, pair);
        ASSERT_EQ(out.status, CRV_LST_DONE);
        ASSERT_EQ(out.n_loops, 1);
        EXPECT_EQ(out.n_chains, 0);
        ExpectRunsThrough(out.loops, kTol);
        int n = 0;
        tag_t* eids = nullptr;
        int* senses = nullptr;
        CRV_LST_get_eids_and_senses_in_loop(out.loops, &n, &eids, &senses, kTol);
        testsupport::HostBlock<tag_t> e(eids);
        testsupport::HostBlock<int> s(senses);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(senses[0], 1);  // no pair decides: the first curve is taken as run forwards
    }
}

// Two neighbours meeting at both ends: where start meets start and end meets end
// they run in opposite senses, where each starts at the other's end in the same
// sense; the one left unset takes its sense from the one set, whichever of the
// pair that is (forwards the first is set, backwards the second).
TEST_F(CurveLists, NeighboursMeetingAtBothEndsTakeTheirSenseFromTheOneSet) {
    const double A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {1, 1, 0}, D[3] = {0, 1, 0};
    struct Row {
        const double *p[3], *q[3];  // the curves' starts and ends, in chain order
        std::vector<int> senses;
    } rows[] = {
        // C-A, then A-B twice: the first pair sets both, the second the third's.
        {{C, A, A}, {A, B, B}, {1, 1, -1}},
        // A-B twice, then B-C: only the backward pass reaches the first.
        {{A, A, B}, {B, B, C}, {-1, 1, 1}},
        // A-B and B-A, then A-C: the backward pass gives the first the second's sense.
        {{A, B, A}, {B, A, C}, {1, 1, 1}},
        // C-A, A-B, B-A: the forward pass gives the third the second's sense.
        {{C, A, B}, {A, B, A}, {1, 1, 1}},
        // A-B, A-C, A-D, all from one point: each pair sets both its senses, the
        // second pair the middle one's afresh; the first pair, both set, is not
        // looked at again on the way back.
        {{A, A, A}, {B, C, D}, {-1, -1, 1}},
    };
    for (const Row& row : rows) {
        cnode head{}, curve[3]{};
        head.next = &curve[0];
        head.last = &curve[2];
        for (int k = 0; k < 3; ++k) {
            curve[k].eid = static_cast<tag_t>(k + 1);
            std::copy(row.p[k], row.p[k] + 3, curve[k].start);
            std::copy(row.q[k], row.q[k] + 3, curve[k].end);
            curve[k].next = k < 2 ? &curve[k + 1] : nullptr;
        }
        int n = 0;
        tag_t* eids = nullptr;
        int* senses = nullptr;
        CRV_LST_get_eids_and_senses_in_loop(&head, &n, &eids, &senses, kTol);
        SM_free(eids);
        EXPECT_EQ(testsupport::TakeHostArray(senses, n), row.senses);
    }
}

TEST_F(CurveLists, OpenChainComesBackReversedWithItsHeadPointsAsBuilt) {
    const tag_t a = Line(0, 0, 1, 0), b = Line(1, 0, 2, 0), c = Line(3, 0, 2, 0);
    Loops out;
    Make(out, {a, b, c});
    ASSERT_EQ(out.status, CRV_LST_DONE);
    ASSERT_EQ(out.n_chains, 1);
    EXPECT_EQ(TagsOf(out.chains), (std::vector<tag_t>{c, b, a}));
    EXPECT_EQ(out.chains->last->eid, a);
    // The head's ends keep the order in which the chain was built.
    EXPECT_DOUBLE_EQ(out.chains->start[0], 0.0);
    EXPECT_DOUBLE_EQ(out.chains->end[0], 3.0);
    // Senses of an open chain run along it too (the missing closing pair aside).
    int n = 0;
    tag_t* eids = nullptr;
    int* senses = nullptr;
    CRV_LST_get_eids_and_senses_in_loop(out.chains, &n, &eids, &senses, kTol);
    EXPECT_EQ(testsupport::TakeHostArray(senses, n), (std::vector<int>{1, -1, -1}));
    SM_free(eids);
}

// An element joins a chain at the chain's end it meets: in front of the chain's
// first curve where it meets the chain's start, behind the last where it meets the
// end, an element that is itself a chain turned round where it meets with the same
// kind of end (start at start, end at end); the chain's end point there moves to
// the element's other end. A chain that closes keeps its start, and its end becomes
// the start. Lines on the x axis from x0 to x1; the list order is the order out of
// the call (an open chain comes back reversed).
TEST_F(CurveLists, JoinsGrowTheChainAtTheEndTheyMeet) {
    struct Row {
        const char* what;
        std::vector<std::pair<double, double>> lines;
        std::vector<int> order;  // the lines, by position, in list order
        double start, end;       // the head's ends (x)
    } rows[] = {
        {"start at the chain's start", {{1, 2}, {1, 0}}, {0, 1}, 0, 2},
        {"start at the chain's end", {{0, 1}, {1, 2}}, {1, 0}, 0, 2},
        {"end at the chain's start", {{1, 2}, {0, 1}}, {0, 1}, 0, 2},
        {"end at the chain's end", {{0, 1}, {2, 1}}, {1, 0}, 0, 2},
        // The third line joins the second (the chain pushed last, met first); the
        // grown chain then meets the first at x = 1 with its start or end.
        {"grown chain's start at the start", {{1, 0}, {2, 3}, {1, 2}}, {0, 2, 1}, 3, 0},
        {"grown chain's start at the end", {{0, 1}, {2, 3}, {1, 2}}, {1, 2, 0}, 0, 3},
        {"grown chain's end at the start", {{1, 0}, {3, 2}, {1, 2}}, {0, 2, 1}, 3, 0},
        {"grown chain's end at the end", {{0, 1}, {3, 2}, {1, 2}}, {1, 2, 0}, 0, 3},
    };
    testsupport::MemoryBalance balance;
    for (const Row& row : rows) {
        std::vector<tag_t> tags;
        for (const auto& [x0, x1] : row.lines) tags.push_back(Line(x0, 0, x1, 0));
        Loops out;
        Make(out, tags);
        ASSERT_EQ(out.status, CRV_LST_DONE) << row.what;
        EXPECT_EQ(out.n_loops, 0) << row.what;
        ASSERT_EQ(out.n_chains, 1) << row.what;
        std::vector<tag_t> expected;
        for (int k : row.order) expected.push_back(tags[k]);
        EXPECT_EQ(TagsOf(out.chains), expected) << row.what;
        EXPECT_EQ(out.chains->last->eid, expected.back()) << row.what;
        EXPECT_DOUBLE_EQ(out.chains->start[0], row.start) << row.what;
        EXPECT_DOUBLE_EQ(out.chains->end[0], row.end) << row.what;
        ExpectRunsThrough(out.chains, kTol, false);
    }
    // A triangle closes at the third line: it goes in front, the loop's head keeps
    // the start of the chain and takes it as its end.
    const tag_t a = Line(0, 0, 1, 0), b = Line(1, 0, 0, 1), c = Line(0, 1, 0, 0);
    Loops triangle;
    Make(triangle, {a, b, c});
    ASSERT_EQ(triangle.status, CRV_LST_DONE);
    ASSERT_EQ(triangle.n_loops, 1);
    EXPECT_EQ(TagsOf(triangle.loops), (std::vector<tag_t>{c, a, b}));
    for (const double* p : {triangle.loops->start, triangle.loops->end}) {
        EXPECT_DOUBLE_EQ(p[0], 0.0);
        EXPECT_DOUBLE_EQ(p[1], 0.0);
    }
    ExpectRunsThrough(triangle.loops, kTol);
}

// An element both of whose ends meet one end of the chain (contact code 6) is
// appended and goes back to the chains: no curve is lost.
TEST_F(CurveLists, ElementWithBothEndsAtOneChainEndIsKept) {
    const double tol = 0.1;
    const tag_t a = Line(0, 0, 1, 0);
    const tag_t e = Line(0.92, 0, 1.08, 0);  // open (0.16 apart), both within 0.1 of a's end
    testsupport::MemoryBalance balance;
    Loops out;
    Make(out, {a, e}, false, tol);
    ASSERT_EQ(out.status, CRV_LST_DONE);
    EXPECT_EQ(out.n_loops, 0);
    ASSERT_EQ(out.n_chains, 1);
    const std::vector<tag_t> got = TagsOf(out.chains);
    EXPECT_EQ(std::set<tag_t>(got.begin(), got.end()), (std::set<tag_t>{a, e}));
    // Such a join is never ambiguous: a later curve meeting the element does not
    // fail the check.
    const tag_t f = Line(1.08, 0, 2, 0);
    Loops checked;
    Make(checked, {a, e, f}, true, tol);
    EXPECT_EQ(checked.status, CRV_LST_DONE);
}

// The grid of open ends and the walk over every chain and later curve give the
// same lists, counts and status. Lines between the points of a small lattice meet
// in every way: at points shared by many ends (ambiguous under the check), closing
// pairs, chains met at both ends, closed zero-length lines and repeated tags; the
// tolerances reach no neighbour, exactly one lattice step, beyond it, and every
// end.
TEST_F(CurveLists, IndexedSearchGivesTheListsOfTheWalk) {
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> coordinate(0, 3);
    std::vector<tag_t> lines;
    // Two layers, so that ends are told apart by their height too.
    for (int k = 0; k < 120; ++k)
        lines.push_back(Line(coordinate(random), coordinate(random), coordinate(random), coordinate(random),
                             coordinate(random) % 2, coordinate(random) % 2));
    // Lines far out make the cells wider than the lattice's step, so that cells
    // hold many ends.
    constexpr double kFar = 1e7;
    for (int k = 0; k < 20; ++k)
        lines.push_back(Line(kFar + coordinate(random), -kFar + coordinate(random), kFar + coordinate(random),
                             -kFar + coordinate(random)));
    lines.insert(lines.end(), lines.begin(), lines.begin() + 10);  // repeats
    using Orvo::WireFrame::LoopSearch;
    auto make = [&](Loops& out, LoopSearch search, bool check, double tol, const std::vector<tag_t>& tags) {
        out.status = Orvo::WireFrame::MakeLoopsOfPartCurves(search, check, static_cast<int>(tags.size()), tags.data(),
                                                            tol, &out.n_loops, &out.n_chains, &out.loops, &out.chains);
    };
    auto heads = [](const cnode* list) {
        std::vector<std::vector<double>> ends;
        for (; list; list = list->next_list)
            ends.push_back({list->start[0], list->start[1], list->start[2], list->end[0], list->end[1], list->end[2]});
        return ends;
    };
    testsupport::MemoryBalance balance;
    int ambiguous = 0, done = 0;
    for (int shuffle = 0; shuffle < 6; ++shuffle) {
        std::shuffle(lines.begin(), lines.end(), random);
        for (double tol : {0.0, kTol, 1.0, 1.5, 1e300})
            for (bool check : {false, true}) {
                // A subset small enough to be unambiguous now and then under the check.
                const std::vector<tag_t> tags(lines.begin(), lines.begin() + (check ? 8 : lines.size()));
                Loops walked, indexed;
                make(walked, LoopSearch::kWalk, check, tol, tags);
                make(indexed, LoopSearch::kIndexed, check, tol, tags);
                const std::string what = "tolerance " + std::to_string(tol) + (check ? " checked" : "");
                EXPECT_EQ(indexed.status, walked.status) << what;
                EXPECT_EQ(indexed.n_loops, walked.n_loops) << what;
                EXPECT_EQ(indexed.n_chains, walked.n_chains) << what;
                EXPECT_EQ(ListOf(indexed.loops), ListOf(walked.loops)) << what;
                EXPECT_EQ(ListOf(indexed.chains), ListOf(walked.chains)) << what;
                EXPECT_EQ(heads(indexed.chains), heads(walked.chains)) << what;
                (walked.status == CRV_LST_AMBIGUOUS ? ambiguous : done) += check;
            }
    }
    // Both answers of the check were compared.
    EXPECT_GT(ambiguous, 0);
    EXPECT_GT(done, 0);
}

// Ends within the tolerance meet wherever they lie: here far out on the negative
// side, the two ends on either side of a whole number (with a curve as far out as
// 2^20, the ends are looked up in cells one unit wide), among curves that meet
// neither.
TEST_F(CurveLists, EndsWithinTheToleranceMeetFarFromTheOrigin) {
    constexpr double kAt = -1e6, kGap = 4e-7;  // 2 gaps apart: within kTol
    const tag_t a = Line(0, kAt - 1, 0, kAt - kGap), b = Line(0, kAt + kGap, 0, kAt + 1);
    const tag_t far = Line(1048576, 0, 1048575, 0), apart = Line(5, 5, 6, 6);
    testsupport::MemoryBalance balance;
    Loops out;
    Make(out, {far, apart, a, b});
    ASSERT_EQ(out.status, CRV_LST_DONE);
    EXPECT_EQ(out.n_loops, 0);
    EXPECT_EQ(ListOf(out.chains), (std::vector<std::vector<tag_t>>{{b, a}, {apart}, {far}}));  // b joined behind a, reversed
}

TEST_F(CurveLists, ContactCodes) {
    // a: the element, b: the other; both ends within tolerance where marked.
    struct Case {
        double a0, a1, b0, b1;
        int code, for_senses;
    } cases[] = {
        {0, 1, 0, 5, 1, 1},  // start at start
        {0, 1, 5, 0, 2, 2},  // start at end
        {5, 1, 1, 9, 3, 3},  // end at start
        {5, 1, 9, 1, 4, 4},  // end at end
        {0, 1, 0, 1, 5, 5},  // start at start, end at end
        {0, 1, 1, 0, 5, 6},  // start at end, end at start
        {1, 1, 1, 9, 4, 4},  // start and end both at b's start: the sum of 1 and 3
        {0, 1, 7, 8, 0, 0},
    };
    for (const Case& k : cases) {
        cnode a{}, b{};
        a.start[0] = k.a0, a.end[0] = k.a1, b.start[0] = k.b0, b.end[0] = k.b1;
        EXPECT_EQ(CRV_LST_ask_end_contact(&a, &b, kTol), k.code) << k.a0 << " " << k.a1 << " " << k.b0;
        EXPECT_EQ(CRV_LST_ask_end_contact_for_senses(&a, &b, kTol), k.for_senses) << k.a0 << " " << k.a1;
    }
}

TEST_F(CurveLists, RefusesBadInputAndSkipsWhatIsNoCurve) {
    const tag_t a = Line(0, 0, 1, 0);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    testsupport::MemoryBalance balance;
    for (double tol : {-1.0, testsupport::kNaN, testsupport::kInf}) {
        Loops out;
        Make(out, {a}, true, tol);
        EXPECT_EQ(out.status, CRV_LST_BAD_INPUT) << tol;
        EXPECT_EQ(out.n_loops, 0);
        EXPECT_EQ(out.chains, nullptr);
    }
    Loops negative;
    negative.status = CRV_LST_make_loops(1, -1, &a, kTol, &negative.n_loops, &negative.n_chains, &negative.loops,
                                         &negative.chains);
    EXPECT_EQ(negative.status, CRV_LST_BAD_INPUT);
    Loops noTags;  // a count of curves without the curves
    noTags.status = CRV_LST_make_loops(1, 1, nullptr, kTol, &noTags.n_loops, &noTags.n_chains, &noTags.loops,
                                       &noTags.chains);
    EXPECT_EQ(noTags.status, CRV_LST_BAD_INPUT);
    // A missing output is refused; the others are cleared first all the same.
    Loops partial;
    partial.n_chains = 7;
    cnode marker{};
    cnode *loopsOut = &marker, *chainsOut = &marker;
    EXPECT_EQ(CRV_LST_make_loops(1, 1, &a, kTol, nullptr, &partial.n_chains, &loopsOut, &chainsOut),
              CRV_LST_BAD_INPUT);
    EXPECT_EQ(partial.n_chains, 0);
    EXPECT_EQ(loopsOut, nullptr);
    EXPECT_EQ(chainsOut, nullptr);
    partial.n_loops = 7;
    EXPECT_EQ(CRV_LST_make_loops_for_tk_curves(1, 0, nullptr, kTol, &partial.n_loops, nullptr, &partial.loops,
                                               &partial.chains),
              CRV_LST_BAD_INPUT);
    EXPECT_EQ(partial.n_loops, 0);
    // The same for a missing loop list and a missing chain list.
    partial.n_loops = partial.n_chains = 7;
    chainsOut = &marker;
    EXPECT_EQ(CRV_LST_make_loops(1, 1, &a, kTol, &partial.n_loops, &partial.n_chains, nullptr, &chainsOut),
              CRV_LST_BAD_INPUT);
    EXPECT_EQ(partial.n_loops + partial.n_chains, 0);
    EXPECT_EQ(chainsOut, nullptr);
    partial.n_loops = partial.n_chains = 7;
    loopsOut = &marker;
    EXPECT_EQ(CRV_LST_make_loops(1, 1, &a, kTol, &partial.n_loops, &partial.n_chains, &loopsOut, nullptr),
              CRV_LST_BAD_INPUT);
    EXPECT_EQ(partial.n_loops + partial.n_chains, 0);
    EXPECT_EQ(loopsOut, nullptr);
    Loops empty;
    Make(empty, {});
    EXPECT_EQ(empty.status, CRV_LST_DONE);
    EXPECT_EQ(empty.n_loops + empty.n_chains, 0);
    Loops skipped;
    Make(skipped, {matrix, NULL_TAG, a});
    EXPECT_EQ(skipped.status, CRV_LST_DONE);
    EXPECT_EQ(ListOf(skipped.chains), (std::vector<std::vector<tag_t>>{{a}}));
}

TEST_F(CurveLists, ListQueriesOfEmptyHeads) {
    int n = -1;
    tag_t* eids = reinterpret_cast<tag_t*>(&n);
    CRV_LST_get_eids_in_loop(nullptr, &n, &eids);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(eids, nullptr);
    cnode head{};
    int* senses = nullptr;
    CRV_LST_get_eids_and_senses_in_loop(&head, &n, &eids, &senses, kTol);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(senses, nullptr);
    EXPECT_EQ(CRV_LST_count_curves_in_loop(nullptr), 0);
    CRV_LST_reverse_list(nullptr);
    CRV_LST_free_curve_list(nullptr);
}

// A kernel segment from p to q (a degree-1 B-curve).
int KernelSegment(double px, double py, double qx, double qy) {
    double vertex[6] = {px, py, 0, qx, qy, 0};
    int mult[2] = {2, 2};
    double knot[2] = {0, 1};
    TK_BCURVE_sf_s sf{1, 2, 3, 0, vertex, 2, mult, knot, 0, 0};
    int curve = 0;
    EXPECT_EQ(TK_BCURVE_create(&sf, &curve), TK_ERROR_no_errors);
    return curve;
}

TEST_F(CurveLists, LoopsAndChainsOfKernelCurves) {
    const int a = KernelSegment(0, 0, 4, 0), b = KernelSegment(0, 3, 4, 0), c = KernelSegment(0, 3, 0, 0);
    TK_CIRCLE_sf_s circle_sf{{{{10, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1.0};
    int circle = 0;
    ASSERT_EQ(TK_CIRCLE_create(&circle_sf, &circle), TK_ERROR_no_errors);
    const int open = KernelSegment(20, 0, 21, 0);
    testsupport::MemoryBalance balance;
    const std::vector<int> tags = {a, circle, 0, open, b, c};
    Loops out;
    out.status = CRV_LST_make_loops_for_tk_curves(1, static_cast<int>(tags.size()), tags.data(), kTol, &out.n_loops,
                                                  &out.n_chains, &out.loops, &out.chains);
    ASSERT_EQ(out.status, CRV_LST_DONE);
    EXPECT_EQ(out.n_loops, 2);
    EXPECT_EQ(out.n_chains, 1);
    const auto loops = ListOf(out.loops);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(std::set<tag_t>(loops[0].begin(), loops[0].end()), (std::set<tag_t>{tag_t(a), tag_t(b), tag_t(c)}));
    EXPECT_EQ(loops[1], (std::vector<tag_t>{tag_t(circle)}));
    EXPECT_EQ(ListOf(out.chains), (std::vector<std::vector<tag_t>>{{tag_t(open)}}));
    // A curve's node holds the curve's own start and end, as does the head of a
    // chain of that one curve.
    for (const cnode* node : {static_cast<const cnode*>(out.chains->next), static_cast<const cnode*>(out.chains)}) {
        EXPECT_DOUBLE_EQ(node->start[0], 20.0);
        EXPECT_DOUBLE_EQ(node->end[0], 21.0);
    }
    ExpectRunsThrough(out.loops, kTol);
    // A kernel curve given twice is used twice.
    const int twice[2] = {circle, circle};
    Loops repeated;
    repeated.status = CRV_LST_make_loops_for_tk_curves(1, 2, twice, kTol, &repeated.n_loops, &repeated.n_chains,
                                                       &repeated.loops, &repeated.chains);
    EXPECT_EQ(repeated.status, CRV_LST_DONE);
    EXPECT_EQ(ListOf(repeated.loops), (std::vector<std::vector<tag_t>>{{tag_t(circle)}, {tag_t(circle)}}));
}

class CurveInfos : public testsupport::LibraryPartTest {};

TEST_F(CurveInfos, RecordsOwnTheirEvaluatorObjects) {
    const double ends[6] = {0, 0, 0, 3, 4, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    testsupport::MemoryBalance balance;

    CURVE_INFO* info = curve_info_initialize(line);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->eid, line);
    EXPECT_EQ(info->has_curve, 1);
    ASSERT_NE(info->curve, nullptr);
    EXPECT_EQ(info->curve->type, CALC_CURVE_LINE);
    EXPECT_NE(info->curve_def, nullptr);

    CURVE_INFO* copy = curve_info_copy(info);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->eid, line);
    EXPECT_EQ(copy->has_curve, 1);
    EXPECT_NE(copy->curve, info->curve);
    EXPECT_NE(copy->curve_def, info->curve_def);
    curve_info_free(&info);
    EXPECT_EQ(info, nullptr);
    // The copy outlives the original.
    double p[3];
    ASSERT_EQ(evcrve(copy->curve, 0, 1.0, p), 0);
    EXPECT_NEAR(p[0], 3.0, 1e-12);
    EXPECT_NEAR(p[1], 4.0, 1e-12);
    curve_info_free(&copy);

    CURVE_INFO* no_curve = curve_info_initialize(matrix);
    ASSERT_NE(no_curve, nullptr);
    EXPECT_EQ(no_curve->has_curve, 0);
    EXPECT_EQ(no_curve->curve, nullptr);
    EXPECT_EQ(no_curve->curve_def, nullptr);
    CURVE_INFO* no_curve_copy = curve_info_copy(no_curve);
    ASSERT_NE(no_curve_copy, nullptr);
    EXPECT_EQ(no_curve_copy->has_curve, 0);
    curve_info_free(&no_curve);
    curve_info_free(&no_curve_copy);

    CURVE_INFO* none = nullptr;
    curve_info_free(&none);
    curve_info_free(nullptr);
    EXPECT_EQ(curve_info_copy(nullptr), nullptr);
}

}  // namespace
