// Clipping against an axis-aligned region whose six bounding planes can be
// switched on one by one: points, line segments (Liang-Barsky), closed polygons
// (Sutherland-Hodgman), boxes, polylines split into their inside fragments, and
// evaluator curves cut into trimmed pieces whose ends a root search moves onto
// the clip planes.
//
// Statuses. A clip status tells what clipping did to a point, segment, polyline
// or curve (CLIP_*). The error status is separate: 0 success, 1 invalid input,
// 3 invalid bounds (points, segments, polygons), 4 the curve cannot be
// tessellated, 5 (internal) a clip plane is not crossed between two parameters.
// Errors raised here are Orvo::Error::Severe with the codes of those statuses.
#pragma once

#include <set>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "numera/types.h"

namespace Orvo::Geometry::Clip {

using Math::Point3;

// Clip statuses.
inline constexpr int CLIP_INSIDE = 0;          // inside, unchanged
inline constexpr int CLIP_TRIVIAL_REJECT = 1;  // wholly outside
inline constexpr int CLIP_START_CLIPPED = 2;   // the start was moved onto the boundary
inline constexpr int CLIP_END_CLIPPED = 4;     // the end was moved onto the boundary
inline constexpr int CLIP_DEGENERATE = 8;      // what remains is a single point

// Bits of the face mask, one per bounding plane, in the order the clippers visit them.
inline constexpr int CLIP_PLANE_MAX_X = 1;
inline constexpr int CLIP_PLANE_MIN_X = 2;
inline constexpr int CLIP_PLANE_MAX_Y = 4;
inline constexpr int CLIP_PLANE_MIN_Y = 8;
inline constexpr int CLIP_PLANE_MAX_Z = 16;
inline constexpr int CLIP_PLANE_MIN_Z = 32;
inline constexpr int CLIP_ALL_PLANES = 63;

// A point lies beyond a plane when it passes it by more than this (or, for the
// max planes, when its coordinate is not a number): the system tolerance, fixed
// so that clipping does not depend on the session's settings.
inline constexpr double kClipTolerance = 1e-10;

// The clip region: a box and the planes of it that clip. A point is beyond an
// active plane as above; its outcode is the OR of those planes' bits, and it is
// visible when the outcode is 0 (with mask 0 every point is visible).
struct ClipBounds {
    BOX3_s m_box;    // min x, max x, min y, max y, min z, max z
    int m_faceMask;  // CLIP_PLANE_* bits of the planes that clip

    // The unit box (0 to 1 on every axis), all six planes.
    ClipBounds();
    ClipBounds(const BOX3_s& box, int mask);

    // The mask lies in 0 to 63 and max x >= min x. The y and z extents are not
    // checked: an inverted y or z extent makes every point beyond one of its planes.
    bool IsValid() const;
    // More than one plane is active.
    bool IsClippingWithMultipleBounds() const;
};

// A point taken from a curve, with its parameter there.
struct CurvePoint {
    double m_param = 0.0;
    Point3 m_point;
};

using CurvePointList = std::vector<CurvePoint, Memory::SMAlloc<CurvePoint>>;

// A polyline whose vertices remember their curve parameters, and what clipping
// did to it (m_clipStatus: 0 for an input or an uncut fragment, else the
// CLIP_START_CLIPPED / CLIP_END_CLIPPED bits of its clipped ends, or
// CLIP_DEGENERATE for a single visible point).
struct Polyline {
    int m_clipStatus = 0;
    CurvePointList m_pointList;

    Polyline() = default;
    // One vertex per point, with the point's index as its parameter.
    explicit Polyline(const std::vector<Point3>& points);

    int Length() const { return static_cast<int>(m_pointList.size()); }
    bool IsDegenerate() const { return m_pointList.size() < 2; }
    // Replaces the vector's contents with the vertices' points.
    void GetVertices(std::vector<Point3>& points) const;
    // Every vertex by the homogeneous point transform (entity/geometry_context.h);
    // parameters are kept.
    void Transform(const MTX4_s& transform);
};

using CurveList = std::vector<CALC_CURVE_struct_s*, Memory::SMAlloc<CALC_CURVE_struct_s*>>;
using TagSet = std::set<unsigned int, std::less<unsigned int>, Memory::SMAlloc<unsigned int>>;

// The clipping operations (static; the class is never instantiated).
class Clipper {
public:
    static void* operator new(std::size_t bytes) { return Memory::CppMemory::allocate(bytes); }
    static void operator delete(void* block) { Memory::CppMemory::free(block); }

    // Invalid bounds: status 3, outcode untouched. Else status 0 and the point's outcode.
    static void ClipPoint(const ClipBounds& bounds, const Point3& point, int& outcode, int& status);

    // Clips the segment in place (Liang-Barsky). The result does not depend on the
    // segment's orientation. clipStatus: CLIP_INSIDE, CLIP_TRIVIAL_REJECT (points
    // unchanged), the START/END bits of the moved ends (their parameters
    // interpolated), or CLIP_DEGENERATE when a single point remains; entrancePlane
    // and exitPlane are the mask bits of the planes the start and end were moved
    // onto (0 when not moved). Invalid bounds: status 3 and nothing written.
    static void ClipLineSegment(const ClipBounds& bounds, CurvePoint& start, CurvePoint& end, int& clipStatus,
                                int& entrancePlane, int& exitPlane, int& status);

    // Sutherland-Hodgman clipping of the closed polygon of n points (three doubles
    // each, `points`) with one label per vertex (`labels`: the label of the edge
    // that starts there). The planes of the mask clip it in the order of their
    // bits; an edge made along a clip plane gets newEdgeLabel, and an edge that
    // enters the region keeps its label, negated (-|label|) when negate is not 0.
    // The caller's outPoints and outLabels hold 2n points and 2n labels; the
    // result (outCount vertices) is written there. clipped receives the bits of
    // the planes that cut the polygon. A polygon that shrinks to fewer than two
    // vertices is gone: outCount 0, status 0.
    // Errors: n < 2 or a null array: status 1 and the error "Invalid polygon";
    // invalid bounds: status 3 and the error "Invalid clip plane mask". A result of
    // more than 2n vertices (each plane can add one to a convex polygon: a
    // triangle can come out as a heptagon) does not fit the caller's arrays: it is
    // refused with status 1 and outCount 0, the arrays untouched.
    static void ClipPolygon(const ClipBounds& bounds, int n, const double* points, const int* labels, int* outCount,
                            double* outPoints, int* outLabels, int newEdgeLabel, int negate, int& clipped, int& status);

    // inside = 1 when some part of the polygon of n points (n >= 3) lies in the box
    // (all six planes). Null points, n < 3 or min x > max x + kClipTolerance:
    // status 1, inside 0 and the error "Invalid input". Works in arrays of its
    // own, grown as the clipping needs.
    static void IsPolygonClipped(int n, const double* points, const BOX3_s& box, int& inside, int& status);

    // True when a corner of the box, carried by the transform (homogeneous point
    // transform), lies outside the bounds. A box with max x < min x or invalid
    // bounds raise "Invalid input".
    static bool IsBoxClipped(const BOX3_s& box, const ClipBounds& bounds, const MTX4_s& transform);

    // Appends the fragments of the polyline that lie inside the bounds. clipStatus:
    // 0 nothing cut, 2 cut, 1 wholly outside (no fragment), 8 only touching (no
    // fragment; a single visible vertex gives one fragment of status 8). A
    // fragment ends where the polyline leaves the region, also where it only
    // touches the boundary on its way out. status 1 for invalid bounds.
    static void ClipPolyline(const ClipBounds& bounds, const Polyline& input, int& clipStatus,
                             std::vector<Polyline>& fragments, int& status);

    // Clips an evaluator curve: the curve is carried into clip space by the
    // transform, tessellated, clipped plane by plane, the clipped ends moved onto
    // the planes (within 1e-6 of the plane), and each inside piece, trimmed from
    // the curve and carried back by the inverse transform, is appended as a new
    // handle (the caller frees it with EVC_free). clipStatus 0 (one piece, nothing
    // cut), 2 cut, 1 nothing inside. status 4 when the curve cannot be tessellated.
    // A null curve, invalid bounds, a transform that is not finite, not affine
    // (last row other than (0, 0, 0, 1)) or not invertible: status 1 and the error
    // "Invalid Input".
    static void ClipCurve(const ClipBounds& bounds, CALC_CURVE_struct_s* const curve, const MTX4_s& transform,
                          CurveList& pieces, int& clipStatus, int& status);

    // The same for a curve entity: its own tag goes into results when nothing was
    // cut; otherwise new curve entities, in the entity's part and on its layer.
    // Tag 0 and the refusals above: status 1 and the error "Invalid Input".
    static void ClipCurve(const ClipBounds& bounds, const MTX4_s& transform, tag_t curve, TagSet& results,
                          int& clipStatus, int& status);

    // The state of Brent's root search: parameters a, b, c with the function's
    // values there, the last two steps and the two tolerances.
    struct RootFinder_s {
        double a, fa, b, fb, c, fc, d, e, parameterTolerance, valueTolerance;
    };

private:
    Clipper() = default;
    friend struct ClipAccess;

    static int ComputeT(double q, double r, double& tE, int& entrancePlane, double& tL, int& exitPlane, int plane);
    static void ExactLineClipper(const ClipBounds& bounds, CurvePoint& start, CurvePoint& end, int& clipStatus,
                                 int& entrancePlane, int& exitPlane, int& status);
    static bool IsPointVisible(const ClipBounds& bounds, const Point3& point);
    static int ClassifySegmentClipStatus(const ClipBounds& bounds, const Point3& p1, const Point3& p2);
    static Point3 ClipPolygonEdgeBySinglePlane(const ClipBounds& bounds, const Point3& p1, const Point3& p2);

    using PointBuffer = std::vector<double, Memory::SMAlloc<double>>;
    using LabelBuffer = std::vector<int, Memory::SMAlloc<int>>;
    static void ClipPolygonBySinglePlane(const ClipBounds& bounds, int n, const double* points, const int* labels,
                                         PointBuffer& outPoints, LabelBuffer& outLabels, int newEdgeLabel, int negate,
                                         int& clipped, int& status);
    static int ClipPolygonInto(const ClipBounds& bounds, int n, const double* points, const int* labels,
                               PointBuffer& outPoints, LabelBuffer& outLabels, int newEdgeLabel, int negate,
                               int& clipped);

    static void ClipDegeneratePolyline(const ClipBounds& bounds, const Polyline& input, int& clipStatus,
                                       std::vector<Polyline>& fragments, int& status);
    static void GetClipPlane(const ClipBounds& bounds, Point3& point, Math::Vector3& normal);
    static void InitializeRootSolver(double a, double fa, double b, double fb, double valueTolerance,
                                     RootFinder_s& state);
    static int ExecuteRootSolverStep(RootFinder_s& state);
    static void RefineClipPoint(const Math::Vector3& normal, const Point3& planePoint, double t0, double t1,
                                CALC_CURVE_struct_s* curve, CurvePoint& out, int& status);
    static void RefinePolyline(const Math::Vector3& normal, const Point3& planePoint, CALC_CURVE_struct_s* curve,
                               Polyline& fragment, int& status);
    static void ClipOneCurveFragmentByOnePlane(const ClipBounds& bounds, const Polyline& input,
                                               CALC_CURVE_struct_s* curve, std::vector<Polyline>& output,
                                               int& clipStatus, int& status);
    static void ClipMultipleCurveFragmentsByOnePlane(const ClipBounds& bounds, const std::vector<Polyline>& input,
                                                     CALC_CURVE_struct_s* curve, std::vector<Polyline>& output,
                                                     int& clipStatus, int& status);
    static int TessellateCurve(CALC_CURVE_struct_s* curve, Polyline& polyline);
    static int SampleCurve(CALC_CURVE_struct_s* curve, Polyline& polyline);
    static CALC_CURVE_struct_s* TransformOneCurve(const CALC_CURVE_struct_s* curve, const MTX4_s& transform);
    static void TransformCurves(const MTX4_s& transform, const CurveList& input, CurveList& output);
    static void GenerateClippedCurves(CALC_CURVE_struct_s* curve, const std::vector<Polyline>& fragments,
                                      CurveList& output);
    static void FreeCurves(CurveList& curves);
    static tag_t CreateQVCurve(CALC_CURVE_struct_s* curve, tag_t part);
};

}  // namespace Orvo::Geometry::Clip
