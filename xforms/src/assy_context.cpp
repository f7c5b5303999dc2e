// Assembly contexts: their instance paths, versions and overrides, the lowest
// common ancestor's part, the operations of the context and its initialisation
// (the other sources are listed in assy_context_internal.h).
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
#include "docu/interpart_load.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/part_names.h"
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

namespace Orvo::Xforms {

OutOfOwningSet::OutOfOwningSet(XFORM_assy_context* context) : m_context(context), m_set(context->GetOwningSet()) {
    if (m_set->Remove(m_context)) return;
    m_context->RehashOwningSet();
    if (!m_set->Remove(m_context))
        ERROR_note("unable to remove xform assy context object (&%p) from the set (&%p)", static_cast<void*>(m_context),
                   static_cast<void*>(m_set));
}

OutOfOwningSet::~OutOfOwningSet() { m_set->Insert(m_context); }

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

}  // namespace Orvo::Xforms

namespace {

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

namespace Orvo {

// ---- The path ---------------------------------------------------------------------------------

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
    // An index just past the end (or below 0) is the arrays' own index error;
    // one further on is read as a path that lost entries.
    const int m = GetUpVersionStoredLength();
    if (index < m) return GetUpVersionStoredElem(index);
    if (index - m > GetDownVersionStoredLength())
        ERROR_internal(__FILE__, __LINE__, "Attempt to read instance beyond end of path");
    return GetDownVersionStoredElem(index - m);
}

void XFORM_assy_context::SetNthInstanceInPath(int index, tag_t instance) {
    // The index is checked before the context leaves its set.
    const int m = GetNumberOfUpPathInstances();
    if (index < 0 || index >= GetLengthOfPath())
        ERROR_internal(__FILE__, __LINE__, "Attempt to read instance beyond end of path");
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

// ---- The lowest common ancestor's part ---------------------------------------------------------------

char* XFORM_assy_context::GetPartFileNameForLowestCommonAncestor(tag_t) const {
    const tag_t ancestor = GetLowestCommonAncestor();
    if (const_cast<XFORM_assy_context*>(this)->IsLinkBroken() || ancestor == NULL_TAG) return nullptr;
    OM::Object* object = TAG_ask_pointer_of_tag(ancestor);
    const OM_rog_t group = object ? OM_ask_root_object_group(object) : 0;
    if (group == 0 || group == OM_ask_root_object_group(this)) return nullptr;
    // The file the group's part is read from; none when it cannot be found.
    char* name = nullptr;
    if (PART_resolve_filename_of_rog(group, &name) != 0) {
        SM_free(name);
        return nullptr;
    }
    return name;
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
    // The name is kept in its command-line form: a managed name as the data manager
    // spells it on a command line, any other name as it is.
    char* cli = ZWMGR_convert_name_to_cli(name);
    OM_string_object_map* map = OM_create_string_object_map();
    map->Insert(cli, NULL_TAG);
    SetIpParentPartnameSet(map);
    SM_free(cli);
    SM_free(name);
}

int XFORM_assy_context::ask_ip_parent_partnames(char*** names) const {
    return OM_string_object_map_sm_flatten(GetIpParentPartnameSet(), names);
}

char* XFORM_assy_context::GetDisplayStringForContextAssembly() {
    const tag_t ancestor = GetLowestCommonAncestor();
    if (ancestor == NULL_TAG || !TAG_ask_pointer_of_tag(ancestor)) return SM_string_copy("");
    // The ancestor's part as the user knows it, then how much of it is loaded.
    const std::unique_ptr<char, decltype(&SM_free)> name(PART_name_for_display(2, PART_ask_filename_of_tag(ancestor)),
                                                         &SM_free);
    const std::unique_ptr<char, decltype(&SM_free)> label(JAUTL_OBJECT_INFO_ask_load_state_label_of_tag(ancestor),
                                                          &SM_free);
    return SM_sprintf("%s%s", name ? name.get() : "", label ? label.get() : "");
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

}  // namespace Orvo

// ---- Functions on tags ---------------------------------------------------------------------------

bool XFORM_is_assy_context(tag_t tag) {
    OM::Object* object = tag == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), XFORM_assy_contextClassId);
}

XFORM_assy_context* Orvo::Xforms::LoadedContext(tag_t context) {
    if (!Loaded(context) || !XFORM_is_assy_context(context)) return nullptr;
    return OM::TagToPointer<XFORM_assy_context>(context);
}

XFORM_assy_context* Orvo::Xforms::LoadedContextOf(tag_t xform) {
    return LoadedContext(XFORM_ask_assy_context_of_xform(xform));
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
