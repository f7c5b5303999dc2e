// Services shared by the styled sweep's source files.
#pragma once

#include "surfaces/stysweep.h"

namespace Orvo::Surfaces::StySweep {

// Sets the clay tolerance (0.01 of the distance tolerance) and version.
void SetClayState(double distance_tolerance, int version);
// Radius samples of a prepared section from its anchor to its end; 7 when its
// local x runs back and forth.
int SampleSection(STYSWEEP_section_info_t* info);
// Parameter in [pa, pb] where the section's local radius is `target`, within
// the clay tolerance; 0 or 3.
int SolveRadius(CALC_CURVE_struct_s* curve, double target, double pa, double pb, double* p);
// The section for s (the first one, or the blend of two into `blended`).
int BlendSections(double s, STYSWEEP_section_set_t* set, STYSWEEP_section_info_t* blended,
                  const STYSWEEP_section_info_t** out);

}  // namespace Orvo::Surfaces::StySweep
