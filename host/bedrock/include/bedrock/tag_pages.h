// A table keyed by tags (ids handed out counting up and never reused: host tags,
// kernel tags) in pages of slots indexed by the tag: finding an entry is two
// loads where a hash table divides and walks a bucket's nodes. Plain memory.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Orvo::Memory {

// A slot holding T{} holds no entry. A page is made when the first entry of its
// tags is set and goes when its last entry is taken out, unless the caller keeps
// it: a page whose tags are still being handed out is kept by a table that makes
// and drops entries one after another, so that it does not make and free a page
// each time. Negative keys have no entry and cannot be set.
template <class T, int kPageBits = 10>
class TagPages {
public:
    static constexpr long long kPageSlots = 1LL << kPageBits;

    // The entry of the key; null when it has none.
    T* Find(long long key) { return const_cast<T*>(std::as_const(*this).Find(key)); }
    const T* Find(long long key) const {
        if (key < 0) return nullptr;
        const auto page = static_cast<std::size_t>(key >> kPageBits);
        if (page >= m_pages.size() || !m_pages[page]) return nullptr;
        const T& slot = m_pages[page]->slots[key & (kPageSlots - 1)];
        return slot == T{} ? nullptr : &slot;
    }

    // Sets the key's entry; setting T{} takes it out.
    void Set(long long key, T value) {
        if (key < 0) return;
        if (value == T{}) {
            Take(key);
            return;
        }
        const auto page = static_cast<std::size_t>(key >> kPageBits);
        if (page >= m_pages.size()) m_pages.resize(page + 1);
        if (!m_pages[page]) m_pages[page] = std::make_unique<Page>();
        T& slot = m_pages[page]->slots[key & (kPageSlots - 1)];
        if (slot == T{}) {
            ++m_pages[page]->live;
            ++m_live;
        }
        slot = std::move(value);
    }

    // Takes the key's entry out and hands it back (T{} when it had none). Its
    // page goes when it holds no entry then, unless `keepEmptyPage`.
    T Take(long long key, bool keepEmptyPage = false) {
        if (key < 0) return T{};
        const auto index = static_cast<std::size_t>(key >> kPageBits);
        if (index >= m_pages.size() || !m_pages[index]) return T{};
        std::unique_ptr<Page>& page = m_pages[index];
        T& slot = page->slots[key & (kPageSlots - 1)];
        if (slot == T{}) return T{};
        T taken = std::exchange(slot, T{});
        --page->live;
        --m_live;
        if (page->live == 0 && !keepEmptyPage) page.reset();
        return taken;
    }

    // The last key of the key's page.
    static long long LastKeyOfPage(long long key) { return ((key >> kPageBits) + 1) * kPageSlots - 1; }

    // How many entries the table holds.
    std::size_t Size() const { return m_live; }

private:
    struct Page {
        T slots[kPageSlots]{};
        std::size_t live = 0;
    };
    std::vector<std::unique_ptr<Page>> m_pages;
    std::size_t m_live = 0;
};

}  // namespace Orvo::Memory
