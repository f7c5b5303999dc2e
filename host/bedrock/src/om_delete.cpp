// Deletion of objects: what goes with an object (its owned sub-objects and the
// referents it deletes with itself), the referrers' say in it, the owner's cell
// that held it, and its record for undo.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "om_internal.h"

using namespace Orvo::OM;

namespace {

// The object, its owned sub-objects and the referents it deletes with itself, depth
// first in attribute order. The walk keeps its own stack, since chains of owned
// sub-objects can be as long as a part is large: each open object has a frame
// over its outgoing steps, which lie on one shared stack of steps.
void Collect(Object* object, std::vector<Object*>& out, std::unordered_set<Object*>& seen) {
    struct Step {
        Object* from;
        const AttrDesc* attribute;  // null: an owned sub-object
        Object* sub;
        tag_t referent;
    };
    struct Frame {
        std::size_t begin, next, end;
    };
    std::vector<Step> steps;
    std::vector<Frame> frames;
    TopObjects tops;  // of the referring objects, asked for every reference
    Registry& r = R();
    auto visit = [&](Object* o) {
        if (!seen.insert(o).second) return;
        out.push_back(o);
        const std::size_t begin = steps.size();
        const ClassDesc& c = Cls(o->GetClassId());
        if (c.optHolderSlot != 0xFFFFFFFFu) {
            Object* holder = *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) +
                                                         r.attrs[c.optHolderSlot].offset);
            if (holder) steps.push_back(Step{o, nullptr, holder, NULL_TAG});
        }
        if (c.hasSubObjects || c.hasReferences) {
            ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
                auto [data, n] = Elements(d, cell);
                if (d.type == kTypeSubObject) {
                    for (std::uint32_t i = 0; i < n; ++i) {
                        Object* sub = reinterpret_cast<Object**>(data)[i];
                        if (OwnedBy(sub, o)) steps.push_back(Step{o, nullptr, sub, NULL_TAG});
                    }
                } else if (d.IsReference()) {
                    for (std::uint32_t i = 0; i < n; ++i)
                        steps.push_back(Step{o, &d, nullptr, reinterpret_cast<tag_t*>(data)[i]});
                }
            });
        }
        frames.push_back(Frame{begin, begin, steps.size()});
    };
    visit(object);
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.next == f.end) {
            steps.resize(f.begin);
            frames.pop_back();
            continue;
        }
        const Step step = steps[f.next++];
        if (!step.attribute) {
            visit(step.sub);
        } else if (Object* t = TAG_ask_pointer_of_tag(step.referent)) {
            if (!seen.count(t) && TraverseOnDelete(step.from, *step.attribute, t, tops)) visit(t);
        }
    }
}

}  // namespace

namespace Orvo::OM {
// Clears the cell of the owner that holds `o` (optionally logging the owner).
void DetachFromOwner(Object* o, bool log) {
    Object* owner = OA::Owner(o);
    if (!owner || (OA::Flags(owner) & kOmFlagDeleted)) return;
    const ClassDesc& c = Cls(owner->GetClassId());
    if (c.optHolderSlot != 0xFFFFFFFFu) {
        auto** holder = reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(owner) +
                                                   R().attrs[c.optHolderSlot].offset);
        if (*holder == o) {
            *holder = nullptr;
            return;
        }
    }
    bool done = false;
    ForEachCell(owner, [&](const AttrDesc& d, unsigned char* cell) {
        if (done || d.type != kTypeSubObject) return;
        auto [data, n] = Elements(d, cell);
        for (std::uint32_t i = 0; i < n; ++i) {
            Object** e = reinterpret_cast<Object**>(data) + i;
            if (*e == o) {
                if (log) LogWrite(owner);  // the snapshot copies values; the cell stays where it is
                *e = nullptr;
                done = true;
                return;
            }
        }
    });
}
}  // namespace Orvo::OM

void OM_delete_object(Object* object) {
    NoteChange();
    if (!object) return;
    if (OA::Flags(object) & kOmFlagDeleted) ThrowDeletedObject(object);
    std::vector<Object*> doomed;
    std::unordered_set<Object*> seen;
    const ClassDesc& c = Cls(object->GetClassId());
    if (c.hasSubObjects || c.hasReferences) {
        Collect(object, doomed, seen);
    } else {
        doomed.push_back(object);  // nothing goes with it
    }
    CheckDeletionAllowed(doomed, seen);
    std::vector<tag_t> tags(doomed.size());
    for (std::size_t i = 0; i < doomed.size(); ++i) tags[i] = OA::Tag(doomed[i]);
    Registry& r = R();
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        // a hook may itself delete objects of the list
        if (r.tags[tags[i]] != doomed[i]) continue;
        if (IsSubClass(doomed[i]->GetClassId(), MethodicObjectClassId))
            static_cast<MethodicObject*>(doomed[i])->cascade_destroy();
    }
    if (r.tags[tags[0]] != object) return;
    std::size_t alive = 0;
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        if (r.tags[tags[i]] == doomed[i]) doomed[alive++] = doomed[i];
    }
    doomed.resize(alive);
    std::vector<Object*> alsoDelete = TellReferrersOfDeletion(doomed, seen);
    Object* owner = OA::Owner(object);
    if (owner && !(OA::Flags(owner) & kOmFlagDeleted) &&
        std::find(doomed.begin(), doomed.end(), owner) == doomed.end()) {
        LogWrite(owner);
        DetachFromOwner(object, false);
    }
    bool keep = LoggingActive();
    for (Object* o : doomed) {
        UnregisterReferences(o);
        const tag_t next = NextInGroup(o);
        if (OA::Group(o)) GroupUnlink(o);
        r.tags[OA::Tag(o)] = nullptr;
        --r.liveObjects;
        if (keep) {
            OA::Flags(o) |= kOmFlagDeleted;
            LogForDrop(UndoEntry::kDeleted, o, nullptr, next);
        }
    }
    if (!keep) {
        if (r.deferredFrees)
            r.deferredFrees->insert(r.deferredFrees->end(), doomed.begin(), doomed.end());
        else
            for (Object* o : doomed) DestroyFinal(o);
    }
    for (Object* o : alsoDelete) {
        if (r.tags[OA::Tag(o)] == o) OM_delete_object(o);
    }
}

void OM_delete_object_of_tag(tag_t tag) {
    Object* o = TAG_ask_pointer_of_tag(tag);
    if (!o) ThrowDeletedTagError(tag, "Orvo::OM::Object");
    OM_delete_object(o);
}
