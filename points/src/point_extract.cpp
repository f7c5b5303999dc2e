// Extracted points: creation, the evaluation through the interpart rules and the
// link's frame, the interpart answers of the definition, the replacement of its
// source and frame, the direction of the source carried along, and the copy.
#include <string_view>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "core/input_checks.h"
#include "core/undoable.h"
#include "docu/es_attribute_cache.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/routing.h"
#include "docu/so.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "docu/user_attributes.h"
#include "instances/occ.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/frec_copy_mode.h"
#include "timeline/linked_features.h"
#include "xforms/extract_utils.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"
#include "xforms/xform_pilo.h"
#include "point_internal.h"

using namespace Orvo;

namespace {

constexpr int kPointType = 2;
// Routing objects that stand for a point: a control point and an anchor.
constexpr int kRoutingControlType = 220;
constexpr int kRoutingAnchorType = 225;
// Position of the `point` reference among the definition's parents.
constexpr int kSourceReference = 0;
// Why a point stops carrying its source's attributes: its source is replaced.
constexpr int kSourceReplaced = 2;

POINT_extract_direction_creator_t g_directionCreator = nullptr;

bool IsRoutingType(int type) { return type == kRoutingControlType || type == kRoutingAnchorType; }

bool IsLoaded(tag_t tag) { return Core::RefIsSet(tag) && TAG_ask_tag_loaded(tag); }

POINT_extract_parms* ExtractParmsOf(tag_t point) {
    if (!SO_is_so(point)) return nullptr;
    SO_parms* parms = SO_ask_parms(point);
    return parms && OM::IsSubClass(parms->GetClassId(), POINT_extract_parmsClassId)
               ? static_cast<POINT_extract_parms*>(parms)
               : nullptr;
}

// The refusals of the creators and setters, before anything is made or written.
// A missing source is refused; one in a part that is not loaded is taken as it is.
void CheckSource(tag_t source) {
    if (!Core::InputIsSet(source))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT_SOURCE,
                    "Cannot compute point as %s is not a point or anchor type", Core::InputClassName(source));
    if (!IsLoaded(source)) return;
    const int type = RM_is_entity(source) ? RM_ask_entity_type(source) : -1;
    if (type != kPointType && !IsRoutingType(type))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT_SOURCE,
                    "Cannot compute point as %s is not a point or anchor type",
                    OM_ask_debug_object_name_of_tag(source));
}

void CheckXform(tag_t xform) {
    if (xform != NULL_TAG && !XFORM_is_xform(xform))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%s %u is not of class XFORM_c",
                    OM_ask_debug_object_name_of_tag(xform), xform);
}

// A frame made for the link alone (condemned) that `next` replaces.
tag_t ReplacedOwnFrame(tag_t old, tag_t next) {
    const bool condemned = Core::RefIsSet(old) && TAG_ask_tag_loaded(old) && RM_ask_condemned_state(old);
    return condemned && old != next ? old : NULL_TAG;
}

// Whether any object reads the frame through an `xform` attribute.
bool IsFrameStillRead(tag_t xform) {
    std::vector<OM_reference_s> references;
    OM_ask_references_to_tag(xform, references);
    for (const OM_reference_s& reference : references)
        if (std::string_view(OM_ask_attribute_name(reference.attribute)) == "xform") return true;
    return false;
}

// Whether a parent feature record of the point is an interpart link.
bool HasInterpartParentFeature(tag_t point) {
    OM::Set* records = OM_create_tag_set();
    bool linked = false;
    try {
        SO_ask_parent_frecs(point, false, records);
        for (int i = 0; i < records->Size() && !linked; ++i) linked = Assy::Ripl::InfoUtils::IsIP(records->Member(i));
    } catch (...) {
        OM_delete_object(records);
        throw;
    }
    OM_delete_object(records);
    return linked;
}

}  // namespace

namespace Orvo {

// ---- Source --------------------------------------------------------------------------------

tag_t POINT_extract_parms::AskSourceEntity(bool checkLoaded) {
    const tag_t source = GetPoint();
    if (!Core::RefIsSet(source)) return NULL_TAG;
    if (!IP_are_objects_in_same_part(AskOwnerTag(), source)) return source;
    if (!TAG_ask_tag_loaded(source)) return checkLoaded ? NULL_TAG : source;
    if (!RM_ask_alive_state(source))
        return SO_is_so(source) && SO_is_an_ip_so(source, false) ? IP_ask_defining_entity_of_so(source) : NULL_TAG;
    return source;
}

tag_t POINT_extract_parms::ask_source_entity() { return AskSourceEntity(false); }

Orvo::OM::Object* POINT_extract_parms::GetUserAttributeSource() const {
    const tag_t source = GetPoint();
    return Core::RefIsSet(source) ? TAG_ask_pointer_of_tag(source) : nullptr;
}

std::vector<tag_t> POINT_extract_parms::AskSoUiParents() const {
    const tag_t source = GetPoint();
    if (!Core::RefIsSet(source) || !OM_ask_subobject_owner(this)) return {};
    return {source};
}

PART_stub_resolve_rule_t POINT_extract_parms::ask_stubref_resolve_rule(const OM::AttributeId&, int, tag_t stub) {
    return XFORM_ask_extract_stubref_resolve_rule(GetXform(), stub);
}

void POINT_extract_parms::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                       const OM::ReferenceChangeData& change,
                                                       OM::ReferenceResolvedResult*) {
    XFORM_extract_source_resolved(AskOwnerTag(), referrer == this && attribute == pointAttId, change);
}

void POINT_extract_parms::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                     OM::MethodicObject* changed, OM::ChangedFlags flags, bool*) {
    XFORM_extract_source_notified(AskOwnerTag(), referrer == this && attribute == pointAttId, changed, flags);
}

void POINT_extract_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    OM::Object* source = GetUserAttributeSource();
    if (source) DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &source);
}

// ---- Evaluation ----------------------------------------------------------------------------

SO_update_status_t POINT_extract_parms::update_so(SO_update_mode_t mode) {
    // A copy of feature records may have made the source in the same pass: it is
    // brought up to date before the point reads it.
    const tag_t source = GetPoint();
    if (IsLoaded(source) && SO_is_so(source) && FREC_in_frec_copy_mode()) SO_evaluate(source);
    return POINT_parms::update_so(mode);
}

SO_evaluate_status_t POINT_extract_parms::evaluate_point_parms(SO_update_mode_t mode, const Math::Point3& current,
                                                               Math::Point3* position) {
    const tag_t point = AskOwnerTag();
    const tag_t source = GetPoint();
    const tag_t xform = GetXform();
    const bool useDefinition = IP_update_using_definition(point, source, xform, mode);
    Math::Point3 p = current;
    if (useDefinition) {
        // The source is read only when it is there: an unloaded or deleted one
        // leaves the point where it is, out of date.
        if (!IsLoaded(source))
            return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_extract_parms::evaluate_point_parms",
                                 "point %u: source %u missing or not loaded", point, source);
        const int type = RM_is_entity(source) ? RM_ask_entity_type(source) : -1;
        if (IsRoutingType(type)) {
            // Routing objects are positioned by the routing application's module,
            // present only where that application is.
            const Routing::ModuleRoot* routing = Part::AskRoutingModuleRoot();
            if (!routing || !routing->AskPosition(source, p.data()))
                return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_extract_parms::evaluate_point_parms",
                                     "point %u: routing source %u has no position", point, source);
        } else if (type == kPointType) {
            ES_ask_coordinates_of_point(source, p.data());
        } else {
            ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT_SOURCE,
                        "Cannot compute point as %s is not a point or anchor type",
                        OM_ask_debug_object_name_of_tag(source));
        }
        IP_scale_point_if_mixed_units(point, source, p.data());
    }
    if (xform == NULL_TAG) {
        *position = p;
    } else {
        // The frame's matrix when the source was read, else the change the frame
        // makes in this update (the identity while it is not logged).
        const MTX4_s m = useDefinition ? XFORM_ask_xform(xform) : XFORM_ask_delta(xform);
        *position = XFORM_carry_extract_anchor(m, p, SO_is_qv6_version_set(point));
    }
    if (!Math::IsFinite(*position))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_extract_parms::evaluate_point_parms",
                             "point %u: carried position not finite", point);
    // The point carries the attributes of the source it read (a routing control
    // point has none of its own).
    if (useDefinition && mode != SO_update_mode_initial) {
        const tag_t named = AskSourceEntity(false);
        if (IsLoaded(named) && RM_ask_entity_type(named) != kRoutingControlType)
            ES_cache_entity_attributes(named, point);
    }
    return SO_evaluate_ok;
}

SO_evaluate_status_t POINT_extract_parms::evaluate_point_delta(SO_update_mode_t mode, const Math::Point3& current,
                                                               Math::Point3* position) {
    return evaluate_point_parms(mode, current, position);
}

// ---- Interpart answers ---------------------------------------------------------------------

bool POINT_extract_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    const bool answer = POINT_parms::can_so_update(blocking, pending);
    const tag_t point = AskOwnerTag();
    const tag_t source = GetPoint();
    if (!Core::RefIsSet(source)) return answer;
    const bool linked = SO_is_an_ip_so(point, false) || (IsLoaded(source) && RM_ask_condemned_state(source) &&
                                                         SO_is_so(source) && SO_is_an_ip_so(source, false));
    return linked ? IP_can_ip_so_update(point, GetXform(), answer) : answer;
}

bool POINT_extract_parms::is_ip_so(bool flag) {
    const tag_t source = GetPoint();
    if (!Core::RefIsSet(source)) return false;
    const tag_t point = AskOwnerTag();
    if (SO_is_an_ip_so(point, flag)) return true;
    // A point that a linked feature made is that feature's business: not one itself.
    if (HasInterpartParentFeature(point)) return false;
    return IsLoaded(source) && SO_is_so(source) && SO_is_an_ip_so(source, false);
}

bool POINT_extract_parms::ask_prune_update(int reason) const {
    return reason == 1 && !IP_logged_for_change(AskOwnerTag());
}

int POINT_extract_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = GetPoint();
    (*xforms)[0] = GetXform();
    return 1;
}

bool POINT_extract_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    const tag_t source = GetPoint();
    if (!Core::RefIsSet(source)) return false;
    const bool saved = POINT_parms::detect_save_as(parents, xforms, count);
    const tag_t resolved = AskSourceEntity(true);
    if (resolved == NULL_TAG || IP_are_objects_in_same_part(resolved, AskOwnerTag())) return saved;
    const bool moved = IP_detect_save_as(source, GetXform(), count, xforms, parents);
    return moved || saved;
}

bool POINT_extract_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool, tag_t candidate) {
    // Asked about the point itself: whether the frame's source instance is the candidate.
    if (referrer == this || referrer == AskOwner()) return IP_can_be_reassociated(GetXform(), candidate);
    // Asked about the source reference: through this definition's frame, else
    // through the frame that links the point's readers to it.
    if (IP_can_be_reassociated(kSourceReference, GetXform(), candidate, index)) return true;
    return IP_can_be_reassociated(kSourceReference, IP_ask_xform_of_point_parms(AskOwnerTag()), candidate, index);
}

// ---- The source's direction ------------------------------------------------------------------

tag_t POINT_extract_parms::create_direction(SO_update_option_t option) {
    const tag_t source = GetPoint();
    if (!Core::RefIsSet(source)) return NULL_TAG;
    const tag_t part = PART_ask_part_of_object(AskOwnerTag());
    if (!PART_is_part_fully_loaded(part))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NO_DIRECTION_PART, "Cannot create direction in %u", part);
    SO_parms* sourceParms = IsLoaded(source) && SO_is_so(source) ? SO_ask_parms(source) : nullptr;
    if (!sourceParms || !OM::IsSubClass(sourceParms->GetClassId(), POINT_parmsClassId)) return NULL_TAG;
    const tag_t direction = static_cast<POINT_parms*>(sourceParms)->create_direction(option);
    if (direction == NULL_TAG || !g_directionCreator) return NULL_TAG;
    // The direction gets a frame of its own that follows the same link.
    const tag_t xform = GetXform();
    const tag_t own = XFORM_is_shadow_prom_xform(xform) ? XFORM_copy_shadow_prom_xform(xform, option)
                                                        : XFORM_copy_assy_context_xform(xform, option);
    return g_directionCreator(part, option, direction, own);
}

// ---- Copy ----------------------------------------------------------------------------------

int POINT_extract_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const tag_t point = AskOwnerTag();
    // A point that a routing control point or a fixed-length B-curve reads is
    // copied as a plain point (when the host registers those classes at all).
    bool forcedPlain = false;
    OM::Object* self = TAG_ask_pointer_of_tag(point);
    if (const int control = OM_lookup_class("ROUTE_control_point"); control > 0)
        forcedPlain = OM_count_referencing_top_objects(self, control) > 0;
    const int bcurve = OM_lookup_class("Orvo::BCURVE");
    const int fixedLength = OM_lookup_class("BCURVE_fixed_length_parms");
    if (!forcedPlain && bcurve > 0 && fixedLength > 0) {
        std::vector<OM::Object*> curves;
        OM_ask_referencing_top_objects(self, bcurve, curves);
        for (OM::Object* curve : curves) {
            const SO_parms* parms = SO_ask_parms_p(curve);
            if (parms && OM::IsSubClass(parms->GetClassId(), fixedLength)) forcedPlain = true;
        }
    }
    if (!SO_is_so(point)) return 0;

    // Parents the user picked that the paste copied: their map entries name the
    // prototype of a copy that is an occurrence while the definition is copied.
    OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    std::vector<std::pair<tag_t, tag_t>> copiedParents;
    for (tag_t parent : AskSoUiParents()) {
        const tag_t copied = OM_lookup_in_tag_map(map, parent);
        if (copied == NULL_TAG) continue;
        copiedParents.emplace_back(parent, copied);
        if (OCC_is_occurrence(copied)) OM_insert_into_tag_map(map, parent, OCC_ask_prototype_of_occ(copied));
    }
    // The base copy does not carry the frame: the copy decides on its own below.
    const tag_t xform = GetXform();
    SetXform(NULL_TAG);
    int result = 0;
    try {
        result = POINT_parms::copy(source, closure, target);
    } catch (...) {
        SetXform(xform);
        for (const auto& [parent, copied] : copiedParents) OM_insert_into_tag_map(map, parent, copied);
        throw;
    }
    SetXform(xform);
    for (const auto& [parent, copied] : copiedParents) OM_insert_into_tag_map(map, parent, copied);
    if (result != 0) return result;

    auto* made = static_cast<POINT_extract_parms*>(SO_ask_parms(target));
    if (const int routed = OM_lookup_class("POINT_at_route_pos_parms");
        routed > 0 && OM::IsSubClass(made->GetClassId(), routed))
        return 0;
    made->SetXform(NULL_TAG);
    const tag_t copiedSource = made->GetPoint();
    if (forcedPlain && xform != NULL_TAG) {
        // The copy becomes a plain point at its position; its source is kept alive.
        if (IsLoaded(copiedSource) && RM_ask_condemned_state(copiedSource)) RM_uncondemn_entity(copiedSource);
        SO_delete_parms(target);
        RM_set_tombstone_refs_state(target, false);
        RM_set_got_dumb_state(target, false);
        if (RM_ask_condemned_state(target)) RM_uncondemn_entity(target);
        return 0;
    }
    if (OCC_is_occurrence(copiedSource)) return 0;
    if (Core::RefIsSet(copiedSource) && xform != NULL_TAG) {
        // The copy of the frame that the paste made; without one, a frame that
        // carries the copied parent into the copy's part when the user's parent
        // was copied; else none, and the copy reads its source untransformed.
        tag_t frame = OM_lookup_in_tag_map(map, xform);
        if (frame == NULL_TAG && SO_is_so(copiedSource) && !copiedParents.empty()) {
            std::vector<tag_t> copies;
            for (const auto& [parent, copied] : copiedParents) copies.push_back(copied);
            frame = EXTRACT_UTILS_CreateXformForRiplLinkCopy(point, xform, copiedParents.front().first, target, copies);
        }
        made->SetXform(frame);
    }
    return 0;
}

}  // namespace Orvo

// ---- Creators and setters ------------------------------------------------------------------

void POINT_set_extract_direction_creator(POINT_extract_direction_creator_t creator) { g_directionCreator = creator; }

tag_t points::CreateExtractOfClass(tag_t part, SO_update_option_t option, int classId, tag_t source, tag_t xform,
                                   const std::function<void(POINT_extract_parms*)>& store) {
    CheckSource(source);
    CheckXform(xform);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, classId);
        Math::Point3 start{0.0, 0.0, 0.0};
        if (IsLoaded(source) && RM_ask_entity_type(source) == kPointType)
            ES_ask_coordinates_of_point(source, start.data());
        POINT__set_coordinates(point, start);
        auto* parms = static_cast<POINT_extract_parms*>(SO_ask_parms(point));
        parms->SetPoint(source);
        parms->SetXform(xform);
        if (store) store(parms);
        SO_set_interpart(point, parms->is_ip_so(true));
        SO_update_called_from_create(point, option);
        return point;
    });
}

void points::CheckFrame(tag_t xform) { CheckXform(xform); }

tag_t POINT_create_extract_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t source, tag_t xform,
                                                   bool load) {
    // Every extracted point may update without its source's part loaded.
    const tag_t point = points::CreateExtractOfClass(
        part, option, POINT_extract_parmsClassId, source, xform,
        [](POINT_extract_parms* parms) { SetIpParentCMLoadRequired(parms, false); });
    // The point carries its source's attributes; those of an unloaded source only
    // when its part may be loaded for it.
    const tag_t named = ExtractParmsOf(point)->ask_source_entity();
    if (named != NULL_TAG && (TAG_ask_tag_loaded(named) || load)) {
        ES_cache_entity_attributes(named, point);
        Attr::DumpDebugDataForSetUserAttributeSourceReference(
            point, named, "POINT_create_extract_with_parent_load_option, create_extract");
    }
    return point;
}

tag_t POINT_create_extract(tag_t part, SO_update_option_t option, tag_t source, tag_t xform) {
    return POINT_create_extract_with_parent_load_option(part, option, source, xform, true);
}

tag_t POINT_create_extract_without_loading(tag_t part, SO_update_option_t option, tag_t source, tag_t xform) {
    return POINT_create_extract_with_parent_load_option(part, option, source, xform, false);
}

bool POINT_is_extracted_point(tag_t point) { return ExtractParmsOf(point) != nullptr; }

void POINT_ask_extract_point(tag_t point, tag_t* source) {
    const POINT_extract_parms* parms = ExtractParmsOf(point);
    *source = parms ? parms->GetPoint() : NULL_TAG;
}

void POINT_extract_set_xform(tag_t point, tag_t xform) {
    POINT_extract_parms* parms = ExtractParmsOf(point);
    if (!parms)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%s %u is not an extracted point",
                    OM_ask_debug_object_name_of_tag(point), point);
    CheckXform(xform);
    const tag_t replaced = ReplacedOwnFrame(parms->GetXform(), xform);
    parms->SetXform(xform);
    if (replaced != NULL_TAG) UPDATE_log_entity_to_delete(replaced);
}

void POINT_extract_set_definition(tag_t point, SO_update_option_t option, tag_t source, tag_t xform, bool delay) {
    if (!RM_is_entity(point) || RM_ask_entity_type(point) != kPointType)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%s %u is not of class POINT",
                    OM_ask_debug_object_name_of_tag(point), point);
    POINT_extract_parms* parms = ExtractParmsOf(point);
    if (!parms && SO_is_so(point))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%s %u is not an extracted point",
                    OM_ask_debug_object_name_of_tag(point), point);
    CheckSource(source);
    CheckXform(xform);
    Core::RunUndoable([&] {
        if (!parms) {
            SO_set_parms(point, static_cast<SO_parms*>(OM_create_object(POINT_extract_parmsClassId)));
            parms = ExtractParmsOf(point);
        }
        const tag_t replaced = ReplacedOwnFrame(parms->GetXform(), xform);
        parms->SetPoint(source);
        parms->SetXform(xform);
        if (replaced != NULL_TAG && !IsFrameStillRead(replaced)) UPDATE_log_entity_to_delete(replaced);
        SO_set_interpart(point, parms->is_ip_so(true));
        if (delay && IP_delay_so_and_its_owner_after_defining_data_change(point)) return 0;
        IP_log_definition_set(point);
        SO_update_called_from_replace(point, option);
        IP_log_for_change(point);
        // A source not settled in a loaded part (or not made by a feature) is
        // brought up to date and logged too.
        if (IsLoaded(source) && (!PART_is_part_fully_loaded(PART_ask_part_of_object(source)) ||
                                 MODL_ask_feature_of_rm_entity(source) == NULL_TAG)) {
            SO_update_called_from_replace(source, option);
            IP_log_for_change(source);
        }
        // The point carries the new source's attributes instead of the old one's.
        const tag_t named = parms->AskSourceEntity(false);
        if (IsLoaded(named)) {
            Attr::RemoveUserAttributeSourceReference(point, kSourceReplaced);
            ES_cache_entity_attributes(named, point);
            Attr::DumpDebugDataForSetUserAttributeSourceReference(point, named,
                                                                  "POINT_extract_parms::set_defining_data");
        }
        return 0;
    });
}
