// The trimming rule of crvtrm on curve entities: which piece a pick removes with
// one and with two boundaries, closed curves, crossings seen in the view,
// boundaries extended to meet the curve, conics and kernel edges checked against
// an independent intersector, occurrences trimmed in their prototypes, the kinds
// and inputs refused, and the curve left as it was on every failure.
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom2d_Hyperbola.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_Parabola.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <IntRes2d_IntersectionPoint.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Ax2d.hxx>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/entity_types.h"
#include "curves/conic_entities.h"
#include "curves/conic_services.h"
#include "docu/rm.h"
#include "curves/curve_list.h"
#include "docutools/bcurve_entities.h"
#include "docutools/crvtrm.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/vector.h"
#include "show/views.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/kernel.h"
#include "testsupport/occ.h"
#include "testsupport/occurrences.h"
#include "testsupport/records.h"

namespace {

using Orvo::Math::Point3;

constexpr double kExact = 1e-9;

struct Ends {
    Point3 start, end;
};

Ends EndsOf(tag_t curve) {
    Ends e{};
    EXPECT_EQ(em20(curve, &e.start.x, &e.end.x), 0);
    return e;
}

void ExpectEnds(tag_t curve, Point3 start, Point3 end) {
    const Ends e = EndsOf(curve);
    EXPECT_LT(Orvo::Math::Distance(&e.start.x, &start.x), kExact) << e.start.x << " " << e.start.y << " " << e.start.z;
    EXPECT_LT(Orvo::Math::Distance(&e.end.x, &end.x), kExact) << e.end.x << " " << e.end.y << " " << e.end.z;
}

struct Trim {
    int status = -99;
    tag_t results[4] = {9, 9, 9, 9};
};

class CurveTrim : public testsupport::LibraryPartTest {
protected:
    void TearDown() override {
        DSS_VIEW_close_all();
        LibraryPartTest::TearDown();
    }
    tag_t Line(Point3 a, Point3 b) {
        const double ends[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    // An arc of the XY plane about (cx, cy).
    tag_t Arc(double a0, double a1, double cx, double cy, double r) {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        const double data[6] = {a0, a1, cx, cy, 0, r};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, testsupport::NewMatrix(part, x, y), &arc);
        return arc;
    }
    // A cubic from (0, 0) to (10, 0) bulging towards +y.
    tag_t Bent() {
        testsupport::Curve record(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                                   {{0, 0, 0}, {3, 3, 0}, {7, 3, 0}, {10, 0, 0}}));
        tag_t curve = NULL_TAG;
        EXPECT_EQ(k0990c(record.get(), &curve), 0);
        return curve;
    }
    // Trims with the picks in the active view's coordinates (the identity unless
    // a test opens a view).
    Trim Run(tag_t curve, Point3 pick, std::vector<tag_t> boundaries, std::vector<int> fixed = {1, 1},
             int option1 = 0) {
        Trim t;
        CURVE_INFO* info = curve_info_initialize(curve);
        CRVTRM_boundary_s b[2] = {};
        for (std::size_t i = 0; i < boundaries.size(); ++i) {
            b[i].handle = curve_info_initialize(boundaries[i]);
            b[i].tag = boundaries[i];
            b[i].fixed = fixed[i];
        }
        crvtrm(info, &pick.x, curve, static_cast<int>(boundaries.size()), b, option1, 0, t.results, &t.status);
        curve_info_free(&info);
        for (auto& boundary : b) curve_info_free(&boundary.handle);
        return t;
    }
};

TEST_F(CurveTrim, LinePicksChooseThePieceBetweenCrossings) {
    struct Case {
        const char* name;
        Point3 pick;
        int boundaries;  // 1: the circle about (5, 0) of radius 2; 2: the lines x = 3 and x = 7
        Point3 keptStart, keptEnd;
        bool piece;
        Point3 pieceStart, pieceEnd;
    };
    const Case cases[] = {
        {"interior piece goes, the rest splits", {5, 0.5, 0}, 2, {0, 0, 0}, {3, 0, 0}, true, {7, 0, 0}, {10, 0, 0}},
        {"end piece goes", {1, 0, 0}, 2, {3, 0, 0}, {10, 0, 0}, false, {}, {}},
        {"one boundary: cut at the nearer crossing, picked side goes",
         {4, 0, 0},
         1,
         {0, 0, 0},
         {3, 0, 0},
         false,
         {},
         {}},
        {"one boundary: the other crossing is nearer", {6.5, 0, 0}, 1, {7, 0, 0}, {10, 0, 0}, false, {}, {}},
        {"one boundary: pick beyond the crossings", {9, 0, 0}, 1, {0, 0, 0}, {7, 0, 0}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t curve = Line({0, 0, 0}, {10, 0, 0});
        std::vector<tag_t> boundaries;
        if (c.boundaries == 2)
            boundaries = {Line({3, -1, 0}, {3, 1, 0}), Line({7, -1, 0}, {7, 1, 0})};
        else
            boundaries = {Arc(0, Orvo::Math::kTwoPi, 5, 0, 2)};
        const Trim t = Run(curve, c.pick, boundaries);
        EXPECT_EQ(t.status, CRVTRM_CURVE);
        EXPECT_EQ(t.results[0], curve);
        EXPECT_EQ(t.results[1], NULL_TAG);
        EXPECT_EQ(t.results[2], NULL_TAG);
        ExpectEnds(curve, c.keptStart, c.keptEnd);
        if (c.piece) {
            ASSERT_NE(t.results[3], NULL_TAG);
            ExpectEnds(t.results[3], c.pieceStart, c.pieceEnd);
        } else {
            EXPECT_EQ(t.results[3], NULL_TAG);
        }
    }
}

TEST_F(CurveTrim, ArcsAndCirclesKeepTheirKind) {
    // An open half circle cut where the y axis meets it; the picked quarter goes.
    const tag_t arc = Arc(0, M_PI, 0, 0, 5);
    const tag_t axis = Line({0, 0, 0}, {0, 10, 0});
    Trim t = Run(arc, {3.5, 3.5, 0}, {axis});
    EXPECT_EQ(t.status, CRVTRM_CURVE);
    double data[6];
    ES_ask_data_of_arc(arc, data);
    EXPECT_NEAR(data[5], 5.0, kExact);
    ExpectEnds(arc, {0, 5, 0}, {-5, 0, 0});

    // A whole circle between the lines x = 3 and x = -3: a pick through the seam
    // leaves the left part, a pick on the left leaves one arc through the seam.
    const double c = 0.6 * 5, s = 0.8 * 5;
    for (const bool seamPiece : {true, false}) {
        SCOPED_TRACE(seamPiece ? "the piece through the seam goes" : "an interior piece goes");
        const tag_t circle = Arc(0, Orvo::Math::kTwoPi, 0, 0, 5);
        const tag_t right = Line({3, -10, 0}, {3, 10, 0});
        const tag_t left = Line({-3, -10, 0}, {-3, 10, 0});
        t = Run(circle, seamPiece ? Point3{5, 0, 0} : Point3{-5, 0, 0}, {right, left});
        EXPECT_EQ(t.status, CRVTRM_CURVE);
        EXPECT_EQ(t.results[3], NULL_TAG);
        ES_ask_data_of_arc(circle, data);
        if (seamPiece) {
            ExpectEnds(circle, {c, s, 0}, {c, -s, 0});
        } else {
            ExpectEnds(circle, {-c, -s, 0}, {-c, s, 0});
            // Through the seam: it holds the point at angle 0.
            EXPECT_NEAR(std::fmod(data[1] - data[0], Orvo::Math::kTwoPi), 2.0 * (M_PI - std::acos(0.6)), kExact);
        }
    }
}

TEST_F(CurveTrim, BCurveEndsOnTheBoundaryAndKeepsItsShape) {
    const tag_t curve = Bent();
    EVC_scoped_curve old(EVC_initialize(curve));
    const tag_t boundary = Line({5, -10, 0}, {5, 10, 0});
    const Trim t = Run(curve, {2, 1, 0}, {boundary});
    ASSERT_EQ(t.status, CRVTRM_CURVE);
    const Ends e = EndsOf(curve);
    // The cubic is symmetric about x = 5: the cut is at its top, 2.25 high.
    EXPECT_NEAR(e.start.x, 5.0, kExact);
    EXPECT_NEAR(e.start.y, 2.25, kExact);
    const double ten[3] = {10, 0, 0};
    EXPECT_LT(Orvo::Math::Distance(&e.end.x, ten), kExact);
    // Every point of the kept part lies on the old curve, right of the cut.
    for (int i = 0; i <= 20; ++i) {
        const Point3 p = testsupport::CurvePointAt(curve, i / 20.0);
        EXPECT_GE(p.x, 5.0 - kExact);
        double t0 = 0.0, foot[3];
        ASSERT_EQ(EVC_ask_closest_point(old.curve, &p.x, &t0, foot), 0);
        EXPECT_LT(Orvo::Math::Distance(&p.x, foot), kExact);
    }
}

// A wavy cubic crossing a circle several times: for a pick in every gap between
// crossings, the cut lies at the crossing OpenCASCADE's 2D intersector finds
// next to the pick (the nearer along the curve), and the pick's side is gone.
TEST_F(CurveTrim, CutsAtTheCrossingsOfAnIndependentIntersector) {
    const std::vector<double> knots = {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1};
    const std::vector<Point3> poles = {{0, 0, 0}, {1, 6, 0}, {2, -6, 0}, {3, 6, 0}, {4, -6, 0}, {5, 0, 0}};
    const double centre[2] = {2.5, 0.3}, radius = 0.9;

    // The reference: the same curve and circle in OpenCASCADE's plane.
    testsupport::Curve record(testsupport::MakePolynomialCurve(4, knots, poles));
    TColgp_Array1OfPnt2d poles2d(1, static_cast<int>(poles.size()));
    for (std::size_t i = 0; i < poles.size(); ++i)
        poles2d.SetValue(static_cast<int>(i) + 1, gp_Pnt2d(poles[i].x, poles[i].y));
    const testsupport::FlatKnots flat = testsupport::Flatten(knots.data(), static_cast<int>(knots.size()));
    Handle(Geom2d_BSplineCurve) wave = new Geom2d_BSplineCurve(poles2d, flat.values, flat.mults, 3);
    Handle(Geom2d_Circle) circle = new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(centre[0], centre[1]), gp_Dir2d(1, 0)), radius);
    Geom2dAPI_InterCurveCurve inter(wave, circle, 1e-10);
    std::vector<double> crossings;
    for (int i = 1; i <= inter.Intersector().NbPoints(); ++i)
        crossings.push_back(inter.Intersector().Point(i).ParamOnFirst());
    std::sort(crossings.begin(), crossings.end());
    ASSERT_EQ(crossings.size(), 6u);
    Geom2dAdaptor_Curve adaptor(wave);
    auto at = [&](double u) { return Point3{wave->Value(u).X(), wave->Value(u).Y(), 0}; };

    std::vector<double> picks = {crossings.front() / 2, (crossings.back() + 1) / 2};
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        picks.push_back(crossings[i] + 0.2 * (crossings[i + 1] - crossings[i]));
        picks.push_back(crossings[i] + 0.8 * (crossings[i + 1] - crossings[i]));
    }
    for (const double u : picks) {
        SCOPED_TRACE(u);
        // The expected kept range: from the cut on, or up to it.
        const auto hi = std::upper_bound(crossings.begin(), crossings.end(), u);
        bool keepAfter = hi != crossings.end();
        double cut = keepAfter ? *hi : crossings.back();
        if (hi != crossings.begin() && hi != crossings.end()) {
            const double lo = *(hi - 1);
            keepAfter = GCPnts_AbscissaPoint::Length(adaptor, u, *hi) < GCPnts_AbscissaPoint::Length(adaptor, lo, u);
            cut = keepAfter ? *hi : lo;
        }
        testsupport::Curve copy(testsupport::MakePolynomialCurve(4, knots, poles));
        tag_t curve = NULL_TAG;
        ASSERT_EQ(k0990c(copy.get(), &curve), 0);
        const Trim t = Run(curve, at(u), {Arc(0, Orvo::Math::kTwoPi, centre[0], centre[1], radius)});
        ASSERT_EQ(t.status, CRVTRM_CURVE);
        if (keepAfter)
            ExpectEnds(curve, at(cut), at(1));
        else
            ExpectEnds(curve, at(0), at(cut));
    }
}

// Conics as the view shows them, each with its twin in OpenCASCADE's plane (the
// view's x and y), whose parameter is the same as the conic's own: an ellipse's
// angle, a parabola's and a hyperbola's y along the axis turned by `turn`.
class ConicTrim : public CurveTrim {
protected:
    // A conic of the kind (2 ellipse, 3 parabola, 4 hyperbola) about (cx, cy) in
    // the plane of rows x and y, its axis turned by `turn` in that plane; limits
    // as the conic services take them.
    tag_t Conic(int kind, double lo, double hi, double cx, double cy, double k1, double k2, double turn,
                const double x[3], const double y[3]) {
        const double values[13] = {lo, hi, 0, 0, 0, 0, 0, cx, cy, k1, k2, std::sin(turn), std::cos(turn)};
        tag_t conic = NULL_TAG;
        CONIC_create_in_part(part, kind, values, testsupport::NewMatrix(part, x, y), &conic);
        EXPECT_NE(conic, NULL_TAG);
        return conic;
    }
    static Handle(Geom2d_Curve) Twin(int kind, double cx, double cy, double k1, double k2, double turn) {
        const gp_Ax2d axis(gp_Pnt2d(cx, cy), gp_Dir2d(std::cos(turn), std::sin(turn)));
        if (kind == 2) return new Geom2d_Ellipse(axis, k1, k2);
        if (kind == 3) return new Geom2d_Parabola(axis, k1);
        return new Geom2d_Hyperbola(axis, k1, k2);
    }
    static Handle(Geom2d_Curve) Segment(double x0, double y0, double x1, double y1) {
        const double length = std::hypot(x1 - x0, y1 - y0);
        return new Geom2d_TrimmedCurve(new Geom2d_Line(gp_Pnt2d(x0, y0), gp_Dir2d(x1 - x0, y1 - y0)), 0, length);
    }
    // The parameters on the conic where it crosses the boundaries, ascending.
    static std::vector<double> Crossings(const Handle(Geom2d_Curve) & conic,
                                         std::vector<Handle(Geom2d_Curve)> boundaries) {
        std::vector<double> all;
        for (const auto& b : boundaries) {
            Geom2dAPI_InterCurveCurve inter(conic, b, 1e-10);
            for (int i = 1; i <= inter.Intersector().NbPoints(); ++i)
                all.push_back(inter.Intersector().Point(i).ParamOnFirst());
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    // The conic's ends as the view shows them (x, y of the view's rows).
    static void ExpectSeenEnds(tag_t curve, const double view[9], const gp_Pnt2d& a, const gp_Pnt2d& b) {
        const Ends e = EndsOf(curve);
        const auto seen = [&](const Point3& p, int row) {
            return view[3 * row] * p.x + view[3 * row + 1] * p.y + view[3 * row + 2] * p.z;
        };
        const gp_Pnt2d s(seen(e.start, 0), seen(e.start, 1)), f(seen(e.end, 0), seen(e.end, 1));
        EXPECT_LT(s.Distance(a), kExact) << s.X() << " " << s.Y() << " for " << a.X() << " " << a.Y();
        EXPECT_LT(f.Distance(b), kExact) << f.X() << " " << f.Y() << " for " << b.X() << " " << b.Y();
    }
    static double Length(tag_t curve) {
        EVC_scoped_curve c(EVC_initialize(curve));
        double range[2];
        evcrvp(c.curve, range);
        return ev_crv_length(c.curve, range, 0.0);
    }
    static int Subtype(tag_t curve) { return RM_ask_entity_subtype(curve); }
};

// A whole ellipse (semi-axes 5 and 3 about (1, 0.5), turned by 30 degrees)
// between the lines x = 2 and x = -2, seen from the front: it lies in the XZ
// plane and the lines 5 behind it, so they cross only in the view. Every piece
// between crossings is picked in turn; the rest stays one ellipse on the same
// carrier, from the crossing after the piece round to the one before it
// (past the seam where it lies between them), as long as OpenCASCADE measures it.
TEST_F(ConicTrim, EllipseKeepsOneArcOfItsCarrierBetweenCrossings) {
    const double turn = M_PI / 6, k1 = 5, k2 = 3, cx = 1, cy = 0.5;
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // rows X, Y, Z of the view
    VIEW_base* view = DSS_VIEW_open("front");
    view->SetMatrix(front);
    const Handle(Geom2d_Curve) twin = Twin(2, cx, cy, k1, k2, turn);
    const std::vector<double> u = Crossings(twin, {Segment(2, -10, 2, 10), Segment(-2, -10, -2, 10)});
    ASSERT_EQ(u.size(), 4u);
    Geom2dAdaptor_Curve adaptor(twin);
    const auto length = [&](double a, double b) { return GCPnts_AbscissaPoint::Length(adaptor, a, b, 1e-12); };
    for (std::size_t i = 0; i < 4; ++i) {
        // The piece (u[i], u[i + 1]) goes, the last one through the seam.
        const double from = u[i], to = i + 1 < 4 ? u[i + 1] : u[0] + 2 * M_PI;
        SCOPED_TRACE(from);
        const double pickAt = 0.5 * (from + to);
        const tag_t ellipse = Conic(2, 0, 2 * M_PI, cx, cy, k1, k2, turn, front, front + 3);
        const tag_t right = Line({2, 5, -10}, {2, 5, 10}), left = Line({-2, 5, -10}, {-2, 5, 10});
        const gp_Pnt2d pick = twin->Value(pickAt);
        const Trim t = Run(ellipse, {pick.X(), pick.Y(), 0}, {right, left});
        ASSERT_EQ(t.status, CRVTRM_CURVE);
        EXPECT_EQ(t.results[3], NULL_TAG);
        EXPECT_EQ(Subtype(ellipse), 2);
        ExpectSeenEnds(ellipse, front, twin->Value(to), twin->Value(from));
        // What is kept runs from `to` round to `from`.
        const double kept = to > 2 * M_PI ? length(to - 2 * M_PI, from) : length(to, 2 * M_PI) + length(0, from);
        EXPECT_NEAR(Length(ellipse), kept, 1e-7);
        double values[13];
        es0610(&ellipse, values);
        EXPECT_NEAR(values[9], k1, kExact);
        EXPECT_NEAR(values[10], k2, kExact);
        OM_check_control_s control;
        EXPECT_EQ(CONIC_check_entity(ellipse, &control, nullptr), 0)
            << (control.messages.empty() ? "" : control.messages[0]);
    }
}

// An open parabola (focal length 1, axis along (1, 1)/sqrt 2, y from -6 to 6)
// and a hyperbola (semi-axes 2 and 1, y from -3 to 3) in the top view. Two
// boundaries around the vertex remove the middle and leave a new piece; one
// boundary (a circle) cuts at the crossing nearer the pick and the picked side
// goes. The ends are OpenCASCADE's crossings; the pieces stay of their kind.
TEST_F(ConicTrim, ParabolaAndHyperbolaAreCutAtTheCrossingsNextToThePick) {
    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double turn = M_PI / 4;
    const Handle(Geom2d_Curve) parabola = Twin(3, 0, 0, 1, 0, turn);
    const std::vector<double> pu = Crossings(parabola, {Segment(-5, 8, 8, -5), Segment(-10, 5, 10, 5)});
    ASSERT_EQ(pu.size(), 3u);  // the line x + y = 3 twice, y = 5 once
    const tag_t p = Conic(3, -6, 6, 0, 0, 1, 0, turn, top, top + 3);
    const tag_t chord = Line({-5, 8, 0}, {8, -5, 0}), level = Line({-10, 5, 0}, {10, 5, 0});
    const gp_Pnt2d vertex = parabola->Value(0.1);
    Trim t = Run(p, {vertex.X(), vertex.Y(), 0}, {chord, level});
    ASSERT_EQ(t.status, CRVTRM_CURVE);
    ASSERT_NE(t.results[3], NULL_TAG);
    EXPECT_EQ(Subtype(p), 3);
    EXPECT_EQ(Subtype(t.results[3]), 3);
    ExpectSeenEnds(p, top, parabola->Value(-6), parabola->Value(pu[0]));
    ExpectSeenEnds(t.results[3], top, parabola->Value(pu[1]), parabola->Value(6));

    const Handle(Geom2d_Curve) hyperbola = Twin(4, 0, 0, 2, 1, 0);
    const Handle(Geom2d_Curve) circle = new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(3, 0), gp_Dir2d(1, 0)), 1.5);
    const std::vector<double> hu = Crossings(hyperbola, {circle});
    ASSERT_EQ(hu.size(), 2u);
    const tag_t h = Conic(4, -3, 3, 0, 0, 2, 1, 0, top, top + 3);
    // Picked just above the vertex: the upper crossing is nearer, the part below it goes.
    const gp_Pnt2d above = hyperbola->Value(0.2 * hu[1]);
    t = Run(h, {above.X(), above.Y(), 0}, {Arc(0, 2 * M_PI, 3, 0, 1.5)});
    ASSERT_EQ(t.status, CRVTRM_CURVE);
    EXPECT_EQ(t.results[3], NULL_TAG);
    EXPECT_EQ(Subtype(h), 4);
    ExpectSeenEnds(h, top, hyperbola->Value(hu[1]), hyperbola->Value(std::asinh(3.0)));
}

TEST_F(CurveTrim, CrossingsAreThoseTheViewShows) {
    // The boundary lies 5 above the curve: from the top they cross, from the
    // front (looking along y) the boundary is seen end on and meets nothing.
    const tag_t curve = Line({0, 0, 0}, {10, 0, 0});
    const tag_t boundary = Line({3, -1, 5}, {3, 1, 5});
    Trim t = Run(curve, {1, 0, 0}, {boundary});
    EXPECT_EQ(t.status, CRVTRM_CURVE);
    ExpectEnds(curve, {3, 0, 0}, {10, 0, 0});

    VIEW_base* view = DSS_VIEW_open("front");
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // rows X, Y, Z of the view
    view->SetMatrix(front);
    const tag_t other = Line({0, 0, 0}, {10, 0, 0});
    t = Run(other, {1, 0, 0}, {boundary});
    EXPECT_EQ(t.status, CRVTRM_NO_CROSSING);
    ExpectEnds(other, {0, 0, 0}, {10, 0, 0});
}

TEST_F(CurveTrim, BoundaryThatMayChangeIsExtendedToTheCurve) {
    // The boundary line stops short of the curve; fixed, it meets nothing.
    const tag_t curve = Line({0, 0, 0}, {10, 0, 0});
    const tag_t shortLine = Line({3, 1, 0}, {3, 2, 0});
    Trim t = Run(curve, {1, 0, 0}, {shortLine}, {1});
    EXPECT_EQ(t.status, CRVTRM_NO_CROSSING);
    ExpectEnds(shortLine, {3, 1, 0}, {3, 2, 0});

    // A smart boundary is not extended either: its definition keeps its extent.
    const tag_t smartShort = Line({3, 1, 0}, {3, 2, 0});
    testsupport::MakeSmart(smartShort);
    t = Run(curve, {1, 0, 0}, {smartShort}, {0});
    EXPECT_EQ(t.status, CRVTRM_NO_CROSSING);
    ExpectEnds(smartShort, {3, 1, 0}, {3, 2, 0});

    t = Run(curve, {1, 0, 0}, {shortLine}, {0});
    EXPECT_EQ(t.status, CRVTRM_CURVE_AND_BOUNDARY_1);
    EXPECT_EQ(t.results[1], shortLine);
    ExpectEnds(curve, {3, 0, 0}, {10, 0, 0});
    ExpectEnds(shortLine, {3, 0, 0}, {3, 2, 0});

    // An arc boundary goes round its circle from the nearer end; the second
    // boundary reaches the curve and stays.
    const tag_t other = Line({0, 0, 0}, {10, 0, 0});
    const tag_t quarter = Arc(M_PI / 4, M_PI / 2, 5, 0, 2);  // from (5+sqrt2, sqrt2) to (5, 2)
    const tag_t right = Line({8, -1, 0}, {8, 1, 0});
    t = Run(other, {7.5, 0, 0}, {quarter, right}, {0, 0});
    EXPECT_EQ(t.status, CRVTRM_CURVE_AND_BOUNDARY_1);
    ExpectEnds(other, {0, 0, 0}, {7, 0, 0});
    ASSERT_NE(t.results[3], NULL_TAG);
    ExpectEnds(t.results[3], {8, 0, 0}, {10, 0, 0});
    ExpectEnds(quarter, {7, 0, 0}, {5, 2, 0});
    ExpectEnds(right, {8, -1, 0}, {8, 1, 0});
}

TEST_F(CurveTrim, FailuresChangeNothing) {
    const tag_t curve = Line({0, 0, 0}, {10, 0, 0});
    const tag_t b = Line({3, -1, 0}, {3, 1, 0});
    const tag_t far = Line({30, -1, 0}, {30, 1, 0});
    const tag_t smart = Line({0, 0, 0}, {10, 0, 0});
    testsupport::MakeSmart(smart);
    struct Case {
        const char* name;
        tag_t curve;
        std::vector<tag_t> boundaries;
        int option1;
        int status;
    };
    const Case cases[] = {
        {"no crossing", curve, {far}, 0, CRVTRM_NO_CROSSING},
        {"boundary that is no curve", curve, {NULL_TAG}, 0, CRVTRM_NO_BOUNDARY},
        {"a smart curve", smart, {b}, 0, CRVTRM_REFUSED},
        {"an option that is not defined", curve, {b}, 1, CRVTRM_BAD_INPUT},
        {"three boundaries", curve, {b, b, b}, 0, CRVTRM_BAD_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<tag_t> given = c.boundaries;
        const int n = static_cast<int>(given.size());
        given.resize(2);
        Trim t;
        CURVE_INFO* info = curve_info_initialize(c.curve);
        CRVTRM_boundary_s bs[2] = {};
        for (int i = 0; i < 2; ++i) {
            bs[i].handle = given[i] != NULL_TAG ? curve_info_initialize(given[i]) : nullptr;
            bs[i].tag = given[i];
            bs[i].fixed = 1;
        }
        const double pick[3] = {1, 0, 0};
        crvtrm(info, pick, c.curve, n, bs, c.option1, 0, t.results, &t.status);
        curve_info_free(&info);
        for (auto& boundary : bs) curve_info_free(&boundary.handle);
        EXPECT_EQ(t.status, c.status);
        for (tag_t r : t.results) EXPECT_EQ(r, NULL_TAG);
        ExpectEnds(c.curve, {0, 0, 0}, {10, 0, 0});
    }
    Trim t;
    const double nanPick[3] = {testsupport::kNaN, 0, 0};
    CURVE_INFO* info = curve_info_initialize(curve);
    CRVTRM_boundary_s bs[2] = {};
    bs[0].handle = curve_info_initialize(b);
    bs[0].tag = b;
    crvtrm(info, nanPick, curve, 1, bs, 0, 0, t.results, &t.status);
    EXPECT_EQ(t.status, CRVTRM_BAD_INPUT);
    curve_info_free(&info);
    curve_info_free(&bs[0].handle);
}


// Kernel edges: the edge stays as it is and the trimmed curve is a new curve
// along its kept piece. Each edge is a body's edge in a millimetre part (the
// kernel in metres) with its twin in OpenCASCADE's plane of the view: a block's
// straight edge between two lines, a turned cylinder's top circle with every
// piece between four crossings picked in turn (the rest stays one arc through
// the seam), and a sheet's cubic edge seen from the front against one line.
class EdgeTrim : public ConicTrim {
protected:
    // The host tag of a kernel edge of the body, now an entity of the part.
    tag_t EdgeEntity(int body, int edge) {
        PX_create_body_entities(part, body);
        return pxlook(edge);
    }
    static Ends EvaluatorEnds(tag_t curve) {
        EVC_scoped_curve c(EVC_initialize(curve));
        Ends e{};
        double range[2];
        evcrvp(c.curve, range);
        EXPECT_EQ(evcrve(c.curve, 0, range[0], &e.start.x), 0);
        EXPECT_EQ(evcrve(c.curve, 0, range[1], &e.end.x), 0);
        return e;
    }
    // The curve's ends are a and b (in either order) as the view shows them.
    static void ExpectSeenEndsEitherWay(tag_t curve, const double view[9], const gp_Pnt2d& a, const gp_Pnt2d& b) {
        const Ends e = EndsOf(curve);
        const auto seen = [&](const Point3& p) {
            return gp_Pnt2d(view[0] * p.x + view[1] * p.y + view[2] * p.z, view[3] * p.x + view[4] * p.y + view[5] * p.z);
        };
        const gp_Pnt2d s = seen(e.start), f = seen(e.end);
        const bool along = s.Distance(a) < kExact && f.Distance(b) < kExact;
        const bool against = s.Distance(b) < kExact && f.Distance(a) < kExact;
        EXPECT_TRUE(along || against) << s.X() << " " << s.Y() << " / " << f.X() << " " << f.Y() << " for " << a.X()
                                      << " " << a.Y() << " / " << b.X() << " " << b.Y();
    }
    void ExpectEdgeUnchanged(tag_t edge, const Ends& before) {
        const Ends after = EvaluatorEnds(edge);
        EXPECT_EQ(Orvo::Math::Distance(&before.start.x, &after.start.x), 0.0);
        EXPECT_EQ(Orvo::Math::Distance(&before.end.x, &after.end.x), 0.0);
        EXPECT_TRUE(RM_is_entity(edge));
    }
};

TEST_F(EdgeTrim, StraightEdgeGivesANewLineAndPiece) {
    const int body = testsupport::SolidBlockMm(10);
    int along = 0;  // the edge on the X axis
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s box = testsupport::BoxOf(e);
        if (box.coord[1] < 1e-9 && box.coord[4] < 1e-9 && box.coord[2] < 1e-9 && box.coord[5] < 1e-9) along = e;
    }
    ASSERT_NE(along, 0);
    const tag_t edge = EdgeEntity(body, along);
    const Ends before = EvaluatorEnds(edge);
    const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
    const Trim t = Run(edge, {5, 0, 0}, {Line({3, -1, 0}, {3, 1, 0}), Line({7, -1, 0}, {7, 1, 0})});
    ASSERT_EQ(t.status, CRVTRM_CURVE);
    ASSERT_NE(t.results[0], edge);
    ASSERT_NE(t.results[3], NULL_TAG);
    EXPECT_EQ(RM_ask_entity_type(t.results[0]), ES_LINE_TYPE);
    // The copy runs as the kernel line does, either way along the edge.
    const gp_Pnt2d o(0, 0), a(3, 0), b7(7, 0), f(10, 0);
    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const bool forward = EndsOf(t.results[0]).start.x < 5;
    ExpectSeenEndsEitherWay(t.results[0], top, forward ? o : f, forward ? a : b7);
    ExpectSeenEndsEitherWay(t.results[3], top, forward ? b7 : a, forward ? f : o);
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines + 2 + 2);  // two boundaries, two pieces
    ExpectEdgeUnchanged(edge, before);

    // A line trimmed against the edge as its boundary; an edge is never extended.
    const tag_t cross = Line({5, -5, 0}, {5, 5, 0});
    Trim b = Run(cross, {5, -3, 0}, {edge}, {0});
    EXPECT_EQ(b.status, CRVTRM_CURVE);
    ExpectEnds(cross, {5, 0, 0}, {5, 5, 0});
    const tag_t shortOne = Line({5, 2, 0}, {5, 5, 0});
    b = Run(shortOne, {5, 3, 0}, {edge}, {0});
    EXPECT_EQ(b.status, CRVTRM_NO_CROSSING);
    ExpectEdgeUnchanged(edge, before);

    // A trim that finds nothing leaves no copy behind.
    const int linesBefore = testsupport::CountOfType(part, ES_LINE_TYPE);
    const Trim none = Run(edge, {5, 0, 0}, {Line({30, -1, 0}, {30, 1, 0})});
    EXPECT_EQ(none.status, CRVTRM_NO_CROSSING);
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), linesBefore + 1);  // the boundary only
}

TEST_F(EdgeTrim, CircularEdgeKeepsOneArcBetweenCrossings) {
    const double turn = 0.7, radius = 5;
    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const Handle(Geom2d_Curve) twin =
        new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(0, 0), gp_Dir2d(std::cos(turn), std::sin(turn))), radius);
    const std::vector<double> u = Crossings(twin, {Segment(2, -10, 2, 10),
                                                              Segment(-2, -10, -2, 10)});
    ASSERT_EQ(u.size(), 4u);
    Geom2dAdaptor_Curve adaptor(twin);
    for (std::size_t i = 0; i < 4; ++i) {
        const double from = u[i], to = i + 1 < 4 ? u[i + 1] : u[0] + 2 * M_PI;
        SCOPED_TRACE(from);
        const int body = testsupport::TurnedCylinder(radius * 1e-3, 10e-3, turn);
        const tag_t edge = EdgeEntity(body, testsupport::TopCircleOf(body));
        const Ends before = EvaluatorEnds(edge);
        const gp_Pnt2d pick = twin->Value(0.5 * (from + to));
        const Trim t = Run(edge, {pick.X(), pick.Y(), 10}, {Line({2, -10, 10}, {2, 10, 10}),
                                                              Line({-2, -10, 10}, {-2, 10, 10})});
        ASSERT_EQ(t.status, CRVTRM_CURVE);
        EXPECT_EQ(t.results[3], NULL_TAG);
        ASSERT_NE(t.results[0], edge);
        EXPECT_EQ(RM_ask_entity_type(t.results[0]), ES_ARC_TYPE);
        ExpectSeenEndsEitherWay(t.results[0], top, twin->Value(to), twin->Value(from));
        const double kept = to > 2 * M_PI
                                ? GCPnts_AbscissaPoint::Length(adaptor, to - 2 * M_PI, from, 1e-12)
                                : GCPnts_AbscissaPoint::Length(adaptor, to, 2 * M_PI, 1e-12) +
                                      GCPnts_AbscissaPoint::Length(adaptor, 0, from, 1e-12);
        EXPECT_NEAR(Length(t.results[0]), kept, 1e-9);
        ExpectEdgeUnchanged(edge, before);
    }
}

TEST_F(EdgeTrim, CubicEdgeIsCutWhereTheViewShowsTheCrossing) {
    // The sheet's edge along y = 0: a cubic Bezier with poles (0, -2), (10/3, 0),
    // (20/3, 2), (10, -2) in (x, z), millimetres.
    const int sheet = testsupport::BSplineSheet(0.01);
    int front = 0;
    for (int e : testsupport::EdgesOf(sheet)) {
        const TK_BOX_s box = testsupport::BoxOf(e);
        if (box.coord[4] < 1e-6 && box.coord[3] > 0.005) front = e;  // boxes are padded by 1e-7
    }
    ASSERT_NE(front, 0);
    TColgp_Array1OfPnt2d poles(1, 4);
    poles.SetValue(1, gp_Pnt2d(0, -2));
    poles.SetValue(2, gp_Pnt2d(10.0 / 3, 0));
    poles.SetValue(3, gp_Pnt2d(20.0 / 3, 2));
    poles.SetValue(4, gp_Pnt2d(10, -2));
    const Handle(Geom2d_Curve) twin = new Geom2d_BezierCurve(poles);
    const std::vector<double> u = Crossings(twin, {Segment(5, -10, 5, 10)});
    ASSERT_EQ(u.size(), 1u);

    const double frontView[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    DSS_VIEW_open("front")->SetMatrix(frontView);
    const tag_t edge = EdgeEntity(sheet, front);
    const Ends before = EvaluatorEnds(edge);
    // The boundary stands 5 behind the edge: they cross in the view only.
    const gp_Pnt2d pick = twin->Value(0.2);
    const Trim t = Run(edge, {pick.X(), pick.Y(), 0}, {Line({5, 5, -10}, {5, 5, 10})});
    ASSERT_EQ(t.status, CRVTRM_CURVE);
    ASSERT_NE(t.results[0], edge);
    EXPECT_EQ(t.results[3], NULL_TAG);
    ExpectSeenEndsEitherWay(t.results[0], frontView, twin->Value(u[0]), twin->Value(1));
    // The edge lies in y = 0, so its length is its image's.
    Geom2dAdaptor_Curve adaptor(twin);
    EXPECT_NEAR(Length(t.results[0]), GCPnts_AbscissaPoint::Length(adaptor, u[0], 1, 1e-12), 1e-7);
    ExpectEdgeUnchanged(edge, before);
}

// An occurrence is trimmed in its prototype: a line of the part seen in an
// assembly turned a quarter about Z and moved, cut against a short line of the
// same part (its occurrence extended in the prototype) and a line of the
// assembly. The results are occurrences; the new piece is made in the part.
TEST_F(CurveTrim, OccurrenceIsTrimmedInItsPrototype) {
    const tag_t curve = Line({0, 0, 0}, {10, 0, 0});
    const tag_t shortLine = Line({4, 1, 0}, {4, 2, 0});
    const tag_t assembly = testsupport::NewPart("trim_occurrence_assembly");
    // p -> (5 - y, x, z)
    const double turn[16] = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly, part, turn, "child");
    const tag_t curveOcc = OCC_establish_occurrence(partOcc, curve);
    const tag_t shortOcc = OCC_establish_occurrence(partOcc, shortLine);
    CONTEXT_set_work_part(assembly);
    const double ends[6] = {0, 7, 0, 10, 7, 0};
    tag_t level = NULL_TAG;
    ES_create_line_in_part(assembly, ends, &level);
    const int partLines = testsupport::CountOfType(part, ES_LINE_TYPE);
    const int assemblyLines = testsupport::CountOfType(assembly, ES_LINE_TYPE);

    // In the assembly the curve runs from (5, 0) to (5, 10); the short line
    // from (4, 4) to (3, 4) is extended to (5, 4); y = 7 is fixed.
    const Trim t = Run(curveOcc, {5, 5, 0}, {shortOcc, level}, {0, 1});
    EXPECT_EQ(t.status, CRVTRM_CURVE_AND_BOUNDARY_1);
    EXPECT_EQ(t.results[0], curveOcc);
    EXPECT_EQ(t.results[1], shortOcc);
    ExpectEnds(curve, {0, 0, 0}, {4, 0, 0});
    ExpectEnds(curveOcc, {5, 0, 0}, {5, 4, 0});
    ExpectEnds(shortLine, {4, 0, 0}, {4, 2, 0});
    ASSERT_NE(t.results[3], NULL_TAG);
    ASSERT_TRUE(OCC_is_entity_occurrence(t.results[3]));
    EXPECT_EQ(OCC_ask_part_occurrence(t.results[3]), partOcc);
    const tag_t piece = OCC_ask_prototype_of_occ(t.results[3]);
    EXPECT_EQ(RM_ask_rm_part_of_entity(piece), part);
    ExpectEnds(piece, {7, 0, 0}, {10, 0, 0});
    ExpectEnds(t.results[3], {5, 7, 0}, {5, 10, 0});
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), partLines + 1);
    EXPECT_EQ(testsupport::CountOfType(assembly, ES_LINE_TYPE), assemblyLines);
    EXPECT_EQ(CONTEXT_ask_work_part(), assembly);

    // An arc of the part, seen through the same transform: its prototype keeps
    // its circle and takes the angles between the crossings.
    const tag_t arc = Arc(0, M_PI, 0, 0, 3);  // in the assembly about (5, 0), from (5, 3) to (5, -3)
    const tag_t arcOcc = OCC_establish_occurrence(partOcc, arc);
    const double across[6] = {0, 0, 0, 10, 0, 0};
    tag_t xAxis = NULL_TAG;
    ES_create_line_in_part(assembly, across, &xAxis);
    const Trim a = Run(arcOcc, {5 - 3 * std::cos(M_PI / 4), 3 * std::sin(M_PI / 4), 0}, {xAxis});
    EXPECT_EQ(a.status, CRVTRM_CURVE);
    double data[6];
    ES_ask_data_of_arc(arc, data);
    EXPECT_NEAR(data[5], 3.0, kExact);
    // The crossing is the arc's middle (2, 0) in the assembly; the picked quarter goes.
    ExpectEnds(arc, {0, 3, 0}, {-3, 0, 0});
    ExpectEnds(arcOcc, {2, 0, 0}, {5, -3, 0});

    // An occurrence of a block's edge on the part's X axis: the new curves are
    // made in the part along the edge's kept pieces and answered as occurrences.
    const int body = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, body);
    tag_t edge = NULL_TAG;
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s box = testsupport::BoxOf(e);
        if (box.coord[4] < 1e-6 && box.coord[5] < 1e-6) edge = pxlook(e);
    }
    ASSERT_NE(edge, NULL_TAG);
    const tag_t edgeOcc = OCC_establish_occurrence(partOcc, edge);
    const double low[6] = {0, 2, 0, 10, 2, 0};
    tag_t atTwo = NULL_TAG;
    ES_create_line_in_part(assembly, low, &atTwo);
    const int linesBefore = testsupport::CountOfType(part, ES_LINE_TYPE);
    const Trim e = Run(edgeOcc, {5, 5, 0}, {atTwo, level});
    ASSERT_EQ(e.status, CRVTRM_CURVE);
    ASSERT_TRUE(OCC_is_entity_occurrence(e.results[0]));
    ASSERT_TRUE(OCC_is_entity_occurrence(e.results[3]));
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), linesBefore + 2);
    // The pieces (0, 0)-(2, 0) and (7, 0)-(10, 0) of the part, either way round.
    std::vector<std::pair<double, double>> spans;
    for (const tag_t r : {e.results[0], e.results[3]}) {
        const Ends inPart = EndsOf(OCC_ask_prototype_of_occ(r));
        EXPECT_NEAR(inPart.start.y, 0.0, kExact);
        EXPECT_NEAR(inPart.end.y, 0.0, kExact);
        spans.emplace_back(std::min(inPart.start.x, inPart.end.x), std::max(inPart.start.x, inPart.end.x));
    }
    std::sort(spans.begin(), spans.end());
    EXPECT_NEAR(spans[0].first, 0.0, kExact);
    EXPECT_NEAR(spans[0].second, 2.0, kExact);
    EXPECT_NEAR(spans[1].first, 7.0, kExact);
    EXPECT_NEAR(spans[1].second, 10.0, kExact);
    CONTEXT_set_work_part(part);
    PART_close(assembly);
}
}  // namespace
