// Whether three points lie on one line.
#pragma once

// True when every one of the three points lies within `tolerance` of the line
// through the two of them farthest apart (three points within `tolerance` of
// each other count as collinear). False for a point that is not finite.
bool PNT3_is_colinear(const double a[3], const double b[3], const double c[3], double tolerance);
