// The data definitions share within one update: a short list searched from the
// entry found last, with a filter of tag residues for the frequent drops of tags
// that have no entry.
#include "update_cache.h"

#include <utility>

namespace Orvo::Docu {

std::shared_ptr<void> UpdateCache::Find(tag_t tag, const void* kind) {
    if (entries_.empty()) return {};
    std::size_t found = entries_.size();
    if (last_ < entries_.size() && entries_[last_].tag == tag && entries_[last_].kind == kind) {
        found = last_;
    } else {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].tag == tag && entries_[i].kind == kind) {
                found = i;
                break;
            }
    }
    if (found == entries_.size()) return {};
    Entry& entry = entries_[found];
    if (entry.object != TAG_ask_pointer_of_tag(tag)) {
        std::vector<std::shared_ptr<void>> gone;
        Remove(found, gone);
        return {};
    }
    entry.lastUse = ++clock_;
    last_ = found;
    return entry.data;
}

void UpdateCache::Keep(tag_t tag, const void* kind, std::shared_ptr<void> data) {
    std::vector<std::shared_ptr<void>> gone;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].tag == tag && entries_[i].kind == kind) {
            Remove(i, gone);
            break;
        }
    if (entries_.size() >= kMaxEntries) {
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < entries_.size(); ++i)
            if (entries_[i].lastUse < entries_[oldest].lastUse) oldest = i;
        Remove(oldest, gone);
    }
    entries_.push_back(Entry{tag, kind, TAG_ask_pointer_of_tag(tag), ++clock_, std::move(data)});
    filter_.set(FilterBit(tag));
    last_ = entries_.size() - 1;
}

void UpdateCache::Drop(tag_t tag) {
    if (!filter_.test(FilterBit(tag))) return;
    std::vector<std::shared_ptr<void>> gone;
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].tag == tag) Remove(i, gone);
    RebuildFilter();
}

void UpdateCache::Clear() {
    std::vector<Entry> entries;
    entries.swap(entries_);
    filter_.reset();
    last_ = 0;
    entries.clear();  // the data are destroyed with the cache already empty
}

void UpdateCache::Remove(std::size_t i, std::vector<std::shared_ptr<void>>& gone) {
    gone.push_back(std::move(entries_[i].data));
    if (i + 1 != entries_.size()) entries_[i] = std::move(entries_.back());
    entries_.pop_back();
    // The entry moved into slot i is found by the search; the shortcut starts over.
    last_ = 0;
}

void UpdateCache::RebuildFilter() {
    filter_.reset();
    for (const Entry& entry : entries_) filter_.set(FilterBit(entry.tag));
}

}  // namespace Orvo::Docu
