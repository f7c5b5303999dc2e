// The host's named undo marks, over the object manager's undo marks
// (bedrock/om_undo.h). A mark records every change made to the objects of the
// session after it was set; undoing to it takes them all back.
//
// Marks nest like the object manager's: deleting a mark, or undoing to it, also
// ends the marks set after it. A mark survives an undo to it (the work after it
// can be undone again) until it is deleted; deleting it keeps the changes, which
// then belong to the mark before it, if any.
#pragma once

#include <cstdint>

using UNDO_ZW_mark_id_t = std::uint32_t;

// Visibility of a mark: visible marks are the ones a user can undo to.
enum UNDO_ZW_mark_visibility_t { UNDO_ZW_invisible = 0, UNDO_ZW_visible = 1 };

// Error codes of the undo marks.
enum : int {
    UNDO_ZW_ERROR_none = 0,
    UNDO_ZW_ERROR_bad_argument = 2600001,   // null output or name, unknown visibility
    UNDO_ZW_ERROR_no_mark = 2600002,        // the mark does not exist (never set, deleted or ended)
    UNDO_ZW_ERROR_name_mismatch = 2600003,  // the name given is not the mark's
};

// Sets a mark of that visibility and name; *mark receives it. Returns 0 or an error code.
int UNDO_ZW_set_mark(UNDO_ZW_mark_visibility_t visibility, const char* name, UNDO_ZW_mark_id_t* mark);
// Undoes every change made since the mark was set; later marks end, the mark stays.
// A name, when given, must be the mark's. Returns 0 or an error code.
int UNDO_ZW_undo_to_mark(UNDO_ZW_mark_id_t mark, const char* name);
// Deletes the mark (and the marks set after it), keeping the changes. A name, when
// given, must be the mark's. Returns 0 or an error code.
int UNDO_ZW_delete_mark(UNDO_ZW_mark_id_t mark, const char* name);
// Deletes the undo marks back to the mark: the marks set after it and the mark
// itself, keeping the changes (as UNDO_ZW_delete_mark). Returns 0 or an error code.
int UNDO_ZW_delete_to_mark(UNDO_ZW_mark_id_t mark, const char* name);
// 1 when the mark exists (set, and neither deleted nor ended), else 0.
int UNDO_ZW_ask_mark_exist(UNDO_ZW_mark_id_t mark);
