// The constrained surface fit: the poles of a B-surface of fixed layout
// (degrees, pole counts, knots in the fit's SRF_LAYOUT_INFO) that approximate
// data points and meet boundary and list constraints, by one equality-
// constrained least-squares solve over the call-backs of the fit's function
// table; the iterative fit that alternates fits with the caller's termination
// and refinement call-backs; and the release of the fit record's sub-records.
//
// Statuses: 0 success, 2 bad input or failure; statuses of the call-backs and
// of the solver are passed on.
#pragma once

#include "calculus/records.h"
#include "numerics/ffm_records.h"

// Call-backs of one fit.
using CNSTR_FIT_setup_fn_t = int (*)(CNSTR_FIT_INFO* fit, BSURF_DATA** surface, SRF_FIT_SYSTEM_INFO** system);
using CNSTR_FIT_apply_fn_t = int (*)(CNSTR_FIT_INFO* fit, double** solution, BSURF_DATA** surface);
using CNSTR_FIT_assess_fn_t = int (*)(BSURF_DATA* surface, CNSTR_FIT_INFO* fit);
using CNSTR_FIT_free_fn_t = void (*)(SRF_FIT_SYSTEM_INFO** system);

// One fit of the surface in *surface (null: a new one of the layout, with the
// fixed poles set, handed to the caller): set-up, solve, apply, assess. 2 for
// a null record, surface pointer or function table.
int CNSTR_FIT_cnstr_srf_fit(CNSTR_FIT_INFO* fit, BSURF_DATA** surface);
// The same with the continuity set-up (the surface must exist).
int CNSTR_FIT_cnstr_srf_fit_for_continuity(CNSTR_FIT_INFO* fit, BSURF_DATA** surface);
// The fit over the given call-backs. The solution handed to `apply` holds all
// x, then all y, then all z values, pole (i, j) at j nu + i within each.
int CNSTR_FIT_constrained_fitting(CNSTR_FIT_INFO* fit, CNSTR_FIT_FUN_INFO* functions, CNSTR_FIT_setup_fn_t setup,
                                  CNSTR_FIT_apply_fn_t apply, CNSTR_FIT_assess_fn_t assess, CNSTR_FIT_free_fn_t free,
                                  BSURF_DATA** surface);

// Fits until the termination call-back sets its stop flag, running the
// discontinuity and refinement call-backs after each fit that does not stop.
// The call-backs receive the address of the working surface. *out always holds
// the surface of the last completed fit (the caller's): a call-back that drops
// the working surface (sets it null so that the next fit starts afresh) leaves
// it alive, and the fit after it frees it when it completes; a failure leaves
// the last completed surface in *out and frees a surface begun since.
// A termination call-back that never stops the fit is cut off after
// CNSTR_FIT_MAX_ITERATIONS fits with status 2.
inline constexpr int CNSTR_FIT_MAX_ITERATIONS = 200;
int CNSTR_FIT_iterative_cnstr_fit(CNSTR_FIT_INFO* fit, ITERATIVE_CNSTR_FIT_CB_INFO* callbacks, BSURF_DATA** out);

// Size call-back of the function table: unknowns (3P coupled, P separate),
// a bandwidth estimate min(P - 1, degree_u + (degree_v + 1) nu + 2) and the
// right-hand-side count. Nothing is written for a null record.
void CNSTR_FIT_ask_srf_fit_system_info(void* system, int* num_unknowns, int* bandwidth, int* num_rhs);

// Allocates the eight sub-records zeroed (host memory) into a record whose
// pointers are null; `extra` stays the creator's. Freed with the destructor.
void CNSTR_FIT_construct_sub_records(CNSTR_FIT_INFO* fit);

// Frees every sub-record and everything they own, and nulls all nine pointers;
// the record itself stays its owner's (a second call does nothing more).
void CNSTR_FIT_destruct_cnstr_fit_info(CNSTR_FIT_INFO* fit);

// The call-backs of the fits.
// Plain set-up: the surface (made when null), the layout (one right-hand side
// when any boundary asks for continuity or a normal, tangent or curvature
// list has items), the weights, the split of the data points, the energy
// weights. Terms are asked for in band storage.
int CNSTR_FIT_setup_fit_system(CNSTR_FIT_INFO* fit, BSURF_DATA** surface, SRF_FIT_SYSTEM_INFO** system);
// Continuity set-up: one right-hand side, no data term, the surface given.
int CNSTR_FIT_setup_continuity_system(CNSTR_FIT_INFO* fit, BSURF_DATA** surface, SRF_FIT_SYSTEM_INFO** system);
// The boundary and interior sets of BNDRY_DATA_INFO from the fit's points
// (within 1e-6 of a knot end), once, whatever the continuity asked (the
// assessment measures positions on them).
int CNSTR_FIT_split_data_points(CNSTR_FIT_INFO* fit);
// Checks the size of the solution (from fitting version 75) and writes it into the poles.
int CNSTR_FIT_apply_solution(CNSTR_FIT_INFO* fit, double** solution, BSURF_DATA** surface);
// 0 when every value of the solution (3P, layout of the apply call-back) is
// at most 100 times the largest coordinate the fit is given: its data points,
// the positions of its constraint lists (fixed poles, surface points, iso
// curves, the reference surface), so that a fit driven by constraints alone
// is bounded too. With none of them (every value 0) no bound applies. Else 2.
int CNSTR_FIT_check_solution_size(CNSTR_FIT_INFO* fit, const double* solution);
// Coordinate c of pole (i, j) from entry c P + j nu + i (weights kept: the
// homogeneous pole is the position times its weight).
int CNSTR_FIT_copy_solution_to_poles(CNSTR_FIT_INFO* fit, const double* solution, BSURF_DATA* surface);
// Interior deviation, then the boundary assessment.
int CNSTR_FIT_assess_fit(BSURF_DATA* surface, CNSTR_FIT_INFO* fit);
// Frees the energy weights and the record, and nulls the pointer (null accepted).
void CNSTR_FIT_free_fit_system(SRF_FIT_SYSTEM_INFO** system);
