// Directions from an object of any kind: each selection function picks the
// "DirectionCollection" creation method that fits the object and calls it
// through the journalled interface, so the journal records it as a script's call
// would. An object that fits none is noted ("Creation of direction type %s is
// not being journaled") and handed to the general implementation directly,
// unjournalled. Each answers the result of the call it makes (an error raised
// by the unjournalled implementation becomes its code).
#pragma once

#include "automation/ja_smart_object_interface.h"
#include "bedrock/om.h"

extern "C" {

// A curve entity as a line, a kernel edge as an edge, a datum axis as a datum
// axis; anything else (a feature record among them) by the linear-object
// implementation.
int JAUTL_DIRECTION_COLLECTION_create_direction_linear_object(tag_t part, tag_t object, int sense,
                                                              JA_SMART_OBJECT_update_option update, tag_t* direction);
// A face as a face, a plane or datum plane as a base plane, a sketch as a
// sketch; anything else by the planar-object implementation.
int JAUTL_DIRECTION_COLLECTION_create_direction_planar_object(tag_t part, tag_t object, int sense,
                                                              JA_SMART_OBJECT_update_option update, tag_t* direction);
// A kernel edge as an edge, a curve entity as a conic; anything else by the
// axis-of-conic implementation.
int JAUTL_DIRECTION_COLLECTION_create_direction_axis_of_conical_obj(tag_t part, tag_t object, int sense,
                                                                    JA_SMART_OBJECT_update_option update,
                                                                    tag_t* direction);
}
