// "DatumPlane": a datum plane's origin, normal and corner points (read through
// an occurrence as given, written only on a plain datum plane of its own part),
// its feature, and the reverse-section flag of its feature's constraint record.
#include "automation/ja_datum_axis.h"
#include "automation/ja_datum_plane.h"
#include "automation/ja_protocol.h"
#include "bedrock/error.h"
#include "core/es_dplane.h"
#include "docu/part.h"
#include "docu/so.h"
#include "frames/dplane.h"
#include "instances/occ.h"
#include "show/show.h"
#include "solidshape/constr_plane_methods.h"
#include "solidshape/datum_constr.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

// How far a corner may lie off the datum plane and still count as on it.
constexpr double kCornerTolerance = 1e-8;

// The constraint record of the feature that made the datum plane: true and the
// record, false when no feature made it. A feature whose record cannot be read
// raises the reader's code.
bool FeatureRecord(tag_t dplane, tag_t* parms, CONSTR_MNGMT_data_t* record) {
    const tag_t feature = MODL_ask_feature_of_rm_entity(dplane);
    if (feature == NULL_TAG) return false;
    *parms = FREC_ask_parms(feature);
    const int error = DATUM_CONSTR_get_constraint_data(*parms, false, record);
    if (error != 0)
        ERROR_raise(__FILE__, __LINE__, error, "No constraint record of feature %u of datum plane %u", feature, dplane);
    return true;
}

}  // namespace

int JAX_DATUM_PLANE_get_origin(tag_t object, Orvo::Math::Point3* origin) {
    *origin = DPLANE_ask_point(object);
    return 0;
}

int JAX_DATUM_PLANE_get_normal(tag_t object, Orvo::Math::Vector3* direction) {
    *direction = DPLANE_ask_direction(object);
    return 0;
}

// The corners of the plain datum plane; an occurrence and a datum plane whose
// definition computes it are refused before anything is written. When the
// first or third corner leaves the plane it was shown on (its origin before
// the change, its normal after), the datum plane's display is rebuilt; it is
// regenerated in any case.
int JAX_DATUM_PLANE_set_corner_points(tag_t object, const Orvo::Math::Point3* point1, const Orvo::Math::Point3* point2,
                                      const Orvo::Math::Point3* point3, const Orvo::Math::Point3* point4) {
    if (OCC_is_occurrence(object)) ERROR_raise(__FILE__, __LINE__, JA_ERR_OCCURRENCE, "Not valid for occurrence");
    if (SO_is_so(object)) ERROR_raise(__FILE__, __LINE__, JA_ERR_SMART_OBJECT, "Not valid for SO");
    const double corners[4][3] = {{point1->x, point1->y, point1->z},
                                  {point2->x, point2->y, point2->z},
                                  {point3->x, point3->y, point3->z},
                                  {point4->x, point4->y, point4->z}};
    const Orvo::Math::Point3 origin = DPLANE_ask_point(object);
    DPLANE_set_end_points(object, corners);
    const Orvo::Math::Vector3 normal = DPLANE_ask_direction(object);
    const bool offPlane = !CONSTR_MNGMT_point_on_plane(corners[0], origin.data(), normal.data(), kCornerTolerance) ||
                          !CONSTR_MNGMT_point_on_plane(corners[2], origin.data(), normal.data(), kCornerTolerance);
    if (offPlane) display_datum_plane(object, true);
    DSS_REGEN_regen_object(object);
    return 0;
}

// The corners start cleared, so a datum plane that keeps none answers zeros.
int JAX_DATUM_PLANE_get_corner_points(tag_t object, Orvo::Math::Point3* point1, Orvo::Math::Point3* point2,
                                      Orvo::Math::Point3* point3, Orvo::Math::Point3* point4) {
    double corners[4][3] = {};
    DPLANE_ask_end_points(object, corners);
    Orvo::Math::Point3* out[4] = {point1, point2, point3, point4};
    for (int i = 0; i < 4; ++i) *out[i] = {corners[i][0], corners[i][1], corners[i][2]};
    return 0;
}

int JAX_DATUM_PLANE_get_feature(tag_t object, tag_t* feature) { return JAX_DATUM_AXIS_get_feature(object, feature); }

// The first section constraint of the feature's record takes the flag; a
// record without one is left unwritten (and the call still answers 0). A datum
// plane that no feature made has no record to write: refused.
int JAX_DATUM_PLANE_set_reverse_section(tag_t object, bool reverseSection) {
    if (OCC_is_occurrence(object))
        ERROR_raise(__FILE__, __LINE__, JA_ERR_OCCURRENCE, "Cannot ask feature of an occurrence");
    tag_t parms = NULL_TAG;
    CONSTR_MNGMT_data_t record;
    if (!FeatureRecord(object, &parms, &record))
        ERROR_raise(__FILE__, __LINE__, DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE, "Datum plane %u was made by no feature",
                    object);
    for (int i = 0; i < record.num_constraints && i < CONSTR_MNGMT_MAX_CONSTRAINTS; ++i) {
        if (record.constraints[i].kind != CONSTR_KIND_SECTION) continue;
        record.constraints[i].reverse_section = reverseSection ? 1 : 0;
        const int error = DATUM_CONSTR_replace_constraint_data(parms, &record);
        if (error != 0)
            ERROR_raise(__FILE__, __LINE__, error, "The feature of datum plane %u keeps no reverse section", object);
        break;
    }
    return 0;
}

// False for no datum plane, in a part whose timeline data are not loaded, for a
// datum plane no feature made and for a record without section constraint;
// otherwise the flag of the last section constraint.
int JAX_DATUM_PLANE_get_reverse_section(tag_t object, bool* reverseSection) {
    *reverseSection = false;
    const tag_t prototype = JA__prototype_of(object);
    if (prototype == NULL_TAG || !PART_is_timeline_data_loaded(PART_ask_part_of_object(prototype))) return 0;
    tag_t parms = NULL_TAG;
    CONSTR_MNGMT_data_t record;
    if (!FeatureRecord(prototype, &parms, &record)) return 0;
    for (int i = 0; i < record.num_constraints && i < CONSTR_MNGMT_MAX_CONSTRAINTS; ++i)
        if (record.constraints[i].kind == CONSTR_KIND_SECTION)
            *reverseSection = record.constraints[i].reverse_section != 0;
    return 0;
}
