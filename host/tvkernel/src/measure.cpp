// Distances between placed topologies (tvkernel/measure.h): minimum, local
// minimum from start guesses, maximum and directional clearance.
#include "tvkernel/measure.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Extrema_ExtPC.hxx>
#include <Extrema_ExtPS.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Lin.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "internal.h"

using namespace tk;

namespace {

// Alternate projections and alternate farthest points stop once a step changes
// the distance by no more than this fraction of it (rounding), or after this many
// steps (each step never worsens the distance, so the last pair is kept).
constexpr double kStepRelative = 1e-15;
constexpr int kMaxSteps = 200;
// Meshes that start the maximum and the clearance: the deflection as a fraction
// of each shape's size, and the angular deflection (radians).
constexpr double kMeshRelativeDeflection = 2e-3;
constexpr double kMeshAngularDeflection = 0.1;

struct Side {
    std::vector<TopoDS_Shape> shapes;  // placed
};

TK_ERROR_t read_side(const TK_MEASURE_side_s* in, Side& out, const char* call) {
    if (!in) return RDEBUG_REFUSE(TK_ERROR_null_argument, call, "no side");
    if (in->n_entities <= 0 || !in->entities)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, call, "side of %d entities", in->n_entities);
    TopLoc_Location location;
    if (in->placement) {
        const double* m = in->placement;
        for (int i = 0; i < 12; ++i)
            if (!tk::finite(m[i])) return RDEBUG_REFUSE(TK_ERROR_bad_value, call, "placement element %d not finite", i);
        gp_Trsf trsf;
        try {
            trsf.SetValues(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
        } catch (const Standard_Failure&) {
            return RDEBUG_REFUSE(TK_ERROR_bad_value, call, "placement is no rigid motion with a uniform scale");
        }
        location = TopLoc_Location(trsf);
    }
    for (int i = 0; i < in->n_entities; ++i) {
        TK_ERROR_t err;
        Entity* e = get(in->entities[i], err, call);
        if (!e) return err;
        TopoDS_Shape s = shape_of(*e);
        if (s.IsNull()) return RDEBUG_REFUSE(TK_ERROR_unsupported, call, "entity %d has no shape", in->entities[i]);
        out.shapes.push_back(in->placement ? s.Moved(location) : s);
    }
    return TK_ERROR_no_errors;
}

TopoDS_Shape compound_of(const std::vector<TopoDS_Shape>& shapes) {
    if (shapes.size() == 1) return shapes.front();
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (const TopoDS_Shape& s : shapes) b.Add(c, s);
    return c;
}

// The nearest point of the shape to p; false when none is found.
bool nearest_on(const TopoDS_Shape& shape, const gp_Pnt& p, gp_Pnt& q) {
    BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(p).Vertex(), shape, Extrema_ExtFlag_MIN);
    if (!d.IsDone() || d.NbSolution() < 1) return false;
    q = d.PointOnShape2(1);
    return true;
}

// The face, edge or vertex of the side nearest p (the narrowing of a local search).
TopoDS_Shape nearest_sub_shape(const Side& side, const gp_Pnt& p, int& index) {
    TopoDS_Shape best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < side.shapes.size(); ++i) {
        std::vector<TopoDS_Shape> candidates;
        for (TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
            for (TopExp_Explorer x(side.shapes[i], kind); x.More(); x.Next()) candidates.push_back(x.Current());
            if (!candidates.empty()) break;
        }
        for (const TopoDS_Shape& c : candidates) {
            gp_Pnt q;
            if (nearest_on(c, p, q) && p.Distance(q) < bestDistance) {
                bestDistance = p.Distance(q);
                best = c;
                index = static_cast<int>(i);
            }
        }
    }
    return best;
}

void fill(TK_MEASURE_result_s* r, const gp_Pnt& a, const gp_Pnt& b, int i0, int i1) {
    r->distance = a.Distance(b);
    r->end[0] = tkv(a);
    r->end[1] = tkv(b);
    r->entity_index[0] = i0;
    r->entity_index[1] = i1;
}

// The index of the side's shape nearest the point.
int index_of_nearest(const Side& side, const gp_Pnt& p) {
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < side.shapes.size(); ++i) {
        gp_Pnt q;
        if (side.shapes.size() > 1 && nearest_on(side.shapes[i], p, q) && p.Distance(q) < bestDistance) {
            bestDistance = p.Distance(q);
            best = static_cast<int>(i);
        }
    }
    return best;
}

// --- farthest points -------------------------------------------------------------

struct Farthest {
    gp_Pnt point;
    double distance = -1.0;
    void offer(const gp_Pnt& p, const gp_Pnt& q) {
        const double d = p.Distance(q);
        if (d > distance) {
            distance = d;
            point = q;
        }
    }
};

// The farthest point of the shape from p: among its vertices, the extrema of its
// edges within their ranges and the extrema of its faces that lie inside them.
void farthest_on(const TopoDS_Shape& shape, const gp_Pnt& p, Farthest& f) {
    for (TopExp_Explorer x(shape, TopAbs_VERTEX); x.More(); x.Next())
        f.offer(p, BRep_Tool::Pnt(TopoDS::Vertex(x.Current())));
    for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(x.Current());
        if (BRep_Tool::Degenerated(edge)) continue;
        BRepAdaptor_Curve curve(edge);
        Extrema_ExtPC ext(p, curve, curve.FirstParameter(), curve.LastParameter(), kLocalTolerance);
        if (!ext.IsDone()) continue;
        for (int i = 1; i <= ext.NbExt(); ++i) f.offer(p, ext.Point(i).Value());
    }
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face& face = TopoDS::Face(x.Current());
        BRepAdaptor_Surface surface(face);
        Extrema_ExtPS ext(p, surface, surface.FirstUParameter(), surface.LastUParameter(), surface.FirstVParameter(),
                          surface.LastVParameter(), kUVTolerance, kUVTolerance, Extrema_ExtFlag_MAX);
        if (!ext.IsDone()) continue;
        for (int i = 1; i <= ext.NbExt(); ++i) {
            double u = 0, v = 0;
            ext.Point(i).Parameter(u, v);
            BRepClass_FaceClassifier inside(face, gp_Pnt2d(u, v), kBuildTolerance);
            if (inside.State() == TopAbs_IN || inside.State() == TopAbs_ON) f.offer(p, ext.Point(i).Value());
        }
    }
}

Farthest farthest_of(const Side& side, const gp_Pnt& p, int& index) {
    Farthest best;
    for (std::size_t i = 0; i < side.shapes.size(); ++i) {
        const double before = best.distance;
        farthest_on(side.shapes[i], p, best);
        if (best.distance > before) index = static_cast<int>(i);
    }
    return best;
}

// The nodes of the side's meshes (placed), with the index of their shape.
void mesh_nodes(const Side& side, std::vector<gp_Pnt>& nodes, std::vector<int>& owner) {
    for (std::size_t i = 0; i < side.shapes.size(); ++i) {
        const TopoDS_Shape& s = side.shapes[i];
        BRepMesh_IncrementalMesh mesh(s, kMeshRelativeDeflection, true, kMeshAngularDeflection, false);
        for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
            TopLoc_Location loc;
            Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(x.Current()), loc);
            if (t.IsNull()) continue;
            for (int n = 1; n <= t->NbNodes(); ++n) {
                nodes.push_back(t->Node(n).Transformed(loc.Transformation()));
                owner.push_back(static_cast<int>(i));
            }
        }
        // Edges and vertices alone (wire bodies, curves) are sampled by their vertices.
        for (TopExp_Explorer x(s, TopAbs_VERTEX); x.More(); x.Next()) {
            nodes.push_back(BRep_Tool::Pnt(TopoDS::Vertex(x.Current())));
            owner.push_back(static_cast<int>(i));
        }
    }
}

// Alternate projections between two shapes from the pair (p, q): each step
// projects onto one shape the current point of the other, so the distance never
// grows; it stops when the pair no longer moves.
void polish(const TopoDS_Shape& sa, const TopoDS_Shape& sb, gp_Pnt& p, gp_Pnt& q) {
    double distance = p.Distance(q);
    for (int step = 0; step < kMaxSteps; ++step) {
        gp_Pnt p2, q2;
        if (!nearest_on(sa, q, p2) || !nearest_on(sb, p2, q2)) break;
        const double next = p2.Distance(q2);
        if (next > distance) break;
        const bool settled = distance - next <= kStepRelative * distance && p2.Distance(p) <= kRoundoff &&
                             q2.Distance(q) <= kRoundoff;
        p = p2;
        q = q2;
        distance = next;
        if (settled || distance == 0.0) break;
    }
}

// --- clearance on the exact geometry ---------------------------------------------

// The clearance along one line (through `through`, direction d, the first side
// moving along d): for each point of the second side met on the line, the last
// point of the first side met at or before it; the smallest such gap, with its
// pair of points. Infinity when the line meets no such pair.
double gap_along(IntCurvesFace_ShapeIntersector& first, IntCurvesFace_ShapeIntersector& second, const gp_Pnt& through,
                 const gp_Dir& d, double reach, gp_Pnt& p, gp_Pnt& q) {
    const gp_Lin line(through, d);
    first.Perform(line, -reach, reach);
    second.Perform(line, -reach, reach);
    double best = std::numeric_limits<double>::infinity();
    if (!first.IsDone() || !second.IsDone()) return best;
    for (int j = 1; j <= second.NbPnt(); ++j) {
        const double wb = second.WParameter(j);
        double wa = -std::numeric_limits<double>::infinity();
        for (int k = 1; k <= first.NbPnt(); ++k)
            if (first.WParameter(k) <= wb + kRoundoff) wa = std::max(wa, first.WParameter(k));
        if (wa == -std::numeric_limits<double>::infinity()) continue;
        const double gap = std::max(0.0, wb - wa);
        if (gap < best) {
            best = gap;
            p = through.Translated(gp_Vec(d) * wa);
            q = through.Translated(gp_Vec(d) * wb);
        }
    }
    return best;
}

// Refines the clearance found from the mesh nodes on the exact geometry: a
// pattern search over lines parallel to d, moving the line across d while the
// gap along it shrinks, the step halved when no move helps. It only ever takes
// a smaller gap, so the answer never gets worse than the meshes' one.
void refine_clearance(IntCurvesFace_ShapeIntersector& first, IntCurvesFace_ShapeIntersector& second, const gp_Dir& d,
                      double size, double& best, gp_Pnt& p, gp_Pnt& q) {
    if (!(size > 0.0)) return;
    const double reach = 4.0 * size + best;
    const gp_Dir e1 = std::fabs(d.X()) < 0.9 ? d.Crossed(gp::DX()) : d.Crossed(gp::DY());
    const gp_Dir e2 = d.Crossed(e1);
    const gp_Vec moves[8] = {gp_Vec(e1),
                             -gp_Vec(e1),
                             gp_Vec(e2),
                             -gp_Vec(e2),
                             gp_Vec(e1) + gp_Vec(e2),
                             gp_Vec(e1) - gp_Vec(e2),
                             -gp_Vec(e1) + gp_Vec(e2),
                             -gp_Vec(e1) - gp_Vec(e2)};
    gp_Pnt at = p;
    gp_Pnt p1, q1;
    double g = gap_along(first, second, at, d, reach, p1, q1);
    if (g < best) {
        best = g;
        p = p1;
        q = q1;
    }
    constexpr int kMaxEvaluations = 4000;
    int evaluations = 1;
    for (double h = 0.05 * size; h > 1e-10 * size && evaluations < kMaxEvaluations;) {
        bool moved = false;
        for (const gp_Vec& m : moves) {
            const gp_Pnt next = at.Translated(m * h);
            g = gap_along(first, second, next, d, reach, p1, q1);
            ++evaluations;
            if (g < best) {
                best = g;
                p = p1;
                q = q1;
                at = next;
                moved = true;
                break;
            }
        }
        if (!moved) h *= 0.5;
    }
}

}  // namespace

TK_ERROR_t TK_MEASURE_minimum(const TK_MEASURE_side_s* first, const TK_MEASURE_side_s* second,
                              const TK_VECTOR_s* guess_first, const TK_VECTOR_s* guess_second,
                              TK_MEASURE_result_s* result) {
    if (!result) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "no result");
    *result = TK_MEASURE_result_s{};
    if ((guess_first && !finite(*guess_first)) || (guess_second && !finite(*guess_second)))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "start guess not finite");
    TK_GUARD_BEGIN
    Side a, b;
    if (TK_ERROR_t err = read_side(first, a, __func__)) return err;
    if (TK_ERROR_t err = read_side(second, b, __func__)) return err;
    if (!guess_first && !guess_second) {
        const TopoDS_Shape sa = compound_of(a.shapes), sb = compound_of(b.shapes);
        BRepExtrema_DistShapeShape d(sa, sb, Extrema_ExtFlag_MIN);
        if (!d.IsDone() || d.NbSolution() < 1)
            return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no minimum distance found");
        gp_Pnt p = d.PointOnShape1(1), q = d.PointOnShape2(1);
        // The search answers to its own tolerance: the pair is polished on the
        // faces, edges or vertices it was found on.
        polish(d.SupportOnShape1(1), d.SupportOnShape2(1), p, q);
        fill(result, p, q, index_of_nearest(a, p), index_of_nearest(b, q));
        return TK_ERROR_no_errors;
    }
    // Local minimum: narrow each guessed side to its sub-shape nearest the
    // guess, then project alternately until the pair no longer moves.
    int ia = 0, ib = 0;
    TopoDS_Shape sa = guess_first ? nearest_sub_shape(a, pnt(*guess_first), ia) : compound_of(a.shapes);
    TopoDS_Shape sb = guess_second ? nearest_sub_shape(b, pnt(*guess_second), ib) : compound_of(b.shapes);
    if (sa.IsNull() || sb.IsNull()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no sub-shape near a guess");
    gp_Pnt p, q;
    if (guess_first) {
        if (!nearest_on(sa, pnt(*guess_first), p)) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no start point");
        if (!nearest_on(sb, guess_second ? pnt(*guess_second) : p, q))
            return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no start point");
    } else {
        if (!nearest_on(sb, pnt(*guess_second), q) || !nearest_on(sa, q, p))
            return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "no start point");
    }
    polish(sa, sb, p, q);
    if (!guess_first) ia = index_of_nearest(a, p);
    if (!guess_second) ib = index_of_nearest(b, q);
    fill(result, p, q, ia, ib);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_MEASURE_maximum(const TK_MEASURE_side_s* first, const TK_MEASURE_side_s* second,
                              TK_MEASURE_result_s* result) {
    if (!result) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "no result");
    *result = TK_MEASURE_result_s{};
    TK_GUARD_BEGIN
    Side a, b;
    if (TK_ERROR_t err = read_side(first, a, __func__)) return err;
    if (TK_ERROR_t err = read_side(second, b, __func__)) return err;
    std::vector<gp_Pnt> na, nb;
    std::vector<int> oa, ob;
    mesh_nodes(a, na, oa);
    mesh_nodes(b, nb, ob);
    if (na.empty() || nb.empty()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "a side has no mesh");
    // The farthest pair of nodes starts the refinement.
    std::size_t bi = 0, bj = 0;
    double best = -1.0;
    for (std::size_t i = 0; i < na.size(); ++i)
        for (std::size_t j = 0; j < nb.size(); ++j) {
            const double d = na[i].SquareDistance(nb[j]);
            if (d > best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    gp_Pnt p = na[bi], q = nb[bj];
    int ia = oa[bi], ib = ob[bj];
    double distance = p.Distance(q);
    for (int step = 0; step < kMaxSteps; ++step) {
        int ja = ia, jb = ib;
        const Farthest fq = farthest_of(b, p, jb);
        if (fq.distance < 0) break;
        const Farthest fp = farthest_of(a, fq.point, ja);
        if (fp.distance < 0) break;
        if (fp.distance <= distance * (1.0 + kStepRelative)) {
            if (fq.distance > distance) {
                q = fq.point;
                ib = jb;
                distance = fq.distance;
            }
            break;
        }
        p = fp.point;
        q = fq.point;
        ia = ja;
        ib = jb;
        distance = fp.distance;
    }
    fill(result, p, q, ia, ib);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_MEASURE_clearance(const TK_MEASURE_side_s* first, const TK_MEASURE_side_s* second, int type,
                                const TK_VECTOR_s* direction, TK_MEASURE_result_s* result) {
    if (!result || !direction) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "no result or direction");
    *result = TK_MEASURE_result_s{};
    if (type < 1 || type > 3) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "clearance type %d", type);
    if (!finite(*direction)) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "direction not finite");
    gp_Vec v = vec(*direction);
    if (v.Magnitude() <= kRoundoff) return RDEBUG_REFUSE(TK_ERROR_degenerate, __func__, "zero direction");
    v.Normalize();
    TK_GUARD_BEGIN
    Side a, b;
    if (TK_ERROR_t err = read_side(first, a, __func__)) return err;
    if (TK_ERROR_t err = read_side(second, b, __func__)) return err;
    std::vector<gp_Pnt> na, nb;
    std::vector<int> oa, ob;
    mesh_nodes(a, na, oa);
    mesh_nodes(b, nb, ob);
    IntCurvesFace_ShapeIntersector hitA, hitB;
    hitA.Load(compound_of(a.shapes), kBuildTolerance);
    hitB.Load(compound_of(b.shapes), kBuildTolerance);
    double best = std::numeric_limits<double>::infinity();
    gp_Pnt bestP, bestQ;
    int bestA = 0, bestB = 0;
    double bestSign = 1.0;
    const double far = std::numeric_limits<double>::max() / 4;
    // Rays along s*v from the first side's nodes to the second, and back along
    // -s*v from the second side's nodes to the first.
    for (double s : {1.0, -1.0}) {
        if ((type == 1 && s < 0) || (type == 2 && s > 0)) continue;
        const gp_Dir d(v * s);
        for (std::size_t i = 0; i < na.size(); ++i) {
            hitB.Perform(gp_Lin(na[i], d), 0.0, far);
            if (!hitB.IsDone()) continue;
            for (int k = 1; k <= hitB.NbPnt(); ++k)
                if (hitB.WParameter(k) < best) {
                    best = hitB.WParameter(k);
                    bestP = na[i];
                    bestQ = hitB.Pnt(k);
                    bestSign = s;
                    bestA = oa[i];
                    bestB = index_of_nearest(b, bestQ);
                }
        }
        for (std::size_t j = 0; j < nb.size(); ++j) {
            hitA.Perform(gp_Lin(nb[j], d.Reversed()), 0.0, far);
            if (!hitA.IsDone()) continue;
            for (int k = 1; k <= hitA.NbPnt(); ++k)
                if (hitA.WParameter(k) < best) {
                    best = hitA.WParameter(k);
                    bestP = hitA.Pnt(k);
                    bestQ = nb[j];
                    bestSign = s;
                    bestA = index_of_nearest(a, bestP);
                    bestB = ob[j];
                }
        }
    }
    if (!(best < std::numeric_limits<double>::infinity()))
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "the sides never meet along the direction (type %d)", type);
    // The nodes only sample curved faces: the contact is sought on the exact faces
    // near the best node's line.
    Bnd_Box box;
    for (const TopoDS_Shape& s : a.shapes) BRepBndLib::Add(s, box);
    for (const TopoDS_Shape& s : b.shapes) BRepBndLib::Add(s, box);
    const double size = box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
    const double before = best;
    refine_clearance(hitA, hitB, gp_Dir(v * bestSign), size, best, bestP, bestQ);
    if (best < before) {
        bestA = index_of_nearest(a, bestP);
        bestB = index_of_nearest(b, bestQ);
    }
    fill(result, bestP, bestQ, bestA, bestB);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}
