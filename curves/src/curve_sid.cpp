// How journals and the part navigator name and show a curve: the object a journal
// names the curve relative to (its SID context), its journal identifier, the
// object an identifier names relative to it, and what the navigator lists below it.

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "core/qk_reference_cache.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "curves/curve_services.h"
#include "docu/docunav.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "planar/sket.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "scriptor/naming.h"
#include "timeline/frec.h"

namespace {

// The part's entity that names the objects of its part: the first of type 53,
// subtype 63.
constexpr int kNamingEntityType = 53;
constexpr int kNamingEntitySubtype = 63;

Orvo::OM::MethodicObject* MethodicOfTag(tag_t tag) {
    return tag != NULL_TAG ? static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(tag)) : nullptr;
}

// The naming context of the curve's kind: lines, arcs and splines each have one
// per part; other curves none.
const char* NamingContextOfKind(const Orvo::OM::Object* curve) {
    const int cls = curve->GetClassId();
    if (Orvo::OM::IsSubClass(cls, Orvo::WireFrame::LineClassId)) return ".Lines";
    if (Orvo::OM::IsSubClass(cls, Orvo::ARCClassId)) return ".Arcs";
    // Splines belong to a family above the curves: their class is found by name.
    const int spline = OM_lookup_class("Orvo::BCURVE");
    if (spline > 0 && Orvo::OM::IsSubClass(cls, spline)) return ".Splines";
    return nullptr;
}

}  // namespace

Orvo::OM::MethodicObject* CURVE_ask_sid_context_from_part(tag_t object) {
    const tag_t part = object != NULL_TAG ? PART_ask_part_of_object(object) : NULL_TAG;
    if (part == NULL_TAG) return nullptr;
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(part, kNamingEntityType, &state);
    for (tag_t entity = RM_next_entity_of_type(part, kNamingEntityType, &state); entity != NULL_TAG;
         entity = RM_next_entity_of_type(part, kNamingEntityType, &state)) {
        if (RM_ask_entity_subtype(entity) != kNamingEntitySubtype) continue;
        return RM_ask_entity_of_tag(entity, 1)->ask_sid_context_of_object(object);
    }
    return nullptr;
}

namespace Orvo::WireFrame {

// The first owner that names the curve: its feature, the one sketch that holds
// it, the part's naming entity, the naming context of its kind, else the
// entity's own rule. The sketch and the part's context are both asked before
// either is used.
OM::MethodicObject* Curve::ask_sid_context() const {
    const tag_t self = OM_ask_object_tag(this);
    if (OM::MethodicObject* feature = MethodicOfTag(frec_by_eid(self))) return feature;
    const std::vector<tag_t> sketches = SKET_ask_sketches_of_member(self);
    OM::MethodicObject* fromPart = CURVE_ask_sid_context_from_part(self);
    if (sketches.size() == 1) return MethodicOfTag(sketches.front());
    if (fromPart) return fromPart;
    if (const char* name = NamingContextOfKind(this))
        return SCRIPTOR_create_naming_context(PART_ask_part_of_object(self), name);
    return RM_entity::ask_sid_context();
}

// A curve with a reference id (a curve of a transient part) is named by the id's
// text.
char* Curve::GetSid() const {
    char* sid = Core::QkSidOfReferenceId(const_cast<Curve*>(this));
    return sid ? sid : RM_entity::GetSid();
}

OM::MethodicObject* Curve::GetObjectOfSid(const UString& sid) {
    SO_parms* parms = GetParms();
    return parms ? parms->GetObjectOfSid(sid) : nullptr;
}

// Below the curve the navigator lists the feature that made it (for a sketch,
// the sketch's own entry) or, for a curve of no feature, the sketch that holds
// it. Curves projected into a sketch would list their projection's parents; the
// sketches of this host make no projections.
void Curve::implement_get_navigator_substructure(OM::Object* navigator) {
    const tag_t self = OM_ask_object_tag(this);
    OM::Object* listed = nullptr;
    if (const tag_t feature = MODL_ask_feature_of_rm_entity(self); feature != NULL_TAG)
        listed = TAG_ask_pointer_of_tag(feature);
    else if (const tag_t sketch = SKET_ask_parent_sketch(self); sketch != NULL_TAG)
        listed = TAG_ask_pointer_of_tag(sketch);
    if (listed) DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &listed);
}

}  // namespace Orvo::WireFrame
