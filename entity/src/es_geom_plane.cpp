// Plane services of the entity layer: classic planes made from an origin and a
// matrix, and the data of planes and datum planes through occurrences.
#include "core/es_plane.h"

#include <algorithm>

#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_matrix.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "frames/PLANE.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"

void ES_create_plane(const double origin[3], const double matrix[9], tag_t* plane) {
    if (!Orvo::Math::AllFinite(origin, 3))
        ERROR_raise(__FILE__, __LINE__, PLANE_ERR_INVALID_INPUT, "Plane origin (%g, %g, %g) is not finite", origin[0],
                    origin[1], origin[2]);
    const tag_t part = CONTEXT_ask_work_part();
    tag_t axes = NULL_TAG;
    ES_create_matrix_in_part(part, matrix, ES_MATRIX_NEW, &axes);
    Orvo::OM::Object* object = Orvo::OM::ObjectFactory::CreateObject(Orvo::PLANEClassId, 1, nullptr);
    const tag_t made = RM_init_entity(object, part);
    const RM_display_data_s display{0, 0, 0, 0};
    RM_set_display_data(made, &display);
    ES__set_matrix_of_entity(made, axes, false);
    const double data[6] = {origin[0], origin[1], origin[2], matrix[6], matrix[7], matrix[8]};
    rm203(made, RM_REAL_DATA_CODE, 6, data);
    *plane = made;
}

void ES_ask_plane_data(tag_t plane, double data[6]) {
    const bool occurrence = OCC_is_entity_occurrence(plane);
    const tag_t prototype = occurrence ? OCC_ask_prototype_of_occ(plane) : plane;
    const int type = RM_ask_entity_type(prototype);
    double read[6];
    if (type == ES_PLANE_TYPE) {
        rm403(prototype, RM_REAL_DATA_CODE, 1, 6, read);
    } else if (type == DPLANE_TYPE) {
        // A datum plane's record starts with its point and normal, as a plane's
        // does (DPLANE_ask_point and DPLANE_ask_direction read them one by one);
        // the stored normal is made unit as DPLANE_ask_direction makes it.
        rm403(prototype, RM_REAL_DATA_CODE, 1, 6, read);
        double length = 0.0;
        VEC3_unitize(read + 3, Orvo::Numera::kZeroVectorTolerance, &length, read + 3);
    } else {
        ERROR_internal(__FILE__, __LINE__, "Invalid object of type %u passed to ES_ask_plane_data ",
                       static_cast<unsigned>(type));
    }
    if (occurrence) {
        const double units = OCC_ask_units_scale(plane);
        const double scaled[3] = {read[0] * units, read[1] * units, read[2] * units};
        OCC_transform_point(scaled, plane, data);
        OCC_transform_direction(read + 3, plane, data + 3);
        return;
    }
    std::copy(read, read + 6, data);
}
