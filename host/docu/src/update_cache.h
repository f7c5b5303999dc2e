// The data definitions share within one update (see "Data shared within the running
// update" in docu/update.h): a few entries by object tag and kind, dropped one by
// one as their objects change and all together when the update ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bedrock/om.h"

namespace Orvo::Docu {

class UpdateCache {
public:
    // The entry of the tag and kind, or null. An entry whose tag names another
    // object now (its object was deleted, or the tag changed hands) is dropped.
    // The entry found last is tried first: points on one curve follow each other.
    std::shared_ptr<void> Find(tag_t tag, const void* kind) {
        if (last_ < entries_.size()) {
            Entry& entry = entries_[last_];
            if (entry.tag == tag && entry.kind == kind && entry.object == TAG_ask_pointer_of_tag(tag)) {
                entry.lastUse = ++clock_;
                return entry.data;
            }
        }
        return Search(tag, kind);
    }
    // Keeps the entry, replacing one of the same tag and kind; when the cache is
    // full, the least recently used entry goes.
    void Keep(tag_t tag, const void* kind, std::shared_ptr<void> data);
    // Drops the entries of the tag, of every kind.
    void Drop(tag_t tag) {
        if (filter_[FilterSlot(tag)] != 0) DropListed(tag);
    }
    void Clear();

private:
    struct Entry {
        tag_t tag;
        const void* kind;
        const OM::Object* object;  // what the tag named when the entry was made
        std::uint64_t lastUse;
        std::shared_ptr<void> data;
    };
    // Enough for the curves that the objects of a busy stretch of an update read at
    // once; the bound keeps the evaluators of an update over thousands of curves
    // from piling up until its end.
    static constexpr std::size_t kMaxEntries = 64;
    // Drop runs for every object an update evaluates or a writer marks modified,
    // nearly always for a tag without entries: the count of entries per tag residue
    // answers that without searching the entries, wrongly (a search in vain) for
    // about one tag in kFilterSlots / kMaxEntries.
    static constexpr std::size_t kFilterSlots = 4096;
    static std::size_t FilterSlot(tag_t tag) { return static_cast<std::size_t>(tag) % kFilterSlots; }

    std::shared_ptr<void> Search(tag_t tag, const void* kind);
    void DropListed(tag_t tag);
    // Removes entry i; its data goes to `gone`, destroyed by the caller once the
    // cache is consistent again (a destructor may reach the engine).
    void Remove(std::size_t i, std::vector<std::shared_ptr<void>>& gone);

    std::vector<Entry> entries_;
    std::array<std::uint8_t, kFilterSlots> filter_{};  // entries per tag residue (at most kMaxEntries)
    std::size_t last_ = 0;                             // the entry found or kept last
    std::uint64_t clock_ = 0;
};

}  // namespace Orvo::Docu
