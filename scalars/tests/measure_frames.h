// Frames the measurement tests give their scalars: an identity frame of a part,
// and one condemned as a measurement's own frames are.
#pragma once

#include "docu/rm.h"
#include "numera/types.h"
#include "xforms/xform.h"

namespace scalars_test {

inline tag_t IdentityFrame(tag_t part) {
    const Orvo::Math::Point3 o{0, 0, 0};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    return XFORM_create_doubles(part, SO_update_within_modeling, &o, &x, &y, 1.0);
}

inline tag_t CondemnedFrame(tag_t part) {
    const tag_t frame = IdentityFrame(part);
    RM_condemn_entity_quick(frame);
    return frame;
}

}  // namespace scalars_test
