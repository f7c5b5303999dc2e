// Named undo marks over the object manager's marks. Each named mark holds the
// object manager's mark that stands for it; an undo to it rolls the object
// manager back and sets a fresh mark in its place, so the named mark lives on.
// Object-manager marks that the named marks do not know (rolled back or
// discarded by others) end the named marks they stood for.
#include "bodydata/undo.h"

#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"

namespace {

struct Mark {
    UNDO_ZW_mark_id_t id;
    OM_undo_mark_t omMark;
    UNDO_ZW_mark_visibility_t visibility;
    std::string name;
};

// Live marks, oldest first (their object-manager marks increase along the list).
std::vector<Mark>& Marks() {
    static std::vector<Mark> marks;
    return marks;
}

UNDO_ZW_mark_id_t g_nextId = 1;

// Drops the named marks whose object-manager mark has ended. Marks end from the
// newest on and their numbers grow, so those above the current mark are gone. (A
// mark ended by others while newer object-manager marks were set since is found
// when it is used: the object manager no longer knows it.)
void Prune() {
    const OM_undo_mark_t current = OM_ask_current_undo_mark();
    auto& marks = Marks();
    while (!marks.empty() && (current == 0 || marks.back().omMark > current)) marks.pop_back();
}

// Runs an object-manager operation on the mark at `index`; when the object
// manager no longer knows that mark, the named mark and those after it end.
template <class Operation>
int OnMark(std::size_t index, Operation operation) {
    try {
        operation(Marks()[index].omMark);
    } catch (const Orvo::Error::Severe& e) {
        if (e.Code() != Orvo::OM::kUndoMarkError) throw;
        Marks().resize(index);
        return UNDO_ZW_ERROR_no_mark;
    }
    return UNDO_ZW_ERROR_none;
}

int Find(UNDO_ZW_mark_id_t id, const char* name, std::size_t* index) {
    Prune();
    const auto& marks = Marks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i].id != id) continue;
        if (name && marks[i].name != name) return UNDO_ZW_ERROR_name_mismatch;
        *index = i;
        return UNDO_ZW_ERROR_none;
    }
    return UNDO_ZW_ERROR_no_mark;
}

}  // namespace

int UNDO_ZW_set_mark(UNDO_ZW_mark_visibility_t visibility, const char* name, UNDO_ZW_mark_id_t* mark) {
    if (mark) *mark = 0;
    if (!mark || !name || (visibility != UNDO_ZW_invisible && visibility != UNDO_ZW_visible))
        return UNDO_ZW_ERROR_bad_argument;
    Prune();
    Marks().push_back({g_nextId, OM_set_undo_mark(), visibility, name});
    *mark = g_nextId++;
    return UNDO_ZW_ERROR_none;
}

int UNDO_ZW_undo_to_mark(UNDO_ZW_mark_id_t mark, const char* name) {
    std::size_t index = 0;
    if (int error = Find(mark, name, &index)) return error;
    if (int error = OnMark(index, OM_rollback_to_mark)) return error;
    auto& marks = Marks();
    marks.resize(index + 1);
    marks[index].omMark = OM_set_undo_mark();
    return UNDO_ZW_ERROR_none;
}

int UNDO_ZW_delete_mark(UNDO_ZW_mark_id_t mark, const char* name) {
    std::size_t index = 0;
    if (int error = Find(mark, name, &index)) return error;
    if (int error = OnMark(index, OM_discard_undo_mark)) return error;
    Marks().resize(index);
    return UNDO_ZW_ERROR_none;
}

int UNDO_ZW_delete_to_mark(UNDO_ZW_mark_id_t mark, const char* name) { return UNDO_ZW_delete_mark(mark, name); }

int UNDO_ZW_ask_mark_exist(UNDO_ZW_mark_id_t mark) {
    std::size_t index = 0;
    return Find(mark, nullptr, &index) == UNDO_ZW_ERROR_none ? 1 : 0;
}
