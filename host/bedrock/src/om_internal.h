// Internal state of the object manager shared by its source files: class and
// attribute descriptors, the tag table, the reference index, groups and the undo log.
#pragma once

#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_undo.h"

// Whether the build runs under AddressSanitizer (and its leak checker), whose
// needs some storage serves differently.
#if defined(__SANITIZE_ADDRESS__)
#define OM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OM_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef OM_ADDRESS_SANITIZER
#define OM_ADDRESS_SANITIZER 0
#endif

namespace Orvo::OM {

struct ObjectAccess {
    static int& ClassId(Object* o) { return o->m_classId; }
    static unsigned& Flags(Object* o) { return o->m_omFlags; }
    static tag_t& Tag(Object* o) { return o->m_tag; }
    // The root object group of a top object, 0 for none. The group links and the
    // owner share their bytes (Object::m_links, m_owner): joining a group takes
    // them from a null owner, leaving it (0) gives them back as a null owner.
    static std::uint32_t Group(const Object* o) { return o->m_group; }
    static void SetGroup(Object* o, std::uint32_t group) {
        if (group && !o->m_group) {
            if (o->m_owner) OwnedAndGrouped(o);
            o->m_links = {NULL_TAG, NULL_TAG};
        } else if (!group && o->m_group) {
            o->m_owner = nullptr;
        }
        o->m_group = group;
    }
    // The owner of a sub-object; null for a top object, which every group member is.
    static Object* Owner(const Object* o) { return o->m_group ? nullptr : o->m_owner; }
    // A group member takes no owner; giving it none changes nothing.
    static void SetOwner(Object* o, Object* owner) {
        if (o->m_group) {
            if (owner) OwnedAndGrouped(o);
            return;
        }
        o->m_owner = owner;
    }
    // A group member's links; read or written only while Group(o) is set.
    static tag_t& Prev(Object* o) { return o->m_links.prev; }
    static tag_t& Next(Object* o) { return o->m_links.next; }
    // An object would be both a group member and owned: an internal error.
    [[noreturn]] static void OwnedAndGrouped(const Object* o);
    static void*& OptValues(OptAttValue* o) { return o->m_values; }
    static VarArray& Members(Set* s) { return s->m_members; }
    static std::uint32_t SetMembersOffset();
    // Field offsets of the reference-cache classes (om_refcache.cpp).
    struct RefCacheOffsets {
        std::uint32_t signature, integers, strings, userNames, elements, names;
    };
    static RefCacheOffsets RefCacheFieldOffsets();
    static void RunDestructor(Object* o) { o->~Object(); }
};
using OA = ObjectAccess;

// Tag 1 stands for deleted objects and names none; real tags start at 2.
inline constexpr tag_t kTombstoneTag = 1;

// Transient flag of a query that lists objects without repeats; never left set.
inline constexpr unsigned kOmFlagSeen = 0x80000000u;

struct AttrDesc {
    std::uint32_t slot = 0;
    int classId = 0;  // declaring class
    std::uint32_t number = 0;
    std::string name;
    std::uint16_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t offset = 0;
    bool optional = false;
    bool vla = false;
    bool optHolder = false;             // the om_opt_att_values attribute
    std::uint32_t count = 1;            // elements of a fixed array (1 for a scalar)
    bool isArray = false;               // fixed or variable array
    std::uint16_t storedCount = 0;      // element count as registered (0, n, 0xFFFF, dims)
    std::uint32_t legacyFieldCode = 0;  // classic record field the attribute mirrors, 0 for none
    std::uint32_t elemSize = 0;
    std::uint32_t inlineSize = 0;
    std::vector<unsigned char> defaultElem;  // one element's default (elemSize bytes), empty: zero
    std::string defaultString;
    bool hasDefaultString = false;
    bool hasRange = false;  // an int attribute's registered range
    long long rangeLow = 0, rangeHigh = 0;
    bool Transient() const { return (flags & kAttTransient) || type == kTypePointer || type == kTypeTransientData; }
    bool IsReference() const { return type == kTypeTag && (flags & (kAttReference | kAttDeleteReferent)); }
};

// Whether an object of a sub-object attribute is owned by `holder`. Sub-objects
// are owned by the object whose attribute holds them; an attribute without the
// owned flag may instead hold a top object, which it only refers to.
inline bool OwnedBy(const Object* sub, const Object* holder) {
    return sub && ObjectAccess::Owner(const_cast<Object*>(sub)) == holder;
}

struct ClassDesc {
    int id = 0;
    std::string name;
    std::vector<std::string> formerNames;
    std::uint32_t number = 0;
    std::uint32_t flags = 0;
    std::string superName;
    int superId = 0;
    std::string schema;
    std::vector<std::string> schemaNames;
    std::uint32_t schemaVersion = 0;
    CreateCallback create = nullptr;
    SizeCallback size = nullptr;
    std::vector<std::uint32_t> ownSlots;
    bool resolved = false;
    int depth = 0;
    std::vector<int> ancestors;           // ancestors[d]: the class at depth d, self last
    std::vector<std::uint32_t> allSlots;  // inherited first, in table order
    std::uint32_t optHolderSlot = 0xFFFFFFFFu;
    bool hasOutOfLine = false;  // any variable array or string
    bool hasReferences = false;
    bool hasSubObjects = false;
    // instance size whose field layout has been checked: the size of every
    // instance made, whose memory goes back to the object pool at that size
    mutable std::size_t checkedSize = 0;
    // Undo snapshot layout of an instance, built at the first snapshot of the
    // class: a snapshot is a copy of the bytes from `snapshotStart` that hold
    // the non-optional cells, each cell at its own offset less the start
    // (`snapshotBytes`, rounded up to 8), then the owner for a class of
    // sub-objects (at `snapshotOwnerAt`) and the optional values for a class
    // that has them (at `snapshotOptionalAt`); `snapshotSize` in all.
    struct SnapshotCell {
        std::uint32_t offset;  // in the object
        std::uint32_t size;    // inline bytes
        std::uint32_t slot;
        bool deep;       // variable array or string: copied and freed deeply
        bool reference;  // reference tags, kept in the reference index
    };
    mutable std::vector<SnapshotCell> snapshotCells;
    mutable std::uint32_t snapshotStart = 0;
    mutable std::uint32_t snapshotBytes = 0;
    mutable std::uint32_t snapshotOwnerAt = 0;     // kNoSnapshotField: not kept
    mutable std::uint32_t snapshotOptionalAt = 0;  // kNoSnapshotField: not kept
    mutable std::uint32_t snapshotSize = 0;
    mutable bool snapshotLaidOut = false;
    static constexpr std::uint32_t kNoSnapshotField = 0xFFFFFFFFu;
};

struct UndoEntry {
    enum Kind : std::uint8_t { kCreated, kChanged, kDeleted, kGroupCreated, kTagsExchanged, kGroupMoved, kRunChanged };
    UndoEntry(Kind k, Object* o, void* s, std::uint32_t w = 0) : kind(k), word(w), object(o), snapshot(s) {}
    // kDeleted, kGroupMoved: the member after the object in its group when the
    // entry was made (null: the last, or in no group). Rolling back undoes the
    // later entries first, so that member is back in place when this entry is
    // undone, and the object returns before it: the order of the group is restored.
    tag_t Next() const { return word; }
    // kChanged: the object's class, so that dropping the snapshot need not touch the object.
    int ClassId() const { return static_cast<int>(word); }
    Kind kind;
    std::uint32_t word;
    Object* object;  // null for kGroupCreated
    void* snapshot;  // kChanged: Snapshot*; kRunChanged: RunSnapshot*; kGroupCreated: the group number;
                     // kTagsExchanged: the other object; kGroupMoved: the group
                     // the object left (0: none)
};
// The member after a top object in its group, as UndoEntry::next holds it.
inline tag_t NextInGroup(Object* object) {
    if (!OA::Group(object) || OA::Owner(object)) return NULL_TAG;
    return OA::Next(object);
}

// The most storage each undo store (the log, the snapshot arena, the list of
// entries to drop) keeps between outermost marks. Within it, a run of like small
// or medium marks (updates of a few thousand objects) takes nothing from the
// system after the first; a larger mark takes the rest from the system and gives
// it back when it ends, so that what it leaves behind does not grow with its size.
constexpr std::size_t kUndoStorageKept = std::size_t(512) << 10;

// The most storage that the last few outermost marks used: what a run of like
// updates needs, kept from one to the next (up to kUndoStorageKept) so that none
// takes memory from the system again; what lies beyond it goes back when an
// outermost mark ends.
class RecentPeaks {
public:
    void Record(std::size_t peak) {
        m_peaks[m_next] = peak;
        m_next = (m_next + 1) % kMarks;
    }
    std::size_t Largest() const {
        std::size_t largest = 0;
        for (std::size_t p : m_peaks) largest = p > largest ? p : largest;
        return largest;
    }

private:
    static constexpr std::size_t kMarks = 4;
    std::size_t m_peaks[kMarks] = {};
    std::size_t m_next = 0;
};

// The undo log of all marks: entries in the order they were made, each mark
// owning those from its start to the next mark's start, so that discarding an
// inner mark moves nothing. Storage grows in chunks of doubling size that never
// move (chunk k holds kFirstChunk 2^k entries): an entry costs the same however
// long the log is. The chunks stay for the marks that follow as far as the
// recent outermost marks needed them (RecentPeaks) and kUndoStorageKept allows;
// the others go back to the system when the outermost mark ends.
class UndoLog {
public:
    UndoLog() = default;
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;
    ~UndoLog();
    std::size_t Size() const { return m_size; }
    UndoEntry& operator[](std::size_t i) {
        const std::size_t q = i / kFirstChunk + 1;
        const std::size_t k = static_cast<std::size_t>(std::bit_width(q)) - 1;
        return m_chunks[k][i - kFirstChunk * ((std::size_t(1) << k) - 1)];
    }
    // Room for one more entry (raises OutOfMemory): the next Add cannot fail.
    void Reserve() {
        if (m_next == m_chunkEnd) NextChunk();
    }
    // Makes the entry in place.
    void Add(UndoEntry::Kind kind, Object* object, void* snapshot, std::uint32_t word) {
        Reserve();
        new (m_next++) UndoEntry(kind, object, snapshot, word);
        ++m_size;
    }
    // Forgets the entries from `size` on.
    void Truncate(std::size_t size);
    // With nothing logged: gives the chunks that recent marks did not need, and
    // those beyond kUndoStorageKept, back to the system.
    void Trim();

private:
    static constexpr std::size_t kFirstChunk = 1024;
    // Makes m_next and m_chunkEnd the free part of the chunk holding entry
    // m_size, taking a new chunk when all are full.
    void NextChunk();
    std::vector<UndoEntry*> m_chunks;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::size_t m_peak = 0;  // the most entries since the last Trim
    RecentPeaks m_recent;
    UndoEntry* m_next = nullptr;      // where entry m_size goes
    UndoEntry* m_chunkEnd = nullptr;  // the end of its chunk
};

// Memory of undo snapshots: chunks used as a stack. Everything taken after a
// mark was set belongs to that mark or to one nested in it, so rolling back to
// the mark, or dropping the outermost mark, gives it back by lowering the top.
// Chunks stay for the marks that follow as the undo log's do, within
// kUndoStorageKept.
class SnapshotArena {
public:
    struct Top {
        std::size_t chunk = 0;
        std::size_t used = 0;
    };
    SnapshotArena() = default;
    SnapshotArena(const SnapshotArena&) = delete;
    SnapshotArena& operator=(const SnapshotArena&) = delete;
    ~SnapshotArena();
    // `bytes` of memory aligned for any scalar; raises OutOfMemory.
    void* Take(std::size_t bytes);
    Top Position() const { return m_top; }
    // Gives back everything taken since `top`.
    void Release(Top top) { m_top = top; }
    // With nothing taken: gives the chunks that recent marks did not need, and
    // those beyond kUndoStorageKept, back to the system.
    void Trim();

private:
    struct Chunk {
        unsigned char* data;
        std::size_t size;
    };
    std::vector<Chunk> m_chunks;
    Top m_top;
    std::size_t m_peakChunks = 0;  // the most chunks in use since the last Trim
    RecentPeaks m_recent;
};

// The members of a group are linked by tag (Object's group links, first and
// last here): a tag names a live member while it is linked, since an object
// leaves its group's list before its tag goes, and exchanging two members'
// tags exchanges their places.
struct Group {
    std::string name;
    tag_t first = NULL_TAG;
    tag_t last = NULL_TAG;
    int size = 0;
    // Members counted by their exact class (index: class id), kept by the linking
    // of members, so that a question about one class of a large group needs no walk.
    std::vector<int> classCount;
    tag_t root = 0;
    bool alive = false;
    std::vector<tag_t> stubs;  // stubs made when the group was loaded
};

// A reference as the reference index's callers see it: the referring object and
// the slot of its attribute.
struct RefEntry {
    Object* from;
    std::uint32_t slot;
};

// A reference as the reference index stores it, in 8 bytes of 4-byte alignment
// (so that a list of one keeps it beside its key in a 12-byte cell): the
// referrer's address without its three low bits (objects are 8-byte aligned,
// addresses lie below 2^48) in the low 45 bits, the slot in the 19 above. A
// null referrer with slot 0 (all zero) is an empty entry, a hole of a list.
// Pack raises an internal error for a reference that does not fit, so that no
// reference is ever stored wrong.
class PackedRef {
public:
    static constexpr unsigned kAddressBits = 45;
    static constexpr unsigned kSlotBits = 64 - kAddressBits;
    // All slot bits set mark the entry of a list kept in a block of its own;
    // attribute slots go up to the one below.
    static constexpr std::uint32_t kListSlot = (std::uint32_t(1) << kSlotBits) - 1;
    static constexpr std::uint32_t kLargestSlot = kListSlot - 1;

    PackedRef() = default;
    static PackedRef Pack(const void* from, std::uint32_t slot) {
        if (slot > kLargestSlot) NotPackable(from, slot);
        return PackAny(from, slot);
    }
    // The entry that stands for a list's block.
    static PackedRef PackList(const void* block) { return PackAny(block, kListSlot); }

    std::uint64_t Word() const { return std::uint64_t(m_low) | (std::uint64_t(m_high) << 32); }
    Object* From() const {
        return reinterpret_cast<Object*>(static_cast<std::uintptr_t>((Word() & kAddressMask) << 3));
    }
    std::uint32_t Slot() const { return m_high >> (kAddressBits - 32); }
    RefEntry Entry() const { return RefEntry{From(), Slot()}; }
    bool Empty() const { return (m_low | m_high) == 0; }
    bool operator==(const PackedRef& other) const { return m_low == other.m_low && m_high == other.m_high; }

private:
    static constexpr std::uint64_t kAddressMask = (std::uint64_t(1) << kAddressBits) - 1;
    explicit PackedRef(std::uint64_t word)
        : m_low(static_cast<std::uint32_t>(word)), m_high(static_cast<std::uint32_t>(word >> 32)) {}
    static PackedRef PackAny(const void* from, std::uint32_t slot) {
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(from);
        if ((address & 7u) != 0 || (address >> (kAddressBits + 3)) != 0) NotPackable(from, slot);
        return PackedRef((address >> 3) | (std::uint64_t(slot) << kAddressBits));
    }
    [[noreturn]] static void NotPackable(const void* from, std::uint32_t slot);
    std::uint32_t m_low = 0;
    std::uint32_t m_high = 0;
};
static_assert(sizeof(PackedRef) == 8 && alignof(PackedRef) == 4);

// The references made to one object, in the order they were made. A removed
// entry leaves a hole (an empty entry) until holes outnumber the entries, when
// the list is squeezed; a list of more than kIndexedSize entries keeps a hash
// index from (referrer, attribute) to an entry. Adding and removing a reference
// thus cost constant time, in whatever order referrers come and go, however
// many refer to one object. Most objects have one referrer (a scalar its point,
// a definition its owner's parent), so a list of one entry keeps it in place and
// takes no memory of its own; a longer list keeps its entries in a block of its own.
// A list is a cell of the reference index's table (RefIndex), which moves it by
// copying and frees what it owns (Free).
class RefList {
public:
    // Walks the entries, stepping over holes; gives each as a RefEntry value.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = RefEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = RefEntry;
        const_iterator() = default;
        const_iterator(const PackedRef* at, const PackedRef* end) : m_at(at), m_end(end) { Skip(); }
        RefEntry operator*() const { return m_at->Entry(); }
        const_iterator& operator++() {
            ++m_at;
            Skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        void Skip() {
            while (m_at != m_end && m_at->Empty()) ++m_at;
        }
        const PackedRef* m_at = nullptr;
        const PackedRef* m_end = nullptr;
    };

    const_iterator begin() const { return {First(), End()}; }
    const_iterator end() const { return {End(), End()}; }
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    void push_back(const RefEntry& e);
    // Removes one entry of the referrer's attribute; false when there is none.
    bool Remove(const Object* from, std::uint32_t slot);
    // Gives back the block of a long list; the list is left empty.
    void Free();

    tag_t Key() const { return m_key; }
    void SetKey(tag_t key) { m_key = key; }

private:
    class Index;
    // The entries of a list that has had more than one.
    struct Many {
        std::vector<PackedRef> entries;
        std::uint32_t first = 0;  // the entries before it are holes
        std::uint32_t live = 0;
        Index* index = nullptr;  // owned; null for a small list, which has no holes
    };
    static constexpr std::uint32_t kIndexedSize = 16;
    bool InPlace() const { return m_one.Slot() != PackedRef::kListSlot; }
    // The block of a long list, kept in the place of the entry's referrer (a
    // conversion of object pointers, which gives back the pointer converted).
    Many* Block() const { return reinterpret_cast<Many*>(m_one.From()); }
    const PackedRef* First() const;
    const PackedRef* End() const;
    void Squeeze();
    tag_t m_key = NULL_TAG;
    // In place: the entry (empty when the list is empty). Long: slot
    // PackedRef::kListSlot and the block in the place of the referrer.
    PackedRef m_one;
};
static_assert(sizeof(RefList) == 12 && std::is_trivially_copyable_v<RefList>,
              "a list of one reference, the common case, is one cell of the index's table");

// The reference index: for each referred tag, the list of the references made
// to it. Open addressing with linear probing in Robin Hood order over one table
// of lists (a search for a tag without a list stops at the first cell nearer
// its home than the search has come), each cell
// holding its key in its list; an empty cell has the null key. The table grows
// by half at three quarters full (a tag's home cell is its hash scaled to the
// table, which needs no power of two), so a referred object with one referrer
// costs 16 to 24 bytes (a 12-byte cell). Adding a list may move every list: no list is held
// across an addition.
class RefIndex {
public:
    RefIndex() = default;
    RefIndex(const RefIndex&) = delete;
    RefIndex& operator=(const RefIndex&) = delete;
    ~RefIndex();
    // The list of the tag, null when nothing refers to it.
    RefList* Find(tag_t tag);
    bool Contains(tag_t tag) { return Find(tag) != nullptr; }
    // Whether no tag has a list.
    bool Empty() const { return m_count == 0; }
    // The list of the tag, added empty when there is none.
    RefList& Insert(tag_t tag);
    // Removes a list of the table (found by Find or Insert), freeing its block.
    void Erase(RefList* list);

private:
    std::size_t Home(tag_t tag) const {
        const std::uint64_t hash = (std::uint64_t(tag) * 0x9E3779B97F4A7C15ull) >> 32;
        return static_cast<std::size_t>((hash * m_capacity) >> 32);
    }
    std::size_t After(std::size_t cell) const { return cell + 1 == m_capacity ? 0 : cell + 1; }
    // Cells from `from` forward to `to`, around the end.
    std::size_t Distance(std::size_t from, std::size_t to) const {
        return to >= from ? to - from : to + m_capacity - from;
    }
    void Grow();
    // Puts a list whose tag has none into the table in Robin Hood order (room
    // must be left); answers its cell.
    RefList& Place(RefList list);
    RefList* m_cells = nullptr;
    std::size_t m_capacity = 0;  // below 2^32 (Grow refuses more), so that Home cannot overflow
    std::size_t m_count = 0;
};

// A set of (referring object, attribute slot) pairs, for telling repeats apart
// among many references: open addressing in one array, grown as it fills.
class RefKeySet {
public:
    explicit RefKeySet(std::size_t expected = 0);
    // False when the pair is in the set already.
    bool Insert(const Object* from, std::uint32_t slot);

private:
    void Grow();
    std::vector<PackedRef> m_cells;  // empty entries mark empty cells
    std::size_t m_count = 0;
};

// The object of each tag (index: tag; null when dead), in pages of a fixed size
// that never move: a growing session adds a page now and then instead of
// copying the whole table into one twice its size, and the table holds no more
// than a page beyond its tags.
class TagTable {
public:
    TagTable() = default;
    TagTable(const TagTable&) = delete;
    TagTable& operator=(const TagTable&) = delete;
    ~TagTable() {
        for (Object** page : m_pages) delete[] page;
    }
    std::size_t size() const { return m_size; }
    Object*& operator[](std::size_t tag) { return m_pages[tag >> kPageBits][tag & (kPageSize - 1)]; }
    Object* operator[](std::size_t tag) const { return m_pages[tag >> kPageBits][tag & (kPageSize - 1)]; }
    // Gives the next tag to the object.
    void push_back(Object* object) {
        if ((m_size & (kPageSize - 1)) == 0) {
            if (m_pages.size() == m_pages.capacity()) m_pages.reserve(m_pages.empty() ? 16 : 2 * m_pages.size());
            m_pages.push_back(new Object*[kPageSize]());
        }
        (*this)[m_size++] = object;
    }

private:
    static constexpr std::size_t kPageBits = 12;
    static constexpr std::size_t kPageSize = std::size_t(1) << kPageBits;
    std::vector<Object**> m_pages;
    std::size_t m_size = 0;
};

struct MovedClass {
    std::string newSchema;
    std::uint32_t newVersion;
    std::string newClass;
    std::uint32_t oldVersion;
};

struct Registry {
    Registry();
    std::vector<ClassDesc*> classes;  // index = class id; 0 unused
    std::vector<AttrDesc> attrs;      // index = slot
    std::unordered_map<std::string, int> byName;
    std::unordered_map<std::string, int> byFormerName;
    std::unordered_map<std::string, MovedClass> moved;  // key: old schema + '\n' + old class
    TagTable tags;
    std::size_t liveObjects = 0;
    RefIndex referrers;
    std::vector<Group> groups;  // index = group id; 0 unused
    UndoLog undo;
    std::vector<std::size_t> markStarts;  // the log's size when each mark was set
    std::vector<OM_undo_mark_t> markIds;
    std::vector<SnapshotArena::Top> markTops;  // arena top when each mark was set
    std::vector<unsigned> markStamps;          // the undo stamp of each mark
    std::vector<std::size_t> dropWork;         // the log entries made by LogForDrop, in order
    unsigned undoStamp = 0;                    // the newest stamp given to a mark
    SnapshotArena snapshots;
    OM_undo_mark_t nextMarkId = 1;
    bool suspendLogging = false;
    // membership index of large sets, built on demand and dropped when a set's
    // members change behind its back (undo, destruction)
    std::unordered_map<const Object*, std::unordered_set<tag_t>> setIndex;
    // the group being deleted whole: its members are not asked about each other's deletion
    std::uint32_t deletingGroup = 0;
    // While a group is deleted whole, the memory of its members (and of what goes
    // with them) is freed only at its end: a member may still hold another that
    // went before it, and deleting it reads that pointer.
    std::vector<Object*>* deferredFrees = nullptr;
};
inline void ForgetSetIndex(Registry& r, const Object* o) {
    if (!r.setIndex.empty()) r.setIndex.erase(o);
}

extern Registry* g_registry;  // constant-initialised to null: safe from any static initialiser
Registry& MakeRegistry();
inline Registry& R() { return g_registry ? *g_registry : MakeRegistry(); }
// The object a group link names (Group, Object's links): null for the null tag.
inline Object* Linked(tag_t tag) { return R().tags[tag]; }

inline const ClassDesc& Cls(int id) { return *R().classes[static_cast<std::size_t>(id)]; }
// Whether objects of the class are sub-objects, which an owner holds; a top
// object has no owner (an attribute that need not own only refers to it).
inline bool IsSubObjectClass(int classId) {
    return (Cls(classId).flags & kClassSubObject) || IsSubClass(classId, SubObjectClassId);
}
const ClassDesc& CheckedClass(int classId);

// Storage cells: one per attribute value holder of an object (inline fields and
// present optional values). Elements of a cell are `n` values of elemSize at `data`.
struct OptEntry {
    std::uint32_t slot;
    unsigned char* buffer;
};
using OptList = std::vector<OptEntry>;

OptList* OptListOf(Object* object, bool create);
unsigned char* CellStorage(Object* object, const AttrDesc& d);
inline std::pair<unsigned char*, std::uint32_t> Elements(const AttrDesc& d, unsigned char* cell) {
    if (d.vla) {
        auto* v = reinterpret_cast<VarArray*>(cell);
        return {static_cast<unsigned char*>(v->data), v->length};
    }
    return {cell, d.count};
}

template <class F>
void ForEachCell(Object* object, F&& fn) {
    Registry& r = R();
    const ClassDesc& c = Cls(OA::ClassId(object));
    for (std::uint32_t s : c.allSlots) {
        const AttrDesc& d = r.attrs[s];
        if (d.optional || d.optHolder) continue;
        fn(d, reinterpret_cast<unsigned char*>(object) + d.offset);
    }
    if (c.optHolderSlot != 0xFFFFFFFFu) {
        if (OptList* list = OptListOf(object, false)) {
            for (OptEntry& e : *list) fn(r.attrs[e.slot], e.buffer);
        }
    }
}

// Reference index maintenance.
void AddReference(tag_t to, Object* from, std::uint32_t slot);
void RemoveReference(tag_t to, Object* from, std::uint32_t slot);
void RegisterReferences(Object* object);
void UnregisterReferences(Object* object);

// Value helpers.
void FreeElementOutOfLine(const AttrDesc& d, unsigned char* elem);
void FreeCellOutOfLine(const AttrDesc& d, unsigned char* cell);
void CopyCellDeep(const AttrDesc& d, unsigned char* dst, const unsigned char* src);
void InitCell(const AttrDesc& d, unsigned char* cell);
void ResizeVla(const AttrDesc& d, VarArray* v, std::uint32_t length);

// Object memory (om_object_pool.cpp): zeroed memory for an instance of `size`
// bytes, and its return at the same size.
void* TakeObjectMemory(std::size_t size);
void GiveObjectMemory(void* memory, std::size_t size);

// Object life cycle.
Object* CreateObjectRaw(int classId);
void DestroyFinal(Object* object);
void GroupLink(std::uint32_t group, Object* object);
// Links a top object into a group before `next` (a member of it), or last.
void GroupLinkBefore(std::uint32_t group, Object* object, Object* next);
void GroupUnlink(Object* object);
void LogCreated(Object* object);
inline bool LoggingActive() {
    const Registry& r = R();
    return !r.markStarts.empty() && !r.suspendLogging;
}

// Undo stamps (kOmStampMask): an object logged in the current mark carries a
// stamp at least the mark's. Flag 0x10 says, while the object is logged, that it
// was made in the mark (or in one folded into it): rolling back deletes it, so
// its moves between groups need no record of their own.
inline constexpr unsigned kOmFlagCreatedInMark = 0x10;
inline bool LoggedInMark(Object* o) { return (OA::Flags(o) & kOmStampMask) >= g_undoStampFloor; }
inline bool CreatedInMark(Object* o) { return LoggedInMark(o) && (OA::Flags(o) & kOmFlagCreatedInMark); }
// Marks take stamps two steps apart: the stamp just below a mark's says that
// only the values of one write were kept in it (OM__log_run), which leaves the
// object not logged for every test of the stamp (a write in place logs it first,
// GetOmFlags answers no 0x4), and its next write keeps all of it. A stamp just
// below a mark's lies above every enclosing mark's, so discarding a mark brings
// the objects logged in part in it down to the enclosing mark's (MovePartlyLogged).
inline constexpr unsigned kMarkStampStep = 2 * kOmStampStep;
inline constexpr unsigned kPartlyLoggedBelow = kOmStampStep;
inline bool PartlyLoggedInMark(Object* o) {
    return (OA::Flags(o) & kOmStampMask) + kPartlyLoggedBelow == g_undoStampFloor;
}
inline void StampLogged(Object* o, bool created) {
    unsigned& f = OA::Flags(o);
    f = (f & ~(kOmStampMask | kOmFlagCreatedInMark)) | R().undoStamp | (created ? kOmFlagCreatedInMark : 0u);
}
// Only while a mark is set.
inline void StampPartlyLogged(Object* o) {
    unsigned& f = OA::Flags(o);
    f = (f & ~(kOmStampMask | kOmFlagCreatedInMark)) | (g_undoStampFloor - kPartlyLoggedBelow);
}
inline void ClearLogged(Object* o) { OA::Flags(o) &= ~(kOmStampMask | kOmFlagCreatedInMark); }
// Records the object's values before a write, as OM__log does; the tests in
// front spare the call for an object being loaded or logged in the mark already.
// The change stamp (bedrock/om_change_stamp.h): moved by every change the
// object manager sees.
extern std::uint64_t g_changeStamp;
inline void NoteChange() { ++g_changeStamp; }
inline void LogWrite(Object* o) {
    if (!(OA::Flags(o) & kOmFlagLoading) && !LoggedInMark(o)) OM__log(o);
}
// Records, before a write of `bytes` bytes at `at` among the elements of the
// attribute's cell (a run of a fixed or variable array of numbers, characters
// or logicals; not optional), what they held: for an object not yet logged in
// the mark only these bytes are kept (an entry sized to what changes), a second
// write in the mark keeps the whole object as OM__log does.
void OM__log_run(Object* o, const AttrDesc& d, std::size_t at, std::size_t bytes);
// Whether a write to the attribute may be logged by OM__log_run: the elements of
// an array of plain values. (A plain value alone is logged with its object, so
// that one written in a mark reads as logged in it.)
inline bool RunLoggable(const AttrDesc& d) {
    return d.isArray && !d.optional &&
           (d.type == kTypeDouble || d.type == kTypeInt || d.type == kTypeShort || d.type == kTypeChar ||
            d.type == kTypeLogical);
}
inline void LogRunWrite(Object* o, const AttrDesc& d, std::size_t at, std::size_t bytes) {
    if (!(OA::Flags(o) & kOmFlagLoading) && !LoggedInMark(o)) OM__log_run(o, d, at, bytes);
}
// Raises the deleted-tag error for an object that is deleted but kept for undo.
[[noreturn]] inline void ThrowDeletedObject(const Object* o) {
    ThrowDeletedTagError(OA::Tag(const_cast<Object*>(o)), OM_ask_class_name(o->GetClassId()));
}
// Records, before a top object leaves its group or joins one, where it stood.
void LogGroupMove(Object* object);
// Adds an entry to the undo log (logging must be active).
inline void Log(UndoEntry::Kind kind, Object* object, void* snapshot = nullptr, std::uint32_t word = 0) {
    R().undo.Add(kind, object, snapshot, word);
}
// The same for an entry that dropping the record must visit (a snapshot that
// owns memory, an object kept deleted): it is listed in Registry::dropWork.
void LogForDrop(UndoEntry::Kind kind, Object* object, void* snapshot, std::uint32_t word);

[[noreturn]] void Raise(int code, const char* format, ...);
const AttributeId& SetMembersAttribute();
// Concrete object of a built-in class whose fields are all its base's (the base
// keeps its constructor protected).
template <class Base>
struct Builtin final : Base {
    Builtin(int id, void* d) : Base(id, d) {}
    static Object* Create(void* m, int id, void* d) { return m ? new (m) Builtin(id, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Builtin); }
};

// Registers the table class of user names (om_names.cpp) and the reference-cache
// classes (om_refcache.cpp); part of the built-ins.
void RegisterUserNamesClass();
void RegisterRefCacheClasses();
void RegisterUtf8StringClass();
const AttributeId& StubClassNameAttribute();
const unsigned char* OptDefaultCell(const AttrDesc& d);
void DetachFromOwner(Object* o, bool log);
// Gives each of two live top objects of one group the other's tag and place in
// the group; not logged (undo repeats it to take it back).
void SwapTags(Object* a, Object* b);
void DestroyCreated(Object* o);

// Top objects of many objects, each chain of owners walked once: the objects
// on it remember their top, so that the tops of all links of a long chain of
// sub-objects cost time linear in its length. Valid while ownership stays.
class TopObjects {
public:
    Object* Of(Object* object);

private:
    std::unordered_map<const Object*, Object*> m_known;  // sub-objects only
    std::vector<Object*> m_path;
};

// Deletion protocol (om_hooks.cpp). Whether deleting `referrer` carries on to
// `referent` through the reference attribute `d`.
bool TraverseOnDelete(Object* referrer, const AttrDesc& d, Object* referent, TopObjects& tops);
// Raises kDeleteRefusedError, before anything changes, when an object that stays
// and refers to one of `doomed` refuses its deletion. `doomedSet` holds the
// objects when there is more than one.
void CheckDeletionAllowed(const std::vector<Object*>& doomed, const std::unordered_set<Object*>& doomedSet);
// Tells the objects that stay and refer to one of `doomed` and carries out their
// answers; returns the top objects that asked to be deleted too.
std::vector<Object*> TellReferrersOfDeletion(const std::vector<Object*>& doomed,
                                             const std::unordered_set<Object*>& doomedSet);

}  // namespace Orvo::OM
