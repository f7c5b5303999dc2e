// The automation classes of the rule-language test object in the older build's
// form: every method is journaled with its argument kinds, replays into a fresh
// part and records the same journal again; the print functions with and without
// the store's custom print; the guard of the exported entries.
//
// KQ_TEST_init registers once per process: the print test that needs the state
// before it runs in a process of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/ja_protocol.h"
#include "bedrock/memory.h"
#include "legacy/ja_kq_test.h"
#include "legacy/ja_kq_test_creator.h"
#include "legacy/ja_kq_test_nested_subobject.h"
#include "legacy/ja_kq_test_pointer.h"
#include "legacy/ja_kq_test_subobject.h"
#include "legacy/kq_test_store.h"
#include "scriptor/autotest.h"
#include "scriptor/call.h"
#include "scriptor/journal.h"
#include "scriptor/types.h"
#include "testsupport/curve_part.h"
#include "testsupport/fresh_process.h"
#include "testsupport/memory.h"
#include "testsupport/part.h"

namespace {

using namespace Orvo::SCRIPTOR;

class KqTestAutomation : public testsupport::LibraryPartTest {};

tag_t NewTestObject(tag_t part) {
    tag_t object = NULL_TAG;
    EXPECT_EQ(XJA_KQTEST_create_instance(part, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0, nullptr,
                                         nullptr, 0, nullptr, SCRIPTOR_int_variant(0), 0, nullptr, nullptr, 0, nullptr,
                                         &object),
              JA_ERR_GENERAL);  // a null point and pointer object are refused
    JA_KQTEST_ptr_obj_t holder = nullptr;
    EXPECT_EQ(XJA_KQTEST_create_ptr_obj(part, &holder), 0);
    const Orvo::Math::Point3 origin{0, 0, 0};
    const JA_KQTEST_struct_t structure{1, 0.5, SCRIPTOR_int_variant(0)};
    EXPECT_EQ(
        XJA_KQTEST_create_instance(part, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0, &origin, holder,
                                   0, nullptr, SCRIPTOR_int_variant(0), 0, nullptr, &structure, 0, nullptr, &object),
        0);
    EXPECT_EQ(XJA_KQTEST_POINTER_dispose(holder), 0);
    return object;
}

TEST_F(KqTestAutomation, TheGeneratedPrintGivesWayToTheStoreOnceTheModuleIsInitialised) {
    testsupport::ExpectInFreshProcess([&] {
        const tag_t object = NewTestObject(part);
        // The host has the automation files of the classes it prints initialised.
        FileInitializer::Initialize("KqTestSubobject");
        FileInitializer::Initialize("Line");
        const Orvo::Math::Point3 point{1.5, -2, 0.25};
        ASSERT_EQ(XJA_KQTEST_set_point_param(object, &point), 0);
        Autotest::TakeOutput();
        {
            testsupport::HostMemoryBalance balance;  // the copies the getters hand out are freed
            Autotest::PrintObject(object, "KqTest", "t");
        }
        const std::string before = Autotest::TakeOutput();
        // Every generated getter in its order, each with its value's name, then the
        // getters of "Line", which fail on a test object with their error codes.
        EXPECT_EQ(before, "t " + std::to_string(object) +
                              " {\n"
                              "  GetIntegerParam: i1 = 0\n"
                              "  GetTextStringParam: text = \"\"\n"
                              "  GetStringParam: string = \"\"\n"
                              "  GetPointParam: Point3d { X = 1.5 Y = -2 Z = 0.25 }\n"
                              "  GetVariantParam: variant = 0\n"
                              "  GetStructParam: StructT { IntElem = 1 DoubleElem = 0.5 VariantElem = 0 }\n"
                              "  GetPtrObj: new_obj = KqTestPointer\n"
                              "  GetStartPoint: error 2500003\n"
                              "  GetEndPoint: error 2500003\n"
                              "}\n");
        // The generated getters, each between its method lines (then the print of
        // the superclass "Line").
        EXPECT_NE(before.find("  GetIntegerParam: i1 = 0\n"), std::string::npos) << before;
        EXPECT_NE(before.find("  GetStructParam: StructT { IntElem = 1 DoubleElem = 0.5 VariantElem = 0 }\n"),
                  std::string::npos)
            << before;
        EXPECT_NE(before.find("  GetPtrObj: new_obj = KqTestPointer\n"), std::string::npos) << before;
        EXPECT_EQ(before.find("static_integer"), std::string::npos) << before;
        // "Line" prints its getters, which fail on a test object: their error codes.
        EXPECT_NE(before.find("GetStartPoint: error "), std::string::npos) << before;
        EXPECT_NE(before.find("GetEndPoint: error "), std::string::npos) << before;

        KQ_TEST_init();
        Autotest::PrintObject(object, "KqTest", "t");
        const std::string after = Autotest::TakeOutput();
        EXPECT_NE(after.find("  static_integer = 0\n"), std::string::npos) << after;
        EXPECT_EQ(after.find("GetIntegerParam"), std::string::npos) << after;
        EXPECT_EQ(after.find("GetStartPoint"), std::string::npos) << after;

        // The pointer class prints by its object, without an address; the sub-object
        // class prints the null tag its "Inner" gives.
        JA_KQTEST_ptr_obj_t pointer = nullptr;
        ASSERT_EQ(XJA_KQTEST_create_ptr_obj(part, &pointer), 0);
        PrintFunction("KqTestPointer")(pointer, "p", 0);
        EXPECT_EQ(Autotest::TakeOutput(), "p KqTestPointer {\n  GetIntValue: intVal = 1\n} (ptr)\n");
        EXPECT_EQ(XJA_KQTEST_POINTER_dispose(pointer), 0);
        Autotest::PrintObject(object, "KqTestSubobject", "s");
        EXPECT_NE(Autotest::TakeOutput().find("  GetInner: inner = 0\n"), std::string::npos);
        // The nested sub-object prints its double; the creator has only the
        // properties of "Object", none.
        FileInitializer::Initialize("KqTestNestedSubobject");
        ASSERT_EQ(XJA_KQTEST_NESTED_SUBOBJECT_set_double_subparam(object, 0.75), 0);
        Autotest::PrintObject(object, "KqTestNestedSubobject", "n");
        EXPECT_EQ(Autotest::TakeOutput(), "n " + std::to_string(object) + " {\n  GetDoubleSubparam: i1 = 0.75\n}\n");
        FileInitializer::Initialize("KqTestCreator");
        Autotest::PrintObject(part, "KqTestCreator", "c");
        EXPECT_EQ(Autotest::TakeOutput(), "c " + std::to_string(part) + " {\n}\n");
    });
}

// Every method of the five classes once, the "KqTest" methods with values of
// every kind (a tag among the variants), pointer objects made, copied, handed
// out and disposed of.
void RecordEveryMethod(tag_t part) {
    JA_KQTEST_ptr_obj_t p1 = nullptr, p2 = nullptr;
    ASSERT_EQ(XJA_KQTEST_create_ptr_obj(part, &p1), 0);
    ASSERT_EQ(XJA_KQTEST_create_ptr_obj(part, &p2), 0);
    const char* const values[] = {"a", "b c"};
    EXPECT_EQ(XJA_KQTEST_POINTER_set_values(p1, 3, "three"), 0);
    EXPECT_EQ(XJA_KQTEST_POINTER_set_int_value(p2, 12), 0);
    EXPECT_EQ(XJA_KQTEST_POINTER_set_string_values(p2, 2, values), 0);

    const int ints[] = {4, -5, 6};
    const TEXT_s text{
        "Gr\xC3\xB6\xC3\x9F"
        "e"},
        t2{"zwei"};
    const TEXT_s* const texts[] = {&text, &t2};
    const char* const strings[] = {"one", "two"};
    const Orvo::Math::Point3 point{1, 2, 3.5};
    const JA_KQTEST_ptr_obj_t ptrs[] = {p1, p2};
    const SCRIPTOR_variant_s variants[] = {SCRIPTOR_int_variant(8), SCRIPTOR_double_variant(-0.25)};
    const JA_KQTEST_struct_t structure{11, 1.5, SCRIPTOR_int_variant(12)};
    const JA_KQTEST_struct_t structs[] = {{1, 2.5, SCRIPTOR_double_variant(3)}, {4, 5.5, SCRIPTOR_int_variant(6)}};
    tag_t object = NULL_TAG;
    ASSERT_EQ(
        XJA_KQTEST_create_instance(part, 3, 3, ints, &text, 2, texts, "str", 2, strings, 21, 22, &point, p1, 2, ptrs,
                                   SCRIPTOR_double_variant(0.125), 2, variants, &structure, 2, structs, &object),
        0);

    int n = 0, i1 = 0, i2 = 0;
    EXPECT_EQ(XJA_KQTEST_set_integer_param(object, 9), 0);
    EXPECT_EQ(XJA_KQTEST_get_integer_param(object, &i1), 0);
    EXPECT_EQ(i1, 9);
    EXPECT_EQ(XJA_KQTEST_set_integer_array(object, 2, ints), 0);
    int* gotInts = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_integer_array(object, &n, &gotInts), 0);
    EXPECT_EQ(testsupport::TakeHostArray(gotInts, n), (std::vector<int>{4, -5}));
    EXPECT_EQ(XJA_KQTEST_set_text_string_param(object, &t2), 0);
    TEXT_s* gotText = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_text_string_param(object, &gotText), 0);
    SM_free(gotText);
    EXPECT_EQ(XJA_KQTEST_set_text_string_array(object, 1, texts), 0);
    TEXT_s** gotTexts = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_text_string_array(object, &n, &gotTexts), 0);
    for (TEXT_s* t : testsupport::TakeHostArray(gotTexts, n)) SM_free(t);
    EXPECT_EQ(XJA_KQTEST_set_string_param(object, "s \"q\""), 0);
    char* gotString = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_string_param(object, &gotString), 0);
    SM_free(gotString);
    EXPECT_EQ(XJA_KQTEST_set_string_array(object, 1, strings), 0);
    char** gotStrings = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_string_array(object, &n, &gotStrings), 0);
    for (char* s : testsupport::TakeHostArray(gotStrings, n)) SM_free(s);
    const Orvo::Math::Point3 moved{-1, 0, 1e-3};
    EXPECT_EQ(XJA_KQTEST_set_point_param(object, &moved), 0);
    Orvo::Math::Point3 gotPoint{};
    EXPECT_EQ(XJA_KQTEST_get_point_param(object, &gotPoint), 0);
    SCRIPTOR_variant_s tagVariant;
    SCRIPTOR_init_variant(&tagVariant);
    tagVariant.kind = SCRIPTOR_VARIANT_TAG;
    tagVariant.value.tag = object;
    EXPECT_EQ(XJA_KQTEST_set_variant_param(object, tagVariant), 0);
    SCRIPTOR_variant_s gotVariant;
    EXPECT_EQ(XJA_KQTEST_get_variant_param(object, &gotVariant), 0);
    EXPECT_EQ(gotVariant.value.tag, object);
    EXPECT_EQ(XJA_KQTEST_set_variant_array(object, 1, &tagVariant), 0);
    SCRIPTOR_variant_s* gotVariants = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_variant_array(object, &n, &gotVariants), 0);
    SM_free(gotVariants);
    const JA_KQTEST_struct_t tagStruct{7, -0.5, tagVariant};
    EXPECT_EQ(XJA_KQTEST_set_struct_param(object, &tagStruct), 0);
    JA_KQTEST_struct_t gotStruct{};
    EXPECT_EQ(XJA_KQTEST_get_struct_param(object, &gotStruct), 0);
    EXPECT_EQ(XJA_KQTEST_set_struct_array(object, 1, &tagStruct), 0);
    JA_KQTEST_struct_t* gotStructs = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_struct_array(object, &n, &gotStructs), 0);
    SM_free(gotStructs);
    EXPECT_EQ(XJA_KQTEST_set_ptr_obj(object, p2), 0);
    JA_KQTEST_ptr_obj_t stored = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_ptr_obj(object, &stored), 0);
    EXPECT_EQ(XJA_KQTEST_set_ptr_objects(object, 1, &p1), 0);
    JA_KQTEST_ptr_obj_t* copies = nullptr;
    EXPECT_EQ(XJA_KQTEST_get_ptr_objects(object, &n, &copies), 0);
    for (JA_KQTEST_ptr_obj_t copy : testsupport::TakeHostArray(copies, n))
        EXPECT_EQ(XJA_KQTEST_POINTER_dispose(copy), 0);
    EXPECT_EQ(XJA_KQTEST_set_two_integers(object, 31, 32), 0);
    EXPECT_EQ(XJA_KQTEST_get_two_integers(object, &i1, &i2), 0);
    EXPECT_EQ(i2, 32);

    double subparam = 0;
    EXPECT_EQ(XJA_KQTEST_NESTED_SUBOBJECT_set_double_subparam(object, 0.75), 0);
    EXPECT_EQ(XJA_KQTEST_NESTED_SUBOBJECT_get_double_subparam(object, &subparam), 0);
    tag_t inner = 1;
    EXPECT_EQ(XJA_KQTEST_SUBOBJECT_get_inner(object, &inner), 0);
    EXPECT_EQ(inner, NULL_TAG);

    char* theString = nullptr;
    EXPECT_EQ(XJA_KQTEST_POINTER_get_values(p1, &i1, &theString), 0);
    EXPECT_STREQ(theString, "three");
    SM_free(theString);
    EXPECT_EQ(XJA_KQTEST_POINTER_get_int_value(stored, &i1), 0);
    EXPECT_EQ(i1, 12);  // the stored object took p2's values
    EXPECT_EQ(XJA_KQTEST_POINTER_get_string_values(stored, &n, &gotStrings), 0);
    for (char* s : testsupport::TakeHostArray(gotStrings, n)) SM_free(s);
    // Disposing of the stored object leaves it in the store; the next read hands
    // it out again, as an object the journal has not seen.
    EXPECT_EQ(XJA_KQTEST_POINTER_dispose(stored), 0);
    EXPECT_EQ(XJA_KQTEST_get_ptr_obj(object, &stored), 0);
    EXPECT_EQ(XJA_KQTEST_POINTER_get_int_value(stored, &i1), 0);
    EXPECT_EQ(i1, 12);
    EXPECT_EQ(XJA_KQTEST_POINTER_dispose(p1), 0);
    EXPECT_EQ(XJA_KQTEST_POINTER_dispose(p2), 0);
}

TEST_F(KqTestAutomation, EveryMethodReplaysIntoAFreshPartAndRecordsTheSameJournal) {
    KQ_TEST_init();
    StartMemoryJournal();
    RecordEveryMethod(part);
    StopJournal();
    const std::string recorded = AskJournal()->Text();
    // Each "KqTest" method is there with the journal names of its arguments.
    for (const char* line :
         {"call o4 KqTest get IntegerParam\n", "call o4 KqTest method GetIntegerArray\n",
          "call o4 KqTest method SetTextStringArray\n  in textStringArray utf8s 1",
          "call o4 KqTest method GetVariantArray\n  result variants variants 1 tag o4\n",
          "call o4 KqTest method SetVariantArray\n  in variant variants 1 tag o4\n",
          "call o4 KqTest set StructParam\n  in structure struct KqTest.StructT 7 -0.5 tag o4\n",
          "call o4 KqTest method GetStructArray\n  result structure structs KqTest.StructT 1 7 -0.5 tag o4\n",
          "call o4 KqTest get PtrObj\n  result newObj ptr KqTestPointer o5\n",
          "call o4 KqTest method GetTwoIntegers\n  out integer1 int 31\n  out integer2 int 32\n",
          "call o4 KqTestNestedSubobject set DoubleSubparam\n  in i1 double 0 0.75\n",
          "call o4 KqTestSubobject get Inner\n  result inner tag KqTestNestedSubobject null\n",
          "call o2 KqTestPointer method SetValues\n", "call o5 KqTestPointer method Dispose\n  destroys o5\nend 0\n",
          "call o4 KqTest get PtrObj\n  result newObj ptr KqTestPointer o7\n"})
        EXPECT_NE(recorded.find(line), std::string::npos) << line << "\n" << recorded;

    testsupport::ScratchPart fresh("kq_test_replay");
    const Journal journal = Journal::Parse(recorded, "kq");
    ReplayOptions options;
    options.onCall = [](const ReplayedCall& r, std::size_t, std::size_t) {
        EXPECT_TRUE(r.notes.empty()) << r.call->name << ": " << r.notes.front();
    };
    StartMemoryJournal();
    const ReplayResult result = Replay(journal, fresh.Tag(), options);
    StopJournal();
    EXPECT_TRUE(result.ok) << result.failedLine << ": " << result.failure;
    EXPECT_EQ(AskJournal()->Text(), recorded);
}

TEST_F(KqTestAutomation, AnExceptionThatReachesAnEntryReturns65) {
    const int ints[] = {1, 2, 3};
    ASSERT_EQ(XJA_KQTEST_set_integer_array(part, 3, ints), 0);
    int n = 0;
    int* values = nullptr;
    // Memory runs out in the implementation: the manager wants that failure to
    // travel on past the wrapper, and the entry's guard turns it into 65.
    SM_set_limit(1);
    const int code = XJA_KQTEST_get_integer_array(part, &n, &values);
    SM_set_limit(0);
    EXPECT_EQ(code, JA_ENTRY_EXCEPTION);
    EXPECT_EQ(AskOpenCallDepth(), 0);
    EXPECT_EQ(XJA_KQTEST_get_integer_array(part, &n, &values), 0);
    EXPECT_EQ(testsupport::TakeHostArray(values, n), (std::vector<int>{1, 2, 3}));

    // The same guard at the entries of the creator and of the pointer object.
    JA_KQTEST_ptr_obj_t pointer = nullptr;
    ASSERT_EQ(XJA_KQTEST_create_ptr_obj(part, &pointer), 0);
    const char* const strings[] = {"a", "b"};
    ASSERT_EQ(XJA_KQTEST_POINTER_set_string_values(pointer, 2, strings), 0);
    char** got = nullptr;
    char* string = nullptr;
    JA_KQTEST_ptr_obj_t made = nullptr;
    const Orvo::Math::Point3 origin{0, 0, 0};
    const JA_KQTEST_struct_t structure{1, 0.5, SCRIPTOR_int_variant(0)};
    tag_t object = NULL_TAG;
    SM_set_limit(1);
    const int codes[] = {
        XJA_KQTEST_create_ptr_obj(part, &made),
        XJA_KQTEST_create_instance(part, 0, 3, ints, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0, &origin, pointer,
                                   0, nullptr, SCRIPTOR_int_variant(0), 0, nullptr, &structure, 0, nullptr, &object),
        XJA_KQTEST_POINTER_get_string_values(pointer, &n, &got),
        XJA_KQTEST_POINTER_set_string_values(pointer, 2, strings),
        XJA_KQTEST_POINTER_set_values(pointer, 1, "one"),
        XJA_KQTEST_POINTER_get_values(pointer, &n, &string)};
    SM_set_limit(0);
    for (const int c : codes) EXPECT_EQ(c, JA_ENTRY_EXCEPTION);
    EXPECT_EQ(AskOpenCallDepth(), 0);
    EXPECT_EQ(XJA_KQTEST_POINTER_dispose(pointer), 0);
}

// The file registered as "KqTest" prepares its class when initialised by name (as
// the creator's file and a replay do), whether or not a wrapper ran it before; a
// second initialisation keeps it.
TEST_F(KqTestAutomation, InitialisingTheKqTestFileByNameMakesItsClass) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        FileInitializer::Initialize("KqTest");
        const SCRIPTOR_type_class_s* type = FindClass("KqTest");
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(IsClassCreated(type));
        EXPECT_STREQ(SuperclassName(type), "Line");
    }
}

}  // namespace
