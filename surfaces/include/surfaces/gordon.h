// The Gordon surface of a curve network and the skinning it is made of.
//
// A network is two families of curves that cross like the lines of a grid:
// the first family (the columns) runs in the surface's v direction, the second
// (the rows) in its u direction. The Gordon surface is the Boolean sum
//
//     S = S1 + S2 - T
//
// of the skin S1 through the columns, the skin S2 through the rows and the
// tensor-product surface T through the grid of crossing points, all three
// brought to common knots first. When every skin interpolates its sections
// (exact flags), S passes through every curve of the network: along column k,
// S2 and T both reduce to the same interpolant of the crossing points, which
// cancel. Without the exact flags each skin is one polynomial span across its
// sections, through the first and last and a least-squares fit through the
// others, and S only approximates the interior curves.
//
// Skinning refits every pole row across the sections with the constrained
// refit of curves. Rational sections are skinned in homogeneous space: the
// weights of the sections' poles are fitted like a fourth coordinate and the
// stored (weighted) coordinates like the first three, so that each skinned
// iso-curve at an exact section is that section, weights included. The
// Gordon sum itself needs polynomial networks: the crossing grid is made of
// positions, and the homogeneous points of a rational row and column agree at
// their crossing only when both carry the same weight there, so a network
// with a weight other than 1 is refused.
//
// Parameters are the curves' own (never normalised): the parameters of one
// family lie in the parameter range of the other family's curves.
#pragma once

#include <cstdint>

#include "calculus/records.h"
#include "numera/types.h"

// A ready network. Arrays belong to the record (M_RAIL_free_crv_network_info);
// the curves are borrowed unless the free call is told to release them.
struct CRV_NETWORK_INFO {
    std::int32_t first_count;    // columns, boundaries included
    std::int32_t second_count;   // rows
    BCURVE_DATA** first_curves;  // first boundary, interior curves, last boundary
    BCURVE_DATA** second_curves;
    std::int32_t* first_exact;  // 1: interpolated (an interior knot of the skin), 0: approximated
    std::int32_t* second_exact;
    double* first_params;       // per first-family curve its parameter along the rows
    double* second_params;      // per second-family curve its parameter along the columns
    Orvo::Math::Point3** grid;  // [first][second]: point of column k where row l crosses it
};

// Fills `network` (zeroed by the caller) from the four boundaries in side order
// (column 0, row 0, column nc - 1, row nr - 1) and the interior columns and rows
// with their flags (null: none set) and parameters. An interior curve without
// its flag becomes exact when its parameter lies within 1e-6 of a knot of the
// boundary it crosses (the skin then has a knot there anyway). The grid holds
// each column's points at the row parameters (its range ends for the boundary
// rows). 0, or -2 for null arguments, a failed allocation or evaluation.
int M_RAIL_build_crv_network_info(BCURVE_DATA* const boundaries[4], int interior_column_count,
                                  BCURVE_DATA** interior_columns, const int* column_flags, const double* column_params,
                                  int interior_row_count, BCURVE_DATA** interior_rows, const int* row_flags,
                                  const double* row_params, CRV_NETWORK_INFO* network);

// Frees the record's arrays (not the record); with `release_curves` the curves too.
void M_RAIL_free_crv_network_info(CRV_NETWORK_INFO* network, bool release_curves);

// Skin of one family: n compatible sections (same order, pole count and knots)
// at strictly increasing parameters, `degree` across. Across, the knots are
// degree + 1 copies of the first and of the last parameter with, when
// `use_exact` is set, the parameters of the interior sections flagged exact
// in between. The surface runs along the sections in u and across them in v.
// 0; -2 for null or inconsistent arguments; 1 for a fitted weight not above 0;
// otherwise the refit's status.
int M_RAIL_skin_crvs(int count, BCURVE_DATA** sections, const int* exact_flags, const double* section_params,
                     int degree, bool use_exact, BSURF_DATA** out);

// Skin call-back of the Gordon sum: selector 0 skins the first family (the
// result transposed so that u runs across the columns), any other value the
// second; the degree across is that of the other family's first curve.
int M_RAIL_skin_crv_family_cb(const CRV_NETWORK_INFO* network, unsigned char selector, bool use_exact,
                              BSURF_DATA** out);

// Grid call-back of the Gordon sum: T, the surface through the crossing grid,
// built with the same interpolation across each family as the two skins.
int M_RAIL_crossing_grid_surface_cb(const CRV_NETWORK_INFO* network, bool use_exact, const BSURF_DATA* s1,
                                    const BSURF_DATA* s2, BSURF_DATA** t_out);

using M_RAIL_skin_cb_t = int (*)(const CRV_NETWORK_INFO*, unsigned char, bool, BSURF_DATA**);
using M_RAIL_grid_cb_t = int (*)(const CRV_NETWORK_INFO*, bool, const BSURF_DATA*, const BSURF_DATA*, BSURF_DATA**);

// S1 + S2 - T pole by pole after bringing the three to common knots. 0; -2 for
// null arguments, option bytes not exactly one set, a rational network, or
// surfaces that cannot be brought to one order and pole count; 254 for a
// summed weight within the number tolerance of 0; a call-back's status.
int M_RAIL_gordon_boolean_sum(const CRV_NETWORK_INFO* network, const unsigned char options[2], bool use_exact,
                              M_RAIL_skin_cb_t first_skin, M_RAIL_skin_cb_t second_skin, M_RAIL_grid_cb_t grid,
                              BSURF_DATA** out);

// The Gordon surface of a network (with or without its exact flags); the caller
// frees it with ev4350. Closed (periodic) curves are taken as clamped copies,
// so a closed family gives a surface that closes where the other family's
// first and last curves coincide. 0, or -2 for any failure (*out null).
int M_RAIL_construct_gordon_surface(const CRV_NETWORK_INFO* network, bool use_exact, BSURF_DATA** out);

struct M_RAIL_INFO;

// The base surface of the mesh rebuild from the final network of its work
// record: the Gordon construction without the exact flags (every skin one span
// across, through its first and last curve and fitting the others by least
// squares). Interior curves coded 66 are marked not exact. 0, or -2.
int M_RAIL_build_base_surface(const M_RAIL_INFO* info, BSURF_DATA** out);
