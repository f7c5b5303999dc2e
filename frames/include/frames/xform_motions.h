// Motion transforms: frames that hold the motion of a move operation (a rotation
// about an axis, a translation along a direction, from one coordinate system to
// another, ...) as their matrix. `<Class>Create` makes the frame with its
// definition, stores the inputs as they come (null tags included) and hands it
// to the update; `<Class>Ask` writes the stored tags (the frame must be defined by
// that class: another definition raises the object manager's bad-object error);
// `<Class>Edit` does nothing for a frame without a definition, else logs each
// replaced parent for deletion, stores the new ones and hands the frame to the
// update. An evaluation whose parent is null, deleted or of the wrong kind fails
// (the frame keeps its value); angles are in degrees.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

tag_t XformAngleAxisParmsCreate(tag_t part, SO_update_option_t option, tag_t axis, tag_t angle);
void XformAngleAxisParmsAsk(tag_t xform, tag_t* axis, tag_t* angle);
void XformAngleAxisParmsEdit(tag_t xform, SO_update_option_t option, tag_t axis, tag_t angle);

tag_t XformAxisToVectorParmsCreate(tag_t part, SO_update_option_t option, tag_t axis, tag_t vector);
void XformAxisToVectorParmsAsk(tag_t xform, tag_t* axis, tag_t* vector);
void XformAxisToVectorParmsEdit(tag_t xform, SO_update_option_t option, tag_t axis, tag_t vector);
// The centre, normal and angle (degrees) of the rotation that turns the axis onto
// the vector, without a frame. Raises 3190041 when the two do not meet in one
// point, or when the direction of an axis through a point along a direction is
// parallel to the vector.
void XformAxisToVectorParmsAskData(tag_t axis, tag_t vector, Orvo::Math::Point3* centre, Orvo::Math::Vector3* normal,
                                   double* angle);

tag_t XformCsysToCsysParmsCreate(tag_t part, SO_update_option_t option, tag_t fromCsys, tag_t toCsys);
void XformCsysToCsysParmsAsk(tag_t xform, tag_t* fromCsys, tag_t* toCsys);
void XformCsysToCsysParmsEdit(tag_t xform, SO_update_option_t option, tag_t fromCsys, tag_t toCsys);

tag_t XformDeltaXYZParmsCreate(tag_t part, SO_update_option_t option, const tag_t delta[3]);
// A new array of the three delta scalars (SM_free); null for another frame.
void XformDeltaXYZParmsAsk(tag_t xform, tag_t** delta);
// Hands the three scalars, then the frame, to the update; changes no attribute.
void XformDeltaXYZParmsEdit(tag_t xform, SO_update_option_t option);

tag_t XformDistanceAngleParmsCreate(tag_t part, SO_update_option_t option, tag_t distance, tag_t angle, tag_t axis,
                                    tag_t angularDirection);
void XformDistanceAngleParmsAsk(tag_t xform, tag_t* distance, tag_t* angle, tag_t* axis, tag_t* angularDirection);
void XformDistanceAngleParmsEdit(tag_t xform, SO_update_option_t option, tag_t distance, tag_t angle, tag_t axis,
                                 tag_t angularDirection);

tag_t XformDistanceBetweenPtsParmsCreate(tag_t part, SO_update_option_t option, tag_t originPoint, tag_t measurePoint,
                                         tag_t vector, tag_t distance, tag_t originDistance);
void XformDistanceBetweenPtsParmsAsk(tag_t xform, tag_t* originPoint, tag_t* measurePoint, tag_t* vector,
                                     tag_t* distance, tag_t* originDistance);
void XformDistanceBetweenPtsParmsEdit(tag_t xform, SO_update_option_t option, tag_t originPoint, tag_t measurePoint,
                                      tag_t vector, tag_t distance, tag_t originDistance);

tag_t XformDistanceDirectionParmsCreate(tag_t part, SO_update_option_t option, tag_t direction, tag_t distance);
void XformDistanceDirectionParmsAsk(tag_t xform, tag_t* direction, tag_t* distance);
void XformDistanceDirectionParmsEdit(tag_t xform, SO_update_option_t option, tag_t direction, tag_t distance);

tag_t XformDistanceRadialParmsCreate(tag_t part, SO_update_option_t option, tag_t axis, tag_t point, tag_t distance,
                                     tag_t originDistance);
void XformDistanceRadialParmsAsk(tag_t xform, tag_t* axis, tag_t* point, tag_t* distance, tag_t* originDistance);
void XformDistanceRadialParmsEdit(tag_t xform, SO_update_option_t option, tag_t axis, tag_t point, tag_t distance,
                                  tag_t originDistance);

tag_t XformDynamicParmsCreate(tag_t part, SO_update_option_t option, const tag_t origin[3], const tag_t matrix[9]);
// New arrays of the three origin and the nine matrix scalars (SM_free).
void XformDynamicParmsAsk(tag_t xform, tag_t** origin, tag_t** matrix);
void XformDynamicParmsEdit(tag_t xform, SO_update_option_t option, const tag_t origin[3], const tag_t matrix[9]);

tag_t XformRotateThreePtsParmsCreate(tag_t part, SO_update_option_t option, tag_t axis, tag_t startPoint,
                                     tag_t endPoint);
void XformRotateThreePtsParmsAsk(tag_t xform, tag_t* axis, tag_t* startPoint, tag_t* endPoint);
void XformRotateThreePtsParmsEdit(tag_t xform, SO_update_option_t option, tag_t axis, tag_t startPoint, tag_t endPoint);
// The angle in degrees [0, 360) from the start point to the end point about the
// axis (right-handed). A point on the axis makes no angle: the answer is then 0
// (and the evaluation of a rotation through three points fails).
double XformRotateThreePtsParmsAskAngle(tag_t axis, tag_t startPoint, tag_t endPoint);

tag_t XformTwoPointsParmsCreate(tag_t part, SO_update_option_t option, tag_t fromPoint, tag_t toPoint);
void XformTwoPointsParmsAsk(tag_t xform, tag_t* fromPoint, tag_t* toPoint);
void XformTwoPointsParmsEdit(tag_t xform, SO_update_option_t option, tag_t fromPoint, tag_t toPoint);

// Installs the readers of axes, directions and points through which the modelling
// transforms (solidops/trans.h) read their inputs. Called at start-up.
void XFORM_install_motion_readers();
