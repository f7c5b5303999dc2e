// Plane geometry of constraint-defined lines and arcs: the pieces their
// evaluation puts together once the constraints are read. All coordinates are
// absolute unless said otherwise.
//
// A line is its two ends and its unit direction from start to end. The lines of
// a point and a direction have no length of their own: both ends lie on the
// point and the extensions give the line its length, measured from the point
// (behind it by the start value, ahead of it by the end value). Whether the point
// constrains the start or the end therefore moves nothing: the vector from start
// to end that a caller moves such a line by is the zero vector.
//
// An arc is a record (start and end angle in radians, the centre's x, y and z in
// the frame, the radius) in a frame whose rows X, Y, Z are nine values; the arc
// runs anticlockwise about Z from its start angle to its end angle.
#pragma once

struct ABC_line_s {
    double start[3];
    double end[3];
    double direction[3];
};

// The point p moved along v onto the plane through `origin` with unit `normal`.
// Answers 1 when v runs parallel to the plane (no such point; `out` unset), else 0.
int CPROJ_point_vec_plane(const double p[3], const double v[3], const double origin[3], const double normal[3],
                          double out[3]);

// A point given in the frame's coordinates taken to absolute ones: the matrix
// transposed applied to it (x along row X, y along row Y, z along row Z).
void ABC_xform_point(const double matrix[9], const double p[3], double out[3]);

// The line through `point` along the direction `v` (made unit). `at_end` says the
// point constrains the line's end; see above why it moves nothing. Answers 1 for
// a direction that cannot be made unit, else 0.
int ABC_line_along_vector(const double point[3], const double v[3], bool at_end, ABC_line_s* line);

// The line through `point` along `reference` turned by `angle` (radians, positive
// anticlockwise about `normal`). Answers 1 when the turned direction cannot be
// made unit, else 0.
int ABC_eval_line_thro_pt_angle_to_vec(const double point[3], const double reference[3], bool at_end,
                                       const double normal[3], double angle, ABC_line_s* line);

// The line extended at each end by its value along its direction (a negative
// value shortens it). An end whose flag is not 0 (it has no extension, or extends
// to a limiting entity) keeps its place.
void ABC_extend_line_by_dist(const ABC_line_s* line, double start_value, double end_value, int start_flag, int end_flag,
                             ABC_line_s* extended);

// The arc that completes the record's arc to a full circle: from its end angle to
// its start angle one turn later.
void ABC_get_complement_arc_data(const double record[6], double complement[6]);

// The record's arc extended by angles in degrees at its two ends (a negative angle
// shortens it); an end whose flag is not 0 keeps its place. With `flipped` the
// user's start is the record's end, so the start value extends the end angle.
void ABC_extend_arc_by_angle(double record[6], double start_value, double end_value, int start_flag, int end_flag,
                             bool flipped);

// The circle about `centre` through `start` in the plane of `plane_matrix` (rows
// X, Y, Z): its frame is that matrix and the record starts and ends at the start
// point's angle (a zero sweep for the extensions to open). Answers 1 when the
// radius is not above the length tolerance, else 0.
int ABC_calculate_arc_from_center_and_start(const double plane_matrix[9], const double centre[3], const double start[3],
                                            double matrix[9], double record[6]);

// The circle of `radius` about `centre` in the plane of `plane_matrix`, starting
// and ending at angle 0. Answers 1 when the radius is not a finite number above
// the length tolerance, else 0.
int ABC_calculate_arc_from_center_and_radius(const double plane_matrix[9], const double centre[3], double radius,
                                             double matrix[9], double record[6]);
