// User attributes carried from a source: the entity base's operations and the
// hooks the entity classes hand their reference events to.
#include "docu/user_attributes.h"

#include "bedrock/debug.h"
#include "docu/es_attribute_cache.h"
#include "docu/rm.h"

namespace Orvo {

namespace {

// Keeps on an entity a cache of the user attributes of the object its class names as source. Two
// event hooks refresh that cache, one when a reference is resolved or changed and one when an
// update reports changed user attributes. Each asks the entity for its present source and goes on
// only when that is the very object of the event. Caching and removal go through the attribute
// cache by tag; the trace lines depend on both the checking level and a debug flag.
bool Tracing() { return MACH__checking_level > 0 && RDEBUG_ask_flag("Attr_Update") != 0; }

// Caches the attributes of `source` on the entity; 0 when they were cached.
int Cache(const RM_entity* entity, OM::Object* source) {
    return ES_cache_entity_attributes(OM_ask_object_tag(source), OM_ask_object_tag(entity));
}

}  // namespace

bool RM_entity::SupportUserAttributeSource() const { return false; }
bool RM_entity::HasUserAttributeSource() const { return false; }
// With this default the entity carries nothing: CacheUserAttributes finds no source to fall back
// on, and both hooks stop because null never equals the object they were given.
OM::Object* RM_entity::GetUserAttributeSource() const { return nullptr; }

void RM_entity::CacheUserAttributes(OM::Object* source, bool fromOwnSource, bool loadedOnly) {
    // A source passed in wins; the entity's own is asked for only when none was given and the
    // caller allows it.
    if (!source && fromOwnSource) source = GetUserAttributeSource();
    if (!source) return;
    if (loadedOnly && !TAG_ask_tag_loaded(OM_ask_object_tag(source))) return;
    Cache(this, source);
}

namespace Attr {

void ProcessImplementOnReferenceResolved(RM_entity* entity, const OM::AttributeId& holder, OM::MethodicObject* referrer,
                                         const OM::AttributeId& attribute, const OM::ReferenceChangeData& change,
                                         const char* className) {
    if (!entity || !referrer || !change.object) return;
    if (change.type != OM::ReferenceChangeData::kChanged && change.type != OM::ReferenceChangeData::kResolvedNoState)
        return;
    // The reference counts when the entity itself holds it in `holder`, or when the referrer is
    // the sub-object stored there. In the second case the referrer's own attribute is not
    // compared.
    const bool held = referrer == entity ? attribute == holder : OM_ask_subobject(entity, holder) == referrer;
    if (!held) return;
    OM::Object* source = entity->GetUserAttributeSource();
    if (source != change.object) return;
    const int cached = Cache(entity, source);
    if (Tracing())
        RDEBUG_print_message("\nAttr_Update: %s::OnReferenceResolved %u carries %u (%d)\n", className,
                             OM_ask_object_tag(entity), OM_ask_object_tag(source), cached);
}

void ProcessImplementNotifyOnUpdate(RM_entity* entity, OM::MethodicObject*, const OM::AttributeId&,
                                    OM::MethodicObject* changed, OM::ChangedFlags flags, const char* className) {
    if (!entity || !changed || !flags.Has(OM::ChangedFlags::kUserAttributes)) return;
    OM::Object* source = entity->GetUserAttributeSource();
    if (source != changed) return;
    const int cached = Cache(entity, source);
    if (Tracing())
        RDEBUG_print_message("\nAttr_Update: %s::notify_on_update %u carries %u (%d)\n", className,
                             OM_ask_object_tag(entity), OM_ask_object_tag(source), cached);
}

void RemoveUserAttributeSourceReference(tag_t entity, int updateType) {
    // Read before the removal, since the trace line below still names the source.
    const tag_t source = ES_ask_cached_attribute_source(entity);
    if (source == NULL_TAG) return;
    ES_remove_cached_attributes(entity);
    if (Tracing())
        RDEBUG_print_message("\nAttr_Update: %u no longer carries %u (update type %d)\n", entity, source, updateType);
}

void DumpDebugDataForSetUserAttributeSourceReference(tag_t entity, tag_t source, const char* where) {
    if (Tracing())
        RDEBUG_print_message("\nAttr_Update: %s: %u carries the attributes of %u\n", where ? where : "", entity,
                             source);
}

}  // namespace Attr

}  // namespace Orvo
