// The plane family's start-up. The plane classes themselves are generated
// (frames/PLANE.h); their operations come with the plane definitions.
#pragma once

// Error of a plane's origin or normal that is not finite.
inline constexpr int PLANE_ERR_INVALID_INPUT = 1520038;

// Maps entity type 46, subtype 1, to Orvo::PLANE and starts the plane solver of
// the constraint manager.
void PLANE_init_module();
