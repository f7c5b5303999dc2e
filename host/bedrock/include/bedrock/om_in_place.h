// In-place access of generated accessors: an attribute's field in the object is
// the object manager's storage, which a generated getter may read directly (and a
// setter of a plain value write, after logging the object for undo) instead of
// going through the checked calls of om.h.
#pragma once

#include "bedrock/debug.h"
#include "bedrock/om_class.h"

namespace Orvo::OM {

// Whether a generated accessor may read or write its own field in place: no
// checking level asks for the object manager's checks on every access, and the
// object is not deleted (kept for undo), which the checked calls refuse.
inline bool InPlaceAccess(const Object* object) noexcept {
    return MACH__checking_level == 0 && (object->GetOmFlags() & kOmFlagDeleted) == 0;
}

}  // namespace Orvo::OM
