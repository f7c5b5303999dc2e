// Preprocessing of the mesh rebuild's curve network: every curve is cut to the
// stretch between the first and last curves of the other array and oriented
// so that rows run from column 0 to column nc - 1 and columns from row 0 to
// row nr - 1, the four boundaries are checked to close into a loop, small gaps
// at the corners are closed, the crossings are tabulated, and at the end the
// interior curves' ends are snapped onto the rebuilt boundaries.
//
// The curves are the rebuild's own copies, changed in place; after a failure
// they may already be trimmed, reversed or moved, and are to be discarded.
// Tolerances of the work record are raised as a side effect: a boundary
// crossing wider than the G0 tolerance (but within the intersection
// tolerance) raises the G0 tolerance, an interior one the interior gap, to the
// intersection tolerance; every later test then works with the raised value.
//
// Statuses: 0; -2 bad input, a failed geometric step, a curve not longer than
// the length tolerance, boundaries that do not close into a loop; 222 a row
// and a column that pass each other further apart than the intersection
// tolerance; 444 (M_RAIL_NETWORK_MISSES_CURVES) a network complete in the
// work record whose curves leave the curves they stand for by more than the
// G0 tolerance somewhere (the refit could not follow them; an interior curve
// by more than its gap), or whose rows and columns part at their recorded
// crossings by more than that: the work record's fit warning is set and its
// max error holds the largest miss (a position one) and where it lies.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"

struct M_RAIL_INFO;

inline constexpr int M_RAIL_NETWORK_MISSES_CURVES = 444;

// Cuts the curve to [pair sorted]: both parameters must lie in the curve's
// range [a, b] (none outside, however close, and no NaN), and one within
// 1e-6 of the range of an end is then that end. With `reverse` the curve runs
// the other way against its neighbours: the piece on the other side of the
// crossing, [a, crossing], is kept and reversed, so that it too starts at the
// crossing and runs in the reference direction. A pair over the whole range,
// or on a closed curve (ends within the length tolerance) a pair at its seam
// (both parameters at one end), cuts nothing (the curve is reversed whole).
// The record is replaced. 0, or -2 with the curve unchanged: a parameter
// outside the range, a piece to keep without length (a pair of one parameter
// elsewhere, or a reversed crossing at the start short of the whole range), a
// failed extraction.
int M_RAIL_trim_crv_to_span(const double pair[2], int reverse, BCURVE_DATA** curve);

// Cuts every row to its span between column 0 and column nc - 1 and every
// column to its span between row 0 and row nr - 1 (against a single curve of
// the other array: from the crossing on, oriented like the first curve),
// raising the work record's tolerances as described above. Every curve then
// runs over [0, 1], the range the rest of the rebuild works on.
int M_RAIL_trim_crvs_to_net(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc, M_RAIL_INFO* info);

// Orients the boundaries into a loop (column 0 and row 0 start at one corner,
// row 0 ends where column nc - 1 starts, ...), reversing curves as needed, and
// reverses interior curves that do not start on row 0 (columns) or column 0
// (rows). Points meet within `g0_tolerance`.
int M_RAIL_orient_crv_net(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc, double g0_tolerance);

// Closes the gap between the end of curve a and the end of curve b (end 1 the
// start, 0 the end): the curve whose end leg points more nearly along the gap
// has its end pole moved along that leg by the gap's component along it
// (outward or inward as the gap lies), keeping the end tangent's direction and
// the pole's weight. A gap across the leg is left as it is.
void M_RAIL_close_corner_gap(BCURVE_DATA* a, int end_a, BCURVE_DATA* b, int end_b);
// The four corners in turn.
void M_RAIL_close_corner_gaps(BCURVE_DATA** rows, int nr, BCURVE_DATA** columns, int nc);

// Trimming, length check, loop orientation and, above fitting version 61, the
// corner gaps.
int M_RAIL_check_crv_net(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, M_RAIL_INFO* info);

// Crossing table of one family: for curve i, entry [i][0][2] its range start,
// [i][j + 1][2] its parameter at the closest approach to other curve j, and
// [i][m + 1][2] its range end (m other curves). A boundary curve (first or
// last) wider apart than *g0 from another raises *g0, an interior one wider
// than *gap raises *gap, to the intersection tolerance; wider than that: 222.
int M_RAIL_intersect_crv_family(CALC_CURVE_struct_s** curves, int count, CALC_CURVE_struct_s** others, int other_count,
                                double intersection_tolerance, double* g0_tolerance, double* interior_gap,
                                double*** table);

// Crossing tables of rows (nr x nc triples, against the interior columns) and
// columns (nc x nr, against the interior rows), then the parameter maps of
// both directions (REBUILD_define_map_to_unify_constr_pars), stored in the
// work record (row_maps, column_maps; host memory, one entry per curve).
int M_RAIL_compute_intersection_params(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, double*** row_table,
                                       double*** column_table, M_RAIL_INFO* info);

// Tangent and curvature continuity of one curve's ends against the walls of
// the sides they lie on: an end whose flag is still 1, whose side asks for
// G1 (order 1) or G2 (order 2) and has a wall is checked, and its flag cleared
// when the asked continuity is not met. The check's failure status is returned.
int M_RAIL_check_crv_end_continuity(BCURVE_DATA* curve, int start_order, int end_order, int start_wall, int end_wall,
                                    int* start_met, int* end_met, const M_RAIL_INFO* info);
// Every column (sides start_sides[1], end_sides[1]), then every row (sides
// start_sides[0], end_sides[0]); flag pairs {start met, end met} per curve,
// which the caller sets to 1 first.
int M_RAIL_check_end_continuity(int nr, BCURVE_DATA** rows, int nc, BCURVE_DATA** columns, double*** row_table,
                                double*** column_table, const int start_sides[2], const int end_sides[2],
                                int (*row_flags)[2], int (*column_flags)[2], const M_RAIL_INFO* info);

// Snaps the final network's ends together: the ends of sides 0 and 2 onto the
// ends of sides 1 and 3, and the ends of every interior curve onto their
// closest points on the boundaries they run between (weights kept).
int M_RAIL_snap_crv_ends_to_boundary(M_RAIL_INFO* info);

// The whole preprocessing: the check of the network (its crossings found once
// and carried on; each family sorted by where it crosses the other, from the
// seam of a closed curve, and every curve turned to run the way the other
// family is ordered, before the first and last curves are taken as
// boundaries; the codes and per-curve fields of the record follow their
// curves), the interior arrays of the work record (every interior curve must
// carry code 33, else -2), the crossing tables, the curves flagged for
// refitting that already cross the other family where the first curve of
// their family does kept as they are (raised to the direction's degree), the
// maps, the feasibility of the curves kept, the end
// continuity against the walls (a cleared end of a curve whose code is not 44
// stores the warning word 333; the run goes on), copies of the boundaries
// (also into the work record), the network rebuild and the final snap of the
// curve ends; last, every refitted final curve is compared with the curve it
// stands for, densely (every span of both), against the G0 tolerance
// (interior curves: the larger of it and the interior gap): 444 when one
// leaves it (a kept curve only gains knots and degree, its ends moved within
// the gaps measured).
// target_degrees may be clipped by the rebuild.
int M_RAIL_crv_net_preprocessor(int nr, BCURVE_DATA** rows, const int* row_codes, int nc, BCURVE_DATA** columns,
                                const int* column_codes, int target_degrees[2], M_RAIL_INFO* info);
