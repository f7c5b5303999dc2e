// The loops of a section, their joining into one B-curve, the section's
// switches and its modelling parents (design: docusolid/section_loops.h).
#include "docusolid/section_loops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/vector.h"

using Orvo::SC_section;
namespace OM = Orvo::OM;

namespace {

using Point = std::array<double, 3>;

// A tag lives when it is neither null nor the tombstone and still leads to an object. The two
// comparisons come first, so the pointer is asked only for tags that could have one.
bool Lives(tag_t tag) { return tag != NULL_TAG && tag != OM_ask_tombstone_tag() && TAG_ask_pointer_of_tag(tag); }

// Collects the seeds in rule order, each live one once. Null seeds are skipped without being
// counted, while dead ones are counted per rule. Seeds 7, 7, null, a deleted one and 8 give {7, 8}
// with *deleted 1.
std::vector<tag_t> LiveSeeds(const SC_section* section, int* deleted) {
    std::vector<tag_t> seeds;
    int dead = 0;
    for (int i = 0, n = SC_section_ask_rule_count(section); i < n; ++i) {
        const tag_t seed = SC_section_ask_rule_curve(section, i);
        if (seed == NULL_TAG) continue;
        if (!Lives(seed)) {
            ++dead;
            continue;
        }
        if (std::find(seeds.begin(), seeds.end(), seed) == seeds.end()) seeds.push_back(seed);
    }
    if (deleted) *deleted = dead;
    return seeds;
}

double ChainingTolerance(const SC_section* section) {
    double tolerances[3];
    OM_ask_reals(section, SC_section::tolerancesAttId, 0, 3, tolerances);
    // Index 1 is the chaining tolerance in the stored order distance, chaining, angle.
    return tolerances[1];
}

// One object of a chain with its sense.
struct Link {
    tag_t object;
    // 1 when the object runs from its own start to its own end along the chain, -1 when it runs
    // backwards.
    int sense;
};

struct Chain {
    std::vector<Link> links;
    bool closed = false;
};

struct Ends {
    Point start, end;
    // False until both ends were evaluated and found finite. ChainsOf passes over objects without
    // known ends, so these appear in no chain.
    bool known = false;
};

// Evaluates the curve at both limits of its range. Any failure returns early with known still
// false, so a caller must test known before it uses the points.
Ends EndsOf(tag_t object) {
    Ends ends;
    EVC_scoped_curve curve{EVC_initialize(object)};
    if (!curve.curve) return ends;
    double range[2], value[3];
    evcrvp(curve.curve, range);
    if (EVC_evaluate(curve.curve, 0, range[0], value) != 0) return ends;
    std::copy(value, value + 3, ends.start.begin());
    if (EVC_evaluate(curve.curve, 0, range[1], value) != 0) return ends;
    std::copy(value, value + 3, ends.end.begin());
    ends.known = Orvo::Math::AllFinite(ends.start.data(), 3) && Orvo::Math::AllFinite(ends.end.data(), 3);
    return ends;
}

// The limit itself still counts as touching.
bool Touch(const Point& a, const Point& b, double tolerance) {
    return Orvo::Math::Distance(a.data(), b.data()) <= tolerance;
}

// The chains of the objects (see the header): each starts with the first unused
// object and grows at its end, then at its start, by the first unused object
// that touches.
std::vector<Chain> ChainsOf(const std::vector<tag_t>& objects, double tolerance) {
    std::vector<Ends> ends;
    ends.reserve(objects.size());
    for (tag_t object : objects) ends.push_back(EndsOf(object));
    std::vector<bool> used(objects.size(), false);
    std::vector<Chain> chains;
    // Each round opens one chain with the first free object, so the order of the chains, and with
    // it the index of a loop, follows the order of the objects.
    for (std::size_t first = 0; first < objects.size(); ++first) {
        if (used[first] || !ends[first].known) continue;
        used[first] = true;
        Chain chain;
        chain.links.push_back({objects[first], 1});
        Point head = ends[first].start, tail = ends[first].end;
        // Take A from 0 to 1, B from 2 to 1 and C from 2 to 3 on a line. A opens the chain with
        // its tail at 1. B touches with its end, so its sense is -1 and the tail moves to 2. C
        // touches with its start, so its sense is 1 and the tail moves to 3. The pass at the head
        // then finds nothing, and the chain is A, B reversed, C.
        for (bool atTail : {true, false}) {
            for (bool grown = true; grown;) {
                grown = false;
                // A chain whose ends meet stops growing, so a further object that touches the same
                // point is left for another chain. The pass at the head stops here at once for the
                // same reason. A single object is exempt and may still grow.
                if (Touch(head, tail, tolerance) && chain.links.size() > 1) break;
                // The search starts again from the first object after each addition, so where
                // several objects touch the free end, the earliest in the input wins.
                for (std::size_t i = 0; i < objects.size() && !grown; ++i) {
                    if (used[i] || !ends[i].known) continue;
                    const Point& free = atTail ? tail : head;
                    int sense = 0;
                    // At the tail an object fits forwards when its start touches, at the head when
                    // its end touches. Forwards is tried first, so an object with both ends in
                    // reach gets sense 1.
                    if (Touch(free, atTail ? ends[i].start : ends[i].end, tolerance))
                        sense = 1;
                    else if (Touch(free, atTail ? ends[i].end : ends[i].start, tolerance))
                        sense = -1;
                    if (sense == 0) continue;
                    used[i] = grown = true;
                    if (atTail) {
                        chain.links.push_back({objects[i], sense});
                        // The free end moves to the far end of the added object, which for a
                        // reversed one is its own start.
                        tail = sense > 0 ? ends[i].end : ends[i].start;
                    } else {
                        // Inserted at the front, so the links stay in running order from head to
                        // tail.
                        chain.links.insert(chain.links.begin(), Link{objects[i], sense});
                        head = sense > 0 ? ends[i].start : ends[i].end;
                    }
                }
            }
        }
        // A single closed object (a full circle) is closed too.
        chain.closed = Touch(head, tail, tolerance);
        chains.push_back(std::move(chain));
    }
    return chains;
}

// Computed afresh at each call from the live seeds and the stored chaining tolerance; nothing is
// cached.
std::vector<Chain> ChainsOf(const SC_section* section) {
    return ChainsOf(LiveSeeds(section, nullptr), ChainingTolerance(section));
}

// Owns B-curve records for a scope.
struct Pieces {
    std::vector<BCURVE_DATA*> records;
    // Frees whatever is still in records. To pass a record on, take it out of the vector first, as
    // JoinPieces does for a single piece.
    ~Pieces() {
        for (BCURVE_DATA* r : records) ev0952(r);
    }
};

// The B-curve of a link, run in the link's sense, and its arc length.
BCURVE_DATA* PieceOf(const Link& link, double* length) {
    EVC_scoped_curve curve{EVC_initialize(link.object)};
    if (!curve.curve) return nullptr;
    double range[2];
    evcrvp(curve.curve, range);
    *length = ev_crv_length(curve.curve, range, 0.0);
    int status = 0;
    BCURVE_DATA* piece = em0960(curve.curve, 1, &status);
    if (!piece) return nullptr;
    // On a failed reversal the record is freed here, since the caller receives only null.
    if (link.sense < 0 && bc_rev_dir(piece) != 0) {
        ev0952(piece);
        return nullptr;
    }
    return piece;
}

// Largest distance between consecutive ends of the pieces.
double LargestGap(const std::vector<BCURVE_DATA*>& pieces) {
    // Compares the end of each piece with the start of the next; a single piece gives 0. A failed
    // evaluation gives infinity, which exceeds every finite tolerance and so makes JoinPieces
    // refuse.
    double gap = 0.0;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        double a[2], b[2], end[3], start[3];
        BCEV_ask_range(pieces[i - 1], a);
        BCEV_ask_range(pieces[i], b);
        if (BCEV_evaluate(pieces[i - 1], a[1], 0, end) != 0 || BCEV_evaluate(pieces[i], b[0], 0, start) != 0)
            return INFINITY;
        gap = std::max(gap, Orvo::Math::Distance(end, start));
    }
    return gap;
}

// The angle (degrees) within which two ends of a loop run on as one tangent.
double ChainingAngle(const SC_section* section) {
    double tolerances[3];
    OM_ask_reals(section, SC_section::tolerancesAttId, 0, 3, tolerances);
    // Index 2 of the stored tolerances, in degrees; BreaksOf converts it to radians.
    return tolerances[2];
}

// The first derivative of a piece at its start (end false) or end, in its own
// parameter; false when it cannot be evaluated.
bool EndDerivative(BCURVE_DATA* piece, bool end, double derivative[3]) {
    // Evaluation up to the first derivative gives the point in 0 to 2 and the derivative in 3 to
    // 5.
    double range[2], out[6];
    BCEV_ask_range(piece, range);
    if (BCEV_evaluate(piece, range[end ? 1 : 0], 1, out) != 0) return false;
    std::copy(out + 3, out + 6, derivative);
    // A zero derivative has no direction to compare, so it counts as a failure and BreaksOf falls
    // back to the arc length.
    return Orvo::Math::AllFinite(derivative, 3) && Orvo::Math::Norm(derivative) > 0.0;
}

// Where each piece ends in the joined curve's parameter. The first piece takes a
// range as long as its arc length. Across a joint whose tangents agree within
// the angle, the next piece takes the range that gives it the same first
// derivative there as the piece before it (so that the joint can lose its knot);
// across a corner, a range as long as its arc length at the scale of the piece
// before.
std::vector<double> BreaksOf(const std::vector<BCURVE_DATA*>& pieces, const std::vector<double>& lengths,
                             double angleDegrees) {
    // Tangents agree when the cosine of the angle between them is at least this one; comparing
    // cosines avoids an arc cosine.
    const double cosine = std::cos(angleDegrees * Orvo::Math::kRadiansPerDegree);
    std::vector<double> breaks;
    // Needs at least one piece, and positive lengths, because each later step divides by the
    // length before it.
    double at = 0.0, span = lengths.front();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            const double previousSpan = span;
            // The span used across a corner. Lengths 10 and 5 give a first span of 10 and a second
            // of 5 * 10 / 10 = 5, so the breaks are 10 and 15.
            span = lengths[i] * previousSpan / lengths[i - 1];
            double before[3], after[3], range[2], previous[2];
            BCEV_ask_range(pieces[i], range);
            BCEV_ask_range(pieces[i - 1], previous);
            // Smooth joint, with both pieces on 0 to 1, a previous span of 10, an end speed b of
            // 10 and a start speed a of 8: the span becomes 10 * 8 / 10 = 8. Both speeds are then
            // 1, and the breaks are 10 and 18.
            if (EndDerivative(pieces[i - 1], true, before) && EndDerivative(pieces[i], false, after)) {
                const double b = Orvo::Math::Norm(before), a = Orvo::Math::Norm(after);
                // After the linear maps the speeds are b (previous range) / previousSpan
                // and a (range) / span: equal for the span below.
                if (Orvo::Math::Dot(before, after) >= cosine * a * b)
                    span = previousSpan * (a * (range[1] - range[0])) / (b * (previous[1] - previous[0]));
            }
        }
        at += span;
        breaks.push_back(at);
    }
    return breaks;
}

// Joins the pieces, each run in chain order, into one B-curve within
// `tolerance` (steps 2 to 4 of the header's join): a new evaluator curve in
// *curve. Refusals are said as those of `call`.
int JoinPieces(Pieces& pieces, const std::vector<double>& lengths, double angleDegrees, double tolerance,
               CALC_CURVE_struct_s** curve, const char* call) {
    const std::vector<double> breaks = BreaksOf(pieces.records, lengths, angleDegrees);
    const double gap = LargestGap(pieces.records);
    // Written as a negated comparison so that a gap that is not a number is refused as well.
    if (!(gap <= tolerance))
        return RDEBUG_REFUSE(SC_LOOP_NOT_JOINED, call, "ends %g apart, tolerance %g", gap, tolerance);
    BCURVE_DATA* joined = nullptr;
    if (pieces.records.size() == 1) {
        joined = pieces.records.front();
        // Ownership moves to joined; without the clear, the destructor of Pieces would free the
        // record a second time.
        pieces.records.clear();
        // Gives a lone piece the same kind of parameter range as a joined curve, from 0 to its arc
        // length.
        BCEV_reparameterise(joined, 0.0, breaks.front());
    } else {
        int status = 0;
        // The pieces stay in Pieces, which frees them when the caller's scope ends; joined is a
        // separate record.
        joined = BSRF_join_bcs(static_cast<int>(pieces.records.size()), pieces.records.data(), 1, 0, tolerance, 0.0,
                               breaks.data(), 0, &status);
        if (!joined) return RDEBUG_REFUSE(SC_LOOP_NOT_JOINED, call, "pieces not joined (status %d)", status);
        // The joints moved each end by at most half the gap; the rest of the
        // tolerance is shared equally among the joints' knot removals, whose
        // movements could add up where they overlap.
        const std::size_t joints = breaks.size() - 1;
        // With a tolerance of 1, a gap of 0.2 and three joints, each joint may move the curve by
        // (1 - 0.1) / 3 = 0.3. The gap test above keeps this positive. There is at least one
        // joint, because a single piece took the other branch.
        const double share = (tolerance - 0.5 * gap) / static_cast<double>(joints);
        // The last break is the end of the curve, not a joint, so the loop stops before it.
        for (std::size_t j = 0; j < joints; ++j) {
            int removed = 0;
            // Asks for up to degree many removals, 3 for a cubic of order 4. How many succeed is
            // not checked: a joint that keeps knots, such as a corner, is still a valid result.
            BCEV_remove_knot(joined, breaks[j], joined->order - 1, share, &removed);
        }
    }
    *curve = ev09p1(joined);
    if (!*curve) {
        // The record is freed here only when no evaluator curve was made from it.
        ev0952(joined);
        return RDEBUG_REFUSE(SC_LOOP_NOT_JOINED, call, "joined record not valid");
    }
    return SC_LOOP_OK;
}

}  // namespace

// Makes a section without rules, which are added later through SC_section_add_rule. All input is
// checked before the object is created, and each tolerance must be finite and positive.
int SC_create_empty_section(tag_t part, double distance_tolerance, double chaining_tolerance, double angle_tolerance,
                            tag_t* section) {
    if (section) *section = NULL_TAG;
    // The order of this array is what ChainingTolerance and ChainingAngle rely on when they read
    // elements 1 and 2.
    const double tolerances[3] = {distance_tolerance, chaining_tolerance, angle_tolerance};
    if (!section || !Orvo::Math::AllFinite(tolerances, 3) || distance_tolerance <= 0.0 || chaining_tolerance <= 0.0 ||
        angle_tolerance <= 0.0)
        return DOCU_ERR_BAD_ARGUMENT;
    // Any live object will do for `part`: the section goes into the part that holds it.
    const tag_t owningPart = part != NULL_TAG && TAG_ask_pointer_of_tag(part) ? PART_ask_part_of_object(part)
                                                                              : NULL_TAG;
    if (!owningPart) return DOCU_ERR_NO_PART;
    auto* s = static_cast<SC_section*>(OM_create_object(SC_sectionClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(owningPart)), s);
    OM_set_reals(s, SC_section::tolerancesAttId, 0, 3, tolerances);
    *section = OM_ask_object_tag(s);
    return 0;
}

// Returns the distinct live seeds in a block from SM_alloc, which passes to the caller, together
// with the number of rules whose seed was deleted.
int SC_section_ask_input(const SC_section* section, int* count, tag_t** objects, int* deleted) {
    if (count) *count = 0;
    if (objects) *objects = nullptr;
    if (deleted) *deleted = 0;
    if (!section || !count || !objects || !deleted)
        return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "no section or no output");
    const std::vector<tag_t> seeds = LiveSeeds(section, deleted);
    *count = static_cast<int>(seeds.size());
    if (!seeds.empty()) {
        *objects = static_cast<tag_t*>(SM_alloc(seeds.size() * sizeof(tag_t)));
        std::copy(seeds.begin(), seeds.end(), *objects);
    }
    // A section without live seeds is refused, but only after *deleted is set, so the caller can
    // tell an empty section from one whose seeds were all deleted.
    if (seeds.empty())
        return RDEBUG_REFUSE(SC_LOOP_NO_INPUT, __func__, "section %u has no live seed (%d deleted)",
                             OM_ask_object_tag(section), *deleted);
    return SC_LOOP_OK;
}

// Each loop is just the section and an index into its chains. The chains are rebuilt at each use,
// so a loop keeps its meaning only while the rules, the seeds and the chaining tolerance stay
// unchanged.
int SC_section_ask_loops(const SC_section* section, int* count, SC_loop_s** loops) {
    if (count) *count = 0;
    if (loops) *loops = nullptr;
    if (!section || !count || !loops) return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "no section or no output");
    const auto n = ChainsOf(section).size();
    *count = static_cast<int>(n);
    // No chain is not an error here: the answer is OK with a count of 0 and a null array.
    if (n == 0) return SC_LOOP_OK;
    *loops = static_cast<SC_loop_s*>(SM_alloc(n * sizeof(SC_loop_s)));
    for (std::size_t i = 0; i < n; ++i) (*loops)[i] = SC_loop_s{section, static_cast<int>(i)};
    return SC_LOOP_OK;
}

// Rebuilds the chains and copies out the one at the loop's index; objects and senses run in
// parallel. Both vectors are emptied first, so a refusal leaves no old content in them.
int SC_loop_ask_objects(const SC_loop_s* loop, std::vector<tag_t>& objects, std::vector<int>& senses, bool* closed) {
    objects.clear();
    senses.clear();
    if (closed) *closed = false;
    if (!loop || !loop->section) return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "no loop");
    const std::vector<Chain> chains = ChainsOf(loop->section);
    // Also catches a loop asked for before the section changed, when fewer chains are left than
    // its index needs.
    if (loop->index < 0 || loop->index >= static_cast<int>(chains.size()))
        return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "loop %d of %zu", loop->index, chains.size());
    const Chain& chain = chains[static_cast<std::size_t>(loop->index)];
    for (const Link& link : chain.links) {
        objects.push_back(link.object);
        senses.push_back(link.sense);
    }
    if (closed) *closed = chain.closed;
    return SC_LOOP_OK;
}

// Turns each object of the loop into a B-curve in its sense and joins them in chain order. The
// tolerance given here bounds the joining; the section's chaining tolerance decides only which
// objects form the loop. Options other than 0 are refused.
int SC_loop_ask_joined_curve(const SC_loop_s* loop, int option, double tolerance, CALC_CURVE_struct_s** curve) {
    if (curve) *curve = nullptr;
    if (!curve || option != 0 || !std::isfinite(tolerance) || tolerance <= 0.0)
        return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "no output, option %d or tolerance %g", option, tolerance);
    std::vector<tag_t> objects;
    std::vector<int> senses;
    // Also refuses a null loop, so loop->section can be read further down.
    if (const int status = SC_loop_ask_objects(loop, objects, senses, nullptr); status != SC_LOOP_OK) return status;
    Pieces pieces;
    std::vector<double> lengths;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        double length = 0.0;
        BCURVE_DATA* piece = PieceOf(Link{objects[i], senses[i]}, &length);
        if (!piece || !(length > 0.0))
            return RDEBUG_REFUSE(SC_LOOP_NO_CURVE, __func__, "object %u has no curve of positive length", objects[i]);
        // From here on Pieces owns the record and frees it on each way out, unless JoinPieces
        // takes it over.
        pieces.records.push_back(piece);
        lengths.push_back(length);
    }
    return JoinPieces(pieces, lengths, ChainingAngle(loop->section), tolerance, curve, __func__);
}

// Several bits may be given at once. With switches 1 set, turning 2 on gives 3, and turning 1 off
// then leaves 2; other bits are not touched.
void SC_section_set_switches(SC_section* section, int switches, bool on) {
    if (!section) return;
    const int now = OM_ask_int(section, SC_section::switchesAttId);
    const int next = on ? (now | switches) : (now & ~switches);
    // Written only on a real change, so repeating a setting does not modify the object.
    if (next != now) OM_set_int(section, SC_section::switchesAttId, next);
}

int SC_section_ask_switches(const SC_section* section) {
    return section ? OM_ask_int(section, SC_section::switchesAttId) : 0;
}

void SC_section_set_non_modeling_owner(SC_section* section, bool on) {
    if (section && OM_ask_logical(section, SC_section::non_modeling_ownerAttId) != on)
        OM_set_logical(section, SC_section::non_modeling_ownerAttId, on);
}

bool SC_section_ask_non_modeling_owner(const SC_section* section) {
    return section && OM_ask_logical(section, SC_section::non_modeling_ownerAttId);
}

// Replaces the recorded parents with the present live seeds, without duplicates. The array gets
// its new length first, so that each element exists when it is set; without live seeds it becomes
// empty.
void SC_section_rediscover_modeling_parents(SC_section* section) {
    if (!section) return;
    const std::vector<tag_t> seeds = LiveSeeds(section, nullptr);
    OM_set_array_length(section, SC_section::modeling_parentsAttId, static_cast<int>(seeds.size()));
    for (std::size_t i = 0; i < seeds.size(); ++i)
        OM_set_tag_elem(section, SC_section::modeling_parentsAttId, static_cast<int>(i), seeds[i]);
}

// Judges by the recorded parents, so rules added since the last rediscovery count only after the
// next one.
bool SC_section_are_all_parents_deleted(const SC_section* section) {
    if (!section) return false;
    std::vector<tag_t> parents;
    const int recorded = OM_ask_array_length(section, SC_section::modeling_parentsAttId);
    for (int i = 0; i < recorded; ++i)
        parents.push_back(OM_ask_tag_elem(section, SC_section::modeling_parentsAttId, i));
    // Without recorded parents the seeds of the rules stand in for them.
    if (parents.empty())
        for (int i = 0, n = SC_section_ask_rule_count(section); i < n; ++i)
            parents.push_back(SC_section_ask_rule_curve(section, i));
    parents.erase(std::remove(parents.begin(), parents.end(), NULL_TAG), parents.end());
    // A section that has no parents at all answers false: there is nothing that could have been
    // deleted.
    return !parents.empty() && std::none_of(parents.begin(), parents.end(), Lives);
}

namespace {

// The parameter of a B-curve record's point nearest `point`, in its own range.
bool NearestOnPiece(const BCURVE_DATA* piece, const double point[3], double* t) {
    EVC_scoped_curve curve{ev09p1(BCEV_copy_bcurve_data(piece))};
    double closest[3];
    return curve.curve && EVC_closest_on_range(em015a(point, curve.curve, 0, 0.0, 0, t, closest));
}

// The arc length of a B-curve record over its range.
double LengthOfPiece(const BCURVE_DATA* piece) {
    // Needed for the parts of a cut curve, which have no object of their own that PieceOf could
    // measure.
    EVC_scoped_curve curve{ev09p1(BCEV_copy_bcurve_data(piece))};
    if (!curve.curve) return 0.0;
    double range[2];
    evcrvp(curve.curve, range);
    return ev_crv_length(curve.curve, range, 0.0);
}

}  // namespace

// Chains the curves, picks the chain that holds the start curve, turns it to run along the start
// direction and joins it into one curve. A closed chain is also made to begin at the start curve.
// In an open chain the start point only settles the direction: the result still runs from one end
// of the chain to the other. Curves in other chains are ignored.
int SC_create_curve_from_wires(int count, const tag_t* curves, tag_t start_curve, const double start_point[3],
                               const double start_direction[3], double distance_tolerance, double angle_tolerance,
                               CALC_CURVE_struct_s** curve) {
    if (curve) *curve = nullptr;
    const double tolerances[2] = {distance_tolerance, angle_tolerance};
    if (!curve || count < 1 || !curves || !start_point || !start_direction || !Orvo::Math::AllFinite(tolerances, 2) ||
        !(distance_tolerance > 0.0) || !(angle_tolerance > 0.0) || !Orvo::Math::AllFinite(start_point, 3) ||
        !Orvo::Math::AllFinite(start_direction, 3))
        return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "null argument, %d curves or tolerances %g, %g", count,
                             distance_tolerance, angle_tolerance);
    // The distance tolerance serves twice, for chaining here and for joining at the end.
    const std::vector<Chain> chains = ChainsOf(std::vector<tag_t>(curves, curves + count), distance_tolerance);
    const auto holds = [&](const Chain& c) {
        return std::any_of(c.links.begin(), c.links.end(), [&](const Link& l) { return l.object == start_curve; });
    };
    const auto found = std::find_if(chains.begin(), chains.end(), holds);
    if (found == chains.end())
        return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "start curve %u is not among the curves", start_curve);
    // A copy, since the direction may require the links to be reversed.
    Chain chain = *found;

    // The chain runs the way the direction says at the start point.
    auto first = std::find_if(chain.links.begin(), chain.links.end(),
                              [&](const Link& l) { return l.object == start_curve; });
    double length = 0.0;
    // Already runs in the sense of the chain, so its derivative below shows which way the whole
    // chain goes.
    BCURVE_DATA* startPiece = PieceOf(*first, &length);
    if (!startPiece) return RDEBUG_REFUSE(SC_LOOP_NO_CURVE, __func__, "start curve %u has no curve", start_curve);
    // Owns the start piece to the end of the function; the joined list therefore gets a copy or
    // cut parts of it, not this record.
    Pieces startOwner;
    startOwner.records.push_back(startPiece);
    double t = 0.0, d[6];
    if (!NearestOnPiece(startPiece, start_point, &t) || BCEV_evaluate(startPiece, t, 1, d) != 0)
        return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "no point of curve %u near the start", start_curve);
    // Only the sign counts, so the direction need not have unit length. Exactly zero means that it
    // is square to the curve and cannot settle the sense.
    const double along = Orvo::Math::Dot(d + 3, start_direction);
    if (along == 0.0) return RDEBUG_REFUSE(SC_LOOP_BAD_INPUT, __func__, "direction across curve %u", start_curve);
    if (along < 0.0) {
        // Turning a chain round takes both steps: the links A forwards, B backwards become B
        // forwards, A backwards.
        std::reverse(chain.links.begin(), chain.links.end());
        for (Link& l : chain.links) l.sense = -l.sense;
        if (bc_rev_dir(startPiece) != 0)
            return RDEBUG_REFUSE(SC_LOOP_NO_CURVE, __func__, "curve %u cannot be reversed", start_curve);
        // The reversal changes where the start point lies in the parameter range, so the old t no
        // longer fits.
        NearestOnPiece(startPiece, start_point, &t);
        // The reversed vector has the start curve at another position, and the rotation below
        // depends on it.
        first = std::find_if(chain.links.begin(), chain.links.end(),
                             [&](const Link& l) { return l.object == start_curve; });
    }

    // A closed chain starts at the start curve, cut at the start point.
    std::vector<Link> order = chain.links;
    BCURVE_DATA* before = nullptr;
    BCURVE_DATA* after = nullptr;
    if (chain.closed) {
        // Brings the start curve to the front in cyclic order: A, B, S, C with start curve S
        // becomes S, C, A, B. The offset is taken from chain.links, of which order is a copy.
        std::rotate(order.begin(), order.begin() + (first - chain.links.begin()), order.end());
        double range[2], p[3], q[3];
        BCEV_ask_range(startPiece, range);
        BCEV_evaluate(startPiece, range[0], 0, p);
        BCEV_evaluate(startPiece, range[1], 0, q);
        double at[3];
        BCEV_evaluate(startPiece, t, 0, at);
        // A start point at either end of the start curve needs no cut.
        if (Orvo::Math::Distance(at, p) > distance_tolerance && Orvo::Math::Distance(at, q) > distance_tolerance) {
            // The head runs from the start of the piece to the start point, the tail from there to
            // the end. The tail will open the joined curve and the head will close it.
            const double head[2] = {range[0], t}, tail[2] = {t, range[1]};
            before = em0941(startPiece, head);
            after = em0941(startPiece, tail);
        }
    }
    Pieces pieces;
    std::vector<double> lengths;
    const auto add = [&](BCURVE_DATA* piece, double pieceLength) {
        pieces.records.push_back(piece);
        lengths.push_back(pieceLength);
    };
    if (before && after) {
        // S, C, A, B cut within S gives five pieces: the tail of S, then C, A, B, then the head of
        // S. The head joins the list only after the loop, so until then it must be freed by hand
        // on failure.
        add(after, LengthOfPiece(after));
    } else if (before || after) {
        // Only one of the two cuts succeeded; it belongs to no owner yet and is freed here.
        ev0952(before ? before : after);
        return RDEBUG_REFUSE(SC_LOOP_NO_CURVE, __func__, "curve %u cannot be cut at the start", start_curve);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        // When cut, the start curve at the front is already represented by its two parts.
        if (i == 0 && before) continue;
        if (order[i].object == start_curve) {
            // The piece already runs in the final sense, and the length measured earlier still
            // holds, as a reversal does not change it.
            add(BCEV_copy_bcurve_data(startPiece), length);
            continue;
        }
        double pieceLength = 0.0;
        BCURVE_DATA* piece = PieceOf(order[i], &pieceLength);
        if (!piece || !(pieceLength > 0.0)) {
            if (piece) ev0952(piece);
            if (before) ev0952(before);
            return RDEBUG_REFUSE(SC_LOOP_NO_CURVE, __func__, "object %u has no curve of positive length",
                                 order[i].object);
        }
        add(piece, pieceLength);
    }
    if (before) add(before, LengthOfPiece(before));
    // Covers the start curve and its cut parts, whose lengths were not tested when they were
    // added; BreaksOf divides by these lengths.
    for (double l : lengths)
        if (!(l > 0.0)) return RDEBUG_REFUSE(SC_LOOP_NO_CURVE, __func__, "a piece of the chain has no length");
    // JoinPieces takes the angle before the distance, the opposite of this function's own order.
    // Its refusals are reported under this function's name.
    return JoinPieces(pieces, lengths, angle_tolerance, distance_tolerance, curve, __func__);
}
