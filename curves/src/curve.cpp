// The curve base (Orvo::WireFrame::Curve): its needle density and destroy hook,
// and the services over curves of any kind: percentage of arc length to a
// parameter, and reversal of plain curves.
#include "curves/curve_services.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "curves/WireFrame_Line.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "curve_internal.h"

namespace {

constexpr int kNullCurveCode = 1710059;
constexpr int kArcLengthCode = 680011;

// Percentages this close to 0 or 100 are the ends of the range.
constexpr double kPercentTolerance = 1e-10;

// Owns an evaluator for the length of a query.
struct EvaluatorOwner {
    CALC_CURVE_struct_s* curve;
    ~EvaluatorOwner() { evcrvf(curve); }
};

// Owns the two arrays that ev_fill_arclrepar allocates.
struct ArclReparOwner {
    ArclRepar record{};
    ~ArclReparOwner() {
        if (record.params) SM_free(record.params);
        if (record.lengths) SM_free(record.lengths);
    }
};

[[noreturn]] void RaiseArcLength(const void* record) {
    ERROR_raise("curve", __LINE__, kArcLengthCode, "Invalid initial curve parameter &%p in ZW !", record);
}

// The ends of the range for percentages at 0 or 100, exactly and without a length.
bool EndOfRange(double percentage, const double range[2], double* t) {
    if (std::fabs(percentage) <= kPercentTolerance) {
        *t = range[0];
        return true;
    }
    if (std::fabs(percentage - 100.0) <= kPercentTolerance) {
        *t = range[1];
        return true;
    }
    return false;
}

// A zero-length parameter range has no normalised parameter: its start is 0.
double Normalised(double t, const double range[2], bool normalise) {
    if (normalise) return range[1] != range[0] ? (t - range[0]) / (range[1] - range[0]) : 0.0;
    return t;
}

}  // namespace

namespace Orvo::WireFrame {

int Curve::ask_curve_inter_needle_density() const { return GetCurveInterNeedleDensity(); }

void Curve::set_curve_inter_needle_density(int density) { SetCurveInterNeedleDensity(density); }

// Destroying a curve takes it out of the sketches that hold it. This host has no
// sketches (nothing makes a curve a sketch member), so there is nothing to undo.
void Curve::implement_destroy() {}

}  // namespace Orvo::WireFrame

void CURVE_init_module() {}

void CONIC_init_module() {}

double CURVE_ask_para_from_perc_value(tag_t curve, double percentage, bool normalise, bool second_search) {
    if (curve == NULL_TAG) ERROR_raise("curve", __LINE__, kNullCurveCode, "Curve cannot be NULL TAG.");
    EvaluatorOwner evaluator{evcrvu_p(curve)};
    if (!evaluator.curve) RaiseArcLength(nullptr);
    double range[2];
    evcrvp(evaluator.curve, range);
    if (!second_search) return CURVE_ask_para_at_percentage(evaluator.curve, range, -1.0, percentage, normalise);

    double t;
    if (!EndOfRange(percentage, range, &t)) {
        const double length = ev_crv_length(evaluator.curve, range, 0.0);
        // The sampled table serves the second search only; filling it costs a dozen
        // times the direct search.
        ArclReparOwner repar;
        repar.record.curve = evaluator.curve;
        if (!(length >= 0.0) || ev_fill_arclrepar(&repar.record) != 0) RaiseArcLength(&repar.record);
        if (ev_cv_par_by_arcl2(&repar.record, range[0], length * percentage * 0.01, &t) != 0)
            RaiseArcLength(&repar.record);
    }
    return Normalised(t, range, normalise);
}

double CURVE_ask_para_at_percentage(CALC_CURVE_struct_s* evaluator, const double range[2], double length,
                                    double percentage, bool normalise) {
    double t;
    if (!EndOfRange(percentage, range, &t)) {
        if (length < 0.0) length = ev_crv_length(evaluator, range, 0.0);
        if (!(length >= 0.0) || ev_cv_par_by_arcl(evaluator, range[0], length * percentage * 0.01, &t) != 0)
            RaiseArcLength(evaluator);
    }
    return Normalised(t, range, normalise);
}

void CURVE_reverse(tag_t curve) {
    if (MACH__checking_level > 0 && SO_is_so(curve))
        ERROR_assertion_failed(__FILE__, __LINE__, "!SO_is_so( curve )");
    const int type = RM_ask_entity_type(curve);
    switch (type) {
    case 3: {
        Orvo::Math::Point3 start, end;
        curves::LineOf(curve)->ask_end_points(start, end);
        LINE_set_end_points(curve, end, start);
        return;
    }
    case 5:
        curves::ReverseArc(curve);
        return;
    default:
        ERROR_internal(__FILE__, __LINE__, "Type %d not handled here", type);
    }
}
