// Arc services of the entity layer: arcs made from their record, the record read
// back through occurrences and from circular kernel edges, and the mapping of
// relative points into occurrences.
#include "core/es_arc.h"

#include "bedrock/error.h"
#include "curves/ARC.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/mtx.h"

using namespace Orvo;

namespace {

// Kernel curve class of a circle.
constexpr int kKernelCircle = 3002;

// Whether the tag (the prototype of an occurrence) is a kernel edge; such an edge
// is answered by the kernel as it stands.
bool IsKernelEdge(tag_t tag) {
    if (OCC_is_entity_occurrence(tag)) tag = OCC_ask_prototype_of_occ(tag);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE;
}

// The arc of a tag (the prototype of an occurrence); 660008 for any other
// object. The test runs at every checking level: a wrongly typed object must
// never reach the arc's queries.
const ARC* ArcOrRaise(tag_t prototype, tag_t asked) {
    RM_entity* entity = RM_ask_non_null_entity(prototype, 1);
    if (!OM::IsSubClass(entity->GetClassId(), ARC::ThisClassId))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_AN_ARC, "Tag %x is not a arc entity", asked);
    return static_cast<const ARC*>(entity);
}

void CircularEdgeOrRaise(tag_t edge) {
    if (PX_curve_ask_type(edge) != kKernelCircle)
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_AN_ARC, "Tag %x is not a arc entity", edge);
}

void CreateArc(tag_t part, const double data[6], tag_t matrix, bool condemned, tag_t* arc) {
    if (part == NULL_TAG) part = RM_ask_current_part();
    const ARC* object = ARCFactory::object(part, data[0], data[1], data[5], {data[2], data[3], data[4]}, matrix,
                                           condemned, true);
    *arc = OM_ask_object_tag(object);
}

}  // namespace

void ES_create_arc_in_part(tag_t part, const double data[6], tag_t matrix, tag_t* arc) {
    CreateArc(part, data, matrix, false, arc);
}

void ES_create_arc_in_part_condemn(tag_t part, const double data[6], tag_t matrix, tag_t* arc) {
    CreateArc(part, data, matrix, true, arc);
}

void ES__transform_point(const double point[3], tag_t occurrence, const double matrix[9], double out[3]) {
    MTX3_s m;
    std::copy(matrix, matrix + 9, m.m);
    double absolute[3], scaled[3], moved[3];
    MTX3_vec_multiply_t(&m, point, absolute);
    const double units = OCC_ask_units_scale(occurrence);
    for (int i = 0; i < 3; ++i) scaled[i] = absolute[i] * units;
    OCC_transform_point(scaled, occurrence, moved);
    // The rows carried into the assembly make the occurrence's frame.
    MTX3_s carried;
    for (int r = 0; r < 3; ++r) OCC_transform_direction(m.m + 3 * r, occurrence, carried.m + 3 * r);
    MTX3_vec_multiply(&carried, moved, out);
}

double ES__transform_length(double length, tag_t occurrence) {
    return OCC_transform_length(length * OCC_ask_units_scale(occurrence), occurrence);
}

void ES_ask_data_of_arc(tag_t arc, double data[6]) {
    if (IsKernelEdge(arc)) {
        CircularEdgeOrRaise(arc);
        txerr(pxevci(arc, data, nullptr));
        return;
    }
    const bool occurrence = OCC_is_entity_occurrence(arc);
    const tag_t prototype = occurrence ? OCC_ask_prototype_of_occ(arc) : arc;
    const ARC* object = ArcOrRaise(prototype, arc);
    object->ask_start_and_end_angle(&data[0], &data[1]);
    const Math::Point3 centre = object->ask_center_in_relative_coords();
    std::copy(centre.data(), centre.data() + 3, data + 2);
    data[5] = object->ask_radius();
    if (occurrence) {
        double m[9];
        ES_ask_matrix_values_of_entity(prototype, m);
        ES__transform_point(centre.data(), arc, m, data + 2);
        data[5] = ES__transform_length(data[5], arc);
    }
}

void ES_ask_parameters_of_arc(tag_t arc, double angles[2]) {
    const tag_t prototype = OCC_is_entity_occurrence(arc) ? OCC_ask_prototype_of_occ(arc) : arc;
    ArcOrRaise(prototype, arc)->ask_start_and_end_angle(&angles[0], &angles[1]);
}

void ES_ask_centre_of_arc(tag_t arc, double centre[3]) {
    if (IsKernelEdge(arc)) {
        txerr(PX_curve_ask_centre(arc, centre));
        return;
    }
    double data[6];
    ES_ask_data_of_arc(arc, data);
    std::copy(data + 2, data + 5, centre);
}

void ES_ask_absolute_center_of_arc(tag_t arc, double centre[3]) {
    double relative[3];
    ES_ask_centre_of_arc(arc, relative);
    const tag_t prototype = OCC_is_entity_occurrence(arc) ? OCC_ask_prototype_of_occ(arc) : arc;
    MTX3_s m;
    ES_ask_matrix_values_of_entity(prototype, m.m);
    if (prototype != arc)
        for (int r = 0; r < 3; ++r) OCC_transform_direction(m.m + 3 * r, arc, m.m + 3 * r);
    MTX3_vec_multiply_t(&m, relative, centre);
}

void ES_ask_radius_of_arc(tag_t arc, double* radius) {
    if (IsKernelEdge(arc)) {
        txerr(PX_curve_ask_radius(arc, radius));
        return;
    }
    double data[6];
    ES_ask_data_of_arc(arc, data);
    *radius = data[5];
}
