// Arcs through three points, as the sketch library makes them (skt126), and the
// dimensions of sketch lines.
#pragma once

#include "bedrock/om.h"

// Makes a plain arc entity in the part from the rows X, Y, Z of its plane's
// orientation matrix and its record (start angle, end angle, centre x, y, z in
// the matrix's coordinates, radius); answers its tag, or 0 when it makes none.
// Arcs belong to the library above this host library: its class table installs
// the maker, which hands the call to the class of arcs.
using SKET_arc_maker_t = tag_t (*)(tag_t part, const double rows[9], const double data[6]);
void SKET_set_arc_maker(SKET_arc_maker_t maker);

// Codes of skt126.
inline constexpr int SKET_ERR_no_arc_maker = 4;  // no arc maker installed, or it made no arc
inline constexpr int SKET_ERR_collinear = 3;     // the three points lie on one line

// The arc from `start` through `pointOn` to `end` in the plane of the three
// points. Its normal (the Z row of its matrix) is the side of that plane that
// faces the work coordinate system's Z axis; angles run counter-clockwise about
// it, so when the points run clockwise seen from there the arc goes from `end`
// to `start` and *result is 2 (start and end flipped), else 0. With
// `alternateSolution` the arc is the rest of the circle: from start to end
// without passing through `pointOn` (flipped when the other is not). Its X row
// points from the centre to its first end, so its start angle is 0. Returns 0
// and the arc, or a code above (the arc 0) for points on one line (a sine of the
// angle at the start point below 1e-10) or without a maker.
int skt126(tag_t part, const double start[3], const double pointOn[3], const double end[3], bool alternateSolution,
           int* result, tag_t* arc);

namespace Orvo::Sketch {

// Brings the half-space of the dimensions of a sketch line up to date after the
// line moved. Dimensions of sketches are not kept in this host, so a line has
// none to update.
void UpdateDimHalfSpaceOfLine(tag_t line);

}  // namespace Orvo::Sketch
