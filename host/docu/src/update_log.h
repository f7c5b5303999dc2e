// The part of the update engine's state that goes back with an undo mark: the
// update log (objects logged for update or as changed, with their application
// data), the objects logged for deletion, and the deferred and delayed objects.
// Every change made while undo marks are set is journaled; rolling a mark back
// replays the journal backwards to the state at the mark, discarding it keeps the
// changes (in the enclosing mark, or for good when it was the outermost).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bedrock/om.h"
#include "tag_pages.h"

namespace Orvo::Docu {

// Application data of a log entry; few entries carry any, so they live apart.
struct AppData {
    std::vector<const void*> pointers;
    std::vector<std::pair<int, int>> ints;
};

struct LogEntry {
    enum : std::uint8_t { kToUpdate = 1, kInitial = 2, kChanged = 4 };
    tag_t tag = NULL_TAG;
    std::uint32_t savedIn = 0;  // journal serial of the mark that holds its former state
    std::unique_ptr<AppData> data;
    std::uint8_t flags = 0;

    bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
    AppData& Data() {
        if (!data) data = std::make_unique<AppData>();
        return *data;
    }
};

// Entries in logging order, found by tag through an index by tag. The index is
// never cleared: a slot counts only where the entry it points at names the tag.
class Log {
public:
    const LogEntry* Find(tag_t tag) const {
        std::uint32_t i = m_slotOfTag[tag];
        return i < m_entries.size() && m_entries[i].tag == tag ? &m_entries[i] : nullptr;
    }
    const std::vector<LogEntry>& Entries() const { return m_entries; }
    bool Empty() const { return m_entries.empty(); }

private:
    friend class UndoableLog;
    LogEntry* Find(tag_t tag) { return const_cast<LogEntry*>(static_cast<const Log*>(this)->Find(tag)); }
    LogEntry& Add(tag_t tag);
    void Remove(tag_t tag);
    void Reindex();

    std::vector<LogEntry> m_entries;
    TagSlots m_slotOfTag;
};

// Tags in order with a membership test in constant time (the same kind of index).
class TagList {
public:
    bool Has(tag_t tag) const {
        std::uint32_t i = m_slotOfTag[tag];
        return i < m_tags.size() && m_tags[i] == tag;
    }
    const std::vector<tag_t>& Tags() const { return m_tags; }

private:
    friend class UndoableLog;
    void Add(tag_t tag);
    // Removes the tag and answers the position it held.
    std::uint32_t Remove(tag_t tag);
    void Insert(std::uint32_t position, tag_t tag);
    void Reindex(std::size_t from);

    std::vector<tag_t> m_tags;
    TagSlots m_slotOfTag;
};

// The undoable state with its journal. Registers itself with the object manager's
// undo marks when made.
class UndoableLog {
public:
    UndoableLog();
    UndoableLog(const UndoableLog&) = delete;
    UndoableLog& operator=(const UndoableLog&) = delete;

    // ---- The log being filled ----
    const Log& Current() const { return m_log; }
    // The entry of a tag for writing, made when absent.
    LogEntry& Write(tag_t tag);
    // Takes the log away for an update: what is logged from now on starts a new
    // one. The log taken stays readable until EndTake; a rollback of a mark set
    // before Take brings it back.
    const Log& Take();
    void EndTake(const Log& taken);
    // Empties the log and the deletions.
    void Clear();

    // ---- Deletions ----
    const TagList& Deletions() const { return m_deletions; }
    void AddDeletion(tag_t tag);
    void RemoveDeletion(tag_t tag);
    void ClearDeletions();

    // ---- Deferred and delayed objects ----
    bool IsDeferred(tag_t tag) const { return !m_deferred.empty() && m_deferred.count(tag) != 0; }
    bool IsDelayed(tag_t tag) const { return !m_delayed.empty() && m_delayed.count(tag) != 0; }
    // Whether the object is held out of updates (deferred or delayed).
    bool IsHeld(tag_t tag) const { return IsDeferred(tag) || IsDelayed(tag); }
    void Defer(tag_t tag);
    void Undefer(tag_t tag);
    void Delay(tag_t tag);
    // Ends every delay and answers the objects that were delayed.
    std::vector<tag_t> EndDelays();

    // ---- The undo marks (called by the object manager) ----
    void MarkSet(int count);
    void RolledBack(int index);
    void Discarded(int index);

private:
    struct Record {
        enum Kind : std::uint8_t {
            kEntryMade,
            kEntryChanged,
            kLogTaken,
            kDeletionAdded,
            kDeletionRemoved,
            kDeletionsCleared,
            kDeferred,
            kUndeferred,
            kDelayed,
            kUndelayed
        };
        Kind kind;
        tag_t tag;
        std::uint32_t position;  // of a removed deletion
    };

    bool Journaling() const { return !m_markStart.empty(); }
    // Adds a tag to a set or removes it, journaled as `kind` when it changed the set.
    void ChangeSet(std::unordered_set<tag_t>& set, tag_t tag, bool add, Record::Kind kind);
    // Makes room for one record, so that journaling cannot fail once a change is made.
    void ReserveRecord();
    void Undo(const Record& record);
    void ReleaseJournal();
    // Keeps a log's storage for the next one, within a small bound.
    void Recycle(std::unique_ptr<Log> log);
    void KeepEntries(std::vector<LogEntry> entries);
    void KeepIndex(TagSlots index);

    Log m_log;
    TagList m_deletions;
    std::unordered_set<tag_t> m_deferred;
    std::unordered_set<tag_t> m_delayed;

    // The journal: records and the former states they need, one stack each.
    std::vector<Record> m_records;
    std::vector<LogEntry> m_savedEntries;
    std::vector<std::unique_ptr<Log>> m_savedLogs;
    std::vector<std::vector<tag_t>> m_savedDeletions;
    // Per undo mark: where its records start and its serial.
    std::vector<std::size_t> m_markStart;
    std::vector<std::uint32_t> m_markSerial;
    std::uint32_t m_nextSerial = 1;
    // Storage kept for the next log.
    std::vector<LogEntry> m_spareEntries;
    TagSlots m_spareIndex;
    std::unique_ptr<Log> m_taken;  // a log taken while no mark was set
};

}  // namespace Orvo::Docu
