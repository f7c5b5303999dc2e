// "Line", "LineCollection", "InfiniteLine" and "InfiniteLineCollection": the end
// points of straight lines, read and set, and the lines of a part found, walked
// and made on the axes of faces.
#include "automation/ja_infinite_line_collection.h"
#include "automation/ja_line.h"
#include "automation/ja_line_collection.h"
#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "curves/WireFrame_Line.h"
#include "curves/line_face_axis.h"
#include "curves/line_services.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "planar/cs2.h"
#include "planar/skt_arc.h"

namespace {

constexpr int kInfiniteLineSubtype = 2;

void EndsOf(tag_t line, double ends[6]) { ES_ask_coordinates_of_line(line, ends); }

}  // namespace

int JAX_LINE_get_start_point(tag_t object, Orvo::Math::Point3* startPoint) {
    double ends[6];
    EndsOf(object, ends);
    *startPoint = {ends[0], ends[1], ends[2]};
    return 0;
}

int JAX_LINE_get_end_point(tag_t object, Orvo::Math::Point3* endPoint) {
    double ends[6];
    EndsOf(object, ends);
    *endPoint = {ends[3], ends[4], ends[5]};
    return 0;
}

// A direct write: occurrences and smart lines are refused, as every direct write
// of the automation is; coinciding ends are refused. The line is logged for
// update, so that what depends on it follows.
int JAX_LINE_set_endpoints(tag_t object, const Orvo::Math::Point3* startPoint, const Orvo::Math::Point3* endPoint) {
    if (OCC_is_occurrence(object)) return JA_ERR_OCCURRENCE;
    OM_check_tag_class(__FILE__, __LINE__, object, Orvo::WireFrame::Line::ThisClassId);
    if (SO_is_so(object)) return JA_ERR_SMART_OBJECT;
    int coincide = 1;
    h302(startPoint->data(), endPoint->data(), &coincide);
    if (coincide) return JA_ERR_SAME_END_POINTS;
    CS2_activate_cs_of_object(object);
    LINE_set_end_points(object, *startPoint, *endPoint);
#ifndef FIGUR_OLDER_BUILD  // the older build leaves the sketcher's half-spaces alone
    Orvo::Sketch::UpdateDimHalfSpaceOfLine(object);
#endif
    UPDATE_log_entity_to_update(object);
    return 0;
}

int JAX_LINE_set_start_point(tag_t object, const Orvo::Math::Point3* startPoint) {
    Orvo::Math::Point3 end;
    JAX_LINE_get_end_point(object, &end);
    return JAX_LINE_set_endpoints(object, startPoint, &end);
}

int JAX_LINE_set_end_point(tag_t object, const Orvo::Math::Point3* endPoint) {
    Orvo::Math::Point3 start;
    JAX_LINE_get_start_point(object, &start);
    return JAX_LINE_set_endpoints(object, &start, endPoint);
}

int JAX_LINE_find_object(tag_t object, const TEXT_s* journalIdentifier, tag_t* line) {
    return JA__find_entity(object, journalIdentifier, ES_LINE_TYPE, -1, line);
}

#ifdef FIGUR_OLDER_BUILD
// The older build takes the identifier as 8-bit text, whose bytes are looked up as
// they are.
int JAX_LINE_find_object(tag_t object, const char* journalIdentifier, tag_t* line) {
    const TEXT_s text{journalIdentifier};
    return JAX_LINE_find_object(object, &text, line);
}
#endif

// The lines on the axes of faces; the line is made and updated at once, and a
// failure raises (nothing is kept).
int JAX_LINE_create_face_axis(tag_t object, tag_t face, JA_SMART_OBJECT_update_option updateOption, tag_t* line) {
    *line = LINE_create_face_axis(object, static_cast<SO_update_option_t>(updateOption), face, true);
    return 0;
}

int JAX_LINE_create_face_axis_no_parent_load_required(tag_t object, tag_t face,
                                                      JA_SMART_OBJECT_update_option updateOption, tag_t* line) {
    *line = LINE_create_face_axis(object, static_cast<SO_update_option_t>(updateOption), face, false);
    return 0;
}

int JAX_LINE_create_face_axis_no_extension(tag_t object, tag_t face, JA_SMART_OBJECT_update_option updateOption,
                                           tag_t* line) {
    *line = LINE_create_face_axis_no_extension(object, static_cast<SO_update_option_t>(updateOption), face);
    return 0;
}

int JAX_LINE_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, ES_LINE_TYPE, tag, state);
}

int JAX_INFINITELINE_find_object(tag_t object, const TEXT_s* journalIdentifier, tag_t* infiniteline) {
    return JA__find_entity(object, journalIdentifier, ES_LINE_TYPE, kInfiniteLineSubtype, infiniteline);
}

int JAX_INFINITELINE_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__subtype_enumerate(part, ES_LINE_TYPE, kInfiniteLineSubtype, tag, state);
}
