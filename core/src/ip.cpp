// Interpart services: logging reasons, update decisions, defining data of linked
// objects, broken and inactive links, save-as and reassociation, report switches.
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/env.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/class_services.h"
#include "core/input_checks.h"
#include "core/interpart.h"
#include "core/interpart_transforms.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"

// Decides whether linked objects may update, whether their links are broken or inactive, and which
// source and transform define them. Questions about a transform or its assembly context go through
// a table of function pointers found by the tag's class; an absent entry gives a neutral answer
// such as false or NULL_TAG. Source entities and their transforms are read through DefiningData,
// which owns the host's lists while a function looks at them. Logging stores one of two reason
// addresses on an entity, and the later update decisions read those reasons back, so an entity has
// to be logged before they can take the change into account.
const IP_transform_queries_s& IP_ask_transform_queries(tag_t tag) {
    // A reference is returned, so the empty table has to outlive the call. Its null members make
    // the helpers below fall back to their neutral answers.
    static const IP_transform_queries_s kNone{};
    const CLASS_services_s* entry = CLASS_find_services_of_tag(tag, CLASS_SERVICE_transform_queries);
    return entry ? *entry->transform_queries : kNone;
}

namespace {

// ---- Transform queries ------------------------------------------------------------------

const IP_transform_queries_s& QueriesOf(tag_t tag) { return IP_ask_transform_queries(tag); }

bool IsAssyContextXform(tag_t xform) {
    const IP_transform_queries_s& q = QueriesOf(xform);
    return q.is_assy_context_xform && q.is_assy_context_xform(xform);
}
tag_t AssyContextOf(tag_t xform) {
    const IP_transform_queries_s& q = QueriesOf(xform);
    return q.ask_assy_context_of_xform ? q.ask_assy_context_of_xform(xform) : NULL_TAG;
}
bool IsContextDumb(tag_t context) {
    const IP_transform_queries_s& q = QueriesOf(context);
    return q.is_assy_context_dumb && q.is_assy_context_dumb(context);
}
// Both outputs are cleared first, so a caller may read them when the class offers no such query.
bool ReferencesAlternate(tag_t xform, bool* active, tag_t* alternateSet) {
    *active = false;
    *alternateSet = NULL_TAG;
    const IP_transform_queries_s& q = QueriesOf(xform);
    return q.references_alternate_instance && q.references_alternate_instance(xform, active, alternateSet);
}
bool ReferencesSuppressed(tag_t xform) {
    const IP_transform_queries_s& q = QueriesOf(xform);
    return q.references_suppressed_instance && q.references_suppressed_instance(xform);
}
bool HasUpdateDelta(tag_t xform) {
    const IP_transform_queries_s& q = QueriesOf(xform);
    return q.has_update_delta && q.has_update_delta(xform);
}
bool IsXformDumb(tag_t xform) {
    const IP_transform_queries_s& q = QueriesOf(xform);
    return q.is_xform_dumb && q.is_xform_dumb(xform);
}
bool IsXformInactive(tag_t xform, int* reason) {
    const IP_transform_queries_s& q = QueriesOf(xform);
    return q.is_xform_inactive && q.is_xform_inactive(xform, reason);
}
// Group 0 means that no source part is known; IP_xform_and_proto_same_part and IP_detect_save_as
// both test for it before comparing groups.
OM_rog_t SourcePartGroup(tag_t xform) {
    const IP_transform_queries_s& q = QueriesOf(xform);
    return q.assy_context_ask_to_part ? q.assy_context_ask_to_part(xform) : 0;
}
tag_t SourceInstance(tag_t context) {
    const IP_transform_queries_s& q = QueriesOf(context);
    return q.ask_source_instance ? q.ask_source_instance(context) : NULL_TAG;
}
bool IsPathUnloaded(tag_t context) {
    const IP_transform_queries_s& q = QueriesOf(context);
    return q.is_path_unloaded && q.is_path_unloaded(context);
}

// ---- Defining data --------------------------------------------------------------------------

// The defining data of a smart object: the source entities and the transform that
// positions each (0 for none). The host's lists are freed on every path.
class DefiningData {
public:
    // An object that is not smart, or has no parameters, leaves the count at 0 and both lists
    // null, so loops over Count() simply do not run.
    explicit DefiningData(tag_t object) {
        if (!SO_is_so(object)) return;
        if (Orvo::SO_parms* parms = SO_ask_parms(object))
            m_count = parms->ask_extract_defining_data(&m_entities, &m_xforms);
    }
    ~DefiningData() {
        SM_free(m_entities);
        SM_free(m_xforms);
    }
    // Copying is barred because two copies would hold the same lists and free them twice.
    DefiningData(const DefiningData&) = delete;
    DefiningData& operator=(const DefiningData&) = delete;

    int Count() const { return m_count; }
    // The index is not checked: it must lie between 0 and Count() - 1.
    tag_t Entity(int i) const { return m_entities[i]; }
    // The transform list may be missing even when there are entities; each entity then reads as
    // having no transform.
    tag_t Xform(int i) const { return m_xforms ? m_xforms[i] : NULL_TAG; }

private:
    int m_count = 0;
    tag_t* m_entities = nullptr;
    tag_t* m_xforms = nullptr;
};

// A smart object's defining data may hold at most `limit` pairs; checked above
// checking level 0.
void AssertCount(const DefiningData& data, int limit, const char* text) {
    // A negative count is caught as well as one above the limit. At checking level 0 nothing is
    // tested, so callers still have to cope with other counts themselves.
    if (MACH__checking_level > 0 && (data.Count() < 0 || data.Count() > limit))
        ERROR_assertion_failed("ip", __LINE__, "%s", text);
}

// The two reasons: distinct static objects, known by address only.
const char g_definitionSetReason = 's';
// Must stay an object of its own: LoggedWith tells the reasons apart by pointer alone, and
// IP_can_ip_so_update accepts the set reason but not this one.
const char g_definitionChangedReason = 'c';

bool LoggedWith(tag_t entity, const void* reason) { return UPDATE_ask_entity_ptr_app_data(entity, reason); }

void LogWithReason(tag_t entity, const void* reason) {
    // An entity that is already logged is not logged again; the reason is added to the existing
    // record, so one entity can carry both reasons.
    if (!UPDATE_is_entity_logged(entity)) UPDATE_log_entity_changed(entity);
    UPDATE_log_entity_ptr_app_data(entity, reason);
}

// Returns 0 when the tag gives no object. Since two such tags would compare equal, callers have to
// treat 0 as "no group" before comparing.
OM_rog_t GroupOf(tag_t tag) {
    Orvo::OM::Object* object = Orvo::OM::TagToPointerOrNull<Orvo::OM::TaggedObject>(tag);
    return object ? OM_ask_root_object_group(object) : 0;
}

// Whether the tag names an object that still exists (the class-verifying conversion
// raises for one that is gone).
bool Exists(tag_t tag) { return TAG_ask_pointer_of_tag(tag) != nullptr; }

bool HostWantsDelay(tag_t object) { return DUC_should_be_delayed(object) != 0; }

}  // namespace

// ---- Logging and reasons -------------------------------------------------------------------

const void* IP_definition_set_reason() { return &g_definitionSetReason; }
const void* IP_definition_changed_reason() { return &g_definitionChangedReason; }

void IP_log_definition_set(tag_t entity) { LogWithReason(entity, IP_definition_set_reason()); }
void IP_log_for_change(tag_t entity) { LogWithReason(entity, IP_definition_changed_reason()); }

// Answers in widening steps. The entity must be logged at all; then one of the two reasons is
// enough. Failing that, a smart object counts as changed when an assembly context behind it is
// logged: its own context if it is itself a context transform, otherwise the context of one of its
// defining transforms.
bool IP_logged_for_change(tag_t entity) {
    if (!UPDATE_is_entity_logged(entity)) return false;
    if (LoggedWith(entity, IP_definition_changed_reason()) || LoggedWith(entity, IP_definition_set_reason()))
        return true;
    if (!SO_is_so(entity)) return false;
    if (IsAssyContextXform(entity)) {
        const tag_t context = AssyContextOf(entity);
        return context != NULL_TAG && UPDATE_is_entity_logged(context);
    }
    const DefiningData data(entity);
    for (int i = 0; i < data.Count(); ++i) {
        const tag_t xform = data.Xform(i);
        if (!IsAssyContextXform(xform)) continue;
        const tag_t context = AssyContextOf(xform);
        if (context != NULL_TAG && UPDATE_is_entity_logged(context)) return true;
    }
    return false;
}

// Returns false and changes nothing unless the part currently delays geometry and expressions.
// Otherwise the object is delayed, and its owning feature too when it has one.
bool IP_delay_so_and_its_owner_after_defining_data_change(tag_t object) {
    if (!DUC_are_geometry_and_expressions_delayed(1, PART_ask_part_of_object(object))) return false;
    DUC_delay_object_update(object);
    // The feature that owns the object waits too, its link no longer marked broken
    // or inactive: the new defining data decide that afresh.
    if (const tag_t feature = MODL_ask_feature_of_rm_entity(object)) {
        DUC_delay_object_update(feature);
        EXTRACT_clear_extract_dumb_inactive_bits(feature);
    }
    return true;
}

// ---- Update decisions ----------------------------------------------------------------------

bool IP_can_ip_so_update(tag_t object, tag_t xform, bool defaultAnswer) {
    // A wish of the host to delay the object switches off this test and the next, so the decision
    // then rests on the transform and the update option.
    if (DUC_is_object_deferred(object) && !HostWantsDelay(object)) return false;
    // An object already logged in this update may go on only if its definition was newly set. One
    // logged through IP_log_for_change alone gets false here.
    if (UPDATE_is_entity_logged(object) && !HostWantsDelay(object))
        return LoggedWith(object, IP_definition_set_reason());
    if (xform != NULL_TAG) {
        const tag_t context = AssyContextOf(xform);
        if (IsContextDumb(context)) return false;
        bool active = false;
        tag_t alternateSet = NULL_TAG;
        // For an alternate instance its active state decides, and the suppressed and unloaded-path
        // tests are skipped. They apply in the else branch, to ordinary instances.
        if (ReferencesAlternate(xform, &active, &alternateSet)) {
            if (MACH__checking_level > 0 && RDEBUG_ask_flag("ALT_debug"))
                ERROR_lprintf("IP_can_ip_so_update: xform = %u, active = %s, altset = %u", xform,
                              active ? "TRUE" : "FALSE", alternateSet);
            if (!active) return false;
        } else {
            if (ReferencesSuppressed(xform)) return false;
            if (IsPathUnloaded(context) && DUC_is_object_deferred(object)) return false;
        }
        // A moved transform that is logged permits the update straight away, without asking the
        // update option or the parent features.
        if (HasUpdateDelta(xform) && UPDATE_is_entity_logged(xform)) return true;
    }
    if (SO_ask_update_option(object) != SO_update_within_modeling) return defaultAnswer;
    // Within modelling: only when every parent feature is loaded.
    Orvo::OM::Set* features = OM_create_tag_set();
    // The loop stops at the first unloaded parent, and an object with no parent features counts as
    // loaded. The set is made here and has to be deleted before returning.
    SO_ask_parent_frecs(object, false, features);
    bool allLoaded = true;
    for (int i = 0; i < features->Size() && allLoaded; ++i) allLoaded = TAG_ask_tag_loaded(features->Member(i));
    OM_delete_object(features);
    return allLoaded;
}

// Initial and normal modes, and a source in the object's own part, need no further proof. In the
// other modes the host must want the delay and the source must be loaded and awake; after that a
// recorded reason on the object or a logged source is enough. Without either, the answer is false
// just when a transform is given and has an update delta.
bool IP_update_using_definition(tag_t object, tag_t source, tag_t xform, SO_update_mode_t mode) {
    if (source == NULL_TAG) return false;
    if (mode == SO_update_mode_initial || mode == SO_update_mode_normal || IP_are_objects_in_same_part(object, source))
        return true;
    if (!HostWantsDelay(object) || !TAG_ask_tag_loaded(source) || RM_ask_sleep_state(source)) return false;
    if (LoggedWith(object, IP_definition_changed_reason()) || LoggedWith(object, IP_definition_set_reason()) ||
        LoggedWith(object, DUC_ask_undelay_reason()))
        return true;
    return UPDATE_is_entity_logged(source) || xform == NULL_TAG || !HasUpdateDelta(xform);
}

// False needs both halves: a settled part and a feature held back. A suppressed, up-to-date
// feature in a fully loaded and converted part gives false; the same feature while its part is
// still loading gives true.
bool IP_linked_feature_has_delayable_update_event(tag_t feature) {
    const tag_t part = PART_ask_part_of_object(feature);
    const bool settled = !PART_is_being_loaded(part) && PART_is_timeline_data_loaded(part) &&
                         PART_is_all_conversion_done(part) && !DUC_is_object_out_of_date(feature);
    const bool heldBack = FREC_is_rolling_back(part) || Orvo::CM::GetPartBeingReplayed() == part ||
                          SUP_is_feature_suppressed(feature) || FREC_eligible_for_rollforward(feature);
    return !(settled && heldBack);
}

// ---- Defining data ---------------------------------------------------------------------------

tag_t IP_ask_defining_entity_of_so(tag_t object) {
    if (!SO_is_so(object)) return NULL_TAG;
    const DefiningData data(object);
    AssertCount(data, 2, "n_data == 0 || n_data == 1 || n_data == 2");
    return data.Count() > 0 ? data.Entity(0) : NULL_TAG;
}

void IP_ask_data_of_extract_so(tag_t object, tag_t* entity, tag_t* xform) {
    *entity = NULL_TAG;
    *xform = NULL_TAG;
    if (!SO_is_so(object)) return;
    const DefiningData data(object);
    AssertCount(data, 1, "n_data == 0 || n_data == 1");
    // Unlike IP_ask_defining_entity_of_so, which takes the first of several, this answers for
    // exactly one pair; with another count both outputs stay NULL_TAG.
    if (data.Count() == 1) {
        *entity = data.Entity(0);
        *xform = data.Xform(0);
    }
}

// Works backwards from a source entity: it gathers the smart objects that refer to it and looks in
// their defining data for the pair naming this entity. NULL_TAG comes back for a dead entity, one
// with tombstone references or a deleted parent, or when no pair matches.
tag_t IP_ask_xform_of_point_parms(tag_t entity) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(entity);
    if (object == nullptr) return NULL_TAG;
    if (RM_is_entity(entity) && (RM_has_tombstone_refs(entity) || RM_ask_deleted_parent_state(entity))) return NULL_TAG;
    std::vector<Orvo::OM::Object*> referrers;
    OM_ask_referencing_top_objects(object, Orvo::SO::ThisClassId, referrers);
    tag_t found = NULL_TAG;
    for (Orvo::OM::Object* referrer : referrers) {
        const DefiningData data(OM_ask_object_tag(referrer));
        for (int i = 0; i < data.Count(); ++i) {
            if (data.Entity(i) == entity) {
                found = data.Xform(i);
                // Leaves the loop over pairs but not the one over referrers, so when several
                // referrers name the entity the last one decides.
                break;
            }
        }
    }
    return found;
}

// Finds a source outside the given part, following at most two steps. If the direct source lies
// elsewhere it is the answer; if it lies in the part, its own source is tried once, and NULL_TAG
// is returned when that is absent or also in the part.
tag_t IP_ask_source_entity_of_smart_point(tag_t object, tag_t part) {
    const tag_t source = IP_ask_defining_entity_of_so(object);
    if (source == NULL_TAG) return NULL_TAG;
    if (PART_ask_part_of_object(source) != part) return source;
    const tag_t further = IP_ask_defining_entity_of_so(source);
    if (further == NULL_TAG || PART_ask_part_of_object(further) == part) return NULL_TAG;
    return further;
}

// ---- Broken and inactive links ------------------------------------------------------------------

bool IP_xform_and_proto_same_part(tag_t xform, tag_t prototype) {
    if (!Orvo::Core::RefIsSet(prototype)) return true;
    const OM_rog_t source = SourcePartGroup(xform);
    const OM_rog_t own = Exists(prototype) ? GroupOf(prototype) : 0;
    // An unknown source part is no evidence of a mismatch, so it passes like an equal one. A
    // prototype that no longer exists has group 0 and fails on the next line.
    if (source == 0 || source == own) return true;
    if (own == 0) return false;
    // The groups differ here. That is still accepted when the source instance is loaded but its
    // child is not, as the comparison cannot then be settled from loaded data.
    const tag_t instance = SourceInstance(AssyContextOf(xform));
    if (instance == NULL_TAG || !TAG_ask_tag_loaded(instance)) return false;
    const tag_t child = OCC_ask_child_of_instance(instance);
    return child != NULL_TAG && !TAG_ask_tag_loaded(child);
}

bool IP_is_extract_ref_dumb(tag_t object, tag_t source, tag_t xform) {
    // The load test comes first: an unloaded object is not held against the link merely because it
    // does not answer as a smart object.
    if (TAG_ask_tag_loaded(object) && !SO_is_so(object)) return true;
    if (RM_is_entity(object) && RM_has_tombstone_refs(object)) return true;
    return xform != NULL_TAG && (IsXformDumb(xform) || !IP_xform_and_proto_same_part(xform, source));
}

bool IP_is_extract_so_dumb(tag_t object) {
    if (!SO_is_so(object)) return true;
    if (RM_has_tombstone_refs(object) || RM_ask_deleted_parent_state(object)) return true;
    const DefiningData data(object);
    for (int i = 0; i < data.Count(); ++i) {
        // Pairs without an entity are passed over, and one broken pair is enough to make the whole
        // object dumb.
        if (data.Entity(i) != NULL_TAG && IP_is_extract_ref_dumb(object, data.Entity(i), data.Xform(i))) return true;
    }
    return false;
}

bool IP_is_extract_so_inactive(tag_t object, int* reason) {
    *reason = 0;
    // Broken outranks inactive: a dumb object answers false with reason 0.
    if (IP_is_extract_so_dumb(object)) return false;
    const DefiningData data(object);
    bool inactive = false;
    for (int i = 0; i < data.Count(); ++i) {
        // The loop goes on after a hit, so the reason is the one written by the last query that
        // set it.
        if (data.Xform(i) != NULL_TAG && IsXformInactive(data.Xform(i), reason)) inactive = true;
    }
    return inactive;
}

// ---- Save-as, reassociation, parts and units ------------------------------------------------------

bool IP_detect_save_as(tag_t object, tag_t xform, int* count, tag_t** instances, tag_t** objects) {
    if (!Orvo::Core::RefIsSet(object) || xform == NULL_TAG) return false;
    // From here on the prototype stands in for an occurrence, and it is the prototype that gets
    // appended to the objects list.
    if (OCC_is_occurrence(object)) object = OCC_ask_prototype_of_occ(object);
    if (!Exists(object) || Orvo::OM::TagToPointerOrNull<Orvo::OM::TaggedObject>(object) == nullptr) return false;
    const OM_rog_t own = GroupOf(object);
    const OM_rog_t source = SourcePartGroup(xform);
    if (source == 0 || own == source) return false;
    // Both lists must hold *count entries on entry. With *count at 2 they grow to 3, the new pair
    // goes to index 2 and *count becomes 3. The refusals above leave the lists untouched, and the
    // caller owns the memory.
    const int n = *count + 1;
    *instances = static_cast<tag_t*>(SM_realloc(*instances, sizeof(tag_t) * n));
    *objects = static_cast<tag_t*>(SM_realloc(*objects, sizeof(tag_t) * n));
    (*instances)[n - 1] = IsAssyContextXform(xform) ? SourceInstance(AssyContextOf(xform)) : NULL_TAG;
    (*objects)[n - 1] = object;
    *count = n;
    return true;
}

bool IP_can_be_reassociated(tag_t xform, tag_t instance) {
    return IsAssyContextXform(xform) && SourceInstance(AssyContextOf(xform)) == instance;
}

bool IP_can_be_reassociated(int index1, tag_t xform, tag_t instance, int index2) {
    return index1 == index2 && IP_can_be_reassociated(xform, instance);
}

bool IP_are_objects_in_same_part(tag_t first, tag_t second) {
    const OM_rog_t a = GroupOf(first);
    // The test against 0 keeps two tags without objects from passing as members of one part.
    return a != 0 && a == GroupOf(second);
}

bool IP_is_object_not_in_work_context(tag_t object, tag_t* prototype, tag_t* partOrOccurrence) {
    const tag_t workPart = CONTEXT_ask_work_part();
    const tag_t workOcc = CONTEXT_ask_work_occ();
    if (OCC_is_occurrence(object)) {
        *prototype = OCC_ask_prototype_of_occ(object);
        tag_t prototypePart = NULL_TAG, positioning = NULL_TAG;
        OCC_ask_prototype_part_and_positioning_part_occ(object, &prototypePart, &positioning);
        *partOrOccurrence = positioning;
        // A promotion with no work occurrence is judged by its part alone, on the line below.
        // Otherwise both the part and the positioning occurrence must match the work context.
        if (!PROM_is_object_a_promotion(*prototype) || workOcc != NULL_TAG)
            return prototypePart != workPart || positioning != workOcc;
        return prototypePart != workPart;
    }
    *prototype = object;
    *partOrOccurrence = object;
    // A plain object of another part counts as outside just when there is a work occurrence or the
    // work part is the root part; otherwise the answer is false despite the differing parts.
    return PART_ask_part_of_object(object) != workPart && (workOcc != NULL_TAG || workPart == CONTEXT_ask_root_part());
}

void IP_scale_point_if_mixed_units(tag_t first, tag_t second, double point[3]) {
    const double scale = IP_ask_mixed_units_scale(first, second);
    if (scale == 1.0) return;  // parts of the same units: the point stays exactly as it is
    for (int i = 0; i < 3; ++i) point[i] *= scale;
}

double IP_ask_mixed_units_scale(tag_t first, tag_t second) {
    if (PART_ask_units_of_object(first) == PART_ask_units_of_object(second)) return 1.0;
    // Kernel-to-part factors: the kernel length unit seen in each part's units.
    double firstFactors[2], secondFactors[2];
    PART_ask_tv_scale_factors(first, firstFactors);
    PART_ask_tv_scale_factors(second, secondFactors);
    // Turns a length in the second object's units into the first's. With factors 1000 and 39.37
    // (millimetres and inches) the scale is about 25.4, so a coordinate of 2 becomes 50.8.
    // Swapping the arguments gives the inverse.
    return firstFactors[0] / secondFactors[0];
}

// ---- Report switches ------------------------------------------------------------------------------

bool IP_report_broken_links() { return RDEBUG_ask_flag("IP_DONT_REPORT_BROKEN_LINKS", true) != 1; }

bool IP_report_ambiguous_update() {
    // The answer is fixed at the first call, so changing the variable afterwards has no effect.
    // Reporting is on unless the variable is found; the inactive-link switch below has the
    // opposite sense.
    static const bool report = ENV_translate_variable("DONT_REPORT_AMBIGUOUS_UPDATE") == nullptr;
    return report;
}

bool IP_report_inactive_links() {
    static const bool warn = ENV_translate_variable("KVTR_WARN_INACTIVE_INTERPART_REFS") != nullptr;
    return warn;
}
