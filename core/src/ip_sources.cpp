// Interpart source discovery, load planning, load statistics and link-part creation.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/memory_mark.h"
#include "bedrock/om_rog_refs.h"
#include "bedrock/syslog.h"
#include "core/interpart_sources.h"
#include "core/interpart_transforms.h"
#include "docu/interpart_load.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "docushow/layers.h"
#include "docusolid/extract_creators.h"
#include "instances/mating.h"
#include "instances/occ.h"
#include "ip_internal.h"
#include "show/model_bounds.h"
#include "timeline/linked_features.h"
#include "toolbox/replace.h"

using Orvo::LINKED_FEATURE_PARMS;
using Orvo::Part::InterpartUpdateLoadController;
using namespace Orvo::Core::Ip;

namespace {

// ---- Linked features ------------------------------------------------------------------------

// The part's features whose links are working (linked and not broken), in order.
std::vector<tag_t> LinkedFeatures(tag_t part) {
    std::vector<tag_t> linked;
    tag_t* features = nullptr;
    const int n = FREC_ask_frecs_of_part(PART_ask_cm_part_of_part(part), &features);
    for (int i = 0; i < n; ++i) {
        // Features without linked parms are passed over, so a caller may take the parms of a
        // returned feature to be non-null. IP_has_extractions relies on this.
        const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(features[i]);
        if (p && p->IsLinked() && !p->IsBroken()) linked.push_back(features[i]);
    }
    // The tags are copied into the vector by now, so the list handed out by the ask call is
    // released here.
    SM_free(features);
    return linked;
}

// A feature without linked parms gives an empty list, so callers can loop over the result without
// a check of their own.
std::vector<tag_t> SourcesOf(tag_t feature) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
    return p ? TakeSet(p->AskSourceObjects()) : std::vector<tag_t>{};
}

std::vector<tag_t> XformsOf(tag_t feature) {
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
    return p ? TakeSet(p->AskLinkXforms()) : std::vector<tag_t>{};
}

bool IsStub(tag_t tag) {
    // The null tag is sorted out before the pointer lookup. A null tag, or a tag without an
    // object, counts as no stub.
    const Orvo::OM::Object* o = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return o && OM_is_stub(o);
}

// The group of an object: a stub's is the group of the part it comes from.
OM_rog_t GroupOf(tag_t tag) {
    // 0 stands for no group, both for a null tag and for a tag without an object.
    // IP_ask_source_rogs drops such zeros when it collects.
    const Orvo::OM::Object* o = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!o) return 0;
    return OM_is_stub(o) ? PART_ask_rog_of_stub(tag) : OM_ask_root_object_group(o);
}

// The loaded part whose group this is, 0 for none.
tag_t PartOfGroup(OM_rog_t group) {
    // This scans all loaded parts on each call. The null result is an ordinary answer that callers
    // must test, since a group can be known while its part is not loaded.
    for (tag_t part : PART_ask_loaded_parts())
        if (OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)) == group) return part;
    return NULL_TAG;
}

// The features of the parts that refer to the source group whose sources lie in
// it; the first only when `firstOnly`.
std::vector<tag_t> FeaturesLinkingFrom(OM_rog_t source, bool firstOnly) {
    std::vector<tag_t> found;
    // The walk starts from the groups that refer to the source, not from every loaded part, so
    // parts without such a reference are never opened.
    for (OM_rog_t group : OM_rog_ask_referencing_rogs(source)) {
        const tag_t part = PartOfGroup(group);
        // The load tests come first because the features of a part are read only when it is fully
        // loaded. IP_has_extractions then spares the walk over parts that do not count as linked.
        if (part == NULL_TAG || !PART_is_part_fully_loaded(part) || !IP_has_extractions(part)) continue;
        for (tag_t feature : LinkedFeatures(part)) {
            const std::vector<tag_t> sources = SourcesOf(feature);
            // One source in the group is enough, and a feature is added once however many match.
            // With sources in groups 5, 7 and 7, a search for group 7 gives the feature one time.
            if (std::none_of(sources.begin(), sources.end(), [&](tag_t s) { return GroupOf(s) == source; })) continue;
            found.push_back(feature);
            if (firstOnly) return found;
        }
    }
    return found;
}

// ---- Diagnostic sets -------------------------------------------------------------------------

std::set<tag_t> g_diagnostics[IP_DIAGNOSTIC_SETS];

// Set numbers start at 1 while the array starts at 0, so set 14 is element 13. The index is not
// checked here; it must lie between 1 and IP_DIAGNOSTIC_SETS, which IP_ask_diagnostic_set tests
// for outside callers.
std::set<tag_t>& Diagnostic(int index) { return g_diagnostics[index - 1]; }

constexpr const char* kStatisticFlag = "Interpart_Load_Statistic";

// The order must match the set numbers, as the label of set n is element n - 1. Sets 1 to 6 hold
// the parts that depend on others by category, 7 to 12 the source parts for the same categories,
// 13 the source parts of all categories together, and 14 the parts that contributed new groups.
const char* const kLabels[IP_DIAGNOSTIC_SETS] = {
    "        Parts with Linked Feature         = ",
    "        Parts with Mating Conditions      = ",
    "        Parts with Assembly Constraints   = ",
    "        Parts with Interpart Expressions  = ",
    "        Parts with Linked Reference Sets  = ",
    "        Parts with Out of Date objects    = ",
    "        Parts having parents of Linked Feature         = ",
    "        Parts having parents of Mating Conditions      = ",
    "        Parts having parents of Assembly Constraints   = ",
    "        Parts having parents of Interpart Expressions  = ",
    "        Parts having parents of Linked Reference Sets  = ",
    "        Parts having parents of Out of Date            = ",
    "\nTotal count of source rogs = ",
    "Total parts Having source rogs  = ",
};

// ---- Transform queries ----------------------------------------------------------------------

tag_t AssyContextOf(tag_t xform) {
    const IP_transform_queries_s& q = IP_ask_transform_queries(xform);
    // The query table may leave an entry unset, so each entry is tested before it is called. An
    // unset one reads as no context.
    return q.ask_assy_context_of_xform ? q.ask_assy_context_of_xform(xform) : NULL_TAG;
}

std::vector<OM_rog_t> PathGroups(tag_t context) {
    const IP_transform_queries_s& q = IP_ask_transform_queries(context);
    std::vector<OM_rog_t> groups;
    if (!q.ask_path_groups) return groups;
    OM_rog_t* list = nullptr;
    const int n = q.ask_path_groups(context, &list);
    // The groups are copied out before the list is freed, so the returned vector owns its
    // contents.
    groups.assign(list, list + n);
    SM_free(list);
    return groups;
}

// The second argument picks one of the two paths of the context: Transform asks for 0 and 1 and
// needs both.
std::vector<tag_t> PathInstances(tag_t context, int which) {
    const IP_transform_queries_s& q = IP_ask_transform_queries(context);
    std::vector<tag_t> instances;
    if (!q.ask_path_instances) return instances;
    tag_t* list = nullptr;
    const int n = q.ask_path_instances(context, which, &list);
    instances.assign(list, list + n);
    SM_free(list);
    return instances;
}

// ---- Load planning ---------------------------------------------------------------------------

class LoadPlanner {
public:
    // The load mode is read once, here, so a later change of mode in the controller does not
    // affect a planner already made.
    explicit LoadPlanner(InterpartUpdateLoadController& controller)
        : m_controller(controller), m_resolve(controller.GetLoadMode() == 1 || controller.GetLoadMode() == 2) {}

    bool Resolves() const { return m_resolve; }

    // An unloaded stub of a group that has not failed: its file resolved (modes 1
    // and 2), a file whose part is not loaded named for loading, else the object.
    void Stub(tag_t object) {
        if (!IsStub(object)) return;
        const OM_rog_t group = PART_ask_rog_of_stub(object);
        // FileLoaded fills the failed set, so once one stub of a group has failed, the later stubs
        // of that group stop here and the file is not resolved again.
        if (group != 0 && m_controller.IsMemberOfFailedToLoadRogsSet(group)) return;
        // In modes 1 and 2 the object is queued only if its file is already loaded. Otherwise
        // FileLoaded has recorded the file name or the failed group, and that takes the place of
        // the object. In other modes the object is queued without a look at the file.
        if (m_resolve && !FileLoaded(group)) return;
        m_controller.AddObjectsForLoadOutOfDate(1, &object);
    }

    // A transform of a feature (or, with `isContext`, an assembly context).
    void Transform(tag_t tag, bool isContext, tag_t feature) {
        if (tag == NULL_TAG || IsStub(tag)) return;
        // An assembly context is used as it stands; a transform must first be traced to its
        // context below.
        tag_t context = tag;
        if (!isContext) {
            const IP_transform_queries_s& q = IP_ask_transform_queries(tag);
            const bool assyContext = q.is_assy_context_xform && q.is_assy_context_xform(tag);
            context = assyContext ? AssyContextOf(tag) : NULL_TAG;
            const IP_transform_queries_s& c = IP_ask_transform_queries(context);
            // Without an assembly context, or with a dumb one, no instance path is followed. The
            // sources of the feature are planned instead, and only for a pilo transform. The order
            // of the test matters: the context is queried only if there is one.
            if (!assyContext || (c.is_assy_context_dumb && c.is_assy_context_dumb(context))) {
                if (q.is_pilo_xform && q.is_pilo_xform(tag))
                    for (tag_t source : SourcesOf(feature)) Stub(source);
                return;
            }
        }
        const std::vector<tag_t> up = PathInstances(context, 0), down = PathInstances(context, 1);
        const auto hasNull = [](const std::vector<tag_t>& path) {
            return std::find(path.begin(), path.end(), NULL_TAG) != path.end();
        };
        // A path with a null instance cannot be followed to its end, so nothing is queued for it.
        if (hasNull(up) || hasNull(down)) return;
        for (const std::vector<tag_t>* path : {&up, &down})
            for (tag_t instance : *path)
                if (!TAG_ask_tag_loaded(instance) || !PART_is_part_loaded(OCC_ask_child_of_instance(instance))) {
                    // The first instance that is unloaded, or whose child part is, settles the
                    // matter: the tag is queued once and the search ends. What is queued is the
                    // tag passed in, not the context derived from it.
                    m_controller.AddXformsForLoad(1, &tag);
                    return;
                }
    }

    // A group of interpart expressions: resolved unless it failed before.
    void ExpressionGroup(OM_rog_t group) {
        if (m_controller.IsMemberOfFailedToLoadRogsSet(group)) return;
        // Called for what it records, the file name to load or the failed group, so the answer is
        // not needed.
        FileLoaded(group);
    }

private:
    // Whether the group's file is loaded; a group that does not resolve goes into
    // the failed set, a file that is not loaded into the file names to load.
    bool FileLoaded(OM_rog_t group) {
        char* file = nullptr;
        if (PART_resolve_filename_of_rog(group, &file) != 0) {
            // Group 0 means no group, so it is kept out of the failed set, where it would stand
            // for nothing.
            if (group != 0) m_controller.AddToFailedToLoadRogsSet(1, &group);
            return false;
        }
        // A resolved file gives true only if its part is loaded already. False therefore covers
        // two cases, an unresolved group and a file still to be loaded, and in both the caller has
        // nothing more to queue.
        const bool loaded = PART_is_part_loaded(PART_ask_part_of_filename(file));
        if (!loaded) m_controller.AddToReferencedFileNamesSet(1, &file);
        SM_free(file);
        return loaded;
    }

    InterpartUpdateLoadController& m_controller;
    bool m_resolve;
};

}  // namespace

// ---- Sources ---------------------------------------------------------------------------------

bool IP_has_extractions(tag_t part) {
    if (!PART_is_part_loaded(part) || PART_ask_cm_part_of_part(part) == NULL_TAG) return false;
    // The first working link decides: a copied body or a linked hole package counts
    // only when its feature record reports the interpart link, any other at once.
    const std::vector<tag_t> linked = LinkedFeatures(part);
    // This test must stay ahead of front(), which is undefined on an empty vector.
    if (linked.empty()) return false;
    const tag_t feature = linked.front();
    // The parms need no null test, since LinkedFeatures keeps only features that have them.
    const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(feature);
    const bool needsRecord = COPY_BODY_is_copy_frec(feature) || p->m_kind == LINKED_FEATURE_linked_hole_package;
    return !needsRecord || (p->m_state & LINKED_FEATURE_record_interpart) != 0;
}

bool IP_has_interpart_exps(tag_t part) {
    const bool answer = !EXP_ask_interpart_references(part).empty();
    // The flag is looked up only when checking is on, and the message has no influence on the
    // answer.
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("EXP_interfile_refs", false))
        RDEBUG_print_message(" part %s has interpart refs? %d\n", PART_ask_filename_of_part(part), answer ? 1 : 0);
    return answer;
}

bool IP_is_source_part(const char* fileName) {
    constexpr int kLeafSize = 256;
    char leaf[kLeafSize];
    if (const int code = PART_get_leaf(fileName, leaf, kLeafSize))
        ERROR_raise(__FILE__, __LINE__, code, "Failed to get leaf from %s", fileName ? fileName : "");
    // The group is looked up by the leaf alone, so the rest of the given path plays no part in the
    // answer.
    const OM_rog_t source = PART_ask_group_of_leaf(leaf);
    // One linking feature proves the point, so the search may stop at the first.
    return source != 0 && !FeaturesLinkingFrom(source, true).empty();
}

void IP_ask_linked_frecs_of_source_part(tag_t part, Orvo::OM::Set* set) {
    // Null or unloaded input leaves the set as it was. Found features are added to what the set
    // already holds.
    if (part == NULL_TAG || !PART_is_part_loaded(part) || !set) return;
    for (tag_t feature : FeaturesLinkingFrom(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), false))
        OM_insert_into_tag_set(set, feature);
}

void IP_ask_source_rogs(tag_t object, std::set<OM_rog_t>* groups) {
    // Any object will do as the argument; the whole part that it belongs to is examined.
    const tag_t part = object ? PART_ask_part_of_object(object) : NULL_TAG;
    if (part == NULL_TAG || !groups) return;
    constexpr int kCategories = 6;
    // Groups are kept apart by category until the end, because the statistics count each category
    // by itself. Duplicates are allowed here and vanish when they are inserted into the caller's
    // set.
    std::vector<OM_rog_t> found[kCategories];
    const auto add = [&](int category, OM_rog_t group) {
        if (group != 0) found[category].push_back(group);
    };

    if (PART_is_part_fully_loaded(part) && IP_has_extractions(part))
        for (tag_t feature : LinkedFeatures(part)) {
            for (tag_t source : SourcesOf(feature)) add(0, GroupOf(source));
            for (tag_t xform : XformsOf(feature)) {
                // An unloaded transform is left out, so its context is not asked for.
                if (!TAG_ask_tag_loaded(xform)) continue;
                const tag_t context = AssyContextOf(xform);
                // The groups along the assembly path count as sources too, not just those of the
                // linked objects.
                if (context != NULL_TAG)
                    for (OM_rog_t g : PathGroups(context)) add(0, g);
            }
        }
    for (tag_t condition : OCC_ask_mcs_of_part(part)) {
        if (OCC_is_mating_suppressed(condition)) continue;
        for (tag_t constraint : OCC_ask_mc_constraints(condition)) {
            // A condition can be active while one of its constraints is suppressed, so both levels
            // are tested.
            if (constraint == NULL_TAG || OCC_is_mating_suppressed(constraint)) continue;
            for (tag_t instance : OCC_ask_from_instance_path(constraint)) add(1, GroupOf(instance));
            for (tag_t instance : OCC_ask_to_instance_path(constraint)) add(1, GroupOf(instance));
            tag_t referred[2];
            OCC_ask_constraint_referenced_objects(constraint, referred);
            // Either slot may be null; GroupOf turns that into 0, which is then dropped.
            for (tag_t t : referred) add(1, GroupOf(t));
        }
    }
    for (OM_rog_t g : OCC_REG_ask_referenced_rogs_of_constraints(part)) add(2, g);
    for (OM_rog_t g : EXP_ask_referenced_rogs(part)) add(3, g);
    for (tag_t referenceSet : OCC_ask_ref_sets_of_part(part))
        if (OCC_ref_set_is_smart(referenceSet)) add(4, GroupOf(OCC_ref_set_ask_defining_entity(referenceSet)));
    for (tag_t outOfDate : DUC_ask_out_of_date_objects(part))
        for (tag_t parent : InterpartParents(outOfDate)) add(5, GroupOf(parent));

    // The size is taken before merging, to tell new groups from those the caller already had.
    const std::size_t before = groups->size();
    const bool statistics = RDEBUG_ask_flag(kStatisticFlag, false) != 0;
    for (int category = 0; category < kCategories; ++category) {
        if (found[category].empty()) continue;
        groups->insert(found[category].begin(), found[category].end());
        if (!statistics) continue;
        // Category numbers start at 0, so category 2 goes to set 3 for this part and to set 9 for
        // its source parts.
        Diagnostic(category + 1).insert(part);
        for (OM_rog_t g : found[category]) {
            const tag_t source = PartOfGroup(g);
            // A group whose part is not loaded still reaches the caller's set, but has no part tag
            // to count.
            if (source == NULL_TAG) continue;
            Diagnostic(category + 7).insert(source);
            Diagnostic(13).insert(source);
        }
    }
    // Only growth counts. If the caller's set already held every group found, this part is not
    // entered. The statistics flag is not consulted for this set.
    if (groups->size() > before) Diagnostic(14).insert(part);
}

void IP_add_unloaded_parents_for_interpart_update(tag_t part) {
    InterpartUpdateLoadController* controller = InterpartUpdateLoadController::GetController();
    if (MACH__checking_level > 0 && !controller) ERROR_assertion_failed(__FILE__, __LINE__, "controller != NULL");
    if (!controller) return;
    LoadPlanner plan(*controller);

    if (IP_has_extractions(part)) {
        if (PART_partially_loaded(part) && plan.Resolves()) {
            // With a partial load the contexts are asked of the part itself and no feature is
            // involved, so the null feature is never read.
            for (tag_t context : OCC_ask_link_contexts_of_part(part)) plan.Transform(context, true, NULL_TAG);
        } else {
            for (tag_t feature : LinkedFeatures(part)) {
                // These stubs go straight to the controller in every mode, without the
                // failed-group test and file lookup that Stub would make.
                for (tag_t source : SourcesOf(feature))
                    if (IsStub(source)) controller->AddObjectsForLoadOutOfDate(1, &source);
                if (plan.Resolves())
                    for (tag_t xform : XformsOf(feature)) plan.Transform(xform, false, feature);
            }
        }
    }

    std::vector<tag_t> constraints, objects;
    OCC_ask_mating_constraint_data_for_interpart_update(part, &constraints, &objects);
    // Constraints are queued for path loading only in modes 1 and 2, while the objects below go to
    // the controller in any mode.
    if (plan.Resolves() && !constraints.empty())
        controller->AddMatingConstraintsForIPathLoad(static_cast<int>(constraints.size()), constraints.data());
    if (!objects.empty()) controller->AddObjectsForLoadOutOfDate(static_cast<int>(objects.size()), objects.data());

    // Both vectors are used again for the second kind of constraint, and emptied so that no mating
    // result can be handed over twice.
    constraints.clear();
    objects.clear();
    OCC_REG_ask_constraint_data_for_interpart_update(part, &constraints, &objects);
    if (plan.Resolves() && !constraints.empty())
        controller->AddComposConstraintsForIPathLoad(static_cast<int>(constraints.size()), constraints.data());
    if (!objects.empty()) controller->AddObjectsForLoadOutOfDate(static_cast<int>(objects.size()), objects.data());

    if (plan.Resolves())
        for (OM_rog_t group : EXP_ask_referenced_rogs(part)) plan.ExpressionGroup(group);

    for (tag_t referenceSet : OCC_ask_ref_sets_of_part(part))
        if (OCC_ref_set_is_smart(referenceSet)) plan.Stub(OCC_ref_set_ask_defining_entity(referenceSet));

    // An object whose definition may update without its interpart parents' parts
    // asks for none of them to be loaded.
    for (tag_t outOfDate : DUC_ask_out_of_date_objects(part)) {
        // Only a smart object can be excused from loading its parents. For anything else the parms
        // stay null and the parents are planned.
        const Orvo::SO_parms* parms = SO_is_so(outOfDate) ? SO_ask_parms(outOfDate) : nullptr;
        if (parms && !IsIpParentCMLoadRequired(parms)) continue;
        for (tag_t parent : InterpartParents(outOfDate)) plan.Stub(parent);
    }

    if (PART_partially_loaded(part))
        for (tag_t parent : PART_ask_parents_to_resolve_out_of_date(part)) plan.Stub(parent);
}

// ---- Load statistics -------------------------------------------------------------------------

void IP_init_diagnostic_data() {
    // The sets grow over all calls of IP_ask_source_rogs until they are emptied here, so this
    // belongs before a load that is to be measured.
    for (std::set<tag_t>& set : g_diagnostics) set.clear();
}

void IP_dump_diagnostic_data_to_syslog() {
    const std::string stars(84, '*');
    std::ostream& log = Orvo::syslog();
    const auto line = [&](int index) { log << kLabels[index - 1] << Diagnostic(index).size() << "\n"; };
    log << stars << "\n";
    // The printed order differs from the set order: the total of set 14 heads the parts with
    // links, and set 13 heads the source parts.
    line(14);
    for (int i = 1; i <= 6; ++i) line(i);
    line(13);
    for (int i = 7; i <= 12; ++i) line(i);
    log << stars << "\n";
}

const std::set<tag_t>& IP_ask_diagnostic_set(int index) {
    // The empty set is static so that the reference returned for an index out of range, such as 0,
    // stays valid.
    static const std::set<tag_t> kNone;
    return index >= 1 && index <= IP_DIAGNOSTIC_SETS ? Diagnostic(index) : kNone;
}

// ---- Link parts ------------------------------------------------------------------------------

namespace {

// Puts the session back as it was when it leaves scope, also by an exception: the
// root and work part, and the memory mark released.
class SessionRestorer {
public:
    SessionRestorer() : m_mark(SM_set_mark()), m_root(CONTEXT_ask_root_part()), m_work(CONTEXT_ask_work_part()) {}
    ~SessionRestorer() {
        SM_release_to_mark(m_mark);
        // A part that was unloaded in the meantime cannot be made current again, so each is tested
        // first.
        if (PART_is_part_loaded(m_root)) CONTEXT_set_root_part_quiet(m_root);
        if (PART_is_part_loaded(m_work)) CONTEXT_set_work_part(m_work);
    }
    // A copy would release the same mark and restore the session a second time.
    SessionRestorer(const SessionRestorer&) = delete;
    SessionRestorer& operator=(const SessionRestorer&) = delete;

private:
    int m_mark;
    tag_t m_root;
    tag_t m_work;
};

// Name, description and mask are held by value, so they outlast the switch from the source part to
// the new one.
struct LayerCategory {
    std::string name;
    std::string description;
    unsigned char mask[LAYER_MASK_BYTES];
};

}  // namespace

tag_t IP_create_new_link_part(tag_t part, const char* newPartName, const Orvo::UString& refSetName) {
    if (MACH__checking_level > 0) {
        if (newPartName == nullptr) ERROR_assertion_failed(__FILE__, __LINE__, "new_part_name != NULL");
        if (refSetName.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "!ref_set_name.empty()");
    }
    // This must come before the first change of root part, since it records the state to return
    // to. Every exit below, an exception included, then restores the session.
    SessionRestorer restorer;
    CONTEXT_set_root_part_quiet(part);

    std::vector<LayerCategory> categories;
    std::vector<std::string> names;
    // The categories are read now, while the source part is the root, and written near the end,
    // when the new part is.
    base_Layer_CreateCategoryList(1, 0, &names);
    for (const std::string& name : names) {
        if (name == "ALL") continue;
        LayerCategory category{name, "", {}};
        char description[LAYER_MAX_DESCRIPTION + 1];
        if (base_Layer_AskCategory(name.c_str(), description, category.mask) != 0) {
            // A category that cannot be read is noted and left out; the new part is still made
            // with the others.
            ERROR_note("Cannot have category containing zero layers");
            continue;
        }
        category.description = description;
        categories.push_back(category);
    }

    tag_t model = NULL_TAG;
    double bounds[6];
    MDL_BND_ask_object_and_bounds(part, &model, bounds);
    const int units = PART_ask_units(part);
    tag_t newPart = NULL_TAG;
    // If the first way does not make a part, a plain one is created with the same name and units,
    // and the bounds go unused.
    if (REPLACE_part_create_new_part(newPartName, units, bounds, &newPart) != REPLACE_PART_MADE)
        newPart = PART_create_part(newPartName, units, nullptr);

    tag_t loaded = part;
    PART_ensure_parts_fully_loaded(1, &loaded);
    // The source is loaded in full and pending updates are run before the extract is created from
    // it.
    UPDATE_do_update();
    constexpr int kLinkPartMode = 3;
    const tag_t referenceSet = OCC_find_ref_set_by_name(part, refSetName.utf8_str());
    // A reference set that is not found is no error: the link is then made to the whole part.
    if (referenceSet != NULL_TAG)
        ES_refset_create_extract(newPart, kLinkPartMode, referenceSet, refSetName.utf8_str());
    else
        ES_rm_part_create_extract(newPart, kLinkPartMode, part);
    UPDATE_do_update();

    // The layer calls take no part argument, so the new part is made the root before the
    // categories are created. The restorer sets the former root back on return.
    CONTEXT_set_root_part_quiet(newPart);
    for (const LayerCategory& category : categories)
        base_Layer_CreateCategory(category.name.c_str(), category.description.c_str(), category.mask);
    return newPart;
}

// Converts the name and hands over to the overload above, so both share one path and the same
// checks.
tag_t IP_create_new_link_part(tag_t part, const char* newPartName, const char* refSetName) {
    return IP_create_new_link_part(part, newPartName, Orvo::UString(refSetName));
}
