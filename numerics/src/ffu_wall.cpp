// Walls of the surface fits: sewing a body's faces into one sheet, the nearest
// wall point with its derivatives and the on-wall decision, plane-section and
// normal curvatures, and relative deviations of curvatures.
#include "numerics/ffu_wall.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "numerics/ffu_version.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "solidshape/secsrf.h"
#include "tvkernel/tvkernel.h"

namespace {

namespace M = Orvo::Math;
using M::Vector3;

constexpr int kFailed = 2;

// A failed sewing is tried again at this tolerance (part units).
constexpr double kRetrySewTolerance = 0.001;

// On-wall rules. From fitting version 62 a wall point counts as reached within
// kOnWallDistance; before it, within kNearWallDistance, or farther when the
// offset runs along the wall normal within one degree. Both distances are
// part lengths as the fitting versions fixed them.
constexpr int kDistanceRuleVersion = 62;
constexpr double kOnWallDistance = 0.01;
constexpr double kNearWallDistance = 0.001;
constexpr double kOnWallAngle = 0.017453292519943295;
// Segment-data walls of fitting versions 60 and 61 are always reached.
constexpr int kSegDataAlwaysOnFirst = 60, kSegDataAlwaysOnLast = 61;

// Relative deviations: a mean below this is no curvature; vectors this long
// are unbounded, and differences this long are scaled down before squaring.
constexpr double kMeanFloor = 1e-10;
constexpr double kHugeVector = 1e19;
constexpr double kHugeScale = 0.001;
constexpr double kUnboundedDeviation = 2.0;

// Evaluation request of the normal curvature: position, first and second
// derivatives and the unit normal.
constexpr int kCurvatureRequest = 63;

// The faces of a kernel body, given back on every path.
class Faces {
public:
    explicit Faces(int body) {
        if (TK_BODY_ask_faces(body, &m_count, &m_faces) != TK_ERROR_no_errors) m_count = 0;
    }
    ~Faces() { TK_MEMORY_free(m_faces); }
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
    int count() const { return m_count; }
    const int* tags() const { return m_faces; }

private:
    int m_count = 0;
    int* m_faces = nullptr;
};

int near_request(int mode) { return mode == 1 ? BSRF_NEAR_DERIVATIVES : BSRF_NEAR_ALL; }

void copy3(double* to, const double* from) { std::memcpy(to, from, 3 * sizeof(double)); }

// Copies the near-point buffer into the evaluation record as the mode asks;
// true when the mode goes on to the normal and the on-wall rule. A mode other
// than 0 and 1 copies nothing, which `call` says.
bool take_buffer(const BSRF_near_point_s& b, int mode, SRF_VALUE* v, const char* call) {
    if (mode == 1) {
        copy3(v->su, b.su);
        copy3(v->sv, b.sv);
        copy3(v->suu, b.d2[0]);
        copy3(v->svv, b.d2[1]);
        return false;
    }
    if (mode != 0) return RDEBUG_REFUSE(false, call, "mode %d neither 0 nor 1: nothing evaluated", mode);
    copy3(v->position, b.position);
    copy3(v->su, b.su);
    copy3(v->sv, b.sv);
    copy3(v->suu, b.d2[0]);
    copy3(v->suv, b.d2[1]);
    copy3(v->svv, b.d2[2]);
    copy3(v->suuu, b.d3[0]);
    copy3(v->suuv, b.d3[1]);
    copy3(v->suvv, b.d3[2]);
    copy3(v->svvv, b.d3[3]);
    copy3(v->raw_normal, b.raw_normal);
    return true;
}

// Mode 0 after the buffer: the unit normal and whether `point` lies on the wall.
void finish_full_evaluation(const double point[3], SRF_VALUE* v, int* on_wall) {
    const double length = M::Norm(v->raw_normal);
    for (int c = 0; c < 3; ++c) v->normal[c] = length > EQ_ask_number_tolerance() ? v->raw_normal[c] / length : 0.0;
    double offset[3];
    for (int c = 0; c < 3; ++c) offset[c] = point[c] - v->position[c];
    const double distance = M::Norm(offset);
    if (Orvo::Numerics::FittingVersion() >= kDistanceRuleVersion) {
        if (distance > kOnWallDistance) *on_wall = 0;
        return;
    }
    if (distance <= kNearWallDistance) return;
    double across[3];
    M::Cross(v->normal, offset, across);
    const double angle = std::asin(std::clamp(M::Norm(across) / distance, -1.0, 1.0));
    if (angle > kOnWallAngle) *on_wall = 0;
}

}  // namespace

int FFU_regenerate_wall(int body, double tolerance, int* sheet) {
    if (sheet) *sheet = 0;
    if (body == 0) return 0;
    if (!sheet) return RDEBUG_REFUSE(kFailed, __func__, "no sheet output");
    Faces faces(body);
    if (faces.count() < 1) return RDEBUG_REFUSE(kFailed, __func__, "body %d has no faces", body);
    int made = 0, sheets = 0;
    if (SECSRF__mk_sewed_sheet(faces.count(), faces.tags(), tolerance, &made, &sheets) != 0 || made == 0) {
        made = 0;
        if (SECSRF__mk_sewed_sheet(faces.count(), faces.tags(), kRetrySewTolerance, &made, &sheets) != 0 || made == 0)
            return RDEBUG_REFUSE(kFailed, __func__, "faces of body %d not sewn at %g nor at %g", body, tolerance,
                                 kRetrySewTolerance);
    }
    *sheet = made;
    return 0;
}

int FFU_evaluate_from_wall(int body, double point[3], int mode, SRF_VALUE* value, int* on_wall) {
    if (!point || !value || !on_wall) return RDEBUG_REFUSE(kFailed, __func__, "no point, value or on-wall output");
    Faces faces(body);
    if (faces.count() < 1) return RDEBUG_REFUSE(kFailed, __func__, "body %d has no faces", body);
    *on_wall = 1;
    BSRF_near_point_s buffer;
    // A wall point that cannot be found is a failure, not a point at the origin.
    if (BSRF__get_near_nor(point, faces.count(), faces.tags(), near_request(mode), &buffer) != 0)
        return RDEBUG_REFUSE(kFailed, __func__, "no near point on the %d faces of body %d", faces.count(), body);
    if (take_buffer(buffer, mode, value, __func__)) finish_full_evaluation(point, value, on_wall);
    return 0;
}

int FFU_evaluate_from_seg_data_wall(BSRF_seg_data_t* wall, int count, double parameter, double point[3], int mode,
                                    SRF_VALUE* value, int* on_wall) {
    if (!point || !value || !on_wall) return RDEBUG_REFUSE(kFailed, __func__, "no point, value or on-wall output");
    *on_wall = 1;
    BSRF_near_point_s buffer;
    int error = 0;
    BSRF_get_near_nor_w_seg_data(point, count, parameter, wall, near_request(mode), &buffer, &error);
    if (error != 0) return RDEBUG_REFUSE(kFailed, __func__, "no near point on the wall data (%d)", error);
    if (take_buffer(buffer, mode, value, __func__)) {
        finish_full_evaluation(point, value, on_wall);
        const int version = Orvo::Numerics::FittingVersion();
        if (version >= kSegDataAlwaysOnFirst && version <= kSegDataAlwaysOnLast) *on_wall = 1;
    }
    return 0;
}

int FFU_plane_cut_curvature_at_value(SRF_VALUE value, Vector3 plane_normal, Vector3* curvature) {
    if (!curvature) return RDEBUG_REFUSE(kFailed, __func__, "no curvature output");
    const double e = EQ_ask_length_tolerance();
    const double* N = value.normal;
    const double* m = plane_normal.data();
    // The section's tangent lies in the tangent plane and in the cutting plane.
    double T[3];
    M::Cross(N, m, T);
    const double lt = M::Norm(T);
    if (lt <= e) return RDEBUG_REFUSE(kFailed, __func__, "plane normal along the surface normal (sine %g)", lt);
    for (double& c : T) c /= lt;
    // Su and Sv scaled to at most unit length, so that the Gram determinant
    // measures their angle rather than their size.
    const double largest = std::max(M::Norm(value.su), M::Norm(value.sv));
    const double scale = largest > e ? 1.0 / largest : 1.0;
    double a[3], b[3];
    for (int c = 0; c < 3; ++c) a[c] = scale * value.su[c], b[c] = scale * value.sv[c];
    const double aa = M::Dot(a, a), ab = M::Dot(a, b), bb = M::Dot(b, b);
    const double gram = aa * bb - ab * ab;
    if (gram <= e) return RDEBUG_REFUSE(kFailed, __func__, "Su and Sv parallel (Gram determinant %g)", gram);
    const double nm = M::Dot(N, m);
    const double sine2 = 1.0 - nm * nm;
    if (std::fabs(sine2) <= e)
        return RDEBUG_REFUSE(kFailed, __func__, "plane normal along the surface normal (sine squared %g)", sine2);
    // T = du Su + dv Sv by the normal equations in the scaled basis.
    const double ta = M::Dot(T, a), tb = M::Dot(T, b);
    const double du = scale * (bb * ta - ab * tb) / gram, dv = scale * (aa * tb - ab * ta) / gram;
    double second[3];
    for (int c = 0; c < 3; ++c)
        second[c] = du * du * value.suu[c] + 2 * du * dv * value.suv[c] + dv * dv * value.svv[c];
    // Meusnier: the section's curvature vector has the normal curvature kn as
    // its component along N, and lies in the cutting plane.
    const double kn = M::Dot(second, N);
    const double f = kn / sine2;
    for (int c = 0; c < 3; ++c) curvature->data()[c] = f * (N[c] - nm * m[c]);
    return 0;
}

int FFU_compute_plane_cut_wall_curvature(int body, double point[3], Vector3 plane_normal, Vector3* curvature,
                                         int* on_wall) {
    double unit[3], length = 0.0;
    if (!curvature || !on_wall) return RDEBUG_REFUSE(kFailed, __func__, "no curvature or on-wall output");
    if (!(M::Norm(plane_normal.data()) > EQ_ask_length_tolerance()))
        return RDEBUG_REFUSE(kFailed, __func__, "plane normal of length %g", M::Norm(plane_normal.data()));
    VEC3_unitize(plane_normal.data(), EQ_ask_length_tolerance(), &length, unit);
    SRF_VALUE value{};
    if (FFU_evaluate_from_wall(body, point, 0, &value, on_wall) != 0)
        return RDEBUG_REFUSE(kFailed, __func__, "point not evaluated on the wall of body %d", body);
    return FFU_plane_cut_curvature_at_value(value, Vector3{unit[0], unit[1], unit[2]}, curvature);
}

int FFU_compute_normal_curvature(SURF* surface, double u, double v, int body, double point[3], double direction[3],
                                 double* curvature, int* on_wall) {
    if (!curvature || !direction) return RDEBUG_REFUSE(kFailed, __func__, "no curvature output or direction");
    SRF_VALUE value{};
    if (surface) {
        const double uv[2] = {u, v};
        if (evsrfe(surface, kCurvatureRequest, uv, &value) != 0)
            return RDEBUG_REFUSE(kFailed, __func__, "surface not evaluated at (%g, %g)", u, v);
    } else {
        if (body == 0 || !point || !on_wall)
            return RDEBUG_REFUSE(kFailed, __func__, "no surface, and no body, point or on-wall output");
        if (FFU_evaluate_from_wall(body, point, 0, &value, on_wall) != 0)
            return RDEBUG_REFUSE(kFailed, __func__, "point not evaluated on the wall of body %d", body);
    }
    // DGEOM_srf_normal_curvature says which condition failed.
    if (DGEOM_srf_normal_curvature(value.su, value.sv, value.suu, value.suv, value.svv, value.normal, direction,
                                   curvature) != 0)
        return RDEBUG_REFUSE(kFailed, __func__, "no normal curvature at the point");
    return 0;
}

double FFU_compute_relative_G2G3_deviation(double a, double b, double tolerance) {
    const double mean = 0.5 * (std::fabs(a) + std::fabs(b));
    if (mean < std::max(tolerance, kMeanFloor)) return 0.0;
    return std::fabs(std::fabs(a) - std::fabs(b)) / mean;
}

double FFU_compute_relative_G2G3_deviation_vectors(double a[3], double b[3], double tolerance) {
    tolerance = std::max(tolerance, kMeanFloor);
    const double la = VEC3_mag(a), lb = VEC3_mag(b);
    if (la >= kHugeVector || lb >= kHugeVector) return kUnboundedDeviation;
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = a[c] - b[c];
    double ld = VEC3_mag(d);
    if (ld < tolerance) return 0.0;
    double back = 1.0;
    if (ld >= kHugeVector) {
        for (double& c : d) c *= kHugeScale;
        ld = VEC3_mag(d);
        back = 1.0 / kHugeScale;
    }
    const double mean = 0.5 * (la + lb);
    return mean >= tolerance ? back * ld / mean : 0.0;
}
