// The graph of a curve network: building and editing, the breadth-first search
// and loop detection.
#include "legacy/curve_network_graph.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "calculus/fit_records.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "bedrock/error.h"
#include "docu/update.h"
#include "legacy/older_curve_creators.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"
#include "show/display_objects.h"

namespace Orvo::ModlUtils {

namespace {

// Takes out the first match only, keeps the order of the rest and does nothing when the item is
// absent. It never deletes the object, so ownership stays with the caller.
template <class T>
void Erase(std::vector<T*>& list, const T* item) {
    const auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) list.erase(found);
}

}  // namespace

// ---- Node, Edge, Loop ----

void Node::AttachEdge(Edge* edge) { m_edges.push_back(edge); }

// Only the node's own list changes. The edge keeps its pointer to the node until SetNodes is
// called.
void Node::RemoveEdge(Edge* edge) { Erase(m_edges, edge); }

// A closed edge, with both ends on one node, has no other node and gives null, as does a node that
// is not an end. BFS relies on this to step over closed edges.
Node* Edge::GetOtherNode(const Node* node) const {
    if (m_start == m_end) return nullptr;
    if (node == m_start) return m_end;
    if (node == m_end) return m_start;
    return nullptr;
}

void Edge::GetNodes(Node** start, Node** end) const {
    *start = m_start;
    *end = m_end;
}

// Compares pointers. Two separate loops over the same edges are told apart here, while Loop's
// operator== treats them as equal.
bool Edge::LoopExists(const Loop* loop) const {
    return std::find(m_loops.begin(), m_loops.end(), loop) != m_loops.end();
}

void Edge::AttachLoop(Loop* loop) { m_loops.push_back(loop); }

void Edge::RemoveLoop(Loop* loop) { Erase(m_loops, loop); }

// Forgets the loops without deleting them. Graph::ClearLoops calls this on its edges before it
// destroys the loop objects.
void Edge::ClearLoops() {
    m_loops.clear();
    m_count = 0;
}

// Places newEdge directly before edge. Nothing changes if newEdge is already in the loop or edge
// is not in it.
void Loop::InsertEdge(Edge* newEdge, Edge* edge) {
    if (std::find(m_edges.begin(), m_edges.end(), newEdge) != m_edges.end()) return;
    const auto at = std::find(m_edges.begin(), m_edges.end(), edge);
    if (at != m_edges.end()) m_edges.insert(at, newEdge);
}

void Loop::DeleteEdge(Edge* edge) { Erase(m_edges, edge); }

// Equal size and membership, with order and starting edge ignored: {1, 2, 3} equals {3, 1, 2}.
// DetectLoops needs this because the same cycle can be found from different edges.
bool Loop::operator==(const Loop& other) const {
    if (m_edges.size() != other.m_edges.size()) return false;
    for (const Edge* e : other.m_edges)
        if (std::find(m_edges.begin(), m_edges.end(), e) == m_edges.end()) return false;
    return true;
}

// The creator is a function-local static, built on the first call and shared by the graphs that
// use it. Callers must not delete the pointer.
NodeCreator* NodeCreator::Instance() {
    static NodeCreator instance;
    return &instance;
}
EdgeCreator* EdgeCreator::Instance() {
    static EdgeCreator instance;
    return &instance;
}
LoopCreator* LoopCreator::Instance() {
    static LoopCreator instance;
    return &instance;
}
CNNodeCreator* CNNodeCreator::CNInstance() {
    static CNNodeCreator instance;
    return &instance;
}
CNEdgeCreator* CNEdgeCreator::CNInstance() {
    static CNEdgeCreator instance;
    return &instance;
}
CNLoopCreator* CNLoopCreator::CNInstance() {
    static CNLoopCreator instance;
    return &instance;
}

// ---- Graph ----

Graph::Graph(NodeCreator* nodes, EdgeCreator* edges, LoopCreator* loops)
    : m_nodeCreator(nodes ? nodes : NodeCreator::Instance()), m_edgeCreator(edges ? edges : EdgeCreator::Instance()),
      m_loopCreator(loops ? loops : LoopCreator::Instance()) {}

// Destroying the objects is the graph's own business: a derived graph has
// emptied its lookups in its own destructor (Clear there).
Graph::~Graph() {
    for (Loop* l : m_loops) delete l;
    for (Edge* e : m_edges) delete e;
    for (Node* n : m_nodes) delete n;
}

Node* Graph::NewNode() { return m_nodeCreator ? m_nodeCreator->CreateNode() : nullptr; }

// An id of -1 asks for the next free one. False means that the node is null or the id is taken;
// the graph has then not taken the node, and the caller still owns it.
bool Graph::InsertNode(Node* node, int id) {
    if (!node) return false;
    if (id == -1) id = m_nextNodeId;
    if (m_nodeMap.count(id)) return false;
    node->SetID(id);
    m_nodeMap[id] = node;
    m_nodes.push_back(node);
    // Keeps the next id above the highest one in use. With nodes 0 and 1 present, inserting one as
    // 7 makes the next automatic id 8.
    m_nextNodeId = std::max(m_nextNodeId, m_nodeMap.rbegin()->first + 1);
    OnNodeInserted(node);
    return true;
}

Edge* Graph::NewEdge(Node* start, Node* end) {
    if (!start || !end || !m_edgeCreator) return nullptr;
    const int id = m_nextEdgeId;
    // An id already taken returns the edge that holds it; the new one is never
    // made, so that nothing (the update set above all) can keep it.
    if (const auto taken = m_edgeMap.find(id); taken != m_edgeMap.end()) return taken->second;
    Edge* edge = m_edgeCreator->CreateEdge();
    edge->SetNodes(start, end);
    edge->SetID(id);
    m_edgeMap[id] = edge;
    m_edges.push_back(edge);
    start->AttachEdge(edge);
    // A closed edge is attached once, so its node lists it once and a single RemoveEdge detaches
    // it.
    if (end != start) end->AttachEdge(edge);
    ++m_nextEdgeId;
    AddToUpdateSet(edge);
    return edge;
}

Edge* Graph::NewEdge(int startId, int endId) {
    Node* start = GetNode(startId);
    Node* end = GetNode(endId);
    return start && end ? NewEdge(start, end) : nullptr;
}

// Builds the loop but does not register it: its edges do not know of it and the graph does not own
// it until InsertLoop. DetectLoops can therefore drop a duplicate with a plain delete.
Loop* Graph::NewLoop(const std::vector<Edge*>& edges) {
    if (!m_loopCreator) return nullptr;
    Loop* loop = m_loopCreator->CreateLoop();
    for (Edge* e : edges) loop->AppendEdge(e);
    return loop;
}

// The graph takes ownership here, and both sides of the link are completed: the loop already lists
// its edges, and now each edge lists the loop. The check stops an edge from listing it twice.
void Graph::InsertLoop(Loop* loop) {
    loop->SetID(m_nextLoopId++);
    for (Edge* e : loop->GetEdges())
        if (!e->LoopExists(loop)) e->AttachLoop(loop);
    m_loops.push_back(loop);
}

// The update set is the work list of DetectLoops. An edge changed several times before the next
// detection is still held once.
void Graph::AddToUpdateSet(Edge* edge) {
    edge->SetDirty(true);
    m_updateSet.insert(edge);
}

void Graph::DeleteEdge(Edge* edge, bool dropNodes) {
    if (!edge) return;
    // A copy, because DeleteLoop removes entries from the edge's own list during the walk.
    const std::vector<Loop*> loops = edge->GetIncidentLoops();
    for (Loop* l : loops) DeleteLoop(l);
    m_edgeMap.erase(edge->GetID());
    Node* ends[2] = {edge->GetStartNode(), edge->GetEndNode()};
    for (Node* n : ends) {
        if (!n) continue;
        n->RemoveEdge(edge);
    }
    // This must follow the loop deletions, since DeleteLoop puts the edge back in the update set.
    // Erased earlier, the set would end up holding a pointer to a deleted edge.
    m_updateSet.erase(edge);
    Erase(m_edges, edge);
    Erase(m_touchedEdges, edge);
    Erase(m_blockedEdges, edge);
    delete edge;
    if (dropNodes) {
        if (ends[0] && ends[0]->GetIncidentEdges().empty()) DeleteNode(ends[0], false);
        // The comparison with the first end keeps the node of a closed edge from being deleted
        // twice.
        if (ends[1] && ends[1] != ends[0] && ends[1]->GetIncidentEdges().empty()) DeleteNode(ends[1], false);
    }
}

void Graph::DeleteNode(Node* node, bool dropNodes) {
    if (!node) return;
    m_nodeMap.erase(node->GetID());
    // A copy, because the node's list shrinks with every edge removed below.
    const std::vector<Edge*> edges = node->GetIncidentEdges();
    for (Edge* e : edges) {
        // The node is going: the other end alone may be dropped with the edge.
        Node* other = e->GetOtherNode(node);
        node->RemoveEdge(e);
        if (other) other->RemoveEdge(e);
        // Points both ends at the neighbour, so that DeleteEdge does not touch the node being
        // removed. For a closed edge other is null, and DeleteEdge skips null ends.
        e->SetNodes(other, other);
        DeleteEdge(e, false);
        // With two parallel edges to the same neighbour, its list is empty only after the second
        // one, so the neighbour is deleted once and not used afterwards.
        if (dropNodes && other && other->GetIncidentEdges().empty()) DeleteNode(other, false);
    }
    Erase(m_nodes, node);
    Erase(m_touchedNodes, node);
    // Must come before the delete: CNGraph uses the pointer here to take the node out of its cell
    // lookup.
    OnNodeRemoved(node);
    delete node;
}

// Unlinks the loop from its edges and queues them, so that the next detection can look for loops
// to take its place. An edge's stored count is left alone; DetectLoops recomputes it.
void Graph::DeleteLoop(Loop* loop) {
    if (!loop) return;
    for (Edge* e : loop->GetEdges()) {
        e->RemoveLoop(loop);
        AddToUpdateSet(e);
    }
    Erase(m_loops, loop);
    delete loop;
}

// Acts only if this very object is registered under its id, and returns 1 if it was removed,
// otherwise 0. The pointer must refer to a live edge, as its id is read first.
int Graph::RemoveEdge(Edge* edge, bool dropNodes) {
    if (!edge || GetEdge(edge->GetID()) != edge) return 0;
    DeleteEdge(edge, dropNodes);
    return 1;
}

int Graph::RemoveEdge(int id, bool dropNodes) { return RemoveEdge(GetEdge(id), dropNodes); }

int Graph::RemoveNode(Node* node, bool dropNodes) {
    if (!node || GetNode(node->GetID()) != node) return 0;
    DeleteNode(node, dropNodes);
    return 1;
}

int Graph::RemoveNode(int id, bool dropNodes) { return RemoveNode(GetNode(id), dropNodes); }

int Graph::RemoveLoop(Loop* loop) {
    // Searches by pointer value, without reading the loop, before anything is deleted.
    if (!loop || std::find(m_loops.begin(), m_loops.end(), loop) == m_loops.end()) return 0;
    DeleteLoop(loop);
    return 1;
}

Node* Graph::SplitEdge(Edge* edge, Edge** newEdge) {
    Node* node = NewNode();
    if (!node || !InsertNode(node)) {
        delete node;
        return nullptr;
    }
    SplitEdge(edge, node, newEdge);
    return node;
}

// The edge keeps its id and start and now ends at node; a new edge runs from node to the old end.
// Splitting A-B at N gives A-N and the new N-B. Loops through the edge are deleted, as their edge
// lists no longer describe closed cycles.
int Graph::SplitEdge(Edge* edge, Node* node, Edge** newEdge) {
    if (GetNode(node->GetID()) != node) InsertNode(node);
    const std::vector<Loop*> loops = edge->GetIncidentLoops();
    for (Loop* l : loops) DeleteLoop(l);
    Node* oldEnd = edge->GetEndNode();
    // A closed edge stays attached to its old node, which is still its start. Splitting A-A at N
    // gives A-N and N-A, both listed at A.
    if (oldEnd != edge->GetStartNode()) oldEnd->RemoveEdge(edge);
    edge->SetNodes(edge->GetStartNode(), node);
    node->AttachEdge(edge);
    Edge* made = NewEdge(node, oldEnd);
    if (newEdge) *newEdge = made;
    AddToUpdateSet(edge);
    return 1;
}

// Moves some of the node's edges to a new node. All checks on the two lists come before the first
// change, so refused lists leave the graph as it was. A moved edge that ended at node comes out
// reversed, starting at the new node.
Node* Graph::SplitNode(Node* node, const std::vector<Edge*>& kept, const std::vector<Edge*>& moved) {
    const std::vector<Edge*>& incident = node->GetIncidentEdges();
    if (kept.size() + moved.size() != incident.size()) return nullptr;
    for (const std::vector<Edge*>* list : {&kept, &moved})
        for (Edge* e : *list)
            if (std::find(incident.begin(), incident.end(), e) == incident.end()) return nullptr;
    for (Edge* e : kept)
        if (std::find(moved.begin(), moved.end(), e) != moved.end()) return nullptr;
    Node* split = NewNode();
    if (!split || !InsertNode(split)) {
        delete split;
        return nullptr;
    }
    for (Edge* e : moved) {
        node->RemoveEdge(e);
        const std::vector<Loop*> loops = e->GetIncidentLoops();
        for (Loop* l : loops) DeleteLoop(l);
        // From the new node to its other node.
        Node* other = e->GetStartNode() == node ? e->GetEndNode() : e->GetStartNode();
        e->SetNodes(split, other);
        split->AttachEdge(e);
        AddToUpdateSet(e);
    }
    return split;
}

// Deleting the loops queues their edges, and TopoUpdate then searches around whatever is in the
// update set. An edge without loops is not queued by this call.
void Graph::UpdateLoops(Edge* edge) {
    const std::vector<Loop*> loops = edge->GetIncidentLoops();
    for (Loop* l : loops) DeleteLoop(l);
    TopoUpdate();
}

void Graph::UpdateLoops(Node* node) {
    // A set, because two edges at the node often share a loop, and each loop may be deleted only
    // once.
    std::set<Loop*> loops;
    for (Edge* e : node->GetIncidentEdges())
        for (Loop* l : e->GetIncidentLoops()) loops.insert(l);
    for (Loop* l : loops) DeleteLoop(l);
    TopoUpdate();
}

void Graph::ResetFlags() {
    for (Node* n : m_nodes) n->SetFlag(0);
    for (Edge* e : m_edges) e->SetFlag(0);
    m_touchedEdges.clear();
    m_touchedNodes.clear();
    m_blockedEdges.clear();
}

// Incremental detection: existing loops stay, and only queued edges are searched around. Flags are
// reset first because DetectLoops expects edges without old marks.
void Graph::TopoUpdate() {
    ResetFlags();
    DetectLoops();
}

// Detection from scratch: ClearLoops drops every loop and queues every edge, so the whole graph is
// searched again.
void Graph::GenerateLoops() {
    ClearLoops();
    ResetFlags();
    DetectLoops();
}

void Graph::ClearLoops() {
    m_updateSet.clear();
    for (Edge* e : m_edges) {
        // The edges forget their loops before these are deleted below, so no edge is left with a
        // pointer to a destroyed loop.
        e->ClearLoops();
        AddToUpdateSet(e);
    }
    for (Loop* l : m_loops) delete l;
    m_loops.clear();
    m_nextLoopId = 0;
}

void Graph::Clear() {
    for (Loop* l : m_loops) delete l;
    for (Edge* e : m_edges) delete e;
    for (Node* n : m_nodes) {
        // The hook needs a live node, so it runs before the delete.
        OnNodeRemoved(n);
        delete n;
    }
    m_loops.clear();
    m_edges.clear();
    m_nodes.clear();
    m_nodeMap.clear();
    m_edgeMap.clear();
    m_updateSet.clear();
    m_touchedEdges.clear();
    m_touchedNodes.clear();
    m_blockedEdges.clear();
    m_nextNodeId = m_nextEdgeId = m_nextLoopId = 0;
}

// Clears the flags of all edges first, blocked and path marks included, so the search may use the
// whole graph. On success the edges of the path are left flagged 1.
bool Graph::FindPath(Node* a, Node* b, std::vector<Edge*>* edges) {
    for (Edge* e : m_edges) e->SetFlag(0);
    m_touchedEdges.clear();
    return BFS(a, b, edges);
}

// Breadth-first search from a to b over free edges. Each dequeued node gives its label to the free
// edges it reaches, so a's edges get 1 and the next node's get 2. The path is listed from b back
// to a, and is written only on success. Labels and touched lists are left for the caller to reset.
bool Graph::BFS(Node* a, Node* b, std::vector<Edge*>* path, bool probe) {
    if (!a || !b || a == b) return false;
    a->SetFlag(1);
    b->SetFlag(0);
    m_touchedNodes.push_back(a);
    m_touchedNodes.push_back(b);
    int label = 1;
    std::deque<Node*> queue{a};
    // An unreachable b in a small part of the graph would otherwise cost a walk over everything a
    // reaches. With probe set, a second search from b advances one node per round. If b has no
    // usable edges, round one empties the probe queue and round two returns false.
    bool met = false;
    // The search from b: nodes stamped with this search's stamp.
    const unsigned stamp = ++m_probeStamp;
    std::deque<Node*> probes;
    if (probe) {
        b->m_probe = stamp;
        probes.push_back(b);
    }
    while (!queue.empty() && !met) {
        if (probe) {
            // One node of the search from b. It meets the search from a at a node
            // that search labelled (a path exists: the probe stops); out of nodes,
            // b cannot be reached.
            if (probes.empty()) return false;
            Node* at = probes.front();
            probes.pop_front();
            for (Edge* e : at->GetIncidentEdges()) {
                // Only the negative markers bar the probe. Edges already labelled from a stay
                // passable, since they may lead to the meeting point.
                if (e->GetFlag() < 0) continue;
                Node* other = e->GetOtherNode(at);
                if (!other || other->m_probe == stamp) continue;
                if (other == a || other->GetFlag() > 0) {
                    // Meeting proves only that a path exists. The probe ends here, and the main
                    // search goes on to find the path itself.
                    probe = false;
                    break;
                }
                other->m_probe = stamp;
                probes.push_back(other);
            }
        }
        Node* front = queue.front();
        for (Edge* e : front->GetIncidentEdges()) {
            if (met) break;
            // Skips labelled edges as well as blocked and path edges. Each edge is thus taken
            // once, which ends the search even though a node can be queued more than once.
            if (e->GetFlag() != kFreeFlag) continue;
            Node* other = e->GetOtherNode(front);
            if (!other) continue;
            if (other == b) met = true;
            other->SetFlag(label);
            e->SetFlag(label);
            m_touchedNodes.push_back(other);
            m_touchedEdges.push_back(e);
            queue.push_back(other);
        }
        queue.pop_front();
        ++label;
    }
    // The label given to b on arrival is at least 1, so 0 means that the queue ran out without
    // reaching it.
    if (b->GetFlag() == 0) return false;
    // Back from b: at each node the edge of the smallest label (the markers,
    // negative, are no labels), which leads to a node dequeued earlier.
    Node* at = b;
    std::vector<Edge*> found;
    while (at != a) {
        Edge* best = nullptr;
        for (Edge* e : at->GetIncidentEdges()) {
            const int flag = e->GetFlag();
            if (flag > 0 && flag < label + 1 && (!best || flag < best->GetFlag())) best = e;
        }
        if (!best) return false;
        found.push_back(best);
        // Taken once: the walk cannot come back over it.
        best->SetFlag(std::numeric_limits<int>::max());
        at = best->GetOtherNode(at);
    }
    // Replaces the large value used during the walk with an ordinary label.
    for (Edge* e : found) e->SetFlag(1);
    // Closes the path into a cycle with another edge running directly from a to b, whatever its
    // flag; in DetectLoops this is normally the blocked edge being searched around. For a triangle
    // with a-b blocked, the path {c-b, a-c} becomes {c-b, a-c, a-b}.
    for (Edge* e : a->GetIncidentEdges())
        if (e->GetOtherNode(a) == b && e != found.front()) {
            found.push_back(e);
            break;
        }
    *path = found;
    return true;
}

Node* Graph::GetNode(int id) const {
    const auto found = m_nodeMap.find(id);
    return found == m_nodeMap.end() ? nullptr : found->second;
}

Edge* Graph::GetEdge(int id) const {
    const auto found = m_edgeMap.find(id);
    return found == m_edgeMap.end() ? nullptr : found->second;
}

// ---- The network kinds ----

CNNode::CNNode() {}

CNNode::~CNNode() {
    if (m_dataPoint) FFU_destruct_data_point_info(1, &m_dataPoint);
}

void CNNode::GetCoord(double point[3]) const {
    for (int i = 0; i < 3; ++i) point[i] = m_coord[i];
}

// A locked node ignores the call. Otherwise the node is refiled around the change, because its
// cell follows from its coordinates. The edges are marked dirty but not queued: moving a node does
// not change which loops exist.
void CNNode::SetCoord(const double point[3]) {
    if (GetLocked()) return;
    if (m_graph) m_graph->Unfile(this);
    for (int i = 0; i < 3; ++i) m_coord[i] = point[i];
    if (m_graph) m_graph->File(this);
    for (Edge* e : GetIncidentEdges()) e->SetDirty(true);
}

std::vector<CNEdge*> CNNode::GetIncidentCNEdges() const {
    std::vector<CNEdge*> list;
    for (Edge* e : GetIncidentEdges())
        if (auto* cn = dynamic_cast<CNEdge*>(e)) list.push_back(cn);
    return list;
}

// A closed edge gives its node twice.
std::vector<CNNode*> CNEdge::GetCNNodes() const {
    std::vector<CNNode*> list;
    for (Node* n : {GetStartNode(), GetEndNode()})
        if (auto* cn = dynamic_cast<CNNode*>(n)) list.push_back(cn);
    return list;
}

std::vector<CNLoop*> CNEdge::GetIncidentCNLoops() const {
    std::vector<CNLoop*> list;
    for (Loop* l : GetIncidentLoops())
        if (auto* cn = dynamic_cast<CNLoop*>(l)) list.push_back(cn);
    return list;
}

void CNEdge::DeleteDataPoints() {
    if (!m_dataPoints.empty()) FFU_destruct_data_point_info(static_cast<int>(m_dataPoints.size()), m_dataPoints.data());
    m_dataPoints.clear();
}

// Deleting a loop reaches beyond the graph: its animation, its surface and its entity go with it.
// Whatever deletes loops, such as DeleteLoop or SplitEdge, therefore has this effect too.
CNLoop::~CNLoop() {
    DeleteAnimation();
    if (m_surface) ev4350(m_surface);
    if (m_entity != NULL_TAG) {
        UPDATE_log_entity_to_delete(m_entity);
        UPDATE_do_delete_if_no_update();
    }
}

void CNLoop::SetAnimation(int animation, SURF* evaluator) {
    DeleteAnimation();
    m_animation = animation;
    m_animationSurface = evaluator;
}

// Both members are zeroed after release, so a second call, such as the destructor's, does nothing.
void CNLoop::DeleteAnimation() {
    if (m_animation) ANIM_OBJ_delete(m_animation);
    if (m_animationSurface) evsrff(m_animationSurface);
    m_animation = 0;
    m_animationSurface = nullptr;
}

void CNLoop::SetSurface(BSURF_DATA* surface) {
    // Setting the surface already held must not free it, hence the comparison.
    if (m_surface && m_surface != surface) ev4350(m_surface);
    m_surface = surface;
}

std::vector<CNEdge*> CNLoop::GetCNEdges() const {
    std::vector<CNEdge*> list;
    for (Edge* e : GetEdges())
        if (auto* cn = dynamic_cast<CNEdge*>(e)) list.push_back(cn);
    return list;
}

// Replaces the loop's list only. The edges' own loop lists do not follow, so the caller has to
// keep both sides in step.
void CNLoop::SetEdges(const std::vector<Edge*>& edges) { m_edges = edges; }

// ---- CNGraph ----

CNGraph::CNGraph()
    : Graph(CNNodeCreator::CNInstance(), CNEdgeCreator::CNInstance(), CNLoopCreator::CNInstance()),
      m_tolerance(EQ_ask_length_tolerance()) {}

// Clear has to run here, while the cell lookup still exists and OnNodeRemoved still reaches this
// class. In the base destructor both would be gone.
CNGraph::~CNGraph() { Clear(); }

void CNGraph::OnNodeInserted(Node* node) {
    if (auto* cn = dynamic_cast<CNNode*>(node)) {
        // The back pointer lets CNNode::SetCoord refile the node when it moves.
        cn->m_graph = this;
        File(cn);
    }
}

void CNGraph::OnNodeRemoved(Node* node) {
    if (auto* cn = dynamic_cast<CNNode*>(node)) {
        Unfile(cn);
        cn->m_graph = nullptr;
    }
}

namespace {

// Cell indices stay within +-2^53: a coordinate farther out in tolerance
// units shares the outermost cell of its side, so an index and its two
// neighbours are always integers (a cell index of a coordinate of 1e14 in
// units of 1e-8 would pass the largest integer). Saturating never moves two
// cells apart, so points within the tolerance stay in neighbouring cells; a
// shared outer cell only holds more nodes, each still measured.
constexpr double kLastCell = 9007199254740992.0;  // 2^53

long long CellIndex(double coordinate, double tolerance) {
    // Rounds down rather than towards zero, so cells keep one width across the origin. With a
    // tolerance of 0.01, 0.025 falls in cell 2 and -0.005 in cell -1.
    const double cell = std::floor(coordinate / tolerance);
    if (std::isnan(cell)) return 0;  // a point with no coordinates is never near a node
    return static_cast<long long>(std::clamp(cell, -kLastCell, kLastCell));
}

}  // namespace

CNGraph::Cell CNGraph::CellOf(const double point[3]) const {
    return {CellIndex(point[0], m_tolerance), CellIndex(point[1], m_tolerance), CellIndex(point[2], m_tolerance)};
}

// Expects a node that is not filed yet. The cell is remembered per node, so Unfile can find it
// even after the coordinates have changed.
void CNGraph::File(CNNode* node) {
    const Cell cell = CellOf(node->m_coord);
    m_cells[cell].push_back(node);
    m_cellOf[node] = cell;
}

void CNGraph::Unfile(CNNode* node) {
    const auto filed = m_cellOf.find(node);
    if (filed == m_cellOf.end()) return;
    const auto cell = m_cells.find(filed->second);
    if (cell != m_cells.end()) {
        Erase(cell->second, node);
        // Empty cells are dropped, so the map does not grow as nodes move about.
        if (cell->second.empty()) m_cells.erase(cell);
    }
    m_cellOf.erase(filed);
}

// The negated comparison also refuses NaN, which a plain test for zero or less would let through.
void CNGraph::SetNodeTolerance(double tolerance) {
    // The lookup's cells are the tolerance's size: without a positive size
    // there are none. Refused, the tolerance kept.
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_INVALID_INPUT, "Node tolerance %g is no positive finite number",
                    tolerance);
    m_tolerance = tolerance;
    // Cell indices depend on the tolerance, so the old ones are useless and every node is filed
    // again.
    m_cells.clear();
    m_cellOf.clear();
    for (Node* n : GetAllNodes())
        if (auto* cn = dynamic_cast<CNNode*>(n)) File(cn);
}

// Returns the nearest node closer than the tolerance, or null. Points that close differ by at most
// one cell on each axis, so the 27 cells around the point suffice. With a tolerance of 0.01, x
// values 0.0199 and 0.0201 lie in cells 1 and 2, yet are still matched.
CNNode* CNGraph::FindNode(const double point[3]) const {
    const auto [x, y, z] = CellOf(point);
    CNNode* nearest = nullptr;
    double best = m_tolerance;
    for (long long i = x - 1; i <= x + 1; ++i)
        for (long long j = y - 1; j <= y + 1; ++j)
            for (long long k = z - 1; k <= z + 1; ++k) {
                const auto cell = m_cells.find({i, j, k});
                if (cell == m_cells.end()) continue;
                for (CNNode* n : cell->second) {
                    const double d = Math::Distance(n->m_coord, point);
                    // Strictly less: a node at exactly the tolerance is no match, and of two
                    // equally near nodes the first one met is kept.
                    if (d < best) {
                        best = d;
                        nearest = n;
                    }
                }
            }
    return nearest;
}

void CNGraph::MarkAllNodes(int value) {
    for (Node* n : GetAllNodes()) n->SetFlag(value);
}

// Blocked and path edges keep their marks unless the matching argument releases them. The touched
// and blocked lists are not changed.
void CNGraph::MarkAllEdges(int value, bool resetBlocked, bool resetPath) {
    for (Edge* e : GetAllEdges()) {
        const int flag = e->GetFlag();
        if ((flag != kBlockedFlag && flag != kPathFlag) || (flag == kBlockedFlag && resetBlocked) ||
            (flag == kPathFlag && resetPath))
            e->SetFlag(value);
    }
}

// Resets only the edges that searches have touched, which saves a pass over the whole graph after
// each one. Path edges that are kept stay listed, so a later call can still release them.
void CNGraph::ResetTouched(bool resetBlocked, bool resetPath) {
    std::vector<Edge*> kept;
    for (Edge* e : m_touchedEdges) {
        const int flag = e->GetFlag();
        if (flag == kBlockedFlag) continue;  // listed with the blocked edges
        if (flag == kPathFlag && !resetPath)
            kept.push_back(e);
        else
            e->SetFlag(0);
    }
    m_touchedEdges.swap(kept);
    if (resetBlocked) {
        // An edge can be listed twice, as already full and as a changed edge, so the flag is
        // tested again.
        for (Edge* e : m_blockedEdges)
            if (e->GetFlag() == kBlockedFlag) e->SetFlag(0);
        m_blockedEdges.clear();
    }
}

std::vector<CNNode*> CNGraph::GetAllCNNodes() const {
    std::vector<CNNode*> list;
    for (Node* n : GetAllNodes())
        if (auto* cn = dynamic_cast<CNNode*>(n)) list.push_back(cn);
    return list;
}

std::vector<CNEdge*> CNGraph::GetAllCNEdges() const {
    std::vector<CNEdge*> list;
    for (Edge* e : GetAllEdges())
        if (auto* cn = dynamic_cast<CNEdge*>(e)) list.push_back(cn);
    return list;
}

std::vector<CNLoop*> CNGraph::GetAllCNLoops() const {
    std::vector<CNLoop*> list;
    for (Loop* l : GetAllLoops())
        if (auto* cn = dynamic_cast<CNLoop*>(l)) list.push_back(cn);
    return list;
}

// Needs reset flags on entry, as TopoUpdate and GenerateLoops provide. For a new square A-B-C-D
// with diagonal A-C, the diagonal comes first (3 + 3 edges at its ends) and yields both triangles;
// the first side searched yields the outer square. All three become loops, leaving two on each
// edge. The update set is emptied at the end, but dirty flags stay.
void CNGraph::DetectLoops() {
    // 1. The changed edges, those whose ends have more edges first, then by id.
    std::vector<Edge*> order(GetUpdateSet().begin(), GetUpdateSet().end());
    const auto degree = [](const Edge* e) {
        return e->GetStartNode()->GetIncidentEdges().size() + e->GetEndNode()->GetIncidentEdges().size();
    };
    std::stable_sort(order.begin(), order.end(), [&](const Edge* x, const Edge* y) { return degree(x) > degree(y); });
    // 2. Counts, and edges that have two loops already are blocked.
    for (Edge* e : GetAllEdges()) {
        // A snapshot taken before any loop is added. The passes below use it to recognise edges
        // that had one loop at the start.
        e->SetCount(static_cast<int>(e->GetIncidentLoops().size()));
        if (e->GetCount() > 1) {
            e->SetFlag(kBlockedFlag);
            m_blockedEdges.push_back(e);
        }
    }
    // 3. Up to two shortest paths around each changed edge, each avoiding the other.
    std::vector<std::vector<Edge*>> candidates;
    for (Edge* e : order) {
        Node* a = e->GetStartNode();
        Node* b = e->GetEndNode();
        // Blocking the edge forces the search to go around it. It stays blocked for the later
        // edges too, so the cycles just found are not found again from their other edges.
        e->SetFlag(kBlockedFlag);
        m_blockedEdges.push_back(e);
        for (int search = 0; search < 2; ++search) {
            std::vector<Edge*> path;
            const bool found = BFS(a, b, &path, true);
            if (found) {
                for (Edge* p : path)
                    if (p->GetFlag() != kBlockedFlag) {
                        p->SetFlag(kPathFlag);
                        m_touchedEdges.push_back(p);
                    }
                candidates.push_back(std::move(path));
            }
            // The labels go; the paths and blocked edges stay for the second search.
            ResetTouched(false, false);
            // The probe in BFS takes a positive node flag as reached from a, so leftover labels
            // would make it stop too early.
            for (Node* n : m_touchedNodes) n->SetFlag(0);
            m_touchedNodes.clear();
            // A second search would face the same marks and fail as well.
            if (!found) break;
        }
        // Releases the path marks only: later edges may run through these paths, but not through
        // the changed edges already handled.
        ResetTouched(false, true);
    }
    // 4. Every mark goes; the candidates, fewest edges first.
    ResetTouched(true, true);
    // Small cycles claim their edges before larger ones that enclose them. The stable sort keeps
    // equal sizes in the order in which they were found.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& x, const auto& y) { return x.size() < y.size(); });
    // 5 and 6. Loops of candidates whose edges have at most one loop: first those
    // touching an edge that had one loop, then the others. Counts are read live.
    std::vector<bool> taken(candidates.size(), false);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (taken[c]) continue;
            const std::vector<Edge*>& edges = candidates[c];
            bool free = true, touchesOne = false;
            for (const Edge* e : edges) {
                // Loops added earlier in these passes count here, which keeps every edge of a new
                // loop at two loops or fewer.
                free = free && e->GetIncidentLoops().size() < 2;
                touchesOne = touchesOne || e->GetCount() == 1;
            }
            if (!free || touchesOne != (pass == 0)) continue;
            Loop* loop = NewLoop(edges);
            bool equal = false;
            // An equal loop would have to contain the first edge too, so checking that edge's
            // loops is enough.
            for (const Loop* existing : edges.front()->GetIncidentLoops()) equal = equal || *existing == *loop;
            if (equal) {
                delete loop;
                continue;
            }
            InsertLoop(loop);
            taken[c] = true;
        }
    }
    // 7.
    m_updateSet.clear();
}

}  // namespace Orvo::ModlUtils
