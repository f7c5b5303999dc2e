// Distances of wireframe geometry: lines, arcs, ellipses, B-curves and points measured by
// the host's distance service s392 and by minimum-distance scalars, and an axis
// line measured along its axis against a face, each checked against OpenCASCADE's
// BRepExtrema_DistShapeShape on shapes built here from the same numbers; the local
// minimum of a circle and a slanted line, found from start guesses only where the
// guess rule keeps them, against its closed form.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeArcOfEllipse.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <string>
#include <vector>

#include "core/es_arc.h"
#include "core/es_conic.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/line_face_axis.h"
#include "docutools/bcurve_makers.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "scalars/distance.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/kernel.h"

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;
// Both sides find the same minimum: distances agree to this (part units, of
// lengths about 10) and closest points to the square root of it, since a point
// moves to first order along the curve where the distance is stationary.
constexpr double kDistanceAgreement = 1e-9;
constexpr double kPointAgreement = 1e-5;

// One wireframe object twice: our entity and its OpenCASCADE shape.
struct Twin {
    tag_t entity;
    TopoDS_Shape shape;
};

class WireframeDistances : public testsupport::LibraryPartTest {
protected:
    Twin Segment(gp_Pnt a, gp_Pnt b) {
        const double coords[6] = {a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z()};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, coords, &line);
        return {line, BRepBuilderAPI_MakeEdge(a, b).Edge()};
    }
    // An arc about Z (identity matrix) from angle a0 to a1.
    Twin Arc(gp_Pnt centre, double radius, double a0, double a1) {
        const double data[6] = {a0, a1, centre.X(), centre.Y(), centre.Z(), radius};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        const gp_Circ circle(gp_Ax2(centre, gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), radius);
        return {arc, BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(circle, a0, a1, true).Value()).Edge()};
    }
    // An elliptic arc about Z with semi-axes k1 along X and k2 along Y, from angle
    // a0 to a1.
    Twin EllipticArc(gp_Pnt centre, double k1, double k2, double a0, double a1) {
        const double cx = centre.X(), cy = centre.Y();
        const double data[13] = {a0,
                                 a1,
                                 centre.Z(),
                                 cx + k1 * std::cos(a0),
                                 cy + k2 * std::sin(a0),
                                 cx + k1 * std::cos(a1),
                                 cy + k2 * std::sin(a1),
                                 cx,
                                 cy,
                                 k1,
                                 k2,
                                 0.0,
                                 1.0};
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        tag_t ellipse = NULL_TAG;
        ES_create_ellipse_condemned(data, testsupport::NewMatrix(part, x, y), &ellipse);
        const gp_Elips occ(gp_Ax2(centre, gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), k1, k2);
        return {ellipse, BRepBuilderAPI_MakeEdge(GC_MakeArcOfEllipse(occ, a0, a1, true).Value()).Edge()};
    }
    // A clamped cubic B-curve through no particular points, of five poles.
    Twin Cubic(const std::vector<gp_Pnt>& poles) {
        const std::vector<double> knots = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
        std::vector<double> weighted;
        TColgp_Array1OfPnt occPoles(1, static_cast<int>(poles.size()));
        for (std::size_t i = 0; i < poles.size(); ++i) {
            weighted.insert(weighted.end(), {poles[i].X(), poles[i].Y(), poles[i].Z(), 1.0});
            occPoles.SetValue(static_cast<int>(i) + 1, poles[i]);
        }
        tag_t curve = NULL_TAG;
        EXPECT_EQ(BC_create_bcurve(4, static_cast<int>(poles.size()), knots.data(), weighted.data(), &curve), 0);
        TColStd_Array1OfReal occKnots(1, 3);
        TColStd_Array1OfInteger multiplicities(1, 3);
        occKnots.SetValue(1, 0.0), occKnots.SetValue(2, 0.4), occKnots.SetValue(3, 1.0);
        multiplicities.SetValue(1, 4), multiplicities.SetValue(2, 1), multiplicities.SetValue(3, 4);
        Handle(Geom_BSplineCurve) occ = new Geom_BSplineCurve(occPoles, occKnots, multiplicities, 3);
        return {curve, BRepBuilderAPI_MakeEdge(occ).Edge()};
    }
    Twin Point(gp_Pnt p) {
        const double at[3] = {p.X(), p.Y(), p.Z()};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        return {point, BRepBuilderAPI_MakeVertex(p).Vertex()};
    }

    // s392 and the reference agree on the distance and on both closest points.
    static void ExpectAgree(const Twin& a, const Twin& b) {
        double r[7];
        int status = -1;
        s392(a.entity, b.entity, 0, 0, nullptr, nullptr, r, &status);
        ASSERT_EQ(status, 0);
        BRepExtrema_DistShapeShape reference(a.shape, b.shape, Extrema_ExtFlag_MIN);
        ASSERT_TRUE(reference.IsDone());
        EXPECT_NEAR(r[0], reference.Value(), kDistanceAgreement * std::max(1.0, reference.Value()));
        const gp_Pnt p = reference.PointOnShape1(1), q = reference.PointOnShape2(1);
        EXPECT_LT(gp_Pnt(r[1], r[2], r[3]).Distance(p), kPointAgreement);
        EXPECT_LT(gp_Pnt(r[4], r[5], r[6]).Distance(q), kPointAgreement);
    }
};

}  // namespace

// Curves against curves and points: the nearest points inside both curves, at an
// end of one or both, a point and a curve.
TEST_F(WireframeDistances, CurvesAndPointsAgreeWithTheReference) {
    const Twin along = Segment({0, 0, 0}, {10, 0, 0});
    const Twin arc = Arc({0, 0, 2}, 10, 0.3, 2.0);
    const Twin cubic = Cubic({{-5, 12, 0}, {0, 20, 4}, {6, 14, -3}, {12, 18, 1}, {15, 11, 6}});
    struct Case {
        const char* what;
        Twin a, b;
    };
    const std::vector<Case> cases = {
        {"skew segments, inside both", along, Segment({5, -5, 3}, {5, 5, 3})},
        {"segments, end to end", along, Segment({13, 4, 0}, {20, 8, 0})},
        {"segment and arc", Segment({-20, 14, 5}, {-2, 30, -1}), arc},
        {"arc and B-curve", arc, cubic},
        {"segment and B-curve", along, cubic},
        {"point and arc", Point({4, 4, 9}), arc},
        {"B-curve and point", cubic, Point({3, 30, 2})},
        {"point on the segment", Point({7, 0, 0}), along},
        {"elliptic arc and segment", EllipticArc({20, -10, 1}, 6, 3, 0.2, 2.5), Segment({8, -2, -3}, {30, 4, 6})},
        {"point and elliptic arc", Point({27, -8, 4}), EllipticArc({20, -10, 1}, 6, 3, 0.2, 2.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectAgree(c.a, c.b);
    }

    // A minimum-distance scalar between two curves measures the same.
    const tag_t objects[2] = {arc.entity, cubic.entity};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t scalar = SCALAR_create_minimum_distance(part, kOption, objects, none);
    ASSERT_NE(scalar, NULL_TAG);
    BRepExtrema_DistShapeShape reference(arc.shape, cubic.shape, Extrema_ExtFlag_MIN);
    EXPECT_NEAR(SCALAR_ask_double(scalar), reference.Value(), kDistanceAgreement * reference.Value());
    double p0[3], p1[3];
    SCALAR_distance_ask_points(scalar, p0, p1);
    EXPECT_LT(gp_Pnt(p0[0], p0[1], p0[2]).Distance(reference.PointOnShape1(1)), kPointAgreement);

    // What is neither kernel topology nor a curve or point is still refused.
    double r[7];
    int status = -1;
    s392(along.entity, part, 0, 0, nullptr, nullptr, r, &status);
    EXPECT_EQ(status, PX_ERROR_no_kernel_entity);
}

// An axis line is measured as the segment 2000 long about its start along the
// axis: against a face it never ends short of the face's nearest point.
TEST_F(WireframeDistances, AxisLineAndFaceAgreeWithTheReference) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(0, 0, 0);
    int cylinder = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4e-3, 20e-3, &frame, &cylinder), TK_ERROR_no_errors);
    PX_create_body_entities(part, cylinder);
    const tag_t axis = LINE_create_face_axis(part, kOption, pxlook(testsupport::FaceOfClass(cylinder, TK_CLASS_cyl)),
                                             true);
    ASSERT_NE(axis, NULL_TAG);

    // A block [30, 40] x [0, 10] x [300, 310] mm, far above the cylinder: its face
    // x = 30 is 30 from the axis, reached only along the extended axis.
    const TK_AXIS2_sf_s at = testsupport::Frame(30e-3, 0, 300e-3);
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(10e-3, 10e-3, 10e-3, &at, &block), TK_ERROR_no_errors);
    PX_create_body_entities(part, block);
    tag_t face = NULL_TAG;
    for (int f : testsupport::FacesOf(block)) {
        const TK_BOX_s box = testsupport::BoxOf(f);
        if (std::abs(box.coord[0] - 30e-3) < 1e-9 && std::abs(box.coord[3] - 30e-3) < 1e-9) face = pxlook(f);
    }
    ASSERT_NE(face, NULL_TAG);
    double start[6];
    ES_ask_coordinates_of_line(axis, start);

    const tag_t objects[2] = {axis, face};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t scalar = SCALAR_create_minimum_distance(part, kOption, objects, none);
    ASSERT_NE(scalar, NULL_TAG);
    const TopoDS_Shape measuredAxis = BRepBuilderAPI_MakeEdge(gp_Pnt(start[0], start[1], start[2] - 1000),
                                                              gp_Pnt(start[0], start[1], start[2] + 1000))
                                          .Edge();
    const TopoDS_Shape occFace = BRepBuilderAPI_MakeFace(
                                     gp_Pln(gp_Ax3(gp_Pnt(30, 0, 300), gp_Dir(1, 0, 0), gp_Dir(0, 1, 0))), 0, 10, 0, 10)
                                     .Face();
    BRepExtrema_DistShapeShape reference(measuredAxis, occFace, Extrema_ExtFlag_MIN);
    ASSERT_TRUE(reference.IsDone());
    EXPECT_NEAR(reference.Value(), 30.0, 1e-9);  // the reference face is the one meant
    EXPECT_NEAR(SCALAR_ask_double(scalar), reference.Value(), kDistanceAgreement * reference.Value());
    double p0[3], p1[3];
    SCALAR_distance_ask_points(scalar, p0, p1);
    EXPECT_NEAR(p1[0], 30.0, kPointAgreement);
    EXPECT_GE(p0[2], 300.0 - kPointAgreement);
}

namespace {

// The application's transform of the test: a mirror in x = 0, for one object only.
tag_t g_mirrored = NULL_TAG;
bool MirrorOne(tag_t object, MTX4_s* m) {
    *m = MTX4_s{{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return object == g_mirrored;
}

}  // namespace

// A circle of radius R = 10 about Z in z = 0 and the line through (0, 0, h = 5)
// along (1, 0, s = 0.3): the squared distance of the circle's point at angle t
// from the line is R² + h² - (R cos t - h s)² / (1 + s²), a global minimum at
// t = pi and a local one at t = 0, where the nearest points are (10, 0, 0) and
// the line's point at x = (R - h s) / (1 + s²). Start guesses near t = 0 find the
// local minimum; a curve against a solid entity (here a circular kernel edge) is
// measured without them and finds the global one, either way round. Each guess
// point is moved by its object's application transform first.
TEST_F(WireframeDistances, ALocalMinimumStartsFromItsGuessesOnlyWhereTheGuessRuleKeepsThem) {
    constexpr double R = 10, h = 5, s = 0.3;
    const double local = std::sqrt(R * R + h * h - (R - h * s) * (R - h * s) / (1 + s * s));
    const double global = std::sqrt(R * R + h * h - (R + h * s) * (R + h * s) / (1 + s * s));
    const double foot = (R - h * s) / (1 + s * s);
    const tag_t circle = Arc({0, 0, 0}, R, -M_PI / 2, 1.5 * M_PI).entity;
    const tag_t line = Segment({-20, 0, h - 20 * s}, {20, 0, h + 20 * s}).entity;
    // The same circle as the bottom edge of a cylinder standing on z = 0.
    const int cylinder = testsupport::TurnedCylinder(R * 1e-3, 20e-3, M_PI / 2);
    PX_create_body_entities(part, cylinder);
    tag_t edge = NULL_TAG;
    for (int e : testsupport::EdgesOf(cylinder))
        if (std::abs(testsupport::BoxOf(e).coord[5]) < 1e-9) edge = pxlook(e);
    ASSERT_NE(edge, NULL_TAG);
    const auto point = [&](double x, double y, double z) { return Point({x, y, z}).entity; };
    // Guesses on the circle's side near t = 0 and on the line near its local foot.
    const tag_t nearCircle = point(11, 1, 0), nearLine = point(foot, 0, h + s * foot);

    struct Case {
        const char* what;
        tag_t objects[2];
        tag_t points[2];
        tag_t mirrored;  // the object the application mirrors, or 0
        double distance;
        double onCircle;  // x of the nearest point on the circle
    };
    const Case cases[] = {
        {"two curves: both guessed", {circle, line}, {nearCircle, nearLine}, NULL_TAG, local, R},
        {"the same, the other way round", {line, circle}, {nearLine, nearCircle}, NULL_TAG, local, R},
        {"a kernel edge and a curve: no guesses", {edge, line}, {nearCircle, nearLine}, NULL_TAG, global, -R},
        {"a curve and a kernel edge: no guesses", {line, edge}, {nearLine, nearCircle}, NULL_TAG, global, -R},
        {"the line's guess mirrored by the application",
         {circle, line},
         {nearCircle, point(-foot, 0, h + s * foot)},
         line,
         local,
         R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_mirrored = c.mirrored;
        MEASURE_register_asmo_transform_cb(MirrorOne);
        const tag_t none[2] = {NULL_TAG, NULL_TAG};
        const tag_t scalar = SCALAR_create_local_dist(part, kOption, c.objects, none, c.points);
        MEASURE_register_asmo_transform_cb(nullptr);
        ASSERT_NE(scalar, NULL_TAG);
        EXPECT_NEAR(SCALAR_ask_double(scalar), c.distance, kPointAgreement);
        double p[2][3];
        SCALAR_distance_ask_points(scalar, p[0], p[1]);
        const double* onCircle = c.objects[0] == line ? p[1] : p[0];
        EXPECT_NEAR(onCircle[0], c.onCircle, kPointAgreement);
        EXPECT_NEAR(onCircle[1], 0.0, kPointAgreement);
    }
}
