// Constant-radius blends of solid edges and the record of the faces each blend
// face was built on.
#include "internal.h"

#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <GeomLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListIteratorOfListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>

using namespace tk;

namespace tk {

const BlendRecord* blend_record(const Entity& body, const TopoDS_Shape& face) {
    for (const BlendRecord& r : body.blends)
        if (r.blend.IsSame(face)) return &r;
    return nullptr;
}

}  // namespace tk

namespace {

// What a face of the old shape became: its modified pieces, itself when
// untouched, nothing when deleted.
std::vector<TopoDS_Shape> image_of(BRepFilletAPI_MakeFillet& mk, const TopoDS_Shape& face) {
    std::vector<TopoDS_Shape> out;
    const TopTools_ListOfShape& mod = mk.Modified(face);
    for (TopTools_ListIteratorOfListOfShape it(mod); it.More(); it.Next()) out.push_back(it.Value());
    if (out.empty() && !mk.IsDeleted(face)) out.push_back(face);
    return out;
}

}  // namespace

TK_ERROR_t TK_BODY_blend_edges(TK_ENTITY_t body, int n_edges, const TK_ENTITY_t* edges, double radius) {
    TK_ERROR_t err;
    Entity* b = get_class(body, TK_CLASS_body, err);
    if (!b) return err;
    if (n_edges < 1) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "%d edges", n_edges);
    if (!edges) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "edges null");
    if (!std::isfinite(radius)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "radius %g not finite", radius);
    if (radius <= TK_LINEAR_PRECISION)
        return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "radius %g not above %g", radius, TK_LINEAR_PRECISION);
    std::vector<TopoDS_Edge> chosen;
    for (int i = 0; i < n_edges; ++i) {
        Entity* e = get_class(edges[i], TK_CLASS_edge, err);
        if (!e) return err;
        if (e->body != body)
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "edge %d not of body %d", edges[i], body);
        chosen.push_back(TopoDS::Edge(e->shape));
    }
    TK_GUARD_BEGIN
    const TopoDS_Shape old_shape = b->shape;
    TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
    TopExp::MapShapesAndAncestors(old_shape, TopAbs_EDGE, TopAbs_FACE, edge_faces);
    BRepFilletAPI_MakeFillet mk(old_shape);
    for (const TopoDS_Edge& e : chosen) mk.Add(radius, e);
    mk.Build();
    if (!mk.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE fillet failed");
    const TopoDS_Shape result = mk.Shape();

    // Records made before stay valid for faces the blend did not touch;
    // those of modified faces follow their images.
    std::vector<BlendRecord> records;
    for (const BlendRecord& r : b->blends) {
        for (const TopoDS_Shape& blend : image_of(mk, r.blend)) {
            BlendRecord moved{blend, {}, r.radius, {}, {}};
            for (const auto& side : r.sides) {
                std::vector<TopoDS_Shape> faces;
                for (const TopoDS_Shape& f : side)
                    for (const TopoDS_Shape& g : image_of(mk, f)) faces.push_back(g);
                moved.sides.push_back(faces);
            }
            records.push_back(moved);
        }
    }
    // Each new blend face was built on the two faces of its edge.
    for (const TopoDS_Edge& e : chosen) {
        const TopTools_ListOfShape& made = mk.Generated(e);
        std::vector<std::vector<TopoDS_Shape>> sides;
        if (edge_faces.Contains(e))
            for (TopTools_ListIteratorOfListOfShape it(edge_faces.FindFromKey(e)); it.More(); it.Next()) {
                bool seen = false;
                for (const auto& s : sides)
                    for (const TopoDS_Shape& f : s) seen = seen || f.IsSame(it.Value());
                if (!seen) sides.push_back(image_of(mk, it.Value()));
            }
        for (TopTools_ListIteratorOfListOfShape it(made); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_FACE)
                records.push_back(BlendRecord{it.Value(), sides, radius, {}, {}});
    }
    b->blends = records;
    rebuild_body(body, result);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_find_blend_unders(TK_ENTITY_t face, const TK_FACE_find_blend_unders_o_s* options,
                                     TK_FACE_find_blend_unders_r_s* result) {
    if (!result) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "result null");
    *result = TK_FACE_find_blend_unders_r_s{0, nullptr};
    if (options && options->o_t_version != 2)
        return RDEBUG_REFUSE(TK_ERROR_bad_version, __func__, "options version %d, not 2", options->o_t_version);
    TK_ERROR_t err;
    Entity* f = get_class(face, TK_CLASS_face, err);
    if (!f) return err;
    TK_GUARD_BEGIN
    Entity* b = find(f->body);
    const BlendRecord* rec = blend_record(*b, f->shape);
    if (!rec) return TK_ERROR_no_errors;
    // Each side's distinct current faces, looked up once per topology of the
    // body; a side with none makes no group.
    if (rec->tagsIn.owner_before(b->topology) || b->topology.owner_before(rec->tagsIn) || rec->tagsIn.expired()) {
        rec->sideTags.clear();
        for (const auto& side : rec->sides) {
            std::vector<int> tags;
            for (const TopoDS_Shape& s : side)
                if (int t = tag_of_face(*b, s); t && std::find(tags.begin(), tags.end(), t) == tags.end())
                    tags.push_back(t);
            if (!tags.empty()) rec->sideTags.push_back(std::move(tags));
        }
        rec->tagsIn = b->topology;
    }
    result->groups = alloc_array<TK_blend_unders_group_s>(rec->sideTags.size());
    for (const std::vector<int>& tags : rec->sideTags) {
        result->groups[result->n_groups].n_faces = static_cast<int>(tags.size());
        result->groups[result->n_groups].faces = copy_array(tags);
        ++result->n_groups;
    }
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_find_blend_unders_r_f(TK_FACE_find_blend_unders_r_s* result) {
    if (!result) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "result null");
    for (int i = 0; i < result->n_groups; ++i) TK_MEMORY_free(result->groups[i].faces);
    TK_MEMORY_free(result->groups);
    *result = TK_FACE_find_blend_unders_r_s{0, nullptr};
    return TK_ERROR_no_errors;
}

namespace {

// Radius of the circle through three points; infinite when they are in line.
double circumradius(const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& c) {
    const double x = a.Distance(b), y = b.Distance(c), z = c.Distance(a);
    const double area2 = gp_Vec(a, b).Crossed(gp_Vec(a, c)).Magnitude();
    // Points in line (to below any divisible area) have an infinite radius.
    constexpr double kTinyArea = 1e-300, kInfiniteRadius = 1e300;
    return area2 <= kTinyArea ? kInfiniteRadius : x * y * z / (2.0 * area2);
}

// A support surface of a blend and the parameters of the last foot found on
// it, from which the next foot (of a centre near the last) is searched.
struct BallSupport {
    const Entity* entity = nullptr;
    Handle(Geom_Surface) surface;
    gp_Pnt2d uv;
    bool known = false;
};

// Newton's steps towards the foot of p on the surface from (u, v): the point
// whose offset to p is normal to the surface. False when they do not settle
// within the surface's parameter bounds (where a direction is not periodic).
bool local_foot(const Handle(Geom_Surface) & s, const gp_Pnt& p, gp_Pnt2d& uv) {
    // Steps that settle the foot far below the kernel's local accuracy.
    constexpr int kMaxSteps = 20;
    constexpr double kSettled = 1e-3 * kLocalTolerance;
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    double u = uv.X(), v = uv.Y();
    for (int step = 0; step < kMaxSteps; ++step) {
        gp_Pnt at;
        gp_Vec su, sv, suu, svv, suv;
        s->D2(u, v, at, su, sv, suu, svv, suv);
        const gp_Vec off(p, at);
        const double fu = off.Dot(su), fv = off.Dot(sv);
        const double a = su.Dot(su) + off.Dot(suu), b = su.Dot(sv) + off.Dot(suv), c = sv.Dot(sv) + off.Dot(svv);
        const double det = a * c - b * b;
        if (!(det > 0.0) || !(a > 0.0)) return false;
        const double du = (b * fv - c * fu) / det, dv = (b * fu - a * fv) / det;
        u += du;
        v += dv;
        if ((!s->IsUPeriodic() && (u < u0 || u > u1)) || (!s->IsVPeriodic() && (v < v0 || v > v1))) return false;
        if (std::fabs(du) * su.Magnitude() + std::fabs(dv) * sv.Magnitude() <= kSettled) {
            uv.SetCoord(u, v);
            return true;
        }
    }
    return false;
}

// The foot of p on the support: searched from the last foot, or over the
// whole surface (the kernel's projection) for the first and when that search
// does not settle.
gp_Pnt support_foot(BallSupport& support, const gp_Pnt& p) {
    gp_Pnt2d uv = support.uv;
    if (!support.known || !local_foot(support.surface, p, uv)) uv = surface_uv(*support.entity, p);
    support.uv = uv;
    support.known = true;
    return support.surface->Value(uv.X(), uv.Y());
}

// A ball centre of the blend moved onto the rolling ball's true path: the
// point a radius away from both support surfaces. Each step measures the
// centre against the two surfaces (their nearest points and the unit
// directions from there to the centre) and moves it across the blend, within
// the plane of those two directions, so that both distances become the
// radius; the centre found from the blend surface starts it. The start is kept
// when the supports are met at a tangent (the two directions nearly one) or
// the steps do not settle or lead away from the blend.
gp_Pnt onto_ball_path(BallSupport supports[2], double r, const gp_Pnt& start) {
    // Steps that settle the centre to well below the kernel's precision.
    constexpr int kMaxSteps = 12;
    constexpr double kSettled = 1e-3 * TK_LINEAR_PRECISION;
    // Below this |sin|^2 of the angle between the two directions the supports
    // meet at a tangent and fix no point across the blend.
    constexpr double kTangentSine2 = 1e-6;
    constexpr double kFarthestMove = 0.1;
    gp_Pnt c = start;
    for (int step = 0; step < kMaxSteps; ++step) {
        gp_Vec n[2];
        double d[2];
        for (int i = 0; i < 2; ++i) {
            n[i] = gp_Vec(support_foot(supports[i], c), c);
            d[i] = n[i].Magnitude();
            if (d[i] <= kLocalTolerance) return start;
            n[i] /= d[i];
        }
        const double g = n[0].Dot(n[1]), det = 1.0 - g * g;
        if (det <= kTangentSine2) return start;
        const double e0 = r - d[0], e1 = r - d[1];
        const double a = (e0 - g * e1) / det, b = (e1 - g * e0) / det;
        const gp_Vec move = n[0] * a + n[1] * b;
        c.Translate(move);
        // The blend surface stands far nearer the ball than this: a centre
        // moved further has found another place a radius from both.
        if (c.Distance(start) > kFarthestMove * r) return start;
        if (move.Magnitude() <= kSettled) return c;
    }
    return start;
}

}  // namespace

TK_ERROR_t TK_BLENDSF_ask(TK_ENTITY_t blend_surface, TK_BLENDSF_sf_s* sf) {
    if (!sf) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "sf null");
    *sf = TK_BLENDSF_sf_s{{0, 0}, {0, 0}, 0, {{0, 0}}};
    TK_ERROR_t err;
    Entity* s = get_class(blend_surface, TK_CLASS_blend, err);
    if (!s) return err;
    TK_GUARD_BEGIN
    Entity* b = find(s->owner_body);
    Entity* face = nullptr;
    for (int t : b->topology->face_tags)
        if (Entity* f = find(t); f && f->geometry == blend_surface) face = f;
    const BlendRecord* rec = face ? blend_record(*b, face->shape) : nullptr;
    if (!rec || rec->sides.size() != 2)
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "surface %d has no blend record with two sides", blend_surface);
    const double r = rec->radius;
    for (int i = 0; i < 2; ++i) {
        int under = rec->sides[i].empty() ? 0 : tag_of_face(*b, rec->sides[i][0]);
        if (under && TK_FACE_ask_surf(under, &sf->supports[i]) != TK_ERROR_no_errors) sf->supports[i] = 0;
    }
    sf->radii[0] = sf->radii[1] = r;
    BallSupport supports[2];
    bool refine = true;
    for (int i = 0; i < 2; ++i) {
        supports[i].entity = sf->supports[i] ? find(sf->supports[i]) : nullptr;
        if (supports[i].entity) supports[i].surface = projected_surface(*supports[i].entity);
        refine = refine && !supports[i].surface.IsNull();
    }

    // The spine: the ball centres of the blend's cross-sections (circular arcs
    // of the blend radius), each moved onto the path where the ball touches
    // both supports (the blend surface itself is an approximation of the
    // rolling ball), fitted along the blend within the kernel's precision.
    const TopoDS_Face fc = TopoDS::Face(face->shape);
    Handle(Geom_Surface) surf = BRep_Tool::Surface(fc);
    double u0, u1, v0, v1;
    BRepTools::UVBounds(fc, u0, u1, v0, v1);
    auto at = [&](bool section_in_u, double sec, double along) {
        return section_in_u ? surf->Value(sec, along) : surf->Value(along, sec);
    };
    const double um = (u0 + u1) / 2, vm = (v0 + v1) / 2;
    const double ru = circumradius(surf->Value(u0, vm), surf->Value(um, vm), surf->Value(u1, vm));
    const double rv = circumradius(surf->Value(um, v0), surf->Value(um, v1), surf->Value(um, vm));
    const bool section_in_u = std::fabs(ru - r) <= std::fabs(rv - r);
    const double s0 = section_in_u ? u0 : v0, s1 = section_in_u ? u1 : v1;
    const double a0 = section_in_u ? v0 : u0, a1 = section_in_u ? v1 : u1;
    // Samples enough for the fit to follow the path between them.
    const int n = 65;
    TColgp_Array1OfPnt centres(1, n);
    for (int i = 0; i < n; ++i) {
        const double along = a0 + (a1 - a0) * i / (n - 1);
        const double sm = (s0 + s1) / 2;
        gp_Pnt p = at(section_in_u, sm, along);
        gp_Dir normal;
        const double uu = section_in_u ? sm : along, vv = section_in_u ? along : sm;
        if (GeomLib::NormEstim(surf, gp_Pnt2d(uu, vv), kLocalTolerance, normal) > 1)
            return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "no normal at (%g, %g)", uu, vv);
        // Of the two points a radius away along the normal, the centre is the
        // one the rest of the section keeps a radius away from.
        gp_Pnt q = at(section_in_u, s0 + (s1 - s0) * 0.1, along);
        gp_Pnt c1 = p.Translated(gp_Vec(normal) * r), c2 = p.Translated(gp_Vec(normal) * -r);
        const gp_Pnt centre = std::fabs(q.Distance(c1) - r) <= std::fabs(q.Distance(c2) - r) ? c1 : c2;
        centres(i + 1) = refine ? onto_ball_path(supports, r, centre) : centre;
    }
    GeomAPI_PointsToBSpline fit(centres, 3, 8, GeomAbs_C2, refine ? kLocalTolerance : kBuildTolerance);
    if (!fit.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE fit of the spine failed");
    Handle(Geom_BSplineCurve) spine = fit.Curve();
    sf->spine = add_curve(spine);
    sf->spine_interval = TK_INTERVAL_s{{spine->FirstParameter(), spine->LastParameter()}};
    return TK_ERROR_no_errors;
    TK_GUARD_END
}
