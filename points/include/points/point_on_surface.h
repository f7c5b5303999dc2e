// Points on faces. A point on a face (Orvo::POINT_on_surface_parms) lies at two
// parameters that scalars hold as fractions of the face's parameter ranges (0
// at the low end, 1 at the high end), reversed to 1 - value when its reverse
// flag is set; the older form (Orvo::POINT_on_surf_parms) evaluates the face at
// the scalars' values as they stand. The projections onto a face of the kernel
// are in "points/surface_projection.h".
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Errors of the points on faces.
inline constexpr int POINT_ERR_NO_SURFACE = 1520028;       // "cannot get surface of %s"
inline constexpr int POINT_ERR_FACE_EVALUATION = 1520027;  // "Cannot compute point on face %u"
// Codes of failed copies, registered with the paste.
inline constexpr int POINT_ERR_COPY_ON_SURFACE_FAILED = 674488;
inline constexpr int POINT_ERR_COPY_NO_FACE = 674454;

// A new point on the face (a face entity or a datum plane) at the normalised
// parameters the scalars u and v hold, updated with the option. A face of the
// analysis application gets that application's point. A face or scalar that
// is missing or of another class is refused (1520038, 660008) before anything
// is made; a creation that fails leaves nothing in the part.
tag_t POINT_create_on_surface(tag_t part, SO_update_option_t option, tag_t face, tag_t u, tag_t v);

// True for a smart point defined by Orvo::POINT_on_surface_parms (or a subclass,
// such as the point on a whole face).
bool POINT_is_on_surface(tag_t point);
// The face and the u and v scalars of such a point; all three 0 for other points.
void POINT_ask_surface_parms(tag_t point, tag_t* face, tag_t* u, tag_t* v);
// The values of the two scalars; 0 for a scalar that is missing or not loaded,
// and for other points.
void POINT_ask_surface_uv_values(tag_t point, double values[2]);
// The expressions of scalars defined by expressions, else 0.
void POINT_ask_uv_param_exp(tag_t point, tag_t expressions[2]);
// Makes the scalars the point's u and v (the point follows at the next update);
// a null scalar leaves its parameter as it is. 1520038 for a point of another
// kind, 660008 for a tag that is no scalar; nothing is changed then.
void POINT_on_surface_replace_scalars(tag_t point, const tag_t scalars[2]);
// Gives each scalar of the point that has no expression an expression scalar
// holding its current value (named after the expression with "_u" or "_v").
void POINT_on_surface_create_expressions(tag_t point, SO_update_option_t option);
// Sets the two parameters. When either scalar has no expression, the scalars
// take the values as they are (no range test). When both have expressions, u
// then v is edited; a value that comes out below 0 or above 1 puts that
// expression's formula back and stops (an edited u stays when v is refused),
// and both scalars are evaluated: the refusal is reported only by an assertion
// when checking is on. Values that are not finite raise 1520038 and change
// nothing, as does a point of another kind.
void POINT_set_surface_uv_values(tag_t point, const double values[2]);

// A new point of the older form: the face evaluated at the values of the two
// scalars (the face's own parameters).
tag_t POINT_create_on_surf(tag_t part, SO_update_option_t option, tag_t face, const tag_t scalars[2]);
// The face and the scalars of such a point; the outputs stay as they were for
// other points.
void POINT_ask_on_surf(tag_t point, tag_t* face, tag_t scalars[2]);

// The creator of the direction a point on a face makes (the face's normal at the
// point's parameters, sharing its scalars): the directions install theirs when
// the library starts. Without it a point on a face makes no direction.
using POINT_surface_direction_creator_t = tag_t (*)(tag_t part, SO_update_option_t option, tag_t face,
                                                    const tag_t uv[2], bool absolute, int dirOption, tag_t sdir,
                                                    bool flip);
void POINT_set_surface_direction_creator(POINT_surface_direction_creator_t creator);
