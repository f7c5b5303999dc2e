// Datum axes and datum planes as entities: their update, journal names and user
// attribute source (see the header).
#include "datum_entity.h"

#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_refcache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "scriptor/naming.h"
#include "timeline/frec.h"

namespace Orvo::Frames {

namespace {

// A reference id of the datum, or null when none can be made: a datum that
// nothing can find again has none.
OM::ReferenceId* ReferenceIdOf(const SO* datum) {
    try {
        return OM::ReferenceId::CreateFromObject(const_cast<SO*>(datum));
    } catch (const Error::Severe& error) {
        if (ERROR_should_be_reraised(error.Code())) throw;
        return nullptr;
    }
}

}  // namespace

SO_update_status_t UpdateDatum(SO* datum, const char* className, SO_update_mode_t mode) {
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("Attr_Update") == 1)
        RDEBUG_print_message("\nAttr_Update: %s::update %d (&%p)\n", className, datum->ask_tag(),
                             static_cast<void*>(datum));
    datum->CacheUserAttributes(nullptr, true, false);
    return datum->SO::update(mode);
}

OM::MethodicObject* DatumSidContext(const SO* datum) {
    const tag_t self = datum->ask_tag();
    const tag_t part = PART_ask_part_of_object(self);
    if (OM::ReferenceId* id = ReferenceIdOf(datum)) {
        OM_delete_object(id);
        return static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(part));
    }
    if (MODL_ask_feature_of_rm_entity(self) != NULL_TAG) return SCRIPTOR_create_naming_context(part, ".Datums");
    return datum->RM_entity::ask_sid_context();
}

char* DatumSid(const SO* datum) {
    OM::ReferenceId* id = ReferenceIdOf(datum);
    if (!id) return datum->RM_entity::GetSid();
    const std::string text = id->GetText();
    OM_delete_object(id);
    return SM_string_copy(text.c_str());
}

OM::Object* DatumUserAttributeSource(const SO* datum) {
    const SO_parms* parms = datum->GetParms();
    return parms ? parms->GetUserAttributeSource() : nullptr;
}

}  // namespace Orvo::Frames
