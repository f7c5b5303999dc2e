// Small values by tag (a slot of an index, a status), in pages of 1024 tags made
// when a tag of their stretch is first given a value. Tags are dense, so a table
// by tag is the fastest way to find them; in pages it holds memory only for the
// stretches of tags given values, so that an update of a few objects in a large
// session, or a log of a few edits, does not hold an array as long as the
// session's tags.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bedrock/om.h"

namespace Orvo::Docu {

// `kAbsent` is the value of a tag never given one (and of every tag after Clear).
template <class T, T kAbsent>
class TagPages {
public:
    TagPages() = default;
    TagPages(TagPages&& other) noexcept
        : m_pages(std::move(other.m_pages)), m_pageCount(std::exchange(other.m_pageCount, 0)) {
        other.m_pages.clear();
    }
    TagPages& operator=(TagPages&& other) noexcept {
        if (this != &other) {
            m_pages = std::move(other.m_pages);
            other.m_pages.clear();
            m_pageCount = std::exchange(other.m_pageCount, 0);
        }
        return *this;
    }

    T operator[](tag_t tag) const {
        const std::size_t page = tag >> kPageBits;
        return page < m_pages.size() && m_pages[page] ? m_pages[page][tag & kMask] : kAbsent;
    }
    // The value of a tag for writing; its page is made when absent (raises std::bad_alloc).
    T& At(tag_t tag) {
        const std::size_t page = tag >> kPageBits;
        if (page >= m_pages.size()) m_pages.resize(std::max(page + 1, 2 * m_pages.size()));
        if (!m_pages[page]) {
            m_pages[page].reset(new T[kPageSize]);
            std::fill_n(m_pages[page].get(), kPageSize, kAbsent);
            ++m_pageCount;
        }
        return m_pages[page][tag & kMask];
    }
    // The memory held, in bytes.
    std::size_t Bytes() const { return m_pageCount * sizeof(T) * kPageSize + m_pages.capacity() * sizeof(Page); }
    // Forgets every value and frees the pages.
    void Clear() {
        std::vector<Page>().swap(m_pages);
        m_pageCount = 0;
    }

private:
    using Page = std::unique_ptr<T[]>;
    static constexpr unsigned kPageBits = 10;
    static constexpr std::size_t kPageSize = std::size_t(1) << kPageBits;
    static constexpr std::size_t kMask = kPageSize - 1;
    std::vector<Page> m_pages;
    std::size_t m_pageCount = 0;
};

// The slot of a tag in a list of entries, or any value: a slot counts only where
// the entry it names has the tag, so that slots are never cleared.
using TagSlots = TagPages<std::uint32_t, 0xFFFFFFFFu>;

}  // namespace Orvo::Docu
