// The data definitions share within one update: a short list searched when the
// entry found last is not the one asked for, with counts of entries per tag
// residue for the frequent drops of tags that have no entry.
#include "update_cache.h"

#include <utility>

namespace Orvo::Docu {

std::shared_ptr<void> UpdateCache::Search(tag_t tag, const void* kind) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        if (entry.tag != tag || entry.kind != kind) continue;
        if (entry.object != TAG_ask_pointer_of_tag(tag)) {
            std::vector<std::shared_ptr<void>> gone;
            Remove(i, gone);
            return {};
        }
        entry.lastUse = ++clock_;
        last_ = i;
        return entry.data;
    }
    return {};
}

void UpdateCache::Keep(tag_t tag, const void* kind, std::shared_ptr<void> data) {
    // One pass finds the entry replaced, or else the one to let go when full.
    std::size_t same = entries_.size(), oldest = 0;
    for (std::size_t i = 0; i < entries_.size() && same == entries_.size(); ++i) {
        if (entries_[i].tag == tag && entries_[i].kind == kind) same = i;
        if (entries_[i].lastUse < entries_[oldest].lastUse) oldest = i;
    }
    std::vector<std::shared_ptr<void>> gone;
    if (same != entries_.size())
        Remove(same, gone);
    else if (entries_.size() >= kMaxEntries)
        Remove(oldest, gone);
    entries_.push_back(Entry{tag, kind, TAG_ask_pointer_of_tag(tag), ++clock_, std::move(data)});
    ++filter_[FilterSlot(tag)];
    last_ = entries_.size() - 1;
}

void UpdateCache::DropListed(tag_t tag) {
    std::vector<std::shared_ptr<void>> gone;
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].tag == tag) Remove(i, gone);
}

void UpdateCache::Clear() {
    if (entries_.empty()) return;
    for (const Entry& entry : entries_) filter_[FilterSlot(entry.tag)] = 0;
    std::vector<Entry> entries;
    entries.swap(entries_);
    last_ = 0;
    entries.clear();  // the data are destroyed with the cache already empty
}

void UpdateCache::Remove(std::size_t i, std::vector<std::shared_ptr<void>>& gone) {
    --filter_[FilterSlot(entries_[i].tag)];
    gone.push_back(std::move(entries_[i].data));
    if (i + 1 != entries_.size()) entries_[i] = std::move(entries_.back());
    entries_.pop_back();
    // The entry moved into slot i is found by the search; the shortcut starts over.
    last_ = 0;
}

}  // namespace Orvo::Docu
