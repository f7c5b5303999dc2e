// Assembly-context frames: frames (XFORM) whose definition takes the transform of
// an assembly context, so that geometry a smart object takes from another part
// occurrence is carried into the part that holds the frame. Their creators build
// the instance paths between two part occurrences and request the context; the
// queries answer the context, paths, mapped occurrences and link states of such
// a frame ("xforms/xform.h" holds the older ones: XFORM_is_assy_context_xform,
// XFORM_ask_assy_context_of_xform, XFORM_is_xform_dumb, ...).
//
// Terms: the "from" part occurrence is the target side (the up path starts at
// it), the "to" object or source part occurrence the source side (the down path
// starts at it).
//
// Every creator runs whole or not at all: a refusal or error leaves no frame,
// no context and no changed count of users behind.
//
// A frame whose context reference was cleared (its context deleted) answers 0,
// null or false from every query here; so does one whose context is not loaded,
// unless said otherwise.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "instances/occ.h"

// ---- Creators -------------------------------------------------------------------------------

// A frame in the part of `from` (a part occurrence) carrying `to` into it:
//  - `to` an occurrence: through the context of the paths from both part
//    occurrences up to their lowest common ancestor (see
//    XFORM_find_assy_context_paths); 3885003 when they share none;
//  - `to` an object of the assembly itself: an up path alone; 650004 when `to`
//    lies in another part than the assembly of `from`.
tag_t XFORM_assy_context_parms_create(tag_t from, tag_t to, SO_update_option_t option);
// A frame in the part holding the occurrence `to` with a down path alone, whose
// entries may be unloaded (the part occurrence's transform starts the context
// then). 0, and nothing made, for an object that is no occurrence or whose part
// occurrence is a root.
tag_t XFORM_assy_context_parms_create_allowing_stubs(tag_t to, SO_update_option_t option);
// Whether the creators would make a frame for these arguments (without making
// anything); the override rule may still raise 650004.
bool XFORM_assy_context_parms_is_valid_for_creation(tag_t from, tag_t to, SO_update_option_t option, bool stubsAllowed);
// A frame in the explosion's assembly through the exploded context of the part
// occurrence (up path: none, down path: the part occurrence's); 0 for a null
// part occurrence or a root.
tag_t XFORM_assy_context_parms_create_with_explosion(tag_t partOcc, tag_t explosion, SO_update_option_t option);
// A frame from two part occurrences and the source's prototype (a part
// occurrence counts as missing when 0 or a root): both missing or equal, 0;
// a source that is no occurrence of the prototype's part, 3885002; from missing,
// a down path alone in the source's part; source missing, an up path alone
// (3885004 when the prototype lies outside the assembly); both given, the paths
// to their common ancestor (3885003 when none).
tag_t CreateAssyContextParmsFromPartOccs(tag_t from, tag_t sourcePartOcc, tag_t sourcePrototype,
                                         SO_update_option_t option);

// The paths from two part occurrences up to their common ancestor (both bottom
// first; the caller deletes them) and that ancestor; 0 when none. With an
// override on either part occurrence (and KVTR_ALWAYS_USE_LCA_FOR_XAC unset) the
// paths run to the shared root instead, and part occurrences of different roots
// raise 650004.
tag_t XFORM_find_assy_context_paths(tag_t from, tag_t to, OCC_instance_path** up, OCC_instance_path** down);

// ---- Queries --------------------------------------------------------------------------------

// Sets the frame's context (assertions at checking levels above 0).
void XFORM__set_assy_context(tag_t xform, tag_t context);
// True when a equals b, or both are assembly-context frames of one context.
bool XFORM_do_xforms_correspond(tag_t a, tag_t b);
// The part occurrences the context maps between (0 when the structure does not match).
tag_t XFORM_map_part_occurrence(tag_t xform, tag_t targetPartOcc);
tag_t XFORM_reverse_map_part_occurrence(tag_t xform, tag_t sourcePartOcc);
tag_t XFORM_assy_context_ask_part_occ(tag_t xform, tag_t targetPartOcc);
tag_t XFORM_assy_context_ask_top_of_down_path(tag_t xform);
// New paths of the context (OCC_delete_instance_path); null when empty or without context.
OCC_instance_path* XFORM_ask_down_ipath(tag_t xform);
OCC_instance_path* XFORM_ask_up_ipath(tag_t xform);
tag_t XFORM_ask_explosion(tag_t xform);
tag_t XFORM_ask_shadow_part_occ(tag_t xform);
// True for 0 and for other frames; false for a frame without a loaded context.
bool XFORM_assy_context_is_fully_loaded(tag_t xform);
// Every frame through a context whose path holds the instance, each once (a new
// array, SM_free; null when none).
void XFORM_ask_xforms_using_instance(tag_t instance, int* count, tag_t** xforms);
// The smart objects that refer to the assembly-context frame and lie in `part`
// (any part for 0), in reference order (a new array, SM_free; null when none).
void XFORM_ask_sos_using_xform(tag_t xform, tag_t part, int* count, tag_t** sos);
// The prototype seen from the target part occurrence through the frame's
// context (found, never made); any other frame gives the object unchanged.
tag_t XFORM_assy_context_ask_occ(tag_t xform, tag_t targetPartOcc, tag_t object);
// The occurrence of the prototype in the assembly of the frame's context: the
// target part occurrence is found by walking the up path down from the
// ancestor's root, and the prototype mapped through the context (made when
// `establish`). The prototype for a null or other frame, or when the source is
// a root; 0 when the walk cannot be made (unloaded, or a structure that no
// longer matches the context).
tag_t XFORM_ask_occ_in_assembly(tag_t xform, tag_t prototype, bool establish);
tag_t XFORM_ask_occ_in_assembly(tag_t xform, tag_t prototype);

// ---- Frames of extracted objects -------------------------------------------------------------

// The frame through which an object outside the work context is extracted into
// it: an assembly-context frame from the work occurrence to the object's
// positioning occurrence when the object lies outside the work context (or
// `force`), else 0; *prototype receives the object's prototype.
tag_t XFORM_create_extract_xform(tag_t object, SO_update_option_t option, tag_t* prototype, bool force);
// The frame of an object seen in an explosion: for an occurrence of a promoted
// object a shadow promotion frame from the promotion's part occurrence, else an
// exploded assembly-context frame of the object's (real) part occurrence (0 for
// an object that is no occurrence, whose part occurrence is a root).
tag_t XFORM_create_extract_xform_with_explosion(tag_t object, tag_t explosion, SO_update_option_t option);
// The feature records of the smart objects of the context's part that use a
// frame through the context (or, for a frame no smart object uses, the records
// that refer to the frame itself), each once. With `features` null only the
// count. False, count 0, when the part has no model of features.
bool XFORM_ask_features_of_assy_context(tag_t context, int* count, tag_t** features);
