// Where a geometry query is asked from: the object queried (an occurrence in an
// assembly or an object of a prototype part), the query mode handed to the
// topology handlers, and an extra transform the caller specifies. The context
// carries points, directions and boxes between the prototype's space and the
// caller's space and converts kernel units to part units. Also the homogeneous
// point transform by a 4x4 matrix that the geometry classes (curve wrappers,
// clipping) share.
#pragma once

#include "bedrock/om_class.h"
#include "core/geometry_factory.h"
#include "core/geometry_memory.h"
#include "numera/types.h"

// Raised by ContextData::UnTransformPoint when the specified transform cannot be
// inverted (singular or not finite).
inline constexpr int GEOMETRY_ERR_SINGULAR_TRANSFORM = 660017;

namespace Orvo::Geometry {

// A point through a transform m (row-major, rows 0-2 the linear part with the
// translation in column 3): w = m12 x + m13 y + m14 z + m15, kept at least 1e-19
// in magnitude as numera's transforms keep it (a w in [0, 1e-19) becomes 1e-19,
// one in (-1e-19, 0) becomes -1e-19), then x' = (m0 x + m1 y + m2 z + m3) / w and
// so on. A point or matrix that is not finite raises numera's bad-argument error.
Math::Point3 TransformPointHomogeneous(const MTX4_s& m, const Math::Point3& p);

// The caller's space of a query is the prototype's space carried first through
// the context object's occurrence transform O (when it is an occurrence), then
// through the specified transform S: TransformPoint(p) = S(O(p)).
class ContextData {
public:
    // The context object, the mode, and a copy of the transform (the identity when
    // it is null). A transform that is not finite is refused with
    // GEOMETRY_ERR_INVALID_INPUT.
    ContextData(tag_t contextObject, MTX4_s* const transform, Factory::QueryMode mode);
    ContextData(const ContextData& other) = default;
    ContextData& operator=(const ContextData& other);
    virtual ~ContextData();

    tag_t GetContextObject() const { return m_contextObject; }
    // The prototype of an occurrence; any other object is its own prototype.
    tag_t GetPrototypeOfContextObject() const;
    bool IsContextObjectAnOccurrence() const;
    Factory::QueryMode GetQueryMode() const { return m_queryMode; }
    MTX4_s GetSpecifiedTransform() const { return m_specifiedTransform; }
    // The one map of TransformPoint: the occurrence's transform, then the
    // specified one (MTX4_multiply(O, S)); the specified transform alone for an
    // object that is no occurrence.
    MTX4_s GetCombinedTransform() const;

    // Prototype space to the caller's space: the occurrence first, then the
    // specified transform (homogeneous for a point, its linear part for a
    // direction, which is not renormalised).
    Math::Point3 TransformPoint(const Math::Point3& point) const;
    Math::Vector3 TransformDirection(const Math::Vector3& direction) const;
    // A box of six doubles (min x, min y, min z, max x, max y, max z -- not the
    // BOX3_s layout), in place: the occurrence carries the whole box (the box
    // around its carried corners); the specified transform then carries the first
    // three and the last three doubles as two separate points, not re-sorted.
    void TransformBox(double* box) const;
    // The inverse of TransformPoint: the specified transform's inverse, then the
    // occurrence's. Raises GEOMETRY_ERR_SINGULAR_TRANSFORM when the specified
    // transform cannot be inverted.
    Math::Point3 UnTransformPoint(const Math::Point3& point) const;
    // The transposed linear part of the combined transform: the inverse of
    // TransformDirection for rotations.
    Math::Vector3 UnTransformDirection(const Math::Vector3& direction) const;

    // The kernel-to-part length factor of the prototype's part, and of the context
    // object's own part.
    double GetTvToQvUnitsScaleForPrototype() const;
    double GetTvToQvUnitsScaleForContextObject() const;
    // A length divided by the scale of the combined transform (its element 15,
    // kept away from zero as the point mapping keeps its w).
    double ScaleLength(double length) const;
    // A point in kernel units to part units in the caller's space.
    Math::Point3 TransformTvPointToQvUnits(const Math::Point3& point) const;

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS

private:
    tag_t m_contextObject;
    Factory::QueryMode m_queryMode;
    MTX4_s m_specifiedTransform;
};

}  // namespace Orvo::Geometry
