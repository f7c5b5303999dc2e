// The undo stack of interactive curve edits: each edit step sets a temporary
// undo mark named "Edit Curve" and logs the curves it touched; undo takes the
// model back one step and redraws those curves and their dimensions; the marks
// can be dropped in bulk when the edit ends.
//
// The state is one per process and unguarded (all calls come on the host's
// thread). Steps logged after one mark share it: the first undo of them takes
// the model back to it and deletes it, so a later step whose mark no longer
// exists (or that was logged before any mark, mark 0) is dropped by its undo
// without undoing anything. After the model went back, curves that no longer
// exist are not redrawn.
#pragma once

#include "bedrock/om_class.h"

inline constexpr const char* CURVE_EDIT_MARK_NAME = "Edit Curve";
// A memory failure of curve_edit_log: the whole stack is freed first.
inline constexpr int CURVE_EDIT_ERR_MEMORY = 903;

// Sets the temporary mark of the next step and remembers it.
void curve_edit_mark();
// Logs a step: the current mark and a copy of the count curves. A negative count
// or null curves with a positive count are refused (LEGACY_ERR_INVALID_INPUT),
// nothing logged.
void curve_edit_log(int* count, unsigned* curves);
// Undoes the last logged step (see above).
void curve_edit_undo();
// The number of logged steps.
int curve_edit_count();
// Deletes the undo marks back to the current mark; the current mark becomes 0.
void curve_edit_delete_mark();
// Keeps the first n steps. n equal to the count (above 0): the marks back to the
// last step's mark are deleted and that step dropped; n below the count: each
// dropped step, from the last, deletes the marks back to its mark when that
// mark still exists; n above the count: nothing.
void curve_edit_remove_undo_marks(int n);
// Forgets every step and the current mark; no undo mark is deleted.
void curve_edit_undo_reset();
