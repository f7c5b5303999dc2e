// The update log, the deletions and the deferred and delayed objects, journaled
// under undo marks so that a rollback takes back every change made since the mark.
// Each mark keeps the former state of an entry once (at its first change in the
// mark), like the object manager's snapshots.
#include "update_log.h"

#include <algorithm>

#include "bedrock/kept_storage.h"
#include "bedrock/om_undo.h"

namespace Orvo::Docu {

namespace {

// Log storage kept from one update to the next: beyond this many entries (or
// bytes of an index) it goes back to the system, so that a large update leaves
// no storage behind that grows with its size.
constexpr std::size_t kKeptEntries = std::size_t(1) << 12;
constexpr std::size_t kKeptIndexBytes = std::size_t(64) << 10;

UndoableLog* g_journaled = nullptr;

void OnMarkSet(int count) { g_journaled->MarkSet(count); }
void OnRolledBack(int index) { g_journaled->RolledBack(index); }
void OnDiscarded(int index) { g_journaled->Discarded(index); }
const OM_undo_client_s g_client{OnMarkSet, OnRolledBack, OnDiscarded};

// Empties a list, giving its storage back when it holds more than kKeptEntries.
template <class T>
void ClearWithinBound(std::vector<T>& list) {
    Memory::ClearKeepingWithin(list, kKeptEntries * sizeof(T));
}

// Frees an index whose entries are gone when it holds more than kKeptIndexBytes.
void TrimIndex(TagSlots& index) {
    if (index.Bytes() > kKeptIndexBytes) index.Clear();
}

LogEntry Copy(const LogEntry& entry) {
    LogEntry copy;
    copy.tag = entry.tag;
    copy.savedIn = entry.savedIn;
    copy.flags = entry.flags;
    if (entry.data) copy.data = std::make_unique<AppData>(*entry.data);
    return copy;
}

}  // namespace

// ---- Log and TagList ------------------------------------------------------------------------

LogEntry& Log::Add(tag_t tag) {
    std::uint32_t& slot = m_slotOfTag.At(tag);
    m_entries.emplace_back();
    m_entries.back().tag = tag;
    slot = static_cast<std::uint32_t>(m_entries.size() - 1);
    return m_entries.back();
}

void Log::Reindex() {
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_slotOfTag.At(m_entries[i].tag) = static_cast<std::uint32_t>(i);
}

void Log::Remove(tag_t tag) {
    if (!m_entries.empty() && m_entries.back().tag == tag) {
        m_entries.pop_back();
        return;
    }
    const LogEntry* entry = Find(tag);
    if (!entry) return;
    auto at = static_cast<std::size_t>(entry - m_entries.data());
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t i = at; i < m_entries.size(); ++i)
        m_slotOfTag.At(m_entries[i].tag) = static_cast<std::uint32_t>(i);
}

void TagList::Add(tag_t tag) {
    std::uint32_t& slot = m_slotOfTag.At(tag);
    m_tags.push_back(tag);
    slot = static_cast<std::uint32_t>(m_tags.size() - 1);
}

std::uint32_t TagList::Remove(tag_t tag) {
    std::uint32_t position = m_slotOfTag[tag];
    m_tags.erase(m_tags.begin() + position);
    Reindex(position);
    return position;
}

void TagList::Insert(std::uint32_t position, tag_t tag) {
    (void)m_slotOfTag.At(tag);  // made before the list changes
    position = std::min<std::uint32_t>(position, static_cast<std::uint32_t>(m_tags.size()));
    m_tags.insert(m_tags.begin() + position, tag);
    Reindex(position);
}

void TagList::Reindex(std::size_t from) {
    for (std::size_t i = from; i < m_tags.size(); ++i) m_slotOfTag.At(m_tags[i]) = static_cast<std::uint32_t>(i);
}

// ---- UndoableLog -----------------------------------------------------------------------------

UndoableLog::UndoableLog() {
    g_journaled = this;
    // Marks set before the engine's first use start with an empty journal.
    MarkSet(OM_ask_undo_mark_count());
    OM_add_undo_client(&g_client);
}

void UndoableLog::ReserveRecord() {
    if (m_records.size() == m_records.capacity()) m_records.reserve(m_records.empty() ? 64 : 2 * m_records.size());
}

LogEntry& UndoableLog::Write(tag_t tag) {
    const bool journal = Journaling();
    if (journal) ReserveRecord();
    if (LogEntry* entry = m_log.Find(tag)) {
        if (journal && entry->savedIn != m_markSerial.back()) {
            m_savedEntries.push_back(Copy(*entry));
            m_records.push_back(Record{Record::kEntryChanged, tag, 0});
            entry->savedIn = m_markSerial.back();
        }
        return *entry;
    }
    LogEntry& entry = m_log.Add(tag);
    if (journal) {
        entry.savedIn = m_markSerial.back();
        m_records.push_back(Record{Record::kEntryMade, tag, 0});
    }
    return entry;
}

const Log& UndoableLog::Take() {
    auto taken = std::make_unique<Log>();
    if (Journaling()) {
        ReserveRecord();
        if (m_savedLogs.size() == m_savedLogs.capacity()) m_savedLogs.reserve(2 * m_savedLogs.size() + 4);
    }
    // The log taken keeps its index while the update reads it; the new log starts
    // on the storage kept from earlier logs.
    std::swap(m_log.m_entries, taken->m_entries);
    std::swap(m_log.m_slotOfTag, taken->m_slotOfTag);
    std::swap(m_log.m_entries, m_spareEntries);
    std::swap(m_log.m_slotOfTag, m_spareIndex);
    if (!Journaling()) {
        m_taken = std::move(taken);
        return *m_taken;
    }
    m_savedLogs.push_back(std::move(taken));
    m_records.push_back(Record{Record::kLogTaken, NULL_TAG, 0});
    return *m_savedLogs.back();
}

void UndoableLog::EndTake(const Log& taken) {
    // Only a rollback reads the log again, and it indexes it anew: the index goes
    // to the next log.
    Log* log = !m_savedLogs.empty() && m_savedLogs.back().get() == &taken ? m_savedLogs.back().get()
               : m_taken.get() == &taken                                  ? m_taken.get()
                                                                          : nullptr;
    if (log) KeepIndex(std::move(log->m_slotOfTag));
    if (m_taken.get() == &taken) KeepEntries(std::move(m_taken->m_entries));
}

void UndoableLog::Clear() {
    if (Journaling() && !m_log.Empty()) {
        EndTake(Take());
    } else {
        ClearWithinBound(m_log.m_entries);
        TrimIndex(m_log.m_slotOfTag);
    }
    ClearDeletions();
}

void UndoableLog::AddDeletion(tag_t tag) {
    if (Journaling()) ReserveRecord();
    m_deletions.Add(tag);
    if (Journaling()) m_records.push_back(Record{Record::kDeletionAdded, tag, 0});
}

void UndoableLog::RemoveDeletion(tag_t tag) {
    if (!m_deletions.Has(tag)) return;
    if (Journaling()) ReserveRecord();
    std::uint32_t position = m_deletions.Remove(tag);
    if (Journaling()) m_records.push_back(Record{Record::kDeletionRemoved, tag, position});
}

void UndoableLog::ClearDeletions() {
    if (m_deletions.m_tags.empty()) return;
    if (!Journaling()) {
        ClearWithinBound(m_deletions.m_tags);
        TrimIndex(m_deletions.m_slotOfTag);
        return;
    }
    ReserveRecord();
    m_savedDeletions.emplace_back(std::move(m_deletions.m_tags));
    m_deletions.m_tags.clear();
    m_records.push_back(Record{Record::kDeletionsCleared, NULL_TAG, 0});
}

void UndoableLog::ChangeSet(std::unordered_set<tag_t>& set, tag_t tag, bool add, Record::Kind kind) {
    if (Journaling()) ReserveRecord();
    const bool changed = add ? set.insert(tag).second : set.erase(tag) != 0;
    if (changed && Journaling()) m_records.push_back(Record{kind, tag, 0});
}

void UndoableLog::Defer(tag_t tag) { ChangeSet(m_deferred, tag, true, Record::kDeferred); }

void UndoableLog::Undefer(tag_t tag) { ChangeSet(m_deferred, tag, false, Record::kUndeferred); }

void UndoableLog::Delay(tag_t tag) { ChangeSet(m_delayed, tag, true, Record::kDelayed); }

std::vector<tag_t> UndoableLog::EndDelays() {
    std::vector<tag_t> ended(m_delayed.begin(), m_delayed.end());
    std::sort(ended.begin(), ended.end());
    if (Journaling()) m_records.reserve(m_records.size() + ended.size());
    for (tag_t t : ended) {
        m_delayed.erase(t);
        if (Journaling()) m_records.push_back(Record{Record::kUndelayed, t, 0});
    }
    return ended;
}

// ---- The journal ------------------------------------------------------------------------------

void UndoableLog::MarkSet(int count) {
    // One journal mark per object-manager mark (several when the engine came late).
    while (m_markStart.size() < static_cast<std::size_t>(std::max(count, 0))) {
        m_markStart.push_back(m_records.size());
        m_markSerial.push_back(m_nextSerial++);
    }
}

void UndoableLog::RolledBack(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_markStart.size()) return;
    const std::size_t stop = m_markStart[static_cast<std::size_t>(index)];
    while (m_records.size() > stop) {
        Undo(m_records.back());
        m_records.pop_back();
    }
    m_markStart.resize(static_cast<std::size_t>(index));
    m_markSerial.resize(static_cast<std::size_t>(index));
    if (index == 0) ReleaseJournal();
}

void UndoableLog::Discarded(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_markStart.size()) return;
    // The records join the enclosing mark, or are dropped with the outermost.
    m_markStart.resize(static_cast<std::size_t>(index));
    m_markSerial.resize(static_cast<std::size_t>(index));
    if (index == 0) ReleaseJournal();
}

void UndoableLog::Undo(const Record& record) {
    switch (record.kind) {
    case Record::kEntryMade: m_log.Remove(record.tag); break;
    case Record::kEntryChanged: {
        LogEntry saved = std::move(m_savedEntries.back());
        m_savedEntries.pop_back();
        if (LogEntry* entry = m_log.Find(record.tag)) *entry = std::move(saved);
        break;
    }
    case Record::kLogTaken: {
        // Everything logged after the take is undone already: the log it left is
        // empty, and the entries taken come back, indexed anew.
        std::unique_ptr<Log> taken = std::move(m_savedLogs.back());
        m_savedLogs.pop_back();
        std::swap(m_log.m_entries, taken->m_entries);
        m_log.Reindex();
        Recycle(std::move(taken));
        break;
    }
    case Record::kDeletionAdded:
        if (m_deletions.Has(record.tag)) (void)m_deletions.Remove(record.tag);
        break;
    case Record::kDeletionRemoved: m_deletions.Insert(record.position, record.tag); break;
    case Record::kDeletionsCleared:
        m_deletions.m_tags = std::move(m_savedDeletions.back());
        m_savedDeletions.pop_back();
        m_deletions.Reindex(0);
        break;
    case Record::kDeferred: m_deferred.erase(record.tag); break;
    case Record::kUndeferred: m_deferred.insert(record.tag); break;
    case Record::kDelayed: m_delayed.erase(record.tag); break;
    case Record::kUndelayed: m_delayed.insert(record.tag); break;
    }
}

void UndoableLog::ReleaseJournal() {
    ClearWithinBound(m_records);
    ClearWithinBound(m_savedEntries);
    m_savedDeletions.clear();
    for (std::unique_ptr<Log>& log : m_savedLogs) Recycle(std::move(log));
    m_savedLogs.clear();
    // the deletions carried out under the marks are gone: their index is storage now
    if (m_deletions.m_tags.empty()) TrimIndex(m_deletions.m_slotOfTag);
}

void UndoableLog::Recycle(std::unique_ptr<Log> log) {
    if (!log) return;
    KeepEntries(std::move(log->m_entries));
    KeepIndex(std::move(log->m_slotOfTag));
}

void UndoableLog::KeepEntries(std::vector<LogEntry> entries) {
    entries.clear();
    if (entries.capacity() <= kKeptEntries && entries.capacity() > m_spareEntries.capacity())
        m_spareEntries = std::move(entries);
}

void UndoableLog::KeepIndex(TagSlots index) {
    if (index.Bytes() <= kKeptIndexBytes && index.Bytes() > m_spareIndex.Bytes()) m_spareIndex = std::move(index);
}

}  // namespace Orvo::Docu
