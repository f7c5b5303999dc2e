// Inner kernels of the B-spline code (after The NURBS Book, chapters 2 to 5):
// working copies of curves, knot insertion, removal and refinement, degree
// elevation and pole boxes. The span search and the basis functions are
// numera's (numera/bspline_basis.h).
// Indices follow the book: degree p = order - 1, poles 0 .. n with n = pole_count - 1.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/records.h"
#include "numera/bspline_basis.h"

namespace calculus::detail {

using Orvo::Math::BasisFuns;
using Orvo::Math::BasisTable;
using Orvo::Math::DersBasisFuns;
using Orvo::Math::FindSpan;

static_assert(BCEV_MAX_ORDER <= Orvo::Math::kMaxBasisOrder, "the basis functions' tables hold every order of a record");

inline double Binomial(int n, int k) {
    if (k < 0 || k > n) return 0.0;
    // Small cases from a table: evaluation asks for them at every call.
    static constexpr double kSmall[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    if (n < 4) return kSmall[n][k];
    double r = 1.0;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

// Appends to `breaks`, whose last value starts a piece of the curve's range, the
// distinct knots of the curve between that start and `end` (both excluded), in
// order: the breaks between the polynomial pieces.
inline void AppendInteriorKnots(const BCURVE_DATA* c, double end, std::vector<double>& breaks) {
    for (int i = 0; i < c->pole_count + c->order; ++i) {
        const double k = c->knots[i];
        if (k > breaks.back() && k < end) breaks.push_back(k);
    }
}

// Owned working copy of a curve in book form, written back into a record.
struct Work {
    int p = 0;  // degree
    int closure = 0;
    std::vector<double> U;   // knots
    std::vector<double> Pw;  // homogeneous poles, 4 per pole

    int PoleCount() const { return static_cast<int>(Pw.size() / 4); }
};

inline Work Load(const BCURVE_DATA* c) {
    Work w;
    w.p = c->order - 1;
    w.closure = c->closure;
    w.U.assign(c->knots, c->knots + c->pole_count + c->order);
    w.Pw.assign(c->poles, c->poles + 4 * c->pole_count);
    return w;
}

// Replaces the record's arrays and counts by the working copy.
void Store(const Work& w, BCURVE_DATA* c);
// New record from a working copy; null when the constructor refuses it.
BCURVE_DATA* Make(const Work& w);

// Domain of a working copy.
inline double DomainStart(const Work& w) { return w.U[w.p]; }
inline double DomainEnd(const Work& w) { return w.U[w.PoleCount()]; }

// Multiplicity of the value u among the knots (exact comparison).
inline int Multiplicity(const std::vector<double>& U, double u) {
    return static_cast<int>(std::count(U.begin(), U.end(), u));
}

// Length of the run of knots equal to knots[index] from index towards the
// start (dir -1) or the end (dir +1), index included; 0 for a bad index.
inline int RunLength(const double* knots, int count, int index, int dir) {
    if (!knots || index < 0 || index >= count) return 0;
    int m = 1;
    for (int i = index + dir; i >= 0 && i < count && knots[i] == knots[index]; i += dir) ++m;
    return m;
}

// Knot insertion of u, r times (Algorithm A5.1) on a working copy.
void InsertKnot(Work& w, double u, int r);
// Knot refinement with the sorted values X (Algorithm A5.4).
void RefineKnots(Work& w, const double* X, int count);
// Whether the first and last p + 1 knots of a working copy are equal (the
// curve starts and ends at a pole).
bool IsClamped(const Work& w);
// Clamps an unclamped working copy at both domain ends.
void Clamp(Work& w);
// Removal of the knot u, whose last copy is at index r and whose multiplicity is
// s, up to num times while the curve moves by at most `tolerance` (Algorithm
// A5.8); answers the number removed and shortens the working copy.
int RemoveKnot(Work& w, double u, int r, int s, int num, double tolerance);
// Checks of the index forms of knot insertion and removal: `index` is the
// span that holds u (the last copy of u when it is a knot) and `mult` the
// multiplicity of u there (0 when it is no knot); for removal `index` is the
// last copy of an interior knot of multiplicity `mult`.
bool InsertionIndexValid(const Work& w, double u, int index, int mult);
bool RemovalIndexValid(const Work& w, int index, int mult);

// Periodic working copies (closure 1) as the records keep them: the range
// [U[p], U[n]] is one period T; U[p] is the last copy of the seam knot and
// U[n] the first copy of the same knot one period on, so the first
// p + 1 - (copies of the seam knot at and before U[p]) poles repeat at the
// end, and knots and poles repeat with a period of m distinct poles:
// U[i + m] = U[i] + T, P[i + m] = P[i].
// Distinct poles m of a periodic working copy; 0 when it is not closed or its
// knots and poles do not repeat so (to kParameterRoundoff of their size).
int PeriodicPoleCount(const Work& w);
// The index forms on a periodic copy: u lies in the range, seam included, and
// `index` is the span holding u, or the last copy of u when u is a knot (at
// the range end, the last copy of the seam knot one period on).
bool PeriodicInsertionIndexValid(const Work& w, double u, int index, int mult);
bool PeriodicRemovalIndexValid(const Work& w, int index, int mult);
// Inserts u, and with it its copy in every period, r times into a periodic
// copy (PeriodicPoleCount > 0): the curve and its period stay, the seam knot
// raised keeps U[p] as its last copy (fewer poles repeat, as many poles in
// all). False, nothing changed, when the copy is not periodic.
bool InsertKnotPeriodic(Work& w, double u, int r);
// Removes the knot whose last copy is at `index` (multiplicity s) up to num
// times from every period while the curve moves by at most `tolerance`;
// answers the number removed (0: nothing changed).
int RemoveKnotPeriodic(Work& w, int index, int s, int num, double tolerance);
// Degree elevation by t of a clamped working copy (Algorithm A5.9). The
// algorithm joins the raised polynomial pieces again with the continuity they
// had, so it needs every knot inside the domain to keep the curve continuous
// (multiplicity at most p): false, the copy unchanged, when one breaks it.
bool ElevateDegree(Work& w, int t);

// Axis-aligned box of the positions of homogeneous poles. With positive weights a
// span or patch lies in the convex hull of its poles, so the squared distance from a
// point to this box is a lower bound of its squared distance to that piece.
struct PoleBox {
    double mn[3] = {INFINITY, INFINITY, INFINITY};
    double mx[3] = {-INFINITY, -INFINITY, -INFINITY};

    void Add(const double* q) {
        for (int d = 0; d < 3; ++d) {
            const double x = q[d] / q[3];
            mn[d] = std::min(mn[d], x);
            mx[d] = std::max(mx[d], x);
        }
    }
    // A position (x, y, z) already projected.
    void AddPoint(const double* x) {
        for (int d = 0; d < 3; ++d) {
            mn[d] = std::min(mn[d], x[d]);
            mx[d] = std::max(mx[d], x[d]);
        }
    }

    double LowerBound2(const double* P) const {
        double lb2 = 0.0;
        for (int d = 0; d < 3; ++d) {
            const double g = P[d] < mn[d] ? mn[d] - P[d] : (P[d] > mx[d] ? P[d] - mx[d] : 0.0);
            lb2 += g * g;
        }
        return lb2;
    }
};

}  // namespace calculus::detail
