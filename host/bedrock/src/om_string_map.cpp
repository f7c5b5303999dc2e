// String-to-object maps kept as sub-objects, and the sub-file identifiers of tags.
#include <cstring>
#include <new>

#include "bedrock/memory.h"
#include "bedrock/om_string_map.h"
#include "om_internal.h"

using namespace Orvo;
using namespace Orvo::OM;

int OM_string_object_mapClassId = 0;

namespace Orvo {
// A reference to the global id, so a value written through either name is seen through both.
int& OM_string_object_map::ThisClassId = OM_string_object_mapClassId;
AttributeId OM_string_object_map::namesAttId;
AttributeId OM_string_object_map::objectsAttId;
}  // namespace Orvo

namespace {

// Describes two parallel variable arrays: the name at index i belongs to the object at index i, so
// both must keep the same length.
ClassAttributeStruct g_mapTable[] = {
    AttributeRow(&OM_string_object_mapClassId, &OM_string_object_map::namesAttId, "names", 101,
                 OM_FIELD_OFFSET(OM_string_object_map, m_names), kTypeString, kVariableLength, kAttVariableArray),
    AttributeRow(&OM_string_object_mapClassId, &OM_string_object_map::objectsAttId, "objects", 102,
                 OM_FIELD_OFFSET(OM_string_object_map, m_objects), kTypeTag, kVariableLength, kAttVariableArray),
};

ClassRegistrant g_mapRegistrant("Orvo::OM_string_object_map", 0, nullptr, &OM_string_object_mapClassId, 0,
                                kClassSubObject, 2, g_mapTable, "Orvo::OM::SubObject", "Orvo::OM", 0, nullptr, 1,
                                OM_string_object_map::Create, OM_string_object_map::Size, nullptr, nullptr);

}  // namespace

namespace Orvo {

Object* OM_string_object_map::Create(void* memory, int classId, void* omData) {
    // Constructs in the storage handed in and allocates nothing itself; null memory gives a null
    // object.
    return memory ? new (memory) OM_string_object_map(classId, omData) : nullptr;
}

std::size_t OM_string_object_map::Size(void*) { return sizeof(OM_string_object_map); }

// Compares names exactly, case included, in a linear scan that skips null entries. The name passed
// in must not be null, as strcmp reads it; callers check that first.
int OM_string_object_map::IndexOf(const char* name) const {
    const auto* names = static_cast<const String*>(m_names.data);
    for (std::uint32_t i = 0; i < m_names.length; ++i)
        if (names[i] && std::strcmp(names[i], name) == 0) return static_cast<int>(i);
    return -1;
}

// A name already present keeps its position and only its object is replaced, so names stay unique.
void OM_string_object_map::Insert(const char* name, tag_t object) {
    if (!name || !*name) Raise(kBadValueError, "A string-to-object map takes no empty name");
    int i = IndexOf(name);
    if (i < 0) {
        // The size is read before either array grows, because it comes from the names array. In an
        // empty map i is 0 and both arrays grow to 1, which makes index 0 valid in both.
        i = Size();
        OM_set_array_length(this, namesAttId, i + 1);
        OM_set_array_length(this, objectsAttId, i + 1);
        OM_set_string_elem(this, namesAttId, i, name);
    }
    OM_set_tag_elem(this, objectsAttId, i, object);
}

// The result tells whether the name is present, which separates a name stored with NULL_TAG from a
// missing one. A null name counts as missing, and the output pointer may be null.
bool OM_string_object_map::Lookup(const char* name, tag_t* object) const {
    int i = name ? IndexOf(name) : -1;
    if (object) *object = i < 0 ? NULL_TAG : ObjectAt(i);
    return i >= 0;
}

int OM_string_object_map::Size() const { return static_cast<int>(m_names.length); }

const char* OM_string_object_map::NameAt(int index) const { return OM_ask_string_elem(this, namesAttId, index); }

tag_t OM_string_object_map::ObjectAt(int index) const { return OM_ask_tag_elem(this, objectsAttId, index); }

}  // namespace Orvo

OM_string_object_map* OM_create_string_object_map() {
    return static_cast<OM_string_object_map*>(OM_create_object(OM_string_object_mapClassId));
}

// Returns the names in index order, as an array from SM_alloc holding a separate copy of each
// string; the caller owns both. A null or empty map gives 0 and a null array.
int OM_string_object_map_sm_flatten(const OM_string_object_map* map, char*** names) {
    *names = nullptr;
    int n = map ? map->Size() : 0;
    if (n == 0) return 0;
    auto** out = static_cast<char**>(SM_alloc(sizeof(char*) * static_cast<std::size_t>(n)));
    for (int i = 0; i < n; ++i) out[i] = SM_string_copy(map->NameAt(i));
    *names = out;
    return n;
}

tag_t TAG_ask_sub_file_id_of_tag(tag_t tag) {
    // Part files of this host renumber their objects when they load: an object
    // is known by its tag, which stays its identifier for the whole session.
    return tag;
}
