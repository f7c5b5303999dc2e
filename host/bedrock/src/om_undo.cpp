// Undo marks: snapshots of objects taken at their first write in a mark, and the
// rollback that restores them, deletes objects created since and revives objects
// deleted since.
#include <cstdlib>

#include "bedrock/error.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

// Snapshot cells are packed one after another, each starting on an 8-byte
// boundary so that variable arrays, pointers and doubles in them stay aligned.
std::size_t CellStride(const AttrDesc& d) { return (d.inlineSize + 7u) & ~std::size_t(7); }

// Attribute values of one object as they were at its first write in a mark. The
// cells own deep copies of variable arrays and strings.
struct Snapshot {
    Object* owner;
    std::uint32_t group;
    Object* holder;                       // the optional-value holder
    std::vector<unsigned char> cells;     // non-optional cells, in class slot order
    std::vector<OptEntry> optional;       // deep copies of the present optional values
};

void FreeSnapshot(Snapshot* s, int classId) {
    Registry& r = R();
    const ClassDesc& c = Cls(classId);
    if (c.hasOutOfLine) {
        std::size_t at = 0;
        for (std::uint32_t slot : c.allSlots) {
            const AttrDesc& d = r.attrs[slot];
            if (d.optional || d.optHolder) continue;
            FreeCellOutOfLine(d, s->cells.data() + at);
            at += CellStride(d);
        }
    }
    for (OptEntry& e : s->optional) {
        FreeCellOutOfLine(r.attrs[e.slot], e.buffer);
        std::free(e.buffer);
    }
    delete s;
}

Object** HolderField(Object* o) {
    const ClassDesc& c = Cls(o->GetClassId());
    if (c.optHolderSlot == 0xFFFFFFFFu) return nullptr;
    return reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) + R().attrs[c.optHolderSlot].offset);
}

void Restore(Object* o, Snapshot* s) {
    Registry& r = R();
    const ClassDesc& c = Cls(o->GetClassId());
    UnregisterReferences(o);
    ForgetSetIndex(r, o);
    std::size_t at = 0;
    for (std::uint32_t slot : c.allSlots) {
        const AttrDesc& d = r.attrs[slot];
        if (d.optional || d.optHolder) continue;
        unsigned char* cell = reinterpret_cast<unsigned char*>(o) + d.offset;
        FreeCellOutOfLine(d, cell);
        std::memcpy(cell, s->cells.data() + at, d.inlineSize);  // the object takes over the copies
        at += CellStride(d);
    }
    if (Object** holder = HolderField(o)) {
        *holder = s->holder;
        if (OptList* list = OptListOf(o, false)) {
            for (OptEntry& e : *list) {
                FreeCellOutOfLine(r.attrs[e.slot], e.buffer);
                std::free(e.buffer);
            }
            list->clear();
        }
        if (!s->optional.empty()) {
            OptList* list = OptListOf(o, true);
            list->insert(list->end(), s->optional.begin(), s->optional.end());
        }
    }
    OA::Owner(o) = s->owner;
    if (OA::Group(o) != s->group) {
        if (OA::Group(o)) GroupUnlink(o);
        OA::Group(o) = 0;
        if (s->group && !s->owner) GroupLink(s->group, o);
    }
    RegisterReferences(o);
    OA::Flags(o) &= ~kOmFlagLogged;
    delete s;  // cells now belong to the object
}

void Revive(Object* o) {
    Registry& r = R();
    OA::Flags(o) &= ~(kOmFlagDeleted | kOmFlagLogged);
    r.tags[OA::Tag(o)] = o;
    ++r.liveObjects;
    RegisterReferences(o);
    if (OA::Group(o) && !OA::Owner(o)) GroupLink(OA::Group(o), o);
}

std::size_t MarkIndex(OM_undo_mark_t mark) {
    Registry& r = R();
    for (std::size_t i = 0; i < r.markIds.size(); ++i) {
        if (r.markIds[i] == mark) return i;
    }
    Raise(kUndoMarkError, "Undo mark %u is not set", mark);
}

}  // namespace

namespace Orvo::OM {

void OM__log(Object* object) {
    if (!object || !LoggingActive() || (OA::Flags(object) & (kOmFlagLogged | kOmFlagLoading))) return;
    if (OA::Flags(object) & kOmFlagDeleted) ThrowDeletedTagError(OA::Tag(object), OM_ask_class_name(object->GetClassId()));
    Registry& r = R();
    const ClassDesc& c = Cls(object->GetClassId());
    auto* s = new Snapshot();
    s->owner = OA::Owner(object);
    s->group = OA::Group(object);
    Object** holder = HolderField(object);
    s->holder = holder ? *holder : nullptr;
    std::size_t bytes = 0;
    for (std::uint32_t slot : c.allSlots) {
        const AttrDesc& d = r.attrs[slot];
        if (!d.optional && !d.optHolder) bytes += CellStride(d);
    }
    s->cells.resize(bytes);
    std::size_t at = 0;
    for (std::uint32_t slot : c.allSlots) {
        const AttrDesc& d = r.attrs[slot];
        if (d.optional || d.optHolder) continue;
        CopyCellDeep(d, s->cells.data() + at, reinterpret_cast<unsigned char*>(object) + d.offset);
        at += CellStride(d);
    }
    if (holder && *holder) {
        if (OptList* list = OptListOf(object, false)) {
            for (const OptEntry& e : *list) {
                const AttrDesc& d = r.attrs[e.slot];
                auto* buffer = static_cast<unsigned char*>(std::malloc(d.inlineSize ? d.inlineSize : 1));
                if (!buffer) throw Orvo::Error::OutOfMemory(d.inlineSize);
                CopyCellDeep(d, buffer, e.buffer);
                s->optional.push_back(OptEntry{e.slot, buffer});
            }
        }
    }
    r.marks.back().push_back(UndoEntry{UndoEntry::kChanged, object, s});
    OA::Flags(object) |= kOmFlagLogged;
}

// Removes an object created since the mark: it leaves its owner, group and the
// reference index, and its memory is released.
void DestroyCreated(Object* o) {
    Registry& r = R();
    if (!(OA::Flags(o) & kOmFlagDeleted)) {
        UnregisterReferences(o);
        if (OA::Group(o) && !OA::Owner(o)) GroupUnlink(o);
        DetachFromOwner(o, false);
        r.tags[OA::Tag(o)] = nullptr;
        --r.liveObjects;
    }
    DestroyFinal(o);
}

}  // namespace Orvo::OM

OM_undo_mark_t OM_set_undo_mark() {
    Registry& r = R();
    if (!r.marks.empty()) {
        // objects logged in the enclosing mark must be logged again in the new one
        for (const UndoEntry& e : r.marks.back()) {
            if (e.kind == UndoEntry::kCreated || e.kind == UndoEntry::kChanged) OA::Flags(e.object) &= ~kOmFlagLogged;
        }
    }
    r.marks.emplace_back();
    r.markIds.push_back(r.nextMarkId++);
    return r.markIds.back();
}

void OM_rollback_to_mark(OM_undo_mark_t mark) {
    Registry& r = R();
    std::size_t index = MarkIndex(mark);
    bool saved = r.suspendLogging;
    r.suspendLogging = true;
    for (std::size_t m = r.marks.size(); m-- > index;) {
        std::vector<UndoEntry>& log = r.marks[m];
        for (std::size_t i = log.size(); i-- > 0;) {
            UndoEntry& e = log[i];
            switch (e.kind) {
                case UndoEntry::kCreated: DestroyCreated(e.object); break;
                case UndoEntry::kChanged: Restore(e.object, static_cast<Snapshot*>(e.snapshot)); break;
                case UndoEntry::kDeleted: Revive(e.object); break;
                case UndoEntry::kGroupCreated: {
                    // its members left it above; an empty group goes and frees its name
                    Group& g = r.groups[reinterpret_cast<std::uintptr_t>(e.snapshot)];
                    if (g.size == 0) {
                        g.alive = false;
                        g.name.clear();
                    }
                    break;
                }
            }
        }
    }
    r.marks.resize(index);
    r.markIds.resize(index);
    r.suspendLogging = saved;
}

void OM_discard_undo_mark(OM_undo_mark_t mark) {
    Registry& r = R();
    std::size_t index = MarkIndex(mark);
    if (index > 0) {
        std::vector<UndoEntry>& into = r.marks[index - 1];
        for (std::size_t m = index; m < r.marks.size(); ++m) into.insert(into.end(), r.marks[m].begin(), r.marks[m].end());
    } else {
        // nothing to roll back to any more: the record is dropped
        std::vector<Object*> dead;
        for (auto& log : r.marks) {
            for (UndoEntry& e : log) {
                if (e.kind == UndoEntry::kChanged) {
                    FreeSnapshot(static_cast<Snapshot*>(e.snapshot), e.object->GetClassId());
                    OA::Flags(e.object) &= ~kOmFlagLogged;
                } else if (e.kind == UndoEntry::kCreated) {
                    OA::Flags(e.object) &= ~kOmFlagLogged;
                } else if (e.kind == UndoEntry::kDeleted) {
                    dead.push_back(e.object);
                }
            }
        }
        for (Object* o : dead) DestroyFinal(o);
    }
    r.marks.resize(index);
    r.markIds.resize(index);
}

OM_undo_mark_t OM_ask_current_undo_mark() {
    Registry& r = R();
    return r.markIds.empty() ? 0 : r.markIds.back();
}

int OM_ask_undo_mark_count() { return static_cast<int>(R().marks.size()); }
