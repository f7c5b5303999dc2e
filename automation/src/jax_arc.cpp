// "Arc" and "ArcCollection": the radius and angles of circular arcs, read and
// set, and the arcs of a part found and walked.
#include <cmath>

#include "automation/ja_arc.h"
#include "automation/ja_arc_collection.h"
#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/matrix.h"
#include "curves/ARC.h"
#include "curves/arc_services.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "planar/cs2.h"

namespace {


// The arc of a tag (the prototype of an occurrence); another object raises the
// object manager's error, at every checking level.
const Orvo::ARC& ArcOf(tag_t arc) {
    arc = JA__prototype_of(arc);
    OM_check_tag_class(__FILE__, __LINE__, arc, Orvo::ARC::ThisClassId);
    if (arc == NULL_TAG) ERROR_raise(__FILE__, __LINE__, JA_ERR_NULL_CURVE, "curve is NULL");
    return *static_cast<const Orvo::ARC*>(TAG_ask_pointer_of_tag(arc));
}

// The arc may be edited: it is no occurrence (whose values are its prototype's).
int NotAnOccurrence(tag_t arc) {
    if (OCC_is_occurrence(arc)) return JA_ERR_OCCURRENCE;
    ArcOf(arc);
    return 0;
}

// The arc may be rebuilt whole: no occurrence, and no definition computes it.
int Writable(tag_t arc) {
    if (int code = NotAnOccurrence(arc)) return code;
    if (SO_is_so(arc)) return JA_ERR_SMART_OBJECT;
    return 0;
}

// A new radius or new angles are logged as a change of the arc; the older build
// logs neither.
void LogRadiusOrAngles(tag_t arc) {
#ifndef FIGUR_OLDER_BUILD
    UPDATE_log_entity_changed(arc);
#else
    (void)arc;
#endif
}

}  // namespace

int JAX_ARC_get_radius(tag_t object, double* radius) {
    *radius = ArcOf(object).ask_radius();
    return 0;
}

int JAX_ARC_get_start_angle(tag_t object, double* startAngle) {
    ArcOf(object).ask_start_and_end_angle(startAngle, nullptr);
    return 0;
}

int JAX_ARC_get_end_angle(tag_t object, double* endAngle) {
    ArcOf(object).ask_start_and_end_angle(nullptr, endAngle);
    return 0;
}

int JAX_ARC_get_angles(tag_t object, double* startAngle, double* endAngle) {
    ArcOf(object).ask_start_and_end_angle(startAngle, endAngle);
    return 0;
}

// The radius and the angles are edits, not a new definition: an associative arc
// takes them (the writer leaves its values to its definition, and the arc is
// logged as changed so that its update recomputes them).
int JAX_ARC_set_radius(tag_t object, double radius) {
    if (int code = NotAnOccurrence(object)) return code;
    if (int code = JA__check_arc_radius(radius)) return code;
    ARC_set_radius(object, radius);
    LogRadiusOrAngles(object);
    return 0;
}

int JAX_ARC_set_angles(tag_t object, double startAngle, double endAngle) {
    if (int code = NotAnOccurrence(object)) return code;
    if (int code = JA__check_arc_angles(startAngle, endAngle)) return code;
    const double angles[2] = {startAngle, endAngle};
    ARC_set_parameters(object, angles);
    LogRadiusOrAngles(object);
    return 0;
}

// The centre is given in absolute coordinates and stored in the matrix's: the
// given matrix, or the arc's own when none is given. Radius and angles are tested
// as the arc's other writers test them. The arc is logged as changed (in the
// older build for update).
int JAX_ARC_set_parameters_and_matrix(tag_t object, double radius, const Orvo::Math::Point3* center, double startAngle,
                                      double endAngle, tag_t matrix) {
    if (int code = Writable(object)) return code;
    if (int code = JA__check_arc_radius(radius)) return code;
    if (int code = JA__check_arc_angles(startAngle, endAngle)) return code;
    const tag_t frame = matrix != NULL_TAG ? matrix : OM_ask_object_tag(ArcOf(object).ask_csys_matrix());
    MTX3_s m;
    MATRIX_ask_matrix(frame, &m);
    double data[6] = {startAngle, endAngle, 0, 0, 0, radius};
    JA__in_matrix_axes(m, center->data(), data + 2);
    if (matrix != NULL_TAG)
        ARC_set_data_and_csys_matrix(object, data, matrix);
    else
        ARC_set_data(object, data);
    CS2_activate_cs_of_object(object);
#ifdef FIGUR_OLDER_BUILD
    UPDATE_log_entity_to_update(object);
#else
    UPDATE_log_entity_changed(object);
#endif
    return 0;
}

int JAX_ARC_set_parameters(tag_t object, double radius, const Orvo::Math::Point3* center, double startAngle,
                           double endAngle) {
    return JAX_ARC_set_parameters_and_matrix(object, radius, center, startAngle, endAngle, NULL_TAG);
}

int JAX_ARC_find_object(tag_t object, const TEXT_s* journalIdentifier, tag_t* arc) {
    return JA__find_entity(object, journalIdentifier, ES_ARC_TYPE, -1, arc);
}

#ifdef FIGUR_OLDER_BUILD
// The older build takes the identifier as 8-bit text, whose bytes are looked up as
// they are.
int JAX_ARC_find_object(tag_t object, const char* journalIdentifier, tag_t* arc) {
    const TEXT_s text{journalIdentifier};
    return JAX_ARC_find_object(object, &text, arc);
}
#endif

int JAX_ARC_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, ES_ARC_TYPE, tag, state);
}
