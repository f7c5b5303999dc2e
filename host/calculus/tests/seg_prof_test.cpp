// Segment profiles of boundary curves on wall faces: breaks at the exact
// crossings of face edges, each segment's surface the face under it, and the
// refusals of curves that leave the wall.
#include "calculus/seg_prof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numera/vector.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"

namespace {

using Orvo::Math::Point3;

// The profile of a B-curve on faces, released at the end of the scope.
struct Profile {
    Profile(BCURVE_DATA* curve, const std::vector<int>& faces, double tolerance) : record(curve) {
        CALC_CURVE_struct_s* handle = ev09p1(record.get());
        status = BSRF_seg_prof_on_faces(handle, int(faces.size()), faces.data(), tolerance, 100, &profile);
        ev0951(handle);
    }
    ~Profile() { BSRF_seg_prof_free_data(profile); }
    // Unit normal of the wall at the curve point of parameter t, through the
    // segment that the parameter picks.
    std::array<double, 3> Normal(double t) const {
        const std::array<double, 3> p = testsupport::ReferencePoint(record.get(), t);
        BSRF_near_point_s b;
        int error = -1;
        EXPECT_EQ(
            BSRF_get_near_nor_w_seg_data(p.data(), profile->count, t, profile->segments, BSRF_NEAR_ALL, &b, &error), 0);
        const double n = Orvo::Math::Norm(b.raw_normal);
        return {b.raw_normal[0] / n, b.raw_normal[1] / n, b.raw_normal[2] / n};
    }
    testsupport::Curve record;
    BSRF_seg_prof_t* profile = nullptr;
    int status = -1;
};

// |cos| of the angle between a unit normal and a direction.
double Along(const std::array<double, 3>& n, std::array<double, 3> d) {
    return std::fabs(Orvo::Math::Dot(n.data(), d.data())) / Orvo::Math::Norm(d.data());
}

// The folded sheet of the tests: flat for y in [0, 4], then rising 1e-3 per
// unit of y up to y = 10 (x over [0, 10]).
constexpr double kSlope = 1e-3;
int Fold() { return testsupport::FoldedSheetMm(0, 10, 0, 4, 10, 6 * kSlope); }

// A cubic running straight from (3, 1, 0) to (7, 9, 0) over [2, 5] at an uneven
// speed: the fraction s(u) of the way, u = (t - 2) / 3, has Bezier values 0,
// 0.1, 0.9, 1.
BCURVE_DATA* UnevenLine() {
    std::vector<Point3> poles;
    for (double s : {0.0, 0.1, 0.9, 1.0}) poles.push_back({3 + 4 * s, 1 + 8 * s, 0});
    return testsupport::MakePolynomialCurve(4, {2, 2, 2, 2, 5, 5, 5, 5}, poles);
}

// Where the uneven line reaches y = 4 (s = 3/8), by Newton on the Bezier form.
double UnevenLineAtFold() {
    double u = 0.5;
    for (int k = 0; k < 50; ++k) {
        const double s = 0.3 * (1 - u) * (1 - u) * u + 2.7 * (1 - u) * u * u + u * u * u;
        const double ds = 0.3 * (1 - u) * (1 - 3 * u) + 2.7 * u * (2 - 3 * u) + 3 * u * u;
        u -= (s - 0.375) / ds;
    }
    return 2 + 3 * u;
}

}  // namespace

// A polyline over three faces of a block (top, side x = 10, front y = 0) with
// its corners at the knots 1.6 and 2.1 of its range [1, 3]: three segments
// that break at the corners, each carrying its own face's normal. A curve
// along an edge of two faces is one segment.
TEST(SegmentProfile, ThreeFacesOfABlock) {
    const int block = testsupport::SolidBlockMm(10);
    const std::vector<Point3> poles = {{5, 5, 10}, {10, 5, 10}, {10, 0, 5}, {5, 0, 5}};
    {
        Profile p(testsupport::MakePolynomialCurve(2, {1, 1, 1.6, 2.1, 3, 3}, poles), testsupport::FacesOf(block),
                  1e-3);
        ASSERT_EQ(p.status, 0);
        ASSERT_EQ(p.profile->count, 3);
        const BSRF_seg_data_t* s = p.profile->segments;
        EXPECT_EQ(s[0].range[0], 1.0);
        EXPECT_NEAR(s[0].range[1], 1.6, 1e-9);
        EXPECT_EQ(s[1].range[0], s[0].range[1]);
        EXPECT_NEAR(s[1].range[1], 2.1, 1e-9);
        EXPECT_EQ(s[2].range[0], s[1].range[1]);
        EXPECT_EQ(s[2].range[1], 3.0);
        EXPECT_NEAR(Along(p.Normal(1.3), {0, 0, 1}), 1.0, 1e-12);
        EXPECT_NEAR(Along(p.Normal(1.62), {1, 0, 0}), 1.0, 1e-12);
        EXPECT_NEAR(Along(p.Normal(2.9), {0, 1, 0}), 1.0, 1e-12);
    }
    {
        // Along the edge between the top and the side x = 10 both faces carry
        // the curve: it stays on one of them.
        Profile p(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{10, 1, 10}, {10, 9, 10}}),
                  testsupport::FacesOf(block), 1e-3);
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(p.profile->count, 1);
    }
    TK_ENTITY_delete(1, &block);
}

// A smooth curve across the fold of a sheet whose second face lies within the
// tolerance of the curve's plane: the break is the exact crossing of the fold,
// found between samples at an uneven speed, and the normal on either side is
// that of the face there. Across a fold of 1e-3 radians the distances to the
// two faces differ by 1e-3 of the step past the fold, which places the break
// to some 1e-8 of the parameter (4e-8 mm) above rounding.
TEST(SegmentProfile, BreakAtTheExactCrossing) {
    const int sheet = Fold();
    {
        Profile p(UnevenLine(), testsupport::FacesOf(sheet), 1e-2);
        ASSERT_EQ(p.status, 0);
        ASSERT_EQ(p.profile->count, 2);
        const double crossing = UnevenLineAtFold();
        EXPECT_NEAR(p.profile->segments[0].range[1], crossing, 1e-7);
        EXPECT_EQ(p.profile->segments[1].range[0], p.profile->segments[0].range[1]);
        EXPECT_NEAR(Along(p.Normal(crossing - 1e-6), {0, 0, 1}), 1.0, 1e-14);
        EXPECT_NEAR(Along(p.Normal(crossing + 1e-6), {0, -kSlope, 1}), 1.0, 1e-14);
        EXPECT_GT(1.0 - Along(p.Normal(crossing + 1e-6), {0, 0, 1}), 1e-9);
    }
    TK_ENTITY_delete(1, &sheet);
}

// A curve that leaves the wall, or strays from it by more than the tolerance,
// has no profile; bad input is refused; freeing null is harmless.
TEST(SegmentProfile, OffTheWallAndBadInput) {
    const int sheet = Fold();
    const std::vector<int> faces = testsupport::FacesOf(sheet);
    {
        // Past the sheet's end at y = 10.
        Profile beyond(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{3, 1, 0}, {3, 12, 0}}), faces, 1e-3);
        EXPECT_EQ(beyond.status, 2);
        EXPECT_EQ(beyond.profile, nullptr);
        // Up to 5e-3 from the rising face: too far for a tolerance of 1e-3.
        Profile strays(UnevenLine(), faces, 1e-3);
        EXPECT_EQ(strays.status, 2);
        EXPECT_EQ(strays.profile, nullptr);
    }
    testsupport::Curve line(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{3, 1, 0}, {3, 2, 0}}));
    struct OwnedCurve {
        CALC_CURVE_struct_s* curve;
        ~OwnedCurve() { ev0951(curve); }
        CALC_CURVE_struct_s* get() const { return curve; }
    } curve{ev09p1(line.get())};
    struct Case {
        const char* what;
        CALC_CURVE_struct_s* curve;
        int count;
        const int* faces;
        double tolerance;
    };
    const Case cases[] = {
        {"no curve", nullptr, 1, faces.data(), 1e-3},
        {"no faces", curve.get(), 0, faces.data(), 1e-3},
        {"null face list", curve.get(), 1, nullptr, 1e-3},
        {"zero tolerance", curve.get(), 1, faces.data(), 0.0},
        {"tolerance not a number", curve.get(), 1, faces.data(), NAN},
    };
    for (const Case& c : cases) {
        BSRF_seg_prof_t sentinel{};
        BSRF_seg_prof_t* profile = &sentinel;
        EXPECT_EQ(BSRF_seg_prof_on_faces(c.curve, c.count, c.faces, c.tolerance, 100, &profile), 1) << c.what;
        EXPECT_EQ(profile, nullptr) << c.what;
    }
    EXPECT_EQ(BSRF_seg_prof_on_faces(curve.get(), 1, faces.data(), 1e-3, 100, nullptr), 1);
    BSRF_seg_prof_free_data(nullptr);
    TK_ENTITY_delete(1, &sheet);
}
