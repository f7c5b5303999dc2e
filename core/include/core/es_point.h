// Entity services of points: the absolute coordinates of a classic point (also of
// an occurrence of it in an assembly), and plain, non-associative point entities
// made in a part. The `_condemn` forms make the new entity condemned (temporary):
// the smart-object creators take such a point and give it a definition, and the
// first successful update makes it alive.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
class RM_entity;
}

// Error of a tag that names no point entity.
inline constexpr int ES_ERR_NOT_A_POINT = 660008;
// Error of an object found where a module of the host that this part does not
// have would answer (a routing object without a routing module).
inline constexpr int ES_ERR_MODULE_NOT_FOUND = 641139;

// Absolute coordinates of a point entity or of an occurrence of one, in the units
// of the part in which the occurrence is seen. Raises 660008 for another entity.
void ES_ask_coordinates_of_point(tag_t point, double coords[3]);
void es0210(const tag_t* point, double coords[3]);

// A new plain point in the part (0 is no part: it is not taken as the work part).
// Coordinates that are not finite raise POINT_ERR_INVALID_INPUT (points/point.h)
// and nothing is made.
void ES_create_point_in_part(tag_t part, const double coords[3], tag_t* point);
// The same, condemned.
void ES_create_point_in_part_condemn(tag_t part, const double coords[3], tag_t* point);
// A condemned point in the work part.
void ES_create_point_condemned(const double coords[3], tag_t* point);
// A point in the work part (es0200 is the same service under its numbered name).
void ES_create_point(const double coords[3], tag_t* point);
void es0200(const double coords[3], tag_t* point);

// Marks an entity condemned: alive cleared, condemned set; logged for undo once
// per undo mark. Shared by every creator of the entity services.
void ES__geom_set_condemned(Orvo::RM_entity* entity);
