// Sorted collectors of sections (docusolid/sorted_collector.h).
#include "docusolid/sorted_collector.h"

#include <iterator>

#include "docu/errors.h"
#include "docu/om_table.h"
#include "docusolid/section.h"

using Orvo::SC_sorted_collector;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Registers the class SC_sorted_collector with the object model and creates and reads its objects,
// which hold the tag of a section and an array of object tags. The attribute table passes the
// addresses of the class id and attribute ids to the registrant. Creation and AskOwningSection
// reach the fields through those same ids, not through the members directly.
int SC_sorted_collectorClassId = 0;

namespace Orvo {
// A reference to the global, so both names give the same id.
int& SC_sorted_collector::ThisClassId = SC_sorted_collectorClassId;
OM::AttributeId SC_sorted_collector::owning_sectionAttId;
OM::AttributeId SC_sorted_collector::objectsAttId;
}  // namespace Orvo

namespace {

// Must stay above g_collector: objects of one source file are initialised in the order of their
// definition, and the registrant is handed this table.
OM::ClassAttributeStruct g_collectorAtts[] = {
    AttributeEntry(&SC_sorted_collectorClassId, &SC_sorted_collector::owning_sectionAttId, "owning_section", 101,
                   OM_FIELD_OFFSET(SC_sorted_collector, m_owningSection), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&SC_sorted_collectorClassId, &SC_sorted_collector::objectsAttId, "objects", 102,
                   OM_FIELD_OFFSET(SC_sorted_collector, m_objects), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
};

constexpr const char* kSchema = "Orvo::SC_SORTED_COLLECTOR";
const char* const kSchemaNames[] = {"Orvo::SC_SORTED_COLLECTOR"};

OM::ClassRegistrant g_collector("Orvo::SC_sorted_collector", 0, nullptr, &SC_sorted_collectorClassId, 1, 0,
                                static_cast<int>(std::size(g_collectorAtts)), g_collectorAtts, "Orvo::OM::TaggedObject",
                                kSchema, 1, kSchemaNames, 1, ClassAccess::Create<SC_sorted_collector>,
                                ClassAccess::Size<SC_sorted_collector>, nullptr, nullptr);

}  // namespace

tag_t SC_sorted_collector::AskOwningSection() const {
    const tag_t section = OM_ask_tag(this, owning_sectionAttId);
    // A section that is not loaded reads as NULL_TAG, the same answer as no section.
    return TAG_ask_tag_loaded(section) ? section : NULL_TAG;
}

int SC_create_sorted_collector(tag_t section, int count, const tag_t* objects, tag_t* collector) {
    // Cleared before the checks, so a refused call leaves NULL_TAG behind.
    if (collector) *collector = NULL_TAG;
    OM::Object* owner = TAG_ask_pointer_of_tag(section);
    // The owner is tested for null before its class is asked. A count of 0 is accepted, even with
    // null objects, and gives an empty collector.
    if (!collector || !owner || !OM::IsSubClass(owner->GetClassId(), SC_sectionClassId) || count < 0 ||
        (count > 0 && !objects))
        return DOCU_ERR_BAD_ARGUMENT;
    // Every tag is checked before anything is created, so a bad last entry leaves no half-filled
    // collector.
    for (int i = 0; i < count; ++i)
        if (!TAG_ask_pointer_of_tag(objects[i])) return DOCU_ERR_BAD_ARGUMENT;
    OM::Object* c = OM_create_object(SC_sorted_collectorClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(owner), c);
    OM_set_tag(c, SC_sorted_collector::owning_sectionAttId, section);
    // The length is set first, then the slots 0 to count - 1 are written.
    OM_set_array_length(c, SC_sorted_collector::objectsAttId, count);
    if (count > 0) OM_set_tags(c, SC_sorted_collector::objectsAttId, 0, count, objects);
    *collector = OM_ask_object_tag(c);
    return 0;
}
