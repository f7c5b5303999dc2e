// Automation naming contexts: the object a journal names an object relative to
// when the object has no owner of its own to name it by (no feature, no sketch).
// One context exists per part and name (".Points", ".QVMatrices", ...); it lives
// in the part for the session and is not saved.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}
namespace SCRIPTOR {

class NamingContext : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId partAttId;
    static OM::AttributeId nameAttId;
    tag_t m_part;
    char* m_name;

protected:
    friend struct Docu::ClassAccess;
    NamingContext(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~NamingContext() override = default;
};

}  // namespace SCRIPTOR
}  // namespace Orvo

extern int SCRIPTOR_NamingContextClassId;

// The naming context of that name in the part of `part` (the part or any object
// of it): made on first request, the same object afterwards. Raises for a tag of
// no part or an empty name.
Orvo::SCRIPTOR::NamingContext* SCRIPTOR_create_naming_context(tag_t part, const char* name);
