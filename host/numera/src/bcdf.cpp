// Spline definition data: defining points, parameters, conditions, fit
// settings and the knot vector they imply.
#include "numera/bcdf.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "knot_placement.h"
#include "numera/slopes.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"

namespace {
// Keeps the input of a spline interpolation or least-squares fit in one record and derives
// parameters, slopes and the knot vector from it. A record starts from points alone and is then
// edited through setters that store many values unexamined; BCDF_check_defining_data judges them,
// and the knot call runs it first. Parameters are filled in late from chord lengths, so code that
// needs them calls ensure_params beforehand. Conditions live in three lists sorted by point index,
// and the value, kind and position arrays match entry by entry because they follow that order.
// Value and kind arrays are views inside the record, while position arrays are allocated for the
// caller.
constexpr int kSlopeFree = 6;
constexpr int kCurvatureFree = 2;
constexpr int kMaxOrder = 25;

// One shape serves slopes, curvatures and curvature derivatives. Curvature derivatives are stored
// with kind 0, and the radius stays 0 except for curvatures of kind 1.
struct Condition {
    int index;  // 0-based point
    int kind;
    double v[3];
    double radius;  // curvatures of kind 1
};

// Keeps the list ascending by point with one condition per point. With conditions at points 0, 3
// and 5, a new one at 3 overwrites the old, and one at 4 goes in before 5.
void insert_condition(std::vector<Condition>& list, const Condition& c) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Condition& x) { return x.index >= c.index; });
    if (it != list.end() && it->index == c.index)
        *it = c;
    else
        list.insert(it, c);
}

// Does nothing when the point has no condition. The order of the others is kept, so the list stays
// sorted for insert_condition.
void erase_condition(std::vector<Condition>& list, int index) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Condition& x) { return x.index == index; }),
               list.end());
}
}  // namespace

// In a periodic record the last point is the closing copy of the first, so n stored points stand
// for n - 1 distinct ones. Loops and indices must allow for that extra entry.
struct BCDF_s {
    std::vector<double> points;  // 3 per point
    std::vector<double> params;  // empty until set or asked
    int order = 4;
    bool periodic = false;
    bool least_squares = false;
    int algorithm_version = 0;
    double tolerance = 0.0;
    int segments = 1;
    std::vector<Condition> slopes, curvatures, curvature_derivs;
    std::vector<int> constraint_types;
    std::vector<double> weights;
    // Views answered to callers, rebuilt on demand.
    std::vector<double> knots, slope_view, crv_view, crvd_view;
    std::vector<int> slope_kinds_view, crv_kinds_view;

    int count() const { return static_cast<int>(points.size() / 3); }
    const double* point(int i) const { return points.data() + 3 * i; }

    // A parameter list whose length differs from the point count is replaced whole by accumulated
    // chord lengths from 0. Points (0,0,0), (3,0,0), (3,4,0) get 0, 3, 7. Coincident neighbours
    // get equal parameters, which callers that divide by differences must handle.
    void ensure_params() {
        if (static_cast<int>(params.size()) == count()) return;
        params.assign(count(), 0.0);
        for (int i = 1; i < count(); ++i) params[i] = params[i - 1] + VEC3_distance(point(i - 1), point(i));
    }
};

namespace {
// Pole count and the knot vector of interpolation: one unknown per point and
// per condition, the parameters repeated for each condition at their point.
void interpolation_knots(BCDF_s& d) {
    d.ensure_params();
    const int n = d.count();
    // The closing point of a periodic curve adds no unknown of its own, so it is left out here,
    // along with any condition stored at its index.
    const int closing = d.periodic ? 1 : 0;
    std::vector<double> expanded;
    for (int i = 0; i < n - closing; ++i) {
        int repeats = 1;
        for (const auto* list : {&d.slopes, &d.curvatures, &d.curvature_derivs})
            for (const auto& c : *list)
                if (c.index == i) ++repeats;
        // A point with a slope and a curvature enters three times: once for itself and once for
        // each condition. The knot count grows with the conditions this way.
        expanded.insert(expanded.end(), repeats, d.params[i]);
    }
    if (!d.periodic) {
        d.knots = Orvo::Numera::AveragedClampedKnots(expanded, d.order);
        return;
    }
    // The period comes from the closing point's parameter, which the loop above left out of the
    // expanded list.
    d.knots = Orvo::Numera::PeriodicKnots(expanded, d.params[n - 1] - d.params[0], d.order);
}

// Least squares: `segments` spans whose interior knots follow the parameters
// (The NURBS Book eq. 9.69), clamped ends.
void least_squares_knots(BCDF_s& d) {
    d.ensure_params();
    const int n = d.count();
    const int order = d.order, p = order - 1;
    // Each span beyond the first adds one pole to the p + 1 of a single span. Order 4 with 3
    // segments gives 6 poles and 4 + 2 + 4 = 10 knots, which is poles plus order.
    const int poles = std::max(d.segments, 1) + p;
    d.knots.assign(order, d.params.front());
    const double span = static_cast<double>(n) / (poles - p);
    // With 10 points and 3 segments the step is 10/3. For j = 1 that gives i = 3 and a = 1/3, so
    // the knot lies a third of the way from params[2] to params[3].
    for (int j = 1; j < poles - p; ++j) {
        const int i = static_cast<int>(j * span);
        const double a = j * span - i;
        // With more segments than points the step drops below 1 and i can be 0, so the lower index
        // needs the clamp to stay inside the array.
        const double lo = d.params[std::clamp(i - 1, 0, n - 1)], hi = d.params[std::clamp(i, 0, n - 1)];
        d.knots.push_back((1.0 - a) * lo + a * hi);
    }
    d.knots.insert(d.knots.end(), order, d.params[n - 1]);
}

// The result points into the view, so it holds only until the same view is rebuilt or the record
// is freed. An empty list answers null with a count of 0.
const double* vectors_of(const std::vector<Condition>& list, std::vector<double>& view, int* count) {
    view.clear();
    for (const auto& c : list) view.insert(view.end(), c.v, c.v + 3);
    if (count) *count = static_cast<int>(list.size());
    return view.empty() ? nullptr : view.data();
}

const int* kinds_of(const std::vector<Condition>& list, std::vector<int>& view, int* count) {
    view.clear();
    for (const auto& c : list) view.push_back(c.kind);
    if (count) *count = static_cast<int>(list.size());
    return view.empty() ? nullptr : view.data();
}

// Positions are handed out counted from 1, whereas the setters take indices from 0: a condition
// set at index 0 is reported as 1. The block comes from SM_alloc, is not kept in the record and
// belongs to the caller; an empty list allocates nothing.
int* positions_of(const std::vector<Condition>& list, int* count) {
    if (count) *count = static_cast<int>(list.size());
    if (list.empty()) return nullptr;
    int* out = static_cast<int*>(SM_alloc(list.size() * sizeof(int)));
    for (std::size_t k = 0; k < list.size(); ++k) out[k] = list[k].index + 1;
    return out;
}

// True when the data hold a point `index`; otherwise `call` says so.
bool valid_index(const BCDF_s* d, int index, const char* call) {
    if (!d) return RDEBUG_REFUSE(false, call, "no data");
    if (index < 0 || index >= d->count())
        return RDEBUG_REFUSE(false, call, "point %d outside [0, %d)", index, d->count());
    return true;
}
}  // namespace

// Copies the points, so the caller's array is not needed afterwards. Option 1 selects least
// squares and option 0 interpolation. The record is released with BCDF_free_structure.
BCDF_s* BCDF_create_df_from_pts(const double* points, int count, int dimension, int option) {
    if (!points) return RDEBUG_REFUSE(nullptr, "BCDF_create_df_from_pts", "no points");
    if (count < 1) return RDEBUG_REFUSE(nullptr, "BCDF_create_df_from_pts", "%d points", count);
    if (dimension != 3) return RDEBUG_REFUSE(nullptr, "BCDF_create_df_from_pts", "dimension %d, not 3", dimension);
    if (option != 0 && option != 1)
        return RDEBUG_REFUSE(nullptr, "BCDF_create_df_from_pts", "option %d neither 0 nor 1", option);
    auto* d = new BCDF_s;
    d->points.assign(points, points + 3 * count);
    // The starting order follows the point count up to cubic: 2 points give order 2, 3 give 3, and
    // 4 or more give 4. Later changes to the points do not adjust it.
    d->order = std::clamp(count, 2, 4);
    d->least_squares = option == 1;
    return d;
}

void BCDF_free_structure(BCDF_s* data) { delete data; }

// Reports the first failure only, so the order of the tests decides the status when several things
// are wrong. The finiteness tests come first because the later comparisons work on those numbers.
int BCDF_check_defining_data(const BCDF_s* data) {
    const char* call = "BCDF_check_defining_data";
    if (!data) return RDEBUG_REFUSE(BCDF_NO_DATA, call, "no data");
    const int n = data->count();
    // The periodic minimum of 3 counts the closing copy, so two distinct points are enough.
    if (n < (data->periodic ? 3 : 2))
        return RDEBUG_REFUSE(BCDF_NO_DATA, call, "%d points, too few for %s curve", n,
                             data->periodic ? "a periodic" : "an open");
    for (int i = 0; i < n; ++i)
        if (!Orvo::Math::AllFinite(data->point(i), 3))
            return RDEBUG_REFUSE(BCDF_NOT_FINITE, call, "point %d not finite", i);
    for (const auto* list : {&data->slopes, &data->curvatures, &data->curvature_derivs})
        for (const auto& c : *list)
            if (!Orvo::Math::AllFinite(c.v, 3) || !std::isfinite(c.radius))
                return RDEBUG_REFUSE(BCDF_NOT_FINITE, call, "condition at point %d not finite", c.index);
    for (std::size_t i = 0; i < data->params.size(); ++i)
        if (!std::isfinite(data->params[i]))
            return RDEBUG_REFUSE(BCDF_NOT_FINITE, call, "parameter %d not finite", static_cast<int>(i));
    // Only neighbours in the list are compared, so the closing point of a periodic curve may
    // coincide with the first.
    const double tol = EQ_ask_length_tolerance();
    // The fit may take repeated points; interpolation cannot pass twice through one spot in a row.
    if (!data->least_squares)
        for (int i = 1; i < n; ++i)
            if (VEC3_distance(data->point(i - 1), data->point(i)) <= tol)
                return RDEBUG_REFUSE(BCDF_POINTS_COINCIDE, call, "points %d and %d within %g of each other", i - 1, i,
                                     tol);
    // A list of another length is not judged for order, since ensure_params would replace it.
    // Parameters of the right length must rise strictly.
    if (static_cast<int>(data->params.size()) == n)
        for (int i = 1; i < n; ++i)
            if (!(data->params[i] > data->params[i - 1]))
                return RDEBUG_REFUSE(BCDF_BAD_PARAMETERS, call, "parameter %d (%g) not above parameter %d (%g)", i,
                                     data->params[i], i - 1, data->params[i - 1]);
    if (data->order < 2 || data->order > kMaxOrder)
        return RDEBUG_REFUSE(BCDF_BAD_ORDER, call, "order %d outside [2, %d]", data->order, kMaxOrder);
    for (const auto& c : data->slopes)
        if (VEC3_mag(c.v) < Orvo::Numera::kZeroVectorTolerance)
            return RDEBUG_REFUSE(BCDF_BAD_CONDITION, call, "slope at point %d zero", c.index);
    // The negated comparison also refuses a tolerance that is not a number. For interpolation
    // these two settings are ignored.
    if (data->least_squares && (!(data->tolerance >= 0.0) || data->segments < 1))
        return RDEBUG_REFUSE(BCDF_BAD_FIT_SETTINGS, call, "fit tolerance %g or %d segments refused", data->tolerance,
                             data->segments);
    return BCDF_OK;
}

int BCDF_return_num_of_points(const BCDF_s* data) { return data ? data->count() : 0; }
const double* BCDF_return_df_point_array(const BCDF_s* data) {
    return data && !data->points.empty() ? data->points.data() : nullptr;
}

int BCDF_copy_single_3d_point(const BCDF_s* data, int index, double out[3]) {
    if (!valid_index(data, index, "BCDF_copy_single_3d_point")) return 1;
    std::memcpy(out, data->point(index), 3 * sizeof(double));
    return 0;
}

int BCDF_return_order(const BCDF_s* data) { return data ? data->order : 0; }
// Stores the order as given; its range is tested in BCDF_check_defining_data.
void BCDF_change_order(BCDF_s* data, int order) {
    if (data) data->order = order;
}
int BCDF_return_periodicity(const BCDF_s* data) { return data && data->periodic ? 1 : 0; }

// Switches between the open and closed form and keeps the closing point in step with the flag.
// Closing appends a copy of the first point unless the ends already meet within the length
// tolerance; opening removes the last point when it meets the first.
void BCDF_toggle_periodicity(BCDF_s* data) {
    if (!data || data->count() < 1) return;
    const int n = data->count();
    const bool has_params = static_cast<int>(data->params.size()) == n;
    if (!data->periodic) {
        const double* first = data->point(0);
        if (n < 2 || VEC3_distance(first, data->point(n - 1)) > EQ_ask_length_tolerance()) {
            // The coordinates are copied out because inserting into the points vector may move its
            // storage, which would leave `first` dangling during the insertion.
            const double p[3] = {first[0], first[1], first[2]};
            // The new parameter continues by the length of the closing leg. It must be computed
            // before the insertion, while n - 1 is still the last point and the old parameters end
            // there.
            if (has_params) data->params.push_back(data->params.back() + VEC3_distance(data->point(n - 1), p));
            data->points.insert(data->points.end(), p, p + 3);
        }
        data->periodic = true;
    } else {
        if (n >= 2 && VEC3_distance(data->point(0), data->point(n - 1)) <= EQ_ask_length_tolerance()) {
            data->points.resize(3 * (n - 1));
            if (has_params) data->params.pop_back();
            // Conditions at the removed point would otherwise refer to an index outside the data.
            for (auto* list : {&data->slopes, &data->curvatures, &data->curvature_derivs})
                erase_condition(*list, n - 1);
        }
        data->periodic = false;
    }
}

bool BCDF_is_least_squares(const BCDF_s* data) { return data && data->least_squares; }
void BCDF_set_algorithm_version(BCDF_s* data, int version) {
    if (data) data->algorithm_version = version;
}
int BCDF_return_algorithm_version(const BCDF_s* data) { return data ? data->algorithm_version : 0; }

// Reads as many values as there are points, so the points must be final and the array at least
// that long. The values are copied unexamined.
void BCDF_add_params(BCDF_s* data, const double* params) {
    if (!data || !params) return;
    data->params.assign(params, params + data->count());
}

const double* BCDF_return_param_array(BCDF_s* data) {
    if (!data || data->count() == 0) return nullptr;
    data->ensure_params();
    return data->params.data();
}

// Maps the parameters to [0, 1] and returns the old range: 0, 4, 10 become 0, 0.4, 1 and the
// answer is 10. Stored slopes are left alone; as derivatives by the parameter they need that range
// as factor in BCDF_scale_slopes to describe the same curve. An answer of 1 can also mean that
// nothing was changed.
double BCDF_normalize_parameters(BCDF_s* data) {
    if (!data || data->count() < 2) return 1.0;
    data->ensure_params();
    const double t0 = data->params.front(), range = data->params.back() - t0;
    if (!(range > 0.0) || !std::isfinite(range)) return 1.0;
    for (double& t : data->params) t = (t - t0) / range;
    data->params.back() = 1.0;
    return range;
}

void BCDF_scale_slopes(BCDF_s* data, double factor) {
    if (!data) return;
    for (auto& c : data->slopes) VEC3_scale(factor, c.v, c.v);
}

void BCDF_scale_curvature_derivs(BCDF_s* data, double factor) {
    if (!data) return;
    for (auto& c : data->curvature_derivs) VEC3_scale(factor, c.v, c.v);
}

// Sets or replaces the slope at a point counted from 0. Kind 6 removes the slope instead, and the
// vector is not read then.
void BCDF_change_slope(BCDF_s* data, int kind, const double slope[3], int index) {
    if (!valid_index(data, index, "BCDF_change_slope")) return;
    if (kind == kSlopeFree) {
        erase_condition(data->slopes, index);
        return;
    }
    Condition c{index, kind, {slope[0], slope[1], slope[2]}, 0.0};
    insert_condition(data->slopes, c);
}

void BCDF_replace_slope(BCDF_s* data, const double slope[3], int index, int kind) {
    BCDF_change_slope(data, kind, slope, index);
}

// Estimates the derivative by the parameter at one point from the point and its neighbours,
// without storing it. Missing parameters are filled in on the way. On failure it answers 1 and
// leaves `out` zero.
int BCDF_CALC_auto_slope(BCDF_s* data, int index, double out[3]) {
    const char* call = "BCDF_CALC_auto_slope";
    out[0] = out[1] = out[2] = 0.0;
    if (!valid_index(data, index, call)) return 1;
    if (data->count() < 2) return RDEBUG_REFUSE(1, call, "one point only");
    data->ensure_params();
    const int n = data->count();
    const auto& t = data->params;
    auto p = [&](int i) { return data->point(i); };
    // Two points cannot carry a parabola, so both ends get the slope of the chord.
    if (n == 2) {
        const double h = t[1] - t[0];
        if (!(h > 0.0)) return RDEBUG_REFUSE(1, call, "parameters %g and %g not increasing", t[0], t[1]);
        for (int k = 0; k < 3; ++k) out[k] = (p(1)[k] - p(0)[k]) / h;
        return 0;
    }
    // Three points a, b, c at parameters ta, tb, tc: derivative of their parabola
    // at the point asked (Lagrange form).
    int ia, ib, ic;
    double ta, tb, tc;
    double at;
    if (data->periodic) {
        // The modulo folds the closing point onto the first, so both get the same slope. The
        // neighbours are then found around the loop without counting the copy.
        const int m = n - 1;  // distinct points
        const double period = t[m] - t[0];
        const int i = index % m;
        ia = (i + m - 1) % m, ib = i, ic = (i + 1) % m;
        tb = t[ib];
        // The predecessor of the first point lies one period back. With parameters 0, 1, 3, 4, 6
        // the period is 6, so point 3 at parameter 4 is used at -2, and the three values rise as
        // -2, 0, 1.
        ta = i == 0 ? t[m - 1] - period : t[ia];
        // No wrap is needed here: i is at most m - 1, and t[m] holds the closing parameter, which
        // is where the successor of the last distinct point lies.
        tc = t[i + 1];
        at = tb;
    } else if (index == 0) {
        // At an open end the parabola still runs through three points, but its derivative is taken
        // at its outer point instead of the middle one.
        ia = 0, ib = 1, ic = 2, ta = t[0], tb = t[1], tc = t[2], at = ta;
    } else if (index == n - 1) {
        ia = n - 3, ib = n - 2, ic = n - 1, ta = t[ia], tb = t[ib], tc = t[ic], at = tc;
    } else {
        ia = index - 1, ib = index, ic = index + 1, ta = t[ia], tb = t[ib], tc = t[ic], at = tb;
    }
    // Equal parameters would make the Lagrange denominators zero. They arise from chord lengths
    // when neighbouring points coincide.
    if (ta == tb || ta == tc || tb == tc)
        return RDEBUG_REFUSE(1, call, "parameters %g, %g, %g around point %d repeat", ta, tb, tc, index);
    double l[3];
    Orvo::Math::ParabolaSlopeWeights(ta, tb, tc, at, l);
    for (int k = 0; k < 3; ++k) out[k] = l[0] * p(ia)[k] + l[1] * p(ib)[k] + l[2] * p(ic)[k];
    if (Orvo::Math::AllFinite(out, 3)) return 0;
    out[0] = out[1] = out[2] = 0.0;
    return RDEBUG_REFUSE(1, call, "slope at point %d not finite", index);
}

// Gives an open curve a slope at both ends, keeping those already set. Periodic data are left
// alone, having no free ends. If an estimate fails, that end simply stays without a slope.
void BCDF_add_needed_slopes(BCDF_s* data) {
    if (!data || data->periodic || data->count() < 2) return;
    for (int index : {0, data->count() - 1}) {
        const bool has = std::any_of(data->slopes.begin(), data->slopes.end(),
                                     [&](const Condition& c) { return c.index == index; });
        double s[3];
        if (!has && BCDF_CALC_auto_slope(data, index, s) == 0) BCDF_change_slope(data, 0, s, index);
    }
}

// The view is rebuilt on each call from the current slopes, which is why the const is cast away.
// Copy the values if they must outlive the next call.
const double* BCDF_return_slope_array(const BCDF_s* data, int* count) {
    if (!data) return count ? (*count = 0, nullptr) : nullptr;
    return vectors_of(data->slopes, const_cast<BCDF_s*>(data)->slope_view, count);
}

const int* BCDF_return_slope_type_array(const BCDF_s* data, int* count) {
    if (!data) return count ? (*count = 0, nullptr) : nullptr;
    return kinds_of(data->slopes, const_cast<BCDF_s*>(data)->slope_kinds_view, count);
}

int* BCDF_create_slope_pos_array(const BCDF_s* data, int* count) {
    if (!data) return count ? (*count = 0, nullptr) : nullptr;
    return positions_of(data->slopes, count);
}

// Kind 2 removes the curvature at the point without reading the vector. The radius is kept for
// kind 1 only and stored as 0 for the others.
void BCDF_change_curvature(BCDF_s* data, int kind, const double curvature[3], int index, double radius) {
    if (!valid_index(data, index, "BCDF_change_curvature")) return;
    if (kind == kCurvatureFree) {
        erase_condition(data->curvatures, index);
        return;
    }
    Condition c{index, kind, {curvature[0], curvature[1], curvature[2]}, kind == 1 ? radius : 0.0};
    insert_condition(data->curvatures, c);
}

// Derives the radius as the reciprocal of the curvature's length: a vector of length 0.25 gives 4,
// and a zero vector gives 0. The length is taken before the kind is looked at, so the vector must
// be readable even when kind 2 removes the condition.
void BCDF_replace_curvature(BCDF_s* data, const double curvature[3], int index, int kind) {
    const double mag = VEC3_mag(curvature);
    BCDF_change_curvature(data, kind, curvature, index, kind == 1 && mag > 0.0 ? 1.0 / mag : 0.0);
}

const double* BCDF_return_crvatr_array(const BCDF_s* data, int* count) {
    if (!data) return count ? (*count = 0, nullptr) : nullptr;
    return vectors_of(data->curvatures, const_cast<BCDF_s*>(data)->crv_view, count);
}

const int* BCDF_return_crvatr_type_array(const BCDF_s* data, int* count) {
    if (!data) return count ? (*count = 0, nullptr) : nullptr;
    return kinds_of(data->curvatures, const_cast<BCDF_s*>(data)->crv_kinds_view, count);
}

int* BCDF_create_crvatr_pos_array(const BCDF_s* data, int* count) {
    if (!data) return count ? (*count = 0, nullptr) : nullptr;
    return positions_of(data->curvatures, count);
}

// There is no kind that removes a curvature derivative here; a second call for the same point
// overwrites the first.
void BCDF_change_crvatr_deriv(BCDF_s* data, const double derivative[3], int index) {
    if (!valid_index(data, index, "BCDF_change_crvatr_deriv")) return;
    Condition c{index, 0, {derivative[0], derivative[1], derivative[2]}, 0.0};
    insert_condition(data->curvature_derivs, c);
}

const double* BCDF_return_crvatr_deriv_array(const BCDF_s* data, int* count) {
    if (!data) return count ? (*count = 0, nullptr) : nullptr;
    return vectors_of(data->curvature_derivs, const_cast<BCDF_s*>(data)->crvd_view, count);
}

int* BCDF_create_crvatr_deriv_pos_array(const BCDF_s* data, int* count) {
    if (!data) return count ? (*count = 0, nullptr) : nullptr;
    return positions_of(data->curvature_derivs, count);
}

// A count of 0 clears the list, and then `types` may be null. The count is not tied to the number
// of points.
void BCDF_add_constraint_type_array(BCDF_s* data, int count, const int* types) {
    if (!data || count < 0 || (count > 0 && !types)) return;
    data->constraint_types.assign(types, types + count);
}

const int* BCDF_return_constraint_type_array(const BCDF_s* data, int* count) {
    if (count) *count = data ? static_cast<int>(data->constraint_types.size()) : 0;
    return data && !data->constraint_types.empty() ? data->constraint_types.data() : nullptr;
}

// Null gives every current point weight 1; otherwise one weight per point is read from the array.
void BCDF_add_weights(BCDF_s* data, const double* weights) {
    if (!data) return;
    if (weights)
        data->weights.assign(weights, weights + data->count());
    else
        data->weights.assign(data->count(), 1.0);
}

const double* BCDF_return_weights(const BCDF_s* data, int* count) {
    if (count) *count = data ? static_cast<int>(data->weights.size()) : 0;
    return data && !data->weights.empty() ? data->weights.data() : nullptr;
}

void BCDF_change_tolerance(BCDF_s* data, double tolerance) {
    if (data) data->tolerance = tolerance;
}
double BCDF_return_tolerance(const BCDF_s* data) { return data ? data->tolerance : 0.0; }
void BCDF_change_num_segments(BCDF_s* data, int segments) {
    if (data) data->segments = segments;
}
int BCDF_return_num_segments(const BCDF_s* data) { return data ? data->segments : 0; }

// Recomputes the knots on each call, so edits made since the last one are taken in. The array
// belongs to the record and is overwritten by the next successful call. On refusal the answer is
// null and the count 0.
const double* BCDF_return_knot_sequence(BCDF_s* data, int* count) {
    if (count) *count = 0;
    // BCDF_check_defining_data says which condition failed.
    if (int status = BCDF_check_defining_data(data); status != BCDF_OK)
        return RDEBUG_REFUSE(nullptr, "BCDF_return_knot_sequence", "defining data refused (%d)", status);
    data->ensure_params();
    if (data->least_squares)
        least_squares_knots(*data);
    else
        interpolation_knots(*data);
    if (count) *count = static_cast<int>(data->knots.size());
    return data->knots.data();
}

// Turns the data round so that the same curve is described from its other end. Everything tied to
// a point has to move with it.
void BCDF_reverse_bcdf_data(BCDF_s* data) {
    if (!data || data->count() == 0) return;
    const int n = data->count();
    const bool has_params = static_cast<int>(data->params.size()) == n;
    for (int i = 0, j = n - 1; i < j; ++i, --j)
        for (int k = 0; k < 3; ++k) std::swap(data->points[3 * i + k], data->points[3 * j + k]);
    if (has_params) {
        // t -> t0 + t1 - t keeps the range and runs it the other way.
        const double sum = data->params.front() + data->params.back();
        // Reversing first and then subtracting keeps the list ascending: 0, 1, 4 becomes 4, 1, 0
        // and then 0, 3, 4. The legs of length 1 and 3 have changed places.
        std::reverse(data->params.begin(), data->params.end());
        for (double& t : data->params) t = sum - t;
    }
    auto mirror = [&](std::vector<Condition>& list, bool negate) {
        for (auto& c : list) {
            c.index = n - 1 - c.index;
            if (negate) VEC3_negate(c.v, c.v);
        }
        // Mirrored indices run downwards, so the list is reversed to restore the ascending order
        // that insert_condition relies on.
        std::reverse(list.begin(), list.end());
    };
    mirror(data->slopes, true);       // d/dt changes sign with t
    mirror(data->curvatures, false);  // the curvature vector does not depend on the sense
    // The curvature vector keeps its direction, but its rate of change along the curve flips with
    // the sense of travel.
    mirror(data->curvature_derivs, true);
    std::reverse(data->constraint_types.begin(), data->constraint_types.end());
    std::reverse(data->weights.begin(), data->weights.end());
}
