// Journals: the record of the automation calls of a session, written as text so
// that a later session can replay them.
//
// A journal names objects by numbers of its own (o1, o2, ...) given in the order
// in which they first appear, never by tags, which belong to one session: an
// object is introduced either by the call that made it (an output or result) or,
// when a call uses an object the journal has not seen, by a declaration before
// that call: the part, or an object found in a part by its journal identifier
// (RM_entity::GetSid). Replaying maps each number to the object of the replay
// (the part it is replayed into, the object the replayed call made, the object
// found by identifier), so recording the replay writes the same journal again.
//
// Text format, version 1 (one item per line; "#" starts a comment line):
//
//   FIGUR-JOURNAL 1
//   part o1
//   ref o4 o1 "ARC(1)"                      an object found in part o1
//   lost o5                                 an object the journal cannot name
//   call o1 CurveCollection method CreateLine
//     attributes 1                          method attributes of the call
//     java "" "5"                           binding attributes of the call
//     substitution                          the call uses string substitution
//     in startPoint struct Point3d 0 0 0
//     in radius double 0 5                  double inputs carry their attribute
//     in updateOption enum SmartObject.UpdateOption 1
//     in flag logical true
//     in count int 3
//     in point tag Point o3                 or: null; "tag!" for a non-null input
//     in objects tags TaggedObject 2 o3 o4  a tag array: class, count, objects
//     in name string "text"                 8-bit text; "utf8" for UTF-8 text
//     in values ints 3 1 2 3                an int array: count, values
//     in names strings 2 "a" "b"            a text array ("utf8s" for UTF-8)
//     in value variant int 42               a variant: int, double, logical,
//                                           tag (an object), empty, or
//                                           "kind <n> <bits>" for another kind
//     in values variants 2 int 1 empty      a variant array: count, variants
//     in pair struct KqTest.StructT 1 0.5 empty
//                                           struct fields in order; a variant
//                                           field is written as a variant
//     in pairs structs KqTest.StructT 2 1 0.5 empty 2 1.5 int 4
//     in holder ptr KqTestPointer o6        a pointer object (or null)
//     in holders ptrs KqTestPointer 2 o6 o7 a pointer-object array
//     out startAngle double 1.5
//     result line tag Line o2
//   end 0                                   the result code
//
// Pointer objects (objects known by their address, not by a tag) are numbered as
// tags are. A call whose object is a pointer object may end its life:
//
//   call o6 KqTestPointer method Dispose
//     destroys o6                           before the arguments
//   end 0
//
// after which the number names nothing: an object made later at the same
// address gets a number of its own. Every kind is an input; ints, doubles and
// 8-bit texts are outputs too; every kind but a non-null tag is a result.
//
// A call that failed (a result code other than 0) gives no outputs: its outputs
// and result are recorded without a value, as "-" ("result line tag Line -").
//
// The object of a call is a number, null, or "implicit" for a static method;
// the kind is "method", "get" or "set" (property calls). Doubles are written
// with 17 significant digits (exact on reading back), texts in double quotes
// with \\, \" and \xHH escapes. Reading is strict: an unknown version, a
// truncated or malformed line, a bad value, an object number not yet
// introduced or one introduced out of order, an argument recorded twice, or an
// argument of a method the library declares recorded with another struct, enum
// or class than the method's is refused with its line number, and a journal is
// read whole before anything is replayed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "scriptor/types.h"

// Error codes of the automation manager.
inline constexpr int SCRIPTOR_ERR_TYPE = 2630001;        // a registration the manager refuses
inline constexpr int SCRIPTOR_ERR_CALL = 2630002;        // a recording call out of order
inline constexpr int SCRIPTOR_ERR_JOURNAL = 2630003;     // a journal that cannot be read
inline constexpr int SCRIPTOR_ERR_REPLAY = 2630004;      // a replay that cannot go on
inline constexpr int SCRIPTOR_ERR_JOURNAL_IO = 2630005;  // a journal file that cannot be written

inline constexpr int SCRIPTOR_JOURNAL_VERSION = 1;

namespace Orvo::SCRIPTOR {

enum class Direction { In, Out, Result };
enum class Kind {
    Int,
    Double,
    Logical,
    Enum,
    Tag,
    NonNullTag,
    TagArray,
    Struct,
    String,
    Utf8,
    IntArray,
    StringArray,
    Utf8Array,
    Variant,
    VariantArray,
    StructArray,
    Pointer,
    PointerArray
};

// A recorded variant: its kind word and its value; a tag as the journal's object
// number.
struct JournalVariant {
    int kind = 5;              // SCRIPTOR_VARIANT_* (5: empty)
    std::int64_t integer = 0;  // int, logical, and the bits of an unknown kind
    double real = 0.0;         // double
    int object = 0;            // tag: the journal's object number, 0 for null
};
enum class CallKind { Method = 0, Get = 1, Set = 2 };

// One recorded argument. `type` names the enum, struct or class of the value.
struct JournalArgument {
    std::string name;
    Direction direction = Direction::In;
    Kind kind = Kind::Int;
    std::string type;
    int attribute = 0;                     // double inputs
    std::int64_t integer = 0;              // int, enum and logical values
    double real = 0.0;                     // double values
    int object = 0;                        // tag values: the journal's object number, 0 for null
    std::vector<int> objects;              // tag arrays: the journal's object numbers
    bool unset = false;                    // an output of a failed call: no value
    std::vector<double> fields;            // struct values, in field order (int fields too); a
                                           // struct array's structs one after another
    std::string text;                      // texts
    std::vector<std::int64_t> integers;    // int arrays
    std::vector<std::string> texts;        // text arrays
    std::vector<JournalVariant> variants;  // a variant, a variant array's elements, the
                                           // variant fields of a struct (array) in order
    int count = 0;                         // a struct array's count
};

struct JournalCall {
    int line = 0;  // where the call starts in the text it was read from (0: recorded)
    bool implicitThis = false;
    int thisObject = 0;
    std::string className;
    CallKind kind = CallKind::Method;
    std::string name;
    std::vector<int> methodAttributes;
    std::vector<std::pair<std::string, std::string>> javaAttributes;
    bool stringSubstitution = false;
    std::vector<int> destroys;  // pointer objects whose life the call ends
    std::vector<JournalArgument> arguments;
    int status = 0;
};

// How an object first came into a journal, when not as a call's output.
struct JournalDeclaration {
    enum class How { Part, Ref, Lost };
    int line = 0;
    How how = How::Part;
    int object = 0;
    int part = 0;     // Ref: the part it is found in
    std::string sid;  // Ref: its journal identifier
};

struct JournalEntry {
    bool isCall = false;
    JournalDeclaration declaration;
    JournalCall call;
};

class Journal {
public:
    std::vector<JournalEntry> entries;

    // The text of the journal, header included.
    std::string Text() const;
    // The text of one entry (lines ending in a newline).
    static std::string EntryText(const JournalEntry& entry);
    // Reads a journal (after every registered automation file has declared its
    // types); raises SCRIPTOR_ERR_JOURNAL with "<source>:<line>: <what>".
    static Journal Parse(const std::string& text, const char* source);
    static Journal ReadFile(const char* path);
    std::size_t CallCount() const;
};

// ---- Recording --------------------------------------------------------------------------

// Starts recording top-level calls into a new journal file (replaced when it
// exists); the header is written at once and each call when it ends. Raises
// SCRIPTOR_ERR_JOURNAL_IO when the file cannot be written. A journal being
// recorded is stopped first.
void StartJournal(const char* path);
// Starts recording into memory only.
void StartMemoryJournal();
// Stops recording; the file is complete.
void StopJournal();
bool IsJournaling();
// The calls recorded since the journal started.
const Journal* AskJournal();

// ---- Replaying ----------------------------------------------------------------------

// What one replayed call gave.
struct ReplayedCall {
    const JournalCall* call = nullptr;  // the recorded call
    int status = 0;                     // what the replay returned
    std::string outputs;                // the replay's outputs, as journal text
    std::string failure;                // why the call failed; empty when it did not
    std::vector<std::string> notes;     // outputs that differ from the recorded ones
};

struct ReplayOptions {
    // Told after each call (its report, the number of calls done and the total).
    std::function<void(const ReplayedCall&, std::size_t done, std::size_t total)> onCall;
    // When a call fails, the replay stops and rolls the session back to where it
    // started (true), or stops and keeps what the calls before it did (false);
    // either way the failing call leaves nothing of its own.
    bool rollBackOnFailure = true;
};

struct ReplayResult {
    bool ok = true;
    std::size_t callsDone = 0;
    int failedLine = 0;   // the line of the failed call or declaration
    std::string failure;  // what failed
};

// Replays the journal into the part, which is the work and root part while it
// replays: the journal's first part is that part, its other objects are mapped
// as the journal says. A call fails when its result code
// differs from the recorded one, when an object it uses cannot be mapped, when no
// method of the library answers to it, or when an object it returns is not the
// one the journal expects. Calls replayed are recorded into the journal being
// recorded, if any (never the one being replayed: a journal is replayed from its
// own copy).
ReplayResult Replay(const Journal& journal, tag_t part, const ReplayOptions& options = {});

// Declares the replay callbacks of one class's methods, so that a journal can be
// replayed before any of them was called. `signature` lists the recorded
// arguments as "<direction> <name> <kind>" joined by ",", the kinds that name a
// type followed by it (enum, tag, tag!, tags, struct): "in radius double,in
// centre struct Point3d,result line tag Line". The declared types decide how a
// replay passes a value: reading refuses a call that records an argument of a
// declared method with another type, at the argument's line, and a replay finds
// no method for such a call.
struct MethodDeclaration {
    CallKind kind;
    const char* name;
    const char* signature;
    SCRIPTOR_replay_fn_t replay;
};
class ReplayTable {
public:
    ReplayTable(const char* className, const MethodDeclaration* methods, int count);
    ~ReplayTable();
    ReplayTable(const ReplayTable&) = delete;
    ReplayTable& operator=(const ReplayTable&) = delete;

private:
    const char* m_className;
};
// The replay callback of a method by class, kind, name and signature; null when none.
SCRIPTOR_replay_fn_t FindReplayCallback(const std::string& className, CallKind kind, const std::string& name,
                                        const std::string& signature);
// The signature of a recorded call (as MethodDeclaration::signature).
std::string SignatureOf(const JournalCall& call);

}  // namespace Orvo::SCRIPTOR
