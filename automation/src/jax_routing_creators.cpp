// The two collection methods that make routing-driven objects. The routing
// definitions exist in the older build only (FIGUR_OLDER_BUILD; this file is
// compiled once for each build): there the methods create them directly; the
// current build has no routing definitions and answers as it always has.
#include "automation/ja_direction_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "docu/jautl.h"
#include "docu/so.h"

#ifdef FIGUR_OLDER_BUILD
#include "core/routing_creators.h"
#endif

namespace {

constexpr const char* kCreateDirection = "JAX_DIRECTION_COLLECTION_create_direction";

}  // namespace

#ifdef FIGUR_OLDER_BUILD

// Any sense but Forward (0) reverses the port's alignment.
int JAX_DIRECTION_COLLECTION_create_direction_from_port_align(tag_t object, tag_t port, int sense,
                                                              JA_SMART_OBJECT_update_option updateOption,
                                                              tag_t* reverseDirection) {
    *reverseDirection = NULL_TAG;
    JAUTL_UPDATE__ensure_update_protected(kCreateDirection);
    *reverseDirection = DIRR_create_from_port_align(object, static_cast<SO_update_option_t>(updateOption), port,
                                                    sense != 0);
    return 0;
}

int JAX_POINT_COLLECTION_create_point_at_route_position(tag_t object, tag_t routePosition, tag_t xform,
                                                        JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    *point = NULL_TAG;
    *point = POINT_create_at_route_pos(object, static_cast<SO_update_option_t>(updateOption), routePosition, xform);
    return 0;
}

#else

int JAX_DIRECTION_COLLECTION_create_direction_from_port_align(tag_t, tag_t, int, JA_SMART_OBJECT_update_option,
                                                              tag_t* reverseDirection) {
    *reverseDirection = NULL_TAG;
    JA__raise_creator_waits(kCreateDirection, "the routing application's port-align direction");
}

int JAX_POINT_COLLECTION_create_point_at_route_position(tag_t, tag_t routePosition, tag_t,
                                                        JA_SMART_OBJECT_update_option, tag_t*) {
    JA__raise_not_available(routePosition);
}

#endif
