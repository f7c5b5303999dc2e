// Datum-plane definitions: the update of a defined datum plane (the contract it
// shares with axes and datum axes), the plane through an axis object normal to
// it, the plane extracted from another datum plane through a link, their
// creators and copies.
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_plane.h"
#include "core/es_xform.h"
#include "core/extract_source.h"
#include "core/interpart.h"
#include "core/interpart_links.h"
#include "core/undoable.h"
#include "core/input_checks.h"
#include "docu/es_attribute_cache.h"
#include "docu/so_parent_load.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DPLANE.h"
#include "frames/dplane.h"
#include "frames/dplane_constraint.h"
#include "instances/occ.h"
#include "line_update.h"
#include "solved_axes.h"
#include "numera/mtx.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/extract_utils.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

// The interpart service's number of the extracted datum plane's source reference.
constexpr int kSourceReference = 0;

bool IsDatumPlane(tag_t tag) {
    const tag_t prototype = OCC_ask_prototype_of_occ(tag);
    const OM::Object* object = TAG_ask_pointer_of_tag(prototype);
    return object && OM::IsSubClass(object->GetClassId(), DPLANEClassId);
}

constexpr Frames::ExtractSource kDatumPlaneSource{&IsDatumPlane, &DPLANE_ask_point, &DPLANE_ask_direction};

// A missing source, or one of another kind (a stub passes: its part is not
// loaded), is refused; so is a frame of another kind.
void CheckSource(tag_t source) {
    Core::RequireInput(Core::InputIsEntityOfType(source, DPLANE_TYPE), source, DPLANE_ERR_NOT_A_DPLANE, "DPLANE_c");
}

void CheckXform(tag_t xform) { Core::RequireOptionalInput(xform, Core::InputKind::Xform, DPLANE_ERR_NOT_A_DPLANE); }

// Whether the plane is claimed by its one link feature: exactly one feature
// record holds it among its outputs, that record is an interpart link and its
// parameters name the plane as the link's body.
bool ClaimedByItsLinkFeature(tag_t plane) {
    OM::Object** records = nullptr;
    const int count = OM_ask_referencing_objects(TAG_ask_pointer_of_tag(plane), &FEATURE_RECORD::outputsAttId,
                                                 &records);
    const tag_t record = count == 1 ? OM_ask_object_tag(records[0]) : NULL_TAG;
    SM_free(records);
    return IP_link_feature_holds(record, plane);
}

void CarryCorners(const MTX4_s& m, double corners[4][3]) {
    for (int i = 0; i < 4; ++i) MTX4_transform_point(&m, corners[i], corners[i]);
}

}  // namespace

namespace Orvo {

// ---- Update -------------------------------------------------------------------------------

SO_update_status_t DPLANE_parms::update_so(SO_update_mode_t mode) {
    const tag_t owner = AskOwnerTag();
    // The point and unit normal in one read of the record.
    double stored[6];
    ES_ask_plane_data(owner, stored);
    const Point3 p0{stored[0], stored[1], stored[2]};
    const Vector3 n0{stored[3], stored[4], stored[5]};
    Point3 p1 = p0;
    Vector3 n1 = n0;
    const SO_evaluate_status_t status = evaluate_dplane_parms(mode, &p0, &n0, &p1, &n1);
    static constexpr Frames::LineFamily kDatumPlane{"dplane",
                                                    "EQ_is_equal( VEC3_mag( &new_direction ), 1.0, eq_tol_length )"};
    const Frames::LineVerdict verdict = Frames::JudgeLineUpdate(kDatumPlane, owner, mode, status, p0, n0, p1, n1);
    if (verdict == Frames::LineVerdict::kFailed) return SO_update_failed;
    // A late update leaves a plane that its own link feature claims to that
    // feature: reported unchanged even when its source moved.
    if (mode == SO_update_mode_late && ClaimedByItsLinkFeature(owner)) return SO_update_unchanged;
    if (verdict == Frames::LineVerdict::kUnchanged) return SO_update_unchanged;
    // The frame of the new normal, which a constraint plane's solver has built
    // (with MTX3_init_z, as here).
    MTX3_s matrix;
    if (!Frames::TakeSolvedAxes(n1, &matrix)) MTX3_init_z(n1.data(), &matrix);

    // An extracted plane takes the corners of its source carried through the
    // link, or, without its source among the parents, its own corners moved by the
    // link's change; a constraint-defined plane the square sized from the view
    // about its new point; any other plane keeps the corners its feature last set.
    // Point, normal and corners are then written at once.
    double corners[4][3];
    const int classId = GetClassId();
    if (OM::IsSubClass(classId, DPLANE_CONSTRAINT_parmsClassId)) {
        DPLANE_CONSTRAINT_parms_get_end_points_from_origin_and_matrix(p1.data(), &matrix, corners);
    } else {
        DPLANE_ask_end_points(owner, corners);
        if (OM::IsSubClass(classId, DPLANE_extract_parmsClassId)) {
            tag_t source = NULL_TAG, xform = NULL_TAG;
            Frames::AskExtractParents(owner, DPLANEClassId, &source, &xform);
            if (source != NULL_TAG) {
                DPLANE_ask_end_points(source, corners);
                for (auto& corner : corners) IP_scale_point_if_mixed_units(owner, source, corner);
                if (xform != NULL_TAG) CarryCorners(XFORM_ask_xform(xform), corners);
            } else if (const tag_t own = static_cast<DPLANE_extract_parms*>(this)->GetXform()) {
                CarryCorners(XFORM_ask_delta(own), corners);
            }
        }
    }
    DPLANE__set_point_normal_and_end_points(owner, p1, n1, corners);
    DPLANE__set_frame_of_normal(owner, matrix);
    // The plane's attribute display goes with its corners.
    ES_edit_att_display_location(owner, 12, corners[0]);
    return SO_update_changed;
}

// ---- Through an axis object -----------------------------------------------------------------

SO_evaluate_status_t DPLANE_axis_parms::evaluate_dplane_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                              Point3* newPoint, Vector3* newNormal) {
    return Frames::EvaluateAlongAxis(GetAxis(), newPoint, newNormal);
}

// ---- Extracted from another datum plane -----------------------------------------------------

SO_evaluate_status_t DPLANE_extract_parms::evaluate_dplane_parms(SO_update_mode_t mode, const Point3* p0,
                                                                 const Vector3* n0, Point3* p1, Vector3* n1) {
    // The flip-normal option reverses the source's normal before the link carries it.
    const tag_t owner = AskOwnerTag();
    return Frames::EvaluateExtracted(kDatumPlaneSource, owner, GetDplane(), GetXform(), mode,
                                     DPLANE_ask_flip_normal_option(owner), *p0, *n0, p1, n1);
}

// The plane is linked afresh to the replacement of its source: a new link
// transform to it, the replaced one logged for deletion when it was made for
// this link alone (another object may still use it).
int DPLANE_extract_parms::replace_parents(const OM_tag_map* map) {
    const tag_t source = GetDplane();
    const tag_t replacement = map && Core::RefIsSet(source) ? map->Lookup(source) : NULL_TAG;
    if (replacement == NULL_TAG) return 0;
    tag_t linked = NULL_TAG;
    const tag_t xform = EXTRACT_UTILS_UI_EXTRACT_create_xform(replacement, SO_update_after_parent_body, &linked, false,
                                                              0);
    const tag_t replaced = GetXform();
    SetDplane(linked);
    SetXform(xform);
    Frames::LinkDefiningDataSet(AskOwnerTag(), replaced, xform,
                                xform != NULL_TAG ? SO_update_after_parent_body : SO_update_within_modeling, false);
    return 0;
}

// A condemned plane that a mirror feature refers to updates at once.
int DPLANE_extract_parms::is_delayable() {
    const tag_t owner = AskOwnerTag();
    if (owner != NULL_TAG && RM_ask_condemned_state(owner)) {
        OM::Object** records = nullptr;
        const int count = OM_ask_referencing_objects(TAG_ask_pointer_of_tag(owner), nullptr, &records);
        bool mirrored = false;
        for (int i = 0; i < count && !mirrored; ++i)
            mirrored = records[i] && OM::IsSubClass(records[i]->GetClassId(), FEATURE_RECORDClassId) &&
                       MIRROR_is_mirror_frec(OM_ask_object_tag(records[i]));
        SM_free(records);
        if (mirrored) return 0;
    }
    return SO_parms::is_delayable();
}

bool DPLANE_extract_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    const bool saved = DPLANE_parms::detect_save_as(parents, xforms, count);
    const bool moved = Frames::LinkMovedBySaveAs(GetDplane(), GetXform(), parents, xforms, count);
    return saved || moved;
}

bool DPLANE_extract_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool flag, tag_t candidate) {
    if (referrer == this && IP_can_be_reassociated(kSourceReference, GetXform(), candidate, index)) return true;
    return DPLANE_parms::can_reference_be_reassociated(referrer, index, flag, candidate);
}

OM::Object* DPLANE_extract_parms::GetUserAttributeSource() const {
    return Frames::LinkUserAttributeSource(GetDplane());
}

bool DPLANE_extract_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    return Frames::LinkCanUpdate(AskOwnerTag(), GetXform(), DPLANE_parms::can_so_update(blocking, pending));
}

int DPLANE_extract_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return Frames::LinkDefiningData(GetDplane(), GetXform(), parents, xforms);
}

bool DPLANE_extract_parms::ask_prune_update(int reason) const {
    return Frames::LinkPrunesUpdate(AskOwnerTag(), reason);
}

void DPLANE_extract_parms::set_defining_data(SO_update_option_t option, tag_t source, tag_t xform, bool delay) {
    const tag_t replaced = GetXform();
    SetDplane(source);
    SetXform(xform);
    Frames::LinkDefiningDataSet(AskOwnerTag(), replaced, xform, option, delay);
    Frames::LinkCarrySourceAttributes(AskOwnerTag(), source, true, "DPLANE_extract_parms::set_defining_data");
}

PART_stub_resolve_rule_t DPLANE_extract_parms::ask_stubref_resolve_rule(const OM::AttributeId&, int, tag_t stub) {
    return XFORM_ask_extract_stubref_resolve_rule(GetXform(), stub);
}

void DPLANE_extract_parms::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                        const OM::ReferenceChangeData& change,
                                                        OM::ReferenceResolvedResult*) {
    Frames::LinkSourceResolved(AskOwnerTag(), referrer == this && attribute == dplaneAttId, change);
}

void DPLANE_extract_parms::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                      OM::MethodicObject* changed, OM::ChangedFlags flags, bool*) {
    XFORM_extract_source_notified(AskOwnerTag(), referrer == this && attribute == dplaneAttId, changed, flags);
}

// The copy reads the copy of its source when the paste made one (through the
// copy of the link's transform); a link that would have to be made again to a
// source that was not copied fails the paste; otherwise it keeps its source and
// its transform.
int DPLANE_extract_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    const tag_t sourcePlane = GetDplane();
    const tag_t xform = GetXform();
    int result = 0;
    {
        Frames::ExtractCopyGuard guard(
            map, sourcePlane, [this](tag_t t) { SetXform(t); }, xform);
        result = DPLANE_parms::copy(source, closure, target);
    }
    if (result != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, DPLANE_PASTE_BASE_COPY_FAILED);
        return result;
    }
    // The base copy has succeeded, so the closure has its copy map.
    auto* made = static_cast<DPLANE_extract_parms*>(SO_ask_parms(target));
    const tag_t copiedSource = Core::RefIsSet(sourcePlane) ? OM_lookup_in_tag_map(map, sourcePlane) : NULL_TAG;
    const tag_t prototype = OCC_ask_prototype_of_occ(copiedSource);
    // The copy of the link's transform; without one, a transform that carries the
    // copied source into the copy's part (none without a copy of the source).
    tag_t copiedXform = xform != NULL_TAG ? OM_lookup_in_tag_map(map, xform) : NULL_TAG;
    if (copiedXform == NULL_TAG && copiedSource != NULL_TAG)
        copiedXform = EXTRACT_UTILS_CreateXformForRiplLinkCopy(source, xform, sourcePlane, target, {copiedSource});
    made->SetXform(copiedXform);
    const bool otherParts = Core::RefIsSet(sourcePlane) &&
                            RM_ask_rm_part_of_entity(source) != RM_ask_rm_part_of_entity(target);
    if ((prototype != NULL_TAG && prototype != sourcePlane) || otherParts) {
        if (prototype != NULL_TAG) return 0;
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, DPLANE_PASTE_LINK_NOT_MADE);
        return DPLANE_ERR_SOURCE_NOT_COPIED;
    }
    made->SetDplane(sourcePlane);
    if (made->GetXform() == NULL_TAG) made->SetXform(xform);
    return 0;
}

}  // namespace Orvo

// ---- Creators -----------------------------------------------------------------------------

tag_t DPLANE_create_extract_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t source, tag_t xform,
                                                    bool loadParent) {
    CheckSource(source);
    CheckXform(xform);
    return Core::RunUndoable([&] {
        const tag_t dplane = DPLANE__create(part, DPLANE_extract_parmsClassId);
        auto* parms = static_cast<DPLANE_extract_parms*>(SO_ask_parms(dplane));
        if (!loadParent) SetIpParentCMLoadRequired(parms, false);
        parms->SetDplane(source);
        parms->SetXform(xform);
        SO_update_called_from_create(dplane, option);
        Frames::LinkCarrySourceAttributes(dplane, source, false, "DPLANE_create_extract_with_parent_load_option");
        return dplane;
    });
}

tag_t DPLANE_create_extract(tag_t part, SO_update_option_t option, tag_t source, tag_t xform) {
    return DPLANE_create_extract_with_parent_load_option(part, option, source, xform, true);
}

void DPLANE_extract_set_definition(tag_t dplane, SO_update_option_t option, tag_t source, tag_t xform, bool delay) {
    if (!IsDatumPlane(dplane))
        ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_NOT_A_DPLANE, "%s %u is not of class DPLANE_c",
                    OM_ask_debug_object_name_of_tag(dplane), dplane);
    SO_parms* current = SO_is_so(dplane) ? SO_ask_parms(dplane) : nullptr;
    if (current && !OM::IsSubClass(current->GetClassId(), DPLANE_extract_parmsClassId))
        ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_NOT_A_DPLANE, "Datum plane %u is not extracted", dplane);
    CheckSource(source);
    CheckXform(xform);
    Core::RunUndoable([&] {
        if (!current) {
            current = static_cast<SO_parms*>(OM_create_object(DPLANE_extract_parmsClassId));
            OM::TagToPointer<DPLANE>(dplane)->SetParms(current);
        }
        static_cast<DPLANE_extract_parms*>(current)->set_defining_data(option, source, xform, delay);
        return 0;
    });
}
