// The modelling application's interactive builder of splines on faces: what the
// user has chosen (the faces' collector, the points with their constraint data,
// closure, fit settings, tolerances) and the result of its last build. A data
// holder only: it builds nothing itself.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bedrock/om_class.h"
#include "docusolid/geometric_constraint_data.h"

namespace Orvo::ModlCurveJA {

// Fit methods of the builder: 0 cubic, 1 quintic, 2 the given degree and segments.
inline constexpr int COS_FIT_CUBIC = 0;
inline constexpr int COS_FIT_QUINTIC = 1;
inline constexpr int COS_FIT_DEGREE_AND_SEGMENTS = 2;

// The builder's list of constraint data, one per point in curve order.
class CurveOnSurfaceConstraintManager {
public:
    using List = std::vector<std::unique_ptr<ModlUtilsJA::GeometricConstraintData>>;
    const List& GetConstraintData() const { return m_data; }
    void SetConstraintData(List data) { m_data = std::move(data); }

private:
    List m_data;
};

// What the last build reported.
class CurveOnSurfaceResult {
public:
    explicit CurveOnSurfaceResult(bool status) : m_status(status) {}
    // True when the built curve met the distance tolerance.
    bool GetStatus() const { return m_status; }

private:
    bool m_status;
};

class CurveOnSurfaceBuilder {
public:
    tag_t GetFaceCollector() const { return m_collector; }
    void SetFaceCollector(tag_t collector) { m_collector = collector; }
    CurveOnSurfaceConstraintManager* GetConstraintManager() { return &m_constraints; }
    bool IsPeriodic() const { return m_periodic; }
    void SetIsPeriodic(bool periodic) { m_periodic = periodic; }
    int GetFitMethod() const { return m_fitMethod; }
    int GetDegree() const { return m_degree; }
    int GetSegments() const { return m_segments; }
    void SetFitSettings(int method, int degree, int segments) {
        m_fitMethod = method;
        m_degree = degree;
        m_segments = segments;
    }
    double GetDistanceTolerance() const { return m_distanceTolerance; }
    void SetDistanceTolerance(double tolerance) { m_distanceTolerance = tolerance; }
    double GetAngleTolerance() const { return m_angleTolerance; }
    void SetAngleTolerance(double tolerance) { m_angleTolerance = tolerance; }
    // The result of the last build; null before any.
    const CurveOnSurfaceResult* GetResult() const { return m_result ? &*m_result : nullptr; }
    void SetResult(bool status) { m_result.emplace(status); }

private:
    tag_t m_collector = NULL_TAG;
    CurveOnSurfaceConstraintManager m_constraints;
    bool m_periodic = false;
    int m_fitMethod = COS_FIT_CUBIC;
    int m_degree = 3;
    int m_segments = 0;
    double m_distanceTolerance = 0.0;
    double m_angleTolerance = 0.0;
    std::optional<CurveOnSurfaceResult> m_result;
};

}  // namespace Orvo::ModlCurveJA
