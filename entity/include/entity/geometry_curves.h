// The curve interfaces (core/geometry_interfaces.h) over curves of the evaluator
// library: one small class per kind of curve (B-curve, circle, ellipse, line,
// kernel intersection curve, kernel curve on a surface, callback curve), each
// owning one evaluator handle through a CurveWrapper. A curve built from input
// that is not valid holds no curve and answers every query with the value the
// class gives for "no curve" (see each query); construction never raises.
//
// Transforms are 4x4 (MTX4_s, row-major, translation in column 3): points are
// carried by the homogeneous point transform (TransformPointHomogeneous,
// entity/geometry_context.h), directions by the linear part, and radii divided
// by element 15.
#pragma once

#include <vector>

#include "calculus/evaluator.h"
#include "core/geometry_interfaces.h"
#include "core/geometry_memory.h"
#include "numera/types.h"

namespace Orvo::Geometry {

class CurveConstructCurveOptions;

// Owns one evaluator handle (null: an empty wrapper) and answers the questions
// every kind of curve shares.
class CurveWrapper {
public:
    // Takes ownership of the handle.
    explicit CurveWrapper(CALC_CURVE_struct_s* curve);
    // A copy of the other's handle (ev_copy_curve); none when it has none.
    CurveWrapper(const CurveWrapper& other);
    CurveWrapper& operator=(const CurveWrapper& other);
    ~CurveWrapper();

    // The handle's range; nothing written without a handle.
    void AskParameterRange(double& start, double& end) const;
    // The closest point (em015c with the options' guess method and extension
    // flag): 0, or -1 without a handle or on failure (closest untouched).
    int FindClosestPoint(const Point3& point, Point3& closest, const CurveClosestPointAndParameterOptions& options,
                         double& t) const;
    // The portion over [t0, t1] as a new wrapper the caller owns; *out null
    // without a handle, for t0 >= t1 or when no portion can be made.
    void ExtractPortion(double t0, double t1, CurveWrapper** out) const;
    bool IsG1Continuous(double t) const;
    // A reversed copy as a new wrapper the caller owns: 0; -1 without a handle;
    // the evaluator library's non-zero status otherwise (*out null).
    int Reverse(CurveWrapper** out) const;
    // The positions at the ends of the range; nothing written without a handle.
    void GetEndPoints(Point3& start, Point3& end) const;
    // Arc length over the range; 0 without a handle.
    double GetLength() const;
    bool IsClosed() const;
    // The position and `derivatives` derivatives at t (at most three computed,
    // the rest zero vectors). Empty for a negative count or a t outside the range.
    void Evaluate(int derivatives, double t, const CurveEvaluationOptions& options, std::vector<Point3>& out) const;

    CALC_CURVE_struct_s* GetCurve() const { return m_curve; }
    // Gives up the handle without freeing it: the wrapper is then empty.
    CALC_CURVE_struct_s* Release();

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS

private:
    CALC_CURVE_struct_s* m_curve;
};

// What every evaluator-backed curve answers, over its one wrapper (null when
// construction found its input invalid).
template <class Interface>
class EvcCurve : public Interface {
public:
    ~EvcCurve() override { delete m_wrapper; }

    void GetEndPoints(Point3* start, Point3* end) const override;
    double GetLength() const override;
    bool IsClosed() const override;
    void AskParameterRange(double* start, double* end) const override;
    void Eval(int derivatives, double t, const CurveEvaluationOptions& options,
              std::vector<Point3>& out) const override;
    int GetClosestPointAndParameter(const Point3& point, const CurveClosestPointAndParameterOptions& options,
                                    Point3* closest, double* t) const override;
    double NormalizeParameter(double t) const override { return t; }
    CALC_CURVE_struct_s* GetCurveData() const override;

    // Meant to make a curve entity from the curve; these curves make none (0).
    virtual unsigned int ConstructCurve(const CurveConstructCurveOptions&) const { return 0; }
    virtual unsigned int ConstructCurve() const { return 0; }

protected:
    EvcCurve() : m_wrapper(nullptr) {}
    EvcCurve(const EvcCurve& other) : m_wrapper(other.m_wrapper ? new CurveWrapper(*other.m_wrapper) : nullptr) {}
    EvcCurve& operator=(const EvcCurve& other) {
        if (this == &other) return *this;
        CurveWrapper* copy = other.m_wrapper ? new CurveWrapper(*other.m_wrapper) : nullptr;
        delete m_wrapper;
        m_wrapper = copy;
        return *this;
    }
    // Takes over a handle (a null handle leaves the curve without one).
    void Wrap(CALC_CURVE_struct_s* curve);
    CurveWrapper* Wrapper() const { return m_wrapper; }

private:
    CurveWrapper* m_wrapper;
};

class EvcBCurve : public EvcCurve<IBCurve> {
public:
    // Degree d, periodic flag, d + poles + 1 knots, poles, no weights or one
    // per pole, and an optional transform. The poles are kept homogeneous,
    // w (T(P), 1): under a transform each pole is carried as a point and then
    // weighted.
    EvcBCurve(int degree, bool periodic, const std::vector<double>& knots, const std::vector<Point3>& poles,
              const std::vector<double>& weights, const MTX4_s* transform = nullptr);
    EvcBCurve(const EvcBCurve& other) = default;
    EvcBCurve& operator=(const EvcBCurve& other) = default;
    ICurve* Clone() const override { return new EvcBCurve(*this); }
    double NormalizeParameter(double t) const override;
    bool IsRational() const override;
    int GetOrder() const override;
    int GetNumCP() const override;
    void GetKnots(std::vector<double>& knots) const override;
    // The poles as kept: a rational curve's homogeneous (w x, w y, w z) with its
    // weights, a polynomial curve's points and no weights; both empty without a
    // curve.
    void GetCntrlPnts(std::vector<Point3>& poles, std::vector<double>& weights) const override;

private:
    EvcBCurve() = default;
    BCURVE_DATA* GetBCurveData() const;
};

class EvcCircle : public EvcCurve<ICircle> {
public:
    // Centre, normal, reference direction, radius, start and end angle (radians).
    EvcCircle(const Point3& centre, const Vector3& normal, const Vector3& reference, double radius, double startAngle,
              double endAngle, const MTX4_s* transform = nullptr);
    EvcCircle(const EvcCircle& other) = default;
    EvcCircle& operator=(const EvcCircle& other) = default;
    ICurve* Clone() const override { return new EvcCircle(*this); }
    double GetRadius() const override;
    Point3 GetCenter() const override;
    Vector3 GetNormal() const override;
    Vector3 GetReferenceDirection() const override;

private:
    EvcCircle() = default;
    EVC_arc_s* GetArcData() const;
};

class EvcEllipse : public EvcCurve<IEllipse> {
public:
    EvcEllipse(const Point3& centre, const Vector3& normal, const Vector3& reference, double major, double minor,
               double startAngle, double endAngle, const MTX4_s* transform = nullptr);
    EvcEllipse(const EvcEllipse& other) = default;
    EvcEllipse& operator=(const EvcEllipse& other) = default;
    ICurve* Clone() const override { return new EvcEllipse(*this); }
    Point3 GetCenter() const override;
    double GetMajorRadius() const override;
    double GetMinorRadius() const override;
    Vector3 GetNormal() const override;
    Vector3 GetReferenceDirection() const override;

private:
    EvcEllipse() = default;
    EVC_conic_s* GetConicData() const;
};

class EvcLine : public EvcCurve<ILine> {
public:
    EvcLine(const Point3& start, const Point3& end, const MTX4_s* transform = nullptr);
    EvcLine(const EvcLine& other) = default;
    EvcLine& operator=(const EvcLine& other) = default;
    ICurve* Clone() const override { return new EvcLine(*this); }
    // The line record's start and its vector from start to end.
    Point3 GetLocation() const override;
    Vector3 GetDirection() const override;

private:
    EvcLine() = default;
    EVC_line_s* GetLineData() const;
};

// A kernel intersection curve (kernel class 3004).
class EvcIntersectCurve : public EvcCurve<IProceduralCurve> {
public:
    explicit EvcIntersectCurve(int kernelCurve, const MTX4_s* transform = nullptr);
    EvcIntersectCurve(const EvcIntersectCurve& other) = default;
    EvcIntersectCurve& operator=(const EvcIntersectCurve& other) = default;
    CurveType GetCurveType() const override { return kIntersection; }
    ICurve* Clone() const override { return new EvcIntersectCurve(*this); }

private:
    EvcIntersectCurve() = default;
    TV_CV_DATA* GetIntersectCurveData() const;
};

// A kernel curve on a surface (kernel class 3006).
class EvcSPCurve : public EvcCurve<ISPCurve> {
public:
    explicit EvcSPCurve(int kernelCurve, const MTX4_s* transform = nullptr);
    EvcSPCurve(const EvcSPCurve& other) = default;
    EvcSPCurve& operator=(const EvcSPCurve& other) = default;
    ICurve* Clone() const override { return new EvcSPCurve(*this); }
    // The kernel's length over the kernel interval, in part units; 0 without a curve.
    double GetLength() const override;
    // New kernel copies of the surface and the parameter-space curve (the
    // caller's to delete); both 0 without a curve.
    void GetOriginalSurfaceAndCurve(int* surface, int* curve) const override;

private:
    EvcSPCurve() = default;
    TV_CV_DATA* GetSPCurveData() const;
};

// A curve evaluated by a callback of the caller's (see calculus/evaluator.h for
// its form). Neither the data nor the callback is ever freed here. It cannot be
// copied: Clone answers null.
class EvcProcCurve : public EvcCurve<IProceduralCurve> {
public:
    using Callback = void (*)(void* data, double* interval, int count, int nderiv, double* points, double* derivatives,
                              int* status);
    EvcProcCurve(void* data, Callback callback, const double range[2], bool closed);
    ~EvcProcCurve() override;
    EvcProcCurve(const EvcProcCurve&) = delete;
    EvcProcCurve& operator=(const EvcProcCurve&) = delete;
    CurveType GetCurveType() const override { return kProcedural; }
    ICurve* Clone() const override { return nullptr; }

private:
    PROC_CV_DATA* GetProcCurveData() const;
};

}  // namespace Orvo::Geometry
