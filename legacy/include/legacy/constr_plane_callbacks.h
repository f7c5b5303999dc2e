// The plane-constraint solver callbacks of the older build, one per constraint-
// plane type (CONSTR_PLANE_<type>): each checks the record it is given, tells the
// constraint manager which kind each constraint is, solves with the solver that
// suits the type and stores the solved plane back into the record.
//
// The older build exchanges its own record with the constraint manager, 3584
// bytes: the same layout as the first 3584 bytes of the current record
// (solidshape/constr_plane.h), with the older build's status word and plane type
// in two of the words the current record leaves unused. Its geometry and
// constraint kinds are the older build's; the callbacks hand the solvers a
// current record with the kinds translated, and without the reverse flag: the
// store step alone reverses the solved plane.
//
// Results: the solver's status with 0, 1 and 2 passed on and any other as -1; 1
// for the types that compute the plane themselves; -1, with the record left as
// it was, when the record does not hold the geometries the type needs (their
// count and non-null tags are checked at every checking level) or their kinds do
// not fit the type. A solver's error word is raised as that error's code with
// "Error during evaluate", the record's plane unchanged.
#pragma once

#include <cstddef>

#include "bedrock/om.h"
#include "core/older_plane_callbacks.h"
#include "solidshape/constr_plane.h"

// Geometry kinds of the older record.
inline constexpr int CONSTR_OLDER_GEOM_POINT = 1;
inline constexpr int CONSTR_OLDER_GEOM_CURVE = 2;  // the curve kinds of the on-curve constraints: 2 and 32
inline constexpr int CONSTR_OLDER_GEOM_CURVE_OTHER = 32;
inline constexpr int CONSTR_OLDER_GEOM_FACE = 8;  // a face; with 256 the planar kinds of the angle constraint
inline constexpr int CONSTR_OLDER_GEOM_PLANAR = 256;
inline constexpr int CONSTR_OLDER_GEOM_PLANE_OBJECT = 64;

// Constraint kinds of the older record: core/older_plane_callbacks.h.

// Error of a point on a face whose direction cannot be computed.
inline constexpr int CONSTR_OLDER_ERR_FACE_DIRECTION = 1520028;

// One constraint (1072 bytes): the geometry, its kind and the constraint's kind,
// then the value and expression words the solvers read.
struct CONSTR_OLDER_constraint_t {
    tag_t geom_tag;
    int geom_kind;
    int constr_kind;
    unsigned char rest[1060];
};
static_assert(sizeof(CONSTR_OLDER_constraint_t) == sizeof(CONSTR_MNGMT_constraint_t));
static_assert(offsetof(CONSTR_OLDER_constraint_t, geom_kind) == offsetof(CONSTR_MNGMT_constraint_t, geom_code));
static_assert(offsetof(CONSTR_OLDER_constraint_t, constr_kind) == offsetof(CONSTR_MNGMT_constraint_t, kind));

// The older build's constraint-plane record (3584 bytes).
struct CONSTR_OLDER_data_t {
    int num_geom;                           // 0
    int num_geom_2;                         // 4, the second count word
    CONSTR_OLDER_constraint_t cst_data[3];  // 8
    unsigned char reverse;                  // 3224, the plane's normal is to be reversed
    unsigned char reserved3225[7];          // 3225
    int status;                             // 3232, set by the definitions from a callback's result
    int plane_type;                         // 3236, the method code: 0 inferred, 6 to 8 the principal planes
    int reserved3240[2];                    // 3240
    double previous_plane[21];              // 3248, the current-plane block as it was before a solve
    double point[3];                        // 3416
    double normal[3];                       // 3440
    double matrix[9];                       // 3464, rows X, Y, Z; Z the normal
    double plane_extra[6];                  // 3536, words that travel with the plane into the copy
};
static_assert(sizeof(CONSTR_OLDER_data_t) == 3584, "the older build's record is 3584 bytes");
static_assert(offsetof(CONSTR_OLDER_data_t, cst_data) == offsetof(CONSTR_MNGMT_data_t, constraints));
static_assert(offsetof(CONSTR_OLDER_data_t, reverse) == offsetof(CONSTR_MNGMT_data_t, flip));
static_assert(offsetof(CONSTR_OLDER_data_t, status) == offsetof(CONSTR_MNGMT_data_t, solve_status));
static_assert(offsetof(CONSTR_OLDER_data_t, plane_type) == 3236);
static_assert(offsetof(CONSTR_OLDER_data_t, previous_plane) == offsetof(CONSTR_MNGMT_data_t, previous_plane));
static_assert(offsetof(CONSTR_OLDER_data_t, point) == offsetof(CONSTR_MNGMT_data_t, origin));
static_assert(offsetof(CONSTR_OLDER_data_t, normal) == offsetof(CONSTR_MNGMT_data_t, normal));
static_assert(offsetof(CONSTR_OLDER_data_t, matrix) == offsetof(CONSTR_MNGMT_data_t, matrix));
static_assert(offsetof(CONSTR_OLDER_data_t, plane_extra) == offsetof(CONSTR_MNGMT_data_t, plane_extra));

// The constraint manager's solvers as the callbacks call them (the one each type
// names). This host's solvers answer 0, 1 or 2 only; a constraint manager may
// answer other statuses, which the callbacks return as -1 with the record's plane
// unchanged. A test stands in for such a manager by installing a solver that
// every callback calls instead of its type's (null removes it).
using CONSTR_PLANE_solver_fn_t = int (*)(const CONSTR_MNGMT_data_t* data, double point[3], double normal[3],
                                         MTX3_s* matrix, int* error);
void CONSTR_PLANE_set_solver_stand_in(CONSTR_PLANE_solver_fn_t solver);

// The callbacks. The choice of the constraint that gets a kind:
// - pt_axis, pt_per_axis, pt_par_plane, pt_tan_face: the geometry that is not the
//   point (kind 1) gets 0, 2, 1 or 4;
// - pt_on_curve_par_plane, pt_on_curve_tan_face: the curve (kind 2 or 32) gets 7,
//   the other 1 or 4;
// - plane_at_angle: the planar geometry (8 or 256) gets 6, the other 0;
// - line_tan_face, axis_tan_face: the face (8) gets 4, the other 0.
extern "C" {
// CONSTR_PLANE_inferred: core/older_plane_callbacks.h.
int CONSTR_PLANE_pt_dir(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_thru_plane(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_offset(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_plane_obj(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_natural_plane(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_pt_on_curve(CONSTR_OLDER_data_t* data);
// The plane at a point on a face: the face's normal there (the point's u and v,
// 0 to 1, scaled into the face's parameter box when the kernel gives one);
// 1520028 when the face cannot be evaluated there or has no normal.
int CONSTR_PLANE_pt_on_surf(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_center_plane(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_pt_line(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_thru_pt_curve(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_pt_axis(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_pt_per_axis(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_pt_par_plane(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_pt_tan_face(CONSTR_OLDER_data_t* data);
// A point and a curve: the curve's plane, solved on a copy of one geometry; the
// caller's kinds change only once the curve's geometry is found.
int CONSTR_PLANE_pt_plane_curve(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_pt_on_curve_par_plane(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_pt_on_curve_tan_face(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_plane_at_angle(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_line_line(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_line_axis(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_axis_axis(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_line_tan_face(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_axis_tan_face(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_tan_face_tan_face(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_three_pts(CONSTR_OLDER_data_t* data);
// Always -1.
int CONSTR_PLANE_plane_csys_plane(CONSTR_OLDER_data_t* data);
// The principal planes through the origin by plane type: 6 XY (normal Z), 7 YZ
// (normal X), 8 ZX (normal Y), absolute or in work coordinates; -1 for another
// type, the record unchanged.
int CONSTR_PLANE_abs_plane(CONSTR_OLDER_data_t* data);
int CONSTR_PLANE_wcs_plane(CONSTR_OLDER_data_t* data);
}
