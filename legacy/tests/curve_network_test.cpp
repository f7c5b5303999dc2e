// Curve networks: crossings (every crossing of a pair, ends that meet, ends
// extended onto a curve), nodes, edges and loops of the typical networks,
// fractions over the knot range, growing a network curve by curve, snipping
// (a closed curve's closing edge gets the joined piece), the regular order of
// four-sided loops, the curve entities of the edges, deletion, and host memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "calculus/fit_records.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "bedrock/om.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "legacy/curve_network.h"
#include "legacy/older_curve_creators.h"
#include "numera/tol.h"
#include "numera/types.h"
#include "numera/vector.h"
#include "show/display_changes.h"
#include "show/display_objects.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

using Orvo::Math::Point3;
using namespace Orvo::ModlUtils;

namespace {

// A cubic of four poles over the knot range [k0, k1].
CNCurveParent* Cubic(Point3 p0, Point3 p1, Point3 p2, Point3 p3, double k0 = 0, double k1 = 1) {
    return new CNCurveParent(testsupport::MakePolynomialCurve(4, {k0, k0, k0, k0, k1, k1, k1, k1}, {p0, p1, p2, p3}));
}

// A straight cubic from p to q.
CNCurveParent* Line(Point3 p, Point3 q, double k0 = 0, double k1 = 1) {
    const auto at = [&](double s) {
        return Point3{p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), p.z + s * (q.z - p.z)};
    };
    return Cubic(p, at(1.0 / 3), at(2.0 / 3), q, k0, k1);
}

// A closed (periodic) cubic round the origin of radius about r in the plane z = 0.
CNCurveParent* Ring(double r) {
    BCURVE_DATA* raw = BCEV_alloc_bcurve_data(8, 4, 1);
    std::vector<double> pw;
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * M_PI * i / 8;
        pw.insert(pw.end(), {r * std::cos(a), r * std::sin(a), 0.0, 1.0});
    }
    em0952(pw.data(), raw);
    raw->pole_count = 8 + 3;
    return new CNCurveParent(raw);
}

std::vector<Point3> NodePoints(const CurveNetwork& n) {
    std::vector<Point3> points;
    for (CNNode* node : n.GetNodes()) {
        Point3 p;
        node->GetCoord(p.data());
        points.push_back(p);
    }
    return points;
}

bool HasNodeAt(const CurveNetwork& n, Point3 q, double tol = 1e-6) {
    for (const Point3& p : NodePoints(n))
        if (Orvo::Math::Distance(p.data(), q.data()) <= tol) return true;
    return false;
}

std::vector<std::size_t> LoopSizes(const CurveNetwork& n) {
    std::vector<std::size_t> sizes;
    for (CNLoop* l : n.GetLoops()) sizes.push_back(l->GetEdges().size());
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

class Networks : public testsupport::LibraryPartTest {};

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
    // A curve with itself gives nothing, and says 0 as ever.
    EXPECT_EQ(line->CurveCurveIntersection(line, &t, &u, &x, &y, &z, &count), 0);
    EXPECT_EQ(count, 0);
    for (const auto* v : {&t, &u, &x, &y, &z}) EXPECT_TRUE(v->empty());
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
    const double mid = 0.5 * (ring2->GetMinParam() + ring2->GetMaxParam()), last = ring2->GetMaxParam();
    CNEdge* e = network.GetEdges().front();
    CNCurve* parent = e->GetParentCurve();
    EXPECT_EQ(ring2->SnipCurve(mid, mid, e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(mid, mid + 0.5 * EQ_ask_number_tolerance(), e), nullptr);
    // Parameters not strictly inside the range: nothing either.
    EXPECT_EQ(ring2->SnipCurve(mid, ring2->GetMinParam(), e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(ring2->GetMinParam(), mid, e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(last, e), nullptr);
    EXPECT_EQ(ring2->SnipCurve(ring2->GetMinParam(), e), nullptr);
    EXPECT_EQ(e->GetParentCurve(), parent);
    EXPECT_EQ(ring2->GetMaxParam(), last);
    delete ring2;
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

TEST_F(Networks, EdgeCurvesAreColouredByTheirLoopsAndRemovable) {
    CurveNetwork network;
    network.AddCurve(Line({0, 0, 0}, {1, 0, 0}), false);
    network.AddCurve(Line({1, 0, 0}, {1, 1, 0}), false);
    network.AddCurve(Line({1, 1, 0}, {0, 1, 0}), false);
    network.AddCurve(Line({0, 1, 0}, {0, 0, 0}), false);
    // A tail on no loop; short, so that its end, extended back over its one knot
    // span, reaches no side of the square (it would be moved onto it).
    network.AddCurve(Line({0, 1, 0}, {-0.2, 1.3, 0}), false);
    network.BuildNetwork();
    // Before any is drawn, no tag names an edge's curve: not even the null tag
    // that every edge holds.
    CNEdge* none = network.GetEdges().front();
    EXPECT_FALSE(network.IdentifyPolylineObjects(NULL_TAG, &none));
    EXPECT_EQ(none, nullptr);
    const std::size_t before = OM_ask_object_count();
    network.DrawPolylineObjects();
    int onLoop = 0, other = 0;
    for (CNEdge* e : network.GetEdges()) {
        ASSERT_NE(e->GetPolylineObject(), NULL_TAG);
        EXPECT_EQ(e->GetDataPointVectorSize(), CNEdge::kEdgeDataSamples);
        RM_display_data_s display{};
        RM_ask_display_data(e->GetPolylineObject(), &display);
        (display.color == 72 ? onLoop : other) += display.color == 72 || display.color == 186;
        CNEdge* found = nullptr;
        EXPECT_TRUE(network.IdentifyPolylineObjects(e->GetPolylineObject(), &found));
        EXPECT_EQ(found, e);
        // A polyline of order 2 with one pole at each data point.
        BCURVE_DATA* polyline = PX_ask_bcurve_of_entity(e->GetPolylineObject());
        ASSERT_NE(polyline, nullptr);
        EXPECT_EQ(polyline->order, 2);
        ASSERT_EQ(polyline->pole_count, e->GetDataPointVectorSize());
        for (int i = 0; i < polyline->pole_count; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(polyline->poles[4 * i + k] / polyline->poles[4 * i + 3], e->GetDataPoint(i)->coords[k][0],
                            1e-12);
        ev0952(polyline);
    }
    EXPECT_EQ(onLoop, 4);
    EXPECT_EQ(other, 1);
    // Drawing again deletes the curves drawn before: as many objects as before.
    const std::size_t objects = OM_ask_object_count();
    network.DrawPolylineObjects();
    EXPECT_EQ(OM_ask_object_count(), objects);
    network.DeletePolylineObjects();
    EXPECT_EQ(OM_ask_object_count(), before);
    for (CNEdge* e : network.GetEdges()) EXPECT_EQ(e->GetPolylineObject(), NULL_TAG);
    network.DrawPolylineObjects();
    // Removing an edge of the square removes its curve, and the loop goes.
    const tag_t side = network.GetCurves().front()->GetEdges().front()->GetPolylineObject();
    Orvo::Show::ClearDisplayChanges();
    network.RemoveEdgesOfPolylineObjects(1, &side);
    // In one series of changes, the display forgets the curve first.
    std::vector<std::string> calls;
    for (const auto& c : Orvo::Show::DisplayChanges())
        if (c.call == "gt316" || c.call.rfind("DSS_ATTR_", 0) == 0)
            calls.push_back(c.call + (c.call == "gt316" && c.tags == std::vector<tag_t>{side} ? " side" : ""));
    EXPECT_EQ(calls, (std::vector<std::string>{"DSS_ATTR_begin_series_of_changes", "gt316 side",
                                               "DSS_ATTR_end_series_of_changes"}));
    EXPECT_EQ(network.GetEdgeCount(), 4);
    EXPECT_EQ(network.GetCurves().size(), 4u);
    EXPECT_TRUE(network.GetLoops().empty());
    // The loops are updated afterwards: of three cells in a row, the two whose
    // wall goes become one.
    CurveNetwork cells;
    cells.AddCurve(Line({0, 0, 0}, {3, 0, 0}), false);
    cells.AddCurve(Line({0, 1, 0}, {3, 1, 0}), false);
    cells.AddCurve(Line({0, 0, 0}, {0, 1, 0}), false);
    auto* middle = Line({1, 0, 0}, {1, 1, 0});
    cells.AddCurve(middle, false);
    cells.AddCurve(Line({2, 0, 0}, {2, 1, 0}), false);
    cells.AddCurve(Line({3, 0, 0}, {3, 1, 0}), false);
    cells.BuildNetwork();
    ASSERT_EQ(LoopSizes(cells), (std::vector<std::size_t>{4, 4, 4}));
    cells.DrawPolylineObjects();
    const tag_t wall = middle->GetEdges().front()->GetPolylineObject();
    cells.RemoveEdgesOfPolylineObjects(1, &wall);
    EXPECT_EQ(cells.GetCurves().size(), 5u);
    const std::vector<std::size_t> after = LoopSizes(cells);
    EXPECT_NE(std::find(after.begin(), after.end(), 6u), after.end()) << "no loop round the two cells";
    // A curve that keeps an edge stays.
    CurveNetwork crossing;
    auto* line = Line({-1, 0, 0}, {1, 0, 0});
    crossing.AddCurve(line, false);
    crossing.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
    crossing.BuildNetwork();
    crossing.DrawPolylineObjects();
    // A tag that names no edge's curve is passed by.
    const tag_t unknown = NULL_TAG;
    crossing.RemoveEdgesOfPolylineObjects(1, &unknown);
    EXPECT_EQ(crossing.GetEdgeCount(), 4);
    const tag_t half = line->GetEdges().front()->GetPolylineObject();
    crossing.RemoveEdgesOfPolylineObjects(1, &half);
    EXPECT_EQ(crossing.GetCurves().size(), 2u);
    EXPECT_EQ(line->GetEdges().size(), 1u);
    // The end node the edge leaves without edges goes with it.
    EXPECT_EQ(crossing.GetNodeCount(), 4);
    EXPECT_FALSE(HasNodeAt(crossing, {-1, 0, 0}));
}

TEST_F(Networks, ALoopsAnimationGoesWithItsSurface) {
    testsupport::MemoryBalance balance;
    TK_CYL_sf_s sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.002};
    TK_ENTITY_t cylinder = 0;
    ASSERT_EQ(TK_CYL_create(&sf, &cylinder), TK_ERROR_no_errors);
    const int deleted = ANIM_OBJ_ask_deleted_count();
    {
        CNLoop loop;
        SURF* surface = EVS_create_kernel_surface(cylinder);
        ASSERT_NE(surface, nullptr);
        loop.SetAnimation(18, surface);
        loop.DeleteAnimation();
        EXPECT_EQ(ANIM_OBJ_ask_deleted_count(), deleted + 1);
    }
    EXPECT_EQ(ANIM_OBJ_ask_deleted_count(), deleted + 1) << "a deleted animation is deleted once";
}

// Each edge's data points run over its own piece of its curve: a ring crossed by
// a line has one arc above and one below, also the closing one, which runs over
// the end of the ring's range.
TEST_F(Networks, AClosingEdgeSamplesItsOwnArc) {
    CurveNetwork network;
    auto* ring = Ring(1);
    network.AddCurve(ring, false);
    network.AddCurve(Line({-2, 0, 0}, {2, 0, 0}), false);
    network.BuildNetwork();
    ASSERT_EQ(ring->GetEdges().size(), 2u);
    int above = 0, below = 0;
    for (CNEdge* e : ring->GetEdges()) {
        ASSERT_EQ(e->GetDataPointVectorSize(), CNEdge::kEdgeDataSamples);
        const double y = e->GetDataPoint(CNEdge::kEdgeDataSamples / 2)->coords[1][0];
        above += y > 0.5;
        below += y < -0.5;
        // Each data point keeps the parameter it was taken at.
        for (int i = 0; i < e->GetDataPointVectorSize(); ++i) {
            const DATA_POINT_INFO* point = e->GetDataPoint(i);
            double at[3];
            const double sampled[3] = {point->coords[0][0], point->coords[1][0], point->coords[2][0]};
            ASSERT_TRUE(ring->EvalCurve3DPt(point->params[0][0], at));
            EXPECT_LT(Orvo::Math::Distance(at, sampled), 1e-9) << i;
        }
    }
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1);
}

TEST_F(Networks, ALoopDeletesItsEntityWithIt) {
    std::unique_ptr<CNCurveParent> line(Line({0, 0, 0}, {1, 0, 0}));
    const std::size_t before = OM_ask_object_count();
    tag_t entity = NULL_TAG;
    ASSERT_EQ(k0990c(line->GetBspline(), &entity), 0);
    ASSERT_GT(OM_ask_object_count(), before);
    auto* loop = new CNLoop;
    loop->SetEntity(entity);
    delete loop;
    EXPECT_EQ(OM_ask_object_count(), before);
}

TEST_F(Networks, DisplayPolylinesAreGroupedAndTheirEdgesRemovable) {
    testsupport::HostMemoryBalance balance;
    const int objects = DISP_OBJ_ask_object_count();
    {
        CurveNetwork network;
        network.AddCurve(Line({0, 0, 0}, {1, 0, 0}), false);
        network.AddCurve(Line({1, 0, 0}, {1, 1, 0}), false);
        network.AddCurve(Line({1, 1, 0}, {0, 1, 0}), false);
        network.AddCurve(Line({0, 1, 0}, {0, 0, 0}), false);
        network.BuildNetwork();
        ASSERT_EQ(network.GetLoops().size(), 1u);
        const int animations = ANIM_OBJ_ask_deleted_count();
        network.GetLoops().front()->SetAnimation(17, nullptr);
        // Before any is drawn, object 0 (which every edge holds) names no edge.
        const int noObject = 0;
        network.RemoveEdgesOfDisplayObjects(1, &noObject);
        EXPECT_EQ(network.GetEdgeCount(), 4);
        ASSERT_EQ(network.GetLoops().size(), 1u);
        const int current = DISP_OBJ_ask_display_made_current_count();
        network.DrawDisplayObjects(5);
        EXPECT_EQ(DISP_OBJ_ask_display_made_current_count(), current + 1);
        const int group = network.GetDisplayGroup();
        DISP_OBJ_record_s record{};
        ASSERT_TRUE(DISP_OBJ_ask_object(group, &record));
        EXPECT_EQ(record.kind, DISP_OBJ_KIND_GROUP);
        EXPECT_EQ(record.part, CONTEXT_ask_root_part());
        EXPECT_EQ(record.value, 5);
        // The group and its polylines belong to the owner allocated for them.
        const int owner = record.owner;
        for (CNEdge* e : network.GetEdges()) {
            ASSERT_TRUE(DISP_OBJ_ask_object(e->GetPolylineDisplayObject(), &record));
            EXPECT_EQ(record.owner, owner);
            EXPECT_EQ(record.kind, DISP_OBJ_KIND_POLYLINE);
            EXPECT_EQ(record.parent, group);
            EXPECT_EQ(record.value, 5);
            EXPECT_EQ(record.flags, 796192u);
            EXPECT_EQ(record.color, DISP_OBJ_ask_handle_color());
            const DISP_OBJ_vertices_s* vertices = nullptr;
            ASSERT_EQ(DISP_OBJ_ask_object_attr(e->GetPolylineDisplayObject(), DISP_OBJ_ATTR_VERTICES, &vertices), 0);
            ASSERT_EQ(vertices->count, CNEdge::kEdgeDataSamples);
            for (int i = 0; i < vertices->count; ++i)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(vertices->points[3 * i + k], e->GetDataPoint(i)->coords[k][0]);
        }
        // Drawing again replaces the group.
        network.DrawDisplayObjects(6);
        EXPECT_FALSE(DISP_OBJ_ask_object(group, nullptr));
        EXPECT_EQ(DISP_OBJ_ask_object_count(), objects + 1 + 4);
        // An edge removed by its display object, that edge alone: the loop over
        // it goes, with its animation.
        CNEdge* removed = network.GetEdges().back();
        const int side = removed->GetPolylineDisplayObject();
        network.RemoveEdgesOfDisplayObjects(1, &side);
        EXPECT_EQ(network.GetEdgeCount(), 3);
        for (CNEdge* e : network.GetEdges()) EXPECT_NE(e, removed);
        EXPECT_TRUE(network.GetLoops().empty());
        EXPECT_EQ(ANIM_OBJ_ask_deleted_count(), animations + 1);
        EXPECT_FALSE(DISP_OBJ_ask_object(side, nullptr));
        // Object 0 names no edge, not even one whose polyline went.
        network.GetEdges().front()->DeletePolylineDisplayObject();
        network.RemoveEdgesOfDisplayObjects(1, &noObject);
        EXPECT_EQ(network.GetEdgeCount(), 3);
        network.DeleteDisplayObjects();
        EXPECT_EQ(DISP_OBJ_ask_object_count(), objects);
        EXPECT_EQ(network.GetDisplayGroup(), 0);
        network.DrawDisplayObjects(7);
    }
    {
        // The end node an edge removed by its display object leaves without edges goes with it.
        CurveNetwork crossing;
        crossing.AddCurve(Line({-1, 0, 0}, {1, 0, 0}), false);
        crossing.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
        crossing.BuildNetwork();
        crossing.DrawDisplayObjects(1);
        const int half = crossing.GetCurves().front()->GetEdges().front()->GetPolylineDisplayObject();
        crossing.RemoveEdgesOfDisplayObjects(1, &half);
        EXPECT_EQ(crossing.GetEdgeCount(), 3);
        EXPECT_EQ(crossing.GetNodeCount(), 4);
        EXPECT_FALSE(HasNodeAt(crossing, {-1, 0, 0}));
    }
    EXPECT_EQ(DISP_OBJ_ask_object_count(), objects) << "the network left display objects behind";
}

TEST_F(Networks, DeletingANodeTakesItsCurvesAndLeavesTheirOtherEdgesParentless) {
    CurveNetwork network;
    for (int i = 0; i < 3; ++i) network.AddCurve(Line({-0.5, double(i), 0}, {2.5, double(i), 0}), false);
    for (int i = 0; i < 3; ++i) network.AddCurve(Line({double(i), -0.5, 0}, {double(i), 2.5, 0}), false);
    network.BuildNetwork();
    CNNode* centre = nullptr;
    for (CNNode* n : network.GetNodes()) {
        double p[3];
        n->GetCoord(p);
        if (std::hypot(p[0] - 1, p[1] - 1) < 1e-9) centre = n;
    }
    ASSERT_NE(centre, nullptr);
    network.DeleteNode(centre);
    EXPECT_EQ(network.GetCurves().size(), 4u);
    int parentless = 0;
    for (CNEdge* e : network.GetEdges()) parentless += e->GetParentCurve() == nullptr;
    EXPECT_EQ(parentless, 2 * 4 - 4);
    // Snipping skips them; their polylines come from the data points they kept.
    network.SnipCurves();
    network.DrawPolylineObjects();
    for (CNEdge* e : network.GetEdges()) {
        EXPECT_EQ(e->GetDataPointVectorSize(), CNEdge::kEdgeDataSamples);
        EXPECT_NE(e->GetPolylineObject(), NULL_TAG);
    }
    // The loops are updated: the four cells round the lost centre are one.
    EXPECT_EQ(LoopSizes(network), std::vector<std::size_t>{8}) << "the cells round the centre are one loop";
    // A parentless edge is removed by its curve entity, with no curve to remove.
    CNEdge* orphan = nullptr;
    for (CNEdge* e : network.GetEdges())
        if (!e->GetParentCurve()) orphan = e;
    ASSERT_NE(orphan, nullptr);
    const int edges = network.GetEdgeCount();
    const std::size_t curves = network.GetCurves().size();
    const tag_t polyline = orphan->GetPolylineObject();
    network.RemoveEdgesOfPolylineObjects(1, &polyline);
    EXPECT_EQ(network.GetEdgeCount(), edges - 1);
    EXPECT_EQ(network.GetCurves().size(), curves);
    // Unlike a deleted curve, a deleted node leaves the nodes its edges ran to
    // in place, even without edges.
    CurveNetwork crossing;
    crossing.AddCurve(Line({-1, 0, 0}, {1, 0, 0}), false);
    crossing.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
    crossing.BuildNetwork();
    CNNode* middle = nullptr;
    for (CNNode* n : crossing.GetNodes()) {
        double p[3];
        n->GetCoord(p);
        if (std::hypot(p[0], p[1]) < 1e-9) middle = n;
    }
    ASSERT_NE(middle, nullptr);
    crossing.DeleteNode(middle);
    EXPECT_TRUE(crossing.GetCurves().empty());
    EXPECT_EQ(crossing.GetEdgeCount(), 0);
    EXPECT_EQ(crossing.GetNodeCount(), 4);
}

// A null node or curve changes nothing; a curve of no network is destroyed
// and the network's list keeps its curves.
TEST_F(Networks, NullAndForeignObjectsChangeNothing) {
    CurveNetwork network;
    network.AddCurve(Line({-1, 0, 0}, {1, 0, 0}), false);
    network.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
    network.BuildNetwork();
    const std::vector<CNCurve*> curves = network.GetCurves();
    const double to[3] = {5, 5, 5};
    network.DeleteNode(nullptr);
    network.MoveNode(nullptr, to);
    network.DeleteCurve(nullptr);
    network.RemoveCurve(nullptr);
    network.SnipCurve(nullptr);
    network.RemoveCurve(Line({0, 0, 0}, {1, 1, 0}));
    EXPECT_EQ(network.GetCurves(), curves);
    EXPECT_EQ(network.GetNodeCount(), 5);
    EXPECT_EQ(network.GetEdgeCount(), 4);
    EXPECT_FALSE(HasNodeAt(network, {5, 5, 5}));
}

TEST_F(Networks, DeletingACurveTakesItsEdgesAndTheNodesLeftWithout) {
    {
        // Two crossing lines: the deleted one's ends go, the crossing stays.
        CurveNetwork network;
        auto* line = Line({-1, 0, 0}, {1, 0, 0});
        network.AddCurve(line, false);
        network.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
        network.BuildNetwork();
        network.DeleteCurve(line);
        EXPECT_EQ(network.GetCurves().size(), 1u);
        EXPECT_EQ(network.GetNodeCount(), 3);
        EXPECT_EQ(network.GetEdgeCount(), 2);
        EXPECT_FALSE(HasNodeAt(network, {-1, 0, 0}));
        EXPECT_TRUE(HasNodeAt(network, {0, 0, 0}));
    }
    {
        // Three cells in a row: with a wall gone, the two cells it parted are one loop.
        CurveNetwork network;
        auto* wall = Line({1, 0, 0}, {1, 1, 0});
        for (CNCurveParent* c : {Line({0, 0, 0}, {3, 0, 0}), Line({0, 1, 0}, {3, 1, 0}), Line({0, 0, 0}, {0, 1, 0}),
                                 wall, Line({2, 0, 0}, {2, 1, 0}), Line({3, 0, 0}, {3, 1, 0})})
            network.AddCurve(c, false);
        network.BuildNetwork();
        ASSERT_EQ(LoopSizes(network), (std::vector<std::size_t>{4, 4, 4}));
        network.DeleteCurve(wall);
        EXPECT_EQ(network.GetCurves().size(), 5u);
        EXPECT_EQ(network.GetNodeCount(), 8);
        EXPECT_EQ(network.GetEdgeCount(), 9);
        const std::vector<std::size_t> after = LoopSizes(network);
        EXPECT_NE(std::find(after.begin(), after.end(), 6u), after.end()) << "no loop round the two cells";
        EXPECT_EQ(after.front(), 4u) << "the third cell's loop went";
    }
}

TEST_F(Networks, StatisticsListEachCurvesEdgesWithTheirParameters) {
    CurveNetwork network;
    network.AddCurve(Line({-1, 0, 0}, {1, 0, 0}), false);
    network.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
    network.BuildNetwork();
    EXPECT_EQ(network.PrintStats(false), "");
    const std::string stats = network.PrintStats(true);
    // The B-curve kind names itself "Curve"; each edge by id and end parameters.
    EXPECT_EQ(stats,
              "Curve 0:\n   edges: 0 [0.000000-0.500000]   1 [0.500000-1.000000]   \n"
              "Curve 1:\n   edges: 2 [0.000000-0.500000]   3 [0.500000-1.000000]   \n")
        << stats;
}

TEST_F(Networks, MovingANodeUpdatesNoLoop) {
    CurveNetwork network;
    network.AddCurve(Line({-1, 0, 0}, {1, 0, 0}), false);
    network.AddCurve(Line({0, -1, 0}, {0, 1, 0}), false);
    network.BuildNetwork();
    CNNode* node = network.GetNodes().front();
    const double to[3] = {5, 5, 5};
    network.MoveNode(node, to);
    double at[3];
    node->GetCoord(at);
    EXPECT_EQ(Orvo::Math::Distance(at, to), 0.0);
    for (CNEdge* e : node->GetIncidentCNEdges()) EXPECT_TRUE(e->IsDirty());
    EXPECT_EQ(network.GetGraph().FindNode(to), node) << "the node lookup lost the moved node";
}

TEST_F(Networks, BuildingAndDestroyingANetworkGivesBackEveryBlock) {
    // Host blocks and evaluator blocks: the curves' evaluators, also those
    // dropped when a snip replaces a curve's record, go back.
    testsupport::MemoryBalance balance;
    for (bool snip : {false, true}) {
        CurveNetwork network;
        network.AddCurve(Ring(1), false);
        network.AddCurve(Line({-2, 0, 0}, {2, 0, 0}), false);
        network.AddCurve(Cubic({-1, -1, 0}, {-0.5, 2, 0}, {0.5, 2, 0}, {1, -1, 0}), false);
        // An end that stops short and is moved onto the other curve.
        network.AddCurve(Line({3, -1, 0}, {3, 1, 0}), false);
        network.AddCurve(Line({4, 0.5, 0}, {3.1, 0.5, 0}), false);
        network.BuildNetwork();
        if (snip) network.SnipCurves();
        EXPECT_GT(network.GetEdgeCount(), 0);
    }
}

}  // namespace
