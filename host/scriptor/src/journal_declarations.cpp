// Journals: the replay declarations of the library's classes (ReplayTable), by
// which a journal's calls find their callbacks and are checked against their
// declared signatures.
#include "scriptor/journal.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "scriptor_internal.h"

namespace Orvo::SCRIPTOR {

using namespace Internal;

namespace {

// Maps a method's class, call kind, name and signature to the callback that replays it.
// ReplayTable objects add their declarations on construction and remove them on destruction, all
// in the one map behind Methods(). To replay a call, SignatureOf rebuilds the signature text from
// its arguments and FindReplayCallback looks for exactly that key. Signature comes last in the key
// order so that overloads lie side by side, which DeclaredSignatures depends on.
struct MethodKey {
    std::string className;
    CallKind kind;
    std::string name;
    std::string signature;
    bool operator<(const MethodKey& o) const {
        return std::tie(className, kind, name, signature) < std::tie(o.className, o.kind, o.name, o.signature);
    }
};

// Built on first use, so a ReplayTable set up during static initialisation finds the map ready,
// and the map outlives such a table because its construction finished first.
std::map<MethodKey, SCRIPTOR_replay_fn_t>& Methods() {
    static std::map<MethodKey, SCRIPTOR_replay_fn_t> methods;
    return methods;
}

}  // namespace

ReplayTable::ReplayTable(const char* className, const MethodDeclaration* methods, int count) : m_className(className) {
    // Assignment means that a repeated key replaces the earlier callback.
    for (int i = 0; i < count; ++i)
        Methods()[{className, methods[i].kind, methods[i].name, methods[i].signature}] = methods[i].replay;
}

ReplayTable::~ReplayTable() {
    // Matches on class name alone, so a class's declarations leave together; erase returns the
    // next position, as the erased iterator is no longer valid.
    auto& all = Methods();
    for (auto it = all.begin(); it != all.end();)
        it = it->first.className == m_className ? all.erase(it) : std::next(it);
}

namespace Internal {

// Rejects a value only if the enum is known and has members: with Forward 0 and Reverse 1, 2
// fails. The comparison is made in 64 bits, so large values do not wrap onto a member.
bool IsEnumValue(const std::string& name, std::int64_t value) {
    const SCRIPTOR_type_enum_s* type = FindEnum(name.c_str());
    if (!type) return true;
    const std::vector<std::pair<std::string, int>> members = EnumMembers(type);
    if (members.empty()) return true;  // an enum of the host whose members this session does not know
    for (const auto& member : members)
        if (member.second == value) return true;
    return false;
}

// Walks the adjacent overloads until class, kind or name changes, so the result is ordered by
// signature text, not by registration.
std::vector<std::string> DeclaredSignatures(const std::string& className, CallKind kind, const std::string& name) {
    std::vector<std::string> out;
    for (auto it = Methods().lower_bound({className, kind, name, ""});
         it != Methods().end() && it->first.className == className && it->first.kind == kind && it->first.name == name;
         ++it)
        out.push_back(it->first.signature);
    return out;
}

// "in part tag BasePart,out value double" gives two arguments, the second with an empty type
// because its words run out.
std::vector<SignatureArgument> SplitSignature(const std::string& signature) {
    std::vector<SignatureArgument> out;
    std::size_t start = 0;
    while (start < signature.size()) {
        std::size_t end = signature.find(',', start);
        if (end == std::string::npos) end = signature.size();
        std::istringstream words(signature.substr(start, end - start));
        SignatureArgument a;
        words >> a.direction >> a.name >> a.kind >> a.type;
        out.push_back(std::move(a));
        start = end + 1;
    }
    return out;
}

}  // namespace Internal

SCRIPTOR_replay_fn_t FindReplayCallback(const std::string& className, CallKind kind, const std::string& name,
                                        const std::string& signature) {
    auto it = Methods().find({className, kind, name, signature});
    return it == Methods().end() ? nullptr : it->second;
}

// Must match the declared text character for character: commas without spaces, single spaces
// between words, and the type only where there is one. Values play no part.
std::string SignatureOf(const JournalCall& call) {
    std::string out;
    for (const JournalArgument& a : call.arguments) {
        if (!out.empty()) out += ",";
        out += std::string(DirectionToken(a.direction)) + " " + a.name + " " + KindToken(a.kind);
        if (!a.type.empty()) out += " " + a.type;
    }
    return out;
}

}  // namespace Orvo::SCRIPTOR
