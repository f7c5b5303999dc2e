// Defining objects of a plane method into the constraint-manager record.
#include "solidshape/constr_plane_geometry.h"

#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "solidshape/constr_plane_methods.h"

namespace {

int GeometryCode(tag_t object) {
    CONSTR_MNGMT_geometry_s geometry;
    if (!CONSTR_MNGMT_ask_geometry(object, &geometry)) return CONSTR_GEOM_OTHER;
    switch (geometry.kind) {
    case CONSTR_GEOMETRY_POINT: return CONSTR_GEOM_POINT;
    case CONSTR_GEOMETRY_LINE: return CONSTR_GEOM_LINE;
    case CONSTR_GEOMETRY_PLANE: return CONSTR_GEOM_PLANE;
    case CONSTR_GEOMETRY_DIRECTION: return CONSTR_GEOM_DIRECTION;
    default: return CONSTR_GEOM_OTHER;
    }
}

}  // namespace

void CONSTR_MNGMT_plane_set_geometry(CONSTR_MNGMT_data_t* data, int count, const tag_t* objects) {
    if (count < 0 || count > CONSTR_MNGMT_MAX_CONSTRAINTS || (count > 0 && !objects)) {
        RDEBUG_REFUSAL(__func__, "%d objects (at most %d)", count, CONSTR_MNGMT_MAX_CONSTRAINTS);
        ERROR_raise(__FILE__, __LINE__, CONSTR_ERR_BAD_RECORD, "A plane takes at most %d defining objects, not %d",
                    CONSTR_MNGMT_MAX_CONSTRAINTS, count);
    }
    for (int i = 0; i < CONSTR_MNGMT_MAX_CONSTRAINTS; ++i) {
        CONSTR_MNGMT_constraint_t& entry = data->constraints[i];
        if (i >= count) {
            std::memset(&entry, 0, sizeof entry);
            std::strcpy(entry.exp_name, "0.0");
            continue;
        }
        if (i >= data->num_constraints) {
            std::memset(&entry, 0, sizeof entry);
            std::strcpy(entry.exp_name, "0.0");
            entry.kind = CONSTR_KIND_THROUGH;
        }
        entry.geom = objects[i];
        entry.geom_code = GeometryCode(objects[i]);
    }
    // A new entry is classified by the record's method: its kind in the method's
    // set that fits the geometry (a plane at a distance from a plane holds a
    // distance constraint, not a "through" one).
    int codes[CONSTR_MNGMT_MAX_CONSTRAINTS] = {};
    for (int i = 0; i < count; ++i) codes[i] = data->constraints[i].geom_code;
    for (int i = data->num_constraints; i < count; ++i) {
        const int kind = CONSTR_MNGMT_classify_constraint(data->method_type, i, count, codes);
        if (kind >= 0) data->constraints[i].kind = kind;
    }
    data->num_constraints = count;
    data->num_geoms = count;
}
