// The graph of curve networks: inserting nodes, paths, splitting, what is
// intended to do nothing, and loop detection on a ring long enough that the
// search labels pass every value a marker could take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "legacy/curve_network_graph.h"
#include "legacy/older_curve_creators.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

using namespace Orvo::ModlUtils;

namespace {

// Nodes 0..n-1 joined in a chain (and closed into a ring when asked).
std::vector<Node*> Chain(Graph& g, int n, bool ring) {
    std::vector<Node*> nodes;
    for (int i = 0; i < n; ++i) {
        nodes.push_back(g.NewNode());
        g.InsertNode(nodes.back());
    }
    for (int i = 0; i + 1 < n; ++i) g.NewEdge(nodes[i], nodes[i + 1]);
    if (ring) g.NewEdge(nodes[n - 1], nodes[0]);
    return nodes;
}

TEST(CurveNetworkGraph, InsertingANodeOfATakenIdIsRefused) {
    Graph g;
    Node* a = g.NewNode();
    ASSERT_TRUE(g.InsertNode(a, 5));
    Node* b = g.NewNode();
    EXPECT_FALSE(g.InsertNode(b, 5));
    EXPECT_EQ(g.GetNodeCount(), 1);
    EXPECT_EQ(g.GetNode(5), a);
    ASSERT_TRUE(g.InsertNode(b));
    EXPECT_EQ(b->GetID(), 6) << "the next id follows the largest";
    EXPECT_FALSE(g.InsertNode(nullptr));
    EXPECT_FALSE(g.InsertNode(nullptr, 9));
    EXPECT_EQ(g.GetNodeCount(), 2);
    delete g.NewNode();
}

TEST(CurveNetworkGraph, TheSmallOperationsKeepTheirListsAndFields) {
    Graph g;
    // The next node id follows the largest id and never goes back.
    Node* five = g.NewNode();
    ASSERT_TRUE(g.InsertNode(five, 5));
    Node* two = g.NewNode();
    ASSERT_TRUE(g.InsertNode(two, 2));
    Node* next = g.NewNode();
    ASSERT_TRUE(g.InsertNode(next));
    EXPECT_EQ(next->GetID(), 6);
    // Edges by node id: none when either id is not in the graph.
    EXPECT_EQ(g.NewEdge(5, 9), nullptr);
    EXPECT_EQ(g.NewEdge(9, 5), nullptr);
    EXPECT_EQ(g.NewEdge(nullptr, five), nullptr);
    EXPECT_EQ(g.NewEdge(five, nullptr), nullptr);
    EXPECT_EQ(g.GetEdgeCount(), 0);
    Edge* e = g.NewEdge(5, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsDirty()) << "a new edge is dirty";
    Node *start = nullptr, *end = nullptr;
    e->GetNodes(&start, &end);
    EXPECT_EQ(start, five);
    EXPECT_EQ(end, two);
    EXPECT_EQ(five->GetIncidentEdges(), std::vector<Edge*>{e});
    EXPECT_EQ(two->GetIncidentEdges(), std::vector<Edge*>{e});
    Edge* f = g.NewEdge(2, 6);
    Edge* h = g.NewEdge(6, 5);
    // A new edge goes once, in front of the first occurrence of the given edge.
    Loop loop;
    loop.AppendEdge(e);
    loop.AppendEdge(f);
    loop.AppendEdge(f);
    loop.InsertEdge(h, f);
    EXPECT_EQ(loop.GetEdges(), (std::vector<Edge*>{e, h, f, f}));
    loop.InsertEdge(h, e);
    EXPECT_EQ(loop.GetEdges(), (std::vector<Edge*>{e, h, f, f})) << "put twice";
    Edge absent;
    loop.InsertEdge(&absent, &absent);
    EXPECT_EQ(loop.GetEdges(), (std::vector<Edge*>{e, h, f, f})) << "put before an edge the loop lacks";
    // Loops are equal with the same number of edges, each of the other's in this one.
    Loop same, fewer;
    for (Edge* x : {f, h, e, f}) same.AppendEdge(x);
    for (Edge* x : {e, h, f}) fewer.AppendEdge(x);
    EXPECT_TRUE(loop == same);
    EXPECT_FALSE(loop == fewer);
    EXPECT_FALSE(fewer == loop);
    // The other node: none for a node the edge does not join.
    EXPECT_EQ(e->GetOtherNode(five), two);
    EXPECT_EQ(e->GetOtherNode(two), five);
    EXPECT_EQ(e->GetOtherNode(next), nullptr);
    loop.DeleteEdge(f);
    EXPECT_EQ(loop.GetEdges(), (std::vector<Edge*>{e, h, f}));
    loop.Reset();
    EXPECT_TRUE(loop.GetEdges().empty());
    // An edge forgets its loops and its count together.
    e->AttachLoop(&loop);
    e->SetCount(1);
    e->ClearLoops();
    EXPECT_TRUE(e->GetIncidentLoops().empty());
    EXPECT_EQ(e->GetCount(), 0);
    // Cleared, the graph numbers from 0 again.
    g.Clear();
    EXPECT_EQ(g.GetNodeCount(), 0);
    EXPECT_EQ(g.GetEdgeCount(), 0);
    Node* a = g.NewNode();
    Node* b = g.NewNode();
    g.InsertNode(a);
    g.InsertNode(b);
    EXPECT_EQ(a->GetID(), 0);
    EXPECT_EQ(g.NewEdge(a, b)->GetID(), 0);
}

// The network kinds' lists skip entries of the plain kinds.
TEST(CurveNetworkGraph, TheNetworkKindsListsSkipOtherKinds) {
    CNGraph g;
    auto* cn = static_cast<CNNode*>(g.NewNode());
    g.InsertNode(cn);
    Node* plain = NodeCreator::Instance()->CreateNode();
    g.InsertNode(plain);
    double origin[3] = {1, 1, 1};
    cn->GetCoord(origin);
    EXPECT_EQ(origin[0], 0.0);
    EXPECT_EQ(origin[1], 0.0);
    EXPECT_EQ(origin[2], 0.0);
    auto* e = static_cast<CNEdge*>(g.NewEdge(cn, plain));
    EXPECT_EQ(g.GetAllCNNodes(), std::vector<CNNode*>{cn});
    EXPECT_EQ(e->GetCNNodes(), std::vector<CNNode*>{cn});
    EXPECT_EQ(cn->GetIncidentCNEdges(), std::vector<CNEdge*>{e});
    Loop* mixed = LoopCreator::Instance()->CreateLoop();
    mixed->AppendEdge(e);
    g.InsertLoop(mixed);
    Loop* own = g.NewLoop({e});
    g.InsertLoop(own);
    EXPECT_EQ(g.GetAllCNLoops(), std::vector<CNLoop*>{static_cast<CNLoop*>(own)});
    EXPECT_EQ(e->GetIncidentCNLoops(), std::vector<CNLoop*>{static_cast<CNLoop*>(own)});
    Edge plainEdge;
    own->AppendEdge(&plainEdge);
    EXPECT_EQ(static_cast<CNLoop*>(own)->GetCNEdges(), std::vector<CNEdge*>{e});
}

TEST(CurveNetworkGraph, PathsBetweenNodes) {
    Graph g;
    std::vector<Node*> n = Chain(g, 4, false);
    std::vector<Edge*> path;
    // Joined only through other nodes: the path alone, from b back to a.
    ASSERT_TRUE(g.FindPath(n[0], n[3], &path));
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path.front(), g.GetEdge(2));
    EXPECT_EQ(path.back(), g.GetEdge(0));
    // The two ends of one edge: that edge; a second edge joining them closes the path.
    ASSERT_TRUE(g.FindPath(n[0], n[1], &path));
    EXPECT_EQ(path, std::vector<Edge*>{g.GetEdge(0)});
    Edge* second = g.NewEdge(n[0], n[1]);
    ASSERT_TRUE(g.FindPath(n[0], n[1], &path));
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[1], path[0] == second ? g.GetEdge(0) : second);
    EXPECT_FALSE(g.FindPath(n[0], n[0], &path));
    EXPECT_FALSE(g.FindPath(n[0], nullptr, &path));
    EXPECT_FALSE(g.FindPath(nullptr, n[0], &path));
    // A node of another component, labelled by an earlier search, is still not reached.
    std::vector<Node*> other = Chain(g, 2, false);
    ASSERT_TRUE(g.FindPath(other[0], other[1], &path));
    EXPECT_FALSE(g.FindPath(n[0], other[1], &path));
}

// The search stops at the edge that meets its far end: the front node's later
// edges keep their free flag.
TEST(CurveNetworkGraph, TheSearchStopsWhereItMeetsItsEnd) {
    Graph g;
    std::vector<Node*> n = Chain(g, 2, false);  // edge 0: n0 - n1
    Node* c = g.NewNode();
    g.InsertNode(c);
    Edge* later = g.NewEdge(n[0], c);
    std::vector<Edge*> path;
    ASSERT_TRUE(g.FindPath(n[0], n[1], &path));
    EXPECT_EQ(path, std::vector<Edge*>{g.GetEdge(0)});
    EXPECT_EQ(later->GetFlag(), 0);
}

// An edge that starts and ends at one node (a closed curve met once) has no
// other node: the searches pass it by, and the loop beside it is found.
TEST(CurveNetworkGraph, AnEdgeFromANodeToItselfIsPassedBy) {
    CNGraph g;
    std::vector<Node*> n = Chain(g, 4, true);
    // Loose ends at the node's neighbours put the square's edges at n0 ahead
    // of the edge at n0 in the detection's order, so that it is not yet blocked
    // when the searches around them pass n0.
    for (Node* neighbour : {n[1], n[3]})
        for (int k = 0; k < 2; ++k) {
            Node* loose = g.NewNode();
            g.InsertNode(loose);
            g.NewEdge(neighbour, loose);
        }
    Edge* self = g.NewEdge(n[0], n[0]);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->GetOtherNode(n[0]), nullptr);
    g.GenerateLoops();
    ASSERT_EQ(g.GetLoopCount(), 1);
    EXPECT_EQ(g.GetAllLoops().front()->GetEdges().size(), 4u);
    EXPECT_TRUE(self->GetIncidentLoops().empty());
    std::vector<Edge*> path;
    ASSERT_TRUE(g.FindPath(n[0], n[2], &path));
    EXPECT_EQ(path.size(), 2u);
}

TEST(CurveNetworkGraph, SplittingNodesAndEdges) {
    Graph g;
    std::vector<Node*> n = Chain(g, 3, false);
    Node* middle = n[1];
    Edge* left = g.GetEdge(0);
    Edge* right = g.GetEdge(1);
    // Lists that do not cover the node's edges: nothing.
    EXPECT_EQ(g.SplitNode(middle, {left}, {}), nullptr);
    EXPECT_EQ(g.SplitNode(middle, {left}, {left}), nullptr);
    Chain(g, 2, false);  // edge 2, at no node of the chain above
    EXPECT_EQ(g.SplitNode(middle, {left}, {g.GetEdge(2)}), nullptr);
    EXPECT_EQ(g.GetNodeCount(), 5);
    EXPECT_EQ(middle->GetIncidentEdges().size(), 2u);
    EXPECT_EQ(right->GetStartNode(), middle);
    Node* split = g.SplitNode(middle, {left}, {right});
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(g.GetNodeCount(), 6);
    EXPECT_EQ(g.GetNode(split->GetID()), split);
    EXPECT_EQ(right->GetStartNode(), split);
    EXPECT_EQ(right->GetEndNode(), n[2]);
    EXPECT_EQ(middle->GetIncidentEdges(), std::vector<Edge*>{left});
    // An edge split at a new node: it ends there, a new edge runs on.
    Edge* made = nullptr;
    Node* at = g.SplitEdge(left, &made);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(left->GetEndNode(), at);
    EXPECT_EQ(made->GetStartNode(), at);
    EXPECT_EQ(made->GetEndNode(), middle);
    EXPECT_EQ(g.GetEdgeCount(), 4);
    EXPECT_EQ(middle->GetIncidentEdges(), std::vector<Edge*>{made}) << "the old end forgets the split edge";
    // At a given node: 1, and the node is inserted.
    Node* given = g.NewNode();
    EXPECT_EQ(g.SplitEdge(made, given, nullptr), 1);
    EXPECT_EQ(g.GetNode(given->GetID()), given);
    EXPECT_EQ(made->GetEndNode(), given);
    // An edge from a node to itself, split: it still starts there, and the new
    // edge comes back to it.
    Node* pivot = g.NewNode();
    g.InsertNode(pivot);
    Edge* self = g.NewEdge(pivot, pivot);
    Edge* back = nullptr;
    Node* far = g.SplitEdge(self, &back);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(self->GetStartNode(), pivot);
    EXPECT_EQ(back->GetEndNode(), pivot);
    EXPECT_EQ(pivot->GetIncidentEdges(), (std::vector<Edge*>{self, back}));
    EXPECT_EQ(far->GetIncidentEdges(), (std::vector<Edge*>{self, back}));
    // The split edge enters the update set, with or without loops.
    CNGraph open;
    Chain(open, 2, false);
    open.GenerateLoops();
    ASSERT_TRUE(open.GetUpdateSet().empty());
    Edge* piece = nullptr;
    ASSERT_NE(open.SplitEdge(open.GetEdge(0), &piece), nullptr);
    EXPECT_EQ(open.GetUpdateSet().count(open.GetEdge(0)), 1u);
    EXPECT_EQ(open.GetUpdateSet().count(piece), 1u);
}

TEST(CurveNetworkGraph, EditsPutTheirEdgesIntoTheUpdateSet) {
    // Loop detection looks only at the update set: a triangle made edge by edge
    // is found; splitting a node off it and joining it back is found again.
    CNGraph g;
    std::vector<Node*> n = Chain(g, 3, true);
    g.TopoUpdate();
    ASSERT_EQ(g.GetLoopCount(), 1);
    EXPECT_EQ(g.GetAllLoops().front()->GetID(), 0);
    Edge* e2 = g.GetEdge(2);  // from n[2] to n[0]
    Node* split = g.SplitNode(n[0], {g.GetEdge(0)}, {e2});
    ASSERT_NE(split, nullptr);
    g.TopoUpdate();
    EXPECT_EQ(g.GetLoopCount(), 0);
    Edge* join = g.NewEdge(split, n[0]);
    ASSERT_NE(join, nullptr);
    g.TopoUpdate();
    ASSERT_EQ(g.GetLoopCount(), 1);
    EXPECT_EQ(g.GetAllLoops().front()->GetEdges().size(), 4u);
    EXPECT_EQ(g.GetAllLoops().front()->GetID(), 1) << "loop ids go on from the last";
    // A moved edge enters the update set even when it had no loop.
    CNGraph chain;
    std::vector<Node*> c = Chain(chain, 3, false);
    chain.GenerateLoops();
    ASSERT_TRUE(chain.GetUpdateSet().empty());
    ASSERT_NE(chain.SplitNode(c[1], {chain.GetEdge(0)}, {chain.GetEdge(1)}), nullptr);
    EXPECT_EQ(chain.GetUpdateSet().count(chain.GetEdge(1)), 1u);
    EXPECT_EQ(chain.GetUpdateSet().count(chain.GetEdge(0)), 0u);
    // The loops at a node are found again after they are deleted.
    g.UpdateLoops(split);
    ASSERT_EQ(g.GetLoopCount(), 1);
    EXPECT_EQ(g.GetAllLoops().front()->GetEdges().size(), 4u);
    // A stale flag is no block: the update starts from cleared flags.
    join->SetFlag(10002);
    g.UpdateLoops(join);
    EXPECT_EQ(g.GetLoopCount(), 1);
    // Regenerated loops are numbered from 0 again.
    g.GenerateLoops();
    ASSERT_EQ(g.GetLoopCount(), 1);
    EXPECT_EQ(g.GetAllLoops().front()->GetID(), 0);
    // A loop of the graph is removed (1), another is not (0).
    Loop* loop = g.GetAllLoops().front();
    EXPECT_EQ(g.RemoveLoop(loop), 1);
    EXPECT_EQ(g.RemoveLoop(loop), 0);
    EXPECT_EQ(g.GetLoopCount(), 0);
}

TEST(CurveNetworkGraph, WhatIsMeantToDoNothingDoesNothing) {
    Graph g;
    std::vector<Node*> n = Chain(g, 3, true);
    Edge* e = g.GetEdge(0);
    Node* node = nullptr;
    EXPECT_EQ(g.CollapseEdge(e), 0);
    EXPECT_EQ(g.CollapseEdge(e, &node), 0);
    EXPECT_EQ(g.GetEdgeCount(), 3);
    // Deleting nothing changes nothing.
    g.DeleteEdge(nullptr, true);
    g.DeleteNode(nullptr, true);
    g.DeleteLoop(nullptr);
    EXPECT_EQ(g.GetEdgeCount(), 3);
    EXPECT_EQ(g.GetNodeCount(), 3);
    g.GenerateLoops();  // the plain graph detects no loops
    EXPECT_EQ(g.GetLoopCount(), 0);
    CNNode cn;
    EXPECT_FALSE(cn.GetLocked());
    // A node of no graph takes its coordinates all the same.
    const double p[3] = {1, 2, 3};
    cn.SetCoord(p);
    double q[3] = {0, 0, 0};
    cn.GetCoord(q);
    EXPECT_EQ(std::vector<double>(q, q + 3), std::vector<double>(p, p + 3));
}

TEST(CurveNetworkGraph, DeletingAnEdgeDeletesItsLoopsAndMayDropItsNodes) {
    CNGraph g;
    Chain(g, 4, true);
    g.GenerateLoops();
    ASSERT_EQ(g.GetLoopCount(), 1);
    // An edge or a node of another graph is not removed, even under an id in use here.
    {
        Graph other;
        std::vector<Node*> c = Chain(other, 2, false);
        const int edges = g.GetEdgeCount(), nodes = g.GetNodeCount();
        ASSERT_NE(g.GetEdge(other.GetEdge(0)->GetID()), nullptr);
        ASSERT_NE(g.GetNode(c[0]->GetID()), nullptr);
        EXPECT_EQ(g.RemoveEdge(other.GetEdge(0), true), 0);
        EXPECT_EQ(g.RemoveNode(c[0], true), 0);
        EXPECT_EQ(g.GetEdgeCount(), edges);
        EXPECT_EQ(g.GetNodeCount(), nodes);
        EXPECT_NE(g.GetEdge(0), nullptr);
        EXPECT_NE(g.GetNode(0), nullptr);
        EXPECT_EQ(other.GetEdgeCount(), 1);
        EXPECT_EQ(other.GetNodeCount(), 2);
    }
    EXPECT_EQ(g.RemoveEdge(0, true), 1);
    EXPECT_EQ(g.GetLoopCount(), 0);
    EXPECT_EQ(g.GetNodeCount(), 4) << "both nodes keep another edge";
    EXPECT_EQ(g.RemoveEdge(1, true), 1);
    EXPECT_EQ(g.GetNodeCount(), 3) << "a node left without edges goes with the flag";
    EXPECT_EQ(g.RemoveEdge(1, true), 0);
    // A removed node leaves the id map.
    Node* node = g.GetNode(3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(g.RemoveNode(node, false), 1);
    EXPECT_EQ(g.GetNode(3), nullptr);
    EXPECT_EQ(g.RemoveNode(3, false), 0);
    // A node with an edge from itself to itself goes with both its edges.
    {
        Graph selfish;
        std::vector<Node*> c = Chain(selfish, 2, false);
        ASSERT_NE(selfish.NewEdge(c[0], c[0]), nullptr);
        EXPECT_EQ(selfish.RemoveNode(c[0], true), 1);
        EXPECT_EQ(selfish.GetEdgeCount(), 0);
        EXPECT_EQ(selfish.GetNodeCount(), 0) << "the neighbour left without edges goes with the flag";
        // An edge from a node to itself, removed with the flag, takes the node once.
        Node* lone = selfish.NewNode();
        ASSERT_TRUE(selfish.InsertNode(lone));
        EXPECT_EQ(selfish.RemoveEdge(selfish.NewEdge(lone, lone), true), 1);
        EXPECT_EQ(selfish.GetNodeCount(), 0);
    }
    // A loop that holds an edge twice is attached to it once, and leaves it
    // without loops when it goes.
    {
        Graph twice;
        std::vector<Node*> c = Chain(twice, 2, false);
        Edge* edge = twice.GetEdge(0);
        Loop* loop = twice.NewLoop({edge, edge});
        twice.InsertLoop(loop);
        EXPECT_EQ(edge->GetIncidentLoops(), std::vector<Loop*>{loop});
        EXPECT_EQ(twice.RemoveLoop(loop), 1);
        EXPECT_TRUE(edge->GetIncidentLoops().empty());
    }
    // A node removed with the flag takes the neighbours its edges leave alone;
    // without it, they stay.
    for (bool drop : {true, false}) {
        Graph star;
        std::vector<Node*> c = Chain(star, 3, false);  // c0 - c1 - c2
        Node* leaf = star.NewNode();
        star.InsertNode(leaf);
        star.NewEdge(c[1], leaf);
        Node* tied = star.NewNode();
        star.InsertNode(tied);
        star.NewEdge(c[2], tied);
        EXPECT_EQ(star.RemoveNode(c[1], drop), 1);
        EXPECT_EQ(star.GetNodeCount(), drop ? 2 : 4) << drop;
        EXPECT_EQ(star.GetEdgeCount(), 1) << drop;
        EXPECT_NE(star.GetNode(c[2]->GetID()), nullptr) << "a node with an edge left stays";
    }
}

TEST(CurveNetworkGraph, MarkingEdgesSparesMarkersUnlessAsked) {
    CNGraph g;
    Chain(g, 4, false);  // three edges
    struct Row {
        bool resetBlocked, resetPath;
        int label, path, blocked;  // the three edges' flags afterwards
    };
    for (const Row& r : {Row{false, false, 7, kPathFlag, kBlockedFlag}, Row{true, false, 7, kPathFlag, 7},
                         Row{false, true, 7, 7, kBlockedFlag}, Row{true, true, 7, 7, 7}}) {
        g.GetEdge(0)->SetFlag(3);
        g.GetEdge(1)->SetFlag(kPathFlag);
        g.GetEdge(2)->SetFlag(kBlockedFlag);
        g.MarkAllEdges(7, r.resetBlocked, r.resetPath);
        EXPECT_EQ(g.GetEdge(0)->GetFlag(), r.label);
        EXPECT_EQ(g.GetEdge(1)->GetFlag(), r.path);
        EXPECT_EQ(g.GetEdge(2)->GetFlag(), r.blocked);
    }
    g.MarkAllNodes(4);
    for (Node* n : g.GetAllNodes()) EXPECT_EQ(n->GetFlag(), 4);
}

TEST(CurveNetworkGraph, DetectionGivesNoEdgeMoreThanTwoLoops) {
    // Three paths of two edges between the ends of one edge, like three pages
    // sharing their spine: the spine takes two loops, never three.
    CNGraph g;
    Node* a = g.NewNode();
    Node* b = g.NewNode();
    g.InsertNode(a);
    g.InsertNode(b);
    Edge* spine = g.NewEdge(a, b);
    for (int page = 0; page < 3; ++page) {
        Node* c = g.NewNode();
        g.InsertNode(c);
        g.NewEdge(a, c);
        g.NewEdge(c, b);
    }
    g.GenerateLoops();
    EXPECT_EQ(spine->GetIncidentLoops().size(), 2u);
    for (Edge* e : g.GetAllEdges()) EXPECT_LE(e->GetIncidentLoops().size(), 2u) << e->GetID();
}

// An edge that has two loops already is blocked for the searches: a new edge
// whose shortest way round runs over it still finds the longer way that does not.
TEST(CurveNetworkGraph, EdgesWithTwoLoopsAreNotSearched) {
    CNGraph g;
    const auto node = [&] {
        Node* n = g.NewNode();
        g.InsertNode(n);
        return n;
    };
    // X-Y with two triangles on it (and the quad round them): every edge full.
    Node *x = node(), *y = node(), *m1 = node(), *m2 = node();
    Edge* spine = g.NewEdge(x, y);
    g.NewEdge(x, m1);
    g.NewEdge(m1, y);
    g.NewEdge(x, m2);
    g.NewEdge(m2, y);
    g.GenerateLoops();
    ASSERT_EQ(spine->GetIncidentLoops().size(), 2u);
    for (Edge* e : g.GetAllEdges()) ASSERT_EQ(e->GetIncidentLoops().size(), 2u) << e->GetID();
    // P-Q, tied to X and Y, with a way X-W-Y beside the full ones.
    Node *p = node(), *q = node(), *w = node();
    Edge* px = g.NewEdge(p, x);
    g.NewEdge(y, q);
    g.NewEdge(x, w);
    g.NewEdge(w, y);
    Edge* pq = g.NewEdge(p, q);
    g.TopoUpdate();
    ASSERT_EQ(pq->GetIncidentLoops().size(), 1u);
    EXPECT_EQ(pq->GetIncidentLoops().front()->GetEdges().size(), 5u);
    EXPECT_EQ(px->GetIncidentLoops().size(), 1u);
    EXPECT_EQ(spine->GetIncidentLoops().size(), 2u);
    // Detection leaves no marker behind, blocked edges included.
    for (Edge* e : g.GetAllEdges()) EXPECT_EQ(e->GetFlag(), 0) << e->GetID();
}

// A square's loop: the path found from the first edge's end back to its
// start, then that edge, which closes it.
TEST(CurveNetworkGraph, ALoopRunsAlongItsPathFromTheFarEndThenTheClosingEdge) {
    CNGraph g;
    Chain(g, 4, true);  // edges 0: n0-n1, 1: n1-n2, 2: n2-n3, 3: n3-n0
    g.GenerateLoops();
    ASSERT_EQ(g.GetLoopCount(), 1);
    const std::vector<Edge*> expected = {g.GetEdge(1), g.GetEdge(2), g.GetEdge(3), g.GetEdge(0)};
    EXPECT_EQ(g.GetAllLoops().front()->GetEdges(), expected);
}

// Two squares side by side: their loops and the outline. With the second
// square's loop and the outline deleted, the searches around the freed edges
// find the first square's cycle again; that candidate equals the loop of its
// first edge and is dropped, so the second square and the outline come back.
TEST(CurveNetworkGraph, ACandidateEqualToALoopOfItsFirstEdgeIsDropped) {
    CNGraph g;
    std::vector<Node*> n = Chain(g, 6, true);  // n0 .. n5 around
    Edge* shared = g.NewEdge(n[1], n[4]);      // squares n0 n1 n4 n5 and n1 n2 n3 n4
    g.GenerateLoops();
    ASSERT_EQ(g.GetLoopCount(), 3);
    Loop* first = nullptr;
    for (Loop* l : g.GetAllLoops()) {
        const std::vector<Edge*>& edges = l->GetEdges();
        if (edges.size() == 4 && std::count(edges.begin(), edges.end(), g.GetEdge(0))) first = l;
    }
    ASSERT_NE(first, nullptr);
    const std::vector<Loop*> all = g.GetAllLoops();
    for (Loop* l : all)
        if (l != first) g.RemoveLoop(l);
    ASSERT_EQ(g.GetLoopCount(), 1);
    g.TopoUpdate();
    EXPECT_EQ(g.GetLoopCount(), 3);
    EXPECT_EQ(shared->GetIncidentLoops().size(), 2u);
    const std::vector<Loop*> loops = g.GetAllLoops();
    for (std::size_t i = 0; i < loops.size(); ++i)
        for (std::size_t j = i + 1; j < loops.size(); ++j) EXPECT_FALSE(*loops[i] == *loops[j]) << i << " " << j;
}

TEST(CurveNetworkGraph, CandidatesBesideAnOldLoopGoFirstEvenWhenLonger) {
    // A square with its loop; then, in one update, a triangle U-V-W and a quad
    // U-V-X-Y sharing U-V, tied to the square by U-A and V-C. The counts are taken
    // when detection begins, so the six-edge path A-B-C-V-W-U touches edges that
    // had one loop and is taken in the first pass; triangle and quad follow in the
    // second, and the five-edge outline W-U-Y-X-V of fresh edges finds V-W and W-U
    // full.
    CNGraph g;
    const auto node = [&] {
        Node* n = g.NewNode();
        g.InsertNode(n);
        return n;
    };
    Node *a = node(), *b = node(), *c = node(), *d = node();
    Edge* ab = g.NewEdge(a, b);
    Edge* bc = g.NewEdge(b, c);
    g.NewEdge(c, d);
    g.NewEdge(d, a);
    g.TopoUpdate();
    ASSERT_EQ(g.GetLoopCount(), 1);
    Node *u = node(), *v = node(), *w = node(), *x = node(), *y = node();
    g.NewEdge(u, v);
    g.NewEdge(v, w);
    Edge* wu = g.NewEdge(w, u);
    g.NewEdge(v, x);
    g.NewEdge(x, y);
    g.NewEdge(y, u);
    g.NewEdge(u, a);
    g.NewEdge(v, c);
    g.TopoUpdate();
    std::vector<std::size_t> sizes;
    for (Loop* l : g.GetAllLoops()) sizes.push_back(l->GetEdges().size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 4, 4, 6}));
    EXPECT_EQ(ab->GetIncidentLoops().size(), 2u);
    EXPECT_EQ(bc->GetIncidentLoops().size(), 2u);
    EXPECT_EQ(wu->GetIncidentLoops().size(), 2u);
}

TEST(CurveNetworkGraph, ALoopKeepsTheSurfaceSetTwice) {
    testsupport::MemoryBalance balance;
    auto* loop = new CNLoop;
    BSURF_DATA* s = testsupport::MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                             {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}});
    loop->SetSurface(s);
    loop->SetSurface(s);                            // the same record: kept, not freed
    loop->SetSurface(testsupport::CopySurface(s));  // another: the first is freed
    delete loop;
}

// The node lookup finds a node strictly within the tolerance wherever it
// lies, also where the coordinates in tolerance units pass the largest
// integer (1e14 over a tolerance of 1e-8, and beyond any range), and never
// one beyond it. A tolerance that is no positive finite number is refused
// and the held one kept (the lookup's cells would have no size).
TEST(CurveNetworkGraph, NodesAreFoundFarFromTheOriginAndTheToleranceIsPositive) {
    CNGraph g;
    g.SetNodeTolerance(1e-8);
    const double far[][3] = {{0.5, -2, 3}, {1e14, -1e14, 1e14}, {1e300, 1e300, -1e300}, {-1e14, 0, 2e13}};
    std::vector<CNNode*> nodes;
    for (const auto& p : far) {
        auto* n = static_cast<CNNode*>(g.NewNode());
        ASSERT_TRUE(g.InsertNode(n));
        n->SetCoord(p);
        nodes.push_back(n);
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        EXPECT_EQ(g.FindNode(far[k]), nodes[k]) << k;
        // One coordinate moved beyond the tolerance (by a few units of its last place out there).
        const double off[3] = {far[k][0], far[k][1], far[k][2] + std::max(1.0, std::fabs(far[k][2]) * 1e-15)};
        EXPECT_EQ(g.FindNode(off), nullptr) << k;
    }
    const double nowhere[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(g.FindNode(nowhere), nullptr);
    for (double value : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(testsupport::CodeOf([&] { g.SetNodeTolerance(value); }), LEGACY_ERR_INVALID_INPUT) << value;
        EXPECT_EQ(g.GetNodeTolerance(), 1e-8) << value;
    }
    EXPECT_EQ(g.FindNode(far[1]), nodes[1]) << "the lookup kept";
    // A cleared graph finds nothing.
    g.Clear();
    for (const auto& p : far) EXPECT_EQ(g.FindNode(p), nullptr);
}

// A node moved into the next cell of the lookup and then deleted is found
// nowhere, neither where it went nor where it was.
TEST(CurveNetworkGraph, AMovedNodeThatIsDeletedIsFoundNowhere) {
    CNGraph g;
    g.SetNodeTolerance(1.0);
    auto* n = static_cast<CNNode*>(g.NewNode());
    ASSERT_TRUE(g.InsertNode(n));
    const double was[3] = {0.5, 0.5, 0.5}, now[3] = {1.5, 0.5, 0.5};
    n->SetCoord(was);
    n->SetCoord(now);
    EXPECT_EQ(g.FindNode(was), nullptr);
    EXPECT_EQ(g.FindNode(now), n);
    EXPECT_EQ(g.RemoveNode(n, false), 1);
    EXPECT_EQ(g.FindNode(now), nullptr);
    EXPECT_EQ(g.FindNode(was), nullptr);
}

// The nearest node strictly within the tolerance, by brute force.
CNNode* Nearest(const CNGraph& g, const double p[3]) {
    CNNode* nearest = nullptr;
    double best = g.GetNodeTolerance();
    for (CNNode* n : g.GetAllCNNodes()) {
        double q[3];
        n->GetCoord(q);
        const double d = std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
        if (d < best) best = d, nearest = n;
    }
    return nearest;
}

// The lookup answers as a search of every node would: about nodes spaced a
// little over the tolerance apart, at offsets up to just inside and just
// beyond it along each axis and diagonally (across the lookup's cell borders),
// at a tolerance below and above 1, after nodes moved and were deleted.
TEST(CurveNetworkGraph, FindNodeAnswersAsASearchOfEveryNode) {
    CNGraph g;
    std::vector<CNNode*> nodes;
    for (int k = 0; k < 27; ++k) {
        auto* n = static_cast<CNNode*>(g.NewNode());
        ASSERT_TRUE(g.InsertNode(n));
        nodes.push_back(n);
    }
    const auto place = [&](double spacing) {
        for (int k = 0; k < 27; ++k) {
            // A 3 x 3 x 3 lattice, each node nudged off it by its own amount.
            const double p[3] = {spacing * (k % 3) + 0.013 * k, spacing * (k / 3 % 3) - 0.007 * k,
                                 spacing * (k / 9) + 0.003 * k};
            nodes[k]->SetCoord(p);
        }
    };
    const auto check = [&](const char* what) {
        const double t = g.GetNodeTolerance();
        const double offsets[] = {-1.02, -0.98, -0.6, 0.0, 0.45, 0.98, 1.02};
        for (CNNode* n : g.GetAllCNNodes()) {
            double c[3];
            n->GetCoord(c);
            for (int axis = 0; axis < 4; ++axis)
                for (double o : offsets) {
                    double p[3] = {c[0], c[1], c[2]};
                    for (int a = 0; a < 3; ++a)
                        if (axis == a || axis == 3) p[a] += o * t / (axis == 3 ? std::sqrt(3.0) : 1.0);
                    ASSERT_EQ(g.FindNode(p), Nearest(g, p)) << what << ": axis " << axis << " offset " << o;
                }
        }
    };
    g.SetNodeTolerance(0.1);
    place(0.13);
    check("tolerance 0.1");
    g.SetNodeTolerance(4.0);
    place(5.0);
    check("tolerance 4");
    g.SetNodeTolerance(0.1);  // the nodes filed again in the smaller cells
    check("tolerance 0.1 again");
    place(0.13);  // every node moved back beside its neighbours
    check("moved back");
    for (int k : {4, 13, 22}) g.DeleteNode(nodes[k], false);
    check("three deleted");
}

// More than 10,001 nodes dequeued by one search: labels pass 10001 and 10002.
TEST(CurveNetworkGraph, ARingOfMoreThanTenThousandNodesIsOneLoop) {
    CNGraph g;
    constexpr int kNodes = 10050;
    Chain(g, kNodes, true);
    g.GenerateLoops();
    ASSERT_EQ(g.GetLoopCount(), 1);
    EXPECT_EQ(g.GetAllLoops().front()->GetEdges().size(), static_cast<std::size_t>(kNodes));
    for (Edge* e : g.GetAllEdges()) EXPECT_EQ(e->GetFlag(), 0);
}

}  // namespace
