// Temporary display of virtual blend constructions: only above checking level 0
// and under its flags.
#include "text/virtual_curve_debug.h"

#include <gtest/gtest.h>

#include <set>

#include "bedrock/debug.h"
#include "core/es_line.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "show/display_changes.h"
#include "show/views.h"
#include "testsupport/curve_part.h"
#include "testsupport/kernel.h"

namespace {

using Orvo::WireFrame::IVirtualCurveDebug;

class VirtualCurveDebug : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        m_level = MACH__checking_level;
        block = testsupport::SolidBlockMm(10);
        body = PX_create_body_entities(part, block);
        for (int f : testsupport::FacesOf(block)) faces.push_back(pxlook(f));
        for (int e : testsupport::EdgesOf(block)) edges.push_back(pxlook(e));
        const double ends[6] = {0, 0, 0, 5, 0, 0};
        ES_create_line_in_part(part, ends, &line);
    }
    void TearDown() override {
        MACH__checking_level = m_level;
        RDEBUG_set_flag("DMX_virtual_edge", 0);
        RDEBUG_set_flag("DMX_virtual_edge_curve_only", 0);
        LibraryPartTest::TearDown();
    }
    // Runs every operation once; answers the calls made.
    std::vector<std::string> RunAll() {
        Orvo::Show::ClearDisplayChanges();
        DSS_TEMP_erase_temp_display();
        IVirtualCurveDebug::ResetDisplay(faces[0]);
        Orvo::OM::Set* set = OM_create_tag_set();
        OM_insert_into_tag_set(set, edges[0]);
        OM_insert_into_tag_set(set, edges[1]);
        IVirtualCurveDebug::TempDisplayObjects(set, 4);
        OM_delete_object(set);
        // An empty set, or none, shows nothing.
        Orvo::OM::Set* empty = OM_create_tag_set();
        IVirtualCurveDebug::TempDisplayObjects(empty, 4);
        OM_delete_object(empty);
        IVirtualCurveDebug::TempDisplayObjects(nullptr, 4);
        IVirtualCurveDebug::TempDisplayCurve(line, 6);
        IVirtualCurveDebug::TempDisplayPoint(line, Orvo::Math::Point3{1, 1, 1}, 2);
        const double box[6] = {0, 0, 0, 0.01, 0.02, 0.03};
        IVirtualCurveDebug::TempDisplayBox(faces[0], box);
        const TK_VECTOR_s kernelPoint{{0.001, 0.002, 0.003}};
        IVirtualCurveDebug::TempDisplayPoint(faces[0], kernelPoint, 2);
        std::vector<std::string> calls;
        for (const auto& c : Orvo::Show::DisplayChanges()) calls.push_back(c.call);
        return calls;
    }

    int m_level = 0;
    int block = 0;
    tag_t body = NULL_TAG, line = NULL_TAG;
    std::vector<tag_t> faces, edges;
};

TEST_F(VirtualCurveDebug, NothingIsShownAtLevelZeroWhateverTheFlags) {
    MACH__checking_level = 0;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    RDEBUG_set_flag("DMX_virtual_edge_curve_only", 1);
    EXPECT_TRUE(RunAll().empty());
    EXPECT_TRUE(DSS_TEMP_ask_items().empty());
}

TEST_F(VirtualCurveDebug, UnderTheFlagEveryStepIsShownInPartUnits) {
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    const std::vector<std::string> calls = RunAll();
    auto count = [&](const char* call) { return std::count(calls.begin(), calls.end(), call); };
    EXPECT_EQ(count("DSS_TEMP_display_tavrid"), 2);
    EXPECT_EQ(count("DSS_TEMP_display_curves"), 1);
    EXPECT_EQ(count("DSS_update_ws_immediate"), 6);
    // The curve is drawn once, as one curve in the colour asked for.
    for (const auto& c : Orvo::Show::DisplayChanges()) {
        if (c.call != "DSS_TEMP_display_curves") continue;
        EXPECT_EQ(c.count, 1);
        EXPECT_EQ(c.colour, 6);
    }
    // The box erased what was shown before it: its twelve edges, then the point.
    const auto& items = DSS_TEMP_ask_items();
    ASSERT_EQ(items.size(), 13u);
    // The twelve edges of the box 10 x 20 x 30 mm: each joins two corners
    // that differ in one coordinate, and no edge comes twice.
    const double upper[3] = {10, 20, 30};
    std::set<std::vector<double>> boxEdges;
    for (int i = 0; i < 12; ++i) {
        const std::vector<double>& p = items[i].points;
        ASSERT_EQ(p.size(), 6u);
        int differing = 0;
        for (int k = 0; k < 3; ++k) {
            for (double v : {p[k], p[3 + k]}) EXPECT_TRUE(v == 0.0 || v == upper[k]) << i << ": " << v;
            differing += p[k] != p[3 + k];
        }
        EXPECT_EQ(differing, 1) << i;
        const std::vector<double> a(p.begin(), p.begin() + 3), b(p.begin() + 3, p.end());
        std::vector<double> key = std::min(a, b);
        const std::vector<double> other = std::max(a, b);
        key.insert(key.end(), other.begin(), other.end());
        boxEdges.insert(key);
    }
    EXPECT_EQ(boxEdges.size(), 12u);
    // The point: a marker of kind 1 at the kernel point in millimetres.
    EXPECT_EQ(items[12].item, DSS_TEMP_MARKER);
    EXPECT_EQ(items[12].marker_kind, 1);
    EXPECT_EQ(items[12].points, (std::vector<double>{1, 2, 3}));
}

TEST_F(VirtualCurveDebug, TheCurveAloneUnderItsOwnFlag) {
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge_curve_only", 1);
    const std::vector<std::string> calls = RunAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"DSS_TEMP_display_curves", "DSS_update_ws_immediate"}));
    EXPECT_TRUE(DSS_TEMP_ask_items().empty());
}

// Faces are shown by their colour, which stays with them; resetting gives every
// face of the body the body's colour, a colour the user gave a face included.
TEST_F(VirtualCurveDebug, FaceColoursAreChangedForGood) {
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    BASE_OBJECT_set_color(body, 7);
    BASE_OBJECT_set_color(faces[2], 11);  // the user's
    Orvo::OM::Set* set = OM_create_tag_set();
    OM_insert_into_tag_set(set, faces[0]);
    IVirtualCurveDebug::TempDisplayObjects(set, 3);
    OM_delete_object(set);
    EXPECT_EQ(ES_read_solid_color(faces[0]), 3);
    IVirtualCurveDebug::ResetDisplay(faces[0]);
    for (tag_t face : faces) EXPECT_EQ(ES_read_solid_color(face), 7);
    // Resetting at an edge or a curve erases the display and leaves the colours.
    BASE_OBJECT_set_color(faces[2], 11);
    for (tag_t notAFace : {edges[0], line}) IVirtualCurveDebug::ResetDisplay(notAFace);
    EXPECT_EQ(ES_read_solid_color(faces[2]), 11);
}

// A set that starts with neither an edge nor a face is not shown: its members
// keep their colours and nothing is drawn.
TEST_F(VirtualCurveDebug, ASetOfOtherObjectsIsNotShown) {
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    BASE_OBJECT_set_color(line, 5);
    Orvo::OM::Set* set = OM_create_tag_set();
    OM_insert_into_tag_set(set, line);
    OM_insert_into_tag_set(set, faces[0]);
    const int faceColour = ES_read_solid_color(faces[0]);
    Orvo::Show::ClearDisplayChanges();
    IVirtualCurveDebug::TempDisplayObjects(set, 3);
    OM_delete_object(set);
    EXPECT_EQ(ES_read_solid_color(line), 5);
    EXPECT_EQ(ES_read_solid_color(faces[0]), faceColour);
    for (const auto& c : Orvo::Show::DisplayChanges()) EXPECT_NE(c.call, "DSS_TEMP_display_tavrid");
}

}  // namespace
