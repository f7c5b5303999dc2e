// Editing of fixed-length splines for the routing application: inserting route
// points, and splitting a spline at a point into two. Both set an undo mark
// before they change anything and roll back to it when they report false, so a
// false answer leaves the part as it was.
#pragma once

#include "bedrock/om_class.h"
#include "docu/so.h"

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

// A new fixed-length spline along an existing curve, or the null tag. A general
// spline converts from its definition: its points become route points (with the
// directions and magnitudes of their conditions) and the straight runs of three
// points at routing ports and segment ends become those points' extensions (a
// port-alignment or segment-end direction and the run's length; a point on a
// port's alignment away from the port drops out); six points that leave two
// route points by poles go through points. Runs are found from the first point
// and up to the last. What it made on the way goes again when no spline comes of
// it. Any other curve: method 0
// tries a spline through the curve's defining points (those kept with a
// B-curve, else those of its evaluator) and falls back to one by poles; any
// other method goes by poles directly. A curve that is no B-curve is taken as
// the B-curve of its evaluator. The new spline's length is locked to the
// curve's length when that is not below its length without slack; otherwise it
// is left unlocked with status 2. The slack direction is the routing
// preferences' down direction. *status: 0 locked, 2 unlocked, -1 too few
// defining points for the curve's order (then by poles), 1 for no curve, a
// curve of no B-curve, or a spline that could not be built (null answered).
tag_t BCURVE_create_fixed_length_from_crv(tag_t curve, int method, SO_update_option_t option, int* status);
