// The normal projection of a curve onto the faces of a body, by OpenCASCADE's
// normal projection of an edge onto a shape.
#include "tvkernel/normal_projection.h"

#include <cmath>
#include <vector>

#include <BRepAlgo_NormalProjection.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAbs_Shape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include "internal.h"

using namespace tk;

namespace {

// The approximation of the projected pieces: the continuity, highest degree and
// number of segments OpenCASCADE's own defaults give.
constexpr GeomAbs_Shape kProjectionContinuity = GeomAbs_C2;
constexpr int kProjectionMaxDegree = 14;
constexpr int kProjectionMaxSegments = 16;

// Whether a projected edge is where the curve meets the body nearest: the
// curve's point nearest the edge's middle lies no further from the edge than
// from the body. The projection finds a foot on every face (the bottom of a
// block under a curve above its top too); only the nearest ones are kept.
bool NearestFoot(const TopoDS_Edge& edge, const Entity& curve, const TopoDS_Shape& body, double tolerance) {
    double f = 0.0, l = 0.0;
    const Handle(Geom_Curve) projected = BRep_Tool::Curve(edge, f, l);
    if (projected.IsNull()) return false;
    const gp_Pnt middle = projected->Value(0.5 * (f + l));
    double t0 = 0.0, t1 = 0.0;
    curve_interval(curve, t0, t1);
    GeomAPI_ProjectPointOnCurve onCurve(middle, curve.curve, t0, t1);
    if (onCurve.NbPoints() == 0) return false;
    const gp_Pnt source = onCurve.NearestPoint();
    BRepExtrema_DistShapeShape toBody(BRepBuilderAPI_MakeVertex(source).Vertex(), body, Extrema_ExtFlag_MIN);
    return toBody.IsDone() && source.Distance(middle) <= toBody.Value() + tolerance + kBuildTolerance;
}

}  // namespace

TK_ERROR_t TK_CURVE_project_normal_to_body(TK_ENTITY_t curve, TK_ENTITY_t body, double tolerance, TK_ENTITY_t* wire,
                                           int* n_edges, TK_ENTITY_t** edges) {
    if (!wire || !n_edges || !edges)
        return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "wire, count or edges null");
    *wire = 0;
    *n_edges = 0;
    *edges = nullptr;
    TK_ERROR_t err;
    const Entity* c = get_curve(curve, err);
    if (!c) return err;
    const Entity* b = get_class(body, TK_CLASS_body, err);
    if (!b) return err;
    if (!std::isfinite(tolerance) || !(tolerance > 0.0))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "tolerance %g not positive", tolerance);
    TK_GUARD_BEGIN
    const TopoDS_Shape edge = shape_of_geometry(*c);
    if (edge.IsNull()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "curve %d gives no edge", curve);
    BRepAlgo_NormalProjection projection(b->shape);
    projection.Add(edge);
    // The 2D tolerance follows the 3D one: the pieces are checked on the faces.
    projection.SetParams(tolerance, tolerance, kProjectionContinuity, kProjectionMaxDegree, kProjectionMaxSegments);
    projection.Compute3d(Standard_True);
    projection.Build();
    if (!projection.IsDone()) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "OpenCASCADE projection not done");
    const TopoDS_Shape projected = projection.Projection();
    TopoDS_Compound nearest;
    BRep_Builder builder;
    builder.MakeCompound(nearest);
    bool any = false;
    for (TopExp_Explorer e(projected, TopAbs_EDGE); !projected.IsNull() && e.More(); e.Next())
        if (NearestFoot(TopoDS::Edge(e.Current()), *c, b->shape, tolerance)) {
            builder.Add(nearest, e.Current());
            any = true;
        }
    if (!any) return TK_ERROR_no_errors;
    const int made = add_body(nearest);
    const Entity* w = find(made);
    std::vector<int> tags;
    for (int i = 1; i <= w->topology->edges.Extent(); ++i) tags.push_back(w->topology->edge_tags[i - 1]);
    *wire = made;
    return give_tags(tags, n_edges, edges);
    TK_GUARD_END
}
