// Curve entities from kernel curves: each kind of kernel curve gives the
// evaluator of its kind, running through the kernel curve's points over the
// range in part units (through the seam of a circle too); failures hand out
// nothing.
#include "docutools/kernel_curve_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numera/tol.h"
#include "numera/vector.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr tag_t kMadeEntity = 42;
const int kContinuity[2] = {2, 2};

int g_type = 0;
int MakerRecordingType(CALC_CURVE_struct_s* curve, tag_t* entity) {
    g_type = curve->type;
    *entity = kMadeEntity;
    return 0;
}
int FailingMaker(CALC_CURVE_struct_s*, tag_t* entity) {
    *entity = 7;
    return PX_ERROR_bad_value;
}

// The largest distance between the kernel curve over the range (part units)
// and the host curve, sampled at the host curve's points and measured to the
// kernel curve's nearest point.
double Deviation(int kernel, CALC_CURVE_struct_s* host) {
    double range[2];
    evcrvp(host, range);
    double worst = 0;
    for (int i = 0; i <= 32; ++i) {
        double p[3];
        EXPECT_EQ(evcrve(host, 0, range[0] + (range[1] - range[0]) * i / 32.0, p), 0);
        TK_VECTOR_s q{{p[0] * pxsfac.part_to_kernel, p[1] * pxsfac.part_to_kernel, p[2] * pxsfac.part_to_kernel}};
        double t = 0;
        EXPECT_EQ(TK_CURVE_parameterise_vector(kernel, &q, &t), TK_ERROR_no_errors);
        TK_VECTOR_s k[1];
        EXPECT_EQ(TK_CURVE_eval(kernel, t, 0, k), TK_ERROR_no_errors);
        double kp[3] = {k[0].coord[0] * pxsfac.kernel_to_part, k[0].coord[1] * pxsfac.kernel_to_part,
                        k[0].coord[2] * pxsfac.kernel_to_part};
        worst = std::max(worst, Orvo::Math::Distance(p, kp));
    }
    return worst;
}

// The host curve's ends are the kernel curve's points at the range's ends.
void ExpectEnds(int kernel, CALC_CURVE_struct_s* host, const double range[2]) {
    double own[2];
    evcrvp(host, own);
    for (int e = 0; e < 2; ++e) {
        TK_VECTOR_s k[1];
        ASSERT_EQ(TK_CURVE_eval(kernel, range[e], 0, k), TK_ERROR_no_errors);
        double p[3];
        ASSERT_EQ(evcrve(host, 0, own[e], p), 0);
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(p[d], k[0].coord[d] * pxsfac.kernel_to_part, 1e-9) << e;
    }
}

int Ellipse() {
    TK_ELLIPSE_sf_s sf{testsupport::Frame(0.01, 0.02, 0.0, {{0, 1, 1}}, {{1, 0, 0}}), 0.05, 0.02};
    sf.basis_set.axis = {{0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)}};
    int e = 0;
    EXPECT_EQ(TK_ELLIPSE_create(&sf, &e), TK_ERROR_no_errors);
    return e;
}

int CubicBCurve() {
    double vertex[12] = {0, 0, 0, 0.01, 0.03, 0, 0.03, -0.01, 0.01, 0.04, 0.02, 0.02};
    int mult[2] = {4, 4};
    double knot[2] = {0, 1};
    TK_BCURVE_sf_s sf{3, 4, 3, 0, vertex, 2, mult, knot, 0, 0};
    int c = 0;
    EXPECT_EQ(TK_BCURVE_create(&sf, &c), TK_ERROR_no_errors);
    return c;
}

// A curve where two crossing cylinders meet (radii 0.03 along z and 0.02 along
// x, 0.005 apart): an intersection curve of the kernel, with no standard form.
int IntersectionCurve() {
    const TK_CYL_sf_s upright{testsupport::Frame(), 0.03};
    const TK_CYL_sf_s across{testsupport::Frame(0, 0.005, 0, {{1, 0, 0}}, {{0, 1, 0}}), 0.02};
    int cylinders[2] = {0, 0};
    EXPECT_EQ(TK_CYL_create(&upright, &cylinders[0]), TK_ERROR_no_errors);
    EXPECT_EQ(TK_CYL_create(&across, &cylinders[1]), TK_ERROR_no_errors);
    int nCurves = 0;
    int* curves = nullptr;
    EXPECT_EQ(TK_SURF_intersect_surf(cylinders[0], cylinders[1], nullptr, nullptr, nullptr, &nCurves, &curves),
              TK_ERROR_no_errors);
    const int kept = nCurves > 0 ? curves[0] : 0;
    for (int i = 1; i < nCurves; ++i) TK_ENTITY_delete(1, &curves[i]);
    TK_MEMORY_free(curves);
    TK_ENTITY_delete(2, cylinders);
    return kept;
}

TEST(KernelCurveEntity, EachKindGivesItsEvaluatorOverTheRange) {
    PX_set_curve_entity_maker(&MakerRecordingType);
    const int line = testsupport::Line({{0.01, 0, 0}}, {{0, 0, 1}});
    const int circle = testsupport::Circle(testsupport::Frame(0, 0, 0.02, {{1, 0, 0}}, {{0, 1, 0}}), 0.03);
    int seam = 0;
    ASSERT_EQ(TK_CURVE_make_trimmed(circle, 5.5, 0.7, &seam), TK_ERROR_no_errors);
    const int ellipse = Ellipse(), bcurve = CubicBCurve(), meeting = IntersectionCurve();
    ASSERT_NE(meeting, 0);
    TK_CLASS_t meetingClass = 0;
    TK_ENTITY_ask_class(meeting, &meetingClass);
    EXPECT_EQ(meetingClass, TK_CLASS_icurve);
    TK_INTERVAL_s interval{};
    ASSERT_EQ(TK_CURVE_ask_interval(meeting, &interval), TK_ERROR_no_errors);
    const double span = interval.value[1] - interval.value[0];
    const double tolerance = 1e-4;  // part units
    // The kernel's precision in part units: what a B-curve copy and a fitted
    // intersection curve keep to, however much looser the tolerance asked.
    const double precision = TK_LINEAR_PRECISION * pxsfac.kernel_to_part;
    struct Case {
        const char* what;
        int curve;
        double range[2];
        int type;
        double deviation;  // expected at most
    } cases[] = {
        {"line", line, {-0.02, 0.05}, CALC_CURVE_LINE, 1e-9},
        {"arc", circle, {0.3, 2.0}, CALC_CURVE_ARC, 1e-9},
        {"arc through the seam", seam, {5.5, 0.7 + 2 * kPi}, CALC_CURVE_ARC, 1e-9},
        {"ellipse", ellipse, {-1.0, 2.5}, CALC_CURVE_CONIC, 1e-9},
        {"B-curve piece, copied", bcurve, {0.2, 0.9}, CALC_CURVE_BCURVE, 1e-9},
        {"intersection curve piece, fitted",
         meeting,
         {interval.value[0] + 0.1 * span, interval.value[0] + 0.6 * span},
         CALC_CURVE_BCURVE,
         precision},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag_t entity = 0;
        int status = -1;
        g_type = 0;
        CALC_CURVE_struct_s* made = pxtccu_new(c.curve, tolerance, 1, kContinuity, 0, c.range, &entity, &status);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(entity, kMadeEntity);
        EXPECT_EQ(g_type, c.type);
        EXPECT_EQ(made->type, c.type);
        ExpectEnds(c.curve, made, c.range);
        EXPECT_LE(Deviation(c.curve, made), c.deviation);
        EVC_free(made);
    }
    const int all[] = {line, circle, seam, ellipse, bcurve, meeting};
    TK_ENTITY_delete(6, all);
    PX_set_curve_entity_maker(nullptr);
}

TEST(KernelCurveEntity, FailuresHandOutNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int circle = testsupport::Circle(testsupport::Frame(), 0.01);
    const int plane = testsupport::Plane(testsupport::Frame());
    PX_set_curve_entity_maker(&MakerRecordingType);
    struct Case {
        const char* what;
        int curve;
        double tolerance;
        double range[2];
        int status;
    } cases[] = {
        {"tolerance not finite", circle, nan, {0, 1}, PX_ERROR_bad_value},
        {"tolerance zero", circle, 0.0, {0, 1}, PX_ERROR_bad_value},
        {"range reversed", circle, 1e-4, {1, 0}, PX_ERROR_bad_value},
        {"range not finite", circle, 1e-4, {0, nan}, PX_ERROR_bad_value},
        {"no curve", plane, 1e-4, {0, 1}, PX_ERROR_wrong_type},
        {"no entity", 0, 1e-4, {0, 1}, PX_ERROR_wrong_type},
        {"longer than a circle", circle, 1e-4, {0, 7}, PX_ERROR_bad_value},
    };
    for (const Case& c : cases) {
        tag_t entity = 5;
        int status = 0;
        EXPECT_EQ(pxtccu_new(c.curve, c.tolerance, 1, kContinuity, 0, c.range, &entity, &status), nullptr) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(entity, NULL_TAG) << c.what;
    }
    // The maker's failure is the status, and its half-made tag is not handed out.
    PX_set_curve_entity_maker(&FailingMaker);
    tag_t entity = 5;
    int status = 0;
    const double range[2] = {0, 1};
    EXPECT_EQ(pxtccu_new(circle, 1e-4, 1, kContinuity, 0, range, &entity, &status), nullptr);
    EXPECT_EQ(status, PX_ERROR_bad_value);
    EXPECT_EQ(entity, NULL_TAG);
    PX_set_curve_entity_maker(nullptr);
    const int all[] = {circle, plane};
    TK_ENTITY_delete(2, all);
}

}  // namespace
