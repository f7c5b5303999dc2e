#include "docu/so_listener.h"

#include <algorithm>
#include <vector>

#include "bedrock/memory.h"

namespace Orvo::ModlUtils::SmartObject {

void IListener::ForAllReferencingObjects(tag_t object) {
    if (object == NULL_TAG) return;
    const OM::Object* referred = TAG_ask_pointer_of_tag(object);
    if (!referred || OM_is_stub(referred)) return;
    OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_objects(referred, nullptr, &referrers);
    // Gathered first: a listener may change the references while it is told.
    std::vector<OM::Object*> told;
    for (int i = 0; i < count; ++i)
        for (OM::Object* candidate : {referrers[i], OM_ask_top_object(referrers[i])})
            if (candidate && std::find(told.begin(), told.end(), candidate) == told.end()) told.push_back(candidate);
    SM_free(referrers);
    std::vector<tag_t> tags;
    for (OM::Object* o : told) tags.push_back(OM_ask_object_tag(o));
    for (std::size_t i = 0; i < told.size(); ++i) {
        // One listener may delete another: each is looked up again by its tag.
        OM::Object* current = tags[i] != NULL_TAG ? TAG_ask_pointer_of_tag(tags[i]) : told[i];
        if (auto* listener = dynamic_cast<IListener*>(current)) listener->OnReferencedObjectCannotUpdate(object);
    }
}

}  // namespace Orvo::ModlUtils::SmartObject
