// Component sets: a named-by-tag collection of components (part occurrences) of
// an assembly, kept in the assembly part and saved with it (schema Orvo::CSET).
// A member stands for its whole subtree: the components below a subassembly
// member belong to the set through it.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo {

namespace Docu {
struct ClassAccess;
}

class CSET : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId componentsAttId;
    OM::VarArray m_components;  // part occurrences (references)

protected:
    friend struct Docu::ClassAccess;
    CSET(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~CSET() override = default;
};

}  // namespace Orvo

extern int CSETClassId;

// A new component set in `part` holding the given part occurrences of the part's
// own occurrence tree, each once in the order given. Raises DOCU_ERR_BAD_ARGUMENT
// for a negative count or a missing list, and DOCU_ERR_OCC for a member that is
// no part occurrence of that tree; nothing is made then.
tag_t CSET_create(tag_t part, int count, const tag_t* components);
// Whether the tag is a component set (of class CSET or a subclass).
bool CSET_is_cset(tag_t tag);
// The members as stored, leaving out members deleted since; empty for a tag that
// is no component set.
std::vector<tag_t> CSET_ask_components(tag_t set);
// Every part occurrence the set covers: the members and all part occurrences
// below them, each once, members first.
std::vector<tag_t> CSET_ask_all_part_occs(tag_t set);
