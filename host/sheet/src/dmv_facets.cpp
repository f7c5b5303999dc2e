// Facet regions of drawing member views, kept for the session.
#include "sheet/dmv_facets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

struct Region {
    std::array<double, 3> low, high;
};

std::map<tag_t, Region>& Regions() {
    static std::map<tag_t, Region> regions;
    return regions;
}

}  // namespace

bool DMV_set_facet_region(tag_t facet, const double low[3], const double high[3]) {
    if (facet == NULL_TAG) return false;
    Region region{};
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(low[i]) || !std::isfinite(high[i]) || low[i] > high[i]) return false;
        region.low[i] = low[i];
        region.high[i] = high[i];
    }
    Regions()[facet] = region;
    return true;
}

void DMV_clear_facet_regions() { Regions().clear(); }

bool DMV_ask_closest_point_on_dmv_facet(tag_t facet, const double position[3], double closest[3]) {
    const auto it = Regions().find(facet);
    if (it == Regions().end()) return false;
    // The closest point of a box is the position clamped into it, coordinate by coordinate.
    for (int i = 0; i < 3; ++i) closest[i] = std::clamp(position[i], it->second.low[i], it->second.high[i]);
    return true;
}
