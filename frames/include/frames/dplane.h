// Datum planes (entity type 197): an unbounded plane given by a point and a
// normal, with an orientation matrix (rows X, Y, Z, Z the normal) and the four
// corners of the rectangle it is drawn in, kept in the eighteen reals of the
// plane's real-data record (point, normal, corners 1 to 4). A plane with a
// definition is recomputed by its update; one without is set directly.
//
// Public operations verify the class: a tag whose object is no datum plane raises
// 660008 "%s %u is not of class DPLANE_c". Readers marked occurrence-aware read an
// occurrence's prototype and carry points and vectors into the assembly. The
// public setters are for planes without definition: above checking level 0 they
// assert that; the double-underscore forms act on what they are given.
#pragma once

#include "bedrock/om.h"
#include "core/entity_types.h"
#include "core/es_dplane.h"
#include "docu/so.h"
#include "numera/types.h"

inline constexpr int DPLANE_ERR_NOT_A_DPLANE = 660008;
// A point, normal, corner or display scale that is not finite: the creator from
// doubles and the public setters refuse it with this before they make or write
// anything (a matrix that is not finite is not orthonormal: 660015).
inline constexpr int DPLANE_ERR_INVALID_INPUT = 1520038;

// Paste of an extracted datum plane: the failures registered with the paste, and
// the result when a link to a source that was not copied would have to be made.
inline constexpr int DPLANE_PASTE_BASE_COPY_FAILED = 674482;
inline constexpr int DPLANE_PASTE_LINK_NOT_MADE = 674423;
inline constexpr int DPLANE_ERR_SOURCE_NOT_COPIED = 671254;

// Maps entity type 197, subtype 0, to DPLANE; registers the class's planes (for
// the sketch library's plane intersections) in the class table.
void DPLANE_init_module();

// A condemned plane in the part through the origin with normal (0, 0, 1), an
// identity matrix and the unit square as corners, and, unless the class id is -1,
// a new definition of that class as its own.
tag_t DPLANE__create(tag_t part, int definitionClassId);
// A plane without definition through the point with the matrix's axes (its Z the
// normal), handed to its first update with the option; the corners stay the unit
// square at the origin. Rows that are not orthonormal make nothing: a failed
// assertion when checking, else 660015.
tag_t DPLANE_create_doubles(tag_t part, SO_update_option_t option, const Orvo::Math::Point3& point,
                            const MTX3_s& matrix);

void DPLANE__set_point(tag_t dplane, const Orvo::Math::Point3& point);
void DPLANE_set_point(tag_t dplane, const Orvo::Math::Point3& point);
// The normal is stored as given; readers make it unit.
void DPLANE__set_direction(tag_t dplane, const Orvo::Math::Vector3& normal);
void DPLANE_set_direction(tag_t dplane, const Orvo::Math::Vector3& normal);
// The plane's matrix entity takes the rows in place when nothing else refers to
// it; otherwise a new matrix entity of the part with those rows becomes the
// plane's. A matrix that is not orthonormal raises 660015 and changes nothing.
void DPLANE__set_matrix(tag_t dplane, const MTX3_s& matrix);
// The same write for a frame that MTX3_init_z built for the plane's normal (or
// the identity it answers when it refuses): orthonormal by construction, so not
// tested again. The update of defined planes writes its axes so.
void DPLANE__set_frame_of_normal(tag_t dplane, const MTX3_s& frame);
void DPLANE_set_matrix(tag_t dplane, const MTX3_s& matrix);
void DPLANE__set_end_points(tag_t dplane, const double corners[4][3]);
void DPLANE_set_end_points(tag_t dplane, const double corners[4][3]);
// Point, normal (as given) and corners in one write of the record.
void DPLANE__set_point_normal_and_end_points(tag_t dplane, const Orvo::Math::Point3& point,
                                            const Orvo::Math::Vector3& normal, const double corners[4][3]);

// Occurrence-aware readers; the double-underscore forms answer the same.
// DPLANE_ask_point, DPLANE_ask_direction: core/es_dplane.h.
Orvo::Math::Point3 DPLANE__ask_point(tag_t dplane);
Orvo::Math::Vector3 DPLANE__ask_direction(tag_t dplane);
void DPLANE__ask_end_points(tag_t dplane, double corners[4][3]);
void DPLANE_ask_end_points(tag_t dplane, double corners[4][3]);
Orvo::Math::Point3 DPLANE__ask_center_point(tag_t dplane);
Orvo::Math::Point3 DPLANE_ask_center_point(tag_t dplane);
// The prototype's matrix, its Z turned to agree with the stored normal (Y and Z
// negated, X kept, when they disagree); not carried into an assembly.
MTX3_s DPLANE__ask_matrix(tag_t dplane);
MTX3_s DPLANE_ask_matrix(tag_t dplane);

// Moves a plane without definition: point and corners as homogeneous points,
// normal and matrix by the upper 3x3 block (the matrix rows made unit again). A
// smart plane is left alone. A transform whose rows do not stay square (a shear,
// an uneven scale) is refused with 660015 before anything is written.
void DPLANE_transform(tag_t dplane, const MTX4_s* matrix);

// Display settings (public setters: plane without definition only, an occurrence
// setting its prototype; double-underscore setters: the plane given, with or
// without definition; readers occurrence-aware). Every form checks the class.
void DPLANE__set_fixed_flag(tag_t dplane, bool fixed);
void DPLANE_set_fixed_flag(tag_t dplane, bool fixed);
bool DPLANE__ask_fixed_flag(tag_t dplane);
bool DPLANE_ask_fixed_flag(tag_t dplane);
void DPLANE__set_datum_csys_plane(tag_t dplane, bool csysPlane);
void DPLANE_set_datum_csys_plane(tag_t dplane, bool csysPlane);
bool DPLANE__is_datum_csys_plane(tag_t dplane);
bool DPLANE_is_datum_csys_plane(tag_t dplane);
void DPLANE__set_display_scale_factor(tag_t dplane, double scale);
void DPLANE_set_display_scale_factor(tag_t dplane, double scale);
double DPLANE__ask_display_scale_factor(tag_t dplane);
double DPLANE_ask_display_scale_factor(tag_t dplane);
// The side of the quarter square drawn for a plane of a datum coordinate system.
double DPLANE_ask_datum_csys_plane_size(double displayScaleFactor);
// The session-only mark of the sketch plane of a slave coordinate system (on the
// prototype; a tag that is no datum plane raises DPLANE_ERR_NOT_A_DPLANE).
void DPLANE_setSketchPlaneOfSlaveCSYS(tag_t dplane, int mark);
int DPLANE_isSketchPlaneOfSlaveCSYS(tag_t dplane);
// The flip-normal option, stored with the plane: an extracted plane takes its
// source's normal reversed (its corners as they are). The reader is
// occurrence-aware; both raise DPLANE_ERR_NOT_A_DPLANE for another tag.
void DPLANE_set_flip_normal_option(tag_t dplane, bool flip);
bool DPLANE_ask_flip_normal_option(tag_t dplane);
// Whether the plane's feature was built on a face of a solid, and which: two
// solid edge references among its parents (before any face reference) give the
// last face bounding both edges; else its first face reference gives its face
// when on a solid, or, when it refers to another datum plane, that plane's face.
// A feature of algorithm version 0x2000 or later with method 21 has none. False
// with face 0 without a feature or a face; raises DPLANE_ERR_NOT_A_DPLANE for a
// tag that is no datum plane.
bool DPLANE_isAssociatedWithFace(tag_t dplane, tag_t* face);

// ---- Definitions ----------------------------------------------------------------------------
// A defined datum plane is rewritten by its update when its value moved: point,
// normal and a matrix whose Z row is the normal; an extracted plane then takes its
// source's corners carried through the link, any other keeps its corners. The
// contract (failure, unchanged test, mode 0 always writing) is the one axes and
// datum axes share.

// A plane through an axis object is made with DPLANE__create and
// DPLANE_axis_parmsClassId, its `axis` set by the caller.
// A datum plane that copies another through a transform (0: none). The
// parent-load flag has no effect in this host, which loads no parent parts on
// demand.
tag_t DPLANE_create_extract_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t source, tag_t xform,
                                                    bool loadParent);
tag_t DPLANE_create_extract(tag_t part, SO_update_option_t option, tag_t source, tag_t xform);
// Gives the plane an extract definition (made when it has none) with the source
// and transform; a transform made for the link alone that nothing reads any more
// is logged for deletion.
void DPLANE_extract_set_definition(tag_t dplane, SO_update_option_t option, tag_t source, tag_t xform, bool delay);
