// Work containers of the freeform numerics: row-pointer matrices, three-index
// arrays, the linear-system record the solvers read and write, the data-point
// record of the fits, a knot-vector copy and the heap sorts. Every numerical
// routine of the subsystem builds and frees these only through the functions here.
#pragma once

#include <cstdint>

#include "calculus/fit_records.h"

// LINEAR_SYSTEM_INFO and DATA_POINT_INFO are defined with the evaluator
// library, whose constrained curve fit reads them (calculus/fit_records.h).

// Row-pointer matrix of doubles: one pointer per row over one zeroed block of
// rows x columns; row i points at element i x columns. Null when memory runs out.
double** FFU_construct_matrix_ff(int rows, int columns);
// Frees a matrix made by the constructors here (null accepted).
void FFU_destruct_matrix_ff(double** matrix);

// Row-pointer matrix of 32-bit ints, laid out as the double matrix.
std::int32_t** FFU_construct_matrix_int(int rows, int columns);
// The same in the host's persistent pool; freed by FFU_destruct_matrix_int.
std::int32_t** FFU_construct_matrix_int_persistent(int rows, int columns);
// Frees an int matrix (null accepted).
void FFU_destruct_matrix_int(std::int32_t** matrix);

// Three-index array planes x rows x columns: [p][i] points at element
// (p x rows + i) x columns of one zeroed block. Null when memory runs out.
double*** FFU_construct_3dim_matrix_ff(int planes, int rows, int columns);
// Frees a three-index array made by FFU_construct_3dim_matrix_ff (not null).
void FFU_destruct_3dim_matrix_ff(int planes, double*** array);

// New zeroed system, or null when a count is below 1 or memory runs out.
LINEAR_SYSTEM_INFO* FFU_construct_linear_system(int rows, int columns, int num_rhs);
// Frees the system with its matrices: 2 for null, else 0.
int FFU_destruct_linear_system(LINEAR_SYSTEM_INFO* system);

// New zeroed data-point record with every flag 1, or null when a count is below 1.
DATA_POINT_INFO* FFU_construct_data_point_info(int num_coords, int num_params, int num_points);
// Deep copy; null for null.
DATA_POINT_INFO* FFU_copy_data_point_info(const DATA_POINT_INFO* source);
// Frees each non-null record of the array; the array and its entries are left
// as they are (the caller owns the array). A null array does nothing.
void FFU_destruct_data_point_info(int n, DATA_POINT_INFO** records);

// Copy of n knots in evaluator memory (released with evfree); null for null knots.
double* FFU_copy_a_knot_vector(int n, const double* knots);

// Heap sort of n doubles, ascending.
void FFU_heap_sort(int n, double* values);
// Fills index with 0 .. n-1 ordered so that values[index[0]] <= values[index[1]] ...;
// the values do not move.
void FFU_heap_sort_with_indexing(int n, const double* values, int* index);
// Heap sort of n doubles, ascending, moving each companion int with its double.
void FFU_heap_sort_double_int(int n, double* values, int* companions);

// ---------------------------------------------------------------------------
// Call-backs of the constrained least-squares driver; each gets the problem
// data first.

// Writes the unknown count, a bandwidth estimate and the right-hand-side count.
using FFM_size_cb_t = void (*)(void* data, int* num_unknowns, int* bandwidth, int* num_rhs);
// Creates a least-squares term of n rows with the driver's right-hand-side
// count and hands it over through the system pointer (the driver passes it
// null; a system already there is added to instead): n x n, or in upper band
// storage (fewer than n columns, the bandwidth), which the driver sums and
// solves as a band.
using FFM_term_cb_t = int (*)(void* data, LINEAR_SYSTEM_INFO** system);
// Creates the constraint system (or leaves it null) and writes n_fix, the
// number of fixing rows at its bottom.
using FFM_cnstr_cb_t = int (*)(void* data, LINEAR_SYSTEM_INFO** system, int* n_fix);

// ---------------------------------------------------------------------------
// Constrained surface fit records. The creator (the mesh-surface code or the
// surface rebuild) allocates a CNSTR_FIT_INFO and every sub-record zeroed and
// fills them; the fit reads them and writes the surface and its results.
//
// Fit data points carry 24 value rows and 5 parameter rows: rows 0-2 position,
// 3-5 target normal, 6-20 target Su, Sv, Suu, Svv, Suv (three rows each),
// 21-23 position, tangent and curvature tolerances (<= 0 switches the check
// off); parameter row 0 u, row 1 v.
//
// Boundaries are numbered 0 u = first knot, 1 u = last knot, 2 v = first
// knot, 3 v = last knot; levels 0 position, 1 tangent, 2 curvature.

struct BCURVE_DATA;
struct BSURF_DATA;
struct ENERGY_WEIGHT_INFO;  // energy weights of the modelling library's fit terms
struct CNSTR_FIT_INFO;
struct SRF_BNDRY_INFO;

// Layout of the fitted surface (first sub-record).
struct SRF_LAYOUT_INFO {
    std::int32_t closed_u;
    std::int32_t closed_v;
    std::int32_t degree_u;
    std::int32_t degree_v;
    std::int32_t num_poles_u;
    std::int32_t num_poles_v;
    std::int32_t num_extra[2];  // knots in extra[0] (u) and extra[1] (v); 0 when there are none
    double* extra[2];           // knots each knot vector of u (v) must hold; evaluator memory, may be null;
                                // freed with the record
    std::int32_t num_knots_u;
    std::int32_t num_knots_v;
    double* knots_u;  // evaluator memory
    double* knots_v;
};

// Points to fit (second sub-record).
struct FIT_DATA_INFO {
    std::int32_t num_coords;     // value rows per point (24)
    std::int32_t num_params;     // parameter rows per point (5)
    DATA_POINT_INFO* points;     // all points to fit
    std::int32_t* grid_counts;   // null, or points along u and along v of a grid
    SRF_BNDRY_INFO* bndry_info;  // the creator's boundary information, may be null
};

// Weights w0 .. w16 of the fit (third sub-record): w0-w4 and w6 the energy
// term weights, w7-w12 further energy values, w13 a further weight, w14 the
// data weight, w15 the G1 and w16 the G2 weight.
struct FIT_WEIGHT_INFO {
    double w[17];
};

// Function table (fourth sub-record): ten entries, of which the third to the
// seventh are the driver's call-backs (term b, c and the constraint call-back
// may be null).
struct CNSTR_FIT_FUN_INFO {
    void (*unused_1)();
    void (*unused_2)();
    FFM_size_cb_t size_cb;  // CNSTR_FIT_ask_srf_fit_system_info
    FFM_term_cb_t term_a;
    FFM_term_cb_t term_b;
    FFM_cnstr_cb_t cnstr_cb;
    FFM_term_cb_t term_c;
    void (*unused_8)();
    void (*unused_9)();
    void (*unused_10)();
};

// Results of the last continuity assessment (fifth sub-record).
struct CNSTR_FIT_DISCONT_INFO {
    std::int32_t interior_ok;    // 1 when every interior point is within tolerance
    double max_interior_dev;     // largest interior deviation
    double max_interior_uv[2];   // u, v of the projection of that point
    std::int32_t level_met[4];   // highest level met per boundary; -1 when position fails
    std::int32_t passed[4][3];   // pass flag per boundary and level
    double max_dev[4][3];        // largest deviation per boundary and level
    double max_dev_param[4][3];  // boundary parameter of that deviation
};

// Boundary data (sixth sub-record).
struct BNDRY_DATA_INFO {
    DATA_POINT_INFO* bndry_points[4];  // points on each boundary
    DATA_POINT_INFO* interior_points;  // points on no boundary
    std::int32_t continuity[4];        // required level per boundary
    std::int32_t crv_check[4];         // test the ends of the curves meeting the boundary
    std::int32_t reserved[4];          // the mesh surface's extra-derivative word per boundary; the fit reads none
    std::int32_t wall[4];              // kernel tag of the wall body along each boundary, 0 none
    std::int32_t relative_g2;          // curvature differences relative rather than absolute
    std::int32_t no_bndry_rows;        // leave the G1 and G2 corner rows out
    std::int32_t twist[2][2];          // per corner [u side][v side] (0 min, 1 max): allow a twist row
};

// Constraint lists (seventh sub-record). Counts of 0 or less mean an empty
// list; every array has one entry per item.
struct FIT_CNSTR_DATA_INFO {
    std::int32_t num_iso_u;
    std::int32_t num_iso_v;
    double* iso_u_params;
    double* iso_v_params;
    BCURVE_DATA** iso_u_curves;
    BCURVE_DATA** iso_v_curves;
    std::int32_t use_ref_surface;
    BSURF_DATA* ref_surface;
    std::int32_t num_fixed;
    std::int32_t* fixed_i;
    std::int32_t* fixed_j;
    double* fixed_x;
    double* fixed_y;
    double* fixed_z;
    std::int32_t num_pnts;
    double* pnt_u;
    double* pnt_v;
    double* pnt_x;
    double* pnt_y;
    double* pnt_z;
    std::int32_t num_derivs;
    std::int32_t* deriv_kind;  // 0 u, 1 v, 2 along the vector; null: every item kind 2
    double* deriv_u;
    double* deriv_v;
    double* deriv_x;
    double* deriv_y;
    double* deriv_z;
    std::int32_t num_normals;
    double* normal_u;
    double* normal_v;
    double* normal_x;
    double* normal_y;
    double* normal_z;
    std::int32_t num_extra;  // a further list the constraint rows do not read
    std::int32_t* extra_kind;
    double* extra_values[6];
    std::int32_t num_tangents;
    std::int32_t* tangent_dir;  // 0 the u derivative, 1 the v derivative
    double* tangent_u;
    double* tangent_v;
    double* tangent_x;
    double* tangent_y;
    double* tangent_z;
    std::int32_t num_curvatures;
    std::int32_t* curvature_side;
    double* curvature_u;
    double* curvature_v;
    double* curvature_nx;
    double* curvature_ny;
    double* curvature_nz;
    double* curvature_value;
};

// Boundary curves (eighth sub-record): index 0 the u-constant curves (running
// along v, ordered from u min to u max), index 1 the v-constant curves.
struct BNDRY_CURVE_INFO {
    std::int32_t num_crvs[2];
    BCURVE_DATA** crvs[2];
    double* crv_params[2];        // per curve its constant parameter (host arrays)
    std::int32_t* crv_codes[2];   // one code per curve
    std::int32_t** end_flags[2];  // per curve: flags of its start and its end
    std::int32_t creator_words[2];
};

// The constrained surface fit problem: nine sub-record pointers.
struct CNSTR_FIT_INFO {
    SRF_LAYOUT_INFO* layout;
    FIT_DATA_INFO* fit_data;
    FIT_WEIGHT_INFO* weights;
    CNSTR_FIT_FUN_INFO* fun_info;
    CNSTR_FIT_DISCONT_INFO* discont_info;
    BNDRY_DATA_INFO* bndry_data;
    FIT_CNSTR_DATA_INFO* cnstr_data;
    BNDRY_CURVE_INFO* bndry_crvs;
    void* extra;  // the creator's split record (CNSTR_FIT_SPLIT_INFO), may be null
};

// The split record of a fit problem (its ninth sub-record): whether the
// problem was split, the column and row problems made from it, and for a
// split problem the problem it was made from, whose boundary data-point sets
// the rebuild's phases read. Freeing a problem frees this block only; the
// split problems are their maker's to free first.
struct CNSTR_FIT_SPLIT_INFO {
    std::int32_t mode;  // 1: split into the two problems below; 0: not split
    CNSTR_FIT_INFO* columns;
    CNSTR_FIT_INFO* rows;
    CNSTR_FIT_INFO* parent;
};

// One fit's problem record, passed as the problem data to the driver's call-backs.
// Unknowns: pole (i, j) of an nu x nv surface is unknown j nu + i in the
// separate layout (num_rhs 3); in the coupled layout (num_rhs 1) coordinate c of
// it is unknown c P + j nu + i (P = nu nv) with full storage, and 3 (j nu + i) + c
// with band storage, so that the coupled band stays narrow (the terms, the
// constraint columns and the solution all follow it; the fit reorders the
// solution into the first form before applying it).
struct SRF_FIT_SYSTEM_INFO {
    std::int32_t fit_kind;  // 1: a B-surface is fitted; 0: a B-curve (current_curve)
    std::int32_t num_rhs;   // 3: x, y, z separately; 1: coupled, 3 x pole count unknowns
    std::int32_t banded;    // 0: the terms are full matrices; else upper band storage
    double data_weight;
    double g1_weight;
    double g2_weight;
    double extra_weight;  // w13
    BSURF_DATA* ref_surface;
    std::int32_t use_ref_surface;
    BSURF_DATA** current_surface;
    ENERGY_WEIGHT_INFO* energy_weights;
    CNSTR_FIT_INFO* fit_info;
    BCURVE_DATA** current_curve;  // the curve of a curve fit (fit_kind 0); null otherwise
};

// Call-backs of the iterative fit.
using CNSTR_FIT_fit_fn_t = int (*)(CNSTR_FIT_INFO* fit, BSURF_DATA** surface);
using CNSTR_FIT_term_fn_t = int (*)(void* data, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO* fit, int* stop);
using CNSTR_FIT_step_fn_t = int (*)(void* data, int iteration, BSURF_DATA** surface, CNSTR_FIT_INFO* fit);

// The iterative fit's call-back record: eleven pointers.
struct ITERATIVE_CNSTR_FIT_CB_INFO {
    CNSTR_FIT_fit_fn_t fit_fn;
    void* term_data;
    CNSTR_FIT_term_fn_t term_fn;
    void* refine_data;
    CNSTR_FIT_step_fn_t refine_fn_1;
    void* unused_1;
    CNSTR_FIT_step_fn_t refine_fn_2;
    void* discont_data;
    CNSTR_FIT_step_fn_t discont_fn_1;
    void* unused_2;
    CNSTR_FIT_step_fn_t discont_fn_2;
};

// One node of a boundary point list of the surface rebuild (host memory).
struct DATA_PNT_LINK_LIST {
    DATA_PNT_LINK_LIST* prev;  // null at the head
    DATA_PNT_LINK_LIST* next;  // null at the tail
    DATA_POINT_INFO* pnt;      // one point, owned by the node
    std::int32_t kind;         // 0 sampled point, 1 constraint point
    double par;                // the boundary curve's normalised parameter (the list's order)
};

// Boundary information of the surface rebuild (host memory); with the mesh
// surface it describes the four sides 0 u first, 1 v first, 2 u last, 3 v last.
struct SRF_BNDRY_INFO {
    DATA_PNT_LINK_LIST** pnt_lists;  // head of each curve's list, null for an absent curve
    std::int32_t num_lists;
    std::int32_t* list_lengths;  // nodes in each list
    std::int32_t* cont_levels;   // continuity requirement per side
    std::int32_t side_words[4];  // stored by the mesh-surface code, not read by the rebuild
    std::int32_t num_interior_cols;
    std::int32_t num_interior_rows;
    double* interior_col_params;  // null at construction; freed with the record
    double* interior_row_params;
    double g0_tol;
    double g1_tol;
    double g2_tol;
    std::int64_t wall_check_mode;
    BCURVE_DATA** crv_copies;  // copies of the curves, null for an absent curve
    BCURVE_DATA** side_crvs;   // copies of the four side curves, stored by the mesh surface
    std::int32_t* walls;       // wall tag per curve, or null when no walls were given
};
