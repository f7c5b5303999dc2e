// Angle scalars of three points: the angle at the first point (the vertex)
// between the other two, in degrees, reported by the angle option's convention.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// A new angle of three points (dimensionality angle), updated once. Option 0
// reports an angle above 180 as 360 minus it, option 1 an angle below 180 so,
// other options as it is. Refused with SCALAR_ERR_INVALID_INPUT (nothing made)
// unless all three are points.
tag_t SCALAR_create_angle_3_pts(tag_t part, SO_update_option_t option, const tag_t points[3], int angleOption);
// The stored points and option; zeros without definition.
void SCALAR_angle_3_pts_ask_objects(tag_t scalar, tag_t points[3], int* angleOption);
// A new definition in place (the scalar keeps its tag). A former point the new
// definition no longer uses at its place is logged for deletion only when nothing
// else refers to it: a point a user's other objects read stays.
void SCALAR_angle_3_pts_set_definition(tag_t scalar, SO_update_option_t option, const tag_t points[3], int angleOption);

inline constexpr int SCALAR_PASTE_ANGLE_POINT_MISSING = 674457;

// ---- Angles of two objects ---------------------------------------------------------------
// Lines, straight edges, planes, datum planes, faces, curves, directions and
// the analysis application's faces and edges, each with its transform (0: none)
// and qualifier (2: a curve picked at its start, else at its end). A line or straight edge is stored as a direction along
// an associative extract of it, reversed when picked at its start. The angle is
// in degrees; option 0 reports an angle above 180 as 360 minus it, options 1 and
// 3 an angle below 180 so, other options as it is. Objects that are null or dead
// and transforms that are no transforms are refused with SCALAR_ERR_INVALID_INPUT
// (nothing made).
tag_t SCALAR_create_angle_2_objects(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                    const int qualifiers[2], const tag_t transforms[2]);
// The same with the angle option stored before the first update.
tag_t SCALAR_create_angle_2_objects_new(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                        const int qualifiers[2], const tag_t transforms[2], int angleOption);
// A new definition in place, keeping the angle option; the directions the old
// one made on lines go with their extracts. A new definition that cannot be made
// leaves the scalar as it was.
void SCALAR_angle_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                 const int qualifiers[2], const tag_t transforms[2]);
// The objects as chosen (a stored direction along a line answers the line's
// source curve); zeros without definition.
void SCALAR_angle_ask_objects(tag_t scalar, tag_t* object0, tag_t* object1);
// The stored objects as they are; zeros without definition.
void SCALAR_angle_ask_saved_objects(tag_t scalar, tag_t* object0, tag_t* object1);
void SCALAR_angle_ask_qualifiers(tag_t scalar, int* qualifier0, int* qualifier1);
void SCALAR_angle_ask_xforms(tag_t scalar, tag_t* xform0, tag_t* xform1);
// The point and unit vector each object was measured with at the last update,
// in the object's own part; zeros without definition.
void SCALAR_angle_ask_vectors(tag_t scalar, double vector0[6], double vector1[6]);

inline constexpr int SCALAR_ERR_SLEEPY_PARENT = 1520051;  // "Angle could not be computed due to sleepy parent"
inline constexpr int SCALAR_PASTE_ANGLE_FAILED = 674420;  // an angle of two objects could not be pasted
