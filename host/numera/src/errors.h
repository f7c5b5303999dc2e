// Error codes raised by the mathematics library.
#pragma once

namespace Orvo::Numera {
inline constexpr int kBadToleranceCode = 3600001;      // a tolerance or factor not finite and positive
inline constexpr int kDegenerateMatrixCode = 3600002;  // a frame that cannot be ortho-normalised
inline constexpr int kBadArgumentCode = 3600003;       // a null pointer or count out of range
}  // namespace Orvo::Numera
