// The attribute cache: one table per part (a top object of its group) whose
// entries are holder, source and the source's user name, index by index. Tags are
// plain values, so that the table neither keeps an object alive nor has a say in
// its deletion; entries of dead holders are dropped when the part is saved.
#include "docu/es_attribute_cache.h"

#include <unordered_map>
#include <vector>

#include "attribute_cache_internal.h"
#include "bedrock/om_class.h"
#include "docu/om_table.h"
#include "docu/part.h"

using namespace Orvo;

namespace Orvo {

class ES_attribute_cache : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId holdersAttId, sourcesAttId, namesAttId;
    OM::VarArray m_holders, m_sources, m_names;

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

namespace {

constexpr std::uint32_t kVla = OM::kAttVariableArray;

OM::ClassAttributeStruct g_cacheAtts[] = {
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::holdersAttId, "holders", 101,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_holders), OM::kTypeTag, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::sourcesAttId, "sources", 102,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_sources), OM::kTypeTag, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_cacheClassId, &ES_attribute_cache::namesAttId, "names", 103,
                         OM_FIELD_OFFSET(ES_attribute_cache, m_names), OM::kTypeString, kVla, OM::kVariableLength),
};
const char* const kSchemaNames[] = {"Orvo::DOCU_ATTRIBUTE_CACHE"};
OM::ClassRegistrant g_cache("Orvo::ES_attribute_cache", 0, nullptr, &g_cacheClassId, 1, 0, 3, g_cacheAtts,
                            "Orvo::OM::TaggedObject", "Orvo::DOCU_ATTRIBUTE_CACHE", 1, kSchemaNames, 1,
                            Docu::ClassAccess::Create<ES_attribute_cache>, Docu::ClassAccess::Size<ES_attribute_cache>,
                            nullptr, nullptr);

using Cache = ES_attribute_cache;

// Where each holder's entry is, per group: found again from the table when the
// table changed under it (undo, load, pruning), which the length or a checked
// entry tells.
struct GroupIndex {
    tag_t table = NULL_TAG;
    int length = -1;
    std::unordered_map<tag_t, int> entryOf;
};

std::unordered_map<OM_rog_t, GroupIndex>& Indexes() {
    static std::unordered_map<OM_rog_t, GroupIndex> indexes;
    return indexes;
}

OM_rog_t GroupOf(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && !OM_is_stub(object) ? OM_ask_root_object_group(object) : 0;
}

Cache* TableOf(OM_rog_t group, bool create) {
    if (group == 0) return nullptr;
    GroupIndex& index = Indexes()[group];
    OM::Object* known = TAG_ask_pointer_of_tag(index.table);
    if (known && known->GetClassId() == g_cacheClassId && OM_ask_root_object_group(known) == group)
        return static_cast<Cache*>(known);
    index = GroupIndex{};
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* o = TAG_ask_pointer_of_tag(t);
        if (o && o->GetClassId() == g_cacheClassId) {
            index.table = t;
            return static_cast<Cache*>(o);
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
    if (entry < 0) {
        entry = OM_ask_array_length(table, Cache::holdersAttId);
        for (const OM::AttributeId* attribute : {&Cache::holdersAttId, &Cache::sourcesAttId, &Cache::namesAttId})
            OM_set_array_length(table, *attribute, entry + 1);
        OM_set_tag_elem(table, Cache::holdersAttId, entry, holder);
        GroupIndex& index = Indexes()[group];
        index.entryOf[holder] = entry;
        index.length = entry + 1;
    }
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

namespace Orvo::Docu {

std::vector<tag_t> CachedAttributeSourcesOfGroup(OM_rog_t group) {
    std::vector<tag_t> sources;
    Cache* table = TableOf(group, false);
    if (!table) return sources;
    // Entries of holders that are gone (or left the part) are dropped first.
    const int length = OM_ask_array_length(table, Cache::holdersAttId);
    int kept = 0;
    for (int i = 0; i < length; ++i) {
        const tag_t holder = OM_ask_tag_elem(table, Cache::holdersAttId, i);
        const tag_t source = OM_ask_tag_elem(table, Cache::sourcesAttId, i);
        if (GroupOf(holder) != group || source == NULL_TAG) continue;
        if (kept != i) {
            const std::string name = NameAt(table, i);
            OM_set_tag_elem(table, Cache::holdersAttId, kept, holder);
            OM_set_tag_elem(table, Cache::sourcesAttId, kept, source);
            OM_set_string_elem(table, Cache::namesAttId, kept, name.c_str());
        }
        sources.push_back(source);
        ++kept;
    }
    if (kept != length)
        for (const OM::AttributeId* attribute : {&Cache::holdersAttId, &Cache::sourcesAttId, &Cache::namesAttId})
            OM_set_array_length(table, *attribute, kept);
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
