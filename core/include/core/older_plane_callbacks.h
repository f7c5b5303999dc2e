// The older build's plane-constraint record kinds and its inferred-plane callback
// (defined in legacy/, present in `figur_legacy` only;
// legacy/constr_plane_callbacks.h describes the record and every callback). The
// plane definitions of the older build hand their inferred planes to it.
#pragma once

// Constraint kinds of the older record.
inline constexpr int CONSTR_OLDER_KIND_PLAIN = 0;  // through, on, contains
inline constexpr int CONSTR_OLDER_KIND_PARALLEL_PLANE = 1;
inline constexpr int CONSTR_OLDER_KIND_PERPENDICULAR_AXIS = 2;
inline constexpr int CONSTR_OLDER_KIND_TANGENT_FACE = 4;
inline constexpr int CONSTR_OLDER_KIND_OFFSET = 5;
inline constexpr int CONSTR_OLDER_KIND_ANGLE = 6;
inline constexpr int CONSTR_OLDER_KIND_ON_CURVE = 7;  // a point on a curve (the curve's frame)

// The older record: the first 3584 bytes of the current one (solidshape/constr_plane.h).
struct CONSTR_OLDER_data_t;

extern "C" {
// Solves an inferred plane (plane type 0) of the older record and stores it,
// reversed when the record's reverse flag is set; the solver's status with 0, 1
// and 2 passed on and any other as -1.
int CONSTR_PLANE_inferred(CONSTR_OLDER_data_t* data);
}
