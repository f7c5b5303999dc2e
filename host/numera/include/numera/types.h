// Plain value records shared by the whole library and the host stand-ins:
// positions and directions in space and in the plane (their operations are in
// numera/vector.h), 3x3 orientation matrices, 4x4 homogeneous transforms
// and axis-aligned boxes. Conventions (fixed once, used everywhere):
//  - MTX3_s: nine doubles, row-major; rows 0, 1, 2 are the X, Y and Z axes of
//    the frame. m * v (v a column) gives v's coordinates in the frame.
//  - MTX4_s: sixteen doubles, row-major; a point maps as the column
//    p' = M * (x, y, z, 1), divided by w = last row * (x, y, z, 1) with w
//    kept at least 1e-19 in magnitude; rows 0-2 hold the axes with the origin in
//    column 3, the last row is (0, 0, 0, scale).
//  - BOX3_s: min x, max x, min y, max y, min z, max z.
#pragma once

namespace Orvo::Math {

// A position of three doubles.
struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    double* data() { return &x; }
    const double* data() const { return &x; }
};

// A direction or displacement of three doubles.
struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    double* data() { return &x; }
    const double* data() const { return &x; }
};

// A position in the plane.
struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

// A direction or displacement in the plane.
struct Vector2 {
    double x = 0.0;
    double y = 0.0;
};

static_assert(sizeof(Point3) == 3 * sizeof(double), "Point3 must be three packed doubles");
static_assert(sizeof(Vector3) == 3 * sizeof(double), "Vector3 must be three packed doubles");

}  // namespace Orvo::Math

// 3x3 orientation matrix: rows X, Y, Z axes (elements 0-2, 3-5, 6-8).
struct MTX3_s {
    double m[9];
};

// 4x4 homogeneous transform, row-major (element r * 4 + c).
struct MTX4_s {
    double m[16];
};

// Axis-aligned box.
struct BOX3_s {
    double min_x;
    double max_x;
    double min_y;
    double max_y;
    double min_z;
    double max_z;
};

static_assert(sizeof(MTX3_s) == 9 * sizeof(double), "MTX3_s must be nine packed doubles");
static_assert(sizeof(MTX4_s) == 16 * sizeof(double), "MTX4_s must be sixteen packed doubles");
static_assert(sizeof(BOX3_s) == 6 * sizeof(double), "BOX3_s must be six packed doubles");
