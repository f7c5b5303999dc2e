// Clipping of polylines and curves: fragments of polylines and their statuses,
// a polyline that touches the boundary on its way out, the root search on
// curves that give no value, curve pieces that end on the clip planes (also
// through a transform, checked against the circle's own crossings), the
// transforms refused, and curve entities clipped into pieces of their own part
// and layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "docu/es_layer.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "bedrock/error.h"
#include "entity/geometry_clip.h"
#include "points/point.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/records.h"

namespace Orvo::Geometry::Clip {
// The root search of the curve clipper, open to these tests.
struct ClipAccess {
    static void Refine(const Math::Vector3& normal, const Point3& planePoint, double t0, double t1,
                       CALC_CURVE_struct_s* curve, CurvePoint& out, int& status) {
        Clipper::RefineClipPoint(normal, planePoint, t0, t1, curve, out, status);
    }
    static void RefineEnds(const Math::Vector3& normal, const Point3& planePoint, CALC_CURVE_struct_s* curve,
                           Polyline& fragment, int& status) {
        Clipper::RefinePolyline(normal, planePoint, curve, fragment, status);
    }
    using RootState = Clipper::RootFinder_s;
    static void StartRoot(double a, double fa, double b, double fb, double valueTolerance, RootState& state) {
        Clipper::InitializeRootSolver(a, fa, b, fb, valueTolerance, state);
    }
    static int RootStep(RootState& state) { return Clipper::ExecuteRootSolverStep(state); }
    static void ClipAll(const ClipBounds& bounds, const std::vector<Polyline>& input, CALC_CURVE_struct_s* curve,
                       std::vector<Polyline>& output, int& clipStatus, int& status) {
        Clipper::ClipMultipleCurveFragmentsByOnePlane(bounds, input, curve, output, clipStatus, status);
    }
};
}  // namespace Orvo::Geometry::Clip

using namespace Orvo::Geometry::Clip;
using Orvo::Math::Point3;
using testsupport::ExpectNear3;
using testsupport::RaisedText;

namespace {

constexpr double kPi = std::numbers::pi;

MTX4_s Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

struct PolylineResult {
    std::vector<Polyline> fragments;
    int clipStatus = -1, status = -1;
};

PolylineResult ClipPoints(const std::vector<Point3>& points, const ClipBounds& bounds = ClipBounds()) {
    PolylineResult r;
    Clipper::ClipPolyline(bounds, Polyline(points), r.clipStatus, r.fragments, r.status);
    return r;
}

TEST(Polyline, ParametersAreIndicesAndTransformKeepsThem) {
    Polyline line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(line.Length(), 3);
    EXPECT_FALSE(line.IsDegenerate());
    EXPECT_TRUE(Polyline().IsDegenerate());
    EXPECT_EQ(line.m_pointList[2].m_param, 2.0);
    MTX4_s m = Identity();
    m.m[3] = 5.0;   // x + 5
    m.m[15] = 2.0;  // then halved
    line.Transform(m);
    std::vector<Point3> vertices(7);
    line.GetVertices(vertices);
    ASSERT_EQ(vertices.size(), 3u);
    ExpectNear3(vertices[2].data(), 3.0, 0.5, 0.0, 1e-15);
    EXPECT_EQ(line.m_pointList[1].m_param, 1.0);
}

TEST(ClipPolyline, FragmentsAndStatuses) {
    // Wholly inside: one fragment equal to it.
    PolylineResult r = ClipPoints({{0.1, 0.1, 0.1}, {0.5, 0.9, 0.5}, {0.9, 0.2, 0.7}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.clipStatus, 0);
    ASSERT_EQ(r.fragments.size(), 1u);
    EXPECT_EQ(r.fragments[0].m_clipStatus, 0);
    EXPECT_EQ(r.fragments[0].Length(), 3);

    // Through the box: both ends moved.
    r = ClipPoints({{-1, 0.5, 0.5}, {0.5, 0.5, 0.5}, {2, 0.5, 0.5}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.clipStatus, 2);
    ASSERT_EQ(r.fragments.size(), 1u);
    EXPECT_EQ(r.fragments[0].m_clipStatus, 6);
    ASSERT_EQ(r.fragments[0].Length(), 3);
    ExpectNear3(r.fragments[0].m_pointList[0].m_point.data(), 0, 0.5, 0.5, 1e-14);
    ExpectNear3(r.fragments[0].m_pointList[2].m_point.data(), 1, 0.5, 0.5, 1e-14);
    EXPECT_NEAR(r.fragments[0].m_pointList[0].m_param, 2.0 / 3.0, 1e-14);
    EXPECT_NEAR(r.fragments[0].m_pointList[2].m_param, 4.0 / 3.0, 1e-14);

    // One segment through the box: a fragment of its two clipped ends.
    r = ClipPoints({{-1, 0.5, 0.5}, {2, 0.5, 0.5}});
    EXPECT_EQ(r.clipStatus, 2);
    ASSERT_EQ(r.fragments.size(), 1u);
    EXPECT_EQ(r.fragments[0].m_clipStatus, 6);
    ASSERT_EQ(r.fragments[0].Length(), 2);
    ExpectNear3(r.fragments[0].m_pointList[0].m_point.data(), 0, 0.5, 0.5, 1e-14);
    ExpectNear3(r.fragments[0].m_pointList[1].m_point.data(), 1, 0.5, 0.5, 1e-14);
    const std::string checked = testsupport::LogAt(1, [] { ClipPoints({{-1, 0.5, 0.5}, {2, 0.5, 0.5}}); });
    EXPECT_EQ(checked.find("Assertion failed"), std::string::npos) << checked;  // both planes are known

    // Leaves and comes back: two fragments.
    r = ClipPoints({{0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}, {1.5, 0.8, 0.5}, {0.5, 0.8, 0.5}});
    EXPECT_EQ(r.clipStatus, 2);
    ASSERT_EQ(r.fragments.size(), 2u);
    EXPECT_EQ(r.fragments[0].m_clipStatus, 4);
    EXPECT_EQ(r.fragments[1].m_clipStatus, 2);
    // The first segment leaves: its fragment starts at the polyline's start.
    ASSERT_EQ(r.fragments[0].Length(), 2);
    ExpectNear3(r.fragments[0].m_pointList[0].m_point.data(), 0.5, 0.5, 0.5, 0);
    ExpectNear3(r.fragments[0].m_pointList[1].m_point.data(), 1, 0.5, 0.5, 1e-14);
    ExpectNear3(r.fragments[1].m_pointList[0].m_point.data(), 1, 0.8, 0.5, 1e-14);

    // Wholly outside; touching the box at its corner only.
    r = ClipPoints({{2, 2, 2}, {3, 2, 2}});
    EXPECT_EQ(r.clipStatus, 1);
    EXPECT_TRUE(r.fragments.empty());
    r = ClipPoints({{-1, 1, 0.5}, {1, -1, 0.5}});
    EXPECT_EQ(r.clipStatus, 8);
    EXPECT_TRUE(r.fragments.empty());

    // One vertex, inside or outside; no vertex.
    r = ClipPoints({{0.5, 0.5, 0.5}});
    EXPECT_EQ(r.clipStatus, 8);
    ASSERT_EQ(r.fragments.size(), 1u);
    EXPECT_EQ(r.fragments[0].m_clipStatus, 8);
    EXPECT_EQ(r.fragments[0].Length(), 1);
    r = ClipPoints({{1.5, 0.5, 0.5}});
    EXPECT_EQ(r.clipStatus, 1);
    EXPECT_TRUE(r.fragments.empty());
    r = ClipPoints({});
    EXPECT_EQ(r.clipStatus, 1);

    // Invalid bounds.
    r = ClipPoints({{0.5, 0.5, 0.5}, {0.6, 0.5, 0.5}}, ClipBounds({0, 1, 0, 1, 0, 1}, 64));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.clipStatus, 0);
    EXPECT_TRUE(r.fragments.empty());
}

TEST(ClipPolyline, FragmentEndsWhereThePolylineTouchesTheBoundaryAndLeaves) {
    // Inside, to the boundary x = 1 at a vertex, out, and back in: the stretch
    // outside is no part of any fragment.
    PolylineResult r = ClipPoints(
        {{0.5, 0.2, 0.5}, {1.0, 0.2, 0.5}, {1.5, 0.2, 0.5}, {1.5, 0.8, 0.5}, {0.5, 0.8, 0.5}});
    EXPECT_EQ(r.clipStatus, 2);
    ASSERT_EQ(r.fragments.size(), 2u);
    ASSERT_EQ(r.fragments[0].Length(), 2);
    ExpectNear3(r.fragments[0].m_pointList[1].m_point.data(), 1.0, 0.2, 0.5, 0);
    EXPECT_EQ(r.fragments[0].m_clipStatus, 4);
    ASSERT_EQ(r.fragments[1].Length(), 2);
    ExpectNear3(r.fragments[1].m_pointList[0].m_point.data(), 1.0, 0.8, 0.5, 1e-14);
    EXPECT_EQ(r.fragments[1].m_clipStatus, 2);
}

// ---- Curves ------------------------------------------------------------------------

struct Evaluator {
    CALC_CURVE_struct_s* curve;
    explicit Evaluator(CALC_CURVE_struct_s* c) : curve(c) {}
    ~Evaluator() { EVC_free(curve); }
};

struct Pieces {
    CurveList curves;
    ~Pieces() {
        for (CALC_CURVE_struct_s* c : curves) EVC_free(c);
    }
};

// A circle of radius r about (cx, cy, cz) in the plane z = cz, over its whole turn.
CALC_CURVE_struct_s* Circle(double cx, double cy, double cz, double r, const double (&y)[3] = {0, 1, 0}) {
    const double centre[3] = {cx, cy, cz}, x[3] = {1, 0, 0};
    return ev05p1(ev05p0(0, 2 * kPi, centre, r, x, y));
}

// A callback curve over [0, 1]: the line from (-1, 0.5, 0.5) to (2, 0.5, 0.5),
// with no value (NaN) over (0.3, 0.6), or failing everywhere when `fail` is set.
struct CallbackData {
    bool fail;
};
void GappedLine(void* data, double* interval, int, int nderiv, double* points, double* derivatives, int* status) {
    const double t = interval[0];
    *status = static_cast<CallbackData*>(data)->fail ? 1 : 0;
    const double x = (t > 0.3 && t < 0.6) ? std::numeric_limits<double>::quiet_NaN() : -1 + 3 * t;
    points[0] = x;
    points[1] = points[2] = 0.5;
    for (int i = 0; i < 3 * nderiv; ++i) derivatives[i] = (i % 3 == 0) ? 3.0 : 0.0;
}
CALC_CURVE_struct_s* Callback(CallbackData* data) { return testsupport::CallbackCurve(GappedLine, data); }

TEST(RefineClipPoint, NoCrossingOrNoValueEndsTheSearch) {
    CallbackData data{false};
    Evaluator curve(Callback(&data));
    const Orvo::Math::Vector3 normal{1, 0, 0};
    CurvePoint out{-7, {}};
    int status = -1;
    // x = 0.5 is crossed at t = 0.5, inside the gap without values: the search
    // stops there instead of stepping for ever.
    ClipAccess::Refine(normal, {0.5, 0, 0}, 0.0, 1.0, curve.curve, out, status);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(out.m_param, -7.0);
    // Not crossed between the parameters.
    ClipAccess::Refine(normal, {0.5, 0, 0}, 0.7, 1.0, curve.curve, out, status);
    EXPECT_EQ(status, 5);
    // x = -0.4 is crossed at t = 0.2, where the curve has values.
    ClipAccess::Refine(normal, {-0.4, 0, 0}, 0.0, 0.3, curve.curve, out, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(out.m_point.x, -0.4, 1e-6);
    EXPECT_NEAR(out.m_param, 0.2, 1e-6);
    // x = -1 is met exactly at t = 0, the search's own end: a plane value of 0
    // there brackets the crossing, and the end itself is the answer.
    out = CurvePoint{-7, {}};
    ClipAccess::Refine(normal, {-1, 0, 0}, 0.0, 0.3, curve.curve, out, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.m_param, 0.0);
    EXPECT_EQ(out.m_point.x, -1.0);
}

// Brent's steps, against the same steps written out on their own: the
// parameters a, b and c after each step (1 when converged), for exp(t) - 1.5 on
// [0, 1] (secant and inverse quadratic steps, then the least step), for
// (t - 0.1)^3 on [-1, 2] (bisections too, converged by value after 42 steps;
// with no value tolerance, by the parameter tolerance after 91, where a step
// before the last below the tolerance bisects) and for t^10 - 0.5 on [0, 1].
TEST(RefineClipPoint, RootSearchTakesBrentsSteps) {
    struct Step {
        int converged;
        double a, b, c;
    };
    auto run = [](double (*f)(double), double a, double b, const std::vector<Step>& expected, int steps, double last,
                  double valueTolerance = 1e-12) {
        ClipAccess::RootState s;
        ClipAccess::StartRoot(a, f(a), b, f(b), valueTolerance, s);
        EXPECT_EQ(s.c, b);
        EXPECT_EQ(s.d, 0.0);
        EXPECT_EQ(s.e, 0.0);
        EXPECT_DOUBLE_EQ(s.parameterTolerance, 2e-10 * (std::fabs(a) + 1 + std::fabs(b)));
        int taken = 0;
        for (;;) {
            const int converged = ClipAccess::RootStep(s);
            if (taken < static_cast<int>(expected.size())) {
                const Step& e = expected[taken];
                EXPECT_EQ(converged, e.converged) << taken;
                EXPECT_DOUBLE_EQ(s.a, e.a) << taken;
                EXPECT_DOUBLE_EQ(s.b, e.b) << taken;
                EXPECT_DOUBLE_EQ(s.c, e.c) << taken;
            }
            ++taken;
            if (converged || taken > 100) break;
            s.fb = f(s.b);
        }
        EXPECT_EQ(taken, steps);
        EXPECT_DOUBLE_EQ(s.b, last);
    };
    run([](double t) { return std::exp(t) - 1.5; }, 0.0, 1.0,
        {{0, 0.0, 0.2909883534346632, 1.0},
         {0, 0.2909883534346632, 0.41434709547450665, 1.0},
         {0, 0.41434709547450665, 0.4049478161211216, 0.2909883534346632},
         {0, 0.4049478161211216, 0.4054628140212808, 0.41434709547450665},
         {0, 0.4054628140212808, 0.4054651081116705, 0.41434709547450665},
         {0, 0.4054651081116705, 0.40546510771167055, 0.4054628140212808},
         {1, 0.40546510771167055, 0.4054651081116705, 0.40546510771167055}},
        7, 0.4054651081116705);
    run([](double t) { return (t - 0.1) * (t - 0.1) * (t - 0.1); }, -1.0, 2.0,
        {{0, -1.0, -0.5124542124542122, 2.0},
         {0, -0.5124542124542122, -0.4140450799084415, 2.0},
         {0, -0.4140450799084415, -0.27478288927384964, 2.0},
         {0, -0.27478288927384964, 0.8626085553630752, 2.0},
         {0, -0.27478288927384964, -0.15410371985081406, 0.8626085553630752},
         {0, -0.15410371985081406, -0.10141074138073913, 0.8626085553630752},
         {0, -0.10141074138073913, -0.05038368833293753, 0.8626085553630752},
         {0, -0.05038368833293753, 0.4061124335150688, 0.8626085553630752},
         {0, -0.05038368833293753, -0.001996001822270041, 0.4061124335150688},
         {0, -0.001996001822270041, 0.019163964672752415, 0.4061124335150688}},
        42, 0.09993124360424378);
    run([](double t) { return (t - 0.1) * (t - 0.1) * (t - 0.1); }, -1.0, 2.0, {}, 91, 0.1000000002020221, 0.0);
    // t^10 - 0.5 on [0, 1]: where interpolation is not tried, the step is half the bracket.
    run([](double t) { return std::pow(t, 10.0) - 0.5; }, 0.0, 1.0,
        {{0, 1.0, 0.5, 0.0},
         {0, 0.5, 0.7497556207233627, 1.0},
         {0, 0.7497556207233627, 0.8748778103616813, 1.0},
         {0, 0.8748778103616813, 0.9374389051808407, 1.0},
         {0, 0.9374389051808407, 0.93166676108531, 0.8748778103616813}},
        10, 0.9330329915360229);
    // The parameter tolerance counts both ends' sizes.
    ClipAccess::RootState s;
    ClipAccess::StartRoot(-3.0, 1.0, -2.0, -1.0, 1e-6, s);
    EXPECT_DOUBLE_EQ(s.parameterTolerance, 1.2e-9);
    EXPECT_EQ(s.valueTolerance, 1e-6);
    EXPECT_EQ(s.fc, -1.0);
}

// A clipped end short of the curve's crossing, on the side of its inner
// neighbour: the search steps outwards, doubling, until it brackets the crossing,
// and the end lands on the plane (x = 1.4 at t = 0.8 on the line x = -1 + 3t).
TEST(RefineClipPoint, AnEndShortOfTheCrossingIsCarriedOntoThePlane) {
    CallbackData data{false};
    Evaluator curve(Callback(&data));
    Polyline fragment;
    fragment.m_clipStatus = CLIP_START_CLIPPED;
    fragment.m_pointList = {{0.75, {1.25, 0.5, 0.5}}, {0.7, {1.1, 0.5, 0.5}}};
    int status = -1;
    ClipAccess::RefineEnds({1, 0, 0}, {1.4, 0, 0}, curve.curve, fragment, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(fragment.m_pointList.front().m_param, 0.8, 1e-6);
    EXPECT_NEAR(fragment.m_pointList.front().m_point.x, 1.4, 1e-6);

    // The plane x = 0.5 is crossed at t = 0.5, in the gap without values: the
    // refinement fails, and the end stays where it was.
    fragment.m_clipStatus = CLIP_END_CLIPPED;
    fragment.m_pointList = {{0.2, {-0.4, 0.5, 0.5}}, {0.45, {0.35, 0.5, 0.5}}};
    status = -1;
    ClipAccess::RefineEnds({1, 0, 0}, {0.5, 0, 0}, curve.curve, fragment, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fragment.m_pointList.back().m_param, 0.45);
    EXPECT_EQ(fragment.m_pointList.back().m_point.x, 0.35);
}

// Fragments of the line x = -1 + 3t clipped together against the plane max x = 1
// alone: the pass's status is 2 when any fragment was cut, else the fragments'
// statuses together with the rejection bit cleared while anything is left.
TEST(ClipMultipleCurveFragments, StatusOfThePassOverAllFragments) {
    CallbackData data{false};
    Evaluator curve(Callback(&data));
    auto onLine = [](double t) { return CurvePoint{t, {-1 + 3 * t, 0.5, 0.5}}; };
    auto fragment = [&](double t0, double t1) {
        Polyline f;
        f.m_pointList = {onLine(t0), onLine(t1)};
        return f;
    };
    const Polyline inside = fragment(0.1, 0.2), outside = fragment(0.8, 0.9), crossing = fragment(0.62, 0.9),
                   touching = fragment(2.0 / 3.0, 0.9);
    const struct {
        const char* what;
        std::vector<Polyline> input;
        int clipStatus;
        std::size_t fragments;
    } cases[] = {
        {"inside and outside", {inside, outside}, 0, 1},
        {"outside only", {outside}, 1, 0},
        {"touching only", {touching}, 8, 0},
        {"crossing and touching", {crossing, touching}, 2, 1},
        {"crossing and outside", {outside, crossing}, 2, 1},
    };
    const ClipBounds maxX({0, 1, 0, 1, 0, 1}, CLIP_PLANE_MAX_X);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Polyline> output;
        int clipStatus = -1, status = -1;
        ClipAccess::ClipAll(maxX, c.input, curve.curve, output, clipStatus, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(clipStatus, c.clipStatus);
        ASSERT_EQ(output.size(), c.fragments);
        if (c.clipStatus == 2) {
            EXPECT_NEAR(output[0].m_pointList.back().m_param, 2.0 / 3.0, 1e-6);
            EXPECT_NEAR(output[0].m_pointList.back().m_point.x, 1.0, 1e-6);
        }
    }

    // One list as both input and output is refused.
    std::vector<Polyline> same{inside};
    int clipStatus = -1, status = -1;
    try {
        ClipAccess::ClipAll(maxX, same, curve.curve, same, clipStatus, status);
        ADD_FAILURE() << "nothing raised";
    } catch (const Orvo::Error::Severe& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_NE(std::string(e.what()).find("Input and output polyline list are same"), std::string::npos) << e.what();
        EXPECT_STREQ(e.File(), "Geometry_Clip");
        EXPECT_EQ(e.Line(), 792);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(same.size(), 1u);
}

// Distance of a point to the nearest clip plane of the unit box.
double PlaneGap(const Point3& p) {
    return std::min(
        {std::fabs(p.x), std::fabs(p.x - 1), std::fabs(p.y), std::fabs(p.y - 1), std::fabs(p.z), std::fabs(p.z - 1)});
}

TEST(ClipCurve, CirclePiecesEndOnThePlanesAtTheCircleCrossings) {
    // Radius 0.6 about the box's centre: the circle leaves the box through each
    // side, at angles where cos or sin is +-0.5 / 0.6; four arcs stay inside. In
    // the plane z = 0.5 it crosses the x and y planes, in the plane y = 0.5 the x
    // and z planes.
    for (const bool upright : {false, true}) {
        SCOPED_TRACE(upright);
        Evaluator circle(upright ? Circle(0.5, 0.5, 0.5, 0.6, {0, 0, 1}) : Circle(0.5, 0.5, 0.5, 0.6));
        Pieces pieces;
        int clipStatus = -1, status = -1;
        Clipper::ClipCurve(ClipBounds(), circle.curve, Identity(), pieces.curves, clipStatus, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(clipStatus, 2);
        ASSERT_EQ(pieces.curves.size(), 4u);
        const double a = std::acos(0.5 / 0.6);
        const double expected[4][2] = {
            {a, kPi / 2 - a}, {kPi / 2 + a, kPi - a}, {kPi + a, 3 * kPi / 2 - a}, {3 * kPi / 2 + a, 2 * kPi - a}};
        for (int i = 0; i < 4; ++i) {
            double range[2];
            EVC_ask_curve_limits(pieces.curves[i], range);
            EXPECT_NEAR(range[0], expected[i][0], 1e-6) << i;
            EXPECT_NEAR(range[1], expected[i][1], 1e-6) << i;
            for (const double t : {range[0], range[1]}) {
                Point3 p;
                EVC_evaluate(pieces.curves[i], 0, t, p.data());
                EXPECT_LE(PlaneGap(p), 1e-6) << i;
            }
        }
    }
}

TEST(ClipCurve, ArcBulgingIntoTheBoxEndsOnThePlane) {
    // Centre below the box: the arc enters through y = 0 bulging inwards, so the
    // chord of the tessellation crosses the plane where the curve is already
    // inside. The ends still lie on the plane, at asin(0.6) and pi - asin(0.6).
    Evaluator circle(Circle(0.5, -0.3, 0.5, 0.5));
    Pieces pieces;
    int clipStatus = -1, status = -1;
    Clipper::ClipCurve(ClipBounds(), circle.curve, Identity(), pieces.curves, clipStatus, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 2);
    ASSERT_EQ(pieces.curves.size(), 1u);
    double range[2];
    EVC_ask_curve_limits(pieces.curves[0], range);
    EXPECT_NEAR(range[0], std::asin(0.6), 1e-6);
    EXPECT_NEAR(range[1], kPi - std::asin(0.6), 1e-6);
    for (const double t : {range[0], range[1]}) {
        double p[3];
        EVC_evaluate(pieces.curves[0], 0, t, p);
        EXPECT_LE(std::fabs(p[1]), 1e-6);
    }
}

TEST(ClipCurve, TransformCarriesCurveIntoClipSpaceAndPiecesBack) {
    // The same circle, given in coordinates where the clip space is turned a
    // quarter about z and shifted: the pieces come back on the given circle and,
    // carried into clip space, end on its planes.
    Evaluator circle(Circle(-0.5, 3.5, 0.5, 0.6));
    MTX4_s m = {{0, 1, 0, -3, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};  // (x, y) -> (y - 3, -x)
    Pieces pieces;
    int clipStatus = -1, status = -1;
    Clipper::ClipCurve(ClipBounds(), circle.curve, m, pieces.curves, clipStatus, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(pieces.curves.size(), 4u);
    for (CALC_CURVE_struct_s* piece : pieces.curves) {
        double range[2];
        EVC_ask_curve_limits(piece, range);
        for (const double t : {range[0], 0.5 * (range[0] + range[1]), range[1]}) {
            double p[3];
            EVC_evaluate(piece, 0, t, p);
            EXPECT_NEAR(std::hypot(p[0] + 0.5, p[1] - 3.5), 0.6, 1e-12);
            const Point3 inClip{p[1] - 3, -p[0], p[2]};
            if (t != 0.5 * (range[0] + range[1])) {
                EXPECT_LE(PlaneGap(inClip), 1e-6);
            }
        }
    }
}

TEST(ClipCurve, OnlyActivePlanesCutAndACutCurveLaterRejectedIsOutside) {
    // With the x planes alone the circle of the four crossings is cut twice: the
    // halves about pi / 2 and 3 pi / 2, reaching past y = 1 and y = 0.
    Evaluator circle(Circle(0.5, 0.5, 0.5, 0.6));
    Pieces pieces;
    int clipStatus = -1, status = -1;
    Clipper::ClipCurve(ClipBounds({0, 1, 0, 1, 0, 1}, 1 | 2), circle.curve, Identity(), pieces.curves, clipStatus,
                       status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 2);
    ASSERT_EQ(pieces.curves.size(), 2u);
    const double a = std::acos(0.5 / 0.6);
    const double expected[2][2] = {{a, kPi - a}, {kPi + a, 2 * kPi - a}};
    for (int i = 0; i < 2; ++i) {
        double range[2];
        EVC_ask_curve_limits(pieces.curves[i], range);
        EXPECT_NEAR(range[0], expected[i][0], 1e-6) << i;
        EXPECT_NEAR(range[1], expected[i][1], 1e-6) << i;
    }

    // Cut by min x, then wholly beyond max y: nothing is inside.
    Evaluator high(Circle(-0.1, 2.0, 0.5, 0.3));
    Pieces none;
    Clipper::ClipCurve(ClipBounds(), high.curve, Identity(), none.curves, clipStatus, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 1);
    EXPECT_TRUE(none.curves.empty());
}

TEST(ClipCurve, ATurnAboutEveryAxisCarriesTheCurveAndThePiecesBack) {
    // Clip space is reached by c = R w + T, R turning about z, y and x in turn
    // (every element of its linear part differs): the circle of the box's four
    // crossings is given in w, and its pieces, carried into clip space, lie on the
    // circle there and end on the planes.
    const double a = 0.3, b = 0.4, g = 0.5;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cg = std::cos(g),
                 sg = std::sin(g);
    const double r[3][3] = {{ca * cb, ca * sb * sg - sa * cg, ca * sb * cg + sa * sg},
                            {sa * cb, sa * sb * sg + ca * cg, sa * sb * cg - ca * sg},
                            {-sb, cb * sg, cb * cg}};
    const double t[3] = {0.7, -1.3, 2.1};
    MTX4_s m = Identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.m[4 * i + j] = r[i][j];
        m.m[4 * i + 3] = t[i];
    }
    // w = R^T (c - T) for the centre; the axes X and Y of clip space as w.
    double centre[3], x[3], y[3];
    for (int j = 0; j < 3; ++j) {
        centre[j] = 0.0;
        for (int i = 0; i < 3; ++i) centre[j] += r[i][j] * (0.5 - t[i]);
        x[j] = r[0][j];
        y[j] = r[1][j];
    }
    Evaluator circle(ev05p1(ev05p0(0, 2 * kPi, centre, 0.6, x, y)));
    Pieces pieces;
    int clipStatus = -1, status = -1;
    Clipper::ClipCurve(ClipBounds(), circle.curve, m, pieces.curves, clipStatus, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 2);
    ASSERT_EQ(pieces.curves.size(), 4u);
    for (CALC_CURVE_struct_s* piece : pieces.curves) {
        double range[2];
        EVC_ask_curve_limits(piece, range);
        for (const double u : {range[0], 0.5 * (range[0] + range[1]), range[1]}) {
            double w[3];
            EVC_evaluate(piece, 0, u, w);
            Point3 c;
            for (int i = 0; i < 3; ++i) c.data()[i] = r[i][0] * w[0] + r[i][1] * w[1] + r[i][2] * w[2] + t[i];
            EXPECT_NEAR(c.z, 0.5, 1e-12);
            EXPECT_NEAR(std::hypot(c.x - 0.5, c.y - 0.5), 0.6, 1e-12);
            if (u != 0.5 * (range[0] + range[1])) {
                EXPECT_LE(PlaneGap(c), 1e-6);
            }
        }
    }
}

TEST(ClipCurve, InsideOutsideAndUntessellable) {
    Evaluator inside(Circle(0.5, 0.5, 0.5, 0.3));
    Pieces pieces;
    int clipStatus = -1, status = -1;
    Clipper::ClipCurve(ClipBounds(), inside.curve, Identity(), pieces.curves, clipStatus, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 0);
    EXPECT_EQ(pieces.curves.size(), 1u);

    Evaluator outside(Circle(5, 5, 5, 0.3));
    Pieces none;
    Clipper::ClipCurve(ClipBounds(), outside.curve, Identity(), none.curves, clipStatus, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 1);
    EXPECT_TRUE(none.curves.empty());

    CallbackData failing{true};
    Evaluator broken(Callback(&failing));
    Clipper::ClipCurve(ClipBounds(), broken.curve, Identity(), none.curves, clipStatus, status);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(clipStatus, 0);
    EXPECT_TRUE(none.curves.empty());
}

// A cubic B-curve over [0, 1] with its poles shifted by (dx, dy, dz).
CALC_CURVE_struct_s* Cubic(double dx, double dy, double dz) {
    const double p[5][3] = {{0.1, 0.2, 0.3}, {0.3, 0.9, 0.5}, {0.5, 0.1, 0.7}, {0.7, 0.9, 0.4}, {0.9, 0.3, 0.5}};
    std::vector<testsupport::P4> poles;
    for (const auto& q : p) poles.push_back({q[0] + dx, q[1] + dy, q[2] + dz, 1.0});
    return ev09p1(testsupport::MakeCurve(4, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, poles));
}

TEST(ClipCurve, BCurvesInsideOutsideAndAcross) {
    const struct {
        double dx, dy;
        int clipStatus;
        std::size_t pieces;
    } cases[] = {
        {0.0, 0.0, 0, 1},    // every pole inside
        {0.0, 0.15, 0, 1},   // a pole beyond max y, the curve inside
        {3.0, 0.0, 1, 0},    // every pole beyond max x
        {0.5, 0.0, 2, 1},    // across max x
        {-0.45, 0.0, 2, 1},  // across min x
    };
    for (const auto& c : cases) {
        Evaluator curve(Cubic(c.dx, c.dy, 0));
        Pieces pieces;
        int clipStatus = -1, status = -1;
        Clipper::ClipCurve(ClipBounds(), curve.curve, Identity(), pieces.curves, clipStatus, status);
        EXPECT_EQ(status, 0) << c.dx;
        EXPECT_EQ(clipStatus, c.clipStatus) << c.dx;
        ASSERT_EQ(pieces.curves.size(), c.pieces) << c.dx;
        if (c.pieces == 0) continue;
        double range[2];
        EVC_ask_curve_limits(pieces.curves[0], range);
        for (const double t : {range[0], range[1]}) {
            double p[3];
            EVC_evaluate(pieces.curves[0], 0, t, p);
            if (t > 0.0 && t < 1.0) {
                EXPECT_LE(std::min(std::fabs(p[0]), std::fabs(p[0] - 1)), 1e-6) << c.dx;
            }
        }
        if (c.clipStatus == 0) {
            EXPECT_EQ(range[0], 0.0);
            EXPECT_EQ(range[1], 1.0);
        }
    }
}

TEST(ClipCurve, ACutCurveIsStartClippedWhateverALaterPlaneOnlyTouches) {
    // A polyline curve (degree 1, its samples are its poles) from (0.5, 0.5) out
    // across max x at t = 1/6, round outside, and back in across max x at
    // (1, 1.25), beyond max y, to its end (0.5, 1) on max y. The max-x pass cuts
    // it in two; in the max-y pass the second fragment only touches the box (a
    // single point), so that pass reports a single point beside the first
    // fragment. The curve's status is that it was cut, not the two together.
    Evaluator curve(ev09p1(testsupport::MakeCurve(
        2, {0, 0, 1.0 / 3, 2.0 / 3, 1, 1},
        {{0.5, 0.5, 0.5, 1}, {1.5, 0.5, 0.5, 1}, {1.5, 1.5, 0.5, 1}, {0.5, 1.0, 0.5, 1}})));
    Pieces pieces;
    int clipStatus = -1, status = -1;
    Clipper::ClipCurve(ClipBounds(), curve.curve, Identity(), pieces.curves, clipStatus, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 2);
    ASSERT_EQ(pieces.curves.size(), 1u);
    double range[2];
    EVC_ask_curve_limits(pieces.curves[0], range);
    EXPECT_NEAR(range[0], 0.0, 1e-6);
    EXPECT_NEAR(range[1], 1.0 / 6, 1e-6);
}

TEST(ClipCurve, ANegativeWeightTakesTheCurveOutsideItsPoles) {
    // A rational quadratic over [0, 1] with the poles (0.1, 0.1), (0.5, 0.9),
    // (0.9, 0.1) in the plane z = 0.5, all inside, the middle one of weight -0.5:
    // y(t) = (0.1 - 1.1 u) / (1 - 3 u) with u = t (1 - t) reaches -0.7 at t = 0.5,
    // and crosses y = 0 where u = 1/11, at t = (1 -+ sqrt(7/11)) / 2.
    Evaluator curve(
        ev09p1(testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0.1, 0.1, 0.5, 1}, {0.5, 0.9, 0.5, -0.5}, {0.9, 0.1, 0.5, 1}})));
    Pieces pieces;
    int clipStatus = -1, status = -1;
    Clipper::ClipCurve(ClipBounds(), curve.curve, Identity(), pieces.curves, clipStatus, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 2);
    ASSERT_EQ(pieces.curves.size(), 2u);
    const double t1 = (1 - std::sqrt(7.0 / 11.0)) / 2;
    const double expected[2][2] = {{0.0, t1}, {1 - t1, 1.0}};
    for (int i = 0; i < 2; ++i) {
        double range[2];
        EVC_ask_curve_limits(pieces.curves[i], range);
        EXPECT_NEAR(range[0], expected[i][0], 1e-6) << i;
        EXPECT_NEAR(range[1], expected[i][1], 1e-6) << i;
    }
}

TEST(ClipCurve, InvalidInputAndTransformsThatCannotCarryACurveRaise) {
    Evaluator circle(Circle(0.5, 0.5, 0.5, 0.6));
    MTX4_s projective = Identity();
    projective.m[12] = 0.1;
    MTX4_s projectiveY = Identity(), projectiveZ = Identity();
    projectiveY.m[13] = 0.1;
    projectiveZ.m[14] = -0.1;
    MTX4_s scaled = Identity();
    scaled.m[15] = 2.0;
    MTX4_s singular = Identity();
    singular.m[10] = 0.0;
    MTX4_s notFinite = Identity();
    notFinite.m[3] = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        ClipBounds bounds;
        CALC_CURVE_struct_s* curve;
        MTX4_s transform;
    } cases[] = {
        {"null curve", ClipBounds(), nullptr, Identity()},
        {"invalid bounds", ClipBounds({0, 1, 0, 1, 0, 1}, 64), circle.curve, Identity()},
        {"projective", ClipBounds(), circle.curve, projective},
        {"projective in y", ClipBounds(), circle.curve, projectiveY},
        {"projective in z", ClipBounds(), circle.curve, projectiveZ},
        {"last element not 1", ClipBounds(), circle.curve, scaled},
        {"singular", ClipBounds(), circle.curve, singular},
        {"not finite", ClipBounds(), circle.curve, notFinite},
    };
    for (const auto& c : cases) {
        Pieces pieces;
        int clipStatus = -1, status = -1;
        const std::string text = RaisedText(
            1, [&] { Clipper::ClipCurve(c.bounds, c.curve, c.transform, pieces.curves, clipStatus, status); });
        EXPECT_NE(text.find("Invalid Input"), std::string::npos) << c.what;
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_TRUE(pieces.curves.empty()) << c.what;
        // Raised under the clipper's source, at the line the host's reports know.
        try {
            Clipper::ClipCurve(c.bounds, c.curve, c.transform, pieces.curves, clipStatus, status);
        } catch (const Orvo::Error::Exception& e) {
            EXPECT_STREQ(e.File(), "Geometry_Clip") << c.what;
            EXPECT_EQ(e.Line(), 451) << c.what;
        }
    }
}

// ---- Curve entities ----------------------------------------------------------------

class ClipCurveEntity : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartCurves(); }
    void SetUp() override { POINT_init_module(); }
};

TEST_F(ClipCurveEntity, PiecesAreMadeInTheCurvesPartOnItsLayer) {
    const tag_t source = testsupport::NewPart("clip_source");
    const tag_t work = testsupport::NewPart("clip_work");
    CONTEXT_set_work_part(source);
    // The circle of radius 0.6 about the box's centre, as an arc entity of the
    // source part on layer 7.
    const double data[6] = {0, 2 * kPi, 0.5, 0.5, 0.5, 0.6};
    tag_t arc = NULL_TAG;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    ES_create_arc_in_part(source, data, testsupport::NewMatrix(source, x, y), &arc);
    ES_set_layer(arc, 7);
    CONTEXT_set_work_part(work);

    TagSet results;
    int clipStatus = -1, status = -1;
    Clipper::ClipCurve(ClipBounds(), Identity(), arc, results, clipStatus, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clipStatus, 2);
    ASSERT_EQ(results.size(), 4u);
    for (const tag_t piece : results) {
        EXPECT_NE(piece, arc);
        EXPECT_EQ(PART_ask_part_of_object(piece), source);
        int layer = 0;
        ES_ask_entity_layer(piece, &layer);
        EXPECT_EQ(layer, 7);
        EXPECT_FALSE(RM_ask_condemned_state(piece));
        for (const double u : {0.0, 1.0}) EXPECT_LE(PlaneGap(testsupport::CurvePointAt(piece, u)), 1e-6);
    }
    EXPECT_EQ(CONTEXT_ask_work_part(), work);

    // A line inside gives its own tag; one outside gives nothing.
    const double insideEnds[6] = {0.1, 0.1, 0.1, 0.9, 0.9, 0.9}, outsideEnds[6] = {2, 2, 2, 3, 3, 3};
    tag_t inside = NULL_TAG, outside = NULL_TAG;
    ES_create_line_in_part(source, insideEnds, &inside);
    ES_create_line_in_part(source, outsideEnds, &outside);
    TagSet own;
    Clipper::ClipCurve(ClipBounds(), Identity(), inside, own, clipStatus, status);
    EXPECT_EQ(clipStatus, 0);
    EXPECT_EQ(own, TagSet{inside});
    TagSet none;
    Clipper::ClipCurve(ClipBounds(), Identity(), outside, none, clipStatus, status);
    EXPECT_EQ(clipStatus, 1);
    EXPECT_TRUE(none.empty());
    // A line leaving through x = 1 four sevenths along: one new line, from its
    // start to there.
    const double leavingEnds[6] = {0.2, 0.5, 0.3, 1.6, 0.3, 0.5};
    tag_t leaving = NULL_TAG;
    ES_create_line_in_part(source, leavingEnds, &leaving);
    TagSet cut;
    Clipper::ClipCurve(ClipBounds(), Identity(), leaving, cut, clipStatus, status);
    EXPECT_EQ(clipStatus, 2);
    ASSERT_EQ(cut.size(), 1u);
    ExpectNear3(testsupport::CurvePointAt(*cut.begin(), 0.0).data(), 0.2, 0.5, 0.3, 1e-9);
    ExpectNear3(testsupport::CurvePointAt(*cut.begin(), 1.0).data(), 1.0, 0.5 - 0.8 / 7, 0.3 + 0.8 / 7, 1e-9);
    // Lines entering the box through z = 1 (one of them through x = 0 first), and
    // the same lines the other way round, leaving there: the piece's end on the
    // box, and its other end.
    const struct {
        double ends[6];
        Point3 onBox, inside;
    } slantedLines[] = {
        {{-0.3, 0.4, 1.3, 0.9, 0.5, 0.3}, {0.06, 0.43, 1.0}, {0.9, 0.5, 0.3}},
        {{0.9, 0.5, 0.3, -0.3, 0.4, 1.3}, {0.06, 0.43, 1.0}, {0.9, 0.5, 0.3}},
        {{0.5, 0.2, 1.3, 0.5, 0.6, 0.5}, {0.5, 0.35, 1.0}, {0.5, 0.6, 0.5}},
        {{0.5, 0.6, 0.5, 0.5, 0.2, 1.3}, {0.5, 0.35, 1.0}, {0.5, 0.6, 0.5}},
    };
    for (const auto& l : slantedLines) {
        tag_t slanted = NULL_TAG;
        ES_create_line_in_part(source, l.ends, &slanted);
        TagSet piece;
        Clipper::ClipCurve(ClipBounds(), Identity(), slanted, piece, clipStatus, status);
        EXPECT_EQ(clipStatus, 2);
        ASSERT_EQ(piece.size(), 1u);
        const bool entering = l.ends[2] > 1.0;
        const Point3 first = testsupport::CurvePointAt(*piece.begin(), 0.0);
        const Point3 last = testsupport::CurvePointAt(*piece.begin(), 1.0);
        const Point3& onBox = entering ? first : last;
        const Point3& inside = entering ? last : first;
        ExpectNear3(onBox.data(), l.onBox.x, l.onBox.y, l.onBox.z, 1e-9);
        ExpectNear3(inside.data(), l.inside.x, l.inside.y, l.inside.z, 1e-9);
    }

    clipStatus = -1;
    // An entity wholly outside reaches no check of the pieces made.
    const std::string quiet = testsupport::LogAt(1, [&] {
        TagSet nothing;
        Clipper::ClipCurve(ClipBounds(), Identity(), outside, nothing, clipStatus, status);
    });
    EXPECT_EQ(quiet.find("Assertion failed"), std::string::npos) << quiet;

    // Refusals of the entity form at its own line; an error of the clipping
    // itself (a transform that cannot be inverted) passes its catch site.
    MTX4_s singular = Identity();
    singular.m[10] = 0.0;
    const tag_t point = testsupport::PlainPoint(source, 0.5, 0.5, 0.5);
    const struct {
        const char* what;
        ClipBounds bounds;
        MTX4_s transform;
        tag_t curve;
        int line, catchLine;
    } refusals[] = {
        {"no curve", ClipBounds(), Identity(), NULL_TAG, 636, 0},
        {"invalid bounds", ClipBounds({0, 1, 0, 1, 0, 1}, 64), Identity(), inside, 636, 0},
        {"no curve evaluator", ClipBounds(), Identity(), point, 636, 0},
        {"singular transform", ClipBounds(), singular, inside, 451, 696},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        clipStatus = status = -1;
        TagSet results;
        try {
            Clipper::ClipCurve(r.bounds, r.transform, r.curve, results, clipStatus, status);
            ADD_FAILURE() << "nothing raised";
        } catch (const Orvo::Error::Severe& e) {
            EXPECT_EQ(e.Code(), 1);
            EXPECT_NE(std::string(e.what()).find("Invalid Input"), std::string::npos) << e.what();
            EXPECT_STREQ(e.File(), "Geometry_Clip");
            EXPECT_EQ(e.Line(), r.line);
            EXPECT_EQ(e.CatchLine(), r.catchLine);
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(clipStatus, 0);
        EXPECT_TRUE(results.empty());
    }
    PART_close(work);
    PART_close(source);
}

}  // namespace
