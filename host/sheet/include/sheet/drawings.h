// Drawings of a part and the views placed on them: a drawing is an object of the
// part, saved with it, with the factor from part lengths to drawing lengths; a
// member view record places a view of the part (show/model_views.h) on a drawing
// at a reference point in drawing coordinates. A view lies on at most one drawing.
#pragma once

#include "bedrock/om.h"

// Error of a tag that names no drawing, or of values a drawing refuses.
inline constexpr int DWG_ERR_NOT_A_DRAWING = 3920001;

// A new drawing in the part with its part-to-drawing length factor (finite;
// 0 is kept, and asked back as it is). Raises DWG_ERR_NOT_A_DRAWING for a missing
// part or a value that is not finite.
tag_t DWG_create_drawing(tag_t part, double part_to_drawing_factor);
// The drawing's factor; raises DWG_ERR_NOT_A_DRAWING for a tag that names none.
double DWG_ask_part_to_drawing_factor(tag_t drawing);

// Places the view on the drawing at the reference point (drawing coordinates).
// Raises DWG_ERR_NOT_A_DRAWING for a tag that names no drawing or no view, for
// a view already on a drawing and for a point that is not finite.
void DMV_add_view_to_drawing(tag_t drawing, tag_t view, const double reference_point[2]);
// The drawing that holds the view; 0 when it lies on none.
tag_t DMV_ask_drawing_of_view(tag_t view);
// The reference point of the view on its drawing, with z = 0; raises
// DWG_ERR_NOT_A_DRAWING for a view on no drawing.
void DMV_ask_drawing_reference_pt(tag_t view, double point[3]);
