// The record-manager part's matrix entities: made from nine values through the
// class mapped to the matrix entity type and the attribute that mirrors the
// real-data record; and the part's work coordinate system, whose orientation is
// one of them.
#include <algorithm>
#include <cmath>

#include "bedrock/memory.h"
#include "docu/es.h"
#include "docu/update.h"
#include "docu_internal.h"

using namespace Orvo;

tag_t RM_part_create_matrix(tag_t rmPart, const double matrix[9]) {
    (void)Docu::Part(rmPart);
    const int classId = RM_ask_class_of_type(ES_MATRIX_TYPE, 0);
    if (classId == 0)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No class is mapped to matrix entities (type %d)",
                    ES_MATRIX_TYPE);
    const OM::AttributeId rows = OM_ask_attribute_of_legacy_field(classId, RM_REAL_DATA_CODE);
    if (rows.IsNull() || OM_ask_attribute_type(rows) != OM::kTypeDouble)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Class %s keeps no matrix rows",
                    OM_ask_class_name(classId));
    OM::Object* object = OM_create_object(classId);
    const tag_t tag = RM_init_entity_with_subtype(object, rmPart, 0);
    // A matrix is never drawn or picked on its own: it is not alive.
    Docu::ChangeStatus(static_cast<RM_entity*>(object), 0, RM_STATUS_ALIVE);
    OM_set_reals(object, rows, 0, 6, matrix);
    return tag;
}

void RM_part_forget_matrix(tag_t rmPart, tag_t matrix) {
    if (RM_ask_rm_part_of_entity(matrix) != rmPart)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Matrix %u is not an entity of part %u", matrix, rmPart);
}

bool RM_entity_chain_is_unloaded(tag_t part, int) {
    (void)Docu::Part(part);
    return false;
}

// ---- The part's work coordinate system ---------------------------------------------------

namespace {

// The live matrix entity of the part that `matrix` names, or null.
RM_entity* MatrixOfPart(tag_t part, tag_t matrix) {
    RM_entity* entity = Docu::EntityOrNull(matrix);
    if (!entity || entity->m_type != ES_MATRIX_TYPE || Docu::PartOfObject(entity) != part) return nullptr;
    return entity;
}

}  // namespace

tag_t PART_ask_wcs_matrix_if_any(tag_t part) {
    const PART_part* object = Docu::Part(part);
    return MatrixOfPart(part, object->m_wcsMatrix) ? object->m_wcsMatrix : NULL_TAG;
}

tag_t PART_ask_wcs_matrix(tag_t part) {
    PART_part* object = Docu::Part(part);
    if (MatrixOfPart(part, object->m_wcsMatrix)) return object->m_wcsMatrix;
    if (RM_ask_class_of_type(ES_MATRIX_TYPE, 0) == 0) return NULL_TAG;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag_t matrix = RM_part_create_matrix(part, identity);
    OM_set_tag(object, PART_part::wcsMatrixAttId, matrix);
    return matrix;
}

void PART_ask_wcs_origin(tag_t part, double origin[3]) {
    const PART_part* object = Docu::Part(part);
    std::copy(object->m_wcsOrigin, object->m_wcsOrigin + 3, origin);
}

void PART_set_wcs(tag_t part, const double origin[3], tag_t matrix) {
    PART_part* object = Docu::Part(part);
    if (!origin || !std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT,
                    "The work coordinate system of part %u needs a finite origin", part);
    if (!MatrixOfPart(part, matrix))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Tag %u is not a matrix entity of part %u", matrix,
                    part);
    const tag_t former = object->m_wcsMatrix;
    OM_set_reals(object, PART_part::wcsOriginAttId, 0, 3, origin);
    if (former == matrix) return;
    OM_set_tag(object, PART_part::wcsMatrixAttId, matrix);
    // A matrix made for the work coordinate system goes when nothing refers to it any more.
    if (OM::Object* old = MatrixOfPart(part, former)) {
        OM::Object** referrers = nullptr;
        const int count = OM_ask_referencing_objects(old, nullptr, &referrers);
        SM_free(referrers);
        if (count == 0) UPDATE_log_entity_to_delete(former);
    }
}
