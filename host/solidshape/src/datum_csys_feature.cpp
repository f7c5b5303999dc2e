// The parameters classes of datum features (schema Orvo::SOLIDSHAPE).
#include "solidshape/datum_csys_feature.h"

#include <algorithm>

#include "bedrock/om_cast.h"
#include "docu/om_table.h"

// Defines and registers two parameters classes for datum features and the functions that create
// and query them. The coordinate system class holds three axes and three planes at fixed indexes,
// and a datum is identified by the index where its tag is found. The path class holds a list of
// axes of varying length and an optional plane, and serves both the DOP and the intersection point
// functions. Queries start from the feature, go to its parameters and answer -1, false or NULL_TAG
// when these are not of the expected class.
int DATUM_CSYS_PARMSClassId = 0;
int DATUM_PATH_PARMSClassId = 0;

namespace Orvo {

// A reference to the global id, so it shows the registered value even though it is bound before
// registration.
int& DATUM_CSYS_PARMS::ThisClassId = DATUM_CSYS_PARMSClassId;
OM::AttributeId DATUM_CSYS_PARMS::partModuleAttId;
OM::AttributeId DATUM_CSYS_PARMS::axesAttId;
OM::AttributeId DATUM_CSYS_PARMS::planesAttId;

int& DATUM_PATH_PARMS::ThisClassId = DATUM_PATH_PARMSClassId;
OM::AttributeId DATUM_PATH_PARMS::axesAttId;
OM::AttributeId DATUM_PATH_PARMS::planeAttId;

// Set through the attribute id, like the other attributes here, and not by assigning the member.
void DATUM_CSYS_PARMS::SetFromPartModule(bool fromPartModule) { OM_set_logical(this, partModuleAttId, fromPartModule); }

}  // namespace Orvo

namespace {

namespace OM = Orvo::OM;
using Orvo::DATUM_CSYS_PARMS;
using Orvo::DATUM_PATH_PARMS;
using Orvo::Docu::AttributeEntry;

const char* const kSchemaNames[] = {"SOLIDSHAPE", "Orvo::SOLIDSHAPE"};

// Axes and planes are arrays of fixed length 3, the bound used by the loops and index queries
// below. The table has to stay above its registrant, as statics are initialised in the order
// written.
OM::ClassAttributeStruct g_atts[] = {
    AttributeEntry(&DATUM_CSYS_PARMSClassId, &DATUM_CSYS_PARMS::partModuleAttId, "part_module", 401,
                   OM_FIELD_OFFSET(DATUM_CSYS_PARMS, m_partModule), OM::kTypeLogical),
    AttributeEntry(&DATUM_CSYS_PARMSClassId, &DATUM_CSYS_PARMS::axesAttId, "axes", 402,
                   OM_FIELD_OFFSET(DATUM_CSYS_PARMS, m_axes), OM::kTypeTag, OM::kAttReference, 3),
    AttributeEntry(&DATUM_CSYS_PARMSClassId, &DATUM_CSYS_PARMS::planesAttId, "planes", 403,
                   OM_FIELD_OFFSET(DATUM_CSYS_PARMS, m_planes), OM::kTypeTag, OM::kAttReference, 3),
};

// The axes have no fixed length in the class; each object gets its own when it is created.
OM::ClassAttributeStruct g_pathAtts[] = {
    AttributeEntry(&DATUM_PATH_PARMSClassId, &DATUM_PATH_PARMS::axesAttId, "axes", 501,
                   OM_FIELD_OFFSET(DATUM_PATH_PARMS, m_axes), OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference,
                   OM::kVariableLength),
    AttributeEntry(&DATUM_PATH_PARMSClassId, &DATUM_PATH_PARMS::planeAttId, "plane", 502,
                   OM_FIELD_OFFSET(DATUM_PATH_PARMS, m_plane), OM::kTypeTag, OM::kAttReference),
};

OM::ClassRegistrant g_datumCsys("Orvo::DATUM_CSYS_PARMS", 0, nullptr, &DATUM_CSYS_PARMSClassId, 400, 0, 3, g_atts,
                                "Orvo::FEATURE_PARMS", "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                                Orvo::Docu::ClassAccess::Create<DATUM_CSYS_PARMS>,
                                Orvo::Docu::ClassAccess::Size<DATUM_CSYS_PARMS>, nullptr, nullptr);
OM::ClassRegistrant g_datumPath("Orvo::DATUM_PATH_PARMS", 0, nullptr, &DATUM_PATH_PARMSClassId, 500, 0, 2, g_pathAtts,
                                "Orvo::FEATURE_PARMS", "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                                Orvo::Docu::ClassAccess::Create<DATUM_PATH_PARMS>,
                                Orvo::Docu::ClassAccess::Size<DATUM_PATH_PARMS>, nullptr, nullptr);

// Null for a null feature, and for a feature whose parameters are not loaded or belong to another
// class.
template <class Parms>
const Parms* ParmsOfFeature(tag_t feature) {
    return feature ? OM::TagIfLoadedOfClass<Parms>(FREC_ask_parms(feature)) : nullptr;
}

// The role of `datum` among `count` elements of a tag attribute; -1 when not there.
int RoleOf(const OM::Object* parms, const OM::AttributeId& attribute, int count, tag_t datum) {
    // NULL_TAG is turned away first, because it would otherwise match an element that holds no
    // datum and return that as a role.
    if (!parms || datum == NULL_TAG) return -1;
    // With elements 41, 42 and 43, asking for 43 gives 2 and asking for 50 gives -1. A tag stored
    // twice answers with its lower index.
    for (int i = 0; i < count; ++i)
        if (OM_ask_tag_elem(parms, attribute, i) == datum) return i;
    return -1;
}

// Shared by the two kinds of path parameters, which differ only in the number of axes and in
// whether a plane is given.
tag_t CreatePath(tag_t part, int count, const tag_t* axes, tag_t plane) {
    const tag_t parms = FEATURE_PARMS_create(part, DATUM_PATH_PARMSClassId);
    OM::Object* p = TAG_ask_pointer_of_tag(parms);
    // The variable array needs its length before its elements can be written.
    OM_set_array_length(p, DATUM_PATH_PARMS::axesAttId, count);
    OM_set_tags(p, DATUM_PATH_PARMS::axesAttId, 0, count, axes);
    OM_set_tag(p, DATUM_PATH_PARMS::planeAttId, plane);
    return parms;
}

// Every requested slot is filled with NULL_TAG first, so the caller can read the array even when
// the answer is false.
bool AskPathAxes(tag_t feature, int count, tag_t* axes) {
    std::fill(axes, axes + count, NULL_TAG);
    const DATUM_PATH_PARMS* parms = ParmsOfFeature<DATUM_PATH_PARMS>(feature);
    if (!parms) return false;
    // Asking for 6 axes of parameters that hold 4 copies four and leaves the last two NULL_TAG,
    // still answering true; asking for 4 of 6 gives the first four.
    const int stored = std::min(count, OM_ask_array_length(parms, DATUM_PATH_PARMS::axesAttId));
    for (int i = 0; i < stored; ++i) axes[i] = OM_ask_tag_elem(parms, DATUM_PATH_PARMS::axesAttId, i);
    return true;
}

}  // namespace

tag_t DATUM_CSYS_PARMS_create(tag_t part, bool fromPartModule) {
    const tag_t parms = FEATURE_PARMS_create(part, DATUM_CSYS_PARMSClassId);
    // The cast needs no class check, as the object was created with this class id on the line
    // before.
    static_cast<DATUM_CSYS_PARMS*>(TAG_ask_pointer_of_tag(parms))->SetFromPartModule(fromPartModule);
    return parms;
}

// Does nothing when the tag names no loaded parameters of this class, and gives no sign of it. The
// order of the arrays matters: the position of a tag here is the index that the two queries below
// return.
void DATUM_CSYS_PARMS_set_components(tag_t parms, const tag_t axes[3], const tag_t planes[3]) {
    DATUM_CSYS_PARMS* p = OM::TagIfLoadedOfClass<DATUM_CSYS_PARMS>(parms);
    if (!p) return;
    for (int i = 0; i < 3; ++i) {
        OM_set_tag_elem(p, DATUM_CSYS_PARMS::axesAttId, i, axes[i]);
        OM_set_tag_elem(p, DATUM_CSYS_PARMS::planesAttId, i, planes[i]);
    }
}

int DATUM_CSYS_ask_axis_index(tag_t feature, tag_t axis) {
    return RoleOf(ParmsOfFeature<DATUM_CSYS_PARMS>(feature), DATUM_CSYS_PARMS::axesAttId, 3, axis);
}

int DATUM_CSYS_ask_plane_index(tag_t feature, tag_t plane) {
    return RoleOf(ParmsOfFeature<DATUM_CSYS_PARMS>(feature), DATUM_CSYS_PARMS::planesAttId, 3, plane);
}

// The six axes are stored in the order given, and DOP_ask_axes returns them in that order.
tag_t DOP_PARMS_create(tag_t part, const tag_t axes[6], tag_t plane) { return CreatePath(part, 6, axes, plane); }

// Stores NULL_TAG as the plane, so DOP_ask_plane on such a feature answers NULL_TAG.
tag_t INTERSECTION_POINT_PARMS_create(tag_t part, const tag_t axes[4]) { return CreatePath(part, 4, axes, NULL_TAG); }

bool DOP_ask_axes(tag_t feature, tag_t axes[6]) { return AskPathAxes(feature, 6, axes); }
bool INTERSECTION_POINT_ask_axes(tag_t feature, tag_t axes[4]) { return AskPathAxes(feature, 4, axes); }

// NULL_TAG means either that the feature has no path parameters or that they were stored without a
// plane.
tag_t DOP_ask_plane(tag_t feature) {
    const DATUM_PATH_PARMS* parms = ParmsOfFeature<DATUM_PATH_PARMS>(feature);
    return parms ? OM_ask_tag(parms, DATUM_PATH_PARMS::planeAttId) : NULL_TAG;
}
