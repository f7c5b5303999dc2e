// The edges of a face in a tree of boxes, for searches of the face's nearest
// edge point that open only the edges whose boxes come near enough: a face of
// hundreds of edges costs a search about what a face of a few costs.
#include "internal.h"

#include <BRep_Tool.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>
#include <functional>
#include <limits>

namespace tk {

namespace {

// Leaves hold at most this many edges: a face of a few edges is one leaf,
// searched edge by edge, with no tree to build.
constexpr int kLeafSize = 8;

// A box grows by this share of its size and coordinates, so that every point
// OpenCASCADE evaluates on the edge's curve lies inside despite rounding.
constexpr double kBoxMargin = 1e-9;

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

void grow(FaceEdges::Box& b, const gp_Pnt& p) {
    for (int k = 0; k < 3; ++k) {
        b.lo[k] = std::min(b.lo[k], p.Coord(k + 1));
        b.hi[k] = std::max(b.hi[k], p.Coord(k + 1));
    }
}

void grow(FaceEdges::Box& b, const FaceEdges::Box& other) {
    for (int k = 0; k < 3; ++k) {
        b.lo[k] = std::min(b.lo[k], other.lo[k]);
        b.hi[k] = std::max(b.hi[k], other.hi[k]);
    }
}

FaceEdges::Box empty_box() {
    FaceEdges::Box b;
    for (int k = 0; k < 3; ++k) {
        b.lo[k] = kUnbounded;
        b.hi[k] = -kUnbounded;
    }
    return b;
}

// The curve as a T (T or a kind of T), else null: the same as DownCast, read
// from the curve's type descriptor rather than by a dynamic cast, which costs
// a face of a few edges more than the rest of its set-up.
template <class T>
Handle(T) curve_as(const Handle(Geom_Curve) & c) {
    return c->IsKind(STANDARD_TYPE(T)) ? Handle(T)(static_cast<T*>(c.get())) : Handle(T)();
}

// A box that holds the edge: its ends for a straight edge, the whole circle
// for a circular one (a trimmed one through its basis); false for other
// curves, whose points have no box here.
bool curve_box(const FaceEdges::Edge& e, bool straight, FaceEdges::Box& box) {
    box = empty_box();
    if (straight) {
        grow(box, e.start);
        grow(box, e.end);
    } else if (!e.circle.IsNull()) {
        const gp_Pnt centre = e.circle->Location();
        const gp_Dir normal = e.circle->Axis().Direction();
        for (int k = 0; k < 3; ++k) {
            // The circle's reach along axis k: r times the sine of its plane's
            // angle with the axis.
            const double n = normal.Coord(k + 1);
            const double reach = e.circle->Radius() * std::sqrt(std::max(0.0, 1.0 - n * n));
            box.lo[k] = centre.Coord(k + 1) - reach;
            box.hi[k] = centre.Coord(k + 1) + reach;
        }
    } else {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        const double margin = kBoxMargin * (box.hi[k] - box.lo[k] + std::fabs(box.lo[k]) + std::fabs(box.hi[k]));
        box.lo[k] -= margin;
        box.hi[k] += margin;
    }
    return true;
}

// Faces of at most this many edges find the edges they use twice by comparing
// every pair, without sorting.
constexpr std::size_t kPairwiseTwice = 32;

}  // namespace

double FaceEdges::Box::distance(const gp_Pnt& p) const {
    const double at[3] = {p.X(), p.Y(), p.Z()};
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double x = at[k];
        const double out = x < lo[k] ? lo[k] - x : x > hi[k] ? x - hi[k] : 0.0;
        sum += out * out;
    }
    return std::sqrt(sum);
}

FaceEdges::FaceEdges(const TopoDS_Face& face) : m_face(face) {
    // The edges in the order TopExp_Explorer meets them (depth first through
    // the wires, orientations and locations composed), without the explorer's
    // and an indexed map's set-up, which cost a small face more than its
    // searches.
    std::vector<TopoDS_Edge> met;
    met.reserve(16);
    const auto gather = [&met](const TopoDS_Shape& shape, const auto& self) -> void {
        for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
            const TopoDS_Shape& sub = it.Value();
            if (sub.ShapeType() == TopAbs_EDGE) {
                if (!BRep_Tool::Degenerated(TopoDS::Edge(sub))) met.push_back(TopoDS::Edge(sub));
            } else if (sub.ShapeType() < TopAbs_EDGE) {
                self(sub, self);
            }
        }
    };
    gather(face, gather);
    // Edges the face uses twice: the same edge (shape and location) met again.
    std::vector<bool> twice(met.size(), false);
    if (met.size() <= kPairwiseTwice) {
        for (std::size_t i = 0; i < met.size(); ++i)
            for (std::size_t j = i + 1; j < met.size(); ++j)
                if (met[i].IsSame(met[j])) twice[i] = twice[j] = true;
    } else {
        std::vector<std::size_t> byShape(met.size());
        for (std::size_t i = 0; i < met.size(); ++i) byShape[i] = i;
        std::sort(byShape.begin(), byShape.end(), [&met](std::size_t a, std::size_t b) {
            return std::less<const void*>()(met[a].TShape().get(), met[b].TShape().get());
        });
        for (std::size_t i = 0; i < byShape.size(); ++i)
            for (std::size_t j = i + 1; j < byShape.size() && met[byShape[j]].TShape() == met[byShape[i]].TShape(); ++j)
                if (met[byShape[i]].IsSame(met[byShape[j]])) twice[byShape[i]] = twice[byShape[j]] = true;
    }
    std::vector<int> boxed;
    boxed.reserve(met.size());
    m_edges.resize(met.size());
    for (std::size_t i = 0; i < met.size(); ++i) {
        const TopoDS_Edge& edge = met[i];
        Edge& e = m_edges[i];
        e.curve = BRep_Tool::Curve(edge, e.first, e.last);
        e.reversed = edge.Orientation() == TopAbs_REVERSED;
        e.twice = twice[i];
        // A straight edge: its curve, or a trimmed curve's basis, is a line
        // (only an untrimmed line is kept as the edge's line).
        bool straight = false;
        if (e.curve.IsNull()) {
            m_complete = false;
        } else {
            e.start = e.curve->Value(e.first);
            e.end = e.curve->Value(e.last);
            const Handle(Geom_TrimmedCurve) trimmed = curve_as<Geom_TrimmedCurve>(e.curve);
            const Handle(Geom_Curve)& basis = trimmed.IsNull() ? e.curve : trimmed->BasisCurve();
            const Handle(Geom_Line) line = curve_as<Geom_Line>(basis);
            straight = !line.IsNull();
            if (trimmed.IsNull()) e.line = line;
            if (!straight) e.circle = curve_as<Geom_Circle>(basis);
            if (!e.circle.IsNull()) e.circ = e.circle->Circ();
        }
        if (!e.curve.IsNull() && curve_box(e, straight, e.box))
            boxed.push_back(static_cast<int>(i));
        else
            m_unboxed.push_back(static_cast<int>(i));
    }
    if (!boxed.empty()) build(boxed, 0, static_cast<int>(boxed.size()));
    m_order = std::move(boxed);
}

// Builds the node over m_order's [begin, end) (the order is sorted in place)
// and answers its index: the edges split at the median of their boxes' centres
// along the centres' longest extent.
int FaceEdges::build(std::vector<int>& order, int begin, int end) {
    Node node;
    node.box = empty_box();
    Box centres = empty_box();
    for (int i = begin; i < end; ++i) {
        const Box& b = m_edges[order[i]].box;
        grow(node.box, b);
        grow(centres, gp_Pnt(0.5 * (b.lo[0] + b.hi[0]), 0.5 * (b.lo[1] + b.hi[1]), 0.5 * (b.lo[2] + b.hi[2])));
    }
    const int at = static_cast<int>(m_nodes.size());
    m_nodes.push_back(node);
    if (end - begin <= kLeafSize) {
        m_nodes[at].begin = begin;
        m_nodes[at].end = end;
        return at;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (centres.hi[k] - centres.lo[k] > centres.hi[axis] - centres.lo[axis]) axis = k;
    const int middle = (begin + end) / 2;
    const auto centre = [&](int e) { return m_edges[e].box.lo[axis] + m_edges[e].box.hi[axis]; };
    std::nth_element(order.begin() + begin, order.begin() + middle, order.begin() + end,
                     [&](int a, int b) { return centre(a) < centre(b); });
    const int left = build(order, begin, middle);
    const int right = build(order, middle, end);
    m_nodes[at].left = left;
    m_nodes[at].right = right;
    return at;
}

const FaceEdges& face_edges(const Entity& face) {
    if (face.cls != TK_CLASS_face || face.shape.IsNull()) throw Standard_Failure("no face to index the edges of");
    std::shared_ptr<FaceEdges>& slot = face.edge_tree.helper;
    if (!slot || !slot->serves(face.shape)) slot = std::make_shared<FaceEdges>(TopoDS::Face(face.shape));
    return *slot;
}

}  // namespace tk
