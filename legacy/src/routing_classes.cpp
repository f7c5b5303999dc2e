// The older build's routing definitions: directions along a port's alignment
// or rotation vector or at a segment end, points at a route position, a segment
// end, on a port's alignment line or offset by a routing expression, the port
// extension scalar, and the fixed-length spline through route points. Their
// statics, object-manager callbacks and holder constructors (attribute tables as
// stored parts carry them, parents declared once registered); the holders are
// defined in older_build_registration.cpp.
#include "legacy/older_build_classes.h"
#include "older_build_registration.h"

#include <iterator>
#include <new>

#include "bedrock/om_class.h"
#include "docu/so.h"

namespace Orvo {

namespace {

using OlderBuild::BuildTableOnce;
using OlderBuild::DeclareParents;
using OlderBuild::Entry;
using OlderBuild::kDefinitionFlags;
using OlderBuild::Register;

// The schemas' name lists: each starts with the schema's former name.
const char* const kBcurveSchemaNames[] = {"BCURVE", "Orvo::BCURVE"};
// Shared by the three DIRR classes below, so a change here reaches all three registrations.
const char* const kDirrSchemaNames[] = {"DIRR", "Orvo::DIRR"};
const char* const kPointSchemaNames[] = {"POINT", "Orvo::POINT"};
const char* const kScalarSchemaNames[] = {"SCALAR", "Orvo::SCALAR"};

// Allowed target classes of references.
const char* const kDirrTarget[] = {"Orvo::DIRR"};
const char* const kPointTarget[] = {"Orvo::POINT"};
const char* const kScalarTarget[] = {"Orvo::SCALAR"};

// The unit property of lengths (unit code 0x889).
const OM::UnitEntry kLengthUnit[] = {{0x889, 0, 0, 0}};
// The table row keeps a pointer to this object, so it has to live as long as the static table
// does.
const OM::UnitProperty kLengthProperty = {1, kLengthUnit};

}  // namespace

// ---- DIRR_from_port_align_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(DIRR_from_port_align_parms, DIRR_parms)
OM::AttributeId DIRR_from_port_align_parms::portAttId;
// The table row and the parent declaration take the address of such an id, and the evaluations in
// routing_definitions.cpp pass the id itself to the object manager. It therefore has to be one
// static object per attribute.
OM::AttributeId DIRR_from_port_align_parms::flipAttId;

// The holders here share one pattern: fill a static attribute table under a guard, register the
// class with it, then declare the attributes that refer to parent objects. Registration needs the
// filled table, and the parent declaration needs the registered class.
DIRR_from_port_align_parmsRegistrantHolder::DIRR_from_port_align_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[2];
    // The static table is filled under the guard, while the registration below runs at each
    // construction. Each holder here passes its own number (6 to 9 and 11 to 15 are taken), and a
    // new holder needs one that no other uses.
    if (BuildTableOnce(7)) {
        // Name, number and type describe the attribute as stored parts carry it, so changing one
        // of them changes what can be read back from such parts.
        table[0] = Entry(&DIRR_from_port_align_parmsClassId, &DIRR_from_port_align_parms::portAttId, "port", 1101,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(DIRR_from_port_align_parms, port));
        table[1] = Entry(&DIRR_from_port_align_parmsClassId, &DIRR_from_port_align_parms::flipAttId, "flip", 1102,
                         OM::kTypeLogical, 0x0, OM_FIELD_OFFSET(DIRR_from_port_align_parms, flip));
    }
    // std::size(table) hands over the declared array size, not the number of rows filled. A new
    // attribute needs both a larger array and a row of its own, or an unfilled row would be
    // registered.
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(DIRR_from_port_align_parms, 1100, kDefinitionFlags, std::size(table),
                                              table, "Orvo::DIRR_parms", "Orvo::DIRR", kDirrSchemaNames);
    // Without a registrant there is no class to declare parents for, so the step is skipped and
    // nothing is raised here. The lambda captures nothing and names statics alone, so it does not
    // depend on the constructor's locals.
    if (m_registrant)
        DeclareParents([] {
            // The direction is computed from the port, hence a parent; flip is a plain value and
            // is not declared. The final argument is false for a single tag and true for a tag
            // array, in step with the array argument of Entry.
            SO_declare_parent_attribute(DIRR_from_port_align_parmsClassId, &DIRR_from_port_align_parms::portAttId,
                                        false);
        });
}

// ---- DIRR_from_segment_end_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(DIRR_from_segment_end_parms, DIRR_parms)
OM::AttributeId DIRR_from_segment_end_parms::segmentAttId;
OM::AttributeId DIRR_from_segment_end_parms::endAttId;
OM::AttributeId DIRR_from_segment_end_parms::flipAttId;

DIRR_from_segment_end_parmsRegistrantHolder::DIRR_from_segment_end_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[3];
    if (BuildTableOnce(8)) {
        table[0] = Entry(&DIRR_from_segment_end_parmsClassId, &DIRR_from_segment_end_parms::segmentAttId, "segment",
                         1201, OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(DIRR_from_segment_end_parms, segment));
        // The rows do not follow the stored numbers: end has 1203 but stands before flip with
        // 1202. When rows are moved, name and number have to stay together.
        table[1] = Entry(&DIRR_from_segment_end_parmsClassId, &DIRR_from_segment_end_parms::endAttId, "end", 1203,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(DIRR_from_segment_end_parms, end));
        table[2] = Entry(&DIRR_from_segment_end_parmsClassId, &DIRR_from_segment_end_parms::flipAttId, "flip", 1202,
                         OM::kTypeLogical, 0x0, OM_FIELD_OFFSET(DIRR_from_segment_end_parms, flip));
    }
    // Registers with 1200, from which the row numbers 1201 to 1203 count up.
    // SCALAR_port_extension_parms uses 1200 to 1203 as well, under the SCALAR schema, so these
    // numbers do not identify a class by themselves.
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(DIRR_from_segment_end_parms, 1200, kDefinitionFlags, std::size(table),
                                              table, "Orvo::DIRR_parms", "Orvo::DIRR", kDirrSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(DIRR_from_segment_end_parmsClassId, &DIRR_from_segment_end_parms::segmentAttId,
                                        false);
        });
}

// ---- DIRR_from_port_rotate_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(DIRR_from_port_rotate_parms, DIRR_parms)
OM::AttributeId DIRR_from_port_rotate_parms::portAttId;
// Applied to a direction freshly read or derived from the port, not to one carried over from the
// last evaluation; evaluate_dirr_parms keeps the two apart.
OM::AttributeId DIRR_from_port_rotate_parms::flipAttId;

// Has the same two attributes as the alignment direction, with the same types and flag words.
// Class id, attribute ids, numbers and guard number differ, so a block copied from there needs all
// of these changed.
DIRR_from_port_rotate_parmsRegistrantHolder::DIRR_from_port_rotate_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[2];
    if (BuildTableOnce(9)) {
        table[0] = Entry(&DIRR_from_port_rotate_parmsClassId, &DIRR_from_port_rotate_parms::portAttId, "port", 1501,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(DIRR_from_port_rotate_parms, port));
        table[1] = Entry(&DIRR_from_port_rotate_parmsClassId, &DIRR_from_port_rotate_parms::flipAttId, "flip", 1502,
                         OM::kTypeLogical, 0x0, OM_FIELD_OFFSET(DIRR_from_port_rotate_parms, flip));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(DIRR_from_port_rotate_parms, 1500, kDefinitionFlags, std::size(table),
                                              table, "Orvo::DIRR_parms", "Orvo::DIRR", kDirrSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(DIRR_from_port_rotate_parmsClassId, &DIRR_from_port_rotate_parms::portAttId,
                                        false);
        });
}

// ---- POINT_at_segment_end_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(POINT_at_segment_end_parms, POINT_extract_parms)
OM::AttributeId POINT_at_segment_end_parms::segmentAttId;
// Holds a short. The creator converts the int through SegmentEnd first, so an end outside the
// range of a short is refused before an entity exists.
OM::AttributeId POINT_at_segment_end_parms::endAttId;

POINT_at_segment_end_parmsRegistrantHolder::POINT_at_segment_end_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[2];
    if (BuildTableOnce(11)) {
        table[0] = Entry(&POINT_at_segment_end_parmsClassId, &POINT_at_segment_end_parms::segmentAttId, "segment", 2301,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(POINT_at_segment_end_parms, segment));
        table[1] = Entry(&POINT_at_segment_end_parmsClassId, &POINT_at_segment_end_parms::endAttId, "end", 2302,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(POINT_at_segment_end_parms, end));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(POINT_at_segment_end_parms, 2300, kDefinitionFlags, std::size(table),
                                              table, "Orvo::POINT_extract_parms", "Orvo::POINT", kPointSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(POINT_at_segment_end_parmsClassId, &POINT_at_segment_end_parms::segmentAttId,
                                        false);
        });
}

// ---- POINT_at_route_pos_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(POINT_at_route_pos_parms, POINT_extract_parms)
OM::AttributeId POINT_at_route_pos_parms::routeAttId;

// Adds the route position alone. The frame that the evaluation may apply comes from GetXform and
// is set through SetXform, so it has no row in this table.
POINT_at_route_pos_parmsRegistrantHolder::POINT_at_route_pos_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(12)) {
        table[0] = Entry(&POINT_at_route_pos_parmsClassId, &POINT_at_route_pos_parms::routeAttId, "route", 2401,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(POINT_at_route_pos_parms, route));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(POINT_at_route_pos_parms, 2400, kDefinitionFlags, std::size(table), table,
                                              "Orvo::POINT_extract_parms", "Orvo::POINT", kPointSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            // The route tag is declared as stored, which can be an occurrence: the creator does
            // not replace it by its prototype, and the evaluation resolves it when it reads.
            SO_declare_parent_attribute(POINT_at_route_pos_parmsClassId, &POINT_at_route_pos_parms::routeAttId, false);
        });
}

// ---- POINT_on_port_align_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(POINT_on_port_align_parms, POINT_extract_parms)
OM::AttributeId POINT_on_port_align_parms::distanceAttId;

// The port has no row here although the point depends on it: ask_route_object and set_route_object
// go through GetPoint and SetPoint of the base.
POINT_on_port_align_parmsRegistrantHolder::POINT_on_port_align_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(13)) {
        // A tag, not a double: the distance is a scalar object that the evaluation reads with
        // SCALAR_ask_double, and NULL_TAG there counts as distance 0.
        table[0] = Entry(&POINT_on_port_align_parmsClassId, &POINT_on_port_align_parms::distanceAttId, "distance", 3601,
                         OM::kTypeTag, 0x204000, OM_FIELD_OFFSET(POINT_on_port_align_parms, distance));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(POINT_on_port_align_parms, 3600, kDefinitionFlags, std::size(table),
                                              table, "Orvo::POINT_extract_parms", "Orvo::POINT", kPointSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(POINT_on_port_align_parmsClassId, &POINT_on_port_align_parms::distanceAttId,
                                        false);
        });
}

// ---- POINT_route_offset_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(POINT_route_offset_parms, POINT_parms)
OM::AttributeId POINT_route_offset_parms::max_path_stock_dia_valAttId;
// Derived data: sync_referenced_exp_vars rebuilds this array from the offset string during the
// evaluation, so the creator does not set it.
OM::AttributeId POINT_route_offset_parms::referenced_exp_varsAttId;
OM::AttributeId POINT_route_offset_parms::offset_exp_stringAttId;
OM::AttributeId POINT_route_offset_parms::vectorAttId;
OM::AttributeId POINT_route_offset_parms::originAttId;

// The five rows run from number 4105 down to 4101, while the parents are declared below in
// ascending number order.
POINT_route_offset_parmsRegistrantHolder::POINT_route_offset_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[5];
    if (BuildTableOnce(14)) {
        table[0] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::max_path_stock_dia_valAttId,
                         "max_path_stock_dia_val", 4105, OM::kTypeDouble, 0x0,
                         OM_FIELD_OFFSET(POINT_route_offset_parms, max_path_stock_dia_val));
        // Has to follow the assignment of table[0], which replaces the whole row and would drop a
        // unit property set earlier.
        table[0].unitProperty = &kLengthProperty;
        // The true after the offset marks a tag array, so this attribute is read and written by
        // length and element index, and its parent declaration has to pass true as well.
        table[1] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::referenced_exp_varsAttId,
                         "referenced_exp_vars", 4104, OM::kTypeTag, 0x3204200,
                         OM_FIELD_OFFSET(POINT_route_offset_parms, referenced_exp_vars), true);
        table[2] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::offset_exp_stringAttId,
                         "offset_exp_string", 4103, OM::kTypeString, 0x200,
                         OM_FIELD_OFFSET(POINT_route_offset_parms, offset_exp_string));
        // The false has to be written out because the target list comes after the array argument.
        // The target fits the evaluation, which passes the vector to DIRR_ask_direction.
        table[3] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::vectorAttId, "vector", 4102,
                         OM::kTypeTag, 0x1604000, OM_FIELD_OFFSET(POINT_route_offset_parms, vector), false,
                         kDirrTarget);
        table[4] = Entry(&POINT_route_offset_parmsClassId, &POINT_route_offset_parms::originAttId, "origin", 4101,
                         OM::kTypeTag, 0x1604000, OM_FIELD_OFFSET(POINT_route_offset_parms, origin), false,
                         kPointTarget);
    }
    // The base is POINT_parms, not the POINT_extract_parms of the other points here: the position
    // is computed from an origin, a vector and a string instead of being taken from one source
    // object.
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(POINT_route_offset_parms, 4100, kDefinitionFlags, std::size(table), table,
                                              "Orvo::POINT_parms", "Orvo::POINT", kPointSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(POINT_route_offset_parmsClassId, &POINT_route_offset_parms::originAttId, false);
            SO_declare_parent_attribute(POINT_route_offset_parmsClassId, &POINT_route_offset_parms::vectorAttId, false);
            // The offset string is text and cannot be a parent. The expressions it names are
            // declared through this array, so that a change of one of them can reach the point
            // although the string stays the same.
            SO_declare_parent_attribute(POINT_route_offset_parmsClassId,
                                        &POINT_route_offset_parms::referenced_exp_varsAttId, true);
        });
}

// ---- SCALAR_port_extension_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(SCALAR_port_extension_parms, SCALAR_parms)
OM::AttributeId SCALAR_port_extension_parms::portAttId;
// The assembly frame in which the stored port is looked up again as an occurrence; with NULL_TAG
// the stored port is used as it is.
OM::AttributeId SCALAR_port_extension_parms::xformAttId;
// Chooses between two lengths of the port: true reads ROUTE_ask_port_back_extension, false
// ROUTE_ask_port_extension_length.
OM::AttributeId SCALAR_port_extension_parms::back_extensionAttId;

SCALAR_port_extension_parmsRegistrantHolder::SCALAR_port_extension_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[3];
    if (BuildTableOnce(15)) {
        table[0] = Entry(&SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::portAttId, "port", 1201,
                         OM::kTypeTag, 0x40604000, OM_FIELD_OFFSET(SCALAR_port_extension_parms, port));
        table[1] = Entry(&SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::xformAttId, "xform", 1202,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(SCALAR_port_extension_parms, xform));
        table[2] = Entry(&SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::back_extensionAttId,
                         "back_extension", 1203, OM::kTypeLogical, 0x0,
                         OM_FIELD_OFFSET(SCALAR_port_extension_parms, back_extension));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(SCALAR_port_extension_parms, 1200, kDefinitionFlags, std::size(table),
                                              table, "Orvo::SCALAR_parms", "Orvo::SCALAR", kScalarSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::portAttId,
                                        false);
            // The frame is a parent too: the evaluation fails while it is not fully loaded, and
            // otherwise finds the port's occurrence through it.
            SO_declare_parent_attribute(SCALAR_port_extension_parmsClassId, &SCALAR_port_extension_parms::xformAttId,
                                        false);
        });
}

// ---- BCURVE_fixed_length_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(BCURVE_fixed_length_parms, BCURVE_parms)
OM::AttributeId BCURVE_fixed_length_parms::pointsAttId;
OM::AttributeId BCURVE_fixed_length_parms::ext_dirsAttId;
OM::AttributeId BCURVE_fixed_length_parms::fwd_ext_magsAttId;
OM::AttributeId BCURVE_fixed_length_parms::back_ext_magsAttId;
OM::AttributeId BCURVE_fixed_length_parms::lengthAttId;
OM::AttributeId BCURVE_fixed_length_parms::slack_dirAttId;
OM::AttributeId BCURVE_fixed_length_parms::slack_valueAttId;
OM::AttributeId BCURVE_fixed_length_parms::degreeAttId;
OM::AttributeId BCURVE_fixed_length_parms::slack_methodAttId;
OM::AttributeId BCURVE_fixed_length_parms::methodAttId;
OM::AttributeId BCURVE_fixed_length_parms::length_lockedAttId;

// Eleven attributes: four tag arrays, three single tags and four plain values. The seven that hold
// tags are declared as parents after registration; degree, slack_method, method and length_locked
// are not.
BCURVE_fixed_length_parmsRegistrantHolder::BCURVE_fixed_length_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[11];
    if (BuildTableOnce(6)) {
        table[0] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::pointsAttId, "points", 803,
                         OM::kTypeTag, 0x2604200, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, points), true);
        table[1] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::ext_dirsAttId, "ext_dirs", 804,
                         OM::kTypeTag, 0x2204200, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, ext_dirs), true,
                         kDirrTarget);
        table[2] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::fwd_ext_magsAttId,
                         "fwd_ext_mags", 805, OM::kTypeTag, 0x2204200,
                         OM_FIELD_OFFSET(BCURVE_fixed_length_parms, fwd_ext_mags), true, kScalarTarget);
        table[3] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::back_ext_magsAttId,
                         "back_ext_mags", 806, OM::kTypeTag, 0x2204200,
                         OM_FIELD_OFFSET(BCURVE_fixed_length_parms, back_ext_mags), true, kScalarTarget);
        table[4] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::lengthAttId, "length", 808,
                         OM::kTypeTag, 0x1a04000, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, length), false,
                         kScalarTarget);
        table[5] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::slack_dirAttId, "slack_dir",
                         809, OM::kTypeTag, 0x1204000, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, slack_dir), false,
                         kDirrTarget);
        table[6] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::slack_valueAttId, "slack_value",
                         811, OM::kTypeTag, 0x1a04000, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, slack_value), false,
                         kScalarTarget);
        table[7] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::degreeAttId, "degree", 802,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, degree));
        table[8] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::slack_methodAttId,
                         "slack_method", 810, OM::kTypeShort, 0x0,
                         OM_FIELD_OFFSET(BCURVE_fixed_length_parms, slack_method));
        table[9] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::methodAttId, "method", 801,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(BCURVE_fixed_length_parms, method));
        table[10] = Entry(&BCURVE_fixed_length_parmsClassId, &BCURVE_fixed_length_parms::length_lockedAttId,
                          "length_locked", 807, OM::kTypeLogical, 0x0,
                          OM_FIELD_OFFSET(BCURVE_fixed_length_parms, length_locked));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(BCURVE_fixed_length_parms, 800, kDefinitionFlags, std::size(table), table,
                                              "Orvo::BCURVE_parms", "Orvo::BCURVE", kBcurveSchemaNames);
    // Every object the evaluation reads: the route points, their extension
    // directions and magnitudes, the length, the slack direction and value.
    if (m_registrant)
        DeclareParents([] {
            using P = BCURVE_fixed_length_parms;
            const int id = BCURVE_fixed_length_parmsClassId;
            // The loop goes over pointers to the static ids because the call takes an address; a
            // loop over the ids by value would pass the address of a loop variable. These four
            // have the array argument set in their rows, hence true.
            for (const OM::AttributeId* array :
                 {&P::pointsAttId, &P::ext_dirsAttId, &P::fwd_ext_magsAttId, &P::back_ext_magsAttId})
                SO_declare_parent_attribute(id, array, true);
            // The single tags, hence false. A new tag attribute belongs in one of these two lists,
            // chosen by the array argument of its row.
            for (const OM::AttributeId* single : {&P::lengthAttId, &P::slack_dirAttId, &P::slack_valueAttId})
                SO_declare_parent_attribute(id, single, false);
        });
}

}  // namespace Orvo
