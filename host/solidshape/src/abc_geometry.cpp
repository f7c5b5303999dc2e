// Plane geometry of constraint-defined lines and arcs (solidshape/abc_geometry.h).
#include "solidshape/abc_geometry.h"

#include <algorithm>
#include <cmath>

#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"

using namespace Orvo;

// Builds lines and arcs from points, vectors and angles. A line begins with zero length at its
// point and an arc with equal start and end angles; the extend functions then move the two ends
// apart. An arc is a frame of three axes plus a record of six numbers: two angles in radians, the
// centre in that frame and the radius. Functions with a status return 1 when the input fixes no
// result.
int CPROJ_point_vec_plane(const double p[3], const double v[3], const double origin[3], const double normal[3],
                          double out[3]) {
    const double along = Math::Dot(v, normal);
    // Negated so that a NaN is refused too; the limit grows with the length of v once that is
    // above 1.
    if (!(std::fabs(along) > Numera::kZeroVectorTolerance * std::max(1.0, Math::Norm(v)))) return 1;
    const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
    // The normal's length cancels in this quotient. With p (0,0,5), v (0,1,1) and the plane z = 0,
    // s is 5 and the result (0,-5,0).
    const double s = Math::Dot(d, normal) / along;
    for (int k = 0; k < 3; ++k) out[k] = p[k] - s * v[k];
    return 0;
}

void ABC_xform_point(const double matrix[9], const double p[3], double out[3]) {
    MTX3_s m;
    std::copy(matrix, matrix + 9, m.m);
    MTX3_vec_multiply_t(&m, p, out);
}

int ABC_line_along_vector(const double point[3], const double v[3], bool, ABC_line_s* line) {
    double u[3];
    if (!Math::Unit(v, Numera::kZeroVectorTolerance, u)) return 1;
    // Both ends sit at the point, so the line gets its length from ABC_extend_line_by_dist.
    std::copy(point, point + 3, line->start);
    std::copy(point, point + 3, line->end);
    std::copy(u, u + 3, line->direction);
    return 0;
}

int ABC_eval_line_thro_pt_angle_to_vec(const double point[3], const double reference[3], bool at_end,
                                       const double normal[3], double angle, ABC_line_s* line) {
    double d[3];
    MTX3_s turn;
    if (!Math::Unit(reference, Numera::kZeroVectorTolerance, d) || !MTX3_rot_about_axis(angle, normal, &turn)) return 1;
    // d turned by the angle about the normal.
    double turned[3];
    MTX3_vec_multiply(&turn, d, turned);
    return ABC_line_along_vector(point, turned, at_end, line);
}

void ABC_extend_line_by_dist(const ABC_line_s* line, double start_value, double end_value, int start_flag, int end_flag,
                             ABC_line_s* extended) {
    // A nonzero flag leaves that end in place. A line from x = 0 to 10 with values 2 and 3 and
    // both flags 0 then runs from -2 to 13.
    const double a = start_flag == 0 ? start_value : 0.0, b = end_flag == 0 ? end_value : 0.0;
    ABC_line_s out = *line;
    for (int k = 0; k < 3; ++k) {
        out.start[k] = line->start[k] - a * line->direction[k];
        out.end[k] = line->end[k] + b * line->direction[k];
    }
    *extended = out;
}

void ABC_get_complement_arc_data(const double record[6], double complement[6]) {
    double out[6];
    std::copy(record, record + 6, out);
    out[0] = record[1];
    // The full turn keeps the angles rising: 0 to pi/2 becomes pi/2 to 2 pi.
    out[1] = record[0] + Math::kTwoPi;
    std::copy(out, out + 6, complement);
}

void ABC_extend_arc_by_angle(double record[6], double start_value, double end_value, int start_flag, int end_flag,
                             bool flipped) {
    const double a = (start_flag == 0 ? start_value : 0.0) * Math::kRadiansPerDegree;
    const double b = (end_flag == 0 ? end_value : 0.0) * Math::kRadiansPerDegree;
    // When flipped, the start value acts on the record's end angle: 30 degrees adds pi/6 to
    // record[1] instead of taking it from record[0].
    if (flipped) {
        record[0] -= b;
        record[1] += a;
    } else {
        record[0] -= a;
        record[1] += b;
    }
}

namespace {

// The circle about the centre in the plane's frame, both angles at `angle`.
int CircleAbout(const double plane_matrix[9], const double centre[3], double radius, const double* start,
                double matrix[9], double record[6]) {
    if (!std::isfinite(radius) || !(radius > EQ_ask_length_tolerance())) return 1;
    std::copy(plane_matrix, plane_matrix + 9, matrix);
    record[2] = Math::Dot(matrix, centre);
    record[3] = Math::Dot(matrix + 3, centre);
    record[4] = Math::Dot(matrix + 6, centre);
    record[5] = radius;
    // The polar angle of the start about the centre: centre (2,3) and start (2,8) along the first
    // two axes give pi/2.
    record[0] = record[1] =
        start ? std::atan2(Math::Dot(matrix + 3, start) - record[3], Math::Dot(matrix, start) - record[2]) : 0.0;
    return 0;
}

}  // namespace

int ABC_calculate_arc_from_center_and_start(const double plane_matrix[9], const double centre[3], const double start[3],
                                            double matrix[9], double record[6]) {
    return CircleAbout(plane_matrix, centre, Math::Distance(centre, start), start, matrix, record);
}

int ABC_calculate_arc_from_center_and_radius(const double plane_matrix[9], const double centre[3], double radius,
                                             double matrix[9], double record[6]) {
    return CircleAbout(plane_matrix, centre, radius, nullptr, matrix, record);
}
