// All partial derivatives of a B-spline surface up to given orders in u and v at
// one point, from one evaluation of each direction's basis functions. Asking the
// surface for each derivative alone recomputes the basis for every one of them:
// for the nine vectors of orders (2, 2) that is nine evaluations instead of two.
#include <BSplCLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <math_Matrix.hxx>

#include <algorithm>
#include <vector>

#include "internal.h"

namespace tk {

namespace {

// The binomial coefficient (n over k) for the small orders asked here.
double Binomial(int n, int k) {
    double c = 1.0;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

// The derivatives 0..order of the basis functions that do not vanish at t:
// basis[d * (degree + 1) + k] is the d-th derivative of function first + k
// (poles counted from 1). Orders beyond the degree are zero. False where the
// basis cannot be had (t outside the knots). `scratch` holds the basis
// routine's output; the caller keeps it from one evaluation to the next, so
// that evaluating a surface point by point allocates nothing.
bool Basis(const TColStd_Array1OfReal& flat, int degree, int order, double t, int* first, std::vector<double>& scratch,
           double* basis) {
    if (t < flat(flat.Lower()) || t > flat(flat.Upper())) return false;
    const int computed = std::min(order, degree);
    scratch.assign(static_cast<std::size_t>((computed + 1) * (degree + 1)), 0.0);
    math_Matrix values(scratch.data(), 1, computed + 1, 1, degree + 1);
    if (BSplCLib::EvalBsplineBasis(computed, degree + 1, flat, t, *first, values) != 0) return false;
    std::fill(basis, basis + (order + 1) * (degree + 1), 0.0);
    for (int d = 0; d <= computed; ++d)
        for (int k = 0; k <= degree; ++k) basis[d * (degree + 1) + k] = values(d + 1, k + 1);
    return true;
}

}  // namespace

bool BSplineSurfaceDerivatives(const Handle(Geom_Surface) & given, double u, double v, int nu, int nv, gp_Vec out[]) {
    Handle(Geom_Surface) surface = given;
    if (auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)) surface = trimmed->BasisSurface();
    const auto bs = Handle(Geom_BSplineSurface)::DownCast(surface);
    // Periodic surfaces wrap their pole indices; they keep the general path.
    if (bs.IsNull() || bs->IsUPeriodic() || bs->IsVPeriodic()) return false;
    // Orders up to 3 in each direction (TK_SURF_eval's range): at most 16 vectors.
    constexpr int kMaxOrder = 3;
    if (nu < 0 || nv < 0 || nu > kMaxOrder || nv > kMaxOrder) return false;
    const int pu = bs->UDegree(), pv = bs->VDegree();
    // The surface's own flat knots, read in place.
    const TColStd_Array1OfReal& uFlat = bs->UKnotSequence();
    const TColStd_Array1OfReal& vFlat = bs->VKnotSequence();
    // Basis values by order and function, u's then v's, and the basis routine's
    // own output; kept per thread from call to call.
    thread_local std::vector<double> scratch, basis;
    basis.resize(static_cast<std::size_t>((nu + 1) * (pu + 1) + (nv + 1) * (pv + 1)));
    double* bu = basis.data();
    double* bv = bu + (nu + 1) * (pu + 1);
    int iu = 0, iv = 0;
    if (!Basis(uFlat, pu, nu, u, &iu, scratch, bu) || !Basis(vFlat, pv, nv, v, &iv, scratch, bv)) return false;

    // Homogeneous sums: a(i, j) = sum N_a^(i) M_b^(j) w P, w(i, j) the same of the weights.
    const int count = (nu + 1) * (nv + 1);
    gp_XYZ a[(kMaxOrder + 1) * (kMaxOrder + 1)];
    double w[(kMaxOrder + 1) * (kMaxOrder + 1)] = {};
    for (int k = 0; k < count; ++k) a[k] = gp_XYZ(0, 0, 0);
    const bool rational = bs->IsURational() || bs->IsVRational();
    // The poles and weights read in place; the weights' sums only where there are weights.
    const TColgp_Array2OfPnt& poles = bs->Poles();
    const TColStd_Array2OfReal* weights = rational ? bs->Weights() : nullptr;
    if (rational && !weights) return false;
    for (int kv = 0; kv <= pv; ++kv)
        for (int ku = 0; ku <= pu; ++ku) {
            const gp_XYZ& p = poles(iu + ku, iv + kv).XYZ();
            const double weight = weights ? (*weights)(iu + ku, iv + kv) : 1.0;
            for (int j = 0; j <= nv; ++j)
                for (int i = 0; i <= nu; ++i) {
                    const double n = bu[i * (pu + 1) + ku] * bv[j * (pv + 1) + kv] * weight;
                    a[j * (nu + 1) + i] += p * n;
                    if (weights) w[j * (nu + 1) + i] += n;
                }
        }
    auto at = [nu](int i, int j) { return j * (nu + 1) + i; };
    if (!rational) {
        for (int k = 0; k < count; ++k) out[k] = gp_Vec(a[k]);
        return true;
    }
    // The quotient rule for S = A / w, lowest orders first.
    gp_XYZ s[(kMaxOrder + 1) * (kMaxOrder + 1)];
    for (int k = 0; k <= nu; ++k)
        for (int l = 0; l <= nv; ++l) {
            gp_XYZ value = a[at(k, l)];
            for (int j = 1; j <= l; ++j) value -= s[at(k, l - j)] * (Binomial(l, j) * w[at(0, j)]);
            for (int i = 1; i <= k; ++i) {
                value -= s[at(k - i, l)] * (Binomial(k, i) * w[at(i, 0)]);
                gp_XYZ mixed(0, 0, 0);
                for (int j = 1; j <= l; ++j) mixed += s[at(k - i, l - j)] * (Binomial(l, j) * w[at(i, j)]);
                value -= mixed * Binomial(k, i);
            }
            s[at(k, l)] = value / w[at(0, 0)];
        }
    for (int k = 0; k < count; ++k) out[k] = gp_Vec(s[k]);
    return true;
}

}  // namespace tk
