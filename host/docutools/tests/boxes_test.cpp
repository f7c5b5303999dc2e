// Principal boxes of evaluator curves and surfaces against hand values.
#include "docutools/docutools.h"

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "numera/vector.h"

#include <gtest/gtest.h>

#include <cmath>

using Orvo::Math::Norm;

namespace {

// Builds lines, arcs, a cubic B-curve and bilinear patches as evaluator records and checks the
// boxes BoxCurve and BoxSurface give for them. Each record comes from evallo and is handed to a
// constructor such as ev05p1, whose curve the test later releases with evcrvf. A curve's box comes
// back as a kind (1 for the line, 2 for the half circle, 3 for the spatial cubic), a centre, three
// axes in nine numbers and three extents. A surface's box is twelve numbers, with its edge vectors
// at 3, 6 and 9.
CALC_CURVE_struct_s* arc(double r, double t0, double t1, double z) {
    // The record's first field becomes 1 only when the sweep is 2 pi to within 1e-12: arc(2, 0, 2
    // * M_PI, 0) gets 1, the half circle 0.
    auto* a = static_cast<EVC_arc_s*>(evallo(sizeof(EVC_arc_s), "ev"));
    *a = EVC_arc_s{std::fabs(t1 - t0 - 2 * M_PI) < 1e-12 ? 1 : 0, {t0, t1}, r, {0, 0, z}, {1, 0, 0}, {0, 1, 0}};
    return ev05p1(a);
}

TEST(BoxCurve, LinesArcsAndSpatialCurves) {
    auto* l = static_cast<EVC_line_s*>(evallo(sizeof(EVC_line_s), "ev"));
    *l = EVC_line_s{{0, 0, 0}, {3, 4, 0}};
    CALC_CURVE_struct_s* line = ev03p1(l);
    ASSERT_NE(line, nullptr);
    int kind = -1;
    double c[3], ax[9], ext[3];
    ASSERT_EQ(BoxCurve(line, nullptr, &kind, c, ax, ext), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_NEAR(ext[0], 5, 1e-12);
    EXPECT_NEAR(ext[1], 0, 1e-9);
    EXPECT_NEAR(c[0], 1.5, 1e-12);
    EXPECT_NEAR(c[1], 2, 1e-12);
    // The line's direction is (3, 4, 0) / 5 = (0.6, 0.8, 0); the absolute value accepts an axis
    // pointing either way.
    EXPECT_NEAR(std::fabs(ax[0] * 0.6 + ax[1] * 0.8), 1, 1e-12);
    // Half the line only.
    const double half[2] = {0, 0.5};
    ASSERT_EQ(BoxCurve(line, half, &kind, c, ax, ext), 0);
    EXPECT_NEAR(ext[0], 2.5, 1e-12);
    evcrvf(line);

    // A half circle of radius 1: 2 across, 1 high, centre (0, 0.5).
    CALC_CURVE_struct_s* h = arc(1, 0, M_PI, 3);
    ASSERT_EQ(BoxCurve(h, nullptr, &kind, c, ax, ext), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_NEAR(ext[0], 2, 1e-9);
    EXPECT_NEAR(ext[1], 1, 1e-9);
    EXPECT_NEAR(c[1], 0.5, 1e-9);
    EXPECT_NEAR(c[2], 3, 1e-12);
    EXPECT_NEAR(std::fabs(ax[8]), 1, 1e-9);  // third axis is the normal
    evcrvf(h);

    // A cubic with poles off one plane is spatial.
    double* knots = static_cast<double*>(evallo(8 * sizeof(double), "ev"));
    double* poles = static_cast<double*>(evallo(16 * sizeof(double), "ev"));
    const double k[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    // Each pole is x, y, z and weight. The first three lie in z = 0 and the fourth, (1, 1, 1),
    // leaves that plane.
    const double p[16] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    std::copy(k, k + 8, knots);
    std::copy(p, p + 16, poles);
    const int header[3] = {4, 4, 0};
    BCURVE_DATA* bc = ev091p(header, knots, poles);
    ASSERT_NE(bc, nullptr);
    CALC_CURVE_struct_s* cubic = ev09p1(bc);
    ASSERT_EQ(BoxCurve(cubic, nullptr, &kind, c, ax, ext), 0);
    EXPECT_EQ(kind, 3);
    evcrvf(cubic);

    EXPECT_EQ(BoxCurve(nullptr, nullptr, &kind, c, ax, ext), PX_ERROR_bad_value);
    const double bad[2] = {NAN, 1};
    CALC_CURVE_struct_s* full = arc(2, 0, 2 * M_PI, 0);
    EXPECT_EQ(BoxCurve(full, bad, &kind, c, ax, ext), PX_ERROR_bad_value);
    ASSERT_EQ(BoxCurve(full, nullptr, &kind, c, ax, ext), 0);
    EXPECT_NEAR(ext[0], 4, 1e-9);
    EXPECT_NEAR(ext[1], 4, 1e-9);
    evcrvf(full);
}

// A bilinear patch through four corners, as an evaluator surface.
SURF* patch(const double corners[4][3]) {
    double* ku = static_cast<double*>(evallo(4 * sizeof(double), "ev"));
    double* kv = static_cast<double*>(evallo(4 * sizeof(double), "ev"));
    const double k[4] = {0, 0, 1, 1};
    std::copy(k, k + 4, ku);
    std::copy(k, k + 4, kv);
    double** rows = static_cast<double**>(evallo(2 * sizeof(double*), "ev"));
    double* block = static_cast<double*>(evallo(16 * sizeof(double), "ev"));
    for (int i = 0; i < 4; ++i) {
        for (int m = 0; m < 3; ++m) block[4 * i + m] = corners[i][m];
        block[4 * i + 3] = 1;
    }
    // Both rows point into one block: a row is two poles of four doubles, so corners 2 and 3 start
    // at offset 8.
    rows[0] = block;
    rows[1] = block + 8;
    const int header[6] = {2, 2, 2, 2, 0, 0};
    BSURF_DATA* b = ev43p0(header, ku, kv, rows);
    // ASSERT_NE would not compile here, as it returns without a value.
    EXPECT_NE(b, nullptr);
    auto* s = new SURF{};
    s->type = SURF_TYPE_BSURFACE;
    s->bsurf = b;
    s->range[0] = 0;
    s->range[1] = 1;
    s->range[2] = 0;
    s->range[3] = 1;
    return s;
}

TEST(BoxSurface, FlatAndTwistedPatches) {
    const double flat[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}};
    SURF* s = patch(flat);
    double box[12];
    int status = -1;
    BoxSurface(s, nullptr, box, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(Norm(box + 3), 2, 1e-9);
    EXPECT_NEAR(Norm(box + 6), 1, 1e-9);
    EXPECT_NEAR(Norm(box + 9), 0, 1e-9);
    // For perpendicular edges the sum's length is the box diagonal whatever their signs: sqrt(2 *
    // 2 + 1 * 1).
    const double diag[3] = {box[3] + box[6] + box[9], box[4] + box[7] + box[10], box[5] + box[8] + box[11]};
    EXPECT_NEAR(Norm(diag), std::sqrt(5.0), 1e-9);
    ev4350(s->bsurf);
    delete s;

    // z = u v over the unit square: the saddle has height.
    const double twisted[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    s = patch(twisted);
    BoxSurface(s, nullptr, box, &status);
    ASSERT_EQ(status, 0);
    // About the plane z = u/2 + v/2 - 1/4 the corners deviate by 1/4 either way, a thickness of
    // about 0.41, so 0.1 is a loose lower bound.
    EXPECT_GT(Norm(box + 9), 0.1);
    ev4350(s->bsurf);
    delete s;
    BoxSurface(nullptr, nullptr, box, &status);
    EXPECT_EQ(status, PX_ERROR_bad_value);
}

}  // namespace
