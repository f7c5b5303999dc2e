// Registration of the rule-language classes with the object manager: instances,
// their values and the link base. Instances and links are saved with their part.
#include "bedrock/om.h"
#include "docu/om_table.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"

using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;
namespace IM = Orvo::IM;

// Describes the rule instances, their number, point and vector values, and the links to the object
// manager. Each class id and attribute id is a static slot whose address goes into the tables
// below. The attribute tables tie a slot to a member's offset and type, and one registrant per
// class passes its table on with the name of its parent class. The registrants are namespace-scope
// objects, so this happens during static initialization, in the order they are defined here.
int IM_InstanceClassId = 0;
int IM_InstanceValueClassId = 0;
int IM_NumberInstanceValueClassId = 0;
int IM_PointInstanceValueClassId = 0;
int IM_VectorInstanceValueClassId = 0;
int KLINKClassId = 0;
int KLINK_featClassId = 0;

namespace Orvo {
namespace IM {
// Binding a reference to a static int is constant initialization, so ThisClassId is usable before
// any registrant's constructor runs. It is an alias, not a copy: whatever is stored in the id
// later shows through both names.
int& Instance::ThisClassId = IM_InstanceClassId;
int& InstanceValue::ThisClassId = IM_InstanceValueClassId;
int& NumberInstanceValue::ThisClassId = IM_NumberInstanceValueClassId;
int& PointInstanceValue::ThisClassId = IM_PointInstanceValueClassId;
int& VectorInstanceValue::ThisClassId = IM_VectorInstanceValueClassId;
OM::AttributeId Instance::classNameAttId;
OM::AttributeId Instance::ruleNamesAttId;
OM::AttributeId Instance::ruleValuesAttId;
OM::AttributeId Instance::nameAttId;
OM::AttributeId NumberInstanceValue::valueAttId;
OM::AttributeId PointInstanceValue::pointAttId;
OM::AttributeId VectorInstanceValue::vectorAttId;
}  // namespace IM

// KLINK_feat needs a reference of its own, since without one KLINK_feat::ThisClassId would resolve
// to the id of KLINK.
int& KLINK::ThisClassId = KLINKClassId;
int& KLINK_feat::ThisClassId = KLINK_featClassId;
OM::AttributeId KLINK::im_objectAttId;
OM::AttributeId KLINK::zw_objectAttId;
OM::AttributeId KLINK::ruleClassAttId;
OM::AttributeId KLINK::readOnlyAttId;
}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::RULELINK";
// The registrants pass the length of this array as a literal 2, so a name added or removed here
// means changing that number in each of them.
const char* const kSchemaNames[] = {"RULELINK", "Orvo::RULELINK"};
constexpr unsigned kSchemaVersion = 1;
// Names the abstract base, not a concrete kind, so one array can hold numbers, points and vectors
// together. The text must match the name g_value registers, which the compiler cannot check.
const char* const kValueTarget[] = {"Orvo::IM::InstanceValue"};

// Offsets come from the members themselves, so reordering fields in the header is harmless, but
// changing a field's type needs the matching type here. The rule values are flagged as owned
// sub-objects, so they belong to their instance.
OM::ClassAttributeStruct g_instanceAtts[] = {
    AttributeEntry(&IM_InstanceClassId, &IM::Instance::classNameAttId, "class_name", 101,
                   OM_FIELD_OFFSET(IM::Instance, m_className), OM::kTypeString),
    AttributeEntry(&IM_InstanceClassId, &IM::Instance::ruleNamesAttId, "rule_names", 102,
                   OM_FIELD_OFFSET(IM::Instance, m_ruleNames), OM::kTypeString, OM::kAttVariableArray,
                   OM::kVariableLength),
    AttributeEntry(&IM_InstanceClassId, &IM::Instance::ruleValuesAttId, "rule_values", 103,
                   OM_FIELD_OFFSET(IM::Instance, m_ruleValues), OM::kTypeSubObject,
                   OM::kAttVariableArray | OM::kAttOwnedSubObject, OM::kVariableLength, kValueTarget, 1),
    AttributeEntry(&IM_InstanceClassId, &IM::Instance::nameAttId, "name", 104, OM_FIELD_OFFSET(IM::Instance, m_name),
                   OM::kTypeString),
};
OM::ClassAttributeStruct g_numberAtts[] = {
    AttributeEntry(&IM_NumberInstanceValueClassId, &IM::NumberInstanceValue::valueAttId, "value", 301,
                   OM_FIELD_OFFSET(IM::NumberInstanceValue, m_value), OM::kTypeDouble),
};
// The trailing 0 and 3 are the flags and the element count; the 3 has to equal the length of
// m_point, or the row would describe more or fewer doubles than the object holds.
OM::ClassAttributeStruct g_pointAtts[] = {
    AttributeEntry(&IM_PointInstanceValueClassId, &IM::PointInstanceValue::pointAttId, "point", 401,
                   OM_FIELD_OFFSET(IM::PointInstanceValue, m_point), OM::kTypeDouble, 0, 3),
};
OM::ClassAttributeStruct g_vectorAtts[] = {
    AttributeEntry(&IM_VectorInstanceValueClassId, &IM::VectorInstanceValue::vectorAttId, "vector", 501,
                   OM_FIELD_OFFSET(IM::VectorInstanceValue, m_vector), OM::kTypeDouble, 0, 3),
};
// Both tags are plain references, unlike the owned values of an instance: a link owns neither its
// instance nor its host object.
OM::ClassAttributeStruct g_klinkAtts[] = {
    AttributeEntry(&KLINKClassId, &Orvo::KLINK::im_objectAttId, "im_object", 601,
                   OM_FIELD_OFFSET(Orvo::KLINK, m_imObject), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&KLINKClassId, &Orvo::KLINK::zw_objectAttId, "zw_object", 602,
                   OM_FIELD_OFFSET(Orvo::KLINK, m_zwObject), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&KLINKClassId, &Orvo::KLINK::ruleClassAttId, "rule_class", 603,
                   OM_FIELD_OFFSET(Orvo::KLINK, m_ruleClass), OM::kTypeString),
    AttributeEntry(&KLINKClassId, &Orvo::KLINK::readOnlyAttId, "read_only", 604,
                   OM_FIELD_OFFSET(Orvo::KLINK, m_readOnly), OM::kTypeLogical),
};

// Takes the array by reference so that N is deduced: g_instanceAtts gives 4, and a new row is
// counted without further edits. A bare pointer does not compile here.
template <std::size_t N>
unsigned Count(const OM::ClassAttributeStruct (&)[N]) {
    return static_cast<unsigned>(N);
}

const char* const kKlinkFormer[] = {"KLINK"};

// Stands below the tables because objects in one source file are initialized in order of
// definition, so the rows are ready when the registrant receives them.
OM::ClassRegistrant g_instance("Orvo::IM::Instance", 0, nullptr, &IM_InstanceClassId, 100, 0, Count(g_instanceAtts),
                               g_instanceAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                               ClassAccess::Create<IM::Instance>, ClassAccess::Size<IM::Instance>, nullptr, nullptr);
// Kind() is pure virtual, so no plain InstanceValue can exist; hence the abstract flag and null in
// place of the Create and Size functions.
OM::ClassRegistrant g_value("Orvo::IM::InstanceValue", 0, nullptr, &IM_InstanceValueClassId, 200,
                            OM::kClassAbstract | OM::kClassSubObject, 0, nullptr, "Orvo::OM::SubObject", kSchema, 2,
                            kSchemaNames, kSchemaVersion, nullptr, nullptr, nullptr, nullptr);
// The value constructors are protected; ClassAccess can call them only because each class names it
// as a friend.
OM::ClassRegistrant g_number("Orvo::IM::NumberInstanceValue", 0, nullptr, &IM_NumberInstanceValueClassId, 300,
                             OM::kClassSubObject, Count(g_numberAtts), g_numberAtts, "Orvo::IM::InstanceValue", kSchema,
                             2, kSchemaNames, kSchemaVersion, ClassAccess::Create<IM::NumberInstanceValue>,
                             ClassAccess::Size<IM::NumberInstanceValue>, nullptr, nullptr);
OM::ClassRegistrant g_point("Orvo::IM::PointInstanceValue", 0, nullptr, &IM_PointInstanceValueClassId, 400,
                            OM::kClassSubObject, Count(g_pointAtts), g_pointAtts, "Orvo::IM::InstanceValue", kSchema, 2,
                            kSchemaNames, kSchemaVersion, ClassAccess::Create<IM::PointInstanceValue>,
                            ClassAccess::Size<IM::PointInstanceValue>, nullptr, nullptr);
OM::ClassRegistrant g_vector("Orvo::IM::VectorInstanceValue", 0, nullptr, &IM_VectorInstanceValueClassId, 500,
                             OM::kClassSubObject, Count(g_vectorAtts), g_vectorAtts, "Orvo::IM::InstanceValue", kSchema,
                             2, kSchemaNames, kSchemaVersion, ClassAccess::Create<IM::VectorInstanceValue>,
                             ClassAccess::Size<IM::VectorInstanceValue>, nullptr, nullptr);
// Registered as abstract although the C++ class has no pure virtual method: with no Create
// function, links are made through derived classes such as KLINK_feat.
OM::ClassRegistrant g_klink("Orvo::KLINK", 1, kKlinkFormer, &KLINKClassId, 600, OM::kClassAbstract, Count(g_klinkAtts),
                            g_klinkAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr,
                            nullptr, nullptr, nullptr);
// Adds no attributes, hence the zero count and null table; the instance, host object, rule class
// and read-only flag are described by the rows of its parent, Orvo::KLINK.
OM::ClassRegistrant g_klinkFeat("Orvo::KLINK_feat", 0, nullptr, &KLINK_featClassId, 650, 0, 0, nullptr, "Orvo::KLINK",
                                kSchema, 2, kSchemaNames, kSchemaVersion, ClassAccess::Create<Orvo::KLINK_feat>,
                                ClassAccess::Size<Orvo::KLINK_feat>, nullptr, nullptr);

}  // namespace
