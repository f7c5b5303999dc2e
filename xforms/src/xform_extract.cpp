// The anchor of extracted objects, and the queries and copies of the frames that
// links go through.
#include "xforms/xform_extract.h"

#include "bedrock/error.h"
#include "core/undoable.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "numera/mtx.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"
#include "xform_internal.h"

using namespace Orvo;

namespace {}  // namespace

Math::Point3 XFORM_carry_extract_anchor(const MTX4_s& m, const Math::Point3& p, bool qv6) {
    Math::Point3 image;
    if (qv6) {
        Math::Vector3 rp;
        MTX4_transform_vector(&m, p.data(), rp.data());
        image = {m.m[3] + m.m[15] * rp.x, m.m[7] + m.m[15] * rp.y, m.m[11] + m.m[15] * rp.z};
    } else {
        MTX4_transform_point(&m, p.data(), image.data());
    }
    return image;
}

bool XFORM_is_smart_assy_context_xform(tag_t xform) {
    if (!Xforms::DefinitionOf<XFORM_assy_context_parms>(xform)) return false;
    XFORM_assy_context* context = Xforms::LoadedContextOf(xform);
    return context && !context->IsLinkBroken();
}

PART_stub_resolve_rule_t XFORM_ask_extract_stubref_resolve_rule(tag_t xform, tag_t stub) {
    return XFORM_is_smart_assy_context_xform(xform) ? OM_ask_default_stubref_resolve_rule()
                                                    : PART_ask_revision_independent_psrr_for_stub(stub);
}

void XFORM_extract_source_resolved(tag_t owner, bool isSource, const OM::ReferenceChangeData& change) {
    if (!isSource || !change.object) return;
    if (change.type != OM::ReferenceChangeData::kChanged && change.type != OM::ReferenceChangeData::kResolvedNoState)
        return;
    ES_cache_entity_attributes(OM_ask_object_tag(change.object), owner);
}

void XFORM_extract_source_notified(tag_t owner, bool isSource, OM::MethodicObject* changed, OM::ChangedFlags flags) {
    if (!isSource || !changed || !flags.Has(OM::ChangedFlags::kUserAttributes)) return;
    ES_cache_entity_attributes(OM_ask_object_tag(changed), owner);
}

tag_t XFORM_copy_assy_context_xform(tag_t xform, SO_update_option_t option) {
    if (!Xforms::DefinitionOf<XFORM_assy_context_parms>(xform)) return NULL_TAG;
    // A part loaded in part may lack the occurrences the context leads through.
    if (!PART_is_part_fully_loaded(PART_ask_part_of_object(xform))) return NULL_TAG;
    // The copy goes through the frame's own context: one of the same paths and
    // explosion, which establishing it again would find by its key.
    XFORM_assy_context* context = Xforms::LoadedContextOf(xform);
    if (!context) return NULL_TAG;
    return Core::RunUndoable([&] {
        const tag_t copy = XFORM__create(PART_ask_part_of_object(xform), XFORM_assy_context_parmsClassId);
        static_cast<XFORM_assy_context_parms*>(SO_ask_parms(copy))->SetContext(XFORM_ask_assy_context_of_xform(xform));
        context->IncrementReferenceCount();
        SO_update_called_from_create(copy, option);
        return copy;
    });
}

bool XFORM_is_shadow_prom_xform(tag_t xform) { return Xforms::DefinitionOf<XFORM_shadow_prom_parms>(xform) != nullptr; }
