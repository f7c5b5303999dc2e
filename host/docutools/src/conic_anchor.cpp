// Anchors of sketch conics, as their builders record them.
#include "docutools/conic_anchor.h"

#include <array>
#include <map>

namespace {

std::map<tag_t, std::array<double, 3>>& Anchors() {
    // Built on the first call, so it is ready even for callers that run during static
    // initialisation.
    static std::map<tag_t, std::array<double, 3>> anchors;
    return anchors;
}

}  // namespace

// A null anchor forgets the conic's entry; otherwise a new anchor replaces the old.
void CRV_set_conic_anchor(tag_t conic, const double anchor[3]) {
    if (!anchor) {
        Anchors().erase(conic);
        return;
    }
    Anchors()[conic] = {anchor[0], anchor[1], anchor[2]};
}

bool CRV_ask_conic_anchor(tag_t conic, double anchor[3]) {
    const auto it = Anchors().find(conic);
    // Without an entry, the caller's array is left untouched.
    if (it == Anchors().end()) return false;
    for (int i = 0; i < 3; ++i) anchor[i] = it->second[i];
    return true;
}
