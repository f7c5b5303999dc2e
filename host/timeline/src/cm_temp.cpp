// Temporary undo marks over the named undo marks.
#include "timeline/cm_temp.h"

#include "bodydata/undo.h"

int CMERR_set_temp_undo_mark(int* mark, const char* name) {
    UNDO_ZW_mark_id_t id = 0;
    const int error = UNDO_ZW_set_mark(UNDO_ZW_invisible, name, &id);
    // The id is stored even when setting the mark failed; unless the call wrote one, the caller
    // gets 0 along with the error.
    if (mark) *mark = static_cast<int>(id);
    return error;
}

int cmtemp(const CM_temp_undo_s* record) {
    if (!record) return UNDO_ZW_ERROR_bad_argument;
    return UNDO_ZW_undo_to_mark(static_cast<UNDO_ZW_mark_id_t>(record->mark), nullptr);
}
