// Editing of fixed-length splines for the routing application: inserting route
// points, and splitting a spline at a point into two. Both set an undo mark
// before they change anything and roll back to it when they report false, so a
// false answer leaves the part as it was.
#pragma once

#include "bedrock/om_class.h"

// Within this distance two curve parameters are the same.
inline constexpr double BCURVE_FIXED_LENGTH_PARAMETER_TOLERANCE = 1e-10;

// Inserts the points (each with its direction and magnitudes, arrays of
// `count`; the three may be null) among the spline's route points in the order
// of their parameters on the curve. A new point at the parameter of a route
// point replaces it only when the new point is a smart object and the route
// point is not; otherwise it is skipped, as is a point beyond the last route
// point. New points and directions that depend on the curve lose their
// definitions (they keep their values). With at most three route points the
// degree becomes their count minus one. True when a point was taken and the
// spline updated; false (nothing changed) otherwise.
bool BCURVE_fixed_length_add_points(tag_t curve, int count, const tag_t* points, const tag_t* dirs, const tag_t* fwd,
                                    const tag_t* back);

// Splits the spline at the point: the curve keeps the route points before it
// and ends at the point (unlocked, its measured length cleared), a new spline
// starts at the point and takes the rest with the slack settings. out[0] the
// curve, out[1] the new spline, when both updated: true. False, outputs null
// and nothing changed, for a curve that is no fixed-length spline, a split point
// before or beyond every route point, or a half that does not update.
bool BCURVE_fixed_length_subdivide_at_pt(tag_t curve, tag_t point, tag_t out[2]);
