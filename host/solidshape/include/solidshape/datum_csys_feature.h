// The parameters of datum features as the datums they made are named by them:
// - a datum coordinate-system feature: whether its coordinate system came into
//   its part from a part module (a module the part takes its geometry from, whose
//   objects are copied into the part), and its three axes (X, Y, Z) and three
//   planes (YZ, XZ, XY) in that order;
// - a datum-on-path feature: its six axes (primary tangent, primary normal,
//   secondary tangent, secondary normal, orienting tangent, orienting normal) and
//   its plane;
// - an intersection-point feature: its four axes (primary tangent, primary normal,
//   secondary tangent, secondary normal).
// A role the feature did not fill holds 0. The makers (the feature families, here
// a test) set the datums; the queries take the feature record.
#pragma once

#include "bedrock/om.h"
#include "timeline/refs.h"

namespace Orvo {

class DATUM_CSYS_PARMS : public FEATURE_PARMS {
public:
    static int& ThisClassId;
    static OM::AttributeId partModuleAttId;
    static OM::AttributeId axesAttId;
    static OM::AttributeId planesAttId;

    // Whether the coordinate system came from a part module.
    bool IsFromPartModule() const { return m_partModule; }
    // Sets the flag (logged for undo by the object manager).
    void SetFromPartModule(bool fromPartModule);

    bool m_partModule;
    tag_t m_axes[3];
    tag_t m_planes[3];

protected:
    friend struct Docu::ClassAccess;
    DATUM_CSYS_PARMS(int classId, void* omData) : FEATURE_PARMS(classId, omData) {}
    ~DATUM_CSYS_PARMS() override = default;
};

// Parameters of datum-on-path and intersection-point features: their axes by role
// (six or four) and, on a path, the plane.
class DATUM_PATH_PARMS : public FEATURE_PARMS {
public:
    static int& ThisClassId;
    static OM::AttributeId axesAttId;
    static OM::AttributeId planeAttId;

    OM::VarArray m_axes;
    tag_t m_plane;

protected:
    friend struct Docu::ClassAccess;
    DATUM_PATH_PARMS(int classId, void* omData) : FEATURE_PARMS(classId, omData) {}
    ~DATUM_PATH_PARMS() override = default;
};

}  // namespace Orvo

extern int DATUM_CSYS_PARMSClassId;
extern int DATUM_PATH_PARMSClassId;

// New datum coordinate-system feature parameters of the part with the flag (and
// no axes or planes yet).
tag_t DATUM_CSYS_PARMS_create(tag_t part, bool fromPartModule);
// Sets the axes and planes of datum coordinate-system parameters, in role order
// (anything but such parameters is left alone).
void DATUM_CSYS_PARMS_set_components(tag_t parms, const tag_t axes[3], const tag_t planes[3]);
// The role of an axis (plane) among those of the datum coordinate-system feature's
// parameters: 0, 1 or 2; -1 for one that is not among them or a feature without
// such parameters.
int DATUM_CSYS_ask_axis_index(tag_t feature, tag_t axis);
int DATUM_CSYS_ask_plane_index(tag_t feature, tag_t plane);

// New parameters of a datum-on-path feature (six axes and a plane) and of an
// intersection-point feature (four axes).
tag_t DOP_PARMS_create(tag_t part, const tag_t axes[6], tag_t plane);
tag_t INTERSECTION_POINT_PARMS_create(tag_t part, const tag_t axes[4]);
// The axes of a datum-on-path feature (six) or an intersection-point feature
// (four) in role order; false, with all 0, for a feature without such parameters.
bool DOP_ask_axes(tag_t feature, tag_t axes[6]);
bool INTERSECTION_POINT_ask_axes(tag_t feature, tag_t axes[4]);
// The plane a datum-on-path feature made; 0 when none.
tag_t DOP_ask_plane(tag_t feature);
