// Links made for extracted objects.
#include "xforms/extract_utils.h"

#include "bedrock/debug.h"
#include "core/extract_source.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform_extract.h"
#include "xforms/xform_pilo.h"

tag_t EXTRACT_UTILS_UI_EXTRACT_create_xform(tag_t source, SO_update_option_t option, tag_t* linked, bool force,
                                            int /*mode*/) {
    // Starts as the source, so a callee that leaves the output alone still yields a usable link
    // object. The same fallback applies when it comes back null.
    tag_t prototype = source;
    const tag_t xform = XFORM_create_extract_xform(source, option, &prototype, force);
    if (linked) *linked = prototype != NULL_TAG ? prototype : source;
    return xform;
}

namespace {

tag_t PartOfPrototype(tag_t object) {
    return PART_ask_part_of_object(OCC_ask_prototype_of_occ(object));
}

}  // namespace

tag_t EXTRACT_UTILS_CreateXformForRiplLinkCopy(tag_t original, tag_t xform, tag_t uiParent, tag_t copy,
                                               const std::vector<tag_t>& copiedParents) {
    constexpr const char* kWhere = "EXTRACT_UTILS_CreateXformForRiplLinkCopy";
    // Only the first copied parent decides which frame is made; further parents are ignored.
    const tag_t parent = copiedParents.empty() ? NULL_TAG : copiedParents.front();
    if (copy == NULL_TAG || parent == NULL_TAG || !TAG_ask_tag_loaded(parent))
        return RDEBUG_REFUSE(NULL_TAG, kWhere, "copy %u of %u: no loaded copied parent", copy, original);
    const tag_t part = PART_ask_part_of_object(copy);
    if (OCC_is_occurrence(parent)) {
        // An occurrence as parent gets a new context, leading from the root occurrence of the
        // copy's part to that parent.
        const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(part));
        return XFORM_assy_context_parms_create(root, parent, SO_update_within_modeling);
    }
    if (PART_ask_part_of_object(parent) == part) return NULL_TAG;  // read in place
    // The existing frame can be reused as a copy only if it already lives in the copy's part and
    // the original parent's prototype comes from the part that holds the new parent. The load test
    // must precede PartOfPrototype, which queries the parent.
    if (XFORM_is_smart_assy_context_xform(xform) && PART_ask_part_of_object(xform) == part &&
        TAG_ask_tag_loaded(uiParent) && PartOfPrototype(uiParent) == PART_ask_part_of_object(parent))
        return XFORM_copy_assy_context_xform(xform, SO_update_within_modeling);
    return RDEBUG_REFUSE(NULL_TAG, kWhere, "copy %u of %u: no context carries parent %u into part %u", copy, original,
                         parent, part);
}

tag_t EXTRACT_UTILS_CreatePiloXform(tag_t part) {
    return XFORM_create_identity_pilo_xform(part, SO_update_within_modeling);
}
