// All partial derivatives of a B-spline surface up to given orders in u and v at
// one point, from one evaluation of each direction's basis functions. Asking the
// surface for each derivative alone recomputes the basis for every one of them:
// for the nine vectors of orders (2, 2) that is nine evaluations instead of two.
#include <BSplCLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <math_Matrix.hxx>

#include <algorithm>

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
// basis(d + 1, k + 1) is the d-th derivative of function first + k (poles
// counted from 1). Orders beyond the degree are zero. False where the basis
// cannot be had (t outside the knots).
bool Basis(const TColStd_Array1OfReal& flat, int degree, int order, double t, int* first, math_Matrix& basis) {
    if (t < flat(flat.Lower()) || t > flat(flat.Upper())) return false;
    const int computed = std::min(order, degree);
    math_Matrix values(1, computed + 1, 1, degree + 1, 0.0);
    if (BSplCLib::EvalBsplineBasis(computed, degree + 1, flat, t, *first, values) != 0) return false;
    basis.Init(0.0);
    for (int d = 0; d <= computed; ++d)
        for (int k = 0; k <= degree; ++k) basis(d + 1, k + 1) = values(d + 1, k + 1);
    return true;
}

}  // namespace

bool BSplineSurfaceDerivatives(const Handle(Geom_Surface) & given, double u, double v, int nu, int nv, gp_Vec out[]) {
    Handle(Geom_Surface) surface = given;
    if (auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)) surface = trimmed->BasisSurface();
    const auto bs = Handle(Geom_BSplineSurface)::DownCast(surface);
    // Periodic surfaces wrap their pole indices; they keep the general path.
    if (bs.IsNull() || bs->IsUPeriodic() || bs->IsVPeriodic()) return false;
    const int pu = bs->UDegree(), pv = bs->VDegree();
    TColStd_Array1OfReal uFlat(1, bs->NbUPoles() + pu + 1), vFlat(1, bs->NbVPoles() + pv + 1);
    bs->UKnotSequence(uFlat);
    bs->VKnotSequence(vFlat);
    int iu = 0, iv = 0;
    math_Matrix bu(1, nu + 1, 1, pu + 1), bv(1, nv + 1, 1, pv + 1);
    if (!Basis(uFlat, pu, nu, u, &iu, bu) || !Basis(vFlat, pv, nv, v, &iv, bv)) return false;

    // Homogeneous sums: a(i, j) = sum N_a^(i) M_b^(j) w P, w(i, j) the same of the weights.
    const int count = (nu + 1) * (nv + 1);
    std::vector<gp_XYZ> a(count, gp_XYZ(0, 0, 0));
    std::vector<double> w(count, 0.0);
    const bool rational = bs->IsURational() || bs->IsVRational();
    for (int kv = 0; kv <= pv; ++kv)
        for (int ku = 0; ku <= pu; ++ku) {
            const gp_XYZ p = bs->Pole(iu + ku, iv + kv).XYZ();
            const double weight = rational ? bs->Weight(iu + ku, iv + kv) : 1.0;
            for (int j = 0; j <= nv; ++j)
                for (int i = 0; i <= nu; ++i) {
                    const double n = bu(i + 1, ku + 1) * bv(j + 1, kv + 1) * weight;
                    a[j * (nu + 1) + i] += p * n;
                    w[j * (nu + 1) + i] += n;
                }
        }
    auto at = [nu](int i, int j) { return j * (nu + 1) + i; };
    if (!rational) {
        for (int k = 0; k < count; ++k) out[k] = gp_Vec(a[k]);
        return true;
    }
    // The quotient rule for S = A / w, lowest orders first.
    std::vector<gp_XYZ> s(count);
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
