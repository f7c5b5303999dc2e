// The point entity: module start-up, the creation hub, the coordinate setters and
// the shared point utilities. The class's own operations are in point_class.cpp.
#include "points/point.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/build_variant.h"
#include "core/class_services.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point_intersection.h"
#include "points/point_klink.h"
#include "point_internal.h"

using namespace Orvo;

namespace {

POINT* PointOrRaise(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), POINTClassId))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%s %u is not of class POINT_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "(deleted)", tag);
    return static_cast<POINT*>(object);
}

// The position of a point entity, for the class table (the boxes of curve ends
// of libsolidshape). An occurrence is not read here.
bool PointPosition(tag_t point, double position[3]) {
    const OM::Object* object = TAG_ask_pointer_of_tag(point);
    if (!object || !OM::IsSubClass(object->GetClassId(), POINTClassId)) return false;
    ES_ask_coordinates_of_point(point, position);
    return true;
}

}  // namespace

// ---- Module and hub -------------------------------------------------------------------

void POINT_init_module() {
    // The routing point definitions of the older build live in the routing schema.
    for (const char* name : {"POINT_at_route_pos_parms", "POINT_at_segment_end_parms", "POINT_on_port_align_parms",
                             "POINT_route_offset_parms"})
        FIGUR_declare_class_moved_to_routing("POINT", 45, name, "ROUTE_POINT");
    for (int subtype : {0, 1, 2}) RM_set_type_class_mapping(ES_POINT_TYPE, subtype, POINTClassId);
    RM_set_ambiguous_subtype_mapping(ES_POINT_TYPE, POINTClassId);
    CLASS_services_s services{};
    services.point_position = &PointPosition;
    CLASS_register_family_services(POINTClassId, services);
    POINT_install_klink_services();
    POINT_SEL__init_error_table();
}

tag_t POINT__create(tag_t part, int definitionClassId) {
    // A class that is no point definition is refused before anything is made.
    if (definitionClassId != -1 && !OM::IsSubClass(definitionClassId, POINT_parmsClassId))
        ERROR_internal(__FILE__, __LINE__, "Class %s is not a point definition", OM_ask_class_name(definitionClassId));
    const double origin[3] = {0.0, 0.0, 0.0};
    tag_t point = NULL_TAG;
    ES_create_point_in_part_condemn(part, origin, &point);
    if (definitionClassId == -1) return point;
    OM::TagToPointer<POINT>(point)->SetParms(static_cast<POINT_parms*>(OM_create_object(definitionClassId)));
    return point;
}

void POINT__set_coordinates(tag_t point, const Math::Point3& coordinates) {
    RM_entity* entity = RM_ask_entity_of_tag(point, 0);
    if (!OM::IsSubClass(entity->GetClassId(), POINTClassId)) PointOrRaise(point);
    points::SetCoordinates(static_cast<POINT*>(entity), coordinates);
}

namespace points {

void SetCoordinates(POINT* point, const Math::Point3& coordinates) {
    RM_set_modified(point);
    point->SetCoords(coordinates.data());
}

int OneDefiningEntity(tag_t entity, tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = entity;
    (*xforms)[0] = NULL_TAG;
    return 1;
}

}  // namespace points

void POINT_check_coordinates(const double coordinates[3]) {
    if (!Math::AllFinite(coordinates, 3))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Coordinates (%g, %g, %g) are not finite",
                    coordinates[0], coordinates[1], coordinates[2]);
}

void POINT_set_coordinates(tag_t point, const Math::Point3& coordinates) {
    PointOrRaise(point);
    if (SO_is_so(point)) return;
    POINT_check_coordinates(coordinates.data());
    POINT__set_coordinates(point, coordinates);
}

void POINT_transform_forced(tag_t point, const MTX4_s& transform) {
    // The homogeneous rule of every 4x4 map: a weight of exactly 0 divides by
    // Numera::kMinHomogeneousW rather than failing.
    Math::Point3 p, image;
    ES_ask_coordinates_of_point(point, p.data());
    MTX4_transform_point(&transform, p.data(), image.data());
    POINT_check_coordinates(image.data());
    POINT__set_coordinates(point, image);
}

bool POINT_is_coincide(tag_t first, tag_t second) {
    double a[3], b[3];
    ES_ask_coordinates_of_point(first, a);
    ES_ask_coordinates_of_point(second, b);
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) d2 += (a[i] - b[i]) * (a[i] - b[i]);
    double tol = EQ_ask_length_tolerance();
    return d2 < tol * tol;
}

void POINT_convert_creation_display_defaults() {
    // A setting for the session: the work part is marked transiently modified for
    // the call, and unmarked afterwards when it was not before.
    const tag_t workPart = CONTEXT_ask_work_part();
    const PART_transient_mod_scope marked(workPart);
    const int values[RM_CREATION_DISPLAY_VALUES] = {-1, 0, -1, -1, 2147483647};
    RM_set_creation_display_data_allowing_new_default(workPart, ES_POINT_TYPE, values);
}

// ---- Texts of a position ---------------------------------------------------------------

char* POINT_point_to_string(const Math::Point3& position, bool use_precision, int precision) {
    char* text = (use_precision && precision > 0) ? SM_sprintf("(%.*lf,%.*lf,%.*lf)", precision, position.x, precision,
                                                               position.y, precision, position.z)
                                                  : SM_sprintf("(%lf,%lf,%lf)", position.x, position.y, position.z);
    // The three numbers, each without its trailing zeros and then without a bare
    // decimal point (1.500000 -> 1.5, 2.000000 -> 2).
    std::string all(text);
    std::string parts[3];
    std::size_t open = all.find('(');
    std::size_t c1 = all.find(',', open + 1);
    std::size_t c2 = all.find(',', c1 + 1);
    std::size_t close = all.find(')', c2 + 1);
    parts[0] = all.substr(open + 1, c1 - open - 1);
    parts[1] = all.substr(c1 + 1, c2 - c1 - 1);
    parts[2] = all.substr(c2 + 1, close - c2 - 1);
    bool trimmed = false;
    for (std::string& part : parts) {
        std::size_t before = part.size();
        while (!part.empty() && part.back() == '0') part.pop_back();
        if (!part.empty() && part.back() == '.') part.pop_back();
        trimmed = trimmed || part.size() != before;
    }
    if (!trimmed) return text;
    SM_free(text);
    return SM_sprintf("(%s,%s,%s)", parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
}

bool POINT_string_to_point(const char* text, Math::Point3* position) {
    double x = 0.0, y = 0.0, z = 0.0;
    if (!text || std::sscanf(text, "(%lf,%lf,%lf)", &x, &y, &z) < 3) {
        *position = Math::Point3{};
        return false;
    }
    *position = Math::Point3{x, y, z};
    return true;
}

// ---- Internal points ---------------------------------------------------------------------

void DeleteParmsOfInternalSOPoint(tag_t point) {
    if (!SO_is_so(point) || !RM_ask_condemned_state(point) || RM_ask_sleep_state(point) ||
        PROM_is_object_a_promotion(point) || OCC_is_occurrence(point) || !SO_is_not_referenced(point))
        return;
    SO_delete_parms(point);
    if (RM_ask_got_dumb_state(point)) RM_set_got_dumb_state(point, false);
}
