// Where a virtual blend curve ends: the raw intersection curve of the
// construction faces is met with the faces or edges beyond each end of the
// blend, and the nearest candidates of the sets become the two trim objects.
// Parameters are those of the kernel curve, lengths kernel units.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "text/blend_edge_curve.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "text/virtual_curve_debug.h"
#include "tvkernel/tvkernel.h"
#include "blend_topology.h"
#include "virtual_blend_internal.h"

namespace Orvo::WireFrame {

namespace {

constexpr IntersectionType_e kMetNothing = static_cast<IntersectionType_e>(0);
constexpr IntersectionType_e kCrossesFace = static_cast<IntersectionType_e>(1);
constexpr IntersectionType_e kPassesEdge = static_cast<IntersectionType_e>(3);
constexpr IntersectionType_e kNearestApproach = static_cast<IntersectionType_e>(4);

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

// The terminals made so far, deleted when an error or a refusal leaves.
struct Terminals {
    std::vector<TerminalObject*> list;
    bool handedOver = false;
    ~Terminals() {
        if (!handedOver)
            for (TerminalObject* t : list) OM_delete_object(t);
    }
    IntersectObjects* HandOver() {
        handedOver = true;
        return IntersectObjectsFactory::Object(static_cast<int>(list.size()), list.data());
    }
};

// Index of the terminal with the smallest distance (a later one smaller by more
// than the blend tolerance), among those `counts` accepts; -1 when none.
template <class Counts>
int NearestTerminal(const IntersectObjects* objects, Counts counts) {
    int best = -1;
    for (int i = 0; i < objects->GetNumTerminalObjects(); ++i) {
        const TerminalObject* t = objects->GetTerminalObject(i);
        if (!counts(t)) continue;
        if (best < 0 || t->GetDistance() < objects->GetTerminalObject(best)->GetDistance() - kBlendTolerance) best = i;
    }
    return best;
}

}  // namespace

void VirtualBlendEdgeParms::DoIntersectCurveAndFace(int curve, tag_t face, int* count, TerminalObject*** ends) {
    *count = 0;
    *ends = nullptr;
    const int kernelFace = KernelTagOf(face);
    if (kernelFace == 0) return;
    const double lo = std::min(GetIntersectCurveRange(0), GetIntersectCurveRange(1));
    const double hi = std::max(GetIntersectCurveRange(0), GetIntersectCurveRange(1));
    int surface = 0;
    if (TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors) return;

    TK_SURF_intersect_curve_o_s options{};
    options.o_t_version = 1;
    options.have_interval = 1;
    options.interval = TK_INTERVAL_s{{lo, hi}};
    bool any = false;
    AddKernelFaceBoxes(GetBlendFace(), {GetBlendFace(), face}, &options.box, &any);
    options.have_box = any ? 1 : 0;
    int n = 0;
    double* ts = nullptr;
    TK_ERROR_t err = TK_SURF_intersect_curve(surface, curve, &options, &n, nullptr, nullptr, &ts, nullptr);
    if (err == TK_ERROR_no_errors && n == 0 && options.have_box) {
        TK_MEMORY_free(ts);
        ts = nullptr;
        options.have_box = 0;
        err = TK_SURF_intersect_curve(surface, curve, &options, &n, nullptr, nullptr, &ts, nullptr);
    }
    std::vector<double> crossings;
    if (err == TK_ERROR_no_errors) crossings.assign(ts, ts + n);
    TK_MEMORY_free(ts);
    if (err != TK_ERROR_no_errors) return;

    Terminals made;
    if (!crossings.empty()) {
        // A single crossing inside the interval stands alone; otherwise every
        // crossing is a candidate.
        std::vector<double> inside;
        for (double t : crossings)
            if (t > lo - kBlendTolerance && t < hi + kBlendTolerance) inside.push_back(t);
        if (inside.size() == 1) crossings = inside;
        for (double t : crossings) {
            TerminalObject* end = TerminalObjectFactory::Object(face, kCrossesFace, t, kUnmeasuredDistance);
            made.list.push_back(end);
            // 0 on the face, more where the surface is met beyond the face.
            const double d = DistanceFromCurvePoint(curve, t, face);
            if (d < kUnmeasuredDistance) end->SetDistance(d);
        }
    } else {
        double d = 0, t = 0;
        if (BlendEdgeCurve::NearestApproachOfCurve(kernelFace, curve, &d, &t))
            made.list.push_back(TerminalObjectFactory::Object(face, kNearestApproach, t, d));
    }
    if (made.list.empty()) return;
    *count = static_cast<int>(made.list.size());
    *ends = static_cast<TerminalObject**>(SM_alloc(sizeof(TerminalObject*) * made.list.size()));
    std::copy(made.list.begin(), made.list.end(), *ends);
    made.handedOver = true;
}

bool VirtualBlendEdgeParms::IntersectCurveByFace(int curve, tag_t face, TerminalObject** end) {
    *end = nullptr;
    int n = 0;
    TerminalObject** ends = nullptr;
    DoIntersectCurveAndFace(curve, face, &n, &ends);
    if (n == 0) return false;
    int best = 0;
    if (n > 1) {
        // Of several crossings, the one nearest the blend face.
        std::vector<double> total(n);
        for (int i = 0; i < n; ++i) {
            const double toBlend = DistanceFromCurvePoint(curve, ends[i]->GetParam(), GetBlendFace());
            total[i] = ends[i]->GetDistance() + toBlend;
        }
        for (int i = 1; i < n; ++i)
            if (total[i] < total[best] - kBlendTolerance) best = i;
        for (int i = 0; i < n; ++i)
            if (i != best) OM_delete_object(ends[i]);
    }
    *end = ends[best];
    SM_free(ends);
    return true;
}

bool VirtualBlendEdgeParms::IntersectCurveBySingleFace(int curve, int setCount, Orvo::OM::Set** sets, int* count,
                                                       IntersectObjects*** objects) {
    *count = 0;
    *objects = nullptr;
    if (setCount != 2 || sets[0]->Size() != 1 || sets[1]->Size() != 1 || sets[0]->Member(0) != sets[1]->Member(0))
        return false;
    int n = 0;
    TerminalObject** ends = nullptr;
    DoIntersectCurveAndFace(curve, sets[0]->Member(0), &n, &ends);
    Terminals made;
    made.list.assign(ends, ends + n);
    SM_free(ends);
    TK_CURVE_param_s param{};
    const bool periodic = TK_CURVE_ask_param(curve, &param) == TK_ERROR_no_errors &&
                          (param.periodic == TK_PARAM_periodic_yes || param.periodic == TK_PARAM_periodic_closed);
    if (n == 1 && periodic) {
        // Met once on a closed curve: the curve runs a whole period from there.
        const double period = param.interval.value[1] - param.interval.value[0];
        TerminalObject* first = made.list[0];
        if (std::fabs(std::fabs(first->GetParam()) - period) <= kBlendTolerance) first->SetParam(0.0);
        TerminalObject* second = EmptyTerminal();
        CopyTerminal(first, second);
        second->SetParam(first->GetParam() + period);
        made.list.push_back(second);
    } else if (n != 2) {
        RaiseVirtualBlendError(kVirtualBlendCannotTrim);
    }
    made.handedOver = true;
    *count = 2;
    *objects = static_cast<IntersectObjects**>(SM_alloc(sizeof(IntersectObjects*) * 2));
    for (int i = 0; i < 2; ++i) (*objects)[i] = IntersectObjectsFactory::Object(1, &made.list[i]);
    return true;
}

void VirtualBlendEdgeParms::IntersectCurveByFaceSet(int curve, Orvo::OM::Set* faces, IntersectObjects** objects) {
    *objects = nullptr;
    Terminals made;
    for (int i = 0; i < faces->Size(); ++i) {
        TerminalObject* end = nullptr;
        if (!IntersectCurveByFace(curve, faces->Member(i), &end)) RaiseVirtualBlendError(kVirtualBlendCannotTrim);
        made.list.push_back(end);
    }
    *objects = made.HandOver();
}

bool VirtualBlendEdgeParms::IntersectCurveByEdge(int curve, tag_t edge, TerminalObject** end) {
    *end = TerminalObjectFactory::Object(edge, kMetNothing, 0.0, kUnmeasuredDistance);
    const int kernelEdge = KernelTagOf(edge);
    int edgeCurve = 0;
    TK_VECTOR_s points[2];
    TK_INTERVAL_s interval{};
    TK_LOGICAL_t sense = 0;
    if (kernelEdge == 0 ||
        TK_EDGE_ask_geometry(kernelEdge, &edgeCurve, points, &interval, &sense) != TK_ERROR_no_errors)
        return false;
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum_curve, 0.0};
    int n = 0;
    TK_range_2_r_s* ranges = nullptr;
    if (TK_GEOM_range_local(edgeCurve, curve, &options, &n, &ranges) != TK_ERROR_no_errors) return false;
    bool taken = false;
    for (int i = 0; i < n; ++i) {
        if (ranges[i].distance >= (*end)->GetDistance() - kBlendTolerance) continue;
        const TK_range_end_s& on = ranges[i].end[1].entity == curve ? ranges[i].end[1] : ranges[i].end[0];
        (*end)->SetIntersectionType(kPassesEdge);
        (*end)->SetDistance(ranges[i].distance);
        (*end)->SetParam(on.parameters[0]);
        taken = true;
    }
    TK_MEMORY_free(ranges);
    return taken;
}

void VirtualBlendEdgeParms::IntersectCurveByEdgeSet(int curve, Orvo::OM::Set* edges, IntersectObjects** objects) {
    *objects = nullptr;
    Terminals made;
    for (int i = 0; i < edges->Size(); ++i) {
        TerminalObject* end = nullptr;
        const bool met = IntersectCurveByEdge(curve, edges->Member(i), &end);
        made.list.push_back(end);
        if (!met) RaiseVirtualBlendError(kVirtualBlendCannotTrim);
    }
    *objects = made.HandOver();
    const int nearest = NearestTerminal(*objects, [](const TerminalObject*) { return true; });
    if (nearest >= 0) (*objects)->GetTerminalObject(nearest)->SetIntersectionType(kNearestApproach);
}

void VirtualBlendEdgeParms::Trim(int curve, int faceSetCount, Orvo::OM::Set** faceSets, int edgeSetCount,
                                 Orvo::OM::Set** edgeSets) {
    if (IsPeriodicBlend()) {
        for (int i = 0; i < 2; ++i) {
            TerminalObject* end = GetTrimObject(i);
            end->SetEntity(NULL_TAG);
            end->SetIntersectionType(kMetNothing);
            end->SetParam(GetIntersectCurveRange(i));
            end->SetDistance(kUnmeasuredDistance);
        }
        return;
    }
    std::vector<IntersectObjects*> lists;
    struct ListsOwner {
        std::vector<IntersectObjects*>& lists;
        ~ListsOwner() {
            for (IntersectObjects* o : lists) OM_delete_object(o);
        }
    } owner{lists};
    int n = 0;
    IntersectObjects** single = nullptr;
    if (IntersectCurveBySingleFace(curve, faceSetCount, faceSets, &n, &single)) {
        lists.assign(single, single + n);
        SM_free(single);
    } else {
        for (int i = 0; i < edgeSetCount; ++i) {
            IntersectObjects* o = nullptr;
            IntersectCurveByEdgeSet(curve, edgeSets[i], &o);
            lists.push_back(o);
        }
        for (int i = 0; i < faceSetCount; ++i) {
            IntersectObjects* o = nullptr;
            IntersectCurveByFaceSet(curve, faceSets[i], &o);
            lists.push_back(o);
        }
    }
    TerminalObject* const ends[2] = {GetTrimObject(0), GetTrimObject(1)};
    ComputeCurveRange(GetBlendFace(), curve, static_cast<int>(lists.size()), lists.data(), ends);
}

void VirtualBlendEdgeParms::ComputeCurveRange(tag_t, int, int count, IntersectObjects** objects,
                                              TerminalObject* const ends[2]) {
    std::vector<const TerminalObject*> candidates;
    for (int i = 0; i < count; ++i) {
        const int best = NearestTerminal(objects[i], [](const TerminalObject*) { return true; });
        if (best < 0 || objects[i]->GetTerminalObject(best)->GetDistance() >= kUnmeasuredDistance - kBlendTolerance)
            Orvo::OM::ThrowIndexOutOfRange(best, 0, objects[i]->GetNumTerminalObjects());
        candidates.push_back(objects[i]->GetTerminalObject(best));
    }
    // Two real crossings outweigh any nearest approach.
    const auto crossings = std::count_if(candidates.begin(), candidates.end(), [](const TerminalObject* t) {
        return t->GetIntersectionType() == kCrossesFace;
    });
    if (crossings >= 2)
        candidates.erase(
            std::remove_if(candidates.begin(), candidates.end(),
                           [](const TerminalObject* t) { return t->GetIntersectionType() == kNearestApproach; }),
            candidates.end());
    const TerminalObject* low = nullptr;
    const TerminalObject* high = nullptr;
    for (const TerminalObject* t : candidates) {
        if (!low || t->GetParam() < low->GetParam() - kBlendTolerance) low = t;
        if (!high || t->GetParam() > high->GetParam() + kBlendTolerance) high = t;
    }
    // An end not handed in takes no copy.
    if (low && ends[0]) CopyTerminal(low, ends[0]);
    if (high && ends[1]) CopyTerminal(high, ends[1]);
}

}  // namespace Orvo::WireFrame
