// Whether a definition's interpart parents must be loaded for it to update. A
// creator whose object may update without the parts of its interpart parents
// loaded says so on the definition (SetIpParentCMLoadRequired with false);
// planning an interpart update then asks for none of those parts to be loaded
// for it while it is out of date. Kept as a bit of the definition's status word
// (SO_parms::AskStatusWord), so it is logged for undo and saved with the part; a
// definition starts with it clear (its parents required), as do definitions of
// files written before it existed.
#pragma once

#include "docu/so.h"

// The status-word bit: the interpart parents need not be loaded.
inline constexpr int SO_PARMS_STATUS_IP_PARENT_LOAD_NOT_REQUIRED = 0x10000;

// SO_parms::SetIpParentCMLoadRequired of the definition base and its query, for
// every definition class.
inline void SetIpParentCMLoadRequired(Orvo::SO_parms* parms, bool required) {
    parms->SetStatusBits(SO_PARMS_STATUS_IP_PARENT_LOAD_NOT_REQUIRED, !required);
}
inline bool IsIpParentCMLoadRequired(const Orvo::SO_parms* parms) {
    return !parms->IsStatusSet(SO_PARMS_STATUS_IP_PARENT_LOAD_NOT_REQUIRED);
}
