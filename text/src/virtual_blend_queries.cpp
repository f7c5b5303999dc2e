// Queries on virtual sharp edges (any tag may be asked), and the debug driver
// that runs the steps of a sharp edge's construction one at a time.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/curve_services.h"
#include "curves/virtual_blend_curves.h"
#include "docu/docunav_refresh.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "show/show.h"
#include "show/show_through.h"
#include "show/view_removal.h"
#include "solidops/find_utils.h"
#include "text/blend_edge_curve.h"
#include "text/blend_faces.h"
#include "text/virtual_curve_debug.h"
#include "blend_topology.h"
#include "virtual_blend_internal.h"

namespace Orvo::WireFrame {

namespace {

// The gate of the sharp edge queries below. It compares the definition's class exactly, so a
// centerline gives null just as a null tag or an ordinary curve does, and an entity occurrence is
// answered through its prototype. Callers only have to test for null.
const VirtualBlendEdgeParms* SharpEdgeOf(tag_t curve) {
    return VirtualBlendDefinitionOf(curve, VirtualBlendEdgeParms::ThisClassId);
}

// The definitions of the class that refer to the face.
std::vector<VirtualBlendEdgeParms*> DefinitionsReferring(tag_t face, int classId) {
    std::vector<VirtualBlendEdgeParms*> found;
    const Orvo::OM::Object* object = face ? TAG_ask_pointer_of_tag(face) : nullptr;
    if (!object) return found;
    Orvo::OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_objects(object, nullptr, &referrers);
    // The cast is unchecked: the class id passed in must be that of VirtualBlendEdgeParms or of a
    // class derived from it. The comparison is exact, so definitions of one class are not found
    // when another is asked for.
    for (int i = 0; i < n; ++i)
        if (referrers[i]->GetClassId() == classId) found.push_back(static_cast<VirtualBlendEdgeParms*>(referrers[i]));
    // Only the array of referrers is released here; the definitions it pointed to stay in the
    // model and are handed back as plain pointers.
    SM_free(referrers);
    return found;
}

}  // namespace

bool FaceHasVirtualCurveOfClass(tag_t face, int classId) {
    if (face == NULL_TAG) return false;
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    // A face without a kernel face (0) is not turned away: its referrers are still searched. Only
    // a kernel face that is there and is no blend ends the query early.
    if (kernelFace != 0 && !ModlDirect::FindUtils::IsBlend(kernelFace)) return false;
    return !DefinitionsReferring(face, classId).empty();
}

tag_t FaceAskVirtualCurveOfClass(tag_t face, int classId) {
    if (!FaceHasVirtualCurveOfClass(face, classId)) return NULL_TAG;
    // This can still end in NULL_TAG although the test above succeeded: a definition without an
    // owner, or whose curve is logged for deletion, counts there but is passed over here.
    for (const VirtualBlendEdgeParms* parms : DefinitionsReferring(face, classId)) {
        const tag_t curve = parms->AskOwnerTag();
        if (curve != NULL_TAG && !UPDATE_is_entity_logged_to_delete(curve)) return curve;
    }
    return NULL_TAG;
}

bool VirtualBlendEdgeParms::FaceHasVirtualBlendCurve(tag_t face) {
    return FaceHasVirtualCurveOfClass(face, ThisClassId);
}

tag_t VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(tag_t face) {
    return FaceAskVirtualCurveOfClass(face, ThisClassId);
}

// Hands out the faces stored by the last search, without searching again. The array comes from
// SM_alloc and is the caller's to release; with a result of 0 it stays null.
int VirtualBlendEdgeParms::VirtualBlendCurveAskFaces(tag_t curve, tag_t** faces) {
    *faces = nullptr;
    const VirtualBlendEdgeParms* parms = SharpEdgeOf(curve);
    if (!parms) return 0;
    const std::vector<tag_t> list = VirtualBlendEdgeParmsConstructionFaces(parms);
    if (list.empty()) return 0;
    *faces = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * list.size()));
    std::copy(list.begin(), list.end(), *faces);
    return static_cast<int>(list.size());
}

bool VirtualBlendEdgeParms::VirtualBlendCurveIsLine(tag_t curve) {
    if (!SharpEdgeOf(curve)) return false;
    EVC_scoped_curve evaluator{EVC_initialize(curve)};
    // The type is read from the curve's evaluator, not from the definition; when no evaluator
    // could be made the answer is false.
    return evaluator.curve && EVC_ask_curve_type(evaluator.curve) == EVC_line;
}

// With a null `edges` only the count is found. Otherwise the caller gets an SM_alloc array, which
// stays null when the count is 0.
void VirtualBlendEdgeParms::VirtualBlendCurveFindEdges(tag_t curve, int* count, tag_t** edges) {
    *count = 0;
    if (edges) *edges = nullptr;
    const VirtualBlendEdgeParms* parms = SharpEdgeOf(curve);
    if (!parms) return;
    // Edges shared by two or more construction faces, in the order met.
    Orvo::OM::Set* shared = OM_create_tag_set();
    std::vector<tag_t> seen;
    for (tag_t face : VirtualBlendEdgeParmsConstructionFaces(parms))
        for (tag_t e : HostEdgesOfFace(face)) {
            // The first meeting only records the edge, a later one makes it shared. With faces of
            // edges {1, 2, 3} and {3, 4}, edge 3 is found in `seen` and goes into the set, while
            // 1, 2 and 4 stay out, so the count is 1.
            if (std::find(seen.begin(), seen.end(), e) != seen.end())
                OM_insert_into_tag_set(shared, e);
            else
                seen.push_back(e);
        }
    *count = shared->Size();
    if (edges && *count > 0) {
        *edges = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * *count));
        for (int i = 0; i < *count; ++i) (*edges)[i] = shared->Member(i);
    }
    OM_delete_object(shared);
}

void VirtualBlendEdgeParms::PointProjToVirtualBlendCurve(const Orvo::Math::Point3& point, tag_t curve, double* param,
                                                         Orvo::Math::Point3* foot) {
    EVC_scoped_curve evaluator{evcrvu(curve)};
    // Without an evaluator both outputs keep what the caller put there, so a caller that reads
    // them afterwards must set them first.
    if (!evaluator.curve) return;
    const double p[3] = {point.x, point.y, point.z};
    double t = 0, closest[3] = {0, 0, 0};
    em015a(p, evaluator.curve, 0, 0.0, 0, &t, closest);
    *param = t;
    *foot = Orvo::Math::Point3{closest[0], closest[1], closest[2]};
}

void VirtualBlendEdgeParms::PointProjToVirtualBlendCurve(tag_t point, tag_t curve, double* param,
                                                         Orvo::Math::Point3* foot) {
    double c[3];
    ES_ask_coordinates_of_point(point, c);
    PointProjToVirtualBlendCurve(Orvo::Math::Point3{c[0], c[1], c[2]}, curve, param, foot);
}

void VirtualBlendEdgeParms::PointFindClosestEdge(tag_t point, int count, const tag_t* edges, tag_t* edge,
                                                 double* param) {
    *edge = NULL_TAG;
    *param = 0;
    // Must come before the scale factors are asked for, since those are read from the part of
    // edges[0].
    if (count <= 0) return;
    double c[3], factors[2];
    ES_ask_coordinates_of_point(point, c);
    PART_ask_tv_scale_factors(edges[0], factors);
    // The kernel measures in its own scale, so the point is brought into it first. The factor is
    // that of the first edge's part and serves for the whole list, which therefore has to share
    // one scale.
    for (double& x : c) x *= factors[1];
    double best = kUnmeasuredDistance;
    for (int i = 0; i < count; ++i) {
        const int kernelEdge = ES_solid_ask_tavrid_tag(edges[i]);
        double d = kUnmeasuredDistance, parameters[2] = {0, 0};
        if (kernelEdge == 0 || !BlendEdgeCurve::DistanceToTopology(kernelEdge, c, &d, parameters)) continue;
        // An edge replaces the best one only when it is nearer by more than the tolerance, so of
        // edges equally near the first in the list wins. An edge that could not be measured is
        // skipped; if none could, the outputs stay NULL_TAG and 0.
        if (d < best - kBlendTolerance) {
            best = d;
            *edge = edges[i];
            *param = parameters[0];
        }
    }
}

// The result is the stored construction faces plus one last entry for the trim entity at the
// point. For a sharp edge with 4 stored faces the count is 5, wherever the point lies.
void VirtualBlendEdgeParms::VirtualBlendCurveFindFacesNearPoint(tag_t curve, const Orvo::Math::Point3& point,
                                                                int* count, tag_t** faces) {
    *count = 0;
    *faces = nullptr;
    const VirtualBlendEdgeParms* parms = SharpEdgeOf(curve);
    if (!parms) return;
    double t = 0;
    Orvo::Math::Point3 foot{};
    PointProjToVirtualBlendCurve(point, curve, &t, &foot);
    std::vector<tag_t> list = VirtualBlendEdgeParmsConstructionFaces(parms);
    tag_t atEnd = NULL_TAG;
    for (int i = 0; i < 2; ++i) {
        const TerminalObject* end = parms->GetTrimObject(i);
        // The comparison is made in the curve's parameter, not in distance from the point. If both
        // ends match, the second one's entity is kept.
        if (end && std::fabs(end->GetParam() - t) <= kBlendTolerance) atEnd = end->GetEntity();
    }
    // Added even when the point is at neither end: the last entry is then NULL_TAG, and callers
    // must expect it. It also keeps the list from being empty.
    list.push_back(atEnd);
    *count = static_cast<int>(list.size());
    *faces = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * list.size()));
    std::copy(list.begin(), list.end(), *faces);
}

void VirtualBlendEdgeParms::SetObjectVisibility(tag_t object, bool show) {
    if (object == NULL_TAG) return;
    // The visibility is the prototype's; an occurrence is shown or hidden
    // through it, and only a smart object has a visibility to set.
    if (OCC_is_occurrence(object)) object = OCC_ask_prototype_of_occ(object);
    // Tested again because the tag may just have been replaced by the prototype.
    if (object == NULL_TAG || !SO_is_so(object)) return;
    if (show) {
        SO_set_visibility_option(object, 1);
        DSS_ATTR_set_show_through(&object, 1, true);
        DSS_REGEN_regen_object(object);
    } else {
        DSS_ATTR_set_show_through(&object, 1, false);
        SO_set_visibility_option(object, 0);
        DSS_DEL_remove_object_from_all_views(object, true);
        // `object` is the prototype by now, so removing it from the views is repeated for each of
        // its occurrences.
        for (tag_t occurrence : OCC_ask_occurrences_of_entity(object))
            DSS_DEL_remove_object_from_all_views(occurrence, true);
    }
    PN_refresh_for_objects(1, &object);
}

// ---- The debug driver --------------------------------------------------------------

namespace {

// Colours of the debug driver's steps.
constexpr int kBlendColour = 103;
constexpr int kUndersColour = 108;
constexpr int kConstructionFacesColour = 144;
constexpr int kConstructionEdgesColour = 211;
constexpr int kEndEdgesColour = 120;
constexpr int kNeighbourFacesColour = 31;
constexpr int kCornerBlendColour = 6;
constexpr int kTrimFacesColour = 186;
constexpr int kTrimEdgesColour = 198;

// The new set belongs to the caller; in the driver below it is passed straight to ShowAndDelete,
// which disposes of it.
Orvo::OM::Set* SetOf(const std::vector<tag_t>& tags) {
    Orvo::OM::Set* set = OM_create_tag_set();
    for (tag_t t : tags) OM_insert_into_tag_set(set, t);
    return set;
}

// Shows the set in the colour and deletes it.
void ShowAndDelete(Orvo::OM::Set* set, int colour) {
    IVirtualCurveDebug::TempDisplayObjects(set, colour);
    OM_delete_object(set);
}

// Shows each set in the colour and deletes it with the array.
void ShowAndDelete(int count, Orvo::OM::Set** sets, int colour) {
    for (int i = 0; i < count; ++i) ShowAndDelete(sets[i], colour);
    SM_free(sets);
}

}  // namespace

// Mode 0 resets the display and shows the blend face, 1 adds the faces beneath it, and 2 shows the
// construction faces and edges. Modes 3, 4 and 5 go on from 2 with the bounding edges, the
// neighbours or the trim objects, and 6 runs the whole evaluation. Each call makes a new curve,
// whatever the mode.
void VirtualBlendEdgeParms::BuildVirtualBlendEdge(tag_t face, int mode) {
    if (mode == 0) IVirtualCurveDebug::ResetDisplay(face);
    const tag_t curve = CURVE__create(PART_ask_part_of_object(face), ThisClassId);
    auto* parms = static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(curve));
    // The steps below read the blend face from the definition, so it has to be stored before any
    // of them runs.
    parms->CheckAndSetBlendFace(face);
    ShowAndDelete(SetOf({face}), kBlendColour);
    if (mode == 1) {
        std::vector<tag_t> unders;
        BlendFaces::FindBlendUnders(face, unders);
        ShowAndDelete(SetOf(unders), kUndersColour);
        return;
    }
    if (mode < 2 || mode > 6) return;
    if (mode == 6) {
        tag_t made = NULL_TAG;
        // Called directly, not through EvaluateVirtualBlendCurve: errors leave here untranslated,
        // and as no InPlaceResult names this new curve, even a line becomes a separate entity.
        parms->EvaluateCurveParms(SO_update_mode_initial, curve, &made);
        return;
    }
    tag_t* faces = nullptr;
    // Has to precede the edge and trim steps, which work from the construction faces this call
    // stores in the definition.
    const int n = parms->FindConstructionFaces(&faces);
    ShowAndDelete(SetOf(std::vector<tag_t>(faces, faces + n)), kConstructionFacesColour);
    SM_free(faces);
    int chains = 0;
    Orvo::OM::Set** chainSets = nullptr;
    parms->FindConstructionEdgeSets(&chains, &chainSets);
    ShowAndDelete(chains, chainSets, kConstructionEdgesColour);
    if (mode == 3) {
        // The two variables can be reused because ShowAndDelete has already disposed of the
        // earlier sets and their array.
        parms->FindBoundingEdgeSets(&chains, &chainSets);
        ShowAndDelete(chains, chainSets, kEndEdgesColour);
    } else if (mode == 4 || mode == 5) {
        int faceSetCount = 0, edgeSetCount = 0;
        Orvo::OM::Set** faceSets = nullptr;
        Orvo::OM::Set** edgeSets = nullptr;
        if (mode == 4) {
            parms->FindBlendNeighbors(&faceSetCount, &faceSets, &edgeSetCount, &edgeSets);
            for (int i = 0; i < faceSetCount; ++i) {
                std::vector<tag_t> corners;
                for (int k = 0; k < faceSets[i]->Size(); ++k) {
                    bool isBlend = false;
                    // The return value alone decides; `isBlend` is there only to receive the
                    // second output.
                    if (BlendFaces::IsCornerBlend(faceSets[i]->Member(k), &isBlend))
                        corners.push_back(faceSets[i]->Member(k));
                }
                // The non-deleting display is used because the sets are still needed; they are
                // deleted in the loop after this one. The corner blends follow in their own
                // colour, after the set that contains them.
                IVirtualCurveDebug::TempDisplayObjects(faceSets[i], kNeighbourFacesColour);
                ShowAndDelete(SetOf(corners), kCornerBlendColour);
            }
            for (int i = 0; i < faceSetCount; ++i) OM_delete_object(faceSets[i]);
            SM_free(faceSets);
            ShowAndDelete(edgeSetCount, edgeSets, kEndEdgesColour);
        } else {
            parms->FindTrimObjects(&faceSetCount, &faceSets, &edgeSetCount, &edgeSets);
            ShowAndDelete(faceSetCount, faceSets, kTrimFacesColour);
            ShowAndDelete(edgeSetCount, edgeSets, kTrimEdgesColour);
        }
    }
}

}  // namespace Orvo::WireFrame
