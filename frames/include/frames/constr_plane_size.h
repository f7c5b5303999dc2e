// The display rectangle of a constraint-defined plane: sized from its constraint
// geometry, the current view and the solid bodies of the work part, and moved
// onto another origin and orientation. All geometry in absolute model coordinates.
// A rectangle is four corners c0, c1, c2, c3 (twelve doubles) around it; a box is
// six doubles: minimum x, y, z, then maximum x, y, z.
#pragma once

#include "solidshape/constr_plane.h"

// The four corners of the plane's display rectangle. With a plane tag the origin
// and matrix are the plane entity's, with 0 the record's. The constraints widen a
// box starting at the origin (points, linear geometry, solid faces and edges) that
// the constraint manager's get_plane_size covers; a datum plane among them gives
// its own corners (rebuilt about the origin and clamped to the screen and the
// bodies when the other of exactly two constraints is a solid face). A constraint
// whose entity is dead gives the plane's unit square about the origin, or four
// corners at the origin without a plane tag. A kernel box failure of a constraint
// entity is raised.
void CONSTR_PLANE_get_plane_size(tag_t plane, const CONSTR_MNGMT_data_t* data, double corners[12]);

// Moves the rectangle (in place) so that its centre lies on `origin` and its plane
// is turned from its own orientation (Z along its normal) onto `matrix` about its
// centre.
void CONSTR_PLANE_transform_point(const double origin[3], const MTX3_s* matrix, double corners[12]);

// The box the constraints widen when nothing else bounds them: the solid bodies
// of the work part doubled about their centre while the view shows more than
// them, else the view's cube (a third of its x-y clipping in every coordinate);
// without bodies (or when a body's kernel box fails) a cube about the origin of
// 0.415 of the view cube's diagonal over root 2 on each side.
void CONSTR_PLANE_default_box(double box[6]);

// The solid bodies of the work part: their count, united box (model lengths) and
// its diagonal. 0, or the kernel error that ended the walk.
int CONSTR_PLANE_ask_bodies_box(int* count, double box[6], double* diagonal);

// Whether a constraint entity may be read: alive, or a promotion not asleep.
bool CONSTR_PLANE_check_geom(tag_t entity);
