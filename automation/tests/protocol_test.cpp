// The automation call protocol and registration: the three ways into an
// implementation, the journal a call leaves, exceptions turned into result
// codes, the files' registration with the manager; and the classes SmartObject,
// MathUtils, QVMatrix and QVMatrixCollection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "automation/ja_math_utils.h"
#include "automation/ja_offset_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_qvmatrix.h"
#include "automation/ja_qvmatrix_collection.h"
#include "automation/ja_smart_object.h"
#include "core/es_line.h"
#include "core/matrix.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/so.h"
#include "numera/mtx.h"
#include "numera/wcs.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "scriptor/call.h"
#include "scriptor/interfaces.h"
#include "scriptor/types.h"
#include "testsupport/automation.h"
#include "testsupport/errors.h"
#include "testsupport/fresh_process.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"

namespace {

using Orvo::SCRIPTOR::ClassInitializer;
using Orvo::SCRIPTOR::FileInitializer;
using testsupport::Journaled;

class Protocol : public testsupport::AutomationTest {};

const MTX3_s kIdentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
const MTX3_s kScaled = {{2, 0, 0, 0, 2, 0, 0, 0, 2}};

int MatrixCount(tag_t part) {
    int n = 0;
    JAUTL_enum_state_s state{};
    for (tag_t t = NULL_TAG; XJA_QVMatrixCollection_enumerate(part, &t, &state) == 0 && t != NULL_TAG;) ++n;
    return n;
}

// No file is initialised before one of its wrappers runs: the checks run in a
// process of their own, in which nothing has called an automation class yet.
TEST_F(Protocol, AFileIsInitialisedOnItsFirstCallOnce) {
    testsupport::ExpectInFreshProcess([&] {
        EXPECT_FALSE(Orvo::SCRIPTOR::IsClassCreated(Orvo::SCRIPTOR::FindClass("QVMatrixCollection")));
        tag_t matrix = NULL_TAG;
        ASSERT_EQ(XJA_MATRIX_create(part, &kIdentity, &matrix), 0);
        SCRIPTOR_type_class_s* made = Orvo::SCRIPTOR::FindClass("QVMatrixCollection");
        EXPECT_TRUE(Orvo::SCRIPTOR::IsClassCreated(made));
        EXPECT_STREQ(Orvo::SCRIPTOR::SuperclassName(made), "TaggedObjectCollection");
        // Its dependencies came first: the maths structs and the host's part class.
        EXPECT_TRUE(Orvo::SCRIPTOR::IsClassCreated(Orvo::SCRIPTOR::FindClass("BasePart")));
        const auto& fields = Orvo::SCRIPTOR::StructFields(Orvo::SCRIPTOR::FindStruct("Matrix3x3"));
        ASSERT_EQ(fields.size(), 9u);
        EXPECT_EQ(fields[0].name, "Xx");
        EXPECT_EQ(fields[0].offset, 0);
        EXPECT_NE(Orvo::SCRIPTOR::FindObjectFunction(made), nullptr);
        ASSERT_EQ(XJA_MATRIX_create(part, &kIdentity, &matrix), 0);
        EXPECT_EQ(Orvo::SCRIPTOR::FindClass("QVMatrixCollection"), made);

        // An offset collection's first call creates the offset class with its face
        // option, and the smart object's update option, before its own class; the
        // scalar class, which it does not depend on, stays uncreated.
        const auto created = [](const char* name) {
            return Orvo::SCRIPTOR::IsClassCreated(Orvo::SCRIPTOR::FindClass(name));
        };
        ASSERT_FALSE(created("OffsetCollection"));
        ASSERT_FALSE(created("Offset"));
        const Orvo::Math::Point3 origin{0, 0, 0};
        const Orvo::Math::Vector3 vector{1, 2, 3};
        tag_t offset = NULL_TAG;
        ASSERT_EQ(X0JA_OFFSET_COLLECTION_create_offset(part, &origin, &vector,
                                                       JA_SMART_OBJECT_update_option_WithinModeling, &offset),
                  0);
        for (const char* name : {"OffsetCollection", "Offset", "SmartObject", "BasePart"})
            EXPECT_TRUE(created(name)) << name;
        EXPECT_FALSE(created("Scalar"));
        using Members = std::vector<std::pair<std::string, int>>;
        EXPECT_EQ(Orvo::SCRIPTOR::EnumMembers(Orvo::SCRIPTOR::FindEnum("Offset.OnFaceOption")),
                  (Members{{"U", 0}, {"V", 1}, {"Section", 2}}));
        EXPECT_EQ(Orvo::SCRIPTOR::EnumMembers(Orvo::SCRIPTOR::FindEnum("SmartObject.UpdateOption")),
                  (Members{{"DontUpdate", 0}, {"WithinModeling", 1}, {"AfterModeling", 2}, {"AfterParentBody", 3}}));
        EXPECT_STREQ(Orvo::SCRIPTOR::SuperclassName(Orvo::SCRIPTOR::FindClass("Offset")), "SmartObject");
    });
}

// The unjournalled object runs the implementation and records nothing; the
// journalled object and the export record the call; all three give one code.
TEST_F(Protocol, ThreeWaysIntoOneImplementation) {
    auto* unjournalled = static_cast<Orvo::SCRIPTOR::QVMatrixCollection_Interface*>(
        ClassInitializer::GetUnjournalledInterface("QVMatrixCollection"));
    auto* journalled = static_cast<Orvo::SCRIPTOR::QVMatrixCollection_Interface*>(
        ClassInitializer::GetJournalledInterface("QVMatrixCollection"));
    ASSERT_NE(unjournalled, nullptr);
    ASSERT_NE(journalled, nullptr);
    EXPECT_EQ(unjournalled->GetInterfaceConstant(), 0xD0F91E99u);
    EXPECT_EQ(journalled->GetInterfaceConstant(), 0xD0F91E99u);
    EXPECT_EQ(journalled->GetEnumerateFunction(), &JAX_MATRIX_enumerate);
    tag_t m = NULL_TAG;
    std::string text = Journaled([&] { EXPECT_EQ(unjournalled->Create(part, &kScaled, &m), JA_ERR_NOT_ORTHONORMAL); });
    EXPECT_EQ(text, "FIGUR-JOURNAL 1\n");
    text = Journaled([&] {
        EXPECT_EQ(journalled->Create(part, &kScaled, &m), JA_ERR_NOT_ORTHONORMAL);
        EXPECT_EQ(XJA_MATRIX_create(part, &kScaled, &m), JA_ERR_NOT_ORTHONORMAL);
    });
    const std::string call =
        "call o1 QVMatrixCollection method Create\n"
        "  in element struct Matrix3x3 2 0 0 0 2 0 0 0 2\n"
        "  result matrix tag QVMatrix -\n"
        "end 3520002\n";
    EXPECT_EQ(text, "FIGUR-JOURNAL 1\npart o1\n" + call + call);
    EXPECT_EQ(MatrixCount(part), 0);
}

// Exceptions become result codes: the code, an additional report above 65, a
// handled mark; the failures the manager wants travel on and leave no call open.
TEST_F(Protocol, ExceptionsBecomeResultCodes) {
    // The print functions of the automatic tests convert the same way with the
    // mode 0, and never hand an exception back to the manager.
    const struct {
        int (*convert)(const std::exception&, const char*, int);
        int line, mode;
        std::vector<int> codes;
    } converters[] = {{JA__convert_exception, 12, 2, {60, 65, 66, 3520021}},
                      {JA__convert_exception_for_print, 14, 0, {65, 66, Orvo::Error::kInternalErrorCode}}};
    for (const auto& c : converters)
        for (int code : c.codes) {
            testsupport::LogCapture log;
            const Orvo::Error::Severe raised(code, "raised", "jax_test.cpp", 1);
            EXPECT_EQ(c.convert(raised, "ja_test_scriptor", c.line), code);
            EXPECT_TRUE(raised.IsHandled());
            EXPECT_EQ(raised.HandledMode(), c.mode);
            EXPECT_STREQ(raised.CatchFile(), "ja_test_scriptor");
            EXPECT_EQ(raised.CatchLine(), c.line);
            EXPECT_EQ(raised.CatchMode(), c.mode);
            EXPECT_EQ(!log.Text().empty(), code > 65) << code;
        }
    // An error raised without a code is a failure all the same.
    const Orvo::Error::Severe uncoded(0, "raised without a code", "jax_test.cpp", 1);
    EXPECT_EQ(JA__convert_exception(uncoded, "ja_test_scriptor", 12), JA_ENTRY_EXCEPTION);
    // A foreign exception is converted into an internal error, which the manager
    // wants to travel on: it is raised as the host's.
    EXPECT_EQ(testsupport::CodeOf([] { JA__convert_exception(std::logic_error("x"), "s", 1); }),
              Orvo::Error::kInternalErrorCode);
    SCRIPTOR_type_class_s* type = SCRIPTOR_lookup_or_create_class("QVMatrix");
    SCRIPTOR_start_call(type, "Element", nullptr);
    EXPECT_EQ(Orvo::SCRIPTOR::AskOpenCallDepth(), 1);
    const Orvo::Error::Severe internal(Orvo::Error::kInternalErrorCode, "impossible");
    EXPECT_THROW(JA__convert_exception(internal, "s", 1), Orvo::Error::Severe);
    EXPECT_EQ(Orvo::SCRIPTOR::AskOpenCallDepth(), 0);

    // A raised error of the implementation reaches the journal as its code.
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 2.0, 0);
    MTX3_s out;
    const std::string text = Journaled([&] { EXPECT_NE(XJA_MATRIX_get_element(scalar, &out), 0); });
    EXPECT_NE(text.find("ref o2 o1 \"SCALAR(1)\"\ncall o2 QVMatrix get Element\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("end 0\n"), std::string::npos) << text;
}

// Once every file is initialised, the types left as placeholders are exactly the
// host's application classes that this host does not stand in for, and every
// file a dependency names is registered: a misspelt or lost registration of any
// of the library's types or files shows up beside them.
TEST_F(Protocol, RegistrationLeavesNoMisspeltPlaceholder) {
    FileInitializer::InitializeAll();
    const std::vector<std::string> expected = {"class Annotations.Annotation",
                                               "class Assemblies.Component",
                                               "class Assemblies.Explosion",
                                               "class CAE.CAEFace",
                                               "class CartesianCoordinateSystem",
                                               "class CoordinateSystem",
                                               "class Features.Feature",
                                               "class Routing.ControlPoint",
                                               "class Routing.IRoutePosition",
                                               "class Routing.Port",
                                               "class ScCollector",
                                               "class Section",
                                               "class Sketch",
                                               "class View"};
    EXPECT_EQ(Orvo::SCRIPTOR::AskPlaceholders(), expected);
    EXPECT_EQ(Orvo::SCRIPTOR::AskMissingFiles(), std::vector<std::string>{});
}

TEST_F(Protocol, MathUtils) {
    MTX3_s out;
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&kIdentity, &out), 0);
    EXPECT_TRUE(MTX3_is_equal(&out, &kIdentity, 0.0));
    // Singular: two equal rows, a zero row.
    const MTX3_s equalRows = {{1, 2, 3, 1, 2, 3, 0, 0, 1}};
    const MTX3_s zeroRow = {{1, 0, 0, 0, 0, 0, 0, 0, 1}};
    out = kScaled;
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&equalRows, &out), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&zeroRow, &out), JA_ERR_GENERAL);
    EXPECT_TRUE(MTX3_is_equal(&out, &kScaled, 0.0));  // untouched
    // Singular by the absolute size of the determinant, whatever the shape:
    // 1e-4 times the identity (1e-12) is, and so is a determinant of exactly
    // 1e-10 (not above it); 1e-3 times the identity (1e-9) is not. Not
    // finite: refused as well.
    const MTX3_s small = {{1e-4, 0, 0, 0, 1e-4, 0, 0, 0, 1e-4}};
    const MTX3_s atBound = {{1e-10, 0, 0, 0, 1, 0, 0, 0, 1}};
    const MTX3_s infinite = {{1, 0, 0, 0, 1, 0, 0, 0, HUGE_VAL}};
    const MTX3_s infiniteDeterminant = {{HUGE_VAL, 0, 0, 0, 1, 0, 0, 0, 1}};
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&small, &out), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&atBound, &out), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&infinite, &out), JA_ERR_GENERAL);
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&infiniteDeterminant, &out), JA_ERR_GENERAL);
    EXPECT_TRUE(MTX3_is_equal(&out, &kScaled, 0.0));  // untouched
    const MTX3_s smallest = {{1e-3, 0, 0, 0, 1e-3, 0, 0, 0, 1e-3}};
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&smallest, &out), 0);
    EXPECT_TRUE(MTX3_is_equal(&out, &kIdentity, 1e-12));
    // The determinant is the full one, expanded along the first column: two equal
    // rows Y and Z are singular, a permutation is not (it is kept as it is), and a
    // determinant just above 1e-10 passes.
    const MTX3_s equalYZ = {{1, 0, 0, 0, 1, 1, 0, 1, 1}};
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&equalYZ, &out), JA_ERR_GENERAL);
    const MTX3_s permutation = {{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&permutation, &out), 0);
    EXPECT_TRUE(MTX3_is_equal(&out, &permutation, 1e-12));
    const MTX3_s justAbove = {{1e-5, 0, 0, 0, 1e-5, 0, 0, 0, 1.05}};
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&justAbove, &out), 0);
    EXPECT_TRUE(MTX3_is_equal(&out, &kIdentity, 1e-12));
    // The bound is on the determinant's magnitude: a left-handed matrix
    // (determinant -1) is not singular.
    const MTX3_s leftHanded = {{1, 0, 0, 0, 1, 0, 0, 0, -1}};
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&leftHanded, &out), 0);
    // Skewed rows: X kept, Y made perpendicular in the XY plane.
    const MTX3_s skew = {{2, 0, 0, 1, 1, 0, 0, 0, 3}};
    EXPECT_EQ(XJA_MATH_UTILS_orthonormalize(&skew, &out), 0);
    EXPECT_TRUE(MTX3_is_equal(&out, &kIdentity, 1e-12));

    const MTX3_s m = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const Orvo::Math::Vector3 x{1, 0, 0};
    Orvo::Math::Vector3 v;
    EXPECT_EQ(X1JA_MATH_UTILS_multiply_matrix_and_vector(&m, &x, &v), 0);
    EXPECT_EQ(v.x, 1);  // the first column: Xx, Yx, Zx
    EXPECT_EQ(v.y, 4);
    EXPECT_EQ(v.z, 7);
    const Orvo::Math::Point3 p{1, 1, 1};
    Orvo::Math::Point3 q;
    EXPECT_EQ(X2JA_MATH_UTILS_multiply_matrix_and_point(&m, &p, &q), 0);
    EXPECT_EQ(q.x, 6);
    EXPECT_EQ(q.y, 15);
    EXPECT_EQ(q.z, 24);
    const std::string text = Journaled([&] { X2JA_MATH_UTILS_multiply_matrix_and_point(&m, &p, &q); });
    EXPECT_NE(text.find("call implicit MathUtils method Multiply\n"), std::string::npos) << text;
}

TEST_F(Protocol, QVMatrixCreateAndFind) {
    tag_t made = NULL_TAG;
    EXPECT_EQ(XJA_MATRIX_create(part, &kIdentity, &made), 0);
    ASSERT_NE(made, NULL_TAG);
    MTX3_s element;
    EXPECT_EQ(XJA_MATRIX_get_element(made, &element), 0);
    EXPECT_TRUE(MTX3_is_equal(&element, &kIdentity, 0.0));

    struct Case {
        const char* sid;
        int code;
    };
    const Case cases[] = {
        {"1 0 0 0 1 0", 0},
        {"1 0 0 0 1 0.001", 0},
        {"1 0 0 0 1 0.01", JA_ERR_NOT_FOUND},
        {"1 0 0 0 1 0.00145", JA_ERR_NOT_FOUND},    // Y squared 1 + 2.1e-6: beyond 2e-6
        {"1 0 0 0.0000042 1 0", JA_ERR_NOT_FOUND},  // X.Y 4.2e-6: beyond 4e-6
        {"1 0 0 0.0000038 1 0", 0},
        {"1 0 0 -0.0000042 1 0", JA_ERR_NOT_FOUND},  // beyond on either side
        {"1 0 0 0.000004 1 0", 0},                   // X.Y exactly 4e-6: not above it
        {"1 0 0 1 1 0", JA_ERR_NOT_FOUND},
        {"1 0 0 0 1", JA_ERR_NOT_FOUND},
        {"", JA_ERR_NOT_FOUND},
        {"1.00001 0 0 0 1 0", JA_ERR_NOT_FOUND},
        {"0.99999 0 0 0 1 0", JA_ERR_NOT_FOUND},  // X short of unit as well as beyond
        {"1 0 0 0 0.999 0", JA_ERR_NOT_FOUND},    // and Y
        {"0 0 0 0 1 0", JA_ERR_NOT_FOUND},
    };
    for (const Case& c : cases) {
        tag_t found = 77;
        const TEXT_s sid{c.sid};
        EXPECT_EQ(XJA_MATRIX_find_object(part, &sid, &found), c.code) << c.sid;
        EXPECT_EQ(found == NULL_TAG, c.code != 0) << c.sid;
    }
    // Six numbers make a new matrix each time, never one the part has: the
    // identity's identifier makes another identity, and the corrected one a
    // matrix whose Y is unit.
    tag_t found = NULL_TAG;
    const TEXT_s identity{"1 0 0 0 1 0"};
    const int before = MatrixCount(part);
    EXPECT_EQ(XJA_MATRIX_find_object(part, &identity, &found), 0);
    EXPECT_NE(found, made);
    MATRIX_ask_matrix(found, &element);
    EXPECT_TRUE(MTX3_is_equal(&element, &kIdentity, 0.0));
    const TEXT_s tilted{"1 0 0 0 1 0.001"};
    tag_t first = NULL_TAG, second = NULL_TAG;
    XJA_MATRIX_find_object(part, &tilted, &first);
    XJA_MATRIX_find_object(part, &tilted, &second);
    EXPECT_NE(first, second);
    EXPECT_EQ(MatrixCount(part), before + 3);
    MATRIX_ask_matrix(first, &element);
    EXPECT_NEAR(element.m[4] * element.m[4] + element.m[5] * element.m[5], 1.0, 1e-15);  // Y made unit

    // Y loses its X component before it is made unit: the axes come out perpendicular.
    const TEXT_s slanted{"0 0 1 0 1 0.000003"};
    ASSERT_EQ(XJA_MATRIX_find_object(part, &slanted, &found), 0);
    MATRIX_ask_matrix(found, &element);
    EXPECT_NEAR(element.m[0] * element.m[3] + element.m[1] * element.m[4] + element.m[2] * element.m[5], 0.0, 1e-15);

    // "WCS" answers the part's work coordinate system's matrix, which every part has
    // (an identity of its own until set), and the one it is set to.
    const TEXT_s wcs{"WCS"};
    EXPECT_EQ(XJA_MATRIX_find_object(part, &wcs, &found), 0);
    EXPECT_EQ(found, WCS_ask_matrix_tag());
    EXPECT_NE(found, made);
    MTX3_s m;
    MATRIX_ask_matrix(found, &m);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], kIdentity.m[i]) << i;
    const double origin[3] = {0, 0, 0};
    WCS_set(origin, &kIdentity, made);
    EXPECT_EQ(XJA_MATRIX_find_object(part, &wcs, &found), 0);
    EXPECT_EQ(found, made);

    // In a part that is not the work part, "WCS" names that part's own work
    // coordinate system: a matrix of that part, not the work part's.
    const tag_t other = testsupport::NewPart("matrix_other");
    CONTEXT_set_work_part(part);
    tag_t otherWcs = NULL_TAG;
    EXPECT_EQ(XJA_MATRIX_find_object(other, &wcs, &otherWcs), 0);
    EXPECT_NE(otherWcs, NULL_TAG);
    EXPECT_NE(otherWcs, made);
    EXPECT_EQ(PART_ask_part_of_object(otherWcs), other);
    PART_close(other);
}

TEST_F(Protocol, SmartObjectMethods) {
    // A smart point on a line.
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const tag_t t = SCALAR_create_double(part, SO_update_within_modeling, 0.25, 0);
    const tag_t point = POINT_create_on_curve(part, SO_update_after_modeling, line, t, POINT_on_curve_parameter, false);
    JA_SMART_OBJECT_update_option option;
    EXPECT_EQ(XJA_SMART_OBJECT_get_update(point, &option), 0);
    EXPECT_EQ(option, JA_SMART_OBJECT_update_option_AfterModeling);
    JA_SMART_OBJECT_visibility_option visibility;
    EXPECT_EQ(XJA_SMART_OBJECT_get_visibility(point, &visibility), 0);
    EXPECT_EQ(visibility, JA_SMART_OBJECT_visibility_option_Visible);
    EXPECT_EQ(XJA_SMART_OBJECT_set_visibility(point, JA_SMART_OBJECT_visibility_option_Invisible), 0);
    EXPECT_EQ(SO_ask_visibility_option(point), 0);
    EXPECT_EQ(XJA_SMART_OBJECT_evaluate(point), 0);
    EXPECT_NEAR(testsupport::PositionOf(point).x, 2.5, 1e-9);

    // Seen in an assembly, the point is read, shown and evaluated as its prototype.
    const tag_t assembly = testsupport::NewPart("smart_object_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, point, 10);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_SMART_OBJECT_get_update(occurrence, &option), 0);
    EXPECT_EQ(option, JA_SMART_OBJECT_update_option_AfterModeling);
    EXPECT_EQ(XJA_SMART_OBJECT_get_visibility(occurrence, &visibility), 0);
    EXPECT_EQ(visibility, JA_SMART_OBJECT_visibility_option_Invisible);
    EXPECT_EQ(XJA_SMART_OBJECT_set_visibility(occurrence, JA_SMART_OBJECT_visibility_option_Visible), 0);
    EXPECT_EQ(SO_ask_visibility_option(point), 1);
    EXPECT_EQ(XJA_SMART_OBJECT_evaluate(occurrence), 0);
    PART_close(assembly);

    // A matrix is not displayed: under journal language 4 setting its visibility
    // changes nothing and succeeds; under others the smart-object call refuses it.
    // A displayed object's visibility is set under language 4 too.
    tag_t matrix = NULL_TAG;
    XJA_MATRIX_create(part, &kIdentity, &matrix);
    SCRIPTOR_set_automation_language(4);
    EXPECT_EQ(XJA_SMART_OBJECT_set_visibility(matrix, JA_SMART_OBJECT_visibility_option_Invisible), 0);
    EXPECT_EQ(XJA_SMART_OBJECT_set_visibility(point, JA_SMART_OBJECT_visibility_option_Invisible), 0);
    EXPECT_EQ(SO_ask_visibility_option(point), 0);
    SCRIPTOR_set_automation_language(0);
    EXPECT_NE(XJA_SMART_OBJECT_set_visibility(matrix, JA_SMART_OBJECT_visibility_option_Invisible), 0);

    // A plain entity has no definition to remove; a smart point made plain keeps
    // its position, and evaluating it then is refused with the host's code.
    EXPECT_EQ(XJA_SMART_OBJECT_remove_parameters(matrix), 0);
    EXPECT_EQ(XJA_SMART_OBJECT_remove_parameters(point), 0);
    EXPECT_EQ(SO_ask_parms(point), nullptr);
    EXPECT_NEAR(testsupport::PositionOf(point).x, 2.5, 1e-9);
    EXPECT_NE(XJA_SMART_OBJECT_evaluate(point), 0);
    // The definition of another point given to this one.
    const tag_t other = POINT_create_on_curve(part, SO_update_within_modeling, line, t, POINT_on_curve_parameter, true);
    EXPECT_EQ(XJA_SMART_OBJECT_replace_parameters(point, other), 0);
    EXPECT_NE(SO_ask_parms(point), nullptr);
    // Through occurrences the definitions removed and replaced are the
    // prototypes'.
    const tag_t donor = POINT_create_on_curve(part, SO_update_within_modeling, line, t, POINT_on_curve_parameter, true);
    const tag_t viewer = testsupport::NewPart("smart_object_definitions");
    const tag_t seen = testsupport::OccurrenceIn(viewer, part, point, 10);
    const tag_t otherSeen = testsupport::OccurrenceIn(viewer, part, donor, 10);
    ASSERT_NE(seen, NULL_TAG);
    ASSERT_NE(otherSeen, NULL_TAG);
    EXPECT_EQ(XJA_SMART_OBJECT_remove_parameters(seen), 0);
    EXPECT_EQ(SO_ask_parms(point), nullptr);
    EXPECT_EQ(XJA_SMART_OBJECT_replace_parameters(seen, otherSeen), 0);
    EXPECT_NE(SO_ask_parms(point), nullptr);
    PART_close(viewer);

    // Evaluating and setting the visibility ask for the update's protection
    // under their names, whether the part is fully loaded or not.
    const std::pair<std::function<int()>, std::string> protectedCalls[] = {
        {[&] { return XJA_SMART_OBJECT_evaluate(point); }, "JAX_SMART_OBJECT_evaluate"},
        {[&] { return XJA_SMART_OBJECT_set_visibility(point, JA_SMART_OBJECT_visibility_option_Visible); },
         "JAX_SMART_OBJECT_set_visibility"},
    };
    for (const auto& [call, name] : protectedCalls) {
        UPDATE_log_entity_changed(line);
        ASSERT_EQ(UPDATE_do_update(), 0);
        ASSERT_EQ(testsupport::UpdateProtectionName(), "none");
        EXPECT_EQ(call(), 0);
        EXPECT_EQ(testsupport::UpdateProtectionName(), name);
    }
}

// A creator's parent asks for the update's protection when the part of its
// prototype is not fully loaded, and the answer says whether it asked; the list
// form answers whether any of its objects asked, false for none.
TEST_F(Protocol, UpdateProtectionIsAskedForObjectsOfPartsNotFullyLoaded) {
    const tag_t here = SCALAR_create_double(part, SO_update_within_modeling, 1.0, 0);
    const tag_t other = testsupport::NewPart("protection_other");
    const tag_t whole = SCALAR_create_double(other, SO_update_within_modeling, 1.0, 0);
    const tag_t assembly = testsupport::NewPart("protection_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, here, 10);
    ASSERT_NE(occurrence, NULL_TAG);
    const char* const name = "JAX_TEST_create";
    const auto list = [&](std::vector<tag_t> tags) {
        return JAUTL_SMART_OBJECT_ensure_update_protected(name, static_cast<int>(tags.size()), tags.data());
    };
    const struct {
        const char* what;
        std::function<bool()> ask;
        bool asks;
    } rows[] = {
        {"the null tag", [&] { return JAUTL_SMART_OBJECT_ensure_update_protected(NULL_TAG, name); }, false},
        {"an object of a fully loaded part", [&] { return JAUTL_SMART_OBJECT_ensure_update_protected(whole, name); },
         false},
        {"an object of a partly loaded part", [&] { return JAUTL_SMART_OBJECT_ensure_update_protected(here, name); },
         true},
        {"its occurrence in a fully loaded assembly",
         [&] { return JAUTL_SMART_OBJECT_ensure_update_protected(occurrence, name); }, true},
        {"an empty list", [&] { return list({}); }, false},
        {"a list none of whose objects asks",
         [&] {
             return list({NULL_TAG, whole});
         },
         false},
        {"a list whose last object asks",
         [&] {
             return list({NULL_TAG, whole, here});
         },
         true},
    };
    for (const auto& row : rows) {
        // An update ends the protection that an earlier call asked for.
        UPDATE_log_entity_changed(here);
        ASSERT_EQ(UPDATE_do_update(), 0);
        ASSERT_EQ(testsupport::UpdateProtectionName(), "none");
        PART_set_partially_loaded(part, true);
        EXPECT_EQ(row.ask(), row.asks) << row.what;
        EXPECT_EQ(testsupport::UpdateProtectionName(), row.asks ? name : "none") << row.what;
        PART_set_partially_loaded(part, false);
    }
    PART_close(assembly);
    PART_close(other);
}

TEST_F(Protocol, ASessionReplayedIntoAFreshPartRecordsTheSameJournal) {
    const std::string original = Journaled([&] {
        tag_t m = NULL_TAG, found = NULL_TAG;
        MTX3_s element, ortho;
        XJA_MATRIX_create(part, &kIdentity, &m);
        XJA_MATRIX_get_element(m, &element);
        const TEXT_s sid{"0 1 0 -1 0 0"};
        XJA_MATRIX_find_object(part, &sid, &found);
        XJA_MATRIX_find_object(part, &sid, &found);
        XJA_MATH_UTILS_orthonormalize(&kScaled, &ortho);
        XJA_MATRIX_create(part, &kScaled, &m);
    });
    const tag_t fresh = testsupport::NewPart("protocol_fresh");
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine;
    EXPECT_EQ(replayed, original);
    EXPECT_EQ(MatrixCount(fresh), 3);  // the one created, and one made by each find
    PART_close(fresh);
}

}  // namespace
