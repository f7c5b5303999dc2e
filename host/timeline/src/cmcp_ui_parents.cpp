// The parents of a definition offered to the host's dialogs.
#include "timeline/cmcp_ui_parents.h"

#include <cstddef>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/rm.h"
#include "timeline/cmcp.h"

void CMCP_ask_so_ui_parents(tag_t parent, tag_t part, bool replaceable, const char* label, bool internal, int row,
                            int column, CMCP_parent_select_c** parents, int* count) {
    if (!parents || !count || *count < 0)
        ERROR_raise(__FILE__, __LINE__, CMCP_ERR_bad_argument, "No list to offer parent %u in", parent);
    // The array grows by one entry per call: with a count of 2, room is made for 3 and the new
    // parent goes to index 2.
    auto* grown = static_cast<CMCP_parent_select_c*>(
        SM_realloc(*parents, static_cast<std::size_t>(*count + 1) * sizeof(CMCP_parent_select_c)));
    *parents = grown;
    // The entry owns a copy of its label, with null stored as an empty string;
    // CMCP_free_ui_parents releases the labels before the array.
    grown[*count] = {parent, part, replaceable, SM_string_copy(label ? label : ""), internal, row, column};
    ++*count;
}

void CMCP_free_ui_parents(CMCP_parent_select_c* parents, int count) {
    for (int i = 0; i < count; ++i) SM_free(parents[i].label);
    SM_free(parents);
}

// The tests stop at the first failure, so the RM queries run only for a nonnull, loaded tag.
bool CMCP_IsValidSoToExposeInUi(tag_t parent) {
    return parent != NULL_TAG && TAG_ask_tag_loaded(parent) && RM_is_entity(parent) && !RM_ask_condemned_state(parent);
}
