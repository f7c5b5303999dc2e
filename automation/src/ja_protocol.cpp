// The boundaries of automation calls: exceptions into result codes, the guard of
// the exported entries, the protection test of creators.
#include "automation/ja_protocol.h"

#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/exp_vector.h"
#include "docu/exp_point.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/solid.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "scriptor/call.h"

namespace {

// The host exception of a caught one; foreign ones are converted into `holder`.
const Orvo::Error::Exception& HostException(const std::exception& caught, Orvo::Error::Severe& holder) {
    const auto* known = dynamic_cast<const Orvo::Error::Exception*>(&caught);
    return known ? *known : holder.Convert(caught);
}

// An entity type, and its subtype unless kAnySubtype.
struct EntityKind {
    int type;
    int subtype;
};
constexpr int kAnySubtype = -1;
// Subtypes of the objects the automation classes stand for.
constexpr int kInfiniteLineSubtype = 2;
constexpr int kSolidEdge = 3;
constexpr int kEllipseSubtype = 2;
constexpr int kParabolaSubtype = 3;
constexpr int kHyperbolaSubtype = 4;

// The automation classes told apart by entity type.
struct EntityClass {
    const char* name;
    std::vector<EntityKind> kinds;
};
const EntityClass kEntityClasses[] = {
    {"Point", {{ES_POINT_TYPE, kAnySubtype}}},
    {"Line", {{ES_LINE_TYPE, kAnySubtype}}},
    {"InfiniteLine", {{ES_LINE_TYPE, kInfiniteLineSubtype}}},
    {"Arc", {{ES_ARC_TYPE, kAnySubtype}}},
    {"Conic", {{ES_ARC_TYPE, kAnySubtype}, {ES_CONIC_TYPE, kAnySubtype}}},
    {"Ellipse", {{ES_CONIC_TYPE, kEllipseSubtype}}},
    {"Parabola", {{ES_CONIC_TYPE, kParabolaSubtype}}},
    {"Hyperbola", {{ES_CONIC_TYPE, kHyperbolaSubtype}}},
    {"IBaseCurve",
     {{ES_LINE_TYPE, kAnySubtype},
      {ES_ARC_TYPE, kAnySubtype},
      {ES_CONIC_TYPE, kAnySubtype},
      {ES_BCURVE_TYPE, kAnySubtype},
      {PX_SOLID_TYPE, kSolidEdge}}},
    {"QVMatrix", {{ES_MATRIX_TYPE, kAnySubtype}}},
    {"CartesianCoordinateSystem", {{ES_CSYS_TYPE, kAnySubtype}}},
    {"Scalar", {{SCALAR_ENTITY_TYPE, kAnySubtype}}},
    {"Offset", {{OFFSET_ENTITY_TYPE, kAnySubtype}}},
    {"Direction", {{DIRR_ENTITY_TYPE, kAnySubtype}}},
    {"Axis", {{AXIS_ENTITY_TYPE, kAnySubtype}}},
    {"DatumAxis", {{DAXIS_TYPE, kAnySubtype}}},
    {"Xform", {{XFORM_ENTITY_TYPE, kAnySubtype}}},
    {"Plane", {{ES_PLANE_TYPE, kAnySubtype}}},
};

bool IsEntityOf(tag_t tag, const std::vector<EntityKind>& kinds) {
    if (!RM_is_entity(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    for (const EntityKind& k : kinds)
        if (k.type == type && (k.subtype == kAnySubtype || k.subtype == subtype)) return true;
    return false;
}

bool IsOfClass(tag_t tag, int classId) {
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && Orvo::OM::IsSubClass(object->GetClassId(), classId);
}

// Whether the live object is of the automation class (see JA__check_class).
bool IsOfAutomationClass(tag_t tag, const char* name) {
    // "ICurve" extends "IBaseCurve" by nothing the check can tell apart.
    if (std::strcmp(name, "ICurve") == 0) name = "IBaseCurve";
    const auto is = [name](const char* which) { return std::strcmp(name, which) == 0; };
    if (is("BasePart")) return IsOfClass(tag, Orvo::PART_part::ThisClassId);
    if (IsOfClass(tag, Orvo::PART_part::ThisClassId)) return false;  // a part is none of the others
    for (const EntityClass& c : kEntityClasses)
        if (is(c.name)) return IsEntityOf(tag, c.kinds);
    if (is("SmartObject")) return RM_is_entity(tag);  // its methods take plain entities too
    // Vector and point expressions are expressions of the automation too.
    if (is("Expression"))
        return IsOfClass(tag, EXP_expressionClassId) || IsOfClass(tag, ExpVectorClassId) ||
               IsOfClass(tag, ExpPointClassId);
    return true;  // a class of the host: any live object but a part
}

}  // namespace

void JA__check_class(tag_t tag, const char* automationClass, int code) {
    if (tag == NULL_TAG) return;
    // A component is a part occurrence itself (its prototype is a part).
    if (std::strcmp(automationClass, "Assemblies.Component") == 0) {
        if (!OCC_is_part_occurrence(tag))
            ERROR_raise(__FILE__, __LINE__, code, "Tag %u is not a %s", tag, automationClass);
        return;
    }
    const bool live = TAG_ask_pointer_of_tag(tag) != nullptr;
    const tag_t prototype = live ? OCC_ask_prototype_of_occ(tag) : tag;
    if (!live || TAG_ask_pointer_of_tag(prototype) == nullptr || !IsOfAutomationClass(prototype, automationClass))
        ERROR_raise(__FILE__, __LINE__, code, "Tag %u is not a %s", tag, automationClass);
}

int JA__convert_exception(const std::exception& caught, const char* source, int line) {
    Orvo::Error::Severe holder;
    const Orvo::Error::Exception& e = HostException(caught, holder);
    e.RecordCatchSite(source, line, 2);
    const int code = e.askCode();
    if (SCRIPTOR_had_exception(code)) e.Rethrow();
    if (code > JA_ENTRY_EXCEPTION) e.AdditionalReport();
    e.MarkHandled(2);
    // An error raised without a code of its own still failed: 0 would read as
    // success.
    return code != 0 ? code : JA_ENTRY_EXCEPTION;
}

int JA__convert_exception_for_print(const std::exception& caught, const char* source, int line) {
    Orvo::Error::Severe holder;
    const Orvo::Error::Exception& e = HostException(caught, holder);
    e.RecordCatchSite(source, line, 0);
    const int code = e.askCode();
    if (code > JA_ENTRY_EXCEPTION) e.AdditionalReport();
    e.MarkHandled(0);
    return code;
}

bool JA__accept_at_entry() {
    unsigned int code = 0;
    try {
        throw;
    } catch (const Orvo::Error::Exception& e) {
        code = static_cast<unsigned int>(e.askCode());
    } catch (...) {
        code = 0;
    }
    return SCRIPTOR_wnt_exception(code, nullptr);
}

void JA__raise_not_available(tag_t object, const char* kind) {
    ERROR_raise(__FILE__, __LINE__, JA_ERR_NOT_AVAILABLE,
                "The following object is currently not supported for this %s type: %u", kind, object);
}

tag_t JA__prototype_of(tag_t object) { return OCC_ask_prototype_of_occ(object); }

void JA__assert(bool condition, const char* text, const char* file, int line) {
    if (MACH__checking_level > 0 && !condition) ERROR_assertion_failed(file, line, "%s", text);
}

bool JAUTL_SMART_OBJECT_ensure_update_protected(tag_t object, const char* name) {
    if (object == NULL_TAG) return false;
    const tag_t prototype = JA__prototype_of(object);
    if (PART_is_part_fully_loaded(PART_ask_part_of_object(prototype))) return false;
    JAUTL_UPDATE__ensure_update_protected(name);
    return true;
}

bool JAUTL_SMART_OBJECT_ensure_update_protected(const char* name, int count, const tag_t* objects) {
    for (int i = 0; objects && i < count; ++i)
        if (JAUTL_SMART_OBJECT_ensure_update_protected(objects[i], name)) return true;
    return false;
}
