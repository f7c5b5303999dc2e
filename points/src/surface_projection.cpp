// Projection of positions onto faces of the kernel (see the header). The kernel
// works in its own lengths: positions go in times the part-to-kernel factor of
// pxsfac and come back times the kernel-to-part factor.
#include "points/surface_projection.h"

#include <algorithm>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "docusolid/face_props.h"
#include "docutools/closest_approach.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// A kernel entity deleted when the scope ends.
struct KernelEntity {
    TK_ENTITY_t tag = 0;
    ~KernelEntity() {
        if (tag) TK_ENTITY_delete(1, &tag);
    }
};

void Clear(double out_point[3], double out_uv[2]) {
    if (out_point) std::fill(out_point, out_point + 3, 0.0);
    if (out_uv) std::fill(out_uv, out_uv + 2, 0.0);
}

// Whether the call's input can be projected: a context, finite values, a
// direction that can be made a unit vector (into `unit`).
bool Usable(const POINT_surface_data_s* data, const double point[3], const double direction[3], double out_point[3],
            double out_uv[2], double unit[3]) {
    if (!data || !point || !direction || !out_point || !out_uv) return false;
    if (!Orvo::Math::AllFinite(point, 3) || !Orvo::Math::AllFinite(direction, 3)) return false;
    const double length = Orvo::Math::Norm(direction);
    if (!(length > Orvo::Numera::kZeroVectorTolerance)) return false;
    for (int i = 0; i < 3; ++i) unit[i] = direction[i] / length;
    return true;
}

// The kernel line through the point (part units) along the unit direction,
// parametrised by kernel length from the point; 0 when the kernel refuses it.
TK_ENTITY_t KernelLine(const double point[3], const double unit[3]) {
    const double k = pxsfac.part_to_kernel;
    const TK_LINE_sf_s sf{{{{point[0] * k, point[1] * k, point[2] * k}}, {{unit[0], unit[1], unit[2]}}}};
    TK_ENTITY_t line = 0;
    if (TK_ERROR_t err = TK_LINE_create(&sf, &line))
        return RDEBUG_REFUSE(0, "POINT_project_to_surface", "kernel line refused (%d)", err);
    return line;
}

void ToPart(const TK_VECTOR_s& v, double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = v.coord[i] * pxsfac.kernel_to_part;
}

// Kernel arrays of an intersection, freed when the scope ends.
struct Hits {
    int count = 0;
    TK_VECTOR_s* vectors = nullptr;
    TK_UV_s* uvs = nullptr;
    double* ts = nullptr;
    ~Hits() {
        TK_MEMORY_free(vectors);
        TK_MEMORY_free(uvs);
        TK_MEMORY_free(ts);
    }
};

// The hit `i` as the answer when it lies inside the face.
bool Accept(POINT_surface_data_s* data, const Hits& hits, int i, double out_point[3], double out_uv[2]) {
    if (i < 0 || !POINT_surface_data_contains(data, hits.uvs[i].param)) return false;
    ToPart(hits.vectors[i], out_point);
    out_uv[0] = hits.uvs[i].param[0];
    out_uv[1] = hits.uvs[i].param[1];
    return true;
}

}  // namespace

POINT_surface_data_s* POINT_init_surface_data(tag_t face) {
    if (face == NULL_TAG) return nullptr;
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    if (kernelFace == 0) {
        ERROR_note("Unable to find Tavrid face from surface %d", static_cast<int>(face));
        return nullptr;
    }
    auto* data = new POINT_surface_data_s{};
    data->face = face;
    data->kernelFace = kernelFace;
    data->containment = TK_FACE_contains_vectors_o_s{1, 1, nullptr, nullptr, nullptr};
    TK_LOGICAL_t reversed = 0, isBox = 0;
    if (TK_FACE_ask_oriented_surf(kernelFace, &data->surface, &reversed) != TK_ERROR_no_errors ||
        TK_FACE_find_uvbox(kernelFace, &data->uvBox) != TK_ERROR_no_errors ||
        TK_FACE_is_uvbox(kernelFace, &isBox) != TK_ERROR_no_errors ||
        TK_FACE_ask_loops(kernelFace, &data->loopCount, &data->loops) != TK_ERROR_no_errors) {
        POINT_free_surface_data(data);
        return RDEBUG_REFUSE(nullptr, __func__, "face %u: the kernel answers no surface, box or loops", face);
    }
    data->isBox = isBox != 0;
    return data;
}

void POINT_free_surface_data(POINT_surface_data_s* data) {
    if (!data) return;
    TK_MEMORY_free(data->loops);
    delete data;
}

bool POINT_surface_data_contains(POINT_surface_data_s* data, const double uv[2]) {
    if (data->isBox && data->loopCount == 1) {
        const double* box = data->uvBox.param;
        return uv[0] > box[0] - POINT_UV_BOX_MARGIN && uv[0] < box[2] + POINT_UV_BOX_MARGIN &&
               uv[1] > box[1] - POINT_UV_BOX_MARGIN && uv[1] < box[3] + POINT_UV_BOX_MARGIN;
    }
    data->containment.vectors = uv;
    TK_ENTITY_t* results = nullptr;
    const bool inside = TK_FACE_contains_vectors(data->kernelFace, &data->containment, &results) ==
                            TK_ERROR_no_errors &&
                        results && results[0] > 0;
    data->containment.vectors = nullptr;
    TK_MEMORY_free(results);
    return inside;
}

bool POINT_project_to_surface(POINT_surface_data_s* data, const double point[3], const double direction[3],
                              double out_point[3], double out_uv[2]) {
    Clear(out_point, out_uv);
    double unit[3];
    if (!Usable(data, point, direction, out_point, out_uv, unit)) return false;
    KernelEntity line{KernelLine(point, unit)};
    if (line.tag == 0) return false;
    // One intersection serves both tries: the line along the direction reaches
    // [0, reach] of its parameter, the line the other way [-reach, 0].
    TK_SURF_intersect_curve_o_s options{};
    options.o_t_version = 1;
    options.have_interval = 1;
    options.interval = TK_INTERVAL_s{{-POINT_PROJECTION_REACH, POINT_PROJECTION_REACH}};
    Hits hits;
    if (TK_SURF_intersect_curve(data->surface, line.tag, &options, &hits.count, &hits.vectors, &hits.uvs, &hits.ts,
                                nullptr) != TK_ERROR_no_errors)
        return false;
    // Each try takes only its first hit, the one nearest the point: the line may
    // leave the face's surface through a hole and meet it again further on. A
    // try whose first hit lies outside the face counts as one that finds
    // nothing, and the line the other way is tried next. Hits come in rising
    // parameter.
    int ahead = -1, behind = -1;
    for (int i = 0; i < hits.count; ++i) {
        if (hits.ts[i] >= 0.0) {
            if (ahead < 0) ahead = i;
        } else {
            behind = i;
        }
    }
    // A refused hit writes nothing: the outputs are still the cleared ones.
    return Accept(data, hits, ahead, out_point, out_uv) || Accept(data, hits, behind, out_point, out_uv);
}

bool POINT_project_to_closest_on_surface(POINT_surface_data_s* data, const double point[3], const double direction[3],
                                         double out_point[3], double out_uv[2]) {
    if (POINT_project_to_surface(data, point, direction, out_point, out_uv)) return true;
    double unit[3];
    if (!Usable(data, point, direction, out_point, out_uv, unit)) return false;
    KernelEntity line{KernelLine(point, unit)};
    if (line.tag == 0) return false;
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0.0};
    int result = 0;
    TK_range_2_r_s range{};
    if (TK_GEOM_range(data->surface, line.tag, &options, &result, &range) != TK_ERROR_no_errors ||
        result != TK_range_found)
        return false;
    const TK_range_end_s& onSurface = range.end[0];
    if (!POINT_surface_data_contains(data, onSurface.parameters)) return false;
    ToPart(onSurface.vector, out_point);
    out_uv[0] = onSurface.parameters[0];
    out_uv[1] = onSurface.parameters[1];
    return true;
}

bool POINT_project_to_surface_boundary(POINT_surface_data_s* data, const double point[3], const double direction[3],
                                       double out_point[3], double out_uv[2]) {
    Clear(out_point, out_uv);
    double unit[3];
    if (!Usable(data, point, direction, out_point, out_uv, unit)) return false;
    // The segment reaches as far back as ahead of the point: its start and its
    // length both in part units.
    const double reach = POINT_PROJECTION_REACH * pxsfac.kernel_to_part;
    double start[3];
    for (int i = 0; i < 3; ++i) start[i] = point[i] - reach * unit[i];
    const EVC_scoped_curve line(kfp_c03(start, unit, 2.0 * reach));
    if (!line.curve) return false;
    int edgeCount = 0;
    tag_t* edges = nullptr;
    if (TX_face_ask_edges_sm(data->face, &edgeCount, &edges) != 0) return false;
    bool chosen = false;
    double nearest = 0.0, chosenPoint[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < edgeCount; ++i) {
        double onEdge[3], distance = 0.0;
        if (pxclso(line.curve, edges[i], onEdge, &distance) != 0) continue;
        if (!chosen || distance < nearest) {
            chosen = true;
            nearest = distance;
            std::copy(onEdge, onEdge + 3, chosenPoint);
        }
    }
    SM_free(edges);
    if (!chosen || MODL_ask_face_parm(data->face, chosenPoint, out_uv) != 0) {
        Clear(out_point, out_uv);
        return false;
    }
    std::copy(chosenPoint, chosenPoint + 3, out_point);
    return true;
}
