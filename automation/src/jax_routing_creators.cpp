// The collection methods that make routing-driven objects. The routing
// definitions exist in the older build only (FIGUR_OLDER_BUILD; this file is
// compiled once for each build): there the direction and the point at a route
// position are created directly; the current build asks the routing
// application's module root (docu/routing.h) for them. Without a routing
// application, or when it makes nothing, the methods fail with 3520001 and
// make nothing.
#include "automation/ja_direction_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "bedrock/error.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/routing.h"
#include "docu/so.h"

#ifdef FIGUR_OLDER_BUILD
#include "core/routing_creators.h"
#endif

namespace {

constexpr const char* kCreateDirection = "JAX_DIRECTION_COLLECTION_create_direction";

Orvo::Routing::ModuleRoot& Routing() {
    Orvo::Routing::ModuleRoot* root = Orvo::Part::AskRoutingModuleRoot();
    if (!root) ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "No routing application");
    return *root;
}

// The tag the routing application answers; none is a failure.
tag_t Made(tag_t made, const char* what, tag_t from) {
    if (made == NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "The routing application made no %s from %u", what, from);
    return made;
}

}  // namespace

// Neither build takes the inputs off the delete log or tests them for protection.
int JAX_POINT_COLLECTION_create_stock_offset_point(tag_t object, tag_t basePoint, tag_t offsetDirr,
                                                   const char* offsetExpression,
                                                   JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    *point = NULL_TAG;
    *point = Made(Routing().CreateStockOffsetPoint(PART_ask_rm_part_of_part(object), updateOption, basePoint,
                                                   offsetDirr, offsetExpression),
                  "stock offset point", basePoint);
    return 0;
}

// The port's extracted port first: without one the routing application's status
// is the answer and nothing is made; a status of success with no port is the
// failure of an application that made nothing (3520001).
int JAX_POINT_COLLECTION_create_point_on_port_extract_align(tag_t object, JA_SMART_OBJECT_update_option updateOption,
                                                            tag_t port, tag_t distance, tag_t* point) {
    *point = NULL_TAG;
    JAUTL_UPDATE__ensure_update_protected("JAX_POINT_COLLECTION_create_point_on_port_extract_align");
    Orvo::Routing::ModuleRoot& routing = Routing();
    tag_t extracted = NULL_TAG;
    const int status = routing.FindExtractedPort(port, &extracted);
    if (extracted == NULL_TAG && status != 0) return status;
    Made(extracted, "extracted port", port);
    *point = Made(routing.CreatePointOnExtractedPortAlign(object, updateOption, extracted, distance),
                  "point on the extracted port", port);
    return status;
}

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

// Update protection is asked unconditionally and tried on the port.
int JAX_DIRECTION_COLLECTION_create_direction_from_port_align(tag_t object, tag_t port, int sense,
                                                              JA_SMART_OBJECT_update_option updateOption,
                                                              tag_t* reverseDirection) {
    *reverseDirection = NULL_TAG;
    JAUTL_UPDATE__ensure_update_protected(kCreateDirection);
    JAUTL_SMART_OBJECT_ensure_update_protected(kCreateDirection, 1, &port);
    *reverseDirection = Made(Routing().CreateDirectionFromPortAlign(object, updateOption, port, sense != 0),
                             "direction", port);
    return 0;
}

// Protection is tested on the route position; nothing is taken off the delete log.
int JAX_POINT_COLLECTION_create_point_at_route_position(tag_t object, tag_t routePosition, tag_t xform,
                                                        JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    *point = NULL_TAG;
    JAUTL_SMART_OBJECT_ensure_update_protected("JAX_POINT_COLLECTION_create_point_at_route_position", 1,
                                               &routePosition);
    *point = Made(Routing().CreatePointAtRoutePosition(object, updateOption, routePosition, xform), "point",
                  routePosition);
    return 0;
}

#endif
