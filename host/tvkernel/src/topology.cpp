// Kernel topology: primitive, lofted and sheet bodies; the queries that walk
// bodies, faces, loops, fins, edges and vertices; boxes, uv boxes, point
// containment and extreme points of faces.
#include "internal.h"
#include "tvkernel/torus.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom2dAPI_ProjectPointOnCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListIteratorOfListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Pln.hxx>

#include <algorithm>

using namespace tk;

namespace {

// The body entity owning a topology entity.
Entity* body_of(const Entity& e) { return find(e.body); }

// The default argument takes the name of the function that calls get_topol, so get_class is told
// which public call asked, not this helper. Callers write "if (TK_ERROR_t err = ...)", which works
// because TK_ERROR_no_errors is zero; e may be used only after that test passes.
TK_ERROR_t get_topol(int tag, TK_CLASS_t cls, Entity*& e, const char* call = __builtin_FUNCTION()) {
    TK_ERROR_t err;
    e = get_class(tag, cls, err, call);
    return err;
}

// Geometry attached to a body: one entity per OpenCASCADE geometry handle.
template <class H>
int attached_geometry(int body_tag, const H& handle, bool is_curve) {
    Entity e;
    // The type of the handle picks the branch at compile time, so a curve handle fills e.curve and
    // any other handle is taken as a surface. The is_curve argument has no influence on the
    // result.
    if constexpr (std::is_same_v<H, Handle(Geom_Curve)>) {
        e.cls = curve_class(handle);
        e.curve = handle;
    } else {
        e.cls = surface_class(handle);
        e.surface = handle;
    }
    (void)is_curve;
    // The entity is moved into the table, so e must not be read after this line. The new tag is
    // then recorded with the body that owns the geometry.
    const int tag = new_tag(std::move(e));
    own_geometry(body_tag, tag);
    return tag;
}

// Faces that share one OpenCASCADE surface (same handle and location) share
// one surface entity.
int face_surface(Entity& face) {
    // A remembered tag counts only while find still resolves it; otherwise the surface is looked
    // up again below and the face gets a new tag.
    if (face.geometry && find(face.geometry)) return face.geometry;
    Entity* body = body_of(face);
    TopLoc_Location loc;
    // This overload gives the stored surface apart from the face's location. Sharing has to be
    // tested on that stored handle, because the overload without a location may return a
    // transformed copy, whose handle would differ for each face.
    Handle(Geom_Surface) raw = BRep_Tool::Surface(TopoDS::Face(face.shape), loc);
    if (raw.IsNull()) return 0;
    for (int t : body->topology->face_tags) {
        Entity* other = find(t);
        // Faces that have no live surface entity yet are passed over. The first face asked
        // therefore makes the entity and later faces on the same surface find it: if face 12 was
        // asked first and got surface 40, face 15 on that surface gets 40 too.
        if (!other || other == &face || !other->geometry || !find(other->geometry)) continue;
        TopLoc_Location oloc;
        Handle(Geom_Surface) oraw = BRep_Tool::Surface(TopoDS::Face(other->shape), oloc);
        // Both parts must agree, since one stored surface under two locations lies in two
        // different places.
        if (oraw == raw && oloc.IsEqual(loc)) {
            face.geometry = other->geometry;
            return face.geometry;
        }
    }
    // The entity gets the surface with the location applied, so its points are in the space of the
    // body.
    Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(face.shape));
    face.geometry = attached_geometry(face.body, s, false);
    // A free-form blend made by this kernel is a blend surface.
    Entity* g = find(face.geometry);
    // Just these two classes can turn into a blend. A blend whose surface came out as a plane,
    // cylinder or other named form keeps that class.
    if ((g->cls == TK_CLASS_bsurf || g->cls == TK_CLASS_other_surf) && blend_record(*body, face.shape))
        g->cls = TK_CLASS_blend;
    return face.geometry;
}

int edge_curve(Entity& edge, double& first, double& last) {
    // The curve is read before the remembered tag is tested because first and last have to be
    // filled on every call; TK_EDGE_ask_geometry uses them even when the curve entity exists
    // already.
    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(edge.shape), first, last);
    if (c.IsNull()) return 0;  // a degenerate edge (a pole) has no curve
    if (edge.geometry && find(edge.geometry)) return edge.geometry;
    while (c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
    // The entity stands for the untrimmed curve. The extent of the edge on it is not stored here
    // and reaches the caller through first and last.
    edge.geometry = attached_geometry(edge.body, c, true);
    return edge.geometry;
}

// Keeps the first occurrence of each value and the order of the input, so {7, 9, 7} gives {7, 9}.
// The search is linear for each element, which suits the few faces that meet at an edge.
std::vector<int> unique(const std::vector<int>& v) {
    std::vector<int> out;
    out.reserve(v.size());
    for (int x : v)
        if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
    return out;
}

// Shared last step of the creating functions: it turns a finished shape into a body entity. On a
// null shape *body is not written, so it keeps the 0 that the callers put there first; the refusal
// is reported under the caller's name.
TK_ERROR_t make_body(const TopoDS_Shape& s, TK_ENTITY_t* body, const char* call = __builtin_FUNCTION()) {
    if (s.IsNull()) return RDEBUG_REFUSE(TK_ERROR_failed, call, "no shape made");
    *body = add_body(s);
    return TK_ERROR_no_errors;
}

}  // namespace

// --- creation ---------------------------------------------------------------------------

TK_ERROR_t TK_BODY_create_solid_block(double x, double y, double z, const TK_AXIS2_sf_s* basis_set, TK_ENTITY_t* body) {
    // The pointers are tested before anything is written. After that *body is 0 on every refusal,
    // so a caller never sees a stale tag.
    if (!basis_set || !body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "basis set or body null");
    *body = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(*basis_set, ax)) return err;
    // This test has to come before the size test: a NaN compares false with everything and would
    // pass "x <= TK_LINEAR_PRECISION" unnoticed.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "size %g x %g x %g not finite", x, y, z);
    if (x <= TK_LINEAR_PRECISION || y <= TK_LINEAR_PRECISION || z <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "size %g x %g x %g not above %g", x, y, z,
                             TK_LINEAR_PRECISION);
    // The block has one corner at the origin of ax and extends x, y and z along its axes; it is
    // not centred there.
    TK_GUARD_BEGIN
    return make_body(BRepPrimAPI_MakeBox(ax, x, y, z).Shape(), body);
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_create_solid_cyl(double radius, double height, const TK_AXIS2_sf_s* basis_set, TK_ENTITY_t* body) {
    if (!basis_set || !body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "basis set or body null");
    *body = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(*basis_set, ax)) return err;
    if (!std::isfinite(radius) || !std::isfinite(height))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radius %g or height %g not finite", radius, height);
    if (radius <= TK_LINEAR_PRECISION || height <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "radius %g or height %g not above %g", radius, height,
                             TK_LINEAR_PRECISION);
    // The base circle is centred on the origin of ax and the cylinder rises by height along the
    // main axis.
    TK_GUARD_BEGIN
    return make_body(BRepPrimAPI_MakeCylinder(ax, radius, height).Shape(), body);
    TK_GUARD_END
}

// The radius is that of the base at the origin of the axes, and the cone narrows along the main
// axis. The top radius is not passed in but computed from height and semi_angle.
TK_ERROR_t TK_BODY_create_solid_cone(double radius, double height, double semi_angle, const TK_AXIS2_sf_s* basis_set,
                                     TK_ENTITY_t* body) {
    if (!basis_set || !body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "basis set or body null");
    *body = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(*basis_set, ax)) return err;
    if (!std::isfinite(radius) || !std::isfinite(height) || !std::isfinite(semi_angle))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radius %g, height %g or semi-angle %g not finite", radius,
                             height, semi_angle);
    if (radius <= TK_LINEAR_PRECISION || height <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "radius %g or height %g not above %g", radius, height,
                             TK_LINEAR_PRECISION);
    // Both ends of the range are shut out: at 0 the shape would be a cylinder, and near pi/2 the
    // tangent used for the top radius grows without bound.
    if (!(semi_angle > TK_ANGULAR_PRECISION && semi_angle < M_PI / 2 - TK_ANGULAR_PRECISION))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "semi-angle %g outside (0, pi/2)", semi_angle);
    // The top radius follows from the half angle; the cone may close to its apex.
    const double top = radius - height * std::tan(semi_angle);
    // With radius 10 and a half angle of pi/4, height 4 leaves a top radius of 6, height 10 ends
    // in the apex, and height 12 gives -2 and is refused. A value just below zero from rounding is
    // let through here and raised to 0 in the call below.
    if (top < -TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "cone reaches its apex below height %g (top radius %g)",
                             height, top);
    TK_GUARD_BEGIN
    return make_body(BRepPrimAPI_MakeCone(ax, radius, std::max(0.0, top), height).Shape(), body);
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_create_solid_sphere(double radius, const TK_AXIS2_sf_s* basis_set, TK_ENTITY_t* body) {
    if (!basis_set || !body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "basis set or body null");
    *body = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(*basis_set, ax)) return err;
    if (!std::isfinite(radius)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radius %g not finite", radius);
    if (radius <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "radius %g not above %g", radius, TK_LINEAR_PRECISION);
    // The centre of the sphere is the origin of ax.
    TK_GUARD_BEGIN
    return make_body(BRepPrimAPI_MakeSphere(ax, radius).Shape(), body);
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_create_solid_torus(double major_radius, double minor_radius, const TK_AXIS2_sf_s* basis_set,
                                      TK_ENTITY_t* body) {
    if (!basis_set || !body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "basis set or body null");
    *body = 0;
    gp_Ax2 ax;
    if (TK_ERROR_t err = make_ax2(*basis_set, ax)) return err;
    if (!std::isfinite(major_radius) || !std::isfinite(minor_radius))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radii %g and %g not finite", major_radius, minor_radius);
    // No separate test of the major radius is needed: once the minor radius is above the precision
    // and the difference is too, the major radius must be positive. Radii of 2 and 2 fail at the
    // second test.
    if (minor_radius <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "minor radius %g not above %g", minor_radius,
                             TK_LINEAR_PRECISION);
    // A ring torus only: the tube may not reach the axis.
    if (major_radius - minor_radius <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "major radius %g not above the minor radius %g",
                             major_radius, minor_radius);
    TK_GUARD_BEGIN
    return make_body(BRepPrimAPI_MakeTorus(ax, major_radius, minor_radius).Shape(), body);
    TK_GUARD_END
}

// Skins a solid through closed curves taken in the order given. Each curve becomes a wire of one
// edge, and the two flags of the loft ask for a solid with smooth rather than ruled sides.
TK_ERROR_t TK_BODY_make_lofted(int n_profiles, const TK_ENTITY_t* profiles, TK_ENTITY_t* body) {
    if (!profiles || !body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "profiles or body null");
    *body = 0;
    // One section gives nothing to loft between; this also turns away zero and negative counts
    // before the loop.
    if (n_profiles < 2) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "%d profiles", n_profiles);
    TK_GUARD_BEGIN
    BRepOffsetAPI_ThruSections loft(Standard_True, Standard_False, kLoftTolerance);
    for (int i = 0; i < n_profiles; ++i) {
        TK_ERROR_t err;
        Entity* c = get_curve(profiles[i], err);
        if (!c) return err;
        double t0, t1;
        curve_interval(*c, t0, t1);
        // Closure is measured in space, not in parameters. A full circle over 0 to 2 pi has both
        // ends at one point and passes, while a half circle of radius 5 has ends 10 apart and is
        // refused.
        if (c->curve->Value(t0).Distance(c->curve->Value(t1)) > kLoftTolerance)
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "profile %d not closed: ends %g apart", profiles[i],
                                 c->curve->Value(t0).Distance(c->curve->Value(t1)));  // not closed
        BRepBuilderAPI_MakeEdge me(c->curve, t0, t1);
        if (!me.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no edge of profile %d", profiles[i]);
        // The order of these calls is the order of the sections along the solid.
        loft.AddWire(BRepBuilderAPI_MakeWire(me.Edge()).Wire());
    }
    loft.Build();
    // Build reports trouble through IsDone, so it is asked before the shape is fetched.
    if (!loft.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE loft failed");
    return make_body(loft.Shape(), body);
    TK_GUARD_END
}

// Makes a body of one face cut from a surface. A surface that no body owns is taken over by the
// new body; one that is owned already is copied, and its entity stays with its present owner.
TK_ERROR_t TK_SURF_make_sheet_body(TK_ENTITY_t surface, TK_UVBOX_s uvbox, TK_ENTITY_t* body) {
    if (!body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "body null");
    *body = 0;
    TK_ERROR_t err;
    Entity* e = get_surface(surface, err);
    if (!e) return err;
    const double* b = uvbox.param;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(b[i])) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "uv box not finite");
    // The box is stored as low u, low v, high u, high v, so entry 2 is compared with 0 and entry 3
    // with 1. Equal bounds are refused as well as reversed ones.
    if (!(b[2] > b[0]) || !(b[3] > b[1]))
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "uv box [%g, %g] x [%g, %g] empty", b[0], b[2], b[1], b[3]);
    TK_GUARD_BEGIN
    const bool adopt = e->owner_body == 0;
    // The copy gives the new body geometry of its own, so the two bodies do not share one surface
    // object.
    Handle(Geom_Surface) s = adopt ? e->surface : Handle(Geom_Surface)::DownCast(e->surface->Copy());
    // MakeFace wants both u bounds and then both v bounds, hence the order 0, 2, 1, 3. A box
    // stored as {0, 1, 6, 3} is passed as 0, 6, 1, 3.
    BRepBuilderAPI_MakeFace mf(s, b[0], b[2], b[1], b[3], kBuildTolerance);
    if (!mf.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE face not made");
    TopoDS_Shell shell;
    BRep_Builder builder;
    // The face is put into a shell, which MakeShell must create before Add can fill it. The body
    // has no solid in it, so TK_BODY_ask_type reports a sheet.
    builder.MakeShell(shell);
    builder.Add(shell, mf.Face());
    if (TK_ERROR_t made = make_body(shell, body)) return made;
    Entity* sheet = find(*body);
    // Just one face was added to the shell, so the first face tag is the one wanted.
    Entity* face = find(sheet->topology->face_tags[0]);
    if (adopt && BRep_Tool::Surface(TopoDS::Face(face->shape)) == s) {
        // The surface entity now belongs to the body and stands for its face's
        // surface (unless the body had to put the face on a plane of its own).
        own_geometry(*body, surface);
        // With the tag set here, face_surface returns the caller's own surface tag instead of
        // making a second entity for the same surface.
        face->geometry = surface;
    }
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_ask_type(TK_ENTITY_t body, int* body_type) {
    if (!body_type) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "body_type null");
    *body_type = 0;
    Entity* b;
    if (TK_ERROR_t err = get_topol(body, TK_CLASS_body, b)) return err;
    // Solids are looked for first because a solid contains faces too and would otherwise be taken
    // for a sheet. A body holding a solid and loose faces counts as solid, and one with neither
    // solids nor faces is reported as a wire.
    TopExp_Explorer solids(b->shape, TopAbs_SOLID);
    if (solids.More())
        *body_type = TK_BODY_type_solid;
    else if (TopExp_Explorer(b->shape, TopAbs_FACE).More())
        *body_type = TK_BODY_type_sheet;
    else
        *body_type = TK_BODY_type_wire;
    return TK_ERROR_no_errors;
}

// --- walking the topology ------------------------------------------------------------

TK_ERROR_t TK_BODY_ask_faces(TK_ENTITY_t body, int* n, TK_ENTITY_t** faces) {
    // Both outputs are cleared before the tag is checked, so after a refusal the caller finds a
    // count of 0 and a null array. Either pointer may be null at this point; the other list
    // queries begin in the same way.
    if (n) *n = 0;
    if (faces) *faces = nullptr;
    Entity* b;
    if (TK_ERROR_t err = get_topol(body, TK_CLASS_body, b)) return err;
    TK_GUARD_BEGIN
    return give_tags(b->topology->face_tags, n, faces);
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_ask_edges(TK_ENTITY_t body, int* n, TK_ENTITY_t** edges) {
    if (n) *n = 0;
    if (edges) *edges = nullptr;
    Entity* b;
    if (TK_ERROR_t err = get_topol(body, TK_CLASS_body, b)) return err;
    TK_GUARD_BEGIN
    return give_tags(b->topology->edge_tags, n, edges);
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_ask_vertices(TK_ENTITY_t body, int* n, TK_ENTITY_t** vertices) {
    if (n) *n = 0;
    if (vertices) *vertices = nullptr;
    Entity* b;
    if (TK_ERROR_t err = get_topol(body, TK_CLASS_body, b)) return err;
    TK_GUARD_BEGIN
    return give_tags(b->topology->vertex_tags, n, vertices);
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_ask_body(TK_ENTITY_t face, TK_ENTITY_t* body) {
    if (!body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "body null");
    *body = 0;
    Entity* f;
    if (TK_ERROR_t err = get_topol(face, TK_CLASS_face, f)) return err;
    *body = f->body;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_FACE_ask_loops(TK_ENTITY_t face, int* n, TK_ENTITY_t** loops) {
    if (n) *n = 0;
    if (loops) *loops = nullptr;
    Entity* f;
    if (TK_ERROR_t err = get_topol(face, TK_CLASS_face, f)) return err;
    // The children of a face are its loops, the children of a loop are its fins, and those of an
    // edge are also fins. The walking functions below all rest on these three lists.
    TK_GUARD_BEGIN
    return give_tags(f->children, n, loops);
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_ask_edges(TK_ENTITY_t face, int* n, TK_ENTITY_t** edges) {
    if (n) *n = 0;
    if (edges) *edges = nullptr;
    Entity* f;
    if (TK_ERROR_t err = get_topol(face, TK_CLASS_face, f)) return err;
    TK_GUARD_BEGIN
    // Each edge once, in the order of the loops' fins, gathered in one list.
    std::size_t fins = 0;
    // The number of fins is an upper bound for the number of edges, so the list is allocated once.
    for (int loop : f->children) fins += find(loop)->children.size();
    std::vector<int> all;
    all.reserve(fins);
    // An edge may be used twice by one face and must still appear once. The side of a full
    // cylinder has four fins, two for the rims and two for the seam, and gives three edges.
    for (int loop : f->children)
        for (int fin : find(loop)->children)
            if (const int edge = find(fin)->edge; std::find(all.begin(), all.end(), edge) == all.end())
                all.push_back(edge);
    return give_tags(all, n, edges);
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_ask_surf(TK_ENTITY_t face, TK_ENTITY_t* surface) {
    if (!surface) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "surface null");
    *surface = 0;
    Entity* f;
    if (TK_ERROR_t err = get_topol(face, TK_CLASS_face, f)) return err;
    // The surface entity is made the first time it is asked for, so this query can add an entity
    // to the body.
    TK_GUARD_BEGIN
    *surface = face_surface(*f);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_ask_oriented_surf(TK_ENTITY_t face, TK_ENTITY_t* surface, TK_LOGICAL_t* orientation) {
    if (!surface || !orientation) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "surface or orientation null");
    *orientation = 0;
    // This call also checks the face tag, which is why the find below it needs no test of its own.
    // The orientation is 1 for a reversed face, whose normal points against that of its surface.
    if (TK_ERROR_t err = TK_FACE_ask_surf(face, surface)) return err;
    *orientation = find(face)->shape.Orientation() == TopAbs_REVERSED;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_LOOP_ask_face(TK_ENTITY_t loop, TK_ENTITY_t* face) {
    if (!face) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "face null");
    *face = 0;
    Entity* l;
    if (TK_ERROR_t err = get_topol(loop, TK_CLASS_loop, l)) return err;
    *face = l->face;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_LOOP_ask_type(TK_ENTITY_t loop, int* loop_type) {
    if (!loop_type) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "loop_type null");
    *loop_type = 0;
    Entity* l;
    if (TK_ERROR_t err = get_topol(loop, TK_CLASS_loop, l)) return err;
    *loop_type = l->loop_type;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_LOOP_ask_fins(TK_ENTITY_t loop, int* n, TK_ENTITY_t** fins) {
    if (n) *n = 0;
    if (fins) *fins = nullptr;
    Entity* l;
    if (TK_ERROR_t err = get_topol(loop, TK_CLASS_loop, l)) return err;
    TK_GUARD_BEGIN
    return give_tags(l->children, n, fins);
    TK_GUARD_END
}

TK_ERROR_t TK_LOOP_ask_edges(TK_ENTITY_t loop, int* n, TK_ENTITY_t** edges) {
    if (n) *n = 0;
    if (edges) *edges = nullptr;
    Entity* l;
    if (TK_ERROR_t err = get_topol(loop, TK_CLASS_loop, l)) return err;
    TK_GUARD_BEGIN
    std::vector<int> all;
    // One edge is given for each fin, in fin order and with repeats, so entry i belongs to fin i
    // of TK_LOOP_ask_fins. A seam used twice by the loop appears twice here, unlike in
    // TK_FACE_ask_edges.
    for (int fin : l->children) all.push_back(find(fin)->edge);
    return give_tags(all, n, edges);
    TK_GUARD_END
}

TK_ERROR_t TK_FIN_ask_loop(TK_ENTITY_t fin, TK_ENTITY_t* loop) {
    if (!loop) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "loop null");
    *loop = 0;
    Entity* f;
    if (TK_ERROR_t err = get_topol(fin, TK_CLASS_fin, f)) return err;
    *loop = f->loop;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_FIN_ask_edge(TK_ENTITY_t fin, TK_ENTITY_t* edge) {
    if (!edge) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "edge null");
    *edge = 0;
    Entity* f;
    if (TK_ERROR_t err = get_topol(fin, TK_CLASS_fin, f)) return err;
    *edge = f->edge;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_FIN_is_positive(TK_ENTITY_t fin, TK_LOGICAL_t* is_positive) {
    if (!is_positive) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "is_positive null");
    *is_positive = 0;
    Entity* f;
    if (TK_ERROR_t err = get_topol(fin, TK_CLASS_fin, f)) return err;
    *is_positive = f->positive;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_EDGE_ask_faces(TK_ENTITY_t edge, int* n, TK_ENTITY_t** faces) {
    if (n) *n = 0;
    if (faces) *faces = nullptr;
    Entity* e;
    if (TK_ERROR_t err = get_topol(edge, TK_CLASS_edge, e)) return err;
    TK_GUARD_BEGIN
    // Each face once, in the order of the edge's fins.
    std::vector<int> all;
    // The fins bound the number of faces. A seam has two fins on the same face and gives that face
    // once.
    all.reserve(e->children.size());
    for (int fin : e->children)
        if (const int face = find(fin)->face; std::find(all.begin(), all.end(), face) == all.end())
            all.push_back(face);
    return give_tags(all, n, faces);
    TK_GUARD_END
}

TK_ERROR_t TK_EDGE_ask_fins(TK_ENTITY_t edge, int* n, TK_ENTITY_t** fins) {
    if (n) *n = 0;
    if (fins) *fins = nullptr;
    Entity* e;
    if (TK_ERROR_t err = get_topol(edge, TK_CLASS_edge, e)) return err;
    TK_GUARD_BEGIN
    return give_tags(e->children, n, fins);
    TK_GUARD_END
}

TK_ERROR_t TK_EDGE_ask_vertices(TK_ENTITY_t edge, TK_ENTITY_t vertices[2]) {
    if (!vertices) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "vertices null");
    // An end without a vertex stays 0, so callers must be ready for a zero tag even when the call
    // succeeds.
    vertices[0] = vertices[1] = 0;
    Entity* e;
    if (TK_ERROR_t err = get_topol(edge, TK_CLASS_edge, e)) return err;
    TK_GUARD_BEGIN
    // In the order of the edge's curve (the edge runs along it), whatever way
    // the body's first use of the edge runs.
    TopoDS_Vertex v0, v1;
    // The last argument tells OpenCASCADE to ignore the orientation of the edge, which is what
    // keeps the pair in curve order. A closed edge gives the same vertex twice.
    TopExp::Vertices(TopoDS::Edge(e->shape), v0, v1, Standard_False);
    Entity* body = find(e->body);
    if (!v0.IsNull()) vertices[0] = tag_of_vertex(*body, v0);
    if (!v1.IsNull()) vertices[1] = tag_of_vertex(*body, v1);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_EDGE_ask_curve(TK_ENTITY_t edge, TK_ENTITY_t* curve) {
    if (!curve) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "curve null");
    *curve = 0;
    Entity* e;
    if (TK_ERROR_t err = get_topol(edge, TK_CLASS_edge, e)) return err;
    // A degenerate edge leaves *curve at 0 and still counts as success, so the caller has to test
    // the tag. The parameter range that edge_curve fills is not needed here.
    TK_GUARD_BEGIN
    double f, l;
    *curve = edge_curve(*e, f, l);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Gives in one call what otherwise takes several: the curve, the two end points and the range
// between them. Only curve is required; ends, interval and sense may each be null.
TK_ERROR_t TK_EDGE_ask_geometry(TK_ENTITY_t edge, TK_ENTITY_t* curve, TK_VECTOR_s ends[2], TK_INTERVAL_s* interval,
                                TK_LOGICAL_t* sense) {
    if (!curve) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "curve null");
    *curve = 0;
    if (ends) ends[0] = ends[1] = TK_VECTOR_s{};
    if (interval) *interval = TK_INTERVAL_s{};
    if (sense) *sense = 0;
    Entity* e;
    if (TK_ERROR_t err = get_topol(edge, TK_CLASS_edge, e)) return err;
    TK_GUARD_BEGIN
    double f = 0, l = 0;
    *curve = edge_curve(*e, f, l);
    // The vertices serve only the edge without a curve; for the others the ends come from the
    // curve itself.
    TopoDS_Vertex v0, v1;
    TopExp::Vertices(TopoDS::Edge(e->shape), v0, v1, Standard_False);
    // The ends in curve order: the edge is stored along its curve.
    if (ends) {
        if (*curve) {
            Entity* c = find(*curve);
            // The range f to l came with the edge's curve, and the entity's untrimmed curve is
            // evaluated at those same parameters.
            ends[0] = tkv(c->curve->Value(f));
            ends[1] = tkv(c->curve->Value(l));
        } else if (!v0.IsNull()) {
            // A degenerate edge has shrunk to a point, so one vertex supplies both ends.
            ends[0] = ends[1] = tkv(BRep_Tool::Pnt(v0));
        }
    }
    if (interval) *interval = TK_INTERVAL_s{{f, l}};
    // Ends and interval are given along the curve for every edge, so the sense is 1 whatever the
    // orientation of the edge's use in the body.
    if (sense) *sense = 1;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Tells whether the faces at an edge meet with nearly the same normal. An edge with one fin, or
// with three or more different faces, is reported as not smooth without an error; a missing
// parameter curve or normal is an error.
TK_ERROR_t TK_EDGE_is_smooth(TK_ENTITY_t edge, double angle_tolerance, TK_LOGICAL_t* is_smooth) {
    if (!is_smooth) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "is_smooth null");
    *is_smooth = 0;
    Entity* e;
    if (TK_ERROR_t err = get_topol(edge, TK_CLASS_edge, e)) return err;
    if (!std::isfinite(angle_tolerance) || angle_tolerance < 0)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "angle tolerance %g negative or not finite",
                             angle_tolerance);
    TK_GUARD_BEGIN
    std::vector<int> faces;
    // Repeats are kept here because the count matters. Faces {7} mean an open border and {7, 7} a
    // seam, yet both have one distinct face; {7, 9} goes on to the comparison of normals.
    for (int fin : e->children) faces.push_back(find(fin)->face);
    std::vector<int> distinct = unique(faces);
    if (faces.size() < 2) return TK_ERROR_no_errors;
    if (distinct.size() == 1) {
        *is_smooth = 1;  // a seam of a periodic face
        return TK_ERROR_no_errors;
    }
    if (distinct.size() != 2) return TK_ERROR_no_errors;
    const TopoDS_Edge ed = TopoDS::Edge(e->shape);
    double f, l;
    Handle(Geom_Curve) c = BRep_Tool::Curve(ed, f, l);
    // Without a curve there is no range to sample, and the answer stays "not smooth".
    if (c.IsNull()) return TK_ERROR_no_errors;
    // Compare the oriented face normals at samples along the edge.
    for (int k = 0; k <= 6; ++k) {
        // Seven samples run from 5% to 95% of the range, with k = 3 at the middle. The ends are
        // left out, since a surface may have no normal at a vertex such as an apex.
        const double t = f + (l - f) * (0.05 + 0.9 * k / 6.0);
        gp_Dir normals[2];
        for (int i = 0; i < 2; ++i) {
            const TopoDS_Face fc = TopoDS::Face(find(distinct[i])->shape);
            double pf, pl;
            Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(ed, fc, pf, pl);
            if (pc.IsNull())
                return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no parameter curve of edge %d on a face", edge);
            // The parameter t comes from the range of the 3-D curve and is used on the parameter
            // curve of each face, so both normals belong to one point only if the edge's curves
            // share their parameter.
            gp_Pnt2d uv = pc->Value(t);
            BRepAdaptor_Surface as(fc);
            BRepLProp_SLProps props(as, uv.X(), uv.Y(), 1, kLocalTolerance);
            if (!props.IsNormalDefined())
                return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "no normal on a face of edge %d", edge);
            normals[i] = props.Normal();
            // The adaptor knows the surface but not which side of it the face uses, so the normal
            // of a reversed face is turned round. Without this, two faces that continue each other
            // could appear to be pi apart.
            if (fc.Orientation() == TopAbs_REVERSED) normals[i].Reverse();
        }
        // One sample at or above the tolerance settles the answer. The comparison includes
        // equality, so with a tolerance of 0 even an angle of exactly 0 is not smooth. Angles are
        // in radians.
        if (normals[0].Angle(normals[1]) >= angle_tolerance) return TK_ERROR_no_errors;
    }
    *is_smooth = 1;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_VERTEX_ask_point(TK_ENTITY_t vertex, TK_ENTITY_t* point) {
    if (!point) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "point null");
    *point = 0;
    Entity* v;
    if (TK_ERROR_t err = get_topol(vertex, TK_CLASS_vertex, v)) return err;
    TK_GUARD_BEGIN
    if (!v->geometry || !find(v->geometry)) {
        // The point entity is made on the first request and remembered in the vertex, so later
        // calls give the same tag while that entity exists.
        Entity p;
        p.cls = TK_CLASS_point;
        p.point = BRep_Tool::Pnt(TopoDS::Vertex(v->shape));
        // The body's tag is copied out before the new entity is added. From there on v is not
        // used, and the vertex is found again by its own tag.
        const int body = v->body;
        int tag = new_tag(std::move(p));
        own_geometry(body, tag);
        find(vertex)->geometry = tag;
    }
    *point = find(vertex)->geometry;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Reads the position straight from the shape and makes no point entity, so it leaves the body
// unchanged, unlike TK_VERTEX_ask_point.
TK_ERROR_t TK_VERTEX_ask_position(TK_ENTITY_t vertex, TK_VECTOR_s* position) {
    if (!position) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "position null");
    *position = TK_VECTOR_s{};
    Entity* v;
    if (TK_ERROR_t err = get_topol(vertex, TK_CLASS_vertex, v)) return err;
    *position = tkv(BRep_Tool::Pnt(TopoDS::Vertex(v->shape)));
    return TK_ERROR_no_errors;
}

// Finds the edges by walking all edges of the body, so the cost grows with the body and not with
// the vertex. The two arrays run in parallel: senses[i] is 1 where edges[i] starts at the vertex
// and 0 where it ends there.
TK_ERROR_t TK_VERTEX_ask_oriented_edges(TK_ENTITY_t vertex, int* n, TK_ENTITY_t** edges, TK_LOGICAL_t** senses) {
    if (!n) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "n null");
    *n = 0;
    if (edges) *edges = nullptr;
    if (senses) *senses = nullptr;
    Entity* v;
    if (TK_ERROR_t err = get_topol(vertex, TK_CLASS_vertex, v)) return err;
    TK_GUARD_BEGIN
    Entity* body = find(v->body);
    std::vector<int> found, dirs;
    for (std::size_t i = 0; i < body->topology->edge_tags.size(); ++i) {
        if (body->topology->edge_tags[i] == 0) continue;  // no tag: not part of the model
        // The tags are counted from 0 and the shape map from 1, so tag i goes with shape i + 1.
        const TopoDS_Edge ed = TopoDS::Edge(body->topology->edges(static_cast<int>(i) + 1));
        TopoDS_Vertex v0, v1;
        TopExp::Vertices(ed, v0, v1, Standard_False);  // curve order, as TK_EDGE_ask_vertices
        // IsSame ignores orientation. That is needed because the same vertex is stored with
        // opposite orientations at the start of one edge and the end of another.
        if (!v0.IsNull() && v0.IsSame(v->shape)) {
            found.push_back(body->topology->edge_tags[i]);
            dirs.push_back(1);
        }
        // A closed edge starts and ends at the same vertex. It is listed once, by the test above
        // with sense 1, and the last condition keeps it from being added again.
        if (!v1.IsNull() && v1.IsSame(v->shape) && !(v0.IsSame(v1))) {
            found.push_back(body->topology->edge_tags[i]);
            dirs.push_back(0);
        }
    }
    *n = static_cast<int>(found.size());
    if (edges) *edges = copy_array(found);
    if (senses) *senses = copy_array(dirs);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// --- boxes ----------------------------------------------------------------------------

// The exact box of a topology's shape, kept with the entity while it stands
// for the same shape: faces and edges that keep their tags keep their shapes,
// and the box of their geometry does not change.
struct tk::KeptBox {
    // The shape for which the box was computed, compared with the entity's present shape to see
    // whether the box still holds. A TopoDS_Shape refers to shared data, so keeping one copies no
    // geometry.
    TopoDS_Shape shape;
    TK_BOX_s box;
};

TK_ERROR_t TK_TOPOL_find_box(TK_ENTITY_t topol, TK_BOX_s* box) {
    if (!box) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "box null");
    *box = TK_BOX_s{};
    TK_ERROR_t err;
    Entity* e = get(topol, err);
    if (!e) return err;
    if (!is_topology_class(e->cls) || e->cls == TK_CLASS_loop || e->cls == TK_CLASS_fin)
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, __func__, "entity %d of class %d is no body, face, edge or vertex",
                             topol, e->cls);
    TK_GUARD_BEGIN
    std::shared_ptr<KeptBox>& kept = e->box.helper;
    // IsEqual compares the underlying shape, its location and its orientation, so a moved or
    // replaced shape does not match and its box is computed afresh.
    if (kept && kept->shape.IsEqual(e->shape)) {
        *box = kept->box;
        return TK_ERROR_no_errors;
    }
    Bnd_Box b;
    // The exact box of the geometry, not the loose box of the tolerances.
    BRepBndLib::AddOptimal(e->shape, b, Standard_False, Standard_False);
    // Get may not be called on a void box, which is what a shape without any geometry gives.
    if (b.IsVoid()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "empty box");
    // The order is the three minima in x, y, z and then the three maxima.
    b.Get(box->coord[0], box->coord[1], box->coord[2], box->coord[3], box->coord[4], box->coord[5]);
    // Stored only after the box was found. As kept refers to the field in the entity, this
    // replaces any box of an earlier shape.
    kept = std::make_shared<KeptBox>(KeptBox{e->shape, *box});
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// --- faces: uv boxes, containment, extremes --------------------------------------------

// The uv box of a face, kept with it while it stands for the same shape, as its
// box is: the bounds walk every edge's curve on the surface.
struct tk::KeptUVBox {
    TopoDS_Shape shape;
    TK_UVBOX_s box;
};

TK_ERROR_t TK_FACE_find_uvbox(TK_ENTITY_t face, TK_UVBOX_s* uvbox) {
    if (!uvbox) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "uvbox null");
    *uvbox = TK_UVBOX_s{};
    Entity* f;
    if (TK_ERROR_t err = get_topol(face, TK_CLASS_face, f)) return err;
    TK_GUARD_BEGIN
    std::shared_ptr<KeptUVBox>& kept = f->uvbox.helper;
    // The same test as in TK_TOPOL_find_box: the stored bounds serve only while the face has the
    // shape they were taken from.
    if (kept && kept->shape.IsEqual(f->shape)) {
        *uvbox = kept->box;
        return TK_ERROR_no_errors;
    }
    double u0, u1, v0, v1;
    // UVBounds returns both u bounds before the v bounds, while the box holds the low corner and
    // then the high one. With u in [0, 6] and v in [1, 3] the result is {0, 1, 6, 3}.
    BRepTools::UVBounds(TopoDS::Face(f->shape), u0, u1, v0, v1);
    *uvbox = TK_UVBOX_s{{u0, v0, u1, v1}};
    kept = std::make_shared<KeptUVBox>(KeptUVBox{f->shape, *uvbox});
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Tests whether the face fills a rectangle of its surface's parameters. The box is written only
// when the answer is true, so the caller must not read it otherwise.
bool tk::face_uv_box(const TopoDS_Face& face, double box[4]) {
    // One boundary wire (seams included) made of iso-parameter pieces.
    int wires = 0;
    for (TopExp_Explorer wx(face, TopAbs_WIRE); wx.More(); wx.Next()) ++wires;
    // A second wire means a hole or a separate boundary, as on a full cylinder stored with two rim
    // wires, and the face is then no plain rectangle.
    if (wires != 1) return false;
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    // The tolerance grows with the longer side of the box but never falls below kRelativeMargin
    // itself. Sides of 200 and 5 give 200 times the margin, sides of 0.1 and 0.2 give one times.
    const double tol = kRelativeMargin * std::max({1.0, std::fabs(u1 - u0), std::fabs(v1 - v0)});
    // Every boundary piece must run along an iso-parameter line of the box's sides.
    for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
        double pf, pl;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(TopoDS::Edge(ex.Current()), face, pf, pl);
        if (pc.IsNull()) return false;
        // Trimming is peeled off in a loop because a trimmed curve may wrap another. The bounds pf
        // and pl still apply to the curve underneath.
        while (pc->IsKind(STANDARD_TYPE(Geom2d_TrimmedCurve)))
            pc = Handle(Geom2d_TrimmedCurve)::DownCast(pc)->BasisCurve();
        Handle(Geom2d_Line) line = Handle(Geom2d_Line)::DownCast(pc);
        // Only a true line is accepted. A spline that happens to be straight is answered with
        // false, so false does not prove that the face is no rectangle.
        if (line.IsNull()) return false;
        gp_Pnt2d a = line->Value(pf), b = line->Value(pl);
        // Both ends must lie on the same side; as the piece is a line, all of it then does. In the
        // box [0, 4] x [0, 2] the piece from (0, 0) to (0, 2) passes, while the diagonal to (4, 2)
        // and the step line u = 2 of an L-shaped face fail.
        const bool on_u = (std::fabs(a.X() - u0) < tol && std::fabs(b.X() - u0) < tol) ||
                          (std::fabs(a.X() - u1) < tol && std::fabs(b.X() - u1) < tol);
        const bool on_v = (std::fabs(a.Y() - v0) < tol && std::fabs(b.Y() - v0) < tol) ||
                          (std::fabs(a.Y() - v1) < tol && std::fabs(b.Y() - v1) < tol);
        if (!on_u && !on_v) return false;
    }
    box[0] = u0, box[1] = v0, box[2] = u1, box[3] = v1;
    return true;
}

TK_ERROR_t TK_FACE_is_uvbox(TK_ENTITY_t face, TK_LOGICAL_t* is_uvbox) {
    if (!is_uvbox) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "is_uvbox null");
    *is_uvbox = 0;
    Entity* f;
    if (TK_ERROR_t err = get_topol(face, TK_CLASS_face, f)) return err;
    TK_GUARD_BEGIN
    double box[4];
    *is_uvbox = face_uv_box(TopoDS::Face(f->shape), box) ? 1 : 0;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// Gives one tag for each input vector, in input order: the face for a point inside, a vertex or
// edge for one on the boundary, and 0 for one outside.
TK_ERROR_t TK_FACE_contains_vectors(TK_ENTITY_t face, const TK_FACE_contains_vectors_o_s* options,
                                    TK_ENTITY_t** results) {
    if (!options || !results) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "options or results null");
    *results = nullptr;
    Entity* f;
    if (TK_ERROR_t err = get_topol(face, TK_CLASS_face, f)) return err;
    if (options->n_vectors < 0 || (options->n_vectors > 0 && !options->vectors))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "%d vectors, or no vectors", options->n_vectors);
    if (options->vectors_dimension != 1 && options->vectors_dimension != 2)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "vector dimension %d neither 1 nor 2",
                             options->vectors_dimension);
    TK_GUARD_BEGIN
    const TopoDS_Face fc = TopoDS::Face(f->shape);
    // This surface has the face's location applied, so its points can be compared with the
    // vertices and edges below.
    Handle(Geom_Surface) surf = BRep_Tool::Surface(fc);
    Entity* body = find(f->body);
    // Dimension 1 means pairs (u, v) and dimension 2 means points (x, y, z), so the width is one
    // more than the dimension. In the first case vector 3 starts at entry 6, in the second at
    // entry 9.
    const int width = options->vectors_dimension == 1 ? 2 : 3;
    std::vector<int> out;
    for (int i = 0; i < options->n_vectors; ++i) {
        const double* v = options->vectors + static_cast<std::size_t>(i) * width;
        for (int k = 0; k < width; ++k)
            if (!std::isfinite(v[k])) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "a vector not finite");
        // A point in space is turned into (u, v) first and judged by that alone; nothing here
        // measures how far it lies from the surface. A vector that is not finite ends the whole
        // call, with *results still null.
        gp_Pnt2d uv = width == 2 ? gp_Pnt2d(v[0], v[1]) : surface_uv(*f, gp_Pnt(v[0], v[1], v[2]));
        const TopAbs_State st = face_state(*f, uv);
        if (st == TopAbs_IN) {
            out.push_back(face);
        } else if (st == TopAbs_ON) {
            // On the boundary: the vertex there, else the nearest edge.
            gp_Pnt p = surf->Value(uv.X(), uv.Y());
            // Zero means nothing found yet. A vertex is looked for before the edges because a
            // point at a corner also lies on the edges that meet there.
            int hit = 0;
            for (TopExp_Explorer vx(fc, TopAbs_VERTEX); vx.More() && !hit; vx.Next())
                if (BRep_Tool::Pnt(TopoDS::Vertex(vx.Current())).Distance(p) < kBuildTolerance)
                    hit = tag_of_vertex(*body, vx.Current());
            // Two passes over the edges follow, neither of which runs if a vertex was hit. The
            // first finds the smallest distance and the second takes the first edge that reaches
            // it, so of two equally near edges the earlier one wins.
            double best = 1e300;
            for (TopExp_Explorer ex(fc, TopAbs_EDGE); ex.More() && hit == 0; ex.Next()) {
                BRepExtrema_DistShapeShape d(ex.Current(), BRepBuilderAPI_MakeVertex(p).Vertex());
                if (d.IsDone() && d.Value() < best) best = d.Value();
            }
            for (TopExp_Explorer ex(fc, TopAbs_EDGE); ex.More() && hit == 0; ex.Next()) {
                BRepExtrema_DistShapeShape d(ex.Current(), BRepBuilderAPI_MakeVertex(p).Vertex());
                // The same measurement is repeated, so the nearest edge meets its own distance and
                // "<=" is needed to accept it.
                if (d.IsDone() && d.Value() <= best) hit = tag_of_edge(*body, ex.Current());
            }
            // If no edge gave a distance or a tag, the face itself stands in, so that a boundary
            // point is not reported as outside.
            out.push_back(hit ? hit : face);
        } else {
            out.push_back(0);
        }
    }
    *results = copy_array(out);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

namespace {

// Lexicographic extreme of a face: furthest along a, ties broken by b, then c.
// The far-plane distance of OpenCASCADE gives the value along a exactly but only
// some point of a tied set (a torus's crest, a cylinder's rim), so the tie-breaks
// are found by a local search of the tilted objective w = a + t b + t^2 c: on the
// face's edges (1-D) and inside it (2-D, over its uv box, kept where the face
// contains the point), started from the best of a grid of samples. Along a tied
// set the a part of w is flat, so a Newton step moves by the tilt terms alone
// and reaches the set's best point along b; off it the point moves by about
// t times the radius of curvature.
struct ExtremeSearch {
    // a, b and c are the directions in order of rank; w is the tilted sum the local searches
    // climb. The method better compares by a, b and c and does not use w.
    gp_Vec a, b, c, w;
    double tie;    // values along a direction closer than this are tied
    double apart;  // points closer than this are the same point

    // Whether p is a better extreme than q.
    bool better(const gp_Pnt& p, const gp_Pnt& q) const {
        // The vector from q to p, so a positive product means that p lies further along that
        // direction. With a tie of 0.01, a lead of 0.02 along a decides at once, while one of
        // 0.005 passes the choice on to b.
        const gp_Vec d(q, p);
        const double da = d.Dot(a);
        if (std::fabs(da) > tie) return da > 0;
        // Points this close keep the one already held, so small differences left by the searches
        // do not move the result.
        if (d.Magnitude() <= apart) return false;
        const double db = d.Dot(b);
        // A direction of zero length gives 0 here and so always ties, which passes the choice on
        // to c.
        if (std::fabs(db) > tie) return db > 0;
        return d.Dot(c) > tie;
    }
};

// Small enough that b hardly shifts an extreme that is unique along a, yet enough to give a slope
// where a is flat. The weight of c is the square of this, 1e-14.
constexpr double kTieBreakTilt = 1e-7;       // t of the tilted objective
constexpr int kExtremeGrid = 16;             // samples per uv direction inside the face
constexpr int kExtremeEdgeSamples = 24;      // samples along each edge
constexpr int kExtremeStarts = 6;            // searches started inside the face
constexpr int kExtremeNewtonSteps = 60;      // steps of one local search
constexpr double kExtremeParamStep = 1e-13;  // a parameter step this small (relative) ends a search

// The parameter on the edge's curve of the largest w near t, within [t0, t1].
double edge_search(const BRepAdaptor_Curve& curve, const gp_Vec& w, double t, double t0, double t1) {
    for (int i = 0; i < kExtremeNewtonSteps; ++i) {
        gp_Pnt p;
        gp_Vec d1, d2;
        curve.D2(t, p, d1, d2);
        const double g = w.Dot(d1), h = w.Dot(d2);
        // Where w curves downward this is the Newton step: a slope of 2 and a second derivative of
        // -4 give 0.5. Elsewhere Newton could run to a minimum, so the step goes to the end of the
        // range that lies uphill, and to t0 when the slope is 0.
        double step = h < 0 ? -g / h : (g > 0 ? t1 - t : t0 - t);
        const double next = std::clamp(t + step, t0, t1);
        // Measured after clamping, so a search pressed against an end of the range stops there
        // too. The range counts as at least 1, which keeps the limit from becoming unreachably
        // small on short ranges.
        if (std::fabs(next - t) <= kExtremeParamStep * std::max(1.0, std::fabs(t1 - t0))) return next;
        t = next;
    }
    // The steps ran out without settling. The last parameter is still within the range and is a
    // usable candidate, as the caller compares it with the best point anyway.
    return t;
}

// The (u, v) of the largest w near uv within the box; a coordinate on the box
// whose gradient points out stays there and the other one is searched alone.
gp_Pnt2d surface_search(const BRepAdaptor_Surface& s, const gp_Vec& w, gp_Pnt2d uv, double u0, double u1, double v0,
                        double v1) {
    const double span = std::max({1.0, u1 - u0, v1 - v0});
    for (int i = 0; i < kExtremeNewtonSteps; ++i) {
        gp_Pnt p;
        gp_Vec su, sv, suu, svv, suv;
        s.D2(uv.X(), uv.Y(), p, su, sv, suu, svv, suv);
        const double gu = w.Dot(su), gv = w.Dot(sv);
        const double huu = w.Dot(suu), hvv = w.Dot(svv), huv = w.Dot(suv);
        // A coordinate is pinned when it sits on a bound and w would grow only beyond it. If the
        // gradient points back into the box it is free to move again, so this is decided anew at
        // each step.
        const bool pin_u = (uv.X() <= u0 && gu < 0) || (uv.X() >= u1 && gu > 0);
        const bool pin_v = (uv.Y() <= v0 && gv < 0) || (uv.Y() >= v1 && gv > 0);
        // A step along one parameter: Newton where w is concave, else to the box.
        auto one = [](double g, double h, double x, double lo, double hi) {
            return h < 0 ? -g / h : (g > 0 ? hi - x : lo - x);
        };
        double du = 0, dv = 0;
        const double det = huu * hvv - huv * huv;
        if (pin_u && pin_v) {
            // Both coordinates are held, so this corner of the box is the local best.
            return uv;
        } else if (pin_u) {
            dv = one(gv, hvv, uv.Y(), v0, v1);
        } else if (pin_v) {
            du = one(gu, huu, uv.X(), u0, u1);
        } else if (huu < 0 && det > 0) {  // concave: the Newton step
            // Solves the 2 by 2 system of the second derivatives for the point where the gradient
            // vanishes. With huu = -2, hvv = -4, huv = 0, gu = 2 and gv = 4 the determinant is 8
            // and both steps are 1.
            du = -(hvv * gu - huv * gv) / det;
            dv = -(huu * gv - huv * gu) / det;
        } else {  // not concave here: each parameter on its own
            // At a saddle or a hollow the full Newton step would head for a point that is no
            // maximum. Taking each parameter alone keeps the move uphill in that parameter's
            // direction or sends it to a bound.
            du = one(gu, huu, uv.X(), u0, u1);
            dv = one(gv, hvv, uv.Y(), v0, v1);
        }
        // Each coordinate is clamped by itself, so the next point never leaves the box. It may
        // still lie outside the face, which the caller has to test.
        const gp_Pnt2d next(std::clamp(uv.X() + du, u0, u1), std::clamp(uv.Y() + dv, v0, v1));
        if (next.Distance(uv) <= kExtremeParamStep * span) return next;
        uv = next;
    }
    return uv;
}

}  // namespace

// Works in stages on one held point, best: the distance to a far plane, the vertices, a search
// along each edge, and searches inside the face. A later stage replaces the point only if
// ExtremeSearch::better prefers the new one.
TK_ERROR_t TK_FACE_find_extreme(TK_ENTITY_t face, const TK_VECTOR_s* d1, const TK_VECTOR_s* d2, const TK_VECTOR_s* d3,
                                TK_VECTOR_s* position) {
    if (!d1 || !d2 || !d3 || !position)
        return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "a direction or the position null");
    *position = TK_VECTOR_s{};
    Entity* f;
    if (TK_ERROR_t err = get_topol(face, TK_CLASS_face, f)) return err;
    if (!finite(*d1) || !finite(*d2) || !finite(*d3))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "a direction not finite");
    gp_Vec a = vec(*d1), b = vec(*d2), c = vec(*d3);
    // Only the first direction must have a length. The second and third may be zero, and then they
    // break no ties.
    if (a.Magnitude() <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "first direction of length %g", a.Magnitude());
    TK_GUARD_BEGIN
    a.Normalize();
    // Unit lengths make the products in ExtremeSearch::better real distances, which can be
    // compared with one tolerance. A direction too short to normalize is left as it is.
    if (b.Magnitude() > TK_LINEAR_PRECISION) b.Normalize();
    if (c.Magnitude() > TK_LINEAR_PRECISION) c.Normalize();
    const TopoDS_Face fc = TopoDS::Face(f->shape);
    Bnd_Box box;
    BRepBndLib::AddOptimal(fc, box, Standard_False, Standard_False);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    gp_Pnt centre((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    // The face's size (at least kMinSize) scales the far plane and the tie test.
    constexpr double kMinSize = 1e-3;
    // The diagonal of the box, so no point of the face is further than half of this from the
    // centre.
    const double size = std::max(kMinSize, gp_Pnt(x0, y0, z0).Distance(gp_Pnt(x1, y1, z1)));
    // Tied: no further along a direction than the build tolerance (of the size,
    // at least 1); the same point: apart by no more than kApart of the size (the
    // tilt slides a unique extreme by about kTieBreakTilt times its radius).
    constexpr double kApart = 1e-5;
    const ExtremeSearch search{a,
                               b,
                               c,
                               a + b * kTieBreakTilt + c * (kTieBreakTilt * kTieBreakTilt),
                               kBuildTolerance * std::max(1.0, size),
                               kApart * size};

    // The point nearest a far plane facing the face along a: exact along a.
    gp_Pnt best;
    {
        gp_Dir n(a);
        // The face stays within half its size of the centre, so a plane ten sizes away has all of
        // it on one side, and the patch reaching 20 sizes each way covers every perpendicular
        // foot. For size 2 the plane is 20 away and spans -40 to 40. The nearest point is then the
        // furthest along a.
        gp_Pnt origin = centre.Translated(gp_Vec(n) * (10.0 * size));
        TopoDS_Face far =
            BRepBuilderAPI_MakeFace(gp_Pln(origin, n), -20 * size, 20 * size, -20 * size, 20 * size).Face();
        BRepExtrema_DistShapeShape d(fc, far);
        // Raised rather than returned, inside the guard block, as nothing below can work without a
        // first point.
        if (!d.IsDone() || d.NbSolution() < 1) Standard_Failure::Raise("no extreme");
        best = d.PointOnShape1(1);
        // Solutions are counted from 1 and may be several where the face is tied along a; b and c
        // choose among them.
        for (int i = 2; i <= d.NbSolution(); ++i)
            if (search.better(d.PointOnShape1(i), best)) best = d.PointOnShape1(i);
    }
    // Every later candidate goes through here, so the stages may come in any order as far as the
    // position along a is concerned: a point that falls short there by more than the tie is never
    // taken.
    auto offer = [&](const gp_Pnt& p) {
        if (search.better(p, best)) best = p;
    };
    for (TopExp_Explorer ex(fc, TopAbs_VERTEX); ex.More(); ex.Next())
        offer(BRep_Tool::Pnt(TopoDS::Vertex(ex.Current())));
    // Each edge: the best of its samples, then searched from there.
    for (TopExp_Explorer ex(fc, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
        // A degenerate edge has no curve to evaluate; its point has been offered as a vertex
        // already.
        if (BRep_Tool::Degenerated(e)) continue;
        BRepAdaptor_Curve curve(e);
        const double t0 = curve.FirstParameter(), t1 = curve.LastParameter();
        // The low starting value makes the first sample win, so start is always a real sample.
        double start = t0, start_value = -1e300;
        for (int i = 0; i <= kExtremeEdgeSamples; ++i) {
            // Both ends are included, which makes 25 samples. Starting from the best of them leads
            // the search to the highest hump of a wavy edge and not just to the nearest one.
            const double t = t0 + (t1 - t0) * i / kExtremeEdgeSamples;
            const double value = search.w.Dot(gp_Vec(curve.Value(t).XYZ()));
            if (value > start_value) start_value = value, start = t;
        }
        // An edge belongs to its face, so this point needs no containment test, unlike those found
        // inside.
        offer(curve.Value(edge_search(curve, search.w, start, t0, t1)));
    }
    // Inside: the best samples the face contains, each searched from there.
    BRepAdaptor_Surface surf(fc);
    double u0, u1, v0, v1;
    BRepTools::UVBounds(fc, u0, u1, v0, v1);
    const double inside_tolerance = kBuildTolerance;
    std::vector<std::pair<double, gp_Pnt2d>> samples;
    for (int i = 0; i <= kExtremeGrid; ++i)
        for (int j = 0; j <= kExtremeGrid; ++j) {
            // The grid includes the borders of the uv box, 17 by 17 or 289 points, and each of
            // them is classified against the face.
            const gp_Pnt2d uv(u0 + (u1 - u0) * i / kExtremeGrid, v0 + (v1 - v0) * j / kExtremeGrid);
            BRepClass_FaceClassifier inside(fc, uv, inside_tolerance);
            // Points on the boundary are kept; only those outside, such as in a hole or beyond a
            // slanted edge, are dropped.
            if (inside.State() == TopAbs_OUT) continue;
            samples.emplace_back(search.w.Dot(gp_Vec(surf.Value(uv.X(), uv.Y()).XYZ())), uv);
        }
    // A narrow face may contain fewer samples than this, or none. Then there are fewer searches or
    // none, and the points from the plane, vertices and edges stand.
    const size_t starts = std::min<size_t>(kExtremeStarts, samples.size());
    // Just the leading few are put in order, largest w first; the rest of the list is left
    // unsorted and unused.
    std::partial_sort(samples.begin(), samples.begin() + starts, samples.end(),
                      [](const auto& p, const auto& q) { return p.first > q.first; });
    for (size_t k = 0; k < starts; ++k) {
        const gp_Pnt2d uv = surface_search(surf, search.w, samples[k].second, u0, u1, v0, v1);
        // The search is bounded by the uv box and not by the face, so it may end in a hole or past
        // an edge. Such a point is dropped, and the edge searches above cover the extremes on the
        // boundary.
        BRepClass_FaceClassifier inside(fc, uv, inside_tolerance);
        if (inside.State() != TopAbs_OUT) offer(surf.Value(uv.X(), uv.Y()));
    }
    *position = tkv(best);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}
