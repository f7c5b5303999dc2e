// The plane record of the constraint manager and its plane solver.
//
// CONSTR_MNGMT_data_t is the record that planes, their definitions and the plane
// dialogs exchange with the solver. Its byte layout is part of the exchange: the
// offsets below are pinned by static asserts. Up to three constraint entries of
// 1072 bytes each name a geometry, its geometry code, the constraint's kind and a
// value; the record then holds the flip, the current plane (origin, normal, matrix
// rows X, Y, Z), a copy of the previous plane, the version and the plane method type.
//
// The solver (CONSTR_MNGMT_plane_evaluate) is analytic: it recognises the
// constraint sets of the table in constr_plane.cpp (three points, point and normal,
// through a line, parallel or perpendicular, offset, angle, bisector, tangent to a
// cylinder, the section of a curve, at a distance from a line, at an angle to a
// line) and refuses every other set. The geometry of a tag is asked of the
// resolver that the library installs (CONSTR_MNGMT_set_geometry_resolver), because
// points, lines, planes and directions are the library's objects; faces of bodies
// (face entities and face references) are read here, through the kernel faces
// their entities are linked to, in part units.
#pragma once

#include <cstddef>

#include "bedrock/om.h"
#include "numera/mtx.h"

// Geometry codes of a constraint entry (the `geom_code` field).
inline constexpr int CONSTR_GEOM_POINT = 1;
inline constexpr int CONSTR_GEOM_SOLID_EDGE = 2;  // a linear solid edge
inline constexpr int CONSTR_GEOM_LINE = 4;        // any other linear geometry
inline constexpr int CONSTR_GEOM_PLANE = 8;       // a plane, datum plane or face
inline constexpr int CONSTR_GEOM_DIRECTION = 16;
inline constexpr int CONSTR_GEOM_OTHER = 32;
// A point on a curve: the entry names the curve, and the point (on it, at the
// constraint's parameter) is the record's `prev.curve_point`; the solver reads it
// as a point carrying the curve's unit tangent there. One such entry per record.
inline constexpr int CONSTR_GEOM_POINT_ON_CURVE = 128;

// Constraint kinds of a constraint entry (the `kind` field, the entry's first
// classification number).
inline constexpr int CONSTR_KIND_THROUGH = 0;        // the plane contains the geometry
inline constexpr int CONSTR_KIND_PARALLEL = 1;       // normal perpendicular to a line / along a plane's normal
inline constexpr int CONSTR_KIND_PERPENDICULAR = 2;  // normal along a line or direction / perpendicular to a plane's
inline constexpr int CONSTR_KIND_TANGENT = 3;        // tangent to a cylinder
inline constexpr int CONSTR_KIND_BISECTOR = 4;       // bisects two planes (both entries of this kind)
inline constexpr int CONSTR_KIND_DISTANCE = 5;       // at the value's distance from a plane (role 1: reversed)
inline constexpr int CONSTR_KIND_ANGLE = 6;          // at the value's angle (degrees) to a plane
inline constexpr int CONSTR_KIND_SECTION = 7;        // a section of a curve (reverse-section flag, Frenet subtype)

// Frenet subtypes of a section constraint (the entry's `frenet_subtype`): the
// vector of the curve's Frenet frame at the section point that is the plane's
// normal. The other subtypes of the plane dialogs place the plane by geometry
// besides the curve (a point, a vector, an axis); the solver does not take them.
inline constexpr int CONSTR_FRENET_NOT_SPECIFIED = 0;  // as the tangent
inline constexpr int CONSTR_FRENET_TANGENT = 1;        // the plane normal to the curve
inline constexpr int CONSTR_FRENET_NORMAL = 2;         // the rectifying plane
inline constexpr int CONSTR_FRENET_BINORMAL = 3;       // the osculating plane

// Solver statuses.
inline constexpr int CONSTR_SOLVE_NOT_SOLVED = 0;
inline constexpr int CONSTR_SOLVE_SOLVED = 1;
inline constexpr int CONSTR_SOLVE_FAILED = 2;

// A point at most this far from a line or plane (part units, absolute) lies on
// it: the solver's coincidence tolerance, the one it reports solutions at.
inline constexpr double CONSTR_MNGMT_COINCIDENCE_TOLERANCE = 1e-8;

// The solver's error when the record holds more constraints than its entries.
inline constexpr int CONSTR_ERR_BAD_RECORD = 1520040;

// One constraint entry (1072 bytes).
struct CONSTR_MNGMT_constraint_t {
    tag_t geom;           // +0    referenced geometry
    int geom_code;        // +4    CONSTR_GEOM_*
    int kind;             // +8    CONSTR_KIND_* (first classification number)
    int role;             // +12   side value or role in a pair (second classification number)
    int percent;          // +16   percent flag
    int face_ref;         // +20   face reference of the geometry, 0 for none
    double value;         // +24   distance, angle (degrees) or parameter
    char exp_name[1024];  // +32   name of the value's expression, or "0.0"; always terminated
    tag_t exp;            // +1056 expression of the value, 0 for none
    int reverse_section;  // +1060
    int frenet_subtype;   // +1064
    int orientation;      // +1068 which of two solutions (0 or 1)
};
static_assert(sizeof(CONSTR_MNGMT_constraint_t) == 1072);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, geom_code) == 4);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, kind) == 8);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, role) == 12);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, percent) == 16);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, value) == 0x18);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, exp_name) == 0x20);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, exp) == 0x420);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, reverse_section) == 1060);
static_assert(offsetof(CONSTR_MNGMT_constraint_t, frenet_subtype) == 1064);

// The offset block: the offset object (an expression or scalar) and its flip.
struct CONSTR_MNGMT_offset_data_t {
    tag_t offset;
    int flip;
};

inline constexpr int CONSTR_MNGMT_MAX_CONSTRAINTS = 3;

// The constraint-manager record (4656 bytes).
struct CONSTR_MNGMT_data_t {
    int num_constraints;                                                  // 0x000
    int num_geoms;                                                        // 0x004
    CONSTR_MNGMT_constraint_t constraints[CONSTR_MNGMT_MAX_CONSTRAINTS];  // 0x008
    unsigned char flip;                                                   // 0xC98 3224
    unsigned char within_modelling;  // 0xC99 3225 (also the two-linear test option)
    unsigned char solve_flag;        // 3226 set by the definitions
    unsigned char reserved227[5];    // 3227
    int solve_status;                // 3232
    int reserved236[3];              // 3236
    // The previous plane (origin, normal, matrix and the six words after them), as
    // copied before each solve; the point on the curve of a point-on-curve
    // constraint shares its sixteenth to eighteenth double (0xD28).
    union {
        double previous_plane[21];  // 3248
        struct {
            double previous_origin[3];
            double previous_normal[3];
            double previous_matrix[9];
            double curve_point[3];  // 0xD28 3368
            double previous_extra[3];
        } prev;
    };
    double origin[3];                   // 0xD58 3416
    double normal[3];                   // 0xD70 3440
    double matrix[9];                   // 0xD88 3464
    double plane_extra[6];              // 3536
    int record_kind;                    // 0xE00 3584, 2
    int version;                        // 0xE04 3588
    int mode;                           // 0xE08 3592: 2 for data below version 8192, else 1 (0 from datum planes)
    int method_type;                    // 3596 PlaneTypes.MethodType
    CONSTR_MNGMT_offset_data_t offset;  // 3600
    unsigned char reserved[4656 - 3608];
};
static_assert(sizeof(CONSTR_MNGMT_data_t) == 4656);
static_assert(offsetof(CONSTR_MNGMT_data_t, num_geoms) == 4);
static_assert(offsetof(CONSTR_MNGMT_data_t, constraints) == 8);
static_assert(offsetof(CONSTR_MNGMT_data_t, flip) == 0xC98);
static_assert(offsetof(CONSTR_MNGMT_data_t, within_modelling) == 0xC99);
static_assert(offsetof(CONSTR_MNGMT_data_t, previous_plane) == 3248);
static_assert(offsetof(CONSTR_MNGMT_data_t, prev.curve_point) == 0xD28);
static_assert(offsetof(CONSTR_MNGMT_data_t, origin) == 0xD58);
static_assert(offsetof(CONSTR_MNGMT_data_t, normal) == 0xD70);
static_assert(offsetof(CONSTR_MNGMT_data_t, matrix) == 0xD88);
static_assert(offsetof(CONSTR_MNGMT_data_t, record_kind) == 0xE00);
static_assert(offsetof(CONSTR_MNGMT_data_t, version) == 0xE04);
static_assert(offsetof(CONSTR_MNGMT_data_t, mode) == 0xE08);
static_assert(offsetof(CONSTR_MNGMT_data_t, method_type) == 3596);

// All fields zero, the expression names "0.0", the plane at the origin with the
// identity matrix (normal 0, 0, 1).
void CONSTR_MNGMT_init_data(CONSTR_MNGMT_data_t* data);

// The offset block of the record.
void CONSTR_MNGMT_get_offset_and_flip(const CONSTR_MNGMT_data_t* data, CONSTR_MNGMT_offset_data_t* offset);
void CONSTR_MNGMT_set_offset_and_flip(CONSTR_MNGMT_data_t* data, const CONSTR_MNGMT_offset_data_t* offset);

// Whether planes of the method type carry an offset along their normal: the
// methods through geometry (point and direction 0 and the methods without
// geometry aside).
bool CONSTR_MNGMT_isOffsetAllowed(int method_type);

// The origin moved along the normal by the offset distance (reversed when exactly
// one of offset flip and plane flip is set): forward with `forward` true, back
// (undoing the offset) with false. No offset distance moves nothing.
void CONSTR_MNGMT_adjust_plane_origin_for_offset(const double origin[3], const double normal[3], double distance,
                                                 bool offset_flip, bool plane_flip, bool forward, double out[3]);

// The geometry of a tag as the solver uses it: a point (with the unit tangent of
// its curve for a point on a curve, else a zero vector), a line (point and unit
// direction), a plane (point and unit normal), a direction (point and unit
// vector) or a cylinder (axis point, unit axis, radius).
enum CONSTR_MNGMT_geometry_kind_t {
    CONSTR_GEOMETRY_NONE = 0,
    CONSTR_GEOMETRY_POINT,
    CONSTR_GEOMETRY_LINE,
    CONSTR_GEOMETRY_PLANE,
    CONSTR_GEOMETRY_DIRECTION,
    CONSTR_GEOMETRY_CYLINDER,
};
struct CONSTR_MNGMT_geometry_s {
    CONSTR_MNGMT_geometry_kind_t kind = CONSTR_GEOMETRY_NONE;
    double point[3] = {0, 0, 0};
    double vector[3] = {0, 0, 0};
    double radius = 0.0;
};
// Answers the geometry of a tag; false when it has none the solver can use.
using CONSTR_MNGMT_geometry_resolver_fn_t = bool (*)(tag_t geometry, CONSTR_MNGMT_geometry_s* out);
// Installs the resolver (the library's, at start-up); null removes it. Without a
// resolver only faces and edges are known.
void CONSTR_MNGMT_set_geometry_resolver(CONSTR_MNGMT_geometry_resolver_fn_t resolver);
// The resolver installed now; null when none is.
CONSTR_MNGMT_geometry_resolver_fn_t CONSTR_MNGMT_ask_geometry_resolver();
// The geometry of a tag: the resolver's answer, else a planar or cylindrical face
// named by its face entity or a face reference (a plane with the face's normal, a
// cylinder with its axis and radius), or a linear edge named by its edge entity
// or an edge reference (a line from its first vertex to its second), in part
// units. A kernel tag is neither.
bool CONSTR_MNGMT_ask_geometry(tag_t geometry, CONSTR_MNGMT_geometry_s* out);

// Solves the plane of the record's constraints into origin, normal and matrix
// (rows X, Y, Z; Z the normal; the record's flip reverses the normal; the offset
// block's expression moves the origin along the normal, for methods that allow
// an offset, reversed when exactly one of plane flip and offset flip is set). The
// outputs start as the caller's values and are written only on success. Returns
// CONSTR_SOLVE_SOLVED, or CONSTR_SOLVE_FAILED for a set it does not know, geometry
// it cannot read, or a degenerate configuration (collinear points, a point on the
// line, parallel lines, an angle to a line parallel to the plane, a point inside
// the cylinder, a point nearer a line than its distance); `error` is 0 but for a record of more than three constraints
// (CONSTR_ERR_BAD_RECORD).
//
// A section constraint (alone in the record) names a curve (any curve the
// evaluators know) and solves to the plane through the curve's point at the
// entry's value along it: an arc length from the curve's start, or with the
// percent flag (`percent` 1) a percentage of its length from 0 to 100; the
// reverse-section flag takes the curve the other way (the place measured from
// its end, the tangent and binormal reversed). The Frenet subtype gives the
// normal (CONSTR_FRENET_*). It fails for a place off the curve (beyond the part's
// length tolerance), a value that is not finite, a point without tangent, a
// straight point for the rectifying or osculating plane (no principal normal),
// and the subtypes that need further geometry.
int CONSTR_MNGMT_plane_evaluate(const CONSTR_MNGMT_data_t* data, double origin[3], double normal[3], MTX3_s* matrix,
                                int* error);
