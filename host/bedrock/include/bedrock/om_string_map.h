// A map from strings to objects that an object keeps as a sub-object (the file
// names of parts an object was linked through, each with an object or 0), saved
// and undone with its owner. (The base of the resolve rules is in
// bedrock/om_resolve_rule.h, included here for the callers that found it here.)
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_resolve_rule.h"

namespace Orvo {

// Entries keep the order in which their names were first entered. Names compare
// exactly (case and all). The objects are plain tags, not references: deleting
// one leaves its tag in the map.
class OM_string_object_map : public OM::SubObject {
public:
    static int& ThisClassId;
    static OM::AttributeId namesAttId;
    static OM::AttributeId objectsAttId;

    // Enters the name with its object; a name already present takes the new
    // object. The name is copied; null or "" raises the bad-value error.
    virtual void Insert(const char* name, tag_t object);
    // The object entered under the name; false (and 0) when the name is absent.
    bool Lookup(const char* name, tag_t* object) const;
    int Size() const;
    const char* NameAt(int index) const;  // index outside [0, Size()) raises the index error
    tag_t ObjectAt(int index) const;

    OM::VarArray m_names;    // strings
    OM::VarArray m_objects;  // tags, index by index with the names

    // Create and size callbacks of the registration.
    static OM::Object* Create(void* memory, int classId, void* omData);
    static std::size_t Size(void*);

protected:
    OM_string_object_map(int classId, void* omData) : OM::SubObject(classId, omData) {}
    ~OM_string_object_map() override = default;
    int IndexOf(const char* name) const;
};

}  // namespace Orvo

extern int OM_string_object_mapClassId;

// A new, empty map (a sub-object without owner until an attribute takes it).
Orvo::OM_string_object_map* OM_create_string_object_map();
// The names of the map as a new array of new strings (the caller frees each
// string and the array with SM_free); returns the count. An empty or null map
// gives 0 and null.
int OM_string_object_map_sm_flatten(const Orvo::OM_string_object_map* map, char*** names);
