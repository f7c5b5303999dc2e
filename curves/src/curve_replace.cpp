// The replacement of every reference to one curve object by another: the top
// objects that refer to the old curve are walked attribute by attribute, into the
// sub-objects they own (single or in lists), and each pointer or tag that holds
// the old curve is set to the new one.
#include <cstdint>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_attribute_list.h"
#include "bedrock/om_class.h"
#include "curves/curve_services.h"
#include "timeline/cm_traverse.h"

namespace {

constexpr const char* kTraceFlag = "CURVE - Replace Curve";

struct Replacement {
    Orvo::OM::Object* oldObject;
    Orvo::OM::Object* newObject;
    tag_t oldTag;
    tag_t newTag;
    bool trace;
};

bool OwnsSubObject(const OM_attribute_entry_s& attribute) {
    return (attribute.flags & Orvo::OM::kAttOwnedSubObject) != 0;
}

// Replaces the old curve in the object and the sub-objects it owns; true when
// something was replaced.
bool ReplaceIn(Orvo::OM::Object* object, const Replacement& r) {
    bool replaced = false;
    CM_traverse_object(
        object,
        [&](Orvo::OM::Object* holder, const OM_attribute_entry_s& a, int index, void* value) {
            if (value == r.oldObject && a.type == Orvo::OM::kTypePointer) {
                if (a.array)
                    OM_set_pointer_elem(holder, a.id, index, r.newObject);
                else
                    OM_set_pointer(holder, a.id, r.newObject);
                replaced = true;
                if (r.trace)
                    RDEBUG_print_message(
                        "  CURVE__replace_pointers: Found match on object %p!  Associativity Replaced...\n", holder);
            } else if (value && OwnsSubObject(a)) {
                if (r.trace)
                    RDEBUG_print_message("  CURVE__replace_pointers: Traversing subobject reference %p...\n", value);
                replaced |= ReplaceIn(static_cast<Orvo::OM::Object*>(value), r);
            } else if (r.trace) {
                RDEBUG_print_message("  CURVE__replace_pointers: Matching reference not found on object %p...\n",
                                     holder);
            }
        },
        [&](Orvo::OM::Object* holder, const OM_attribute_entry_s& a, int index, tag_t value) {
            const tag_t holderTag = OM_ask_object_tag(holder);
            if (value == r.oldTag && value != NULL_TAG) {
                if (a.array)
                    OM_set_tag_elem(holder, a.id, index, r.newTag);
                else
                    OM_set_tag(holder, a.id, r.newTag);
                replaced = true;
                if (r.trace)
                    RDEBUG_print_message(
                        "  CURVE__replace_pointers: Found match on object %u!  Associativity Replaced...\n", holderTag);
            } else if (Orvo::OM::Object* sub = value != NULL_TAG && OwnsSubObject(a) ? TAG_ask_pointer_of_tag(value)
                                                                                     : nullptr) {
                if (r.trace)
                    RDEBUG_print_message("  CURVE__replace_tag: Traversing subobject reference %u...\n", value);
                replaced |= ReplaceIn(sub, r);
            } else if (r.trace) {
                RDEBUG_print_message("  CURVE__replace_tag: Matching reference not found on object %u...\n", holderTag);
            }
        });
    // The walk hands over single sub-objects only: the elements of lists of owned
    // sub-objects (a definition's constraints, say) are walked into here.
    for (const OM_attribute_entry_s& a : OM_ask_attributes_of_object(object)) {
        if (a.type != Orvo::OM::kTypeSubObject || !a.array || !OwnsSubObject(a)) continue;
        for (int i = 0; i < a.count; ++i) {
            auto* sub = static_cast<Orvo::OM::Object*>(OM_ask_pointer_elem(object, a.id, i));
            if (!sub) continue;
            if (r.trace) RDEBUG_print_message("  CURVE__replace_pointers: Traversing subobject reference %p...\n", sub);
            replaced |= ReplaceIn(sub, r);
        }
    }
    return replaced;
}

}  // namespace

void CURVE_replace_curve_with_curve(tag_t oldCurve, tag_t newCurve) {
    Orvo::OM::Object* oldObject = TAG_ask_pointer_of_tag(oldCurve);
    if (!oldObject) return;
    const Replacement r{oldObject, TAG_ask_pointer_of_tag(newCurve), oldCurve, newCurve,
                        MACH__checking_level > 0 && RDEBUG_ask_flag(kTraceFlag) != 0};
    std::vector<Orvo::OM::Object*> referrers;
    OM_ask_referencing_top_objects(oldObject, Orvo::OM::ObjectClassId, referrers);
    for (Orvo::OM::Object* referrer : referrers) {
        if (!ReplaceIn(referrer, r) && MACH__checking_level > 0)
            ERROR_internal(__FILE__, __LINE__, "Unable to find referencing attribute for CURVE object replacement!!");
    }
}
