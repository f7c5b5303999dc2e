// Sets of tags (plain and auto sets, whose members are a variable tag array of
// the set object) and tag maps.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "bedrock/memory.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace Orvo::OM {

namespace {

// Small sets are searched; larger ones keep a hash index beside the member array.
constexpr std::uint32_t kSetIndexThreshold = 16;

// Member lists of sets and auto sets: a variable tag array of the set object.
bool ListContains(const Object* set, const VarArray& m, tag_t tag) {
    const auto* t = static_cast<const tag_t*>(m.data);
    // Up to 16 members are scanned directly; from 17 on the hash index answers.
    if (m.length <= kSetIndexThreshold) return std::find(t, t + m.length, tag) != t + m.length;
    auto& index = R().setIndex;
    auto it = index.find(set);
    // The index is built from the whole array at the first lookup above the threshold. From then
    // on every change to the array must also reach the index or drop its entry, or lookups answer
    // from stale tags.
    if (it == index.end()) it = index.emplace(set, std::unordered_set<tag_t>(t, t + m.length)).first;
    return it->second.count(tag) != 0;
}

// Appends the tag and returns true; a tag already present changes nothing and returns false, which
// keeps members unique.
bool ListInsert(Object* set, const AttributeId& members, const VarArray& m, tag_t tag) {
    if (ListContains(set, m, tag)) return false;
    // The old length is also the position of the new element: a set of 3 grows to 4 and the tag
    // goes in at index 3.
    int n = static_cast<int>(m.length);
    OM_set_array_length(set, members, n + 1);
    try {
        OM_set_tag_elem(set, members, n, tag);
    } catch (...) {
        // Takes back the added element when storing the tag fails, so that the set does not keep a
        // slot nobody filled. The hash index has not been touched yet.
        OM_set_array_length(set, members, n);
        throw;
    }
    auto& index = R().setIndex;
    auto it = index.find(set);
    // Only an existing index is updated. A set growing from 16 to 17 was scanned above, so it may
    // have none until the next lookup builds it.
    if (it != index.end()) it->second.insert(tag);
    return true;
}

// Returns false for a tag that is not present, before anything is logged or changed.
bool ListRemove(Object* set, const AttributeId& members, VarArray& m, tag_t tag) {
    auto* t = static_cast<tag_t*>(m.data);
    auto* p = std::find(t, t + m.length, tag);
    if (p == t + m.length) return false;
    // Must come before the array changes, since an undo snapshot copies the members as they are at
    // that moment.
    LogWrite(set);
    if (R().attrs[members.slot].IsReference()) RemoveReference(tag, set, members.slot);
    // Closes the gap and keeps the order of the rest: removing 5 from {3, 5, 8} moves 8 down and
    // leaves length 2.
    std::copy(p + 1, t + m.length, p);
    --m.length;
    auto& index = R().setIndex;
    auto it = index.find(set);
    // The index stays even when the set shrinks to 16 or fewer, so the tag must go from it too:
    // the set may grow past the threshold again and use it.
    if (it != index.end()) it->second.erase(tag);
    return true;
}

tag_t ListMember(const VarArray& m, int index) {
    // The negative test comes first because the cast would turn a negative index into a large
    // unsigned one.
    if (index < 0 || static_cast<std::uint32_t>(index) >= m.length) ThrowIndexOutOfRange(index, 0, m.length);
    return static_cast<const tag_t*>(m.data)[index];
}

// Hands out a copy allocated with SM_alloc, which the caller releases with SM_free. With no
// members the pointer is null and the result 0.
int HandMembers(int n, tag_t (*member)(const void*, int), const void* set, tag_t** members) {
    *members = nullptr;
    if (n) {
        *members = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::size_t(n)));
        for (int i = 0; i < n; ++i) (*members)[i] = member(set, i);
    }
    return n;
}

}  // namespace

bool Set::Contains(tag_t tag) const { return ListContains(this, m_members, tag); }
bool Set::Insert(tag_t tag) { return ListInsert(this, SetMembersAttribute(), m_members, tag); }
bool Set::Remove(tag_t tag) { return ListRemove(this, SetMembersAttribute(), m_members, tag); }
int Set::Size() const { return static_cast<int>(m_members.length); }
tag_t Set::Member(int index) const { return ListMember(m_members, index); }


}  // namespace Orvo::OM

Set* OM_create_set() { return static_cast<Set*>(OM_create_object(SetClassId)); }
Set* OM_create_tag_set() { return OM_create_set(); }
AutoSet* OM_create_auto_set() { return static_cast<AutoSet*>(OM_create_object(AutoSetClassId)); }
bool OM_insert_into_auto_set(AutoSet* set, tag_t tag) { return OM_insert_into_tag_set(set, tag); }

bool OM_insert_into_set(Set* set, Object* object) {
    if (!set || !object) Raise(kBadValueError, "Null set or object");
    return set->Insert(OA::Tag(object));
}
bool OM_insert_into_tag_set(Set* set, tag_t tag) {
    if (!set) Raise(kBadValueError, "Null set");
    return set->Insert(tag);
}
bool OM_remove_from_set(Set* set, tag_t tag) {
    if (!set) Raise(kBadValueError, "Null set");
    return set->Remove(tag);
}
// Queries treat a null set as empty, whereas insertion and removal raise an error for it.
bool OM_is_in_set(const Set* set, tag_t tag) { return set && set->Contains(tag); }
int OM_ask_set_size(const Set* set) { return set ? set->Size() : 0; }

int OM_ask_set_members(const Set* set, tag_t** members) {
    // A null set has size 0, so the callback never runs on a null pointer.
    return HandMembers(
        OM_ask_set_size(set), [](const void* s, int i) { return static_cast<const Set*>(s)->Member(i); }, set, members);
}

// ---- Tag maps -----------------------------------------------------------------------------------------

struct Orvo::OM_tag_map::Impl {
    std::unordered_map<tag_t, tag_t> map;
};
Orvo::OM_tag_map::OM_tag_map() : m_impl(new Impl()) {}
Orvo::OM_tag_map::~OM_tag_map() { delete m_impl; }
// Inserting a key again replaces its earlier target.
void Orvo::OM_tag_map::Insert(tag_t from, tag_t to) { m_impl->map[from] = to; }
tag_t Orvo::OM_tag_map::Lookup(tag_t from) const {
    auto it = m_impl->map.find(from);
    // A missing key and a key mapped to NULL_TAG give the same answer.
    return it == m_impl->map.end() ? NULL_TAG : it->second;
}
// Searches the whole map, as there is no reverse index. Among several keys with the same target
// the smallest wins, so the result does not depend on hash order: with 7 and 3 both mapped to 4,
// KeyOf(4) is 3.
tag_t Orvo::OM_tag_map::KeyOf(tag_t to) const {
    tag_t key = NULL_TAG;
    for (const auto& [from, mapped] : m_impl->map)
        if (mapped == to && (key == NULL_TAG || from < key)) key = from;
    return key;
}
std::size_t Orvo::OM_tag_map::Size() const { return m_impl->map.size(); }

OM_tag_map* OM_create_tag_map() { return new OM_tag_map(); }
void OM_delete_tag_map(OM_tag_map* map) { delete map; }
void OM_insert_into_tag_map(OM_tag_map* map, tag_t from, tag_t to) {
    if (!map) Raise(kBadValueError, "Null tag map");
    map->Insert(from, to);
}
tag_t OM_lookup_in_tag_map(const OM_tag_map* map, tag_t from) { return map ? map->Lookup(from) : NULL_TAG; }
