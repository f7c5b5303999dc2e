// The update engine. The log says what changed and what must be evaluated; an
// update gathers every smart object that depends on a logged object (through the
// object manager's reference index: a definition refers to its parents), orders
// them parents first, and runs each definition at most once. The whole update
// runs under an undo mark so that an exception leaves the part as it was.
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/kept_storage.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "docu/update.h"
#include "docu/update_occurrences.h"
#include "docu_internal.h"
#include "tag_pages.h"
#include "update_cache.h"
#include "update_internal.h"
#include "update_log.h"

using namespace Orvo;

namespace {

using Docu::Log;
using Docu::LogEntry;

// One object of the running update. Its parents are the run of the shared parent
// list from `firstParent` up to the next node's `firstParent`.
struct Node {
    // kOccurrence: an entity occurrence whose one parent is its prototype; it
    // changes (or fails) with it.
    enum : std::uint8_t { kEvaluate = 1, kInitial = 2, kChangedSeed = 4, kFailedOrStale = 8, kOccurrence = 16 };
    tag_t tag;
    std::uint32_t firstParent;
    std::uint8_t flags;
    std::uint8_t deltaBits;     // delta bits of a changed seed
    std::int8_t status;         // -1 not evaluated, else SO_update_status_t
    std::uint8_t parentStatus;  // SO_PARENT_* bits its evaluation saw
    bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
};
static_assert(sizeof(Node) == 12, "nodes stay small: an update may hold a million of them");

// The scratch of the running update is kept between updates while it holds at
// most this many bytes, so that a run of small and medium updates (a few thousand
// objects) takes no memory from the system for it; a larger update gives it back
// when it ends.
constexpr std::size_t kScratchKept = std::size_t(256) << 10;

using Memory::CapacityBytes;
using Memory::GiveBack;

// Everything the update engine keeps for the session: the log, the deletions and
// the deferred and delayed objects (undoable, in `state`), the last update's
// results, and the scratch of the running update (kept between updates, within
// kScratchKept, so that its memory is reused).
class UpdateSession {
public:
    Docu::UndoableLog state;
    // The log that the running update works from (its entries stay readable while
    // it runs: definitions ask whether they were logged and with which data).
    const Log* runningLog = nullptr;
    bool inUpdate = false;
    bool parentStatusValid = false;  // the nodes' parent status answers queries
    bool delayedMode = false;
    // Status of each object's last evaluation by tag; -1: none.
    Docu::TagPages<signed char, -1> lastStatus;
    UPDATE_statistics_s stats{};
    std::vector<tag_t> lastOrder;
    // The further dependents that changed objects named in the last update
    // (ask_more_dependents), with their reasons, in the order named.
    std::vector<std::pair<tag_t, int>> lastMoreDependents;
    // What definitions share within the running update (or the evaluation of one
    // object on its own); empty between updates.
    Docu::UpdateCache cache;

    UpdateSession();

    // Scratch of the running update.
    std::vector<Node> nodes;
    std::vector<tag_t> parents;  // all nodes' parents, node after node
    Docu::TagSlots nodeOfTag;    // meaningful only where the node names the tag
    std::vector<std::uint32_t> indegree;
    std::vector<std::uint32_t> childStart;  // children lists (node indices), CSR form
    std::vector<std::uint32_t> children;
    std::vector<std::uint32_t> order;
    std::vector<tag_t> nowParents;  // parents of an object evaluated on its own
    std::vector<OM_reference_s> references;

    // The node of a tag in the running update, or null.
    Node* NodeOf(tag_t tag) {
        std::uint32_t i = nodeOfTag[tag];
        return i < nodes.size() && nodes[i].tag == tag ? &nodes[i] : nullptr;
    }
    std::uint32_t ParentEnd(std::uint32_t i) const {
        return i + 1 < nodes.size() ? nodes[i + 1].firstParent : static_cast<std::uint32_t>(parents.size());
    }
    // Once an update has ended: gives the scratch back when it holds more than
    // kScratchKept, and the last order's spare room with it.
    void TrimScratch() {
        if (CapacityBytes(lastOrder) > kScratchKept) lastOrder.shrink_to_fit();
        const std::size_t bytes = CapacityBytes(nodes) + CapacityBytes(parents) + nodeOfTag.Bytes() +
                                  CapacityBytes(indegree) + CapacityBytes(childStart) + CapacityBytes(children) +
                                  CapacityBytes(order) + CapacityBytes(nowParents) + CapacityBytes(references);
        if (bytes <= kScratchKept) return;
        GiveBack(nodes);
        GiveBack(parents);
        nodeOfTag.Clear();
        GiveBack(indegree);
        GiveBack(childStart);
        GiveBack(children);
        GiveBack(order);
        GiveBack(nowParents);
        GiveBack(references);
    }
};

// The occurrence layer's lookup of an object's entity occurrences; null while no
// occurrence layer is loaded.
UPDATE_occurrences_fn_t g_occurrencesOf = nullptr;

UpdateSession& Session() {
    static UpdateSession* session = new UpdateSession();  // lives to the end of the process
    return *session;
}

// A rollback takes objects back without saying which: what definitions derived
// from them within the update goes.
void DropSharedOnRollback(int) { Session().cache.Clear(); }
const OM_undo_client_s g_sharedUndo = {[](int) {}, DropSharedOnRollback, [](int) {}};

UpdateSession::UpdateSession() { OM_add_undo_client(&g_sharedUndo); }

// The entries of a tag: in the log being filled and in the running update's log.
template <class F>
bool AnyEntry(tag_t tag, F&& test) {
    UpdateSession& u = Session();
    if (const LogEntry* entry = u.state.Current().Find(tag); entry && test(*entry)) return true;
    if (u.runningLog)
        if (const LogEntry* entry = u.runningLog->Find(tag); entry && test(*entry)) return true;
    return false;
}

int DeltaBits(const LogEntry& entry) {
    int bits = 0;
    if (!entry.data) return bits;
    for (const auto& [key, value] : entry.data->ints) {
        (void)value;
        if (key == SO_PARENT_DELTA_MOVE)
            bits |= SO_PARENT_DELTA_MOVE;
        else if (key == SO_PARENT_DELTA_EDIT)
            bits |= SO_PARENT_DELTA_EDIT;
    }
    return bits;
}

// Adds a node; its parents are what the caller appended to u.parents since
// `firstParent`.
inline std::uint32_t AppendNode(UpdateSession& u, tag_t tag, std::uint8_t flags, std::uint32_t firstParent) {
    auto index = static_cast<std::uint32_t>(u.nodes.size());
    std::uint32_t& slot = u.nodeOfTag.At(tag);
    u.nodes.push_back(Node{tag, firstParent, flags, 0, -1, 0});
    slot = index;
    return index;
}

// Whether the run of tags from `first` on may hold a tag twice: a short run (most
// definitions have a few parents) is searched, a long one is assumed to.
bool MayRepeat(const std::vector<tag_t>& tags, std::size_t first) {
    constexpr std::size_t kSearched = 8;
    if (tags.size() - first > kSearched) return true;
    for (std::size_t i = first; i < tags.size(); ++i)
        for (std::size_t j = first; j < i; ++j)
            if (tags[i] == tags[j]) return true;
    return false;
}

// Adds a node with the parents of its definition, read in place while it is at hand.
std::uint32_t AddNode(UpdateSession& u, tag_t tag, const SO_parms* parms, std::uint8_t flags) {
    const std::size_t first = u.parents.size();
    if (parms) {
        Docu::ForEachParent(parms, [&u](tag_t parent) { u.parents.push_back(parent); });
        if (MayRepeat(u.parents, first)) Docu::KeepFirstOfEach(u.parents, first);
    }
    return AppendNode(u, tag, flags, static_cast<std::uint32_t>(first));
}

// Adds the entity occurrences of node i's object that are not nodes yet, each
// with the object as its one parent. Occurrences refer to their prototype, so only
// an object with referrers other than smart objects is looked up.
void AddOccurrenceNodes(UpdateSession& u, std::uint32_t i) {
    const tag_t prototype = u.nodes[i].tag;
    for (tag_t occurrence : g_occurrencesOf(prototype)) {
        if (u.NodeOf(occurrence)) continue;
        const auto first = static_cast<std::uint32_t>(u.parents.size());
        u.parents.push_back(prototype);
        AppendNode(u, occurrence, Node::kOccurrence, first);
    }
}

// Takes in the further dependents that node i's object names beyond its
// referrers (ask_more_dependents): each joins as an object changed with it (after
// it), so that what refers to it follows in turn.
void AddMoreDependents(UpdateSession& u, std::uint32_t i, OM::MethodicObject* changed, OM::ChangedFlags flags) {
    struct Adding {
        UpdateSession* u;
        tag_t changedTag;
    } adding{&u, u.nodes[i].tag};
    changed->ask_more_dependents(
        flags,
        [](OM::MethodicObject* dependent, int reason, void* data) {
            auto* a = static_cast<Adding*>(data);
            const tag_t t = dependent ? OM_ask_object_tag(dependent) : NULL_TAG;
            if (t == NULL_TAG) return false;
            a->u->lastMoreDependents.emplace_back(t, reason);
            if (a->u->NodeOf(t)) return false;
            const auto first = static_cast<std::uint32_t>(a->u->parents.size());
            a->u->parents.push_back(a->changedTag);
            AppendNode(*a->u, t, Node::kChangedSeed, first);
            return false;
        },
        &adding);
}

// Gathers the nodes: the logged objects and, transitively, the smart objects that
// refer to them (and the further dependents objects name), and the entity
// occurrences of those objects with what refers to them in turn. A deferred or delayed object joins too, without being evaluated,
// so that its dependants are known to be out of date while it is held.
void Gather(UpdateSession& u, const Log& work) {
    u.nodes.clear();
    u.parents.clear();
    for (const LogEntry& entry : work.Entries()) {
        const tag_t t = entry.tag;
        OM::Object* object = TAG_ask_pointer_of_tag(t);
        if (!object) continue;  // deleted since it was logged
        SO* so = Docu::SmartObjectOrNull(t);
        const SO_parms* parms = so ? so->GetParms() : nullptr;
        const bool smart = parms != nullptr;
        const bool held = smart && u.state.IsHeld(t);
        // An object without a definition that is logged for update was edited:
        // there is nothing to evaluate, but its dependants must follow.
        const bool toUpdate = entry.Has(LogEntry::kToUpdate);
        const bool changed = entry.Has(LogEntry::kChanged) || (toUpdate && !smart);
        const bool evaluate = toUpdate && smart && !held;
        if (toUpdate && !evaluate && !changed && !held) continue;
        const auto flags = static_cast<std::uint8_t>((evaluate ? Node::kEvaluate : 0) |
                                                     (entry.Has(LogEntry::kInitial) ? Node::kInitial : 0) |
                                                     (changed ? Node::kChangedSeed : 0));
        Node& node = u.nodes[AddNode(u, t, parms, flags)];
        node.deltaBits = static_cast<std::uint8_t>(DeltaBits(entry));
    }
    // Breadth-first over the references: a smart object that refers to a node
    // joins when its notification hook asks for it. Every node is expanded once.
    const OM::ChangedFlags flags(OM::ChangedFlags::kData);
    for (std::size_t i = 0; i < u.nodes.size(); ++i) {
        // The reference index first: most nodes have no dependants, and their
        // objects (long out of the cache in a large update) are not touched again.
        const tag_t changedTag = u.nodes[i].tag;
        if (OM_ask_references_to_tag(changedTag, u.references) == 0) {
            // A plain object (a smart object's definition names its dependents through
            // its references) may still name further dependents.
            if (!u.nodes[i].Has(Node::kEvaluate) && !u.nodes[i].Has(Node::kOccurrence)) {
                OM::Object* plain = TAG_ask_pointer_of_tag(changedTag);
                if (plain && !Docu::ClassKinds::Is(plain, Docu::ClassKinds::kSmart) &&
                    Docu::ClassKinds::Is(plain, Docu::ClassKinds::kMethodic))
                    AddMoreDependents(u, static_cast<std::uint32_t>(i), static_cast<OM::MethodicObject*>(plain), flags);
            }
            continue;
        }
        OM::Object* object = TAG_ask_pointer_of_tag(changedTag);
        bool plainReferrer = false;  // a referrer that may be an occurrence
        if (!Docu::ClassKinds::Is(object, Docu::ClassKinds::kMethodic)) {
            if (g_occurrencesOf) AddOccurrenceNodes(u, static_cast<std::uint32_t>(i));
            continue;
        }
        auto* changed = static_cast<OM::MethodicObject*>(object);
        AddMoreDependents(u, static_cast<std::uint32_t>(i), changed, flags);
        for (const OM_reference_s& reference : u.references) {
            OM::Object* top = OM_ask_top_object(reference.referrer);
            if (!Docu::ClassKinds::Is(top, Docu::ClassKinds::kSmart)) {
                plainReferrer = true;
                continue;
            }
            if (!Docu::ClassKinds::Is(reference.referrer, Docu::ClassKinds::kMethodic)) continue;
            auto* so = static_cast<SO*>(top);
            tag_t t = OM_ask_object_tag(so);
            const SO_parms* parms = u.NodeOf(t) ? nullptr : so->GetParms();
            if (!parms) continue;
            if (u.state.IsHeld(t)) {
                // Held objects are not notified (they would not log themselves);
                // a held dependant joins when the changed object is its parent.
                bool parent = false;
                Docu::ForEachParent(parms, [&parent, changedTag](tag_t p) { parent = parent || p == changedTag; });
                if (parent) AppendNode(u, t, 0, static_cast<std::uint32_t>(u.parents.size()));
                continue;
            }
            bool logged = false;
            so->notify_on_update(static_cast<OM::MethodicObject*>(reference.referrer), reference.attribute, changed,
                                 flags, &logged);
            if (logged) AddNode(u, t, parms, 0);
        }
        if (plainReferrer && g_occurrencesOf) AddOccurrenceNodes(u, static_cast<std::uint32_t>(i));
    }
}

// Orders the nodes parents first (Kahn's algorithm, ties in gathering order).
// Raises the cycle error when some nodes remain.
void Order(UpdateSession& u) {
    const auto n = static_cast<std::uint32_t>(u.nodes.size());
    u.indegree.assign(n, 0);
    u.childStart.assign(n + 1, 0);
    // Count each node's children at childStart[parent + 1] ...
    for (std::uint32_t i = 0; i < n; ++i) {
        const tag_t self = u.nodes[i].tag;
        for (std::uint32_t k = u.nodes[i].firstParent, end = u.ParentEnd(i); k < end; ++k) {
            tag_t p = u.parents[k];
            if (p == self)
                ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_CYCLE, "Smart object %u is its own parent", p);
            if (const Node* parent = u.NodeOf(p)) {
                ++u.indegree[i];
                ++u.childStart[u.nodeOfTag[parent->tag] + 1];
            }
        }
    }
    // ... turn the counts into the end of each list, fill each list from its end,
    // which leaves childStart[i] at the list's start.
    for (std::uint32_t i = 0; i < n; ++i) u.childStart[i + 1] += u.childStart[i];
    u.children.assign(u.childStart[n], 0);
    for (std::uint32_t i = n; i-- > 0;) {
        for (std::uint32_t k = u.ParentEnd(i); k-- > u.nodes[i].firstParent;) {
            if (const Node* parent = u.NodeOf(u.parents[k]))
                u.children[--u.childStart[u.nodeOfTag[parent->tag] + 1]] = i;
        }
    }
    // childStart[p + 1] now holds the start of p's list; shift the starts down.
    for (std::uint32_t i = 0; i < n; ++i) u.childStart[i] = u.childStart[i + 1];
    u.childStart[n] = static_cast<std::uint32_t>(u.children.size());
    u.order.clear();
    for (std::uint32_t i = 0; i < n; ++i)
        if (u.indegree[i] == 0) u.order.push_back(i);
    for (std::size_t head = 0; head < u.order.size(); ++head) {
        std::uint32_t i = u.order[head];
        for (std::uint32_t c = u.childStart[i]; c < u.childStart[i + 1]; ++c)
            if (--u.indegree[u.children[c]] == 0) u.order.push_back(u.children[c]);
    }
    if (u.order.size() != n) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (u.indegree[i] != 0)
                ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_CYCLE,
                            "Smart objects depend on each other in a cycle (object %u is on it)", u.nodes[i].tag);
    }
}

// Whether a parent outside the update blocks evaluation: deleted, or itself out of date.
int OutsideParentBits(tag_t parent) {
    OM::Object* object = TAG_ask_pointer_of_tag(parent);
    if (!object) return SO_PARENT_DELETED;
    if (Docu::ClassKinds::Is(object, Docu::ClassKinds::kEntity) &&
        Docu::HasStatus(static_cast<RM_entity*>(object), RM_STATUS_OUT_OF_DATE) && SO_is_so(parent))
        return SO_PARENT_FAILED;
    return 0;
}

void RecordStatus(tag_t tag, int status) { Session().lastStatus.At(tag) = static_cast<signed char>(status); }

// Runs the definition of one object; a failure is said as a refusal of `call`
// when the call runs the object on its own (an update says it with its order).
SO_update_status_t RunDefinition(SO* so, tag_t tag, SO_update_mode_t mode, const char* call = nullptr) {
    SO_update_status_t status = so->update(mode);
    // What was derived from the object before may be stale now.
    Session().cache.Drop(tag);
    // Replacing its owner's data by an object of another class gives the tag to
    // that object: the status goes to whatever the tag names now.
    if (TAG_ask_pointer_of_tag(tag) != so) so = Docu::SmartObject(tag);
    switch (status) {
    case SO_update_changed:
    case SO_update_unchanged:
        // A new smart object is created condemned (temporary) and becomes a live
        // entity of its part once an update has given it a value.
        if (Docu::HasStatus(so, RM_STATUS_CONDEMNED))
            Docu::ChangeStatus(so, RM_STATUS_ALIVE, RM_STATUS_CONDEMNED | RM_STATUS_OUT_OF_DATE);
        else
            Docu::ChangeStatus(so, 0, RM_STATUS_OUT_OF_DATE);
        break;
    case SO_update_failed:
        Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
        if (call)
            RDEBUG_REFUSAL(call, "smart object %u: its definition (%s) failed", tag,
                           so->GetParms() ? OM_ask_class_name(so->GetParms()->GetClassId()) : "none");
        break;
    default:
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_STATUS, "Unexpected update status %d for smart object %u",
                    static_cast<int>(status), tag);
    }
    RecordStatus(tag, status);
    return status;
}

// Runs the definition of one object within an update under an undo mark of its
// own, so that a definition that raises fails that object alone: what it wrote is
// rolled back, it stays out of date with its old value, the error is said on the
// host log, and the update goes on with the objects that do not read it. An
// exhausted memory manager still stops the whole update.
SO_update_status_t RunDefinitionContained(SO* so, tag_t tag, SO_update_mode_t mode) {
    const OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        SO_update_status_t status = RunDefinition(so, tag, mode);
        OM_discard_undo_mark(mark);
        return status;
    } catch (const Orvo::Error::Exception& e) {
        OM_rollback_to_mark(mark);
        if (e.IsOutOfMemory()) throw;
        Session().cache.Drop(tag);
        SO* failed = Docu::SmartObjectOrNull(tag);
        if (failed) Docu::ChangeStatus(failed, RM_STATUS_OUT_OF_DATE, 0);
        RecordStatus(tag, SO_update_failed);
        RDEBUG_REFUSAL("UPDATE_do_update", "smart object %u: its definition raised %d: %s", tag, e.Code(),
                       e.Text().c_str());
        return SO_update_failed;
    }
}

void Evaluate(UpdateSession& u) {
    UPDATE_statistics_s& stats = u.stats;
    u.parentStatusValid = true;
    for (std::uint32_t i : u.order) {
        // Nodes are not added while evaluating, so the reference stays valid.
        Node& node = u.nodes[i];
        // An earlier evaluation may have deleted the object or given its tag to another.
        SO* so = Docu::SmartObjectOrNull(node.tag);
        SO_parms* parms = so ? so->GetParms() : nullptr;
        if (!parms) {
            // A changed object that is not evaluated here.
            node.status = static_cast<std::int8_t>(node.Has(Node::kChangedSeed) ? SO_update_changed : -1);
            if (node.Has(Node::kOccurrence)) {
                // An occurrence shows its prototype: it changed if the prototype
                // did, and is stale while the prototype is.
                const Node* prototype = u.NodeOf(u.parents[node.firstParent]);
                if (prototype && (prototype->status == SO_update_changed || prototype->Has(Node::kChangedSeed)))
                    node.status = SO_update_changed;
                if (prototype && prototype->Has(Node::kFailedOrStale)) node.flags |= Node::kFailedOrStale;
            }
            continue;
        }
        if (u.state.IsHeld(node.tag)) {
            // Deferred or delayed: not evaluated, and out of date with every
            // dependant until it updates.
            Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
            node.flags |= Node::kFailedOrStale;
            RDEBUG_REFUSAL("UPDATE_do_update", "smart object %u not evaluated: %s", node.tag,
                           u.state.IsDeferred(node.tag) ? "deferred" : "delayed");
            continue;
        }
        int ps = 0;
        bool parentFailedHere = false;
        tag_t blocking = NULL_TAG;  // the first parent that failed or is gone
        for (std::uint32_t k = node.firstParent, end = u.ParentEnd(i); k < end; ++k) {
            tag_t p = u.parents[k];
            if (const Node* parent = u.NodeOf(p)) {
                if (parent->status == SO_update_changed || parent->Has(Node::kChangedSeed))
                    ps |= SO_PARENT_CHANGED | parent->deltaBits;
                if (parent->Has(Node::kFailedOrStale)) {
                    ps |= SO_PARENT_FAILED;
                    parentFailedHere = true;
                    if (blocking == NULL_TAG) blocking = p;
                }
            } else if (int bits = OutsideParentBits(p)) {
                ps |= bits;
                if (blocking == NULL_TAG) blocking = p;
            }
        }
        node.parentStatus = static_cast<std::uint8_t>(ps);
        if (node.Has(Node::kChangedSeed) && !node.Has(Node::kEvaluate) && !(ps & SO_PARENT_CHANGED)) {
            // Changed outside the update: its dependants follow, it is not re-run
            // unless one of its own parents changed too.
            node.status = SO_update_changed;
            continue;
        }
        bool outOfDate = Docu::HasStatus(so, RM_STATUS_OUT_OF_DATE);
        bool wanted = node.Has(Node::kEvaluate) || (ps & SO_PARENT_CHANGED) || outOfDate || parentFailedHere;
        if (!wanted) continue;
        if (ps & (SO_PARENT_FAILED | SO_PARENT_DELETED)) {
            // A dependant of a failed or deleted object stays out of date.
            Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
            node.flags |= Node::kFailedOrStale;
            ++stats.skipped;
            RDEBUG_REFUSAL("UPDATE_do_update", "smart object %u not evaluated: parent %u %s", node.tag, blocking,
                           TAG_ask_pointer_of_tag(blocking) ? "failed or is out of date" : "deleted");
            continue;
        }
        SO_update_mode_t mode = node.Has(Node::kInitial) ? SO_update_mode_initial : SO_update_mode_normal;
        if (mode == SO_update_mode_normal && parms->ask_prune_update(mode)) {
            // Its definition lets an update after a change pass it by: it keeps
            // its value, and its dependants see it unchanged. A first evaluation
            // always runs.
            RDEBUG_REFUSAL("UPDATE_do_update", "smart object %u not evaluated: its definition (%s) prunes the update",
                           node.tag, OM_ask_class_name(parms->GetClassId()));
            continue;
        }
        int permission = so->can_update();
        if (permission != 0) {
            Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
            node.flags |= Node::kFailedOrStale;
            ++stats.skipped;
            RDEBUG_REFUSAL("UPDATE_do_update", "smart object %u not evaluated: its permission refused (%d)", node.tag,
                           permission);
            if (permission == 4)  // parents still loading: try again next time
                Docu::LogForUpdate(node.tag, node.Has(Node::kInitial));
            continue;
        }
        ++stats.evaluated;
        u.lastOrder.push_back(node.tag);
        SO_update_status_t status = RunDefinitionContained(so, node.tag, mode);
        node.status = static_cast<std::int8_t>(status);
        if (status == SO_update_changed)
            ++stats.changed;
        else if (status == SO_update_unchanged)
            ++stats.unchanged;
        else {
            ++stats.failed;
            node.flags |= Node::kFailedOrStale;
            // The evaluation may have given the tag to another object.
            RDEBUG_REFUSAL("UPDATE_do_update", "smart object %u: its definition (%s) failed", node.tag,
                           OM_ask_class_name(Docu::SmartObject(node.tag)->GetParms()->GetClassId()));
        }
    }
}

// Carries out the logged deletions, and those logged meanwhile by destroy hooks,
// and empties the list. Smart objects that read them are marked by their
// definitions' deletion hook.
void CarryOutDeletions(UpdateSession& u) {
    const std::vector<tag_t>& deletions = u.state.Deletions().Tags();
    for (std::size_t i = 0; i < deletions.size(); ++i) {
        OM::Object* object = TAG_ask_pointer_of_tag(deletions[i]);
        if (!object) continue;
        u.cache.Drop(deletions[i]);
        OM_delete_object(object);
        ++u.stats.deleted;
    }
    u.state.ClearDeletions();
}

Orvo::OM::Object* ObjectOfTag(tag_t tag) { return Docu::LiveObject(tag); }

}  // namespace

namespace Orvo::Docu {

void NoteGraphChanged() {
    // The graph is rebuilt from the definitions on every update; nothing is cached.
}

void LogForUpdate(tag_t tag, bool initial) {
    // A plain object logged for update was edited.
    Session().cache.Drop(tag);
    Session().state.Write(tag).flags |= static_cast<std::uint8_t>(LogEntry::kToUpdate |
                                                                  (initial ? LogEntry::kInitial : 0));
}

SO_update_status_t EvaluateNow(tag_t tag, bool initial, const char* call) {
    SO* so = SmartObject(tag);
    // The rules of a full update hold here too: a parent that is deleted or itself
    // out of date, or a refused permission, leaves the object out of date. A
    // parent that failed or is not yet loaded has the object tried again at the
    // next update.
    UpdateSession& u = Session();
    int parentBits = 0;
    tag_t blocking = NULL_TAG;  // the first parent that failed or is gone
    ParentsOf(so, u.nowParents);
    for (tag_t parent : u.nowParents)
        if (int bits = OutsideParentBits(parent)) {
            parentBits |= bits;
            if (blocking == NULL_TAG) blocking = parent;
        }
    int permission = parentBits ? 0 : so->can_update();
    if (parentBits || permission != 0) {
        ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
        if ((parentBits & SO_PARENT_FAILED) || permission == 4) LogForUpdate(tag, initial);
        if (parentBits)
            return RDEBUG_REFUSE(SO_update_failed, call, "smart object %u not evaluated: parent %u %s", tag, blocking,
                                 parentBits & SO_PARENT_DELETED ? "deleted" : "out of date");
        return RDEBUG_REFUSE(SO_update_failed, call, "smart object %u not evaluated: its permission refused (%d)", tag,
                             permission);
    }
    if (u.inUpdate) return RunDefinition(so, tag, initial ? SO_update_mode_initial : SO_update_mode_normal, call);
    OM_undo_mark_t mark = OM_set_undo_mark();
    u.inUpdate = true;
    try {
        SO_update_status_t status = RunDefinition(so, tag, initial ? SO_update_mode_initial : SO_update_mode_normal,
                                                  call);
        // Dependants of an object evaluated on its own follow at the next update.
        if (status == SO_update_changed &&
            (OM_count_referencing_top_objects(TAG_ask_pointer_of_tag(tag), SO::ThisClassId) > 0 ||
             (g_occurrencesOf && !g_occurrencesOf(tag).empty())))
            u.state.Write(tag).flags |= LogEntry::kChanged;
        CarryOutDeletions(u);
        u.cache.Clear();
        u.inUpdate = false;
        OM_discard_undo_mark(mark);
        u.TrimScratch();
        return status;
    } catch (...) {
        u.cache.Clear();
        u.inUpdate = false;
        OM_rollback_to_mark(mark);
        u.TrimScratch();
        throw;
    }
}

}  // namespace Orvo::Docu

// ---- The log ----------------------------------------------------------------------------

void UPDATE_log_entity_to_update(tag_t tag) {
    (void)ObjectOfTag(tag);
    Docu::LogForUpdate(tag, false);
}

void UPDATE_log_object_to_update(OM::Object* object) { UPDATE_log_entity_to_update(OM_ask_object_tag(object)); }

void UPDATE_set_occurrences_fn(UPDATE_occurrences_fn_t fn) { g_occurrencesOf = fn; }

void UPDATE_log_entity_changed(tag_t tag) {
    (void)ObjectOfTag(tag);
    Session().cache.Drop(tag);
    Session().state.Write(tag).flags |= LogEntry::kChanged;
}

void UPDATE_log_object_changed(OM::Object* object) { UPDATE_log_entity_changed(OM_ask_object_tag(object)); }

void UPDATE_log_entity_to_delete(tag_t tag) {
    OM::Object* object = ObjectOfTag(tag);
    Docu::UndoableLog& state = Session().state;
    if (state.Deletions().Has(tag)) return;
    // The object may keep itself out of the log.
    if (OM::IsSubClass(object->GetClassId(), OM::MethodicObject::ThisClassId) &&
        !static_cast<OM::MethodicObject*>(object)->on_logged_to_delete()) {
        RDEBUG_REFUSAL("UPDATE_log_entity_to_delete", "object %u keeps itself out of the deletion log", tag);
        return;
    }
    state.AddDeletion(tag);
}

void UPDATE_log_object_to_delete(OM::Object* object) { UPDATE_log_entity_to_delete(OM_ask_object_tag(object)); }

void UPDATE_log_object_to_be_deleted(OM::Object* object) { UPDATE_log_entity_to_delete(OM_ask_object_tag(object)); }

void UPDATE_unlog_entity_from_delete(tag_t tag) { Session().state.RemoveDeletion(tag); }

bool UPDATE_is_entity_logged(tag_t tag) {
    return AnyEntry(tag, [](const LogEntry& entry) { return entry.Has(LogEntry::kToUpdate | LogEntry::kChanged); });
}

bool UPDATE_is_object_logged(const OM::Object* object) {
    return object && UPDATE_is_entity_logged(OM_ask_object_tag(object));
}

bool UPDATE_is_entity_logged_to_delete(tag_t tag) { return Session().state.Deletions().Has(tag); }

bool UPDATE_is_object_logged_to_delete(const OM::Object* object) {
    return object && UPDATE_is_entity_logged_to_delete(OM_ask_object_tag(object));
}

// The entry of a tag for application data: made as "changed" when it is not
// logged for update.
static LogEntry& AppDataEntry(tag_t tag) {
    (void)ObjectOfTag(tag);
    Session().cache.Drop(tag);
    LogEntry& entry = Session().state.Write(tag);
    if (!entry.Has(LogEntry::kToUpdate)) entry.flags |= LogEntry::kChanged;
    return entry;
}

void UPDATE_log_entity_ptr_app_data(tag_t tag, const void* datum) {
    std::vector<const void*>& pointers = AppDataEntry(tag).Data().pointers;
    if (std::find(pointers.begin(), pointers.end(), datum) == pointers.end()) pointers.push_back(datum);
}

void UPDATE_log_ptr_app_data(OM::Object* object, const void* datum) {
    UPDATE_log_entity_ptr_app_data(OM_ask_object_tag(object), datum);
}

bool UPDATE_ask_entity_ptr_app_data(tag_t tag, const void* datum) {
    return AnyEntry(tag, [datum](const LogEntry& entry) {
        return entry.data &&
               std::find(entry.data->pointers.begin(), entry.data->pointers.end(), datum) != entry.data->pointers.end();
    });
}

int UPDATE_ask_entity_app_data_count(tag_t tag) {
    int count = 0;
    AnyEntry(tag, [&count](const LogEntry& entry) {
        if (!entry.data) return false;
        count = static_cast<int>(entry.data->pointers.size() + entry.data->ints.size());
        return true;
    });
    return count;
}

void UPDATE_log_entity_int_app_data(tag_t tag, int key, int value) {
    std::vector<std::pair<int, int>>& ints = AppDataEntry(tag).Data().ints;
    for (auto& [k, v] : ints)
        if (k == key) {
            v = value;
            return;
        }
    ints.emplace_back(key, value);
}

bool UPDATE_ask_app_data(tag_t tag, int key, int* value) {
    return AnyEntry(tag, [key, value](const LogEntry& entry) {
        if (!entry.data) return false;
        for (const auto& [k, v] : entry.data->ints)
            if (k == key) {
                if (value) *value = v;
                return true;
            }
        return false;
    });
}

// ---- Running updates ---------------------------------------------------------------------

int UPDATE_do_update() {
    Docu::EnsureErrorTexts();
    UpdateSession& u = Session();
    if (u.inUpdate)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_BUSY, "An update cannot be started from inside an update");
    u.stats = UPDATE_statistics_s{};
    // The last order is the last update's until this one starts; a long one's
    // room is not kept for it.
    Memory::ClearKeepingWithin(u.lastOrder, kScratchKept);
    u.lastMoreDependents.clear();
    if (u.state.Current().Empty() && u.state.Deletions().Tags().empty()) return 0;
    // The log is taken under the update's own undo mark, so that rolling the mark
    // back (an exception inside the update, or an outer mark later) brings it back.
    OM_undo_mark_t mark = OM_set_undo_mark();
    u.inUpdate = true;
    try {
        // What is logged while the update runs waits for the next one, except
        // deletions, which are carried out at its end.
        const Log& work = u.state.Take();
        u.runningLog = &work;
        Gather(u, work);
        Order(u);
        Evaluate(u);
        u.parentStatusValid = false;
        CarryOutDeletions(u);
        u.cache.Clear();
        u.runningLog = nullptr;
        u.state.EndTake(work);
        u.inUpdate = false;
        OM_discard_undo_mark(mark);
        Docu::ClearUpdateProtection();
        u.TrimScratch();
    } catch (...) {
        u.cache.Clear();
        u.parentStatusValid = false;
        u.runningLog = nullptr;
        u.inUpdate = false;
        OM_rollback_to_mark(mark);
        Docu::ClearUpdateProtection();
        u.TrimScratch();
        throw;
    }
    return u.stats.failed;
}

bool UPDATE_is_update_in_progress() { return Session().inUpdate; }

void UpdateSortObjectsInUpdateOrder(int count, tag_t* objects) {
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
        if (!Docu::SmartObjectOrNull(objects[i])) continue;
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
            if (!taken[i] && waits[i] == 0) next = i;
        if (next == n)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_CYCLE, "Objects to sort depend on each other in a cycle");
        taken[next] = true;
        sorted.push_back(objects[next]);
        for (std::size_t f : followers[next]) --waits[f];
    }
    std::copy(sorted.begin(), sorted.end(), objects);
}

void UPDATE_do_delete_no_update() {
    UpdateSession& u = Session();
    if (u.inUpdate)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_UPDATE_BUSY, "Deletions cannot be run from inside an update");
    OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        CarryOutDeletions(u);
        OM_discard_undo_mark(mark);
    } catch (...) {
        OM_rollback_to_mark(mark);
        throw;
    }
}

void UPDATE_do_delete_if_no_update() {
    if (!Session().inUpdate) UPDATE_do_delete_no_update();
}

void UPDATE_delete_objects_immediately(int count, OM::Object* const* objects) {
    std::vector<tag_t> doomed;
    for (int i = 0; i < count; ++i)
        if (objects && objects[i]) doomed.push_back(OM_ask_object_tag(objects[i]));
    for (tag_t t : doomed) UPDATE_unlog_entity_from_delete(t);
    for (tag_t t : doomed)
        if (OM::Object* object = TAG_ask_pointer_of_tag(t)) {
            Session().cache.Drop(t);
            OM_delete_object(object);
            ++Session().stats.deleted;
        }
}

void UPDATE_clear_log() { Session().state.Clear(); }

UPDATE_statistics_s UPDATE_ask_last_statistics() { return Session().stats; }

// ---- Data shared within the running update -------------------------------------------------

std::shared_ptr<void> UPDATE_ask_cached_data(tag_t tag, UPDATE_cache_kind_t kind) {
    UpdateSession& u = Session();
    return u.inUpdate ? u.cache.Find(tag, kind) : nullptr;
}

bool UPDATE_cache_data(tag_t tag, UPDATE_cache_kind_t kind, std::shared_ptr<void> data) {
    UpdateSession& u = Session();
    if (!u.inUpdate) return false;
    u.cache.Keep(tag, kind, std::move(data));
    return true;
}

void UPDATE_drop_cached_data(tag_t tag) { Session().cache.Drop(tag); }

const std::vector<tag_t>& UPDATE_ask_last_order() { return Session().lastOrder; }
const std::vector<std::pair<tag_t, int>>& UPDATE_ask_last_more_dependents() { return Session().lastMoreDependents; }

// ---- Parent status -------------------------------------------------------------------------

int SO_ask_parent_status(tag_t tag) {
    UpdateSession& u = Session();
    const Node* node = u.parentStatusValid ? u.NodeOf(tag) : nullptr;
    return node ? node->parentStatus : 0;
}

int SO_ask_parent_status_recursively(tag_t tag) {
    int status = SO_ask_parent_status(tag);
    if (!Session().parentStatusValid) return status;
    for (tag_t ancestor : SO_ask_parents(tag, 22)) status |= SO_ask_parent_status(ancestor);
    return status;
}

int SO_ask_last_update_status(tag_t tag) { return Session().lastStatus[tag]; }

// ---- Delayed and deferred update -------------------------------------------------------------

void DUC_set_delayed_update(bool on) {
    UpdateSession& u = Session();
    bool was = u.delayedMode;
    u.delayedMode = on;
    if (was && !on) DUC_update_delayed_objects();
}

bool DUC_ask_delayed_update() { return Session().delayedMode; }

int DUC_should_be_delayed(tag_t tag) {
    UpdateSession& u = Session();
    if (!u.delayedMode || u.state.IsDeferred(tag)) return 0;
    // A definition that may not wait is updated at once.
    const SO* so = Docu::SmartObjectOrNull(tag);
    SO_parms* parms = so ? so->GetParms() : nullptr;
    return parms && parms->is_delayable() == 0 ? 0 : 1;
}

void DUC_delay_object_update(tag_t tag) {
    // A smart object is marked out of date; another updatable object (an
    // assembly context) is only kept for the end of the delay.
    if (SO* so = Docu::SmartObjectOrNull(tag))
        Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
    else if (!TAG_ask_pointer_of_tag(tag))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u does not name a live object", tag);
    Session().state.Delay(tag);
}

bool DUC_is_object_delayed(tag_t tag) { return Session().state.IsDelayed(tag); }

const void* DUC_ask_undelay_reason() {
    static const char reason = 0;
    return &reason;
}

bool DUC_are_geometry_and_expressions_delayed(int /*kind*/, tag_t part) {
    (void)Docu::Part(part);
    return Session().delayedMode;
}

int DUC_update_delayed_objects() {
    for (tag_t t : Session().state.EndDelays())
        if (TAG_ask_pointer_of_tag(t)) {
            Docu::LogForUpdate(t, false);
            UPDATE_log_entity_ptr_app_data(t, DUC_ask_undelay_reason());
        }
    return UPDATE_do_update();
}

void DUC_defer_object(tag_t tag) {
    SO* so = Docu::SmartObject(tag);
    Docu::ChangeStatus(so, RM_STATUS_OUT_OF_DATE, 0);
    Session().state.Defer(tag);
}

void DUC_undefer_object(tag_t tag) {
    UpdateSession& u = Session();
    if (!u.state.IsDeferred(tag)) return;
    SO* so = Docu::SmartObjectOrNull(tag);
    if (so && !so->can_undefer()) {
        RDEBUG_REFUSAL("DUC_undefer_object", "smart object %u refuses to be undeferred", tag);
        return;
    }
    u.state.Undefer(tag);
    if (so) Docu::LogForUpdate(tag, false);
}

bool DUC_is_object_deferred(tag_t tag) { return Session().state.IsDeferred(tag); }

void UPDATE_defer_entity(tag_t tag) {
    if (Docu::SmartObjectOrNull(tag)) return DUC_defer_object(tag);
    if (!TAG_ask_pointer_of_tag(tag))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_TAG, "Tag %u does not name a live object", tag);
    Session().state.Defer(tag);
}

bool DUC_is_object_out_of_date(tag_t tag) {
    RM_entity* entity = Docu::EntityOrNull(tag);
    return entity && Docu::HasStatus(entity, RM_STATUS_OUT_OF_DATE);
}

std::vector<tag_t> DUC_ask_out_of_date_objects(tag_t part) {
    std::vector<tag_t> result;
    OM_rog_t group = OM_ask_root_object_group(Docu::Part(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (SO_is_so(t) && DUC_is_object_out_of_date(t)) result.push_back(t);
    return result;
}
