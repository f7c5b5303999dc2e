// The recording calls of the journaled wrappers and the call record of replays.
#include "scriptor/call.h"

#include <cstring>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "scriptor_internal.h"

using namespace Orvo::SCRIPTOR;

namespace {

// An output or result whose value is read when the call ends.
struct PendingOutput {
    std::size_t argument;
    void* address;
    const SCRIPTOR_type_struct_s* structType;
    const int* count = nullptr;  // the element count of a tag array result
};

struct OpenCall {
    JournalCall call;
    bool record = false;  // a top-level call of a journal being recorded
    bool thisGiven = false;
    bool argumentsEnded = false;
    std::vector<PendingOutput> outputs;
};

std::vector<OpenCall>& Stack() {
    static std::vector<OpenCall> stack;
    return stack;
}

int g_language = 0;

OpenCall& Current(const char* what) {
    if (Stack().empty()) ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "%s without an open call", what);
    return Stack().back();
}

// The open call, for recording an argument; null when it is not recorded.
OpenCall* Recorded(const char* what) {
    OpenCall& open = Current(what);
    if (open.argumentsEnded)
        ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "%s after the end of the arguments", what);
    return open.record ? &open : nullptr;
}

JournalArgument& Add(OpenCall& open, const char* name, Direction direction, Kind kind, const char* type = "") {
    JournalArgument a;
    a.name = name ? name : "";
    a.direction = direction;
    a.kind = kind;
    a.type = type ? type : "";
    open.call.arguments.push_back(std::move(a));
    return open.call.arguments.back();
}

void AddOutput(const char* what, void* value, const char* name, Direction direction, Kind kind, const char* type,
               const SCRIPTOR_type_struct_s* structType = nullptr) {
    OpenCall* open = Recorded(what);
    if (!open) return;
    Add(*open, name, direction, kind, type);
    open->outputs.push_back({open->call.arguments.size() - 1, value, structType});
}

std::vector<double> ReadStruct(const void* value, const SCRIPTOR_type_struct_s* type) {
    std::vector<double> fields;
    for (const FieldInfo& f : StructFields(type)) {
        double v = 0.0;
        if (value) std::memcpy(&v, static_cast<const char*>(value) + f.offset, sizeof v);
        fields.push_back(v);
    }
    return fields;
}

void Start(SCRIPTOR_type_class_s* type, CallKind kind, const char* name) {
    OpenCall open;
    open.call.className = ClassName(type);
    open.call.kind = kind;
    open.call.name = name ? name : "";
    open.record = Stack().empty() && Internal::Recording();
    Stack().push_back(std::move(open));
}

}  // namespace

void SCRIPTOR_start_call(SCRIPTOR_type_class_s* type, const char* name, SCRIPTOR_replay_fn_t) {
    Start(type, CallKind::Method, name);
}

void SCRIPTOR_start_property_call(SCRIPTOR_type_class_s* type, SCRIPTOR_method_type_t kind, const char* property,
                                  SCRIPTOR_replay_fn_t) {
    Start(type, kind == SCRIPTOR_property_set ? CallKind::Set : CallKind::Get, property);
}

void SCRIPTOR_set_method_attributes(SCRIPTOR_method_attribute_t attribute) {
    Current("SCRIPTOR_set_method_attributes").call.methodAttributes.push_back(attribute);
}

void SCRIPTOR_set_java_method_attributes(const char* first, const char* second) {
    Current("SCRIPTOR_set_java_method_attributes")
        .call.javaAttributes.emplace_back(first ? first : "", second ? second : "");
}

void SCRIPTOR_use_string_substitution_fn(SCRIPTOR_string_substitution_class_t*) {
    Current("SCRIPTOR_use_string_substitution_fn").call.stringSubstitution = true;
}

void SCRIPTOR_this(tag_t object) {
    OpenCall& open = Current("SCRIPTOR_this");
    if (open.thisGiven) ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "The object of a call is recorded twice");
    open.thisGiven = true;
    if (open.record) open.call.thisObject = Internal::InputObject(object);
}

void SCRIPTOR_this_implicit() {
    OpenCall& open = Current("SCRIPTOR_this_implicit");
    if (open.thisGiven) ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "The object of a call is recorded twice");
    open.thisGiven = true;
    open.call.implicitThis = true;
}

void SCRIPTOR_in_int(const int* value, const char* name) {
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
    if (OpenCall* open = Recorded("SCRIPTOR_in_enum"))
        Add(*open, name, Direction::In, Kind::Enum, EnumName(type)).integer = value ? *value : 0;
}

static void InTag(const tag_t* value, const char* name, SCRIPTOR_type_class_s* type, Kind kind) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_tag")) {
        const int object = Internal::InputObject(value ? *value : NULL_TAG);
        Add(*open, name, Direction::In, kind, ClassName(type)).object = object;
    }
}

void SCRIPTOR_in_tag(const tag_t* value, const char* name, SCRIPTOR_type_class_s* type) {
    InTag(value, name, type, Kind::Tag);
}

void SCRIPTOR_in_non_null_tag(const tag_t* value, const char* name, SCRIPTOR_type_class_s* type) {
    InTag(value, name, type, Kind::NonNullTag);
}

void SCRIPTOR_in_tag_array(SCRIPTOR_type_class_s* type, int count, const tag_t* tags, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_tag_array")) {
        std::vector<int> objects;
        for (int i = 0; tags && i < count; ++i) objects.push_back(Internal::InputObject(tags[i]));
        Add(*open, name, Direction::In, Kind::TagArray, ClassName(type)).objects = std::move(objects);
    }
}

void SCRIPTOR_in_struct(const void* value, const char* name, SCRIPTOR_type_struct_s* type) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_struct"))
        Add(*open, name, Direction::In, Kind::Struct, StructName(type)).fields = ReadStruct(value, type);
}

void SCRIPTOR_in_string(const char* value, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_string"))
        Add(*open, name, Direction::In, Kind::String).text = value ? value : "";
}

void SCRIPTOR_in_utf8_string(const TEXT_s* value, const char* name) {
    if (OpenCall* open = Recorded("SCRIPTOR_in_utf8_string"))
        Add(*open, name, Direction::In, Kind::Utf8).text = value && value->utf8 ? value->utf8 : "";
}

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

void SCRIPTOR_result_string(char** value, const char* name) {
    AddOutput("SCRIPTOR_result_string", value, name, Direction::Result, Kind::String, "");
}

void SCRIPTOR_result_tag_array(int* count, tag_t** tags, const char* name, SCRIPTOR_type_class_s* type) {
    AddOutput("SCRIPTOR_result_tag_array", tags, name, Direction::Result, Kind::TagArray, ClassName(type));
    if (OpenCall* open = Recorded("SCRIPTOR_result_tag_array")) open->outputs.back().count = count;
}

void SCRIPTOR_end_of_arguments() {
    OpenCall& open = Current("SCRIPTOR_end_of_arguments");
    if (!open.thisGiven)
        ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_CALL, "The call %s has no object", open.call.name.c_str());
    open.argumentsEnded = true;
}

void SCRIPTOR_end_call(int code) {
    OpenCall open = std::move(Current("SCRIPTOR_end_call"));
    Stack().pop_back();
    if (!open.record) return;
    open.call.status = code;
    for (const PendingOutput& out : open.outputs) {
        JournalArgument& a = open.call.arguments[out.argument];
        // A failed call's outputs hold whatever the caller left in them.
        if (code != 0) {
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
        case Kind::Struct: a.fields = ReadStruct(out.address, out.structType); break;
        case Kind::TagArray: {
            const tag_t* tags = out.address ? *static_cast<tag_t* const*>(out.address) : nullptr;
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
        default: break;
        }
    }
    Internal::CommitCall(open.call);
}

bool SCRIPTOR_had_exception(int code) {
    if (!ERROR_should_be_reraised(code)) return false;
    // The exception travels on: the wrapper will not end its call, so it ends here.
    if (!Stack().empty()) Stack().pop_back();
    return true;
}

bool SCRIPTOR_wnt_exception(unsigned int code, void*) {
    ERROR_lprintf("An exception (code %u) reached an exported automation entry; the entry returns 65\n", code);
    return true;
}

int SCRIPTOR_ask_automation_language() { return g_language; }
void SCRIPTOR_set_automation_language(int language) { g_language = language; }

namespace Orvo::SCRIPTOR {

int AskOpenCallDepth() { return static_cast<int>(Stack().size()); }

struct Call::Slot {
    Kind kind;
    Direction direction;
    double real = 0.0;
    int integer = 0;
    bool logical = false;
    tag_t tag = NULL_TAG;
    std::vector<double> buffer;  // a struct, aligned for its doubles
    std::string text;
    TEXT_s utf8{nullptr};
    std::vector<tag_t> tags;    // a tag array
    char* made = nullptr;       // a text result, the implementation's allocation
    tag_t* madeTags = nullptr;  // a tag array result, the implementation's allocation
    ~Slot() {
        SM_free(made);
        SM_free(madeTags);
    }
};

Call::Call(const JournalCall& recorded) : m_recorded(recorded) {
    for (const JournalArgument& a : recorded.arguments) {
        auto slot = std::make_unique<Slot>();
        slot->kind = a.kind == Kind::NonNullTag ? Kind::Tag : a.kind;
        slot->direction = a.direction;
        if (a.direction == Direction::In) {
            slot->real = a.real;
            slot->integer = static_cast<int>(a.integer);
            slot->logical = a.integer != 0;
            slot->text = a.text;
            slot->utf8.utf8 = slot->text.c_str();
        }
        if (a.kind == Kind::TagArray && a.direction == Direction::In) slot->tags.assign(a.objects.size(), NULL_TAG);
        if (a.kind == Kind::Struct) {
            const SCRIPTOR_type_struct_s* type = FindStruct(a.type.c_str());
            const int size = type ? StructSize(type) : static_cast<int>(a.fields.size() * sizeof(double));
            slot->buffer.assign((static_cast<std::size_t>(size) + sizeof(double) - 1) / sizeof(double), 0.0);
            if (a.direction == Direction::In && type) {
                const auto& fields = StructFields(type);
                for (std::size_t i = 0; i < fields.size() && i < a.fields.size(); ++i)
                    std::memcpy(reinterpret_cast<char*>(slot->buffer.data()) + fields[i].offset, &a.fields[i],
                                sizeof(double));
            }
        }
        m_slots.push_back(std::move(slot));
    }
}

Call::~Call() = default;

const Call::Slot& Call::At(int index, Kind kind, bool output) const {
    if (index < 0 || index >= static_cast<int>(m_slots.size()))
        ERROR_internal(__FILE__, __LINE__, "Recorded argument %d of %s does not exist", index, m_recorded.name.c_str());
    const Slot& slot = *m_slots[static_cast<std::size_t>(index)];
    const bool isOutput = slot.direction != Direction::In;
    const bool kindMatches = slot.kind == kind || (kind == Kind::Int && slot.kind == Kind::Enum) ||
                             (kind == Kind::Struct && slot.kind == Kind::Struct);
    if (!kindMatches || isOutput != output)
        ERROR_internal(__FILE__, __LINE__, "Recorded argument %d of %s is not of the kind asked", index,
                       m_recorded.name.c_str());
    return slot;
}

Call::Slot& Call::At(int index, Kind kind, bool output) {
    return const_cast<Slot&>(static_cast<const Call*>(this)->At(index, kind, output));
}

double Call::GetInputDouble(int index) const { return At(index, Kind::Double, false).real; }
int Call::GetInputInt(int index) const { return At(index, Kind::Int, false).integer; }
bool Call::GetInputLogical(int index) const { return At(index, Kind::Logical, false).logical; }
tag_t Call::GetInputTag(int index) const { return At(index, Kind::Tag, false).tag; }
const char* Call::GetInputString(int index) const { return At(index, Kind::String, false).text.c_str(); }
const TEXT_s* Call::GetInputUtf8String(int index) const { return &At(index, Kind::Utf8, false).utf8; }

void* Call::GetReference(int index) {
    if (index >= 0 && index < static_cast<int>(m_slots.size())) {
        Slot& slot = *m_slots[static_cast<std::size_t>(index)];
        if (slot.kind == Kind::Struct) return slot.buffer.data();
        if (slot.kind == Kind::TagArray) return slot.tags.data();
    }
    ERROR_internal(__FILE__, __LINE__, "Recorded argument %d of %s is no struct or array", index,
                   m_recorded.name.c_str());
}

int Call::GetInputArrayLength(int index) const {
    return static_cast<int>(At(index, Kind::TagArray, false).tags.size());
}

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
char** Call::GetOutputString(int index) { return &At(index, Kind::String, true).made; }
int* Call::GetOutputArrayCount(int index) { return &At(index, Kind::TagArray, true).integer; }
tag_t** Call::GetOutputArray(int index) { return &At(index, Kind::TagArray, true).madeTags; }

void Call::SetTag(int index, tag_t tag) { At(index, Kind::Tag, false).tag = tag; }

}  // namespace Orvo::SCRIPTOR
