// The virtual sharp edge of a blend face as an associative object: its queries
// and refusals, following a model change and undone, copied and made through
// the automation, the debug driver, its failures in the host's words, points on
// other curves, its links to the blend face, its referrers, saved and loaded,
// shown and hidden, in an occurrence, and its definition's setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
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
#include "timeline/cmcp.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "virtual_blend_edge_fixture.h"

namespace {

using namespace blendfixture;
using namespace vbedgefixture;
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

    // The construction faces share no edge: the fillet took it; no array is
    // handed out for none.
    VirtualBlendEdgeParms::VirtualBlendCurveFindEdges(curve, &n, nullptr);
    EXPECT_EQ(n, 0);
    tag_t* none = nullptr;
    VirtualBlendEdgeParms::VirtualBlendCurveFindEdges(curve, &n, &none);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(none, nullptr);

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

// Beyond its ends the driver's fourth step shows the faces in one colour, the
// corner blends among them in another, and the edges that end the blend on
// their own in the end-chain colour, and deletes what it showed: a fillet running into a corner blend over
// the end face, and a folded sheet's fold rounded up to its free edges.
TEST_F(VirtualBlendEdgeTest, DebugDriverShowsCornerBlendsAndEndEdgesBeyondTheEnds) {
    const int level = MACH__checking_level;
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    // What the fourth step showed, by colour: host faces, kernel edges.
    const auto shownByColour = [](tag_t face) {
        Orvo::Show::ClearDisplayChanges();
        VirtualBlendEdgeParms::BuildVirtualBlendEdge(face, 4);
        std::map<int, std::set<tag_t>> shown;
        for (const Orvo::Show::DisplayChange& change : Orvo::Show::DisplayChanges())
            if (change.call == "BASE_OBJECT_set_color" || change.call == "DSS_TEMP_display_tavrid")
                shown[change.colour].insert(change.tags.begin(), change.tags.end());
        return shown;
    };

    block = RoundedBlock(3);
    int arc = EndArcEdge(block);
    ASSERT_NE(arc, 0);
    ASSERT_EQ(TK_BODY_blend_edges(block, 1, &arc, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(block);
    tag_t fillet = NULL_TAG;
    for (int f : FacesOf(block))
        if (SurfaceClass(f) == TK_CLASS_cyl && Near(BoxOf(f).coord[0], 0)) fillet = pxlook(f);
    ASSERT_NE(fillet, NULL_TAG);
    const tag_t corner = HostFacesOfClass(block, TK_CLASS_torus).at(0);
    std::map<int, std::set<tag_t>> shown = shownByColour(fillet);
    EXPECT_EQ(shown[6], std::set<tag_t>{corner});
    EXPECT_TRUE(shown[31].count(corner));
    EXPECT_TRUE(shown[31].count(BlockFace(block, 0, 0)));  // the other end's plane
    EXPECT_EQ(shown.count(120), 0u);
    // Every set shown is deleted with its array: the step leaves what the
    // second step leaves, the driver's curve.
    const auto leftBehind = [&](int mode) {
        const std::size_t objects = OM_ask_object_count(), blocks = SM_ask_live_blocks();
        VirtualBlendEdgeParms::BuildVirtualBlendEdge(fillet, mode);
        return std::pair{OM_ask_object_count() - objects, SM_ask_live_blocks() - blocks};
    };
    EXPECT_EQ(leftBehind(4), leftBehind(2));

    const int sheet = testsupport::FoldedSheetMm(0, 20, 0, 10, 20, 10);
    int fold = 0;
    for (int e : testsupport::EdgesOf(sheet))
        if (const TK_BOX_s b = BoxOf(e);
            std::fabs(b.coord[1] - 10 * kMm) < 1e-6 && std::fabs(b.coord[4] - 10 * kMm) < 1e-6)
            fold = e;
    ASSERT_NE(fold, 0);
    ASSERT_EQ(TK_BODY_blend_edges(sheet, 1, &fold, 2 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(sheet);
    shown = shownByColour(HostFacesOfClass(sheet, TK_CLASS_blend).at(0));
    // The blend's own free edges at x = 0 and x = 20, no faces beyond.
    ASSERT_EQ(shown[120].size(), 2u);
    std::set<int> ends;
    for (tag_t e : shown[120]) {
        const TK_BOX_s b = BoxOf(static_cast<int>(e));
        EXPECT_NEAR(b.coord[0], b.coord[3], 1e-6);
        ends.insert(static_cast<int>(std::lround(b.coord[0] / kMm)));
    }
    EXPECT_EQ(ends, (std::set<int>{0, 20}));
    EXPECT_EQ(shown.count(31), 0u);
    EXPECT_EQ(shown.count(6), 0u);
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
    // In the middle of its curve, onto an edge whose range does not start at 0
    // (the fillet's end arc on the face x = 0, over [3 pi / 2, 2 pi]): the middle
    // of that range.
    const tag_t endArc = pxlook(KernelEdge(block, 0, 8, 8, 0, 10, 10));
    ASSERT_NE(endArc, NULL_TAG);
    {
        const tag_t half = SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0);
        const tag_t midway = POINT_create_on_curve(part, SO_update_within_modeling, along, half,
                                                   static_cast<POINT_on_curve_location_option_t>(0), false);
        double t = -1;
        Orvo::Math::Point3 at{};
        VirtualBlendEdgeParms::PointFindCharacterPointOnCurve(midway, endArc, &t, &at);
        EXPECT_NEAR(at.x, 0, 1e-6);
        EXPECT_NEAR(at.y, 8 + std::sqrt(2.0), 1e-6);
        EXPECT_NEAR(at.z, 8 + std::sqrt(2.0), 1e-6);
        EXPECT_NEAR(t, 0.5, 1e-9);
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
    n = 0;
    VirtualBlendEdgeParms::VirtualBlendCurveFindEdges(curve, &n, nullptr);  // the count alone
    EXPECT_EQ(n, 1);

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
    // A point in the middle of its line: the middle of the edge's own range (a
    // kernel range in metres).
    const tag_t half = SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0);
    const tag_t midway = POINT_create_on_curve(part, SO_update_within_modeling, line, half,
                                               static_cast<POINT_on_curve_location_option_t>(0), false);
    VirtualBlendEdgeParms::PointFindCharacterPointOnCurve(midway, shared, &t, &place);
    EXPECT_NEAR(place.x, 5, 1e-9);
    EXPECT_NEAR(t, 0.5, 1e-12);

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

        // Onto an edge whose range does not start at 0 (the fillet's end arc over
        // [3 pi / 2, 2 pi], from (0, 10, 8) to (0, 8, 10)), a point on the upright
        // edge below the arc's start: that end, the nearer one.
        const tag_t endArc = pxlook(KernelEdge(block, 0, 8, 8, 0, 10, 10));
        const tag_t upright = pxlook(KernelEdge(block, 0, 10, 0, 0, 10, 8));
        ASSERT_NE(endArc, NULL_TAG);
        ASSERT_NE(upright, NULL_TAG);
        const tag_t onUpright = POINT_create_on_curve(part, SO_update_within_modeling, upright, scalar,
                                                      static_cast<POINT_on_curve_location_option_t>(0), false);
        ASSERT_NE(onUpright, NULL_TAG);
        const int uprightKernel = ES_solid_ask_tavrid_tag(upright);
        PX_set_ptag_of_zw_eid(upright, 0);
        VirtualBlendEdgeParms::PointFindCharacterPointOnCurve(onUpright, endArc, &t, &at);
        PX_set_ptag_of_zw_eid(upright, uprightKernel);
        EXPECT_NEAR(at.x, 0, 1e-6) << value;
        EXPECT_NEAR(at.y, 10, 1e-6) << value;
        EXPECT_NEAR(at.z, 8, 1e-6) << value;
        EXPECT_NEAR(t, 0, 1e-9) << value;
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
    // Taking the face it holds again writes nothing: the definition stays out
    // of the undo mark.
    OM_set_undo_mark();
    parms->CheckAndSetBlendFace(torus);
    EXPECT_EQ(parms->GetOmFlags() & Orvo::OM::kOmFlagLogged, 0u);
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
    EXPECT_FALSE(parms->delete_so_link(NULL_TAG));  // no parent, also once the link is gone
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
    Watcher::Create(part, top);      // refers to neither
    Watcher::Create(part, ofCurve);  // refers to a referrer that is no point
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
    // The ends hold parameters of the host curve: its start and its end.
    {
        EVC_scoped_curve evaluator{evcrvu(curve)};
        ASSERT_NE(evaluator.curve, nullptr);
        const double s = evaluator.curve->start, e = s + evaluator.curve->span;
        EXPECT_TRUE((params[0] == s && params[1] == e) || (params[0] == e && params[1] == s))
            << params[0] << " " << params[1] << " on [" << s << ", " << e << "]";
    }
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

// The definition's own setters: the construction faces append at their length
// and refuse any index beyond it; the two trim objects take indices 0 and 1
// only. The transient switches start shown and not closed.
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

}  // namespace