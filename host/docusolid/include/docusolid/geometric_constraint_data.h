// The constraint data of one point of the modelling application's interactive
// curve builders: the point and the objects that condition the curve there.
// A data holder only: it refers to the objects and does nothing with them.
#pragma once

#include <memory>

#include "bedrock/om_class.h"

namespace Orvo::ModlUtilsJA {

class GeometricConstraintData {
public:
    explicit GeometricConstraintData(tag_t part) : m_part(part) {}

    // The part the data were made for.
    tag_t GetPart() const { return m_part; }
    tag_t GetPoint() const { return m_point; }
    void SetPoint(tag_t point) { m_point = point; }
    tag_t GetTangentDirection() const { return m_direction; }
    void SetTangentDirection(tag_t direction) { m_direction = direction; }
    tag_t GetTangentMagnitude() const { return m_magnitude; }
    void SetTangentMagnitude(tag_t magnitude) { m_magnitude = magnitude; }
    tag_t GetCurvature() const { return m_curvature; }
    void SetCurvature(tag_t curvature) { m_curvature = curvature; }
    tag_t GetCurvatureDerivative() const { return m_curvatureDerivative; }
    void SetCurvatureDerivative(tag_t derivative) { m_curvatureDerivative = derivative; }
    bool IsSymmetric() const { return m_symmetric; }
    void SetSymmetric(bool symmetric) { m_symmetric = symmetric; }
    // The kind of an inferred direction (0 or 1).
    int GetAutomaticDirection() const { return m_automaticDirection; }
    void SetAutomaticDirection(int kind) { m_automaticDirection = kind; }
    // The inferred condition: 0 none, 1 G1, 2 G2.
    int GetAutomaticConstraintType() const { return m_automaticType; }
    void SetAutomaticConstraintType(int type) { m_automaticType = type; }

private:
    tag_t m_part;
    tag_t m_point = NULL_TAG;
    tag_t m_direction = NULL_TAG;
    tag_t m_magnitude = NULL_TAG;
    tag_t m_curvature = NULL_TAG;
    tag_t m_curvatureDerivative = NULL_TAG;
    bool m_symmetric = false;
    int m_automaticDirection = 0;
    int m_automaticType = 0;
};

struct GeometricConstraintDataFactory {
    // New empty data for a point of the part.
    static std::unique_ptr<GeometricConstraintData> Create(tag_t part) {
        return std::make_unique<GeometricConstraintData>(part);
    }
};

}  // namespace Orvo::ModlUtilsJA
