// A section carried along one guide (calculus/simple_sweep.h): the section is
// placed rigidly in the guide's moving frame at stations of the guide, and the
// placed sections are skinned across the stations (em4325) at the guide's
// parameters; stations are added at the middle of every interval whose carried
// section strays from the skin by more than the tolerance.
#include "calculus/simple_sweep.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/conic_sweep_support.h"
#include "calculus/surface.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Unit;

// The skin across the stations is cubic (fewer stations: one order lower each).
constexpr int kSkinOrder = 4;
// Stations of the first skin per span of the guide, and at least this many.
constexpr int kStationsPerSpan = 2;
constexpr int kFirstStations = 5;
// Where along the section a carried section is compared with the skin.
constexpr double kCompareAt[5] = {0.0, 0.25, 0.5, 0.75, 1.0};

struct CurveFree {
    void operator()(BCURVE_DATA* c) const { ev0952(c); }
};
using CurvePtr = std::unique_ptr<BCURVE_DATA, CurveFree>;
struct SurfaceFree {
    void operator()(BSURF_DATA* s) const { ev4350(s); }
};
using SurfacePtr = std::unique_ptr<BSURF_DATA, SurfaceFree>;

// The guide's frame at t: origin and rows X, Y, Z (Z the unit tangent).
struct Frame {
    double o[3];
    double m[9];
};

bool FrameAt(BCURVE_DATA* guide, const double orientation[3], double t, Frame* f) {
    double d[6];
    if (BCEV_evaluate(guide, t, 1, d) != 0) return false;
    double* z = f->m + 6;
    if (!Unit(d + 3, Orvo::Numera::kZeroVectorTolerance, z)) return false;
    const double along = Dot(orientation, z);
    const double across[3] = {orientation[0] - along * z[0], orientation[1] - along * z[1],
                              orientation[2] - along * z[2]};
    if (!Unit(across, Orvo::Numera::kZeroVectorTolerance, f->m)) return false;
    Cross(z, f->m, f->m + 3);
    std::copy(d, d + 3, f->o);
    return true;
}

// A copy of the section moved from frame a to frame b: p -> b.o + Mb^T Ma (p - a.o),
// applied to the homogeneous poles (weights kept).
CurvePtr Carried(const BCURVE_DATA* section, const Frame& a, const Frame& b) {
    CurvePtr c(BCEV_copy_bcurve_data(section));
    if (!c) return nullptr;
    double r[9];  // Mb^T Ma
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[3 * i + j] = b.m[i] * a.m[j] + b.m[3 + i] * a.m[3 + j] + b.m[6 + i] * a.m[6 + j];
    double shift[3];
    for (int i = 0; i < 3; ++i) shift[i] = b.o[i] - (r[3 * i] * a.o[0] + r[3 * i + 1] * a.o[1] + r[3 * i + 2] * a.o[2]);
    for (int p = 0; p < c->pole_count; ++p) {
        double* q = c->poles + 4 * p;
        const double v[3] = {q[0], q[1], q[2]};
        for (int i = 0; i < 3; ++i)
            q[i] = r[3 * i] * v[0] + r[3 * i + 1] * v[1] + r[3 * i + 2] * v[2] + shift[i] * q[3];
    }
    return c;
}

}  // namespace

int em0943(BCURVE_DATA* curve) {
    if (curve == nullptr || BCEV_check_bcurve_data(curve) != 0)
        return RDEBUG_REFUSE(1, __func__, "no record, or an invalid one");
    if (curve->closure != 1) return 0;
    if (BCEV_clamp(curve) != 0) return RDEBUG_REFUSE(1, __func__, "the periodic record cannot be clamped");
    return 0;
}

BSURF_DATA* bs_swp_smp_guide(const BCURVE_DATA* section, const BCURVE_DATA* guide, const double orientation[3],
                             double tolerance, int* status) {
    *status = 1;
    if (section == nullptr || guide == nullptr || orientation == nullptr || BCEV_check_bcurve_data(section) != 0 ||
        BCEV_check_bcurve_data(guide) != 0 || !Orvo::Math::AllFinite(orientation, 3) || !std::isfinite(tolerance) ||
        tolerance <= 0.0)
        return RDEBUG_REFUSE(nullptr, __func__, "no valid section, guide, orientation or tolerance (%g)", tolerance);
    CurvePtr path(BCEV_copy_bcurve_data(guide));  // evaluation caches its span
    double range[2], section_range[2];
    BCEV_ask_range(path.get(), range);
    BCEV_ask_range(section, section_range);
    Frame start;
    if (!FrameAt(path.get(), orientation, range[0], &start))
        return RDEBUG_REFUSE(nullptr, __func__, "no frame at the guide's start %g", range[0]);

    std::vector<double> params;
    std::vector<CurvePtr> placed;
    // The section placed at guide parameter t; null when no frame is there.
    auto place = [&](double t) -> CurvePtr {
        Frame f;
        if (!FrameAt(path.get(), orientation, t, &f)) return nullptr;
        return Carried(section, start, f);
    };
    const int spans = path->pole_count - path->order + 1;
    const int first = std::max(kFirstStations, kStationsPerSpan * spans + 1);
    for (int k = 0; k < first; ++k) {
        const double t = range[0] + (range[1] - range[0]) * k / (first - 1);
        CurvePtr c = place(t);
        if (!c) return RDEBUG_REFUSE(nullptr, __func__, "no frame at guide parameter %g", t);
        params.push_back(t);
        placed.push_back(std::move(c));
    }
    for (;;) {
        *status = 2;
        const int count = static_cast<int>(placed.size());
        const int order = std::min(kSkinOrder, count);
        std::vector<BCURVE_DATA*> raw;
        for (const CurvePtr& c : placed) raw.push_back(c.get());
        std::vector<double> knots(count + order);
        BSURF_DATA* made = nullptr;
        if (h0914(count, order, 0, 3, params.data(), 0, nullptr, knots.data()) != 0 ||
            em4325(count, raw.data(), params.data(), order, knots.data(), &made) != 0)
            return RDEBUG_REFUSE(nullptr, __func__, "no skin through %d stations", count);
        SurfacePtr surface(made);
        // The middle of every interval: the carried section against the skin.
        std::vector<std::pair<std::size_t, CurvePtr>> added;
        for (std::size_t i = 0; i + 1 < params.size(); ++i) {
            const double mid = 0.5 * (params[i] + params[i + 1]);
            CurvePtr c = place(mid);
            if (!c) {
                *status = 1;
                return RDEBUG_REFUSE(nullptr, __func__, "no frame at guide parameter %g", mid);
            }
            CurvePtr iso(em0918(surface.get(), 2, mid));
            bool near = iso != nullptr;
            for (double s : kCompareAt) {
                if (!near) break;
                const double u = section_range[0] + s * (section_range[1] - section_range[0]);
                double a[3], b[3];
                near = BCEV_evaluate(c.get(), u, 0, a) == 0 && BCEV_evaluate(iso.get(), u, 0, b) == 0 &&
                       Orvo::Math::Distance(a, b) <= tolerance;
            }
            if (!near) added.emplace_back(i + 1, std::move(c));
        }
        if (added.empty()) {
            *status = 0;
            return surface.release();
        }
        if (count + static_cast<int>(added.size()) > bs_kSweepMaxStations)
            return RDEBUG_REFUSE(nullptr, __func__, "the skin still misses the tolerance %g at %zu places", tolerance,
                                 added.size());
        // From the back, so that the earlier indices stay where they are.
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            const std::size_t at = it->first;
            params.insert(params.begin() + static_cast<std::ptrdiff_t>(at), 0.5 * (params[at - 1] + params[at]));
            placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), std::move(it->second));
        }
    }
}
