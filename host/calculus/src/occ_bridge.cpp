// Conversion of our records to OpenCASCADE B-spline geometry: knots flattened
// into distinct values with multiplicities, poles divided by their weights.
#include "occ_bridge.h"

#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <vector>

#include "calculus/bspline.h"

namespace calculus::occ {

namespace {

// Distinct knot values and their multiplicities, as OpenCASCADE arrays.
struct FlatKnots {
    // Both arrays count from 1 and share their index; the multiplicities add up to the length of
    // the flat knot vector.
    TColStd_Array1OfReal values;
    TColStd_Array1OfInteger mults;
};

// Knots 0, 0, 0, 0.5, 1, 1, 1 give values 0, 0.5, 1 with multiplicities 3, 1, 3.
FlatKnots Flatten(const double* K, int n) {
    std::vector<double> v;
    std::vector<int> m;
    for (int i = 0; i < n; ++i) {
        // Only the last value is compared, so the knots must be in non-decreasing order. The
        // comparison is exact: knots that differ by roundoff stay distinct.
        if (!v.empty() && K[i] == v.back())
            ++m.back();
        else {
            v.push_back(K[i]);
            m.push_back(1);
        }
    }
    FlatKnots f{TColStd_Array1OfReal(1, static_cast<int>(v.size())),
                TColStd_Array1OfInteger(1, static_cast<int>(v.size()))};
    for (size_t i = 0; i < v.size(); ++i) {
        f.values.SetValue(static_cast<int>(i) + 1, v[i]);
        f.mults.SetValue(static_cast<int>(i) + 1, m[i]);
    }
    return f;
}

}  // namespace

Handle(Geom_BSplineCurve) ToGeom(const BCURVE_DATA* curve) {
    if (BCEV_check_bcurve_data(curve)) return nullptr;
    // Clamping rewrites knots and poles, so it is done on a copy and the caller's record stays
    // unchanged.
    BCURVE_DATA* c = BCEV_copy_bcurve_data(curve);
    if (!c || BCEV_clamp(c) != 0) {
        // ev0952 accepts null, so this one exit serves a failed copy and a failed clamp.
        ev0952(c);
        return nullptr;
    }
    // Declared outside the try block so that success and failure both reach the release of the
    // copy.
    Handle(Geom_BSplineCurve) out;
    try {
        TColgp_Array1OfPnt poles(1, c->pole_count);
        TColStd_Array1OfReal weights(1, c->pole_count);
        for (int i = 0; i < c->pole_count; ++i) {
            const double* q = c->poles + 4 * i;
            // Record poles are homogeneous: (2, 4, 6, 2) becomes the point (1, 2, 3) with weight
            // 2.
            poles.SetValue(i + 1, gp_Pnt(q[0] / q[3], q[1] / q[3], q[2] / q[3]));
            weights.SetValue(i + 1, q[3]);
        }
        const FlatKnots k = Flatten(c->knots, c->pole_count + c->order);
        // The periodic argument keeps its default, false, so a closed record also becomes a
        // non-periodic curve. The constructor throws on data it rejects, which ends as a null
        // handle.
        out = new Geom_BSplineCurve(poles, weights, k.values, k.mults, c->order - 1);
    } catch (const Standard_Failure&) {
        out.Nullify();
    }
    ev0952(c);
    return out;
}

Handle(Geom_BSplineCurve) ToGeom(CALC_CURVE_struct_s* curve) {
    int status = 0;
    // The record made here belongs to this function and is released once the conversion is done.
    BCURVE_DATA* b = em0960(curve, 1, &status);
    if (!b) return nullptr;
    Handle(Geom_BSplineCurve) out = ToGeom(b);
    ev0952(b);
    return out;
}

// Unlike the curve form, this reads the record directly, without a copy or clamping.
Handle(Geom_BSplineSurface) ToGeom(const BSURF_DATA* s) {
    if (BSRF_check_bsurf_data(s)) return nullptr;
    try {
        TColgp_Array2OfPnt poles(1, s->num_poles_u, 1, s->num_poles_v);
        TColStd_Array2OfReal weights(1, s->num_poles_u, 1, s->num_poles_v);
        for (int i = 0; i < s->num_poles_u; ++i)
            for (int j = 0; j < s->num_poles_v; ++j) {
                // Each row holds the poles of one v index, with u running inside it; OpenCASCADE
                // takes u first, hence (i + 1, j + 1).
                const double* q = s->poles[j] + 4 * i;
                poles.SetValue(i + 1, j + 1, gp_Pnt(q[0] / q[3], q[1] / q[3], q[2] / q[3]));
                weights.SetValue(i + 1, j + 1, q[3]);
            }
        const FlatKnots u = Flatten(s->knots_u, s->num_knots_u), v = Flatten(s->knots_v, s->num_knots_v);
        return new Geom_BSplineSurface(poles, weights, u.values, v.values, u.mults, v.mults, s->order_u - 1,
                                       s->order_v - 1);
    } catch (const Standard_Failure&) {
        return nullptr;
    }
}

}  // namespace calculus::occ
