// The touch variant of the styled sweep: one section along one guide that
// keeps meeting a touch curve. Contacts of the section with the guide and
// with the touch curve are found by a polyline search and refined (Newton on
// the closest-approach equations, a penalised simplex search where Newton
// cannot go on); the section is carried along the guide in its frame and
// turned about the orientation axis at every step to meet the touch curve
// again; the turned sections are lofted (see surfaces/stysweep.h).
//
// The curves are worked on as evaluator curves: no kernel conversion, no
// extension of the touch curve and the section (a step whose contact would
// need the extension makes no section).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/intersect.h"
#include "numera/vector.h"
#include "owners.h"
#include "surfaces/stysweep.h"
#include "sweep_internal.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Unit;
using Orvo::Surfaces::CurvePtr;

constexpr int kTouchFailure = 670961;
// A contact needs the curves this close; lengths below kLength are zero.
constexpr double kContact = 5e-6;
constexpr double kLength = 1e-6;
constexpr double kUnit = 1e-10;
// Steps along the guide: this share of its range.
constexpr double kStep = 0.02;
// Parameters this far past the touch curve's range still count as on it.
constexpr double kTouchRangeSlack = 1e-6;

using V3 = std::array<double, 3>;

void Range(const CALC_CURVE_struct_s* c, double r[2]) { evcrvp(c, r); }

// Point and derivatives (nderiv 0 to 2) at t, nine doubles.
bool Eval(CALC_CURVE_struct_s* c, double t, int nderiv, double out[9]) { return evcrve(c, nderiv, t, out) == 0; }

double DistanceAt(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, double s, double t, double pa[3], double pb[3]) {
    if (!Eval(a, s, 0, pa) || !Eval(b, t, 0, pb)) return 1e19;
    return Distance(pa, pb);
}

// Penalised simplex (Nelder-Mead) search of |A(s) - B(t)| inside both ranges.
bool MinimiseDistance(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, double* s, double* t) {
    double ra[2], rb[2];
    Range(a, ra);
    Range(b, rb);
    const double diag = std::hypot(ra[1] - ra[0], rb[1] - rb[0]);
    double weight = 1024;
    auto f = [&](const double x[2]) {
        double pa[3], pb[3];
        const double v = std::max(0.0, ra[0] - x[0]) + std::max(0.0, x[0] - ra[1]) + std::max(0.0, rb[0] - x[1]) +
                         std::max(0.0, x[1] - rb[1]);
        const double cs = std::clamp(x[0], ra[0], ra[1]), ct = std::clamp(x[1], rb[0], rb[1]);
        return DistanceAt(a, b, cs, ct, pa, pb) + weight * v;
    };
    const double h = 0.05 * diag;
    double x[3][2] = {{*s, *t}, {*s + h, *t}, {*s, *t + h}}, fx[3];
    for (int i = 0; i < 3; ++i) fx[i] = f(x[i]);
    for (int it = 0; it < 300; ++it) {
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int i, int j) { return fx[i] < fx[j]; });
        const int lo = order[0], mid = order[1], hi = order[2];
        if (std::hypot(x[hi][0] - x[lo][0], x[hi][1] - x[lo][1]) < 1e-10 * diag) break;
        const double c[2] = {(x[lo][0] + x[mid][0]) / 2, (x[lo][1] + x[mid][1]) / 2};
        auto at = [&](double k, double out[2]) {
            out[0] = c[0] + k * (x[hi][0] - c[0]);
            out[1] = c[1] + k * (x[hi][1] - c[1]);
        };
        double r[2], e[2], k[2];
        at(-1, r);
        const double fr = f(r);
        if (fr < fx[lo]) {
            at(-2, e);
            const double fe = f(e);
            if (fe < fr)
                x[hi][0] = e[0], x[hi][1] = e[1], fx[hi] = fe;
            else
                x[hi][0] = r[0], x[hi][1] = r[1], fx[hi] = fr;
        } else if (fr < fx[mid]) {
            x[hi][0] = r[0], x[hi][1] = r[1], fx[hi] = fr;
        } else {
            at(0.5, k);
            const double fk = f(k);
            if (fk < fx[hi]) {
                x[hi][0] = k[0], x[hi][1] = k[1], fx[hi] = fk;
            } else {
                for (int i : {mid, hi}) {
                    x[i][0] = (x[i][0] + x[lo][0]) / 2, x[i][1] = (x[i][1] + x[lo][1]) / 2;
                    fx[i] = f(x[i]);
                }
            }
        }
        // a vertex outside the box: a heavier penalty, every value again
        for (auto& v : x)
            if (v[0] < ra[0] || v[0] > ra[1] || v[1] < rb[0] || v[1] > rb[1]) {
                weight *= 2;
                for (int i = 0; i < 3; ++i) fx[i] = f(x[i]);
                break;
            }
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (fx[i] < fx[best]) best = i;
    *s = std::clamp(x[best][0], ra[0], ra[1]);
    *t = std::clamp(x[best][1], rb[0], rb[1]);
    return fx[best] < 1e18;
}

}  // namespace

std::vector<double> STYSWEEP__sample_params(CALC_CURVE_struct_s* curve) {
    double r[2];
    Range(curve, r);
    std::vector<double> breaks;
    int n = 8;
    if (const BCURVE_DATA* b = EVC_ask_bcurve_data(curve)) {
        n = std::max(4, 2 * (b->order - 1) + 1);
        for (int i = b->order - 1; i <= b->pole_count; ++i)
            if (breaks.empty() || b->knots[i] > breaks.back()) breaks.push_back(b->knots[i]);
    } else {
        breaks = {r[0], r[1]};
        n = 17;
    }
    std::vector<double> out;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k)
        for (int i = 0; i < n - 1; ++i) out.push_back(breaks[k] + (breaks[k + 1] - breaks[k]) * i / (n - 1));
    out.push_back(breaks.back());
    return out;
}

void STYSWEEP__initial_contact(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, double* s, double* t) {
    const std::vector<double> pa = STYSWEEP__sample_params(a), pb = STYSWEEP__sample_params(b);
    std::vector<V3> qa(pa.size()), qb(pb.size());
    for (std::size_t i = 0; i < pa.size(); ++i) Eval(a, pa[i], 0, qa[i].data());
    for (std::size_t j = 0; j < pb.size(); ++j) Eval(b, pb[j], 0, qb[j].data());
    double best = 1e19;
    *s = pa.front();
    *t = pb.front();
    for (std::size_t i = 0; i + 1 < pa.size(); ++i)
        for (std::size_t j = 0; j + 1 < pb.size(); ++j) {
            double u, v;
            EVC_segments_closest(qa[i].data(), qa[i + 1].data(), qb[j].data(), qb[j + 1].data(), &u, &v);
            double p[3], q[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = qa[i][c] + u * (qa[i + 1][c] - qa[i][c]);
                q[c] = qb[j][c] + v * (qb[j + 1][c] - qb[j][c]);
            }
            const double d = Distance(p, q);
            if (d < best) {
                best = d;
                *s = pa[i] + u * (pa[i + 1] - pa[i]);
                *t = pb[j] + v * (pb[j + 1] - pb[j]);
            }
        }
}

void STYSWEEP__clamp_param(const CALC_CURVE_struct_s* curve, double* p, int allow_wrap) {
    double r[2];
    Range(curve, r);
    if (allow_wrap && curve->closure)
        *p = Orvo::Math::WrapIntoPeriod(*p, r[0], r[1] - r[0]);
    else
        *p = std::clamp(*p, r[0], r[1]);
}

int STYSWEEP__refine_contact(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, double* s, double* t, double point_a[3],
                             double point_b[3], double* distance, int max_iterations) {
    double ra[2], rb[2];
    Range(a, ra);
    Range(b, rb);
    if (*s < ra[0] || *s > ra[1] || *t < rb[0] || *t > rb[1]) return 1;
    *distance = DistanceAt(a, b, *s, *t, point_a, point_b);
    if (*distance < 1e-10) return 0;
    // Newton on F1 = A'.(A - B), F2 = B'.(A - B), each step at most 0.15 of
    // the ranges and halved until the distance falls
    double x[2] = {*s, *t}, fx = *distance;
    const double max_step[2] = {0.15 * (ra[1] - ra[0]), 0.15 * (rb[1] - rb[0])};
    bool fallback = true;
    for (int it = 0; it < max_iterations; ++it) {
        double A[9], B[9];
        if (!Eval(a, x[0], 2, A) || !Eval(b, x[1], 2, B)) return 1;
        const double D[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
        const double F1 = Dot(A + 3, D), F2 = Dot(B + 3, D);
        const double j11 = Dot(A + 3, A + 3) + Dot(A + 6, D), j12 = -Dot(A + 3, B + 3);
        const double j21 = Dot(A + 3, B + 3), j22 = Dot(B + 6, D) - Dot(B + 3, B + 3);
        const double det = j11 * j22 - j12 * j21;
        // tangential contact makes the system singular: the simplex goes on
        if (std::fabs(det) < 1e-19 * (1 + std::fabs(j11 * j22) + std::fabs(j12 * j21))) break;
        double p[2] = {-(F1 * j22 - j12 * F2) / det, -(j11 * F2 - F1 * j21) / det};
        for (int k = 0; k < 2; ++k)
            if (std::fabs(p[k]) > max_step[k]) {
                const double scale = max_step[k] / std::fabs(p[k]);
                p[0] *= scale, p[1] *= scale;
            }
        double lambda = 1, y[2], fy = 1e19, qa[3], qb[3];
        for (int halve = 0; halve < 12; ++halve, lambda *= 0.5) {
            y[0] = std::clamp(x[0] + lambda * p[0], ra[0], ra[1]);
            y[1] = std::clamp(x[1] + lambda * p[1], rb[0], rb[1]);
            fy = DistanceAt(a, b, y[0], y[1], qa, qb);
            if (fy <= fx) break;
        }
        if (!(fy <= fx)) break;
        const double moved = std::max(std::fabs(y[0] - x[0]) / (ra[1] - ra[0]),
                                      std::fabs(y[1] - x[1]) / (rb[1] - rb[0]));
        x[0] = y[0], x[1] = y[1], fx = fy;
        if (fx < 1e-10 || moved < 1e-13) {
            fallback = fx >= kContact;  // stalled away from a contact (a range end): search on
            break;
        }
    }
    if (fallback) {
        double y[2] = {x[0], x[1]}, qa[3], qb[3];
        if (MinimiseDistance(a, b, &y[0], &y[1])) {
            const double fy = DistanceAt(a, b, y[0], y[1], qa, qb);
            if (fy < fx) x[0] = y[0], x[1] = y[1], fx = fy;
        }
    }
    if (fx < *distance) {
        *s = x[0], *t = x[1];
        *distance = DistanceAt(a, b, *s, *t, point_a, point_b);
    }
    return 0;
}

BCURVE_DATA* STYSWEEP__place_section(const BCURVE_DATA* local, const double T[3], const double N[3],
                                     const double to[3]) {
    double t[3], n[3], frame[9];
    if (!Unit(T, kUnit, t) || !Unit(N, kUnit, n)) return nullptr;
    double b[3];
    Cross(t, n, b);
    if (!Unit(b, kUnit, b)) return nullptr;
    std::memcpy(frame, n, sizeof n);
    std::memcpy(frame + 3, b, sizeof b);
    std::memcpy(frame + 6, t, sizeof t);
    CurvePtr c(BCEV_copy_bcurve_data(local));
    if (!c || ev0940_x(1, 0, c.get(), frame, to, 1.0) != 0) return nullptr;
    return c.release();
}

namespace {

struct Touch {
    CALC_CURVE_struct_s* guide;
    CALC_CURVE_struct_s* touch;
    CALC_CURVE_struct_s* orientation;
    int kind;  // 0 guide tangent, 2 fixed vector, 4 orientation curve
    double vector[3];
    CurvePtr local{nullptr};  // the reference section in (N, B, T) about its guide contact
    double orientation_param = 0;

    // Orientation at the guide point G (guide parameter t): unit T. False when none.
    bool Orientation(double t, const double G[3], double T[3]) {
        double e[9];
        if (kind == 2) return Unit(vector, kUnit, T);
        if (kind == 4) {
            double q[3];
            if (em015c(G, orientation, 1, orientation_param, 0, &orientation_param, q) < 1) return false;
            if (!Eval(orientation, orientation_param, 1, e) || Norm(e + 3) < kLength) return false;
            return Unit(e + 3, kUnit, T);
        }
        if (!Eval(guide, t, 1, e) || Norm(e + 3) < kLength) return false;
        return Unit(e + 3, kUnit, T);
    }
};

// Squared distance from the axis (G, T) and the height along it.
void AxisCoordinates(const double p[3], const double G[3], const double T[3], double* rho2, double* height) {
    const double d[3] = {p[0] - G[0], p[1] - G[1], p[2] - G[2]};
    *height = Dot(d, T);
    *rho2 = Dot(d, d) - *height * *height;
}

// Section parameter s and touch parameter u where the placed section and the
// touch curve lie at the same height along T and at the same distance from
// the axis: turning the section about T then brings one onto the other.
bool SolveTouch(Touch& w, const BCURVE_DATA* placed, const double G[3], const double T[3], double* s, double* u) {
    CurvePtr copy(BCEV_copy_bcurve_data(placed));
    Orvo::Surfaces::HandlePtr h(copy ? ev09p1(copy.get()) : nullptr);
    if (!h) return false;
    double rs[2], ru[2];
    Range(h.get(), rs);
    Range(w.touch, ru);
    const double slack = 0.5 * (ru[1] - ru[0]);
    auto residual = [&](double x, double y, double f[2]) {
        double p[3], q[3], r1, h1, r2, h2;
        if (!Eval(h.get(), x, 0, p) || !Eval(w.touch, y, 0, q)) return false;
        AxisCoordinates(p, G, T, &r1, &h1);
        AxisCoordinates(q, G, T, &r2, &h2);
        f[0] = h2 - h1;
        f[1] = std::sqrt(std::max(r1, 0.0)) - std::sqrt(std::max(r2, 0.0));
        return true;
    };
    double x = *s, y = *u;
    for (int it = 0; it < 30; ++it) {
        double f[2], fx[2], fy[2];
        if (!residual(x, y, f)) return false;
        if (std::fabs(f[0]) < 1e-9 && std::fabs(f[1]) < 1e-9) {
            *s = x, *u = y;
            return true;
        }
        const double hx = 1e-7 * (rs[1] - rs[0]), hy = 1e-7 * (ru[1] - ru[0]);
        if (!residual(x + hx, y, fx) || !residual(x, y + hy, fy)) return false;
        const double a = (fx[0] - f[0]) / hx, b = (fy[0] - f[0]) / hy;
        const double c = (fx[1] - f[1]) / hx, d = (fy[1] - f[1]) / hy;
        const double det = a * d - b * c;
        if (!(std::fabs(det) > 1e-19)) return false;
        double dx = -(f[0] * d - b * f[1]) / det, dy = -(a * f[1] - c * f[0]) / det;
        // steps of at most a tenth of the ranges; the touch parameter may run
        // past its range (a step there makes no section)
        const double lim = std::max(std::fabs(dx) / (0.1 * (rs[1] - rs[0])), std::fabs(dy) / (0.1 * (ru[1] - ru[0])));
        if (lim > 1) dx /= lim, dy /= lim;
        x = std::clamp(x + dx, rs[0], rs[1]);
        y = std::clamp(y + dy, ru[0] - slack, ru[1] + slack);
    }
    return false;
}

}  // namespace

BSURF_DATA* STYSWEEP_ClaySweeper(const STYSWEEP_data_t* d, int* status) {
    *status = kTouchFailure;
    if (!d || !d->guide1 || !d->guide2 || d->section_count != 1 || !d->sections || !d->sections[0] ||
        !d->sections[0]->curve || (d->orientation_type == 3 && !d->orientation_curve))
        return nullptr;
    Touch w{d->guide1, d->guide2, d->orientation_curve, 0, {0, 0, 0}};
    switch (d->orientation_type) {
    case 0: w.kind = 0; break;
    case 2:
        w.kind = 2;
        std::memcpy(w.vector, d->orientation_vector, sizeof w.vector);
        break;
    case 3: w.kind = 4; break;
    default: return nullptr;  // no orientation kind: a failure, not an empty success
    }
    CALC_CURVE_struct_s* section = d->sections[0]->curve;
    // the section's contacts with the guide and with the touch curve
    double sg, tg, pg[3], qg[3], dist;
    STYSWEEP__initial_contact(section, w.guide, &sg, &tg);
    if (STYSWEEP__refine_contact(section, w.guide, &sg, &tg, pg, qg, &dist, 10) || dist >= kContact) return nullptr;
    double st, ut, pt[3], qt[3];
    STYSWEEP__initial_contact(section, w.touch, &st, &ut);
    if (STYSWEEP__refine_contact(section, w.touch, &st, &ut, pt, qt, &dist, 10) || dist >= kContact) return nullptr;
    double T[3], N[3], B[3], chord[3];
    if (!w.Orientation(tg, qg, T)) return nullptr;
    for (int c = 0; c < 3; ++c) chord[c] = qt[c] - qg[c];
    if (Norm(chord) < kLength) return nullptr;
    Cross(T, chord, N);
    if (!Unit(N, kUnit, N)) return nullptr;
    Cross(T, N, B);
    // the reference section: local x, y, z on N, B = T x N, T about the guide contact
    {
        int cs = 0;
        CurvePtr b(em0960(section, 1, &cs));
        if (!b) return nullptr;
        const double frame[9] = {N[0], N[1], N[2], B[0], B[1], B[2], T[0], T[1], T[2]};
        const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
        w.local.reset(Orvo::Surfaces::Sweep::Carry(b.get(), qg, frame, zero, id));
        if (!w.local) return nullptr;
    }
    double gr[2], ur[2];
    Range(w.guide, gr);
    Range(w.touch, ur);
    const double h = kStep * (gr[1] - gr[0]);
    // march from the contact to each end of the guide; the backward run is
    // put in guide order afterwards
    std::vector<BCURVE_DATA*> runs[2];
    Orvo::Surfaces::Sweep::Sections keep;
    for (int dir = 0; dir < 2; ++dir) {
        double n[3] = {N[0], N[1], N[2]}, s = st, u = ut;
        const double sign = dir == 0 ? 1.0 : -1.0;
        for (int k = dir;; ++k) {
            double t = tg + sign * k * h;
            const bool last = sign > 0 ? t >= gr[1] : t <= gr[0];
            t = std::clamp(t, gr[0], gr[1]);
            double G[3], Tk[3];
            if (!Eval(w.guide, t, 0, G) || !w.Orientation(t, G, Tk)) break;
            // the reference direction kept perpendicular to the axis
            const double along = Dot(n, Tk);
            for (int c = 0; c < 3; ++c) n[c] -= along * Tk[c];
            if (!Unit(n, kUnit, n)) break;
            CurvePtr placed(STYSWEEP__place_section(w.local.get(), Tk, n, G));
            if (!placed || !SolveTouch(w, placed.get(), G, Tk, &s, &u)) break;
            double S[3], C[3];
            if (BCEV_evaluate(placed.get(), s, 0, S) || !Eval(w.touch, u, 0, C)) break;
            // the turn about T that takes the section's point onto the touch point
            double a[3], b[3], axb[3];
            for (int c = 0; c < 3; ++c) a[c] = S[c] - G[c], b[c] = C[c] - G[c];
            const double ha = Dot(a, Tk), hb = Dot(b, Tk);
            for (int c = 0; c < 3; ++c) a[c] -= ha * Tk[c], b[c] -= hb * Tk[c];
            double theta = 0;
            if (Norm(a) > kLength && Norm(b) > kLength) {
                Cross(a, b, axb);
                theta = std::atan2(Dot(axb, Tk), Dot(a, b));
            }
            double txn[3];
            Cross(Tk, n, txn);
            for (int c = 0; c < 3; ++c) n[c] = std::cos(theta) * n[c] + std::sin(theta) * txn[c];
            if (u >= ur[0] - kTouchRangeSlack && u <= ur[1] + kTouchRangeSlack) {
                BCURVE_DATA* turned = STYSWEEP__place_section(w.local.get(), Tk, n, G);
                if (!turned) break;
                keep.list.push_back(turned);
                runs[dir].push_back(turned);
            }
            if (last) break;
        }
    }
    std::vector<BCURVE_DATA*> ordered(runs[1].rbegin(), runs[1].rend());
    ordered.insert(ordered.end(), runs[0].begin(), runs[0].end());
    if (ordered.size() < 2) return nullptr;
    // the loft takes the sections over: copies, so that `keep` frees the placed ones
    Orvo::Surfaces::Sweep::Sections lofted;
    for (BCURVE_DATA* c : ordered) lofted.list.push_back(BCEV_copy_bcurve_data(c));
    BSURF_DATA* out = nullptr;
    const double tolerances[2] = {1e-6, 2e-6};
    if (Orvo::Surfaces::Sweep::Loft(lofted.list, tolerances, &out) != 0 || !out) return nullptr;
    *status = 0;
    return out;
}
