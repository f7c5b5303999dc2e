// Clipping of points, line segments, closed polygons and boxes against a box
// whose bounding planes are switched on one by one (entity/geometry_clip.h).
#include "entity/geometry_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docu/es_layer.h"
#include "entity/geometry_context.h"
#include "geometry_clip_internal.h"
#include "numera/colinear.h"
#include "numera/vector.h"

namespace Orvo::Geometry::Clip {

namespace {

// The source lines the clipper's errors, assertions and catch sites are known by
// in the host's reports (source "Geometry_Clip"), whatever line of this file
// raises them.
constexpr int kInvalidPolygonLine = 1108;
constexpr int kInvalidMaskLine = 1114;
constexpr int kPolygonCatchLine = 1223;
constexpr int kSinglePassAssertionLine = 1285;
constexpr int kPolygonEdgeAssertionLine = 1431;
constexpr int kDegenerateAssertionLine = 2231;
constexpr int kBoxInputLine = 2562;
constexpr int kPolygonClippedInputLine = 2668;
constexpr int kPolygonClippedCatchLine = 2701;

}  // namespace

void ReportAssertion(bool holds, const char* condition, int line) {
    if (MACH__checking_level > 0 && !holds)
        ERROR_lprintf("Assertion failed: %s (%s, line %d)\n", condition, kClipSource, line);
}

// ---- ClipBounds ----------------------------------------------------------------

ClipBounds::ClipBounds() : m_box{0.0, 1.0, 0.0, 1.0, 0.0, 1.0}, m_faceMask(CLIP_ALL_PLANES) {}

ClipBounds::ClipBounds(const BOX3_s& box, int mask) : m_box(box), m_faceMask(mask) {}

bool ClipBounds::IsValid() const {
    return m_faceMask >= 0 && m_faceMask <= CLIP_ALL_PLANES && m_box.max_x >= m_box.min_x;
}

bool ClipBounds::IsClippingWithMultipleBounds() const {
    const int mask = m_faceMask & CLIP_ALL_PLANES;
    return (mask & (mask - 1)) != 0;
}

namespace {

// The outcode of a point: the bits of the active planes it lies beyond. The
// max-plane tests are written so that a coordinate that is not a number lies
// beyond them.
int Outcode(const ClipBounds& bounds, const Point3& p) {
    const int mask = bounds.m_faceMask;
    const BOX3_s& b = bounds.m_box;
    int code = 0;
    if ((mask & CLIP_PLANE_MAX_X) && !(p.x <= b.max_x + kClipTolerance)) code |= CLIP_PLANE_MAX_X;
    if ((mask & CLIP_PLANE_MIN_X) && p.x < b.min_x - kClipTolerance) code |= CLIP_PLANE_MIN_X;
    if ((mask & CLIP_PLANE_MAX_Y) && !(p.y <= b.max_y + kClipTolerance)) code |= CLIP_PLANE_MAX_Y;
    if ((mask & CLIP_PLANE_MIN_Y) && p.y < b.min_y - kClipTolerance) code |= CLIP_PLANE_MIN_Y;
    if ((mask & CLIP_PLANE_MAX_Z) && !(p.z <= b.max_z + kClipTolerance)) code |= CLIP_PLANE_MAX_Z;
    if ((mask & CLIP_PLANE_MIN_Z) && p.z < b.min_z - kClipTolerance) code |= CLIP_PLANE_MIN_Z;
    return code;
}

Point3 PointAt(const double* points, int i) { return {points[3 * i], points[3 * i + 1], points[3 * i + 2]}; }

template <class Points, class Labels>
void Append(Points& points, Labels& labels, const Point3& p, int label) {
    points.push_back(p.x);
    points.push_back(p.y);
    points.push_back(p.z);
    labels.push_back(label);
}

}  // namespace

// ---- Points and segments ---------------------------------------------------------

void Clipper::ClipPoint(const ClipBounds& bounds, const Point3& point, int& outcode, int& status) {
    if (!bounds.IsValid()) {
        status = 3;
        return;
    }
    outcode = Outcode(bounds, point);
    status = 0;
}

bool Clipper::IsPointVisible(const ClipBounds& bounds, const Point3& point) { return Outcode(bounds, point) == 0; }

int Clipper::ClassifySegmentClipStatus(const ClipBounds& bounds, const Point3& p1, const Point3& p2) {
    const bool v1 = IsPointVisible(bounds, p1), v2 = IsPointVisible(bounds, p2);
    if (v1 && v2) return CLIP_INSIDE;
    if (v1) return CLIP_END_CLIPPED;
    if (v2) return CLIP_START_CLIPPED;
    return CLIP_TRIVIAL_REJECT;
}

// One plane of the parametric clip: the segment P0 + t d crosses the plane at
// t = r / q; it enters through the plane when q > 0, leaves when q < 0, and runs
// parallel to it otherwise. Answers 1 when the segment misses the region.
int Clipper::ComputeT(double q, double r, double& tE, int& entrancePlane, double& tL, int& exitPlane, int plane) {
    const double t = r / q;
    if (q > kClipTolerance) {
        if (t > tL + kClipTolerance) return 1;
        if (t > tE + kClipTolerance) {
            tE = t;
            entrancePlane = plane;
        }
    } else if (q < -kClipTolerance) {
        if (t < tE - kClipTolerance) return 1;
        if (t < tL - kClipTolerance) {
            tL = t;
            exitPlane = plane;
        }
    }
    return 0;
}

void Clipper::ExactLineClipper(const ClipBounds& bounds, CurvePoint& start, CurvePoint& end, int& clipStatus,
                               int& entrancePlane, int& exitPlane, int& status) {
    if (!bounds.IsValid()) {
        status = 3;
        return;
    }
    clipStatus = CLIP_INSIDE;
    entrancePlane = exitPlane = 0;
    status = 0;

    // Work from the same end whichever way the segment is given, so that both
    // orientations clip to the same points.
    const Point3& s = start.m_point;
    const Point3& e = end.m_point;
    const bool reversed = e.x > s.x + kClipTolerance ||
                          (std::fabs(e.x - s.x) <= kClipTolerance &&
                           (e.y > s.y || (std::fabs(e.y - s.y) <= kClipTolerance && e.z > s.z + kClipTolerance)));
    CurvePoint p0 = reversed ? end : start;
    CurvePoint p1 = reversed ? start : end;

    const int code0 = Outcode(bounds, p0.m_point), code1 = Outcode(bounds, p1.m_point);
    if (code0 == 0 && code1 == 0) return;
    if (code0 & code1) {
        clipStatus = CLIP_TRIVIAL_REJECT;
        return;
    }

    double tE = 0.0, tL = 1.0;
    int enter = 0, exit = 0;
    const Math::Vector3 d = p1.m_point - p0.m_point;
    const Point3& a = p0.m_point;
    const BOX3_s& b = bounds.m_box;
    const struct {
        int bit;
        double q, r;
    } planes[6] = {
        {CLIP_PLANE_MAX_X, -d.x, a.x - b.max_x}, {CLIP_PLANE_MIN_X, d.x, b.min_x - a.x},
        {CLIP_PLANE_MAX_Y, -d.y, a.y - b.max_y}, {CLIP_PLANE_MIN_Y, d.y, b.min_y - a.y},
        {CLIP_PLANE_MAX_Z, -d.z, a.z - b.max_z}, {CLIP_PLANE_MIN_Z, d.z, b.min_z - a.z},
    };
    for (const auto& plane : planes) {
        if (!(bounds.m_faceMask & plane.bit)) continue;
        if (ComputeT(plane.q, plane.r, tE, enter, tL, exit, plane.bit) != 0) {
            clipStatus = CLIP_TRIVIAL_REJECT;
            return;
        }
    }

    const double param0 = p0.m_param, param1 = p1.m_param;
    if (tL < 1.0) {
        p1.m_point = a + tL * d;
        p1.m_param = param0 + tL * (param1 - param0);
        clipStatus |= CLIP_END_CLIPPED;
    }
    if (tE > kClipTolerance) {
        p0.m_point = a + tE * d;
        p0.m_param = param0 + tE * (param1 - param0);
        clipStatus |= CLIP_START_CLIPPED;
    }

    if (!reversed) {
        start = p0;
        end = p1;
        entrancePlane = enter;
        exitPlane = exit;
    } else {
        start = p1;
        end = p0;
        entrancePlane = exit;
        exitPlane = enter;
        if (clipStatus == CLIP_START_CLIPPED)
            clipStatus = CLIP_END_CLIPPED;
        else if (clipStatus == CLIP_END_CLIPPED)
            clipStatus = CLIP_START_CLIPPED;
    }

    if (std::fabs(tE - tL) <= kClipTolerance) {
        clipStatus = CLIP_DEGENERATE;
        ReportAssertion(PNT3_is_equal(end.m_point.data(), start.m_point.data(), kClipTolerance),
                        "PNT3_is_equal( &endPt.m_point, &startPt.m_point, EQ_ask_systol )", kDegenerateAssertionLine);
    }
}

void Clipper::ClipLineSegment(const ClipBounds& bounds, CurvePoint& start, CurvePoint& end, int& clipStatus,
                              int& entrancePlane, int& exitPlane, int& status) {
    ExactLineClipper(bounds, start, end, clipStatus, entrancePlane, exitPlane, status);
}

// ---- Polygons --------------------------------------------------------------------

Point3 Clipper::ClipPolygonEdgeBySinglePlane(const ClipBounds& bounds, const Point3& p1, const Point3& p2) {
    ReportAssertion(!bounds.IsClippingWithMultipleBounds(), "! clipBounds.IsClippingWithMultipleBounds()",
                    kPolygonEdgeAssertionLine);
    CurvePoint start{0.0, p1}, end{1.0, p2};
    int clipStatus = 0, enter = 0, exit = 0, status = 0;
    ExactLineClipper(bounds, start, end, clipStatus, enter, exit, status);
    return (clipStatus & CLIP_START_CLIPPED) ? start.m_point : end.m_point;
}

// One Sutherland-Hodgman pass against the single plane of `bounds`. The output
// buffers are cleared and grow as the pass needs (each edge adds at most two
// vertices).
void Clipper::ClipPolygonBySinglePlane(const ClipBounds& bounds, int n, const double* points, const int* labels,
                                       PointBuffer& outPoints, LabelBuffer& outLabels, int newEdgeLabel, int negate,
                                       int& clipped, int& status) {
    if (n <= 1) {
        status = 1;
        return;
    }
    if (!bounds.IsValid()) {
        status = 3;
        return;
    }
    ReportAssertion(!bounds.IsClippingWithMultipleBounds(), "! clipBounds.IsClippingWithMultipleBounds()",
                    kSinglePassAssertionLine);
    outPoints.clear();
    outLabels.clear();
    for (int i = 0; i < n; ++i) {
        const Point3 p1 = PointAt(points, i), p2 = PointAt(points, i + 1 < n ? i + 1 : 0);
        switch (ClassifySegmentClipStatus(bounds, p1, p2)) {
        case CLIP_INSIDE: Append(outPoints, outLabels, p1, labels[i]); break;
        case CLIP_TRIVIAL_REJECT: clipped |= bounds.m_faceMask; break;
        case CLIP_START_CLIPPED:  // the edge enters the region
            clipped |= bounds.m_faceMask;
            Append(outPoints, outLabels, ClipPolygonEdgeBySinglePlane(bounds, p1, p2),
                   negate ? -std::abs(labels[i]) : labels[i]);
            break;
        default:  // the edge leaves the region: a new edge runs along the plane
            clipped |= bounds.m_faceMask;
            Append(outPoints, outLabels, p1, labels[i]);
            Append(outPoints, outLabels, ClipPolygonEdgeBySinglePlane(bounds, p1, p2), newEdgeLabel);
            break;
        }
    }
    status = 0;
}

// Clips the polygon by each active plane in turn, between two buffers of its
// own that start with room for n + 6 vertices (a convex polygon gains at most one
// per plane) and grow when a pass needs more. The result is left in outPoints and
// outLabels; answers its vertex count (0 when the polygon is gone).
int Clipper::ClipPolygonInto(const ClipBounds& bounds, int n, const double* points, const int* labels,
                             PointBuffer& outPoints, LabelBuffer& outLabels, int newEdgeLabel, int negate,
                             int& clipped) {
    constexpr int kConvexGrowth = 6;  // one vertex per bounding plane
    PointBuffer scratchPoints;
    LabelBuffer scratchLabels;
    const std::size_t room = static_cast<std::size_t>(n) + kConvexGrowth;
    outPoints.reserve(3 * room);
    outLabels.reserve(room);
    scratchPoints.reserve(3 * room);
    scratchLabels.reserve(room);
    outPoints.assign(points, points + 3 * static_cast<std::size_t>(n));
    outLabels.assign(labels, labels + n);

    int count = n;
    for (int bit = CLIP_PLANE_MAX_X; bit <= CLIP_PLANE_MIN_Z; bit <<= 1) {
        if (!(bounds.m_faceMask & bit)) continue;
        int status = 0;
        ClipPolygonBySinglePlane(ClipBounds(bounds.m_box, bit), count, outPoints.data(), outLabels.data(),
                                 scratchPoints, scratchLabels, newEdgeLabel, negate, clipped, status);
        outPoints.swap(scratchPoints);
        outLabels.swap(scratchLabels);
        count = static_cast<int>(outLabels.size());
        // A polygon of fewer than two vertices is gone: no pass can clip it.
        if (count < 2) {
            outPoints.clear();
            outLabels.clear();
            return 0;
        }
    }
    return count;
}

void Clipper::ClipPolygon(const ClipBounds& bounds, int n, const double* points, const int* labels, int* outCount,
                          double* outPoints, int* outLabels, int newEdgeLabel, int negate, int& clipped, int& status) {
    if (n < 2 || !points || !labels || !outCount || !outPoints || !outLabels) {
        status = 1;
        ERROR_raise(kClipSource, kInvalidPolygonLine, 1, "Invalid polygon");
    }
    if (!bounds.IsValid()) {
        status = 3;
        ERROR_raise(kClipSource, kInvalidMaskLine, 3, "Invalid clip plane mask");
    }
    if (!Memory::SizeCanBeMeant(2 * static_cast<std::size_t>(n), 3 * sizeof(double))) {
        status = 1;
        ERROR_raise(kClipSource, kInvalidPolygonLine, 1, "Invalid polygon");
    }
    clipped = 0;
    status = 0;
    try {
        PointBuffer resultPoints;
        LabelBuffer resultLabels;
        const int count = ClipPolygonInto(bounds, n, points, labels, resultPoints, resultLabels, newEdgeLabel, negate,
                                          clipped);
        // The caller's arrays hold 2n vertices.
        if (count > 2 * n) {
            RDEBUG_REFUSAL("ClipPolygon", "%d vertices clipped to %d, more than the %d the output arrays hold", n,
                           count, 2 * n);
            *outCount = 0;
            clipped = 0;
            status = 1;
            return;
        }
        if (count > 0) {
            std::memcpy(outPoints, resultPoints.data(), 3 * sizeof(double) * count);
            std::memcpy(outLabels, resultLabels.data(), sizeof(int) * count);
        }
        *outCount = count;
    } catch (const Error::Exception& e) {
        e.RecordCatchSite(kClipSource, kPolygonCatchLine, 0);
        throw;
    }
}

void Clipper::IsPolygonClipped(int n, const double* points, const BOX3_s& box, int& inside, int& status) {
    if (!points || n < 3 || box.min_x > box.max_x + kClipTolerance) {
        status = 1;
        inside = 0;
        ERROR_raise(kClipSource, kPolygonClippedInputLine, 1, "Invalid input");
    }
    inside = 0;
    status = 0;
    try {
        const ClipBounds bounds(box, CLIP_ALL_PLANES);
        if (!bounds.IsValid()) {
            status = 3;
            ERROR_raise(kClipSource, kInvalidMaskLine, 3, "Invalid clip plane mask");
        }
        if (!Memory::SizeCanBeMeant(static_cast<std::size_t>(n), 3 * sizeof(double))) {
            status = 1;
            ERROR_raise(kClipSource, kPolygonClippedInputLine, 1, "Invalid input");
        }
        // The labels carry no meaning here.
        const LabelBuffer labels(static_cast<std::size_t>(n), 0);
        PointBuffer resultPoints;
        LabelBuffer resultLabels;
        int clipped = 0;
        if (ClipPolygonInto(bounds, n, points, labels.data(), resultPoints, resultLabels, 0, 0, clipped) > 0)
            inside = 1;
    } catch (const Error::Exception& e) {
        e.RecordCatchSite(kClipSource, kPolygonClippedCatchLine, 0);
        throw;
    }
}

// ---- Boxes -----------------------------------------------------------------------

bool Clipper::IsBoxClipped(const BOX3_s& box, const ClipBounds& bounds, const MTX4_s& transform) {
    if (!(box.max_x >= box.min_x) || !bounds.IsValid()) ERROR_raise(kClipSource, kBoxInputLine, 1, "Invalid input");
    for (int corner = 0; corner < 8; ++corner) {
        double values[6];
        std::memcpy(values, &box, sizeof values);
        Point3 p;
        BOX3_get_corner_pt3(values, corner, p.data());
        if (!IsPointVisible(bounds, TransformPointHomogeneous(transform, p))) return true;
    }
    return false;
}

}  // namespace Orvo::Geometry::Clip
