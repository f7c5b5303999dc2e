// Datum axes and datum planes as entities: their update, journal names and user
// attribute source (see the header).
#include "datum_entity.h"

#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_refcache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "scriptor/naming.h"
#include "docu/docunav.h"
#include "timeline/datum_features.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "timeline/proxy.h"

namespace Orvo::Frames {

namespace {

// Feature names of up to 256 characters.
constexpr int kFeatureNameSize = 257;

// A reference id of the datum, or null when none can be made: a datum that
// nothing can find again has none.
OM::ReferenceId* ReferenceIdOf(const SO* datum) {
    try {
        return OM::ReferenceId::CreateFromObject(const_cast<SO*>(datum));
    } catch (const Error::Severe& error) {
        // An error is swallowed only when ERROR_should_be_reraised declines it. The rest, and
        // exceptions of other types, pass out through DatumSidContext and DatumSid.
        if (ERROR_should_be_reraised(error.Code())) throw;
        return nullptr;
    }
}

}  // namespace

SO_update_status_t UpdateDatum(SO* datum, const char* className, SO_update_mode_t mode) {
    // The level is tested first, so at level 0 the flag is not even looked up.
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("Attr_Update") == 1)
        RDEBUG_print_message("\nAttr_Update: %s::update %d (&%p)\n", className, datum->ask_tag(),
                             static_cast<void*>(datum));
    datum->CacheUserAttributes(nullptr, true, false);
    // The qualified name runs SO's own update without virtual dispatch; an override that calls
    // this function would otherwise come straight back here.
    return datum->SO::update(mode);
}

// The cases are tried in the order DatumSid uses, reference id first. Keep the two in step, so
// that identifier and context stay a pair.
OM::MethodicObject* DatumSidContext(const SO* datum) {
    const tag_t self = datum->ask_tag();
    const tag_t part = PART_ask_part_of_object(self);
    if (OM::ReferenceId* id = ReferenceIdOf(datum)) {
        // The id only shows that one can be made; its text is not used here.
        OM_delete_object(id);
        return static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(part));
    }
    if (MODL_ask_feature_of_rm_entity(self) != NULL_TAG) return SCRIPTOR_create_naming_context(part, ".Datums");
    return datum->RM_entity::ask_sid_context();
}

char* DatumSid(const SO* datum, std::string (*suffixOf)(tag_t feature, tag_t datum)) {
    if (OM::ReferenceId* id = ReferenceIdOf(datum)) {
        // The text is taken into a string of its own before the id is deleted.
        const std::string text = id->GetText();
        OM_delete_object(id);
        return SM_string_copy(text.c_str());
    }
    const tag_t self = datum->ask_tag();
    const tag_t feature = MODL_ask_feature_of_general_object(self);
    if (feature == NULL_TAG) return datum->RM_entity::GetSid();
    char name[kFeatureNameSize];
    get_proper_feature_name(feature, name, kFeatureNameSize);
    // This is empty only when name and suffix both are: "A" with "_1" gives "A_1", and an empty
    // name with "_1" still gives "_1".
    const std::string sid = name + suffixOf(feature, self);
    // A feature that gives no name names nothing: the datum keeps the identifier
    // of its entity, by which a journal finds it again.
    if (sid.empty()) return datum->RM_entity::GetSid();
    return SM_string_copy(sid.c_str());
}

OM::Object* DatumUserAttributeSource(const SO* datum) {
    const SO_parms* parms = datum->GetParms();
    return parms ? parms->GetUserAttributeSource() : nullptr;
}

char* DatumIconName(const SO* datum, const char* own) {
    const tag_t feature = MODL_ask_feature_of_general_object(OM_ask_object_tag(datum));
    if (feature != NULL_TAG && !DATUM_CSYS_is_csys_frec(feature))
        if (char* icon = FREC_ask_icon_name(feature)) return icon;
    return SM_string_copy(own);
}

void AddDatumFeatureToNavigator(const SO* datum, OM::Object* navigator, bool (*isOwnKind)(tag_t feature),
                                bool (*isAbsoluteOwnKind)(tag_t feature)) {
    const tag_t feature = MODL_ask_feature_of_general_object(OM_ask_object_tag(datum));
    OM::Object* record = TAG_ask_pointer_of_tag(feature);
    if (!record) return;
    // Tested first, so a coordinate system feature never reaches the two kind callbacks.
    if (DATUM_CSYS_is_csys_frec(feature)) {
        DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &record);
    } else if (isAbsoluteOwnKind(feature) || isOwnKind(feature)) {
        static_cast<OM::MethodicObject*>(record)->get_navigator_substructure(navigator);
    }
}

tag_t DatumLinkFeature(tag_t datum, int ownType) {
    std::vector<OM::Object*> records;
    OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(datum), FEATURE_RECORDClassId, records);
    for (const OM::Object* r : records) {
        const tag_t record = OM_ask_object_tag(r);
        const int type = Ripl_ask_feature_type(record);
        // The body check binds to `ownType` alone; a record of type RIPL_FEATURE_datum_csys is
        // taken whatever its body. With both kinds present, the one earlier in the list wins.
        if ((type == ownType && FREC_ask_body_eid_p(record) == datum) || type == RIPL_FEATURE_datum_csys) return record;
    }
    return NULL_TAG;
}

void CopyLinkedVisibility(tag_t source, tag_t copy) {
    if (RM_is_entity_displayable(copy)) SO_set_visibility_option(copy, SO_ask_visibility_option(source));
}

void DatumProxyObjects(tag_t datum, PROXY_context* context, int* count, PROXY_set*** sets) {
    *count = 0;
    *sets = nullptr;
    if (datum == NULL_TAG) return;
    try {
        // A null context skips this filter and the Accepts test below.
        if (context && !context->WantsProxies(PROXY_QUERY_OWNING_FEATURE)) return;
        const tag_t feature = MODL_ask_feature_of_general_object(datum);
        if (feature == NULL_TAG || (context && !context->Accepts(feature))) return;
        PROXY_set* set = PROXY_setFactory::object();
        if (!set->Add(feature)) {
            // The set is not in the array yet, so it is deleted here, and the outputs stay 0 and
            // null.
            delete set;
            return;
        }
        *sets = static_cast<PROXY_set**>(SM_realloc(*sets, (*count + 1) * sizeof(PROXY_set*)));
        (*sets)[(*count)++] = set;
    } catch (...) {
        // The count rises only once a set is stored, so the loop deletes just the stored ones, and
        // none after an earlier throw.
        for (int i = 0; i < *count; ++i) delete (*sets)[i];
        SM_free(*sets);
        *sets = nullptr;
        *count = 0;
        throw;
    }
}

}  // namespace Orvo::Frames
