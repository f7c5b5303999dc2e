// Navigator folders: transient objects of one class, with their labels and keys
// kept beside them by the folder's owner.
#include "docu/docunav_folder.h"

#include <map>

#include "docu/om_table.h"

namespace OM = Orvo::OM;

int DOCUNAV_folderClassId = 0;

namespace Orvo {

// A navigator folder: an object to file entries under; it holds nothing itself.
class DOCUNAV_folder : public OM::TaggedObject {
public:
    static int& ThisClassId;
    DOCUNAV_folder(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
};
int& DOCUNAV_folder::ThisClassId = DOCUNAV_folderClassId;

}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::DOCUNAV";
const char* const kSchemaNames[] = {"DOCUNAV", "Orvo::DOCUNAV"};
constexpr unsigned kSchemaVersion = 1;

// Folders live for the session only: numbered in the transient range.
OM::ClassRegistrant g_folder("Orvo::DOCUNAV_folder", 0, nullptr, &DOCUNAV_folderClassId, 0x80000001u,
                             OM::kClassTransient, 0, nullptr, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames,
                             kSchemaVersion, Orvo::Docu::ClassAccess::Create<Orvo::DOCUNAV_folder>,
                             Orvo::Docu::ClassAccess::Size<Orvo::DOCUNAV_folder>, nullptr, nullptr);

// By the owner's tag, which the session never gives to another object: an owner deleted
// and another made at its address must not inherit its folders.
std::map<tag_t, std::vector<DOCUNAV_folder_s>>& FoldersByOwner() {
    static std::map<tag_t, std::vector<DOCUNAV_folder_s>> folders;
    return folders;
}

}  // namespace

OM::Object* DOCUNAV_create_folder(OM::Object* navigator, OM::Object* parent, const char* label, const char* key) {
    OM::Object* owner = parent ? parent : navigator;
    if (!owner || !label || !*label) return nullptr;
    OM::Object* folder = OM_create_object(DOCUNAV_folderClassId);
    if (!folder) return nullptr;
    FoldersByOwner()[OM_ask_object_tag(owner)].push_back({folder, label, key ? key : ""});
    return folder;
}

std::vector<DOCUNAV_folder_s> DOCUNAV_ask_folders(const OM::Object* owner) {
    if (!owner) return {};
    const auto found = FoldersByOwner().find(OM_ask_object_tag(owner));
    return found == FoldersByOwner().end() ? std::vector<DOCUNAV_folder_s>{} : found->second;
}
