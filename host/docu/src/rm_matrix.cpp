// The record-manager part's matrix entities: made from nine values through the
// class mapped to the matrix entity type and the attribute that mirrors the
// real-data record.
#include "docu/es.h"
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
