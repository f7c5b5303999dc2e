// Assembly contexts (xforms/assy_context.h): establishing a context (mending the
// broken contexts a request can mend), loading, save-as and import, and the
// deleted and resolved references of the path.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_check.h"
#include "bedrock/om_unload.h"
#include "core/interpart.h"
#include "docu/interpart_load.h"
#include "docu/part.h"
#include "docu/stub_link_hooks.h"
#include "docu/stub_links.h"
#include "docu/qk_reference.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "timeline/assembly_cuts.h"
#include "timeline/linked_features.h"
#include "instances/assembly_paths.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "numera/mtx.h"
#include "numera/tol.h"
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

// The assembly contexts among the members of a context set.
std::vector<XFORM_assy_context*> AssyContextsIn(const InterPartLinkContextSet& set) {
    std::vector<XFORM_assy_context*> contexts;
    for (int i = 0; i < set.Size(); ++i)
        if (auto* context = OM::ObjectIfOfClass<XFORM_assy_context>(set.Member(i))) contexts.push_back(context);
    return contexts;
}

}  // namespace

namespace Orvo {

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
    // Stub entries with a link id are hashed by it: the set is hashed again once.
    const std::vector<tag_t> all = AllEntries(this);
    if (std::any_of(all.begin(), all.end(), [](tag_t t) { return PART_stub_has_link_id(t); })) RehashOwningSet();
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

void XFORM_assy_context::implement_check_validity(OM_check_control_s*) {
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
    OM_set_check_status(status);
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
            InvalidateContextDependents();
            SetNthInstanceInPath(attribute == up_pathAttId ? index : m + index, NULL_TAG);
            LogForInterpartChange(this);
            *action = OM_deleted_ref_handled;
            return;
        }
    } else if (attribute == up_override_pathAttId || attribute == down_override_pathAttId) {
        index = attribute == up_override_pathAttId ? indexIn(UpOverrides(this)) : indexIn(DownOverrides(this));
        if (index >= 0) {
            InvalidateContextDependents();
            SetNthOverrideInstanceInPath(attribute == up_override_pathAttId ? index : m + index, NULL_TAG);
            SetOverridesUnknown(true);
            LogForInterpartChange(this);
            *action = OM_deleted_ref_handled;
            return;
        }
    } else if (attribute == used_configAttId) {
        // A configuration of a part that was transient from the start goes with it.
        if (d != NULL_TAG && PART_ask_initially_transient(HolderPart(d))) {
            *action = OM_deleted_ref_tombstone;
            return;
        }
        if (PART_partially_loaded(HolderPart(ask_tag()))) {
            // The features that link through the context may not be loaded: the
            // context keeps the tombstone and waits, and its next update clears
            // the link data of its features.
            SetUsedConfig(OM_ask_tombstone_tag());
            *action = OM_deleted_ref_handled;
            UPDATE_defer_entity(ask_tag());
            return;
        }
        // A part loaded whole: the features leave the assembly cuts they are
        // members of and lose their link data now, and the reference is left as
        // the object manager keeps it.
        RemoveFeaturesFromAcuts(ask_tag());
        ClearLinkDataOfFeatures(ask_tag());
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
    // An instance logged only because the overrides of paths through it changed:
    // the override paths are rebuilt before the next evaluation.
    if (during_update && UPDATE_ask_entity_app_data_count(referenced) == 1 &&
        UPDATE_ask_entity_ptr_app_data(referenced, OCC_ask_override_changed_reason())) {
        SetOverridesUnknown(true);
        return true;
    }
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
    // The entry names the loaded instance instead of its stub: when the set hashed
    // the context by the stub's link id (said before the stub resolved), the
    // context's key changed with it.
    if (GetDoOwningSetRehashFlag()) {
        if (GetOwningSet() != nullptr) RehashOwningSet();
        SetDoOwningSetRehash(false);
    }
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

// ---- Deferral, notification, stubs, transfer and stored forms --------------------------------------

namespace {

// Whether the context's part is partly loaded and the interpart update under way
// cannot take on loading the rest of it.
bool PartLoadRefused(XFORM_assy_context* context, bool* partlyLoaded) {
    *partlyLoaded = PART_partially_loaded(HolderPart(context->ask_tag()));
    if (!*partlyLoaded) return false;
    Part::InterpartUpdateLoadController* controller = Part::InterpartUpdateLoadController::GetController();
    return !controller || !controller->AddObjectsForPartLoad(context->ask_tag(), 0, nullptr);
}

bool IsPathAttribute(const OM::AttributeId& attribute) {
    return attribute == XFORM_assy_context::up_pathAttId || attribute == XFORM_assy_context::down_pathAttId;
}

}  // namespace

bool XFORM_assy_context::can_undefer() {
    bool partlyLoaded = false;
    return !PartLoadRefused(this, &partlyLoaded);
}

int XFORM_assy_context::can_update() {
    // The link context itself has nothing against an update (0); a partly loaded
    // part whose load the update takes on makes the context wait for it (4).
    bool partlyLoaded = false;
    const bool refused = PartLoadRefused(this, &partlyLoaded);
    return partlyLoaded && !refused ? 4 : 0;
}

void XFORM_assy_context::do_undelay_action(const void* event, int /*flags*/) {
    // The update log of this host keeps application data, not flags, with an entry.
    UPDATE_log_object_to_update(this);
    if (event) UPDATE_log_ptr_app_data(this, event);
}

void XFORM_assy_context::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId& attribute,
                                                    OM::MethodicObject* changed, OM::ChangedFlags flags, bool* logged) {
    if (!flags.HasAnyMajorFlags() || !changed) return;
    const tag_t tag = OM_ask_object_tag(changed);
    *logged = OCC_ask_should_be_logged(ask_tag(), tag) && ShouldContextUpdateForReference(tag, attribute, true);
}

void XFORM_assy_context::on_pre_reference_resolved(OM::MethodicObject*, const OM::AttributeId& attribute,
                                                   OM::Object* object) {
    if (!IsPathAttribute(attribute) || !object || !OM_is_stub(object)) return;
    SetDoOwningSetRehash(PART_stub_has_link_id(OM_ask_object_tag(object)));
}

void XFORM_assy_context::on_reference_unresolved(OM::MethodicObject*, const OM::AttributeId&, OM::Object* stub) {
    if (!stub || !OM_is_stub(stub)) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "received something other than a stub");
        return;
    }
    if (!PART_stub_has_link_id(OM_ask_object_tag(stub))) return;
    if (GetOwningSet() != nullptr) RehashOwningSet();
    SetDoOwningSetRehash(false);
}

// The copy owns a copy of the source's map of part names, which names the
// ancestor's part as the source sees it: the copy drops it (and deletes it, so
// that no map is left without owner) until its own update names the part again.
void XFORM_assy_context::implement_fixup_xfered_object(OM::MethodicObject*, OM_xfer_data_s*) {
    if (OM_string_object_map* map = GetIpParentPartnameSet()) {
        SetIpParentPartnameSet(nullptr);
        OM_delete_object(map);
    }
}

void XFORM_assy_context::implement_initialize_converted_object(int version) {
    if (version < 8) {
        // The positions of the instances when the transform was evaluated were not
        // kept: unknown (-1), so that every instance reads as moved.
        const int m = GetNumberOfUpPathInstances(), n = GetNumberOfDownPathInstances();
        if (m > 0) {
            SetUpVersionStoredLength(m);
            for (int i = 0; i < m; ++i) SetUpVersionStoredElem(i, -1);
        }
        if (n > 0) {
            SetDownVersionStoredLength(n);
            for (int i = 0; i < n; ++i) SetDownVersionStoredElem(i, -1);
        }
    }
    if (version <= 45) {
        if (HasLegacyOwningSet()) RemoveLegacyOwningSetAtt();
        if (HasLegacyReferenceCount()) {
            SetReferenceCount(GetLegacyReferenceCount());
            RemoveLegacyReferenceCountAtt();
        }
        double transform[16];
        if (HasLegacyOldTransform()) {
            GetLegacyOldTransform(transform);
            SetOldTransform(transform);
            RemoveLegacyOldTransformAtt();
        }
        if (HasLegacyNewTransform()) {
            GetLegacyNewTransform(transform);
            SetNewTransform(transform);
            RemoveLegacyNewTransformAtt();
        }
    }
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

void Orvo::Xforms::RemoveFeaturesFromAcuts(tag_t context) {
    int count = 0;
    tag_t* features = nullptr;
    XFORM_ask_features_of_assy_context(context, &count, &features);
    for (int i = 0; i < count; ++i)
        if (ACUT_is_frec_an_acut_member(features[i])) ACUT_remove_feature_from_acut(features[i]);
    SM_free(features);
}

void Orvo::Xforms::ClearLinkDataOfFeatures(tag_t context) {
    int count = 0;
    tag_t* features = nullptr;
    XFORM_ask_features_of_assy_context(context, &count, &features);
    for (int i = 0; i < count; ++i) {
        const tag_t record = features[i];
        const LINKED_FEATURE_PARMS* parms = LINKED_FEATURE_ask_parms(record);
        if (EXTRACT_is_region_frec(record))
            RIPL_set_link_region_data(record, 0, nullptr, nullptr, NULL_TAG, false);
        else if (MIRROR_is_mirror_frec(record))
            RIPL_set_link_mirror_data(record, NULL_TAG, NULL_TAG, NULL_TAG, NULL_TAG);
        else if (parms && parms->m_kind == LINKED_FEATURE_extract_point)
            RIPL_set_linked_pt_point(record, NULL_TAG, NULL_TAG);
        else
            RIPL_set_link_data(record, 0, nullptr, nullptr);
    }
    SM_free(features);
}
