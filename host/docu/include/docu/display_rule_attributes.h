// The display attributes of drawn entities in the rule language: the entity's
// colour and layer, which the base operations of RM_displayable_entity
// (ask_kbe_attributes, ask_kbe_attribute_value, set_kbe_attribute_value) list,
// read and write after a family's own attributes. The rule-language library, which
// owns tokens and values, installs them when it is loaded; without it an entity
// has none.
#pragma once

#include "bedrock/om_class.h"

namespace Orvo::IM {
class InstanceValue;
}

// `list` appends as KLINK_ask_attributes does; `ask` and `set` answer 0, an error
// code (a value that is no whole number in the attribute's range is refused,
// changing nothing), or DOCU_ERR_KBE_ATTRIBUTE for a token that names no display
// attribute.
struct RM_display_rule_attributes_s {
    void (*list)(int* count, int** tokens, int** kinds);
    int (*ask)(tag_t entity, int token, Orvo::IM::InstanceValue* value);
    int (*set)(tag_t entity, int token, Orvo::IM::InstanceValue* value);
};
void RM_set_display_rule_attributes(const RM_display_rule_attributes_s* attributes);
