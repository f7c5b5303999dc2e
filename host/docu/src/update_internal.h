// What the smart-object entries share with the update engine.
#pragma once

#include <cstdint>
#include <vector>

#include "docu/so.h"

namespace Orvo::Docu {

// A declared parent attribute and how it is read. A tag field or a variable array
// of tags stored in the definition itself is read in place: the definition is an
// instance of the declaring class (the attributes come from its class chain), so
// the field offset names that storage. Optional attributes and fixed arrays go
// through the object manager's accessors.
struct DeclaredParent {
    // kSubObjects: an attribute of owned sub-objects whose own declared parents
    // are parents of the definition (constraint objects that name geometry).
    // kSubObjectArray: the same, a variable array read in place.
    enum Access : std::uint8_t { kThroughManager, kTagField, kTagArray, kSubObjects, kSubObjectArray };
    const OM::AttributeId* id;
    bool array;
    Access access;
};
// The declared parent attributes of a class and of its superclasses (the class's
// own first), by class id: filled on a class's first use, dropped when a
// declaration is added.
struct ClassParents {
    bool cached = false;
    std::vector<DeclaredParent> attributes;
};
extern std::vector<ClassParents> g_classParents;
const std::vector<DeclaredParent>& DescribeParentsOf(int classId);
inline const std::vector<DeclaredParent>& DeclaredParentsOf(int classId) {
    const auto index = static_cast<std::size_t>(classId);
    if (classId > 0 && index < g_classParents.size() && g_classParents[index].cached)
        return g_classParents[index].attributes;
    return DescribeParentsOf(classId);
}

// Calls visit(tag) for every non-null tag of the definition's declared parent
// attributes, in declaration order; a parent held twice is visited twice. The
// update engine reads parents this way on every update, without building a list.
template <class F>
void ForEachParent(const OM::Object* parms, F&& visit) {
    const auto* storage = reinterpret_cast<const unsigned char*>(parms);
    for (const DeclaredParent& parent : DeclaredParentsOf(parms->GetClassId())) {
        switch (parent.access) {
        case DeclaredParent::kTagField: {
            tag_t tag = *reinterpret_cast<const tag_t*>(storage + parent.id->offset);
            if (tag != NULL_TAG) visit(tag);
            break;
        }
        case DeclaredParent::kTagArray: {
            const auto& cell = *reinterpret_cast<const OM::VarArray*>(storage + parent.id->offset);
            const auto* tags = static_cast<const tag_t*>(cell.data);
            for (std::uint32_t i = 0; i < cell.length; ++i)
                if (tags[i] != NULL_TAG) visit(tags[i]);
            break;
        }
        case DeclaredParent::kThroughManager:
            if (!parent.array) {
                if (tag_t tag = OM_ask_tag(parms, *parent.id); tag != NULL_TAG) visit(tag);
            } else {
                for (int i = 0, n = OM_ask_array_length(parms, *parent.id); i < n; ++i)
                    if (tag_t tag = OM_ask_tag_elem(parms, *parent.id, i); tag != NULL_TAG) visit(tag);
            }
            break;
        case DeclaredParent::kSubObjects:
            for (int i = 0, n = parent.array ? OM_ask_array_length(parms, *parent.id) : 1; i < n; ++i) {
                const auto* sub = static_cast<const OM::Object*>(
                    parent.array ? OM_ask_pointer_elem(parms, *parent.id, i) : OM_ask_subobject(parms, *parent.id));
                if (sub) ForEachParent(sub, visit);
            }
            break;
        case DeclaredParent::kSubObjectArray: {
            const auto& cell = *reinterpret_cast<const OM::VarArray*>(storage + parent.id->offset);
            const auto* subs = static_cast<OM::Object* const*>(cell.data);
            for (std::uint32_t i = 0; i < cell.length; ++i)
                if (subs[i]) ForEachParent(subs[i], visit);
            break;
        }
        }
    }
}

// Drops, from `start` on, the null tags and the repeats within that run, keeping
// the order of the rest.
void KeepFirstOfEach(std::vector<tag_t>& list, std::size_t start);

// Parents of a smart object through its definition, without repeats; empty for a
// plain object.
void ParentsOf(const SO* so, std::vector<tag_t>& parents);
// Whether the attribute is a declared parent attribute of the class (or of a superclass).
bool IsParentAttribute(int classId, const OM::AttributeId& attribute);
// Raises the cycle error when the object is among its own ancestors.
void RefuseCycle(tag_t tag);
// Runs one object's update (first evaluation when `initial`) under its own undo
// mark: an exception rolls it back and is passed on. Records the status; a
// failure is said as a refusal of `call` (bedrock/debug.h).
SO_update_status_t EvaluateNow(tag_t tag, bool initial, const char* call);
// Records the first-evaluation wish of a logged object.
void LogForUpdate(tag_t tag, bool initial);

}  // namespace Orvo::Docu
