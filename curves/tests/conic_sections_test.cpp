// Conic sections as cubic B-curves: each method's section lies on the conic it
// defines, the weight rules and their ranges, the straight and degenerate
// forms, the statuses of failures (with the arrays given back), the bridges,
// the arc by radius, and the law parameters.
#include "curves/conic_sections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "calculus/conic_builders.h"
#include "docu/bendform.h"
#include "numera/vector.h"
#include "solidshape/laws.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

namespace {

using Pt = std::array<double, 3>;
using Curve = std::unique_ptr<BCURVE_DATA, void (*)(BCURVE_DATA*)>;

const double kRoot2 = std::sqrt(0.5);
Pt OnEllipse(double degrees) {  // x^2 / 4 + y^2 = 1
    const double a = degrees * M_PI / 180.0;
    return {2.0 * std::cos(a), std::sin(a), 0.0};
}
Pt OnUnitCircle(double degrees) {
    const double a = degrees * M_PI / 180.0;
    return {std::cos(a), std::sin(a), 0.0};
}

std::vector<double> Data(std::initializer_list<Pt> points, double extra = 0.0) {
    std::vector<double> d;
    for (const Pt& p : points) d.insert(d.end(), p.begin(), p.end());
    d.push_back(extra);  // element after the points (the rho of the rho-points method)
    d.resize(24, 0.0);
    return d;
}

struct Call {
    int family = 1;
    int method = 5;
    int polynomial = 0;
    std::vector<double> data;
    // Tangent planes of the quarter arc from (1, 0) to (0, 1): x = 1 and y = 1.
    std::array<double, 8> planes{1, 0, 0, 1, 0, 1, 0, 1};
    int rho_option = 4;
    double rho = 0.5;
    std::array<int, 5> laws{0, 0, 0, 0, 0};
    std::array<double, 4> range{0, 1, 0, 1};
    double t = 0.0;
    std::array<double, 4> section{0, 0, 1, 0};  // the plane z = 0

    // A call of the method with its section data, the rest as above.
    static Call For(int family, int method, std::vector<double> data) {
        Call call;
        call.family = family;
        call.method = method;
        call.data = std::move(data);
        return call;
    }

    Curve Run(int* status) const {
        const double tolerances[2] = {1e-6, 0.5};
        return Curve(conic_bcurv(family, method, polynomial, data.data(), planes.data(), section.data(), rho_option,
                                 &rho, laws.data(), range.data(), tolerances, t, status, nullptr),
                     ev0952);
    }
};

double Residual(const std::function<double(const Pt&)>& conic, const BCURVE_DATA* c) {
    double worst = 0.0;
    for (int i = 0; i <= 40; ++i) worst = std::fmax(worst, std::fabs(conic(testsupport::ReferencePoint(c, i / 40.0))));
    return worst;
}
std::function<double(const Pt&)> Circle(Pt centre, double r) {
    return [=](const Pt& p) { return std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]) - r; };
}
const std::function<double(const Pt&)> kEllipse = [](const Pt& p) {
    return p[0] * p[0] / 4.0 + p[1] * p[1] - 1.0 + std::fabs(p[2]);
};

void ExpectPoint(const Pt& a, const Pt& b, double tol, const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << what << " coordinate " << k;
}

class ConicSections : public ::testing::Test {
protected:
    void TearDown() override { MODL_law_delete(0); }
};

// Every construction of the control triangle and every weight rule: the exact
// section runs from the start point to the end point on the conic.
TEST_F(ConicSections, ExactSectionsLieOnTheirConic) {
    const int radius1 = MODL_law_create_constant(1.0);
    const int angle90 = MODL_law_create_constant(90.0);
    const int angleMinus90 = MODL_law_create_constant(-90.0);
    struct Case {
        const char* what;
        int family, method;
        std::vector<double> data;
        std::array<int, 5> laws;
        std::function<double(const Pt&)> conic;
        Pt end;
    };
    const Pt e0 = OnEllipse(0), e90 = OnEllipse(90);
    const Pt c0 = OnUnitCircle(0), c90 = OnUnitCircle(90);
    const std::vector<Case> cases = {
        {"five points", 1, 1, Data({e0, OnEllipse(20), OnEllipse(45), OnEllipse(70), e90}), {}, kEllipse, e90},
        {"four points and slope", 1, 2, Data({e0, {2, 0.5, 0}, OnEllipse(45), OnEllipse(70), e90}), {}, kEllipse, e90},
        {"tangent lines, shoulder", 1, 3, Data({e0, {2, 0.5, 0}, e90, {-1, 1, 0}, OnEllipse(45)}), {}, kEllipse, e90},
        {"apex, shoulder", 1, 4, Data({e0, {2, 1, 0}, e90, OnEllipse(30)}), {}, kEllipse, e90},
        {"circular weights", 1, 5, Data({c0, {1, 1, 0}, c90}), {}, Circle({0, 0, 0}, 1), c90},
        {"circular weights of a sixth of a turn",
         1,
         5,
         Data({c0, {1, std::tan(M_PI / 6), 0}, OnUnitCircle(60)}),
         {},
         Circle({0, 0, 0}, 1),
         OnUnitCircle(60)},
        {"circular from the start slope", 1, 7, Data({c0, {1, 0.3, 0}, c90}), {}, Circle({0, 0, 0}, 1), c90},
        // A slope point behind the start gives the same start slope, turned forward.
        {"circular from a start slope pointing back",
         1,
         7,
         Data({c0, {1, -0.3, 0}, c90}),
         {},
         Circle({0, 0, 0}, 1),
         c90},
        {"three-point circle", 1, 8, Data({c0, OnUnitCircle(25), c90}), {}, Circle({0, 0, 0}, 1), c90},
        {"tangent lines, two points",
         1,
         9,
         Data({e0, {2, 0.5, 0}, e90, {-1, 1, 0}, OnEllipse(20), OnEllipse(70)}),
         {},
         kEllipse,
         e90},
        {"apex, two points", 1, 10, Data({e0, {2, 1, 0}, e90, OnEllipse(20), OnEllipse(70)}), {}, kEllipse, e90},
        {"arc of a radius", 1, 11, Data({c0, c90}), {0, radius1, 0, 0, 0}, Circle({1, 1, 0}, 1), c90},
        {"shoulder at a distance", 1, 13, Data({c0, {1, 1, 0}, c90}), {0, radius1, 0, 0, 0}, Circle({0, 0, 0}, 1), c90},
        {"shoulder at a distance from a point",
         1,
         14,
         Data({c0, {1, 1, 0}, c90, {0, 0, 0}}),
         {0, radius1, 0, 0, 0},
         Circle({0, 0, 0}, 1),
         c90},
        {"shoulder at a distance from a point off the origin",
         1,
         14,
         Data({{6, 5, 0}, {6, 6, 0}, {5, 6, 0}, {5, 5, 0}}),
         {0, radius1, 0, 0, 0},
         Circle({5, 5, 0}, 1),
         {5, 6, 0}},
        {"rho points", 1, 15, Data({c0, c90}, 1.0), {}, Circle({1, 1, 0}, 1), c90},
        {"three planes, shoulder", 2, 1, Data({c0, c90, OnUnitCircle(45)}), {}, Circle({0, 0, 0}, 1), c90},
        {"three planes, circular", 2, 2, Data({c0, c90}), {}, Circle({0, 0, 0}, 1), c90},
        {"three planes, two points",
         2,
         3,
         Data({c0, c90, OnUnitCircle(20), OnUnitCircle(70)}),
         {},
         Circle({0, 0, 0}, 1),
         c90},
        // Radius 1 about A0 + normal of the first plane, turning a quarter.
        {"arc by radius and angle", 2, 5, Data({c0}), {0, radius1, angle90, 0, 0}, Circle({2, 0, 0}, 1), {2, -1, 0}},
        // A negative angle: the centre on the other side of the first plane,
        // A0 - r (+normal), and a quarter turn back about the section normal.
        {"arc by radius and a negative angle",
         2,
         5,
         Data({c0}),
         {0, radius1, angleMinus90, 0, 0},
         Circle({0, 0, 0}, 1),
         {0, -1, 0}},
        {"circular from a slope in both planes", 2, 7, Data({c0, c90}), {}, Circle({0, 0, 0}, 1), c90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        Call call = Call::For(c.family, c.method, c.data);
        call.laws = c.laws;
        int status = 99;
        Curve curve = call.Run(&status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->pole_count, 4);
        EXPECT_EQ(curve->order, 4);
        EXPECT_EQ(testsupport::KnotsOf(curve.get()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
        ExpectPoint(testsupport::ReferencePoint(curve.get(), 0.0), {c.data[0], c.data[1], c.data[2]}, 1e-12, "start");
        ExpectPoint(testsupport::ReferencePoint(curve.get(), 1.0), c.end, 1e-12, "end");
        EXPECT_LT(Residual(c.conic, curve.get()), 1e-12);
        curve.reset();
    }
}

// Each method takes the weight rule of its table, whatever the rho option asks:
// with the control triangle (2, 0), (2, 1), (0, 1) (tangent planes x = 2 and
// y = 1), a shoulder at (1.5, 0.75) or the two points of the parabola at a
// quarter and three quarters, (1.875, 0.4375) and (0.875, 0.9375), give the
// parabola (middle weight 1, inner pole weights 1); the rho rule with rho
// option 4 gives the circular weight instead.
TEST_F(ConicSections, MethodsTakeTheirOwnWeightRule) {
    const Pt p0{2, 0, 0}, p2{0, 1, 0}, shoulder{1.5, 0.75, 0};
    const Pt quarter{1.875, 0.4375, 0}, threeQuarters{0.875, 0.9375, 0};
    const double circular = (1.0 + 2.0 * kRoot2) / 3.0;
    struct Case {
        const char* what;
        int family, method;
        std::vector<double> data;
        double inner_weight;
    };
    const std::vector<Case> cases = {
        {"three planes, shoulder", 2, 1, Data({p0, p2, shoulder}), 1.0},
        {"three planes, rho", 2, 2, Data({p0, p2}), circular},
        {"three planes, two points", 2, 3, Data({p0, p2, quarter, threeQuarters}), 1.0},
        {"tangent lines, shoulder", 1, 3, Data({p0, {2, 0.5, 0}, p2, {-1, 1, 0}, shoulder}), 1.0},
        {"tangent lines, rho", 1, 6, Data({p0, {2, 0.5, 0}, p2, {-1, 1, 0}}), circular},
        {"tangent lines, two points", 1, 9, Data({p0, {2, 0.5, 0}, p2, {-1, 1, 0}, quarter, threeQuarters}), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Call call = Call::For(c.family, c.method, c.data);
        call.planes = {1, 0, 0, 2, 0, 1, 0, 1};
        int status = 99;
        Curve curve = call.Run(&status);
        ASSERT_EQ(status, 0);
        EXPECT_NEAR(curve->poles[7], c.inner_weight, 1e-12);
        EXPECT_NEAR(curve->poles[11], c.inner_weight, 1e-12);
    }
}

// Rho, its limits per form, and the circular weight of a quarter circle.
TEST_F(ConicSections, RhoRangesAndMiddleWeights) {
    struct Case {
        const char* what;
        int polynomial;
        int rho_option;
        double rho;
        int status;
        double inner_weight;  // of poles 1 and 2 (ignored on failure)
    };
    const double circular = (1.0 + 2.0 * kRoot2) / 3.0;
    const std::vector<Case> cases = {
        {"rho 0.5 is a parabola", 0, 1, 0.5, 0, 1.0},
        {"rho 0.9999 rational", 0, 1, 0.9999, 0, (1.0 + 2.0 * 9999.0) / 3.0},
        {"rho 0.9999 polynomial", 1, 1, 0.9999, 5, 0.0},
        {"rho just above 0.75 polynomial is 0.75", 1, 1, 0.75 + 5e-11, 0, 1.0},
        {"rho above 0.75 polynomial", 1, 1, 0.75 + 1e-9, 5, 0.0},
        {"rho below 1e-4", 0, 1, 5e-5, 5, 0.0},
        {"rho not finite", 0, 1, std::nan(""), 5, 0.0},
        {"rho from a law that is not there", 0, 0, 0.5, 5, 0.0},
        {"circular quarter circle", 0, 4, 0.0, 0, circular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        Call call;
        call.polynomial = c.polynomial;
        call.rho_option = c.rho_option;
        call.rho = c.rho;
        call.data = Data({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        int status = 99;
        Curve curve = call.Run(&status);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(curve, nullptr);
            continue;
        }
        ASSERT_NE(curve, nullptr);
        EXPECT_NEAR(curve->poles[7], c.inner_weight, 1e-12 * c.inner_weight);
        EXPECT_NEAR(curve->poles[11], c.inner_weight, 1e-12 * c.inner_weight);
        EXPECT_EQ(curve->poles[3], 1.0);
        EXPECT_EQ(curve->poles[15], 1.0);
    }
    // Polynomial rho 0.75 (w = 3): the inner poles reach the apex.
    Call call;
    call.polynomial = 1;
    call.rho_option = 1;
    call.rho = 0.75 + 5e-11;
    call.data = Data({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    int status = 99;
    Curve curve = call.Run(&status);
    ASSERT_NE(curve, nullptr);
    ExpectPoint({curve->poles[4], curve->poles[5], curve->poles[6]}, {1, 1, 0}, 1e-12, "inner pole");

    // A shoulder at the parabola's middle point (P0 + 2 P1 + P2) / 4 gives the
    // parabola's weights, whether the apex is given or found from the tangent
    // lines (not the circular weights the rho option asks for other methods).
    for (const auto& [method, data] :
         {std::pair{4, Data({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.75, 0.75, 0}})},
          // A shoulder off the triangle's plane is moved onto it along its normal.
          std::pair{4, Data({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.75, 0.75, 0.5}})},
          // On the start leg the end weight is 0: the rational form with middle weight 1.
          std::pair{4, Data({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0.5, 0}})},
          std::pair{3, Data({{1, 0, 0}, {1, 0.5, 0}, {0, 1, 0}, {0.5, 1, 0}, {0.75, 0.75, 0}})}}) {
        SCOPED_TRACE(method);
        Call shoulder = Call::For(1, method, data);
        curve = shoulder.Run(&status);
        ASSERT_EQ(status, 0);
        EXPECT_NEAR(curve->poles[7], 1.0, 1e-12);
        EXPECT_NEAR(curve->poles[11], 1.0, 1e-12);
    }
}

// The polynomial quarter circle is the classic cubic approximation: it meets
// the circle at its ends and middle and strays about 2.7e-4 between.
TEST_F(ConicSections, PolynomialQuarterCircleDeviation) {
    Call call;
    call.polynomial = 1;
    call.data = Data({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    int status = 99;
    Curve curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(curve->poles[7], 1.0);
    double worst = 0.0;
    for (int i = 0; i <= 400; ++i) {
        const Pt p = testsupport::ReferencePoint(curve.get(), i / 400.0);
        worst = std::fmax(worst, std::fabs(std::hypot(p[0], p[1]) - 1.0));
    }
    EXPECT_GT(worst, 2.6e-4);
    EXPECT_LT(worst, 2.8e-4);
    EXPECT_NEAR(
        std::hypot(testsupport::ReferencePoint(curve.get(), 0.5)[0], testsupport::ReferencePoint(curve.get(), 0.5)[1]),
        1.0, 1e-15);
}

// A shoulder on the chord is a straight segment; a collinear control triangle
// gives zero weights, handled per form.
TEST_F(ConicSections, StraightAndDegenerateTriangles) {
    Call call;
    call.method = 4;  // apex and shoulder
    call.data = Data({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, 0, 0}});
    int status = 99;
    Curve curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    const double a = 1e-8 * 1000.0;  // kernel metres to part millimetres
    const double expected[16] = {0, 0, 0, 1, 2 * a, 0, 0, 1, 2 - 2 * a, 0, 0, 1, 2, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(curve->poles[i], expected[i], 1e-15) << i;

    call.data = Data({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {2, 0, 0}});
    for (int polynomial : {0, 1}) {
        call.polynomial = polynomial;
        curve = call.Run(&status);
        ASSERT_EQ(status, 0);
        const double rational[16] = {0, 0, 0, 1, 2, 0, 0, 1, 4, 0, 0, 1, 6, 0, 0, 1};
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(curve->poles[i], rational[i], 1e-15) << polynomial << " " << i;
    }

    // A shoulder on a corner or on the side opposite the start leaves a weight at
    // 0 but not the middle one alone: no straight segment, but the rational form
    // with middle weight 1 over the triangle (1, 0), (1, 1), (0, 1). The
    // polynomial form of zero weights is the straight one, evenly spaced.
    const double parabola[16] = {1, 0, 0, 1, 1, 2.0 / 3, 0, 1, 2.0 / 3, 1, 0, 1, 0, 1, 0, 1};
    const double evenly[16] = {1, 0, 0, 1, 2.0 / 3, 1.0 / 3, 0, 1, 1.0 / 3, 2.0 / 3, 0, 1, 0, 1, 0, 1};
    const struct {
        const char* what;
        Pt shoulder;
        int polynomial;
        const double* poles;
    } zeros[] = {{"shoulder on the end", {0, 1, 0}, 0, parabola},
                 {"shoulder on the start", {1, 0, 0}, 0, parabola},
                 {"shoulder on the side opposite the start", {0.5, 1, 0}, 0, parabola},
                 {"polynomial, shoulder on the start leg", {1, 0.5, 0}, 1, evenly}};
    for (const auto& z : zeros) {
        SCOPED_TRACE(z.what);
        call.polynomial = z.polynomial;
        call.data = Data({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, z.shoulder});
        curve = call.Run(&status);
        ASSERT_EQ(status, 0);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(curve->poles[i], z.poles[i], 1e-15) << i;
    }

    // A triangle just above the degenerate limit (twice its area 1.05e-10) still
    // has barycentric weights: its centroid as the shoulder gives (1/3, 1/6, 1/3),
    // the rational middle weight 1/2, the inner poles' weight 2/3.
    call.polynomial = 0;
    call.data = Data({{0, 0, 0}, {1, 5.25e-11, 0}, {2, 0, 0}, {1, 1.75e-11, 0}});
    curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(curve->poles[7], 2.0 / 3, 1e-6);
    EXPECT_NEAR(curve->poles[11], 2.0 / 3, 1e-6);
}

// Failures end with their status, no record and every array given back.
TEST_F(ConicSections, FailuresReportTheirStatus) {
    const int radius_half = MODL_law_create_constant(0.5);
    const int tiny = MODL_law_create_constant(1e-12);
    const int too_far = MODL_law_create_constant(2.0);
    const int short_of_chord = MODL_law_create_constant(0.2);
    const int negative = MODL_law_create_constant(-5.0);
    const int radius1 = MODL_law_create_constant(1.0);
    struct Case {
        const char* what;
        int family, method;
        std::vector<double> data;
        std::array<int, 5> laws;
        int status;
    };
    const Pt a{1, 0, 0}, apex{1, 1, 0}, b{0, 1, 0};
    const std::vector<Case> cases = {
        {"radius below half the chord", 1, 11, Data({a, b}), {0, radius_half, 0, 0, 0}, 7},
        {"distance too small", 1, 13, Data({a, apex, b}), {0, tiny, 0, 0, 0}, 7},
        {"distance beyond the apex", 1, 13, Data({a, apex, b}), {0, too_far, 0, 0, 0}, 5},
        {"shoulder inside the chord", 1, 13, Data({a, apex, b}), {0, short_of_chord, 0, 0, 0}, 7},
        // A negative distance puts the shoulder beyond F, here on the far side
        // of A0's angle (where the angle test alone would let it through).
        {"negative distance", 1, 13, Data({{0, 0, 0}, {2, 1, 0}, {3, 0, 0}}), {0, negative, 0, 0, 0}, 7},
        {"shoulder outside the triangle", 1, 4, Data({a, apex, b, {3, 3, 0}}), {}, 3},
        {"collinear five points", 1, 1, Data({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}), {}, 1},
        {"two points at the ends", 1, 10, Data({a, apex, b, a, b}), {}, 4},
        {"a point outside the triangle", 1, 10, Data({a, apex, b, {0.7, 0.7, 0}, {2, 2, 0}}), {}, 3},
        // Beyond the side P1 P2: only the start's weight is negative.
        {"a point beyond the side opposite the start",
         1,
         10,
         Data({a, apex, b, {0.75, 0.75, 0}, {0.5, 1.5, 0}}),
         {},
         3},
        {"shoulder beyond the side opposite the start", 1, 4, Data({a, apex, b, {0.5, 1.5, 0}}), {}, 3},
        {"unknown method", 1, 16, Data({a, apex, b}), {}, 4},
        {"family 2 method 6", 2, 6, Data({a, b}), {}, 4},
        {"family 2 method 15", 2, 15, Data({a, b}, 0.5), {}, 4},
        {"rho points: radius below half the chord", 1, 15, Data({a, b}, 0.5), {}, 8},
        {"radius law missing", 1, 11, Data({a, b}), {0, 0, 0, 0, 0}, 1},
        {"distance law missing", 1, 13, Data({a, apex, b}), {0, 0, 0, 0, 0}, 1},
        {"angle law missing", 2, 5, Data({a}), {0, radius1, 0, 0, 0}, 1},
        {"arc of a radius over 180 degrees", 1, 8, Data({a, {-1, 0, 0}, b}), {}, 3},
        // The circular construction from the start slope needs a slope neither
        // across the chord (a half circle: no apex) nor along it.
        {"start slope across the chord", 1, 7, Data({a, {2, 1, 0}, b}), {}, 1},
        {"start slope along the chord", 1, 7, Data({a, {0.5, 0.5, 0}, b}), {}, 1},
        {"start slope back along the chord", 1, 7, Data({a, {1.5, -0.5, 0}, b}), {}, 1},
        // Within the limits' tolerances: a slope 1e-5 off the chord (cosine
        // 1 - 5e-11) and one whose cosine with the chord is 5e-11.
        {"start slope just off the chord",
         1,
         7,
         Data({a, {1 - std::cos(1e-5 + M_PI / 4), std::sin(1e-5 + M_PI / 4), 0}, b}),
         {},
         1},
        {"start slope just back along the chord",
         1,
         7,
         Data({a, {1 + std::cos(1e-5 + M_PI / 4), -std::sin(1e-5 + M_PI / 4), 0}, b}),
         {},
         1},
        {"start slope just off across the chord",
         1,
         7,
         Data({a, {1 + std::cos(M_PI / 4 - 5e-11), std::sin(M_PI / 4 - 5e-11), 0}, b}),
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        Call call = Call::For(c.family, c.method, c.data);
        call.laws = c.laws;
        int status = 99;
        Curve curve = call.Run(&status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(curve, nullptr);
    }
}

// Sections that are points: accepted with status -2 and a record.
TEST_F(ConicSections, DegenerateSectionsKeepARecord) {
    const int radius1 = MODL_law_create_constant(1.0);
    const int zero_angle = MODL_law_create_constant(0.0);
    const int no_radius = MODL_law_create_constant(0.0);
    const int angle90 = MODL_law_create_constant(90.0);
    struct Case {
        const char* what;
        int family, method;
        std::array<int, 5> laws;
    };
    for (const Case& c : std::vector<Case>{{"arc of a radius over no chord", 1, 11, {0, radius1, 0, 0, 0}},
                                           {"arc turning by no angle", 2, 5, {0, radius1, zero_angle, 0, 0}},
                                           {"arc of no radius", 2, 5, {0, no_radius, angle90, 0, 0}},
                                           {"rho points over no chord", 1, 15, {0, radius1, 0, 0, 0}},
                                           {"bridge over no chord", 1, 12, {}}}) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        Call call = Call::For(c.family, c.method, Data({{1, 2, 0}, {1, 2, 0}, {1, 2, 0}, {1, 2, 0}}));
        call.laws = c.laws;
        int status = 99;
        Curve curve = call.Run(&status);
        EXPECT_EQ(status, -2);
        ASSERT_NE(curve, nullptr);
        for (double u : {0.0, 0.5, 1.0}) ExpectPoint(testsupport::ReferencePoint(curve.get(), u), {1, 2, 0}, 1e-12, "");
    }
}

// Tangent lines that are one line: the recovery takes the chord's middle as
// the apex, and the section is the chord itself.
TEST_F(ConicSections, ParallelTangentsRecoverOnTheChord) {
    Call call;
    call.method = 6;
    call.rho_option = 1;
    call.rho = 0.5;
    call.data = Data({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {5, 0, 0}});
    int status = 99;
    Curve curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    for (int i = 0; i <= 10; ++i) {
        const Pt p = testsupport::ReferencePoint(curve.get(), i / 10.0);
        EXPECT_NEAR(p[1], 0.0, 1e-15);
        EXPECT_NEAR(p[2], 0.0, 1e-15);
    }
    // Without a straight start slope there is nothing to recover for method 1.

    // The same in the section plane z = 3 with rho 0.6 (inner weights 4/3): the
    // identity frame keeps the apex in it.
    call.section = {0, 0, 1, 3};
    call.rho = 0.6;
    call.data = Data({{0, 0, 3}, {1, 0, 3}, {4, 0, 3}, {5, 0, 3}});
    curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(curve->poles[11], 4.0 / 3, 1e-15);
    for (int i = 0; i <= 10; ++i) EXPECT_NEAR(testsupport::ReferencePoint(curve.get(), i / 10.0)[2], 3.0, 1e-15);

    // Method 3 takes its shoulder A4 as the apex: a collinear triangle, whose
    // zero weights give the rational form with middle weight 1 and the inner
    // poles (A0 + 2 A4) / 3 and (A2 + 2 A4) / 3.
    call = Call::For(1, 3, Data({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {5, 0, 0}, {1, 0, 0}}));
    curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    const double poles[16] = {0, 0, 0, 1, 2.0 / 3, 0, 0, 1, 2, 0, 0, 1, 4, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(curve->poles[i], poles[i], 1e-15) << i;

    // A chord along y: the middle (0, 2.5, 0) is the apex as it is (the frame
    // of the recovery is the identity).
    call = Call::For(1, 6, Data({{0, 0, 0}, {0, 1, 0}, {0, 5, 0}, {0, 6, 0}}));
    call.rho_option = 1;
    call.rho = 0.5;
    curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    for (int i = 0; i <= 10; ++i) {
        const Pt p = testsupport::ReferencePoint(curve.get(), i / 10.0);
        EXPECT_NEAR(p[0], 0.0, 1e-15);
        EXPECT_NEAR(p[2], 0.0, 1e-15);
    }

    // Family 2 with the first tangent plane across the chord (planes x = 1 and
    // x = -1, no common point): method 1 takes its shoulder A2 as the apex. The
    // shoulder on the apex gives the weights (0, 1/2, 0), so middle weight 1: the
    // parabola over (1, 0), (0, 0.5), (-1, 0), through (0, 0.25) at its middle.
    call = Call::For(2, 1, Data({{1, 0, 0}, {-1, 0, 0}, {0, 0.5, 0}}));
    call.planes = {1, 0, 0, 1, -1, 0, 0, 1};
    curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    ExpectPoint(testsupport::ReferencePoint(curve.get(), 0.5), {0, 0.25, 0}, 1e-12, "middle");
}

// Tangents that do not meet beside the chord (a half turn: parallel tangents at
// both ends of a diameter) recover through the frame about the start instead of
// failing: the section still runs from A0 to its end. Tangent planes parallel to
// a start slope along the chord take the chord's middle as the apex: a straight
// section.
TEST_F(ConicSections, TangentsThatDoNotMeetRecoverThroughAFrame) {
    struct Case {
        const char* what;
        int family, method;
        std::vector<double> data;
        std::array<double, 8> planes;
        Pt end;
        bool straight;
    };
    const std::vector<Case> cases = {
        {"parallel planes across the chord",
         2,
         2,
         Data({{1, 0, 0}, {-1, 0, 0}}),
         {1, 0, 0, 1, -1, 0, 0, 1},
         {-1, 0, 0},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        Call call = Call::For(c.family, c.method, c.data);
        call.planes = c.planes;
        call.rho_option = 1;
        call.rho = 0.5;
        int status = 99;
        Curve curve = call.Run(&status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(curve, nullptr);
        ExpectPoint(testsupport::ReferencePoint(curve.get(), 0.0), {1, 0, 0}, 1e-12, "start");
        ExpectPoint(testsupport::ReferencePoint(curve.get(), 1.0), c.end, 1e-12, "end");
        if (c.straight) {
            for (int i = 0; i <= 10; ++i) EXPECT_NEAR(testsupport::ReferencePoint(curve.get(), i / 10.0)[1], 0, 1e-12);
        }
    }
}

// Tangent lines parallel across a diameter ask for half a turn, which no conic
// section makes: the frame's recovered apex leaves the section plane, and the
// section is refused rather than made off its plane.
TEST_F(ConicSections, HalfTurnBetweenParallelTangentsIsRefused) {
    testsupport::MemoryBalance balance;
    Call call = Call::For(1, 6, Data({{1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, 1, 0}}));
    call.rho_option = 1;
    call.rho = 0.5;
    int status = 99;
    Curve curve = call.Run(&status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(curve, nullptr);
    // The same with the section plane's normal reversed: the apex leaves the
    // plane on the other side of it.
    call.section = {0, 0, -1, 0};
    curve = call.Run(&status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(curve, nullptr);
}

// Family 2 method 7 takes its start slope along the line common to the first
// tangent plane and the section plane: a first plane tilted from the section
// plane by less than 1e-10 gives none, and the section fails (status 1, the
// recovery finding no apex either); tilted by 2e-10 it gives the quarter circle.
TEST_F(ConicSections, StartSlopeInBothPlanesNeedsTheirCommonLine) {
    for (const auto& [tilt, expected] : {std::pair{5e-11, 1}, std::pair{2e-10, 0}}) {
        SCOPED_TRACE(tilt);
        testsupport::MemoryBalance balance;
        Call call = Call::For(2, 7, Data({{1, 0, 0}, {0, 1, 0}}));
        call.planes = {tilt, 0, std::sqrt(1 - tilt * tilt), tilt, 0, 1, 0, 1};
        int status = 99;
        Curve curve = call.Run(&status);
        EXPECT_EQ(status, expected);
        if (expected == 0) {
            ASSERT_NE(curve, nullptr);
            EXPECT_LT(Residual(Circle({0, 0, 0}, 1), curve.get()), 1e-12);
        } else {
            EXPECT_EQ(curve, nullptr);
        }
    }
}

// The bridges leave each end along the given tangent line.
TEST_F(ConicSections, BridgesFollowTheEndTangents) {
    struct Case {
        const char* what;
        int family, method;
        std::vector<double> data;
        Pt start_tangent, end_tangent;
        std::array<double, 8> planes{1, 0, 0, 1, 0, 1, 0, 1};
    };
    for (const Case& c : std::vector<Case>{
             {"two slopes", 1, 12, Data({{0, 0, 0}, {1, 1, 0}, {4, 0, 0}, {5, -1, 0}}), {1, 1, 0}, {1, -1, 0}},
             {"slopes towards the three-plane point", 2, 4, Data({{1, 0, 0}, {0, 1, 0}}), {0, 1, 0}, {-1, 0, 0}},
             // The planes x = 1 and x + y = 1 meet the section plane at the start:
             // the chord without its component along each plane's normal.
             {"three-plane point at the start",
              2,
              4,
              Data({{1, 0, 0}, {0, 1, 0}}),
              {0, 1, 0},
              {-1, 1, 0},
              {1, 0, 0, 1, kRoot2, kRoot2, 0, kRoot2}},
             // The planes x + y = 1 and y = 1 meet the section plane at the end.
             {"three-plane point at the end",
              2,
              4,
              Data({{1, 0, 0}, {0, 1, 0}}),
              {-1, 1, 0},
              {-1, 0, 0},
              {kRoot2, kRoot2, 0, kRoot2, 0, 1, 0, 1}},
             // A tangent plane x + z = 1 leaning over the section: the three-plane
             // point (1, 1, 0) still gives the slopes (the chord without its
             // component along that normal would leave the section).
             {"tilted tangent plane",
              2,
              4,
              Data({{1, 0, 0}, {0, 1, 0}}),
              {0, 1, 0},
              {-1, 0, 0},
              {kRoot2, 0, kRoot2, kRoot2, 0, 1, 0, 1}}}) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        Call call = Call::For(c.family, c.method, c.data);
        call.planes = c.planes;
        int status = 99;
        Curve curve = call.Run(&status);
        ASSERT_EQ(status, 0);
        const double* q = curve->poles;
        const Pt d0{q[4] - q[0], q[5] - q[1], q[6] - q[2]}, d1{q[12] - q[8], q[13] - q[9], q[14] - q[10]};
        double cross[3];
        Orvo::Math::Cross(d0.data(), c.start_tangent.data(), cross);
        EXPECT_LT(Orvo::Math::Norm(cross), 1e-12);
        EXPECT_GT(Orvo::Math::Dot(d0.data(), c.start_tangent.data()), 0.0);
        Orvo::Math::Cross(d1.data(), c.end_tangent.data(), cross);
        EXPECT_LT(Orvo::Math::Norm(cross), 1e-12);
        EXPECT_GT(Orvo::Math::Dot(d1.data(), c.end_tangent.data()), 0.0);
    }
}

// Laws over their own range take the normalised spine parameter; the others
// take t. The section's t, u and version are kept for the sweep.
TEST_F(ConicSections, LawsTakeTheirParameter) {
    const int over_range = MODL_law_create_points({10.0, 20.0}, {0.3, 0.7});
    const int linear = MODL_law_create_linear(0.2, 0.6);
    const int cubic = MODL_law_create_cubic(0.2, 0.6);  // 0.4 at t = 0.5
    Call call;
    call.data = Data({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    call.rho_option = 0;
    call.range = {10, 20, 0, 1};
    call.t = 0.5;
    struct Case {
        int law;
        double rho;
    };
    for (const Case& c : {Case{over_range, 0.5}, Case{linear, 0.4}, Case{cubic, 0.4}}) {
        call.laws = {c.law, 0, 0, 0, 7};
        int status = 99;
        Curve curve = call.Run(&status);
        ASSERT_EQ(status, 0);
        const double w = c.rho / (1.0 - c.rho);
        EXPECT_NEAR(curve->poles[7], (1.0 + 2.0 * w) / 3.0, 1e-12);
    }
    EXPECT_EQ(conic_bcurv_ask_state().t, 0.5);
    EXPECT_EQ(conic_bcurv_ask_state().u, 15.0);
    EXPECT_EQ(conic_bcurv_ask_state().version, 7);
    // A spine range of no length cannot be normalised: u is then t.
    call.range = {10, 20, 0, 0};
    call.laws = {linear, 0, 0, 0, 7};
    int status = 99;
    Curve curve = call.Run(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(conic_bcurv_ask_state().u, 0.5);
    conic_bcurv_reset_state();
    EXPECT_EQ(conic_bcurv_ask_state().version, 0);
}

// The arc by radius and angle starts off the first plane's normal: from
// version 2 its component in the section plane, before it the normal itself
// (whose arc, turned about the section normal, has the smaller horizontal
// radius).
TEST_F(ConicSections, ArcByRadiusAndAngleTakesTheNormalInTheSectionPlaneFromVersion2) {
    const int radius1 = MODL_law_create_constant(1.0);
    const int angle90 = MODL_law_create_constant(90.0);
    const double k = kRoot2;
    struct Case {
        int version;
        Pt centre;
        double radius;
    };
    for (const Case& c : {Case{2, {2, 0, 0}, 1.0}, Case{3, {2, 0, 0}, 1.0}, Case{1, {1 + k, 0, 0}, k}}) {
        SCOPED_TRACE(c.version);
        Call call = Call::For(2, 5, Data({{1, 0, 0}}));
        call.planes = {k, 0, k, k, 0, 1, 0, 1};
        call.laws = {0, radius1, angle90, 0, c.version};
        int status = 99;
        Curve curve = call.Run(&status);
        ASSERT_EQ(status, 0);
        EXPECT_LT(Residual(Circle(c.centre, c.radius), curve.get()), 1e-12);
        ExpectPoint(testsupport::ReferencePoint(curve.get(), 1.0), {c.centre[0], -c.radius, 0}, 1e-12, "end");
    }
}

// A formula of the developed length (r + T / 2) a, standing in for the host's
// bend-allowance module.
class NeutralFibre : public Orvo::Bendform::ModuleRoot {
public:
    std::vector<double> AskValues() const override { return {2.0, 0.0, 0.0}; }
    void SetValues(double thickness, double radius, double angle) override {
        thickness_ = thickness;
        radius_ = radius;
        angle_ = angle;
    }
    double Evaluate() const override { return (radius_ + thickness_ / 2.0) * angle_; }

private:
    double thickness_ = 0.0, radius_ = 0.0, angle_ = 0.0;
};

// A bend correction needs the bend-allowance module: absent here, the call
// raises 641139 and gives its arrays back; present, radius and angle follow it.
TEST_F(ConicSections, BendCorrectionNeedsItsModule) {
    const int radius1 = MODL_law_create_constant(1.0);
    const int angle90 = MODL_law_create_constant(90.0);
    const int half = MODL_law_create_constant(0.5);
    Call call;
    call.family = 2;
    call.method = 5;
    call.data = Data({{1, 0, 0}});
    call.laws = {0, radius1, angle90, half, 0};
    {
        testsupport::MemoryBalance balance;
        int status = 99;
        EXPECT_EQ(testsupport::RaisedText(641139, [&] { call.Run(&status); }), "warning : expected module not found");
    }
    NeutralFibre module;
    PART_set_bendform_module_root(&module);
    int status = 99;
    Curve curve = call.Run(&status);
    PART_set_bendform_module_root(nullptr);
    ASSERT_EQ(status, 0);
    // L = (1 + 1) pi / 2, k = 0.5: the angle becomes pi / 4 and the radius
    // L / (pi / 4) - k T = 3, about the centre on the first plane's normal.
    EXPECT_LT(Residual(Circle({4, 0, 0}, 3), curve.get()), 1e-12);
    const Pt end = testsupport::ReferencePoint(curve.get(), 1.0);
    EXPECT_NEAR(std::atan2(-end[1], 4.0 - end[0]), M_PI / 4.0, 1e-12);

    // The correction's sign, not the angle law's, decides: an angle of -90
    // corrected by 0.5 is measured as its magnitude, becomes pi / 4 and bends
    // as above.
    const int angleMinus90 = MODL_law_create_constant(-90.0);
    const int none = MODL_law_create_constant(0.0);
    PART_set_bendform_module_root(&module);
    call.laws = {0, radius1, angleMinus90, half, 0};
    curve = call.Run(&status);
    ASSERT_EQ(status, 0);
    EXPECT_LT(Residual(Circle({4, 0, 0}, 3), curve.get()), 1e-12);
    const Pt turned = testsupport::ReferencePoint(curve.get(), 1.0);
    EXPECT_NEAR(std::atan2(-turned[1], 4.0 - turned[0]), M_PI / 4.0, 1e-12);
    // A correction of 0 leaves no angle: no arc (status 1).
    call.laws = {0, radius1, angle90, none, 0};
    curve = call.Run(&status);
    PART_set_bendform_module_root(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(curve, nullptr);
}

}  // namespace
