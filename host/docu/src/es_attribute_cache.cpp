// The attribute cache: one table per part (a top object of its group) whose
// entries are holder, source and the source's user name, index by index, and the
// holder's attribute display (view, system display status, location: up to
// kDisplayRoom doubles per entry, their count beside). Tags are plain values, so
// that the table neither keeps an object alive nor has a say in its deletion;
// entries of dead holders, and those that carry neither a source nor a display,
// are dropped when the part is saved.
#include "docu/es_attribute_cache.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "attribute_cache_internal.h"
#include "bedrock/om_class.h"
#include "bedrock/om_group_classes.h"
#include "bedrock/om_undo.h"
#include "docu/om_table.h"
#include "docu/part.h"

using namespace Orvo;

namespace Orvo {

class ES_attribute_cache : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId holdersAttId, sourcesAttId, namesAttId;
    static OM::AttributeId viewsAttId, statusesAttId, countsAttId, locationsAttId;
    OM::VarArray m_holders, m_sources, m_names;
    OM::VarArray m_views, m_statuses, m_counts, m_locations;

protected:
    friend struct Docu::ClassAccess;
    ES_attribute_cache(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~ES_attribute_cache() override = default;
};

}  // namespace Orvo

namespace {
int g_cacheClassId = 0;
}
int& ES_attribute_cache::ThisClassId = g_cacheClassId;
OM::AttributeId ES_attribute_cache::holdersAttId, ES_attribute_cache::sourcesAttId, ES_attribute_cache::namesAttId;
OM::AttributeId ES_attribute_cache::viewsAttId, ES_attribute_cache::statusesAttId, ES_attribute_cache::countsAttId,
    ES_attribute_cache::locationsAttId;

namespace {

constexpr std::uint32_t kVla = OM::kAttVariableArray;

OM::ClassAttributeStruct g_cacheAtts[] = {
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::holdersAttId, "holders", 101,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_holders), OM::kTypeTag, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::sourcesAttId, "sources", 102,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_sources), OM::kTypeTag, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::namesAttId, "names", 103,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_names), OM::kTypeString, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::viewsAttId, "display_views", 104,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_views), OM::kTypeTag, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::statusesAttId, "display_statuses", 105,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_statuses), OM::kTypeInt, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::countsAttId, "display_counts", 106,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_counts), OM::kTypeInt, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::locationsAttId, "display_locations", 107,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_locations), OM::kTypeDouble, kVla, OM::kVariableLength),
};
const char* const kSchemaNames[] = {"Orvo::DOCU_ATTRIBUTE_CACHE"};
OM::ClassRegistrant g_cache("Orvo::ES_attribute_cache", 0, nullptr, &g_cacheClassId, 1, 0, 7, g_cacheAtts,
                            "Orvo::OM::TaggedObject", "Orvo::DOCU_ATTRIBUTE_CACHE", 1, kSchemaNames, 1,
                            Docu::ClassAccess::Create<ES_attribute_cache>, Docu::ClassAccess::Size<ES_attribute_cache>,
                            nullptr, nullptr);

using Cache = ES_attribute_cache;

// The columns of an entry, one element each; the locations take kDisplayRoom
// elements per entry.
constexpr const OM::AttributeId* kColumns[] = {&Cache::holdersAttId, &Cache::sourcesAttId,  &Cache::namesAttId,
                                               &Cache::viewsAttId,   &Cache::statusesAttId, &Cache::countsAttId};
constexpr int kDisplayRoom = ES_ATT_DISPLAY_LOCATION_ROOM;

// A table saved before it had the display columns holds none: they are brought
// to the table's length, empty, before any entry is read or written.
void FillDisplayColumns(Cache* table) {
    const int length = OM_ask_array_length(table, Cache::holdersAttId);
    if (OM_ask_array_length(table, Cache::countsAttId) == length &&
        OM_ask_array_length(table, Cache::locationsAttId) == length * kDisplayRoom)
        return;
    for (const OM::AttributeId* column : kColumns)
        if (OM_ask_array_length(table, *column) != length) OM_set_array_length(table, *column, length);
    OM_set_array_length(table, Cache::locationsAttId, length * kDisplayRoom);
}

// Where each holder's entry is, per group: found again from the table when the
// table changed under it (undo, load, pruning), which the length or a checked
// entry tells.
struct GroupIndex {
    tag_t table = NULL_TAG;
    int length = -1;
    std::unordered_map<tag_t, int> entryOf;
};

void IndexesStale(int);

// An undo can bring back a table of the same length with other holders (an entry
// dropped and another added under the mark), which the length cannot tell: every
// index is found again after a rollback.
const OM_undo_client_s g_indexesUndo = {[](int) {}, IndexesStale, [](int) {}};

std::unordered_map<OM_rog_t, GroupIndex>& Indexes() {
    static std::unordered_map<OM_rog_t, GroupIndex>* indexes = [] {
        OM_add_undo_client(&g_indexesUndo);
        return new std::unordered_map<OM_rog_t, GroupIndex>;
    }();
    return *indexes;
}

void IndexesStale(int) {
    for (auto& [group, index] : Indexes()) index.length = -1;
}

OM_rog_t GroupOf(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && !OM_is_stub(object) ? OM_ask_root_object_group(object) : 0;
}

Cache* TableOf(OM_rog_t group, bool create) {
    if (group == 0) return nullptr;
    // A part without a table is told by the group's count of the class, before
    // its index is looked for: the datum updates ask at every change. An index
    // left from a table that is gone is dropped, as below; a group without an
    // index has a blank one.
    if (!create && OM_ask_root_object_group_class_count(group, g_cacheClassId) == 0) {
        if (auto left = Indexes().find(group); left != Indexes().end()) left->second = GroupIndex{};
        return nullptr;
    }
    GroupIndex& index = Indexes()[group];
    OM::Object* known = TAG_ask_pointer_of_tag(index.table);
    if (known && known->GetClassId() == g_cacheClassId && OM_ask_root_object_group(known) == group) {
        FillDisplayColumns(static_cast<Cache*>(known));
        return static_cast<Cache*>(known);
    }
    index = GroupIndex{};
    // The group's table, walked for only where the group counts one.
    if (OM_ask_root_object_group_class_count(group, g_cacheClassId) != 0) {
        for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
             t = OM_cycle_root_object_group(group, t)) {
            OM::Object* o = TAG_ask_pointer_of_tag(t);
            if (o && o->GetClassId() == g_cacheClassId) {
                index.table = t;
                FillDisplayColumns(static_cast<Cache*>(o));
                return static_cast<Cache*>(o);
            }
        }
    }
    if (!create) return nullptr;
    auto* table = static_cast<Cache*>(OM_create_object(g_cacheClassId));
    OM_add_to_root_object_group(group, table);
    index.table = OM_ask_object_tag(table);
    return table;
}

// The entry of the holder in the table, -1 when none.
int EntryOf(OM_rog_t group, Cache* table, tag_t holder) {
    GroupIndex& index = Indexes()[group];
    const int length = OM_ask_array_length(table, Cache::holdersAttId);
    auto found = index.entryOf.find(holder);
    if (index.length == length && found != index.entryOf.end() && found->second < length &&
        OM_ask_tag_elem(table, Cache::holdersAttId, found->second) == holder)
        return found->second;
    if (index.length == length && found == index.entryOf.end()) return -1;
    index.entryOf.clear();
    for (int i = 0; i < length; ++i) index.entryOf.emplace(OM_ask_tag_elem(table, Cache::holdersAttId, i), i);
    index.length = length;
    found = index.entryOf.find(holder);
    return found == index.entryOf.end() ? -1 : found->second;
}

std::string NameAt(const Cache* table, int entry) {
    const char* name = OM_ask_string_elem(table, Cache::namesAttId, entry);
    return name ? name : "";
}

// A new entry of the holder at the end of the table, empty.
int AddEntry(OM_rog_t group, Cache* table, tag_t holder) {
    const int entry = OM_ask_array_length(table, Cache::holdersAttId);
    for (const OM::AttributeId* column : kColumns) OM_set_array_length(table, *column, entry + 1);
    OM_set_array_length(table, Cache::locationsAttId, (entry + 1) * kDisplayRoom);
    OM_set_tag_elem(table, Cache::holdersAttId, entry, holder);
    GroupIndex& index = Indexes()[group];
    index.entryOf[holder] = entry;
    index.length = entry + 1;
    return entry;
}

// The entry `from` written at `to` (the save's compaction).
void MoveEntry(Cache* table, int from, int to) {
    const std::string name = NameAt(table, from);
    OM_set_tag_elem(table, Cache::holdersAttId, to, OM_ask_tag_elem(table, Cache::holdersAttId, from));
    OM_set_tag_elem(table, Cache::sourcesAttId, to, OM_ask_tag_elem(table, Cache::sourcesAttId, from));
    OM_set_string_elem(table, Cache::namesAttId, to, name.c_str());
    OM_set_tag_elem(table, Cache::viewsAttId, to, OM_ask_tag_elem(table, Cache::viewsAttId, from));
    OM_set_int_elem(table, Cache::statusesAttId, to, OM_ask_int_elem(table, Cache::statusesAttId, from));
    OM_set_int_elem(table, Cache::countsAttId, to, OM_ask_int_elem(table, Cache::countsAttId, from));
    for (int k = 0; k < kDisplayRoom; ++k)
        OM_set_real_elem(table, Cache::locationsAttId, to * kDisplayRoom + k,
                         OM_ask_real_elem(table, Cache::locationsAttId, from * kDisplayRoom + k));
}

void WriteLocation(Cache* table, int entry, int count, const double* location) {
    if (OM_ask_int_elem(table, Cache::countsAttId, entry) != count)
        OM_set_int_elem(table, Cache::countsAttId, entry, count);
    for (int k = 0; k < kDisplayRoom; ++k) {
        const double value = k < count ? location[k] : 0.0;
        if (OM_ask_real_elem(table, Cache::locationsAttId, entry * kDisplayRoom + k) != value)
            OM_set_real_elem(table, Cache::locationsAttId, entry * kDisplayRoom + k, value);
    }
}

// A location the display can hold: whole points, at least one, no more than the
// room, all finite.
bool LocationUsable(int count, const double* location) {
    return location && count >= 3 && count <= kDisplayRoom && count % 3 == 0 &&
           std::all_of(location, location + count, [](double v) { return std::isfinite(v); });
}

// The entry of the holder's display; -1 when it has none.
int DisplayEntryOf(tag_t holder, Cache** table) {
    const OM_rog_t group = GroupOf(holder);
    *table = TableOf(group, false);
    const int entry = *table ? EntryOf(group, *table, holder) : -1;
    return entry >= 0 && OM_ask_int_elem(*table, Cache::countsAttId, entry) > 0 ? entry : -1;
}

void Write(Cache* table, int entry, tag_t source, const std::string& name) {
    if (OM_ask_tag_elem(table, Cache::sourcesAttId, entry) != source)
        OM_set_tag_elem(table, Cache::sourcesAttId, entry, source);
    if (NameAt(table, entry) != name) OM_set_string_elem(table, Cache::namesAttId, entry, name.c_str());
}

}  // namespace

int ES_cache_entity_attributes(tag_t source, tag_t holder) {
    if (source == NULL_TAG || holder == NULL_TAG || source == holder) return 1;
    const OM_rog_t group = GroupOf(holder);
    if (group == 0) return 1;
    Cache* table = TableOf(group, true);
    int entry = EntryOf(group, table, holder);
    std::string name;
    if (TAG_ask_tag_loaded(source))
        name = OM::UserObjectName::Get(TAG_ask_pointer_of_tag(source));
    else if (entry >= 0 && OM_ask_tag_elem(table, Cache::sourcesAttId, entry) == source)
        name = NameAt(table, entry);  // an unloaded source: the copy the holder has
    if (entry < 0) entry = AddEntry(group, table, holder);
    Write(table, entry, source, name);
    return 0;
}

tag_t ES_ask_cached_attribute_source(tag_t holder) {
    const OM_rog_t group = GroupOf(holder);
    Cache* table = TableOf(group, false);
    const int entry = table ? EntryOf(group, table, holder) : -1;
    return entry < 0 ? NULL_TAG : OM_ask_tag_elem(table, Cache::sourcesAttId, entry);
}

std::string ES_ask_cached_user_name(tag_t holder) {
    const OM_rog_t group = GroupOf(holder);
    Cache* table = TableOf(group, false);
    const int entry = table ? EntryOf(group, table, holder) : -1;
    return entry < 0 ? std::string() : NameAt(table, entry);
}

void ES_remove_cached_attributes(tag_t holder) {
    const OM_rog_t group = GroupOf(holder);
    Cache* table = TableOf(group, false);
    const int entry = table ? EntryOf(group, table, holder) : -1;
    if (entry >= 0) Write(table, entry, NULL_TAG, "");
}

int ES_add_attribute_display(tag_t entity, tag_t view, int count, const double* location, int systemStatus) {
    if (entity == NULL_TAG || !LocationUsable(count, location)) return 1;
    const OM_rog_t group = GroupOf(entity);
    if (group == 0) return 1;
    Cache* table = TableOf(group, true);
    int entry = EntryOf(group, table, entity);
    if (entry < 0) entry = AddEntry(group, table, entity);
    if (OM_ask_tag_elem(table, Cache::viewsAttId, entry) != view)
        OM_set_tag_elem(table, Cache::viewsAttId, entry, view);
    if (OM_ask_int_elem(table, Cache::statusesAttId, entry) != systemStatus)
        OM_set_int_elem(table, Cache::statusesAttId, entry, systemStatus);
    WriteLocation(table, entry, count, location);
    return 0;
}

int ES_read_att_display_location(tag_t entity, double location[ES_ATT_DISPLAY_LOCATION_ROOM], int* systemStatus) {
    Cache* table = nullptr;
    const int entry = DisplayEntryOf(entity, &table);
    if (entry < 0) return 0;
    const int count = OM_ask_int_elem(table, Cache::countsAttId, entry);
    if (location) OM_ask_reals(table, Cache::locationsAttId, entry * kDisplayRoom, count, location);
    if (systemStatus) *systemStatus = OM_ask_int_elem(table, Cache::statusesAttId, entry);
    return count;
}

tag_t ES_read_att_display_view(tag_t entity) {
    Cache* table = nullptr;
    const int entry = DisplayEntryOf(entity, &table);
    return entry < 0 ? NULL_TAG : OM_ask_tag_elem(table, Cache::viewsAttId, entry);
}

int ES_edit_att_display_location(tag_t entity, int count, const double* location) {
    if (!LocationUsable(count, location)) return 1;
    Cache* table = nullptr;
    const int entry = DisplayEntryOf(entity, &table);
    if (entry < 0) return 1;
    WriteLocation(table, entry, count, location);
    return 0;
}

namespace Orvo::Docu {

std::vector<tag_t> CachedAttributeSourcesOfGroup(OM_rog_t group) {
    std::vector<tag_t> sources;
    Cache* table = TableOf(group, false);
    if (!table) return sources;
    // Entries of holders that are gone (or left the part), and entries that carry
    // neither a source nor a display, are dropped first.
    const int length = OM_ask_array_length(table, Cache::holdersAttId);
    int kept = 0;
    for (int i = 0; i < length; ++i) {
        const tag_t holder = OM_ask_tag_elem(table, Cache::holdersAttId, i);
        const tag_t source = OM_ask_tag_elem(table, Cache::sourcesAttId, i);
        const bool displayed = OM_ask_int_elem(table, Cache::countsAttId, i) > 0;
        if (GroupOf(holder) != group || (source == NULL_TAG && !displayed)) continue;
        if (kept != i) MoveEntry(table, i, kept);
        if (source != NULL_TAG) sources.push_back(source);
        ++kept;
    }
    if (kept != length) {
        for (const OM::AttributeId* column : kColumns) OM_set_array_length(table, *column, kept);
        OM_set_array_length(table, Cache::locationsAttId, kept * kDisplayRoom);
    }
    return sources;
}

void RetargetCachedAttributeSources(const std::unordered_map<tag_t, tag_t>& resolved) {
    if (resolved.empty()) return;
    for (tag_t part : PART_ask_loaded_parts()) {
        const OM_rog_t group = GroupOf(part);
        Cache* table = TableOf(group, false);
        if (!table) continue;
        const int length = OM_ask_array_length(table, Cache::sourcesAttId);
        for (int i = 0; i < length; ++i) {
            const auto found = resolved.find(OM_ask_tag_elem(table, Cache::sourcesAttId, i));
            if (found == resolved.end()) continue;
            // A stub (its part closed) has no name of its own: the cached one stays.
            OM::Object* source = TAG_ask_pointer_of_tag(found->second);
            Write(table, i, found->second,
                  source && OM_is_stub(source) ? NameAt(table, i) : OM::UserObjectName::Get(source));
        }
    }
}

}  // namespace Orvo::Docu
