// Curve networks: crossings (every crossing of a pair, ends that meet, ends
// extended onto a curve), nodes, edges and loops of the typical networks,
// fractions over the knot range, growing a network curve by curve, snipping
// (a closed curve's closing edge gets the joined piece), the regular order of
// four-sided loops, the curve entities of the edges, deletion, and host memory.

#include "curve_network_fixture.h"

using namespace curvenetworkfixture;

namespace {

TEST_F(Networks, TypicalNetworksGiveTheirNodesEdgesAndLoops) {
    struct Case {
        const char* what;
        std::vector<CNCurveParent*> (*curves)();
        int nodes, edges;
        std::vector<std::size_t> loops;
    };
    const Case cases[] = {
        {"two crossing lines: four ends and the crossing",
         [] {
             return std::vector<CNCurveParent*>{Line({-1, 0, 0}, {1, 0, 0}), Line({0, -1, 0}, {0, 1, 0})};
         },
         5,
         4,
         {}},
        {"a square of four lines meeting at their ends: the first edge gives the cycle, the others are blocked",
         [] {
             return std::vector<CNCurveParent*>{Line({0, 0, 0}, {1, 0, 0}), Line({1, 0, 0}, {1, 1, 0}),
                                                Line({1, 1, 0}, {0, 1, 0}), Line({0, 1, 0}, {0, 0, 0})};
         },
         4,
         4,
         {4}},
        {"two squares sharing an edge: both squares and the six-edge outer loop",
         [] {
             return std::vector<CNCurveParent*>{Line({0, 0, 0}, {2, 0, 0}), Line({0, 1, 0}, {2, 1, 0}),
                                                Line({0, 0, 0}, {0, 1, 0}), Line({1, 0, 0}, {1, 1, 0}),
                                                Line({2, 0, 0}, {2, 1, 0})};
         },
         6,
         7,
         {4, 4, 6}},
        {"a line and an arch crossing it twice: the lens between the crossings",
         [] {
             return std::vector<CNCurveParent*>{Line({-2, 0, 0}, {2, 0, 0}),
                                                Cubic({-1, -1, 0}, {-0.5, 2, 0}, {0.5, 2, 0}, {1, -1, 0})};
         },
         6,
         6,
         {2}},
        {"a far curve listed between two that cross: the crossing is still found",
         [] {
             return std::vector<CNCurveParent*>{Line({10, -1, 0}, {10, 1, 0}), Line({20, 5, 0}, {22, 5, 0}),
                                                Line({9, 0, 0}, {11, 0, 0})};
         },
         7,
         5,
         {}},
        {"two crossing lines far up the y axis",
         [] {
             return std::vector<CNCurveParent*>{Line({-1, 100, 0}, {1, 100, 0}), Line({0, 99, 0}, {0, 101, 0})};
         },
         5,
         4,
         {}},
        {"a closed curve no other crosses: nothing", [] { return std::vector<CNCurveParent*>{Ring(3)}; }, 0, 0, {}},
        {"a closed curve crossed by a line: the two arcs and the four pieces of the line",
         [] {
             return std::vector<CNCurveParent*>{Ring(1), Line({-2, 0, 0}, {2, 0, 0})};
         },
         4,
         5,
         {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurveNetwork network;
        for (CNCurveParent* curve : c.curves()) network.AddCurve(curve, false);
        // Building again starts from an empty graph: the same network.
        for (int build = 0; build < 2; ++build) {
            network.BuildNetwork();
            EXPECT_EQ(network.GetNodeCount(), c.nodes);
            EXPECT_EQ(network.GetEdgeCount(), c.edges);
            EXPECT_EQ(LoopSizes(network), c.loops);
        }
    }
}

// Far from the origin (coordinates of 1e14, cells of the node lookup beyond
// the largest integer) the curves' shared ends are still one node each.
TEST_F(Networks, ASquareFarFromTheOriginIsOneLoop) {
    const double o = 1e14;
    CurveNetwork network;
    for (CNCurveParent* curve : {Line({o, o, 0}, {o + 8, o, 0}), Line({o + 8, o, 0}, {o + 8, o + 8, 0}),
                                 Line({o + 8, o + 8, 0}, {o, o + 8, 0}), Line({o, o + 8, 0}, {o, o, 0})})
        network.AddCurve(curve, false);
    network.BuildNetwork();
    EXPECT_EQ(network.GetNodeCount(), 4);
    EXPECT_EQ(network.GetEdgeCount(), 4);
    EXPECT_EQ(LoopSizes(network), std::vector<std::size_t>{4});
}

TEST_F(Networks, EveryCrossingOfAPairIsFoundWhereTheCurvesMeet) {
    // The arch crosses y = 0 where its polynomial vanishes: by the reference, on both curves.
    auto* line = Line({-2, 0, 0}, {2, 0, 0});
    auto* arch = Cubic({-1, -1, 0}, {-0.5, 2, 0}, {0.5, 2, 0}, {1, -1, 0});
    std::vector<double> t, u, x, y, z;
    int count = 0;
    EXPECT_EQ(line->CurveCurveIntersection(arch, &t, &u, &x, &y, &z, &count), 0);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        const double p[3] = {x[i], y[i], z[i]};
        EXPECT_LT(testsupport::DistanceToCurve(line->GetBspline(), p), 1e-6);
        EXPECT_LT(testsupport::DistanceToCurve(arch->GetBspline(), p), 1e-6);
        const std::array<double, 3> onLine = testsupport::ReferencePoint(line->GetBspline(), t[i]);
        const std::array<double, 3> onArch = testsupport::ReferencePoint(arch->GetBspline(), u[i]);
        EXPECT_LT(std::hypot(onLine[0] - x[i], onLine[1] - y[i]), 1e-6);
        EXPECT_LT(std::hypot(onArch[0] - x[i], onArch[1] - y[i]), 1e-6);
    }
    EXPECT_LT(x[0], x[1]) << "ordered along the first curve";
    // A line ending on the arch's end and crossing it on the way: the end, found
    // first, comes last, after the crossing.
    auto* toEnd = Line({-2, 0, 0}, {1, -1, 0});
    EXPECT_EQ(toEnd->CurveCurveIntersection(arch, &t, &u, &x, &y, &z, &count), 0);
    ASSERT_EQ(count, 2);
    for (const auto* v : {&t, &u, &x, &y, &z}) EXPECT_EQ(v->size(), 2u) << "outputs are emptied first";
    EXPECT_LT(t[0], t[1]);
    EXPECT_NEAR(t[1], toEnd->GetMaxParam(), 1e-9);
    EXPECT_NEAR(u[1], arch->GetMaxParam(), 1e-9);
    // A curve with itself gives nothing, and says 0 as ever; so does a curve of
    // another kind than the B-curve one.
    OtherKind other;
    for (CNCurve* with : {static_cast<CNCurve*>(line), static_cast<CNCurve*>(&other)}) {
        count = 1;
        EXPECT_EQ(line->CurveCurveIntersection(with, &t, &u, &x, &y, &z, &count), 0);
        EXPECT_EQ(count, 0);
        for (const auto* v : {&t, &u, &x, &y, &z}) EXPECT_TRUE(v->empty());
    }
    delete toEnd;
    delete line;
    delete arch;
}

TEST_F(Networks, CurvesAnswerTheirEdgeAndNodeAtAParameter) {
    CurveNetwork network;
    auto* line = Line({-1, 0, 0}, {1, 0, 0});
    network.AddCurve(line, false);
    network.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
    network.BuildNetwork();
    ASSERT_EQ(line->GetEdges().size(), 2u);  // [0, 0.5] and [0.5, 1]
    const double tol = network.GetNodeTolerance();
    struct Row {
        double t;
        int answer;  // -1 at a node, 1 inside an edge
        int edge;    // which of the line's edges
    };
    for (const Row& row : {Row{0.5, -1, -1}, Row{0.5 + 0.1 * tol, -1, -1}, Row{0.0, -1, -1}, Row{1.0, -1, -1},
                           Row{0.25, 1, 0}, Row{0.75, 1, 1}}) {
        SCOPED_TRACE(row.t);
        CNEdge* edge = reinterpret_cast<CNEdge*>(&network);  // must be overwritten
        EXPECT_EQ(line->GetEdgeWithParam(row.t, &edge, tol), row.answer);
        EXPECT_EQ(edge, row.edge < 0 ? nullptr : line->GetEdges()[row.edge]);
    }
    // On a closed curve the closing edge (its end parameters falling) holds what
    // lies beyond its ends, over the range's end; the other edge what lies between.
    {
        CurveNetwork crossed;
        auto* ring = Ring(1);
        crossed.AddCurve(ring, false);
        crossed.AddCurve(Line({-2, 0.1, 0}, {2, 0.1, 0}), false);
        crossed.BuildNetwork();
        ASSERT_EQ(ring->GetEdges().size(), 2u);
        const double period = ring->GetMaxParam() - ring->GetMinParam();
        for (CNEdge* e : ring->GetEdges()) {
            double t0 = 0, t1 = 0;
            e->GetEndpointParams(&t0, &t1);
            double middle = t0 + 0.5 * (t1 > t0 ? t1 - t0 : t1 - t0 + period);
            if (middle >= ring->GetMaxParam()) middle -= period;
            SCOPED_TRACE(middle);
            CNEdge* found = nullptr;
            EXPECT_EQ(ring->GetEdgeWithParam(middle, &found, tol), 1);
            EXPECT_EQ(found, e);
        }
    }
    // Removing an edge the curve does not have leaves its edges.
    line->RemoveEdge(network.GetCurves()[1]->GetEdges().front());
    EXPECT_EQ(line->GetEdges().size(), 2u);
    // The nearest end node of the curve's edges.
    CNNode* node = nullptr;
    ASSERT_TRUE(line->GetNodeWithParam(0.3, &node));
    double p[3];
    node->GetCoord(p);
    EXPECT_LT(Orvo::Math::Distance(p, Point3{0, 0, 0}.data()), 1e-9);
    ASSERT_TRUE(line->GetNodeWithParam(0.9, &node));
    node->GetCoord(p);
    EXPECT_LT(Orvo::Math::Distance(p, Point3{1, 0, 0}.data()), 1e-9);
    // The box of a curve holds its poles, no more.
    auto* arch = Cubic({-1, -1, 0.5}, {-0.5, 2, -3}, {0.5, 2.5, 0}, {4, -1, 2});
    double box[6] = {1e300, 1e300, 1e300, 1e300, 1e300, 1e300};  // whatever the array held
    arch->GetBox(box);
    const double expectedBox[6] = {-1, -1, -3, 4, 2.5, 2};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], expectedBox[k]) << k;
    double wide[6] = {-1e300, -1e300, -1e300, 1e300, 1e300, 1e300};  // beyond the poles
    arch->GetBox(wide);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(wide[k], expectedBox[k]) << k;
    delete arch;
    // A curve with no edges has neither.
    auto* ring = Ring(1);
    CNEdge* edge = nullptr;
    EXPECT_EQ(ring->GetEdgeWithParam(0.5, &edge, tol), 0);
    EXPECT_FALSE(ring->GetNodeWithParam(0.5, &node));
    EXPECT_EQ(node, nullptr);
    delete ring;
}

TEST_F(Networks, EndsThatMeetOrStopShortJoinTheOtherCurve) {
    const double lengthTol = EQ_ask_length_tolerance();
    {
        // Ends within the length tolerance of each other meet exactly there.
        CurveNetwork network;
        network.AddCurve(Line({0, 0, 0}, {1, 0, 0}), false);
        network.AddCurve(Line({1 + 0.3 * lengthTol, 0, 0}, {1, 1, 0}), false);
        network.BuildNetwork();
        EXPECT_EQ(network.GetNodeCount(), 3);
        EXPECT_EQ(network.GetEdgeCount(), 2);
    }
    {
        // Ends that meet do so at the two end parameters exactly, even where the
        // other curve's nearest point to the end lies inside it.
        std::unique_ptr<CNCurveParent> a(Line({0, 0, 0}, {1, 0, 0})),
            b(Line({1 + 0.5 * lengthTol, 0, 0}, {0.5 * lengthTol, 1, 0}, 2, 3));
        std::vector<double> ta, tb, x, y, z;
        int count = 0;
        a->CurveCurveIntersection(b.get(), &ta, &tb, &x, &y, &z, &count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(ta[0], 1.0);
        EXPECT_EQ(tb[0], 2.0);
    }
    {
        // A line stopping short of another, rising towards it (its end span reaches
        // farther): its end pole moves onto the other line, and the node with it.
        CurveNetwork network;
        network.AddCurve(Line({0, -1, 0.9}, {0, 1, 0.9}), false);
        auto* shortOne = Line({1, 0.5, 1.9}, {0.1, 0.5, 1.0});
        network.AddCurve(shortOne, false);
        network.BuildNetwork();
        EXPECT_EQ(network.GetNodeCount(), 4);
        EXPECT_EQ(network.GetEdgeCount(), 3);
        EXPECT_TRUE(HasNodeAt(network, {0, 0.5, 0.9}));
        double end[3];
        shortOne->EvalCurve3DPt(shortOne->GetMaxParam(), end);
        EXPECT_LT(Orvo::Math::Distance(end, Point3{0, 0.5, 0.9}.data()), 1e-9)
            << "the end pole did not move onto the other curve";
    }
    {
        // The same grown curve by curve: the node already at the short line's end follows it.
        CurveNetwork network;
        network.AddCurve(Line({1, 0.5, 0}, {0.1, 0.5, 0}), true);
        ASSERT_TRUE(HasNodeAt(network, {0.1, 0.5, 0}));
        network.AddCurve(Line({0, -1, 0}, {0, 1, 0}), true);
        EXPECT_EQ(network.GetNodeCount(), 4);
        EXPECT_EQ(network.GetEdgeCount(), 3);
        EXPECT_TRUE(HasNodeAt(network, {0, 0.5, 0}));
        EXPECT_FALSE(HasNodeAt(network, {0.1, 0.5, 0}));
    }
    {
        // Each end reaches over its own knot span: a start span of 0.2 and an end
        // span of 0.8, both 0.3 long along the line (end derivatives 1.5 and 0.375).
        const auto uneven = [] {
            return new CNCurveParent(testsupport::MakePolynomialCurve(
                4, {0, 0, 0, 0, 0.2, 1, 1, 1, 1}, {{0, 0, 0}, {0.1, 0, 0}, {0.5, 0, 0}, {0.9, 0, 0}, {1, 0, 0}}));
        };
        struct Row {
            double x;    // where a vertical line stands
            bool joins;  // the curve's end moves onto it
        };
        for (const Row& row : {Row{-0.25, true}, Row{-0.4, false}, Row{1.25, true}, Row{1.4, false}}) {
            SCOPED_TRACE(row.x);
            CurveNetwork network;
            network.AddCurve(uneven(), false);
            network.AddCurve(Line({row.x, -1, 0}, {row.x, 1, 0}), false);
            network.BuildNetwork();
            EXPECT_EQ(network.GetEdgeCount(), row.joins ? 3 : 2);
            EXPECT_EQ(HasNodeAt(network, {row.x, 0, 0}), row.joins);
        }
    }
    {
        // A node shared by ends a little apart stays where the first end put it when
        // a later curve crosses the second: only an end that moved takes its node along.
        CurveNetwork network;
        network.AddCurve(Line({0, 0, 0}, {1, 0, 0}), true);
        network.AddCurve(Line({1 + 0.3 * lengthTol, 0, 0}, {1, 1, 0}), true);
        ASSERT_TRUE(HasNodeAt(network, {1, 0, 0}, 0.01 * lengthTol));
        network.AddCurve(Line({0.5, 0.5, 0}, {2, 0.5, 0}), true);
        EXPECT_EQ(network.GetNodeCount(), 3 + 3);
        EXPECT_TRUE(HasNodeAt(network, {1, 0, 0}, 0.01 * lengthTol));
    }
    {
        // Pairs go in list order, whatever the curves' places: a line stopping short
        // of two others meets the one listed first (the farther) and is extended onto
        // it, so it then crosses the nearer one on its way: a node at each. Met the
        // other way round, it would be extended twice and keep no node at the nearer.
        CurveNetwork network;
        network.AddCurve(Line({0, 0, 0}, {1, 0, 0}), false);
        network.AddCurve(Line({1.4, -1, 0}, {1.4, 1, 0}), false);
        network.AddCurve(Line({1.2, -1, 0}, {1.2, 1, 0}), false);
        network.BuildNetwork();
        EXPECT_EQ(network.GetNodeCount(), 7);
        EXPECT_EQ(network.GetEdgeCount(), 6);
        EXPECT_TRUE(HasNodeAt(network, {1.2, 0, 0}));
        EXPECT_TRUE(HasNodeAt(network, {1.4, 0, 0}));
    }
    {
        // Farther than the end span: no crossing.
        CurveNetwork network;
        network.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
        network.AddCurve(Line({3, 0.5, 0}, {2, 0.5, 0}), false);
        network.BuildNetwork();
        EXPECT_EQ(network.GetNodeCount(), 4);
        EXPECT_EQ(network.GetEdgeCount(), 2);
    }
}

// A point of the walk at a node moves to it, and the next point is measured from
// there: (0.39, 0) is 0.09 from the curve's own point (0.3, 0) but 0.12 from the
// node (0.3, 0.08) it moved to, so it counts with a node tolerance of 0.1.
TEST_F(Networks, AWalkMeasuresFromTheNodeItsPointMovedTo) {
    CurveNetwork network;
    network.SetNodeTolerance(0.1);
    auto* stub = Line({0.3, 0.08, 0}, {0.3, 1, 0});
    network.AddCurve(stub, false);
    network.AddCurveEdges({}, stub);
    auto* line = Line({0, 0, 0}, {1, 0, 0});
    network.AddCurve(line, false);
    network.AddCurveEdges({0, 0.3, 0.39, 1}, line);
    EXPECT_EQ(line->GetEdges().size(), 3u);
    EXPECT_TRUE(HasNodeAt(network, {0.39, 0, 0}));
}

// An open curve's walk starts at its start only when the point at its first
// fraction lies farther than the tolerance from it, and ends at its end only when
// the point at its last fraction (the curve's, not the node's it moves to) lies
// farther than the tolerance from that.
TEST_F(Networks, AWalkReachesTheEndsOfAnOpenCurveOnlyFromFarther) {
    struct Row {
        const char* what;
        std::vector<double> fractions;
        bool stub;  // a node at (5.86, 0, 0), 0.09 from the point at 0.95
        std::vector<std::array<double, 2>> edges;
    };
    const Row rows[] = {
        {"first fraction near the start", {0.03, 1}, false, {{0.03, 1}}},
        {"first fraction farther", {0.3, 1}, false, {{0, 0.3}, {0.3, 1}}},
        {"last fraction near the end, its node farther", {0, 0.95}, true, {{0, 0.95}}},
        {"last fraction farther", {0, 0.7}, false, {{0, 0.7}, {0.7, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CurveNetwork network;
        network.SetNodeTolerance(0.1);
        if (row.stub) {
            auto* stub = Line({5.86, 0, 0}, {5.86, 1, 0});
            network.AddCurve(stub, false);
            network.AddCurveEdges({}, stub);
        }
        // Away from the origin, so that no point is measured from a zero by chance.
        auto* line = Line({5, 0, 0}, {6, 0, 0});
        network.AddCurve(line, false);
        network.AddCurveEdges(row.fractions, line);
        ASSERT_EQ(line->GetEdges().size(), row.edges.size());
        for (std::size_t i = 0; i < row.edges.size(); ++i) {
            double t0 = 0, t1 = 0;
            line->GetEdges()[i]->GetEndpointParams(&t0, &t1);
            EXPECT_NEAR(t0, row.edges[i][0], 1e-12) << i;
            EXPECT_NEAR(t1, row.edges[i][1], 1e-12) << i;
        }
    }
}

TEST_F(Networks, FractionsAreTakenOverTheKnotRange) {
    // Knot ranges that start far from 0: the crossing must be found where it is.
    CurveNetwork network;
    network.AddCurve(Line({-1, 0, 0}, {3, 0, 0}, 2.0, 5.0), false);
    network.AddCurve(Line({0, -1, 0}, {0, 1, 0}, -7.0, -6.0), false);
    network.BuildNetwork();
    EXPECT_EQ(network.GetNodeCount(), 5);
    EXPECT_TRUE(HasNodeAt(network, {0, 0, 0}));
    for (CNEdge* e : network.GetEdges()) {
        double t0 = 0, t1 = 0;
        e->GetEndpointParams(&t0, &t1);
        CNCurve* c = e->GetParentCurve();
        EXPECT_GE(std::min(t0, t1), c->GetMinParam());
        EXPECT_LE(std::max(t0, t1), c->GetMaxParam());
    }
}

TEST_F(Networks, NodeToleranceIsNeverBelowTheLengthTolerance) {
    CurveNetwork network;
    const double lengthTol = EQ_ask_length_tolerance();
    for (double value : {0.0, 0.1 * lengthTol, 5 * lengthTol}) {
        network.SetNodeTolerance(value);
        EXPECT_EQ(network.GetNodeTolerance(), std::max(value, lengthTol));
        EXPECT_EQ(network.GetGraph().GetNodeTolerance(), network.GetNodeTolerance()) << "not published";
    }
    // A value that is no finite number is refused and changes nothing.
    for (double value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(testsupport::CodeOf([&] { network.SetNodeTolerance(value); }), LEGACY_ERR_INVALID_INPUT) << value;
        EXPECT_EQ(network.GetNodeTolerance(), 5 * lengthTol) << value;
        EXPECT_EQ(network.GetGraph().GetNodeTolerance(), 5 * lengthTol) << value;
    }
}

TEST_F(Networks, GrowingCurveByCurveGivesTheBuiltNetwork) {
    // A grid of three by three lines, added one at a time, against the same built at once.
    const auto grid = [] {
        std::vector<CNCurveParent*> curves;
        for (int i = 0; i < 3; ++i) curves.push_back(Line({-0.5, double(i), 0}, {2.5, double(i), 0}));
        for (int i = 0; i < 3; ++i) curves.push_back(Line({double(i), -0.5, 0}, {double(i), 2.5, 0}));
        return curves;
    };
    CurveNetwork built, grown;
    for (CNCurveParent* c : grid()) built.AddCurve(c, false);
    built.BuildNetwork();
    for (CNCurveParent* c : grid()) grown.AddCurve(c, true);
    EXPECT_EQ(built.GetNodeCount(), 9 + 12);
    EXPECT_EQ(built.GetEdgeCount(), 2 * 3 * 4);
    EXPECT_EQ(grown.GetNodeCount(), built.GetNodeCount());
    EXPECT_EQ(grown.GetEdgeCount(), built.GetEdgeCount());
    std::vector<std::size_t> four(4, 4);
    EXPECT_EQ(LoopSizes(built), four);
    EXPECT_EQ(LoopSizes(grown), four);
    // A diagonal through two corners of a square: the loops at those corners are
    // found again, the two halves and the outer loop, as when built at once.
    const auto square = [] {
        return std::vector<CNCurveParent*>{Line({0, 0, 0}, {1, 0, 0}), Line({1, 0, 0}, {1, 1, 0}),
                                           Line({1, 1, 0}, {0, 1, 0}), Line({0, 1, 0}, {0, 0, 0}),
                                           Line({0, 0, 0}, {1, 1, 0})};
    };
    CurveNetwork builtSquare, grownSquare;
    for (CNCurveParent* c : square()) builtSquare.AddCurve(c, false);
    builtSquare.BuildNetwork();
    for (CNCurveParent* c : square()) grownSquare.AddCurve(c, true);
    EXPECT_EQ(LoopSizes(builtSquare), (std::vector<std::size_t>{3, 3, 4}));
    EXPECT_EQ(LoopSizes(grownSquare), LoopSizes(builtSquare));
}

// A curve grown through a node that is there already rebuilds the loops around
// that node: the square's loop, at both corners the diagonal meets, is made anew.
TEST_F(Networks, ACurveGrownThroughANodeRebuildsTheLoopsAroundIt) {
    CurveNetwork network;
    for (CNCurveParent* c : {Line({0, 0, 0}, {1, 0, 0}), Line({1, 0, 0}, {1, 1, 0}), Line({1, 1, 0}, {0, 1, 0}),
                             Line({0, 1, 0}, {0, 0, 0})})
        network.AddCurve(c, false);
    network.BuildNetwork();
    ASSERT_EQ(network.GetLoops().size(), 1u);
    const int square = network.GetLoops().front()->GetID();
    network.AddCurve(Line({0, 0, 0}, {1, 1, 0}), true);
    EXPECT_EQ(LoopSizes(network), (std::vector<std::size_t>{3, 3, 4}));
    for (CNLoop* l : network.GetLoops()) EXPECT_NE(l->GetID(), square) << "the old loop was kept";
}

// A curve grown across a closed curve that has no edges (no curve crossed it
// before) finds no edge of it at the crossings: the ring is left as it was.
TEST_F(Networks, ACurveGrownAcrossACurveWithoutEdgesLeavesIt) {
    CurveNetwork network;
    auto* ring = Ring(1);
    network.AddCurve(ring, true);
    ASSERT_TRUE(ring->GetEdges().empty());
    auto* line = Line({-2, 0, 0}, {2, 0, 0});
    network.AddCurve(line, true);
    EXPECT_TRUE(ring->GetEdges().empty());
    EXPECT_EQ(line->GetEdges().size(), 3u);
}

// A closed curve's closing edge runs from its last crossing over the end of the
// range to its first: a curve grown across it splits that edge, and one grown
// across another arc splits that arc, not the closing edge.
TEST_F(Networks, ACurveGrownAcrossARingSplitsTheArcItCrosses) {
    const auto curves = [] {
        return std::vector<CNCurveParent*>{Ring(1), Line({-2, 0.1, 0}, {2, 0.1, 0}), Line({-2, -0.3, 0}, {2, -0.3, 0}),
                                           Line({0.2, -2, 0}, {0.2, 2, 0})};
    };
    // The ring and the two crosswise lines built; the last line grown across them.
    CurveNetwork built, grown;
    for (CNCurveParent* c : curves()) built.AddCurve(c, false);
    built.BuildNetwork();
    const std::vector<CNCurveParent*> made = curves();
    for (int i = 0; i < 3; ++i) grown.AddCurve(made[i], false);
    grown.BuildNetwork();
    grown.AddCurve(made[3], true);
    ASSERT_EQ(built.GetCurves().front()->GetEdges().size(), 6u);
    EXPECT_EQ(grown.GetCurves().front()->GetEdges().size(), 6u);
    EXPECT_EQ(grown.GetNodeCount(), built.GetNodeCount());
    EXPECT_EQ(grown.GetEdgeCount(), built.GetEdgeCount());
    // Every edge of the ring runs between the nodes at its ends.
    for (CNEdge* e : grown.GetCurves().front()->GetEdges()) {
        double t0 = 0, t1 = 0, p[3], s[3];
        e->GetEndpointParams(&t0, &t1);
        grown.GetCurves().front()->EvalCurve3DPt(t0, p);
        dynamic_cast<CNNode*>(e->GetStartNode())->GetCoord(s);
        EXPECT_LT(Orvo::Math::Distance(p, s), 1e-6);
        grown.GetCurves().front()->EvalCurve3DPt(t1, p);
        dynamic_cast<CNNode*>(e->GetEndNode())->GetCoord(s);
        EXPECT_LT(Orvo::Math::Distance(p, s), 1e-6);
    }
}

TEST_F(Networks, ACurveAddedAcrossAnEdgeSplitsItInOrder) {
    // A line along x, crossed at 3/4 and then, grown, at 1/4 of its range [0, 4].
    CurveNetwork network;
    auto* line = Line({-1, 0, 0}, {3, 0, 0}, 0, 4);
    network.AddCurve(line, true);
    network.AddCurve(Line({2, -1, 0}, {2, 1, 0}), true);
    network.AddCurve(Line({0, -1, 0}, {0, 1, 0}), true);
    // The edge [0, 3] keeps its start and ends at the new node; the new edge [1, 3]
    // joins the line's edges, which stay sorted by their smaller end.
    const double expected[3][2] = {{0, 1}, {1, 3}, {3, 4}};
    ASSERT_EQ(line->GetEdges().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        double t0 = 0, t1 = 0;
        line->GetEdges()[i]->GetEndpointParams(&t0, &t1);
        EXPECT_NEAR(t0, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(t1, expected[i][1], 1e-9) << i;
        EXPECT_EQ(line->GetEdges()[i]->GetParentCurve(), line) << i;
        // Both parts of the split edge sample their own span again.
        CNEdge* e = line->GetEdges()[i];
        ASSERT_EQ(e->GetDataPointVectorSize(), CNEdge::kEdgeDataSamples) << i;
        EXPECT_NEAR(e->GetDataPoint(0)->coords[0][0], expected[i][0] - 1, 1e-9) << i;
        EXPECT_NEAR(e->GetDataPoint(CNEdge::kEdgeDataSamples - 1)->coords[0][0], expected[i][1] - 1, 1e-9) << i;
    }
    EXPECT_EQ(network.GetNodeCount(), 2 + 2 + 2 + 2);
    EXPECT_EQ(network.GetEdgeCount(), 3 + 2 + 2);
}

TEST_F(Networks, SnippingGivesEachEdgeACurveThatCoversIt) {
    // A ring crossed by two lines, and the lines: every edge its own curve.
    CurveNetwork network;
    auto* ring = Ring(1);
    network.AddCurve(ring, false);
    network.AddCurve(Line({-2, 0.1, 0}, {2, 0.1, 0}), false);
    network.AddCurve(Line({0.2, -2, 0}, {0.2, 2, 0}), false);
    network.BuildNetwork();
    const int edges = network.GetEdgeCount();
    ASSERT_EQ(ring->GetEdges().size(), 4u);
    BCURVE_DATA* original = BCEV_copy_bcurve_data(ring->GetBspline());
    network.SnipCurves();
    EXPECT_EQ(static_cast<int>(network.GetCurves().size()), edges);
    for (CNEdge* e : network.GetEdges()) {
        auto* curve = dynamic_cast<CNCurveParent*>(e->GetParentCurve());
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->GetEdges().size(), 1u);
        // The curve runs from one node of its edge to the other, and lies on the
        // curve it came from all along.
        double t0 = 0, t1 = 0, a[3], b[3], s[3], f[3];
        e->GetEndpointParams(&t0, &t1);
        curve->EvalCurve3DPt(t0, a);
        curve->EvalCurve3DPt(t1, b);
        dynamic_cast<CNNode*>(e->GetStartNode())->GetCoord(s);
        dynamic_cast<CNNode*>(e->GetEndNode())->GetCoord(f);
        EXPECT_LT(Orvo::Math::Distance(a, s), 1e-6);
        EXPECT_LT(Orvo::Math::Distance(b, f), 1e-6);
        // The curve is its edge's piece and no more: its range is the edge's.
        EXPECT_NEAR(std::min(t0, t1), curve->GetMinParam(), 1e-9);
        EXPECT_NEAR(std::max(t0, t1), curve->GetMaxParam(), 1e-9);
        if (curve->GetBspline()->pole_count > 4) {  // a piece of the ring
            for (int k = 0; k <= 10; ++k) {
                double p[3];
                curve->EvalCurve3DPt(curve->ParamOf(k / 10.0), p);
                EXPECT_LT(testsupport::DistanceToCurve(original, p), 1e-6);
            }
        }
    }
    ev0952(original);
    // A closing edge of no length (both ends at one parameter) is no piece: nothing is snipped.
    auto* ring2 = Ring(1);
    const double first = ring2->GetMinParam(), last = ring2->GetMaxParam(), mid = 0.5 * (first + last);
    CNEdge* e = network.GetEdges().front();
    CNCurve* parent = e->GetParentCurve();
    EXPECT_EQ(ring2->SnipCurve(mid, mid, e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(mid, mid + 0.5 * EQ_ask_number_tolerance(), e), nullptr);
    // Parameters not strictly inside the range: nothing either.
    EXPECT_EQ(ring2->SnipCurve(mid, ring2->GetMinParam(), e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(ring2->GetMinParam(), mid, e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(last, e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(ring2->GetMinParam(), e), nullptr);
    // A cut within rounding of an end leaves a piece too short to be a curve: nothing either.
    EXPECT_EQ(ring2->SnipCurve(ring2->GetMinParam() + 1e-13, e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(last - 1e-13, e), nullptr);
    EXPECT_EQ(e->GetParentCurve(), parent);
    EXPECT_EQ(ring2->GetMinParam(), first);
    EXPECT_EQ(ring2->GetMaxParam(), last);
    delete ring2;
    // The closing edge's snip keeps the part between the two parameters: one too
    // short to be a curve (far from 0, where rounding is coarser) snips nothing.
    // A curve whose ends do not meet has no piece over the range's end to join:
    // nothing is snipped from it either.
    struct Row {
        const char* what;
        CNCurveParent* curve;
        double a, b;
    };
    for (const Row& row : {Row{"a kept part of 5e-10 at 1000",
                               Cubic({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1000, 1001), 1000.5, 1000.5 + 5e-10},
                           Row{"ends apart", Line({0, 0, 0}, {1, 0, 0}), 0.3, 0.6}}) {
        SCOPED_TRACE(row.what);
        const double from = row.curve->GetMinParam(), to = row.curve->GetMaxParam();
        EXPECT_EQ(row.curve->SnipCurve(row.a, row.b, e), nullptr);
        EXPECT_EQ(row.curve->GetMinParam(), from);
        EXPECT_EQ(row.curve->GetMaxParam(), to);
        EXPECT_EQ(e->GetParentCurve(), parent);
        delete row.curve;
    }
}

TEST_F(Networks, FourSidedLoopsAreOrderedAsPatchBoundaries) {
    CurveNetwork network;
    network.AddCurve(Line({0, 0, 0}, {1, 0, 0}), false);
    network.AddCurve(Line({1, 1, 0}, {1, 0, 0}), false);
    network.AddCurve(Line({0, 1, 0}, {1, 1, 0}), false);
    network.AddCurve(Line({0, 0, 0}, {0, 1, 0}), false);
    network.BuildNetwork();
    network.RegulateEdgeDirections();
    ASSERT_EQ(network.GetLoops().size(), 1u);
    CNLoop* loop = network.GetLoops().front();
    ASSERT_EQ(loop->GetEdges().size(), 4u);
    // The edge sharing no node with the first is third; each edge starts where
    // the previous one (in its sense) ends, opposite edges run the same way.
    const auto expectRegular = [&](Edge* first, const char* order) {
        const std::vector<Edge*>& e = loop->GetEdges();
        const auto from = [&](int i) { return loop->GetEdgeSense(i) == 1 ? e[i]->GetStartNode() : e[i]->GetEndNode(); };
        const auto to = [&](int i) { return loop->GetEdgeSense(i) == 1 ? e[i]->GetEndNode() : e[i]->GetStartNode(); };
        ASSERT_EQ(e.size(), 4u) << order;
        EXPECT_EQ(e[0], first) << order;
        EXPECT_EQ(loop->GetEdgeSense(0), 1) << order;
        EXPECT_EQ(from(1), from(0)) << order;
        EXPECT_EQ(from(2), to(1)) << order;
        EXPECT_EQ(to(3), to(2)) << order;
        EXPECT_EQ(from(3), to(0)) << order;
    };
    expectRegular(loop->GetEdges().front(), "as detected");
    // Whichever edge comes first, and whichever way round the loop the others
    // follow, the order becomes regular.
    const std::vector<Edge*> cycle = loop->GetEdges();
    for (int first = 0; first < 4; ++first)
        for (int step : {1, 3}) {
            std::vector<Edge*> order;
            for (int k = 0; k < 4; ++k) order.push_back(cycle[(first + step * k) % 4]);
            loop->SetEdges(order);
            loop->SetEdgeSenses({-1, -1, -1, -1});
            network.RegulateEdgeDirections();
            expectRegular(order[0], (std::to_string(first) + (step == 1 ? " forwards" : " backwards")).c_str());
        }
    // A loop of another number of edges keeps its order, every sense 1.
    CurveNetwork triangle;
    triangle.AddCurve(Line({0, 0, 0}, {1, 0, 0}), false);
    triangle.AddCurve(Line({0, 1, 0}, {1, 0, 0}), false);
    triangle.AddCurve(Line({0, 1, 0}, {0, 0, 0}), false);
    triangle.BuildNetwork();
    ASSERT_EQ(triangle.GetLoops().size(), 1u);
    CNLoop* three = triangle.GetLoops().front();
    const std::vector<Edge*> order = three->GetEdges();
    three->SetEdgeSenses({-1, -1, -1});
    triangle.RegulateEdgeDirections();
    EXPECT_EQ(three->GetEdges(), order);
    EXPECT_EQ(three->GetEdgeSenses(), (std::vector<int>{1, 1, 1}));
}

}  // namespace
