// Section lists of the display: the displayable entity (entity type 53, subtype 71)
// under which the display keeps the list of sections it draws. The library maps the
// type to this class at start-up; the display creates and fills such entities.
#pragma once

#include "docu/rm.h"

namespace Orvo::Display {

class SectionList : public Orvo::RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    SectionList(int classId, void* omData) : Orvo::RM_displayable_entity(classId, omData) {}
    ~SectionList() override = default;
};

// The class id, registered when the library loads.
extern int SectionListClassId;

}  // namespace Orvo::Display
