// The conic sections of a conic sweep as single cubic B-curves. Given the
// section's defining points (found on the guide curves), the section plane
// and, for the face-bounded family, the tangent planes at both ends, a section
// method finds the conic's control triangle (start P0, apex P1, end P2) and its
// weights, and writes the conic as one cubic Bezier segment: exact (the
// rational quadratic raised to degree 3) or polynomial. The bridge and the
// arc-by-radius methods are built whole by calculus (calculus/conic_builders.h).
//
// Methods, with the section data A0, A1, ... (three doubles each):
//   family 1 (every point from the guides):
//     1 start, 2 points, shoulder, end (five points)    2 start, start slope point, 2 points, end
//     3 start, start slope, end, end slope, shoulder    4 start, apex, end, shoulder
//     5 start, apex, end; rho                           6 start, start slope, end, end slope; rho
//     7 start, start slope, end; circular               8 start, a point, end; circle through them
//     9 as 6, then two points on the conic              10 start, apex, end, two points on the conic
//     11 start, end; arc of radius law 1                12 as 6: cubic bridge
//     13 start, apex, end; shoulder at distance law 1 from A0 + A2 - A1
//     14 as 13, then that far point A3                  15 start, end: arc by radius (rho points)
//   family 2 (ends on faces, tangent planes given):
//     1 start, end, shoulder; apex where the three planes meet   2 start, end; rho
//     3 start, end, two points on the conic             4 start, end: cubic bridge
//     5 start; arc of radius law 1 turning by angle law 2 (degrees), law 3 a bend correction
//     7 start, end; circular from a start slope lying in both planes
//
// Laws (identifiers of solidshape/laws.h): 0 rho, 1 radius or distance, 2 angle,
// 3 bend correction; element 4 is the sweep's algorithm version.
#pragma once

#include "calculus/records.h"

// Statuses of conic_bcurv.
enum ConicSectionStatus {
    CONIC_SECTION_OK = 0,
    CONIC_SECTION_NO_RECORD = -1,   // the record constructor refused the poles
    CONIC_SECTION_DEGENERATE = -2,  // success, but the section is a point, a zero angle or radius
    CONIC_SECTION_NO_APEX = 1,      // the apex construction failed, recovery included
    CONIC_SECTION_BAD_WEIGHT = 3,   // a weight below zero: shoulder or points outside the triangle
    CONIC_SECTION_BAD_METHOD = 4,   // a failed intersection of the two-point rule, or an unknown method
    CONIC_SECTION_BAD_RHO = 5,      // rho out of range; methods 13, 14: distance longer than the leg
    CONIC_SECTION_BRIDGE_FAILED = 6,
    CONIC_SECTION_BAD_RADIUS = 7,  // method 11: radius below half the chord; 13, 14: distance too small
                                   // or shoulder on the wrong side
    CONIC_SECTION_RHO_POINTS_FAILED = 8,
};

// One conic section (arguments as listed above the enum). tangent_planes: the
// first end's plane (unit normal, offset) then the second's (family 2 only).
// section_plane: unit normal and offset. rho_option 1 takes *rho, 4 circular
// weights instead of rho, any other rho from law 0. spine_range maps t to the
// normalised law parameter u = ((1 - t) r0 + t r1 - r2) / r3 for laws of type
// above 3. tolerances (distance, angle) go to the rho-points builder.
// Returns the record (freed with ev0952) or null, and always sets *status.
// `construction` is not written. Raises 641139 when family 2 method 5 asks a
// bend correction and the bend-allowance module is absent.
BCURVE_DATA* conic_bcurv(int family, int method, int polynomial, const double* section_data,
                         const double tangent_planes[8], const double section_plane[4], int rho_option,
                         const double* rho, const int laws[5], const double spine_range[4], const double tolerances[2],
                         double t, int* status, double* construction);

// The state that the sections of one sweep share with its other routines: the
// last section's spine parameter t, its normalised law parameter u and the
// sweep's algorithm version. One sweep runs at a time; conic_bcurv_reset_state
// clears it (the sweep does at its start and end).
struct ConicSectionState {
    double t = 0.0;
    double u = 0.0;
    int version = 0;
};
const ConicSectionState& conic_bcurv_ask_state();
void conic_bcurv_reset_state();
