// Points on curves: a point placed on a curve or edge by one scalar, read as a
// normalised parameter, a percentage of the parameter range, an arc length or a
// percentage of the arc length. On a closed edge the parameter is kept relative to
// the edge's fixed point, so that the point stays where it was when the kernel
// moves the edge's start; a reversed point is measured from the other end.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Fixed to int so that an option outside the list, which callers can pass, is a
// value the creators can test and refuse rather than undefined behaviour.
enum POINT_on_curve_location_option_t : int {
    POINT_on_curve_parameter = 0,          // u = v
    POINT_on_curve_percent_parameter = 1,  // u = v / 100
    POINT_on_curve_arc_length = 2,         // v is an arc length from the start
    POINT_on_curve_percent_arc_length = 3  // v is a percentage of the arc length
};
// A reversed point mirrors its parameter (options 0 and 1) or measures its arc
// length from the curve's end (options 2 and 3). A value outside the option's
// range (`POINT_on_curve_parms::ValidateScalarRange`) fails the point's update
// alone: it keeps its position and is out of date until the value or the curve
// brings it back within range.

inline constexpr int POINT_ERR_ON_CURVE = 674550;  // options, other points, no curve
inline constexpr int POINT_ERR_ON_CURVE_NO_SCALAR = 674551;
// Codes of failed copies, registered with the paste.
inline constexpr int POINT_ERR_COPY_FAILED = 674487;
inline constexpr int POINT_ERR_COPY_NO_CURVE = 674466;
inline constexpr int POINT_ERR_COPY_NO_SCALAR = 674451;
inline constexpr int POINT_ERR_COPY = 671254;

// A new point on the curve (a curve entity or a solid edge) at the scalar's value
// read by the location option; `reverse` measures it from the curve's end. An
// option outside 0 to 3, or a curve that is missing or no curve, raises 674550, a
// missing scalar (or one that is no scalar) 674551, before anything is made; an arc length or
// percentage of it outside the curve raises 680011 (the arc-length search's
// refusal). A creation that fails leaves nothing in the part.
tag_t POINT_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar,
                            POINT_on_curve_location_option_t location, bool reverse);
tag_t POINT_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t scalar, bool reverse);

bool POINT_is_on_curve(tag_t point);
// The curve; 0 for other points.
tag_t POINT_on_curve_ask_curve(tag_t point);
// The scalar and the option; the outputs stay as they were for other points.
void POINT_on_curve_ask_scalar(tag_t point, tag_t* scalar, int* option);
void POINT_ask_on_curve(tag_t point, tag_t* curve, tag_t* scalar, int* option);
// The option; 674550 for other points.
int POINT_ask_location_option(tag_t point);
// Whether the point is measured from the curve's end; false for 0 and other points.
bool PointOnCurveAskReverseParameter(tag_t point);
// The expression of an expression-driven scalar (else 0); the option is given
// only when the scalar is loaded.
void POINT_on_curve_ask_scalar_exp(tag_t point, tag_t* expression, int* option);
// The same for points made with option 0 only (674550 otherwise).
void POINT_ask_u_param_exp(tag_t point, tag_t* expression);

// The normalised parameter of the point's value (without shift and reversal); 0
// when the point has no scalar.
double POINT_ask_curve_u_value(tag_t point);
// Sets the value from a normalised parameter, converted into the point's option;
// returns the value set.
double POINT_set_curve_u_value(tag_t point, double u);
// Sets the scalar's value (editing its expression when it has one); the option
// must be the point's (674550).
void POINT_set_curve_scalar_value(tag_t point, double value, int option);
// Makes `scalar` the point's scalar (the point is updated at the next update); a
// null scalar changes nothing. The option must be the point's (674550).
void POINT_on_curve_replace_scalar(tag_t point, tag_t scalar, int option);
// Gives the point an expression scalar holding its current value, unless its
// scalar has an expression already.
void POINT_on_curve_create_expression(tag_t point, SO_update_option_t option);

// The point's value in another option.
void POINT_on_curve_ask_alternate_scalar_value(tag_t point, int option, double* value);
// A value of one option converted into another on the point's curve.
void POINT_on_curve_ask_alternate_scalar_value(tag_t point, int fromOption, double value, int toOption, double* result);
// The value that places the point at the mirrored position of the curve.
double POINT_on_curve_ask_reversed_scalar_value(tag_t point, double value, int option);

// The creator of the direction a point on a curve makes (the curve's direction
// at the point, sharing its scalar where it can): the directions install theirs
// when the library starts. Without it a point on a curve makes no direction.
using POINT_curve_direction_creator_t = tag_t (*)(tag_t part, tag_t point, SO_update_option_t option, int dirOption,
                                                  bool flip);
void POINT_set_curve_direction_creator(POINT_curve_direction_creator_t creator);
