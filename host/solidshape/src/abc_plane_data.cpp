// The constraint list of a constraint-defined datum plane.
#include "solidshape/abc_plane_data.h"

#include "bedrock/memory.h"

// Builds and empties a plane's constraint list: a pushed record comes zeroed from
// ABC_init_constraint and belongs to the list, which frees it in ABC_clean_plane_data and can then
// be filled again.
CURVE_ABC_constraint_s* ABC_plane_data_push(CURVE_ABC_plane_data_s* data, int type, tag_t geometry, double value) {
    CURVE_ABC_constraint_s* record = ABC_init_constraint();
    record->type = type;
    record->geometry = geometry;
    record->value = value;
    data->constraints.items.push_back(record);
    return record;
}

void ABC_clean_plane_data(CURVE_ABC_plane_data_s* data) {
    if (data == nullptr) return;
    for (CURVE_ABC_constraint_s* record : data->constraints.items) SM_free(record);
    data->constraints.items.clear();
}
