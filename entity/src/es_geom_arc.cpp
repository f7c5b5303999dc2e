// Arc services of the entity layer: arcs made from their record, the record read
// back through occurrences and from circular kernel edges, the centre of anything
// arc-like in a frame, the arc checker, and the mapping of relative points into
// occurrences.
#include "core/es_arc.h"

#include <algorithm>
#include <cmath>

#include "bedrock/error.h"
#include "core/entity_types.h"
#include "curves/ARC.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "notes/splarc.h"
#include "numera/mtx.h"
#include "numera/numbered.h"

using namespace Orvo;

namespace {

// Kernel curve class of a circle.
constexpr int kKernelCircle = 3002;
// Statuses of the entity check.
constexpr OM_check_status_t kGood = 0;
constexpr OM_check_status_t kBad = 5;

tag_t PrototypeOf(tag_t tag) { return OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag; }

// Whether the tag (the prototype of an occurrence) is a kernel edge; such an edge
// is answered by the kernel as it stands.
bool IsKernelEdge(tag_t tag) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(PrototypeOf(tag), &type, &subtype);
    return type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE;
}

[[noreturn]] void NotAnArc(tag_t asked) {
    ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_AN_ARC, "Tag %x is not a arc entity", asked);
}

// The arc of a tag (the prototype of an occurrence); 660008 for any other
// object. The test runs at every checking level: a wrongly typed object must
// never reach the arc's queries.
const ARC* ArcOrRaise(tag_t prototype, tag_t asked) {
    RM_entity* entity = RM_ask_non_null_entity(prototype, 1);
    if (!OM::IsSubClass(entity->GetClassId(), ARC::ThisClassId)) NotAnArc(asked);
    return static_cast<const ARC*>(entity);
}

// Kernel edges answer only when their curve is a circle: a straight or other
// edge has no centre or radius to give.
void CircularEdgeOrRaise(tag_t edge) {
    if (PX_curve_ask_type(edge) != kKernelCircle) NotAnArc(edge);
}

void CreateArc(tag_t part, const double data[6], tag_t matrix, bool condemned, tag_t* arc) {
    if (part == NULL_TAG) part = RM_ask_current_part();
    const ARC* object = ARCFactory::object(part, data[0], data[1], data[5], {data[2], data[3], data[4]}, matrix,
                                           condemned, true);
    *arc = OM_ask_object_tag(object);
}

// The absolute centre of an arc entity (no occurrence): M^T c of its matrix rows
// and relative centre.
void PrototypeAbsoluteCentre(const ARC* arc, tag_t prototype, double centre[3]) {
    const Math::Point3 relative = arc->ask_center_in_relative_coords();
    tag_t matrix = NULL_TAG;
    double elems[9];
    ES__ask_elems_of_matrix(prototype, &matrix, elems);
    h105(relative.data(), elems, centre);
}

// A point of a prototype carried into the occurrence's assembly (units, then
// transform).
void CarryPoint(const double point[3], tag_t occurrence, double out[3]) {
    const double units = OCC_ask_units_scale(occurrence);
    const double scaled[3] = {point[0] * units, point[1] * units, point[2] * units};
    OCC_transform_point(scaled, occurrence, out);
}

const char* FileNameOrNull(tag_t part) { return part == NULL_TAG ? "<NULL_TAG>" : PART_ask_filename_of_part(part); }

}  // namespace

// ---- Creation ------------------------------------------------------------------------

void ES_create_arc_in_part(tag_t part, const double data[6], tag_t matrix, tag_t* arc) {
    CreateArc(part, data, matrix, false, arc);
}

void ES_create_arc_in_part_condemn(tag_t part, const double data[6], tag_t matrix, tag_t* arc) {
    CreateArc(part, data, matrix, true, arc);
}

void ES_create_arc_condemned(const double data[6], tag_t matrix, tag_t* arc) {
    CreateArc(NULL_TAG, data, matrix, true, arc);
}

void ES_create_arc(const double data[6], tag_t matrix, tag_t* arc) { CreateArc(NULL_TAG, data, matrix, false, arc); }

void ES_create_arc_trace(const double data[6], tag_t matrix, tag_t* arc) { ES_create_arc(data, matrix, arc); }

void es0500(const double data[6], const tag_t* matrix, tag_t* arc) { ES_create_arc(data, *matrix, arc); }

void es050c(const double data[6], const tag_t* matrix, tag_t* arc) { ES_create_arc_condemned(data, *matrix, arc); }

// ---- Occurrence mapping --------------------------------------------------------------

void ES__transform_point(const double point[3], tag_t occurrence, const double matrix[9], double out[3]) {
    MTX3_s m;
    std::copy(matrix, matrix + 9, m.m);
    double absolute[3], moved[3];
    MTX3_vec_multiply_t(&m, point, absolute);
    CarryPoint(absolute, occurrence, moved);
    // The rows carried into the assembly make the occurrence's frame.
    MTX3_s carried;
    for (int r = 0; r < 3; ++r) OCC_transform_direction(m.m + 3 * r, occurrence, carried.m + 3 * r);
    MTX3_vec_multiply(&carried, moved, out);
}

double ES__transform_length(double length, tag_t occurrence) {
    return OCC_transform_length(length * OCC_ask_units_scale(occurrence), occurrence);
}

// ---- Queries ---------------------------------------------------------------------------

void ES_ask_data_of_arc(tag_t arc, double data[6]) {
    if (IsKernelEdge(arc)) {
        CircularEdgeOrRaise(arc);
        txerr(pxevci(arc, data, nullptr));
        return;
    }
    const bool occurrence = OCC_is_entity_occurrence(arc);
    const tag_t prototype = PrototypeOf(arc);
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

void es0510(const tag_t* arc, double data[6]) { ES_ask_data_of_arc(*arc, data); }

void ES_ask_parameters_of_arc(tag_t arc, double angles[2]) {
    ArcOrRaise(PrototypeOf(arc), arc)->ask_start_and_end_angle(&angles[0], &angles[1]);
}

void es0511(const tag_t* arc, double angles[2]) { ES_ask_parameters_of_arc(*arc, angles); }

void ES_ask_centre_of_arc(tag_t arc, double centre[3]) {
    if (IsKernelEdge(arc)) {
        CircularEdgeOrRaise(arc);
        txerr(PX_curve_ask_centre(arc, centre));
        return;
    }
    double data[6];
    ES_ask_data_of_arc(arc, data);
    std::copy(data + 2, data + 5, centre);
}

void ES_ask_data_of_arc_transformed(tag_t arc, double data[6]) {
    const tag_t prototype = PrototypeOf(arc);
    const ARC* object = ArcOrRaise(prototype, arc);
    object->ask_start_and_end_angle(&data[0], &data[1]);
    data[5] = object->ask_radius();
    double absolute[3];
    PrototypeAbsoluteCentre(object, prototype, absolute);
    if (prototype == arc) {
        std::copy(absolute, absolute + 3, data + 2);
        return;
    }
    CarryPoint(absolute, arc, data + 2);
    data[5] = ES__transform_length(data[5], arc);
}

void ES_ask_absolute_center_of_arc(tag_t arc, double centre[3]) {
    double data[6];
    ES_ask_data_of_arc_transformed(arc, data);
    std::copy(data + 2, data + 5, centre);
}

void ES_ask_radius_of_arc(tag_t arc, double* radius) {
    if (IsKernelEdge(arc)) {
        CircularEdgeOrRaise(arc);
        txerr(PX_curve_ask_radius(arc, radius));
        return;
    }
    const tag_t prototype = PrototypeOf(arc);
    const double r = ArcOrRaise(prototype, arc)->ask_radius();
    *radius = prototype == arc ? r : ES__transform_length(r, arc);
}

void ES_ask_any_arc_centre(tag_t object, const double frame[9], double centre[3]) {
    MTX3_s f;
    std::copy(frame, frame + 9, f.m);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(PrototypeOf(object), &type, &subtype);
    if (type == ES_ARC_TYPE) {
        // F (M^T c): the arc's own frame M^T c is its absolute centre, which an
        // occurrence carries into the assembly.
        double absolute[3];
        ES_ask_absolute_center_of_arc(object, absolute);
        MTX3_vec_multiply(&f, absolute, centre);
        return;
    }
    if (type == PX_SOLID_TYPE && PX_curve_ask_type(object) == kKernelCircle) {
        double kernel[3];
        txerr(PX_curve_ask_centre(object, kernel));
        MTX3_vec_multiply(&f, kernel, centre);
        return;
    }
    // Anything else is taken for an arc-shaped spline of a drawing.
    double start = 0.0, end = 0.0, found[3], radius = 0.0;
    if (ANN_SPLARC_ask_curve_start_end(object, &start, &end) != 0 ||
        ANN_SPLARC_ask_center_radius(object, start, frame, found, &radius) != 0)
        NotAnArc(object);
    if (std::abs(radius) <= kArcSplineNoRadius &&
        ANN_SPLARC_ask_center_radius(object, (start + end) * 0.5, frame, found, &radius) != 0)
        NotAnArc(object);
    std::copy(found, found + 3, centre);
}

void em21c(const int* ints, const double frame[9], double centre[3]) {
    ES_ask_any_arc_centre(static_cast<tag_t>(ints[14]), frame, centre);
}

// ---- Entity checker ----------------------------------------------------------------------

OM_check_status_t ES__check_arc(tag_t arc, OM_check_control_s*, void*) {
    if (OCC_is_occurrence(arc)) return kGood;
    const tag_t matrix = ES_ask_matrix_tag_of_entity(arc);
    if (matrix == NULL_TAG) {
        OM_check_message("Arc %u has a NULL_TAG csys matrix", arc);
        return kBad;
    }
    const tag_t arcPart = PART_ask_part_of_object(arc);
    const tag_t matrixPart = PART_ask_part_of_object(matrix);
    if (arcPart != matrixPart) {
        OM_check_message("Arc %u in part \"%s\" has csys matrix %u in part \"%s\"", arc, FileNameOrNull(arcPart),
                         matrix, FileNameOrNull(matrixPart));
        return kBad;
    }
    return kGood;
}
