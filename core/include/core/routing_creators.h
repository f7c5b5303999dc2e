// The routing creators of the older build that the automation collections call
// (defined in legacy/, present in `figur_legacy` only; legacy/routing_definitions.h
// describes them and the rest of the routing definitions).
#pragma once

#include "bedrock/om_class.h"
#include "docu/so.h"

// A direction along the port's alignment vector at the port's position,
// reversed with `flip`.
tag_t DIRR_create_from_port_align(tag_t part, SO_update_option_t option, tag_t port, bool flip);
// A point at the route position, mapped through the frame when one is given.
tag_t POINT_create_at_route_pos(tag_t part, SO_update_option_t option, tag_t route, tag_t xform);
