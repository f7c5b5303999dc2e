// The fixture of the curve network tests: curves of a few shapes (cubics,
// straight cubics, a closed ring), a curve of another kind, and what the
// tests read of a network.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "calculus/fit_records.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "bedrock/om.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "legacy/curve_network.h"
#include "legacy/older_curve_creators.h"
#include "numera/tol.h"
#include "numera/types.h"
#include "numera/vector.h"
#include "show/display_changes.h"
#include "show/display_objects.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/memory.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"


namespace curvenetworkfixture {

using Orvo::Math::Point3;
using namespace Orvo::ModlUtils;


// A cubic of four poles over the knot range [k0, k1].
inline CNCurveParent* Cubic(Point3 p0, Point3 p1, Point3 p2, Point3 p3, double k0 = 0, double k1 = 1) {
    return new CNCurveParent(testsupport::MakePolynomialCurve(4, {k0, k0, k0, k0, k1, k1, k1, k1}, {p0, p1, p2, p3}));
}

// A straight cubic from p to q.
inline CNCurveParent* Line(Point3 p, Point3 q, double k0 = 0, double k1 = 1) {
    const auto at = [&](double s) {
        return Point3{p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), p.z + s * (q.z - p.z)};
    };
    return Cubic(p, at(1.0 / 3), at(2.0 / 3), q, k0, k1);
}

// A closed (periodic) cubic round the origin of radius about r in the plane z = 0.
inline CNCurveParent* Ring(double r) {
    BCURVE_DATA* raw = BCEV_alloc_bcurve_data(8, 4, 1);
    std::vector<double> pw;
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * M_PI * i / 8;
        pw.insert(pw.end(), {r * std::cos(a), r * std::sin(a), 0.0, 1.0});
    }
    em0952(pw.data(), raw);
    raw->pole_count = 8 + 3;
    return new CNCurveParent(raw);
}

inline std::vector<Point3> NodePoints(const CurveNetwork& n) {
    std::vector<Point3> points;
    for (CNNode* node : n.GetNodes()) {
        Point3 p;
        node->GetCoord(p.data());
        points.push_back(p);
    }
    return points;
}

inline bool HasNodeAt(const CurveNetwork& n, Point3 q, double tol = 1e-6) {
    for (const Point3& p : NodePoints(n))
        if (Orvo::Math::Distance(p.data(), q.data()) <= tol) return true;
    return false;
}

inline std::vector<std::size_t> LoopSizes(const CurveNetwork& n) {
    std::vector<std::size_t> sizes;
    for (CNLoop* l : n.GetLoops()) sizes.push_back(l->GetEdges().size());
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// A network curve of another kind than the B-curve one, evaluated nowhere.
struct OtherKind : CNCurve {
    int CurveCurveIntersection(CNCurve*, std::vector<double>*, std::vector<double>*, std::vector<double>*,
                               std::vector<double>*, std::vector<double>*, int* count) override {
        *count = 0;
        return 0;
    }
    bool EvalCurve3DPt(double, double[3]) override { return false; }
    CNCurve* SnipCurve(double, double, CNEdge*) override { return nullptr; }
    CNCurve* SnipCurve(double, CNEdge*) override { return nullptr; }
    double GetMinParam() const override { return 0; }
    double GetMaxParam() const override { return 1; }
    bool IsClosed() const override { return false; }
};

class Networks : public testsupport::LibraryPartTest {};

}  // namespace curvenetworkfixture
