// The parameters class of datum coordinate-system features (schema
// Orvo::SOLIDSHAPE).
#include "solidshape/datum_csys_feature.h"

#include "docu/om_table.h"

int DATUM_CSYS_PARMSClassId = 0;

namespace Orvo {

int& DATUM_CSYS_PARMS::ThisClassId = DATUM_CSYS_PARMSClassId;
OM::AttributeId DATUM_CSYS_PARMS::partModuleAttId;

void DATUM_CSYS_PARMS::SetFromPartModule(bool fromPartModule) { OM_set_logical(this, partModuleAttId, fromPartModule); }

}  // namespace Orvo

namespace {

namespace OM = Orvo::OM;

const char* const kSchemaNames[] = {"SOLIDSHAPE", "Orvo::SOLIDSHAPE"};

OM::ClassAttributeStruct g_atts[] = {
    Orvo::Docu::AttributeEntry(&DATUM_CSYS_PARMSClassId, &Orvo::DATUM_CSYS_PARMS::partModuleAttId, "part_module", 401,
                               OM_FIELD_OFFSET(Orvo::DATUM_CSYS_PARMS, m_partModule), OM::kTypeLogical),
};

OM::ClassRegistrant g_datumCsys("Orvo::DATUM_CSYS_PARMS", 0, nullptr, &DATUM_CSYS_PARMSClassId, 400, 0, 1, g_atts,
                                "Orvo::FEATURE_PARMS", "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                                Orvo::Docu::ClassAccess::Create<Orvo::DATUM_CSYS_PARMS>,
                                Orvo::Docu::ClassAccess::Size<Orvo::DATUM_CSYS_PARMS>, nullptr, nullptr);

}  // namespace

tag_t DATUM_CSYS_PARMS_create(tag_t part, bool fromPartModule) {
    const tag_t parms = FEATURE_PARMS_create(part, DATUM_CSYS_PARMSClassId);
    static_cast<Orvo::DATUM_CSYS_PARMS*>(TAG_ask_pointer_of_tag(parms))->SetFromPartModule(fromPartModule);
    return parms;
}
