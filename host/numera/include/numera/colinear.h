// Point comparisons: two points equal within a tolerance, three points on one line.
#pragma once

// True when every one of the three points lies within `tolerance` of the line
// through the two of them farthest apart (three points within `tolerance` of
// each other count as collinear). False for a point that is not finite.
bool PNT3_is_colinear(const double a[3], const double b[3], const double c[3], double tolerance);

// True when the two points lie within `tolerance` of each other (squared
// distance against squared tolerance). False for a point that is not finite.
bool PNT3_is_equal(const double a[3], const double b[3], double tolerance);
