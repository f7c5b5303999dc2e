// What the tests of angles of two objects share: the update option their objects
// are made with, a degree, the qualifiers that pick a line's start or end, and the
// part in which they make lines, planes, datum planes, points, frames and angles.
#pragma once

#include <cmath>

#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "docu/so.h"
#include "frames/dplane.h"
#include "numera/types.h"
#include "scalars/angle.h"
#include "testsupport/curve_part.h"
#include "xforms/xform.h"

namespace angle_fixture {

using namespace Orvo;

constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kDegree = M_PI / 180.0;
constexpr int kAtStart = 2;
constexpr int kAtEnd = 1;

class TwoObjectAngles : public testsupport::LibraryPartTest {
protected:
    tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double ends[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    // A line from the origin in the XZ plane at `degrees` from Z.
    tag_t LineFromZ(double degrees) {
        return Line(0, 0, 0, std::sin(degrees * kDegree), 0, std::cos(degrees * kDegree));
    }
    // A plane through (1, 2, 3) whose normal lies in the XZ plane at `degrees` from Z.
    tag_t PlaneFromZ(double degrees) {
        const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
        const double origin[3] = {1, 2, 3};
        const double matrix[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
        tag_t plane = NULL_TAG;
        ES_create_plane(origin, matrix, &plane);
        return plane;
    }
    // A datum plane through (1, 2, 3) whose normal lies in XZ at `degrees` from Z.
    tag_t DatumPlaneFromZ(double degrees) {
        const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
        return DPLANE_create_doubles(part, kOption, Math::Point3{1, 2, 3}, MTX3_s{{c, 0, -s, 0, 1, 0, s, 0, c}});
    }
    tag_t Point(double x, double y, double z) {
        const double p[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, p, &point);
        return point;
    }
    tag_t Frame(double x, double y, double z) {
        const Math::Point3 o{x, y, z};
        const Math::Vector3 ex{1, 0, 0}, ey{0, 1, 0};
        return XFORM_create_doubles(part, kOption, &o, &ex, &ey, 1.0);
    }
    tag_t Angle(tag_t a, tag_t b, int option, int qualifier0 = kAtEnd, int qualifier1 = kAtEnd) {
        const tag_t objects[2] = {a, b};
        const int qualifiers[2] = {qualifier0, qualifier1};
        const tag_t transforms[2] = {NULL_TAG, NULL_TAG};
        return SCALAR_create_angle_2_objects_new(part, kOption, objects, qualifiers, transforms, option);
    }
};

}  // namespace angle_fixture
