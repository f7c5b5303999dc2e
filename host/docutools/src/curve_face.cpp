// Curve against face: the kernel intersects a kernel B-curve of the curve's
// evaluator with the face surfaces and keeps the points inside the faces.
#include "docutools/curve_face.h"

#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "calculus/kernel_bcurve.h"
#include "docutools/docutools.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Distance2;

// Kernel entities made for one call, deleted at its end.
struct MadeEntities {
    std::vector<TK_ENTITY_t> tags;
    ~MadeEntities() {
        if (!tags.empty()) TK_ENTITY_delete(static_cast<int>(tags.size()), tags.data());
    }
};

// A surface to meet, bounded by its face (face 0: the whole surface).
struct Target {
    TK_ENTITY_t surface = 0;
    TK_ENTITY_t face = 0;
};

// A meeting found: part-unit point, surface parameters, kernel curve parameter.
struct Meeting {
    double point[3];
    double uv[2];
    double t;
};

// A curve evaluator freed at the end of the scope.
struct Evaluator {
    CALC_CURVE_struct_s* curve;
    explicit Evaluator(tag_t tag) : curve(evcrvu(tag)) {}
    ~Evaluator() { evcrvf(curve); }
};

// The faces of a face or body entity. 0 or a kernel error code.
int FaceTargets(tag_t entity, std::vector<Target>& out) {
    const TK_ENTITY_t kernel = ES_solid_ask_tavrid_tag(entity);
    if (kernel == 0)
        return RDEBUG_REFUSE(PX_ERROR_no_kernel_entity, "TX_intersect_edge_and_face", "entity %u has no kernel entity",
                             entity);
    TK_CLASS_t cls = 0;
    if (const TK_ERROR_t err = TK_ENTITY_ask_class(kernel, &cls)) return err;
    std::vector<TK_ENTITY_t> faces;
    if (cls == TK_CLASS_face) {
        faces.push_back(kernel);
    } else if (cls == TK_CLASS_body) {
        int n = 0;
        TK_ENTITY_t* list = nullptr;
        if (const TK_ERROR_t err = TK_BODY_ask_faces(kernel, &n, &list)) return err;
        faces.assign(list, list + n);
        TK_MEMORY_free(list);
    } else {
        return RDEBUG_REFUSE(PX_ERROR_wrong_type, "TX_intersect_edge_and_face", "entity %u is no face or body", entity);
    }
    for (const TK_ENTITY_t face : faces) {
        Target target{0, face};
        if (const TK_ERROR_t err = TK_FACE_ask_surf(face, &target.surface)) return err;
        out.push_back(target);
    }
    return 0;
}

// The unbounded kernel plane of six values (origin, normal). 0 or an error code.
int PlaneTarget(const double plane[6], MadeEntities& made, std::vector<Target>& out) {
    double matrix[9];
    if (!Orvo::Math::AllFinite(plane, 6) || h099(plane + 3, matrix) == 0)
        return RDEBUG_REFUSE(PX_ERROR_bad_value, "TX_intersect_curve_and_plane", "plane data not finite or no normal");
    const double k = pxsfac.part_to_kernel;
    const TK_PLANE_sf_s sf{{{{plane[0] * k, plane[1] * k, plane[2] * k}},
                            {{matrix[6], matrix[7], matrix[8]}},
                            {{matrix[0], matrix[1], matrix[2]}}}};
    Target target;
    if (const TK_ERROR_t err = TK_PLANE_create(&sf, &target.surface)) return err;
    made.tags.push_back(target.surface);
    out.push_back(target);
    return 0;
}

// Every meeting of the kernel curve with the targets, inside their faces.
int Meetings(TK_ENTITY_t curve, const std::vector<Target>& targets, std::vector<Meeting>& out) {
    const double to_part = pxsfac.kernel_to_part;
    for (const Target& target : targets) {
        int n = 0;
        TK_VECTOR_s* points = nullptr;
        TK_UV_s* uvs = nullptr;
        double* ts = nullptr;
        TK_ERROR_t err = TK_SURF_intersect_curve(target.surface, curve, nullptr, &n, &points, &uvs, &ts, nullptr);
        TK_ENTITY_t* inside = nullptr;
        if (!err && n > 0 && target.face) {
            std::vector<double> pairs;
            for (int i = 0; i < n; ++i) pairs.insert(pairs.end(), uvs[i].param, uvs[i].param + 2);
            const TK_FACE_contains_vectors_o_s options{n, 1, pairs.data(), nullptr, nullptr};
            err = TK_FACE_contains_vectors(target.face, &options, &inside);
        }
        for (int i = 0; i < n && !err; ++i) {
            if (inside && inside[i] == 0) continue;
            Meeting m{{points[i].coord[0] * to_part, points[i].coord[1] * to_part, points[i].coord[2] * to_part},
                      {uvs[i].param[0], uvs[i].param[1]},
                      ts[i]};
            out.push_back(m);
        }
        TK_MEMORY_free(inside);
        TK_MEMORY_free(points);
        TK_MEMORY_free(uvs);
        TK_MEMORY_free(ts);
        if (err) return err;
    }
    return 0;
}

// The meeting nearest the help point, or the first along the kernel curve.
const Meeting& Nearest(const std::vector<Meeting>& meetings, const double help[3]) {
    const Meeting* best = &meetings.front();
    for (const Meeting& m : meetings)
        if (help ? Distance2(m.point, help) < Distance2(best->point, help) : m.t < best->t) best = &m;
    return *best;
}

// The kernel curve's point nearest the targets and the targets' parameters
// there. 0 or a kernel error code.
int ClosestApproach(TK_ENTITY_t curve, const std::vector<Target>& targets, Meeting& out) {
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0.0};
    double best = -1.0;
    for (const Target& target : targets) {
        int found = 0;
        TK_range_2_r_s range{};
        const TK_ERROR_t err = target.face ? TK_TOPOL_range_geom(target.face, curve, &options, &found, &range)
                                           : TK_GEOM_range(target.surface, curve, &options, &found, &range);
        if (err) return err;
        if (found != TK_range_found || (best >= 0.0 && range.distance >= best)) continue;
        best = range.distance;
        for (int c = 0; c < 3; ++c) out.point[c] = range.end[1].vector.coord[c] * pxsfac.kernel_to_part;
        out.t = range.end[1].parameters[0];
        out.uv[0] = range.end[0].n_parameters >= 2 ? range.end[0].parameters[0] : 0.0;
        out.uv[1] = range.end[0].n_parameters >= 2 ? range.end[0].parameters[1] : 0.0;
    }
    return best >= 0.0 ? 0 : RDEBUG_REFUSE(PX_ERROR_no_result, "TX_intersect_edge_and_face", "no closest approach");
}

// The evaluator parameter of a point of the curve.
bool Locate(CALC_CURVE_struct_s* curve, const double point[3], double* t) {
    double closest[3];
    return EVC_ask_closest_point(curve, point, t, closest) == 0;
}

void Intersect(tag_t curve_tag, const std::vector<Target>& targets, int setup_error, const double help[3], int* status,
               double point[3], double* t, double uv[2], int* error) {
    *status = TX_CURVE_FACE_ERROR;
    *error = setup_error;
    if (setup_error) return;
    Evaluator curve(curve_tag);
    // The kernel curve of the curve's B-curve form is kept for the next query on
    // the same form (it belongs to the store, not to this call).
    TK_ENTITY_t kernel_curve = 0;
    if (!curve.curve || EVC_share_kernel_bcurve(curve.curve, &kernel_curve) != 0) {
        *error = RDEBUG_REFUSE(PX_ERROR_wrong_type, "TX_intersect_edge_and_face", "entity %u has no curve", curve_tag);
        return;
    }
    std::vector<Meeting> meetings;
    if ((*error = Meetings(kernel_curve, targets, meetings))) return;
    Meeting answer{};
    int found = TX_CURVE_FACE_FOUND;
    if (!meetings.empty()) {
        answer = Nearest(meetings, help);
    } else {
        if ((*error = ClosestApproach(kernel_curve, targets, answer))) return;
        found = TX_CURVE_FACE_NONE;
    }
    if (!Locate(curve.curve, answer.point, t)) {
        *error = RDEBUG_REFUSE(PX_ERROR_no_result, "TX_intersect_edge_and_face", "meeting not located on the curve");
        return;
    }
    for (int c = 0; c < 3; ++c) point[c] = answer.point[c];
    uv[0] = answer.uv[0];
    uv[1] = answer.uv[1];
    *status = found;
}

}  // namespace

void TX_intersect_edge_and_face(tag_t curve, tag_t face, const double help[3], int* status, double point[3], double* t,
                                double uv[2], int* error) {
    std::vector<Target> targets;
    const int setup = FaceTargets(face, targets);
    Intersect(curve, targets, setup, help, status, point, t, uv, error);
}

void TX_intersect_curve_and_plane(tag_t curve, const double plane[6], const double help[3], int* status,
                                  double point[3], double* t, double uv[2], int* error) {
    MadeEntities made;
    std::vector<Target> targets;
    const int setup = PlaneTarget(plane, made, targets);
    Intersect(curve, targets, setup, help, status, point, t, uv, error);
}

int CRV_int_ext_curve_and_face(tag_t curve_tag, tag_t face, const double plane[6], const double help[3],
                               double point[3], double* t, double uv[2], int* status) {
    *status = CRV_INT_EXT_NOTHING;
    MadeEntities made;
    std::vector<Target> targets;
    if ((plane ? PlaneTarget(plane, made, targets) : FaceTargets(face, targets)) != 0) return 0;
    Evaluator curve(curve_tag);
    if (!curve.curve) return RDEBUG_REFUSE(0, __func__, "entity %u has no curve", curve_tag);
    double range[2];
    evcrvp(curve.curve, range);
    double start[6];
    if (evcrve(curve.curve, 1, range[0], start) != 0) return RDEBUG_REFUSE(0, __func__, "curve not evaluated");
    if (EVC_ask_curve_type(curve.curve) == EVC_line) {
        // A line runs on along its direction; its parameter is linear in length.
        const double speed2 = Orvo::Math::Dot(start + 3, start + 3);
        double direction[3];
        if (!Orvo::Math::Unit(start + 3, Orvo::Numera::kZeroVectorTolerance, direction))
            return RDEBUG_REFUSE(0, __func__, "line %u has no direction", curve_tag);
        const double k = pxsfac.part_to_kernel;
        const TK_LINE_sf_s sf{
            {{{start[0] * k, start[1] * k, start[2] * k}}, {{direction[0], direction[1], direction[2]}}}};
        TK_ENTITY_t line = 0;
        if (TK_LINE_create(&sf, &line) != 0) return RDEBUG_REFUSE(0, __func__, "kernel line refused");
        made.tags.push_back(line);
        std::vector<Meeting> meetings;
        if (Meetings(line, targets, meetings) != 0 || meetings.empty()) return 0;
        const Meeting& m = Nearest(meetings, help);
        const double offset[3] = {m.point[0] - start[0], m.point[1] - start[1], m.point[2] - start[2]};
        for (int c = 0; c < 3; ++c) point[c] = m.point[c];
        *t = range[0] + Orvo::Math::Dot(offset, start + 3) / speed2;
        uv[0] = m.uv[0];
        uv[1] = m.uv[1];
        *status = 1;
        return 1;
    }
    // Other curves: the face lies beyond an end when the curve comes nearest it there.
    TK_ENTITY_t kernel_curve = 0;
    if (EVC_share_kernel_bcurve(curve.curve, &kernel_curve) != 0) return 0;
    Meeting nearest{};
    double at = 0.0;
    if (ClosestApproach(kernel_curve, targets, nearest) != 0 || !Locate(curve.curve, nearest.point, &at)) return 0;
    const double span = range[1] - range[0];
    const double end_tolerance = Orvo::Numera::kParameterTolerance * std::max(1.0, std::fabs(span));
    if (std::fabs(at - range[0]) <= end_tolerance || std::fabs(at - range[1]) <= end_tolerance)
        *status = CRV_INT_EXT_BEYOND_END;
    return 0;
}
