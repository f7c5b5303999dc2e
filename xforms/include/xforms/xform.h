// Transforms: associative coordinate frames of a part (entity type 219), each an
// origin, X and Y directions, a handedness flag and a scale; computed by a
// definition (the classes of "xforms/XFORM.h") or, on a dumb frame, set directly
// and moved by matrices.
//
// The stored frame is what the entity holds: `origin`, `x_dir` and `y_dir` as
// written (a matrix applied to a dumb frame may leave them non-unit, and `y_dir`
// need not be perpendicular to `x_dir`). The effective frame, which the queries
// answer, is X = x_dir as stored, Y = the unit component of y_dir perpendicular
// to X, Z = unit(X × Y), negated on a left-handed frame.
#pragma once

#include "bedrock/om.h"
#include "core/es_xform.h"
#include "docu/so.h"
#include "numera/types.h"

inline constexpr int XFORM_ERR_NOT_A_XFORM = 660008;      // "%s %u is not of class XFORM_c"
inline constexpr int XFORM_ERR_ZERO_DIRECTION = 1520008;  // a direction of length zero
inline constexpr int XFORM_ERR_ZERO_SCALE = 1520014;      // |scale| <= Numera::kMatrixTolerance
inline constexpr int XFORM_ERR_PARALLEL = 1520015;        // X and Y parallel
// A parent that a frame's creator is given missing, or of another kind than its
// definition reads: "<class> <tag> is not of class <kind>".
inline constexpr int XFORM_ERR_INVALID_PARENT = 1520038;
// The transform module's range (5000 codes).
inline constexpr int XFORM_ERR_FIRST = 3885000;
inline constexpr int XFORM_ERR_UNLOADED_OBJECT = 3885001;
inline constexpr int XFORM_ERR_INVALID_INPUT = 3885002;
inline constexpr int XFORM_ERR_NO_COMMON_PARENT = 3885003;
inline constexpr int XFORM_ERR_OUT_OF_ASSEMBLY = 3885004;

// Start-up of the transform module: entity type 219 maps to the frame class, the
// module's error texts are registered, and the transform queries of the
// interpart services (core/interpart_transforms.h) are registered for frames and
// assembly contexts in the class table. Calling it again does no harm.
void XFORM_init_module();
void XFORM__init_error_decoder();

// ---- Creation ---------------------------------------------------------------------

// A new condemned frame in the part (a part or any object of it) with the stored
// values' defaults (scale 1); with a definition class id other than -1 it owns an
// empty definition of that class.
tag_t XFORM__create(tag_t part, int parmsClass);
tag_t XFORM_create(tag_t part, int parmsClass);
// A dumb frame: X and Y are made unit (zero or not finite: 1520008), must not be
// parallel (1520015), |scale| must exceed Numera::kMatrixTolerance (1520014; a negative scale is
// taken); an origin or scale that is not finite raises XFORM_ERR_INVALID_INPUT.
// Nothing is created when an input is refused. Handed to the update with the option.
tag_t XFORM_create_doubles(tag_t part, SO_update_option_t option, const Orvo::Math::Point3* origin,
                           const Orvo::Math::Vector3* x_dir, const Orvo::Math::Vector3* y_dir, double scale);

// ---- Stored and effective frame (no class check but the object manager's) ----------

Orvo::Math::Point3 XFORM__ask_point(tag_t xform);
Orvo::Math::Vector3 XFORM__ask_x_direction(tag_t xform);  // stored
Orvo::Math::Vector3 XFORM__ask_y_direction(tag_t xform);  // effective
Orvo::Math::Vector3 XFORM__ask_z_direction(tag_t xform);  // effective
double XFORM__ask_scale(tag_t xform);
bool XFORM__is_left_handed(tag_t xform);
// Rows 0 to 2: the unit axes with the origin in column 3; row 3: (0, 0, 0, scale).
// A frame whose axes are undetermined (a zero X) answers identity axes.
MTX4_s XFORM__ask_xform(tag_t xform);

// Raw writers: each marks the frame modified and is undone with the object
// manager's marks (every write is logged); the handedness writer leaves the
// modified mark alone.
void XFORM__set_point(tag_t xform, const Orvo::Math::Point3* origin);
void XFORM__set_x_direction(tag_t xform, const Orvo::Math::Vector3* x_dir);
void XFORM__set_y_direction(tag_t xform, const Orvo::Math::Vector3* y_dir);
void XFORM__set_scale(tag_t xform, double scale);
void XFORM__set_left_handed(tag_t xform, bool leftHanded);

// ---- Class-checked queries (660008 for another class) ------------------------------

Orvo::Math::Point3 XFORM_ask_point(tag_t xform);
Orvo::Math::Vector3 XFORM_ask_x_direction(tag_t xform);
Orvo::Math::Vector3 XFORM_ask_y_direction(tag_t xform);
Orvo::Math::Vector3 XFORM_ask_z_direction(tag_t xform);
double XFORM_ask_scale(tag_t xform);
// XFORM_ask_xform: core/es_xform.h.
// Whether the tag names a frame (no error for other classes or the null tag).
bool XFORM_is_xform(tag_t tag);

// ---- Setters of dumb frames (at checking levels above 0 a smart frame is an
// assertion failure) ---------------------------------------------------------------

// The checks of XFORM_create_doubles on what each writes; a refused value writes
// nothing. The direction setter writes the unit X and Y.
void XFORM_set_point(tag_t xform, const Orvo::Math::Point3* origin);
void XFORM_set_xy_directions(tag_t xform, const Orvo::Math::Vector3* x_dir, const Orvo::Math::Vector3* y_dir);
void XFORM_set_scale(tag_t xform, double scale);

// Moves a dumb frame by a 4x4 matrix: the origin as a point (homogeneous, |w|
// kept at least Numera::kMinHomogeneousW), X and Y by the upper 3x3 block (not made unit or
// perpendicular again), the scale multiplied by element (3, 3). The handedness
// follows the image of the frame's Z axis: it is set when the matrix mirrors
// the frame and cleared when it mirrors a left-handed frame back, so that the
// reported Z is always the image of the former Z. A smart frame is left as it
// is. A matrix or a result that is not finite raises before anything is written.
void XFORM_transform(tag_t xform, const MTX4_s* m);

// ---- Delegations to the definition ------------------------------------------------

bool XFORM_can_be_left_handed(tag_t xform);  // true without a definition
bool XFORM_has_update_delta(tag_t xform);    // false without a definition
bool XFORM_references_alternate_instance(tag_t xform, bool* active, tag_t* instance);
// XFORM_ask_delta: core/es_xform.h.
// Whether a linked frame is inactive: bit value 2 in *flags for an inactive
// alternate instance, 4 for a suppressed instance (or-ed, never cleared). False
// for the null tag and for dumb frames.
bool XFORM_is_xform_inactive(tag_t xform, int* flags);
// The motion that carries frame `from` onto frame `to` (the null tag is the
// absolute frame; scales take no part); false and the identity when either
// frame's axes are not orthonormal.
bool XFORM_ask_transformation(tag_t from, tag_t to, MTX4_s* motion);
// The prototype of an occurrence, any other object itself.
tag_t XFORM_ask_prototype_of_object(tag_t object);

// ---- Frames linked through assembly contexts ---------------------------------------

// A smart frame whose definition is an assembly-context definition.
bool XFORM_is_assy_context_xform(tag_t xform);
// Its context; 0 for a null or tombstone tag or another frame.
tag_t XFORM_ask_assy_context_of_xform(tag_t xform);
// A smart frame whose definition is a per-part definition.
bool XFORM_is_pilo_xform(tag_t xform);
// Whether the frame follows nothing: false for a null or unloaded tag; for an
// assembly-context frame, true when its context is 0 or loaded and broken (an
// unloaded context is not dumb); otherwise true when it is neither a per-part
// frame nor smart.
bool XFORM_is_xform_dumb(tag_t xform);
// Whether the frame's context refers to a suppressed component (false without one).
bool XFORM_references_suppressed_instance(tag_t xform);
// The root object group of the source part of the frame's context; 0 when the
// context is 0 or not loaded.
OM_rog_t XFORM_assy_context_ask_to_part(tag_t xform);
