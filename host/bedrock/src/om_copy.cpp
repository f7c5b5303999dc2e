// Copies of objects and attribute values, written through the typed access
// functions so that undo logging and the reference index see every write.
#include "bedrock/om_copy.h"

#include <vector>

#include "bedrock/error.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

const AttrDesc& Describe(const Object* from, const AttributeId& a) {
    Registry& r = R();
    if (!from || a.classId == 0 || a.slot >= r.attrs.size())
        Raise(kBadAttributeError, "Null object or unbound attribute identifier in an attribute copy");
    return r.attrs[a.slot];
}

// Scalars and arrays of every plain type; `n` elements of an array.
void CopyValues(Object* to, const Object* from, const AttributeId& a, const AttrDesc& d) {
    if (!d.isArray) {
        switch (d.type) {
        case kTypeLogical: OM_set_logical(to, a, OM_ask_logical(from, a)); break;
        case kTypeShort: OM_set_short(to, a, OM_ask_short(from, a)); break;
        case kTypeInt: OM_set_int(to, a, OM_ask_int(from, a)); break;
        case kTypeDouble: OM_set_double(to, a, OM_ask_double(from, a)); break;
        case kTypeChar: OM_set_char(to, a, OM_ask_char(from, a)); break;
        case kTypeTag: OM_set_tag(to, a, OM_ask_tag(from, a)); break;
        case kTypeString: OM_set_string(to, a, OM_ask_string(from, a)); break;
        default: break;
        }
        return;
    }
    const int n = OM_ask_array_length(from, a);
    if (d.vla) OM_set_array_length(to, a, n);
    if (n == 0) return;
    switch (d.type) {
    case kTypeDouble: {
        std::vector<double> v(static_cast<std::size_t>(n));
        OM_ask_reals(from, a, 0, n, v.data());
        OM_set_reals(to, a, 0, n, v.data());
        return;
    }
    case kTypeInt: {
        std::vector<int> v(static_cast<std::size_t>(n));
        OM_ask_ints(from, a, 0, n, v.data());
        OM_set_ints(to, a, 0, n, v.data());
        return;
    }
    case kTypeTag: {
        std::vector<tag_t> v(static_cast<std::size_t>(n));
        OM_ask_tags(from, a, 0, n, v.data());
        OM_set_tags(to, a, 0, n, v.data());
        return;
    }
    default: break;
    }
    for (int i = 0; i < n; ++i) {
        switch (d.type) {
        case kTypeLogical: OM_set_logical_elem(to, a, i, OM_ask_logical_elem(from, a, i)); break;
        case kTypeShort: OM_set_short_elem(to, a, i, OM_ask_short_elem(from, a, i)); break;
        case kTypeChar: OM_set_char_elem(to, a, i, OM_ask_char_elem(from, a, i)); break;
        case kTypeString: OM_set_string_elem(to, a, i, OM_ask_string_elem(from, a, i)); break;
        default: break;
        }
    }
}

// Copies of the attributes of one object into another. An attribute of owned
// sub-objects gets a new object of each source sub-object's class, stored in
// place, whose own attributes are copied before the next attribute of the owner:
// objects are made in the same order as a recursive copy would make them, but a
// stack of these frames stands in for the recursion, so a chain of sub-objects
// as long as a part copies without a deep call stack.
class Copier {
public:
    // Copies every attribute of `source` into `copy`.
    void PushObject(Object* copy, const Object* source) {
        m_frames.emplace_back(copy, source, &Cls(source->GetClassId()).allSlots);
    }

    // Copies one attribute.
    void PushAttribute(Object* to, const Object* from, std::uint32_t slot) {
        m_frames.emplace_back(to, from, nullptr).single = slot;
    }

    void Run() {
        while (!m_frames.empty()) {
            Frame& f = m_frames.back();
            if (f.next == (f.slots ? f.slots->size() : 1)) {
                m_frames.pop_back();
                continue;
            }
            const AttrDesc& d = R().attrs[f.slots ? (*f.slots)[f.next] : f.single];
            const AttributeId a{static_cast<std::uint32_t>(d.classId), d.slot, d.offset};
            if (f.element < 0 && !Begin(f, a, d)) {
                ++f.next;
                continue;
            }
            if (f.element < f.count) {
                StoreCopyOf(f, a, d);  // may push a frame: `f` is not used after it
                continue;
            }
            // every element stored: the receiver's former sub-objects go
            std::vector<Object*> former = std::move(f.former);
            f.former.clear();
            f.element = -1;
            ++f.next;
            for (Object* o : former) {
                if (o) OM_delete_object(o);
            }
        }
    }

private:
    struct Frame {
        Frame(Object* to, const Object* from, const std::vector<std::uint32_t>* attributes)
            : copy(to), source(from), slots(attributes) {}
        Object* copy;
        const Object* source;
        const std::vector<std::uint32_t>* slots;  // the class's attributes; null: `single` only
        std::uint32_t single = 0;
        std::uint32_t next = 0;  // the attribute reached
        int element = -1;        // its sub-object reached; -1: the attribute not begun
        int count = 0;           // its sub-objects in the source
        std::vector<Object*> former;
    };

    // Copies a plain attribute at once (false); an attribute of sub-objects
    // takes the receiver's former ones out and is walked element by element (true).
    static bool Begin(Frame& f, const AttributeId& a, const AttrDesc& d) {
        Object* to = f.copy;
        const Object* from = f.source;
        if (d.Transient() || d.optHolder) return false;
        if (d.optional && !OM_is_opt_att_present(from, a)) {
            if (OM_is_opt_att_present(to, a)) OM_remove_opt_att(to, a);
            return false;
        }
        if (d.type != kTypeSubObject) {
            CopyValues(to, from, a, d);
            return false;
        }
        // Former owned sub-objects go once the copies are in; held top objects stay.
        auto formerOf = [&](Object* former) { return OwnedBy(former, to) ? former : nullptr; };
        if (!d.isArray) {
            f.former.push_back(formerOf(OM_ask_subobject(to, a)));
            OM_set_subobject(to, a, nullptr);
            f.count = 1;
        } else {
            for (int i = 0, n = OM_ask_array_length(to, a); i < n; ++i) {
                f.former.push_back(formerOf(static_cast<Object*>(OM_ask_pointer_elem(to, a, i))));
                OM_set_pointer_elem(to, a, i, nullptr);
            }
            f.count = OM_ask_array_length(from, a);
            if (d.vla) OM_set_array_length(to, a, f.count);
        }
        f.element = 0;
        return true;
    }

    void StoreCopyOf(Frame& f, const AttributeId& a, const AttrDesc& d) {
        const int i = f.element++;
        auto* sub = static_cast<Object*>(d.isArray ? OM_ask_pointer_elem(f.source, a, i)
                                                   : OM_ask_subobject(f.source, a));
        if (!sub) return;
        if (!OwnedBy(sub, f.source)) {
            // A held top object: the copy holds the same one.
            if (d.isArray)
                OM_set_pointer_elem(f.copy, a, i, sub);
            else
                OM_set_subobject(f.copy, a, sub);
            return;
        }
        Object* copy = OM_create_object(sub->GetClassId());
        if (d.isArray)
            OM_set_pointer_elem(f.copy, a, i, copy);
        else
            OM_set_subobject(f.copy, a, copy);
        PushObject(copy, sub);
    }

    std::vector<Frame> m_frames;
};

}  // namespace

void OM_copy_attribute(Object* to, const Object* from, const AttributeId& attribute) {
    const AttrDesc& d = Describe(from, attribute);
    Copier copier;
    copier.PushAttribute(to, from, d.slot);
    copier.Run();
}

Object* OM_copy_object(const Object* source) {
    if (!source) Raise(kBadObjectError, "Copy of a null object");
    const ClassDesc& c = CheckedClass(source->GetClassId());
    Object* copy = OM_create_object(c.id);
    Copier copier;
    copier.PushObject(copy, source);
    copier.Run();
    return copy;
}
