// Journals: the recording of top-level calls into a journal (and its file), with
// the numbers it gives the objects and pointer objects the calls take and give.
#include "scriptor/journal.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "scriptor_internal.h"

namespace Orvo::SCRIPTOR {

using namespace Internal;

namespace {

// One recording: the entries in memory, the optional file, and the numbers given to objects. Tags
// and pointer objects draw on the same count, because the journal has a single sequence of object
// numbers.
struct Recorder {
    bool active = false;
    std::string path;  // empty: memory only
    std::FILE* file = nullptr;
    Journal journal;
    std::unordered_map<tag_t, int> objects;
    std::unordered_map<const void*, int> pointers;  // pointer objects alive
    int count = 0;

    void Write(const std::string& text) {
        if (!file) return;
        // Flushed after each write, so the entries made so far have left the program's buffer if
        // it ends abruptly during a later call.
        if (std::fputs(text.c_str(), file) < 0 || std::fflush(file) != 0)
            ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_JOURNAL_IO, "The journal %s cannot be written", path.c_str());
    }
    void Append(JournalEntry entry) {
        // The text is written before the entry is moved from. If writing fails, the entry is not
        // added in memory either.
        Write(Journal::EntryText(entry));
        journal.entries.push_back(std::move(entry));
    }
};

// A null pointer here means that nothing is being recorded; the other functions test for that.
std::unique_ptr<Recorder>& Active() {
    static std::unique_ptr<Recorder> recorder;
    return recorder;
}

// A previous recorder is kept for AskJournal after it stopped.
std::unique_ptr<Recorder>& Last() {
    static std::unique_ptr<Recorder> last;
    return last;
}

void Begin(const char* path) {
    // Ends a running recording first, which closes its file and keeps it for AskJournal. The new
    // recorder becomes active only after its file is open and the header written, so a failure
    // before that leaves no recording running.
    StopJournal();
    auto recorder = std::make_unique<Recorder>();
    recorder->active = true;
    if (path) {
        recorder->path = path;
        // Binary mode keeps line ends as written, and an existing file is emptied.
        recorder->file = std::fopen(path, "wb");
        if (!recorder->file)
            ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_JOURNAL_IO, "The journal %s cannot be created", path);
        recorder->Write(JournalHeader());
    }
    Active() = std::move(recorder);
}

}  // namespace

void StartJournal(const char* path) {
    // Begin takes a null path as memory only, so a missing name has to be refused here.
    if (!path || !*path) ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_JOURNAL_IO, "A journal file needs a name");
    Begin(path);
}

void StartMemoryJournal() { Begin(nullptr); }

void StopJournal() {
    if (!Active()) return;
    if (Active()->file) std::fclose(Active()->file);
    Active()->file = nullptr;
    Active()->active = false;
    // Moving leaves Active empty, which ends the recording; a second stop returns early and so
    // does not overwrite Last. The Recorder itself stays where it is, so a journal pointer from
    // AskJournal survives the stop, until another recording is stopped and replaces it.
    Last() = std::move(Active());
}

bool IsJournaling() { return Active() != nullptr; }

const Journal* AskJournal() {
    if (Active()) return &Active()->journal;
    return Last() ? &Last()->journal : nullptr;
}

namespace Internal {

bool Recording() { return Active() != nullptr; }

bool IsRecordingInto(const Journal* journal) { return journal && Active() && &Active()->journal == journal; }

// Gives the number of an object that a call takes. An object seen for the first time gets a
// declaration, appended at once, so it stands before the call that CommitCall adds later.
int InputObject(tag_t tag) {
    if (tag == NULL_TAG || !Active()) return 0;
    Recorder& r = *Active();
    auto it = r.objects.find(tag);
    if (it != r.objects.end()) return it->second;
    // A new object: the part itself, or an entity found in its part by its
    // journal identifier, or one the journal cannot name.
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    JournalEntry entry;
    entry.declaration.how = JournalDeclaration::How::Lost;
    if (object && OM::IsSubClass(object->GetClassId(), PART_part::ThisClassId)) {
        entry.declaration.how = JournalDeclaration::How::Part;
    } else if (object && OM::IsSubClass(object->GetClassId(), RM_entity::ThisClassId)) {
        const tag_t part = PART_ask_part_of_object(tag);
        char* sid = part != NULL_TAG ? static_cast<RM_entity*>(object)->GetSid() : nullptr;
        if (sid && *sid) {
            entry.declaration.how = JournalDeclaration::How::Ref;
            // May append the part's own declaration first. That is why this entity takes its
            // number only afterwards: with count at 4 and both new, the part becomes 5 and the
            // entity 6, in the order of their lines, as the reader demands.
            entry.declaration.part = InputObject(part);
            entry.declaration.sid = sid;
        }
        SM_free(sid);
    }
    entry.declaration.object = ++r.count;
    r.objects[tag] = entry.declaration.object;
    r.Append(std::move(entry));
    return r.count;
}

// A new object gets the next number but no declaration, because the output line of the call
// introduces it. Inputs must therefore be numbered before outputs: a declaration written after an
// output took its number would come ahead of it in the journal, out of order.
int OutputObject(tag_t tag) {
    if (tag == NULL_TAG || !Active()) return 0;
    Recorder& r = *Active();
    // emplace changes nothing for a known tag, so count rises only when the number was really
    // used.
    auto [it, added] = r.objects.emplace(tag, r.count + 1);
    if (added) ++r.count;
    return it->second;
}

int InputPointer(const void* pointer) {
    if (!pointer || !Active()) return 0;
    Recorder& r = *Active();
    auto it = r.pointers.find(pointer);
    if (it != r.pointers.end()) return it->second;
    // A pointer object no recorded call gave: the journal cannot name it.
    JournalEntry entry;
    entry.declaration.how = JournalDeclaration::How::Lost;
    entry.declaration.object = ++r.count;
    r.pointers[pointer] = entry.declaration.object;
    r.Append(std::move(entry));
    return r.count;
}

int OutputPointer(const void* pointer) {
    if (!pointer || !Active()) return 0;
    Recorder& r = *Active();
    auto [it, added] = r.pointers.emplace(pointer, r.count + 1);
    if (added) ++r.count;
    return it->second;
}

// Must be called when a pointer object goes away. A later object may get the same address, and
// would otherwise inherit the old number. The number itself is not given out again.
void ForgetPointer(const void* pointer) {
    if (Active()) Active()->pointers.erase(pointer);
}

// Appends the finished call as one entry. Declarations of its inputs are already in the journal by
// then, through InputObject and InputPointer.
void CommitCall(const JournalCall& call) {
    if (!Active()) return;
    JournalEntry entry;
    entry.isCall = true;
    entry.call = call;
    Active()->Append(std::move(entry));
}

}  // namespace Internal

}  // namespace Orvo::SCRIPTOR
