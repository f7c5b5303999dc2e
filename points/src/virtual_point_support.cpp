// The section centre-of-gravity point and the abstract virtual-point interface
// (see the header).
#include "points/virtual_point_support.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/undoable.h"
#include "docusolid/mod_ui.h"
#include "docutools/docutools.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "instances/occ.h"
#include "points/POINT.h"
#include "points/point.h"
#include "show/show.h"
#include "show/show_through.h"
#include "show/view_removal.h"
#include "timeline/refs.h"

using namespace Orvo;

namespace {

constexpr int kPointType = 2;
// The marker section centre-of-gravity points are drawn with.
constexpr int kSectionCgMarker = 58;

// The virtual-point interface of the feature record's parameter object; null
// when it has none.
Geom::IVirtualPointSupport* SupportOf(tag_t record) {
    // A null record, or a record without parameters, leaves the object null. The dynamic_cast
    // passes null through, so the one null result covers a missing record, missing parameters and
    // parameters that do not implement the interface.
    const tag_t parms = record ? FREC_ask_parms(record) : NULL_TAG;
    OM::Object* object = parms ? TAG_ask_pointer_of_tag(parms) : nullptr;
    return dynamic_cast<Geom::IVirtualPointSupport*>(object);
}

// Accepts a point or an occurrence of one and reads the parameters from the prototype. The class
// test must come first, because the static_cast does not check the type itself.
POINT_SectionCenterGravity* ParmsOf(tag_t point) {
    if (!POINT_SectionCenterGravity::IsSectionCenterGravityPoint(point)) return nullptr;
    const tag_t prototype = OCC_ask_prototype_of_occ(point);
    return static_cast<POINT_SectionCenterGravity*>(SO_ask_parms(prototype));
}

}  // namespace

namespace Orvo {

namespace Geom {

namespace {

// The class of the object that implements the interface, for the messages of
// its abstract operations.
const char* ImplementingClass(const IVirtualPointSupport* support) {
    // The interface has no class id of its own to ask here, so the cast goes across to the
    // OM::Object side of the same instance. An implementer that is no OM::Object gets the fixed
    // text instead.
    const auto* object = dynamic_cast<const OM::Object*>(support);
    return object ? OM_ask_class_name(object->GetClassId()) : "(no object class)";
}

}  // namespace

// The three operations of the interface have bodies that raise instead of being pure, so a class
// that leaves one out still compiles and fails only when that operation is called. None has a
// return statement: they count on ERROR_raise not coming back.
tag_t IVirtualPointSupport::CreateVirtualPoint(unsigned int, JA_SMART_OBJECT_update_option) {
    ERROR_raise(__FILE__, __LINE__, Error::kAbstractMethodCode,
                "Attempt to invoke abstract method IVirtualPointSupport::CreateVirtualPoint on &%p of class %s",
                static_cast<const void*>(this), ImplementingClass(this));
}

Math::Point3 IVirtualPointSupport::GetVirtualPointCoordinates() {
    ERROR_raise(__FILE__, __LINE__, Error::kAbstractMethodCode,
                "Attempt to invoke abstract method IVirtualPointSupport::GetVirtualPointCoordinates on &%p of class %s",
                static_cast<const void*>(this), ImplementingClass(this));
}

bool IVirtualPointSupport::CanSupportVirtualPoint() {
    ERROR_raise(__FILE__, __LINE__, Error::kAbstractMethodCode,
                "Attempt to invoke abstract method IVirtualPointSupport::CanSupportVirtualPoint on &%p of class %s",
                static_cast<const void*>(this), ImplementingClass(this));
}

}  // namespace Geom

// Walks from the face to its kernel face, to the entity pxlook gives for that, to the feature
// reference and on to the record. A gap at any step ends the walk with NULL_TAG, which callers
// must take as "no feature".
tag_t POINT_SectionCenterGravity::GetAssociatedFrec(tag_t face) {
    const int kernelFace = face ? ES_solid_ask_tavrid_tag(face) : 0;
    if (kernelFace == 0) return NULL_TAG;
    const tag_t entity = pxlook(kernelFace);
    if (entity == NULL_TAG) return NULL_TAG;
    const tag_t reference = MOD_UI_ask_fref_of_disp_entity(entity);
    return reference ? FREF_ask_frec_of_fref(reference) : NULL_TAG;
}

// An occurrence is judged by its prototype. Subclasses of the point class count too.
bool POINT_SectionCenterGravity::IsSectionCenterGravityPoint(tag_t point) {
    if (point == NULL_TAG) return false;
    if (OCC_is_occurrence(point)) point = OCC_ask_prototype_of_occ(point);
    // The order matters: the parameters are asked for only once the tag is known to be a live
    // object, of the point type and a smart object.
    if (!RM_is_object(point) || RM_ask_entity_type(point) != kPointType || !SO_is_so(point)) return false;
    SO_parms* parms = SO_ask_parms(point);
    return parms && OM::IsSubClass(parms->GetClassId(), POINT_SectionCenterGravityClassId);
}

tag_t POINT_SectionCenterGravity::GetAssociatedFace(tag_t point) {
    const POINT_SectionCenterGravity* parms = ParmsOf(point);
    const tag_t face = parms ? parms->GetPointFace() : NULL_TAG;
    // The stored face is the one the prototype refers to, so it is mapped into the context of the
    // point that was passed in.
    return face ? OCC_map_object(face, point) : NULL_TAG;
}

void POINT_SectionCenterGravity::SetObjectVisibility(tag_t object, bool show) {
    if (object == NULL_TAG) return;
    // The change is made on the prototype even when one occurrence is passed, so it is not
    // confined to that occurrence.
    if (OCC_is_occurrence(object)) object = OCC_ask_prototype_of_occ(object);
    if (!SO_is_so(object)) return;
    // Both settings are stored before the display is touched, so that a regeneration works from
    // the new state.
    SO_set_visibility_option(object, show ? 1 : 0);
    DSS_ATTR_set_show_through(&object, 1, show);
    if (show)
        DSS_REGEN_regen_object(object);
    else
        DSS_DEL_remove_object_from_all_views(object, true);
}

// The position comes from the feature alone; the update mode and the incoming point are ignored.
// The output is written only on the successful path, so a refused evaluation leaves the caller's
// value as it was.
SO_evaluate_status_t POINT_SectionCenterGravity::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                      Math::Point3* position) {
    const tag_t point = AskOwnerTag();
    const tag_t face = GetPointFace();
    if (face == NULL_TAG) return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: no face", point);
    // The record is looked up from the face at each evaluation and not kept in the point, so the
    // result follows the feature that the face leads to at that moment.
    const tag_t record = GetAssociatedFrec(face);
    if (record == NULL_TAG)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: face %u belongs to no feature", point, face);
    Geom::IVirtualPointSupport* support = SupportOf(record);
    if (!support)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: feature %u gives no virtual point", point,
                             record);
    *position = support->GetVirtualPointCoordinates();
    return SO_evaluate_ok;
}

}  // namespace Orvo

// There are three ways to get no point: a null face raises, a face without a feature returns
// NULL_TAG, and a feature that cannot support a virtual point raises. Callers therefore have to
// check the returned tag as well as handle errors.
tag_t POINT_create_on_section_cg(tag_t part, SO_update_option_t option, tag_t face) {
    if (face == NULL_TAG) ERROR_raise(__FILE__, __LINE__, POINT_ERR_SECTION_CG, "face tag is %u (NULL TAG)", face);
    const tag_t record = POINT_SectionCenterGravity::GetAssociatedFrec(face);
    // A face of no feature makes no point, without complaint.
    if (record == NULL_TAG) return NULL_TAG;
    Geom::IVirtualPointSupport* support = SupportOf(record);
    // The null test has to stand first, since the second operand calls through the pointer.
    if (!support || !support->CanSupportVirtualPoint())
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_SECTION_CG, "Face must belong to a rigid local feature");
    // The checks above run before the undoable step begins, so a refused face leaves no half-made
    // point behind.
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_SectionCenterGravityClassId);
        auto* parms = static_cast<POINT_SectionCenterGravity*>(SO_ask_parms(point));
        parms->set_display_marker(kSectionCgMarker);
        // The face must be stored before the update call below, because evaluate_point_parms
        // refuses a point that has none.
        parms->SetPointFace(face);
        SO_update_called_from_create(point, option);
        return point;
    });
}
