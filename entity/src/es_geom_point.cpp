// Point services of the entity layer: coordinates through occurrences (with the
// unit factor between parts of different units) and the plain point creators.
#include "core/es_point.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "docu/rm.h"
#include "docu/routing.h"
#include "instances/occ.h"
#include "points/POINT.h"
#include "points/point.h"

using namespace Orvo;

namespace {

// The position of a routing object, asked of the routing application's module
// root. Without a routing application, or for an object it does not know, there
// is nobody who can answer: 641139, as for any module a query needs.
void RoutingObjectPosition(tag_t object, double coords[3]) {
    const Routing::ModuleRoot* routing = Part::AskRoutingModuleRoot();
    if (routing == nullptr || !routing->AskPosition(object, coords))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_MODULE_NOT_FOUND, "warning : expected module not found");
}

}  // namespace

void ES_ask_coordinates_of_point(tag_t point, double coords[3]) {
    // A point of the part itself (the common case, read by every definition that
    // takes points) is read at once: an occurrence is never of the point class.
    if (OM::Object* object = TAG_ask_pointer_of_tag(point);
        object && OM::IsSubClass(object->GetClassId(), POINTClassId)) {
        auto* entity = static_cast<POINT*>(object);
        if (entity->m_type != ES_ROUTING_OBJECT_TYPE) {
            entity->GetCoords(coords);
            return;
        }
    }
    tag_t prototype = point;
    bool occurrence = OCC_is_occurrence(point);
    if (occurrence) prototype = OCC_ask_prototype_of_occ(point);
    RM_entity* entity = RM_ask_entity_of_tag(prototype, 1);
    if (entity->m_type == ES_ROUTING_OBJECT_TYPE) {
        RoutingObjectPosition(prototype, coords);
    } else {
        if (!OM::IsSubClass(entity->GetClassId(), POINTClassId)) {
            if (MACH__checking_level > 0) OM_error_print_object(entity);
            ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_A_POINT, "Tag %x is not a point entity", prototype);
        }
        static_cast<POINT*>(entity)->GetCoords(coords);
    }
    if (!occurrence) return;
    // Lengths of the prototype's part in the units of the assembly, then moved.
    double factor = OCC_ask_units_scale(point);
    if (factor != 1.0)
        for (int i = 0; i < 3; ++i) coords[i] *= factor;
    OCC_transform_point(coords, point, coords);
}

void es0210(const tag_t* point, double coords[3]) { ES_ask_coordinates_of_point(*point, coords); }

void ES_create_point_in_part(tag_t part, const double coords[3], tag_t* point) {
    // Refused before anything is made.
    POINT_check_coordinates(coords);
    OM::Object* object = OM_create_object(POINTClassId);
    tag_t tag = RM_init_entity_with_subtype(object, part, 0);
    RM_display_data_s display{0, 0, 0, 0};
    RM_set_display_data(tag, &display);
    POINT_set_coordinates(tag, Math::Point3{coords[0], coords[1], coords[2]});
    *point = tag;
}

void ES_create_point_in_part_condemn(tag_t part, const double coords[3], tag_t* point) {
    ES_create_point_in_part(part, coords, point);
    ES__geom_set_condemned(RM_ask_entity_of_tag(*point, 0));
}

void ES_create_point_condemned(const double coords[3], tag_t* point) {
    ES_create_point_in_part_condemn(RM_ask_current_part(), coords, point);
}

void ES_create_point(const double coords[3], tag_t* point) {
    ES_create_point_in_part(RM_ask_current_part(), coords, point);
}

void es0200(const double coords[3], tag_t* point) { ES_create_point(coords, point); }

void ES__geom_set_condemned(RM_entity* entity) {
    // The object manager logs the entity once per undo mark on its first write.
    auto status = static_cast<unsigned short>(entity->AskStatus());
    status = static_cast<unsigned short>((status & ~RM_STATUS_ALIVE) | RM_STATUS_CONDEMNED);
    OM_set_short(entity, RM_entity::statusAttId, static_cast<short>(status));
}
