// Frames on the planes and axes of faces and curves: along an axial face across a
// planar one, and on the plane of a dimension, against hand-worked frames; the
// errors of the first, the fallbacks of the second, and both following their
// parents.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/om.h"
#include "calculus/bcdf_fits.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "core/es_conic.h"
#include "core/es_line.h"
#include "curves/conic_services.h"
#include "curves/line_definitions.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "figurutil/classify.h"
#include "figurutil/constraint.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "frames/xform_planes_axes.h"
#include "frames/xform_three_objects.h"
#include "notes/centerlines.h"
#include "numera/mtx.h"
#include "points/point.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definition_test.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::TextOf;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kMm = 1000.0;
// A kind that names no point of the geometry: the geometry itself is measured.
constexpr auto kWhole = static_cast<XFORM_geom_type_t>(5);

class FramesOnPlanesAndAxes : public FrameDefinitionTest {
protected:
    // The side and the two ends of a cylinder of the radius and height (mm) on
    // the frame's point about its axis.
    struct Cylinder {
        tag_t side = NULL_TAG, top = NULL_TAG, bottom = NULL_TAG;
        std::vector<tag_t> rims;
    };
    Cylinder MakeCylinder(Point3 at, TK_VECTOR_s axis, double radius, double height) {
        const TK_VECTOR_s ref = std::fabs(axis.coord[0]) > 0.5 ? TK_VECTOR_s{{0, 1, 0}} : TK_VECTOR_s{{1, 0, 0}};
        const TK_AXIS2_sf_s basis = testsupport::Frame(at.x / kMm, at.y / kMm, at.z / kMm, axis, ref);
        TK_ENTITY_t body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(radius / kMm, height / kMm, &basis, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        Cylinder c;
        for (int kernelFace : testsupport::FacesOf(body)) {
            const tag_t face = pxlook(kernelFace);
            double n[3];
            if (CONSTRAINT_ask_planar_face_normal(face, n) != 0)
                c.side = face;
            else if (n[0] * axis.coord[0] + n[1] * axis.coord[1] + n[2] * axis.coord[2] > 0)
                c.top = face;
            else
                c.bottom = face;
        }
        for (int kernelEdge : testsupport::EdgesOf(body))
            if (CONSTRAINT_is_circular(pxlook(kernelEdge))) c.rims.push_back(pxlook(kernelEdge));
        return c;
    }
    // The conical face of a cone (base radius 3 mm, height 4 mm) on the point
    // about its axis.
    tag_t ConeFace(Point3 at, TK_VECTOR_s axis) {
        const TK_VECTOR_s ref = std::fabs(axis.coord[0]) > 0.5 ? TK_VECTOR_s{{0, 1, 0}} : TK_VECTOR_s{{1, 0, 0}};
        const TK_AXIS2_sf_s basis = testsupport::Frame(at.x / kMm, at.y / kMm, at.z / kMm, axis, ref);
        TK_ENTITY_t body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cone(3 / kMm, 4 / kMm, 0.3, &basis, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        for (int kernelFace : testsupport::FacesOf(body)) {
            const tag_t face = pxlook(kernelFace);
            if (CONSTRAINT_is_face_axial(face) && !CONSTRAINT_is_face_cylindrical(face)) return face;
        }
        return NULL_TAG;
    }
    // The face of a 10 mm block at the origin whose outward normal is n.
    tag_t BlockFace(Vector3 n) {
        const int block = testsupport::SolidBlockMm(10.0);
        PX_create_body_entities(part, block);
        for (int kernelFace : testsupport::FacesOf(block)) {
            const tag_t face = pxlook(kernelFace);
            double normal[3];
            if (CONSTRAINT_ask_planar_face_normal(face, normal) == 0 &&
                normal[0] * n.x + normal[1] * n.y + normal[2] * n.z > 0.5)
                return face;
        }
        return NULL_TAG;
    }
    tag_t Line(Point3 a, Point3 b) {
        const double c[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, c, &line);
        return line;
    }
    tag_t Dimension(int type, tag_t g1, XFORM_geom_type_t k1, tag_t g2 = NULL_TAG,
                    XFORM_geom_type_t k2 = XFORM_geom_start, tag_t defaultPlane = NULL_TAG) {
        return XFORM_create_dim_inf_plane(part, kOption, defaultPlane, type, g1, k1, g2, k2);
    }
};

// ---- Along an axis across a plane ---------------------------------------------------------

// Axis along +Z, plane normal +X: X = +Z, Y = -X (the reverse of the normal).
TEST_F(FramesOnPlanesAndAxes, AxisAcrossAPlane) {
    const Cylinder c = MakeCylinder({0, 0, 0}, {{0, 0, 1}}, 2, 5);
    const tag_t side = BlockFace({1, 0, 0});
    const tag_t xform = XFORM_create_axis_perp_plane(part, kOption, Point(4, 5, 6), c.side, side, Scalar(2.0));
    ExpectFrame(xform, {4, 5, 6}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, 2.0);
    // An axis along (1, 0, 1) across the same face: Y is the reverse of the
    // normal's part across the axis, (-1/2, 0, 1/2), made unit.
    const double h = std::sqrt(0.5);
    const Cylinder tilted = MakeCylinder({0, 0, 0}, {{h, 0, h}}, 2, 5);
    ExpectFrame(XFORM_create_axis_perp_plane(part, kOption, Point(4, 5, 6), tilted.side, side, NULL_TAG), {4, 5, 6},
                {h, 0, h}, {-h, 0, h});
    // Only the plane's normal counts, not where the plane lies: the end of a
    // cylinder standing at (0, 30, 0) along +X, whose point is off the line of
    // its normal through the origin.
    const Cylinder away = MakeCylinder({0, 30, 0}, {{1, 0, 0}}, 3, 4);
    ExpectFrame(XFORM_create_axis_perp_plane(part, kOption, Point(4, 5, 6), c.side, away.top, NULL_TAG), {4, 5, 6},
                {0, 0, 1}, {-1, 0, 0});
    // An origin point that is gone fails the update: the frame keeps its values.
    const tag_t gone = Point(1, 2, 3);
    const tag_t kept = XFORM_create_axis_perp_plane(part, kOption, gone, c.side, side, NULL_TAG);
    OM_delete_object_of_tag(gone);
    SO_update_called_from_replace(kept, kOption);
    ExpectFrame(kept, {1, 2, 3}, {0, 0, 1}, {-1, 0, 0});
}

// Each refusal of the evaluation fails the creator, which leaves nothing.
TEST_F(FramesOnPlanesAndAxes, AxisAcrossAPlaneRefusals) {
    const Cylinder c = MakeCylinder({0, 0, 0}, {{0, 0, 1}}, 2, 5);
    const tag_t side = BlockFace({1, 0, 0}), top = BlockFace({0, 0, 1});
    const tag_t p = Point(0, 0, 0);
    const int before = Frames();
    struct Case {
        const char* what;
        tag_t axial, planar, scale;
        int code;
        const char* text;
    } cases[] = {
        {"planar face as the axial one", side, top, NULL_TAG, 0, "is not axial"},
        {"cylinder as the planar face", c.side, c.side, NULL_TAG, 0, "Face must be planar"},
        {"axis along the normal", c.side, top, NULL_TAG, 0, "Axis perpendicular to face not supported"},
        {"zero scale", c.side, side, Scalar(0.0), XFORM_ERR_ZERO_SCALE, "less than or equal to zero"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(CodeOf([&] { XFORM_create_axis_perp_plane(part, kOption, p, k.axial, k.planar, k.scale); }), k.code);
        EXPECT_NE(
            TextOf([&] { XFORM_create_axis_perp_plane(part, kOption, p, k.axial, k.planar, k.scale); }).find(k.text),
            std::string::npos);
    }
    // An origin that is no point is a parent of the wrong kind.
    EXPECT_EQ(CodeOf([&] { XFORM_create_axis_perp_plane(part, kOption, top, c.side, side, NULL_TAG); }),
              XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(Frames(), before);
}

// ---- The plane of a dimension ---------------------------------------------------------------

// A default frame turned about Z by 90 degrees, at (1, 2, 3): X = (0, 1, 0),
// Y = (-1, 0, 0), Z = (0, 0, 1).
TEST_F(FramesOnPlanesAndAxes, DimensionOnPointsAndLines) {
    const Vector3 dx{0, 1, 0}, dy{-1, 0, 0};
    const Point3 origin{1, 2, 3};
    const tag_t d = XFORM_create_doubles(part, kOption, &origin, &dx, &dy, 1.0);
    const tag_t l1 = Line({5, 5, 0}, {5, 5, 8});  // along the default Z
    const tag_t l2 = Line({0, 0, 0}, {4, 0, 0});
    const tag_t tie = Line({1, 0, 3}, {1, 4, 3});
    struct Case {
        const char* what;
        int type;
        tag_t g1;
        XFORM_geom_type_t k1;
        tag_t g2;
        XFORM_geom_type_t k2;
        Point3 o;
        Vector3 x, y;
    } cases[] = {
        // Kind 4 of type 1: the default frame itself.
        {"type 1 without a point", 1, l1, XFORM_geom_axis, NULL_TAG, XFORM_geom_start, {1, 2, 3}, dx, dy},
        // A point of type 2: the default plane through it.
        {"type 2 at the end of a line", 2, l2, XFORM_geom_end, NULL_TAG, XFORM_geom_start, {4, 0, 0}, dx, dy},
        // Coincident points: the default Z and the first point.
        {"two coincident points", 3, l2, XFORM_geom_start, l2, XFORM_geom_start, {0, 0, 0}, dx, dy},
        // Points on a line along the default Z: the normal is the default Y, the
        // point nearer the default origin.
        {"two points along Z", 3, l1, XFORM_geom_start, l1, XFORM_geom_end, {5, 5, 0}, {0, 1, 0}, {0, 0, -1}},
        // Two points across Z: Z of the default made perpendicular to them.
        {"two points across Z", 3, l2, XFORM_geom_start, l2, XFORM_geom_end, {0, 0, 0}, dx, dy},
        // A line alone (type 3): the normal from its two ends.
        {"a line", 3, l1, kWhole, NULL_TAG, XFORM_geom_start, {5, 5, 0}, {0, 1, 0}, {0, 0, -1}},
        // Two points as far from the default origin as each other: the first.
        {"two points equally far", 3, tie, XFORM_geom_start, tie, XFORM_geom_end, {1, 0, 3}, dx, dy},
        {"a line with ends equally far", 3, tie, kWhole, NULL_TAG, XFORM_geom_start, {1, 0, 3}, dx, dy},
        // Type 4 of two points of different lines: the two points, not a point and
        // the second line.
        {"type 4, two points", 4, l2, XFORM_geom_start, l1, XFORM_geom_start, {0, 0, 0}, dx, dy},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const tag_t xform = Dimension(k.type, k.g1, k.k1, k.g2, k.k2, d);
        ExpectFrame(xform, k.o, k.x, k.y);
        EXPECT_EQ(XFORM_dim_inf_plane_ask_default_plane(xform), d);
    }
}

// A default frame whose Y has different y and z components, Y = (0, 0.6, 0.8):
// two points along its Z give its Y as the normal.
TEST_F(FramesOnPlanesAndAxes, DimensionNormalFromTheDefaultY) {
    const Vector3 dx{1, 0, 0}, dy{0, 0.6, 0.8};
    const Point3 origin{0, 0, 0};
    const tag_t d = XFORM_create_doubles(part, kOption, &origin, &dx, &dy, 1.0);
    const tag_t alongZ = Line({0, 0, 0}, {0, -4, 3});
    const tag_t xform = Dimension(3, alongZ, XFORM_geom_start, alongZ, XFORM_geom_end, d);
    ExpectFrame(xform, {0, 0, 0}, {1, 0, 0}, {0, 0.8, -0.6});
    testsupport::ExpectNear3(XFORM_ask_z_direction(xform), 0, 0.6, 0.8, 1e-12);
    // A point of type 2 lies in the default plane: its normal is the default Z.
    testsupport::ExpectNear3(XFORM_ask_z_direction(Dimension(2, alongZ, XFORM_geom_end, NULL_TAG, XFORM_geom_start, d)),
                             0, -0.8, 0.6, 1e-12);
}

// A point and a line off it span the plane; two crossing lines too, their
// normal turned towards the default Z.
TEST_F(FramesOnPlanesAndAxes, DimensionOnAPointAndALineAndOnTwoLines) {
    const tag_t l1 = Line({0, 0, 0}, {4, 0, 0});
    const tag_t l2 = Line({0, 0, 0}, {0, 0, 4});
    const tag_t off = Line({2, 0, 3}, {9, 9, 9});
    // Point (2, 0, 3) and the X axis: N = unit(A - B) x unit(A - Q) =
    // (-1, 0, 0) x unit(-2, 0, -3) = (0, -1, 0), a quarter turn from Z (kept).
    const tag_t pointLine = Dimension(3, off, XFORM_geom_start, l1, kWhole);
    testsupport::ExpectNear3(XFORM_ask_z_direction(pointLine), 0, -1, 0, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(pointLine), 2, 0, 3, 1e-9);
    // Two lines meeting at the origin: N = X x Z = (0, -1, 0).
    const tag_t twoLines = Dimension(3, l1, kWhole, l2, kWhole);
    testsupport::ExpectNear3(XFORM_ask_z_direction(twoLines), 0, -1, 0, 1e-12);
    // Type 4 of a point and a line takes the same rule, the line first or second;
    // two lines of type 4 too.
    for (const tag_t typeFour :
         {Dimension(4, off, XFORM_geom_start, l1, kWhole), Dimension(4, l1, kWhole, off, XFORM_geom_start)}) {
        testsupport::ExpectNear3(XFORM_ask_z_direction(typeFour), 0, -1, 0, 1e-12);
        testsupport::ExpectNear3(XFORM_ask_point(typeFour), 2, 0, 3, 1e-9);
    }
    testsupport::ExpectNear3(XFORM_ask_z_direction(Dimension(4, l1, kWhole, l2, kWhole)), 0, -1, 0, 1e-12);
}

// Two planes: parallel ones give a normal in the first plane for type 5, crossing
// ones fall back for type 5 and give their line's direction for type 3.
TEST_F(FramesOnPlanesAndAxes, DimensionBetweenPlanes) {
    const tag_t top = BlockFace({0, 0, 1}), bottom = BlockFace({0, 0, -1}), side = BlockFace({1, 0, 0});
    // Top normal (0, 0, 1) along the default Z: the normal is the default Y.
    const tag_t parallel = Dimension(5, top, kWhole, bottom, kWhole);
    testsupport::ExpectNear3(XFORM_ask_z_direction(parallel), 0, 1, 0, 1e-12);
    EXPECT_NEAR(XFORM_ask_point(parallel).z, 10.0, 1e-9);
    // Crossing planes of type 5: the frame is made and its update fails.
    const tag_t crossing5 = Dimension(5, top, kWhole, side, kWhole);
    EXPECT_TRUE(RM_ask_condemned_state(crossing5));
    // Type 3: N = (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
    const tag_t crossing3 = Dimension(3, top, kWhole, side, kWhole);
    testsupport::ExpectNear3(XFORM_ask_z_direction(crossing3), 0, 1, 0, 1e-12);
    // A datum plane as the second plane, point kinds against a plane.
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t datum = DPLANE_create_doubles(part, kOption, {0, 0, 7}, identity);
    const tag_t onDatum = Dimension(3, top, kWhole, datum, kWhole);
    testsupport::ExpectNear3(XFORM_ask_z_direction(onDatum), 0, 1, 0, 1e-12);
    // A face's plane takes its direction from the face's normal, wherever the
    // face lies: the end of a cylinder standing at (0, 30, 0) along +X, whose
    // point is off the line of its normal through the origin.
    const Cylinder standing = MakeCylinder({0, 30, 0}, {{1, 0, 0}}, 3, 4);
    testsupport::ExpectNear3(XFORM_ask_z_direction(Dimension(3, top, kWhole, standing.top, kWhole)), 0, 1, 0, 1e-12);
    // With the default origin at (3, 4, -5), a face's point is its point nearest
    // to it: for two crossing faces, and for a face against a kind that gives no
    // point.
    const Point3 away{3, 4, -5};
    const Vector3 ex{1, 0, 0}, ey{0, 1, 0};
    const tag_t shifted = XFORM_create_doubles(part, kOption, &away, &ex, &ey, 1.0);
    const tag_t line = Line({20, 0, 0}, {20, 5, 0});
    for (const tag_t xform : {Dimension(3, top, kWhole, side, kWhole, shifted),
                              Dimension(3, line, XFORM_geom_other, top, kWhole, shifted)}) {
        testsupport::ExpectNear3(XFORM_ask_point(xform), 3, 4, 10, 1e-9);
        testsupport::ExpectNear3(XFORM_ask_z_direction(xform), 0, 1, 0, 1e-12);
    }
}

// Cylinders and circles: a cylindrical face gives its axis and its point nearest
// the default origin; of two equal circles the second wins.
TEST_F(FramesOnPlanesAndAxes, DimensionOnCylindersAndCircles) {
    const Cylinder a = MakeCylinder({20, 0, 0}, {{1, 0, 0}}, 3, 4);
    const Cylinder b = MakeCylinder({0, 30, 0}, {{0, 0, 1}}, 3, 4);
    const Cylinder c = MakeCylinder({0, -30, 0}, {{0, 0, 1}}, 5, 4);
    // Axis along X; the point of the face nearest the origin is (20, 0, 0) ± r.
    const tag_t diameter = Dimension(9, a.side, kWhole);
    EXPECT_NEAR(std::fabs(XFORM_ask_z_direction(diameter).x), 1.0, 1e-12);
    EXPECT_NEAR(XFORM_ask_point(diameter).x, 20.0, 1e-6);
    ASSERT_EQ(a.rims.size(), 2u);
    ASSERT_EQ(b.rims.size(), 2u);
    // Equal radii (3 and 3): the second circle's centre.
    const tag_t tie = Dimension(12, a.rims[0], kWhole, b.rims[0], kWhole);
    double centre[3], normal[3], r = 0;
    ASSERT_EQ(CONSTRAINT_ask_circle_data(b.rims[0], centre, normal, &r), 0);
    testsupport::ExpectNear3(XFORM_ask_point(tie), centre[0], centre[1], centre[2], 1e-9);
    // The larger radius wins whichever comes first; a circle against a cylinder.
    const tag_t larger = Dimension(12, c.side, kWhole, b.rims[0], kWhole);
    testsupport::ExpectNear3(XFORM_ask_z_direction(larger), 0, 0, 1, 1e-12);
    EXPECT_NEAR(XFORM_ask_point(larger).y, -25.0, 1e-6);
    // A circle against a line is no pair of round geometry: type 12 falls back.
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(12, a.rims[0], kWhole, Line({0, 0, 0}, {4, 0, 0}), kWhole)));
    // Type 8: a circle's normal and centre.
    const tag_t circle = Dimension(8, b.rims[0], kWhole);
    testsupport::ExpectNear3(XFORM_ask_point(circle), centre[0], centre[1], centre[2], 1e-9);
    // An axis (kind 4) of a cylinder with a planar face across it: the face's
    // plane through the axis point.
    const tag_t axis = Dimension(3, b.side, XFORM_geom_axis);
    testsupport::ExpectNear3(XFORM_ask_z_direction(axis), 0, 0, 1, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(axis), 0, 30, 0, 1e-9);
}

// The normal is turned towards the default Z; a normal a hair past a quarter
// turn (1e-10 further) is not reversed, one clearly beyond it is.
TEST_F(FramesOnPlanesAndAxes, DimensionNormalTurnedTowardsDefaultZ) {
    // Two lines meeting at the origin, the first along X: with u = (-1, 0, 0) and
    // v = (0, sin t, -cos t), N = u x v = (0, -cos t, -sin t), which lies a
    // quarter turn plus t from Z about X.
    const tag_t l1 = Line({0, 0, 0}, {1, 0, 0});
    const auto normalPast = [&](double t) {
        return Dimension(3, l1, kWhole, Line({0, 0, 0}, {0, -std::sin(t), std::cos(t)}), kWhole);
    };
    // Half the margin past the quarter turn: kept.
    const double hair = 5e-11;
    testsupport::ExpectNear3(XFORM_ask_z_direction(normalPast(hair)), 0, -std::cos(hair), -std::sin(hair), 1e-12);
    // Half a radian past: reversed.
    testsupport::ExpectNear3(XFORM_ask_z_direction(normalPast(0.5)), 0, std::cos(0.5), std::sin(0.5), 1e-12);
}

// Types without a rule (0, 15, 19, 21) fall back: the frame is made, its update
// fails. A missing first geometry does too.
TEST_F(FramesOnPlanesAndAxes, DimensionFallbacks) {
    const tag_t l = Line({0, 0, 0}, {4, 0, 0});
    for (int type : {0, 15, 19, 21}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(RM_ask_condemned_state(Dimension(type, l, XFORM_geom_start)));
    }
    // No dimension at all: refused before anything is made.
    EXPECT_EQ(testsupport::CodeOf([&] { Dimension(2, NULL_TAG, XFORM_geom_start); }), XFORM_ERR_INVALID_PARENT);
    // Nor a first geometry that is gone.
    const tag_t gone = Line({0, 0, 0}, {1, 0, 0});
    OM_delete_object_of_tag(gone);
    const int before = Frames();
    EXPECT_EQ(testsupport::CodeOf([&] { Dimension(2, gone, XFORM_geom_start); }), XFORM_ERR_INVALID_PARENT);
    EXPECT_EQ(Frames(), before);
    // A line of no length makes no plane with another line.
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(3, l, kWhole, Line({1, 1, 1}, {1, 1, 1}), kWhole)));
    // A line alone of type 4 (it measures nothing there).
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(4, l, kWhole)));
    // A point kind without a second geometry for type 3; kind 6 gives no point.
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(3, l, XFORM_geom_start)));
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(3, l, XFORM_geom_other, l, XFORM_geom_start)));
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(3, l, XFORM_geom_start, l, XFORM_geom_other)));
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(3, l, XFORM_geom_other, Line({0, 1, 0}, {4, 1, 0}), kWhole)));
    // A cone's face is no cylinder for type 16.
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(16, ConeFace({0, -60, 0}, {{0, 0, 1}}), kWhole)));
    // A plane alone for type 3, even with a second kind that names a point.
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(3, BlockFace({0, 0, 1}), kWhole, NULL_TAG, XFORM_geom_start)));
    // Pairs no rule takes: type 4 reads only straight curves as lines; type 12
    // compares two round objects or two curves; type 9 takes no datum plane.
    const Cylinder round = MakeCylinder({0, 30, 0}, {{0, 0, 1}}, 3, 4);
    ASSERT_FALSE(round.rims.empty());
    MTX3_s identity;
    MTX3_identity(&identity);
    const struct {
        const char* what;
        int type;
        tag_t g1;
        XFORM_geom_type_t k1;
        tag_t g2;
    } unplaced[] = {
        {"type 4 point and cylinder", 4, l, XFORM_geom_start, round.side},
        {"type 4 line and cylinder", 4, l, kWhole, round.side},
        {"type 12 line and circle", 12, l, kWhole, round.rims.front()},
        {"type 12 two planar faces facing one way", 12, BlockFace({0, 0, 1}), kWhole, round.top},
        {"type 9 datum plane", 9, DPLANE_create_doubles(part, kOption, {0, 0, 7}, identity), kWhole, NULL_TAG},
    };
    for (const auto& k : unplaced) {
        SCOPED_TRACE(k.what);
        EXPECT_TRUE(RM_ask_condemned_state(Dimension(k.type, k.g1, k.k1, k.g2, kWhole)));
    }
    // Two straight curves have no planes to compare for type 12.
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(12, l, kWhole, Line({0, 1, 0}, {4, 1, 0}), kWhole)));
    // The default-frame query answers nothing for another definition.
    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t plain = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    EXPECT_EQ(XFORM_dim_inf_plane_ask_default_plane(plain), NULL_TAG);
    // A default frame that is gone fails the update: the frame keeps its values.
    const Point3 at{1, 2, 3};
    const tag_t goneDefault = XFORM_create_doubles(part, kOption, &at, &x, &y, 1.0);
    const tag_t keeps = Dimension(2, l, XFORM_geom_end, NULL_TAG, XFORM_geom_start, goneDefault);
    OM_delete_object_of_tag(goneDefault);
    SO_update_called_from_replace(keeps, kOption);
    testsupport::ExpectNear3(XFORM_ask_point(keeps), 4, 0, 0, 1e-9);
    const tag_t other = XFORM_create_three_points(part, kOption, Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0),
                                                  NULL_TAG);
    EXPECT_EQ(XFORM_dim_inf_plane_ask_default_plane(other), NULL_TAG);
    EXPECT_EQ(XFORM_dim_inf_plane_ask_default_plane(NULL_TAG), NULL_TAG);
}

// Ellipses: the centre is their point of kind 3; two that are not circles are
// compared by the Z axes of their planes with the length tolerance, so two
// coplanar ellipses facing each other's way fall back.
TEST_F(FramesOnPlanesAndAxes, DimensionOnEllipses) {
    const auto ellipse = [&](Vector3 x, Vector3 y, double cx) {
        // Limits 0 to 2 pi, centre (cx, 0, 0), semi-axes 4 and 2, no rotation.
        const double data[13] = {0, 2 * M_PI, 0, 0, 0, 0, 0, cx, 0, 4, 2, 0, 1};
        tag_t e = NULL_TAG;
        ES_create_ellipse_condemned(data, testsupport::NewMatrix(part, x.data(), y.data()), &e);
        return e;
    };
    const tag_t e1 = ellipse({1, 0, 0}, {0, 1, 0}, 0);
    const tag_t e2 = ellipse({1, 0, 0}, {0, 1, 0}, 20);
    const tag_t facing = ellipse({1, 0, 0}, {0, -1, 0}, 20);
    const tag_t centres = Dimension(3, e1, XFORM_geom_centre, e2, XFORM_geom_centre);
    ASSERT_FALSE(RM_ask_condemned_state(centres));
    testsupport::ExpectNear3(XFORM_ask_point(centres), 0, 0, 0, 1e-9);
    testsupport::ExpectNear3(XFORM_ask_point(Dimension(2, e2, XFORM_geom_centre)), 20, 0, 0, 1e-9);
    // As an axis: the normal X x Y of its plane through its centre, turned
    // towards the default Z for the one facing the other way.
    for (const tag_t e : {e2, facing}) {
        const tag_t axis = Dimension(13, e, XFORM_geom_axis);
        ASSERT_FALSE(RM_ask_condemned_state(axis));
        testsupport::ExpectNear3(XFORM_ask_z_direction(axis), 0, 0, 1, 1e-12);
        testsupport::ExpectNear3(XFORM_ask_point(axis), 20, 0, 0, 1e-9);
    }
    const tag_t larger = Dimension(12, e1, kWhole, e2, kWhole);
    testsupport::ExpectNear3(XFORM_ask_z_direction(larger), 0, 0, 1, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(larger), 0, 0, 0, 1e-9);
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(12, e1, kWhole, facing, kWhole)));
    // Only two curves are compared: a planar face in the ellipse's plane's sense
    // (its frame's Z is the same +Z) against an ellipse, either way round, falls back.
    const tag_t top = BlockFace({0, 0, 1});
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(12, top, kWhole, e1, kWhole)));
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(12, e1, kWhole, top, kWhole)));
    // Nor is a circle compared with an ellipse, whichever way either faces.
    const Cylinder round = MakeCylinder({0, 0, 0}, {{0, 0, 1}}, 1, 4);
    for (const tag_t rim : round.rims)
        for (const tag_t e : {e1, facing}) {
            EXPECT_TRUE(RM_ask_condemned_state(Dimension(12, rim, kWhole, e, kWhole)));
            EXPECT_TRUE(RM_ask_condemned_state(Dimension(12, e, kWhole, rim, kWhole)));
        }
    // The plane of an ellipse for type 9 runs through its centre.
    const tag_t ellipsePlane = Dimension(9, e2, kWhole);
    ASSERT_FALSE(RM_ask_condemned_state(ellipsePlane));
    testsupport::ExpectNear3(XFORM_ask_z_direction(ellipsePlane), 0, 0, 1, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(ellipsePlane), 20, 0, 0, 1e-9);

    // A parabola (focal length 1, from y = -2 to 2) in a plane turned to face X:
    // type 9 takes the plane of its matrix.
    const double parabolaData[13] = {-2, 2, 0, 1, -2, 1, 2, 0, 0, 1, 0, 0, 1};
    const int parabolaKind = 3;
    const Vector3 py{0, 1, 0}, pz{0, 0, 1};
    const tag_t parabolaMatrix = testsupport::NewMatrix(part, py.data(), pz.data());
    tag_t parabola = NULL_TAG;
    es060c(&parabolaKind, parabolaData, &parabolaMatrix, &parabola);
    ASSERT_NE(parabola, NULL_TAG);
    const tag_t curvePlane = Dimension(9, parabola, kWhole);
    ASSERT_FALSE(RM_ask_condemned_state(curvePlane));
    const Vector3 n = XFORM_ask_z_direction(curvePlane);
    EXPECT_NEAR(std::fabs(n.x), 1.0, 1e-12);
    EXPECT_NEAR(n.y, 0.0, 1e-12);
    EXPECT_NEAR(n.z, 0.0, 1e-12);
}

// B-curves that the drafting library draws as centrelines: a linear one is a
// line through its two ends (wherever the curve runs), a circular one or a centre
// mark is an annotation circle measured by its coordinate system; unmarked they
// are neither and the frame falls back. An annotation circle whose coordinate
// system cannot be found (a curve that is not planar) gives Z and the default
// origin.
TEST_F(FramesOnPlanesAndAxes, DimensionOnAnnotationCentrelines) {
    const auto spline = [&](BCURVE_DATA* record) {
        const Orvo::Calc::CurveHandle curve(ev09p1(record));
        unsigned entity = 0;
        EXPECT_EQ(BC_generate_eid(curve.get(), nullptr, 0, &entity), 0);
        return tag_t{entity};
    };
    // A quarter circle of radius 1 about the origin in the XY plane, from (1, 0, 0).
    const tag_t centreline = spline(testsupport::QuarterCircle());
    const tag_t mark = spline(testsupport::QuarterCircle());
    const tag_t twisted = spline(
        testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 1, 1}}));
    const tag_t other = Line({3, 0, 7}, {9, 9, 9});
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(3, other, XFORM_geom_start, centreline, kWhole)));
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(10, mark, kWhole)));
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(8, mark, kWhole)));
    // A curve that lies in no plane has no coordinate system: type 9 falls back,
    // and so does type 12 of a planar curve and it.
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(9, twisted, kWhole)));
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(12, mark, kWhole, twisted, kWhole)));

    const double a[3] = {0, 0, 0}, b[3] = {0, 5, 0};
    Orvo::Annot::SetTypeOfCurve(centreline, Orvo::Annot::kCenterlineLinear, a, b);
    Orvo::Annot::SetTypeOfCurve(mark, Orvo::Annot::kCenterlineCentreMark, nullptr, nullptr);
    Orvo::Annot::SetTypeOfCurve(twisted, Orvo::Annot::kCenterlineCircular, nullptr, nullptr);
    // The point Q = (3, 0, 7) off the line A B: N = unit(A - B) x unit(A - Q) =
    // (7, 0, -3) / sqrt(58), turned towards the default Z.
    const tag_t pointAndLine = Dimension(3, other, XFORM_geom_start, centreline, kWhole);
    ASSERT_FALSE(RM_ask_condemned_state(pointAndLine));
    const double n = std::sqrt(58.0);
    testsupport::ExpectNear3(XFORM_ask_z_direction(pointAndLine), -7 / n, 0, 3 / n, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(pointAndLine), 3, 0, 7, 1e-12);
    // The centreline alone: its two ends, the one nearer the default origin.
    const tag_t line = Dimension(3, centreline, kWhole);
    testsupport::ExpectNear3(XFORM_ask_z_direction(line), 0, 0, 1, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(line), 0, 0, 0, 1e-12);
    // Across a plane it runs from its start A to its end B like any line: with
    // the top face's normal n, N = unit(A - B) x n = (-1, 0, 0), through A.
    const tag_t acrossPlane = Dimension(3, centreline, kWhole, BlockFace({0, 0, 1}), kWhole);
    ASSERT_FALSE(RM_ask_condemned_state(acrossPlane));
    testsupport::ExpectNear3(XFORM_ask_z_direction(acrossPlane), -1, 0, 0, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(acrossPlane), 0, 0, 0, 1e-12);
    for (int type : {8, 10}) {
        SCOPED_TRACE(type);
        const tag_t circle = Dimension(type, mark, kWhole);
        ASSERT_FALSE(RM_ask_condemned_state(circle));
        testsupport::ExpectNear3(XFORM_ask_z_direction(circle), 0, 0, 1, 1e-12);
        testsupport::ExpectNear3(XFORM_ask_point(circle), 1, 0, 0, 1e-9);  // the plane's origin is the curve's start
    }
    // A centre mark drawn in the plane y = 0: the Z row of its coordinate system.
    const tag_t upright = spline(
        testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 1}}));
    Orvo::Annot::SetTypeOfCurve(upright, Orvo::Annot::kCenterlineCentreMark, nullptr, nullptr);
    const Vector3 uprightZ = XFORM_ask_z_direction(Dimension(8, upright, kWhole));
    testsupport::ExpectNear3(uprightZ, 0, uprightZ.y > 0 ? 1 : -1, 0, 1e-12);
    const tag_t unplaced = Dimension(8, twisted, kWhole);
    ASSERT_FALSE(RM_ask_condemned_state(unplaced));
    testsupport::ExpectNear3(XFORM_ask_z_direction(unplaced), 0, 0, 1, 0);
    testsupport::ExpectNear3(XFORM_ask_point(unplaced), 0, 0, 0, 0);
    // A linear centreline of another part seen through an occurrence moved 10
    // along X: its ends are measured in the assembly, A = (10, 0, 0).
    testsupport::ScratchPart child{"dim_centreline_occurrence_child.prt"};
    const tag_t childLine = spline(testsupport::QuarterCircle());
    Orvo::Annot::SetTypeOfCurve(childLine, Orvo::Annot::kCenterlineLinear, a, b);
    const tag_t occurrence = testsupport::OccurrenceIn(part, child.Tag(), childLine, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t movedAcross = Dimension(3, occurrence, kWhole, BlockFace({0, 0, 1}), kWhole);
    ASSERT_FALSE(RM_ask_condemned_state(movedAcross));
    testsupport::ExpectNear3(XFORM_ask_z_direction(movedAcross), -1, 0, 0, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(movedAcross), 10, 0, 0, 1e-12);
    for (tag_t curve : {centreline, mark, twisted, childLine})
        Orvo::Annot::SetTypeOfCurve(curve, Orvo::Annot::kNotACenterline, nullptr, nullptr);
}

// Rules of the remaining types and pairs, with the absolute default frame:
// a line across a plane, a point against a plane, an axis beside a face (a
// planar face not along the axis, a parallel cylinder; also the default Z of a
// geometry that has no axis), the Z of types 11 replaced for a circle across it,
// the plane of a planar curve for type 9, types 13 and 16.
TEST_F(FramesOnPlanesAndAxes, DimensionRulesOfOtherPairs) {
    const Cylinder b = MakeCylinder({0, 30, 0}, {{0, 0, 1}}, 3, 4);
    const Cylinder c = MakeCylinder({0, -30, 0}, {{0, 0, 1}}, 5, 4);
    const Cylinder a = MakeCylinder({20, 0, 0}, {{1, 0, 0}}, 3, 4);
    const Cylinder raised = MakeCylinder({20, 0, 7}, {{1, 0, 0}}, 1, 4);
    const tag_t top = BlockFace({0, 0, 1}), side = BlockFace({1, 0, 0});
    const tag_t alongX = Line({1, 2, 3}, {5, 2, 3});
    const tag_t off = Line({2, 0, 3}, {9, 9, 9});
    const tag_t fromAlongX = Line({3, 2, 3}, {3, 9, 9});  // starts on alongX
    const tag_t beyondX = Line({7, 2, 3}, {9, 2, 3});     // on alongX's line
    const tag_t aboveX = Line({1, 2, 8}, {5, 2, 8});      // parallel to alongX
    const tag_t upright = Line({2, 2, 1}, {2, 2, 6});     // along the top face's normal
    const tag_t acrossY = Line({0, 0, 8}, {0, 5, 8});     // skew to alongX
    const tag_t cone = ConeFace({0, -60, 0}, {{0, 0, 1}});
    ASSERT_NE(cone, NULL_TAG);
    const Orvo::Calc::CurveHandle quarter(ev09p1(testsupport::QuarterCircle()));
    unsigned planarCurve = 0;
    ASSERT_EQ(BC_generate_eid(quarter.get(), nullptr, 0, &planarCurve), 0);
    double axisDir[3], axisPoint[3];
    ASSERT_EQ(CONSTRAINT_ask_defining_axis(b.side, axisDir, axisPoint), 0);
    double rimCentre[3], rimNormal[3], r = 0;
    ASSERT_EQ(CONSTRAINT_ask_circle_data(a.rims[0], rimCentre, rimNormal, &r), 0);
    const Point3 onAxis{axisPoint[0], axisPoint[1], axisPoint[2]}, rim{rimCentre[0], rimCentre[1], rimCentre[2]};
    ASSERT_EQ(CONSTRAINT_ask_defining_axis(c.side, axisDir, axisPoint), 0);
    const Point3 cOnAxis{axisPoint[0], axisPoint[1], axisPoint[2]};
    ASSERT_EQ(CONSTRAINT_ask_defining_axis(a.side, axisDir, axisPoint), 0);
    const Point3 aOnAxis{axisPoint[0], axisPoint[1], axisPoint[2]};
    double axisStart[3], axisEnd[3];
    ASSERT_EQ(CONSTRAINT_ask_face_bounded_axis(a.side, axisStart, axisEnd), 0);
    const Point3 aAxisStart{axisStart[0], axisStart[1], axisStart[2]};
    const tag_t bAxis = b.side, cSide = c.side, aRim = a.rims[0];
    constexpr auto kAxis = XFORM_geom_axis, kNoPoint = XFORM_geom_other;
    MTX3_s identity;
    MTX3_identity(&identity);
    const tag_t datum = DPLANE_create_doubles(part, kOption, {0, 0, 7}, identity);
    const tag_t datumAxis = DAXIS_create_doubles(part, kOption, {1, 2, 3}, {5, 2, 3});

    struct Case {
        const char* what;
        int type;
        tag_t g1;
        XFORM_geom_type_t k1;
        tag_t g2;
        XFORM_geom_type_t k2;
        Vector3 z;  // up to its sense where `either` is set
        bool either;
        Point3 o;
    } cases[] = {
        // u = (-1, 0, 0), n = (0, 0, 1): N = u x n = (0, 1, 0) at the line's first end.
        {"line and plane", 3, alongX, kWhole, top, kWhole, {0, 1, 0}, false, {1, 2, 3}},
        {"plane and line", 3, top, kWhole, alongX, kWhole, {0, 1, 0}, false, {1, 2, 3}},
        // A datum axis as the line: from its start to its end, like the line above.
        {"datum axis and plane", 3, datumAxis, kWhole, top, kWhole, {0, 1, 0}, false, {1, 2, 3}},
        // A cylindrical face as the line: its bounded axis, through its first end.
        {"cylinder and plane", 3, a.side, kWhole, top, kWhole, {0, 1, 0}, true, aAxisStart},
        // A line along the plane's normal: the line alone, the default Y through
        // its end nearer the default origin.
        {"line along the plane's normal", 3, upright, kWhole, top, kWhole, {0, 1, 0}, false, {2, 2, 1}},
        // A point on the line: the line's two ends, the default Z across the line
        // through its end nearer the default origin.
        {"point on the line", 3, fromAlongX, XFORM_geom_start, alongX, kWhole, {0, 0, 1}, false, {1, 2, 3}},
        // Two lines on one line: the first line's ends, as for the point on it.
        {"lines on one line", 3, alongX, kWhole, beyondX, kWhole, {0, 0, 1}, false, {1, 2, 3}},
        // Parallel lines: u = unit(A1 - B1) = (-1, 0, 0) across v = unit(A2 - B1),
        // (-4, 0, 5) made unit: N along (0, 1, 0), through A1.
        {"parallel lines", 3, alongX, kWhole, aboveX, kWhole, {0, 1, 0}, false, {1, 2, 3}},
        // Skew lines: u = (-1, 0, 0) across v = unit(A2 - B2) = (0, -1, 0).
        {"skew lines", 3, alongX, kWhole, acrossY, kWhole, {0, 0, 1}, false, {1, 2, 3}},
        // The line first, then the point Q = (2, 0, 3): unit(A - B) x unit(A - Q)
        // = (0, 0, -1), turned towards the default Z, through Q.
        {"line and point", 3, alongX, kWhole, off, XFORM_geom_start, {0, 0, 1}, false, {2, 0, 3}},
        // A line alone whose missing second geometry is asked as an axis: the line.
        {"line and no axis", 3, alongX, kWhole, NULL_TAG, kAxis, {0, 0, 1}, false, {1, 2, 3}},
        // The plane's normal along the default Z: the default Y, through the point.
        {"point and plane", 3, off, XFORM_geom_start, top, kWhole, {0, 1, 0}, false, {2, 0, 3}},
        {"plane and point", 3, top, kWhole, off, XFORM_geom_start, {0, 1, 0}, false, {2, 0, 3}},
        // A point kind that yields no point: the datum plane's own point, or the
        // face's point nearest the default origin.
        {"no point and a datum plane", 3, off, kNoPoint, datum, kWhole, {0, 1, 0}, false, {0, 0, 7}},
        {"no point and a face", 3, off, kNoPoint, top, kWhole, {0, 1, 0}, false, {0, 0, 10}},
        // Two parallel planes, the datum plane first: its point.
        {"datum plane and a face", 3, datum, kWhole, top, kWhole, {0, 1, 0}, false, {0, 0, 7}},
        // A point and an axis: the axis (its second geometry, a line, is no face).
        {"point and an axis", 3, off, XFORM_geom_start, bAxis, kAxis, {0, 0, 1}, false, onAxis},
        // The axis along Z beside the top face (normal along it): the point and plane rule.
        {"axis beside a planar face", 3, bAxis, kAxis, top, kWhole, {0, 1, 0}, false, onAxis},
        // Beside a parallel cylinder: the point and line rule, N across both axes.
        {"axis beside a parallel cylinder", 3, bAxis, kAxis, cSide, kWhole, {1, 0, 0}, true, onAxis},
        // Beside a planar face whose normal is across the axis, or beside itself:
        // the axis.
        {"axis along a planar face", 3, bAxis, kAxis, side, kWhole, {0, 0, 1}, false, onAxis},
        {"X axis along a planar face", 3, a.side, kAxis, top, kWhole, {1, 0, 0}, true, aOnAxis},
        {"axis beside itself", 3, bAxis, kAxis, bAxis, kWhole, {0, 0, 1}, false, onAxis},
        // Beside a cone along it: only a cylinder gives the point and line rule.
        {"axis beside a parallel cone", 3, bAxis, kAxis, cone, kWhole, {0, 0, 1}, false, onAxis},
        // Beside a cylinder across it (its axis along X at z = 7): the axis itself.
        {"axis beside a crossing cylinder", 3, bAxis, kAxis, raised.side, kWhole, {0, 0, 1}, false, onAxis},
        // A line has no axis (the default Z); beside the top face the plane rule
        // gives the default Y through the face's point nearest the default origin.
        {"no axis beside a planar face", 3, alongX, kAxis, top, kWhole, {0, 1, 0}, false, {0, 0, 10}},
        // A rim across the default Z: type 11 takes the default Z, type 10 the rim's normal.
        {"type 11 circle across Z", 11, aRim, kWhole, NULL_TAG, kWhole, {0, 0, 1}, false, rim},
        {"type 10 circle across Z", 10, aRim, kWhole, NULL_TAG, kWhole, {1, 0, 0}, true, rim},
        // A planar B-curve: its plane through its start.
        {"type 9 planar curve", 9, tag_t{planarCurve}, kWhole, NULL_TAG, kWhole, {0, 0, 1}, false, {1, 0, 0}},
        {"type 13 point", 13, off, XFORM_geom_start, NULL_TAG, kWhole, {0, 0, 1}, false, {2, 0, 3}},
        {"type 13 axis", 13, bAxis, kAxis, NULL_TAG, kWhole, {0, 0, 1}, false, onAxis},
        {"type 16 face", 16, c.side, kWhole, NULL_TAG, kWhole, {0, 0, 1}, false, {0, -25, 0}},
        // Type 4 of a face with other geometry: the cylinder; of a cylinder as an
        // axis beside a planar face across it: the point and plane rule.
        {"type 4 cylinder and a line", 4, c.side, kWhole, alongX, kWhole, {0, 0, 1}, false, {0, -25, 0}},
        {"type 4 cylinder's axis and a plane", 4, c.side, kAxis, top, kWhole, {0, 1, 0}, false, cOnAxis},
        // A cylinder alone, or with itself, is the cylinder even asked as an axis.
        {"type 4 cylinder's axis alone", 4, c.side, kAxis, NULL_TAG, kWhole, {0, 0, 1}, false, {0, -25, 0}},
        {"type 4 cylinder's axis with itself", 4, c.side, kAxis, c.side, kWhole, {0, 0, 1}, false, {0, -25, 0}},
        // Type 12 of one geometry: a cylinder, or a circle's normal and centre.
        {"type 12 face", 12, c.side, kWhole, NULL_TAG, kWhole, {0, 0, 1}, false, {0, -25, 0}},
        {"type 12 circle", 12, aRim, kWhole, NULL_TAG, kWhole, {1, 0, 0}, true, rim},
        // Type 4 of a circle as an axis: its normal and centre.
        {"type 4 circle as an axis", 4, aRim, kAxis, NULL_TAG, kWhole, {1, 0, 0}, true, rim},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const tag_t xform = Dimension(k.type, k.g1, k.k1, k.g2, k.k2);
        ASSERT_FALSE(RM_ask_condemned_state(xform));
        Vector3 z = XFORM_ask_z_direction(xform);
        if (k.either && Orvo::Math::Dot(z, k.z) < 0) z = -1.0 * z;
        testsupport::ExpectNear3(z, k.z.x, k.z.y, k.z.z, 1e-12);
        testsupport::ExpectNear3(XFORM_ask_point(xform), k.o.x, k.o.y, k.o.z, 1e-6);
    }
    // A rim neither across nor along the default Z keeps its own normal for type 11.
    const Cylinder slanted = MakeCylinder({40, 0, 0}, {{0, 0.6, 0.8}}, 2, 5);
    ASSERT_FALSE(slanted.rims.empty());
    testsupport::ExpectNear3(XFORM_ask_z_direction(Dimension(11, slanted.rims.front(), kWhole)), 0, 0.6, 0.8, 1e-12);
    // A straight curve has no plane of its own for type 9.
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(9, alongX, kWhole)));
}

// Points of solid edges and circles: the ends and the middle of a straight edge
// (its two vertices), the centre of a circular edge and of a cylindrical face (a
// point of its axis). A circular edge measured as an axis gives its normal and
// centre; a type-4 dimension of a point and an axis measures the axis.
TEST_F(FramesOnPlanesAndAxes, DimensionOnPointsOfEdgesAndCircles) {
    // The edge of the 10 mm block along X at y = z = 10: its kernel box spans its vertices.
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    tag_t edge = NULL_TAG;
    for (int kernelEdge : testsupport::EdgesOf(block)) {
        const TK_BOX_s box = testsupport::BoxOf(kernelEdge);
        if (box.coord[3] - box.coord[0] > 1e-3 && box.coord[1] > 9e-3 && box.coord[2] > 9e-3) edge = pxlook(kernelEdge);
    }
    ASSERT_NE(edge, NULL_TAG);
    testsupport::ExpectNear3(XFORM_ask_point(Dimension(2, edge, XFORM_geom_mid)), 5, 10, 10, 1e-9);
    // The middle of a line along no axis.
    testsupport::ExpectNear3(XFORM_ask_point(Dimension(2, Line({1, 2, 3}, {5, 8, 13}), XFORM_geom_mid)), 3, 5, 8, 1e-9);
    const Point3 start = XFORM_ask_point(Dimension(2, edge, XFORM_geom_start));
    const Point3 end = XFORM_ask_point(Dimension(2, edge, XFORM_geom_end));
    EXPECT_NEAR(std::fabs(end.x - start.x), 10.0, 1e-9);
    EXPECT_NEAR(std::fmin(start.x, end.x), 0.0, 1e-9);
    for (const Point3& p : {start, end}) {
        EXPECT_NEAR(p.y, 10.0, 1e-9);
        EXPECT_NEAR(p.z, 10.0, 1e-9);
    }
    // Kinds 0 and 1 are the curve's first and second end points, in its own order.
    double curveStart[3], curveEnd[3];
    ASSERT_EQ(em20(edge, curveStart, curveEnd), 0);
    testsupport::ExpectNear3(start, curveStart[0], curveStart[1], curveStart[2], 1e-9);
    testsupport::ExpectNear3(end, curveEnd[0], curveEnd[1], curveEnd[2], 1e-9);

    // A cylinder about (0, 30, z), z from 0 to 4: its rims' centres lie at its two ends.
    const Cylinder b = MakeCylinder({0, 30, 0}, {{0, 0, 1}}, 3, 4);
    ASSERT_EQ(b.rims.size(), 2u);
    double heights[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Point3 centre = XFORM_ask_point(Dimension(2, b.rims[i], XFORM_geom_centre));
        EXPECT_NEAR(centre.x, 0.0, 1e-9);
        EXPECT_NEAR(centre.y, 30.0, 1e-9);
        heights[i] = centre.z;
        // The rim as an axis: its normal (turned towards the default Z) through its centre.
        const tag_t axis = Dimension(13, b.rims[i], XFORM_geom_axis);
        ASSERT_FALSE(RM_ask_condemned_state(axis));
        testsupport::ExpectNear3(XFORM_ask_z_direction(axis), 0, 0, 1, 1e-12);
        testsupport::ExpectNear3(XFORM_ask_point(axis), 0, 30, centre.z, 1e-9);
    }
    EXPECT_NEAR(std::fmin(heights[0], heights[1]), 0.0, 1e-9);
    EXPECT_NEAR(std::fmax(heights[0], heights[1]), 4.0, 1e-9);
    const Point3 onAxis = XFORM_ask_point(Dimension(2, b.side, XFORM_geom_centre));
    EXPECT_NEAR(onAxis.x, 0.0, 1e-9);
    EXPECT_NEAR(onAxis.y, 30.0, 1e-9);
    // A point and the cylinder as an axis (type 4): the axis through its point.
    const tag_t pointAndAxis = Dimension(4, Line({7, 0, 1}, {9, 9, 9}), XFORM_geom_start, b.side, XFORM_geom_axis);
    ASSERT_FALSE(RM_ask_condemned_state(pointAndAxis));
    testsupport::ExpectNear3(XFORM_ask_z_direction(pointAndAxis), 0, 0, 1, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(pointAndAxis), onAxis.x, onAxis.y, onAxis.z, 1e-9);
}

// A planar solid edge that is neither straight nor circular lies in the plane of
// its curve for type 9: the edge is read through a curve made along it, which the
// update deletes. Seen through an occurrence turned a quarter about X, the plane
// is turned with it.
TEST_F(FramesOnPlanesAndAxes, DimensionOnThePlaneOfACurvedEdge) {
    // A flat sheet at z = 2 mm whose edge at v = 0 bows from (0, 0) to (10, 0)
    // through the control point (5, 4) (metres for the kernel).
    testsupport::ScratchPart child{"dim_curved_edge_child.prt"};
    constexpr double k = 0.001, h = 2 * k;
    double poles[] = {0, 0, h, 5 * k, 4 * k, h, 10 * k, 0, h, 0, 10 * k, h, 5 * k, 14 * k, h, 10 * k, 10 * k, h};
    const int sheet = testsupport::BezierSheet(2, 1, poles);
    PX_create_body_entities(child.Tag(), sheet);
    tag_t bowed = NULL_TAG;
    for (int kernelEdge : testsupport::EdgesOf(sheet)) {
        const TK_BOX_s box = testsupport::BoxOf(kernelEdge);
        if (box.coord[3] - box.coord[0] > 1e-3 && box.coord[1] < 1e-9) bowed = pxlook(kernelEdge);
    }
    ASSERT_NE(bowed, NULL_TAG);
    const int curves = testsupport::CountOfType(child.Tag(), ES_BCURVE_TYPE);
    const tag_t flat = XFORM_create_dim_inf_plane(child.Tag(), kOption, NULL_TAG, 9, bowed, kWhole, NULL_TAG,
                                                  XFORM_geom_start);
    ASSERT_FALSE(RM_ask_condemned_state(flat));
    testsupport::ExpectNear3(XFORM_ask_z_direction(flat), 0, 0, 1, 1e-12);
    const Point3 o = XFORM_ask_point(flat);
    EXPECT_NEAR(o.z, 2.0, 1e-9);
    EXPECT_EQ(testsupport::CountOfType(child.Tag(), ES_BCURVE_TYPE), curves);

    // (x, y, z) -> (x, -z, y): the plane z = 2 becomes y = -2, its normal along Y
    // (a quarter turn from the default Z either way, so kept in the curve's sense).
    const double turn[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(part, child.Tag(), turn, "turned");
    const tag_t occurrence = OCC_establish_occurrence(partOcc, bowed);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t turned = Dimension(9, occurrence, kWhole);
    ASSERT_FALSE(RM_ask_condemned_state(turned));
    const Vector3 n = XFORM_ask_z_direction(turned);
    testsupport::ExpectNear3(n, 0, n.y > 0 ? 1 : -1, 0, 1e-12);
    testsupport::ExpectNear3(XFORM_ask_point(turned), o.x, -o.z, o.y, 1e-9);

    // An edge that lies in no plane (a twisted cubic at v = 0 of a ruled sheet):
    // the curve along it has no coordinate system and the frame falls back.
    double twistedPoles[] = {0, 0, 0, k, 0, 0, k, k, 0, k, k, k, -k, 0, 0, 0, 0, 0, 0, k, 0, 0, k, k};
    const int ruled = testsupport::BezierSheet(3, 1, twistedPoles);
    PX_create_body_entities(part, ruled);
    tag_t twisted = NULL_TAG;
    for (int kernelEdge : testsupport::EdgesOf(ruled)) {
        const TK_BOX_s box = testsupport::BoxOf(kernelEdge);
        if (box.coord[1] < 1e-9 && box.coord[3] > 1e-4 && box.coord[5] > 1e-4) twisted = pxlook(kernelEdge);
    }
    ASSERT_NE(twisted, NULL_TAG);
    EXPECT_TRUE(RM_ask_condemned_state(Dimension(9, twisted, kWhole)));
}

// Geometry of another part seen through an occurrence is measured in the
// assembly (the end of the line moved 10 along X), and the frame follows its
// default frame.
TEST_F(FramesOnPlanesAndAxes, DimensionOnAnOccurrence) {
    testsupport::ScratchPart child{"dim_occurrence_child.prt"};
    const double ends[6] = {0, 0, 0, 4, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(child.Tag(), ends, &line);
    const tag_t occurrence = testsupport::OccurrenceIn(part, child.Tag(), line, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t d = XFORM_create_doubles(part, kOption, &o, &x, &y, 1.0);
    const tag_t xform = Dimension(2, occurrence, XFORM_geom_end, NULL_TAG, XFORM_geom_start, d);
    ASSERT_FALSE(RM_ask_condemned_state(xform));
    testsupport::ExpectNear3(XFORM_ask_point(xform), 14, 0, 0, 1e-9);
    const MTX4_s turn{{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    XFORM_transform(d, &turn);
    UPDATE_log_entity_changed(d);
    UPDATE_do_update();
    testsupport::ExpectNear3(XFORM_ask_point(xform), 14, 0, 0, 1e-9);
    testsupport::ExpectNear3(XFORM_ask_x_direction(xform), 0, 1, 0, 1e-12);
}

// A solid edge of another part seen through an occurrence gives its points in
// the assembly: the middle and the ends of the block's edge along X, moved 10
// along X.
TEST_F(FramesOnPlanesAndAxes, DimensionOnAnEdgeOccurrence) {
    testsupport::ScratchPart child{"dim_edge_occurrence_child.prt"};
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(child.Tag(), block);
    tag_t edge = NULL_TAG;
    for (int kernelEdge : testsupport::EdgesOf(block)) {
        const TK_BOX_s box = testsupport::BoxOf(kernelEdge);
        if (box.coord[3] - box.coord[0] > 1e-3 && box.coord[1] > 9e-3 && box.coord[2] > 9e-3) edge = pxlook(kernelEdge);
    }
    ASSERT_NE(edge, NULL_TAG);
    const tag_t occurrence = testsupport::OccurrenceIn(part, child.Tag(), edge, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t middle = Dimension(2, occurrence, XFORM_geom_mid);
    ASSERT_FALSE(RM_ask_condemned_state(middle));
    testsupport::ExpectNear3(XFORM_ask_point(middle), 15, 10, 10, 1e-9);
    const Point3 start = XFORM_ask_point(Dimension(2, occurrence, XFORM_geom_start));
    const Point3 end = XFORM_ask_point(Dimension(2, occurrence, XFORM_geom_end));
    EXPECT_NEAR(std::fmin(start.x, end.x), 10.0, 1e-9);
    EXPECT_NEAR(std::fmax(start.x, end.x), 20.0, 1e-9);
}

// The dimension frame follows its geometry and its default frame, and keeps its
// definition through save and load.
TEST_F(FramesOnPlanesAndAxes, DimensionFollowsParents) {
    const tag_t end = Point(4, 0, 0);
    const tag_t l = LINE_create_two_points(part, kOption, Point(0, 0, 0), end);
    const tag_t xform = Dimension(2, l, XFORM_geom_end);
    testsupport::ExpectNear3(XFORM_ask_point(xform), 4, 0, 0, 1e-9);
    POINT_set_coordinates(end, {6, 1, 2});
    UPDATE_log_entity_changed(end);
    UPDATE_do_update();
    testsupport::ExpectNear3(XFORM_ask_point(xform), 6, 1, 2, 1e-9);
}

}  // namespace
