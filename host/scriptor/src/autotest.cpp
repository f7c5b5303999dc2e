// The automatic tests' printing of objects.
#include "scriptor/autotest.h"
#include "scriptor/custom_print.h"
#include "scriptor/print_params.h"

#include <map>
#include <set>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/so.h"
#include "scriptor_internal.h"

namespace {

// The code of a property getter's call: its answer, or the code of the host error
// it raised (handled here, so that one failing property does not end the print).
template <class Call>
int Guarded(Call&& call) {
    try {
        return call();
    } catch (const Orvo::Error::Exception& e) {
        e.MarkHandled(0);
        return e.askCode();
    }
}

// Holds what the printing functions share. Property printers add whole lines to the text at once,
// while the method, struct and parameter printers build one line piece by piece, which
// SCRIPTOR_test_print_method_end then moves to the text.
struct Printer {
    std::string text;
    std::string line;  // a line being built (method and struct lines)
    int level = 0;
    int nesting = 0;
    std::set<std::string> disabled;
    std::map<std::string, SCRIPTOR_custom_print_fn_t> custom;
    std::map<std::string, std::pair<SCRIPTOR_custom_print_level_fn_t, int>> customWithOption;
};

// Built at the first call, so a function registered while other static objects are still being
// constructed finds the maps ready.
Printer& P() {
    static Printer printer;
    return printer;
}

// Two spaces go before the text for each level, so level 2 indents by four. The level must not be
// negative, because the cast would turn it into a huge count.
void Line(const std::string& text) {
    P().text += std::string(static_cast<std::size_t>(P().level) * 2, ' ') + text + "\n";
}

std::string Number(double v) { return Orvo::SCRIPTOR::Internal::FormatDouble(v); }

}  // namespace

namespace Orvo::SCRIPTOR::Autotest {

// The set names the classes switched off, so a class that was never mentioned counts as enabled; a
// null name counts as disabled.
bool APIPrintEnabled(const char* className) { return className && !P().disabled.count(className); }

void SetAPIPrintEnabled(const char* className, bool enabled) {
    if (!className) return;
    if (enabled)
        P().disabled.erase(className);
    else
        P().disabled.insert(className);
}

int SubobjectNesting() { return P().nesting; }
void SetSubobjectNesting(int nesting) { P().nesting = nesting; }

void PrintObject(tag_t object, const char* className, const char* label) {
    SCRIPTOR_print_fn_t print = PrintFunction(className);
    if (!print) {
        Line(std::string("no print function for ") + (className ? className : "(null)"));
        return;
    }
    // The print function gets the address of this parameter, so the pointer is good only until it
    // returns.
    print(&object, label, 0);
}

std::string TakeOutput() {
    std::string out;
    // The swap hands over the text and leaves the buffer empty for the next print. The level, an
    // unfinished line and the registrations stay.
    out.swap(P().text);
    return out;
}

}  // namespace Orvo::SCRIPTOR::Autotest

// The given level replaces the current one and then rises by one for the contents: at level 1 the
// heading gets two spaces and the properties after it get four.
void SCRIPTOR_test_print_tag_start(tag_t object, const char* label, int level) {
    P().level = level;
    Line(std::string(label ? label : "") + " " + std::to_string(object) + " {");
    ++P().level;
}

void SCRIPTOR_test_print_tag_end() {
    // Goes back before printing, so that the brace lines up with its heading; an end without a
    // start stays at level 0.
    if (P().level > 0) --P().level;
    Line("}");
}

void SCRIPTOR_test_print_ptr_end() {
    if (P().level > 0) --P().level;
    Line("} (ptr)");
}

void SCRIPTOR_test_print_double_prop(const char* method, tag_t object, SCRIPTOR_double_getter_t getter,
                                     const char* name) {
    double v = 0.0;
    // Without a getter the code is 0 and the initial value is printed; the other property printers
    // treat a missing getter likewise.
    const int code = getter ? Guarded([&] { return getter(object, &v); }) : 0;
    if (code)
        SCRIPTOR_test_print_error(method, code);
    else
        Line(std::string(name) + " = " + Number(v));
}

void SCRIPTOR_test_print_string_prop(const char* method, tag_t object, SCRIPTOR_string_getter_t getter,
                                     const char* name) {
    char* v = nullptr;
    const int code = getter ? Guarded([&] { return getter(object, &v); }) : 0;
    if (code)
        SCRIPTOR_test_print_error(method, code);
    else
        Line(std::string(name) + " = " + Orvo::SCRIPTOR::Internal::QuoteText(v ? v : ""));
    // Frees the getter's string after either branch, since Line has already copied its text.
    SM_free(v);
}

void SCRIPTOR_test_print_logical_prop(const char* method, tag_t object, SCRIPTOR_logical_getter_t getter,
                                      const char* name) {
    bool v = false;
    const int code = getter ? Guarded([&] { return getter(object, &v); }) : 0;
    if (code)
        SCRIPTOR_test_print_error(method, code);
    else
        Line(std::string(name) + " = " + (v ? "true" : "false"));
}

void SCRIPTOR_test_print_enum_prop(const char* method, tag_t object, SCRIPTOR_type_enum_s* type,
                                   SCRIPTOR_enum_getter_t getter, const char* name, const char* memberTypeName) {
    int v = 0;
    const int code = getter ? Guarded([&] { return getter(object, &v); }) : 0;
    if (code) {
        SCRIPTOR_test_print_error(method, code);
        return;
    }
    std::string member = std::to_string(v);
    // The search does not stop at a match, so of two members with the same value the last one
    // listed is named. A value without a member stays a number: 7 prints as "7".
    for (const auto& m : Orvo::SCRIPTOR::EnumMembers(type))
        if (m.second == v) member = std::string(memberTypeName ? memberTypeName : "") + "." + m.first;
    Line(std::string(name) + " = " + member);
}

void SCRIPTOR_test_print_object_prop(const char* method, tag_t object, SCRIPTOR_object_getter_t getter,
                                     const char* name) {
    tag_t v = NULL_TAG;
    const int code = getter ? Guarded([&] { return getter(object, &v); }) : 0;
    if (code)
        SCRIPTOR_test_print_error(method, code);
    else
        Line(std::string(name) + " = " + std::to_string(v));
}

// The parameter printers append to this line until the method ends. The colon keeps it non-empty
// even for a null name, which is how SCRIPTOR_test_print_error sees that a method line is open.
void SCRIPTOR_test_print_method_start(const char* method) { P().line = std::string(method ? method : "") + ":"; }

void SCRIPTOR_test_print_method_end(const char*) {
    if (!P().line.empty()) Line(P().line);
    P().line.clear();
}

// Each piece brings its own leading space, so a method, a struct and an int field come out as one
// line such as "Move: origin { n = 3 }".
void SCRIPTOR_test_print_struct_start(const char* structName, int) {
    P().line += std::string(" ") + (structName ? structName : "") + " {";
}

void SCRIPTOR_test_print_struct_end(const char*, int) { P().line += " }"; }

void SCRIPTOR_test_print_param_double(double value, const char* field, int) {
    P().line += std::string(" ") + (field ? field : "") + " = " + Number(value);
}

void SCRIPTOR_test_print_error(const char* method, int code) {
    // An error inside a method joins the line being built, which already names the method;
    // otherwise it gets a line of its own.
    if (!P().line.empty()) {
        P().line += " error " + std::to_string(code);
        return;
    }
    Line(std::string(method ? method : "") + ": error " + std::to_string(code));
}

void SCRIPTOR_test_print_subobjects_of_object(void* object, const char*, int) {
    // The sub-object a journal can reach on a smart object is its definition.
    const tag_t tag = object ? *static_cast<const tag_t*>(object) : NULL_TAG;
    if (!SO_is_so(tag)) return;
    if (const Orvo::SO_parms* parms = SO_ask_parms(tag))
        Line(std::string("subobject ") + OM_ask_debug_object_name(parms));
}

void SCRIPTOR_test_print_tag_of_class(tag_t object, const char* className, const char*, int) {
    // Unlike PrintObject, an unknown class prints nothing here. The nested object starts at the
    // current level, and a matching start and end bring the level back to it.
    if (SCRIPTOR_print_fn_t print = Orvo::SCRIPTOR::PrintFunction(className)) print(&object, nullptr, P().level);
}

void SCRIPTOR_test_register_custom_print_fn(const char* className, SCRIPTOR_custom_print_fn_t fn) {
    if (className) P().custom[className] = fn;
}

void SCRIPTOR_test_print_call_custom_print_fn(void* object, const char* label, const char* className) {
    if (!className) return;
    auto it = P().custom.find(className);
    if (it != P().custom.end() && it->second) it->second(object, label);
}

// Kept apart from the functions without an option, so a class may have one of each and registering
// one kind does not replace the other.
void SCRIPTOR_test_register_custom_print_fn(const char* className, SCRIPTOR_custom_print_level_fn_t fn, int option) {
    if (className) P().customWithOption[className] = {fn, option};
}

SCRIPTOR_custom_print_level_fn_t SCRIPTOR_test_get_custom_print_fn(const char* className) {
    if (!className) return nullptr;
    auto it = P().customWithOption.find(className);
    return it == P().customWithOption.end() ? nullptr : it->second.first;
}

// A class without a registration also answers 0, so only SCRIPTOR_test_get_custom_print_fn tells
// that apart from a registered option of 0.
int SCRIPTOR_test_get_custom_print_option(const char* className) {
    if (!className) return 0;
    auto it = P().customWithOption.find(className);
    return it == P().customWithOption.end() ? 0 : it->second.second;
}

void SCRIPTOR_test_print_custom_data(const char* name, const char* value) {
    Line(std::string(name ? name : "") + " = " + (value ? value : ""));
}

// The address itself is not printed, so the text does not vary with where the object lies in
// memory.
void SCRIPTOR_test_print_ptr_start(const void*, const char* className, const char* label, int level) {
    P().level = level;
    Line(std::string(label ? label : "") + " " + (className ? className : "") + " {");
    ++P().level;
}

void SCRIPTOR_test_print_param_int(int value, const char* name, int) {
    P().line += std::string(" ") + (name ? name : "") + " = " + std::to_string(value);
}

void SCRIPTOR_test_print_param_string(const char* value, const char* name, int) {
    P().line += std::string(" ") + (name ? name : "") + " = " + Orvo::SCRIPTOR::Internal::QuoteText(value ? value : "");
}

void SCRIPTOR_test_print_param_variant(const SCRIPTOR_variant_s* value, const char* name, int) {
    // A null variant prints as "empty", just as an empty one does. The text is a new string, freed
    // once it has been appended.
    char* text = value ? SCRIPTOR_ask_string_of_variant(value) : nullptr;
    P().line += std::string(" ") + (name ? name : "") + " = " + (text ? text : "empty");
    SM_free(text);
}

void SCRIPTOR_test_print_param_tag(tag_t value, const char* name, int) {
    P().line += std::string(" ") + (name ? name : "") + " = " + std::to_string(value);
}

void SCRIPTOR_test_print_param_ptr(const void* value, const char* className, const char* name, int) {
    P().line += std::string(" ") + (name ? name : "") + " = " + (value ? (className ? className : "") : "null");
}
