// Copies of objects and attribute values, written through the typed access
// functions so that undo logging and the reference index see every write.
#include "bedrock/om_copy.h"

#include <vector>

#include "bedrock/error.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

const AttrDesc& Describe(const Object* from, const AttributeId& a)
{
    Registry& r = R();
    if (!from || a.classId == 0 || a.slot >= r.attrs.size())
        Raise(kBadAttributeError, "Null object or unbound attribute identifier in an attribute copy");
    return r.attrs[a.slot];
}

// Scalars and arrays of every plain type; `n` elements of an array.
void CopyValues(Object* to, const Object* from, const AttributeId& a, const AttrDesc& d)
{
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
    if (d.vla)
        OM_set_array_length(to, a, n);
    if (n == 0)
        return;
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
    default:
        break;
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

// Owned sub-objects: copies go in, the receiver's former ones are deleted.
void CopySubObjects(Object* to, const Object* from, const AttributeId& a, const AttrDesc& d)
{
    auto copyOf = [](void* sub) { return sub ? OM_copy_object(static_cast<Object*>(sub)) : nullptr; };
    if (!d.isArray) {
        Object* former = OM_ask_subobject(to, a);
        Object* source = OM_ask_subobject(from, a);
        OM_set_subobject(to, a, nullptr);
        OM_set_subobject(to, a, copyOf(source));
        if (former)
            OM_delete_object(former);
        return;
    }
    std::vector<Object*> former;
    for (int i = 0, n = OM_ask_array_length(to, a); i < n; ++i) {
        former.push_back(static_cast<Object*>(OM_ask_pointer_elem(to, a, i)));
        OM_set_pointer_elem(to, a, i, nullptr);
    }
    const int n = OM_ask_array_length(from, a);
    if (d.vla)
        OM_set_array_length(to, a, n);
    for (int i = 0; i < n; ++i)
        OM_set_pointer_elem(to, a, i, copyOf(OM_ask_pointer_elem(from, a, i)));
    for (Object* f : former)
        if (f)
            OM_delete_object(f);
}

}  // namespace

void OM_copy_attribute(Object* to, const Object* from, const AttributeId& attribute)
{
    const AttrDesc& d = Describe(from, attribute);
    if (d.Transient() || d.optHolder)
        return;
    if (d.optional && !OM_is_opt_att_present(from, attribute)) {
        if (OM_is_opt_att_present(to, attribute))
            OM_remove_opt_att(to, attribute);
        return;
    }
    if (d.type == kTypeSubObject)
        CopySubObjects(to, from, attribute, d);
    else
        CopyValues(to, from, attribute, d);
}

Object* OM_copy_object(const Object* source)
{
    if (!source)
        Raise(kBadObjectError, "Copy of a null object");
    const ClassDesc& c = CheckedClass(source->GetClassId());
    Object* copy = OM_create_object(c.id);
    for (std::uint32_t slot : c.allSlots) {
        const AttrDesc& d = R().attrs[slot];
        OM_copy_attribute(copy, source, AttributeId{static_cast<std::uint32_t>(d.classId), slot, d.offset});
    }
    return copy;
}
