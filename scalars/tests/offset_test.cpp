// Offsets: plain offsets and their class tests, the update rule of the definition
// base (length tolerance for the point, an inclusive 1e-10 for the vector), the
// transform (the scale element doubles the vector and halves the point), reversal,
// edits written back into the driving expressions (all or nothing), copies, undo,
// and a save and load.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "rulelink/klink.h"
#include "scalars/OFFSET.h"
#include "scalars/SCALAR.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::CodeOf;
using testsupport::RaisedText;

namespace {

// A definition whose evaluation answers what the test sets: the point, the
// vector and the status.
class GivenOffsetParms : public OFFSET_rm_parms {
public:
    static inline int classId = 0;
    static inline Point3 point;
    static inline Vector3 vector;
    static inline SO_evaluate_status_t status = SO_evaluate_ok;
    SO_evaluate_status_t evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*, Point3* p,
                                               Vector3* v) override {
        *p = point;
        *v = vector;
        return status;
    }
    static OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) GivenOffsetParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(GivenOffsetParms); }
    static void Register() {
        static const char* const names[] = {"TestOffsets", "Test::Offsets"};
        static OM::ClassRegistrant registrant("Test::GivenOffsetParms", 0, nullptr, &classId, 100, OM::kClassSubObject,
                                              0, nullptr, "Orvo::OFFSET_rm_parms", "Test::Offsets", 2, names, 1,
                                              &Create, &Size, nullptr, nullptr);
    }

private:
    GivenOffsetParms(int id, void* omData) : OFFSET_rm_parms(id, omData) {}
};

class Offsets : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        SCALAR_init_module();
        OFFSET_init_module();
        XFORM_init_module();
        GivenOffsetParms::Register();
        GivenOffsetParms::status = SO_evaluate_ok;
    }
    tag_t Plain(Point3 p, Vector3 v) { return OFFSET_create_doubles(part.Tag(), SO_update_within_modeling, &p, &v); }
    tag_t Value(double v) { return SCALAR_create_double(part.Tag(), SO_update_within_modeling, v, 0); }
    tag_t Driven(const char* text) {
        return SCALAR_create_exp(part.Tag(), SO_update_within_modeling, EXP_create_exp_tag(part.Tag(), text), 0);
    }
    // An angle scalar as the offsets keep them: an extracted scalar of an expression scalar.
    tag_t Angle(const char* text) {
        return SCALAR_create_extract(part.Tag(), SO_update_within_modeling, Driven(text), NULL_TAG, SCALAR_dim_angle);
    }
    tag_t Defined(int classId) { return OFFSET__create(part.Tag(), classId); }
    // An extracted offset of base, with no transform.
    tag_t ExtractOf(tag_t base) {
        const tag_t o = Defined(OFFSET_extract_parmsClassId);
        static_cast<OFFSET_extract_parms*>(SO_ask_parms(o))->SetOffset(base);
        return o;
    }
    // The expression behind an angle made by Angle().
    static tag_t AngleExpression(tag_t angle) {
        return SCALAR_ask_exp(static_cast<SCALAR_extract_parms*>(SO_ask_parms(angle))->ask_scalar());
    }
    static std::string Formula(tag_t scalar) { return EXP_ask_formula_of_exp_tag(SCALAR_ask_exp(scalar)); }
    testsupport::ScratchPart part{"offsets.prt"};
};

}  // namespace

TEST_F(Offsets, PlainOffsetsAndTheirClassTests) {
    const tag_t o = Plain({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(RM_ask_entity_type(o), 216);
    EXPECT_FALSE(SO_is_so(o));
    EXPECT_FALSE(RM_ask_condemned_state(o));
    EXPECT_EQ(OFFSET_ask_offset(o).y, 5.0);
    EXPECT_EQ(OFFSET__ask_point(o).z, 3.0);
    const Vector3 v{7, 8, 9};
    OFFSET_set_offset(o, &v);
    EXPECT_EQ(OFFSET_ask_offset(o).x, 7.0);
    EXPECT_FALSE(OFFSET_is_dir_dist(o));

    auto* object = OM::TagToPointer<OFFSET>(o);
    char* journal = object->ask_journal_class_name();
    EXPECT_STREQ(journal, "Offset");
    SM_free(journal);
    EXPECT_FALSE(object->is_displayable());
    char* rule = nullptr;
    object->ask_rule_text(nullptr, &rule);
    ASSERT_NE(rule, nullptr);
    // The rule text of the object within its own part (no file name).
    char* pointer = KQ_get_hostpointer_rule_text(o, false);
    EXPECT_EQ(std::string(rule), std::string("zw_so_askOffsetVector(") + pointer + ")");
    SM_free(pointer);
    SM_free(rule);

    // Every function that reads or writes an offset tests the class, the raw ones
    // and the edit included.
    const tag_t scalar = Value(1.0);
    double values[3] = {1, 2, 3};
    const Point3 at{0, 0, 1};
    MTX4_s m{};
    const std::string text = RaisedText(OFFSET_ERR_WRONG_CLASS, [&] { OFFSET_ask_offset(scalar); });
    EXPECT_NE(text.find("is not of class OFFSET_c"), std::string::npos) << text;
    const Vector3 notFinite{std::nan(""), 0, 0};
    for (auto call : std::initializer_list<std::function<void()>>{
             [&] { OFFSET_set_offset(scalar, &v); }, [&] { OFFSET__set_offset(scalar, &v); },
             [&] { OFFSET_set_offset(scalar, &notFinite); }, [&] { OFFSET__set_point(scalar, &at); },
             [&] {
                 // A smart object of another class (so that checking builds do not stop first).
                 const tag_t smartScalar = SCALAR_create_extract(part.Tag(), SO_update_within_modeling, scalar,
                                                                 NULL_TAG, 0);
                 OFFSET_is_of_subclass(smartScalar, OFFSET_rm_parmsClassId);
             },
             [&] { OFFSET__ask_point(scalar); }, [&] { OFFSET_transform(scalar, &m); },
             [&] { OFFSET_flip_direction(scalar); }, [&] { OFFSET_edit_offset(scalar, values); }})
        EXPECT_EQ(CodeOf(call), OFFSET_ERR_WRONG_CLASS);
    EXPECT_EQ(SCALAR_ask_double(scalar), 1.0);

    // The raw writers mark the offset modified before they write.
    for (const auto& write : std::initializer_list<std::function<void()>>{[&] { OFFSET__set_point(o, &at); },
                                                                          [&] { OFFSET__set_offset(o, &v); }}) {
        testsupport::ClearModified(object);
        ASSERT_FALSE(RM_ask_modified_state(o));
        write();
        EXPECT_TRUE(RM_ask_modified_state(o));
    }

    // Plain writes of smart offsets are assertions when checks are on.
    const tag_t smart = Defined(OFFSET_dir_dist_parmsClassId);
    EXPECT_TRUE(OFFSET_is_dir_dist(smart));
    EXPECT_TRUE(OFFSET_is_of_subclass(smart, OFFSET_rm_parmsClassId));
    EXPECT_FALSE(OFFSET_is_of_subclass(smart, OFFSET_extract_parmsClassId));
    if (MACH__checking_level > 0) {
        EXPECT_EQ(CodeOf([&] { OFFSET_set_offset(smart, &v); }), Error::kAssertionFailedCode);
        EXPECT_EQ(CodeOf([&] { OFFSET_is_of_subclass(o, OFFSET_rm_parmsClassId); }), Error::kAssertionFailedCode);
    } else {
        EXPECT_FALSE(OFFSET_is_of_subclass(o, OFFSET_rm_parmsClassId));
        OFFSET_set_offset(smart, &v);
        EXPECT_EQ(OFFSET_ask_offset(smart).x, v.x);
    }
    // An offset's definition is of an offset definition class.
    EXPECT_EQ(CodeOf([&] { OFFSET__create(part.Tag(), SCALAR_exp_parmsClassId); }), Error::kInternalErrorCode);
}

// The family's raw writers refuse a value that is not finite before they mark the
// object modified: a refused write leaves it unmarked and its values as they were.
TEST_F(Offsets, RawWritersRefuseAValueThatIsNotFiniteLeavingTheObjectUnmarkedAndUnchanged) {
    const tag_t o = Plain({1, 2, 3}, {4, 5, 6});
    const tag_t s = Value(2.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Point3 badPoint{1, nan, 3};
    const Vector3 badVector{4, 5, -inf};
    auto offsetValues = [&] {
        const Point3 p = OFFSET__ask_point(o);
        const Vector3 v = OFFSET__ask_offset(o);
        return std::vector<double>{p.x, p.y, p.z, v.x, v.y, v.z};
    };
    auto scalarValue = [&] { return std::vector<double>{SCALAR_ask_double(s)}; };
    struct Case {
        const char* name;
        tag_t tag;
        std::function<void()> write;
        std::function<std::vector<double>()> values;
    };
    const Case cases[] = {
        {"offset point", o, [&] { OFFSET__set_point(o, &badPoint); }, offsetValues},
        {"offset vector", o, [&] { OFFSET__set_offset(o, &badVector); }, offsetValues},
        {"scalar not a number", s, [&] { SCALAR__set_double(s, nan); }, scalarValue},
        {"scalar infinite", s, [&] { SCALAR__set_double(s, inf); }, scalarValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* object = static_cast<RM_entity*>(TAG_ask_pointer_of_tag(c.tag));
        testsupport::ClearModified(object);
        const std::vector<double> before = c.values();
        EXPECT_EQ(CodeOf(c.write), OM::kBadValueError);
        EXPECT_FALSE(RM_ask_modified_state(c.tag));
        EXPECT_EQ(c.values(), before);
    }
}

TEST_F(Offsets, UpdateComparesThePointAtTheLengthToleranceAndTheVectorAt1eMinus10) {
    const tag_t o = Defined(GivenOffsetParms::classId);
    auto* parms = static_cast<OFFSET_rm_parms*>(SO_ask_parms(o));
    GivenOffsetParms::point = {1, 1, 1};
    GivenOffsetParms::vector = {0, 0, 1};
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    const double t = EQ_ask_length_tolerance();
    struct Case {
        Point3 point;
        Vector3 vector;
        SO_update_status_t expected;
    };
    const Case cases[] = {
        {{1 + 0.5 * t, 1, 1}, {1e-10, 0, 1}, SO_update_unchanged},  // the vector limit is inclusive
        {{1, 1, 1}, {2e-10, 0, 1}, SO_update_changed},
        {{1 + 2 * t, 1, 1}, {0, 0, 1}, SO_update_changed},
    };
    for (const Case& c : cases) {
        GivenOffsetParms::point = c.point;
        GivenOffsetParms::vector = c.vector;
        const Point3 start{1, 1, 1};  // back to the start
        const Vector3 up{0, 0, 1};
        OFFSET__set_point(o, &start);
        OFFSET__set_offset(o, &up);
        EXPECT_EQ(parms->update_so(SO_update_mode_normal), c.expected) << c.vector.x;
        EXPECT_EQ(OFFSET_ask_offset(o).x, c.expected == SO_update_changed ? c.vector.x : 0.0);
    }
    // The vector's change is compared component by component: an equal slanted
    // vector is unchanged.
    const Vector3 slanted{3, -2, 1};
    const Point3 unmoved{1, 1, 1};
    OFFSET__set_point(o, &unmoved);
    OFFSET__set_offset(o, &slanted);
    GivenOffsetParms::point = {1, 1, 1};
    GivenOffsetParms::vector = slanted;
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_unchanged);

    // The first evaluation writes even an equal value.
    GivenOffsetParms::point = {1, 1, 1};
    GivenOffsetParms::vector = slanted;
    const OM_undo_mark_t mark = OM_set_undo_mark();
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    EXPECT_TRUE(OM::TagToPointer<OFFSET>(o)->GetOmFlags() & 0x4);
    OM_discard_undo_mark(mark);

    // Failures write nothing; an unknown status is an internal error; values that
    // are no finite numbers fail.
    GivenOffsetParms::vector = {5, 5, 5};
    GivenOffsetParms::status = SO_evaluate_failed;
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed);
    GivenOffsetParms::status = static_cast<SO_evaluate_status_t>(7);
    const std::string text = RaisedText(Error::kInternalErrorCode, [&] { parms->update_so(SO_update_mode_normal); });
    EXPECT_NE(text.find("Unexpected evaluate status 7 encountered for offset"), std::string::npos) << text;
    GivenOffsetParms::status = SO_evaluate_ok;
    GivenOffsetParms::vector = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed);
    EXPECT_EQ(OFFSET_ask_offset(o).z, 1.0);
    GivenOffsetParms::point = {1, std::numeric_limits<double>::infinity(), 1};
    GivenOffsetParms::vector = {0, 0, 1};
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed);
    EXPECT_EQ(OFFSET__ask_point(o).y, 1.0);

    // The base's abstract evaluation raises 580203 and names the definition's class.
    Point3 p;
    Vector3 v;
    const std::string stub = RaisedText(
        580203, [&] { parms->OFFSET_rm_parms::evaluate_offset_parms(SO_update_mode_normal, &p, &v, &p, &v); });
    EXPECT_NE(stub.find("Attempt to invoke abstract method OFFSET_rm_parms::evaluate_offset_parms on &"),
              std::string::npos)
        << stub;
    EXPECT_NE(stub.find("of class Test::GivenOffsetParms"), std::string::npos) << stub;

    // Every registered definition evaluates itself: a spherical definition without
    // its scalars fails in the scalar query, not in the base's abstract stub.
    const tag_t unset = Defined(OFFSET_spherical_parmsClassId);
    const std::string text2 = RaisedText(660008, [&] { SO_evaluate(unset); });
    EXPECT_NE(text2.find("is not of class SCALAR_c"), std::string::npos) << text2;
}

TEST_F(Offsets, TransformMapsPlainOffsetsOnly) {
    // A pure scale 2 in the last element: the vector doubles, the point halves (w = 2).
    MTX4_s scale{};
    scale.m[0] = scale.m[5] = scale.m[10] = 1.0;
    scale.m[15] = 2.0;
    const tag_t o = Plain({2, 4, 6}, {1, 2, 3});
    OFFSET_transform(o, &scale);
    EXPECT_EQ(OFFSET__ask_point(o).y, 2.0);
    EXPECT_EQ(OFFSET_ask_offset(o).z, 6.0);

    // A quarter turn about Z with a translation: the point moves, the vector turns.
    MTX4_s turn{};
    turn.m[1] = -1;
    turn.m[4] = 1;
    turn.m[10] = 1;
    turn.m[3] = 10;
    turn.m[15] = 1;
    const tag_t t = Plain({1, 0, 0}, {1, 0, 0});
    OFFSET_transform(t, &turn);
    EXPECT_EQ(OFFSET__ask_point(t).x, 10.0);
    EXPECT_EQ(OFFSET__ask_point(t).y, 1.0);
    EXPECT_EQ(OFFSET_ask_offset(t).y, 1.0);

    // w = 0 divides by 1e-19, not by zero.
    MTX4_s flat{};
    flat.m[0] = flat.m[5] = flat.m[10] = 1.0;
    const tag_t f = Plain({1, 0, 0}, {1, 0, 0});
    OFFSET_transform(f, &flat);
    EXPECT_EQ(OFFSET__ask_point(f).x, 1e19);
    EXPECT_EQ(OFFSET_ask_offset(f).x, 0.0);

    const tag_t smart = Defined(OFFSET_three_scalars_parmsClassId);
    const Point3 p{1, 1, 1};
    OFFSET__set_point(smart, &p);
    OFFSET_transform(smart, &scale);
    EXPECT_EQ(OFFSET__ask_point(smart).x, 1.0);
}

TEST_F(Offsets, FlipNegatesPlainVectorsTogglesCurvatureAndLeavesDrivenOffsets) {
    const tag_t plain = Plain({1, 2, 3}, {5, 6, 4});
    EXPECT_TRUE(OFFSET_flip_direction(plain));
    const Vector3 flipped = OFFSET_ask_offset(plain);
    EXPECT_EQ((std::vector<double>{flipped.x, flipped.y, flipped.z}), (std::vector<double>{-5, -6, -4}));
    EXPECT_EQ(OFFSET__ask_point(plain).z, 3.0);
    // No tag is an assertion when checks are on, and otherwise no offset.
    EXPECT_EQ(CodeOf([] { OFFSET_flip_direction(NULL_TAG); }),
              MACH__checking_level > 0 ? Error::kAssertionFailedCode : OFFSET_ERR_WRONG_CLASS);

    const tag_t driven = Defined(OFFSET_dir_dist_parmsClassId);
    const Vector3 v{0, 1, 0};
    OFFSET__set_offset(driven, &v);
    EXPECT_FALSE(OFFSET_flip_direction(driven));
    EXPECT_EQ(OFFSET_ask_offset(driven).y, 1.0);

    // A curvature offset flips its flag and asks for its update (after modelling).
    const tag_t curvature = Defined(OFFSET_curve_cvtr_parmsClassId);
    SO_update_called_from_create(curvature, SO_update_after_modeling);
    auto* parms = static_cast<OFFSET_rm_parms*>(SO_ask_parms(curvature));
    UPDATE_clear_log();
    EXPECT_TRUE(OFFSET_flip_direction(curvature));
    EXPECT_TRUE(parms->GetFlip());
    EXPECT_TRUE(UPDATE_is_entity_logged(curvature));
    EXPECT_EQ(SO_ask_update_option(curvature), SO_update_after_modeling);
    EXPECT_TRUE(OFFSET_flip_direction(curvature));
    EXPECT_FALSE(parms->GetFlip());
    UPDATE_clear_log();
}

TEST_F(Offsets, EditingThreeScalarsWritesExpressionsAndPlainValuesExactly) {
    const tag_t o = Defined(OFFSET_three_scalars_parmsClassId);
    auto* parms = static_cast<OFFSET_three_scalars_parms*>(SO_ask_parms(o));
    const tag_t x = Driven("ex = 1");
    const tag_t y = Value(2.0);
    parms->SetX(x);
    parms->SetY(y);  // z stays unset
    double values[3] = {1.2345678901234567, -0.1, 9};
    EXPECT_EQ(OFFSET_edit_offset(o, values), 0);
    // The text gives the value back exactly (no six-digit rounding).
    EXPECT_EQ(EXP_ask_value_of_exp_tag(SCALAR_ask_exp(x)), 1.2345678901234567);
    EXPECT_EQ(Formula(x), "1.2345678901234567");
    EXPECT_EQ(SCALAR_ask_double(y), -0.1);
    EXPECT_EQ(OFFSET_ask_offset(o).z, 9.0);

    // Through an extracted offset only expressions take the values: a plain scalar
    // of the source keeps its own.
    double through[3] = {8, 7, 6};
    const tag_t extracted = ExtractOf(o);
    EXPECT_EQ(OFFSET_edit_offset(extracted, through), 0);
    EXPECT_EQ(Formula(x), "8");
    EXPECT_EQ(SCALAR_ask_double(y), -0.1);
    EXPECT_EQ(OFFSET_ask_offset(extracted).y, 7.0);
}

TEST_F(Offsets, AFailingEditChangesNothing) {
    const tag_t o = Defined(OFFSET_three_scalars_parmsClassId);
    auto* parms = static_cast<OFFSET_three_scalars_parms*>(SO_ask_parms(o));
    const tag_t x = Driven("fx = 1");
    const tag_t y = Angle("fy = 2");  // smart, but not defined by an expression
    parms->SetX(x);
    parms->SetY(y);
    double values[3] = {5, 6, 7};
    const std::string text = RaisedText(SCALAR_ERR_WRONG_CLASS, [&] { OFFSET_edit_offset(o, values); });
    EXPECT_NE(text.find("is not of class SCALAR_exp_parms_c"), std::string::npos) << text;
    EXPECT_EQ(Formula(x), "1");  // edited before the failure, and taken back
    EXPECT_EQ(OFFSET_ask_offset(o).x, 0.0);

    // An expression that refuses its new text (a dependant would divide by zero)
    // raises the expression's own code, and nothing changes.
    const tag_t r = Driven("rx = 1");
    EXP_create_exp_tag(part.Tag(), "inverse = 1 / rx");
    parms->SetX(r);
    parms->SetY(NULL_TAG);
    double zero[3] = {0, 6, 7};
    RaisedText(DOCU_ERR_EXP_ARITHMETIC, [&] { OFFSET_edit_offset(o, zero); });
    EXPECT_EQ(Formula(r), "1");
}

TEST_F(Offsets, EditingAnExtractedCylindricalOffsetWithoutTransform) {
    const tag_t base = Defined(OFFSET_cylindrical_parmsClassId);
    auto* cyl = static_cast<OFFSET_cylindrical_parms*>(SO_ask_parms(base));
    const tag_t radius = Driven("r = 3");
    const tag_t angle = Angle("a = 30");
    const tag_t z = Driven("h = 1");
    cyl->SetRadius(radius);
    cyl->SetAngle(angle);
    cyl->SetZdelta(z);
    const tag_t o = ExtractOf(base);

    double values[3] = {0, 0, 5};
    OFFSET_edit_offset(o, values);
    EXPECT_EQ(Formula(z), "5");
    EXPECT_EQ(Formula(radius), "0");
    const tag_t angleExpression = AngleExpression(angle);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(angleExpression), "30");  // no radius, no angle

    // With a radius, the angle carries the sign of y, in degrees.
    for (const auto& [y, degrees] : {std::pair{-2.0, -90.0}, std::pair{2.0, 90.0}}) {
        double values[3] = {0, y, 1};
        OFFSET_edit_offset(o, values);
        EXPECT_EQ(EXP_ask_value_of_exp_tag(SCALAR_ask_exp(radius)), 2.0);
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(angleExpression), degrees);
    }

    // A directly cylindrical offset only stores the vector; its update restores it.
    double direct[3] = {1, 1, 1};
    OFFSET_edit_offset(base, direct);
    EXPECT_EQ(OFFSET_ask_offset(base).x, 1.0);
    EXPECT_EQ(Formula(z), "1");
}

// An angle that is not an extracted scalar (a plain value, an expression scalar
// itself) is skipped, and so is every scalar that is not set: the rest is edited.
// A source offset of another kind, or none, has nothing edited.
TEST_F(Offsets, EditingAnExtractedOffsetSkipsWhatHasNoExpression) {
    const tag_t plainAngle = Value(30), drivenAngle = Driven("da = 45");
    const tag_t angles[3] = {plainAngle, drivenAngle, NULL_TAG};
    const char* const radii[3] = {"ra = 1", "rb = 1", "rc = 1"};
    for (int i = 0; i < 3; ++i) {
        const tag_t base = Defined(OFFSET_cylindrical_parmsClassId);
        auto* cyl = static_cast<OFFSET_cylindrical_parms*>(SO_ask_parms(base));
        const tag_t radius = Driven(radii[i]);
        cyl->SetRadius(radius);
        cyl->SetAngle(angles[i]);
        double values[3] = {0, 2, 1};
        EXPECT_EQ(OFFSET_edit_offset(ExtractOf(base), values), 0) << i;
        EXPECT_EQ(Formula(radius), "2") << i;
        EXPECT_EQ(Formula(drivenAngle), "45") << i;
        EXPECT_EQ(SCALAR_ask_double(plainAngle), 30.0) << i;
    }
    for (const tag_t base : {Plain({0, 0, 0}, {1, 1, 1}), Defined(OFFSET_dir_dist_parmsClassId)}) {
        const tag_t o = ExtractOf(base);
        double values[3] = {1, 2, 3};
        EXPECT_EQ(OFFSET_edit_offset(o, values), 0);
        EXPECT_EQ(OFFSET_ask_offset(o).z, 3.0);
    }
}

TEST_F(Offsets, EditingThroughARotationMapsTheValuesBackIntoTheSourcesFrame) {
    const tag_t base = Defined(OFFSET_three_scalars_parmsClassId);
    auto* three = static_cast<OFFSET_three_scalars_parms*>(SO_ask_parms(base));
    const tag_t x = Driven("bx = 0"), y = Driven("by = 0"), z = Driven("bz = 0");
    three->SetX(x);
    three->SetY(y);
    three->SetZ(z);
    // A frame with rotation rows R and scale s maps a source vector b to R b s,
    // so the edit writes b = Rᵀ v / s back.
    struct Frame {
        const char* what;
        Vector3 xAxis, yAxis;
        double scale;
        double v[3], b[3];
    };
    const Frame frames[] = {
        {"a quarter turn about Z, scale 2", {0, 1, 0}, {-1, 0, 0}, 2.0, {2, 4, 6}, {-2, 1, 3}},
        {"a turn about no axis of the frame", {1. / 3, 2. / 3, 2. / 3}, {2. / 3, -2. / 3, 1. / 3}, 1.0, {3, 6, 9},
         {11, 1, -2}},
        {"no turn, scale 2", {1, 0, 0}, {0, 1, 0}, 2.0, {2, 4, 6}, {1, 2, 3}},
    };
    const Point3 origin{5, 5, 5};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        const tag_t frame =
            XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &f.xAxis, &f.yAxis, f.scale);
        const tag_t o = Defined(OFFSET_extract_parmsClassId);
        auto* extract = static_cast<OFFSET_extract_parms*>(SO_ask_parms(o));
        extract->SetOffset(base);
        extract->SetXform(frame);

        double values[3] = {f.v[0], f.v[1], f.v[2]};
        OFFSET_edit_offset(o, values);
        const tag_t scalars[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(values[i], f.b[i], 1e-12) << i;
            EXPECT_NEAR(EXP_ask_value_of_exp_tag(SCALAR_ask_exp(scalars[i])), f.b[i], 1e-12) << i;
        }
        // The extracted offset stores the vector asked for, in its own frame.
        EXPECT_EQ(OFFSET_ask_offset(o).x, f.v[0]);
        EXPECT_EQ(OFFSET_ask_offset(o).y, f.v[1]);
    }
}

TEST_F(Offsets, EditingAnExtractedSphericalOffset) {
    const tag_t base = Defined(OFFSET_spherical_parmsClassId);
    auto* sph = static_cast<OFFSET_spherical_parms*>(SO_ask_parms(base));
    const tag_t radius = Driven("sr = 1");
    const tag_t azimuth = Angle("az = 0");
    const tag_t elevation = Angle("el = 0");
    sph->SetRadius(radius);
    sph->SetAngle1(azimuth);
    sph->SetAngle2(elevation);
    const tag_t o = ExtractOf(base);
    double values[3] = {0, 3, 4};  // radius 5, azimuth 90, elevation asin(4/5)
    OFFSET_edit_offset(o, values);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(SCALAR_ask_exp(radius)), 5.0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(AngleExpression(azimuth)), 90.0);
    EXPECT_NEAR(EXP_ask_value_of_exp_tag(AngleExpression(elevation)), std::asin(0.8) * 180 / M_PI, 1e-12);
}

TEST_F(Offsets, CopiesArePastedIntoTheWorkPartInItsUnits) {
    testsupport::ScratchPart inches("offsets_inch.prt", PART_UNITS_INCHES);
    const Point3 p{1, 2, 3};
    const Vector3 v{0, 0, 1};
    const tag_t source = OFFSET_create_doubles(inches.Tag(), SO_update_within_modeling, &p, &v);
    RM_set_layer(source, 7);
    CONTEXT_set_work_part(part.Tag());
    CMCP_closure* closure = CMCP_create_closure(true);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    EXPECT_EQ(PART_ask_part_of_object(copy), part.Tag());
    EXPECT_DOUBLE_EQ(OFFSET__ask_point(copy).y, 50.8);
    EXPECT_DOUBLE_EQ(OFFSET_ask_offset(copy).z, 25.4);
    EXPECT_EQ(RM_ask_layer(copy), 7);
    EXPECT_EQ(RM_ask_entity_state(copy), RM_ask_entity_state(source));

    // A smart offset's copy keeps its definition, its parents mapped by the paste.
    const tag_t smart = Defined(OFFSET_three_scalars_parmsClassId);
    const tag_t x = Value(1.0);
    static_cast<OFFSET_three_scalars_parms*>(SO_ask_parms(smart))->SetX(x);
    tag_t smartCopy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, smart, &smartCopy), 0);
    ASSERT_TRUE(SO_is_so(smartCopy));
    EXPECT_EQ(static_cast<OFFSET_three_scalars_parms*>(SO_ask_parms(smartCopy))->GetX(), x);
    CMCP_delete_closure(closure);
}

TEST_F(Offsets, WritesAndDefinitionSettersGoBackWithUndo) {
    const tag_t o = Defined(OFFSET_three_scalars_parmsClassId);
    auto* parms = static_cast<OFFSET_three_scalars_parms*>(SO_ask_parms(o));
    const tag_t x = Value(1.0);
    parms->SetX(x);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    parms->SetX(Value(2.0));  // the generated setter is undone with the mark
    parms->SetFlip(true);
    const Vector3 v{1, 2, 3};
    OFFSET__set_offset(o, &v);
    const tag_t made = Plain({0, 0, 0}, {1, 0, 0});
    OM_rollback_to_mark(mark);
    EXPECT_EQ(parms->GetX(), x);
    EXPECT_FALSE(parms->GetFlip());
    EXPECT_EQ(OFFSET_ask_offset(o).x, 0.0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(made), nullptr);
}

TEST_F(Offsets, PlainAndDefinedOffsetsSurviveSaveAndLoad) {
    Plain({1, 2, 3}, {0.1, 0.2, 0.3});
    const tag_t smart = Defined(OFFSET_surf_cvtr_parmsClassId);
    auto* surf = static_cast<OFFSET_surf_cvtr_parms*>(SO_ask_parms(smart));
    const tag_t u = Value(0.25);
    surf->SetParameters(1, u);
    surf->SetOption(2);
    surf->SetFlip(true);
    part.SaveAndReopen();
    int plain = 0, defined = 0;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag()));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t; t = OM_cycle_root_object_group(group, t)) {
        OM::Object* object = TAG_ask_pointer_of_tag(t);
        if (!OM::IsSubClass(object->GetClassId(), OFFSETClassId)) continue;
        if (!SO_is_so(t)) {
            ++plain;
            EXPECT_EQ(OFFSET_ask_offset(t).y, 0.2);
            EXPECT_EQ(OFFSET__ask_point(t).z, 3.0);
            continue;
        }
        ++defined;
        auto* back = static_cast<OFFSET_surf_cvtr_parms*>(SO_ask_parms(t));
        ASSERT_EQ(back->GetClassId(), OFFSET_surf_cvtr_parmsClassId);
        EXPECT_EQ(back->GetOption(), 2);
        EXPECT_TRUE(back->GetFlip());
        EXPECT_EQ(back->GetParameters(0), NULL_TAG);
        ASSERT_NE(back->GetParameters(1), NULL_TAG);
        EXPECT_EQ(SCALAR_ask_double(back->GetParameters(1)), 0.25);
    }
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(defined, 1);
}
