// Registration of the timeline's classes with the object manager: the paste
// context (for the session only), feature records and their parameters, and
// the references to bodies and faces.
#include <iterator>

#include "bedrock/om.h"
#include "docu/om_table.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Ties the timeline's C++ classes to the object manager during static initialisation. Attribute
// tables link each attribute id to a name, a number, a member offset and a type; the registrants
// then pass on the class id, the table, the parent's name, the schema and the functions that
// create and size an object. Ids and tables are passed by address, so the ids defined here are the
// shared storage the rest of the timeline reads. They start at 0 and mean nothing until
// registration has filled them.
int CMCP_closureClassId = 0;
int FEATURE_RECORDClassId = 0;
int BODY_REFERENCEClassId = 0;
int FACE_REFERENCEClassId = 0;

namespace Orvo {

// Bound to the global id instead of copying it, since a copy taken now would hold the initial 0.
int& CMCP_closure::ThisClassId = CMCP_closureClassId;
OM::AttributeId CMCP_closure::copy_setAttId;
OM::AttributeId CMCP_closure::allow_interpartAttId;
OM::AttributeId CMCP_closure::applicationAttId;

int& FEATURE_RECORD::ThisClassId = FEATURE_RECORDClassId;
// Each of these ids needs an entry in g_frecAtts, which passes its address on; an id without an
// entry would stay unset.
OM::AttributeId FEATURE_RECORD::outputsAttId;
OM::AttributeId FEATURE_RECORD::suppressedAttId;
OM::AttributeId FEATURE_RECORD::time_stampAttId;
OM::AttributeId FEATURE_RECORD::parmsAttId;
OM::AttributeId FEATURE_RECORD::tool_bodyAttId;
OM::AttributeId FEATURE_RECORD::used_bodiesAttId;
OM::AttributeId FEATURE_RECORD::metaAttId;
OM::AttributeId FEATURE_RECORD::instanceAttId;
OM::AttributeId FEATURE_RECORD::convertibleAttId;
OM::AttributeId FEATURE_RECORD::algorithm_versionAttId;
OM::AttributeId FEATURE_RECORD::parentsAttId;
OM::AttributeId FEATURE_RECORD::iconAttId;
OM::AttributeId FEATURE_RECORD::flexedAttId;
OM::AttributeId FEATURE_RECORD::slave_application_idAttId;

// The parameter class ids live in namespace Orvo, unlike the four ids above, so the registrants
// below must qualify them.
int FEATURE_PARMSClassId = 0;
int BREP_PARMSClassId = 0;
int& FEATURE_PARMS::ThisClassId = FEATURE_PARMSClassId;
int& BREP_PARMS::ThisClassId = BREP_PARMSClassId;
int EditCrossSectionParmsClassId = 0;
int& ModlDirect::EditCrossSectionParms::ThisClassId = EditCrossSectionParmsClassId;

int& BODY_REFERENCE::ThisClassId = BODY_REFERENCEClassId;
OM::AttributeId BODY_REFERENCE::recordsAttId;

int& FACE_REFERENCE::ThisClassId = FACE_REFERENCEClassId;
OM::AttributeId FACE_REFERENCE::faceAttId;
OM::AttributeId FACE_REFERENCE::recordAttId;

}  // namespace Orvo

namespace {

// The six registrants share this schema, its names and its version, so a change here touches all
// the classes of this file.
constexpr const char* kSchema = "Orvo::TIMELINE";
// The registrants give the length of this list as a literal 2, which must change along with it.
const char* const kSchemaNames[] = {"TIMELINE", "Orvo::TIMELINE"};
constexpr unsigned kSchemaVersion = 1;

// All three attributes are transient, in keeping with a class that lives for the session: copy_set
// is a raw pointer, and an address has no meaning in another run. Their numbers start at
// 0x80000001, apart from the numbers from 101 used for attributes without the transient flag.
OM::ClassAttributeStruct g_closureAtts[] = {
    AttributeEntry(&CMCP_closureClassId, &Orvo::CMCP_closure::copy_setAttId, "copy_set", 0x80000001u,
                   OM_FIELD_OFFSET(Orvo::CMCP_closure, m_copySet), OM::kTypePointer, OM::kAttTransient),
    AttributeEntry(&CMCP_closureClassId, &Orvo::CMCP_closure::allow_interpartAttId, "allow_interpart", 0x80000002u,
                   OM_FIELD_OFFSET(Orvo::CMCP_closure, m_allowInterpart), OM::kTypeLogical, OM::kAttTransient),
    AttributeEntry(&CMCP_closureClassId, &Orvo::CMCP_closure::applicationAttId, "application", 0x80000003u,
                   OM_FIELD_OFFSET(Orvo::CMCP_closure, m_application), OM::kTypeTag, OM::kAttTransient),
};

// Twelve attributes carry the numbers 101 to 112; icon and flexed are transient and numbered from
// 0x80000000. The entries are not in number order, as slave_application_id with 112 stands between
// the two transient ones, so look through the whole table before choosing a number. The type code
// is written by hand beside each offset and must agree with the member's C++ type. Outputs, used
// bodies and parents are arrays of variable length, while the parameters and the tool body are
// single references.
OM::ClassAttributeStruct g_frecAtts[] = {
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::outputsAttId, "outputs", 101,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_outputs), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::suppressedAttId, "suppressed", 102,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_suppressed), OM::kTypeLogical),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::time_stampAttId, "time_stamp", 103,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_timeStamp), OM::kTypeInt),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::parmsAttId, "parms", 104,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_parms), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::tool_bodyAttId, "tool_body", 105,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_toolBody), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::used_bodiesAttId, "used_bodies", 106,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_usedBodies), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::metaAttId, "meta", 107,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_meta), OM::kTypeLogical),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::instanceAttId, "instance", 108,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_instance), OM::kTypeLogical),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::convertibleAttId, "convertible", 109,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_convertible), OM::kTypeLogical),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::algorithm_versionAttId, "algorithm_version", 110,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_algorithmVersion), OM::kTypeInt),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::parentsAttId, "parents", 111,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_parents), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::iconAttId, "icon", 0x80000000u,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_icon), OM::kTypeString, OM::kAttTransient),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::slave_application_idAttId, "slave_application_id",
                   112, OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_slaveApplicationId), OM::kTypeInt),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::flexedAttId, "flexed", 0x80000001u,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_flexed), OM::kTypeLogical, OM::kAttTransient),
};

// A single array of variable length, as a body gains a record with each feature that changes it.
// Element order carries meaning, because the first record is the root.
OM::ClassAttributeStruct g_brefAtts[] = {
    AttributeEntry(&BODY_REFERENCEClassId, &Orvo::BODY_REFERENCE::recordsAttId, "records", 101,
                   OM_FIELD_OFFSET(Orvo::BODY_REFERENCE, m_records), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
};

// Both members are single tags flagged as references. The registrant gives the number of entries
// as a literal, so adding one here means changing it there.
OM::ClassAttributeStruct g_frefAtts[] = {
    AttributeEntry(&FACE_REFERENCEClassId, &Orvo::FACE_REFERENCE::faceAttId, "face", 101,
                   OM_FIELD_OFFSET(Orvo::FACE_REFERENCE, m_face), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&FACE_REFERENCEClassId, &Orvo::FACE_REFERENCE::recordAttId, "record", 102,
                   OM_FIELD_OFFSET(Orvo::FACE_REFERENCE, m_record), OM::kTypeTag, OM::kAttReference),
};

// The class name without its namespace, given to the registrant with a count of 1; the other
// classes pass 0 and null in these places.
const char* const kFrecFormer[] = {"FEATURE_RECORD"};

// The paste context lives for the session only: numbered in the transient range.
OM::ClassRegistrant g_closure("Orvo::CMCP_closure", 0, nullptr, &CMCP_closureClassId, 0x80000001u, OM::kClassTransient,
                              static_cast<int>(std::size(g_closureAtts)), g_closureAtts, "Orvo::OM::TaggedObject",
                              kSchema, 2, kSchemaNames, kSchemaVersion, ClassAccess::Create<Orvo::CMCP_closure>,
                              ClassAccess::Size<Orvo::CMCP_closure>, nullptr, nullptr);
// The attribute count comes from the table itself, so a new entry needs no change here. The class
// constructors are protected, which is why the create function comes from ClassAccess, the struct
// the classes name as a friend.
OM::ClassRegistrant g_frec("Orvo::FEATURE_RECORD", 1, kFrecFormer, &FEATURE_RECORDClassId, 100, 0,
                           static_cast<int>(std::size(g_frecAtts)), g_frecAtts, "Orvo::OM::TaggedObject", kSchema, 2,
                           kSchemaNames, kSchemaVersion, ClassAccess::Create<Orvo::FEATURE_RECORD>,
                           ClassAccess::Size<Orvo::FEATURE_RECORD>, nullptr, nullptr);
// No attributes of its own, hence the count of 0 and the null table. It is still given a create
// function, so plain parameters can be made as well as the derived kinds.
OM::ClassRegistrant g_parms("Orvo::FEATURE_PARMS", 0, nullptr, &Orvo::FEATURE_PARMSClassId, 110, 0, 0, nullptr,
                            "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                            ClassAccess::Create<Orvo::FEATURE_PARMS>, ClassAccess::Size<Orvo::FEATURE_PARMS>, nullptr,
                            nullptr);
// The parent is given by name and has to match the C++ base class, here FEATURE_PARMS and not
// TaggedObject. The parent's registrant stands above this one and so is constructed first.
OM::ClassRegistrant g_brepParms("Orvo::BREP_PARMS", 0, nullptr, &Orvo::BREP_PARMSClassId, 111, 0, 0, nullptr,
                                "Orvo::FEATURE_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion,
                                ClassAccess::Create<Orvo::BREP_PARMS>, ClassAccess::Size<Orvo::BREP_PARMS>, nullptr,
                                nullptr);
// Class numbers do not follow the order of definition: 117 comes after 111, and 112 and 113 follow
// below. Check all the numbers in use before giving one to a new class.
OM::ClassRegistrant g_editCrossSection("Orvo::ModlDirect::EditCrossSectionParms", 0, nullptr,
                                       &Orvo::EditCrossSectionParmsClassId, 117, 0, 0, nullptr, "Orvo::FEATURE_PARMS",
                                       kSchema, 2, kSchemaNames, kSchemaVersion,
                                       ClassAccess::Create<Orvo::ModlDirect::EditCrossSectionParms>,
                                       ClassAccess::Size<Orvo::ModlDirect::EditCrossSectionParms>, nullptr, nullptr);
// The 1 before the table is its length, written by hand; an entry added to g_brefAtts without
// raising it would lie beyond the count passed on.
OM::ClassRegistrant g_bref("Orvo::BODY_REFERENCE", 0, nullptr, &BODY_REFERENCEClassId, 112, 0, 1, g_brefAtts,
                           "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                           ClassAccess::Create<Orvo::BODY_REFERENCE>, ClassAccess::Size<Orvo::BODY_REFERENCE>, nullptr,
                           nullptr);
// Here the literal 2 covers the face and record entries, and must follow any change to g_frefAtts.
OM::ClassRegistrant g_fref("Orvo::FACE_REFERENCE", 0, nullptr, &FACE_REFERENCEClassId, 113, 0, 2, g_frefAtts,
                           "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                           ClassAccess::Create<Orvo::FACE_REFERENCE>, ClassAccess::Size<Orvo::FACE_REFERENCE>, nullptr,
                           nullptr);

}  // namespace
