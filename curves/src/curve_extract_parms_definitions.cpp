// Extracted curves (curves/curve_extract.h): the definition's evaluation, its
// interpart answers and copy, the creators and editors, the new-curve notification.
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/extract_source.h"
#include "core/es_xform.h"
#include "core/input_checks.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "curves/WireFrame_Curve.h"
#include "curves/curve_extract.h"
#include "curves/curve_services.h"
#include "curves/line_services.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/routing.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "docusolid/extract_names.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "timeline/cmcp.h"
#include "timeline/feature_versions.h"
#include "timeline/edge_refs.h"
#include "tvkernel/tvkernel.h"
#include "bodydata/ki.h"
#include "docutools/bcurve_entities.h"
#include "numera/bcdf.h"
#include "curve_internal.h"

namespace {

using Orvo::WireFrame::Curve;
using Orvo::WireFrame::CurveExtractParms;

// The algorithm word of a definition CURVE_extract_set_definition makes.
constexpr int kSetDefinitionAlgorithmWord = 31;
// Paste failures of an extracted curve: its parent has no copy (reported as 671254),
// the base copy failed (its own code is reported).
constexpr int kPasteParentMissing = 674417;
constexpr int kPasteFailed = 671254;
constexpr int kPasteBaseFailed = 674470;
// Algorithm-word bit of the newer edge handling.
constexpr int kNewerEdgeHandling = 1;
// Feature-version bit from which a feature's extracted edges follow their fins.
constexpr int kFinSenseFeatureVersion = 8;
// Position of the `curve` reference among the definition's parents.
constexpr int kParentReference = 0;

[[noreturn]] void RaiseCannotExtract(tag_t tag) {
    ERROR_exception(__FILE__, __LINE__, CURVE_EXTRACT_ERR_CANNOT_EXTRACT, "Cannot extract curve %u", tag);
}

// The copy a definition made of a parent for its own use and marked as such
// (CURVE_extract_mark_owned): a constraint's copy of its line or curve
// (CONSTRAINT::init_constraint), an angle's copy of a line. The definition reads
// its parent through it, so it is no link to another part that waits until the
// interpart services log it, but a parent like any other, which follows its
// source at every update so that what the definition makes follows too. A copy
// whose source lies in another part stays governed by the interpart services, and
// an extracted curve of the user's, which a definition may be given as it is,
// stays a link.
bool CopyOwnedByDefinition(tag_t curve, const CurveExtractParms& parms) {
    const tag_t source = parms.GetCurve();
    return (parms.GetDirFlags() & CURVE_EXTRACT_OWNED) != 0 && Orvo::Core::RefIsSet(source) &&
           IP_are_objects_in_same_part(source, curve);
}

CurveExtractParms* ExtractParmsOf(tag_t curve) {
    Orvo::SO_parms* parms = SO_is_so(curve) ? SO_ask_parms(curve) : nullptr;
    if (!parms || !Orvo::OM::IsSubClass(parms->GetClassId(), CurveExtractParms::ThisClassId)) return nullptr;
    return static_cast<CurveExtractParms*>(parms);
}

bool IsEdge(tag_t tag) {
    int type = 0, subtype = 0;
    if (!RM_is_entity(tag)) return false;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE;
}

// The host entities of the faces on the two sides of an edge entity, in the order
// of its fins (the first fin's face first, the one whose sense sets the edge's
// direction); false for an edge of fewer than two fins or a face of no entity.
bool EdgeFaces(tag_t edgeEntity, tag_t faces[2]) {
    const int edge = ES_solid_ask_tavrid_tag(edgeEntity);
    int count = 0;
    TK_ENTITY_t* fins = nullptr;
    if (!edge || TK_EDGE_ask_fins(edge, &count, &fins) != TK_ERROR_no_errors || count < 2) {
        if (fins) TK_MEMORY_free(fins);
        return false;
    }
    bool found = true;
    for (int i = 0; i < 2 && found; ++i) {
        TK_ENTITY_t loop = 0, face = 0;
        found = TK_FIN_ask_loop(fins[i], &loop) == TK_ERROR_no_errors &&
                TK_LOOP_ask_face(loop, &face) == TK_ERROR_no_errors && face != 0;
        faces[i] = found ? pxlook(face) : NULL_TAG;
        found = found && faces[i] != NULL_TAG;
    }
    TK_MEMORY_free(fins);
    return found;
}

// An edge parent of a loaded, fully loaded part (through an occurrence, its prototype).
tag_t UsableEdge(tag_t parent) {
    const tag_t edge = parent && OCC_is_entity_occurrence(parent) ? OCC_ask_prototype_of_occ(parent) : parent;
    if (!edge || !TAG_ask_tag_loaded(edge) || !IsEdge(edge)) return NULL_TAG;
    return PART_is_part_fully_loaded(PART_ask_part_of_object(edge)) ? edge : NULL_TAG;
}

// Whether the copied edge has the faces of the original's edge the other way
// round: the copy of the original's first face is not the copy's first face,
// while the copy of its second face is. The copy's edge then runs the other way.
// Asked of copies made with the newer edge handling (algorithm word bit 0) whose
// curves both update now or at the next update.
bool EdgeFacesSwapped(tag_t source, tag_t target, tag_t parent, tag_t copiedParent, const OM_tag_map* map) {
    if (!map || !SO_is_so(source) || !SO_is_so(target)) return false;
    if (SO_ask_update_option(source) == SO_update_after_modeling ||
        SO_ask_update_option(target) == SO_update_after_modeling)
        return false;
    if ((SO_ask_algorithm_version(source) & kNewerEdgeHandling) == 0) return false;
    const tag_t from = UsableEdge(parent), to = UsableEdge(copiedParent);
    tag_t fromFaces[2], toFaces[2];
    if (!from || !to || !EdgeFaces(from, fromFaces) || !EdgeFaces(to, toFaces)) return false;
    const tag_t firstCopied = OM_lookup_in_tag_map(map, fromFaces[0]);
    return ES_solid_is_a_face(firstCopied) && firstCopied != toFaces[0] &&
           OM_lookup_in_tag_map(map, fromFaces[1]) == toFaces[0];
}

// The evaluator extraction copies from `source`: edges and curve entities through
// their evaluators; null when there is none.
CALC_CURVE_struct_s* SourceEvaluator(tag_t source) { return source ? evcrvu_go(source) : nullptr; }

// Whether the edge parent's fin runs against its curve (the copy then runs the
// other way). The fin is the one of the edge's reference (the side of the face
// the edge was picked on); an edge without a reference runs along its curve. A
// parent in a partially loaded part keeps the stored answer; a definition of the
// older edge handling whose feature was made before fins counted answers no.
bool EdgeReversed(tag_t owner, const CurveExtractParms* parms, tag_t parent) {
    const tag_t parentPart = parent ? PART_ask_part_of_object(parent) : NULL_TAG;
    if (parentPart && PART_partially_loaded(parentPart))
        return parms && (parms->GetDirFlags() & CURVE_EXTRACT_EDGE_REVERSED) != 0;
    const bool newer = parms && (SO_ask_algorithm_version(owner) & kNewerEdgeHandling) != 0;
    if (parms && !newer) {
        const tag_t record = FREC_find_child_frec_of_so(owner, 1);
        if (record != NULL_TAG && (FREC_ask_algorithm_version(record) & kFinSenseFeatureVersion) == 0) return false;
    }
    if (!IsEdge(parent)) return false;
    const int edge = es7010_occ(&parent);
    const tag_t reference = edge ? EREF_find_eref_of_edge(edge) : NULL_TAG;
    if (reference == NULL_TAG) return false;
    const int fin = EREF_ask_fin_of_eref(reference);
    int finCurve = 0, finSense = 1;
    if (fin == 0 || KI_ougeef(fin, 0, &finCurve, &finSense, nullptr) != 0) return false;
    const bool reversed = finSense == 0;
    const bool logging = MACH__checking_level > 0 && RDEBUG_ask_flag("SO") == 1;
    if (newer) {
        int edgeCurve = 0, edgeSense = 1;
        KI_ougeef(edge, 0, &edgeCurve, &edgeSense, nullptr);
        if (MACH__checking_level > 0 && edgeCurve != finCurve)
            ERROR_lprintf("WARNING SO[%u] : edge[%d] has curve[%d] but fin[%d] has curve[%d]\n", owner, edge, edgeCurve,
                          fin, finCurve);
        if (logging)
            ERROR_lprintf(
                "SO[%u] : V16 version : reverse[%s] curve_tag[%d] edge_cv_sense[%d] fin_curve_tag[%d] "
                "fin_cv_sense[%d]\n",
                owner, reversed ? "t" : "f", edgeCurve, edgeSense, finCurve, finSense);
    } else if (logging) {
        ERROR_lprintf("SO[%u] : Pre-V16 version : reverse[%s] fin_curve_tag[%d] fin_cv_sense[%d]\n", owner,
                      reversed ? "t" : "f", finCurve, finSense);
    }
    return reversed;
}

// A new curve entity of the work part from the evaluator: lines, arcs, conics and
// B-curves as entities of their kind; a kernel or callback curve (an edge's) as the
// B-curve of its record. False when none can be made.
bool CopyToEntity(CALC_CURVE_struct_s* curve, tag_t* entity) {
    int status = 1;
    *entity = NULL_TAG;
    kcrvev(curve, entity, &status);
    if (status == 0 && *entity) return true;
    const int type = EVC_ask_curve_type(curve);
    if (type != EVC_kernel && type != EVC_callback) return false;
    BCURVE_DATA* record = em0960(curve, 1, &status);
    if (!record) return false;
    EVC_scoped_curve bcurve(ev09p1(record));
    if (!bcurve.curve) {
        ev0952(record);
        return false;
    }
    kcrvev(bcurve.curve, entity, &status);
    return status == 0 && *entity;
}

// Whether the paste or replace command recorded the new parent as picked running
// against the old one.
bool PickedReversed(tag_t oldParent, tag_t newParent) {
    double pick[3];
    int reversed = 0;
    return CMCP_ask_object_pick_point(oldParent, newParent, pick, &reversed) && reversed != 0;
}

// Replaces the owned evaluator by its image under p -> linear p + translation.
void MapEvaluator(CALC_CURVE_struct_s*& curve, const double linear[9], const double translation[3], tag_t parent) {
    CALC_CURVE_struct_s* mapped = evcrvx(curve, linear, translation);
    if (!mapped) RaiseCannotExtract(parent);
    evcrvf(curve);
    curve = mapped;
}

// The point mapping of a 4x4 frame (rows X, Y, Z with the origin in column 3, last
// row (0, 0, 0, w)) as a linear part and a translation, both divided by w.
void AffineOf(const MTX4_s& m, double linear[9], double translation[3]) {
    const double w = m.m[15];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) linear[3 * r + c] = m.m[4 * r + c] / w;
        translation[r] = m.m[4 * r + 3] / w;
    }
}

// A line's stored direction carried to the new line: mapped as a direction (the upper
// 3x3 block of the transform; a translation does not turn a direction) and turned
// over when the copy runs the other way. An occurrence of a line is a line of its
// prototype's type.
void CarryLineDirection(tag_t from, tag_t to, const MTX4_s* frame, bool reversed) {
    const tag_t typed = OCC_ask_prototype_of_occ(from);
    if (RM_ask_entity_type(to) != 3 || RM_ask_entity_type(typed) != 3 || !LINE_has_direction_data(from)) return;
    const Orvo::Math::Vector3 d = LINE_ask_direction(from);
    double v[3] = {d.x, d.y, d.z};
    if (frame) {
        const double* m = frame->m;
        const double x = v[0], y = v[1], z = v[2];
        for (int r = 0; r < 3; ++r) v[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z;
    }
    const double sign = reversed ? -1.0 : 1.0;
    LINE_add_direction_data(to);
    LINE_set_direction_data(to, {sign * v[0], sign * v[1], sign * v[2]});
}

// Whether the definition is one of the drawing library's curve definitions,
// which derive from this class (none when that library registered no such class).
bool IsDrawingDefinition(const CurveExtractParms& parms) {
    const int drawing = OM_lookup_class("Orvo::DROP_parms");
    return drawing > 0 && Orvo::OM::IsSubClass(parms.GetClassId(), drawing);
}

// The spline definition data (the points and conditions a B-curve was made
// through) of a B-curve source, carried to its copy: as it is by curves of the
// versions that keep it, turned round with the copy by those that keep it reversed.
void CarrySplineDefinition(tag_t owner, tag_t source, tag_t made, bool reversed) {
    const tag_t typed = OCC_ask_prototype_of_occ(source);
    if (RM_ask_entity_type(typed) != 9) return;
    if (!(reversed ? SO_is_qv75_version_set(owner) : SO_is_qv3_version_set(owner))) return;
    BCDF_s* data = BC_read_df_data(typed);
    if (!data) return;
    if (reversed) BCDF_reverse_bcdf_data(data);
    BC_store_df_data(made, data);
    BCDF_free_structure(data);
}

}  // namespace

namespace Orvo::WireFrame {

SO_evaluate_status_t CurveExtractParms::evaluate_curve_parms(SO_update_mode_t mode, tag_t owner, tag_t* new_curve) {
    const tag_t parent = GetCurve();
    const tag_t xform = GetXform();
    const bool fromParent = IP_update_using_definition(owner, parent, xform, mode);
    const tag_t source = fromParent ? parent : owner;
    bool flip = (GetDirFlags() & CURVE_EXTRACT_FLIP) != 0;

    CALC_CURVE_struct_s* curve = SourceEvaluator(source);
    if (!curve) RaiseCannotExtract(source);
    EVC_scoped_curve owned(curve);  // follows `curve` through its replacements below
    bool reversed = false;
    if (fromParent) {
        // The newer edge handling keeps the stored reversal in updates after
        // modelling; a drawing's definition of the older handling keeps it always.
        const bool newer = (SO_ask_algorithm_version(owner) & kNewerEdgeHandling) != 0;
        const bool retest = newer ? SO_ask_update_option(owner) != SO_update_after_modeling
                                  : !IsDrawingDefinition(*this);
        if (retest) {
            reversed = EdgeReversed(owner, this, parent);
            SetDirFlags(static_cast<char>(reversed ? (GetDirFlags() | CURVE_EXTRACT_EDGE_REVERSED)
                                                   : (GetDirFlags() & ~CURVE_EXTRACT_EDGE_REVERSED)));
        } else {
            reversed = (GetDirFlags() & CURVE_EXTRACT_EDGE_REVERSED) != 0;
        }
        if (reversed) flip = !flip;
        if (flip) {
            CALC_CURVE_struct_s* turned = nullptr;
            if (ev_rev_dir(owned.curve, &turned) != 0 || !turned) RaiseCannotExtract(parent);
            evcrvf(owned.curve);
            owned.curve = turned;
        }
        // From the parent's part units into the curve's: kernel-to-part factors.
        double parentFactors[2], ownerFactors[2];
        PART_ask_tv_scale_factors(parent, parentFactors);
        PART_ask_tv_scale_factors(owner, ownerFactors);
        const double scale = ownerFactors[0] / parentFactors[0];
        if (scale != 1.0) {
            const double linear[9] = {scale, 0, 0, 0, scale, 0, 0, 0, scale}, none[3] = {0, 0, 0};
            MapEvaluator(owned.curve, linear, none, parent);
        }
    }
    MTX4_s frame{};
    if (xform) {
        frame = fromParent ? XFORM_ask_xform(xform) : XFORM_ask_delta(xform);
        double linear[9], translation[3];
        AffineOf(frame, linear, translation);
        MapEvaluator(owned.curve, linear, translation, source);
    }

    tag_t made = NULL_TAG;
    bool copied = false;
    {
        curves::WorkPartScope inOwnersPart(PART_ask_part_of_object(owner));
        copied = CopyToEntity(owned.curve, &made);
    }
    if (!copied) RaiseCannotExtract(parent);
    CarrySplineDefinition(owner, source, made, fromParent && flip);
    CarryLineDirection(source, made, xform ? &frame : nullptr, fromParent && flip);
    // The curve carries the attributes of the parent it read; the new curve is
    // displayed with them where and as the owner is.
    if (fromParent && mode != SO_update_mode_initial) {
        ES_cache_entity_attributes(parent, owner);
        double location[ES_ATT_DISPLAY_LOCATION_ROOM];
        int systemStatus = 0;
        if (const int count = ES_read_att_display_location(owner, location, &systemStatus))
            ES_add_attribute_display(made, ES_read_att_display_view(owner), count, location, systemStatus);
    }
    *new_curve = made;
    NewCurveCreatedEvent::Notify(owner, made);
    return SO_evaluate_ok;
}

// The curve definitions' annotation guard is not asked: an extracted curve that an
// annotation follows may be pruned too. The copy a definition made for its own
// use is never passed by (see CopyOwnedByDefinition).
bool CurveExtractParms::ask_prune_update(int reason) const {
    const tag_t owner = AskOwnerTag();
    return reason == 1 && !IP_logged_for_change(owner) && !CopyOwnedByDefinition(owner, *this);
}

bool CurveExtractParms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    const bool answer = CurveParms::can_so_update(blocking, pending);
    const tag_t owner = AskOwnerTag();
    if (!SO_is_an_ip_so(owner, false)) return answer;
    return IP_can_ip_so_update(owner, GetXform(), answer);
}

int CurveExtractParms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = GetCurve();
    (*xforms)[0] = GetXform();
    return 1;
}

bool CurveExtractParms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    const bool base = CurveParms::detect_save_as(parents, xforms, count);
    const bool moved = IP_detect_save_as(GetCurve(), GetXform(), count, xforms, parents);
    return base || moved;
}

int CurveExtractParms::replace_parents(const OM_tag_map* map) {
    const tag_t oldParent = GetCurve();
    const tag_t newParent = oldParent && map ? OM_lookup_in_tag_map(map, oldParent) : NULL_TAG;
    const int status = CurveParms::replace_parents(map);
    if (status != 0 || !newParent) return status;
    if (PickedReversed(oldParent, newParent) ||
        (OCC_is_entity_occurrence(newParent) && PickedReversed(oldParent, OCC_ask_prototype_of_occ(newParent))))
        set_flip_direction(!ask_if_flip_direction());
    // A link feature made by this curve takes the user name of its new parent.
    const tag_t record = FREC_find_child_frec_of_so(AskOwnerTag(), 1);
    if (record != NULL_TAG && EXTRACT_ask_has_ip_ref(record)) {
        OM::UserObjectName::Set(TAG_ask_pointer_of_tag(record), "");
        EXTRACT_apply_user_name_if_present(
            1, OCC_is_entity_occurrence(newParent) ? OCC_ask_prototype_of_occ(newParent) : newParent, record);
    }
    return 0;
}

int CurveExtractParms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    // A curve that a route owns is copied by the routing application.
    if (Routing::ModuleRoot* routing = Part::AskRoutingModuleRoot(); routing && routing->CountCopyHandlers(source) != 0)
        return 0;
    // The copy carries no transform of the base copy's; this definition gets its
    // own back however the copy ends.
    struct RestoreXform {
        CurveExtractParms* parms;
        tag_t xform;
        ~RestoreXform() {
            if (parms->GetXform() != xform) parms->SetXform(xform);
        }
    } restore{this, GetXform()};
    // A paste without a copy of the parent cannot copy the curve.
    OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    const tag_t parent = GetCurve();
    const tag_t mapped = map && parent ? OM_lookup_in_tag_map(map, parent) : NULL_TAG;
    if (map && !mapped) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kPasteParentMissing);
        return kPasteFailed;
    }
    // The copy reads the prototype of a parent copied as an occurrence: the map
    // names it while the base copies the definition.
    const tag_t mappedPrototype = mapped && OCC_is_entity_occurrence(mapped) ? OCC_ask_prototype_of_occ(mapped)
                                                                             : mapped;
    struct RestoreMap {
        OM_tag_map* map;
        tag_t parent, mapped;
        ~RestoreMap() {
            if (map && parent && mapped && OM_lookup_in_tag_map(map, parent) != mapped)
                OM_insert_into_tag_map(map, parent, mapped);
        }
    } restoreMap{map, parent, mapped};
    if (mappedPrototype != mapped) OM_insert_into_tag_map(map, parent, mappedPrototype);
    if (restore.xform) SetXform(NULL_TAG);
    int status = CurveParms::copy(source, closure, target);
    if (status != 0) {
        if (map) CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kPasteBaseFailed);
        return status;
    }
    if (mappedPrototype != mapped) OM_insert_into_tag_map(map, parent, mapped);
    SetXform(restore.xform);

    CurveExtractParms* made = ExtractParmsOf(target);
    if (!made) return 0;
    made->SetXform(NULL_TAG);
    // The parent was picked against its copy's direction: the copy runs the other way.
    if (mapped &&
        (PickedReversed(parent, mapped) || (mappedPrototype != mapped && PickedReversed(parent, mappedPrototype))))
        made->set_flip_direction(!ask_if_flip_direction());

    // The copy's transform.
    const tag_t xform = restore.xform;
    tag_t frame = NULL_TAG;
    const int stockClass = OM_lookup_class("ROUTE_stock_xform_parms");
    const SO_parms* xformParms = stockClass > 0 && xform && SO_is_so(xform) ? SO_ask_parms(xform) : nullptr;
    if (xformParms && OM::IsSubClass(xformParms->GetClassId(), stockClass)) {
        // A routing stock frame goes with the curve: its copy in the paste, else a new one.
        frame = map ? OM_lookup_in_tag_map(map, xform) : NULL_TAG;
        if (!frame) status = CMCP_copy_object(closure, xform, &frame);
    } else if (mapped && (!TAG_ask_tag_loaded(mappedPrototype) ||
                          PART_ask_part_of_object(mappedPrototype) != PART_ask_part_of_object(target))) {
        // A parent in another part is read through the paste's copy of the
        // transform, else through a frame made for the copied parent.
        frame = xform ? OM_lookup_in_tag_map(map, xform) : NULL_TAG;
        if (!frame) frame = EXTRACT_UTILS_CreateXformForRiplLinkCopy(source, xform, parent, target, {mapped});
    }
    if (frame) made->SetXform(frame);

    if (EdgeFacesSwapped(source, target, parent, mappedPrototype, map))
        made->set_flip_direction(!ask_if_flip_direction());
    return status;
}

PART_stub_resolve_rule_t CurveExtractParms::ask_stubref_resolve_rule(const OM::AttributeId&, int, tag_t stub) {
    return XFORM_ask_extract_stubref_resolve_rule(GetXform(), stub);
}

OM::Object* CurveExtractParms::GetUserAttributeSource() const {
    const tag_t parent = GetCurve();
    return parent != NULL_TAG ? TAG_ask_pointer_of_tag(parent) : nullptr;
}

bool CurveExtractParms::is_ip_so(bool flag) {
    const tag_t parent = GetCurve();
    if (!Core::RefIsSet(parent)) return false;
    if (!IP_are_objects_in_same_part(parent, AskOwnerTag())) return true;
    return flag && TAG_ask_tag_loaded(parent) && SO_is_so(parent) && SO_is_an_ip_so(parent, flag);
}

bool CurveExtractParms::can_reference_be_reassociated(OM::Object* referrer, int index, bool, tag_t candidate) {
    if (referrer == AskOwner()) return IP_can_be_reassociated(GetXform(), candidate);
    return index == kParentReference && IP_can_be_reassociated(GetXform(), candidate);
}

void CurveExtractParms::allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                     OM::MethodicObject* referent, bool* allow) {
    CurveParms::allow_delete(referrer, attribute, referent, allow);
    if (referrer == this && attribute == xformAttId) *allow = false;
}

void CurveExtractParms::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                     const OM::ReferenceChangeData& change,
                                                     OM::ReferenceResolvedResult*) {
    XFORM_extract_source_resolved(AskOwnerTag(), referrer == this && attribute == curveAttId, change);
}

void CurveExtractParms::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                   OM::MethodicObject* changed, OM::ChangedFlags flags, bool*) {
    XFORM_extract_source_notified(AskOwnerTag(), referrer == this && attribute == curveAttId, changed, flags);
}

void CurveExtractParms::set_flip_direction(bool flip) {
    const char flags = GetDirFlags();
    SetDirFlags(static_cast<char>(flip ? (flags | CURVE_EXTRACT_FLIP) : (flags & ~CURVE_EXTRACT_FLIP)));
}

bool CurveExtractParms::ask_if_flip_direction() const { return (GetDirFlags() & CURVE_EXTRACT_FLIP) != 0; }

void NewCurveCreatedEvent::Notify(tag_t oldCurve, tag_t newCurve) {
    if (!oldCurve || !newCurve || oldCurve == newCurve) return;
    const OM::Object* old = TAG_ask_pointer_of_tag(oldCurve);
    if (!old) return;
    std::vector<OM::Object*> referrers;
    OM_ask_referencing_top_objects(old, OM::Object::ThisClassId, referrers);
    for (OM::Object* referrer : referrers)
        if (auto* listener = dynamic_cast<INewCurveCreatedListener*>(referrer))
            listener->OnNewCurveCreated(oldCurve, newCurve);
}

}  // namespace Orvo::WireFrame

namespace {

void PopulateParms(tag_t curve, SO_update_option_t option, tag_t parent, int type, int subtype, tag_t xform,
                   double tolerance) {
    CurveExtractParms* parms = ExtractParmsOf(curve);
    parms->SetCurve(parent);
    parms->SetType(type);
    parms->SetSubtype(subtype);
    parms->SetXform(xform);
    parms->SetTolerance(tolerance);
    SO_set_interpart(curve, parms->is_ip_so(true));
    SO_update_called_from_create(curve, option);
    ES_cache_entity_attributes(parent, curve);
}

// A missing source (it may stand in a part that is not loaded, and be anything
// with an evaluator), and a frame of another kind, are refused before anything is
// made.
void RequireSource(tag_t parent, tag_t xform) {
    Orvo::Core::RequireInput(Orvo::Core::InputIsSet(parent), parent, CURVE_EXTRACT_ERR_NOT_A_CURVE, "a curve");
    Orvo::Core::RequireOptionalInput(xform, Orvo::Core::InputKind::Xform, CURVE_EXTRACT_ERR_NOT_A_CURVE);
}

tag_t ExtractFromCurve(tag_t part, SO_update_option_t option, tag_t parent, int type, int subtype, tag_t xform,
                       double tolerance);

}  // namespace

tag_t CURVE_create_extract(tag_t part, SO_update_option_t option, tag_t parent, int type, int subtype, tag_t xform,
                           double tolerance) {
    return CURVE_create_extract_with_parent_load_option(part, option, parent, type, subtype, xform, tolerance, true);
}

tag_t CURVE_create_extract_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t parent, int type,
                                                   int subtype, tag_t xform, double tolerance, bool loadParent) {
    RequireSource(parent, xform);
    return Orvo::Core::RunUndoable([&] {
        const tag_t curve = CURVE__create(part, CurveExtractParms::ThisClassId);
        if (!loadParent) SetIpParentCMLoadRequired(ExtractParmsOf(curve), false);
        PopulateParms(curve, option, parent, type, subtype, xform, tolerance);
        return curve;
    });
}

tag_t CURVE_create_extract_from_curve(tag_t part, SO_update_option_t option, tag_t parent, int type, int subtype,
                                      tag_t xform, double tolerance) {
    RequireSource(parent, xform);
    return Orvo::Core::RunUndoable(
        [&] { return ExtractFromCurve(part, option, parent, type, subtype, xform, tolerance); });
}

namespace {

tag_t ExtractFromCurve(tag_t part, SO_update_option_t option, tag_t parent, int type, int subtype, tag_t xform,
                       double tolerance) {
    const int parentType = RM_ask_entity_type(parent);
    if (parentType != 3 && parentType != 5 && parentType != 6 && parentType != 9)
        ERROR_exception(__FILE__, __LINE__, CURVE_EXTRACT_ERR_NOT_A_CURVE, "Tag %u (type %d) is not a curve type",
                        parent, parentType);
    tag_t curve = NULL_TAG;
    {
        EVC_scoped_curve source(evcrvu(parent));
        int status = 1;
        if (source.curve) {
            curves::WorkPartScope inPart(part);
            kcrvev(source.curve, &curve, &status);
        }
        if (status != 0 || !curve) curve = NULL_TAG;
    }
    if (curve) {
        static_cast<Curve*>(TAG_ask_pointer_of_tag(curve))
            ->SetParms(static_cast<Orvo::SO_parms*>(OM_create_object(CurveExtractParms::ThisClassId)));
    } else {
        curve = CURVE__create(part, CurveExtractParms::ThisClassId);
    }
    PopulateParms(curve, option, parent, type, subtype, xform, tolerance);
    return curve;
}

}  // namespace

void CURVE_extract_set_xform(tag_t curve, tag_t xform) {
    CurveExtractParms* parms = ExtractParmsOf(curve);
    if (!parms) return;
    const tag_t former = parms->GetXform();
    const bool dropFormer = Orvo::Core::RefIsSet(former) && RM_is_entity(former) && RM_ask_condemned_state(former);
    parms->SetXform(xform);
    if (dropFormer && former != xform) UPDATE_log_entity_to_delete(former);
}

void CURVE_extract_mark_owned(tag_t curve) {
    if (CurveExtractParms* parms = ExtractParmsOf(curve))
        parms->SetDirFlags(static_cast<char>(parms->GetDirFlags() | CURVE_EXTRACT_OWNED));
}

void CURVE_extract_set_definition(tag_t curve, SO_update_option_t option, tag_t parent, tag_t xform, bool delay) {
    if (!ExtractParmsOf(curve)) {
        auto* parms = static_cast<CurveExtractParms*>(OM_create_object(CurveExtractParms::ThisClassId));
        static_cast<Curve*>(TAG_ask_pointer_of_tag(curve))->SetParms(parms);
        SO_set_algorithm_version(curve, kSetDefinitionAlgorithmWord);
        parms->SetTolerance(srfc1.distance_tolerance);
    }
    ExtractParmsOf(curve)->SetCurve(parent);
    CURVE_extract_set_xform(curve, xform);
    SO_set_interpart(curve, ExtractParmsOf(curve)->is_ip_so(true));
    // The link's change is logged before the update is asked, so that an update run
    // now (within modeling) does not pass the curve by.
    const bool delayed = delay && IP_delay_so_and_its_owner_after_defining_data_change(curve);
    if (!delayed) {
        IP_log_for_change(curve);
        IP_log_definition_set(curve);
    }
    SO_update_called_from_replace(curve, option, delayed);
    // The curve carries the new parent's attributes instead of the old one's.
    ES_remove_cached_attributes(curve);
    ES_cache_entity_attributes(parent, curve);
}

tag_t CURVE_extract_ask_occ_of_parent_curve(tag_t curve) {
    const CurveExtractParms* parms = ExtractParmsOf(curve);
    if (!parms || parms->GetXform() == NULL_TAG) return NULL_TAG;
    return XFORM_ask_occ_in_assembly(parms->GetXform(), parms->GetCurve());
}

void CURVE_extract_replace_parent(tag_t curve, tag_t parent, tag_t* oldParent) {
    *oldParent = NULL_TAG;
    CurveExtractParms* parms = ExtractParmsOf(curve);
    if (!parms) return;
    *oldParent = parms->GetCurve();
    parms->SetCurve(NULL_TAG);
    parms->SetCurve(parent);
}

CALC_CURVE_struct_s* CURVE_extract_curve_data(tag_t curve, tag_t parent, bool* reversed) {
    CALC_CURVE_struct_s* evaluator = SourceEvaluator(parent);
    if (!evaluator) RaiseCannotExtract(parent);
    *reversed = EdgeReversed(curve, ExtractParmsOf(curve), parent);
    return evaluator;
}
