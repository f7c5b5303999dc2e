// The update engine. The log says what changed and what must be evaluated; an
// update gathers every smart object that depends on a logged object (through the
// object manager's reference index: a definition refers to its parents), orders
// them parents first, and runs each definition at most once. The whole update
// runs under an undo mark so that an exception leaves the part as it was.
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "docu/update.h"
#include "docu_internal.h"
#include "update_internal.h"

using namespace Orvo;

namespace {

struct LogEntry {
    bool toUpdate = false;
    bool initial = false;   // first evaluation of a new object (mode 0)
    bool changed = false;
    std::vector<const void*> pointerData;
    std::vector<std::pair<int, int>> intData;
};

struct Log {
    std::vector<tag_t> order;  // entries in logging order
    std::unordered_map<tag_t, LogEntry> entries;
    std::vector<tag_t> deletions;
};

Log g_log;
// The log that the running update works from (its entries stay readable while it
// runs: definitions ask whether they were logged and with which data).
const Log* g_runningLog = nullptr;
bool g_inUpdate = false;
bool g_delayedMode = false;
std::unordered_set<tag_t> g_delayed;
std::unordered_set<tag_t> g_deferred;
// Status of each object's last evaluation by tag (tags are dense); -1: none.
std::vector<signed char> g_lastStatus;
UPDATE_statistics_s g_stats{};
std::vector<tag_t> g_lastOrder;

// Parent status of the objects of the running update, indexed through the scratch.
const std::vector<int>* g_runningParentStatus = nullptr;

// The entries of a tag: in the log being filled and in the running update's log.
template <class F>
bool AnyEntry(tag_t tag, F&& test)
{
    auto it = g_log.entries.find(tag);
    if (it != g_log.entries.end() && test(it->second))
        return true;
    if (g_runningLog) {
        auto r = g_runningLog->entries.find(tag);
        if (r != g_runningLog->entries.end() && test(r->second))
            return true;
    }
    return false;
}

LogEntry& Entry(tag_t tag)
{
    auto [it, inserted] = g_log.entries.try_emplace(tag);
    if (inserted)
        g_log.order.push_back(tag);
    return it->second;
}

// Per-update scratch indexed by tag: a stamp tells whether the tag belongs to the
// running update, the slot gives its node number. Tags are dense, so this beats
// hashing by a wide margin on large parts.
struct TagIndex {
    std::vector<std::uint32_t> stamp;
    std::vector<std::uint32_t> slot;
    std::uint32_t current = 0;

    void Start(tag_t maxTag)
    {
        if (stamp.size() <= maxTag) {
            stamp.resize(static_cast<std::size_t>(maxTag) + 1024, 0);
            slot.resize(stamp.size(), 0);
        }
        if (++current == 0) {  // wrapped: forget every old stamp
            std::fill(stamp.begin(), stamp.end(), 0);
            current = 1;
        }
    }
    void Grow(tag_t tag)
    {
        if (tag >= stamp.size()) {
            stamp.resize(static_cast<std::size_t>(tag) * 2 + 1024, 0);
            slot.resize(stamp.size(), 0);
        }
    }
    bool Has(tag_t tag) const { return tag < stamp.size() && stamp[tag] == current; }
    std::uint32_t Slot(tag_t tag) const { return slot[tag]; }
    void Put(tag_t tag, std::uint32_t value)
    {
        Grow(tag);
        stamp[tag] = current;
        slot[tag] = value;
    }
};
TagIndex g_index;

// Node of one update.
struct Node {
    tag_t tag;
    SO* so;                 // null for a changed object that is not a smart object
    bool evaluate;          // logged for update
    bool initial;           // mode 0
    bool changedSeed;       // logged as changed
    int deltaBits;          // delta bits of a changed seed
    int status;             // -1 not evaluated, else SO_update_status_t
    bool failedOrStale;     // failed, skipped or left out of date
    std::uint32_t firstParent;  // parents in the shared parent list
    std::uint32_t parentCount;
};

struct Scratch {
    std::vector<Node> nodes;
    std::vector<tag_t> parents;         // all nodes' parents, node after node
    std::vector<std::uint32_t> indegree;
    std::vector<std::uint32_t> childStart;  // children lists (node indices), CSR form
    std::vector<std::uint32_t> children;
    std::vector<std::uint32_t> fill;            // next free place in each children list
    std::vector<std::uint32_t> order;
    std::vector<int> parentStatus;
    std::vector<tag_t> tmpParents;
    std::vector<OM::Object*> referrers;
};
Scratch g_scratch;

bool IsUpdatable(SO* so, tag_t tag)
{
    return so->GetParms() != nullptr && (g_deferred.empty() || !g_deferred.count(tag)) &&
           (g_delayed.empty() || !g_delayed.count(tag));
}

int DeltaBits(const LogEntry& entry)
{
    int bits = 0;
    for (const auto& [key, value] : entry.intData) {
        (void)value;
        if (key == SO_PARENT_DELTA_MOVE)
            bits |= SO_PARENT_DELTA_MOVE;
        else if (key == SO_PARENT_DELTA_EDIT)
            bits |= SO_PARENT_DELTA_EDIT;
    }
    return bits;
}

// Adds a node with its parents, read now while its definition is at hand.
std::uint32_t AddNode(tag_t tag, SO* so)
{
    Scratch& s = g_scratch;
    auto index = static_cast<std::uint32_t>(s.nodes.size());
    auto firstParent = static_cast<std::uint32_t>(s.parents.size());
    if (so) {
        Docu::ParentsOf(so, s.tmpParents);
        s.parents.insert(s.parents.end(), s.tmpParents.begin(), s.tmpParents.end());
    }
    auto parentCount = static_cast<std::uint32_t>(s.parents.size()) - firstParent;
    s.nodes.push_back(Node{tag, so, false, false, false, 0, -1, false, firstParent, parentCount});
    g_index.Put(tag, index);
    return index;
}

// Gathers the nodes: the logged objects and, transitively, the smart objects that
// refer to them.
void Gather(const Log& work)
{
    Scratch& s = g_scratch;
    s.nodes.clear();
    s.parents.clear();
    tag_t maxTag = 0;
    for (tag_t t : work.order)
        maxTag = std::max(maxTag, t);
    g_index.Start(maxTag);
    for (tag_t t : work.order) {
        const LogEntry& entry = work.entries.at(t);
        OM::Object* object = TAG_ask_pointer_of_tag(t);
        if (!object)
            continue;  // deleted since it was logged
        SO* so = Docu::SmartObjectOrNull(t);
        // An object without a definition that is logged for update was edited:
        // there is nothing to evaluate, but its dependants must follow.
        bool changed = entry.changed || (entry.toUpdate && !(so && so->GetParms()));
        if (entry.toUpdate && !(so && IsUpdatable(so, t)) && !changed)
            continue;
        std::uint32_t n = AddNode(t, so);
        Node& node = s.nodes[n];
        node.evaluate = entry.toUpdate && so && IsUpdatable(so, t);
        node.initial = entry.initial;
        node.changedSeed = changed;
        node.deltaBits = DeltaBits(entry);
    }
    // Breadth-first over the referrers. Every node is expanded once.
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        OM::Object* object = TAG_ask_pointer_of_tag(s.nodes[i].tag);
        OM_ask_referencing_top_objects(object, SO::ThisClassId, s.referrers);
        for (OM::Object* referrer : s.referrers) {
            auto* so = static_cast<SO*>(referrer);
            tag_t t = OM_ask_object_tag(so);
            if (g_index.Has(t) || !IsUpdatable(so, t))
                continue;
            AddNode(t, so);
        }
    }
}

// Orders the nodes parents first (Kahn's algorithm, ties in gathering order).
// Raises the cycle error when some nodes remain.
void Order()
{
    Scratch& s = g_scratch;
    const auto n = static_cast<std::uint32_t>(s.nodes.size());
    s.indegree.assign(n, 0);
    s.childStart.assign(n + 1, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Node& node = s.nodes[i];
        for (std::uint32_t k = 0; k < node.parentCount; ++k) {
            tag_t p = s.parents[node.firstParent + k];
            if (p != node.tag && g_index.Has(p)) {
                ++s.indegree[i];
                ++s.childStart[g_index.Slot(p) + 1];
            } else if (p == node.tag) {
                ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_CYCLE, "Smart object %u is its own parent", p);
            }
        }
    }
    for (std::uint32_t i = 0; i < n; ++i)
        s.childStart[i + 1] += s.childStart[i];
    s.children.assign(s.childStart[n], 0);
    s.fill.assign(s.childStart.begin(), s.childStart.end() - 1);
    std::vector<std::uint32_t>& fill = s.fill;
    for (std::uint32_t i = 0; i < n; ++i) {
        const Node& node = s.nodes[i];
        for (std::uint32_t k = 0; k < node.parentCount; ++k) {
            tag_t p = s.parents[node.firstParent + k];
            if (p != node.tag && g_index.Has(p))
                s.children[fill[g_index.Slot(p)]++] = i;
        }
    }
    s.order.clear();
    for (std::uint32_t i = 0; i < n; ++i)
        if (s.indegree[i] == 0)
            s.order.push_back(i);
    for (std::size_t head = 0; head < s.order.size(); ++head) {
        std::uint32_t i = s.order[head];
        for (std::uint32_t c = s.childStart[i]; c < s.childStart[i + 1]; ++c)
            if (--s.indegree[s.children[c]] == 0)
                s.order.push_back(s.children[c]);
    }
    if (s.order.size() != n) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (s.indegree[i] != 0)
                ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_CYCLE,
                            "Smart objects depend on each other in a cycle (object %u is on it)", s.nodes[i].tag);
    }
}

// Whether a parent outside the update blocks evaluation: deleted, or itself out of date.
int OutsideParentBits(tag_t parent)
{
    OM::Object* object = TAG_ask_pointer_of_tag(parent);
    if (!object)
        return SO_PARENT_DELETED;
    if (RM_entity* entity = Docu::EntityOrNull(parent))
        if (Docu::HasStatus(entity, RM_STATUS_OUT_OF_DATE) && SO_is_so(parent))
            return SO_PARENT_FAILED;
    return 0;
}

void RecordStatus(tag_t tag, int status)
{
    if (tag >= g_lastStatus.size())
        g_lastStatus.resize(std::max<std::size_t>(static_cast<std::size_t>(tag) + 1, 2 * g_lastStatus.size()), -1);
    g_lastStatus[tag] = static_cast<signed char>(status);
}

SO_update_status_t RunDefinition(SO* so, tag_t tag, SO_update_mode_t mode)
{
    SO_update_status_t status = so->update(mode);
    // Replacing its owner's data by an object of another class gives the tag to
    // that object: the status goes to whatever the tag names now.
    if (TAG_ask_pointer_of_tag(tag) != so)
        so = Docu::SmartObject(tag);
    switch (status) {
    case SO_update_changed:
    case SO_update_unchanged:
        Docu::ChangeStatus(so, 0, RM_STATUS_OUT_OF_DATE);
        break;
    case SO_update_failed:
        Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
        break;
    default:
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_STATUS, "Unexpected update status %d for smart object %u",
                    static_cast<int>(status), tag);
    }
    RecordStatus(tag, status);
    return status;
}

void Evaluate()
{
    Scratch& s = g_scratch;
    s.parentStatus.assign(s.nodes.size(), 0);
    g_runningParentStatus = &s.parentStatus;
    for (std::uint32_t i : s.order) {
        Node& node = s.nodes[i];
        // An earlier evaluation may have deleted the object or given its tag to another.
        if (node.so && TAG_ask_pointer_of_tag(node.tag) != node.so)
            node.so = Docu::SmartObjectOrNull(node.tag);
        if (!node.so || !IsUpdatable(node.so, node.tag)) {
            // A changed object that is not evaluated here.
            node.status = node.changedSeed ? SO_update_changed : -1;
            continue;
        }
        int ps = 0;
        bool parentFailedHere = false;
        for (std::uint32_t k = 0; k < node.parentCount; ++k) {
            tag_t p = s.parents[node.firstParent + k];
            if (g_index.Has(p)) {
                const Node& parent = s.nodes[g_index.Slot(p)];
                if (parent.status == SO_update_changed || parent.changedSeed)
                    ps |= SO_PARENT_CHANGED | parent.deltaBits;
                if (parent.failedOrStale) {
                    ps |= SO_PARENT_FAILED;
                    parentFailedHere = true;
                }
            } else {
                ps |= OutsideParentBits(p);
            }
        }
        s.parentStatus[i] = ps;
        if (node.changedSeed && !node.evaluate && !(ps & SO_PARENT_CHANGED)) {
            // Changed outside the update: its dependants follow, it is not re-run
            // unless one of its own parents changed too.
            node.status = SO_update_changed;
            continue;
        }
        bool outOfDate = Docu::HasStatus(node.so, RM_STATUS_OUT_OF_DATE);
        bool wanted = node.evaluate || (ps & SO_PARENT_CHANGED) || outOfDate || parentFailedHere;
        if (!wanted)
            continue;
        if (ps & (SO_PARENT_FAILED | SO_PARENT_DELETED)) {
            // A dependant of a failed or deleted object stays out of date.
            Docu::ChangeStatus(node.so, RM_STATUS_OUT_OF_DATE, 0);
            node.failedOrStale = true;
            ++g_stats.skipped;
            continue;
        }
        int permission = node.so->can_update();
        if (permission != 0) {
            Docu::ChangeStatus(node.so, RM_STATUS_OUT_OF_DATE, 0);
            node.failedOrStale = true;
            ++g_stats.skipped;
            if (permission == 4)  // parents still loading: try again next time
                Docu::LogForUpdate(node.tag, node.initial);
            continue;
        }
        SO_update_mode_t mode = node.initial ? SO_update_mode_initial : SO_update_mode_normal;
        ++g_stats.evaluated;
        g_lastOrder.push_back(node.tag);
        node.status = RunDefinition(node.so, node.tag, mode);
        if (node.status == SO_update_changed)
            ++g_stats.changed;
        else if (node.status == SO_update_unchanged)
            ++g_stats.unchanged;
        else {
            ++g_stats.failed;
            node.failedOrStale = true;
        }
    }
}

// Deletes the logged objects. Smart objects that read them are marked.
void CarryOutDeletions(std::vector<tag_t>& deletions)
{
    // Objects logged while deleting (by destroy hooks) are deleted too.
    for (std::size_t i = 0; i < deletions.size(); ++i) {
        tag_t t = deletions[i];
        OM::Object* object = TAG_ask_pointer_of_tag(t);
        if (!object)
            continue;
        for (tag_t child : SO_ask_children(t, 3)) {
            SO* so = Docu::SmartObjectOrNull(child);
            if (so && std::find(deletions.begin(), deletions.end(), child) == deletions.end())
                Docu::ChangeStatus(so, RM_STATUS_DELETED_PARENT | RM_STATUS_OUT_OF_DATE, 0);
        }
        OM_delete_object(object);
        ++g_stats.deleted;
    }
    deletions.clear();
}

Orvo::OM::Object* ObjectOfTag(tag_t tag)
{
    return Docu::LiveObject(tag);
}

}  // namespace

namespace Orvo::Docu {

void NoteGraphChanged()
{
    // The graph is rebuilt from the definitions on every update; nothing is cached.
}

void LogForUpdate(tag_t tag, bool initial)
{
    LogEntry& entry = Entry(tag);
    entry.toUpdate = true;
    entry.initial = entry.initial || initial;
}

SO_update_status_t EvaluateNow(tag_t tag, bool initial)
{
    SO* so = SmartObject(tag);
    // The rules of a full update hold here too: a parent that is deleted or itself
    // out of date, or a refused permission, leaves the object out of date. A
    // parent that failed or is not yet loaded has the object tried again at the
    // next update.
    int parentBits = 0;
    thread_local std::vector<tag_t> parents;
    ParentsOf(so, parents);
    for (tag_t parent : parents)
        parentBits |= OutsideParentBits(parent);
    int permission = parentBits ? 0 : so->can_update();
    if (parentBits || permission != 0) {
        ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
        if ((parentBits & SO_PARENT_FAILED) || permission == 4)
            LogForUpdate(tag, initial);
        return SO_update_failed;
    }
    if (g_inUpdate)
        return RunDefinition(so, tag, initial ? SO_update_mode_initial : SO_update_mode_normal);
    OM_undo_mark_t mark = OM_set_undo_mark();
    g_inUpdate = true;
    try {
        SO_update_status_t status = RunDefinition(so, tag, initial ? SO_update_mode_initial : SO_update_mode_normal);
        CarryOutDeletions(g_log.deletions);
        g_inUpdate = false;
        OM_discard_undo_mark(mark);
        return status;
    } catch (...) {
        g_inUpdate = false;
        OM_rollback_to_mark(mark);
        throw;
    }
}

}  // namespace Orvo::Docu

// ---- The log ----------------------------------------------------------------------------

void UPDATE_log_entity_to_update(tag_t tag)
{
    (void)ObjectOfTag(tag);
    Docu::LogForUpdate(tag, false);
}

void UPDATE_log_object_to_update(OM::Object* object)
{
    UPDATE_log_entity_to_update(OM_ask_object_tag(object));
}

void UPDATE_log_entity_changed(tag_t tag)
{
    (void)ObjectOfTag(tag);
    Entry(tag).changed = true;
}

void UPDATE_log_object_changed(OM::Object* object)
{
    UPDATE_log_entity_changed(OM_ask_object_tag(object));
}

void UPDATE_log_entity_to_delete(tag_t tag)
{
    (void)ObjectOfTag(tag);
    if (std::find(g_log.deletions.begin(), g_log.deletions.end(), tag) != g_log.deletions.end())
        return;
    g_log.deletions.push_back(tag);
    if (RM_entity* entity = Docu::EntityOrNull(tag))
        entity->on_logged_to_delete();
}

void UPDATE_log_object_to_delete(OM::Object* object)
{
    UPDATE_log_entity_to_delete(OM_ask_object_tag(object));
}

void UPDATE_log_object_to_be_deleted(OM::Object* object)
{
    UPDATE_log_entity_to_delete(OM_ask_object_tag(object));
}

void UPDATE_unlog_entity_from_delete(tag_t tag)
{
    auto& d = g_log.deletions;
    d.erase(std::remove(d.begin(), d.end(), tag), d.end());
}

bool UPDATE_is_entity_logged(tag_t tag)
{
    return AnyEntry(tag, [](const LogEntry& entry) { return entry.toUpdate || entry.changed; });
}

bool UPDATE_is_object_logged(const OM::Object* object)
{
    return object && UPDATE_is_entity_logged(OM_ask_object_tag(object));
}

bool UPDATE_is_entity_logged_to_delete(tag_t tag)
{
    return std::find(g_log.deletions.begin(), g_log.deletions.end(), tag) != g_log.deletions.end();
}

bool UPDATE_is_object_logged_to_delete(const OM::Object* object)
{
    return object && UPDATE_is_entity_logged_to_delete(OM_ask_object_tag(object));
}

void UPDATE_log_entity_ptr_app_data(tag_t tag, const void* datum)
{
    (void)ObjectOfTag(tag);
    LogEntry& entry = Entry(tag);
    if (!entry.toUpdate)
        entry.changed = true;
    if (std::find(entry.pointerData.begin(), entry.pointerData.end(), datum) == entry.pointerData.end())
        entry.pointerData.push_back(datum);
}

void UPDATE_log_ptr_app_data(OM::Object* object, const void* datum)
{
    UPDATE_log_entity_ptr_app_data(OM_ask_object_tag(object), datum);
}

bool UPDATE_ask_entity_ptr_app_data(tag_t tag, const void* datum)
{
    return AnyEntry(tag, [datum](const LogEntry& entry) {
        return std::find(entry.pointerData.begin(), entry.pointerData.end(), datum) != entry.pointerData.end();
    });
}

void UPDATE_log_entity_int_app_data(tag_t tag, int key, int value)
{
    (void)ObjectOfTag(tag);
    LogEntry& entry = Entry(tag);
    if (!entry.toUpdate)
        entry.changed = true;
    for (auto& [k, v] : entry.intData)
        if (k == key) {
            v = value;
            return;
        }
    entry.intData.emplace_back(key, value);
}

bool UPDATE_ask_app_data(tag_t tag, int key, int* value)
{
    return AnyEntry(tag, [key, value](const LogEntry& entry) {
        for (const auto& [k, v] : entry.intData)
            if (k == key) {
                if (value)
                    *value = v;
                return true;
            }
        return false;
    });
}

// ---- Running updates ---------------------------------------------------------------------

int UPDATE_do_update()
{
    Docu::EnsureErrorTexts();
    if (g_inUpdate)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_BUSY, "An update cannot be started from inside an update");
    g_stats = UPDATE_statistics_s{};
    g_lastOrder.clear();
    if (g_log.order.empty() && g_log.deletions.empty())
        return 0;
    // The work of this update; what is logged while it runs waits for the next
    // one, except deletions, which are carried out at its end. The work is only
    // read, so it is the log to go back to if the update fails.
    std::vector<tag_t> savedDeletions = g_log.deletions;
    Log work;
    work.order.swap(g_log.order);
    work.entries.swap(g_log.entries);
    OM_undo_mark_t mark = OM_set_undo_mark();
    g_inUpdate = true;
    g_runningLog = &work;
    try {
        Gather(work);
        Order();
        Evaluate();
        g_runningParentStatus = nullptr;
        CarryOutDeletions(g_log.deletions);
        g_runningLog = nullptr;
        g_inUpdate = false;
        OM_discard_undo_mark(mark);
    } catch (...) {
        g_runningParentStatus = nullptr;
        g_runningLog = nullptr;
        g_inUpdate = false;
        OM_rollback_to_mark(mark);
        g_log.order = std::move(work.order);
        g_log.entries = std::move(work.entries);
        g_log.deletions = std::move(savedDeletions);
        throw;
    }
    return g_stats.failed;
}

bool UPDATE_is_update_in_progress()
{
    return g_inUpdate;
}

void UpdateSortObjectsInUpdateOrder(int count, tag_t* objects)
{
    if (count < 0 || (count > 0 && !objects))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad object count %d to sort", count);
    const auto n = static_cast<std::size_t>(count);
    // waits[i]: how many listed objects object i still has to follow.
    std::vector<std::vector<std::size_t>> followers(n);
    std::vector<std::size_t> waits(n, 0);
    std::unordered_map<tag_t, std::size_t> position;
    for (std::size_t i = 0; i < n; ++i) {
        (void)Docu::LiveObject(objects[i]);
        position.emplace(objects[i], i);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!Docu::SmartObjectOrNull(objects[i]))
            continue;
        for (tag_t ancestor : SO_ask_parents(objects[i], 22)) {
            auto it = position.find(ancestor);
            if (it != position.end() && it->second != i) {
                followers[it->second].push_back(i);
                ++waits[i];
            }
        }
    }
    // Repeatedly take the first object in the given order that waits for nothing.
    std::vector<tag_t> sorted;
    std::vector<bool> taken(n, false);
    while (sorted.size() < n) {
        std::size_t next = n;
        for (std::size_t i = 0; i < n && next == n; ++i)
            if (!taken[i] && waits[i] == 0)
                next = i;
        if (next == n)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_CYCLE, "Objects to sort depend on each other in a cycle");
        taken[next] = true;
        sorted.push_back(objects[next]);
        for (std::size_t f : followers[next])
            --waits[f];
    }
    std::copy(sorted.begin(), sorted.end(), objects);
}

void UPDATE_do_delete_no_update()
{
    if (g_inUpdate)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_BUSY, "Deletions cannot be run from inside an update");
    std::vector<tag_t> saved = g_log.deletions;
    OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        CarryOutDeletions(g_log.deletions);
        OM_discard_undo_mark(mark);
    } catch (...) {
        OM_rollback_to_mark(mark);
        g_log.deletions = std::move(saved);
        throw;
    }
}

void UPDATE_do_delete_if_no_update()
{
    if (!g_inUpdate)
        UPDATE_do_delete_no_update();
}

void UPDATE_delete_objects_immediately(int count, OM::Object* const* objects)
{
    std::vector<tag_t> doomed;
    for (int i = 0; i < count; ++i)
        if (objects && objects[i])
            doomed.push_back(OM_ask_object_tag(objects[i]));
    for (tag_t t : doomed)
        UPDATE_unlog_entity_from_delete(t);
    CarryOutDeletions(doomed);
}

void UPDATE_clear_log()
{
    g_log = Log{};
}

UPDATE_statistics_s UPDATE_ask_last_statistics()
{
    return g_stats;
}

const std::vector<tag_t>& UPDATE_ask_last_order()
{
    return g_lastOrder;
}

// ---- Parent status -------------------------------------------------------------------------

int SO_ask_parent_status(tag_t tag)
{
    if (!g_runningParentStatus || !g_index.Has(tag))
        return 0;
    return (*g_runningParentStatus)[g_index.Slot(tag)];
}

int SO_ask_parent_status_recursively(tag_t tag)
{
    int status = SO_ask_parent_status(tag);
    if (!g_runningParentStatus)
        return status;
    for (tag_t ancestor : SO_ask_parents(tag, 22))
        status |= SO_ask_parent_status(ancestor);
    return status;
}

int SO_ask_last_update_status(tag_t tag)
{
    return tag < g_lastStatus.size() ? g_lastStatus[tag] : -1;
}

// ---- Delayed and deferred update -------------------------------------------------------------

void DUC_set_delayed_update(bool on)
{
    bool was = g_delayedMode;
    g_delayedMode = on;
    if (was && !on)
        DUC_update_delayed_objects();
}

bool DUC_ask_delayed_update()
{
    return g_delayedMode;
}

int DUC_should_be_delayed(tag_t tag)
{
    return g_delayedMode && !g_deferred.count(tag) ? 1 : 0;
}

void DUC_delay_object_update(tag_t tag)
{
    SO* so = Docu::SmartObject(tag);
    Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
    g_delayed.insert(tag);
}

bool DUC_is_object_delayed(tag_t tag)
{
    return g_delayed.count(tag) != 0;
}

const void* DUC_ask_undelay_reason()
{
    static const char reason = 0;
    return &reason;
}

bool DUC_are_geometry_and_expressions_delayed(int /*kind*/, tag_t part)
{
    (void)Docu::Part(part);
    return g_delayedMode;
}

int DUC_update_delayed_objects()
{
    std::vector<tag_t> delayed(g_delayed.begin(), g_delayed.end());
    std::sort(delayed.begin(), delayed.end());
    g_delayed.clear();
    for (tag_t t : delayed)
        if (TAG_ask_pointer_of_tag(t)) {
            Docu::LogForUpdate(t, false);
            UPDATE_log_entity_ptr_app_data(t, DUC_ask_undelay_reason());
        }
    return UPDATE_do_update();
}

void DUC_defer_object(tag_t tag)
{
    SO* so = Docu::SmartObject(tag);
    Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
    g_deferred.insert(tag);
}

void DUC_undefer_object(tag_t tag)
{
    if (!g_deferred.count(tag))
        return;
    SO* so = Docu::SmartObjectOrNull(tag);
    if (so && !so->can_undefer())
        return;
    g_deferred.erase(tag);
    if (so)
        Docu::LogForUpdate(tag, false);
}

bool DUC_is_object_deferred(tag_t tag)
{
    return g_deferred.count(tag) != 0;
}

bool DUC_is_object_out_of_date(tag_t tag)
{
    RM_entity* entity = Docu::EntityOrNull(tag);
    return entity && Docu::HasStatus(entity, RM_STATUS_OUT_OF_DATE);
}

std::vector<tag_t> DUC_ask_out_of_date_objects(tag_t part)
{
    std::vector<tag_t> result;
    OM_rog_t group = OM_ask_root_object_group(Docu::Part(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (SO_is_so(t) && DUC_is_object_out_of_date(t))
            result.push_back(t);
    return result;
}
