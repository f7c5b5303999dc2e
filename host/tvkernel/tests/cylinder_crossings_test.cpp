// Where B-spline curves meet a cylinder (TK_SURF_intersect_curve), against
// OpenCASCADE's GeomAPI_IntCS run on millimetre copies of the same geometry
// built here from the same numbers: waves crossing many times, crossings near
// the seam, a rational arc, a crossing on a knot, tangential and grazing lines,
// and a curve lying on the cylinder.
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using testsupport::Frame;

namespace {

constexpr double kRadius = 0.02;  // metres
// Crossings of ours and the reference within this (m) are one crossing.
constexpr double kSame = 1e-9;

struct Spline {
    int degree;
    std::vector<double> poles;  // x, y, z (and w when rational) per pole, metres
    std::vector<double> knots;  // distinct
    std::vector<int> mults;
    bool rational = false;
};

// An open uniform knot vector for n poles of the degree.
void Uniform(Spline& s, int n) {
    const int inner = n - s.degree - 1;
    s.knots.clear();
    s.mults.clear();
    for (int i = 0; i <= inner + 1; ++i) {
        s.knots.push_back(i);
        s.mults.push_back(i == 0 || i == inner + 1 ? s.degree + 1 : 1);
    }
}

int KernelCurve(Spline s) {
    const int dim = s.rational ? 4 : 3;
    if (s.rational)  // the kernel takes homogeneous vertices
        for (std::size_t i = 0; i < s.poles.size(); i += 4)
            for (int k = 0; k < 3; ++k) s.poles[i + k] *= s.poles[i + 3];
    TK_BCURVE_sf_s sf{s.degree,
                      static_cast<int>(s.poles.size()) / dim,
                      dim,
                      s.rational,
                      s.poles.data(),
                      static_cast<int>(s.knots.size()),
                      s.mults.data(),
                      s.knots.data(),
                      0,
                      0};
    int tag = 0;
    EXPECT_EQ(TK_BCURVE_create(&sf, &tag), TK_ERROR_no_errors);
    return tag;
}

// The same curve for OpenCASCADE, in millimetres.
Handle(Geom_BSplineCurve) Reference(const Spline& s) {
    const int dim = s.rational ? 4 : 3, n = static_cast<int>(s.poles.size()) / dim;
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int i = 0; i < n; ++i) {
        const double* q = &s.poles[dim * i];
        poles(i + 1) = gp_Pnt(1000 * q[0], 1000 * q[1], 1000 * q[2]);
        weights(i + 1) = s.rational ? q[3] : 1.0;
    }
    TColStd_Array1OfReal knots(1, static_cast<int>(s.knots.size()));
    TColStd_Array1OfInteger mults(1, static_cast<int>(s.mults.size()));
    for (std::size_t i = 0; i < s.knots.size(); ++i) knots(static_cast<int>(i) + 1) = s.knots[i];
    for (std::size_t i = 0; i < s.mults.size(); ++i) mults(static_cast<int>(i) + 1) = s.mults[i];
    return s.rational ? new Geom_BSplineCurve(poles, weights, knots, mults, s.degree)
                      : new Geom_BSplineCurve(poles, knots, mults, s.degree);
}

struct Found {
    std::vector<gp_Pnt> points;  // metres
    std::vector<double> ts;
    std::vector<TK_UV_s> uvs;
    std::vector<int> types;
};

Found Ours(int cylinder, int curve) {
    int n = 0;
    TK_VECTOR_s* vectors = nullptr;
    TK_UV_s* uvs = nullptr;
    double* ts = nullptr;
    int* types = nullptr;
    EXPECT_EQ(TK_SURF_intersect_curve(cylinder, curve, nullptr, &n, &vectors, &uvs, &ts, &types), TK_ERROR_no_errors);
    Found f;
    for (const TK_VECTOR_s& v : testsupport::TakeKernelArray(vectors, n))
        f.points.emplace_back(v.coord[0], v.coord[1], v.coord[2]);
    f.ts = testsupport::TakeKernelArray(ts, n);
    f.uvs = testsupport::TakeKernelArray(uvs, n);
    f.types = testsupport::TakeKernelArray(types, n);
    return f;
}

std::vector<gp_Pnt> Theirs(const Spline& s) {
    Handle(Geom_Surface)
        cylinder = new Geom_CylindricalSurface(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), 1000 * kRadius);
    GeomAPI_IntCS inter(Reference(s), cylinder);
    EXPECT_TRUE(inter.IsDone());
    std::vector<gp_Pnt> out;
    for (int i = 1; inter.IsDone() && i <= inter.NbPoints(); ++i) {
        const gp_Pnt p = inter.Point(i);
        out.emplace_back(p.X() / 1000, p.Y() / 1000, p.Z() / 1000);
    }
    return out;
}

bool Near(const gp_Pnt& p, const std::vector<gp_Pnt>& in) {
    for (const gp_Pnt& q : in)
        if (p.Distance(q) <= kSame) return true;
    return false;
}

// Ours and the reference's agree one to one; ours lie on the curve at their
// parameters and on the cylinder at their (u, v), to rounding.
void ExpectSameCrossings(int cylinder, const Spline& s, int expected) {
    const int curve = KernelCurve(s);
    const Found ours = Ours(cylinder, curve);
    const std::vector<gp_Pnt> theirs = Theirs(s);
    EXPECT_EQ(static_cast<int>(ours.points.size()), expected);
    EXPECT_EQ(theirs.size(), ours.points.size());
    for (const gp_Pnt& q : theirs) EXPECT_TRUE(Near(q, ours.points)) << q.X() << " " << q.Y() << " " << q.Z();
    for (std::size_t i = 0; i < ours.points.size(); ++i) {
        const gp_Pnt& p = ours.points[i];
        EXPECT_TRUE(Near(p, theirs)) << p.X() << " " << p.Y() << " " << p.Z();
        EXPECT_NEAR(std::hypot(p.X(), p.Y()), kRadius, 1e-15);
        if (i > 0) {
            EXPECT_LT(ours.ts[i - 1], ours.ts[i]);
        }
        TK_VECTOR_s on;
        ASSERT_EQ(TK_CURVE_eval(curve, ours.ts[i], 0, &on), TK_ERROR_no_errors);
        EXPECT_LT(p.Distance(gp_Pnt(on.coord[0], on.coord[1], on.coord[2])), 1e-15);
        ASSERT_EQ(TK_SURF_eval(cylinder, ours.uvs[i], 0, 0, &on), TK_ERROR_no_errors);
        EXPECT_LT(p.Distance(gp_Pnt(on.coord[0], on.coord[1], on.coord[2])), 1e-15);
    }
    TK_ENTITY_delete(1, &curve);
}

// A cubic wave along the axis swinging in and out of the radius by `swing` at
// the angle `angle`, over 13 poles.
Spline Wave(double angle, double swing, double inward = 0.0) {
    Spline s{3, {}, {}, {}};
    for (int k = 0; k <= 12; ++k) {
        const double r = kRadius - inward + (k % 2 ? swing : -swing);
        s.poles.insert(s.poles.end(), {r * std::cos(angle), r * std::sin(angle), 0.001 + 0.028 * k / 12});
    }
    Uniform(s, 13);
    return s;
}

// A cubic straight line through (x, y0, 0) to (x, y1, 0) over `spans` equal spans.
Spline StraightLine(double x, double y0, double y1, int spans) {
    Spline s{3, {}, {}, {}};
    const int n = spans + 3;
    // Poles of the arc-length parameterised line: Greville abscissae of the knots.
    Uniform(s, n);
    std::vector<double> flat;
    for (std::size_t i = 0; i < s.knots.size(); ++i) flat.insert(flat.end(), s.mults[i], s.knots[i]);
    for (int i = 0; i < n; ++i) {
        const double g = (flat[i + 1] + flat[i + 2] + flat[i + 3]) / 3 / spans;
        s.poles.insert(s.poles.end(), {x, y0 + g * (y1 - y0), 0.0});
    }
    return s;
}

class CylinderCrossings : public ::testing::Test {
protected:
    void SetUp() override {
        TK_CYL_sf_s sf{Frame(), kRadius};
        ASSERT_EQ(TK_CYL_create(&sf, &cylinder), TK_ERROR_no_errors);
    }
    void TearDown() override { TK_ENTITY_delete(1, &cylinder); }
    int cylinder = 0;
};

TEST_F(CylinderCrossings, AgreeWithOpenCascadeOnWavesSeamArcsAndKnots) {
    struct Case {
        std::string what;
        Spline curve;
        int crossings;
    };
    std::vector<Case> cases = {
        {"wave", Wave(0.7, 0.006), 12},
        {"shallow wave", Wave(1.1, 0.0004), 12},
        {"wave on the seam", Wave(0.0, 0.006), 12},
        {"wave just below the seam", Wave(-1e-9, 0.006), 12},
        {"wave mostly inside", Wave(2.0, 0.006, 0.0015), 8},
    };
    // Rational quadratic arcs of radius 30 mm about (35, 0) mm: a quarter from
    // outside the cylinder into it, and a half circle through it.
    {
        Spline arc{2, {}, {0, 1}, {3, 3}, true};
        const double c = 0.035, R = 0.03, h = std::sqrt(0.5);
        arc.poles = {c, R, 0.005, 1, c - R, R, 0.005, h, c - R, 0, 0.005, 1};
        cases.push_back({"rational quarter circle", arc, 1});
        arc.knots = {0, 1, 2};
        arc.mults = {3, 2, 3};
        arc.poles = {c, R, 0.005, 1, c - R, R, 0.005, h, c - R, 0, 0.005, 1, c - R, -R, 0.005, h, c, -R, 0.005, 1};
        cases.push_back({"rational half circle", arc, 2});
    }
    // A polyline whose middle vertex, a knot, lies on the cylinder.
    {
        Spline knee{1, {0, 0, 0, kRadius, 0, 0.01, 0.03, 0.001, 0.02}, {0, 1, 2}, {2, 1, 2}};
        cases.push_back({"crossing at a knot", knee, 1});
    }
    // One cubic span through the cylinder and out again, bowed: two crossings
    // far apart in the same span; and curves along the axis, on it and beside
    // it inside the radius, which never meet the cylinder.
    {
        Spline bow{3, {0.0, -0.04, 0.0, 0.01, -0.01, 0.01, 0.01, 0.01, 0.02, 0.0, 0.04, 0.03}, {0, 1}, {4, 4}};
        cases.push_back({"twice in one span", bow, 2});
        Spline axis{3, {0, 0, -0.01, 0, 0, 0.0, 0, 0, 0.02, 0, 0, 0.04}, {0, 1}, {4, 4}};
        cases.push_back({"on the axis", axis, 0});
        Spline beside{
            3, {0.005, 0.003, 0.0, 0.006, 0.003, 0.01, 0.005, 0.004, 0.02, 0.006, 0.003, 0.03}, {0, 1}, {4, 4}};
        cases.push_back({"along the axis inside", beside, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSameCrossings(cylinder, c.curve, c.crossings);
    }
}

// A line touching the cylinder meets it once, tangentially, wherever the touch
// falls along the curve (on a knot, inside a span); a line just outside it by
// less than the kernel's local tolerance touches too, one farther out misses;
// a line just inside crosses twice.
TEST_F(CylinderCrossings, TangentAndGrazingLines) {
    struct Case {
        std::string what;
        double x;
        int spans, crossings, type;
    };
    const Case cases[] = {
        {"touch on a knot", kRadius, 2, 1, TK_intersect_tangent},
        {"touch inside a span", kRadius, 3, 1, TK_intersect_tangent},
        {"touch in a span's first fifth", kRadius, 5, 1, TK_intersect_tangent},
        {"grazing outside within tolerance", kRadius + 1e-12, 3, 1, TK_intersect_tangent},
        {"grazing on a knot", kRadius + 1e-12, 2, 1, TK_intersect_tangent},
        {"missing outside", kRadius + 1e-7, 3, 0, 0},
        {"crossing just inside", kRadius - 1e-9, 3, 2, TK_intersect_simple},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Spline line = StraightLine(c.x, -0.05, 0.05, c.spans);
        const int curve = KernelCurve(line);
        const Found ours = Ours(cylinder, curve);
        ASSERT_EQ(static_cast<int>(ours.points.size()), c.crossings);
        for (std::size_t i = 0; i < ours.points.size(); ++i) {
            EXPECT_EQ(ours.types[i], c.type);
            EXPECT_NEAR(ours.points[i].X(), c.x, 1e-15);
        }
        const std::vector<gp_Pnt> theirs = Theirs(line);
        for (const gp_Pnt& q : theirs) EXPECT_TRUE(Near(q, ours.points)) << q.X() << " " << q.Y() << " " << q.Z();
        TK_ENTITY_delete(1, &curve);
    }
}

// Many random cubic waves about the radius, at angles all round (the seam
// included), some swinging just across it: our crossings are exactly the sign
// changes of the distance from the cylinder along the curve, sampled densely,
// and every crossing OpenCASCADE finds is among ours.
TEST_F(CylinderCrossings, RandomWavesAgreeWithSignChangesAndOpenCascade) {
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int total = 0;
    for (int trial = 0; trial < 200; ++trial) {
        Spline s{3, {}, {}, {}};
        const double angle = 2 * M_PI * unit(random), centre = kRadius + 0.002 * (unit(random) - 0.5);
        for (int k = 0; k <= 12; ++k) {
            const double r = centre + 0.004 * (unit(random) - 0.5);
            const double a = angle + 0.3 * (unit(random) - 0.5);
            s.poles.insert(s.poles.end(), {r * std::cos(a), r * std::sin(a), 0.03 * k / 12});
        }
        Uniform(s, 13);
        const int curve = KernelCurve(s);
        const Found ours = Ours(cylinder, curve);
        int changes = 0;
        double before = 0;
        for (int k = 0; k <= 100000; ++k) {
            TK_VECTOR_s p;
            TK_CURVE_eval(curve, 10.0 * k / 100000, 0, &p);
            const double d = std::hypot(p.coord[0], p.coord[1]) - kRadius;
            changes += k > 0 && (d > 0) != (before > 0);
            before = d;
        }
        EXPECT_EQ(static_cast<int>(ours.points.size()), changes) << "trial " << trial;
        for (const gp_Pnt& q : Theirs(s)) EXPECT_TRUE(Near(q, ours.points)) << "trial " << trial;
        total += changes;
        TK_ENTITY_delete(1, &curve);
    }
    EXPECT_GT(total, 200);
}

// A curve lying on the cylinder meets it everywhere: no points, as OpenCASCADE
// answers (it reports a segment, which is no crossing).
TEST_F(CylinderCrossings, CurveOnTheCylinderGivesWhatOpenCascadeGives) {
    Spline along{3, {kRadius, 0, 0, kRadius, 0, 0.01, kRadius, 0, 0.02, kRadius, 0, 0.03}, {0, 1}, {4, 4}};
    const int curve = KernelCurve(along);
    EXPECT_EQ(Ours(cylinder, curve).points.size(), Theirs(along).size());
    TK_ENTITY_delete(1, &curve);
}

}  // namespace
