// Maps from a small integer key to an object's tag: a caller's keyed objects, such
// as the scalars of an earlier version of an object that its re-creation reuses.
// Plain memory, not an object.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "bedrock/om.h"

namespace Orvo {
class OM_int_object_map {
public:
    OM_int_object_map() = default;
    OM_int_object_map(const OM_int_object_map&) = delete;
    OM_int_object_map& operator=(const OM_int_object_map&) = delete;
    // Enters the object under the key, replacing what the key held.
    void Insert(int key, tag_t object) { m_map[key] = object; }
    // The object under the key; 0 when absent.
    tag_t Lookup(int key) const {
        const auto it = m_map.find(key);
        return it == m_map.end() ? NULL_TAG : it->second;
    }
    bool Contains(int key) const { return m_map.count(key) != 0; }
    // Forgets the key; false when it held nothing.
    bool Remove(int key) { return m_map.erase(key) != 0; }
    std::size_t Size() const { return m_map.size(); }
    // The keys in increasing order.
    std::vector<int> Keys() const {
        std::vector<int> keys;
        for (const auto& entry : m_map) keys.push_back(entry.first);
        return keys;
    }

private:
    std::map<int, tag_t> m_map;
};
}  // namespace Orvo
using Orvo::OM_int_object_map;
