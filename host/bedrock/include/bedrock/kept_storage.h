// Lists whose storage is kept for the next use only within a bound: scratch that
// a run of small operations reuses, and that a large operation gives back to the
// system when it ends rather than holding as much as it needed.
#pragma once

#include <cstddef>
#include <vector>

namespace Orvo::Memory {

// The bytes a list's storage holds.
template <class T>
std::size_t CapacityBytes(const std::vector<T>& list) {
    return list.capacity() * sizeof(T);
}

// Empties a list and gives its storage back.
template <class T>
void GiveBack(std::vector<T>& list) {
    std::vector<T>().swap(list);
}

// Empties a list, keeping its storage while it holds at most `keptBytes`.
template <class T>
void ClearKeepingWithin(std::vector<T>& list, std::size_t keptBytes) {
    if (CapacityBytes(list) > keptBytes)
        GiveBack(list);
    else
        list.clear();
}

}  // namespace Orvo::Memory
