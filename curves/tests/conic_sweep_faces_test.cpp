// Surfaces swept by conic sections between faces (family 2) on the quarter
// cylinder by every method, the bridge along faces, the start-slope circle
// refined on converging guides, the arc by radius and angle with the sign of
// its turn, the bend correction without its module, and the tangent planes
// from kernel faces of the near-normal mode (family 3).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "calculus/evaluator.h"
#include "calculus/section_surface.h"
#include "calculus/surface.h"
#include "docutools/docutools.h"
#include "curves/conic_sections.h"
#include "numera/vector.h"
#include "solidshape/laws.h"
#include "testsupport/errors.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"
#include "toolbox/abort.h"
#include "conic_sweep_fixture.h"

namespace {

using conic_sweep_fixture::At;
using conic_sweep_fixture::Line;
using conic_sweep_fixture::Pt;
using conic_sweep_fixture::Result;

// ---- Sections between faces --------------------------------------------

// A flat face: the evaluator surface of the bilinear patch origin + u du + v dv.
struct Face {
    testsupport::Surface patch;
    SURF surf{};
    Face(Pt o, Pt du, Pt dv) {
        std::vector<testsupport::P4> pts;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                pts.push_back(
                    {o[0] + i * du[0] + j * dv[0], o[1] + i * du[1] + j * dv[1], o[2] + i * du[2] + j * dv[2], 1});
        patch.reset(testsupport::MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, pts));
        surf = SURF{SURF_TYPE_BSURFACE, patch.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    }
    // The face's own unit normal.
    Pt Normal() const {
        SRF_VALUE value{};
        const double uv[2] = {0.5, 0.5};
        EXPECT_EQ(ev4300(patch.get(), SRF_REQ_NORMAL, uv, &value), 0);
        return {value.normal[0], value.normal[1], value.normal[2]};
    }
};

struct FaceSweep {
    int family = 2, method = 2, sense = 1, rho_option = 4;
    std::vector<const Line*> guides;
    SURF* faces[2] = {nullptr, nullptr};
    std::array<int, 6> laws = {0, 0, 0, 0, 0, 0};
    double tolerance = 1e-6, angle = 0.5;

    // The bridge (method 4) from the first guide on `from` to the second on `to`.
    static FaceSweep Bridge(const Line& first, const Line& second, SURF* from, SURF* to) {
        FaceSweep sweep;
        sweep.method = 4;
        sweep.guides = {&first, &second};
        sweep.faces[0] = from;
        sweep.faces[1] = to;
        return sweep;
    }

    Result Run(const Line& spine) const {
        std::vector<CALC_CURVE_struct_s*> g;
        for (const Line* l : guides) g.push_back(l->curve);
        const double tolerances[2] = {tolerance, angle};
        Result r;
        BCURVE_DATA* apex = nullptr;
        r.surface.reset(conic_bsurf(family, method, 0, g.data(), faces, spine.curve, sense, tolerances, 1, rho_option,
                                    nullptr, laws.data(), &r.status, &apex, nullptr));
        r.apex.reset(apex);
        return r;
    }
};

// Largest distance of the surface from the vertical circle of radius r about
// the axis through `centre` (part of it may be a function of z).
template <class Centre>
double LargestOffCircle(const BSURF_DATA* s, Centre centre) {
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 100; ++j) {
            const Pt p = At(s, i / 20.0, j / 100.0);
            double c[2], r = 0.0;
            centre(p[2], c, &r);
            worst = std::fmax(worst, std::fabs(std::hypot(p[0] - c[0], p[1] - c[1]) - r));
        }
    return worst;
}

// The largest distance of the surface from the unit circle about the z axis.
double LargestOffUnitCircle(const BSURF_DATA* s) {
    return LargestOffCircle(s, [](double, double cen[2], double* rad) {
        cen[0] = cen[1] = 0.0;
        *rad = 1.0;
    });
}

Pt OnArc(double degrees, double z) { return {std::cos(degrees * M_PI / 180), std::sin(degrees * M_PI / 180), z}; }

// The quarter cylinder about the z axis between the faces x = 1 and y = 1,
// which touch it along the guides through (1, 0) and (0, 1): every method of
// family 2 with a construction rebuilds it exactly, in its first four sections,
// with the apexes on the faces' common line (1, 1, z).
TEST(ConicSweepFaces, EveryMethodRebuildsTheQuarterCylinder) {
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10)), end(OnArc(90, 0), OnArc(90, 10));
    const Line at45(OnArc(45, 0), OnArc(45, 10)), at30(OnArc(30, 0), OnArc(30, 10)), at60(OnArc(60, 0), OnArc(60, 10));
    Face x1({1, -2, -1}, {0, 4, 0}, {0, 0, 12}), y1({-2, 1, -1}, {0, 0, 12}, {4, 0, 0});
    struct Case {
        const char* what;
        int method, sense;
        std::vector<const Line*> guides;
    };
    const std::vector<Case> cases = {
        {"1 shoulder", 1, 1, {&start, &end, &at45}},
        {"2 circular weights", 2, 1, {&start, &end}},
        {"2 along a reversed spine", 2, -1, {&start, &end}},
        {"3 two points", 3, 1, {&start, &end, &at30, &at60}},
        {"7 circle from the start slope", 7, 1, {&start, &end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        FaceSweep sweep;
        sweep.method = c.method;
        sweep.sense = c.sense;
        sweep.guides = c.guides;
        sweep.faces[0] = &x1.surf;
        sweep.faces[1] = c.method == 7 ? nullptr : &y1.surf;
        Result r = sweep.Run(spine);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.surface->num_poles_v, 4);
        EXPECT_LT(LargestOffUnitCircle(r.surface.get()), 1e-12);
        const Pt first = At(r.surface.get(), 0.0, 0.5), last = At(r.surface.get(), 1.0, 0.5);
        EXPECT_NEAR(first[0], 1.0, 1e-12);
        EXPECT_NEAR(last[1], 1.0, 1e-12);
        ASSERT_NE(r.apex, nullptr);
        for (double t : {0.0, 0.5, 1.0}) {
            const auto p = testsupport::ReferencePoint(r.apex.get(), t);
            EXPECT_NEAR(p[0], 1.0, 1e-12);
            EXPECT_NEAR(p[1], 1.0, 1e-12);
        }
    }
}

// The bridge between the faces leaves each guide within its face's tangent plane.
TEST(ConicSweepFaces, BridgeLeavesAlongTheFaces) {
    testsupport::MemoryBalance balance;
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10)), end({-0.5, 1, 0}, {0.5, 1, 10});
    Face x1({1, -2, -1}, {0, 4, 0}, {0, 0, 12}), y1({-2, 1, -1}, {0, 0, 12}, {4, 0, 0});
    FaceSweep sweep = FaceSweep::Bridge(start, end, &x1.surf, &y1.surf);
    sweep.tolerance = 1e-4;
    Result r = sweep.Run(spine);
    ASSERT_EQ(r.status, 0);
    for (double v : {0.0, 0.3, 0.7, 1.0}) {
        SCOPED_TRACE(v);
        SRF_VALUE a{}, b{};
        const double uv0[2] = {0.0, v}, uv1[2] = {1.0, v};
        ASSERT_EQ(ev4300(r.surface.get(), SRF_REQ_SU, uv0, &a), 0);
        ASSERT_EQ(ev4300(r.surface.get(), SRF_REQ_SU, uv1, &b), 0);
        EXPECT_NEAR(a.position[0], 1.0, 1e-4);
        EXPECT_NEAR(b.position[1], 1.0, 1e-4);
        EXPECT_NEAR(a.su[0] / Orvo::Math::Norm(a.su), 0.0, 1e-3);  // within x = 1
        EXPECT_NEAR(b.su[1] / Orvo::Math::Norm(b.su), 0.0, 1e-3);  // within y = 1
    }
}

// The bilinear patch x = 1 + k y z over y in [-2, 2] and z in [z0, z1].
testsupport::Surface TwistedPatch(double k, double z0, double z1) {
    std::vector<testsupport::P4> pts;
    for (double z : {z0, z1})
        for (double y : {-2.0, 2.0}) pts.push_back({1 + k * y * z, y, z, 1});
    return testsupport::Surface(testsupport::MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, pts));
}

// A bridge leaving the twisted face x = 1 + k y z along the guide (1, 0, z):
// its start direction (k z, 1, 0) turns along the guide, so the angle between
// the middle sections' end tangents and the skin's decides the refinement. The
// tolerance is in degrees: a smaller one refines further; above 90 degrees, and
// at 90 (cos 90 = 0), the tangents are not compared; at or below 0 it is the
// default angle.
TEST(ConicSweepFaces, BridgeAlongATwistedFaceIsRefinedByTheAngle) {
    const testsupport::Surface twisted_patch = TwistedPatch(0.4, -1.0, 11.0);
    SURF twisted{SURF_TYPE_BSURFACE, twisted_patch.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10)), end(OnArc(90, 0), OnArc(90, 10));
    Face y1({-2, 1, -1}, {0, 0, 12}, {4, 0, 0});
    testsupport::MemoryBalance balance;
    // The poles of each surface, row by row (one row per section).
    auto sections = [&](double angle) {
        FaceSweep sweep = FaceSweep::Bridge(start, end, &twisted, &y1.surf);
        sweep.angle = angle;
        Result r = sweep.Run(spine);
        EXPECT_EQ(r.status, 0) << angle;
        std::vector<double> column;
        if (!r.surface) return column;
        for (int j = 0; j < r.surface->num_poles_v; ++j)
            for (int c = 0; c < 4 * r.surface->num_poles_u; ++c) column.push_back(r.surface->poles[j][c]);
        return column;
    };
    const auto positions_only = sections(120.0);
    EXPECT_EQ(sections(90.0), positions_only);
    EXPECT_EQ(sections(0.0), sections(srfc1.angular_tolerance));
    EXPECT_EQ(sections(-1.0), sections(srfc1.angular_tolerance));
    // Ever smaller tolerances, each refining further than the one before.
    std::size_t before = positions_only.size();
    for (double angle : {30.0, 5.0, 1.0, 0.25, 0.1}) {
        SCOPED_TRACE(angle);
        const std::size_t now = sections(angle).size();
        EXPECT_GT(now, before);
        before = now;
    }
}

// A bridge along the strongly twisted face x = 1 + 2 y z over a spine of
// length 1: every first-pass middle section leaves at an angle to the skin's.
// With a distance tolerance of 0.5 its ends lie 1/6 from its neighbours',
// inside half the tolerance: a bridge drops such a section and keeps its first
// four; with 1e-3 the sections are inserted and the bridge refined.
TEST(ConicSweepFaces, BridgeDropsSectionsAddingOnlyNullPatches) {
    const testsupport::Surface twisted_patch = TwistedPatch(2.0, -1.0, 2.0);
    SURF twisted{SURF_TYPE_BSURFACE, twisted_patch.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    const Line spine({0, 0, 0}, {0, 0, 1});
    const Line start(OnArc(0, 0), OnArc(0, 1)), end(OnArc(90, 0), OnArc(90, 1));
    Face y1({-2, 1, -1}, {0, 0, 3}, {4, 0, 0});
    for (double tolerance : {0.5, 1e-3}) {
        SCOPED_TRACE(tolerance);
        testsupport::MemoryBalance balance;
        FaceSweep sweep = FaceSweep::Bridge(start, end, &twisted, &y1.surf);
        sweep.tolerance = tolerance;
        Result r = sweep.Run(spine);
        ASSERT_EQ(r.status, 0);
        if (tolerance > 0.1)
            EXPECT_EQ(r.surface->num_poles_v, 4);
        else
            EXPECT_GT(r.surface->num_poles_v, 4);
    }
}

// A bridge from the straight guide on x = 1 to the arc of radius 8 about
// (-8, 1, 5) in the face y = 1: with the tangents not compared (angle
// tolerance above 90 degrees), the positions alone refine it until its far
// edge is within the distance tolerance of the arc.
TEST(ConicSweepFaces, BridgeToACurvedGuideIsRefinedByItsEnds) {
    testsupport::MemoryBalance balance;
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10));
    const double centre[3] = {-8, 1, 5}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    CALC_CURVE_struct_s* arc = ev05p1(ev05p0(-0.8, 0.8, centre, 8.0, x, z));
    Face x1({1, -2, -1}, {0, 4, 0}, {0, 0, 12}), y1({-2, 1, -1}, {0, 0, 12}, {4, 0, 0});
    CALC_CURVE_struct_s* guides[2] = {start.curve, arc};
    SURF* faces[2] = {&x1.surf, &y1.surf};
    const double tolerance = 1e-5, tolerances[2] = {tolerance, 120.0};
    const int laws[6] = {0, 0, 0, 0, 0, 0};
    Result r;
    r.surface.reset(conic_bsurf(2, 4, 0, guides, faces, spine.curve, 1, tolerances, 0, 4, nullptr, laws, &r.status,
                                nullptr, nullptr));
    evcrvf(arc);
    ASSERT_EQ(r.status, 0);
    EXPECT_GT(r.surface->num_poles_v, 4);
    double off = 0.0;
    for (int j = 0; j <= 200; ++j) {
        const Pt p = At(r.surface.get(), 1.0, j / 200.0);
        off = std::fmax(off, std::fabs(std::hypot(p[0] - centre[0], p[2] - centre[2]) - 8.0));
        off = std::fmax(off, std::fabs(p[1] - 1.0));
    }
    EXPECT_LT(off, tolerance);
}

// The circle that leaves the face x = 1 along it and reaches a converging
// guide: refined until it is within the tolerance of the exact circle, whose
// centre (1 - R, 0) and radius R follow from the guide point (a, b):
// R = ((a - 1)^2 + b^2) / (2 (1 - a)).
TEST(ConicSweepFaces, StartSlopeCircleIsRefinedToTheTolerance) {
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10)), end({-1, 1, 0}, {0.8, 0.2, 10});
    Face x1({1, -2, -1}, {0, 4, 0}, {0, 0, 12});
    for (double tolerance : {1e-4, 1e-6}) {
        SCOPED_TRACE(tolerance);
        testsupport::MemoryBalance balance;
        FaceSweep sweep;
        sweep.method = 7;
        sweep.guides = {&start, &end};
        sweep.faces[0] = &x1.surf;
        sweep.tolerance = tolerance;
        Result r = sweep.Run(spine);
        ASSERT_EQ(r.status, 0);
        EXPECT_GT(r.surface->num_poles_v, 4);
        EXPECT_LT(LargestOffCircle(r.surface.get(),
                                   [](double z, double cen[2], double* rad) {
                                       const double a = -1 + 0.18 * z, b = 1 - 0.08 * z;
                                       *rad = ((a - 1) * (a - 1) + b * b) / (2 * (1 - a));
                                       cen[0] = 1 - *rad;
                                       cen[1] = 0.0;
                                   }),
                  tolerance);
    }
}

// The arc by radius and angle starts on its guide with its centre on the
// face's normal there: on the far side of the normal for a positive angle,
// on the near side for a negative one; a reversed spine reverses the normal.
// The arc turns by the angle's magnitude.
TEST(ConicSweepFaces, ArcByRadiusAndAngleTurnsAboutTheFaceNormal) {
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10));
    Face x1({1, -2, -1}, {0, 4, 0}, {0, 0, 12});
    const Pt n = x1.Normal();
    const int radius = MODL_law_create_constant(0.75);
    struct Case {
        double degrees;
        int sense;
        double side;  // centre = A0 + side 0.75 n
    };
    for (const Case& c : std::vector<Case>{{90, 1, 1}, {-90, 1, -1}, {60, -1, -1}}) {
        SCOPED_TRACE(c.degrees * c.sense);
        testsupport::MemoryBalance balance;
        const int angle = MODL_law_create_constant(c.degrees);
        FaceSweep sweep;
        sweep.method = 5;
        sweep.sense = c.sense;
        sweep.guides = {&start};
        sweep.faces[0] = &x1.surf;
        sweep.laws = {0, radius, angle, 0, 0, 0};
        Result r = sweep.Run(spine);
        ASSERT_EQ(r.status, 0);
        const double centre[2] = {1 + c.side * 0.75 * n[0], c.side * 0.75 * n[1]};
        EXPECT_LT(LargestOffCircle(r.surface.get(),
                                   [&](double, double cen[2], double* rad) {
                                       cen[0] = centre[0];
                                       cen[1] = centre[1];
                                       *rad = 0.75;
                                   }),
                  1e-12);
        const Pt a = At(r.surface.get(), 0.0, 0.4), b = At(r.surface.get(), 1.0, 0.4);
        EXPECT_NEAR(a[0], 1.0, 1e-12);
        EXPECT_NEAR(a[1], 0.0, 1e-12);
        const double turn = std::acos(
            ((a[0] - centre[0]) * (b[0] - centre[0]) + (a[1] - centre[1]) * (b[1] - centre[1])) / (0.75 * 0.75));
        EXPECT_NEAR(turn * 180 / M_PI, std::fabs(c.degrees), 1e-9);
        MODL_law_delete(angle);
    }
    MODL_law_delete(radius);
}

// A bend correction asks the bend-allowance module, which this host lacks: the
// sweep passes 641139 on, holds nothing, and the next sweep runs clean.
TEST(ConicSweepFaces, BendCorrectionWithoutItsModuleIsPassedOn) {
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10));
    Face x1({1, -2, -1}, {0, 4, 0}, {0, 0, 12});
    const int radius = MODL_law_create_constant(1.0), angle = MODL_law_create_constant(90.0),
              bend = MODL_law_create_constant(0.5);
    FaceSweep sweep;
    sweep.method = 5;
    sweep.guides = {&start};
    sweep.faces[0] = &x1.surf;
    sweep.laws = {0, radius, angle, bend, 0, 0};
    {
        testsupport::MemoryBalance balance;
        EXPECT_EQ(testsupport::RaisedText(641139, [&] { sweep.Run(spine); }), "warning : expected module not found");
        EXPECT_EQ(conic_bcurv_ask_state().version, 0);
    }
    sweep.laws[3] = 0;
    EXPECT_EQ(sweep.Run(spine).status, 0);
    for (int law : {radius, angle, bend}) MODL_law_delete(law);
}

TEST(ConicSweepFaces, StatusesOfFailedSweeps) {
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10)), end(OnArc(90, 0), OnArc(90, 10));
    const Line beyond({5, 0, 20}, {5, 0, 30});
    Face x1({1, -2, -1}, {0, 4, 0}, {0, 0, 12}), y1({-2, 1, -1}, {0, 0, 12}, {4, 0, 0});
    Face parallel({-2, 1, -1}, {4, 0, 0}, {0, 0, 12});
    struct Case {
        const char* what;
        int method;
        std::vector<const Line*> guides;
        SURF* second;
        int status;
    };
    const std::vector<Case> cases = {
        {"method 6 has no construction", 6, {}, &y1.surf, 14},
        {"no second face", 2, {&start, &end}, nullptr, 5},
        {"a guide that misses the spine", 2, {&start, &beyond}, &y1.surf, 2},
        {"no such method", 8, {&start, &end}, &y1.surf, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MemoryBalance balance;
        FaceSweep sweep;
        sweep.method = c.method;
        sweep.guides = c.guides;
        sweep.faces[0] = &x1.surf;
        sweep.faces[1] = c.second;
        Result r = sweep.Run(spine);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.surface, nullptr);
        EXPECT_EQ(r.apex, nullptr);
    }
}

// Near-normal mode: the tangent planes come from the nearest of several kernel
// faces (a block [-1, 1]^2 x [-1, 11] whose sides x = 1 and y = 1 touch the
// cylinder), with no evaluator faces at all; an end given by one kernel face
// falls back on its evaluator face, missing here. A sweep of family 2 drops
// the stored lists.
TEST(ConicSweepFaces, NearNormalModeTakesTheNearestKernelFace) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(-0.001, -0.001, -0.001);
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.002, 0.002, 0.012, &frame, &block), TK_ERROR_no_errors);
    const std::vector<int> faces = testsupport::FacesOf(block);
    const Line spine({0, 0, 0}, {0, 0, 10});
    const Line start(OnArc(0, 0), OnArc(0, 10)), end(OnArc(90, 0), OnArc(90, 10));
    FaceSweep sweep;
    sweep.family = 3;
    sweep.guides = {&start, &end};
    ASSERT_EQ(f_set_conic_bsurf(1, int(faces.size()), faces.data(), int(faces.size()), faces.data()), 0);
    {
        testsupport::MemoryBalance balance;
        Result r = sweep.Run(spine);
        ASSERT_EQ(r.status, 0);
        EXPECT_LT(LargestOffUnitCircle(r.surface.get()), 1e-9);
    }
    // Lists of one entry leave the faces given to the sweep in use.
    {
        testsupport::MemoryBalance balance;
        Face x1({1, -2, -1}, {0, 4, 0}, {0, 0, 12}), y1({-2, 1, -1}, {0, 0, 12}, {4, 0, 0});
        ASSERT_EQ(f_set_conic_bsurf(1, 1, faces.data(), 1, faces.data()), 0);
        FaceSweep given = sweep;
        given.faces[0] = &x1.surf;
        given.faces[1] = &y1.surf;
        Result r = given.Run(spine);
        ASSERT_EQ(r.status, 0);
        EXPECT_LT(LargestOffUnitCircle(r.surface.get()), 1e-9);
    }
    ASSERT_EQ(f_set_conic_bsurf(1, int(faces.size()), faces.data(), 1, faces.data()), 0);
    EXPECT_EQ(sweep.Run(spine).status, 5);
    sweep.family = 2;
    EXPECT_EQ(sweep.Run(spine).status, 5);
    int n1 = -1, n2 = -1;
    const int *l1 = nullptr, *l2 = nullptr;
    f_ask_conic_bsurf(&n1, &l1, &n2, &l2);
    EXPECT_EQ(n1, 0);
    EXPECT_EQ(n2, 0);
}

}  // namespace
