// A network of B-spline curves that cross one another (typically two families of
// section curves over a region) turned into a graph (legacy/curve_network_graph.h):
// nodes at the crossings and curve ends, edges for the curve pieces between
// them, loops for the closed faces. The network grows curve by curve, cuts each
// curve into one curve per edge, orders the edges of four-sided loops for patch
// construction and shows its edges as display polylines or curve entities.
//
// Crossings. Two curves meet at every place they come within the intersection
// tolerance (all crossings of a pair, not one). Ends first: ends within the length
// tolerance of each other meet there exactly, an end on the other curve meets it
// at the end's parameter. A curve that stops short of another by no more than its
// end knot span (in parameter) is extended onto it: its end pole moves to the
// point of the other curve nearest that pole, which is the crossing, and the node
// at that end follows. Nothing is raised: a failed evaluation gives no crossing.
//
// Parameters are handled as fractions of each curve's knot range,
// (t - first knot) / (last knot - first knot), and mapped back the same way.
#pragma once

#include <string>
#include <vector>

#include "legacy/curve_network_graph.h"

struct BCURVE_DATA;
struct CALC_CURVE_struct_s;

namespace Orvo::ModlUtils {

class CNCurve {
public:
    CNCurve() = default;
    // Clears the parent curve of each of its edges.
    virtual ~CNCurve();
    CNCurve(const CNCurve&) = delete;
    CNCurve& operator=(const CNCurve&) = delete;

    // Every crossing with `other`: parameters on this curve and on the other, the
    // points; `count` of them. 0.
    virtual int CurveCurveIntersection(CNCurve* other, std::vector<double>* params, std::vector<double>* otherParams,
                                       std::vector<double>* x, std::vector<double>* y, std::vector<double>* z,
                                       int* count) = 0;
    // The point at parameter t; false when it cannot be evaluated.
    virtual bool EvalCurve3DPt(double t, double point[3]) = 0;
    // Gives the piece between a and b of a closed curve's closing edge a curve of
    // its own (returned; null when nothing is snipped).
    virtual CNCurve* SnipCurve(double a, double b, CNEdge* edge) = 0;
    // Splits the curve at t: the new curve (returned) takes the part before with
    // the edge, this curve keeps the rest; null when t is not inside the range.
    virtual CNCurve* SnipCurve(double t, CNEdge* edge) = 0;
    virtual double GetMinParam() const = 0;
    virtual double GetMaxParam() const = 0;
    virtual bool IsClosed() const = 0;
    virtual void PrintStats(std::string* out) const;

    int GetID() const { return m_id; }
    void SetID(int id) { m_id = id; }
    const std::vector<CNEdge*>& GetEdges() const { return m_edges; }
    // Appends and keeps the edges sorted by the smaller of their end parameters.
    void AddEdge(CNEdge* edge);
    void RemoveEdge(CNEdge* edge);
    void Clear() { m_edges.clear(); }
    // The edge with t strictly inside (1); -1 when the point at t is within tol
    // of an end of an edge; 0 when no edge holds t. A closed curve's closing edge
    // (its end parameters in falling order) holds the parameters beyond its ends.
    int GetEdgeWithParam(double t, CNEdge** edge, double tol);
    // Among the end nodes of the edges, the one nearest the point at t.
    bool GetNodeWithParam(double t, CNNode** node);
    // A fraction of the knot range and back.
    double FractionOf(double t) const { return (t - GetMinParam()) / (GetMaxParam() - GetMinParam()); }
    double ParamOf(double fraction) const { return GetMinParam() + fraction * (GetMaxParam() - GetMinParam()); }

protected:
    std::vector<CNEdge*> m_edges;
    int m_id = -1;
};

// A curve of the network over a B-curve record, which it owns.
class CNCurveParent : public CNCurve {
public:
    explicit CNCurveParent(BCURVE_DATA* curve);
    ~CNCurveParent() override;

    int CurveCurveIntersection(CNCurve* other, std::vector<double>* params, std::vector<double>* otherParams,
                               std::vector<double>* x, std::vector<double>* y, std::vector<double>* z,
                               int* count) override;
    bool EvalCurve3DPt(double t, double point[3]) override;
    CNCurve* SnipCurve(double a, double b, CNEdge* edge) override;
    CNCurve* SnipCurve(double t, CNEdge* edge) override;
    double GetMinParam() const override;
    double GetMaxParam() const override;
    bool IsClosed() const override;
    void PrintStats(std::string* out) const override;
    const BCURVE_DATA* GetBspline() const { return m_curve; }
    // The axis-aligned box of the poles (min x, y, z, max x, y, z).
    void GetBox(double box[6]) const;

private:
    CALC_CURVE_struct_s* Evaluator();
    void Replace(BCURVE_DATA* curve);
    // Moves the pole of the end (0 start, 1 end) to the point.
    void MoveEndPole(int end, const double point[3]);

    BCURVE_DATA* m_curve;
    CALC_CURVE_struct_s* m_evaluator = nullptr;
};

class CurveNetwork {
public:
    CurveNetwork();
    ~CurveNetwork();
    CurveNetwork(const CurveNetwork&) = delete;
    CurveNetwork& operator=(const CurveNetwork&) = delete;

    // Appends the curve (the network owns it from then on) with the next id; with
    // `update`, inserts it into the graph (AddCurveWithUpdate). 1.
    int AddCurve(CNCurve* curve, bool update);
    // The whole graph from the curves: every pair of curves whose boxes meet is
    // intersected, each curve cut at its crossings, the loops generated.
    void BuildNetwork();
    void AddCurveWithUpdate(CNCurve* curve);
    // Cuts the curve at the fractions of its knot range into nodes and edges.
    void AddCurveEdges(std::vector<double> fractions, CNCurve* curve);
    // One curve per edge (curves of at least two edges).
    void SnipCurve(CNCurve* curve);
    void SnipCurves();
    void DeleteCurve(CNCurve* curve);
    void RemoveCurve(CNCurve* curve);
    void DeleteNode(CNNode* node);
    // Moves the node (its edges become dirty); the loops are not updated.
    void MoveNode(CNNode* node, const double point[3]);
    // The larger of the value and the length tolerance; published to the graph. A
    // value that is not finite raises LEGACY_ERR_INVALID_INPUT, changing nothing.
    void SetNodeTolerance(double value);
    double GetNodeTolerance() const { return m_nodeTolerance; }
    // The opposite edges of four-sided loops run the same way (senses set).
    void RegulateEdgeDirections();

    // Display polylines of the edges, in a group of their own in the root part:
    // drawn for a new display owner with the caller's value (the previous group
    // goes first), deleted with their group; removing the edges of display
    // objects removes them from the graph and updates the loops.
    void DrawDisplayObjects(int value);
    void DeleteDisplayObjects();
    void RemoveEdgesOfDisplayObjects(int count, const int* objects);
    int GetDisplayGroup() const { return m_displayGroup; }

    // Curve entities of the edges.
    void DrawPolylineObjects();
    void DeletePolylineObjects();
    bool IdentifyPolylineObjects(tag_t object, CNEdge** edge) const;
    void RemoveEdgesOfPolylineObjects(int count, const tag_t* objects);

    int GetNodeCount() const { return static_cast<int>(GetNodes().size()); }
    int GetEdgeCount() const { return static_cast<int>(GetEdges().size()); }
    const std::vector<CNCurve*>& GetCurves() const { return m_curves; }
    std::vector<CNNode*> GetNodes() const { return m_graph.GetAllCNNodes(); }
    std::vector<CNEdge*> GetEdges() const { return m_graph.GetAllCNEdges(); }
    std::vector<CNLoop*> GetLoops() const { return m_graph.GetAllCNLoops(); }
    CNGraph& GetGraph() { return m_graph; }
    // The graph's statistics (none) and, with `perCurve`, each curve's edges.
    std::string PrintStats(bool perCurve) const;

private:
    struct Crossing {
        CNCurve* other;
        double fraction;       // on the curve intersected
        double otherFraction;  // on the other
    };
    void Intersect(CNCurve* a, CNCurve* b, std::vector<Crossing>* crossings);
    bool BoxesMeet(CNCurve* a, CNCurve* b) const;

    CNGraph m_graph;
    std::vector<CNCurve*> m_curves;
    double m_nodeTolerance;
    int m_nextCurveId = 0;
    int m_displayGroup = 0;
};

}  // namespace Orvo::ModlUtils
