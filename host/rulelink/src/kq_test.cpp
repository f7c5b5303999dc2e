// The rule language's test object and its class.
#include "rulelink/kq_test.h"

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu/part.h"

namespace OM = Orvo::OM;
using Orvo::Docu::ClassAccess;

// Zero until g_kqTest registers the class, so no object can be created by this id earlier.
int KQ_TESTClassId = 0;

namespace Orvo {

int& KQ_TEST::ThisClassId = KQ_TESTClassId;

// The tag is checked before anything is created, so a refusal leaves no stray object. The new
// object joins the part's own root object group.
KQ_TEST* KQ_TESTFactory::create(tag_t part) {
    OM::Object* partObject = TAG_ask_pointer_of_tag(part);
    if (!partObject || !OM::IsSubClass(partObject->GetClassId(), PART_partClassId))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Tag %u is not a part", part);
    auto* object = static_cast<KQ_TEST*>(OM_create_object(KQ_TESTClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(partObject), object);
    return object;
}

}  // namespace Orvo

namespace {

const char* const kSchemaNames[] = {"RULELINK", "Orvo::RULELINK"};
// The earlier class name without the namespace, passed to the registrant with its count of 1.
const char* const kFormer[] = {"KQ_TEST"};

OM::ClassRegistrant g_kqTest("Orvo::KQ_TEST", 1, kFormer, &KQ_TESTClassId, 700, 0, 0, nullptr, "Orvo::OM::TaggedObject",
                             "Orvo::RULELINK", 2, kSchemaNames, 1, ClassAccess::Create<Orvo::KQ_TEST>,
                             ClassAccess::Size<Orvo::KQ_TEST>, nullptr, nullptr);

}  // namespace
