// The constraint manager's solvers for particular plane types, beside the general
// one (CONSTR_MNGMT_plane_evaluate, solidshape/constr_plane.h): each reads the
// record's constraints through the same geometry resolver and, as the general
// solver, answers CONSTR_SOLVE_SOLVED with the plane in origin, normal and matrix
// (rows X, Y, Z; Z the normal; the record's flip reverses the normal) or
// CONSTR_SOLVE_FAILED with the outputs untouched; `error` is 0 but for a record
// of more constraints than its entries (CONSTR_ERR_BAD_RECORD).
#pragma once

#include "solidshape/constr_plane.h"

// A point and a line, direction or plane (in either order): the plane through the
// point normal to the line's or direction's vector or the plane's normal.
int CONSTR_MNGMT_solver_plane_pt_dir(const CONSTR_MNGMT_data_t* data, double origin[3], double normal[3],
                                     MTX3_s* matrix, int* error);
// A point on a curve (the first constraint): the plane through the point normal to
// the curve's tangent there (the normal plane of the curve's Frenet frame). A
// section constraint on a curve is solved as CONSTR_MNGMT_plane_evaluate solves it.
int CONSTR_MNGMT_solver_plane_frenet(const CONSTR_MNGMT_data_t* data, double origin[3], double normal[3],
                                     MTX3_s* matrix, int* error);
// Two planes: the plane midway between parallel planes, else the plane that
// bisects them (through the line where they meet; the constraints' orientation
// chooses which of the two).
int CONSTR_MNGMT_solver_plane_pln_center_general(const CONSTR_MNGMT_data_t* data, double origin[3], double normal[3],
                                                 MTX3_s* matrix, int* error);
// The point of a constraint's geometry (a point's position, a point of a line,
// plane, direction or cylinder): 0, or CONSTR_ERR_NO_POINT for a geometry that
// cannot be read (the point is then untouched).
inline constexpr int CONSTR_ERR_NO_POINT = 2660010;
int CONSTR_MNGMT__get_point_geometry(const CONSTR_MNGMT_constraint_t* constraint, double point[3]);
