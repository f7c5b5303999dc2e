// Continuity of a rebuilt mesh surface with its walls: the constrained
// surface fit that refits the surface until its sides meet the walls in
// tangent (G1) and curvature (G2) within the tolerances, and the driver that
// alternates fits, measurements and refinements.
//
// The fit's sides are (u start, u end, v start, v end), which are the work
// record's sides 0, 2, 1, 3. Pole (i, j) has i along u (side 1) and j along v
// (side 0). Fit options are the fit's weights w0 .. w16; w6 is the working
// tolerance the driver shrinks after failing iterations, w9 the smoothing
// weight of the change each fit makes (halved after every kept fit, down to a
// hundredth of its start).
//
// Statuses: 0 success; 444 a surface returned that does not meet every side
// (the best one found); 254 a side that misses its level with a remembered
// deviation of exactly 0 (the assessment measured nothing there, so no
// progress can be judged: no surface is returned); -2 bad input or a count
// mismatch; statuses of the assessment and the measurement are passed on.
#pragma once

#include "calculus/records.h"
#include "numerics/ffm_records.h"
#include "surfaces/mesh_rebuild.h"

inline constexpr int M_RAIL_CONTINUITY_WARNING = 444;
inline constexpr int M_RAIL_CONTINUITY_UNMEASURED = 254;
inline constexpr int M_RAIL_MAX_FIT_POLES = 1600;  // larger surfaces are not refitted
inline constexpr int M_RAIL_CONTINUITY_ITERATIONS = 21;

// Call-backs of the driver: the fixed-pole lists (surface, word, fit) and the
// refinement (fit, step, degree-raise flags, maximum degrees, maximum segment
// counts, boundary information, reference, surface).
using M_RAIL_fixed_poles_fn = int (*)(BSURF_DATA* surface, void* word, CNSTR_FIT_INFO* fit);
using M_RAIL_refine_fn = int (*)(CNSTR_FIT_INFO* fit, double step, const int raise_degree[2], const int max_degree[2],
                                 const int max_segments[2], void* boundary_info, BSURF_DATA** reference,
                                 BSURF_DATA** surface);
using M_RAIL_extra_check_fn = int (*)(BSURF_DATA* surface, void* word, int* ok);

// Refits *surface (replaced on 0 and 444; left as it was on any other status,
// 254 among them) until its walled sides meet their continuity orders. On 444
// the work record's max-error fields describe the worst remaining deviation.
int M_RAIL_maintain_surface_continuity(M_RAIL_INFO* info, BSURF_DATA** surface);

// Fills a zeroed fit record (its sub-records allocated here) for the surface.
int M_RAIL_setup_continuity_fit(BSURF_DATA* surface, M_RAIL_INFO* info, CNSTR_FIT_INFO* fit);
// The function table of a continuity fit: the rebuild's set-up operations
// and, as the third term, the fairing of the change from the fit's reference
// surface (the thin-plate energy of S - R, weighted by w9 against the tangent
// term), which decides every pole the tangent term and the held curves leave free.
void M_RAIL_init_continuity_fit_functions(CNSTR_FIT_INFO* fit);
// The boundary data of the fit: per fit side the work record's boundary points
// with the tolerances in rows 21-23 and the surface parameters in rows 0, 1.
int M_RAIL_setup_boundary_fit_data(M_RAIL_INFO* info, CNSTR_FIT_INFO* fit);
// The fit options (weights): 0 0 0 0 1e-8 0 1e-8 1e-9 1e-5 smoothing 0 0 0 0
// 1 1 1; smoothing 1, or 1e-8 from fitting version 90 when a degree exceeds 6.
void M_RAIL_init_fit_options(FIT_WEIGHT_INFO* options, const SRF_LAYOUT_INFO* layout);
// The layout of the fit from the surface (a knot copy is remade only when its
// length changed).
void M_RAIL_describe_fit_surface(const BSURF_DATA* surface, SRF_LAYOUT_INFO* layout);
// The fixed poles of the four boundary curves (2 p0 + 2 p1 - 4, p0 the poles
// of side 0, p1 of side 1), and the flagged interior columns as the first
// family of iso-curve constraints (both families emptied first). 0 or -2.
int M_RAIL_fix_boundary_poles(BCURVE_DATA* const final_boundaries[4], int interior_column_count,
                              BCURVE_DATA* const* interior_columns, const double* interior_column_params,
                              const unsigned char* flags, CNSTR_FIT_INFO* fit);
// Surface parameters of the boundary points: each side's running parameter and
// the start or end knot of the other direction.
int M_RAIL_set_boundary_point_params(const BSURF_DATA* surface, SRF_BNDRY_INFO* boundary);

// Fixed-pole lists: the boundary poles; with continuity the pole rows beside
// the asking sides (their two end poles each way kept free), the twist poles
// and, from version 50 without iso-curve constraints, the inner poles.
int M_RAIL_fixed_boundary_poles_cb(BSURF_DATA* surface, void* word, CNSTR_FIT_INFO* fit);
int M_RAIL_fixed_continuity_poles_cb(BSURF_DATA* surface, void* word, CNSTR_FIT_INFO* fit);

// -2 when the surface has more than M_RAIL_MAX_FIT_POLES poles, else 0.
int M_RAIL_too_many_poles(const CNSTR_FIT_INFO* fit);
void M_RAIL_copy_assessment(CNSTR_FIT_DISCONT_INFO* to, const CNSTR_FIT_DISCONT_INFO* from);

// One continuity fit: a G1 fit while a side misses G1, else a G2 fit while a
// side of order 2 misses G2, else nothing (0).
int M_RAIL_continuity_fit_step(M_RAIL_fixed_poles_fn fixed_cb, void* fixed_word, M_RAIL_fixed_poles_fn continuity_cb,
                               void* continuity_word, BSURF_DATA* reference, CNSTR_FIT_INFO* fit, BSURF_DATA** surface);
// The driver. *surface is replaced by the result (the best surface saved when
// the targets are not all met: 444; on 254 it holds the last fit).
// extra_check may be null.
int M_RAIL_continuity_fit_loop(M_RAIL_fixed_poles_fn fixed_cb, void* fixed_word, M_RAIL_fixed_poles_fn continuity_cb,
                               void* continuity_word, M_RAIL_refine_fn refine, SRF_BNDRY_INFO* boundary,
                               M_RAIL_extra_check_fn extra_check, void* extra_word, CNSTR_FIT_INFO* fit,
                               const int raise_degree[2], const int max_degree[2], const int max_segments[2],
                               BSURF_DATA** surface);
// Corner checks (their words in the boundary record's twist flags), enough
// poles across the sides for them (degree raise or span-centre knots), and the
// fit's layout and iso-curve constraints refreshed from the surface.
int M_RAIL_measure_side_continuity(BSURF_DATA** surface, const int raise_degree[2], const int max_degree[2],
                                   const int max_segments[2], CNSTR_FIT_INFO* fit);
