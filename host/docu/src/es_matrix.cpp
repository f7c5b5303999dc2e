// The orientation-matrix link of entities: reading and setting it, and the rows of
// the matrix. The matrix's six values are its real-data record (which the matrix
// class holds in an attribute); Z is their cross product.
#include "docu/es.h"

#include <algorithm>

#include "bedrock/memory.h"
#include "docu/update.h"
#include "docu_internal.h"

using namespace Orvo;

namespace {

// Checks that the matrix may be linked to the entity: it must have the matrix type, differ from
// the entity and lie in the same part. Any failure raises, so a caller that wants only the checks
// can drop the result.
RM_entity* Matrix(tag_t entity, tag_t matrix) {
    RM_entity* m = Docu::Entity(matrix);
    if (RM_ask_entity_type(matrix) != ES_MATRIX_TYPE)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Entity %u of type %d is not a matrix entity (type %d)",
                    matrix, RM_ask_entity_type(matrix), ES_MATRIX_TYPE);
    if (matrix == entity)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Matrix %u cannot be its own matrix", matrix);
    if (Docu::PartOfObject(m) != Docu::PartOfObject(Docu::Entity(entity)))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Matrix %u lies in another part than entity %u", matrix,
                    entity);
    return m;
}

}  // namespace

tag_t ES_ask_matrix_tag_of_entity(tag_t entity) { return Docu::Entity(entity)->ask_matrix_tag(); }

void ES_ask_matrix_values_of_entity(tag_t entity, double values[9]) {
    if (!values) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No place for the matrix of entity %u", entity);
    tag_t matrix = ES_ask_matrix_tag_of_entity(entity);
    // An entity without a matrix link gets the identity, so callers need no case of their own for
    // it.
    if (matrix == NULL_TAG) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, values);
        return;
    }
    double xy[6];
    rm403(matrix, RM_REAL_DATA_CODE, 1, 6, xy);
    std::copy(xy, xy + 6, values);
    const double* x = xy;
    const double* y = xy + 3;
    // Z = X × Y, with X in xy[0..2] and Y in xy[3..5]. For X = (0,1,0) and Y = (-1,0,0) this gives
    // Z = (0,0,1). Nothing is normalised here, so Z has unit length only if X and Y are
    // perpendicular unit vectors.
    values[6] = x[1] * y[2] - x[2] * y[1];
    values[7] = x[2] * y[0] - x[0] * y[2];
    values[8] = x[0] * y[1] - x[1] * y[0];
}

// `values` is required, `matrix` may be null. The tag is written last, so a raise while reading
// the values leaves it untouched.
void ES__ask_elems_of_matrix(tag_t entity, tag_t* matrix, double values[9]) {
    const tag_t found = ES_ask_matrix_tag_of_entity(entity);
    ES_ask_matrix_values_of_entity(entity, values);
    if (matrix) *matrix = found;
}

// NULL_TAG skips the checks and removes the link. Setting the matrix the entity already has
// returns before the entity is marked modified.
void ES__set_matrix_of_entity(tag_t entity, tag_t matrix, bool markModified) {
    RM_entity* e = Docu::Entity(entity);
    if (matrix != NULL_TAG) (void)Matrix(entity, matrix);
    if (e->ask_matrix_tag() == matrix) return;
    if (markModified) RM_set_modified(e);
    e->set_matrix_tag(matrix);
}

void ES_set_matrix_of_entity(tag_t entity, tag_t matrix) { ES__set_matrix_of_entity(entity, matrix, true); }

void ES_replace_matrix_of_entity(tag_t entity, tag_t matrix) {
    // Read before the new link overwrites it.
    tag_t former = ES_ask_matrix_tag_of_entity(entity);
    ES__set_matrix_of_entity(entity, matrix, true);
    if (former == NULL_TAG || former == matrix) return;
    OM::Object** referrers = nullptr;
    // Counted after the relinking, so that this entity's own former link does not keep the old
    // matrix in use.
    int count = OM_ask_referencing_objects(TAG_ask_pointer_of_tag(former), nullptr, &referrers);
    SM_free(referrers);
    if (count == 0) UPDATE_log_entity_to_delete(former);
}

// ---- Coordinate-system entities -----------------------------------------------------------

const CALLBACK_reason_s ES_csys_create_reason{"ES_csys_create_reason"};
const CALLBACK_reason_s ES_csys_highlight_reason{"ES_csys_highlight_reason"};
const CALLBACK_reason_s ES_csys_unhighlight_reason{"ES_csys_unhighlight_reason"};

void ES_write_width(tag_t entity, int width) {
    RM_display_data_s data{};
    // The record is written back whole, so the other display values must be read first to survive.
    RM_ask_display_data(entity, &data);
    data.width = width;
    RM_set_display_data(entity, &data);
}
