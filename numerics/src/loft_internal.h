// The loft's work record and its steps, shared by the fit (loft.cpp) and the
// checks and refinement (loft_check.cpp).
#pragma once

#include <cstdint>

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "ffu_scratch.h"

namespace Orvo::Numerics::Loft {

// Check criteria: the first limit a surface exceeds.
enum Criterion : int {
    kPassed = -1,
    kPosition = 0,
    kTangent = 1,
    kCurvature = 2,
    kInterior = 4,
};

// The loft's work record, one per call. Per end point arrays hold the starts
// of the sections first, then their ends (2 x count entries).
struct LOFT_INFO {
    BCURVE_DATA** sections = nullptr;
    int section_count = 0;
    int fit_version = 0;  // 0 in the constraint entry
    const int* fixed_knot_flags = nullptr;
    int degree = 0;  // current degree of the loft direction
    int rational = 0;
    int periodic = 0;
    int check_flags[7] = {};
    double interior_tolerance = 0.0;
    double position_tolerance = 0.0, angle_tolerance = 0.0, curvature_tolerance = 0.0;
    int start_count = 0, end_count = 0;
    double** start_data = nullptr;
    double** end_data = nullptr;
    double v_range[2] = {0.0, 1.0};
    ScratchVector<int> active_sections;  // sorted indices whose parameters are knots
    int sample_count = 0;
    ScratchVector<double> sample_params;
    // The sections' points at the sample parameters (3 doubles each, count x
    // sample count, section by section; sample_ok says which were evaluated):
    // the sections never change during a loft, so every check reads these.
    ScratchVector<double> sample_points;
    ScratchVector<char> sample_ok;
    ScratchVector<double> section_poles;   // the sections' poles as the fit reads them (filled by the first fit)
    ScratchVector<double> section_params;  // v of each section
    ScratchVector<double> end_u, end_v;    // surface parameters of the end points
    ScratchVector<double> end_points, end_tangents, end_curvatures;  // 3 doubles each
    ScratchVector<double> end_d1, end_d2;                            // the sections' end derivatives
    ScratchVector<double> position_dev, angle_dev, curvature_dev;
    ScratchVector<double> interior_dev;  // count x sample count, section by section
    ScratchVector<int> added_sections;   // the section made active after each iteration
    ScratchVector<double> iteration_position_dev;
    int derivs_given = 0;
    // The caller's section parameters are kept: no update moves them, and the
    // end positions are measured at them rather than at projections.
    int params_given = 0;

    int count() const { return section_count; }
    const BCURVE_DATA* first() const { return sections[0]; }
    bool derivatives_at(bool start) const { return start ? start_data && start_count > 0 : end_data && end_count > 0; }
};

// The non-zero basis functions of a knot vector at one parameter: the span's
// index (the last pole it weighs is `span`) and its order values (the rest
// of `values` is not set).
struct SpanBasis {
    int span = 0;
    double values[BCEV_MAX_ORDER];
};
SpanBasis loft_span_basis(const double* knots, int order, int pole_count, double t);

// The Cartesian point that homogeneous poles (four doubles each, weighted)
// give with the basis; false where the weight vanishes.
bool loft_point(const SpanBasis& basis, int order, const double* poles, double out[3]);

// An evaluator handle over the surface's curve along v at u (null when it
// cannot be made; the caller frees it with evcrvf). A handle keeps the
// polynomial of the span last evaluated, which suits runs of evaluations at
// rising v.
CALC_CURVE_struct_s* loft_v_curve(const BSURF_DATA* surface, double u);

// Checks of a fitted surface for iteration r: the first criterion exceeded,
// or kPassed; every measured deviation is kept for the refinement.
Criterion loft_check_surface(LOFT_INFO& info, BSURF_DATA* surface, int r);

// Makes one more section active after iteration r failed with the criterion;
// false when no section can be added.
bool loft_add_section(LOFT_INFO& info, int r, Criterion criterion);

// The active sections of the first fit: the ends and the fixed knots.
void loft_init_active_sections(LOFT_INFO& info);

// True when every pole weight of the surface is positive; a surface whose
// weights are all negative is negated in place (the same surface) first.
bool loft_make_weights_positive(BSURF_DATA* surface);

// The loft through every section at the current section parameters whose
// pole weights are all positive (loft_positive.cpp explains the scheme):
// tangent continuous in v, of the current degree, closed when the loft is
// periodic. Null when it cannot be built.
BSURF_DATA* loft_positive_interpolation(LOFT_INFO& info);

}  // namespace Orvo::Numerics::Loft
