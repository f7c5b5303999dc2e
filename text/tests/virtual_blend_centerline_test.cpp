// The virtual centerline of a blend face: the axis of a cylindrical fillet and
// the spine circle of a toroidal one, cut where the blend ends; trim edges in
// one plane met by that plane; its failures in the host's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/ja_curve_collection.h"
#include "bedrock/error.h"
#include "show/display_changes.h"
#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "curves/WireFrame_VirtualBlendCenterlineParms.h"
#include "curves/virtual_blend_curves.h"
#include "docu/so.h"
#include "numera/tol.h"
#include "../src/virtual_blend_internal.h"
#include "blend_fixture.h"
#include "testsupport/errors.h"
#include "text/blend_edge_curve.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "timeline/planar_edges.h"

namespace {

using namespace blendfixture;
using namespace Orvo::WireFrame;

VirtualBlendCenterlineParms* Definition(tag_t curve) {
    return static_cast<VirtualBlendCenterlineParms*>(SO_ask_parms(curve));
}

// The centerline's own walk through blends built on blends, for the tests.
struct CenterlineWalk : VirtualBlendCenterlineParms {
    using VirtualBlendCenterlineParms::FindNonBlendUnders;
};

class VirtualBlendCenterlineTest : public BlendPartTest {
protected:
    tag_t Create(tag_t face) {
        tag_t curve = 7;
        EXPECT_EQ(CreateVirtualCenterlineCurve(part, SO_update_within_modeling, face, 0.0, &curve), 0);
        return curve;
    }
};

// A 2 mm fillet of the block's top edge: its axis at y = z = 8, from end face
// to end face.
TEST_F(VirtualBlendCenterlineTest, CylindricalFilletGivesItsAxisCutAtTheEndFaces) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    const int kernelEntities = TK_SESSION_ask_entity_count();
    const tag_t curve = Create(blend);
    ASSERT_NE(curve, NULL_TAG);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), kernelEntities);
    ExpectAlongSegment(curve, {0, 8, 8}, {10, 8, 8});
    for (int i = 0; i < 2; ++i) {
        const TerminalObject* end = Definition(curve)->GetTrimObject(i);
        EXPECT_EQ(static_cast<int>(end->GetIntersectionType()), 1);
        EXPECT_NEAR(end->GetDistance(), 0, 1e-9);  // the axis meets the end faces inside them
    }

    // Each kind of virtual curve answers only for itself.
    tag_t edge = NULL_TAG;
    ASSERT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0, &edge), 0);
    EXPECT_TRUE(CurveIsVirtualCenterlineCurve(curve));
    EXPECT_FALSE(CurveIsVirtualBlendCurve(curve));
    EXPECT_FALSE(CurveIsVirtualCenterlineCurve(edge));
    EXPECT_EQ(VirtualCenterlineCurveAskBlendFace(curve), blend);
    EXPECT_EQ(VirtualCenterlineCurveAskBlendFace(edge), NULL_TAG);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(curve), NULL_TAG);
    EXPECT_EQ(VirtualBlendCenterlineParms::FaceAskVirtualCenterlineCurve(blend), curve);
    EXPECT_EQ(VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(blend), edge);
    EXPECT_FALSE(VirtualBlendCenterlineParms::FaceHasVirtualCenterlineCurve(BlockFace(block, 2, 10)));
    EXPECT_TRUE(VirtualBlendCenterlineParms::FaceHasVirtualCenterlineCurve(blend));

    // The walk down from the fillet: itself a blend, the two planes beneath.
    std::vector<tag_t> blends, nonBlends;
    CenterlineWalk::FindNonBlendUnders(blend, blends, nonBlends);
    EXPECT_EQ(blends, std::vector<tag_t>{blend});
    std::sort(nonBlends.begin(), nonBlends.end());
    std::vector<tag_t> planes{BlockFace(block, 2, 10), BlockFace(block, 1, 10)};
    std::sort(planes.begin(), planes.end());
    EXPECT_EQ(nonBlends, planes);

    // The automation entry makes the same curve.
    tag_t made = NULL_TAG;
    ASSERT_EQ(XJA_CURVES_create_virtual_centerline_curve(part, JA_SMART_OBJECT_update_option_WithinModeling, blend,
                                                         0.01, &made),
              0);
    ExpectAlongSegment(made, {0, 8, 8}, {10, 8, 8});
}

// The rounded rim of a cylinder of radius 4: the spine circle of radius 3 at
// height 5, whole.
TEST_F(VirtualBlendCenterlineTest, ToroidalFilletGivesItsSpineCircle) {
    const int body = RoundedRimCylinder();
    MakeHostEntities(body);
    const tag_t curve = Create(HostFacesOfClass(body, TK_CLASS_torus).at(0));
    ASSERT_NE(curve, NULL_TAG);
    const std::vector<Point> s = CurveSamples(curve, 12);
    for (const Point& p : s) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 3, 1e-6);
        EXPECT_NEAR(p.z, 5, 1e-6);
    }
    EXPECT_NEAR(std::hypot(s[0].x - s[6].x, s[0].y - s[6].y), 6, 1e-6);  // round, not back and forth
}

// Each curve along a blend's middle comes with its interval: the line's and the
// circle's own, and for a free-form blend the interval recorded with its path.
TEST_F(VirtualBlendCenterlineTest, EachCurveComesWithItsInterval) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const int body = RoundedRimCylinder();
    MakeHostEntities(body);
    int rim = 0;
    const int lofted = testsupport::LoftedBodyOfThreeCircles(&rim);
    ASSERT_NE(lofted, 0);
    ASSERT_EQ(TK_BODY_blend_edges(lofted, 1, &rim, 0.2), TK_ERROR_no_errors);
    MakeHostEntities(lofted);
    const tag_t freeForm = HostFacesOfClass(lofted, TK_CLASS_blend).at(0);
    TK_BLENDSF_sf_s path{};
    int surface = 0;
    ASSERT_EQ(TK_FACE_ask_surf(ES_solid_ask_tavrid_tag(freeForm), &surface), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BLENDSF_ask(surface, &path), TK_ERROR_no_errors);

    TK_ENTITY_delete(1, &path.spine);  // each asking makes the path anew

    // Each construction, and the interval it should hand out (none: the
    // curve's own).
    struct Case {
        const char* what;
        std::function<int(double[2])> construct;
        const TK_INTERVAL_s* recorded;
    };
    const Case cases[] = {
        {"axis",
         [&](double r[2]) {
             return VirtualBlendCenterlineParms::ConstructCenterlineLine(HostFacesOfClass(block, TK_CLASS_cyl).at(0),
                                                                         r);
         },
         nullptr},
        {"spine circle",
         [&](double r[2]) {
             return VirtualBlendCenterlineParms::ConstructCenterlineArc(HostFacesOfClass(body, TK_CLASS_torus).at(0),
                                                                        r);
         },
         nullptr},
        {"ball's path", [&](double r[2]) { return VirtualBlendCenterlineParms::ConstructCenterlineCurve(freeForm, r); },
         &path.spine_interval},
    };
    for (const Case& c : cases) {
        double range[2] = {-7, 7};
        int curve = c.construct(range);
        ASSERT_NE(curve, 0) << c.what;
        TK_INTERVAL_s interval{};
        if (c.recorded)
            interval = *c.recorded;
        else
            ASSERT_EQ(TK_CURVE_ask_interval(curve, &interval), TK_ERROR_no_errors) << c.what;
        EXPECT_EQ(range[0], interval.value[0]) << c.what;
        EXPECT_EQ(range[1], interval.value[1]) << c.what;
        TK_ENTITY_delete(1, &curve);
    }
}

// While the finished curves are shown for debugging, an open centerline is
// shown when evaluated; a closed one (the spine circle) is not.
TEST_F(VirtualBlendCenterlineTest, AnOpenCenterlineIsShownWhenDebuggingAClosedOneIsNot) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const int body = RoundedRimCylinder();
    MakeHostEntities(body);
    const tag_t open = Create(HostFacesOfClass(block, TK_CLASS_cyl).at(0));
    const tag_t closed = Create(HostFacesOfClass(body, TK_CLASS_torus).at(0));
    ASSERT_TRUE(open != NULL_TAG && closed != NULL_TAG);
    const int level = MACH__checking_level;
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge_curve_only", 1);
    for (const tag_t curve : {open, closed}) {
        Orvo::Show::ClearDisplayChanges();
        tag_t result = NULL_TAG;
        EXPECT_EQ(Definition(curve)->evaluate_curve_parms(SO_update_mode_normal, curve, &result), SO_evaluate_ok);
        int shown = 0;
        for (const Orvo::Show::DisplayChange& change : Orvo::Show::DisplayChanges())
            shown += change.call == "DSS_TEMP_display_curves";
        EXPECT_EQ(shown, curve == open ? 1 : 0) << (curve == open ? "open" : "closed");
    }
    RDEBUG_set_flag("DMX_virtual_edge_curve_only", 0);
    MACH__checking_level = level;
}

TEST_F(VirtualBlendCenterlineTest, RefusesFacesAndReportsFailuresInTheHostsWords) {
    const int block = RoundedBlock(3);
    // A blend built on the fillet at x = 10 stands on three planes.
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(block, &n, &a);
    int arcEdge = 0;
    for (int e : testsupport::TakeKernelArray(a, n)) {
        const TK_BOX_s b = BoxOf(e);
        if (Near(b.coord[0], 10 * kMm) && Near(b.coord[3], 10 * kMm) && Near(b.coord[1], 7 * kMm) &&
            Near(b.coord[2], 7 * kMm))
            arcEdge = e;
    }
    ASSERT_EQ(TK_BODY_blend_edges(block, 1, &arcEdge, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(block);
    const tag_t torus = HostFacesOfClass(block, TK_CLASS_torus).at(0);
    struct Case {
        const char* what;
        int code;
        tag_t face;
    };
    const Case cases[] = {
        {"no face", kVirtualBlendNoFace, NULL_TAG},
        {"a plane", kVirtualBlendNotBlend, BlockFace(block, 2, 10)},
        {"a corner blend", kVirtualBlendCorner, torus},
    };
    for (const Case& c : cases) {
        const std::size_t objects = OM_ask_object_count();
        tag_t curve = 7;
        EXPECT_EQ(CreateVirtualCenterlineCurve(part, SO_update_within_modeling, c.face, 0, &curve), c.code) << c.what;
        EXPECT_EQ(curve, NULL_TAG) << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
    }
    tag_t curve = NULL_TAG;
    ASSERT_EQ(CreateVirtualCenterlineCurve(part, SO_update_dont_update, torus, 0, &curve), 0);
    tag_t result = NULL_TAG;
    const std::string text = testsupport::RaisedText(
        1520045, [&] { Definition(curve)->evaluate_curve_parms(SO_update_mode_normal, curve, &result); });
    EXPECT_NE(text.find("The blend face " + std::to_string(torus) + " is a corner blend."), std::string::npos) << text;

    // The family's first code is answered too: a fillet shown standing on one face.
    TopologyMemo memo;
    const tag_t fillet = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    GiveUnders(memo, fillet, {BlockFace(block, 2, 10)});
    tag_t made = 7;
    EXPECT_EQ(CreateVirtualCenterlineCurve(part, SO_update_within_modeling, fillet, 0, &made), kVirtualBlendNotTangent);
    EXPECT_EQ(made, NULL_TAG);

    // A blend on a surface that is no cylinder, torus, blend surface or
    // B-surface (the block's front plane shown as a blend on its top and
    // bottom) has no curve along its middle: the faces do not meet.
    const tag_t front = BlockFace(block, 1, 0);
    const int kernelFront = ES_solid_ask_tavrid_tag(front);
    memo.IndexOf(kernelFront)->isBlend[kernelFront] = true;
    GiveUnders(memo, front, {BlockFace(block, 2, 10), BlockFace(block, 2, 0)});
    tag_t onPlane = NULL_TAG;
    ASSERT_EQ(CreateVirtualCenterlineCurve(part, SO_update_dont_update, front, 0, &onPlane), 0);
    const std::string none = testsupport::RaisedText(
        1520021, [&] { Definition(onPlane)->evaluate_curve_parms(SO_update_mode_normal, onPlane, &result); });
    EXPECT_NE(none.find("The faces don't intersect to form the blend centerline."), std::string::npos) << none;
}

// The centerline of a blend on a B-surface is where its construction faces meet
// when each is offset by the blend's radius; the radius of such a blend is not
// known (0), so it is the sharp edge. An offset that reaches a centre of
// curvature (a torus of major radius 3 mm offset by 3 mm) is refused with
// 4010008.
TEST_F(VirtualBlendCenterlineTest, OffsetConstructionFacesMeetAlongTheCenterlineOrFailTheOffset) {
    const int block = RoundedBlock(3);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    const tag_t top = BlockFace(block, 2, 10), side = BlockFace(block, 1, 10);
    const tag_t faces[2] = {top, side};
    double range[2] = {0, 0};
    int line = VirtualBlendCenterlineParms::ConstructCenterlineCurve(top, faces, range);
    ASSERT_NE(line, 0);
    for (double f : {0.0, 0.5, 1.0}) {
        TK_VECTOR_s p[1];
        ASSERT_EQ(TK_CURVE_eval(line, range[0] + f * (range[1] - range[0]), 0, p), TK_ERROR_no_errors);
        EXPECT_NEAR(p[0].coord[1], 10 * kMm, 1e-12) << f;
        EXPECT_NEAR(p[0].coord[2], 10 * kMm, 1e-12) << f;
    }
    TK_ENTITY_delete(1, &line);

    const int rim = RoundedRimCylinder();
    MakeHostEntities(rim);
    const tag_t torusFaces[2] = {HostFacesOfClass(rim, TK_CLASS_torus).at(0), top};
    const std::string text = testsupport::RaisedText(
        4010008, [&] { VirtualBlendCenterlineParms::ConstructCenterlineCurve(blend, torusFaces, range); });
    EXPECT_NE(text.find(ERROR_decode(4010008)), std::string::npos) << text;
}

// The failures the first evaluation of a new curve answers as the creation's
// result: the family's codes for both kinds, and for the centerline the offset
// codes 4010002 to 4010008 too; any other is raised again. In this host no
// creation reaches a failing offset (a blend on a B-surface is offset by 0,
// which the kernel never refuses), so the rule is asked directly.
TEST(VirtualBlendCreationCodes, TheCenterlineAnswersTheOffsetCodesAsWell) {
    struct Case {
        int code;
        bool edge, centerline;
    };
    const Case cases[] = {
        {3190132, false, false}, {3190133, true, true},  {3190149, true, true},  {3190150, false, false},
        {4010001, false, false}, {4010002, false, true}, {4010008, false, true}, {4010009, false, false},
        {1520045, false, false}, {0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreationAnswersCode(false, c.code), c.edge) << c.code;
        EXPECT_EQ(CreationAnswersCode(true, c.code), c.centerline) << c.code;
    }
}

// The centerline's creation does not test its face's kernel tag for a live
// entity as the sharp edge's does: a stale tag goes on to the blend test, which
// refuses it, so both kinds answer "no blend" and make nothing.
TEST_F(VirtualBlendCenterlineTest, AFaceWhoseKernelFaceIsGoneIsNoBlendToEitherKind) {
    int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    ASSERT_EQ(TK_ENTITY_delete(1, &block), TK_ERROR_no_errors);
    const std::size_t objects = OM_ask_object_count();
    tag_t curve = 7;
    EXPECT_EQ(CreateVirtualCenterlineCurve(part, SO_update_within_modeling, blend, 0, &curve), kVirtualBlendNotBlend);
    EXPECT_EQ(curve, NULL_TAG);
    curve = 7;
    EXPECT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0, &curve), kVirtualBlendNotBlend);
    EXPECT_EQ(curve, NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// Edges that lie in one plane are met where the axis crosses their plane, not
// at their nearest points; the nearest of them is the set's end, also when
// the centerline is trimmed.
TEST_F(VirtualBlendCenterlineTest, TrimEdgesInOnePlaneAreMetByThatPlane) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    const tag_t curve = Create(blend);
    ASSERT_NE(curve, NULL_TAG);
    VirtualBlendCenterlineParms* parms = Definition(curve);
    double range[2];
    const int axis = VirtualBlendCenterlineParms::ConstructCenterlineLine(blend, range);
    ASSERT_NE(axis, 0);

    // The block's two edges found in their boxes, as a set, and whether they lie
    // in one plane (its normal and a point of it).
    const auto edgesInPlane = [&](const double(&boxes)[2][6], tag_t pair[2], double normal[3], double point[3]) {
        Orvo::OM::Set* edges = OM_create_tag_set();
        for (int i = 0; i < 2; ++i) {
            const double* b = boxes[i];
            pair[i] = pxlook(KernelEdge(block, b[0], b[1], b[2], b[3], b[4], b[5]));
            if (pair[i] != NULL_TAG) OM_insert_into_tag_set(edges, pair[i]);
        }
        const bool planar = pair[0] != NULL_TAG && pair[1] != NULL_TAG &&
                            CMP_find_planar_normal(2, pair, normal, point);
        return std::pair(edges, planar);
    };

    // Each set of two edges in one plane, the one met farther from the axis
    // first: its edges' boxes (mm), the distances of the ends from the axis
    // (mm), and the x (mm) where the axis crosses their plane.
    struct Case {
        const char* what;
        double boxes[2][6];
        double distances[2];
        double x;
    };
    const Case cases[] = {
        {"the bottom edge of the end face x = 0 and the one beside the fillet",
         {{0, 0, 0, 0, 10, 0}, {0, 10, 0, 0, 10, 8}},
         {8, 2},
         0},
        {"the same edges of the end face x = 10, a plane away from the origin",
         {{10, 0, 0, 10, 10, 0}, {10, 10, 0, 10, 10, 8}},
         {8, 2},
         10},
        // Their nearest points to the axis lie at x = 0 and x = 10; the plane
        // is crossed at x = 8, which both ends take.
        {"in the slanted plane x = z: the bottom edge of the end face x = 0 and the top edge at x = 10",
         {{0, 0, 0, 0, 10, 0}, {10, 0, 10, 10, 8, 10}},
         {std::sqrt(128.0), std::sqrt(8.0)},
         8},
    };
    for (const Case& c : cases) {
        tag_t pair[2];
        double normal[3], point[3];
        auto [edges, planar] = edgesInPlane(c.boxes, pair, normal, point);
        ASSERT_TRUE(planar) << c.what;
        IntersectObjects* list = nullptr;
        parms->IntersectCurveByEdgeSet(axis, edges, &list);
        ASSERT_NE(list, nullptr) << c.what;
        ASSERT_EQ(list->GetNumTerminalObjects(), 2) << c.what;
        for (int i = 0; i < 2; ++i) {
            const TerminalObject* t = list->GetTerminalObject(i);
            EXPECT_EQ(static_cast<int>(t->GetIntersectionType()), i == 0 ? 3 : 4) << c.what << " " << i;
            EXPECT_NEAR(t->GetDistance(), c.distances[i] * kMm, 1e-9) << c.what << " " << i;
            TK_VECTOR_s p[1];
            TK_CURVE_eval(axis, t->GetParam(), 0, p);
            EXPECT_NEAR(p[0].coord[0], c.x * kMm, 1e-9) << c.what << " " << i;  // on the plane
        }
        OM_delete_object(list);
        // Trimmed by the set alone, the centerline ends where it crosses the
        // plane, at both ends.
        parms->Trim(axis, 0, nullptr, 1, &edges);
        for (int i = 0; i < 2; ++i) {
            TK_VECTOR_s p[1];
            TK_CURVE_eval(axis, parms->GetTrimObject(i)->GetParam(), 0, p);
            EXPECT_NEAR(p[0].coord[0], c.x * kMm, 1e-9) << c.what << " trimmed " << i;
        }
        OM_delete_object(edges);
    }

    // One edge against a plane: where the axis crosses the plane x = 0, 2 mm
    // from the upright edge beside the fillet; against the plane z = 0, which
    // the axis never crosses, nothing: the end is the edge, met nothing.
    const tag_t upright = pxlook(KernelEdge(block, 0, 10, 0, 0, 10, 8));
    for (const bool crossed : {true, false}) {
        TK_PLANE_sf_s plane{};
        plane.basis_set.axis.coord[crossed ? 0 : 2] = 1;
        plane.basis_set.ref_direction.coord[1] = 1;
        int kernelPlane = 0;
        ASSERT_EQ(TK_PLANE_create(&plane, &kernelPlane), TK_ERROR_no_errors);
        TerminalObject* end = nullptr;
        EXPECT_EQ(parms->IntersectCurveByPlane(axis, kernelPlane, upright, &end), crossed);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->GetEntity(), upright);
        EXPECT_EQ(static_cast<int>(end->GetIntersectionType()), crossed ? 3 : 0);
        EXPECT_NEAR(end->GetDistance(), crossed ? 2 * kMm : 1e10, 1e-9);
        if (crossed) {
            TK_VECTOR_s p[1];
            TK_CURVE_eval(axis, end->GetParam(), 0, p);
            EXPECT_NEAR(p[0].coord[0], 0, 1e-9);
        } else {
            EXPECT_EQ(end->GetParam(), 0);
        }
        OM_delete_object(end);
        TK_ENTITY_delete(1, &kernelPlane);
    }

    // Edges in one plane that the curve does not cross within its interval
    // are not met: the set cannot trim and leaves no terminal behind.
    TK_LINE_sf_s line{};
    ASSERT_EQ(TK_LINE_ask(axis, &line), TK_ERROR_no_errors);
    const auto atX = [&](double x_mm) {
        return (x_mm * kMm - line.basis_set.location.coord[0]) / line.basis_set.axis.coord[0];
    };
    int piece = 0;  // the axis from x = 0 to x = 5 mm
    ASSERT_EQ(TK_CURVE_make_trimmed(axis, std::min(atX(0), atX(5)), std::max(atX(0), atX(5)), &piece),
              TK_ERROR_no_errors);
    struct Missed {
        const char* what;
        double boxes[2][6];
        int curve;
    };
    const Missed missed[] = {
        {"the bottom edges of the end faces, in the plane z = 0 that the axis (z = 8) never crosses",
         {{0, 0, 0, 0, 10, 0}, {10, 0, 0, 10, 10, 0}},
         axis},
        {"in the slanted plane x = z, crossed at x = 8 beyond the piece of the axis up to x = 5",
         {{0, 0, 0, 0, 10, 0}, {10, 0, 10, 10, 8, 10}},
         piece},
    };
    for (const Missed& c : missed) {
        tag_t pair[2];
        double normal[3], point[3];
        auto [edges, planar] = edgesInPlane(c.boxes, pair, normal, point);
        ASSERT_TRUE(planar) << c.what;
        IntersectObjects* list = nullptr;
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf([&] { parms->IntersectCurveByEdgeSet(c.curve, edges, &list); }),
                  kVirtualBlendCannotTrim)
            << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
        OM_delete_object(edges);
    }
    TK_ENTITY_delete(1, &piece);
    TK_ENTITY_delete(1, &axis);
}

// Beyond an end of the centerline's fillet, the end face x = 10 shown as a
// blend (not a corner blend, meeting the fillet at a sharp edge): the
// centerline is cut by the edge between them, the sharp edge by the face,
// which it does not run into smoothly. The end face x = 0 is a face to both.
TEST_F(VirtualBlendCenterlineTest, ABlendBeyondAnEndIsMetByTheEdgeBetween) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    const tag_t centerline = Create(blend);
    ASSERT_NE(centerline, NULL_TAG);
    tag_t edge = NULL_TAG;
    ASSERT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0, &edge), 0);
    TopologyMemo memo;
    const tag_t beyond = BlockFace(block, 0, 10);
    ShowAsBlend(memo, beyond);
    for (const tag_t curve : {centerline, edge}) {
        const bool isCenterline = curve == centerline;
        int faceSetCount = 0, edgeSetCount = 0;
        Orvo::OM::Set** faceSets = nullptr;
        Orvo::OM::Set** edgeSets = nullptr;
        ASSERT_TRUE(static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(curve))
                        ->FindBlendNeighbors(&faceSetCount, &faceSets, &edgeSetCount, &edgeSets));
        std::vector<tag_t> faces, edges;
        for (int i = 0; i < faceSetCount; ++i) {
            for (int k = 0; k < faceSets[i]->Size(); ++k) faces.push_back(faceSets[i]->Member(k));
            OM_delete_object(faceSets[i]);
        }
        for (int i = 0; i < edgeSetCount; ++i) {
            for (int k = 0; k < edgeSets[i]->Size(); ++k) edges.push_back(edgeSets[i]->Member(k));
            OM_delete_object(edgeSets[i]);
        }
        SM_free(faceSets);
        SM_free(edgeSets);
        const std::vector<tag_t> common = BlendFaces::CommonEdges(blend, beyond);
        ASSERT_EQ(common.size(), 1u);
        if (isCenterline) {
            EXPECT_EQ(faces, std::vector<tag_t>{BlockFace(block, 0, 0)});
            EXPECT_EQ(edges, common);
        } else {
            std::sort(faces.begin(), faces.end());
            std::vector<tag_t> both{BlockFace(block, 0, 0), beyond};
            std::sort(both.begin(), both.end());
            EXPECT_EQ(faces, both);
            EXPECT_TRUE(edges.empty());
        }
    }
}

// A curve crossing the plane of the trim edges twice meets each edge at the
// crossing nearer it: a circle of radius 3 mm about (0, 5, 5) mm in the plane
// z = 5 mm crosses the plane x = 0 at y = 2 and y = 8 mm; the upright edge at
// y = 0 is met at y = 2, the one at y = 10 at y = 8, both 2 mm away (the
// first, not nearer by more than the tolerance, is marked).
TEST_F(VirtualBlendCenterlineTest, ACurveCrossingThePlaneTwiceMeetsEachEdgeAtTheNearerCrossing) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    const tag_t curve = Create(blend);
    ASSERT_NE(curve, NULL_TAG);
    const TK_CIRCLE_sf_s sf{{{{0, 5 * kMm, 5 * kMm}}, {{0, 0, 1}}, {{1, 0, 0}}}, 3 * kMm};
    int circle = 0;
    ASSERT_EQ(TK_CIRCLE_create(&sf, &circle), TK_ERROR_no_errors);
    const tag_t edges[2] = {pxlook(KernelEdge(block, 0, 0, 0, 0, 0, 10)),
                            pxlook(KernelEdge(block, 0, 10, 0, 0, 10, 8))};
    Orvo::OM::Set* set = OM_create_tag_set();
    for (tag_t e : edges) {
        ASSERT_NE(e, NULL_TAG);
        OM_insert_into_tag_set(set, e);
    }
    double normal[3], point[3];
    ASSERT_TRUE(CMP_find_planar_normal(2, edges, normal, point));
    IntersectObjects* list = nullptr;
    Definition(curve)->IntersectCurveByEdgeSet(circle, set, &list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetNumTerminalObjects(), 2);
    const double y[2] = {2, 8};
    for (int i = 0; i < 2; ++i) {
        const TerminalObject* t = list->GetTerminalObject(i);
        EXPECT_EQ(t->GetEntity(), edges[i]) << i;
        EXPECT_EQ(static_cast<int>(t->GetIntersectionType()), i == 0 ? 4 : 3) << i;
        EXPECT_NEAR(t->GetDistance(), 2 * kMm, 1e-9) << i;
        TK_VECTOR_s p[1];
        TK_CURVE_eval(circle, t->GetParam(), 0, p);
        EXPECT_NEAR(p[0].coord[0], 0, 1e-9) << i;
        EXPECT_NEAR(p[0].coord[1], y[i] * kMm, 1e-9) << i;
    }
    OM_delete_object(list);
    OM_delete_object(set);
    TK_ENTITY_delete(1, &circle);
}

// Trim edges in no one plane are each ranged against the axis: the bottom edge
// along y of the end face x = 10 (8 mm from the axis, met at x = 10) and the
// upright edge beside the fillet at x = 0 (2 mm, met at x = 0). Every edge of
// the set gives its end, and the nearer is marked whichever comes first.
TEST_F(VirtualBlendCenterlineTest, TrimEdgesInNoOnePlaneAreEachRangedAndTheNearestIsMarked) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    const tag_t curve = Create(blend);
    ASSERT_NE(curve, NULL_TAG);
    double range[2];
    const int axis = VirtualBlendCenterlineParms::ConstructCenterlineLine(blend, range);
    ASSERT_NE(axis, 0);
    const tag_t far = pxlook(KernelEdge(block, 10, 0, 0, 10, 10, 0));
    const tag_t near = pxlook(KernelEdge(block, 0, 10, 0, 0, 10, 8));
    ASSERT_TRUE(far != NULL_TAG && near != NULL_TAG);
    {
        const tag_t pair[2] = {far, near};
        double normal[3], point[3];
        ASSERT_FALSE(CMP_find_planar_normal(2, pair, normal, point));
    }
    struct End {
        tag_t edge;
        double distance, x;  // mm
    };
    const End ends[2] = {{far, 8, 10}, {near, 2, 0}};
    for (const bool nearFirst : {false, true}) {
        const End order[2] = {ends[nearFirst ? 1 : 0], ends[nearFirst ? 0 : 1]};
        Orvo::OM::Set* edges = OM_create_tag_set();
        for (const End& e : order) OM_insert_into_tag_set(edges, e.edge);
        IntersectObjects* list = nullptr;
        Definition(curve)->IntersectCurveByEdgeSet(axis, edges, &list);
        ASSERT_NE(list, nullptr) << nearFirst;
        ASSERT_EQ(list->GetNumTerminalObjects(), 2) << nearFirst;
        for (int i = 0; i < 2; ++i) {
            const TerminalObject* t = list->GetTerminalObject(i);
            EXPECT_EQ(t->GetEntity(), order[i].edge) << nearFirst << " " << i;
            EXPECT_EQ(static_cast<int>(t->GetIntersectionType()), order[i].edge == near ? 4 : 3)
                << nearFirst << " " << i;
            EXPECT_NEAR(t->GetDistance(), order[i].distance * kMm, 1e-9) << nearFirst << " " << i;
            TK_VECTOR_s p[1];
            TK_CURVE_eval(axis, t->GetParam(), 0, p);
            EXPECT_NEAR(p[0].coord[0], order[i].x * kMm, 1e-9) << nearFirst << " " << i;
        }
        OM_delete_object(list);
        OM_delete_object(edges);
    }
    // An empty set meets nothing and marks nothing: an empty list.
    Orvo::OM::Set* none = OM_create_tag_set();
    IntersectObjects* empty = nullptr;
    Definition(curve)->IntersectCurveByEdgeSet(axis, none, &empty);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetNumTerminalObjects(), 0);
    OM_delete_object(empty);
    OM_delete_object(none);
    TK_ENTITY_delete(1, &axis);
}

// A free-form blend (a kernel blend surface) of 0.2 m between a lofted side
// and its top plane: the centerline is the ball's path, 0.2 m from both
// construction faces (measured by the kernel's distance query) within the
// modelling distance tolerance, and from both their surfaces, extended past
// the faces the fillet trimmed, within 1e-7 of the model's size (3 m); the
// sharp edge is the top rim the blend replaced (radius 1.5 m at z = 3 m),
// within the same share of the model's size.
TEST_F(VirtualBlendCenterlineTest, FreeFormBlendGivesTheBallsPathAndTheRimItReplaced) {
    int rim = 0;
    const int body = testsupport::LoftedBodyOfThreeCircles(&rim);
    ASSERT_NE(body, 0);
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &rim, 0.2), TK_ERROR_no_errors);
    MakeHostEntities(body);
    const tag_t blend = HostFacesOfClass(body, TK_CLASS_blend).at(0);
    const tag_t centerline = Create(blend);
    ASSERT_NE(centerline, NULL_TAG);
    const VirtualBlendCenterlineParms* parms = Definition(centerline);
    ASSERT_EQ(parms->GetNumConstructionFaces(), 2);
    const double modelAccuracy = 1e-7 * 3.0;  // kernel metres
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    for (const Point& p : CurveSamples(centerline, 64)) {
        const TK_VECTOR_s at{{p.x * kMm, p.y * kMm, p.z * kMm}};  // part millimetres to kernel metres
        for (int i = 0; i < 2; ++i) {
            const int face = ES_solid_ask_tavrid_tag(parms->GetConstructionFace(i));
            int result = 0, surface = 0;
            TK_range_1_r_s range{};
            ASSERT_EQ(TK_TOPOL_range_vector(face, &at, &options, &result, &range), TK_ERROR_no_errors);
            EXPECT_NEAR(range.distance, 0.2, TOLER_ask_distance_tol() * kMm) << i;
            ASSERT_EQ(TK_FACE_ask_surf(face, &surface), TK_ERROR_no_errors);
            ASSERT_EQ(TK_GEOM_range_vector(surface, &at, &options, &result, &range), TK_ERROR_no_errors);
            EXPECT_NEAR(range.distance, 0.2, modelAccuracy) << i;
        }
    }
    tag_t edge = NULL_TAG;
    ASSERT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0, &edge), 0);
    for (const Point& p : CurveSamples(edge, 64))
        EXPECT_NEAR(std::hypot(std::hypot(p.x, p.y) - 1500, p.z - 3000), 0, modelAccuracy / kMm);
}

}  // namespace
