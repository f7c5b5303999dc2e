// The virtual sharp edge of a blend face as an associative curve: created on
// fillets, trimmed where the blend ends, following a model change, undone,
// saved and loaded, and its failures in the host's words. The edge a fillet
// replaced is the oracle.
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

namespace {

using namespace blendfixture;
using namespace Orvo::WireFrame;

// A model change: the part's faces of a rounded block take the faces of a new
// rounded block of the size (the blend its cylinder, a plane the plane at the
// same place, the far planes moved out to the new size).
int RebuildRoundedBlock(const std::vector<tag_t>& hostFaces, double oldSize_mm, double size_mm) {
    const int body = testsupport::SolidBlockMm(size_mm);
    int edge = KernelEdge(body, 0, size_mm, size_mm, size_mm, size_mm, size_mm);
    EXPECT_EQ(TK_BODY_blend_edges(body, 1, &edge, 3 * kMm), TK_ERROR_no_errors);
    const tag_t part = CONTEXT_ask_work_part();
    PX_create_body_entities(part, body);
    for (tag_t face : hostFaces) {
        const int old = ES_solid_ask_tavrid_tag(face);
        tag_t now = NULL_TAG;
        if (SurfaceClass(old) == TK_CLASS_cyl) {
            now = HostFacesOfClass(body, TK_CLASS_cyl).at(0);
        } else {
            const TK_BOX_s b = BoxOf(old);
            for (int axis = 0; axis < 3; ++axis)
                if (Near(b.coord[axis], b.coord[axis + 3]))
                    now = BlockFace(body, axis, Near(b.coord[axis], oldSize_mm * kMm) ? size_mm : 0);
        }
        EXPECT_NE(now, NULL_TAG);
        PX_set_ptag_of_zw_eid(face, ES_solid_ask_tavrid_tag(now));
    }
    return body;
}

// The blend face, its construction faces and the faces its ends meet.
std::vector<tag_t> FacesOfTheEdge(tag_t curve) {
    const auto* parms = static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(curve));
    std::vector<tag_t> faces{parms->GetBlendFace()};
    for (int i = 0; i < parms->GetNumConstructionFaces(); ++i) faces.push_back(parms->GetConstructionFace(i));
    for (int i = 0; i < 2; ++i) faces.push_back(parms->GetTrimObject(i)->GetEntity());
    return faces;
}

VirtualBlendEdgeParms* Definition(tag_t curve) { return static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(curve)); }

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

// The point of a host edge's kernel curve at a kernel parameter (metres).
TK_VECTOR_s KernelEdgePoint(tag_t edge, double t) {
    int curve = 0;
    TK_VECTOR_s ends[2], p{};
    TK_INTERVAL_s interval{};
    TK_LOGICAL_t sense = 0;
    TK_EDGE_ask_geometry(ES_solid_ask_tavrid_tag(edge), &curve, ends, &interval, &sense);
    TK_CURVE_eval(curve, t, 0, &p);
    return p;
}

class VirtualBlendEdgeTest : public BlendPartTest {
protected:
    // The rounded block, its blend face and the planes under it.
    void RoundBlock(double size_mm = 10, double r_mm = 2) {
        block = testsupport::SolidBlockMm(size_mm);
        int edge = KernelEdge(block, 0, size_mm, size_mm, size_mm, size_mm, size_mm);
        ASSERT_EQ(TK_BODY_blend_edges(block, 1, &edge, r_mm * kMm), TK_ERROR_no_errors);
        MakeHostEntities(block);
        blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
        top = BlockFace(block, 2, size_mm);
        side = BlockFace(block, 1, size_mm);
    }
    tag_t Create(SO_update_option_t option = SO_update_within_modeling) {
        tag_t curve = 7;
        EXPECT_EQ(CreateVirtualBlendCurve(part, option, blend, 0.0, &curve), 0);
        return curve;
    }
    int block = 0;
    tag_t blend = NULL_TAG, top = NULL_TAG, side = NULL_TAG;
};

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

TEST_F(VirtualBlendEdgeTest, QueriesOnTheEdgeItsFacesAndOtherTags) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);

    tag_t* faces = nullptr;
    ASSERT_EQ(VirtualBlendEdgeParms::VirtualBlendCurveAskFaces(curve, &faces), 2);
    EXPECT_TRUE((faces[0] == top && faces[1] == side) || (faces[0] == side && faces[1] == top));
    SM_free(faces);
    EXPECT_TRUE(VirtualBlendEdgeParms::FaceHasVirtualBlendCurve(blend));
    EXPECT_EQ(VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(blend), curve);
    EXPECT_FALSE(VirtualBlendEdgeParms::FaceHasVirtualBlendCurve(top));  // no blend

    // Near the middle no trim object is met: the construction faces and 0;
    // at an end, the end face met there.
    int n = 0;
    ASSERT_NO_FATAL_FAILURE(
        VirtualBlendEdgeParms::VirtualBlendCurveFindFacesNearPoint(curve, Orvo::Math::Point3{5, 11, 11}, &n, &faces));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(faces[2], NULL_TAG);
    SM_free(faces);
    VirtualBlendEdgeParms::VirtualBlendCurveFindFacesNearPoint(curve, Orvo::Math::Point3{-1, 10, 10}, &n, &faces);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(faces[2], BlockFace(block, 0, 0));
    SM_free(faces);

    // The construction faces share no edge: the fillet took it.
    VirtualBlendEdgeParms::VirtualBlendCurveFindEdges(curve, &n, nullptr);
    EXPECT_EQ(n, 0);

    double t = -1;
    Orvo::Math::Point3 foot{};
    VirtualBlendEdgeParms::PointProjToVirtualBlendCurve(Orvo::Math::Point3{4, 12, 13}, curve, &t, &foot);
    EXPECT_NEAR(foot.x, 4, 1e-9);
    EXPECT_NEAR(foot.y, 10, 1e-9);
    EXPECT_NEAR(foot.z, 10, 1e-9);
    // A point entity is projected from its coordinates.
    const double at[3] = {6, 12, 13};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    VirtualBlendEdgeParms::PointProjToVirtualBlendCurve(point, curve, &t, &foot);
    EXPECT_NEAR(foot.x, 6, 1e-9);
    EXPECT_NEAR(foot.y, 10, 1e-9);

    // Tags that are no virtual sharp edge answer nothing.
    for (tag_t other : {NULL_TAG, top, blend}) {
        EXPECT_FALSE(CurveIsVirtualBlendCurve(other));
        EXPECT_EQ(VirtualBlendCurveAskBlendFace(other), NULL_TAG);
        EXPECT_EQ(VirtualBlendEdgeParms::VirtualBlendCurveAskFaces(other, &faces), 0);
        EXPECT_EQ(faces, nullptr);
        VirtualBlendEdgeParms::VirtualBlendCurveFindFacesNearPoint(other, Orvo::Math::Point3{}, &n, &faces);
        EXPECT_EQ(n, 0);
        n = 7;
        VirtualBlendEdgeParms::VirtualBlendCurveFindEdges(other, &n, nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_FALSE(VirtualBlendEdgeParms::VirtualBlendCurveIsLine(other));
    }

    // A curve logged for deletion is not the face's virtual edge any more.
    UPDATE_log_entity_to_delete(curve);
    EXPECT_TRUE(VirtualBlendEdgeParms::FaceHasVirtualBlendCurve(blend));
    EXPECT_EQ(VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(blend), NULL_TAG);
    UPDATE_clear_log();
}

TEST_F(VirtualBlendEdgeTest, CreationRefusesBadFacesAndLeavesNothing) {
    RoundBlock();
    struct Case {
        const char* what;
        int code;
        SO_update_option_t option;
        tag_t face;
    };
    const Case cases[] = {
        {"no face", kVirtualBlendNoFace, SO_update_within_modeling, NULL_TAG},
        {"a plane", kVirtualBlendNotBlend, SO_update_within_modeling, top},
    };
    for (const Case& c : cases) {
        const std::size_t objects = OM_ask_object_count();
        tag_t curve = 7;
        EXPECT_EQ(CreateVirtualBlendCurve(part, c.option, c.face, 0.0, &curve), c.code) << c.what;
        EXPECT_EQ(curve, NULL_TAG) << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what;
    }
    // The first of the family's codes from the first evaluation is answered
    // too: a blend shown standing on one face only.
    TopologyMemo memo;
    GiveUnders(memo, blend, {top});
    tag_t curve = 7;
    EXPECT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0.0, &curve), kVirtualBlendNotTangent);
    EXPECT_EQ(curve, NULL_TAG);
}

// A blend built on the fillet at the block's end (a torus over the end face,
// the top and the side) stands on three surfaces: no sharp edge.
TEST_F(VirtualBlendEdgeTest, CornerBlendFailsCreationWithItsCodeAndUpdateInTheHostsWords) {
    block = RoundedBlock(3);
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

TEST_F(VirtualBlendEdgeTest, FollowsAModelChangeAndIsUndone) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);

    // The model changes: a 12 mm block rounded again; the part's faces take
    // the new kernel faces.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    RebuildRoundedBlock(FacesOfTheEdge(curve), 10, 12);
    UPDATE_log_entity_changed(blend);
    UPDATE_do_update();
    ExpectAlongSegment(curve, {0, 12, 12}, {12, 12, 12});
    EXPECT_FALSE(RM_ask_out_of_date_state(curve));

    OM_rollback_to_mark(mark);
    ExpectAlongSegment(curve, {0, 10, 10}, {10, 10, 10});
}

// The body changes in place between two updates: the bottom edge of the end
// face at x = 10 is rounded, so that face is made anew while the blend, its
// end edge there and the other faces keep their kernel tags. The update trims
// at the new end face, never at the one the body had when it last answered.
TEST_F(VirtualBlendEdgeTest, FollowsAChangeOfItsBodyInPlace) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    const tag_t before = BlockFace(block, 0, 10);
    int edge = KernelEdge(block, 10, 0, 0, 10, 10, 0);
    ASSERT_NE(edge, 0);
    ASSERT_EQ(TK_BODY_blend_edges(block, 1, &edge, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(block);
    const tag_t after = BlockFace(block, 0, 10);
    ASSERT_NE(after, NULL_TAG);
    ASSERT_NE(after, before);
    ASSERT_NE(ES_solid_ask_tavrid_tag(blend), 0);
    UPDATE_log_entity_changed(blend);
    UPDATE_do_update();
    EXPECT_FALSE(RM_ask_out_of_date_state(curve));
    ExpectAlongSegment(curve, {0, 10, 10}, {10, 10, 10});
    const VirtualBlendEdgeParms* parms = Definition(curve);
    EXPECT_TRUE(parms->GetTrimObject(0)->GetEntity() == after || parms->GetTrimObject(1)->GetEntity() == after);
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

// A copy in a paste keeps the blend face (not copied) and copies of the trim
// objects, and evaluates to the same edge; the automation entry makes the
// same curve and refuses an update option outside 0 to 3.
TEST_F(VirtualBlendEdgeTest, CopiedAndMadeThroughTheAutomationEntry) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, curve, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_NE(copy, NULL_TAG);
    ASSERT_TRUE(CurveIsVirtualBlendCurve(copy));
    EXPECT_EQ(Definition(copy)->GetBlendFace(), blend);
    EXPECT_EQ(Definition(copy)->GetNumConstructionFaces(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(Definition(copy)->GetTrimObject(i), Definition(curve)->GetTrimObject(i));
        EXPECT_EQ(Definition(copy)->GetTrimObject(i)->GetEntity(), Definition(curve)->GetTrimObject(i)->GetEntity());
    }
    EXPECT_NE(SO_evaluate(copy), SO_update_failed);
    ExpectAlongSegment(copy, {0, 10, 10}, {10, 10, 10});

    tag_t made = 7;
    EXPECT_EQ(XJA_CURVES_create_virtual_blend_curve(part, JA_SMART_OBJECT_update_option(4), blend, 0.01, &made),
              kVirtualBlendBadOption);
    EXPECT_EQ(made, NULL_TAG);
    ASSERT_EQ(
        XJA_CURVES_create_virtual_blend_curve(part, JA_SMART_OBJECT_update_option_WithinModeling, blend, 0.01, &made),
        0);
    ExpectAlongSegment(made, {0, 10, 10}, {10, 10, 10});
}

// The debug driver makes a curve with a definition and asks for no update:
// each run leaves that curve in the part (a run of the whole evaluation one
// more, its result).
TEST_F(VirtualBlendEdgeTest, DebugDriverLeavesItsCurvesBehind) {
    RoundBlock();
    const int lines = testsupport::CountOfType(part, 3);
    VirtualBlendEdgeParms::BuildVirtualBlendEdge(blend, 2);
    EXPECT_EQ(testsupport::CountOfType(part, 3), lines + 1);
    VirtualBlendEdgeParms::BuildVirtualBlendEdge(blend, 6);
    EXPECT_EQ(testsupport::CountOfType(part, 3), lines + 3);
    EXPECT_EQ(VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(blend) != NULL_TAG, true);
}

// While the construction is shown, each step of the debug driver shows what it
// found in its colour: the blend, its unders, its construction faces and edge
// chains, its end chains, the faces beyond its ends, its trim faces; the whole
// evaluation shows its curve.
TEST_F(VirtualBlendEdgeTest, DebugDriverShowsEachStepInItsColour) {
    RoundBlock();
    const int level = MACH__checking_level;
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    struct Case {
        int mode;
        std::set<int> colours;
    };
    const Case cases[] = {
        {1, {103, 108}},          {2, {103, 144, 211}},      {3, {103, 144, 211, 120}},
        {4, {103, 144, 211, 31}}, {5, {103, 144, 211, 186}}, {7, {103}},
    };
    for (const Case& c : cases) {
        Orvo::Show::ClearDisplayChanges();
        VirtualBlendEdgeParms::BuildVirtualBlendEdge(blend, c.mode);
        std::set<int> colours;
        for (const Orvo::Show::DisplayChange& change : Orvo::Show::DisplayChanges())
            if (change.call == "BASE_OBJECT_set_color" || change.call == "DSS_TEMP_display_tavrid")
                colours.insert(change.colour);
        EXPECT_EQ(colours, c.colours) << c.mode;
    }
    Orvo::Show::ClearDisplayChanges();
    VirtualBlendEdgeParms::BuildVirtualBlendEdge(blend, 6);
    bool curveShown = false;
    for (const Orvo::Show::DisplayChange& change : Orvo::Show::DisplayChanges())
        curveShown = curveShown || change.call == "DSS_TEMP_display_curves";
    EXPECT_TRUE(curveShown);
    RDEBUG_set_flag("DMX_virtual_edge", 0);
    MACH__checking_level = level;
}

// The error an update reports, by the code caught, for a sharp edge and for a
// centerline: the family's codes in the host's words, the rest with their own
// texts, and an internal error unchanged.
TEST(VirtualBlendErrors, AnUpdateReportsWhatWasCaughtInTheHostsWords) {
    constexpr tag_t kBlend = 4711;
    struct Case {
        int caught;
        bool centerline;
        int raised;
        std::string text;
    };
    const std::string decoded3190139 = ERROR_decode(kVirtualBlendNotBlend);
    const std::string decoded4010003 = ERROR_decode(4010003);
    const std::string decoded4010008 = ERROR_decode(4010008);
    const Case cases[] = {
        {kVirtualBlendNotTangent, false, 1520045, "The blend face 4711 should be tangent to two faces."},
        {kVirtualBlendCorner, true, 1520045, "The blend face 4711 is a corner blend."},
        {kVirtualBlendCannotTrim, false, 1520046, "The blend edge cannot be trimmed by the specified faces."},
        {kVirtualBlendCannotTrim, true, 1520046, "The blend centerline cannot be trimmed by the specified faces."},
        {kVirtualBlendNoIntersection, false, 1520021, "The faces don't intersect to form the blend edge."},
        {kVirtualBlendNoIntersection, true, 1520021, "The faces don't intersect to form the blend centerline."},
        {kVirtualBlendTwoEdges, false, 1520045, "The blend face 4711 has only two edges."},
        {kVirtualBlendNotBlend, false, 1520048, decoded3190139},
        {4010008, true, 1520047, "Cannot create offset face."},
        {4010008, false, 1520048, decoded4010008},
        {4010003, true, 1520048, decoded4010003},
        {Orvo::Error::kInternalErrorCode, false, Orvo::Error::kInternalErrorCode, "an impossible state"},
    };
    for (const Case& c : cases) {
        int raised = 0;
        std::string text;
        try {
            try {
                ERROR_raise(__FILE__, __LINE__, c.caught, "%s", "an impossible state");
            } catch (const Orvo::Error::Exception& e) {
                RaiseVirtualBlendErrorForHost(e, kBlend, c.centerline);
            }
        } catch (const Orvo::Error::Exception& e) {
            raised = e.Code();
            text = e.what();
        }
        EXPECT_EQ(raised, c.raised) << c.caught << (c.centerline ? " centerline" : " edge");
        EXPECT_NE(text.find(c.text), std::string::npos) << c.caught << ": " << text;
    }
}

// A point on another curve finds the corresponding place on the sharp edge:
// the end towards its place, whatever option measures it, or the middle of the
// sharp edge for a point in the middle of its curve.
TEST_F(VirtualBlendEdgeTest, PointOnAnotherCurveFindsItsPlaceOnTheEdge) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    const double forward[6] = {0, 20, 20, 10, 20, 20}, backward[6] = {10, 20, 20, 0, 20, 20};
    tag_t along = NULL_TAG, against = NULL_TAG, arc = NULL_TAG;
    ES_create_line_in_part(part, forward, &along);
    ES_create_line_in_part(part, backward, &against);
    // An arc's range is not the edge's: its middle is no parameter of the edge.
    const double half[6] = {0, M_PI, 0, 0, 30, 5};
    ES_create_arc_in_part(part, half, NULL_TAG, &arc);
    struct Case {
        const char* what;
        tag_t line;
        double value;
        int option;
        bool reverse;
        double x;  // of the place found on the sharp edge
    };
    const Case cases[] = {
        {"a parameter near the start", along, 0.2, 0, false, 0},
        {"a parameter near the end", along, 0.8, 0, false, 10},
        {"a percentage near the start", along, 20, 1, false, 0},
        {"an arc length near the end", along, 9, 2, false, 10},
        {"a percentage of the arc length", along, 30, 3, false, 0},
        {"measured from the end", along, 0.2, 0, true, 10},
        {"a curve running the other way", against, 0.2, 0, false, 10},
        {"the middle", along, 0.5, 0, false, 5},
        {"the middle of an arc", arc, 0.5, 0, false, 5},
    };
    for (const Case& c : cases) {
        const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, c.value, 0);
        const tag_t point = POINT_create_on_curve(part, SO_update_within_modeling, c.line, scalar,
                                                  static_cast<POINT_on_curve_location_option_t>(c.option), c.reverse);
        ASSERT_NE(point, NULL_TAG) << c.what;
        double t = -1;
        Orvo::Math::Point3 at{};
        VirtualBlendEdgeParms::PointFindCharacterPointOnCurve(point, curve, &t, &at);
        EXPECT_NEAR(at.x, c.x, 1e-6) << c.what;
        EXPECT_NEAR(at.y, 10, 1e-6) << c.what;
        EXPECT_TRUE(t >= 0 && t <= 1) << c.what;  // normalised
    }
    // Anything but a point on a curve, or a curve that is no virtual edge,
    // finds nothing.
    double t = -1;
    Orvo::Math::Point3 at{1, 1, 1};
    VirtualBlendEdgeParms::PointFindCharacterPointOnCurve(along, curve, &t, &at);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(at.x, 0);
}

// A definition over the planes of a plain block, which meet in the edge the
// sharp edge would replace: that edge is the one its construction faces share,
// the nearest edge of a point, and the edge where a point on another curve
// finds its place.
TEST_F(VirtualBlendEdgeTest, EdgesSharedByTheConstructionFacesAndTheEdgeNearestAPoint) {
    block = testsupport::SolidBlockMm(10);
    MakeHostEntities(block);
    top = BlockFace(block, 2, 10);
    side = BlockFace(block, 1, 10);
    const tag_t curve = CURVE__create(part, VirtualBlendEdgeParms::ThisClassId);
    ASSERT_TRUE(CurveIsVirtualBlendCurve(curve));
    Definition(curve)->SetConstructionFace(0, top);
    Definition(curve)->SetConstructionFace(1, side);
    const tag_t shared = pxlook(KernelEdge(block, 0, 10, 10, 10, 10, 10));
    const tag_t lower = pxlook(KernelEdge(block, 0, 0, 10, 10, 0, 10));  // top and the far side
    const tag_t upright = pxlook(KernelEdge(block, 10, 10, 0, 10, 10, 10));
    ASSERT_NE(shared, NULL_TAG);
    ASSERT_NE(lower, NULL_TAG);
    ASSERT_NE(upright, NULL_TAG);

    int n = 0;
    tag_t* edges = nullptr;
    VirtualBlendEdgeParms::VirtualBlendCurveFindEdges(curve, &n, &edges);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(edges[0], shared);
    SM_free(edges);

    // The nearest edge and the parameter of its nearest point (a kernel
    // parameter, in metres along the edge); of two edges at one distance the
    // first stays.
    struct Case {
        const char* what;
        double at[3];
        std::vector<tag_t> edges;
        tag_t edge;
        int axis;  // of the coordinate (mm) the nearest point on that edge has
        double value;
    };
    const Case cases[] = {
        {"no edges", {3, 10.5, 10.5}, {}, NULL_TAG, 0, 0},
        {"the nearest of three", {3, 10.5, 10.5}, {lower, shared, upright}, shared, 0, 3},
        {"the first of two at one distance", {7, 13, 7}, {upright, shared}, upright, 2, 7},
        {"the first of the two the other way", {7, 13, 7}, {shared, upright}, shared, 0, 7},
    };
    for (const Case& c : cases) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, c.at, &point);
        tag_t edge = 7;
        double t = -1;
        VirtualBlendEdgeParms::PointFindClosestEdge(point, static_cast<int>(c.edges.size()), c.edges.data(), &edge, &t);
        EXPECT_EQ(edge, c.edge) << c.what;
        if (c.edge == NULL_TAG) {
            EXPECT_EQ(t, 0) << c.what;
        } else {
            EXPECT_NEAR(KernelEdgePoint(c.edge, t).coord[c.axis], c.value * kMm, 1e-12) << c.what;
        }
    }

    // A point at 0.2 of a line that runs the other way finds the shared edge
    // and on it the end towards its place.
    const double backward[6] = {10, 20, 20, 0, 20, 20};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, backward, &line);
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 0.2, 0);
    const tag_t onLine = POINT_create_on_curve(part, SO_update_within_modeling, line, scalar,
                                               static_cast<POINT_on_curve_location_option_t>(0), false);
    double edgeParam = -1, characterParam = -1;
    EXPECT_EQ(VirtualBlendEdgeParms::VirtualBlendCurveFindEdge(curve, onLine, &edgeParam, &characterParam), shared);
    EXPECT_NEAR(KernelEdgePoint(shared, edgeParam).coord[0], 8 * kMm, 1e-12);  // the point lies at x = 8
    Orvo::Math::Point3 place{};
    double t = -1;
    VirtualBlendEdgeParms::PointFindCharacterPointOnCurve(onLine, shared, &t, &place);
    EXPECT_NEAR(place.x, 10, 1e-9);
    EXPECT_NEAR(characterParam, t, 1e-12);

    // A curve whose construction faces share no edge (the top and the bottom of
    // the block) finds none.
    Definition(curve)->SetConstructionFace(1, BlockFace(block, 2, 0));
    edgeParam = characterParam = -1;
    EXPECT_EQ(VirtualBlendEdgeParms::VirtualBlendCurveFindEdge(curve, onLine, &edgeParam, &characterParam), NULL_TAG);
    EXPECT_EQ(edgeParam, 0);
    EXPECT_EQ(characterParam, 0);
}

// A point on a solid edge whose kernel edge is gone: its own coordinates,
// projected, pick the end of the curve.
TEST_F(VirtualBlendEdgeTest, PointOnAnEdgeWithoutKernelEdgeFindsTheEndNearItsCoordinates) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    const tag_t edge = pxlook(KernelEdge(block, 0, 0, 10, 10, 0, 10));
    ASSERT_NE(edge, NULL_TAG);
    for (double value : {0.3, 0.8}) {
        const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, value, 0);
        const tag_t point = POINT_create_on_curve(part, SO_update_within_modeling, edge, scalar,
                                                  static_cast<POINT_on_curve_location_option_t>(0), false);
        ASSERT_NE(point, NULL_TAG);
        double c[3];
        ES_ask_coordinates_of_point(point, c);
        const double x = c[0] < 5 ? 0 : 10;  // the end of the sharp edge nearer the point
        const int kernelEdge = ES_solid_ask_tavrid_tag(edge);
        PX_set_ptag_of_zw_eid(edge, 0);
        double t = -1;
        Orvo::Math::Point3 at{};
        VirtualBlendEdgeParms::PointFindCharacterPointOnCurve(point, curve, &t, &at);
        PX_set_ptag_of_zw_eid(edge, kernelEdge);
        EXPECT_NEAR(at.x, x, 1e-6) << value;
        EXPECT_TRUE(std::fabs(t) < 1e-9 || std::fabs(t - 1) < 1e-9) << value << ": " << t;  // an end
    }
}

// The blend face is the definition's only link: it is taken only when it is a
// blend, let go when it is deleted, and the one parent shown to the user.
TEST_F(VirtualBlendEdgeTest, TheBlendFaceIsTakenOnlyWhenItIsABlendAndLetGoWhenDeleted) {
    RoundBlock();
    const int rim = RoundedRimCylinder();
    MakeHostEntities(rim);
    const tag_t torus = HostFacesOfClass(rim, TK_CLASS_torus).at(0);
    const tag_t curve = CURVE__create(part, VirtualBlendEdgeParms::ThisClassId);
    VirtualBlendEdgeParms* parms = Definition(curve);
    struct Case {
        const char* what;
        tag_t face;
        tag_t stored;
        bool periodic;
    };
    const Case cases[] = {
        {"no face", NULL_TAG, NULL_TAG, false},   {"a plane", top, NULL_TAG, false},
        {"a fillet", blend, blend, false},        {"a closed rim", torus, torus, true},
        {"no face again", NULL_TAG, torus, true},
    };
    for (const Case& c : cases) {
        parms->CheckAndSetBlendFace(c.face);
        EXPECT_EQ(parms->GetBlendFace(), c.stored) << c.what;
        EXPECT_EQ(parms->IsPeriodicBlend(), c.periodic) << c.what;
    }
    // A host blend face without a kernel face is no blend to take.
    const int kernelBlend = ES_solid_ask_tavrid_tag(blend);
    PX_set_ptag_of_zw_eid(blend, 0);
    parms->CheckAndSetBlendFace(blend);
    EXPECT_EQ(parms->GetBlendFace(), torus);
    PX_set_ptag_of_zw_eid(blend, kernelBlend);

    Orvo::OM::Set* parents = OM_create_tag_set();
    parms->AskSoUiParents(parents);
    ASSERT_EQ(parents->Size(), 1);
    EXPECT_EQ(parents->Member(0), torus);
    EXPECT_FALSE(parms->delete_so_link(blend));
    EXPECT_FALSE(parms->delete_so_link(NULL_TAG));
    EXPECT_EQ(parms->GetBlendFace(), torus);
    EXPECT_TRUE(parms->delete_so_link(torus));
    EXPECT_EQ(parms->GetBlendFace(), NULL_TAG);
    EXPECT_FALSE(parms->IsPeriodicBlend());
    OM_delete_object(parents);
    parents = OM_create_tag_set();
    parms->AskSoUiParents(parents);
    EXPECT_EQ(parents->Size(), 0);
    OM_delete_object(parents);
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));

    // The raw curve's interval has two ends.
    parms->SetIntersectCurveRange(1, 2.5);
    EXPECT_EQ(parms->GetIntersectCurveRange(1), 2.5);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->GetIntersectCurveRange(2); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->SetIntersectCurveRange(-1, 0); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->GetTrimObject(2); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->GetConstructionFace(0); }), Orvo::OM::kIndexOutOfRangeError);
}

// The automation's creation entry refuses a missing face before a bad update
// option, and any option outside 0 to 3, before anything is made.
TEST_F(VirtualBlendEdgeTest, AutomationEntryRefusesNoFaceAndOptionsOutsideTheFour) {
    RoundBlock();
    struct Case {
        int option;
        tag_t face;
        int code;
    };
    const Case cases[] = {
        {4, NULL_TAG, kVirtualBlendNoFace},
        {0, NULL_TAG, kVirtualBlendNoFace},
        {-1, blend, kVirtualBlendBadOption},
        {4, blend, kVirtualBlendBadOption},
    };
    for (const Case& c : cases) {
        const std::size_t objects = OM_ask_object_count();
        tag_t made = 7;
        EXPECT_EQ(JAX_CURVES_create_virtual_blend_curve(part, static_cast<JA_SMART_OBJECT_update_option>(c.option),
                                                        c.face, 0.01, &made),
                  c.code)
            << c.option;
        EXPECT_EQ(made, NULL_TAG) << c.option;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.option;
    }
    // Each option passes through: "DontUpdate" makes a curve not yet evaluated.
    tag_t made = NULL_TAG;
    ASSERT_EQ(JAX_CURVES_create_virtual_blend_curve(part, JA_SMART_OBJECT_update_option(0), blend, 0.01, &made), 0);
    EXPECT_EQ(Definition(made)->GetNumConstructionFaces(), 0);
    ASSERT_EQ(JAX_CURVES_create_virtual_blend_curve(part, JA_SMART_OBJECT_update_option(3), blend, 0.01, &made), 0);
    ASSERT_TRUE(CurveIsVirtualBlendCurve(made));
}

// An object of another library that refers to one object and listens for the
// objects it refers to that cannot update; it keeps what it is told as
// (listener, object it was told of), in the order told.
struct CannotUpdateRecorder : Orvo::ModlUtils::SmartObject::IListener {
    static inline std::vector<std::pair<tag_t, tag_t>> told;
    void OnReferencedObjectCannotUpdate(tag_t object) override {
        told.emplace_back(OM_ask_object_tag(dynamic_cast<const Orvo::OM::Object*>(this)), object);
    }
};
using Watcher = testsupport::ReferringEntity<907, CannotUpdateRecorder>;

// A curve whose face is no longer a blend cannot update: the objects that refer
// to it are told, and those that refer to a point on it; an object that refers
// to neither is not. While the face is a blend nobody is told.
TEST_F(VirtualBlendEdgeTest, ReferrersOfTheCurveAndItsPointsAreToldWhenItCannotUpdate) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0);
    const tag_t point = POINT_create_on_curve(part, SO_update_within_modeling, curve, scalar,
                                              static_cast<POINT_on_curve_location_option_t>(0), false);
    ASSERT_NE(point, NULL_TAG);
    const tag_t ofCurve = Watcher::Create(part, curve), ofPoint = Watcher::Create(part, point);
    Watcher::Create(part, top);  // refers to neither
    CannotUpdateRecorder::told.clear();
    EXPECT_TRUE(Definition(curve)->can_so_update(nullptr, nullptr));
    EXPECT_TRUE(CannotUpdateRecorder::told.empty());

    // The blend's host face now stands on the top plane.
    PX_set_ptag_of_zw_eid(blend, ES_solid_ask_tavrid_tag(top));
    EXPECT_FALSE(Definition(curve)->can_so_update(nullptr, nullptr));
    const std::vector<std::pair<tag_t, tag_t>> expected{{ofCurve, curve}, {ofPoint, point}};
    EXPECT_EQ(CannotUpdateRecorder::told, expected);

    // The update asks the same, so the listeners hear it there too, and the
    // curve keeps its place.
    CannotUpdateRecorder::told.clear();
    UPDATE_log_entity_changed(blend);
    UPDATE_do_update();
    EXPECT_EQ(CannotUpdateRecorder::told, expected);
    ExpectAlongSegment(curve, {0, 10, 10}, {10, 10, 10});

    // Nothing for no object.
    CannotUpdateRecorder::told.clear();
    Orvo::ModlUtils::SmartObject::IListener::ForAllReferencingObjects(NULL_TAG);
    EXPECT_TRUE(CannotUpdateRecorder::told.empty());
}

tag_t VirtualEdgeOf(tag_t part) {
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t tag = OM_cycle_root_object_group(group, NULL_TAG); tag; tag = OM_cycle_root_object_group(group, tag))
        if (CurveIsVirtualBlendCurve(tag)) return tag;
    return NULL_TAG;
}

TEST_F(VirtualBlendEdgeTest, SavedAndLoadedKeepsItsFacesAndUpdatesAgain) {
    const tag_t own = part;
    testsupport::ScratchPart scratch("virtual_blend_edge.prt");
    part = scratch.Tag();
    RoundBlock();
    ASSERT_NE(Create(), NULL_TAG);
    scratch.SaveAndReopen();
    CONTEXT_set_work_part(scratch.Tag());
    const tag_t curve = VirtualEdgeOf(scratch.Tag());
    ASSERT_NE(curve, NULL_TAG);
    ExpectAlongSegment(curve, {0, 10, 10}, {10, 10, 10});
    const VirtualBlendEdgeParms* parms = Definition(curve);
    ASSERT_NE(parms->GetBlendFace(), NULL_TAG);
    EXPECT_EQ(parms->GetNumConstructionFaces(), 2);
    EXPECT_NE(parms->GetTrimObject(0), nullptr);
    EXPECT_NE(parms->GetTrimObject(1), nullptr);
    // The kernel's stored form keeps no blend records: the loaded faces are no
    // blends, and the curve keeps its value until the model is filleted again.
    EXPECT_FALSE(VirtualBlendEdgeParms::FaceHasVirtualBlendCurve(parms->GetBlendFace()));
    EXPECT_EQ(SO_evaluate(curve), SO_update_failed);
    ExpectAlongSegment(curve, {0, 10, 10}, {10, 10, 10});
    RebuildRoundedBlock(FacesOfTheEdge(curve), 10, 12);
    EXPECT_EQ(VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(parms->GetBlendFace()), curve);
    UPDATE_log_entity_changed(parms->GetBlendFace());
    UPDATE_do_update();
    ExpectAlongSegment(curve, {0, 12, 12}, {12, 12, 12});
    part = own;
}

// Hiding takes the curve and every occurrence of it out of the views; an
// occurrence given stands for its curve; each time the navigator is refreshed
// for the curve. Tag 0 and objects that are no smart objects change nothing.
TEST_F(VirtualBlendEdgeTest, VisibilityHidesTheCurveWithItsOccurrencesAndShowsItAgain) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    testsupport::ScratchPart assembly("virtual_blend_visibility_assy.prt");
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(assembly.Tag(), part, identity, "block");
    const tag_t partOcc =
        OCC_ask_children_of_part_occ(OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly.Tag()))).at(0);
    const tag_t occurrence = OCC_establish_occurrence(partOcc, curve);
    ASSERT_NE(occurrence, NULL_TAG);

    Orvo::Show::ClearDisplayChanges();
    PN_clear_refreshes();
    VirtualBlendEdgeParms::SetObjectVisibility(occurrence, false);
    EXPECT_EQ(SO_ask_visibility_option(curve), 0);
    EXPECT_FALSE(DSS_ATTR_ask_show_through(curve));
    std::vector<tag_t> removed;
    for (const Orvo::Show::DisplayChange& c : Orvo::Show::DisplayChanges())
        if (c.call == "DSS_DEL_remove_object_from_all_views")
            removed.insert(removed.end(), c.tags.begin(), c.tags.end());
    EXPECT_EQ(removed, (std::vector<tag_t>{curve, occurrence}));
    EXPECT_EQ(PN_ask_refreshes(), (std::vector<std::vector<tag_t>>{{curve}}));

    Orvo::Show::ClearDisplayChanges();
    VirtualBlendEdgeParms::SetObjectVisibility(curve, true);
    EXPECT_EQ(SO_ask_visibility_option(curve), 1);
    EXPECT_TRUE(DSS_ATTR_ask_show_through(curve));
    EXPECT_TRUE(Orvo::Show::DisplayChanges().empty());  // nothing taken out of the views
    EXPECT_EQ(PN_ask_refreshes(), (std::vector<std::vector<tag_t>>{{curve}, {curve}}));
    VirtualBlendEdgeParms::SetObjectVisibility(curve, false);
    EXPECT_FALSE(DSS_ATTR_ask_show_through(curve)) << "hiding a shown curve switches show-through off";
    Orvo::Show::ClearDisplayChanges();

    PN_clear_refreshes();
    VirtualBlendEdgeParms::SetObjectVisibility(NULL_TAG, false);
    VirtualBlendEdgeParms::SetObjectVisibility(top, false);  // a face: no smart object
    EXPECT_TRUE(Orvo::Show::DisplayChanges().empty());
    EXPECT_TRUE(PN_ask_refreshes().empty());
    EXPECT_FALSE(DSS_ATTR_ask_show_through(top));
}

// In an assembly the blend face of an occurrence of the curve is the face's
// occurrence there; editing in context, the curve itself stands for its
// occurrence in the work occurrence.
TEST_F(VirtualBlendEdgeTest, TheBlendFaceOfAnOccurrenceIsTheFacesOccurrence) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    testsupport::ScratchPart assembly("virtual_blend_face_assy.prt");
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(assembly.Tag(), part, shift, "block");
    const tag_t partOcc =
        OCC_ask_children_of_part_occ(OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly.Tag()))).at(0);
    const tag_t occurrence = OCC_establish_occurrence(partOcc, curve);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t faceThere = OCC_map_object(blend, occurrence);
    ASSERT_NE(faceThere, NULL_TAG);
    EXPECT_NE(faceThere, blend);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(occurrence), faceThere);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(curve), blend);
    CONTEXT_set_root_part_quiet(assembly.Tag());
    CONTEXT_set_work_occ(partOcc);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(curve), faceThere);
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_root_part_quiet(part);
}

}  // namespace

// The definition's own setters: the construction faces append at their length
// and refuse any index beyond it; the two trim objects take indices 0 and 1
// only. The transient switches start shown and not closed.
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

// The stored construction faces are rewritten only when the faces found differ:
// the same two faces in another order stay as stored; a face that is no longer
// among them brings the faces found, in their order.
TEST_F(VirtualBlendEdgeTest, ConstructionFacesAreRewrittenOnlyWhenTheyChange) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    VirtualBlendEdgeParms* parms = Definition(curve);
    ASSERT_EQ(parms->GetNumConstructionFaces(), 2);
    const tag_t found[2] = {parms->GetConstructionFace(0), parms->GetConstructionFace(1)};
    parms->SetConstructionFace(0, found[1]);
    parms->SetConstructionFace(1, found[0]);
    EXPECT_EQ(parms->FindConstructionFaces(nullptr), 2);
    EXPECT_EQ(parms->GetConstructionFace(0), found[1]);
    EXPECT_EQ(parms->GetConstructionFace(1), found[0]);
    parms->SetConstructionFace(1, BlockFace(block, 2, 0));
    EXPECT_EQ(parms->FindConstructionFaces(nullptr), 2);
    EXPECT_EQ(parms->GetConstructionFace(0), found[0]);
    EXPECT_EQ(parms->GetConstructionFace(1), found[1]);
    // A third stored face is dropped: the count is rewritten with the faces.
    parms->SetConstructionFace(2, BlockFace(block, 2, 0));
    EXPECT_EQ(parms->FindConstructionFaces(nullptr), 2);
    EXPECT_EQ(parms->GetNumConstructionFaces(), 2);
}

// An update that finds the ends where they are writes nothing: the trim
// objects stay out of the undo mark. An end that was moved is written back,
// and only that one.
TEST_F(VirtualBlendEdgeTest, TrimObjectsAreRewrittenOnlyWhenAnEndMoves) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    VirtualBlendEdgeParms* parms = Definition(curve);
    const auto logged = [parms](int i) {
        return (parms->GetTrimObject(i)->GetOmFlags() & Orvo::OM::kOmFlagLogged) != 0;
    };
    const double params[2] = {parms->GetTrimObject(0)->GetParam(), parms->GetTrimObject(1)->GetParam()};
    const tag_t entities[2] = {parms->GetTrimObject(0)->GetEntity(), parms->GetTrimObject(1)->GetEntity()};
    const auto update = [this] {
        OM_set_undo_mark();
        UPDATE_log_entity_changed(blend);
        UPDATE_do_update();
    };
    update();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(logged(i)) << i;
        EXPECT_EQ(parms->GetTrimObject(i)->GetParam(), params[i]) << i;
        EXPECT_EQ(parms->GetTrimObject(i)->GetEntity(), entities[i]) << i;
    }
    parms->GetTrimObject(1)->SetParam(params[1] + 1);
    update();
    EXPECT_FALSE(logged(0));
    EXPECT_TRUE(logged(1));
    EXPECT_EQ(parms->GetTrimObject(1)->GetParam(), params[1]);
    ExpectAlongSegment(curve, {0, 10, 10}, {10, 10, 10});
}

TEST_F(VirtualBlendEdgeTest, DefinitionSettersAppendConstructionFacesAndTakeTwoTrimObjects) {
    auto* parms = static_cast<VirtualBlendEdgeParms*>(OM_create_object(Orvo::WireFrame::VirtualBlendEdgeParmsClassId));
    EXPECT_TRUE(parms->GetDisplay());
    EXPECT_FALSE(parms->IsPeriodicBlend());
    EXPECT_EQ(parms->GetNumConstructionFaces(), 0);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->SetConstructionFace(1, part); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->SetConstructionFace(-1, part); }), Orvo::OM::kIndexOutOfRangeError);
    parms->SetConstructionFace(0, part);
    ASSERT_EQ(parms->GetNumConstructionFaces(), 1);
    EXPECT_EQ(parms->GetConstructionFace(0), part);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->SetConstructionFace(2, part); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(parms->GetNumConstructionFaces(), 1);
    parms->SetNumConstructionFaces(3);
    EXPECT_EQ(parms->GetNumConstructionFaces(), 3);

    Orvo::WireFrame::TerminalObject* end = Orvo::WireFrame::CreateTerminalObject(
        NULL_TAG, Orvo::WireFrame::IntersectionType_e{}, 0.5, 1e10);
    parms->SetTrimObject(1, end);
    EXPECT_EQ(parms->GetTrimObject(1), end);
    for (int index : {2, -1})
        EXPECT_EQ(testsupport::CodeOf([&] { parms->SetTrimObject(index, end); }), Orvo::OM::kIndexOutOfRangeError)
            << index;
    OM_delete_object(parms);
}
