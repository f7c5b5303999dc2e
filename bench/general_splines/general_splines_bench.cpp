// A general spline through n points of a growing spiral (n = 50, 500) with G2
// conditions at every fifth point: the spiral's tangent direction and curvature
// vector as direction and offset objects. Each iteration moves one parent point
// (up or down by 0.01, alternately, at a quarter of the curve) and runs one
// update, which refits the spline. Counters: the largest distance of the updated
// curve from a point at its parameter (point_dev), the largest gap between unit
// tangent and direction (tangent_dev) and between curvature vectors relative to
// the curvature (curvature_dev). Run by hand: general_splines_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "frames/dirr.h"
#include "numera/vector.h"
#include "points/point.h"
#include "scalars/offset.h"
#include "splines/bcurve_general.h"
#include "testsupport/part.h"
#include "testsupport/splines.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// The spiral r(u) = (1 + 0.05 u)(cos u, sin u) + (0, 0, 0.2 u) and its derivatives.
void Spiral(double u, Vector3 d[3]) {
    const double r = 1 + 0.05 * u, c = std::cos(u), s = std::sin(u);
    d[0] = {r * c, r * s, 0.2 * u};
    d[1] = {0.05 * c - r * s, 0.05 * s + r * c, 0.2};
    d[2] = {-0.1 * s - r * c, 0.1 * c - r * s, 0.0};
}

Vector3 CurvatureVector(const Vector3& a, const Vector3& b) {
    const double a2 = Orvo::Math::Dot(a, a);
    return (1.0 / (a2 * a2)) * Orvo::Math::Cross(Orvo::Math::Cross(a, b), a);
}

Vector3 Unit(const Vector3& v) { return (1.0 / Orvo::Math::Norm(v)) * v; }

void GeneralSplineUpdate(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    testsupport::StartSplines();
    testsupport::ScratchPart part("general_splines_bench.prt");

    BCURVE_GENERAL_data_s d;
    BCURVE_init_general(&d);
    d.num_points = n;
    d.poss = static_cast<tag_t*>(SM_calloc(n, sizeof(tag_t)));
    d.dirs = static_cast<tag_t*>(SM_calloc(n, sizeof(tag_t)));
    d.cvtrs = static_cast<tag_t*>(SM_calloc(n, sizeof(tag_t)));
    d.ctypes = static_cast<int*>(SM_calloc(n, sizeof(int)));
    std::vector<Vector3> points(n), directions(n), curvatures(n);
    for (int i = 0; i < n; ++i) {
        Vector3 c[3];
        Spiral(0.35 * i, c);
        points[i] = c[0];
        const Point3 p{c[0].x, c[0].y, c[0].z};
        ES_create_point_in_part(part.Tag(), p.data(), &d.poss[i]);
        if (i % 5 != 0) continue;
        directions[i] = Unit(c[1]);
        curvatures[i] = CurvatureVector(c[1], c[2]);
        d.ctypes[i] = BCURVE_GENERAL_CTYPE_G2;
        d.dirs[i] = DIRR_create_doubles(part.Tag(), SO_update_within_modeling, p, directions[i]);
        d.cvtrs[i] = OFFSET_create_doubles(part.Tag(), SO_update_within_modeling, &p, &curvatures[i]);
    }
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);

    const int moved = n / 4 + 1;  // not a constrained point
    int k = 0;
    for (auto _ : st) {
        points[moved].z += (k++ % 2) ? -0.01 : 0.01;
        POINT_set_coordinates(d.poss[moved], {points[moved].x, points[moved].y, points[moved].z});
        UPDATE_log_entity_changed(d.poss[moved]);
        if (UPDATE_do_update() != 0) st.SkipWithError("update failed");
    }

    // Deviations of the updated curve at the chord-length parameters.
    std::vector<double> t(n, 0.0);
    for (int i = 1; i < n; ++i) t[i] = t[i - 1] + Orvo::Math::Norm(points[i] - points[i - 1]);
    BCURVE_DATA* record = PX_ask_bcurve_of_entity(spline);
    double pointDev = 0, tangentDev = 0, curvatureDev = 0;
    for (int i = 0; i < n; ++i) {
        double v[9];
        BCEV_evaluate(record, t[i] / t[n - 1], 2, v);
        const Vector3 p{v[0], v[1], v[2]}, a{v[3], v[4], v[5]}, b{v[6], v[7], v[8]};
        pointDev = std::max(pointDev, Orvo::Math::Norm(p - points[i]));
        if (i % 5 != 0) continue;
        tangentDev = std::max(tangentDev, Orvo::Math::Norm(Unit(a) - directions[i]));
        curvatureDev = std::max(
            curvatureDev, Orvo::Math::Norm(CurvatureVector(a, b) - curvatures[i]) / Orvo::Math::Norm(curvatures[i]));
    }
    ev0952(record);
    st.counters["point_dev"] = pointDev;
    st.counters["tangent_dev"] = tangentDev;
    st.counters["curvature_dev"] = curvatureDev;
    BCURVE_free_general(&d);
}

}  // namespace

BENCHMARK(GeneralSplineUpdate)->ArgName("points")->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
