// Registration of the part library's own classes with the object manager: the
// entity bases, records, parts, the smart-object bases and expressions. All of
// them live in one schema; the registrants are built at load, in this order.
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "docu/exp.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu_internal.h"

using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
using Orvo::OM::AttributeId;
using Orvo::OM::ClassAttributeStruct;
using Orvo::OM::ClassRegistrant;
namespace OM = Orvo::OM;

// Describes eight classes to the object manager. A table for each class with stored fields of its
// own gives every field's name, number, offset and type, and a registrant joins the table to the
// class's name, superclass, schema and creation functions. The class ids start at 0, and tables
// and registrants share them by address. Initialisation runs from top to bottom within one source,
// so the tables must stay above the registrants that read them.
int RM_entityClassId = 0;
int RM_displayable_entityClassId = 0;
int RM_recordClassId = 0;
int RM_transient_objectClassId = 0;
int PART_partClassId = 0;
int SOClassId = 0;
int SO_parmsClassId = 0;
int EXP_expressionClassId = 0;

namespace Orvo {

// Each class sees its id through a reference to the global above, one number under two names.
// Whatever is written to the global later shows in ThisClassId, where a copy made here would keep
// the 0 it started with.
int& RM_entity::ThisClassId = RM_entityClassId;
int& RM_displayable_entity::ThisClassId = RM_displayable_entityClassId;
int& RM_record::ThisClassId = RM_recordClassId;
int& RM_transient_object::ThisClassId = RM_transient_objectClassId;
int& PART_part::ThisClassId = PART_partClassId;
int& SO::ThisClassId = SOClassId;
int& SO_parms::ThisClassId = SO_parmsClassId;
int& EXP_expression::ThisClassId = EXP_expressionClassId;

// The tables below take the addresses of these ids. Code then names a stored field by its id, as
// the attribute cache does with its own ids when it reads and writes elements.
AttributeId RM_entity::statusAttId;
AttributeId RM_entity::status2AttId;
AttributeId RM_entity::typeAttId;
AttributeId RM_entity::subtypeAttId;
AttributeId RM_entity::layerAttId;
AttributeId RM_entity::displayAttId;
AttributeId RM_entity::recordsAttId;

AttributeId RM_record::codeAttId;
AttributeId RM_record::kindAttId;
AttributeId RM_record::widthAttId;
AttributeId RM_record::partnerAttId;
AttributeId RM_record::realsAttId;
AttributeId RM_record::intsAttId;
AttributeId RM_record::linksAttId;
AttributeId RM_record::nextAttId;

AttributeId PART_part::unitsAttId;
AttributeId PART_part::releaseAttId;
AttributeId PART_part::nameAttId;
AttributeId PART_part::workLayerAttId;
AttributeId PART_part::occPartAttId;
AttributeId PART_part::wcsOriginAttId;
AttributeId PART_part::wcsMatrixAttId;

AttributeId SO::updateOptionAttId;
AttributeId SO::algorithmVersionAttId;
AttributeId SO::versionGatesAttId;
AttributeId SO::interpartAttId;
AttributeId SO::visibilityAttId;

AttributeId SO_parms::statusWordAttId;

// The order here has no bearing on the attribute numbers: constantAttId stands before refsAttId,
// yet the table gives them 708 and 707.
AttributeId EXP_expression::nameAttId;
AttributeId EXP_expression::formulaAttId;
AttributeId EXP_expression::valueAttId;
AttributeId EXP_expression::unitTypeAttId;
AttributeId EXP_expression::dimensionalityAttId;
AttributeId EXP_expression::systemAttId;
AttributeId EXP_expression::constantAttId;
AttributeId EXP_expression::refsAttId;

}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::DOCU";
// The registrants pass the length of this array as a literal 2, so another name here means
// changing that number in all eight of them.
const char* const kSchemaNames[] = {"DOCU", "Orvo::DOCU"};
constexpr unsigned kSchemaVersion = 1;

// Short names for the object manager's flags, which combine with a bitwise or: kVar | kRef marks
// an array of references whose length varies. Such arrays also pass kVarLen as their length, while
// a fixed array passes its element count and no array flag, such as 4 for display.
constexpr std::uint32_t kVar = OM::kAttVariableArray;
constexpr std::uint32_t kRef = OM::kAttReference;
constexpr std::uint32_t kOwned = OM::kAttOwnedSubObject;
constexpr std::uint16_t kVarLen = OM::kVariableLength;

// The class that an entity's records and a record's next point to, given by its registered name.
// The 1 that follows it in those entries is the length of this array.
const char* const kRecordTarget[] = {"Orvo::RM_record"};

// Numbers follow the class number, so class 100 has attributes 101 to 107. The status words are
// shorts, matching the unsigned short bits that ChangeStatus and HasStatus work with. An entity
// holds only the first of its records as an owned sub-object; the rest hang from that one.
ClassAttributeStruct g_entityAtts[] = {
    AttributeEntry(&RM_entityClassId, &Orvo::RM_entity::statusAttId, "status", 101,
                   OM_FIELD_OFFSET(Orvo::RM_entity, m_status), OM::kTypeShort),
    AttributeEntry(&RM_entityClassId, &Orvo::RM_entity::status2AttId, "status2", 102,
                   OM_FIELD_OFFSET(Orvo::RM_entity, m_status2), OM::kTypeShort),
    AttributeEntry(&RM_entityClassId, &Orvo::RM_entity::typeAttId, "type", 103,
                   OM_FIELD_OFFSET(Orvo::RM_entity, m_type), OM::kTypeShort),
    AttributeEntry(&RM_entityClassId, &Orvo::RM_entity::subtypeAttId, "subtype", 104,
                   OM_FIELD_OFFSET(Orvo::RM_entity, m_subtype), OM::kTypeShort),
    AttributeEntry(&RM_entityClassId, &Orvo::RM_entity::layerAttId, "layer", 105,
                   OM_FIELD_OFFSET(Orvo::RM_entity, m_layer), OM::kTypeInt),
    AttributeEntry(&RM_entityClassId, &Orvo::RM_entity::displayAttId, "display", 106,
                   OM_FIELD_OFFSET(Orvo::RM_entity, m_display), OM::kTypeInt, 0, 4),
    AttributeEntry(&RM_entityClassId, &Orvo::RM_entity::recordsAttId, "records", 107,
                   OM_FIELD_OFFSET(Orvo::RM_entity, m_records), OM::kTypeSubObject, kOwned, 0, kRecordTarget, 1),
};

// Records form a chain: each owns the one after it through next, so whoever owns the first owns
// them all. Three records on an entity are reached as records, next, next. The links are
// different, being tags marked as references to other objects and not owned by the record.
ClassAttributeStruct g_recordAtts[] = {
    AttributeEntry(&RM_recordClassId, &Orvo::RM_record::codeAttId, "code", 301,
                   OM_FIELD_OFFSET(Orvo::RM_record, m_code), OM::kTypeInt),
    AttributeEntry(&RM_recordClassId, &Orvo::RM_record::kindAttId, "kind", 302,
                   OM_FIELD_OFFSET(Orvo::RM_record, m_kind), OM::kTypeInt),
    AttributeEntry(&RM_recordClassId, &Orvo::RM_record::widthAttId, "width", 303,
                   OM_FIELD_OFFSET(Orvo::RM_record, m_width), OM::kTypeInt),
    AttributeEntry(&RM_recordClassId, &Orvo::RM_record::partnerAttId, "partner", 304,
                   OM_FIELD_OFFSET(Orvo::RM_record, m_partner), OM::kTypeInt),
    AttributeEntry(&RM_recordClassId, &Orvo::RM_record::realsAttId, "reals", 305,
                   OM_FIELD_OFFSET(Orvo::RM_record, m_reals), OM::kTypeDouble, kVar, kVarLen),
    AttributeEntry(&RM_recordClassId, &Orvo::RM_record::intsAttId, "ints", 306,
                   OM_FIELD_OFFSET(Orvo::RM_record, m_ints), OM::kTypeInt, kVar, kVarLen),
    AttributeEntry(&RM_recordClassId, &Orvo::RM_record::linksAttId, "links", 307,
                   OM_FIELD_OFFSET(Orvo::RM_record, m_links), OM::kTypeTag, kVar | kRef, kVarLen),
    AttributeEntry(&RM_recordClassId, &Orvo::RM_record::nextAttId, "next", 308,
                   OM_FIELD_OFFSET(Orvo::RM_record, m_next), OM::kTypeSubObject, kOwned, 0, kRecordTarget, 1),
};

// The origin of the work coordinate system is held by value as three doubles, but its matrix is a
// separate object that the part refers to by tag, so the two are not changed by the same kind of
// write.
ClassAttributeStruct g_partAtts[] = {
    AttributeEntry(&PART_partClassId, &Orvo::PART_part::unitsAttId, "units", 401,
                   OM_FIELD_OFFSET(Orvo::PART_part, m_units), OM::kTypeInt),
    AttributeEntry(&PART_partClassId, &Orvo::PART_part::releaseAttId, "release", 402,
                   OM_FIELD_OFFSET(Orvo::PART_part, m_release), OM::kTypeInt),
    AttributeEntry(&PART_partClassId, &Orvo::PART_part::nameAttId, "name", 403,
                   OM_FIELD_OFFSET(Orvo::PART_part, m_name), OM::kTypeString),
    AttributeEntry(&PART_partClassId, &Orvo::PART_part::workLayerAttId, "work_layer", 404,
                   OM_FIELD_OFFSET(Orvo::PART_part, m_workLayer), OM::kTypeInt),
    // The occurrence part lives in the same part; a plain tag, tracked by the
    // assembly services.
    AttributeEntry(&PART_partClassId, &Orvo::PART_part::occPartAttId, "occ_part", 405,
                   OM_FIELD_OFFSET(Orvo::PART_part, m_occPart), OM::kTypeTag, kRef),
    AttributeEntry(&PART_partClassId, &Orvo::PART_part::wcsOriginAttId, "wcs_origin", 406,
                   OM_FIELD_OFFSET(Orvo::PART_part, m_wcsOrigin), OM::kTypeDouble, 0, 3),
    AttributeEntry(&PART_partClassId, &Orvo::PART_part::wcsMatrixAttId, "wcs_matrix", 407,
                   OM_FIELD_OFFSET(Orvo::PART_part, m_wcsMatrix), OM::kTypeTag, kRef),
};

// Mind the sense of the last entry: visibilityAttId describes the field m_hidden and is registered
// as "hidden", so the value follows the field and not the identifier.
ClassAttributeStruct g_soAtts[] = {
    AttributeEntry(&SOClassId, &Orvo::SO::updateOptionAttId, "update_option", 501,
                   OM_FIELD_OFFSET(Orvo::SO, m_updateOption), OM::kTypeInt),
    AttributeEntry(&SOClassId, &Orvo::SO::algorithmVersionAttId, "algorithm_version", 502,
                   OM_FIELD_OFFSET(Orvo::SO, m_algorithmVersion), OM::kTypeInt),
    AttributeEntry(&SOClassId, &Orvo::SO::versionGatesAttId, "version_gates", 503,
                   OM_FIELD_OFFSET(Orvo::SO, m_versionGates), OM::kTypeInt),
    AttributeEntry(&SOClassId, &Orvo::SO::interpartAttId, "interpart", 504, OM_FIELD_OFFSET(Orvo::SO, m_interpart),
                   OM::kTypeLogical),
    AttributeEntry(&SOClassId, &Orvo::SO::visibilityAttId, "hidden", 505, OM_FIELD_OFFSET(Orvo::SO, m_hidden),
                   OM::kTypeLogical),
};

// Added after the first part files were written: a definition of such a file
// loads with the word 0.
ClassAttributeStruct g_soParmsAtts[] = {
    AttributeEntry(&SO_parmsClassId, &Orvo::SO_parms::statusWordAttId, "status_word", 601,
                   OM_FIELD_OFFSET(Orvo::SO_parms, m_statusWord), OM::kTypeInt),
};

// The formula and its value are stored side by side, with the objects in refs held as a varying
// number of references. The newest entry took the next free number, 708, and left the numbers
// before it as they were.
ClassAttributeStruct g_expAtts[] = {
    AttributeEntry(&EXP_expressionClassId, &Orvo::EXP_expression::nameAttId, "name", 701,
                   OM_FIELD_OFFSET(Orvo::EXP_expression, m_name), OM::kTypeString),
    AttributeEntry(&EXP_expressionClassId, &Orvo::EXP_expression::formulaAttId, "formula", 702,
                   OM_FIELD_OFFSET(Orvo::EXP_expression, m_formula), OM::kTypeString),
    AttributeEntry(&EXP_expressionClassId, &Orvo::EXP_expression::valueAttId, "value", 703,
                   OM_FIELD_OFFSET(Orvo::EXP_expression, m_value), OM::kTypeDouble),
    AttributeEntry(&EXP_expressionClassId, &Orvo::EXP_expression::unitTypeAttId, "unit_type", 704,
                   OM_FIELD_OFFSET(Orvo::EXP_expression, m_unitType), OM::kTypeInt),
    AttributeEntry(&EXP_expressionClassId, &Orvo::EXP_expression::dimensionalityAttId, "dimensionality", 705,
                   OM_FIELD_OFFSET(Orvo::EXP_expression, m_dimensionality), OM::kTypeInt),
    AttributeEntry(&EXP_expressionClassId, &Orvo::EXP_expression::systemAttId, "system", 706,
                   OM_FIELD_OFFSET(Orvo::EXP_expression, m_system), OM::kTypeLogical),
    AttributeEntry(&EXP_expressionClassId, &Orvo::EXP_expression::refsAttId, "refs", 707,
                   OM_FIELD_OFFSET(Orvo::EXP_expression, m_refs), OM::kTypeTag, kVar | kRef, kVarLen),
    // Added after the first part files were written: their expressions load as no constants.
    AttributeEntry(&EXP_expressionClassId, &Orvo::EXP_expression::constantAttId, "constant", 708,
                   OM_FIELD_OFFSET(Orvo::EXP_expression, m_constant), OM::kTypeLogical),
};

// Expressions are made through here whoever makes them, so that the name index
// of the expression store hears of every one.
OM::Object* CreateExpression(void* memory, int classId, void* omData) {
    // The notice goes out before the object is constructed, so the new expression cannot be looked
    // up at this point. It can only tell the index to check itself later.
    Orvo::Docu::NoteExpressionMade();
    return ClassAccess::Create<Orvo::EXP_expression>(memory, classId, omData);
}

// Takes the table by reference so that its length is deduced, which gives 7 for g_entityAtts and 1
// for g_soParmsAtts. An entry added to a table is counted without touching its registrant, and a
// plain pointer does not compile.
template <std::size_t N>
unsigned Count(const ClassAttributeStruct (&)[N]) {
    return static_cast<unsigned>(N);
}

// Second names, without the namespace, for classes whose registrants pass a name count of 1.
// Record, part and expression pass 0 and null instead.
const char* const kEntityFormer[] = {"RM_entity"};
const char* const kDisplayableFormer[] = {"RM_displayable_entity"};
const char* const kSoFormer[] = {"SO"};
const char* const kSoParmsFormer[] = {"SO_parms"};

// An abstract class has no objects of its own, so the places for the creation and size functions
// are null, here and for the other abstract classes below.
ClassRegistrant g_entityRegistrant("Orvo::RM_entity", 1, kEntityFormer, &RM_entityClassId, 100, OM::kClassAbstract,
                                   Count(g_entityAtts), g_entityAtts, "Orvo::OM::TaggedObject", kSchema, 2,
                                   kSchemaNames, kSchemaVersion, nullptr, nullptr, nullptr, nullptr);
// Adds no stored fields, hence the count of 0 and the null table. The class still matters as a
// level: ES_write_blank_status casts to it to call set_blank_status, which subclasses can react
// to.
ClassRegistrant g_displayableRegistrant("Orvo::RM_displayable_entity", 1, kDisplayableFormer,
                                        &RM_displayable_entityClassId, 200, OM::kClassAbstract, 0, nullptr,
                                        "Orvo::RM_entity", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr, nullptr,
                                        nullptr, nullptr);
// Being below the displayable entities, transient objects have the entity fields too. Both the
// class flag and the number mark them as transient; the navigator folder's class uses the number
// after this one.
const char* const kTransientFormer[] = {"RM_transient_object"};
// Transient classes are numbered in the transient range.
ClassRegistrant g_transientRegistrant("Orvo::RM_transient_object", 1, kTransientFormer, &RM_transient_objectClassId,
                                      0x80000000u, OM::kClassAbstract | OM::kClassTransient, 0, nullptr,
                                      "Orvo::RM_displayable_entity", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr,
                                      nullptr, nullptr, nullptr);
// A concrete class, so it supplies both functions: Size for the room an object needs and Create to
// build it there. The two must name the same type.
ClassRegistrant g_recordRegistrant("Orvo::RM_record", 0, nullptr, &RM_recordClassId, 300, OM::kClassSubObject,
                                   Count(g_recordAtts), g_recordAtts, "Orvo::OM::SubObject", kSchema, 2, kSchemaNames,
                                   kSchemaVersion, ClassAccess::Create<Orvo::RM_record>,
                                   ClassAccess::Size<Orvo::RM_record>, nullptr, nullptr);
// A part derives directly from the tagged object, so it has none of the entity fields such as
// status, layer or records.
ClassRegistrant g_partRegistrant("Orvo::PART_part", 0, nullptr, &PART_partClassId, 400, 0, Count(g_partAtts),
                                 g_partAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                                 ClassAccess::Create<Orvo::PART_part>, ClassAccess::Size<Orvo::PART_part>, nullptr,
                                 nullptr);
// Smart objects come under the displayable entities, so each carries the seven entity fields
// besides the five of its own table. The superclass is named by text, which the compiler does not
// check.
ClassRegistrant g_soRegistrant("Orvo::SO", 1, kSoFormer, &SOClassId, 500, OM::kClassAbstract, Count(g_soAtts), g_soAtts,
                               "Orvo::RM_displayable_entity", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr,
                               nullptr, nullptr, nullptr);
// The definition of a smart object is a sub-object and not an entity, and abstract as well, so
// both flags are given together.
ClassRegistrant g_soParmsRegistrant("Orvo::SO_parms", 1, kSoParmsFormer, &SO_parmsClassId, 600,
                                    OM::kClassAbstract | OM::kClassSubObject, Count(g_soParmsAtts), g_soParmsAtts,
                                    "Orvo::OM::SubObject", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr, nullptr,
                                    nullptr, nullptr);
// CreateExpression stands where the other concrete classes pass ClassAccess::Create. With the
// plain function here, expressions would be made without the name index hearing of them.
ClassRegistrant g_expRegistrant("Orvo::EXP_expression", 0, nullptr, &EXP_expressionClassId, 700, 0, Count(g_expAtts),
                                g_expAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                                CreateExpression, ClassAccess::Size<Orvo::EXP_expression>, nullptr, nullptr);

}  // namespace
