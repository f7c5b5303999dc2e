// Energies of the modelling library's surface fits: the energy weights a fit
// starts from, and the smoothness matrix of a B-surface, a thin-plate energy
// of its poles (and of a B-curve, the same energy along the curve).
//
// The smoothness energy of a surface S(u, v) with the parameters normalised to
// s, t in [0, 1] over its knot range, and optionally stretched to x = a s,
// y = b t (below), is
//
//   E = w0 |S_x|^2 + w1 |S_y|^2 + w2 |S_xx|^2 + 2 w3 |S_xy|^2 + w4 |S_yy|^2
//       + w5 (|S_xxx|^2 + |S_yyy|^2)              integrated over x, y,
//
// w0 .. w5 the six term weights. With the weights of a thin plate (terms 2, 3
// and 4) it is the bending energy of a plate, zero exactly on surfaces affine
// in (u, v) (planes parameterised linearly). E is a quadratic form x' M x in
// each coordinate of the poles, with M = sum over the terms of
// weight * G_u(r) (x) G_v(q), the Gram matrices of basis derivatives in the
// two directions (exact, by Gauss-Legendre per span); M is symmetric and
// positive semi-definite. The energy is that of the non-rational pole
// combination: weights of a rational surface are not read.
//
// The first switch stretches the parameters to the shape of the pole net:
// a = Lu / L, b = Lv / L with Lu, Lv the mean lengths of the pole rows along
// u and along v and L = sqrt(Lu Lv) (a b = 1, so the area stays 1), so that a
// long narrow surface is not stiffer across than along. 0 keeps a = b = 1.
#pragma once

#include "calculus/records.h"

struct ENERGY_WEIGHT_INFO {
    int first_switch;        // 1: parameters stretched to the pole net's shape
    double term_weights[6];  // w0 .. w5 of the energy above
    double further[6];       // kept for the modelling library's refits; the smoothness matrix reads none
};

// A new record of the defaults: switch 0, the thin plate (w2 = w3 = w4 = 1, the
// other weights 0), further values 0. Host memory; freed with
// free_fit_energy_weights. Never null (an exhausted host raises).
ENERGY_WEIGHT_INFO* get_default_fit_energy_weights();
void free_fit_energy_weights(ENERGY_WEIGHT_INFO* weights);

// Adds the smoothness matrix of the surface into `rows`, full storage of
// num_unknowns = k * P rows and columns (P = poles u x poles v). Pole (i, j) is
// unknown j * nu + i; with k = 3 the x, y and z unknowns follow in three
// blocks (coordinate c of the pole at c * P + j * nu + i) and each block gets
// M. 0 success; 2 bad input (no surface or rows, k not 1 or 3, num_unknowns
// not k * P, negative or non-finite weights, an invalid surface record).
int setup_srf_full_smoothness_mat(const BSURF_DATA* surface, const ENERGY_WEIGHT_INFO* weights, int num_unknowns, int k,
                                  double** rows);

// The same into upper band storage: num_unknowns rows of `bandwidth` doubles,
// row r holding entry (r, r + l) at l. With k = 3 the coordinates are
// interleaved: coordinate c of pole (i, j) is unknown 3 (j * nu + i) + c. The
// band must hold the matrix: bandwidth at least k (degree_v * nu + degree_u + 1)
// (ask_srf_smoothness_bandwidth), else 2.
int setup_srf_band_smoothness_mat(const BSURF_DATA* surface, const ENERGY_WEIGHT_INFO* weights, int num_unknowns, int k,
                                  int bandwidth, double** rows);

// Smallest bandwidth of the band form above for a surface (0 for a null one).
int ask_srf_smoothness_bandwidth(const BSURF_DATA* surface, int k);

// The smoothness matrix of a B-curve C(s), s in [0, 1] over its knot range:
// the surface energy's terms along x, E = w0 |C_s|^2 + w2 |C_ss|^2
// + w5 |C_sss|^2 integrated over s (a curve has no y; the first switch has no
// shape to stretch to). With the thin plate's weights it is the bending energy
// of the curve, zero exactly on straight lines parameterised linearly. Added
// into `rows`, full storage of num_unknowns = k * P rows and columns (P the
// pole count): pole i is unknown i, with k = 3 coordinate c of it c * P + i.
// Weights of a rational curve are not read. 0 success; 2 bad input as for a
// surface (an invalid curve record among it).
int setup_crv_full_smoothness_mat(const BCURVE_DATA* curve, const ENERGY_WEIGHT_INFO* weights, int num_unknowns, int k,
                                  double** rows);
