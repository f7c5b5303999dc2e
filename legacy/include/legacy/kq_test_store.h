// The store of the rule-language test object and the functions behind its
// automation classes. Every value lives in one store shared by the whole library:
// the functions ignore the test object they are called on, so a value set through
// one test object is read through any other. Nothing of the store is saved with a
// part; it starts empty at each load and is never reset.
//
// Results that are arrays or strings are new copies the caller owns: arrays from
// SM_alloc, strings from SM_string_copy, texts from TEXT_copy (one block, SM_free),
// variants initialised and then copied. Pointer objects handed out as copies
// (JAX_KQTEST_get_ptr_objects) are released with JAX_KQTEST_POINTER_dispose, which
// leaves the stored pointer objects alone.
//
// Every function answers 0, except that a null pointer object, a null output, a
// null array with a positive count or a negative count is refused with
// JA_ERR_GENERAL and changes nothing. Null strings and texts are taken as empty.
#pragma once

#include <cstddef>

#include "bedrock/om.h"
#include "bedrock/text.h"
#include "numera/types.h"
#include "scriptor/variant.h"

// One test pointer object.
struct JA_KQTEST_pointer_object_s {
    int theInteger;
    char* theString;
    int IntValue;
    int numStringValues;
    char** stringValues;
};

// The C form of the automation struct "KqTest.StructT".
struct JA_KQTEST_struct_t {
    int IntElem;
    double DoubleElem;
    SCRIPTOR_variant_s VariantElem;
};
static_assert(sizeof(JA_KQTEST_struct_t) == 32, "KqTest.StructT is 32 bytes");
static_assert(offsetof(JA_KQTEST_struct_t, DoubleElem) == 8, "DoubleElem at byte 8");
static_assert(offsetof(JA_KQTEST_struct_t, VariantElem) == 16, "VariantElem at byte 16");

using JA_KQTEST_ptr_obj_t = JA_KQTEST_pointer_object_s*;

// Prints the store (the custom print of "KqTest"); uses none of its arguments.
void KQ_TEST_custom_print(void* object, const char* label, int level);
// Logs its line on every call; once per load declares that a "Part" owns a
// "KqTestCreator" named "KqTester" and registers KQ_TEST_custom_print for
// "KqTest" with option 1 (the store replaces the generated print).
void KQ_TEST_init();
// The test object the last JAX_KQTEST_create_instance made (null tag before any).
extern "C" tag_t KQ_TEST_get_object();

int JAX_KQTEST_create_instance(tag_t part, int integerParam, int numIntegers, const int* integers, const TEXT_s* text,
                               int numTexts, const TEXT_s* const* texts, const char* string, int numStrings,
                               const char* const* strings, int integer1, int integer2, const Orvo::Math::Point3* point,
                               JA_KQTEST_ptr_obj_t ptrObj, int numPtrObjects, const JA_KQTEST_ptr_obj_t* ptrObjects,
                               SCRIPTOR_variant_s variant, int numVariants, const SCRIPTOR_variant_s* variants,
                               const JA_KQTEST_struct_t* structure, int numStructs, const JA_KQTEST_struct_t* structs,
                               tag_t* newInstance);
int JAX_KQTEST_create_ptr_obj(JA_KQTEST_ptr_obj_t* newObj);
// The same as a method of the creator, whose object (the part) it ignores.
int JAX_KQTEST_create_ptr_obj(tag_t part, JA_KQTEST_ptr_obj_t* newObj);

int JAX_KQTEST_get_integer_param(tag_t object, int* value);
int JAX_KQTEST_set_integer_param(tag_t object, int value);
int JAX_KQTEST_get_integer_array(tag_t object, int* count, int** values);
int JAX_KQTEST_set_integer_array(tag_t object, int count, const int* values);
int JAX_KQTEST_get_text_string_param(tag_t object, TEXT_s** text);
int JAX_KQTEST_set_text_string_param(tag_t object, const TEXT_s* text);
int JAX_KQTEST_get_text_string_array(tag_t object, int* count, TEXT_s*** texts);
int JAX_KQTEST_set_text_string_array(tag_t object, int count, const TEXT_s* const* texts);
int JAX_KQTEST_get_string_param(tag_t object, char** string);
int JAX_KQTEST_set_string_param(tag_t object, const char* string);
int JAX_KQTEST_get_string_array(tag_t object, int* count, char*** strings);
int JAX_KQTEST_set_string_array(tag_t object, int count, const char* const* strings);
int JAX_KQTEST_get_point_param(tag_t object, Orvo::Math::Point3* point);
int JAX_KQTEST_set_point_param(tag_t object, const Orvo::Math::Point3* point);
int JAX_KQTEST_get_variant_param(tag_t object, SCRIPTOR_variant_s* variant);
int JAX_KQTEST_set_variant_param(tag_t object, SCRIPTOR_variant_s variant);
int JAX_KQTEST_get_variant_array(tag_t object, int* count, SCRIPTOR_variant_s** variants);
int JAX_KQTEST_set_variant_array(tag_t object, int count, const SCRIPTOR_variant_s* variants);
int JAX_KQTEST_get_struct_param(tag_t object, JA_KQTEST_struct_t* structure);
int JAX_KQTEST_set_struct_param(tag_t object, const JA_KQTEST_struct_t* structure);
int JAX_KQTEST_get_struct_array(tag_t object, int* count, JA_KQTEST_struct_t** structs);
int JAX_KQTEST_set_struct_array(tag_t object, int count, const JA_KQTEST_struct_t* structs);
// The stored pointer object itself (made on first use), not a copy.
int JAX_KQTEST_get_ptr_obj(tag_t object, JA_KQTEST_ptr_obj_t* ptrObj);
// Copies the given object's values into the stored one; the given object stays the caller's.
int JAX_KQTEST_set_ptr_obj(tag_t object, JA_KQTEST_ptr_obj_t ptrObj);
// Copies of the stored pointer objects (three with int values 0, 1, 2 on first use).
int JAX_KQTEST_get_ptr_objects(tag_t object, int* count, JA_KQTEST_ptr_obj_t** ptrObjects);
// Replaces the stored pointer objects by copies of the given ones (the old ones are freed).
int JAX_KQTEST_set_ptr_objects(tag_t object, int count, const JA_KQTEST_ptr_obj_t* ptrObjects);
int JAX_KQTEST_get_two_integers(tag_t object, int* integer1, int* integer2);
int JAX_KQTEST_set_two_integers(tag_t object, int integer1, int integer2);
int JAX_KQTEST_NESTED_SUBOBJECT_get_double_subparam(tag_t object, double* value);
int JAX_KQTEST_NESTED_SUBOBJECT_set_double_subparam(tag_t object, double value);
// Produces no sub-object: writes the null tag.
int JAX_KQTEST_SUBOBJECT_get_inner(tag_t object, tag_t* inner);
int JAX_KQTEST_POINTER_get_int_value(JA_KQTEST_ptr_obj_t ptrObj, int* value);
int JAX_KQTEST_POINTER_set_int_value(JA_KQTEST_ptr_obj_t ptrObj, int value);
int JAX_KQTEST_POINTER_get_string_values(JA_KQTEST_ptr_obj_t ptrObj, int* count, char*** strings);
int JAX_KQTEST_POINTER_set_string_values(JA_KQTEST_ptr_obj_t ptrObj, int count, const char* const* strings);
int JAX_KQTEST_POINTER_get_values(JA_KQTEST_ptr_obj_t ptrObj, int* theInteger, char** theString);
int JAX_KQTEST_POINTER_set_values(JA_KQTEST_ptr_obj_t ptrObj, int theInteger, const char* theString);
// Frees a pointer object the caller was given as a copy or made; the stored
// pointer objects are left intact.
int JAX_KQTEST_POINTER_dispose(JA_KQTEST_ptr_obj_t ptrObj);
