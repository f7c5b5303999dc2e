// Links made for extracted objects.
#include "xforms/extract_utils.h"

#include "xforms/assy_context_xform.h"

tag_t EXTRACT_UTILS_UI_EXTRACT_create_xform(tag_t source, SO_update_option_t option, tag_t* linked, bool force,
                                            int /*mode*/) {
    tag_t prototype = source;
    const tag_t xform = XFORM_create_extract_xform(source, option, &prototype, force);
    if (linked) *linked = prototype != NULL_TAG ? prototype : source;
    return xform;
}
