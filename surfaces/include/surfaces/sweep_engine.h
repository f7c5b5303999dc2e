// The sweep engines of the evaluator library: the swept surface of sections
// moved along one or two guides (over its work record SKIN_WORK), the surface
// of sections that a call-back places along a path, the rescaling of a swept
// surface along a scale curve, and the joining of swept pieces. They stand on
// the loft of the freeform numerics, which the evaluator stand-in cannot see,
// so they live with the surface constructions that call them.
//
// Every engine works by stations (The NURBS Book, 10.4): the guide (or path) is
// sampled at stations that include every section's guide parameter, a frame is
// carried along it, each station receives its section placed rigidly (or
// scaled) from the frame at its own station into the station's frame, and the
// placed sections are lofted (BSRF_loft_curves, degree 3 or count - 1). The
// surface runs in u along the sections and in v along the guide. The swept
// surface over a work record is lofted with each station held at its fraction
// of guide 1's range (BSRF_loft_curves_at), so its v is the guide's parameter
// fraction: the section at v is the one placed where the guide's parameter is
// a + v (b - a), within the distance tolerance.
//
// Frames: Z (the section plane's normal) is the guide's unit tangent, or the
// orientation curve's tangent at the point nearest the guide point when an
// orientation curve is set. X (in the section plane) by method:
//   0  two guides: towards the second guide's point (the two guides' parameters
//      correspond piecewise linearly through the sections' guide parameters);
//   3  towards the second (steering) curve's point, the same correspondence;
//      with a second steering curve as well, the frame is the three points'
//      own: X towards the first steering curve's point, Y towards the second
//      one's (its part across X removed), Z = X x Y (the guide's tangent is
//      not read). Steering curves that are the guide translated by two fixed
//      offsets therefore give one frame everywhere: the section is translated;
//   2, 7  Y is the fixed orientation vector (made perpendicular to Z), X = Y x Z;
//   4, 8  carried with the least turn about Z (projection of the former X,
//      a discrete rotation-minimising frame);
// plus 10: the same method (the clay variant makes no difference here).
// Two guides with the scale flag 1 scale each section uniformly by the ratio
// of guide distances; with 0 it is stretched along X only, so that it still
// reaches the second guide.
//
// Several sections are blended (their poles, after making them compatible on a
// common [0, 1] range): each station carries the sections into its frame and
// combines them, so that the shape change (the section's coordinates in the
// moving frame, as a function of the place along the guide) is a cubic Hermite
// curve over each span between the stations of two consecutive sections i and
// i + 1. With s the station's share of the span and D the span's length:
//   shape = (1 - h(s)) S_i + h(s) S_(i+1) + D s (1 - s)^2 m_i - D s^2 (1 - s) m_(i+1),
// h(s) = 3s^2 - 2s^3 the cubic Hermite step (h(0) = 0, h(1) = 1, zero end
// slopes), and m_i the slope of the shape change at section i on that side:
//   chord   the span's own chord slope (S_(i+1) - S_i) / D: with chords on
//           both sides the span is linear, and a crease is allowed at i;
//   rest    0: the shape change starts or ends at rest;
//   smooth  the slope at the middle of the parabola through sections i - 1,
//           i, i + 1 (the chords' slopes weighted by the other span's length),
//           the same on both sides: the shape change is tangent-continuous
//           across i. An end section (or one whose neighbour shares its
//           station) is at rest instead.
// The place along the guide is the guide's parameter, or with blend code 3
// its arc length (spread evenly along the guide whatever its parametrisation).
// The interpolation kind chooses the slopes:
//   1  "linear" by the blend code: code 1 chords everywhere (linear in the
//      guide's parameter); codes 2 and 3 at rest everywhere (w = h(s) between
//      two sections: the blend adds nothing to the derivative along the guide
//      at either section, so pieces that meet at a section join with matching
//      cross-derivatives); any other code is 1;
//   2  "smooth": interior sections smooth, the end sections at rest (with two
//      sections this is the Hermite step of code 2);
//   3  per-section codes (3 each without codes): a code of 0 or less gives
//      a section chords on both sides (position only, a crease allowed);
//      1 or more is smooth (tangent-continuous; 2 and 3 do not ask for more).
//      At the end sections 0 starts or ends along the chord, more at rest;
//   any other kind is 1.
// Where smooth slopes give a section a negative share (an overshoot), the
// poles are combined in Cartesian form and their weights by the cubic step
// alone, so that rational sections never blend to a weight outside their own.
// The skin path gives kind section_interpolation + 1 with blend code 1, so
// its default (0) is linear; the general sweep gives kind 1 with its blend
// code. Before the first and after the last section the nearest one is
// carried alone.
#pragma once

#include <cstdint>

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "calculus/section_surface.h"

// Work record of the swept-surface engine. Every curve and array in it belongs
// to the record: BSRF_swept_init_api_data(1, ...) frees them (curves with
// evcrvf, arrays with SM_free).
struct SKIN_WORK {
    int32_t guide_count;  // 1 or 2
    CALC_CURVE_struct_s* guides[2];
    double* guide_params;  // section_count x guide_count (+1): entry i + j x section_count
    int32_t section_count;
    CALC_CURVE_struct_s** sections;          // section_count curves
    int32_t interpolation;                   // interpolation kind 1, 2 or 3 (see above)
    int32_t* section_codes;                  // per-section codes of kind 3 (section order), or null
    CALC_CURVE_struct_s* orientation_curve;  // or null
    int32_t orientation_method;              // 0, 2, 3, 4, 7, 8, optionally + 10
    CALC_CURVE_struct_s* second_curve;       // steering curve of method 3, or null
    CALC_CURVE_struct_s* third_curve;        // second steering curve of method 3, or null
    double orientation_vector[3];
    int32_t scale_flag;    // two guides: 1 uniform scaling, 0 stretch along X
    double tolerances[3];  // distance, angle (degrees), distance
    int32_t version;
    int32_t blend_code;  // 1, 2 or 3: the slopes of kind 1 and the place along the guide (see above)
};

// mode 0: *work receives a new zeroed record (interpolation 1, scale flag 1,
// method 4, blend code 1); mode 1: frees *work with everything in it and
// clears it (null accepted). 0 success, 1 bad arguments.
int BSRF_swept_init_api_data(int mode, SKIN_WORK** work);

// The swept surface of the record (caller frees with ev4350). Statuses: 0;
// 1 bad record (no guide, no section, a null curve, a second guide missing);
// 2 a curve that cannot be evaluated or converted; 3 a degenerate frame (a
// guide without tangent, the second guide on the first, two steering curves
// in one line with the guide); 4 the loft failed.
BSURF_DATA* BSRF_cre_swept_bsurf(SKIN_WORK* work, int* status);

// The swept surface rescaled along a scale curve. direction 1: the surface's
// sections run in u and the sweep in v (as the engines make them); each
// iso-v section is scaled about its point at the u start (the edge on the
// guide) so that its far end lies as far from that point as the scale curve's
// point at the same fraction of its range as the section's fraction of v. The
// swept surface's v is the guide's parameter fraction, so the scale curve's
// fraction follows the guide's: the section where the guide is at fraction g
// reaches as far as the scale curve's point at fraction g, whatever the
// stations. The scaled sections are lofted at their own fractions (the
// result's v on [0, 1] is the same fraction of the given surface's v), five
// in each knot span along v and 21 evenly at first; wherever the far edge
// misses its distance by more than the tolerance half way between two of them
// a section is added there, for up to twelve rounds (a corner of the scale
// curve needs several). codes (11, version) are not read; the tolerance (1e-6
// when null or not positive) is the loft's and the far edge's. A new surface
// (ev4350); null with *status 1 for bad input or a section whose ends meet, 4
// when the loft fails or the far edge still misses after the last round.
BSURF_DATA* STYSWEEP_match_scale_cv(const BSURF_DATA* surface, int direction, CALC_CURVE_struct_s* scale_curve,
                                    const int codes[2], const double* tolerance, int* status);

// Surface of sections placed by the call-back (calculus/section_surface.h)
// along the path (over its whole range). At each station the guides' points
// are where the plane through the path point normal to the path meets each
// guide (the nearest point when the plane misses it). The stations start at 21
// even path fractions; each section is lofted at its fraction of v (v is the
// path fraction). Where a station lies farther than the distance tolerance
// from the surface, or the section placed half way between two stations does,
// new stations are put at the middles of the intervals concerned and the
// loft is made again, until every interval passes. curve_count guides, 0 to
// BSRF_SECTION_SURFACE_MAX_CURVES, are taken from `curves` (the rest of the
// array is not read; null for none). tolerances: distance, angle, angle.
// degree (the second option) is the surface's degree across the sections, in
// v: 0 asks for none, which is 3; 1 to BSRF_SECTION_SURFACE_MAX_DEGREE is
// taken as it is (order degree + 1 in v); any other value is refused (status
// 1). options (8 ints) and values (2 doubles) are accepted as the callers
// fill them and not read. Statuses: 0; 1 bad input; 2 a guide point not
// found; the call-back's status (3 when it places no section and gives none);
// 4 the loft failed, or more than 400 stations would be needed. An error the call-back raises passes on, the placed
// sections freed. The sections must be compatible (the call-backs place
// copies of one record, or single segments of one order). Installed as the
// evaluators' section-surface builder when the library loads.
inline constexpr int BSRF_SECTION_SURFACE_MAX_CURVES = 6;
// One less than the builder's 21 stations: the loft through them can have it.
inline constexpr int BSRF_SECTION_SURFACE_MAX_DEGREE = 20;
BSURF_DATA* BSRF_cre_sec_bsurf(void* context, BSRF_section_callback_t callback, CALC_CURVE_struct_s* path,
                               int curve_count, CALC_CURVE_struct_s** curves, const double* tolerances,
                               const int* options, int degree, const double* values, int* status);

// ---- The general sweep of the section sweep path ------------------------------

// Sweep description of sweep_bsurf: one guide (further ones are steering
// curves), at most two sections at guide fractions, over [0, 1] of every curve.
// The curves stay the caller's.
struct SWEEP_DESCRIPTION {
    int32_t guide_count;  // 1; 2: guides[1] steers (kind 3); 3: guides[1] and guides[2] fix the frame
    CALC_CURVE_struct_s* guides[3];
    int32_t section_count;  // 1 or 2
    CALC_CURVE_struct_s* sections[2];
    double section_params[2];                // fractions of guide 1 where the sections lie
    CALC_CURVE_struct_s* orientation_curve;  // or null
    int32_t orientation_kind;                // 7 fixed vector; 2, 5 fixed vector too; 3 steering; else 4
    int32_t scaling_kind;                    // 1 (scale values 1.0): no scaling
    double scale_values[2];
    double vector[3];    // fixed vector of kinds 2, 5 and 7
    int32_t blend_code;  // 1, 2 or 3: how two sections blend (see above); others are 1
};

// The swept surface of a description in the general sweep's own layout: u
// along the guide, v along the sections (bs_rev_dir(surface, 3) gives the
// layout of the other engines). Statuses as BSRF_cre_swept_bsurf.
BSURF_DATA* sweep_bsurf(const SWEEP_DESCRIPTION* description, double tolerance, int* status);

// A new surface with its directions changed: code 1 reverses u, 2 reverses v,
// 3 exchanges u and v. Null for bad input; the given record stays the caller's.
BSURF_DATA* bs_rev_dir(const BSURF_DATA* surface, int code);

// Joins swept pieces in the general sweep's layout (u along the guide, each
// piece's u end on the next one's u start) into one surface in the layout of
// the other engines (u along the sections, v along the guide), lofted through
// their sections. A closed sweep (options[2], the continuity, 1) ends on its
// first section, and the loft through the sections is closed periodically
// (smooth across the seam). The guide and the other
// options are not read. Statuses: 0; 1 bad input; 4 the loft failed.
BSURF_DATA* BSRF_refit_bsfs(int count, BSURF_DATA** pieces, const int* options, CALC_CURVE_struct_s* guide,
                            double tolerance, int* status);
