// The constrained surface-fit problem of the mesh rebuild's curve network: the
// curves of a direction flagged for refitting are fitted as one B-surface
// whose iso-curves are those curves, held by the curves kept, the boundary
// points (with their walls' data), the crossings and the end conditions.
//
// Terms as in mesh_rebuild.h. Surface parameters: u runs along the rows
// (across the columns), v along the columns; a column sits at u = its
// position, a row at v = its position. Curves run over [0, 1] (the
// preprocessing maps them so); crossing tables hold the curves' own
// parameters, which are turned into fractions of each curve's range wherever
// the rebuild's curve call-back reads fractions.
//
// Statuses: 0; -2 bad input or a failed evaluation.
#pragma once

#include <cstdint>

#include "calculus/fit_records.h"
#include "calculus/records.h"
#include "numerics/ffm_records.h"

struct M_RAIL_INFO;
struct CNSTR_FIT_INFO;
struct DATA_PNT_LINK_LIST;

// The problem's own record (its `extra` sub-record): the fit's split record.
using M_RAIL_SPLIT_INFO = CNSTR_FIT_SPLIT_INFO;

// Fit weights of the network problem, in the fit's order (w0 .. w16).
inline constexpr double M_RAIL_FIT_WEIGHTS[17] = {0,   0, 1e-9, 2e-9, 1e-9, 0,   1e-9, 1e-9, 1e-5,
                                                  1.0, 0, 0,    0,    0,    1.0, 1.0,  1.0};

// The whole problem into *problem (every sub-record allocated here; the
// record itself is the caller's, freed with CNSTR_FIT_destruct_cnstr_fit_info
// after its split problems). Index 0 of the per-direction arrays is the rows,
// 1 the columns: flag words (closure of the first copy), target degrees, pole
// counts and common knot vectors (evaluator memory, copied). row_table holds
// the rows' crossing parameters ([i][j][2], row i at column j), column_table
// the columns' ([j][i][2]); flag pairs are {start met, end met} per curve.
// The boundary points come from the work record's boundary information; the
// interior positions from its interior parameters. -2 on bad input, with the
// sub-records made so far left for the destructor.
int M_RAIL_setup_cnstr_fit_info(const int flag_words[2], const int degrees[2], const int pole_counts[2],
                                const int knot_counts[2], double* const knot_vectors[2], BCURVE_DATA** row_copies,
                                int (*row_flags)[2], double*** row_table, BCURVE_DATA** column_copies,
                                int (*column_flags)[2], double*** column_table, M_RAIL_INFO* info,
                                CNSTR_FIT_INFO* problem);

// The parts, in the order the set-up runs them.
int M_RAIL_setup_fit_knots(const int flag_words[2], const int degrees[2], const int pole_counts[2],
                           const int knot_counts[2], double* const knot_vectors[2], CNSTR_FIT_INFO* problem);
// Data-point sets of the four boundary slots (fit order: column 0, column
// nc - 1, row 0, row nr - 1), the interior set (the samples of the flagged
// interior curves without their ends) and the all-points set (each corner
// once). Every point: 24 value rows (the boundary point's rows, tolerances
// G0, G1, G2 in 21 .. 23) and 5 parameter rows (u, v, the curve's own
// parameter, two carried values).
int M_RAIL_setup_fit_bndry_points(const M_RAIL_INFO* info, CNSTR_FIT_INFO* problem);
// Copies of the columns (u-constant) and rows, their positions, a fixed flag
// (1: kept) and their end flag pairs.
int M_RAIL_setup_fit_crv_info(BCURVE_DATA** row_copies, int (*row_flags)[2], BCURVE_DATA** column_copies,
                              int (*column_flags)[2], const M_RAIL_INFO* info, CNSTR_FIT_INFO* problem);
// Kept curves as iso-curves, the four corner poles, points at the interior
// curves' ends and crossings, tangent planes of the walls at the corners and
// (below fitting version 75) at interior curve ends, and end derivatives of
// flagged curves. Needs the curve sub-record.
int M_RAIL_setup_fit_constraints(double*** row_table, double*** column_table, const M_RAIL_INFO* info,
                                 CNSTR_FIT_INFO* problem);
void M_RAIL_init_fit_weights(CNSTR_FIT_INFO* problem);
void M_RAIL_init_fit_functions(CNSTR_FIT_INFO* problem);

// Node of the boundary information's point list of `side` that lies at
// crossing `index` of that side (0 its start, count + 1 its end, k the k-th
// crossing with an interior curve), or null.
DATA_PNT_LINK_LIST* M_RAIL_bndry_crossing_node(const M_RAIL_INFO* info, int side, int index);

// --- Refit of the flagged curves -------------------------------------------------
//
// The flagged columns, with the two boundary columns, are fitted as one
// surface whose u-constant iso-curves are the columns (degree 1 across them,
// through the polylines of their end points); the rows likewise. The fitted
// surfaces are cut back into curves at the curves' positions, so that all
// columns share one knot vector, and all rows another.

// Fit parameters of one side's boundary points (into each node's `par`): the
// node's own curve parameter with a map of order below 3, the common
// parameter located on a map of higher order, chord-length parameters over
// [0, 1] without a map. The side's crossing nodes (kind 1) set
// *interior_count when it is below 1, otherwise must equal it; an empty
// *interior_params (host memory) receives their fit parameters. -2: a null
// list, a point count other than the list's, a parameter not located on the
// map, a crossing count other than the interior count.
int M_RAIL_param_bndry_points(int point_count, BCURVE_DATA* map, DATA_PNT_LINK_LIST* list, int* interior_count,
                              double** interior_params);

// A degree-1 curve through `count` points (3 doubles each) at the given
// increasing parameters: knots p0, p0, p1, ..., p(count-1), p(count-1).
int M_RAIL_make_polyline_crv(int count, const double* points, const double* params, BCURVE_DATA** out);

// Splits a set-up problem into the column problem and the row problem (into
// its M_RAIL_SPLIT_INFO, mode 1). Each keeps the knots along its own curves
// and is of degree 1 across them, held by its own kept curves and the two
// polylines of its curves' ends, its corner poles (indices across mapped onto
// its pole count), the crossing points on none of its held curves, its kind of
// end derivative, and the walls' tangent planes at the ends of its own curves
// (a tangent plane elsewhere would hold a derivative across, which a degree-1
// direction cannot follow). Continuity is asked only along the boundaries its
// curves end on, for the same reason.
int M_RAIL_split_cnstr_fit_info(CNSTR_FIT_INFO* problem);

// The final curves: from a column surface (surfaces[0], may be null) the
// boundary columns at its first and last u knot and the interior columns at
// the interior column parameters (taken into the work record from its
// boundary information); without one, copies of the column copies. Rows alike
// from surfaces[1]. Replaces the work record's final boundaries and interior
// curves.
int M_RAIL_extract_net_crvs(BSURF_DATA* const surfaces[2], int split_mode, BCURVE_DATA** row_copies,
                            BCURVE_DATA** column_copies, M_RAIL_INFO* info);

// Refits the flagged curves (arguments as M_RAIL_setup_cnstr_fit_info's):
// the boundary points' parameters, the problem and its split, the column and
// row fits (each run only when one of its curves is flagged) and the
// extraction. A fit ending with 444 sets the work record's fit warning and
// its worst deviation and counts as success; other statuses are returned.
int M_RAIL_refit_flagged_crvs(int degrees[2], int pole_counts[2], int knot_counts[2], double* knot_vectors[2],
                              BCURVE_DATA** row_copies, int (*row_flags)[2], double*** row_table,
                              BCURVE_DATA** column_copies, int (*column_flags)[2], double*** column_table,
                              M_RAIL_INFO* info);
