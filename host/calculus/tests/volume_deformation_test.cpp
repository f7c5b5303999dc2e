// The volume deformation: points carried exactly onto their targets (however
// small their spread against the box, and far from the origin), every point
// kept when nothing moves, and its refusals.
#include "calculus/volume_deformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

const double kPair[2] = {0.0254, 0.5};
const double kDirection[3] = {0, 0, -1};
const int kKindAndSteps[2] = {0, 6};

struct Deformation {
    EVM_trivariate_def_s* def = nullptr;
    double miss = -1.0;
    int lattice = 0;
    int status = -1;
    Deformation(const double box[6], const std::vector<double>& from, const std::vector<double>& to) {
        status = FFD_create_volume_deformation_2(box, 2, 3, kPair, kDirection, 1.0, 1e-9, kKindAndSteps,
                                                 static_cast<int>(from.size() / 3), from.data(), to.data(), &def, &miss,
                                                 &lattice);
    }
    ~Deformation() { EVM_free_trivariate_def(&def); }
    std::vector<double> Map(const double p[3]) const {
        std::vector<double> out(3, NAN);
        EXPECT_EQ(FFD_apply_volume_deformation_to_point(p, nullptr, def, out.data(), nullptr), 0);
        return out;
    }
};

// Points of a wavy space curve about `centre` with the given spread, and
// targets moved by up to `reach`.
void Sample(int n, double centre, double spread, double reach, unsigned seed, std::vector<double>& from,
            std::vector<double>& to) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    from.clear();
    to.clear();
    for (int i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) / (n - 1);
        const double p[3] = {centre + spread * s, centre + 0.3 * spread * std::sin(6 * s),
                             centre + 0.2 * spread * std::cos(5 * s)};
        for (int c = 0; c < 3; ++c) {
            from.push_back(p[c]);
            to.push_back(p[c] + reach * u(rng));
        }
    }
}

// The box the free-form deformer of the splines gives its points: ten times
// their extreme coordinates about the origin.
void OriginBox(const std::vector<double>& pts, double box[6]) {
    for (int c = 0; c < 3; ++c) {
        double lo = pts[c], hi = pts[c];
        for (std::size_t i = c; i < pts.size(); i += 3) {
            lo = std::min(lo, pts[i]);
            hi = std::max(hi, pts[i]);
        }
        box[c] = -10 * std::fabs(lo);
        box[3 + c] = 10 * std::fabs(hi);
    }
}

TEST(VolumeDeformation, CarriesEveryPointOntoItsTarget) {
    struct Case {
        const char* what;
        int n;
        double centre, spread, reach;
    } cases[] = {
        {"three points near the origin", 3, 0.5, 2.0, 0.3},
        {"forty points", 40, 1.0, 10.0, 0.5},
        {"far from the origin, a small spread", 25, 1000.0, 5.0, 0.2},
        {"tiny moves", 12, -3.0, 1.0, 1e-7},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        std::vector<double> from, to;
        Sample(t.n, t.centre, t.spread, t.reach, 7u + static_cast<unsigned>(t.n), from, to);
        double box[6];
        OriginBox(from, box);
        Deformation d(box, from, to);
        ASSERT_EQ(d.status, 0);
        ASSERT_NE(d.def, nullptr);
        EXPECT_LE(d.miss, 1e-9);
        for (int i = 0; i < t.n; ++i) {
            const std::vector<double> got = d.Map(&from[3 * i]);
            const double gap = std::hypot(got[0] - to[3 * i], got[1] - to[3 * i + 1], got[2] - to[3 * i + 2]);
            EXPECT_LT(gap, 1e-9) << "point " << i;
        }
        // A point between the given ones moves by about as much as they do.
        double mid[3];
        for (int c = 0; c < 3; ++c) mid[c] = 0.5 * (from[c] + from[3 + c]);
        const std::vector<double> moved = d.Map(mid);
        EXPECT_LT(std::hypot(moved[0] - mid[0], moved[1] - mid[1], moved[2] - mid[2]), 10 * t.reach + 1e-12);
    }
}

TEST(VolumeDeformation, PlanarAndAlignedPoints) {
    // All in the plane z = 0, several sharing an x or a y: still carried exactly.
    std::vector<double> from = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 1, 0, 2, 3, 0};
    std::vector<double> to = from;
    for (std::size_t i = 2; i < to.size(); i += 3) to[i] += 0.1 * static_cast<double>(i);
    to[0] += 0.3;
    const double box[6] = {-20, -30, -10, 20, 30, 10};
    Deformation d(box, from, to);
    ASSERT_EQ(d.status, 0);
    for (std::size_t i = 0; i < from.size() / 3; ++i) {
        const std::vector<double> got = d.Map(&from[3 * i]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], to[3 * i + c], 1e-9);
    }
}

TEST(VolumeDeformation, NothingMovedKeepsEveryPoint) {
    std::vector<double> from, to;
    Sample(10, 2.0, 4.0, 0.0, 3u, from, to);
    double box[6];
    OriginBox(from, box);
    Deformation d(box, from, from);
    ASSERT_EQ(d.status, 0);
    std::mt19937 rng(5);
    for (int i = 0; i < 50; ++i) {
        double p[3];
        for (int c = 0; c < 3; ++c) p[c] = std::uniform_real_distribution<double>(box[c], box[3 + c])(rng);
        const std::vector<double> got = d.Map(p);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], p[c]);
    }
}

TEST(VolumeDeformation, Refusals) {
    const double box[6] = {-10, -10, -10, 10, 10, 10};
    // Two points on one place, sent to two places.
    std::vector<double> from = {1, 2, 3, 1, 2, 3, 4, 5, 6}, to = {1, 2, 3, 2, 2, 3, 4, 5, 6};
    Deformation split(box, from, to);
    EXPECT_EQ(split.status, 1);
    EXPECT_EQ(split.def, nullptr);
    // The same place sent to one target is one point.
    to[3] = 1;
    Deformation same(box, from, to);
    EXPECT_EQ(same.status, 0);
    // A point outside the box cannot be mapped.
    const double outside[3] = {11, 0, 0};
    double out[3];
    EXPECT_EQ(FFD_apply_volume_deformation_to_point(outside, nullptr, same.def, out, nullptr), 1);
    EXPECT_EQ(FFD_apply_volume_deformation_to_point(outside, nullptr, nullptr, out, nullptr), 1);
    // Not finite, or an argument outside the call form.
    std::vector<double> bad = {NAN, 0, 0};
    Deformation notFinite(box, bad, bad);
    EXPECT_EQ(notFinite.status, 1);
    EVM_trivariate_def_s* def = nullptr;
    EXPECT_EQ(FFD_create_volume_deformation_2(box, 2, 2, kPair, kDirection, 1.0, 1e-9, kKindAndSteps, 0, nullptr,
                                              nullptr, &def, nullptr, nullptr),
              1);
    EVM_free_trivariate_def(&def);
    EVM_free_trivariate_def(nullptr);
}

}  // namespace
