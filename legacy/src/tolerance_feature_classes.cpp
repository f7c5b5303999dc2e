// The older build's tolerance-feature definitions: the axes and frames of a
// datum reference frame's datums, transforms and axes, and the frame on a
// tolerance feature's plane. Their statics, object-manager callbacks and holder
// constructors (attribute tables as stored parts carry them, parents declared
// once registered); the holders are defined in older_build_registration.cpp.
#include "legacy/older_build_classes.h"
#include "older_build_registration.h"

#include <cstdint>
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
const char* const kAxisSchemaNames[] = {"AXIS", "Orvo::AXIS"};
// Every XFORM_ holder below passes this list together with the schema name "Orvo::XFORM", which is
// also its second entry; the AXIS_ holders pair "Orvo::AXIS" with the list above in the same way.
const char* const kXformSchemaNames[] = {"XFORM", "Orvo::XFORM"};

// Default of XFORM_drf_datum_parms' "infer_type": 0, of default kind 6.
const std::int16_t kInferTypeDefault = 0;
// Goes into defaultKind beside the pointer to kInferTypeDefault. The two describe one default, so
// a change of the value's type has to be checked against both.
constexpr std::uint16_t kInferTypeDefaultKind = 6;

}  // namespace

// ---- AXIS_drf_datum_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(AXIS_drf_datum_parms, AXIS_parms)
OM::AttributeId AXIS_drf_datum_parms::datumAttId;

// Constructing the holder is what registers the class. The steps depend on each other: the
// attribute table is filled, the registration call receives it and yields m_registrant, and only a
// non-null result leads to the parent declaration, which needs the class id and attribute id. The
// other holders in this file follow the same sequence and differ in their attributes, numbers,
// parent class and schema.
AXIS_drf_datum_parmsRegistrantHolder::AXIS_drf_datum_parmsRegistrantHolder() : m_registrant(nullptr) {
    // Static, so the table outlives the constructor and its address stays valid for whatever keeps
    // the pointer given at registration.
    static OM::ClassAttributeStruct table[1];
    // The argument is this holder's own slot. No two holders here share one: the AXIS_ classes use
    // 0 to 5 and the XFORM_ classes 16 to 22. A new class needs an unused number, since a reused
    // one would tie two different tables to the same slot.
    if (BuildTableOnce(0)) {
        // An entry ties together the class id, the static that identifies the attribute, its name,
        // its number, its type and its place in the object. The attribute number is the class
        // number plus the one-based position in the table, here 500 + 1 = 501.
        table[0] = Entry(&AXIS_drf_datum_parmsClassId, &AXIS_drf_datum_parms::datumAttId, "datum", 501, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(AXIS_drf_datum_parms, datum));
    }
    // The parent is given as a string, so the compiler does not check it against the base named in
    // the class definitions macro above. Both have to name the same class, here AXIS_parms.
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(AXIS_drf_datum_parms, 500, kDefinitionFlags, std::size(table), table,
                                              "Orvo::AXIS_parms", "Orvo::AXIS", kAxisSchemaNames);
    // With a null registrant the class id and attribute id can't be relied on, so no parent is
    // declared. The lambda captures nothing and reaches only statics, so it does not depend on
    // this holder or on when it is run.
    if (m_registrant)
        DeclareParents(
            [] { SO_declare_parent_attribute(AXIS_drf_datum_parmsClassId, &AXIS_drf_datum_parms::datumAttId, false); });
}

// ---- AXIS_drf_xform_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(AXIS_drf_xform_parms, AXIS_drf_datum_parms)
OM::AttributeId AXIS_drf_xform_parms::xformAttId;

// Adds a transform to the datum that AXIS_drf_datum_parms already describes.
AXIS_drf_xform_parmsRegistrantHolder::AXIS_drf_xform_parmsRegistrantHolder() : m_registrant(nullptr) {
    // One entry is enough because the table lists only what this class adds. The "datum" attribute
    // belongs to the parent's table, under number 501.
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(1)) {
        // The offset is taken in AXIS_drf_xform_parms itself, so it already allows for the fields
        // of the base classes that lie before xform.
        table[0] = Entry(&AXIS_drf_xform_parmsClassId, &AXIS_drf_xform_parms::xformAttId, "xform", 601, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(AXIS_drf_xform_parms, xform));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(AXIS_drf_xform_parms, 600, kDefinitionFlags, std::size(table), table,
                                              "Orvo::AXIS_drf_datum_parms", "Orvo::AXIS", kAxisSchemaNames);
    // Only xform is declared here; the inherited datum is declared by the parent class's own
    // holder under that class's id.
    if (m_registrant)
        DeclareParents(
            [] { SO_declare_parent_attribute(AXIS_drf_xform_parmsClassId, &AXIS_drf_xform_parms::xformAttId, false); });
}

// ---- AXIS_drf_two_xforms_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(AXIS_drf_two_xforms_parms, AXIS_drf_xform_parms)
OM::AttributeId AXIS_drf_two_xforms_parms::xform2AttId;

// Third step of a chain in which each class adds one tag: datum from AXIS_drf_datum_parms (501),
// xform from AXIS_drf_xform_parms (601) and xform2 here (701). Renaming or renumbering a class
// higher up therefore also affects this one, through its parent string.
AXIS_drf_two_xforms_parmsRegistrantHolder::AXIS_drf_two_xforms_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(2)) {
        table[0] = Entry(&AXIS_drf_two_xforms_parmsClassId, &AXIS_drf_two_xforms_parms::xform2AttId, "xform2", 701,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(AXIS_drf_two_xforms_parms, xform2));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(AXIS_drf_two_xforms_parms, 700, kDefinitionFlags, std::size(table), table,
                                              "Orvo::AXIS_drf_xform_parms", "Orvo::AXIS", kAxisSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            // The class id and the attribute id have to belong to the same class: xform2 is paired
            // with this class's id, not with that of the parent that declared xform.
            SO_declare_parent_attribute(AXIS_drf_two_xforms_parmsClassId, &AXIS_drf_two_xforms_parms::xform2AttId,
                                        false);
        });
}

// ---- AXIS_drf_axis_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(AXIS_drf_axis_parms, AXIS_drf_datum_parms)
OM::AttributeId AXIS_drf_axis_parms::axisAttId;

// Starts a second branch under AXIS_drf_datum_parms. It is a sibling of AXIS_drf_xform_parms, so
// it has a datum and an axis but no xform.
AXIS_drf_axis_parmsRegistrantHolder::AXIS_drf_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(3)) {
        table[0] = Entry(&AXIS_drf_axis_parmsClassId, &AXIS_drf_axis_parms::axisAttId, "axis", 801, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(AXIS_drf_axis_parms, axis));
    }
    // The parent string skips back to the datum class, although the class registered just above it
    // in this file is AXIS_drf_two_xforms_parms; the order of the sections does not follow the
    // inheritance.
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(AXIS_drf_axis_parms, 800, kDefinitionFlags, std::size(table), table,
                                              "Orvo::AXIS_drf_datum_parms", "Orvo::AXIS", kAxisSchemaNames);
    if (m_registrant)
        DeclareParents(
            [] { SO_declare_parent_attribute(AXIS_drf_axis_parmsClassId, &AXIS_drf_axis_parms::axisAttId, false); });
}

// ---- AXIS_drf_two_axis_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(AXIS_drf_two_axis_parms, AXIS_drf_axis_parms)
OM::AttributeId AXIS_drf_two_axis_parms::axis2AttId;

// Extends the axis branch as AXIS_drf_two_xforms_parms extends the transform branch: datum and
// axis are inherited, and axis2 is the single attribute added.
AXIS_drf_two_axis_parmsRegistrantHolder::AXIS_drf_two_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(4)) {
        table[0] = Entry(&AXIS_drf_two_axis_parmsClassId, &AXIS_drf_two_axis_parms::axis2AttId, "axis2", 901,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(AXIS_drf_two_axis_parms, axis2));
    }
    // The count comes from std::size(table), so enlarging the array changes what is registered.
    // Each added element must then also be filled inside the BuildTableOnce block.
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(AXIS_drf_two_axis_parms, 900, kDefinitionFlags, std::size(table), table,
                                              "Orvo::AXIS_drf_axis_parms", "Orvo::AXIS", kAxisSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(AXIS_drf_two_axis_parmsClassId, &AXIS_drf_two_axis_parms::axis2AttId, false);
        });
}

// ---- AXIS_drf_xform_axis_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(AXIS_drf_xform_axis_parms, AXIS_drf_datum_parms)
OM::AttributeId AXIS_drf_xform_axis_parms::xformAttId;
// Separate from AXIS_drf_axis_parms::axisAttId despite the same attribute name. This class derives
// from the datum class and from neither the transform nor the axis branch, so it needs its own ids
// for both attributes.
OM::AttributeId AXIS_drf_xform_axis_parms::axisAttId;

// Combines one transform with one axis. Since it inherits only datum, both attributes are listed
// here, which makes this the only AXIS_ table in the file with two entries.
AXIS_drf_xform_axis_parmsRegistrantHolder::AXIS_drf_xform_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[2];
    if (BuildTableOnce(5)) {
        // Position sets the number: element 0 is 1000 + 1 = 1001 and element 1 is 1000 + 2 = 1002.
        // Swapping the entries without their numbers would break that pattern.
        table[0] = Entry(&AXIS_drf_xform_axis_parmsClassId, &AXIS_drf_xform_axis_parms::xformAttId, "xform", 1001,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(AXIS_drf_xform_axis_parms, xform));
        table[1] = Entry(&AXIS_drf_xform_axis_parmsClassId, &AXIS_drf_xform_axis_parms::axisAttId, "axis", 1002,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(AXIS_drf_xform_axis_parms, axis));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(AXIS_drf_xform_axis_parms, 1000, kDefinitionFlags, std::size(table),
                                              table, "Orvo::AXIS_drf_datum_parms", "Orvo::AXIS", kAxisSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            // Each tag attribute needs its own declaration. Leaving one out would still register
            // the attribute, but the object it refers to would not be declared as a parent through
            // it.
            SO_declare_parent_attribute(AXIS_drf_xform_axis_parmsClassId, &AXIS_drf_xform_axis_parms::xformAttId,
                                        false);
            SO_declare_parent_attribute(AXIS_drf_xform_axis_parmsClassId, &AXIS_drf_xform_axis_parms::axisAttId, false);
        });
}

// ---- XFORM_tol_feature_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(XFORM_tol_feature_parms, XFORM_parms)
OM::AttributeId XFORM_tol_feature_parms::tolerance_featureAttId;
// Holds the id for the second tag of this class; both ids are used twice, once in the table and
// once in the parent declaration.
OM::AttributeId XFORM_tol_feature_parms::face_setAttId;

// Derives directly from XFORM_parms rather than from the datum class, so it carries no datum: its
// inputs are a tolerance feature and a face set.
XFORM_tol_feature_parmsRegistrantHolder::XFORM_tol_feature_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[2];
    // Slot and class number are independent. Slot 16 happens to go with class 1600, but the next
    // holder pairs slot 17 with 2800, so neither can be worked out from the other.
    if (BuildTableOnce(16)) {
        table[0] = Entry(&XFORM_tol_feature_parmsClassId, &XFORM_tol_feature_parms::tolerance_featureAttId,
                         "tolerance_feature", 1601, OM::kTypeTag, 0x2204000,
                         OM_FIELD_OFFSET(XFORM_tol_feature_parms, tolerance_feature));
        table[1] = Entry(&XFORM_tol_feature_parmsClassId, &XFORM_tol_feature_parms::face_setAttId, "face_set", 1602,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_tol_feature_parms, face_set));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(XFORM_tol_feature_parms, 1600, kDefinitionFlags, std::size(table), table,
                                              "Orvo::XFORM_parms", "Orvo::XFORM", kXformSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            // Both the tolerance feature and the face set are declared, matching the two tag
            // entries in the table.
            SO_declare_parent_attribute(XFORM_tol_feature_parmsClassId,
                                        &XFORM_tol_feature_parms::tolerance_featureAttId, false);
            SO_declare_parent_attribute(XFORM_tol_feature_parmsClassId, &XFORM_tol_feature_parms::face_setAttId, false);
        });
}

// ---- XFORM_drf_datum_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(XFORM_drf_datum_parms, XFORM_parms)
OM::AttributeId XFORM_drf_datum_parms::datumAttId;
// Id of a plain short value, unlike the other attribute ids in this file, which stand for tags.
OM::AttributeId XFORM_drf_datum_parms::infer_typeAttId;

// Base of the other XFORM_drf_ classes below, which inherit both datum and infer_type, including
// the default set up here.
XFORM_drf_datum_parmsRegistrantHolder::XFORM_drf_datum_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[2];
    if (BuildTableOnce(17)) {
        table[0] = Entry(&XFORM_drf_datum_parmsClassId, &XFORM_drf_datum_parms::datumAttId, "datum", 2801, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(XFORM_drf_datum_parms, datum));
        // The type is kTypeShort and the flags are 0x0, where the tag entries use kTypeTag and
        // 0x2204000. The entry type has to stay in step with the 16-bit default below.
        table[1] = Entry(&XFORM_drf_datum_parmsClassId, &XFORM_drf_datum_parms::infer_typeAttId, "infer_type", 2802,
                         OM::kTypeShort, 0x0, OM_FIELD_OFFSET(XFORM_drf_datum_parms, infer_type));
        // The default is set after Entry because the assignment above replaces the whole element
        // and would overwrite anything written earlier. The entry keeps an address, not the
        // number, so the constant has to have static storage.
        table[1].defaultValue = &kInferTypeDefault;
        table[1].defaultKind = kInferTypeDefaultKind;
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(XFORM_drf_datum_parms, 2800, kDefinitionFlags, std::size(table), table,
                                              "Orvo::XFORM_parms", "Orvo::XFORM", kXformSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            // Only datum is declared. infer_type holds a number rather than an object's tag, so it
            // cannot name a parent.
            SO_declare_parent_attribute(XFORM_drf_datum_parmsClassId, &XFORM_drf_datum_parms::datumAttId, false);
        });
}

// ---- XFORM_drf_xform_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(XFORM_drf_xform_parms, XFORM_drf_datum_parms)
OM::AttributeId XFORM_drf_xform_parms::xformAttId;

// Adds one transform to the inherited datum and infer_type, so its table has a single entry
// although its objects carry three attributes from this file.
XFORM_drf_xform_parmsRegistrantHolder::XFORM_drf_xform_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(18)) {
        table[0] = Entry(&XFORM_drf_xform_parmsClassId, &XFORM_drf_xform_parms::xformAttId, "xform", 2901, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(XFORM_drf_xform_parms, xform));
    }
    // Registered under the class number 2900, directly after its parent's 2800; the attribute
    // number 2901 follows from it.
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(XFORM_drf_xform_parms, 2900, kDefinitionFlags, std::size(table), table,
                                              "Orvo::XFORM_drf_datum_parms", "Orvo::XFORM", kXformSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(XFORM_drf_xform_parmsClassId, &XFORM_drf_xform_parms::xformAttId, false);
        });
}

// ---- XFORM_drf_two_xforms_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(XFORM_drf_two_xforms_parms, XFORM_drf_xform_parms)
OM::AttributeId XFORM_drf_two_xforms_parms::xform2AttId;

// Adds xform2 to what the chain already gives: datum (2801), infer_type (2802) and xform (2901),
// with 3001 for the new attribute.
XFORM_drf_two_xforms_parmsRegistrantHolder::XFORM_drf_two_xforms_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(19)) {
        table[0] = Entry(&XFORM_drf_two_xforms_parmsClassId, &XFORM_drf_two_xforms_parms::xform2AttId, "xform2", 3001,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_drf_two_xforms_parms, xform2));
    }
    // The direct parent is the one-transform class. Naming XFORM_drf_datum_parms here would leave
    // xform out of the registered ancestry while the C++ base still has it.
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(XFORM_drf_two_xforms_parms, 3000, kDefinitionFlags, std::size(table),
                                              table, "Orvo::XFORM_drf_xform_parms", "Orvo::XFORM", kXformSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            SO_declare_parent_attribute(XFORM_drf_two_xforms_parmsClassId, &XFORM_drf_two_xforms_parms::xform2AttId,
                                        false);
        });
}

// ---- XFORM_drf_axis_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(XFORM_drf_axis_parms, XFORM_drf_datum_parms)
OM::AttributeId XFORM_drf_axis_parms::axisAttId;

// Branches off at the datum class again, so an object of this class has an axis but neither xform
// nor xform2.
XFORM_drf_axis_parmsRegistrantHolder::XFORM_drf_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(20)) {
        table[0] = Entry(&XFORM_drf_axis_parmsClassId, &XFORM_drf_axis_parms::axisAttId, "axis", 3101, OM::kTypeTag,
                         0x2204000, OM_FIELD_OFFSET(XFORM_drf_axis_parms, axis));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(XFORM_drf_axis_parms, 3100, kDefinitionFlags, std::size(table), table,
                                              "Orvo::XFORM_drf_datum_parms", "Orvo::XFORM", kXformSchemaNames);
    if (m_registrant)
        DeclareParents(
            [] { SO_declare_parent_attribute(XFORM_drf_axis_parmsClassId, &XFORM_drf_axis_parms::axisAttId, false); });
}

// ---- XFORM_drf_two_axis_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(XFORM_drf_two_axis_parms, XFORM_drf_axis_parms)
OM::AttributeId XFORM_drf_two_axis_parms::axis2AttId;

// Continues the axis branch with a second axis. The first one keeps the id and number 3101 given
// by XFORM_drf_axis_parms.
XFORM_drf_two_axis_parmsRegistrantHolder::XFORM_drf_two_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[1];
    if (BuildTableOnce(21)) {
        table[0] = Entry(&XFORM_drf_two_axis_parmsClassId, &XFORM_drf_two_axis_parms::axis2AttId, "axis2", 3201,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_drf_two_axis_parms, axis2));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(XFORM_drf_two_axis_parms, 3200, kDefinitionFlags, std::size(table), table,
                                              "Orvo::XFORM_drf_axis_parms", "Orvo::XFORM", kXformSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            // Uses axis2AttId, not the inherited axisAttId, which is already declared under the
            // parent's class id.
            SO_declare_parent_attribute(XFORM_drf_two_axis_parmsClassId, &XFORM_drf_two_axis_parms::axis2AttId, false);
        });
}

// ---- XFORM_drf_xform_axis_parms ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(XFORM_drf_xform_axis_parms, XFORM_drf_datum_parms)
OM::AttributeId XFORM_drf_xform_axis_parms::xformAttId;
// Distinct from XFORM_drf_axis_parms::axisAttId, because that class is a sibling and not a base of
// this one.
OM::AttributeId XFORM_drf_xform_axis_parms::axisAttId;

// The XFORM_ counterpart of AXIS_drf_xform_axis_parms: both tags are new relative to the datum
// parent, so the table needs two entries.
XFORM_drf_xform_axis_parmsRegistrantHolder::XFORM_drf_xform_axis_parmsRegistrantHolder() : m_registrant(nullptr) {
    static OM::ClassAttributeStruct table[2];
    // 22 is the highest slot used in this file.
    if (BuildTableOnce(22)) {
        table[0] = Entry(&XFORM_drf_xform_axis_parmsClassId, &XFORM_drf_xform_axis_parms::xformAttId, "xform", 3301,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_drf_xform_axis_parms, xform));
        table[1] = Entry(&XFORM_drf_xform_axis_parmsClassId, &XFORM_drf_xform_axis_parms::axisAttId, "axis", 3302,
                         OM::kTypeTag, 0x2204000, OM_FIELD_OFFSET(XFORM_drf_xform_axis_parms, axis));
    }
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(XFORM_drf_xform_axis_parms, 3300, kDefinitionFlags, std::size(table),
                                              table, "Orvo::XFORM_drf_datum_parms", "Orvo::XFORM", kXformSchemaNames);
    if (m_registrant)
        DeclareParents([] {
            // One declaration per tag entry in the table, in the same order; a tag attribute added
            // to the table needs one here as well.
            SO_declare_parent_attribute(XFORM_drf_xform_axis_parmsClassId, &XFORM_drf_xform_axis_parms::xformAttId,
                                        false);
            SO_declare_parent_attribute(XFORM_drf_xform_axis_parmsClassId, &XFORM_drf_xform_axis_parms::axisAttId,
                                        false);
        });
}

}  // namespace Orvo
