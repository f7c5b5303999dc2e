// The evaluation of virtual sharp edges and centerlines: the pair of
// construction faces it needs and the words of its failures.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../src/blend_topology.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/class_services.h"
#include "docutools/docutools.h"
#include "show/display_changes.h"
#include "curves/WireFrame_VirtualBlendCenterlineParms.h"
#include "testsupport/errors.h"
#include "text/virtual_blend_errors.h"
#include "virtual_blend_edge_fixture.h"

namespace {

using namespace blendfixture;
using namespace vbedgefixture;
using namespace Orvo::WireFrame;

// Two construction faces on one surface are no pair: both kinds of curve fail
// as a corner blend, in the code's own words.
TEST_F(VirtualBlendEdgeTest, ConstructionFacesOnOneSurfaceAreNoPair) {
    RoundBlock();
    TopologyMemo memo;
    GiveUnders(memo, blend, {top, top});
    tag_t curve = 7;
    EXPECT_EQ(CreateVirtualBlendCurve(part, SO_update_within_modeling, blend, 0.0, &curve), kVirtualBlendCorner);
    EXPECT_EQ(curve, NULL_TAG);
    curve = 7;
    EXPECT_EQ(CreateVirtualCenterlineCurve(part, SO_update_within_modeling, blend, 0.0, &curve), kVirtualBlendCorner);
    EXPECT_EQ(curve, NULL_TAG);
    ASSERT_EQ(CreateVirtualCenterlineCurve(part, SO_update_dont_update, blend, 0.0, &curve), 0);
    tag_t result = NULL_TAG;
    const std::string text = testsupport::RaisedText(kVirtualBlendCorner, [&] {
        static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(curve))
            ->evaluate_curve_parms(SO_update_mode_initial, curve, &result);
    });
    EXPECT_NE(text.find(ERROR_decode(kVirtualBlendCorner)), std::string::npos) << text;
    // The evaluation notes where it caught the error before it raises it on.
    try {
        static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(curve))
            ->evaluate_curve_parms(SO_update_mode_initial, curve, &result);
        ADD_FAILURE() << "nothing raised";
    } catch (const Orvo::Error::Exception& e) {
        EXPECT_GT(e.CatchLine(), 0);
        EXPECT_EQ(e.CatchMode(), static_cast<int>(SO_update_mode_initial));
    }
}

// A sharp edge whose construction faces do not meet reports it in an update
// as the blend edge's failure, not the centerline's.
TEST_F(VirtualBlendEdgeTest, AnUpdateOfTheSharpEdgeSpeaksOfTheEdge) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    TopologyMemo memo;
    GiveUnders(memo, blend, {top, BlockFace(block, 2, 0)});
    tag_t result = NULL_TAG;
    const std::string text = testsupport::RaisedText(
        1520021, [&] { Definition(curve)->evaluate_curve_parms(SO_update_mode_normal, curve, &result); });
    EXPECT_NE(text.find("The faces don't intersect to form the blend edge."), std::string::npos) << text;
}

// While it lives, the host makes curve entities with the given maker instead of
// the class table's.
struct CurveMakerInPlace {
    explicit CurveMakerInPlace(PX_curve_entity_maker_t maker) { PX_set_curve_entity_maker(maker); }
    ~CurveMakerInPlace() { CLASS_install_host_hooks(); }
    CurveMakerInPlace(const CurveMakerInPlace&) = delete;
    CurveMakerInPlace& operator=(const CurveMakerInPlace&) = delete;
};

// A trimmed piece the host makes no curve of fails the evaluation with its own
// code in the words of the maker's status, and an update in the code's words;
// a maker that answers success without a curve fails it too. Running out of
// memory leaves an update as it came, not marked handled.
TEST_F(VirtualBlendEdgeTest, NoHostCurveOfThePieceFailsTheEvaluation) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    tag_t result = NULL_TAG;
    {
        CurveMakerInPlace refusing([](CALC_CURVE_struct_s*, tag_t* entity) -> int {
            *entity = NULL_TAG;
            return PX_ERROR_bad_value;
        });
        std::string text = testsupport::RaisedText(kVirtualBlendNoCurve, [&] {
            Definition(curve)->EvaluateCurveParms(SO_update_mode_normal, curve, &result);
        });
        EXPECT_NE(text.find(ERROR_decode(PX_ERROR_bad_value)), std::string::npos) << text;
        text = testsupport::RaisedText(
            1520048, [&] { Definition(curve)->evaluate_curve_parms(SO_update_mode_normal, curve, &result); });
        EXPECT_NE(text.find(ERROR_decode(kVirtualBlendNoCurve)), std::string::npos) << text;
    }
    {
        CurveMakerInPlace silent([](CALC_CURVE_struct_s*, tag_t* entity) -> int {
            *entity = NULL_TAG;
            return 0;
        });
        const std::string text = testsupport::RaisedText(kVirtualBlendNoCurve, [&] {
            Definition(curve)->EvaluateCurveParms(SO_update_mode_normal, curve, &result);
        });
        EXPECT_NE(text.find(ERROR_decode(kVirtualBlendNoCurve)), std::string::npos) << text;
    }
    {
        CurveMakerInPlace exhausted([](CALC_CURVE_struct_s*, tag_t*) -> int { throw Orvo::Error::OutOfMemory(64); });
        try {
            Definition(curve)->evaluate_curve_parms(SO_update_mode_normal, curve, &result);
            ADD_FAILURE() << "nothing raised";
        } catch (const Orvo::Error::Exception& e) {
            EXPECT_TRUE(e.IsOutOfMemory());
            EXPECT_FALSE(e.IsHandled());
        }
    }
    EXPECT_EQ(result, NULL_TAG);
}

// The debug driver's mode 0 first resets the display, every face of the body
// back to the body's colour, and shows the blend face alone.
TEST_F(VirtualBlendEdgeTest, DebugDriverModeZeroResetsAndShowsTheBlendAlone) {
    RoundBlock();
    const int level = MACH__checking_level;
    MACH__checking_level = 1;
    RDEBUG_set_flag("DMX_virtual_edge", 1);
    BASE_OBJECT_set_color(PX_face_ask_body_sm(blend), 7);
    BASE_OBJECT_set_color(top, 11);
    Orvo::Show::ClearDisplayChanges();
    VirtualBlendEdgeParms::BuildVirtualBlendEdge(blend, 0);
    EXPECT_EQ(ES_read_solid_color(top), 7);
    EXPECT_EQ(ES_read_solid_color(blend), 103);
    std::set<int> colours;
    for (const Orvo::Show::DisplayChange& change : Orvo::Show::DisplayChanges())
        if (change.call == "BASE_OBJECT_set_color" || change.call == "DSS_TEMP_display_tavrid")
            colours.insert(change.colour);
    EXPECT_EQ(colours, (std::set<int>{7, 103}));
    RDEBUG_set_flag("DMX_virtual_edge", 0);
    MACH__checking_level = level;
}

}  // namespace
