// The reference index of the object manager: for each referred tag, the
// references made to it (referring object and attribute slot), kept as the
// reference attributes of objects are written, created, deleted and restored.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bedrock/error.h"
#include "om_internal.h"

#if OM_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace Orvo::OM {

namespace {

// The cell of a reference in a table of `cells` cells (any number below 2^32):
// its hash scaled to the table.
std::size_t HomeOf(PackedRef ref, std::size_t cells) {
    const std::uint64_t hash = (ref.Word() * 0x9E3779B97F4A7C15ull) >> 32;
    return static_cast<std::size_t>((hash * cells) >> 32);
}

// Cells from `from` forward to `to` in a table of `cells` cells, around the end.
std::size_t Distance(std::size_t from, std::size_t to, std::size_t cells) {
    return to >= from ? to - from : to + cells - from;
}

// A power of two at least 64 and twice `entries`: tables stay at most half full.
std::size_t CapacityFor(std::size_t entries) {
    std::size_t capacity = 64;
    while (capacity < entries * 2) capacity *= 2;
    return capacity;
}

}  // namespace

void PackedRef::NotPackable(const void* from, std::uint32_t slot) {
    ERROR_internal(__FILE__, __LINE__, "A reference from %p through attribute slot %u does not fit the reference index",
                   from, static_cast<unsigned>(slot));
}

RefKeySet::RefKeySet(std::size_t expected) : m_cells(CapacityFor(expected)) {}

bool RefKeySet::Insert(const Object* from, std::uint32_t slot) {
    if ((m_count + 1) * 2 > m_cells.size()) Grow();
    const PackedRef key = PackedRef::Pack(from, slot);
    const std::size_t mask = m_cells.size() - 1;
    for (std::size_t i = HomeOf(key, m_cells.size());; i = (i + 1) & mask) {
        PackedRef& c = m_cells[i];
        if (c.Empty()) {
            c = key;
            ++m_count;
            return true;
        }
        if (c == key) return false;
    }
}

void RefKeySet::Grow() {
    std::vector<PackedRef> old(m_cells.size() * 2);
    m_cells.swap(old);
    m_count = 0;
    for (const PackedRef& c : old) {
        if (!c.Empty()) Insert(c.From(), c.Slot());
    }
}

// Open addressing with linear probing from (referrer, slot) to the position of an
// entry of the list. A cell holds the position plus one (0: empty) and nothing
// else: the referrer and slot it stands for are read from the entry, so that the
// index costs a few bytes per reference. Entries of one referrer and slot (the
// same tag twice in an array attribute) are each in the index; taking any of them
// is right, since they are alike. At most three quarters of the cells are used,
// and a full index grows by half (the home of an entry is its hash scaled to the
// table, which needs no power of two): 5 to 8 bytes per reference.
class RefList::Index {
public:
    Index(const std::vector<PackedRef>& entries, std::size_t live) { Rebuild(entries, live); }

    // Indexes entry `position`, which is in `entries` already.
    void Insert(const std::vector<PackedRef>& entries, std::uint32_t position) {
        if ((m_count + 1) * 4 > m_cells.size() * 3) Rehash(entries, m_cells.size() + m_cells.size() / 2);
        Place(entries, position);
        ++m_count;
    }

    // The position of an entry of (from, slot), which leaves the index; false when none.
    bool Take(const std::vector<PackedRef>& entries, const Object* from, std::uint32_t slot, std::uint32_t* position) {
        const PackedRef key = PackedRef::Pack(from, slot);
        for (std::size_t i = HomeOf(key, m_cells.size());; i = After(i)) {
            const std::uint32_t c = m_cells[i];
            if (!c) return false;
            if (entries[c - 1] == key) {
                *position = c - 1;
                Erase(entries, i);
                --m_count;
                return true;
            }
        }
    }

    // Makes the index that of `entries` (holes left out), sized for them.
    void Rebuild(const std::vector<PackedRef>& entries, std::size_t live) {
        std::vector<std::uint32_t> cells(CellsFor(live));
        m_cells.swap(cells);
        m_count = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].Empty()) continue;
            Place(entries, static_cast<std::uint32_t>(i));
            ++m_count;
        }
    }

private:
    // Cells for `entries` with room for the next: a table of the sizes it grows
    // through (64, then by half), at most three quarters full.
    static std::size_t CellsFor(std::size_t entries) {
        std::size_t capacity = 64;
        while ((entries + 1) * 4 > capacity * 3) capacity += capacity / 2;
        return capacity;
    }

    std::size_t After(std::size_t cell) const { return cell + 1 == m_cells.size() ? 0 : cell + 1; }

    std::size_t Home(const std::vector<PackedRef>& entries, std::uint32_t cell) const {
        return HomeOf(entries[cell - 1], m_cells.size());
    }

    void Place(const std::vector<PackedRef>& entries, std::uint32_t position) {
        std::size_t i = Home(entries, position + 1);
        while (m_cells[i]) i = After(i);
        m_cells[i] = position + 1;
    }

    // Empties cell i, moving back the cells after it whose probe passes over it.
    void Erase(const std::vector<PackedRef>& entries, std::size_t i) {
        const std::size_t cells = m_cells.size();
        for (std::size_t j = After(i); m_cells[j]; j = After(j)) {
            const std::size_t home = Home(entries, m_cells[j]);
            if (Distance(home, j, cells) >= Distance(i, j, cells)) {
                m_cells[i] = m_cells[j];
                i = j;
            }
        }
        m_cells[i] = 0;
    }

    void Rehash(const std::vector<PackedRef>& entries, std::size_t capacity) {
        std::vector<std::uint32_t> old(capacity, 0);
        m_cells.swap(old);
        for (std::uint32_t c : old) {
            if (c) Place(entries, c - 1);
        }
    }

    std::vector<std::uint32_t> m_cells;
    std::size_t m_count = 0;
};

std::size_t RefList::size() const {
    if (!InPlace()) return Block()->live;
    return m_one.Empty() ? 0 : 1;
}

void RefList::Free() {
    if (InPlace()) return;
    delete Block()->index;
    delete Block();
    m_one = PackedRef();
}

const PackedRef* RefList::First() const {
    if (InPlace()) return &m_one;
    return Block()->entries.data() + Block()->first;
}

const PackedRef* RefList::End() const {
    if (InPlace()) return &m_one + (m_one.Empty() ? 0 : 1);
    return Block()->entries.data() + Block()->entries.size();
}

void RefList::push_back(const RefEntry& e) {
    const PackedRef entry = PackedRef::Pack(e.from, e.slot);
    if (InPlace() && m_one.Empty()) {
        m_one = entry;
        return;
    }
    if (InPlace()) {
        // a second entry: the list moves to a block of its own
        auto many = std::make_unique<Many>();
        many->entries.reserve(4);
        many->entries.push_back(m_one);
        many->live = 1;
#if OM_ADDRESS_SANITIZER
        // The index keeps the block only as a packed address, which the leak
        // checker cannot follow: it is told that the block lives (and so does
        // what the block points to). Free gives every block back.
        __lsan_ignore_object(many.get());
#endif
        m_one = PackedRef::PackList(many.release());
    }
    Many& many = *Block();
    many.entries.push_back(entry);
    try {
        if (many.index) {
            many.index->Insert(many.entries, static_cast<std::uint32_t>(many.entries.size() - 1));
        } else if (many.live + 1 > kIndexedSize) {
            many.index = new Index(many.entries, many.live + 1);
        }
    } catch (...) {
        many.entries.pop_back();
        throw;
    }
    ++many.live;
}

bool RefList::Remove(const Object* from, std::uint32_t slot) {
    const PackedRef entry = PackedRef::Pack(from, slot);
    if (InPlace()) {
        if (m_one.Empty() || !(m_one == entry)) return false;
        m_one = PackedRef();
        return true;
    }
    Many& many = *Block();
    std::vector<PackedRef>& entries = many.entries;
    if (!many.index) {
        // a small list without holes: searched from both ends
        auto match = [&](std::size_t i) { return entries[i] == entry; };
        for (std::size_t lo = 0, hi = entries.size(); lo < hi; ++lo) {
            std::size_t found = match(--hi) ? hi : (lo < hi && match(lo)) ? lo : entries.size();
            if (found != entries.size()) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(found));
                --many.live;
                return true;
            }
        }
        return false;
    }
    std::uint32_t position;
    if (!many.index->Take(entries, from, slot, &position)) return false;
    entries[position] = PackedRef();
    --many.live;
    while (many.first < entries.size() && entries[many.first].Empty()) ++many.first;
    const std::size_t holes = entries.size() - many.live;
    if (holes > many.live && holes > kIndexedSize) Squeeze();
    return true;
}

// Drops the holes, keeping the order; a list that has become small drops its
// index, a long one gives back storage it no longer needs.
void RefList::Squeeze() {
    Many& many = *Block();
    std::vector<PackedRef>& entries = many.entries;
    auto kept = std::remove_if(entries.begin(), entries.end(), [](const PackedRef& e) { return e.Empty(); });
    entries.erase(kept, entries.end());
    many.first = 0;
    if (entries.capacity() > 4 * entries.size() + kIndexedSize) entries.shrink_to_fit();
    if (many.live <= kIndexedSize / 2) {
        delete many.index;
        many.index = nullptr;
    } else {
        many.index->Rebuild(entries, many.live);
    }
}

RefIndex::~RefIndex() {
    for (std::size_t i = 0; i < m_capacity; ++i) {
        if (m_cells[i].Key()) m_cells[i].Free();
    }
    delete[] m_cells;
}

// Robin Hood order: along a probe, the cells' distances from their homes never
// fall by more than one from one cell to the next, and a cell nearer its home
// than the probe has come ends the search, so that a tag nothing refers to (a
// leaf of the update, the common question) is told after about as few cells as
// a tag that has a list.
RefList* RefIndex::Find(tag_t tag) {
    if (!m_count || tag == NULL_TAG) return nullptr;
    std::size_t i = Home(tag);
    for (std::size_t probed = 0;; i = After(i), ++probed) {
        const tag_t key = m_cells[i].Key();
        if (key == tag) return &m_cells[i];
        if (key == NULL_TAG || Distance(Home(key), i) < probed) return nullptr;
    }
}

RefList& RefIndex::Insert(tag_t tag) {
    if (RefList* list = Find(tag)) return *list;
    if ((m_count + 1) * 4 > m_capacity * 3) Grow();
    RefList list;
    list.SetKey(tag);
    RefList& placed = Place(list);
    ++m_count;
    return placed;
}

RefList& RefIndex::Place(RefList list) {
    RefList* placed = nullptr;
    std::size_t i = Home(list.Key());
    for (std::size_t probed = 0;; i = After(i), ++probed) {
        const tag_t key = m_cells[i].Key();
        if (key == NULL_TAG) {
            m_cells[i] = list;
            return placed ? *placed : m_cells[i];
        }
        // A cell nearer its home than the list being placed gives its place up
        // and is carried on in turn.
        const std::size_t theirs = Distance(Home(key), i);
        if (theirs < probed) {
            std::swap(list, m_cells[i]);
            if (!placed) placed = &m_cells[i];
            probed = theirs;
        }
    }
}

// Empties the cell, moving back by one the cells after it that are away from
// their homes (which keeps the Robin Hood order).
void RefIndex::Erase(RefList* list) {
    list->Free();
    std::size_t i = static_cast<std::size_t>(list - m_cells);
    for (std::size_t j = After(i); m_cells[j].Key() && Home(m_cells[j].Key()) != j; j = After(j)) {
        m_cells[i] = m_cells[j];
        i = j;
    }
    m_cells[i] = RefList();
    --m_count;
}

void RefIndex::Grow() {
    const std::size_t capacity = m_capacity ? m_capacity + m_capacity / 2 : 64;
    if (capacity >= (std::size_t(1) << 32)) throw Orvo::Error::OutOfMemory(capacity * sizeof(RefList));
    auto* cells = new RefList[capacity];
    RefList* old = m_cells;
    const std::size_t oldCapacity = m_capacity;
    m_cells = cells;
    m_capacity = capacity;
    for (std::size_t k = 0; k < oldCapacity; ++k) {
        if (old[k].Key()) Place(old[k]);
    }
    delete[] old;
}

void AddReference(tag_t to, Object* from, std::uint32_t slot) {
    if (to == NULL_TAG || to == kTombstoneTag) return;
    RefIndex& index = R().referrers;
    RefList& list = index.Insert(to);
    try {
        list.push_back(RefEntry{from, slot});
    } catch (...) {
        // a list added for this reference does not stay empty in the index
        if (list.empty()) index.Erase(&list);
        throw;
    }
}

void RemoveReference(tag_t to, Object* from, std::uint32_t slot) {
    if (to == NULL_TAG || to == kTombstoneTag) return;
    RefIndex& index = R().referrers;
    RefList* list = index.Find(to);
    if (!list) return;
    list->Remove(from, slot);
    if (list->empty()) index.Erase(list);
}

void RegisterReferences(Object* object) {
    if (!Cls(OA::ClassId(object)).hasReferences) return;
    ForEachCell(object, [&](const AttrDesc& d, unsigned char* cell) {
        if (!d.IsReference()) return;
        auto [data, n] = Elements(d, cell);
        for (std::uint32_t i = 0; i < n; ++i) AddReference(reinterpret_cast<tag_t*>(data)[i], object, d.slot);
    });
}

void UnregisterReferences(Object* object) {
    if (!Cls(OA::ClassId(object)).hasReferences) return;
    ForEachCell(object, [&](const AttrDesc& d, unsigned char* cell) {
        if (!d.IsReference()) return;
        auto [data, n] = Elements(d, cell);
        for (std::uint32_t i = 0; i < n; ++i) RemoveReference(reinterpret_cast<tag_t*>(data)[i], object, d.slot);
    });
}

}  // namespace Orvo::OM
