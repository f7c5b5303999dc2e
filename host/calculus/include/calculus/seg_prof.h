// Segment profiles of a boundary curve on the faces of a wall: which face of
// the wall carries which piece of the curve, so that the wall's surface under
// each piece can be evaluated by curve parameter (BSRF_get_near_nor_w_seg_data).
#pragma once

#include "calculus/evaluator.h"
#include "calculus/near_point.h"

// A curve's segments in ascending parameter order: `count` intervals that join
// end to end and cover the curve's range, each with the surface of the face
// that carries it. The profile owns its array and the segments' surfaces;
// BSRF_seg_prof_free_data releases them.
struct BSRF_seg_prof_t {
    int count;
    BSRF_seg_data_t* segments;
};

// Splits `curve` (part units) into segments that each lie on one of the
// kernel faces `faces` within `tolerance` (a part length).
//
// Algorithm:
// 1. Samples: parameters with a chord deviation of at most `tolerance`, a turn
//    of at most 5 degrees and an arc-length step of at most 1/64 of the curve
//    (at most 512 samples); a face run shorter than one step between two
//    samples on another face goes unseen.
// 2. Each sample is classified by the face nearest to it (the kernel's
//    distance to the trimmed face; faces are visited by the distance to their
//    boxes, and one whose box lies beyond the nearest face found so far is
//    not asked). A sample farther than `tolerance` from
//    every face fails the profile. Where the faces lie equally near, as along
//    a shared edge, the face of the sample before is kept while it is no more
//    than 1% of the tolerance farther than the nearest, so that a curve
//    running along an edge stays on one face.
// 3. Between two neighbouring samples of different faces A and B the break
//    is bisected on the curve parameter, a midpoint going to A when A is no
//    farther than B, until the interval is below the number tolerance times
//    max(1, the parameter span). A midpoint that a third face holds (nearer
//    than both by more than the margin of step 2) splits the search into A to
//    that face and that face to B. A midpoint farther than `tolerance` from
//    every face fails the profile, so a gap between two faces is found.
//    The break is the middle of the final interval.
// 4. Runs of one face between breaks become segments; a face met twice gives
//    two segments. Each segment gets the evaluator surface of its face over
//    the face's uv box (EVS_create_face_surface).
//
// The fitting version is taken as the host's callers pass it; no version
// changes the profile. 0 success with *profile set; 1 bad input (null
// arguments, no faces, a tolerance that is not a positive finite number);
// 2 some part of the curve lies on no face within the tolerance, or a curve
// evaluation, a kernel distance or a face surface failed (*profile null).
int BSRF_seg_prof_on_faces(CALC_CURVE_struct_s* curve, int face_count, const int* faces, double tolerance, int version,
                           BSRF_seg_prof_t** profile);

// Releases a profile with its segments and their surfaces; null is harmless.
void BSRF_seg_prof_free_data(BSRF_seg_prof_t* profile);
