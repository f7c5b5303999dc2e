// The geometry query interfaces: abstract curve, surface and topology objects
// that a caller asks questions of without knowing where their geometry comes
// from. The library implements the curve interfaces over the evaluator library's
// curves; bodies, faces, edges and their surfaces are implemented by sibling
// libraries, which hand their objects out through the topology factory
// (core/geometry_factory.h). The interfaces hold no data and declare their
// operations in a fixed order (the order of their slots): a derived interface
// keeps its base's operations and appends its own. Beside them: the conversions
// of the interfaces' kind codes to the kernel's class codes and the host's form
// types, and the two switches that decide whether associative applications use
// the interfaces for solids.
#pragma once

#include <vector>

#include "bedrock/om_class.h"
#include "core/geometry_memory.h"
#include "core/geometry_options.h"
#include "numera/types.h"

struct CALC_CURVE_struct_s;

namespace Orvo::Geometry {

using Math::Point3;
using Math::Vector3;

// ---- Curves -------------------------------------------------------------------

class ICurve {
public:
    // Kinds of curve: 0 line, 1 circle or circular arc, 2 ellipse or elliptical
    // arc, 3 kernel intersection curve, 4 B-spline curve, 5 curve on a surface,
    // 6 procedural curve evaluated by a callback, 7 to 9 further kinds that have
    // kernel classes, 10 a kernel class without an interface kind.
    enum CurveType : int {
        kLine = 0,
        kCircle = 1,
        kEllipse = 2,
        kIntersection = 3,
        kBCurve = 4,
        kSurfaceCurve = 5,
        kProcedural = 6,
        kKernelKind7 = 7,
        kKernelKind8 = 8,
        kKernelKind9 = 9,
        kNoInterfaceKind = 10
    };

    virtual ~ICurve() = default;
    virtual CurveType GetCurveType() const = 0;
    // The points at the two ends of the parameter range.
    virtual void GetEndPoints(Point3* start, Point3* end) const = 0;
    // Arc length over the parameter range.
    virtual double GetLength() const = 0;
    virtual bool IsClosed() const = 0;
    // A new, independent copy that the caller owns and deletes; null for a kind
    // that cannot be copied.
    virtual ICurve* Clone() const = 0;
    virtual void AskParameterRange(double* start, double* end) const = 0;
    // The point at t and its first `derivatives` derivatives, in that order.
    virtual void Eval(int derivatives, double t, const CurveEvaluationOptions& options,
                      std::vector<Point3>& out) const = 0;
    // The closest point and its parameter: 0 on success, -1 on failure.
    virtual int GetClosestPointAndParameter(const Point3& point, const CurveClosestPointAndParameterOptions& options,
                                            Point3* closest, double* t) const = 0;
    // The parameter mapped by the curve's own convention.
    virtual double NormalizeParameter(double t) const = 0;
    // The evaluator behind the curve; owned by the curve, never freed by the caller.
    virtual CALC_CURVE_struct_s* GetCurveData() const = 0;

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS
};

// A curve with an exact representation: the base of every concrete curve interface.
class IPreciseCurve : public ICurve {};

class IBCurve : public IPreciseCurve {
public:
    CurveType GetCurveType() const override { return kBCurve; }
    virtual bool IsRational() const = 0;
    virtual int GetOrder() const = 0;
    // Number of poles.
    virtual int GetNumCP() const = 0;
    virtual void GetKnots(std::vector<double>& knots) const = 0;
    virtual void GetCntrlPnts(std::vector<Point3>& poles, std::vector<double>& weights) const = 0;
};

class ICircle : public IPreciseCurve {
public:
    CurveType GetCurveType() const override { return kCircle; }
    virtual double GetRadius() const = 0;
    virtual Point3 GetCenter() const = 0;
    virtual Vector3 GetNormal() const = 0;
    virtual Vector3 GetReferenceDirection() const = 0;
};

class IEllipse : public IPreciseCurve {
public:
    CurveType GetCurveType() const override { return kEllipse; }
    virtual Point3 GetCenter() const = 0;
    virtual double GetMajorRadius() const = 0;
    virtual double GetMinorRadius() const = 0;
    virtual Vector3 GetNormal() const = 0;
    virtual Vector3 GetReferenceDirection() const = 0;
};

class ILine : public IPreciseCurve {
public:
    CurveType GetCurveType() const override { return kLine; }
    virtual Point3 GetLocation() const = 0;
    virtual Vector3 GetDirection() const = 0;
};

class ISPCurve : public IPreciseCurve {
public:
    CurveType GetCurveType() const override { return kSurfaceCurve; }
    // The kernel tags of the surface and of the parameter-space curve.
    virtual void GetOriginalSurfaceAndCurve(int* surface, int* curve) const = 0;
};

// A curve evaluated by a procedure; its kind is given by the implementation.
class IProceduralCurve : public IPreciseCurve {};

// ---- Surfaces -----------------------------------------------------------------

class ISurface {
public:
    // Kinds 1 to 11 are the kernel's surface classes 4001 to 4011 (2 cylinder,
    // 3 cone, 5 torus, 10 surface of revolution among them); 0 is a kernel class
    // without a surface kind.
    enum SurfaceType : int { kNoSurfaceKind = 0, kFirstSurfaceKind = 1, kLastSurfaceKind = 11 };

    virtual ~ISurface() = default;
    virtual SurfaceType GetSurfaceType() const = 0;
    // The parameter box: u low, v low, u high, v high.
    virtual void AskParameterRange(double uvBox[4]) const = 0;
    // The point at (u, v) and its first `derivatives` partial derivatives (u, v,
    // then uu, uv, vv, ...).
    virtual void Eval(int derivatives, double u, double v, std::vector<Point3>& out) const = 0;

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS
};

class IPlane : public ISurface {
public:
    virtual Point3 GetOrigin() const = 0;
    virtual Vector3 GetNormal() const = 0;
    virtual Vector3 GetReferenceDirection() const = 0;
};

class ICylinder : public ISurface {
public:
    virtual Point3 GetOrigin() const = 0;
    virtual Vector3 GetAxis() const = 0;
    virtual double GetRadius() const = 0;
    virtual Vector3 GetReferenceDirection() const = 0;
};

class ICone : public ISurface {
public:
    virtual Point3 GetOrigin() const = 0;
    virtual Vector3 GetAxis() const = 0;
    virtual double GetRadius() const = 0;
    virtual double GetHalfAngle() const = 0;
    virtual Vector3 GetReferenceDirection() const = 0;
};

class ITorus : public ISurface {
public:
    virtual Point3 GetCenter() const = 0;
    virtual Vector3 GetAxis() const = 0;
    virtual double GetMajorRadius() const = 0;
    virtual double GetMinorRadius() const = 0;
    virtual Vector3 GetReferenceDirection() const = 0;
};

class ISphere : public ISurface {
public:
    virtual Point3 GetCenter() const = 0;
    virtual double GetRadius() const = 0;
};

// ---- Topology -----------------------------------------------------------------

class ITopology {
public:
    virtual ~ITopology() = default;
    // The tag the object was made for.
    virtual tag_t GetTag() const = 0;
    // The box around the object: min x, min y, min z, max x, max y, max z (the
    // layout of InterfaceUtils::GetBoxCornersFromMinMax); false when it has none.
    virtual bool GetBox(double box[6]) const = 0;

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS
};

class IBody : public ITopology {
public:
    virtual bool IsSolidBody() const = 0;
    virtual bool IsSheetBody() const = 0;
    virtual int GetFaceCount() const = 0;
    virtual int GetEdgeCount() const = 0;
    virtual void GetFaces(std::vector<tag_t>& faces) const = 0;
    virtual void GetEdges(std::vector<tag_t>& edges) const = 0;
    // The volume of a solid body, 0 for a sheet.
    virtual double GetVolume() const = 0;
};

class IEdge : public ITopology {
public:
    // A new curve of the edge that the caller owns and deletes; null when there is none.
    virtual ICurve* GetCurve() const = 0;
    virtual ICurve::CurveType GetCurveType() const = 0;
    // The end points; false for an edge without vertices.
    virtual bool GetVertices(Point3& start, Point3& end) const = 0;
    virtual double GetLength() const = 0;
    virtual bool IsClosed() const = 0;
    virtual bool IsLinear() const = 0;
    virtual void AskParameterRange(double* start, double* end) const = 0;
    virtual bool Evaluate(double t, Point3& point) const = 0;
    // The closest point and its parameter: 0 on success, -1 on failure.
    virtual int GetClosestPoint(const Point3& point, Point3* closest, double* t) const = 0;
    virtual void GetFaces(std::vector<tag_t>& faces) const = 0;
    virtual tag_t GetBody() const = 0;
    virtual bool IsDegenerate() const = 0;
};

// A face. ITopology is a virtual base, so that an object implementing several
// topology interfaces holds one ITopology part.
class IFace : public virtual ITopology {
public:
    virtual ISurface::SurfaceType GetSurfaceType() const = 0;
    // A new surface of the face that the caller owns and deletes; null when there is none.
    virtual ISurface* GetSurface() const = 0;
    // u low, v low, u high, v high.
    virtual void AskParameterRange(double uvBox[4]) const = 0;
    virtual bool Evaluate(double u, double v, Point3& point) const = 0;
    // The face normal (the surface normal turned by the face's sense) at (u, v).
    virtual bool GetNormal(double u, double v, Vector3& normal) const = 0;
    // The end points of the axis of a cylindrical, conical, toroidal or revolved
    // face; false when the face has no axis.
    virtual bool GetAxisPoints(Point3& start, Point3& end) = 0;
    // The closest point of the face and its (u, v): 0 on success, -1 on failure.
    virtual int GetClosestPoint(const Point3& point, Point3* closest, double uv[2]) const = 0;
    // Whether (u, v) lies on the face (inside its boundary).
    virtual bool ContainsParameters(double u, double v) const = 0;
    virtual double GetArea() const = 0;
    virtual bool IsPlanar() const = 0;
    // Whether the face's sense is opposite to its surface's.
    virtual bool IsReversed() const = 0;
    virtual void GetEdges(std::vector<tag_t>& edges) const = 0;
    virtual tag_t GetBody() const = 0;
    virtual int GetLoopCount() const = 0;
    // Whether a point on surface may be made on the face.
    virtual bool SupportsPointOnSurface() = 0;
    virtual bool IsPeriodicInU() const = 0;
    virtual bool IsPeriodicInV() const = 0;
    // Whether the surface has a degenerate point (an apex or a pole) on the face.
    virtual bool HasSingularity() const = 0;
};

// ---- Kind conversions -----------------------------------------------------------

class InterfaceUtils {
public:
    // Curve kinds 0 to 5 and 7 to 9 to kernel classes 3001 to 3009; any other kind
    // (the procedural curve, 6, among them) gives 2002, after the assertion "false"
    // above checking level 0.
    static int ConvertICurveTypeToTkClass(ICurve::CurveType type);
    // Kernel classes 3001 to 3009 to their curve kinds; any other class gives 10.
    static ICurve::CurveType ConvertTkClassToICurveType(int tkClass);
    // Surface kinds 1 to 11 to kernel classes 4001 to 4011; any other kind gives 2003.
    static int ConvertISurfaceTypeToTkClass(ISurface::SurfaceType type);
    // Kernel classes 4001 to 4011 to surface kinds 1 to 11; any other class gives 0.
    static ISurface::SurfaceType ConvertTkClassToISurfaceType(int tkClass);
    // The host's form type of a curve kind: its kernel class - 2999 (line 2 ... 10);
    // 1 for a kind without a kernel class.
    static int ConvertICurveTypeToQvFormType(ICurve::CurveType type);
    // The host's form type of a surface kind: its kernel class - 3980 (21 ... 31);
    // 20 for any other value.
    static int ConvertISurfaceTypeToQvFormType(ISurface::SurfaceType type);
    // The eight corners of a box given as (min x, min y, min z, max x, max y,
    // max z) -- not the BOX3_s layout. x varies slowest and the maximum comes first
    // in each coordinate: corner 0 is (max, max, max), 1 (max, max, min), 2 (max,
    // min, max), ..., 7 (min, min, min).
    static void GetBoxCornersFromMinMax(const double* box, Point3* corners);

    ORVO_GEOMETRY_CPP_MEMORY_OPERATORS

private:
    InterfaceUtils() = delete;
};

// ---- Switches -------------------------------------------------------------------

// Whether associative applications use the interfaces for solids: true when the
// customer default cdUIQV75LightWeightEnabled is on (asked on every call),
// otherwise whether KVTR_ALLOW_GEOM_INTERFACES_IN_APPS is enabled (looked at once
// per process, on the first call that gets that far).
bool UseInterfacesForSolidsInAssociativeApps();
// Whether KVTR_ALLOW_GEOM_INTERFACES_FOR_SOLIDS_AUTOTEST is enabled (looked at
// once per process).
bool UseInterfacesForSolidsInAutoTests();

}  // namespace Orvo::Geometry
