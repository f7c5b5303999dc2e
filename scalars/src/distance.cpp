// Distance scalars: creators, queries, the evaluation of each kind, update
// permission, defining data, save-as and reassociation, and the copy.
#include "scalars/distance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "core/entity_types.h"
#include "core/es_geom_class.h"
#include "core/es_dirr.h"
#include "core/es_measured_kinds.h"
#include "core/es_point.h"
#include "core/geom_reg.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/cset.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "scalars/SCALAR.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "solidshape/measure.h"
#include "solidshape/measure_cset.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "measure_internal.h"
#include "scalar_internal.h"

using namespace Orvo;

namespace {

using Scalars::EntityTypeOf;
using Scalars::ParentIndexOf;
using Scalars::PasteFailed;
using Scalars::TransformsSetAside;

SCALAR_distance_parms* DistanceOf(tag_t scalar) {
    return OM::ObjectIfOfClass<SCALAR_distance_parms>(SO_ask_parms(scalar));
}

// The placement of a transform that is no assembly-context transform: such a
// transform resolves to its object itself (the occurrence queries answer the
// prototype for it) and places it by its matrix (rows 0 to 2 the axes with the
// origin in column 3) with its scale, the last element, divided out into a plain
// placement. An assembly-context transform places its object through the
// occurrence it resolves to, and has no placement of its own here.
bool PlainPlacementOf(tag_t xform, MTX4_s* out) {
    if (xform == NULL_TAG || XFORM_is_assy_context_xform(xform)) return false;
    *out = XFORM__ask_xform(xform);
    const double s = out->m[15];
    if (s != 0.0 && s != 1.0)
        for (int i = 0; i < 12; ++i) out->m[i] /= s;
    out->m[12] = out->m[13] = out->m[14] = 0.0;
    out->m[15] = 1.0;
    return true;
}

// Whether a point of the object's own part is carried into the assembly by the
// object as an occurrence (an axis line's occurrence leaves it where it is).
bool PlacesPoints(tag_t occurrence) {
    return occurrence != NULL_TAG && OCC_is_occurrence(occurrence) && !ES_is_axis_line(occurrence);
}

// A point of a measured object's own part, in that part's units, carried into the
// scalar's part: by the occurrence the object resolved to (after the units
// factor, which occurrence transforms leave out), and then by a plain transform's
// placement.
void ToScalarPart(tag_t occurrence, tag_t xform, const double in[3], double out[3]) {
    double p[3] = {in[0], in[1], in[2]};
    if (PlacesPoints(occurrence)) {
        const double units = OCC_ask_units_scale(occurrence);
        const double scaled[3] = {in[0] * units, in[1] * units, in[2] * units};
        OCC_transform_point(scaled, occurrence, p);
    }
    MTX4_s m;
    if (PlainPlacementOf(xform, &m))
        MTX4_transform_point(&m, p, out);
    else
        for (int c = 0; c < 3; ++c) out[c] = p[c];
}

// The inverse: a point of the scalar's part into the measured object's own part,
// in its units.
void ToObjectPart(tag_t occurrence, tag_t xform, const double in[3], double out[3]) {
    double p[3] = {in[0], in[1], in[2]};
    MTX4_s m, inverse;
    if (PlainPlacementOf(xform, &m) && MTX4_invert(&m, &inverse) == 1) MTX4_transform_point(&inverse, in, p);
    if (PlacesPoints(occurrence)) {
        OCC_untransform_point(p, occurrence, out);
        const double units = OCC_ask_units_scale(occurrence);
        for (int c = 0; c < 3; ++c) out[c] /= units;
    } else {
        for (int c = 0; c < 3; ++c) out[c] = p[c];
    }
}

// The objects a two-object measurement reads: each resolved with its transform
// into the occurrence that places it (MEASURE_get_occurrence), with the
// placement of a plain transform beside it. Resolving stops at the first object
// that resolves to nothing.
struct MeasuredPair {
    tag_t object[2] = {NULL_TAG, NULL_TAG};
    MTX4_s placement[2];
    bool placed[2] = {false, false};

    const double* Placement(int i) const { return placed[i] ? placement[i].m : nullptr; }
    // Whether both objects resolved.
    bool Resolved() const { return object[0] != NULL_TAG && object[1] != NULL_TAG; }
};

// Resolves objects[i] with transforms[i] through `resolve` (given an object and
// its transform, answering what is measured) and keeps the plain placements.
template <class Resolve>
MeasuredPair ResolvePair(const tag_t objects[2], const tag_t transforms[2], Resolve resolve) {
    MeasuredPair pair;
    for (int i = 0; i < 2; ++i) {
        pair.object[i] = Core::RefIsSet(objects[i]) ? resolve(objects[i], transforms[i]) : NULL_TAG;
        if (pair.object[i] == NULL_TAG) break;
        pair.placed[i] = PlainPlacementOf(transforms[i], &pair.placement[i]);
    }
    return pair;
}

// The lines a measurement made for axis lines, logged for deletion on every way
// out, exceptions included. Only the lines made here: an object resolved to an
// occurrence is real geometry and stays.
class TemporaryLines {
public:
    TemporaryLines() = default;
    TemporaryLines(const TemporaryLines&) = delete;
    TemporaryLines& operator=(const TemporaryLines&) = delete;
    ~TemporaryLines() {
        for (tag_t line : m_made)
            if (TAG_ask_pointer_of_tag(line)) UPDATE_log_entity_to_delete(line);
    }
    // The object to measure for `object`: the line MEASURE_check_centerline makes
    // for an axis line (kept to be deleted), else the object itself.
    tag_t AxisMeasuredAs(tag_t object, tag_t other) {
        const tag_t measured = MEASURE_check_centerline(object, other);
        if (measured != object) m_made.push_back(measured);
        return measured;
    }
    // The object the facet measurement reads for `object`: the long line of a
    // datum axis (kept to be deleted), else the object itself.
    tag_t DatumAxisMeasuredAs(tag_t object) {
        const tag_t measured = MEASURE__datum_axis_line(object);
        if (measured != object) m_made.push_back(measured);
        return measured;
    }

private:
    std::vector<tag_t> m_made;
};

bool IsFacetBody(tag_t object) { return EntityTypeOf(object) == ES_FACET_BODY_TYPE; }

// The geometry class the local minimum's start-guess rule gives a facet body.
constexpr int kFacetGuessKind = 4;

// Whether the scalar serves a geometric expression: exactly one feature record
// references it, and that record is a geometric-expression feature. Such a
// scalar measures in the assembly its transforms name and keeps its points in
// its objects' parts.
bool ServesGeometricExpression(tag_t scalar) {
    tag_t* records = nullptr;
    const int count = FREC_ask_referencing_frecs_of_object(scalar, &records);
    const bool serves = count == 1 && GEXP_is_gexp_frec(records[0]);
    SM_free(records);
    return serves;
}

// A smart point is copied with the paste; anything else takes its copy from the
// copy map, or stays itself. 0 with *copy, or the failing copy's code.
int CopyOfParent(CMCP_closure* closure, tag_t object, int entityType, tag_t* copy) {
    *copy = NULL_TAG;
    if (!Core::RefIsSet(object)) return 0;
    if (EntityTypeOf(object) == entityType && SO_is_so(object)) return CMCP_copy_object(closure, object, copy);
    const tag_t mapped = OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), object);
    *copy = mapped != NULL_TAG ? mapped : object;
    return 0;
}

void RefuseUnless(bool ok) {
    if (!ok) ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Invalid input for a distance measurement");
}

template <class Parms>
tag_t CreateDistance(tag_t part, SO_update_option_t option, int classId, const tag_t objects[2],
                     const tag_t transforms[2], Parms&& store) {
    RefuseUnless(objects && Core::RefIsSet(objects[0]) && Core::RefIsSet(objects[1]));
    const tag_t xforms[2] = {transforms ? transforms[0] : NULL_TAG, transforms ? transforms[1] : NULL_TAG};
    for (tag_t x : xforms) RefuseUnless(x == NULL_TAG || XFORM_is_xform(x));
    return Core::RunUndoable([&] {
        const tag_t made = SCALAR__create(part, classId);
        auto* parms = static_cast<SCALAR_distance_parms*>(SO_ask_parms(made));
        parms->SetObject0(objects[0]);
        parms->SetObject1(objects[1]);
        parms->SetXform0(xforms[0]);
        parms->SetXform1(xforms[1]);
        store(parms);
        SCALAR__set_dimensionality(made, SCALAR_dim_length);
        SO_update_called_from_create(made, option);
        MEASURE__reset_parent_update_options(option, 2, objects);
        return made;
    });
}

SO_evaluate_status_t MinimumDistance(SCALAR_distance_parms* parms, double value, bool store, bool raise,
                                     double* result);

}  // namespace

namespace Orvo {

// ---- Minimum distance ---------------------------------------------------------------------

SO_evaluate_status_t SCALAR_distance_parms::evaluate_scalar_parms(SO_update_mode_t, double value, double* result) {
    return Measure(value, false, result);
}

SO_evaluate_status_t SCALAR_distance_parms::EvalParmsOnly(double* value) {
    const double stored = static_cast<SCALAR*>(AskOwner())->GetDbl();
    return Measure(stored, true, value);
}

SO_evaluate_status_t SCALAR_distance_parms::Measure(double value, bool application, double* result) {
    return MinimumDistance(this, value, !application, !application, result);
}

}  // namespace Orvo

namespace {

// The minimum distance of the definition's objects. With `store` the closest
// points and the approximate flag are stored; with `raise` a failed measurement
// raises the service's status, otherwise it fails. Either way it keeps the value.
SO_evaluate_status_t MinimumDistance(SCALAR_distance_parms* parms, double value, bool store, bool raise,
                                     double* result) {
    *result = value;
    const tag_t stored[2] = {parms->GetObject0(), parms->GetObject1()};
    const tag_t xform[2] = {parms->GetXform0(), parms->GetXform1()};
    // A geometric expression's objects are their occurrences in the assembly the
    // transforms name, never measured as components. Otherwise, with a transform
    // the objects are the occurrences their transforms place (a part occurrence
    // stays itself and is measured as a component); without, the objects
    // themselves.
    const bool expression = ServesGeometricExpression(parms->AskOwnerTag());
    const bool transformed = xform[0] != NULL_TAG || xform[1] != NULL_TAG;
    const MeasuredPair pair = ResolvePair(stored, xform, [&](tag_t object, tag_t transform) {
        if (expression) return transform != NULL_TAG ? XFORM_ask_occ_in_assembly(transform, object) : object;
        return !transformed || OCC_is_part_occurrence(object) ? object : MEASURE_get_occurrence(object, transform);
    });
    if (!pair.Resolved()) {
        ERROR_note("NULL_TAG founded");
        return SO_evaluate_failed;
    }
    // Axis lines are measured as the axes they stand for, the first against the second.
    TemporaryLines temporaries;
    tag_t object[2] = {pair.object[0], pair.object[1]};
    object[0] = temporaries.AxisMeasuredAs(object[0], object[1]);
    object[1] = temporaries.AxisMeasuredAs(object[1], NULL_TAG);
    const bool component = !expression && (OCC_is_part_occurrence(object[0]) || OCC_is_part_occurrence(object[1]));
    double r[7] = {};
    int status = 0;
    bool approximate = false;
    if (component) {
        const bool exact = MEASURE__is_component_exact(object[0], true) && MEASURE__is_component_exact(object[1], true);
        tag_t bodies[2] = {NULL_TAG, NULL_TAG};
        status = MEASURE_distance_between_components(object[0], object[1], true, exact, &r[0], bodies, r + 1, r + 4);
        approximate = !exact || IsFacetBody(bodies[0]) || IsFacetBody(bodies[1]);
    } else if (IsFacetBody(object[0]) || IsFacetBody(object[1])) {
        approximate = true;
        object[0] = temporaries.DatumAxisMeasuredAs(object[0]);
        object[1] = temporaries.DatumAxisMeasuredAs(object[1]);
        MTX4_s m[2];
        const bool applied0 = MEASURE_ask_asmo_transform(object[0], &m[0]);
        const bool applied1 = MEASURE_ask_asmo_transform(object[1], &m[1]);
        if (!applied0 && !applied1) {
            status = GEOM_REG_FACET_measure_distance(object[0], object[1], r + 1, &r[0]);
        } else {
            status = GEOM_REG_FACET_measure_distance_with_transform(object[0], object[1], r + 1, &m[0], &m[1]);
            r[0] = Math::Distance(r + 1, r + 4);
        }
    } else if ((IsFacetBody(stored[0]) || IsFacetBody(stored[1])) &&
               GEOM_REG_MEASURE_UTILS_should_measure_lightweight(false, object[0], object[1]) &&
               GEOM_REG_MEASURE_UTILS_compute_min_distance_for_lightweight(object[0], r + 1, object[1], r + 4, &r[0])) {
        // A faceted object measured through the precise solid it stands for may
        // be measured on the solid's lightweight form instead.
        approximate = true;
    } else {
        s392_placed(object[0], pair.Placement(0), object[1], pair.Placement(1), 0, 0, nullptr, nullptr, r, &status);
    }
    // A failed measurement keeps the value: in an update it raises the service's
    // status (component distances included, whose failure would otherwise pass
    // for a distance of whatever the outputs hold).
    if (status != 0) {
        if (raise) ERROR_raise(__FILE__, __LINE__, status, "Failed to get closest approach");
        return SO_evaluate_failed;
    }
    if (store) {
        double own[3];
        ToObjectPart(object[0], component ? NULL_TAG : xform[0], r + 1, own);
        parms->SetClosestPoint0(own);
        ToObjectPart(object[1], component ? NULL_TAG : xform[1], r + 4, own);
        parms->SetClosestPoint1(own);
        parms->SetIsApproximate(approximate);
    }
    *result = r[0];
    return SO_evaluate_ok;
}

}  // namespace

namespace Orvo {

bool SCALAR_distance_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    // Parents the caller already found blocking hold the distance back too.
    if (OM_ask_set_size(blocking) > 0) return false;
    const tag_t object[2] = {GetObject0(), GetObject1()};
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    for (int i = 0; i < 2; ++i) {
        if (!Core::RefIsSet(object[i]) || !TAG_ask_tag_loaded(object[i])) return false;
        if (xform[i] != NULL_TAG && (!TAG_ask_tag_loaded(xform[i]) || !XFORM_assy_context_is_fully_loaded(xform[i])))
            return false;
        // An object its transform places nowhere in the assembly cannot be measured.
        if (xform[i] != NULL_TAG && MEASURE_get_occurrence(object[i], xform[i]) == NULL_TAG) return false;
        if (OCC_is_part_occurrence(object[i]) && !MEASURE__any_solids_in_component(object[i], true)) return false;
    }
    // Measured only while its part is the work part, and not under a suppressed feature.
    if (CONTEXT_ask_work_part() != PART_ask_part_of_object(AskOwnerTag())) return false;
    if (Scalars::OwningFeatureSuppressed(AskOwnerTag())) return false;
    return SCALAR_parms::can_so_update(blocking, pending);
}

int SCALAR_distance_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(2 * sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(2 * sizeof(tag_t)));
    (*parents)[0] = GetObject0();
    (*parents)[1] = GetObject1();
    (*xforms)[0] = GetXform0();
    (*xforms)[1] = GetXform1();
    return 2;
}

bool SCALAR_distance_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    bool found = SCALAR_parms::detect_save_as(parents, xforms, count);
    const tag_t owner = AskOwnerTag();
    const tag_t object[2] = {GetObject0(), GetObject1()};
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    for (int i = 0; i < 2; ++i) {
        const tag_t o = object[i];
        // A smart point of the scalar's own part moves with the part.
        if (!Core::RefIsSet(o) || (EntityTypeOf(o) == ES_POINT_TYPE && IP_are_objects_in_same_part(o, owner))) continue;
        found = IP_detect_save_as(o, xform[i], count, xforms, parents) || found;
    }
    return found;
}

bool SCALAR_distance_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool, tag_t candidate) {
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    if (referrer == AskOwner())
        return IP_can_be_reassociated(xform[0], candidate) || IP_can_be_reassociated(xform[1], candidate);
    const tag_t object[2] = {GetObject0(), GetObject1()};
    for (int i = 0; i < 2; ++i) {
        const int reference = ParentIndexOf(this, object[i]);
        if (reference >= 0 && IP_can_be_reassociated(reference, xform[i], candidate, index)) return true;
    }
    return false;
}

bool SCALAR_distance_parms::is_ip_so(bool wide) { return MEASURE_is_ip_so(AskOwnerTag(), wide); }

bool SCALAR_distance_parms::delete_so_link(tag_t parent) {
    return Scalars::DeleteMeasuredLink(this, parent, {{&object0AttId, &xform0AttId}, {&object1AttId, &xform1AttId}},
                                       true);
}

// A distance whose parent was deleted, or that reads across parts, is updated at
// once rather than left waiting while updates are delayed.
int SCALAR_distance_parms::is_delayable() {
    if (RM_ask_deleted_parent_state(AskOwnerTag()) || is_ip_so(false)) return 0;
    return SCALAR_parms::is_delayable();
}

int SCALAR_distance_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    TransformsSetAside aside(this);
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    const tag_t object[2] = {GetObject0(), GetObject1()};
    tag_t copy[2] = {NULL_TAG, NULL_TAG};
    tag_t formerEntry[2] = {NULL_TAG, NULL_TAG};
    for (int i = 0; i < 2; ++i) {
        const bool smartPoint = Core::RefIsSet(object[i]) && EntityTypeOf(object[i]) == ES_POINT_TYPE &&
                                SO_is_so(object[i]);
        if (const int code = CopyOfParent(closure, object[i], ES_POINT_TYPE, &copy[i]))
            return PasteFailed(source, target, SCALAR_PASTE_POINT_COPY_FAILED, code);
        if (smartPoint && copy[i] == NULL_TAG)
            return PasteFailed(source, target, SCALAR_PASTE_POINT_NOT_COPIED, SCALAR_PASTE_FAILED);
    }
    if (copy[0] == NULL_TAG || copy[1] == NULL_TAG)
        return PasteFailed(source, target, SCALAR_PASTE_OBJECT_MISSING, SCALAR_PASTE_FAILED);
    // The base copy writes prototypes: an occurrence's object maps to it for the
    // duration of the base copy, and the copy map gets its entries back after.
    for (int i = 0; i < 2; ++i)
        if (map && OCC_is_occurrence(copy[i])) {
            formerEntry[i] = OM_lookup_in_tag_map(map, object[i]);
            OM_insert_into_tag_map(map, object[i], OCC_ask_prototype_of_occ(copy[i]));
        }
    const int code = SCALAR_parms::copy(source, closure, target);
    for (int i = 0; i < 2; ++i)
        if (map && OCC_is_occurrence(copy[i])) OM_insert_into_tag_map(map, object[i], formerEntry[i]);
    if (code != 0) return PasteFailed(source, target, SCALAR_PASTE_BASE_COPY_FAILED, code);
    aside.Restore();
    // An object whose copy is an occurrence of another part is measured through a
    // transform from the work occurrence to that occurrence; the definition keeps
    // the occurrence's prototype, which the base copy wrote.
    auto* made = static_cast<SCALAR_distance_parms*>(SO_ask_parms(target));
    for (int i = 0; i < 2; ++i) {
        const tag_t xform = OCC_is_occurrence(copy[i]) ? Scalars::PastedObjectTransform(copy[i], target) : NULL_TAG;
        if (xform == NULL_TAG) continue;
        const tag_t prototype = OCC_ask_prototype_of_occ(copy[i]);
        if (i == 0) {
            made->SetObject0(prototype);
            made->SetXform0(xform);
        } else {
            made->SetObject1(prototype);
            made->SetXform1(xform);
        }
    }
    return 0;
}

// ---- Component sets -----------------------------------------------------------------------

SO_evaluate_status_t SCALAR_dist_comp_sets_parms::Measure(double value, bool application, double* result) {
    return evaluate_parms(SO_update_mode_normal, value, application, result);
}

SO_evaluate_status_t SCALAR_dist_comp_sets_parms::evaluate_parms(SO_update_mode_t, double value, bool application,
                                                                 double* result) {
    *result = value;
    const tag_t set[2] = {GetObject0(), GetObject1()};
    // A set that is gone (deleted since) is missing as one never given.
    if (!CSET_is_cset(set[0]) || !CSET_is_cset(set[1])) return SO_evaluate_failed;
    // An update follows the sets as they are now (a component deleted or added
    // below a member changes the instances to follow).
    if (!application) StorePlacingInstances();
    double distance = 0.0, p0[3], p1[3];
    tag_t bodies[2] = {NULL_TAG, NULL_TAG};
    const int status = MEASURE_distance_between_component_sets(set[0], set[1], true, true, &distance, bodies, p0, p1);
    if (status != 0)
        ERROR_raise(__FILE__, __LINE__, status, "Failed to get minimum distance between two component sets");
    // The sets' points are in the assembly's coordinates already: stored as they come.
    if (!application) {
        SetClosestPoint0(p0);
        SetClosestPoint1(p1);
        SetIsApproximate(IsFacetBody(bodies[0]) || IsFacetBody(bodies[1]));
    }
    *result = distance;
    return SO_evaluate_ok;
}

// The sets are what is measured: each must be there, loaded and hold a solid. The
// placing instances only bring the distance up to date; one that is gone or not
// loaded does not hold it back (the sets answer for what is left of them).
bool SCALAR_dist_comp_sets_parms::can_so_update(OM::Set* const blocking, OM::Set* const) {
    const tag_t set[2] = {GetObject0(), GetObject1()};
    for (tag_t s : set) {
        int solids = 0;
        if (!Core::RefIsSet(s) || !TAG_ask_tag_loaded(s)) {
            if (blocking && Core::RefIsSet(s)) blocking->Insert(s);
            return false;
        }
        if (MEASURE__get_number_of_solid_in_cset(s, true, &solids) != 0 || solids < 1) return false;
    }
    return true;
}

// The copy follows the instances of the sets it was given (those the copy map
// gives) from the moment it is made, not those of the source.
int SCALAR_dist_comp_sets_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const int code = SCALAR_distance_parms::copy(source, closure, target);
    if (code != 0) return code;
    if (auto* made = OM::ObjectIfOfClass<SCALAR_dist_comp_sets_parms>(SO_ask_parms(target)))
        made->StorePlacingInstances();
    return 0;
}

void SCALAR_dist_comp_sets_parms::StorePlacingInstances() {
    std::vector<tag_t> instances;
    for (tag_t set : {GetObject0(), GetObject1()}) {
        if (!Core::RefIsSet(set) || !CSET_is_cset(set)) continue;
        for (tag_t component : CSET_ask_all_part_occs(set))
            for (tag_t p = component; p != NULL_TAG; p = OCC_ask_parent_part_occ(p)) {
                const tag_t instance = OCC_ask_instance_of_part_occ(p);
                if (instance != NULL_TAG && std::find(instances.begin(), instances.end(), instance) == instances.end())
                    instances.push_back(instance);
            }
    }
    const int count = static_cast<int>(instances.size());
    bool same = GetPlacingInstancesLength() == count;
    for (int i = 0; same && i < count; ++i) same = GetPlacingInstancesElem(i) == instances[i];
    if (same) return;
    SetPlacingInstancesLength(count);
    for (int i = 0; i < count; ++i) SetPlacingInstancesElem(i, instances[i]);
}

// Component sets belong to the assembly: the measurement is always interpart.
bool SCALAR_dist_comp_sets_parms::is_ip_so(bool) { return true; }

int SCALAR_dist_comp_sets_parms::is_delayable() { return 0; }

// ---- Two points ---------------------------------------------------------------------------

SO_evaluate_status_t SCALAR_dist_2_points_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result) {
    double a[3], b[3];
    ES_ask_coordinates_of_point(GetPoint0(), a);
    ES_ask_coordinates_of_point(GetPoint1(), b);
    *result = Math::Distance(a, b);
    return SO_evaluate_ok;
}

// ---- Local minimum ------------------------------------------------------------------------

SO_evaluate_status_t SCALAR_local_dist_parms::Measure(double value, bool application, double* result) {
    *result = value;
    const tag_t stored[2] = {GetObject0(), GetObject1()};
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    const tag_t point[2] = {GetPoint0(), GetPoint1()};
    if (!Core::RefIsSet(point[0]) || !Core::RefIsSet(point[1])) return SO_evaluate_failed;
    // A transformed object is measured at its occurrence in the assembly, made
    // when it has none yet.
    const MeasuredPair pair = ResolvePair(stored, xform, [](tag_t object, tag_t transform) {
        return transform != NULL_TAG ? XFORM_ask_occ_in_assembly(transform, object) : object;
    });
    if (!pair.Resolved()) return SO_evaluate_failed;
    const tag_t* object = pair.object;
    // Bodies, facet bodies, datum axes and planes are measured whole: a start
    // guess only narrows faces, edges and curves.
    int guess[2] = {1, 1};
    // A curve against a solid entity, or a facet body on either side, is
    // measured without start guesses.
    int kind[2];
    for (int i = 0; i < 2; ++i) {
        const int none = 0;
        kind[i] = IsFacetBody(object[i]) ? kFacetGuessKind : es0017(&object[i], &none);
    }
    if (kind[0] == kFacetGuessKind || kind[1] == kFacetGuessKind ||
        (kind[0] == ES_GEOM_CLASS_CURVE && EntityTypeOf(object[1]) == PX_SOLID_TYPE) ||
        (kind[1] == ES_GEOM_CLASS_CURVE && EntityTypeOf(object[0]) == PX_SOLID_TYPE))
        guess[0] = guess[1] = 0;
    for (int i = 0; i < 2; ++i) {
        const int type = EntityTypeOf(object[i]);
        const tag_t prototype = OCC_ask_prototype_of_occ(object[i]);
        if (ES_solid_is_a_body(prototype) || type == ES_FACET_BODY_TYPE || type == DAXIS_TYPE || type == DPLANE_TYPE ||
            type == ES_PLANE_TYPE)
            guess[i] = 0;
    }
    Math::Point3 near[2];
    for (int i = 0; i < 2; ++i) {
        double p[3];
        ES_ask_coordinates_of_point(point[i], p);
        near[i] = Math::Point3{p[0], p[1], p[2]};
        MEASURE_apply_asmo_transform_to_point(object[i], &near[i], &near[i]);
    }
    const double g0[3] = {near[0].x, near[0].y, near[0].z}, g1[3] = {near[1].x, near[1].y, near[1].z};
    double r[7];
    int status = 0;
    s392_placed(object[0], pair.Placement(0), object[1], pair.Placement(1), guess[0], guess[1], g0, g1, r, &status);
    if (status != 0) ERROR_raise(__FILE__, __LINE__, status, "Failed to get local closest approach");
    if (!application) {
        double own[3];
        ToObjectPart(object[0], xform[0], r + 1, own);
        SetClosestPoint0(own);
        ToObjectPart(object[1], xform[1], r + 4, own);
        SetClosestPoint1(own);
    }
    *result = r[0];
    return SO_evaluate_ok;
}

bool SCALAR_local_dist_parms::delete_so_link(tag_t parent) {
    return Scalars::DeleteMeasuredLink(this, parent,
                                       {{&object0AttId, &xform0AttId},
                                        {&object1AttId, &xform1AttId},
                                        {&point0AttId, nullptr},
                                        {&point1AttId, nullptr}},
                                       true);
}

int SCALAR_local_dist_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const int code = SCALAR_distance_parms::copy(source, closure, target);
    if (code != 0) return code;
    const tag_t point[2] = {GetPoint0(), GetPoint1()};
    tag_t copy[2];
    const int notCopied[2] = {SCALAR_PASTE_POINT0_NOT_COPIED, SCALAR_PASTE_POINT1_NOT_COPIED};
    for (int i = 0; i < 2; ++i) {
        const bool smart = Core::RefIsSet(point[i]) && EntityTypeOf(point[i]) == ES_POINT_TYPE && SO_is_so(point[i]);
        if (const int failed = CopyOfParent(closure, point[i], ES_POINT_TYPE, &copy[i])) return failed;
        if (smart && copy[i] == NULL_TAG) return PasteFailed(source, target, notCopied[i], SCALAR_PASTE_FAILED);
        if (copy[i] == NULL_TAG) return PasteFailed(source, target, SCALAR_PASTE_POINT_MISSING, SCALAR_PASTE_FAILED);
    }
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    for (int i = 0; i < 2; ++i)
        if (map) OM_insert_into_tag_map(map, point[i], copy[i]);
    auto* made = static_cast<SCALAR_local_dist_parms*>(SO_ask_parms(target));
    made->SetPoint0(copy[0]);
    made->SetPoint1(copy[1]);
    return 0;
}

// ---- Maximum distance ---------------------------------------------------------------------

SO_evaluate_status_t SCALAR_max_dist_parms::Measure(double value, bool application, double* result) {
    *result = value;
    const tag_t stored[2] = {GetObject0(), GetObject1()};
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    // With either transform set both objects are the occurrences that place them.
    const bool transformed = xform[0] != NULL_TAG || xform[1] != NULL_TAG;
    const MeasuredPair pair = ResolvePair(stored, xform, [&](tag_t object, tag_t transform) {
        return transformed ? MEASURE_get_occurrence(object, transform) : object;
    });
    if (!pair.Resolved()) return SO_evaluate_failed;
    const tag_t* object = pair.object;
    // Each object moved by a plain transform's placement and then by the
    // application's transform.
    MTX4_s m[2];
    bool moved[2];
    for (int i = 0; i < 2; ++i) {
        MTX4_s application_transform;
        const bool applied = MEASURE_ask_asmo_transform(object[i], &application_transform);
        moved[i] = pair.placed[i] || applied;
        if (pair.placed[i] && applied)
            MTX4_multiply(&pair.placement[i], &application_transform, &m[i]);
        else
            m[i] = pair.placed[i] ? pair.placement[i] : application_transform;
    }
    double p[2][3];
    const int status = JAUTL_SINGLE_MEASURE_ask_maximum_dist(object[0], nullptr, moved[0] ? &m[0] : nullptr, object[1],
                                                             nullptr, moved[1] ? &m[1] : nullptr, true, p[0], p[1]);
    if (status != 0) ERROR_raise(__FILE__, __LINE__, status, "Failed to get maximum distance");
    if (!application) {
        double own[3];
        ToObjectPart(object[0], xform[0], p[0], own);
        SetClosestPoint0(own);
        ToObjectPart(object[1], xform[1], p[1], own);
        SetClosestPoint1(own);
    }
    *result = Math::Distance(p[0], p[1]);
    return SO_evaluate_ok;
}

// ---- Projected distance -------------------------------------------------------------------

SO_evaluate_status_t SCALAR_projected_dist_parms::Measure(double value, bool application, double* result) {
    *result = value;
    const tag_t dir = GetDir();
    if (!Core::RefIsSet(dir) || !TAG_ask_tag_loaded(dir) || !ES_is_direction(dir)) return SO_evaluate_failed;
    const tag_t stored[2] = {GetObject0(), GetObject1()};
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    const MeasuredPair pair = ResolvePair(stored, xform, [](tag_t object, tag_t transform) {
        return transform != NULL_TAG ? MEASURE_get_occurrence(object, transform) : object;
    });
    if (!pair.Resolved()) return SO_evaluate_failed;
    const tag_t* object = pair.object;
    // A direction of a part below the root is carried into the assembly by the
    // work occurrence, or by the first object's occurrence when there is none.
    const bool belowRoot = PART_ask_part_of_object(dir) != CONTEXT_ask_root_part();
    const tag_t workOcc = CONTEXT_ask_work_occ();
    const auto directionMappedIf = [&](bool map, double out[3]) {
        const Math::Vector3 v = ES_ask_direction_vector(dir);
        const double unit[3] = {v.x, v.y, v.z};
        if (map)
            OCC_transform_vector(unit, workOcc != NULL_TAG ? workOcc : object[0], out);
        else
            for (int c = 0; c < 3; ++c) out[c] = unit[c];
    };
    double direction[3];
    directionMappedIf(belowRoot, direction);
    const int type = GetProjectionType();
    if (type == 0) {
        // The minimum distance refreshes the stored closest points in every mode;
        // when it fails they are stale, and the old value stays.
        double ignored = value;
        if (MinimumDistance(this, value, true, !application, &ignored) != SO_evaluate_ok) return SO_evaluate_failed;
    } else {
        double p[2][3];
        const int status = JAUTL_SINGLE_MEASURE_ask_clearance_dist(type, object[0], nullptr, object[1], nullptr, true,
                                                                   direction, p[0], p[1]);
        if (status != 0) ERROR_raise(__FILE__, __LINE__, status, "Failed in calculation of projected clearance");
        if (!application) {
            double own[3];
            ToObjectPart(object[0], NULL_TAG, p[0], own);
            SetClosestPoint0(own);
            ToObjectPart(object[1], NULL_TAG, p[1], own);
            SetClosestPoint1(own);
        }
    }
    // The stored points, carried into the scalar's part and through the
    // application's transforms, give the vector that is projected.
    double closest[2][3], placed[2][3];
    GetClosestPoint0(closest[0]);
    GetClosestPoint1(closest[1]);
    for (int i = 0; i < 2; ++i) {
        ToScalarPart(object[i], type == 0 ? xform[i] : NULL_TAG, closest[i], placed[i]);
        Math::Point3 q{placed[i][0], placed[i][1], placed[i][2]};
        MEASURE_apply_asmo_transform_to_point(object[i], &q, &q);
        placed[i][0] = q.x;
        placed[i][1] = q.y;
        placed[i][2] = q.z;
    }
    // The projection's direction: mapped again only when the first object is an occurrence.
    directionMappedIf(belowRoot && OCC_is_occurrence(object[0]), direction);
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = placed[1][c] - placed[0][c];
    const double length = Math::Norm(d);
    // A vector no longer than the zero-vector tolerance has no direction: it projects to 0.
    *result = length > Numera::kZeroVectorTolerance ? std::fabs(Math::Dot(direction, d) / length) * length : 0.0;
    return SO_evaluate_ok;
}

bool SCALAR_projected_dist_parms::delete_so_link(tag_t parent) {
    return Scalars::DeleteMeasuredLink(
        this, parent, {{&object0AttId, &xform0AttId}, {&object1AttId, &xform1AttId}, {&dirAttId, nullptr}}, true);
}

int SCALAR_projected_dist_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const int code = SCALAR_distance_parms::copy(source, closure, target);
    if (code != 0) return code;
    const tag_t dir = GetDir();
    const bool smart = Core::RefIsSet(dir) && EntityTypeOf(dir) == DIRR_ENTITY_TYPE && SO_is_so(dir);
    tag_t copy = NULL_TAG;
    if (const int failed = CopyOfParent(closure, dir, DIRR_ENTITY_TYPE, &copy)) return failed;
    if (smart && copy == NULL_TAG)
        return PasteFailed(source, target, SCALAR_PASTE_DIRECTION_NOT_COPIED, SCALAR_PASTE_FAILED);
    if (copy == NULL_TAG) return PasteFailed(source, target, SCALAR_PASTE_DIRECTION_MISSING, SCALAR_PASTE_FAILED);
    if (OM_tag_map* map = CMCP_ask_copy_map(closure)) OM_insert_into_tag_map(map, dir, copy);
    static_cast<SCALAR_projected_dist_parms*>(SO_ask_parms(target))->SetDir(copy);
    return 0;
}

}  // namespace Orvo

// ---- Creators -------------------------------------------------------------------------------

tag_t SCALAR_create_minimum_distance(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                     const tag_t transforms[2]) {
    return CreateDistance(part, option, SCALAR_distance_parmsClassId, objects, transforms, [](auto*) {});
}

tag_t SCALAR_create_maximum_distance(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                     const tag_t transforms[2]) {
    return CreateDistance(part, option, SCALAR_max_dist_parmsClassId, objects, transforms, [](auto*) {});
}

tag_t SCALAR_create_local_dist(tag_t part, SO_update_option_t option, const tag_t objects[2], const tag_t transforms[2],
                               const tag_t points[2]) {
    RefuseUnless(points && Core::RefIsSet(points[0]) && Core::RefIsSet(points[1]) &&
                 EntityTypeOf(points[0]) == ES_POINT_TYPE && EntityTypeOf(points[1]) == ES_POINT_TYPE);
    return CreateDistance(part, option, SCALAR_local_dist_parmsClassId, objects, transforms,
                          [&](SCALAR_distance_parms* parms) {
                              auto* local = static_cast<SCALAR_local_dist_parms*>(parms);
                              local->SetPoint0(points[0]);
                              local->SetPoint1(points[1]);
                          });
}

tag_t SCALAR_create_projected_dist(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                   const tag_t transforms[2], tag_t direction, int projectionType) {
    RefuseUnless(Core::RefIsSet(direction) && ES_is_direction(direction) && projectionType >= 0 && projectionType <= 3);
    const tag_t made = CreateDistance(part, option, SCALAR_projected_dist_parmsClassId, objects, transforms,
                                      [&](SCALAR_distance_parms* parms) {
                                          auto* projected = static_cast<SCALAR_projected_dist_parms*>(parms);
                                          projected->SetDir(direction);
                                          projected->SetProjectionType(projectionType);
                                      });
    MEASURE__reset_parent_update_options(option, 1, &direction);
    return made;
}

tag_t SCALAR_create_dist_comp_sets(tag_t part, SO_update_option_t option, const tag_t sets[2]) {
    if (!sets || !CSET_is_cset(sets[0]) || !CSET_is_cset(sets[1])) {
        RDEBUG_REFUSAL(__func__, "a component-set distance needs two component sets");
        return NULL_TAG;
    }
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    return CreateDistance(part, option, SCALAR_dist_comp_sets_parmsClassId, sets, none, [](auto* parms) {
        static_cast<SCALAR_dist_comp_sets_parms*>(parms)->StorePlacingInstances();
    });
}

tag_t SCALAR_create_dist_2_points(tag_t part, SO_update_option_t option, const tag_t points[2]) {
    RefuseUnless(points && Core::RefIsSet(points[0]) && Core::RefIsSet(points[1]) &&
                 EntityTypeOf(points[0]) == ES_POINT_TYPE && EntityTypeOf(points[1]) == ES_POINT_TYPE);
    return Core::RunUndoable([&] {
        const tag_t made = SCALAR__create(part, SCALAR_dist_2_points_parmsClassId);
        auto* parms = static_cast<SCALAR_dist_2_points_parms*>(SO_ask_parms(made));
        parms->SetPoint0(points[0]);
        parms->SetPoint1(points[1]);
        SCALAR__set_dimensionality(made, SCALAR_dim_length);
        SO_update_called_from_create(made, option);
        return made;
    });
}

// ---- Queries --------------------------------------------------------------------------------

void SCALAR_distance_ask_objects(tag_t scalar, tag_t* object0, tag_t* object1) {
    if (MACH__checking_level > 0 && (!object0 || !object1))
        ERROR_assertion_failed(__FILE__, __LINE__, "object0 != NULL && object1 != NULL");
    const SCALAR_distance_parms* parms = DistanceOf(scalar);
    *object0 = parms ? parms->GetObject0() : NULL_TAG;
    *object1 = parms ? parms->GetObject1() : NULL_TAG;
}

void SCALAR_distance_ask_xforms(tag_t scalar, tag_t* xform0, tag_t* xform1) {
    if (MACH__checking_level > 0 && (!xform0 || !xform1))
        ERROR_assertion_failed(__FILE__, __LINE__, "xform0 != NULL && xform1 != NULL");
    const SCALAR_distance_parms* parms = DistanceOf(scalar);
    *xform0 = parms ? parms->GetXform0() : NULL_TAG;
    *xform1 = parms ? parms->GetXform1() : NULL_TAG;
}

void SCALAR_dist_component_sets_ask_objects(tag_t scalar, tag_t* set0, tag_t* set1) {
    SCALAR_distance_ask_objects(scalar, set0, set1);
}

void SCALAR_dist_component_sets_ask_points(tag_t scalar, double point0[3], double point1[3]) {
    SCALAR_distance_ask_points(scalar, point0, point1);
}

void SCALAR_max_dist_ask_objects(tag_t scalar, tag_t* object0, tag_t* object1) {
    SCALAR_distance_ask_objects(scalar, object0, object1);
}

void SCALAR_max_dist_ask_xforms(tag_t scalar, tag_t* xform0, tag_t* xform1) {
    SCALAR_distance_ask_xforms(scalar, xform0, xform1);
}

bool SCALAR_distance_is_approximate(tag_t scalar) {
    const SCALAR_distance_parms* parms = DistanceOf(scalar);
    return parms && parms->GetIsApproximate();
}

void SCALAR_distance_ask_points(tag_t scalar, double point0[3], double point1[3]) {
    SCALAR_distance_parms* parms = DistanceOf(scalar);
    if (!parms) {
        for (int c = 0; c < 3; ++c) point0[c] = point1[c] = 0.0;
        return;
    }
    // Each point is carried from its object's part into the assembly by the
    // occurrence its object resolves to (none for an object that resolves to
    // nothing or to an axis line); a geometric expression's stay where they are.
    parms->GetClosestPoint0(point0);
    parms->GetClosestPoint1(point1);
    if (ServesGeometricExpression(scalar)) return;
    const tag_t object[2] = {parms->GetObject0(), parms->GetObject1()};
    const tag_t xform[2] = {parms->GetXform0(), parms->GetXform1()};
    double* const out[2] = {point0, point1};
    for (int i = 0; i < 2; ++i) {
        const double p[3] = {out[i][0], out[i][1], out[i][2]};
        ToScalarPart(MEASURE_get_occurrence(object[i], xform[i]), xform[i], p, out[i]);
    }
}

int SCALAR_ask_local_dist(tag_t scalar, tag_t objects[2], tag_t transforms[2], tag_t points[2]) {
    SO_parms* parms = SO_ask_parms(scalar);
    const bool local = parms && parms->GetClassId() == SCALAR_local_dist_parmsClassId;
    auto* l = local ? static_cast<SCALAR_local_dist_parms*>(parms) : nullptr;
    objects[0] = l ? l->GetObject0() : NULL_TAG;
    objects[1] = l ? l->GetObject1() : NULL_TAG;
    transforms[0] = l ? l->GetXform0() : NULL_TAG;
    transforms[1] = l ? l->GetXform1() : NULL_TAG;
    points[0] = l ? l->GetPoint0() : NULL_TAG;
    points[1] = l ? l->GetPoint1() : NULL_TAG;
    return 0;
}

// ---- New definitions ------------------------------------------------------------------------

namespace {

// Replaces the scalar's definition by the one `create` makes for a new scalar
// (given the scalar's tag for its part); a condemned former transform goes
// unless the new definition keeps it in its place.
template <class Create>
void SetDefinition(tag_t scalar, SO_update_option_t option, int classId, const tag_t transforms[2], Create create) {
    const auto* old = static_cast<SCALAR_distance_parms*>(Scalars::DefinitionOrRaise(scalar, classId));
    const tag_t former[2] = {old->GetXform0(), old->GetXform1()};
    std::vector<tag_t> doomed;
    for (int i = 0; i < 2; ++i)
        if (Scalars::Condemned(former[i]) && (!transforms || transforms[i] != former[i])) doomed.push_back(former[i]);
    Scalars::ReplaceDefinition(scalar, option, doomed, create);
}

}  // namespace

void SCALAR_distance_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                    const tag_t transforms[2]) {
    SetDefinition(scalar, option, SCALAR_distance_parmsClassId, transforms,
                  [&](tag_t part) { return SCALAR_create_minimum_distance(part, option, objects, transforms); });
}

void SCALAR_local_dist_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                      const tag_t transforms[2], const tag_t points[2]) {
    SetDefinition(scalar, option, SCALAR_local_dist_parmsClassId, transforms,
                  [&](tag_t part) { return SCALAR_create_local_dist(part, option, objects, transforms, points); });
}

void SCALAR_max_dist_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                    const tag_t transforms[2]) {
    SetDefinition(scalar, option, SCALAR_max_dist_parmsClassId, transforms,
                  [&](tag_t part) { return SCALAR_create_maximum_distance(part, option, objects, transforms); });
}

void SCALAR_projected_dist_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                          const tag_t transforms[2], tag_t direction, int projectionType) {
    SetDefinition(scalar, option, SCALAR_projected_dist_parmsClassId, transforms, [&](tag_t part) {
        return SCALAR_create_projected_dist(part, option, objects, transforms, direction, projectionType);
    });
}

void SCALAR_dist_component_sets_set_definition(tag_t scalar, SO_update_option_t option, const tag_t sets[2]) {
    RefuseUnless(sets && CSET_is_cset(sets[0]) && CSET_is_cset(sets[1]));
    // The new transforms are always 0: former condemned transforms all go.
    SetDefinition(scalar, option, SCALAR_dist_comp_sets_parmsClassId, nullptr,
                  [&](tag_t part) { return SCALAR_create_dist_comp_sets(part, option, sets); });
}
