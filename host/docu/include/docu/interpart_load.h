// What an interpart update must load: the host's load controller, the groups and
// files of parts that are not loaded, and the interpart references of a part's
// expressions.
//
// A part that is not loaded has no root object group of the object manager. It is
// named here by a group number of its own (PART_ask_rog_of_file), kept for the
// session, which resolves to its file while that file exists. The unloaded stubs a
// part loads with do not know their part in this host (part files keep only their
// class): a caller (a test) tells which file a stub comes from (PART_set_stub_file).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "bedrock/om.h"

namespace Orvo::Part {

class InterpartUpdateLoadController {
public:
    // The controller of the interpart update under way; null when none is.
    static InterpartUpdateLoadController* GetController();
    // Starts (Finish ends) an interpart update in the load mode: in modes 1 and 2
    // the file names of source parts are resolved.
    static InterpartUpdateLoadController* Start(int loadMode);
    static void Finish();

    int GetLoadMode() const { return m_loadMode; }
    void AddObjectsForLoadOutOfDate(int count, const tag_t* objects);
    // Asks for `objects` (the unloaded interpart parents of `dependent`) to be
    // loaded so that the dependent can update: false, adding nothing, when one of
    // them is a stub of a part that already failed to load (the failed set).
    bool AddObjectsForLoad(tag_t dependent, int count, const tag_t* objects);
    // Asks for the rest of the partly loaded part of `dependent`, and for
    // `objects` (their parts), to be loaded so that the dependent can update:
    // false, adding nothing, when that part or one of the objects' parts already
    // failed to load (the failed set).
    bool AddObjectsForPartLoad(tag_t dependent, int count, const tag_t* objects);
    void AddXformsForLoad(int count, const tag_t* xforms);
    void AddToFailedToLoadRogsSet(int count, const OM_rog_t* groups);
    bool IsMemberOfFailedToLoadRogsSet(OM_rog_t group) const;
    void AddToReferencedFileNamesSet(int count, const char* const* names);
    void AddMatingConstraintsForIPathLoad(int count, const tag_t* constraints);
    void AddComposConstraintsForIPathLoad(int count, const tag_t* constraints);

    // What was collected, each once, in the order added.
    const std::vector<tag_t>& ObjectsForLoadOutOfDate() const { return m_objects; }
    const std::vector<tag_t>& ObjectsForLoad() const { return m_load; }
    const std::vector<tag_t>& DependentsForLoad() const { return m_dependents; }
    const std::vector<tag_t>& XformsForLoad() const { return m_xforms; }
    // The parts to be loaded whole (AddObjectsForPartLoad).
    const std::vector<tag_t>& PartsForLoad() const { return m_parts; }
    const std::vector<OM_rog_t>& FailedToLoadRogs() const { return m_failed; }
    const std::vector<std::string>& ReferencedFileNames() const { return m_files; }
    const std::vector<tag_t>& MatingConstraints() const { return m_mating; }
    const std::vector<tag_t>& ComposConstraints() const { return m_compos; }

private:
    explicit InterpartUpdateLoadController(int loadMode) : m_loadMode(loadMode) {}
    int m_loadMode;
    std::vector<tag_t> m_objects, m_load, m_dependents, m_xforms, m_mating, m_compos, m_parts;
    std::vector<OM_rog_t> m_failed;
    std::vector<std::string> m_files;
};

}  // namespace Orvo::Part

// The group of a part file: the root object group of its part when loaded, else a
// group number standing for the file (the same for the session); 0 for null or "".
OM_rog_t PART_ask_rog_of_file(const char* fileName);
// The file of a group (host memory, the caller's): 0, or DOCU_ERR_PART_FILE (and
// null) when the group is no part's and stands for no file, or its file does not
// exist as a regular file.
int PART_resolve_filename_of_rog(OM_rog_t group, char** fileName);
// The group a stub comes from (PART_ask_rog_of_file of the file told), 0 when untold.
void PART_set_stub_file(tag_t stub, const char* fileName);
OM_rog_t PART_ask_rog_of_stub(tag_t stub);
// The parents the root object group of a partially loaded part must resolve before
// its out-of-date objects can update (AskParentsToResolveOutOfDate); told by a caller.
void PART_set_parents_to_resolve_out_of_date(tag_t part, const std::vector<tag_t>& parents);
std::vector<tag_t> PART_ask_parents_to_resolve_out_of_date(tag_t part);

// ---- Interpart expression references ------------------------------------------------
// A part's expressions refer to another part through a reference naming that part's
// file (saved with the part).

tag_t EXP_create_interpart_reference(tag_t part, const char* sourceFile);
// The part's interpart expression references, in the order made.
std::vector<tag_t> EXP_ask_interpart_references(tag_t part);
// The groups of the parts they refer to (PART_ask_rog_of_file), each once.
std::vector<OM_rog_t> EXP_ask_referenced_rogs(tag_t part);
