// What the constraint manager tells about a plane record beyond solving it: the
// plane methods that fit its constraints, whether a face is one whose axis a
// plane can pass through, and the entity that a constraint's geometry stands for.
#pragma once

#include "solidshape/constr_plane.h"

// Plane method codes, as the plane definitions and their scripting face number
// them (the record's `method_type`).
inline constexpr int CONSTR_METHOD_UNDEFINED = 0;
inline constexpr int CONSTR_METHOD_INFERRED = 1;
inline constexpr int CONSTR_METHOD_COINCIDENT = 2;
inline constexpr int CONSTR_METHOD_PARALLEL = 5;
inline constexpr int CONSTR_METHOD_PARALLEL_POINT = 6;
inline constexpr int CONSTR_METHOD_PERPENDICULAR = 7;
inline constexpr int CONSTR_METHOD_CENTER = 10;
inline constexpr int CONSTR_METHOD_TANGENT_POINT = 13;
inline constexpr int CONSTR_METHOD_TANGENT_PAR_PLANE = 15;
inline constexpr int CONSTR_METHOD_DISTANCE = 19;
inline constexpr int CONSTR_METHOD_ANGLE = 20;
inline constexpr int CONSTR_METHOD_FRENET = 21;
inline constexpr int CONSTR_METHOD_POINT_DIR = 22;
inline constexpr int CONSTR_METHOD_POINT = 23;
inline constexpr int CONSTR_METHOD_THREE_POINTS = 25;
inline constexpr int CONSTR_METHOD_LINE = 26;
inline constexpr int CONSTR_METHOD_TWO_LINES = 27;
inline constexpr int CONSTR_METHOD_FIXED = 38;

// No entity stands for a constraint's geometry (a dead tag, or a face reference
// whose face is gone).
inline constexpr int CONSTR_ERR_NO_ENTITY = 2660033;

// The methods that fit the record's constraints, judged by each constraint's
// kind and geometry code (the geometry itself is not read), best first: the
// method of the set, then Inferred (1) for every set the analytic solver
// recognises (solidshape/constr_plane.h). The sets and their methods (entries in
// any order):
//
//   plane DISTANCE                              Distance (19)
//   curve SECTION                               Frenet (21)
//   plane THROUGH                               Coincident (2)
//   point THROUGH                               Point (23)
//   line THROUGH                                Line (26)
//   three points THROUGH                        ThreePoints (25)
//   point THROUGH + line/direction PERPENDICULAR PointDir (22)
//   point THROUGH + plane PARALLEL              ParallelPoint (6)
//   line THROUGH + point THROUGH                Inferred (1)
//   line THROUGH + line THROUGH                 TwoLines (27)
//   line THROUGH + plane PERPENDICULAR          Perpendicular (7)
//   line THROUGH + plane PARALLEL               Parallel (5)
//   line THROUGH + plane ANGLE                  Angle (20)
//   plane BISECTOR + plane BISECTOR             Center (10)
//   face TANGENT + point THROUGH                TangentPoint (13)
//   face TANGENT + plane PARALLEL               TangentParPlane (15)
//
// A point is a point or a point on a curve; a line a solid edge, a line or a
// direction; a plane a plane, datum plane or face. Any other set fits no method: 0 with an empty list. The list is
// allocated with SM_alloc and freed by the caller (null when empty). Returns 0,
// or CONSTR_ERR_BAD_RECORD (nothing listed) for a record of more constraints
// than its entries.
int CONSTR_MNGMT_ask_methods(const CONSTR_MNGMT_data_t* data, int* count, int** methods);

// The kind of constraint the method gives the entry at `index` of `count`
// entries whose geometry codes are `codes` (CONSTR_GEOM_*): the entry's kind in
// the first set of the table above of that method whose entries' shapes fit
// (a section fits any geometry). -1 when no set of the method fits.
int CONSTR_MNGMT_classify_constraint(int method, int index, int count, const int* codes);

// Whether a face entity lies on a cylinder, cone, torus or surface of
// revolution: a face with an axis. Anything else (a kernel tag included) is not.
bool CONSTR_MNGMT_is_cyl_con_tor_rev_face(tag_t face);

// Whether a point lies on the plane through `origin` with the normal `normal`
// (of any non-zero length): its distance from that plane is at most
// `tolerance`. A zero normal names no plane: no point is on it.
bool CONSTR_MNGMT_point_on_plane(const double point[3], const double origin[3], const double normal[3],
                                 double tolerance);

// Rebuilds the display of a datum plane after its corners moved off the plane
// it was shown on; `regenerate` asks for the redraw in every view as well. This
// host draws nothing: the call is kept in the display-change log
// (show/display_changes.h) with the datum plane and, as its count, the flag.
void display_datum_plane(tag_t dplane, bool regenerate);

// The entity that a constraint's geometry stands for: the edge (or curve) of an
// edge reference, the face entity of a face reference, any other live object
// itself. A geometry that stands for nothing
// answers 0 with CONSTR_ERR_NO_ENTITY in `error` (0 otherwise). The record is
// the one the geometry belongs to; this host needs nothing of it.
tag_t CONSTR_MNGMT_get_zw_eid(const CONSTR_MNGMT_data_t* data, tag_t geometry, int* error);

// How two linear objects (lines, edges, directions, axes: what the solver reads
// as lines) lie in space: CONSTR_LINEAR_MEETING when they cross in a point,
// CONSTR_LINEAR_PARALLEL when parallel and apart, CONSTR_LINEAR_SKEW when they
// neither meet nor are parallel, CONSTR_LINEAR_ON_ONE_LINE when they lie on one
// line; CONSTR_LINEAR_UNKNOWN when either is no linear object the solver can
// read. Lines meet or lie on one line within the solver's coincidence tolerance
// and are parallel within the angle tolerance. The option of the record (its
// byte at 0xC99) is accepted for the exchange: the lines here are unbounded, so
// it changes nothing.
inline constexpr int CONSTR_LINEAR_UNKNOWN = -1;
inline constexpr int CONSTR_LINEAR_MEETING = 0;
inline constexpr int CONSTR_LINEAR_PARALLEL = 1;
inline constexpr int CONSTR_LINEAR_SKEW = 2;
inline constexpr int CONSTR_LINEAR_ON_ONE_LINE = 3;
int CONSTR_MNGMT__check_spatial_relationship_of_two_linear(tag_t first, tag_t second, unsigned char option);
