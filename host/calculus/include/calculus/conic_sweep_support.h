// What a sweep of sections along a spine asks of the evaluators: a curve cut by
// a plane near a start parameter, the parameter ranges of guide curves along a
// spine, and the skinning of compatible section curves into a B-surface.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"

// The point where `curve` meets the plane (plane[0..2] unit normal, plane[3]
// offset), searched from `start` (Newton's method on the signed distance, then,
// when that leaves the range or stalls, the sign change nearest to start among
// 64 samples of the range refined by bisection). 0 with *t and point; 1 when
// the curve does not meet the plane within its range (or a value is not finite).
int em7011(CALC_CURVE_struct_s* curve, const double plane[4], double start, double* t, double point[3]);

// The parameter ranges of `count` guides along the spine: spine_range gets the
// spine's limits in sweep order (reversed for sense -1); guide_ranges (two per
// guide) the parameters where each guide meets the spine's normal planes at
// the first and last spine parameter. *closed is 1 when the spine is periodic
// or its ends coincide within the length tolerance. 0 on success; 1 a spine
// whose tangent vanishes at an end or a guide that misses an end plane.
int spine_limits(CALC_CURVE_struct_s* spine, int sense, int count, CALC_CURVE_struct_s* const* guides,
                 double spine_range[2], double* guide_ranges, int* closed);

// Makes the section curves compatible in place (common order and knots): 0, or
// the status of BCEV_make_bcs_compatible.
int em4326(int count, BCURVE_DATA** sections);
// The common knot vector of compatible sections, a new evallo array (owner
// "em4322") of *knot_count values; 0, or 1 when the sections are not compatible.
int em4322(int count, BCURVE_DATA* const* sections, int* knot_count, double** knots);

// Skins compatible sections into a surface through them: u along the sections
// (their order and knots), v across them, of order `order_v` over `knots_v`
// (count + order_v values), section i lying at v = params[i]. Every
// homogeneous pole value is interpolated across the sections (the collocation
// matrix of the v basis at the parameters, solved by LU). 0 with *surface
// (freed with ev4350); 1 bad input (counts, orders, sections not compatible);
// 2 a singular collocation matrix.
int em4325(int count, BCURVE_DATA* const* sections, const double* params, int order_v, const double* knots_v,
           BSURF_DATA** surface);
