// Resolution of measured objects into the occurrences that the measurements read.
#include <cmath>

#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/es_daxis.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "core/es_measured_kinds.h"
#include "core/geom_reg.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/measure_services.h"
#include "show/show.h"
#include "xforms/assy_context_xform.h"
#include "measure_internal.h"

using namespace Orvo;

namespace {

using Scalars::EntityTypeOf;

// The visibility option of a shown smart object.
constexpr int kShown = 1;

// A smart point that has no occurrence yet is made occurrenceable and shown for
// as long as one entry is resolved; its own visibility option comes back (with a
// regeneration of its display) on every way out.
class PointShownForEntry {
public:
    explicit PointShownForEntry(tag_t object) {
        if (!ES_is_smart_point(object) || !OCC_ask_occurrences_of_entity(object).empty()) return;
        OCC_made_occurrenced(object);
        const int former = SO_ask_visibility_option(object);
        if (former == kShown) return;
        SO_set_visibility_option(object, kShown);
        m_point = object;
        m_former = former;
    }
    ~PointShownForEntry() {
        if (m_point == NULL_TAG || !TAG_ask_pointer_of_tag(m_point)) return;
        SO_set_visibility_option(m_point, m_former);
        DSS_REGEN_regen_object(m_point);
    }
    PointShownForEntry(const PointShownForEntry&) = delete;
    PointShownForEntry& operator=(const PointShownForEntry&) = delete;

private:
    tag_t m_point = NULL_TAG;
    int m_former = kShown;
};

// The occurrence of the object through its transform's assembly context: under
// the work occurrence when there is one, else in the assembly the context names.
tag_t OccurrenceThroughTransform(tag_t transform, tag_t workOcc, tag_t object) {
    return workOcc != NULL_TAG ? XFORM_assy_context_ask_occ(transform, workOcc, object)
                               : XFORM_ask_occ_in_assembly(transform, object, false);
}

tag_t ResolveWithTransform(tag_t object, tag_t transform, tag_t workOcc) {
    // A facet body is looked up through its loaded solid; without one, or when
    // the solid has no occurrence there, through the facet body itself.
    const bool facet = EntityTypeOf(object) == ES_FACET_BODY_TYPE;
    unsigned solid = 0;
    const tag_t lookedUp = facet && GEOM_REG_FACET_has_loaded_solid(object, &solid) && solid != 0
                               ? static_cast<tag_t>(solid)
                               : object;
    tag_t result = OccurrenceThroughTransform(transform, workOcc, lookedUp);
    if (result == NULL_TAG && lookedUp != object) result = OccurrenceThroughTransform(transform, workOcc, object);
    // What a transform places must be seen in the root part.
    if (result != NULL_TAG && PART_ask_part_of_object(result) != CONTEXT_ask_root_part()) return NULL_TAG;
    return result;
}

tag_t ResolveWithoutTransform(tag_t object, tag_t workOcc) {
    if (workOcc == NULL_TAG) return object;
    if (const tag_t found = OCC_find_occurrence(workOcc, object)) return found;
    // An axis line is given an occurrence when it has none and its part is the
    // one the work occurrence places.
    if (ES_is_axis_line(object) &&
        PART_ask_part_of_object(OCC_ask_prototype_of_occ(object)) == OCC_ask_prototype_of_occ(workOcc))
        if (const tag_t made = OCC_establish_occurrence(workOcc, object)) return made;
    return object;
}

tag_t Resolve(tag_t object, tag_t transform, tag_t workOcc) {
    // A null entry, and the tombstone of a deleted object, resolve to nothing.
    if (!Core::RefIsSet(object)) return NULL_TAG;
    // A stub is not looked into.
    if (!TAG_ask_tag_loaded(object)) return object;
    if (OCC_is_part_occurrence(object) || ES_is_direction(object)) return object;
    PointShownForEntry shown(object);
    return transform != NULL_TAG ? ResolveWithTransform(object, transform, workOcc)
                                 : ResolveWithoutTransform(object, workOcc);
}

}  // namespace

void MEASURE_ask_occurrence(int count, const tag_t* objects, const tag_t* transforms, tag_t** occurrences) {
    *occurrences = nullptr;
    if (count <= 0 || !objects) return;
    *occurrences = static_cast<tag_t*>(SM_alloc(static_cast<std::size_t>(count) * sizeof(tag_t)));
    const tag_t workOcc = CONTEXT_ask_work_occ();
    for (int i = 0; i < count; ++i)
        (*occurrences)[i] = Resolve(objects[i], transforms ? transforms[i] : NULL_TAG, workOcc);
}

tag_t MEASURE_get_occurrence(tag_t object, tag_t transform) {
    return Resolve(object, transform, CONTEXT_ask_work_occ());
}

namespace {

// Two axis lines whose directions' cosine exceeds this are parallel: one is then
// measured as a short piece against the other's long line.
constexpr double kParallelAxesCosine = 0.9999;
// Half lengths of the line an axis line is measured as: long, or short against a
// parallel axis.
constexpr double kAxisHalfLength = 1000.0;
constexpr double kParallelAxisHalfLength = 1.0;

// The start and the unit direction of an axis line, moved by the application's
// transform of the line; false for a line of no length.
bool AxisOf(tag_t line, double start[3], double direction[3]) {
    double ends[6];
    ES_ask_coordinates_of_line(line, ends);
    Math::Point3 p[2] = {{ends[0], ends[1], ends[2]}, {ends[3], ends[4], ends[5]}};
    for (Math::Point3& q : p) MEASURE_apply_asmo_transform_to_point(line, &q, &q);
    const double d[3] = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
    double length = 0.0;
    if (VEC3_unitize(d, Numera::kZeroVectorTolerance, &length, direction) != 1) return false;
    start[0] = p[0].x;
    start[1] = p[0].y;
    start[2] = p[0].z;
    return true;
}

// A condemned line of the work part through `start` along the unit direction,
// `half` either way.
tag_t LongLine(const double start[3], const double direction[3], double half) {
    double ends[6];
    for (int c = 0; c < 3; ++c) {
        ends[c] = start[c] - half * direction[c];
        ends[3 + c] = start[c] + half * direction[c];
    }
    tag_t made = NULL_TAG;
    ES_create_line_in_part_condemn(NULL_TAG, ends, &made);
    return made;
}

}  // namespace

tag_t MEASURE__datum_axis_line(tag_t object) {
    if (!Core::RefIsSet(object) || RM_ask_entity_type(object) != DAXIS_TYPE) return object;
    Math::Point3 point = DAXIS_ask_point(object);
    Math::Vector3 direction = DAXIS_ask_direction(object);
    if (MEASURE_apply_asmo_transform_to_point(object, &point, &point))
        MEASURE_apply_asmo_transform_to_vector(object, &direction, &direction);
    const double start[3] = {point.x, point.y, point.z}, d[3] = {direction.x, direction.y, direction.z};
    double unit[3], length = 0.0;
    if (VEC3_unitize(d, Numera::kZeroVectorTolerance, &length, unit) != 1) return object;
    return LongLine(start, unit, kAxisHalfLength);
}

tag_t MEASURE_check_centerline(tag_t line, tag_t other) {
    if (line == NULL_TAG) return NULL_TAG;
    if (!Core::RefIsSet(line) || !ES_is_axis_line(line)) return line;
    double start[3], direction[3];
    if (!AxisOf(line, start, direction)) return line;
    double half = kAxisHalfLength;
    double otherStart[3], otherDirection[3];
    if (Core::RefIsSet(other) && ES_is_axis_line(other) && AxisOf(other, otherStart, otherDirection) &&
        std::fabs(Math::Dot(direction, otherDirection)) > kParallelAxesCosine)
        half = kParallelAxisHalfLength;
    return LongLine(start, direction, half);
}

tag_t Scalars::TransformFromWorkOccurrence(tag_t object) {
    const tag_t work = CONTEXT_ask_work_occ();
    // With no work occurrence the path runs from the root down to an occurrence;
    // a plain object then has none to follow.
    if (work == NULL_TAG && !OCC_is_occurrence(object)) return NULL_TAG;
    return XFORM_assy_context_parms_create(work, object, SO_update_after_parent_body);
}

tag_t Scalars::PastedObjectTransform(tag_t copy, tag_t target) {
    // An object the paste made no copy of has nothing to be read through.
    if (copy == NULL_TAG) return NULL_TAG;
    const tag_t prototype = OCC_ask_prototype_of_occ(copy);
    if (TAG_ask_tag_loaded(prototype) && PART_ask_part_of_object(prototype) == PART_ask_part_of_object(target))
        return NULL_TAG;
    return TransformFromWorkOccurrence(copy);
}
