// Temporary undo marks of interactive edits: a mark set for one edit step, and
// the way back to it.
#pragma once

#include "bedrock/om.h"

// One logged edit step: its undo mark and the curves it touched.
struct CM_temp_undo_s {
    int mark;
    int count;
    tag_t* curves;
};

// Sets an invisible undo mark of the name; *mark receives it (0 on failure).
// Returns 0 or the undo marks' error code.
int CMERR_set_temp_undo_mark(int* mark, const char* name);
// Takes the model back to the step's mark (the mark stays). Returns 0 or the
// undo marks' error code (nothing changes then).
int cmtemp(const CM_temp_undo_s* record);
