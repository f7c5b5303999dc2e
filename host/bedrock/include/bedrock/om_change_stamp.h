// Whether any object can have changed since an earlier moment: a stamp that
// stays the same only while nothing the object manager keeps has changed. Kept
// by indexes computed from objects (the checksum index of a part), which are
// made again when the stamp moves.
#pragma once

#include <cstdint>

namespace Orvo::OM {

// The stamp moves whenever an object is logged for undo or written while no
// undo mark is set (the writers call OM__log first), made, deleted, linked into
// or out of a group, loaded or restored by an undo, and whenever an undo mark is
// set, discarded or rolled back. An object already logged in the current undo
// mark is written again without being logged anew: while the current mark holds
// any entry, no stamp can vouch for the objects, and the answer is 0 at every ask
// ("unknown", never equal to a stamp kept).
std::uint64_t OM_ask_change_stamp();

}  // namespace Orvo::OM

using Orvo::OM::OM_ask_change_stamp;
