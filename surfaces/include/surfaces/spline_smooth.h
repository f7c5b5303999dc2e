// Smoothing of a B-curve over a parameter range: the poles of the range move
// so that a weighted sum of the integrals of the squared first, second and
// third derivatives decreases, while the poles outside the range and those
// carrying the requested end continuity stay where they are.
//
// The work is a greedy descent on the energy E(P) = P^T A P + b^T P (one
// coordinate at a time, A banded): each move takes the pole whose own optimum
// (the other poles held) lowers E most towards that optimum, by at most a
// fixed length from where the pole stood at the start of the pass; a pole that
// reaches that length stays for the rest of the pass.
//
// Rational curves are smoothed on their stored homogeneous coordinates
// (x*w, y*w, z*w) with the polynomial basis; the weights never change.
//
// The step limit is an absolute length in model units (0.02), whatever the
// curve's size.
//
// Band matrices here are n rows of k = order columns: entry [i][d] couples
// pole i and pole i + d. Statuses: 0 success, 2 failure.
#pragma once

#include <cstdint>

#include "calculus/fit_records.h"
#include "calculus/records.h"

// Caller-owned in/out record of the smoothing.
struct SMOOTH_CRV_DATA {
    BCURVE_DATA* input_curve;       // the curve to smooth; receives knots at the range ends and
                                    // any knots inserted to free poles, even when the call fails
    BCURVE_DATA* result_curve;      // out: the smoothed curve (released with ev0952); null after a failure
    std::int32_t smoothing_mode;    // third-derivative weight: 0 -> 1e-5, 1 -> 0.001 (0.1 without an
                                    // interior knot in the range), other -> 1e-4
    std::int32_t range_flag;        // non-zero: smooth [range_start, range_end] only; 0: the whole curve
    std::int32_t start_continuity;  // poles kept at the curve's start when the range reaches it
                                    // (at most order - 1); 0 or less keeps none
    std::int32_t end_continuity;    // the same at the curve's end
    double range_start;
    double range_end;
    std::int32_t passes;           // descent passes (0 or more)
    double term_weights[4];        // out: first, second, third derivative, 0
    double factors[2];             // out: 0.9, 0.9 (not read by the smoothing)
    double regularisation_weight;  // out: 1e-10, weight of the pole-chord term
    std::int32_t term_orders[4];   // out: 1, 2, 3, 0
    std::int32_t term_count;       // out: 3
    std::int32_t first_free_pole;  // out: first pole the smoothing moves
    std::int32_t last_free_pole;   // out: last pole it moves
    double max_step;               // out: 0.02, the largest move of a pole within a pass
};

// Smooths data->input_curve into a new data->result_curve. 0 or 2.
int SPLNSMTH_SmoothSplineCurve(SMOOTH_CRV_DATA* data);

// Makes *parameter a knot of the curve: within `tolerance` (relative to the
// parameter range) of a knot it becomes that knot, otherwise it is inserted once
// and *inserted is set to 1 (0 otherwise). 2 for a null curve or a parameter
// outside the range, or a failed insertion.
int SPLNSMTH_snap_param_to_knot(BCURVE_DATA* curve, double* parameter, double tolerance, int* inserted);

// The first and last pole the smoothing of [start, end] may move, both range
// ends being knots of the curve. kept[0] and kept[1] (capped here at order - 2)
// are the indices of the last kept pole counted from the start and from the end
// of the curve, applied only when the range reaches that end; -1 keeps none.
int SPLNSMTH_free_pole_range(const BCURVE_DATA* curve, double start, double end, int kept[2], int* first, int* last);

// Number of free poles of [start, end] (last - first + 1, possibly below 1),
// found on a copy of the curve whose range ends are made knots.
int SPLNSMTH_count_free_poles(const BCURVE_DATA* curve, double start, double end, const int kept[2], int* count);

// Inserts `number` knots into [start, end] of the curve, each at the middle of
// the then widest knot interval of the range. 0 at once for number <= 0.
int SPLNSMTH_insert_knots_in_range(BCURVE_DATA* curve, double start, double end, int number);

// The knot values that split the widest intervals of [start, end] `number`
// times, each split dividing the widest interval of the list so far (the first
// of equal widths) at its middle. *new_knots (SM_alloc memory, null when the
// count is 0) receives them in the order found. An interval narrower than 1e-6
// of the range ends the search with an empty result and status 0.
int SPLNSMTH_split_widest_spans(const double* knots, int knot_count, int degree, double start, double end, int number,
                                double** new_knots, int* count);

// Longest run of interior knots of [start, end] lying within `tolerance` of
// each other, plus one: 1 for simple knots, 2 for a double knot, ...; 0 when no
// interior knot lies in the range.
int SPLNSMTH_max_knot_multiplicity(const BCURVE_DATA* curve, double start, double end, double tolerance,
                                   int* multiplicity);

// Moves the poles [first_free_pole, last_free_pole] of data->result_curve,
// holding every other pole. 2 when there is no result curve or no pole is free.
int SPLNSMTH_smooth_free_poles(SMOOTH_CRV_DATA* data);

// Moves every pole of data->result_curve except the `count` listed ones.
int SPLNSMTH_smooth_poles(SMOOTH_CRV_DATA* data, const int* fixed_poles, int count);

// Weighted sum of the derivative Gram matrices of the record's terms for its
// result curve: n rows of k = order columns (FFU_destruct_matrix_ff), or null
// when no term has an order of 0 or more, or the curve is refused.
double** SPLNSMTH_energy_matrix(const SMOOTH_CRV_DATA* data);

// Gram matrix of the r-th derivatives of the basis of `degree` on the knots:
// pole_count rows of degree + 1 columns (caller-allocated, cleared here), each
// span integrated exactly by degree + 1 Gauss-Legendre points. A derivative
// above the degree gives a zero matrix and 0.
int SPLNSMTH_derivative_gram_matrix(const double* knots, int knot_count, int pole_count, int degree,
                                    int derivative_order, double** gram);

// Greedy descent on E(P) = P^T A P + b^T P, A the system's band matrix (n rows)
// and b its three right-hand sides. poles and poles_out hold n rows of x, y, z
// (they may be the same array); fixed[i] non-zero holds pole i. Each of the
// `passes` passes makes at most `moves_per_pass` moves (see above).
int SPLNSMTH_greedy_pole_descent(const LINEAR_SYSTEM_INFO* system, const double* poles, const int* fixed,
                                 double max_step, int moves_per_pass, int passes, double* poles_out);

// Decrease of E when pole `pole` alone moves by `displacement`:
// -(b(u).D + 2 D.(A P)(u) + A(u,u)|D|^2). 0 or 2.
int SPLNSMTH_pole_move_gain(const LINEAR_SYSTEM_INFO* system, const double* poles, int pole,
                            const double displacement[3], double* gain);
