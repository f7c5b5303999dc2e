// Changes that happen whole or not at all: a body run under an undo mark of the
// object manager keeps its changes when it returns and has them rolled back when
// it raises (the error goes on), so a failing creator leaves nothing behind.
#pragma once

#include <type_traits>

#include "bedrock/om_undo.h"

namespace Orvo::Core {

template <class Body>
auto RunUndoable(Body&& body) -> decltype(body()) {
    const OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            OM_discard_undo_mark(mark);
        } else {
            auto result = body();
            OM_discard_undo_mark(mark);
            return result;
        }
    } catch (...) {
        OM_rollback_to_mark(mark);
        throw;
    }
}

// The same for a body that answers a result code: its changes are kept when it
// answers 0 and rolled back when it answers another code or raises, so a call
// that fails leaves nothing of its own.
template <class Body>
int RunUndoableCode(Body&& body) {
    const OM_undo_mark_t mark = OM_set_undo_mark();
    int code = 0;
    try {
        code = body();
    } catch (...) {
        OM_rollback_to_mark(mark);
        throw;
    }
    if (code != 0)
        OM_rollback_to_mark(mark);
    else
        OM_discard_undo_mark(mark);
    return code;
}

}  // namespace Orvo::Core
