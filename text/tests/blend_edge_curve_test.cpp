// The kernel curve of a blend's construction faces, its trim interval on a
// closed curve and on the host curve made from it. The edge a fillet replaced
// is the oracle of the sharp edge.
#include "text/blend_edge_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "blend_fixture.h"
#include "core/es_line.h"
#include "docutools/bcurve_entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "tvkernel/tvkernel.h"

namespace {

using namespace blendfixture;
using Orvo::WireFrame::BlendEdgeCurve;
using Orvo::WireFrame::kVirtualBlendNoIntersection;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kNoParam = -1e300;  // a parameter not written

class BlendEdgeCurveTest : public BlendPartTest {
protected:
    // The rounded block's blend face and its two planes (top, side).
    void RoundBlock() {
        block = RoundedBlock(2);
        MakeHostEntities(block);
        blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
        faces[0] = BlockFace(block, 2, 10);
        faces[1] = BlockFace(block, 1, 10);
    }
    int block = 0;
    tag_t blend = NULL_TAG;
    tag_t faces[2] = {NULL_TAG, NULL_TAG};
};

// Points of the kernel curve over its range, in millimetres.
std::vector<TK_VECTOR_s> Samples(int curve, const double range[2], int n) {
    std::vector<TK_VECTOR_s> points;
    for (int k = 0; k <= n; ++k) {
        TK_VECTOR_s p[1];
        EXPECT_EQ(TK_CURVE_eval(curve, range[0] + (range[1] - range[0]) * k / n, 0, p), TK_ERROR_no_errors);
        for (double& c : p[0].coord) c /= kMm;
        points.push_back(p[0]);
    }
    return points;
}

TEST_F(BlendEdgeCurveTest, PlanesUnderAFilletMeetAlongTheEdgeItReplaced) {
    RoundBlock();
    const int before = TK_SESSION_ask_entity_count();
    double range[2] = {0, 0};
    int status = -1;
    // Without the boxes of the faces at the blend's ends, and with them.
    Orvo::OM::Set* ends = OM_create_tag_set();
    OM_insert_into_tag_set(ends, BlockFace(block, 0, 0));
    OM_insert_into_tag_set(ends, BlockFace(block, 0, 10));
    for (int setCount : {0, 1}) {
        range[0] = range[1] = -1;  // stale: each call hands out the whole interval
        const int curve = BlendEdgeCurve::ConstructEdgeCurve(blend, faces, setCount, &ends, range, &status);
        ASSERT_NE(curve, 0);
        EXPECT_EQ(status, 0);
        TK_INTERVAL_s interval{};
        ASSERT_EQ(TK_CURVE_ask_interval(curve, &interval), TK_ERROR_no_errors);
        EXPECT_EQ(range[0], interval.value[0]);
        EXPECT_EQ(range[1], interval.value[1]);
        for (const TK_VECTOR_s& p : Samples(curve, range, 8)) {
            EXPECT_NEAR(p.coord[1], 10, 1e-7);
            EXPECT_NEAR(p.coord[2], 10, 1e-7);
        }
        // The line runs on past both end faces (x = 0 and x = 10), where it
        // is trimmed.
        const std::vector<TK_VECTOR_s> p = Samples(curve, range, 1);
        EXPECT_GT(std::max(p[0].coord[0], p[1].coord[0]), 10);
        EXPECT_LT(std::min(p[0].coord[0], p[1].coord[0]), 0);
        TK_ENTITY_delete(1, &curve);
    }
    OM_delete_object(ends);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);  // nothing left behind
}

// While the construction is shown, two planes are intersected within the box
// of the faces too, which cuts their line short at the box: the line is then
// searched for again without the box, so the curve and its interval are
// those of the construction unseen.
TEST_F(BlendEdgeCurveTest, ALineTheBoxCutShortIsSearchedAgainWhole) {
    RoundBlock();
    Orvo::OM::Set* ends = OM_create_tag_set();
    OM_insert_into_tag_set(ends, BlockFace(block, 0, 0));
    OM_insert_into_tag_set(ends, BlockFace(block, 0, 10));
    double unseen[2] = {0, 0}, shown[2] = {0, 0};
    int status = -1;
    const int plain = BlendEdgeCurve::ConstructEdgeCurve(blend, faces, 1, &ends, unseen, &status);
    ASSERT_NE(plain, 0);
    const int level = MACH__checking_level;
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    const int boxed = BlendEdgeCurve::ConstructEdgeCurve(blend, faces, 1, &ends, shown, &status);
    RDEBUG_set_flag("DMX_virtual_edge", 0);
    MACH__checking_level = level;
    ASSERT_NE(boxed, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown[0], unseen[0]);
    EXPECT_EQ(shown[1], unseen[1]);
    TK_ENTITY_delete(1, &plain);
    TK_ENTITY_delete(1, &boxed);
    OM_delete_object(ends);
}

// A line the box cuts short at two of its lower sides, or at two of its upper
// sides, is searched for again whole as well. While the construction is shown,
// the top of a 10 mm block and an upright plane x + y = 5 mm (a face of a block
// turned 45 degrees) are intersected within the box of their faces and of the
// faces of a 50 mm block: their line crosses the box's lower x and y sides
// where that block lies above the origin, its upper x and y sides where it lies
// below. The upright face stands for the blend; its mid-point (set in the
// memo) lies on the line.
TEST_F(BlendEdgeCurveTest, ALineTheBoxCutsShortOnOneSideOnlyIsSearchedAgainWhole) {
    const int plain = testsupport::SolidBlockMm(10);
    const double h = std::sqrt(0.5);
    const TK_AXIS2_sf_s turned = testsupport::Frame(0, 5 * kMm, 0, {{0, 0, 1}}, {{h, -h, 0}});
    int diagonal = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(5 * std::sqrt(2) * kMm, 5 * kMm, 10 * kMm, &turned, &diagonal),
              TK_ERROR_no_errors);
    MakeHostEntities(plain);
    MakeHostEntities(diagonal);
    tag_t upright = NULL_TAG;
    for (int f : FacesOf(diagonal)) {
        const TK_BOX_s b = BoxOf(f);
        if (Near(b.coord[0], 0) && Near(b.coord[3], 5 * kMm) && Near(b.coord[1], 0) && Near(b.coord[4], 5 * kMm))
            upright = pxlook(f);
    }
    const tag_t pair[2] = {BlockFace(plain, 2, 10), upright};
    ASSERT_TRUE(pair[0] && pair[1]);
    for (const double corner : {-20.0, -30.0}) {
        SCOPED_TRACE(corner);
        const TK_AXIS2_sf_s at = testsupport::Frame(corner * kMm, corner * kMm, -20 * kMm);
        int big = 0;
        ASSERT_EQ(TK_BODY_create_solid_block(50 * kMm, 50 * kMm, 50 * kMm, &at, &big), TK_ERROR_no_errors);
        MakeHostEntities(big);
        std::vector<tag_t> bigFaces;
        for (int f : FacesOf(big)) bigFaces.push_back(pxlook(f));
        const std::vector<std::vector<tag_t>> sets{bigFaces};
        Orvo::WireFrame::TopologyMemo memo;
        memo.midPoints[upright] = {2.5 * kMm, 2.5 * kMm, 10 * kMm};
        double unseen[2] = {0, 0}, shown[2] = {0, 0};
        int status = -1;
        const int plainCurve = BlendEdgeCurve::ConstructEdgeCurve(upright, pair, sets, unseen, &status);
        ASSERT_NE(plainCurve, 0);
        const int level = MACH__checking_level;
        MACH__checking_level = 1;
        RDEBUG_set_flag("DMX_virtual_edge", 1);
        const int boxed = BlendEdgeCurve::ConstructEdgeCurve(upright, pair, sets, shown, &status);
        RDEBUG_set_flag("DMX_virtual_edge", 0);
        MACH__checking_level = level;
        ASSERT_NE(boxed, 0);
        EXPECT_EQ(status, 0);
        // The whole line runs far past the box (grown 5 % about its centre).
        const std::vector<TK_VECTOR_s> p = Samples(boxed, shown, 1);
        EXPECT_GT(std::max(p[0].coord[0], p[1].coord[0]), 100);
        EXPECT_LT(std::min(p[0].coord[0], p[1].coord[0]), -100);
        EXPECT_EQ(shown[0], unseen[0]);
        EXPECT_EQ(shown[1], unseen[1]);
        TK_ENTITY_delete(1, &plainCurve);
        TK_ENTITY_delete(1, &boxed);
    }
}

// A box that leaves out a curve nearer the blend than the one it holds, above
// it or below it, is searched for again without the box. A cylinder of radius
// 4 mm meets the sphere of radius 5 mm about a point of its axis along two
// circles, at z = 3 mm and z = -3 mm. The side of a solid cylinder up to
// z = 2 mm, a band of the sphere below z = 2 mm and the faces of a block below
// z = 2 mm make a box (grown 5 %) that holds the lower circle whole and misses
// the upper one; the cylinder's end stands for the blend, its mid-point (set in
// the memo) on the axis at z = 2.5 mm, nearer the upper circle. Turned upside down, the same with the
// circles' parts exchanged.
TEST_F(BlendEdgeCurveTest, ABoxLeavingOutANearerCurveAboveOrBelowIsSearchedAgain) {
    for (const double up : {1.0, -1.0}) {
        SCOPED_TRACE(up);
        // The solid cylinder from z = -5 up to 2 mm (or from -2 up to 5 mm).
        const TK_AXIS2_sf_s base = testsupport::Frame(0, 0, (up > 0 ? -5 : -2) * kMm);
        int cylinder = 0;
        ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 7 * kMm, &base, &cylinder), TK_ERROR_no_errors);
        TK_SPHERE_sf_s sphere{testsupport::Frame(), 5 * kMm};
        int sphereSurface = 0, band = 0;
        ASSERT_EQ(TK_SPHERE_create(&sphere, &sphereSurface), TK_ERROR_no_errors);
        const double v0 = -1.2, v1 = std::asin(0.4);  // latitudes: z from -4.66 to 2 mm
        ASSERT_EQ(TK_SURF_make_sheet_body(sphereSurface, TK_UVBOX_s{{0, up > 0 ? v0 : -v1, kTwoPi, up > 0 ? v1 : -v0}},
                                          &band),
                  TK_ERROR_no_errors);
        const TK_AXIS2_sf_s corner = testsupport::Frame(-20 * kMm, -20 * kMm, (up > 0 ? -20 : -2) * kMm);
        int big = 0;
        ASSERT_EQ(TK_BODY_create_solid_block(40 * kMm, 40 * kMm, 22 * kMm, &corner, &big), TK_ERROR_no_errors);
        for (int body : {cylinder, band, big}) MakeHostEntities(body);
        const tag_t pair[2] = {HostFacesOfClass(cylinder, TK_CLASS_cyl).at(0), pxlook(FacesOf(band).at(0))};
        std::vector<tag_t> bigFaces;
        for (int f : FacesOf(big)) bigFaces.push_back(pxlook(f));
        // The fixture's own shape: no face reaches 2 mm towards the nearer circle.
        for (tag_t f :
             {pair[0], pair[1], bigFaces[0], bigFaces[1], bigFaces[2], bigFaces[3], bigFaces[4], bigFaces[5]}) {
            const TK_BOX_s b = BoxOf(ES_solid_ask_tavrid_tag(f));
            ASSERT_LT(up > 0 ? b.coord[5] : -b.coord[2], 2.01 * kMm);
        }
        const tag_t blend = BlockFace(cylinder, 2, up * 2);  // the end nearer the nearer circle
        ASSERT_NE(blend, NULL_TAG);
        Orvo::WireFrame::TopologyMemo memo;
        memo.midPoints[blend] = {0, 0, up * 2.5 * kMm};
        double range[2] = {0, 0};
        int status = -1;
        const int curve = BlendEdgeCurve::ConstructEdgeCurve(blend, pair, {bigFaces}, range, &status);
        ASSERT_NE(curve, 0);
        EXPECT_EQ(status, 0);
        for (const TK_VECTOR_s& p : Samples(curve, range, 4)) {
            EXPECT_NEAR(p.coord[2], up * 3, 1e-6);
            EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 4, 1e-6);
        }
        TK_ENTITY_delete(1, &curve);
    }
}

TEST_F(BlendEdgeCurveTest, FacesThatDoNotMeetReportNoIntersection) {
    RoundBlock();
    const tag_t parallel[2] = {faces[0], BlockFace(block, 2, 0)};
    double range[2] = {0, 0};
    int status = 0;
    EXPECT_EQ(BlendEdgeCurve::ConstructEdgeCurve(blend, parallel, 0, nullptr, range, &status), 0);
    EXPECT_EQ(status, kVirtualBlendNoIntersection);
    EXPECT_EQ(testsupport::CodeOf([&] { BlendEdgeCurve::ConstructEdgeCurve(blend, parallel, 0, nullptr, range); }),
              kVirtualBlendNoIntersection);
    const int kernelFaces[2] = {ES_solid_ask_tavrid_tag(parallel[0]), ES_solid_ask_tavrid_tag(parallel[1])};
    EXPECT_EQ(testsupport::CodeOf([&] { BlendEdgeCurve::ConstructEdgeCurve(blend, kernelFaces, range); }),
              kVirtualBlendNoIntersection);
}

// A plane through a cylinder's axis meets it along two lines: the one nearer
// the given face's mid-point is kept, the other deleted.
TEST_F(BlendEdgeCurveTest, OfSeveralCurvesTheOneNearestTheBlendIsKept) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int cyl = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 10 * kMm, &frame, &cyl), TK_ERROR_no_errors);
    const int box = testsupport::SolidBlockMm(10);
    MakeHostEntities(cyl);
    MakeHostEntities(box);
    const tag_t pair[2] = {HostFacesOfClass(cyl, TK_CLASS_cyl).at(0), BlockFace(box, 0, 0)};
    const tag_t near = BlockFace(box, 1, 10);  // its mid-point lies at y = 10
    const int before = TK_SESSION_ask_entity_count();
    double range[2];
    int status = 0;
    const int curve = BlendEdgeCurve::ConstructEdgeCurve(near, pair, 0, nullptr, range, &status);
    ASSERT_NE(curve, 0);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before + 1);
    for (const TK_VECTOR_s& p : Samples(curve, range, 2)) {
        EXPECT_NEAR(p.coord[0], 0, 1e-7);
        EXPECT_NEAR(p.coord[1], 4, 1e-7);
    }
    TK_ENTITY_delete(1, &curve);

    // The mid-point is measured in kernel units: with the cylinder moved to
    // y = 20 mm its lines lie at y = 16 and 24 mm, and the face's mid-point
    // (y = 10 mm) is nearer the first; read in millimetres as metres it would
    // lie beyond both, nearer the second.
    const TK_AXIS2_sf_s moved = testsupport::Frame(0, 20 * kMm, 0);
    int far = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 10 * kMm, &moved, &far), TK_ERROR_no_errors);
    MakeHostEntities(far);
    const tag_t movedPair[2] = {HostFacesOfClass(far, TK_CLASS_cyl).at(0), pair[1]};
    const int nearer = BlendEdgeCurve::ConstructEdgeCurve(near, movedPair, 0, nullptr, range, &status);
    ASSERT_NE(nearer, 0);
    for (const TK_VECTOR_s& p : Samples(nearer, range, 2)) EXPECT_NEAR(p.coord[1], 16, 1e-7);
    TK_ENTITY_delete(1, &nearer);
}

TEST_F(BlendEdgeCurveTest, KernelFacesMeetAlongTheirCommonEdge) {
    const int plain = testsupport::SolidBlockMm(10);
    MakeHostEntities(plain);
    const tag_t top = BlockFace(plain, 2, 10), side = BlockFace(plain, 1, 10);
    const int kernelFaces[2] = {ES_solid_ask_tavrid_tag(top), ES_solid_ask_tavrid_tag(side)};
    double range[2] = {-1, -1};  // stale until the curve's interval is handed out
    const int curve = BlendEdgeCurve::ConstructEdgeCurve(top, kernelFaces, range);
    ASSERT_NE(curve, 0);
    const std::vector<TK_VECTOR_s> p = Samples(curve, range, 1);
    EXPECT_NEAR(std::fabs(p[1].coord[0] - p[0].coord[0]), 10, 1e-7);  // bounded by both faces
    for (const TK_VECTOR_s& q : p) {
        EXPECT_NEAR(q.coord[1], 10, 1e-7);
        EXPECT_NEAR(q.coord[2], 10, 1e-7);
    }
    TK_ENTITY_delete(1, &curve);
}

// Two kernel faces that meet twice hand out the curve nearer the blend's
// mid-point over its own interval. A cylinder (radius 4 mm, height 10 mm about
// z) and a 10 mm square in its axial plane x = 0, turned 45 degrees and moved
// 1 mm along y, meet along y = 4 mm for z from 3 to 10 mm and along y = -4 mm
// for z from 5 to 9.14 mm; a face beside either line picks that line.
TEST_F(BlendEdgeCurveTest, KernelFacesMeetingTwiceGiveTheNearerCurveOverItsInterval) {
    const TK_AXIS2_sf_s upright = testsupport::Frame();
    int cyl = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 10 * kMm, &upright, &cyl), TK_ERROR_no_errors);
    const double h = std::sqrt(0.5);
    const TK_AXIS2_sf_s turned = testsupport::Frame(0, 1 * kMm, 0, {{1, 0, 0}}, {{0, h, h}});
    int diamond = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(10 * kMm, 10 * kMm, 10 * kMm, &turned, &diamond), TK_ERROR_no_errors);
    const int above = testsupport::SolidBlockMm(10);  // a face at y = 10 mm
    const TK_AXIS2_sf_s lower = testsupport::Frame(0, -20 * kMm, 0);
    int below = 0;  // a face at y = -10 mm
    ASSERT_EQ(TK_BODY_create_solid_block(10 * kMm, 10 * kMm, 10 * kMm, &lower, &below), TK_ERROR_no_errors);
    for (int body : {cyl, diamond, above, below}) MakeHostEntities(body);
    const tag_t square = BlockFace(diamond, 0, 0);
    ASSERT_NE(square, NULL_TAG);
    const int kernelFaces[2] = {testsupport::FaceOfClass(cyl, TK_CLASS_cyl), ES_solid_ask_tavrid_tag(square)};
    const struct {
        tag_t beside;
        double y, z0, z1;
    } cases[] = {{BlockFace(above, 1, 10), 4, 3, 10}, {BlockFace(below, 1, -10), -4, 5, 14.1421356 - 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        ASSERT_NE(c.beside, NULL_TAG);
        double range[2] = {-1, -1};
        const int curve = BlendEdgeCurve::ConstructEdgeCurve(c.beside, kernelFaces, range);
        ASSERT_NE(curve, 0);
        const std::vector<TK_VECTOR_s> p = Samples(curve, range, 1);
        for (const TK_VECTOR_s& q : p) {
            EXPECT_NEAR(q.coord[0], 0, 1e-7);
            EXPECT_NEAR(q.coord[1], c.y, 1e-7);
        }
        EXPECT_NEAR(std::min(p[0].coord[2], p[1].coord[2]), c.z0, 1e-6);
        EXPECT_NEAR(std::max(p[0].coord[2], p[1].coord[2]), c.z1, 1e-6);
        TK_ENTITY_delete(1, &curve);
    }
}

TEST_F(BlendEdgeCurveTest, OpenIntervalIsOrderedAndReportsTheSwap) {
    RoundBlock();
    double range[2];
    const int curve = BlendEdgeCurve::ConstructEdgeCurve(blend, faces, 0, nullptr, range);
    const double lo = range[0] + 0.25 * (range[1] - range[0]), hi = range[0] + 0.75 * (range[1] - range[0]);
    struct Case {
        double t0, t1;
        bool swapped;
    };
    for (const Case& c : {Case{lo, hi, false}, Case{hi, lo, true}}) {
        const double t[2] = {c.t0, c.t1};
        double ki[2];
        bool swapped = !c.swapped;
        BlendEdgeCurve::GetKiCurveRange(blend, curve, t, ki, &swapped);
        EXPECT_DOUBLE_EQ(ki[0], lo);
        EXPECT_DOUBLE_EQ(ki[1], hi);
        EXPECT_EQ(swapped, c.swapped);
    }
    // On an open curve the interval is only ordered, also when it lies off to
    // one side of the blend (where the rest of the curve passes it).
    const double nearStart = range[0] + 0.05 * (range[1] - range[0]);
    const double farther = range[0] + 0.3 * (range[1] - range[0]);
    for (const Case& c : {Case{nearStart, farther, false}, Case{farther, nearStart, true}}) {
        const double t[2] = {c.t0, c.t1};
        double ki[2];
        bool swapped = !c.swapped;
        BlendEdgeCurve::GetKiCurveRange(blend, curve, t, ki, &swapped);
        EXPECT_DOUBLE_EQ(ki[0], nearStart);
        EXPECT_DOUBLE_EQ(ki[1], farther);
        EXPECT_EQ(swapped, c.swapped);
    }
    TK_ENTITY_delete(1, &curve);
}

// Whether u lies on the arc that runs forward from a to b on a closed curve
// (through the seam when b < a).
bool OnForwardArc(double u, double a, double b) { return a <= b ? (u >= a && u <= b) : (u >= a || u <= b); }

// The rim of a cylinder rounded by a torus: its sharp edge is a circle. The interval must run along the arc that passes the
// blend face's mid-point, whichever way the ends are given and wherever the
// seam lies.
TEST_F(BlendEdgeCurveTest, ClosedCurveIsCutOnTheArcThatPassesTheBlend) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 6 * kMm, &frame, &body), TK_ERROR_no_errors);
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(body, &n, &a);
    int rim = 0;
    for (int e : TakeKernelArray(a, n))
        if (BoxOf(e).coord[2] > 5 * kMm) rim = e;
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &rim, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(body);
    const tag_t torus = HostFacesOfClass(body, TK_CLASS_torus).at(0);
    // The sharp edge of the rim: the circle of the cylinder's radius at its
    // top; and a closed B-curve near it whose period starts at -4, not 0.
    const int circle = testsupport::Circle(testsupport::Frame(0, 0, 6 * kMm), 4 * kMm);
    // It is turned so that its seam lies just before the blend's mid-point:
    // short arcs round the mid-point cross the seam.
    double mid[3];
    BlendEdgeCurve::BlendMidPoint(torus, mid);
    const double turn = std::atan2(mid[1], mid[0]) - 1.1;
    double vertices[8 * 3];
    for (int i = 0; i < 8; ++i) {
        vertices[3 * i] = 4.5 * kMm * std::cos(turn + kTwoPi * i / 8);
        vertices[3 * i + 1] = 4.5 * kMm * std::sin(turn + kTwoPi * i / 8);
        vertices[3 * i + 2] = 6 * kMm;
    }
    int mult[9];
    double knots[9];
    for (int i = 0; i < 9; ++i) {
        mult[i] = 1;
        knots[i] = -4 + i;
    }
    const TK_BCURVE_sf_s sf{3, 8, 3, 0, vertices, 9, mult, knots, 1, 0};
    int loop = 0;
    ASSERT_EQ(TK_BCURVE_create(&sf, &loop), TK_ERROR_no_errors);

    for (int curve : {circle, loop}) {
        TK_CURVE_param_s param{};
        TK_CURVE_ask_param(curve, &param);
        ASSERT_EQ(param.periodic, TK_PARAM_periodic_yes);
        const double p0 = param.interval.value[0], period = param.interval.value[1] - p0;
        double d = 0, tm = 0;
        ASSERT_TRUE(BlendEdgeCurve::NearestOnCurve(curve, mid, TK_range_type_minimum_curve, &d, &tm));
        const auto wrap = [p0, period](double u) { return p0 + std::fmod(std::fmod(u - p0, period) + period, period); };
        // Ends a short and a long way round the mid-point, in either order.
        for (double share : {0.07, 0.4}) {
            for (int order = 0; order < 2; ++order) {
                const double e0 = wrap(tm - share * period), e1 = wrap(tm + share * period);
                const double t[2] = {order ? e1 : e0, order ? e0 : e1};
                double ki[2];
                bool swapped = false;
                BlendEdgeCurve::GetKiCurveRange(torus, curve, t, ki, &swapped);
                EXPECT_TRUE(OnForwardArc(tm, ki[0], ki[1])) << "share " << share << " order " << order;
                EXPECT_EQ(swapped, std::fabs(ki[0] - t[0]) > 1e-10);
                EXPECT_TRUE((ki[0] == e0 && ki[1] == e1)) << ki[0] << " " << ki[1];
            }
        }
        // The whole period stays as given and leaves the swap flag alone.
        const double whole[2] = {p0, p0 + period};
        double ki[2];
        bool swapped = true;
        BlendEdgeCurve::GetKiCurveRange(torus, curve, whole, ki, &swapped);
        EXPECT_EQ(ki[0], whole[0]);
        EXPECT_EQ(ki[1], whole[1]);
        EXPECT_TRUE(swapped);
        // So does the whole period given from its end back to its start.
        const double back[2] = {p0 + period, p0};
        swapped = false;
        BlendEdgeCurve::GetKiCurveRange(torus, curve, back, ki, &swapped);
        EXPECT_EQ(ki[0], back[0]);
        EXPECT_EQ(ki[1], back[1]);
        EXPECT_FALSE(swapped);
    }
    TK_ENTITY_delete(1, &loop);
    TK_ENTITY_delete(1, &circle);
}

// Of the two arcs between the ends of a circle, the one whose middle lies
// nearer the blend's mid-point; at equal distances the second candidate middle
// (the plain one when the ends run backwards, the one through the seam when
// they run forwards). The circle lies off the origin, and the mid-point is set
// in the evaluation's memo.
TEST_F(BlendEdgeCurveTest, ClosedCurveTakesTheArcWhoseMiddleIsNearerTheBlend) {
    const double centre[3] = {20 * kMm, 0, 6 * kMm};
    const int circle = testsupport::Circle(testsupport::Frame(centre[0], centre[1], centre[2]), 4 * kMm);
    TK_CURVE_param_s param{};
    TK_CURVE_ask_param(circle, &param);
    ASSERT_EQ(param.periodic, TK_PARAM_periodic_yes);
    const double p0 = param.interval.value[0], period = param.interval.value[1] - p0;
    ASSERT_NEAR(period, kTwoPi, 1e-12);
    const tag_t fakeBlend = 4711;  // known to the memo only
    const struct {
        const char* what;
        double mid[3];  // the blend's mid-point
        double t0, t1;  // the ends, as offsets from the period's start
        double ki0, ki1;
        bool swapped;
    } cases[] = {
        {"beside the seam, ends backwards",
         {centre[0] + 5 * kMm, 0, centre[2]},
         kTwoPi - 0.5,
         0.5,
         kTwoPi - 0.5,
         0.5,
         false},
        {"beside the seam, ends forwards",
         {centre[0] + 5 * kMm, 0, centre[2]},
         0.5,
         kTwoPi - 0.5,
         kTwoPi - 0.5,
         0.5,
         true},
        {"equally far, ends forwards", {centre[0], centre[1], centre[2]}, 0.5, 2, 2, 0.5, true},
        {"equally far, ends backwards", {centre[0], centre[1], centre[2]}, 2, 0.5, 0.5, 2, true},
    };
    for (const auto& c : cases) {
        Orvo::WireFrame::TopologyMemo memo;
        memo.midPoints[fakeBlend] = {c.mid[0], c.mid[1], c.mid[2]};
        const double t[2] = {p0 + c.t0, p0 + c.t1};
        double ki[2];
        bool swapped = !c.swapped;
        BlendEdgeCurve::GetKiCurveRange(fakeBlend, circle, t, ki, &swapped);
        EXPECT_NEAR(ki[0], p0 + c.ki0, 1e-12) << c.what;
        EXPECT_NEAR(ki[1], p0 + c.ki1, 1e-12) << c.what;
        EXPECT_EQ(swapped, c.swapped) << c.what;
    }
    TK_ENTITY_delete(1, &circle);
}

// A periodic host curve keeps the trims' kernel parameters: nothing is written.
TEST_F(BlendEdgeCurveTest, APeriodicHostCurveLeavesTheTrimIntervalAlone) {
    RoundBlock();
    double range[2];
    const int curve = BlendEdgeCurve::ConstructEdgeCurve(blend, faces, 0, nullptr, range);
    BCURVE_DATA* record = testsupport::PeriodicCurve(4, {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}});
    tag_t closed = NULL_TAG;
    ASSERT_EQ(k0990c(record, &closed), 0);
    ev0952(record);
    double out[2] = {kNoParam, kNoParam};
    bool periodic = false;
    BlendEdgeCurve::UpdateCurveRange(curve, range, closed, out, &periodic);
    EXPECT_TRUE(periodic);
    EXPECT_EQ(out[0], kNoParam);
    EXPECT_EQ(out[1], kNoParam);
    TK_ENTITY_delete(1, &curve);
}

TEST_F(BlendEdgeCurveTest, TrimIntervalFollowsTheHostCurvesDirection) {
    RoundBlock();
    double range[2];
    const int curve = BlendEdgeCurve::ConstructEdgeCurve(blend, faces, 0, nullptr, range);
    TK_VECTOR_s p[1];
    TK_CURVE_eval(curve, range[0], 0, p);
    const bool startsAtX0 = p[0].coord[0] < 5 * kMm;
    const double forward[6] = {0, 10, 10, 10, 10, 10};
    const double backward[6] = {10, 10, 10, 0, 10, 10};
    tag_t along = NULL_TAG, against = NULL_TAG;
    ES_create_line_in_part(part, startsAtX0 ? forward : backward, &along);
    ES_create_line_in_part(part, startsAtX0 ? backward : forward, &against);
    double out[2];
    bool periodic = true;
    BlendEdgeCurve::UpdateCurveRange(curve, range, along, out, &periodic);
    EXPECT_FALSE(periodic);
    EXPECT_LT(out[0], out[1]);
    BlendEdgeCurve::UpdateCurveRange(curve, range, against, out, &periodic);
    EXPECT_FALSE(periodic);
    EXPECT_GT(out[0], out[1]);
    // From the kernel curve's other end (x = 10 mm, in part units) the host
    // curve's end is the nearer one.
    const double reversed[2] = {range[1], range[0]};
    BlendEdgeCurve::UpdateCurveRange(curve, reversed, along, out, &periodic);
    EXPECT_GT(out[0], out[1]);
    TK_ENTITY_delete(1, &curve);
}

// The kernel point is taken into part units before the host curve's ends are
// compared with it: along a block edge of 10 mm, from either end.
TEST_F(BlendEdgeCurveTest, TrimIntervalComparesTheKernelPointInPartUnits) {
    const int solid = testsupport::SolidBlockMm(10);
    const int edge = KernelEdge(solid, 0, 10, 10, 10, 10, 10);
    ASSERT_NE(edge, 0);
    int curve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s interval{};
    TK_LOGICAL_t sense = 1;
    ASSERT_EQ(TK_EDGE_ask_geometry(edge, &curve, ends, &interval, &sense), TK_ERROR_no_errors);
    double line[6];
    for (int k = 0; k < 2; ++k) {
        TK_VECTOR_s p[1];
        TK_CURVE_eval(curve, interval.value[k], 0, p);
        for (int d = 0; d < 3; ++d) line[3 * k + d] = p[0].coord[d] / kMm;
    }
    tag_t along = NULL_TAG;
    ES_create_line_in_part(part, line, &along);
    double out[2];
    bool periodic = true;
    BlendEdgeCurve::UpdateCurveRange(curve, interval.value, along, out, &periodic);
    EXPECT_LT(out[0], out[1]);
    const double reversed[2] = {interval.value[1], interval.value[0]};
    BlendEdgeCurve::UpdateCurveRange(curve, reversed, along, out, &periodic);
    EXPECT_GT(out[0], out[1]);
}

}  // namespace

namespace {

// Distances of positions and curves to the faces and edges of a plain block,
// against the distances worked out by hand.
TEST_F(BlendEdgeCurveTest, DistancesToFacesEdgesAndCurves) {
    const int plain = testsupport::SolidBlockMm(10);
    MakeHostEntities(plain);
    const int top = ES_solid_ask_tavrid_tag(BlockFace(plain, 2, 10));
    const int edge = KernelEdge(plain, 0, 10, 10, 10, 10, 10);  // along x at y = z = 10
    const int before = TK_SESSION_ask_entity_count();
    struct Case {
        const char* name;
        int topology;
        double x, y, z;   // mm
        double distance;  // mm
    };
    const Case cases[] = {
        {"above the face", top, 5, 5, 13, 3},
        {"beside the face: its border is nearest", top, 15, 5, 13, std::sqrt(25.0 + 9.0)},
        {"on the face", top, 2, 7, 10, 0},
        {"off the edge", edge, 5, 13, 13, std::sqrt(18.0)},
        {"beyond the edge's end", edge, -4, 10, 13, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double p[3] = {c.x * kMm, c.y * kMm, c.z * kMm};
        double d = 0, params[2] = {kNoParam, kNoParam};
        ASSERT_TRUE(BlendEdgeCurve::DistanceToTopology(c.topology, p, &d, params));
        EXPECT_NEAR(d, c.distance * kMm, 1e-9);
        EXPECT_NE(params[0], kNoParam);
    }
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);  // the kernel points are gone
    // The parameter on the edge is that of its nearest point.
    const double off[3] = {5 * kMm, 13 * kMm, 13 * kMm};
    double d = 0, params[2] = {0, 0};
    ASSERT_TRUE(BlendEdgeCurve::DistanceToTopology(edge, off, &d, params));
    int curve = 0;
    TK_EDGE_ask_curve(edge, &curve);
    TK_VECTOR_s q[1];
    TK_CURVE_eval(curve, params[0], 0, q);
    EXPECT_NEAR(q[0].coord[0], 5 * kMm, 1e-9);

    // A vertical line beside the block comes nearest to the top face at its
    // border's height; a line through the face meets it.
    const int beside = testsupport::Line({{15 * kMm, 5 * kMm, 0}}, {{0, 0, 1}});
    double t = 0;
    ASSERT_TRUE(BlendEdgeCurve::NearestApproachOfCurve(top, beside, &d, &t));
    EXPECT_NEAR(d, 5 * kMm, 1e-9);
    TK_CURVE_eval(beside, t, 0, q);
    EXPECT_NEAR(q[0].coord[2], 10 * kMm, 1e-9);
    const int through = testsupport::Line({{5 * kMm, 5 * kMm, 0}}, {{0, 0, 1}});
    ASSERT_TRUE(BlendEdgeCurve::NearestApproachOfCurve(top, through, &d, &t));
    EXPECT_NEAR(d, 0, 1e-9);
    TK_CURVE_eval(through, t, 0, q);
    EXPECT_NEAR(q[0].coord[2], 10 * kMm, 1e-9);
    const int lines[2] = {beside, through};
    TK_ENTITY_delete(2, lines);
}

}  // namespace
