// Naming contexts, one per part and name, kept in their part for the session.
#include "scriptor/naming.h"

#include <map>
#include <string>
#include <utility>

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu/part.h"

using Orvo::SCRIPTOR::NamingContext;
namespace OM = Orvo::OM;

// Registers a transient object class with a part and a name attribute, and hands out one object of
// it for each owning part and name. The registrant describes the class when the library loads. The
// creation call then looks up a tag in a session-wide map, makes and fills an object when that tag
// leads to none, and stores the new tag. The map holds tags, not pointers, so each request
// resolves the tag again before using it.
int SCRIPTOR_NamingContextClassId = 0;

namespace Orvo::SCRIPTOR {
// A reference to the global above, so the registrant and the class read one and the same id.
int& NamingContext::ThisClassId = SCRIPTOR_NamingContextClassId;
OM::AttributeId NamingContext::partAttId;
OM::AttributeId NamingContext::nameAttId;
}  // namespace Orvo::SCRIPTOR

namespace {

const char* const kSchemaNames[] = {"SCRIPTOR", "Orvo::SCRIPTOR"};
OM::ClassAttributeStruct g_contextAtts[] = {
    Orvo::Docu::AttributeEntry(&SCRIPTOR_NamingContextClassId, &NamingContext::partAttId, "part", 0x80000001u,
                               OM_FIELD_OFFSET(NamingContext, m_part), OM::kTypeTag, OM::kAttTransient),
    Orvo::Docu::AttributeEntry(&SCRIPTOR_NamingContextClassId, &NamingContext::nameAttId, "name", 0x80000002u,
                               OM_FIELD_OFFSET(NamingContext, m_name), OM::kTypeString, OM::kAttTransient),
};
OM::ClassRegistrant g_context("Orvo::SCRIPTOR::NamingContext", 0, nullptr, &SCRIPTOR_NamingContextClassId, 0x80000001u,
                              OM::kClassTransient, 2, g_contextAtts, "Orvo::OM::TaggedObject", "Orvo::SCRIPTOR", 2,
                              kSchemaNames, 1, Orvo::Docu::ClassAccess::Create<NamingContext>,
                              Orvo::Docu::ClassAccess::Size<NamingContext>, nullptr, nullptr);

// The contexts made so far; an entry whose object is gone (its part closed, an
// undo) is made again.
std::map<std::pair<tag_t, std::string>, tag_t>& Contexts() {
    static std::map<std::pair<tag_t, std::string>, tag_t> contexts;
    return contexts;
}

}  // namespace

NamingContext* SCRIPTOR_create_naming_context(tag_t part, const char* name) {
    // Any object of a part will do as the argument: it is reduced to its part first, so two
    // objects of one part share the context of a given name.
    const tag_t owner = part == NULL_TAG ? NULL_TAG : PART_ask_part_of_object(part);
    OM::Object* partObject = TAG_ask_pointer_of_tag(owner);
    if (!partObject) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Tag %u belongs to no part", part);
    if (!name || !*name) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A naming context needs a name");
    // A new key is inserted here with a zero tag. If a later step raises, that entry stays as it
    // is and the next request makes the object.
    tag_t& known = Contexts()[{owner, name}];
    OM::Object* existing = TAG_ask_pointer_of_tag(known);
    // The class test guards the cast, in case the tag now leads to an object of another class.
    if (existing && existing->GetClassId() == SCRIPTOR_NamingContextClassId)
        return static_cast<NamingContext*>(existing);
    auto* context = static_cast<NamingContext*>(OM_create_object(SCRIPTOR_NamingContextClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(partObject), context);
    OM_set_tag(context, NamingContext::partAttId, owner);
    OM_set_string(context, NamingContext::nameAttId, name);
    known = OM_ask_object_tag(context);
    return context;
}
