// The frame of a plane entity from its matrix entity and its real-data record.
#include "docutools/plane_frame.h"

#include <algorithm>

#include "bedrock/debug.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "instances/occ.h"

int v6071(tag_t plane, double matrix[9], double origin[3]) {
    const bool occurrence = plane != NULL_TAG && OCC_is_entity_occurrence(plane);
    const tag_t prototype = occurrence ? OCC_ask_prototype_of_occ(plane) : plane;
    if (prototype == NULL_TAG || !RM_is_entity(prototype) || RM_ask_entity_type(prototype) != PX_PLANE_TYPE)
        return RDEBUG_REFUSE(PX_PLANE_FRAME_NOT_PLANE, "v6071", "object %u is not a plane", plane);
    double rows[9], point[3];
    ES_ask_matrix_values_of_entity(prototype, rows);
    rm403(prototype, RM_REAL_DATA_CODE, 1, 3, point);
    if (!occurrence) {
        std::copy(rows, rows + 9, matrix);
        std::copy(point, point + 3, origin);
        return 0;
    }
    const double units = OCC_ask_units_scale(plane);
    const double scaled[3] = {point[0] * units, point[1] * units, point[2] * units};
    OCC_transform_point(scaled, plane, origin);
    for (int row = 0; row < 3; ++row) OCC_transform_direction(rows + 3 * row, plane, matrix + 3 * row);
    return 0;
}
