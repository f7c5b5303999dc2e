// Every place where a curve meets another object: another curve, a face (kept
// to the face's trimmed area) or an unbounded plane. Positions are in part
// units. The curve and curve-like objects are read through their evaluators
// (evcrvu); faces through their kernel faces.
#pragma once

#include "bedrock/om.h"

// One solution. The record lists of these calls hold solutions only (status 0):
// the status word is kept for the callers that filter on it.
struct INT_info_s {
    int status;       // 0: a solution
    double t;         // on the curve: 0 at the start of its range, 1 at its end
    double u;         // on the object: the curve parameter, or the surface's first parameter
    double v;         // the surface's second parameter (0 for a curve)
    double point[3];  // the solution on the curve
};

// Solutions where `curve` meets `object` (a curve, an edge or a face), ordered
// along the curve. Curves meet every place where they come within
// CALC_INTERSECT_TOLERANCE (every crossing, tangential touches by their closest
// approach); when there is none and `tolerance` is larger, their closest
// approach counts when its gap is within `tolerance`. A face meets the curve
// where the kernel's curve-surface intersection finds a point inside the face
// or on its boundary. 0 with *count solutions in *info (freed with
// INT_free_info; null when there are none); 1 when an object has no evaluator
// or kernel face, or the curve no B-curve form (nothing is allocated then).
int INT_object_object_no_ip_transform(tag_t object, tag_t curve, double tolerance, int* count, INT_info_s** info);

// Solutions where `curve` meets the unbounded plane through `origin` with
// `normal` (u, v: the coordinates along two perpendicular axes of the plane).
// Statuses and records as INT_object_object_no_ip_transform.
int INT_curve_plane(tag_t curve, const double origin[3], const double normal[3], int* count, INT_info_s** info);

// Points where the unbounded line through `point` along `direction` meets the
// face (bounded: inside it or on its boundary) or the face's whole surface,
// ordered along the line; *hits holds three doubles per point (freed with
// SM_free; null when there are none). 0, or 1 for a face without kernel face
// or surface, a zero direction or values that are not finite (count 0).
int PX_intersect_face_and_unbounded_line(tag_t face, bool bounded, const double point[3], const double direction[3],
                                         int* count, double** hits);

// Frees a list of solutions (null allowed).
void INT_free_info(INT_info_s* info);
