// Lists of distinct extracts (transient class Orvo::EXTRACT_list_elem).
#include "docutools/extract_list.h"

#include <algorithm>
#include <set>
#include <vector>

#include "bedrock/memory.h"
#include "docu/om_table.h"

namespace OM = Orvo::OM;

namespace Orvo {
// Keeps extract list elements, transient objects that pair a transform tag with an array of source
// tags, and gathers them in OM sets without duplicates. Callers create an element, offer it to a
// set and read it back by tag; functions that take an element tag resolve it through Elem, which
// answers null for a foreign one. Insertion compares elements by value through SourcesOf. A set
// that accepts an element takes over its deletion, while a refused element stays with the caller.
class EXTRACT_list_elem : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId xformAttId, sourcesAttId;
    tag_t m_xform;
    OM::VarArray m_sources;

protected:
    friend struct Docu::ClassAccess;
    EXTRACT_list_elem(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~EXTRACT_list_elem() override = default;
};
}  // namespace Orvo

namespace {

int g_elemClassId = 0;

}  // namespace

int& Orvo::EXTRACT_list_elem::ThisClassId = g_elemClassId;
OM::AttributeId Orvo::EXTRACT_list_elem::xformAttId, Orvo::EXTRACT_list_elem::sourcesAttId;

namespace {

using Orvo::EXTRACT_list_elem;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;

// The element's tags are plain values (no references): an element names its link
// for the caller and holds nothing alive.
OM::ClassAttributeStruct g_atts[] = {
    AttributeEntry(&g_elemClassId, &EXTRACT_list_elem::xformAttId, "xform", 0x80000001u,
                   OM_FIELD_OFFSET(EXTRACT_list_elem, m_xform), OM::kTypeTag, OM::kAttTransient),
    AttributeEntry(&g_elemClassId, &EXTRACT_list_elem::sourcesAttId, "sources", 0x80000002u,
                   OM_FIELD_OFFSET(EXTRACT_list_elem, m_sources), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttTransient, OM::kVariableLength),
};
const char* const kSchemaNames[] = {"Orvo::EXTRACT_LIST"};
// Stands after g_atts and kSchemaNames because statics of one file are initialized in the order of
// their definition. The 2 before g_atts counts its entries and has to change with them.
OM::ClassRegistrant g_elem("Orvo::EXTRACT_list_elem", 0, nullptr, &g_elemClassId, 0x80000001u, OM::kClassTransient, 2,
                           g_atts, "Orvo::OM::TaggedObject", "Orvo::EXTRACT_LIST", 1, kSchemaNames, 1,
                           ClassAccess::Create<EXTRACT_list_elem>, ClassAccess::Size<EXTRACT_list_elem>, nullptr,
                           nullptr);

EXTRACT_list_elem* Elem(tag_t tag) {
    OM::Object* o = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    // The class id is compared exactly, so an object of another class, even a derived one, comes
    // back as null before the cast.
    return o && o->GetClassId() == g_elemClassId ? static_cast<EXTRACT_list_elem*>(o) : nullptr;
}

// Collecting into a std::set drops order and repeats: the sources 7, 5, 7 and 5, 7 both give {5,
// 7}.
std::set<tag_t> SourcesOf(const EXTRACT_list_elem* e) {
    std::set<tag_t> sources;
    const int n = OM_ask_array_length(e, EXTRACT_list_elem::sourcesAttId);
    for (int i = 0; i < n; ++i) sources.insert(OM_ask_tag_elem(e, EXTRACT_list_elem::sourcesAttId, i));
    return sources;
}

}  // namespace

OM::Set* EXTRACT_create_list_set() { return OM_create_set(); }

void EXTRACT_delete_list_set(OM::Set* set) {
    if (!set) return;
    tag_t* members = nullptr;
    const int n = OM_ask_set_members(set, &members);
    for (int i = 0; i < n; ++i) EXTRACT_delete_list_elem(members[i]);
    SM_free(members);
    OM_delete_object(set);
}

tag_t EXTRACT_create_list_elem(tag_t xform, int count, const tag_t* sources) {
    OM::Object* e = OM_create_object(g_elemClassId);
    OM_set_tag(e, EXTRACT_list_elem::xformAttId, xform);
    // A negative count gives an empty array, and the loop below then does not read sources, which
    // may be null in that case.
    OM_set_array_length(e, EXTRACT_list_elem::sourcesAttId, std::max(count, 0));
    for (int i = 0; i < count; ++i) OM_set_tag_elem(e, EXTRACT_list_elem::sourcesAttId, i, sources[i]);
    return OM_ask_object_tag(e);
}

void EXTRACT_delete_list_elem(tag_t element) {
    if (EXTRACT_list_elem* e = Elem(element)) OM_delete_object(e);
}

bool EXTRACT_insert_list_elem(OM::Set* set, tag_t element) {
    const EXTRACT_list_elem* e = Elem(element);
    if (!set || !e) return false;
    const std::set<tag_t> sources = SourcesOf(e);
    const int n = OM_ask_set_size(set);
    for (int i = 0; i < n; ++i) {
        const EXTRACT_list_elem* other = Elem(set->Member(i));
        // An element already in the set matches itself here, so inserting it a second time is
        // refused as well.
        if (other && other->m_xform == e->m_xform && SourcesOf(other) == sources) return false;
    }
    return OM_insert_into_tag_set(set, element);
}

tag_t EXTRACT_ask_list_elem_xform(tag_t element) {
    const EXTRACT_list_elem* e = Elem(element);
    return e ? e->m_xform : NULL_TAG;
}

int EXTRACT_ask_list_elem_sources(tag_t element, tag_t** sources) {
    const EXTRACT_list_elem* e = Elem(element);
    // A foreign tag counts as no sources, but at least one slot is allocated below, so the caller
    // has an array to free even when 0 is returned.
    const int n = e ? OM_ask_array_length(e, EXTRACT_list_elem::sourcesAttId) : 0;
    *sources = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * static_cast<std::size_t>(std::max(n, 1))));
    for (int i = 0; i < n; ++i) (*sources)[i] = OM_ask_tag_elem(e, EXTRACT_list_elem::sourcesAttId, i);
    return n;
}
