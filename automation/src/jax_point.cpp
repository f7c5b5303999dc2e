// "Point": a point entity's coordinates, the fixed-parameter flag of a point on a
// curve and its reference flag.
#include "automation/ja_point.h"
#include "automation/ja_protocol.h"
#include "bedrock/error.h"
#include "core/es_apattr.h"
#include "core/es_point.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "planar/cs2.h"
#include "points/POINT.h"
#include "points/point.h"

int JAX_POINT_get_coordinates(tag_t object, Orvo::Math::Point3* coordinates) {
    ES_ask_coordinates_of_point(object, coordinates->data());
    return 0;
}

// A direct write: the coordinate system of the point is made active first, in
// every case. An occurrence is refused (its prototype is shared), and so are
// coordinates that are no numbers. A smart point stays where its definition puts
// it, without error (unlike the other direct writes, which refuse a smart
// object): the call answers 0 and logs nothing.
int JAX_POINT_set_coordinates(tag_t object, const Orvo::Math::Point3* coordinates) {
    CS2_activate_cs_of_object(object);
    if (OCC_is_occurrence(object)) return JA_ERR_OCCURRENCE;
    POINT_check_coordinates(coordinates->data());
    if (SO_is_so(object)) return 0;
    POINT_set_coordinates(object, *coordinates);
    UPDATE_log_entity_changed(object);
    return 0;
}

int JAX_POINT_set_point_on_curve_t_parameter_fixed(tag_t object, bool isFixed) {
    if (!SO_is_so(object)) return JA_ERR_NOT_ON_CURVE;
    Orvo::SO_parms* parms = SO_ask_parms(object);
    if (!parms || !Orvo::OM::IsSubClass(parms->GetClassId(), Orvo::POINT_on_curve_parmsClassId))
        return JA_ERR_NOT_ON_CURVE;
    static_cast<Orvo::POINT_on_curve_parms*>(parms)->set_fixed_t(isFixed);
    UPDATE_log_entity_changed(object);
    return 0;
}

int JAX_POINT_get_is_reference(tag_t object, bool* isref) {
    const tag_t prototype = JA__prototype_of(object);
    *isref = ES_read_bit_state_of_APATTRecord(prototype, ES_APATTR_REFERENCE_BIT);
    return 0;
}
