// Sorted collectors: the objects a section collects (curves, and the frames that
// place curves of other parts), kept in the order the section goes through them.
// A collector is an object of the section's part, saved with it, that refers to
// its section (the owning section) and to its objects.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class SC_sorted_collector : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId owning_sectionAttId;
    static OM::AttributeId objectsAttId;

    // The section that owns the collector; 0 when it has gone.
    tag_t AskOwningSection() const;

    tag_t m_owningSection;
    OM::VarArray m_objects;

protected:
    friend struct Docu::ClassAccess;
    SC_sorted_collector(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~SC_sorted_collector() override = default;
};

}  // namespace Orvo

extern int SC_sorted_collectorClassId;

// A new sorted collector of the section holding the objects in the order given:
// 0 and the collector, or DOCU_ERR_BAD_ARGUMENT (and 0) for no section, a
// negative count, a missing list or a null or deleted object.
int SC_create_sorted_collector(tag_t section, int count, const tag_t* objects, tag_t* collector);
