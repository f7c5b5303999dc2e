// Curve trimming services: a copy of an evaluator curve cut to a range of its
// parameters, and the trimming of curve entities against boundary curves.
#pragma once

#include "calculus/evaluator.h"
#include "docutools/curve_info.h"

// A new handle over the curve cut to [t0, t1] (t0 < t1, both finite and inside
// the curve's range; parameters keep their meaning on the copy), the caller's to
// free with EVC_free. The input curve is not changed. Null when the range is
// empty, reversed, not finite or leaves the curve's range, or the curve cannot be
// cut there.
CALC_CURVE_struct_s* crvtrm_edit_curve(const CALC_CURVE_struct_s* curve, double t0, double t1);

// ---- Trimming curve entities against boundary curves --------------------------------
//
// crvtrm trims a curve entity where it crosses one or two boundary curves as the
// active view shows them: picks are positions in the active view's coordinates
// (the model point multiplied by the view's rows X, Y, Z), and curves cross where
// their images on the view's XY plane meet (depth is not looked at). The rule:
//  - The crossings of the curve with the boundaries cut the curve into pieces;
//    crossings at the curve's own ends (within the length tolerance) cut nothing.
//    The pick (its nearest point on the curve's image) chooses the piece between
//    the crossings next to it on either side (or the curve's end where there is
//    none on that side).
//  - One boundary: the curve is cut at the crossing nearest the pick along the
//    curve, and the side of it that holds the pick is removed.
//  - Two boundaries: the chosen piece is removed. The part before it stays the
//    curve; when the piece was interior, the part after it becomes a new piece.
//  - A closed curve needs two crossings. A piece through the seam leaves one
//    curve; an interior piece leaves the rest, which for a circle or an ellipse
//    is one arc of it (running on past the seam) and for any other closed curve
//    the curve (after the piece) and a new piece (before it). One boundary acts
//    on closed curves as two do.
//  - A boundary that is not fixed may be extended to meet the curve: a line along
//    its direction, an arc around its circle. When the piece is bounded by a
//    crossing with such an extension, the boundary is extended to the crossing
//    (from its nearer end, for an arc) and counts as changed. A fixed boundary,
//    a smart one (its definition would put its old extent back), and a B-curve,
//    conic or kernel edge boundary meets the curve within its own range only.
// Lines, arcs, conics (ellipses, parabolas, hyperbolas) and B-curves are
// trimmed, each kept of its kind (a trimmed conic keeps its carrier and takes
// the narrower parameter range); the curve keeps its tag and takes the trimmed
// data, and a new piece is a new plain entity of the curve's part.
//  - A kernel edge (or kernel curve) is not changed: the trim makes the host
//    curve of the curve it lies on over its bounded piece (as kfp_ps_edge does:
//    exact for lines, circles, ellipses and B-curves, fitted within the length
//    tolerance otherwise) in the edge's part and trims that; the trimmed curve
//    reported is this new curve.
//  - An occurrence is trimmed in its prototype: crossings and the pick are
//    taken where the occurrence shows the curve, and the kept pieces, at the same
//    parameters, are written to the prototype in its part (a new piece is made
//    there); the results are the occurrences under the same part occurrence. A
//    boundary that is an occurrence is extended in its prototype likewise.
//  - Smart curves and curves of other kinds (callback curves) are refused with
//    CRVTRM_REFUSED: a smart curve's definition computes its extent, so trimmed
//    data would be lost at its next update.
// Nothing is changed unless the call succeeds.

// Statuses of crvtrm.
inline constexpr int CRVTRM_CURVE = 1;                 // the curve changed
inline constexpr int CRVTRM_CURVE_AND_BOUNDARY_1 = 2;  // the curve and boundary 1
inline constexpr int CRVTRM_CURVE_AND_BOUNDARIES = 3;  // the curve and both boundaries
inline constexpr int CRVTRM_CURVE_AND_BOUNDARY_2 = 4;  // the curve and boundary 2
inline constexpr int CRVTRM_NO_CROSSING = 10;          // no piece to remove: too few crossings
inline constexpr int CRVTRM_NO_BOUNDARY = 11;          // a boundary is missing or is no curve
inline constexpr int CRVTRM_REFUSED = 12;              // the curve is of a kind or state not trimmed
inline constexpr int CRVTRM_BAD_INPUT = 0;             // no curve handle, a bad count or option, a pick not finite
inline constexpr int CRVTRM_NOT_MADE = -1;             // a trimmed curve could not be made

// One boundary of a trim: its handle (with an evaluator curve, or, for a kernel
// edge, which is no curve entity, a handle without one: the trim reads the
// edge through its tag), the picked
// position on it and a second point of that pick (view coordinates; the rule
// above does not need them), its tag, and whether it is fixed (never changed).
struct CRVTRM_boundary_s {
    CURVE_INFO* handle;
    double pick[3];
    double help[3];
    tag_t tag;
    int fixed;
};

// Trims the curve of `curve` (its entity `curve_tag`; a kernel edge's handle
// has no curve, the edge is read through the tag) at `pick` against
// `n_boundaries` (1 or 2) boundaries. `option1` and `option2` select variants of
// the rule; none is defined, so both must be 0. results receives the trimmed
// curve, boundary 1 and boundary 2 when they changed, and the new piece (0 where
// there is none, and all four 0 on failure); *status one of the statuses above.
void crvtrm(const CURVE_INFO* curve, const double pick[3], tag_t curve_tag, int n_boundaries,
            const CRVTRM_boundary_s boundaries[2], int option1, int option2, tag_t results[4], int* status);

// Regenerates trimmed entities: each live one is logged as changed for the next
// update (the prototype of an occurrence) and redrawn.
void crvtrm_regen_entities(int count, const tag_t* entities);
