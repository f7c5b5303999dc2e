// The virtual centerline of a blend face: the sharp edge's data, trim search
// and trimming, with the curve taken along the middle of the blend: the axis of
// a cylinder, the spine circle of a torus, the spine of a kernel blend
// surface, or where the construction faces offset by the radius meet.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "curves/WireFrame_VirtualBlendCenterlineParms.h"
#include "curves/virtual_blend_curves.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "text/blend_edge_curve.h"
#include "text/blend_edge_sets.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"
#include "timeline/planar_edges.h"
#include "tvkernel/tvkernel.h"
#include "blend_topology.h"
#include "virtual_blend_internal.h"

namespace Orvo::WireFrame {

namespace {

// Type 3 marks each edge that the curve passes, and type 4 the one among them chosen as the end of
// the whole set.
constexpr IntersectionType_e kPassesEdge = static_cast<IntersectionType_e>(3);
constexpr IntersectionType_e kNearestApproach = static_cast<IntersectionType_e>(4);


// The interval of a new kernel curve; the curve is deleted and 0 answered
// when it has none.
int WithInterval(int curve, double range[2]) {
    // The constructors hand over their result untested: a failed creation leaves 0, which takes
    // the same way out as a curve without an interval.
    TK_INTERVAL_s interval{};
    if (curve == 0 || TK_CURVE_ask_interval(curve, &interval) != TK_ERROR_no_errors) {
        DeleteKernelEntity(curve);
        return 0;
    }
    range[0] = interval.value[0];
    range[1] = interval.value[1];
    return curve;
}

// The sheet body of the kernel face's surface offset by the distance (away
// from the material for a positive distance), and its one face; any failure
// on the way raises 4010008.
int OffsetFace(int kernelFace, double distance, int* body) {
    *body = 0;
    int surface = 0, copy = 0;
    TK_LOGICAL_t reversed = 0;
    TK_UVBOX_s box{};
    // The copy is captured by reference because it is still 0 when the lambda is made, and the
    // clean-up needs the value it has at the time of the failure.
    const auto fail = [&copy, body] {
        DeleteKernelEntity(*body);
        DeleteKernelEntity(copy);
        *body = 0;
        ERROR_raise(__FILE__, __LINE__, kOffsetFaceFailed, "%s", ERROR_decode(kOffsetFaceFailed));
    };
    // The steps run in order and stop at the first failure. The offset changes a surface in place,
    // so it is applied to a copy and the face keeps its own geometry. On a reversed face the
    // surface normal points the other way, so a distance of 3 is applied as -3.
    if (TK_FACE_ask_oriented_surf(kernelFace, &surface, &reversed) != TK_ERROR_no_errors ||
        TK_ENTITY_copy(surface, &copy) != TK_ERROR_no_errors ||
        TK_SURF_offset(copy, reversed ? -distance : distance) != TK_ERROR_no_errors ||
        TK_SURF_ask_uvbox(copy, &box) != TK_ERROR_no_errors ||
        TK_SURF_make_sheet_body(copy, box, body) != TK_ERROR_no_errors)
        fail();
    int n = 0;
    int* faces = nullptr;
    if (TK_BODY_ask_faces(*body, &n, &faces) != TK_ERROR_no_errors) fail();
    // A body with more or fewer faces than one answers 0 without raising. The body is still handed
    // back, so the caller has to delete it in that case too.
    const int face = n == 1 ? faces[0] : 0;
    TK_MEMORY_free(faces);
    return face;
}

// Answers null for a curve whose definition is of another class, which is what the queries below
// test for.
const VirtualBlendEdgeParms* CenterlineOf(tag_t curve) {
    return VirtualBlendDefinitionOf(curve, VirtualBlendCenterlineParms::ThisClassId);
}

}  // namespace

// ---- The curves along the middle of the blend ----------------------------------------

int VirtualBlendCenterlineParms::ConstructCenterlineLine(tag_t face, double range[2]) {
    // The line runs through the cylinder's location along its axis. A face on another kind of
    // surface answers 0.
    TK_CYL_sf_s cyl{};
    if (TK_CYL_ask(KernelSurfaceOfFace(face), &cyl) != TK_ERROR_no_errors) return 0;
    const TK_LINE_sf_s sf{{cyl.basis_set.location, cyl.basis_set.axis}};
    int line = 0;
    TK_LINE_create(&sf, &line);
    return WithInterval(line, range);
}

int VirtualBlendCenterlineParms::ConstructCenterlineArc(tag_t face, double range[2]) {
    TK_TORUS_sf_s torus{};
    if (TK_TORUS_ask(KernelSurfaceOfFace(face), &torus) != TK_ERROR_no_errors) return 0;
    // The circle takes over the torus's own axes and its major radius, which is the path followed
    // by the centre of the tube.
    const TK_CIRCLE_sf_s sf{torus.basis_set, torus.major_radius};
    int circle = 0;
    TK_CIRCLE_create(&sf, &circle);
    return WithInterval(circle, range);
}

int VirtualBlendCenterlineParms::ConstructCenterlineCurve(tag_t face, double range[2]) {
    TK_BLENDSF_sf_s blend{};
    // The spine already belongs to the blend surface and is not a new curve. It therefore does not
    // go through WithInterval, which deletes the curve on failure; its interval comes with the
    // surface data.
    if (TK_BLENDSF_ask(KernelSurfaceOfFace(face), &blend) != TK_ERROR_no_errors) return 0;
    range[0] = blend.spine_interval.value[0];
    range[1] = blend.spine_interval.value[1];
    return blend.spine;
}

// Builds the centerline as the sharp edge of two shifted faces: each construction face is offset
// by the radius, and the edge construction then intersects the offset faces in place of the
// originals.
int VirtualBlendCenterlineParms::ConstructCenterlineCurve(tag_t face, const tag_t faces[2], double range[2]) {
    // Offset by the blend's radius; FindBlendRadius knows no radius of a blend
    // on a B-surface, so such an offset is 0 and this meets the sharp edge.
    const double radius = BlendFaces::FindBlendRadius(face);
    int bodies[2] = {0, 0};
    // The sheet bodies are only needed for the intersection. The owner deletes both on every way
    // out, including a raise while the second face is being offset, and on the normal return only
    // after the curve has been constructed.
    struct BodiesOwner {
        int* bodies;
        ~BodiesOwner() {
            DeleteKernelEntity(bodies[0]);
            DeleteKernelEntity(bodies[1]);
        }
    } owner{bodies};
    int offset[2];
    for (int i = 0; i < 2; ++i) offset[i] = OffsetFace(KernelTagOf(faces[i]), radius, &bodies[i]);
    if (offset[0] == 0 || offset[1] == 0) RaiseVirtualBlendError(kVirtualBlendNoIntersection);
    return BlendEdgeCurve::ConstructEdgeCurve(face, offset, range);
}

// ---- The definition's operations ---------------------------------------------------

bool VirtualBlendCenterlineParms::IsCharacterBlend(tag_t face) {
    // The same WithoutBoundary test is passed here, in FindNonBlendUnders and in
    // FindConstructionFaces. The three have to agree, or a face taken for a blend in one would be
    // treated as a plain face in another.
    return BlendFaces::IsCharacterBlend(face, BlendFaces::CharacterTest::WithoutBoundary);
}

void VirtualBlendCenterlineParms::FindNonBlendUnders(tag_t face, std::vector<tag_t>& blends,
                                                     std::vector<tag_t>& nonBlends) {
    BlendFaces::FindNonBlendUnders(face, blends, nonBlends, BlendFaces::CharacterTest::WithoutBoundary);
}

int VirtualBlendCenterlineParms::FindConstructionFaces(tag_t** faces) {
    return StoreConstructionFaces(this, BlendFaces::CharacterTest::WithoutBoundary, faces);
}

bool VirtualBlendCenterlineParms::FindBlendNeighbors(int* faceSetCount, Orvo::OM::Set*** faceSets, int* edgeSetCount,
                                                     Orvo::OM::Set*** edgeSets) {
    // The faces come from the definition's construction faces, and the vector has to live until
    // the call returns because its data is passed by pointer.
    const std::vector<tag_t> faces = VirtualBlendEdgeParmsConstructionFaces(this);
    return BlendEdgeSets::FindBlendNeighbors(GetBlendFace(), static_cast<int>(faces.size()), faces.data(),
                                             IsPeriodicBlend(), faceSetCount, faceSets, edgeSetCount, edgeSets, true);
}

namespace {

// Where the curve crosses the plane nearest the edge (type 3, the distance
// from the crossing to the edge); false, with the end met nothing, when no
// crossing has a nearest point on the edge.
bool EndAtEdgeInPlane(int curve, int plane, tag_t edge, TrimEnd* end) {
    *end = TrimEnd{edge, IntersectionType_e{}, 0.0, kUnmeasuredDistance};
    const int kernelEdge = KernelTagOf(edge);
    int edgeCurve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s edgeInterval{}, interval{};
    TK_LOGICAL_t sense = 0;
    if (kernelEdge == 0 ||
        TK_EDGE_ask_geometry(kernelEdge, &edgeCurve, ends, &edgeInterval, &sense) != TK_ERROR_no_errors ||
        TK_CURVE_ask_interval(curve, &interval) != TK_ERROR_no_errors)
        return false;
    // The search is confined to the curve's own interval, so crossings on its extension beyond the
    // ends are not reported.
    TK_SURF_intersect_curve_o_s options{};
    options.o_t_version = 1;
    options.have_interval = 1;
    options.interval = interval;
    int n = 0;
    TK_VECTOR_s* points = nullptr;
    double* ts = nullptr;
    if (TK_SURF_intersect_curve(plane, curve, &options, &n, &points, nullptr, &ts, nullptr) != TK_ERROR_no_errors)
        return false;
    // Each crossing becomes a temporary kernel point, because the distance query works between two
    // entities.
    const TK_range_o_s rangeOptions{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum_curve, 0.0};
    bool taken = false;
    for (int i = 0; i < n; ++i) {
        const TK_POINT_sf_s sf{points[i]};
        int point = 0;
        if (TK_POINT_create(&sf, &point) != TK_ERROR_no_errors) continue;
        int m = 0;
        TK_range_2_r_s* ranges = nullptr;
        if (TK_GEOM_range_local(point, edgeCurve, &rangeOptions, &m, &ranges) == TK_ERROR_no_errors) {
            for (int k = 0; k < m; ++k) {
                // A crossing has to be nearer than the best so far by more than the tolerance. Two
                // crossings at practically equal distance therefore keep the first, and rounding
                // does not decide between them.
                if (ranges[k].distance >= end->distance - kBlendTolerance) continue;
                end->type = kPassesEdge;
                end->distance = ranges[k].distance;
                // The parameter is that of the crossing on the curve being trimmed, not of the
                // nearest point on the edge.
                end->param = ts[i];
                taken = true;
            }
            TK_MEMORY_free(ranges);
        }
        DeleteKernelEntity(point);
    }
    TK_MEMORY_free(points);
    TK_MEMORY_free(ts);
    return taken;
}

}  // namespace

// Finds one end for each edge, in the order of the list, and marks the nearest one passed. Planar
// sets go through a shared plane and others edge by edge with EndAtEdge. A single edge that is not
// met raises the trim error for the whole set, while an empty set gives an empty list.
std::vector<TrimEnd> CenterlineEndsAtEdgeSet(int curve, const std::vector<tag_t>& edges) {
    std::vector<TrimEnd> made;
    bool met = true;
    double normal[3], point[3];
    if (!edges.empty() && CMP_find_planar_normal(static_cast<int>(edges.size()), edges.data(), normal, point)) {
        // Edges in one plane are met where the curve crosses that plane; the
        // point is brought into kernel units with the part's own factors.
        double factors[2];
        PART_ask_tv_scale_factors(edges[0], factors);
        TK_PLANE_sf_s sf{};
        for (int k = 0; k < 3; ++k) {
            // Only the location is scaled; the normal is a direction and has no length to convert.
            sf.basis_set.location.coord[k] = point[k] * factors[1];
            sf.basis_set.axis.coord[k] = normal[k];
        }
        // The plane's basis needs a reference direction at right angles to its axis. Which one is
        // chosen does not matter, as only the plane itself is intersected.
        TK_VECTOR_perpendicular(&sf.basis_set.axis, nullptr, &sf.basis_set.ref_direction);
        int plane = 0;
        met = TK_PLANE_create(&sf, &plane) == TK_ERROR_no_errors && plane != 0;
        // Stops at the first edge that is not met. That edge's end is still added, but the raise
        // below keeps the incomplete list from reaching the caller.
        for (std::size_t i = 0; met && i < edges.size(); ++i) {
            TrimEnd end;
            met = EndAtEdgeInPlane(curve, plane, edges[i], &end);
            made.push_back(end);
        }
        // The plane is deleted before the raise below, which would otherwise leave it behind.
        DeleteKernelEntity(plane);
    } else {
        for (std::size_t i = 0; met && i < edges.size(); ++i) {
            TrimEnd end;
            met = EndAtEdge(curve, edges[i], &end);
            made.push_back(end);
        }
    }
    if (!met) RaiseVirtualBlendError(kVirtualBlendCannotTrim);
    // The nearest of the edges passed is the set's end.
    const int nearest = NearestTrimEnd(made, [](const TrimEnd& t) { return t.type == kPassesEdge; });
    // With two edges passed at distances 5 and 2, the second becomes type 4 and the first stays
    // type 3. When no edge was passed, the types stay as they were found.
    if (nearest >= 0) made[nearest].type = kNearestApproach;
    return made;
}

// The terminal object is made even when nothing was met, so the return value and not the pointer
// tells whether there is a crossing.
bool VirtualBlendCenterlineParms::IntersectCurveByPlane(int curve, int plane, tag_t edge, TerminalObject** end) {
    TrimEnd met;
    const bool taken = EndAtEdgeInPlane(curve, plane, edge, &met);
    *end = TerminalOf(met);
    return taken;
}

// The result is cleared first, so that it is null if the search raises instead of returning.
void VirtualBlendCenterlineParms::IntersectCurveByEdgeSet(int curve, Orvo::OM::Set* edges, IntersectObjects** objects) {
    *objects = nullptr;
    *objects = IntersectListOf(CenterlineEndsAtEdgeSet(curve, TagListsOf(1, &edges)[0]));
}

// The shared pipeline does the work and calls back for the untrimmed curve. The callback chooses
// the construction by the class of the blend's kernel surface, and an answer of 0 means that no
// curve could be made.
void VirtualBlendCenterlineParms::EvaluateCurveParms(SO_update_mode_t, tag_t, tag_t* new_curve) {
    EvaluateBlendCurvePipeline(
        this, new_curve, true,
        [](tag_t blend, const tag_t pair[2], const std::vector<std::vector<tag_t>>&, double range[2]) {
            range[0] = range[1] = 0;
            int surface = KernelSurfaceOfFace(blend);
            // Stays 0 when the face has no kernel surface, which leads to the default case.
            TK_CLASS_t surfaceClass = 0;
            if (surface != 0) TK_ENTITY_ask_class(surface, &surfaceClass);
            switch (surfaceClass) {
            case TK_CLASS_cyl: return ConstructCenterlineLine(blend, range);
            case TK_CLASS_torus: return ConstructCenterlineArc(blend, range);
            case TK_CLASS_blend: return ConstructCenterlineCurve(blend, range);
            // Only a blend on a B-surface needs the pair of construction faces; the other three
            // classes carry the centerline in their own surface data.
            case TK_CLASS_bsurf: return ConstructCenterlineCurve(blend, pair, range);
            default: return 0;
            }
        });
}

SO_evaluate_status_t VirtualBlendCenterlineParms::evaluate_curve_parms(SO_update_mode_t mode, tag_t curve,
                                                                       tag_t* new_curve) {
    return EvaluateVirtualBlendCurve(this, mode, curve, new_curve, true);
}

// ---- Creation and queries ------------------------------------------------------------

int CreateVirtualCenterlineCurve(tag_t part, SO_update_option_t option, tag_t face, double, tag_t* curve) {
    // The unnamed double is accepted but has no effect on the curve.
    return CreateVirtualBlendCurveOfClass(part, option, face, curve, VirtualBlendCenterlineParms::ThisClassId, false,
                                          [](int code) { return CreationAnswersCode(true, code); });
}

bool CurveIsVirtualCenterlineCurve(tag_t tag) { return CenterlineOf(tag) != nullptr; }

tag_t VirtualCenterlineCurveAskBlendFace(tag_t curve) {
    const VirtualBlendEdgeParms* parms = CenterlineOf(curve);
    const tag_t face = parms ? parms->GetBlendFace() : NULL_TAG;
    // The stored face is mapped to the context of the curve that was asked about, so a curve seen
    // through an occurrence answers the matching face.
    return face != NULL_TAG ? OCC_map_object(face, curve) : NULL_TAG;
}

// This and the next query look for this class alone, so a face that carries only a virtual curve
// of another class does not count.
bool VirtualBlendCenterlineParms::FaceHasVirtualCenterlineCurve(tag_t face) {
    return FaceHasVirtualCurveOfClass(face, ThisClassId);
}

tag_t VirtualBlendCenterlineParms::FaceAskVirtualCenterlineCurve(tag_t face) {
    return FaceAskVirtualCurveOfClass(face, ThisClassId);
}

}  // namespace Orvo::WireFrame
