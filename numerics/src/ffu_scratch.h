// Scratch arrays of the freeform utilities: containers over the host memory
// manager, given back when they go out of scope.
#pragma once

#include <vector>

#include "bedrock/memory.h"

namespace Orvo::Numerics {

template <class T>
using ScratchVector = std::vector<T, Orvo::Memory::SMAlloc<T>>;

}  // namespace Orvo::Numerics
