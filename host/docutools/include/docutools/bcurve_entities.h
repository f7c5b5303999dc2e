// B-curve entities of a part (entity type 9): their creation from poles and knots
// or from a B-curve record, reading and replacing their B-curve, the spline buffer
// of the legacy span routines, the records that mark a curve for the fast box and
// the extension of a curve's end through a box.
//
// The B-curve lives in two classic records of the entity: the integer-data record
// (record-type entry 2) holds the pole count, the order and the closure (1
// periodic); the real-data record (entry 1) holds the knots (pole count + order)
// followed by the homogeneous poles (x w, y w, z w, w). Records go with the entity
// through copies, undo, replacement of its data and part files, value for value.
//
// Statuses: 0 success, PX_ERROR_bad_value for data no B-curve record accepts,
// PX_ERROR_wrong_type for an entity that is no B-curve or no class mapped to
// entity type 9, PX_ERROR_no_result where a curve does not reach a target.
#pragma once

#include "bedrock/om_class.h"
#include "calculus/bezier_pieces.h"
#include "calculus/records.h"

// The entity type of B-curve entities.
inline constexpr int PX_BCURVE_ENTITY_TYPE = 9;

// Creates a B-curve entity in the work part of order `order` with `count` poles,
// `closure` 1 for a periodic curve (0 open), count + order knots and count poles
// given as weighted points (x, y, z, w, four doubles each, w > 0): 0 with its tag,
// or a status with tag 0. The entity is of the class mapped to type 9, subtype 0.
int es0900(int order, int count, int closure, const double* knots, const double* poles, tag_t* entity);

// Creates a B-curve entity in the work part with a copy of the record: 0 with its
// tag, or a status with tag 0. The record stays the caller's.
int k0990c(const BCURVE_DATA* record, tag_t* entity);

// Replaces the B-curve of a B-curve entity by a copy of the record (marked
// modified, logged for undo): 0, or a status leaving the entity as it was.
int j0990c(tag_t entity, const BCURVE_DATA* record);

// Raises the degree of the B-curve of the entity *curve to `degree` in place
// (the curve keeps its shape; a periodic curve is raised in its clamped form and
// stays closed). *outcome: 0 done (also when the degree is already that), -1 the
// tag names no B-curve entity, 1 a degree below the curve's or above the
// highest, 2 the raised curve could not be made or stored.
void j0923(tag_t* curve, int degree, int* outcome);

// Spline definition data kept with a B-curve entity (the points, parameters and
// conditions it was made through), in two records (an int and a real one). BC_read_df_data answers a new copy (freed
// with BCDF_free_structure), or null when the entity has none or is no B-curve.
// BC_store_df_data replaces what the entity holds by a copy of the data (null
// removes it): 0, or PX_ERROR_wrong_type / PX_ERROR_bad_value.
struct BCDF_s;
BCDF_s* BC_read_df_data(tag_t curve);
int BC_store_df_data(tag_t curve, const BCDF_s* data);

// A new copy of the entity's B-curve record (freed with ev0952); null when the
// tag names no live B-curve entity or its records hold no valid B-curve.
BCURVE_DATA* PX_ask_bcurve_of_entity(tag_t entity);
// Whether the tag names a live entity of type 9 that holds B-curve records.
bool PX_is_bcurve_entity(tag_t entity);

// The session's spline buffer that e0909 loads curves into.
extern CALC_spline_buffer_s savcrv;

// Records that mark a curve for the fast box of its poles (of the display): SAP
// records, one item per record written, and the curve-analysis record of int
// fields. Written by whoever analyses the curve; nothing else in this host does.
inline constexpr int PX_SAP_RECORD_ENTRY = 171;
inline constexpr int PX_CURVE_ANALYSIS_RECORD_ENTRY = 172;
// Records of the spline definition data (BC_store_df_data).
inline constexpr int PX_DEFINING_INTS_RECORD_ENTRY = 173;
inline constexpr int PX_DEFINING_REALS_RECORD_ENTRY = 174;
// Number of SAP records of the curve (0 for none or a tag that is no entity).
int BC_count_SAPRecord(tag_t curve);
// The first `count` fields of the curve's analysis record into `fields` (the
// fields it does not hold read 0): 0, or 1 when the curve has none.
int CRVANL_read_CARecord(tag_t curve, int count, int* fields);

// Extends one end of a B-curve entity along its end polynomial until the end has
// passed the box (BOX3_s order: min x, max x, min y, max y, min z, max z) along the
// end's outward tangent: mode 4 or -3 the start, 5 or -4 the end (the negative
// modes serve a box that is a single point; both pass it the same way). The curve
// is unchanged over its former range. 0, PX_ERROR_wrong_type for an entity that is
// no B-curve or a closed curve, PX_ERROR_bad_value for another mode or a bad box,
// PX_ERROR_no_result when the end polynomial turns back before it passes the box.
int CRV_extend_through_box(tag_t curve, const double box[6], int mode);
