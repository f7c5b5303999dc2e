// The parameters of datum coordinate-system features: whether the feature's
// coordinate system came into its part from a part module (a module the part
// takes its geometry from, whose objects are copied into the part).
#pragma once

#include "bedrock/om.h"
#include "timeline/refs.h"

namespace Orvo {

class DATUM_CSYS_PARMS : public FEATURE_PARMS {
public:
    static int& ThisClassId;
    static OM::AttributeId partModuleAttId;

    // Whether the coordinate system came from a part module.
    bool IsFromPartModule() const { return m_partModule; }
    // Sets the flag (logged for undo by the object manager).
    void SetFromPartModule(bool fromPartModule);

    bool m_partModule;

protected:
    friend struct Docu::ClassAccess;
    DATUM_CSYS_PARMS(int classId, void* omData) : FEATURE_PARMS(classId, omData) {}
    ~DATUM_CSYS_PARMS() override = default;
};

}  // namespace Orvo

extern int DATUM_CSYS_PARMSClassId;

// New datum coordinate-system feature parameters of the part with the flag.
tag_t DATUM_CSYS_PARMS_create(tag_t part, bool fromPartModule);
