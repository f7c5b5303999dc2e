// The interpart load controller, groups of files, stub origins and interpart
// expression references (schema Orvo::DOCU_INTERPART).
#include "docu/interpart_load.h"

#include "bedrock/om_resolve_rule.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "bedrock/memory.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu/part.h"

namespace OM = Orvo::OM;
using Orvo::Part::InterpartUpdateLoadController;

namespace {

// Gathers what an interpart load has to bring in, and keeps the session's links between files,
// group numbers and stubs. At most one controller exists at a time; its lists take objects without
// duplicates and turn away those whose file's group is in the failed set. That test starts from a
// stub, goes to its recorded file name and from there to a group number. Reference objects stored
// in a part name the source files it depends on, and they are turned into group numbers by the
// same route.
std::unique_ptr<InterpartUpdateLoadController>& Current() {
    static std::unique_ptr<InterpartUpdateLoadController> controller;
    return controller;
}

// Keeps the order of first arrival and drops repeats, also those within items itself: adding 5, 7,
// 5 to a list holding 7 gives 7, 5. A count of 0 reads nothing from items.
template <class T>
void AddEach(std::vector<T>& to, int count, const T* items) {
    for (int i = 0; i < count; ++i)
        if (std::find(to.begin(), to.end(), items[i]) == to.end()) to.push_back(items[i]);
}

// Group numbers standing for files of parts that are not loaded: from the top of
// the number range down, far from the object manager's own.
constexpr OM_rog_t kFirstFileGroup = 0xFFFFFFF0u;
// Entries are added but not removed in this code; the numbering in PART_ask_rog_of_file relies on
// that, because it counts down by the size of the map.
std::map<std::string, OM_rog_t>& FileGroups() {
    static std::map<std::string, OM_rog_t> groups;
    return groups;
}
std::map<tag_t, std::string>& StubFiles() {
    static std::map<tag_t, std::string> files;
    return files;
}
std::map<tag_t, std::vector<tag_t>>& ParentsToResolve() {
    static std::map<tag_t, std::vector<tag_t>> parents;
    return parents;
}

// The result points at the key inside the map, which stays in place when other files are added
// later.
const std::string* FileOfGroup(OM_rog_t group) {
    for (const auto& [file, g] : FileGroups())
        if (g == group) return &file;
    return nullptr;
}

}  // namespace

namespace Orvo::Part {

InterpartUpdateLoadController* InterpartUpdateLoadController::GetController() { return Current().get(); }

// The new controller is built before the former one is destroyed, and pointers to the former one
// are invalid from then on.
InterpartUpdateLoadController* InterpartUpdateLoadController::Start(int loadMode) {
    Current().reset(new InterpartUpdateLoadController(loadMode));
    return Current().get();
}

// From here until the next Start, GetController answers null.
void InterpartUpdateLoadController::Finish() { Current().reset(); }

void InterpartUpdateLoadController::AddObjectsForLoadOutOfDate(int count, const tag_t* objects) {
    AddEach(m_objects, count, objects);
}
bool InterpartUpdateLoadController::AddObjectsForLoad(tag_t dependent, int count, const tag_t* objects) {
    // All objects are tested before anything is added, so a refusal leaves the lists as they were:
    // if the third of three stubs belongs to a failed file, the first two are not queued either.
    // Group 0 means no file is recorded for the object, and such an object passes.
    for (int i = 0; i < count; ++i)
        if (const OM_rog_t group = PART_ask_rog_of_stub(objects[i]); group != 0 && IsMemberOfFailedToLoadRogsSet(group))
            return false;
    AddEach(m_load, count, objects);
    AddEach(m_dependents, 1, &dependent);
    return true;
}
bool InterpartUpdateLoadController::AddObjectsForPartLoad(tag_t dependent, int count, const tag_t* objects) {
    const tag_t part = PART_ask_part_of_object(dependent);
    // The dependent's own part can have failed as well, and then its objects are refused before
    // the stubs are looked at. A dependent in no part gives 0 and skips this test.
    const OM_rog_t own = part != NULL_TAG ? OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)) : 0;
    if (own != 0 && IsMemberOfFailedToLoadRogsSet(own)) return false;
    for (int i = 0; i < count; ++i)
        if (const OM_rog_t group = PART_ask_rog_of_stub(objects[i]); group != 0 && IsMemberOfFailedToLoadRogsSet(group))
            return false;
    // Without a part only this list is left alone; the objects and the dependent are still queued.
    if (part != NULL_TAG) AddEach(m_parts, 1, &part);
    AddEach(m_load, count, objects);
    AddEach(m_dependents, 1, &dependent);
    return true;
}
void InterpartUpdateLoadController::AddXformsForLoad(int count, const tag_t* xforms) {
    AddEach(m_xforms, count, xforms);
}
void InterpartUpdateLoadController::AddToFailedToLoadRogsSet(int count, const OM_rog_t* groups) {
    AddEach(m_failed, count, groups);
}
bool InterpartUpdateLoadController::IsMemberOfFailedToLoadRogsSet(OM_rog_t group) const {
    return std::find(m_failed.begin(), m_failed.end(), group) != m_failed.end();
}
// Null entries in names are passed over.
void InterpartUpdateLoadController::AddToReferencedFileNamesSet(int count, const char* const* names) {
    for (int i = 0; i < count; ++i)
        if (names[i] && std::find(m_files.begin(), m_files.end(), names[i]) == m_files.end())
            m_files.emplace_back(names[i]);
}
void InterpartUpdateLoadController::AddMatingConstraintsForIPathLoad(int count, const tag_t* constraints) {
    AddEach(m_mating, count, constraints);
}
void InterpartUpdateLoadController::AddComposConstraintsForIPathLoad(int count, const tag_t* constraints) {
    AddEach(m_compos, count, constraints);
}

}  // namespace Orvo::Part

OM_rog_t PART_ask_rog_of_file(const char* fileName) {
    if (!fileName || !*fileName) return 0;
    // A loaded part answers with its real group, so the number for one file can change when its
    // part is loaded or leaves the session. Asking about an unloaded file for the first time
    // allots a number to it.
    if (const tag_t part = PART_ask_part_of_filename(fileName))
        return OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    auto& groups = FileGroups();
    auto it = groups.find(fileName);
    if (it != groups.end()) return it->second;
    // The first file gets 0xFFFFFFF0, the second 0xFFFFFFEF, and so on downwards. The size has to
    // be read before the new entry goes in.
    const OM_rog_t group = kFirstFileGroup - static_cast<OM_rog_t>(groups.size());
    groups.emplace(fileName, group);
    return group;
}

int PART_resolve_filename_of_rog(OM_rog_t group, char** fileName) {
    *fileName = nullptr;
    std::string file;
    // Numbers allotted here are looked up first, then the groups of loaded parts. Group 0 and
    // unknown groups leave the name empty and end in the error return.
    if (const std::string* known = FileOfGroup(group)) {
        file = *known;
    } else if (group != 0) {
        for (tag_t part : PART_ask_loaded_parts())
            if (OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)) == group) file = PART_ask_filename_of_part(part);
    }
    std::error_code error;
    // The overload with an error code makes an unreadable path count as no file instead of
    // throwing. On success the caller owns the copied string.
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) return DOCU_ERR_PART_FILE;
    *fileName = SM_string_copy(file.c_str());
    return 0;
}

void PART_set_stub_file(tag_t stub, const char* fileName) {
    // The object manager knows the stub's file by an id, under which the file's
    // placeholder keeps the resolve rules made for its stubs.
    if (fileName && *fileName) {
        StubFiles()[stub] = fileName;
        OM_set_file_id_of_stub(stub, PART_ask_rog_of_file(fileName));
    } else {
        // A null or empty name forgets the stub's file and resets its id to 0, so
        // PART_ask_rog_of_stub answers 0 again.
        StubFiles().erase(stub);
        OM_set_file_id_of_stub(stub, 0);
    }
}

// The map holds the file name and not the number, so the group is worked out anew at each call and
// follows the loading of the file's part.
OM_rog_t PART_ask_rog_of_stub(tag_t stub) {
    auto it = StubFiles().find(stub);
    return it == StubFiles().end() ? 0 : PART_ask_rog_of_file(it->second.c_str());
}

// Replaces the part's whole list; earlier parents are not merged in.
void PART_set_parents_to_resolve_out_of_date(tag_t part, const std::vector<tag_t>& parents) {
    ParentsToResolve()[part] = parents;
}

std::vector<tag_t> PART_ask_parents_to_resolve_out_of_date(tag_t part) {
    auto it = ParentsToResolve().find(part);
    // The list is handed out only while the part is partially loaded. Once it is fully loaded the
    // answer is empty, though the entry stays in the map.
    return it == ParentsToResolve().end() || !PART_partially_loaded(part) ? std::vector<tag_t>{} : it->second;
}

// ---- Interpart expression references ------------------------------------------------------

namespace Orvo {
// An object in the dependent part that carries one string, the source file's name. Construction is
// left to ClassAccess, which the registrant is given for creating instances.
class EXP_interpart_reference : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId fileAttId;
    char* m_file;

protected:
    friend struct Docu::ClassAccess;
    EXP_interpart_reference(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~EXP_interpart_reference() override = default;
};
}  // namespace Orvo

namespace {
int g_referenceClassId = 0;
}
int& Orvo::EXP_interpart_reference::ThisClassId = g_referenceClassId;
OM::AttributeId Orvo::EXP_interpart_reference::fileAttId;

namespace {

using Orvo::EXP_interpart_reference;

OM::ClassAttributeStruct g_referenceAtts[] = {
    Orvo::Docu::AttributeEntry(&g_referenceClassId, &EXP_interpart_reference::fileAttId, "file", 101,
                               OM_FIELD_OFFSET(EXP_interpart_reference, m_file), OM::kTypeString),
};
const char* const kSchemaNames[] = {"Orvo::DOCU_INTERPART"};
OM::ClassRegistrant g_reference("Orvo::EXP_interpart_reference", 0, nullptr, &g_referenceClassId, 1, 0, 1,
                                g_referenceAtts, "Orvo::OM::TaggedObject", "Orvo::DOCU_INTERPART", 1, kSchemaNames, 1,
                                Orvo::Docu::ClassAccess::Create<EXP_interpart_reference>,
                                Orvo::Docu::ClassAccess::Size<EXP_interpart_reference>, nullptr, nullptr);

}  // namespace

tag_t EXP_create_interpart_reference(tag_t part, const char* sourceFile) {
    OM::Object* reference = OM_create_object(g_referenceClassId);
    // Joining the part's group is what lets EXP_ask_interpart_references find the object again, so
    // part has to be one present in the session.
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), reference);
    // A null source file is stored as an empty name, which PART_ask_rog_of_file answers with 0 and
    // EXP_ask_referenced_rogs therefore leaves out.
    OM_set_string(reference, EXP_interpart_reference::fileAttId, sourceFile ? sourceFile : "");
    return OM_ask_object_tag(reference);
}

std::vector<tag_t> EXP_ask_interpart_references(tag_t part) {
    std::vector<tag_t> references;
    OM::Object* p = part ? TAG_ask_pointer_of_tag(part) : nullptr;
    // A stub is not walked: it counts as having no group, and the caller gets an empty list, as
    // for a null tag.
    const OM_rog_t group = p && !OM_is_stub(p) ? OM_ask_root_object_group(p) : 0;
    if (group == 0) return references;
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* o = TAG_ask_pointer_of_tag(t);
        // Takes exactly this class, not classes derived from it.
        if (o && o->GetClassId() == g_referenceClassId) references.push_back(t);
    }
    return references;
}

// Gives each group once, in the order the references are met, so two references to the same file
// yield one entry. Files that are not loaded appear under their allotted numbers.
std::vector<OM_rog_t> EXP_ask_referenced_rogs(tag_t part) {
    std::vector<OM_rog_t> groups;
    for (tag_t reference : EXP_ask_interpart_references(part)) {
        const OM_rog_t group = PART_ask_rog_of_file(
            OM_ask_string(TAG_ask_pointer_of_tag(reference), EXP_interpart_reference::fileAttId));
        if (group != 0 && std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    return groups;
}
