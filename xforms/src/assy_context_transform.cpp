// Assembly contexts (xforms/assy_context.h): the transform of the path, the
// compression of broken paths, the override paths, the configuration and shadow
// part occurrence used, the update of the context, and the mapping of part
// occurrences between source and target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_unload.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/assembly_paths.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "vaultmgr/vaultmgr.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "assy_context_internal.h"
#include "xform_internal.h"

using namespace Orvo;
using namespace Orvo::Xforms;
using Orvo::Assy::Core::InterPartLinkContextKey;
using Orvo::Assy::Core::InterPartLinkContextSet;

namespace {

// The transforms of the entries of one side (bottom first) as the context uses
// them: a position of the configuration for the run of entries from the entry to
// the top of the side, else the entry's override, else its own transform.
std::vector<double> LevelTransforms(const std::vector<tag_t>& entries, const std::vector<tag_t>& overrides,
                                    tag_t config) {
    const int n = static_cast<int>(entries.size());
    std::vector<double> levels(16 * entries.size());
    for (int i = 0; i < n; ++i) {
        double* level = levels.data() + 16 * i;
        if (config != NULL_TAG && CONFG_ask_position(config, n - i, entries.data() + i, level)) continue;
        if (i < static_cast<int>(overrides.size()) && overrides[static_cast<std::size_t>(i)] != NULL_TAG)
            OCC_ask_combined_override_transform(overrides[static_cast<std::size_t>(i)], level);
        else
            OCC_ask_instance_raw_transform(entries[static_cast<std::size_t>(i)], level);
    }
    return levels;
}

bool HasOccurrenceBelow(tag_t partOcc, tag_t wanted) {
    for (tag_t child : OCC_ask_children_of_part_occ(partOcc))
        if (child == wanted || HasOccurrenceBelow(child, wanted)) return true;
    return false;
}

void Identity(MTX4_s* m) { MTX4_identity(m); }

}  // namespace

namespace Orvo {

// ---- The transform of the path --------------------------------------------------------------

void XFORM_assy_context::EvaluateTransformOfPath(MTX4_s* transform) {
    const std::vector<tag_t> up = UpEntries(this), down = DownEntries(this);
    const int m = static_cast<int>(up.size()), n = static_cast<int>(down.size());
    // The evaluation reads every instance of the path: a null or unloaded entry is
    // refused here rather than read (callers are to ask IsUpdatePossible first).
    for (tag_t entry : AllEntries(this))
        if (!Loaded(entry))
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_UNLOADED_OBJECT,
                        "Assembly context %u has a missing or unloaded instance %u in its path", ask_tag(), entry);
    tag_t config = ask_used_config();
    if (!Loaded(config) || !OM::IsSubClass(TAG_ask_pointer_of_tag(config)->GetClassId(), CONFG_configurationClassId))
        config = NULL_TAG;
    // Everything is composed in the units of the target part: the part placed by
    // the bottom up entry, or the ancestor itself when there is no up path.
    const tag_t part = m > 0 ? OCC_ask_child_of_instance(up.front())
                             : (n > 0 ? OCC_ask_parent_of_instance(down.back()) : PART_ask_part_of_object_p(this));

    MTX4_s result;
    Identity(&result);
    if (GetDownVersionStoredLength() != n) SetDownVersionStoredLength(n);
    if (GetUpVersionStoredLength() != m) SetUpVersionStoredLength(m);
    const tag_t shadow = ask_shadow_part_occ();
    if (shadow != NULL_TAG) {
        // The exploded position of the source replaces the down path; it is given in
        // the units of the explosion's part (which holds the shadow occurrence).
        double exploded[16];
        OCC_ask_transform_of_part_occ(shadow, exploded);
        OCC_ask_transform_in_units(exploded, PART_ask_part_of_object(shadow), part, result.m);
    } else if (n > 0) {
        const std::vector<double> levels = LevelTransforms(down, DownOverrides(this), config);
        OCC_compose_instance_path(n, down.data(), levels.data(), part, result.m);
    }
    for (int i = 0; i < n; ++i)
        SetDownVersionStoredElem(i, OCC_ask_instance_position_version(down[static_cast<std::size_t>(i)]));
    if (m > 0) {
        const std::vector<double> levels = LevelTransforms(up, UpOverrides(this), config);
        MTX4_s upward, downward;
        OCC_compose_instance_path(m, up.data(), levels.data(), part, upward.m);
        if (!MTX4_invert(&upward, &downward))
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                        "The up path of assembly context %u has a transform that cannot be inverted", ask_tag());
        MTX4_multiply(&result, &downward, &result);
        for (int i = 0; i < m; ++i)
            SetUpVersionStoredElem(i, OCC_ask_instance_position_version(up[static_cast<std::size_t>(i)]));
    }
    // Normalise the homogeneous scale into the translation; a zero or non-finite
    // scale leaves no transform to normalise.
    const double s = result.m[15];
    if (!(std::isfinite(s) && s != 0.0))
        ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                    "The transform of assembly context %u has the scale %g", ask_tag(), s);
    result.m[3] /= s;
    result.m[7] /= s;
    result.m[11] /= s;
    result.m[15] = 1.0;
    *transform = result;
}

void XFORM_assy_context::CompressPath() {
    // The up path: the part that holds its top entry (the context's part when it
    // is empty). Any null or unloaded entry stops the whole operation.
    tag_t previousPart = PART_ask_part_of_object_p(this);
    for (tag_t entry : UpEntries(this)) {
        if (!Loaded(entry)) return;
        previousPart = HolderPart(entry);
    }
    // The down path: a run of null entries whose next entry lies in the part of
    // the entry before the run is dropped (with its versions and overrides).
    int c = 0;
    while (c < GetNumberOfDownPathInstances()) {
        const int n = GetNumberOfDownPathInstances();
        int l = c;
        while (l < n && GetDownPathStoredElem(l) == NULL_TAG) ++l;
        if (l >= n) break;
        const tag_t entry = GetDownPathStoredElem(l);
        if (!TAG_ask_tag_loaded(entry)) return;
        if (l != c && OCC_ask_parent_of_instance(entry) == previousPart) {
            std::vector<tag_t> path = DownEntries(this);
            std::vector<int> versions = ReadArray(this, &XFORM_assy_context::GetDownVersionStoredLength,
                                                  &XFORM_assy_context::GetDownVersionStoredElem);
            std::vector<tag_t> overrides = DownOverrides(this);
            const auto cut = [&](auto& v) {
                if (static_cast<int>(v.size()) >= l) v.erase(v.begin() + c, v.begin() + l);
            };
            cut(path);
            cut(versions);
            cut(overrides);
            OutOfOwningSet out(this);
            SetDownPathStoredLength(static_cast<int>(path.size()));
            for (std::size_t i = 0; i < path.size(); ++i) SetDownPathStoredElem(static_cast<int>(i), path[i]);
            SetDownVersionStoredLength(static_cast<int>(versions.size()));
            for (std::size_t i = 0; i < versions.size(); ++i)
                SetDownVersionStoredElem(static_cast<int>(i), versions[i]);
            if (GetDownOverridePathStoredLength() > 0) {
                SetDownOverridePathStoredLength(static_cast<int>(overrides.size()));
                for (std::size_t i = 0; i < overrides.size(); ++i)
                    SetDownOverridePathStoredElem(static_cast<int>(i), overrides[i]);
            }
            l = c;
        }
        previousPart = HolderPart(entry);
        c = l + 1;
    }
}

void XFORM_assy_context::PopulateOverridePaths() {
    // A side without any override gets an empty override path: overrides removed
    // since the last time leave nothing stale behind.
    const std::vector<tag_t> sides[2] = {UpEntries(this), DownEntries(this)};
    for (int side = 0; side < 2; ++side) {
        const std::vector<tag_t>& entries = sides[side];
        tag_t* overrides = nullptr;
        OCC_ask_overrides_of_instance_path(static_cast<int>(entries.size()), entries.data(), &overrides);
        const int count = overrides ? static_cast<int>(entries.size()) : 0;
        if (side == 0) {
            SetUpOverridePathStoredLength(count);
            for (int i = 0; i < count; ++i) SetUpOverridePathStoredElem(i, overrides[i]);
        } else {
            SetDownOverridePathStoredLength(count);
            for (int i = 0; i < count; ++i) SetDownOverridePathStoredElem(i, overrides[i]);
        }
        SM_free(overrides);
    }
}

tag_t XFORM_assy_context::GetParentConfig() const {
    tag_t top = ask_top_of_down_path();
    if (top == NULL_TAG) top = ask_top_of_up_path();
    if (!Loaded(top)) return NULL_TAG;
    const tag_t parent = OCC_ask_parent_of_instance(top);
    if (tag_t root = CONTEXT_ask_root_part()) {
        const std::vector<tag_t> occs = OCC_ask_part_occs_in_part(OCC_ask_occ_part_of_part(root), parent);
        tag_t chosen = NULL_TAG;
        if (occs.size() == 1) {
            chosen = occs.front();
        } else if (tag_t work = CONTEXT_ask_work_occ()) {
            for (tag_t occ : occs)
                if (occ == work || HasOccurrenceBelow(occ, work)) {
                    chosen = occ;
                    break;
                }
        }
        if (MACH__checking_level > 0 && chosen == NULL_TAG)
            ERROR_assertion_failed(__FILE__, __LINE__, "parent_part_occ != NULL_TAG");
        if (chosen != NULL_TAG) return CONFG_ask_configuration(chosen);
    }
    return CONFG_ask_default_configuration(parent);
}

void XFORM_assy_context::UpdateUsedConfigValue() {
    if (GetExplosion() == NULL_TAG) SetUsedConfig(GetParentConfig());
}

tag_t XFORM_assy_context::establish_used_config() {
    if (GetUsedConfig() == NULL_TAG && GetExplosion() == NULL_TAG) {
        tag_t top = ask_top_of_down_path();
        if (top == NULL_TAG) top = ask_top_of_up_path();
        if (Loaded(top)) SetUsedConfig(CONFG_ask_default_configuration(OCC_ask_parent_of_instance(top)));
    }
    return ask_used_config();
}

tag_t XFORM_assy_context::ask_used_config() const {
    if (tag_t explosion = GetExplosion()) {
        (void)OM::TagToPointer<OCC_shadow_part>(explosion);
        return OCC_ask_configuration_of_shadow_part(explosion);
    }
    return GetUsedConfig();
}

bool XFORM_assy_context::uses_config_on_path(tag_t config) {
    const tag_t used = establish_used_config();
    if (!Loaded(used) || !Loaded(config)) return false;
    const tag_t part = CONFG_ask_part(used);
    const std::vector<tag_t> up = UpEntries(this), down = DownEntries(this);
    if (!CONFG__check_instance_path(part, static_cast<int>(up.size()), up.data(), false) ||
        !CONFG__check_instance_path(part, static_cast<int>(down.size()), down.data(), false))
        return false;
    return CONFG_does_path_use_configuration(used, static_cast<int>(up.size()), up.data(), config) ||
           CONFG_does_path_use_configuration(used, static_cast<int>(down.size()), down.data(), config);
}

tag_t XFORM_assy_context::EstablishShadowPartOccurrence() {
    const tag_t explosion = GetExplosion();
    if (explosion == NULL_TAG) return NULL_TAG;
    if (GetShadowPartOcc() == NULL_TAG)
        if (tag_t source = GetPartOccurrenceOfSource(NULL_TAG))
            SetShadowPartOcc(OCC_ask_shadow_part_occ(explosion, source));
    return GetShadowPartOcc();
}

tag_t XFORM_assy_context::ask_shadow_part_occ() { return EstablishShadowPartOccurrence(); }

tag_t XFORM_assy_context::ask_explosion() const { return GetExplosion(); }

bool XFORM_assy_context::IsUpdatePossible() {
    CompressPath();
    for (tag_t entry : AllEntries(this))
        if (!Loaded(entry)) return false;
    const tag_t shadow = EstablishShadowPartOccurrence();
    return shadow == NULL_TAG || TAG_ask_tag_loaded(shadow);
}

namespace {

bool IsLoggedForInterpartChange(const XFORM_assy_context* context) {
    return (UPDATE_is_object_logged(context) || UPDATE_is_object_logged_to_delete(context)) &&
           UPDATE_ask_entity_ptr_app_data(context->ask_tag(), IP_definition_changed_reason());
}

// Steps shared by the update and the next delta: override paths rebuilt when
// stale, the used configuration established, the path evaluated.
void Evaluate(XFORM_assy_context* context, MTX4_s* transform) {
    if (context->GetOverridesUnknown()) {
        context->PopulateOverridePaths();
        context->SetOverridesUnknown(false);
    }
    if (context->GetUsedConfig() == NULL_TAG) context->establish_used_config();
    context->EvaluateTransformOfPath(transform);
}

}  // namespace

void XFORM_assy_context::UpdateTransformation() {
    if (!IsUpdatePossible()) return;
    MTX4_s transform;
    Evaluate(this, &transform);
    // A context logged several times for interpart changes keeps the old
    // transform of the first change until the change is processed.
    if (!IsLoggedForInterpartChange(this)) {
        double current[16];
        GetNewTransform(current);
        SetOldTransform(current);
    }
    SetNewTransform(transform.m);
}

bool XFORM_assy_context::EvaluateNextDelta(MTX4_s* delta) {
    if (!IsUpdatePossible()) {
        Identity(delta);
        return false;
    }
    MTX4_s transform;
    Evaluate(this, &transform);
    // The stored transform undone, then the new one applied.
    double stored[16], inverse[16];
    GetNewTransform(stored);
    OCC_invert_transform(stored, inverse);
    OCC_compose_transforms(inverse, transform.m, delta->m);
    return true;
}

OM::UpdateResult XFORM_assy_context::update() {
    // A deleted configuration leaves no positions to follow: the features that
    // link through the context lose their link data.
    if (GetUsedConfig() == OM_ask_tombstone_tag()) {
        ClearLinkDataOfFeatures(ask_tag());
        return OM::kUpdateResultDone;
    }
    // An update that cannot run leaves the context out of date, and says so.
    if (!IsUpdatePossible()) return OM::kUpdateResultNone;
    UpdateTransformation();
    // Under the data manager the ancestor's part is also kept by name, so that
    // the link can be followed to it before it is loaded.
    if (RTENV_ask_zwmanager_active()) set_ip_parent_partnames();
    return OM::kUpdateResultDone;
}

// ---- Mapping part occurrences ------------------------------------------------------------------

namespace {

// Up from `partOcc` along `upward` (bottom first), then down along `downward`
// from its top: the part occurrence reached, 0 when the structure does not match.
tag_t Walk(tag_t partOcc, const std::vector<tag_t>& upward, const std::vector<tag_t>& downward, bool needLoaded) {
    tag_t current = partOcc;
    for (tag_t entry : upward) {
        if (!OCC_is_part_occurrence(current) || entry == NULL_TAG || (needLoaded && !TAG_ask_tag_loaded(entry)) ||
            OCC_ask_instance_of_part_occ(current) != entry)
            return NULL_TAG;
        current = OCC_ask_parent_part_occ(current);
    }
    for (auto it = downward.rbegin(); it != downward.rend(); ++it) {
        if (!OCC_is_part_occurrence(current) || *it == NULL_TAG || (needLoaded && !TAG_ask_tag_loaded(*it)))
            return NULL_TAG;
        current = OCC_find_child_part_occ_of_instance(current, *it);
    }
    return OCC_is_part_occurrence(current) ? current : NULL_TAG;
}

}  // namespace

tag_t XFORM_assy_context::GetSourcePartOccurrenceFromTarget(tag_t targetPartOcc) {
    return Walk(targetPartOcc, UpEntries(this), DownEntries(this), false);
}

tag_t XFORM_assy_context::GetTargetPartOccurrenceFromSource(tag_t sourcePartOcc) {
    return Walk(sourcePartOcc, DownEntries(this), UpEntries(this), false);
}

tag_t XFORM_assy_context::GetPartOccurrenceOfSource(tag_t targetPartOcc) {
    tag_t start = targetPartOcc;
    if (start == NULL_TAG) {
        // From the root of the context's own part.
        if (GetNumberOfUpPathInstances() != 0) return NULL_TAG;
        start = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(PART_ask_part_of_object_p(this)));
    }
    return Walk(start, UpEntries(this), DownEntries(this), true);
}

OM_rog_t XFORM_assy_context::GetRootObjectGroupOfSourcePart() {
    if (GetLengthOfPath() == 0 || GetNthInstanceInPath(GetLengthOfPath() - 1) == NULL_TAG) return 0;
    if (GetNumberOfDownPathInstances() > 0) {
        const tag_t bottom = GetDownPathStoredElem(0);
        if (!Loaded(bottom)) return 0;
        return OM_ask_root_object_group(TAG_ask_pointer_of_tag(OCC_ask_child_of_instance(bottom)));
    }
    const tag_t top = ask_top_of_up_path();
    return Loaded(top) ? OM_ask_root_object_group(TAG_ask_pointer_of_tag(top)) : 0;
}

}  // namespace Orvo
