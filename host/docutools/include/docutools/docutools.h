// Kernel-entity queries of the host: the link between host entities (solid
// bodies, faces and edges, entity type 70) and kernel entities, and the queries
// on them in part units: curve type, centre, radius and arc data of edges, edge
// vertices, bounds and lengths, face types, boxes, normals and evaluation,
// closest points and line/face hits.
//
// Units: the kernel works in its own lengths; every position, length and box
// here is in part units, converted with the kernel scale record `pxsfac` of
// libnumera (part_to_kernel on the way in, kernel_to_part on the way out;
// default part millimetres, kernel metres). Parameters are the kernel's.
//
// Status convention: functions returning int give 0 on success and a non-zero
// code otherwise (a tvkernel error code, or PX_ERROR_* below); outputs are
// cleared on failure. Arrays named *_sm come from SM_alloc: release with SM_free.
#pragma once

#include "bedrock/om_class.h"
#include "numera/types.h"

struct CALC_CURVE_struct_s;
struct SURF;

enum : int {
    PX_ERROR_no_kernel_entity = 1020,  // the host entity has no live kernel entity
    PX_ERROR_wrong_type = 1021,        // e.g. a face where an edge is needed, a line where a circle is
    PX_ERROR_no_result = 1022,         // the query found nothing
    PX_ERROR_bad_value = 1023,         // NaN or infinite input, zero direction
};

// Raises a non-zero kernel error code (a TK_ERROR_* or PX_ERROR_* value) as a
// host error of that code with the text "Kernel error <code>"; 0 returns.
void txerr(int kernel_error);

// --- host entities and kernel entities -------------------------------------------

// Links a host entity to a kernel entity (both directions); a previous link of
// either side is replaced. Made by whoever creates the host's solid entities.
void PX_set_ptag_of_zw_eid(tag_t eid, int ptag);
// Drops the link of a host entity.
void PX_forget_zw_eid(tag_t eid);

// The kernel tag of a host entity; 0 when it has none or the kernel entity is gone.
int PX_ask_ptag_of_zw_eid(tag_t eid);
int ES_solid_ask_tavrid_tag(tag_t eid);
int es7010(const tag_t* eid);
// As es7010; an entity occurrence answers its prototype's kernel entity.
int es7010_occ(const tag_t* eid);
// The host entity of a kernel tag; 0 when none.
tag_t pxlook(int ptag);

// --- edges and curves -----------------------------------------------------------

// The kernel curve class of an edge (3001 line, 3002 circle, 3003 ellipse,
// 3005 B-curve, ...); 0 when the edge has no kernel curve.
int PX_curve_ask_type(tag_t edge);
// The same query under its other name.
int TX_curve_ask_type(tag_t edge);
// Centre and radius of a circular (3002) or elliptical (3003, major radius) edge.
int PX_curve_ask_centre(tag_t edge, double centre[3]);
int PX_curve_ask_radius(tag_t edge, double* radius);
// Arc data of a circular edge: start angle, end angle (radians), the centre in
// the coordinates of the circle's frame (x, y, z), radius. `axes` (optional)
// receives the frame: rows X, Y, Z; the absolute centre is x X + y Y + z Z.
int pxevci(tag_t edge, double data[6], double axes[9]);
// Positions of the edge's first and second vertex (curve order).
int PX_edge_ask_vertices(tag_t edge, double start[3], double end[3]);
// Parameter bounds of the edge on its kernel curve (increasing).
int PX_ask_p_bounds_of_edge(tag_t edge, double bounds[2]);
// Arc length of the edge.
int PX_edge_ask_length(tag_t edge, double* length);

// --- faces and bodies ------------------------------------------------------------

// The kernel surface class of a face (4001 plane, 4002 cylinder, ...); 0 when none.
int PX_face_ask_type(tag_t face);
bool PX_is_face_planar(tag_t face);
// 1 when the face normal runs with its surface normal, 0 when against it, -1 on failure.
int PX_face_ask_normdir(tag_t face);
// The face point and its outward unit normal at the middle of its uv box;
// `reversed` is set when the face runs against its surface (the normal given
// is the surface normal: negate it when `reversed` is set).
int PX_ask_face_normal_at_midpoint(tag_t face, double point[3], double normal[3], int* reversed);
// The same query under its other name.
int PX_face_ask_normal_at_midpoint(tag_t face, double point[3], double normal[3], int* reversed);
// Box of the face: the minimum and the maximum corner.
int PX_face_ask_box(tag_t face, double min_corner[3], double max_corner[3]);
// Box of a body, face or edge in the order min x, max x, min y, max y, min z, max z.
int PX_ask_box(tag_t entity, BOX3_s* box);
// The face's own uv box: u low, u high, v low, v high.
int pxpben(tag_t face, double uvbox[4]);

// Host entities around an entity; only those linked to host entities are given.
tag_t PX_face_ask_body_sm(tag_t face);
int PX_body_ask_faces_sm(tag_t body, int* n_faces, tag_t** faces);
int PX_edge_ask_faces_sm(tag_t edge, int* n_faces, tag_t** faces);
int TX_face_ask_edges_sm(tag_t face, int* n_edges, tag_t** edges);

// Evaluates a face at surface parameters (u, v): with want_point the position
// (values[0..2]), with want_derivs the first derivatives Su and Sv
// (values[3..5], values[6..8], per unit of parameter, part lengths), with
// want_normal the unit normal of the face (oriented like the face). The
// reserved pointer must be null. *error is 0 on success.
void pxeval2(const tag_t* face, const double* u, const double* v, int want_point, int want_derivs, int want_normal,
             const void* reserved, double values[9], double normal[3], int* error);

// Evaluates a face at surface parameters (u, v) with all partial derivatives
// up to `order` (0..3) in each of u and v: values holds 3 (order + 1)^2
// doubles, the vectors d^(i+j) S / du^i dv^j at index j (order + 1) + i (u
// varying fastest: for order 2 S, Su, Suu, Sv, Suv, Suuv, Svv, Suvv, Suuvv),
// per unit of parameter, in part lengths; normal (optional) the unit normal
// of the face (oriented like the face). *error is 0 on success.
void txeval2(const tag_t* face, const double* u, const double* v, int order, double* values, double normal[3],
             int* error);

// Face data: kernel surface class; a defining point (plane origin, or the
// axis location of a cylinder, cone, torus, sphere or spun surface); the
// normal of a plane or the axis direction; the face box (min x, y, z, max x,
// y, z); the radius (cylinder, sphere, cone at its location, torus major) and
// a second value (torus minor radius, cone half angle); the sense (1 when the
// face runs with its surface normal, -1 when against it).
int TX_face_ask_data(tag_t face, int* type, double point[3], double direction[3], double box[6], double* radius,
                     double* rad_data, int* sense);

// --- closest points and hits ----------------------------------------------------------

// Closest point of a body, face or edge to a position: result holds the
// distance, up to two parameters on the entity (u, v or t, 0), the number of
// parameters, then the closest position. `guess` may be null (it is not
// needed by this kernel). *status is 0 when found.
void pxclpt(tag_t object, const double point[3], const double guess[3], double result[7], int* status);
// The nearest point of the face's surface (not bounded by the face) to a
// position, with its surface parameters. An occurrence of a face is its
// prototype's surface where the occurrence places it (the parameters are the
// prototype's). The query's kernel point is handed back in *temp_point (0 on
// failure) for the caller to delete (TK_ENTITY_delete).
int PX_get_near_pt_on_face_srf(tag_t face, const double point[3], double near_point[3], double uv[2], int* temp_point);
// Minimum distance between two host entities linked to kernel entities (bodies,
// faces, edges), curve entities (lines, arcs, conics, B-curves, measured over
// their ranges) or point entities (docutools/measured_entities.h), or occurrences
// of such entities (measured where the occurrence places its prototype):
// result = distance, the point on the first, the point on the second.
// With a guess flag set, the side is searched near its guess point: the local
// minimum nearest the guesses (the kernel's TK_MEASURE_minimum); without, the
// global minimum. *status is 0 when found.
void s392(tag_t object0, tag_t object1, int guess0, int guess1, const double guess_point0[3],
          const double guess_point1[3], double result[7], int* status);
// The same with each object moved by a placement (row-major 4x4 in part units: a
// rigid motion with a uniform scale; null for none), applied after the placement
// of an occurrence.
void s392_placed(tag_t object0, const double placement0[16], tag_t object1, const double placement1[16], int guess0,
                 int guess1, const double guess_point0[3], const double guess_point1[3], double result[7], int* status);
// The hits of the line through `point` along `direction` with the face (with
// `bounded`: only hits inside the face; otherwise hits with its surface), in
// order along the line. *hits holds 3 doubles per hit (SM_free).
int PX_intersect_face_and_unbounded_line(tag_t face, bool bounded, const double point[3], const double direction[3],
                                         int* n_hits, double** hits);

// --- lines -------------------------------------------------------------------------------------

// The intersection of the line through p1 and p2 with the line through p3 and
// p4. status: 2 the lines meet (point = where), 3 they pass each other
// (skew; point = the middle of their closest approach), 1 they are parallel
// (point = p1), 0 bad input (coincident points, NaN; point cleared). Lines
// meet when their closest approach is within the length tolerance.
void INTERSECT_line_line(const double p1[3], const double p2[3], const double p3[3], const double p4[3], int* status,
                         double point[3]);
// The same intersection, under its numbered name.
void j0329(const double p1[3], const double p2[3], const double p3[3], const double p4[3], int* status,
           double point[3]);

// --- properties of evaluator curves (part units) -----------------------------------------

// Whether the point lies on the curve within the length tolerance: on its
// range, or with `extend` also on the continuation beyond an open curve's ends.
// False for a null curve or point, or a non-finite point.
bool CRV_is_point_on_curve(CALC_CURVE_struct_s* curve, const double point[3], bool extend);
// Arc length of the curve over its parameter range. 0, or PX_ERROR_bad_value
// for a null curve or output, PX_ERROR_no_result when it cannot be measured.
int CRV_PROPS_arc_length(CALC_CURVE_struct_s* curve, double* length);
// Curvature at t and its direction: the unit principal normal (towards the
// centre of curvature); curvature 0 and a zero direction where the curve is
// straight. 0, PX_ERROR_bad_value (null, t not finite) or PX_ERROR_no_result
// (no tangent there).
int CRV_PROPS_calc_curvature(CALC_CURVE_struct_s* curve, double t, double* curvature, double direction[3]);
// The plane of the curve: the plane of a planar curve, the best-fitting plane
// of a spatial one (normal along the curve's least extent, point the centre of
// its box). A straight curve gets a plane containing it. 0, PX_ERROR_bad_value
// or PX_ERROR_no_result (the curve is a point or cannot be evaluated).
int CRV_PROPS_calc_plane_of_curve(CALC_CURVE_struct_s* curve, double normal[3], double point[3]);

// Parameter range (low, high) of a spline entity, through the evaluator that the
// curve resolver makes of its tag: 0, or PX_ERROR_wrong_type (range cleared) for
// a tag that names no curve the resolver knows.
int es0814(const tag_t* spline, double range[2]);

// --- curve entities from evaluator curves ---------------------------------------------------

// Makes a plain curve entity of the work part that runs as the evaluator curve
// does over its parameter range: 0 with the entity's tag, or a non-zero status
// (PX_ERROR_wrong_type: no entity class takes curves of that kind;
// PX_ERROR_bad_value: the curve's data make no entity) with tag 0. The entity
// classes are the library's: its class table installs the maker when it loads
// and hands each kind of curve to the class that makes entities of that kind.
using PX_curve_entity_maker_t = int (*)(CALC_CURVE_struct_s* curve, tag_t* entity);
void PX_set_curve_entity_maker(PX_curve_entity_maker_t maker);
// The curve entity of an evaluator curve through the installed maker. *entity
// is 0 and *status non-zero when none can be made: PX_ERROR_bad_value for a null
// curve, PX_ERROR_wrong_type without a maker, else the maker's status.
void kcrvev(CALC_CURVE_struct_s* curve, tag_t* entity, int* status);

// --- principal boxes of evaluator curves and surfaces -------------------------------------

// Principal box of an evaluator curve over [range[0], range[1]] (its own range
// when null): kind is the number of significant dimensions (0 a point, 1
// straight, 2 planar, 3 spatial), centre the box centre, axes the principal
// directions as rows (longest extent first, right-handed), extents the full
// lengths of the box along them. Lengths are those of the curve (part units).
// Returns 0, or PX_ERROR_bad_value for bad input and PX_ERROR_no_result when
// the curve cannot be evaluated.
int BoxCurve(CALC_CURVE_struct_s* curve, const double range[2], int* kind, double centre[3], double axes[9],
             double extents[3]);
// Principal box of an evaluator surface over (u low, u high, v low, v high)
// (its own range when null): box = a corner c followed by the three edge
// vectors e1, e2, e3 (longest first); the box is c + a e1 + b e2 + d e3 for
// a, b, d in [0, 1]. *status is 0 on success.
void BoxSurface(const SURF* surface, const double range[4], double box[12], int* status);
