// References between parts through save and load: the persistent ids of a part's
// objects that other parts refer to, the sources of the stubs a part loads with,
// and the resolution of those stubs once their parts are loaded.
#include "docu/stub_links.h"

#include "docu/stub_link_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "attribute_cache_internal.h"
#include "docu/exp.h"
#include "docu/exp_generic.h"
#include "docu/interpart_load.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docu/update.h"
#include "bedrock/om_class.h"
#include "bedrock/om_describe.h"
#include "bedrock/om_refcache.h"
#include "bedrock/om_resolve_rule.h"
#include "bedrock/om_undo.h"
#include "bedrock/om_unload.h"
#include "docu_internal.h"

using namespace Orvo;

namespace Orvo {

// One per part that takes part in references between parts (a top object of its
// group, saved with it). `objects` and `ids`: the part's own objects that other
// parts refer to and their ids. `stubs`, `files` and `stubIds`: the objects of
// other parts this part refers to (unloaded stubs after a load), the files of
// their parts and their ids there. Tags are plain values, not references: the
// table neither keeps an object alive nor has a say in its deletion.
class PART_stub_links : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId objectsAttId, idsAttId, stubsAttId, filesAttId, stubIdsAttId;
    OM::VarArray m_objects, m_ids, m_stubs, m_files, m_stubIds;

protected:
    friend struct Docu::ClassAccess;
    PART_stub_links(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~PART_stub_links() override = default;
};

}  // namespace Orvo

namespace {
int g_stubLinksClassId = 0;
}
int& PART_stub_links::ThisClassId = g_stubLinksClassId;
OM::AttributeId PART_stub_links::objectsAttId, PART_stub_links::idsAttId, PART_stub_links::stubsAttId,
    PART_stub_links::filesAttId, PART_stub_links::stubIdsAttId;

namespace {

constexpr std::uint32_t kVla = OM::kAttVariableArray;

OM::ClassAttributeStruct g_stubLinksAtts[] = {
    Docu::AttributeEntry(&g_stubLinksClassId, &PART_stub_links::objectsAttId, "objects", 101,
                         OM_FIELD_OFFSET(PART_stub_links, m_objects), OM::kTypeTag, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_stubLinksClassId, &PART_stub_links::idsAttId, "ids", 102,
                         OM_FIELD_OFFSET(PART_stub_links, m_ids), OM::kTypeString, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_stubLinksClassId, &PART_stub_links::stubsAttId, "stubs", 103,
                         OM_FIELD_OFFSET(PART_stub_links, m_stubs), OM::kTypeTag, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_stubLinksClassId, &PART_stub_links::filesAttId, "files", 104,
                         OM_FIELD_OFFSET(PART_stub_links, m_files), OM::kTypeString, kVla, OM::kVariableLength),
    Docu::AttributeEntry(&g_stubLinksClassId, &PART_stub_links::stubIdsAttId, "stub_ids", 105,
                         OM_FIELD_OFFSET(PART_stub_links, m_stubIds), OM::kTypeString, kVla, OM::kVariableLength),
};
const char* const kSchemaNames[] = {"Orvo::DOCU_STUB_LINKS"};
OM::ClassRegistrant g_stubLinks("Orvo::PART_stub_links", 0, nullptr, &g_stubLinksClassId, 1, 0, 5, g_stubLinksAtts,
                                "Orvo::OM::TaggedObject", "Orvo::DOCU_STUB_LINKS", 1, kSchemaNames, 1,
                                Docu::ClassAccess::Create<PART_stub_links>, Docu::ClassAccess::Size<PART_stub_links>,
                                nullptr, nullptr);

// Where a stub loaded by a part was saved from.
struct StubSource {
    std::string file;
    std::string id;
    OM_rog_t loadedBy = 0;
};

// The groups whose objects were given ids since their part was last saved.
std::unordered_set<OM_rog_t>& Unsaved() {
    static std::unordered_set<OM_rog_t> unsaved;
    return unsaved;
}

std::unordered_map<tag_t, StubSource>& Pending() {
    static std::unordered_map<tag_t, StubSource> pending;
    return pending;
}

// A stub resolved under undo marks revives when the marks are rolled back, and
// must find its object again later: the source of a stub resolved while marks are
// set is kept with the newest mark of that moment until that mark goes (a
// discarded mark's entries pass to the mark around it), and taken back by a
// rollback. The entries stay in the order of their marks, so that the end of a
// mark looks at the last entries only, and setting a mark costs nothing.
struct ResolvedStub {
    std::size_t mark;  // index of the mark, 0 the outermost
    tag_t stub;
    StubSource source;
};

std::vector<ResolvedStub>& ResolvedUnderMarks() {
    static std::vector<ResolvedStub> resolved;
    return resolved;
}

// Where the entries of the mark `index` and of those nested in it begin.
std::size_t FirstResolvedFrom(std::size_t index) {
    const std::vector<ResolvedStub>& resolved = ResolvedUnderMarks();
    std::size_t first = resolved.size();
    while (first > 0 && resolved[first - 1].mark >= index) --first;
    return first;
}

void StubsRolledBack(int index) {
    auto& resolved = ResolvedUnderMarks();
    const std::size_t first = FirstResolvedFrom(static_cast<std::size_t>(index));
    for (std::size_t i = first; i < resolved.size(); ++i) {
        Pending()[resolved[i].stub] = resolved[i].source;
        PART_set_stub_file(resolved[i].stub, resolved[i].source.file.c_str());
    }
    resolved.erase(resolved.begin() + static_cast<std::ptrdiff_t>(first), resolved.end());
}

void StubsDiscarded(int index) {
    auto& resolved = ResolvedUnderMarks();
    const auto mark = static_cast<std::size_t>(index);
    const std::size_t first = FirstResolvedFrom(mark);
    if (mark == 0) {
        resolved.erase(resolved.begin() + static_cast<std::ptrdiff_t>(first), resolved.end());
        return;
    }
    for (std::size_t i = first; i < resolved.size(); ++i) resolved[i].mark = mark - 1;
}

const OM_undo_client_s g_stubsUndo = {[](int) {}, StubsRolledBack, StubsDiscarded};
[[maybe_unused]] const bool g_stubsUndoRegistered = (OM_add_undo_client(&g_stubsUndo), true);

// Forgets a resolved stub's source, keeping it for the marks set.
void ForgetResolved(tag_t stub) {
    auto it = Pending().find(stub);
    if (it == Pending().end()) return;
    if (const int marks = OM_ask_undo_mark_count(); marks > 0)
        ResolvedUnderMarks().push_back(ResolvedStub{static_cast<std::size_t>(marks - 1), stub, it->second});
    Pending().erase(it);
    PART_set_stub_file(stub, nullptr);
}

bool IsLiveStub(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM_is_stub(object);
}

OM_rog_t GroupOf(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && !OM_is_stub(object) ? OM_ask_root_object_group(object) : 0;
}

const char* FileOfPart(tag_t part) {
    const char* name = Docu::Part(part)->m_name;
    return name ? name : "";
}

// The group's table; made when `create` and there is none, else null.
PART_stub_links* TableOf(OM_rog_t group, bool create) {
    if (group == 0) return nullptr;
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* o = TAG_ask_pointer_of_tag(t);
        if (o && o->GetClassId() == g_stubLinksClassId) return static_cast<PART_stub_links*>(o);
    }
    if (!create) return nullptr;
    auto* table = static_cast<PART_stub_links*>(OM_create_object(g_stubLinksClassId));
    OM_add_to_root_object_group(group, table);
    return table;
}

int Length(const OM::Object* table, const OM::AttributeId& attribute) { return OM_ask_array_length(table, attribute); }

std::string NewId() {
    static std::mt19937_64 engine{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(engine()));
    return text;
}

// The ids of the groups' tables, read once per save or resolution: object -> id
// and id -> object per group.
class IdIndex {
public:
    // The id of an object of the group, given one first when it has none.
    std::string Ensure(OM_rog_t group, tag_t object) {
        Ids& ids = Of(group);
        if (auto found = ids.idOf.find(object); found != ids.idOf.end()) return found->second;
        PART_stub_links* table = TableOf(group, true);
        const int n = Length(table, PART_stub_links::objectsAttId);
        const std::string id = NewId();
        OM_set_array_length(table, PART_stub_links::objectsAttId, n + 1);
        OM_set_array_length(table, PART_stub_links::idsAttId, n + 1);
        OM_set_tag_elem(table, PART_stub_links::objectsAttId, n, object);
        OM_set_string_elem(table, PART_stub_links::idsAttId, n, id.c_str());
        ids.idOf.emplace(object, id);
        ids.objectOf.emplace(id, object);
        Unsaved().insert(group);
        return id;
    }
    // The object of an id in the group, 0 when none lives there.
    tag_t Object(OM_rog_t group, const std::string& id) {
        Ids& ids = Of(group);
        auto found = ids.objectOf.find(id);
        return found != ids.objectOf.end() && GroupOf(found->second) == group ? found->second : NULL_TAG;
    }

private:
    struct Ids {
        std::unordered_map<tag_t, std::string> idOf;
        std::unordered_map<std::string, tag_t> objectOf;
    };
    Ids& Of(OM_rog_t group) {
        auto [it, made] = m_groups.try_emplace(group);
        if (!made) return it->second;
        if (const PART_stub_links* table = TableOf(group, false)) {
            const int n = Length(table, PART_stub_links::objectsAttId);
            for (int i = 0; i < n; ++i) {
                const tag_t object = OM_ask_tag_elem(table, PART_stub_links::objectsAttId, i);
                const char* id = OM_ask_string_elem(table, PART_stub_links::idsAttId, i);
                if (!id || !*id) continue;
                it->second.idOf.emplace(object, id);
                it->second.objectOf.emplace(id, object);
            }
        }
        return it->second;
    }
    std::unordered_map<OM_rog_t, Ids> m_groups;
};

// Whether an object of `group` refers to the tag.
bool ReferredFrom(tag_t tag, OM_rog_t group, std::vector<OM_reference_s>& references) {
    OM_ask_references_to_tag(tag, references);
    for (const OM_reference_s& reference : references)
        if (OM_ask_root_object_group(OM_ask_top_object(reference.referrer)) == group) return true;
    return false;
}

// The part that stands for a file name under the revision-independent rule: the
// number of a managed name, else the leaf name.
std::string RevisionFreeKey(const std::string& file) {
    constexpr const char* kManaged = "@DB/";
    if (file.rfind(kManaged, 0) == 0) {
        const std::size_t end = file.find('/', std::strlen(kManaged));
        return file.substr(0, end);
    }
    char leaf[1024];
    return PART_get_leaf(file.c_str(), leaf, sizeof leaf) == 0 ? std::string(leaf) : file;
}

// The part library's kinds of rule are the object manager's.
static_assert(PART_STUB_RULE_SAME_FILE == OM_STUBREF_RULE_SAME_FILE &&
              PART_STUB_RULE_ANY_REVISION == OM_STUBREF_RULE_ANY_REVISION);

// The rule of one reference to the stub: a definition's own kind of rule, a
// versioned object's rule, an instance-path rule's answer for its own reference
// when it resolves that reference by a rule (otherwise it has no say: null
// `*counts`); the same file for anything else.
OM_stubref_resolve_rule_s RuleOf(const OM_reference_s& reference, tag_t stub, bool* counts) {
    *counts = true;
    OM::Object* referrer = reference.referrer;
    int index = -1;
    OM_attribute_info_s info{};
    if (referrer && OM_ask_attribute_info(reference.attribute, &info)) {
        if (info.elementCount == 0) {
            // A single tag: index 0.
            index = OM_ask_tag(referrer, reference.attribute) == stub ? 0 : -1;
        } else {
            const int n = OM_ask_array_length(referrer, reference.attribute);
            for (int i = 0; i < n && index < 0; ++i)
                if (OM_ask_tag_elem(referrer, reference.attribute, i) == stub) index = i;
        }
    }
    if (!referrer || index < 0) return {OM_ask_default_stubref_resolve_rule(), nullptr};
    const int classId = referrer->GetClassId();
    if (OM::IsSubClass(classId, SO_parms::ThisClassId))
        return {static_cast<SO_parms*>(referrer)->ask_stubref_resolve_rule(reference.attribute, index, stub), nullptr};
    if (OM::IsSubClass(classId, OM::VersionedObjectClassId))
        return static_cast<OM::VersionedObject*>(referrer)->ask_stubref_resolve_rule(reference.attribute, index, stub);
    if (OM::IsSubClass(classId, OM_ip_resolve_ruleClassId)) {
        auto* rule = static_cast<OM_ip_resolve_rule*>(referrer);
        *counts = rule->uses_ip_resolve_rule(referrer, reference.attribute, index, stub);
        return rule->ask_stubref_resolve_rule(reference.attribute, index, stub);
    }
    return {OM_ask_default_stubref_resolve_rule(), nullptr};
}

// Whether a rule lets the stub resolve in `part`: an instance-path rule in the
// part its path places (in the part of the stub's own file while it cannot tell
// yet), the revision-independent rule in any revision of the stub's part, the
// default rule only in the part of its own file.
bool Accepts(const OM_stubref_resolve_rule_s& rule, tag_t stub, tag_t part, tag_t exact, const std::string& key) {
    if (rule.ip_rule) {
        const OM_rog_t group = rule.ip_rule->ask_group_to_resolve_in(stub);
        return group != 0 ? OM_ask_root_object_group(Docu::Part(part)) == group : part == exact;
    }
    if (rule.kind == PART_STUB_RULE_ANY_REVISION) return RevisionFreeKey(FileOfPart(part)) == key;
    return part == exact;
}

// The object a stub stands for among the loaded parts, when its referrers accept
// that object's part; 0 otherwise. The candidates are the part of the stub's own
// file, the loaded revisions of that part and the parts the referrers'
// instance-path rules place.
tag_t FindObjectOfStub(tag_t stub, const StubSource& source, IdIndex& ids) {
    const tag_t exact = PART_ask_part_of_filename(source.file.c_str());
    const std::string key = RevisionFreeKey(source.file);
    std::vector<OM_reference_s> references;
    OM_ask_references_to_tag(stub, references);
    std::vector<OM_stubref_resolve_rule_s> rules;
    for (const OM_reference_s& reference : references) {
        bool counts = true;
        const OM_stubref_resolve_rule_s rule = RuleOf(reference, stub, &counts);
        if (counts) rules.push_back(rule);
    }
    std::vector<tag_t> candidates;
    auto candidate = [&candidates](tag_t part) {
        if (part != NULL_TAG && std::find(candidates.begin(), candidates.end(), part) == candidates.end())
            candidates.push_back(part);
    };
    candidate(exact);
    for (tag_t part : PART_ask_loaded_parts())
        if (RevisionFreeKey(FileOfPart(part)) == key) candidate(part);
    for (const OM_stubref_resolve_rule_s& rule : rules)
        if (rule.ip_rule)
            if (const OM_rog_t group = rule.ip_rule->ask_group_to_resolve_in(stub))
                for (tag_t part : PART_ask_loaded_parts())
                    if (OM_ask_root_object_group(Docu::Part(part)) == group) candidate(part);
    OM::Object* stubObject = TAG_ask_pointer_of_tag(stub);
    const int standsFor = OM_ask_stub_class(stubObject);
    for (tag_t part : candidates) {
        const tag_t object = ids.Object(OM_ask_root_object_group(Docu::Part(part)), source.id);
        OM::Object* found = TAG_ask_pointer_of_tag(object);
        if (!found || (standsFor && !OM::IsSubClass(found->GetClassId(), standsFor))) continue;
        // Every referrer must accept the part (the part of the stub's own file is
        // the default rule's; any other needs every rule's consent).
        if (std::all_of(rules.begin(), rules.end(),
                        [&](const OM_stubref_resolve_rule_s& rule) { return Accepts(rule, stub, part, exact, key); }))
            return object;
    }
    return NULL_TAG;
}

}  // namespace

PART_stub_resolve_rule_t OM_ask_default_stubref_resolve_rule() { return PART_STUB_RULE_SAME_FILE; }

namespace {
// Whether revisions of parts along instance paths are resolved by those paths.
bool g_resolveRevisionsUsingIPath = false;
}  // namespace

PART_stub_resolve_rule_t PART_ask_revision_independent_psrr_for_stub(tag_t) { return PART_STUB_RULE_ANY_REVISION; }

bool PART_ask_link_ids_unsaved(tag_t part) { return Unsaved().count(OM_ask_root_object_group(Docu::Part(part))) != 0; }

std::string PART_ask_source_file_of_stub(tag_t stub) {
    auto it = Pending().find(stub);
    return it != Pending().end() && IsLiveStub(stub) ? it->second.file : std::string();
}

namespace {

struct StubReferenceHooks {
    PART_stub_reference_hook_fn_t preResolved;
    PART_stub_reference_hook_fn_t unresolved;
};

std::vector<StubReferenceHooks>& Hooks() {
    static std::vector<StubReferenceHooks> hooks;
    return hooks;
}

// Tells every reference to the stub to the hooks chosen by `which`.
void TellReferences(tag_t stub, PART_stub_reference_hook_fn_t StubReferenceHooks::*which) {
    if (Hooks().empty()) return;
    std::vector<OM_reference_s> references;
    OM_ask_references_to_tag(stub, references);
    OM::Object* stubObject = TAG_ask_pointer_of_tag(stub);
    for (const OM_reference_s& reference : references)
        for (const StubReferenceHooks& hooks : Hooks())
            if (hooks.*which)
                (hooks.*which)(OM_ask_top_object(reference.referrer), reference.referrer, reference.attribute,
                               stubObject);
}

}  // namespace

void PART_add_stub_reference_hooks(PART_stub_reference_hook_fn_t preResolved,
                                   PART_stub_reference_hook_fn_t unresolved) {
    for (const StubReferenceHooks& hooks : Hooks())
        if (hooks.preResolved == preResolved && hooks.unresolved == unresolved) return;
    Hooks().push_back({preResolved, unresolved});
}

bool PART_stub_has_link_id(tag_t stub) {
    if (!IsLiveStub(stub)) return false;
    const auto it = Pending().find(stub);
    return it != Pending().end() && !it->second.id.empty();
}

bool PART_resolve_revisions_using_ipath() { return g_resolveRevisionsUsingIPath; }

void PART_set_resolve_revisions_using_ipath(bool on) { g_resolveRevisionsUsingIPath = on; }

int PART_resolve_stubs() {
    std::unordered_map<tag_t, tag_t> resolved;
    // Smart objects whose references resolved update at the next update;
    // expressions take the values they name once all is resolved, and their
    // readers follow.
    std::vector<tag_t> expressions;
    IdIndex ids;
    // A stub whose instance-path rule places it below another stub resolves once
    // that one has: passes go on while one resolves something.
    for (bool progress = true; progress;) {
        progress = false;
        std::vector<tag_t> stubs;
        for (auto it = Pending().begin(); it != Pending().end();) {
            if (!IsLiveStub(it->first)) {
                it = Pending().erase(it);
                continue;
            }
            stubs.push_back(it->first);
            ++it;
        }
        for (tag_t stub : stubs) {
            if (!IsLiveStub(stub) || !Pending().count(stub)) continue;
            const StubSource source = Pending()[stub];
            const tag_t object = FindObjectOfStub(stub, source, ids);
            if (object == NULL_TAG) continue;
            progress = true;
            TellReferences(stub, &StubReferenceHooks::preResolved);
            std::vector<OM::Object*> toLog;
            OM_resolve_stub(TAG_ask_pointer_of_tag(stub), TAG_ask_pointer_of_tag(object),
                            OM::ReferenceChangeData::kResolvedNoState, &toLog);
            ForgetResolved(stub);
            for (OM::Object* referrer : toLog) {
                const tag_t tag = OM_ask_object_tag(referrer);
                if (Docu::SmartObjectOrNull(tag))
                    UPDATE_log_entity_to_update(tag);
                else if (EXP_is_generic(tag) &&
                         std::find(expressions.begin(), expressions.end(), tag) == expressions.end())
                    expressions.push_back(tag);
            }
            resolved.emplace(stub, object);
        }
    }
    // A stub left whose part is loaded stands for an object that part does not hold
    // by that id (deleted since, perhaps made again under its name): an expression
    // naming it looks its foreign name up again.
    for (const auto& [stub, source] : Pending()) {
        if (!IsLiveStub(stub) || PART_ask_part_of_filename(source.file.c_str()) == NULL_TAG) continue;
        std::vector<OM_reference_s> references;
        OM_ask_references_to_tag(stub, references);
        for (const OM_reference_s& reference : references) {
            const tag_t tag = OM_ask_object_tag(OM_ask_top_object(reference.referrer));
            if (EXP_is_generic(tag) && std::find(expressions.begin(), expressions.end(), tag) == expressions.end())
                expressions.push_back(tag);
        }
    }
    // Holders whose definitions did not take their source's attributes again as
    // the references resolved carry the stub's: they follow too.
    Docu::RetargetCachedAttributeSources(resolved);
    for (tag_t expression : expressions) EXP_refresh_exp(expression);
    return static_cast<int>(resolved.size());
}

namespace Orvo::Docu {

void RecordStubLinks(tag_t part) {
    const OM_rog_t group = OM_ask_root_object_group(Part(part));
    std::vector<OM_reference_s> references;
    IdIndex ids;
    // The part's own objects (sub-objects included) that other parts refer to get ids.
    for (OM::Object* object : OM_ask_objects_referred_from_other_groups(group))
        ids.Ensure(group, OM_ask_object_tag(object));

    // What the part refers to in other parts: loaded objects, stubs it loaded with,
    // and the sources of attribute caches.
    struct Link {
        tag_t object;
        std::string file, id;
    };
    std::vector<Link> links;
    for (tag_t other : PART_ask_loaded_parts()) {
        if (other == part) continue;
        const OM_rog_t otherGroup = OM_ask_root_object_group(Part(other));
        for (OM::Object* object : OM_ask_objects_referred_from_other_groups(otherGroup)) {
            const tag_t t = OM_ask_object_tag(object);
            if (ReferredFrom(t, group, references)) links.push_back({t, FileOfPart(other), ids.Ensure(otherGroup, t)});
        }
    }
    std::unordered_set<tag_t> linked;
    for (const Link& link : links) linked.insert(link.object);
    for (tag_t source : CachedAttributeSourcesOfGroup(group)) {
        const OM_rog_t sourceGroup = GroupOf(source);
        if (sourceGroup == 0 || sourceGroup == group) continue;
        const tag_t sourcePart = PART_ask_part_of_object(source);
        if (PART_is_part_loaded(sourcePart) && linked.insert(source).second)
            links.push_back({source, FileOfPart(sourcePart), ids.Ensure(sourceGroup, source)});
    }
    // Stubs the part loaded with, and those its references became when their
    // part closed.
    for (const auto& [stub, source] : Pending())
        if (IsLiveStub(stub) && (source.loadedBy == group || ReferredFrom(stub, group, references)))
            links.push_back({stub, source.file, source.id});

    PART_stub_links* table = TableOf(group, !links.empty());
    if (!table) return;
    // The part's own entries stay while their objects live in it.
    const int own = Length(table, PART_stub_links::objectsAttId);
    int kept = 0;
    for (int i = 0; i < own; ++i) {
        const tag_t object = OM_ask_tag_elem(table, PART_stub_links::objectsAttId, i);
        if (GroupOf(object) != group) continue;
        if (kept != i) {
            const std::string id = OM_ask_string_elem(table, PART_stub_links::idsAttId, i);
            OM_set_tag_elem(table, PART_stub_links::objectsAttId, kept, object);
            OM_set_string_elem(table, PART_stub_links::idsAttId, kept, id.c_str());
        }
        ++kept;
    }
    OM_set_array_length(table, PART_stub_links::objectsAttId, kept);
    OM_set_array_length(table, PART_stub_links::idsAttId, kept);
    const int n = static_cast<int>(links.size());
    OM_set_array_length(table, PART_stub_links::stubsAttId, n);
    OM_set_array_length(table, PART_stub_links::filesAttId, n);
    OM_set_array_length(table, PART_stub_links::stubIdsAttId, n);
    for (int i = 0; i < n; ++i) {
        OM_set_tag_elem(table, PART_stub_links::stubsAttId, i, links[i].object);
        OM_set_string_elem(table, PART_stub_links::filesAttId, i, links[i].file.c_str());
        OM_set_string_elem(table, PART_stub_links::stubIdsAttId, i, links[i].id.c_str());
    }
}

void NoteStubLinksSaved(tag_t part) { Unsaved().erase(OM_ask_root_object_group(Part(part))); }

void UnloadStubLinks(tag_t part) {
    const OM_rog_t group = OM_ask_root_object_group(Part(part));
    const std::string file = FileOfPart(part);
    // Every object of the part that another part refers to, sub-objects included.
    // The part object itself stays named by the instances of it, which tell a
    // closed part by that tag.
    std::vector<tag_t> referred;
    for (OM::Object* object : OM_ask_objects_referred_from_other_groups(group))
        if (OM_ask_object_tag(object) != part) referred.push_back(OM_ask_object_tag(object));
    IdIndex ids;
    std::unordered_map<tag_t, tag_t> unloaded;
    for (tag_t object : referred) {
        // A part of no file can never be found again: its stubs carry no source
        // and stay unloaded for good, so that no reference names a deleted object
        // and saving the referrer writes a stub rather than a dead tag.
        const std::string id = file.empty() ? std::string() : ids.Ensure(group, object);
        OM::Object* stub = OM_unload_references_to_stub(TAG_ask_pointer_of_tag(object));
        if (!stub) continue;
        const tag_t stubTag = OM_ask_object_tag(stub);
        if (!file.empty()) {
            Pending()[stubTag] = StubSource{file, id, 0};
            PART_set_stub_file(stubTag, file.c_str());
        }
        TellReferences(stubTag, &StubReferenceHooks::unresolved);
        unloaded.emplace(object, stubTag);
    }
    RetargetCachedAttributeSources(unloaded);
}

void ReadStubLinks(tag_t part) {
    const OM_rog_t group = OM_ask_root_object_group(Part(part));
    const PART_stub_links* table = TableOf(group, false);
    if (!table) return;
    const int n = Length(table, PART_stub_links::stubsAttId);
    for (int i = 0; i < n; ++i) {
        const tag_t stub = OM_ask_tag_elem(table, PART_stub_links::stubsAttId, i);
        const char* file = OM_ask_string_elem(table, PART_stub_links::filesAttId, i);
        const char* id = OM_ask_string_elem(table, PART_stub_links::stubIdsAttId, i);
        if (!IsLiveStub(stub) || !file || !*file || !id || !*id) continue;
        Pending()[stub] = StubSource{file, id, group};
        PART_set_stub_file(stub, file);
    }
}

}  // namespace Orvo::Docu
