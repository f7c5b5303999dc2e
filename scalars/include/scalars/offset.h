// Offsets: a vector of a part drawn from a point (entity type 216), plain or
// computed by a definition (a direction and a distance, another offset, three
// scalars, cylindrical or spherical coordinates, curvatures). Every family reads
// an offset through OFFSET_ask_offset, which never evaluates. The classes are
// generated from the offset schema ("scalars/OFFSET.h").
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

inline constexpr int OFFSET_ERR_WRONG_CLASS = 660008;  // not an offset
// A point or vector component that is not finite: the public creators and
// setters (creation from doubles, the vector setter, the edit, the transform)
// refuse it with this before they make or write anything.
inline constexpr int OFFSET_ERR_INVALID_INPUT = 1520038;

// Start-up of the offset module: entity type 216 maps to the offset class.
void OFFSET_init_module();

// ---- Inside the family ----------------------------------------------------------------

// A new offset entity in the part of `partOrObject`, condemned until its first
// update; with a definition class id other than -1 it gets an empty definition.
tag_t OFFSET__create(tag_t partOrObject, int definitionClassId);
// Raw access to the stored point and vector (the class is always verified: a
// tag of another class is 660008). The setters mark the entity modified.
Orvo::Math::Point3 OFFSET__ask_point(tag_t offset);
Orvo::Math::Vector3 OFFSET__ask_offset(tag_t offset);
void OFFSET__set_point(tag_t offset, const Orvo::Math::Point3* point);
void OFFSET__set_offset(tag_t offset, const Orvo::Math::Vector3* vector);
// Returns when the tag names an offset; else 660008 "%s %u is not of class OFFSET_c".
void OFFSET_check_offset(tag_t offset);

// ---- Public ------------------------------------------------------------------------

// A plain offset, handed to the update with the option.
tag_t OFFSET_create_doubles(tag_t partOrObject, SO_update_option_t option, const Orvo::Math::Point3* point,
                            const Orvo::Math::Vector3* vector);
// The stored vector; never evaluates.
Orvo::Math::Vector3 OFFSET_ask_offset(tag_t offset);
// Writes the vector of a plain offset (a smart one is an assertion failure when
// checks are on).
void OFFSET_set_offset(tag_t offset, const Orvo::Math::Vector3* vector);
// Whether the offset's definition is of the class or a subclass (an offset
// without definition is an assertion failure when checks are on, else false).
bool OFFSET_is_of_subclass(tag_t offset, int classId);
// Whether the offset is defined by a direction and a distance.
bool OFFSET_is_dir_dist(tag_t offset);
// Maps a plain offset by the 4x4 matrix: the point as a homogeneous point
// (divided by w, kept at least Numera::kMinHomogeneousW in size), the vector by the upper 3x3 block
// times the scale element m15. Smart offsets are left as they are; an image that
// is not finite is refused.
void OFFSET_transform(tag_t offset, const MTX4_s* matrix);
// Reverses an offset: a plain one's vector is negated; a curvature offset's flip
// is toggled and its update requested. Offsets driven by directions, distances,
// other offsets or scalars are reversed through those: false, nothing changed.
bool OFFSET_flip_direction(tag_t offset);
// New vector components written back into the values that drive the offset (the
// expressions of its scalars), and stored as the offset's vector; all or nothing.
// For an offset extracted through a rotation the values are first mapped back into
// the source offset's frame, and the caller's array receives the mapped values.
// Returns 0.
int OFFSET_edit_offset(tag_t offset, double values[3]);

// ---- Curvature offsets -----------------------------------------------------------------
// Each is anchored at the evaluated point; m_flip negates the vector. Nothing is
// checked at creation: the first update evaluates.

// The curvature vector of `curve` (towards the centre, length 1 / radius) at the
// fraction of its parameter range that the scalar `t` holds; a tangent shorter
// than the length tolerance raises 1520029.
tag_t OFFSET_create_curve_cvtr(tag_t part, SO_update_option_t option, tag_t curve, tag_t t);
// The derivative of that curvature vector along the curve (per unit of length).
tag_t OFFSET_create_curve_cvtr_derivative(tag_t part, SO_update_option_t option, tag_t curve, tag_t t);
// The curvature vector of `face` at the scalars' parameters (surface parameters
// when `absolute`, else fractions of the face's box): of the u line (option 0),
// the v line (1), or the normal section along `section` (2: a direction, or an
// angle scalar in degrees from the u direction). 1520029 when it cannot be
// computed, 1520038 for another option.
tag_t OFFSET_create_surf_cvtr(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2], bool absolute,
                              int faceOption, tag_t section);
// The derivative of that curvature along the same line or section (1520052 when
// the face cannot be evaluated).
tag_t OFFSET_create_surf_cvtr_derivative(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2],
                                         bool absolute, int faceOption, tag_t section);
