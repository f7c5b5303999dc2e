// Marks of the host's scratch memory: a caller sets a mark before work that leaves
// scratch blocks about and releases to it afterwards. Blocks handed out here are
// owned by their callers (freed with SM_free), so releasing to a mark frees
// nothing in this host; it ends the mark and every mark set after it.
#pragma once

// Sets a mark; returns its identifier (the depth of marks once set, from 1).
int SM_set_mark();
// Ends the mark and the marks set after it; an unknown mark changes nothing.
void SM_release_to_mark(int mark);
// How many marks are set.
int SM_ask_mark_depth();
