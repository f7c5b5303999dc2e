// Frames through three points, at the meeting point of three planes, from two
// axial faces and from a view. Each creator tests what it can before it makes
// the frame, so that a refused call leaves nothing; it then stores the inputs
// and hands the frame to the update with the option.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Errors of the creators and evaluations (besides those of xforms/xform.h and
// frames/xform_points_dirs.h). "Two parallel planes", "First face is not
// axial", "Second face is not axial", "Faces cannot be coaxial" and "Axes are
// not parallel" are raised with code 0.
inline constexpr int XFORM_ERR_COINCIDENT_POINTS = 1520044;  // "Points %u and %u are coincident"

// Origin at point 0, X towards point 1, Y towards point 2 (not made
// perpendicular: the frame derives its own Y). Coincident points raise
// XFORM_ERR_COINCIDENT_POINTS; three points on one line fail the update.
tag_t XFORM_create_three_points(tag_t part, SO_update_option_t option, tag_t point0, tag_t point1, tag_t point2,
                                tag_t scale);
// Origin where the three planes (planes, datum planes or planar faces) meet, X
// along the first normal, Y along the second. Two parallel planes are refused.
tag_t XFORM_create_three_planes(tag_t part, SO_update_option_t option, tag_t plane0, tag_t plane1, tag_t plane2,
                                tag_t scale);
// Origin at the point, X along the first face's axis, Y across it towards the
// second face's axis. Answers 0 and makes nothing when neither face is axial.
tag_t XFORM_create_twin_axial(tag_t part, SO_update_option_t option, tag_t origin, tag_t axialFace1, tag_t axialFace2,
                              tag_t scale);
// The frame of a view (show/model_views.h): X and Y its first two rows; the
// origin and scale 1 of the view, or, when the view lies on a drawing, the model
// point the drawing shows at the view's reference point, with the view's drawing
// scale. A drawing whose length factor is 0 fails the update.
tag_t XFORM_create_view(tag_t part, SO_update_option_t option, tag_t view);
