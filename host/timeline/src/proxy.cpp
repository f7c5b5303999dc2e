// Proxy sets and contexts (see timeline/proxy.h).
#include "timeline/proxy.h"

#include <algorithm>

namespace Orvo {

bool PROXY_context::WantsProxies(const PROXY_query_s&) const { return true; }

bool PROXY_context::Accepts(tag_t object) const { return TAG_ask_pointer_of_tag(object) != nullptr; }

// Returns true only when the tag is newly appended. A null tag, a tag that resolves to no object
// and a duplicate all give false and leave the set as it was.
bool PROXY_set::Add(tag_t object) {
    if (object == NULL_TAG || !TAG_ask_pointer_of_tag(object)) return false;
    if (std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end()) return false;
    m_objects.push_back(object);
    return true;
}

PROXY_set* PROXY_setFactory::object() { return new PROXY_set(PROXY_SET_KIND_OBJECT); }

}  // namespace Orvo

void PROXY_ask_proxy_objects(tag_t object, Orvo::PROXY_context* context, int* count, Orvo::PROXY_set*** sets) {
    *count = 0;
    *sets = nullptr;
    // The cast gives null for a null pointer as well as for an object that provides no proxies.
    if (auto* provider = dynamic_cast<Orvo::PROXY_provider*>(TAG_ask_pointer_of_tag(object)))
        provider->ask_proxy_objects(context, count, sets);
}
