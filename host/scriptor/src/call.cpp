// The recording calls of the journaled wrappers and the call record of replays.
#include "scriptor/call.h"

#include <algorithm>
#include <cstring>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "scriptor_internal.h"

using namespace Orvo::SCRIPTOR;

namespace {

// An output or result whose value is read when the call ends.
struct PendingOutput {
    // An index rather than a pointer, because the argument list may move its elements when it
    // grows.
    std::size_t argument;
    // Points at the wrapper's own variable, which must stay alive until SCRIPTOR_end_call reads
    // it. For strings, arrays and pointer objects that variable is itself a pointer.
    void* address;
    // Set for structs and struct arrays, whose bytes cannot be read without their field list; null
    // for the other kinds.
    const SCRIPTOR_type_struct_s* structType;
    const int* count = nullptr;  // the element count of an array result
};

// One wrapper call between its start and its end. The wrapper starts it, gives the object and the
// arguments, ends the arguments, runs the implementation and ends the call; the start, the object
// and the order are tracked even when nothing is recorded.
struct OpenCall {
    JournalCall call;
    bool record = false;  // a top-level call of a journal being recorded
    // Set by whichever of the three functions gives the object; a second one raises an error, and
    // so does ending the arguments without one.
    bool thisGiven = false;
    bool argumentsEnded = false;
    std::vector<PendingOutput> outputs;
    std::vector<const void*> destroyed;  // pointer objects whose life the call ends
};

// The innermost call is at the back. A start pushes an entry, and SCRIPTOR_end_call or
// SCRIPTOR_had_exception removes it, so a reference to an entry must not be kept across either.
std::vector<OpenCall>& Stack() {
    static std::vector<OpenCall> stack;
    return stack;
}

int g_language = 0;

OpenCall& Current(const char* what) {
    // The raise must not return, since taking the back of an empty stack is undefined.
    if (Stack().empty()) ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "%s without an open call", what);
    return Stack().back();
}

// The open call, for recording an argument; null when it is not recorded.
OpenCall* Recorded(const char* what) {
    OpenCall& open = Current(what);
    // Checked before asking whether the call is recorded, so a wrapper with its steps in the wrong
    // order fails in nested calls and without a journal too.
    if (open.argumentsEnded)
        ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "%s after the end of the arguments", what);
    return open.record ? &open : nullptr;
}

// The returned reference is good only until the next argument is added, because the list may then
// move. Callers therefore fill the argument at once.
JournalArgument& Add(OpenCall& open, const char* name, Direction direction, Kind kind, const char* type = "") {
    JournalArgument a;
    a.name = name ? name : "";
    a.direction = direction;
    a.kind = kind;
    a.type = type ? type : "";
    open.call.arguments.push_back(std::move(a));
    return open.call.arguments.back();
}

// Notes where the value will be, without reading it: the implementation has not run yet.
// SCRIPTOR_end_call fetches it through the pending entry made here.
void AddOutput(const char* what, void* value, const char* name, Direction direction, Kind kind, const char* type,
               const SCRIPTOR_type_struct_s* structType = nullptr) {
    OpenCall* open = Recorded(what);
    if (!open) return;
    Add(*open, name, direction, kind, type);
    // The argument just added is the last one, so its index is the size less one.
    open->outputs.push_back({open->call.arguments.size() - 1, value, structType});
}

// A variant as the journal writes it; a tag as the journal's number of an object
// the call uses (inputs) or gives back (outputs).
JournalVariant RecordVariant(const SCRIPTOR_variant_s& value, bool output) {
    JournalVariant v;
    v.kind = value.kind;
    switch (value.kind) {
    case SCRIPTOR_VARIANT_DOUBLE: v.real = value.value.real; break;
    case SCRIPTOR_VARIANT_TAG:
        v.object = output ? Internal::OutputObject(value.value.tag) : Internal::InputObject(value.value.tag);
        break;
    case SCRIPTOR_VARIANT_EMPTY: break;
    // Ints and logicals share the integer member, and a kind not listed here is read the same way.
    default: v.integer = value.value.integer; break;
    }
    return v;
}

// The fields of one struct: numbers (int fields as numbers too) and variants.
void ReadStruct(const void* value, const SCRIPTOR_type_struct_s* type, bool output, JournalArgument& a) {
    // Numbers and variants go to two separate lists, each in field order. A struct of a double
    // 1.5, a variant and an int 3 gives the fields 1.5 and 3 and one variant; the constructor of
    // Call deals them out again by walking the same field list.
    const char* bytes = static_cast<const char*>(value);
    for (const FieldInfo& f : StructFields(type)) {
        if (f.basicType == SCRIPTOR_BASIC_VARIANT) {
            SCRIPTOR_variant_s v;
            // A null struct still gives one entry for each field, an empty variant or a zero, so
            // the lists keep the length that the replay counts on.
            SCRIPTOR_init_variant(&v);
            if (bytes) std::memcpy(&v, bytes + f.offset, sizeof v);
            a.variants.push_back(RecordVariant(v, output));
        } else if (f.basicType == SCRIPTOR_BASIC_INT) {
            std::int32_t v = 0;
            if (bytes) std::memcpy(&v, bytes + f.offset, sizeof v);
            // A 32-bit int fits a double exactly, so it comes back unchanged when the replay
            // converts it.
            a.fields.push_back(v);
        } else {
            double v = 0.0;
            if (bytes) std::memcpy(&v, bytes + f.offset, sizeof v);
            a.fields.push_back(v);
        }
    }
}

void ReadStructArray(int count, const void* values, const SCRIPTOR_type_struct_s* type, bool output,
                     JournalArgument& a) {
    // A null array or a count of zero or less is recorded as no elements.
    a.count = values && count > 0 ? count : 0;
    // The elements follow one another in the same flat lists: three structs of two numbers each
    // give six fields, and the count tells where each struct ends.
    for (int i = 0; i < a.count; ++i)
        ReadStruct(static_cast<const char*>(values) + static_cast<std::size_t>(i) * StructSize(type), type, output, a);
}

void Start(SCRIPTOR_type_class_s* type, CallKind kind, const char* name) {
    OpenCall open;
    open.call.className = ClassName(type);
    open.call.kind = kind;
    open.call.name = name ? name : "";
    // Must be worked out before the push, since an empty stack is what marks a top-level call.
    // Calls that an implementation makes through other wrappers find the stack occupied and are
    // not recorded.
    open.record = Stack().empty() && Internal::Recording();
    Stack().push_back(std::move(open));
}

}  // namespace

// The replay function is accepted but not kept; the journal entry identifies the call by class,
// kind and name.
void SCRIPTOR_start_call(SCRIPTOR_type_class_s* type, const char* name, SCRIPTOR_replay_fn_t) {
    Start(type, CallKind::Method, name);
}

void SCRIPTOR_start_property_call(SCRIPTOR_type_class_s* type, SCRIPTOR_method_type_t kind, const char* property,
                                  SCRIPTOR_replay_fn_t) {
    // Whatever is not a property set is recorded as a get.
    Start(type, kind == SCRIPTOR_property_set ? CallKind::Set : CallKind::Get, property);
}

// Attributes are collected on the open call whether or not it is recorded, in the order given;
// those of an unrecorded call vanish with it.
void SCRIPTOR_set_method_attributes(SCRIPTOR_method_attribute_t attribute) {
    Current("SCRIPTOR_set_method_attributes").call.methodAttributes.push_back(attribute);
}

void SCRIPTOR_set_java_method_attributes(const char* first, const char* second) {
    Current("SCRIPTOR_set_java_method_attributes")
        .call.javaAttributes.emplace_back(first ? first : "", second ? second : "");
}

void SCRIPTOR_use_string_substitution_fn(SCRIPTOR_string_substitution_class_t*) {
    // Only the fact that a substitution is used is kept, not which one.
    Current("SCRIPTOR_use_string_substitution_fn").call.stringSubstitution = true;
}

void SCRIPTOR_this(tag_t object) {
    OpenCall& open = Current("SCRIPTOR_this");
    if (open.thisGiven) ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "The object of a call is recorded twice");
    // Marked for unrecorded calls as well, because SCRIPTOR_end_of_arguments checks it for them
    // too. The journal's number of the object is asked for only when recording.
    open.thisGiven = true;
    if (open.record) open.call.thisObject = Internal::InputObject(object);
}

// Satisfies the check for an object without naming one, so the journal call carries a flag in
// place of a number.
void SCRIPTOR_this_implicit() {
    OpenCall& open = Current("SCRIPTOR_this_implicit");
    if (open.thisGiven) ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "The object of a call is recorded twice");
    open.thisGiven = true;
    open.call.implicitThis = true;
}

void SCRIPTOR_this_ptr(const void* object) {
    OpenCall& open = Current("SCRIPTOR_this_ptr");
    if (open.thisGiven) ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "The object of a call is recorded twice");
    open.thisGiven = true;
    if (open.record) open.call.thisObject = Internal::InputPointer(object);
}

void SCRIPTOR_destroy_ptr(const void* object) {
    OpenCall& open = Current("SCRIPTOR_destroy_ptr");
    // Disposing of null ends no object's life, so there is nothing to record or forget, but a call
    // must still be open.
    if (!object) return;
    // Remembered even when the call is not recorded, because the object's number has to be dropped
    // at the end in that case too. The number itself is looked up here, while the object still has
    // it.
    open.destroyed.push_back(object);
    if (open.record) open.call.destroys.push_back(Internal::InputPointer(object));
}

// Runs the disposer and passes its code on, so the wrapper can hand it to SCRIPTOR_end_call.
int SCRIPTOR_run_disposer(SCRIPTOR_disposer_fn_t disposer, void* object) {
    if (!disposer) ERROR_internal(__FILE__, __LINE__, "A pointer object is disposed of without a disposer");
    return disposer(object);
}

void SCRIPTOR_in_int(const int* value, const char* name) {
    // A null address is recorded as 0, and the other plain inputs follow the same rule with 0.0,
    // false or an empty text.
    if (OpenCall* open = Recorded("SCRIPTOR_in_int"))
        Add(*open, name, Direction::In, Kind::Int).integer = value ? *value : 0;
}

void SCRIPTOR_in_double(const double* value, const char* name, SCRIPTOR_ParameterAttribute attribute) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_double")) {
        JournalArgument& a = Add(*open, name, Direction::In, Kind::Double);
        a.real = value ? *value : 0.0;
        a.attribute = attribute;
    }
}

void SCRIPTOR_in_logical(const bool* value, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_logical"))
        Add(*open, name, Direction::In, Kind::Logical).integer = value && *value ? 1 : 0;
}

void SCRIPTOR_in_enum(const int* value, const char* name, SCRIPTOR_type_enum_s* type) {
    // The journal keeps both the number and the name of the enum type.
    if (OpenCall* open = Recorded("SCRIPTOR_in_enum"))
        Add(*open, name, Direction::In, Kind::Enum, EnumName(type)).integer = value ? *value : 0;
}

static void InTag(const tag_t* value, const char* name, SCRIPTOR_type_class_s* type, Kind kind) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_tag")) {
        // Looked up before the argument is added, so an error raised by the lookup would leave no
        // half-filled argument in the call.
        const int object = Internal::InputObject(value ? *value : NULL_TAG);
        Add(*open, name, Direction::In, kind, ClassName(type)).object = object;
    }
}

void SCRIPTOR_in_tag(const tag_t* value, const char* name, SCRIPTOR_type_class_s* type) {
    InTag(value, name, type, Kind::Tag);
}

// Differs from SCRIPTOR_in_tag only in the recorded kind. The constructor of Call folds the two
// kinds into one, so a replay reads both with GetInputTag.
void SCRIPTOR_in_non_null_tag(const tag_t* value, const char* name, SCRIPTOR_type_class_s* type) {
    InTag(value, name, type, Kind::NonNullTag);
}

void SCRIPTOR_in_tag_array(SCRIPTOR_type_class_s* type, int count, const tag_t* tags, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_tag_array")) {
        std::vector<int> objects;
        // A null array or a count of zero or less gives an empty list, as in the other input
        // arrays.
        for (int i = 0; tags && i < count; ++i) objects.push_back(Internal::InputObject(tags[i]));
        Add(*open, name, Direction::In, Kind::TagArray, ClassName(type)).objects = std::move(objects);
    }
}

void SCRIPTOR_in_struct(const void* value, const char* name, SCRIPTOR_type_struct_s* type) {
    // Passing false makes the tags inside the struct's variants count as objects the call uses
    // rather than gives back.
    if (OpenCall* open = Recorded("SCRIPTOR_in_struct"))
        ReadStruct(value, type, false, Add(*open, name, Direction::In, Kind::Struct, StructName(type)));
}

void SCRIPTOR_in_int_array(int count, const int* values, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_int_array")) {
        JournalArgument& a = Add(*open, name, Direction::In, Kind::IntArray);
        for (int i = 0; values && i < count; ++i) a.integers.push_back(values[i]);
    }
}

void SCRIPTOR_in_string_array(int count, const char* const* values, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_string_array")) {
        JournalArgument& a = Add(*open, name, Direction::In, Kind::StringArray);
        // A null element becomes an empty text instead of being skipped, so the later elements
        // keep their positions.
        for (int i = 0; values && i < count; ++i) a.texts.emplace_back(values[i] ? values[i] : "");
    }
}

void SCRIPTOR_in_utf8_string_array(int count, const TEXT_s* const* values, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_utf8_string_array")) {
        JournalArgument& a = Add(*open, name, Direction::In, Kind::Utf8Array);
        for (int i = 0; values && i < count; ++i)
            a.texts.emplace_back(values[i] && values[i]->utf8 ? values[i]->utf8 : "");
    }
}

void SCRIPTOR_in_variant(const SCRIPTOR_variant_s* value, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_variant")) {
        // A null variant is recorded as an empty one, so the argument carries exactly one variant
        // either way.
        SCRIPTOR_variant_s empty;
        SCRIPTOR_init_variant(&empty);
        const JournalVariant v = RecordVariant(value ? *value : empty, false);
        Add(*open, name, Direction::In, Kind::Variant).variants.push_back(v);
    }
}

void SCRIPTOR_in_variant_array(int count, const SCRIPTOR_variant_s* values, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_variant_array")) {
        std::vector<JournalVariant> variants;
        for (int i = 0; values && i < count; ++i) variants.push_back(RecordVariant(values[i], false));
        Add(*open, name, Direction::In, Kind::VariantArray).variants = std::move(variants);
    }
}

void SCRIPTOR_in_struct_array(int count, const void* values, const char* name, SCRIPTOR_type_struct_s* type) {
    // The count is stored with the argument as well, since the flat field lists alone do not show
    // how many structs there were.
    if (OpenCall* open = Recorded("SCRIPTOR_in_struct_array"))
        ReadStructArray(count, values, type, false,
                        Add(*open, name, Direction::In, Kind::StructArray, StructName(type)));
}

void SCRIPTOR_in_ptr(const void* value, const char* name, SCRIPTOR_type_class_s* type) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_ptr")) {
        // Pointer objects are numbered through their own lookup, apart from the one for tags.
        const int object = Internal::InputPointer(value);
        Add(*open, name, Direction::In, Kind::Pointer, ClassName(type)).object = object;
    }
}

void SCRIPTOR_in_ptr_array(SCRIPTOR_type_class_s* type, int count, const void* const* values, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_ptr_array")) {
        std::vector<int> objects;
        for (int i = 0; values && i < count; ++i) objects.push_back(Internal::InputPointer(values[i]));
        Add(*open, name, Direction::In, Kind::PointerArray, ClassName(type)).objects = std::move(objects);
    }
}

void SCRIPTOR_in_string(const char* value, const char* name) {
    // Null and the empty string are recorded alike, and a replay passes an empty string for both.
    if (OpenCall* open = Recorded("SCRIPTOR_in_string"))
        Add(*open, name, Direction::In, Kind::String).text = value ? value : "";
}

void SCRIPTOR_in_utf8_string(const TEXT_s* value, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_utf8_string"))
        Add(*open, name, Direction::In, Kind::Utf8).text = value && value->utf8 ? value->utf8 : "";
}

// This and the output and result functions after it differ in direction, kind and type name; each
// leaves the value to be read when the call ends. The address may be null, which is then read as a
// zero, an empty text or no elements.
void SCRIPTOR_out_double(double* value, const char* name) {
    AddOutput("SCRIPTOR_out_double", value, name, Direction::Out, Kind::Double, "");
}
void SCRIPTOR_out_logical(bool* value, const char* name) {
    AddOutput("SCRIPTOR_out_logical", value, name, Direction::Out, Kind::Logical, "");
}
void SCRIPTOR_out_tag(tag_t* value, const char* name, SCRIPTOR_type_class_s* type) {
    AddOutput("SCRIPTOR_out_tag", value, name, Direction::Out, Kind::Tag, ClassName(type));
}
void SCRIPTOR_out_struct(void* value, const char* name, SCRIPTOR_type_struct_s* type) {
    // The type goes along twice: its name for the journal, and the type itself so the fields can
    // be read at the end.
    AddOutput("SCRIPTOR_out_struct", value, name, Direction::Out, Kind::Struct, StructName(type), type);
}
void SCRIPTOR_result_int(int* value, const char* name) {
    AddOutput("SCRIPTOR_result_int", value, name, Direction::Result, Kind::Int, "");
}
void SCRIPTOR_result_double(double* value, const char* name) {
    AddOutput("SCRIPTOR_result_double", value, name, Direction::Result, Kind::Double, "");
}
void SCRIPTOR_result_logical(bool* value, const char* name) {
    AddOutput("SCRIPTOR_result_logical", value, name, Direction::Result, Kind::Logical, "");
}
void SCRIPTOR_result_enum(int* value, const char* name, SCRIPTOR_type_enum_s* type) {
    AddOutput("SCRIPTOR_result_enum", value, name, Direction::Result, Kind::Enum, EnumName(type));
}
void SCRIPTOR_result_tag(tag_t* value, const char* name, SCRIPTOR_type_class_s* type) {
    AddOutput("SCRIPTOR_result_tag", value, name, Direction::Result, Kind::Tag, ClassName(type));
}
void SCRIPTOR_result_struct(void* value, const char* name, SCRIPTOR_type_struct_s* type) {
    AddOutput("SCRIPTOR_result_struct", value, name, Direction::Result, Kind::Struct, StructName(type), type);
}

// Takes the address of the wrapper's string pointer, because the implementation sets that pointer
// only later.
void SCRIPTOR_result_string(char** value, const char* name) {
    AddOutput("SCRIPTOR_result_string", value, name, Direction::Result, Kind::String, "");
}

void SCRIPTOR_result_tag_array(int* count, tag_t** tags, const char* name, SCRIPTOR_type_class_s* type) {
    AddOutput("SCRIPTOR_result_tag_array", tags, name, Direction::Result, Kind::TagArray, ClassName(type));
    // The last pending output is the one just added. An unrecorded call has no such entry, hence
    // the second check before the count is attached.
    if (OpenCall* open = Recorded("SCRIPTOR_result_tag_array")) open->outputs.back().count = count;
}

void SCRIPTOR_out_int(int* value, const char* name) {
    AddOutput("SCRIPTOR_out_int", value, name, Direction::Out, Kind::Int, "");
}
void SCRIPTOR_out_string(char** value, const char* name) {
    AddOutput("SCRIPTOR_out_string", value, name, Direction::Out, Kind::String, "");
}

// An array result: the address of its array and of its count.
static void AddArrayOutput(const char* what, void* values, const int* count, const char* name, Kind kind,
                           const char* type = "", const SCRIPTOR_type_struct_s* structType = nullptr) {
    AddOutput(what, values, name, Direction::Result, kind, type, structType);
    // The count is kept as an address too, because the implementation writes it together with the
    // array.
    if (OpenCall* open = Recorded(what)) open->outputs.back().count = count;
}

void SCRIPTOR_result_int_array(int* count, int** values, const char* name) {
    AddArrayOutput("SCRIPTOR_result_int_array", values, count, name, Kind::IntArray);
}
void SCRIPTOR_result_string_array(int* count, char*** values, const char* name) {
    AddArrayOutput("SCRIPTOR_result_string_array", values, count, name, Kind::StringArray);
}
void SCRIPTOR_result_utf8_string(TEXT_s** value, const char* name) {
    AddOutput("SCRIPTOR_result_utf8_string", value, name, Direction::Result, Kind::Utf8, "");
}
void SCRIPTOR_result_utf8_string_array(int* count, TEXT_s*** values, const char* name) {
    AddArrayOutput("SCRIPTOR_result_utf8_string_array", values, count, name, Kind::Utf8Array);
}
// Unlike the string and array results, this takes the address of the record itself and not of a
// pointer to it, which ReadArrayOutput has to allow for.
void SCRIPTOR_result_variant(SCRIPTOR_variant_s* value, const char* name) {
    AddOutput("SCRIPTOR_result_variant", value, name, Direction::Result, Kind::Variant, "");
}
void SCRIPTOR_result_variant_array(int* count, SCRIPTOR_variant_s** values, const char* name) {
    AddArrayOutput("SCRIPTOR_result_variant_array", values, count, name, Kind::VariantArray);
}
void SCRIPTOR_result_struct_array(int* count, void** values, const char* name, SCRIPTOR_type_struct_s* type) {
    AddArrayOutput("SCRIPTOR_result_struct_array", values, count, name, Kind::StructArray, StructName(type), type);
}
void SCRIPTOR_result_ptr(void** value, const char* name, SCRIPTOR_type_class_s* type) {
    AddOutput("SCRIPTOR_result_ptr", value, name, Direction::Result, Kind::Pointer, ClassName(type));
}
// Both the array and its count are read at the end, and each element then gets a number as a
// pointer object.
void SCRIPTOR_result_ptr_array(int* count, void*** values, const char* name, SCRIPTOR_type_class_s* type) {
    AddArrayOutput("SCRIPTOR_result_ptr_array", values, count, name, Kind::PointerArray, ClassName(type));
}

void SCRIPTOR_end_of_arguments() {
    OpenCall& open = Current("SCRIPTOR_end_of_arguments");
    // The wrapper must have given an object, even an implicit one, before this point. Nested and
    // unrecorded calls are checked as well.
    if (!open.thisGiven)
        ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "The call %s has no object", open.call.name.c_str());
    // From here on, recording another argument raises an error.
    open.argumentsEnded = true;
}

// The value of an output of the kinds that came with pointer objects and arrays.
static void ReadArrayOutput(const PendingOutput& out, JournalArgument& a) {
    // A missing count address or a negative count reads as no elements.
    const int count = out.count && out.address ? std::max(*out.count, 0) : 0;
    // For strings, arrays and pointer objects the address holds a pointer, which is followed here.
    // For a single variant the address is the record itself, so that case below ignores this value
    // and uses the address.
    const void* values = out.address ? *static_cast<void* const*>(out.address) : nullptr;
    switch (a.kind) {
    case Kind::Utf8: {
        const TEXT_s* text = static_cast<const TEXT_s*>(values);
        a.text = text && text->utf8 ? text->utf8 : "";
        break;
    }
    case Kind::Variant:
        if (out.address)
            a.variants.push_back(RecordVariant(*static_cast<const SCRIPTOR_variant_s*>(out.address), true));
        break;
    case Kind::Pointer: a.object = Internal::OutputPointer(values); break;
    case Kind::IntArray:
        for (int i = 0; values && i < count; ++i) a.integers.push_back(static_cast<const int*>(values)[i]);
        break;
    case Kind::StringArray:
        for (int i = 0; values && i < count; ++i) {
            const char* text = static_cast<char* const*>(values)[i];
            a.texts.emplace_back(text ? text : "");
        }
        break;
    case Kind::Utf8Array:
        for (int i = 0; values && i < count; ++i) {
            const TEXT_s* text = static_cast<TEXT_s* const*>(values)[i];
            a.texts.emplace_back(text && text->utf8 ? text->utf8 : "");
        }
        break;
    case Kind::VariantArray:
        for (int i = 0; values && i < count; ++i)
            a.variants.push_back(RecordVariant(static_cast<const SCRIPTOR_variant_s*>(values)[i], true));
        break;
    // Passing true makes the tags inside the elements' variants count as objects the call gives
    // back.
    case Kind::StructArray: ReadStructArray(count, values, out.structType, true, a); break;
    case Kind::PointerArray:
        for (int i = 0; values && i < count; ++i)
            a.objects.push_back(Internal::OutputPointer(static_cast<void* const*>(values)[i]));
        break;
    default: break;
    }
}

void SCRIPTOR_end_call(int code) {
    // Moved out and taken off the stack first, so the entry is gone whichever way this function is
    // left, and the depth is already back to its outer value when the call is committed.
    OpenCall open = std::move(Current("SCRIPTOR_end_call"));
    Stack().pop_back();
    // A destroyed pointer object's number names nothing once its call ends,
    // whether the call is recorded or runs inside another.
    struct Forget {
        const std::vector<const void*>& destroyed;
        // Runs on leaving the function, so also on the early return for an unrecorded call. For a
        // recorded one it runs after the commit, while the journal may still need the numbers.
        ~Forget() {
            // The list is a reference into the call taken off the stack; that call is declared
            // earlier in the function and so outlives this object.
            for (const void* p : destroyed) Internal::ForgetPointer(p);
        }
    } forget{open.destroyed};
    if (!open.record) return;
    open.call.status = code;
    for (const PendingOutput& out : open.outputs) {
        JournalArgument& a = open.call.arguments[out.argument];
        // A failed call's outputs hold whatever the caller left in them.
        if (code != 0) {
            // The argument stays in the call, marked as having no value, so the positions of the
            // arguments match a successful call.
            a.unset = true;
            continue;
        }
        switch (a.kind) {
        case Kind::Int:
        case Kind::Enum: a.integer = out.address ? *static_cast<const int*>(out.address) : 0; break;
        case Kind::Double: a.real = out.address ? *static_cast<const double*>(out.address) : 0.0; break;
        case Kind::Logical: a.integer = out.address && *static_cast<const bool*>(out.address) ? 1 : 0; break;
        case Kind::Tag:
            a.object = Internal::OutputObject(out.address ? *static_cast<const tag_t*>(out.address) : NULL_TAG);
            break;
        case Kind::Struct: ReadStruct(out.address, out.structType, true, a); break;
        case Kind::TagArray: {
            const tag_t* tags = out.address ? *static_cast<tag_t* const*>(out.address) : nullptr;
            // Without an array the count is not used, and a negative count leaves the loop below
            // without a turn.
            const int count = out.count && tags ? *out.count : 0;
            a.objects.clear();
            for (int i = 0; i < count; ++i) a.objects.push_back(Internal::OutputObject(tags[i]));
            break;
        }
        case Kind::String: {
            const char* text = out.address ? *static_cast<char* const*>(out.address) : nullptr;
            a.text = text ? text : "";
            break;
        }
        // The remaining kinds, those read through a second pointer or as a variant, are handled
        // together.
        default: ReadArrayOutput(out, a); break;
        }
    }
    Internal::CommitCall(open.call);
}

// Asked by a wrapper about a code it caught. False leaves the stack alone, and the wrapper goes on
// to end its call as usual; after true it must not end the call, or the entry of an outer call
// would be removed.
bool SCRIPTOR_had_exception(int code) {
    if (!ERROR_should_be_reraised(code)) return false;
    // The exception travels on: the wrapper will not end its call, so it ends here.
    if (!Stack().empty()) Stack().pop_back();
    return true;
}

// The answer is true whatever the code is; the code only goes into the log line.
bool SCRIPTOR_wnt_exception(unsigned int code, void*) {
    ERROR_lprintf("An exception (code %u) reached an exported automation entry; the entry returns 65\n", code);
    return true;
}

// The language is a plain stored number that nothing else in these recording functions consults.
int SCRIPTOR_ask_automation_language() { return g_language; }
void SCRIPTOR_set_automation_language(int language) { g_language = language; }

namespace Orvo::SCRIPTOR {

// 0 outside any wrapper, 1 inside a top-level call, and one more for each wrapper called within
// another.
int AskOpenCallDepth() { return static_cast<int>(Stack().size()); }

// Storage for one argument of a replayed call. One layout serves all kinds, and the kind and
// direction decide which members are in use: inputs are copied in by the constructor of Call,
// while results are written by the implementation through the addresses that the GetOutput
// functions give.
struct Call::Slot {
    // Never the non-null tag kind, which the constructor of Call stores as a plain tag.
    Kind kind;
    Direction direction;
    double real = 0.0;
    int integer = 0;  // an int, or the count of an array result
    bool logical = false;
    tag_t tag = NULL_TAG;
    std::vector<double> buffer;  // a struct or a struct array, aligned for its doubles
    std::string text;
    // Its pointer refers to the text member above, so that string must not change once this is
    // set.
    TEXT_s utf8{nullptr};
    std::vector<tag_t> tags;  // a tag array
    std::vector<int> ints;
    std::vector<std::string> texts;
    // Points into the strings of the texts list, giving the implementation a plain C array; the
    // UTF-8 list of pointers refers to the records before it in the same way.
    std::vector<const char*> textPointers;
    std::vector<TEXT_s> utf8s;
    std::vector<const TEXT_s*> utf8Pointers;
    std::vector<SCRIPTOR_variant_s> variants;  // a variant (one) or a variant array
    void* pointer = nullptr;
    std::vector<void*> pointers;
    // What the implementation allocated for a result, freed with the call.
    char* made = nullptr;
    tag_t* madeTags = nullptr;
    void* madeArray = nullptr;  // ints, variants, structs, pointer objects (the array only)
    char** madeStrings = nullptr;
    TEXT_s* madeText = nullptr;
    TEXT_s** madeTexts = nullptr;
    void* madePointer = nullptr;  // a pointer object: the program's, never freed here
    ~Slot() {
        SM_free(made);
        SM_free(madeTags);
        SM_free(madeArray);
        SM_free(madeText);
        // The number of strings to free is the count the implementation stored through
        // GetOutputArrayCount, so that count must match the array. For an input the integer may be
        // something else, but the array is null and nothing is walked.
        for (int i = 0; madeStrings && i < integer; ++i) SM_free(madeStrings[i]);
        SM_free(madeStrings);
        for (int i = 0; madeTexts && i < integer; ++i) SM_free(madeTexts[i]);
        SM_free(madeTexts);
    }
};

namespace {

// A recorded variant as a value; a tag is null until the replay maps it.
SCRIPTOR_variant_s VariantValue(const JournalVariant& v) {
    SCRIPTOR_variant_s value;
    SCRIPTOR_init_variant(&value);
    value.kind = v.kind;
    if (v.kind == SCRIPTOR_VARIANT_DOUBLE)
        value.value.real = v.real;
    else if (v.kind != SCRIPTOR_VARIANT_TAG)
        value.value.integer = v.integer;
    return value;
}

}  // namespace

// The first pass gives each recorded argument a slot of the same index and copies the inputs into
// it. The second notes where tags inside variants belong, which works only once the slots are
// filled and no longer change.
Call::Call(const JournalCall& recorded) : m_recorded(recorded) {
    for (const JournalArgument& a : recorded.arguments) {
        // Each slot has its own place on the heap, so the pointers into it stay valid while the
        // list of slots grows.
        auto slot = std::make_unique<Slot>();
        slot->kind = a.kind == Kind::NonNullTag ? Kind::Tag : a.kind;
        slot->direction = a.direction;
        if (a.direction == Direction::In) {
            slot->real = a.real;
            slot->integer = static_cast<int>(a.integer);
            // The record keeps a logical as an integer; both forms are set here and the kind
            // decides which one is read.
            slot->logical = a.integer != 0;
            slot->text = a.text;
            slot->utf8.utf8 = slot->text.c_str();
            for (std::int64_t v : a.integers) slot->ints.push_back(static_cast<int>(v));
            slot->texts = a.texts;
            for (const std::string& t : slot->texts) slot->utf8s.push_back(TEXT_s{t.c_str()});
            for (const std::string& t : slot->texts) slot->textPointers.push_back(t.c_str());
            // Addresses of the records are taken only after their list is complete; taken while it
            // was still growing, they could point at freed storage.
            for (const TEXT_s& t : slot->utf8s) slot->utf8Pointers.push_back(&t);
            if (a.kind == Kind::Variant || a.kind == Kind::VariantArray)
                for (const JournalVariant& v : a.variants) slot->variants.push_back(VariantValue(v));
            // The pointers stay null until the replay fills them in with SetArrayPtr; only the
            // length is known here.
            if (a.kind == Kind::PointerArray) slot->pointers.assign(a.objects.size(), nullptr);
        }
        // An output variant, or an input recorded without one, still gets an empty record, so the
        // getters for a single variant have something to point at.
        if (a.kind == Kind::Variant && slot->variants.empty()) {
            slot->variants.emplace_back();
            SCRIPTOR_init_variant(&slot->variants.back());
        }
        if (a.kind == Kind::TagArray && a.direction == Direction::In) slot->tags.assign(a.objects.size(), NULL_TAG);
        // An output struct needs a buffer for the implementation to fill. An output struct array
        // does not, since the implementation allocates it.
        if (a.kind == Kind::Struct || (a.kind == Kind::StructArray && a.direction == Direction::In)) {
            const SCRIPTOR_type_struct_s* type = FindStruct(a.type.c_str());
            const int count = a.kind == Kind::Struct ? 1 : a.count;
            // For a struct type that is not registered the size is one double for each recorded
            // field, and the buffer then stays zero.
            const int size = type ? StructSize(type) : static_cast<int>(a.fields.size() * sizeof(double));
            // Rounds the bytes up to whole doubles and adds one more. One struct of 20 bytes takes
            // (20 + 7) / 8 + 1 = 4 doubles, and no structs at all still take one, so the buffer's
            // address is never that of an empty list.
            slot->buffer.assign((static_cast<std::size_t>(size) * count + sizeof(double) - 1) / sizeof(double) + 1,
                                0.0);
            if (a.direction == Direction::In && type) {
                char* bytes = reinterpret_cast<char*>(slot->buffer.data());
                // Both positions run on across the elements and are not reset, because the
                // recorder put all elements into the same two lists.
                std::size_t number = 0, variant = 0;
                for (int k = 0; k < count; ++k, bytes += size) {
                    for (const FieldInfo& f : StructFields(type)) {
                        if (f.basicType == SCRIPTOR_BASIC_VARIANT) {
                            // When the record has fewer values than the struct type asks for, the
                            // remaining fields keep the buffer's zeros.
                            if (variant >= a.variants.size()) continue;
                            const SCRIPTOR_variant_s v = VariantValue(a.variants[variant]);
                            std::memcpy(bytes + f.offset, &v, sizeof v);
                            ++variant;
                        } else if (number < a.fields.size()) {
                            if (f.basicType == SCRIPTOR_BASIC_INT) {
                                // The record holds int fields as doubles, so they are turned back
                                // before being written at their 4-byte place.
                                const std::int32_t v = static_cast<std::int32_t>(a.fields[number]);
                                std::memcpy(bytes + f.offset, &v, sizeof v);
                            } else {
                                std::memcpy(bytes + f.offset, &a.fields[number], sizeof(double));
                            }
                            ++number;
                        }
                    }
                }
            }
        }
        m_slots.push_back(std::move(slot));
    }
    // Where the tags of input variants go once the replay has mapped their objects.
    for (std::size_t i = 0; i < recorded.arguments.size(); ++i) {
        const JournalArgument& a = recorded.arguments[i];
        Slot& slot = *m_slots[i];
        if (a.direction != Direction::In) continue;
        if (a.kind == Kind::Variant || a.kind == Kind::VariantArray) {
            // The slot's variants were made one for one from the recorded ones, so the same index
            // serves both.
            for (std::size_t k = 0; k < a.variants.size(); ++k)
                if (a.variants[k].kind == SCRIPTOR_VARIANT_TAG)
                    m_variantTags.push_back({a.variants[k].object, &slot.variants[k]});
        } else if ((a.kind == Kind::Struct || a.kind == Kind::StructArray) && !a.variants.empty()) {
            const SCRIPTOR_type_struct_s* type = FindStruct(a.type.c_str());
            if (!type) continue;
            std::vector<int> offsets;
            for (const FieldInfo& f : StructFields(type))
                if (f.basicType == SCRIPTOR_BASIC_VARIANT) offsets.push_back(f.offset);
            // Without a variant field there is nowhere to put a tag, and the divisions below would
            // divide by zero.
            if (offsets.empty()) continue;
            char* bytes = reinterpret_cast<char*>(slot.buffer.data());
            // Finds the place of the k-th variant in the buffer from its element and its field.
            // With two variant fields at 8 and 32 in a struct of 48 bytes, number 3 is in element
            // 1 at field offset 32, so at byte 48 + 32 = 80.
            for (std::size_t k = 0; k < a.variants.size(); ++k)
                if (a.variants[k].kind == SCRIPTOR_VARIANT_TAG)
                    m_variantTags.push_back({a.variants[k].object, reinterpret_cast<SCRIPTOR_variant_s*>(
                                                                       bytes + (k / offsets.size()) * StructSize(type) +
                                                                       offsets[k % offsets.size()])});
        }
    }
}

// Defined here, where the slot type is complete, because destroying the owned slots needs its full
// definition.
Call::~Call() = default;

// The single check behind most getters and setters: the index must exist, the kind must fit, and
// an input must not be taken for an output or the reverse. Out arguments and results count alike
// as outputs.
const Call::Slot& Call::At(int index, Kind kind, bool output) const {
    if (index < 0 || index >= static_cast<int>(m_slots.size()))
        ERROR_internal(__FILE__, __LINE__, "Recorded argument %d of %s does not exist", index, m_recorded.name.c_str());
    const Slot& slot = *m_slots[static_cast<std::size_t>(index)];
    const bool isOutput = slot.direction != Direction::In;
    // An enum is held as an int, so asking for an int also accepts an enum slot.
    const bool kindMatches = slot.kind == kind || (kind == Kind::Int && slot.kind == Kind::Enum) ||
                             (kind == Kind::Struct && slot.kind == Kind::Struct);
    if (!kindMatches || isOutput != output)
        ERROR_internal(__FILE__, __LINE__, "Recorded argument %d of %s is not of the kind asked", index,
                       m_recorded.name.c_str());
    return slot;
}

Call::Slot& Call::At(int index, Kind kind, bool output) {
    // Reuses the checks of the const form. Casting the const away is allowed because the slots
    // themselves are not const objects and this call is not const either.
    return const_cast<Slot&>(static_cast<const Call*>(this)->At(index, kind, output));
}

double Call::GetInputDouble(int index) const { return At(index, Kind::Double, false).real; }
int Call::GetInputInt(int index) const { return At(index, Kind::Int, false).integer; }
bool Call::GetInputLogical(int index) const { return At(index, Kind::Logical, false).logical; }
// Null until the replay has given the tag with SetTag, so the tags must be mapped before the
// implementation reads its arguments.
tag_t Call::GetInputTag(int index) const { return At(index, Kind::Tag, false).tag; }
// The text belongs to the slot and lasts as long as this call; the pointers that the other input
// getters return have the same life.
const char* Call::GetInputString(int index) const { return At(index, Kind::String, false).text.c_str(); }
const TEXT_s* Call::GetInputUtf8String(int index) const { return &At(index, Kind::Utf8, false).utf8; }

// Serves several kinds and so does its own checks. A struct is accepted in either direction, which
// lets the implementation fill an output struct in place.
void* Call::GetReference(int index) {
    if (index >= 0 && index < static_cast<int>(m_slots.size())) {
        Slot& slot = *m_slots[static_cast<std::size_t>(index)];
        if (slot.kind == Kind::Struct) return slot.buffer.data();
        if (slot.kind == Kind::StructArray && slot.direction == Direction::In) return slot.buffer.data();
        if (slot.kind == Kind::TagArray) return slot.tags.data();
    }
    ERROR_internal(__FILE__, __LINE__, "Recorded argument %d of %s is no struct or array", index,
                   m_recorded.name.c_str());
}

int Call::GetInputArrayLength(int index) const {
    if (index >= 0 && index < static_cast<int>(m_slots.size())) {
        const Slot& slot = *m_slots[static_cast<std::size_t>(index)];
        if (slot.direction == Direction::In) {
            switch (slot.kind) {
            case Kind::TagArray: return static_cast<int>(slot.tags.size());
            case Kind::IntArray: return static_cast<int>(slot.ints.size());
            case Kind::StringArray:
            case Kind::Utf8Array: return static_cast<int>(slot.texts.size());
            case Kind::VariantArray: return static_cast<int>(slot.variants.size());
            case Kind::PointerArray: return static_cast<int>(slot.pointers.size());
            // The buffer holds raw bytes with spare room, so its length does not give the number
            // of structs; the recorded count does.
            case Kind::StructArray: return m_recorded.arguments[static_cast<std::size_t>(index)].count;
            default: break;
            }
        }
    }
    ERROR_internal(__FILE__, __LINE__, "Recorded argument %d of %s is no input array", index, m_recorded.name.c_str());
}

// An empty array may come back as a null pointer, so callers go by GetInputArrayLength.
const int* Call::GetInputIntArray(int index) const { return At(index, Kind::IntArray, false).ints.data(); }
const char* const* Call::GetInputStringArray(int index) const {
    return At(index, Kind::StringArray, false).textPointers.data();
}
const TEXT_s* const* Call::GetInputUtf8StringArray(int index) const {
    return At(index, Kind::Utf8Array, false).utf8Pointers.data();
}
const SCRIPTOR_variant_s* Call::GetInputVariant(int index) const {
    // There is a record behind this even when none was recorded, because the constructor adds an
    // empty one.
    return At(index, Kind::Variant, false).variants.data();
}
const SCRIPTOR_variant_s* Call::GetInputVariantArray(int index) const {
    return At(index, Kind::VariantArray, false).variants.data();
}
void* Call::GetInputPtr(int index) const { return At(index, Kind::Pointer, false).pointer; }
void* const* Call::GetInputPtrArray(int index) const { return At(index, Kind::PointerArray, false).pointers.data(); }

void Call::SetPtr(int index, void* pointer) { At(index, Kind::Pointer, false).pointer = pointer; }

// Fills in one element once the replay knows the object; elements that were not set stay null.
void Call::SetArrayPtr(int index, int element, void* pointer) {
    Slot& slot = At(index, Kind::PointerArray, false);
    if (element < 0 || element >= static_cast<int>(slot.pointers.size()))
        ERROR_internal(__FILE__, __LINE__, "Element %d of recorded array %d does not exist", element, index);
    slot.pointers[static_cast<std::size_t>(element)] = pointer;
}

// Gives the implementation the place to store the array it allocates, which the slot then frees.
// The same member serves the other results that are freed as one block.
int** Call::GetOutputIntArray(int index) { return reinterpret_cast<int**>(&At(index, Kind::IntArray, true).madeArray); }
// The strings are freed one by one and then the array, going by the count stored through
// GetOutputArrayCount.
char*** Call::GetOutputStringArray(int index) { return &At(index, Kind::StringArray, true).madeStrings; }
TEXT_s** Call::GetOutputUtf8String(int index) { return &At(index, Kind::Utf8, true).madeText; }
TEXT_s*** Call::GetOutputUtf8StringArray(int index) { return &At(index, Kind::Utf8Array, true).madeTexts; }
// The variant lives in the slot itself, so the implementation writes into it and allocates
// nothing.
SCRIPTOR_variant_s* Call::GetOutputVariant(int index) {
    Slot& slot = At(index, Kind::Variant, true);
    return slot.variants.data();
}
SCRIPTOR_variant_s** Call::GetOutputVariantArray(int index) {
    return reinterpret_cast<SCRIPTOR_variant_s**>(&At(index, Kind::VariantArray, true).madeArray);
}
void** Call::GetOutputStructArray(int index) { return &At(index, Kind::StructArray, true).madeArray; }
void** Call::GetOutputPtr(int index) { return &At(index, Kind::Pointer, true).madePointer; }
// The array is freed with the slot, but the pointer objects in it are not.
void*** Call::GetOutputPtrArray(int index) {
    return reinterpret_cast<void***>(&At(index, Kind::PointerArray, true).madeArray);
}

// The element must lie within the recorded length, since the list was sized from the record and
// does not grow.
void Call::SetArrayTag(int index, int element, tag_t tag) {
    Slot& slot = At(index, Kind::TagArray, false);
    if (element < 0 || element >= static_cast<int>(slot.tags.size()))
        ERROR_internal(__FILE__, __LINE__, "Element %d of recorded array %d does not exist", element, index);
    slot.tags[static_cast<std::size_t>(element)] = tag;
}

double* Call::GetOutputDouble(int index) { return &At(index, Kind::Double, true).real; }
int* Call::GetOutputInt(int index) { return &At(index, Kind::Int, true).integer; }
bool* Call::GetOutputLogical(int index) { return &At(index, Kind::Logical, true).logical; }
tag_t* Call::GetOutputTag(int index) { return &At(index, Kind::Tag, true).tag; }
// The implementation stores a string it allocated here, and the slot frees it; a caller that needs
// it longer has to copy it.
char** Call::GetOutputString(int index) { return &At(index, Kind::String, true).made; }
// The count shares the integer member, which the slot's destructor reads to free string arrays, so
// the implementation has to set it together with the array.
int* Call::GetOutputArrayCount(int index) {
    if (index >= 0 && index < static_cast<int>(m_slots.size())) {
        Slot& slot = *m_slots[static_cast<std::size_t>(index)];
        const bool array = slot.kind == Kind::TagArray || slot.kind == Kind::IntArray ||
                           slot.kind == Kind::StringArray || slot.kind == Kind::Utf8Array ||
                           slot.kind == Kind::VariantArray || slot.kind == Kind::StructArray ||
                           slot.kind == Kind::PointerArray;
        if (array && slot.direction != Direction::In) return &slot.integer;
    }
    ERROR_internal(__FILE__, __LINE__, "Recorded argument %d of %s is no array result", index, m_recorded.name.c_str());
}
tag_t** Call::GetOutputArray(int index) { return &At(index, Kind::TagArray, true).madeTags; }

// Accepts only an input of the tag kind, which includes those recorded as non-null; tags in arrays
// go through SetArrayTag instead.
void Call::SetTag(int index, tag_t tag) { At(index, Kind::Tag, false).tag = tag; }

}  // namespace Orvo::SCRIPTOR
