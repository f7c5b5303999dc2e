// Elliptical kernel edges read as conic records: a solid lofted between an
// ellipse and a circle, its elliptical rim asked through es0610 and checked
// against OpenCASCADE's ellipse in the same frame.
#include <gtest/gtest.h>

#include <ElCLib.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>

#include <cmath>
#include <limits>

#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "curves/conic_services.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

// The ellipse's frame (mm): centre, normal and major axis, all oblique.
const double kCentre[3] = {5, -3, 8};
// Unit length (0.36 + 0.64 = 1) and square to kMajor, so with their cross product the two form an
// orthonormal frame; the test below relies on that to turn coordinates back without an inverse.
const double kNormal[3] = {0, 0.6, 0.8};
const double kMajor[3] = {1, 0, 0};
constexpr double kR1 = 30, kR2 = 12;

// Builds the solid anew for each test and finds its two rims by curve type. Fatal assertions in
// SetUp keep a test body from running with a rim missing.
class EllipticalEdge : public testsupport::CurvePartTest {
protected:
    tag_t ellipse_edge = NULL_TAG, circle_edge = NULL_TAG;

    void SetUp() override {
        CurvePartTest::SetUp();
        // Kernel lengths are part lengths times k. Centres and radii take the factor; the normal
        // and major axis are directions and must not.
        const double k = pxsfac.part_to_kernel;
        TK_ELLIPSE_sf_s e{testsupport::Frame(kCentre[0] * k, kCentre[1] * k, kCentre[2] * k,
                                             {{kNormal[0], kNormal[1], kNormal[2]}}, {{kMajor[0], kMajor[1], kMajor[2]}}),
                          kR1 * k, kR2 * k};
        // The circle's centre is offset by (0, 24, 32), which is 40 times the normal: the profiles
        // lie in parallel planes 40 mm apart on one axis.
        TK_CIRCLE_sf_s c{testsupport::Frame(kCentre[0] * k, (kCentre[1] + 24) * k, (kCentre[2] + 32) * k,
                                            {{kNormal[0], kNormal[1], kNormal[2]}}, {{kMajor[0], kMajor[1], kMajor[2]}}),
                         10 * k};
        int profiles[2] = {0, 0};
        ASSERT_EQ(TK_ELLIPSE_create(&e, &profiles[0]), TK_ERROR_no_errors);
        ASSERT_EQ(TK_CIRCLE_create(&c, &profiles[1]), TK_ERROR_no_errors);
        int body = 0;
        ASSERT_EQ(TK_BODY_make_lofted(2, profiles, &body), TK_ERROR_no_errors);
        // Entities are made before the loop, which looks up each edge's tag with pxlook.
        PX_create_body_entities(part, body);
        for (int edge : testsupport::EdgesOf(body)) {
            const tag_t host = pxlook(edge);
            if (PX_curve_ask_type(host) == TK_CLASS_ellipse) ellipse_edge = host;
            if (PX_curve_ask_type(host) == TK_CLASS_circle) circle_edge = host;
        }
        ASSERT_NE(ellipse_edge, NULL_TAG);
        ASSERT_NE(circle_edge, NULL_TAG);
    }
};

TEST_F(EllipticalEdge, RecordMatchesTheReferenceEllipse) {
    double v[13];
    es0610(&ellipse_edge, v);
    double range[2];
    es0330(&ellipse_edge, range);
    // Exact comparison: the record must carry the very range es0330 answers, not a recomputed one.
    EXPECT_EQ(v[0], range[0]);
    EXPECT_EQ(v[1], range[1]);
    EXPECT_NEAR(v[1] - v[0], 2 * M_PI, 1e-9);  // a closed rim
    EXPECT_NEAR(v[9], kR1, 1e-9);
    EXPECT_NEAR(v[10], kR2, 1e-9);
    EXPECT_EQ(v[11], 0.0);
    EXPECT_EQ(v[12], 1.0);

    // The record's frame: X the major axis, Y = Z x X, Z the normal.
    double y[3];
    // Y = (0, 0.8, -0.6).
    Orvo::Math::Cross(kNormal, kMajor, y);
    const double* rows[3] = {kMajor, y, kNormal};
    // Sums the frame's axes weighted by the record's coordinates, which are measured from the
    // absolute origin, not the ellipse's centre. The centre (5, -3, 8) is (5, -7.2, 4.6) in the
    // frame, and 5 X - 7.2 Y + 4.6 Z gives it back.
    auto absolute = [&](double x, double yy, double z, double out[3]) {
        for (int i = 0; i < 3; ++i) out[i] = x * rows[0][i] + yy * rows[1][i] + z * rows[2][i];
    };
    const gp_Elips reference(gp_Ax2(gp_Pnt(kCentre[0], kCentre[1], kCentre[2]), gp_Dir(kNormal[0], kNormal[1], kNormal[2]),
                                    gp_Dir(kMajor[0], kMajor[1], kMajor[2])),
                             kR1, kR2);
    double p[3];
    absolute(v[7], v[8], v[2], p);
    testsupport::ExpectNear3(p, kCentre[0], kCentre[1], kCentre[2], 1e-9);
    for (int end = 0; end < 2; ++end) {
        const gp_Pnt q = ElCLib::Value(range[end], reference);
        // End 0 reads v[3] and v[4], end 1 reads v[5] and v[6]; both share the height v[2], as the
        // curve lies in one plane square to Z.
        absolute(v[3 + 2 * end], v[4 + 2 * end], v[2], p);
        testsupport::ExpectNear3(p, q.X(), q.Y(), q.Z(), 1e-9);
    }
    // A partial range gives the points at its own ends.
    const double part_range[2] = {0.4, 2.5};
    // The axes output is optional: null is passed here, an array in the next test.
    ASSERT_EQ(kfp_ftn_ellipse(es7010(&ellipse_edge), part_range, v, nullptr), 0);
    for (int end = 0; end < 2; ++end) {
        const gp_Pnt q = ElCLib::Value(part_range[end], reference);
        absolute(v[3 + 2 * end], v[4 + 2 * end], v[2], p);
        testsupport::ExpectNear3(p, q.X(), q.Y(), q.Z(), 1e-9);
    }
}

TEST_F(EllipticalEdge, RefusesOtherEdgesAndNonFiniteRanges) {
    double v[13], axes[9];
    const double range[2] = {0.0, 1.0};
    EXPECT_EQ(kfp_ftn_ellipse(es7010(&circle_edge), range, v, axes), 1);
    // v starts uninitialised, so a zero major radius shows that the refusal itself writes the
    // record.
    EXPECT_EQ(v[9], 0.0);
    const double bad[2] = {0.0, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(kfp_ftn_ellipse(es7010(&ellipse_edge), bad, v, axes), 1);
    EXPECT_EQ(v[9], 0.0);
    // The same range the circle was refused with succeeds on the ellipse, so the edge's kind
    // caused that refusal.
    ASSERT_EQ(kfp_ftn_ellipse(es7010(&ellipse_edge), range, v, axes), 0);
    testsupport::ExpectNear3(axes, kMajor[0], kMajor[1], kMajor[2], 1e-12);
    testsupport::ExpectNear3(axes + 6, kNormal[0], kNormal[1], kNormal[2], 1e-12);
}

}  // namespace
