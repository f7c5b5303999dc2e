// Parent replacement of objects that are not smart objects, through the
// replacers their classes install.
#include "timeline/cmcp_replace.h"

#include <utility>
#include <vector>

#include "docu/errors.h"

namespace {

std::vector<std::pair<const int*, CMCP_parent_replacer_t>>& Replacers() {
    static std::vector<std::pair<const int*, CMCP_parent_replacer_t>> replacers;
    return replacers;
}

}  // namespace

// Keeps the address of the class id, not its value, so a class can register before its id is
// assigned. While the id is still 0, CMCP_replace_parents passes over the entry.
void CMCP_set_parent_replacer(const int* classId, CMCP_parent_replacer_t replacer) {
    Replacers().emplace_back(classId, replacer);
}

int CMCP_replace_parents(tag_t object, const CMCP_object_map_t& map) {
    Orvo::OM::Object* o = object != NULL_TAG ? TAG_ask_pointer_of_tag(object) : nullptr;
    if (!o || OM_is_stub(o)) return DOCU_ERR_BAD_ARGUMENT;
    // The first match in order of registration wins, so a subclass's replacer must be registered
    // before its base's to be chosen.
    for (const auto& [classId, replacer] : Replacers())
        if (*classId != 0 && Orvo::OM::IsSubClass(o->GetClassId(), *classId)) return map.empty() ? 0 : replacer(o, map);
    return DOCU_ERR_BAD_ARGUMENT;
}
