// Assembly contexts: their instance paths and versions, the transform of the
// path, compression of broken paths, override paths, the configuration and
// shadow part occurrence used, the update of the context, and the mapping of
// part occurrences between source and target.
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
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "xform_internal.h"

using namespace Orvo;
using Orvo::Assy::Core::InterPartLinkContextKey;
using Orvo::Assy::Core::InterPartLinkContextSet;

namespace {

using Xforms::Loaded;

// The part that holds an object (for an instance: the part it places its child in).
tag_t HolderPart(tag_t object) { return PART_ask_part_of_object(object); }

// Takes the context out of its part's set for the life of the guard and puts it
// back (with its new hash) at the end, also when a write raises.
class OutOfOwningSet {
public:
    explicit OutOfOwningSet(XFORM_assy_context* context) : m_context(context), m_set(context->GetOwningSet()) {
        if (m_set->Remove(m_context)) return;
        m_context->RehashOwningSet();
        if (!m_set->Remove(m_context))
            ERROR_note("unable to remove xform assy context object (&%p) from the set (&%p)",
                       static_cast<void*>(m_context), static_cast<void*>(m_set));
    }
    ~OutOfOwningSet() { m_set->Insert(m_context); }
    OutOfOwningSet(const OutOfOwningSet&) = delete;
    OutOfOwningSet& operator=(const OutOfOwningSet&) = delete;

private:
    XFORM_assy_context* m_context;
    InterPartLinkContextSet* m_set;
};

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

// `part`'s elements of a side: the first path entry stored in the part, then every
// override stored in it (non-null and loaded entries only).
int CollectPathElementsInPart(tag_t part, const std::vector<tag_t>& path, const std::vector<tag_t>& overrides,
                              tag_t** elements) {
    *elements = nullptr;
    if (path.empty()) return 0;
    auto inPart = [&](tag_t t) { return Loaded(t) && HolderPart(t) == part; };
    auto* found = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * (overrides.size() + 1)));
    int count = 0;
    auto first = std::find_if(path.begin(), path.end(), inPart);
    if (first != path.end()) found[count++] = *first;
    for (tag_t o : overrides)
        if (inPart(o)) found[count++] = o;
    if (count == 0) {
        SM_free(found);
        return 0;
    }
    *elements = static_cast<tag_t*>(SM_realloc(found, sizeof(tag_t) * static_cast<std::size_t>(count)));
    return count;
}

bool HasOccurrenceBelow(tag_t partOcc, tag_t wanted) {
    for (tag_t child : OCC_ask_children_of_part_occ(partOcc))
        if (child == wanted || HasOccurrenceBelow(child, wanted)) return true;
    return false;
}

void Identity(MTX4_s* m) { MTX4_identity(m); }

// The assembly contexts among the members of a context set.
std::vector<XFORM_assy_context*> AssyContextsIn(const InterPartLinkContextSet& set) {
    std::vector<XFORM_assy_context*> contexts;
    for (int i = 0; i < set.Size(); ++i)
        if (auto* context = OM::ObjectIfOfClass<XFORM_assy_context>(set.Member(i))) contexts.push_back(context);
    return contexts;
}

}  // namespace

namespace Orvo {

// ---- The path ---------------------------------------------------------------------------------

namespace {

// The elements of one of the context's variable arrays, through its accessors.
template <class Elem>
std::vector<Elem> ReadArray(const XFORM_assy_context* c, int (XFORM_assy_context::*length)() const,
                            Elem (XFORM_assy_context::*elem)(int) const) {
    std::vector<Elem> v(static_cast<std::size_t>((c->*length)()));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = (c->*elem)(static_cast<int>(i));
    return v;
}

std::vector<tag_t> UpEntries(const XFORM_assy_context* c) {
    return ReadArray(c, &XFORM_assy_context::GetUpPathStoredLength, &XFORM_assy_context::GetUpPathStoredElem);
}

std::vector<tag_t> DownEntries(const XFORM_assy_context* c) {
    return ReadArray(c, &XFORM_assy_context::GetDownPathStoredLength, &XFORM_assy_context::GetDownPathStoredElem);
}

std::vector<tag_t> UpOverrides(const XFORM_assy_context* c) {
    return ReadArray(c, &XFORM_assy_context::GetUpOverridePathStoredLength,
                     &XFORM_assy_context::GetUpOverridePathStoredElem);
}

std::vector<tag_t> DownOverrides(const XFORM_assy_context* c) {
    return ReadArray(c, &XFORM_assy_context::GetDownOverridePathStoredLength,
                     &XFORM_assy_context::GetDownOverridePathStoredElem);
}

std::vector<tag_t> AllEntries(const XFORM_assy_context* c) {
    std::vector<tag_t> all = UpEntries(c);
    std::vector<tag_t> down = DownEntries(c);
    all.insert(all.end(), down.begin(), down.end());
    return all;
}

OCC_instance_path* PathOf(const std::vector<tag_t>& entries) {
    if (entries.empty()) return nullptr;
    // Entries may be null (a deleted instance) or unloaded, which the path builder
    // of checked instances refuses: the path is made from the stored entries as
    // they stand.
    auto* path = new OCC_instance_path;
    path->instances = entries;
    return path;
}

}  // namespace

int XFORM_assy_context::GetNumberOfUpPathInstances() const { return GetUpPathStoredLength(); }

int XFORM_assy_context::GetNumberOfDownPathInstances() const { return GetDownPathStoredLength(); }

tag_t XFORM_assy_context::GetNthUpPathInstance(int index) const { return GetUpPathStoredElem(index); }

tag_t XFORM_assy_context::GetNthDownPathInstance(int index) const { return GetDownPathStoredElem(index); }

int XFORM_assy_context::GetLengthOfPath() const {
    return GetNumberOfUpPathInstances() + GetNumberOfDownPathInstances();
}

tag_t XFORM_assy_context::GetNthInstanceInPath(int index) const {
    const int m = GetNumberOfUpPathInstances();
    return index < m ? GetUpPathStoredElem(index) : GetDownPathStoredElem(index - m);
}

tag_t XFORM_assy_context::GetNthOverrideInstanceInPath(int index) const {
    const int m = GetNumberOfUpPathInstances();
    if (index < m) return GetUpOverridePathStoredLength() == 0 ? NULL_TAG : GetUpOverridePathStoredElem(index);
    return GetDownOverridePathStoredLength() == 0 ? NULL_TAG : GetDownOverridePathStoredElem(index - m);
}

int XFORM_assy_context::GetNthVersionInPath(int index) const {
    const int m = GetUpVersionStoredLength();
    if (index < 0 || index >= m + GetDownVersionStoredLength())
        ERROR_internal(__FILE__, __LINE__, "Attempt to read instance beyond end of path");
    return index < m ? GetUpVersionStoredElem(index) : GetDownVersionStoredElem(index - m);
}

void XFORM_assy_context::SetNthInstanceInPath(int index, tag_t instance) {
    // The index is checked before the context leaves its set.
    const int m = GetNumberOfUpPathInstances();
    if (index < 0 || index >= GetLengthOfPath())
        ERROR_internal(__FILE__, __LINE__, "Attempt to write instance beyond end of path");
    const int version = Loaded(instance) ? OCC_ask_instance_position_version(instance) : 0;
    OutOfOwningSet out(this);
    if (index < m) {
        SetUpPathStoredElem(index, instance);
        if (GetUpVersionStoredLength() != m) SetUpVersionStoredLength(m);
        SetUpVersionStoredElem(index, version);
    } else {
        const int n = GetNumberOfDownPathInstances();
        SetDownPathStoredElem(index - m, instance);
        if (GetDownVersionStoredLength() != n) SetDownVersionStoredLength(n);
        SetDownVersionStoredElem(index - m, version);
    }
}

void XFORM_assy_context::SetNthOverrideInstanceInPath(int index, tag_t instance) {
    const int m = GetNumberOfUpPathInstances();
    if (index < 0 || index >= GetLengthOfPath())
        ERROR_internal(__FILE__, __LINE__, "Attempt to write instance beyond end of path");
    // An override path, once present, runs parallel to its path.
    if (index < m) {
        if (GetUpOverridePathStoredLength() != m) SetUpOverridePathStoredLength(m);
        SetUpOverridePathStoredElem(index, instance);
    } else {
        const int n = GetNumberOfDownPathInstances();
        if (GetDownOverridePathStoredLength() != n) SetDownOverridePathStoredLength(n);
        SetDownOverridePathStoredElem(index - m, instance);
    }
}

OCC_instance_path* XFORM_assy_context::GetUpPath() const { return PathOf(UpEntries(this)); }

OCC_instance_path* XFORM_assy_context::GetDownPath() const { return PathOf(DownEntries(this)); }

tag_t XFORM_assy_context::ask_top_of_up_path() const {
    const int m = GetNumberOfUpPathInstances();
    return m == 0 ? NULL_TAG : GetUpPathStoredElem(m - 1);
}

tag_t XFORM_assy_context::ask_top_of_down_path() const {
    const int n = GetNumberOfDownPathInstances();
    return n == 0 ? NULL_TAG : GetDownPathStoredElem(n - 1);
}

tag_t XFORM_assy_context::GetLowestCommonAncestor() const {
    return GetNumberOfUpPathInstances() > 0 ? ask_top_of_up_path() : ask_top_of_down_path();
}

tag_t XFORM_assy_context::GetSourceInstance() const {
    tag_t entry = GetNumberOfDownPathInstances() > 0 ? GetDownPathStoredElem(0) : ask_top_of_up_path();
    return Loaded(entry) ? entry : NULL_TAG;
}

bool XFORM_assy_context::IsFullyLoaded() const {
    for (tag_t entry : AllEntries(this))
        if (!Loaded(entry)) return false;
    for (tag_t bottom : {GetNumberOfUpPathInstances() > 0 ? GetUpPathStoredElem(0) : NULL_TAG,
                         GetNumberOfDownPathInstances() > 0 ? GetDownPathStoredElem(0) : NULL_TAG})
        if (bottom != NULL_TAG && !PART_is_part_loaded(OCC_ask_child_of_instance(bottom))) return false;
    return true;
}

bool XFORM_assy_context::IsPathUnloaded() const {
    // A null entry is a broken link, not an unloaded one.
    for (tag_t entry : AllEntries(this))
        if (entry != NULL_TAG && !TAG_ask_tag_loaded(entry)) return true;
    return false;
}

void XFORM_assy_context::EnsurePathIsLoaded() const {
    // An unloaded or deleted entry has no part to load through.
    for (tag_t entry : AllEntries(this)) {
        const tag_t part = TAG_ask_tag_loaded(entry) ? PART_ask_part_of_object(entry) : NULL_TAG;
        if (part != NULL_TAG) PART_ensure_occ_data_loaded(part);
    }
}

void XFORM_assy_context::GetRootObjectGroupsOfPath(std::vector<OM_rog_t>& groups) const {
    // A null entry (a deleted instance) has no object and so no group.
    for (tag_t entry : AllEntries(this)) {
        OM::Object* object = TAG_ask_pointer_of_tag(entry);
        if (!object) continue;
        if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, object, OM::TaggedObjectClassId);
        OM_rog_t group = OM_ask_root_object_group(object);
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
}

void XFORM_assy_context::SetDoOwningSetRehash(bool flag) { SetDoOwningSetRehashFlag(flag); }

OM::Object* XFORM_assy_context::GetOptionalAttributes() const { return GetOptAttValues(); }

unsigned XFORM_assy_context::GetHashValue() const {
    const std::vector<tag_t> up = UpEntries(this), down = DownEntries(this);
    return InterPartLinkContextKey::HashOf(static_cast<int>(up.size()), up.data(), static_cast<int>(down.size()),
                                           down.data());
}

bool XFORM_assy_context::HasKey(const InterPartLinkContextKey& key) const {
    return UpEntries(this) == key.up && DownEntries(this) == key.down && GetExplosion() == key.explosion;
}

namespace {

// The kind of the update's shared entry that keeps a context's suppression.
const char kSuppressionEntry = 0;

}  // namespace

bool XFORM_assy_context::IsLinkSuppressed() {
    // Every object linked through the context asks this at each update, and the
    // answer reads the configurations of the parts along the path: it is found
    // once per update and shared.
    const tag_t self = ask_tag();
    if (std::shared_ptr<void> kept = UPDATE_ask_cached_data(self, &kSuppressionEntry))
        return *static_cast<const bool*>(kept.get());
    bool suppressed = false;
    for (tag_t entry : AllEntries(this))
        if (Loaded(entry) && !CONFG_is_component_unsuppressed(entry)) {
            suppressed = true;
            break;
        }
    UPDATE_cache_data(self, &kSuppressionEntry, std::make_shared<bool>(suppressed));
    return suppressed;
}

bool XFORM_assy_context::IsLinkBroken() {
    const std::vector<tag_t> all = AllEntries(this);
    return all.empty() || std::find(all.begin(), all.end(), NULL_TAG) != all.end();
}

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
        if (!OCC_is_shadow_part(explosion))
            ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                        "Explosion %u of assembly context %u is no shadow part", explosion, ask_tag());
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
    // A deleted configuration leaves no positions to follow: the links through the
    // context keep what they have (this host's features carry no link data).
    if (GetUsedConfig() == OM_ask_tombstone_tag()) return OM::kUpdateResultDone;
    // An update that cannot run leaves the context out of date, and says so.
    if (!IsUpdatePossible()) return OM::kUpdateResultNone;
    UpdateTransformation();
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

// ---- The lowest common ancestor's part ---------------------------------------------------------------

char* XFORM_assy_context::GetPartFileNameForLowestCommonAncestor(tag_t) const {
    const tag_t ancestor = GetLowestCommonAncestor();
    if (const_cast<XFORM_assy_context*>(this)->IsLinkBroken() || ancestor == NULL_TAG) return nullptr;
    OM::Object* object = TAG_ask_pointer_of_tag(ancestor);
    const OM_rog_t group = object ? OM_ask_root_object_group(object) : 0;
    if (group == 0 || group == OM_ask_root_object_group(this)) return nullptr;
    // Parts of this host are loaded whole from their files: the group's part knows
    // its file name.
    const tag_t part = OM_ask_root_object(group);
    const char* name = part != NULL_TAG ? PART_ask_filename_of_part(part) : nullptr;
    return name && *name ? SM_string_copy(name) : nullptr;
}

void XFORM_assy_context::set_ip_parent_partnames() {
    // The context owns its map (an owned sub-object, deleted with the context): a
    // map replaced here is deleted here, and no one else deletes it.
    if (OM_string_object_map* old = GetIpParentPartnameSet()) {
        SetIpParentPartnameSet(nullptr);
        OM_delete_object(old);
    }
    char* name = GetPartFileNameForLowestCommonAncestor(PART_ask_part_of_object_p(this));
    if (!name) return;
    // Without a data manager a file name is its own command-line form.
    OM_string_object_map* map = OM_create_string_object_map();
    map->Insert(name, NULL_TAG);
    SetIpParentPartnameSet(map);
    SM_free(name);
}

int XFORM_assy_context::ask_ip_parent_partnames(char*** names) const {
    return OM_string_object_map_sm_flatten(GetIpParentPartnameSet(), names);
}

char* XFORM_assy_context::GetDisplayStringForContextAssembly() {
    const tag_t ancestor = GetLowestCommonAncestor();
    if (ancestor == NULL_TAG || !TAG_ask_pointer_of_tag(ancestor)) return SM_string_copy("");
    // The name shown is the file's name without its directory; parts load whole
    // here, so no load state is added to it.
    const char* file = PART_ask_filename_of_tag(ancestor);
    const char* slash = std::strrchr(file, '/');
    return SM_sprintf("%s%s", slash ? slash + 1 : file, "");
}

// ---- Operations of the context -------------------------------------------------------------------

bool XFORM_assy_context::references_alternate_instance(bool* active, tag_t* instance) {
    *active = false;
    *instance = NULL_TAG;
    return false;
}

int XFORM_assy_context::ask_up_path_elements_in_part(tag_t part, tag_t** elements) const {
    return CollectPathElementsInPart(part, UpEntries(this), UpOverrides(this), elements);
}

int XFORM_assy_context::ask_down_path_elements_in_part(tag_t part, tag_t** elements) const {
    return CollectPathElementsInPart(part, DownEntries(this), DownOverrides(this), elements);
}

void XFORM_assy_context::OnPostCopy() {
    const int users = OM_count_referencing_top_objects(this, XFORMClassId);
    if (users != GetReferenceCount()) SetReferenceCount(users);
}

void XFORM_assy_context::traverse_on_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                            OM::MethodicObject* referent, bool* traverse) {
    Assy::Core::InterPartLinkContext::traverse_on_delete(referrer, attribute, referent, traverse);
    *traverse = false;
}

// ---- Initialisation ------------------------------------------------------------------------------

void XFORM_assy_context::InitObject(tag_t partOrObject, const OCC_instance_path* up_path,
                                    const OCC_instance_path* down_path, tag_t explosion, const MTX4_s* transform) {
    if (!down_path)
        ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT, "No down path given for an assembly context");
    // Stubs without a transform to start from are refused before the context
    // joins its part or counts a user.
    if (!transform) {
        std::vector<tag_t> requested = up_path ? up_path->instances : std::vector<tag_t>{};
        requested.insert(requested.end(), down_path->instances.begin(), down_path->instances.end());
        for (auto it = requested.rbegin(); it != requested.rend(); ++it)
            if (!TAG_ask_tag_loaded(*it))
                ERROR_raise(__FILE__, __LINE__, XFORM_ERR_UNLOADED_OBJECT,
                            "Cannot cope with stubs (eg %u) in instance-path in part %s", *it,
                            PART_ask_filename_of_part(PART_ask_part_of_object(partOrObject)));
    }
    init_object(TAG_ask_pointer_of_tag(partOrObject));
    IncrementReferenceCount();
    tag_t stub = NULL_TAG;
    const std::vector<tag_t> none;
    const std::vector<tag_t>& up = up_path ? up_path->instances : none;
    const std::vector<tag_t>& down = down_path->instances;
    SetUpPathStoredLength(static_cast<int>(up.size()));
    for (std::size_t i = 0; i < up.size(); ++i) {
        SetUpPathStoredElem(static_cast<int>(i), up[i]);
        if (!TAG_ask_tag_loaded(up[i])) stub = up[i];
    }
    SetDownPathStoredLength(static_cast<int>(down.size()));
    for (std::size_t i = 0; i < down.size(); ++i) {
        SetDownPathStoredElem(static_cast<int>(i), down[i]);
        if (!TAG_ask_tag_loaded(down[i])) stub = down[i];
    }
    SetUpVersionStoredLength(static_cast<int>(up.size()));
    SetDownVersionStoredLength(static_cast<int>(down.size()));
    if (stub != NULL_TAG)
        SetOverridesUnknown(true);
    else
        PopulateOverridePaths();
    SetExplosion(explosion);
    EstablishShadowPartOccurrence();
    UpdateUsedConfigValue();

    MTX4_s initial;
    if (stub != NULL_TAG) {
        initial = *transform;
    } else {
        EvaluateTransformOfPath(&initial);
    }
    SetOldTransform(initial.m);
    SetNewTransform(initial.m);
    GetOwningSet()->Insert(this);
    // A link through an instance of a transient part will not outlive the part's
    // next build: the user is told.
    std::vector<tag_t> listed = up;
    listed.insert(listed.end(), down.begin(), down.end());
    PART_warn_transient_part_reference(PART_ask_part_of_object(partOrObject), static_cast<int>(listed.size()),
                                       static_cast<int>(up.size()), listed.data(), nullptr);
}


// ---- Establishing and repair -----------------------------------------------------------------------

namespace {

std::vector<tag_t> EntriesOf(const OCC_instance_path* path) { return path ? path->instances : std::vector<tag_t>{}; }

// Logs the context for update with the interpart definition-changed reason.
void LogForInterpartChange(XFORM_assy_context* context) {
    UPDATE_log_object_to_update(context);
    UPDATE_log_ptr_app_data(context, IP_definition_changed_reason());
}

// Rewrites one side of the context: each entry with its current position
// version; an entry that is not loaded keeps its tag (a reference to load later)
// with version 0.
void RewriteSide(XFORM_assy_context* q, const std::vector<tag_t>& entries, bool up) {
    const int count = static_cast<int>(entries.size());
    if (up) {
        q->SetUpPathStoredLength(count);
        q->SetUpVersionStoredLength(count);
    } else {
        q->SetDownPathStoredLength(count);
        q->SetDownVersionStoredLength(count);
    }
    for (int i = 0; i < count; ++i) {
        const tag_t entry = entries[static_cast<std::size_t>(i)];
        const int version = Loaded(entry) ? OCC_ask_instance_position_version(entry) : 0;
        if (up) {
            q->SetUpPathStoredElem(i, entry);
            q->SetUpVersionStoredElem(i, version);
        } else {
            q->SetDownPathStoredElem(i, entry);
            q->SetDownVersionStoredElem(i, version);
        }
    }
}

// The down path that mends the broken context q for the requested down path D
// (q's top down entry is loaded, its parent h); empty when q cannot be mended.
std::vector<tag_t> MendedDownPath(const std::vector<tag_t>& qDown, const std::vector<tag_t>& D) {
    const tag_t h = OCC_ask_parent_of_instance(qDown.back());
    // D's part above the level of h, put on top of q's down path.
    for (std::size_t b = D.size(); b-- > 0;)
        if (Loaded(D[b]) && OCC_ask_parent_of_instance(D[b]) == h) {
            std::vector<tag_t> mended = qDown;
            mended.insert(mended.end(), D.begin() + static_cast<std::ptrdiff_t>(b) + 1, D.end());
            return mended;
        }
    // Else q's down path cut back to where D's top starts.
    if (!Loaded(D.back())) return {};
    const tag_t top = OCC_ask_parent_of_instance(D.back());
    for (std::size_t c = qDown.size(); c-- > 0;) {
        if (!Loaded(qDown[c])) return {};
        if (OCC_ask_parent_of_instance(qDown[c]) == top)
            return std::vector<tag_t>(qDown.begin(), qDown.begin() + static_cast<std::ptrdiff_t>(c) + 1);
    }
    return {};
}

bool IsBrokenCandidate(const std::vector<tag_t>& up, const std::vector<tag_t>& down) {
    return !down.empty() && std::find(down.begin(), down.end(), NULL_TAG) == down.end() &&
           std::count(up.begin(), up.end(), NULL_TAG) == 1 && Loaded(down.back());
}

}  // namespace

// ---- Loading, save-as and import ---------------------------------------------------------------------

namespace {

// Whether the path evaluates to another transform than the stored new one.
bool EvaluatesToAnotherTransform(XFORM_assy_context* context) {
    context->PopulateOverridePaths();
    MTX4_s evaluated, stored;
    context->EvaluateTransformOfPath(&evaluated);
    context->GetNewTransform(stored.m);
    return !MTX4_is_equal(&evaluated, &stored, Numera::kMatrixTolerance);
}

}  // namespace

void XFORM_assy_context::implement_post_load() {
    // Stub entries are hashed by their reference: the set is hashed again once.
    const std::vector<tag_t> all = AllEntries(this);
    if (std::any_of(all.begin(), all.end(), [](tag_t t) {
            OM::Object* o = t != NULL_TAG ? TAG_ask_pointer_of_tag(t) : nullptr;
            return o && OM_is_stub(o);
        }))
        RehashOwningSet();
    if (!IsUpdatePossible() || !EvaluatesToAnotherTransform(this)) return;
    // The update's answer is 1 when the context's update is to be delayed.
    if (DUC_should_be_delayed(ask_tag()) != 0)
        DUC_delay_object_update(ask_tag());
    else
        UPDATE_log_object_to_update(this);
}

void XFORM_assy_context::OnInstancePostLoad(tag_t instance) {
    OM::Object** users = nullptr;
    const int count = OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(instance), XFORM_assy_contextClassId,
                                                     &users);
    for (int i = 0; i < count; ++i) {
        auto* context = static_cast<XFORM_assy_context*>(users[i]);
        if (context->IsUpdatePossible() && EvaluatesToAnotherTransform(context)) UPDATE_log_object_to_update(context);
    }
    SM_free(users);
}

void XFORM_assy_context::FixupOutOfSynchPath() {
    const int n = GetNumberOfDownPathInstances();
    if (UPDATE_is_object_logged(this) || n == 0) return;
    const tag_t top = GetDownPathStoredElem(n - 1);
    if (!Loaded(top)) return;
    if (GetDownVersionStoredLength() != n) {
        ERROR_note("xform %u : the number %d of down_path is not equal to the number %d of down_version", ask_tag(), n,
                   GetDownVersionStoredLength());
        return;
    }
    if (GetDownVersionStoredElem(n - 1) == OCC_ask_instance_position_version(top)) return;
    const std::vector<tag_t> down = DownEntries(this);
    if (std::find(down.begin(), down.end() - 1, NULL_TAG) == down.end() - 1) UPDATE_log_object_to_update(this);
}

int XFORM_assy_context::CheckValidity() const {
    int status = 0;
    const std::vector<tag_t> up = UpEntries(this), down = DownEntries(this);
    const bool someEntry = std::any_of(up.begin(), up.end(), [](tag_t t) { return t != NULL_TAG; });
    if (!up.empty() && up == down && someEntry) {
        OM_check_message("XFORM_assy_context &%p has identical up and down paths", static_cast<const void*>(this));
        status = 5;
    }
    auto checkSide = [&](const std::vector<tag_t>& entries, const char* side) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const tag_t entry = entries[i];
            if (!Loaded(entry)) continue;
            if (!OM::IsSubClass(TAG_ask_pointer_of_tag(entry)->GetClassId(), OCC_instanceClassId)) {
                OM_check_message("XFORM_assy_context &%p has invalid instance %u at element %d of %s path\n",
                                 static_cast<const void*>(this), entry, static_cast<int>(i), side);
                status = 5;
            }
        }
    };
    checkSide(up, "up");
    checkSide(down, "down");
    return status;
}

void XFORM_assy_context::CheckForSaveAs(tag_t** higher, tag_t** entries, int* count) {
    auto isInstance = [](tag_t t) {
        const bool is = OM::IsSubClass(TAG_ask_pointer_of_tag(t)->GetClassId(), OCC_instanceClassId);
        if (!is && MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "isInstance");
        return is;
    };
    auto groupOf = [](tag_t t) { return OM_ask_root_object_group(TAG_ask_pointer_of_tag(t)); };
    OM_rog_t g = OM_ask_root_object_group(this);
    const std::vector<tag_t> up = UpEntries(this);
    for (std::size_t i = 0; i < up.size(); ++i) {
        const tag_t entry = up[i];
        if (!Loaded(entry)) {
            g = 0;
            continue;
        }
        if (!isInstance(entry)) continue;
        const tag_t child = OCC_ask_child_of_instance(entry);
        if (Loaded(child) && g != 0 && g != groupOf(child)) {
            // The part below the entry was saved as another: the link is broken here.
            SetNthInstanceInPath(static_cast<int>(i), NULL_TAG);
            LogForInterpartChange(this);
            return;
        }
        g = groupOf(entry);
    }
    const std::vector<tag_t> down = DownEntries(this);
    for (std::size_t i = down.size(); i-- > 0;) {
        const tag_t entry = down[i];
        if (!Loaded(entry)) {
            g = 0;
            continue;
        }
        if (!isInstance(entry)) continue;
        if (g != 0 && g != groupOf(entry)) {
            // The pair names the next higher down entry, which the top entry has
            // not: 0 stands for it there (reading past the path is never done).
            if (MACH__checking_level > 0 && i + 1 == down.size())
                ERROR_assertion_failed(__FILE__, __LINE__, "i != down_path_size - 1");
            const tag_t next = i + 1 < down.size() ? down[i + 1] : NULL_TAG;
            const std::size_t n = static_cast<std::size_t>(*count) + 1;
            *higher = static_cast<tag_t*>(SM_realloc(*higher, sizeof(tag_t) * n));
            *entries = static_cast<tag_t*>(SM_realloc(*entries, sizeof(tag_t) * n));
            (*higher)[n - 1] = next;
            (*entries)[n - 1] = entry;
            *count = static_cast<int>(n);
        }
        const tag_t child = OCC_ask_child_of_instance(entry);
        g = Loaded(child) ? groupOf(child) : 0;
    }
}

bool XFORM_assy_context::detect_save_as(tag_t** higher, tag_t** entries, int* count) {
    const int before = *count;
    CheckForSaveAs(higher, entries, count);
    return *count > before;
}

bool XFORM_assy_context::can_reference_be_reassociated(tag_t, int, bool allowed, tag_t instance) const {
    if (!allowed) return false;
    const std::vector<tag_t> all = AllEntries(this);
    return std::find(all.begin(), all.end(), instance) != all.end();
}

void XFORM_assy_context::FixupConfigsForImport(tag_t configPart, tag_t part) {
    const tag_t occPart = OCC_ask_occ_part_of_part(part);
    if (MACH__checking_level > 0)
        OM_check_ptr_class(__FILE__, __LINE__, TAG_ask_pointer_of_tag(occPart), OCC_partClassId);
    InterPartLinkContextSet* set = OM::TagToPointer<OCC_part>(occPart)->FindInterPartLinkContextSet();
    if (!set) return;
    const tag_t defaultConfig = CONFG_ask_default_configuration(configPart);
    for (int i = 0; i < set->Size(); ++i) {
        if (!OM::IsSubClass(set->Member(i)->GetClassId(), XFORM_assy_contextClassId)) continue;
        auto* context = static_cast<XFORM_assy_context*>(set->Member(i));
        if (context->GetExplosion() != NULL_TAG) continue;
        context->SetUsedConfig(context->GetNumberOfUpPathInstances() > 0 ? NULL_TAG : defaultConfig);
    }
}

void XFORM_assy_context::ImportAssyContextSets(tag_t destinationPart, tag_t sourcePart) {
    InterPartLinkContextSet* source =
        OM::TagToPointer<OCC_part>(OCC_ask_occ_part_of_part(sourcePart))->FindInterPartLinkContextSet();
    if (!source) return;
    const std::vector<XFORM_assy_context*> members = AssyContextsIn(*source);
    InterPartLinkContextSet* destination =
        OM::TagToPointer<OCC_part>(OCC_ask_occ_part_of_part(destinationPart))->EstablishInterPartLinkContextSet();
    std::vector<XFORM_assy_context*> dropped;
    for (XFORM_assy_context* context : members) {
        source->Remove(context);
        if (context->GetNumberOfUpPathInstances() == 0) {
            destination->Insert(context);
            continue;
        }
        // A context that reaches up from the source part means nothing in the
        // destination: its frames become dumb, and it goes (left in no set, it
        // would be an orphan).
        OM::Object** users = nullptr;
        const int count = OM_ask_referencing_top_objects(context, XFORMClassId, &users);
        std::vector<tag_t> frames;
        for (int i = 0; i < count; ++i) frames.push_back(OM_ask_object_tag(users[i]));
        SM_free(users);
        for (tag_t frame : frames)
            if (XFORM_is_assy_context_xform(frame)) SO_delete_parms(frame);
        dropped.push_back(context);
    }
    for (XFORM_assy_context* context : dropped) OM_delete_object(context);
    OM_delete_object(source);
}

void XFORM_assy_context::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId& attribute,
                                                        OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    // An instance of a part being closed is unloaded, not deleted: the entry
    // keeps naming it, to be loaded again.
    if (OM_is_object_being_unloaded(deleted)) return;
    const tag_t d = deleted ? OM_ask_object_tag(deleted) : NULL_TAG;
    auto indexIn = [d](const std::vector<tag_t>& entries) {
        const auto it = std::find(entries.begin(), entries.end(), d);
        return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
    };
    const int m = GetNumberOfUpPathInstances();
    int index = -1;
    if (attribute == up_pathAttId || attribute == down_pathAttId) {
        // A deleted instance of the path: the entry becomes 0, so the link shows
        // broken rather than following a deleted instance.
        index = attribute == up_pathAttId ? indexIn(UpEntries(this)) : indexIn(DownEntries(this));
        if (index >= 0) {
            SetNthInstanceInPath(attribute == up_pathAttId ? index : m + index, NULL_TAG);
            LogForInterpartChange(this);
            *action = OM_deleted_ref_handled;
            return;
        }
    } else if (attribute == up_override_pathAttId || attribute == down_override_pathAttId) {
        index = attribute == up_override_pathAttId ? indexIn(UpOverrides(this)) : indexIn(DownOverrides(this));
        if (index >= 0) {
            SetNthOverrideInstanceInPath(attribute == up_override_pathAttId ? index : m + index, NULL_TAG);
            SetOverridesUnknown(true);
            LogForInterpartChange(this);
            *action = OM_deleted_ref_handled;
            return;
        }
    } else if (attribute == used_configAttId) {
        // Parts load whole here: the reference is left as the object manager keeps it.
        return;
    } else if (attribute == shadow_part_occAttId || attribute == explosionAttId) {
        *action = OM_deleted_ref_tombstone;
        return;
    }
    ERROR_internal(__FILE__, __LINE__, "Unsupported reference %u %s", d,
                   deleted ? OM_ask_class_name(deleted->GetClassId()) : "");
}

bool XFORM_assy_context::ShouldContextUpdateForReference(tag_t referenced, const OM::AttributeId& attribute,
                                                         bool during_update) {
    if (attribute == up_override_pathAttId || attribute == down_override_pathAttId) {
        if (!during_update && MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "on_update");
        return true;
    }
    if (attribute == used_configAttId) return false;
    if (attribute == shadow_part_occAttId || attribute == explosionAttId) return true;
    const std::vector<tag_t> all = AllEntries(this);
    const auto at = std::find(all.begin(), all.end(), referenced);
    if (at == all.end() || !Loaded(referenced)) return false;
    if (!during_update && PART_ask_initially_transient(HolderPart(referenced))) return true;
    // This host keeps no modelling contexts of instances: a moved instance is
    // told by its position version alone.
    return GetNthVersionInPath(static_cast<int>(at - all.begin())) != OCC_ask_instance_position_version(referenced);
}

void XFORM_assy_context::ImplementOnReferenceResolved(OM::MethodicObject*, const OM::AttributeId& attribute,
                                                      const OM::ReferenceChangeData& change,
                                                      OM::ReferenceResolvedResult* result) {
    if (!(attribute == up_pathAttId) && !(attribute == down_pathAttId)) return;
    // The entry names the loaded instance instead of its stub: the context's key,
    // by which its set finds it, changed with it.
    if (GetOwningSet() != nullptr) RehashOwningSet();
    const tag_t resolved = change.object != nullptr ? OM_ask_object_tag(change.object) : NULL_TAG;
    if (change.type != OM::ReferenceChangeData::kChanged ||
        !ShouldContextUpdateForReference(resolved, attribute, false)) {
        *result = OM::ReferenceResolvedResult::DoNotLog;
        return;
    }
    // The update's answer is 1 when the context's update is to be delayed.
    if (DUC_should_be_delayed(ask_tag()) != 0)
        DUC_delay_object_update(ask_tag());
    else
        *result = OM::ReferenceResolvedResult::LogToUpdate;
}

XFORM_assy_context* XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(InterPartLinkContextSet* set,
                                                                                  const OCC_instance_path* up_path,
                                                                                  const OCC_instance_path* down_path,
                                                                                  tag_t explosion) {
    const std::vector<tag_t> U = EntriesOf(up_path), D = EntriesOf(down_path);
    auto lookup = [set](const InterPartLinkContextKey& key) -> XFORM_assy_context* {
        Assy::Core::InterPartLinkContext* found = set->Lookup(key);
        if (found && MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, found, XFORM_assy_contextClassId);
        return static_cast<XFORM_assy_context*>(found);
    };
    const InterPartLinkContextKey requested{U, D, explosion};
    if (D.empty()) return lookup(requested);

    const std::vector<XFORM_assy_context*> members = AssyContextsIn(*set);
    for (XFORM_assy_context* q : members) {
        const std::vector<tag_t> qUp = UpEntries(q), qDown = DownEntries(q);
        if (!IsBrokenCandidate(qUp, qDown)) continue;
        const tag_t h = OCC_ask_parent_of_instance(qDown.back());
        const std::vector<tag_t> newDown = MendedDownPath(qDown, D);
        if (newDown.empty()) continue;
        const InterPartLinkContextKey mended{U, newDown, q->GetExplosion()};
        XFORM_assy_context* p = lookup(mended);
        if (p == q) continue;
        if (p) {
            // The transforms of q move to p; q stays in the set.
            OM::Object** users = nullptr;
            const int count = OM_ask_referencing_top_objects(q, XFORMClassId, &users);
            for (int i = 0; i < count; ++i) {
                const tag_t xform = OM_ask_object_tag(users[i]);
                if (XFORM_ask_assy_context_of_xform(xform) != q->ask_tag()) continue;
                XFORM__set_assy_context(xform, p->ask_tag());
                p->IncrementReferenceCount();
                q->OnReferenceDeleted();
            }
            SM_free(users);
            if (!UPDATE_ask_entity_ptr_app_data(p->ask_tag(), IP_definition_changed_reason())) {
                p->UpdateTransformation();
                LogForInterpartChange(p);
            }
            continue;
        }
        // No context of the mended key: q itself is rewritten.
        {
            OutOfOwningSet out(q);
            RewriteSide(q, U, true);
            RewriteSide(q, newDown, false);
            const tag_t top = !newDown.empty() ? newDown.back() : (U.empty() ? NULL_TAG : U.back());
            if (!Loaded(top) || OCC_ask_parent_of_instance(top) != h) q->UpdateUsedConfigValue();
        }
        q->UpdateTransformation();
        LogForInterpartChange(q);
    }
    return lookup(requested);
}

XFORM_assy_context* XFORM_assy_context::Establish(tag_t partOrObject, const OCC_instance_path* up_path,
                                                  const OCC_instance_path* down_path, tag_t explosion,
                                                  const MTX4_s* transform) {
    const tag_t occPart = OCC_ask_occ_part_of_part(PART_ask_part_of_object(partOrObject));
    if (MACH__checking_level > 0)
        OM_check_ptr_class(__FILE__, __LINE__, TAG_ask_pointer_of_tag(occPart), OCC_partClassId);
    InterPartLinkContextSet* set = OCC_establish_link_context_set(occPart);
    if (XFORM_assy_context* found = LookupContextAndFixBrokenLinksIfNecessary(set, up_path, down_path, explosion)) {
        found->IncrementReferenceCount();
        return found;
    }
    return XFORM_assy_contextFactory::Object(partOrObject, up_path, down_path, explosion, transform);
}

void XFORM_assy_context::OnReferenceDeleted() {
    if (GetReferenceCount() > 0) DecrementReferenceCount();
}

}  // namespace Orvo

// ---- Functions on tags ---------------------------------------------------------------------------

bool XFORM_is_assy_context(tag_t tag) {
    OM::Object* object = tag == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), XFORM_assy_contextClassId);
}

bool XFORM_is_assy_context_dumb(tag_t context) { return OM::TagToPointer<XFORM_assy_context>(context)->IsLinkBroken(); }

bool XFORM_assy_context_ask_next_delta(tag_t context, MTX4_s* delta) {
    return OM::TagToPointer<XFORM_assy_context>(context)->EvaluateNextDelta(delta);
}

void XFORM_fixup_out_of_synch_assy_context(InterPartLinkContextSet* set) {
    if (!set || OM_is_stub(set)) return;
    for (int i = 0; i < set->Size(); ++i)
        if (OM::IsSubClass(set->Member(i)->GetClassId(), XFORM_assy_contextClassId))
            static_cast<XFORM_assy_context*>(set->Member(i))->FixupOutOfSynchPath();
}
