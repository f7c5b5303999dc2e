// Stages of the mesh rebuild's network rebuild: point samples of the curves to
// be refitted, the kink knots of their control polygons, and the pole counts
// and knot vectors each direction needs. Curves run over [0, 1] here (the
// preprocessing maps them so).
//
// Statuses: 0; -2 bad input or a failed geometric step; 111 a direction whose
// degree mode 2 needs more segments than its maximum allows.
#pragma once

#include "calculus/fit_records.h"
#include "calculus/records.h"

struct M_RAIL_INFO;

// Keeps the first parameter and each further one more than 1e-6 from the
// input value before it; the array (host memory) is replaced by a shorter one
// when any are dropped.
void M_RAIL_remove_duplicate_params(int* count, double** params);

// Common parameters (of the map's own range) at which a parameter map of
// order above 2 reaches each of `count` own parameters of its curve: the
// map's x is the own parameter, so its arc length from its start is the own
// parameter's distance from the map's first x. Each search starts from the
// result before it. -2 when one is not located (its squared correction above
// FFU_ARCLENGTH_CONVERGED2, numerics/ffu_sampling.h).
int M_RAIL_locate_on_map(BCURVE_DATA* map, int count, const double* own, double* common);

// Samples of a curve for its refit: at most 100 points by chord (0.1), turn (3
// degrees) and arc-length step (1/75 of the length), near duplicates dropped;
// coordinates x, y, z; parameter rows: 0 the fit parameter, 1 the unified
// parameter (the same), 2 the curve's own parameter. The fit parameter is the
// chord-length parameter over [0, 1] without a map; with a map of order above
// 2 the common parameter at which the map reaches the sample's own parameter
// (the map's x is the own parameter, so its arc length from its start is the
// own parameter's distance from the map's first); with a linear map the own
// parameter itself. *out is new (FFU_destruct_data_point_info).
int M_RAIL_sample_crv(BCURVE_DATA* curve, int coordinate_count, int parameter_count, BCURVE_DATA* map,
                      DATA_POINT_INFO** out);

// Kink knots of the curves to be refitted, per direction (index 0 rows, 1
// columns): a knot of multiplicity degree where the control polygon turns by
// 5 degrees or more (a cusp, where it turns back, included) becomes a knot of
// multiplicity `degrees[d]` of the direction's target degree. counts[d] and
// vectors[d] receive the full knot vector over the first curve's range
// (evaluator memory), or 0 and null when there is no kink.
int M_RAIL_collect_kink_knots(int nr, BCURVE_DATA** rows, const unsigned char* row_flags, int nc, BCURVE_DATA** columns,
                              const unsigned char* column_flags, const int degrees[2], int counts[2],
                              double* vectors[2]);

// Pole count and knot vector per direction (index 0 rows, 1 columns): enough
// poles for every crossing and end condition, more where a boundary map needs
// room for continuity, at least the curves kept (which are first raised to the
// direction's degree where below it and made compatible among themselves, in
// place) merged with the kink knots. Degree
// mode 2 clips the degree to its maximum (written back to degrees). copies
// receive copies of the rows and columns. knot_vectors[d] is evaluator memory
// (null with knot_counts[d] 0 when neither kept curves nor kinks give one).
int M_RAIL_determine_pole_counts(int degrees[2], BCURVE_DATA** rows, BCURVE_DATA** columns, M_RAIL_INFO* info,
                                 int pole_counts[2], int knot_counts[2], double* knot_vectors[2],
                                 BCURVE_DATA** row_copies, BCURVE_DATA** column_copies);

// The network rebuild: the boundary information (the crossings along each
// side as constraint points, the walls' data where a side has one), samples
// of the flagged interior curves, pole counts and common knots per direction,
// the final curves (copies, or refitted through M_RAIL_refit_flagged_crvs
// when any curve is flagged) in the work record, and finally one knot vector
// for all rows and one for all columns: the first curve of a direction gets
// span-centre knots up to the direction's pole count, then every curve of the
// direction is made compatible with it (always, also when no knot was
// needed, so that refitted and copied curves end on the same knots).
// row_table holds the rows' crossing parameters ([i][j][2]), column_table
// the columns'; flag pairs {start met, end met}; the parameter maps are the
// work record's (row_maps, column_maps; null: none); boundary copies in side order. degrees may be clipped
// (degree mode 2). The work record keeps the boundary information, the final
// curves and the interior parameters; the samples live only during the call.
// From fitting version 60 each side curve with a wall is split into segments
// on the wall's faces (BSRF_seg_prof_on_faces, at 0.1 of the G0 tolerance,
// else at the G0 tolerance), so that its wall points come from the face under
// each piece; a side whose curve strays farther is evaluated on its whole
// wall body. The segments live only during the call.
int M_RAIL_rebuild_crv_net(int nr, BCURVE_DATA** rows, int (*row_flags)[2], double*** row_table, int nc,
                           BCURVE_DATA** columns, int (*column_flags)[2], double*** column_table,
                           BCURVE_DATA* const boundary_copies[4], int degrees[2], int pole_counts[2],
                           M_RAIL_INFO* info);
