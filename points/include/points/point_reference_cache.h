// Reference caches of points of transient parts (the operations are the point
// class's, points/POINT.h): the resolver of their reference ids is registered
// under "Foreign QK Point" at start-up.
#pragma once

// Registers the point resolver with the object manager's reference ids.
void POINT_register_reference_cache();
