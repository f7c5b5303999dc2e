// Arc construction maths: arc records (start angle, end angle in radians,
// centre x, y, z in the coordinates of an orientation matrix, radius) from
// construction inputs. Most constructions work in the plane of a given
// matrix (nine doubles, rows X, Y, Z): the inputs are taken into the matrix's
// coordinates (each row dotted with the point, as an arc's centre is), the
// work is done on x and y, and the record comes out in those coordinates; the
// circle then lies in the plane z = centre.z of that matrix.
//
// Every function answers 0 for success and 1 for failure (a construction that
// has no arc); nothing is raised but the errors of the services called (a
// non-line given where a line is read). Points, directions and matrices are
// absolute unless a function says otherwise; records are 6 doubles.
#pragma once

#include "bedrock/om.h"

// Whether a radius is one the system can hold: its diameter, in millimetres
// (the work part's inches multiplied by 25.4), is at most kArcLargestDiameterMm.
inline constexpr double kArcLargestDiameterMm = 1e12;
bool ARCUI_is_valid_radius(double radius);

// The arc about `centre` from `start` to `end` in `matrix`: the radius is the x-y
// distance of start and centre in the matrix's coordinates (failure when it is
// not above the length tolerance); both points at one angle give the full
// circle 0 to 2 pi; otherwise the end angle is the first one after the start.
int ARCUI_ask_circle_cent_two_pts(const double centre[3], const double start[3], const double end[3],
                                  const double matrix[9], double record[6]);
// The same in the matrix of an existing arc (returned in `matrix`), without the
// radius check or the full-circle rule; always 0.
int ARCUI_edit_ask_arc_cent_2pts(tag_t arc, const double centre[3], const double start[3], const double end[3],
                                 double matrix[9], double record[6]);

// The arc through `start`, `mid` and `end`, in a plane matrix of the three
// points (the work coordinate system's when its Z is the plane's normal), which
// it returns. The arc always passes through the middle point: where the
// counter-clockwise sweep from the start to the end point would miss it (the
// plane's normal opposing the work Z), the record runs from the end point to
// the start point instead. Fails for collinear or coincident points, a radius
// not above kArcSmallestRadius and a radius ARCUI_is_valid_radius refuses.
inline constexpr double kArcSmallestRadius = 1e-10;
int ARCUI_ask_arc_three_points(const double start[3], const double end[3], const double mid[3], double matrix[9],
                               double record[6]);

// The arc of `radius` through `start` and `end` in `matrix`, on the side of
// `side` (which of the two circles, and which of their two arcs). Ends farther
// apart than the diameter are pulled in onto it. With the full-circle flag the
// record is the whole circle. Fails for a radius not above the length tolerance.
int ARCUI_ask_arc_two_points_radius(const double start[3], const double end[3], const double side[3], double radius,
                                    const double matrix[9], bool full_circle, double record[6]);

// The arc tangent to `direction` at `start` that passes through `end`; with the
// fixed-sweep flag it keeps the start point and runs `sweep` radians from it
// (towards the end point's side). Fails when the direction is along the chord.
int ARCUI_ask_two_point_start_slope(const double start[3], const double end[3], const double direction[3],
                                    const double matrix[9], bool fixed_sweep, double sweep, double record[6]);

// The arc of `radius` tangent to `direction` at `start`, its centre on the side
// of `side`, running `sweep` radians from the start point.
int ARCUI_ask_point_slope_rad_sweep(const double start[3], const double direction[3], const double side[3],
                                    double radius, double sweep, const double matrix[9], double record[6]);
// The arc of `radius` tangent to `direction` at `start`, its centre on the side
// of `toward`, ending where the ray from the centre to `toward` meets the circle.
// Both fail for a direction too short to unitise.
int ARCUI_ask_point_slope_rad(const double start[3], const double direction[3], const double toward[3], double radius,
                              const double matrix[9], double record[6]);

// The full circle about `centre` through `point` in the work coordinate system:
// `matrix` receives the work coordinate system's matrix and the record's centre
// is `centre` (absolute) in that matrix's coordinates, so the circle lies where
// it was given however the work coordinate system is turned or moved. Fails for
// a radius ARCUI_is_valid_radius refuses.
int ARCUI_ask_circle_center_radius(const double centre[3], const double point[3], double record[6], double matrix[9]);

// The full circle about `centre`, in the plane of `matrix` through the centre,
// that touches `object` (a curve) at its point nearest the centre, searched
// from the object's point nearest `pick`. Fails when the object has no such
// point or the radius is not above kArcSmallestRadius.
int ARCUI_ask_circle_tan_object(const double centre[3], const double pick[3], tag_t object, const double matrix[9],
                                double record[6]);
// That touching point itself (absolute): 0, or 1 when there is none.
int ARCUI_ask_cir_tang_pt_on_object(const double centre[3], const double pick[3], tag_t object, double point[3]);

// The arc through a and b tangent to `line` at whichever of a, b (or the line's
// middle) lies on a key point of the line (its ends or middle), in work
// coordinates. The answer (0 or 1) tells which end of the line the arc starts
// at, as the interactive tool reads it; *status 1 means no arc could be made.
// Neither `third` nor `unused` is read. Without a coincidence the answer and
// status are 0 and the record is left as it was.
int ARCUI_is_arc_coincident_line(const double a[3], const double b[3], const double third[3], tag_t line,
                                 const double* unused, double record[6], int* status);
