// Kernel queries between entities: minimum distances (global and local),
// intersections of surfaces with curves and surfaces, face/face sections, and
// imprinting a plane onto a body.
#include "internal.h"

#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomInt_IntSS.hxx>
#include <ElSLib.hxx>
#include <IntAna_IntConicQuad.hxx>
#include <IntAna_QuadQuadGeo.hxx>
#include <Precision.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomLib.hxx>
#include <ElCLib.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <optional>

using namespace tk;

namespace {

TK_ERROR_t check_options(const TK_range_o_s* o, const char* call = __builtin_FUNCTION()) {
    if (o && o->o_t_version != 2)
        return RDEBUG_REFUSE(TK_ERROR_bad_version, call, "options version %d, not 2", o->o_t_version);
    if (o && o->bound_1 == TK_range_bound_distance && !(std::isfinite(o->distance_bound) && o->distance_bound >= 0))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, call, "distance bound %g negative or not finite", o->distance_bound);
    return TK_ERROR_no_errors;
}

// Whether a distance is within the options' bound.
bool within_bound(const TK_range_o_s* o, double d) {
    return !(o && o->bound_1 == TK_range_bound_distance && d > o->distance_bound);
}

// Fills one end of a range: the entity, the position and its parameters there.
// `foot`, when given, holds the surface parameters the position was evaluated
// at: they are taken as they are instead of projecting the position again.
void fill_end(int tag, const Entity& e, const gp_Pnt& q, TK_range_end_s& end, const gp_Pnt2d* foot = nullptr) {
    end = TK_range_end_s{};
    end.entity = tag;
    end.vector = tkv(q);
    if (is_curve_class(e.cls)) {
        double t0, t1, t;
        curve_interval(e, t0, t1);
        gp_Pnt proj;
        ShapeAnalysis_Curve().Project(e.curve, q, kLocalTolerance, proj, t, t0, t1, Standard_False);
        end.parameters[0] = t;
        end.n_parameters = 1;
    } else if (is_surface_class(e.cls) || e.cls == TK_CLASS_face) {
        const gp_Pnt2d uv = foot ? *foot : surface_uv(e, q);
        end.parameters[0] = uv.X();
        end.parameters[1] = uv.Y();
        end.n_parameters = 2;
    } else if (e.cls == TK_CLASS_edge) {
        double f, l;
        Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.shape), f, l);
        if (!c.IsNull()) {
            double t;
            gp_Pnt proj;
            ShapeAnalysis_Curve().Project(c, q, kLocalTolerance, proj, t, f, l, Standard_False);
            end.parameters[0] = t;
            end.n_parameters = 1;
        }
    }
}

// Where a face is known to lie by its nearest edge point alone: a foot in the
// plane at least this far from the boundary (ten times the tolerance the face
// is classified with) is on the side of the nearest edge that its offset from
// the edge's nearest point shows.
constexpr double kLocalSideMargin = 10 * kBuildTolerance;
// Distances equal but for rounding (relative to the distance, or absolute
// below a metre).
constexpr double kSameDistance = 1e-12;

// The nearest point of a planar face to a position: the foot on its plane when
// the face holds it inside, else the nearest point of its edges (the distance to
// a point of the plane grows with the distance within the plane, so from a foot
// outside the face the nearest point lies on the boundary). False for a face
// that is not planar or has an edge without a curve: the general search serves.
// `foot` receives the surface parameters of q when q is the foot.
bool nearest_point_of_planar_face(const Entity& e, const gp_Pnt& p, gp_Pnt& q, std::optional<gp_Pnt2d>& foot) {
    Handle(Geom_Plane) plane;
    gp_Pnt2d uv;
    if (!plane_uv(e, p, plane, uv)) return false;
    const gp_Pnt on_plane = plane->Value(uv.X(), uv.Y());
    const auto at_foot = [&] {
        q = on_plane;
        foot = uv;
        return true;
    };
    const FaceEdges& edges = face_edges(e);
    if (!edges.complete()) return face_state(e, uv) == TopAbs_IN && at_foot();

    // The nearest point of the edges, searched nearest box first: an edge whose
    // box lies farther than the best point found cannot hold a nearer point. Of
    // points equally near, the first in the order of the face's edges and of
    // each edge's candidates is kept, as a walk over every edge in turn keeps it.
    double best = INFINITY;
    gp_Pnt nearest;
    std::pair<int, std::size_t> best_rank{-1, 0};
    // The nearest point found between an edge's ends, its edge and parameter:
    // where the foot lies is read there (the best point may be an edge's end
    // and as near).
    double side_distance = INFINITY;
    gp_Pnt side_point;
    int side_edge = -1;
    double side_param = 0.0;
    struct Candidate {
        gp_Pnt point;
        double param;
        bool inside;
    };
    // Each edge's candidates, in one list made once for the search.
    std::vector<Candidate> candidates;
    candidates.reserve(4);
    edges.visit_near(p, best, [&](int index) {
        const FaceEdges::Edge& edge = edges.edges()[index];
        const double f = edge.first, l = edge.last;
        // The edge's nearest point: one of its ends or a foot between them. A
        // straight edge's foot is where the position's offset along the line
        // falls, held to the edge's interval: no search is needed.
        candidates.assign({{edge.start, f, false}, {edge.end, l, false}});
        if (const Handle(Geom_Line)& line = edge.line; !line.IsNull()) {
            const gp_Ax1& axis = line->Position();
            const double t = gp_Vec(axis.Location(), p).Dot(gp_Vec(axis.Direction()));
            const double held = std::clamp(t, std::min(f, l), std::max(f, l));
            candidates.push_back({line->Value(held), held, held == t && t != f && t != l});
        } else if (const Handle(Geom_Circle)& circle = edge.circle; !circle.IsNull()) {
            // A circular edge's foot is the circle's point in the direction of the
            // position's projection into its plane, when the edge reaches it (the
            // ends cover the rest, and a position on the axis, where every point
            // is as near).
            const double t = ElCLib::InPeriod(ElCLib::Parameter(edge.circ, p), f, f + 2 * M_PI);
            if (t <= l) candidates.push_back({circle->Value(t), t, t > f && t < l});
            // From the circle's axis every point is as near, and the foot may
            // miss the edge: its middle serves too to read the side from (it
            // is used only when it is as near as the nearest point).
            const double middle = 0.5 * (f + l);
            const gp_Pnt at = circle->Value(middle);
            if (p.Distance(at) < side_distance) {
                side_distance = p.Distance(at);
                side_point = at;
                side_edge = index;
                side_param = middle;
            }
        } else {
            GeomAPI_ProjectPointOnCurve feet(p, edge.curve, f, l);
            for (int i = 1; i <= feet.NbPoints(); ++i)
                candidates.push_back(
                    {feet.Point(i), feet.Parameter(i), feet.Parameter(i) > f && feet.Parameter(i) < l});
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const double d = p.Distance(candidates[i].point);
            const std::pair<int, std::size_t> rank{index, i};
            if (d < best || (d == best && rank < best_rank)) {
                best = d;
                best_rank = rank;
                nearest = candidates[i].point;
            }
            if (candidates[i].inside && d < side_distance) {
                side_distance = d;
                side_point = candidates[i].point;
                side_edge = index;
                side_param = candidates[i].param;
            }
        }
        return best;
    });

    // Where the foot lies. Its nearest boundary points are the nearest edge
    // points, and no boundary comes between the foot and them: a foot well
    // clear of the boundary with a nearest point between the ends of an edge
    // bounding the face on one side is inside when its offset from there
    // points to the face's side of the edge. Otherwise (near the boundary,
    // nearest only to vertices, an edge used twice) the face's classifier
    // decides.
    std::optional<TopAbs_State> state;
    if (side_edge >= 0 && side_distance <= best + kSameDistance * (1.0 + best) && !edges.edges()[side_edge].twice &&
        on_plane.Distance(side_point) >= kLocalSideMargin) {
        const FaceEdges::Edge& edge = edges.edges()[side_edge];
        gp_Pnt at;
        gp_Vec tangent;
        edge.curve->D1(side_param, at, tangent);
        if (edge.reversed) tangent.Reverse();
        gp_Vec normal(plane->Axis().Direction());
        if (e.shape.Orientation() == TopAbs_REVERSED) normal.Reverse();
        const gp_Vec offset(side_point, on_plane);
        const double side = offset.Dot(normal.Crossed(tangent));
        // The offset is normal to the edge: the side is plain unless the
        // tangent vanishes or the foot stands off the edge's normal.
        if (std::fabs(side) >= 0.5 * offset.Magnitude() * tangent.Magnitude() && tangent.Magnitude() > 0)
            state = side > 0 ? TopAbs_IN : TopAbs_OUT;
    }
    if (!state) state = face_state(e, uv);
    if (*state == TopAbs_IN) return at_foot();
    // A foot on the boundary (within the face's tolerance) is a point of the
    // face too, as near as any point of the edges, and kept before them.
    if (*state == TopAbs_ON && !(best < p.Distance(on_plane))) return at_foot();
    if (!std::isfinite(best)) return false;
    q = nearest;
    foot.reset();
    return true;
}

// The nearest point of an entity to a position. Where it is the foot of the
// position on the entity's surface, `foot` receives its surface parameters
// (projecting the nearest point again would only find them a second time).
bool nearest_point(const Entity& e, const gp_Pnt& p, gp_Pnt& q, std::optional<gp_Pnt2d>& foot) {
    foot.reset();
    if (e.cls == TK_CLASS_point) {
        q = e.point;
        return true;
    }
    if (is_curve_class(e.cls)) {
        double t0, t1, t;
        curve_interval(e, t0, t1);
        ShapeAnalysis_Curve().Project(e.curve, p, kLocalTolerance, q, t, t0, t1, Standard_False);
        return true;
    }
    if (is_surface_class(e.cls)) {
        const gp_Pnt2d uv = surface_uv(e, p);
        q = e.surface->Value(uv.X(), uv.Y());
        foot = uv;
        return true;
    }
    if (e.cls == TK_CLASS_face && !e.shape.IsNull() && nearest_point_of_planar_face(e, p, q, foot)) return true;
    TopoDS_Shape s = shape_of(e);
    if (s.IsNull()) return false;
    BRepExtrema_DistShapeShape d(s, BRepBuilderAPI_MakeVertex(p).Vertex());
    const bool found = d.IsDone() && d.NbSolution() >= 1;
    if (found) q = d.PointOnShape1(1);
    // OpenCASCADE's shape distance may miss the foot of a point that lies on
    // a face within a few micrometres of its boundary and answer the boundary
    // instead; the foot on the face's surface, when the face holds it, is a
    // candidate of its own.
    if (e.cls == TK_CLASS_face) {
        const TopoDS_Face& face = TopoDS::Face(s);
        Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
        if (!surface.IsNull()) {
            const gp_Pnt2d uv = surface_uv(e, p);
            const TopAbs_State state = face_state(e, uv);
            const gp_Pnt on_surface = surface->Value(uv.X(), uv.Y());
            if ((state == TopAbs_IN || state == TopAbs_ON) && (!found || p.Distance(on_surface) < p.Distance(q))) {
                q = on_surface;
                foot = uv;
                return true;
            }
        }
    }
    return found;
}

bool nearest_point(const Entity& e, const gp_Pnt& p, gp_Pnt& q) {
    std::optional<gp_Pnt2d> foot;
    return nearest_point(e, p, q, foot);
}

TK_ERROR_t range_vector(int tag, bool topol, const TK_VECTOR_s* vector, const TK_range_o_s* options, int* result,
                        TK_range_1_r_s* range, const char* call = __builtin_FUNCTION()) {
    if (!vector || !result || !range)
        return RDEBUG_REFUSE(TK_ERROR_null_argument, call, "vector, result or range null");
    *result = TK_range_not_found;
    *range = TK_range_1_r_s{};
    if (TK_ERROR_t err = check_options(options, call)) return err;
    if (!finite(*vector)) return RDEBUG_REFUSE(TK_ERROR_bad_value, call, "vector not finite");
    TK_ERROR_t err;
    Entity* e = get(tag, err, call);
    if (!e) return err;
    if (topol != is_topology_class(e->cls) || e->cls == TK_CLASS_loop || e->cls == TK_CLASS_fin)
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, call, "entity %d of class %d is no %s", tag, e->cls,
                             topol ? "face, edge, vertex or body" : "geometry");
    TK_GUARD_BEGIN
    gp_Pnt p = pnt(*vector), q;
    std::optional<gp_Pnt2d> foot;
    if (!nearest_point(*e, p, q, foot))
        return RDEBUG_REFUSE(TK_ERROR_failed, call, "no nearest point on entity %d", tag);
    const double d = p.Distance(q);
    if (!within_bound(options, d)) return TK_ERROR_no_errors;
    range->distance = d;
    fill_end(tag, *e, q, range->end, foot ? &*foot : nullptr);
    *result = TK_range_found;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t range_pair(int tag1, int tag2, bool first_topol, const TK_range_o_s* options, int* result,
                      TK_range_2_r_s* range, bool second_topol = false, const char* call = __builtin_FUNCTION()) {
    if (!result || !range) return RDEBUG_REFUSE(TK_ERROR_null_argument, call, "result or range null");
    *result = TK_range_not_found;
    *range = TK_range_2_r_s{};
    if (TK_ERROR_t err = check_options(options, call)) return err;
    TK_ERROR_t err;
    Entity* a = get(tag1, err, call);
    if (!a) return err;
    Entity* b = get(tag2, err, call);
    if (!b) return err;
    if (first_topol != is_topology_class(a->cls) || second_topol != is_topology_class(b->cls))
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, call, "entity %d (class %d) or %d (class %d) of the wrong kind",
                             tag1, a->cls, tag2, b->cls);
    if (a->cls == TK_CLASS_loop || a->cls == TK_CLASS_fin || b->cls == TK_CLASS_loop || b->cls == TK_CLASS_fin)
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, call, "entity %d or %d is a loop or fin", tag1, tag2);
    TK_GUARD_BEGIN
    gp_Pnt qa, qb;
    if (b->cls == TK_CLASS_point) {
        if (!nearest_point(*a, b->point, qa))
            return RDEBUG_REFUSE(TK_ERROR_failed, call, "no nearest point on entity %d", tag1);
        qb = b->point;
    } else if (a->cls == TK_CLASS_point) {
        if (!nearest_point(*b, a->point, qb))
            return RDEBUG_REFUSE(TK_ERROR_failed, call, "no nearest point on entity %d", tag2);
        qa = a->point;
    } else {
        TopoDS_Shape sa = shape_of(*a), sb = shape_of(*b);
        if (sa.IsNull() || sb.IsNull())
            return RDEBUG_REFUSE(TK_ERROR_failed, call, "no shape of entity %d or %d", tag1, tag2);
        BRepExtrema_DistShapeShape d(sa, sb);
        if (!d.IsDone() || d.NbSolution() < 1)
            return RDEBUG_REFUSE(TK_ERROR_failed, call, "OpenCASCADE distance between %d and %d not found", tag1, tag2);
        qa = d.PointOnShape1(1);
        qb = d.PointOnShape2(1);
    }
    const double dist = qa.Distance(qb);
    if (!within_bound(options, dist)) return TK_ERROR_no_errors;
    range->distance = dist;
    fill_end(tag1, *a, qa, range->end[0]);
    fill_end(tag2, *b, qb, range->end[1]);
    *result = TK_range_found;
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// A parameter step that moves the curve point by about 1e-5: large enough for
// the second-order change of the distance to show above rounding, small enough
// to stay inside the basin of a minimum.
double probe_step(const Entity& c, double t) {
    gp_Pnt q;
    gp_Vec d;
    c.curve->D1(t, q, d);
    constexpr double kProbeDistance = 1e-5, kMinSpeed = 1e-9;
    return kProbeDistance / std::max(d.Magnitude(), kMinSpeed);
}

// Local minima of the distance from a position to a curve over its interval.
std::vector<double> curve_local_minima(const Entity& c, const gp_Pnt& p) {
    double t0, t1;
    curve_interval(c, t0, t1);
    std::vector<double> cand = {t0, t1};
    GeomAPI_ProjectPointOnCurve proj(p, c.curve, t0, t1);
    for (int i = 1; i <= proj.NbPoints(); ++i) cand.push_back(proj.Parameter(i));
    const bool periodic = !c.bounded && c.curve->IsPeriodic();
    auto dist = [&](double t) { return p.Distance(c.curve->Value(t)); };
    std::vector<double> out;
    for (double t : cand) {
        const double d = dist(t);
        const double h = probe_step(c, t);
        bool minimum = true;
        for (double s : {t - h, t + h}) {
            if (!periodic && (s < t0 || s > t1)) continue;
            if (dist(s) < d - kRoundoff) minimum = false;
        }
        if (!minimum) continue;
        bool dup = false;
        for (double u : out)
            if (std::fabs(u - t) <= 10 * h || (periodic && std::fabs(std::fabs(u - t) - (t1 - t0)) <= 10 * h))
                dup = true;
        if (!dup) out.push_back(t);
    }
    std::sort(out.begin(), out.end(), [&](double x, double y) { return dist(x) < dist(y); });
    return out;
}

}  // namespace

TK_ERROR_t TK_GEOM_range_vector(TK_ENTITY_t geom, const TK_VECTOR_s* vector, const TK_range_o_s* options, int* result,
                                TK_range_1_r_s* range) {
    return range_vector(geom, false, vector, options, result, range);
}

TK_ERROR_t TK_TOPOL_range_vector(TK_ENTITY_t topol, const TK_VECTOR_s* vector, const TK_range_o_s* options, int* result,
                                 TK_range_1_r_s* range) {
    return range_vector(topol, true, vector, options, result, range);
}

TK_ERROR_t TK_TOPOL_range_array_vector(int n_topols, const TK_ENTITY_t* topols, const TK_VECTOR_s* vector,
                                       const TK_range_o_s* options, int* result, TK_range_1_r_s* range) {
    if (!result || !range || !vector)
        return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "result or range or vector null");
    *result = TK_range_not_found;
    *range = TK_range_1_r_s{};
    if (n_topols < 0 || (n_topols > 0 && !topols))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "%d entities, or no list", n_topols);
    for (int i = 0; i < n_topols; ++i) {
        int r;
        TK_range_1_r_s one;
        if (TK_ERROR_t err = range_vector(topols[i], true, vector, options, &r, &one)) return err;
        if (r == TK_range_found && (*result != TK_range_found || one.distance < range->distance)) {
            *result = TK_range_found;
            *range = one;
        }
    }
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_GEOM_range(TK_ENTITY_t geom_1, TK_ENTITY_t geom_2, const TK_range_o_s* options, int* result,
                         TK_range_2_r_s* range) {
    return range_pair(geom_1, geom_2, false, options, result, range);
}

TK_ERROR_t TK_TOPOL_range_geom(TK_ENTITY_t topol, TK_ENTITY_t geom, const TK_range_o_s* options, int* result,
                               TK_range_2_r_s* range) {
    return range_pair(topol, geom, true, options, result, range);
}

TK_ERROR_t TK_TOPOL_range(TK_ENTITY_t topol_1, TK_ENTITY_t topol_2, const TK_range_o_s* options, int* result,
                          TK_range_2_r_s* range) {
    return range_pair(topol_1, topol_2, true, options, result, range, true);
}

TK_ERROR_t TK_GEOM_range_local_vector(TK_ENTITY_t geom, const TK_VECTOR_s* vector, const TK_range_o_s* options,
                                      int* n_ranges, TK_range_1_r_s** ranges) {
    if (!vector || !n_ranges || !ranges)
        return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "vector or n_ranges or ranges null");
    *n_ranges = 0;
    *ranges = nullptr;
    if (TK_ERROR_t err = check_options(options)) return err;
    if (!finite(*vector)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "vector not finite");
    TK_ERROR_t err;
    Entity* e = get(geom, err);
    if (!e) return err;
    if (is_topology_class(e->cls))
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, __func__, "entity %d is topology of class %d", geom, e->cls);
    TK_GUARD_BEGIN
    const gp_Pnt p = pnt(*vector);
    std::vector<TK_range_1_r_s> out;
    // Adds a range unless the distance bound excludes it; whether it was added.
    auto add = [&](const gp_Pnt& q) {
        TK_range_1_r_s r{};
        r.distance = p.Distance(q);
        if (!within_bound(options, r.distance)) return false;
        fill_end(geom, *e, q, r.end);
        out.push_back(r);
        return true;
    };
    if (is_curve_class(e->cls)) {
        for (double t : curve_local_minima(*e, p))
            if (add(e->curve->Value(t))) out.back().end.parameters[0] = t;
    } else {
        gp_Pnt q;
        if (!nearest_point(*e, p, q))
            return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no nearest point on entity %d", geom);
        add(q);
    }
    *n_ranges = static_cast<int>(out.size());
    *ranges = copy_array(out);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_GEOM_range_local(TK_ENTITY_t geom_1, TK_ENTITY_t geom_2, const TK_range_o_s* options, int* n_ranges,
                               TK_range_2_r_s** ranges) {
    if (!n_ranges || !ranges) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "n_ranges or ranges null");
    *n_ranges = 0;
    *ranges = nullptr;
    if (TK_ERROR_t err = check_options(options)) return err;
    TK_ERROR_t err;
    Entity* a = get(geom_1, err);
    if (!a) return err;
    Entity* b = get(geom_2, err);
    if (!b) return err;
    if (is_topology_class(a->cls) || is_topology_class(b->cls))
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, __func__, "entity %d or %d is topology", geom_1, geom_2);
    TK_GUARD_BEGIN
    std::vector<TK_range_2_r_s> out;
    // Adds a range unless the distance bound excludes it; whether it was added.
    auto add = [&](const gp_Pnt& qa, const gp_Pnt& qb) {
        TK_range_2_r_s r{};
        r.distance = qa.Distance(qb);
        if (!within_bound(options, r.distance)) return false;
        fill_end(geom_1, *a, qa, r.end[0]);
        fill_end(geom_2, *b, qb, r.end[1]);
        out.push_back(r);
        return true;
    };
    if (a->cls == TK_CLASS_point || b->cls == TK_CLASS_point) {
        const bool a_point = a->cls == TK_CLASS_point;
        Entity* other = a_point ? b : a;
        const gp_Pnt p = a_point ? a->point : b->point;
        if (is_curve_class(other->cls)) {
            for (double t : curve_local_minima(*other, p)) {
                gp_Pnt q = other->curve->Value(t);
                if (a_point ? add(p, q) : add(q, p)) out.back().end[a_point ? 1 : 0].parameters[0] = t;
            }
        } else {
            gp_Pnt q;
            if (!nearest_point(*other, p, q))
                return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no nearest point on the other entity");
            a_point ? add(p, q) : add(q, p);
        }
    } else if (is_curve_class(a->cls) && is_curve_class(b->cls)) {
        double a0, a1, b0, b1;
        curve_interval(*a, a0, a1);
        curve_interval(*b, b0, b1);
        std::vector<std::pair<double, double>> cand;
        GeomAPI_ExtremaCurveCurve ex(a->curve, b->curve, a0, a1, b0, b1);
        const bool parallel = ex.Extrema().IsParallel();
        if (!parallel)
            for (int i = 1; i <= ex.NbExtrema(); ++i) {
                double s, t;
                ex.Parameters(i, s, t);
                cand.emplace_back(s, t);
            }
        // Minima at the ends: an end of one curve against the other.
        for (double s : {a0, a1}) {
            gp_Pnt q;
            double t;
            ShapeAnalysis_Curve().Project(b->curve, a->curve->Value(s), kLocalTolerance, q, t, b0, b1, Standard_False);
            cand.emplace_back(s, t);
        }
        for (double t : {b0, b1}) {
            gp_Pnt q;
            double s;
            ShapeAnalysis_Curve().Project(a->curve, b->curve->Value(t), kLocalTolerance, q, s, a0, a1, Standard_False);
            cand.emplace_back(s, t);
        }
        auto dist = [&](double s, double t) { return a->curve->Value(s).Distance(b->curve->Value(t)); };
        auto clamp_ok = [&](const Entity& e, double v, double lo, double hi) {
            return (!e.bounded && e.curve->IsPeriodic()) || (v >= lo && v <= hi);
        };
        std::vector<std::pair<double, double>> kept;
        for (auto [s, t] : cand) {
            const double d = dist(s, t);
            const double ha = probe_step(*a, s), hb = probe_step(*b, t);
            bool minimum = true;
            for (int i = -1; i <= 1 && minimum; ++i)
                for (int j = -1; j <= 1 && minimum; ++j) {
                    double ss = s + i * ha, tt = t + j * hb;
                    if (!clamp_ok(*a, ss, a0, a1) || !clamp_ok(*b, tt, b0, b1)) continue;
                    if (dist(ss, tt) < d - kRoundoff) minimum = false;
                }
            if (!minimum) continue;
            bool dup = false;
            for (auto [u, w] : kept)
                if (std::fabs(u - s) <= 10 * ha && std::fabs(w - t) <= 10 * hb) dup = true;
            if (!dup) kept.emplace_back(s, t);
        }
        if (parallel || kept.empty()) {
            TK_range_2_r_s g;
            int r;
            if (TK_ERROR_t e2 = range_pair(geom_1, geom_2, false, options, &r, &g)) return e2;
            if (r == TK_range_found) out.push_back(g);
        }
        std::sort(kept.begin(), kept.end(),
                  [&](auto x, auto y) { return dist(x.first, x.second) < dist(y.first, y.second); });
        for (auto [s, t] : kept) {
            if (add(a->curve->Value(s), b->curve->Value(t)) && out.back().end[0].n_parameters == 1) {
                out.back().end[0].parameters[0] = s;
                out.back().end[1].parameters[0] = t;
            }
        }
    } else {
        TK_range_2_r_s g;
        int r;
        if (TK_ERROR_t e2 = range_pair(geom_1, geom_2, false, options, &r, &g)) return e2;
        if (r == TK_range_found) out.push_back(g);
    }
    *n_ranges = static_cast<int>(out.size());
    *ranges = copy_array(out);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// --- intersections ------------------------------------------------------------------

namespace {

// Points found by OpenCASCADE to kLocalTolerance may lie that far outside a box they are in.
bool in_box(const TK_BOX_s& b, const gp_Pnt& p, double tol) {
    return p.X() >= b.coord[0] - tol && p.X() <= b.coord[3] + tol && p.Y() >= b.coord[1] - tol &&
           p.Y() <= b.coord[4] + tol && p.Z() >= b.coord[2] - tol && p.Z() <= b.coord[5] + tol;
}

bool valid_box(const TK_BOX_s& b) {
    for (double v : b.coord)
        if (!std::isfinite(v)) return false;
    return b.coord[0] <= b.coord[3] && b.coord[1] <= b.coord[4] && b.coord[2] <= b.coord[5];
}

// A new curve entity for a piece of an intersection: lines, circles and
// ellipses keep their class, any other piece is an intersection curve.
int add_intersection_curve(const Handle(Geom_Curve) & c, bool bounded, double t0, double t1) {
    const int tag = bounded ? add_bounded_curve(c, t0, t1) : add_curve(c);
    Entity* e = find(tag);
    if (e->cls == TK_CLASS_bcurve || e->cls == TK_CLASS_other_curve) e->cls = TK_CLASS_icurve;
    return tag;
}

// A closed intersection (a circle, an ellipse) comes from OpenCASCADE as its
// periodic curve trimmed to one whole period; it is handed out as that periodic
// curve, so that callers see it closed and can cut any arc of it, through the
// seam too. Any other piece stays as it is.
Handle(Geom_Curve) whole_period_as_periodic(const Handle(Geom_Curve) & c) {
    const Handle(Geom_TrimmedCurve) trimmed = Handle(Geom_TrimmedCurve)::DownCast(c);
    if (trimmed.IsNull()) return c;
    const Handle(Geom_Curve) basis = trimmed->BasisCurve();
    if (!basis->IsPeriodic()) return c;
    const double span = trimmed->LastParameter() - trimmed->FirstParameter();
    return std::fabs(span - basis->Period()) <= Precision::PConfusion() ? basis : c;
}

// Two planes whose normals make a sine above this meet in a line found in
// closed form.
constexpr double kPlanesMeetSine = 1e-6;

// The parameter interval of a line inside a box (slab clipping); false when it misses.
bool clip_line(const gp_Lin& l, const TK_BOX_s& b, double& t0, double& t1) {
    t0 = -TK_SIZE_BOX;
    t1 = TK_SIZE_BOX;
    const double o[3] = {l.Location().X(), l.Location().Y(), l.Location().Z()};
    const double d[3] = {l.Direction().X(), l.Direction().Y(), l.Direction().Z()};
    for (int k = 0; k < 3; ++k) {
        const double lo = b.coord[k], hi = b.coord[k + 3];
        // A unit direction with no measurable component runs between the two faces.
        constexpr double kNoComponent = 1e-15;
        if (std::fabs(d[k]) < kNoComponent) {
            if (o[k] < lo || o[k] > hi) return false;
            continue;
        }
        double a = (lo - o[k]) / d[k], c = (hi - o[k]) / d[k];
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
    }
    return t1 > t0;
}

// The angular tolerance OpenCASCADE's curve/surface intersector gives its
// analytic intersection of a line and a plane.
constexpr double kLinePlaneAngular = 1e-12;

// Where a line meets a plane surface entity, as OpenCASCADE's curve/surface
// intersection of the millimetre copies finds it, bit for bit: that intersector
// meets a line and a plane analytically (IntAna_IntConicQuad at its angular
// tolerance), takes the plane's parameters of the point it gives and the line's
// point at its parameter; this repeats that arithmetic on the same scaled line
// and kept scaled plane, without the adaptors, copies and lists around it. No
// point for a line parallel to the plane or in it, as there. False, with
// nothing found, for a surface that is no plane.
bool line_plane_crossings(const Entity& s, const gp_Lin& line, std::vector<CurveSurfaceCrossing>& found) {
    const Handle(Geom_Plane) scaled = Handle(Geom_Plane)::DownCast(scaled_surface(s));
    if (scaled.IsNull()) return false;
    gp_Trsf up;
    up.SetScale(gp::Origin(), kIntersectionScale);
    const gp_Trsf down = up.Inverted();
    const gp_Lin lin = line.Transformed(up);
    const gp_Pln pln = scaled->Pln();
    const IntAna_IntConicQuad meet(lin, pln, kLinePlaneAngular);
    if (!meet.IsDone() || meet.IsInQuadric() || meet.IsParallel()) return true;
    for (int i = 1; i <= meet.NbPoints(); ++i) {
        const double w = meet.ParamOnConic(i);
        double u = 0.0, v = 0.0;
        ElSLib::Parameters(pln, meet.Point(i), u, v);
        scaled->TransformParameters(u, v, down);
        // A line's parameter scales with it, as Geom_Line::TransformedParameter scales it.
        const double t = Precision::IsInfinite(w) ? w : w * std::fabs(down.ScaleFactor());
        found.push_back(CurveSurfaceCrossing{t, u, v, ElCLib::Value(w, lin).Transformed(down)});
    }
    return true;
}

}  // namespace

TK_ERROR_t TK_SURF_intersect_curve(TK_ENTITY_t surface, TK_ENTITY_t curve, const TK_SURF_intersect_curve_o_s* options,
                                   int* n_intersections, TK_VECTOR_s** vectors, TK_UV_s** uvs, double** ts,
                                   int** types) {
    if (!n_intersections) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "n_intersections null");
    *n_intersections = 0;
    if (vectors) *vectors = nullptr;
    if (uvs) *uvs = nullptr;
    if (ts) *ts = nullptr;
    if (types) *types = nullptr;
    TK_ERROR_t err;
    Entity* s = get_surface(surface, err);
    if (!s) return err;
    Entity* c = get_curve(curve, err);
    if (!c) return err;
    double t0, t1;
    curve_interval(*c, t0, t1);
    if (options) {
        if (options->o_t_version != 1)
            return RDEBUG_REFUSE(TK_ERROR_bad_version, __func__, "options version %d, not 1", options->o_t_version);
        if (options->have_interval) {
            t0 = options->interval.value[0];
            t1 = options->interval.value[1];
            if (!std::isfinite(t0) || !std::isfinite(t1) || t1 < t0)
                return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "interval [%g, %g] reversed or not finite", t0, t1);
        }
        if (options->have_box && !valid_box(options->box))
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "box reversed or not finite");
    }
    TK_GUARD_BEGIN
    const bool periodic = !c->bounded && c->curve->IsPeriodic();
    const double period = periodic ? c->curve->Period() : 0.0;
    const double margin = kRelativeMargin * std::max(1.0, t1 - t0);
    // A B-spline curve meets a cylinder where its Bézier pieces say, in closed
    // form (cylinder_crossings). Elsewhere OpenCASCADE's curve/surface
    // intersection samples and merges with absolute tolerances sized for
    // millimetre models: on the kernel's metres it misses crossings (a wavy curve
    // over a 0.1 m B-spline face lost about one in eight). It runs on copies
    // scaled to millimetres (the surface's kept with it); points come back
    // scaled down and parameters mapped back to the originals.
    // A line meets a cylinder in closed form, and a polynomial B-spline surface
    // through the tree of its pieces the surface entity keeps (line_crossings).
    std::vector<CurveSurfaceCrossing> found;
    const Handle(Geom_Line) straight = Handle(Geom_Line)::DownCast(c->curve);
    // A line meets a traced surface, or a plane as OpenCASCADE meets the
    // millimetre copies, without building them.
    const bool met = !straight.IsNull() && (line_crossings(*s, straight->Lin(), t0 - margin, t1 + margin, found) ||
                                            line_plane_crossings(*s, straight->Lin(), found));
    if (!met && !cylinder_crossings(c->curve, s->surface, t0 - margin, t1 + margin, found)) {
        found.clear();
        gp_Trsf up;
        up.SetScale(gp::Origin(), kIntersectionScale);
        const gp_Trsf down = up.Inverted();
        const Handle(Geom_Curve) scaledCurve = Handle(Geom_Curve)::DownCast(c->curve->Transformed(up));
        const Handle(Geom_Surface) scaledSurface = scaled_surface(*s);
        GeomAPI_IntCS inter(scaledCurve, scaledSurface);
        if (!inter.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE intersection not done");
        for (int i = 1; i <= inter.NbPoints(); ++i) {
            CurveSurfaceCrossing x{0.0, 0.0, 0.0, inter.Point(i).Transformed(down)};
            inter.Parameters(i, x.u, x.v, x.t);
            scaledSurface->TransformParameters(x.u, x.v, down);
            x.t = scaledCurve->TransformedParameter(x.t, down);
            found.push_back(x);
        }
    }
    struct Hit {
        double t;
        TK_VECTOR_s p;
        TK_UV_s uv;
        int type;
    };
    std::vector<Hit> hits;
    for (const CurveSurfaceCrossing& x : found) {
        double u = x.u, v = x.v, w = x.t;
        // A periodic curve reports its parameter in any period: bring it into the interval.
        if (periodic) {
            while (w < t0 - margin) w += period;
            while (w > t1 + margin && w - period >= t0 - margin) w -= period;
        }
        if (w < t0 - margin || w > t1 + margin) continue;
        const gp_Pnt& p = x.point;
        if (options && options->have_box && !in_box(options->box, p, kLocalTolerance)) continue;
        int type = TK_intersect_simple;
        // Tangent where the curve's direction makes a cosine below kBuildTolerance with the normal
        // (worked out only for a caller that asks for the types).
        if (types) {
            gp_Pnt cp;
            gp_Vec tangent;
            c->curve->D1(w, cp, tangent);
            gp_Dir n;
            if (GeomLib::NormEstim(s->surface, gp_Pnt2d(u, v), kLocalTolerance, n) <= 1 && tangent.Magnitude() > 0 &&
                std::fabs(tangent.Normalized().Dot(gp_Vec(n))) < kBuildTolerance)
                type = TK_intersect_tangent;
        }
        hits.push_back(Hit{w, tkv(p), TK_UV_s{{u, v}}, type});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.t < y.t; });
    *n_intersections = static_cast<int>(hits.size());
    std::vector<TK_VECTOR_s> pv;
    std::vector<TK_UV_s> uvv;
    std::vector<double> tv;
    std::vector<int> kv;
    for (const Hit& h : hits) {
        pv.push_back(h.p);
        uvv.push_back(h.uv);
        tv.push_back(h.t);
        kv.push_back(h.type);
    }
    if (vectors) *vectors = copy_array(pv);
    if (uvs) *uvs = copy_array(uvv);
    if (ts) *ts = copy_array(tv);
    if (types) *types = copy_array(kv);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_SURF_intersect_surf(TK_ENTITY_t surface_1, TK_ENTITY_t surface_2,
                                  const TK_SURF_intersect_surf_o_s* options, int* n_vectors, TK_VECTOR_s** vectors,
                                  int* n_curves, TK_ENTITY_t** curves) {
    if (!n_curves || !curves) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "n_curves or curves null");
    *n_curves = 0;
    *curves = nullptr;
    if (n_vectors) *n_vectors = 0;
    if (vectors) *vectors = nullptr;
    TK_ERROR_t err;
    Entity* a = get_surface(surface_1, err);
    if (!a) return err;
    Entity* b = get_surface(surface_2, err);
    if (!b) return err;
    if (options) {
        if (options->o_t_version != 1)
            return RDEBUG_REFUSE(TK_ERROR_bad_version, __func__, "options version %d, not 1", options->o_t_version);
        if (options->have_box && !valid_box(options->box))
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "box reversed or not finite");
    }
    TK_BOX_s world{{-TK_SIZE_BOX, -TK_SIZE_BOX, -TK_SIZE_BOX, TK_SIZE_BOX, TK_SIZE_BOX, TK_SIZE_BOX}};
    const bool boxed = options && options->have_box;
    const TK_BOX_s& box = boxed ? options->box : world;
    TK_GUARD_BEGIN
    // Two planes well away from parallel meet in one line, which OpenCASCADE's
    // analytic intersection of the two planes gives at once: its general
    // intersector finds the same line (to the last bit) the same way, through
    // far more machinery. Planes nearer parallel are left to it, which decides
    // when they meet.
    const Handle(Geom_Plane)
        planes[2] = {Handle(Geom_Plane)::DownCast(a->surface), Handle(Geom_Plane)::DownCast(b->surface)};
    if (!planes[0].IsNull() && !planes[1].IsNull() &&
        planes[0]->Pln().Axis().Direction().XYZ().Crossed(planes[1]->Pln().Axis().Direction().XYZ()).Modulus() >
            kPlanesMeetSine) {
        const IntAna_QuadQuadGeo meet(planes[0]->Pln(), planes[1]->Pln(), Precision::Angular(), kBuildTolerance);
        if (meet.IsDone() && meet.TypeInter() == IntAna_Line && meet.NbSolutions() == 1) {
            std::vector<int> out;
            double t0, t1;
            if (clip_line(meet.Line(1), box, t0, t1))
                out.push_back(add_bounded_curve(new Geom_Line(meet.Line(1)), t0, t1));
            *n_curves = static_cast<int>(out.size());
            *curves = copy_array(out);
            return TK_ERROR_no_errors;
        }
    }
    // Curves (approximated where not analytic) and isolated touching points.
    GeomInt_IntSS inter(a->surface, b->surface, kBuildTolerance, Standard_True, Standard_False, Standard_False);
    if (!inter.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE intersection not done");
    std::vector<TK_VECTOR_s> touching;
    for (int i = 1; i <= inter.NbPoints(); ++i)
        if (in_box(box, inter.Point(i), kLocalTolerance)) touching.push_back(tkv(inter.Point(i)));
    std::vector<int> out;
    for (int i = 1; i <= inter.NbLines(); ++i) {
        Handle(Geom_Curve) c = whole_period_as_periodic(inter.Line(i));
        Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(c);
        if (!line.IsNull()) {
            // Unbounded lines are cut to the box (or the modelling space).
            double t0, t1;
            if (!clip_line(line->Lin(), box, t0, t1)) continue;
            out.push_back(add_bounded_curve(line, t0, t1));
            continue;
        }
        if (boxed) {
            // Keep a bounded curve when some of it lies in the box.
            bool touches = false;
            const double f = c->FirstParameter(), l = c->LastParameter();
            for (int k = 0; k <= 64 && !touches; ++k)
                touches = in_box(box, c->Value(f + (l - f) * k / 64.0), kLocalTolerance);
            if (!touches) continue;
        }
        out.push_back(add_intersection_curve(c, false, 0, 0));
    }
    *n_curves = static_cast<int>(out.size());
    *curves = copy_array(out);
    if (n_vectors) *n_vectors = static_cast<int>(touching.size());
    if (vectors) *vectors = copy_array(touching);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_FACE_intersect_face(TK_ENTITY_t face_1, TK_ENTITY_t face_2, int* n_curves, TK_ENTITY_t** curves,
                                  TK_INTERVAL_s** intervals) {
    if (!n_curves || !curves) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "n_curves or curves null");
    *n_curves = 0;
    *curves = nullptr;
    if (intervals) *intervals = nullptr;
    TK_ERROR_t err;
    Entity* a = get_class(face_1, TK_CLASS_face, err);
    if (!a) return err;
    Entity* b = get_class(face_2, TK_CLASS_face, err);
    if (!b) return err;
    TK_GUARD_BEGIN
    BRepAlgoAPI_Section sec(a->shape, b->shape, Standard_False);
    sec.Approximation(Standard_True);
    sec.Build();
    if (!sec.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE section not done");
    std::vector<int> out;
    std::vector<TK_INTERVAL_s> iv;
    for (TopExp_Explorer ex(sec.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) {
        double f, l;
        Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(ex.Current()), f, l);
        if (c.IsNull()) continue;
        while (c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
        out.push_back(add_intersection_curve(Handle(Geom_Curve)::DownCast(c->Copy()), true, f, l));
        iv.push_back(TK_INTERVAL_s{{f, l}});
    }
    *n_curves = static_cast<int>(out.size());
    *curves = copy_array(out);
    if (intervals) *intervals = copy_array(iv);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

// --- imprinting -----------------------------------------------------------------------

TK_ERROR_t TK_BODY_imprint_plane(TK_ENTITY_t body, TK_ENTITY_t plane, int* n_new_edges, TK_ENTITY_t** new_edges) {
    if (!n_new_edges) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "n_new_edges null");
    *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    TK_ERROR_t err;
    Entity* b = get_class(body, TK_CLASS_body, err);
    if (!b) return err;
    Entity* p = get_class(plane, TK_CLASS_plane, err);
    if (!p) return err;
    TK_GUARD_BEGIN
    const gp_Pln pln = Handle(Geom_Plane)::DownCast(p->surface)->Pln();
    BRepAlgoAPI_Section sec(b->shape, pln, Standard_False);
    sec.ComputePCurveOn1(Standard_True);
    sec.Approximation(Standard_True);
    sec.Build();
    if (!sec.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE section not done");
    TopTools_ListOfShape tools;
    for (TopExp_Explorer ex(sec.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) tools.Append(ex.Current());
    if (tools.IsEmpty()) return give_tags({}, n_new_edges, new_edges);
    // The section edges lie on the body's faces: splitting by them imprints them.
    TopTools_ListOfShape args;
    args.Append(b->shape);
    BRepAlgoAPI_Splitter split;
    split.SetArguments(args);
    split.SetTools(tools);
    split.Build();
    if (!split.IsDone() || split.HasErrors())
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE split failed");
    TopoDS_Shape result = split.Shape();
    TopTools_IndexedMapOfShape old_edges = b->topology->edges;
    rebuild_body(body, result);
    b = find(body);
    std::vector<int> made;
    for (int i = 1; i <= b->topology->edges.Extent(); ++i) {
        const TopoDS_Edge e = TopoDS::Edge(b->topology->edges(i));
        if (old_edges.Contains(e)) continue;
        double f, l;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) continue;
        bool on_plane = true;
        for (int k = 0; k <= 4 && on_plane; ++k)
            on_plane = pln.Distance(c->Value(f + (l - f) * k / 4.0)) < kLoftTolerance;
        if (on_plane && b->topology->edge_tags[i - 1]) made.push_back(b->topology->edge_tags[i - 1]);
    }
    return give_tags(made, n_new_edges, new_edges);
    TK_GUARD_END
}
