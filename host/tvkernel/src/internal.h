// Kernel session internals: the entity table that maps tags to OpenCASCADE
// objects, the topology records of bodies, and helpers shared by the sources.
#pragma once

#include "tvkernel/tvkernel.h"

#include "bedrock/debug.h"

#include <Geom_Circle.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopAbs_State.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

class BRepTools_Modifier;

namespace tk {

// Topology of one body: its sub-shapes in indexed maps (index i of a map has
// the tag tags[i - 1]); loops and fins are recorded per face.
struct BodyTopology {
    TopoDS_Shape shape;
    TopTools_IndexedMapOfShape faces, edges, vertices;
    std::vector<int> face_tags, edge_tags, vertex_tags;
    std::vector<int> loop_tags, fin_tags;  // every loop and fin of the body
};

// A blend face made by this kernel and the faces each of its sides was built
// on, as shapes: they are looked up in the body's current topology when asked.
struct BlendRecord {
    TopoDS_Shape blend;
    std::vector<std::vector<TopoDS_Shape>> sides;
    double radius = 0.0;
    // The tags of each side's distinct current faces (sides without one left
    // out), found in the body's topology `tagsIn` and found again in any other:
    // a body's topology is made anew whenever its faces or their tags change.
    mutable std::weak_ptr<const BodyTopology> tagsIn;
    mutable std::vector<std::vector<int>> sideTags;
};


class SurfaceProjector;
class FaceClassifier;
class FaceEdges;
struct KeptBox;
struct KeptUVBox;
class ScaledSurface;
class LineTracer;

// Where an entity keeps a helper it sets up once (projection.cpp). A copy of an
// entity starts without one: the helper belongs to the geometry it was set up
// for, which a copy does not share.
template <class Helper>
class KeptSlot {
public:
    KeptSlot() = default;
    KeptSlot(const KeptSlot&) {}
    KeptSlot& operator=(const KeptSlot&) {
        helper.reset();
        return *this;
    }
    KeptSlot(KeptSlot&&) = default;
    KeptSlot& operator=(KeptSlot&&) = default;
    std::shared_ptr<Helper> helper;
};

struct Entity {
    TK_CLASS_t cls = TK_CLASS_null;
    // geometry
    Handle(Geom_Curve) curve;
    Handle(Geom_Surface) surface;
    gp_Pnt point;
    bool bounded = false;  // a curve limited to [t0, t1]
    double t0 = 0.0, t1 = 0.0;
    int owner_body = 0;  // geometry that belongs to a body's topology (set by own_geometry)
    // topology
    TopoDS_Shape shape;                      // the face, edge, vertex or loop (wire) as in the body
    int body = 0;                            // owning body (the body itself for bodies)
    std::shared_ptr<BodyTopology> topology;  // bodies only
    std::vector<BlendRecord> blends;         // bodies only
    std::vector<int> owned_geometry;         // bodies: the geometry given to them (some may be gone since)
    int face = 0;                            // loops and fins: their face
    int loop = 0;                            // fins: their loop
    int edge = 0;                            // fins: their edge
    int loop_type = 0;
    bool positive = true;       // fins: along the edge's curve
    std::vector<int> children;  // face: loops; loop: fins; edge: fins
    int geometry = 0;           // face: surface tag, edge: curve tag, vertex: point tag (cached)
    // surfaces and faces: the projector of points onto the surface, set up on
    // first use (see surface_uv); faces: their classifier (see face_state)
    mutable KeptSlot<SurfaceProjector> projection;
    mutable KeptSlot<FaceClassifier> classification;
    // faces: their edges in a tree of boxes (see FaceEdges)
    mutable KeptSlot<FaceEdges> edge_tree;
    // topology: its exact box, found on first need (TK_TOPOL_find_box)
    mutable KeptSlot<KeptBox> box;
    // faces: their uv box, found on first need (TK_FACE_find_uvbox)
    mutable KeptSlot<KeptUVBox> uvbox;
    // surfaces: the copy scaled for OpenCASCADE's curve intersection (see scaled_surface)
    mutable KeptSlot<ScaledSurface> scaled;
    // surfaces: the tree of pieces that lines are traced through (see line_crossings)
    mutable KeptSlot<LineTracer> tracer;
};

// The record of a blend face of a body; null when the face is no blend.
const BlendRecord* blend_record(const Entity& body, const TopoDS_Shape& face);

// --- the session table -------------------------------------------------------
int new_tag(Entity entity);
Entity* find(int tag);  // null when not live
void erase(int tag);
int live_count();
// Gives geometry to a body, which deletes it with itself.
void own_geometry(int body_tag, int geometry_tag);

// Looks up a live entity and checks its class group; sets err otherwise, and
// says so as a refusal of `call` (by default the kernel call asking).
Entity* get(int tag, TK_ERROR_t& err, const char* call = __builtin_FUNCTION());
Entity* get_curve(int tag, TK_ERROR_t& err, const char* call = __builtin_FUNCTION());
Entity* get_surface(int tag, TK_ERROR_t& err, const char* call = __builtin_FUNCTION());
Entity* get_class(int tag, TK_CLASS_t cls, TK_ERROR_t& err, const char* call = __builtin_FUNCTION());

bool is_curve_class(TK_CLASS_t c);
bool is_surface_class(TK_CLASS_t c);
bool is_topology_class(TK_CLASS_t c);
TK_CLASS_t curve_class(const Handle(Geom_Curve) & c);
bool is_spcurve(const Handle(Geom_Curve) & c);
TK_CLASS_t surface_class(const Handle(Geom_Surface) & s);

// Geometry entities, new and free-standing.
int add_curve(const Handle(Geom_Curve) & c);
int add_bounded_curve(const Handle(Geom_Curve) & c, double t0, double t1);
int add_surface(const Handle(Geom_Surface) & s);

// --- bodies -------------------------------------------------------------------
// A shape as the kernel keeps it: each planar face on a right-handed plane whose
// axis is the face's outward normal, used forwards (planes.cpp). Faces and edges
// that had to change are new shapes; image() gives the new shape of a sub-shape of
// the shape given (the sub-shape itself when nothing changed).
class OutwardPlanes {
public:
    explicit OutwardPlanes(const TopoDS_Shape& shape);
    ~OutwardPlanes();
    OutwardPlanes(const OutwardPlanes&) = delete;
    OutwardPlanes& operator=(const OutwardPlanes&) = delete;
    const TopoDS_Shape& shape() const { return m_shape; }
    TopoDS_Shape image(const TopoDS_Shape& part) const;

private:
    TopoDS_Shape m_shape;
    std::unique_ptr<BRepTools_Modifier> m_modifier;  // null when nothing changed
};

// New bodies and rebuilt ones take their shapes through OutwardPlanes.
int add_body(const TopoDS_Shape& shape);
// Rebuilds a body's topology after its shape changed; sub-shapes that stay the
// same keep their tags, the others are deleted. The body's blend records follow
// their faces.
void rebuild_body(int body_tag, const TopoDS_Shape& shape);
void delete_body(int body_tag);
int tag_of_face(const Entity& body, const TopoDS_Shape& face);
int tag_of_edge(const Entity& body, const TopoDS_Shape& edge);
int tag_of_vertex(const Entity& body, const TopoDS_Shape& vertex);

// --- projecting points onto surfaces (projection.cpp) -----------------------------
// The (u, v) of the point of a surface entity's surface, or of a face's
// (located) surface, nearest to p: ShapeAnalysis_Surface::ValueOfUV at
// kUVTolerance. Its adaptor and the sample grid of its extrema are set up at the
// first projection and kept in the entity while the entity stands for the same
// surface (the same handle, and for a face the same location); a changed surface
// gets a new projector, and the projector goes with the entity. The answers are
// those of a projector made afresh for the call.
gp_Pnt2d surface_uv(const Entity& e, const gp_Pnt& p);
// Where (u, v) lies against a face entity: what BRepClass_FaceClassifier at
// kBuildTolerance answers, through the face's polygons set up once
// (BRepTopAdaptor_FClass2d, which asks that classifier itself for points near
// the boundary), kept in the entity while it holds the same face shape.
TopAbs_State face_state(const Entity& face, const gp_Pnt2d& uv);
// Whether the face is exactly its parameter box: one boundary wire whose pieces
// all run along the box's sides (TK_FACE_is_uvbox); with the box, u low, v low,
// u high, v high.
bool face_uv_box(const TopoDS_Face& face, double box[4]);
// The edges of a face (degenerate ones left out) with their curves and
// intervals, in the order TopExp_Explorer meets them, and a tree of boxes over
// the straight and circular ones. Set up at the first search and kept in the
// face entity while it holds the same face shape (face_edges).
class FaceEdges {
public:
    struct Box {
        double lo[3], hi[3];
        // The distance from p to the box: no point of the box is nearer.
        double distance(const gp_Pnt& p) const;
    };
    struct Edge {
        Handle(Geom_Curve) curve;
        double first = 0.0, last = 0.0;
        // The curve's points at first and last, evaluated once.
        gp_Pnt start, end;
        Box box{};
        // The edge's direction within the face, the face's own orientation
        // composed in: the face lies to the left of it, seen against the
        // face's normal (its surface's turned for a reversed face).
        bool reversed = false;
        // The face lies on both sides of an edge the face uses twice.
        bool twice = false;
        // The curve as a line, and the circle it runs on (a trimmed one's
        // basis) with that circle's gp_Circ, found once: null for others.
        Handle(Geom_Line) line;
        Handle(Geom_Circle) circle;
        gp_Circ circ;
    };

    explicit FaceEdges(const TopoDS_Face& face);
    bool serves(const TopoDS_Shape& face) const { return m_face.IsEqual(face); }
    // False when an edge has no 3D curve.
    bool complete() const { return m_complete; }
    const std::vector<Edge>& edges() const { return m_edges; }
    // Calls visit with the index of every edge that may hold a point within
    // `reach` of p: first the edges without a box, then the boxed ones nearest
    // box first. visit answers the reach from then on (the distance of the
    // nearest point found so far, or more), and edges whose boxes lie farther
    // are not visited. Every edge with a point nearer than the final reach, or
    // as near, is visited.
    template <class Visit>
    void visit_near(const gp_Pnt& p, double reach, Visit&& visit) const;

private:
    struct Node {
        Box box{};
        int left = -1, right = -1;  // children; -1 for a leaf
        int begin = 0, end = 0;     // a leaf's edges in m_order
    };
    int build(std::vector<int>& order, int begin, int end);

    TopoDS_Shape m_face;
    bool m_complete = true;
    std::vector<Edge> m_edges;
    std::vector<int> m_unboxed, m_order;
    std::vector<Node> m_nodes;
};
// The face entity's kept FaceEdges, set up when it has none for its shape.
const FaceEdges& face_edges(const Entity& face);

template <class Visit>
void FaceEdges::visit_near(const gp_Pnt& p, double reach, Visit&& visit) const {
    for (int e : m_unboxed) reach = std::min(reach, visit(e));
    if (m_nodes.empty()) return;
    // Nodes by the distance of their boxes, nearest first; a node whose box
    // lies farther than the reach holds no edge that can come nearer, and
    // neither does any node after it. Each node enters the heap once at most:
    // its room is on the stack for a face of up to a few hundred edges.
    // Entries order by distance, then node, as pairs do; left unset until
    // used.
    struct Entry {
        double near;
        int index;
    };
    const auto later = [](const Entry& a, const Entry& b) {
        return a.near > b.near || (a.near == b.near && a.index > b.index);
    };
    constexpr std::size_t kRoomOnStack = 256;
    Entry onStack[kRoomOnStack];
    std::vector<Entry> onHeap;
    Entry* const open = m_nodes.size() <= kRoomOnStack ? onStack : (onHeap.resize(m_nodes.size()), onHeap.data());
    std::size_t size = 0;
    open[size++] = Entry{m_nodes[0].box.distance(p), 0};
    while (size > 0) {
        std::pop_heap(open, open + size, later);
        const auto [near, index] = open[--size];
        if (near > reach) break;
        const Node& node = m_nodes[index];
        if (node.left < 0) {
            for (int i = node.begin; i < node.end; ++i) {
                const int e = m_order[i];
                if (m_edges[e].box.distance(p) <= reach) reach = std::min(reach, visit(e));
            }
            continue;
        }
        for (int child : {node.left, node.right}) {
            const double d = m_nodes[child].box.distance(p);
            if (d <= reach) {
                open[size++] = Entry{d, child};
                std::push_heap(open, open + size, later);
            }
        }
    }
}

// The surface surface_uv projects onto: the surface entity's, or the face's
// located surface (null for other entities).
Handle(Geom_Surface) projected_surface(const Entity& e);
// When that surface is a plane: the plane as the entity's projector keeps it (a
// face's located plane is made once, not at each call) and the (u, v) of p on
// it as surface_uv gives them, from one look-up of the projector (set up as
// surface_uv sets it up). False for entities without a surface or on another.
bool plane_uv(const Entity& e, const gp_Pnt& p, Handle(Geom_Plane) & plane, gp_Pnt2d& uv);

// --- curve/surface intersection (cylinder_crossings.cpp) ----------------------------
// One place where a curve meets a surface: the curve's parameter, the surface's,
// and the point on the curve.
struct CurveSurfaceCrossing {
    double t, u, v;
    gp_Pnt point;
};
// Where a non-periodic B-spline curve (of degree 9 at most) meets a cylinder
// over the curve's parameters [t0, t1] (whole knot spans: the caller keeps what
// lies in the interval), ascending along the curve: crossings on the cylinder to
// rounding, and extrema within kLocalTolerance of it as tangential meetings; u
// and v of the point (its angle in [0, 2 pi) from the cylinder's X direction and
// its height along the axis, as ElSLib gives them). False, with nothing found, for other
// curves and surfaces, or a piece of the curve that lies on the cylinder: the
// caller then asks OpenCASCADE.
bool cylinder_crossings(const Handle(Geom_Curve) & curve, const Handle(Geom_Surface) & surface, double t0, double t1,
                        std::vector<CurveSurfaceCrossing>& out);
// Where the line meets the surface entity's surface over [t0, t1] of the
// line's parameter, ascending along it: on a cylinder in closed form (a line
// whose nearest approach to the axis lies within kLocalTolerance outside the
// radius touches it there); on a polynomial, non-periodic B-spline or Bézier
// surface (of degree 9 at most) through a tree of its pieces made on first use
// and kept in the entity while it holds the same surface handle, each meeting a
// crossing found to rounding (line_crossings.cpp). False, with nothing found,
// for other surfaces, a line along the cylinder on it, or a line that grazes a
// piece of the surface: the caller then asks OpenCASCADE.
bool line_crossings(const Entity& surface, const gp_Lin& line, double t0, double t1,
                    std::vector<CurveSurfaceCrossing>& out);
// The surface entity's surface scaled by kIntersectionScale, made on first use
// and kept in the entity while it holds the same surface handle.
Handle(Geom_Surface) scaled_surface(const Entity& e);

// --- stored forms (stored_form.cpp) ----------------------------------------------
// Why a stored form must not reach OpenCASCADE's reader: the form walked as the
// reader will walk it, counts held against the bytes left, indices against their
// tables, enumerations against their ranges, reals finite and of a body's size,
// periodic B-splines asked only near their knots, shapes used and nested within
// bounds. Empty when the reader may have it.
std::string stored_form_fault(const char* bytes, std::size_t n);
// Why a shape the reader made from a checked form is no body: unknown types or
// orientations, no edges, or a shape OpenCASCADE's checker finds invalid. Empty
// when it is a body.
std::string read_shape_fault(const TopoDS_Shape& shape);

// --- tolerances of the kernel's own work -----------------------------------------
// The kernel's precisions are TK_LINEAR_PRECISION and TK_ANGULAR_PRECISION
// (tvkernel.h); these are the working tolerances of its algorithms. They live
// here because the kernel sees neither numera's tolerances nor its vector helpers.

// Tolerance of the shapes the kernel builds, joins, fits and classifies with
// OpenCASCADE: that library's confusion distance.
inline constexpr double kBuildTolerance = 1e-7;
// Accuracy asked of OpenCASCADE's local evaluations: projections onto curves,
// normal estimates, curvature properties and arc lengths.
inline constexpr double kLocalTolerance = 1e-9;
// Accuracy of projecting a point into a surface's parameter plane.
inline constexpr double kUVTolerance = 1e-10;
// Parameters within this fraction of a range's length (at least 1) lie in it:
// what OpenCASCADE's own rounding leaves outside.
inline constexpr double kRelativeMargin = 1e-9;
// The scale (kernel metres to millimetres) of the copies that OpenCASCADE's
// curve/surface intersection runs on: its absolute tolerances suit millimetres.
inline constexpr double kIntersectionScale = 1000.0;
// Directions whose cross product is at most this fraction of their lengths are
// parallel (an angle under 1e-9 rad).
inline constexpr double kParallelSine = 1e-9;
// Differences below this are rounding: an empty interval, an offset that
// collapses a surface, a distance no smaller than another.
inline constexpr double kRoundoff = 1e-12;
// Distance within which lofted profiles close and their sections fit, and
// within which an edge lies on a plane.
inline constexpr double kLoftTolerance = 1e-6;

// --- conversions and checks -----------------------------------------------------
inline bool finite(double v) { return std::isfinite(v); }
bool finite(const TK_VECTOR_s& v);
inline gp_Pnt pnt(const TK_VECTOR_s& v) { return gp_Pnt(v.coord[0], v.coord[1], v.coord[2]); }
inline gp_Vec vec(const TK_VECTOR_s& v) { return gp_Vec(v.coord[0], v.coord[1], v.coord[2]); }
inline TK_VECTOR_s tkv(const gp_XYZ& p) { return TK_VECTOR_s{{p.X(), p.Y(), p.Z()}}; }
inline TK_VECTOR_s tkv(const gp_Pnt& p) { return tkv(p.XYZ()); }
inline TK_VECTOR_s tkv(const gp_Vec& p) { return tkv(p.XYZ()); }
// A frame from a basis set; the reference direction is made perpendicular to
// the axis. Fails on non-finite values, a zero axis or a reference along it,
// saying so as a refusal of `call`.
TK_ERROR_t make_ax2(const TK_AXIS2_sf_s& b, gp_Ax2& ax, const char* call = __builtin_FUNCTION());
TK_AXIS2_sf_s basis_of(const gp_Ax2& ax);

// The curve's parameter interval, infinite ends cut at TK_SIZE_BOX.
void curve_interval(const Entity& e, double& t0, double& t1);
void surface_uvbox(const Handle(Geom_Surface) & s, double& u0, double& u1, double& v0, double& v1);
// A TopoDS shape for a geometry entity (vertex, edge over its interval, face
// over its uv box); null when the entity is no geometry.
TopoDS_Shape shape_of_geometry(const Entity& e);
// The shape of a geometry or topology entity.
TopoDS_Shape shape_of(const Entity& e);

// Kernel arrays: allocated from the host's memory manager, released with TK_MEMORY_free.
void* tk_alloc(std::size_t bytes);
template <class T>
T* alloc_array(std::size_t n) {
    return static_cast<T*>(tk_alloc(n == 0 ? 1 : n * sizeof(T)));
}

template <class T>
T* copy_array(const std::vector<T>& v) {
    T* a = static_cast<T*>(tk_alloc(v.empty() ? 1 : v.size() * sizeof(T)));
    for (std::size_t i = 0; i < v.size(); ++i) a[i] = v[i];
    return a;
}
// Hands out a tag list as a kernel array.
TK_ERROR_t give_tags(const std::vector<int>& tags, int* n, TK_ENTITY_t** out, const char* call = __builtin_FUNCTION());

// The partial derivatives of a non-periodic B-spline surface (or a trimmed one)
// up to orders nu and nv at (u, v), out[j (nu + 1) + i] = d^(i+j) S / du^i dv^j,
// from one evaluation of the basis in each direction. False, with out untouched,
// for other surfaces and parameters outside the knots.
bool BSplineSurfaceDerivatives(const Handle(Geom_Surface) & surface, double u, double v, int nu, int nv, gp_Vec out[]);

}  // namespace tk

// Runs a kernel call body, turning OpenCASCADE failures and memory exhaustion
// into error codes, said as refusals of the call: no exception crosses the
// interface.
#define TK_GUARD_BEGIN try {
#define TK_GUARD_END                                                                                                \
    }                                                                                                               \
    catch (const Standard_Failure& failure) {                                                                       \
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE failed: %s %s", failure.DynamicType()->Name(), \
                             failure.GetMessageString());                                                           \
    }                                                                                                               \
    catch (const std::bad_alloc&) {                                                                                 \
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "out of memory");                                           \
    }                                                                                                               \
    catch (const std::exception& failure) {                                                                         \
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "%s", failure.what());                                      \
    }
