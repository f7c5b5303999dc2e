// The closest approach of a line segment and an edge: the segment becomes a
// bounded kernel curve of degree 1, and the kernel measures its range to the edge.
#include "docutools/closest_approach.h"

#include <algorithm>

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

// A kernel entity deleted when the scope ends.
struct KernelEntity {
    // Zero means that no entity was made and there is nothing to delete.
    TK_ENTITY_t tag = 0;
    ~KernelEntity() {
        if (tag) TK_ENTITY_delete(1, &tag);
    }
};

// Runs before the arguments are checked, so it has to accept null pointers.
void Clear(double edge_point[3], double* distance) {
    if (edge_point) std::fill(edge_point, edge_point + 3, 0.0);
    if (distance) *distance = 0.0;
}

}  // namespace

// Both results are zeroed at the start and written only after the kernel has found a range, so a
// refusal leaves them zero.
int pxclso(CALC_CURVE_struct_s* line, tag_t edge, double edge_point[3], double* distance) {
    Clear(edge_point, distance);
    if (!line || !edge_point || !distance) return RDEBUG_REFUSE(PX_ERROR_bad_value, __func__, "null argument");
    EVC_line_data_s data{};
    if (EVC_ask_line_data(line, &data) != 0)
        return RDEBUG_REFUSE(PX_ERROR_wrong_type, __func__, "curve of kind %d is no line", EVC_ask_curve_type(line));
    // The kernel works in its own length unit: the segment is scaled on the way in, and the point
    // and distance are scaled back at the end.
    const double k = pxsfac.part_to_kernel;
    double vertices[6];
    for (int i = 0; i < 3; ++i) {
        vertices[i] = data.start[i] * k;
        vertices[3 + i] = data.end[i] * k;
    }
    // The length is compared in kernel units, since a segment no longer than the kernel's
    // precision cannot become a curve.
    if (!Orvo::Math::AllFinite(vertices, 6) || !(Orvo::Math::Distance(vertices, vertices + 3) > TK_LINEAR_PRECISION))
        return RDEBUG_REFUSE(PX_ERROR_bad_value, __func__, "segment of length %g", data.length);
    const int kernelEdge = ES_solid_ask_tavrid_tag(edge);
    if (kernelEdge == 0)
        return RDEBUG_REFUSE(PX_ERROR_no_kernel_entity, __func__, "entity %u has no kernel entity", edge);
    TK_CLASS_t cls = 0;
    TK_ENTITY_ask_class(kernelEdge, &cls);
    if (cls != TK_CLASS_edge) return RDEBUG_REFUSE(PX_ERROR_wrong_type, __func__, "entity %u is no edge", edge);

    // Degree 1 with two poles needs 2 + 1 + 1 = 4 knots: 0, 0, 1, 1. The doubled end knots make
    // the curve start and end exactly on the two vertices.
    int multiplicities[2] = {2, 2};
    double knots[2] = {0.0, 1.0};
    const TK_BCURVE_sf_s sf{1, 2, 3, 0, vertices, 2, multiplicities, knots, 0, 0};
    // Declared ahead of the creation call, so every later return deletes the temporary curve.
    KernelEntity segment;
    if (TK_ERROR_t err = TK_BCURVE_create(&sf, &segment.tag))
        return RDEBUG_REFUSE(err, __func__, "kernel segment refused (%d)", err);
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0.0};
    int found = 0;
    TK_range_2_r_s range{};
    if (TK_ERROR_t err = TK_TOPOL_range_geom(kernelEdge, segment.tag, &options, &found, &range))
        return RDEBUG_REFUSE(err, __func__, "range of edge %u failed (%d)", edge, err);
    // The call can succeed without finding a range, so this is tested apart from its error code.
    if (found != TK_range_found) return RDEBUG_REFUSE(PX_ERROR_no_result, __func__, "no range to edge %u", edge);
    // Entry 0 belongs to the first entity passed to the range call, the edge; swapping those
    // arguments would return the point on the segment.
    for (int i = 0; i < 3; ++i) edge_point[i] = range.end[0].vector.coord[i] * pxsfac.kernel_to_part;
    *distance = range.distance * pxsfac.kernel_to_part;
    return 0;
}
