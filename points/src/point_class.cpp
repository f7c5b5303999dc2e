// The operations the point class adds to the host's entity and smart-object
// bases: copy, transfer, update and its notifications, the automatic load of
// interpart parents, the rule-language link, the names journals and the navigator
// show, display and selection, the user attributes it carries, the hidden state
// and the cached identifier index.
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_refcache.h"
#include "core/KLINK_geom.h"
#include "core/entity_copy.h"
#include "core/es_point.h"
#include "core/qk_reference_cache.h"
#include "core/interpart_links.h"
#include "core/sketch_transfer.h"
#include "curves/curve_services.h"
#include "docu/docunav.h"
#include "docu/interpart_load.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docu/user_attributes.h"
#include "instances/mating.h"
#include "numera/mtx.h"
#include "planar/sket.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "points/POINT.h"
#include "points/point_klink.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "scriptor/naming.h"
#include "show/show.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

using namespace Orvo;

namespace {

// The class's name in the traces of its user attributes.
constexpr const char* kClassText = "POINT";

// Marks an absent cached identifier index in its transient cell.
constexpr int kNoSidIndex = -1;

// What the automatic load of a point's interpart parents decided.
enum Autoload {
    kLoadRequested = 0,  // the controller loads the unloaded parents: the point waits
    kLoadRefused = 1,    // the controller cannot load them: the point cannot update
    kParentsLoaded = 2,  // nothing to load: the point may update
    kAskBase = 3,        // not a case for the autoload: the smart object's answer
};

// Autoload of the interpart parents of a help point of a constraint reference,
// for the interpart update under way.
Autoload AutoloadOf(const POINT* point) {
    auto* controller = Part::InterpartUpdateLoadController::GetController();
    if (!controller) return kAskBase;
    const tag_t tag = point->ask_tag();
    const std::vector<tag_t> parents = IP_ask_interpart_parents(tag);
    if (parents.empty() || !OCC_REG_QVPOS_is_help_point_of_constraint_ref(tag)) return kAskBase;
    std::vector<tag_t> unloaded;
    for (tag_t parent : parents)
        if (!TAG_ask_tag_loaded(parent)) unloaded.push_back(parent);
    if (PART_partially_loaded(PART_ask_part_of_object(tag)) || !unloaded.empty())
        return controller->AddObjectsForLoad(tag, static_cast<int>(unloaded.size()), unloaded.data()) ? kLoadRequested
                                                                                                      : kLoadRefused;
    return kParentsLoaded;
}

[[noreturn]] void BadAutoload(int result) { ERROR_internal(__FILE__, __LINE__, "Bad autoload result %d", result); }

// The sketch a sketch feature record of the point stands for: the sketch the
// point belongs to.
OM::Object* SketchOrRecord(tag_t point, tag_t record) {
    if (SKET_is_a_sketch_frec(record))
        if (tag_t sketch = SKET_ask_parent_sketch(point)) return TAG_ask_pointer_of_tag(sketch);
    return TAG_ask_pointer_of_tag(record);
}

}  // namespace

namespace Orvo {

// ---- Copy and transfer -------------------------------------------------------------------

int POINT::copy_so(CMCP_closure* closure, tag_t* copy) {
    if (!copy) return SO::copy_so(closure, copy);
    double coords[3];
    GetCoords(coords);
    tag_t made = NULL_TAG;
    ES_create_point(coords, &made);
    Core::EnterEntityCopy(closure, *this, made);
    *copy = made;
    return SO::copy_so(closure, copy);
}

// A local copy of a sketch takes the point's sketch along.
void POINT::implement_prepare_for_xfer(TRAV_data_s*, OM_xfer_data_s* transfer) {
    SKETCH_XFER_prepare_sketch(SKET_ask_parent_sketch(ask_tag()), transfer);
}

// A copy outside every sketch keeps none of the sketcher's vertices.
void POINT::implement_fixup_xfered_object(OM::MethodicObject*, OM_xfer_data_s*) {
    SKETCH_XFER_drop_vertices_outside_sketch(ask_tag());
}

// A point that goes leaves its sketch.
void POINT::implement_destroy() { CURVE_leave_sketch_on_destroy(ask_tag()); }

// ---- Update ----------------------------------------------------------------------------------

SO_update_status_t POINT::update(SO_update_mode_t mode) {
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("Attr_Update") == 1)
        RDEBUG_print_message("\nAttr_Update: POINT::update %d (&%p)\n", ask_tag(), static_cast<void*>(this));
    CacheUserAttributes(nullptr, true, false);
    return SO::update(mode);
}

bool POINT::can_undefer() {
    switch (const Autoload result = AutoloadOf(this)) {
    case kLoadRequested:
    case kParentsLoaded: return true;
    case kLoadRefused: return false;
    case kAskBase: return SO::can_undefer();
    default: BadAutoload(result);
    }
}

int POINT::can_update() {
    // The host's answers: 4 not yet (the parents are being loaded), 1 no, 0 yes.
    switch (const Autoload result = AutoloadOf(this)) {
    case kLoadRequested: return 4;
    case kLoadRefused: return 1;
    case kParentsLoaded: return 0;
    case kAskBase: return SO::can_update();
    default: BadAutoload(result);
    }
}

// A change of another object the point refers to. Minor changes (user attributes)
// go to the user-attribute hooks. A changed point logs a smart point that should
// follow it, and always a plain one. A point that a linked point feature made in
// another part waits while that feature's update is delayed, else it is deferred.
void POINT::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                       OM::MethodicObject* changed, OM::ChangedFlags flags, bool* logged) {
    if (!flags.HasAnyMajorFlags()) {
        Attr::ProcessImplementNotifyOnUpdate(this, referrer, attribute, changed, flags, kClassText);
        return;
    }
    if (!logged || !changed) return;
    const tag_t self = ask_tag();
    if (changed->GetClassId() == POINTClassId) {
        if (!SO_is_so(self)) {
            *logged = true;
        } else {
            *logged = SO_ask_should_be_logged(self, OM_ask_object_tag(changed));
            if (!*logged) return;
        }
    } else if (!*logged) {
        return;
    }
    if (!SO_is_so(self) || !SO_is_an_ip_so(self, false)) return;
    if (!PART_is_timeline_data_loaded(PART_ask_part_of_object(self))) return;
    const tag_t record = MODL_ask_feature_of_rm_entity(self);
    // The linked point feature belongs to the modelling application: without its
    // class no record is one.
    const int extractClass = OM_lookup_class("EXTRACT_point_parms");
    const tag_t parms = record != NULL_TAG ? FREC_ask_parms(record) : NULL_TAG;
    const OM::Object* definition = parms != NULL_TAG ? TAG_ask_pointer_of_tag(parms) : nullptr;
    if (extractClass <= 0 || !definition || !OM::IsSubClass(definition->GetClassId(), extractClass)) return;
    if (DUC_should_be_delayed(record) == 1) {
        *logged = true;
    } else {
        *logged = false;
        DUC_defer_object(self);
    }
}

void POINT::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                         const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult*) {
    Attr::ProcessImplementOnReferenceResolved(this, parmsAttId, referrer, attribute, change, kClassText);
}

// A smart point of a sketch is the sketch's to delete.
bool POINT::on_logged_to_delete() { return SKET_is_sketch_smart_point(ask_tag()) || SO::on_logged_to_delete(); }

// ---- Rule language ---------------------------------------------------------------------------

void POINT::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    POINT_ask_kbe_attributes(count, tokens, kinds);
    RM_displayable_entity::ask_kbe_attributes(count, tokens, kinds);
}

int POINT::ask_kbe_attribute_value(int token, IM::InstanceValue* value) {
    bool handled = false;
    const int status = POINT_kbe_attribute_value(this, token, value, false, &handled);
    if (handled || status != 0) return status;
    return RM_displayable_entity::ask_kbe_attribute_value(token, value);
}

int POINT::set_kbe_attribute_value(int token, IM::InstanceValue* value) {
    bool handled = false;
    const int status = POINT_kbe_attribute_value(this, token, value, true, &handled);
    if (handled || status != 0) return status;
    return RM_displayable_entity::set_kbe_attribute_value(token, value);
}

char* POINT::ask_kbe_class_name() const { return SM_string_copy("zw_point"); }

KLINK* POINT::create_klink(OM::Object* ruleInstance) {
    return KLINK_pointFactory::klink_point(OM::TagToPointer<IM::Instance>(OM_ask_object_tag(ruleInstance)), this);
}

void POINT::ask_rule_text(OM::Object* context, const char* /*name*/, char** text) {
    const tag_t tag = ask_tag();
    const bool crossPart = context && PART_ask_part_of_object_p(context) != PART_ask_part_of_object(tag);
    char* pointer = KQ_get_hostpointer_rule_text(tag, crossPart);
    *text = SM_sprintf("zw_so_askPointPoint(%s)", pointer ? pointer : "");
    SM_free(pointer);
}

// ---- Names -------------------------------------------------------------------------------------

char* POINT::ask_icon_name() const { return SM_string_copy("point"); }

char* POINT::ask_journal_class_name() const { return SM_string_copy("Point"); }

bool POINT::is_displayable_in_part_nav(int flag) const { return flag == 0; }

OM::MethodicObject* POINT::ask_sid_context() const {
    const tag_t self = ask_tag();
    const tag_t sketch = SKET_ask_active_sketch();
    if (sketch != NULL_TAG && SKET_ask_is_member_of_sketch(sketch, self))
        return static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(sketch));
    const tag_t part = PART_ask_part_of_object(self);
    if (!PART_partially_loaded(part))
        if (const tag_t record = frec_by_eid(self)) return static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(record));
    return SCRIPTOR_create_naming_context(part, ".Points");
}

// A point of a part made from foreign data is named by its reference id, which
// finds it again in another session.
char* POINT::GetSid() const {
    char* sid = Core::QkSidOfReferenceId(const_cast<POINT*>(this));
    return sid ? sid : RM_entity::GetSid();
}

// Without a feature record the definition shows its parents; a plain point of a
// sketch shows the sketch.
void POINT::implement_get_navigator_substructure(OM::Object* navigator) {
    const tag_t self = ask_tag();
    OM::Object* entry = nullptr;
    if (const tag_t record = frec_by_eid(self)) {
        entry = SketchOrRecord(self, record);
    } else if (SO_parms* parms = GetParms()) {
        parms->get_navigator_substructure(navigator);
        return;
    } else if (const tag_t sketch = SKET_ask_parent_sketch(self)) {
        entry = TAG_ask_pointer_of_tag(sketch);
    }
    if (entry) DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &entry);
}

// ---- User attributes -------------------------------------------------------------------------

bool POINT::SupportUserAttributeSource() const { return true; }

bool POINT::HasUserAttributeSource() const { return GetUserAttributeSource() != nullptr; }

OM::Object* POINT::GetUserAttributeSource() const {
    const SO_parms* parms = GetParms();
    return parms ? parms->GetUserAttributeSource() : nullptr;
}

// ---- Display and selection ---------------------------------------------------------------------

bool POINT::ask_in_selection_area(SEL_area_test_context_s* context) {
    const int decided = context->point_test(context, coords);
    if (decided != SEL_AREA_UNDECIDED) return decided == SEL_AREA_IN;
    return context->closing_test(context, 0, context->mode);
}

bool POINT::ask_attention_point(DSS_attention_point_context_s* context) {
    GetCoords(context->point);
    return true;
}

bool POINT::AskVisualTagPositioning(IVisualTagPositioningContext* context) {
    if (!context->TakesObject(ask_tag())) return false;
    context->SetPosition({coords[0], coords[1], coords[2]});
    context->SetDirection({1.0, 1.0, 0.0});
    context->SetNormal({0.0, 0.0, 1.0});
    return true;
}

// The position through the view's matrix (the homogeneous map of every 4x4
// transform); a point the box refuses, or that the matrix maps to no finite
// place, is reported when checking.
bool POINT::ask_box_in_view(VIEW_base*, const MTX4_s* viewMatrix, BOX3_s* box) {
    double image[3] = {coords[0], coords[1], coords[2]};
    bool widened = false;
    try {
        if (viewMatrix) MTX4_transform_point(viewMatrix, coords, image);
        widened = BOX3_expand_in_displayed_part(box, image);
    } catch (const Error::Severe& error) {
        // A view whose matrix maps the point to no finite place boxes nothing.
        if (ERROR_should_be_reraised(error.Code())) throw;
    }
    if (!widened && MACH__checking_level > 0) {
        ERROR_lprintf("@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n");
        ERROR_lprintf("POINT::ask_box_in_view: point %u has invalid coordinate(s)\n", ask_tag());
        ERROR_lprintf("@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n");
    }
    return widened;
}

// ---- Hidden state and the cached identifier index -------------------------------------------------

void POINT::set_hidden(bool hidden) {
    bool now = (AskStatus() & RM_STATUS_HIDDEN) != 0;
    if (now == hidden) return;
    RM_set_modified(this);
    auto status = static_cast<unsigned short>(AskStatus());
    status = hidden ? static_cast<unsigned short>(status | RM_STATUS_HIDDEN)
                    : static_cast<unsigned short>(status & ~RM_STATUS_HIDDEN);
    OM_set_short(this, RM_entity::statusAttId, static_cast<short>(status));
}

// A point is one slot of the object pool of its size: the cached index, declared
// first, sits in the definition base's tail padding (RM_entity's pointer leads
// its fields for this), so the 40 bytes of the point's own fields end at 120.
static_assert(sizeof(POINT) == 120, "the point's layout fills its base's tail");

int POINT::GetCachedSidIndex() const { return GetSidIndexCell(); }

void POINT::SetCachedSidIndex(int index) { SetSidIndexCell(index); }

bool POINT::IsCachedSidIndexPresent() const { return GetSidIndexCell() != kNoSidIndex; }

void POINT::RemoveCachedSidIndex() {
    if (IsCachedSidIndexPresent()) SetSidIndexCell(kNoSidIndex);
}

}  // namespace Orvo
