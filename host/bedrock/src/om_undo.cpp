// Undo marks: snapshots of objects taken at their first write in a mark, and the
// rollback that restores them, deletes objects created since and revives objects
// deleted since.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>

#include "bedrock/error.h"
#include "bedrock/kept_storage.h"
#include "bedrock/memory.h"
#include "bedrock/om_change_stamp.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

// Snapshots and the cells in them are aligned for the attribute types (at most 8 bytes).
constexpr std::size_t kAlign = 8;
static_assert(alignof(double) <= kAlign && alignof(VarArray) <= kAlign && alignof(void*) <= kAlign);
// Snapshot chunks: the first ones, which a run of small marks keeps, are small;
// those beyond, which only a large mark needs and gives back, are huge pages.
constexpr std::size_t kChunkBytes = kUndoStorageKept / 2;
constexpr std::size_t kKeptChunks = kUndoStorageKept / kChunkBytes;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
static_assert(kChunkBytes % kAlign == 0 && kHugePage % kAlign == 0);

// Undo storage comes from the system, not from the host pool: the stores keep
// what the next marks need themselves, and what they give up must leave the
// process's heap rather than wait in the pool for a request of its size.
// Storage beyond the bound is taken anew by every large mark, and each page of
// it costs a fault when first written (dear on virtual machines that trap page
// table changes): a block of a huge page or more starts on a huge-page boundary
// and asks for huge pages, which take one fault per 2 MiB where the system
// grants them (elsewhere the advice is ignored).
void* StorageTake(std::size_t bytes) {
    void* block = nullptr;
    if (!Orvo::Memory::SizeCanBeMeant(bytes, 1)) throw Orvo::Error::OutOfMemory(bytes);
    if (bytes < kHugePage) {
        block = std::malloc(bytes);
    } else if (posix_memalign(&block, kHugePage, bytes) == 0) {
        (void)madvise(block, bytes, MADV_HUGEPAGE);
    } else {
        block = nullptr;
    }
    if (!block) throw Orvo::Error::OutOfMemory(bytes);
    return block;
}

// The holder of an object's optional values and the values present, as they were.
struct SavedOptional {
    Object* holder;
    OptEntry* entries;  // in the arena
    std::uint32_t count;
};
static_assert(sizeof(SavedOptional) % kAlign == 0);

// The class with its snapshot layout built.
const ClassDesc& LaidOut(const ClassDesc& c) {
    if (c.snapshotLaidOut) return c;
    Registry& r = R();
    c.snapshotCells.clear();
    std::uint32_t start = 0xFFFFFFFFu, end = 0;
    for (std::uint32_t slot : c.allSlots) {
        const AttrDesc& d = r.attrs[slot];
        if (d.optional || d.optHolder) continue;
        c.snapshotCells.push_back({d.offset, d.inlineSize, slot, d.vla || d.type == kTypeString, d.IsReference()});
        start = std::min(start, d.offset);
        end = std::max(end, d.offset + d.inlineSize);
    }
    // Objects are allocated aligned for any scalar; a start on a boundary of
    // kAlign keeps every copied cell as aligned as the attribute types need.
    start = c.snapshotCells.empty() ? 0 : start & ~std::uint32_t(kAlign - 1);
    c.snapshotStart = start;
    c.snapshotBytes = end > start ? end - start : 0;
    std::uint32_t size = (c.snapshotBytes + kAlign - 1) & ~std::uint32_t(kAlign - 1);
    c.snapshotOwnerAt = ClassDesc::kNoSnapshotField;
    if (IsSubObjectClass(c.id)) {
        c.snapshotOwnerAt = size;
        size += sizeof(Object*);
    }
    c.snapshotOptionalAt = ClassDesc::kNoSnapshotField;
    if (c.optHolderSlot != 0xFFFFFFFFu) {
        c.snapshotOptionalAt = size;
        size += sizeof(SavedOptional);
    }
    c.snapshotSize = size;
    c.snapshotLaidOut = true;
    return c;
}

// Attribute values of one object as they were at its first write in a mark, in
// the snapshot arena as its class lays them out (ClassDesc::snapshotStart): the
// copy of the bytes of the non-optional cells, which owns deep copies of
// variable arrays and strings; the owner of a sub-object; the optional values,
// deep copies in buffers of their own. A top object of a class without optional
// values needs nothing but its cells: every object a large update writes has one.
class Snapshot {
public:
    Snapshot(void* memory, const ClassDesc& c) : m_bytes(static_cast<unsigned char*>(memory)), m_class(c) {}
    unsigned char* Cell(const ClassDesc::SnapshotCell& cell) const {
        return m_bytes + (cell.offset - m_class.snapshotStart);
    }
    unsigned char* Cells() const { return m_bytes; }
    // Null for a class of top objects, which have no owner.
    Object** Owner() const {
        return m_class.snapshotOwnerAt == ClassDesc::kNoSnapshotField
                   ? nullptr
                   : reinterpret_cast<Object**>(m_bytes + m_class.snapshotOwnerAt);
    }
    // Null for a class without optional values.
    SavedOptional* Optional() const {
        return m_class.snapshotOptionalAt == ClassDesc::kNoSnapshotField
                   ? nullptr
                   : reinterpret_cast<SavedOptional*>(m_bytes + m_class.snapshotOptionalAt);
    }

private:
    unsigned char* m_bytes;
    const ClassDesc& m_class;
};

// Frees what a snapshot owns outside the arena; the arena memory itself goes
// when its mark is rolled back or dropped.
void FreeSnapshot(void* memory, const ClassDesc& c) {
    Registry& r = R();
    const Snapshot s(memory, LaidOut(c));
    if (c.hasOutOfLine) {
        for (const ClassDesc::SnapshotCell& cell : c.snapshotCells) {
            if (cell.deep) FreeCellOutOfLine(r.attrs[cell.slot], s.Cell(cell));
        }
    }
    if (SavedOptional* optional = s.Optional()) {
        for (std::uint32_t i = 0; i < optional->count; ++i) {
            OptEntry& e = optional->entries[i];
            FreeCellOutOfLine(r.attrs[e.slot], e.buffer);
            std::free(e.buffer);
        }
    }
}

// The bytes of one write as they were (UndoEntry::kRunChanged): `size` bytes
// from `at` among the elements of the attribute in `slot`, copied after the
// header. Nothing outside the arena: the entry owns no memory.
struct RunSnapshot {
    std::uint32_t slot;
    std::uint32_t size;
    std::size_t at;
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};
static_assert(sizeof(RunSnapshot) % kAlign == 0);

// Puts the bytes back. The entries logged after this one are undone first, so a
// variable array is as long as it was when the write was logged.
void RestoreRun(Object* o, void* memory) {
    auto* run = static_cast<RunSnapshot*>(memory);
    const AttrDesc& d = R().attrs[run->slot];
    auto [data, n] = Elements(d, reinterpret_cast<unsigned char*>(o) + d.offset);
    (void)n;
    std::memcpy(data + run->at, run->Bytes(), run->size);
    ClearLogged(o);
}

// Whether dropping a snapshot of the class has anything to free.
bool SnapshotOwnsMemory(const ClassDesc& c) { return c.hasOutOfLine || c.optHolderSlot != 0xFFFFFFFFu; }

// With no mark set: the list of entries to drop is empty, and a long one goes
// (it was as long as the largest mark needed).
void TrimDropWork() { Orvo::Memory::ClearKeepingWithin(R().dropWork, kUndoStorageKept); }

// Room for one more entry of Registry::dropWork (raises OutOfMemory).
void ReserveDropWork() {
    std::vector<std::size_t>& w = R().dropWork;
    if (w.size() == w.capacity()) w.reserve(2 * w.capacity() + 64);
}

Object** HolderField(Object* o, const ClassDesc& c) {
    if (c.optHolderSlot == 0xFFFFFFFFu) return nullptr;
    return reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) + R().attrs[c.optHolderSlot].offset);
}

// The tags of a reference cell; none for a null cell.
std::pair<const tag_t*, std::uint32_t> Tags(const AttrDesc& d, const unsigned char* cell) {
    if (!cell) return {nullptr, 0};
    auto [data, n] = Elements(d, const_cast<unsigned char*>(cell));
    return {reinterpret_cast<const tag_t*>(data), n};
}

// Brings the reference index from the references a cell holds to those its
// snapshot holds (a null cell holds none), element by element: references that
// did not change stay where they are in the lists of their referents.
void RestoreReferences(Object* o, const AttrDesc& d, const unsigned char* current, const unsigned char* snapshot) {
    auto [a, n] = Tags(d, current);
    auto [b, m] = Tags(d, snapshot);
    for (std::uint32_t i = 0; i < std::max(n, m); ++i) {
        if (i < n && i < m && a[i] == b[i]) continue;
        if (i < n) RemoveReference(a[i], o, d.slot);
        if (i < m) AddReference(b[i], o, d.slot);
    }
}

void Restore(Object* o, void* memory) {
    Registry& r = R();
    const ClassDesc& c = LaidOut(Cls(o->GetClassId()));
    const Snapshot s(memory, c);
    ForgetSetIndex(r, o);
    Object** holder = HolderField(o, c);
    if (holder && c.hasReferences) {
        // the optional references the object holds now leave the index
        if (OptList* list = OptListOf(o, false)) {
            for (OptEntry& e : *list) {
                if (r.attrs[e.slot].IsReference()) RestoreReferences(o, r.attrs[e.slot], e.buffer, nullptr);
            }
        }
    }
    for (const ClassDesc::SnapshotCell& cell : c.snapshotCells) {
        unsigned char* field = reinterpret_cast<unsigned char*>(o) + cell.offset;
        const unsigned char* copy = s.Cell(cell);
        if (cell.reference) RestoreReferences(o, r.attrs[cell.slot], field, copy);
        if (cell.deep) FreeCellOutOfLine(r.attrs[cell.slot], field);
        // the object takes over the copies
        std::memcpy(field, copy, cell.size);
    }
    if (holder) {
        const SavedOptional& saved = *s.Optional();
        *holder = saved.holder;
        if (OptList* list = OptListOf(o, false)) {
            for (OptEntry& e : *list) {
                FreeCellOutOfLine(r.attrs[e.slot], e.buffer);
                std::free(e.buffer);
            }
            list->clear();
        }
        if (saved.count) {
            OptList* list = OptListOf(o, true);
            list->insert(list->end(), saved.entries, saved.entries + saved.count);
            for (std::uint32_t i = 0; i < saved.count; ++i) {
                const AttrDesc& d = r.attrs[saved.entries[i].slot];
                if (d.IsReference()) RestoreReferences(o, d, nullptr, saved.entries[i].buffer);
            }
        }
    }
    // its place in a group came back with the moves logged after the snapshot
    if (Object** owner = s.Owner()) OA::SetOwner(o, *owner);
    ClearLogged(o);
}

// Puts an object back where it stood before it moved: out of the group it
// joined (if it did), back into the one it left, before the member that followed it.
void UndoGroupMove(Object* o, std::uint32_t former, tag_t nextTag) {
    if (OA::Group(o)) GroupUnlink(o);
    OA::SetGroup(o, 0);
    if (former) {
        // It left the group for an owner (StoreSubObject), which its snapshot,
        // logged before the move and so restored after it, takes back.
        OA::SetOwner(o, nullptr);
        GroupLinkBefore(former, o, nextTag ? R().tags[nextTag] : nullptr);
    }
}

void Revive(Object* o, tag_t nextTag) {
    Registry& r = R();
    OA::Flags(o) &= ~kOmFlagDeleted;
    ClearLogged(o);
    r.tags[OA::Tag(o)] = o;
    ++r.liveObjects;
    RegisterReferences(o);
    if (OA::Group(o)) GroupLinkBefore(OA::Group(o), o, nextTag ? r.tags[nextTag] : nullptr);
}

std::vector<const OM_undo_client_s*>& Clients() {
    static std::vector<const OM_undo_client_s*> clients;
    return clients;
}

// The marks from `index` on are gone: the current stamp is the mark's before.
void EndMarks(std::size_t index) {
    Registry& r = R();
    r.markStarts.resize(index);
    r.markIds.resize(index);
    r.markTops.resize(index);
    r.markStamps.resize(index);
    g_undoStampFloor = r.markStamps.empty() ? kOmNoUndoMark : r.markStamps.back();
}

// With every stamp given, stamps start again from 1 per mark: an object's new
// stamp is the number of marks whose stamp is at most its own, which keeps it
// logged in the same marks. Objects deleted but kept for undo are left: a revived
// object is logged in no mark.
void RenumberStamps() {
    Registry& r = R();
    for (std::size_t t = 0; t < r.tags.size(); ++t) {
        Object* o = r.tags[t];
        if (!o) continue;
        // a stamp just below a mark's (logged in part) is counted with that mark
        // and stays just below its new stamp
        const unsigned stamp = OA::Flags(o) & kOmStampMask;
        const unsigned part = stamp & kPartlyLoggedBelow;
        const auto level = std::upper_bound(r.markStamps.begin(), r.markStamps.end(), stamp + part) -
                           r.markStamps.begin();
        const unsigned renumbered = level > 0 || !part ? static_cast<unsigned>(level) * kMarkStampStep - part : 0u;
        OA::Flags(o) = (OA::Flags(o) & ~kOmStampMask) | renumbered;
    }
    for (std::size_t k = 0; k < r.markStamps.size(); ++k)
        r.markStamps[k] = static_cast<unsigned>(k + 1) * kMarkStampStep;
    r.undoStamp = static_cast<unsigned>(r.markStamps.size()) * kMarkStampStep;
    g_undoStampFloor = r.markStamps.empty() ? kOmNoUndoMark : r.markStamps.back();
}

// The marks from `index` on fold into the one before: what was logged in part
// in them is logged in part in it (see kMarkStampStep), which the stamps just
// below their own would not say.
void MovePartlyLogged(std::size_t index) {
    Registry& r = R();
    const unsigned enclosing = r.markStamps[index - 1];
    for (std::size_t i = r.markStarts[index]; i < r.undo.Size(); ++i) {
        UndoEntry& e = r.undo[i];
        if (e.kind != UndoEntry::kRunChanged) continue;
        unsigned& f = OA::Flags(e.object);
        const unsigned stamp = f & kOmStampMask;
        if (stamp > enclosing && (stamp & kPartlyLoggedBelow))
            f = (f & ~kOmStampMask) | (enclosing - kPartlyLoggedBelow);
    }
}

std::size_t MarkIndex(OM_undo_mark_t mark) {
    Registry& r = R();
    for (std::size_t i = 0; i < r.markIds.size(); ++i) {
        if (r.markIds[i] == mark) return i;
    }
    Raise(kUndoMarkError, "Undo mark %u is not set", mark);
}

}  // namespace

namespace Orvo::OM {

unsigned g_undoStampFloor = kOmNoUndoMark;
std::uint64_t g_changeStamp = 1;

std::uint64_t OM_ask_change_stamp() {
    const Registry& r = R();
    // Objects logged in the current mark may be written again unannounced.
    if (!r.markStarts.empty() && r.undo.Size() > r.markStarts.back()) return 0;
    return g_changeStamp;
}

void OM__log(Object* object) {
    NoteChange();  // before the tests: also a write while no mark is set
    if (!object || !LoggingActive() || (OA::Flags(object) & kOmFlagLoading) || LoggedInMark(object)) return;
    if (OA::Flags(object) & kOmFlagDeleted) ThrowDeletedObject(object);
    Registry& r = R();
    const ClassDesc& c = LaidOut(Cls(object->GetClassId()));
    // grown first, so that adding the entry cannot fail once deep copies are made
    r.undo.Reserve();
    if (SnapshotOwnsMemory(c)) ReserveDropWork();
    void* memory = r.snapshots.Take(c.snapshotSize);
    const Snapshot s(memory, c);
    const auto* from = reinterpret_cast<const unsigned char*>(object);
    std::memcpy(s.Cells(), from + c.snapshotStart, c.snapshotBytes);
    if (c.hasOutOfLine) {
        for (const ClassDesc::SnapshotCell& cell : c.snapshotCells) {
            if (cell.deep) CopyCellDeep(r.attrs[cell.slot], s.Cell(cell), from + cell.offset);
        }
    }
    if (Object** owner = s.Owner()) *owner = OA::Owner(object);
    if (SavedOptional* optional = s.Optional()) {
        Object* holder = *HolderField(object, c);
        *optional = SavedOptional{holder, nullptr, 0};
        OptList* list = holder ? OptListOf(object, false) : nullptr;
        if (list && !list->empty()) {
            optional->entries = static_cast<OptEntry*>(r.snapshots.Take(list->size() * sizeof(OptEntry)));
            try {
                for (const OptEntry& e : *list) {
                    const AttrDesc& d = r.attrs[e.slot];
                    auto* buffer = static_cast<unsigned char*>(std::malloc(d.inlineSize ? d.inlineSize : 1));
                    if (!buffer) throw Orvo::Error::OutOfMemory(d.inlineSize);
                    CopyCellDeep(d, buffer, e.buffer);
                    optional->entries[optional->count++] = OptEntry{e.slot, buffer};
                }
            } catch (...) {
                FreeSnapshot(memory, c);
                throw;
            }
        }
    }
    const auto classId = static_cast<std::uint32_t>(OA::ClassId(object));
    if (SnapshotOwnsMemory(c)) {
        LogForDrop(UndoEntry::kChanged, object, memory, classId);
    } else {
        r.undo.Add(UndoEntry::kChanged, object, memory, classId);
    }
    StampLogged(object, false);
}

void OM__log_run(Object* object, const AttrDesc& d, std::size_t at, std::size_t bytes) {
    // A second write in the mark, or one while no mark is set, goes as any other.
    if (!LoggingActive() || PartlyLoggedInMark(object) || bytes > UINT32_MAX) return OM__log(object);
    NoteChange();
    if (OA::Flags(object) & kOmFlagDeleted) ThrowDeletedObject(object);
    Registry& r = R();
    r.undo.Reserve();
    auto* run = static_cast<RunSnapshot*>(r.snapshots.Take(sizeof(RunSnapshot) + bytes));
    run->slot = d.slot;
    run->size = static_cast<std::uint32_t>(bytes);
    run->at = at;
    auto [data, n] = Elements(d, reinterpret_cast<unsigned char*>(object) + d.offset);
    (void)n;
    std::memcpy(run->Bytes(), data + at, bytes);
    r.undo.Add(UndoEntry::kRunChanged, object, run, static_cast<std::uint32_t>(OA::ClassId(object)));
    StampPartlyLogged(object);
}

SnapshotArena::~SnapshotArena() {
    for (Chunk& chunk : m_chunks) std::free(chunk.data);
}

void* SnapshotArena::Take(std::size_t bytes) {
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (!m_chunks.empty() && m_chunks[m_top.chunk].size - m_top.used >= bytes) {
        void* p = m_chunks[m_top.chunk].data + m_top.used;
        m_top.used += bytes;
        return p;
    }
    // The next chunk, or a new one in its place when there is none or it is too small.
    std::size_t next = m_chunks.empty() ? 0 : m_top.chunk + 1;
    if (next >= m_chunks.size() || m_chunks[next].size < bytes) {
        const std::size_t least = next < kKeptChunks ? kChunkBytes : kHugePage;
        const std::size_t size = bytes > least ? bytes : least;
        auto* data = static_cast<unsigned char*>(StorageTake(size));
        m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(next), Chunk{data, size});
    }
    m_top.chunk = next;
    m_top.used = bytes;
    m_peakChunks = std::max(m_peakChunks, next + 1);
    return m_chunks[next].data;
}

void SnapshotArena::Trim() {
    if (m_top.chunk != 0 || m_top.used != 0) return;
    m_recent.Record(std::max<std::size_t>(m_peakChunks, m_chunks.empty() ? 0 : 1));
    m_peakChunks = 0;
    // the first chunks, as many as recent marks used and the bound holds
    std::size_t kept = 0, bytes = 0;
    const std::size_t needed = m_recent.Largest();
    while (kept < m_chunks.size() && kept < needed && bytes + m_chunks[kept].size <= kUndoStorageKept)
        bytes += m_chunks[kept++].size;
    for (std::size_t i = kept; i < m_chunks.size(); ++i) std::free(m_chunks[i].data);
    if (m_chunks.size() > kept) m_chunks.resize(kept);
}

UndoLog::~UndoLog() {
    for (UndoEntry* chunk : m_chunks) std::free(chunk);
}

void UndoLog::NextChunk() {
    if (m_size == m_capacity) {
        const std::size_t k = m_chunks.size();
        const std::size_t bytes = (kFirstChunk << k) * sizeof(UndoEntry);
        auto* chunk = static_cast<UndoEntry*>(StorageTake(bytes));
        try {
            m_chunks.push_back(chunk);
        } catch (...) {
            std::free(chunk);
            throw Orvo::Error::OutOfMemory(bytes);
        }
        m_capacity += kFirstChunk << k;
    }
    // entry m_size starts a chunk here: chunk k begins at kFirstChunk (2^k - 1)
    const std::size_t k = static_cast<std::size_t>(std::bit_width(m_size / kFirstChunk + 1)) - 1;
    m_next = &(*this)[m_size];
    m_chunkEnd = m_chunks[k] + (kFirstChunk << k);
}

void UndoLog::Truncate(std::size_t size) {
    m_peak = std::max(m_peak, m_size);
    m_size = size;
    m_next = m_chunkEnd = nullptr;  // found again at the next entry
    if (size < m_capacity) NextChunk();
}

void UndoLog::Trim() {
    if (m_size != 0) return;
    m_recent.Record(m_peak);
    m_peak = 0;
    // chunk k ends at entry kFirstChunk (2^(k+1) - 1): keep those the recent
    // peaks reached, within the bound
    const std::size_t needed = m_recent.Largest();
    while (!m_chunks.empty()) {
        const std::size_t last = kFirstChunk << (m_chunks.size() - 1);
        if (m_capacity - last < needed && m_capacity * sizeof(UndoEntry) <= kUndoStorageKept) break;
        std::free(m_chunks.back());
        m_chunks.pop_back();
        m_capacity -= last;
    }
    Truncate(0);
}

// Removes an object created since the mark: it leaves its owner, group and the
// reference index, and its memory is released.
void DestroyCreated(Object* o) {
    Registry& r = R();
    Object* owner = OA::Owner(o);
    if (OA::ClassId(o) == OptAttValueClassId && owner && !(OA::Flags(owner) & kOmFlagDeleted)) {
        // the owner's optional values held here go: their references leave the index
        if (auto* list = static_cast<OptList*>(OA::OptValues(static_cast<OptAttValue*>(o)))) {
            for (OptEntry& e : *list) {
                if (r.attrs[e.slot].IsReference()) RestoreReferences(owner, r.attrs[e.slot], e.buffer, nullptr);
            }
        }
    }
    if (!(OA::Flags(o) & kOmFlagDeleted)) {
        UnregisterReferences(o);
        if (OA::Group(o)) GroupUnlink(o);
        DetachFromOwner(o, false);
        r.tags[OA::Tag(o)] = nullptr;
        --r.liveObjects;
    }
    // Sub-objects made before their owner are destroyed after it (newest
    // first): they must not find the freed owner.
    ForEachCell(o, [o](const AttrDesc& d, unsigned char* cell) {
        if (d.type != kTypeSubObject) return;
        auto [data, n] = Elements(d, cell);
        for (std::uint32_t i = 0; i < n; ++i) {
            Object* sub = reinterpret_cast<Object**>(data)[i];
            if (sub && OA::Owner(sub) == o) OA::SetOwner(sub, nullptr);
        }
    });
    DestroyFinal(o);
}

void LogForDrop(UndoEntry::Kind kind, Object* object, void* snapshot, std::uint32_t word) {
    Registry& r = R();
    ReserveDropWork();
    r.undo.Add(kind, object, snapshot, word);
    r.dropWork.push_back(r.undo.Size() - 1);  // cannot fail: reserved
}

void LogGroupMove(Object* object) {
    if (!LoggingActive() || CreatedInMark(object)) return;
    const bool linked = OA::Group(object) != 0;
    const std::uintptr_t former = OA::Group(object);
    Log(UndoEntry::kGroupMoved, object, reinterpret_cast<void*>(former), linked ? NextInGroup(object) : NULL_TAG);
}

}  // namespace Orvo::OM

OM_undo_mark_t OM_set_undo_mark() {
    NoteChange();
    Registry& r = R();
    // a new stamp: objects logged in the enclosing marks are logged again in this one
    if (r.undoStamp > kOmStampMask - kMarkStampStep) RenumberStamps();
    r.undoStamp += kMarkStampStep;
    r.markStarts.push_back(r.undo.Size());
    r.markTops.push_back(r.snapshots.Position());
    r.markIds.push_back(r.nextMarkId++);
    r.markStamps.push_back(r.undoStamp);
    g_undoStampFloor = r.undoStamp;
    for (const OM_undo_client_s* c : Clients()) c->mark_set(static_cast<int>(r.markStarts.size()));
    return r.markIds.back();
}

void OM_rollback_to_mark(OM_undo_mark_t mark) {
    NoteChange();
    Registry& r = R();
    std::size_t index = MarkIndex(mark);
    bool saved = r.suspendLogging;
    r.suspendLogging = true;
    // the later marks' entries first, each mark's newest first
    for (std::size_t i = r.undo.Size(); i-- > r.markStarts[index];) {
        UndoEntry& e = r.undo[i];
        switch (e.kind) {
        case UndoEntry::kCreated: DestroyCreated(e.object); break;
        case UndoEntry::kChanged: Restore(e.object, e.snapshot); break;
        case UndoEntry::kRunChanged: RestoreRun(e.object, e.snapshot); break;
        case UndoEntry::kGroupMoved:
            UndoGroupMove(e.object, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e.snapshot)), e.Next());
            break;
        case UndoEntry::kDeleted: Revive(e.object, e.Next()); break;
        // an exchange is its own inverse
        case UndoEntry::kTagsExchanged: SwapTags(e.object, static_cast<Object*>(e.snapshot)); break;
        case UndoEntry::kGroupCreated: {
            // its members left it above; an empty group goes and frees its name
            Group& g = r.groups[reinterpret_cast<std::uintptr_t>(e.snapshot)];
            if (g.size == 0) {
                g.alive = false;
                g.name.clear();
            }
            break;
        }
        }
    }
    r.snapshots.Release(r.markTops[index]);  // every snapshot above went back into its object
    r.undo.Truncate(r.markStarts[index]);
    while (!r.dropWork.empty() && r.dropWork.back() >= r.markStarts[index]) r.dropWork.pop_back();
    EndMarks(index);
    if (index == 0) {
        r.snapshots.Trim();
        r.undo.Trim();
        TrimDropWork();
    }
    r.suspendLogging = saved;
    for (const OM_undo_client_s* c : Clients()) c->rolled_back(static_cast<int>(index));
}

void OM_discard_undo_mark(OM_undo_mark_t mark) {
    NoteChange();  // the enclosing mark's logged objects count as logged again
    Registry& r = R();
    std::size_t index = MarkIndex(mark);
    // An inner mark's entries simply become the enclosing mark's: they already
    // follow its own in the log, and the objects they logged carry stamps at
    // least the enclosing mark's. With no mark left, the record is dropped:
    // the snapshots give back what they own and objects deleted since go, while
    // the objects logged are not touched (no stamp is the floor of any mark).
    if (index == 0) {
        std::vector<Object*> dead;
        for (std::size_t i : r.dropWork) {
            UndoEntry& e = r.undo[i];
            if (e.kind == UndoEntry::kChanged) {
                FreeSnapshot(e.snapshot, Cls(e.ClassId()));
            } else if (e.kind == UndoEntry::kDeleted) {
                dead.push_back(e.object);
            }
        }
        TrimDropWork();
        for (Object* o : dead) DestroyFinal(o);
        r.snapshots.Release(SnapshotArena::Top{});
        r.snapshots.Trim();
        r.undo.Truncate(0);
        r.undo.Trim();
    } else {
        MovePartlyLogged(index);
    }
    EndMarks(index);
    for (const OM_undo_client_s* c : Clients()) c->discarded(static_cast<int>(index));
}

void OM_add_undo_client(const OM_undo_client_s* client) {
    if (client && std::find(Clients().begin(), Clients().end(), client) == Clients().end()) Clients().push_back(client);
}

OM_undo_mark_t OM_ask_current_undo_mark() {
    Registry& r = R();
    return r.markIds.empty() ? 0 : r.markIds.back();
}

int OM_ask_undo_mark_count() { return static_cast<int>(R().markStarts.size()); }
