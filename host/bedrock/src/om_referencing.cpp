// The objects that refer to an object, read from the reference index: the
// referring objects themselves, or their top objects, each listed once.
#include <algorithm>
#include <vector>

#include "bedrock/memory.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {
// Objects in first-seen order without repeats. A transient flag on each object
// listed tells repeats apart, which keeps wide fans linear without hashing.
struct UniqueObjects {
    std::vector<Object*>& list;
    explicit UniqueObjects(std::vector<Object*>& into) : list(into) { list.clear(); }
    UniqueObjects(const UniqueObjects&) = delete;
    UniqueObjects& operator=(const UniqueObjects&) = delete;
    ~UniqueObjects() {
        for (Object* o : list) OA::Flags(o) &= ~kOmFlagSeen;
    }
    void Add(Object* o) {
        if (OA::Flags(o) & kOmFlagSeen) return;
        list.push_back(o);
        OA::Flags(o) |= kOmFlagSeen;
    }
};

// Hands the list to the caller in host memory (freed with SM_free) and returns its size.
int Hand(const std::vector<Object*>& list, Object*** objects) {
    if (objects && !list.empty()) {
        *objects = static_cast<Object**>(SM_alloc(list.size() * sizeof(Object*)));
        std::copy(list.begin(), list.end(), *objects);
    }
    return static_cast<int>(list.size());
}

void ReferencingTopObjects(const Object* object, int classId, std::vector<Object*>& objects) {
    UniqueObjects found(objects);
    if (!object) return;
    Registry& r = R();
    const RefList* list = r.referrers.Find(OA::Tag(const_cast<Object*>(object)));
    if (!list) return;
    int lastClass = 0;  // the class test of the previous top object, which is mostly the next one's
    bool lastWanted = true;
    for (const RefEntry& e : *list) {
        Object* top = OM_ask_top_object(e.from);
        if (classId > 0) {
            if (top->GetClassId() != lastClass) {
                lastClass = top->GetClassId();
                lastWanted = IsSubClass(lastClass, classId);
            }
            if (!lastWanted) continue;
        }
        found.Add(top);
    }
}
}  // namespace

int OM_ask_referencing_objects(const Object* object, const AttributeId* attribute, Object*** objects) {
    if (objects) *objects = nullptr;
    if (!object) return 0;
    Registry& r = R();
    std::vector<Object*> list;
    {
        UniqueObjects found(list);
        if (const RefList* list = r.referrers.Find(OA::Tag(const_cast<Object*>(object)))) {
            for (const RefEntry& e : *list) {
                if (attribute && !attribute->IsNull() && e.slot != attribute->slot) continue;
                found.Add(e.from);
            }
        }
    }
    return Hand(list, objects);
}

int OM_ask_referencing_top_objects(const Object* object, int classId, Object*** objects) {
    if (objects) *objects = nullptr;
    std::vector<Object*> list;
    ReferencingTopObjects(object, classId, list);
    return Hand(list, objects);
}

int OM_ask_referencing_top_objects(const Object* object, int classId, std::vector<Object*>& objects) {
    ReferencingTopObjects(object, classId, objects);
    return static_cast<int>(objects.size());
}

int OM_count_referencing_top_objects(const Object* object, int classId) {
    Object** list = nullptr;
    int n = OM_ask_referencing_top_objects(object, classId, &list);
    SM_free(list);
    return n;
}
