// What the interactive curve commands ask of the curve family: lines made through
// the journaled curve collection (so that journals replay them as lines),
// rectangles from two or four corners, and the horizontal and vertical snap of
// lines in the work coordinate system.
#pragma once

#include "bedrock/om.h"

// Refusals of the rectangles (library message table).
inline constexpr int CURVE_RECTANGLE_COINCIDENT = 1710026;  // "Coincident points specified for rectangle, ..."
inline constexpr int CURVE_RECTANGLE_LINEAR = 1710027;      // "Linear points specified for rectangle, ..."

// Orientations of a line in the work coordinate system.
enum CURVE_line_orientation_e : int {
    CURVE_LINE_NEITHER = 0,
    CURVE_LINE_HORIZONTAL = 1,
    CURVE_LINE_VERTICAL = 2,
};

// A line from start to end in the part, made through the journaled CreateLine of
// the automation class "CurveCollection": its result (0, or its error unchanged),
// with the line's tag. The class must be registered (an internal error otherwise).
int CURVE_create_journalled_line(tag_t part, const double start[3], const double end[3], tag_t* line);

// A rectangle in the work coordinate system's axes from two opposite corners,
// given in the root part's coordinates, as four journaled lines in the work part:
// corner 1 to A, A to corner 2, corner 2 to B, B to corner 1. Per work axis the
// corners count as equal within 1e-5: all three equal is CURVE_RECTANGLE_COINCIDENT,
// exactly two CURVE_RECTANGLE_LINEAR (nothing is made). A line that fails ends the
// rectangle with its error (the lines made before it stay). On success the four
// tags are written in that order and 0 returned.
int CURVE_create_rectangle(const double corner1[3], const double corner2[3], tag_t lines[4]);
// A rectangle through four corners in order: lines 1 to 2, 2 to 3, 3 to 4 and 4 to
// 1. Corners 1 and 2, 1 and 4, 2 and 3, 1 and 3, and 3 and 4 must lie apart
// (squared distance above 1e-20), otherwise CURVE_RECTANGLE_COINCIDENT.
int CURVE_create_4point_rectangle(const double corners[4][3], tag_t lines[4]);

// Results of CURVE_create_ellipse.
inline constexpr int CURVE_ELLIPSE_MADE = 1;
inline constexpr int CURVE_ELLIPSE_NOT_MADE = 2;

// An ellipse in the work part for the interactive ellipse command: radii r1 and r2
// (the larger magnitude is the semi-major radius, along the rotated X axis), the
// start, end and rotation angles in degrees (each reduced into one turn; an end
// not beyond the start goes one turn further), the centre relative to the plane
// whose matrix values are `rows` (rows X, Y, Z; null: the absolute axes) and whose
// matrix entity is `matrix` (0: a new one is made). CURVE_ELLIPSE_MADE with the
// ellipse's tag, or CURVE_ELLIPSE_NOT_MADE with 0 and nothing made (a radius 0,
// a value that is not finite).
int CURVE_create_ellipse(double r1, double r2, double start, double end, double rotation, const double centre[3],
                         const double rows[9], tag_t matrix, tag_t* ellipse);

// The horizontal or vertical snap of a line from start to end in the work
// coordinate system: a line whose x (y) values are equal is vertical (horizontal)
// already and is not snapped; otherwise a line within the sketcher's snap angle
// of the work X axis (Y axis) is horizontal (vertical), and its end takes the
// start's y (x). `orientation` receives the orientation found. The moved end is
// written back only when `snap` is set; the result is true only then.
bool CURVE_li_snap_line(const double start[3], double end[3], bool snap, int* orientation);
// The orientation of a line as the snap finds it, without snapping: in a design in
// context, the ends of a line that is no occurrence are carried into the root
// part's coordinates first.
int CURVE_ask_line_orientation(tag_t line);
