// Shared helpers of the part library's sources: checked conversions of tags to
// the library's objects, raising the library's errors.
#pragma once

#include <cstdint>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"

namespace Orvo::Docu {

// Registers the texts of the library's error codes (once).
void EnsureErrorTexts();

// The first top object of the class (or a subclass) that refers to the object, in
// the order the references were made; null when none does. The records the
// library keeps beside a smart object are found so.
OM::Object* FirstReferencingTop(const OM::Object* object, int classId);

// The object manager's class tests that the library makes on its busiest paths
// (every object of an update passes several), answered once per class. A class
// has objects only once it and its superclasses are registered, and classes are
// never unregistered, so what is learnt of the class of a live object holds for
// the session. Ask only about classes of live objects.
class ClassKinds {
public:
    enum : std::uint8_t { kEntity = 1, kSmart = 2, kMethodic = 4 };
    static bool Is(const OM::Object* object, std::uint8_t kind) { return (Of(object->GetClassId()) & kind) != 0; }

private:
    static constexpr std::uint8_t kKnown = 0x80;
    static std::uint8_t Of(int classId) {
        const auto index = static_cast<std::size_t>(classId);
        if (classId > 0 && index < s_kinds.size() && s_kinds[index] != 0) return s_kinds[index];
        return Learn(classId);
    }
    static std::uint8_t Learn(int classId);
    static std::vector<std::uint8_t> s_kinds;
};

// The live object of a tag; raises DOCU_ERR_BAD_TAG for 0, a dead or unknown tag.
OM::Object* LiveObject(tag_t tag);
// The entity of a tag; raises DOCU_ERR_BAD_TAG or DOCU_ERR_NOT_ENTITY.
RM_entity* Entity(tag_t tag);
// The entity of a tag, or null when the tag names no live entity.
RM_entity* EntityOrNull(tag_t tag);
// The smart object of a tag; raises DOCU_ERR_BAD_TAG or DOCU_ERR_WRONG_CLASS.
SO* SmartObject(tag_t tag);
SO* SmartObjectOrNull(tag_t tag);
// The part object of a part tag; raises DOCU_ERR_NO_PART.
PART_part* Part(tag_t tag);
// The part of any object (itself for a part); 0 when it is in no part.
tag_t PartOfObject(const OM::Object* object);

// Writes the status word of an entity (logged for undo) with bits set and cleared.
void ChangeStatus(RM_entity* entity, unsigned short set, unsigned short clear);
inline bool HasStatus(const RM_entity* entity, unsigned short bits) {
    return (static_cast<unsigned short>(entity->m_status) & bits) != 0;
}

// After an entity took over the records of `former`, the other ends of its links
// name the entity instead of `former`.
void RepointPartnerEnds(tag_t entity, tag_t former);

// Lets the update engine know that the dependency structure may have changed.
void NoteGraphChanged();

// Forgets the update protection asked for since the last update (an update ended).
void ClearUpdateProtection();

// Told whenever an expression object is made (by the expression store, a part
// file being loaded, a copy, or the object manager directly): the name index of
// the expression store then checks itself against the parts again.
void NoteExpressionMade();
// Told when a part's group is about to go: its name index goes with it.
void ForgetExpressionNames(OM_rog_t group);

}  // namespace Orvo::Docu
