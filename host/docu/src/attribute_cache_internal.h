// What the part links need of the attribute cache (es_attribute_cache.cpp).
#pragma once

#include <unordered_map>
#include <vector>

#include "bedrock/om.h"

namespace Orvo::Docu {
// The sources whose attributes the holders of a group carry.
std::vector<tag_t> CachedAttributeSourcesOfGroup(OM_rog_t group);
// Stubs resolved to objects (stub -> object): the holders that carry a stub's
// attributes carry its object's, read again from it. Also objects of a closing
// part turned into stubs (object -> stub): the holders keep the names they carry.
void RetargetCachedAttributeSources(const std::unordered_map<tag_t, tag_t>& resolved);
}  // namespace Orvo::Docu
