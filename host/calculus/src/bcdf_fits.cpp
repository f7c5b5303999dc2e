// The exact interpolant of spline definition data.
#include "calculus/bcdf_fits.h"

#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/interpolation.h"
#include "numera/bcdf.h"

namespace {

// Slope kind that gives a direction alone; every other kind is a derivative.
constexpr int kDirectionSlope = 2;

// One kind of condition of the data as the interpolation takes it: 0-based
// point indices (a periodic curve's repeated point folded onto the first; a
// condition already there wins), kinds and vectors.
struct Conditions {
    // The three lists stay in step: entry k has its index in points, its kind in kinds and three
    // doubles from 3k in vectors.
    std::vector<int> points, kinds;
    std::vector<double> vectors;

    // Takes over `positions` and frees it at the end, while `vectors3` and `types` are only read.
    // With null `types`, kindOf is given 0 for each condition.
    template <class KindOf>
    void Read(int* positions, const double* vectors3, const int* types, int count, int distinct, KindOf kindOf) {
        for (int k = 0; k < count; ++k) {
            // Positions count from 1. On a periodic curve of 5 points `distinct` is 4, so position
            // 5 becomes index 4 and folds to 0.
            int index = positions[k] - 1;
            if (index == distinct) index = 0;
            // Keeps the indices strictly ascending: positions 1 and 5 of that curve both give 0,
            // and the second is dropped with its vector.
            if (!points.empty() && index <= points.back()) continue;
            points.push_back(index);
            kinds.push_back(kindOf(types ? types[k] : 0));
            vectors.insert(vectors.end(), vectors3 + 3 * k, vectors3 + 3 * k + 3);
        }
        SM_free(positions);
    }
    int Count() const { return static_cast<int>(points.size()); }
};

}  // namespace

CALC_CURVE_struct_s* BCEV_create_exact(BCDF_s* data) {
    // Refusing here, before the position arrays are created, leaves nothing to free.
    if (const int check = BCDF_check_defining_data(data))
        return RDEBUG_REFUSE(nullptr, __func__, "definition data refused (check %d)", check);
    const int n = BCDF_return_num_of_points(data);
    const bool periodic = BCDF_return_periodicity(data) == 1;
    const int distinct = periodic ? n - 1 : n;
    const double* params = BCDF_return_param_array(data);
    Conditions slopes, curvatures, derivatives;
    int count = 0;
    int* positions = BCDF_create_slope_pos_array(data, &count);
    const double* vectors = BCDF_return_slope_array(data, &count);
    // The kind numbers differ from the slope types of thru_points.h, where 1 is the direction and
    // 2 the derivative itself.
    slopes.Read(positions, vectors, BCDF_return_slope_type_array(data, &count), count, distinct,
                [](int kind) { return kind == kDirectionSlope ? BCRVFIT_TANGENT_DIRECTION : BCRVFIT_TANGENT_VECTOR; });
    positions = BCDF_create_crvatr_pos_array(data, &count);
    vectors = BCDF_return_crvatr_array(data, &count);
    curvatures.Read(positions, vectors, nullptr, count, distinct, [](int) { return BCRVFIT_CURVATURE_VECTOR; });
    positions = BCDF_create_crvatr_deriv_pos_array(data, &count);
    vectors = BCDF_return_crvatr_deriv_array(data, &count);
    derivatives.Read(positions, vectors, nullptr, count, distinct, [](int) { return BCRVFIT_CURVATURE_DERIVATIVE; });

    // The degree is the order less one: order 4 with 5 periodic points gives 3, 1, 4, then the
    // condition counts left after folding.
    const int sizes[6] = {BCDF_return_order(data) - 1, periodic ? 1 : 0,   distinct, slopes.Count(),
                          curvatures.Count(),          derivatives.Count()};
    // Word 2 is zero, so natural ends are not requested for an open curve without end slopes.
    const int options[3] = {1, 1, 0};
    int status = 0;
    BCURVE_DATA* curve = BCEV_interpolate_general(
        sizes, options, BCDF_return_df_point_array(data), params, slopes.points.data(), slopes.kinds.data(),
        slopes.vectors.data(), curvatures.points.data(), curvatures.kinds.data(), curvatures.vectors.data(),
        derivatives.points.data(), derivatives.kinds.data(), derivatives.vectors.data(), &status);
    if (!curve) return RDEBUG_REFUSE(nullptr, __func__, "interpolation of %d points refused (%d)", distinct, status);
    CALC_CURVE_struct_s* eval = ev09p1(curve);
    // The record is released here only when no evaluator curve could be made from it; otherwise it
    // must stay alive with the returned curve.
    if (!eval) ev0952(curve);
    return eval;
}
