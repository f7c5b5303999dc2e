// The trimming rule of crvtrm on curve entities: which piece a pick removes with
// one and with two boundaries, closed curves, crossings seen in the view,
// boundaries extended to meet the curve, the kinds and inputs refused, and the
// curve left as it was on every failure.
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Circle.hxx>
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
#include "curves/curve_list.h"
#include "docutools/bcurve_entities.h"
#include "docutools/crvtrm.h"
#include "numera/vector.h"
#include "show/views.h"
#include "testsupport/curve_part.h"
#include "testsupport/occ.h"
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

}  // namespace
