// Distance scalars: the minimum distance between two objects (with its closest
// points), the distance between two points, the local minimum near two points,
// the maximum distance and the distance projected onto a direction. Objects are
// solid entities (bodies, faces, edges), curve entities (lines, arcs, conics,
// B-curves; an axis line measured along its axis) and points, occurrences of
// them and part occurrences (component mode: every solid body of the
// component); each may come with a transform (a frame) that carries it from its
// own part into the scalar's part. The closest points are stored in the
// coordinates of each object's own part.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Creators: a new scalar (dimensionality length) with its definition, updated
// once (the creation update). A creator refuses a null or tombstone object, point
// or direction, and a projection type outside 0 to 3, with
// SCALAR_ERR_INVALID_INPUT, and makes nothing; a creation update that raises
// leaves nothing behind.
tag_t SCALAR_create_minimum_distance(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                     const tag_t transforms[2]);
tag_t SCALAR_create_dist_2_points(tag_t part, SO_update_option_t option, const tag_t points[2]);
tag_t SCALAR_create_local_dist(tag_t part, SO_update_option_t option, const tag_t objects[2], const tag_t transforms[2],
                               const tag_t points[2]);
tag_t SCALAR_create_maximum_distance(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                     const tag_t transforms[2]);
// Projection type 0 projects the minimum distance; 1 to 3 measure the clearance
// along the direction (1), against it (2) or the nearer way (3).
tag_t SCALAR_create_projected_dist(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                   const tag_t transforms[2], tag_t direction, int projectionType);
// The minimum distance between two component sets (instances/cset.h) of an
// assembly, without transforms: NULL_TAG, and nothing made, unless both tags are
// component sets. Its closest points are in the assembly's coordinates. The
// instances that place the sets' components are its parents: whoever moves one
// logs it as changed (UPDATE_log_entity_changed), and the next update brings the
// distance up to date.
tag_t SCALAR_create_dist_comp_sets(tag_t part, SO_update_option_t option, const tag_t sets[2]);

// Queries of the distance definitions and of those derived from them; zeros for a
// scalar without one.
void SCALAR_distance_ask_objects(tag_t scalar, tag_t* object0, tag_t* object1);
void SCALAR_distance_ask_xforms(tag_t scalar, tag_t* xform0, tag_t* xform1);
bool SCALAR_distance_is_approximate(tag_t scalar);
// The stored closest points, each carried from its object's part by the object's
// occurrence and transform into the scalar's part.
void SCALAR_distance_ask_points(tag_t scalar, double point0[3], double point1[3]);
void SCALAR_max_dist_ask_objects(tag_t scalar, tag_t* object0, tag_t* object1);
void SCALAR_max_dist_ask_xforms(tag_t scalar, tag_t* xform0, tag_t* xform1);
int SCALAR_ask_local_dist(tag_t scalar, tag_t objects[2], tag_t transforms[2], tag_t points[2]);
void SCALAR_dist_component_sets_ask_objects(tag_t scalar, tag_t* set0, tag_t* set1);
void SCALAR_dist_component_sets_ask_points(tag_t scalar, double point0[3], double point1[3]);

// Reasons of failed pastes registered by the copies of distance definitions.
inline constexpr int SCALAR_PASTE_FAILED = 671254;
inline constexpr int SCALAR_PASTE_POINT_COPY_FAILED = 674458;
inline constexpr int SCALAR_PASTE_POINT_NOT_COPIED = 674459;
inline constexpr int SCALAR_PASTE_OBJECT_MISSING = 674465;
inline constexpr int SCALAR_PASTE_BASE_COPY_FAILED = 674492;
inline constexpr int SCALAR_PASTE_POINT0_NOT_COPIED = 674460;
inline constexpr int SCALAR_PASTE_POINT_MISSING = 674461;
inline constexpr int SCALAR_PASTE_POINT1_NOT_COPIED = 674462;
inline constexpr int SCALAR_PASTE_DIRECTION_MISSING = 674463;
inline constexpr int SCALAR_PASTE_DIRECTION_NOT_COPIED = 674412;

// New definitions of existing distance scalars of the same kind, with the inputs
// of the kind's creator: the scalar keeps its tag and takes the definition a new
// scalar would get; the former transforms that were made for the measurement
// (condemned) go when the new definition no longer uses them at their place. The
// scalar must have a definition of exactly that kind (660008 otherwise); inputs
// are refused as the creators refuse them, changing nothing.
void SCALAR_distance_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                    const tag_t transforms[2]);
void SCALAR_local_dist_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                      const tag_t transforms[2], const tag_t points[2]);
void SCALAR_max_dist_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                    const tag_t transforms[2]);
void SCALAR_projected_dist_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                          const tag_t transforms[2], tag_t direction, int projectionType);
// Refuses anything but two component sets with SCALAR_ERR_INVALID_INPUT.
void SCALAR_dist_component_sets_set_definition(tag_t scalar, SO_update_option_t option, const tag_t sets[2]);
