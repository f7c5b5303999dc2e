// The parents of a definition that a user may pick in the host's dialogs: the
// records a definition offers them as, and the test of which parents may be
// shown at all.
#pragma once

#include "bedrock/om.h"

// One offered parent: the parent, its part, whether it may be replaced, the
// dialog's label for it (owned by the list), whether it is an internal smart
// object, and the dialog's two position hints (-1: none).
struct CMCP_parent_select_c {
    tag_t parent;
    tag_t part;
    bool replaceable;
    char* label;
    bool internal;
    int row;
    int column;
};

// Appends one record for `parent` to the list (*parents, *count), growing it in
// host memory; the label is copied. Null outputs or a negative count are refused
// with CMCP_ERR_bad_argument, leaving the list as it was.
void CMCP_ask_so_ui_parents(tag_t parent, tag_t part, bool replaceable, const char* label, bool internal, int row,
                            int column, CMCP_parent_select_c** parents, int* count);
// Frees a list made by CMCP_ask_so_ui_parents, labels included.
void CMCP_free_ui_parents(CMCP_parent_select_c* parents, int count);
// Whether a parent may be shown in a dialog: a live entity of a loaded part, not
// condemned.
bool CMCP_IsValidSoToExposeInUi(tag_t parent);
