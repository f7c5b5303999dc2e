// Trimming a curve against one or two boundary curves at the places the user
// picked, carried over, when the curve lies in the active sketch, to every curve
// tied to it by a symmetry of the sketch (and to their partners in turn), with
// the picks and the new pieces mirrored about the symmetry lines. The trimming
// rule itself is crvtrm's (docutools/crvtrm.h).
#pragma once

#include "bedrock/om.h"

// One curve taking part in a trim (the caller's record).
struct CRVTRM_info_s {
    tag_t curve;
    double pick[3];        // the picked point on the curve, absolute coordinates
    double help_point[3];  // boundaries only: a second point of the boundary pick
    unsigned char flag;    // boundaries only: set when the trim edits the boundary too
};

// Error codes given back.
inline constexpr int CRVTRM_ERR_no_symmetric_partner =
    671320;  // a boundary without a symmetric partner, or the trim found no piece
inline constexpr int CRVTRM_ERR_boundary_missing = 671321;  // a boundary the trim needs is missing
inline constexpr int CRVTRM_ERR_trim_failed = 671322;  // bad input, a twin that cannot be trimmed, or a refused curve

// Trims `curve` against `boundary1` (and `boundary2` when `n_boundaries` is 2;
// it is not read for 1) with the two trim options of crvtrm, and answers the
// trimmed curve's tag, the new piece's tag (0 when the trim did not split the
// curve) and an error code (0 or one of the codes above).
//
// A curve in the active sketch (of type 1) is trimmed in the sketch: constraints
// the trim makes obsolete are removed first, the trimmed curves are marked
// edited, coincidences at their new ends are added, and the sketch is updated.
// Each curve reached from it through symmetry constraints (each once, however
// the constraints loop) is trimmed at the mirrored pick against the mirrored
// boundaries; the new piece of a twin is made the mirror of its parent's (a twin
// that runs against its parent takes the mirror of the parent's trimmed curve
// too, since its own trim kept the other side). When
// the curve has symmetric partners but a boundary has none, the whole trim
// fails with CRVTRM_ERR_no_symmetric_partner and nothing is trimmed. Any other
// curve is trimmed directly; its new piece joins the sketch of the curve when
// the curve belongs to exactly one (for an occurrence, trimmed in its
// prototype: the prototype's sketch). The trimmed curve answered is crvtrm's:
// for a kernel edge, a new curve along its kept piece (the edge stays).
//
// Picks and help points are absolute coordinates; they are handed to crvtrm in
// the active view's coordinates. A failed trim changes nothing (the sketch and
// its constraints included): the call runs under an undo mark that is rolled
// back unless it succeeds. Non-finite picks, a count other than 1 or 2, or a
// missing record give CRVTRM_ERR_trim_failed (CRVTRM_ERR_boundary_missing for a
// missing boundary record) and change nothing.
void CRVTRM_trim_sketch_curves(const CRVTRM_info_s* curve, int n_boundaries, const CRVTRM_info_s* boundary1,
                               const CRVTRM_info_s* boundary2, int option1, int option2, tag_t* trimmed,
                               tag_t* new_piece, int* error);
