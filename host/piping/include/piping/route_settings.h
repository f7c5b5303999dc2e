// The routing application's settings: its length tolerance and its
// preferences. The host has no routing application: tests set them.
#pragma once

#include "bedrock/om_class.h"

// Lengths of routed curves closer than this are equal (default
// ROUTE_DEFAULT_LENGTH_TOLERANCE).
double ROUTE_ask_length_tolerance();
// Whether an update relaxes a locked length that cannot be met (true) rather
// than failing (false, the default).
bool ROUTE_ask_prefs_update_error_option();

// The default slack ("down") direction of new fixed-length splines, a
// direction tag; null (the default) when the routing preferences name none.
tag_t ROUTE_ask_prefs_down_dir();

inline constexpr double ROUTE_DEFAULT_LENGTH_TOLERANCE = 0.01;

// Test hooks: set the settings above. A tolerance that is not a positive
// finite number is refused (nothing changes, answers false).
bool ROUTE_set_length_tolerance(double tolerance);
void ROUTE_set_prefs_update_error_option(bool relax);
void ROUTE_set_prefs_down_dir(tag_t direction);
