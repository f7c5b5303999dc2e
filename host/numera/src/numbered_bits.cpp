// Single bits of a word for the numbered interfaces that keep flags in ints.
#include "numera/numbered.h"

namespace {

constexpr int kBitsPerWord = 32;

bool NamesABit(int bit) { return bit >= 0 && bit < kBitsPerWord; }

unsigned Mask(int bit) { return 1u << static_cast<unsigned>(bit); }

}  // namespace

int mbtex(int word, int bit) { return NamesABit(bit) && (static_cast<unsigned>(word) & Mask(bit)) ? 1 : 0; }

int mbtst(int word, int bit) {
    return NamesABit(bit) ? static_cast<int>(static_cast<unsigned>(word) | Mask(bit)) : word;
}

int mbtcl(int word, int bit) {
    return NamesABit(bit) ? static_cast<int>(static_cast<unsigned>(word) & ~Mask(bit)) : word;
}
