// Coordinates of a view: model points mapped by the view's orientation, and
// view device coordinates mapped back to them.
#pragma once

// The view coordinates of a model point: the rows of the view's 3x3
// orientation (X, Y, Z of the view in model coordinates) dotted with it.
void MAP_model_to_view(const double matrix[9], const double model[3], double view[3]);
// View device coordinates of the view sequence `vseq` to view coordinates: the
// inverse of the display's device mapping (MAP_abs_to_vdc, show/view_clipping.h),
// which divides view coordinates by the active view's scale. This host keeps one
// scale for every view, so `vseq` chooses nothing.
void MAP_vdc_to_view(int vseq, const double vdc[3], double view[3]);
