// The rule-language test object's store: first reads that supply defaults, the
// copies handed out and kept, pointer objects and their disposal, the creator,
// the module initialiser and the refusals that leave the store as it was.
//
// The store is one per process and is never reset: the test of its first reads
// runs in a process of its own; the others hold whatever order they run in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "automation/ja_protocol.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/part.h"
#include "legacy/kq_test_store.h"
#include "rulelink/kq_test.h"
#include "scriptor/autotest.h"
#include "scriptor/custom_print.h"
#include "scriptor/ownership.h"
#include "testsupport/curve_part.h"
#include "testsupport/fresh_process.h"
#include "testsupport/log.h"
#include "testsupport/memory.h"
#include "testsupport/part.h"

namespace {

using Orvo::Math::Point3;

constexpr tag_t kAnyObject = 0;  // the store ignores the object it is called on

std::string PrintedStore() {
    Orvo::SCRIPTOR::Autotest::TakeOutput();
    KQ_TEST_custom_print(nullptr, nullptr, 0);
    return Orvo::SCRIPTOR::Autotest::TakeOutput();
}

// What the store holds: its print and the values the print leaves out.
std::string StoreState() {
    std::string state = PrintedStore();
    char* string = nullptr;
    JAX_KQTEST_get_string_param(kAnyObject, &string);
    state += std::string("string = ") + string + "\n";
    SM_free(string);
    JA_KQTEST_ptr_obj_t stored = nullptr;
    JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
    state += "ptr = " + std::to_string(stored->theInteger) + " " + stored->theString + " " +
             std::to_string(stored->IntValue) + " " + std::to_string(stored->numStringValues) + "\n";
    return state;
}

void FreePtrObjects(int count, JA_KQTEST_ptr_obj_t* objects) {
    for (int i = 0; i < count; ++i) JAX_KQTEST_POINTER_dispose(objects[i]);
    SM_free(objects);
}

class KqTestStore : public testsupport::LibraryPartTest {};

// The store's first reads in a process: the checks run in a process of their
// own, in which nothing has read or written the store yet.
TEST_F(KqTestStore, FirstReadsSupplyDefaultsThatThePrintShowsOnlyAfterwards) {
    testsupport::ExpectInFreshProcess([&] {
        const std::string before = PrintedStore();
        EXPECT_EQ(before.find("static_point"), std::string::npos) << before;
        EXPECT_NE(before.find("static_ptr_objects_array_len = 0\n"), std::string::npos) << before;

        SCRIPTOR_variant_s variant;
        ASSERT_EQ(JAX_KQTEST_get_variant_param(kAnyObject, &variant), 0);
        EXPECT_EQ(variant.kind, SCRIPTOR_VARIANT_INT);
        EXPECT_EQ(variant.value.integer, 42);

        JA_KQTEST_struct_t structure;
        ASSERT_EQ(JAX_KQTEST_get_struct_param(kAnyObject, &structure), 0);
        EXPECT_EQ(structure.IntElem, 1);
        EXPECT_EQ(structure.DoubleElem, 0.5);
        EXPECT_EQ(structure.VariantElem.kind, SCRIPTOR_VARIANT_EMPTY);

        Point3 point{7, 7, 7};
        ASSERT_EQ(JAX_KQTEST_get_point_param(kAnyObject, &point), 0);
        EXPECT_EQ(point.x, 0.0);
        EXPECT_EQ(point.y, 0.0);
        EXPECT_EQ(point.z, 0.0);

        // The print order depends on these reads: the defaults appear now.
        const std::string after = PrintedStore();
        EXPECT_NE(after.find("static_point = (0.000000, 0.000000, 0.000000)\n"), std::string::npos) << after;
        EXPECT_NE(after.find("static_variant = 42\n"), std::string::npos) << after;
        EXPECT_NE(after.find("static_struct = {1, 0.500000, empty}\n"), std::string::npos) << after;
        EXPECT_EQ(before.find("static_variant = 42"), std::string::npos) << before;

        // The first read of "PtrObj" makes the stored pointer object, a new one.
        JA_KQTEST_ptr_obj_t stored = nullptr;
        ASSERT_EQ(JAX_KQTEST_get_ptr_obj(kAnyObject, &stored), 0);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->theInteger, 0);
        EXPECT_EQ(stored->IntValue, 1);
        EXPECT_STREQ(stored->theString, "the string that goes with the paired_int");

        // The first read of the pointer objects makes three; the answers are copies.
        int count = 0;
        JA_KQTEST_ptr_obj_t* objects = nullptr;
        ASSERT_EQ(JAX_KQTEST_get_ptr_objects(kAnyObject, &count, &objects), 0);
        ASSERT_EQ(count, 3);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(objects[i]->IntValue, i);
            EXPECT_EQ(objects[i]->theInteger, 0);
            EXPECT_STREQ(objects[i]->theString, "the string that goes with the paired_int");
            JAX_KQTEST_POINTER_set_int_value(objects[i], 100 + i);
        }
        FreePtrObjects(count, objects);
        testsupport::HostMemoryBalance balance;  // copies handed out are freed by their disposal
        ASSERT_EQ(JAX_KQTEST_get_ptr_objects(kAnyObject, &count, &objects), 0);
        for (int i = 0; i < count; ++i) EXPECT_EQ(objects[i]->IntValue, i) << "a changed copy reached the store";
        FreePtrObjects(count, objects);
    });
}

// Values set before any read in a process are the ones read: the first read
// supplies its defaults only to a store that holds no value.
TEST_F(KqTestStore, ValuesSetBeforeAnyReadAreTheOnesRead) {
    testsupport::ExpectInFreshProcess([&] {
        ASSERT_EQ(JAX_KQTEST_set_variant_param(kAnyObject, SCRIPTOR_double_variant(2.5)), 0);
        const JA_KQTEST_struct_t given{7, 0.125, SCRIPTOR_int_variant(9)};
        ASSERT_EQ(JAX_KQTEST_set_struct_param(kAnyObject, &given), 0);
        const Point3 at{1, -2, 3};
        ASSERT_EQ(JAX_KQTEST_set_point_param(kAnyObject, &at), 0);

        SCRIPTOR_variant_s variant;
        ASSERT_EQ(JAX_KQTEST_get_variant_param(kAnyObject, &variant), 0);
        EXPECT_EQ(variant.kind, SCRIPTOR_VARIANT_DOUBLE);
        EXPECT_EQ(variant.value.real, 2.5);
        JA_KQTEST_struct_t structure{};
        ASSERT_EQ(JAX_KQTEST_get_struct_param(kAnyObject, &structure), 0);
        EXPECT_EQ(structure.IntElem, 7);
        EXPECT_EQ(structure.DoubleElem, 0.125);
        EXPECT_EQ(structure.VariantElem.kind, SCRIPTOR_VARIANT_INT);
        EXPECT_EQ(structure.VariantElem.value.integer, 9);
        Point3 point{};
        ASSERT_EQ(JAX_KQTEST_get_point_param(kAnyObject, &point), 0);
        EXPECT_EQ(point.x, 1.0);
        EXPECT_EQ(point.y, -2.0);
        EXPECT_EQ(point.z, 3.0);
    });
}

TEST_F(KqTestStore, ThePointerObjectIsKeptAsACopyOfWhatWasSetAndSurvivesItsDisposal) {
    JA_KQTEST_ptr_obj_t given = nullptr;
    ASSERT_EQ(JAX_KQTEST_create_ptr_obj(&given), 0);
    const char* values[] = {"a", "b"};
    JAX_KQTEST_POINTER_set_values(given, 5, "five");
    JAX_KQTEST_POINTER_set_int_value(given, 9);
    JAX_KQTEST_POINTER_set_string_values(given, 2, values);
    ASSERT_EQ(JAX_KQTEST_set_ptr_obj(kAnyObject, given), 0);

    // Later changes of the given object do not reach the store. A null string is
    // stored as empty.
    JAX_KQTEST_POINTER_set_values(given, 6, nullptr);
    EXPECT_STREQ(given->theString, "");
    JAX_KQTEST_POINTER_dispose(given);

    JA_KQTEST_ptr_obj_t stored = nullptr;
    ASSERT_EQ(JAX_KQTEST_get_ptr_obj(kAnyObject, &stored), 0);
    ASSERT_NE(stored, given);
    JAX_KQTEST_POINTER_dispose(stored);  // the stored object itself: left intact
    JA_KQTEST_ptr_obj_t again = nullptr;
    JAX_KQTEST_get_ptr_obj(kAnyObject, &again);
    EXPECT_EQ(again, stored);
    int theInteger = 0;
    char* theString = nullptr;
    ASSERT_EQ(JAX_KQTEST_POINTER_get_values(again, &theInteger, &theString), 0);
    EXPECT_EQ(theInteger, 5);
    EXPECT_STREQ(theString, "five");
    SM_free(theString);
    int count = 0;
    char** strings = nullptr;
    JAX_KQTEST_POINTER_get_string_values(again, &count, &strings);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(strings[1], "b");
    for (int i = 0; i < count; ++i) SM_free(strings[i]);
    SM_free(strings);
    int intValue = 0;
    JAX_KQTEST_POINTER_get_int_value(again, &intValue);
    EXPECT_EQ(intValue, 9);
}

TEST_F(KqTestStore, SettersFreeWhatTheyReplace) {
    JA_KQTEST_ptr_obj_t given = nullptr;
    JAX_KQTEST_create_ptr_obj(&given);
    const char* values[] = {"x", "y", "z"};
    JAX_KQTEST_POINTER_set_string_values(given, 3, values);
    JA_KQTEST_ptr_obj_t two[] = {given, given};
    const char* strings[] = {"s1", "s2"};
    const TEXT_s t1{"t1"}, t2{"t2"};
    const TEXT_s* texts[] = {&t1, &t2};
    const int ints[] = {1, 2, 3};
    const SCRIPTOR_variant_s variants[] = {SCRIPTOR_int_variant(1), SCRIPTOR_double_variant(2.5)};
    const JA_KQTEST_struct_t structs[] = {{3, 0.25, SCRIPTOR_int_variant(4)}};
    const Point3 point{1, 2, 3};
    auto setAll = [&] {
        JAX_KQTEST_set_point_param(kAnyObject, &point);
        JAX_KQTEST_set_ptr_obj(kAnyObject, given);
        JAX_KQTEST_set_ptr_objects(kAnyObject, 2, two);
        JAX_KQTEST_set_string_param(kAnyObject, "single");
        JAX_KQTEST_set_string_array(kAnyObject, 2, strings);
        JAX_KQTEST_set_text_string_param(kAnyObject, &t1);
        JAX_KQTEST_set_text_string_array(kAnyObject, 2, texts);
        JAX_KQTEST_set_integer_array(kAnyObject, 3, ints);
        JAX_KQTEST_set_variant_array(kAnyObject, 2, variants);
        JAX_KQTEST_set_struct_array(kAnyObject, 1, structs);
        JAX_KQTEST_set_variant_param(kAnyObject, variants[1]);
        JAX_KQTEST_POINTER_set_values(given, 1, "again");
    };
    setAll();
    {
        testsupport::HostMemoryBalance balance;  // the same values again take no more memory
        setAll();
        setAll();
    }
    JAX_KQTEST_POINTER_dispose(given);

    const std::string printed = PrintedStore();
    for (const char* line :
         {"static_ptr_objects_array_len = 2\n", "static_num_strings = 2\n", "static_strings[1] = s2\n",
          "static_text_string = t1\n", "static_text_strings[1] = t2\n", "static_integers[2] = 3\n",
          "static_variant_array[1] = 2.5\n", "static_struct_array[0] = {3, 0.250000, 4}\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
}

TEST_F(KqTestStore, CreateInstanceStoresEveryValueAndBecomesTheCurrentObject) {
    JAX_KQTEST_NESTED_SUBOBJECT_set_double_subparam(kAnyObject, 2.75);
    JA_KQTEST_ptr_obj_t ptrObj = nullptr;
    JAX_KQTEST_create_ptr_obj(&ptrObj);
    JAX_KQTEST_POINTER_set_int_value(ptrObj, 77);
    JA_KQTEST_ptr_obj_t ptrObjects[] = {ptrObj};
    const int ints[] = {4, 5};
    const TEXT_s text{"Größe"};
    const TEXT_s* texts[] = {&text};
    const char* strings[] = {"one"};
    const Point3 point{1, 2, 3};
    const SCRIPTOR_variant_s variants[] = {SCRIPTOR_int_variant(8)};
    const JA_KQTEST_struct_t structure{11, 1.5, SCRIPTOR_int_variant(12)};
    tag_t instance = NULL_TAG;
    ASSERT_EQ(JAX_KQTEST_create_instance(part, 3, 2, ints, &text, 1, texts, "str", 1, strings, 21, 22, &point, ptrObj,
                                         1, ptrObjects, SCRIPTOR_double_variant(0.125), 1, variants, &structure, 1,
                                         &structure, &instance),
              0);
    JAX_KQTEST_POINTER_dispose(ptrObj);
    ASSERT_NE(instance, NULL_TAG);
    EXPECT_EQ(KQ_TEST_get_object(), instance);
    EXPECT_EQ(TAG_ask_pointer_of_tag(instance)->GetClassId(), Orvo::KQ_TEST::ThisClassId);
    EXPECT_EQ(PART_ask_part_of_object_p(TAG_ask_pointer_of_tag(instance)), part);

    // Read through another object: one store.
    const tag_t other = part;
    int value = 0, second = 0;
    JAX_KQTEST_get_integer_param(other, &value);
    EXPECT_EQ(value, 3);
    JAX_KQTEST_get_two_integers(other, &value, &second);
    EXPECT_EQ(value, 21);
    EXPECT_EQ(second, 22);
    double subparam = 0;
    JAX_KQTEST_NESTED_SUBOBJECT_get_double_subparam(other, &subparam);
    EXPECT_EQ(subparam, 2.75) << "the creator has no sub-parameter and keeps it";
    TEXT_s* textOut = nullptr;
    JAX_KQTEST_get_text_string_param(other, &textOut);
    EXPECT_STREQ(textOut->utf8, "Größe");
    SM_free(textOut);
    JA_KQTEST_struct_t structOut;
    JAX_KQTEST_get_struct_param(other, &structOut);
    EXPECT_EQ(structOut.IntElem, 11);
    EXPECT_EQ(structOut.VariantElem.value.integer, 12);
    SCRIPTOR_variant_s variantOut;
    JAX_KQTEST_get_variant_param(other, &variantOut);
    EXPECT_EQ(variantOut.kind, SCRIPTOR_VARIANT_DOUBLE);
    EXPECT_EQ(variantOut.value.real, 0.125);
    int count = 0;
    char* stringOut = nullptr;
    JAX_KQTEST_get_string_param(other, &stringOut);
    EXPECT_STREQ(stringOut, "str");
    SM_free(stringOut);
    JA_KQTEST_struct_t* structsOut = nullptr;
    ASSERT_EQ(JAX_KQTEST_get_struct_array(other, &count, &structsOut), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(structsOut[0].IntElem, 11);
    EXPECT_EQ(structsOut[0].DoubleElem, 1.5);
    SM_free(structsOut);
    JA_KQTEST_ptr_obj_t* objects = nullptr;
    JAX_KQTEST_get_ptr_objects(other, &count, &objects);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(objects[0]->IntValue, 77);
    FreePtrObjects(count, objects);
    JA_KQTEST_ptr_obj_t stored = nullptr;
    JAX_KQTEST_get_ptr_obj(other, &stored);
    EXPECT_EQ(stored->IntValue, 77) << "the single pointer object is a copy of the one given";
    // The arrays the print shows: the integers, strings, texts and variants given.
    const std::string printed = PrintedStore();
    for (const char* line :
         {"static_point = (1.000000, 2.000000, 3.000000)\n", "static_num_integers = 2\n", "static_integers[1] = 5\n",
          "static_num_strings = 1\n", "static_strings[0] = one\n", "static_num_text_strings = 1\n",
          "static_variant_array_len = 1\n", "static_variant_array[0] = 8\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << printed;

    // The sub-object's "Inner" gives no object: the null tag, written.
    tag_t inner = 99;
    EXPECT_EQ(JAX_KQTEST_SUBOBJECT_get_inner(instance, &inner), 0);
    EXPECT_EQ(inner, NULL_TAG);
}

TEST_F(KqTestStore, RefusedCallsLeaveTheStoreAsItWas) {
    JAX_KQTEST_set_string_param(kAnyObject, "kept");
    const int ints[] = {1};
    const char* nullStrings[] = {nullptr};
    const JA_KQTEST_ptr_obj_t nullObjects[] = {nullptr};
    const Point3 point{};
    const JA_KQTEST_struct_t structure{};
    tag_t instance = NULL_TAG;
    const int objectsBefore = OM_ask_root_object_group_size(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)));
    // The creator with every input sound but the one named: no output, no point,
    // pointer object or struct, or an array counted without its values.
    const auto creatorWithout = [&](const std::string& missing) {
        JA_KQTEST_ptr_obj_t stored = nullptr;
        JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
        const auto count = [&](const char* array) { return missing == array ? 1 : 0; };
        return JAX_KQTEST_create_instance(
            part, 1, count("integers"), nullptr, nullptr, count("texts"), nullptr, nullptr, count("strings"), nullptr,
            0, 0, missing == "point" ? nullptr : &point, stored, count("pointer objects"), nullptr,
            SCRIPTOR_int_variant(1), count("variants"), nullptr, missing == "struct" ? nullptr : &structure,
            count("structs"), nullptr, missing == "output" ? nullptr : &instance);
    };
    const struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"negative integer count", [&] { return JAX_KQTEST_set_integer_array(kAnyObject, -1, ints); }},
        {"count without values", [&] { return JAX_KQTEST_set_string_array(kAnyObject, 2, nullptr); }},
        {"negative text count", [&] { return JAX_KQTEST_set_text_string_array(kAnyObject, -2, nullptr); }},
        {"negative variant count", [&] { return JAX_KQTEST_set_variant_array(kAnyObject, -1, nullptr); }},
        {"negative struct count", [&] { return JAX_KQTEST_set_struct_array(kAnyObject, -1, nullptr); }},
        {"null pointer object", [&] { return JAX_KQTEST_set_ptr_obj(kAnyObject, nullptr); }},
        {"null in the pointer objects", [&] { return JAX_KQTEST_set_ptr_objects(kAnyObject, 1, nullObjects); }},
        {"null point", [&] { return JAX_KQTEST_set_point_param(kAnyObject, nullptr); }},
        {"null struct", [&] { return JAX_KQTEST_set_struct_param(kAnyObject, nullptr); }},
        {"pointer call on null", [&] { return JAX_KQTEST_POINTER_set_values(nullptr, 1, "x"); }},
        {"negative string values",
         [&] {
             JA_KQTEST_ptr_obj_t stored = nullptr;
             JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
             return JAX_KQTEST_POINTER_set_string_values(stored, -1, nullStrings);
         }},
        {"creator with a negative count",
         [&] {
             JA_KQTEST_ptr_obj_t stored = nullptr;
             JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
             return JAX_KQTEST_create_instance(part, 1, -1, ints, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0,
                                               &point, stored, 0, nullptr, SCRIPTOR_int_variant(1), 0, nullptr,
                                               &structure, 0, nullptr, &instance);
         }},
        {"creator with a null pointer object first",
         [&] {
             JA_KQTEST_ptr_obj_t stored = nullptr;
             JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
             const JA_KQTEST_ptr_obj_t objects[] = {nullptr, stored};
             return JAX_KQTEST_create_instance(part, 1, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0,
                                               &point, stored, 2, objects, SCRIPTOR_int_variant(1), 0, nullptr,
                                               &structure, 0, nullptr, &instance);
         }},
        {"no count for the integers",
         [&] {
             int* values = nullptr;
             return JAX_KQTEST_get_integer_array(kAnyObject, nullptr, &values);
         }},
        {"no array for the integers",
         [&] {
             int count = 0;
             return JAX_KQTEST_get_integer_array(kAnyObject, &count, nullptr);
         }},
        {"no output for the pointer object", [&] { return JAX_KQTEST_get_ptr_obj(kAnyObject, nullptr); }},
        {"no count for the pointer objects",
         [&] {
             JA_KQTEST_ptr_obj_t* objects = nullptr;
             return JAX_KQTEST_get_ptr_objects(kAnyObject, nullptr, &objects);
         }},
        {"no array for the pointer objects",
         [&] {
             int count = 0;
             return JAX_KQTEST_get_ptr_objects(kAnyObject, &count, nullptr);
         }},
        {"negative pointer-object count", [&] { return JAX_KQTEST_set_ptr_objects(kAnyObject, -1, nullptr); }},
        {"pointer-object count without objects", [&] { return JAX_KQTEST_set_ptr_objects(kAnyObject, 2, nullptr); }},
        {"int value of null",
         [&] {
             int value = 0;
             return JAX_KQTEST_POINTER_get_int_value(nullptr, &value);
         }},
        {"no output for the int value",
         [&] {
             JA_KQTEST_ptr_obj_t stored = nullptr;
             JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
             return JAX_KQTEST_POINTER_get_int_value(stored, nullptr);
         }},
        {"int value set on null", [&] { return JAX_KQTEST_POINTER_set_int_value(nullptr, 3); }},
        {"string values of null",
         [&] {
             int count = 0;
             char** strings = nullptr;
             return JAX_KQTEST_POINTER_get_string_values(nullptr, &count, &strings);
         }},
        {"no count for the string values",
         [&] {
             JA_KQTEST_ptr_obj_t stored = nullptr;
             JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
             char** strings = nullptr;
             return JAX_KQTEST_POINTER_get_string_values(stored, nullptr, &strings);
         }},
        {"string values set on null", [&] { return JAX_KQTEST_POINTER_set_string_values(nullptr, 0, nullptr); }},
        {"values of null",
         [&] {
             int integer = 0;
             char* string = nullptr;
             return JAX_KQTEST_POINTER_get_values(nullptr, &integer, &string);
         }},
        {"no output for the integer of the values",
         [&] {
             JA_KQTEST_ptr_obj_t stored = nullptr;
             JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
             char* string = nullptr;
             return JAX_KQTEST_POINTER_get_values(stored, nullptr, &string);
         }},
        {"no output for the string of the values",
         [&] {
             JA_KQTEST_ptr_obj_t stored = nullptr;
             JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
             int integer = 0;
             return JAX_KQTEST_POINTER_get_values(stored, &integer, nullptr);
         }},
        {"disposal of null", [&] { return JAX_KQTEST_POINTER_dispose(nullptr); }},
        {"no count for the structs",
         [&] {
             JA_KQTEST_struct_t* structs = nullptr;
             return JAX_KQTEST_get_struct_array(kAnyObject, nullptr, &structs);
         }},
        {"no array for the string values",
         [&] {
             JA_KQTEST_ptr_obj_t stored = nullptr;
             JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
             int count = 0;
             return JAX_KQTEST_POINTER_get_string_values(stored, &count, nullptr);
         }},
        {"creator without a pointer object",
         [&] {
             return JAX_KQTEST_create_instance(part, 1, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0,
                                               &point, nullptr, 0, nullptr, SCRIPTOR_int_variant(1), 0, nullptr,
                                               &structure, 0, nullptr, &instance);
         }},
        {"no output for the new pointer object",
         [&] { return JAX_KQTEST_create_ptr_obj(static_cast<JA_KQTEST_ptr_obj_t*>(nullptr)); }},
        {"no output for the integer", [&] { return JAX_KQTEST_get_integer_param(kAnyObject, nullptr); }},
        {"no count for the texts",
         [&] {
             TEXT_s** texts = nullptr;
             return JAX_KQTEST_get_text_string_array(kAnyObject, nullptr, &texts);
         }},
        {"no array for the texts",
         [&] {
             int count = 0;
             return JAX_KQTEST_get_text_string_array(kAnyObject, &count, nullptr);
         }},
        {"no count for the strings",
         [&] {
             char** strings = nullptr;
             return JAX_KQTEST_get_string_array(kAnyObject, nullptr, &strings);
         }},
        {"no array for the strings",
         [&] {
             int count = 0;
             return JAX_KQTEST_get_string_array(kAnyObject, &count, nullptr);
         }},
        {"no count for the variants",
         [&] {
             SCRIPTOR_variant_s* variants = nullptr;
             return JAX_KQTEST_get_variant_array(kAnyObject, nullptr, &variants);
         }},
        {"no array for the variants",
         [&] {
             int count = 0;
             return JAX_KQTEST_get_variant_array(kAnyObject, &count, nullptr);
         }},
        {"no array for the structs",
         [&] {
             int count = 0;
             return JAX_KQTEST_get_struct_array(kAnyObject, &count, nullptr);
         }},
        {"no output for the text", [&] { return JAX_KQTEST_get_text_string_param(kAnyObject, nullptr); }},
        {"no output for the string", [&] { return JAX_KQTEST_get_string_param(kAnyObject, nullptr); }},
        {"no output for the point", [&] { return JAX_KQTEST_get_point_param(kAnyObject, nullptr); }},
        {"no output for the variant", [&] { return JAX_KQTEST_get_variant_param(kAnyObject, nullptr); }},
        {"no output for the struct", [&] { return JAX_KQTEST_get_struct_param(kAnyObject, nullptr); }},
        {"no first of the two integers",
         [&] {
             int second = 0;
             return JAX_KQTEST_get_two_integers(kAnyObject, nullptr, &second);
         }},
        {"no second of the two integers",
         [&] {
             int first = 0;
             return JAX_KQTEST_get_two_integers(kAnyObject, &first, nullptr);
         }},
        {"no output for the double",
         [&] { return JAX_KQTEST_NESTED_SUBOBJECT_get_double_subparam(kAnyObject, nullptr); }},
        {"no output for the inner object", [&] { return JAX_KQTEST_SUBOBJECT_get_inner(kAnyObject, nullptr); }},
        {"creator without an output", [&] { return creatorWithout("output"); }},
        {"creator without a point", [&] { return creatorWithout("point"); }},
        {"creator without a struct", [&] { return creatorWithout("struct"); }},
        {"creator with integers counted without values", [&] { return creatorWithout("integers"); }},
        {"creator with texts counted without values", [&] { return creatorWithout("texts"); }},
        {"creator with strings counted without values", [&] { return creatorWithout("strings"); }},
        {"creator with pointer objects counted without objects", [&] { return creatorWithout("pointer objects"); }},
        {"creator with variants counted without values", [&] { return creatorWithout("variants"); }},
        {"creator with structs counted without values", [&] { return creatorWithout("structs"); }},
    };
    for (const auto& c : cases) {
        const std::string before = StoreState();
        const tag_t current = KQ_TEST_get_object();
        EXPECT_EQ(c.call(), JA_ERR_GENERAL) << c.what;
        EXPECT_EQ(StoreState(), before) << c.what;
        EXPECT_EQ(KQ_TEST_get_object(), current) << c.what;
    }
    EXPECT_EQ(OM_ask_root_object_group_size(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part))), objectsBefore);

    // Null strings and texts count as empty, alone or in an array.
    EXPECT_EQ(JAX_KQTEST_set_string_param(kAnyObject, nullptr), 0);
    EXPECT_EQ(JAX_KQTEST_set_text_string_param(kAnyObject, nullptr), 0);
    const char* someStrings[] = {"s", nullptr};
    EXPECT_EQ(JAX_KQTEST_set_string_array(kAnyObject, 2, someStrings), 0);
    const TEXT_s t{"t"};
    const TEXT_s* someTexts[] = {nullptr, &t};
    EXPECT_EQ(JAX_KQTEST_set_text_string_array(kAnyObject, 2, someTexts), 0);
    const std::string printed = StoreState();
    for (const char* line : {"string = \n", "static_text_string = \n", "static_strings[1] = \n",
                             "static_text_strings[0] = \n", "static_text_strings[1] = t\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
}

// Memory that runs out while the pointer objects are copied out gives back every
// copy made, at whichever allocation it stops (copies not yet made are none).
TEST_F(KqTestStore, MemoryRunningOutWhileThePointerObjectsAreCopiedGivesBackWhatWasMade) {
    int count = 0;
    JA_KQTEST_ptr_obj_t* objects = nullptr;
    ASSERT_EQ(JAX_KQTEST_get_ptr_objects(kAnyObject, &count, &objects), 0);
    FreePtrObjects(count, objects);
    // The live bytes now: one less than the smallest limit that grants one more byte.
    const auto grants = [](std::size_t limit) {
        SM_set_limit(limit);
        bool granted = true;
        try {
            SM_free(SM_alloc(1));
        } catch (const Orvo::Error::OutOfMemory&) {
            granted = false;
        }
        SM_set_limit(0);
        return granted;
    };
    std::size_t low = 1, high = std::size_t{1} << 40;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (grants(middle))
            high = middle;
        else
            low = middle + 1;
    }
    const std::size_t live = low - 1;
    int stopped = 0;
    for (std::size_t extra = 0; extra < 8192; extra += 8) {
        testsupport::HostMemoryBalance balance;
        SM_set_limit(live + extra);
        int n = 0;
        JA_KQTEST_ptr_obj_t* got = nullptr;
        int code = -1;
        try {
            code = JAX_KQTEST_get_ptr_objects(kAnyObject, &n, &got);
        } catch (const Orvo::Error::OutOfMemory&) {
            ++stopped;
        }
        SM_set_limit(0);
        if (code == 0) {
            EXPECT_EQ(n, count);
            FreePtrObjects(n, got);
            break;
        }
    }
    EXPECT_GE(stopped, count + 1);  // before the list, and at each copy
}

TEST_F(KqTestStore, InitLogsOnEveryCallAndRegistersOnce) {
    testsupport::LogCapture log;
    KQ_TEST_init();
    KQ_TEST_init();
    const std::string line = "\n\nInitializing KQ_TEST module\n\n\n";
    const std::string text = log.Text();
    const auto first = text.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find(line, first + line.size()), std::string::npos);

    const auto owned = Orvo::SCRIPTOR::Ownerships(SCRIPTOR_lookup_or_create_class("Part"));
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned[0].first, "KqTester");
    EXPECT_EQ(owned[0].second, SCRIPTOR_lookup_or_create_class("KqTestCreator"));
    EXPECT_EQ(SCRIPTOR_test_get_custom_print_fn("KqTest"), &KQ_TEST_custom_print);
    EXPECT_EQ(SCRIPTOR_test_get_custom_print_option("KqTest"), 1);
}

TEST_F(KqTestStore, TheTestObjectIsSavedWithItsPart) {
    testsupport::ScratchPart scratch("kq_test_object");
    JA_KQTEST_ptr_obj_t stored = nullptr;
    JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
    const Point3 point{};
    const JA_KQTEST_struct_t structure{};
    tag_t instance = NULL_TAG;
    ASSERT_EQ(JAX_KQTEST_create_instance(scratch.Tag(), 1, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0,
                                         &point, stored, 0, nullptr, SCRIPTOR_int_variant(1), 0, nullptr, &structure, 0,
                                         nullptr, &instance),
              0);
    const tag_t loaded = scratch.SaveAndReopen();
    tag_t* members = nullptr;
    const int count = OM_ask_root_object_group_members(OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded)),
                                                       &members);
    int testObjects = 0;
    for (int i = 0; i < count; ++i) {
        const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(members[i]);
        if (object && object->GetClassId() == Orvo::KQ_TEST::ThisClassId) ++testObjects;
    }
    SM_free(members);
    EXPECT_EQ(testObjects, 1);
}

TEST_F(KqTestStore, ThePointerVariantAndStructCallsLogWhatTheyHandOver) {
    auto address = [](const void* p) {
        char text[64];
        std::snprintf(text, sizeof text, "%p", p);
        return std::string(text);
    };
    JA_KQTEST_ptr_obj_t object = nullptr, stored = nullptr;
    int integer = 0;
    char* string = nullptr;
    SCRIPTOR_variant_s variant;
    const JA_KQTEST_struct_t given{3, 0.25, SCRIPTOR_int_variant(4)};
    JA_KQTEST_struct_t structure{};
    testsupport::LogCapture log;
    JAX_KQTEST_create_ptr_obj(&object);
    JAX_KQTEST_POINTER_set_values(object, 4, "four");
    JAX_KQTEST_POINTER_set_values(object, 5, nullptr);
    JAX_KQTEST_POINTER_get_values(object, &integer, &string);
    SM_free(string);
    JAX_KQTEST_set_ptr_obj(kAnyObject, object);
    JAX_KQTEST_get_ptr_obj(kAnyObject, &stored);
    JAX_KQTEST_set_variant_param(kAnyObject, SCRIPTOR_int_variant(7));
    JAX_KQTEST_get_variant_param(kAnyObject, &variant);
    JAX_KQTEST_set_struct_param(kAnyObject, &given);
    JAX_KQTEST_get_struct_param(kAnyObject, &structure);
    const std::string at = address(object);
    EXPECT_EQ(log.Text(), "JAX_KQTEST_create_ptr_obj - created " + at + "\n" +       //
                              "JAX_KQTEST_POINTER_set_values " + at + " 4 four\n" +  //
                              "JAX_KQTEST_POINTER_set_values " + at + " 5 NULL\n" +  //
                              "JAX_KQTEST_POINTER_get_values - reading from " + at + "\n" +
                              "JAX_KQTEST_set_ptr_obj - copying from " + at + "\n" +
                              "JAX_KQTEST_get_ptr_obj - returning " + address(stored) + "\n" +
                              "Setting variant to 7\nReturning variant 7\nReturning struct 3, 0.25, 4\n");
    JAX_KQTEST_POINTER_dispose(object);
}

TEST_F(KqTestStore, ThePrintShowsEveryStoredValueInItsOrder) {
    JA_KQTEST_ptr_obj_t given = nullptr;
    ASSERT_EQ(JAX_KQTEST_create_ptr_obj(&given), 0);
    const JA_KQTEST_ptr_obj_t two[] = {given, given};
    const int ints[] = {7, 8};
    const TEXT_s t1{"eins"}, t2{"zwei"};
    const TEXT_s* texts[] = {&t1, &t2};
    const char* strings[] = {"s0", "s1"};
    const Point3 point{1.5, -2, 0.25};
    const SCRIPTOR_variant_s variants[] = {SCRIPTOR_int_variant(3), SCRIPTOR_double_variant(0.5)};
    const JA_KQTEST_struct_t structure{4, 0.75, SCRIPTOR_int_variant(5)};
    const JA_KQTEST_struct_t structs[] = {{6, 1.25, SCRIPTOR_int_variant(7)}};
    // Every implementation function answers 0.
    for (const int code :
         {JAX_KQTEST_set_ptr_objects(kAnyObject, 2, two), JAX_KQTEST_set_integer_param(kAnyObject, 9),
          JAX_KQTEST_set_integer_array(kAnyObject, 2, ints), JAX_KQTEST_set_text_string_param(kAnyObject, &t1),
          JAX_KQTEST_set_string_array(kAnyObject, 2, strings), JAX_KQTEST_set_point_param(kAnyObject, &point),
          JAX_KQTEST_set_text_string_array(kAnyObject, 2, texts),
          JAX_KQTEST_set_variant_param(kAnyObject, SCRIPTOR_int_variant(11)),
          JAX_KQTEST_set_variant_array(kAnyObject, 2, variants), JAX_KQTEST_set_struct_param(kAnyObject, &structure),
          JAX_KQTEST_set_struct_array(kAnyObject, 1, structs), JAX_KQTEST_set_two_integers(kAnyObject, 12, 13),
          JAX_KQTEST_POINTER_set_string_values(given, 2, strings)})
        EXPECT_EQ(code, 0);
    std::string printed;
    {
        testsupport::HostMemoryBalance balance;  // the texts' locale copies are freed
        printed = PrintedStore();
    }
    EXPECT_EQ(printed,
              "static_ptr_objects_array_len = 2\n"
              "static_integer = 9\n"
              "static_num_integers = 2\n"
              "static_integers[0] = 7\n"
              "static_integers[1] = 8\n"
              "static_text_string = eins\n"
              "static_num_strings = 2\n"
              "static_strings[0] = s0\n"
              "static_strings[1] = s1\n"
              "static_point = (1.500000, -2.000000, 0.250000)\n"
              "static_num_text_strings = 2\n"
              "static_text_strings[0] = eins\n"
              "static_text_strings[1] = zwei\n"
              "static_variant = 11\n"
              "static_variant_array_len = 2\n"
              "static_variant_array[0] = 3\n"
              "static_variant_array[1] = 0.5\n"
              "static_struct = {4, 0.750000, 5}\n"
              "static_struct_array_len = 1\n"
              "static_struct_array[0] = {6, 1.250000, 7}\n"
              "two_integers_int_1_param = 12\n"
              "two_integers_int_2_param = 13\n");

    // The getters hand out copies of the same values, and answer 0 too.
    int value = 0, count = 0;
    EXPECT_EQ(JAX_KQTEST_get_integer_param(kAnyObject, &value), 0);
    EXPECT_EQ(value, 9);
    SCRIPTOR_variant_s* variantsOut = nullptr;
    ASSERT_EQ(JAX_KQTEST_get_variant_array(kAnyObject, &count, &variantsOut), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(variantsOut[0].kind, SCRIPTOR_VARIANT_INT);
    EXPECT_EQ(variantsOut[0].value.integer, 3);
    EXPECT_EQ(variantsOut[1].kind, SCRIPTOR_VARIANT_DOUBLE);
    EXPECT_EQ(variantsOut[1].value.real, 0.5);
    SM_free(variantsOut);
    char** values = nullptr;
    ASSERT_EQ(JAX_KQTEST_POINTER_get_string_values(given, &count, &values), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(values[0], "s0");
    EXPECT_STREQ(values[1], "s1");
    for (int i = 0; i < count; ++i) SM_free(values[i]);
    SM_free(values);
    JAX_KQTEST_POINTER_dispose(given);
}

}  // namespace
