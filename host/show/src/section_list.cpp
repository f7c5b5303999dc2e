// Registration of the display's section-list entity class.
#include "show/section_list.h"

#include "docu/om_table.h"

namespace Orvo::Display {

// Registers the section-list class with the object model as a subclass of RM_displayable_entity
// with no attributes of its own. The registrant gets the address of the class id, and ThisClassId
// refers to the same variable, so both show one value.
int SectionListClassId = 0;
int& SectionList::ThisClassId = SectionListClassId;

namespace {

const char* const kSchemaNames[] = {"DISPLAY", "Orvo::Display"};
constexpr unsigned kSchemaVersion = 1;

OM::ClassRegistrant g_sectionListRegistrant("Orvo::Display::SectionList", 0, nullptr, &SectionListClassId, 100, 0, 0,
                                            nullptr, "Orvo::RM_displayable_entity", "Orvo::Display", 2, kSchemaNames,
                                            kSchemaVersion, Docu::ClassAccess::Create<SectionList>,
                                            Docu::ClassAccess::Size<SectionList>, nullptr, nullptr);

}  // namespace

}  // namespace Orvo::Display
