// Customer default "lightweight geometry enabled": whether associative
// applications read solids through the geometry query interfaces. Off unless the
// session sets it.
#pragma once

bool cdUIQV75LightWeightEnabled();
void SITEDEFS_set_QV75_light_weight_enabled(bool enabled);
