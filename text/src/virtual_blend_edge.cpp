// The virtual sharp edge of a blend face: the definition's own data (blend
// face, construction faces, end sets), its creation and its evaluation through
// the kernel, with the translation of its errors for the host.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_class.h"
#include "bodydata/curve_trim.h"
#include "calculus/evaluator.h"
#include "core/undoable.h"
#include "curves/WireFrame_Curve.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/curve_services.h"
#include "curves/entity_evaluators.h"
#include "curves/virtual_blend_curves.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/so_listener.h"
#include "docutools/docutools.h"
#include "docutools/kernel_curve_entity.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "solidops/find_utils.h"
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

// The codes under which the evaluation's errors reach the host in an update.
constexpr int kRaisedBlendFace = 1520045;
constexpr int kRaisedCannotTrim = 1520046;
constexpr int kRaisedNoIntersection = 1520021;
constexpr int kRaisedOther = 1520048;
constexpr int kRaisedOffsetFace = 1520047;

// A kernel curve made for one evaluation, deleted when the evaluation ends.
struct KernelCurveOwner {
    int curve = 0;
    ~KernelCurveOwner() { DeleteKernelEntity(curve); }
};

}  // namespace

// ---- Data -------------------------------------------------------------------------

void VirtualBlendEdgeParms::CheckAndSetBlendFace(tag_t face) {
    if (face == NULL_TAG || KernelTagOf(face) == 0 || !BlendFaces::IsBlendFace(face)) return;
    // The link is written only when it changes (each evaluation checks it).
    if (GetBlendFace() != face) SetBlendFace(face);
    const bool periodic = BlendFaces::IsBlendPeriodic(face);
    if (IsPeriodicBlend() != periodic) SetPeriodicBlend(periodic);
}

bool VirtualBlendEdgeParms::delete_so_link(tag_t parent) {
    if (parent == NULL_TAG || parent != GetBlendFace()) return false;
    SetBlendFace(NULL_TAG);
    SetPeriodicBlend(false);
    return true;
}

void VirtualBlendEdgeParms::AskSoUiParents(Orvo::OM::Set* set) const {
    if (GetBlendFace() != NULL_TAG) OM_insert_into_tag_set(set, GetBlendFace());
}

bool VirtualBlendEdgeParms::can_so_update(Orvo::OM::Set* const, Orvo::OM::Set* const) {
    const tag_t face = GetBlendFace();
    const int kernelFace = KernelTagOf(face);
    if (IsLiveKernelEntity(kernelFace) && ModlDirect::FindUtils::IsBlend(kernelFace)) return true;
    // The curve cannot follow its blend: the objects that refer to it are told,
    // and so are those that refer to the points defined on it.
    using Listener = ModlUtils::SmartObject::IListener;
    const tag_t curve = AskOwnerTag();
    Listener::ForAllReferencingObjects(curve);
    // The points family lies above this one: its definitions are known by name.
    const int pointParms = OM_lookup_class("Orvo::POINT_parms");
    const OM::Object* owner = curve != NULL_TAG ? TAG_ask_pointer_of_tag(curve) : nullptr;
    if (pointParms <= 0 || !owner) return false;
    OM::Object** referrers = nullptr;
    const int count = OM_ask_referencing_objects(owner, nullptr, &referrers);
    std::vector<tag_t> points;
    for (int i = 0; i < count; ++i) {
        if (!referrers[i]->IsOfClass(pointParms)) continue;
        const tag_t point = OM_ask_object_tag(OM_ask_top_object(referrers[i]));
        if (point != NULL_TAG && std::find(points.begin(), points.end(), point) == points.end())
            points.push_back(point);
    }
    SM_free(referrers);
    for (tag_t point : points) Listener::ForAllReferencingObjects(point);
    return false;
}

int StoreConstructionFaces(VirtualBlendEdgeParms* parms, BlendFaces::CharacterTest test, tag_t** faces) {
    const std::vector<tag_t> candidates = BlendFaces::FindConstructionFaceCandidates(parms->GetBlendFace(), test);
    // Rewritten only when they changed, so that an update that finds the same
    // faces logs no change.
    const int stored = parms->GetNumConstructionFaces();
    bool changed = stored != static_cast<int>(candidates.size());
    for (tag_t c : candidates) {
        if (changed) break;
        if (c == NULL_TAG) continue;
        bool known = false;
        for (int i = 0; i < stored && !known; ++i) known = parms->GetConstructionFace(i) == c;
        changed = !known;
    }
    if (changed) {
        parms->SetNumConstructionFaces(static_cast<int>(candidates.size()));
        for (int i = 0; i < static_cast<int>(candidates.size()); ++i) parms->SetConstructionFace(i, candidates[i]);
    }
    const int n = parms->GetNumConstructionFaces();
    if (faces) {
        *faces = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::max(n, 1)));
        for (int i = 0; i < n; ++i) (*faces)[i] = parms->GetConstructionFace(i);
    }
    return n;
}

int VirtualBlendEdgeParms::FindConstructionFaces(tag_t** faces) {
    return StoreConstructionFaces(this, BlendFaces::CharacterTest::WithBoundary, faces);
}

std::vector<tag_t> VirtualBlendEdgeParmsConstructionFaces(const VirtualBlendEdgeParms* parms) {
    std::vector<tag_t> faces;
    for (int i = 0; i < parms->GetNumConstructionFaces(); ++i) faces.push_back(parms->GetConstructionFace(i));
    return faces;
}

void VirtualBlendEdgeParms::FindConstructionEdgeSets(int* count, Orvo::OM::Set*** chains) {
    const std::vector<tag_t> faces = VirtualBlendEdgeParmsConstructionFaces(this);
    BlendEdgeSets::FindConstructionEdgeSets(GetBlendFace(), static_cast<int>(faces.size()), faces.data(), count,
                                            chains);
}

void VirtualBlendEdgeParms::FindBoundingEdgeSets(int* count, Orvo::OM::Set*** chains) {
    const std::vector<tag_t> faces = VirtualBlendEdgeParmsConstructionFaces(this);
    BlendEdgeSets::FindBoundingEdgeSets(GetBlendFace(), static_cast<int>(faces.size()), faces.data(), IsPeriodicBlend(),
                                        count, chains);
}

bool VirtualBlendEdgeParms::FindBlendNeighbors(int* faceSetCount, Orvo::OM::Set*** faceSets, int* edgeSetCount,
                                               Orvo::OM::Set*** edgeSets) {
    const std::vector<tag_t> faces = VirtualBlendEdgeParmsConstructionFaces(this);
    return BlendEdgeSets::FindBlendNeighbors(GetBlendFace(), static_cast<int>(faces.size()), faces.data(),
                                             IsPeriodicBlend(), faceSetCount, faceSets, edgeSetCount, edgeSets);
}

void VirtualBlendEdgeParms::FindTrimFaceSet(Orvo::OM::Set* faces, std::vector<tag_t>& trimFaces) {
    SetDisplay(false);
    const std::vector<tag_t> construction = VirtualBlendEdgeParmsConstructionFaces(this);
    BlendEdgeSets::FindTrimFaceSet(GetBlendFace(), static_cast<int>(construction.size()), construction.data(), faces,
                                   trimFaces);
    SetDisplay(true);
}

// ---- Evaluation -------------------------------------------------------------------

void EvaluateBlendCurvePipeline(VirtualBlendEdgeParms* parms, tag_t* new_curve, bool centerline,
                                const KernelCurveBuilder& build) {
    *new_curve = NULL_TAG;
    // The model stands still while the curve is found: what the steps learn
    // about faces and edges is kept until the evaluation ends.
    TopologyMemo memo;
    const tag_t blend = parms->GetBlendFace();
    tag_t pair[2];
    {
        tag_t* faces = nullptr;
        const int n = parms->FindConstructionFaces(&faces);
        tag_t* unique = nullptr;
        const int distinct = BlendFaces::FindFacesUniquePkSurfs(n, faces, &unique);
        SM_free(faces);
        if (distinct == 2) std::copy(unique, unique + 2, pair);
        SM_free(unique);
        if (distinct != 2 && centerline)
            ERROR_exception(__FILE__, __LINE__, kVirtualBlendCorner, "%s", ERROR_decode(kVirtualBlendCorner));
        if (distinct != 2) RaiseVirtualBlendError(kVirtualBlendCorner);
    }
    parms->CheckAndSetBlendFace(blend);

    KernelCurveOwner curve;
    // The search gives the two ends as values; the definition's trim objects
    // are written once, where a value changed, when the evaluation ends or
    // fails after the search.
    TrimEnd ends[2];
    {
        const TrimSets sets = FindTrimSets(parms);
        double range[2] = {0, 0};
        curve.curve = build(blend, pair, sets.faces, range);
        if (curve.curve == 0) RaiseVirtualBlendError(kVirtualBlendNoIntersection);
        parms->SetIntersectCurveRange(0, range[0]);
        parms->SetIntersectCurveRange(1, range[1]);
        for (int i = 0; i < 2; ++i) {
            if (!parms->GetTrimObject(i)) parms->SetTrimObject(i, TerminalOf(TrimEnd{}));
            ends[i] = TrimEndOf(parms->GetTrimObject(i));
        }
        TrimCurve(*parms, curve.curve, sets, centerline, ends);
    }
    const auto storeEnds = [parms, &ends] {
        for (int i = 0; i < 2; ++i) StoreTrimEnd(ends[i], parms->GetTrimObject(i));
    };

    KernelCurveOwner piece;
    tag_t made = NULL_TAG;
    bool periodic = false;
    try {
        double t[2] = {ends[0].param, ends[1].param};
        if (std::fabs(t[0] - t[1]) <= kBlendTolerance)
            ERROR_raise(__FILE__, __LINE__, kVirtualBlendCorner, "This is a degenerated blend face.");
        double ki[2];
        bool swapped = false;
        BlendEdgeCurve::GetKiCurveRange(blend, curve.curve, t, ki, &swapped);
        // The centerline keeps its trim objects as they are.
        if (swapped && !centerline) {
            std::swap(ends[0], ends[1]);
            std::swap(t[0], t[1]);
        }

        // The piece between the trims becomes the host curve; a piece through
        // the seam of a closed curve is parametrised past the period, so the
        // host curve is made over the piece's own interval.
        piece.curve = crtrcu(curve.curve, ki[0], ki[1]);
        TK_INTERVAL_s interval{{ki[0], ki[1]}};
        if (piece.curve != 0) TK_CURVE_ask_interval(piece.curve, &interval);
        // The curve's own line in the first evaluation, else a new entity.
        int status = 0;
        CALC_CURVE_struct_s* evaluator = pxtccu_evaluator(piece.curve, TOLER_ask_distance_tol(), interval.value,
                                                          &status);
        const tag_t owner = InPlaceResult::Curve();
        if (evaluator && owner != NULL_TAG && owner == parms->AskOwnerTag() && CURVE_take_line_data(owner, evaluator))
            made = owner;
        else if (evaluator)
            kcrvev(evaluator, &made, &status);
        EVC_free(evaluator);
        if (status != 0 || made == NULL_TAG)
            ERROR_raise(__FILE__, __LINE__, kVirtualBlendNoCurve, "%s",
                        ERROR_decode(status ? status : kVirtualBlendNoCurve));
        *new_curve = made;

        double out[2];
        BlendEdgeCurve::UpdateCurveRange(curve.curve, t, made, out, &periodic);
        if (!periodic) {
            ends[0].param = out[0];
            ends[1].param = out[1];
        }
    } catch (...) {
        storeEnds();
        throw;
    }
    storeEnds();
    // A closed centerline ends here unseen; every other curve is shown when
    // debugging.
    if (!centerline || !periodic) IVirtualCurveDebug::TempDisplayCurve(made, 0);
}

void VirtualBlendEdgeParms::EvaluateCurveParms(SO_update_mode_t, tag_t, tag_t* new_curve) {
    EvaluateBlendCurvePipeline(
        this, new_curve, false,
        [](tag_t blend, const tag_t pair[2], const std::vector<std::vector<tag_t>>& faceSets, double range[2]) {
            return BlendEdgeCurve::ConstructEdgeCurve(blend, pair, faceSets, range);
        });
}

void RaiseVirtualBlendErrorForHost(const Error::Exception& e, tag_t blend, bool centerline) {
    const int code = e.Code();
    const char* what = centerline ? "centerline" : "edge";
    switch (code) {
    case kVirtualBlendNotTangent:
        ERROR_raise(__FILE__, __LINE__, kRaisedBlendFace, "The blend face %u should be tangent to two faces.", blend);
    case kVirtualBlendCorner:
        ERROR_raise(__FILE__, __LINE__, kRaisedBlendFace, "The blend face %u is a corner blend.", blend);
    case kVirtualBlendCannotTrim:
        ERROR_raise(__FILE__, __LINE__, kRaisedCannotTrim, "The blend %s cannot be trimmed by the specified faces.",
                    what);
    case kVirtualBlendNoIntersection:
        ERROR_raise(__FILE__, __LINE__, kRaisedNoIntersection, "The faces don't intersect to form the blend %s.", what);
    case kVirtualBlendTwoEdges:
        ERROR_raise(__FILE__, __LINE__, kRaisedBlendFace, "The blend face %u has only two edges.", blend);
    default: break;
    }
    // The centerline's offset errors are its own, as the family's are.
    const bool offsetError = centerline && code >= kFirstOffsetError && code <= kOffsetFaceFailed;
    if (offsetError && code == kOffsetFaceFailed)
        ERROR_raise(__FILE__, __LINE__, kRaisedOffsetFace, "Cannot create offset face.");
    const bool familyError = (code >= kFirstVirtualBlendError && code <= kLastVirtualBlendError) || offsetError;
    if (!familyError && ERROR_should_be_reraised(code)) e.Rethrow();
    ERROR_raise(__FILE__, __LINE__, kRaisedOther, "%s", ERROR_decode(code));
}

SO_evaluate_status_t EvaluateVirtualBlendCurve(VirtualBlendEdgeParms* parms, SO_update_mode_t mode, tag_t curve,
                                               tag_t* new_curve, bool centerline) {
    tag_t result = NULL_TAG;
    // The first evaluation writes into the curve: the update takes it as it
    // is, where a later one compares the new entity with the stored curve.
    InPlaceResult inPlace(mode == SO_update_mode_initial ? curve : NULL_TAG);
    try {
        parms->EvaluateCurveParms(mode, curve, &result);
    } catch (const Error::Exception& e) {
        e.RecordCatchSite(__FILE__, __LINE__, mode);
        if (mode == SO_update_mode_initial || e.IsOutOfMemory()) throw;
        e.MarkHandled(mode);
        RaiseVirtualBlendErrorForHost(e, parms->GetBlendFace(), centerline);
    }
    // Any entity type is a result of this definition.
    parms->SetType(0);
    *new_curve = result;
    return SO_evaluate_ok;
}

SO_evaluate_status_t VirtualBlendEdgeParms::evaluate_curve_parms(SO_update_mode_t mode, tag_t curve, tag_t* new_curve) {
    return EvaluateVirtualBlendCurve(this, mode, curve, new_curve, false);
}

// ---- Creation and the free queries ------------------------------------------------

int CreateVirtualBlendCurveOfClass(tag_t part, SO_update_option_t option, tag_t face, tag_t* curve, int classId,
                                   bool testKernelFace, bool (*returnsCode)(int)) {
    *curve = NULL_TAG;
    if (face == NULL_TAG) return kVirtualBlendNoFace;
    // The model stands still while the curve is made and first evaluated: the
    // checks here and the evaluation share what they learn about it.
    TopologyMemo memo;
    const int kernelFace = KernelTagOf(face);
    if (kernelFace == 0 || (testKernelFace && !IsLiveKernelEntity(kernelFace)) || !BlendFaces::IsBlendFace(face))
        return kVirtualBlendNotBlend;
    try {
        // A first evaluation that fails takes the new curve with it.
        return Core::RunUndoableCode([&] {
            const tag_t made = CURVE__create(part, classId);
            static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(made))->CheckAndSetBlendFace(face);
            SO_update_called_from_create(made, option);
            *curve = made;
            return 0;
        });
    } catch (const Error::Exception& e) {
        *curve = NULL_TAG;
        if (!e.IsOutOfMemory() && returnsCode(e.Code())) {
            e.MarkHandled(0);
            return e.Code();
        }
        throw;
    }
}

bool CreationAnswersCode(bool centerline, int code) {
    return (code >= kFirstVirtualBlendError && code <= kLastVirtualBlendError) ||
           (centerline && code >= kFirstOffsetError && code <= kOffsetFaceFailed);
}

int CreateVirtualBlendCurve(tag_t part, SO_update_option_t option, tag_t face, double, tag_t* curve) {
    return CreateVirtualBlendCurveOfClass(part, option, face, curve, VirtualBlendEdgeParms::ThisClassId, true,
                                          [](int code) { return CreationAnswersCode(false, code); });
}

VirtualBlendEdgeParms* VirtualBlendDefinitionOf(tag_t tag, int classId) {
    if (tag == NULL_TAG) return nullptr;
    const tag_t entity = OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag;
    // Curve entities only: anything else, loaded or not, is no virtual curve.
    if (!Orvo::OM::TagIfLoadedOfClass<Curve>(entity)) return nullptr;
    switch (RM_ask_entity_type(entity)) {
    case 3:
    case 5:
    case 6:
    case 9: break;
    default: return nullptr;
    }
    if (!SO_is_so(entity)) return nullptr;
    SO_parms* parms = SO_ask_parms(entity);
    if (!parms || parms->GetClassId() != classId) return nullptr;
    return static_cast<VirtualBlendEdgeParms*>(parms);
}

bool CurveIsVirtualBlendCurve(tag_t tag) {
    return VirtualBlendDefinitionOf(tag, VirtualBlendEdgeParms::ThisClassId) != nullptr;
}

tag_t VirtualBlendCurveAskBlendFace(tag_t curve) {
    if (curve == NULL_TAG) return NULL_TAG;
    tag_t tag = curve;
    // In an assembly a curve of the work part's prototype stands for its
    // occurrence in the work occurrence.
    const tag_t workOccurrence = CONTEXT_ask_work_occ();
    if (workOccurrence != NULL_TAG && !OCC_is_occurrence(tag)) {
        const tag_t occurrence = OCC_find_occurrence(workOccurrence, tag);
        if (occurrence != NULL_TAG) tag = occurrence;
    }
    const VirtualBlendEdgeParms* parms = VirtualBlendDefinitionOf(tag, VirtualBlendEdgeParms::ThisClassId);
    if (!parms) return NULL_TAG;
    const tag_t face = parms->GetBlendFace();
    return OCC_is_occurrence(tag) && face != NULL_TAG ? OCC_map_object(face, tag) : face;
}

}  // namespace Orvo::WireFrame
