// Law functions of the modelling library: a value along a parameter, such as
// the rho, radius or angle that a sweep varies along its spine. A law is kept
// under a positive identifier; 0 names no law.
//
// Types: 1 constant, 2 linear from a start value to an end value over t in
// [0, 1], 3 cubic (the smooth blend s = 3t^2 - 2t^3 between the two values),
// 4 piecewise linear through values at rising parameters. Laws of type 4 are
// defined over their own parameters, so callers hand them a parameter mapped
// into that range; the others take the plain t.
#pragma once

#include <vector>

// Creators: the new law's identifier, or 0 when the values are not finite
// (type 4: fewer than two points, or parameters not strictly rising).
int MODL_law_create_constant(double value);
int MODL_law_create_linear(double start, double end);
int MODL_law_create_cubic(double start, double end);
int MODL_law_create_points(const std::vector<double>& parameters, const std::vector<double>& values);
// Removes a law (unknown identifiers are ignored); tests clear all with 0.
void MODL_law_delete(int law);

// The law's type (1 to 4), or 0 for an unknown identifier.
int MODL_law_id_type(int law);
// The law's value (derivative 0) or its first derivative (1) at `parameter`
// into *value. 0 on success; 1 an unknown law; 2 a derivative other than 0
// or 1 or a parameter that is not finite (*value is then 0). Type 4 holds its
// end values beyond its parameter range.
int MODL_law_ev_e(int law, int derivative, double parameter, double* value);
// The smallest and largest value the law takes: 0, or 1 for an unknown law.
int MODL_law_f_val_box(int law, double box[2]);
