// Shared between the recording calls, the journal and the replay of the
// automation manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scriptor/journal.h"

namespace Orvo::SCRIPTOR::Internal {

// The journal number of an object a call uses: known objects keep theirs; a new
// one is declared (part, found by identifier, or lost) and the declaration goes
// into the journal at once. 0 for the null tag.
int InputObject(tag_t tag);
// The journal number of an object a call gives back: known objects keep theirs,
// a new one gets the next number. 0 for the null tag.
int OutputObject(tag_t tag);
// The same for pointer objects (objects known by their address), numbered with
// the tags. A pointer the journal has not seen as an output is declared lost.
int InputPointer(const void* pointer);
int OutputPointer(const void* pointer);
// The pointer object's life has ended: its number names nothing from now on.
void ForgetPointer(const void* pointer);
// Appends a completed top-level call to the journal being recorded.
void CommitCall(const JournalCall& call);
// Whether a journal is being recorded.
bool Recording();

// Replay: the journal being replayed must not be the one being recorded.
bool IsRecordingInto(const Journal* journal);

// Whether the value is a member of the enum; true for an enum without members
// (one of the host's whose members are not registered).
bool IsEnumValue(const std::string& name, std::int64_t value);
// The signatures the library declares for a method (MethodDeclaration), in
// signature order; empty when it declares none.
std::vector<std::string> DeclaredSignatures(const std::string& className, CallKind kind, const std::string& name);
// A signature cut into its arguments ("in startPoint struct Point3d").
struct SignatureArgument {
    std::string direction, name, kind, type;  // type: empty for kinds without one
};
std::vector<SignatureArgument> SplitSignature(const std::string& signature);

// Texts of the format, shared by the writer and the reader.
const char* KindToken(Kind kind);
const char* DirectionToken(Direction direction);
const char* CallKindToken(CallKind kind);
std::string FormatDouble(double value);
std::string QuoteText(const std::string& text);
std::string ObjectToken(int object);
// The first line of every journal (its format and version).
std::string JournalHeader();
std::string VariantText(const JournalVariant& variant);
// The size in bytes of a basic type of struct fields; 0 for an unknown one.
int BasicTypeSize(int basicType);
// The outputs of a call as journal lines (for replay reports).
std::string ArgumentText(const JournalArgument& argument);

}  // namespace Orvo::SCRIPTOR::Internal
