// Bytes of heap in use and the highest level since the last reset, counted by the
// benchmark's own allocation functions (heap_count.cpp), which stand in front of
// the C library's for every allocation of the process.
#pragma once

#include <cstddef>

namespace HeapCount {

std::size_t InUse();
std::size_t Peak();
// Starts a new peak from the bytes in use now.
void ResetPeak();

}  // namespace HeapCount
