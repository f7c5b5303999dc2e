// "DatumAxis": a datum axis's end points (read and written), origin, direction
// and owning feature. The readers go through the datum-axis services, which give
// an occurrence's values mapped into the occurrence; the end points of an
// occurrence are written into its prototype.
#include "automation/ja_datum_axis.h"
#include "automation/ja_protocol.h"
#include "bedrock/error.h"
#include "core/es_daxis.h"
#include "docu/part.h"
#include "docu/so.h"
#include "frames/daxis.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "show/datum_display.h"
#include "timeline/frec.h"

namespace {

constexpr int kEndPointsCoincide = 3520013;

}  // namespace

// A smart datum axis answers 3520021 (it is not raised); end points that
// coincide within the length tolerance answer 3520013.
int JAX_DATUM_AXIS_set_end_points(tag_t object, const Orvo::Math::Point3* start, const Orvo::Math::Point3* end) {
    if (SO_is_so(object)) return JA_ERR_SMART_OBJECT;
    int coincide = 0;
    h302(start->data(), end->data(), &coincide);
    if (coincide) return kEndPointsCoincide;
    DAXIS_set_end_points(object, *start, *end);
    ds1196a(object);
    return 0;
}

int JAX_DATUM_AXIS_get_origin(tag_t object, Orvo::Math::Point3* origin) {
    *origin = DAXIS_ask_point(object);
    return 0;
}

int JAX_DATUM_AXIS_get_direction(tag_t object, Orvo::Math::Vector3* direction) {
    *direction = DAXIS_ask_direction(object);
    return 0;
}

int JAX_DATUM_AXIS_get_end_points(tag_t object, Orvo::Math::Point3* start, Orvo::Math::Point3* end) {
    DAXIS_ask_end_points(object, start->data(), end->data());
    return 0;
}

// The feature that owns the datum axis (of an occurrence: its prototype's);
// null when there is none or when the part's timeline data are not loaded.
// The older build refuses an occurrence and asks for the feature whether the
// timeline data are loaded or not. Datum planes answer the same.
int JAX_DATUM_AXIS_get_feature(tag_t object, tag_t* feature) {
    *feature = NULL_TAG;
#ifndef FIGUR_OLDER_BUILD
    const tag_t prototype = JA__prototype_of(object);
    if (prototype != NULL_TAG && PART_is_timeline_data_loaded(PART_ask_part_of_object(prototype)))
        *feature = MODL_ask_feature_of_rm_entity(prototype);
#else
    if (OCC_is_occurrence(object))
        ERROR_raise(__FILE__, __LINE__, JA_ERR_OCCURRENCE, "Cannot ask feature of an occurrence");
    if (object != NULL_TAG) *feature = MODL_ask_feature_of_rm_entity(object);
#endif
    return 0;
}
