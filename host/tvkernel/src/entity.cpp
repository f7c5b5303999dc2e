// The kernel session: tags and the entity table, classes, deletion, copies,
// kernel memory, and the topology records of bodies.
#include "internal.h"

#include "bedrock/memory.h"
#include "bedrock/tag_pages.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>

namespace tk {

namespace {

// Tags count up from 1 and are never handed out twice. The table finds an
// entity by two loads rather than a hash search; a page of it goes once every
// tag of it has been handed out and its last entity is erased (one entity made
// and erased after another keeps its page), so the table keeps about what lives.
struct Session {
    // Each entity lives in its own heap block, so a pointer from find stays good while other tags
    // are added and ends only when its own tag is erased. rebuild_body and build_topology rely on
    // this.
    Orvo::Memory::TagPages<std::unique_ptr<Entity>> table;
    // Starting at 1 keeps 0 free to mean "no tag": hidden edges and vertices carry it, and find
    // and erase turn it away.
    int next = 1;
};

Session& session() {
    static Session s;
    return s;
}

}  // namespace

int new_tag(Entity entity) {
    Session& s = session();
    const int tag = s.next++;
    s.table.Set(tag, std::make_unique<Entity>(std::move(entity)));
    return tag;
}

// The pointer is borrowed from the table. Zero, negative, unknown and erased tags all give null,
// so callers holding a doubtful tag must test the result.
Entity* find(int tag) {
    if (tag <= 0) return nullptr;
    std::unique_ptr<Entity>* slot = session().table.Find(tag);
    return slot ? slot->get() : nullptr;
}

void erase(int tag) {
    if (tag <= 0) return;
    Session& s = session();
    // True while the page holding this tag still has tags to come. If a page ended at tag 1023, it
    // would be kept while next is 1000 and could go once next is 1024.
    const bool stillHandingOut = s.next <= s.table.LastKeyOfPage(tag);
    // The entity goes once it is out of the table (the temporary handed back).
    s.table.Take(tag, stillHandingOut);
}

// The link is written both ways: owner_body makes TK_ENTITY_delete refuse the geometry, and the
// body's list lets delete_body find it. Both tags must be live, as neither lookup is tested.
void own_geometry(int body_tag, int geometry_tag) {
    find(geometry_tag)->owner_body = body_tag;
    find(body_tag)->owned_geometry.push_back(geometry_tag);
}

int live_count() { return static_cast<int>(session().table.Size()); }

bool is_curve_class(TK_CLASS_t c) { return c >= 3001 && c <= 3099; }
bool is_surface_class(TK_CLASS_t c) { return c >= 4001 && c <= 4099; }
// Bodies count as topology here, so a caller that treats them apart has to test for TK_CLASS_body
// itself, as TK_ENTITY_delete and TK_ENTITY_copy do.
bool is_topology_class(TK_CLASS_t c) { return c >= 301 && c <= 307; }

// err is written on success as well as on failure, so a caller can return it without setting it
// first.
Entity* get(int tag, TK_ERROR_t& err, const char* call) {
    Entity* e = find(tag);
    err = e ? TK_ERROR_no_errors : RDEBUG_REFUSE(TK_ERROR_not_an_entity, call, "tag %d is no live entity", tag);
    return e;
}

// A dead tag keeps the error that get has set; a live tag of another class replaces it with
// wrong_class. Either way the result is null, so one null test covers both.
Entity* get_curve(int tag, TK_ERROR_t& err, const char* call) {
    Entity* e = get(tag, err, call);
    if (e && !is_curve_class(e->cls)) {
        err = RDEBUG_REFUSE(TK_ERROR_wrong_class, call, "tag %d of class %d is no curve", tag, e->cls);
        return nullptr;
    }
    return e;
}

Entity* get_surface(int tag, TK_ERROR_t& err, const char* call) {
    Entity* e = get(tag, err, call);
    if (e && !is_surface_class(e->cls)) {
        err = RDEBUG_REFUSE(TK_ERROR_wrong_class, call, "tag %d of class %d is no surface", tag, e->cls);
        return nullptr;
    }
    return e;
}

Entity* get_class(int tag, TK_CLASS_t cls, TK_ERROR_t& err, const char* call) {
    Entity* e = get(tag, err, call);
    if (e && e->cls != cls) {
        err = RDEBUG_REFUSE(TK_ERROR_wrong_class, call, "tag %d of class %d, not %d", tag, e->cls, cls);
        return nullptr;
    }
    return e;
}

// The special case is_spcurve is asked of the curve as given, before any trimming is peeled off.
// After that a trimmed curve is classed by its basis, so an arc stored as a trimmed circle is a
// circle. The handle must not be null.
TK_CLASS_t curve_class(const Handle(Geom_Curve) & c) {
    if (is_spcurve(c)) return TK_CLASS_spcurve;
    Handle(Geom_Curve) b = c;
    while (b->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) b = Handle(Geom_TrimmedCurve)::DownCast(b)->BasisCurve();
    if (b->IsKind(STANDARD_TYPE(Geom_Line))) return TK_CLASS_line;
    if (b->IsKind(STANDARD_TYPE(Geom_Circle))) return TK_CLASS_circle;
    if (b->IsKind(STANDARD_TYPE(Geom_Ellipse))) return TK_CLASS_ellipse;
    // Bézier curves are reported as B-curves too, so code that acts on this class cannot assume
    // that a downcast to Geom_BSplineCurve succeeds. Kinds not listed, such as parabolas, end as
    // other_curve.
    if (b->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || b->IsKind(STANDARD_TYPE(Geom_BezierCurve)))
        return TK_CLASS_bcurve;
    return TK_CLASS_other_curve;
}

// Rectangular trims are peeled off first, so a patch of a cylinder is classed as a cylinder. An
// offset surface is not looked into: an offset of a plane stays an offset.
TK_CLASS_t surface_class(const Handle(Geom_Surface) & s) {
    Handle(Geom_Surface) b = s;
    while (b->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        b = Handle(Geom_RectangularTrimmedSurface)::DownCast(b)->BasisSurface();
    if (b->IsKind(STANDARD_TYPE(Geom_Plane))) return TK_CLASS_plane;
    if (b->IsKind(STANDARD_TYPE(Geom_CylindricalSurface))) return TK_CLASS_cyl;
    if (b->IsKind(STANDARD_TYPE(Geom_ConicalSurface))) return TK_CLASS_cone;
    if (b->IsKind(STANDARD_TYPE(Geom_SphericalSurface))) return TK_CLASS_sphere;
    if (b->IsKind(STANDARD_TYPE(Geom_ToroidalSurface))) return TK_CLASS_torus;
    if (b->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) || b->IsKind(STANDARD_TYPE(Geom_BezierSurface)))
        return TK_CLASS_bsurf;
    if (b->IsKind(STANDARD_TYPE(Geom_OffsetSurface))) return TK_CLASS_offset;
    if (b->IsKind(STANDARD_TYPE(Geom_SurfaceOfRevolution))) return TK_CLASS_spun;
    if (b->IsKind(STANDARD_TYPE(Geom_SurfaceOfLinearExtrusion))) return TK_CLASS_swept;
    return TK_CLASS_other_surf;
}

// The entity shares the caller's curve object through the handle; nothing is copied, so a change
// made through either handle is seen by both.
int add_curve(const Handle(Geom_Curve) & c) {
    Entity e;
    e.cls = curve_class(c);
    e.curve = c;
    return new_tag(std::move(e));
}

// The interval is stored as given, without a check of its order or of the curve's own range;
// curve_interval later returns it unchanged.
int add_bounded_curve(const Handle(Geom_Curve) & c, double t0, double t1) {
    Entity e;
    e.cls = curve_class(c);
    e.curve = c;
    e.bounded = true;
    e.t0 = t0;
    e.t1 = t1;
    return new_tag(std::move(e));
}

int add_surface(const Handle(Geom_Surface) & s) {
    Entity e;
    e.cls = surface_class(s);
    e.surface = s;
    return new_tag(std::move(e));
}

bool finite(const TK_VECTOR_s& v) {
    return std::isfinite(v.coord[0]) && std::isfinite(v.coord[1]) && std::isfinite(v.coord[2]);
}

// Builds a right-handed frame by removing from the reference direction its part along the axis.
// With axis (0, 0, 2) and reference (1, 0, 1), z becomes (0, 0, 1), the dot product is 1 and the X
// direction is (1, 0, 0). ax is written only on success.
TK_ERROR_t make_ax2(const TK_AXIS2_sf_s& b, gp_Ax2& ax, const char* call) {
    // This has to come before the length tests: a comparison with NaN is false, so a NaN length
    // would pass them as if it were long enough.
    if (!finite(b.location) || !finite(b.axis) || !finite(b.ref_direction))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, call, "basis set not finite");
    gp_Vec z = vec(b.axis), x = vec(b.ref_direction);
    // Tested before Normalize, which raises an exception on a vector of zero length.
    if (z.Magnitude() <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, call, "axis of length %g", z.Magnitude());
    z.Normalize();
    // The reference direction is made perpendicular to the axis; it must not lie along it.
    gp_Vec xp = x - z * x.Dot(z);
    // The perpendicular part divided by the full length is the sine of the angle to the axis, so
    // the second test depends on direction only, whatever the length of the reference vector.
    if (x.Magnitude() <= TK_LINEAR_PRECISION || xp.Magnitude() <= kParallelSine * x.Magnitude())
        return RDEBUG_REFUSE(TK_ERROR_degenerate, call, "reference direction (%g, %g, %g) zero or along the axis",
                             x.X(), x.Y(), x.Z());
    ax = gp_Ax2(pnt(b.location), gp_Dir(z), gp_Dir(xp));
    return TK_ERROR_no_errors;
}

// The directions come back as unit vectors, so a basis passed through make_ax2 and back keeps its
// frame but not the lengths or the slant of the vectors first given.
TK_AXIS2_sf_s basis_of(const gp_Ax2& ax) {
    TK_AXIS2_sf_s b;
    b.location = tkv(ax.Location());
    b.axis = tkv(ax.Direction().XYZ());
    b.ref_direction = tkv(ax.XDirection().XYZ());
    return b;
}

// OpenCASCADE marks an unbounded parameter with a huge finite number (about 1e100); clipping
// brings it to the edge of the size box, so that edges and faces built from it stay finite.
static double clip(double v) { return std::max(-TK_SIZE_BOX, std::min(TK_SIZE_BOX, v)); }

// Bounds stored with the entity win and are not clipped; only the curve's own range is. An
// unbounded line therefore runs from -TK_SIZE_BOX to TK_SIZE_BOX.
void curve_interval(const Entity& e, double& t0, double& t1) {
    if (e.bounded) {
        t0 = e.t0;
        t1 = e.t1;
        return;
    }
    t0 = clip(e.curve->FirstParameter());
    t1 = clip(e.curve->LastParameter());
}

// Each bound is clipped by itself: a plane gets the full box in both directions, while a cylinder
// keeps its angular range in u and is cut in v only.
void surface_uvbox(const Handle(Geom_Surface) & s, double& u0, double& u1, double& v0, double& v1) {
    s->Bounds(u0, u1, v0, v1);
    u0 = clip(u0);
    u1 = clip(u1);
    v0 = clip(v0);
    v1 = clip(v1);
}

// The result is a null shape when the builder fails or the class is neither point, curve nor
// surface, so callers must test IsNull before using it.
TopoDS_Shape shape_of_geometry(const Entity& e) {
    if (e.cls == TK_CLASS_point) return BRepBuilderAPI_MakeVertex(e.point).Shape();
    if (is_curve_class(e.cls)) {
        double t0, t1;
        curve_interval(e, t0, t1);
        BRepBuilderAPI_MakeEdge me(e.curve, t0, t1);
        // Asking a builder that is not done for its shape throws, for instance after an interval
        // of no length; the test turns that into a null shape.
        return me.IsDone() ? me.Shape() : TopoDS_Shape();
    }
    if (is_surface_class(e.cls)) {
        double u0, u1, v0, v1;
        surface_uvbox(e.surface, u0, u1, v0, v1);
        BRepBuilderAPI_MakeFace mf(e.surface, u0, u1, v0, v1, kBuildTolerance);
        return mf.IsDone() ? mf.Shape() : TopoDS_Shape();
    }
    return TopoDS_Shape();
}

// Topology entities hand out the shape they store, sharing its underlying data; for geometry a new
// vertex, edge or face is built at each call.
TopoDS_Shape shape_of(const Entity& e) {
    if (is_topology_class(e.cls)) return e.shape;
    return shape_of_geometry(e);
}

// Blocks from here are given back through TK_MEMORY_free, which passes them to SM_free.
void* tk_alloc(std::size_t bytes) { return SM_alloc(bytes); }

// Zeros are dropped and the order is kept: tags {5, 0, 7} give a count of 2 and the array {5, 7}.
TK_ERROR_t give_tags(const std::vector<int>& tags, int* n, TK_ENTITY_t** out, const char* call) {
    if (!n) return RDEBUG_REFUSE(TK_ERROR_null_argument, call, "no count");
    // Untagged (hidden) sub-shapes are left out; the live tags are counted
    // first and copied straight into the kernel array.
    const auto live = static_cast<std::size_t>(std::count_if(tags.begin(), tags.end(), [](int t) { return t != 0; }));
    *n = static_cast<int>(live);
    // A caller may pass no array to ask for the count alone; nothing is allocated then.
    if (!out) return TK_ERROR_no_errors;
    TK_ENTITY_t* given = alloc_array<TK_ENTITY_t>(live);
    std::copy_if(tags.begin(), tags.end(), given, [](int t) { return t != 0; });
    *out = given;
    return TK_ERROR_no_errors;
}

// --- bodies -------------------------------------------------------------------

static int reuse_or_new(const std::shared_ptr<BodyTopology>& old, const TopTools_IndexedMapOfShape BodyTopology::*map,
                        const std::vector<int> BodyTopology::*tags, const TopoDS_Shape& s, TK_CLASS_t cls, int body) {
    // The map compares shapes by underlying data and location, not by orientation, so a sub-shape
    // that a modelling step left alone is found again and keeps its tag. A new body has no old
    // topology and skips this.
    if (old) {
        int i = ((*old).*map).FindIndex(s);
        if (i > 0) {
            // Map indices start at 1 and the tag vectors at 0, hence the shift. A sub-shape that
            // was hidden before has tag 0 here; find returns null for it and it gets a new tag
            // below.
            int tag = ((*old).*tags)[i - 1];
            if (Entity* e = find(tag)) {
                // The shape is stored again because the match ignores orientation, which may have
                // changed.
                e->shape = s;
                // build_topology appends fins to an edge's children, so the old list has to be
                // emptied or it would keep the tags of erased fins.
                e->children.clear();
                return tag;
            }
        }
    }
    Entity e;
    e.cls = cls;
    e.shape = s;
    e.body = body;
    return new_tag(std::move(e));
}

// The edges of a wire in their order round the face.
static std::vector<TopoDS_Edge> ordered_edges(const TopoDS_Wire& wire, const TopoDS_Face& face) {
    // The wire explorer follows the connections between edges and can stop before it has met them
    // all. If the counts differ, the stored order is used, so that no edge is lost at the price of
    // the order.
    std::vector<TopoDS_Edge> ordered, stored;
    for (TopExp_Explorer ex(wire, TopAbs_EDGE); ex.More(); ex.Next()) stored.push_back(TopoDS::Edge(ex.Current()));
    for (BRepTools_WireExplorer wx(wire, face); wx.More(); wx.Next()) ordered.push_back(wx.Current());
    return ordered.size() == stored.size() ? ordered : stored;
}

// Builds the tagged model of a body. Seam edges (an edge met twice round one
// face of a periodic surface) and degenerate edges (a pole) belong to the
// underlying boundary representation, not to the kernel's model: they get no
// tag, and neither do vertices that only they or ring edges (closed on
// themselves) use. A wire cut by seams gives one winding loop per piece.
static void build_topology(int body_tag, const TopoDS_Shape& shape, const std::shared_ptr<BodyTopology>& old) {
    auto topo = std::make_shared<BodyTopology>();
    topo->shape = shape;
    // Each map holds a shared sub-shape once: an edge between two faces has one index, and so one
    // tag.
    TopExp::MapShapes(shape, TopAbs_FACE, topo->faces);
    TopExp::MapShapes(shape, TopAbs_EDGE, topo->edges);
    TopExp::MapShapes(shape, TopAbs_VERTEX, topo->vertices);

    // One slot more than there are edges, because map indices start at 1; slot 0 stays unused.
    std::vector<bool> hidden_edge(topo->edges.Extent() + 1, false);
    for (int fi = 1; fi <= topo->faces.Extent(); ++fi) {
        const TopoDS_Face face = TopoDS::Face(topo->faces(fi));
        for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
            const TopoDS_Edge e = TopoDS::Edge(ex.Current());
            // The flag belongs to the edge, not to the pair of edge and face: a seam on one face
            // is hidden throughout the body.
            if (BRep_Tool::Degenerated(e) || BRep_Tool::IsClosed(e, face)) hidden_edge[topo->edges.FindIndex(e)] = true;
        }
    }
    // A vertex is shown only if a visible edge with two different ends uses it. In a plain
    // cylinder the two circles close on themselves and the seam is hidden, so it gets three face
    // tags, two edge tags and no vertex tag.
    std::vector<bool> shown_vertex(topo->vertices.Extent() + 1, false);
    for (int ei = 1; ei <= topo->edges.Extent(); ++ei) {
        if (hidden_edge[ei]) continue;
        TopoDS_Vertex v0, v1;
        TopExp::Vertices(TopoDS::Edge(topo->edges(ei)), v0, v1);
        if (v0.IsNull() || v1.IsNull() || v0.IsSame(v1)) continue;
        shown_vertex[topo->vertices.FindIndex(v0)] = true;
        shown_vertex[topo->vertices.FindIndex(v1)] = true;
    }

    // The tag vectors run parallel to the maps: the tag of index i is at i - 1. Hidden edges and
    // vertices store a 0 rather than being skipped, which would shift all later tags.
    for (int i = 1; i <= topo->faces.Extent(); ++i)
        topo->face_tags.push_back(
            reuse_or_new(old, &BodyTopology::faces, &BodyTopology::face_tags, topo->faces(i), TK_CLASS_face, body_tag));
    for (int i = 1; i <= topo->edges.Extent(); ++i)
        topo->edge_tags.push_back(hidden_edge[i] ? 0
                                                 : reuse_or_new(old, &BodyTopology::edges, &BodyTopology::edge_tags,
                                                                topo->edges(i), TK_CLASS_edge, body_tag));
    for (int i = 1; i <= topo->vertices.Extent(); ++i)
        topo->vertex_tags.push_back(!shown_vertex[i]
                                        ? 0
                                        : reuse_or_new(old, &BodyTopology::vertices, &BodyTopology::vertex_tags,
                                                       topo->vertices(i), TK_CLASS_vertex, body_tag));

    // This has to follow the handing out of new tags, since reuse_or_new must still find the old
    // entities alive.
    if (old) {
        // Sub-entities that did not survive go; loops and fins are always renewed.
        auto drop = [](const TopTools_IndexedMapOfShape& oldMap, const std::vector<int>& oldTags,
                       const TopTools_IndexedMapOfShape& newMap, const std::vector<int>& newTags) {
            for (int i = 1; i <= oldMap.Extent(); ++i) {
                int j = newMap.FindIndex(oldMap(i));
                // An old tag goes if its shape is no longer in the body, or is still there under
                // another tag or none, as when an edge has become a seam. Tags that were carried
                // over stay.
                if (oldTags[i - 1] && (j == 0 || newTags[j - 1] != oldTags[i - 1])) erase(oldTags[i - 1]);
            }
        };
        drop(old->faces, old->face_tags, topo->faces, topo->face_tags);
        drop(old->edges, old->edge_tags, topo->edges, topo->edge_tags);
        drop(old->vertices, old->vertex_tags, topo->vertices, topo->vertex_tags);
        for (int t : old->loop_tags) erase(t);
        for (int t : old->fin_tags) erase(t);
    }

    for (int fi = 1; fi <= topo->faces.Extent(); ++fi) {
        int face_tag = topo->face_tags[fi - 1];
        const TopoDS_Face face = TopoDS::Face(topo->faces(fi));
        // The outer wire is used below only to name the loop type of wires without cuts.
        TopoDS_Wire outer = BRepTools::OuterWire(face);
        std::vector<int> loops;
        for (TopExp_Explorer wx(face, TopAbs_WIRE); wx.More(); wx.Next()) {
            const TopoDS_Wire wire = TopoDS::Wire(wx.Current());
            // Split the wire at its hidden edges; the piece before the first
            // cut joins the piece after the last one (the wire is a cycle).
            std::vector<std::vector<TopoDS_Edge>> pieces(1);
            bool cut = false;
            for (const TopoDS_Edge& e : ordered_edges(wire, face)) {
                if (hidden_edge[topo->edges.FindIndex(e)]) {
                    cut = true;
                    // A new piece is opened only after a non-empty one, so hidden edges in a row,
                    // or at the start, leave no empty pieces between the others.
                    if (!pieces.back().empty()) pieces.emplace_back();
                } else {
                    pieces.back().push_back(e);
                }
            }
            if (cut && pieces.size() > 1 && !pieces.back().empty() && !pieces.front().empty()) {
                // Only when the wire did not start with a cut does its first piece continue its last.
                const std::vector<TopoDS_Edge> all = ordered_edges(wire, face);
                // With A1, seam, B, seam, A2 the pieces are {A1}, {B}, {A2}; both end edges are
                // visible, so they join to {B}, {A2, A1}. With seam, top, seam, bottom the first
                // edge is hidden, and {top} and {bottom} stay two loops.
                if (!hidden_edge[topo->edges.FindIndex(all.front())] &&
                    !hidden_edge[topo->edges.FindIndex(all.back())]) {
                    pieces.back().insert(pieces.back().end(), pieces.front().begin(), pieces.front().end());
                    pieces.erase(pieces.begin());
                }
            }
            for (const std::vector<TopoDS_Edge>& piece : pieces) {
                // A wire made only of hidden edges gives no loop: the face of a whole sphere,
                // bounded by its seam and two poles, ends up with an empty loop list.
                if (piece.empty()) continue;
                Entity le;
                le.cls = TK_CLASS_loop;
                // Loops cut from one wire all store the whole wire; what tells them apart is their
                // list of fins.
                le.shape = wire;
                le.body = body_tag;
                le.face = face_tag;
                le.loop_type = cut ? TK_LOOP_type_winding
                                   : (wire.IsSame(outer) ? TK_LOOP_type_outer : TK_LOOP_type_inner);
                int loop_tag = new_tag(std::move(le));
                topo->loop_tags.push_back(loop_tag);
                loops.push_back(loop_tag);
                std::vector<int> fins;
                for (const TopoDS_Edge& e : piece) {
                    int edge_index = topo->edges.FindIndex(e);
                    if (edge_index == 0) continue;
                    Entity fe;
                    fe.cls = TK_CLASS_fin;
                    fe.shape = e;
                    fe.body = body_tag;
                    fe.face = face_tag;
                    fe.loop = loop_tag;
                    fe.edge = topo->edge_tags[edge_index - 1];
                    // Only REVERSED makes a fin negative; edges marked INTERNAL or EXTERNAL count
                    // as positive.
                    fe.positive = e.Orientation() != TopAbs_REVERSED;
                    int fin_tag = new_tag(std::move(fe));
                    topo->fin_tags.push_back(fin_tag);
                    fins.push_back(fin_tag);
                    // The pieces hold visible edges only, so the tag is not 0 and the lookup finds
                    // the edge. An edge between two faces collects one fin from each, in the order
                    // of the face indices.
                    find(topo->edge_tags[edge_index - 1])->children.push_back(fin_tag);
                }
                find(loop_tag)->children = fins;
            }
        }
        find(face_tag)->children = loops;
    }
    Entity* b = find(body_tag);
    b->shape = shape;
    // The new record is stored last: rebuild_body passes this very field by reference as the old
    // topology, and it must stay intact until the reuse and dropping above are done.
    b->topology = topo;
}

int add_body(const TopoDS_Shape& shape) {
    const OutwardPlanes outward(shape);
    Entity e;
    e.cls = TK_CLASS_body;
    e.shape = outward.shape();
    // The entity must be in the table before build_topology runs, which looks the body up by tag
    // to store its result.
    int tag = new_tag(std::move(e));
    find(tag)->body = tag;
    build_topology(tag, outward.shape(), nullptr);
    return tag;
}

// Replaces the shape of a live body under the same tag. Faces, edges and vertices that survive
// keep their tags, while loops and fins get new ones, so callers must not hold loop or fin tags
// across this call.
void rebuild_body(int body_tag, const TopoDS_Shape& shape) {
    const OutwardPlanes outward(shape);
    Entity* b = find(body_tag);
    // The blend records name shapes of the body as passed in, so they go through the same mapping
    // as the body and match the shape that is stored.
    for (BlendRecord& record : b->blends) {
        record.blend = outward.image(record.blend);
        for (std::vector<TopoDS_Shape>& side : record.sides)
            for (TopoDS_Shape& face : side) face = outward.image(face);
    }
    build_topology(body_tag, outward.shape(), b->topology);
}

void delete_body(int body_tag) {
    Entity* b = find(body_tag);
    if (!b) return;
    // This second owner keeps the tag lists alive apart from the body entity.
    std::shared_ptr<BodyTopology> t = b->topology;
    // The body's own list, not a scan of the session: deleting one body of many
    // costs its own size. Tags are never reused, so a tag of the list names this
    // body's geometry or nothing.
    const std::vector<int> geometry = std::move(b->owned_geometry);
    for (int g : geometry) {
        const Entity* e = find(g);
        if (e && e->owner_body == body_tag) erase(g);
    }
    if (t) {
        // Hidden sub-shapes have tag 0, which erase ignores.
        for (int x : t->face_tags) erase(x);
        for (int x : t->edge_tags) erase(x);
        for (int x : t->vertex_tags) erase(x);
        for (int x : t->loop_tags) erase(x);
        for (int x : t->fin_tags) erase(x);
    }
    erase(body_tag);
}

// Gives 0 both for a shape that is not in the body and for a hidden one; a caller cannot tell the
// two apart. The match ignores orientation.
static int tag_in(const TopTools_IndexedMapOfShape& map, const std::vector<int>& tags, const TopoDS_Shape& s) {
    int i = map.FindIndex(s);
    return i > 0 ? tags[i - 1] : 0;
}

// The entity must be a body whose topology has been built, as the record is used without a test.
int tag_of_face(const Entity& body, const TopoDS_Shape& s) {
    return tag_in(body.topology->faces, body.topology->face_tags, s);
}
int tag_of_edge(const Entity& body, const TopoDS_Shape& s) {
    return tag_in(body.topology->edges, body.topology->edge_tags, s);
}
int tag_of_vertex(const Entity& body, const TopoDS_Shape& s) {
    return tag_in(body.topology->vertices, body.topology->vertex_tags, s);
}

}  // namespace tk

using namespace tk;

// Any number may be asked about: a tag that is zero, negative or erased gives false and no error.
TK_ERROR_t TK_ENTITY_is(TK_ENTITY_t entity, TK_LOGICAL_t* is_entity) {
    if (!is_entity) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "is_entity null");
    *is_entity = find(entity) != nullptr;
    return TK_ERROR_no_errors;
}

// For a dead tag the class is set to TK_CLASS_null as well as the error being returned.
TK_ERROR_t TK_ENTITY_ask_class(TK_ENTITY_t entity, TK_CLASS_t* class_) {
    if (!class_) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "class_ null");
    TK_ERROR_t err;
    Entity* e = get(entity, err);
    *class_ = e ? e->cls : TK_CLASS_null;
    return err;
}

TK_ERROR_t TK_ENTITY_delete(int n_entities, const TK_ENTITY_t* entities) {
    if (n_entities < 0) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "%d entities", n_entities);
    if (n_entities > 0 && !entities)
        return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "%d entities but no list", n_entities);
    // Check everything first: either all go or none.
    for (int i = 0; i < n_entities; ++i) {
        TK_ERROR_t err;
        Entity* e = get(entities[i], err);
        if (!e) return err;
        if (is_topology_class(e->cls) && e->cls != TK_CLASS_body)
            return RDEBUG_REFUSE(TK_ERROR_wrong_class, __func__, "entity %d is topology of class %d", entities[i],
                                 e->cls);
        // Geometry of a body is refused even when the same list also names that body; it goes with
        // the body in delete_body.
        if (e->owner_body != 0)
            return RDEBUG_REFUSE(TK_ERROR_attached_geometry, __func__, "entity %d is geometry of body %d", entities[i],
                                 e->owner_body);
        // A tag given twice would be gone when the second pass reached it again, and that pass
        // uses the result of find without a test.
        for (int j = 0; j < i; ++j)
            if (entities[j] == entities[i])
                return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "entity %d given twice", entities[i]);
    }
    for (int i = 0; i < n_entities; ++i) {
        // The lookup cannot fail here: repeats and geometry of a body were refused above, so
        // deleting one entry does not remove another.
        Entity* e = find(entities[i]);
        if (e->cls == TK_CLASS_body)
            delete_body(entities[i]);
        else
            erase(entities[i]);
    }
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_ENTITY_copy(TK_ENTITY_t entity, TK_ENTITY_t* copy) {
    if (!copy) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "copy null");
    *copy = 0;
    TK_ERROR_t err;
    Entity* e = get(entity, err);
    if (!e) return err;
    TK_GUARD_BEGIN
    if (e->cls == TK_CLASS_body) {
        // The copy has its own underlying shapes and geometry, so changes to one body do not reach
        // the other, and each of its visible sub-shapes gets a new tag.
        BRepBuilderAPI_Copy cp(e->shape);
        *copy = add_body(cp.Shape());
        return TK_ERROR_no_errors;
    }
    if (is_topology_class(e->cls))
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, __func__, "entity %d is topology of class %d", entity, e->cls);
    // Fields are copied one by one, leaving owner_body out: a copy of a body's geometry does not
    // belong to that body.
    Entity c;
    c.cls = e->cls;
    c.point = e->point;
    c.bounded = e->bounded;
    c.t0 = e->t0;
    c.t1 = e->t1;
    // Copy makes independent geometry but returns it as the general type, hence the downcast. A
    // null handle is skipped, since an entity need not hold both kinds.
    if (!e->curve.IsNull()) c.curve = Handle(Geom_Curve)::DownCast(e->curve->Copy());
    if (!e->surface.IsNull()) c.surface = Handle(Geom_Surface)::DownCast(e->surface->Copy());
    *copy = new_tag(std::move(c));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_MEMORY_free(void* memory) {
    SM_free(memory);
    return TK_ERROR_no_errors;
}

int TK_SESSION_ask_entity_count() { return live_count(); }

// v2 may be null. The result is a unit vector, or zero if the call is refused after the null test.
TK_ERROR_t TK_VECTOR_perpendicular(const TK_VECTOR_s* v1, const TK_VECTOR_s* v2, TK_VECTOR_s* perpendicular) {
    if (!v1 || !perpendicular) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "v1 or perpendicular null");
    *perpendicular = TK_VECTOR_s{{0, 0, 0}};
    if (!finite(*v1) || (v2 && !finite(*v2))) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "a vector not finite");
    gp_Vec a = vec(*v1);
    if (a.Magnitude() <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "v1 of length %g", a.Magnitude());
    a.Normalize();
    if (v2) {
        // The cross product's length is that of v2 times the sine of the angle, so the test below
        // fails for a parallel v2 and also for a very short one, which is measured as if of length
        // 1. With v1 (0, 0, 5) and v2 (2, 0, 0) the product is (0, 2, 0) and the result (0, 1, 0).
        gp_Vec c = a.Crossed(vec(*v2));
        if (c.Magnitude() > kParallelSine * std::max(1.0, vec(*v2).Magnitude())) {
            *perpendicular = tkv(c.Normalized());
            return TK_ERROR_no_errors;
        }
    }
    // Cross with the coordinate axis least aligned with v1: deterministic and
    // well conditioned.
    double ax = std::fabs(a.X()), ay = std::fabs(a.Y()), az = std::fabs(a.Z());
    // The smallest component of a unit vector is at most 0.577, so the sine to the chosen axis is
    // at least 0.816 and the product cannot vanish. Ties go to the earlier axis: v1 (0, 0, 3)
    // takes X and gives (0, 1, 0).
    gp_Vec e = (ax <= ay && ax <= az) ? gp_Vec(1, 0, 0) : (ay <= az ? gp_Vec(0, 1, 0) : gp_Vec(0, 0, 1));
    *perpendicular = tkv(a.Crossed(e).Normalized());
    return TK_ERROR_no_errors;
}
