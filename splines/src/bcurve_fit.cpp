// Fitting a B-curve record to a curve known by its point function.
#include "splines/bcurve_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "numera/vector.h"

using Orvo::Math::AllFinite;
using Orvo::Math::Point3;

namespace {

// Difference increment of the sampled derivatives: small against the parameter
// ranges of model curves, large enough for the difference to stay well above
// the rounding of the points. Sample steps at or below it take a tenth of the
// step, so that the difference never reaches past the next sample.
constexpr double kDifferenceStep = 1e-4;
constexpr double kDifferenceStepShare = 0.1;

// The fitter's end-condition kinds.
bool KnownKind(int kind) { return kind >= BSRF_END_FREE && kind <= BSRF_END_DERIVATIVE; }

void SetStatus(int* status, int value) {
    if (status) *status = value;
}

// Fit records of the pieces, freed with the owner unless taken.
struct PieceRecords {
    std::vector<BCURVE_DATA*> records;
    ~PieceRecords() {
        for (BCURVE_DATA* r : records) ev0952(r);
    }
};

// Breaks of a B-curve strictly inside (r0, r1), in increasing order; empty for
// another curve or a curve without breaks there.
std::vector<double> InteriorBreaks(CALC_CURVE_struct_s* curve, double r0, double r1) {
    std::vector<double> inside;
    const BCURVE_DATA* b = curve ? EVC_ask_bcurve_data(curve) : nullptr;
    if (!b) return inside;
    double* breaks = nullptr;
    int count = 0;
    if (find_c0_breaks(b->order, b->pole_count + b->order, b->knots, &breaks, &count) != 0) return inside;
    // A list of the two ends only has no interior break.
    if (count > 2)
        for (int i = 0; i < count; ++i)
            if (breaks[i] > r0 && breaks[i] < r1) inside.push_back(breaks[i]);
    SM_free(breaks);
    return inside;
}

}  // namespace

void BCURVE_fit_sample(void* context, double* interval, int count, int deriv_kind, double* points, double* derivatives,
                       int* status) {
    auto* c = static_cast<BCURVE_fit_context_s*>(context);
    *status = 0;
    const double a = interval[0], b = interval[1];
    const double step = count > 1 ? std::fabs(a - b) / (count - 1) : std::fabs(a - b);
    const double h = step <= kDifferenceStep ? step * kDifferenceStepShare : kDifferenceStep;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        const double t = i == count - 1 ? b : a + i * step;
        Point3 p;
        c->point(c->user, c->curve, t, &p);
        points[3 * i] = p.x;
        points[3 * i + 1] = p.y;
        points[3 * i + 2] = p.z;
        const bool wanted = deriv_kind == 2 || (deriv_kind == 1 && (i == 0 || i == count - 1));
        if (!wanted) continue;
        Point3 q;
        double* d = derivatives + 3 * next++;
        if (t + h < b) {
            c->point(c->user, c->curve, t + h, &q);
            d[0] = (q.x - p.x) / h;
            d[1] = (q.y - p.y) / h;
            d[2] = (q.z - p.z) / h;
        } else {
            c->point(c->user, c->curve, t - h, &q);
            d[0] = (p.x - q.x) / h;
            d[1] = (p.y - q.y) / h;
            d[2] = (p.z - q.z) / h;
        }
    }
}

void BCURVE_fit_from_curve(void* user, CALC_CURVE_struct_s* curve, BCURVE_fit_point_fn point, const double range[2],
                           const double* tolerances, int start_kind, const double* start_data, int end_kind,
                           const double* end_data, int fit_option, BCURVE_DATA** fit, double errors[2], int* status) {
    if (fit) *fit = nullptr;
    if (errors) errors[0] = errors[1] = 0.0;
    if (!point || !fit || !range || !tolerances) {
        SetStatus(status, 1);
        return RDEBUG_REFUSAL(__func__, "no point function, result, range or tolerances");
    }
    if (!AllFinite(range, 2) || !(range[1] > range[0])) {
        SetStatus(status, 1);
        return RDEBUG_REFUSAL(__func__, "range [%g, %g] not finite or not increasing", range[0], range[1]);
    }
    if (!std::isfinite(tolerances[0]) || !(tolerances[0] > 0.0)) {
        SetStatus(status, 1);
        return RDEBUG_REFUSAL(__func__, "tolerance %g not finite or not positive", tolerances[0]);
    }
    if (!KnownKind(start_kind) || !KnownKind(end_kind)) {
        SetStatus(status, 1);
        return RDEBUG_REFUSAL(__func__, "end condition kinds %d, %d outside 0..2", start_kind, end_kind);
    }
    if ((start_kind == BSRF_END_DERIVATIVE && !AllFinite(start_data, 3)) ||
        (end_kind == BSRF_END_DERIVATIVE && !AllFinite(end_data, 3))) {
        SetStatus(status, 1);
        return RDEBUG_REFUSAL(__func__, "derivative end condition without finite data");
    }
    if (fit_option < 0 || fit_option > BCEV_MAX_ORDER - 1) {
        SetStatus(status, 1);
        return RDEBUG_REFUSAL(__func__, "degree %d outside 0..%d", fit_option, BCEV_MAX_ORDER - 1);
    }

    BCURVE_fit_context_s context{user, curve, point};
    const std::vector<double> breaks = InteriorBreaks(curve, range[0], range[1]);
    if (breaks.empty()) {
        int st = 0;
        *fit = BSRF_crvfit_b(BCURVE_fit_sample, &context, range, 0, nullptr, tolerances, start_kind, start_data,
                             end_kind, end_data, fit_option, errors, &st);
        SetStatus(status, st);
        return;
    }

    // One piece per span between the caller's ends and the breaks inside them.
    std::vector<double> ends{range[0]};
    ends.insert(ends.end(), breaks.begin(), breaks.end());
    ends.push_back(range[1]);
    const int pieces = static_cast<int>(ends.size()) - 1;
    PieceRecords fitted;
    int result = 0;
    for (int i = 0; i < pieces; ++i) {
        const double interval[2] = {ends[i], ends[i + 1]};
        const bool first = i == 0, last = i == pieces - 1;
        double pieceErrors[2] = {0.0, 0.0};
        int st = 0;
        BCURVE_DATA* piece = BSRF_crvfit_b(BCURVE_fit_sample, &context, interval, 0, nullptr, tolerances,
                                           first ? start_kind : BSRF_END_FREE, first ? start_data : nullptr,
                                           last ? end_kind : BSRF_END_FREE, last ? end_data : nullptr, fit_option,
                                           pieceErrors, &st);
        if (!piece) {
            // A missing piece would leave a gap in the joined curve.
            if (errors) errors[0] = errors[1] = 0.0;
            SetStatus(status, st != 0 ? st : 2);
            return RDEBUG_REFUSAL(__func__, "piece %d on [%g, %g] not fitted (status %d)", i, interval[0], interval[1],
                                  st);
        }
        fitted.records.push_back(piece);
        if (result == 0) result = st;
        if (errors) {
            errors[0] = std::max(errors[0], pieceErrors[0]);
            errors[1] = std::max(errors[1], pieceErrors[1]);
        }
    }
    // bc_jnt_bcs copies the pieces; the owner frees them.
    *fit = bc_jnt_bcs(pieces, fitted.records.data(), tolerances[0]);
    if (!*fit) {
        if (errors) errors[0] = errors[1] = 0.0;
        SetStatus(status, BCURVE_FIT_JOIN_FAILED);
        return RDEBUG_REFUSAL(__func__, "%d fitted pieces not joined within %g", pieces, tolerances[0]);
    }
    SetStatus(status, result);
}
