// The graph of a curve network: nodes, edges and loops made by exchangeable
// creators, a set of edges whose surroundings changed, and loop detection over
// that set (the shortest cycles through each changed edge become loops). The
// network kinds (CNNode, CNEdge, CNLoop, CNGraph) add the geometry of a network
// of curves (legacy/curve_network.h).
//
// Edge flags during loop detection: 0 free, positive values the labels of a
// breadth-first search, kPathFlag the edges of a path just found and
// kBlockedFlag the edges no further path may use. The markers are negative, so
// that no label of a search, however many nodes it dequeues, can be taken for one.
//
// Loops of a planar network: detection takes every shortest cycle whose edges
// have at most one loop, so the outer boundary of a network is a loop too (two
// squares sharing an edge give the two squares and the six-edge outer loop).
#pragma once

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "bedrock/om_class.h"

struct BCURVE_DATA;
struct BSURF_DATA;
struct DATA_POINT_INFO;
struct DISP_OBJ_vertices_s;
struct SURF;

namespace Orvo::ModlUtils {

class Edge;
class Loop;
class Graph;

inline constexpr int kFreeFlag = 0;
inline constexpr int kPathFlag = -1;
inline constexpr int kBlockedFlag = -2;

class Node {
public:
    Node() = default;
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::vector<Edge*>& GetIncidentEdges() const { return m_edges; }
    void AttachEdge(Edge* edge);
    void RemoveEdge(Edge* edge);
    int GetID() const { return m_id; }
    void SetID(int id) { m_id = id; }
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }

private:
    friend class Graph;
    std::vector<Edge*> m_edges;
    int m_id = -1;
    int m_flag = 0;
    unsigned m_probe = 0;  // the last search from the far end that reached the node
};

class Edge {
public:
    Edge() = default;
    virtual ~Edge() = default;
    Edge(const Edge&) = delete;
    Edge& operator=(const Edge&) = delete;

    Node* GetStartNode() const { return m_start; }
    Node* GetEndNode() const { return m_end; }
    void SetNodes(Node* start, Node* end) {
        m_start = start;
        m_end = end;
    }
    // The end node for the start node and the start node for the end node; null
    // for a node that is neither, or for an edge that starts and ends at it.
    Node* GetOtherNode(const Node* node) const;
    void GetNodes(Node** start, Node** end) const;
    const std::vector<Loop*>& GetIncidentLoops() const { return m_loops; }
    bool LoopExists(const Loop* loop) const;
    void AttachLoop(Loop* loop);
    void RemoveLoop(Loop* loop);
    // Forgets every loop; the count too.
    void ClearLoops();
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }
    // The number of loops the edge had when loop detection began.
    int GetCount() const { return m_count; }
    void SetCount(int count) { m_count = count; }
    int GetID() const { return m_id; }
    void SetID(int id) { m_id = id; }

private:
    Node* m_start = nullptr;
    Node* m_end = nullptr;
    std::vector<Loop*> m_loops;
    bool m_dirty = false;
    int m_flag = 0;
    int m_count = 0;
    int m_id = -1;
};

class Loop {
public:
    Loop() = default;
    virtual ~Loop() = default;
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    const std::vector<Edge*>& GetEdges() const { return m_edges; }
    void AppendEdge(Edge* edge) { m_edges.push_back(edge); }
    // Puts `newEdge` once, in front of the first occurrence of `edge`.
    void InsertEdge(Edge* newEdge, Edge* edge);
    void DeleteEdge(Edge* edge);
    void Reset() { m_edges.clear(); }
    // The same number of edges, and every edge of the other loop in this one.
    bool operator==(const Loop& other) const;
    int GetID() const { return m_id; }
    void SetID(int id) { m_id = id; }
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }

protected:
    std::vector<Edge*> m_edges;

private:
    int m_id = -1;
    int m_flag = 0;
};

// The exchangeable creators; each has one process-wide instance made on first use.
class NodeCreator {
public:
    virtual ~NodeCreator() = default;
    virtual Node* CreateNode() { return new Node; }
    static NodeCreator* Instance();
};
class EdgeCreator {
public:
    virtual ~EdgeCreator() = default;
    virtual Edge* CreateEdge() { return new Edge; }
    static EdgeCreator* Instance();
};
class LoopCreator {
public:
    virtual ~LoopCreator() = default;
    virtual Loop* CreateLoop() { return new Loop; }
    static LoopCreator* Instance();
};

// The update set, in the order of edge ids (ids are fixed once an edge is made),
// so that loop detection depends on nothing but the graph.
struct EdgeIdLess {
    bool operator()(const Edge* a, const Edge* b) const { return a->GetID() < b->GetID(); }
};

class Graph {
public:
    // Without creators the process-wide ones serve.
    Graph(NodeCreator* nodes = nullptr, EdgeCreator* edges = nullptr, LoopCreator* loops = nullptr);
    virtual ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Does nothing here; the network graph detects loops.
    virtual void DetectLoops() {}

    Node* NewNode();
    // Id -1 is the next node id. A taken id refuses the node (false).
    bool InsertNode(Node* node, int id = -1);
    // An edge between the nodes with the next edge id, in the update set; null
    // when either node is null (or, by id, not in the graph).
    Edge* NewEdge(Node* start, Node* end);
    Edge* NewEdge(int startId, int endId);
    // A loop of the edges in order, not yet inserted.
    Loop* NewLoop(const std::vector<Edge*>& edges);
    void InsertLoop(Loop* loop);
    void DeleteEdge(Edge* edge, bool dropNodes);
    void DeleteNode(Node* node, bool dropNodes);
    void DeleteLoop(Loop* loop);
    int RemoveEdge(Edge* edge, bool dropNodes);
    int RemoveEdge(int id, bool dropNodes);
    int RemoveNode(Node* node, bool dropNodes);
    int RemoveNode(int id, bool dropNodes);
    int RemoveLoop(Loop* loop);
    // Splits the edge at a new node (returned): the edge ends there and a new
    // edge (*newEdge) runs on to the old end node; the edge's loops go.
    Node* SplitEdge(Edge* edge, Edge** newEdge);
    // The same at a node given (inserted here when it is not yet); 1.
    int SplitEdge(Edge* edge, Node* node, Edge** newEdge);
    // Only when the two lists hold exactly the node's edges: the moved edges run
    // from a new node (returned) instead; else null and nothing changes.
    Node* SplitNode(Node* node, const std::vector<Edge*>& kept, const std::vector<Edge*>& moved);
    // Changes nothing: 0.
    int CollapseEdge(Edge* edge) { return 0; }
    int CollapseEdge(Edge* edge, Node** node) { return 0; }
    void UpdateLoops(Edge* edge);
    void UpdateLoops(Node* node);
    void TopoUpdate();
    void GenerateLoops();
    void ClearLoops();
    void Clear();
    // Resets every edge flag, then the breadth-first search.
    bool FindPath(Node* a, Node* b, std::vector<Edge*>* edges);
    // Prints nothing.
    void PrintGraphStats() const {}

    Node* GetNode(int id) const;
    Edge* GetEdge(int id) const;
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
    int GetEdgeCount() const { return static_cast<int>(m_edges.size()); }
    int GetLoopCount() const { return static_cast<int>(m_loops.size()); }
    const std::vector<Node*>& GetAllNodes() const { return m_nodes; }
    const std::vector<Edge*>& GetAllEdges() const { return m_edges; }
    const std::vector<Loop*>& GetAllLoops() const { return m_loops; }
    const std::set<Edge*, EdgeIdLess>& GetUpdateSet() const { return m_updateSet; }

protected:
    // From a to b over free edges (flag 0): the path from b back to a, then an
    // edge joining a to b that is not the path's first (when there is one).
    bool BFS(Node* a, Node* b, std::vector<Edge*>* path) { return BFS(a, b, path, false); }
    // With `probe`, a second search spreads from b over every edge that is no
    // marker, one node for each node the search from a dequeues: when it runs out
    // of nodes without meeting what the search from a reached, there is no path,
    // and the search stops there instead of running through all of a's side. The
    // answer and the path are those of the search alone.
    bool BFS(Node* a, Node* b, std::vector<Edge*>* path, bool probe);
    void AddToUpdateSet(Edge* edge);
    void ResetFlags();
    // Told of every node that joins or leaves the graph.
    virtual void OnNodeInserted(Node* node) {}
    virtual void OnNodeRemoved(Node* node) {}

    // Edges and nodes whose flags a search set, so that resetting them costs what
    // the search cost.
    std::vector<Edge*> m_touchedEdges;
    std::vector<Node*> m_touchedNodes;
    // Edges blocked for the rest of a loop detection, apart from the above so that
    // each reset after a search costs only what the search touched.
    std::vector<Edge*> m_blockedEdges;
    unsigned m_probeStamp = 0;

private:
    std::vector<Node*> m_nodes;
    std::vector<Edge*> m_edges;
    std::vector<Loop*> m_loops;
    std::map<int, Node*> m_nodeMap;
    std::map<int, Edge*> m_edgeMap;
    std::set<Edge*, EdgeIdLess> m_updateSet;
    NodeCreator* m_nodeCreator;
    EdgeCreator* m_edgeCreator;
    LoopCreator* m_loopCreator;
    int m_nextNodeId = 0;
    int m_nextEdgeId = 0;
    int m_nextLoopId = 0;

    friend class CNGraph;
};

// ---- The network kinds ----

class CNCurve;
class CNEdge;
class CNLoop;

class CNGraph;

class CNNode : public Node {
public:
    CNNode();
    ~CNNode() override;
    void GetCoord(double point[3]) const;
    // Sets the coordinates (a locked node ignores it) and makes every edge at
    // the node dirty.
    void SetCoord(const double point[3]);
    bool GetLocked() const { return false; }
    std::vector<CNEdge*> GetIncidentCNEdges() const;

private:
    friend class CNGraph;
    double m_coord[3] = {0, 0, 0};
    DATA_POINT_INFO* m_dataPoint = nullptr;
    CNGraph* m_graph = nullptr;  // the graph whose node lookup files it
};

class CNEdge : public Edge {
public:
    // Samples per edge: its two end points and kEdgeDataSamples - 2 points between,
    // at equal parameter steps of its piece.
    static constexpr int kEdgeDataSamples = 9;

    CNEdge() = default;
    ~CNEdge() override;
    CNCurve* GetParentCurve() const { return m_parent; }
    void SetParentCurve(CNCurve* curve) { m_parent = curve; }
    void GetEndpointParams(double* t0, double* t1) const {
        *t0 = m_params[0];
        *t1 = m_params[1];
    }
    void SetEndpointParams(double t0, double t1) {
        m_params[0] = t0;
        m_params[1] = t1;
    }
    // The data points (position, then the parameter on the parent curve).
    const DATA_POINT_INFO* GetDataPoint(int i) const { return m_dataPoints.at(i); }
    int GetDataPointVectorSize() const { return static_cast<int>(m_dataPoints.size()); }
    void DeleteDataPoints();
    // Samples the edge's piece of its parent curve into the data points.
    void FillDataPoints();
    std::vector<CNNode*> GetCNNodes() const;
    std::vector<CNLoop*> GetIncidentCNLoops() const;

    // The polyline curve entity through the data points (order 2), coloured 72
    // on a loop of exactly four edges and 186 otherwise; none below two points.
    tag_t CreatePolylineObject();
    void DeletePolylineObject();
    tag_t GetPolylineObject() const { return m_polyline; }
    // The display polyline through the data points in the root part: a child of
    // the group `parent`, for the display owner and the owner's value, in the
    // handle colour; none below two points. Its id (0: none).
    int CreatePolylineDisplayObject(int parent, int owner, int value);
    void DeletePolylineDisplayObject();
    int GetPolylineDisplayObject() const { return m_displayPolyline; }

private:
    double m_params[2] = {0, 0};
    CNCurve* m_parent = nullptr;
    std::vector<DATA_POINT_INFO*> m_dataPoints;
    BCURVE_DATA* m_bcurve = nullptr;
    tag_t m_polyline = NULL_TAG;
    DISP_OBJ_vertices_s* m_vertices = nullptr;  // the display polyline's vertex record
    int m_displayPolyline = 0;
};

class CNLoop : public Loop {
public:
    CNLoop() = default;
    ~CNLoop() override;
    std::vector<CNEdge*> GetCNEdges() const;
    void SetEdges(const std::vector<Edge*>& edges);
    void SetEdgeSenses(const std::vector<int>& senses) { m_senses = senses; }
    int GetEdgeSense(int i) const { return m_senses.at(i); }
    void SetEdgeSense(int i, int value) { m_senses.at(i) = value; }
    const std::vector<int>& GetEdgeSenses() const { return m_senses; }
    // The loop's surface record (freed with the loop) and its entity (deleted
    // with the loop when no update needs it).
    void SetSurface(BSURF_DATA* surface);
    void SetEntity(tag_t entity) { m_entity = entity; }
    // The animation object of the loop's surface and that surface's evaluator,
    // deleted with the loop.
    void SetAnimation(int animation, SURF* evaluator);
    void DeleteAnimation();

private:
    std::vector<int> m_senses;
    BSURF_DATA* m_surface = nullptr;
    tag_t m_entity = NULL_TAG;
    int m_animation = 0;
    SURF* m_animationSurface = nullptr;
};

class CNNodeCreator : public NodeCreator {
public:
    Node* CreateNode() override { return new CNNode; }
    static CNNodeCreator* CNInstance();
};
class CNEdgeCreator : public EdgeCreator {
public:
    Edge* CreateEdge() override { return new CNEdge; }
    static CNEdgeCreator* CNInstance();
};
class CNLoopCreator : public LoopCreator {
public:
    Loop* CreateLoop() override { return new CNLoop; }
    static CNLoopCreator* CNInstance();
};

class CNGraph : public Graph {
public:
    CNGraph();
    ~CNGraph() override;
    void DetectLoops() override;
    // The nearest node strictly closer than the node tolerance; null. The
    // tolerance is the curve network's, published to the graph when it is set.
    CNNode* FindNode(const double point[3]) const;
    // A tolerance that is no positive finite number is refused
    // (LEGACY_ERR_INVALID_INPUT raised) and the one held kept.
    void SetNodeTolerance(double tolerance);
    double GetNodeTolerance() const { return m_tolerance; }
    void MarkAllNodes(int value);
    // Sets the flag of every edge not marked, of the blocked edges when
    // `resetBlocked` and of the path edges when `resetPath`.
    void MarkAllEdges(int value, bool resetBlocked, bool resetPath);
    std::vector<CNNode*> GetAllCNNodes() const;
    std::vector<CNEdge*> GetAllCNEdges() const;
    std::vector<CNLoop*> GetAllCNLoops() const;

protected:
    void OnNodeInserted(Node* node) override;
    void OnNodeRemoved(Node* node) override;

private:
    friend class CNNode;
    using Cell = std::tuple<long long, long long, long long>;
    Cell CellOf(const double point[3]) const;
    void File(CNNode* node);
    void Unfile(CNNode* node);
    // MarkAllEdges(0, ...) and MarkAllNodes(0) over what the searches touched.
    void ResetTouched(bool resetBlocked, bool resetPath);

    double m_tolerance;
    // The node lookup: nodes by cells of the tolerance's size.
    std::map<Cell, std::vector<CNNode*>> m_cells;
    std::map<const CNNode*, Cell> m_cellOf;
};

}  // namespace Orvo::ModlUtils
