// What the direction definitions share beyond their update: how each kind of
// definition reverses its direction and tells whether it is reversed, the copy,
// parent replacement and navigator entries of the definitions with one parent
// and a flip, the director role of directions and axes, and the extracted
// direction with the reversal built on it.
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/caegeom_utility.h"
#include "core/interpart.h"
#include "core/input_checks.h"
#include "core/undoable.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/AXIS.h"
#include "frames/DIRR.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"

using namespace Orvo;

namespace {

bool Is(const OM::Object* object, int classId) { return OM::IsSubClass(object->GetClassId(), classId); }

[[noreturn]] void NotImplemented(tag_t dirr) {
    ERROR_internal(__FILE__, __LINE__, "Class %s of DIRR is not implemented yet! tag %u\n",
                   OM_ask_class_name(TAG_ask_pointer_of_tag(dirr)->GetClassId()), dirr);
}

// Whether the paste or parent replacement recorded that `replacement` runs
// against `original`.
bool RunsReversed(tag_t original, tag_t replacement) {
    double pick[3];
    int reversed = 0;
    return original != NULL_TAG && replacement != NULL_TAG &&
           CMCP_ask_object_pick_point(original, replacement, pick, &reversed) && reversed != 0;
}

// The codes a copy of a single-parent definition registers and answers.
struct CopyCodes {
    int baseFailed;        // registered when the base copy fails
    int baseFailedAnswer;  // answered then; 0: the base's own code
    int parentNotCopied;   // registered and answered when the parent has no copy
    bool nullParentFails;  // a missing parent fails like a failed base copy
};

// The copy of a definition with one parent and a flip: the base copy, then the
// parent must have a copy in the paste; when the paste recorded that the copy of
// the parent runs against the parent, the copy's flip is the source's reversed.
template <class Parms>
int CopySingleParent(Parms& source, tag_t parent, tag_t sourceDirr, CMCP_closure* closure, tag_t target,
                     const CopyCodes& codes) {
    const int base = source.SO_parms::copy(sourceDirr, closure, target);
    if (base != 0 || (codes.nullParentFails && parent == NULL_TAG)) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, sourceDirr, target, codes.baseFailed);
        return codes.baseFailedAnswer ? codes.baseFailedAnswer : base;
    }
    const OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    const tag_t parentCopy = map && parent ? OM_lookup_in_tag_map(map, parent) : NULL_TAG;
    if (parentCopy == NULL_TAG) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, sourceDirr, target, codes.parentNotCopied);
        return codes.parentNotCopied;
    }
    if (SO_is_so(target) && RunsReversed(parent, parentCopy))
        static_cast<Parms*>(SO_ask_parms(target))->SetFlip(!source.GetFlip());
    return 0;
}

// Parent replacement of a definition with one parent and a flip: the base
// replaces the parent; a replacement recorded as running against the old parent
// reverses the flip.
template <class Parms>
int ReplaceSingleParent(Parms& parms, tag_t parent, const OM_tag_map* map) {
    const tag_t replacement = map && parent ? OM_lookup_in_tag_map(map, parent) : NULL_TAG;
    if (const int code = parms.SO_parms::replace_parents(map)) return code;
    if (RunsReversed(parent, replacement)) parms.SetFlip(!parms.GetFlip());
    return 0;
}

// The navigator entry of a definition's parent.
void AddParentToFolder(OM::Object* folder, tag_t parent) {
    OM::Object* object = parent ? TAG_ask_pointer_of_tag(parent) : nullptr;
    if (!object) return;
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, object, OM::MethodicObjectClassId);
    DOCUNAV_add_objects_to_folder(folder, nullptr, 1, &object);
}

// Copy codes of the single-parent definitions.
constexpr CopyCodes kConicCopy{674473, 0, 674419, false};
constexpr CopyCodes kSurfaceCopy{674474, 674474, 674424, true};
constexpr CopyCodes kLineCopy{674416, 0, 674416, false};
constexpr CopyCodes kPlaneCopy{674478, 0, 674413, false};
constexpr CopyCodes kOnCurveCopy{674476, 0, 674413, false};
constexpr CopyCodes kOnSurfCopy{674477, 0, 674413, false};

// The reversal transform of DIRR_reverse_dirr: the absolute frame scaled by -1,
// which takes a point p to -p and a vector d to -d.
constexpr double kReverseScale = -1.0;

// The number by which the interpart services name the parent-direction reference
// of an extracted direction when they are asked whether it may be reassociated.
constexpr int kParentDirectionReference = 56;

}  // namespace

namespace Orvo {

// ---- Flip and flipped state by kind of definition ---------------------------------------

bool DIRR_parms::FlipDirection(tag_t dirr) {
    if (Is(this, DIRR_two_dirs_parmsClassId)) return false;
    if (Is(this, DIRR_extract_parmsClassId)) {
        // An extracted direction has no flip of its own: the parent in the same
        // part is reversed (with every other dependant of it), then this one
        // follows.
        const tag_t parent = static_cast<DIRR_extract_parms*>(this)->ask_direction();
        if (parent == NULL_TAG || PART_ask_part_of_object(parent) != PART_ask_part_of_object(dirr)) return false;
        const bool flipped = DIRR_flip_direction(parent);
        if (flipped) SO_update_called_from_create(dirr, SO_ask_update_option(dirr));
        return flipped;
    }
    if (Is(this, DIRR_axis_of_conic_parmsClassId)) {
        auto* parms = static_cast<DIRR_axis_of_conic_parms*>(this);
        parms->SetFlip(!parms->GetFlip());
    } else if (Is(this, DIRR_on_curve_parmsClassId)) {
        auto* parms = static_cast<DIRR_on_curve_parms*>(this);
        parms->SetFlip(!parms->GetFlip());
    } else if (Is(this, DIRR_axis_of_surface_parmsClassId)) {
        auto* parms = static_cast<DIRR_axis_of_surface_parms*>(this);
        parms->SetFlip(!parms->GetFlip());
    } else if (Is(this, DIRR_line_parmsClassId)) {
        auto* parms = static_cast<DIRR_line_parms*>(this);
        parms->SetFlip(!parms->GetFlip());
    } else if (Is(this, DIRR_plane_parmsClassId)) {
        auto* parms = static_cast<DIRR_plane_parms*>(this);
        parms->SetFlip(!parms->GetFlip());
    } else if (Is(this, DIRR_on_surf_parmsClassId)) {
        auto* parms = static_cast<DIRR_on_surf_parms*>(this);
        parms->SetFlip(!parms->GetFlip());
    } else if (Is(this, DIRR_two_points_parmsClassId)) {
        auto* parms = static_cast<DIRR_two_points_parms*>(this);
        const tag_t start = parms->GetStartPoint();
        parms->SetStartPoint(parms->GetEndPoint());
        parms->SetEndPoint(start);
    } else if (Is(this, DirrExpVectorParmsClassId)) {
        auto* parms = static_cast<DirrExpVectorParms*>(this);
        parms->SetFlip(!parms->GetFlip());
    } else if (Is(this, DIRR_one_dir_parmsClassId) || Is(this, DIRR_two_loc_parmsClassId)) {
        // The analysis application reverses its own directions. Its answer (0 when
        // no callback is registered) is not asked: the flip counts as done.
        CAEGEOM_UTILITY_flip_direction(dirr);
    } else {
        NotImplemented(dirr);
    }
    SO_update_called_from_create(dirr, SO_ask_update_option(dirr));
    return true;
}

bool DIRR_parms::IsFlipped(tag_t dirr) {
    // The two-point and extracted directions reverse by other means and do not
    // record it: they answer false even after a flip.
    if (Is(this, DIRR_two_points_parmsClassId) || Is(this, DIRR_extract_parmsClassId) ||
        Is(this, DIRR_two_dirs_parmsClassId))
        return false;
    if (Is(this, DIRR_axis_of_conic_parmsClassId)) return static_cast<DIRR_axis_of_conic_parms*>(this)->GetFlip();
    if (Is(this, DIRR_on_curve_parmsClassId)) return static_cast<DIRR_on_curve_parms*>(this)->GetFlip();
    if (Is(this, DIRR_axis_of_surface_parmsClassId)) return static_cast<DIRR_axis_of_surface_parms*>(this)->GetFlip();
    if (Is(this, DIRR_line_parmsClassId)) return static_cast<DIRR_line_parms*>(this)->GetFlip();
    if (Is(this, DIRR_plane_parmsClassId)) return static_cast<DIRR_plane_parms*>(this)->GetFlip();
    if (Is(this, DIRR_on_surf_parmsClassId)) return static_cast<DIRR_on_surf_parms*>(this)->GetFlip();
    if (Is(this, DirrExpVectorParmsClassId)) return static_cast<DirrExpVectorParms*>(this)->GetFlip();
    if (Is(this, DIRR_one_dir_parmsClassId) || Is(this, DIRR_two_loc_parmsClassId))
        return CAEGEOM_UTILITY_is_direction_flipped(dirr);
    NotImplemented(dirr);
}

// ---- Copy, parent replacement and navigator of the single-parent definitions -------------

int DIRR_axis_of_conic_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    return CopySingleParent(*this, GetConic(), source, closure, target, kConicCopy);
}
int DIRR_axis_of_surface_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    return CopySingleParent(*this, GetFace(), source, closure, target, kSurfaceCopy);
}
int DIRR_line_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    return CopySingleParent(*this, GetLine(), source, closure, target, kLineCopy);
}
int DIRR_plane_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    return CopySingleParent(*this, GetPlane(), source, closure, target, kPlaneCopy);
}
int DIRR_on_curve_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    return CopySingleParent(*this, GetCurve(), source, closure, target, kOnCurveCopy);
}
int DIRR_on_surf_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    return CopySingleParent(*this, GetFace(), source, closure, target, kOnSurfCopy);
}

int DIRR_axis_of_conic_parms::replace_parents(const OM_tag_map* map) {
    return ReplaceSingleParent(*this, GetConic(), map);
}
int DIRR_axis_of_surface_parms::replace_parents(const OM_tag_map* map) {
    return ReplaceSingleParent(*this, GetFace(), map);
}
int DIRR_line_parms::replace_parents(const OM_tag_map* map) { return ReplaceSingleParent(*this, GetLine(), map); }
int DIRR_plane_parms::replace_parents(const OM_tag_map* map) { return ReplaceSingleParent(*this, GetPlane(), map); }
int DIRR_on_surf_parms::replace_parents(const OM_tag_map* map) { return ReplaceSingleParent(*this, GetFace(), map); }

void DIRR_axis_of_conic_parms::implement_get_navigator_substructure(OM::Object* folder) {
    AddParentToFolder(folder, GetConic());
}
void DIRR_axis_of_surface_parms::implement_get_navigator_substructure(OM::Object* folder) {
    AddParentToFolder(folder, GetFace());
}
void DIRR_line_parms::implement_get_navigator_substructure(OM::Object* folder) { AddParentToFolder(folder, GetLine()); }
void DIRR_plane_parms::implement_get_navigator_substructure(OM::Object* folder) {
    AddParentToFolder(folder, GetPlane());
}
void DIRR_on_curve_parms::implement_get_navigator_substructure(OM::Object* folder) {
    AddParentToFolder(folder, GetCurve());
}

// ---- Director -----------------------------------------------------------------------------

void DIRR_director::init_dirr_director(tag_t dirr, OM::Object* owner) {
    InitObject(owner);
    SetDirr(dirr);
}

void DIRR_director::ask_direction(Math::Point3* point, Math::Vector3* direction) {
    const tag_t dirr = GetDirr();
    const OM::Object* object = dirr ? TAG_ask_pointer_of_tag(dirr) : nullptr;
    if (!object) return;
    if (Is(object, DIRRClassId)) {
        *point = DIRR_ask_point(dirr);
        *direction = DIRR_ask_direction(dirr);
    } else if (Is(object, AXISClassId)) {
        *point = AXIS_ask_point(dirr);
        *direction = AXIS_ask_direction(dirr);
    }
}

tag_t DIRR_director::ask_director() const { return GetDirr(); }

void DIRR_director::set_director(tag_t director) { SetDirr(director); }

bool DIRR_director::ask_pending_status() const { return false; }

void DIRR_director::set_pending_status(bool) {}

// ---- Extracted direction ------------------------------------------------------------------

tag_t DIRR_extract_parms::ask_direction() { return GetDir(); }

SO_evaluate_status_t DIRR_extract_parms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3*,
                                                             const Math::Vector3*, Math::Point3* newPoint,
                                                             Math::Vector3* newVector) {
    // The parent is read with the raw queries: it is checked here first, so that
    // a missing, deleted or unloaded parent fails the update instead of being read.
    const tag_t parent = GetDir();
    const OM::Object* object = parent && TAG_ask_tag_loaded(parent) ? TAG_ask_pointer_of_tag(parent) : nullptr;
    if (!object || !Is(object, DIRRClassId))
        return RDEBUG_REFUSE(SO_evaluate_failed, "DIRR_extract_parms::evaluate_dirr_parms",
                             "parent %u is no loaded direction", parent);
    const Math::Point3 p = DIRR__ask_point(parent);
    const Math::Vector3 d = DIRR__ask_direction(parent);
    const tag_t xform = GetXform();
    if (xform == NULL_TAG) {
        *newPoint = p;
        *newVector = d;
        return SO_evaluate_ok;
    }
    const MTX4_s m = XFORM_ask_xform(xform);
    *newPoint = XFORM_carry_extract_anchor(m, p, SO_is_qv6_version_set(AskOwnerTag()));
    Math::Vector3 v;
    MTX4_transform_vector(&m, d.data(), v.data());
    const double scale = XFORM_ask_scale(xform);
    v = {v.x * scale, v.y * scale, v.z * scale};
    // Unitised where it can be; a vector too short to unitise stays as it is.
    double length = 0.0;
    Math::Vector3 unit;
    *newVector = VEC3_unitize(v.data(), Numera::kZeroVectorTolerance, &length, unit.data()) ? unit : v;
    return SO_evaluate_ok;
}

int DIRR_extract_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    // One defining entity, the parent, with its transform; both lists are the caller's.
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = GetDir();
    (*xforms)[0] = GetXform();
    return 1;
}

bool DIRR_extract_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    const bool saved = DIRR_parms::detect_save_as(parents, xforms, count);
    const tag_t parent = GetDir();
    if (RM_has_tombstone_refs(AskOwnerTag()) || SO_is_so(parent)) return saved;
    // A transform held in the parent's own part is no link into another part: the
    // interpart services are not asked (unlike the extracted axis, which asks).
    const tag_t xform = GetXform();
    if (xform != NULL_TAG && IP_are_objects_in_same_part(xform, parent)) return saved;
    const bool moved = IP_detect_save_as(parent, xform, count, xforms, parents);
    return saved || moved;
}

bool DIRR_extract_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool flag, tag_t candidate) {
    // Only this definition's own parent reference may move to the source instance
    // of the transform's context; other askers get the base's answer.
    if (referrer == this && IP_can_be_reassociated(kParentDirectionReference, GetXform(), candidate, index))
        return true;
    return DIRR_parms::can_reference_be_reassociated(referrer, index, flag, candidate);
}

PART_stub_resolve_rule_t DIRR_extract_parms::ask_stubref_resolve_rule(const OM::AttributeId&, int, tag_t stub) {
    return XFORM_ask_extract_stubref_resolve_rule(GetXform(), stub);
}

}  // namespace Orvo

tag_t DIRR_create_extract(tag_t part, SO_update_option_t option, tag_t dirr, tag_t xform) {
    // An occurrence of a direction (or the stub of one) is a source too.
    Core::RequireInput(dirr, Core::InputKind::Direction, DIRR_ERR_NOT_A_DIRECTION);
    Core::RequireOptionalInput(xform, Core::InputKind::Xform, DIRR_ERR_INVALID_INPUT);
    return Core::RunUndoable([&] {
        const tag_t made = DIRR__create(part, DIRR_extract_parmsClassId);
        auto* parms = static_cast<DIRR_extract_parms*>(SO_ask_parms(made));
        parms->SetDir(dirr);
        parms->SetXform(xform);
        SO_update_called_from_create(made, option);
        return made;
    });
}

tag_t DIRR_reverse_dirr(tag_t part, SO_update_option_t option, tag_t dirr) {
    DIRR_check_direction(dirr);
    return Core::RunUndoable([&] {
        const Math::Point3 origin{0.0, 0.0, 0.0};
        const Math::Vector3 x{1.0, 0.0, 0.0};
        const Math::Vector3 y{0.0, 1.0, 0.0};
        const tag_t mirror = XFORM_create_doubles(part, option, &origin, &x, &y, kReverseScale);
        return DIRR_create_extract(part, option, dirr, mirror);
    });
}
