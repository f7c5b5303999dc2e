#include "text/blend_edge_curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/evaluator.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/vector.h"
#include "text/blend_edge_sets.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "tvkernel/tvkernel.h"
#include "blend_topology.h"

namespace Orvo::WireFrame {

namespace {

// The bounding box of the intersection grows by this factor about its centre,
// so that curves running just to a face's border are not cut short.
constexpr double kBoxGrowth = 1.05;

// Of the curves, the one nearest the blend face's mid-point and its distance
// (0 and kUnmeasuredDistance when none is measured).
int NearestCurve(const double mid[3], int count, const int* curves, double* distance) {
    int winner = 0;
    *distance = kUnmeasuredDistance;
    for (int i = 0; i < count; ++i) {
        double d = 0, t = 0;
        if (BlendEdgeCurve::NearestOnCurve(curves[i], mid, TK_range_type_minimum_curve, &d, &t) &&
            d < *distance - kBlendTolerance) {
            *distance = d;
            winner = curves[i];
        }
    }
    return winner;
}

// Of the curves, the one nearest the blend face's mid-point (0 when none is
// measured); every other curve is deleted.
int KeepNearestCurve(tag_t blend, int count, const int* curves) {
    double mid[3], distance = 0;
    BlendEdgeCurve::BlendMidPoint(blend, mid);
    const int winner = NearestCurve(mid, count, curves, &distance);
    for (int i = 0; i < count; ++i)
        if (curves[i] != winner) DeleteKernelEntity(curves[i]);
    return winner;
}


// Whether the box holds the ball of the radius about the centre.
bool BoxHoldsBall(const TK_BOX_s& box, const double centre[3], double radius) {
    for (int k = 0; k < 3; ++k)
        if (centre[k] - radius < box.coord[k] || centre[k] + radius > box.coord[k + 3]) return false;
    return true;
}

// Whether an end of the curve lies on the box's boundary, where the box cut it
// off (an end not evaluated counts as cut).
bool BoxCutsCurve(const TK_BOX_s& box, int curve) {
    TK_INTERVAL_s interval{};
    if (TK_CURVE_ask_interval(curve, &interval) != TK_ERROR_no_errors) return true;
    for (double t : interval.value) {
        TK_VECTOR_s p[1];
        if (TK_CURVE_eval(curve, t, 0, p) != TK_ERROR_no_errors) return true;
        for (int k = 0; k < 3; ++k)
            if (p[0].coord[k] <= box.coord[k] + TK_LINEAR_PRECISION ||
                p[0].coord[k] >= box.coord[k + 3] - TK_LINEAR_PRECISION)
                return true;
    }
    return false;
}

// Whether a boxed intersection of the blend's construction surfaces gives what
// the intersection without the box would: the box only leaves far curves out.
// The sharp edge stands off the faces whose boxes make up the box, the farther
// the sharper the corner, so the box may miss it or cut it wherever the model
// stands. It may not have cut away a line nearer the blend than every curve
// found: such a line crosses the ball about the blend's mid-point through the
// nearest curve found, so the box must hold that ball. Nor may it have cut the
// nearest curve short: its ends must lie inside the box, else the edge would end
// before the faces that trim it.
bool BoxedCurvesStandForAll(tag_t blend, const TK_BOX_s& box, int count, const int* curves) {
    double mid[3];
    BlendEdgeCurve::BlendMidPoint(blend, mid);
    double nearest = 0;
    const int curve = NearestCurve(mid, count, curves, &nearest);
    return curve != 0 && BoxHoldsBall(box, mid, nearest + kBlendTolerance) && !BoxCutsCurve(box, curve);
}

// The axis (unit) of a kernel plane's normal or a cylinder's axis; false for
// any other surface.
bool PlaneNormalOrCylinderAxis(int surface, TK_CLASS_t* kind, double axis[3]) {
    if (surface == 0 || TK_ENTITY_ask_class(surface, kind) != TK_ERROR_no_errors) return false;
    TK_AXIS2_sf_s basis{};
    if (*kind == TK_CLASS_plane) {
        TK_PLANE_sf_s sf{};
        if (TK_PLANE_ask(surface, &sf) != TK_ERROR_no_errors) return false;
        basis = sf.basis_set;
    } else if (*kind == TK_CLASS_cyl) {
        TK_CYL_sf_s sf{};
        if (TK_CYL_ask(surface, &sf) != TK_ERROR_no_errors) return false;
        basis = sf.basis_set;
    } else {
        return false;
    }
    return Orvo::Math::Unit(basis.axis.coord, kBlendTolerance, axis);
}

// Whether the two surfaces can meet in straight lines only: two planes, or a
// plane and a cylinder whose axis lies parallel to the plane (a sine below the
// blend tolerance).
bool MeetInLinesOnly(const int surfaces[2]) {
    TK_CLASS_t kinds[2] = {0, 0};
    double axes[2][3];
    for (int i = 0; i < 2; ++i)
        if (!PlaneNormalOrCylinderAxis(surfaces[i], &kinds[i], axes[i])) return false;
    if (kinds[0] == TK_CLASS_plane && kinds[1] == TK_CLASS_plane) return true;
    if (kinds[0] == kinds[1]) return false;
    return std::fabs(Orvo::Math::Dot(axes[0], axes[1])) <= kBlendTolerance;
}

double Distance(const double a[3], const double b[3]) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Orvo::Math::Norm(d);
}

}  // namespace

void BlendEdgeCurve::BlendMidPoint(tag_t blend, double point[3]) {
    TopologyMemo* memo = TopologyMemo::Active();
    if (memo) {
        const auto known = memo->midPoints.find(blend);
        if (known != memo->midPoints.end()) {
            std::copy(known->second.begin(), known->second.end(), point);
            return;
        }
    }
    double normal[3], factors[2];
    int reversed = 0;
    PX_face_ask_normal_at_midpoint(blend, point, normal, &reversed);
    PART_ask_tv_scale_factors(blend, factors);
    for (int k = 0; k < 3; ++k) point[k] *= factors[1];
    if (memo) memo->midPoints[blend] = {point[0], point[1], point[2]};
}

bool BlendEdgeCurve::NearestOnCurve(int curve, const double position[3], int rangeType, double* distance,
                                    double* parameter) {
    const TK_range_o_s options{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, rangeType, 0.0};
    const TK_VECTOR_s p{{position[0], position[1], position[2]}};
    int n = 0;
    TK_range_1_r_s* ranges = nullptr;
    *distance = kUnmeasuredDistance;
    if (TK_GEOM_range_local_vector(curve, &p, &options, &n, &ranges) != TK_ERROR_no_errors) return false;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        if (ranges[i].end.entity == curve && ranges[i].distance < *distance - kBlendTolerance) {
            *distance = ranges[i].distance;
            *parameter = ranges[i].end.parameters[0];
            found = true;
        }
    }
    TK_MEMORY_free(ranges);
    return found;
}

namespace {

// The kernel's range query between a topology and a geometry, minimum by the
// range type; only a found result counts.
bool RangeTopologyToGeometry(int topology, int geometry, int rangeType, TK_range_2_r_s* range) {
    const TK_range_o_s options{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, rangeType, 0.0};
    int result = TK_range_not_found;
    return TK_TOPOL_range_geom(topology, geometry, &options, &result, range) == TK_ERROR_no_errors &&
           result == TK_range_found;
}

}  // namespace

bool BlendEdgeCurve::DistanceToTopology(int topology, const double position[3], double* distance,
                                        double parameters[2]) {
    *distance = kUnmeasuredDistance;
    // Asked of the coordinates themselves: no kernel point is made per query.
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    const TK_VECTOR_s p{{position[0], position[1], position[2]}};
    int result = TK_range_not_found;
    TK_range_1_r_s range{};
    if (TK_TOPOL_range_vector(topology, &p, &options, &result, &range) != TK_ERROR_no_errors ||
        result != TK_range_found)
        return false;
    *distance = range.distance;
    for (int i = 0; i < range.end.n_parameters && i < 2; ++i) parameters[i] = range.end.parameters[i];
    return true;
}

bool BlendEdgeCurve::NearestApproachOfCurve(int face, int curve, double* distance, double* parameter) {
    *distance = kUnmeasuredDistance;
    TK_range_2_r_s range{};
    if (!RangeTopologyToGeometry(face, curve, TK_range_type_minimum_curve, &range)) return false;
    *distance = range.distance;
    const TK_range_end_s& on = range.end[0].entity == curve ? range.end[0] : range.end[1];
    *parameter = on.parameters[0];
    return true;
}

int BlendEdgeCurve::ConstructEdgeCurve(tag_t blend, const tag_t faces[2], const std::vector<std::vector<tag_t>>& sets,
                                       double range[2], int* status) {
    *status = 0;
    const int surfaces[2] = {KernelSurfaceOfFace(faces[0]), KernelSurfaceOfFace(faces[1])};
    TK_SURF_intersect_surf_o_s options{};
    options.o_t_version = 1;
    options.have_box = 0;
    // The box only speeds the search up: the curves it leaves out lie farther
    // from the blend than those it keeps, or the search is made again without
    // it. A line is clipped to the box, so that its ends lie on it, and is
    // always searched for again: surfaces that can meet in lines only are
    // intersected without the box at once (unless the construction is shown).
    const bool boxUseless = MeetInLinesOnly(surfaces) && !IVirtualCurveDebug::IsOn();
    if (!sets.empty() && !boxUseless && !ES_solid_is_a_sheet_body(PX_face_ask_body_sm(faces[0]))) {
        bool any = false;
        std::vector<tag_t> boxed{blend, faces[0], faces[1]};
        for (const std::vector<tag_t>& set : sets) boxed.insert(boxed.end(), set.begin(), set.end());
        AddKernelFaceBoxes(blend, boxed, &options.box, &any);
        for (int k = 0; k < 3 && any; ++k) {
            const double m = 0.5 * (options.box.coord[k] + options.box.coord[k + 3]);
            options.box.coord[k] = (options.box.coord[k] - m) * kBoxGrowth + m;
            options.box.coord[k + 3] = (options.box.coord[k + 3] - m) * kBoxGrowth + m;
        }
        options.have_box = any ? 1 : 0;
    }
    int nVectors = 0, nCurves = 0;
    TK_VECTOR_s* vectors = nullptr;
    int* curves = nullptr;
    TK_ERROR_t err = TK_SURF_intersect_surf(surfaces[0], surfaces[1], &options, &nVectors, &vectors, &nCurves, &curves);
    if (err == TK_ERROR_no_errors && options.have_box && !BoxedCurvesStandForAll(blend, options.box, nCurves, curves)) {
        for (int i = 0; i < nCurves; ++i) DeleteKernelEntity(curves[i]);
        TK_MEMORY_free(vectors);
        TK_MEMORY_free(curves);
        vectors = nullptr;
        curves = nullptr;
        options.have_box = 0;
        err = TK_SURF_intersect_surf(surfaces[0], surfaces[1], &options, &nVectors, &vectors, &nCurves, &curves);
    }
    TK_MEMORY_free(vectors);
    int result = 0;
    if (err == TK_ERROR_no_errors && nCurves == 1)
        result = curves[0];
    else if (err == TK_ERROR_no_errors && nCurves > 1)
        result = KeepNearestCurve(blend, nCurves, curves);
    TK_MEMORY_free(curves);
    TK_INTERVAL_s interval{};
    if (result != 0 && TK_CURVE_ask_interval(result, &interval) != TK_ERROR_no_errors) {
        DeleteKernelEntity(result);
        result = 0;
    }
    if (result == 0) {
        *status = kVirtualBlendNoIntersection;
        return 0;
    }
    range[0] = interval.value[0];
    range[1] = interval.value[1];
    return result;
}

int BlendEdgeCurve::ConstructEdgeCurve(tag_t blend, const tag_t faces[2], int setCount, Orvo::OM::Set** sets,
                                       double range[2], int* status) {
    return ConstructEdgeCurve(blend, faces, TagListsOf(setCount, sets), range, status);
}

int BlendEdgeCurve::ConstructEdgeCurve(tag_t blend, const tag_t faces[2], const std::vector<std::vector<tag_t>>& sets,
                                       double range[2]) {
    int status = 0;
    const int curve = ConstructEdgeCurve(blend, faces, sets, range, &status);
    if (status != 0) RaiseVirtualBlendError(status);
    return curve;
}

int BlendEdgeCurve::ConstructEdgeCurve(tag_t blend, const tag_t faces[2], int setCount, Orvo::OM::Set** sets,
                                       double range[2]) {
    return ConstructEdgeCurve(blend, faces, TagListsOf(setCount, sets), range);
}

int BlendEdgeCurve::ConstructEdgeCurve(tag_t blend, const int kernelFaces[2], double range[2]) {
    int n = 0;
    int* curves = nullptr;
    TK_INTERVAL_s* intervals = nullptr;
    if (TK_FACE_intersect_face(kernelFaces[0], kernelFaces[1], &n, &curves, &intervals) != TK_ERROR_no_errors)
        RaiseVirtualBlendError(kVirtualBlendNoIntersection);
    const int result = n == 1 ? curves[0] : KeepNearestCurve(blend, n, curves);
    TK_INTERVAL_s interval{};
    for (int i = 0; i < n; ++i)
        if (curves[i] == result) interval = intervals[i];
    TK_MEMORY_free(curves);
    TK_MEMORY_free(intervals);
    if (result == 0) RaiseVirtualBlendError(kVirtualBlendNoIntersection);
    range[0] = interval.value[0];
    range[1] = interval.value[1];
    return result;
}

void BlendEdgeCurve::GetKiCurveRange(tag_t blend, int curve, const double t[2], double ki[2], bool* swapped) {
    TK_CURVE_param_s param{};
    TK_CURVE_ask_param(curve, &param);
    const bool periodic = param.periodic == TK_PARAM_periodic_yes || param.periodic == TK_PARAM_periodic_closed;
    const auto toKi = [curve](double u) {
        double k = u;
        TK_CURVE_convert_parm_to_ki(curve, u, &k);
        return k;
    };
    const double k0 = toKi(t[0]), k1 = toKi(t[1]);
    if (!periodic) {
        ki[0] = k0;
        ki[1] = k1;
        if (ki[0] > ki[1] + kBlendTolerance) std::swap(ki[0], ki[1]);
        *swapped = std::fabs(ki[0] - k0) > kBlendTolerance;
        return;
    }
    const double p0 = param.interval.value[0];
    const double period = param.interval.value[1] - p0;
    if (std::fabs(std::fabs(t[1] - t[0]) - period) <= kBlendTolerance) {
        // The whole period: the interval as it stands.
        ki[0] = t[0];
        ki[1] = t[1];
        return;
    }
    // The middles of the two arcs between t0 and t1, kept within the period
    // [p0, p0 + P] wherever the period starts.
    const auto reduce = [p0, period](double u) { return u > p0 + period + kBlendTolerance ? u - period : u; };
    double a, b;
    if (t[1] <= t[0] + kBlendTolerance) {
        a = reduce(0.5 * (t[0] + t[1] + period));
        b = 0.5 * (t[0] + t[1]);
    } else {
        a = 0.5 * (t[0] + t[1]);
        b = reduce(0.5 * (t[0] + t[1] + period));
    }
    double mid[3];
    BlendMidPoint(blend, mid);
    TK_VECTOR_s pa[1], pb[1];
    TK_CURVE_eval(curve, a, 0, pa);
    TK_CURVE_eval(curve, b, 0, pb);
    const double m = Distance(pb[0].coord, mid) <= Distance(pa[0].coord, mid) + kBlendTolerance ? b : a;
    const double km = toKi(m);
    const bool outside = (km > k0 + kBlendTolerance && km > k1 + kBlendTolerance) ||
                         (km < k0 - kBlendTolerance && km < k1 - kBlendTolerance);
    // Outside the span of k0 and k1 the arc wraps through the seam: it runs
    // from the larger to the smaller.
    ki[0] = outside ? std::max(k0, k1) : std::min(k0, k1);
    ki[1] = outside ? std::min(k0, k1) : std::max(k0, k1);
    *swapped = std::fabs(ki[0] - k0) > kBlendTolerance;
}

void BlendEdgeCurve::UpdateCurveRange(int curve, const double t[2], tag_t newCurve, double out[2], bool* periodic) {
    CALC_CURVE_struct_s* evaluator = evcrvu(newCurve);
    EVC_scoped_curve owner{evaluator};
    *periodic = evaluator && evaluator->closure == 1;
    if (!evaluator || *periodic) return;
    TK_VECTOR_s p[1];
    TK_CURVE_eval(curve, t[0], 0, p);
    double factors[2];
    PART_ask_tv_scale_factors(newCurve, factors);
    const double start[3] = {p[0].coord[0] * factors[0], p[0].coord[1] * factors[0], p[0].coord[2] * factors[0]};
    const double s = evaluator->start, e = evaluator->start + evaluator->span;
    double atStart[3], atEnd[3];
    evcrve(evaluator, 0, s, atStart);
    evcrve(evaluator, 0, e, atEnd);
    const bool endNearer = Distance(atEnd, start) < Distance(atStart, start) - kBlendTolerance;
    out[0] = endNearer ? e : s;
    out[1] = endNearer ? s : e;
}

}  // namespace Orvo::WireFrame
