// Customer default "lightweight geometry enabled", off until the session sets it.
#include "sitedefs/cd_light_weight.h"

namespace {
bool g_lightWeightEnabled = false;
}  // namespace

bool cdUIQV75LightWeightEnabled() { return g_lightWeightEnabled; }

void SITEDEFS_set_QV75_light_weight_enabled(bool enabled) { g_lightWeightEnabled = enabled; }
