// The general spline's working object: proportional update of its plain points,
// plane follow of plain points, the cached constraint plane and the projection
// of points and directions into the plane.
#include "splines/bcurve_general_support.h"

#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "docu/es.h"
#include "docu/so.h"
#include "frames/dirr.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/proportional_deformers.h"
#include "splines/spline_errors.h"

namespace {

// The plane has not moved when its origin moved by a squared distance of at most
// this and its axes by at most the matrix tolerance; cached values this small
// are no cache.
constexpr double kOriginMoved2 = 1e-20;
constexpr double kNothingCached = 1e-10;
// Points closer to the plane than the distance tolerance plus this lie in it.
constexpr double kPlaneSlack = 1e-10;
// h635's status when the line meets the plane.
constexpr int kProjected = 2;

}  // namespace

namespace Orvo::ModlCurve {

// A null definition gives the object of the default constructor.
BCurveGeneral::BCurveGeneral(BCURVE_general_parms* parms)
    : m_parms(parms),
      m_distanceTolerance(parms ? parms->GetDistanceTolerance() : 0.0),
      m_angleTolerance(parms ? parms->GetAngleTolerance() : 0.0) {}

BCurveGeneral::BCurveGeneral(double distanceTolerance, double angleTolerance)
    : m_distanceTolerance(distanceTolerance), m_angleTolerance(angleTolerance) {}

// Without a definition there is no plane: every plane step does nothing.
tag_t BCurveGeneral::ConstraintPlane() const { return m_parms ? m_parms->GetConstraintPlane() : NULL_TAG; }

void BCurveGeneral::Plane(Math::Point3& origin, Math::Vector3& normal) const {
    const tag_t plane = m_parms->GetConstraintPlane();
    ES_ask_csys_origin(plane, origin.data());
    double m[9];
    ES_ask_matrix_values_of_entity(plane, m);
    normal = {m[6], m[7], m[8]};
}

bool BCurveGeneral::CanDeform() const {
    return m_parms && !m_parms->IsProportionalUpdateLocked() && m_parms->CanUpdateProportionally() &&
           m_parms->GetReferenceCache() != nullptr;
}

void BCurveGeneral::DeformPoints() const {
    if (!CanDeform()) return;
    std::vector<Math::Point3> old, now;
    m_parms->GetReferenceCache()->GetPoints(old);
    SplineCache::Get3DPoints(m_parms, now);
    if (old.size() != now.size()) ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Possible data corruption");
    ModlUtils::VectorSystemDeformer system;
    for (std::size_t i = 0; i < old.size(); ++i) {
        ModlUtils::VectorSystemElement e;
        ModlUtils::VectorSystemDeformer::InitializeElement(e);
        e.oldPosition = old[i];
        e.newPosition = e.deformedPosition = now[i];
        e.isAssociative = SO_is_so(m_parms->GetNthPoss(static_cast<int>(i)));
        system.PushElement(e);
    }
    system.SetIsClosedLoop(m_parms->GetPeriodic() != 0);
    system.DeformPoints();
    for (int i = 0; i < system.GetNumberOfElements(); ++i) {
        const ModlUtils::VectorSystemElement& e = system.GetElement(i);
        if (!e.isAssociative) POINT_set_coordinates(m_parms->GetNthPoss(i), e.deformedPosition);
    }
}

void BCurveGeneral::CacheConstraintPlane() const {
    if (!m_parms) return;
    double values[12] = {};
    const tag_t plane = m_parms->GetConstraintPlane();
    if (plane != NULL_TAG) {
        ES_ask_csys_origin(plane, values);
        ES_ask_matrix_values_of_entity(plane, values + 3);
    }
    m_parms->SetPreviousConstraintPlane(values);
}

bool BCurveGeneral::ComposeTransformationMatrix(MTX4_s* out) const {
    double cached[12];
    m_parms->GetPreviousConstraintPlane(cached);
    bool anything = false;
    for (double v : cached) anything = anything || std::fabs(v) > kNothingCached;
    if (!anything) return false;
    Math::Point3 origin;
    double m[9];
    const tag_t plane = m_parms->GetConstraintPlane();
    ES_ask_csys_origin(plane, origin.data());
    ES_ask_matrix_values_of_entity(plane, m);
    MTX3_s before, now;
    for (int k = 0; k < 9; ++k) {
        before.m[k] = cached[3 + k];
        now.m[k] = m[k];
    }
    if (Math::Distance2(cached, origin.data()) <= kOriginMoved2 &&
        MTX3_is_equal(&before, &now, Numera::kMatrixTolerance))
        return false;
    MTX4_csys_to_csys(cached, cached + 3, cached + 6, origin.data(), m, m + 3, out);
    return true;
}

void BCurveGeneral::TransformDumbPoints() const {
    MTX4_s M;
    if (ConstraintPlane() == NULL_TAG || !ComposeTransformationMatrix(&M)) return;
    for (int i = 0; i < m_parms->GetNumberOfPoss(); ++i) {
        const tag_t point = m_parms->GetNthPoss(i);
        if (SO_is_so(point)) continue;
        Math::Point3 p;
        ES_ask_coordinates_of_point(point, p.data());
        MTX4_transform_point(&M, p.data(), p.data());
        POINT_set_coordinates(point, p);
    }
}

// The frame F (columns X, Y, Z and the origin) moved by T: T F, which is
// MTX4_multiply(F, T) ("F, then T"); then made orthonormal again.
void BCurveGeneral::TransformPreviousConstraintPlane(const double transform[16]) const {
    if (!m_parms) return;
    double cached[12];
    m_parms->GetPreviousConstraintPlane(cached);
    MTX4_s F{}, T;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) F.m[4 * r + c] = cached[3 + 3 * c + r];
    for (int r = 0; r < 3; ++r) F.m[4 * r + 3] = cached[r];
    F.m[15] = 1.0;
    for (int k = 0; k < 16; ++k) T.m[k] = transform[k];
    MTX4_multiply(&F, &T, &F);
    MTX4_ortho_normalize(&F);
    for (int r = 0; r < 3; ++r) cached[r] = F.m[4 * r + 3];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) cached[3 + 3 * c + r] = F.m[4 * r + c];
    m_parms->SetPreviousConstraintPlane(cached);
}

bool BCurveGeneral::IsPointInPlane(tag_t point, const Math::Point3& origin, const Math::Vector3& normal) const {
    double p[3], projection[3];
    ES_ask_coordinates_of_point(point, p);
    int status = 0;
    h635(p, normal.data(), origin.data(), normal.data(), &status, projection);
    if (status != kProjected) return false;
    return Math::Distance(p, projection) < m_distanceTolerance + kPlaneSlack;
}

// Projected along the normal; a smart point loses its definition and becomes a
// plain point at the projection.
bool BCurveGeneral::PlanarizePoint(tag_t point, const Math::Point3& origin, const Math::Vector3& normal) const {
    double p[3];
    Math::Point3 projection;
    ES_ask_coordinates_of_point(point, p);
    int status = 0;
    h635(p, normal.data(), origin.data(), normal.data(), &status, projection.data());
    if (status != kProjected) return false;
    if (SO_is_so(point)) SO_delete_parms(point);
    POINT_set_coordinates(point, projection);
    return true;
}

// The tangent O + m u (m the magnitude, or the direction's own length) projected
// into the plane gives the new direction and magnitude; a direction across the
// plane (a projection not longer than the length tolerance) cannot be brought in.
bool BCurveGeneral::PlanarizeDirection(tag_t direction, tag_t magnitude, const Math::Point3& origin,
                                       const Math::Vector3& normal) const {
    if (!DIRR_is_dirr(direction)) return false;
    const Math::Vector3 d = DIRR_ask_direction(direction);
    Math::Vector3 u;
    double length = 0.0;
    VEC3_unitize(d.data(), Numera::kZeroVectorTolerance, &length, u.data());
    const double m = magnitude != NULL_TAG ? SCALAR_ask_double(magnitude) : length;
    const Math::Point3 tip = origin + m * u;
    Math::Point3 projection;
    int status = 0;
    h635(tip.data(), normal.data(), origin.data(), normal.data(), &status, projection.data());
    if (status != kProjected) return false;
    const Math::Vector3 v = projection - origin;
    const double L = Math::Norm(v);
    if (!(L > EQ_ask_length_tolerance())) return false;
    if (SO_is_so(direction)) SO_delete_parms(direction);
    DIRR_set_direction(direction, (1.0 / L) * v);
    if (magnitude != NULL_TAG) {
        if (SO_is_so(magnitude)) SO_delete_parms(magnitude);
        SCALAR_set_double(magnitude, L);
    }
    return true;
}

}  // namespace Orvo::ModlCurve
