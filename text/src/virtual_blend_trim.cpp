// Where a virtual blend curve ends: the raw intersection curve of the
// construction faces is met with the faces or edges beyond each end of the
// blend, and the nearest candidates of the sets become the two trim objects.
// Parameters are those of the kernel curve, lengths kernel units.
//
// The search works on plain values (TrimEnd) and plain lists of faces and
// edges; the definition's operations on terminal objects, intersect lists and
// tag sets are thin wrappers that convert at their boundary.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bedrock/memory.h"
#include "curves/WireFrame_VirtualBlendCenterlineParms.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "text/blend_edge_curve.h"
#include "text/blend_edge_sets.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "text/virtual_curve_debug.h"
#include "tvkernel/tvkernel.h"
#include "blend_topology.h"
#include "virtual_blend_internal.h"

namespace Orvo::WireFrame {

namespace {

// Finds where the raw curve of a virtual blend stops at each end and stores the two trim objects.
// TrimCurve drives the search: a periodic blend takes its stored range, a single face met at both
// ends is handled on its own, and otherwise each edge set and face set yields a list of candidate
// ends. CurveRangeOfLists then keeps the nearest end of each list and takes the lowest and highest
// parameter among them. The search passes TrimEnd values along, and the member functions at the
// end convert to and from terminal objects, whose ownership the Terminals holder guards until they
// are handed over.
constexpr IntersectionType_e kMetNothing = static_cast<IntersectionType_e>(0);
// Also given to a crossing of the face's surface outside the face itself; the end's distance tells
// the two apart.
constexpr IntersectionType_e kCrossesFace = static_cast<IntersectionType_e>(1);
constexpr IntersectionType_e kPassesEdge = static_cast<IntersectionType_e>(3);
// Used for a face whose surface the curve does not cross and for the nearest edge of an edge set.
// CurveRangeOfLists drops ends of this type once two real crossings are known.
constexpr IntersectionType_e kNearestApproach = static_cast<IntersectionType_e>(4);

// On failure the point is left unwritten, so callers must test the result before reading it.
bool CurvePoint(int curve, double t, double point[3]) {
    TK_VECTOR_s p[1];
    if (TK_CURVE_eval(curve, t, 0, p) != TK_ERROR_no_errors) return false;
    std::copy(p[0].coord, p[0].coord + 3, point);
    return true;
}

// The distance from the curve's point at t to the host face's kernel face;
// kUnmeasuredDistance when none is found.
double DistanceFromCurvePoint(int curve, double t, tag_t face) {
    const int kernelFace = KernelTagOf(face);
    double point[3], distance = kUnmeasuredDistance, parameters[2];
    if (kernelFace == 0 || !CurvePoint(curve, t, point)) return distance;
    BlendEdgeCurve::DistanceToTopology(kernelFace, point, &distance, parameters);
    return distance;
}

// Compares representations, not values: 0.0 and -0.0 count as different, while a NaN equals
// another NaN of the same bits.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Terminal objects made of values, deleted when an error or a refusal leaves
// before they are handed over.
struct Terminals {
    // Owned by this holder until one of the two hand-over functions empties the list.
    std::vector<TerminalObject*> list;
    ~Terminals() {
        for (TerminalObject* t : list) OM_delete_object(t);
    }
    Terminals() = default;
    // Delegating, so that the ones made are deleted when making one fails.
    explicit Terminals(const std::vector<TrimEnd>& ends) : Terminals() {
        // With the room reserved first, push_back cannot fail on allocation after TerminalOf has
        // made an object, which nothing would own at that moment.
        list.reserve(ends.size());
        for (const TrimEnd& e : ends) list.push_back(TerminalOf(e));
    }
    // A new array (SM_alloc) of the terminals, now the caller's.
    TerminalObject** HandOverArray() {
        // At least one slot is requested, so an empty list never asks for zero bytes.
        auto** array = static_cast<TerminalObject**>(
            SM_alloc(sizeof(TerminalObject*) * std::max<std::size_t>(list.size(), 1)));
        std::copy(list.begin(), list.end(), array);
        // The objects now belong to the array's receiver; left in the list, they would be deleted
        // by the destructor as well.
        list.clear();
        return array;
    }
    // A new intersect list that owns the terminals.
    IntersectObjects* HandOverList() {
        IntersectObjects* objects = IntersectObjectsFactory::Object(static_cast<int>(list.size()), list.data());
        // Emptied only after the factory has returned, so an exception from it still leaves the
        // terminals to the destructor.
        list.clear();
        return objects;
    }
};

// The filter handed to NearestTrimEnd where an end's type must not keep it out of the choice.
bool AnyEnd(const TrimEnd&) { return true; }

}  // namespace

// ---- Values ------------------------------------------------------------------------

TrimEnd TrimEndOf(const TerminalObject* terminal) {
    return {terminal->GetEntity(), terminal->GetIntersectionType(), terminal->GetParam(), terminal->GetDistance()};
}

// Makes a new object with each call; whoever receives it must delete it or pass it on, which is
// what Terminals is for.
TerminalObject* TerminalOf(const TrimEnd& end) {
    return TerminalObjectFactory::Object(end.entity, end.type, end.param, end.distance);
}

// Calls a setter only for a field that really changes, so storing an unchanged end leaves the
// terminal untouched.
void StoreTrimEnd(const TrimEnd& end, TerminalObject* terminal) {
    if (terminal->GetEntity() != end.entity) terminal->SetEntity(end.entity);
    if (terminal->GetIntersectionType() != end.type) terminal->SetIntersectionType(end.type);
    // Compared by bits, so a change from 0.0 to -0.0 is still stored and an unchanged NaN is not
    // written again.
    if (!SameBits(terminal->GetParam(), end.param)) terminal->SetParam(end.param);
    if (!SameBits(terminal->GetDistance(), end.distance)) terminal->SetDistance(end.distance);
}

// The holder covers the time between making the terminals and the list taking them over; a failure
// in between deletes those already made.
IntersectObjects* IntersectListOf(const std::vector<TrimEnd>& ends) {
    Terminals made(ends);
    return made.HandOverList();
}

// ---- The search on values ------------------------------------------------------------

std::vector<TrimEnd> CurveMeetsFace(const VirtualBlendEdgeParms& parms, int curve, tag_t face) {
    std::vector<TrimEnd> ends;
    const int kernelFace = KernelTagOf(face);
    if (kernelFace == 0) return ends;
    // The stored range may run backwards, while the kernel interval is given low to high: a range
    // of 5 to 2 becomes lo 2 and hi 5.
    const double lo = std::min(parms.GetIntersectCurveRange(0), parms.GetIntersectCurveRange(1));
    const double hi = std::max(parms.GetIntersectCurveRange(0), parms.GetIntersectCurveRange(1));
    int surface = 0;
    // The face's whole surface is intersected, not the bounded face, so crossings beyond the
    // face's border are found too and are later rated by their distance from the face.
    if (TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors) return ends;

    TK_SURF_intersect_curve_o_s options{};
    options.o_t_version = 1;
    options.have_interval = 1;
    options.interval = TK_INTERVAL_s{{lo, hi}};
    bool any = false;
    // The box round the blend face and this face narrows the search. If neither face adds a box,
    // any stays false and the search runs without one.
    AddKernelFaceBoxes(parms.GetBlendFace(), {parms.GetBlendFace(), face}, &options.box, &any);
    options.have_box = any ? 1 : 0;
    int n = 0;
    double* ts = nullptr;
    TK_ERROR_t err = TK_SURF_intersect_curve(surface, curve, &options, &n, nullptr, nullptr, &ts, nullptr);
    // Finding nothing inside the box does not prove that the curve misses the surface, so the
    // search is repeated with the interval alone before the face counts as not crossed.
    if (err == TK_ERROR_no_errors && n == 0 && options.have_box) {
        TK_MEMORY_free(ts);
        ts = nullptr;
        options.have_box = 0;
        err = TK_SURF_intersect_curve(surface, curve, &options, &n, nullptr, nullptr, &ts, nullptr);
    }
    std::vector<double> crossings;
    // Copied before the kernel's array is freed just below, which happens on the error path too.
    if (err == TK_ERROR_no_errors) crossings.assign(ts, ts + n);
    TK_MEMORY_free(ts);
    if (err != TK_ERROR_no_errors) return ends;

    if (!crossings.empty()) {
        // A single crossing inside the interval stands alone; otherwise every
        // crossing is a candidate.
        int inside = 0;
        double only = 0;
        for (double t : crossings)
            if (t > lo - kBlendTolerance && t < hi + kBlendTolerance) ++inside, only = t;
        // With lo 0 and hi 10, crossings at 4 and 12 leave just 4. Crossings at 4 and 7 both stay,
        // and so do 12 and 14, since none or several inside settle nothing.
        if (inside == 1) crossings.assign(1, only);
        for (double t : crossings) {
            // 0 on the face, more where the surface is met beyond the face.
            const double d = DistanceFromCurvePoint(curve, t, face);
            // A distance at or beyond the limit, or a NaN, is stored as exactly
            // kUnmeasuredDistance, so later comparisons see one value for unknown.
            ends.push_back({face, kCrossesFace, t, d < kUnmeasuredDistance ? d : kUnmeasuredDistance});
        }
    } else {
        // Without a crossing, the closest approach to the bounded face stands in, its gap being
        // the distance. If that fails as well the list stays empty, which NearestEndOnFace reports
        // as false.
        double d = 0, t = 0;
        if (BlendEdgeCurve::NearestApproachOfCurve(kernelFace, curve, &d, &t))
            ends.push_back({face, kNearestApproach, t, d});
    }
    return ends;
}

bool NearestEndOnFace(const VirtualBlendEdgeParms& parms, int curve, tag_t face, TrimEnd* end) {
    std::vector<TrimEnd> ends = CurveMeetsFace(parms, curve, face);
    const int n = static_cast<int>(ends.size());
    if (n == 0) return false;
    // A lone end keeps its distance as measured. With two crossings on the face itself (distance 0
    // each) whose points lie 2 and 7 from the blend face, the totals become 2 and 7 and the first
    // is chosen.
    if (n > 1) {
        // Of several crossings, the one nearest the blend face: each one's
        // distance grows by its point's distance from the blend face
        // (kUnmeasuredDistance when none is found), and that total is the end's
        // distance from here on, in the choice among the set's ends too.
        for (TrimEnd& e : ends) e.distance += DistanceFromCurvePoint(curve, e.param, parms.GetBlendFace());
    }
    *end = ends[NearestTrimEnd(ends, AnyEnd)];
    return true;
}

// Handles a blend whose two ends run into the same face, where a choice of the nearest end per set
// would pick the same end twice. Returns false, with ends unwritten, unless there are exactly two
// sets of one face each and the faces are equal.
bool EndsOnSingleFace(const VirtualBlendEdgeParms& parms, int curve, const std::vector<std::vector<tag_t>>& faceSets,
                      TrimEnd ends[2]) {
    if (faceSets.size() != 2 || faceSets[0].size() != 1 || faceSets[1].size() != 1 || faceSets[0][0] != faceSets[1][0])
        return false;
    std::vector<TrimEnd> met = CurveMeetsFace(parms, curve, faceSets[0][0]);
    TK_CURVE_param_s param{};
    // A curve whose parametrisation cannot be asked counts as open, so a single end on it is an
    // error below.
    const bool periodic = TK_CURVE_ask_param(curve, &param) == TK_ERROR_no_errors &&
                          (param.periodic == TK_PARAM_periodic_yes || param.periodic == TK_PARAM_periodic_closed);
    if (met.size() == 1 && periodic) {
        // Met once on a closed curve: the curve runs a whole period from there.
        const double period = param.interval.value[1] - param.interval.value[0];
        // An end reported at the end of the period is moved to its start. With a period of 6.28,
        // an end at 6.28 becomes 0 and the range runs from 0 to 6.28, not from 6.28 to 12.56.
        if (std::fabs(std::fabs(met[0].param) - period) <= kBlendTolerance) met[0].param = 0.0;
        ends[0] = ends[1] = met[0];
        ends[1].param = met[0].param + period;
    } else if (met.size() != 2) {
        // Reached with no end, with one end on an open curve, or with three or more: none of these
        // gives a definite pair.
        RaiseVirtualBlendError(kVirtualBlendCannotTrim);
    } else {
        // The ends keep the order in which they were met; TrimCurve has them ordered by parameter
        // through CurveRangeOfLists.
        ends[0] = met[0];
        ends[1] = met[1];
    }
    return true;
}

std::vector<TrimEnd> EndsOnFaceSet(const VirtualBlendEdgeParms& parms, int curve, const std::vector<tag_t>& faces) {
    // ends[i] belongs to faces[i]. One face without an end fails the whole set, even if others
    // were met.
    std::vector<TrimEnd> ends(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (!NearestEndOnFace(parms, curve, faces[i], &ends[i])) RaiseVirtualBlendError(kVirtualBlendCannotTrim);
    return ends;
}

bool EndAtEdge(int curve, tag_t edge, TrimEnd* end) {
    *end = TrimEnd{edge, kMetNothing, 0.0, kUnmeasuredDistance};
    // The end has just been reset, so each failing return below leaves an end that met nothing at
    // kUnmeasuredDistance.
    const int kernelEdge = KernelTagOf(edge);
    int edgeCurve = 0;
    TK_VECTOR_s points[2];
    TK_INTERVAL_s interval{};
    TK_LOGICAL_t sense = 0;
    if (kernelEdge == 0 ||
        TK_EDGE_ask_geometry(kernelEdge, &edgeCurve, points, &interval, &sense) != TK_ERROR_no_errors)
        return false;
    // Neither curve is bounded, so the edge's curve is measured along its extension too, and the
    // nearest point may lie past the edge's own ends.
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum_curve, 0.0};
    int n = 0;
    TK_range_2_r_s* ranges = nullptr;
    if (TK_GEOM_range_local(edgeCurve, curve, &options, &n, &ranges) != TK_ERROR_no_errors) return false;
    bool taken = false;
    for (int i = 0; i < n; ++i) {
        // A later range replaces the kept one only if it is shorter by more than the tolerance: of
        // distances 5, 3 and 3 the second is kept. The first has to beat kUnmeasuredDistance.
        if (ranges[i].distance >= end->distance - kBlendTolerance) continue;
        // The parameter must be that of the trimmed curve, not of the edge's curve, so the range
        // end is picked by its entity.
        const TK_range_end_s& on = ranges[i].end[1].entity == curve ? ranges[i].end[1] : ranges[i].end[0];
        end->type = kPassesEdge;
        end->distance = ranges[i].distance;
        end->param = on.parameters[0];
        taken = true;
    }
    TK_MEMORY_free(ranges);
    return taken;
}

std::vector<TrimEnd> EndsAtEdgeSet(int curve, const std::vector<tag_t>& edges) {
    std::vector<TrimEnd> ends(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (!EndAtEdge(curve, edges[i], &ends[i])) RaiseVirtualBlendError(kVirtualBlendCannotTrim);
    const int nearest = NearestTrimEnd(ends, AnyEnd);
    // The nearest edge alone changes type, while the others stay kPassesEdge. The type matters in
    // CurveRangeOfLists, which may discard a nearest approach. An empty set has no nearest end to
    // mark.
    if (nearest >= 0) ends[nearest].type = kNearestApproach;
    return ends;
}

// Each list contributes one candidate, and the extremes of their parameters become the range.
// Without lists, ends keeps what the caller put there.
void CurveRangeOfLists(const std::vector<std::vector<TrimEnd>>& lists, TrimEnd ends[2]) {
    std::vector<const TrimEnd*> candidates;
    candidates.reserve(lists.size());
    for (const std::vector<TrimEnd>& list : lists) {
        const int best = NearestTrimEnd(list, AnyEnd);
        // A list that is empty, or whose best end was never measured, cannot bound the curve; it
        // is an error instead of being skipped.
        if (best < 0 || list[best].distance >= kUnmeasuredDistance - kBlendTolerance)
            Orvo::OM::ThrowIndexOutOfRange(best, 0, static_cast<long long>(list.size()));
        candidates.push_back(&list[best]);
    }
    // Two real crossings outweigh any nearest approach.
    const auto crossings = std::count_if(candidates.begin(), candidates.end(),
                                         [](const TrimEnd* t) { return t->type == kCrossesFace; });
    // With crossings at 2 and 8 and an approach at -1, the range is 2 to 8. With just one crossing
    // at 8, the approach stays and the range is -1 to 8.
    if (crossings >= 2) std::erase_if(candidates, [](const TrimEnd* t) { return t->type == kNearestApproach; });
    const TrimEnd* low = nullptr;
    const TrimEnd* high = nullptr;
    for (const TrimEnd* t : candidates) {
        // Parameters within the tolerance count as equal and the earlier candidate stays, so the
        // order of the lists decides ties. A lone candidate becomes both ends.
        if (!low || t->param < low->param - kBlendTolerance) low = t;
        if (!high || t->param > high->param + kBlendTolerance) high = t;
    }
    if (low) ends[0] = *low;
    if (high) ends[1] = *high;
}

void TrimCurve(const VirtualBlendEdgeParms& parms, int curve, const TrimSets& sets, bool centerline, TrimEnd ends[2]) {
    if (parms.IsPeriodicBlend()) {
        // Nothing trims a periodic blend: the ends take the stored range in its given order,
        // without an entity, and the sets are not looked at.
        for (int i = 0; i < 2; ++i) ends[i] = TrimEnd{NULL_TAG, kMetNothing, parms.GetIntersectCurveRange(i)};
        return;
    }
    std::vector<std::vector<TrimEnd>> lists;
    TrimEnd single[2];
    if (EndsOnSingleFace(parms, curve, sets.faces, single)) {
        // Each end gets a list of its own, because CurveRangeOfLists keeps one end per list; in a
        // shared list one of the two would be lost. The edge sets play no part here.
        lists = {{single[0]}, {single[1]}};
    } else {
        // Edge sets go in before face sets, so where an edge and a face give the same parameter,
        // the edge becomes the trim object.
        lists.reserve(sets.edges.size() + sets.faces.size());
        for (const std::vector<tag_t>& edges : sets.edges)
            lists.push_back(centerline ? CenterlineEndsAtEdgeSet(curve, edges) : EndsAtEdgeSet(curve, edges));
        for (const std::vector<tag_t>& faces : sets.faces) lists.push_back(EndsOnFaceSet(parms, curve, faces));
    }
    CurveRangeOfLists(lists, ends);
}

TrimSets FindTrimSets(VirtualBlendEdgeParms* parms) {
    TrimSets sets;
    if (parms->IsPeriodicBlend()) return sets;
    // Owns the sets and arrays that FindBlendNeighbors hands out, so they are released even if a
    // later step throws.
    struct Neighbours {
        int faceCount = 0, edgeCount = 0;
        Orvo::OM::Set** faces = nullptr;
        Orvo::OM::Set** edges = nullptr;
        ~Neighbours() {
            for (int i = 0; i < faceCount; ++i) OM_delete_object(faces[i]);
            for (int i = 0; i < edgeCount; ++i) OM_delete_object(edges[i]);
            SM_free(faces);
            SM_free(edges);
        }
    } neighbours;
    parms->FindBlendNeighbors(&neighbours.faceCount, &neighbours.faces, &neighbours.edgeCount, &neighbours.edges);
    sets.faces.resize(neighbours.faceCount);
    // Each neighbouring face set is turned into the faces that trim, at the same index; the edge
    // sets are taken over as they are.
    for (int i = 0; i < neighbours.faceCount; ++i) parms->FindTrimFaceSet(neighbours.faces[i], sets.faces[i]);
    sets.edges = TagListsOf(neighbours.edgeCount, neighbours.edges);
    if (IVirtualCurveDebug::IsOn()) parms->SetDisplay(true);
    return sets;
}

// ---- The definition's operations on objects ---------------------------------------------

void VirtualBlendEdgeParms::FindTrimObjects(int* faceSetCount, Orvo::OM::Set*** faceSets, int* edgeSetCount,
                                            Orvo::OM::Set*** edgeSets) {
    *faceSetCount = *edgeSetCount = 0;
    *faceSets = *edgeSets = nullptr;
    // The outputs were cleared beforehand, so a search that throws leaves the caller with zero
    // counts and null arrays.
    const TrimSets sets = FindTrimSets(this);
    HandOutTagSets(sets.faces, faceSetCount, faceSets);
    HandOutTagSets(sets.edges, edgeSetCount, edgeSets);
}

void VirtualBlendEdgeParms::DoIntersectCurveAndFace(int curve, tag_t face, int* count, TerminalObject*** ends) {
    *count = 0;
    *ends = nullptr;
    Terminals made(CurveMeetsFace(*this, curve, face));
    // Returns before HandOverArray, which would allocate a slot even for an empty list; the caller
    // gets a null array and nothing to free.
    if (made.list.empty()) return;
    *count = static_cast<int>(made.list.size());
    *ends = made.HandOverArray();
}

bool VirtualBlendEdgeParms::IntersectCurveByFace(int curve, tag_t face, TerminalObject** end) {
    *end = nullptr;
    TrimEnd nearest;
    if (!NearestEndOnFace(*this, curve, face, &nearest)) return false;
    *end = TerminalOf(nearest);
    return true;
}

bool VirtualBlendEdgeParms::IntersectCurveBySingleFace(int curve, int setCount, Orvo::OM::Set** sets, int* count,
                                                       IntersectObjects*** objects) {
    *count = 0;
    *objects = nullptr;
    // Tested before the sets are converted, since any other number of sets cannot be the
    // single-face case.
    if (setCount != 2) return false;
    TrimEnd ends[2];
    if (!EndsOnSingleFace(*this, curve, TagListsOf(setCount, sets), ends)) return false;
    Terminals made({ends[0], ends[1]});
    *objects = static_cast<IntersectObjects**>(SM_alloc(sizeof(IntersectObjects*) * 2));
    for (int i = 0; i < 2; ++i) (*objects)[i] = IntersectObjectsFactory::Object(1, &made.list[i]);
    made.list.clear();
    *count = 2;
    return true;
}

void VirtualBlendEdgeParms::IntersectCurveByFaceSet(int curve, Orvo::OM::Set* faces, IntersectObjects** objects) {
    *objects = nullptr;
    *objects = IntersectListOf(EndsOnFaceSet(*this, curve, TagListsOf(1, &faces)[0]));
}

// Hands out a terminal even when it returns false, then of type kMetNothing at
// kUnmeasuredDistance; IntersectCurveByFace gives null in that case.
bool VirtualBlendEdgeParms::IntersectCurveByEdge(int curve, tag_t edge, TerminalObject** end) {
    TrimEnd met;
    const bool taken = EndAtEdge(curve, edge, &met);
    *end = TerminalOf(met);
    return taken;
}

void VirtualBlendEdgeParms::IntersectCurveByEdgeSet(int curve, Orvo::OM::Set* edges, IntersectObjects** objects) {
    *objects = nullptr;
    *objects = IntersectListOf(EndsAtEdgeSet(curve, TagListsOf(1, &edges)[0]));
}

void VirtualBlendEdgeParms::Trim(int curve, int faceSetCount, Orvo::OM::Set** faceSets, int edgeSetCount,
                                 Orvo::OM::Set** edgeSets) {
    TrimSets sets;
    if (!IsPeriodicBlend()) sets = {TagListsOf(faceSetCount, faceSets), TagListsOf(edgeSetCount, edgeSets)};
    // Started from the stored trim objects, so an end the search does not set is written back
    // unchanged.
    TrimEnd ends[2] = {TrimEndOf(GetTrimObject(0)), TrimEndOf(GetTrimObject(1))};
    // The class of this object decides how edge sets are met: a centerline uses
    // CenterlineEndsAtEdgeSet, other blends EndsAtEdgeSet.
    TrimCurve(*this, curve, sets, IsOfClass(VirtualBlendCenterlineParms::ThisClassId), ends);
    for (int i = 0; i < 2; ++i) StoreTrimEnd(ends[i], GetTrimObject(i));
}

void VirtualBlendEdgeParms::ComputeCurveRange(tag_t, int, int count, IntersectObjects** objects,
                                              TerminalObject* const ends[2]) {
    std::vector<std::vector<TrimEnd>> lists(count);
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < objects[i]->GetNumTerminalObjects(); ++k)
            lists[i].push_back(TrimEndOf(objects[i]->GetTerminalObject(k)));
    // Values already in the terminals serve as defaults: with a count of zero they come back
    // unchanged. Either terminal may be null.
    TrimEnd found[2];
    for (int i = 0; i < 2; ++i)
        if (ends[i]) found[i] = TrimEndOf(ends[i]);
    CurveRangeOfLists(lists, found);
    // An end not handed in takes no copy.
    for (int i = 0; i < 2; ++i)
        if (ends[i]) StoreTrimEnd(found[i], ends[i]);
}

}  // namespace Orvo::WireFrame
