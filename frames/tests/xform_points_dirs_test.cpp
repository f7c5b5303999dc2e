// Frames from points and directions: each definition's axes and origin against
// hand-worked frames, the fallbacks of the reference directions, the errors of
// each evaluation, creators that fail leaving nothing, following the parents
// through an update, and the navigator folders.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cmath>

#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "frames/xform_points_dirs.h"
#include "instances/occ.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/frec.h"
#include "tvkernel/tvkernel.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definition_test.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::TextOf;

namespace {

constexpr double kTol = 1e-12;
const double kRoot2 = std::sqrt(0.5);
constexpr SO_update_option_t kOption = SO_update_within_modeling;

class FramesFromPointsAndDirections : public FrameDefinitionTest {
protected:
    tag_t Line(Point3 a, Point3 b) {
        const double c[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, c, &line);
        return line;
    }
    tag_t Plane(Point3 origin, const double rows[9]) {
        tag_t plane = NULL_TAG;
        ES_create_plane(origin.data(), rows, &plane);
        return plane;
    }
};

// One direction: the given axis is kept exactly; the other comes from the fixed
// reference direction, or from its fallback when the direction runs along it.
TEST_F(FramesFromPointsAndDirections, PointAndOneDirection) {
    using Create = tag_t (*)(tag_t, SO_update_option_t, tag_t, tag_t, tag_t);
    struct Case {
        const char* name;
        Create create;
        Vector3 d, x, y, z;
    };
    const double s = kRoot2;
    const Case cases[] = {
        {"x along y: fallback", XFORM_create_point_x_dir, {0, 2, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"x general", XFORM_create_point_x_dir, {1, 0, 1}, {s, 0, s}, {0, 1, 0}, {-s, 0, s}},
        {"y along x: fallback", XFORM_create_point_y_dir, {1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"y general", XFORM_create_point_y_dir, {0, 0, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"z along x: fallback", XFORM_create_point_z_dir, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"z general", XFORM_create_point_z_dir, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    const tag_t scale = SCALAR_create_double(part, kOption, 2.5, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t xform = c.create(part, kOption, Point(1, 2, 3), Dir(c.d), scale);
        ExpectFrame(xform, {1, 2, 3}, c.x, c.y, c.z);
        EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), 2.5);
    }
    // With checking on, the setter asserts that the direction is a direction.
    const tag_t xform = XFORM_create_point_x_dir(part, kOption, Point(0, 0, 0), Dir({1, 0, 0}), NULL_TAG);
    auto* parms = static_cast<Orvo::XFORM_point_one_dir_parms*>(SO_ask_parms(xform));
    const tag_t direction = parms->GetDirection();
    {
        testsupport::CheckingLevel checking(1);
        for (tag_t notADirection : {Point(1, 0, 0), NULL_TAG})
            EXPECT_EQ(TextOf([&] { parms->set_data(kOption, Point(2, 0, 0), notADirection, NULL_TAG, xform); }),
                      "OM_ask_object_class(TAG_ask_pointer_of_tag(direction)) == DIRR_c");
        EXPECT_EQ(parms->GetDirection(), direction);
        const tag_t alongY = Dir({0, 1, 0});
        parms->set_data(kOption, Point(2, 0, 0), alongY, NULL_TAG, xform);
        EXPECT_EQ(parms->GetDirection(), alongY);
    }
    // Without checking the tags are stored as they come.
    testsupport::CheckingLevel unchecked(0);
    const tag_t notADirection = Point(1, 0, 0);
    parms->set_data(kOption, Point(2, 0, 0), notADirection, NULL_TAG, xform);
    EXPECT_EQ(parms->GetDirection(), notADirection);
    parms->set_data(kOption, Point(2, 0, 0), direction, NULL_TAG, xform);
}

// Two directions at a point, by class; a line of length 2 gives the frame of
// its unit direction; the first direction is kept exactly.
TEST_F(FramesFromPointsAndDirections, PointAndTwoDirections) {
    using Create = tag_t (*)(tag_t, SO_update_option_t, tag_t, tag_t, tag_t, tag_t);
    struct Case {
        const char* name;
        Create create;
        Vector3 a, b, x, y, z;
    };
    const double s = kRoot2, c60 = 0.5, s60 = std::sqrt(0.75);
    const Case cases[] = {
        {"zx", XFORM_create_point_zx_dirs, {0, 0, 1}, {1, 1, 0}, {s, s, 0}, {-s, s, 0}, {0, 0, 1}},
        {"xy 60 degrees", XFORM_create_point_xy_dirs, {1, 0, 0}, {c60, s60, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"xz", XFORM_create_point_xz_dirs, {1, 0, 0}, {0, 1, 1}, {1, 0, 0}, {0, s, -s}, {0, s, s}},
        {"yz", XFORM_create_point_yz_dirs, {0, 1, 0}, {1, 0, 1}, {s, 0, -s}, {0, 1, 0}, {s, 0, s}},
        {"zy", XFORM_create_point_zy_dirs, {0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t xform = c.create(part, kOption, Point(4, 5, 6), Dir(c.a), Dir(c.b), NULL_TAG);
        ExpectFrame(xform, {4, 5, 6}, c.x, c.y, c.z);
        EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), 1.0);
        // A scale scalar scales the frame.
        const tag_t scaled = c.create(part, kOption, Point(4, 5, 6), Dir(c.a), Dir(c.b),
                                      SCALAR_create_double(part, kOption, 2.5, 0));
        EXPECT_DOUBLE_EQ(XFORM_ask_scale(scaled), 2.5);
    }
    // The zy case again with its Z direction given as a line of length 2.
    const tag_t fromLine = XFORM_create_point_zy_dirs(part, kOption, Point(0, 0, 0), Line({3, 3, 3}, {3, 3, 5}),
                                                      Dir({0, 1, 1}), NULL_TAG);
    ExpectFrame(fromLine, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});

    tag_t point = NULL_TAG, d0 = NULL_TAG, d1 = NULL_TAG, fourth = 7;
    XFORM_ask_point_two_dirs_parms(fromLine, &point, &d0, &d1, &fourth);
    EXPECT_NE(point, NULL_TAG);
    EXPECT_NE(d0, NULL_TAG);
    EXPECT_NE(d1, NULL_TAG);
    EXPECT_EQ(fourth, NULL_TAG);
    const tag_t other = XFORM_create_point_x_dir(part, kOption, Point(0, 0, 0), Dir({1, 0, 0}), NULL_TAG);
    XFORM_ask_point_two_dirs_parms(other, &point, &d0, &d1, &fourth);
    EXPECT_EQ(point, NULL_TAG);
    EXPECT_EQ(d1, NULL_TAG);
}

// Refused creators leave no frame: parallel directions, the same direction
// twice (refused before anything is made), a scale of zero, lines that do not
// meet; a parent that is no direction or line fails the update instead.
TEST_F(FramesFromPointsAndDirections, RefusedCreatorsLeaveNothing) {
    const tag_t x = Dir({1, 0, 0}), p = Point(0, 0, 0);
    const int before = Frames();
    EXPECT_EQ(CodeOf([&] {
                  XFORM_create_point_xy_dirs(part, kOption, p, x, Dir({-2, 0, 0}), NULL_TAG);
              }),
              XFORM_ERR_PARALLEL);
    EXPECT_EQ(CodeOf([&] { XFORM_create_point_xz_dirs(part, kOption, p, x, x, NULL_TAG); }),
              Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(CodeOf([&] { XFORM_create_two_dirs(part, kOption, x, x, NULL_TAG); }), Orvo::Error::kInternalErrorCode);
    const tag_t zero = SCALAR_create_double(part, kOption, 0.0, 0);
    EXPECT_EQ(CodeOf([&] { XFORM_create_point_z_dir(part, kOption, p, x, zero); }), XFORM_ERR_ZERO_SCALE);
    // Skew lines do not meet; parallel lines are refused as parallel first.
    EXPECT_EQ(
        CodeOf([&] {
            XFORM_create_two_dirs(part, kOption, Line({0, 0, 0}, {1, 0, 0}), Line({0, 0, 1}, {0, 1, 1}), NULL_TAG);
        }),
        XFORM_ERR_NO_INTERSECTION);
    EXPECT_EQ(
        CodeOf([&] {
            XFORM_create_two_dirs(part, kOption, Line({0, 0, 0}, {1, 0, 0}), Line({0, 5, 1}, {3, 5, 1}), NULL_TAG);
        }),
        XFORM_ERR_PARALLEL);
    // The parallel refusal names both vectors, as read (a line's is its end less
    // its start), first then second.
    EXPECT_EQ(
        TextOf([&] {
            XFORM_create_two_dirs(part, kOption, Line({0, 0, 0}, {1, 2, 3}), Line({5, 5, 5}, {7, 9, 11}), NULL_TAG);
        }),
        "Direction vectors ( 1.000000, 2.000000, 3.000000 ) and ( 2.000000, 4.000000, 6.000000 ) are parallel");
    EXPECT_EQ(TextOf([&] {
                  XFORM_create_point_xy_dirs(part, kOption, p, Line({0, 0, 0}, {1, 2, 3}), Line({5, 5, 5}, {7, 9, 11}),
                                             NULL_TAG);
              }),
              "Direction vectors ( 1.000000, 2.000000, 3.000000 ) and ( 2.000000, 4.000000, 6.000000 ) are parallel");
    EXPECT_EQ(Frames(), before);

    // A point is neither a direction nor a line: refused, nothing made.
    const tag_t notADirection = Point(1, 1, 1);
    const int frames = Frames();
    EXPECT_EQ(CodeOf([&] { XFORM_create_point_xy_dirs(part, kOption, p, x, notADirection, NULL_TAG); }),
              XFORM_ERR_INVALID_PARENT);
    // Nor is it a scale.
    EXPECT_EQ(CodeOf([&] { XFORM_create_point_x_dir(part, kOption, p, x, notADirection); }), XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(Frames(), frames);
}

// Two lines that meet: the origin at their crossing, X and Y along them.
TEST_F(FramesFromPointsAndDirections, TwoDirectionsMeeting) {
    const tag_t xform = XFORM_create_two_dirs(part, kOption, Line({-1, 2, 0}, {3, 2, 0}), Dir({1, 1, 0}, {5, 1, 0}),
                                              SCALAR_create_double(part, kOption, 3.0, 0));
    ExpectFrame(xform, {6, 2, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), 3.0);
}

// A plane and an axis: X along the normal, Y along the axis made perpendicular,
// the origin where the axis meets the plane. An axis along the normal takes
// the perpendicular of the normal as Y; an axis in the plane or parallel to it
// raises the errors of code 0; another object is no plane.
TEST_F(FramesFromPointsAndDirections, PlaneAndAxis) {
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t plane = Plane({0, 0, 5}, rows);
    const tag_t slanted = XFORM_create_plane_axis(part, kOption, plane, Dir({0, 1, 1}, {1, 2, 0}), NULL_TAG);
    ExpectFrame(slanted, {1, 7, 5}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});

    EXPECT_DOUBLE_EQ(XFORM_ask_scale(slanted), 1.0);
    EXPECT_DOUBLE_EQ(XFORM_ask_scale(XFORM_create_plane_axis(part, kOption, plane, Dir({0, 1, 1}, {1, 2, 0}),
                                                             SCALAR_create_double(part, kOption, 2.5, 0))),
                     2.5);

    // Y is the axis as it comes, not the perpendicular a parallel axis would take:
    // (1, 0, 1) leaves Y = (1, 0, 0) once the frame makes it perpendicular.
    ExpectFrame(XFORM_create_plane_axis(part, kOption, plane, Dir({1, 0, 1}, {0, 2, 0}), NULL_TAG), {5, 2, 5},
                {0, 0, 1}, {1, 0, 0}, {0, 1, 0});

    const tag_t normal = XFORM_create_plane_axis(part, kOption, plane, Dir({0, 0, -1}, {2, 3, 9}), NULL_TAG);
    // VEC3_ask_perpendicular((0, 0, 1)) = (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
    ExpectFrame(normal, {2, 3, 5}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});

    const int before = Frames();
    EXPECT_EQ(TextOf([&] {
                  XFORM_create_plane_axis(part, kOption, plane, Dir({1, 0, 0}, {0, 0, 5}), NULL_TAG);
              }),
              "No intersection found, vector on plane");
    EXPECT_EQ(TextOf([&] {
                  XFORM_create_plane_axis(part, kOption, plane, Dir({1, 1, 0}, {0, 0, 2}), NULL_TAG);
              }),
              "No intersection found, vector parallel to plane");
    EXPECT_EQ(CodeOf([&] { XFORM_create_plane_axis(part, kOption, plane, Dir({1, 0, 0}, {0, 0, 5}), NULL_TAG); }), 0);
    EXPECT_EQ(CodeOf([&] { XFORM_create_plane_axis(part, kOption, plane, Dir({1, 1, 0}, {0, 0, 2}), NULL_TAG); }), 0);
    const tag_t notPlane = Point(0, 0, 0);
    const std::string text = TextOf([&] {
        XFORM_create_plane_axis(part, kOption, notPlane, Dir({0, 0, 1}), NULL_TAG);
    });
    EXPECT_NE(text.find(" is not of class DPLANE_c or a solid face "), std::string::npos) << text;
    EXPECT_EQ(Frames(), before);
}

// A point and a line: the origin at the point's foot, Z along the line run from
// the end the help point is near, X towards the point.
TEST_F(FramesFromPointsAndDirections, PointPerpendicularToLine) {
    const tag_t line = Line({0, 0, 0}, {10, 0, 0});
    const tag_t p = Point(3, 4, 0);
    const tag_t fromStart = XFORM_create_point_perp_curve(part, kOption, p, Point(1, 0, 0), line);
    ExpectFrame(fromStart, {3, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    const tag_t fromEnd = XFORM_create_point_perp_curve(part, kOption, p, Point(9, 1, 0), line);
    ExpectFrame(fromEnd, {3, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0});
    // A point on the line: X is the perpendicular of Z that VEC3_ask_perpendicular
    // chooses, (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
    const tag_t onLine = XFORM_create_point_perp_curve(part, kOption, Point(5, 0, 0), Point(0, 0, 0), line);
    ExpectFrame(onLine, {5, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0});
    // A straight edge of a solid is read as a line too: X towards the point.
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    tag_t alongX = NULL_TAG;
    for (int kernelEdge : testsupport::EdgesOf(block)) {
        double a[3], b[3];
        const tag_t edge = pxlook(kernelEdge);
        if (PX_edge_ask_vertices(edge, a, b) == 0 && a[1] == 0 && a[2] == 0 && b[1] == 0 && b[2] == 0) alongX = edge;
    }
    ASSERT_NE(alongX, NULL_TAG);
    const tag_t onEdge = XFORM_create_point_perp_curve(part, kOption, Point(3, 4, 0), Point(1, 0, 0), alongX);
    ExpectNear3(XFORM_ask_point(onEdge), 3, 0, 0, 1e-9);
    ExpectNear3(XFORM_ask_x_direction(onEdge), 0, 1, 0, 1e-9);
    // Without a help point the point itself stands in for it.
    for (const Point3& q : {Point3{3, 4, 0}, Point3{8, -2, 0}}) {
        const tag_t helped = XFORM_create_point_perp_curve(part, kOption, Point(q.x, q.y, q.z), Point(q.x, q.y, q.z), line);
        const tag_t alone = XFORM_create_point_perp_curve(part, kOption, Point(q.x, q.y, q.z), NULL_TAG, line);
        ExpectFrame(alone, XFORM_ask_point(helped), XFORM_ask_x_direction(helped), XFORM_ask_y_direction(helped),
                    XFORM_ask_z_direction(helped));
    }
}

// A point and a curve: the origin at the perpendicular foot, Z along the
// tangent there, X the perpendicular of Z; no foot within the curve raises
// "Normal point not found".
TEST_F(FramesFromPointsAndDirections, PointPerpendicularToCurve) {
    const double data[6] = {0.0, M_PI, 0, 0, 0, 6};  // upper half circle, radius 6
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const tag_t xform = XFORM_create_point_perp_curve(part, kOption, Point(0, 10, 0), Point(1, 6, 0), arc);
    // Z = (-1, 0, 0); X = unit(Z x (0, 1, 0)) = (0, 0, -1); Y = Z x X.
    ExpectFrame(xform, {0, 6, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0});
    // Without a help point the search starts where the point itself projects.
    ExpectFrame(XFORM_create_point_perp_curve(part, kOption, Point(0, 10, 0), NULL_TAG, arc), {0, 6, 0}, {0, 0, -1},
                {0, -1, 0}, {-1, 0, 0});

    const int before = Frames();
    EXPECT_EQ(TextOf([&] { XFORM_create_point_perp_curve(part, kOption, Point(0, -10, 0), Point(5, 1, 0), arc); }),
              "Normal point not found\n");
    EXPECT_EQ(CodeOf([&] { XFORM_create_point_perp_curve(part, kOption, Point(0, -10, 0), Point(5, 1, 0), arc); }),
              XFORM_ERR_NO_NORMAL_POINT);
    EXPECT_EQ(Frames(), before);
}

// A Z axis and an X point: the origin at the axis's point, X towards the point;
// a point on the axis raises 1520008.
TEST_F(FramesFromPointsAndDirections, ZAxisAndXPoint) {
    const tag_t axis = AXIS_create_doubles(part, kOption, {1, 1, 1}, {0, 0, 2});
    const tag_t xform = XFORM_create_zaxis_xpoint(part, kOption, Point(1, 4, 9), axis);
    ExpectFrame(xform, {1, 1, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(CodeOf([&] { XFORM_create_zaxis_xpoint(part, kOption, Point(1, 1, 7), axis); }),
              XFORM_ERR_ZERO_DIRECTION);
    // An axis along Y: Z runs along it, X towards the point.
    const tag_t alongY = AXIS_create_doubles(part, kOption, {1, 1, 1}, {0, 2, 0});
    ExpectFrame(XFORM_create_zaxis_xpoint(part, kOption, Point(4, 7, 1), alongY), {1, 1, 1}, {1, 0, 0}, {0, 0, -1},
                {0, 1, 0});
    const tag_t alongX = AXIS_create_doubles(part, kOption, {1, 1, 1}, {2, 0, 0});
    ExpectFrame(XFORM_create_zaxis_xpoint(part, kOption, Point(4, 5, 1), alongX), {1, 1, 1}, {0, 1, 0}, {0, 0, 1},
                {1, 0, 0});
}

// The frames follow their parents: a moved point and a turned direction move the
// frame at the next update.
TEST_F(FramesFromPointsAndDirections, FollowsParents) {
    const tag_t point = Point(1, 2, 3);
    const tag_t direction = Dir({0, 0, 1});
    const tag_t xform = XFORM_create_point_z_dir(part, kOption, point, direction, NULL_TAG);
    POINT_set_coordinates(point, {7, 8, 9});
    UPDATE_log_entity_changed(point);
    DIRR_set_direction(direction, {0, 1, 0});
    UPDATE_log_entity_changed(direction);
    UPDATE_do_update();
    // Z = (0, 1, 0): X = (d x r) x d with r = (1, 0, 0), Y = d x r.
    ExpectFrame(xform, {7, 8, 9}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
}

// A direction deleted after the frame was made is not read: the next update
// fails and the frame keeps its value.
TEST_F(FramesFromPointsAndDirections, ADeletedDirectionIsNotRead) {
    const tag_t gone = Dir({0, 1, 0});
    const tag_t xform = XFORM_create_point_xy_dirs(part, kOption, Point(1, 2, 3), Dir({1, 0, 0}), gone, NULL_TAG);
    OM_delete_object_of_tag(gone);
    SO_update_called_from_replace(xform, kOption);
    ExpectFrame(xform, {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
}

// Navigator folders: one per parent, labelled by the axis it gives.
TEST_F(FramesFromPointsAndDirections, NavigatorFolders) {
    const tag_t point = Point(0, 0, 0), d0 = Dir({1, 0, 0}), d1 = Dir({0, 1, 0});
    const tag_t xform = XFORM_create_point_xy_dirs(part, kOption, point, d0, d1, NULL_TAG);
    Orvo::OM::Object* navigator = TAG_ask_pointer_of_tag(point);
    SO_ask_parms(xform)->get_navigator_substructure(navigator);
    const std::vector<DOCUNAV_folder_s> folders = DOCUNAV_ask_folders(navigator);
    ASSERT_EQ(folders.size(), 3u);
    const char* labels[3][2] = {{"Origin", "csys_origin"}, {"X Axis", "xaxis_csys"}, {"Y Axis", "yaxis_csys"}};
    const tag_t contents[3] = {point, d0, d1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(folders[i].label, labels[i][0]);
        EXPECT_EQ(folders[i].key, labels[i][1]);
        EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folders[i].folder), std::vector<tag_t>{contents[i]});
    }
}

}  // namespace

namespace {

// A planar face of a block stands for the plane, read with the face's sense; a
// face that is not planar is refused.
TEST_F(FramesFromPointsAndDirections, PlaneAndAxisOnFaces) {
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    tag_t top = NULL_TAG;
    double topPoint[3] = {};
    for (int kernelFace : testsupport::FacesOf(block)) {
        const tag_t face = pxlook(kernelFace);
        int type = 0;
        double point[3], normal[3];
        ASSERT_EQ(CM_get_face_data(face, &type, point, normal), 0);
        if (type == TK_CLASS_plane && normal[2] > 0.5) {
            top = face;
            std::copy(point, point + 3, topPoint);
        }
    }
    ASSERT_NE(top, NULL_TAG);
    const tag_t xform = XFORM_create_plane_axis(part, kOption, top, Dir({0, 0, 1}, {1, 2, -4}), NULL_TAG);
    ExpectFrame(xform, {1, 2, topPoint[2]}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
    // A side face: the axis along X meets it at x = 10.
    tag_t side = NULL_TAG;
    for (int kernelFace : testsupport::FacesOf(block)) {
        int type = 0;
        double point[3], normal[3];
        if (CM_get_face_data(pxlook(kernelFace), &type, point, normal) == 0 && normal[0] > 0.5)
            side = pxlook(kernelFace);
    }
    ASSERT_NE(side, NULL_TAG);
    ExpectNear3(XFORM_ask_point(XFORM_create_plane_axis(part, kOption, side, Dir({1, 0, 0}, {-3, 2, 4}), NULL_TAG)), 10,
                2, 4, 1e-9);

    // The top face of a block in another part, seen through an occurrence turned
    // a quarter about X ((x, y, z) -> (x, -z, y)): the plane y = -top, its normal
    // along -Y; an axis along Y meets it there.
    testsupport::ScratchPart child{"plane_axis_face_child.prt"};
    const int other = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(child.Tag(), other);
    tag_t childTop = NULL_TAG;
    for (int kernelFace : testsupport::FacesOf(other)) {
        int type = 0;
        double point[3], normal[3];
        if (CM_get_face_data(pxlook(kernelFace), &type, point, normal) == 0 && normal[2] > 0.5)
            childTop = pxlook(kernelFace);
    }
    ASSERT_NE(childTop, NULL_TAG);
    const double turn[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(part, child.Tag(), turn, "turned");
    const tag_t faceOcc = OCC_establish_occurrence(partOcc, childTop);
    ASSERT_NE(faceOcc, NULL_TAG);
    const tag_t throughOcc = XFORM_create_plane_axis(part, kOption, faceOcc, Dir({0, 1, 0}, {1, 5, 2}), NULL_TAG);
    ExpectNear3(XFORM_ask_point(throughOcc), 1, -topPoint[2], 2, 1e-9);

    const int sphere = testsupport::SolidSphereMm(5.0);
    PX_create_body_entities(part, sphere);
    const tag_t round = pxlook(testsupport::FacesOf(sphere).front());
    EXPECT_EQ(CodeOf([&] {
                  XFORM_create_plane_axis(part, kOption, round, Dir({0, 0, 1}), NULL_TAG);
              }),
              XFORM_ERR_FACE_NOT_PLANAR);
}

// An input of the analysis application hands the creation to its creator, with
// the inputs in the creator's order; without a registered creator the answer is
// the null tag and nothing is made.
tag_t g_hookArgs[3];
tag_t RecordTwoDirs(tag_t, SO_update_option_t, tag_t a, tag_t b, tag_t c) {
    g_hookArgs[0] = a;
    g_hookArgs[1] = b;
    g_hookArgs[2] = c;
    return 4242;
}

TEST_F(FramesFromPointsAndDirections, AnalysisApplicationInputs) {
    const tag_t own = testsupport::TypedEntity<31>::Create(part);
    const tag_t direction = Dir({1, 0, 0});
    const int before = Frames();
    EXPECT_EQ(XFORM_create_two_dirs(part, kOption, direction, own, NULL_TAG), NULL_TAG);
    EXPECT_EQ(XFORM_create_zaxis_xpoint(part, kOption, own, NULL_TAG), NULL_TAG);
    EXPECT_EQ(Frames(), before);

    CAEGEOM_UTILITY_funcs_s table{};
    table.xform_create_two_dirs = RecordTwoDirs;
    CAEGEOM_UTILITY_register_funcs(table);
    const tag_t scale = SCALAR_create_double(part, kOption, 1.0, 0);
    EXPECT_EQ(XFORM_create_two_dirs(part, kOption, own, direction, scale), 4242u);
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(g_hookArgs[0], own);
    EXPECT_EQ(g_hookArgs[1], direction);
    EXPECT_EQ(g_hookArgs[2], scale);
    EXPECT_EQ(Frames(), before);
}

// Each creator with a hook tests its own two inputs and hands over to its own
// creator (told apart by the answer), inputs in the creator's order.
tag_t RecordPlaneAxis(tag_t p, SO_update_option_t o, tag_t a, tag_t b, tag_t c) {
    return RecordTwoDirs(p, o, a, b, c) + 1;
}
tag_t RecordPerpCurve(tag_t p, SO_update_option_t o, tag_t a, tag_t b, tag_t c) {
    return RecordTwoDirs(p, o, a, b, c) + 2;
}
tag_t RecordZAxis(tag_t p, SO_update_option_t o, tag_t a, tag_t b) { return RecordTwoDirs(p, o, a, b, NULL_TAG) + 3; }

TEST_F(FramesFromPointsAndDirections, EachHookedCreatorHandsOverToItsOwnHook) {
    const tag_t own = testsupport::TypedEntity<31>::Create(part);
    const tag_t other = Dir({1, 0, 0}), third = Dir({0, 1, 0});
    CAEGEOM_UTILITY_funcs_s table{};
    table.xform_create_two_dirs = RecordTwoDirs;
    table.xform_create_plane_axis = RecordPlaneAxis;
    table.xform_create_point_perp_curve = RecordPerpCurve;
    table.xform_create_zaxis_xpoint = RecordZAxis;
    CAEGEOM_UTILITY_register_funcs(table);
    const int before = Frames();
    struct Case {
        std::function<tag_t()> create;
        tag_t answer;
        std::array<tag_t, 3> args;
    };
    const Case cases[] = {
        {[&] { return XFORM_create_plane_axis(part, kOption, other, own, third); }, 4243, {other, own, third}},
        {[&] { return XFORM_create_plane_axis(part, kOption, own, other, third); }, 4243, {own, other, third}},
        {[&] { return XFORM_create_point_perp_curve(part, kOption, own, third, other); }, 4244, {own, third, other}},
        {[&] { return XFORM_create_point_perp_curve(part, kOption, other, third, own); }, 4244, {other, third, own}},
        {[&] { return XFORM_create_zaxis_xpoint(part, kOption, own, other); }, 4245, {own, other, NULL_TAG}},
        {[&] { return XFORM_create_zaxis_xpoint(part, kOption, other, own); }, 4245, {other, own, NULL_TAG}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        g_hookArgs[0] = g_hookArgs[1] = g_hookArgs[2] = NULL_TAG;
        EXPECT_EQ(cases[i].create(), cases[i].answer) << i;
        EXPECT_EQ((std::array<tag_t, 3>{g_hookArgs[0], g_hookArgs[1], g_hookArgs[2]}), cases[i].args) << i;
    }
    CAEGEOM_UTILITY_register_funcs(CAEGEOM_UTILITY_funcs_s{});
    EXPECT_EQ(Frames(), before);

    // One direction given twice is refused after the frame was made.
    for (auto create :
         {std::function<tag_t()>([&] { return XFORM_create_two_dirs(part, kOption, other, other, NULL_TAG); }),
          std::function<tag_t()>(
              [&] { return XFORM_create_point_xy_dirs(part, kOption, Point(0, 0, 0), other, other, NULL_TAG); })})
        EXPECT_NE(testsupport::TextOf(create).find("used for both directions"), std::string::npos);
}

}  // namespace

namespace {

tag_t FirstOfType(tag_t part, int type) {
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, type, &cycle);
    return RM_next_entity_by_type(&cycle);
}

// A saved frame keeps its definition and parents and still follows them; a
// creation rolled back leaves nothing.
TEST(FramesFromPointsAndDirectionsStored, SaveLoadAndUndo) {
    LIBFIGUR_init_zwufun();
    testsupport::ScratchPart scratch("xform_point_z_dir");
    const double c[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(scratch.Tag(), c, &point);
    const tag_t direction = DIRR_create_doubles(scratch.Tag(), kOption, {0, 0, 0}, {0, 0, 1});
    const OM_undo_mark_t mark = OM_set_undo_mark();
    XFORM_create_point_z_dir(scratch.Tag(), kOption, point, direction, NULL_TAG);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(testsupport::CountOfType(scratch.Tag(), XFORM_ENTITY_TYPE), 0);
    XFORM_create_point_z_dir(scratch.Tag(), kOption, point, direction, NULL_TAG);

    const tag_t part = scratch.SaveAndReopen();
    const tag_t xform = FirstOfType(part, XFORM_ENTITY_TYPE);
    ASSERT_NE(xform, NULL_TAG);
    auto* parms = dynamic_cast<Orvo::XFORM_point_z_dir_parms*>(SO_ask_parms(xform));
    ASSERT_NE(parms, nullptr);
    ExpectNear3(XFORM_ask_point(xform), 1, 2, 3, kTol);
    POINT_set_coordinates(parms->GetPoint(), {4, 5, 6});
    UPDATE_log_entity_changed(parms->GetPoint());
    UPDATE_do_update();
    ExpectNear3(XFORM_ask_point(xform), 4, 5, 6, kTol);
    ExpectNear3(XFORM_ask_z_direction(xform), 0, 0, 1, kTol);
}

}  // namespace
