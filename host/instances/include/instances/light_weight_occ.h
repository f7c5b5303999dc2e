// Lightweight occurrences. An assembly shown from the lightweight (faceted)
// representation of its components holds, for an object of a component whose
// exact data is not loaded, an entity of its own that stands for that object;
// the shadow kind is the one the assembly keeps for an object that another part
// refers to. The two classes are siblings, not one kind of the other. Both are
// entities of the assembly, so a definition that refers to one takes it for
// modification like any entity it changes.
#pragma once

#include "bedrock/om.h"
#include "docu/rm.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class OCC_light_weight_occ : public RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    OCC_light_weight_occ(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~OCC_light_weight_occ() override = default;
};

class OCC_shadow_light_weight_occ : public RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    OCC_shadow_light_weight_occ(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~OCC_shadow_light_weight_occ() override = default;
};

}  // namespace Orvo

// A new lightweight occurrence in the part (of the shadow kind when asked).
tag_t OCC_create_light_weight_occ(tag_t part, bool shadow);
