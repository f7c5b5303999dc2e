// The intersection of a curve with another entity near a help point: positions
// and points, curves (crossings, tangencies, closed curves), planes and faces with
// the extended intersection and the end rule, infinite lines, the interactive
// minimum-distance records, and the sampler with its bounded retry. Answers are
// checked against OpenCASCADE or closed forms.
#include <gtest/gtest.h>

#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/intersect.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "curves/WireFrame_Line.h"
#include "curves/curve_extension.h"
#include "curves/curve_intersection.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "solidshape/curve_points.h"
#include "testsupport/curve_part.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "toolbox/rtenv.h"

namespace {

using Orvo::Math::Distance;

constexpr double kPi = 3.141592653589793;
// Answers of the searches agree with the references to this (part units).
constexpr double kMeet = 1e-6;

// Points of ask_curve_sample_points, freed at the end of the scope.
struct Sampled {
    int code = -1, count = 0;
    double* points = nullptr;
    ~Sampled() { SM_free(points); }
    const double* at(int i) const { return points + 3 * i; }
};

struct Answer {
    int status = -99;
    double point[3] = {0, 0, 0};
    double t = 0.0;
    double on_entity = -99.0;
};

class CurveIntersection : public testsupport::LibraryPartTest {
protected:
    static void SetUpTestSuite() {
        LibraryPartTest::SetUpTestSuite();
        // em10's code for a crossing, read from two lines that cross.
        BCURVE_DATA* a = testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{-1, 0, 0}, {1, 0, 0}});
        BCURVE_DATA* b = testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, -1, 0}, {0, 1, 0}});
        testsupport::Evaluator ea(ev09p1(a)), eb(ev09p1(b));
        double p[3], t[2];
        crossing = em10(ea.get(), eb.get(), nullptr, p, t);
    }
    void TearDown() override {
        RestoreBatchEnvironment();
        LibraryPartTest::TearDown();
    }

    // A B-curve entity of the polynomial record (order, knots, poles).
    tag_t BCurve(int order, const std::vector<double>& knots, const std::vector<Orvo::Math::Point3>& poles) {
        testsupport::Curve record(testsupport::MakePolynomialCurve(order, knots, poles));
        tag_t curve = NULL_TAG;
        EXPECT_EQ(k0990c(record.get(), &curve), 0);
        return curve;
    }
    // A cubic wave along x through y = 0 six times on [0, 10].
    tag_t Wave() {
        std::vector<Orvo::Math::Point3> poles;
        std::vector<double> knots = {0, 0, 0, 0};
        for (int i = 0; i < 9; ++i) poles.push_back({10.0 * i / 8, i % 2 ? 2.0 : -2.0, 0});
        for (int i = 1; i < 6; ++i) knots.push_back(i / 6.0);
        knots.insert(knots.end(), {1, 1, 1, 1});
        return BCurve(4, knots, poles);
    }
    tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double c[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, c, &line);
        return line;
    }
    // A line of the segment's ends made an infinite line (subtype 2), its stored
    // segment kept as given.
    tag_t InfiniteLine(double x0, double y0, double z0, double x1, double y1, double z1) {
        const tag_t line = Line(x0, y0, z0, x1, y1, z1);
        RM_change_entity_class(line, Orvo::WireFrame::LineClassId, 2);
        return line;
    }
    tag_t Plane(double x, double y, double z, const double matrix[9]) {
        const double origin[3] = {x, y, z};
        tag_t plane = NULL_TAG;
        ES_create_plane(origin, matrix, &plane);
        return plane;
    }
    Answer Intersect(tag_t curve, tag_t entity, const double help[3], int flag_a = 0, int flag_b = 0) {
        Answer a;
        double h[3] = {help[0], help[1], help[2]};
        curve_entity_intersection(&curve, &entity, h, flag_a, flag_b, &a.status, a.point, &a.t, &a.on_entity);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(h[c], help[c]) << "the help point is restored";
        return a;
    }
    Orvo::Math::Point3 At(tag_t curve, double t) {
        testsupport::Evaluator e(evcrvu(curve));
        double p[3];
        evcrve(e.get(), 0, t, p);
        return {p[0], p[1], p[2]};
    }
    static Handle(Geom_BSplineCurve) Occ(tag_t curve) {
        testsupport::Curve record(ev091u(curve));
        return testsupport::ToOcc(record.get());
    }

    static inline int crossing = -1;
    static constexpr double kPlaneYZ[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};  // normal along x
};

// The nearest point to a position or a point entity, inside the range (a
// perpendicular foot) and beyond an end (where no foot exists, the end),
// against OpenCASCADE's projection.
TEST_F(CurveIntersection, NearestPointToPositionsAndPoints) {
    const tag_t wave = Wave();
    Handle(Geom_BSplineCurve) occ = Occ(wave);
    const double positions[][3] = {{3.1, 5.0, 0.0}, {7.7, -4.0, 1.0}, {-3.0, 0.5, 0.0}, {14.0, 1.0, -2.0}};
    for (const auto& position : positions) {
        // The nearest of the perpendicular feet and the two ends.
        GeomAPI_ProjectPointOnCurve feet(gp_Pnt(position[0], position[1], position[2]), occ);
        std::vector<std::pair<gp_Pnt, double>> candidates = {{occ->Value(0.0), 0.0}, {occ->Value(1.0), 1.0}};
        for (int i = 1; i <= feet.NbPoints(); ++i) candidates.push_back({feet.Point(i), feet.Parameter(i)});
        const gp_Pnt at(position[0], position[1], position[2]);
        auto nearest = *std::min_element(candidates.begin(), candidates.end(), [&](const auto& x, const auto& y) {
            return x.first.Distance(at) < y.first.Distance(at);
        });
        const double expected[3] = {nearest.first.X(), nearest.first.Y(), nearest.first.Z()};
        const Answer byPosition = Intersect(wave, NULL_TAG, position);
        EXPECT_EQ(byPosition.status, CURVE_INT_FOUND);
        EXPECT_LT(Distance(byPosition.point, expected), kMeet) << position[0];
        EXPECT_NEAR(byPosition.t, nearest.second, 1e-7);
        EXPECT_EQ(byPosition.on_entity, 0.0) << "a position has no parameter of its own";
        tag_t point = NULL_TAG;
        ES_create_point(position, &point);
        const double far[3] = {100, 100, 100};
        const Answer byPoint = Intersect(wave, point, far);
        EXPECT_EQ(byPoint.status, CURVE_INT_FOUND);
        EXPECT_LT(Distance(byPoint.point, expected), kMeet) << position[0];
        EXPECT_EQ(byPoint.on_entity, 0.0);
    }
}

// Many crossings: each help point picks the crossing nearest it; a tangency and
// a closed curve crossed twice. The crossings are OpenCASCADE's extrema at
// distance zero.
TEST_F(CurveIntersection, CurvesMeetNearestTheHelpPoint) {
    const tag_t wave = Wave();
    const tag_t axis = Line(-1, 0, 0, 11, 0, 0);
    // The wave lies in z = 0: its crossings with the axis are those with the plane y = 0.
    GeomAPI_IntCS reference(Occ(wave), new Geom_Plane(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 0))));
    std::vector<gp_Pnt> crossings;
    for (int i = 1; i <= reference.NbPoints(); ++i) crossings.push_back(reference.Point(i));
    ASSERT_GE(crossings.size(), 6u);
    for (const gp_Pnt& c : crossings) {
        const double help[3] = {c.X() + 0.05, 0.3, 0.0};
        const Answer a = Intersect(wave, axis, help);
        EXPECT_EQ(a.status, crossing);
        EXPECT_NEAR(a.point[0], c.X(), kMeet);
        EXPECT_NEAR(a.point[1], 0.0, kMeet);
        const Orvo::Math::Point3 on = At(wave, a.t);
        EXPECT_NEAR(on.x, c.X(), kMeet);
    }
    // A line touching a full circle (radius 2 about the origin) at its top, and
    // a line through it, from help points on either side.
    const double circle[6] = {0, 2 * kPi, 0, 0, 0, 2};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, circle, NULL_TAG, &arc);
    const double top[3] = {0.3, 2.1, 0};
    const Answer touch = Intersect(arc, Line(-5, 2, 0, 5, 2, 0), top);
    EXPECT_EQ(touch.status, crossing);
    EXPECT_NEAR(touch.point[0], 0.0, 1e-3);  // a touch is found to the square root of the tolerance
    EXPECT_NEAR(touch.point[1], 2.0, kMeet);
    const tag_t through = Line(-5, 1, 0, 5, 1, 0);
    for (const double side : {-1.0, 1.0}) {
        const double help[3] = {side * 3, 1, 0};
        const Answer a = Intersect(arc, through, help);
        EXPECT_EQ(a.status, crossing);
        EXPECT_NEAR(a.point[0], side * std::sqrt(3.0), kMeet);
        EXPECT_NEAR(a.point[1], 1.0, kMeet);
    }
    // Overlapping lines meet along [2, 5]: the answer is an end of the overlap,
    // the one nearer the help point.
    const tag_t lower = Line(0, 0, 0, 5, 0, 0), upper = Line(2, 0, 0, 8, 0, 0);
    for (const double x : {1.5, 5.5}) {
        const double help[3] = {x, 0.2, 0};
        const Answer a = Intersect(lower, upper, help);
        EXPECT_EQ(a.status, crossing);
        EXPECT_NEAR(a.point[0], x < 3 ? 2.0 : 5.0, kMeet);
    }
}

// A plane crossed by a B-curve (against OpenCASCADE's curve/surface
// intersection); a line short of the plane resolved on its extension at once;
// a B-curve short of it answers the face problem with its parameter moved past
// the nearer end, which a set flag b turns into an extension.
TEST_F(CurveIntersection, PlanesAndTheEndRule) {
    const tag_t wave = Wave();
    const tag_t plane = Plane(4.2, 0, 0, kPlaneYZ);
    GeomAPI_IntCS reference(Occ(wave), new Geom_Plane(gp_Pln(gp_Pnt(4.2, 0, 0), gp_Dir(1, 0, 0))));
    ASSERT_EQ(reference.NbPoints(), 1);
    const double help[3] = {4, 1, 0};
    const Answer crossed = Intersect(wave, plane, help);
    EXPECT_EQ(crossed.status, CURVE_INT_FOUND);
    EXPECT_NEAR(crossed.point[0], reference.Point(1).X(), kMeet);
    EXPECT_NEAR(crossed.point[1], reference.Point(1).Y(), kMeet);
    EXPECT_NEAR(At(wave, crossed.t).y, reference.Point(1).Y(), kMeet);
    // Flag b extends only a curve whose answer lies beyond its ends (or failed):
    // a crossing inside the range is answered as it is, the wave unchanged.
    const Answer inside = Intersect(wave, plane, help, 0, 1);
    EXPECT_EQ(inside.status, CURVE_INT_FOUND);
    EXPECT_NEAR(inside.point[0], reference.Point(1).X(), kMeet);
    EXPECT_NEAR(At(wave, 1.0).x, 10.0, 1e-12) << "the wave is not extended";

    const tag_t shortLine = Line(0, 0, 0, 1, 1, 0);
    const Answer extended = Intersect(shortLine, plane, help);
    EXPECT_EQ(extended.status, CURVE_INT_FOUND);
    EXPECT_NEAR(extended.point[0], 4.2, kMeet);
    EXPECT_NEAR(extended.point[1], 4.2, kMeet);
    EXPECT_NEAR(At(shortLine, extended.t).x, 4.2, kMeet);  // the line's own parameter beyond its range

    const tag_t farPlane = Plane(12, 0, 0, kPlaneYZ);
    const double nearEnd[3] = {11, 0, 0};
    const Answer beyond = Intersect(wave, farPlane, nearEnd);
    EXPECT_EQ(beyond.status, CURVE_INT_FACE_PROBLEM);
    EXPECT_DOUBLE_EQ(beyond.t, 1.01);
    const Answer stretched = Intersect(wave, farPlane, nearEnd, 0, 1);
    EXPECT_EQ(stretched.status, 4);
    testsupport::Evaluator longer(evcrvu(wave));
    double range[2], end[3];
    evcrvp(longer.get(), range);
    evcrve(longer.get(), 0, range[1], end);
    EXPECT_NEAR(end[0], 12.0, 1e-9) << "the wave now ends on the plane";
}

// Faces of a block body: a meeting inside the face is found; one on the face's
// surface outside its boundary is not.
TEST_F(CurveIntersection, FacesKeepMeetingsInsideTheirBoundary) {
    const tag_t body = PX_create_body_entities(part, testsupport::SolidBlockMm(10.0));
    const double help[3] = {5, 5, 12};
    const Answer top = Intersect(Line(5, 5, 20, 5, 5, 8), body, help);
    EXPECT_EQ(top.status, CURVE_INT_FOUND);
    EXPECT_NEAR(top.point[2], 10.0, kMeet);
    // A line short of the top face meets it on its extension, at once, with the
    // face's parameter that the reaching line gets there.
    const Answer extended = Intersect(Line(3, 7, 20, 3, 7, 15), body, help);
    const Answer reaching = Intersect(Line(3, 7, 20, 3, 7, 8), body, help);
    EXPECT_EQ(extended.status, CURVE_INT_FOUND);
    EXPECT_NEAR(extended.point[2], 10.0, kMeet);
    EXPECT_NEAR(extended.on_entity, reaching.on_entity, kMeet);
    // The top face's plane z = 10 is crossed at (15, 5, 10), outside the block.
    const double aside[3] = {15, 5, 10};
    const Answer missed = Intersect(Line(15, 5, 20, 15, 5, 0), body, aside);
    EXPECT_EQ(missed.status, CURVE_INT_FACE_PROBLEM);
    EXPECT_NEAR(missed.point[0], 15.0, kMeet) << "the line's point nearest the block";
    // A body whose kernel body is gone: the kernel's error is reported in the
    // log (nothing is raised), the status is the face problem and the point the
    // line's point nearest the help point.
    const tag_t lost = PX_create_body_entities(part, testsupport::SolidBlockMm(10.0));
    PX_forget_zw_eid(lost);
    testsupport::LogCapture log;
    const double beside[3] = {5, 8, 12};
    const Answer failed = Intersect(Line(5, 5, 20, 5, 5, 8), lost, beside);
    EXPECT_EQ(failed.status, CURVE_INT_FACE_PROBLEM);
    const double foot[3] = {5, 5, 12};
    EXPECT_LT(Distance(failed.point, foot), kMeet);
    EXPECT_NE(log.Text().find("Kernel error " + std::to_string(PX_ERROR_no_kernel_entity)), std::string::npos)
        << log.Text();
}

// Infinite lines: against a planar arc the line is cut where it crosses the
// arc's plane; against a straight curve the chosen plane need not hold the line,
// and the uncut search still finds the crossing.
TEST_F(CurveIntersection, InfiniteLines) {
    const double quarter[6] = {0, kPi / 2, 0, 0, 0, 3};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, quarter, NULL_TAG, &arc);
    const double r = 3 / std::sqrt(2.0);
    const double help[3] = {r, r, 0};
    const tag_t upright = InfiniteLine(r, r, -1, r, r, 1);
    const Answer crossed = Intersect(arc, upright, help);
    EXPECT_EQ(crossed.status, CURVE_INT_FOUND);
    EXPECT_NEAR(crossed.point[0], r, kMeet);
    EXPECT_NEAR(crossed.point[2], 0.0, kMeet);
    // Both parameters are answered, each on its own object.
    EXPECT_NEAR(At(arc, crossed.t).y, r, kMeet);
    EXPECT_NEAR(At(upright, crossed.on_entity).z, 0.0, kMeet);
    EXPECT_EQ(Intersect(arc, InfiniteLine(1, 1, -1, 1, 1, 1), help).status, CURVE_INT_FACE_PROBLEM);
    // A line in the plane of a full circle (radius 2) crosses it twice, at
    // x = -sqrt(3) and sqrt(3) on y = 1: the crossing nearest the help point's
    // foot on the circle is answered, with both parameters.
    const double full[6] = {0, 2 * kPi, 0, 0, 0, 2};
    tag_t circle = NULL_TAG;
    ES_create_arc_in_part(part, full, NULL_TAG, &circle);
    const tag_t chordLine = InfiniteLine(-3, 1, 0, 3, 1, 0);
    for (const double side : {-1.0, 1.0}) {
        const double near[3] = {side * 1.9, 1.3, 0};
        const Answer a = Intersect(circle, chordLine, near);
        EXPECT_EQ(a.status, CURVE_INT_FOUND) << side;
        EXPECT_NEAR(a.point[0], side * std::sqrt(3.0), kMeet) << side;
        EXPECT_NEAR(a.point[1], 1.0, kMeet) << side;
        EXPECT_NEAR(At(circle, a.t).x, side * std::sqrt(3.0), kMeet) << side;
        EXPECT_NEAR(At(chordLine, a.on_entity).x, side * std::sqrt(3.0), kMeet) << side;
    }
    // A line rising 1e-7 per unit crosses the circle's plane at (0, 1, 0), inside
    // the circle: the circle is searched for it only there, where the line
    // is cut, so it answers no meeting, although the whole line passes within
    // 2e-7 of the circle at x = -sqrt(3) and sqrt(3).
    const double nearlyFlat[3] = {1.9, 1.3, 0};
    EXPECT_EQ(Intersect(circle, InfiniteLine(-3, 1, -3e-7, 3, 1, 3e-7), nearlyFlat).status, CURVE_INT_FACE_PROBLEM);
    const tag_t straight = Line(0, 0, 0, 4, 4, 4);
    const Answer skew = Intersect(straight, InfiniteLine(2, 2, 2, 3, 1, 7), help);
    EXPECT_EQ(skew.status, CURVE_INT_FOUND);
    EXPECT_NEAR(skew.point[0], 2.0, kMeet);
    EXPECT_NEAR(skew.point[2], 2.0, kMeet);
}

// Where an infinite line is cut: at its crossing with the plane of a planar
// curve, wherever that lies along the stored segment; a crossing beyond the
// segment leaves nothing to cut, and the whole segment, searched instead, meets
// nothing (3, not the failed search's code); a curve in no plane is searched
// against the whole line.
TEST_F(CurveIntersection, InfiniteLinesAreCutWhereTheyCrossThePlane) {
    const double quarter[6] = {0, kPi / 2, 0, 0, 0, 3};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, quarter, NULL_TAG, &arc);
    const double r = 3 / std::sqrt(2.0);
    const double help[3] = {r, r, 0};
    // The plane z = 0 is crossed two thirds along the segment.
    const tag_t offCentre = InfiniteLine(r, r, -2, r, r, 1);
    const Answer crossed = Intersect(arc, offCentre, help);
    EXPECT_EQ(crossed.status, CURVE_INT_FOUND);
    EXPECT_NEAR(crossed.point[0], r, kMeet);
    EXPECT_NEAR(crossed.point[1], r, kMeet);
    EXPECT_NEAR(crossed.point[2], 0.0, kMeet);
    EXPECT_NEAR(At(offCentre, crossed.on_entity).z, 0.0, kMeet);
    EXPECT_EQ(Intersect(arc, InfiniteLine(r, r, 1, r, r, 3), help).status, CURVE_INT_FACE_PROBLEM);

    // A twisted cubic (its poles span space) crossed at its middle by a line
    // along (1, -1, 1).
    const tag_t twisted = BCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 2, 1}, {2, -1, 3}, {3, 0, 0}});
    const Orvo::Math::Point3 middle = At(twisted, 0.5);
    const tag_t across = InfiniteLine(middle.x - 1, middle.y + 1, middle.z - 1, middle.x + 3, middle.y - 3,
                                      middle.z + 3);
    const double near[3] = {middle.x + 0.1, middle.y, middle.z};
    const Answer met = Intersect(twisted, across, near);
    EXPECT_EQ(met.status, CURVE_INT_FOUND);
    EXPECT_LT(Distance(met.point, middle.data()), kMeet);
    EXPECT_NEAR(met.t, 0.5, 1e-7);
}

// An edge of a solid body (type 70 above subtype 2) is met as a spline is: a
// line crossing the middle of a block's edge at right angles meets it there.
TEST_F(CurveIntersection, SolidEdgesAreMetAsCurves) {
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part, block);
    const int kernelEdge = testsupport::EdgesOf(block).at(0);
    const tag_t edge = pxlook(kernelEdge);
    const TK_BOX_s box = testsupport::BoxOf(kernelEdge);
    double middle[3], across[3] = {0, 0, 0};
    int along = 0;
    for (int c = 0; c < 3; ++c) {
        middle[c] = (box.coord[c] + box.coord[3 + c]) * 500;  // kernel metres to millimetres
        if (box.coord[3 + c] - box.coord[c] > box.coord[3 + along] - box.coord[along]) along = c;
    }
    across[(along + 1) % 3] = 1;
    across[(along + 2) % 3] = 1;
    const tag_t line = Line(middle[0] - 3 * across[0], middle[1] - 3 * across[1], middle[2] - 3 * across[2],
                            middle[0] + 3 * across[0], middle[1] + 3 * across[1], middle[2] + 3 * across[2]);
    const double help[3] = {middle[0] + 0.2, middle[1] + 0.2, middle[2] + 0.2};
    const Answer a = Intersect(line, edge, help);
    EXPECT_EQ(a.status, crossing);
    EXPECT_LT(Distance(a.point, middle), kMeet);
    const Orvo::Math::Point3 on = At(line, a.t);
    EXPECT_LT(Distance(on.data(), middle), kMeet);
}

// A curve or entity without an evaluator (a degenerate arc of radius 0) answers
// -1 and ends the call: nothing was found, so even with flag b set nothing is
// extended and the caller's point and parameters stay as they were.
TEST_F(CurveIntersection, NoEvaluatorAnswersMinusOne) {
    const double degenerate[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    tag_t none = NULL_TAG;
    ES_create_arc_in_part(part, degenerate, NULL_TAG, &none);
    ASSERT_NE(none, NULL_TAG);
    const tag_t wave = Wave();
    for (const auto& [curve, entity] : {std::pair{wave, none}, {none, wave}}) {
        tag_t c = curve, e = entity;
        double help[3] = {11, 0, 0}, point[3] = {7, 7, 7}, t = 5.0, on = 6.0;
        int status = 99;
        curve_entity_intersection(&c, &e, help, 0, CURVE_EXT_STRAIGHT, &status, point, &t, &on);
        EXPECT_EQ(status, CURVE_INT_NO_EVALUATOR);
        EXPECT_EQ(point[0], 7.0);
        EXPECT_EQ(t, 5.0);
        EXPECT_EQ(on, 6.0);
    }
    EXPECT_NEAR(At(wave, 1.0).x, 10.0, 1e-12) << "the wave is not extended";
    // A position the closest-point search refuses (not finite) answers -1 as
    // well and writes neither parameter; with flag b set a line, being no
    // B-curve, is not handed to the extension, whose answer would be 3.
    const tag_t segment = Line(0, 0, 0, 1, 0, 0);
    for (const auto& [curve, flag_b] : {std::pair{wave, 0}, {segment, CURVE_EXT_STRAIGHT}}) {
        tag_t c = curve, position = NULL_TAG;
        double help[3] = {std::nan(""), 0, 0}, point[3] = {7, 7, 7}, t = 5.0, on = 6.0;
        int status = 99;
        curve_entity_intersection(&c, &position, help, 0, flag_b, &status, point, &t, &on);
        EXPECT_EQ(status, CURVE_INT_NO_EVALUATOR) << flag_b;
        EXPECT_EQ(point[0], 7.0);
        EXPECT_EQ(t, 5.0);
        EXPECT_EQ(on, 6.0);
    }
}

// The extension of flag b is asked only with flag b set, and only of an open
// B-curve. A quadratic arch from (5, 0) to (0, 5) ends heading along -x: the
// plane x = -1 lies beyond that end (its end circle and its tangent both reach
// it). Flag b clear leaves the face problem with the parameter past the end; a
// closed B-curve short of the plane is not extended either.
TEST_F(CurveIntersection, OnlyOpenBCurvesWithFlagBAreExtended) {
    const tag_t arch = BCurve(3, {0, 0, 0, 1, 1, 1}, {{5, 0, 0}, {5, 5, 0}, {0, 5, 0}});
    const tag_t plane = Plane(-1, 0, 0, kPlaneYZ);
    const double help[3] = {-0.5, 5, 0};
    const Answer kept = Intersect(arch, plane, help);
    EXPECT_EQ(kept.status, CURVE_INT_FACE_PROBLEM);
    EXPECT_DOUBLE_EQ(kept.t, 1.01);
    EXPECT_NEAR(At(arch, 1.0).x, 0.0, 1e-12) << "the arch is not extended";
    const Answer circular = Intersect(arch, plane, help, 0, CURVE_EXT_CIRCULAR);
    EXPECT_EQ(circular.status, CURVE_EXT_DONE);
    EXPECT_NEAR(circular.point[0], -1.0, kMeet);
    EXPECT_EQ(circular.t, 1.0) << "the extension's answer: the new end";
    // Flag a clear, the extension searches from the curve's end, not from the
    // help point: the end circle (centre (0, -5), radius 10) meets the plane
    // x = -9 at y = -5 + sqrt(19) first and at y = -5 - sqrt(19), nearer the help
    // point (which is still nearer the arch's end than its start).
    const tag_t again = BCurve(3, {0, 0, 0, 1, 1, 1}, {{5, 0, 0}, {5, 5, 0}, {0, 5, 0}});
    const double nearLower[3] = {-11, -9, 0};
    const Answer reached = Intersect(again, Plane(-9, 0, 0, kPlaneYZ), nearLower, 0, CURVE_EXT_CIRCULAR);
    EXPECT_EQ(reached.status, CURVE_EXT_DONE);
    EXPECT_NEAR(reached.point[0], -9.0, kMeet);
    EXPECT_NEAR(reached.point[1], -5.0 + std::sqrt(19.0), kMeet);

    const tag_t loop = BCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {4, 4, 0}, {8, 0, 0}, {0, 0, 0}});
    const tag_t aside = Plane(-3, 0, 0, kPlaneYZ);
    const double near[3] = {-1, 0.5, 0};
    const Answer closed = Intersect(loop, aside, near, 0, CURVE_EXT_STRAIGHT);
    EXPECT_EQ(closed.status, CURVE_INT_FACE_PROBLEM);
    EXPECT_NEAR(At(loop, 1.0).x, 0.0, 1e-12) << "the closed curve is not extended";
    EXPECT_NEAR(At(loop, 0.0).x, 0.0, 1e-12);
}

// An entity of a kind not intersected (a matrix) answers "nothing", whatever the
// caller's status held before.
TEST_F(CurveIntersection, OtherEntitiesAnswerNothing) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag_t curve = Wave(), matrix = testsupport::NewMatrix(part, x, y);
    double help[3] = {1, 1, 0}, point[3], t = 0, on = 0;
    int status = CURVE_INT_FOUND;
    curve_entity_intersection(&curve, &matrix, help, 0, 0, &status, point, &t, &on);
    EXPECT_EQ(status, CURVE_INT_NOTHING);
}

// In the interactive environment a crossing away from the curve's ends comes from
// the minimum-distance records (status 2); flag a skips them for the plain search.
TEST_F(CurveIntersection, InteractiveRecordsGiveTouchingPoints) {
    RTENV_set_env(RTENV_INTERACTIVE_DRAFTING);
    const tag_t wave = Wave();
    const tag_t axis = Line(-1, 0, 0, 11, 0, 0);
    const double help[3] = {9, 0, 0};
    const Answer touching = Intersect(wave, axis, help);
    EXPECT_EQ(touching.status, CURVE_INT_TOUCHING);
    EXPECT_NEAR(touching.point[1], 0.0, kMeet);
    EXPECT_NEAR(At(wave, touching.t).y, 0.0, kMeet);
    EXPECT_NEAR(At(axis, touching.on_entity).x, touching.point[0], kMeet);
    const Answer plain = Intersect(wave, axis, help, 1);
    EXPECT_EQ(plain.status, crossing);
    EXPECT_NEAR(plain.point[1], 0.0, kMeet);
    // A line starting on the wave: the record at its end is not taken, the samples
    // give the help point, and the answer on the line's first sample is searched
    // again (from the next pair, then from the saved help point).
    const Orvo::Math::Point3 on = At(wave, 0.5);
    const tag_t from = Line(on.x, on.y, 0, on.x + 3, on.y + 4, 0);
    const double near[3] = {on.x + 1, on.y + 1, 0};
    const Answer start = Intersect(from, wave, near);
    EXPECT_EQ(start.status, crossing);
    EXPECT_NEAR(start.point[0], on.x, kMeet);
    EXPECT_NEAR(start.point[1], on.y, kMeet);
    // Nor is the record at a line's end, when the line ends on the wave (a line
    // along y meets the wave, a graph over x, only there).
    const tag_t to = Line(on.x, on.y - 5, 0, on.x, on.y, 0);
    const double below[3] = {on.x - 1, on.y - 1, 0};
    const Answer end = Intersect(to, wave, below);
    EXPECT_EQ(end.status, crossing);
    EXPECT_NEAR(end.point[0], on.x, kMeet);
    EXPECT_NEAR(end.point[1], on.y, kMeet);
}

// Interactive, with flag a clear and no record away from the curve's ends: the
// closest samples, not the caller's help point, start the search. An answer on
// the curve's first or last sample is searched again from the next closest pair
// of samples (neither of the previous two samples), and when that answer too is
// on an end sample, once more from the caller's help point. The crossings of a
// line with the circle x² + y² = 4 are known in closed form.
TEST_F(CurveIntersection, InteractiveAnswersOnEndSamplesAreSearchedAgain) {
    RTENV_set_env(RTENV_INTERACTIVE_DRAFTING);
    const double full[6] = {0, 2 * kPi, 0, 0, 0, 2};
    tag_t circle = NULL_TAG;
    ES_create_arc_in_part(part, full, NULL_TAG, &circle);
    // The line y = 0 from (-2, 0) to (3, 0) starts on the circle and crosses it
    // again at (2, 0), away from its ends: the samples at the start meet first,
    // and the search again finds the inner crossing, however near the help
    // point lies to the start. The record of that crossing is not taken, its
    // curve parameter (0.8 along the line) lying above the first record's (0,
    // at the line's start), whatever the circle's parameter at the start: 0.5
    // on a circle starting at angle 0, 0.85 on one starting at 1.3 pi.
    const double turned[6] = {1.3 * kPi, 3.3 * kPi, 0, 0, 0, 2};
    tag_t turnedCircle = NULL_TAG;
    ES_create_arc_in_part(part, turned, NULL_TAG, &turnedCircle);
    const tag_t across = Line(-2, 0, 0, 3, 0, 0);
    for (const tag_t round : {circle, turnedCircle}) {
        for (const double x : {-1.9, 2.1}) {
            const double help[3] = {x, 0.3, 0};
            const Answer a = Intersect(across, round, help);
            EXPECT_EQ(a.status, crossing) << x;
            EXPECT_NEAR(a.point[0], 2.0, kMeet) << x;
            EXPECT_NEAR(a.point[1], 0.0, kMeet) << x;
            EXPECT_NEAR(At(across, a.t).x, 2.0, kMeet) << x;
            EXPECT_NEAR(At(round, a.on_entity).x, 2.0, kMeet) << x;
        }
    }
    // A chord from (2, 0) to the circle's point at angle 1 meets it at both ends:
    // the answers from the samples lie on end samples, and the one nearest the
    // caller's help point is taken.
    const double c1 = 2 * std::cos(1.0), s1 = 2 * std::sin(1.0);
    const tag_t chord = Line(2, 0, 0, c1, s1, 0);
    const struct {
        double help[3];
        double x, y;
    } ends[] = {{{2.2, 0.1, 0}, 2.0, 0.0}, {{c1 + 0.1, s1 + 0.2, 0}, c1, s1}};
    // The same circle started at 1.3 pi has other parameters there than the
    // chord: each answers its own.
    for (const tag_t round : {circle, turnedCircle}) {
        for (const auto& e : ends) {
            const Answer a = Intersect(chord, round, e.help);
            EXPECT_EQ(a.status, crossing) << e.x;
            EXPECT_NEAR(a.point[0], e.x, kMeet);
            EXPECT_NEAR(a.point[1], e.y, kMeet);
            const Orvo::Math::Point3 on = At(chord, a.t);
            EXPECT_NEAR(on.x, e.x, kMeet);
            EXPECT_NEAR(on.y, e.y, kMeet);
            const Orvo::Math::Point3 onCircle = At(round, a.on_entity);
            EXPECT_NEAR(onCircle.x, e.x, kMeet);
            EXPECT_NEAR(onCircle.y, e.y, kMeet);
        }
    }
}

// Interactive: an answer away from the curve's end samples is the answer of the
// first search. The line from (0, 0) to (10.5, 0) is sampled at its quarters; the
// polyline through (0, 1), (0, -1), (5.35, -1), (5.05, 0.1), sampled at its
// corners, crosses it at the line's start (whose record is not taken) and at
// x = 5.35 - 0.3 / 1.1. The closest samples, (5.25, 0) and the last corner, give
// that crossing; a search again from the next pair, (0, 0) and (0, 1), would
// end at the start and then at the caller's help point beside it.
TEST_F(CurveIntersection, InteractiveAnswersAwayFromEndSamplesStand) {
    RTENV_set_env(RTENV_INTERACTIVE_DRAFTING);
    const tag_t line = Line(0, 0, 0, 10.5, 0, 0);
    const tag_t polyline = BCurve(2, {0, 0, 1.0 / 3, 2.0 / 3, 1, 1},
                                  {{0, 1, 0}, {0, -1, 0}, {5.35, -1, 0}, {5.05, 0.1, 0}});
    const double help[3] = {0.3, 0.4, 0};
    const Answer a = Intersect(line, polyline, help);
    const double x = 5.35 - 0.3 / 1.1;
    EXPECT_EQ(a.status, crossing);
    EXPECT_NEAR(a.point[0], x, kMeet);
    EXPECT_NEAR(a.point[1], 0.0, kMeet);
    EXPECT_NEAR(At(line, a.t).x, x, kMeet);
}

// Interactive: the second search after an answer on an end sample starts from
// the closest pair of samples that uses neither of the first pair's samples. The
// line from (0, 0) to (4, 0) is sampled at its quarters; the polyline through
// (0, 1.05), (0, -1), (2.5, -1.345), (2.5, 1.345) is sampled at its corners and
// crosses the line at the line's start (0, 0) and at (2.5, 0). The first pair
// (the line's start, the corner (0, -1), 1 apart) gives the start, an end sample.
// Of the pairs left, the corner (0, 1.05) with the line's start (1.05 apart) and
// the corner (0, -1) with (1, 0) (1.414 apart) each reuse a sample of the first
// pair and would lead back to the start; the closest pair of neither, (2, 0)
// with (2.5, -1.345), 1.435 apart, gives (2.5, 0). The caller's help point lies
// beside the start.
TEST_F(CurveIntersection, InteractiveSecondSearchesUseNeitherPreviousSample) {
    RTENV_set_env(RTENV_INTERACTIVE_DRAFTING);
    const tag_t line = Line(0, 0, 0, 4, 0, 0);
    const tag_t polyline = BCurve(2, {0, 0, 1.0 / 3, 2.0 / 3, 1, 1},
                                  {{0, 1.05, 0}, {0, -1, 0}, {2.5, -1.345, 0}, {2.5, 1.345, 0}});
    Sampled corners, quarters;
    corners.code = ask_curve_sample_points(polyline, srfc1.distance_tolerance, &corners.count, &corners.points);
    ASSERT_EQ(corners.count, 4) << "a polyline is sampled at its corners";
    quarters.code = ask_curve_sample_points(line, srfc1.distance_tolerance, &quarters.count, &quarters.points);
    ASSERT_EQ(quarters.count, 5) << "a line is sampled at its quarters";
    const double help[3] = {0.3, 0.4, 0};
    const Answer a = Intersect(line, polyline, help);
    EXPECT_EQ(a.status, crossing);
    EXPECT_NEAR(a.point[0], 2.5, kMeet);
    EXPECT_NEAR(a.point[1], 0.0, kMeet);
    EXPECT_NEAR(At(line, a.t).x, 2.5, kMeet);
    EXPECT_NEAR(At(polyline, a.on_entity).x, 2.5, kMeet);
}

// Interactive, with a curve that meets the entity at its start (the record there
// is not taken, and no later one can be): the search starts from the closest
// pair of samples, not from the caller's help point. The wave and the line from
// its start both have their first sample there, a pair at distance 0, and the
// answer there lies on the first sample: the next closest pair of samples (of
// neither first sample) gives the help point. A caller's help point beside the
// last crossing still gets the crossing nearest that pair. The crossings are
// OpenCASCADE's, of the wave with the plane through the line normal to z = 0.
TEST_F(CurveIntersection, InteractiveSearchesStartFromTheClosestSamples) {
    RTENV_set_env(RTENV_INTERACTIVE_DRAFTING);
    const tag_t wave = Wave();
    const tag_t line = Line(0, -2, 0, 10, 2, 0);
    GeomAPI_IntCS reference(Occ(wave), new Geom_Plane(gp_Pln(gp_Pnt(0, -2, 0), gp_Dir(-4, 10, 0))));
    std::vector<gp_Pnt> crossings;
    for (int i = 1; i <= reference.NbPoints(); ++i)
        if (reference.Point(i).Distance(gp_Pnt(0, -2, 0)) > kMeet) crossings.push_back(reference.Point(i));
    ASSERT_GE(crossings.size(), 2u);
    Sampled onWave, onLine;
    onWave.code = ask_curve_sample_points(wave, srfc1.distance_tolerance, &onWave.count, &onWave.points);
    onLine.code = ask_curve_sample_points(line, srfc1.distance_tolerance, &onLine.count, &onLine.points);
    ASSERT_LT(Distance(onWave.at(0), onLine.at(0)), kMeet) << "the first samples are the closest pair";
    // The closest pair of neither first sample: its wave sample starts the search.
    int ia = -1;
    double best = -1.0;
    for (int i = 1; i < onWave.count; ++i)
        for (int j = 1; j < onLine.count; ++j)
            if (best < 0.0 || Distance(onWave.at(i), onLine.at(j)) < best) {
                best = Distance(onWave.at(i), onLine.at(j));
                ia = i;
            }
    ASSERT_GE(ia, 0);
    auto Gap = [&](const gp_Pnt& c) {
        return c.Distance(gp_Pnt(onWave.at(ia)[0], onWave.at(ia)[1], onWave.at(ia)[2]));
    };
    const gp_Pnt expected = *std::min_element(crossings.begin(), crossings.end(),
                                              [&](auto& x, auto& y) { return Gap(x) < Gap(y); });
    const gp_Pnt aside = *std::max_element(crossings.begin(), crossings.end(),
                                           [&](auto& x, auto& y) { return Gap(x) < Gap(y); });
    ASSERT_GT(expected.Distance(aside), 1.0);
    const double help[3] = {aside.X(), aside.Y() + 0.1, 0};
    const Answer a = Intersect(wave, line, help);
    EXPECT_EQ(a.status, crossing);
    EXPECT_NEAR(a.point[0], expected.X(), kMeet);
    EXPECT_NEAR(a.point[1], expected.Y(), kMeet);
    EXPECT_NEAR(At(wave, a.t).x, expected.X(), kMeet);
    EXPECT_NEAR(At(line, a.on_entity).x, expected.X(), kMeet);
}

// Interactive, with curves that come no nearer than 0.5 (no record): the closest
// samples give the help point and the answer is the closest approach (em10's
// "no intersection", point midway), with the parameters of both curves.
TEST_F(CurveIntersection, InteractiveCurvesApartGiveTheirClosestApproach) {
    RTENV_set_env(RTENV_INTERACTIVE_DRAFTING);
    const double above[6] = {0, 2 * kPi, 0, 2.5, 0, 2};  // circle of radius 2 about (0, 2.5)
    tag_t circle = NULL_TAG;
    ES_create_arc_in_part(part, above, NULL_TAG, &circle);
    const tag_t line = Line(-3, 0, 0, 3, 0, 0);
    const double far[3] = {2.9, -1, 0};
    const Answer a = Intersect(line, circle, far);
    EXPECT_EQ(a.status, 2);
    EXPECT_NEAR(a.point[0], 0.0, kMeet);
    EXPECT_NEAR(a.point[1], 0.25, kMeet);
    EXPECT_NEAR(At(line, a.t).x, 0.0, kMeet);
    const Orvo::Math::Point3 onCircle = At(circle, a.on_entity);
    EXPECT_NEAR(onCircle.x, 0.0, kMeet);
    EXPECT_NEAR(onCircle.y, 0.5, kMeet);
}

// Outside the interactive environment the help point is taken into the work
// coordinates before the search: with the work origin at (10, 0, 0), a help
// point 10 to the right of a crossing picks that crossing.
TEST_F(CurveIntersection, BatchHelpPointsAreTakenIntoWorkCoordinates) {
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const double origin[3] = {10, 0, 0};
    WCS_set(origin, &identity, 0);
    const double full[6] = {0, 2 * kPi, 0, 0, 0, 2};
    tag_t circle = NULL_TAG;
    ES_create_arc_in_part(part, full, NULL_TAG, &circle);
    const tag_t through = Line(-5, 1, 0, 15, 1, 0);  // meets the circle at x = -sqrt(3) and sqrt(3)
    const double help[3] = {10 - 1.8, 1.2, 0};
    const Answer a = Intersect(circle, through, help);
    EXPECT_EQ(a.status, crossing);
    EXPECT_NEAR(a.point[0], -std::sqrt(3.0), kMeet);
    EXPECT_NEAR(a.point[1], 1.0, kMeet);
    // In the interactive environment the help point is searched from as it is
    // (flag a: no records, no samples), so it picks the crossing at sqrt(3).
    RTENV_set_env(RTENV_INTERACTIVE_DRAFTING);
    const double right[3] = {1.8, 1.2, 0};
    const Answer b = Intersect(circle, through, right, 1);
    EXPECT_EQ(b.status, crossing);
    EXPECT_NEAR(b.point[0], std::sqrt(3.0), kMeet);
    EXPECT_NEAR(b.point[1], 1.0, kMeet);
}

// In design in context a bare position is given in the work part's coordinates
// and carried up to the root's before the nearest point is found: with the work
// part placed 10 along x, the position (3, 5, 0) finds the line's point (13, 0, 0).
TEST_F(CurveIntersection, InContextAPositionIsCarriedToTheRoot) {
    const tag_t line = Line(0, 0, 0, 20, 0, 0);
    const double help[3] = {3, 5, 0};
    EXPECT_NEAR(Intersect(line, NULL_TAG, help).point[0], 3.0, kMeet) << "out of context";
    const tag_t assembly = testsupport::NewPart("intersection_assembly");
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(assembly, part, shift, "WORK");
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly));
    CONTEXT_set_root_part_quiet(assembly);
    CONTEXT_set_work_occ(OCC_ask_children_of_part_occ(root).at(0));
    ASSERT_TRUE(CONTEXT_ask_in_context());
    const Answer a = Intersect(line, NULL_TAG, help);
    CONTEXT_set_root_part_quiet(part);
    PART_close(assembly);
    EXPECT_EQ(a.status, CURVE_INT_FOUND);
    EXPECT_NEAR(a.point[0], 13.0, kMeet);
    EXPECT_NEAR(a.point[1], 0.0, kMeet);
    EXPECT_NEAR(At(line, a.t).x, 13.0, kMeet);
}

// The sampler: three points or more are the answer as they come; a refused
// first attempt gives the two ends, sampled again at a step; a closed curve
// (first and last point equal) gives a step of 0 and the retries stop at the
// bound; a tag without a curve answers the sampler's error.
TEST_F(CurveIntersection, SamplerRetriesAreBounded) {
    {
        // A refused chord tolerance: retried with tolerance 0, which gives the two
        // ends of a half circle, then sampled at steps of 1/21 of their distance.
        const double half[6] = {0, kPi, 0, 0, 0, 2};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, half, NULL_TAG, &arc);
        Sampled stepped;
        stepped.code = ask_curve_sample_points(arc, -1.0, &stepped.count, &stepped.points);
        EXPECT_EQ(stepped.code, 0);
        ASSERT_GE(stepped.count, 22);
        for (int i = 1; i < stepped.count; ++i)
            EXPECT_LE(Distance(stepped.points + 3 * i - 3, stepped.points + 3 * i), 4.0 / 21 + 1e-12);
        // A straight line, which no turning limit would divide, is stepped alike:
        // a line of length 21 at steps of 1.
        const tag_t line = Line(0, 0, 0, 21, 0, 0);
        Sampled straight;
        straight.code = ask_curve_sample_points(line, -1.0, &straight.count, &straight.points);
        EXPECT_EQ(straight.code, 0);
        ASSERT_GE(straight.count, 22);
        for (int i = 1; i < straight.count; ++i) EXPECT_LE(Distance(straight.at(i - 1), straight.at(i)), 1.0 + 1e-12);
    }
    {
        // Three points or more at the chord tolerance are the answer as they come:
        // a parabolic arch within 0.3 in three points, a half circle within 1 in five.
        const tag_t arch = BCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
        const double half[6] = {0, kPi, 0, 0, 0, 2};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, half, NULL_TAG, &arc);
        const struct {
            tag_t curve;
            double chord;
            int count;
        } cases[] = {{arch, 0.3, 3}, {arc, 1.0, 5}};
        for (const auto& c : cases) {
            Sampled direct, answered;
            MODL_ask_curve_points(c.curve, c.chord, 0.0, 0.0, &direct.count, &direct.points);
            ASSERT_EQ(direct.count, c.count) << "the sampler's own count";
            answered.code = ask_curve_sample_points(c.curve, c.chord, &answered.count, &answered.points);
            EXPECT_EQ(answered.code, 0);
            ASSERT_EQ(answered.count, c.count) << c.chord;
            for (int i = 0; i < c.count; ++i) EXPECT_EQ(Distance(answered.at(i), direct.at(i)), 0.0);
        }
    }
    {
        const double circle[6] = {0, 2 * kPi, 0, 0, 0, 2};
        tag_t closed = NULL_TAG;
        ES_create_arc_in_part(part, circle, NULL_TAG, &closed);
        Sampled round;
        round.code = ask_curve_sample_points(closed, 0.01, &round.count, &round.points);
        EXPECT_EQ(round.code, 0);
        EXPECT_GE(round.count, 3) << "the chord tolerance samples a circle";
        // Refused and retried at tolerance 0: the two ends coincide, the step is 0
        // and the same call would repeat for ever without the bound.
        Sampled coarse;
        coarse.code = ask_curve_sample_points(closed, -1.0, &coarse.count, &coarse.points);
        EXPECT_EQ(coarse.code, 0);
        EXPECT_EQ(coarse.count, 2);
    }
    {
        tag_t point = NULL_TAG;
        const double p[3] = {1, 2, 3};
        ES_create_point(p, &point);
        Sampled none;
        none.code = ask_curve_sample_points(point, 0.01, &none.count, &none.points);
        EXPECT_EQ(none.code, MODL_ERR_SAMPLE_NO_CURVE);
        EXPECT_EQ(none.count, 0);
    }
}

}  // namespace
