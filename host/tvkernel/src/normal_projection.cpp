// The normal projection of a curve onto the faces of a body, by OpenCASCADE's
// normal projection of an edge onto a shape.
#include "tvkernel/normal_projection.h"

#include <cmath>
#include <vector>

#include <BRepAlgo_NormalProjection.hxx>
#include <GeomAbs_Shape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "internal.h"

using namespace tk;

namespace {

// The approximation of the projected pieces: the continuity, highest degree and
// number of segments OpenCASCADE's own defaults give.
constexpr GeomAbs_Shape kProjectionContinuity = GeomAbs_C2;
constexpr int kProjectionMaxDegree = 14;
constexpr int kProjectionMaxSegments = 16;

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
    if (projected.IsNull() || !TopExp_Explorer(projected, TopAbs_EDGE).More()) return TK_ERROR_no_errors;
    const int made = add_body(projected);
    const Entity* w = find(made);
    std::vector<int> tags;
    for (int i = 1; i <= w->topology->edges.Extent(); ++i) tags.push_back(w->topology->edge_tags[i - 1]);
    *wire = made;
    return give_tags(tags, n_edges, edges);
    TK_GUARD_END
}
