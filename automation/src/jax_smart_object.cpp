// "SmartObject": what automation does with any smart object. Every call acts on
// the prototype of an occurrence.
#include "automation/ja_protocol.h"
#include "automation/ja_smart_object.h"
#include "docu/jautl.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "scriptor/call.h"
#include "xforms/xform.h"

namespace {

// The journal language under which setting the visibility of an entity that is
// not displayed changes nothing.
constexpr int kLanguageWithoutHiddenEntities = 4;

}  // namespace

// The option number is cast straight across, and creators such as those for scalars and frames
// cast it back the same way, so both enumerations must keep equal values.
int JAX_SMART_OBJECT_get_update(tag_t object, JA_SMART_OBJECT_update_option* option) {
    *option = static_cast<JA_SMART_OBJECT_update_option>(SO_ask_update_option(XFORM_ask_prototype_of_object(object)));
    return 0;
}

int JAX_SMART_OBJECT_remove_parameters(tag_t object) {
    const tag_t prototype = XFORM_ask_prototype_of_object(object);
    // An object without a definition is left as it is and the call still answers 0, so the code
    // does not tell whether anything was removed.
    if (SO_is_so(prototype)) SO_delete_parms(prototype);
    return 0;
}

int JAX_SMART_OBJECT_replace_parameters(tag_t object, tag_t otherSo) {
    // Both tags are mapped, so two occurrences of one prototype arrive here as the same tag twice.
    SO_replace_parms(XFORM_ask_prototype_of_object(object), XFORM_ask_prototype_of_object(otherSo));
    return 0;
}

int JAX_SMART_OBJECT_evaluate(tag_t object) {
    // Comes ahead of the evaluation, and names this method rather than the object.
    JAUTL_UPDATE__ensure_update_protected("JAX_SMART_OBJECT_evaluate");
    SO_evaluate(XFORM_ask_prototype_of_object(object));
    return 0;
}

int JAX_SMART_OBJECT_get_visibility(tag_t object, JA_SMART_OBJECT_visibility_option* visibility) {
    *visibility = static_cast<JA_SMART_OBJECT_visibility_option>(
        SO_ask_visibility_option(XFORM_ask_prototype_of_object(object)));
    return 0;
}

int JAX_SMART_OBJECT_set_visibility(tag_t object, JA_SMART_OBJECT_visibility_option visibility) {
    JAUTL_UPDATE__ensure_update_protected("JAX_SMART_OBJECT_set_visibility");
    const tag_t prototype = XFORM_ask_prototype_of_object(object);
    // Displayability is tested on the prototype, not the occurrence passed in. A prototype that is
    // not displayable is skipped under language 4, still answering 0, but written under language
    // 3, say.
    if (RM_is_entity_displayable(prototype) || SCRIPTOR_ask_automation_language() != kLanguageWithoutHiddenEntities)
        SO_set_visibility_option(prototype, visibility);
    return 0;
}
