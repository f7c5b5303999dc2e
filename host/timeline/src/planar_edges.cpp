#include "timeline/planar_edges.h"

#include <cmath>
#include <vector>

#include "docu/part.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

// Points along each edge that decide its plane: its ends and inner points,
// enough for a circle or a curve of low degree to leave a plane if it does.
constexpr int kSamplesPerEdge = 8;

bool EdgeSamples(tag_t edge, std::vector<Orvo::Math::Point3>& points) {
    const int kernelEdge = edge ? es7010(&edge) : 0;
    int curve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s interval{};
    TK_LOGICAL_t sense = 0;
    if (kernelEdge == 0 || TK_EDGE_ask_geometry(kernelEdge, &curve, ends, &interval, &sense) != TK_ERROR_no_errors)
        return false;
    double factors[2];
    PART_ask_tv_scale_factors(edge, factors);
    for (int k = 0; k <= kSamplesPerEdge; ++k) {
        const double t = interval.value[0] + (interval.value[1] - interval.value[0]) * k / kSamplesPerEdge;
        TK_VECTOR_s p[1];
        if (TK_CURVE_eval(curve, t, 0, p) != TK_ERROR_no_errors) return false;
        points.push_back({p[0].coord[0] * factors[0], p[0].coord[1] * factors[0], p[0].coord[2] * factors[0]});
    }
    return true;
}

}  // namespace

bool CMP_find_planar_normal(int count, const tag_t* edges, double normal[3], double point[3]) {
    using Orvo::Math::Point3;
    using Orvo::Math::Vector3;
    std::vector<Point3> points;
    for (int i = 0; i < count; ++i)
        if (!EdgeSamples(edges[i], points)) return false;
    if (points.empty()) return false;
    const double tolerance = EQ_ask_length_tolerance();
    // The plane through the first point, the point farthest from it, and the
    // point farthest from the line of those two.
    const Point3 origin = points[0];
    Point3 far = origin;
    for (const Point3& p : points)
        if (Orvo::Math::Norm(p - origin) > Orvo::Math::Norm(far - origin)) far = p;
    const Vector3 along = far - origin;
    Vector3 best{0, 0, 0};
    for (const Point3& p : points) {
        const Vector3 c = Orvo::Math::Cross(along, p - origin);
        if (Orvo::Math::Norm(c) > Orvo::Math::Norm(best)) best = c;
    }
    const double span = Orvo::Math::Norm(along);
    if (span <= tolerance || Orvo::Math::Norm(best) <= tolerance * span) return false;
    const Vector3 n = (1.0 / Orvo::Math::Norm(best)) * best;
    for (const Point3& p : points)
        if (std::fabs(Orvo::Math::Dot(p - origin, n)) > tolerance) return false;
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
    point[0] = origin.x;
    point[1] = origin.y;
    point[2] = origin.z;
    return true;
}
