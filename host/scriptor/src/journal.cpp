// Journals: their text, which the recording writes and the reader reads back
// (journal_reader.cpp), with the tokens of the format the two share.
#include "scriptor/journal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scriptor/variant.h"
#include "scriptor_internal.h"

namespace Orvo::SCRIPTOR {

namespace Internal {

// Turns recorded journal entries into lines of space-separated words. Journal::Text writes a
// header and then passes each entry to EntryText, which gives a declaration one line and a call a
// block running from "call" to "end". Within that block ArgumentText writes direction, name, kind
// and value, with a layout that depends on the kind. The functions share no state, only the token
// spellings. Those are part of the format, and SignatureOf in journal_declarations.cpp builds its
// lookup text from them too, so a changed spelling affects replay as well as reading.
const char* KindToken(Kind kind) {
    switch (kind) {
    case Kind::Int: return "int";
    case Kind::Double: return "double";
    case Kind::Logical: return "logical";
    case Kind::Enum: return "enum";
    case Kind::Tag: return "tag";
    case Kind::NonNullTag: return "tag!";
    case Kind::TagArray: return "tags";
    case Kind::Struct: return "struct";
    case Kind::String: return "string";
    case Kind::Utf8: return "utf8";
    case Kind::IntArray: return "ints";
    case Kind::StringArray: return "strings";
    case Kind::Utf8Array: return "utf8s";
    case Kind::Variant: return "variant";
    case Kind::VariantArray: return "variants";
    case Kind::StructArray: return "structs";
    case Kind::Pointer: return "ptr";
    case Kind::PointerArray: return "ptrs";
    }
    // The switch has no default, so a compiler can warn when a new Kind lacks a token; a value
    // that no case names ends up here.
    return "?";
}

const char* DirectionToken(Direction direction) {
    switch (direction) {
    case Direction::In: return "in";
    case Direction::Out: return "out";
    case Direction::Result: return "result";
    }
    return "?";
}

const char* CallKindToken(CallKind kind) {
    switch (kind) {
    case CallKind::Method: return "method";
    case CallKind::Get: return "get";
    case CallKind::Set: return "set";
    }
    return "?";
}

// Seventeen significant digits are enough for an IEEE double to read back as the same value, at
// the price of longer text: 0.1 becomes 0.10000000000000001. NaN and the infinities are spelled
// out first because printf implementations differ in how they write them; the sign of a NaN is
// dropped.
std::string FormatDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Keeps any text on one line and its end recognisable: quotes and backslashes get a backslash,
// control bytes become \x and two hex digits, so a newline is written as \x0A.
std::string QuoteText(const std::string& text) {
    std::string out = "\"";
    // The bytes must be unsigned here: as signed chars, UTF-8 bytes from 0x80 up would be
    // negative, pass the test for c < 0x20 and be escaped instead of copied.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Object numbers start to count from 1 in the text: 7 gives "o7", while 0 stands for no object and
// gives "null".
std::string ObjectToken(int object) {
    if (object == 0) return "null";
    std::string token(1, 'o');  // appended: GCC 12 warns falsely on "o" + text when it optimises
    return token += std::to_string(object);
}

std::string VariantText(const JournalVariant& v) {
    switch (v.kind) {
    case SCRIPTOR_VARIANT_INT: return "int " + std::to_string(v.integer);
    case SCRIPTOR_VARIANT_DOUBLE: return "double " + FormatDouble(v.real);
    case SCRIPTOR_VARIANT_LOGICAL: return v.integer ? "logical true" : "logical false";
    case SCRIPTOR_VARIANT_TAG: return "tag " + ObjectToken(v.object);
    case SCRIPTOR_VARIANT_EMPTY: return "empty";
    // A kind without a token of its own keeps its number and integer, so the entry still shows
    // what was recorded; the real and object members are not written.
    default: return "kind " + std::to_string(v.kind) + " " + std::to_string(v.integer);
    }
}

// Size in bytes of one value of a basic type; 0 means the type is not one of these three, so
// callers must check before dividing or stepping by it.
int BasicTypeSize(int basicType) {
    switch (basicType) {
    case SCRIPTOR_BASIC_INT: return static_cast<int>(sizeof(std::int32_t));
    case SCRIPTOR_BASIC_DOUBLE: return static_cast<int>(sizeof(double));
    case SCRIPTOR_BASIC_VARIANT: return static_cast<int>(sizeof(SCRIPTOR_variant_s));
    default: return 0;
    }
}

// Appends a space and a word: in place of `text += " " + word`, on which GCC 12 warns
// falsely (-Wrestrict) when it optimises.
static void AddWord(std::string& text, std::string_view word) {
    text += ' ';
    text += word;
}

// The fields of one struct of the argument, from the next unwritten number and
// variant on. A struct this session does not know has its numbers only.
static std::string StructText(const JournalArgument& a, const SCRIPTOR_type_struct_s* type, std::size_t& number,
                              std::size_t& variant) {
    // The text starts with a space whenever it holds a word, so callers append it directly; going
    // through AddWord would double the space.
    std::string text;
    if (!type) {
        // Without a layout there is no telling where one struct ends, so this takes all the
        // numbers left. For an array of two unknown structs with six numbers, the first call
        // writes all six and the second adds nothing.
        for (; number < a.fields.size(); ++number) AddWord(text, FormatDouble(a.fields[number]));
        return text;
    }
    // Numbers and variants lie in separate lists, and the field order decides which list supplies
    // the next word. Where a list runs out, 0 or "empty" fills the place, so each field of the
    // layout is still represented.
    for (const FieldInfo& f : StructFields(type)) {
        if (f.basicType == SCRIPTOR_BASIC_VARIANT)
            AddWord(text, (variant < a.variants.size() ? VariantText(a.variants[variant++]) : "empty"));
        else
            AddWord(text, FormatDouble(number < a.fields.size() ? a.fields[number++] : 0.0));
    }
    return text;
}

std::string ArgumentText(const JournalArgument& a) {
    std::string line = std::string(DirectionToken(a.direction)) + " " + a.name + " " + KindToken(a.kind);
    // A lone "-" takes the place of the value, after the type if there is one. It cannot be
    // confused with a string holding a dash, since strings are written in quotes.
    if (a.unset) return line + (a.type.empty() ? "" : " " + a.type) + " -";
    // Positions in a.fields and a.variants, passed by reference to StructText so that each struct
    // of an array goes on where the previous one stopped.
    std::size_t number = 0, variant = 0;
    switch (a.kind) {
    case Kind::Int: AddWord(line, std::to_string(a.integer)); break;
    case Kind::Double:
        // Only an input double carries its attribute, placed before the value: "in x double 0 2.5"
        // against "out x double 2.5".
        if (a.direction == Direction::In) AddWord(line, std::to_string(a.attribute));
        AddWord(line, FormatDouble(a.real));
        break;
    case Kind::Logical: line += a.integer ? " true" : " false"; break;
    case Kind::Enum:
        AddWord(line, a.type);
        AddWord(line, std::to_string(a.integer));
        break;
    case Kind::Tag:
    case Kind::NonNullTag:
        AddWord(line, a.type);
        AddWord(line, ObjectToken(a.object));
        break;
    // Arrays put their count before the elements, so an empty one is written as 0 and the end of
    // the list is known without a closing mark.
    case Kind::TagArray:
        AddWord(line, a.type);
        AddWord(line, std::to_string(a.objects.size()));
        for (int o : a.objects) AddWord(line, ObjectToken(o));
        break;
    case Kind::Struct:
        AddWord(line, a.type);
        line += StructText(a, FindStruct(a.type.c_str()), number, variant);
        break;
    case Kind::String:
    case Kind::Utf8: AddWord(line, QuoteText(a.text)); break;
    case Kind::IntArray:
        AddWord(line, std::to_string(a.integers.size()));
        for (std::int64_t v : a.integers) AddWord(line, std::to_string(v));
        break;
    case Kind::StringArray:
    case Kind::Utf8Array:
        AddWord(line, std::to_string(a.texts.size()));
        for (const std::string& t : a.texts) AddWord(line, QuoteText(t));
        break;
    case Kind::Variant: AddWord(line, (a.variants.empty() ? std::string("empty") : VariantText(a.variants[0]))); break;
    case Kind::VariantArray:
        // The count is of variants, not words: "empty" is one word, "int 5" two, and the fallback
        // form "kind 9 5" three.
        AddWord(line, std::to_string(a.variants.size()));
        for (const JournalVariant& v : a.variants) AddWord(line, VariantText(v));
        break;
    case Kind::StructArray: {
        const SCRIPTOR_type_struct_s* type = FindStruct(a.type.c_str());
        AddWord(line, a.type);
        // The count comes from a.count, as the number of values alone does not give the number of
        // structs when the layout is unknown.
        AddWord(line, std::to_string(a.count));
        for (int i = 0; i < a.count; ++i) line += StructText(a, type, number, variant);
        break;
    }
    case Kind::Pointer:
        AddWord(line, a.type);
        AddWord(line, ObjectToken(a.object));
        break;
    case Kind::PointerArray:
        AddWord(line, a.type);
        AddWord(line, std::to_string(a.objects.size()));
        for (int o : a.objects) AddWord(line, ObjectToken(o));
        break;
    }
    return line;
}

}  // namespace Internal

using namespace Internal;

// ---- Text ---------------------------------------------------------------------------

std::string Journal::EntryText(const JournalEntry& entry) {
    // Each declaration is a single line ending in a newline, for example "part o1" or "ref o2 o1"
    // followed by the quoted sid.
    if (!entry.isCall) {
        const JournalDeclaration& d = entry.declaration;
        switch (d.how) {
        case JournalDeclaration::How::Part: return "part " + ObjectToken(d.object) + "\n";
        case JournalDeclaration::How::Ref:
            return "ref " + ObjectToken(d.object) + " " + ObjectToken(d.part) + " " + QuoteText(d.sid) + "\n";
        case JournalDeclaration::How::Lost: return "lost " + ObjectToken(d.object) + "\n";
        }
    }
    const JournalCall& c = entry.call;
    // Class, method and argument names are written without quotes, so they must not contain
    // spaces, which would shift the words after them.
    std::string text = "call " + (c.implicitThis ? std::string("implicit") : ObjectToken(c.thisObject)) + " " +
                       c.className + " " + CallKindToken(c.kind) + " " + c.name + "\n";
    // The optional lines come in a fixed order ahead of the arguments, each led by its own
    // keyword. Their number varies, which is why the block needs the closing "end" line, which
    // also carries the status.
    for (int a : c.methodAttributes) text += "  attributes " + std::to_string(a) + "\n";
    for (const auto& j : c.javaAttributes) text += "  java " + QuoteText(j.first) + " " + QuoteText(j.second) + "\n";
    if (c.stringSubstitution) text += "  substitution\n";
    for (int o : c.destroys) text += "  destroys " + ObjectToken(o) + "\n";
    for (const JournalArgument& a : c.arguments) text += "  " + ArgumentText(a) + "\n";
    text += "end " + std::to_string(c.status) + "\n";
    return text;
}
std::string Internal::JournalHeader() { return "FIGUR-JOURNAL " + std::to_string(SCRIPTOR_JOURNAL_VERSION) + "\n"; }

// Entries keep the order of the list, so a declaration placed before the calls that use its object
// stays before them.
std::string Journal::Text() const {
    std::string text = JournalHeader();
    for (const JournalEntry& e : entries) text += EntryText(e);
    return text;
}

// Counts calls alone; declarations are entries too, so this can be less than entries.size().
std::size_t Journal::CallCount() const {
    std::size_t n = 0;
    for (const JournalEntry& e : entries) n += e.isCall ? 1 : 0;
    return n;
}

}  // namespace Orvo::SCRIPTOR
