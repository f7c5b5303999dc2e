// Journals: their strict reading. Every line is checked against the format and
// every call against the signatures the library declares for it; a journal that
// does not read is refused whole, with its file and line.
#include "scriptor/journal.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "scriptor/variant.h"
#include "scriptor_internal.h"

namespace Orvo::SCRIPTOR {

using namespace Internal;

namespace {

// Reads a journal in one forward pass. Read checks the header, then turns declaration lines into
// entries through Declaration and whole calls through CallEntry, which consumes lines up to their
// "end". NextLine supplies the tokens and keeps m_line current, so Fail can name the place. The
// methods share m_objects, the highest object number introduced so far, and that makes the order
// of parsing matter: an object counts as known only once the line that introduces it has been
// parsed. A Reader is good for one Read, since nothing resets its position.
class Reader {
public:
    Reader(const std::string& text, const char* source) : m_text(text), m_source(source ? source : "journal") {}

    Journal Read() {
        Journal journal;
        std::vector<std::string> tokens;
        // NextLine skips blank and comment lines, so a text made of nothing else is reported as
        // empty too, and the header need not stand on the first line.
        if (!NextLine(tokens)) Fail("the journal is empty");
        if (tokens.size() != 2 || tokens[0] != "FIGUR-JOURNAL")
            Fail("not a journal (it must start with \"FIGUR-JOURNAL <version>\")");
        const long version = Integer(tokens[1], "version");
        if (version != SCRIPTOR_JOURNAL_VERSION)
            Fail("journal version " + tokens[1] + " is not known (this program reads version " +
                 std::to_string(SCRIPTOR_JOURNAL_VERSION) + ")");
        while (NextLine(tokens)) {
            JournalEntry entry;
            // This reference stays valid through the branches below, because CallEntry reads the
            // following lines into a token vector of its own and leaves this one alone.
            const std::string& head = tokens[0];
            if (head == "part" || head == "ref" || head == "lost") {
                entry.declaration = Declaration(tokens);
            } else if (head == "call") {
                entry.isCall = true;
                entry.call = CallEntry(tokens);
            } else {
                Fail("\"" + head + "\" starts no journal line");
            }
            journal.entries.push_back(std::move(entry));
        }
        return journal;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { FailAt(m_line, what); }
    // Takes the line explicitly for checks that run after reading has moved on; CheckDeclaredTypes
    // uses it to point back at an argument. Being noreturn lets functions with a result end a
    // branch in Fail without a return statement.
    [[noreturn]] void FailAt(int line, const std::string& what) const {
        ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_JOURNAL, "%s:%d: %s", m_source.c_str(), line, what.c_str());
    }

    // The next line that is not blank or a comment, split into tokens; false at
    // the end. A last line without its newline has been cut short.
    bool NextLine(std::vector<std::string>& tokens) {
        while (m_pos < m_text.size()) {
            const std::size_t end = m_text.find('\n', m_pos);
            // Counted before the line is looked at, so numbers start at 1 and skipped lines count
            // as well; the messages then match what an editor shows.
            ++m_line;
            // The test comes before the comment test, so even a final comment line must end in a
            // newline.
            if (end == std::string::npos) {
                m_pos = m_text.size();
                Fail("the line is truncated (no end of line)");
            }
            std::string line = m_text.substr(m_pos, end - m_pos);
            m_pos = end + 1;
            // Accepts lines ending in CR LF. Without this the CR would stick to the last token and
            // make it unreadable as a number or name.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::size_t first = line.find_first_not_of(' ');
            // A line that gets past this test has a character other than a space, so Split returns
            // at least one token or fails. Callers rely on that when they read tokens[0] without a
            // check.
            if (first == std::string::npos || line[first] == '#') continue;
            tokens = Split(line);
            return true;
        }
        return false;
    }

    // Splits at runs of spaces. A quoted text becomes one token with its escapes resolved; its
    // opening quote is kept as a marker and its closing quote dropped. So "a b" arrives as a quote
    // followed by a b, and Text can tell it from a bare word.
    std::vector<std::string> Split(const std::string& line) {
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i < line.size()) {
            if (line[i] == ' ') {
                ++i;
                continue;
            }
            if (line[i] == '\t') Fail("tabs are not allowed between tokens");
            if (line[i] == '"') {
                std::string text = "\"";
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char c = line[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    // Quotes and backslashes must be escaped inside a text. A line feed can only
                    // appear as \x0a, because the lines are cut apart before texts are recognised.
                    if (c == '\\') {
                        if (i >= line.size()) Fail("a text ends inside an escape");
                        char e = line[i++];
                        if (e == '"' || e == '\\') {
                            text += e;
                        } else if (e == 'x') {
                            // Exactly two hex digits are needed: \x41 gives the letter A, and a
                            // third digit would be an ordinary character of the text. Checking
                            // both digits first keeps std::stoi from meeting a sign, a space or no
                            // digits at all, which it would accept or answer with an exception.
                            if (i + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                                !std::isxdigit(static_cast<unsigned char>(line[i + 1])))
                                Fail("a bad \\x escape in a text");
                            text += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
                            i += 2;
                        } else {
                            Fail(std::string("an unknown escape \\") + e + " in a text");
                        }
                    } else {
                        text += c;
                    }
                }
                if (!closed) Fail("a text is not closed");
                // Without this, two texts written with no space between them would be read as two
                // tokens.
                if (i < line.size() && line[i] != ' ') Fail("a text runs into the next token");
                out.push_back(std::move(text));
                continue;
            }
            std::size_t end = line.find(' ', i);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i, end - i));
            i = end;
        }
        return out;
    }

    // Reads a decimal number that must fill the token and fit 32 bits, whatever the width of long:
    // 2147483647 passes, 2147483648 is refused. The range test is what lets callers cast the
    // result to int without losing anything.
    long Integer(const std::string& token, const char* what) const {
        // strtol sets errno on overflow but never clears it, so a value left by an earlier call
        // would look like a range error here.
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(token.c_str(), &end, 10);
        if (token.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
            Fail(std::string("bad ") + what + " \"" + token + "\"");
        return v;
    }

    // The number must fill the token, so 2.5mm is refused. Emptiness is tested separately because
    // strtod would stop at the terminator of an empty token, which looks like a complete read.
    double Real(const std::string& token) const {
        if (token.empty() || token[0] == ' ') Fail("a missing number");
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        if (*end != '\0') Fail("bad number \"" + token + "\"");
        return v;
    }

    // Strips the quote that Split left in front. An empty text arrives as that quote alone and
    // gives an empty string, which keeps it distinct from a missing value.
    std::string Text(const std::string& token) const {
        if (token.empty() || token[0] != '"') Fail("a text in double quotes is expected, not \"" + token + "\"");
        return token.substr(1);
    }

    // Letters, digits, underscores and dots only. The leading quote of a text token fails this
    // test, so a text cannot stand where a name belongs. The casts are needed because isalnum is
    // undefined for negative char values.
    static bool IsName(const std::string& token) {
        if (token.empty()) return false;
        for (char c : token)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
        return true;
    }

    std::string Name(const std::string& token, const char* what) const {
        if (!IsName(token)) Fail(std::string("bad ") + what + " \"" + token + "\"");
        return token;
    }

    // An object number used as an input: null or one introduced before.
    int KnownObject(const std::string& token) const {
        // Null is object 0 in the parsed journal. No real object can collide with it, since
        // ObjectNumber refuses a number that begins with 0.
        if (token == "null") return 0;
        const int n = ObjectNumber(token);
        if (n > m_objects) Fail("object " + token + " is used before the journal introduces it");
        return n;
    }

    // An object number that may be introduced here: the next number, or a known one.
    int NewOrKnownObject(const std::string& token) {
        if (token == "null") return 0;
        const int n = ObjectNumber(token);
        // Numbers are introduced without gaps. With m_objects at 3, o4 is new and raises it to 4,
        // o2 is a repeat and leaves it alone, and o5 is refused because o4 has not appeared.
        if (n == m_objects + 1)
            m_objects = n;
        else if (n > m_objects)
            Fail("object " + token + " is introduced out of order (o" + std::to_string(m_objects + 1) + " comes next)");
        return n;
    }

    // An object is the letter o and a decimal number without leading zeros, so each object has a
    // single spelling: o7 passes, o0 and o07 do not. The digit loop also stops forms such as o+7,
    // whose sign Integer would accept. Whether the object is known is left to the callers.
    int ObjectNumber(const std::string& token) const {
        if (token.size() < 2 || token[0] != 'o' || token[1] == '0') Fail("bad object \"" + token + "\"");
        for (std::size_t i = 1; i < token.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(token[i]))) Fail("bad object \"" + token + "\"");
        const long n = Integer(token.substr(1), "object number");
        return static_cast<int>(n);
    }

    // Here n counts the leading word as well, while the message speaks of the values after it;
    // Arity(tokens, 5) therefore reports "takes 4 values".
    void Arity(const std::vector<std::string>& tokens, std::size_t n) const {
        if (tokens.size() != n)
            Fail("\"" + tokens[0] + "\" takes " + std::to_string(n - 1) + " values, this line has " +
                 std::to_string(tokens.size() - 1));
    }

    JournalDeclaration Declaration(const std::vector<std::string>& tokens) {
        JournalDeclaration d;
        d.line = m_line;
        if (tokens[0] == "part") {
            Arity(tokens, 2);
            d.how = JournalDeclaration::How::Part;
            d.object = NewObject(tokens[1]);
        } else if (tokens[0] == "ref") {
            Arity(tokens, 4);
            d.how = JournalDeclaration::How::Ref;
            // The part is read before the reference gets its own number. With two objects known,
            // "ref o3 o3" then fails because o3 is not yet introduced; in the other order a
            // reference could name itself as its part.
            d.part = KnownObject(tokens[2]);
            if (d.part == 0) Fail("a reference needs a part");
            d.sid = Text(tokens[3]);
            d.object = NewObject(tokens[1]);
        } else {
            Arity(tokens, 2);
            d.how = JournalDeclaration::How::Lost;
            d.object = NewObject(tokens[1]);
        }
        return d;
    }

    // Stricter than NewOrKnownObject: a declaration must bring the next number, so declaring a
    // known object again is refused, and so is null.
    int NewObject(const std::string& token) {
        if (token == "null") Fail("a declaration needs an object");
        const int n = ObjectNumber(token);
        if (n != m_objects + 1)
            Fail("object " + token + " is introduced out of order (o" + std::to_string(m_objects + 1) + " comes next)");
        m_objects = n;
        return n;
    }

    // Reads a whole call: its head line, then optional attribute lines, inputs, outputs and
    // result, and the "end" line with the result code. The checks that need the complete call run
    // at "end", since the status and the full argument list are known only there.
    JournalCall CallEntry(const std::vector<std::string>& head) {
        JournalCall c;
        c.line = m_line;
        Arity(head, 5);
        if (head[1] == "implicit")
            c.implicitThis = true;
        else
            c.thisObject = KnownObject(head[1]);
        c.className = Name(head[2], "class");
        if (head[3] == "method")
            c.kind = CallKind::Method;
        else if (head[3] == "get")
            c.kind = CallKind::Get;
        else if (head[3] == "set")
            c.kind = CallKind::Set;
        else
            Fail("bad call kind \"" + head[3] + "\"");
        c.name = Name(head[4], "method name");
        std::vector<std::string> tokens;
        bool argumentsBegun = false;
        bool outputsBegun = false;
        std::unordered_set<std::string> names;
        // Runs parallel to c.arguments, so index i means the same argument in both. It is needed
        // because m_line already stands on the "end" line when CheckDeclaredTypes finds a wrong
        // type.
        std::vector<int> lines;  // the line of each argument
        for (;;) {
            if (!NextLine(tokens)) Fail("the journal ends inside the call of line " + std::to_string(c.line));
            const std::string& what = tokens[0];
            if (what == "end") {
                Arity(tokens, 2);
                // The status must be set before CheckOutputs, which decides by it whether outputs
                // should have values.
                c.status = static_cast<int>(Integer(tokens[1], "result code"));
                CheckOutputs(c);
                CheckDeclaredTypes(c, lines);
                return c;
            }
            if (what == "attributes" || what == "java" || what == "substitution" || what == "destroys") {
                if (argumentsBegun) Fail("call attributes come before the arguments");
                if (what == "destroys") {
                    Arity(tokens, 2);
                    // An object destroyed by the call must have been introduced earlier. These
                    // lines precede the outputs, so an object that the same call introduces cannot
                    // be named here.
                    const int object = KnownObject(tokens[1]);
                    if (object == 0) Fail("a call destroys no null object");
                    c.destroys.push_back(object);
                } else if (what == "attributes") {
                    Arity(tokens, 2);
                    c.methodAttributes.push_back(static_cast<int>(Integer(tokens[1], "attribute")));
                } else if (what == "java") {
                    Arity(tokens, 3);
                    c.javaAttributes.emplace_back(Text(tokens[1]), Text(tokens[2]));
                } else {
                    Arity(tokens, 1);
                    c.stringSubstitution = true;
                }
                continue;
            }
            // From the first line that is no attribute on, attribute lines are refused for the
            // rest of this call.
            argumentsBegun = true;
            // Parsing an output may introduce new objects and raise m_objects, which makes them
            // available to later lines. Inputs come first within a call, so an input cannot refer
            // to an object that the same call gives back.
            JournalArgument a = Argument(tokens, outputsBegun);
            // Names are unique across the whole call, so an input and an output cannot share one.
            if (!names.insert(a.name).second) Fail("the argument " + a.name + " is recorded twice");
            lines.push_back(m_line);
            c.arguments.push_back(std::move(a));
        }
    }

    // Picks the simpler way of reading in Argument: when the fields are all doubles, one token is
    // one field and the line can be compared by its count alone.
    static bool StructHasOnlyDoubles(const SCRIPTOR_type_struct_s* type) {
        for (const FieldInfo& f : StructFields(type))
            if (f.basicType != SCRIPTOR_BASIC_DOUBLE) return false;
        return true;
    }

    // A call that failed has no output values, one that succeeded has them all.
    void CheckOutputs(const JournalCall& c) const {
        // Status 0 means success. With status 0 an output marked "-" is refused, and with any
        // other status an output carrying a value is refused. Inputs are passed over, because only
        // outputs and results can be unset.
        for (const JournalArgument& a : c.arguments)
            if (a.direction != Direction::In && a.unset != (c.status != 0))
                Fail("the output " + a.name + " of the call of line " + std::to_string(c.line) +
                     (c.status != 0 ? " has a value, but the call failed" : " has no value, but the call succeeded"));
    }

    // A call of a method the library declares must record each argument as the
    // method declares it: the replay sizes a struct, reads an enum and maps an
    // object by the method's own types, never by a type the journal names. A
    // call whose arguments match a declaration of the method in everything but
    // a type is refused at the argument; a call that matches no declaration even
    // so is left to the replay, which finds no method for it.
    void CheckDeclaredTypes(const JournalCall& c, const std::vector<int>& lines) const {
        // A method can have several declarations under one name. If the library gives none for
        // this class, kind and name, the list stays empty and the call passes on to the replay.
        std::vector<std::vector<SignatureArgument>> declared;
        for (const std::string& d : DeclaredSignatures(c.className, c.kind, c.name))
            declared.push_back(SplitSignature(d));
        const std::vector<SignatureArgument>* closest = nullptr;
        for (const std::vector<SignatureArgument>& d : declared) {
            if (d.size() != c.arguments.size()) continue;
            bool kindsMatch = true, typesMatch = true;
            // Stops at the first argument whose direction, name or kind differs. typesMatch may
            // then be incomplete, which does no harm because both tests below also require
            // kindsMatch.
            for (std::size_t i = 0; i < d.size() && kindsMatch; ++i) {
                const JournalArgument& a = c.arguments[i];
                kindsMatch = d[i].direction == DirectionToken(a.direction) && d[i].name == a.name &&
                             d[i].kind == KindToken(a.kind);
                typesMatch = typesMatch && d[i].type == a.type;
            }
            if (kindsMatch && typesMatch) return;
            // Keeps the first declaration that differs in types alone, but goes on looking, since
            // a later overload may match fully. The pointer stays valid because declared no longer
            // grows.
            if (kindsMatch && !closest) closest = &d;
        }
        if (!closest) return;
        // The closest declaration differs in at least one type, or the loop above would have
        // returned. So this one ends in FailAt, at the first argument whose type is wrong.
        for (std::size_t i = 0; i < closest->size(); ++i) {
            const SignatureArgument& want = (*closest)[i];
            const JournalArgument& got = c.arguments[i];
            if (want.type != got.type)
                FailAt(lines[i], "the argument " + got.name + " of " + c.className + "." + c.name + " is " + want.kind +
                                     " " + want.type + ", not " + KindToken(got.kind) + " " + got.type);
        }
    }

    // Parses one argument line: direction, name, kind, then for some kinds a type, then the
    // values. The caller holds outputsBegun for the length of a call, so an "in" line after the
    // first "out" or "result" is refused.
    JournalArgument Argument(const std::vector<std::string>& t, bool& outputsBegun) {
        JournalArgument a;
        if (t[0] == "in") {
            if (outputsBegun) Fail("inputs come before outputs and the result");
            a.direction = Direction::In;
        } else if (t[0] == "out" || t[0] == "result") {
            outputsBegun = true;
            a.direction = t[0] == "out" ? Direction::Out : Direction::Result;
        } else {
            Fail("\"" + t[0] + "\" starts no argument (in, out or result)");
        }
        // From here on t[3] exists whatever the kind; branches that read further tokens check for
        // them first.
        if (t.size() < 4) Fail("an argument needs a name, a kind and a value");
        a.name = Name(t[1], "argument name");
        const std::string& kind = t[2];
        const bool in = a.direction == Direction::In;
        // A recorded text consisting of a dash is not mistaken for this, because its token still
        // begins with a quote. For an input the dash has no special meaning and is parsed as a
        // value.
        if (!in && t.back() == "-") {
            // An output without a value: the kind and, where it has one, its type.
            a.unset = true;
            if (kind == "int" || kind == "double" || kind == "logical") {
                Arity(t, 4);
                a.kind = kind == "int" ? Kind::Int : kind == "double" ? Kind::Double : Kind::Logical;
            } else if (const Kind* plain = PlainKind(kind)) {
                Arity(t, 4);
                a.kind = *plain;
            } else if (const Kind* typed = TypedKind(kind)) {
                Arity(t, 5);
                a.kind = *typed;
                // The type is required even without a value, so that CheckDeclaredTypes can
                // compare the arguments of a failed call as well.
                a.type = Name(t[3], "type");
            } else {
                Fail("bad argument kind \"" + kind + "\"");
            }
            return a;
        }
        if (kind == "int") {
            Arity(t, 4);
            a.kind = Kind::Int;
            a.integer = Integer(t[3], "int");
        } else if (kind == "double") {
            a.kind = Kind::Double;
            // An input double carries an attribute before its value and an output does not: "in x
            // double 0 2.5" against "out x double 2.5".
            if (in) {
                Arity(t, 5);
                a.attribute = static_cast<int>(Integer(t[3], "attribute"));
                a.real = Real(t[4]);
            } else {
                Arity(t, 4);
                a.real = Real(t[3]);
            }
        } else if (kind == "logical") {
            Arity(t, 4);
            a.kind = Kind::Logical;
            if (t[3] != "true" && t[3] != "false") Fail("bad logical \"" + t[3] + "\"");
            a.integer = t[3] == "true" ? 1 : 0;
        } else if (kind == "enum") {
            Arity(t, 5);
            a.kind = Kind::Enum;
            a.type = Name(t[3], "enum");
            a.integer = Integer(t[4], "enum value");
            // Only inputs must be a member of the enum. An output is kept as recorded, even when
            // no member has its value.
            if (in && !IsEnumValue(a.type, a.integer))
                Fail("bad enum value " + t[4] + " (no member of " + a.type + " has it)");
        } else if (kind == "tag" || kind == "tag!") {
            Arity(t, 5);
            a.kind = kind == "tag" ? Kind::Tag : Kind::NonNullTag;
            if (a.kind == Kind::NonNullTag && !in) Fail("only inputs are non-null tags");
            a.type = Name(t[3], "class");
            // Inputs must name an object already introduced, while outputs may introduce the next
            // one. The same choice recurs below wherever a value is an object.
            a.object = in ? KnownObject(t[4]) : NewOrKnownObject(t[4]);
            if (a.kind == Kind::NonNullTag && a.object == 0) Fail("a non-null tag is null");
        } else if (kind == "tags") {
            if (a.direction == Direction::Out) Fail("tag arrays are inputs or results");
            a.kind = Kind::TagArray;
            a.type = Name(t[3], "class");
            if (t.size() < 5) Fail("a tag array needs its count");
            const long count = Integer(t[4], "count");
            // Five tokens come before the objects. "in x tags C 2 o1 o2" has seven, which leaves
            // two and agrees with the count. The negative test comes first because the cast would
            // turn -1 into a huge size.
            if (count < 0 || static_cast<std::size_t>(count) != t.size() - 5)
                Fail("the tag array gives " + std::to_string(t.size() - 5) + " objects, not " + t[4]);
            for (std::size_t i = 5; i < t.size(); ++i)
                a.objects.push_back(in ? KnownObject(t[i]) : NewOrKnownObject(t[i]));
        } else if (kind == "struct") {
            a.kind = Kind::Struct;
            a.type = Name(t[3], "struct");
            // Three ways of reading follow. A known struct of doubles is checked by its number of
            // values, a known struct with other fields is walked field by field, and an unknown
            // struct has its values taken as plain doubles with no count to check against.
            const SCRIPTOR_type_struct_s* type = FindStruct(a.type.c_str());
            if (type && StructHasOnlyDoubles(type)) {
                for (std::size_t i = 4; i < t.size(); ++i) a.fields.push_back(Real(t[i]));
                if (StructFields(type).size() != a.fields.size())
                    Fail("the struct " + a.type + " has " + std::to_string(StructFields(type).size()) +
                         " fields, this line gives " + std::to_string(a.fields.size()));
            } else if (type) {
                std::size_t i = 4;
                StructFieldsOf(t, i, type, in, a);
                // StructFieldsOf has moved i past the last field, so anything left over is too
                // much. Too few values already fail inside it.
                if (i != t.size()) Fail("the struct " + a.type + " has fewer fields than this line gives");
            } else {
                for (std::size_t i = 4; i < t.size(); ++i) a.fields.push_back(Real(t[i]));
            }
        } else if (kind == "string" || kind == "utf8") {
            Arity(t, 4);
            if (a.direction == Direction::Out && kind == "utf8") Fail("UTF-8 texts are inputs or results");
            a.kind = kind == "string" ? Kind::String : Kind::Utf8;
            a.text = Text(t[3]);
        } else if (kind == "ints") {
            if (a.direction == Direction::Out) Fail("int arrays are inputs or results");
            a.kind = Kind::IntArray;
            for (std::size_t i = 4; i < t.size(); ++i) a.integers.push_back(Integer(t[i], "int"));
            // The count is compared after the values are parsed, so a bad value is reported before
            // a wrong count.
            Count(t[3], a.integers.size(), "ints");
        } else if (kind == "strings" || kind == "utf8s") {
            if (a.direction == Direction::Out) Fail("text arrays are inputs or results");
            a.kind = kind == "strings" ? Kind::StringArray : Kind::Utf8Array;
            for (std::size_t i = 4; i < t.size(); ++i) a.texts.push_back(Text(t[i]));
            Count(t[3], a.texts.size(), "texts");
        } else if (kind == "variant") {
            if (a.direction == Direction::Out) Fail("variants are inputs or results");
            a.kind = Kind::Variant;
            std::size_t i = 3;
            a.variants.push_back(Variant(t, i, in));
            if (i != t.size()) Fail("a variant is followed by more values");
        } else if (kind == "variants") {
            if (a.direction == Direction::Out) Fail("variant arrays are inputs or results");
            a.kind = Kind::VariantArray;
            const long count = Integer(t[3], "count");
            if (count < 0) Fail("bad count \"" + t[3] + "\"");
            std::size_t i = 4;
            // Variants take differing numbers of tokens, so the count cannot be compared with the
            // line length in advance. In "variants 2 empty int 5" the first takes one token and
            // the second two. A count that is too high fails in Variant as soon as the tokens run
            // out.
            for (long k = 0; k < count; ++k) a.variants.push_back(Variant(t, i, in));
            if (i != t.size()) Fail("the variant array gives more than " + t[3] + " variants");
        } else if (kind == "structs") {
            if (a.direction == Direction::Out) Fail("struct arrays are inputs or results");
            a.kind = Kind::StructArray;
            a.type = Name(t[3], "struct");
            const SCRIPTOR_type_struct_s* type = FindStruct(a.type.c_str());
            // An unknown struct is refused here although a single one is accepted above: without
            // its field list there is no telling where one element ends and the next begins.
            if (!type) Fail("the struct " + a.type + " is not known");
            if (t.size() < 5) Fail("a struct array needs its count");
            const long count = Integer(t[4], "count");
            if (count < 0) Fail("bad count \"" + t[4] + "\"");
            // Kept on its own because the values of the elements are appended one after another to
            // the same fields and variants, with no mark between them.
            a.count = static_cast<int>(count);
            std::size_t i = 5;
            for (long k = 0; k < count; ++k) StructFieldsOf(t, i, type, in, a);
            if (i != t.size()) Fail("the struct array gives more than " + t[4] + " structs");
        } else if (kind == "ptr") {
            Arity(t, 5);
            if (a.direction == Direction::Out) Fail("pointer objects are inputs or results");
            a.kind = Kind::Pointer;
            a.type = Name(t[3], "class");
            a.object = in ? KnownObject(t[4]) : NewOrKnownObject(t[4]);
        } else if (kind == "ptrs") {
            if (a.direction == Direction::Out) Fail("pointer-object arrays are inputs or results");
            a.kind = Kind::PointerArray;
            a.type = Name(t[3], "class");
            if (t.size() < 5) Fail("a pointer-object array needs its count");
            for (std::size_t i = 5; i < t.size(); ++i)
                a.objects.push_back(in ? KnownObject(t[i]) : NewOrKnownObject(t[i]));
            Count(t[4], a.objects.size(), "objects");
        } else {
            Fail("bad argument kind \"" + kind + "\"");
        }
        return a;
    }

    // Kinds whose output without a value names no type, and those that do.
    static const Kind* PlainKind(const std::string& kind) {
        // The pointer returned refers into this static map, which is never changed, so it stays
        // valid after the call. Int, double and logical are missing because Argument handles them
        // before asking here.
        static const std::map<std::string, Kind> plain = {
            {"string", Kind::String},        {"utf8", Kind::Utf8},       {"ints", Kind::IntArray},
            {"strings", Kind::StringArray},  {"utf8s", Kind::Utf8Array}, {"variant", Kind::Variant},
            {"variants", Kind::VariantArray}};
        auto it = plain.find(kind);
        return it == plain.end() ? nullptr : &it->second;
    }
    static const Kind* TypedKind(const std::string& kind) {
        // "tag!" is left out on purpose of the format: only inputs may be non-null tags, so an
        // output of that kind without a value ends as a bad argument kind.
        static const std::map<std::string, Kind> typed = {{"enum", Kind::Enum},           {"tag", Kind::Tag},
                                                          {"tags", Kind::TagArray},       {"struct", Kind::Struct},
                                                          {"structs", Kind::StructArray}, {"ptr", Kind::Pointer},
                                                          {"ptrs", Kind::PointerArray}};
        auto it = typed.find(kind);
        return it == typed.end() ? nullptr : &it->second;
    }

    // The count that heads an array must be the number of values that follow.
    void Count(const std::string& token, std::size_t given, const char* what) const {
        const long count = Integer(token, "count");
        if (count < 0 || static_cast<std::size_t>(count) != given)
            Fail("the array gives " + std::to_string(given) + " " + what + ", not " + token);
    }

    // One variant from the token at i on (i moves past it).
    JournalVariant Variant(const std::vector<std::string>& t, std::size_t& i, bool in) {
        // Takes one to three tokens and leaves i on the first token after the variant, so that
        // callers can read several in a row and detect leftovers.
        if (i >= t.size()) Fail("a variant is missing");
        JournalVariant v;
        const std::string& kind = t[i++];
        // Fetches the next token and moves i past it, failing if the line has ended. The reference
        // points into t, which outlives the variant being read.
        auto value = [&]() -> const std::string& {
            if (i >= t.size()) Fail("the variant " + kind + " has no value");
            return t[i++];
        };
        if (kind == "empty") {
            v.kind = SCRIPTOR_VARIANT_EMPTY;
        } else if (kind == "int") {
            v.kind = SCRIPTOR_VARIANT_INT;
            v.integer = Integer(value(), "int");
        } else if (kind == "double") {
            v.kind = SCRIPTOR_VARIANT_DOUBLE;
            v.real = Real(value());
        } else if (kind == "logical") {
            v.kind = SCRIPTOR_VARIANT_LOGICAL;
            const std::string& b = value();
            if (b != "true" && b != "false") Fail("bad logical \"" + b + "\"");
            v.integer = b == "true" ? 1 : 0;
        } else if (kind == "tag") {
            v.kind = SCRIPTOR_VARIANT_TAG;
            const std::string& o = value();
            v.object = in ? KnownObject(o) : NewOrKnownObject(o);
        } else if (kind == "kind") {
            // The general form gives the kind as a number, followed by an integer value: "kind 9
            // 4" sets kind 9 and integer 4. The number is not checked against the named kinds.
            v.kind = static_cast<int>(Integer(value(), "variant kind"));
            v.integer = Integer(value(), "variant value");
        } else {
            Fail("bad variant kind \"" + kind + "\"");
        }
        return v;
    }

    // The fields of one struct of a known type, from the token at i on.
    void StructFieldsOf(const std::vector<std::string>& t, std::size_t& i, const SCRIPTOR_type_struct_s* type, bool in,
                        JournalArgument& a) {
        // Follows the declared field order, but stores variants apart from the other values. A
        // struct of double, variant and int adds two entries to a.fields and one to a.variants, so
        // whoever reads them back must walk the same field list.
        for (const FieldInfo& f : StructFields(type)) {
            if (f.basicType == SCRIPTOR_BASIC_VARIANT) {
                a.variants.push_back(Variant(t, i, in));
                continue;
            }
            if (i >= t.size()) Fail("the struct " + a.type + " has more fields than this line gives");
            // Int fields share the vector of doubles. Integer limits them to 32 bits, which a
            // double holds exactly. Going through Integer also refuses a fraction such as 1.5 in
            // an int field.
            a.fields.push_back(f.basicType == SCRIPTOR_BASIC_INT ? static_cast<double>(Integer(t[i], "int"))
                                                                 : Real(t[i]));
            ++i;
        }
    }

    // A reference and not a copy: the text must outlive the Reader. Parse meets this by using a
    // temporary Reader within a single expression.
    const std::string& m_text;
    std::string m_source;
    // Start of the next unread line.
    std::size_t m_pos = 0;
    int m_line = 0;
    int m_objects = 0;  // the highest object number introduced so far
};

}  // namespace

Journal Journal::Parse(const std::string& text, const char* source) {
    // The structs a journal's values are checked against are known once every
    // registered automation file has declared its types.
    FileInitializer::InitializeAll();
    return Reader(text, source).Read();
}

// The whole content is read before parsing, since Reader works on one string. An empty file gives
// an empty text, which Read then refuses as an empty journal.
Journal Journal::ReadFile(const char* path) {
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in)
        ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_JOURNAL, "%s: the journal cannot be opened", path ? path : "");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return Parse(buffer.str(), path);
}

}  // namespace Orvo::SCRIPTOR
