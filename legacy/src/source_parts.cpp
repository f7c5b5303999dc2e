/*
 * Maps a source tag to its owning part, requests a full load, and folds both ways of failing into
 * one assertion.
 */
#include "source_parts.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "instances/occ.h"

namespace legacy {

void LoadPartOfSourceFully(tag_t source) {
    if (source == NULL_TAG) return;
    tag_t part = PART_ask_part_of_object(OCC_ask_prototype_of_occ(source));
    // The null test comes first, so no load is requested for NULL_TAG.
    const bool failed = part == NULL_TAG || PART_ensure_parts_fully_loaded(1, &part) != 0;
    if (MACH__checking_level > 0 && failed) ERROR_assertion_failed(__FILE__, __LINE__, "!load_status.failed");
}

}  // namespace legacy
