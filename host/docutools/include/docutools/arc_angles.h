// The angles of an arc's ends as the drawing tools read them.
#pragma once

// Given the absolute start and end point of an arc and a record whose items 2 to
// 4 hold its absolute centre (item 5, the radius, is not read), writes the
// angles of the two points about the centre in the plane of `matrix` (rows X,
// Y, Z), in degrees in [0, 360), into items 0 and 1, and the centre in the
// matrix's coordinates (each row dotted with it) into items 2 to 4.
void k0528(const double start[3], const double end[3], double record[6], const double matrix[9]);
