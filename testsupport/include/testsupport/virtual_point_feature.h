// A feature whose parameter object gives a virtual point, for section
// centre-of-gravity points: the position and whether it supports the point live
// with the test (static), and `FaceOfFeature` hands out a face made by a feature
// whose parameter object is of a given class (this one, or another to refuse).
#pragma once

#include "bedrock/om.h"
#include "docu/om_table.h"
#include "points/virtual_point_support.h"
#include "testsupport/curves.h"
#include "timeline/refs.h"

namespace testsupport {

class VirtualPointFeature : public Orvo::FEATURE_PARMS, public Orvo::Geom::IVirtualPointSupport {
public:
    static int& ThisClassId;
    static inline int classId = 0;
    static inline Orvo::Math::Point3 position{0, 0, 0};
    static inline bool supported = true;

    Orvo::Math::Point3 GetVirtualPointCoordinates() override { return position; }
    bool CanSupportVirtualPoint() override { return supported; }

    // Registers the class once per process.
    static void Register() {
        static Orvo::OM::ClassRegistrant registrant(
            "Test::VirtualPointFeature", 0, nullptr, &classId, 1, 0, 0, nullptr, "Orvo::FEATURE_PARMS",
            "Test::VirtualPoint", 0, nullptr, 1, Orvo::Docu::ClassAccess::Create<VirtualPointFeature>,
            Orvo::Docu::ClassAccess::Size<VirtualPointFeature>, nullptr, nullptr);
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    VirtualPointFeature(int id, void* omData) : FEATURE_PARMS(id, omData) {}
};
inline int& VirtualPointFeature::ThisClassId = VirtualPointFeature::classId;

// A quarter-cylinder face of a new feature whose parameter object is of the class.
inline tag_t FaceOfFeature(tag_t part, int parmsClass) {
    const tag_t face = QuarterCylinderFace(part);
    const tag_t record = FREC_create(part, 10);
    FREC_set_parms(record, FEATURE_PARMS_create(part, parmsClass));
    FREF_create(face, record);
    return face;
}

}  // namespace testsupport
