// The surface rebuild: a B-surface refitted to boundary curves and walls with
// position, tangent (G1) or curvature (G2) continuity by repeated constrained
// surface fits (numerics/cnstr_fit.h). This header holds the fit's call-backs
// that the rebuild installs: the least-squares terms (data points, cross-
// boundary tangents and curvatures, the smoothness energy) and the constraint
// rows (fixed poles, iso curves, surface points, tangent planes, tangent
// directions, parameter derivatives, corner rows, boundary curvatures, corner
// twists), and the tangent coordinates of a vector on a surface or a wall.
//
// Statuses: 0 success, -2 failure; statuses of the services called are passed on.
// The problem record of every call-back is the fit's SRF_FIT_SYSTEM_INFO
// (numerics/ffm_records.h), whose comment gives the unknowns' layouts.
#pragma once

#include "calculus/surface.h"
#include "numerics/ffm_records.h"

// --- Least-squares terms ------------------------------------------------------

// The smoothness energy of the current surface (the modelling library's
// thin-plate matrix under the record's energy weights), in full storage or,
// with `banded`, in band storage; of a curve fit (fit_kind 0) the same energy
// along the current curve, k x pole count unknowns (k 3 coupled, 1 separate)
// in full storage. A system already in the pointer must have that shape and
// gets the energy added; one made here is handed over. On failure a system
// made here is freed and the pointer cleared; a caller's system stays the
// caller's.
int REBUILD_setup_deriv_energy_matrix(void* problem, LINEAR_SYSTEM_INFO** system);

// The data-point term (data_weight > 0), the cross-boundary tangent term
// (g1_weight > 0, boundaries of level 1 or more) and the cross-boundary
// curvature term (g2_weight > 0, level 2), each added when its weight is
// positive. Full storage writes both triangles; band storage (`banded`, with
// the coupled layout interleaved) the upper band, and a coupling outside the
// band fails the term. Failure rules as the smoothness energy.
int REBUILD_setup_banded_ls_matrix(void* problem, LINEAR_SYSTEM_INFO** system);

// --- Constraint rows ------------------------------------------------------------

// The constraint call-back: counts and fills the rows of every kind the fit
// asks for, fixing rows last (n_fix of them). With no row at all the output is
// left as it was and the status is 0.
int REBUILD_setup_constraint_matrix(void* problem, LINEAR_SYSTEM_INFO** system, int* n_fix);

// Least-squares coordinates (a, b) of `vector` in the tangent basis (Su, Sv):
// of `surface` at (u, v) when given, else of the wall body at the point
// nearest `point`. -2 for missing input or a failed wall evaluation; a
// failed 2 x 2 solve sets a = b = 0 and returns the solver's status.
int REBUILD_tangent_coords(SURF* surface, double u, double v, int wall, const double* point, const double* vector,
                           double* a, double* b);

// The corner data points of a boundary's set: the indices of the points at
// its first and its second corner (both parameters within 1e-6). A corner not
// found gives -1 (the callers then treat the corner as having no data).
void REBUILD_find_corner_points(int family, int side, const double first_knots[2], const double last_knots[2],
                                const DATA_POINT_INFO* points, int* first_index, int* second_index);

// --- The rebuild driver ---------------------------------------------------------
//
// The rebuild repeats the constrained surface fit: each iteration fits, the
// termination call-back decides whether to stop, to grow the layout in the
// direction whose targets failed, or to run a curvature phase, and the knot
// call-backs give the layout knot vectors for its new pole counts (common
// vectors over the curves' data first, single knots where the assessment found
// the largest deviation later). Direction 0 of the data-point sets belongs to
// the curves of constant u (fitted along v), direction 1 to those of constant v.
// Statuses: 0 targets met, 444 targets unmet when layout growth was exhausted
// or the iteration limit was reached (the output then holds the last surface),
// 99 (knot call-backs) nothing to change, -2 failure.

inline constexpr int REBUILD_TARGETS_UNMET = 444;
inline constexpr int REBUILD_NOTHING_CHANGED = 99;

// The knot update: common knot vectors over the data-point sets, or (local)
// single knots where the assessment found the worst deviation.
struct REBUILD_KNOT_UPDATE_INFO {
    std::int32_t local_insert;
    double gap;                  // nearest a new knot may come to another
    BSURF_DATA* insert_surface;  // null in the rebuild: knots go into the layout
    std::int32_t num_sets[2];
    DATA_POINT_INFO** sets[2];        // the caller's
    DATA_POINT_INFO** set_copies[2];  // the driver's (receive repair points)
    std::int32_t few_first_sets;      // fewer than 3 sets in direction 0: interior misses refine u
};

struct REBUILD_KNOT_INSERT_INFO {
    std::int32_t refine[2];  // u, v flagged by the last call
    std::int32_t raise_degree[2];
    std::int32_t max_degree[2];
    std::int32_t max_spans[2];
    std::int32_t max_iterations;
    std::int32_t call_counter;  // from 1; local insertion after the third call
    std::int32_t common_only;   // local insertion found nothing once: common vectors only
    double gap_factor;
    double gap_late;
    double gap_early;
    REBUILD_KNOT_UPDATE_INFO* update;
};

// Phase states: wanted, active, done.
struct REBUILD_PHASE_STATE {
    std::int32_t wanted;
    std::int32_t active;
    std::int32_t done;
};

struct REBUILD_TERMINATION_INFO {
    std::int32_t raise_degree[2];
    std::int32_t max_degree[2];
    std::int32_t max_spans[2];
    std::int32_t max_iterations;
    std::int32_t end_phase_fits;
    std::int32_t max_end_phase_fits;
    std::int32_t inner_phase_fits;
    std::int32_t max_inner_phase_fits;
    REBUILD_PHASE_STATE end_phase;
    REBUILD_PHASE_STATE inner_phase;
    std::int32_t reset_targets;
    std::int32_t few_first_sets;
    std::int32_t num_saved[2];
    BCURVE_DATA** saved[2];     // the iso-curve targets as given, owned by the driver
    BSURF_DATA* saved_surface;  // the fall-back of an active phase, owned by this record
    BSURF_DATA** result;        // the caller's output
};

// Rebuilds the surface of `fit` (see above). The fit record keeps the final
// layout and lists; the caller's sets stay the caller's.
int REBUILD_rebuild_by_cnstr_srf_fit(CNSTR_FIT_INFO* fit, const int n_sets[2], DATA_POINT_INFO** sets[2],
                                     const int raise_degree[2], const int max_degree[2], const int max_spans[2],
                                     int continuity_option, BSURF_DATA** out);
// Raises the layout's degrees and pole counts until the first and last set of
// each direction are refitted within their position tolerances (value row
// 21). A set too small for the next pole count ends its direction's raises.
int REBUILD_estimate_srf_complexity(const int n_sets[2], DATA_POINT_INFO** sets[2], const int raise_degree[2],
                                    const int max_degree[2], const int max_spans[2], CNSTR_FIT_INFO* fit);
// Copies of the iso-curve targets and of every set (freed by the driver).
void REBUILD_save_fit_targets(CNSTR_FIT_INFO* fit, int saved_counts[2], BCURVE_DATA** saved[2], const int n_sets[2],
                              DATA_POINT_INFO** sets[2], DATA_POINT_INFO** copies[2]);
// End-curve and inner-curve phases wanted: only with continuity option 1 on a
// surface open in u and v (see the termination).
void REBUILD_select_refinement_phases(CNSTR_FIT_INFO* fit, int continuity_option, int* end_phase, int* inner_phase);

// --- Termination and refinement phases ----------------------------------------------

// The termination call-back (data: REBUILD_TERMINATION_INFO). A surface it
// drops to start the next fit afresh stays alive in the iterative fit's output
// until that fit completes; an abandoned phase puts its saved surface into the
// output and frees the current one.
int REBUILD_termination_for_rebuild(void* data, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO* fit, int* stop);
// Curvature targets cleared; a non-empty fixed-pole list becomes the four
// corner poles at the midpoints of the boundary curves' meeting ends.
int REBUILD_reset_corner_targets(BSURF_DATA** surface, CNSTR_FIT_INFO* fit);
// The phases' fixed poles and curvature targets at the ends of the first and
// last curves (end phase) or of the curves between (inner phase).
int REBUILD_setup_end_phase(BSURF_DATA** surface, CNSTR_FIT_INFO* fit);
int REBUILD_setup_inner_phase(BSURF_DATA** surface, CNSTR_FIT_INFO* fit);
// Knot vectors whose end groups hold fewer than degree + 1 knots are clamped
// (each end group counted on its own).
void REBUILD_clamp_layout_knots(SRF_LAYOUT_INFO* layout);
// The wall's unit normal and normal curvature at a boundary point of the fit,
// in the direction of the surface's first pole leg across that boundary
// (kind 1: a boundary of constant v, kind 2: of constant u). A point without
// wall data gives curvature 0.
int REBUILD_wall_normal_curvature(double u, double v, int kind, BSURF_DATA* surface, CNSTR_FIT_INFO* fit,
                                  double normal[3], double* curvature);

// --- Knot insertion -----------------------------------------------------------------

int REBUILD_knot_insert_for_rebuild(void* data, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO* fit);
// Gives the iso-curve targets the layout's knots and keeps the corner poles
// (when the fixed list starts with them) on the corners of the grown layout.
int REBUILD_add_knots_to_iso_crvs(void* data, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO* fit);
int REBUILD_update_knot_vectors(REBUILD_KNOT_UPDATE_INFO* update, BSURF_DATA** surface, CNSTR_FIT_INFO* fit);
// One knot per failing boundary (at its largest deviation), or per direction
// at the worst interior point; 0 when a knot was inserted, 99 when none.
// Knots go into the layout (and the current surface), or with an insert
// surface into it; the boundary point lists of `bndry_info` (SRF_BNDRY_INFO)
// are refined at a new knot on an insert surface.
int REBUILD_srf_knot_insertion_max_discont(CNSTR_FIT_INFO* fit, double gap, void* bndry_info,
                                           BSURF_DATA* insert_surface, BSURF_DATA* current_surface);
int REBUILD_srf_knot_insertion_max_data_dev(CNSTR_FIT_INFO* fit, double gap, void* bndry_info,
                                            BSURF_DATA* insert_surface, BSURF_DATA* current_surface);
// One knot of direction `direction` (0 u, 1 v) near `knot`, moved and kept a
// gap from the knots of its span as above, with the same bookkeeping; 0 when
// inserted, 99 when no place was found.
int REBUILD_srf_insert_knot(CNSTR_FIT_INFO* fit, int direction, double knot, double gap, void* bndry_info,
                            BSURF_DATA* insert_surface, BSURF_DATA* current_surface);
// The continuity call-back of the mesh-surface code: single-span directions
// whose boundaries fail are raised a degree (the surface, the second surface
// when given, and the layout), the others get knots as above with the
// surface as insert surface and the second as current surface. 0 when
// anything changed (also when a later direction cannot be raised), 99 when
// nothing did.
int REBUILD_srf_complexity_elevation(CNSTR_FIT_INFO* fit, double gap, const int raise_degree[2],
                                     const int max_degree[2], const int max_spans[2], void* bndry_info,
                                     BSURF_DATA** surface, BSURF_DATA** second);
// Moves a candidate knot away from its span's ends (to `fraction` of the span,
// then its middle, then the middle of the widest span).
void REBUILD_adjust_knot_location(double* knot, double* lo, double* hi, double gap, double fraction, int first_span,
                                  int span_count, const double* knots);
