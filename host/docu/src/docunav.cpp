// The navigator folders: what each folder was given, by the folder's tag (which the
// session never gives to another object, where an address is reused once it is freed).
#include "docu/docunav.h"

#include <map>

#include "bedrock/error.h"

namespace {

std::map<tag_t, std::vector<tag_t>>& Folders() {
    static std::map<tag_t, std::vector<tag_t>> folders;
    return folders;
}

}  // namespace

void DOCUNAV_add_objects_to_folder(Orvo::OM::Object* folder, void* context, int count,
                                   Orvo::OM::Object* const* objects) {
    if (!folder || context || count < 0 || (count > 0 && !objects))
        ERROR_internal(__FILE__, __LINE__, "DOCUNAV_add_objects_to_folder: folder %p, context %p, %d objects at %p",
                       static_cast<void*>(folder), context, count, static_cast<const void*>(objects));
    std::vector<tag_t>& entries = Folders()[OM_ask_object_tag(folder)];
    for (int i = 0; i < count; ++i)
        if (objects[i]) entries.push_back(OM_ask_object_tag(objects[i]));
}

std::vector<tag_t> DOCUNAV_ask_objects_of_folder(const Orvo::OM::Object* folder) {
    if (!folder) return {};
    const auto found = Folders().find(OM_ask_object_tag(folder));
    return found == Folders().end() ? std::vector<tag_t>{} : found->second;
}

void DOCUNAV_clear_folder(const Orvo::OM::Object* folder) {
    if (folder) Folders().erase(OM_ask_object_tag(folder));
}
