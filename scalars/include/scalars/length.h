// Length and radius scalars: the length of a curve or edge, and the radius of an
// arc, of a cylindrical or conical face or of an analysis-application edge, in
// the units of the scalar's part (converted from the measured object's part).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Creators (dimensionality length), updated once; a null or tombstone curve is
// refused with SCALAR_ERR_INVALID_INPUT and nothing is made. With `loadParents`
// false the definition may update without its curve's part loaded
// (SO_parms::SetIpParentCMLoadRequired).
tag_t SCALAR_create_length_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t transform);
tag_t SCALAR_create_arc_radius(tag_t part, SO_update_option_t option, tag_t curve, tag_t transform, bool loadParents);

// New inputs for a curve-length or radius scalar (refused as by the creators,
// changing nothing; SCALAR_ERR_WRONG_CLASS for a scalar without such a
// definition). The length's definition is changed in place; the radius gets a new
// definition (loading its parents). A condemned former transform that the new
// definition does not use is logged for deletion; the scalar is updated and
// logged for an interpart change.
void SCALAR_length_set_definition(tag_t scalar, SO_update_option_t option, tag_t curve, tag_t transform);
void SCALAR_arc_radius_set_definition(tag_t scalar, SO_update_option_t option, tag_t curve, tag_t transform);

// The stored curve and transform of a curve-length or radius scalar; zeros for a
// scalar without such a definition.
void SCALAR_length_ask_object(tag_t scalar, tag_t* curve);
void SCALAR_length_ask_xform(tag_t scalar, tag_t* transform);
void SCALAR_arc_radius_ask_objects(tag_t scalar, tag_t* curve, tag_t* transform);

// Errors of the measurement of a curve.
inline constexpr int SCALAR_ERR_NO_LENGTH = 1520016;  // "Cannot compute length of curve %u" (and radius)
// Reasons of failed pastes of curve lengths and radii.
inline constexpr int SCALAR_PASTE_CURVE_MISSING = 674464;
inline constexpr int SCALAR_PASTE_CURVE_BASE_COPY_FAILED = 674493;

// A new total-length scalar of the curves (dimensionality length), updated once:
// the sum of the lengths of the curves that are present and awake, each in the
// scalar's part units. Refused with SCALAR_ERR_INVALID_INPUT (nothing made) for a
// negative count or missing curves.
tag_t SCALAR_create_length(tag_t part, SO_update_option_t option, int count, const tag_t curves[],
                           const tag_t transforms[]);
// A new definition in place of a total length's, as the area-property setter does
// it (properties.h).
void SCALAR_length_set_definitions(tag_t scalar, SO_update_option_t option, int count, const tag_t curves[],
                                   const tag_t transforms[]);
// The measured curves and their transforms (new arrays, SM_free); 0 and null for a
// scalar without a total-length definition. Returns 0.
int SCALAR_length_ask_objects(tag_t scalar, int* count, tag_t** curves, tag_t** transforms);
