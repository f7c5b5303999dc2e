// Constraint-defined datum planes: a datum plane defined by up to three
// geometric constraints (CONSTRAINT records of curves/ABC.h) on points, lines,
// edges, faces, datum planes and directions, solved by the constraint manager's
// plane solver (solidshape/constr_plane.h). When the solver gives up, a plane
// through a line (two points, or a line and a point on it) is taken when it
// applies; otherwise the update fails. Its display corners are a square sized
// from the active view.
//
// Constraint types and what the solver is told (geometry code, constraint kind):
//   1  the plane passes through the geometry          (as found, through)
//   6  the plane is perpendicular to the geometry     (as found, perpendicular)
//   9  the plane lies at the value's distance from it  (as found, distance)
//   10, 11  through / parallel                          (64, through / parallel)
//   12 a point on a curve at a stored parameter        (128, through)
// Any other type is handed on as a "through" constraint of the geometry found.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/mtx.h"
#include "solidshape/constr_plane.h"

struct CURVE_ABC_plane_data_s;
namespace Orvo {
class DPLANE_CONSTRAINT_parms;
}

// The errors of the evaluation ("%u" is the plane's tag).
inline constexpr int DPLANE_ERR_CANNOT_COMPUTE = 1520030;       // "Cannot compute plane %u"
inline constexpr int DPLANE_ERR_INVALID_CONSTRAINTS = 1520031;  // "Invalid constraints for plane %u"
inline constexpr int DPLANE_ERR_INVALID_PARMS = 1520032;        // "Invalid plane parms"

// The constraint types the plane gives its own meaning to.
inline constexpr int DPLANE_CON_THROUGH = 1;
inline constexpr int DPLANE_CON_PERPENDICULAR = 6;
inline constexpr int DPLANE_CON_DISTANCE = 9;
inline constexpr int DPLANE_CON_THROUGH_PLANE = 10;
inline constexpr int DPLANE_CON_PARALLEL = 11;
inline constexpr int DPLANE_CON_POINT_ON_CURVE = 12;

// The smart object's algorithm version of planes made by DPLANE_create_constraint.
inline constexpr int DPLANE_CONSTRAINT_ALGORITHM_VERSION = 64;

// A new constraint-defined datum plane in the part, one constraint per record in
// order, handed to the update with the option. Lines, curves and datum axes are
// referred to through an associative copy made for the constraint (points,
// directions, datum planes, planes and faces are referred to directly); with a
// map, geometry the map names is replaced by its image and not copied, and each
// copy made is entered as geometry -> copy. A distance record's value becomes
// the constraint's value scalar (from the record's expression when it has one).
// A null list, a null record or a value or help value that is not finite is
// refused with DPLANE_ERR_INVALID_INPUT, nothing made.
tag_t DPLANE_create_constraint(tag_t part, SO_update_option_t option, const CURVE_ABC_plane_data_s* data,
                               OM_tag_map* map);

// Appends a record (type, referenced geometry, value) for each of the first three
// constraints of the definition to the list. With a map, each record's geometry
// that is an associative copy made for its constraint (an extracted curve the
// constraint owns, a line along a datum axis) is entered under the geometry it
// was made of, as the creator entered it: original -> copy.
void DPLANE_CONSTRAINT_get_plane_data(const Orvo::DPLANE_CONSTRAINT_parms* parms, CURVE_ABC_plane_data_s* data,
                                      OM_tag_map* map = nullptr);

// The solver record of the definition: counts, flip, version, each constraint's
// geometry, geometry code, kind and value. Returns 0, or 2 for more than three
// constraints (the record then holds only the counts and the header).
int DPLANE_CONSTRAINT_fill_record(const Orvo::DPLANE_CONSTRAINT_parms* parms, CONSTR_MNGMT_data_t* record);

// The display square of a constraint-defined plane about its point and matrix
// (DPLANE_ask_point, DPLANE_ask_matrix); returns 0.
int DPLANE_CONSTRAINT_parms_get_end_points(tag_t dplane, double corners[4][3]);
// The square about the origin with sides along the matrix's X and Y: half-diagonal
// h = 0.0625 times the spread of the active view's clipping values
// (show/view_clipping.h), or 25 when that is not positive; corners at
// O + h unit(X + Y), O + h unit(X - Y), O + h unit(-X - Y), O + h unit(Y - X).
void DPLANE_CONSTRAINT_parms_get_end_points_from_origin_and_matrix(const double origin[3], const MTX3_s* matrix,
                                                                   double corners[4][3]);
