// Virtual points: features whose parameter object can give a point that has no
// geometry of its own (the centre of gravity of a section) implement
// Orvo::Geom::IVirtualPointSupport; the section centre-of-gravity point
// (Orvo::POINT_SectionCenterGravity, "points/POINT.h") finds the feature behind a
// face and asks it for the point's coordinates.
#pragma once

#include "automation/ja_smart_object_interface.h"
#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

// The error of the section centre-of-gravity creator.
inline constexpr int POINT_ERR_SECTION_CG = 670054;

namespace Orvo::Geom {

// Implemented by feature parameter objects (FEATURE_PARMS); the point code reaches
// them by a run-time cast. The bodies here are abstract: each raises 580203.
class IVirtualPointSupport {
public:
    virtual tag_t CreateVirtualPoint(unsigned int part, JA_SMART_OBJECT_update_option option);
    // The point's current position.
    virtual Math::Point3 GetVirtualPointCoordinates();
    // Whether this feature can give a virtual point.
    virtual bool CanSupportVirtualPoint();
    virtual ~IVirtualPointSupport() = default;
};

}  // namespace Orvo::Geom

// A new section centre-of-gravity point of the feature that owns `face`, with
// display marker 58. Raises 670054 "face tag is %u (NULL TAG)" for face 0 and
// "Face must belong to a rigid local feature" when the feature's parameter
// object gives no virtual point; a face that belongs to no feature makes nothing
// and answers 0.
tag_t POINT_create_on_section_cg(tag_t part, SO_update_option_t option, tag_t face);
