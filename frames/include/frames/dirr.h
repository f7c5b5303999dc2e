// The direction entity's services: module start-up, the creation hub through which
// every direction creator obtains its direction, the non-associative creator, the
// raw and class-verifying accessors, flipping, transforming and the directions that
// belong to points. The class itself is generated from the direction schema
// ("frames/DIRR.h").
//
// A direction is an anchor point (part units) and a unit vector. It is associative
// when it owns a definition (a subclass of Orvo::DIRR_parms) that recomputes both
// from its parents, and non-associative when it keeps what its creator and the
// setters stored.
#pragma once

#include "bedrock/om.h"
#include "core/entity_types.h"
#include "docu/so.h"
#include "numera/types.h"

// Entity type of directions (subtype 0).

// Errors of the direction services.
inline constexpr int DIRR_ERR_NOT_A_DIRECTION = 660008;  // a tag of another class
inline constexpr int DIRR_ERR_ZERO_VECTOR = 1520008;     // a vector that cannot be unitised (or is not finite)
inline constexpr int DIRR_ERR_INVALID_INPUT = 1520038;   // an anchor point that is not finite

// Bit of a smart object's algorithm version: the u and v scalars of an on-face
// direction hold absolute surface parameters rather than fractions of the face's
// parameter box.
inline constexpr int DIRR_ALGORITHM_ABSOLUTE_UV = 32;

// Start-up of the direction module: the three routing definitions of the older
// build are declared moved to the routing schema, and entity type 217 maps to the
// direction class.
void DIRR_init_module();

// A new direction in the part of `part` (the part or any object of it), condemned
// until its first update succeeds, with point and vector (0, 0, 0). With a
// definition class id other than -1 it gets a new, empty definition of that class;
// the caller sets its attributes and hands the direction to
// SO_update_called_from_create. Nothing is left behind when it fails.
tag_t DIRR__create(tag_t part, int parmsClassId);

// A non-associative direction at `point` along `vector`, unitised with tolerance
// Numera::kZeroVectorTolerance; a shorter vector (or one that is not finite) raises 1520008, a point
// that is not finite DIRR_ERR_INVALID_INPUT, and nothing is created.
tag_t DIRR_create_doubles(tag_t part, SO_update_option_t option, const Orvo::Math::Point3& point,
                          const Orvo::Math::Vector3& vector);

// Raw accessors: the stored values as they are, written without unitising; the
// setters mark the entity modified. A tag of another class raises the object
// manager's bad-object error.
Orvo::Math::Point3 DIRR__ask_point(tag_t dirr);
void DIRR__set_point(tag_t dirr, const Orvo::Math::Point3& point);
void DIRR__set_direction(tag_t dirr, const Orvo::Math::Vector3& vector);
// The stored vector; an on-face direction stored before surface parameters were
// absolute, and without the version gate qv5, answers its face's current vector.
Orvo::Math::Vector3 DIRR__ask_direction(tag_t dirr);

// Raises 660008 "<class> <tag> is not of class DIRR_c" unless the tag is a direction.
void DIRR_check_direction(tag_t tag);
// The class-verifying forms of the raw accessors (660008 for another class).
Orvo::Math::Point3 DIRR_ask_point(tag_t dirr);
Orvo::Math::Vector3 DIRR_ask_direction(tag_t dirr);
// The point setter refuses a point that is not finite (DIRR_ERR_INVALID_INPUT).
void DIRR_set_point(tag_t dirr, const Orvo::Math::Point3& point);
// Stores the vector unitised with tolerance Numera::kZeroVectorTolerance (1520008
// for a shorter one, nothing changed). Meant for non-associative directions: at
// checking levels above 0 an associative one fails the assertion
// "!SO_is_so( direction )"; with checking off the write goes through and the
// next update of the direction replaces it.
void DIRR_set_direction(tag_t dirr, const Orvo::Math::Vector3& vector);

// True when the tag is a direction (asserts a non-null tag at checking levels above 0).
bool DIRR_is_dirr(tag_t tag);
// True when the direction's definition is of the class or a subclass; false for
// a direction without one.
bool DIRR_is_of_subclass(tag_t dirr, int classId);
// The definition's reversal state by the kind of definition (DIRR_parms::IsFlipped:
// the flip of the single-parent and expression definitions, the analysis
// application's answer for its own, false for two-point, two-direction and
// extracted directions, an internal error for the kinds that cannot be reversed);
// false for a direction without definition.
bool DIRR_is_flipped(tag_t direction);
// True for a smart direction whose algorithm version carries
// DIRR_ALGORITHM_ABSOLUTE_UV. (The name is the exported one.)
bool DIRR_is_using_absoluate_parameters(tag_t dirr);
// Reverses the direction: an associative one through its definition
// (DIRR_parms::FlipDirection, whose answer is returned: false for a two-direction
// direction and for an extracted one whose parent lies in another part; an
// extracted one reverses its parent; an internal error for the kinds that cannot
// be reversed), a non-associative one by negating its vector (true).
bool DIRR_flip_direction(tag_t direction);

// Transforms a non-associative direction by the homogeneous matrix; an associative
// one is left as it is (its parents move instead).
void DIRR_transform(tag_t dirr, const MTX4_s* matrix);
// Transforms any direction: the point maps homogeneously (numera/mtx.h), the vector
// takes the upper 3x3 block alone and is neither divided by w nor renormalised, so
// a scaling matrix leaves a vector that is not of unit length. An image that is
// not finite is refused (point DIRR_ERR_INVALID_INPUT, vector 1520008).
void DIRR_transform_forced(tag_t dirr, const MTX4_s* matrix);

// The direction that a smart point's definition makes for itself (a tangent of a
// point on a curve, a face normal ...), anchored at the point; 0 when the point is
// not smart or its definition makes none.
tag_t DIRR_create_direction_from_point(tag_t point, SO_update_option_t option);
// The point's own direction where its definition makes one, otherwise a
// non-associative direction at the point along `vector`, or along (1, 0, 0) when
// the caller passes none. The update option is the point's when it is smart, else
// AfterModeling.
tag_t DIRR_create_direction_based_on_point(tag_t point, const Orvo::Math::Vector3* vector);

// An extracted direction: the direction `dirr` (of this or another part) carried
// through the transform `xform` (0: an unchanged copy). The vector is the parent's
// rotated by the frame and multiplied by its scale, then unitised where it can be
// (a zero vector stays zero, a negative scale reverses); the anchor is the
// parent's point carried by the frame (with the qv6 gate t + s R p, else the
// homogeneous (R p + t) / s). A parent that is missing or not loaded fails the
// update.
tag_t DIRR_create_extract(tag_t part, SO_update_option_t option, tag_t dirr, tag_t xform);
// The reversed direction of `dirr`: an extracted direction through a new frame at
// the origin with the absolute axes and scale -1, so that a vector d at p becomes
// -d at -p. 660008 for a tag that is no direction; nothing is left behind when
// it fails.
tag_t DIRR_reverse_dirr(tag_t part, SO_update_option_t option, tag_t dirr);

// True for a smart direction whose definition is an on-face definition
// (Orvo::DIRR_on_surf_parms or a subclass).
bool DIRR_is_on_surface(tag_t dirr);
// The vector of an on-face direction recomputed from its face and its u and v
// scalars (taken as fractions of the face's parameter box), unitised; the stored
// vector when the face is not loaded, asleep or a scalar is missing; (0, 0, 0) for
// a direction that is not on a face, or when the face cannot be evaluated there.
Orvo::Math::Vector3 DIRR_ask_surf_direction(tag_t dirr);

// Options of a direction on a curve (DIRR_on_curve_option_t).
inline constexpr int DIRR_ON_CURVE_TANGENT = 0;
inline constexpr int DIRR_ON_CURVE_NORMAL = 1;
inline constexpr int DIRR_ON_CURVE_BINORMAL = 2;

// A direction on `curve` at the parameter that the scalar `t` holds as a fraction
// of the curve's range (0 start, 1 end): its tangent, principal normal or binormal
// by `dirOption`, reversed with `flip`, anchored at the curve point; updated with
// `option`. A line has no normal or binormal (1520017, 1520018) unless the update
// waits until after modelling; a zero vector raises 1520008.
tag_t DIRR_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t t, int dirOption, bool flip);

// A direction on `curve` at the curve point nearest to `point`: the tangent,
// normal or binormal there (a line has none, whatever the update option:
// 1520017, 1520018). `beyond` lets the nearest point lie on the curve's
// continuation (directions marked qv8); the parameter scalar stays 0. A point or
// curve of 0 is refused with 1520028, an option outside 0 to 2 with 1520038 (as
// by every creator here), before anything is made. Nothing is left when it fails.
tag_t DIRR__create_on_curve_at_point(tag_t part, SO_update_option_t option, tag_t curve, tag_t point, int dirOption,
                                     bool flip, bool beyond);
// The same, with `beyond` taken from a point on a curve by a location other than
// the parameter: set when its value lies within the curve's range (the range test
// of points on curves answers true outside it; the flag so set is kept, as stored
// parts carry it); false for every other point.
tag_t DIRR_create_on_curve_at_point_checked(tag_t part, SO_update_option_t option, tag_t curve, tag_t point,
                                            int dirOption, bool flip);
// The direction of a point on a curve: at a parameter location it shares the
// point's scalar (DIRR_create_on_curve), otherwise it is taken at the point
// (DIRR__create_on_curve_at_point, `beyond` as above). 674550 for a point that is
// not on a curve; 0 when the point has no curve or scalar.
tag_t DIRR_create_direction_from_point_on_curve(tag_t part, tag_t point, SO_update_option_t option, int dirOption,
                                                bool flip);
// The tangent at a point on a curve, in the point's part; 0 for other points.
tag_t DIRR_create_on_curve_from_point(tag_t point, bool flip, SO_update_option_t option);

// True for a smart direction whose definition is one on a curve (any of the three kinds).
bool DIRR_is_on_curve(tag_t dirr);
// The curve and the parameter scalar of a direction on a curve; both 0 for other directions.
void DIRR_ask_on_curve(tag_t dirr, tag_t* curve, tag_t* t);
// Curve, point, option, flip and `beyond` of a direction at a point on a curve;
// curve and point 0 (the rest untouched) for other directions.
void DIRR_get_on_curve_at_point_parms(tag_t dirr, tag_t* curve, tag_t* point, int* dirOption, bool* flip, bool* beyond);
// The expression the parameter scalar follows; 0 when it follows none.
void DIRR_ask_curve_u_param_exp(tag_t dirr, tag_t* exp);
// The parameter (a fraction of the curve's range): the expression's value when
// the scalar follows one, else the scalar's value, else 0.
double DIRR_ask_curve_u_value(tag_t dirr);
// Sets the parameter: edits the expression the scalar follows (and evaluates the
// scalar), else writes the plain scalar; returns the value. A value that is not
// finite, or a direction that is not on a curve, raises 1520038 and changes
// nothing; a refused expression edit raises its code.
double DIRR_set_curve_u_value(tag_t dirr, double value);
// A new plain parameter scalar holding the current value, stored as the
// direction's; 1520038 for a direction not on a curve.
tag_t DIRR_on_curve_create_scalar(tag_t dirr, SO_update_option_t option);
// Stores the scalar as the parameter; 1520038 for a direction not on a curve or a
// tag that is no scalar, nothing changed.
void DIRR_on_curve_replace_scalar(tag_t dirr, tag_t scalar);
// Gives the direction a new expression scalar named after its system name with
// "_u": the point's own parameter expression when the point has one (so both
// follow it), else the current value.
void DIRR_on_curve_create_expression(tag_t point, tag_t dirr, SO_update_option_t option);

// Options of a direction on a face.
inline constexpr int DIRR_ON_SURF_U = 0;
inline constexpr int DIRR_ON_SURF_V = 1;
inline constexpr int DIRR_ON_SURF_NORMAL = 2;
inline constexpr int DIRR_ON_SURF_SECTION = 3;

// A direction on `face` at the parameters the scalars uv[0], uv[1] hold (surface
// parameters when `absolute`, else fractions of the face's parameter box): its u
// or v derivative, its normal, or (option 3) the section given by `sdir` (a
// direction, or a scalar angle in degrees from the u direction about the normal),
// reversed with `flip`. A face that cannot be evaluated, or a vector shorter than
// the length tolerance, raises 1520028.
tag_t DIRR_create_on_surf(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2], bool absolute,
                          int dirOption, tag_t sdir, bool flip);

// The normal at a point on a face, sharing the point's u and v scalars (taken as
// fractions of the face's parameter box), in the point's part; 0 for other
// points and for a point without both scalars.
tag_t DIRR_create_on_surf_at_point(tag_t point, bool flip, SO_update_option_t option);

// The face and the two parameter scalars of a direction on a face; all 0 for
// other directions (with checking, a null or other direction is an assertion).
void DIRR_ask_on_surface(tag_t dirr, tag_t* face, tag_t uv[2]);
// The option of a direction on a face (true); false, nothing written, for others.
bool DIRR_ask_on_surface_type(tag_t dirr, int* dirOption);
// The section input of a direction on a face; 0 for others.
void DIRR_ask_on_surf_section(tag_t dirr, tag_t* sdir);
// The expressions the u and v scalars follow; 0 for each that follows none.
void DIRR_ask_surf_uv_param_exp(tag_t dirr, tag_t exps[2]);
// The u and v values: the expressions' when both scalars follow one, else the
// scalars' (0 for a missing scalar).
void DIRR_ask_surf_uv_values(tag_t dirr, double values[2]);
// Sets u and v: plain scalars take the values; expressions are edited u first,
// then v, each accepting only a value within [0, 1] (within the face's parameter
// box for a direction that stores surface parameters): a value outside gets the
// old text back and ends the edit without an error (an edited u stays). Values that
// are not finite, or a direction not on a face, raise 1520038 and change nothing.
void DIRR_set_surf_uv_values(tag_t dirr, const double values[2]);
// Stores the two scalars as u and v (1520038 for a direction not on a face or a
// tag that is no scalar, nothing changed).
void DIRR_on_surf_replace_scalars(tag_t dirr, const tag_t scalars[2]);
// New plain scalars holding the current u and v, stored as the direction's and returned.
void DIRR_on_surf_create_scalars(tag_t dirr, SO_update_option_t option, tag_t scalars[2]);
// Gives the direction two expression scalars named after the first one's system
// name with "_u" and "_v": the expressions the parameters of `point` (a point on a
// face) follow, else the current values.
void DIRR_on_surf_create_expressions(tag_t point, tag_t dirr, SO_update_option_t option);

// The axis of a cylindrical or conical face, anchored at the centre of the face's
// box (at the axis point with the qv6 gate). While the axis keeps within 0.1
// degree of the stored vector's line, updates (other than after modelling) keep
// the stored sense by setting `flip`. 1520038 for a parent that is no face,
// 1520006 for a face of another kind, 1520008 for a zero axis.
tag_t DIRR_create_axis_of_surface(tag_t part, SO_update_option_t option, tag_t face, bool flip);
// The normal of the face at the point of its surface nearest to `point`,
// anchored at the point: turned with the face (a reversed face gives the
// surface's normal reversed), reversed with `flip`. 1520028 for a parent that is
// no solid face, a face without kernel face or surface, or a point the kernel's
// range query finds no nearest point for.
tag_t DIRR_create_nor_to_surf_pt(tag_t part, SO_update_option_t option, tag_t face, tag_t point, bool flip);
// The normal of a planar face (anchored at its box's centre; the face's normal
// for directions marked v1701 or read by feature records, the surface's for
// older ones), of a plane or of a datum plane (at its origin), reversed with
// `flip`. 1520005 for a face that is not planar.
tag_t DIRR_create_plane(tag_t part, SO_update_option_t option, tag_t plane, bool flip);
// Face, point and flip of a normal-at-point direction; face and point 0 (flip
// untouched) for other directions.
void DIRR_get_nor_to_surf_pt_parms(tag_t dirr, tag_t* face, tag_t* point, bool* flip);
// True for a smart direction defined as a face axis or a normal at a point.
bool DIRR_is_axis_of_surface_parms(tag_t dirr);
// Carries point and vector of any direction, associative ones too, as
// DIRR_transform_forced does (660008 for a tag that is no direction).
void DIRR_transform_axis_of_surface_parms(tag_t dirr, const MTX4_s* matrix);

// The tangent of a section through a face point with unit normal n and u
// derivative du: the direction `section` projected into the tangent plane ((n x
// d) x n), or du turned about n by the angle (degrees) a scalar `section` holds.
// With `planes`, a direction defined as a plane's normal gives n x d instead (the
// line in which that plane cuts the tangent plane; parallel to n is an internal
// error). No section is the internal error "Option %d is not valid" (`option`),
// a section of another kind "Section %d is not valid".
Orvo::Math::Vector3 DIRR_section_tangent(int option, tag_t section, const Orvo::Math::Vector3& n,
                                         const Orvo::Math::Vector3& du, bool planes);
// The section a creator is given, refused as DIRR_section_tangent would refuse it
// (before anything is made): none, or one that is neither a direction nor a scalar.
void DIRR_require_section(int option, tag_t section);

// From the first point to the second, anchored at the first: an internal error
// for a missing point, 1520008 for points within the length tolerance of each
// other; a later evaluation refuses only a vector shorter than 1e-10 (1520008
// naming both points). Reversed by swapping the points.
tag_t DIRR_create_two_points(tag_t part, SO_update_option_t option, const tag_t points[2]);
// Along axis 0, 1 or 2 (X, Y, Z) of a frame or of a coordinate system's
// orientation matrix, at its origin, as delivered (not unitised; it cannot be
// reversed); another axis fails the evaluation with 1520028 "Invalid axis".
tag_t DIRR_create_from_csys(tag_t part, SO_update_option_t option, tag_t csys, int axis);

// The cross product of two directions' vectors at the first one's point
// (1520015 when they are parallel; an internal error for one direction given
// twice). It cannot be reversed.
tag_t DIRR_create_two_dirs(tag_t part, SO_update_option_t option, const tag_t directions[2]);
// The mirror image of a direction in a plane or datum plane (1520028 for another
// parent, at evaluation).
tag_t DIRR_create_mirrored(tag_t part, SO_update_option_t option, tag_t direction, tag_t plane);
// The projection of a direction onto a plane, a datum plane, or the plane through
// a direction's point normal to its vector, unit, anchored at the foot of the
// direction's point; 1520028 for another parent or a projection shorter than the
// length tolerance, at evaluation.
tag_t DIRR_create_projected(tag_t part, SO_update_option_t option, tag_t direction, tag_t plane);
// The source direction's vector at its point moved by `distance` (a scalar)
// times the along direction's vector.
tag_t DIRR_create_translated(tag_t part, SO_update_option_t option, tag_t sourceDirection, tag_t alongDirection,
                             tag_t distance);

// Along a line, a linear edge or a datum axis: a line's direction at its second
// point, or flipped the negated direction at its first point (the anchor moves
// with the flip); a datum axis's point and direction, the direction negated when
// flipped. 1520038 for another parent, 1520001 for a curve that is no line,
// 1520008 for a line of no length, at evaluation.
tag_t DIRR_create_line(tag_t part, SO_update_option_t option, tag_t line, bool flip);
// Along the axis (X x Y of its frame, unitised; a degenerate frame gives a zero
// vector without an error) of an arc, ellipse, parabola or hyperbola at its
// centre (a parabola's vertex), reversed with `flip`. Newer directions (qv6) on
// a solid edge take the binormal of one of the edge's fins. 1520038 for another
// parent, 1520003 for a curve that is no conic; 1520028 for an edge asleep,
// without kernel edge, or with no fin or more than two.
tag_t DIRR_create_axis_of_conic(tag_t part, SO_update_option_t option, tag_t conic, bool flip);
