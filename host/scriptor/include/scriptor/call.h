// Recording automation calls. A journaled wrapper announces its call, records its
// object and arguments, runs the implementation and closes the call with the
// result code:
//
//   SCRIPTOR_start_call(type, "SetRadius", replay);   or SCRIPTOR_start_property_call
//   SCRIPTOR_this(arc);                                or SCRIPTOR_this_implicit()
//   SCRIPTOR_in_double(&radiusCopy, "radius", 0);      inputs, outputs, the result
//   SCRIPTOR_end_of_arguments();
//   ... the implementation ...
//   SCRIPTOR_end_call(code);
//
// Inputs are recorded when they are announced, outputs and the result when the
// call ends (through the pointers given). Calls nest: a wrapper that runs inside
// another call is not recorded; only top-level calls go into the journal being
// recorded. When an exception passes through a wrapper, the wrapper tells the
// manager its code with SCRIPTOR_had_exception; when the manager wants the
// exception itself (true) it abandons the call there and then, and the wrapper
// re-raises without SCRIPTOR_end_call.
//
// A replay hands each recorded call to its replay callback as a Call record whose
// accessors give the arguments by their 0-based index among the recorded
// arguments (the object is not one of them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/text.h"
#include "scriptor/journal.h"
#include "scriptor/types.h"
#include "scriptor/variant.h"

// The kind of a property call.
enum SCRIPTOR_method_type_t : int { SCRIPTOR_property_get = 1, SCRIPTOR_property_set = 2 };
// Information on a recorded double for the manager (2: an angle); 0 for none.
using SCRIPTOR_ParameterAttribute = int;
// A method attribute of the open call.
using SCRIPTOR_method_attribute_t = int;
// The string substitution a call may use; the class whose substitution applies.
using SCRIPTOR_string_substitution_class_t = SCRIPTOR_type_class_s;

void SCRIPTOR_start_call(SCRIPTOR_type_class_s* type, const char* name, SCRIPTOR_replay_fn_t replay);
void SCRIPTOR_start_property_call(SCRIPTOR_type_class_s* type, SCRIPTOR_method_type_t kind, const char* property,
                                  SCRIPTOR_replay_fn_t replay);
void SCRIPTOR_set_method_attributes(SCRIPTOR_method_attribute_t attribute);
void SCRIPTOR_set_java_method_attributes(const char* first, const char* second);
void SCRIPTOR_use_string_substitution_fn(SCRIPTOR_string_substitution_class_t* type);
void SCRIPTOR_this(tag_t object);
void SCRIPTOR_this_implicit();
// The object of the call is a pointer object (known by its address, not a tag).
void SCRIPTOR_this_ptr(const void* object);
// Marks the pointer object's end of life in the open call (after its object,
// before its arguments): from the end of the call on, the journal's number of the
// object names nothing, so that an object made later at the same address is a
// new one.
void SCRIPTOR_destroy_ptr(const void* object);
// A pointer object's disposer: a wrapper that ends the object's life.
using SCRIPTOR_disposer_fn_t = int (*)(void* object);
// Runs the disposer on the object and answers its result code.
int SCRIPTOR_run_disposer(SCRIPTOR_disposer_fn_t disposer, void* object);

void SCRIPTOR_in_int(const int* value, const char* name);
void SCRIPTOR_in_double(const double* value, const char* name, SCRIPTOR_ParameterAttribute attribute);
void SCRIPTOR_in_logical(const bool* value, const char* name);
void SCRIPTOR_in_enum(const int* value, const char* name, SCRIPTOR_type_enum_s* type);
void SCRIPTOR_in_tag(const tag_t* value, const char* name, SCRIPTOR_type_class_s* type);
void SCRIPTOR_in_non_null_tag(const tag_t* value, const char* name, SCRIPTOR_type_class_s* type);
void SCRIPTOR_in_tag_array(SCRIPTOR_type_class_s* type, int count, const tag_t* tags, const char* name);
void SCRIPTOR_in_struct(const void* value, const char* name, SCRIPTOR_type_struct_s* type);
void SCRIPTOR_in_string(const char* value, const char* name);
void SCRIPTOR_in_utf8_string(const TEXT_s* value, const char* name);
// Arrays are recorded with their count; a null array records no element.
void SCRIPTOR_in_int_array(int count, const int* values, const char* name);
void SCRIPTOR_in_string_array(int count, const char* const* values, const char* name);
void SCRIPTOR_in_utf8_string_array(int count, const TEXT_s* const* values, const char* name);
void SCRIPTOR_in_variant(const SCRIPTOR_variant_s* value, const char* name);
void SCRIPTOR_in_variant_array(int count, const SCRIPTOR_variant_s* values, const char* name);
// `count` structs of the type, one after another (the struct's size apart).
void SCRIPTOR_in_struct_array(int count, const void* values, const char* name, SCRIPTOR_type_struct_s* type);
void SCRIPTOR_in_ptr(const void* value, const char* name, SCRIPTOR_type_class_s* type);
void SCRIPTOR_in_ptr_array(SCRIPTOR_type_class_s* type, int count, const void* const* values, const char* name);

void SCRIPTOR_out_int(int* value, const char* name);
// An 8-bit text the implementation allocates (SM_alloc) and the caller frees.
void SCRIPTOR_out_string(char** value, const char* name);

void SCRIPTOR_out_double(double* value, const char* name);
void SCRIPTOR_out_logical(bool* value, const char* name);
void SCRIPTOR_out_tag(tag_t* value, const char* name, SCRIPTOR_type_class_s* type);
void SCRIPTOR_out_struct(void* value, const char* name, SCRIPTOR_type_struct_s* type);

void SCRIPTOR_result_int(int* value, const char* name);
void SCRIPTOR_result_double(double* value, const char* name);
void SCRIPTOR_result_logical(bool* value, const char* name);
void SCRIPTOR_result_enum(int* value, const char* name, SCRIPTOR_type_enum_s* type);
void SCRIPTOR_result_tag(tag_t* value, const char* name, SCRIPTOR_type_class_s* type);
void SCRIPTOR_result_struct(void* value, const char* name, SCRIPTOR_type_struct_s* type);
// An 8-bit text the implementation allocates (SM_alloc) and the caller frees (SM_free).
void SCRIPTOR_result_string(char** value, const char* name);
// A tag array the implementation allocates (SM_alloc) and the caller frees
// (SM_free): its count and its tags.
void SCRIPTOR_result_tag_array(int* count, tag_t** tags, const char* name, SCRIPTOR_type_class_s* type);
// Array results: a count and an array the implementation allocates (SM_alloc)
// and the caller frees (SM_free), with each text of a text array (an 8-bit
// text from SM_alloc, a UTF-8 text in one block, TEXT_copy). A UTF-8 text result
// is one such block. Pointer objects stay the caller's (only the array is freed).
void SCRIPTOR_result_int_array(int* count, int** values, const char* name);
void SCRIPTOR_result_string_array(int* count, char*** values, const char* name);
void SCRIPTOR_result_utf8_string(TEXT_s** value, const char* name);
void SCRIPTOR_result_utf8_string_array(int* count, TEXT_s*** values, const char* name);
void SCRIPTOR_result_variant(SCRIPTOR_variant_s* value, const char* name);
void SCRIPTOR_result_variant_array(int* count, SCRIPTOR_variant_s** values, const char* name);
void SCRIPTOR_result_struct_array(int* count, void** values, const char* name, SCRIPTOR_type_struct_s* type);
void SCRIPTOR_result_ptr(void** value, const char* name, SCRIPTOR_type_class_s* type);
void SCRIPTOR_result_ptr_array(int* count, void*** values, const char* name, SCRIPTOR_type_class_s* type);

void SCRIPTOR_end_of_arguments();
// Closes the open call with its result code (and records it when it is a
// top-level call of a journal being recorded).
void SCRIPTOR_end_call(int code);
// Told the code of an exception that reached a wrapper. True when the manager
// wants the exception to travel on: the call is abandoned (not recorded) and the
// wrapper re-raises. The manager wants the failures that must never become a
// result code: an exhausted memory manager, an internal error, a failed assertion.
bool SCRIPTOR_had_exception(int code);
// The filter of the exported entries: told of an exception that left a wrapper
// at an entry of the library; true makes the entry return 65. This manager
// accepts every such exception (a C caller cannot receive it) and writes it to
// the host log.
bool SCRIPTOR_wnt_exception(unsigned int code, void* exceptionPointers);

// The language that journals are written in; 0 unless set.
int SCRIPTOR_ask_automation_language();
void SCRIPTOR_set_automation_language(int language);

namespace Orvo::SCRIPTOR {

// The number of calls open now (0 between top-level calls).
int AskOpenCallDepth();

// One recorded call handed to a replay callback.
class Call {
public:
    explicit Call(const JournalCall& recorded);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    tag_t GetThisTag() const { return m_this; }
    // The object of a call recorded with SCRIPTOR_this_ptr.
    void* GetThisPtr() const { return m_thisPointer; }
    double GetInputDouble(int index) const;
    int GetInputInt(int index) const;  // ints and enums
    bool GetInputLogical(int index) const;
    tag_t GetInputTag(int index) const;
    const char* GetInputString(int index) const;
    const TEXT_s* GetInputUtf8String(int index) const;
    // The address of a recorded struct (an input's value, an output's buffer), of
    // the structs of an input struct array or of the tags of an input tag array.
    void* GetReference(int index);
    // The element count of an input array of any kind.
    int GetInputArrayLength(int index) const;
    const int* GetInputIntArray(int index) const;
    const char* const* GetInputStringArray(int index) const;
    const TEXT_s* const* GetInputUtf8StringArray(int index) const;
    const SCRIPTOR_variant_s* GetInputVariant(int index) const;
    const SCRIPTOR_variant_s* GetInputVariantArray(int index) const;
    void* GetInputPtr(int index) const;
    void* const* GetInputPtrArray(int index) const;
    double* GetOutputDouble(int index);
    int* GetOutputInt(int index);  // ints and enums
    bool* GetOutputLogical(int index);
    tag_t* GetOutputTag(int index);
    // Where the implementation puts a text it allocates; the call frees it.
    char** GetOutputString(int index);
    // Where the implementation puts the count and the tags of a tag array it
    // allocates; the call frees the tags.
    int* GetOutputArrayCount(int index);
    tag_t** GetOutputArray(int index);
    // The same for the other array results (the count through
    // GetOutputArrayCount); the call frees what the implementation allocates,
    // but no pointer object.
    int** GetOutputIntArray(int index);
    char*** GetOutputStringArray(int index);
    TEXT_s** GetOutputUtf8String(int index);
    TEXT_s*** GetOutputUtf8StringArray(int index);
    SCRIPTOR_variant_s* GetOutputVariant(int index);
    SCRIPTOR_variant_s** GetOutputVariantArray(int index);
    void** GetOutputStructArray(int index);
    void** GetOutputPtr(int index);
    void*** GetOutputPtrArray(int index);
    void SetStatus(int code) {
        m_status = code;
        m_statusSet = true;
    }

    // For the replay: the tags of the object and the tag inputs.
    void SetThisTag(tag_t tag) { m_this = tag; }
    void SetThisPtr(void* pointer) { m_thisPointer = pointer; }
    void SetTag(int index, tag_t tag);
    void SetArrayTag(int index, int element, tag_t tag);
    void SetPtr(int index, void* pointer);
    void SetArrayPtr(int index, int element, void* pointer);
    // The objects of the tag values of input variants (alone, in arrays and in
    // structs) as journal numbers, and where each goes.
    struct VariantTag {
        int object;
        SCRIPTOR_variant_s* variant;
    };
    const std::vector<VariantTag>& InputVariantTags() const { return m_variantTags; }
    int Status() const { return m_status; }
    bool StatusSet() const { return m_statusSet; }
    const JournalCall& Recorded() const { return m_recorded; }

private:
    struct Slot;
    const Slot& At(int index, Kind kind, bool output) const;
    Slot& At(int index, Kind kind, bool output);

    const JournalCall& m_recorded;
    tag_t m_this = NULL_TAG;
    void* m_thisPointer = nullptr;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<VariantTag> m_variantTags;
    int m_status = 0;
    bool m_statusSet = false;
};

}  // namespace Orvo::SCRIPTOR
