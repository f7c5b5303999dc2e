// The loops of a section and their joining into one curve, the section's
// switches, and the modelling parents it follows.
//
// A section's input objects are the seeds of its rules (curves, and edges of
// kernel bodies), read as they are. Its loops are those objects chained end to
// end within the section's chaining tolerance: each chain starts with the first
// object not yet used and grows at either end by the first unused object that
// touches that end (either way round), until nothing touches. A chain whose ends
// meet is closed.
//
// Joining a loop into one curve (SC_loop_ask_joined_curve):
//   1. each object of the loop becomes a B-curve (exact for lines, arcs, conics
//      and B-curves), reversed where the loop runs against it;
//   2. each piece is mapped linearly onto a parameter range that follows the
//      one before: the first as long as its arc length; across a joint whose
//      tangents agree within the section's angle tolerance, the range that
//      gives the piece there the first derivative of the piece before it;
//      across a corner, its arc length at the scale of the piece before;
//   3. the pieces are raised to the highest degree among them and their knot
//      vectors concatenated (BSRF_join_bcs); ends that meet within the
//      tolerance are joined at their mean, which moves each by at most half the
//      gap;
//   4. at each joint the knot is removed as often as the curve allows within
//      the rest of the tolerance, shared equally among the joints, so that the
//      joined curve stays within the tolerance of the loop everywhere:
//      polynomial pieces (lines, polynomial B-curves) that meet with a common
//      tangent lose the knot that made the joint a corner; a true corner keeps
//      it, and so does a joint next to a rational piece (an arc or a conic),
//      whose weights change along it so that the homogeneous curve is not smooth
//      there although the curve is tangent-continuous.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "docusolid/section.h"

struct CALC_CURVE_struct_s;

// Switches of a section (bits of its `switches` attribute).
inline constexpr int SC_SECTION_FOLLOW_SEEDS = 0x1;     // the rules follow their seeds as they change
inline constexpr int SC_SECTION_SEEDS_ELSEWHERE = 0x2;  // seeds may lie in another part than the section

// A rule of type 29: kernel edges taken as they are.
inline constexpr int SC_RULE_EDGES = 29;

// Statuses of the section and loop queries.
inline constexpr int SC_LOOP_OK = 0;
inline constexpr int SC_LOOP_BAD_INPUT = 1;   // no section, loop or output
inline constexpr int SC_LOOP_NO_INPUT = 2;    // the section has no live input object
inline constexpr int SC_LOOP_NO_CURVE = 3;    // an object of the loop has no curve
inline constexpr int SC_LOOP_NOT_JOINED = 4;  // the loop's curves could not be joined within the tolerance

// One loop of a section: the section and the loop's index among its loops.
// The loop's objects are found again from the section whenever asked.
struct SC_loop_s {
    const Orvo::SC_section* section;
    int index;
};

// A new section without rules in the part, with its distance, chaining and
// angle (degrees) tolerances. 0 with the section's tag, else a code
// (DOCU_ERR_BAD_ARGUMENT: a tolerance that is not finite or not positive;
// DOCU_ERR_NO_PART) and 0.
int SC_create_empty_section(tag_t part, double distance_tolerance, double chaining_tolerance, double angle_tolerance,
                            tag_t* section);

// The section's input objects: *count live seeds in *objects (SM_alloc, the
// caller frees it, null when there are none) and in *deleted the number of
// seeds that no longer exist. SC_LOOP_OK, or SC_LOOP_NO_INPUT when no seed
// lives (the outputs are filled all the same), SC_LOOP_BAD_INPUT without a
// section.
int SC_section_ask_input(const Orvo::SC_section* section, int* count, tag_t** objects, int* deleted);

// The section's loops: *count of them in *loops (SM_alloc, the caller frees it
// with SM_free; null when there are none). SC_LOOP_OK, or SC_LOOP_BAD_INPUT.
int SC_section_ask_loops(const Orvo::SC_section* section, int* count, SC_loop_s** loops);

// The loop's objects in chain order, each with its sense (1 along the object,
// -1 against it), into the caller's vectors (cleared first), and whether the
// loop is closed. SC_LOOP_OK, or SC_LOOP_BAD_INPUT for a loop that no longer
// exists.
int SC_loop_ask_objects(const SC_loop_s* loop, std::vector<tag_t>& objects, std::vector<int>& senses, bool* closed);

// The loop joined into one B-curve within `tolerance` (see above): *curve is a
// new evaluator curve over the joined record, the caller's (EVC_free), null
// unless the status is SC_LOOP_OK. `option` is kept for callers and must be 0.
int SC_loop_ask_joined_curve(const SC_loop_s* loop, int option, double tolerance, CALC_CURVE_struct_s** curve);

// Switches (SC_SECTION_* bits) set or cleared together; the write is logged for undo.
void SC_section_set_switches(Orvo::SC_section* section, int switches, bool on);
int SC_section_ask_switches(const Orvo::SC_section* section);

// Whether an object that is no modelling feature owns the section.
void SC_section_set_non_modeling_owner(Orvo::SC_section* section, bool on);
bool SC_section_ask_non_modeling_owner(const Orvo::SC_section* section);

// Records the section's live input objects as its modelling parents, which it
// keeps referring to when rules change.
void SC_section_rediscover_modeling_parents(Orvo::SC_section* section);

// True when the section had parents and none of them lives any more: its
// modelling parents once rediscovered, its seeds before that. A section that
// never had a parent answers false.
bool SC_section_are_all_parents_deleted(const Orvo::SC_section* section);

// One curve from curve entities joined end to end (the base curve of a text on
// a section of faces): the chain, within `distance_tolerance`, that holds
// `start_curve` (chained as a section's loops are), run so that the start
// curve goes along `start_direction` at its point nearest `start_point`. A
// closed chain starts there: the start curve is cut at that point, its piece
// after the point first and its piece before it last. The pieces are joined as
// SC_loop_ask_joined_curve joins a loop, within `distance_tolerance`, joints
// whose tangents agree within `angle_tolerance` (degrees) made smooth. *curve
// is a new evaluator curve (EVC_free), null unless the status is SC_LOOP_OK;
// SC_LOOP_BAD_INPUT for a null argument, tolerances that are not positive
// numbers, a start curve that is not among the curves or whose ends cannot be
// evaluated, or a direction across the curve at the start; SC_LOOP_NO_CURVE
// and SC_LOOP_NOT_JOINED as for a loop.
int SC_create_curve_from_wires(int count, const tag_t* curves, tag_t start_curve, const double start_point[3],
                               const double start_direction[3], double distance_tolerance, double angle_tolerance,
                               CALC_CURVE_struct_s** curve);
