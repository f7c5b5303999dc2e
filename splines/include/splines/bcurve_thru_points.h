// Creators of splines through points: the through-points definition and its
// slope-extension form (splines/BCURVE.h declares the definitions).
#pragma once

#include "bedrock/om_class.h"
#include "docu/so.h"

// Refusals of BCURVE_create_slope_extens (texts in the host's message tables).
inline constexpr int BCURVE_ERR_NOT_A_POINT = 875346;             // a point tag null or no point
inline constexpr int BCURVE_ERR_SLOPES_NEED_OPEN_CUBIC = 875347;  // slopes or extensions on another spline
inline constexpr int BCURVE_ERR_SLOPE_NOT_A_DIRECTION = 875348;   // a slope type without a direction
inline constexpr int BCURVE_ERR_EXTENSION_NOT_A_SCALAR = 875349;  // an extension that is no scalar

// A spline through the `count` points (parameters: count values, or null for
// the fit's own), of the degree, periodic when 1 (its last point repeating the
// first), with end slopes when it is an open cubic and a slope type is above 0
// (type 1 a direction, 2 the derivative itself; the slope objects' coordinates
// are taken as they are). Nothing is tested here: a bad input fails the
// spline's first update, which takes the creation back (error 1520020).
tag_t BCURVE_create_thru_points(SO_update_option_t option, int count, const tag_t* points, const double* parameters,
                                int degree, int periodic, tag_t start_slope, tag_t end_slope, int start_slope_type,
                                int end_slope_type);

// The same with straight extensions: at an end with a slope type and an
// extension scalar L, three more points at 0.5 L, L and 1.25 L along the unit
// direction of the slope (outwards at the start, inwards from the end). The
// parameters are stored only when no extension is given. Tests before creating
// anything and answers the first failing one's code: a point tag null or no
// point (875346); slope types or extensions on a spline that is not an open
// cubic (875347); a slope type whose slope is no direction (875348); an
// extension that is no scalar (875349). 0 with the spline in *curve.
int BCURVE_create_slope_extens(SO_update_option_t option, int count, const tag_t* points, const double* parameters,
                               int degree, int periodic, tag_t start_slope, tag_t end_slope, int start_slope_type,
                               int end_slope_type, tag_t start_extension, tag_t end_extension, tag_t* curve);
