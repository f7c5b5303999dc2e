// The measurement rule set of each part: the names under which the rule language
// and expressions find the part's measurement scalars. It is kept for the session
// (the measurement services rebuild it for a loaded part) and follows undo marks:
// while marks are set, each change journals the entries it overwrites, and a
// rollback replays the journal backwards.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu_internal.h"

using namespace Orvo;

namespace {

struct PartSet {
    std::unordered_map<std::string, tag_t> byName;
    std::unordered_map<tag_t, std::string> nameOf;
};

// A scalar's entry as it was before a change: its name, or none.
struct Former {
    tag_t part;
    tag_t scalar;
    bool named;
    std::string name;
};

struct MeasureSets {
    std::unordered_map<tag_t, PartSet> parts;
    std::vector<Former> journal;
    std::vector<std::size_t> markStarts;  // journal size when each mark was set
};

MeasureSets& Sets();

void MarkSet(int count) {
    MeasureSets& s = Sets();
    while (s.markStarts.size() < static_cast<std::size_t>(count)) s.markStarts.push_back(s.journal.size());
}

// Writes a scalar's entry (a name, or none) without journaling.
void Put(tag_t part, tag_t scalar, const std::string* name) {
    PartSet& set = Sets().parts[part];
    auto old = set.nameOf.find(scalar);
    if (old != set.nameOf.end()) {
        auto at = set.byName.find(old->second);
        if (at != set.byName.end() && at->second == scalar) set.byName.erase(at);
        set.nameOf.erase(old);
    }
    if (!name) return;
    set.byName[*name] = scalar;
    set.nameOf[scalar] = *name;
}

void RolledBack(int index) {
    MeasureSets& s = Sets();
    if (static_cast<std::size_t>(index) >= s.markStarts.size()) return;
    const std::size_t start = s.markStarts[static_cast<std::size_t>(index)];
    while (s.journal.size() > start) {
        const Former f = std::move(s.journal.back());
        s.journal.pop_back();
        Put(f.part, f.scalar, f.named ? &f.name : nullptr);
    }
    s.markStarts.resize(static_cast<std::size_t>(index));
}

void Discarded(int index) {
    MeasureSets& s = Sets();
    if (static_cast<std::size_t>(index) < s.markStarts.size()) s.markStarts.resize(static_cast<std::size_t>(index));
    if (index == 0) s.journal.clear();
}

const OM_undo_client_s g_client = {MarkSet, RolledBack, Discarded};

MeasureSets& Sets() {
    static MeasureSets* sets = [] {
        auto* made = new MeasureSets;
        for (int i = 0; i < OM_ask_undo_mark_count(); ++i) made->markStarts.push_back(0);
        OM_add_undo_client(&g_client);
        return made;
    }();
    return *sets;
}

// Journals the scalar's present entry before it changes.
void Remember(tag_t part, tag_t scalar) {
    MeasureSets& s = Sets();
    if (s.markStarts.empty()) return;
    PartSet& set = s.parts[part];
    auto it = set.nameOf.find(scalar);
    if (it == set.nameOf.end())
        s.journal.push_back(Former{part, scalar, false, {}});
    else
        s.journal.push_back(Former{part, scalar, true, it->second});
}

// The part of the object; the sets of parts that left the session go.
tag_t SetPart(tag_t object) {
    Docu::EnsureErrorTexts();
    tag_t part = Docu::PartOfObject(Docu::LiveObject(object));
    if (part == NULL_TAG) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Object %u is in no part", object);
    MeasureSets& s = Sets();
    for (auto it = s.parts.begin(); it != s.parts.end();)
        it = PART_is_part_loaded(it->first) ? std::next(it) : s.parts.erase(it);
    return part;
}

}  // namespace

void EXP__insert_into_measurement_kq_set(tag_t object, tag_t scalar, const char* name) {
    tag_t part = SetPart(object);
    if (scalar == NULL_TAG || !name || !*name) return;
    const std::string key = name;
    PartSet& set = Sets().parts[part];
    auto holder = set.byName.find(key);
    if (holder != set.byName.end() && holder->second != scalar) Remember(part, holder->second);
    Remember(part, scalar);
    if (holder != set.byName.end() && holder->second != scalar) Put(part, holder->second, nullptr);
    Put(part, scalar, &key);
}

void EXP__delete_from_measurement_kq_set(tag_t object, tag_t scalar) {
    // A scalar going with its whole part has no part left to leave.
    OM::Object* o = TAG_ask_pointer_of_tag(object);
    if (!o || Docu::PartOfObject(o) == NULL_TAG) return;
    tag_t part = SetPart(object);
    auto found = Sets().parts.find(part);
    if (found == Sets().parts.end() || !found->second.nameOf.count(scalar)) return;
    Remember(part, scalar);
    Put(part, scalar, nullptr);
}

tag_t EXP__lookup_in_measurement_kq_set(tag_t object, const char* name) {
    tag_t part = SetPart(object);
    if (!name) return NULL_TAG;
    const PartSet& set = Sets().parts[part];
    auto it = set.byName.find(name);
    return it == set.byName.end() ? NULL_TAG : it->second;
}

int EXP__ask_measurement_kq_set_size(tag_t object) {
    tag_t part = SetPart(object);
    return static_cast<int>(Sets().parts[part].byName.size());
}
