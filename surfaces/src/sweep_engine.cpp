// The sweep engines: sections carried along a guide by a moving frame and
// lofted (swept surfaces over SKIN_WORK), sections placed by a call-back along
// a path, and the rescaling of a swept surface along a scale curve (see
// surfaces/sweep_engine.h for the frames and the station scheme).
#include "surfaces/sweep_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/slopes.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "numerics/loft.h"
#include "owners.h"
#include "sweep_internal.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Unit;
using Orvo::Surfaces::CurvePtr;

// Stations of a guide or path besides the sections' own.
constexpr int kStations = 21;
static_assert(BSRF_SECTION_SURFACE_MAX_DEGREE < kStations, "the section surface's loft needs degree + 1 stations");
// Stations where the guide turns: at most this turn (degrees) between them,
// and at most this many.
constexpr double kStationTurn = 4.0;
constexpr int kMaxStations = 400;
// Vectors shorter than this have no direction.
constexpr double kNoDirection = 1e-12;
// Stations closer than this share of the range are one.
constexpr double kSameStation = 1e-9;
// Loft tolerances (end and interior positions) that stand for a value of 0 or
// less, and the chord tolerance of the guide's stations without one.
constexpr double kDefaultLoftTolerance = 1e-6;
constexpr double kDefaultStationChordTolerance = 1e-3;
// The path's sections: a guide point lies in the plane normal to the path
// when its signed distance from it is below this share of its distance from
// the path point (at least 1), the rounding of that distance.
constexpr double kInPlane = 1e-12;

struct Frame {
    double o[3];
    double m[9];  // rows X, Y, Z
};

using Orvo::Surfaces::Sweep::Sections;

bool PointTangent(CALC_CURVE_struct_s* c, double t, double p[3], double tangent[3]) {
    double e[6];
    if (evcrve(c, 1, t, e) != 0) return false;
    std::memcpy(p, e, 3 * sizeof(double));
    return Unit(e + 3, kNoDirection, tangent);
}

// v without its part along the unit n, made unit.
bool PerpendicularUnit(const double v[3], const double n[3], double out[3]) {
    const double d = Dot(v, n);
    const double w[3] = {v[0] - d * n[0], v[1] - d * n[1], v[2] - d * n[2]};
    return Unit(w, kNoDirection * std::max(1.0, Norm(v)), out);
}

BCURVE_DATA* Carry(const BCURVE_DATA* section, const Frame& from, const Frame& to, double sx, double s) {
    return Orvo::Surfaces::Sweep::Carry(section, from.o, from.m, to.o, to.m, sx, s);
}

int Loft(std::vector<BCURVE_DATA*>& sections, double tolerance, BSURF_DATA** out, int close = 0,
         const double* params = nullptr, int* fixed = nullptr, int degree = Orvo::Surfaces::Sweep::kLoftDegree) {
    const double tolerances[2] = {tolerance, tolerance};
    return Orvo::Surfaces::Sweep::Loft(sections, tolerances, out, close, params, fixed, degree);
}

// True when every section has the first one's order, pole count and knots:
// sections carried from one record are compatible as they come.
bool SharingKnots(const std::vector<BCURVE_DATA*>& sections) {
    const BCURVE_DATA* first = sections.front();
    for (const BCURVE_DATA* c : sections)
        if (c->order != first->order || c->pole_count != first->pole_count ||
            !std::equal(c->knots, c->knots + c->pole_count + c->order, first->knots))
            return false;
    return true;
}

// Piecewise linear map through (x_k, y_k), x rising; constant beyond the ends.
double MapThrough(const std::vector<std::pair<double, double>>& knots, double x) {
    if (x <= knots.front().first) return knots.front().second;
    for (std::size_t k = 1; k < knots.size(); ++k)
        if (x <= knots[k].first) {
            const auto& [x0, y0] = knots[k - 1];
            const auto& [x1, y1] = knots[k];
            return x1 > x0 ? y0 + (x - x0) * (y1 - y0) / (x1 - x0) : y1;
        }
    return knots.back().second;
}

// How the shape change meets a section (see sweep_engine.h): along the chord
// of the span on that side (piecewise linear, a crease allowed), at rest (zero
// slope, the cubic step), or with the slope of the parabola through the
// section and its two neighbours (tangent-continuous across the section).
enum class Slope { Chord, Rest, Smooth };

// The rule of each section (in guide order) from the interpolation kind, the
// blend code and the per-section codes.
std::vector<Slope> SlopeRules(const SKIN_WORK* w, const std::vector<int>& codes) {
    std::vector<Slope> rules(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (w->interpolation == 2)
            rules[i] = Slope::Smooth;
        else if (w->interpolation == 3)
            rules[i] = codes[i] <= 0 ? Slope::Chord : Slope::Smooth;
        else
            rules[i] = w->blend_code == 2 || w->blend_code == 3 ? Slope::Rest : Slope::Chord;
    }
    return rules;
}

// Adds f times the slope of the shape change at section i, on the side of its
// span to section p, to the coefficients c of the sections; pos holds the
// sections' places along the guide (rising). The slopes are differences of
// sections, so their coefficients sum to zero.
void AddSlope(Slope rule, std::size_t i, std::size_t p, const std::vector<double>& pos, double f,
              std::vector<double>& c) {
    const bool interior = i > 0 && i + 1 < pos.size() && pos[i - 1] < pos[i] && pos[i] < pos[i + 1];
    if (rule == Slope::Chord) {
        const double g = f / (pos[p] - pos[i]);
        c[p] += g, c[i] -= g;
    } else if (rule == Slope::Smooth && interior) {
        // derivative at the middle of the parabola through three places
        double l[3];
        Orvo::Math::ParabolaSlopeWeights(pos[i - 1], pos[i], pos[i + 1], pos[i], l);
        c[i - 1] += f * l[0], c[i] += f * l[1], c[i + 1] += f * l[2];
    }
    // at rest, and a smooth rule where a neighbour is missing: zero slope
}

// Coefficients of the sections at the share s of the span from section i to
// i + 1 (cubic Hermite: values h00, h01 and slopes h10, h11 scaled by the
// span's length). They sum to one, so the combination of the sections
// carried into one frame is an affine one.
std::vector<double> BlendCoefficients(const std::vector<Slope>& rules, const std::vector<double>& pos, std::size_t i,
                                      double s) {
    s = std::clamp(s, 0.0, 1.0);
    std::vector<double> c(pos.size(), 0.0);
    const double step = s * s * (3.0 - 2.0 * s), span = pos[i + 1] - pos[i];
    c[i] += 1.0 - step;
    c[i + 1] += step;
    AddSlope(rules[i], i, i + 1, pos, span * s * (1 - s) * (1 - s), c);
    AddSlope(rules[i + 1], i + 1, i, pos, -span * s * s * (1 - s), c);
    return c;
}

// Frames along guide 1 for the stations, by the work record's method.
class FrameMaker {
public:
    FrameMaker(SKIN_WORK* w, std::vector<std::pair<double, double>> corr) : m_w(w), m_corr(std::move(corr)) {
        evcrvp(w->guides[0], m_range);
    }

    // The frame at guide parameter t and the length of its chord to the
    // second guide (two guides only). 0 or 3.
    int At(double t, Frame* f, double* chord) {
        double T[3], Z[3], X[3], Y[3];
        if (!PointTangent(m_w->guides[0], t, f->o, T)) return 3;
        std::memcpy(Z, T, sizeof Z);
        if (CALC_CURVE_struct_s* oc = m_w->orientation_curve) {
            // from the former station's foot (the search falls back to the whole curve)
            double u = 0, q[3], e[6];
            if (em015c(f->o, oc, m_has_foot ? 1 : 0, m_foot, 1, &u, q) < 1 || evcrve(oc, 1, u, e) != 0 ||
                !Unit(e + 3, kNoDirection, Z))
                return 3;
            m_foot = u;
            m_has_foot = true;
            if (Dot(Z, T) < 0)
                for (double& z : Z) z = -z;
        }
        const int method = m_w->orientation_method % 10;
        CALC_CURVE_struct_s* other = m_w->guide_count == 2 ? m_w->guides[1] : m_w->second_curve;
        if ((method == 0 || method == 3) && other) {
            // X along the chord to the other curve; the section plane holds it
            double q[3], c[3];
            if (evcrve(other, 0, MapThrough(m_corr, t), q) != 0) return 3;
            for (int k = 0; k < 3; ++k) c[k] = q[k] - f->o[k];
            *chord = Norm(c);
            if (!Unit(c, kNoDirection, X)) return 3;
            if (CALC_CURVE_struct_s* third = method == 3 ? m_w->third_curve : nullptr) {
                // the three points fix the frame: Y towards the second steering
                // curve (same fraction of its range), Z normal to both chords
                double r[2];
                evcrvp(third, r);
                const double f3 = (t - m_range[0]) / (m_range[1] - m_range[0]);
                if (evcrve(third, 0, r[0] + f3 * (r[1] - r[0]), q) != 0) return 3;
                for (int k = 0; k < 3; ++k) c[k] = q[k] - f->o[k];
                if (!PerpendicularUnit(c, X, Y)) return 3;
                Cross(X, Y, Z);
            } else if (!PerpendicularUnit(Z, X, Z)) {
                return 3;
            }
        } else if (method == 2 || method == 7) {
            if (!PerpendicularUnit(m_w->orientation_vector, Z, Y)) return 3;
            Cross(Y, Z, X);
        } else {
            // least turn about Z from the former frame
            if (!m_has_last) {
                double g[9] = {Z[0], Z[1], Z[2], 0, 0, 0, 0, 0, 0};
                int st = 0;
                BSRF_get_a_mtx(g, &st);
                if (st) return 3;
                std::memcpy(m_last_x, g + 3, sizeof m_last_x);
            }
            if (!PerpendicularUnit(m_last_x, Z, X)) return 3;
        }
        Cross(Z, X, Y);
        std::memcpy(m_last_x, X, sizeof m_last_x);
        m_has_last = true;
        std::memcpy(f->m, X, sizeof X);
        std::memcpy(f->m + 3, Y, sizeof Y);
        std::memcpy(f->m + 6, Z, sizeof Z);
        return 0;
    }

private:
    SKIN_WORK* m_w;
    std::vector<std::pair<double, double>> m_corr;
    double m_range[2];  // guide 1's
    double m_last_x[3] = {0, 0, 0};
    bool m_has_last = false;
    double m_foot = 0;  // the orientation curve's parameter at the former station
    bool m_has_foot = false;
};

// The rescale along a scale curve: sections per knot span of the surface in
// v, rounds of added sections where the far edge strays between them, and the
// tolerance when none is given.
constexpr int kSectionsPerSpan = 5;
constexpr int kRescaleRounds = 12;
constexpr double kRescaleTolerance = 1e-6;

// The far edge's distance from the guide edge that the scale curve asks of
// each section of a surface (u along the sections from the guide edge, v
// along the sweep): the distance from the section's point at the u start to
// the scale curve's point at the same fraction of its range as the section's
// fraction of v.
struct ScaleTarget {
    const BSURF_DATA* surface;
    CALC_CURVE_struct_s* scale;
    double box[4], range[2];

    ScaleTarget(const BSURF_DATA* s, CALC_CURVE_struct_s* c) : surface(s), scale(c) {
        BSRF_ask_box(s, box);
        evcrvp(c, range);
    }

    // The scale curve's point at fraction f.
    static bool ScalePoint(CALC_CURVE_struct_s* c, const double range[2], double f, double p[3]) {
        return evcrve(c, 0, range[0] + f * (range[1] - range[0]), p) == 0;
    }

    // The section at fraction f of v, scaled about its start so that its end
    // lies as far from the start as the scale curve's point; null when it
    // cannot be made or its ends meet.
    BCURVE_DATA* Section(double f) const {
        CurvePtr c(em0918(surface, 2, box[2] + f * (box[3] - box[2])));
        double start[3], end[3], target[3];
        if (!c || BCEV_evaluate(c.get(), box[0], 0, start) || BCEV_evaluate(c.get(), box[1], 0, end) ||
            !ScalePoint(scale, range, f, target))
            return nullptr;
        const double reach = Distance(start, end);
        if (!(reach > kNoDirection)) return nullptr;
        const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (ev0940_x(0, 0, c.get(), id, start, Distance(start, target) / reach)) return nullptr;
        return c.release();
    }

    // How far the far edge of a scaled surface (v on [0, 1]) at fraction f
    // misses the distance the scale curve asks; infinite where it cannot be
    // measured.
    static double FarEdgeDeviation(const BSURF_DATA* s, CALC_CURVE_struct_s* c, const double range[2], double f) {
        double b[4], target[3];
        BSRF_ask_box(s, b);
        SRF_VALUE start, end;
        const double at_start[2] = {b[0], f}, at_end[2] = {b[1], f};
        if (ev4300(s, 0, at_start, &start) || ev4300(s, 0, at_end, &end) || !ScalePoint(c, range, f, target))
            return HUGE_VAL;
        return std::fabs(Distance(start.position, end.position) - Distance(start.position, target));
    }
};

}  // namespace

namespace Orvo::Surfaces::Sweep {

Sections::~Sections() {
    for (BCURVE_DATA* c : list) ev0952(c);
}

BCURVE_DATA* Carry(const BCURVE_DATA* section, const double from_o[3], const double from_m[9], const double to_o[3],
                   const double to_m[9], double sx, double s) {
    CurvePtr c(BCEV_copy_bcurve_data(section));
    if (!c) return nullptr;
    // local = M (p - o): placed by M^T (as ev0940_x reads a frame) at -M o
    double mt[9], shift[3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) mt[3 * r + k] = from_m[3 * k + r];
    for (int r = 0; r < 3; ++r) shift[r] = -Dot(from_m + 3 * r, from_o);
    const double scale[9] = {sx, 0, 0, 0, s, 0, 0, 0, s}, zero[3] = {0, 0, 0};
    if (ev0940_x(1, 0, c.get(), mt, shift, 1.0) || ev0940_x(1, 0, c.get(), scale, zero, 1.0) ||
        ev0940_x(1, 0, c.get(), to_m, to_o, 1.0))
        return nullptr;
    return c.release();
}

int Loft(std::vector<BCURVE_DATA*>& sections, const double tolerances[2], BSURF_DATA** out, int close,
         const double* params, int* fixed, int degree) {
    *out = nullptr;
    const int n = static_cast<int>(sections.size());
    if (n < 2) return 4;
    if (!SharingKnots(sections) && BCEV_make_bcs_compatible(n, sections.data()) != 0) return 4;
    int checks[7] = {1, 1, 0, 0, 0, 0, 1};
    const double end = tolerances[0] > 0 ? tolerances[0] : kDefaultLoftTolerance;
    const double interior = tolerances[1] > 0 ? tolerances[1] : kDefaultLoftTolerance;
    double loft_tolerances[4] = {end, 1.0, 0.0, interior};
    const int d = std::min(degree, n - 1);
    const int st = params ? BSRF_loft_curves_at(sections.data(), n, params, fixed, checks, loft_tolerances, d, nullptr,
                                                close, out)
                          : BSRF_loft_curves(sections.data(), n, fixed, checks, loft_tolerances, d, nullptr, close, out);
    // 1: the refinement's limit was reached, the surface is the best it made;
    // a failure may leave a surface too, which is no result
    if (*out && (st == 0 || st == 1)) return 0;
    ev4350(*out);
    *out = nullptr;
    return 4;
}

}  // namespace Orvo::Surfaces::Sweep

int BSRF_swept_init_api_data(int mode, SKIN_WORK** work) {
    if (!work) return 1;
    if (mode == 0) {
        auto* w = static_cast<SKIN_WORK*>(SM_alloc(sizeof(SKIN_WORK)));
        std::memset(w, 0, sizeof *w);
        w->interpolation = 1;
        w->scale_flag = 1;
        w->orientation_method = 4;
        w->blend_code = 1;
        *work = w;
        return 0;
    }
    if (mode != 1) return 1;
    if (SKIN_WORK* w = *work) {
        for (CALC_CURVE_struct_s* c : w->guides) evcrvf(c);
        if (w->sections)
            for (int i = 0; i < w->section_count; ++i) evcrvf(w->sections[i]);
        SM_free(w->sections);
        SM_free(w->guide_params);
        SM_free(w->section_codes);
        evcrvf(w->orientation_curve);
        evcrvf(w->second_curve);
        evcrvf(w->third_curve);
        SM_free(w);
    }
    *work = nullptr;
    return 0;
}

BSURF_DATA* BSRF_cre_swept_bsurf(SKIN_WORK* w, int* status) {
    *status = 1;
    if (!w || w->guide_count < 1 || w->guide_count > 2 || !w->guides[0] || (w->guide_count == 2 && !w->guides[1]) ||
        w->section_count < 1 || !w->sections || !w->guide_params)
        return RDEBUG_REFUSE(nullptr, __func__, "no guide, no section or no guide parameters");
    const int n = w->section_count;
    for (int i = 0; i < n; ++i)
        if (!w->sections[i]) return RDEBUG_REFUSE(nullptr, __func__, "section %d missing", i);
    // the sections as compatible B-curves on [0, 1], in the order of their guide parameters
    struct Placed {
        double t;
        CurvePtr curve;
        int code;  // per-section code (3 without codes)
    };
    std::vector<Placed> secs;
    for (int i = 0; i < n; ++i) {
        int st = 0;
        CurvePtr b(em0960(w->sections[i], 1, &st));
        if (!b || BCEV_reparameterise(b.get(), 0.0, 1.0) != 0) return *status = 2, nullptr;
        secs.push_back({w->guide_params[i], std::move(b), w->section_codes ? w->section_codes[i] : 3});
    }
    std::stable_sort(secs.begin(), secs.end(), [](const Placed& a, const Placed& b) { return a.t < b.t; });
    std::vector<BCURVE_DATA*> raw;
    for (auto& p : secs) raw.push_back(p.curve.get());
    if (n > 1 && BCEV_make_bcs_compatible(n, raw.data()) != 0) return *status = 2, nullptr;

    double range[2];
    evcrvp(w->guides[0], range);
    // guide 1 to the other curve: through the sections' guide parameters
    // (two guides), else by fractions of the ranges
    std::vector<std::pair<double, double>> corr;
    CALC_CURVE_struct_s* other = w->guide_count == 2 ? w->guides[1] : w->second_curve;
    if (other) {
        double r2[2];
        evcrvp(other, r2);
        corr.push_back({range[0], r2[0]});
        if (w->guide_count == 2)
            for (int i = 0; i < n; ++i) corr.push_back({w->guide_params[i], w->guide_params[i + n]});
        corr.push_back({range[1], r2[1]});
        std::sort(corr.begin(), corr.end());
    }
    // stations: evenly over the guide, where the guide turns by more than
    // kStationTurn degrees or leaves its chords by more than the tolerance,
    // and at every section's own
    std::vector<double> stations;
    for (int k = 0; k < kStations; ++k) stations.push_back(range[0] + (range[1] - range[0]) * k / (kStations - 1));
    {
        const double limits[3] = {w->tolerances[0] > 0 ? w->tolerances[0] : kDefaultStationChordTolerance, kStationTurn,
                                  0.0};
        int count = kMaxStations;
        double* fractions = nullptr;
        if (em0152_with_chord_angle_arclen_num(w->guides[0], limits, &count, &fractions) == 0)
            for (int k = 0; k < count; ++k) stations.push_back(range[0] + fractions[k] * (range[1] - range[0]));
        SM_free(fractions);
    }
    for (const auto& p : secs) stations.push_back(std::clamp(p.t, range[0], range[1]));
    std::sort(stations.begin(), stations.end());
    const double same = kSameStation * (range[1] - range[0]);
    stations.erase(std::unique(stations.begin(), stations.end(), [&](double a, double b) { return b - a <= same; }),
                   stations.end());

    // frames of all stations in order (the least-turn frame depends on the
    // way there), then of the sections' stations
    FrameMaker frames(w, corr);
    std::vector<Frame> at(stations.size());
    std::vector<double> chord(stations.size(), 0.0);
    for (std::size_t k = 0; k < stations.size(); ++k)
        if ((*status = frames.At(stations[k], &at[k], &chord[k])) != 0) return nullptr;
    auto station_of = [&](double t) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < stations.size(); ++k)
            if (std::fabs(stations[k] - t) < std::fabs(stations[best] - t)) best = k;
        return best;
    };
    std::vector<std::size_t> own(secs.size());
    for (std::size_t i = 0; i < secs.size(); ++i) own[i] = station_of(std::clamp(secs[i].t, range[0], range[1]));

    // the guide's arc length up to each station, for the blend along it
    std::vector<double> length(stations.size(), 0.0);
    const bool along_length = w->blend_code == 3 && secs.size() > 1;
    if (along_length)
        for (std::size_t k = 1; k < stations.size(); ++k) {
            const double piece[2] = {stations[k - 1], stations[k]};
            const double l = ev_crv_length(w->guides[0], piece, 0.0);
            if (l < 0) return *status = 2, nullptr;
            length[k] = length[k - 1] + l;
        }
    // the sections' places along the guide and how the shape change meets each
    const std::vector<double>& along = along_length ? length : stations;
    std::vector<double> pos(secs.size());
    std::vector<int> codes(secs.size());
    for (std::size_t i = 0; i < secs.size(); ++i) pos[i] = along[own[i]], codes[i] = secs[i].code;
    const std::vector<Slope> rules = SlopeRules(w, codes);
    Sections placed;
    for (std::size_t k = 0; k < stations.size(); ++k) {
        // the span of sections the station lies in; before the first and
        // after the last section the nearest one is carried alone
        std::size_t i = 0;
        while (i + 1 < secs.size() && stations[k] >= stations[own[i + 1]]) ++i;
        std::vector<double> coefficients(secs.size(), 0.0);
        double share = -1.0;
        if (i + 1 < secs.size() && stations[k] > stations[own[i]]) {
            share = (along[k] - pos[i]) / (pos[i + 1] - pos[i]);
            coefficients = BlendCoefficients(rules, pos, i, share);
        } else {
            coefficients[i] = 1.0;
        }
        auto carry = [&](std::size_t s) -> BCURVE_DATA* {
            double sx = 1.0, sy = 1.0;
            if (w->guide_count == 2 && chord[own[s]] > kNoDirection) {
                sx = chord[k] / chord[own[s]];
                sy = w->scale_flag ? sx : 1.0;
            }
            return Carry(secs[s].curve.get(), at[own[s]], at[k], sx, sy);
        };
        // the sections carried into the station's frame, combined pole by pole
        CurvePtr a(carry(i));
        if (!a) return *status = 2, nullptr;
        std::vector<CurvePtr> carried(secs.size());
        for (std::size_t q = 0; q < secs.size(); ++q)
            if (q != i && coefficients[q] != 0.0 && !(carried[q] = CurvePtr(carry(q)))) return *status = 2, nullptr;
        std::vector<double> poles(4 * a->pole_count, 0.0);
        // Smooth slopes give some sections negative coefficients. The poles
        // are homogeneous, so with rational sections of different weights
        // such a combination could take a weight towards zero or below. There
        // the points are combined in Cartesian form and the weights by the
        // convex cubic step between the span's two sections, which keeps them
        // between those sections' weights.
        const bool convex = std::all_of(coefficients.begin(), coefficients.end(), [](double c) { return c >= 0.0; });
        if (!convex && !carried[i + 1] && !(carried[i + 1] = CurvePtr(carry(i + 1)))) return *status = 2, nullptr;
        const double step = convex ? 0.0 : share * share * (3.0 - 2.0 * share);
        for (std::size_t q = 0; q < secs.size(); ++q) {
            if (coefficients[q] == 0.0) continue;
            const BCURVE_DATA* c = q == i ? a.get() : carried[q].get();
            for (int p = 0; p < a->pole_count; ++p) {
                const double* from = c->poles + 4 * p;
                double* to = poles.data() + 4 * p;
                for (int x = 0; x < 4; ++x) to[x] += coefficients[q] * (convex || x == 3 ? from[x] : from[x] / from[3]);
            }
        }
        if (!convex)
            for (int p = 0; p < a->pole_count; ++p) {
                double* to = poles.data() + 4 * p;
                to[3] = (1.0 - step) * a->poles[4 * p + 3] + step * carried[i + 1]->poles[4 * p + 3];
                for (int x = 0; x < 3; ++x) to[x] *= to[3];
            }
        std::copy(poles.begin(), poles.end(), a->poles);
        a->span_cache = -1;
        placed.list.push_back(a.release());
    }
    // each station at its fraction of the guide's range: v is the guide's
    // parameter fraction, which the rescale along a scale curve relies on
    std::vector<double> fractions(stations.size());
    for (std::size_t k = 0; k < stations.size(); ++k) fractions[k] = (stations[k] - range[0]) / (range[1] - range[0]);
    BSURF_DATA* out = nullptr;
    *status = Loft(placed.list, w->tolerances[0], &out, 0, fractions.data());
    return out;
}

BSURF_DATA* STYSWEEP_match_scale_cv(const BSURF_DATA* surface, int direction, CALC_CURVE_struct_s* scale_curve,
                                    const int*, const double* tolerance, int* status) {
    *status = 1;
    if (direction != 1 || !scale_curve || BSRF_check_bsurf_data(surface))
        return RDEBUG_REFUSE(nullptr, __func__, "no surface or scale curve, or direction %d", direction);
    const double tol = tolerance && *tolerance > 0 ? *tolerance : kRescaleTolerance;
    const ScaleTarget target(surface, scale_curve);
    // sections evenly and a few in each knot span along v, where the
    // surface's shape changes
    std::vector<double> fractions;
    for (int k = 0; k < kStations; ++k) fractions.push_back(static_cast<double>(k) / (kStations - 1));
    const double v0 = target.box[2], dv = target.box[3] - target.box[2];
    for (int j = surface->order_v - 1; j < surface->num_poles_v; ++j) {
        const double a = surface->knots_v[j], b = surface->knots_v[j + 1];
        if (b > a)
            for (int k = 0; k < kSectionsPerSpan; ++k)
                fractions.push_back((a + (b - a) * k / kSectionsPerSpan - v0) / dv);
    }
    std::sort(fractions.begin(), fractions.end());
    fractions.erase(
        std::unique(fractions.begin(), fractions.end(), [](double a, double b) { return b - a <= kSameStation; }),
        fractions.end());
    fractions.back() = 1.0;
    // The surface's interior knots along v: the scaled sections change the
    // shape smoothly, so the loft starts from the knots the surface needed
    // (a section lies at each) and refines only where they do not suffice.
    std::vector<double> knots;
    for (int j = surface->order_v; j < surface->num_poles_v; ++j)
        if (surface->knots_v[j] > surface->knots_v[j - 1]) knots.push_back((surface->knots_v[j] - v0) / dv);
    for (int round = 0;; ++round) {
        std::vector<int> fixed(fractions.size(), 0);
        for (std::size_t k = 1; k + 1 < fractions.size(); ++k) {
            const auto near = std::lower_bound(knots.begin(), knots.end(), fractions[k] - kSameStation);
            fixed[k] = near != knots.end() && *near <= fractions[k] + kSameStation;
        }
        Sections placed;
        for (std::size_t k = 0; k < fractions.size(); ++k) {
            BCURVE_DATA* c = target.Section(fractions[k]);
            if (!c) {
                *status = 1;
                return RDEBUG_REFUSE(nullptr, __func__, "section at %g not made, or its ends meet", fractions[k]);
            }
            placed.list.push_back(c);
        }
        // each scaled section where it was taken: v keeps its meaning
        BSURF_DATA* out = nullptr;
        *status = Loft(placed.list, tol, &out, 0, fractions.data(), fixed.data());
        if (!out) return nullptr;
        // the loft holds the sections; between them the far edge is measured
        // and a section added wherever it strays beyond the tolerance
        std::vector<double> more;
        for (std::size_t k = 0; k + 1 < fractions.size(); ++k) {
            const double middle = 0.5 * (fractions[k] + fractions[k + 1]);
            if (!(ScaleTarget::FarEdgeDeviation(out, scale_curve, target.range, middle) <= tol)) more.push_back(middle);
        }
        if (more.empty()) return out;
        if (round == kRescaleRounds) {
            ev4350(out);
            *status = 4;
            return RDEBUG_REFUSE(nullptr, __func__, "the far edge still misses the scale curve at %zu places",
                                 more.size());
        }
        ev4350(out);
        fractions.insert(fractions.end(), more.begin(), more.end());
        std::sort(fractions.begin(), fractions.end());
    }
}

namespace {

// The section-surface builder's stations: each the path fraction, the guides'
// parameters there and the call-back's section (owned by `placed`).
struct SectionStations {
    void* context;
    BSRF_section_callback_t callback;
    CALC_CURVE_struct_s* path;
    double range[2];
    int curve_count;
    CALC_CURVE_struct_s** curves;
    std::vector<double> at;                  // path fractions, rising
    std::vector<std::vector<double>> guide;  // guide parameters at each station
    Sections placed;

    // The station at fraction s, its guides searched from `guess` (the
    // nearest points when null); inserted at `index`. 0, or the builder's
    // status: 2 a guide point not found, else the call-back's (3 when it gives
    // no section).
    int Place(double s, const std::vector<double>* guess, std::size_t index) {
        double pt[6];
        if (!PointTangent(path, range[0] + s * (range[1] - range[0]), pt, pt + 3)) return 2;
        // each guide where the plane normal to the path meets it: Newton on
        // (G(t) - P).T from the nearest point (near the guess when there is one)
        std::vector<double> points(3 * curve_count), params(curve_count, 0.0);
        for (int g = 0; g < curve_count; ++g) {
            double t = 0, q[3], gr[2];
            evcrvp(curves[g], gr);
            if (em015c(pt, curves[g], guess ? 1 : 0, guess ? (*guess)[g] : 0.0, 0, &t, q) < 1) return 2;
            double best = t;
            for (int it = 0; it < 20; ++it) {
                double e[6];
                if (evcrve(curves[g], 1, t, e) != 0) break;
                const double d[3] = {e[0] - pt[0], e[1] - pt[1], e[2] - pt[2]};
                const double f = Dot(d, pt + 3), df = Dot(e + 3, pt + 3);
                if (std::fabs(f) < kInPlane * std::max(1.0, Norm(d))) {
                    best = t;
                    break;
                }
                if (std::fabs(df) < kNoDirection) break;
                t = std::clamp(t - f / df, gr[0], gr[1]);
                best = t;
            }
            double e[3];
            if (evcrve(curves[g], 0, best, e) != 0) return 2;
            std::memcpy(&points[3 * g], e, sizeof e);
            params[g] = best;
        }
        BCURVE_DATA* section = nullptr;
        int st = 0;
        callback(context, s, pt, nullptr, curve_count, points.data(), &section, &st);
        if (st || !section) {
            ev0952(section);
            return st ? st : 3;
        }
        const auto offset = static_cast<std::ptrdiff_t>(index);
        placed.list.insert(placed.list.begin() + offset, section);
        at.insert(at.begin() + offset, s);
        guide.insert(guide.begin() + offset, std::move(params));
        return 0;
    }
};

// Largest distance of the section from the surface's iso-curve at v, over
// kCheckFractions of the section's range (each point to its nearest point on
// the iso-curve, searched from the same fraction); HUGE_VAL when not measured.
constexpr int kCheckFractions = 9;
double OffIsoCurve(const BSURF_DATA* surface, double v, BCURVE_DATA* section) {
    const CurvePtr record(em0918(surface, 2, v));
    const Orvo::Surfaces::HandlePtr iso(record ? ev09p1(record.get()) : nullptr);
    if (!iso) return HUGE_VAL;
    double sr[2], ir[2];
    BCEV_ask_range(section, sr);
    evcrvp(iso.get(), ir);
    double worst = 0.0;
    for (int k = 0; k < kCheckFractions; ++k) {
        const double f = static_cast<double>(k) / (kCheckFractions - 1);
        double p[3], t = 0, q[3];
        if (BCEV_evaluate(section, sr[0] + f * (sr[1] - sr[0]), 0, p) != 0 ||
            em015c(p, iso.get(), 1, ir[0] + f * (ir[1] - ir[0]), 0, &t, q) < 1)
            return HUGE_VAL;
        worst = std::max(worst, Distance(p, q));
    }
    return worst;
}

}  // namespace

BSURF_DATA* BSRF_cre_sec_bsurf(void* context, BSRF_section_callback_t callback, CALC_CURVE_struct_s* path,
                               int curve_count, CALC_CURVE_struct_s** curves, const double* tolerances, const int*,
                               int degree, const double*, int* status) {
    *status = 1;
    if (!callback || !path || curve_count < 0 || curve_count > BSRF_SECTION_SURFACE_MAX_CURVES ||
        (curve_count > 0 && !curves))
        return RDEBUG_REFUSE(nullptr, __func__, "no call-back or path, or %d curves", curve_count);
    if (degree < 0 || degree > BSRF_SECTION_SURFACE_MAX_DEGREE)
        return RDEBUG_REFUSE(nullptr, __func__, "degree %d across the sections", degree);
    for (int g = 0; g < curve_count; ++g)
        if (!curves[g]) return RDEBUG_REFUSE(nullptr, __func__, "curve %d missing", g);
    SectionStations stations{context, callback, path, {0, 0}, curve_count, curves, {}, {}, {}};
    evcrvp(path, stations.range);
    for (int k = 0; k < kStations; ++k) {
        const std::vector<double>* guess = k == 0 ? nullptr : &stations.guide.back();
        if ((*status = stations.Place(static_cast<double>(k) / (kStations - 1), guess, k)) != 0) return nullptr;
    }
    // Each section stays at its path fraction of v. Where a station, or the
    // section placed half way between two stations, lies farther than the
    // tolerance from the surface, the middles of the intervals concerned become
    // stations and the loft is made again. The loft fits the sections as a
    // whole, so every interval is tested again after each new loft (at most
    // kMaxStations stations: status 4 beyond).
    const double tolerance = tolerances && tolerances[0] > 0 ? tolerances[0] : kDefaultLoftTolerance;
    const int d = degree == 0 ? Orvo::Surfaces::Sweep::kLoftDegree : degree;
    for (;;) {
        BSURF_DATA* raw = nullptr;
        if ((*status = Loft(stations.placed.list, tolerance, &raw, 0, stations.at.data(), nullptr, d)) != 0)
            return nullptr;
        Orvo::Surfaces::SurfacePtr out(raw);
        // intervals beside a station the loft holds less closely than the tolerance
        std::vector<bool> split(stations.at.size() - 1, false);
        for (std::size_t j = 0; j < stations.at.size(); ++j)
            if (OffIsoCurve(out.get(), stations.at[j], stations.placed.list[j]) > tolerance) {
                if (j > 0) split[j - 1] = true;
                if (j < split.size()) split[j] = true;
            }
        bool inserted = false;
        // interval k of this loft runs from station i to station i + 1
        for (std::size_t k = 0, i = 0; k < split.size(); ++k, ++i) {
            const double mid = 0.5 * (stations.at[i] + stations.at[i + 1]);
            if ((*status = stations.Place(mid, &stations.guide[i], i + 1)) != 0) return nullptr;
            if (!split[k] && OffIsoCurve(out.get(), mid, stations.placed.list[i + 1]) <= tolerance) {
                // the surface holds it already: not a station
                ev0952(stations.placed.list[i + 1]);
                stations.placed.list.erase(stations.placed.list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                stations.at.erase(stations.at.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                stations.guide.erase(stations.guide.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                continue;
            }
            ++i;  // past the new station
            inserted = true;
            if (static_cast<int>(stations.at.size()) > kMaxStations) {
                *status = 4;
                return nullptr;
            }
        }
        if (!inserted) return out.release();
    }
}

BSURF_DATA* sweep_bsurf(const SWEEP_DESCRIPTION* d, double tolerance, int* status) {
    *status = 1;
    if (!d || d->guide_count < 1 || d->guide_count > 3 || !d->guides[0] || d->section_count < 1 || d->section_count > 2)
        return RDEBUG_REFUSE(nullptr, __func__, "no guide or no sections");
    for (int g = 1; g < d->guide_count; ++g)
        if (!d->guides[g]) return RDEBUG_REFUSE(nullptr, __func__, "steering curve %d missing", g);
    // a work record over copies (the engine's record owns its curves)
    SKIN_WORK* w = nullptr;
    BSRF_swept_init_api_data(0, &w);
    struct Free {
        SKIN_WORK*& w;
        ~Free() { BSRF_swept_init_api_data(1, &w); }
    } free_work{w};
    w->guide_count = 1;
    w->guides[0] = ev_copy_curve(d->guides[0]);
    w->section_count = d->section_count;
    w->sections = static_cast<CALC_CURVE_struct_s**>(SM_alloc(sizeof(CALC_CURVE_struct_s*) * 2));
    w->guide_params = static_cast<double*>(SM_alloc(sizeof(double) * 3));
    double range[2];
    evcrvp(d->guides[0], range);
    for (int i = 0; i < d->section_count; ++i) {
        w->sections[i] = ev_copy_curve(d->sections[i]);
        w->guide_params[i] = range[0] + d->section_params[i] * (range[1] - range[0]);
        if (!w->sections[i]) return *status = 2, nullptr;
    }
    if (!w->guides[0]) return *status = 2, nullptr;
    if (d->orientation_curve && !(w->orientation_curve = ev_copy_curve(d->orientation_curve)))
        return *status = 2, nullptr;
    const int kind = d->orientation_kind;
    if (d->guide_count >= 2) {
        w->orientation_method = 3;
        if (!(w->second_curve = ev_copy_curve(d->guides[1]))) return *status = 2, nullptr;
        if (d->guide_count == 3 && !(w->third_curve = ev_copy_curve(d->guides[2]))) return *status = 2, nullptr;
    } else if (kind == 2 || kind == 5 || kind == 7) {
        w->orientation_method = 7;
        std::memcpy(w->orientation_vector, d->vector, sizeof w->orientation_vector);
    } else {
        w->orientation_method = 4;
    }
    w->tolerances[0] = w->tolerances[2] = tolerance;
    w->tolerances[1] = 1.0;
    w->blend_code = d->blend_code == 2 || d->blend_code == 3 ? d->blend_code : 1;
    BSURF_DATA* swept = BSRF_cre_swept_bsurf(w, status);
    if (!swept) return nullptr;
    BSURF_DATA* out = bs_rev_dir(swept, 3);
    ev4350(swept);
    if (!out) *status = 2;
    return out;
}

BSURF_DATA* bs_rev_dir(const BSURF_DATA* s, int code) {
    if (BSRF_check_bsurf_data(s) || code < 1 || code > 3)
        return RDEBUG_REFUSE(nullptr, __func__, "bad surface or code %d", code);
    if (code == 3) {
        BSURF_DATA* out = nullptr;
        return FFU_swap_uv_of_bsurf(s, &out) == 0 ? out : nullptr;
    }
    BSURF_DATA* out = FFU_copy_a_BSURF_DATA(s);
    if (!out) return nullptr;
    // knots t -> a + b - t in reverse order, poles in reverse order
    const bool in_u = code == 1;
    double* k = in_u ? out->knots_u : out->knots_v;
    const int nk = in_u ? out->num_knots_u : out->num_knots_v;
    const int order = in_u ? out->order_u : out->order_v, poles = in_u ? out->num_poles_u : out->num_poles_v;
    const double a = k[order - 1], b = k[poles];
    std::vector<double> old(k, k + nk);
    for (int i = 0; i < nk; ++i) k[i] = a + b - old[nk - 1 - i];
    for (int j = 0; j < out->num_poles_v; ++j)
        for (int i = 0; i < out->num_poles_u; ++i) {
            const int ri = in_u ? out->num_poles_u - 1 - i : i, rj = in_u ? j : out->num_poles_v - 1 - j;
            std::memcpy(out->poles[j] + 4 * i, s->poles[rj] + 4 * ri, 4 * sizeof(double));
        }
    FFU_init_bsrf_for_evaluation(out);
    return out;
}

BSURF_DATA* BSRF_refit_bsfs(int count, BSURF_DATA** pieces, const int* options, CALC_CURVE_struct_s*, double tolerance,
                            int* status) {
    *status = 1;
    if (count < 1 || !pieces || !options) return RDEBUG_REFUSE(nullptr, __func__, "no pieces or options");
    Sections placed;
    for (int p = 0; p < count; ++p) {
        if (BSRF_check_bsurf_data(pieces[p])) return RDEBUG_REFUSE(nullptr, __func__, "piece %d invalid", p);
        double box[4];
        BSRF_ask_box(pieces[p], box);
        // three sections per knot span of the piece along the guide (a
        // piece's stations are its knots), the joint section once
        std::vector<double> at;
        const BSURF_DATA* q = pieces[p];
        for (int i = q->order_u - 1; i < q->num_poles_u; ++i) {
            const double a = q->knots_u[i], b = q->knots_u[i + 1];
            if (b > a)
                for (int k = 0; k < 3; ++k) at.push_back(a + (b - a) * k / 3);
        }
        at.push_back(box[1]);
        for (std::size_t k = p == 0 ? 0 : 1; k < at.size(); ++k) {
            BCURVE_DATA* c = em0918(pieces[p], 1, at[k]);
            if (!c) return *status = 2, nullptr;
            placed.list.push_back(c);
        }
    }
    // a closed sweep ends on its first section again: the loft through them
    // is closed periodically, smooth across the seam
    BSURF_DATA* out = nullptr;
    *status = Loft(placed.list, tolerance, &out, options[2] == 1);
    return out;
}
