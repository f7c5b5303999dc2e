// The session's record of cached entity attributes.
#include "docu/es_attribute_cache.h"

#include <unordered_map>

namespace {

std::unordered_map<tag_t, tag_t>& Sources() {
    static std::unordered_map<tag_t, tag_t> sources;
    return sources;
}

}  // namespace

int ES_cache_entity_attributes(tag_t source, tag_t holder) {
    if (source == NULL_TAG || holder == NULL_TAG || source == holder) return 1;
    Sources()[holder] = source;
    return 0;
}

tag_t ES_ask_cached_attribute_source(tag_t holder) {
    const auto found = Sources().find(holder);
    return found == Sources().end() ? NULL_TAG : found->second;
}
