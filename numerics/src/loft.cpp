// Lofting B-surfaces through section curves: the set-up (inputs checked,
// rational sections normalised, section parameters by chord length, end data
// sampled), one fit of the loft direction through the pole columns with its
// parameter update, the direct fit at rising degrees, and the two entries with
// their refinement loops.
#include "numerics/loft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "loft_internal.h"
#include "numerics/ffu_version.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "numerics/ffm_bspline_fit.h"
#include "numerics/ffu_records.h"

namespace {

using namespace Orvo::Numerics::Loft;
using Orvo::Numerics::ScratchVector;
namespace M = Orvo::Math;

constexpr int kFailed = -2;

// Fitting versions: normalising rational sections by their largest weight (40)
// and then by their mean weight (60); no tangent checks of closed linear
// sections (50); the direct fit and the stricter parameter update (above 40);
// the iteration cap of 100 (40 and below).
constexpr int kNormaliseLargestVersion = 40;
constexpr int kNormaliseMeanVersion = 60;
constexpr int kClosedLinearVersion = 50;
constexpr int kDirectFitVersion = 40;
constexpr int kOldVersion = 40;
constexpr int kOldIterationCap = 100;

// Weights below kMinPoleWeight have no Cartesian point; a total chord length
// that is a zero length (kZeroVectorTolerance) makes no loft.
using Orvo::Numera::kMinPoleWeight;
using Orvo::Numera::kZeroVectorTolerance;
// Unit tangents and curvature vectors of the section ends.
constexpr double kTinyDerivative = 1e-25;
// Re-estimated section parameters must step up by at least this.
constexpr double kMinParameterStep = 1e-6;
// Projection of a section's end point onto an iso-parameter curve: the
// distance that is a hit, the end zone where the start is kept, the smallest
// Newton divisor (a first derivative shorter than kZeroVectorTolerance has no
// direction), the cosine that is perpendicular enough, and the evaluations
// allowed.
constexpr double kProjectionHit = 1e-7;
constexpr double kProjectionEndZone = 1e-5;
constexpr double kProjectionTiny = 1e-10;
constexpr double kProjectionPerpendicular = 1e-5;
constexpr int kProjectionEvaluations = 20;
// Relative round-off within which the two ends of a closed loft are one section.
constexpr double kSeamRoundoff = 1e-9;
// Knots of two sections are one knot when they agree to the round-off of
// knots computed two ways.
using Orvo::Numera::kParameterRoundoff;
// Highest derivative order an end can be given (position and three derivatives).
constexpr int kMaxEndValues = 4;

double* pole(BCURVE_DATA* c, int p) { return c->poles + 4 * p; }

// ---- Inputs ------------------------------------------------------------------

bool same_knots(const BCURVE_DATA* a, const BCURVE_DATA* b) {
    const int n = a->pole_count + a->order;
    for (int i = 0; i < n; ++i)
        if (std::fabs(a->knots[i] - b->knots[i]) > kParameterRoundoff * (1.0 + std::fabs(a->knots[i]))) return false;
    return true;
}

// Weights of one sign and usable magnitude.
bool weights_usable(const BCURVE_DATA* c) {
    const bool negative = c->poles[3] < 0.0;
    for (int p = 0; p < c->pole_count; ++p) {
        const double w = c->poles[4 * p + 3];
        if (!(std::fabs(w) >= kMinPoleWeight) || (w < 0.0) != negative) return false;
    }
    return true;
}

// Everything the loft reads is checked before anything is changed: sections
// compatible with the first, weights usable, derivative data within the
// relations that turn them into poles, and non-rational where they are given.
bool inputs_usable(BCURVE_DATA** sections, int count, const int* check_flags, const double* tolerances, int degree,
                   int start_count, int end_count, double** start_data, double** end_data, BSURF_DATA** output,
                   const char* call) {
    if (!sections || count < 2 || !check_flags || !tolerances || !output)
        return RDEBUG_REFUSE(false, call, "%d sections, or sections, flags, tolerances or output null", count);
    if (degree < 1 || degree + 1 > BCEV_MAX_ORDER) return RDEBUG_REFUSE(false, call, "degree %d", degree);
    // No check fails against a limit that is not finite: the loft would pass
    // whatever it fitted. The interior tolerance is read only when flagged.
    for (int k = 0; k < (check_flags[6] ? 4 : 3); ++k)
        if (!std::isfinite(tolerances[k])) return RDEBUG_REFUSE(false, call, "tolerance %d not finite", k);
    for (int i = 0; i < count; ++i) {
        const BCURVE_DATA* c = sections[i];
        if (!c) return RDEBUG_REFUSE(false, call, "section %d null", i);
        if (int status = BCEV_check_bcurve_data(c))
            return RDEBUG_REFUSE(false, call, "section %d refused (%d)", i, status);
        if (!weights_usable(c))
            return RDEBUG_REFUSE(false, call, "section %d has a weight below %g or weights of both signs", i,
                                 kMinPoleWeight);
        if (c->order != sections[0]->order || c->pole_count != sections[0]->pole_count || !same_knots(c, sections[0]))
            return RDEBUG_REFUSE(false, call,
                                 "section %d (order %d, %d poles) not compatible with section 0 (order %d, %d poles)",
                                 i, c->order, c->pole_count, sections[0]->order, sections[0]->pole_count);
    }
    for (auto [n, data] : {std::pair{start_count, start_data}, std::pair{end_count, end_data}}) {
        if (n < 0 || n > kMaxEndValues || n > degree + 1)
            return RDEBUG_REFUSE(false, call, "%d end values at degree %d (at most %d and degree + 1)", n, degree,
                                 kMaxEndValues);
        if (!data || n == 0) continue;
        for (int p = 0; p < sections[0]->pole_count; ++p)
            if (!data[p] || !M::AllFinite(data[p], 3 * n))
                return RDEBUG_REFUSE(false, call, "end data of pole column %d null or not finite", p);
        for (int i = 0; i < count; ++i)
            if (sections[i]->non_rational == 0)  // three values per pole, the fit needs four
                return RDEBUG_REFUSE(false, call, "derivative data with rational section %d", i);
    }
    return true;
}

// ---- Set-up ------------------------------------------------------------------

void loft_init_info(LOFT_INFO& info, BCURVE_DATA** sections, int count, const int* fixed, const int* check_flags,
                    const double* tol, int degree, int start_count, int end_count, double** start_data,
                    double** end_data) {
    info.sections = sections;
    info.section_count = count;
    info.fixed_knot_flags = fixed;
    info.degree = degree;
    std::copy(check_flags, check_flags + 7, info.check_flags);
    info.interior_tolerance = check_flags[6] ? tol[3] : 10.0 * tol[0];
    info.position_tolerance = tol[0];
    info.angle_tolerance = tol[1];
    info.curvature_tolerance = tol[2];
    info.start_count = start_data ? start_count : 0;
    info.end_count = end_data ? end_count : 0;
    info.start_data = start_data;
    info.end_data = end_data;
    info.derivs_given = start_data || end_data ? 1 : 0;

    const int version = Orvo::Numerics::FittingVersion();
    for (int i = 0; i < count; ++i) {
        BCURVE_DATA* c = sections[i];
        if (c->non_rational != 0) continue;
        // The same points with weights near 1: the fit of homogeneous values
        // then treats the sections alike.
        const int n = c->pole_count;
        if (version >= kNormaliseLargestVersion) {
            double largest = c->poles[3];
            // Weights of one sign: negative ones come out positive, the one
            // nearest zero as 1.
            for (int p = 1; p < n; ++p) largest = std::max(largest, c->poles[4 * p + 3]);
            for (int p = 0; p < n; ++p)
                for (int k = 0; k < 4; ++k) pole(c, p)[k] /= largest;
        }
        if (version >= kNormaliseMeanVersion) {
            double sum = 0.0;
            for (int p = 0; p < n; ++p) sum += c->poles[4 * p + 3];
            const double mean = sum / n;
            for (int p = 0; p < n; ++p)
                for (int k = 0; k < 4; ++k) pole(c, p)[k] /= mean;
        }
        info.rational = 1;
    }
    if (version >= kClosedLinearVersion)
        for (int i = 0; i < count; ++i)
            if (sections[i]->order <= 2 && sections[i]->closure != 0) info.check_flags[2] = info.check_flags[3] = 0;

    info.added_sections.assign(static_cast<std::size_t>(count), -1);
    info.iteration_position_dev.assign(static_cast<std::size_t>(count), 0.0);
}

bool loft_compute_parameters(LOFT_INFO& info, const char* call) {
    const BCURVE_DATA* first = info.first();
    const int k = first->order, n = first->pole_count, count = info.count();
    const double a = first->knots[k - 1], b = first->knots[n];
    info.sample_count = (2 * k) / (n - k + 1) + 2;
    info.sample_params.resize(static_cast<std::size_t>(info.sample_count));
    for (int j = 0; j < info.sample_count; ++j) info.sample_params[j] = a + (j + 1) * (b - a) / (info.sample_count + 1);

    // Chord lengths between the pole columns' Cartesian points (every weight
    // is usable: the inputs were checked).
    info.section_params.assign(static_cast<std::size_t>(count), 0.0);
    for (int i = 1; i < count; ++i) {
        double sum = 0.0;
        for (int p = 0; p < n; ++p) {
            const double* q0 = info.sections[i - 1]->poles + 4 * p;
            const double* q1 = info.sections[i]->poles + 4 * p;
            double d[3];
            for (int c = 0; c < 3; ++c) d[c] = q1[c] / q1[3] - q0[c] / q0[3];
            sum += M::Norm(d);
        }
        info.section_params[i] = info.section_params[i - 1] + sum;
    }
    const double total = info.section_params[count - 1];
    if (!(total >= kZeroVectorTolerance))
        return RDEBUG_REFUSE(false, call, "sections coincide (chord length %g below %g)", total, kZeroVectorTolerance);
    for (double& v : info.section_params) v /= total;
    info.section_params[count - 1] = 1.0;
    return true;
}

// The caller's section parameters in place of the chord lengths: finite,
// strictly rising, mapped affinely onto [0, 1].
bool loft_take_parameters(LOFT_INFO& info, const double* params, const char* call) {
    const int count = info.count();
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(params[i]) || (i > 0 && !(params[i] > params[i - 1])))
            return RDEBUG_REFUSE(false, call, "section parameter %d (%g) not finite or not above the one before", i,
                                 params[i]);
    const double a = params[0], span = params[count - 1] - params[0];
    for (int i = 0; i < count; ++i) info.section_params[i] = (params[i] - a) / span;
    info.section_params[0] = 0.0;
    info.section_params[count - 1] = 1.0;
    info.params_given = 1;
    return true;
}

bool loft_sample_sections(LOFT_INFO& info, const char* call) {
    const int count = info.count();
    const std::size_t ends = 2 * static_cast<std::size_t>(count);
    info.end_points.assign(3 * ends, 0.0);
    info.end_tangents.assign(3 * ends, 0.0);
    info.end_curvatures.assign(3 * ends, 0.0);
    info.end_d1.assign(3 * ends, 0.0);
    info.end_d2.assign(3 * ends, 0.0);
    info.end_u.assign(ends, 0.0);
    info.end_v.assign(ends, 0.0);
    info.position_dev.assign(ends, 0.0);
    info.angle_dev.assign(ends, 0.0);
    info.curvature_dev.assign(ends, 0.0);
    info.interior_dev.assign(static_cast<std::size_t>(count) * info.sample_count, 0.0);
    info.sample_points.assign(3 * static_cast<std::size_t>(count) * info.sample_count, 0.0);
    info.sample_ok.assign(static_cast<std::size_t>(count) * info.sample_count, 0);
    // The sections share their knots: the basis at each sample serves them all.
    const BCURVE_DATA* first = info.first();
    for (int k = 0; k < info.sample_count; ++k) {
        const SpanBasis basis = loft_span_basis(first->knots, first->order, first->pole_count, info.sample_params[k]);
        for (int i = 0; i < count; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * info.sample_count + k;
            info.sample_ok[at] = loft_point(basis, first->order, info.sections[i]->poles, &info.sample_points[3 * at]);
        }
    }
    const bool tangents = info.check_flags[2] || info.check_flags[3];
    const bool curvatures = info.check_flags[4] || info.check_flags[5];
    for (int i = 0; i < count; ++i) {
        double range[2];
        BCEV_ask_range(info.sections[i], range);
        for (int end = 0; end < 2; ++end) {
            const std::size_t e = static_cast<std::size_t>(end) * count + i;
            double out[9];
            if (int status = bcrv_evaluation(info.sections[i], range[end], 2, out, 0, 1))
                return RDEBUG_REFUSE(false, call, "section %d not evaluated at %g (%d)", i, range[end], status);
            std::memcpy(&info.end_points[3 * e], out, 3 * sizeof(double));
            std::memcpy(&info.end_d1[3 * e], out + 3, 3 * sizeof(double));
            std::memcpy(&info.end_d2[3 * e], out + 6, 3 * sizeof(double));
            info.end_u[e] = range[end];
            info.end_v[e] = info.section_params[i];
            if (tangents) {
                double length = 0.0;
                VEC3_unitize(out + 3, kTinyDerivative, &length, &info.end_tangents[3 * e]);
            }
            if (curvatures) {
                // ((d1 x d2) x d1) / |d1|^4: the curvature vector of the section.
                double c[3], k[3];
                M::Cross(out + 3, out + 6, c);
                M::Cross(c, out + 3, k);
                const double l2 = M::Dot(out + 3, out + 3), l4 = l2 * l2;
                for (int x = 0; x < 3; ++x) info.end_curvatures[3 * e + x] = l4 >= kTinyDerivative ? k[x] / l4 : 0.0;
            }
        }
    }
    return true;
}

}  // namespace

namespace Orvo::Numerics::Loft {

void loft_init_active_sections(LOFT_INFO& info) {
    info.active_sections.clear();
    info.active_sections.push_back(0);
    for (int i = 1; i < info.count() - 1; ++i)
        if (info.fixed_knot_flags && info.fixed_knot_flags[i] != 0) info.active_sections.push_back(i);
    info.active_sections.push_back(info.count() - 1);
}

}  // namespace Orvo::Numerics::Loft

namespace {

// ---- One fit -------------------------------------------------------------------

// Extends the period window t(d) .. t(d + P) of a periodic knot vector by
// the spans at the other end: d knots before it and d after it.
void extend_periodically(ScratchVector<double>& t, int d) {
    const int m = static_cast<int>(t.size()) - 2 * d;  // knots of the window
    for (int k = 0; k < d; ++k) {
        t[d - 1 - k] = t[d - k] - (t[d + m - 1 - k] - t[d + m - 2 - k]);
        t[d + m + k] = t[d + m - 1 + k] + (t[d + 1 + k] - t[d + k]);
    }
}

// A periodic fit of even degree has its knots between the active sections'
// parameters. With knots on the data parameters an even degree puts each
// section where two basis functions meet: at uniform spacing the periodic
// interpolation matrix is circulant with rows (1/2, 1/2) at degree 2, and
// singular for an even number of sections; near uniform spacing it is nearly
// so. Knots at the midpoints put every section inside a span and so meet the
// Schoenberg-Whitney condition. The window of the fit then starts at the last
// midpoint less one period; the seam knot is put back after the fit.
bool midpoint_knots(const LOFT_INFO& info) { return info.periodic && info.degree % 2 == 0; }

// Knots of the loft direction: the active sections' parameters, clamped at
// both ends, or extended periodically by the spans at the other end.
ScratchVector<double> loft_build_knots(const LOFT_INFO& info) {
    const int d = info.degree, m = static_cast<int>(info.active_sections.size());
    ScratchVector<double> t;
    t.reserve(static_cast<std::size_t>(m + 2 * d));
    const double w0 = info.section_params[info.active_sections.front()];
    const double wl = info.section_params[info.active_sections.back()];
    for (int k = 0; k < d; ++k) t.push_back(w0);
    for (int a : info.active_sections) t.push_back(info.section_params[a]);
    for (int k = 0; k < d; ++k) t.push_back(wl);
    if (midpoint_knots(info)) {
        ScratchVector<double> w(t.begin() + d, t.begin() + d + m);
        for (int i = 0; i + 1 < m; ++i) t[d + 1 + i] = 0.5 * (w[i] + w[i + 1]);
        t[d] = t[d + m - 1] - (wl - w0);
    }
    if (info.periodic) extend_periodically(t, d);
    return t;
}

// The periodic fit on midpoint knots, rewritten on the knots of the seam
// window [w0, w0 + period]: the seam knot w0 is inserted (Boehm's rule) and
// the window starts there. Old poles p(0 .. P - 1) over knots t whose window
// is t(d) < w0 < t(d + 1); new poles q(0 .. P) over the returned knots.
ScratchVector<double> insert_seam_knot(const LOFT_INFO& info, const ScratchVector<double>& t,
                                       ScratchVector<double>& rows, int dim) {
    const int d = info.degree, P = static_cast<int>(rows.size()) / dim;
    const double w0 = info.section_params[info.active_sections.front()];
    const double wl = info.section_params[info.active_sections.back()];
    ScratchVector<double> knots(static_cast<std::size_t>(P + 1 + 2 * d + 1));
    knots[d] = w0;
    for (int i = 1; i <= P; ++i) knots[d + i] = t[d + i];
    knots[d + P + 1] = wl;
    extend_periodically(knots, d);
    // New pole i - 1 (i = 1 .. d) blends old poles i - 1 and i; the others are
    // old poles shifted by one. Needs P >= d, which the closing pass keeps.
    ScratchVector<double> out(static_cast<std::size_t>(P + 1) * dim);
    auto old_row = [&](int j) { return &rows[static_cast<std::size_t>(j % P) * dim]; };
    for (int i = 1; i <= d; ++i) {
        const double a = (w0 - t[i]) / (t[i + d] - t[i]);
        const double* hi = old_row(i);
        const double* lo = old_row(i - 1);
        double* q = &out[static_cast<std::size_t>(i - 1) * dim];
        for (int c = 0; c < dim; ++c) q[c] = a * hi[c] + (1.0 - a) * lo[c];
    }
    for (int j = d; j <= P; ++j) std::memcpy(&out[static_cast<std::size_t>(j) * dim], old_row(j), dim * sizeof(double));
    rows.swap(out);
    return knots;
}

int values_per_pole(const LOFT_INFO& info) { return info.rational ? 4 : 3; }

// Fixed pole rows at one end: from the end derivatives of every pole column,
// or the end section's own row. Rows run in pole order.
void fixed_rows(const LOFT_INFO& info, const ScratchVector<double>& knots, bool start, ScratchVector<double>& rows,
                int& count) {
    const int n_u = info.first()->pole_count, c = values_per_pole(info);
    const int pole_count = static_cast<int>(knots.size()) - info.degree - 1;
    if (info.derivatives_at(start)) {
        count = start ? info.start_count : info.end_count;
        rows.assign(static_cast<std::size_t>(count) * n_u * c, 0.0);
        double out[kMaxEndValues][3];
        for (int p = 0; p < n_u; ++p) {
            LoftSetDerivPoints(start ? info.start_data[p] : info.end_data[p], count, info.degree, pole_count,
                               const_cast<double*>(knots.data()), start ? 1 : 0, out);
            for (int r = 0; r < count; ++r) {
                // End results run inwards from the last pole; rows run in pole order.
                const int row = start ? r : count - 1 - r;
                std::memcpy(&rows[(static_cast<std::size_t>(row) * n_u + p) * c], out[r], 3 * sizeof(double));
            }
        }
        return;
    }
    count = 1;
    rows.resize(static_cast<std::size_t>(n_u) * c);
    const BCURVE_DATA* s = info.sections[start ? 0 : info.count() - 1];
    for (int p = 0; p < n_u; ++p)
        std::memcpy(&rows[static_cast<std::size_t>(p) * c], s->poles + 4 * p, c * sizeof(double));
}

// Pole rows of the loft direction (row j: the surface's pole row j).
bool loft_fit_poles(LOFT_INFO& info, const ScratchVector<double>& knots, ScratchVector<double>& rows) {
    const int n_u = info.first()->pole_count, c = values_per_pole(info), dim = n_u * c, count = info.count();
    const int order = info.degree + 1, knot_count = static_cast<int>(knots.size());
    if (info.periodic) {
        rows.resize(static_cast<std::size_t>(knot_count - 2 * order + 1) * dim);
        // Parameters beyond the window of midpoint knots are taken one period back.
        ScratchVector<double> params = info.section_params;
        const double end = knots[knot_count - order], period = end - knots[order - 1];
        if (midpoint_knots(info))
            for (double& v : params)
                if (v >= end) v -= period;
        return loft_fit_periodic(info.sections, count, order, knots.data(), knot_count, info.rational, params.data(),
                                 rows.data()) == 0;
    }
    // The sections never change during a loft: their pole columns are laid
    // out for the fit once.
    ScratchVector<double>& data = info.section_poles;
    if (data.size() != static_cast<std::size_t>(count) * dim) {
        data.resize(static_cast<std::size_t>(count) * dim);
        for (int i = 0; i < count; ++i)
            for (int p = 0; p < n_u; ++p)
                std::memcpy(&data[(static_cast<std::size_t>(i) * n_u + p) * c], info.sections[i]->poles + 4 * p,
                            c * sizeof(double));
    }
    ScratchVector<double> start_rows, end_rows;
    int nstart = 0, nend = 0;
    fixed_rows(info, knots, true, start_rows, nstart);
    fixed_rows(info, knots, false, end_rows, nend);
    const int pole_count = knot_count - order;
    if (nstart + nend > pole_count) return false;
    rows.resize(static_cast<std::size_t>(pole_count) * dim);
    double* positions = data.data();
    return BsplineLeastSquaresFit(order, knots.data(), knot_count, dim, &positions, nullptr, info.section_params.data(),
                                  0, count, 0, start_rows.data(), end_rows.data(), nstart, nend, rows.data()) == 0;
}

// The surface over the fitted rows: u as the first section, v as fitted.
BSURF_DATA* loft_create_surface(const LOFT_INFO& info, const ScratchVector<double>& knots,
                                const ScratchVector<double>& rows) {
    const BCURVE_DATA* first = info.first();
    const int n_u = first->pole_count, c = values_per_pole(info), d = info.degree;
    const int n_v = static_cast<int>(knots.size()) - d - 1;
    const int fitted = static_cast<int>(rows.size()) / (n_u * c);
    BSURF_DATA* s = FFU_create_empty_BSURF_DATA(first->order, d + 1, n_u, n_v, first->closure, info.periodic);
    if (!s) return nullptr;
    std::memcpy(s->knots_u, first->knots, sizeof(double) * static_cast<std::size_t>(n_u + first->order));
    std::memcpy(s->knots_v, knots.data(), sizeof(double) * knots.size());
    for (int j = 0; j < n_v; ++j) {
        const double* row = &rows[static_cast<std::size_t>(j % fitted) * n_u * c];
        for (int i = 0; i < n_u; ++i) {
            double* q = s->poles[j] + 4 * i;
            std::memcpy(q, row + static_cast<std::size_t>(i) * c, c * sizeof(double));
            if (c == 3) q[3] = 1.0;
        }
    }
    FFU_init_bsrf_for_evaluation(s);
    return s;
}

// Nearest parameter of the curve to the point from t0 by Newton's method on
// the squared distance; false when the search fails.
bool project_onto(CALC_CURVE_struct_s* curve, const double point[3], double t0, double& t) {
    double range[2];
    evcrvp(curve, range);
    const double a = range[0], b = range[1];
    t = t0;
    if (std::fabs(t0 - a) <= kProjectionEndZone * (b - a) || std::fabs(t0 - b) <= kProjectionEndZone * (b - a))
        return true;
    for (int evaluation = 0; evaluation < kProjectionEvaluations; ++evaluation) {
        double out[9];
        if (evcrve(curve, 2, t, out) != 0) return false;
        double r[3];
        for (int c = 0; c < 3; ++c) r[c] = out[c] - point[c];
        const double g = M::Norm(r);
        if (g < kProjectionHit) return true;
        const double* d1 = out + 3;
        const double* d2 = out + 6;
        const double l1 = M::Norm(d1);
        if (l1 < kZeroVectorTolerance) return false;
        const double f = M::Dot(d1, r);
        if (std::fabs(f) / (g * l1) < kProjectionPerpendicular) return true;
        const double h = M::Dot(d2, r) + l1 * l1;
        if (std::fabs(h) < kProjectionTiny) return false;
        t = std::clamp(t - f / h, a, b);
    }
    return false;
}

// Projects the sections' end points onto the surface's end iso-curves and,
// without derivative data, moves every section parameter towards them.
bool loft_update_parameters(LOFT_INFO& info, const BSURF_DATA* surface) {
    if (info.params_given) return true;
    double box[4];
    BSRF_ask_box(surface, box);
    // Handles over the end iso-curves: the Newton steps of one section stay on
    // one span, whose polynomial the handle keeps.
    EVC_scoped_curve iso0(loft_v_curve(surface, box[0])), iso1(loft_v_curve(surface, box[1]));
    CALC_CURVE_struct_s* iso[2] = {iso0.curve, iso1.curve};
    const bool made = iso[0] && iso[1];
    const int count = info.count();
    ScratchVector<double> projected(2 * static_cast<std::size_t>(count));
    if (made)
        for (int end = 0; end < 2; ++end)
            for (int i = 0; i < count; ++i) {
                const std::size_t e = static_cast<std::size_t>(end) * count + i;
                double t = info.section_params[i];
                if (!project_onto(iso[end], &info.end_points[3 * e], info.section_params[i], t))
                    t = info.section_params[i];
                projected[e] = t;
                info.end_u[e] = box[end];
                info.end_v[e] = t;
            }
    if (!made) return false;
    if (info.derivs_given) return true;

    const double s = info.sample_count;
    ScratchVector<double> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        v[i] = (s * info.section_params[i] + projected[i] + projected[count + i]) / (s + 2.0);
    v[0] = 0.0;
    v[count - 1] = 1.0;
    // Newer versions keep parameters at least 1e-6 apart; the older rule took
    // any re-estimate, but one that reverses or repeats parameters would make
    // a knot vector that no fit accepts, and is discarded as well.
    const double step = info.fit_version > kOldVersion ? kMinParameterStep : 0.0;
    for (int i = 1; i < count; ++i)
        if (!(v[i] - v[i - 1] >= step) || !(v[i] > v[i - 1])) return true;
    info.section_params.swap(v);
    return true;
}

// Fits the current configuration once (twice without derivative data, the
// second time at the updated parameters). Null on failure.
BSURF_DATA* loft_fit(LOFT_INFO& info) {
    auto fit_once = [&info]() -> BSURF_DATA* {
        ScratchVector<double> knots = loft_build_knots(info);
        ScratchVector<double> rows;
        if (!loft_fit_poles(info, knots, rows)) return nullptr;
        if (midpoint_knots(info))
            knots = insert_seam_knot(info, knots, rows, info.first()->pole_count * values_per_pole(info));
        return loft_create_surface(info, knots, rows);
    };
    BSURF_DATA* surface = fit_once();
    if (!surface) return nullptr;
    if (!loft_update_parameters(info, surface)) {
        ev4350(surface);
        return nullptr;
    }
    if (info.derivs_given || info.params_given) return surface;
    BSURF_DATA* second = fit_once();
    if (!second) return surface;
    ev4350(surface);
    loft_update_parameters(info, second);
    return second;
}

// What the direct fit leaves: the first surface that passes every check, or
// the surface of degree D that missed one with the check's verdict. The
// refinement's first fit is that same configuration (the initial active
// sections at degree D from the same parameters), so it starts from it
// instead of fitting and checking it again.
struct DirectFit {
    BSURF_DATA* passed = nullptr;
    BSURF_DATA* missed = nullptr;
    Criterion criterion = kPassed;
};

// Fits with the initial active sections at rising degrees up to D (see
// DirectFit). The degree is restored on every exit, the parameters unless the
// missed surface of degree D is kept (they are then the ones its fit left, as
// the refinement's first fit would leave them).
DirectFit loft_direct_fit(LOFT_INFO& info, int D, const int* segment_limit) {
    const ScratchVector<double> saved = info.section_params;
    DirectFit result;
    const int from = segment_limit ? 2 : std::min(info.count() - 1, D);
    for (int d = from; d <= D; ++d) {
        info.degree = d;
        if (info.count() < d + 1) break;
        BSURF_DATA* surface = loft_fit(info);
        if (!surface) break;
        const Criterion criterion = loft_check_surface(info, surface, d);
        if (criterion == kPassed) {
            result.passed = surface;
            break;
        }
        if (d == D) {
            // The check recorded its end-position deviation as iteration d;
            // the refinement reads it as its first.
            info.iteration_position_dev[0] = info.iteration_position_dev[d];
            result.missed = surface;
            result.criterion = criterion;
            info.degree = D;
            return result;
        }
        ev4350(surface);
    }
    info.degree = D;
    info.section_params = saved;
    return result;
}

// A closed loft joins its last section to its first at the same loft
// parameter: the two must be the same section, pole by pole in Cartesian
// terms, within the position tolerance (or round-off when that is not positive).
bool sections_coincide(const BCURVE_DATA* a, const BCURVE_DATA* b, double tolerance) {
    for (int p = 0; p < a->pole_count; ++p) {
        const double* q0 = a->poles + 4 * p;
        const double* q1 = b->poles + 4 * p;
        double d[3], scale = 1.0;
        for (int c = 0; c < 3; ++c) {
            d[c] = q1[c] / q1[3] - q0[c] / q0[3];
            scale = std::max(scale, std::fabs(q0[c] / q0[3]));
        }
        if (!(M::Norm(d) <= std::max(tolerance, kSeamRoundoff * scale))) return false;
    }
    return true;
}

// Turns the loft periodic for its closing pass. A periodic loft direction of
// degree d over m active sections has m - 1 independent pole rows and needs at
// least d of them (each basis function wraps once); fewer active sections get
// the section nearest the middle of the widest gap in v, until there are d + 1.
// False when the sections run out first.
bool begin_closing(LOFT_INFO& info) {
    info.periodic = 1;
    auto& active = info.active_sections;
    while (static_cast<int>(active.size()) < info.degree + 1) {
        std::size_t gap = active.size();
        double widest = 0.0;
        for (std::size_t k = 0; k + 1 < active.size(); ++k) {
            const double width = info.section_params[active[k + 1]] - info.section_params[active[k]];
            if (active[k + 1] - active[k] >= 2 && width > widest) gap = k, widest = width;
        }
        if (gap == active.size()) return false;
        const double middle = 0.5 * (info.section_params[active[gap]] + info.section_params[active[gap + 1]]);
        int best = active[gap] + 1;
        for (int i = best + 1; i < active[gap + 1]; ++i)
            if (std::fabs(info.section_params[i] - middle) < std::fabs(info.section_params[best] - middle)) best = i;
        active.insert(active.begin() + static_cast<std::ptrdiff_t>(gap) + 1, best);
    }
    return true;
}

// A surface whose loft direction stayed below the degree asked for is raised
// to it; the old surface is released. False when the raise reports an error.
bool raise_degree(BSURF_DATA*& surface, int degree) {
    if (!surface || surface->order_v >= degree + 1) return true;
    const int orders[2] = {surface->order_u, degree + 1};
    int error = 0;
    BSURF_DATA* raised = em4350(surface, orders, &error);
    ev4350(surface);
    surface = raised;
    return error == 0 && raised;
}

// A rational fit can take pole weights to zero or below (the weight coordinate
// overshoots where the sections' weights jump): the surface then runs through
// infinity between sections that still lie on it, and no kernel accepts it.
// A surface returned as a result is replaced by the positive interpolation
// through every section, provided that passes the checks; otherwise, and for
// a failed loft, no surface is returned.
int keep_weights_positive(LOFT_INFO& info, BSURF_DATA*& surface, int status, const char* call) {
    if (!surface || loft_make_weights_positive(surface)) return status;
    ev4350(surface);
    surface = nullptr;
    if (status == kFailed) return RDEBUG_REFUSE(kFailed, call, "the last surface has weights that are not positive");
    BSURF_DATA* positive = loft_positive_interpolation(info);
    if (!positive) return RDEBUG_REFUSE(kFailed, call, "weights not positive, and no positive interpolation");
    // It holds each section at the section's own parameter.
    double box[4];
    BSRF_ask_box(positive, box);
    const int count = info.count();
    for (int end = 0; end < 2; ++end)
        for (int i = 0; i < count; ++i) {
            info.end_u[static_cast<std::size_t>(end) * count + i] = box[end];
            info.end_v[static_cast<std::size_t>(end) * count + i] = info.section_params[i];
        }
    if (loft_check_surface(info, positive, 0) != kPassed) {
        ev4350(positive);
        return RDEBUG_REFUSE(kFailed, call, "weights not positive, and the positive interpolation misses the checks");
    }
    surface = positive;
    return 0;
}

// Common set-up of both entries; false for inputs the loft refuses.
bool set_up(LOFT_INFO& info, BCURVE_DATA** sections, int count, int* fixed, int* check_flags, double* tol, int degree,
            int start_count, int end_count, double** start_data, double** end_data, BSURF_DATA** output,
            const char* call, const double* params = nullptr) {
    if (!inputs_usable(sections, count, check_flags, tol, degree, start_count, end_count, start_data, end_data, output,
                       call))
        return false;
    loft_init_info(info, sections, count, fixed, check_flags, tol, degree, start_count, end_count, start_data,
                   end_data);
    if (!loft_compute_parameters(info, call)) return false;
    if (params && !loft_take_parameters(info, params, call)) return false;
    loft_init_active_sections(info);
    return loft_sample_sections(info, call);
}

// The best earlier configuration of the constraint entry: the iteration
// k <= r - 2 with the smallest end-position deviation, refitted.
BSURF_DATA* loft_restore_best_iteration(LOFT_INFO& info, int r) {
    if (r <= 1) return nullptr;
    int best = 0;
    for (int k = 1; k <= r - 2; ++k)
        if (info.iteration_position_dev[k] < info.iteration_position_dev[best]) best = k;
    loft_init_active_sections(info);
    for (int k = 0; k < best; ++k) {
        const int added = info.added_sections[k];
        auto at = std::lower_bound(info.active_sections.begin(), info.active_sections.end(), added);
        if (at == info.active_sections.end() || *at != added) info.active_sections.insert(at, added);
    }
    return loft_fit(info);
}

// Fits of the refinement loop. The two end sections give a degree d loft
// direction d + 1 pole rows; each refinement step makes one more section a
// knot and adds a row, so count - d - 1 steps reach as many rows as sections,
// where the fit passes through every section. The last step's configuration is
// fitted and checked too: one fit before the first step and one after each.
int fit_count(int count, int degree) { return count - degree; }

// Runs an entry's body; running out of memory fails the loft.
template <class F>
int guarded(const char* call, F body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const Orvo::Error::Severe&) {
    }
    return RDEBUG_REFUSE(kFailed, call, "out of memory");
}

}  // namespace

namespace {

// The plain loft, at chord-length parameters that each fit updates, or at the
// caller's parameters (params non-null), which stay.
int loft_curves(BCURVE_DATA** sections, int count, const double* params, int* fixed_knot_flags, int* check_flags,
                double* loft_tolerances, int degree, int* segment_limit, int close, BSURF_DATA** output,
                const char* call) {
    if (output) *output = nullptr;
    BSURF_DATA* previous = nullptr;
    BSURF_DATA* current = nullptr;
    const int status = guarded(call, [&]() -> int {
        LOFT_INFO info;
        const int version = Orvo::Numerics::FittingVersion();
        if (!set_up(info, sections, count, fixed_knot_flags, check_flags, loft_tolerances, degree, 0, 0, nullptr,
                    nullptr, output, call, params))
            return kFailed;
        info.fit_version = version;
        auto finish = [&](BSURF_DATA* surface, int st) {
            st = keep_weights_positive(info, surface, st, call);
            if (version >= kDirectFitVersion && !segment_limit && surface && !raise_degree(surface, degree))
                st = RDEBUG_REFUSE(kFailed, call, "raising the loft direction to degree %d failed", degree);
            *output = surface;
            return st;
        };
        // The open surface `current` is kept as the previous one and the loft
        // turns periodic; false when too few sections are left to close it.
        auto turn_closed = [&]() {
            ev4350(previous);
            previous = current;
            current = nullptr;
            return begin_closing(info);
        };
        auto cannot_close = [&]() {
            RDEBUG_REFUSAL(call, "too few sections to close the loft at degree %d", degree);
            BSURF_DATA* open = previous;
            previous = nullptr;
            return finish(open, kFailed);
        };
        if (close && !sections_coincide(info.first(), info.sections[count - 1], info.position_tolerance))
            return RDEBUG_REFUSE(kFailed, call, "closed loft: the last section is not the first one again");
        DirectFit direct;
        if (version >= kDirectFitVersion) {
            direct = loft_direct_fit(info, degree, segment_limit);
            if (direct.passed) {
                if (!close) return finish(direct.passed, 0);
                // The direct fit is open: a closed loft goes on to its closing
                // pass, from the initial active sections at the full degree.
                current = direct.passed;
                if (!turn_closed()) return cannot_close();
            }
        }
        if (count <= degree + 1) {
            ev4350(direct.missed);
            return RDEBUG_REFUSE(kFailed, call, "no direct fit, and %d sections are too few to refine at degree %d",
                                 count, degree);
        }
        // The open phase ends when every section is needed; a closed loft has
        // d fewer independent pole rows for the same active sections, so its
        // refinement may go on until every section is a knot (count fits in all).
        int open_fits = fit_count(count, degree), fits = close ? count : open_fits;
        if (version <= kOldVersion) {
            open_fits = std::min(open_fits, kOldIterationCap);
            fits = std::min(fits, kOldIterationCap);
        }
        for (int r = 0; r < fits; ++r) {
            Criterion criterion = kPassed;
            if (r == 0 && direct.missed) {
                current = direct.missed;
                criterion = direct.criterion;
                direct.missed = nullptr;
            } else {
                current = loft_fit(info);
                if (!current) {
                    RDEBUG_REFUSAL(call, "the fit of iteration %d failed: the previous surface is returned", r);
                    BSURF_DATA* kept = previous;
                    previous = nullptr;
                    return finish(kept, kFailed);
                }
                criterion = loft_check_surface(info, current, r);
            }
            if (criterion == kPassed) {
                if (close && !info.periodic) {
                    // Fitted once more, closed, with the same sections.
                    if (!turn_closed()) return cannot_close();
                    continue;
                }
                ev4350(previous);
                previous = nullptr;
                BSURF_DATA* passed = current;
                current = nullptr;
                return finish(passed, 0);
            }
            const int last = info.periodic ? fits - 1 : open_fits - 1;
            const bool limited = segment_limit && r + 1 >= *segment_limit;
            const bool refined = !limited && r < last && loft_add_section(info, r, criterion);
            if (close && !info.periodic && !limited && !refined) {
                // The open phase of a closed loft has run out (every section
                // needed, or none left that the open refinement may add: at
                // even degrees the sections next to the ends never become
                // knots while the loft is open). The closing pass goes on
                // from here, refining without them as ends.
                if (!turn_closed()) return cannot_close();
                continue;
            }
            if (!refined) {
                RDEBUG_REFUSAL(call, "iteration %d of %d misses criterion %d and cannot refine further", r, last + 1,
                               int(criterion));
                ev4350(previous);
                previous = nullptr;
                BSURF_DATA* last_surface = current;
                current = nullptr;
                return finish(last_surface, kFailed);
            }
            ev4350(previous);
            previous = current;
            current = nullptr;
        }
        // Only an open pass in the last iteration allowed gets here: never
        // success for a loft that was asked to close.
        RDEBUG_REFUSAL(call, "no iteration left to close the loft: the open surface is returned");
        BSURF_DATA* open = previous;
        previous = nullptr;
        return finish(open, kFailed);
    });
    ev4350(previous);
    ev4350(current);
    return status;
}

}  // namespace

int BSRF_loft_curves(BCURVE_DATA** sections, int count, int* fixed_knot_flags, int* check_flags,
                     double* loft_tolerances, int degree, int* segment_limit, int close, BSURF_DATA** output) {
    return loft_curves(sections, count, nullptr, fixed_knot_flags, check_flags, loft_tolerances, degree, segment_limit,
                       close, output, "BSRF_loft_curves");
}

int BSRF_loft_curves_at(BCURVE_DATA** sections, int count, const double* section_params, int* fixed_knot_flags,
                        int* check_flags, double* loft_tolerances, int degree, int* segment_limit, int close,
                        BSURF_DATA** output) {
    static constexpr const char* call = "BSRF_loft_curves_at";
    if (!section_params) {
        if (output) *output = nullptr;
        return RDEBUG_REFUSE(kFailed, call, "no section parameters");
    }
    return loft_curves(sections, count, section_params, fixed_knot_flags, check_flags, loft_tolerances, degree,
                       segment_limit, close, output, call);
}

int BSRF_loft_curves_constraint(BCURVE_DATA** sections, int count, int* fixed_knot_flags, int* check_flags,
                                double* loft_tolerances, int degree, int* segment_limit, int start_count, int end_count,
                                double** start_data, double** end_data, BSURF_DATA** output) {
    static constexpr const char* call = "BSRF_loft_curves_constraint";
    if (output) *output = nullptr;
    BSURF_DATA* current = nullptr;
    const int status = guarded(call, [&]() -> int {
        LOFT_INFO info;
        if (!set_up(info, sections, count, fixed_knot_flags, check_flags, loft_tolerances, degree, start_count,
                    end_count, start_data, end_data, output, call))
            return kFailed;
        auto finish = [&](BSURF_DATA* surface, int st) {
            st = keep_weights_positive(info, surface, st, call);
            if (!segment_limit && surface && !raise_degree(surface, degree))
                st = RDEBUG_REFUSE(kFailed, call, "raising the loft direction to degree %d failed", degree);
            *output = surface;
            return st;
        };
        auto fallback = [&](int r) {
            ev4350(current);
            current = nullptr;
            BSURF_DATA* best = loft_restore_best_iteration(info, r);
            return best ? finish(best, 1)
                        : RDEBUG_REFUSE(kFailed, call, "iteration %d failed with no earlier configuration to refit", r);
        };
        DirectFit direct = loft_direct_fit(info, degree, segment_limit);
        if (direct.passed) return finish(direct.passed, 0);
        if (count <= degree + 1) {
            ev4350(direct.missed);
            return RDEBUG_REFUSE(kFailed, call, "no direct fit, and %d sections are too few to refine at degree %d",
                                 count, degree);
        }
        const int R = std::min(fit_count(count, degree), kOldIterationCap);
        for (int r = 0; r < R; ++r) {
            Criterion criterion = kPassed;
            if (r == 0 && direct.missed) {
                current = direct.missed;
                criterion = direct.criterion;
                direct.missed = nullptr;
            } else {
                current = loft_fit(info);
                if (!current) return fallback(r);
                criterion = loft_check_surface(info, current, r);
            }
            if (criterion == kPassed) {
                BSURF_DATA* passed = current;
                current = nullptr;
                return finish(passed, 0);
            }
            if (segment_limit && current->num_poles_v - current->order_v + 1 >= *segment_limit) {
                BSURF_DATA* last = current;
                current = nullptr;
                return finish(last, 1);
            }
            if (r == R - 1 || !loft_add_section(info, r, criterion)) return fallback(r);
            ev4350(current);
            current = nullptr;
        }
        return kFailed;
    });
    ev4350(current);
    return status;
}

void LoftSetDerivPoints(double* end_data, int count, int degree, int pole_count, double* knots, int at_start,
                        double out[][3]) {
    if (!end_data || !out || !knots || count < 1 || count > kMaxEndValues || count > degree + 1) return;
    const int p = degree, n = pole_count;
    const double* t = knots;
    const double* D[kMaxEndValues] = {};
    for (int r = 0; r < count; ++r) D[r] = end_data + 3 * r;
    // The derivatives of a clamped B-spline at its start in terms of its first
    // poles (and at its end, with signs, in terms of its last), solved for the poles.
    const double sign = at_start ? 1.0 : -1.0;
    double c1, h = 0, c2 = 0, c3 = 0;
    if (at_start) {
        c1 = t[p + 1] - t[1];
        if (count > 2) h = t[p + 1] - t[p], c2 = t[p + 2] - t[p];
        if (count > 3) c3 = t[p + 3] - t[p];
    } else {
        c1 = t[n + p] - t[n - 1];
        if (count > 2) h = t[n] - t[n - 1], c2 = t[n] - t[n - 2];
        if (count > 3) c3 = t[n] - t[n - 3];
    }
    for (int x = 0; x < 3; ++x) {
        out[0][x] = D[0][x];
        if (count > 1) out[1][x] = out[0][x] + sign * c1 * D[1][x] / p;
        if (count > 2) out[2][x] = out[1][x] + sign * (D[1][x] + sign * h * D[2][x] / (p - 1)) * c2 / p;
        if (count > 3)
            out[3][x] = out[2][x] +
                        sign * (D[1][x] + sign * ((c2 + h) * D[2][x] + sign * c2 * h * D[3][x] / (p - 2)) / (p - 1)) *
                            c3 / p;
    }
}
