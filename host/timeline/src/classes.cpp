// Registration of the timeline's classes with the object manager: the paste
// context (for the session only) and the base of feature records.
#include "bedrock/om.h"
#include "docu/om_table.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"

using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

int CMCP_closureClassId = 0;
int FEATURE_RECORDClassId = 0;

namespace Orvo {

int& CMCP_closure::ThisClassId = CMCP_closureClassId;
OM::AttributeId CMCP_closure::copy_setAttId;
OM::AttributeId CMCP_closure::allow_interpartAttId;

int& FEATURE_RECORD::ThisClassId = FEATURE_RECORDClassId;
OM::AttributeId FEATURE_RECORD::outputsAttId;
OM::AttributeId FEATURE_RECORD::suppressedAttId;

}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::TIMELINE";
const char* const kSchemaNames[] = {"TIMELINE", "Orvo::TIMELINE"};
constexpr unsigned kSchemaVersion = 1;

OM::ClassAttributeStruct g_closureAtts[] = {
    AttributeEntry(&CMCP_closureClassId, &Orvo::CMCP_closure::copy_setAttId, "copy_set", 0x80000001u,
                   OM_FIELD_OFFSET(Orvo::CMCP_closure, m_copySet), OM::kTypePointer, OM::kAttTransient),
    AttributeEntry(&CMCP_closureClassId, &Orvo::CMCP_closure::allow_interpartAttId, "allow_interpart", 0x80000002u,
                   OM_FIELD_OFFSET(Orvo::CMCP_closure, m_allowInterpart), OM::kTypeLogical, OM::kAttTransient),
};

OM::ClassAttributeStruct g_frecAtts[] = {
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::outputsAttId, "outputs", 101,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_outputs), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&FEATURE_RECORDClassId, &Orvo::FEATURE_RECORD::suppressedAttId, "suppressed", 102,
                   OM_FIELD_OFFSET(Orvo::FEATURE_RECORD, m_suppressed), OM::kTypeLogical),
};

const char* const kFrecFormer[] = {"FEATURE_RECORD"};

// The paste context lives for the session only: numbered in the transient range.
OM::ClassRegistrant g_closure("Orvo::CMCP_closure", 0, nullptr, &CMCP_closureClassId, 0x80000001u,
                              OM::kClassTransient, 2, g_closureAtts, "Orvo::OM::TaggedObject", kSchema, 2,
                              kSchemaNames, kSchemaVersion, ClassAccess::Create<Orvo::CMCP_closure>,
                              ClassAccess::Size<Orvo::CMCP_closure>, nullptr, nullptr);
OM::ClassRegistrant g_frec("Orvo::FEATURE_RECORD", 1, kFrecFormer, &FEATURE_RECORDClassId, 100, OM::kClassAbstract, 2,
                           g_frecAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr,
                           nullptr, nullptr, nullptr);

}  // namespace
