// Points, directions and scalars that follow the routing application's objects
// (piping/route_objects.h): a direction along a port's alignment or rotation
// vector or at a segment end; a point at a route position, at a segment end, on
// a port's alignment line or offset from a point by a routing expression; a
// scalar equal to a port's extension length.
//
// Evaluations start from the stored values: a definition without its routing
// object keeps them and succeeds. A routing object of the wrong class raises an
// internal error naming its class. A query the routing application refuses, a
// zero direction or an offset string that does not evaluate keep the stored
// values and fail the evaluation (status 1).
//
// Directions are unitised with the length tolerance. A port-rotate direction
// whose port has no rotation vector keeps a non-zero stored direction as it is,
// `flip` or not (the flip applies to a direction taken from the port or derived
// from its alignment); a zero stored direction is derived: Z x A, or X x A when
// A is parallel to Z.
//
// A route-offset point whose position did not change (squared move at most
// ROUTE_OFFSET_UNCHANGED_SQUARED) logs its children of entity type
// ROUTE_PORT_ENTITY_TYPE that lie in other parts and are no stock ports for the
// routing application's post-update; a moved point logs none.
#pragma once

#include "bedrock/om_class.h"
#include "core/routing_creators.h"
#include "docu/so.h"

// A creation whose first update fails is taken back and raises this.
inline constexpr int LEGACY_ERR_ROUTING_FAILED = 2700007;

inline constexpr int ROUTE_PORT_ENTITY_TYPE = 221;
inline constexpr double ROUTE_OFFSET_UNCHANGED_SQUARED = 1e-20;
// A homogeneous weight closer to 0 than this is moved out to it, keeping its sign
// (0 counts as positive), before the division.
inline constexpr double ROUTE_MIN_HOMOGENEOUS_WEIGHT = 1e-19;

// Creators: the new object's tag. Each refuses (LEGACY_ERR_ROUTING_FAILED,
// nothing made) when the class did not register, the first update fails or a
// segment end is one no short holds (as set_seg_end refuses it, unchanged), and
// a routing object of the wrong class raises the evaluation's internal error;
// nothing is made then either. DIRR_create_from_port_align and
// POINT_create_at_route_pos are declared in core/routing_creators.h.
tag_t DIRR_create_from_port_rotate(tag_t part, SO_update_option_t option, tag_t port, bool flip);
tag_t DIRR_create_from_segment_end(tag_t part, SO_update_option_t option, tag_t segment, int end, bool flip);
tag_t POINT_create_at_segment_end(tag_t part, SO_update_option_t option, tag_t segment, int end);
// Stores the port's prototype; a port that is not exactly a ROUTE_port raises
// the internal error "... is not of class ROUTE_port_c" before anything is made.
tag_t POINT_create_on_port_align(tag_t part, SO_update_option_t option, tag_t port, tag_t distance);
// A part tag of 0: the work part. A null text counts as empty.
tag_t POINT_create_route_offset(tag_t part, SO_update_option_t option, tag_t origin, tag_t vector, const char* text);
// A part tag of 0: the work part. A null port gives the null tag and makes nothing. The
// update runs "within modeling".
tag_t SCALAR_create_port_extension(tag_t part, tag_t port, tag_t frame, bool back_extension);

// The route-offset point's data. Each takes the point's tag; a point whose
// definition is no route offset raises LEGACY_ERR_ROUTING_FAILED. The setters
// log the point for update.
bool POINT_is_route_offset(tag_t point);
// *text: a copy (SM_free), null for none.
void POINT_route_offset_ask_data(tag_t point, tag_t* origin, tag_t* vector, char** text);
void POINT_route_offset_set_data(tag_t point, tag_t origin, tag_t vector, const char* text);
void POINT_route_offset_ask_max_path_stock_dia_val(tag_t point, double* value);
// A value that is not finite is refused (LEGACY_ERR_ROUTING_FAILED, unchanged).
void POINT_route_offset_set_max_path_stock_dia_val(tag_t point, double value);
bool POINT_route_offset_is_max_stock_dia_referenced(tag_t point);
