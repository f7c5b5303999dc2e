// The frame of a plane, datum plane or any entity with an orientation matrix, from
// its matrix entity and its real-data record.
#include "docutools/plane_frame.h"

#include <algorithm>

#include "bedrock/debug.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "instances/occ.h"

namespace {

// The entity a tag stands for (the prototype of an occurrence); 0 for a tag that
// names no live entity.
tag_t EntityOf(tag_t object, bool* occurrence) {
    *occurrence = object != NULL_TAG && OCC_is_entity_occurrence(object);
    const tag_t entity = *occurrence ? OCC_ask_prototype_of_occ(object) : object;
    return entity != NULL_TAG && RM_is_entity(entity) ? entity : NULL_TAG;
}

// The prototype's rows and origin as the object sees them.
void Place(tag_t object, bool occurrence, const double rows[9], const double point[3], double matrix[9],
           double origin[3]) {
    if (!occurrence) {
        std::copy(rows, rows + 9, matrix);
        std::copy(point, point + 3, origin);
        return;
    }
    const double units = OCC_ask_units_scale(object);
    const double scaled[3] = {point[0] * units, point[1] * units, point[2] * units};
    OCC_transform_point(scaled, object, origin);
    for (int row = 0; row < 3; ++row) OCC_transform_direction(rows + 3 * row, object, matrix + 3 * row);
}

}  // namespace

int v6071(tag_t plane, double matrix[9], double origin[3]) {
    bool occurrence = false;
    const tag_t prototype = EntityOf(plane, &occurrence);
    const int type = prototype != NULL_TAG ? RM_ask_entity_type(prototype) : 0;
    if (type != PX_PLANE_TYPE && type != PX_DATUM_PLANE_TYPE)
        return RDEBUG_REFUSE(PX_PLANE_FRAME_NOT_PLANE, "v6071", "object %u is not a plane", plane);
    double rows[9], point[3];
    ES_ask_matrix_values_of_entity(prototype, rows);
    rm403(prototype, RM_REAL_DATA_CODE, 1, 3, point);
    Place(plane, occurrence, rows, point, matrix, origin);
    return 0;
}

int v6047(tag_t object, double matrix[9], double origin[3]) {
    bool occurrence = false;
    const tag_t prototype = EntityOf(object, &occurrence);
    if (prototype == NULL_TAG || ES_ask_matrix_tag_of_entity(prototype) == NULL_TAG)
        return RDEBUG_REFUSE(PX_OBJECT_FRAME_NONE, "v6047", "object %u keeps no orientation matrix", object);
    double rows[9], point[3] = {0.0, 0.0, 0.0};
    ES_ask_matrix_values_of_entity(prototype, rows);
    if (RM_ask_entity_type(prototype) == PX_CSYS_TYPE) rm403(prototype, RM_REAL_DATA_CODE, 1, 3, point);
    Place(object, occurrence, rows, point, matrix, origin);
    return 0;
}
