// The two lightweight-occurrence entity classes and their creator.
#include "instances/light_weight_occ.h"

#include "docu/om_table.h"
#include "occ_internal.h"

using namespace Orvo;
using Orvo::Docu::ClassAccess;

namespace {
// Registers two entity classes, ordinary and shadow, that share a base class, a schema and a
// schema version, and creates objects of either. Each registrant gets the address of a class id
// variable, ThisClassId is a reference to that variable, and the creator reads it to pick the
// class.
int g_lightWeightOccClassId = 0;
int g_shadowLightWeightOccClassId = 0;

namespace OMn = Orvo::OM;
using Instances::kSchema;
using Instances::kSchemaNames;
using Instances::kSchemaVersion;

OMn::ClassRegistrant g_lightWeightRegistrant("Orvo::OCC_light_weight_occ", 0, nullptr, &g_lightWeightOccClassId, 500, 0,
                                             0, nullptr, "Orvo::RM_displayable_entity", kSchema, 2, kSchemaNames,
                                             kSchemaVersion, ClassAccess::Create<OCC_light_weight_occ>,
                                             ClassAccess::Size<OCC_light_weight_occ>, nullptr, nullptr);
OMn::ClassRegistrant g_shadowRegistrant("Orvo::OCC_shadow_light_weight_occ", 0, nullptr, &g_shadowLightWeightOccClassId,
                                        600, 0, 0, nullptr, "Orvo::RM_displayable_entity", kSchema, 2, kSchemaNames,
                                        kSchemaVersion, ClassAccess::Create<OCC_shadow_light_weight_occ>,
                                        ClassAccess::Size<OCC_shadow_light_weight_occ>, nullptr, nullptr);
}  // namespace

namespace Orvo {
int& OCC_light_weight_occ::ThisClassId = g_lightWeightOccClassId;
int& OCC_shadow_light_weight_occ::ThisClassId = g_shadowLightWeightOccClassId;
}  // namespace Orvo

tag_t OCC_create_light_weight_occ(tag_t part, bool shadow) {
    // The ids start at 0 and can change through the address given to the registrants, so they are
    // read at each call and not copied earlier.
    const int classId = shadow ? OCC_shadow_light_weight_occ::ThisClassId : OCC_light_weight_occ::ThisClassId;
    return RM_init_entity(OM_create_object(classId), part);
}
