// The analysis application's callbacks and transforms, the interpart test of a
// measurement's defining objects and the parent update options of new measurements.
#include "scalars/measure_services.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_measured_kinds.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "scalars/SCALAR.h"
#include "scalars/measure_names.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "scalars/scalar.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "measure_internal.h"
#include "scalar_internal.h"

using namespace Orvo;

namespace {

// A null member means that nothing was registered. The functions below that call through a member
// test it first and then fall back to doing nothing, to the identity transform or to false.
struct Callbacks {
    MEASURE_asmo_cb_t playback = nullptr;
    MEASURE_asmo_transform_cb_t transform = nullptr;
    MEASURE_asmo_value_cb_t value = nullptr;
    MEASURE_is_app_cb_t isApp = nullptr;
    MEASURE_asmo_feedback_cb_t feedback = nullptr;
};

// The static is built on the first call, so a registration made while other files' statics are
// still being initialised already finds it constructed.
Callbacks& TheCallbacks() {
    static Callbacks callbacks;
    return callbacks;
}

}  // namespace

// Registering replaces the former callback; registering null brings back the behaviour without
// one.
void MEASURE_register_asmo_cb(MEASURE_asmo_cb_t callback) { TheCallbacks().playback = callback; }
void MEASURE_register_asmo_transform_cb(MEASURE_asmo_transform_cb_t callback) { TheCallbacks().transform = callback; }
void MEASURE_register_asmo_value_cb(MEASURE_asmo_value_cb_t callback) { TheCallbacks().value = callback; }
void MEASURE_register_is_app_cb(MEASURE_is_app_cb_t callback) { TheCallbacks().isApp = callback; }
void MEASURE_register_asmo_feedback_cb(MEASURE_asmo_feedback_cb_t callback) { TheCallbacks().feedback = callback; }

void MEASURE_set_asmo_playback(bool flag) {
    if (TheCallbacks().playback) TheCallbacks().playback(flag);
}

void MEASURE_set_asmo_feedback(bool flag) {
    if (TheCallbacks().feedback) TheCallbacks().feedback(flag);
}

bool MEASURE_is_app(int kind) { return TheCallbacks().isApp ? TheCallbacks().isApp(kind) : false; }

// With no callback the matrix is still filled, with the identity, and the result is false. The two
// apply functions below take false to mean that the object is not moved and do not read the matrix
// then.
bool MEASURE_ask_asmo_transform(tag_t object, MTX4_s* transform) {
    if (!TheCallbacks().transform) {
        MTX4_identity(transform);
        return false;
    }
    return TheCallbacks().transform(object, transform);
}

// The matrix is stored by rows, with the translation in elements 3, 7 and 11 and the weight row in
// 12 to 15. With an identity matrix whose element 15 is 0.5, the point (2, 0, 0) has w = 0.5 and
// becomes (4, 0, 0).
bool MEASURE_apply_asmo_transform_to_point(tag_t object, const Math::Point3* in, Math::Point3* out) {
    MTX4_s m;
    // Copied before anything is written, because callers pass the same point as `in` and `out`.
    const Math::Point3 p = *in;
    if (!MEASURE_ask_asmo_transform(object, &m)) {
        *out = p;
        return false;
    }
    // The weight kept away from 0 so that the division stays finite.
    const double w = MTX4_clamp_w(m.m[12] * p.x + m.m[13] * p.y + m.m[14] * p.z + m.m[15]);
    const double q[3] = {p.x, p.y, p.z};
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = (m.m[4 * i] * q[0] + m.m[4 * i + 1] * q[1] + m.m[4 * i + 2] * q[2] + m.m[4 * i + 3]) / w;
    *out = Math::Point3{r[0], r[1], r[2]};
    return true;
}

// A vector takes no translation, and element 15 multiplies it where it divides a point, the same
// convention as OFFSET_transform. With an identity matrix whose element 15 is 0.5, the vector (2,
// 0, 0) becomes (1, 0, 0). The result is not unitized, so a caller that needs a unit direction
// must do that itself.
bool MEASURE_apply_asmo_transform_to_vector(tag_t object, const Math::Vector3* in, Math::Vector3* out) {
    MTX4_s m;
    const Math::Vector3 v = *in;
    if (!MEASURE_ask_asmo_transform(object, &m)) {
        *out = v;
        return false;
    }
    const double q[3] = {v.x, v.y, v.z};
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = (m.m[4 * i] * q[0] + m.m[4 * i + 1] * q[1] + m.m[4 * i + 2] * q[2]) * m.m[15];
    *out = Math::Vector3{r[0], r[1], r[2]};
    return true;
}

// Walks the defining objects and stops at the first one that settles the answer. An entry that is
// set counts when its part differs from the scalar's; an unset one counts only with `wide`. A
// scalar without a definition reads nothing across parts.
bool MEASURE_is_ip_so(tag_t scalar, bool wide) {
    SO_parms* parms = SO_ask_parms(scalar);
    if (!parms) return false;
    tag_t* objects = nullptr;
    tag_t* xforms = nullptr;
    const int n = parms->ask_extract_defining_data(&objects, &xforms);
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        const tag_t o = objects[i];
        if (Core::RefIsSet(o))
            found = !IP_are_objects_in_same_part(o, scalar);
        else
            found = wide && SO_is_an_ip_so(o, wide);
    }
    // The definition hands over both arrays to its caller, so they are released here once the loop
    // no longer reads them.
    SM_free(objects);
    SM_free(xforms);
    return found;
}

namespace {

// The defining objects and their transforms of a smart object's definition.
struct DefiningData {
    std::vector<tag_t> objects, xforms;
};
// Copies the arrays into vectors and frees them, so callers own nothing by hand. Both vectors have
// the same length: a definition that gives no transform array yields NULL_TAG for each object, so
// `xforms[i]` can be read wherever `objects[i]` can.
DefiningData DefiningDataOf(SO_parms* parms) {
    DefiningData d;
    tag_t* objects = nullptr;
    tag_t* xforms = nullptr;
    const int n = parms->ask_extract_defining_data(&objects, &xforms);
    for (int i = 0; i < n; ++i) {
        d.objects.push_back(objects[i]);
        d.xforms.push_back(xforms ? xforms[i] : NULL_TAG);
    }
    SM_free(objects);
    SM_free(xforms);
    return d;
}

// Whether a smart object's definition reads objects of other parts: a scalar's
// by its own rule (`wide`: also through entries that are gone), any other by its
// definition's answer (`wide`: also through parents that read across parts) or
// when a parent lies in another part.
bool ReadsAcrossParts(tag_t tag, bool wide) {
    SO_parms* parms = SO_is_so(tag) ? SO_ask_parms(tag) : nullptr;
    if (!parms) return false;
    // Tested ahead of the general scalar class, so that a distance definition answers by its own
    // is_ip_so and not by the walk over defining objects in MEASURE_is_ip_so.
    if (OM::IsSubClass(parms->GetClassId(), SCALAR_distance_parmsClassId)) return parms->is_ip_so(wide);
    if (OM::IsSubClass(parms->GetClassId(), SCALAR_parmsClassId)) return MEASURE_is_ip_so(tag, wide);
    return parms->is_ip_so(wide) || SO_is_an_ip_so(tag, true);
}

bool IsInterpartSmartObject(tag_t tag) { return ReadsAcrossParts(tag, false); }

}  // namespace

// Ancestors are gathered in a private set first and then filtered into the caller's, which keeps
// what it already holds. The result is 0 with or without a definition, so it does not tell whether
// anything was added.
int SCALAR__ask_parents_of_measure_so(tag_t scalar, OM::Set* set) {
    SO_parms* parms = SO_is_so(scalar) ? SO_ask_parms(scalar) : nullptr;
    if (!parms) return 0;
    const tag_t part = PART_ask_part_of_object(scalar);
    struct SetDeleter {
        void operator()(OM::Set* set) const { OM_delete_object(set); }
    };
    const std::unique_ptr<OM::Set, SetDeleter> found(OM_create_tag_set());
    // Every ancestor, of whatever kind, and the feature records among them.
    auto collect = [&](tag_t object) {
        SO_ask_parent_frecs(object, true, found.get());
        SO_ask_parents(object, SO_PARENTS_ANY | SO_PARENTS_ALL_ANCESTORS, found.get());
    };
    collect(scalar);
    // A defining object that is a parent of the scalar adds nothing new here; one
    // that is not (a definition may read objects it does not hold as parents)
    // adds its own ancestors.
    for (tag_t object : DefiningDataOf(parms).objects) {
        // The ancestors of a defining object that itself reads across parts are not gathered;
        // unset entries and objects that are not smart are passed over too.
        if (!Core::RefIsSet(object) || !SO_is_so(object) || IsInterpartSmartObject(object)) continue;
        collect(object);
    }
    for (int i = 0; i < found->Size(); ++i) {
        const tag_t member = found->Member(i);
        // The walk up the ancestors can leave the scalar's part, so only members lying in that
        // part reach the caller.
        if (member != NULL_TAG && PART_ask_part_of_object(member) == part) OM_insert_into_tag_set(set, member);
    }
    return 0;
}

// An extracted point offers only its first defining object; any other smart object offers its
// parents. Either way only displayable entities enter the set, and an object without a definition
// adds nothing.
int MEASURE_ask_so_point_parents(tag_t object, OM::Set* set) {
    SO_parms* parms = SO_is_so(object) ? SO_ask_parms(object) : nullptr;
    if (!parms) return 0;
    auto offer = [set](tag_t t) {
        if (RM_is_object(t) && RM_is_entity_displayable(t)) OM_insert_into_tag_set(set, t);
    };
    if (ES_is_extracted_point(object)) {
        const DefiningData d = DefiningDataOf(parms);
        if (!d.objects.empty()) offer(d.objects.front());
        return 0;
    }
    for (tag_t parent : SO_ask_parents(object, 4)) offer(parent);
    return 0;
}

// Scalars are collected during the cycle and lose their definitions only after it, so the group is
// not altered while it is being walked. A scalar qualifies when its direction tag is set but leads
// to a stub.
void MEASURE_cleanup_project_distance_so(tag_t part) {
    std::vector<tag_t> orphans;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        // A scalar without definition is recognised by its name alone: it has no
        // direction to lose.
        SO_parms* parms = SCALAR_is_projected_dist_so(t) ? SO_ask_parms(t) : nullptr;
        if (!parms) continue;
        const tag_t direction = static_cast<SCALAR_projected_dist_parms*>(parms)->GetDir();
        const OM::Object* d = direction != NULL_TAG ? TAG_ask_pointer_of_tag(direction) : nullptr;
        if (d && OM_is_stub(d)) orphans.push_back(t);
    }
    for (tag_t scalar : orphans) SO_delete_parms(scalar);
}

namespace {

// Appends to `geometry` and `transforms` in step, one transform per object. False means that
// nothing was appended, which lets the caller list the entry itself instead. True can still come
// with no objects, when a definition has no defining data.
bool TraverseToGeometry(tag_t object, tag_t transform, std::vector<tag_t>& geometry, std::vector<tag_t>& transforms,
                        int depth) {
    SO_parms* parms = SO_is_so(object) ? SO_ask_parms(object) : nullptr;
    // A chain deeper than any real one means a cycle: it reads nothing.
    constexpr int kDeepest = 64;
    if (!parms || depth > kDeepest || !ReadsAcrossParts(object, true)) return false;
    if (ReadsAcrossParts(object, false)) {
        const DefiningData d = DefiningDataOf(parms);
        for (std::size_t i = 0; i < d.objects.size(); ++i) {
            const tag_t entry = d.objects[i];
            // On the way down the outermost transform wins, while a listed object prefers its own
            // entry's transform and falls back on the inherited one. If A reads B through X1 and B
            // reads E through X2, E is listed with X2; if B gives no transform, E is listed with
            // X1.
            const tag_t through = transform != NULL_TAG ? transform : d.xforms[i];
            if (IsInterpartSmartObject(entry) && TraverseToGeometry(entry, through, geometry, transforms, depth + 1))
                continue;
            geometry.push_back(entry);
            transforms.push_back(d.xforms[i] != NULL_TAG ? d.xforms[i] : transform);
        }
        return true;
    }
    bool found = false;
    // The recursive call stands before `|| found`, so the remaining parents are still visited
    // after one has succeeded.
    for (tag_t parent : SO_ask_parents(object, 6))
        if (SO_is_so(parent)) found = TraverseToGeometry(parent, transform, geometry, transforms, depth + 1) || found;
    return found;
}

// The array comes from SM_alloc and passes to the caller, who releases it with SM_free; an empty
// list gives null, not an empty block.
tag_t* HostArray(const std::vector<tag_t>& tags) {
    if (tags.empty()) return nullptr;
    auto* out = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * tags.size()));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

}  // namespace

// The outputs are cleared before the traversal starts. Callers should test the count as well as
// the result, since true does not promise an object.
bool MEASURE_traverse_to_geometry(tag_t object, int* count, tag_t** geometry, tag_t** transforms) {
    *count = 0;
    *geometry = nullptr;
    *transforms = nullptr;
    std::vector<tag_t> g, x;
    const bool found = TraverseToGeometry(object, NULL_TAG, g, x, 0);
    *count = static_cast<int>(g.size());
    *geometry = HostArray(g);
    *transforms = HostArray(x);
    return found;
}

// When several feature records refer to the scalar, the first one reported is taken; with none the
// record stays null, and the result is 0 in both cases.
int MEASURE_get_owning_frec_of_so(tag_t scalar, FEATURE_RECORD** record) {
    *record = nullptr;
    tag_t* records = nullptr;
    if (FREC_ask_referencing_frecs_of_object(scalar, &records) > 0)
        *record = static_cast<FEATURE_RECORD*>(TAG_ask_pointer_of_tag(records[0]));
    SM_free(records);
    return 0;
}

// A measurement that itself updates after modeling leaves its parents alone. Otherwise each smart
// parent still carrying that option is moved: to the update after the parent body if it reads
// across parts, else to the update within modeling.
void MEASURE__reset_parent_update_options(SO_update_option_t option, int count, const tag_t* parents) {
    if (option == SO_update_after_modeling) return;
    for (int i = 0; i < count; ++i) {
        const tag_t p = parents[i];
        if (p == NULL_TAG || !SO_is_so(p) || SO_ask_update_option(p) != SO_update_after_modeling) continue;
        SO_reset_update_after_modeling_option(
            p, SO_is_an_ip_so(p, true) ? SO_update_after_parent_body : SO_update_within_modeling);
    }
}

namespace Orvo::Scalars {

bool OwningFeatureSuppressed(tag_t scalar) {
    FEATURE_RECORD* record = nullptr;
    MEASURE_get_owning_frec_of_so(scalar, &record);
    return record && SUP_is_feature_suppressed(record->ask_tag());
}

// Unset objects, plain objects and occurrences come back unchanged. A smart object is replaced by
// the occurrence of the first geometry its definition leads to, or by NULL_TAG when the traversal
// finds none.
tag_t ApplicationPlacedObject(tag_t object) {
    if (!Core::RefIsSet(object) || !SO_is_so(object) || OCC_is_occurrence(object)) return object;
    int count = 0;
    tag_t* geometry = nullptr;
    tag_t* transforms = nullptr;
    tag_t placed = NULL_TAG;
    if (MEASURE_traverse_to_geometry(object, &count, &geometry, &transforms) && count > 0)
        placed = MEASURE_get_occurrence(geometry[0], transforms[0]);
    SM_free(geometry);
    SM_free(transforms);
    return placed;
}

// Referrers are compared by their top object, so a reference held by something inside `except`,
// such as its definition, does not count as another's.
bool ReferredToByOthers(tag_t object, tag_t except) {
    OM::Object* o = TAG_ask_pointer_of_tag(object);
    if (!o) return false;
    OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_objects(o, nullptr, &referrers);
    bool others = false;
    for (int i = 0; i < n && !others; ++i) others = OM_ask_object_tag(OM_ask_top_object(referrers[i])) != except;
    SM_free(referrers);
    return others;
}

bool Condemned(tag_t tag) { return Core::InputIsSet(tag) && RM_ask_condemned_state(tag); }

// The class must match exactly; a definition of a derived class raises too.
SO_parms* DefinitionOrRaise(tag_t scalar, int classId) {
    ScalarOrRaise(scalar);
    SO_parms* parms = SO_ask_parms(scalar);
    if (!parms || parms->GetClassId() != classId)
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "Scalar %u has no definition of class %s", scalar,
                    OM_ask_class_name(classId));
    return parms;
}

// The steps run as one undoable unit. The old inputs in `doomed` are logged for deletion only
// after the scalar has its new definition, and the update follows with the option the caller
// gives.
void ReplaceDefinition(tag_t scalar, SO_update_option_t option, const std::vector<tag_t>& doomed,
                       const std::function<tag_t(tag_t)>& create) {
    Core::RunUndoable([&] {
        const tag_t made = create(scalar);
        // A new value type may measure another kind of quantity: the scalar's
        // dimensionality follows its definition, so that its units do.
        const int dimensionality = SCALAR_ask_dimensionality(made);
        SO_replace_parms(scalar, made);
        if (SCALAR_ask_dimensionality(scalar) != dimensionality) SCALAR__set_dimensionality(scalar, dimensionality);
        for (tag_t t : doomed) UPDATE_log_entity_to_delete(t);
        SO_update_called_from_replace(scalar, option);
        IP_log_for_change(scalar);
        IP_log_definition_set(scalar);
        return 0;
    });
}

// Works in one of two ways. With `transforms` set and the deleted object in the scalar's own part,
// only transform slots holding it are cleared. Otherwise the measured objects are matched, and a
// cleared object takes its transform with it. True means that some link was removed.
bool DeleteMeasuredLink(SO_parms* parms, tag_t deleted, std::initializer_list<MeasuredSlot> slots, bool transforms) {
    const tag_t scalar = parms->AskOwnerTag();
    bool changed = false;
    if (transforms && Core::InputIsSet(deleted) &&
        PART_ask_part_of_object(deleted) == PART_ask_part_of_object(scalar)) {
        for (const MeasuredSlot& slot : slots)
            if (slot.xform && OM_ask_tag(parms, *slot.xform) == deleted) {
                OM_set_tag(parms, *slot.xform, NULL_TAG);
                changed = true;
            }
        if (changed) IP_log_for_change(scalar);
        return changed;
    }
    // A reference to an object already deleted reads as the tombstone, so slots holding it are
    // cleared along with those holding `deleted`.
    const tag_t tombstone = OM_ask_tombstone_tag();
    for (const MeasuredSlot& slot : slots) {
        const tag_t object = OM_ask_tag(parms, *slot.object);
        if (object == NULL_TAG || (object != deleted && object != tombstone)) continue;
        OM_set_tag(parms, *slot.object, NULL_TAG);
        const tag_t xform = slot.xform ? OM_ask_tag(parms, *slot.xform) : NULL_TAG;
        if (slot.xform) OM_set_tag(parms, *slot.xform, NULL_TAG);
        // A slot with a transform gives up the transform, not the measured object; a slot without
        // one gives up the object. It is logged for deletion only if nothing but this scalar
        // refers to it.
        const tag_t doomed = slot.xform ? xform : object;
        if (Core::InputIsSet(doomed) && !ReferredToByOthers(doomed, scalar)) UPDATE_log_entity_to_delete(doomed);
        changed = true;
    }
    // With no slot matched, the deleted object may still be held as a modeling reference; only
    // when that removal fails too is the scalar left unlogged and false returned.
    if (changed)
        RM_set_tombstone_refs_state(scalar, false);
    else if (!SO_delete_modeling_ref(scalar, deleted))
        return false;
    IP_log_for_change(scalar);
    return true;
}

bool HasTypeAndSubtype(tag_t object, int type, int subtype) {
    if (!Core::RefIsSet(object) || !RM_is_entity(object)) return false;
    int t = 0, s = 0;
    RM_ask_entity_type_and_subtype(object, &t, &s);
    return t == type && s == subtype;
}

// An occurrence is typed by its prototype, so a facet body and its occurrence give the same
// answer. HasTypeAndSubtype does not look through occurrences in this way. 0 stands for unset
// objects and for those that are no entity.
int EntityTypeOf(tag_t object) {
    if (!Core::RefIsSet(object)) return 0;
    if (OCC_is_entity_occurrence(object)) object = OCC_ask_prototype_of_occ(object);
    return RM_is_entity(object) ? RM_ask_entity_type(object) : 0;
}

// The reference index of a defining attribute's value among the definition's
// parents (the index the object manager reports for it); -1 when absent.
int ParentIndexOf(const SO_parms* parms, tag_t value) {
    // An unset value is turned away before the search, so it cannot match an unset parent; of
    // equal parents the first index is given.
    if (!Core::RefIsSet(value)) return -1;
    std::vector<tag_t> parents;
    parms->ask_parents(parents);
    for (std::size_t i = 0; i < parents.size(); ++i)
        if (parents[i] == value) return static_cast<int>(i);
    return -1;
}

// Hands `result` back unchanged, so that a paste can register the failure and return in one
// statement.
int PasteFailed(tag_t source, tag_t target, int reason, int result) {
    CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, reason);
    return result;
}

// Converts from the units of the measured object's part to those of the scalar's. For a scalar in
// an inch part, 50.8 measured in a millimetre part gives 2; the other way round, 2 gives 50.8.
// Differing units are taken to be this pair, so a scalar's part that is not in inches counts as
// millimetres.
double LengthInUnitsOf(tag_t scalar, tag_t measured, double length) {
    // The factors between inches and millimetres as the measurements apply them.
    constexpr double kMillimetresToInches = 0.03937007874015748;
    constexpr double kInchesToMillimetres = 25.4;
    const int mine = PART_ask_units(PART_ask_part_of_object(scalar));
    if (mine == PART_ask_units(PART_ask_part_of_object(measured))) return length;
    return length * (mine == PART_UNITS_INCHES ? kMillimetresToInches : kInchesToMillimetres);
}

}  // namespace Orvo::Scalars
