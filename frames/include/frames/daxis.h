// Datum axes (entity type 196): a segment from a start point to an end point
// kept in the six reals of the axis's real-data record, its direction the unit
// vector from start to end, with display settings (fixed size and its scale, the
// distances by which the displayed axis was resized, flags of datum coordinate
// system axes). An axis with a definition is recomputed by its update; one
// without is set directly.
//
// Public operations verify the class: a tag whose object is no datum axis raises
// 660008 "%s %u is not of class DAXIS_c". Readers marked occurrence-aware read an
// occurrence's prototype and carry points and vectors into the assembly. The
// public setters are for axes without definition ("value axes"): above checking
// level 0 they assert that; the double-underscore forms act on what they are
// given.
#pragma once

#include "bedrock/om.h"
#include "core/entity_types.h"
#include "core/es_daxis.h"
#include "docu/so.h"
#include "numera/types.h"

inline constexpr int DAXIS_ERR_NOT_A_DAXIS = 660008;
// An end point, display scale or resized distance that is not finite, or end
// points that coincide: the creator from doubles and the public setters refuse
// it with this before they make or write anything.
inline constexpr int DAXIS_ERR_INVALID_INPUT = 1520038;

// Paste of an extracted datum axis: the failures registered with the paste, and
// the result when the source axis was not copied.
inline constexpr int DAXIS_PASTE_SOURCE_NOT_COPIED = 674428;
inline constexpr int DAXIS_PASTE_BASE_COPY_FAILED = 674472;
inline constexpr int DAXIS_ERR_SOURCE_NOT_COPIED = 671254;

// Maps entity type 196, subtype 0, to DAXIS.
void DAXIS_init_module();

// A condemned axis in the part from (0, 0, 0) to (1, 0, 0) and, unless the class
// id is -1, a new definition of that class as its own.
tag_t DAXIS__create(tag_t part, int definitionClassId);
// A value axis between the two points, handed to its first update with the option.
tag_t DAXIS_create_doubles(tag_t part, SO_update_option_t option, const Orvo::Math::Point3& start,
                           const Orvo::Math::Point3& end);

void DAXIS__set_end_points(tag_t daxis, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end);
// Value axis only; an occurrence sets its prototype.
void DAXIS_set_end_points(tag_t daxis, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end);

// Occurrence-aware readers: the start point, the unit direction, both ends.
Orvo::Math::Point3 DAXIS__ask_point(tag_t daxis);
Orvo::Math::Vector3 DAXIS__ask_direction(tag_t daxis);
void DAXIS__ask_end_points(tag_t daxis, double start[3], double end[3]);
// DAXIS_ask_point, DAXIS_ask_direction, DAXIS_ask_end_points: core/es_daxis.h.

// Moves both ends of a value axis as homogeneous points; a smart axis is left alone.
void DAXIS_transform(tag_t daxis, const MTX4_s* matrix);

// Display settings (public setters: value axis only, an occurrence setting its
// prototype; double-underscore setters: the axis given, with or without
// definition; readers occurrence-aware, both forms alike). Every form checks the
// class.
void DAXIS__set_fixed_flag(tag_t daxis, bool fixed);
void DAXIS_set_fixed_flag(tag_t daxis, bool fixed);
bool DAXIS__ask_fixed_flag(tag_t daxis);
bool DAXIS_ask_fixed_flag(tag_t daxis);
void DAXIS__set_datum_csys_axis(tag_t daxis, bool csysAxis);
void DAXIS_set_datum_csys_axis(tag_t daxis, bool csysAxis);
bool DAXIS__is_datum_csys_axis(tag_t daxis);
bool DAXIS_is_datum_csys_axis(tag_t daxis);
void DAXIS__set_display_scale_factor(tag_t daxis, double scale);
void DAXIS_set_display_scale_factor(tag_t daxis, double scale);
double DAXIS__ask_display_scale_factor(tag_t daxis);
double DAXIS_ask_display_scale_factor(tag_t daxis);
void DAXIS_set_sop_ai_axis(tag_t daxis, bool marked);
bool DAXIS_is_sop_ai_axis(tag_t daxis);
void DAXIS__set_resized_distance_at_start(tag_t daxis, double distance);
void DAXIS_set_resized_distance_at_start(tag_t daxis, double distance);
double DAXIS__ask_resized_distance_at_start(tag_t daxis);
double DAXIS_ask_resized_distance_at_start(tag_t daxis);
void DAXIS__set_resized_distance_at_end(tag_t daxis, double distance);
void DAXIS_set_resized_distance_at_end(tag_t daxis, double distance);
double DAXIS__ask_resized_distance_at_end(tag_t daxis);
double DAXIS_ask_resized_distance_at_end(tag_t daxis);
void DAXIS__set_axis_index(tag_t daxis, int index);
void DAXIS_set_axis_index(tag_t daxis, int index);
int DAXIS__ask_axis_index(tag_t daxis);
int DAXIS_ask_axis_index(tag_t daxis);
// The session-only mark of an axis of the active sketch's coordinate system (on
// the prototype; no class check).
void DAXIS_setAxisOfCSYSOfActiveSketch(tag_t daxis, bool mark);
bool DAXIS_isAxisOfCSYSOfActiveSketch(tag_t daxis);

// Puts the end at the resized end distance from the start along the axis (a
// distance of 0 keeps it) and writes both ends as DAXIS_set_end_points does.
void DAXIS_update_display_points(tag_t daxis);

// ---- Definitions ----------------------------------------------------------------------------
// A defined datum axis is rewritten by its update when its value moved: start at
// the new point, end one unit along the new direction; an extracted axis then
// takes its source's ends carried through the link. The contract (failure,
// unchanged test, mode 0 always writing) is the one axes and datum planes share.

// A datum axis along an axis object, handed to its first update with the option.
tag_t DAXIS_create_axis(tag_t part, SO_update_option_t option, tag_t axis);
// A datum axis that copies another through a transform (0: none). The parent-load
// flag has no effect in this host, which loads no parent parts on demand.
tag_t DAXIS_create_extract_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t source, tag_t xform,
                                                   bool loadParent);
tag_t DAXIS_create_extract(tag_t part, SO_update_option_t option, tag_t source, tag_t xform);
// Gives the axis an extract definition (made when it has none) with the source
// and transform; a transform made for the link alone that nothing reads any more
// is logged for deletion.
void DAXIS_extract_set_definition(tag_t daxis, SO_update_option_t option, tag_t source, tag_t xform, bool delay);

// Start-up, after the modules: the resolvers of the reference ids of datum axes
// ("Foreign QK Daxis") and datum planes ("Foreign QK Dplane") of transient parts.
void DATUM_register_reference_caches();
