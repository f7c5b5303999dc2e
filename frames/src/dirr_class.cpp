// The operations the direction class adds to the smart-object base: copy and
// paste, the navigator's entries, its icon and journal names and its rule-language
// text.
#include <initializer_list>
#include <utility>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bodydata/undo.h"
#include "core/entity_copy.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "rulelink/klink.h"

using namespace Orvo;

namespace {

constexpr const char* kCopyMarkName = "Copy Dirr SO";

// Codes that a parent of the definition answers when it could not be copied: the
// copy is then made without definition, if the source is out of date anyway.
bool IsParentCopyFailure(int code) {
    for (int parent : {674413, 674416, 674419, 674421, 674422, 674424, 674425})
        if (code == parent) return true;
    return false;
}

// Failures of copy and paste and of the geometry a copy recomputes: the user
// expects them in a paste, and their report says so.
bool IsKnownCopyFailure(int code) {
    constexpr std::pair<int, int> kRanges[] = {
        {690000, 690035}, {670001, 674999}, {1400000, 1400014}, {1070000, 1070076}, {3190001, 3190190}};
    for (const auto& [first, last] : kRanges)
        if (code >= first && code <= last) return true;
    return false;
}

// An error of the base copy does not travel on: it is reported with the place it
// was raised at, and its code is the copy's answer.
int ReportedCopyFailure(tag_t source, const Error::Severe& error) {
    ERROR_note("Copy of direction %u failed with error %d at %s:%d%s: %s", source, error.Code(), error.File(),
               error.Line(), IsKnownCopyFailure(error.Code()) ? " (a known copy failure)" : "", error.Text().c_str());
    return error.Code();
}

}  // namespace

namespace Orvo {

int DIRR::copy_so(CMCP_closure* closure, tag_t* copy) {
    if (!copy) return SO::copy_so(closure, copy);
    const tag_t source = ask_tag();
    const Math::Point3 point = DIRR__ask_point(source);
    const Math::Vector3 vector = DIRR_ask_direction(source);
    const tag_t made = DIRR__create(CONTEXT_ask_work_part(), -1);
    DIRR__set_point(made, point);
    DIRR__set_direction(made, vector);
    Core::EnterEntityCopy(closure, *this, made);
    *copy = made;

    // The copy of the definition runs under its own mark: a failure takes back
    // what it made, and the plain copy above stays.
    UNDO_ZW_mark_id_t mark = 0;
    if (int code = UNDO_ZW_set_mark(UNDO_ZW_visible, kCopyMarkName, &mark))
        ERROR_severe(__FILE__, __LINE__, code, "Unable to set UNDO mark");
    int result = 0;
    try {
        result = SO::copy_so(closure, copy);
    } catch (const Error::Severe& error) {
        if (ERROR_should_be_reraised(error.Code())) {
            UNDO_ZW_undo_to_mark(mark, kCopyMarkName);
            UNDO_ZW_delete_mark(mark, kCopyMarkName);
            throw;
        }
        result = ReportedCopyFailure(source, error);
    }
    if (result == 0) {
        UNDO_ZW_delete_mark(mark, kCopyMarkName);
        return 0;
    }
    UNDO_ZW_undo_to_mark(mark, kCopyMarkName);
    UNDO_ZW_delete_mark(mark, kCopyMarkName);
    if (!IsParentCopyFailure(result) || !RM_ask_out_of_date_state(source)) return result;

    // A parent of the definition could not be copied and the source is out of
    // date: the copy is made again from the source without its definition, so it
    // comes out non-associative. The definition goes back whatever happens.
    struct Detached {
        DIRR* dirr;
        SO_parms* parms;
        ~Detached() { dirr->SetParms(parms); }
    } detached{this, GetParms()};
    SetParms(nullptr);
    return SO::copy_so(closure, copy);
}

char* DIRR::ask_icon_name() const { return SM_string_copy("direction"); }

char* DIRR::ask_journal_class_name() const { return SM_string_copy("Direction"); }

bool DIRR::is_displayable() const { return false; }

void DIRR::ask_rule_text(OM::Object* context, const char* /*name*/, char** text) {
    const tag_t tag = ask_tag();
    const bool crossPart = context && PART_ask_part_of_object_p(context) != PART_ask_part_of_object(tag);
    char* pointer = KQ_get_hostpointer_rule_text(tag, crossPart);
    *text = pointer ? SM_sprintf("zw_so_askDirectionVector(%s)", pointer) : nullptr;
    SM_free(pointer);
}

void DIRR::implement_get_navigator_substructure(OM::Object* navigator) {
    if (SO_parms* parms = GetParms()) parms->get_navigator_substructure(navigator);
}

}  // namespace Orvo
