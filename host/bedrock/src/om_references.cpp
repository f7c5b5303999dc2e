// The reference index of the object manager: for each referred tag, the
// references made to it (referring object and attribute slot), kept as the
// reference attributes of objects are written, created, deleted and restored.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "om_internal.h"

namespace Orvo::OM {

namespace {

// The home cell of (referrer, slot) in a table of `cells` cells, a power of two.
std::size_t HomeOf(const Object* from, std::uint32_t slot, std::size_t cells) {
    std::uint64_t h = (reinterpret_cast<std::uintptr_t>(from) >> 3) ^ (std::uint64_t(slot) << 40);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & (cells - 1);
}

// A power of two at least 64 and twice `entries`: tables stay at most half full.
std::size_t CapacityFor(std::size_t entries) {
    std::size_t capacity = 64;
    while (capacity < entries * 2) capacity *= 2;
    return capacity;
}

}  // namespace

RefKeySet::RefKeySet(std::size_t expected) : m_cells(CapacityFor(expected), RefEntry{nullptr, 0}) {}

bool RefKeySet::Insert(const Object* from, std::uint32_t slot) {
    if ((m_count + 1) * 2 > m_cells.size()) Grow();
    const std::size_t mask = m_cells.size() - 1;
    for (std::size_t i = HomeOf(from, slot, m_cells.size());; i = (i + 1) & mask) {
        RefEntry& c = m_cells[i];
        if (!c.from) {
            c = RefEntry{const_cast<Object*>(from), slot};
            ++m_count;
            return true;
        }
        if (c.from == from && c.slot == slot) return false;
    }
}

void RefKeySet::Grow() {
    std::vector<RefEntry> old(m_cells.size() * 2, RefEntry{nullptr, 0});
    m_cells.swap(old);
    m_count = 0;
    for (const RefEntry& c : old) {
        if (c.from) Insert(c.from, c.slot);
    }
}

// Open addressing with linear probing from (referrer, slot) to the position of an
// entry of the list. Entries of one referrer and slot (the same tag twice in an
// array attribute) are each in the index; taking any of them is right, since
// they are alike. At most half the cells are used.
class RefList::Index {
public:
    explicit Index(std::size_t entries) { Rehash(CapacityFor(entries)); }

    void Insert(const Object* from, std::uint32_t slot, std::uint32_t position) {
        if ((m_count + 1) * 2 > m_cells.size()) Rehash(m_cells.size() * 2);
        Place(Cell{from, slot, position});
        ++m_count;
    }

    // The position of an entry of (from, slot), which leaves the index; false when none.
    bool Take(const Object* from, std::uint32_t slot, std::uint32_t* position) {
        const std::size_t mask = m_cells.size() - 1;
        for (std::size_t i = Home(from, slot);; i = (i + 1) & mask) {
            const Cell& c = m_cells[i];
            if (!c.from) return false;
            if (c.from == from && c.slot == slot) {
                *position = c.pos;
                Erase(i);
                --m_count;
                return true;
            }
        }
    }

    // Makes the index that of `entries` (holes left out), sized for them.
    void Rebuild(const std::vector<RefEntry>& entries, std::size_t live) {
        std::vector<Cell> cells(CapacityFor(live));
        m_cells.swap(cells);
        m_count = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].from) continue;
            Place(Cell{entries[i].from, entries[i].slot, static_cast<std::uint32_t>(i)});
            ++m_count;
        }
    }

private:
    struct Cell {
        const Object* from;  // null: empty
        std::uint32_t slot;
        std::uint32_t pos;
    };

    std::size_t Home(const Object* from, std::uint32_t slot) const { return HomeOf(from, slot, m_cells.size()); }

    void Place(const Cell& cell) {
        const std::size_t mask = m_cells.size() - 1;
        std::size_t i = Home(cell.from, cell.slot);
        while (m_cells[i].from) i = (i + 1) & mask;
        m_cells[i] = cell;
    }

    // Empties cell i, moving back the cells after it whose probe passes over it.
    void Erase(std::size_t i) {
        const std::size_t mask = m_cells.size() - 1;
        for (std::size_t j = (i + 1) & mask; m_cells[j].from; j = (j + 1) & mask) {
            const std::size_t home = Home(m_cells[j].from, m_cells[j].slot);
            if (((j - home) & mask) >= ((j - i) & mask)) {
                m_cells[i] = m_cells[j];
                i = j;
            }
        }
        m_cells[i] = Cell{};
    }

    void Rehash(std::size_t capacity) {
        std::vector<Cell> old(capacity);
        m_cells.swap(old);
        for (const Cell& c : old) {
            if (c.from) Place(c);
        }
    }

    std::vector<Cell> m_cells;
    std::size_t m_count = 0;
};

RefList::~RefList() { delete m_index; }

void RefList::push_back(const RefEntry& e) {
    m_entries.push_back(e);
    try {
        if (m_index) {
            m_index->Insert(e.from, e.slot, static_cast<std::uint32_t>(m_entries.size() - 1));
        } else if (m_live + 1 > kIndexedSize) {
            auto* index = new Index(m_live + 1);
            index->Rebuild(m_entries, m_live + 1);
            m_index = index;
        }
    } catch (...) {
        m_entries.pop_back();
        throw;
    }
    ++m_live;
}

bool RefList::Remove(const Object* from, std::uint32_t slot) {
    if (!m_index) {
        // a small list without holes: searched from both ends
        auto match = [&](std::size_t i) { return m_entries[i].from == from && m_entries[i].slot == slot; };
        for (std::size_t lo = 0, hi = m_entries.size(); lo < hi; ++lo) {
            std::size_t found = match(--hi) ? hi : (lo < hi && match(lo)) ? lo : m_entries.size();
            if (found != m_entries.size()) {
                m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(found));
                --m_live;
                return true;
            }
        }
        return false;
    }
    std::uint32_t position;
    if (!m_index->Take(from, slot, &position)) return false;
    m_entries[position].from = nullptr;
    --m_live;
    while (m_first < m_entries.size() && !m_entries[m_first].from) ++m_first;
    const std::size_t holes = m_entries.size() - m_live;
    if (holes > m_live && holes > kIndexedSize) Squeeze();
    return true;
}

// Drops the holes, keeping the order; a list that has become small drops its
// index, a long one gives back storage it no longer needs.
void RefList::Squeeze() {
    auto kept = std::remove_if(m_entries.begin(), m_entries.end(), [](const RefEntry& e) { return !e.from; });
    m_entries.erase(kept, m_entries.end());
    m_first = 0;
    if (m_entries.capacity() > 4 * m_entries.size() + kIndexedSize) m_entries.shrink_to_fit();
    if (m_live <= kIndexedSize / 2) {
        delete m_index;
        m_index = nullptr;
    } else {
        m_index->Rebuild(m_entries, m_live);
    }
}

void AddReference(tag_t to, Object* from, std::uint32_t slot) {
    if (to == NULL_TAG || to == kTombstoneTag) return;
    R().referrers[to].push_back(RefEntry{from, slot});
}

void RemoveReference(tag_t to, Object* from, std::uint32_t slot) {
    if (to == NULL_TAG || to == kTombstoneTag) return;
    auto& map = R().referrers;
    auto it = map.find(to);
    if (it == map.end()) return;
    it->second.Remove(from, slot);
    if (it->second.empty()) map.erase(it);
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
