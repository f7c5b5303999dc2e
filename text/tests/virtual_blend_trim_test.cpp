// Where a virtual sharp edge ends: the raw intersection curve of a rounded
// block's planes met by the faces and edges at the block's ends, and the
// choice of the two ends among the candidates of the trim sets.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "blend_fixture.h"
#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/virtual_blend_curves.h"
#include "docu/so.h"
#include "show/display_changes.h"
#include "show/views.h"
#include "testsupport/errors.h"
#include "text/blend_edge_curve.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"

namespace {

using namespace blendfixture;
using namespace Orvo::WireFrame;

int TypeOf(const TerminalObject* t) { return static_cast<int>(t->GetIntersectionType()); }

class VirtualBlendTrimTest : public BlendPartTest {
protected:
    // The rounded block, a sharp edge of its fillet, and the raw kernel curve
    // of its planes over the definition's interval.
    void SetUp() override {
        BlendPartTest::SetUp();
        block = RoundedBlock(2);
        MakeHostEntities(block);
        const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
        ASSERT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0, &curve), 0);
        parms = static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(curve));
        const tag_t faces[2] = {BlockFace(block, 2, 10), BlockFace(block, 1, 10)};
        double range[2];
        kernelCurve = BlendEdgeCurve::ConstructEdgeCurve(blend, faces, 0, nullptr, range);
        ASSERT_NE(kernelCurve, 0);
        parms->SetIntersectCurveRange(0, range[0]);
        parms->SetIntersectCurveRange(1, range[1]);
    }
    void TearDown() override {
        TK_ENTITY_delete(1, &kernelCurve);
        BlendPartTest::TearDown();
    }
    // The x (mm) of the kernel curve's point at t.
    double XAt(double t) const {
        TK_VECTOR_s p[1];
        TK_CURVE_eval(kernelCurve, t, 0, p);
        return p[0].coord[0] / kMm;
    }
    int block = 0;
    tag_t curve = NULL_TAG;
    VirtualBlendEdgeParms* parms = nullptr;
    int kernelCurve = 0;
};

TEST_F(VirtualBlendTrimTest, FacesAreCrossedOrApproached) {
    struct Case {
        const char* what;
        int axis;
        double at_mm;
        int type;
        double distance_m;
        double x_mm;  // where along the edge; < -1e9: anywhere
    };
    const Case cases[] = {
        // The sharp corner lies outside the end face the fillet cut.
        {"end face crossed", 0, 10, 1, (std::sqrt(2.0) - 1) * 2 * kMm, 10},
        {"bottom missed: nearest approach", 2, 0, 4, 10 * kMm, -1e10},
        {"back missed: nearest approach", 1, 0, 4, 10 * kMm, -1e10},
    };
    for (const Case& c : cases) {
        int n = 0;
        TerminalObject** ends = nullptr;
        parms->DoIntersectCurveAndFace(kernelCurve, BlockFace(block, c.axis, c.at_mm), &n, &ends);
        ASSERT_EQ(n, 1) << c.what;
        EXPECT_EQ(TypeOf(ends[0]), c.type) << c.what;
        EXPECT_NEAR(ends[0]->GetDistance(), c.distance_m, 1e-9) << c.what;
        if (c.x_mm > -1e9) {
            EXPECT_NEAR(XAt(ends[0]->GetParam()), c.x_mm, 1e-6) << c.what;
        }
        OM_delete_object(ends[0]);
        SM_free(ends);
        // One terminal: it is the face's end.
        TerminalObject* end = nullptr;
        EXPECT_TRUE(parms->IntersectCurveByFace(kernelCurve, BlockFace(block, c.axis, c.at_mm), &end)) << c.what;
        ASSERT_NE(end, nullptr) << c.what;
        EXPECT_EQ(TypeOf(end), c.type) << c.what;
        OM_delete_object(end);
    }
    int n = 5;
    TerminalObject* stale = nullptr;
    TerminalObject** ends = &stale;
    parms->DoIntersectCurveAndFace(kernelCurve, NULL_TAG, &n, &ends);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ends, nullptr) << "no result, no array";
    TerminalObject* none = nullptr;
    EXPECT_FALSE(parms->IntersectCurveByFace(kernelCurve, NULL_TAG, &none));
    EXPECT_EQ(none, nullptr);
}

// While the construction is shown, the box that limits a face's crossings is
// shown as it grows: the blend face's box, the face's box, then their union,
// which stays on the screen (in millimetres).
TEST_F(VirtualBlendTrimTest, TheLimitingBoxIsShownAsItGrows) {
    const int level = MACH__checking_level;
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    Orvo::Show::ClearDisplayChanges();
    DSS_TEMP_erase_temp_display();
    int n = 0;
    TerminalObject** ends = nullptr;
    parms->DoIntersectCurveAndFace(kernelCurve, BlockFace(block, 0, 10), &n, &ends);
    for (int i = 0; i < n; ++i) OM_delete_object(ends[i]);
    SM_free(ends);
    RDEBUG_set_flag("DMX_virtual_edge", 0);
    MACH__checking_level = level;
    EXPECT_EQ(n, 1);
    int updates = 0;
    for (const auto& c : Orvo::Show::DisplayChanges()) updates += c.call == "DSS_update_ws_immediate";
    EXPECT_EQ(updates, 3);
    const auto& items = DSS_TEMP_ask_items();
    ASSERT_EQ(items.size(), 12u);
    double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
    for (const auto& item : items)
        for (std::size_t k = 0; k < item.points.size(); ++k) {
            low[k % 3] = std::min(low[k % 3], item.points[k]);
            high[k % 3] = std::max(high[k % 3], item.points[k]);
        }
    // The fillet's box (x 0 to 10, y and z 8 to 10) and the end face's at x = 10.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(low[k], 0, 1e-9) << k;
        EXPECT_NEAR(high[k], 10, 1e-9) << k;
    }
}

// Ends on one face at both ends of the blend: met twice, one end per crossing;
// met once on a closed curve, a second end one period further; anything else
// refused. Sets that are not one and the same face twice are declined.
TEST_F(VirtualBlendTrimTest, OneFaceAtBothEndsGivesOneEndPerCrossing) {
    const tag_t endFace = BlockFace(block, 0, 10), otherEnd = BlockFace(block, 0, 0);
    auto setOf = [](std::vector<tag_t> faces) {
        Orvo::OM::Set* set = OM_create_tag_set();
        for (tag_t f : faces) OM_insert_into_tag_set(set, f);
        return set;
    };
    struct Declined {
        const char* what;
        std::vector<std::vector<tag_t>> sets;
    };
    const Declined declined[] = {
        {"one set", {{endFace}}},
        {"two faces", {{endFace}, {otherEnd}}},
        {"a set of two", {{endFace, otherEnd}, {endFace}}},
        {"a second set of two", {{endFace}, {endFace, otherEnd}}},
        {"three sets", {{endFace}, {endFace}, {endFace}}},
    };
    for (const Declined& d : declined) {
        std::vector<Orvo::OM::Set*> sets;
        for (const auto& f : d.sets) sets.push_back(setOf(f));
        int count = 5;
        IntersectObjects** objects = nullptr;
        EXPECT_FALSE(parms->IntersectCurveBySingleFace(kernelCurve, static_cast<int>(sets.size()), sets.data(), &count,
                                                       &objects))
            << d.what;
        EXPECT_EQ(count, 0) << d.what;
        for (Orvo::OM::Set* set : sets) OM_delete_object(set);
    }

    // The fillet's sharp edge, a line, crosses the end face once: refused.
    Orvo::OM::Set* sets[2] = {setOf({endFace}), setOf({endFace})};
    int count = 0;
    IntersectObjects** objects = nullptr;
    const std::size_t before = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf([&] { parms->IntersectCurveBySingleFace(kernelCurve, 2, sets, &count, &objects); }),
              kVirtualBlendCannotTrim);
    EXPECT_EQ(OM_ask_object_count(), before);  // no terminal left behind

    // A circle of radius 4 mm in the plane y = 5 mm about (8, 5, 5) mm crosses
    // the end face twice, at 60 degrees either side of its parameter 0; over
    // half its period it meets the face once, and the second end lies one
    // period further.
    TK_CIRCLE_sf_s sf{};
    sf.basis_set.location = TK_VECTOR_s{{8 * kMm, 5 * kMm, 5 * kMm}};
    sf.basis_set.axis = TK_VECTOR_s{{0, 1, 0}};
    sf.basis_set.ref_direction = TK_VECTOR_s{{1, 0, 0}};
    sf.radius = 4 * kMm;
    int ring = 0;
    ASSERT_EQ(TK_CIRCLE_create(&sf, &ring), TK_ERROR_no_errors);
    TK_INTERVAL_s interval{};
    TK_CURVE_ask_interval(ring, &interval);
    const double period = interval.value[1] - interval.value[0], sixty = std::numbers::pi / 3;
    struct Closed {
        const char* what;
        double lo, hi;
        double ends[2];
    };
    const Closed closed[] = {
        {"the whole period", interval.value[0], interval.value[1], {sixty, 2 * std::numbers::pi - sixty}},
        {"half the period", 0, std::numbers::pi, {sixty, sixty + period}},
    };
    for (const Closed& c : closed) {
        parms->SetIntersectCurveRange(0, c.lo);
        parms->SetIntersectCurveRange(1, c.hi);
        Orvo::OM::Set* twice[2] = {setOf({endFace}), setOf({endFace})};
        count = 0;
        objects = nullptr;
        ASSERT_TRUE(parms->IntersectCurveBySingleFace(ring, 2, twice, &count, &objects)) << c.what;
        ASSERT_EQ(count, 2) << c.what;
        std::vector<double> found;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(objects[i]->GetNumTerminalObjects(), 1) << c.what;
            const TerminalObject* end = objects[i]->GetTerminalObject(0);
            EXPECT_EQ(end->GetEntity(), endFace) << c.what;
            EXPECT_EQ(TypeOf(end), 1) << c.what;
            EXPECT_NEAR(end->GetDistance(), 0, 1e-9) << c.what;
            found.push_back(end->GetParam());
            OM_delete_object(objects[i]);
        }
        SM_free(objects);
        std::sort(found.begin(), found.end());
        EXPECT_NEAR(found[0], c.ends[0], 1e-9) << c.what;
        EXPECT_NEAR(found[1], c.ends[1], 1e-9) << c.what;
        for (Orvo::OM::Set* set : twice) OM_delete_object(set);
    }
    TK_ENTITY_delete(1, &ring);

    // The same circle turned so that a crossing lies on its seam: met once over
    // the last quarter of its period, at the period's end, which counts as its
    // start; the second end lies one period further.
    sf.basis_set.ref_direction = TK_VECTOR_s{{0.5, 0, -std::sqrt(0.75)}};
    ASSERT_EQ(TK_CIRCLE_create(&sf, &ring), TK_ERROR_no_errors);
    parms->SetIntersectCurveRange(0, 1.5 * std::numbers::pi);
    parms->SetIntersectCurveRange(1, 2 * std::numbers::pi);
    {
        Orvo::OM::Set* twice[2] = {setOf({endFace}), setOf({endFace})};
        count = 0;
        objects = nullptr;
        ASSERT_TRUE(parms->IntersectCurveBySingleFace(ring, 2, twice, &count, &objects));
        ASSERT_EQ(count, 2);
        double found[2];
        for (int i = 0; i < 2; ++i) {
            found[i] = objects[i]->GetTerminalObject(0)->GetParam();
            OM_delete_object(objects[i]);
        }
        SM_free(objects);
        EXPECT_NEAR(found[0], 0, 1e-9);
        EXPECT_NEAR(found[1], period, 1e-9);
        for (Orvo::OM::Set* set : twice) OM_delete_object(set);
    }
    TK_ENTITY_delete(1, &ring);
    for (Orvo::OM::Set* set : sets) OM_delete_object(set);
}

// A ring of radius 4 mm in the plane y = 5 mm about (cx, 5, 5) mm, its
// parameter running from +x towards -z (or +z when `up`).
int Ring(double cx, bool up) {
    TK_CIRCLE_sf_s sf{};
    sf.basis_set.location = TK_VECTOR_s{{cx * kMm, 5 * kMm, 5 * kMm}};
    sf.basis_set.axis = TK_VECTOR_s{{0, up ? -1.0 : 1.0, 0}};
    sf.basis_set.ref_direction = TK_VECTOR_s{{1, 0, 0}};
    sf.radius = 4 * kMm;
    int ring = 0;
    EXPECT_EQ(TK_CIRCLE_create(&sf, &ring), TK_ERROR_no_errors);
    return ring;
}

// A face whose surface the curve crosses several times ends it at the
// crossing nearest the blend face: each crossing's distance grows by its
// point's distance from the blend face, and that total is the end's distance.
// The ring about (8, 5, 5) mm crosses the end face x = 10 mm at z = 5 -+ 2 sqrt 3
// mm; the upper crossing is nearer the fillet (y, z from 8 to 10 mm), whose
// nearest point to it is the fillet's edge at (10, 8, 10) mm.
TEST_F(VirtualBlendTrimTest, TheCrossingNearestTheBlendFaceWins) {
    const tag_t endFace = BlockFace(block, 0, 10);
    const double third = std::numbers::pi / 3, s3 = std::sqrt(3.0);
    const double nearest = std::hypot(3.0, 5 - 2 * s3) * kMm;
    for (bool up : {false, true}) {
        SCOPED_TRACE(up ? "upper crossing first" : "lower crossing first");
        int ring = Ring(8, up);
        TK_INTERVAL_s interval{};
        TK_CURVE_ask_interval(ring, &interval);
        parms->SetIntersectCurveRange(0, interval.value[0]);
        parms->SetIntersectCurveRange(1, interval.value[1]);
        int n = 0;
        TerminalObject** crossings = nullptr;
        parms->DoIntersectCurveAndFace(ring, endFace, &n, &crossings);
        ASSERT_EQ(n, 2);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(crossings[i]->GetDistance(), 0, 1e-9) << i;  // both on the face
            OM_delete_object(crossings[i]);
        }
        SM_free(crossings);
        TerminalObject* end = nullptr;
        ASSERT_TRUE(parms->IntersectCurveByFace(ring, endFace, &end));
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->GetEntity(), endFace);
        EXPECT_EQ(TypeOf(end), 1);
        EXPECT_NEAR(end->GetParam(), up ? third : 2 * std::numbers::pi - third, 1e-9);
        EXPECT_NEAR(end->GetDistance(), nearest, 1e-9);
        OM_delete_object(end);
        TK_ENTITY_delete(1, &ring);
    }

    // The total travels into the choice among a set's ends: the ring about
    // (7, 5, 5) mm crosses the end face twice, the nearer crossing sqrt(9 + (5 -
    // sqrt 7)^2) mm (about 3.81) from the fillet, and passes the other end face
    // x = 0 at 3 mm; that nearest approach is the set's end.
    int ring = Ring(7, false);
    TK_INTERVAL_s interval{};
    TK_CURVE_ask_interval(ring, &interval);
    parms->SetIntersectCurveRange(0, interval.value[0]);
    parms->SetIntersectCurveRange(1, interval.value[1]);
    const tag_t otherEnd = BlockFace(block, 0, 0);
    Orvo::OM::Set* faces = OM_create_tag_set();
    OM_insert_into_tag_set(faces, endFace);
    OM_insert_into_tag_set(faces, otherEnd);
    IntersectObjects* list = nullptr;
    parms->IntersectCurveByFaceSet(ring, faces, &list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetNumTerminalObjects(), 2);
    EXPECT_NEAR(list->GetTerminalObject(0)->GetDistance(), std::hypot(3.0, 5 - std::sqrt(7.0)) * kMm, 1e-9);
    EXPECT_NEAR(list->GetTerminalObject(1)->GetDistance(), 3 * kMm, 1e-9);
    TerminalObject* const ends[2] = {parms->GetTrimObject(0), parms->GetTrimObject(1)};
    VirtualBlendEdgeParms::ComputeCurveRange(parms->GetBlendFace(), ring, 1, &list, ends);
    for (const TerminalObject* e : ends) {
        EXPECT_EQ(e->GetEntity(), otherEnd);
        EXPECT_EQ(TypeOf(e), 4);
        EXPECT_NEAR(e->GetDistance(), 3 * kMm, 1e-9);
    }
    OM_delete_object(list);
    OM_delete_object(faces);
    TK_ENTITY_delete(1, &ring);
}

// A set of edges is met by nearest points (type 3), the nearest of the set
// then marked as the set's end (type 4).
TEST_F(VirtualBlendTrimTest, EdgesAreMetByTheirNearestPoints) {
    Orvo::OM::Set* edges = OM_create_tag_set();
    const int atCorner = KernelEdge(block, 0, 10, 0, 0, 10, 8);  // x = 0, y = 10, z up to the fillet
    const int far = KernelEdge(block, 0, 0, 0, 0, 10, 0);        // x = 0, z = 0 along y
    ASSERT_NE(atCorner, 0);
    ASSERT_NE(far, 0);
    OM_insert_into_tag_set(edges, pxlook(far));
    OM_insert_into_tag_set(edges, pxlook(atCorner));
    IntersectObjects* list = nullptr;
    parms->IntersectCurveByEdgeSet(kernelCurve, edges, &list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetNumTerminalObjects(), 2);
    const TerminalObject* first = list->GetTerminalObject(0);
    const TerminalObject* second = list->GetTerminalObject(1);
    EXPECT_EQ(first->GetEntity(), pxlook(far));
    EXPECT_EQ(TypeOf(first), 3);
    EXPECT_NEAR(first->GetDistance(), 10 * kMm, 1e-9);
    EXPECT_EQ(TypeOf(second), 4);  // the nearest of the set
    EXPECT_NEAR(second->GetDistance(), 0, 1e-9);
    EXPECT_NEAR(XAt(second->GetParam()), 0, 1e-6);
    OM_delete_object(list);
    // Trimmed by an edge set alone, the sharp edge meets it by nearest points
    // too, also where its edges lie in one plane (as the centerline's would
    // not): both ends are the set's end. The top's front and left edges lie in
    // the plane of the top, which holds the curve; the left one meets it.
    const int topFront = KernelEdge(block, 0, 0, 10, 10, 0, 10);
    const int topLeft = KernelEdge(block, 0, 0, 10, 0, 8, 10);
    ASSERT_NE(topFront, 0);
    ASSERT_NE(topLeft, 0);
    for (const std::vector<int>& set : {std::vector<int>{far, atCorner}, std::vector<int>{topFront, topLeft}}) {
        Orvo::OM::Set* trimEdges = OM_create_tag_set();
        for (int e : set) OM_insert_into_tag_set(trimEdges, pxlook(e));
        parms->Trim(kernelCurve, 0, nullptr, 1, &trimEdges);
        OM_delete_object(trimEdges);
        for (int i = 0; i < 2; ++i) {
            const TerminalObject* end = parms->GetTrimObject(i);
            EXPECT_EQ(end->GetEntity(), pxlook(set[1])) << i;
            EXPECT_EQ(TypeOf(end), 4) << i;
            EXPECT_NEAR(end->GetDistance(), 0, 1e-9) << i;
            EXPECT_NEAR(XAt(end->GetParam()), 0, 1e-6) << i;
        }
    }
    // An empty set meets nothing and marks nothing: an empty list.
    Orvo::OM::Set* none = OM_create_tag_set();
    IntersectObjects* empty = nullptr;
    parms->IntersectCurveByEdgeSet(kernelCurve, none, &empty);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetNumTerminalObjects(), 0);
    OM_delete_object(empty);
    OM_delete_object(none);
    // One edge alone: its nearest point.
    TerminalObject* one = nullptr;
    EXPECT_TRUE(parms->IntersectCurveByEdge(kernelCurve, pxlook(far), &one));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetEntity(), pxlook(far));
    EXPECT_EQ(TypeOf(one), 3);
    EXPECT_NEAR(one->GetDistance(), 10 * kMm, 1e-9);
    OM_delete_object(one);

    // An edge the curve cannot be ranged against fails the set.
    OM_insert_into_tag_set(edges, BlockFace(block, 2, 10));
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf([&] { parms->IntersectCurveByEdgeSet(kernelCurve, edges, &list); }),
              kVirtualBlendCannotTrim);
    EXPECT_EQ(OM_ask_object_count(), objects);  // no terminal left behind
    OM_delete_object(edges);
}

// A face is crossed within the box of the blend face and the face first, and
// anywhere on the curve only when that box holds no crossing. A cylinder
// (radius 4 mm, height 6 mm, about the z axis) beside the block: a line from
// (4, 0, 3) mm towards (-4, 0, 20) mm crosses its side face at (4, 0, 3) and
// the side's surface again at z = 20, beyond the box, so the crossing on the
// face stands alone (no distance from the blend face added); a line through
// (-20, 0, 0) mm rising 1 in 2 along x crosses the bottom face's plane only
// there, outside the box, 16 mm from the face: still a crossing.
TEST_F(VirtualBlendTrimTest, AFaceIsCrossedWithinTheBoxFirstAndAnywhereWhenTheBoxHoldsNone) {
    const int cylinder = RoundedRimCylinder();
    MakeHostEntities(cylinder);
    const tag_t side = HostFacesOfClass(cylinder, TK_CLASS_cyl).at(0);
    tag_t bottom = NULL_TAG;
    for (tag_t f : HostFacesOfClass(cylinder, TK_CLASS_plane))
        if (BoxOf(ES_solid_ask_tavrid_tag(f)).coord[5] < 1e-9) bottom = f;
    ASSERT_NE(bottom, NULL_TAG);
    struct Case {
        const char* what;
        tag_t face;
        double from[3], direction[3];  // mm, any length
        double at[3], distance;        // mm
    };
    const Case cases[] = {
        {"side, crossed again beyond the box", side, {4, 0, 3}, {-8, 0, 17}, {4, 0, 3}, 0},
        {"bottom's plane, crossed outside the box only", bottom, {-20, 0, 0}, {2, 0, 1}, {-20, 0, 0}, 16},
    };
    for (const Case& c : cases) {
        const double length = std::hypot(c.direction[0], c.direction[1], c.direction[2]);
        TK_LINE_sf_s sf{};
        for (int k = 0; k < 3; ++k) {
            sf.basis_set.location.coord[k] = c.from[k] * kMm;
            sf.basis_set.axis.coord[k] = c.direction[k] / length;
        }
        int line = 0;
        ASSERT_EQ(TK_LINE_create(&sf, &line), TK_ERROR_no_errors);
        TK_INTERVAL_s interval{};
        ASSERT_EQ(TK_CURVE_ask_interval(line, &interval), TK_ERROR_no_errors);
        parms->SetIntersectCurveRange(0, interval.value[0]);
        parms->SetIntersectCurveRange(1, interval.value[1]);
        TerminalObject* end = nullptr;
        EXPECT_TRUE(parms->IntersectCurveByFace(line, c.face, &end)) << c.what;
        ASSERT_NE(end, nullptr) << c.what;
        EXPECT_EQ(TypeOf(end), 1) << c.what;
        EXPECT_NEAR(end->GetDistance(), c.distance * kMm, 1e-9) << c.what;
        TK_VECTOR_s p[1];
        TK_CURVE_eval(line, end->GetParam(), 0, p);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[0].coord[k], c.at[k] * kMm, 1e-9) << c.what << " " << k;
        OM_delete_object(end);
        TK_ENTITY_delete(1, &line);
    }

    // A crossing just beyond the curve's interval (by 5e-10 m) at either end is
    // no candidate beside one inside it: the line along x at y = 0, z = 3 mm,
    // whose interval stops just short of its crossing at x = 4 mm (or starts
    // just past the one at x = -4 mm), is met at the other crossing alone.
    const TK_LINE_sf_s sf{{{{0, 0, 3 * kMm}}, {{1, 0, 0}}}};
    int line = 0;
    ASSERT_EQ(TK_LINE_create(&sf, &line), TK_ERROR_no_errors);
    TerminalObject* end = nullptr;
    for (const double towards : {1.0, -1.0}) {
        parms->SetIntersectCurveRange(0, -towards * 5 * kMm);
        parms->SetIntersectCurveRange(1, towards * (4 * kMm - 5e-10));
        end = nullptr;
        EXPECT_TRUE(parms->IntersectCurveByFace(line, side, &end)) << towards;
        ASSERT_NE(end, nullptr) << towards;
        EXPECT_EQ(TypeOf(end), 1) << towards;
        EXPECT_NEAR(end->GetParam(), -towards * 4 * kMm, 1e-12) << towards;
        EXPECT_NEAR(end->GetDistance(), 0, 1e-9) << towards;
        OM_delete_object(end);
    }
    TK_ENTITY_delete(1, &line);

    // Where the face's surface cannot be intersected with the "curve" (a kernel
    // point), the face is not met at all, not even by a nearest approach.
    const TK_POINT_sf_s at{{{0, 0, 3 * kMm}}};
    int point = 0;
    ASSERT_EQ(TK_POINT_create(&at, &point), TK_ERROR_no_errors);
    end = nullptr;
    EXPECT_FALSE(parms->IntersectCurveByFace(point, side, &end));
    EXPECT_EQ(end, nullptr);
    TK_ENTITY_delete(1, &point);
}

// An edge passed twice is met where it passes nearer: the bottom circle
// (radius 4 mm, z = 0) of a cylinder and a line through (0, 0, 1) mm rising
// 1 in 10 along x, which passes the circle at x = -4 mm 0.6 / sqrt(1.01) mm away
// and at x = 4 mm 1.4 / sqrt(1.01) mm away.
TEST_F(VirtualBlendTrimTest, AnEdgePassedTwiceIsMetWhereItPassesNearer) {
    const int cylinder = RoundedRimCylinder();
    MakeHostEntities(cylinder);
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(cylinder, &n, &a);
    int bottom = 0;
    for (int e : TakeKernelArray(a, n))
        if (BoxOf(e).coord[5] < 1e-9) bottom = e;
    ASSERT_NE(bottom, 0);
    const double s = 1 / std::sqrt(1.01);
    const TK_LINE_sf_s sf{{{{0, 0, 1 * kMm}}, {{s, 0, 0.1 * s}}}};
    int line = 0;
    ASSERT_EQ(TK_LINE_create(&sf, &line), TK_ERROR_no_errors);
    TerminalObject* end = nullptr;
    EXPECT_TRUE(parms->IntersectCurveByEdge(line, pxlook(bottom), &end));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(TypeOf(end), 3);
    EXPECT_NEAR(end->GetDistance(), 0.6 * s * kMm, 1e-9);
    TK_VECTOR_s p[1];
    TK_CURVE_eval(line, end->GetParam(), 0, p);
    EXPECT_LT(p[0].coord[0], -3.9 * kMm);
    OM_delete_object(end);
    TK_ENTITY_delete(1, &line);
}

// Each face of a set gives one end: where the curve crosses it, or where it
// passes nearest a face it does not cross.
TEST_F(VirtualBlendTrimTest, FaceSetsNeedEveryFaceMet) {
    Orvo::OM::Set* faces = OM_create_tag_set();
    OM_insert_into_tag_set(faces, BlockFace(block, 0, 0));
    OM_insert_into_tag_set(faces, BlockFace(block, 2, 0));
    IntersectObjects* list = nullptr;
    parms->IntersectCurveByFaceSet(kernelCurve, faces, &list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetNumTerminalObjects(), 2);
    const TerminalObject* crossed = list->GetTerminalObject(0);
    const TerminalObject* missed = list->GetTerminalObject(1);
    EXPECT_EQ(TypeOf(crossed), 1);
    EXPECT_NEAR(XAt(crossed->GetParam()), 0, 1e-6);
    EXPECT_EQ(crossed->GetEntity(), BlockFace(block, 0, 0));
    EXPECT_EQ(TypeOf(missed), 4);
    EXPECT_NEAR(missed->GetDistance(), 10 * kMm, 1e-9);
    EXPECT_EQ(missed->GetEntity(), BlockFace(block, 2, 0));
    OM_delete_object(list);
    // A face without a kernel face cannot be met.
    OM_insert_into_tag_set(faces, curve);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf([&] { parms->IntersectCurveByFaceSet(kernelCurve, faces, &list); }),
              kVirtualBlendCannotTrim);
    EXPECT_EQ(OM_ask_object_count(), objects);
    OM_delete_object(faces);
}

// Building a trim face set leaves the display flag set, whatever it was before.
TEST_F(VirtualBlendTrimTest, ATrimFaceSetLeavesTheDisplayFlagSet) {
    Orvo::OM::Set* faces = OM_create_tag_set();
    OM_insert_into_tag_set(faces, BlockFace(block, 0, 0));
    parms->SetDisplay(false);
    std::vector<tag_t> trimFaces;
    parms->FindTrimFaceSet(faces, trimFaces);
    EXPECT_EQ(trimFaces, std::vector<tag_t>{BlockFace(block, 0, 0)}) << "no blend: the face itself";
    EXPECT_TRUE(parms->GetDisplay());
    OM_delete_object(faces);
}

// The candidate of each list is its nearest terminal; two real crossings
// outweigh nearest approaches; the smallest and largest parameter become the
// ends.
TEST_F(VirtualBlendTrimTest, EndsAreTheOuterCandidatesOfTheLists) {
    struct T {
        int type;
        double param, distance;
    };
    using Lists = std::vector<std::vector<T>>;
    struct Case {
        const char* what;
        Lists lists;
        double start, end;
    };
    const Case cases[] = {
        {"two crossings", {{{1, 2, 0}}, {{1, 7, 0}}}, 2, 7},
        {"the nearest of a list", {{{1, 1, 0.5}, {1, 3, 0.1}, {1, 5, 0.1}}, {{1, 8, 0}}}, 3, 8},
        {"crossings outweigh an approach", {{{1, 2, 0}}, {{4, -5, 1}}, {{1, 6, 0}}}, 2, 6},
        {"one crossing and an approach", {{{1, 2, 0}}, {{4, 9, 1}}}, 2, 9},
        {"more than two sets", {{{1, 4, 0}}, {{3, 1, 0}}, {{1, 6, 0}}, {{3, 3, 0}}}, 1, 6},
        // One set: both ends the same candidate, which the evaluation refuses
        // as a degenerate range.
        {"a single set", {{{1, 4, 0}}}, 4, 4},
    };
    for (const Case& c : cases) {
        std::vector<IntersectObjects*> lists;
        for (const std::vector<T>& ts : c.lists) {
            std::vector<TerminalObject*> made;
            for (const T& t : ts) made.push_back(TerminalObjectFactory::Object(NULL_TAG, t.type, t.param, t.distance));
            lists.push_back(IntersectObjectsFactory::Object(static_cast<int>(made.size()), made.data()));
        }
        TerminalObject* const ends[2] = {parms->GetTrimObject(0), parms->GetTrimObject(1)};
        VirtualBlendEdgeParms::ComputeCurveRange(NULL_TAG, 0, static_cast<int>(lists.size()), lists.data(), ends);
        EXPECT_EQ(ends[0]->GetParam(), c.start) << c.what;
        EXPECT_EQ(ends[1]->GetParam(), c.end) << c.what;
        for (IntersectObjects* o : lists) OM_delete_object(o);
    }
    // No lists: no candidate, and the ends stay as they were.
    {
        TerminalObject* const ends[2] = {parms->GetTrimObject(0), parms->GetTrimObject(1)};
        const double before[2] = {ends[0]->GetParam(), ends[1]->GetParam()};
        VirtualBlendEdgeParms::ComputeCurveRange(NULL_TAG, 0, 0, nullptr, ends);
        EXPECT_EQ(ends[0]->GetParam(), before[0]);
        EXPECT_EQ(ends[1]->GetParam(), before[1]);
    }
    // An end not handed in takes no copy: the other end is still set.
    {
        TerminalObject* made[2] = {TerminalObjectFactory::Object(NULL_TAG, 1, 2, 0),
                                   TerminalObjectFactory::Object(NULL_TAG, 1, 7, 0)};
        IntersectObjects* lists[2] = {IntersectObjectsFactory::Object(1, &made[0]),
                                      IntersectObjectsFactory::Object(1, &made[1])};
        TerminalObject* const ends[2] = {parms->GetTrimObject(0), nullptr};
        VirtualBlendEdgeParms::ComputeCurveRange(NULL_TAG, 0, 2, lists, ends);
        EXPECT_EQ(ends[0]->GetParam(), 2);
        for (IntersectObjects* o : lists) OM_delete_object(o);
    }
    // A list whose every terminal is unmeasured, or an empty one, has no
    // candidate: the object manager's index error, which reaches the host
    // untranslated as a code.
    TerminalObject* unmeasured = TerminalObjectFactory::Object(NULL_TAG, 4, 1, kUnmeasuredDistance);
    for (IntersectObjects* list :
         {IntersectObjectsFactory::Object(1, &unmeasured), IntersectObjectsFactory::Object(0, nullptr)}) {
        TerminalObject* const ends[2] = {parms->GetTrimObject(0), parms->GetTrimObject(1)};
        EXPECT_NE(testsupport::CodeOf([&] { VirtualBlendEdgeParms::ComputeCurveRange(NULL_TAG, 0, 1, &list, ends); }),
                  0)
            << list->GetNumTerminalObjects();
        OM_delete_object(list);
    }
}

}  // namespace
