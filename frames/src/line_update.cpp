// The update contract of a point and a unit vector that axes, datum axes and
// datum planes share, and the evaluations along an axis and through a link.
#include "line_update.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "core/es_xform.h"
#include "core/extract_source.h"
#include "core/input_checks.h"
#include "core/interpart.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docu/user_attributes.h"
#include "docusolid/extract_names.h"
#include "frames/axis.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "timeline/frec.h"
#include "xforms/xform.h"

namespace Orvo::Frames {

namespace {

// A change of the unit vector whose squared length is at most this is no change.
constexpr double kVectorChange2 = 1e-20;
// Why the owner's carried attributes change: its source is being replaced.
constexpr int kSourceReplaced = 2;
// Which caller gives a link feature its source's user name: a resolved link.
constexpr int kResolvedLink = 3;

}  // namespace

// The tests depend on their order: the status is settled before p1 and d1 are looked at, and both
// are known to be finite before they are measured. A NaN makes the comparisons below false and
// would otherwise end as a write.
LineVerdict JudgeLineUpdate(const LineFamily& family, tag_t owner, SO_update_mode_t mode, SO_evaluate_status_t status,
                            const Math::Point3& p0, const Math::Vector3& d0, const Math::Point3& p1,
                            const Math::Vector3& d1) {
    if (status == SO_evaluate_failed) return LineVerdict::kFailed;
    if (status != SO_evaluate_ok)
        ERROR_internal(__FILE__, __LINE__, "Unexpected evaluate status %d encountered for %s %u",
                       static_cast<int>(status), family.name, owner);
    // A value that is no finite number is no position: the update fails.
    if (!Math::IsFinite(p1) || !Math::IsFinite(d1)) {
        RDEBUG_REFUSAL("JudgeLineUpdate", "%s %u: new value not finite", family.name, owner);
        return LineVerdict::kFailed;
    }
    const double tol = EQ_ask_length_tolerance();
    if (MACH__checking_level > 0 && std::abs(VEC3_mag(d1) - 1.0) > tol)
        ERROR_assertion_failed(__FILE__, __LINE__, "%s", family.unitAssertion);
    if (mode != SO_update_mode_initial) {
        const double dv[3] = {d1.x - d0.x, d1.y - d0.y, d1.z - d0.z};
        // Squared lengths are compared, so no root is needed, and both conditions must hold. With
        // a tolerance of 0.001, a point that moved 0.0005 passes (2.5e-7 <= 1e-6), but a vector
        // that changed by 1e-9 in the same update (1e-18 > 1e-20) still leads to a write.
        if (Math::Distance2(p1.data(), p0.data()) <= tol * tol && Math::Dot(dv, dv) <= kVectorChange2)
            return LineVerdict::kUnchanged;
    }
    return LineVerdict::kWrite;
}

SO_evaluate_status_t EvaluateAlongAxis(tag_t axis, Math::Point3* point, Math::Vector3* direction) {
    // The test comes before both reads, so a refused axis leaves the two outputs untouched.
    if (!AXIS_is_loaded_axis(axis))
        return RDEBUG_REFUSE(SO_evaluate_failed, "EvaluateAlongAxis", "axis %u missing, not loaded or no axis", axis);
    *point = AXIS_ask_point(axis);
    *direction = AXIS_ask_direction(axis);
    return SO_evaluate_ok;
}

SO_evaluate_status_t EvaluateExtracted(const ExtractSource& reader, tag_t owner, tag_t source, tag_t xform,
                                       SO_update_mode_t mode, bool reverse, const Math::Point3& p0,
                                       const Math::Vector3& d0, Math::Point3* p1, Math::Vector3* d1) {
    // This answer chooses both the values to start from and the matrix applied to them; the two
    // choices must stay paired.
    const bool use = IP_update_using_definition(owner, source, xform, mode);
    Math::Point3 p = p0;
    Math::Vector3 d = d0;
    if (use) {
        // The source is checked only when its values are needed, so an unloaded source does not
        // fail an update that carries the stored values along. The loaded test stands before
        // isSource, which is then not asked about an unloaded tag.
        if (!Core::RefIsSet(source) || !TAG_ask_tag_loaded(source) || !reader.isSource(source))
            return RDEBUG_REFUSE(SO_evaluate_failed, "EvaluateExtracted", "%u: source %u missing or not loaded", owner,
                                 source);
        p = reader.askPoint(source);
        d = reader.askVector(source);
        // Scaling precedes the link transform, so the matrix acts on a point already in the
        // owner's units. The vector is a direction and needs no scaling.
        IP_scale_point_if_mixed_units(owner, source, p.data());
        // Only a vector freshly read from the source is reversed. The stored d0 is the result of
        // an earlier evaluation, and reversing it again would flip the datum at each update that
        // reuses it.
        if (reverse) d = {-d.x, -d.y, -d.z};
    }
    // A link that read its source in an update carries the source's attributes.
    if (use && mode != SO_update_mode_initial) ES_cache_entity_attributes(source, owner);
    if (xform != NULL_TAG) {
        // Source values take the whole matrix, stored values only its change, since they already
        // contain the earlier transform. If a shift in x goes from 10 to 12, a source at 1 gives
        // 13, and the stored 11 moved by the change of 2 gives 13 too.
        const MTX4_s m = use ? XFORM_ask_xform(xform) : XFORM_ask_delta(xform);
        MTX4_transform_point(&m, p.data(), p.data());
        MTX4_transform_vector(&m, d.data(), d.data());
    }
    *p1 = p;
    *d1 = d;
    return SO_evaluate_ok;
}

void AskExtractParents(tag_t owner, int sourceClass, tag_t* source, tag_t* xform) {
    *source = NULL_TAG;
    *xform = NULL_TAG;
    const std::vector<tag_t> parents = SO_ask_parents(owner, 6);
    if (MACH__checking_level > 0 && parents.size() > 2) ERROR_assertion_failed(__FILE__, __LINE__, "nparents <= 2");
    for (const tag_t parent : parents) {
        // Classes are tested on the prototype, but the tag handed back is the parent itself, which
        // may be an occurrence. A parent whose prototype is not loaded is passed over, so a zero
        // result does not prove that no such parent exists.
        const tag_t prototype = OCC_ask_prototype_of_occ(parent);
        const OM::Object* object = TAG_ask_tag_loaded(prototype) ? TAG_ask_pointer_of_tag(prototype) : nullptr;
        if (!object) continue;
        if (OM::IsSubClass(object->GetClassId(), sourceClass))
            *source = parent;
        else if (XFORM_is_xform(prototype))
            *xform = parent;
    }
    // A source may stand without a transform only when it is the sole parent.
    if (MACH__checking_level > 0 && *source != NULL_TAG && *xform == NULL_TAG && parents.size() != 1)
        ERROR_assertion_failed(__FILE__, __LINE__, "( xform != NULL_TAG ) || ( nparents == 1 )");
}

void DropReplacedLinkTransform(tag_t old, tag_t next) {
    if (!Core::RefIsSet(old) || old == next || !TAG_ask_tag_loaded(old) || !RM_ask_condemned_state(old)) return;
    std::vector<OM_reference_s> references;
    OM_ask_references_to_tag(old, references);
    // One remaining reader keeps the transform. The definition must therefore hold the new
    // transform before this runs, or its own reference to the old one would count.
    for (const OM_reference_s& reference : references)
        if (std::string_view(OM_ask_attribute_name(reference.attribute)) == "xform") return;
    UPDATE_log_entity_to_delete(old);
}

bool LinkMovedBySaveAs(tag_t source, tag_t xform, tag_t** parents, tag_t** xforms, int* count) {
    // The interpart call takes the transforms before the parents, the reverse of this function's
    // own order. With no source set the answer is false and the outputs are not written.
    return Core::RefIsSet(source) && IP_detect_save_as(source, xform, count, xforms, parents);
}

bool LinkCanUpdate(tag_t owner, tag_t xform, bool answer) {
    return SO_is_an_ip_so(owner, false) ? IP_can_ip_so_update(owner, xform, answer) : answer;
}

int LinkDefiningData(tag_t source, tag_t xform, tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = source;
    (*xforms)[0] = xform;
    return 1;
}

bool LinkPrunesUpdate(tag_t owner, int reason) { return reason == 1 && !IP_logged_for_change(owner); }

OM::Object* LinkUserAttributeSource(tag_t source) {
    return Core::RefIsSet(source) ? TAG_ask_pointer_of_tag(source) : nullptr;
}

void LinkDefiningDataSet(tag_t owner, tag_t replacedXform, tag_t xform, SO_update_option_t option, bool delay) {
    DropReplacedLinkTransform(replacedXform, xform);
    // The interpart rule is asked only when the caller allows a delay; without that permission the
    // update is never delayed.
    const bool delayed = delay && IP_delay_so_and_its_owner_after_defining_data_change(owner);
    if (!delayed) IP_log_definition_set(owner);
    SO_update_called_from_replace(owner, option, delayed);
    if (!delayed) IP_log_for_change(owner);
}

void LinkCarrySourceAttributes(tag_t owner, tag_t source, bool replacing, const char* where) {
    // The old attributes go before the test for a source, so replacing a source by none still
    // drops them.
    if (replacing) Attr::RemoveUserAttributeSourceReference(owner, kSourceReplaced);
    if (!Core::RefIsSet(source)) return;
    if (TAG_ask_tag_loaded(source)) ES_cache_entity_attributes(source, owner);
    Attr::DumpDebugDataForSetUserAttributeSourceReference(owner, source, where);
}

void LinkSourceResolved(tag_t owner, bool isSource, const OM::ReferenceChangeData& change) {
    // This runs for each resolved reference, before the returns that limit the rest to the source.
    XFORM_extract_source_resolved(owner, isSource, change);
    if (!isSource || !change.object) return;
    if (change.type != OM::ReferenceChangeData::kChanged && change.type != OM::ReferenceChangeData::kResolvedNoState)
        return;
    if (PART_partially_loaded(PART_ask_part_of_object(owner))) return;
    const tag_t record = MODL_ask_feature_of_rm_entity(owner);
    const tag_t object = OM_ask_object_tag(change.object);
    if (record != NULL_TAG && PART_ask_part_of_object(record) != PART_ask_part_of_object(object))
        EXTRACT_apply_user_name_if_present(kResolvedLink, object, record);
}

ExtractCopyGuard::ExtractCopyGuard(OM_tag_map* map, tag_t source, std::function<void(tag_t)> setXform, tag_t xform)
    : map_(map), source_(source), setXform_(std::move(setXform)), xform_(xform) {
    setXform_(NULL_TAG);
    // NULL_TAG here means that the map stays as it is, in the constructor and in the destructor
    // alike.
    copied_ = map_ && Core::RefIsSet(source_) ? OM_lookup_in_tag_map(map_, source_) : NULL_TAG;
    if (copied_ != NULL_TAG && OCC_is_occurrence(copied_))
        OM_insert_into_tag_map(map_, source_, OCC_ask_prototype_of_occ(copied_));
}

ExtractCopyGuard::~ExtractCopyGuard() {
    // The entry is written back even when the constructor did not swap it; a copy that is no
    // occurrence gets its own value again.
    if (copied_ != NULL_TAG) OM_insert_into_tag_map(map_, source_, copied_);
    setXform_(xform_);
}

}  // namespace Orvo::Frames
