// The general spline's working object over the constraint objects of its points:
// the proportional update of plain magnitudes, curvatures and flows, the plane
// follow of plain directions and offsets, and planarising with the plane tests
// of directions and offsets.
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "docu/so.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_general_support.h"
#include "splines/proportional_deformers.h"
#include "splines/spline_errors.h"

namespace {

// A vector within this of the normal's direction (|cos| within it of 1) stands
// across the plane; cosines within it of the limit count as in the plane.
constexpr double kCosineSlack = 1e-10;

bool IsOfClass(tag_t tag, int classId) {
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && Orvo::OM::IsSubClass(object->GetClassId(), classId);
}

// The five per-point constraint arrays of a definition, freed on every path.
struct Constraints {
    tag_t *points = nullptr, *dirs = nullptr, *mags = nullptr, *cvtrs = nullptr, *flows = nullptr;
    int count = 0;
    explicit Constraints(const Orvo::BCURVE_general_parms* parms) : count(parms->GetNumberOfPoss()) {
        parms->get_all_constraints(&points, &dirs, &mags, &cvtrs, &flows);
    }
    ~Constraints() {
        for (tag_t* array : {points, dirs, mags, cvtrs, flows})
            if (array) SM_free(array);
    }
    Constraints(const Constraints&) = delete;
    Constraints& operator=(const Constraints&) = delete;
};

}  // namespace

namespace Orvo::ModlCurve {

// A direction's or an offset's vector u (made unit) lies in the plane when it is
// within the angle tolerance of it: |u . n| below cos(90 - angle tolerance).
// A vector along the normal never lies in the plane.
bool BCurveGeneral::IsVectorInPlane(tag_t object, const Math::Vector3& normal) const {
    Math::Vector3 v;
    if (IsOfClass(object, DIRRClassId)) {
        v = DIRR_ask_direction(object);
    } else if (IsOfClass(object, OFFSETClassId)) {
        v = OFFSET_ask_offset(object);
    } else {
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Possible data corruption");
    }
    Math::Vector3 u;
    double length = 0.0;
    VEC3_unitize(v.data(), Numera::kZeroVectorTolerance, &length, u.data());
    const double x = std::fabs(Math::Dot(u, normal));
    return std::fabs(x - 1.0) > kCosineSlack &&
           x < std::cos((90.0 - m_angleTolerance) * Math::kRadiansPerDegree) + kCosineSlack;
}

bool BCurveGeneral::IsConstraintPlanar(tag_t object) const {
    if (ConstraintPlane() == NULL_TAG) return false;
    Math::Point3 origin;
    Math::Vector3 normal;
    Plane(origin, normal);
    return IsConstraintPlanar(object, origin, normal);
}

bool BCurveGeneral::IsConstraintPlanar(tag_t object, const Math::Point3& origin, const Math::Vector3& normal) const {
    return IsOfClass(object, POINTClassId) ? IsPointInPlane(object, origin, normal) : IsVectorInPlane(object, normal);
}

// Offsets are never projected. A failure of the projection that the host's
// decoder knows (a refused value of the point or direction) answers false.
bool BCurveGeneral::PlanarizeConstraint(tag_t object, tag_t magnitude, const Math::Point3& origin,
                                        const Math::Vector3& normal) const {
    if (IsConstraintPlanar(object, origin, normal)) return true;
    try {
        if (IsOfClass(object, POINTClassId)) return PlanarizePoint(object, origin, normal);
        if (IsOfClass(object, OFFSETClassId)) return false;
        return PlanarizeDirection(object, magnitude, origin, normal);
    } catch (const Error::Severe& error) {
        if (ERROR_ask_code_text(error.Code()) == nullptr) throw;
        return false;
    }
}

void BCurveGeneral::PlanarizeConstraintsIfNecessary() const {
    if (ConstraintPlane() == NULL_TAG) return;
    Math::Point3 origin;
    Math::Vector3 normal;
    Plane(origin, normal);
    try {
        Planarize(origin, normal);
    } catch (...) {
        // The arrays are freed by now; the error leaves with this place noted.
        ERROR_pass_on_caught(__FILE__, __LINE__);
    }
}

void BCurveGeneral::Planarize(const Math::Point3& origin, const Math::Vector3& normal) const {
    const Constraints c(m_parms);
    // The first violation goes into the evaluation status and is raised.
    auto fail = [&](int code, const char* format, int k) {
        char* text = SM_sprintf(nat110(format), k);
        std::string status = m_parms->GetEvaluationStatus().utf8_str();
        if (!status.empty()) status += "\n";
        status += text;
        SM_free(text);
        m_parms->SetEvaluationStatus(status.c_str());
        ERROR_exception("ModlCurve_BCurveGeneral", __LINE__, code, format, k);
    };
    for (int i = 0; i < c.count; ++i) {
        const int k = i + 1;
        if (!PlanarizeConstraint(c.points[i], NULL_TAG, origin, normal))
            fail(kPointViolatesPlaneCode, "Point %d violates constraint plane", k);
        if (c.dirs[i] == NULL_TAG) continue;
        if (!PlanarizeConstraint(c.dirs[i], c.mags[i], origin, normal))
            fail(kTangentViolatesPlaneCode, "Tangent at point %d violates constraint plane", k);
        if (c.cvtrs[i] == NULL_TAG) continue;
        if (!IsConstraintPlanar(c.cvtrs[i], origin, normal))
            fail(kCurvatureViolatesPlaneCode, "Curvature at point %d violates constraint plane", k);
        if (c.flows[i] != NULL_TAG && !IsConstraintPlanar(c.flows[i], origin, normal))
            fail(kFlowViolatesPlaneCode, "Flow at point %d violates constraint plane", k);
    }
}

// Loading fills the system with the points and their plain vectors: the tangent
// (direction times a plain magnitude), the curvature and the flow of plain
// offsets. Storing writes the deformed vectors back: a tangent's length into its
// magnitude (its direction stays), curvatures and flows into their offsets.
void BCurveGeneral::LoadDeformerForVectors(bool load, ModlUtils::VectorSystemDeformer& system) const {
    try {
        LoadOrStoreVectors(load, system);
    } catch (...) {
        ERROR_pass_on_caught(__FILE__, __LINE__);
    }
}

void BCurveGeneral::LoadOrStoreVectors(bool load, ModlUtils::VectorSystemDeformer& system) const {
    const Constraints c(m_parms);
    std::vector<Math::Point3> old, now;
    m_parms->GetReferenceCache()->GetPoints(old);
    SplineCache::Get3DPoints(m_parms, now);
    if (load && old.size() != now.size()) ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Possible data corruption");
    system.SetIsClosedLoop(m_parms->GetPeriodic() != 0);
    if (load) {
        for (int i = 0; i < c.count; ++i) {
            ModlUtils::VectorSystemElement e;
            ModlUtils::VectorSystemDeformer::InitializeElement(e);
            e.oldPosition = old[i];
            e.newPosition = e.deformedPosition = now[i];
            e.isAssociative = SO_is_so(c.points[i]);
            if (c.dirs[i] != NULL_TAG && c.mags[i] != NULL_TAG && !SO_is_so(c.mags[i])) {
                e.tangent = SCALAR_ask_double(c.mags[i]) * DIRR_ask_direction(c.dirs[i]);
                e.hasTangent = true;
            }
            if (c.cvtrs[i] != NULL_TAG && !SO_is_so(c.cvtrs[i])) {
                e.curvature = OFFSET_ask_offset(c.cvtrs[i]);
                e.hasCurvature = true;
            }
            if (c.flows[i] != NULL_TAG && !SO_is_so(c.flows[i])) {
                e.flow = OFFSET_ask_offset(c.flows[i]);
                e.hasFlow = true;
            }
            system.PushElement(e);
        }
        return;
    }
    for (int i = 0; i < c.count && i < system.GetNumberOfElements(); ++i) {
        const ModlUtils::VectorSystemElement& e = system.GetElement(i);
        if (c.dirs[i] != NULL_TAG && e.hasTangent) SCALAR_set_double(c.mags[i], Math::Norm(e.tangent));
        if (c.cvtrs[i] != NULL_TAG && e.hasCurvature) OFFSET__set_offset(c.cvtrs[i], &e.curvature);
        if (c.flows[i] != NULL_TAG && e.hasFlow) OFFSET__set_offset(c.flows[i], &e.flow);
    }
}

void BCurveGeneral::DeformVectors() const {
    if (!CanDeform()) return;
    ModlUtils::VectorSystemDeformer system;
    LoadDeformerForVectors(true, system);
    if (system.GetNumberOfElements() < 1) return;
    system.DeformVectors();
    LoadDeformerForVectors(false, system);
}

// Points without a direction are passed over whole; a flow offset is looked at
// only when the point also has a curvature offset. A smart curvature offset made
// of a direction and a distance follows through its plain direction.
void BCurveGeneral::TransformDumbVectors() const {
    MTX4_s M;
    if (ConstraintPlane() == NULL_TAG || !ComposeTransformationMatrix(&M)) return;
    try {
        TransformVectors(M);
    } catch (...) {
        ERROR_pass_on_caught(__FILE__, __LINE__);
    }
}

void BCurveGeneral::TransformVectors(const MTX4_s& M) const {
    const Constraints c(m_parms);
    for (int i = 0; i < c.count; ++i) {
        if (c.dirs[i] == NULL_TAG) continue;
        if (!SO_is_so(c.dirs[i])) DIRR_transform(c.dirs[i], &M);
        if (c.cvtrs[i] == NULL_TAG) continue;
        if (!SO_is_so(c.cvtrs[i])) {
            OFFSET_transform(c.cvtrs[i], &M);
        } else if (OFFSET_is_dir_dist(c.cvtrs[i])) {
            const auto* parms = static_cast<const OFFSET_dir_dist_parms*>(SO_ask_parms(c.cvtrs[i]));
            const tag_t direction = parms->GetDirection();
            if (direction != NULL_TAG && !SO_is_so(direction)) DIRR_transform(direction, &M);
            SO_evaluate(c.cvtrs[i]);
        }
        if (c.flows[i] != NULL_TAG && !SO_is_so(c.flows[i])) OFFSET_transform(c.flows[i], &M);
    }
}

}  // namespace Orvo::ModlCurve
