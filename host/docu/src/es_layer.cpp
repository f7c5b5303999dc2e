// Layers of entities for the entity services, over the record manager, and the
// corners of a box by index.
#include "docu/es_layer.h"

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/rm.h"

void ES_ask_entity_layer(tag_t entity, int* layer) {
    if (!layer) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "ES_ask_entity_layer: no output");
    *layer = RM_ask_layer(entity);
}

void ES_set_layer(tag_t entity, int layer) { RM_set_layer(entity, layer); }

void BOX3_get_corner_pt3(const double box[6], int index, double corner[3]) {
    if (!box || !corner || index < 0 || index > 7)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "BOX3_get_corner_pt3: no box or output, or corner %d",
                    index);
    corner[0] = (index & 1) ? box[1] : box[0];
    corner[1] = (index & 2) ? box[3] : box[2];
    corner[2] = (index & 4) ? box[5] : box[4];
}
