// Services shared by the intersection sources: the closest approach of two
// pieces of geometry, which both intersections minimise (curve/curve and
// curve/surface, intersect_surface.cpp), and of the curve/curve meetings the
// B-curve images the searches work on, what the subdivision of pairs of their
// Bézier pieces finds (intersect_pieces.cpp), the overlaps
// (intersect_overlaps.cpp) and the meetings located on the evaluators
// (intersect.cpp).
#pragma once

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace calculus::detail::meet {

// Tangents whose Gram determinant is at most this fraction of m11 m22 (an angle
// under 1e-15 rad) give Gauss-Newton no direction: the located points stay.
constexpr double kParallelTangents = 1e-30;
// Pieces straight within this fraction of the tolerance are taken as segments.
constexpr double kFlatFraction = 0.25;
// Halvings of one piece at most: a pair deeper than this is reported as a
// meeting where its pieces come closest (their size is far below any
// tolerance by then).
constexpr int kMaxDepth = 60;
// Two meetings are one place when the curves between them part by no more
// than this fraction of the way from the larger of their gaps to the
// tolerance.
constexpr double kSeparationFraction = 0.25;
// Newton steps towards a pair's single meeting at most: it converges
// quadratically from the chords' closest points where there is one.
constexpr int kMeetingIterations = 20;
// The nearest-approach search: pieces are halved until straight within this
// share of the best distance found (the starts then lie where Newton's
// method converges to the closest approach), starts within this share of
// the best are kept, this many at most, and this many pairs are examined at
// most (curves that run parallel at a distance tie many pairs: any of their
// starts then serves).
constexpr double kNearFlat = 0.01;
constexpr double kNearSpread = 0.01;
constexpr std::size_t kNearStarts = 4;
constexpr int kNearMaxPairs = 20000;
// Newton steps of a closest approach at most: quadratic convergence at a near
// touch, linear (by a third a step) at an exact one, where the squared
// distance is quartic; the steps reach rounding well within this.
constexpr int kApproachIterations = 100;
// Halvings of an approach step that does not decrease the distance, at most.
constexpr int kApproachHalvings = 60;
// Damping of the approach's Gauss-Newton matrix where the Hessian is not
// positive definite: Levenberg-Marquardt from this fraction of its diagonal,
// a hundred times more until the matrix factors.
constexpr double kFirstDamping = 1e-12;
constexpr double kLastDamping = 1e6;


// A difference r(x) = first - second of two pieces of geometry over N
// parameters (t, t' of two curves; t, u, v of a curve and a surface): r, its
// first derivatives J[i] = dr/dx_i and its second derivatives R[i][j].
template <int N>
struct Difference {
    double r[3];
    double J[N][3];
    double R[N][N][3];
};

// Closest approach of two pieces of geometry from x, inside [lo, hi]: Newton's
// method on f = |r|^2 / 2 with its full Hessian (Levenberg-Marquardt where the
// Hessian is not positive definite), parameters at a side of the box that the
// gradient pushes against held there, any step that does not decrease f
// halved. Where the pieces meet it ends on a meeting; at a near touch, where
// r = 0 has no root and Newton's method on r wanders off, it ends on the
// closest approach. False when the geometry cannot be evaluated; gap is |r| at
// the end.
template <int N, class Eval>
bool ClosestApproach(const Eval& eval, const double lo[N], const double hi[N], double x[N], double& gap) {
    using Matrix = Eigen::Matrix<double, N, N>;
    using Vector = Eigen::Matrix<double, N, 1>;
    Difference<N> D, E;
    if (!eval(x, D)) return false;
    double f = 0.5 * Orvo::Math::Dot(D.r, D.r);
    for (int it = 0; it < kApproachIterations; ++it) {
        Vector g;
        Matrix G, H;
        bool held[N];
        for (int i = 0; i < N; ++i) {
            g(i) = Orvo::Math::Dot(D.J[i], D.r);
            held[i] = (x[i] <= lo[i] && g(i) > 0) || (x[i] >= hi[i] && g(i) < 0);
            for (int j = 0; j < N; ++j) {
                G(i, j) = Orvo::Math::Dot(D.J[i], D.J[j]);
                H(i, j) = G(i, j) + Orvo::Math::Dot(D.r, D.R[i][j]);
            }
        }
        for (int i = 0; i < N; ++i) {
            if (!held[i]) continue;
            g(i) = 0.0;
            G.row(i).setZero();
            G.col(i).setZero();
            H.row(i).setZero();
            H.col(i).setZero();
            G(i, i) = H(i, i) = 1.0;
        }
        Vector d;
        Eigen::LLT<Matrix> newton(H);
        bool step = newton.info() == Eigen::Success;
        if (step) d = newton.solve(-g);
        for (double mu = kFirstDamping; !(step && d.allFinite()) && mu <= kLastDamping; mu *= 100) {
            Matrix M = G;
            for (int i = 0; i < N; ++i) M(i, i) += mu * std::max(G(i, i), Orvo::Numera::kTinyLength);
            Eigen::LLT<Matrix> damped(M);
            step = damped.info() == Eigen::Success;
            if (step) d = damped.solve(-g);
        }
        if (!(step && d.allFinite())) break;
        bool moved = false;
        for (int h = 0; h < kApproachHalvings; ++h, d *= 0.5) {
            double xn[N];
            bool negligible = true;
            for (int i = 0; i < N; ++i) {
                xn[i] = std::clamp(x[i] + d(i), lo[i], hi[i]);
                negligible = negligible &&
                             std::fabs(xn[i] - x[i]) <= Orvo::Numera::kStepConverged * std::max(1.0, std::fabs(x[i]));
            }
            if (negligible) break;
            if (!eval(xn, E)) return false;
            const double fn = 0.5 * Orvo::Math::Dot(E.r, E.r);
            if (fn < f) {
                f = fn;
                std::copy(xn, xn + N, x);
                D = E;
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    gap = std::sqrt(2.0 * f);
    return true;
}

// ---- Curve/curve ----------------------------------------------------------------

// Stretches of overlap whose ends on curve a are this fraction of its range
// apart (or less) are one stretch; a parameter this fraction of a range from
// its end is at that end.
constexpr double kStretchJoin = 1e-9;

// A meeting of two curves: the parameters on both evaluators, the point (the
// middle of the two curves' points) and the gap between them.
struct Hit {
    double ta, tb;
    double p[3];
    double gap;            // distance between the two curves there
    bool overlap = false;  // an end of a stretch of overlap
};

// The point of a hit (the middle of the two curves' points) and its gap, with
// the parameters of closed curves back in their range.
bool Finish(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, Hit& h);

// The B-curve a subdivision works on: a B-curve handle's own record (its
// parameters are the evaluator's), else em0960's record of the curve.
struct Image {
    const BCURVE_DATA* record = nullptr;
    BCURVE_DATA* owned = nullptr;
    bool sameParameter = false;

    ~Image() { ev0952(owned); }
    bool Make(CALC_CURVE_struct_s* c) {
        if (c->type == CALC_CURVE_BCURVE && !c->has_xform) {
            record = static_cast<const BCURVE_DATA*>(c->data);
            double r[2];
            BCEV_ask_range(record, r);
            sameParameter = r[0] == c->start && r[1] == c->start + c->span;
            if (sameParameter) return true;
        }
        int status = 0;
        owned = em0960(c, 1, &status);
        record = owned;
        sameParameter = false;
        return owned != nullptr;
    }
};

// What a subdivision finds: meetings (parameters on the images) and stretches
// where the curves run within the tolerance of each other. A brief stretch (no
// longer than twice the tolerance) comes with the meeting of its pair: alone it
// is that meeting, and it only ties longer stretches together where the pieces
// of the two curves do not end at the same places (there the pairs' common
// parts can be that short).
struct Found {
    std::vector<std::array<double, 2>> meets;
    struct Stretch {
        double ta0, ta1, tb0, tb1;
        bool brief = false;
    };
    std::vector<Stretch> overlaps;
};

// Where two images come closest, whether they meet or not: pairs of their
// Bézier pieces searched nearest first by a lower bound of their distance (the
// gap between their pole boxes, or across either chord), each pair's chords'
// closest points, evaluated on the pieces, giving an upper bound. A pair is
// halved on its longer piece until both are straight within kNearFlat of the
// best distance (at least kFlatFraction of the tolerance), and dropped once
// its bound cannot improve on the best (within kPruneRelative). `starts`
// receives image parameters of the nearest places found, nearest first: at
// most kNearStarts, none farther than kNearSpread beyond the best. A global
// search in the sense of branch and bound, unlike a local descent.
void Nearest(const BCURVE_DATA* ra, double a0, double a1, const BCURVE_DATA* rb, double b0, double b1,
             std::vector<std::array<double, 2>>& starts);

// Every meeting of two images within the tolerance, by subdivision of pairs of
// their Bézier pieces.
void Subdivide(const BCURVE_DATA* ra, double a0, double a1, const BCURVE_DATA* rb, double b0, double b1, double tol,
               Found& out);

// Stretches (sorted along a) joined where they meet end to end: within
// kStretchJoin of a's range, or, with brief stretches taking part, where a's
// points at the two ends are within the tolerance of each other. A joined
// stretch is brief when all its parts are.
std::vector<Found::Stretch> JoinStretches(const Image& ia, const std::vector<Found::Stretch>& sorted, bool withBrief);

// The overlaps of two curves among the stretches a subdivision found (sorted
// along a), with their ends where the curves stop running together.
std::vector<Found::Stretch> Overlaps(CALC_CURVE_struct_s* a, const Image& ia, CALC_CURVE_struct_s* b, const Image& ib,
                                     const std::vector<Found::Stretch>& sorted);

// An end of an overlap (image parameters) located on the evaluators.
bool PlaceEnd(CALC_CURVE_struct_s* a, const Image& ia, CALC_CURVE_struct_s* b, const Image& ib, double ta, double tb,
              Hit& h);

}  // namespace calculus::detail::meet
