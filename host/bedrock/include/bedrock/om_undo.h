// Undo marks of the object manager. While a mark is set, the first write to an
// object records its attribute values (OM__log, object flag 0x4), creations and
// deletions are recorded too, and rolling back to the mark restores them all.
#pragma once

#include <cstdint>

#include "bedrock/om.h"

using OM_undo_mark_t = std::uint32_t;

// Sets a new mark and returns it; marks nest.
OM_undo_mark_t OM_set_undo_mark();
// Undoes everything since the mark was set: attribute values (arrays, strings,
// sub-objects, references, optional attributes) come back, objects created since
// are deleted and objects deleted since revive with their tags. The mark and every
// later mark are removed.
void OM_rollback_to_mark(OM_undo_mark_t mark);
// Forgets the mark (and later ones): what they recorded joins the earlier mark,
// or is dropped when there is none, so the changes become permanent.
void OM_discard_undo_mark(OM_undo_mark_t mark);
// The innermost mark, 0 when none is set.
OM_undo_mark_t OM_ask_current_undo_mark();
int OM_ask_undo_mark_count();

// State kept outside the object manager that must go back with the objects (the
// update engine's log) follows the marks through a client: it is told after a
// mark was set (`count`: the marks now set), after the marks from `index` on
// (0 the outermost) were rolled back, and after they were discarded (folded into
// mark index - 1, or dropped when index is 0). A client registers once; the
// functions must not throw.
struct OM_undo_client_s {
    void (*mark_set)(int count);
    void (*rolled_back)(int index);
    void (*discarded)(int index);
};
void OM_add_undo_client(const OM_undo_client_s* client);
