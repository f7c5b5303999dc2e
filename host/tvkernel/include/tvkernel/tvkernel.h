// The solid-modelling kernel interface: entities addressed by integer tags,
// geometry (points, curves, surfaces), topology (bodies, faces, loops, fins,
// edges, vertices), evaluation, boxes, range (distance) queries, intersections,
// imprinting and sheet bodies.
//
// Conventions
// - Every call returns a TK_ERROR_t: TK_ERROR_no_errors (0) on success, a
//   non-zero code otherwise; nothing is thrown across this interface and
//   outputs are left cleared (0 / null / empty) on failure.
// - Tags are positive ints, 0 is the null tag; a tag is never reused, so a
//   deleted entity's tag stays invalid for the rest of the session.
// - Lengths are kernel lengths. The kernel knows no part units: callers scale
//   positions in and out with the part's kernel scale factors.
// - Arrays handed out are owned by the caller and released with TK_MEMORY_free.
// - Geometry is unbounded where the surface or curve is (lines, planes,
//   cylinders); such directions are reported over [-TK_SIZE_BOX, TK_SIZE_BOX].
#pragma once

#include <cstddef>

typedef int TK_ERROR_t;
typedef int TK_ENTITY_t;
typedef int TK_CLASS_t;
typedef int TK_LOGICAL_t;  // 0 false, 1 true

// ---------------------------------------------------------------------------
// Error codes
enum : TK_ERROR_t {
    TK_ERROR_no_errors = 0,
    TK_ERROR_not_an_entity = 1001,  // null, unknown or deleted tag
    TK_ERROR_wrong_class = 1002,    // the entity is of the wrong class for the call
    TK_ERROR_bad_value = 1003,      // NaN, infinite, out-of-range or inconsistent value
    TK_ERROR_degenerate = 1004,     // zero vector, zero radius, coincident points
    TK_ERROR_null_argument = 1005,  // a required pointer argument is null
    TK_ERROR_bad_version = 1006,    // an option record of an unknown version
    TK_ERROR_not_periodic = 1007,
    TK_ERROR_failed = 1008,             // the geometric operation did not succeed
    TK_ERROR_unsupported = 1009,        // the entity is of a class the call cannot handle
    TK_ERROR_bad_knots = 1010,          // B-curve knots out of order or wrong count
    TK_ERROR_too_few_vertices = 1011,   // B-curve with fewer vertices than its order
    TK_ERROR_outside_range = 1012,      // a parameter outside the entity's range
    TK_ERROR_attached_geometry = 1013,  // geometry of a body's faces, edges or vertices
};

// ---------------------------------------------------------------------------
// Entity classes
enum : TK_CLASS_t {
    TK_CLASS_null = 0,
    // topology
    TK_CLASS_body = 301,
    TK_CLASS_face = 303,
    TK_CLASS_loop = 304,
    TK_CLASS_fin = 305,
    TK_CLASS_edge = 306,
    TK_CLASS_vertex = 307,
    // geometry
    TK_CLASS_point = 2001,
    TK_CLASS_line = 3001,
    TK_CLASS_circle = 3002,
    TK_CLASS_ellipse = 3003,
    TK_CLASS_icurve = 3004,  // an intersection curve of two surfaces (no standard form)
    TK_CLASS_bcurve = 3005,
    TK_CLASS_spcurve = 3006,      // a parameter-space curve on a surface
    TK_CLASS_other_curve = 3009,  // curves of another form (offset curves, ...)
    TK_CLASS_plane = 4001,
    TK_CLASS_cyl = 4002,
    TK_CLASS_cone = 4003,
    TK_CLASS_sphere = 4004,
    TK_CLASS_torus = 4005,
    TK_CLASS_bsurf = 4006,
    TK_CLASS_blend = 4007,  // rolling-ball blend of two supporting surfaces
    TK_CLASS_offset = 4008,
    TK_CLASS_spun = 4010,
    TK_CLASS_swept = 4011,
    TK_CLASS_other_surf = 4019,  // surfaces of another form
};

// Tokens of option and result records.
enum : int {
    // curve and surface parameter bounds
    TK_PARAM_bound_finite = 18001,
    TK_PARAM_bound_infinite = 18002,
    TK_PARAM_bound_degenerate = 18004,  // the boundary collapses to a point (sphere pole)
    // periodicity
    TK_PARAM_periodic_no = 18020,
    TK_PARAM_periodic_yes = 18021,     // periodic, the period is the interval length
    TK_PARAM_periodic_closed = 18022,  // closed (ends where it starts) but not periodic
    // range queries
    TK_range_bound_none = 18260,
    TK_range_bound_distance = 18261,  // only results closer than `distance_bound`
    TK_range_found = 18270,
    TK_range_not_found = 18271,
    TK_range_guess_none = 22820,
    TK_range_type_minimum = 23760,
    TK_range_type_minimum_curve = 23761,  // minimum; parameters reported on both ends
    // loop types
    TK_LOOP_type_outer = 5412,
    TK_LOOP_type_inner = 5413,
    TK_LOOP_type_winding = 5414,  // runs round a periodic surface (a cylinder's rim)
    // body types
    TK_BODY_type_solid = 5603,
    TK_BODY_type_sheet = 5604,
    TK_BODY_type_wire = 5605,
    // intersection point types
    TK_intersect_simple = 20001,
    TK_intersect_tangent = 20002,
    // B-curve extension
    TK_extension_linear = 22750,
    TK_extension_natural = 22751,
    TK_extension_length = 23083,        // extend by the given length
    TK_extension_none = 23080,          // leave this end as it is (so does any other token)
    TK_extension_extend_curve = 23450,  // make a new curve, keep the old one
    TK_extension_done = 23070,
    TK_extension_not_made = 23073,
};

// ---------------------------------------------------------------------------
// Plain records
struct TK_VECTOR_s {
    double coord[3];
};

struct TK_UV_s {
    double param[2];
};

// u low, v low, u high, v high.
struct TK_UVBOX_s {
    double param[4];
};

// An axis-aligned box: minimum x, y, z, then maximum x, y, z.
struct TK_BOX_s {
    double coord[6];
};

struct TK_INTERVAL_s {
    double value[2];
};

// A right-handed frame: location, axis (z) and reference direction (x).
struct TK_AXIS2_sf_s {
    TK_VECTOR_s location;
    TK_VECTOR_s axis;
    TK_VECTOR_s ref_direction;
};

struct TK_AXIS1_sf_s {
    TK_VECTOR_s location;
    TK_VECTOR_s axis;
};

struct TK_POINT_sf_s {
    TK_VECTOR_s position;
};

// Half extent of the kernel's modelling space; unbounded geometry is reported
// over [-TK_SIZE_BOX, TK_SIZE_BOX] in its unbounded directions.
inline constexpr double TK_SIZE_BOX = 1.0e6;
// Distances below this are zero for the kernel (kernel lengths).
inline constexpr double TK_LINEAR_PRECISION = 1.0e-8;
// Angles below this are zero for the kernel (radians).
inline constexpr double TK_ANGULAR_PRECISION = 1.0e-11;

// ---------------------------------------------------------------------------
// Entities and memory

// Whether the tag is a live entity of this session.
TK_ERROR_t TK_ENTITY_is(TK_ENTITY_t entity, TK_LOGICAL_t* is_entity);
TK_ERROR_t TK_ENTITY_ask_class(TK_ENTITY_t entity, TK_CLASS_t* class_);
// Deletes geometry entities and bodies (with all their topology). Faces,
// loops, fins, edges and vertices are deleted only with their body.
TK_ERROR_t TK_ENTITY_delete(int n_entities, const TK_ENTITY_t* entities);
// An independent copy of a geometry entity or a body.
TK_ERROR_t TK_ENTITY_copy(TK_ENTITY_t entity, TK_ENTITY_t* copy);
// Releases an array handed out by the kernel (null allowed).
TK_ERROR_t TK_MEMORY_free(void* memory);
// Number of live entities (for leak checks).
int TK_SESSION_ask_entity_count();

// A unit vector perpendicular to v1 (and to v2 when given and not parallel).
// Deterministic: the same input always gives the same output.
TK_ERROR_t TK_VECTOR_perpendicular(const TK_VECTOR_s* v1, const TK_VECTOR_s* v2, TK_VECTOR_s* perpendicular);

// ---------------------------------------------------------------------------
// Geometry: creation and queries

TK_ERROR_t TK_POINT_create(const TK_POINT_sf_s* sf, TK_ENTITY_t* point);
TK_ERROR_t TK_POINT_ask(TK_ENTITY_t point, TK_POINT_sf_s* sf);

struct TK_LINE_sf_s {
    TK_AXIS1_sf_s basis_set;  // a point on the line and its unit direction
};
struct TK_CIRCLE_sf_s {
    TK_AXIS2_sf_s basis_set;  // centre, normal, direction of parameter 0
    double radius;
};
struct TK_ELLIPSE_sf_s {
    TK_AXIS2_sf_s basis_set;  // centre, normal, major-axis direction
    double R1;                // major radius
    double R2;                // minor radius
};
TK_ERROR_t TK_LINE_create(const TK_LINE_sf_s* sf, TK_ENTITY_t* line);
TK_ERROR_t TK_LINE_ask(TK_ENTITY_t line, TK_LINE_sf_s* sf);
TK_ERROR_t TK_CIRCLE_create(const TK_CIRCLE_sf_s* sf, TK_ENTITY_t* circle);
TK_ERROR_t TK_CIRCLE_ask(TK_ENTITY_t circle, TK_CIRCLE_sf_s* sf);
TK_ERROR_t TK_ELLIPSE_create(const TK_ELLIPSE_sf_s* sf, TK_ENTITY_t* ellipse);
TK_ERROR_t TK_ELLIPSE_ask(TK_ENTITY_t ellipse, TK_ELLIPSE_sf_s* sf);

// A B-curve in the kernel's standard form. Vertices hold `vertex_dim` doubles
// each: 3 (x, y, z) for a polynomial curve, 4 (x*w, y*w, z*w, w) for a
// rational one. Knots are the distinct values with their multiplicities;
// the full knot vector has n_vertices + degree + 1 entries (clamped or not).
// A periodic curve lists its n_vertices distinct vertices (no wrap copies) and
// its knots over one period: sum of multiplicities = n_vertices + 1.
struct TK_BCURVE_sf_s {
    int degree;
    int n_vertices;
    int vertex_dim;
    TK_LOGICAL_t is_rational;
    double* vertex;
    int n_knots;
    int* knot_mult;
    double* knot;
    TK_LOGICAL_t is_periodic;
    TK_LOGICAL_t is_closed;  // output only: the curve ends where it starts
};
TK_ERROR_t TK_BCURVE_create(const TK_BCURVE_sf_s* sf, TK_ENTITY_t* bcurve);
// The arrays of the answer come from the kernel: release each with TK_MEMORY_free.
TK_ERROR_t TK_BCURVE_ask(TK_ENTITY_t bcurve, TK_BCURVE_sf_s* sf);
// Changes the curve's parameter interval to [t0, t1] by a linear map (t0 < t1).
TK_ERROR_t TK_BCURVE_reparameterise(TK_ENTITY_t bcurve, double t0, double t1);

struct TK_BCURVE_extend_o_s {
    int o_t_version;      // 2
    int start_shape;      // TK_extension_linear or TK_extension_natural
    int start_extent;     // TK_extension_length or TK_extension_none
    double start_length;  // kernel length added at the start
    int end_shape;
    int end_extent;
    double end_length;
    int update;  // TK_extension_extend_curve
};
struct TK_BCURVE_extend_r_s {
    int status;             // TK_extension_done or TK_extension_not_made
    TK_ENTITY_t new_curve;  // the extended curve (0 when not made)
    TK_INTERVAL_s interval;
};
// Extends a non-periodic B-curve at either end. The old curve is kept; the
// result is a new curve whose interval contains the old one.
TK_ERROR_t TK_BCURVE_extend(TK_ENTITY_t bcurve, const TK_BCURVE_extend_o_s* options, TK_BCURVE_extend_r_s* result);
TK_ERROR_t TK_BCURVE_extend_r_f(TK_BCURVE_extend_r_s* result);

struct TK_PLANE_sf_s {
    TK_AXIS2_sf_s basis_set;
};
struct TK_CYL_sf_s {
    TK_AXIS2_sf_s basis_set;
    double radius;
};
struct TK_CONE_sf_s {
    TK_AXIS2_sf_s basis_set;  // location is on the axis where the radius is `radius`
    double radius;
    double semi_angle;  // radians, 0 < semi_angle < pi/2
};
struct TK_SPHERE_sf_s {
    TK_AXIS2_sf_s basis_set;
    double radius;
};
struct TK_TORUS_sf_s {
    TK_AXIS2_sf_s basis_set;
    double major_radius;
    double minor_radius;
};
struct TK_SPUN_sf_s {
    TK_ENTITY_t profile;  // the curve that is spun
    TK_AXIS1_sf_s axis;
};
struct TK_OFFSET_sf_s {
    TK_ENTITY_t underlying_surface;
    double offset_distance;
};
TK_ERROR_t TK_PLANE_create(const TK_PLANE_sf_s* sf, TK_ENTITY_t* plane);
TK_ERROR_t TK_PLANE_ask(TK_ENTITY_t plane, TK_PLANE_sf_s* sf);
TK_ERROR_t TK_CYL_create(const TK_CYL_sf_s* sf, TK_ENTITY_t* cyl);
TK_ERROR_t TK_CYL_ask(TK_ENTITY_t cyl, TK_CYL_sf_s* sf);
TK_ERROR_t TK_CONE_create(const TK_CONE_sf_s* sf, TK_ENTITY_t* cone);
TK_ERROR_t TK_CONE_ask(TK_ENTITY_t cone, TK_CONE_sf_s* sf);
TK_ERROR_t TK_SPHERE_create(const TK_SPHERE_sf_s* sf, TK_ENTITY_t* sphere);
TK_ERROR_t TK_SPHERE_ask(TK_ENTITY_t sphere, TK_SPHERE_sf_s* sf);
TK_ERROR_t TK_TORUS_create(const TK_TORUS_sf_s* sf, TK_ENTITY_t* torus);
TK_ERROR_t TK_TORUS_ask(TK_ENTITY_t torus, TK_TORUS_sf_s* sf);
// The profile curve is copied into the spun surface; its tag stays the caller's.
TK_ERROR_t TK_SPUN_create(const TK_SPUN_sf_s* sf, TK_ENTITY_t* spun);
// The profile of the answer is a new curve entity owned by the caller.
TK_ERROR_t TK_SPUN_ask(TK_ENTITY_t spun, TK_SPUN_sf_s* sf);
TK_ERROR_t TK_OFFSET_ask(TK_ENTITY_t offset, TK_OFFSET_sf_s* sf);

// A B-surface in standard form: vertices row by row with u varying fastest
// (n_u_vertices per row, n_v_vertices rows), knots as in TK_BCURVE_sf_s.
struct TK_BSURF_sf_s {
    int u_degree;
    int v_degree;
    int n_u_vertices;
    int n_v_vertices;
    int vertex_dim;  // 3 or 4 (homogeneous)
    TK_LOGICAL_t is_rational;
    double* vertex;
    int n_u_knots;
    int n_v_knots;
    int* u_knot_mult;
    int* v_knot_mult;
    double* u_knot;
    double* v_knot;
    TK_LOGICAL_t is_u_periodic;
    TK_LOGICAL_t is_v_periodic;
};
TK_ERROR_t TK_BSURF_create(const TK_BSURF_sf_s* sf, TK_ENTITY_t* bsurf);

// Offsets a free-standing surface in place by a signed distance along its
// normal. Analytic surfaces stay analytic (a plane stays a plane, a cylinder
// becomes the cylinder of the offset radius); others become an offset surface
// (TK_CLASS_offset). The surface of a body's face cannot be offset
// (TK_ERROR_attached_geometry): copy it first.
TK_ERROR_t TK_SURF_offset(TK_ENTITY_t surface, double distance);

// An SP-curve: the B-curve's x and y (z = 0) are parameters (u, v) of the
// surface; the curve is S(u(t), v(t)) over the B-curve's interval. Both are
// copied into the SP-curve; the tags stay the caller's.
struct TK_SPCURVE_sf_s {
    TK_ENTITY_t surface;
    TK_ENTITY_t b_curve;
};
TK_ERROR_t TK_SPCURVE_create(const TK_SPCURVE_sf_s* sf, TK_ENTITY_t* spcurve);
// The answer holds new copies of the surface and the parameter-space B-curve,
// owned by the caller.
TK_ERROR_t TK_SPCURVE_ask(TK_ENTITY_t spcurve, TK_SPCURVE_sf_s* sf);

// ---------------------------------------------------------------------------
// Curve evaluation and parameters

struct TK_CURVE_param_s {
    TK_INTERVAL_s interval;
    int bound[2];  // TK_PARAM_bound_finite or _infinite per end
    int periodic;  // TK_PARAM_periodic_no, _yes or _closed
};

// Position and n_derivs derivatives (0..3): p[0] position, p[k] k-th derivative.
TK_ERROR_t TK_CURVE_eval(TK_ENTITY_t curve, double t, int n_derivs, TK_VECTOR_s p[]);
TK_ERROR_t TK_CURVE_ask_interval(TK_ENTITY_t curve, TK_INTERVAL_s* interval);
TK_ERROR_t TK_CURVE_ask_param(TK_ENTITY_t curve, TK_CURVE_param_s* param);
// Arc length over the interval (the curve's own interval when null), within
// relative accuracy 1e-9. `bounds_used` (optional) returns the interval used.
TK_ERROR_t TK_CURVE_find_length(TK_ENTITY_t curve, const TK_INTERVAL_s* interval, double* length,
                                TK_INTERVAL_s* bounds_used);
// The parameter of the closest point on the curve to a position.
TK_ERROR_t TK_CURVE_parameterise_vector(TK_ENTITY_t curve, const TK_VECTOR_s* position, double* t);
// Converts a curve parameter to the interface parametrisation that edges and
// intervals are expressed in. This kernel parametrises every curve in one way,
// so the value is checked (finite, within a periodic curve's period range or
// the curve's bounds) and returned as it is.
TK_ERROR_t TK_CURVE_convert_parm_to_ki(TK_ENTITY_t curve, double t, double* ki);

// ---------------------------------------------------------------------------
// Surface evaluation and parameters

struct TK_SURF_params_s {
    TK_INTERVAL_s range[2];  // u and v ranges
    int bound[2][2];         // [direction][low/high]: TK_PARAM_bound_*
    int periodic[2];         // per direction: TK_PARAM_periodic_*
};

// Position and partial derivatives up to n_u_derivs in u and n_v_derivs in v
// (each 0..3). p is indexed [j * (n_u_derivs + 1) + i] for d^(i+j) S / du^i dv^j.
TK_ERROR_t TK_SURF_eval(TK_ENTITY_t surface, TK_UV_s uv, int n_u_derivs, int n_v_derivs, TK_VECTOR_s p[]);
// As TK_SURF_eval, with the unit normal (Su x Sv direction) too. A degenerate
// point (pole) gets the normal of the limit; failing that TK_ERROR_degenerate.
TK_ERROR_t TK_SURF_eval_with_normal(TK_ENTITY_t surface, TK_UV_s uv, int n_u_derivs, int n_v_derivs, TK_VECTOR_s p[],
                                    TK_VECTOR_s* normal);
// The parameters of the closest point of the surface to a position.
TK_ERROR_t TK_SURF_parameterise_vector(TK_ENTITY_t surface, const TK_VECTOR_s* position, TK_UV_s* uv);
TK_ERROR_t TK_SURF_ask_uvbox(TK_ENTITY_t surface, TK_UVBOX_s* uvbox);
TK_ERROR_t TK_SURF_ask_params(TK_ENTITY_t surface, TK_SURF_params_s* params);

// ---------------------------------------------------------------------------
// Bodies and topology
//
// The model has no seam edges and no edges at poles: a cylinder has three
// faces, two ring edges (closed, without vertices) and no vertex; its side
// face has two winding loops. A sphere's face has no loops at all.

// Primitive solids in a frame (location = corner of the block, centre of the
// cylinder's, cone's base and sphere).
TK_ERROR_t TK_BODY_create_solid_block(double x, double y, double z, const TK_AXIS2_sf_s* basis_set, TK_ENTITY_t* body);
TK_ERROR_t TK_BODY_create_solid_cyl(double radius, double height, const TK_AXIS2_sf_s* basis_set, TK_ENTITY_t* body);
TK_ERROR_t TK_BODY_create_solid_cone(double radius, double height, double semi_angle, const TK_AXIS2_sf_s* basis_set,
                                     TK_ENTITY_t* body);
TK_ERROR_t TK_BODY_create_solid_sphere(double radius, const TK_AXIS2_sf_s* basis_set, TK_ENTITY_t* body);
// A solid lofted through closed planar profile curves (at least two), in order.
TK_ERROR_t TK_BODY_make_lofted(int n_profiles, const TK_ENTITY_t* profiles, TK_ENTITY_t* body);
// A sheet body of one face: the surface over the uv box. A free-standing
// surface becomes the face's surface (it is deleted with the body); the
// surface of another body is copied.
TK_ERROR_t TK_SURF_make_sheet_body(TK_ENTITY_t surface, TK_UVBOX_s uvbox, TK_ENTITY_t* body);
TK_ERROR_t TK_BODY_ask_type(TK_ENTITY_t body, int* body_type);
// A new sheet body sewn from copies of faces (of one or several bodies, which
// stay as they are): edges of different faces closer than `tolerance` (kernel
// lengths, above 0) become shared. *n_sheets receives the number of connected
// sheets the body holds (1 when the faces join up). TK_ERROR_failed when the
// sewing gives no face.
TK_ERROR_t TK_FACE_sew(int n_faces, const TK_ENTITY_t* faces, double tolerance, TK_ENTITY_t* sheet, int* n_sheets);

TK_ERROR_t TK_BODY_ask_faces(TK_ENTITY_t body, int* n_faces, TK_ENTITY_t** faces);
TK_ERROR_t TK_BODY_ask_edges(TK_ENTITY_t body, int* n_edges, TK_ENTITY_t** edges);
TK_ERROR_t TK_BODY_ask_vertices(TK_ENTITY_t body, int* n_vertices, TK_ENTITY_t** vertices);

TK_ERROR_t TK_FACE_ask_body(TK_ENTITY_t face, TK_ENTITY_t* body);
TK_ERROR_t TK_FACE_ask_loops(TK_ENTITY_t face, int* n_loops, TK_ENTITY_t** loops);
TK_ERROR_t TK_FACE_ask_edges(TK_ENTITY_t face, int* n_edges, TK_ENTITY_t** edges);
// The face's surface; faces lying on one surface share its tag.
TK_ERROR_t TK_FACE_ask_surf(TK_ENTITY_t face, TK_ENTITY_t* surface);
// The surface and whether the face normal opposes the surface normal.
TK_ERROR_t TK_FACE_ask_oriented_surf(TK_ENTITY_t face, TK_ENTITY_t* surface, TK_LOGICAL_t* orientation);

TK_ERROR_t TK_LOOP_ask_face(TK_ENTITY_t loop, TK_ENTITY_t* face);
TK_ERROR_t TK_LOOP_ask_type(TK_ENTITY_t loop, int* loop_type);
TK_ERROR_t TK_LOOP_ask_fins(TK_ENTITY_t loop, int* n_fins, TK_ENTITY_t** fins);
TK_ERROR_t TK_LOOP_ask_edges(TK_ENTITY_t loop, int* n_edges, TK_ENTITY_t** edges);

TK_ERROR_t TK_FIN_ask_loop(TK_ENTITY_t fin, TK_ENTITY_t* loop);
TK_ERROR_t TK_FIN_ask_edge(TK_ENTITY_t fin, TK_ENTITY_t* edge);
// Whether the fin runs along its edge's curve direction.
TK_ERROR_t TK_FIN_is_positive(TK_ENTITY_t fin, TK_LOGICAL_t* is_positive);

TK_ERROR_t TK_EDGE_ask_faces(TK_ENTITY_t edge, int* n_faces, TK_ENTITY_t** faces);
TK_ERROR_t TK_EDGE_ask_fins(TK_ENTITY_t edge, int* n_fins, TK_ENTITY_t** fins);
// The start and end vertices; an edge that closes on one vertex gives it twice,
// an edge without vertices gives 0 for both.
TK_ERROR_t TK_EDGE_ask_vertices(TK_ENTITY_t edge, TK_ENTITY_t vertices[2]);
TK_ERROR_t TK_EDGE_ask_curve(TK_ENTITY_t edge, TK_ENTITY_t* curve);
// The edge's curve, its end positions and its interval on the curve, and
// whether the edge runs along the curve (always 1 here: the interval is
// given in increasing order).
TK_ERROR_t TK_EDGE_ask_geometry(TK_ENTITY_t edge, TK_ENTITY_t* curve, TK_VECTOR_s ends[2], TK_INTERVAL_s* interval,
                                TK_LOGICAL_t* sense);
// Whether the faces of the edge meet with a normal turn below the angle
// (radians) all along it (sampled). Edges of fewer than two faces are not smooth.
TK_ERROR_t TK_EDGE_is_smooth(TK_ENTITY_t edge, double angle_tolerance, TK_LOGICAL_t* is_smooth);

TK_ERROR_t TK_VERTEX_ask_point(TK_ENTITY_t vertex, TK_ENTITY_t* point);
TK_ERROR_t TK_VERTEX_ask_position(TK_ENTITY_t vertex, TK_VECTOR_s* position);
// The edges at the vertex; senses[i] is 1 when edge i starts at the vertex.
TK_ERROR_t TK_VERTEX_ask_oriented_edges(TK_ENTITY_t vertex, int* n_edges, TK_ENTITY_t** edges, TK_LOGICAL_t** senses);

// The body a face, loop, fin, edge or vertex belongs to; a body answers itself.
TK_ERROR_t TK_TOPOL_ask_body(TK_ENTITY_t topol, TK_ENTITY_t* body);

// Box of a body, face, edge or vertex.
TK_ERROR_t TK_TOPOL_find_box(TK_ENTITY_t topol, TK_BOX_s* box);

// ---------------------------------------------------------------------------
// Faces: parameter boxes, containment, extremes

// The uv box of the face's boundary on its surface.
TK_ERROR_t TK_FACE_find_uvbox(TK_ENTITY_t face, TK_UVBOX_s* uvbox);
// Whether the face is exactly its uv box (one loop of four iso-parameter sides).
TK_ERROR_t TK_FACE_is_uvbox(TK_ENTITY_t face, TK_LOGICAL_t* is_uvbox);

// Containment of points: `vectors` holds n_vectors items, uv pairs (two
// doubles each) with vectors_dimension 1, or positions (three doubles each)
// with vectors_dimension 2; positions are first projected onto the face's surface.
struct TK_FACE_contains_vectors_o_s {
    int n_vectors;
    int vectors_dimension;  // 1: uv pairs, 2: positions
    const double* vectors;
    void* reserved_1;
    void* reserved_2;
};
// results[i] is the face when item i lies inside, the edge or vertex when it
// lies on the boundary, 0 when outside. The caller frees `results`.
TK_ERROR_t TK_FACE_contains_vectors(TK_ENTITY_t face, const TK_FACE_contains_vectors_o_s* options,
                                    TK_ENTITY_t** results);

// The point of the face furthest along d1, ties broken by d2, then d3.
TK_ERROR_t TK_FACE_find_extreme(TK_ENTITY_t face, const TK_VECTOR_s* d1, const TK_VECTOR_s* d2, const TK_VECTOR_s* d3,
                                TK_VECTOR_s* position);

// ---------------------------------------------------------------------------
// Range (minimum distance) queries

struct TK_range_o_s {
    int o_t_version;        // 2
    int bound_1;            // TK_range_bound_none or _distance
    int bound_2;            // second entity's bound (entity/entity queries)
    int guess;              // TK_range_guess_none (or 0)
    int reserved;           // any value
    int range_type;         // TK_range_type_minimum or _minimum_curve (or 0)
    double distance_bound;  // with TK_range_bound_distance: the largest distance wanted
};

// One end of a range: the entity reached (for topology: the body, face, edge
// or vertex given; for geometry: the geometry), the position and its
// parameters on the entity (curve: t in param[0]; surface: u, v; point: none).
struct TK_range_end_s {
    TK_ENTITY_t entity;
    TK_VECTOR_s vector;
    double parameters[2];
    int n_parameters;
};
struct TK_range_1_r_s {
    double distance;
    TK_range_end_s end;
};
struct TK_range_2_r_s {
    double distance;
    TK_range_end_s end[2];
};

// Entity to position.
TK_ERROR_t TK_GEOM_range_vector(TK_ENTITY_t geom, const TK_VECTOR_s* vector, const TK_range_o_s* options, int* result,
                                TK_range_1_r_s* range);
TK_ERROR_t TK_TOPOL_range_vector(TK_ENTITY_t topol, const TK_VECTOR_s* vector, const TK_range_o_s* options, int* result,
                                 TK_range_1_r_s* range);
// The nearest of several topologies to a position; end.entity is the one found.
TK_ERROR_t TK_TOPOL_range_array_vector(int n_topols, const TK_ENTITY_t* topols, const TK_VECTOR_s* vector,
                                       const TK_range_o_s* options, int* result, TK_range_1_r_s* range);
// Entity to entity: end[0] lies on the first, end[1] on the second.
TK_ERROR_t TK_GEOM_range(TK_ENTITY_t geom_1, TK_ENTITY_t geom_2, const TK_range_o_s* options, int* result,
                         TK_range_2_r_s* range);
TK_ERROR_t TK_TOPOL_range_geom(TK_ENTITY_t topol, TK_ENTITY_t geom, const TK_range_o_s* options, int* result,
                               TK_range_2_r_s* range);
// Topology to topology (bodies, faces, edges, vertices).
TK_ERROR_t TK_TOPOL_range(TK_ENTITY_t topol_1, TK_ENTITY_t topol_2, const TK_range_o_s* options, int* result,
                          TK_range_2_r_s* range);
// All local minima, nearest first. The caller frees `ranges`.
TK_ERROR_t TK_GEOM_range_local(TK_ENTITY_t geom_1, TK_ENTITY_t geom_2, const TK_range_o_s* options, int* n_ranges,
                               TK_range_2_r_s** ranges);
TK_ERROR_t TK_GEOM_range_local_vector(TK_ENTITY_t geom, const TK_VECTOR_s* vector, const TK_range_o_s* options,
                                      int* n_ranges, TK_range_1_r_s** ranges);

// ---------------------------------------------------------------------------
// Intersections

struct TK_SURF_intersect_curve_o_s {
    int o_t_version;             // 1
    TK_LOGICAL_t have_interval;  // limit the curve to `interval`
    TK_INTERVAL_s interval;
    TK_LOGICAL_t have_box;  // keep only points inside `box`
    TK_BOX_s box;
};
// Points where the curve meets the surface, in increasing curve parameter.
// Any output array pointer may be null. The caller frees the arrays.
TK_ERROR_t TK_SURF_intersect_curve(TK_ENTITY_t surface, TK_ENTITY_t curve, const TK_SURF_intersect_curve_o_s* options,
                                   int* n_intersections, TK_VECTOR_s** vectors, TK_UV_s** uvs, double** ts,
                                   int** types);

struct TK_SURF_intersect_surf_o_s {
    int o_t_version;        // 1
    TK_LOGICAL_t have_box;  // bound the result curves by `box`
    TK_BOX_s box;
};
// Curves where two surfaces meet, as new curve entities owned by the caller
// (bounded: each reports its own interval), and isolated touching points.
// Straight and circular pieces are lines and circles; any other piece is an
// intersection curve (TK_CLASS_icurve).
TK_ERROR_t TK_SURF_intersect_surf(TK_ENTITY_t surface_1, TK_ENTITY_t surface_2,
                                  const TK_SURF_intersect_surf_o_s* options, int* n_vectors, TK_VECTOR_s** vectors,
                                  int* n_curves, TK_ENTITY_t** curves);
// Curves where two faces meet (bounded by both faces), new entities owned by
// the caller, classed as those of TK_SURF_intersect_surf; the optional
// `intervals` array gives each curve's interval.
TK_ERROR_t TK_FACE_intersect_face(TK_ENTITY_t face_1, TK_ENTITY_t face_2, int* n_curves, TK_ENTITY_t** curves,
                                  TK_INTERVAL_s** intervals);

// ---------------------------------------------------------------------------
// Blends

// Rounds the edges of a solid body with a constant radius (rolling ball). The
// body keeps its tag; faces and edges that changed get new tags. The new blend
// faces remember the faces they were built on (see TK_FACE_find_blend_unders).
// Copies of the body do not carry that record.
TK_ERROR_t TK_BODY_blend_edges(TK_ENTITY_t body, int n_edges, const TK_ENTITY_t* edges, double radius);

struct TK_FACE_find_blend_unders_o_s {
    int o_t_version;   // 2
    double tolerance;  // accepted for compatibility; the record is exact
    int option;        // any value
};
struct TK_blend_unders_group_s {
    int n_faces;
    TK_ENTITY_t* faces;
};
// One group per side of the blend: the current faces that side was built on.
struct TK_FACE_find_blend_unders_r_s {
    int n_groups;
    TK_blend_unders_group_s* groups;
};
// The faces under a blend face; no groups for a face that is no blend.
TK_ERROR_t TK_FACE_find_blend_unders(TK_ENTITY_t face, const TK_FACE_find_blend_unders_o_s* options,
                                     TK_FACE_find_blend_unders_r_s* result);
TK_ERROR_t TK_FACE_find_blend_unders_r_f(TK_FACE_find_blend_unders_r_s* result);

// The record of a blend surface (TK_CLASS_blend: blends that are not a
// cylinder, cone, sphere or torus): its two supporting surfaces (those of the
// faces beneath, owned by the body), the two radii (positive; the ball rolls
// between the supports), and the spine, the path of the ball's centre, as a
// new curve owned by the caller with its interval along the blend.
struct TK_BLENDSF_sf_s {
    TK_ENTITY_t supports[2];
    double radii[2];
    TK_ENTITY_t spine;
    TK_INTERVAL_s spine_interval;
};
TK_ERROR_t TK_BLENDSF_ask(TK_ENTITY_t blend_surface, TK_BLENDSF_sf_s* sf);

// ---------------------------------------------------------------------------
// Imprinting

// Imprints the plane onto a body: faces the plane crosses are split along the
// section. The body keeps its tag; faces and edges that changed get new tags
// (the old ones become invalid). Returns the new edges that lie in the plane.
TK_ERROR_t TK_BODY_imprint_plane(TK_ENTITY_t body, TK_ENTITY_t plane, int* n_new_edges, TK_ENTITY_t** new_edges);

// ---------------------------------------------------------------------------
// Stored bodies
//
// A document keeps the kernel bodies it refers to in a stored form: the body's
// boundary representation in the kernel's binary form, lengths in kernel units,
// without meshes or the blend records of TK_FACE_find_blend_unders.

// The stored form of a body, as a host block of n_bytes bytes that the caller
// releases with TK_MEMORY_free.
TK_ERROR_t TK_BODY_write_to_memory(TK_ENTITY_t body, int* n_bytes, char** bytes);
// A new body, with new tags, from a stored form. Its faces, edges and vertices
// are listed (TK_BODY_ask_faces, _edges, _vertices) in the order of those of the
// body that was written, so that a position in one of those lists names the same
// face, edge or vertex in both. A form the kernel cannot read (damaged, cut
// short, or no body) gives TK_ERROR_bad_value and no body.
TK_ERROR_t TK_BODY_read_from_memory(int n_bytes, const char* bytes, TK_ENTITY_t* body);

// ---------------------------------------------------------------------------
// Trimmed curves

// A new curve entity on a copy of the curve's geometry, bounded to [t0, t1]
// (same class, same parameters). Both values must lie in the curve's interval.
// On a curve that is periodic (and not itself bounded) t0 > t1 runs through the
// seam: the new interval is [t0, t1 + P], P the period; a span longer than one
// period is refused. Equal values (within the kernel's parameter roundoff) are
// refused (TK_ERROR_bad_value), as are reversed ones on other curves.
TK_ERROR_t TK_CURVE_make_trimmed(TK_ENTITY_t curve, double t0, double t1, TK_ENTITY_t* trimmed);
