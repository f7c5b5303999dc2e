// The rule-language test object's store and the functions behind its automation
// classes (legacy/kq_test_store.h).
#include "legacy/kq_test_store.h"

#include <cstring>

#include "automation/ja_protocol.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text_copy.h"
#include "rulelink/kq_test.h"
#include "scriptor/custom_print.h"
#include "scriptor/ownership.h"
#include "scriptor/types.h"

namespace {

using Orvo::Math::Point3;
using PtrObj = JA_KQTEST_pointer_object_s;

// JAX_KQTEST_create_ptr_obj copies this text into a new pointer object's theString, so the object
// owns its own copy and the literal is not handed to SM_free.
constexpr const char* kNewPtrObjString = "the string that goes with the paired_int";
// How many pointer objects JAX_KQTEST_get_ptr_objects makes when the array is read before it was
// written.
constexpr int kFirstPtrObjectsCount = 3;
// The integer that JAX_KQTEST_get_variant_param answers when no variant was set before the first
// read.
constexpr std::int64_t kFirstVariantValue = 42;
// With kFirstStructDouble and an empty variant, this makes the struct that EnsureStruct puts in
// place, {1, 0.5, empty}.
constexpr int kFirstStructInt = 1;
constexpr double kFirstStructDouble = 0.5;

// One store serves the whole process. The accessors take a tag but ignore it, so two test
// instances share the same values and the last write wins. The store owns what its pointers refer
// to, and each count must change together with its array, since the free and copy loops run up to
// the count.
struct Store {
    // The tag of the instance created last. Only JAX_KQTEST_create_instance writes it, and the
    // setters leave it alone even when called with another tag.
    tag_t current = NULL_TAG;
    int integer = 0;
    int numIntegers = 0;
    int* integers = nullptr;
    TEXT_s* text = nullptr;
    char* string = nullptr;
    int numStrings = 0;
    char** strings = nullptr;
    Point3* point = nullptr;
    int numTexts = 0;
    TEXT_s** texts = nullptr;
    // Tells a variant that was never set from one set to any value, the empty one included.
    // Without it the getter could not know when to supply its first value.
    bool variantSet = false;
    SCRIPTOR_variant_s variant{};
    int numVariants = 0;
    SCRIPTOR_variant_s* variants = nullptr;
    // Plays the same part for the struct; EnsureStruct tests and sets it.
    bool structSet = false;
    JA_KQTEST_struct_t structure{};
    int numStructs = 0;
    JA_KQTEST_struct_t* structs = nullptr;
    PtrObj* ptrObj = nullptr;
    int numPtrObjects = 0;
    PtrObj** ptrObjects = nullptr;  // null until the first read or write
    int integer1 = 0;
    int integer2 = 0;
    double doubleSubparam = 0.0;
    bool initialised = false;
};

// The static is built on the first call, so no caller depends on the order in which global objects
// are initialised.
Store& S() {
    static Store store;
    return store;
}

// Gives the error code that the calling function returns to its own caller. The reason goes in as
// an argument of "%s", so a percent sign in it would not be read as a format.
int Refuse(const char* call, const char* reason) { return RDEBUG_REFUSE(JA_ERR_GENERAL, call, "%s", reason); }

// An array argument: a count that is not negative, and values unless it is 0.
bool ValidArray(int count, const void* values) { return count >= 0 && (count == 0 || values != nullptr); }

// Turns a null string into an empty one, so the copies made through it are real strings that can
// be read without a null check.
const char* OrEmpty(const char* text) { return text ? text : ""; }

// Copies the array and each of its strings; the result goes back through FreeStrings with the same
// count. A count of 0 gives a null array, and a null entry becomes an empty string. The persistent
// flag chooses the allocator for the array and the strings alike.
char** CopyStrings(int count, const char* const* strings, bool persistent) {
    if (count == 0) return nullptr;
    auto* copies = static_cast<char**>(persistent ? SM_calloc_persistent(count, sizeof(char*))
                                                  : SM_calloc(count, sizeof(char*)));
    try {
        // The pointer array starts zeroed, which the cleanup below depends on. If the copy fails
        // at i = 1 of 3, slot 0 holds a string and slots 1 and 2 are still null, so the cleanup
        // can run over all three.
        for (int i = 0; i < count; ++i)
            copies[i] = persistent ? SM_string_copy_persistent(OrEmpty(strings[i]))
                                   : SM_string_copy(OrEmpty(strings[i]));
    } catch (...) {
        for (int i = 0; i < count; ++i) SM_free(copies[i]);
        SM_free(copies);
        throw;
    }
    return copies;
}

// Frees the strings and then the array that holds them. The count must be the one the array was
// made with; for the null array of count 0 the loop does not run.
void FreeStrings(int count, char** strings) {
    for (int i = 0; i < count; ++i) SM_free(strings[i]);
    SM_free(strings);
}

// A null text is copied as an empty one, so the result can be used like any other text. The copy
// is made first and then marked persistent if it is to stay in the store. SM_free releases it, as
// FreeTexts does.
TEXT_s* CopyText(const TEXT_s* text, bool persistent) {
    const TEXT_s empty{""};
    TEXT_s* copy = TEXT_copy(text ? text : &empty);
    if (persistent) TEXT_mm_mark_persistent(copy);
    return copy;
}

// Works as CopyStrings does, with CopyText for the elements: null for a count of 0, and a zeroed
// pointer array so that the cleanup can pass over slots not yet filled.
TEXT_s** CopyTexts(int count, const TEXT_s* const* texts, bool persistent) {
    if (count == 0) return nullptr;
    auto* copies = static_cast<TEXT_s**>(persistent ? SM_calloc_persistent(count, sizeof(TEXT_s*))
                                                    : SM_calloc(count, sizeof(TEXT_s*)));
    try {
        for (int i = 0; i < count; ++i) copies[i] = CopyText(texts[i], persistent);
    } catch (...) {
        for (int i = 0; i < count; ++i) SM_free(copies[i]);
        SM_free(copies);
        throw;
    }
    return copies;
}

// The counterpart of CopyTexts for the stored array; it frees each text before the array that
// points to it.
void FreeTexts(int count, TEXT_s** texts) {
    for (int i = 0; i < count; ++i) SM_free(texts[i]);
    SM_free(texts);
}

// The destination's kind word is set to empty before the copy, as the manager
// expects of a variant it copies into.
void CopyVariantInto(const SCRIPTOR_variant_s& source, SCRIPTOR_variant_s& destination) {
    destination.kind = SCRIPTOR_VARIANT_EMPTY;
    SCRIPTOR_copy_variant(&source, &destination);
}

// The variant cannot be assigned like the two numbers, so it goes through CopyVariantInto. That
// also sets its kind word first, which matters when the destination is fresh memory, as in
// JAX_KQTEST_get_struct_array.
void CopyStruct(const JA_KQTEST_struct_t& source, JA_KQTEST_struct_t& destination) {
    destination.IntElem = source.IntElem;
    destination.DoubleElem = source.DoubleElem;
    CopyVariantInto(source.VariantElem, destination.VariantElem);
}

// Gives the stored struct its first value once. The setter calls it as well as the getter: this
// marks the struct as set, so a later read does not put {1, 0.5, empty} over the values given, and
// it prepares the stored variant before the copy.
void EnsureStruct() {
    Store& s = S();
    if (s.structSet) return;
    s.structSet = true;
    s.structure.IntElem = kFirstStructInt;
    s.structure.DoubleElem = kFirstStructDouble;
    SCRIPTOR_init_variant(&s.structure.VariantElem);
    s.structure.VariantElem.kind = SCRIPTOR_VARIANT_EMPTY;
}

// A new pointer object with an empty string array, in persistent or ordinary memory.
PtrObj* AllocPtrObj(bool persistent) {
    // The zeroed memory gives null pointers and a count of 0. JAX_KQTEST__fill_ptr_obj frees the
    // target's old strings without looking, so a new object has to start in this state.
    auto* object = static_cast<PtrObj*>(persistent ? SM_calloc_persistent(1, sizeof(PtrObj))
                                                   : SM_calloc(1, sizeof(PtrObj)));
    return object;
}

// Frees the object with the strings it owns. Null is accepted because the cleanup loops also pass
// slots that were not filled yet.
void FreePtrObj(PtrObj* object) {
    if (!object) return;
    SM_free(object->theString);
    FreeStrings(object->numStringValues, object->stringValues);
    SM_free(object);
}

// Every copy of a pointer object goes through here: the target's string and string
// values are replaced by persistent copies (the old ones freed once the new ones
// are made).
void JAX_KQTEST__fill_ptr_obj(int integer, const char* string, int count, PtrObj* target, int intValue,
                              const char* const* stringValues) {
    // Both copies are made before the target is touched. If either fails, the target keeps its old
    // contents, and the catch block frees the string that had already been copied.
    char* newString = SM_string_copy_persistent(OrEmpty(string));
    char** newValues = nullptr;
    try {
        newValues = CopyStrings(count, stringValues, true);
    } catch (...) {
        SM_free(newString);
        throw;
    }
    // The old strings may go now, even if the arguments pointed into the target itself, because
    // the new copies no longer depend on them.
    SM_free(target->theString);
    FreeStrings(target->numStringValues, target->stringValues);
    target->theInteger = integer;
    target->theString = newString;
    target->IntValue = intValue;
    target->numStringValues = count;
    target->stringValues = newValues;
}

// A deep copy: source and target share no strings afterwards, so either can be changed or freed
// alone. The target must already be a valid object, either zeroed by AllocPtrObj or filled before,
// since its old strings are freed.
void CopyPtrObj(const PtrObj& source, PtrObj* target) {
    JAX_KQTEST__fill_ptr_obj(source.theInteger, source.theString, source.numStringValues, target, source.IntValue,
               source.stringValues);
}

// Compares addresses, not contents: a copy with equal values does not count as stored.
// JAX_KQTEST_POINTER_dispose uses this to tell the store's objects from those that belong to a
// caller.
bool IsStoredPtrObj(const PtrObj* object) {
    const Store& s = S();
    if (object == s.ptrObj) return true;
    for (int i = 0; i < s.numPtrObjects; ++i)
        if (s.ptrObjects[i] == object) return true;
    return false;
}

// Goes through the public create function, so the store's first objects begin with the same values
// as a caller's: theInteger 0, the fixed string and IntValue 1. The return code can be dropped
// because the function refuses only a null output.
PtrObj* NewStoredPtrObj() {
    JA_KQTEST_ptr_obj_t object = nullptr;
    JAX_KQTEST_create_ptr_obj(&object);
    return object;
}

// The caller frees the string with SM_free.
char* VariantString(const SCRIPTOR_variant_s& variant) { return SCRIPTOR_ask_string_of_variant(&variant); }

void PrintData(const char* name, const char* value) { SCRIPTOR_test_print_custom_data(name, value); }

void PrintNumber(const char* name, int value) {
    char* text = SM_sprintf("%d", value);
    PrintData(name, text);
    SM_free(text);
}

// The format must hold exactly one %d for the index: "static_integers[%d]" with index 2 prints
// under the name static_integers[2].
void PrintIndexed(const char* format, int index, const char* value) {
    char* name = SM_sprintf(format, index);
    PrintData(name, value);
    SM_free(name);
}

// The locale string goes back through TEXT_free_locale, the partner of TEXT_to_locale, and not
// through SM_free as the other strings here do.
void PrintText(const char* name, const TEXT_s* text) {
    char* local = TEXT_to_locale(text);
    PrintData(name, local);
    TEXT_free_locale(local);
}

// An IntElem of 1 and a DoubleElem of 0.5 give "{1, 0.500000, ...}" with the variant's text in
// last place. The variant's text is only an intermediate and is freed here; the caller frees the
// result.
char* StructString(const JA_KQTEST_struct_t& structure) {
    char* variant = VariantString(structure.VariantElem);
    char* text = SM_sprintf("{%d, %f, %s}", structure.IntElem, structure.DoubleElem, variant);
    SM_free(variant);
    return text;
}

}  // namespace

// ---- The module -------------------------------------------------------------------

void KQ_TEST_init() {
    // This line is logged on every call, also when the module is already initialised and nothing
    // more happens.
    ERROR_lprintf("\n\nInitializing KQ_TEST module\n\n\n");
    Store& s = S();
    // Keeps a second call from declaring the ownership and registering the print function again.
    if (s.initialised) return;
    // Both classes are looked up, or created, before the ownership between them is declared,
    // because the declaration takes the two class pointers.
    SCRIPTOR_type_class_s* part = SCRIPTOR_lookup_or_create_class("Part");
    SCRIPTOR_type_class_s* creator = SCRIPTOR_lookup_or_create_class("KqTestCreator");
    SCRIPTOR_declare_ownership(part, creator, "KqTester");
    SCRIPTOR_test_register_custom_print_fn("KqTest", KQ_TEST_custom_print, 1);
    // Set last, so that a call that raises above leaves the flag clear and the next call goes
    // through the steps again.
    s.initialised = true;
}

// Answers NULL_TAG until an instance has been created.
extern "C" tag_t KQ_TEST_get_object() { return S().current; }

// Prints the store as it stands and ignores its arguments. It reads the fields directly and not
// through the getters, because those fill in first values: printing before any read shows a
// pointer object count of 0, not 3, and leaves the store unchanged.
void KQ_TEST_custom_print(void*, const char*, int) {
    const Store& s = S();
    PrintNumber("static_ptr_objects_array_len", s.numPtrObjects);
    PrintNumber("static_integer", s.integer);
    PrintNumber("static_num_integers", s.numIntegers);
    for (int i = 0; i < s.numIntegers; ++i) {
        char* value = SM_sprintf("%d", s.integers[i]);
        PrintIndexed("static_integers[%d]", i, value);
        SM_free(value);
    }
    PrintText("static_text_string", s.text);
    PrintNumber("static_num_strings", s.numStrings);
    for (int i = 0; i < s.numStrings; ++i) PrintIndexed("static_strings[%d]", i, s.strings[i]);
    // The point is allocated by its first read or write; until then the output has no static_point
    // entry.
    if (s.point) {
        char* value = SM_sprintf("(%f, %f, %f)", s.point->x, s.point->y, s.point->z);
        PrintData("static_point", value);
        SM_free(value);
    }
    PrintNumber("static_num_text_strings", s.numTexts);
    for (int i = 0; i < s.numTexts; ++i) {
        char* local = TEXT_to_locale(s.texts[i]);
        PrintIndexed("static_text_strings[%d]", i, local);
        TEXT_free_locale(local);
    }
    char* variant = VariantString(s.variant);
    PrintData("static_variant", variant);
    SM_free(variant);
    PrintNumber("static_variant_array_len", s.numVariants);
    for (int i = 0; i < s.numVariants; ++i) {
        char* value = VariantString(s.variants[i]);
        PrintIndexed("static_variant_array[%d]", i, value);
        SM_free(value);
    }
    char* structure = StructString(s.structure);
    PrintData("static_struct", structure);
    SM_free(structure);
    PrintNumber("static_struct_array_len", s.numStructs);
    for (int i = 0; i < s.numStructs; ++i) {
        char* value = StructString(s.structs[i]);
        PrintIndexed("static_struct_array[%d]", i, value);
        SM_free(value);
    }
    PrintNumber("two_integers_int_1_param", s.integer1);
    PrintNumber("two_integers_int_2_param", s.integer2);
}

// ---- The creator ------------------------------------------------------------------

int JAX_KQTEST_create_instance(tag_t part, int integerParam, int numIntegers, const int* integers, const TEXT_s* text,
                               int numTexts, const TEXT_s* const* texts, const char* string, int numStrings,
                               const char* const* strings, int integer1, int integer2, const Point3* point,
                               JA_KQTEST_ptr_obj_t ptrObj, int numPtrObjects, const JA_KQTEST_ptr_obj_t* ptrObjects,
                               SCRIPTOR_variant_s variant, int numVariants, const SCRIPTOR_variant_s* variants,
                               const JA_KQTEST_struct_t* structure, int numStructs, const JA_KQTEST_struct_t* structs,
                               tag_t* newInstance) {
    constexpr const char* kCall = "JAX_KQTEST_create_instance";
    // All arguments are checked before the object is made, so a refused call creates nothing and
    // leaves the store as it was. The text and the string may be null, since their setters store
    // an empty value instead.
    if (!newInstance || !point || !ptrObj || !structure) return Refuse(kCall, "a null object or output");
    if (!ValidArray(numIntegers, integers) || !ValidArray(numTexts, texts) || !ValidArray(numStrings, strings) ||
        !ValidArray(numPtrObjects, ptrObjects) || !ValidArray(numVariants, variants) ||
        !ValidArray(numStructs, structs))
        return Refuse(kCall, "a negative count, or a count without values");
    // JAX_KQTEST_set_ptr_objects refuses the same case, but its return code is not looked at
    // below, so a null entry has to be caught here.
    for (int i = 0; i < numPtrObjects; ++i)
        if (!ptrObjects[i]) return Refuse(kCall, "a null pointer object in the array");

    Orvo::KQ_TEST* object = Orvo::KQ_TESTFactory::create(part);
    const tag_t tag = object->ask_tag();
    *newInstance = tag;
    // From here KQ_TEST_get_object answers the new instance, even if one of the setters below
    // raises.
    S().current = tag;

    // The setters' return codes are dropped because the checks above cover each case they refuse.
    // As the store is shared, these calls replace the values that an earlier instance was created
    // with.
    JAX_KQTEST_set_integer_param(tag, integerParam);
    JAX_KQTEST_set_integer_array(tag, numIntegers, integers);
    JAX_KQTEST_set_text_string_param(tag, text);
    JAX_KQTEST_set_text_string_array(tag, numTexts, texts);
    JAX_KQTEST_set_string_param(tag, string);
    JAX_KQTEST_set_string_array(tag, numStrings, strings);
    JAX_KQTEST_set_two_integers(tag, integer1, integer2);
    JAX_KQTEST_set_point_param(tag, point);
    JAX_KQTEST_set_ptr_obj(tag, ptrObj);
    JAX_KQTEST_set_ptr_objects(tag, numPtrObjects, ptrObjects);
    JAX_KQTEST_set_variant_param(tag, variant);
    JAX_KQTEST_set_variant_array(tag, numVariants, variants);
    JAX_KQTEST_set_struct_param(tag, structure);
    JAX_KQTEST_set_struct_array(tag, numStructs, structs);
    return 0;
}

// The new object belongs to the caller, who gives it back with JAX_KQTEST_POINTER_dispose. It is
// persistent, like the objects in the store, because NewStoredPtrObj puts objects made here
// straight into it. The string values stay empty from the zeroed allocation.
int JAX_KQTEST_create_ptr_obj(JA_KQTEST_ptr_obj_t* newObj) {
    if (!newObj) return Refuse(__func__, "a null output");
    PtrObj* object = AllocPtrObj(true);
    object->theInteger = 0;
    object->theString = SM_string_copy_persistent(kNewPtrObjString);
    object->IntValue = 1;
    *newObj = object;
    ERROR_lprintf("JAX_KQTEST_create_ptr_obj - created %p\n", static_cast<void*>(object));
    return 0;
}

// The same operation for callers that pass an instance tag; the tag has no influence on the new
// object.
int JAX_KQTEST_create_ptr_obj(tag_t, JA_KQTEST_ptr_obj_t* newObj) { return JAX_KQTEST_create_ptr_obj(newObj); }

// ---- Single values ----------------------------------------------------------------

int JAX_KQTEST_get_integer_param(tag_t, int* value) {
    if (!value) return Refuse(__func__, "a null output");
    *value = S().integer;
    return 0;
}

int JAX_KQTEST_set_integer_param(tag_t, int value) {
    S().integer = value;
    return 0;
}

// The caller receives a copy of its own in ordinary memory. If no text was set, CopyText makes it
// an empty text and not null.
int JAX_KQTEST_get_text_string_param(tag_t, TEXT_s** text) {
    if (!text) return Refuse(__func__, "a null output");
    *text = CopyText(S().text, false);
    return 0;
}

int JAX_KQTEST_set_text_string_param(tag_t, const TEXT_s* text) {
    // Copying before freeing keeps the stored text in place if the copy raises.
    TEXT_s* copy = CopyText(text, true);
    SM_free(S().text);
    S().text = copy;
    return 0;
}

// Before the first write the caller gets a copy of an empty string, so the output is not null
// after a successful call.
int JAX_KQTEST_get_string_param(tag_t, char** string) {
    if (!string) return Refuse(__func__, "a null output");
    *string = SM_string_copy(OrEmpty(S().string));
    return 0;
}

int JAX_KQTEST_set_string_param(tag_t, const char* string) {
    // Made before the old string is freed, so that a failing copy leaves the store with a valid
    // string.
    char* copy = SM_string_copy(OrEmpty(string));
    SM_free(S().string);
    S().string = copy;
    return 0;
}

int JAX_KQTEST_get_point_param(tag_t, Point3* point) {
    if (!point) return Refuse(__func__, "a null output");
    Store& s = S();
    // The first read creates the point at the origin and keeps it. From then on
    // KQ_TEST_custom_print shows it too.
    if (!s.point) {
        s.point = static_cast<Point3*>(SM_alloc(sizeof(Point3)));
        *s.point = Point3{0.0, 0.0, 0.0};
    }
    *point = *s.point;
    return 0;
}

int JAX_KQTEST_set_point_param(tag_t, const Point3* point) {
    if (!point) return Refuse(__func__, "a null point");
    Store& s = S();
    // The block is allocated once and then reused; later writes only overwrite the coordinates.
    if (!s.point) s.point = static_cast<Point3*>(SM_alloc(sizeof(Point3)));
    *s.point = *point;
    return 0;
}

int JAX_KQTEST_get_variant_param(tag_t, SCRIPTOR_variant_s* variant) {
    if (!variant) return Refuse(__func__, "a null output");
    Store& s = S();
    // A read before any write stores the integer 42 and then returns it like a value that was set.
    // The flag stays true, so this happens at most once.
    if (!s.variantSet) {
        s.variantSet = true;
        SCRIPTOR_init_variant(&s.variant);
        s.variant.kind = SCRIPTOR_VARIANT_INT;
        s.variant.value.integer = kFirstVariantValue;
    }
    // The caller's variant may be uninitialised, so it is put into a defined state before the
    // manager copies into it.
    SCRIPTOR_init_variant(variant);
    SCRIPTOR_copy_variant(&s.variant, variant);
    char* text = VariantString(*variant);
    ERROR_lprintf("Returning variant %s\n", text);
    SM_free(text);
    return 0;
}

int JAX_KQTEST_set_variant_param(tag_t, SCRIPTOR_variant_s variant) {
    char* text = VariantString(variant);
    ERROR_lprintf("Setting variant to %s\n", text);
    SM_free(text);
    Store& s = S();
    // Also needed when the variant given is empty: without the flag, the next read would replace
    // it with 42.
    s.variantSet = true;
    SCRIPTOR_copy_variant(&variant, &s.variant);
    return 0;
}

int JAX_KQTEST_get_struct_param(tag_t, JA_KQTEST_struct_t* structure) {
    if (!structure) return Refuse(__func__, "a null output");
    EnsureStruct();
    // The caller gets its own copy of the variant inside the struct as well; the log line below
    // reads that copy, not the stored one.
    CopyStruct(S().structure, *structure);
    char* variant = VariantString(structure->VariantElem);
    ERROR_lprintf("Returning struct %d, %g, %s\n", structure->IntElem, structure->DoubleElem, variant);
    SM_free(variant);
    return 0;
}

int JAX_KQTEST_set_struct_param(tag_t, const JA_KQTEST_struct_t* structure) {
    if (!structure) return Refuse(__func__, "a null struct");
    EnsureStruct();
    CopyStruct(*structure, S().structure);
    return 0;
}

int JAX_KQTEST_get_two_integers(tag_t, int* integer1, int* integer2) {
    // Both outputs are checked before either is written, so a refused call changes neither.
    if (!integer1 || !integer2) return Refuse(__func__, "a null output");
    *integer1 = S().integer1;
    *integer2 = S().integer2;
    return 0;
}

int JAX_KQTEST_set_two_integers(tag_t, int integer1, int integer2) {
    S().integer1 = integer1;
    S().integer2 = integer2;
    return 0;
}

int JAX_KQTEST_NESTED_SUBOBJECT_get_double_subparam(tag_t, double* value) {
    if (!value) return Refuse(__func__, "a null output");
    *value = S().doubleSubparam;
    return 0;
}

int JAX_KQTEST_NESTED_SUBOBJECT_set_double_subparam(tag_t, double value) {
    S().doubleSubparam = value;
    return 0;
}

// There is no inner object in the store: a valid call succeeds and answers NULL_TAG, whatever tag
// it is given.
int JAX_KQTEST_SUBOBJECT_get_inner(tag_t, tag_t* inner) {
    if (!inner) return Refuse(__func__, "a null output");
    *inner = NULL_TAG;
    return 0;
}

// ---- Arrays -----------------------------------------------------------------------

int JAX_KQTEST_get_integer_array(tag_t, int* count, int** values) {
    if (!count || !values) return Refuse(__func__, "a null output");
    const Store& s = S();
    // An empty array is returned as a count of 0 with a null pointer, so callers must go by the
    // count.
    int* copy = s.numIntegers ? static_cast<int*>(SM_alloc(sizeof(int) * s.numIntegers)) : nullptr;
    if (copy) std::memcpy(copy, s.integers, sizeof(int) * s.numIntegers);
    *count = s.numIntegers;
    *values = copy;
    return 0;
}

int JAX_KQTEST_set_integer_array(tag_t, int count, const int* values) {
    if (!ValidArray(count, values)) return Refuse(__func__, "a negative count, or a count without values");
    Store& s = S();
    // Passing null makes this a new allocation and not a resize of the stored block, which stays
    // intact until the new one is filled.
    int* copy = static_cast<int*>(SM_realloc(nullptr, sizeof(int) * static_cast<std::size_t>(count)));
    // For a count of 0 the values may be null, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (count) std::memcpy(copy, values, sizeof(int) * count);
    SM_free(s.integers);
    s.integers = copy;
    s.numIntegers = count;
    return 0;
}

// The caller owns the returned array and each text in it; both are ordinary-memory copies. With
// nothing stored it gets a null array and a count of 0.
int JAX_KQTEST_get_text_string_array(tag_t, int* count, TEXT_s*** texts) {
    if (!count || !texts) return Refuse(__func__, "a null output");
    const Store& s = S();
    *texts = CopyTexts(s.numTexts, s.texts, false);
    *count = s.numTexts;
    return 0;
}

int JAX_KQTEST_set_text_string_array(tag_t, int count, const TEXT_s* const* texts) {
    if (!ValidArray(count, texts)) return Refuse(__func__, "a negative count, or a count without values");
    Store& s = S();
    // The whole new array exists before the old one is freed. If a copy raises, the store still
    // holds its old texts with the matching count.
    TEXT_s** copies = CopyTexts(count, texts, true);
    FreeTexts(s.numTexts, s.texts);
    s.texts = copies;
    s.numTexts = count;
    return 0;
}

// Returns copies, so the caller can change or free the strings without touching the store. An
// empty store gives a null array.
int JAX_KQTEST_get_string_array(tag_t, int* count, char*** strings) {
    if (!count || !strings) return Refuse(__func__, "a null output");
    const Store& s = S();
    *strings = CopyStrings(s.numStrings, s.strings, false);
    *count = s.numStrings;
    return 0;
}

int JAX_KQTEST_set_string_array(tag_t, int count, const char* const* strings) {
    if (!ValidArray(count, strings)) return Refuse(__func__, "a negative count, or a count without values");
    Store& s = S();
    // As with the texts, the old array goes only once all the copies are there. A count of 0
    // stores a null array and so clears the list.
    char** copies = CopyStrings(count, strings, false);
    FreeStrings(s.numStrings, s.strings);
    s.strings = copies;
    s.numStrings = count;
    return 0;
}

int JAX_KQTEST_get_variant_array(tag_t, int* count, SCRIPTOR_variant_s** variants) {
    if (!count || !variants) return Refuse(__func__, "a null output");
    const Store& s = S();
    auto* copies = s.numVariants
                       ? static_cast<SCRIPTOR_variant_s*>(SM_alloc(sizeof(SCRIPTOR_variant_s) * s.numVariants))
                       : nullptr;
    for (int i = 0; i < s.numVariants; ++i) {
        // The elements come from plain SM_alloc memory with undefined contents, so each is
        // initialised before the copy.
        SCRIPTOR_init_variant(&copies[i]);
        SCRIPTOR_copy_variant(&s.variants[i], &copies[i]);
    }
    *count = s.numVariants;
    *variants = copies;
    return 0;
}

int JAX_KQTEST_set_variant_array(tag_t, int count, const SCRIPTOR_variant_s* variants) {
    if (!ValidArray(count, variants)) return Refuse(__func__, "a negative count, or a count without values");
    Store& s = S();
    auto* stored = static_cast<SCRIPTOR_variant_s*>(
        SM_realloc_persistent(s.variants, sizeof(SCRIPTOR_variant_s) * static_cast<std::size_t>(count)));
    // When the array grows, say from 2 to 5, the last three slots have no meaningful kind word.
    // CopyVariantInto sets the word in each slot before copying.
    for (int i = 0; i < count; ++i) CopyVariantInto(variants[i], stored[i]);
    // The resize may have moved the block, so the pointer must be stored again even when the count
    // is unchanged.
    s.variants = stored;
    s.numVariants = count;
    return 0;
}

int JAX_KQTEST_get_struct_array(tag_t, int* count, JA_KQTEST_struct_t** structs) {
    if (!count || !structs) return Refuse(__func__, "a null output");
    const Store& s = S();
    auto* copies = s.numStructs ? static_cast<JA_KQTEST_struct_t*>(SM_alloc(sizeof(JA_KQTEST_struct_t) * s.numStructs))
                                : nullptr;
    // The elements are raw memory here; CopyStruct writes all three members, so nothing has to be
    // prepared first.
    for (int i = 0; i < s.numStructs; ++i) CopyStruct(s.structs[i], copies[i]);
    *count = s.numStructs;
    *structs = copies;
    return 0;
}

int JAX_KQTEST_set_struct_array(tag_t, int count, const JA_KQTEST_struct_t* structs) {
    if (!ValidArray(count, structs)) return Refuse(__func__, "a negative count, or a count without values");
    Store& s = S();
    auto* stored = static_cast<JA_KQTEST_struct_t*>(
        SM_realloc_persistent(s.structs, sizeof(JA_KQTEST_struct_t) * static_cast<std::size_t>(count)));
    // CopyStruct gives each slot an empty kind word before the variant is copied, which also
    // covers slots added by the resize.
    for (int i = 0; i < count; ++i) CopyStruct(structs[i], stored[i]);
    s.structs = stored;
    s.numStructs = count;
    return 0;
}

// ---- Pointer objects --------------------------------------------------------------

int JAX_KQTEST_get_ptr_obj(tag_t, JA_KQTEST_ptr_obj_t* ptrObj) {
    if (!ptrObj) return Refuse(__func__, "a null output");
    Store& s = S();
    // The output is the stored object itself, not a copy. Changes made to it through the
    // JAX_KQTEST_POINTER setters show up in the store, and disposing of it leaves it there.
    if (!s.ptrObj) s.ptrObj = NewStoredPtrObj();
    *ptrObj = s.ptrObj;
    ERROR_lprintf("JAX_KQTEST_get_ptr_obj - returning %p\n", static_cast<void*>(s.ptrObj));
    return 0;
}

int JAX_KQTEST_set_ptr_obj(tag_t, JA_KQTEST_ptr_obj_t ptrObj) {
    if (!ptrObj) return Refuse(__func__, "a null pointer object");
    ERROR_lprintf("JAX_KQTEST_set_ptr_obj - copying from %p\n", static_cast<void*>(ptrObj));
    Store& s = S();
    // A zeroed object is enough as a target, because the copy below fills in every member; the
    // values of JAX_KQTEST_create_ptr_obj would only be thrown away.
    if (!s.ptrObj) s.ptrObj = AllocPtrObj(true);
    // A caller may hand back the object it got from JAX_KQTEST_get_ptr_obj. Its changes are then
    // already in the store, and there is nothing to copy.
    if (ptrObj != s.ptrObj) CopyPtrObj(*ptrObj, s.ptrObj);
    return 0;
}

int JAX_KQTEST_get_ptr_objects(tag_t, int* count, JA_KQTEST_ptr_obj_t** ptrObjects) {
    if (!count || !ptrObjects) return Refuse(__func__, "a null output");
    Store& s = S();
    // The null pointer, not a count of 0, means that the array was never read or written.
    // JAX_KQTEST_set_ptr_objects allocates at least one slot, so an array set to be empty stays
    // empty and is not replaced by the first three objects.
    if (!s.ptrObjects) {
        auto* stored = static_cast<PtrObj**>(SM_calloc_persistent(kFirstPtrObjectsCount, sizeof(PtrObj*)));
        for (int i = 0; i < kFirstPtrObjectsCount; ++i) {
            stored[i] = NewStoredPtrObj();
            // Replaces the IntValue of 1 that each new object starts with, so the three objects
            // can be told apart by 0, 1 and 2.
            stored[i]->IntValue = i;
        }
        s.ptrObjects = stored;
        s.numPtrObjects = kFirstPtrObjectsCount;
    }
    // The extra slot keeps the request above zero when the array is empty, and it stays null:
    // three objects take four slots, the last one null.
    auto* copies = static_cast<PtrObj**>(SM_calloc(static_cast<std::size_t>(s.numPtrObjects) + 1, sizeof(PtrObj*)));
    try {
        for (int i = 0; i < s.numPtrObjects; ++i) {
            // Unlike JAX_KQTEST_get_ptr_obj, this hands out copies, so changing them does not
            // reach the store. IsStoredPtrObj does not find them, so JAX_KQTEST_POINTER_dispose
            // really frees each one.
            copies[i] = AllocPtrObj(false);
            CopyPtrObj(*s.ptrObjects[i], copies[i]);
        }
    } catch (...) {
        for (int i = 0; i < s.numPtrObjects; ++i) FreePtrObj(copies[i]);
        SM_free(copies);
        throw;
    }
    *count = s.numPtrObjects;
    *ptrObjects = copies;
    return 0;
}

int JAX_KQTEST_set_ptr_objects(tag_t, int count, const JA_KQTEST_ptr_obj_t* ptrObjects) {
    if (!ValidArray(count, ptrObjects)) return Refuse(__func__, "a negative count, or a count without objects");
    // All entries are checked before anything is allocated, so a refused call leaves the stored
    // array as it was.
    for (int i = 0; i < count; ++i)
        if (!ptrObjects[i]) return Refuse(__func__, "a null pointer object in the array");
    Store& s = S();
    // The copies are made first, so that the stored objects may be among the given ones.
    auto* stored = static_cast<PtrObj**>(SM_calloc_persistent(static_cast<std::size_t>(count) + 1, sizeof(PtrObj*)));
    try {
        for (int i = 0; i < count; ++i) {
            stored[i] = AllocPtrObj(true);
            CopyPtrObj(*ptrObjects[i], stored[i]);
        }
    } catch (...) {
        // Slots after the failing one are still null, which FreePtrObj skips. The old array has
        // not been touched at this point.
        for (int i = 0; i < count; ++i) FreePtrObj(stored[i]);
        SM_free(stored);
        throw;
    }
    // Nothing can fail in the copying any more, so the old objects are freed and the new array
    // takes their place together with its count.
    for (int i = 0; i < s.numPtrObjects; ++i) FreePtrObj(s.ptrObjects[i]);
    SM_free(s.ptrObjects);
    s.ptrObjects = stored;
    s.numPtrObjects = count;
    return 0;
}

int JAX_KQTEST_POINTER_get_int_value(JA_KQTEST_ptr_obj_t ptrObj, int* value) {
    if (!ptrObj || !value) return Refuse(__func__, "a null pointer object or output");
    *value = ptrObj->IntValue;
    return 0;
}

// Writes to the object it is given. The store changes with it only if that object is a stored one,
// as JAX_KQTEST_get_ptr_obj returns.
int JAX_KQTEST_POINTER_set_int_value(JA_KQTEST_ptr_obj_t ptrObj, int value) {
    if (!ptrObj) return Refuse(__func__, "a null pointer object");
    ptrObj->IntValue = value;
    return 0;
}

// The strings are copied into ordinary memory for the caller; the object keeps its own persistent
// ones.
int JAX_KQTEST_POINTER_get_string_values(JA_KQTEST_ptr_obj_t ptrObj, int* count, char*** strings) {
    if (!ptrObj || !count || !strings) return Refuse(__func__, "a null pointer object or output");
    *strings = CopyStrings(ptrObj->numStringValues, ptrObj->stringValues, false);
    *count = ptrObj->numStringValues;
    return 0;
}

int JAX_KQTEST_POINTER_set_string_values(JA_KQTEST_ptr_obj_t ptrObj, int count, const char* const* strings) {
    if (!ptrObj) return Refuse(__func__, "a null pointer object");
    if (!ValidArray(count, strings)) return Refuse(__func__, "a negative count, or a count without values");
    // Copied before the old values are freed, so the strings given may be the object's own, and a
    // failing copy leaves the object unchanged.
    char** copies = CopyStrings(count, strings, true);
    FreeStrings(ptrObj->numStringValues, ptrObj->stringValues);
    ptrObj->stringValues = copies;
    ptrObj->numStringValues = count;
    return 0;
}

int JAX_KQTEST_POINTER_get_values(JA_KQTEST_ptr_obj_t ptrObj, int* theInteger, char** theString) {
    if (!ptrObj || !theInteger || !theString) return Refuse(__func__, "a null pointer object or output");
    ERROR_lprintf("JAX_KQTEST_POINTER_get_values - reading from %p\n", static_cast<void*>(ptrObj));
    *theInteger = ptrObj->theInteger;
    *theString = SM_string_copy(OrEmpty(ptrObj->theString));
    return 0;
}

int JAX_KQTEST_POINTER_set_values(JA_KQTEST_ptr_obj_t ptrObj, int theInteger, const char* theString) {
    if (!ptrObj) return Refuse(__func__, "a null pointer object");
    // A null string is logged as NULL, although the object will hold an empty string.
    ERROR_lprintf("JAX_KQTEST_POINTER_set_values %p %d %s\n", static_cast<void*>(ptrObj), theInteger,
                  theString ? theString : "NULL");
    // The same allocator as every other copy of a pointer object's string.
    char* copy = SM_string_copy_persistent(OrEmpty(theString));
    // Freed only after the copy above, since theString may point to this very string.
    SM_free(ptrObj->theString);
    ptrObj->theString = copy;
    ptrObj->theInteger = theInteger;
    return 0;
}

// Frees an object that belongs to the caller, such as one from JAX_KQTEST_create_ptr_obj or a copy
// from JAX_KQTEST_get_ptr_objects. A stored object is left alone and the call still answers 0, so
// callers need not know which kind they hold.
int JAX_KQTEST_POINTER_dispose(JA_KQTEST_ptr_obj_t ptrObj) {
    if (!ptrObj) return Refuse(__func__, "a null pointer object");
    if (!IsStoredPtrObj(ptrObj)) FreePtrObj(ptrObj);
    return 0;
}
