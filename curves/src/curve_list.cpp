// Curve lists and loops: the loop makers over part and kernel curves, the curves
// and senses of a loop, and the curve records of curve trimming.
#include "curves/curve_list.h"

#include <cmath>
#include <cstring>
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

// The lists under construction and the element being walked; whatever is still
// held is freed when the maker fails or raises.
struct LoopLists {
    cnode* loops = nullptr;
    cnode* chains = nullptr;
    cnode* pending = nullptr;
    ~LoopLists() {
        CRV_LST_free_curve_list(loops);
        CRV_LST_free_curve_list(chains);
        FreeElement(pending);
    }
};

// The walk of both loop makers. `Source` gives for input position i its tag
// (`Tag`), its end points (`Ends`, false when they cannot be read) and whether a
// closed curve is kept as a loop (`KeepClosed`); `kRemoveRepeats` uses a repeated
// tag once.
template <bool kRemoveRepeats, class Source>
int MakeLoops(bool check_ambiguity, int n, const Source& source, double tolerance, int* n_loops, int* n_chains,
              cnode** loops_out, cnode** chains_out) {
    const double tol2 = tolerance * tolerance;
    std::vector<tag_t> work(n);
    std::vector<int> first_of(n);  // the first position of the same tag
    std::vector<CurveEnds> ends(n);
    {
        std::unordered_map<tag_t, int> first;
        for (int i = 0; i < n; ++i) {
            work[i] = source.Tag(i);
            first_of[i] = kRemoveRepeats ? first.emplace(work[i], i).first->second : i;
            CurveEnds& e = ends[i];
            e.valid = work[i] != 0 && source.Ends(i, e.start, e.end);
            e.closed = e.valid && Distance2(e.start, e.end) <= tol2;
        }
    }
    // Position j seen from step i: empty when its tag is 0 or was used before.
    auto in_use = [&](int j, int i) { return work[j] != 0 && !(first_of[j] < j && first_of[j] <= i); };

    LoopLists lists;
    for (int i = 0; i < n; ++i) {
        if (!in_use(i, i) || !ends[i].valid) continue;
        lists.pending = NewNode(work[i], ends[i].start, ends[i].end);
        if (ends[i].closed) {
            if (source.KeepClosed(i))
                PushFront(lists.loops, NewHead(lists.pending));
            else
                SM_free(lists.pending);
            lists.pending = nullptr;
            continue;
        }
        cnode* previous = nullptr;
        cnode* chain = lists.chains;
        bool closed = false;
        while (chain) {
            const int code = CRV_LST_ask_end_contact(lists.pending, chain, tolerance);
            if (code == 0) {
                previous = chain;
                chain = chain->next_list;
                continue;
            }
            if (check_ambiguity) {
                for (int j = i + 1; j < n; ++j) {
                    if (!in_use(j, i) || !ends[j].valid || ends[j].closed) continue;
                    cnode other{};
                    std::memcpy(other.start, ends[j].start, sizeof(other.start));
                    std::memcpy(other.end, ends[j].end, sizeof(other.end));
                    if (MeetsJoinedEnd(code, CRV_LST_ask_end_contact(lists.pending, &other, tolerance)))
                        return CRV_LST_AMBIGUOUS;  // lists' owner frees everything
                }
            }
            cnode* following = chain->next_list;
            (previous ? previous->next_list : lists.chains) = following;
            chain->next_list = nullptr;
            JoinToChain(lists.pending, chain, code);
            lists.pending = chain;
            if (code == 5) {
                closed = true;
                break;
            }
            chain = following;
        }
        cnode* element = lists.pending;
        if (closed) {
            PushFront(lists.loops, element);
        } else {
            // Also after a last contact of 6 (both ends of the element at one end of
            // the chain): the element goes back to the chains, so no curve is lost.
            PushFront(lists.chains, IsHead(element) ? element : NewHead(element));
        }
        lists.pending = nullptr;
    }
    *n_loops = CountHeads(lists.loops);
    *n_chains = CountHeads(lists.chains);
    for (cnode* head = lists.chains; head; head = head->next_list) CRV_LST_reverse_list(head);
    *loops_out = lists.loops;
    *chains_out = lists.chains;
    lists.loops = lists.chains = nullptr;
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
    ClearOutputs(n_loops, n_chains, loops, chains);
    if (!InputUsable(__func__, n_tags, tags, tolerance, n_loops, n_chains, loops, chains)) return CRV_LST_BAD_INPUT;
    if (n_tags > 0 && check_ambiguity) {
        // Routes join their guide curves whatever else meets their ends.
        if (Orvo::Routing::ModuleRoot* routing = Orvo::Part::AskRoutingModuleRoot())
            if (routing->IsGuideCurve(tags[0])) check_ambiguity = 0;
    }
    return MakeLoops<true>(check_ambiguity != 0, n_tags, PartCurves{tags}, tolerance, n_loops, n_chains, loops, chains);
}

int CRV_LST_make_loops_for_tk_curves(int check_ambiguity, int n_tags, const TK_ENTITY_t* tags, double tolerance,
                                     int* n_loops, int* n_chains, cnode** loops, cnode** chains) {
    ClearOutputs(n_loops, n_chains, loops, chains);
    if (!InputUsable(__func__, n_tags, tags, tolerance, n_loops, n_chains, loops, chains)) return CRV_LST_BAD_INPUT;
    return MakeLoops<false>(check_ambiguity != 0, n_tags, KernelCurves{tags}, tolerance, n_loops, n_chains, loops,
                            chains);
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
