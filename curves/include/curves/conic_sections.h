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

// --- Surfaces swept by conic sections ---------------------------------------

struct CALC_CURVE_struct_s;
struct SURF;

// The largest number of sections a sweep builds; refining beyond it ends the
// sweep with status 4. Each refinement pass at most doubles the open
// intervals, so this allows about seven passes from the first sections.
inline constexpr int CONIC_SWEEP_MAX_SECTIONS = 400;

// A B-surface swept by conic sections (u along each section, v along the
// spine): at each section parameter the guides are cut with the plane normal
// to the spine, conic_bcurv builds the section from those points, and the
// sections are skinned; the middle of each interval is compared with the
// surface and added as a section where they differ by more than the distance
// tolerance (bridge methods: also by their end tangents' angle). Arguments:
// family (1 every point from the guides; 2 the section ends lie on faces,
// whose tangent planes there the sections take; 3 family 2 with the normals
// of the near-normal face lists), method (1 to 15, family 2: 1 to 7), polynomial
// (0 rational, 1 polynomial, 2 polynomial with the surface raised to order 6
// along the sections), the guides (as many as the method has section points:
// family 2 methods 1 to 7 take 3, 2, 4, 2, 1, 0, 2), faces (evaluator surfaces
// of the first and second end; methods 5 and 7 use the first only; unused by
// family 1), the spine and its sense (-1 reverses; it also reverses the face
// normals), tolerances (distance, angle in degrees), apex request,
// rho option and rho, laws (conic_bcurv's five, element 5 asks for sixth order
// across the sections from version 1), the status, the apex curve (a B-curve
// through the section apexes, when asked) and the construction output.
// Statuses as the sweep's table: 0, 1 cut failed, 2 illegal spine, 3 section
// not built, 4 too many sections, 5 apex, 6 a conic over 180 degrees, 7
// skinning failed, 8 null patches, 9 aborted, 10 two-point rule, 11 rho, 12
// radius below half the chord, 13 a degenerate middle section, 14 and 15
// family 2 method 6 (no construction) at its first and last section. A
// family or method out of range, or no spine, gives -1 and null. Errors of
// other codes are passed on (641139 of a bend correction without its module).
// From algorithm version 40 (laws element 4) the sections are placed by the
// section-surface builder the surface constructions install
// (calculus/section_surface.h) at its stations along the spine, with no
// refinement of the sweep's own (sixth-order sections: the builder's surface
// raised to order 6 across them): its errors 1 to 3 give status 2, any other
// (or no builder) status 7; the sections' own failures give the statuses
// above. Status 4 and 9 belong to the own refinement of earlier versions.
// One sweep at a time: the sweep shares module state with conic_bcurv.
BSURF_DATA* conic_bsurf(int family, int method, int polynomial, CALC_CURVE_struct_s* const* guides,
                        SURF* const faces[2], CALC_CURVE_struct_s* spine, int sense, const double tolerances[2],
                        int apex_request, int rho_option, const double* rho, const int laws[6], int* status,
                        BCURVE_DATA** apex_curve, double* construction);

// The face lists of the near-normal mode (kernel faces of the first and the
// second end; a list of one entry leaves that end to its evaluator face):
// mode 1 stores copies of both lists (list 1 needs an entry: 1 returned and
// nothing changed otherwise; list 2 may be empty); any other mode releases
// both. 0 otherwise. A sweep of family 1 or 2 releases them too.
int f_set_conic_bsurf(int mode, int count1, const int* list1, int count2, const int* list2);
// The stored lists (for the near-normal mode and its tests).
void f_ask_conic_bsurf(int* count1, const int** list1, int* count2, const int** list2);
