// The flag word of a general spline's point and the packing of its constraint
// objects into the four lists, shared by the definition's storage and its
// per-point queries.
#pragma once

#include <vector>

#include "bedrock/om_class.h"

namespace splines {

// Bits of the flag word.
inline constexpr int kLevelBits = 0x07;       // continuity level 1 to 3 (a value of 4 or more is invalid)
inline constexpr int kMagnitudeBit = 0x08;    // the point has a magnitude scalar
inline constexpr int kAutomaticBit = 0x10;    // the condition is inferred from the point's curve or face
inline constexpr int kDirectionType1 = 0x20;  // direction type bits (1, 2, both 3)
inline constexpr int kDirectionType2 = 0x40;
inline constexpr int kDirectionOverride = 0x80;
inline constexpr int kAttachBit = 0x100;  // automatic condition found through the attachment parent

inline int LevelOf(int word) { return word & kLevelBits; }
inline bool HasLevel(int word, int atLeast) {
    const int level = LevelOf(word);
    return level >= atLeast && level <= 3;
}
// Which lists a point has an entry in, by its flag word.
inline bool TakesDirection(int word) { return HasLevel(word, 1); }
inline bool TakesMagnitude(int word) { return (word & kMagnitudeBit) != 0; }
inline bool TakesCurvature(int word) { return HasLevel(word, 2); }
inline bool TakesCurvatureDerivative(int word) { return HasLevel(word, 3); }

// The four packed lists.
struct PackedConstraints {
    std::vector<tag_t> dirs, mags, cvtrs, dcvtrs;
};

// Appends a point's entries to the lists by its flag word: every point of a level
// has its entries there (0 for an automatic condition not inferred yet), and a
// point with the magnitude bit its magnitude. The word is the one the point's
// type and magnitude encode to, so unpacking finds each entry again.
inline void PackPoint(int word, tag_t dir, tag_t mag, tag_t cvtr, tag_t dcvtr, PackedConstraints& packed) {
    if (TakesDirection(word)) packed.dirs.push_back(dir);
    if (TakesMagnitude(word)) packed.mags.push_back(mag);
    if (TakesCurvature(word)) packed.cvtrs.push_back(cvtr);
    if (TakesCurvatureDerivative(word)) packed.dcvtrs.push_back(dcvtr);
}

}  // namespace splines
