// The touch variant's user record, shared by its trace call-backs and the
// evaluators of its contact equations.
#pragma once

#include <cstdint>

#include "calculus/trace.h"

namespace Orvo::Surfaces::Touch {

inline constexpr int kFailure = 670961;
// A contact needs the curves this close.
inline constexpr double kContact = 5e-6;
// Touch parameters this far past the touch curve's range still count as on it.
inline constexpr double kTouchRangeSlack = 1e-6;
// A curve parameter within this of an end of the curve's range is at that end:
// the contact solvers clamp their parameters to the ranges, so a parameter
// they stop at lies at an end or clearly inside.
inline constexpr double kAtRangeEnd = 1e-6;

struct User {
    int32_t trace_mode;        // 3
    int32_t orientation_kind;  // 0 guide tangent, 2 fixed vector, 4 orientation curve
    double fixed_vector[3];
    int32_t list_count;                 // 2, or 3 when the orientation curve steers (kind 4)
    b_spline_list_struct* lists[3];     // guide, touch, orientation (the parameters own them)
    b_spline_struct* section;           // the extended section (owned)
    b_spline_struct* reference;         // the section in the start frame about its guide contact (owned)
    double contact_point[3];            // the section's point at its guide contact
    int32_t contact_end;                // 0 the section's start, 1 its end, 2 interior
    double touch_start, touch_end;      // the touch curve's range before extension
    double section_start, section_end;  // the section's range before extension
    double normal[3];                   // the current reference direction N
    double orientation[3];              // the last unit orientation T
    int32_t curve_order;                // largest degree of guide and touch + 1, at least 4
    int32_t section_order;
    int32_t method;        // 2
    int32_t guide_switch;  // 0: one guide
    double touch_tolerance;
    double angle_tolerance;  // radians
    int32_t orientation_option;
    int32_t variant;  // the secondary evaluators' argument for the length of a call
};

// The frame of the section at a guide point G: unit orientation T, the
// reference direction N perpendicular to T and B = T x N.
struct Frame {
    double G[3], T[3], N[3], B[3];
};
// N and B of a frame whose T is set: `normal` made perpendicular to T,
// B = T x N. False when a vector cannot be normalised.
bool CompleteFrame(const double normal[3], Frame* f);

// The reference section's point (and first derivative when d is non-null) at s,
// placed in the frame.
bool PlacedPoint(const User& w, const Frame& f, double s, double S[3], double d[3] = nullptr);

}  // namespace Orvo::Surfaces::Touch
