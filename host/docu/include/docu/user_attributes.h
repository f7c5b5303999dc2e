// User attributes that an entity carries from another object, its source (an
// extracted point shows the name of the point it was extracted from): what the
// entity classes' reference hooks hand over to keep the carried copy current.
// The copy itself is the attribute cache of docu/es_attribute_cache.h; the entity
// names its source through RM_entity::GetUserAttributeSource.
//
// Each function may write a trace of what it did to the debug output: at a
// checking level above 0 with the debug flag "Attr_Update" set.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_class.h"

namespace Orvo {
class RM_entity;
}

namespace Orvo::Attr {

// A reference of the entity resolved (OnReferenceResolved). When it is a
// reference the entity reaches its source through (held by the entity under
// `holder`, or by the sub-object stored there), the object it resolved to
// changed or could not be compared (change types 1 and 2) and that object is the
// entity's source, the entity carries the source's attributes again.
// `className` names the entity's class in the trace.
void ProcessImplementOnReferenceResolved(RM_entity* entity, const OM::AttributeId& holder, OM::MethodicObject* referrer,
                                         const OM::AttributeId& attribute, const OM::ReferenceChangeData& change,
                                         const char* className);
// An object the entity refers to changed (notify_on_update): a change of the user
// attributes (ChangedFlags::kUserAttributes) of the entity's source makes the
// entity carry them again.
void ProcessImplementNotifyOnUpdate(RM_entity* entity, OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                    OM::MethodicObject* changed, OM::ChangedFlags flags, const char* className);
// The entity carries the attributes of no source any more. `updateType` tells the
// trace why (2: the source is being replaced).
void RemoveUserAttributeSourceReference(tag_t entity, int updateType);
// Traces that `entity` now carries the attributes of `source`, set at `where`.
void DumpDebugDataForSetUserAttributeSourceReference(tag_t entity, tag_t source, const char* where);

}  // namespace Orvo::Attr
