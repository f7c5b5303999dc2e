// The frame entity and its definition base: refused creations, the effective
// frame and its matrix, moving dumb frames (handedness through mirrors, scale,
// non-finite input, undo), copy, save and load, the delegations to the
// definition, and the update rule of definitions (tolerances, statuses, values
// that are not numbers, directions that are not unit or not perpendicular).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "rulelink/klink.h"
#include "scalars/scalar.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "assy_context_fixture.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::RaisedText;
using assy_context_fixture::ListAsOutputs;

namespace {

// What the test definition delivers at its next evaluation.
struct Evaluation {
    SO_evaluate_status_t status = SO_evaluate_ok;
    Point3 origin{0, 0, 0};
    Vector3 x{1, 0, 0};
    Vector3 y{0, 1, 0};
    double scale = 1.0;
};
Evaluation g_next;
// The old frame the test definition was last handed.
Evaluation g_old;

// A definition whose evaluation answers g_next and keeps the old frame it is
// handed in g_old; it may make its frame left-handed.
int TestParmsClassId = 0;
class TestParms : public XFORM_parms {
public:
    static int& ThisClassId;
    static OM::Object* Create(void* m, int c, void* d) { return m ? new (m) TestParms(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(TestParms); }
    SO_evaluate_status_t evaluate_xform_parms(SO_update_mode_t, const Point3* oldOrigin, const Vector3* oldX,
                                              const Vector3* oldY, double oldScale, Point3* origin, Vector3* x,
                                              Vector3* y, double* scale) override {
        g_old = {SO_evaluate_ok, *oldOrigin, *oldX, *oldY, oldScale};
        *origin = g_next.origin;
        *x = g_next.x;
        *y = g_next.y;
        *scale = g_next.scale;
        return g_next.status;
    }
    bool can_be_left_handed() override { return true; }
    // The frame stands for an alternate instance while g_alternate is set, an
    // active one while g_alternateActive is set too.
    bool references_alternate_instance(bool* active, tag_t* instance) override {
        if (!g_alternate) return XFORM_parms::references_alternate_instance(active, instance);
        *active = g_alternateActive;
        *instance = g_alternate;
        return true;
    }
    static tag_t g_alternate;
    static bool g_alternateActive;

protected:
    TestParms(int c, void* d) : XFORM_parms(c, d) {}
};
int& TestParms::ThisClassId = TestParmsClassId;
tag_t TestParms::g_alternate = NULL_TAG;
bool TestParms::g_alternateActive = false;
OM::ClassRegistrant g_testParms("Test::XformTestParms", 0, nullptr, &TestParmsClassId, 100, OM::kClassSubObject, 0,
                                nullptr, "Orvo::XFORM_parms", "Test::XFORM_TEST", 0, nullptr, 1, TestParms::Create,
                                TestParms::Size, nullptr, nullptr);

class Xforms : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        XFORM_init_module();
        g_next = Evaluation{};
    }
    tag_t Dumb(Point3 o = {1, 2, 3}, Vector3 x = {1, 0, 0}, Vector3 y = {0, 1, 0}, double s = 1.0) {
        return XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &o, &x, &y, s);
    }
    tag_t Smart() {
        tag_t xform = XFORM__create(part.Tag(), TestParmsClassId);
        SO_update_called_from_create(xform, SO_update_within_modeling);
        return xform;
    }
    int Objects() {
        return OM_ask_root_object_group_size(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag())));
    }

    testsupport::ScratchPart part{"xforms.prt"};
};

Vector3 Column(const MTX4_s& m, int row) { return {m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]}; }

// ---- Entity ------------------------------------------------------------------------------------

TEST_F(Xforms, CreationRefusesZeroAndParallelDirectionsAndAZeroScaleLeavingNothing) {
    struct Case {
        Vector3 x, y;
        double scale;
        int code;
        const char* text;
    };
    const Case cases[] = {
        // The given components in their order (a sign shows through the rounding).
        {{0, -1e-12, 0},
         {0, 1, 0},
         1,
         XFORM_ERR_ZERO_DIRECTION,
         "Length of x direction vector ( 0.000000, -0.000000, 0.000000 ) is zero"},
        {{1, 0, 0},
         {0, -1e-11, 0},
         1,
         XFORM_ERR_ZERO_DIRECTION,
         "Length of y direction vector ( 0.000000, -0.000000, 0.000000 ) is zero"},
        {{1, 2, 3},
         {-2, -4, -6},
         1,
         XFORM_ERR_PARALLEL,
         "x/y direction vectors ( 1.000000, 2.000000, 3.000000 ) and ( -2.000000, -4.000000, -6.000000 ) are "
         "parallel"},
        {{1, 0, 0}, {0, 1, 0}, 1e-11, XFORM_ERR_ZERO_SCALE, "Scale 0.000000 is equal to zero"},
    };
    const int before = Objects();
    for (const Case& c : cases) {
        std::string text = RaisedText(c.code, [&] { Dumb({0, 0, 0}, c.x, c.y, c.scale); });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    // A definition class that is no transform definition is refused too.
    EXPECT_EQ(testsupport::CodeOf([&] { XFORM__create(part.Tag(), XFORMClassId); }), Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(Objects(), before);

    tag_t xform = Dumb({1, 2, 3}, {2, 0, 0}, {0, 0, 5}, -2);
    EXPECT_EQ(RM_ask_entity_type(xform), 219);
    EXPECT_FALSE(SO_is_so(xform));
    EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), -2);
    ExpectNear3(XFORM_ask_x_direction(xform).data(), 1, 0, 0, 0);
    ExpectNear3(XFORM_ask_y_direction(xform).data(), 0, 0, 1, 0);
    ExpectNear3(XFORM_ask_z_direction(xform).data(), 0, -1, 0, 0);
}

TEST_F(Xforms, EffectiveFrameAndMatrix) {
    tag_t xform = Dumb();
    // A stored Y that is not perpendicular: the queries give its perpendicular part,
    // the stored X is given as it stands.
    const Vector3 x{0, 2, 0}, y{1, 1, 0};
    XFORM__set_x_direction(xform, &x);
    XFORM__set_y_direction(xform, &y);
    ExpectNear3(XFORM_ask_x_direction(xform).data(), 0, 2, 0, 0);
    ExpectNear3(XFORM_ask_y_direction(xform).data(), 1, 0, 0, 1e-15);
    ExpectNear3(XFORM_ask_z_direction(xform).data(), 0, 0, -1, 1e-15);
    MTX4_s m = XFORM_ask_xform(xform);
    ExpectNear3(Column(m, 0).data(), 0, 1, 0, 1e-15);  // unit rows
    ExpectNear3(Column(m, 2).data(), 0, 0, -1, 1e-15);
    EXPECT_DOUBLE_EQ(m.m[3], 1);
    EXPECT_DOUBLE_EQ(m.m[11], 3);
    EXPECT_DOUBLE_EQ(m.m[15], 1);

    // Left-handed: Z and row 2 turn round.
    XFORM__set_left_handed(xform, true);
    ExpectNear3(XFORM_ask_z_direction(xform).data(), 0, 0, 1, 1e-15);
    ExpectNear3(Column(XFORM_ask_xform(xform), 2).data(), 0, 0, 1, 1e-15);

    // The null tag is the absolute frame; another class is refused.
    MTX4_s identity = XFORM_ask_xform(NULL_TAG);
    EXPECT_TRUE(MTX4_is_identity(&identity, 0));
    tag_t scalar = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 1.0, 0);
    std::string text = RaisedText(XFORM_ERR_NOT_A_XFORM, [&] { XFORM_ask_point(scalar); });
    EXPECT_NE(text.find("is not of class XFORM_c"), std::string::npos) << text;
    EXPECT_EQ(CodeOf([&] { XFORM_set_scale(scalar, 2); }), XFORM_ERR_NOT_A_XFORM);
    // So is a frame that was deleted.
    const tag_t gone = Dumb();
    OM_delete_object(TAG_ask_pointer_of_tag(gone));
    EXPECT_EQ(CodeOf([&] { XFORM_ask_point(gone); }), XFORM_ERR_NOT_A_XFORM);
}

// The family's codes decode to their texts once the module is started; a code of
// its range that names nothing decodes to nothing.
TEST_F(Xforms, TheFamilysCodesDecodeToTheirTexts) {
    const std::pair<int, const char*> texts[] = {
        {3885001,
         "An unloaded object was encountered unexpectedly when establishing an assembly interpart relationship"},
        {3885002, "Invalid input received when computing xform assy context"},
        {3885003, "Failed to find a common parent for part occurrences"},
        {3885004, "Attempting to create context out of assembly"},
    };
    for (const auto& [code, text] : texts) {
        const char* decoded = ERROR_ask_code_text(code);
        ASSERT_NE(decoded, nullptr) << code;
        EXPECT_STREQ(decoded, text);
    }
    EXPECT_EQ(ERROR_ask_code_text(3885005), nullptr);
}

// A frame is made condemned, with the definition of the class asked for or none;
// its raw writers mark it modified before they write.
TEST_F(Xforms, NewFramesAreCondemnedAndTheRawWritersMarkThemModified) {
    const tag_t dumb = XFORM__create(part.Tag(), -1);
    EXPECT_TRUE(RM_ask_condemned_state(dumb));
    EXPECT_EQ(OM::TagToPointer<XFORM>(dumb)->GetParms(), nullptr);
    const tag_t smart = XFORM__create(part.Tag(), TestParmsClassId);
    EXPECT_TRUE(RM_ask_condemned_state(smart));
    ASSERT_NE(OM::TagToPointer<XFORM>(smart)->GetParms(), nullptr);
    EXPECT_EQ(OM::TagToPointer<XFORM>(smart)->GetParms()->GetClassId(), TestParmsClassId);

    const tag_t xform = Dumb();
    const Point3 o{4, 5, 6};
    const Vector3 v{0, 0, 1};
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"point", [&] { XFORM__set_point(xform, &o); }},
        {"x direction", [&] { XFORM__set_x_direction(xform, &v); }},
        {"y direction", [&] { XFORM__set_y_direction(xform, &v); }},
        {"scale", [&] { XFORM__set_scale(xform, 2.0); }},
    };
    XFORM* object = OM::TagToPointer<XFORM>(xform);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ClearModified(object);
        ASSERT_FALSE(RM_ask_modified_state(xform));
        c.write();
        EXPECT_TRUE(RM_ask_modified_state(xform));
    }
}

TEST_F(Xforms, RawWritersRefuseAValueThatIsNotFiniteLeavingTheFrameUnmarkedAndUnchanged) {
    const tag_t xform = Dumb();
    XFORM* object = OM::TagToPointer<XFORM>(xform);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Point3 badPoint{1, 2, nan};
    const Vector3 badVector{inf, 0, 0};
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"point", [&] { XFORM__set_point(xform, &badPoint); }},
        {"x direction", [&] { XFORM__set_x_direction(xform, &badVector); }},
        {"y direction", [&] { XFORM__set_y_direction(xform, &badVector); }},
        {"scale", [&] { XFORM__set_scale(xform, nan); }},
    };
    auto values = [&] {
        std::vector<double> v(10);
        object->GetOrigin(v.data());
        object->GetXDir(v.data() + 3);
        object->GetYDir(v.data() + 6);
        v[9] = object->GetScale();
        return v;
    };
    const std::vector<double> before = values();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ClearModified(object);
        EXPECT_EQ(CodeOf(c.write), OM::kBadValueError);
        EXPECT_FALSE(RM_ask_modified_state(xform));
        EXPECT_EQ(values(), before);
    }
}

// Every query and setter that verifies its frame refuses an object of another class.
TEST_F(Xforms, ClassVerifyingCallsRefuseAnotherClass) {
    const tag_t scalar = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 1.0, 0);
    const Point3 o{1, 1, 1};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    MTX4_s m;
    MTX4_identity(&m);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"point", [&] { XFORM_ask_point(scalar); }},
        {"x", [&] { XFORM_ask_x_direction(scalar); }},
        {"y", [&] { XFORM_ask_y_direction(scalar); }},
        {"z", [&] { XFORM_ask_z_direction(scalar); }},
        {"scale", [&] { XFORM_ask_scale(scalar); }},
        {"matrix", [&] { XFORM_ask_xform(scalar); }},
        {"set point", [&] { XFORM_set_point(scalar, &o); }},
        {"set directions", [&] { XFORM_set_xy_directions(scalar, &x, &y); }},
        {"set scale", [&] { XFORM_set_scale(scalar, 2); }},
        {"transform", [&] { XFORM_transform(scalar, &m); }},
    };
    for (const auto& [name, call] : calls) EXPECT_EQ(CodeOf(call), XFORM_ERR_NOT_A_XFORM) << name;
    EXPECT_FALSE(XFORM_is_xform(scalar));
    EXPECT_FALSE(XFORM_is_xform(NULL_TAG));
    EXPECT_TRUE(XFORM_is_xform(Dumb()));
}

// Checking builds stop a setter given a smart frame, and a rule-text request
// that asks for no text at all.
TEST_F(Xforms, CheckingBuildsStopSettersOfSmartFramesAndEmptyRuleTextRequests) {
    testsupport::CheckingLevel checking(1);
    const tag_t smart = Smart();
    const Point3 o{1, 1, 1};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"set point", [&] { XFORM_set_point(smart, &o); }},
        {"set directions", [&] { XFORM_set_xy_directions(smart, &x, &y); }},
        {"set scale", [&] { XFORM_set_scale(smart, 2); }},
        {"no rule text",
         [&] { OM::TagToPointer<XFORM>(smart)->ask_rule_text(nullptr, nullptr, nullptr, nullptr, nullptr); }},
    };
    for (const auto& [name, call] : calls) {
        const std::string text = RaisedText(Orvo::Error::kAssertionFailedCode, call);
        EXPECT_FALSE(text.empty()) << name;
    }
    EXPECT_NE(RaisedText(Orvo::Error::kAssertionFailedCode, calls[0].second).find("!SO_is_so( xform )"),
              std::string::npos);
    // One text asked for is enough; below checking, none asked for writes none.
    char* z = nullptr;
    OM::TagToPointer<XFORM>(smart)->ask_rule_text(nullptr, nullptr, nullptr, nullptr, &z);
    EXPECT_NE(z, nullptr);
    SM_free(z);
    testsupport::CheckingLevel unchecked(0);
    OM::TagToPointer<XFORM>(smart)->ask_rule_text(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(Xforms, SettersCheckTheirInput) {
    tag_t xform = Dumb();
    const Vector3 x{0, 0, 3}, y{1, 0, 0}, zero{0, 0, 0};
    XFORM_set_xy_directions(xform, &x, &y);
    ExpectNear3(XFORM_ask_x_direction(xform).data(), 0, 0, 1, 0);
    ExpectNear3(XFORM_ask_y_direction(xform).data(), 1, 0, 0, 0);
    EXPECT_EQ(CodeOf([&] { XFORM_set_xy_directions(xform, &zero, &y); }), XFORM_ERR_ZERO_DIRECTION);
    EXPECT_EQ(CodeOf([&] { XFORM_set_scale(xform, -1e-10); }), XFORM_ERR_ZERO_SCALE);
    ExpectNear3(XFORM_ask_x_direction(xform).data(), 0, 0, 1, 0);
    XFORM_set_scale(xform, 3);
    EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), 3);
    const Point3 o{7, 8, 9};
    XFORM_set_point(xform, &o);
    ExpectNear3(XFORM_ask_point(xform).data(), 7, 8, 9, 0);
}

TEST_F(Xforms, MirrorsSetAndClearTheHandednessSoThatZFollowsTheImageOfZ) {
    // Mirrors in X = 0 and in Y = 0: whatever the number of mirrors applied, the
    // reported Z is the image of the frame's former Z.
    const MTX4_s mirrorX{{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const MTX4_s mirrorZ{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}};
    const MTX4_s turn{{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    tag_t xform = Dumb({0, 0, 0}, {1, 0, 0}, {0, 1, 1});
    struct Step {
        const MTX4_s* m;
        bool leftHanded;
    };
    const Step steps[] = {{&mirrorX, true}, {&mirrorX, false}, {&mirrorZ, true}, {&turn, true}, {&mirrorX, false}};
    for (const Step& step : steps) {
        Vector3 z = XFORM_ask_z_direction(xform), expected;
        MTX4_transform_vector(step.m, z.data(), expected.data());
        XFORM_transform(xform, step.m);
        EXPECT_EQ(XFORM__is_left_handed(xform), step.leftHanded);
        ExpectNear3(XFORM_ask_z_direction(xform).data(), expected.x, expected.y, expected.z, 1e-15);
    }
}

TEST_F(Xforms, TransformScalesMovesAndLeavesSmartFramesAlone) {
    tag_t xform = Dumb({1, 0, 0});
    const MTX4_s doubled{{2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2}};
    XFORM_transform(xform, &doubled);
    EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), 2);
    EXPECT_DOUBLE_EQ(VEC3_mag(XFORM_ask_x_direction(xform)), 2);  // not made unit again
    ExpectNear3(XFORM_ask_point(xform).data(), 1.5, 0, 0, 0);     // (2·1 + 1) / 2

    tag_t smart = Smart();
    const MTX4_s move{{1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    XFORM_transform(smart, &move);
    ExpectNear3(XFORM_ask_point(smart).data(), 0, 0, 0, 0);

    // A matrix that is not finite, or one that takes the origin to infinity through
    // a clamped w, changes nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const MTX4_s bad{{1, 0, 0, nan, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const MTX4_s flat{{1, 0, 0, 1e300, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
    for (const MTX4_s* m : {&bad, &flat}) {
        EXPECT_NE(CodeOf([&] { XFORM_transform(xform, m); }), 0);
        ExpectNear3(XFORM_ask_point(xform).data(), 1.5, 0, 0, 0);
        EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), 2);
    }
    // Nor does one whose X, Y or scale alone overflows (the origin at 0 stays finite).
    const struct {
        Vector3 x, y;
        double scale;
        MTX4_s m;
    } overflows[] = {
        {{0.6, 0.8, 0}, {0.8, -0.6, 0}, 1, {{1.5e308, 1.5e308, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
        {{0.8, -0.6, 0}, {0.6, 0.8, 0}, 1, {{1.5e308, 1.5e308, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
        {{1, 0, 0}, {0, 1, 0}, 1e10, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e300}}},
    };
    for (const auto& c : overflows) {
        const tag_t at0 = Dumb({0, 0, 0}, c.x, c.y, c.scale);
        EXPECT_EQ(CodeOf([&] { XFORM_transform(at0, &c.m); }), XFORM_ERR_INVALID_INPUT);
        ExpectNear3(XFORM_ask_x_direction(at0).data(), c.x.x, c.x.y, c.x.z, 0);
        EXPECT_DOUBLE_EQ(XFORM_ask_scale(at0), c.scale);
    }
}

TEST_F(Xforms, UndoOfAMirrorRestoresTheHandedness) {
    tag_t xform = Dumb();
    const MTX4_s mirror{{-1, 0, 0, 4, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    OM_undo_mark_t mark = OM_set_undo_mark();
    XFORM_transform(xform, &mirror);
    EXPECT_TRUE(XFORM__is_left_handed(xform));
    OM_rollback_to_mark(mark);
    EXPECT_FALSE(XFORM__is_left_handed(xform));
    ExpectNear3(XFORM_ask_point(xform).data(), 1, 2, 3, 0);
    ExpectNear3(XFORM_ask_x_direction(xform).data(), 1, 0, 0, 0);
}

TEST_F(Xforms, CopyKeepsValuesHandednessStatusAndLayer) {
    tag_t xform = Dumb({1, 2, 3}, {0, 1, 0}, {1, 0, 0}, 4);
    const MTX4_s mirror{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}};
    XFORM_transform(xform, &mirror);
    RM_set_layer(xform, 17);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(OM::TagToPointer<XFORM>(xform)->copy_so(closure, &copy), 0);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), xform), copy);
    CMCP_delete_closure(closure);
    ASSERT_NE(copy, xform);
    EXPECT_TRUE(XFORM__is_left_handed(copy));
    ExpectNear3(XFORM_ask_z_direction(copy).data(), 0, 0, 1, 1e-15);
    ExpectNear3(XFORM_ask_point(copy).data(), 1, 2, -3, 0);
    EXPECT_DOUBLE_EQ(XFORM_ask_scale(copy), 4);
    EXPECT_EQ(RM_ask_layer(copy), 17);
    EXPECT_EQ(RM_ask_entity_state(copy), RM_ask_entity_state(xform));
}

// The status word and layer follow only a copy the base accepted: a definition
// copied without a closure is refused, and the new frame keeps its own.
TEST_F(Xforms, CopyRefusedByTheBaseKeepsTheNewFramesStatusAndLayer) {
    tag_t xform = Smart();
    RM_set_layer(xform, 17);
    RM_set_sleep_state(xform, true);
    const tag_t fresh = Dumb();
    tag_t copy = NULL_TAG;
    EXPECT_EQ(OM::TagToPointer<XFORM>(xform)->copy_so(nullptr, &copy), 670001);
    ASSERT_NE(copy, NULL_TAG);
    ASSERT_NE(copy, xform);
    EXPECT_EQ(RM_ask_layer(copy), RM_ask_layer(fresh));
    EXPECT_FALSE(RM_ask_sleep_state(copy));
}

// A copy asked for no output makes no frame and answers the base's refusal.
TEST_F(Xforms, CopyWithoutOutputMakesNothing) {
    tag_t xform = Dumb();
    const int before = Objects();
    CMCP_closure* closure = CMCP_create_closure(false);
    EXPECT_EQ(OM::TagToPointer<XFORM>(xform)->copy_so(closure, nullptr), 670001);
    CMCP_delete_closure(closure);
    EXPECT_EQ(Objects(), before);
}

TEST_F(Xforms, FramesAndDefinitionsSurviveSaveAndLoad) {
    tag_t dumb = Dumb({1, 2, 3}, {0, 1, 0}, {0, 0, 1}, 2.5);
    XFORM__set_left_handed(dumb, true);
    tag_t extracted = XFORM__create(part.Tag(), XFORM_extract_parmsClassId);
    static_cast<XFORM_extract_parms*>(SO_ask_parms(extracted))->SetXform1(dumb);
    const std::string path = testsupport::TempPath("xforms_saved.prt");
    PART_save(part.Tag(), path.c_str());
    PART_close(part.Tag());
    part.Reopened(PART_open(path.c_str()));
    int frames = 0;
    tag_t cycle = NULL_TAG;
    RM_cycle_entities_by_type(part.Tag(), 219, &cycle);
    for (tag_t t = RM_next_entity_of_type(part.Tag(), 219, &cycle); t;
         t = RM_next_entity_of_type(part.Tag(), 219, &cycle)) {
        ++frames;
        if (!SO_is_so(t)) {
            ExpectNear3(XFORM_ask_point(t).data(), 1, 2, 3, 0);
            ExpectNear3(XFORM_ask_z_direction(t).data(), -1, 0, 0, 0);
            EXPECT_DOUBLE_EQ(XFORM_ask_scale(t), 2.5);
            dumb = t;
        } else {
            extracted = t;
        }
    }
    EXPECT_EQ(frames, 2);
    ASSERT_TRUE(SO_is_so(extracted));
    EXPECT_EQ(static_cast<XFORM_extract_parms*>(SO_ask_parms(extracted))->GetXform1(), dumb);
    std::remove(path.c_str());
}

TEST_F(Xforms, DelegationsWithAndWithoutADefinition) {
    tag_t dumb = Dumb();
    tag_t smart = Smart();
    tag_t extracted = XFORM__create(part.Tag(), XFORM_extract_parmsClassId);
    EXPECT_TRUE(XFORM_can_be_left_handed(dumb));
    EXPECT_FALSE(XFORM_can_be_left_handed(extracted));  // the base's answer
    EXPECT_FALSE(XFORM_has_update_delta(dumb));
    bool active = true;
    tag_t instance = 5;
    EXPECT_FALSE(XFORM_references_alternate_instance(smart, &active, &instance));
    EXPECT_FALSE(active);
    EXPECT_EQ(instance, NULL_TAG);

    // Logged for update, a frame without a definition, or whose definition has no
    // delta, answers the identity (the base's delta is an internal error).
    for (tag_t xform : {dumb, extracted}) {
        UPDATE_log_entity_to_update(xform);
        MTX4_s delta = XFORM_ask_delta(xform);
        EXPECT_TRUE(MTX4_is_identity(&delta, 0));
    }
    UPDATE_clear_log();
    EXPECT_EQ(CodeOf([&] { static_cast<XFORM_parms*>(SO_ask_parms(extracted))->ask_delta_transform(); }),
              Orvo::Error::kInternalErrorCode);

    int flags = 0;
    EXPECT_FALSE(XFORM_is_xform_inactive(dumb, &flags));
    EXPECT_FALSE(XFORM_is_xform_inactive(NULL_TAG, &flags));
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(XFORM_is_xform_dumb(dumb));
    EXPECT_FALSE(XFORM_is_xform_dumb(smart));
    EXPECT_EQ(XFORM_ask_prototype_of_object(dumb), dumb);
    // A frame standing for an inactive alternate instance is inactive (flag value 2,
    // added to what the flags hold).
    TestParms::g_alternate = dumb;
    flags = 1;
    EXPECT_TRUE(XFORM_is_xform_inactive(smart, &flags));
    EXPECT_EQ(flags, 1 | 2);
    // An active alternate instance leaves the frame active.
    TestParms::g_alternateActive = true;
    flags = 0;
    EXPECT_FALSE(XFORM_is_xform_inactive(smart, &flags));
    EXPECT_EQ(flags, 0);
    TestParms::g_alternateActive = false;
    TestParms::g_alternate = NULL_TAG;

    // The entity's own operations: a frame draws nothing, journals as "Xform", and
    // without a definition offers no expressions and no parents.
    auto* entity = OM::TagToPointer<XFORM>(dumb);
    char* journal = entity->ask_journal_class_name();
    EXPECT_STREQ(journal, "Xform");
    SM_free(journal);
    EXPECT_FALSE(entity->is_displayable());
    EXPECT_EQ(entity->AskExps(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(entity->AskUiParents(nullptr, nullptr), 0);
    // A definition that keeps the base's answers offers none either.
    auto* smartEntity = OM::TagToPointer<XFORM>(smart);
    EXPECT_EQ(smartEntity->AskExps(nullptr, nullptr, nullptr), 0);
    int uiCount = 5;
    CMCP_parent_select_c* uiParents = reinterpret_cast<CMCP_parent_select_c*>(&uiCount);
    EXPECT_EQ(smartEntity->AskUiParents(&uiParents, &uiCount), 0);
    EXPECT_EQ(uiCount, 0);
    EXPECT_EQ(uiParents, nullptr);
    MTX4_s matrix;
    entity->GetMatrix(&matrix);
    const MTX4_s asked = XFORM_ask_xform(dumb);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix.m[i], asked.m[i]) << i;

    // At checking levels above 0 a definition that keeps the base's answer may not
    // make its frame left-handed; at level 0 nothing is checked and the flag is written.
    if (MACH__checking_level > 0) {
        EXPECT_EQ(CodeOf([&] { XFORM__set_left_handed(extracted, true); }), Orvo::Error::kAssertionFailedCode);
    } else {
        XFORM__set_left_handed(extracted, true);
        EXPECT_TRUE(XFORM__is_left_handed(extracted));
    }
}

TEST_F(Xforms, MotionBetweenFramesAndRuleTexts) {
    tag_t a = Dumb({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    tag_t b = Dumb({0, 5, 0}, {0, 1, 0}, {-1, 0, 0});
    MTX4_s motion;
    ASSERT_TRUE(XFORM_ask_transformation(a, b, &motion));
    double p[3] = {2, 0, 0}, q[3];  // one along a's X from its origin
    MTX4_transform_point(&motion, p, q);
    ExpectNear3(q, 0, 6, 0, 1e-15);  // one along b's X from its origin
    // Onto a left-handed frame the motion mirrors.
    XFORM__set_left_handed(b, true);
    ASSERT_TRUE(XFORM_ask_transformation(a, b, &motion));
    double up[3] = {1, 0, 1};  // along a's Z
    MTX4_transform_point(&motion, up, q);
    ExpectNear3(q, 0, 5, -1, 1e-15);

    char* point = nullptr;
    char* z = nullptr;
    OM::TagToPointer<XFORM>(b)->ask_rule_text(nullptr, &point, nullptr, nullptr, &z);
    char* host = KQ_get_hostpointer_rule_text(b, false);
    EXPECT_EQ(std::string(point), "zw_so_askXformPoint(" + std::string(host) + ")");
    EXPECT_EQ(std::string(z), "zw_so_askXformZVector(" + std::string(host) + ")");
    char* x = nullptr;
    char* y = nullptr;
    OM::TagToPointer<XFORM>(b)->ask_rule_text(nullptr, nullptr, &x, &y, nullptr);
    EXPECT_EQ(std::string(x), "zw_so_askXformXVector(" + std::string(host) + ")");
    EXPECT_EQ(std::string(y), "zw_so_askXformYVector(" + std::string(host) + ")");
    SM_free(x);
    SM_free(y);
    SM_free(point);
    SM_free(z);
    SM_free(host);
}

// ---- Definition base ----------------------------------------------------------------------------

TEST_F(Xforms, UpdateWritesOnlyChangesBeyondTheirBounds) {
    tag_t xform = Smart();
    auto* parms = static_cast<XFORM_parms*>(SO_ask_parms(xform));
    EXPECT_FALSE(RM_ask_condemned_state(xform));
    const double t = EQ_ask_length_tolerance();
    struct Case {
        const char* what;
        Evaluation next;
        SO_update_status_t status;
    };
    // From the frame at the origin with scale 0 (so that the scale steps are exact).
    const Point3 o{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    const Case cases[] = {
        {"the same frame", {SO_evaluate_ok, o, x, y, 0}, SO_update_unchanged},
        {"origin moved by the tolerance", {SO_evaluate_ok, {t, 0, 0}, x, y, 0}, SO_update_unchanged},
        {"origin moved a little more", {SO_evaluate_ok, {1.5 * t, 0, 0}, x, y, 0}, SO_update_changed},
        {"X moved by 1e-10 in one component", {SO_evaluate_ok, o, {1, 1e-10, 0}, y, 0}, SO_update_unchanged},
        {"X moved by 1.1e-10", {SO_evaluate_ok, o, {1, 1.1e-10, 0}, y, 0}, SO_update_changed},
        {"X moved by 1.1e-10 towards Z, Y kept", {SO_evaluate_ok, o, {1, 0, 1.1e-10}, y, 0}, SO_update_changed},
        {"Y moved by 1e-10 across X", {SO_evaluate_ok, o, x, {0, 1, 1e-10}, 0}, SO_update_unchanged},
        {"Y moved by 1.1e-10 across X", {SO_evaluate_ok, o, x, {0, 1, 1.1e-10}, 0}, SO_update_changed},
        {"scale changed by 1e-10", {SO_evaluate_ok, o, x, y, 1e-10}, SO_update_unchanged},
        {"scale changed by 3e-10", {SO_evaluate_ok, o, x, y, 3e-10}, SO_update_changed},
        {"scale lowered by 3e-10", {SO_evaluate_ok, o, x, y, -3e-10}, SO_update_changed},
    };
    for (const Case& c : cases) {
        g_next = Evaluation{SO_evaluate_ok, o, x, y, 0};
        ASSERT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed) << c.what;
        g_next = c.next;
        // A written frame is marked modified as its raw writers mark it.
        XFORM* frame = OM::TagToPointer<XFORM>(xform);
        testsupport::ClearModified(frame);
        EXPECT_EQ(parms->update_so(SO_update_mode_normal), c.status) << c.what;
        EXPECT_EQ(XFORM_ask_point(xform).x, c.status == SO_update_unchanged ? 0.0 : c.next.origin.x) << c.what;
        EXPECT_EQ(RM_ask_modified_state(xform), c.status == SO_update_changed) << c.what;
    }
    // The first evaluation writes whatever it gets.
    g_next = Evaluation{};
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
}

// The evaluation is handed the stored origin, the stored X, the effective Y and
// the scale.
TEST_F(Xforms, EvaluationIsHandedTheStoredXAndTheEffectiveY) {
    tag_t xform = Smart();
    const Point3 origin{1, 2, 3};
    const Vector3 x{0, 2, 0}, y{1, 1, 0};
    XFORM__set_point(xform, &origin);
    XFORM__set_x_direction(xform, &x);
    XFORM__set_y_direction(xform, &y);
    XFORM__set_scale(xform, 4);
    static_cast<XFORM_parms*>(SO_ask_parms(xform))->update_so(SO_update_mode_normal);
    ExpectNear3(g_old.origin.data(), 1, 2, 3, 0);
    ExpectNear3(g_old.x.data(), 0, 2, 0, 0);
    ExpectNear3(g_old.y.data(), 1, 0, 0, 1e-15);
    EXPECT_EQ(g_old.scale, 4);
}

TEST_F(Xforms, EvaluationStatusesAndValuesThatAreNoFrame) {
    tag_t xform = Smart();
    auto* parms = static_cast<XFORM_parms*>(SO_ask_parms(xform));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Evaluation next;
    };
    const Case cases[] = {
        {"status 1", {SO_evaluate_failed, {9, 9, 9}}},
        {"origin not a number", {SO_evaluate_ok, {nan, 0, 0}}},
        {"scale not a number", {SO_evaluate_ok, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, nan}},
        {"Y along X", {SO_evaluate_ok, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
    };
    for (const Case& c : cases)
        for (SO_update_mode_t mode : {SO_update_mode_initial, SO_update_mode_normal}) {
            g_next = c.next;
            EXPECT_EQ(parms->update_so(mode), SO_update_failed) << c.what;
            ExpectNear3(XFORM_ask_point(xform).data(), 0, 0, 0, 0);
            EXPECT_DOUBLE_EQ(XFORM_ask_scale(xform), 1.0);
        }
    // An X or a Y that is not unit fails too; at checking levels above 0 it is an
    // assertion failure naming the direction first.
    for (const Vector3 notUnit : {Vector3{2, 0, 0}, Vector3{0.5, 0, 0}, Vector3{0, 2, 0}, Vector3{0, 0.5, 0}}) {
        g_next = Evaluation{};
        (notUnit.x != 0 ? g_next.x : g_next.y) = notUnit;
        if (MACH__checking_level > 0) {
            const std::string text = RaisedText(Orvo::Error::kAssertionFailedCode,
                                                [&] { parms->update_so(SO_update_mode_normal); });
            EXPECT_NE(text.find(notUnit.x != 0 ? "new_x_dir" : "new_y_dir"), std::string::npos) << text;
        } else {
            EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_failed);
        }
        ExpectNear3(XFORM_ask_x_direction(xform).data(), 1, 0, 0, 0);
        ExpectNear3(XFORM_ask_y_direction(xform).data(), 0, 1, 0, 0);
    }

    g_next = Evaluation{};
    g_next.status = static_cast<SO_evaluate_status_t>(3);
    std::string text = RaisedText(Orvo::Error::kInternalErrorCode, [&] { parms->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("Unexpected evaluate status 3 encountered for xform " + std::to_string(xform)),
              std::string::npos)
        << text;
}

TEST_F(Xforms, AYThatIsNotPerpendicularIsComparedAndStoredAsTheFramesY) {
    tag_t xform = Smart();
    auto* parms = static_cast<XFORM_parms*>(SO_ask_parms(xform));
    // The same frame delivered with a Y that leans towards X: unchanged.
    g_next = Evaluation{};
    const double c = std::sqrt(0.5);
    g_next.y = {c, c, 0};
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_unchanged);
    // Written, the stored Y is the perpendicular one.
    g_next.origin = {1, 0, 0};
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    double stored[3];
    OM::TagToPointer<XFORM>(xform)->GetYDir(stored);
    ExpectNear3(stored, 0, 1, 0, 1e-15);
}

TEST_F(Xforms, TheEngineUpdatesFramesThroughTheirDefinitionsUnderUndo) {
    tag_t xform = Smart();
    OM_undo_mark_t mark = OM_set_undo_mark();
    g_next.origin = {4, 5, 6};
    UPDATE_log_entity_to_update(xform);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(SO_ask_last_update_status(xform), SO_update_changed);
    ExpectNear3(XFORM_ask_point(xform).data(), 4, 5, 6, 0);
    OM_rollback_to_mark(mark);
    ExpectNear3(XFORM_ask_point(xform).data(), 0, 0, 0, 0);

    // A failed evaluation leaves the frame out of date.
    g_next.status = SO_evaluate_failed;
    UPDATE_log_entity_to_update(xform);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_TRUE(RM_ask_out_of_date_state(xform));
}

// A late update (mode 2) leaves a frame that its interpart link feature holds (names
// as its body) to that feature: unchanged, though its definition moved it. Any
// other mode, or a feature that does not hold it, updates it. While the frame's
// part is replayed such a frame's update is the application's.
TEST_F(Xforms, LinkFeatureOfTheFrameTakesItsLateUpdateAndItsReplay) {
    const tag_t xform = Smart();
    auto* parms = static_cast<XFORM_parms*>(SO_ask_parms(xform));
    const tag_t record = LINKED_FEATURE_create(part.Tag(), 1, LINKED_FEATURE_datum_extract, "Linked Frame");
    ListAsOutputs(record, {xform});

    g_next.origin = {0, 0, 5};
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_changed);  // the feature does not hold it
    LINKED_FEATURE_set_tag(record, LINKED_FEATURE_PARMS::bodyAttId, xform);
    g_next.origin = {0, 0, 7};
    EXPECT_EQ(parms->update_so(SO_update_mode_late), SO_update_unchanged);
    EXPECT_EQ(XFORM_ask_point(xform).z, 5.0);
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(XFORM_ask_point(xform).z, 7.0);

    struct Replay {
        explicit Replay(tag_t p) { CM::SetPartBeingReplayed(p); }
        ~Replay() { CM::SetPartBeingReplayed(NULL_TAG); }
    };
    EXPECT_FALSE(parms->IsUpdateHandledByApplication());  // its part is not replayed
    {
        Replay replay(part.Tag());
        EXPECT_TRUE(parms->IsUpdateHandledByApplication());
        EXPECT_FALSE(static_cast<XFORM_parms*>(SO_ask_parms(Smart()))->IsUpdateHandledByApplication());  // no feature
        // A feature that is no interpart link feature does not take it either.
        const tag_t plain = Smart();
        const tag_t plainRecord = FREC_create(part.Tag(), 1);
        ListAsOutputs(plainRecord, {plain});
        ASSERT_EQ(MODL_ask_feature_of_rm_entity(plain), plainRecord);
        EXPECT_FALSE(static_cast<XFORM_parms*>(SO_ask_parms(plain))->IsUpdateHandledByApplication());
        // Of a part only partly loaded the update stays the frame's own.
        PART_set_partially_loaded(part.Tag(), true);
        EXPECT_FALSE(parms->IsUpdateHandledByApplication());
        PART_set_partially_loaded(part.Tag(), false);
        RM_set_out_of_date_state(xform, true);
        EXPECT_FALSE(parms->IsUpdateHandledByApplication());
    }
}

TEST_F(Xforms, OperatorStyleDefinitionWithoutRoleObjectsFailsItsUpdate) {
    tag_t xform = XFORM__create(part.Tag(), XFORM_three_locatble_parmsClassId);
    auto* parms = static_cast<XFORM_generic_parms*>(SO_ask_parms(xform));
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed);
}

}  // namespace
