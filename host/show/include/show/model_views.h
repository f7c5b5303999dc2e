// Views of a part that drawings show: each is an object of the part, saved with
// it, holding its orientation (rows X, Y, Z of the view in model coordinates),
// its origin, the scale at which a drawing shows it and the model point that the
// view's reference point on a drawing stands for. Which drawing holds a view is
// the drawings' matter (sheet/drawings.h).
#pragma once

#include "bedrock/om.h"

// Error of a tag that names no view.
inline constexpr int VIEW_ERR_NOT_A_VIEW = 3910001;

// A new view in the part: orientation rows X, Y, Z (orthonormal), origin, drawing
// scale (positive) and model reference point. Raises VIEW_ERR_NOT_A_VIEW for a
// missing part and for values that are not finite, an orientation that is not
// orthonormal within the matrix tolerance, or a scale that is not positive; nothing
// is made then.
tag_t VIEW_create_model_view(tag_t part, const double matrix[9], const double origin[3], double drawing_scale,
                             const double reference_point[3]);
bool VIEW_is_model_view(tag_t view);

// The view's values. Each raises VIEW_ERR_NOT_A_VIEW for a tag that names no view.
void VIEW_ask_matrix(tag_t view, double matrix[9]);
void VIEW_ask_origin(tag_t view, double origin[3]);
double VIEW_ask_drawing_scale(tag_t view);
void VIEW_ask_reference_point(tag_t view, double point[3]);

// Moves the view's origin; refuses values that are not finite (VIEW_ERR_NOT_A_VIEW,
// nothing changed). The caller logs the view as changed for the update.
void VIEW_set_origin(tag_t view, const double origin[3]);
