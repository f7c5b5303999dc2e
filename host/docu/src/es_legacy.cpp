// Numbered entity queries of the older interface.
#include "docu/es_legacy.h"

#include "docu_internal.h"

namespace {

// The solid entity type (kernel bodies, faces and edges).
constexpr int kSolidType = 70;

}  // namespace

int es0002(const tag_t* entity) { return RM_ask_entity_subtype(*entity); }

int es0013(const tag_t* entity) {
    return entity && RM_is_entity(*entity) && RM_ask_entity_type(*entity) == kSolidType ? 1 : 0;
}

void es0044(const tag_t* source, const tag_t* copy) {
    RM_display_data_s display{};
    RM_ask_display_data(*source, &display);
    const int layer = RM_ask_layer(*source);
    RM_set_display_data(*copy, &display);
    RM_set_layer(*copy, layer);
}
