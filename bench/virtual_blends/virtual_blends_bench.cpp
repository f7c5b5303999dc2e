// Virtual blend curves of filleted straight edges and of a rounded rim.
// The straight edges: 200 blocks of sizes 10 to 30 mm, the top edge along x of
// each rounded with 2 mm; a plate of 50 teeth (OpenCASCADE's extrusion of a
// toothed outline, 505 mm long, 10 mm thick) whose 200 upright tooth edges,
// 100 convex and 100 concave, are rounded with 1 mm at once; and the upright
// edge where a cylinder of radius 20 mm meets a plane at 60 degrees (the
// extrusion of a circular segment, 10 mm high) rounded with 2 mm. The plate
// and the segment reach the kernel stand-in through its stored form; each edge
// is kept before filleting as the oracle.
// Ours: CreateVirtualBlendCurve / CreateVirtualCenterlineCurve for every blend
// (each creation undone before the next iteration: what the creation keeps
// about a body stays, so these rows are warm), and the update of the sharp
// edges after their blend faces were logged changed. Cold rows
// (VirtualBlends/cold/blocks:N, N = 100, 1,000, 10,000): the sharp edges of N
// rounded blocks made afresh before every pass, as a user meets them. Reference:
// the same job done by a user of OpenCASCADE at its fastest, from the same
// bodies read from the kernel's stored form and their blend faces: the faces
// around each blend found by a walk over its body's faces (a body of one blend)
// or through the body's map of edges to faces (made once per body and pass),
// told construction or end faces by their normals at the common edge's middle,
// the construction faces met in closed form (IntAna_QuadQuadGeo of two planes
// or of a plane and a cylinder), the line cut in closed form with the end
// planes (IntAna_IntConicQuad) and each cut point classified on its end face
// (BRepClass_FaceClassifier with edge boxes; a face met again by its polygons,
// BRepTopAdaptor_FClass2d, made once per pass); "ends_from_reference",
// the largest distance of our sharp edge's ends from the reference's, over the
// size. The two run interleaved and are timed in thread processor time, per edge
// ("ours_cpu_ns", "ref_cpu_ns"); the cold rows also count the instructions of
// each per edge ("ours_instructions", "ref_instructions";
// testsupport/thread_counters.h), which the machine's load does not move,
// where the processor's counters can be read ("hardware_counters" 1).
// Counters: "edge_deviation", the largest distance of a sharp edge's samples
// from the edge the fillet replaced, and "centerline_deviation", the largest
// difference of a centerline sample's distance to either construction face from
// the radius, both over the model size (each block's own size for the blocks);
// "rim_deviation" for the rounded rim's (a cylinder of radius 4 mm whose top
// circle is rounded with 1 mm) sharp edge against its circle. The free-form rim
// (a loft through three circles whose top rim is rounded with 0.2 m, a kernel
// blend surface): the sharp edge and the centerline created, against
// OpenCASCADE's intersection of the two support surfaces (the plane and the
// loft, built again by OpenCASCADE through the same circles);
// "free_form_edge_deviation" against the rim circle,
// "free_form_centerline_deviation" the largest difference of a centerline
// sample's distance to either support surface (projected by OpenCASCADE, the
// surfaces extended past the faces) from the radius, both over the model size
// (3 m).
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <IntAna_IntConicQuad.hxx>
#include <IntAna_QuadQuadGeo.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <TopoDS_Iterator.hxx>
#include <ElSLib.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Ax3.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Lin.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "startup/startup.h"
#include "curves/virtual_blend_curves.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "testsupport/shape_body.h"
#include "testsupport/thread_counters.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr int kEdges = 200;
constexpr double kMm = 0.001;
constexpr double kRadius = 2.0;
constexpr int kSamples = 16;

// A filleted edge and what measures it, in millimetres: the edge before
// filleting (the oracle), the radius and the length deviations are taken over;
// the kernel body, the host faces of the blend and of its two construction
// faces.
struct Fillet {
    int body = 0;
    double size = 0, radius = 0;
    gp_Pnt from, to;
    tag_t blend = NULL_TAG, faces[2] = {NULL_TAG, NULL_TAG};
};

bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }

// A face lying in the plane where the axis has the value (kernel lengths),
// whose box holds the point, when one is given, in the other two axes; 0 when
// none does.
int PlaneFace(int body, int axis, double value, const gp_Pnt* inside = nullptr) {
    for (int f : testsupport::FacesOf(body)) {
        const TK_BOX_s b = testsupport::BoxOf(f);
        if (!Near(b.coord[axis], value) || !Near(b.coord[axis + 3], value)) continue;
        bool holds = true;
        for (int k = 0; k < 3 && inside; ++k)
            if (k != axis)
                holds = holds && b.coord[k] - 1e-9 <= inside->Coord(k + 1) &&
                        inside->Coord(k + 1) <= b.coord[k + 3] + 1e-9;
        if (holds) return f;
    }
    return 0;
}

TK_CLASS_t SurfaceClass(int face, int* surface) {
    TK_CLASS_t c = 0;
    TK_FACE_ask_surf(face, surface);
    TK_ENTITY_ask_class(*surface, &c);
    return c;
}

// The face of the body on a cylinder of the radius (kernel lengths); 0 when none is.
int CylinderFace(int body, double radius) {
    for (int f : testsupport::FacesOf(body)) {
        int surface = 0;
        TK_CYL_sf_s sf{};
        if (SurfaceClass(f, &surface) == TK_CLASS_cyl && TK_CYL_ask(surface, &sf) == TK_ERROR_no_errors &&
            Near(sf.radius, radius))
            return f;
    }
    return 0;
}

// The upright edge through (x, y) (kernel lengths); 0 when the body has none.
int UprightEdge(int body, double x, double y) {
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s b = testsupport::BoxOf(e);
        if (Near(b.coord[0], x) && Near(b.coord[3], x) && Near(b.coord[1], y) && Near(b.coord[4], y)) return e;
    }
    return 0;
}

// The blend face of radius r rounding the upright edge through (x, y) (kernel
// lengths): a face off any plane whose box lies within r of the edge and spans
// at most 2r across it (the arc of a corner of 60 degrees spans r sqrt 3); 0
// when none is.
int BlendAt(int body, double x, double y, double r) {
    for (int f : testsupport::FacesOf(body)) {
        int surface = 0;
        if (SurfaceClass(f, &surface) == TK_CLASS_plane) continue;
        const TK_BOX_s b = testsupport::BoxOf(f);
        const double dx = std::max({b.coord[0] - x, x - b.coord[3], 0.0});
        const double dy = std::max({b.coord[1] - y, y - b.coord[4], 0.0});
        if (std::hypot(dx, dy) <= r && b.coord[3] - b.coord[0] <= 2 * r && b.coord[4] - b.coord[1] <= 2 * r) return f;
    }
    return 0;
}

Fillet RoundedBlock(tag_t part, double size) {
    Fillet f;
    f.size = size;
    f.radius = kRadius;
    f.from = gp_Pnt(0, size, size);
    f.to = gp_Pnt(size, size, size);
    const int body = testsupport::SolidBlockMm(size);
    f.body = body;
    const double s = size * kMm;
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s b = testsupport::BoxOf(e);
        if (Near(b.coord[0], 0) && Near(b.coord[3], s) && Near(b.coord[1], s) && Near(b.coord[2], s)) {
            TK_BODY_blend_edges(body, 1, &e, kRadius * kMm);
            break;
        }
    }
    PX_create_body_entities(part, body);
    f.blend = pxlook(testsupport::FaceOfClass(body, TK_CLASS_cyl));
    f.faces[0] = pxlook(PlaneFace(body, 2, s));
    f.faces[1] = pxlook(PlaneFace(body, 1, s));
    return f;
}

// ---- The reference: the user's job on OpenCASCADE's faces ----------------------------
//
// What a user of OpenCASCADE does for the sharp edge of a fillet that is handed
// the body and its blend face, the work ours does from the blend face: the
// faces around the blend found from the body's topology; each neighbour told a construction face
// (tangent to the blend along their common edge: the two faces' normals at the
// edge's middle agree) or an end face; the construction faces met in closed
// form (the line nearest the blend's axis where a plane cuts a cylinder twice);
// the line cut in closed form with each end face's plane, and the cut point
// classified on that face (IN, ON or OUT of it). No host curve is made.

// Tolerances of the reference (kernel metres and radians).
constexpr double kReferenceTolerance = 1e-8, kReferenceAngle = 1e-12;
// Two faces whose normals at a common edge's middle make a sine below this
// are tangent there.
constexpr double kTangentSine = 1e-6;

// A face's plane or cylinder, placed.
struct Quadric {
    bool cylinder = false;
    gp_Pln plane;
    gp_Cylinder round;
    // The unit normal line's direction at a point on the surface (the sense
    // is not needed: tangency is told by the sine).
    gp_Dir Normal(const gp_Pnt& p) const {
        if (!cylinder) return plane.Axis().Direction();
        const gp_Ax1& axis = round.Axis();
        const gp_Vec along(axis.Direction());
        const gp_Vec off(axis.Location(), p);
        return gp_Dir(off - along * off.Dot(along));
    }
};

// The face's surface as a placed plane or cylinder; false for any other.
bool QuadricOf(const TopoDS_Face& face, Quadric& q) {
    TopLoc_Location where;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, where);
    if (surface.IsNull()) return false;
    if (surface->DynamicType() == STANDARD_TYPE(Geom_Plane)) {
        q.cylinder = false;
        q.plane = Handle(Geom_Plane)::DownCast(surface)->Pln();
        if (!where.IsIdentity()) q.plane.Transform(where.Transformation());
        return true;
    }
    if (surface->DynamicType() == STANDARD_TYPE(Geom_CylindricalSurface)) {
        q.cylinder = true;
        q.round = Handle(Geom_CylindricalSurface)::DownCast(surface)->Cylinder();
        if (!where.IsIdentity()) q.round.Transform(where.Transformation());
        return true;
    }
    return false;
}

// The bodies of a model as OpenCASCADE reads them from the kernel's stored
// form, and each fillet's blend face among the faces of its body (as a user
// picks it: the cylinder of the blend's radius on the blend's axis).
struct ReferenceModel {
    std::vector<TopoDS_Shape> bodies;
    std::vector<int> blendsOfBody;  // per body
    struct Blend {
        int body = 0;  // index into bodies
        TopoDS_Face face;
    };
    std::vector<Blend> blends;  // one per fillet, in order
};

// The sharp edge the reference finds: its ends (kernel metres), their
// parameters along the line and how each classifies on its end face.
struct ReferenceEdge {
    bool found = false;
    gp_Pnt ends[2];
    double params[2] = {0, 0};
    TopAbs_State states[2] = {TopAbs_UNKNOWN, TopAbs_UNKNOWN};
};

// The reference's model of the fillets (untimed); empty when a body cannot be
// read or a blend face is not found.
ReferenceModel ReferenceModelOf(const std::vector<Fillet>& fillets) {
    ReferenceModel model;
    std::vector<int> kernelBodies;
    for (const Fillet& f : fillets) {
        int surface = 0;
        TK_CYL_sf_s sf{};
        TK_FACE_ask_surf(ES_solid_ask_tavrid_tag(f.blend), &surface);
        if (TK_CYL_ask(surface, &sf) != TK_ERROR_no_errors) return {};
        const gp_Ax1 axis(
            gp_Pnt(sf.basis_set.location.coord[0], sf.basis_set.location.coord[1], sf.basis_set.location.coord[2]),
            gp_Dir(sf.basis_set.axis.coord[0], sf.basis_set.axis.coord[1], sf.basis_set.axis.coord[2]));
        auto known = std::find(kernelBodies.begin(), kernelBodies.end(), f.body);
        if (known == kernelBodies.end()) {
            kernelBodies.push_back(f.body);
            model.bodies.push_back(testsupport::ShapeOfBody(f.body));
            model.blendsOfBody.push_back(0);
            if (model.bodies.back().IsNull()) return {};
            known = kernelBodies.end() - 1;
        }
        ReferenceModel::Blend blend;
        blend.body = static_cast<int>(known - kernelBodies.begin());
        for (TopExp_Explorer x(model.bodies[blend.body], TopAbs_FACE); x.More(); x.Next()) {
            Quadric q;
            if (!QuadricOf(TopoDS::Face(x.Current()), q) || !q.cylinder) continue;
            const gp_Ax1& a = q.round.Axis();
            if (Near(q.round.Radius(), sf.radius) && a.IsParallel(axis, 1e-9) &&
                gp_Lin(a).Distance(axis.Location()) < 1e-9) {
                blend.face = TopoDS::Face(x.Current());
                break;
            }
        }
        if (blend.face.IsNull()) return {};
        ++model.blendsOfBody[blend.body];
        model.blends.push_back(blend);
    }
    return model;
}

// How points (the face's surface parameters) lie on end faces: IN, ON or OUT.
// A face met once is classified by OpenCASCADE's face classifier with the
// boxes of its edges (the cheapest one-off classification; the face's
// polygons, BRepTopAdaptor_FClass2d, cost several times as much to make); a
// face met again (the ends of a plate's 200 upright edges lie on its two end
// faces of some 200 edges each) gets its polygons made once and kept for the
// pass, as a user classifying many points on one face does.
class EndClassifier {
public:
    TopAbs_State Classify(const TopoDS_Face& face, const gp_Pnt2d& uv) {
        Seen& seen = m_seen[face.TShape().get()];
        if (++seen.count == 1) return BRepClass_FaceClassifier(face, uv, kReferenceTolerance, Standard_True).State();
        if (!seen.polygons) seen.polygons = std::make_unique<BRepTopAdaptor_FClass2d>(face, kReferenceTolerance);
        return seen.polygons->Perform(uv);
    }

private:
    struct Seen {
        int count = 0;
        std::unique_ptr<BRepTopAdaptor_FClass2d> polygons;
    };
    std::unordered_map<const void*, Seen> m_seen;
};

// The edges of a blend face and the face beside it across each (null across
// a seam), at most kMostBlendEdges.
constexpr int kMostBlendEdges = 8;
struct Around {
    int count = 0;
    TopoDS_Edge edges[kMostBlendEdges];
    TopoDS_Face neighbours[kMostBlendEdges];
};

// The blend face's edges, each once, in its wires' order; false for more than
// kMostBlendEdges.
bool EdgesOfFace(const TopoDS_Face& face, Around& around) {
    for (TopoDS_Iterator wire(face); wire.More(); wire.Next())
        for (TopoDS_Iterator edge(wire.Value()); edge.More(); edge.Next()) {
            const TopoDS_Edge& e = TopoDS::Edge(edge.Value());
            bool known = false;
            for (int i = 0; i < around.count && !known; ++i) known = around.edges[i].IsSame(e);
            if (known) continue;
            if (around.count == kMostBlendEdges) return false;
            around.edges[around.count++] = e;
        }
    return true;
}

// The neighbours through the body's map of edges to faces.
bool NeighboursByMap(const TopoDS_Face& blend, const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces,
                     Around& around) {
    for (int i = 0; i < around.count; ++i) {
        const TopTools_ListOfShape* faces = edgeFaces.Seek(around.edges[i]);
        if (!faces) return false;
        for (const TopoDS_Shape& f : *faces)
            if (!f.IsSame(blend)) around.neighbours[i] = TopoDS::Face(f);
    }
    return true;
}

// The neighbours found by walking the shape's faces (below its compounds,
// solids and shells) and their edges once.
void NeighboursByWalk(const TopoDS_Shape& shape, const TopoDS_Face& blend, Around& around) {
    if (shape.ShapeType() != TopAbs_FACE) {
        for (TopoDS_Iterator below(shape); below.More(); below.Next()) NeighboursByWalk(below.Value(), blend, around);
        return;
    }
    if (shape.IsSame(blend)) return;
    for (TopoDS_Iterator wire(shape); wire.More(); wire.Next())
        for (TopoDS_Iterator edge(wire.Value()); edge.More(); edge.Next())
            for (int i = 0; i < around.count; ++i)
                if (around.edges[i].IsSame(edge.Value())) around.neighbours[i] = TopoDS::Face(shape);
}

// The user's job for one blend whose edges and neighbours are found.
ReferenceEdge SharpEdgeOf(const TopoDS_Face& blendFace, const Around& around, EndClassifier& classifier) {
    ReferenceEdge edge;
    Quadric blend;
    if (!QuadricOf(blendFace, blend) || !blend.cylinder) return edge;
    Quadric construction[2], endQuadric[2];
    TopoDS_Face endFace[2];
    int constructions = 0, ends = 0;
    for (int k = 0; k < around.count; ++k) {
        const TopoDS_Face& neighbour = around.neighbours[k];
        if (neighbour.IsNull()) continue;  // a seam
        Quadric q;
        if (!QuadricOf(neighbour, q)) return edge;
        double first = 0, last = 0;
        TopLoc_Location where;
        const Handle(Geom_Curve)& curve = BRep_Tool::Curve(around.edges[k], where, first, last);
        if (curve.IsNull()) return edge;
        gp_Pnt middle = curve->Value(0.5 * (first + last));
        if (!where.IsIdentity()) middle.Transform(where.Transformation());
        const bool tangent = gp_Vec(blend.Normal(middle)).Crossed(gp_Vec(q.Normal(middle))).Magnitude() < kTangentSine;
        if (tangent) {
            if (constructions == 2) return edge;
            construction[constructions++] = q;
        } else {
            if (ends == 2) return edge;
            endQuadric[ends] = q;
            endFace[ends++] = neighbour;
        }
    }
    if (constructions != 2 || ends != 2 || (construction[0].cylinder && construction[1].cylinder)) return edge;
    if (construction[0].cylinder) std::swap(construction[0], construction[1]);
    const IntAna_QuadQuadGeo meet =
        construction[1].cylinder
            ? IntAna_QuadQuadGeo(construction[0].plane, construction[1].round, kReferenceAngle, kReferenceTolerance)
            : IntAna_QuadQuadGeo(construction[0].plane, construction[1].plane, kReferenceAngle, kReferenceTolerance);
    if (!meet.IsDone() || meet.TypeInter() != IntAna_Line || meet.NbSolutions() < 1) return edge;
    const gp_Pnt centre = blend.round.Location();
    int nearest = 1;
    for (int i = 2; i <= meet.NbSolutions(); ++i)
        if (meet.Line(i).Distance(centre) < meet.Line(nearest).Distance(centre)) nearest = i;
    const gp_Lin line = meet.Line(nearest);
    for (int i = 0; i < 2; ++i) {
        if (endQuadric[i].cylinder) return edge;
        const IntAna_IntConicQuad cut(line, endQuadric[i].plane, kReferenceAngle);
        if (!cut.IsDone() || cut.IsParallel() || cut.IsInQuadric() || cut.NbPoints() < 1) return edge;
        edge.ends[i] = cut.Point(1);
        edge.params[i] = cut.ParamOnConic(1);
        double u = 0, v = 0;
        ElSLib::Parameters(endQuadric[i].plane, edge.ends[i], u, v);
        edge.states[i] = classifier.Classify(endFace[i], gp_Pnt2d(u, v));
    }
    edge.found = true;
    return edge;
}

// The user's job for every blend of the model, in order. A body of one blend
// has its faces walked for the blend's neighbours; a body of several has its
// map of edges to faces made once, when its first blend is met.
void SharpEdges(const ReferenceModel& model, std::vector<ReferenceEdge>& out) {
    out.resize(model.blends.size());
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    EndClassifier classifier;
    int mapped = -1;
    for (std::size_t i = 0; i < model.blends.size(); ++i) {
        const ReferenceModel::Blend& b = model.blends[i];
        out[i] = ReferenceEdge{};
        Around around;
        if (!EdgesOfFace(b.face, around)) continue;
        bool found = false;
        if (model.blendsOfBody[b.body] > 1) {
            if (b.body != mapped) {
                edgeFaces.Clear();
                TopExp::MapShapesAndAncestors(model.bodies[b.body], TopAbs_EDGE, TopAbs_FACE, edgeFaces);
                mapped = b.body;
            }
            found = NeighboursByMap(b.face, edgeFaces, around);
        } else {
            NeighboursByWalk(model.bodies[b.body], b.face, around);
            found = true;
        }
        if (found) out[i] = SharpEdgeOf(b.face, around, classifier);
    }
}

// The reference's result as one number, so that nothing is optimised away.
double Digest(const std::vector<ReferenceEdge>& edges) {
    double total = 0;
    for (const ReferenceEdge& e : edges) total += std::fabs(e.params[1] - e.params[0]) + e.states[0] + e.states[1];
    return total;
}

std::vector<gp_Pnt> Samples(tag_t curve) {
    std::vector<gp_Pnt> points;
    CALC_CURVE_struct_s* ev = EVC_initialize(curve);
    if (!ev) return points;
    for (int k = 0; k <= kSamples; ++k) {
        double p[3] = {0, 0, 0};
        EVC_evaluate(ev, 0, ev->start + ev->span * k / kSamples, p);
        points.emplace_back(p[0], p[1], p[2]);
    }
    EVC_free(ev);
    return points;
}

// Largest distance of the sharp edge from the edge the fillet replaced, over
// the size: its samples from the edge's line, its ends from the edge's ends.
// No curve counts as a miss.
double EdgeDeviation(tag_t curve, const Fillet& f) {
    const std::vector<gp_Pnt> s = Samples(curve);
    if (s.empty()) return 1e300;
    const gp_Lin line(f.from, gp_Dir(gp_Vec(f.from, f.to)));
    double worst = 0;
    for (const gp_Pnt& p : s) worst = std::max(worst, line.Distance(p));
    const double ends = std::min(std::max(s.front().Distance(f.from), s.back().Distance(f.to)),
                                 std::max(s.front().Distance(f.to), s.back().Distance(f.from)));
    return std::max(worst, ends) / f.size;
}

// Largest |distance to either construction face - r| of the centerline, over
// the size. No curve counts as a miss.
double CenterlineDeviation(tag_t curve, const Fillet& f) {
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    const std::vector<gp_Pnt> s = Samples(curve);
    if (s.empty()) return 1e300;
    double worst = 0;
    for (const gp_Pnt& p : s) {
        const TK_VECTOR_s at{{p.X() * kMm, p.Y() * kMm, p.Z() * kMm}};
        for (tag_t face : f.faces) {
            int result = 0;
            TK_range_1_r_s range{};
            TK_TOPOL_range_vector(ES_solid_ask_tavrid_tag(face), &at, &options, &result, &range);
            worst = std::max(worst, std::fabs(range.distance / kMm - f.radius));
        }
    }
    return worst / f.size;
}

// `count` blocks of sizes 10 to 30 mm, each with its top edge along x rounded.
std::vector<Fillet> BlocksOf(tag_t part, int count) {
    std::vector<Fillet> fillets;
    for (int i = 0; i < count; ++i) fillets.push_back(RoundedBlock(part, 10 + 20.0 * i / std::max(1, count - 1)));
    return fillets;
}

std::vector<Fillet> Blocks(tag_t part) { return BlocksOf(part, kEdges); }

// The largest distance of the ends of ours from the reference's, over each
// fillet's size; a fillet that either side missed counts as a miss.
double EndsApart(const std::vector<tag_t>& curves, const std::vector<Fillet>& fillets,
                 const std::vector<ReferenceEdge>& reference) {
    double worst = 0;
    for (std::size_t i = 0; i < fillets.size(); ++i) {
        const std::vector<gp_Pnt> s = Samples(curves[i]);
        if (s.empty() || i >= reference.size() || !reference[i].found) return 1e300;
        gp_Pnt theirs[2];
        for (int k = 0; k < 2; ++k) theirs[k] = gp_Pnt(reference[i].ends[k].XYZ() / kMm);
        const double apart = std::min(std::max(s.front().Distance(theirs[0]), s.back().Distance(theirs[1])),
                                      std::max(s.front().Distance(theirs[1]), s.back().Distance(theirs[0])));
        worst = std::max(worst, apart / fillets[i].size);
    }
    return worst;
}

// The upright edges through the corners (millimetres) of a body extruded by
// `height` from z = 0, rounded with r at once; for each its blend, its two
// construction faces (`sides` of the corner's index, asked once the blend is
// made: the kernel numbers the faces afresh), in the part.
// Empty when the kernel refuses the blend or a face is not found.
std::vector<Fillet> RoundUprightEdges(tag_t part, int body, const std::vector<gp_Pnt2d>& corners, double height,
                                      double r, double size,
                                      const std::function<std::array<int, 2>(std::size_t)>& sides) {
    std::vector<int> edges;
    for (const gp_Pnt2d& c : corners) edges.push_back(UprightEdge(body, c.X() * kMm, c.Y() * kMm));
    if (!body || std::count(edges.begin(), edges.end(), 0) > 0 ||
        TK_BODY_blend_edges(body, static_cast<int>(edges.size()), edges.data(), r * kMm) != TK_ERROR_no_errors)
        return {};
    PX_create_body_entities(part, body);
    std::vector<Fillet> fillets;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        Fillet f;
        f.body = body;
        f.size = size;
        f.radius = r;
        f.from = gp_Pnt(corners[i].X(), corners[i].Y(), 0);
        f.to = gp_Pnt(corners[i].X(), corners[i].Y(), height);
        const int blend = BlendAt(body, corners[i].X() * kMm, corners[i].Y() * kMm, r * kMm);
        const std::array<int, 2> faces = sides(i);
        if (!blend || !faces[0] || !faces[1]) return {};
        f.blend = pxlook(blend);
        for (int k = 0; k < 2; ++k) f.faces[k] = pxlook(faces[k]);
        fillets.push_back(f);
    }
    return fillets;
}

// The extrusion of a planar profile at z = 0 by `height` along z as a kernel
// body, through the kernel's stored form; 0 when the kernel refuses it.
int Extruded(const TopoDS_Wire& profile, double height) {
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(profile, Standard_True);
    return testsupport::BodyOfShape(BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, height * kMm)).Shape());
}

// A plate of 50 teeth, 5 mm wide and 8 mm high at a pitch of 10 mm, on a base
// 505 by 20 mm, 10 mm thick; the 200 upright edges of the teeth rounded with
// 1 mm, the plate's length the size.
std::vector<Fillet> Plate(tag_t part) {
    constexpr int kTeeth = kEdges / 4;
    constexpr double kPitch = 10, kTooth = 5, kRise = 8, kBase = 20, kThick = 10, kRound = 1;
    constexpr double kLength = kTooth + kPitch * kTeeth;
    // Counter-clockwise: the base's three outer corners, then the teeth from
    // right to left, then the fourth corner.
    std::vector<gp_Pnt2d> outline = {{0, 0}, {kLength, 0}, {kLength, kBase}};
    for (int k = kTeeth - 1; k >= 0; --k) {
        const double x = kTooth + kPitch * k;
        for (const gp_Pnt2d& p : {gp_Pnt2d(x + kTooth, kBase), gp_Pnt2d(x + kTooth, kBase + kRise),
                                  gp_Pnt2d(x, kBase + kRise), gp_Pnt2d(x, kBase)})
            outline.push_back(p);
    }
    outline.emplace_back(0, kBase);
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt2d& p : outline) polygon.Add(gp_Pnt(p.X() * kMm, p.Y() * kMm, 0));
    polygon.Close();
    const int body = Extruded(polygon.Wire(), kThick);
    // The outline's side from a to b: the face in its plane holding its middle.
    const auto side = [&](const gp_Pnt2d& a, const gp_Pnt2d& b) {
        const int axis = Near(a.X(), b.X()) ? 0 : 1;
        const gp_Pnt middle((a.X() + b.X()) / 2 * kMm, (a.Y() + b.Y()) / 2 * kMm, kThick / 2 * kMm);
        return PlaneFace(body, axis, (axis == 0 ? a.X() : a.Y()) * kMm, &middle);
    };
    // The teeth's corners: all but the base's four.
    const std::vector<gp_Pnt2d> corners(outline.begin() + 3, outline.end() - 1);
    return RoundUprightEdges(part, body, corners, kThick, kRound, kLength, [&](std::size_t i) {
        return std::array<int, 2>{side(outline[i + 2], outline[i + 3]), side(outline[i + 3], outline[i + 4])};
    });
}

// A circular segment of radius 20 mm whose arc spans 120 degrees, extruded by
// 10 mm: at each end of the chord the cylinder meets the plane at 60 degrees.
// The upright edge at the upper end rounded with 2 mm; the chord the size.
std::vector<Fillet> CylinderPlane(tag_t part) {
    constexpr double kArc = 20, kHeight = 10, kRound = 2;
    const double half = M_PI / 3;
    const gp_Pnt2d upper(kArc * std::cos(half), kArc * std::sin(half));
    const gp_Pnt ends[2] = {gp_Pnt(upper.X() * kMm, -upper.Y() * kMm, 0), gp_Pnt(upper.X() * kMm, upper.Y() * kMm, 0)};
    Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), kArc * kMm);
    const TopoDS_Wire profile = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle, -half, half),
                                                        BRepBuilderAPI_MakeEdge(ends[1], ends[0]));
    const int body = Extruded(profile, kHeight);
    return RoundUprightEdges(part, body, {upper}, kHeight, kRound, 2 * upper.Y(), [&](std::size_t) {
        return std::array<int, 2>{CylinderFace(body, kArc * kMm), PlaneFace(body, 0, upper.X() * kMm)};
    });
}

using Model = std::vector<Fillet> (*)(tag_t);

enum class Kind { CreateEdges, CreateCenterlines, UpdateEdges };

void Run(benchmark::State& state, Kind kind, Model model) {
    static int run = 0;
    const tag_t part = testsupport::NewPart("virtual_blends_bench_" + std::to_string(++run));
    CONTEXT_set_work_part(part);
    const std::vector<Fillet> fillets = model(part);
    const ReferenceModel twin = ReferenceModelOf(fillets);
    if (fillets.empty() || twin.blends.size() != fillets.size()) {
        state.SkipWithError("the model was not built");
        PART_close(part);
        return;
    }
    const int n = static_cast<int>(fillets.size());
    std::vector<tag_t> curves(fillets.size(), NULL_TAG);
    const auto create = [&](bool centerline) {
        for (std::size_t i = 0; i < fillets.size(); ++i)
            (centerline ? Orvo::WireFrame::CreateVirtualCenterlineCurve : Orvo::WireFrame::CreateVirtualBlendCurve)(
                part, SO_update_within_modeling, fillets[i].blend, 0, &curves[i]);
    };
    double total = 0;
    std::vector<ReferenceEdge> found;
    const auto reference = [&] {
        SharpEdges(twin, found);
        total += Digest(found);
    };
    if (kind == Kind::UpdateEdges) {
        create(false);
        const auto update = [&] {
            for (const Fillet& f : fillets) UPDATE_log_entity_changed(f.blend);
            UPDATE_do_update();
        };
        testsupport::InterleavedPair(state, n, update, reference);
    } else {
        const bool centerline = kind == Kind::CreateCenterlines;
        OM_undo_mark_t mark = OM_set_undo_mark();
        bool made = false;
        const auto ours = [&] {
            create(centerline);
            made = true;
        };
        const auto prepare = [&] {
            if (!made) return;
            OM_rollback_to_mark(mark);
            mark = OM_set_undo_mark();
            made = false;
        };
        testsupport::InterleavedPair(state, n, ours, reference, prepare);
        if (!made) create(centerline);
    }
    benchmark::DoNotOptimize(total);
    double worst = 0;
    for (std::size_t i = 0; i < fillets.size(); ++i)
        worst = std::max(worst, kind == Kind::CreateCenterlines ? CenterlineDeviation(curves[i], fillets[i])
                                                                : EdgeDeviation(curves[i], fillets[i]));
    state.counters[kind == Kind::CreateCenterlines ? "centerline_deviation" : "edge_deviation"] = worst;
    if (kind != Kind::CreateCenterlines) state.counters["ends_from_reference"] = EndsApart(curves, fillets, found);
    UPDATE_clear_log();
    PART_close(part);
}

// Sharp edges created as a user meets them: on `blocks` rounded blocks made
// afresh before every timed pass (untimed), so that nothing the creation keeps
// about a body has been asked before; each block's edge is created once per
// pass, beside the reference doing the user's job on the same bodies (their
// OpenCASCADE shapes read afresh with the blocks); with the instructions of
// each per edge where the machine counts them.
void RunCold(benchmark::State& state, int blocks) {
    static int run = 0;
    tag_t part = NULL_TAG;
    std::vector<Fillet> fillets;
    ReferenceModel twin;
    std::vector<tag_t> curves;
    const auto fresh = [&] {
        if (part != NULL_TAG) PART_close(part);
        part = testsupport::NewPart("virtual_blends_cold_" + std::to_string(++run));
        CONTEXT_set_work_part(part);
        fillets = BlocksOf(part, blocks);
        twin = ReferenceModelOf(fillets);
        curves.assign(fillets.size(), NULL_TAG);
    };
    fresh();
    if (static_cast<int>(fillets.size()) != blocks || twin.blends.size() != fillets.size()) {
        state.SkipWithError("the model was not built");
        PART_close(part);
        return;
    }
    bool made = false;
    testsupport::ThreadCounters counters;
    testsupport::ThreadCounters::Counts oursCounts, refCounts;
    const auto ours = [&] {
        oursCounts += counters.Measure([&] {
            for (std::size_t i = 0; i < fillets.size(); ++i)
                Orvo::WireFrame::CreateVirtualBlendCurve(part, SO_update_within_modeling, fillets[i].blend, 0,
                                                         &curves[i]);
        });
        made = true;
    };
    const auto prepare = [&] {
        if (!made) return;
        fresh();
        made = false;
    };
    double total = 0;
    std::vector<ReferenceEdge> found;
    const auto reference = [&] {
        refCounts += counters.Measure([&] {
            SharpEdges(twin, found);
            total += Digest(found);
        });
    };
    testsupport::InterleavedPair(state, blocks, ours, reference, prepare);
    benchmark::DoNotOptimize(total);
    // Instructions per edge, which the machine's load does not move.
    state.counters["hardware_counters"] = counters.Available() ? 1 : 0;
    if (counters.Available() && state.iterations() > 0) {
        const double edges = static_cast<double>(state.iterations()) * blocks;
        state.counters["ours_instructions"] = oursCounts.instructions / edges;
        state.counters["ref_instructions"] = refCounts.instructions / edges;
    }
    double worst = 0;
    for (std::size_t i = 0; i < fillets.size(); ++i) worst = std::max(worst, EdgeDeviation(curves[i], fillets[i]));
    state.counters["edge_deviation"] = worst;
    state.counters["ends_from_reference"] = EndsApart(curves, fillets, found);
    PART_close(part);
}

// The rounded rim: its sharp edge against the circle it replaced (radius 4 at
// height 6), over the radius.
void Rim(benchmark::State& state) {
    static int run = 0;
    const tag_t part = testsupport::NewPart("virtual_blends_rim_" + std::to_string(++run));
    CONTEXT_set_work_part(part);
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    TK_BODY_create_solid_cyl(4 * kMm, 6 * kMm, &frame, &body);
    int rim = 0;
    for (int e : testsupport::EdgesOf(body))
        if (testsupport::BoxOf(e).coord[2] > 5 * kMm) rim = e;
    TK_BODY_blend_edges(body, 1, &rim, 1 * kMm);
    PX_create_body_entities(part, body);
    const tag_t torus = pxlook(testsupport::FaceOfClass(body, TK_CLASS_torus));
    tag_t curve = NULL_TAG;
    OM_undo_mark_t mark = OM_set_undo_mark();
    for (auto _ : state) {
        Orvo::WireFrame::CreateVirtualBlendCurve(part, SO_update_within_modeling, torus, 0, &curve);
        state.PauseTiming();
        OM_rollback_to_mark(mark);
        mark = OM_set_undo_mark();
        state.ResumeTiming();
    }
    Orvo::WireFrame::CreateVirtualBlendCurve(part, SO_update_within_modeling, torus, 0, &curve);
    double worst = 0;
    for (const gp_Pnt& p : Samples(curve))
        worst = std::max(worst, std::hypot(std::hypot(p.X(), p.Y()) - 4, p.Z() - 6) / 4);
    state.counters["rim_deviation"] = worst;
    PART_close(part);
}

// The lateral surface of the loft through the circles of the free-form rim,
// built by OpenCASCADE as the kernel builds its loft.
Handle(Geom_Surface) LoftTwin() {
    constexpr double kLoftTolerance = 1e-6;
    const double z[3] = {0, 1.5, 3}, r[3] = {2, 1.2, 1.5};
    BRepOffsetAPI_ThruSections loft(Standard_True, Standard_False, kLoftTolerance);
    for (int i = 0; i < 3; ++i) {
        Handle(Geom_Circle)
            circle = new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, z[i]), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), r[i]);
        loft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire());
    }
    loft.Build();
    for (TopExp_Explorer x(loft.Shape(), TopAbs_FACE); x.More(); x.Next()) {
        Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(x.Current()));
        if (Handle(Geom_Plane)::DownCast(s).IsNull()) return s;
    }
    return Handle(Geom_Surface)();
}

void FreeForm(benchmark::State& state) {
    static int run = 0;
    const tag_t part = testsupport::NewPart("virtual_blends_free_form_" + std::to_string(++run));
    CONTEXT_set_work_part(part);
    constexpr double kRound = 0.2, kModelSize = 3.0;  // kernel metres
    int rim = 0;
    const int body = testsupport::LoftedBodyOfThreeCircles(&rim);
    TK_BODY_blend_edges(body, 1, &rim, kRound);
    PX_create_body_entities(part, body);
    const tag_t blend = pxlook(testsupport::FaceOfClass(body, TK_CLASS_blend));
    const Handle(Geom_Surface) supports[2] = {new Geom_Plane(gp_Pln(gp_Pnt(0, 0, 3), gp_Dir(0, 0, 1))), LoftTwin()};
    tag_t edge = NULL_TAG, centerline = NULL_TAG;
    OM_undo_mark_t mark = OM_set_undo_mark();
    bool made = false;
    const auto ours = [&] {
        Orvo::WireFrame::CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0, &edge);
        Orvo::WireFrame::CreateVirtualCenterlineCurve(part, SO_update_within_modeling, blend, 0, &centerline);
        made = true;
    };
    const auto prepare = [&] {
        if (!made) return;
        OM_rollback_to_mark(mark);
        mark = OM_set_undo_mark();
        made = false;
    };
    double total = 0;
    const auto reference = [&] {
        GeomAPI_IntSS meet(supports[0], supports[1], 1e-7);
        if (meet.IsDone() && meet.NbLines() > 0) total += meet.Line(1)->LastParameter();
    };
    testsupport::InterleavedPair(state, 2, ours, reference, prepare);
    if (!made) ours();
    benchmark::DoNotOptimize(total);
    double worstEdge = 0, worstCentre = 0;
    for (const gp_Pnt& p : Samples(edge))
        worstEdge = std::max(worstEdge, std::hypot(std::hypot(p.X(), p.Y()) - 1500, p.Z() - 3000) * kMm / kModelSize);
    for (const gp_Pnt& p : Samples(centerline))
        for (const Handle(Geom_Surface) & s : supports) {
            GeomAPI_ProjectPointOnSurf foot(gp_Pnt(p.X() * kMm, p.Y() * kMm, p.Z() * kMm), s);
            const double d = foot.NbPoints() > 0 ? foot.LowerDistance() : 1e300;
            worstCentre = std::max(worstCentre, std::fabs(d - kRound) / kModelSize);
        }
    state.counters["free_form_edge_deviation"] = worstEdge;
    state.counters["free_form_centerline_deviation"] = worstCentre;
    PART_close(part);
}

void Register() {
    const struct {
        const char* name;
        Model model;
    } models[] = {
        {"VirtualBlends", Blocks}, {"VirtualBlends/plate", Plate}, {"VirtualBlends/cylinder_plane", CylinderPlane}};
    for (const auto& m : models) {
        const std::string name = m.name;
        const Model model = m.model;
        benchmark::RegisterBenchmark((name + "/sharp_edges/create").c_str(), [model](benchmark::State& s) {
            Run(s, Kind::CreateEdges, model);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/centerlines/create").c_str(), [model](benchmark::State& s) {
            Run(s, Kind::CreateCenterlines, model);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/sharp_edges/update").c_str(), [model](benchmark::State& s) {
            Run(s, Kind::UpdateEdges, model);
        })->Unit(benchmark::kMillisecond);
    }
    // Fewer passes where one pass holds many edges.
    for (const auto& [blocks, passes] : {std::pair{100, 10}, std::pair{1000, 3}, std::pair{10000, 1}})
        benchmark::RegisterBenchmark(
            ("VirtualBlends/cold/blocks:" + std::to_string(blocks) + "/sharp_edges/create").c_str(),
            [blocks = blocks](benchmark::State& s) { RunCold(s, blocks); })
            ->Iterations(passes)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VirtualBlends/rim/create", Rim)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("VirtualBlends/free_form/create", FreeForm)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    LIBFIGUR_init_zwufun();
    return testsupport::RunRegisteredBenchmarks(argc, argv, Register);
}
