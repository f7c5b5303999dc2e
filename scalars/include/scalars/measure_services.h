// What the measurement scalars share beyond their kinds and names: the analysis
// application's callbacks and the transforms it applies to points and vectors,
// the interpart test of a measurement's defining objects, and the first step of
// the measurement protocol (the update option of parents).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

namespace Orvo {
class EXP_expression;
class FEATURE_RECORD;
}  // namespace Orvo

// ---- The analysis application's callbacks ---------------------------------------------
// One process-wide record, all null when the library loads; each registration
// replaces its entry, and nothing clears one.
using MEASURE_asmo_cb_t = void (*)(bool);
using MEASURE_asmo_transform_cb_t = bool (*)(tag_t, MTX4_s*);
using MEASURE_asmo_value_cb_t = bool (*)(Orvo::EXP_expression*, double*);
using MEASURE_is_app_cb_t = bool (*)(int);
using MEASURE_asmo_feedback_cb_t = void (*)(bool);

void MEASURE_register_asmo_cb(MEASURE_asmo_cb_t callback);
void MEASURE_register_asmo_transform_cb(MEASURE_asmo_transform_cb_t callback);
void MEASURE_register_asmo_value_cb(MEASURE_asmo_value_cb_t callback);
void MEASURE_register_is_app_cb(MEASURE_is_app_cb_t callback);
void MEASURE_register_asmo_feedback_cb(MEASURE_asmo_feedback_cb_t callback);

// Calls the playback or feedback callback with the flag when one is registered.
void MEASURE_set_asmo_playback(bool flag);
void MEASURE_set_asmo_feedback(bool flag);
// The is-application callback's answer; false without one.
bool MEASURE_is_app(int kind);
// The transform by which the application displaces the object (rows 0 to 2 the
// axes with the translation in column 3, row 3 the homogeneous row): the
// callback's answer, or the identity and false without a callback.
bool MEASURE_ask_asmo_transform(tag_t object, MTX4_s* transform);
// The point through the object's application transform as a homogeneous point:
// divided by w = row 3 . (x, y, z, 1), a w below 1e-19 being taken as 1e-19 when
// w >= 0 and as -1e-19 when -1e-19 < w < 0. False (the point copied) when no
// transform applies. `out` may be `in`.
bool MEASURE_apply_asmo_transform_to_point(tag_t object, const Orvo::Math::Point3* in, Orvo::Math::Point3* out);
// The vector through the upper-left 3x3 of the application transform, each
// component then multiplied by M[3][3] (not divided as points are: under a last
// row other than (0, 0, 0, 1) the two rules differ, as the application expects).
// False (the vector copied) when no transform applies.
bool MEASURE_apply_asmo_transform_to_vector(tag_t object, const Orvo::Math::Vector3* in, Orvo::Math::Vector3* out);

// ---- Defining objects --------------------------------------------------------------------

// Whether a defining object of the scalar's definition lies in another part than
// the scalar, or, with `wide`, is a null or tombstone entry for which the host's
// interpart test answers true. False for a scalar without definition.
bool MEASURE_is_ip_so(tag_t scalar, bool wide);

// Adds to the tag set (OM_create_tag_set) the ancestors of every kind (not only
// the direct parents) and the feature records among them of a smart scalar and
// of each defining object of its definition, those in the scalar's own part
// only; defining objects that are null, the tombstone, no smart object or
// interpart smart objects add nothing.
// A scalar without definition adds nothing. Returns 0.
int SCALAR__ask_parents_of_measure_so(tag_t scalar, Orvo::OM::Set* set);
// Adds to the tag set the displayable entities a smart object measures from: an
// extracted point its source, any other its plain direct parents. An object
// without definition adds nothing. Returns 0.
int MEASURE_ask_so_point_parents(tag_t object, Orvo::OM::Set* set);
// Every projected-distance scalar of the part whose direction is a stub (its part
// closed) loses its definition: it keeps its last value, no longer associative.
void MEASURE_cleanup_project_distance_so(tag_t part);
// The geometry an interpart smart object reads, followed down its chain of
// interpart smart objects: each geometry with the transform it is read through
// (the outermost transform met on the way down, else the entry's own). Outputs
// are zero and null when nothing is found; the arrays are allocated (SM_alloc)
// and the caller frees them. True when geometry was found.
bool MEASURE_traverse_to_geometry(tag_t object, int* count, tag_t** geometry, tag_t** transforms);

// The feature record that owns the scalar: the first live feature record that
// refers to it (a measurement feature lists its scalars among its outputs), or
// null. Returns 0.
int MEASURE_get_owning_frec_of_so(tag_t scalar, Orvo::FEATURE_RECORD** record);

// Protocol step 1: unless the new scalar updates after modelling (option 2), each
// parent that is a smart object updating after modelling is reset to update after
// its parent body (3) when it is an interpart smart object, else within modelling (1).
void MEASURE__reset_parent_update_options(SO_update_option_t option, int count, const tag_t* parents);

// ---- Occurrences of measured objects -----------------------------------------------------

// Resolves each measured object with its transform (`transforms` may be null: no
// transforms) into the object that the measurement reads, under the host's work
// occurrence W: a null object, a part occurrence and a direction stay as they are;
// with a transform, the object's occurrence through its assembly context (a
// facet body through its loaded solid first), kept only when it lies in the root
// part; without one, its occurrence under W (an axis line's established when it
// has none), else the object. A stub keeps itself. An entry that cannot be
// resolved is 0. A smart point that has no occurrence yet is made occurrenceable
// and shown while its entry is resolved; its own visibility option is put back
// afterwards. `*occurrences` is allocated (SM_alloc; the caller frees it).
void MEASURE_ask_occurrence(int count, const tag_t* objects, const tag_t* transforms, tag_t** occurrences);
// The same for one object and its transform.
tag_t MEASURE_get_occurrence(tag_t object, tag_t transform);

// An axis line (or an occurrence of one) measured as the axis it stands for: a new
// condemned line in the work part through its start along it, its points first
// moved by the application's transform of the line when one applies. Half length
// 1000 either way (this host keeps no bounding-box object of the root part to size
// it), or 1 when `other` is an axis line parallel to it (the cosine of their
// directions above 0.9999), so that a short piece of one axis against the other's
// long line gives their distance apart. The caller logs the new line for deletion
// when it is done. A null line gives 0; a line that is no axis line, or one of no
// length, is answered as it is.
tag_t MEASURE_check_centerline(tag_t line, tag_t other);
// A datum axis measured by the facet-body measurement as the axis it stands for:
// a new condemned line of the work part through its point along its direction
// (both first moved by the application's transform of the axis when one
// applies), half length 1000 either way (no bounding-box object here). Anything
// that is no datum axis, and an axis of no direction, is answered as it is. The
// caller logs the new line for deletion when it is done.
tag_t MEASURE__datum_axis_line(tag_t object);
