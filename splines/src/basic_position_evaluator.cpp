// The geometric operations of pole editing: moves of pole lists (translation,
// rotation, scales, projection), normals and polyline directions at a pole,
// pole index arithmetic of a grid, Greville parameters, evaluation, degree
// changes, knot multiplicities and the falloff of a drag.
#include <algorithm>
#include <cmath>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/fitting.h"
#include "calculus/rebuild_fix.h"
#include "calculus/surface.h"
#include "docutools/docutools.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "solidops/refit_manual.h"
#include "splines/ModlUtils_BasicPositionEvaluator.h"

namespace Orvo::ModlUtils {

namespace {

// Directions of a drag shorter than this are not unitised.
constexpr double kDragTolerance = 1e-10;
// Axes and neighbour legs shorter than this are not unitised.
constexpr double kAxisTolerance = 1e-5;
// A drag whose squared length is at or below this moves nothing.
constexpr double kNoDrag2 = 1e-20;
// Powers and radii at or below this in size count as none.
constexpr double kNoSize = 1e-10;
// Fairing weights at or below this in size leave their pole.
constexpr double kNoWeight = 1e-10;

// Room for n packed x, y, z triples from the host's memory manager; a negative n counts as 0. The
// methods that call it hand the block to their caller through *out, so the caller owns it.
double* NewList(int n) {
    return static_cast<double*>(SM_alloc(sizeof(double) * 3 * static_cast<std::size_t>(std::max(n, 0))));
}

// Leaves v as it was when it is too short to unitise, whereas Unit answers the zero vector. A
// caller that needs a true unit vector must therefore pass one longer than the tolerance.
void UnitInPlace(double v[3], double tolerance) {
    double length = 0.0, unit[3];
    if (VEC3_unitize(v, tolerance, &length, unit) != 0)
        for (int c = 0; c < 3; ++c) v[c] = unit[c];
}

void Unit(const double v[3], double tolerance, double out[3]) {
    double length = 0.0;
    if (VEC3_unitize(v, tolerance, &length, out) == 0) out[0] = out[1] = out[2] = 0.0;
}

}  // namespace

// ---- Moves of pole lists ------------------------------------------------------------------

// The caller's direction is normalised in place.
void BasicPositionEvaluator::EvaluateTranslateAlongVector(double direction[3], const double drag[3], int n,
                                                          const double* poles, double** out) {
    UnitInPlace(direction, kDragTolerance);
    // The signed length of the drag along the direction; any sideways part of the drag is dropped.
    // Direction (0, 0, 2) with drag (3, 4, 5) becomes (0, 0, 1) and d = 5, so each pole moves by
    // (0, 0, 5). The drag must not share storage with the direction, which has just been
    // overwritten.
    const double d = Math::Dot(drag, direction);
    *out = NewList(n);
    for (int i = 0; i < 3 * n; ++i) (*out)[i] = poles[i] + d * direction[i % 3];
}

// As EvaluateTranslateAlongVector, but each pole takes its own share of the move: with d = 4 a
// weight of 0.5 moves its pole by 2, and a negative weight moves it against the drag.
void BasicPositionEvaluator::EvaluateTranslateAlongVectorWithFairing(double direction[3], const double drag[3], int n,
                                                                     const double* weights, const double* poles,
                                                                     double** out) {
    UnitInPlace(direction, kDragTolerance);
    const double d = Math::Dot(drag, direction);
    *out = NewList(n);
    for (int i = 0; i < n; ++i) {
        // A negligible weight becomes exactly 0, so that its pole is not shifted by rounding
        // noise. A weight that is not a number fails the comparison and also counts as 0.
        const double w = std::fabs(weights[i]) > kNoWeight ? weights[i] : 0.0;
        for (int c = 0; c < 3; ++c) (*out)[3 * i + c] = poles[3 * i + c] + w * d * direction[c];
    }
}

// Moves the poles by the whole step from one point to the other. Equal points give a zero
// direction and d = 0, so the poles are copied unchanged.
void BasicPositionEvaluator::EvaluateTranslateOnPlane(const double from[3], const double to[3], int n,
                                                      const double* poles, double** out) {
    double v[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    // A copy is needed because the call normalises v in place. For a step of (3, 4, 0), v becomes
    // (0.6, 0.8, 0) and d = 5, which restores the full step; passing v as both arguments would
    // give d = 1.
    const double drag[3] = {v[0], v[1], v[2]};
    EvaluateTranslateAlongVector(v, drag, n, poles, out);
}

// Splits each pole's offset from the centre into a part along the axis, which stays, and a part
// across it, which turns right-handed about the axis. The split needs a unit axis, so the axis
// must be longer than kAxisTolerance. A quarter turn about z through the origin takes (2, 0, 5) to
// (0, 2, 5): o = 5, perp = (2, 0, 0), t = (0, 1, 0).
void BasicPositionEvaluator::EvaluateRotateOn3D(const double centre[3], const double axis[3], double degrees, int n,
                                                const double* poles, double** out) {
    double a[3] = {axis[0], axis[1], axis[2]};
    UnitInPlace(a, kAxisTolerance);
    const double angle = degrees * Math::kRadiansPerDegree;
    const double c = std::cos(angle), s = std::sin(angle);
    *out = NewList(n);
    for (int i = 0; i < n; ++i) {
        double r[3], perp[3], cross[3], t[3];
        for (int k = 0; k < 3; ++k) r[k] = poles[3 * i + k] - centre[k];
        const double o = Math::Dot(r, a);
        for (int k = 0; k < 3; ++k) perp[k] = r[k] - o * a[k];
        Math::Cross(a, perp, cross);
        // For a pole on the axis the cross product vanishes and t is zero, so the sine term drops
        // out and the pole stays where it is.
        Unit(cross, kAxisTolerance, t);
        const double len = Math::Norm(perp);
        for (int k = 0; k < 3; ++k) (*out)[3 * i + k] = c * perp[k] + len * s * t[k] + o * a[k] + centre[k];
    }
}

// Each coordinate is scaled about the centre by its own factor: 1 keeps it, 0 puts it at the
// centre's coordinate, and a negative factor mirrors it. With factor 3, centre 1 and pole 2 the
// result is 3 * 2 - 2 * 1 = 4.
void BasicPositionEvaluator::EvaluateScaleNonuniform(const double centre[3], const double factors[3], int n,
                                                     const double* poles, double** out) {
    *out = NewList(n);
    for (int i = 0; i < 3 * n; ++i) {
        const double f = factors[i % 3];
        (*out)[i] = f * poles[i] + (1.0 - f) * centre[i % 3];
    }
}

void BasicPositionEvaluator::EvaluateScale3D(const double centre[3], double f, int n, const double* poles,
                                             double** out) {
    *out = NewList(n);
    for (int i = 0; i < 3 * n; ++i) (*out)[i] = f * poles[i] + (1.0 - f) * centre[i % 3];
}

// Scales about the centre within the plane only; each pole keeps its height over the plane. In the
// plane z = 0 with centre (1, 0, 7) and f = 2, the pole (3, 0, 4) goes to (5, 0, 4).
void BasicPositionEvaluator::EvaluateScale2D(const double plane_point[3], const double orientation[9],
                                             const double centre[3], double f, int n, const double* poles,
                                             double** out) {
    // The third row of the orientation is the plane's normal; the two in-plane rows are not
    // needed.
    const double* normal = orientation + 6;
    int status = 0;
    double c[3];
    // The centre is projected too, so a centre off the plane has the same effect as its foot on
    // it.
    h635(centre, normal, plane_point, normal, &status, c);
    *out = NewList(n);
    for (int i = 0; i < n; ++i) {
        const double* p = poles + 3 * i;
        double q[3];
        h635(p, normal, plane_point, normal, &status, q);
        for (int k = 0; k < 3; ++k) {
            // g is the pole with its in-plane offset from the centre removed, at its own height.
            // Blending between g and the pole therefore changes the in-plane offset alone; in the
            // example above g = (1, 0, 4).
            const double g = p[k] - (q[k] - c[k]);
            (*out)[3 * i + k] = (1.0 - f) * g + f * p[k];
        }
    }
}

// Scales along one direction only. The fixed plane passes through the centre perpendicular to the
// direction, and distances across the direction are kept.
void BasicPositionEvaluator::EvaluateScale1D(const double direction[3], const double centre[3], double f, int n,
                                             const double* poles, double** out) {
    double d[3] = {direction[0], direction[1], direction[2]};
    UnitInPlace(d, kAxisTolerance);
    *out = NewList(n);
    for (int i = 0; i < n; ++i) {
        const double* p = poles + 3 * i;
        const double r[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        // Moving p by a along d puts it on the fixed plane. With d along x, centre (1, 0, 0) and
        // pole (3, 5, 0), a = -2 and the foot is (1, 5, 0); f = 0.5 then gives (2, 5, 0).
        const double a = -Math::Dot(d, r);
        for (int k = 0; k < 3; ++k) (*out)[3 * i + k] = f * p[k] + (1.0 - f) * (p[k] + a * d[k]);
    }
}

void BasicPositionEvaluator::ProjectPolesToPlane(const double plane_point[3], const double orientation[9], int n,
                                                 const double* poles, double** out) {
    const double* normal = orientation + 6;
    *out = NewList(n);
    for (int i = 0; i < n; ++i) {
        int status = 0;
        // The normal serves both as the projection direction and as the plane's normal, which
        // makes the projection perpendicular.
        h635(poles + 3 * i, normal, plane_point, normal, &status, *out + 3 * i);
    }
}

// The caller's direction is normalised in place.
void BasicPositionEvaluator::EvaluateTranslateAlongConstraint(double direction[3], double distance,
                                                              const double point[3], double out[3]) {
    UnitInPlace(direction, kDragTolerance);
    // The distance is signed and used as given, with no drag projected onto the direction. Each
    // coordinate is read before it is written, so point and out may be the same array.
    for (int k = 0; k < 3; ++k) out[k] = point[k] + distance * direction[k];
}

// ---- Pole grids -------------------------------------------------------------------------------

// Checked at every checking level: the index reads knot arrays.
void BasicPositionEvaluator::EvaluateIJIndx(int n_u, int n_v, int index, int* i, int* j) {
    // Poles are numbered with v running fastest, index = i * n_v + j: in a grid of 3 by 4, index 6
    // is i = 1, j = 2. The message arguments test n_v again because an empty grid also arrives
    // here and must not cause a division by zero.
    if (n_u < 1 || n_v < 1 || index < 0 || index >= n_u * n_v)
        ERROR_internal(__FILE__, __LINE__, "indx = %d, i = %d, j = %d, indx out of range (%d, %d)", index,
                       n_v > 0 ? index / n_v : 0, n_v > 0 ? index % n_v : 0, n_u, n_v);
    *i = index / n_v;
    *j = index % n_v;
}

void BasicPositionEvaluator::GetParmFromIndx(const BSURF_DATA* surface, const int index[2], double uv[2]) {
    // The null test comes first, since the other tests read the surface.
    if (!surface || index[0] < 0 || index[1] < 0 || index[0] >= surface->num_poles_u ||
        index[1] >= surface->num_poles_v)
        ERROR_internal(__FILE__, __LINE__, "parameter not in range");
    // A pole has no parameter of its own; its Greville abscissa, the mean of degree consecutive
    // knots, stands for it. On a cubic with knots 0, 0, 0, 0, 1, 1, 1, 1, pole 1 lies at (0 + 0 +
    // 1) / 3.
    uv[0] = BCEV_calc_ith_Greville_abscissa(index[0], surface->num_poles_u, surface->order_u, surface->knots_u);
    uv[1] = BCEV_calc_ith_Greville_abscissa(index[1], surface->num_poles_v, surface->order_v, surface->knots_v);
}

// Lists the indices of one line of the grid: kind 0 runs through u at column j, kind 1 through v
// at row i. In a grid of 3 by 4, kind 0 with j = 1 gives 1, 5, 9 and kind 1 with i = 2 gives 8, 9,
// 10, 11. The indices i and j are not tested here and must lie in the grid. The caller owns the
// list.
void BasicPositionEvaluator::AskPoleIndexByUV(const int size[2], int i, int j, int kind, int* count, int** indices) {
    *count = 0;
    *indices = nullptr;
    const int n_u = size[0], n_v = size[1];
    // The outputs are already 0 and null here, so an unknown kind or an empty grid answers an
    // empty list.
    if ((kind != 0 && kind != 1) || n_u < 1 || n_v < 1) return;
    *count = kind == 0 ? n_u : n_v;
    *indices = static_cast<int*>(SM_alloc(sizeof(int) * *count));
    for (int k = 0; k < *count; ++k) (*indices)[k] = kind == 0 ? j + k * n_v : k + i * n_v;
}

// ---- Evaluation -------------------------------------------------------------------------------

void BasicPositionEvaluator::GetSurfaceNormal(const BSURF_DATA* surface, const double uv[2], double normal[3]) {
    // Zeroed first, so the result is the zero vector if the evaluator writes no normal.
    SRF_VALUE value{};
    ev4300(surface, SRF_REQ_NORMAL, uv, &value);
    for (int k = 0; k < 3; ++k) normal[k] = value.normal[k];
}

// The mode selects only what is copied: 0 the position (3 values), 1 the two first derivatives, u
// before v (6 values). Any other mode leaves values alone, and the normal is optional in each
// case.
void BasicPositionEvaluator::BSGetPointAtParam(const BSURF_DATA* surface, int mode, const double uv[2], double* values,
                                               double* normal) {
    constexpr int kPositionFirstAndNormal = 1028;
    SRF_VALUE value{};
    ev4300(surface, kPositionFirstAndNormal, uv, &value);
    if (mode == 0) std::copy(value.position, value.position + 3, values);
    if (mode == 1) {
        std::copy(value.su, value.su + 3, values);
        std::copy(value.sv, value.sv + 3, values + 3);
    }
    if (normal) std::copy(value.normal, value.normal + 3, normal);
}

// The values come as triples, the point first and then each derivative, so the array needs 3 *
// (derivatives + 1) places. Without a curve or a B-curve record it is left untouched.
void BasicPositionEvaluator::BCGetPointAtParam(CALC_CURVE_struct_s* curve, int derivatives, double t, double* values) {
    BCURVE_DATA* record = curve ? EVC_ask_bcurve_data(curve) : nullptr;
    if (record) ev0900(record, derivatives, t, values);
}

// Goes from pole index to grid position, to Greville parameters, to the surface normal there, and
// then turns it to the face's side. The size must be the surface's own pole counts, because
// size[1] decides how the index splits: index 6 is (1, 2) with 4 columns but (2, 0) with 3.
void BasicPositionEvaluator::EvaluateNormalDirectionForBsrf(tag_t face, const BSURF_DATA* surface, const int size[2],
                                                            int index, double normal[3]) {
    // This exit leaves the caller's normal as it was; it is zeroed only after the test.
    if (face == NULL_TAG || !surface) return;
    normal[0] = normal[1] = normal[2] = 0.0;
    int ij[2];
    EvaluateIJIndx(size[0], size[1], index, &ij[0], &ij[1]);
    double uv[2];
    GetParmFromIndx(surface, ij, uv);
    GetSurfaceNormal(surface, uv, normal);
    double point[3], faceNormal[3];
    int reversed = 0;
    // The surface normal ignores the face's sense, so it is flipped for a reversed face. If the
    // query fails, the surface's own normal stands. The midpoint and its normal are not used.
    if (PX_ask_face_normal_at_midpoint(face, point, faceNormal, &reversed) == 0 && reversed)
        for (int k = 0; k < 3; ++k) normal[k] = -normal[k];
}

// Gives the principal normal at the pole's Greville parameter, and falls back to the curve's plane
// and then to some perpendicular of the tangent where the curve does not bend. A null curve leaves
// the direction untouched; a missing record, a bad index, a failed evaluation or a vanishing first
// derivative gives zero.
void BasicPositionEvaluator::EvaluateNormalDirectionForBcrv(CALC_CURVE_struct_s* curve, int index,
                                                            double direction[3]) {
    if (!curve) return;
    direction[0] = direction[1] = direction[2] = 0.0;
    BCURVE_DATA* record = EVC_ask_bcurve_data(curve);
    if (!record || index < 0 || index >= record->pole_count) return;
    const double t = BCEV_calc_ith_Greville_abscissa(record, index);
    double d[9];
    if (ev0900(record, 2, t, d) != 0) return;
    const double* d1 = d + 3;
    const double* d2 = d + 6;
    const double speed = Math::Norm(d1);
    // Written as a negated comparison so that a speed that is not a number also leaves here,
    // before the division.
    if (!(speed > kNoSize)) return;
    const double T[3] = {d1[0] / speed, d1[1] / speed, d1[2] / speed};
    if (Math::Norm(d2) > kNoSize) {
        double b[3];
        Math::Cross(d1, d2, b);
        const double lb = Math::Norm(b);
        if (lb > kNoSize) {
            const double B[3] = {b[0] / lb, b[1] / lb, b[2] / lb};
            // B x T is the unit vector across the tangent on the side to which the second
            // derivative points. With d1 = (2, 0, 0) and d2 = (1, 3, 0), B = (0, 0, 1) and the
            // direction is (0, 1, 0). When d1 and d2 are parallel there is no B, and control drops
            // to the perpendicular at the end without trying the curve's plane.
            Math::Cross(B, T, direction);
            return;
        }
    } else {
        double range[2];
        evcrvp(curve, range);
        int kind = 0;
        double centre[3], axes[9], extents[3];
        if (BoxCurve(curve, range, &kind, centre, axes, extents) == 0 && kind >= 1 && kind <= 3) {
            double n[3], p[3];
            if (CRV_PROPS_calc_plane_of_curve(curve, n, p) == 0) {
                // With no second derivative, the curve's plane still fixes a direction: the one in
                // that plane across the tangent. A result too short to use is replaced by the
                // perpendicular below.
                Math::Cross(n, T, direction);
                if (Math::Norm(direction) > kNoSize) return;
            }
        }
    }
    VEC3_ask_perpendicular(T, direction);
}

// Kinds 0 and 1 look to the previous and next row, 2 and 3 to the previous and
// next column; any other kind to pole 0. A row (column) of one pole has no
// neighbour: the direction is zero.
void BasicPositionEvaluator::EvaluatePolylineDirectionForBsrf(const double* poles, const int size[2], int index,
                                                              int kind, double out[3], bool periodic_u,
                                                              bool periodic_v) {
    out[0] = out[1] = out[2] = 0.0;
    const int n_u = size[0], n_v = size[1];
    int i = 0, j = 0;
    // Raises for an index outside the grid, whereas the curve form answers a zero direction.
    EvaluateIJIndx(n_u, n_v, index, &i, &j);
    const double* p = poles + 3 * index;
    double leg[3];
    if (kind == 0 || kind == 1 || kind == 2 || kind == 3) {
        const bool rows = kind <= 1;
        const int n = rows ? n_u : n_v, x = rows ? i : j;
        const bool periodic = rows ? periodic_u : periodic_v;
        if (n < 2) return;
        const int step = (kind == 0 || kind == 2) ? -1 : 1;
        int y = x + step;
        bool fromInner = false;
        if (y < 0 || y >= n) {
            if (periodic) {
                // n is added first because the remainder of a negative number is negative in C++:
                // with n = 5, -1 wraps to 4 and 5 wraps to 0.
                y = (y + n) % n;
            } else {
                // Past an open end the last leg is carried on outwards. At x = 0 looking back, the
                // neighbour is pole 1 and the leg is p0 - p1, so the direction still points away
                // from the grid.
                y = x == 0 ? 1 : n - 2;  // from the inner neighbour to the pole
                fromInner = true;
            }
        }
        const int other = rows ? y * n_v + j : i * n_v + y;
        const double* q = poles + 3 * other;
        for (int c = 0; c < 3; ++c) leg[c] = fromInner ? p[c] - q[c] : q[c] - p[c];
    } else {
        // At pole 0 itself this leg is zero, and so is the result.
        for (int c = 0; c < 3; ++c) leg[c] = poles[c] - p[c];
    }
    // Neighbours closer together than kAxisTolerance also give the zero direction.
    Unit(leg, kAxisTolerance, out);
}

// The surface rule on a single list of poles. Kinds 0 and 2 both look back and 1 and 3 both look
// forward, so the surface's kinds can be passed unchanged.
void BasicPositionEvaluator::EvaluatePolylineDirectionForBcrv(const double* poles, int n, int index, int kind,
                                                              double out[3], bool periodic) {
    out[0] = out[1] = out[2] = 0.0;
    if (n < 2 || index < 0 || index >= n) return;
    const double* p = poles + 3 * index;
    double leg[3];
    if (kind >= 0 && kind <= 3) {
        const int step = (kind == 0 || kind == 2) ? -1 : 1;
        int y = index + step;
        bool fromInner = false;
        if (y < 0 || y >= n) {
            if (periodic) {
                y = (y + n) % n;
            } else {
                // With 5 poles, looking forward from pole 4 takes pole 3 and the leg p4 - p3,
                // which continues the polyline beyond its end.
                y = index == 0 ? 1 : n - 2;
                fromInner = true;
            }
        }
        const double* q = poles + 3 * y;
        for (int c = 0; c < 3; ++c) leg[c] = fromInner ? p[c] - q[c] : q[c] - p[c];
    } else {
        for (int c = 0; c < 3; ++c) leg[c] = poles[c] - p[c];
    }
    Unit(leg, kAxisTolerance, out);
}

// ---- Records ----------------------------------------------------------------------------------

BSURF_DATA* BasicPositionEvaluator::ChangeDegreeToSurface(const BSURF_DATA* surface, const int degrees[2],
                                                          int* status) {
    // The surface routine takes orders, one more than the degrees (a cubic has order 4); the curve
    // routine below is given the degree itself.
    const int orders[2] = {degrees[0] + 1, degrees[1] + 1};
    BSURF_DATA* raised = em4350(surface, orders, status);
    return *status == 0 ? raised : nullptr;
}

BCURVE_DATA* BasicPositionEvaluator::ChangeDegreeToCurve(const BCURVE_DATA* curve, int degree, int* status) {
    BCURVE_DATA* raised = em0950(curve, degree, status);
    return *status == 0 ? raised : nullptr;
}

// Refits the surface to the degrees in first and the segment counts in second, each as u then v.
// The record is answered only with status 0.
BSURF_DATA* BasicPositionEvaluator::ChangePatchToSurface(const BSURF_DATA* surface, const int first[2],
                                                         const int second[2], int* status) {
    constexpr int kRefitVersion = 90;
    REFIT_CORE_data_t setup{};
    setup.degree_u = first[0];
    setup.segments_u = second[0];
    setup.degree_v = first[1];
    setup.segments_v = second[1];
    for (int& flag : setup.flags) flag = 1;
    setup.version = kRefitVersion;
    const int passes[2] = {1, 1};
    BSURF_DATA* refitted = nullptr;
    *status = REFITSRF_manual(1, surface, &setup, passes, &refitted);
    return *status == 0 ? refitted : nullptr;
}

BCURVE_DATA* BasicPositionEvaluator::ChangePatchToCurve(CALC_CURVE_struct_s* curve, int degree, int segments,
                                                        int* status) {
    constexpr int kLowestFitVersion = 90;
    const BSRF_crvfit_version_scope scope;
    int version = 0;
    BSRF_crvfit_qur_vers(&version);
    // Raises the fitting version to the lowest one this rebuild accepts and keeps a higher one: 85
    // becomes 90, 120 stays. It must happen before the rebuild call.
    if (version < kLowestFitVersion) BSRF_crvfit_version(kLowestFitVersion);
    return bc_rebuild_fix_a_curve(curve, degree, segments, srfc1.distance_tolerance, status);
}

// Direction 1 asks the u knots and 2 the v knots; any other value answers 1 without reading the
// surface.
void BasicPositionEvaluator::BsurfGetMultiplicity(const BSURF_DATA* surface, int direction, int* multiplicity) {
    if (direction == 1)
        *multiplicity = BCEV_ask_max_multiplicity(surface->num_knots_u, surface->knots_u, surface->order_u - 1,
                                                  surface->closure_u);
    else if (direction == 2)
        *multiplicity = BCEV_ask_max_multiplicity(surface->num_knots_v, surface->knots_v, surface->order_v - 1,
                                                  surface->closure_v);
    else
        *multiplicity = 1;
}

// The curve record is asked for its knot count as poles plus order: a cubic with 7 poles has 11
// knots.
void BasicPositionEvaluator::BcrvGetMultiplicity(const BCURVE_DATA* curve, int* multiplicity) {
    *multiplicity = BCEV_ask_max_multiplicity(curve->pole_count + curve->order, curve->knots, curve->order - 1,
                                              curve->closure);
}

// ---- Falloff ----------------------------------------------------------------------------------

void BasicPositionEvaluator::GetFalloffData(const double centre[3], int n, const int*, const double* points,
                                            double* largest, double* distances) {
    *largest = 0.0;
    // The distances array must have room for n values. With no points the largest distance stays
    // 0.
    for (int i = 0; i < n; ++i) {
        distances[i] = Math::Distance(points + 3 * i, centre);
        *largest = std::max(*largest, distances[i]);
    }
}

// A pole beyond the radius does not move (0), rather than against the drag;
// a power of 0 takes the linear form, the limit of the exponential one.
double BasicPositionEvaluator::ComputeFalloffScale(int kind, double p, double r, double d) {
    // Without a usable radius there is no falloff, and the pole follows the drag in full.
    if (!(std::fabs(r) > kNoSize)) return 1.0;
    // For a positive radius the share falls from 1 at the centre to 0 at the radius, and the sign
    // of d does not matter: r = 10 and d = -4 give 0.6.
    const double share = std::max((r - std::fabs(d)) / r, 0.0);
    if (kind == 0 || std::fabs(p) <= kNoSize) return share;
    // The curve still runs from 0 to 1, but a positive power bends it below the linear share and a
    // negative one above it. At share 0.5, p = 2 gives (2 - 1) / (4 - 1) = 1/3 and p = -2 gives
    // 2/3. A power of 0 would divide 0 by 0, hence the linear branch above.
    return (std::exp2(p * share) - 1.0) / (std::exp2(p) - 1.0);
}

// A zero drag gives (0, 0, 0), not the origin; the caller's direction is
// normalised in place.
void BasicPositionEvaluator::EvaluateFalloff(double power, double radius, double distance, double direction[3],
                                             const double drag[3], const double origin[3], double out[3]) {
    // On this path the direction is not normalised.
    if (!(Math::Dot(drag, drag) > kNoDrag2)) {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    const int kind = std::fabs(power) > kNoSize ? 1 : 0;
    const double scale = ComputeFalloffScale(kind, power, radius, distance);
    UnitInPlace(direction, kDragTolerance);
    double length = Math::Norm(drag);
    // The drag's whole length is used, and the direction supplies only the sign, unlike the
    // projection in EvaluateTranslateAlongVector. Drag (3, 4, 0) along (1, 0, 0) with scale 0.5
    // moves the point by 2.5, not 1.5. A drag square to the direction counts as positive.
    if (Math::Dot(direction, drag) < 0.0) length = -length;
    for (int k = 0; k < 3; ++k) out[k] = origin[k] + length * scale * direction[k];
}

}  // namespace Orvo::ModlUtils
