// Curve lists and loops: the loop makers over part and kernel curves, the curves
// and senses of a loop, and the curve records of curve trimming.
#include "curves/curve_list.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_geom_class.h"
#include "docu/routing.h"
#include "numera/vector.h"
#include "tkp/tkp.h"

namespace {

using Orvo::Math::AllFinite;
using Orvo::Math::Distance2;

// A closed curve smaller than this (an arc's radius, another curve's parameter
// range) is a degenerate leftover of modelling, not a loop: it is dropped.
constexpr double kDegenerateCurveSize = 1e-7;

bool IsHead(const cnode* element) { return element->eid == 0; }

cnode* NewNode(tag_t eid, const double start[3], const double end[3]) {
    auto* node = static_cast<cnode*>(SM_alloc(sizeof(cnode)));
    std::memset(node, 0, sizeof(cnode));
    node->eid = eid;
    std::memcpy(node->start, start, sizeof(node->start));
    std::memcpy(node->end, end, sizeof(node->end));
    return node;
}

// A head over a single curve.
cnode* NewHead(cnode* curve) {
    cnode* head = NewNode(0, curve->start, curve->end);
    head->next = curve;
    head->last = curve;
    return head;
}

void PushFront(cnode*& list, cnode* head) {
    head->next_list = list;
    list = head;
}

int CountHeads(const cnode* list) {
    int count = 0;
    for (; list; list = list->next_list) ++count;
    return count;
}

// Frees an element that belongs to no list: a curve node or a head with its curves.
void FreeElement(cnode* element) {
    if (!element) return;
    if (IsHead(element)) {
        element->next_list = nullptr;
        CRV_LST_free_curve_list(element);
    } else {
        SM_free(element);
    }
}

// Joins element e (a curve or a chain) into chain c by their contact code; a
// chain's head is freed. A chain e that closes c (code 5) goes in front as it is:
// chains in the list never touch one another, so a grown element meets a later
// chain at both ends only where more than two ends meet at a point.
void JoinToChain(cnode* e, cnode* c, int code) {
    const bool chain = IsHead(e);
    const bool reverse = chain && (code == 1 || code == 4);
    switch (code) {
    case 1: std::memcpy(c->start, e->end, sizeof(c->start)); break;
    case 2: std::memcpy(c->end, e->end, sizeof(c->end)); break;
    case 3: std::memcpy(c->start, e->start, sizeof(c->start)); break;
    case 4: std::memcpy(c->end, e->start, sizeof(c->end)); break;
    case 5: std::memcpy(c->end, c->start, sizeof(c->end)); break;
    default: break;  // 6: the chain's ends stay
    }
    if (reverse) CRV_LST_reverse_list(e);
    cnode* first = chain ? e->next : e;
    cnode* last = chain ? e->last : e;
    if (code == 1 || code == 3 || code == 5) {
        last->next = c->next;
        c->next = first;
    } else {
        c->last->next = first;
        last->next = nullptr;
        c->last = last;
    }
    if (chain) SM_free(e);
}

// Whether `other` (the contact code of another open curve with e) meets an end of
// e that `code` (e's contact code with the chain it joins) already joins.
bool MeetsJoinedEnd(int code, int other) {
    if (code == 1 || code == 2) return other == 1 || other == 2;
    if (code == 3 || code == 4) return other == 3 || other == 4;
    if (code == 5) return other != 0;
    return false;
}

// End points of the input curves, read once.
struct CurveEnds {
    double start[3];
    double end[3];
    bool valid;   // the curve's end points could be read
    bool closed;  // they meet within the tolerance
};

// Grid of points in cubic cells, for finding the points that may lie within the
// tolerance of a given one without looking at all of them. A cell is at least
// kCellTolerances tolerances wide, so that the box of reach about a point covers
// one or two cells along each axis; and at least a 2^-kCellBits part of the
// largest coordinate, so that cell numbers fit in an int whatever the tolerance
// (a tolerance of 0 included). Points that are not finite meet nothing and are
// left out. The points sit in one array, chained per hash bucket, so that a
// search touches few places in memory.
class EndGrid {
public:
    // `expected`: how many points will be added at most (both callers know it:
    // two ends per curve or per chain pushed). More would still be found, along
    // longer bucket chains.
    EndGrid(double tolerance, double largest_coordinate, std::size_t expected)
        : reach_(tolerance),
          cell_(std::max({kCellTolerances * tolerance, std::ldexp(largest_coordinate, -kCellBits), kSmallestCell})) {
        std::size_t buckets = 16;
        while (buckets < 2 * expected) buckets *= 2;
        heads_.assign(buckets, -1);
        points_.reserve(expected);
    }

    void Add(const double point[3], int id) {
        if (!AllFinite(point, 3)) return;
        const Point p{Cell(point[0]), Cell(point[1]), Cell(point[2]), id, -1};
        int& head = heads_[Bucket(p.x, p.y, p.z)];
        points_.push_back(p);
        points_.back().next = head;
        head = static_cast<int>(points_.size()) - 1;
    }
    // Calls visit(id) for every point added whose every coordinate lies within the
    // tolerance of q's (some others too; ids may repeat).
    template <class Visit>
    void ForNear(const double q[3], Visit&& visit) const {
        if (!AllFinite(q, 3)) return;
        int lo[3], hi[3];
        bool overflow = false;
        for (int d = 0; d < 3; ++d) {
            // The rounding of the difference and the division may move a bound by
            // a last bit: the box is widened by far less than any cell.
            const double reach = reach_ + kReachSlack * (std::fabs(q[d]) + reach_);
            lo[d] = Cell(q[d] - reach);
            hi[d] = Cell(q[d] + reach);
            overflow = overflow || !std::isfinite(q[d] - reach) || !std::isfinite(q[d] + reach);
        }
        // A reach of many cells, or one beyond the doubles (a tolerance near the
        // largest double), visits every point instead.
        double span = 1.0;
        for (int d = 0; d < 3; ++d) span *= static_cast<double>(hi[d]) - lo[d] + 1.0;
        if (overflow || span > static_cast<double>(points_.size())) {
            for (const Point& p : points_) visit(p.id);
            return;
        }
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z)
                    for (int k = heads_[Bucket(x, y, z)]; k >= 0; k = points_[k].next) {
                        const Point& p = points_[k];
                        if (p.x == x && p.y == y && p.z == z) visit(p.id);
                    }
    }

private:
    // Cells of four tolerances: the reach of a point spans 1.5 cells on average
    // along an axis, so a search looks into about 3.4 cells.
    static constexpr double kCellTolerances = 4.0;
    // At most 2^20 cells on each side of the origin along an axis.
    static constexpr int kCellBits = 20;
    // The cell of ends that all lie at the origin with a tolerance of 0.
    static constexpr double kSmallestCell = 1e-300;
    // Relative widening of the reach against the rounding of its bounds.
    static constexpr double kReachSlack = 1e-12;
    static constexpr int kLargestCell = 1 << 30;

    struct Point {
        int x, y, z;  // the cell
        int id;
        int next;  // the next point of the same bucket, -1 at the last
    };

    // The cell number of a coordinate, held within +-kLargestCell (a quotient
    // that is no number, from an infinite reach, taken as the lowest).
    int Cell(double v) const {
        const double c = std::floor(v / cell_);
        if (!(c > -kLargestCell)) return -kLargestCell;
        return c < kLargestCell ? static_cast<int>(c) : kLargestCell;
    }
    // Multiplicative hashing of the three cell numbers (odd 64-bit constants),
    // the high bits folded down.
    std::size_t Bucket(int x, int y, int z) const {
        std::uint64_t h = static_cast<std::uint32_t>(x) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint32_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                          static_cast<std::uint32_t>(z) * 0x165667B19E3779F9ull;
        h ^= h >> 32;
        return static_cast<std::size_t>(h) & (heads_.size() - 1);
    }

    double reach_, cell_;
    std::vector<int> heads_;  // per bucket, its last point added; -1 when empty
    std::vector<Point> points_;
};

// The open chains of a walk, in list order (the chain pushed last first). With
// the index, each chain carries a stamp that grows with every push, so that list
// order is falling stamp order; the ends of each chain are kept in a grid, and the
// next chain an element meets is the one of highest stamp below the last joined
// among those near its ends. Without it, the list is walked from the front. Both
// find the same chain. Chains still held are freed with the list.
class ChainList {
public:
    ChainList(bool indexed, double tolerance, double largest_coordinate, int expected_chains)
        : tolerance_(tolerance), indexed_(indexed) {
        if (indexed_) grid_.emplace(tolerance, largest_coordinate, 2 * static_cast<std::size_t>(expected_chains));
    }
    ~ChainList() {
        CRV_LST_free_curve_list(front_);
        for (cnode* head : stamped_) FreeElement(head);
    }
    ChainList(const ChainList&) = delete;
    ChainList& operator=(const ChainList&) = delete;

    // Takes the head into the list (freeing it should that fail).
    void Push(cnode* head) {
        if (!indexed_) return PushFront(front_, head);
        head->next_list = nullptr;
        const int stamp = static_cast<int>(stamped_.size());
        try {
            stamped_.push_back(head);
        } catch (...) {
            FreeElement(head);
            throw;
        }
        grid_->Add(head->start, stamp);
        grid_->Add(head->end, stamp);
    }

    // Where a walk stands: before every chain at first, then after the chain
    // joined last.
    struct Cursor {
        cnode* previous = nullptr;
        cnode* chain = nullptr;
        bool started = false;
        int below = std::numeric_limits<int>::max();
    };

    // The first chain after the cursor that meets `element` (its contact code in
    // `code`), taken out of the list; null when none does.
    cnode* TakeNextMeeting(const cnode* element, Cursor& at, int& code) {
        return indexed_ ? TakeIndexed(element, at, code) : TakeWalked(element, at, code);
    }

    // The chains in list order, linked by next_list; the list holds none after.
    cnode* Release() {
        cnode* list = front_;
        front_ = nullptr;
        for (cnode* head : stamped_)
            if (head) PushFront(list, head);
        stamped_.clear();
        return list;
    }

private:
    cnode* TakeWalked(const cnode* element, Cursor& at, int& code) {
        if (!at.started) at.chain = front_, at.started = true;
        while (at.chain) {
            cnode* chain = at.chain;
            code = CRV_LST_ask_end_contact(element, chain, tolerance_);
            if (code == 0) {
                at.previous = chain;
                at.chain = chain->next_list;
                continue;
            }
            at.chain = chain->next_list;
            (at.previous ? at.previous->next_list : front_) = at.chain;
            chain->next_list = nullptr;
            return chain;
        }
        return nullptr;
    }

    cnode* TakeIndexed(const cnode* element, Cursor& at, int& code) {
        int best = -1;
        auto consider = [&](int stamp) {
            if (stamp >= at.below || stamp <= best || !stamped_[stamp]) return;
            const int c = CRV_LST_ask_end_contact(element, stamped_[stamp], tolerance_);
            if (c != 0) best = stamp, code = c;
        };
        grid_->ForNear(element->start, consider);
        grid_->ForNear(element->end, consider);
        if (best < 0) return nullptr;
        cnode* chain = stamped_[best];
        stamped_[best] = nullptr;
        at.below = best;
        return chain;
    }

    double tolerance_;
    bool indexed_;
    cnode* front_ = nullptr;       // the walked list
    std::vector<cnode*> stamped_;  // the indexed list by stamp; null once taken
    std::optional<EndGrid> grid_;
};

// The walk of both loop makers. `Source` gives for input position i its tag
// (`Tag`), its end points (`Ends`, false when they cannot be read) and whether a
// closed curve is kept as a loop (`KeepClosed`); `kRemoveRepeats` uses a repeated
// tag once. An element walks the chain list from its front and joins each chain
// it meets, going on as the grown chain after the chain it joined; the ambiguity
// check looks at every later open curve. The search decides how the chains and
// curves near an element's ends are found, not which.
template <bool kRemoveRepeats, class Source>
int SortIntoLoops(Orvo::WireFrame::LoopSearch search, bool check_ambiguity, int n, const Source& source,
                  double tolerance, int* n_loops, int* n_chains, cnode** loops_out, cnode** chains_out) {
    const bool indexed = search == Orvo::WireFrame::LoopSearch::kIndexed;
    const double tol2 = tolerance * tolerance;
    std::vector<tag_t> work(n);
    std::vector<int> first_of(n);  // the first position of the same tag
    std::vector<CurveEnds> ends(n);
    double largest = 0.0;  // the largest finite end coordinate, for the grids' cells
    {
        std::unordered_map<tag_t, int> first;
        if (kRemoveRepeats) first.reserve(n);
        for (int i = 0; i < n; ++i) {
            work[i] = source.Tag(i);
            first_of[i] = kRemoveRepeats ? first.emplace(work[i], i).first->second : i;
            CurveEnds& e = ends[i];
            e.valid = work[i] != 0 && source.Ends(i, e.start, e.end);
            e.closed = e.valid && Distance2(e.start, e.end) <= tol2;
            if (!e.valid) continue;
            for (int d = 0; d < 3; ++d)
                for (double v : {e.start[d], e.end[d]})
                    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
        }
    }
    // Position j seen from step i: empty when its tag is 0 or was used before.
    auto in_use = [&](int j, int i) { return work[j] != 0 && !(first_of[j] < j && first_of[j] <= i); };
    auto open = [&](int j) { return ends[j].valid && !ends[j].closed; };

    std::optional<EndGrid> open_ends;  // the ends of the open curves, for the ambiguity check
    if (indexed && check_ambiguity) {
        open_ends.emplace(tolerance, largest, 2 * static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) {
            if (!open(j)) continue;
            open_ends->Add(ends[j].start, j);
            open_ends->Add(ends[j].end, j);
        }
    }
    // Whether a later open curve also meets an end of `element` that `code` joins.
    auto ambiguous = [&](const cnode* element, int code, int i) {
        auto meets = [&](int j) {
            if (j <= i || !in_use(j, i) || !open(j)) return false;
            cnode other{};
            std::memcpy(other.start, ends[j].start, sizeof(other.start));
            std::memcpy(other.end, ends[j].end, sizeof(other.end));
            return MeetsJoinedEnd(code, CRV_LST_ask_end_contact(element, &other, tolerance));
        };
        if (!open_ends) {
            for (int j = i + 1; j < n; ++j)
                if (meets(j)) return true;
            return false;
        }
        bool found = false;
        auto visit = [&](int j) { found = found || meets(j); };
        open_ends->ForNear(element->start, visit);
        open_ends->ForNear(element->end, visit);
        return found;
    };

    cnode* loops = nullptr;
    cnode* pending = nullptr;  // the element being walked
    struct Owner {
        cnode*& loops;
        cnode*& pending;
        ~Owner() {
            CRV_LST_free_curve_list(loops);
            FreeElement(pending);
        }
    } owner{loops, pending};
    ChainList chains(indexed, tolerance, largest, n);

    for (int i = 0; i < n; ++i) {
        if (!in_use(i, i) || !ends[i].valid) continue;
        pending = NewNode(work[i], ends[i].start, ends[i].end);
        if (ends[i].closed) {
            if (source.KeepClosed(i))
                PushFront(loops, NewHead(pending));
            else
                SM_free(pending);
            pending = nullptr;
            continue;
        }
        ChainList::Cursor cursor;
        bool closed = false;
        int code = 0;
        while (cnode* chain = chains.TakeNextMeeting(pending, cursor, code)) {
            if (check_ambiguity && ambiguous(pending, code, i)) {
                FreeElement(chain);
                return CRV_LST_AMBIGUOUS;  // the owners free everything else
            }
            JoinToChain(pending, chain, code);
            pending = chain;
            if (code == 5) {
                closed = true;
                break;
            }
        }
        if (closed) {
            PushFront(loops, pending);
        } else {
            // Also after a last contact of 6 (both ends of the element at one end of
            // the chain): the element goes back to the chains, so no curve is lost.
            cnode* head = IsHead(pending) ? pending : NewHead(pending);
            pending = nullptr;  // the head holds it now
            chains.Push(head);
        }
        pending = nullptr;
    }
    cnode* chain_list = chains.Release();
    *n_loops = CountHeads(loops);
    *n_chains = CountHeads(chain_list);
    for (cnode* head = chain_list; head; head = head->next_list) CRV_LST_reverse_list(head);
    *loops_out = loops;
    *chains_out = chain_list;
    loops = nullptr;
    return CRV_LST_DONE;
}

void ClearOutputs(int* n_loops, int* n_chains, cnode** loops, cnode** chains) {
    if (n_loops) *n_loops = 0;
    if (n_chains) *n_chains = 0;
    if (loops) *loops = nullptr;
    if (chains) *chains = nullptr;
}

bool InputUsable(const char* call, int n_tags, const void* tags, double tolerance, const int* n_loops,
                 const int* n_chains, cnode* const* loops, cnode* const* chains) {
    if (!n_loops || !n_chains || !loops || !chains) return RDEBUG_REFUSE(false, call, "null output");
    if (n_tags < 0 || (n_tags > 0 && !tags)) return RDEBUG_REFUSE(false, call, "%d tags at %p", n_tags, tags);
    if (!std::isfinite(tolerance) || tolerance < 0)
        return RDEBUG_REFUSE(false, call, "tolerance %g negative or not finite", tolerance);
    return true;
}

// Part curves: end points through the curve evaluator.
struct PartCurves {
    const tag_t* tags;
    tag_t Tag(int i) const { return tags[i]; }
    bool Ends(int i, double start[3], double end[3]) const {
        return em20(tags[i], start, end) == 0 && AllFinite(start, 3) && AllFinite(end, 3);
    }
    bool KeepClosed(int i) const {
        CALC_CURVE_struct_s* curve = evcrvu(tags[i]);
        if (!curve) return false;
        EVC_scoped_curve owner(curve);
        if (curve->type == CALC_CURVE_LINE) return false;
        if (curve->type == CALC_CURVE_ARC) {
            double radius = 0.0;
            ES_ask_radius_of_arc(tags[i], &radius);
            return std::fabs(radius) >= kDegenerateCurveSize;
        }
        double range[2] = {0.0, 0.0};
        evcrvp(curve, range);
        return range[1] - range[0] >= kDegenerateCurveSize;
    }
};

// Kernel curves: end points from the kernel; every closed curve is a loop.
struct KernelCurves {
    const TK_ENTITY_t* tags;
    tag_t Tag(int i) const { return tags[i] > 0 ? static_cast<tag_t>(tags[i]) : 0; }
    bool Ends(int i, double start[3], double end[3]) const {
        return TKP_CURVE_eval_end_points(tags[i], start, end) == TK_ERROR_no_errors;
    }
    bool KeepClosed(int) const { return true; }
};

// Sets the senses of neighbours a and b (indices ia, ib) by their contact.
void SetSensesOfPair(const cnode* a, const cnode* b, int& sa, int& sb, double tolerance) {
    if (sa != 0 && sb != 0) return;
    switch (CRV_LST_ask_end_contact_for_senses(a, b, tolerance)) {
    case 1: sa = -1, sb = 1; break;
    case 2: sa = -1, sb = -1; break;
    case 3: sa = 1, sb = 1; break;
    case 4: sa = 1, sb = -1; break;
    case 5:  // start at start, end at end: opposite senses
        if (sa != 0)
            sb = -sa;
        else if (sb != 0)
            sa = -sb;
        break;
    case 6:  // start at end, end at start: the same sense
        if (sa != 0)
            sb = sa;
        else if (sb != 0)
            sa = sb;
        break;
    default: break;
    }
}

}  // namespace

int CRV_LST_ask_end_contact(const cnode* a, const cnode* b, double tolerance) {
    const double tol2 = tolerance * tolerance;
    const int start_part = Distance2(a->start, b->start) <= tol2 ? 1 : Distance2(a->start, b->end) <= tol2 ? 2 : 0;
    const int end_part = Distance2(a->end, b->start) <= tol2 ? 3 : Distance2(a->end, b->end) <= tol2 ? 4 : 0;
    return start_part + end_part;
}

int CRV_LST_ask_end_contact_for_senses(const cnode* a, const cnode* b, double tolerance) {
    const int code = CRV_LST_ask_end_contact(a, b, tolerance);
    if (code != 5) return code;
    const double tol2 = tolerance * tolerance;
    return Distance2(a->start, b->start) <= tol2 ? 5 : 6;
}

int CRV_LST_make_loops(int check_ambiguity, int n_tags, const tag_t* tags, double tolerance, int* n_loops,
                       int* n_chains, cnode** loops, cnode** chains) {
    return Orvo::WireFrame::MakeLoopsOfPartCurves(Orvo::WireFrame::LoopSearch::kIndexed, check_ambiguity, n_tags, tags,
                                                  tolerance, n_loops, n_chains, loops, chains);
}

int Orvo::WireFrame::MakeLoopsOfPartCurves(LoopSearch search, int check_ambiguity, int n_tags, const tag_t* tags,
                                           double tolerance, int* n_loops, int* n_chains, cnode** loops,
                                           cnode** chains) {
    ClearOutputs(n_loops, n_chains, loops, chains);
    if (!InputUsable("CRV_LST_make_loops", n_tags, tags, tolerance, n_loops, n_chains, loops, chains))
        return CRV_LST_BAD_INPUT;
    if (n_tags > 0 && check_ambiguity) {
        // Routes join their guide curves whatever else meets their ends.
        if (Orvo::Routing::ModuleRoot* routing = Orvo::Part::AskRoutingModuleRoot())
            if (routing->IsGuideCurve(tags[0])) check_ambiguity = 0;
    }
    return SortIntoLoops<true>(search, check_ambiguity != 0, n_tags, PartCurves{tags}, tolerance, n_loops, n_chains,
                               loops, chains);
}

int CRV_LST_make_loops_for_tk_curves(int check_ambiguity, int n_tags, const TK_ENTITY_t* tags, double tolerance,
                                     int* n_loops, int* n_chains, cnode** loops, cnode** chains) {
    ClearOutputs(n_loops, n_chains, loops, chains);
    if (!InputUsable(__func__, n_tags, tags, tolerance, n_loops, n_chains, loops, chains)) return CRV_LST_BAD_INPUT;
    return SortIntoLoops<false>(Orvo::WireFrame::LoopSearch::kIndexed, check_ambiguity != 0, n_tags, KernelCurves{tags},
                                tolerance, n_loops, n_chains, loops, chains);
}

int CRV_LST_count_curves_in_loop(const cnode* head) {
    int count = 0;
    if (head)
        for (const cnode* curve = head->next; curve; curve = curve->next) ++count;
    return count;
}

void CRV_LST_get_eids_in_loop(const cnode* head, int* count, tag_t** eids) {
    *count = 0;
    *eids = nullptr;
    const int n = CRV_LST_count_curves_in_loop(head);
    if (n == 0) return;
    *eids = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * n));
    int i = 0;
    for (const cnode* curve = head->next; curve; curve = curve->next) (*eids)[i++] = curve->eid;
    *count = n;
}

void CRV_LST_get_eids_and_senses_in_loop(const cnode* head, int* count, tag_t** eids, int** senses, double tolerance) {
    *count = 0;
    *eids = nullptr;
    const int n = CRV_LST_count_curves_in_loop(head);
    if (n == 0) return;
    std::vector<const cnode*> curves;
    curves.reserve(n);
    for (const cnode* curve = head->next; curve; curve = curve->next) curves.push_back(curve);
    std::vector<int> sense(n, 0);
    auto forward = [&] {
        for (int k = 0; k + 1 < n; ++k) SetSensesOfPair(curves[k], curves[k + 1], sense[k], sense[k + 1], tolerance);
    };
    if (n == 1) {
        sense[0] = 1;
    } else {
        forward();
        for (int k = n - 2; k >= 0; --k) SetSensesOfPair(curves[k], curves[k + 1], sense[k], sense[k + 1], tolerance);
        bool none = true;
        for (int s : sense) none = none && s == 0;
        if (none) {
            sense[0] = 1;
            forward();
        }
    }
    tag_t* eid_array = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * n));
    int* sense_array = nullptr;
    try {
        sense_array = static_cast<int*>(SM_alloc(sizeof(int) * n));
    } catch (...) {
        SM_free(eid_array);
        throw;
    }
    for (int k = 0; k < n; ++k) {
        eid_array[k] = curves[k]->eid;
        sense_array[k] = sense[k];
    }
    *eids = eid_array;
    *senses = sense_array;
    *count = n;
}

void CRV_LST_reverse_list(cnode* head) {
    if (!head || !head->next || head->next == head->last) return;
    cnode* reversed = nullptr;
    cnode* curve = head->next;
    while (curve) {
        cnode* following = curve->next;
        curve->next = reversed;
        reversed = curve;
        curve = following;
    }
    head->last = head->next;
    head->next = reversed;
}

void CRV_LST_free_curve_list(cnode* head) {
    while (head) {
        cnode* following_head = head->next_list;
        for (cnode* curve = head->next; curve;) {
            cnode* following = curve->next;
            SM_free(curve);
            curve = following;
        }
        SM_free(head);
        head = following_head;
    }
}

namespace {

// Frees a record whose evaluator objects may be only partly made.
void FreePartialInfo(CURVE_INFO* info) {
    evcrvf(info->curve);
    df_curve_free(info->curve_def);
    SM_free(info);
}

// Runs `fill` on the new record; a record left without both evaluator objects, or
// one whose filling raised, is freed (null, or the error passed on).
template <class Fill>
CURVE_INFO* FillInfo(CURVE_INFO* info, Fill fill) {
    try {
        fill(*info);
    } catch (...) {
        FreePartialInfo(info);
        throw;
    }
    if (info->has_curve && (!info->curve || !info->curve_def)) {
        FreePartialInfo(info);
        return nullptr;
    }
    return info;
}

}  // namespace

CURVE_INFO* curve_info_initialize(tag_t eid) {
    auto* info = static_cast<CURVE_INFO*>(SM_alloc(sizeof(CURVE_INFO)));
    *info = CURVE_INFO{nullptr, nullptr, eid, 0};
    return FillInfo(info, [eid](CURVE_INFO& record) {
        const int option = 0;
        if (es0017(&eid, &option) != ES_GEOM_CLASS_CURVE) return;
        record.has_curve = 1;
        record.curve = evcrvu(eid);
        if (record.curve) record.curve_def = df_curve_initialize(eid, record.curve->type);
    });
}

CURVE_INFO* curve_info_copy(const CURVE_INFO* info) {
    if (!info) return nullptr;
    auto* copy = static_cast<CURVE_INFO*>(SM_alloc(sizeof(CURVE_INFO)));
    *copy = CURVE_INFO{nullptr, nullptr, info->eid, info->has_curve};
    return FillInfo(copy, [info](CURVE_INFO& record) {
        if (!record.has_curve) return;
        record.curve = ev_copy_curve(info->curve);
        if (record.curve) record.curve_def = df_copy_curve(info->curve_def);
    });
}

void curve_info_free(CURVE_INFO** info) {
    if (!info || !*info) return;
    if ((*info)->has_curve) {
        evcrvf((*info)->curve);
        df_curve_free((*info)->curve_def);
    }
    SM_free(*info);
    *info = nullptr;
}
