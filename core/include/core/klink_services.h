// What the rule-language links of points and conics ("zw_point", "zw_ellipse",
// "zw_parabola", "zw_hyperbola") need of the families that own those entities:
// the entity made from a link's rule instance and the kind's rule attributes.
// Each family installs its own at start-up; until then such a link makes no
// entity (its create_zw_object raises the base link's 580203) and lists no
// attributes.
#pragma once

namespace Orvo {
class KLINK;
namespace OM {
class Object;
}
}  // namespace Orvo

struct KLINK_family_services_s {
    // The entity of the link's rule instance (raises when the rules give none).
    Orvo::OM::Object* (*create)(Orvo::KLINK* link);
    // The kind's rule attributes, appended as KLINK_ask_attributes appends them.
    void (*attributes)(int* count, int** tokens, int** kinds);
};

// Installs the services of the link class (KLINK_pointClassId, KLINK_ellipseClassId,
// KLINK_parabolaClassId, KLINK_hyperbolaClassId; null: none) and returns the
// previous ones. The services must outlive their installation.
const KLINK_family_services_s* KLINK_set_family_services(int linkClassId, const KLINK_family_services_s* services);
// The services installed for the link class, or null.
const KLINK_family_services_s* KLINK_ask_family_services(int linkClassId);
