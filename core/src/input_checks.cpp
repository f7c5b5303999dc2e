// The checks of a creator's inputs (see core/input_checks.h).
#include "core/input_checks.h"

#include "bedrock/error.h"
#include "bedrock/om_class.h"
#include "core/entity_types.h"
#include "core/es_geom_class.h"
#include "core/geometry_factory.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/exp_point.h"
#include "docu/exp_vector.h"
#include "docu/rm.h"
#include "docutools/solid.h"
#include "instances/occ.h"

namespace Orvo::Core {

namespace {

// The object of a set tag, null otherwise.
OM::Object* ObjectOf(tag_t tag) { return RefIsSet(tag) ? TAG_ask_pointer_of_tag(tag) : nullptr; }

// What an entity occurrence stands for: its prototype; any other tag itself.
tag_t PrototypeOf(tag_t tag) {
    // A stub goes back as it is: its test stands before OCC_is_entity_occurrence, so the
    // occurrence query runs on loaded objects alone.
    const OM::Object* object = ObjectOf(tag);
    return object && !OM_is_stub(object) && OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag;
}

bool IsCurve(tag_t tag) {
    const int zero = 0;
    // The geometry class is asked of the tag as given. An occurrence not recognised here can still
    // pass below, because InputIsEntityOfType looks at its prototype.
    const int kind = es0017(&tag, &zero);
    return kind == ES_GEOM_CLASS_CURVE || kind == ES_GEOM_CLASS_EDGE ||
           InputIsEntityOfType(tag, PX_SOLID_TYPE, PX_SOLID_EDGE) || Geometry::Factory::IsEdge(tag);
}

bool IsFace(tag_t tag) {
    return InputIsEntityOfType(tag, PX_SOLID_TYPE, PX_SOLID_FACE) || Geometry::Factory::IsFace(tag);
}

// The object must be non-null, as it is dereferenced at once. A subclass of the class passes too.
bool IsOfClass(const OM::Object* object, int classId) { return OM::IsSubClass(object->GetClassId(), classId); }

// Whether what the tag stands for (an occurrence: its prototype) is an entity of
// the type, or an object of the class named: the type tells once the library has
// mapped the types of its classes, the class also before (a module started on
// its own).
bool IsEntityOrOfClass(tag_t tag, int type, const char* className) {
    if (InputIsEntityOfType(tag, type)) return true;
    // When the lookup gives no positive id the answer is false, so the id is not compared with the
    // object's class.
    const int classId = OM_lookup_class(className);
    const OM::Object* object = ObjectOf(PrototypeOf(tag));
    return classId > 0 && object && IsOfClass(object, classId);
}

// What a refusal names as the expected class.
const char* ExpectedOf(InputKind kind) {
    switch (kind) {
    case InputKind::Point: return "POINT_c";
    case InputKind::Curve: return "CURVE_c or an edge";
    case InputKind::Face: return "a face";
    case InputKind::Planar: return "PLANE_c, DPLANE_c or a face";
    case InputKind::Direction: return "DIRR_c";
    case InputKind::DirectionOrLine: return "DIRR_c or a curve";
    case InputKind::Axis: return "AXIS_c";
    case InputKind::DatumAxis: return "DAXIS_c";
    case InputKind::Scalar: return "SCALAR_c";
    case InputKind::Offset: return "OFFSET_c";
    case InputKind::Xform: return "XFORM_c";
    case InputKind::Csys: return "CSYS_c";
    case InputKind::Expression: return "EXP_expression_c";
    }
    // Reached for a value outside the enumerators above, so that the message still has text to
    // print.
    return "?";
}

}  // namespace

// Stricter than RefIsSet: the tag must also lead to an object. A tag whose pointer comes back null
// is not set here although RefIsSet accepts it.
bool InputIsSet(tag_t tag) { return ObjectOf(tag) != nullptr; }

bool RefIsSet(tag_t tag) { return tag != NULL_TAG && tag != OM_ask_tombstone_tag(); }

// Judges the prototype of an occurrence and answers true for a stub, whose type is not asked. A
// subtype of -1 matches whatever subtype the entity has: with the type equal and an entity subtype
// of 3, -1 and 3 pass and 2 fails.
bool InputIsEntityOfType(tag_t tag, int type, int subtype) {
    const OM::Object* object = ObjectOf(tag);
    if (!object) return false;
    if (OM_is_stub(object)) return true;
    const tag_t entity = PrototypeOf(tag);
    const OM::Object* prototype = ObjectOf(entity);
    if (!prototype) return false;
    // A loaded occurrence may have a prototype that is still a stub; it is accepted like a stub
    // given directly.
    if (OM_is_stub(prototype)) return true;
    if (!RM_is_entity(entity)) return false;
    int t = 0, s = 0;
    RM_ask_entity_type_and_subtype(entity, &t, &s);
    return t == type && (subtype == -1 || s == subtype);
}

// Stubs pass before the kind is looked at, so true means "not known to be wrong". A caller that
// needs the actual type cannot rely on this answer for an unloaded object.
bool InputIs(tag_t tag, InputKind kind) {
    const OM::Object* object = ObjectOf(tag);
    if (!object) return false;
    if (OM_is_stub(object)) return true;
    switch (kind) {
    case InputKind::Point: return IsEntityOrOfClass(tag, ES_POINT_TYPE, "Orvo::POINT");
    case InputKind::Curve: return IsCurve(tag);
    case InputKind::Face: return IsFace(tag);
    case InputKind::Planar:
        return IsEntityOrOfClass(tag, ES_PLANE_TYPE, "Orvo::PLANE") ||
               IsEntityOrOfClass(tag, DPLANE_TYPE, "Orvo::DPLANE") || IsFace(tag);
    case InputKind::Direction: return IsEntityOrOfClass(tag, DIRR_ENTITY_TYPE, "Orvo::DIRR");
    case InputKind::DirectionOrLine: return IsEntityOrOfClass(tag, DIRR_ENTITY_TYPE, "Orvo::DIRR") || IsCurve(tag);
    case InputKind::Axis: return IsEntityOrOfClass(tag, AXIS_ENTITY_TYPE, "Orvo::AXIS");
    case InputKind::DatumAxis: return IsEntityOrOfClass(tag, DAXIS_TYPE, "Orvo::DAXIS");
    case InputKind::Scalar: return IsEntityOrOfClass(tag, SCALAR_ENTITY_TYPE, "Orvo::SCALAR");
    case InputKind::Offset: return IsEntityOrOfClass(tag, OFFSET_ENTITY_TYPE, "Orvo::OFFSET");
    case InputKind::Xform: return IsEntityOrOfClass(tag, XFORM_ENTITY_TYPE, "Orvo::XFORM");
    case InputKind::Csys: return IsEntityOrOfClass(tag, ES_CSYS_TYPE, "Orvo::CSYSTEM");
    case InputKind::Expression:
        // The object is read again from the prototype and may now be null or a stub. The next line
        // settles both, null as false and a stub as true, before the class id is asked.
        object = ObjectOf(PrototypeOf(tag));
        if (!object || OM_is_stub(object)) return object != nullptr;
        return IsOfClass(object, EXP_expressionClassId) || IsOfClass(object, ExpVectorClassId) ||
               IsOfClass(object, ExpPointClassId);
    }
    return false;
}

const char* InputClassName(tag_t tag) {
    const OM::Object* object = ObjectOf(tag);
    return object ? OM_ask_class_name(object->GetClassId()) : "NULL";
}

// Does nothing when ok is true. The class name in the message comes from InputClassName, which
// gives "NULL" for a tag without an object, so a dead tag can be reported as well.
void RequireInput(bool ok, tag_t tag, int code, const char* expected) {
    if (!ok) ERROR_raise(__FILE__, __LINE__, code, "%s %u is not of class %s", InputClassName(tag), tag, expected);
}

void RequireInput(tag_t tag, InputKind kind, int code) {
    RequireInput(InputIs(tag, kind), tag, code, ExpectedOf(kind));
}

// The test is against NULL_TAG and not RefIsSet: a tombstone tag counts as given and is refused by
// InputIs.
void RequireOptionalInput(tag_t tag, InputKind kind, int code) {
    if (tag != NULL_TAG) RequireInput(tag, kind, code);
}

}  // namespace Orvo::Core
