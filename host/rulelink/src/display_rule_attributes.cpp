// The display attributes every drawn entity has in the rule language: "Color"
// and "Layer", whole numbers read from and written to the entity's display data
// and layer. Installed for the record manager's displayable entity when this
// library is loaded.
#include <climits>
#include <cmath>

#include "display_rule_attributes.h"

#include "bedrock/om.h"
#include "docu/display_rule_attributes.h"
#include "docu/errors.h"
#include "docu/rm.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"

using namespace Orvo;

namespace {

int g_colorToken = 0;
int g_layerToken = 0;

double NumberOf(const IM::InstanceValue* value) {
    return static_cast<const IM::NumberInstanceValue*>(value)->GetValue();
}

// The value as a whole number from `low` to `high`; false for anything else.
bool WholeNumberIn(const IM::InstanceValue* value, int low, int high, int* number) {
    const double v = NumberOf(value);
    if (!std::isfinite(v) || v != std::floor(v) || v < low || v > high) return false;
    *number = static_cast<int>(v);
    return true;
}

int ReadColor(OM::Object* entity, IM::InstanceValue* value) {
    RM_display_data_s data{};
    RM_ask_display_data(OM_ask_object_tag(entity), &data);
    static_cast<IM::NumberInstanceValue*>(value)->SetValue(data.color);
    return 0;
}

int WriteColor(OM::Object* entity, IM::InstanceValue* value) {
    int color = 0;
    if (!WholeNumberIn(value, 0, INT_MAX, &color)) return DOCU_ERR_BAD_ARGUMENT;
    const tag_t tag = OM_ask_object_tag(entity);
    RM_display_data_s data{};
    RM_ask_display_data(tag, &data);
    data.color = color;
    RM_set_display_data(tag, &data);
    return 0;
}

int ReadLayer(OM::Object* entity, IM::InstanceValue* value) {
    static_cast<IM::NumberInstanceValue*>(value)->SetValue(RM_ask_layer(OM_ask_object_tag(entity)));
    return 0;
}

// The rule language places entities on the user's layers only, never on the
// hidden one.
int WriteLayer(OM::Object* entity, IM::InstanceValue* value) {
    int layer = 0;
    if (!WholeNumberIn(value, 1, RM_HIDDEN_LAYER - 1, &layer)) return DOCU_ERR_BAD_ARGUMENT;
    RM_set_layer(OM_ask_object_tag(entity), layer);
    return 0;
}

KLINK_attribute_s g_rows[] = {
    {"Color", &g_colorToken, IM::kKindNumber, &ReadColor, &WriteColor},
    {"Layer", &g_layerToken, IM::kKindNumber, &ReadLayer, &WriteLayer},
};
KLINK_class_t g_table{0, 2, g_rows};

void List(int* count, int** tokens, int** kinds) { KLINK_ask_attributes(&g_table, count, tokens, kinds); }

int Access(tag_t entity, int token, IM::InstanceValue* value, bool write) {
    bool handled = false;
    OM::Object* object = TAG_ask_pointer_of_tag(entity);
    const int result = write ? KLINK_set_attribute_value(&g_table, object, token, value, &handled)
                             : KLINK_ask_attribute_value(&g_table, object, token, value, &handled);
    return handled || result != 0 ? result : DOCU_ERR_KBE_ATTRIBUTE;
}

int Ask(tag_t entity, int token, IM::InstanceValue* value) { return Access(entity, token, value, false); }
int Set(tag_t entity, int token, IM::InstanceValue* value) { return Access(entity, token, value, true); }

const RM_display_rule_attributes_s kDisplayAttributes{&List, &Ask, &Set};

}  // namespace

void KLINK_install_display_attributes() { RM_set_display_rule_attributes(&kDisplayAttributes); }
