// Registration of the older build's own classes: one static holder per class,
// whose constructor builds the class's attribute table once and registers the
// class with the object manager, superclasses first (the holders are defined at
// the end of this file in that order; the library's other classes registered
// before any of them, at a higher initialisation priority). The classes, their
// callbacks and holder constructors are defined by application: routing
// (routing_classes.cpp), tolerance features (tolerance_feature_classes.cpp) and
// the rule-language link of components (klink_component.cpp); what a holder reads
// there (class ids, attribute ids, name lists) is constant-initialised, so it is
// in place whichever file initialises first.
//
// A registration that fails (no memory, or a refusal of the object manager)
// must not end the host from a static initialiser: the holder catches it, notes
// it on the host log and leaves the class id 0, which the start-up step of the
// older build (LEGACY_check_class_registration) reports naming the class.
// Holders are never destroyed by the library, and unregister nothing. The
// definitions declare every object their evaluations read a parent of the update
// engine once their class registered.
#include "legacy/older_build_classes.h"
#include "older_build_registration.h"

#include <cstdint>
#include <exception>
#include <iterator>
#include <new>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_describe.h"
#include "bedrock/om_null_attribute.h"
#include "legacy/legacy.h"

namespace Orvo::OlderBuild {

namespace {

std::uint32_t g_tablesBuilt = 0;

// The schema version of the family a class joins: that of its superclass, which
// registered before it.
unsigned SchemaVersionOf(const char* superclass) {
    unsigned version = 0;
    OM_ask_class_schema(OM_lookup_class(superclass), &version, nullptr);
    return version;
}

}  // namespace

bool BuildTableOnce(unsigned bit) {
    if (g_tablesBuilt & (1u << bit)) return false;
    g_tablesBuilt |= 1u << bit;
    return true;
}

OM::ClassAttributeStruct Entry(int* classId, OM::AttributeId* id, const char* name, std::uint32_t number,
                               std::uint16_t type, std::uint32_t flags, std::uint32_t offset, bool array,
                               const char* const* target) {
    OM::ClassAttributeStruct entry{};
    entry.classIdVariable = classId;
    entry.attributeId = id;
    entry.nullId = OM_null_attribute;
    entry.name = name;
    entry.number = number;
    entry.type = type;
    entry.flags = flags;
    entry.fieldOffset = offset;
    entry.elementCount = array ? OM::kVariableLength : 0;
    if (target) {
        entry.targetClassNames = target;
        entry.targetCount = 1;
    }
    return entry;
}

OM::ClassRegistrant* Register(const Registration& r) noexcept {
    void* memory = nullptr;
    try {
        // No memory raises (the host's allocator never answers null): noted below.
        memory = Memory::CppMemory::allocate(sizeof(OM::ClassRegistrant));
        return new (memory)
            OM::ClassRegistrant(r.className, 1, r.formerName, r.classId, r.number, r.flags, r.attributeCount, r.table,
                                r.superclass, r.schema, r.schemaNameCount, r.schemaNames, SchemaVersionOf(r.superclass),
                                r.create, r.size, nullptr, nullptr);
    } catch (const std::exception& e) {
        if (memory) Memory::CppMemory::free(memory);
        ERROR_note("Class %s of the older build is not registered: %s\n", r.className, e.what());
    } catch (...) {
        if (memory) Memory::CppMemory::free(memory);
        ERROR_note("Class %s of the older build is not registered\n", r.className);
    }
    return nullptr;
}

void NoteParentsNotDeclared() noexcept { ERROR_note("Parents of a class of the older build are not declared\n"); }

}  // namespace Orvo::OlderBuild

namespace Orvo {

// The holders, superclasses first: constructed in this order when the library loads.
AXIS_drf_datum_parmsRegistrantHolder AXIS_drf_datum_parmsRegistrantHolder::s_holder;
AXIS_drf_xform_parmsRegistrantHolder AXIS_drf_xform_parmsRegistrantHolder::s_holder;
AXIS_drf_two_xforms_parmsRegistrantHolder AXIS_drf_two_xforms_parmsRegistrantHolder::s_holder;
AXIS_drf_axis_parmsRegistrantHolder AXIS_drf_axis_parmsRegistrantHolder::s_holder;
AXIS_drf_two_axis_parmsRegistrantHolder AXIS_drf_two_axis_parmsRegistrantHolder::s_holder;
AXIS_drf_xform_axis_parmsRegistrantHolder AXIS_drf_xform_axis_parmsRegistrantHolder::s_holder;
BCURVE_fixed_length_parmsRegistrantHolder BCURVE_fixed_length_parmsRegistrantHolder::s_holder;
DIRR_from_port_align_parmsRegistrantHolder DIRR_from_port_align_parmsRegistrantHolder::s_holder;
DIRR_from_segment_end_parmsRegistrantHolder DIRR_from_segment_end_parmsRegistrantHolder::s_holder;
DIRR_from_port_rotate_parmsRegistrantHolder DIRR_from_port_rotate_parmsRegistrantHolder::s_holder;
KLINK_componentRegistrantHolder KLINK_componentRegistrantHolder::s_holder;
POINT_at_segment_end_parmsRegistrantHolder POINT_at_segment_end_parmsRegistrantHolder::s_holder;
POINT_at_route_pos_parmsRegistrantHolder POINT_at_route_pos_parmsRegistrantHolder::s_holder;
POINT_on_port_align_parmsRegistrantHolder POINT_on_port_align_parmsRegistrantHolder::s_holder;
POINT_route_offset_parmsRegistrantHolder POINT_route_offset_parmsRegistrantHolder::s_holder;
SCALAR_port_extension_parmsRegistrantHolder SCALAR_port_extension_parmsRegistrantHolder::s_holder;
XFORM_tol_feature_parmsRegistrantHolder XFORM_tol_feature_parmsRegistrantHolder::s_holder;
XFORM_drf_datum_parmsRegistrantHolder XFORM_drf_datum_parmsRegistrantHolder::s_holder;
XFORM_drf_xform_parmsRegistrantHolder XFORM_drf_xform_parmsRegistrantHolder::s_holder;
XFORM_drf_two_xforms_parmsRegistrantHolder XFORM_drf_two_xforms_parmsRegistrantHolder::s_holder;
XFORM_drf_axis_parmsRegistrantHolder XFORM_drf_axis_parmsRegistrantHolder::s_holder;
XFORM_drf_two_axis_parmsRegistrantHolder XFORM_drf_two_axis_parmsRegistrantHolder::s_holder;
XFORM_drf_xform_axis_parmsRegistrantHolder XFORM_drf_xform_axis_parmsRegistrantHolder::s_holder;

}  // namespace Orvo

namespace {

const LEGACY_class_s kClasses[] = {
    {"Orvo::AXIS_drf_datum_parms", &Orvo::AXIS_drf_datum_parmsClassId},
    {"Orvo::AXIS_drf_xform_parms", &Orvo::AXIS_drf_xform_parmsClassId},
    {"Orvo::AXIS_drf_two_xforms_parms", &Orvo::AXIS_drf_two_xforms_parmsClassId},
    {"Orvo::AXIS_drf_axis_parms", &Orvo::AXIS_drf_axis_parmsClassId},
    {"Orvo::AXIS_drf_two_axis_parms", &Orvo::AXIS_drf_two_axis_parmsClassId},
    {"Orvo::AXIS_drf_xform_axis_parms", &Orvo::AXIS_drf_xform_axis_parmsClassId},
    {"Orvo::BCURVE_fixed_length_parms", &Orvo::BCURVE_fixed_length_parmsClassId},
    {"Orvo::DIRR_from_port_align_parms", &Orvo::DIRR_from_port_align_parmsClassId},
    {"Orvo::DIRR_from_segment_end_parms", &Orvo::DIRR_from_segment_end_parmsClassId},
    {"Orvo::DIRR_from_port_rotate_parms", &Orvo::DIRR_from_port_rotate_parmsClassId},
    {"Orvo::KLINK_component", &Orvo::KLINK_componentClassId},
    {"Orvo::POINT_at_segment_end_parms", &Orvo::POINT_at_segment_end_parmsClassId},
    {"Orvo::POINT_at_route_pos_parms", &Orvo::POINT_at_route_pos_parmsClassId},
    {"Orvo::POINT_on_port_align_parms", &Orvo::POINT_on_port_align_parmsClassId},
    {"Orvo::POINT_route_offset_parms", &Orvo::POINT_route_offset_parmsClassId},
    {"Orvo::SCALAR_port_extension_parms", &Orvo::SCALAR_port_extension_parmsClassId},
    {"Orvo::XFORM_tol_feature_parms", &Orvo::XFORM_tol_feature_parmsClassId},
    {"Orvo::XFORM_drf_datum_parms", &Orvo::XFORM_drf_datum_parmsClassId},
    {"Orvo::XFORM_drf_xform_parms", &Orvo::XFORM_drf_xform_parmsClassId},
    {"Orvo::XFORM_drf_two_xforms_parms", &Orvo::XFORM_drf_two_xforms_parmsClassId},
    {"Orvo::XFORM_drf_axis_parms", &Orvo::XFORM_drf_axis_parmsClassId},
    {"Orvo::XFORM_drf_two_axis_parms", &Orvo::XFORM_drf_two_axis_parmsClassId},
    {"Orvo::XFORM_drf_xform_axis_parms", &Orvo::XFORM_drf_xform_axis_parmsClassId},
};

}  // namespace

const LEGACY_class_s* LEGACY_ask_classes(int* count) {
    if (count) *count = static_cast<int>(std::size(kClasses));
    return kClasses;
}

void LEGACY_check_class_registration() {
    for (const LEGACY_class_s& c : kClasses)
        if (*c.classId == 0)
            ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_CLASS_NOT_REGISTERED,
                        "Class %s of the older build is not registered", c.name);
}
