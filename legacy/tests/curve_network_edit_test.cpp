// Curve networks, their edits and what they show: the curve entities and
// display polylines of the edges, loops' animations and entities, data
// points, deleting nodes and curves, null and foreign objects, statistics,
// moving nodes, and host memory.

#include "curve_network_fixture.h"

using namespace curvenetworkfixture;

namespace {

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
        // A polyline the display refuses (its parent is no group) is none, and its
        // vertex record goes back at once.
        EXPECT_EQ(crossing.GetEdges().front()->CreatePolylineDisplayObject(-1, DISP_OBJ_allocate_owner(), 1), 0);
        EXPECT_EQ(crossing.GetEdges().front()->GetPolylineDisplayObject(), 0);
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
    // No curve, or one the network holds already (it would be destroyed twice):
    // refused, the network as it was.
    for (CNCurve* curve : {static_cast<CNCurve*>(nullptr), curves[1]}) {
        EXPECT_EQ(testsupport::CodeOf([&] { network.AddCurve(curve, true); }), LEGACY_ERR_INVALID_INPUT);
        EXPECT_EQ(network.GetCurves(), curves);
        EXPECT_EQ(curves[1]->GetID(), 1);
        EXPECT_EQ(network.GetNodeCount(), 5);
        EXPECT_EQ(network.GetEdgeCount(), 4);
    }
    // A curve of another kind, which nothing evaluates, gets no nodes or edges;
    // the B-curve ones are built as ever.
    CurveNetwork mixed;
    mixed.AddCurve(new OtherKind, false);
    mixed.AddCurve(Line({-1, 0, 0}, {1, 0, 0}), false);
    mixed.AddCurve(new OtherKind, true);
    mixed.BuildNetwork();
    EXPECT_EQ(mixed.GetNodeCount(), 2);
    EXPECT_EQ(mixed.GetEdgeCount(), 1);
    EXPECT_TRUE(mixed.GetCurves().front()->GetEdges().empty());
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
