// Line services of the entity layer: end points of lines, of their occurrences
// and of straight kernel edges, the plain and infinite line creators, and
// parameter ranges of curve entities.
#include "core/es_line.h"

#include "bedrock/error.h"
#include "core/es_point.h"
#include "core/geometry_factory.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "curves/conic_services.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "sheet/line_copy.h"

using namespace Orvo;

namespace {

bool IsKernelEdge(int type, int subtype) { return type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE; }

// The line of an entity; 660008 for any other class. The test runs at every
// checking level: a wrongly typed object must never reach the line's query.
const WireFrame::Line* LineOrRaise(RM_entity* entity, tag_t asked) {
    if (!OM::IsSubClass(entity->GetClassId(), WireFrame::Line::ThisClassId))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_A_LINE, "Tag %x is not a straight line", asked);
    return static_cast<const WireFrame::Line*>(entity);
}

}  // namespace

void ES_ask_coordinates_of_line(tag_t line, double coords[6]) {
    bool occurrence = OCC_is_occurrence(line);
    tag_t prototype = occurrence ? OCC_ask_prototype_of_occ(line) : line;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(prototype, &type, &subtype);
    // Edges of a sibling library's topology are read like kernel edges.
    if (IsKernelEdge(type, subtype) || Geometry::Factory::IsEdge(type, subtype)) {
        txerr(PX_edge_ask_vertices(line, coords, coords + 3));
        return;
    }
    const WireFrame::Line* object = LineOrRaise(RM_ask_non_null_entity(prototype, 1), line);
    Math::Point3 start, end;
    object->ask_end_points(start, end);
    if (!occurrence) {
        for (int i = 0; i < 3; ++i) {
            coords[i] = start.data()[i];
            coords[3 + i] = end.data()[i];
        }
        return;
    }
    // Like a point occurrence, the ends are taken into the units of the assembly
    // before they are moved there, so that a line and the points on it agree.
    double factor = OCC_ask_units_scale(line);
    for (int i = 0; i < 3; ++i) {
        start.data()[i] *= factor;
        end.data()[i] *= factor;
    }
    OCC_transform_point(start.data(), line, coords);
    OCC_transform_point(end.data(), line, coords + 3);
}

void es0310(const tag_t* line, double coords[6]) { ES_ask_coordinates_of_line(*line, coords); }

void ES_create_line_in_part(tag_t part, const double coords[6], tag_t* line) {
    if (part == NULL_TAG) part = RM_ask_current_part();
    WireFrame::Line* object = WireFrame::LineFactory::create_from_points(
        part, Math::Point3{coords[0], coords[1], coords[2]}, Math::Point3{coords[3], coords[4], coords[5]});
    *line = OM_ask_object_tag(object);
}

void ES_create_line_in_part_condemn(tag_t part, const double coords[6], tag_t* line) {
    ES_create_line_in_part(part, coords, line);
    ES__geom_set_condemned(RM_ask_entity_of_tag(*line, 0));
}

void ES_create_infinite_line_in_part(tag_t part, const double coords[6], tag_t* line) {
    if (part == NULL_TAG) part = RM_ask_current_part();
    WireFrame::InfiniteLine* object = WireFrame::InfiniteLineFactory::CreateFromPoints(
        part, Math::Point3{coords[0], coords[1], coords[2]}, Math::Point3{coords[3], coords[4], coords[5]});
    *line = OM_ask_object_tag(object);
}

void ES_create_infinite_line_in_part_condemn(tag_t part, const double coords[6], tag_t* line) {
    ES_create_infinite_line_in_part(part, coords, line);
    ES__geom_set_condemned(RM_ask_entity_of_tag(*line, 0));
}

void ES_create_line_trace(const double coords[6], tag_t* line) { ES_create_line_in_part(NULL_TAG, coords, line); }

void es0300(const double coords[6], tag_t* line) { ES_create_line_trace(coords, line); }

void es030c(const double coords[6], tag_t* line) { ES_create_line_in_part_condemn(NULL_TAG, coords, line); }

void ES_create_line_copy(tag_t source, const double coords[6], tag_t* line) {
    ES_create_line_trace(coords, line);
    es0030(&source, line);
}

void es0330(const tag_t* curve, double range[2]) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(*curve, &type, &subtype);
    if (IsKernelEdge(type, subtype)) {
        txerr(PX_ask_p_bounds_of_edge(*curve, range));
        return;
    }
    switch (type) {
    case 3:
    case 9:
        range[0] = 0.0;
        range[1] = 1.0;
        return;
    case 5: {
        const auto* arc = OM::TagToPointer<ARC>(*curve);
        arc->ask_start_and_end_angle(&range[0], &range[1]);
        return;
    }
    case 6: es0611(curve, range); return;
    case 8: txerr(es0814(curve, range)); return;
    case 1:
    case 2:
    case 4:
    case 7:
        // No parameter range: the caller's values stay.
        return;
    default: ERROR_internal("es_geom_line", __LINE__, "Unexpected entity type %d", type);
    }
}
