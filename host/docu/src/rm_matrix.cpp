// The record-manager part's matrix entities: made from nine values through the
// class mapped to the matrix entity type and the attribute that mirrors the
// real-data record.
#include "bedrock/om_describe.h"
#include "docu_internal.h"

using namespace Orvo;

namespace {

// The attribute of the class (or a superclass) that mirrors the classic record
// `code` with at least `count` doubles; a null identifier when none does.
OM::AttributeId MirroringAttribute(int classId, unsigned code, unsigned count)
{
    for (int c = classId; c > 0; c = OM_ask_superclass(c)) {
        const int n = OM_ask_class_attribute_count(c);
        for (int i = 0; i < n; ++i) {
            const OM::AttributeId id = OM_ask_class_attribute(c, i);
            OM_attribute_info_s info{};
            if (OM_ask_attribute_info(id, &info) && info.legacyFieldCode == code &&
                info.type == OM::kTypeDouble && info.elementCount >= count)
                return id;
        }
    }
    return OM::AttributeId{};
}

}  // namespace

tag_t RM_part_create_matrix(tag_t rmPart, const double matrix[9])
{
    (void)Docu::Part(rmPart);
    const int classId = RM_ask_class_of_type(RM_MATRIX_TYPE, 0);
    if (classId == 0)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No class is mapped to matrix entities (type %d)",
                    RM_MATRIX_TYPE);
    const OM::AttributeId rows = MirroringAttribute(classId, RM_REAL_DATA_CODE, 6);
    if (rows.IsNull())
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Class %s keeps no matrix rows",
                    OM_ask_class_name(classId));
    OM::Object* object = OM_create_object(classId);
    const tag_t tag = RM_init_entity_with_subtype(object, rmPart, 0);
    OM_set_reals(object, rows, 0, 6, matrix);
    return tag;
}

void RM_part_forget_matrix(tag_t rmPart, tag_t matrix)
{
    if (RM_ask_rm_part_of_entity(matrix) != rmPart)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Matrix %u is not an entity of part %u", matrix,
                    rmPart);
}

bool RM_entity_chain_is_unloaded(tag_t part, int)
{
    (void)Docu::Part(part);
    return false;
}
