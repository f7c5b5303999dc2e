// B-surface services on BSURF_DATA records: rational evaluation with
// derivatives up to third order (The NURBS Book, A3.6 and A4.4), iso-parameter
// curves, knot insertion and degree elevation row by row. Closest points are in
// surface_closest.cpp.
#include "calculus/surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "nurbs_core.h"
#include "surface_eval.h"

namespace {

using namespace calculus::detail;
using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Numera::kTangentsParallelSine2;
// A direction whose part along the normal exceeds this fraction of its length is
// no tangent direction: it has no normal curvature.
constexpr double kInTangentPlane = 1e-6;

// Pole (i, j) of the record: row j, position i.
inline const double* Pole(const BSURF_DATA* s, int i, int j) { return s->poles[j] + 4 * i; }

// A direction of a surface as a working copy per row (u) or column (v).
Work RowCurve(const BSURF_DATA* s, int j) {
    // Works on copies of the knots and poles, so the row can be altered while the record stays
    // intact. The closure is not set here; DirectionCurves adds it where it matters.
    Work w;
    w.p = s->order_u - 1;
    w.U.assign(s->knots_u, s->knots_u + s->num_knots_u);
    // A row's poles lie side by side, four doubles each (x, y, z, weight), so one copy takes them
    // all.
    w.Pw.assign(s->poles[j], s->poles[j] + 4 * s->num_poles_u);
    return w;
}

// The poles of a column are spread over the rows, one in each, and are gathered one at a time.
Work ColumnCurve(const BSURF_DATA* s, int i) {
    Work w;
    w.p = s->order_v - 1;
    w.U.assign(s->knots_v, s->knots_v + s->num_knots_v);
    w.Pw.resize(4 * s->num_poles_v);
    for (int j = 0; j < s->num_poles_v; ++j) std::memcpy(&w.Pw[4 * j], Pole(s, i, j), 4 * sizeof(double));
    return w;
}

// Evaluator copies of a surface's knots and of its pole block (row order, nv
// rows of nu poles), with the row pointers into the block.
struct SurfaceArrays {
    // There is no destructor: the arrays are meant to pass to a surface record, and Free is for
    // the case where no record takes them.
    double* knots_u;
    double* knots_v;
    double* poles;
    double** rows;

    SurfaceArrays(int nu, int nv, const std::vector<double>& Ku, const std::vector<double>& Kv,
                  const std::vector<double>& block) {
        knots_u = static_cast<double*>(evallo(sizeof(double) * Ku.size(), "ev"));
        knots_v = static_cast<double*>(evallo(sizeof(double) * Kv.size(), "ev"));
        poles = static_cast<double*>(evallo(sizeof(double) * block.size(), "ev"));
        rows = static_cast<double**>(evallo(sizeof(double*) * nv, "ev"));
        std::memcpy(knots_u, Ku.data(), sizeof(double) * Ku.size());
        std::memcpy(knots_v, Kv.data(), sizeof(double) * Kv.size());
        std::memcpy(poles, block.data(), sizeof(double) * block.size());
        // Row j starts 4 * nu * j doubles into the block, so row 2 of 5 poles a row starts at 40.
        // The widening to ptrdiff_t keeps the product out of int arithmetic.
        for (int j = 0; j < nv; ++j) rows[j] = poles + static_cast<std::ptrdiff_t>(j) * nu * 4;
    }
    void Free() {
        evfree(knots_u, "ev");
        evfree(knots_v, "ev");
        evfree(poles, "ev");
        evfree(rows, "ev");
    }
};

// Replaces the record's arrays by new ones (pole block in row order).
void Replace(BSURF_DATA* s, int nu, int nv, int ku, int kv, const std::vector<double>& Ku,
             const std::vector<double>& Kv, const std::vector<double>& block) {
    // The new arrays are complete before the old ones are released.
    const SurfaceArrays a(nu, nv, Ku, Kv, block);
    // poles[0] is the start of the whole pole block, so it has to go before the array of row
    // pointers through which it is read.
    evfree(s->poles[0], "ev");
    evfree(s->poles, "ev");
    evfree(s->knots_u, "ev");
    evfree(s->knots_v, "ev");
    s->knots_u = a.knots_u;
    s->knots_v = a.knots_v;
    s->poles = a.rows;
    s->num_poles_u = nu;
    s->num_poles_v = nv;
    s->order_u = ku;
    s->order_v = kv;
    // Every record keeps knots = poles + order in each direction; BSRF_check_bsurf_data refuses
    // one that does not.
    s->num_knots_u = nu + ku;
    s->num_knots_v = nv + kv;
    // Cached spans and values belong to the old knots and poles. Without this reset an evaluation
    // could go on using them after the arrays are gone.
    for (int e = 0; e < s->eval_cache_count; ++e) {
        s->eval_cache[e].span_u = -1;
        s->eval_cache[e].span_v = -1;
        s->eval_cache[e].filled = 0;
    }
}

BSURF_DATA* MakeSurface(int nu, int nv, int ku, int kv, int cu, int cv, const std::vector<double>& Ku,
                        const std::vector<double>& Kv, const std::vector<double>& block) {
    // On success the record keeps these arrays; when ev43p0 returns null they are still ours and
    // are freed here.
    SurfaceArrays a(nu, nv, Ku, Kv, block);
    const int header[6] = {nu, nv, ku, kv, cu, cv};
    BSURF_DATA* s = ev43p0(header, a.knots_u, a.knots_v, a.rows);
    if (!s) a.Free();
    return s;
}

// Applies `insert` (a knot insertion on a working copy) to every row (u) or
// column (v) of the record, which is rebuilt once at the end.
template <class Insert>
void InsertIntoDirection(BSURF_DATA* s, bool inU, const Insert& insert) {
    if (inU) {
        std::vector<double> block, Ku;
        int nu = 0;
        // Each row gets the same insertion on the same knots, so all end with equal pole counts,
        // and the first row's knots serve for the whole surface.
        for (int j = 0; j < s->num_poles_v; ++j) {
            Work w = RowCurve(s, j);
            insert(w);
            nu = w.PoleCount();
            block.insert(block.end(), w.Pw.begin(), w.Pw.end());
            if (j == 0) Ku = w.U;
        }
        std::vector<double> Kv(s->knots_v, s->knots_v + s->num_knots_v);
        // Replace frees the arrays that RowCurve reads, so it may run only after the last row has
        // been copied.
        Replace(s, nu, s->num_poles_v, s->order_u, s->order_v, Ku, Kv, block);
    } else {
        std::vector<Work> cols;
        for (int i = 0; i < s->num_poles_u; ++i) {
            cols.push_back(ColumnCurve(s, i));
            insert(cols.back());
        }
        // The columns likewise agree in pole count, so the first one gives the new number of rows.
        const int nu = s->num_poles_u, nv = cols[0].PoleCount();
        // The block is in row order while the work is held by columns, so pole j of column i goes
        // to slot j * nu + i; 32 bytes are the four doubles of one pole.
        std::vector<double> block(4 * static_cast<size_t>(nu) * nv);
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j)
                std::memcpy(&block[4 * (static_cast<size_t>(j) * nu + i)], &cols[i].Pw[4 * j], 32);
        std::vector<double> Ku(s->knots_u, s->knots_u + s->num_knots_u);
        Replace(s, nu, nv, s->order_u, s->order_v, Ku, cols[0].U, block);
    }
}

// Knot insertion of the exported calls; a refusal is said as one of `call`.
int InsertKnot(SURF* surf, bool inU, double value, int mult, double tol, const char* call) {
    // Writing the test as !(tol >= 0.0) refuses a NaN tolerance along with a negative one.
    if (!surf || !std::isfinite(value) || !(tol >= 0.0))
        return RDEBUG_REFUSE(1, call, "no surface, or knot %g or tolerance %g refused", value, tol);
    BSURF_DATA* s = surf->bsurf;
    // BSRF_check_bsurf_data says which condition failed.
    if (BSRF_check_bsurf_data(s)) return RDEBUG_REFUSE(2, call, "B-surface record refused");
    // Nothing to insert counts as success, even when the value lies outside the range.
    if (mult < 1) return 0;
    const double* K = inU ? s->knots_u : s->knots_v;
    const int nk = inU ? s->num_knots_u : s->num_knots_v, k = inU ? s->order_u : s->order_v;
    const int n = nk - k;
    // The usable range runs from K[order - 1] to K[pole count]. For order 3 and knots 0 0 0 1 2 2
    // 2 there are 4 poles, and the range is K[2] = 0 to K[4] = 2.
    if (value < K[k - 1] || value > K[n])
        return RDEBUG_REFUSE(1, call, "knot %g outside the range [%g, %g]", value, K[k - 1], K[n]);
    // Snap to an existing knot within the tolerance.
    for (int i = 0; i < nk; ++i)
        if (std::fabs(K[i] - value) <= tol) value = K[i];
    // The lambda sees the value after snapping, so a near miss raises the multiplicity of an
    // existing knot instead of leaving a sliver span. K points into arrays that this call frees
    // and must not be read afterwards.
    InsertIntoDirection(s, inU, [&](Work& w) { calculus::detail::InsertKnot(w, value, mult); });
    return 0;
}

}  // namespace

namespace calculus {

// Fills out.S[k][l], the derivative taken k times by u and l times by v, for k + l <= d; other
// entries are not touched. d may be at most 3, the size of A, and the record must already have
// passed BSRF_check_bsurf_data. Returns 2, with out unwritten, when the weight cannot be divided
// by.
int EvaluateBSurface(const BSURF_DATA* s, double u, double v, int d, SurfaceDerivs& out) {
    const int pu = s->order_u - 1, pv = s->order_v - 1;
    const int nu = s->num_poles_u - 1, nv = s->num_poles_v - 1;
    const double *U = s->knots_u, *V = s->knots_v;
    // A periodic direction accepts any parameter: with the range [0, 4], u = 5 is evaluated at 1.
    if (s->closure_u == 1) u = Orvo::Math::WrapIntoPeriod(u, U[pu], U[nu + 1] - U[pu]);
    if (s->closure_v == 1) v = Orvo::Math::WrapIntoPeriod(v, V[pv], V[nv + 1] - V[pv]);
    const int su = FindSpan(nu, pu, u, U), sv = FindSpan(nv, pv, v, V);
    // Homogeneous derivatives above the degree are zero, so they are not computed and A keeps its
    // initial zeros there. The rational derivatives can still be nonzero, which is why the
    // quotient loop below runs to d.
    const int du = std::min(d, pu), dv = std::min(d, pv);
    double Nu[BCEV_MAX_ORDER * BCEV_MAX_ORDER], Nv[BCEV_MAX_ORDER * BCEV_MAX_ORDER];
    DersBasisFuns(su, u, pu, du, U, Nu);
    DersBasisFuns(sv, v, pv, dv, V, Nv);
    double A[4][4][4] = {};  // homogeneous (x, y, z, w)
    // temp[l][j]: sum over i of N_i^(k)(u) P_ij, per k, then combined with v.
    for (int k = 0; k <= du; ++k) {
        double temp[BCEV_MAX_ORDER][4];
        for (int j = 0; j <= pv; ++j) {
            double* t = temp[j];
            t[0] = t[1] = t[2] = t[3] = 0.0;
            // Only the order_u by order_v poles ending at the found spans influence this point;
            // row starts at the first of them.
            const double* row = s->poles[sv - pv + j] + 4 * (su - pu);
            const double* Nk = Nu + k * (pu + 1);
            for (int i = 0; i <= pu; ++i)
                for (int c = 0; c < 4; ++c) t[c] += Nk[i] * row[4 * i + c];
        }
        // Orders with k + l above d are left out, since nobody reads them.
        for (int l = 0; l <= std::min(d - k, dv); ++l) {
            const double* Nl = Nv + l * (pv + 1);
            for (int j = 0; j <= pv; ++j)
                for (int c = 0; c < 4; ++c) A[k][l][c] += Nl[j] * temp[j][c];
        }
    }
    // Every result is divided by this weight, so a zero, infinite or NaN weight ends the
    // evaluation before anything is written.
    const double w0 = A[0][0][3];
    if (w0 == 0.0 || !std::isfinite(w0)) return 2;
    // Quotient rule for surfaces (A4.4).
    for (int k = 0; k <= d; ++k)
        for (int l = 0; l <= d - k; ++l)
            for (int c = 0; c < 3; ++c) {
                // Starts from the homogeneous derivative and takes away the share caused by the
                // changing weight. For Su with A = 6, weight derivative 1, position 2 and weight 2
                // this gives (6 - 1 * 2) / 2 = 2. The terms read lower-order results from out.S,
                // so the loops must run upwards in k and l.
                double val = A[k][l][c];
                for (int j = 1; j <= l; ++j) val -= Binomial(l, j) * A[0][j][3] * out.S[k][l - j][c];
                for (int i = 1; i <= k; ++i) {
                    val -= Binomial(k, i) * A[i][0][3] * out.S[k - i][l][c];
                    // The mixed part, where the weight is differentiated in both directions; it is
                    // empty when l is 0.
                    double v2 = 0.0;
                    for (int j = 1; j <= l; ++j) v2 += Binomial(l, j) * A[i][j][3] * out.S[k - i][l - j][c];
                    val -= Binomial(k, i) * v2;
                }
                out.S[k][l][c] = val / w0;
            }
    return 0;
}

}  // namespace calculus

// Returns 0 for a usable record, 1 for missing arrays and 2 for inconsistent contents. The order
// of the tests matters: pointers come before counts, and the knot counts are confirmed before
// knots are read by index. Of the row pointers only the first is tested.
int BSRF_check_bsurf_data(const BSURF_DATA* s) {
    if (!s || !s->knots_u || !s->knots_v || !s->poles || !s->poles[0])
        return RDEBUG_REFUSE(1, __func__, "no surface, knots or poles");
    if (s->order_u < 2 || s->order_v < 2 || s->order_u > BCEV_MAX_ORDER || s->order_v > BCEV_MAX_ORDER)
        return RDEBUG_REFUSE(2, __func__, "orders %d, %d outside [2, %d]", s->order_u, s->order_v, BCEV_MAX_ORDER);
    if (s->num_poles_u < s->order_u || s->num_poles_v < s->order_v)
        return RDEBUG_REFUSE(2, __func__, "%d x %d poles for orders %d, %d", s->num_poles_u, s->num_poles_v, s->order_u,
                             s->order_v);
    // the pole counts also bound the array sizes reckoned from them (4 doubles a pole)
    if (static_cast<long long>(s->num_poles_u) * s->num_poles_v > INT_MAX / 4)
        return RDEBUG_REFUSE(2, __func__, "%d x %d poles beyond the int range", s->num_poles_u, s->num_poles_v);
    // This equality is what keeps indexing by order and pole count inside the knot arrays further
    // down.
    if (s->num_knots_u != s->num_poles_u + s->order_u || s->num_knots_v != s->num_poles_v + s->order_v)
        return RDEBUG_REFUSE(2, __func__, "%d and %d knots for %d x %d poles of orders %d, %d", s->num_knots_u,
                             s->num_knots_v, s->num_poles_u, s->num_poles_v, s->order_u, s->order_v);
    if (!Orvo::Math::KnotsNonDecreasing(s->knots_u, s->num_knots_u, __func__) ||
        !Orvo::Math::KnotsNonDecreasing(s->knots_v, s->num_knots_v, __func__))
        return 2;
    // Non-decreasing knots may still all be equal across the range. A positive length is needed
    // wherever code divides by it, as em4341 does.
    if (!(s->knots_u[s->num_poles_u] > s->knots_u[s->order_u - 1]))
        return RDEBUG_REFUSE(2, __func__, "empty u range [%g, %g]", s->knots_u[s->order_u - 1],
                             s->knots_u[s->num_poles_u]);
    if (!(s->knots_v[s->num_poles_v] > s->knots_v[s->order_v - 1]))
        return RDEBUG_REFUSE(2, __func__, "empty v range [%g, %g]", s->knots_v[s->order_v - 1],
                             s->knots_v[s->num_poles_v]);
    return 0;
}

// Writes u start, u end, v start, v end, the same layout as the window of em4341. Nothing is
// checked, so the record must be valid.
void BSRF_ask_box(const BSURF_DATA* s, double box[4]) {
    box[0] = s->knots_u[s->order_u - 1];
    box[1] = s->knots_u[s->num_poles_u];
    box[2] = s->knots_v[s->order_v - 1];
    box[3] = s->knots_v[s->num_poles_v];
}

// Returns 1 for bad arguments, 2 for a refused record or weight, and 3 when a normal was asked for
// and does not exist. With 1 or 2 the value is left as it was.
int ev4300(const BSURF_DATA* s, int request, const double uv[2], SRF_VALUE* value) {
    if (!s || !uv || !value || !std::isfinite(uv[0]) || !std::isfinite(uv[1]))
        return RDEBUG_REFUSE(1, __func__, "no surface, uv or value, or uv not finite");
    // BSRF_check_bsurf_data says which condition failed.
    if (BSRF_check_bsurf_data(s)) return 2;
    // The highest group of request bits sets the order: the low three bits need first derivatives,
    // the next three second, anything above third. A request of 0x9 has bits in the first two
    // groups and gives 2.
    const int d = (request & ~0x3f) ? 3 : (request & 0x38) ? 2 : (request & 0x7) ? 1 : 0;
    calculus::SurfaceDerivs D;
    if (calculus::EvaluateBSurface(s, uv[0], uv[1], d, D))
        return RDEBUG_REFUSE(2, __func__, "weight at (%g, %g) zero or not finite", uv[0], uv[1]);
    // Fields beyond the derived order therefore read as zero, not as leftovers of an earlier call.
    std::memset(value, 0, sizeof *value);
    std::memcpy(value->position, D.S[0][0], 24);
    if (d >= 1) {
        std::memcpy(value->su, D.S[1][0], 24);
        std::memcpy(value->sv, D.S[0][1], 24);
        // The raw normal keeps the length of Su x Sv, which is zero where the two are parallel.
        Cross(value->su, value->sv, value->raw_normal);
    }
    if (d >= 2) {
        std::memcpy(value->suu, D.S[2][0], 24);
        std::memcpy(value->suv, D.S[1][1], 24);
        std::memcpy(value->svv, D.S[0][2], 24);
    }
    if (d >= 3) {
        std::memcpy(value->suuu, D.S[3][0], 24);
        std::memcpy(value->suuv, D.S[2][1], 24);
        std::memcpy(value->suvv, D.S[1][2], 24);
        std::memcpy(value->svvv, D.S[0][3], 24);
    }
    // SetUnitNormal comes first in the test so that it runs whenever first derivatives exist,
    // asked for or not. Its failure is an error only if the caller requested the normal; position
    // and derivatives stay filled in even then.
    if (d >= 1 && !calculus::SetUnitNormal(value) && (request & SRF_REQ_NORMAL)) {
        std::memset(value->normal, 0, 24);
        std::memset(value->raw_normal, 0, 24);
        return RDEBUG_REFUSE(3, __func__, "no normal at (%g, %g): Su and Sv parallel or zero", uv[0], uv[1]);
    }
    return 0;
}

int evsrfe(const SURF* surface, int request, const double uv[2], SRF_VALUE* value) {
    // Kernel surfaces carry their own evaluation and must be sent off before the type test, which
    // would refuse them. Type 0 is treated as a B-surface.
    if (surface && surface->type == SURF_TYPE_KERNEL)
        return calculus::EvaluateKernelSurface(surface, request, uv, value);
    if (!surface || (surface->type != 0 && surface->type != SURF_TYPE_BSURFACE))
        return RDEBUG_REFUSE(1, __func__, "no surface, or surface type %d unknown", surface ? surface->type : -1);
    return ev4300(surface->bsurf, request, uv, value);
}

// Direction 2 fixes v and returns the curve running along u; direction 1 fixes u and returns the
// one along v. The curve is a new record, and null means refusal.
BCURVE_DATA* em0918(const BSURF_DATA* s, int direction, double parameter) {
    // BSRF_check_bsurf_data says which condition failed.
    if (BSRF_check_bsurf_data(s)) return nullptr;
    if ((direction != 1 && direction != 2) || !std::isfinite(parameter))
        return RDEBUG_REFUSE(nullptr, __func__, "direction %d neither 1 nor 2, or parameter %g not finite", direction,
                             parameter);
    const bool alongU = direction == 2;
    const double* K = alongU ? s->knots_v : s->knots_u;  // the fixed direction's knots
    const int k = alongU ? s->order_v : s->order_u, n = alongU ? s->num_poles_v : s->num_poles_u;
    const int p = k - 1;
    double t = parameter;
    // Only the fixed direction is wrapped; the running direction passes its closure on to the
    // curve.
    if ((alongU ? s->closure_v : s->closure_u) == 1) t = Orvo::Math::WrapIntoPeriod(t, K[p], K[n] - K[p]);
    const int span = FindSpan(n - 1, p, t, K);
    // Only p + 1 basis functions are nonzero at t, so each pole of the curve blends p + 1 surface
    // poles lying across it. At degree 1, halfway through a span, that is the mean of two poles.
    double N[BCEV_MAX_ORDER];
    BasisFuns(span, t, p, K, N);
    Work w;
    w.p = (alongU ? s->order_u : s->order_v) - 1;
    w.closure = alongU ? s->closure_u : s->closure_v;
    const int m = alongU ? s->num_poles_u : s->num_poles_v;
    // The curve takes over the running direction's knots unchanged: m poles and degree w.p need m
    // + w.p + 1 of them.
    w.U.assign(alongU ? s->knots_u : s->knots_v, (alongU ? s->knots_u : s->knots_v) + m + w.p + 1);
    w.Pw.assign(4 * m, 0.0);
    for (int a = 0; a < m; ++a)
        for (int b = 0; b <= p; ++b) {
            const int idx = span - p + b;
            const double* q = alongU ? Pole(s, a, idx) : Pole(s, idx, a);
            // Blending all four homogeneous components, weight included, keeps the curve exact for
            // a rational surface.
            for (int c = 0; c < 4; ++c) w.Pw[4 * a + c] += N[b] * q[c];
        }
    return Make(w);
}

int bs_insert_u_knot(SURF* surface, double value, int multiplicity, double tolerance) {
    return InsertKnot(surface, true, value, multiplicity, tolerance, __func__);
}

int bs_insert_v_knot(SURF* surface, double value, int multiplicity, double tolerance) {
    return InsertKnot(surface, false, value, multiplicity, tolerance, __func__);
}

// Direction 0 inserts in u and 1 in v. There is no snapping here: a value adds to an existing knot
// only if it is exactly equal. Any refusal comes before the record is changed.
int bsData_insert_knots(BSURF_DATA* s, int direction, const double* values, int count) {
    if (!s || !values || count < 0 || (direction != 0 && direction != 1))
        return RDEBUG_REFUSE(1, __func__, "no surface or values, %d values, direction %d", count, direction);
    if (BSRF_check_bsurf_data(s)) return RDEBUG_REFUSE(2, __func__, "B-surface record refused");
    const bool inU = direction == 0;
    const double* K = inU ? s->knots_u : s->knots_v;
    const int k = inU ? s->order_u : s->order_v, n = (inU ? s->num_knots_u : s->num_knots_v) - k;
    // The values a single insertion would take, in the order given (one that
    // has reached multiplicity degree gains no copy), then all of them in one
    // refinement of each row or column.
    const int p = k - 1;
    // A copy of the knots on which the insertions are played through, so repeated values in the
    // list are counted against each other.
    std::vector<double> knots(K, K + n + k), added;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        // Written so that NaN fails too. A single value outside the range refuses the whole list.
        if (!(v >= K[k - 1] && v <= K[n]))
            return RDEBUG_REFUSE(1, __func__, "knot %g outside the range [%g, %g]", v, K[k - 1], K[n]);
        // For a cubic, a knot already present twice and listed twice gains one copy and the second
        // is dropped. The end knots of a clamped cubic, present four times, gain none.
        if (std::count(knots.begin(), knots.end(), v) >= p) continue;
        knots.insert(std::upper_bound(knots.begin(), knots.end(), v), v);
        added.push_back(v);
    }
    // The values were collected in the caller's order, which may be any.
    std::sort(added.begin(), added.end());
    if (!added.empty())
        InsertIntoDirection(s, inU, [&](Work& w) { RefineKnots(w, added.data(), static_cast<int>(added.size())); });
    return 0;
}

// Returns a new surface of the given orders and leaves s unchanged. *error, if given, becomes 0 on
// success, 1 for bad orders, 2 for a refused record and 3 when a row or column cannot be raised.
BSURF_DATA* em4350(const BSURF_DATA* s, const int orders[2], int* error) {
    // Sets the code and yields a typed null, so it can stand directly as the return value handed
    // to RDEBUG_REFUSE.
    auto fail = [&](int e) -> BSURF_DATA* {
        if (error) *error = e;
        return nullptr;
    };
    if (!orders) return RDEBUG_REFUSE(fail(1), __func__, "no orders");
    // BSRF_check_bsurf_data says which condition failed.
    if (BSRF_check_bsurf_data(s)) return fail(2);
    // The number of degrees to gain in each direction. Zero is allowed, a negative number means a
    // lower order was asked for and is refused.
    const int tu = orders[0] - s->order_u, tv = orders[1] - s->order_v;
    if (tu < 0 || tv < 0 || orders[0] > BCEV_MAX_ORDER || orders[1] > BCEV_MAX_ORDER)
        return RDEBUG_REFUSE(fail(1), __func__, "orders %d, %d below %d, %d or above %d", orders[0], orders[1],
                             s->order_u, s->order_v, BCEV_MAX_ORDER);
    // Rows first (u), then columns (v) of the result.
    std::vector<Work> rows;
    for (int j = 0; j < s->num_poles_v; ++j) {
        Work w = RowCurve(s, j);
        // Rows are brought to clamped ends before they are raised. All share one knot vector, so
        // either every row is clamped here or none is.
        if (!IsClamped(w)) Clamp(w);
        if (!ElevateDegree(w, tu))
            return RDEBUG_REFUSE(fail(3), __func__, "row %d not raised to order %d: an interior knot breaks it", j,
                                 orders[0]);
        rows.push_back(std::move(w));
    }
    const int nu = rows[0].PoleCount();
    std::vector<Work> cols;
    for (int i = 0; i < nu; ++i) {
        Work w;
        w.p = s->order_v - 1;
        w.U.assign(s->knots_v, s->knots_v + s->num_knots_v);
        // The column is read from the raised rows, not from the record, so the v pass builds on
        // the result of the u pass. Its index i runs over the new pole count.
        for (int j = 0; j < s->num_poles_v; ++j) w.Pw.insert(w.Pw.end(), &rows[j].Pw[4 * i], &rows[j].Pw[4 * i] + 4);
        if (!IsClamped(w)) Clamp(w);
        if (!ElevateDegree(w, tv))
            return RDEBUG_REFUSE(fail(3), __func__, "column %d not raised to order %d: an interior knot breaks it", i,
                                 orders[1]);
        cols.push_back(std::move(w));
    }
    const int nv = cols[0].PoleCount();
    std::vector<double> block(4 * static_cast<size_t>(nu) * nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) std::memcpy(&block[4 * (static_cast<size_t>(j) * nu + i)], &cols[i].Pw[4 * j], 32);
    // Every row was raised in the same way, and so was every column, so the first of each supplies
    // the knots for its direction.
    BSURF_DATA* out = MakeSurface(nu, nv, orders[0], orders[1], s->closure_u, s->closure_v, rows[0].U, cols[0].U,
                                  block);
    if (!out) return RDEBUG_REFUSE(fail(2), __func__, "elevated surface refused by its record check");
    if (error) *error = 0;
    return out;
}

// Returns a new surface with the same poles whose parameter range is the window { u0, u1, v0, v1
// }. A linear change of the knots leaves the shape as it is; only the derivatives are scaled.
BSURF_DATA* em4341(const BSURF_DATA* s, const double window[4]) {
    if (BSRF_check_bsurf_data(s)) return nullptr;
    if (!window || !Orvo::Math::AllFinite(window, 4) || !(window[1] > window[0]) || !(window[3] > window[2]))
        return RDEBUG_REFUSE(nullptr, __func__, "window not finite or not increasing");
    // Map each knot vector linearly so that its range [knots[order - 1],
    // knots[pole count]] becomes the window's interval; the range ends are set
    // exactly so that rounding leaves no sliver outside the window.
    auto map = [](const double* k, int n, int order, int poles, double t0, double t1) {
        std::vector<double> out(k, k + n);
        const double a = k[order - 1], b = k[poles];
        // Mapping knots 0 0 0 1 2 2 2 of order 3 onto [10, 20] scales by 5, so the 1 becomes 15.
        // Knots outside the range of an unclamped vector land outside the window by the same rule.
        // b - a is positive because the record check refused empty ranges.
        for (double& x : out) x = t0 + (x - a) * (t1 - t0) / (b - a);
        for (int i = 0; i < n; ++i) {
            // The comparison uses the original knots, so every copy of an end knot gets the same
            // exact value and its multiplicity survives.
            if (k[i] == a) out[i] = t0;
            if (k[i] == b) out[i] = t1;
        }
        return out;
    };
    const std::vector<double> ku = map(s->knots_u, s->num_knots_u, s->order_u, s->num_poles_u, window[0], window[1]);
    const std::vector<double> kv = map(s->knots_v, s->num_knots_v, s->order_v, s->num_poles_v, window[2], window[3]);
    const int nu = s->num_poles_u, nv = s->num_poles_v;
    std::vector<double> block(4 * static_cast<size_t>(nu) * nv);
    for (int j = 0; j < nv; ++j) std::memcpy(&block[4 * static_cast<size_t>(j) * nu], s->poles[j], 32 * nu);
    BSURF_DATA* out = MakeSurface(nu, nv, s->order_u, s->order_v, s->closure_u, s->closure_v, ku, kv, block);
    if (!out) return RDEBUG_REFUSE(nullptr, __func__, "reparametrised surface refused by its record check");
    return out;
}

// Normal curvature in the direction dir, which need not be of unit length. The value must hold the
// unit normal and second derivatives: after an evaluation to first order only, ev4300 leaves those
// derivatives zero and the result would be 0.
int em4335cm(const SRF_VALUE* v, const double dir[3], double* k) {
    if (!v || !dir || !k) return RDEBUG_REFUSE(1, __func__, "no value, direction or output");
    // Direction as a Su + b Sv (least squares in the tangent plane), then the
    // ratio of the second to the first fundamental form.
    const double E = Dot(v->su, v->su), F = Dot(v->su, v->sv), G = Dot(v->sv, v->sv);
    const double det = E * G - F * F;
    const double dn = Norm(dir);
    // det / (E * G) is the squared sine of the angle between Su and Sv, so the test does not
    // depend on how the surface is scaled. The negated comparisons also turn away NaN.
    if (!(det > kTangentsParallelSine2 * (E * G)) || !(det > 0) || !(dn > 0) || !std::isfinite(dn))
        return RDEBUG_REFUSE(1, __func__, "Su and Sv parallel (EG - F^2 = %g) or direction of length %g", det, dn);
    const double du = Dot(dir, v->su), dv = Dot(dir, v->sv);
    // Solves the 2 x 2 system of the first fundamental form. With E = 4, F = 0, G = 1 and a unit
    // dir along Su, du is 2 and a = 1 * 2 / 4 = 0.5, since Su is two units long.
    const double a = (G * du - F * dv) / det, b = (E * dv - F * du) / det;
    const double L = Dot(v->suu, v->normal), M = Dot(v->suv, v->normal), N = Dot(v->svv, v->normal);
    const double I = E * a * a + 2 * F * a * b + G * b * b;
    // A direction far out of the tangent plane has no normal curvature.
    if (!(I > 0) || std::fabs(Dot(dir, v->normal)) > kInTangentPlane * dn)
        return RDEBUG_REFUSE(1, __func__, "direction out of the tangent plane");
    *k = (L * a * a + 2 * M * a * b + N * b * b) / I;
    // *k has already been written when this refuses, so callers must go by the status.
    if (std::isfinite(*k)) return 0;
    return RDEBUG_REFUSE(1, __func__, "curvature not finite");
}

// --- Knots by index (pole editors) ------------------------------------------

namespace {

// The curves of one direction: rows for u (direction 0), columns for v, closed
// as the direction is.
std::vector<Work> DirectionCurves(const BSURF_DATA* s, bool inU) {
    std::vector<Work> curves;
    // There are as many curves in one direction as there are poles in the other.
    const int count = inU ? s->num_poles_v : s->num_poles_u;
    for (int i = 0; i < count; ++i) {
        curves.push_back(inU ? RowCurve(s, i) : ColumnCurve(s, i));
        curves.back().closure = inU ? s->closure_u : s->closure_v;
    }
    return curves;
}

// Whether every curve of a direction repeats by one period: the direction's
// knots then go in and out in every period.
bool DirectionPeriodic(const std::vector<Work>& curves) {
    // One curve that does not repeat is enough to treat the direction as ordinary, because all its
    // curves share one knot vector and must be changed alike.
    return std::all_of(curves.begin(), curves.end(),
                       [](const Work& w) { return calculus::detail::PeriodicPoleCount(w) > 0; });
}

// Writes the curves of one direction back into the surface.
void StoreDirectionCurves(BSURF_DATA* s, bool inU, const std::vector<Work>& curves) {
    // All curves must agree in knots and pole count, as the sizes and knots are taken from the
    // first. The other direction keeps its knots and order.
    if (inU) {
        std::vector<double> block;
        for (const Work& w : curves) block.insert(block.end(), w.Pw.begin(), w.Pw.end());
        std::vector<double> Kv(s->knots_v, s->knots_v + s->num_knots_v);
        Replace(s, curves[0].PoleCount(), s->num_poles_v, s->order_u, s->order_v, curves[0].U, Kv, block);
    } else {
        const int nu = s->num_poles_u, nv = curves[0].PoleCount();
        std::vector<double> block(4 * static_cast<size_t>(nu) * nv);
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j)
                std::memcpy(&block[4 * (static_cast<size_t>(j) * nu + i)], &curves[i].Pw[4 * j], 32);
        std::vector<double> Ku(s->knots_u, s->knots_u + s->num_knots_u);
        Replace(s, nu, nv, s->order_u, s->order_v, Ku, curves[0].U, block);
    }
}

// Counts the knots equal to the one at index, itself included, going one way only. With knots 0 0
// 0 1 1 2 and index 3, the left count is 1 and the right count 2. Equality is exact, and a bad
// index or direction gives 0.
int Multiplicity(const BSURF_DATA* s, int index, int direction, int step) {
    if (!s || (direction != 0 && direction != 1)) return 0;
    const double* K = direction == 0 ? s->knots_u : s->knots_v;
    const int n = direction == 0 ? s->num_knots_u : s->num_knots_v;
    if (!K || index < 0 || index >= n) return 0;
    int m = 1;
    for (int i = index + step; i >= 0 && i < n && K[i] == K[index]; i += step) ++m;
    return m;
}

// Knot insertion at a known index; a refusal is said as one of `call`.
int InsertWithIndex(BSURF_DATA* s, bool inU, double u, int index, int mult, int times, const char* call) {
    if (!s) return RDEBUG_REFUSE(1, call, "no surface");
    // BSRF_check_bsurf_data says which condition failed.
    if (BSRF_check_bsurf_data(s)) return RDEBUG_REFUSE(2, call, "B-surface record refused");
    // The work is done on copies, so a refusal at any later point leaves the surface as it was.
    std::vector<Work> curves = DirectionCurves(s, inU);
    const bool periodic = DirectionPeriodic(curves);
    // Testing the first curve is enough, since the knots are common to all of them.
    const bool valid = periodic ? calculus::detail::PeriodicInsertionIndexValid(curves[0], u, index, mult)
                                : calculus::detail::InsertionIndexValid(curves[0], u, index, mult);
    // mult is the multiplicity the knot already has, and the total may not exceed the degree: a
    // cubic knot of multiplicity 1 can take two more copies.
    if (times < 0 || !valid || mult + times > curves[0].p)
        return RDEBUG_REFUSE(1, call, "knot %g at index %d of multiplicity %d inserted %d times refused (degree %d)", u,
                             index, mult, times, curves[0].p);
    // Placed after the checks, so that a wrong index is refused even when nothing is to be
    // inserted.
    if (times == 0) return 0;
    for (Work& w : curves) {
        if (!periodic)
            calculus::detail::InsertKnot(w, u, times);
        else if (!calculus::detail::InsertKnotPeriodic(w, u, times))
            return RDEBUG_REFUSE(1, call, "knot %g not inserted in every period", u);
    }
    StoreDirectionCurves(s, inU, curves);
    return 0;
}

// Removes the knot from every curve of the direction the same number of times:
// the most that every curve allows within the tolerance. A refusal, or fewer
// removals than asked, is said as one of `call`.
int RemoveWithIndex(BSURF_DATA* s, bool inU, int index, int mult, int* count, double tolerance, const char* call) {
    // *count carries the removals wanted on entry and those made on return. Clearing it at once
    // makes every refusal report none.
    const int asked = count ? *count : 0;
    if (count) *count = 0;
    if (!s || !count || asked < 0 || !(tolerance >= 0.0))
        return RDEBUG_REFUSE(1, call, "no surface or count, %d removals, or tolerance %g", asked, tolerance);
    // BSRF_check_bsurf_data says which condition failed.
    if (BSRF_check_bsurf_data(s)) return RDEBUG_REFUSE(2, call, "B-surface record refused");
    const std::vector<Work> curves = DirectionCurves(s, inU);
    const bool periodic = DirectionPeriodic(curves);
    if (!(periodic ? calculus::detail::PeriodicRemovalIndexValid(curves[0], index, mult)
                   : calculus::detail::RemovalIndexValid(curves[0], index, mult)))
        return RDEBUG_REFUSE(1, call, "no knot of multiplicity %d at index %d", mult, index);
    const double u = curves[0].U[index];
    // Tries the largest number first, so the first t that all curves accept is the most possible.
    // Asking for 3 at multiplicity 2 starts at 2.
    for (int t = std::min(asked, mult); t > 0; --t) {
        // Each attempt starts from untouched curves, because a failed one may already have altered
        // some of them.
        std::vector<Work> trial = curves;
        bool all = true;
        for (Work& w : trial)
            if ((periodic ? calculus::detail::RemoveKnotPeriodic(w, index, mult, t, tolerance)
                          : calculus::detail::RemoveKnot(w, u, index, mult, t, tolerance)) != t) {
                all = false;
                break;
            }
        if (!all) continue;
        StoreDirectionCurves(s, inU, trial);
        *count = t;
        // A partial removal is stored and counted although the status is 3, so status 3 does not
        // mean that the surface is unchanged; *count tells.
        if (t < asked) return RDEBUG_REFUSE(3, call, "%d of %d removals of knot %g within %g", t, asked, u, tolerance);
        return 0;
    }
    // Reached when no number of removals suited every curve, or when none was asked for, which is
    // a success.
    if (asked > 0) return RDEBUG_REFUSE(3, call, "knot %g not removed within %g", u, tolerance);
    return 0;
}

}  // namespace

// On the last of a run of equal knots this gives the full multiplicity; bsData_right_multiplicity
// does so on the first.
int bsData_left_multiplicity(const BSURF_DATA* surface, int index, int direction) {
    return Multiplicity(surface, index, direction, -1);
}

int bsData_right_multiplicity(const BSURF_DATA* surface, int index, int direction) {
    return Multiplicity(surface, index, direction, +1);
}

// The caller supplies the index and present multiplicity of the knot; both are verified, not
// searched for.
int bsData_insert_u_knot_with_index(BSURF_DATA* surface, double u, int index, int mult, int times) {
    return InsertWithIndex(surface, true, u, index, mult, times, __func__);
}

int bsData_insert_v_knot_with_index(BSURF_DATA* surface, double v, int index, int mult, int times) {
    return InsertWithIndex(surface, false, v, index, mult, times, __func__);
}

// mult is the knot's present multiplicity, while the removals wanted go in through count.
int bsData_remove_u_knot(BSURF_DATA* surface, int index, int mult, int* count, double tolerance) {
    return RemoveWithIndex(surface, true, index, mult, count, tolerance, __func__);
}

int bsData_remove_v_knot(BSURF_DATA* surface, int index, int mult, int* count, double tolerance) {
    return RemoveWithIndex(surface, false, index, mult, count, tolerance, __func__);
}
