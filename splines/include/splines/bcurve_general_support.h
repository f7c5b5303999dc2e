// The working object of one evaluation of a general spline: it brings the
// defining data up to date before the spline is fitted.
//  - Proportional update: when associative points moved, the plain points and the
//    plain magnitude, curvature and flow objects follow (the vector system).
//  - Plane follow: when the constraint plane (a coordinate system) moved since the
//    last evaluation, plain points, directions and offsets follow rigidly.
//  - Planarising: points and tangents are brought into the constraint plane;
//    curvature and flow vectors are tested against it.
//  - Plane cache: the plane's origin and axes are kept for the next comparison.
// Order within an evaluation: DeformPoints, TransformDumbPoints, (automatic
// constraints), DeformVectors, TransformDumbVectors, PlanarizeConstraintsIfNecessary,
// (fitting, point cache, extension), CacheConstraintPlane.
#pragma once

#include "bedrock/om_class.h"
#include "numera/types.h"

namespace Orvo {
class BCURVE_general_parms;
namespace ModlUtils {
class VectorSystemDeformer;
}
}  // namespace Orvo

namespace Orvo::ModlCurve {

class BCurveGeneral {
public:
    // Over the definition, with its tolerances. Without a definition (null, or
    // the other two constructors) the steps over it do nothing: no deformation,
    // no plane, nothing cached or carried.
    explicit BCurveGeneral(BCURVE_general_parms* parms);
    // Without a definition (plane tests alone).
    BCurveGeneral(double distanceTolerance, double angleTolerance);
    BCurveGeneral() = default;
    ~BCurveGeneral() = default;

    // Stores the plane's origin and its rows X, Y, Z in the definition; all zero
    // when the spline has no constraint plane.
    void CacheConstraintPlane() const;
    // Carries the cached plane by the transform the spline is moved with (the
    // transform applied after the frame, T F).
    void TransformPreviousConstraintPlane(const double transform[16]) const;
    // Plane follow of the plain points, and of the plain directions and offsets.
    void TransformDumbPoints() const;
    void TransformDumbVectors() const;
    // Brings points and tangents into the constraint plane and tests curvatures and
    // flows; the first violation is appended to the evaluation status and raised
    // (1520053 to 1520056). Points written before it stay written.
    void PlanarizeConstraintsIfNecessary() const;
    // Whether the object (a point, a direction or an offset) lies in the plane.
    bool IsConstraintPlanar(tag_t object) const;
    bool IsConstraintPlanar(tag_t object, const Math::Point3& origin, const Math::Vector3& normal) const;
    // Brings a point or a direction (with its magnitude scalar, or 0) into the
    // plane; offsets are only tested. False when it cannot.
    bool PlanarizeConstraint(tag_t object, tag_t magnitude, const Math::Point3& origin,
                             const Math::Vector3& normal) const;
    // The proportional update of the plain points and of the plain vectors.
    void DeformPoints() const;
    void DeformVectors() const;

private:
    bool CanDeform() const;
    bool ComposeTransformationMatrix(MTX4_s* out) const;
    bool IsPointInPlane(tag_t point, const Math::Point3& origin, const Math::Vector3& normal) const;
    bool IsVectorInPlane(tag_t object, const Math::Vector3& normal) const;
    bool PlanarizePoint(tag_t point, const Math::Point3& origin, const Math::Vector3& normal) const;
    bool PlanarizeDirection(tag_t direction, tag_t magnitude, const Math::Point3& origin,
                            const Math::Vector3& normal) const;
    void LoadDeformerForVectors(bool load, ModlUtils::VectorSystemDeformer& system) const;
    // The bodies of the steps that hold the constraint arrays; their callers
    // pass an error on with their place noted, after the arrays are freed.
    void LoadOrStoreVectors(bool load, ModlUtils::VectorSystemDeformer& system) const;
    void TransformVectors(const MTX4_s& transform) const;
    void Planarize(const Math::Point3& origin, const Math::Vector3& normal) const;
    // The definition's constraint plane; none without a definition.
    tag_t ConstraintPlane() const;
    // Origin and normal of the constraint plane.
    void Plane(Math::Point3& origin, Math::Vector3& normal) const;

    BCURVE_general_parms* m_parms = nullptr;
    double m_distanceTolerance = 0.0;
    double m_angleTolerance = 0.0;
};

}  // namespace Orvo::ModlCurve
