// Boundary data of the surface rebuild: the point lists sampled along the
// boundary curves (with the walls' positions, normals and derivatives where a
// curve lies on its wall), the evaluation call-back of boundary curves, the
// feasibility review of the curves kept, the maps that unify the parameters
// at which the curves of one direction meet the cross curves, the continuity
// check of a curve against its wall, and the refinement of a side's list at
// a new surface knot with the matching update of the fit's data points.
//
// Statuses: 0 success, -2 bad input or a failed geometric step; statuses of
// the services called are passed on. Nothing is raised.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/near_point.h"
#include "calculus/seg_prof.h"
#include "calculus/records.h"
#include "numerics/ffm_records.h"

// Evaluation call-back of the boundary construction: (curve, parameter
// in/out, count, derivative order, position out, derivatives out (3 per
// order, may be null for order 0), status out).
using REBUILD_eval_crv_fn = void (*)(void* curve, double* parameter, int count, int order, double position[3],
                                     double* derivatives, int* status);

// The rebuild's call-back over an evaluator curve (CALC_CURVE_struct_s*):
// the parameter is normalised onto the curve's range ([0, 1] for start to
// start + span) and replaced in place by the curve's own parameter; the
// derivatives are with respect to the curve's own parameter. A count other
// than 1 sets -2 and touches nothing else; a failed evaluation sets its
// status (the outputs are then zero).
void REBUILD_eval_crv_cb(void* curve, double* parameter, int count, int order, double position[3], double* derivatives,
                         int* status);

// Sample parameters of a curve, normalised onto its range and ascending, as
// the rebuild and the curve refits sample curves: a chord deviation of 0.1, a
// turn of 3 degrees and a step of 0.0133333 of the arc length, at most 100.
// *params is host memory (SM_free) with *count values. The status of the arc
// length or the sampling (nothing allocated then).
int REBUILD_sample_crv(CALC_CURVE_struct_s* curve, int* count, double** params);

// A new node of a boundary point list at the normalised curve parameter
// `parameter`, linked between `prev` and `next` (either may be null): a plain
// point (3 value rows; parameter rows 0, 0, parameter) without a wall, a wall
// data point (24 value rows, 5 parameter rows) with one. With a segment
// profile of the curve on its wall (null: the whole wall body) the wall is
// the surface of the segment that holds the curve's own parameter there (the
// one the call-back answers). Kind -1 makes no node (*node null, 0). A failed
// curve or wall evaluation returns its status with nothing allocated or
// linked.
int REBUILD_construct_a_pnt(void* curve, double parameter, REBUILD_eval_crv_fn eval, int wall,
                            const BSRF_seg_prof_t* profile, int kind, DATA_PNT_LINK_LIST* prev,
                            DATA_PNT_LINK_LIST** node, DATA_PNT_LINK_LIST* next);

// The point list of one curve: the samples (kind 0) and the constraint
// parameters (kind 1), normalised, sorted and thinned (of two within 1e-6 a
// constraint parameter survives a sample, the lower of two constraints
// survives). *count receives the number of nodes made, also when a point fails
// (the nodes made so far stay linked from *head, for the destructor).
int REBUILD_construct_pnt_list_from_crv(void* curve, const double* samples, int* count, int constraint_count,
                                        const double* constraints, REBUILD_eval_crv_fn eval, int wall,
                                        const BSRF_seg_prof_t* profile, DATA_PNT_LINK_LIST** head);

// The boundary record of `count` curves (null entries are absent curves):
// copies of the curves and their point lists, sampled by chord, angle and
// arc-length step. walls and profiles (one segment profile or null per
// curve) may be null. On a failure after the
// record is made it stays in *out for REBUILD_destruct_srf_bndry_info.
int REBUILD_construct_srf_bndry_info(BCURVE_DATA** curves, int count, const int* constraint_counts,
                                     double** constraints, REBUILD_eval_crv_fn eval, const int* walls,
                                     BSRF_seg_prof_t* const* profiles, SRF_BNDRY_INFO** out);

// Frees everything the record holds (not the record); null is ignored.
void REBUILD_destruct_srf_bndry_info(SRF_BNDRY_INFO* info);

// -2 when a curve that will not be refit (flag false) has an end weight other
// than 1 (beyond the number tolerance); the second set is examined first.
int REBUILD_review_rebuild_feasibility(int count1, BCURVE_DATA** curves1, const bool* refit1, int count2,
                                       BCURVE_DATA** curves2, const bool* refit2);

// The maps of one direction's curves from the common parameter [0, 1] to each
// curve's own parameter (x) at its index (y): node_params[k][j][2] is curve
// k's own parameter at its start (j = 0), at the j-th interior cross curve and
// at its end (j = n + 1). Linear maps where the curves meet the cross curves
// at common parameters; fitted monotone maps where flagged curves differ.
int REBUILD_define_map_to_unify_constr_pars(CALC_CURVE_struct_s** curves, int count, const bool* refit,
                                            const int* codes, int n, double*** node_params, BCURVE_DATA** maps);

// The fitted maps (at most three fits, the fairing raised each time, until
// every map's pole x coordinates increase); -2 with all maps null otherwise.
int REBUILD_fit_maps_to_unify_constr_pars(CALC_CURVE_struct_s** curves, int count, const bool* refit, const int* codes,
                                          int n, double*** node_params, BCURVE_DATA** maps);

// Position, tangent and curvature continuity of a curve against its wall at a
// parameter: checks[3] ask for each, tolerances are a distance, an angle in
// degrees and a curvature difference (relative when `relative`). Off the wall
// G1 and G2 count as met with measure 0. A G2 measure of -1: the curvatures
// point to opposite sides.
int REBUILD_check_crv_wall_continuity(BCURVE_DATA* curve, double parameter, int wall, const int checks[3], int relative,
                                      const double tolerances[3], int met[3], double measures[3]);

// After the knot interval [a, b] of the side's running parameter was refined
// in `surface`, inserts boundary points at a and b where they fall strictly
// between two nodes of the side's list, and the matching points into the fit's
// data (when `fit` is given).
int REBUILD_refine_bndry_pnt_list(BSURF_DATA* surface, int side, double a, double b, SRF_BNDRY_INFO* info,
                                  CNSTR_FIT_INFO* fit);

// The new boundary nodes (flags[k] set for values[k]) as points of the fit's
// full set and of its side set. -2, with both sets unchanged, when the new
// points cannot all be placed between points of the side.
int REBUILD_insert_bndry_pnts_into_fit(int side, const double values[2], const int flags[2],
                                       DATA_PNT_LINK_LIST* const nodes[2], CNSTR_FIT_INFO* fit);
