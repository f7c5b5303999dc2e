// The fixture of general spline tests (uses GoogleTest): points and their
// conditions as plain smart objects of the test's part, exchange records made
// from them (owned by the fixture), and the differential geometry of the curve a
// spline holds, to check conditions as properties of the result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "core/es_point.h"
#include "docutools/bcurve_entities.h"
#include "frames/dirr.h"
#include "numera/vector.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/bcurve_general.h"
#include "testsupport/curve_part.h"
#include "testsupport/splines.h"

namespace testsupport {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// One defining point: its position and its conditions (level 0 to 3; a
// magnitude of 0 means none).
struct GeneralPoint {
    Point3 at;
    int level = 0;
    Vector3 dir{};
    double mag = 0.0;
    Vector3 cvtr{};
    Vector3 dcvtr{};
};

// Position, derivatives and the curvature vector K and its derivative along the
// arc dK/ds at a parameter of a B-curve record.
struct CurveGeometry {
    Vector3 p, d1, d2, d3;
    Vector3 curvature, curvatureDerivative;
    double speed = 0.0;
};

// The geometry from the position and three derivatives (12 doubles).
inline CurveGeometry GeometryOf(const double v[12]) {
    CurveGeometry g;
    g.p = {v[0], v[1], v[2]};
    g.d1 = {v[3], v[4], v[5]};
    g.d2 = {v[6], v[7], v[8]};
    g.d3 = {v[9], v[10], v[11]};
    using Orvo::Math::Cross;
    using Orvo::Math::Dot;
    const Vector3 &a = g.d1, &b = g.d2, &c = g.d3;
    const double a2 = Dot(a, a);
    g.speed = std::sqrt(a2);
    // K = (a x b) x a / |a|^4; dK/dt by the product rule, dK/ds = dK/dt / |a|.
    const Vector3 k = Cross(Cross(a, b), a);
    g.curvature = (1.0 / (a2 * a2)) * k;
    const Vector3 dk = Cross(Cross(a, c), a) + Cross(Cross(a, b), b);
    const Vector3 dkdt = (1.0 / (a2 * a2)) * dk + (-4.0 * Dot(a, b) / (a2 * a2 * a2)) * k;
    g.curvatureDerivative = (1.0 / g.speed) * dkdt;
    return g;
}

inline CurveGeometry GeometryAt(BCURVE_DATA* record, double t) {
    double v[12] = {};
    EXPECT_EQ(BCEV_evaluate(record, t, 3, v), 0);
    return GeometryOf(v);
}

// The part of v normal to the unit vector t.
inline Vector3 NormalPart(const Vector3& v, const Vector3& t) { return v - Orvo::Math::Dot(v, t) * t; }

inline double Gap(const Vector3& a, const Vector3& b) { return Orvo::Math::Norm(a - b); }

class GeneralSplineTest : public CurvePartTest {
protected:
    static void SetUpTestSuite() { StartSplines(); }
    void TearDown() override {
        for (BCURVE_GENERAL_data_s& r : records) BCURVE_free_general(&r);
        records.clear();
        CurvePartTest::TearDown();
    }

    tag_t PointAt(const Point3& p) {
        tag_t t = NULL_TAG;
        ES_create_point_in_part(part, p.data(), &t);
        return t;
    }
    tag_t Direction(const Vector3& v) { return DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, v); }
    tag_t Scalar(double v) { return SCALAR_create_double(part, SO_update_within_modeling, v, 0); }
    tag_t Offset(const Vector3& v) {
        const Point3 p{0, 0, 0};
        return OFFSET_create_doubles(part, SO_update_within_modeling, &p, &v);
    }

    // A record of the points (objects made for the conditions), owned by the fixture.
    BCURVE_GENERAL_data_s& Record(const std::vector<GeneralPoint>& points, int meth = 0, int degree = 3) {
        BCURVE_GENERAL_data_s d;
        BCURVE_init_general(&d);
        const int n = static_cast<int>(points.size());
        d.meth = meth;
        d.degree = degree;
        d.num_points = n;
        auto tags = [&] { return static_cast<tag_t*>(SM_calloc(n + 1, sizeof(tag_t))); };
        d.poss = tags(), d.dirs = tags(), d.mags = tags(), d.cvtrs = tags(), d.dcvtrs = tags();
        d.ctypes = static_cast<int*>(SM_calloc(n + 1, sizeof(int)));
        for (int i = 0; i < n; ++i) {
            const GeneralPoint& g = points[i];
            d.poss[i] = PointAt(g.at);
            const bool mag = g.level > 0 && g.mag != 0.0;
            d.ctypes[i] = g.level == 0 ? 0 : 2 * g.level - 1 + (mag ? 1 : 0);
            if (g.level >= 1) d.dirs[i] = Direction(g.dir);
            if (mag) d.mags[i] = Scalar(g.mag);
            if (g.level >= 2) d.cvtrs[i] = Offset(g.cvtr);
            if (g.level >= 3) d.dcvtrs[i] = Offset(g.dcvtr);
        }
        records.push_back(d);
        return records.back();
    }

    // A spline whose definition holds the record, not evaluated yet.
    tag_t Unevaluated(const BCURVE_GENERAL_data_s& d) {
        const tag_t spline = BCURVE__create(Orvo::BCURVE_general_parmsClassId);
        Parms(spline)->set_parms(&d);
        return spline;
    }
    static Orvo::BCURVE_general_parms* Parms(tag_t spline) {
        return static_cast<Orvo::BCURVE_general_parms*>(SO_ask_parms(spline));
    }

    // The B-curve a spline holds now, owned by the fixture's caller scope.
    struct Curve {
        BCURVE_DATA* record = nullptr;
        explicit Curve(tag_t spline) : record(PX_ask_bcurve_of_entity(spline)) {}
        ~Curve() { ev0952(record); }
        Curve(const Curve&) = delete;
        Curve& operator=(const Curve&) = delete;
        double Start() const {
            double r[2];
            BCEV_ask_range(record, r);
            return r[0];
        }
        double End() const {
            double r[2];
            BCEV_ask_range(record, r);
            return r[1];
        }
        CurveGeometry At(double t) const { return GeometryAt(record, t); }
        Vector3 Pole(int i) const {
            const double* p = record->poles + 4 * i;
            return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
        }
    };

    std::deque<BCURVE_GENERAL_data_s> records;
};

}  // namespace testsupport
