// What datum axes and datum planes drawn at a fixed screen size read of the
// display: how long a length on the screen is in the model, and whether fits
// take such screen-sized geometry in.
//
// This host keeps one scale for every view: the model length of one screen unit
// of the active view (1 until the display sets it). A screen length along a
// model direction is that many screen units; the offset point lies that model
// distance from its model point along the direction.
#pragma once

#include "bedrock/om.h"

class VIEW_base;

// The model length of one screen unit of the active view; a factor that is not a
// positive finite number is refused (false, nothing changed).
bool DISP_set_active_view_scale(double modelPerScreenUnit);
double DISP_ask_active_view_scale();

// The model distance of a screen length in the view (null: the active view).
double DISP_OBJ_compute_offset_distance(VIEW_base* view, double screenLength);
// The model point that lies the screen length from the point along the unit
// direction, in the view (null: the active view).
void DISP_OBJ_compute_offset_point(VIEW_base* view, const double point[3], const double direction[3],
                                   double screenLength, double out[3]);

// Whether fitting a view to the screen takes in geometry drawn at a screen size
// (true until set otherwise).
bool DSS_FIT_ask_include_screen_size_geometry();
void DSS_FIT_set_include_screen_size_geometry(bool include);
