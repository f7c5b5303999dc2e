// Datum-axis definitions: the update of a defined datum axis (the contract it
// shares with axes and datum planes), the axis along an axis object, the axis
// extracted from another datum axis through a link, their creators and copies.
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_xform.h"
#include "core/extract_source.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "core/input_checks.h"
#include "docu/es_attribute_cache.h"
#include "docu/so_parent_load.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DAXIS.h"
#include "frames/daxis.h"
#include "instances/occ.h"
#include "line_update.h"
#include "numera/mtx.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

// The interpart service's number of the extracted datum axis's source reference.
constexpr int kSourceReference = 0;

bool IsDatumAxis(tag_t tag) {
    const tag_t prototype = OCC_ask_prototype_of_occ(tag);
    const OM::Object* object = TAG_ask_pointer_of_tag(prototype);
    return object && OM::IsSubClass(object->GetClassId(), DAXISClassId);
}

constexpr Frames::ExtractSource kDatumAxisSource{&IsDatumAxis, &DAXIS_ask_point, &DAXIS_ask_direction};

// A missing source, or one of another kind (a stub passes: its part is not
// loaded), is refused; so is a frame of another kind.
void CheckSource(tag_t source) { Core::RequireInput(source, Core::InputKind::DatumAxis, DAXIS_ERR_NOT_A_DAXIS); }

void CheckXform(tag_t xform) { Core::RequireOptionalInput(xform, Core::InputKind::Xform, DAXIS_ERR_NOT_A_DAXIS); }

// Both ends carried as homogeneous points through the matrix.
void CarryEnds(const MTX4_s& m, double start[3], double end[3]) {
    MTX4_transform_point(&m, start, start);
    MTX4_transform_point(&m, end, end);
}

}  // namespace

namespace Orvo {

// ---- Update -------------------------------------------------------------------------------

SO_update_status_t DAXIS_parms::update_so(SO_update_mode_t mode) {
    const tag_t owner = AskOwnerTag();
    const Point3 p0 = DAXIS__ask_point(owner);
    const Vector3 d0 = DAXIS__ask_direction(owner);
    Point3 p1 = p0;
    Vector3 d1 = d0;
    const SO_evaluate_status_t status = evaluate_daxis_parms(mode, &p0, &d0, &p1, &d1);
    static constexpr Frames::LineFamily kDatumAxis{"daxis", "EQ_is_equal( VEC3_mag( &new_dir ), 1.0, eq_tol_length )"};
    switch (Frames::JudgeLineUpdate(kDatumAxis, owner, mode, status, p0, d0, p1, d1)) {
    case Frames::LineVerdict::kFailed: return SO_update_failed;
    case Frames::LineVerdict::kUnchanged: return SO_update_unchanged;
    case Frames::LineVerdict::kWrite: break;
    }
    Point3 end{p1.x + d1.x, p1.y + d1.y, p1.z + d1.z};
    DAXIS__set_end_points(owner, p1, end);

    // An extracted axis takes the extent of its source, carried through the link.
    double s[3] = {p1.x, p1.y, p1.z}, e[3] = {end.x, end.y, end.z};
    if (OM::IsSubClass(GetClassId(), DAXIS_extract_parmsClassId)) {
        tag_t source = NULL_TAG, xform = NULL_TAG;
        Frames::AskExtractParents(owner, DAXISClassId, &source, &xform);
        if (source != NULL_TAG) {
            DAXIS__ask_end_points(source, s, e);
            IP_scale_point_if_mixed_units(owner, source, s);
            IP_scale_point_if_mixed_units(owner, source, e);
            if (xform != NULL_TAG) CarryEnds(XFORM_ask_xform(xform), s, e);
        }
    }
    DAXIS__set_end_points(owner, {s[0], s[1], s[2]}, {e[0], e[1], e[2]});
    // The axis's attribute display goes with its ends.
    const double ends[6] = {s[0], s[1], s[2], e[0], e[1], e[2]};
    ES_edit_att_display_location(owner, 6, ends);
    return SO_update_changed;
}

// ---- Along an axis object -------------------------------------------------------------------

SO_evaluate_status_t DAXIS_axis_parms::evaluate_daxis_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                            Point3* newPoint, Vector3* newDirection) {
    return Frames::EvaluateAlongAxis(GetAxis(), newPoint, newDirection);
}

// ---- Extracted from another datum axis ------------------------------------------------------

SO_evaluate_status_t DAXIS_extract_parms::evaluate_daxis_parms(SO_update_mode_t mode, const Point3* p0,
                                                               const Vector3* d0, Point3* p1, Vector3* d1) {
    return Frames::EvaluateExtracted(kDatumAxisSource, AskOwnerTag(), GetDaxis(), GetXform(), mode, false, *p0, *d0, p1,
                                     d1);
}

bool DAXIS_extract_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    const bool saved = DAXIS_parms::detect_save_as(parents, xforms, count);
    const bool moved = Frames::LinkMovedBySaveAs(GetDaxis(), GetXform(), parents, xforms, count);
    return saved || moved;
}

bool DAXIS_extract_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool flag, tag_t candidate) {
    if (referrer == this && IP_can_be_reassociated(kSourceReference, GetXform(), candidate, index)) return true;
    return DAXIS_parms::can_reference_be_reassociated(referrer, index, flag, candidate);
}

OM::Object* DAXIS_extract_parms::GetUserAttributeSource() const { return Frames::LinkUserAttributeSource(GetDaxis()); }

bool DAXIS_extract_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    return Frames::LinkCanUpdate(AskOwnerTag(), GetXform(), DAXIS_parms::can_so_update(blocking, pending));
}

int DAXIS_extract_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return Frames::LinkDefiningData(GetDaxis(), GetXform(), parents, xforms);
}

bool DAXIS_extract_parms::ask_prune_update(int reason) const { return Frames::LinkPrunesUpdate(AskOwnerTag(), reason); }

void DAXIS_extract_parms::set_defining_data(SO_update_option_t option, tag_t source, tag_t xform, bool delay) {
    const tag_t replaced = GetXform();
    SetDaxis(source);
    SetXform(xform);
    Frames::LinkDefiningDataSet(AskOwnerTag(), replaced, xform, option, delay);
    Frames::LinkCarrySourceAttributes(AskOwnerTag(), source, true, "DAXIS_extract_parms::set_defining_data");
}

PART_stub_resolve_rule_t DAXIS_extract_parms::ask_stubref_resolve_rule(const OM::AttributeId&, int, tag_t stub) {
    return XFORM_ask_extract_stubref_resolve_rule(GetXform(), stub);
}

void DAXIS_extract_parms::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                       const OM::ReferenceChangeData& change,
                                                       OM::ReferenceResolvedResult*) {
    Frames::LinkSourceResolved(AskOwnerTag(), referrer == this && attribute == daxisAttId, change);
}

void DAXIS_extract_parms::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                     OM::MethodicObject* changed, OM::ChangedFlags flags, bool*) {
    XFORM_extract_source_notified(AskOwnerTag(), referrer == this && attribute == daxisAttId, changed, flags);
}

// The copy keeps the source when the paste did not copy it; with a copied
// source it reads that copy, through the copy of the link's transform (none when
// the paste did not copy the transform).
int DAXIS_extract_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    const tag_t sourceAxis = GetDaxis();
    const tag_t xform = GetXform();
    if (map && OM_lookup_in_tag_map(map, sourceAxis) == NULL_TAG) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, DAXIS_PASTE_SOURCE_NOT_COPIED);
        return DAXIS_ERR_SOURCE_NOT_COPIED;
    }
    int result = 0;
    {
        Frames::ExtractCopyGuard guard(
            map, sourceAxis, [this](tag_t t) { SetXform(t); }, xform);
        result = DAXIS_parms::copy(source, closure, target);
    }
    if (result != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, DAXIS_PASTE_BASE_COPY_FAILED);
        return result;
    }
    auto* made = static_cast<DAXIS_extract_parms*>(SO_ask_parms(target));
    const tag_t copiedXform = map && xform != NULL_TAG ? OM_lookup_in_tag_map(map, xform) : NULL_TAG;
    made->SetXform(copiedXform);
    // A copied source loaded in the copy's part is read there; otherwise, when the
    // paste did not copy the link's transform, the copy gets one that carries the
    // copied source into its part (none without a copy of the source). A copy that
    // is an occurrence is read through its prototype, which lies in the
    // occurrence's own part: it needs that transform too.
    const tag_t copiedSource = map ? OM_lookup_in_tag_map(map, sourceAxis) : NULL_TAG;
    if (copiedSource != NULL_TAG && TAG_ask_tag_loaded(copiedSource) && !OCC_is_occurrence(copiedSource) &&
        PART_ask_part_of_object(copiedSource) == PART_ask_part_of_object(target))
        return 0;
    if (copiedXform == NULL_TAG && copiedSource != NULL_TAG)
        made->SetXform(EXTRACT_UTILS_CreateXformForRiplLinkCopy(source, xform, sourceAxis, target, {copiedSource}));
    return 0;
}

}  // namespace Orvo

// ---- Creators -----------------------------------------------------------------------------

tag_t DAXIS_create_axis(tag_t part, SO_update_option_t option, tag_t axis) {
    Core::RequireInput(axis, Core::InputKind::Axis, DAXIS_ERR_NOT_A_DAXIS);
    return Core::RunUndoable([&] {
        const tag_t daxis = DAXIS__create(part, DAXIS_axis_parmsClassId);
        static_cast<DAXIS_axis_parms*>(SO_ask_parms(daxis))->SetAxis(axis);
        SO_update_called_from_create(daxis, option);
        return daxis;
    });
}

tag_t DAXIS_create_extract_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t source, tag_t xform,
                                                   bool loadParent) {
    CheckSource(source);
    CheckXform(xform);
    return Core::RunUndoable([&] {
        const tag_t daxis = DAXIS__create(part, DAXIS_extract_parmsClassId);
        auto* parms = static_cast<DAXIS_extract_parms*>(SO_ask_parms(daxis));
        if (!loadParent) SetIpParentCMLoadRequired(parms, false);
        parms->SetDaxis(source);
        parms->SetXform(xform);
        SO_update_called_from_create(daxis, option);
        Frames::LinkCarrySourceAttributes(daxis, source, false, "DAXIS_create_extract_with_parent_load_option");
        return daxis;
    });
}

tag_t DAXIS_create_extract(tag_t part, SO_update_option_t option, tag_t source, tag_t xform) {
    return DAXIS_create_extract_with_parent_load_option(part, option, source, xform, true);
}

void DAXIS_extract_set_definition(tag_t daxis, SO_update_option_t option, tag_t source, tag_t xform, bool delay) {
    if (!IsDatumAxis(daxis))
        ERROR_raise(__FILE__, __LINE__, DAXIS_ERR_NOT_A_DAXIS, "%s %u is not of class DAXIS_c",
                    OM_ask_debug_object_name_of_tag(daxis), daxis);
    SO_parms* current = SO_is_so(daxis) ? SO_ask_parms(daxis) : nullptr;
    if (current && !OM::IsSubClass(current->GetClassId(), DAXIS_extract_parmsClassId))
        ERROR_raise(__FILE__, __LINE__, DAXIS_ERR_NOT_A_DAXIS, "Datum axis %u is not extracted", daxis);
    CheckSource(source);
    CheckXform(xform);
    Core::RunUndoable([&] {
        if (!current) {
            current = static_cast<SO_parms*>(OM_create_object(DAXIS_extract_parmsClassId));
            OM::TagToPointer<DAXIS>(daxis)->SetParms(current);
        }
        static_cast<DAXIS_extract_parms*>(current)->set_defining_data(option, source, xform, delay);
        return 0;
    });
}
