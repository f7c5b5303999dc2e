// Services over curve entities of any kind: the start-up hooks of the curve and
// conic bases, the parameter at a percentage of a curve's arc length, and the
// reversal of plain curves in place.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_class.h"

struct CALC_CURVE_struct_s;
struct ArclRepar;

// A placeholder curve for a definition to fill: a condemned line from (0, 0, 0) to
// (1, 0, 0) in the part and, unless the class id is -1, a new definition of that
// class as its own. Its first update replaces the placeholder's data (and class)
// by the curve the definition evaluates.
tag_t CURVE__create(tag_t part, int definitionClassId);

// Start-up of the curve and conic bases, which map no entity type of their own:
// they register the services of solid entities (the kernel edges, curves and
// faces linked to host tags) and of conics in the class table.
void CURVE_init_module();
void CONIC_init_module();

// What destroying a point does to its sketch: the live sketch it belongs to is
// logged for update, the sketch's constraints that hold the object are deleted
// and the object is taken out of it (SKET_remove_geom, which leaves constraints
// alone); nothing while its part closes. The sketches of this host have no trim
// or offset constraints, which would be processed first.
void CURVE_leave_sketch_on_destroy(tag_t object);

// Percentages within this of 0 or 100 are the ends of a curve's range: the
// services below give the ends for them, and a point on a curve takes them as in
// range, so that the two agree on where the range ends.
inline constexpr double CURVE_PERCENT_TOLERANCE = 1e-10;

// The parameter of the curve (any curve entity or kernel edge with an evaluator)
// at `percentage` of its arc length from its start: 0 and 100 (within
// CURVE_PERCENT_TOLERANCE) give the ends of its range without any length
// computation. With `normalise` the answer is (t - t0) / (t1 - t0) over the
// range [t0, t1]. `second_search` inverts the arc length through a sampled
// arc-length table instead of the direct search.
// A null curve raises 1710059 "Curve cannot be NULL TAG."; a curve without an
// evaluator, or an arc length that cannot be inverted (a percentage outside 0 to
// 100 among them), raises 680011.
double CURVE_ask_para_from_perc_value(tag_t curve, double percentage, bool normalise, bool second_search);
// The same direct search on an evaluator the caller holds, over its parameter range,
// for callers that ask many percentages of one curve: `length` is the curve's arc
// length over the range when the caller knows it, negative to have it computed.
// 680011 when the arc length cannot be inverted.
double CURVE_ask_para_at_percentage(CALC_CURVE_struct_s* evaluator, const double range[2], double length,
                                    double percentage, bool normalise);

// The same as CURVE_ask_para_from_perc_value with an arc-length table the caller
// has filled (ev_fill_arclrepar) and the curve's total `length` the caller knows:
// 0 and 100 give the ends of the table's curve range, anything else is inverted
// through the table from the start (680011 when that fails, a percentage outside
// 0 to 100 among them).
double CURVE_ask_para_from_perc_value_arclrepar(const ArclRepar* repar, double length, double percentage,
                                                bool normalise);

// Reverses a plain line, arc, conic or B-curve in place: a line exchanges its end
// points; an arc or conic turns its matrix half a turn about its X axis and
// mirrors its limits, points and rotation, so that it runs over the same points
// the other way; a B-curve's record is reversed. Smart curves are not reversed
// here (an assertion at checking levels above 0). Any other entity type is an
// internal error "Type %d not handled here".
void CURVE_reverse(tag_t curve);

// Whether the curve (the prototype of an occurrence) is an arc whose radius is
// below 1e-10 in magnitude. An arc of radius 0 has no evaluator; its record
// answers.
bool CURVE_is_degenerate(tag_t curve);

// Whether a change of the curve is logged for update when an object it refers to
// changes: false exactly when a drawing-edge group (class DEDGE_group) refers to
// the curve and no dropped-curve group (DROP_curve_group) does. The referenced
// object is not read.
bool CURVE_ask_should_be_logged(tag_t curve, tag_t referenced);

// The SID context that the object's part gives for it: the answer of the part's
// first entity of type 53, subtype 63 (RM_entity::ask_sid_context_of_object with
// the object's tag); null when the part has no such entity or the object lies in
// no part.
Orvo::OM::MethodicObject* CURVE_ask_sid_context_from_part(tag_t object);

// Sets every reference to the old curve object, pointer or tag, in the top
// objects that refer to it (and in the sub-objects they own) to the new curve.
// At checking levels above 0 a referring object in which nothing was replaced is
// an internal error, and the debug flag "CURVE - Replace Curve" traces the walk.
void CURVE_replace_curve_with_curve(tag_t oldCurve, tag_t newCurve);
