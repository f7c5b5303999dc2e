// The sketcher's settings that line commands share: the snap angle within which a
// line drawn near horizontal or vertical is made exactly so.
#pragma once

// The snap angle in degrees (3 until set).
double SKUTIL_ask_snap_angle();
// Sets the snap angle, as the sketcher's preferences do; angles that are not
// finite or outside [0, 45] are refused and leave it as it was. Returns whether
// it was set.
bool SKUTIL_set_snap_angle(double degrees);
