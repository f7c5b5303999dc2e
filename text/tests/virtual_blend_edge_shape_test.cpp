// Where the virtual sharp edge of a blend lies: the edge a fillet replaced, cut
// at the faces where the blend ends, on corners of any angle, on curved end
// faces, where a blend runs on into another, on toothed plates and folded
// sheets, on closed blends and closed intersections, and the blends on which
// it fails (a corner blend, ends that meet). The edge OpenCASCADE builds is
// the oracle.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp.hxx>
#include <gp_Trsf.hxx>
#include <Geom_Circle.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "../src/blend_topology.h"
#include "blend_fixture.h"
#include "automation/ja_curve_collection.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/virtual_blend_curves.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/curve_services.h"
#include "core/es_scalar.h"
#include "docu/docunav_refresh.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/so_listener.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "points/point_on_curve.h"
#include "show/display_changes.h"
#include "show/show_through.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "testsupport/referring_entity.h"
#include "testsupport/shape_body.h"
#include "timeline/cmcp.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "virtual_blend_edge_fixture.h"

namespace {

using namespace blendfixture;
using namespace vbedgefixture;
using namespace Orvo::WireFrame;

// Places of a model: turned about an axis through the origin, then moved.
struct Placement {
    const char* what;
    gp_Dir axis;
    double turn;  // radians
    gp_Vec move;  // mm
    gp_Trsf Transform() const {
        gp_Trsf place;
        place.SetRotation(gp_Ax1(gp::Origin(), axis), turn);
        place.SetTranslationPart(move * kMm);
        return place;
    }
};
const Placement kPlacements[] = {
    {"unturned", gp_Dir(0, 0, 1), 0, gp_Vec(0, 0, 0)},
    {"turned 0.7 about (1, 1, 1)", gp_Dir(1, 1, 1), 0.7, gp_Vec(5, -3, 2)},
    {"tipped 0.4 about y", gp_Dir(0, 1, 0), 0.4, gp_Vec(0, 0, 0)},
    {"turned 2.3 about (-2, 1, 3)", gp_Dir(-2, 1, 3), 2.3, gp_Vec(-40, 17, 9)},
};

// Whether the shape has exactly one edge from a to b (either way); its ends,
// as OpenCASCADE has them, go to `ends`.
bool EdgeBetween(const TopoDS_Shape& shape, const gp_Pnt& a, const gp_Pnt& b, gp_Pnt ends[2]) {
    int matched = 0;
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge e = TopoDS::Edge(edges(i));
        const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(e)), q = BRep_Tool::Pnt(TopExp::LastVertex(e));
        if ((p.Distance(a) < 1e-9 && q.Distance(b) < 1e-9) || (p.Distance(b) < 1e-9 && q.Distance(a) < 1e-9)) {
            ends[0] = p;
            ends[1] = q;
            ++matched;
        }
    }
    return matched == 1;
}

// The kernel edge of the body whose box is that of the segment between the ends.
int KernelEdgeOfBox(int body, const gp_Pnt ends[2]) {
    int found = 0;
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s b = BoxOf(e);
        bool same = true;
        for (int k = 0; k < 3; ++k)
            same = same && Near(b.coord[k], std::min(ends[0].Coord(k + 1), ends[1].Coord(k + 1))) &&
                   Near(b.coord[k + 3], std::max(ends[0].Coord(k + 1), ends[1].Coord(k + 1)));
        if (same) found = e;
    }
    return found;
}

TEST_F(VirtualBlendEdgeTest, FilletBetweenPlanesGivesTheEdgeItReplacedCutAtTheEndFaces) {
    RoundBlock();
    const int kernelEntities = TK_SESSION_ask_entity_count();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    // The raw intersection and its trimmed piece are gone again.
    EXPECT_EQ(TK_SESSION_ask_entity_count(), kernelEntities);
    ExpectAlongSegment(curve, {0, 10, 10}, {10, 10, 10});
    EXPECT_TRUE(CurveIsVirtualBlendCurve(curve));
    EXPECT_EQ(RM_ask_entity_type(curve), 3);  // a line
    EXPECT_TRUE(VirtualBlendEdgeParms::VirtualBlendCurveIsLine(curve));
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(curve), blend);

    // Both ends are real crossings of the end faces x = 0 and x = 10, their
    // parameters those of the host curve.
    const VirtualBlendEdgeParms* parms = Definition(curve);
    const tag_t ends[2] = {BlockFace(block, 0, 0), BlockFace(block, 0, 10)};
    CALC_CURVE_struct_s* ev = EVC_initialize(curve);
    ASSERT_NE(ev, nullptr);
    for (int i = 0; i < 2; ++i) {
        const TerminalObject* trim = parms->GetTrimObject(i);
        EXPECT_TRUE(trim->GetEntity() == ends[0] || trim->GetEntity() == ends[1]);
        EXPECT_EQ(static_cast<int>(trim->GetIntersectionType()), 1);
        // The sharp corner lies outside the end face, which the fillet cut:
        // (sqrt(2) - 1) r from its rounded edge, in metres.
        EXPECT_NEAR(trim->GetDistance(), (std::sqrt(2.0) - 1) * 2 * kMm, 1e-9);
        double p[3];
        EVC_evaluate(ev, 0, trim->GetParam(), p);
        EXPECT_NEAR(p[0], trim->GetEntity() == ends[0] ? 0 : 10, 1e-6);
    }
    EVC_free(ev);
    EXPECT_NE(parms->GetTrimObject(0)->GetEntity(), parms->GetTrimObject(1)->GetEntity());
    EXPECT_FALSE(parms->IsPeriodicBlend());
    EXPECT_EQ(parms->GetType(), 0);
}

// A circular segment (radius 20 mm, its arc spanning 120 degrees) extruded by
// 10 mm: at each end of the chord the cylinder meets the chord's plane at 60
// degrees. The upright edge at the upper end rounded with 2 mm: the sharp edge
// is the edge the fillet replaced, not the cylinder's other line on the plane
// at the lower end, though at so sharp a corner it stands off every face's box.
TEST_F(VirtualBlendEdgeTest, SharpEdgeOfACornerSharperThanARightAngle) {
    const double half = std::numbers::pi / 3, radius = 20, height = 10;
    const double x = radius * std::cos(half), y = radius * std::sin(half);
    Handle(Geom_Circle)
        circle = new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), radius * kMm);
    const TopoDS_Wire profile = BRepBuilderAPI_MakeWire(
        BRepBuilderAPI_MakeEdge(circle, -half, half),
        BRepBuilderAPI_MakeEdge(gp_Pnt(x * kMm, y * kMm, 0), gp_Pnt(x * kMm, -y * kMm, 0)));
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(profile, Standard_True);
    const int body = testsupport::BodyOfShape(BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, height * kMm)).Shape());
    ASSERT_NE(body, 0);
    int upright = 0;
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s b = BoxOf(e);
        if (std::fabs(b.coord[0] - x * kMm) < 1e-6 && std::fabs(b.coord[4] - y * kMm) < 1e-6 &&
            b.coord[5] - b.coord[2] > 0.9 * height * kMm)
            upright = e;
    }
    ASSERT_NE(upright, 0);
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &upright, 2 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(body);
    for (tag_t f : HostFacesOfClass(body, TK_CLASS_cyl))
        if (const TK_BOX_s b = BoxOf(ES_solid_ask_tavrid_tag(f)); b.coord[3] - b.coord[0] < 5 * kMm) blend = f;
    ASSERT_NE(blend, NULL_TAG);
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    ExpectAlongSegment(curve, {x, y, 0}, {x, y, height});
}

// A prism 12 mm high on a parallelogram of 30 mm sides, the corner at the
// origin of the angle, turned about an axis through the origin and moved; its
// upright edge at that corner rounded with 2 mm. The sharp edge is that edge of
// the unrounded prism, cut at the top and bottom faces by real crossings, the
// corner (r / sin(angle / 2) - r) outside them, whatever the corner's angle and
// wherever the model stands: the edge stands off the faces' boxes at a sharp
// corner, the more so the sharper.
TEST_F(VirtualBlendEdgeTest, SharpEdgeOfAParallelogramCornerAtAnyAngleAndPlacement) {
    constexpr double kSide = 30, kHeight = 12, kRound = 2;
    for (double degrees : {30.0, 45.0, 60.0, 75.0, 90.0, 120.0, 165.0})
        for (const Placement& at : kPlacements) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, " + at.what);
            const double angle = degrees * std::numbers::pi / 180;
            const gp_Vec along(kSide * kMm, 0, 0),
                across(kSide * std::cos(angle) * kMm, kSide * std::sin(angle) * kMm, 0);
            const gp_Pnt corner(0, 0, 0);
            const TopoDS_Wire profile = BRepBuilderAPI_MakePolygon(corner, corner.Translated(along),
                                                                   corner.Translated(along + across),
                                                                   corner.Translated(across), Standard_True);
            const TopoDS_Shape prism = BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(profile, Standard_True),
                                                             gp_Vec(0, 0, kHeight * kMm));
            const gp_Trsf place = at.Transform();
            const TopoDS_Shape placed = BRepBuilderAPI_Transform(prism, place, Standard_True).Shape();

            // The edge the fillet replaces, as OpenCASCADE has it on the
            // unrounded prism: the one whose ends are the placed corner at the
            // bottom and at the top.
            const gp_Pnt bottom = corner.Transformed(place), top = gp_Pnt(0, 0, kHeight * kMm).Transformed(place);
            gp_Pnt ends[2];
            ASSERT_TRUE(EdgeBetween(placed, bottom, top, ends));
            const int body = testsupport::BodyOfShape(placed);
            ASSERT_NE(body, 0);
            const int upright = KernelEdgeOfBox(body, ends);
            ASSERT_NE(upright, 0);
            ASSERT_EQ(TK_BODY_blend_edges(body, 1, &upright, kRound * kMm), TK_ERROR_no_errors);
            MakeHostEntities(body);
            blend = HostFacesOfClass(body, TK_CLASS_cyl).at(0);
            const tag_t curve = Create();
            ASSERT_NE(curve, NULL_TAG);
            EXPECT_TRUE(VirtualBlendEdgeParms::VirtualBlendCurveIsLine(curve));
            ExpectAlongSegment(curve, {ends[0].X() / kMm, ends[0].Y() / kMm, ends[0].Z() / kMm},
                               {ends[1].X() / kMm, ends[1].Y() / kMm, ends[1].Z() / kMm});
            const VirtualBlendEdgeParms* parms = Definition(curve);
            EXPECT_NE(parms->GetTrimObject(0)->GetEntity(), parms->GetTrimObject(1)->GetEntity());
            for (int i = 0; i < 2; ++i) {
                const TerminalObject* trim = parms->GetTrimObject(i);
                EXPECT_EQ(static_cast<int>(trim->GetIntersectionType()), 1) << i;
                EXPECT_NEAR(trim->GetDistance(), kRound * kMm * (1 / std::sin(angle / 2) - 1), 1e-9) << i;
            }
        }
}

// A profile of 20 mm by 12 mm whose top is an arc (centre 8 mm up, so that
// its circle passes the upright sides again 4 mm up), swept 40 mm along a
// direction 30 degrees off its plane: the upright edge at the sharp corner,
// rounded with 2 mm, ends on the curved top, whose surface the sharp
// edge crosses twice, at the top and again 4 mm up, beside the blend. The edge
// ends at the top, wherever the model stands.
TEST_F(VirtualBlendEdgeTest, SharpEdgeEndsWhereItCrossesACurvedEndFaceNotWhereItCrossesItsSurfaceAgain) {
    constexpr double kWidth = 20, kHigh = 12, kCentre = 8, kSweep = 40, kRound = 2;
    const double slant = std::numbers::pi / 6;
    const gp_Pnt origin(0, 0, 0), up(0, 0, kHigh * kMm), right(kWidth * kMm, 0, 0),
        rightUp(kWidth * kMm, 0, kHigh * kMm);
    const double radius = std::hypot(kWidth / 2, kHigh - kCentre);
    const gp_Pnt crown(kWidth / 2 * kMm, 0, (kCentre + radius) * kMm);
    const TopoDS_Wire profile = BRepBuilderAPI_MakeWire(
        BRepBuilderAPI_MakeEdge(origin, right), BRepBuilderAPI_MakeEdge(right, rightUp),
        BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(rightUp, crown, up).Value()), BRepBuilderAPI_MakeEdge(up, origin));
    const TopoDS_Shape prism = BRepPrimAPI_MakePrism(
        BRepBuilderAPI_MakeFace(profile, Standard_True),
        gp_Vec(kSweep * std::cos(slant) * kMm, kSweep * std::sin(slant) * kMm, 0));
    for (const Placement& at : kPlacements) {
        SCOPED_TRACE(at.what);
        const gp_Trsf place = at.Transform();
        const TopoDS_Shape placed = BRepBuilderAPI_Transform(prism, place, Standard_True).Shape();
        gp_Pnt ends[2];
        ASSERT_TRUE(EdgeBetween(placed, origin.Transformed(place), up.Transformed(place), ends));
        const int body = testsupport::BodyOfShape(placed);
        ASSERT_NE(body, 0);
        int upright = KernelEdgeOfBox(body, ends);
        ASSERT_NE(upright, 0);
        ASSERT_EQ(TK_BODY_blend_edges(body, 1, &upright, kRound * kMm), TK_ERROR_no_errors);
        MakeHostEntities(body);
        // The fillet is the body's only cylinder (the arc's swept surface is
        // none); it reaches up the rising arc beyond the corner, higher than the
        // profile's sides.
        const std::vector<tag_t> cylinders = HostFacesOfClass(body, TK_CLASS_cyl);
        ASSERT_EQ(cylinders.size(), 1u);
        blend = cylinders[0];
        const tag_t curve = Create();
        ASSERT_NE(curve, NULL_TAG);
        ExpectAlongSegment(curve, {ends[0].X() / kMm, ends[0].Y() / kMm, ends[0].Z() / kMm},
                           {ends[1].X() / kMm, ends[1].Y() / kMm, ends[1].Z() / kMm});
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(static_cast<int>(Definition(curve)->GetTrimObject(i)->GetIntersectionType()), 1) << i;
    }
}

// A block of 20 by 10 by 10 mm whose upright corner at (20, 0) is rounded with
// 5 mm, its top edges along the front and round that corner filleted with 1 mm
// together: the front fillet runs on smoothly into the fillet round the corner,
// so its sharp edge ends at the edge between them (the nearest of its set) and
// at the end face x = 0 (crossed).
TEST_F(VirtualBlendEdgeTest, SharpEdgeEndsAtTheEdgeWhereItsBlendRunsOnIntoAnother) {
    constexpr double kRound = 5, kFillet = 1;
    const gp_Pnt a(0, 0, 0), b(15 * kMm, 0, 0), c(20 * kMm, 5 * kMm, 0), d(20 * kMm, 10 * kMm, 0), e(0, 10 * kMm, 0);
    const TopoDS_Wire profile = BRepBuilderAPI_MakeWire(
        BRepBuilderAPI_MakeEdge(a, b),
        BRepBuilderAPI_MakeEdge(
            GC_MakeArcOfCircle(b, gp_Pnt((15 + kRound * std::sqrt(0.5)) * kMm, (5 - kRound * std::sqrt(0.5)) * kMm, 0),
                               c)
                .Value()),
        BRepBuilderAPI_MakeEdge(c, d), BRepBuilderAPI_MakeEdge(d, e));
    BRepBuilderAPI_MakeWire closed(profile);
    closed.Add(BRepBuilderAPI_MakeEdge(e, a));
    const int body = testsupport::BodyOfShape(
        BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(closed.Wire(), Standard_True), gp_Vec(0, 0, 10 * kMm)).Shape());
    ASSERT_NE(body, 0);
    int edges[2] = {KernelEdge(body, 0, 0, 10, 15, 0, 10), KernelEdge(body, 15, 0, 10, 20, 5, 10)};
    ASSERT_NE(edges[0], 0);
    ASSERT_NE(edges[1], 0);
    ASSERT_EQ(TK_BODY_blend_edges(body, 2, edges, kFillet * kMm), TK_ERROR_no_errors);
    MakeHostEntities(body);
    for (tag_t f : HostFacesOfClass(body, TK_CLASS_cyl))
        if (const TK_BOX_s box = BoxOf(ES_solid_ask_tavrid_tag(f)); Near(box.coord[0], 0) && box.coord[2] > 8 * kMm)
            blend = f;
    ASSERT_NE(blend, NULL_TAG);
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    ExpectAlongSegment(curve, {0, 0, 10}, {15, 0, 10});
    const VirtualBlendEdgeParms* parms = Definition(curve);
    std::multiset<int> types;
    for (int i = 0; i < 2; ++i) types.insert(static_cast<int>(parms->GetTrimObject(i)->GetIntersectionType()));
    EXPECT_EQ(types, (std::multiset<int>{1, 4}));
    for (int i = 0; i < 2; ++i) {
        if (parms->GetTrimObject(i)->GetIntersectionType() == 4) {
            EXPECT_TRUE(ES_solid_is_a_edge(parms->GetTrimObject(i)->GetEntity()));
        }
    }
}

// A plate of 12 teeth (5 mm wide, 8 mm high at a pitch of 10 mm on a base 20
// mm deep, 10 mm thick) whose 48 upright tooth edges are rounded with 1 mm: the
// top and bottom faces, where every sharp edge ends, have a hundred edges
// each, most of them about as near a corner as the one it was rounded into.
// Every sharp edge is the upright edge the fillet replaced, cut at the top and
// bottom faces; a convex corner lies (sqrt(2) - 1) r outside them, a concave
// one on them.
TEST_F(VirtualBlendEdgeTest, SharpEdgesOfAToothedPlateEndOnFacesOfManyEdges) {
    constexpr int kTeeth = 12;
    constexpr double kPitch = 10, kTooth = 5, kRise = 8, kBase = 20, kThick = 10, kRound = 1;
    constexpr double kLength = kTooth + kPitch * kTeeth;
    BRepBuilderAPI_MakePolygon outline;
    outline.Add(gp_Pnt(0, 0, 0));
    outline.Add(gp_Pnt(kLength * kMm, 0, 0));
    outline.Add(gp_Pnt(kLength * kMm, kBase * kMm, 0));
    std::vector<gp_Pnt> corners;
    for (int k = kTeeth - 1; k >= 0; --k) {
        const double x = kTooth + kPitch * k;
        for (const gp_Pnt& c : {gp_Pnt(x + kTooth, kBase, 0), gp_Pnt(x + kTooth, kBase + kRise, 0),
                                gp_Pnt(x, kBase + kRise, 0), gp_Pnt(x, kBase, 0)}) {
            corners.push_back(c);
            outline.Add(gp_Pnt(c.X() * kMm, c.Y() * kMm, 0));
        }
    }
    outline.Add(gp_Pnt(0, kBase * kMm, 0));
    outline.Close();
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(outline.Wire(), Standard_True);
    const int body = testsupport::BodyOfShape(BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, kThick * kMm)).Shape());
    ASSERT_NE(body, 0);
    std::vector<int> upright;
    for (const gp_Pnt& c : corners)
        for (int e : testsupport::EdgesOf(body)) {
            const TK_BOX_s b = BoxOf(e);
            if (std::fabs(b.coord[0] - c.X() * kMm) < 1e-9 && std::fabs(b.coord[3] - c.X() * kMm) < 1e-9 &&
                std::fabs(b.coord[1] - c.Y() * kMm) < 1e-9 && b.coord[5] - b.coord[2] > 0.9 * kThick * kMm)
                upright.push_back(e);
        }
    ASSERT_EQ(upright.size(), corners.size());
    ASSERT_EQ(TK_BODY_blend_edges(body, static_cast<int>(upright.size()), upright.data(), kRound * kMm),
              TK_ERROR_no_errors);
    MakeHostEntities(body);
    const tag_t ends[2] = {BlockFace(body, 2, 0), BlockFace(body, 2, kThick)};
    ASSERT_NE(ends[0], NULL_TAG);
    ASSERT_NE(ends[1], NULL_TAG);
    int* edges = nullptr;
    int nEdges = 0;
    TK_FACE_ask_edges(ES_solid_ask_tavrid_tag(ends[1]), &nEdges, &edges);
    TK_MEMORY_free(edges);
    EXPECT_EQ(nEdges, 4 + 8 * kTeeth);  // per tooth four straight edges, four arcs
    const std::vector<tag_t> blends = HostFacesOfClass(body, TK_CLASS_cyl);
    ASSERT_EQ(blends.size(), corners.size());
    for (tag_t b : blends) {
        blend = b;
        const tag_t curve = Create();
        ASSERT_NE(curve, NULL_TAG);
        // The corner the blend rounded: its box is the square between the
        // cylinder's axis and the corner.
        const TK_BOX_s box = BoxOf(ES_solid_ask_tavrid_tag(b));
        int surface = 0;
        TK_CYL_sf_s cylinder{};
        TK_FACE_ask_surf(ES_solid_ask_tavrid_tag(b), &surface);
        ASSERT_EQ(TK_CYL_ask(surface, &cylinder), TK_ERROR_no_errors);
        const double x = (box.coord[0] + box.coord[3] - cylinder.basis_set.location.coord[0]) / kMm;
        const double y = (box.coord[1] + box.coord[4] - cylinder.basis_set.location.coord[1]) / kMm;
        ExpectAlongSegment(curve, {x, y, 0}, {x, y, kThick});
        // Tooth tips are convex, the corners at the base concave.
        const double outside = std::fabs(y - (kBase + kRise)) < 1e-6 ? (std::sqrt(2.0) - 1) * kRound * kMm : 0.0;
        const VirtualBlendEdgeParms* parms = Definition(curve);
        EXPECT_NE(parms->GetTrimObject(0)->GetEntity(), parms->GetTrimObject(1)->GetEntity());
        for (int i = 0; i < 2; ++i) {
            const TerminalObject* trim = parms->GetTrimObject(i);
            EXPECT_TRUE(trim->GetEntity() == ends[0] || trim->GetEntity() == ends[1]);
            EXPECT_NEAR(trim->GetDistance(), outside, 1e-12) << x << ", " << y;
        }
    }
}

// A blend built on the fillet at the block's end (a torus over the end face,
// the top and the side) stands on three surfaces: no sharp edge.
TEST_F(VirtualBlendEdgeTest, CornerBlendFailsCreationWithItsCodeAndUpdateInTheHostsWords) {
    block = RoundedBlock(3);
    int arcEdge = EndArcEdge(block);
    ASSERT_NE(arcEdge, 0);
    ASSERT_EQ(TK_BODY_blend_edges(block, 1, &arcEdge, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(block);
    const tag_t torus = HostFacesOfClass(block, TK_CLASS_torus).at(0);

    const std::size_t objects = OM_ask_object_count();
    tag_t curve = 7;
    EXPECT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, torus, 0.0, &curve), kVirtualBlendCorner);
    EXPECT_EQ(curve, NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), objects);  // the failed curve went with its creation

    // Made without an update, the curve fails its evaluation: unchanged in the
    // first evaluation, in the host's words in an update.
    ASSERT_EQ(CreateVirtualBlendCurve(part, SO_update_dont_update, torus, 0.0, &curve), 0);
    ASSERT_NE(curve, NULL_TAG);
    tag_t result = NULL_TAG;
    EXPECT_EQ(
        testsupport::CodeOf([&] { Definition(curve)->evaluate_curve_parms(SO_update_mode_initial, curve, &result); }),
        kVirtualBlendCorner);
    const std::string text = testsupport::RaisedText(
        1520045, [&] { Definition(curve)->evaluate_curve_parms(SO_update_mode_normal, curve, &result); });
    EXPECT_NE(text.find("The blend face " + std::to_string(torus) + " is a corner blend."), std::string::npos) << text;
    EXPECT_EQ(result, NULL_TAG);
}

// The evaluation needs two construction faces on two surfaces. A fillet shown
// standing on the top twice has two candidates on one surface: a corner
// blend's code. Shown standing on the top and the bottom, which never meet, it
// has no sharp edge: the faces don't intersect, in the words of a sharp edge.
TEST_F(VirtualBlendEdgeTest, ConstructionFacesThatMakeNoSharpEdgeFailTheEvaluation) {
    RoundBlock();
    TopologyMemo memo;
    GiveUnders(memo, blend, {top, top});
    tag_t curve = 7;
    EXPECT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0.0, &curve), kVirtualBlendCorner);
    EXPECT_EQ(curve, NULL_TAG);

    GiveUnders(memo, blend, {top, BlockFace(block, 2, 0)});
    const tag_t made = Create(SO_update_dont_update);
    ASSERT_NE(made, NULL_TAG);
    tag_t result = NULL_TAG;
    const std::string text = testsupport::RaisedText(
        1520021, [&] { Definition(made)->evaluate_curve_parms(SO_update_mode_normal, made, &result); });
    EXPECT_NE(text.find("The faces don't intersect to form the blend edge."), std::string::npos) << text;
    EXPECT_EQ(result, NULL_TAG);
}

// The rounded rim of a cylinder (radius 4, height 6) is a torus that closes on
// itself: no end is searched and the sharp edge is the whole top circle.
TEST_F(VirtualBlendEdgeTest, ClosedBlendGivesTheWholeCircleItReplaced) {
    const int body = RoundedRimCylinder();
    MakeHostEntities(body);
    blend = HostFacesOfClass(body, TK_CLASS_torus).at(0);
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    EXPECT_TRUE(Definition(curve)->IsPeriodicBlend());
    for (const Point& p : CurveSamples(curve, 12)) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 4, 1e-6);
        EXPECT_NEAR(p.z, 6, 1e-6);
    }
    const std::vector<Point> s = CurveSamples(curve, 4);
    EXPECT_NEAR(std::hypot(s[0].x - s[4].x, s[0].y - s[4].y), 0, 1e-6);  // closed
    EXPECT_NEAR(std::hypot(s[0].x - s[2].x, s[0].y - s[2].y), 8, 1e-6);  // round, not back and forth
    for (int i = 0; i < 2; ++i) {
        const TerminalObject* end = Definition(curve)->GetTrimObject(i);
        EXPECT_EQ(end->GetEntity(), NULL_TAG);
        EXPECT_EQ(static_cast<int>(end->GetIntersectionType()), 0);
        // On a closed host curve the trims keep the kernel curve's parameters.
        EXPECT_EQ(end->GetParam(), Definition(curve)->GetIntersectCurveRange(i));
    }
    // While the construction is shown, the finished closed curve is shown too.
    const int level = MACH__checking_level;
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    Orvo::Show::ClearDisplayChanges();
    tag_t result = NULL_TAG;
    EXPECT_EQ(Definition(curve)->evaluate_curve_parms(SO_update_mode_normal, curve, &result), SO_evaluate_ok);
    bool curveShown = false;
    for (const Orvo::Show::DisplayChange& change : Orvo::Show::DisplayChanges())
        curveShown = curveShown || change.call == "DSS_TEMP_display_curves";
    EXPECT_TRUE(curveShown);
    RDEBUG_set_flag("DMX_virtual_edge", 0);
    MACH__checking_level = level;
}

// A half disc (radius 8 mm) on the one or the other side of its chord, extruded
// by 10 mm, its top rim rounded with 1 mm: the cylinder and the top plane meet in
// a whole circle, which the sharp edge follows only on the arc that passes the
// blend (its ends on the flat side, crossed twice), wherever the circle's seam
// lies; an arc that runs through the seam comes out with its trims exchanged, so
// that trim 0 stands at the host curve's start either way.
TEST_F(VirtualBlendEdgeTest, ClosedIntersectionIsCutOnTheArcThatPassesTheBlend) {
    constexpr double kRadius = 8, kHeight = 10, kRound = 1;
    for (const double side : {-1.0, 1.0}) {
        SCOPED_TRACE(side < 0 ? "the half at -x" : "the half at +x");
        const gp_Pnt top(0, kRadius * kMm, 0), bottom(0, -kRadius * kMm, 0), crown(side * kRadius * kMm, 0, 0);
        const TopoDS_Wire profile = BRepBuilderAPI_MakeWire(
            BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(top, crown, bottom).Value()),
            BRepBuilderAPI_MakeEdge(bottom, top));
        const int body = testsupport::BodyOfShape(
            BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(profile, Standard_True), gp_Vec(0, 0, kHeight * kMm))
                .Shape());
        ASSERT_NE(body, 0);
        int rim = 0;
        for (int e : testsupport::EdgesOf(body))
            if (const TK_BOX_s b = BoxOf(e); Near(b.coord[2], kHeight * kMm) && Near(b.coord[5], kHeight * kMm) &&
                                             b.coord[3] - b.coord[0] > kRadius / 2 * kMm)
                rim = e;
        ASSERT_NE(rim, 0);
        ASSERT_EQ(TK_BODY_blend_edges(body, 1, &rim, kRound * kMm), TK_ERROR_no_errors);
        MakeHostEntities(body);
        blend = NULL_TAG;
        for (tag_t f : HostFacesOfClass(body, TK_CLASS_torus)) blend = f;
        ASSERT_NE(blend, NULL_TAG);
        const tag_t curve = Create();
        ASSERT_NE(curve, NULL_TAG);
        EXPECT_FALSE(Definition(curve)->IsPeriodicBlend());
        const std::vector<Point> s = CurveSamples(curve, 8);
        for (const Point& p : s) {
            EXPECT_NEAR(std::hypot(p.x, p.y), kRadius, 1e-6);
            EXPECT_NEAR(p.z, kHeight, 1e-6);
            EXPECT_GE(p.x * side, -1e-6);  // on the blend's side of the chord
        }
        EXPECT_NEAR(std::fabs(s[0].y), kRadius, 1e-6);
        EXPECT_NEAR(s[0].y + s[8].y, 0, 1e-6);
        const tag_t flat = BlockFace(body, 0, 0);
        CALC_CURVE_struct_s* ev = EVC_initialize(curve);
        ASSERT_NE(ev, nullptr);
        for (int i = 0; i < 2; ++i) {
            const TerminalObject* end = Definition(curve)->GetTrimObject(i);
            EXPECT_EQ(end->GetEntity(), flat) << i;
            EXPECT_EQ(static_cast<int>(end->GetIntersectionType()), 1) << i;
            EXPECT_NEAR(end->GetParam(), i == 0 ? ev->start : ev->start + ev->span, 1e-9) << i;
        }
        EVC_free(ev);
    }
}

// The same half-round rim, its prism closed by a V (two planes meeting 4 mm
// behind the centre), turned to face +x, -x, +y and -y: the closed intersection
// is cut on the rim's side at two different faces, and each trim object holds
// the face at its own end of the host curve, whichever way the kernel runs the
// circle (its contents go with the interval when the interval is turned round).
TEST_F(VirtualBlendEdgeTest, EachTrimOfAClosedIntersectionKeepsTheFaceAtItsEnd) {
    constexpr double kRadius = 8, kHeight = 10, kRound = 1;
    struct Facing {
        const char* what;
        double x, y;
    };
    int centerlineTurned = 0;
    for (const Facing& f : {Facing{"+x", 1, 0}, Facing{"-x", -1, 0}, Facing{"+y", 0, 1}, Facing{"-y", 0, -1}}) {
        SCOPED_TRACE(f.what);
        const double r = kRadius * kMm;
        const gp_Pnt first(-f.y * r, f.x * r, 0), last(f.y * r, -f.x * r, 0), crown(f.x * r, f.y * r, 0),
            notch(-f.x * 4 * kMm, -f.y * 4 * kMm, 0);
        const TopoDS_Wire profile = BRepBuilderAPI_MakeWire(
            BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(first, crown, last).Value()),
            BRepBuilderAPI_MakeEdge(last, notch), BRepBuilderAPI_MakeEdge(notch, first));
        const int body = testsupport::BodyOfShape(
            BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(profile, Standard_True), gp_Vec(0, 0, kHeight * kMm))
                .Shape());
        ASSERT_NE(body, 0);
        int rim = 0;
        for (int e : testsupport::EdgesOf(body))
            if (const TK_BOX_s b = BoxOf(e); Near(b.coord[2], kHeight * kMm) && Near(b.coord[5], kHeight * kMm) &&
                                             std::max(b.coord[3] - b.coord[0], b.coord[4] - b.coord[1]) > 1.5 * r)
                rim = e;
        ASSERT_NE(rim, 0);
        ASSERT_EQ(TK_BODY_blend_edges(body, 1, &rim, kRound * kMm), TK_ERROR_no_errors);
        MakeHostEntities(body);
        blend = NULL_TAG;
        for (tag_t face : HostFacesOfClass(body, TK_CLASS_torus)) blend = face;
        ASSERT_NE(blend, NULL_TAG);
        const tag_t curve = Create();
        ASSERT_NE(curve, NULL_TAG);
        // The centerline on the same rim keeps its trims as the search found
        // them: where its arc is turned round, trim 0 stands at its curve's end.
        tag_t centerline = NULL_TAG;
        ASSERT_EQ(CreateVirtualCenterlineCurve(part, SO_update_within_modeling, blend, 0.0, &centerline), 0);
        {
            EVC_scoped_curve c{EVC_initialize(centerline)};
            ASSERT_NE(c.curve, nullptr);
            const double t0 = Definition(centerline)->GetTrimObject(0)->GetParam();
            centerlineTurned += std::fabs(t0 - (c.curve->start + c.curve->span)) < 1e-9;
        }
        const std::vector<Point> s = CurveSamples(curve, 8);
        for (const Point& p : s) EXPECT_GE(p.x * f.x + p.y * f.y, -1e-6);  // on the rim's side
        CALC_CURVE_struct_s* ev = EVC_initialize(curve);
        ASSERT_NE(ev, nullptr);
        for (int i = 0; i < 2; ++i) {
            // From here on a trim holds a parameter of the host curve: its own end.
            EXPECT_NEAR(Definition(curve)->GetTrimObject(i)->GetParam(), i == 0 ? ev->start : ev->start + ev->span,
                        1e-9)
                << i;
            const tag_t face = Definition(curve)->GetTrimObject(i)->GetEntity();
            ASSERT_NE(face, NULL_TAG) << i;
            // The face's box lies on the side of the centre line where its end is.
            const TK_BOX_s b = BoxOf(ES_solid_ask_tavrid_tag(face));
            const double middle[2] = {(b.coord[0] + b.coord[3]) / 2 / kMm, (b.coord[1] + b.coord[4]) / 2 / kMm};
            const Point& end = i == 0 ? s.front() : s.back();
            EXPECT_GT((middle[0] * -f.y + middle[1] * f.x) * (end.x * -f.y + end.y * f.x), 0)
                << i << ": the face at the other end";
        }
        EVC_free(ev);
        EXPECT_NE(Definition(curve)->GetTrimObject(0)->GetEntity(), Definition(curve)->GetTrimObject(1)->GetEntity());
    }
    EXPECT_GE(centerlineTurned, 1);
}

// A sheet of two planes folded along y = 10 (the second rising 10 mm over its
// 10 mm), its fold rounded with 2 mm: the blend ends at the sheet's free edges,
// each the only edge of its set, so the sharp edge (the fold) is cut at their
// nearest points.
TEST_F(VirtualBlendEdgeTest, SharpEdgeOfAFoldedSheetEndsAtItsFreeEdges) {
    const int sheet = testsupport::FoldedSheetMm(0, 20, 0, 10, 20, 10);
    int fold = 0;
    for (int e : testsupport::EdgesOf(sheet))
        if (const TK_BOX_s b = BoxOf(e);
            std::fabs(b.coord[1] - 10 * kMm) < 1e-6 && std::fabs(b.coord[4] - 10 * kMm) < 1e-6)
            fold = e;
    ASSERT_NE(fold, 0);
    ASSERT_EQ(TK_BODY_blend_edges(sheet, 1, &fold, 2 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(sheet);
    blend = HostFacesOfClass(sheet, TK_CLASS_blend).at(0);  // between B-surfaces
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    ExpectAlongSegment(curve, {0, 10, 0}, {20, 10, 0});
    for (int i = 0; i < 2; ++i) {
        const TerminalObject* end = Definition(curve)->GetTrimObject(i);
        EXPECT_TRUE(ES_solid_is_a_edge(end->GetEntity())) << i;
        EXPECT_EQ(static_cast<int>(end->GetIntersectionType()), 4) << i;
    }
    // Its trim objects are the free edges at both ends, handed out as edge sets.
    int faceSets = -1, edgeSets = -1;
    Orvo::OM::Set **faces = nullptr, **edges = nullptr;
    Definition(curve)->FindTrimObjects(&faceSets, &faces, &edgeSets, &edges);
    EXPECT_EQ(faceSets, 0);
    ASSERT_EQ(edgeSets, 2);
    for (int i = 0; i < edgeSets; ++i) OM_delete_object(edges[i]);
    SM_free(edges);
    SM_free(faces);
}

// A blend whose ends are one chain of edges meets one trim face set, whose one
// candidate is both ends: the range is degenerate and the evaluation fails with
// the corner code. The kernel makes no such blend, so the fillet of a rounded
// block is shown to the evaluation without its end edge at x = 10, through the
// index of the body's topology that the evaluation reads.
TEST_F(VirtualBlendEdgeTest, BlendWhoseEndsMeetInOnePlaceFailsAsDegenerate) {
    RoundBlock();
    tag_t curve = NULL_TAG;
    ASSERT_EQ(CreateVirtualBlendCurve(part, SO_update_dont_update, blend, 0.0, &curve), 0);
    std::vector<int> edges;
    for (tag_t e : Orvo::WireFrame::HostEdgesOfFace(blend))
        if (BoxOf(ES_solid_ask_tavrid_tag(e)).coord[0] < 9 * kMm) edges.push_back(ES_solid_ask_tavrid_tag(e));
    ASSERT_EQ(edges.size(), 3u);
    Orvo::WireFrame::TopologyMemo memo;
    const int kernelBlend = ES_solid_ask_tavrid_tag(blend);
    memo.IndexOf(kernelBlend)->faceEdges[kernelBlend] = edges;
    tag_t result = NULL_TAG;
    const std::string text = testsupport::RaisedText(
        kVirtualBlendCorner, [&] { Definition(curve)->EvaluateCurveParms(SO_update_mode_initial, curve, &result); });
    EXPECT_NE(text.find("This is a degenerated blend face."), std::string::npos) << text;
    EXPECT_EQ(result, NULL_TAG);
    // The ends found are kept, as they were found, although the curve failed.
    const VirtualBlendEdgeParms* parms = Definition(curve);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(parms->GetTrimObject(i), nullptr) << i;
        EXPECT_NE(parms->GetTrimObject(i)->GetEntity(), NULL_TAG) << i;
    }
    EXPECT_NEAR(parms->GetTrimObject(0)->GetParam(), parms->GetTrimObject(1)->GetParam(), kBlendTolerance);
}

}  // namespace
