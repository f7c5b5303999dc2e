// What the display tells of its current view for sizing geometry to it: the
// current view sequence and its view, the view's x-y clipping (the model extent
// it shows), and the mapping of model points to the view's device coordinates.
//
// This host's display has one view sequence per view (its number). Device
// coordinates are the view's own axes (its orientation rows) in units of the
// active view's scale (show/datum_view.h: the model length of one screen unit);
// one device unit is one screen unit.
#pragma once

class VIEW_base;

// The current view sequence: the one made current with dsp598 while its view
// is open, else the work view's number; 0 when no view is open.
int dsp599();
// Makes the view sequence current (the work view's number, or 0, gives the
// current sequence back to the work view).
void dsp598(int vseq);
// The view of a view sequence; null when none.
VIEW_base* DISPLAY_ask_tag_of_active_vseq(int vseq);

// The view's x-y clipping: x minimum, x maximum, y minimum, y maximum of the
// view's visible region in model lengths. A view shows -100 to 100 in x and y
// until set; a null view answers that too. 0, or 1 for a null view.
int DSS_VIEW_ask_xy_clipping(const VIEW_base* view, double clipping[4]);
// Sets it (the display when the view is zoomed; tests); refuses (false, nothing
// changed) values that are not finite or not increasing.
bool DSS_VIEW_set_xy_clipping(const VIEW_base* view, const double clipping[4]);

// A model point in the view's device coordinates (the view's orientation rows
// applied, divided by the active view's scale); a null view uses the identity.
void MAP_abs_to_vdc(const VIEW_base* view, const double model[3], double vdc[3]);
// Screen units per device unit of the view: 1 in this host.
double DSS_ask_vdc_to_screen_scale(const VIEW_base* view);

// Clips the line through `point` along `direction` (model coordinates, both
// finite) to the x-y clipping of the current view (dsp599): the view's
// visible region, measured along the view's X and Y from its origin. 1 with
// the two model points where the line enters and leaves the region, in the
// order of `direction`; 0 when the line passes outside it, 2 when the view
// sees the line end on (or there is no direction), 3 without a current view or
// with values that are not finite (ends unwritten unless 1).
int k0314(const double point[3], const double direction[3], double start[3], double end[3]);
