// The clipping values of the active view: the four numbers that bound what the
// active view shows across the screen, in the display's own order. Geometry that
// is sized from the current view (the display square of a constraint-defined
// datum plane) reads them. A session without a view has all four 0.
#pragma once

// The four clipping values of the active view (all 0 until set).
void DSS_VIEW_ask_xy_clipping(double values[4]);
// Sets them; values that are not all finite are refused (false, nothing changed).
bool DSS_VIEW_set_xy_clipping(const double values[4]);
