// Curve lists and loops: curves sorted into closed loops and open chains by
// joining curves whose end points meet within a tolerance, the curves of a loop
// in order with the sense in which each is run through; and the curve record of
// curve trimming (CURVE_INFO, docutools/curve_info.h).
//
// A result list is a chain of heads (cnode with eid 0) linked by next_list; a
// head's curves run from its `next` (first curve) along the curves' `next` up to
// its `last`. Every node comes from SM_alloc; the caller frees a list with
// CRV_LST_free_curve_list.
#pragma once

#include "bedrock/om.h"
#include "docutools/curve_info.h"
#include "tvkernel/tvkernel.h"

struct cnode {
    tag_t eid;         // the curve; 0 in a list head
    double start[3];   // the curve's start point; a head: the chain's start
    double end[3];     // the curve's end point; a head: the chain's end (= start once closed)
    cnode* next;       // the next curve of the chain; a head: its first curve
    cnode* last;       // null; a head: its last curve
    cnode* next_list;  // null; a head: the next head of the list
};

// Statuses of the loop makers.
inline constexpr int CRV_LST_DONE = 0;
// The ambiguity check found an end met by more than one other curve: both lists
// are empty and both counts 0 (which empty input also gives).
inline constexpr int CRV_LST_AMBIGUOUS = 1;
// No tag array for a positive count, a negative count or a tolerance that is
// negative or not finite: nothing is made.
inline constexpr int CRV_LST_BAD_INPUT = 2;

// Sorts the part curves `tags` into closed loops and open chains whose ends meet
// within `tolerance`. Every output is first set to 0 or null. A repeated tag is
// used once; a closed curve forms a loop of its own unless it is degenerate (a
// line, an arc of radius below 1e-7, another curve of parameter range below
// 1e-7), which is dropped; a tag that is no curve is skipped. With
// `check_ambiguity` set (and unless the first curve is a routing guide curve) an
// end met by two other curves makes the call fail with CRV_LST_AMBIGUOUS.
// Each curve of the input appears in exactly one loop or chain otherwise.
// Loops come in the reverse order of their closing; the curves of an open chain
// come in the reverse of the order in which the chain was built, while its head's
// start and end keep the order in which it was built (CRV_LST_reverse_list).
int CRV_LST_make_loops(int check_ambiguity, int n_tags, const tag_t* tags, double tolerance, int* n_loops,
                       int* n_chains, cnode** loops, cnode** chains);
// The same for kernel curves (end points from TKP_CURVE_eval_end_points, in the
// kernel's coordinates): repeated tags are not removed, every closed curve forms a
// loop, and there is no routing check. A tag whose end points the kernel cannot
// give is skipped.
int CRV_LST_make_loops_for_tk_curves(int check_ambiguity, int n_tags, const TK_ENTITY_t* tags, double tolerance,
                                     int* n_loops, int* n_chains, cnode** loops, cnode** chains);

namespace Orvo::WireFrame {

// How the loop makers find the chains and later curves that meet an element's
// ends: through a grid of the open ends, so that each element meets only what
// lies near its ends (the makers above), or by walking every chain and every
// later curve, which grows with the square of the curve count. Both give the same
// lists, counts and ambiguity answer; the walk is kept as the check of the index.
enum class LoopSearch { kIndexed, kWalk };

// CRV_LST_make_loops with the search given.
int MakeLoopsOfPartCurves(LoopSearch search, int check_ambiguity, int n_tags, const tag_t* tags, double tolerance,
                          int* n_loops, int* n_chains, cnode** loops, cnode** chains);

}  // namespace Orvo::WireFrame

// The tags of the curves of a head in chain order: a new array (SM_alloc) and its
// count; count 0 and null for a null head or a head without curves.
void CRV_LST_get_eids_in_loop(const cnode* head, int* count, tag_t** eids);
// The same with the sense of each curve (+1 run from start to end, -1 from end to
// start) in a second new array, written only when the loop has curves. Senses come
// from the contacts of neighbours within `tolerance`, forwards then backwards;
// when no pair decides, the first curve is taken as +1. The pair between the last
// and the first curve is not examined.
void CRV_LST_get_eids_and_senses_in_loop(const cnode* head, int* count, tag_t** eids, int** senses, double tolerance);
// The number of curves of a head; 0 for null.
int CRV_LST_count_curves_in_loop(const cnode* head);
// Reverses the order of the curves of a chain and swaps the head's first and
// last; fewer than two curves are left as they are. The head's start and end
// points are not swapped.
void CRV_LST_reverse_list(cnode* head);
// Frees every head of the list and every curve of each head (null accepted).
void CRV_LST_free_curve_list(cnode* head);

// Contact code of the ends of elements a and b (curves or heads) within the
// tolerance: the sum of a start part (1 a.start at b.start, else 2 a.start at
// b.end, else 0) and an end part (3 a.end at b.start, else 4 a.end at b.end, else
// 0), 0 to 6.
int CRV_LST_ask_end_contact(const cnode* a, const cnode* b, double tolerance);
// The same, except that a sum of 5 is 5 when the start part was 1 (start at
// start, end at end) and 6 when it was 2 (start at end, end at start).
int CRV_LST_ask_end_contact_for_senses(const cnode* a, const cnode* b, double tolerance);

// A new record of the entity: with its evaluator curve and curve definition when
// it is a curve (has_curve 1), without them otherwise (has_curve 0). Null when the
// evaluator objects of a curve cannot be made (nothing is left behind).
CURVE_INFO* curve_info_initialize(tag_t eid);
// A new copy owning copies of the evaluator objects; null for null or when a copy
// fails (nothing is left behind).
CURVE_INFO* curve_info_copy(const CURVE_INFO* info);
// Frees the record and its evaluator objects and sets *info to null (a null
// record is accepted).
void curve_info_free(CURVE_INFO** info);
