// Copy and paste of smart objects. A paste runs inside a closure: the context
// that maps each copied object to its copy (the copy map), says whether copies
// may keep references into other parts, and collects the failures that the
// copied definitions register. Smart objects copy themselves (their copy_so);
// the closure copies an object once and hands out that copy again afterwards.
//
// Pick points: when the host's paste or replace-parent commands learn from the
// user how a new parent lies against the old one (a point picked on each and
// whether the new one runs the other way), they record it here, and definitions
// ask for it when they take a new parent. This host has no such commands: unless
// recorded (CMCP_set_object_pick_point), there is no pick point and the answer is
// false.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

// The paste context, an object of the object manager for the session only.
class CMCP_closure : public OM::TaggedObject {
public:
    static int& ThisClassId;
    // The copy map (OM_tag_map*, source -> copy), a pointer attribute.
    static OM::AttributeId copy_setAttId;
    // Whether copies may refer to objects of other parts than their own.
    static OM::AttributeId allow_interpartAttId;
    // The object of the application that makes the paste (a feature record
    // when a feature copies its smart objects), 0 when none.
    static OM::AttributeId applicationAttId;

    void* m_copySet;
    bool m_allowInterpart;
    tag_t m_application;

protected:
    CMCP_closure(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~CMCP_closure() override = default;
    friend struct Docu::ClassAccess;
};

}  // namespace Orvo

// A parent that a user may pick when editing a definition in the host's dialogs
// (timeline/cmcp_ui_parents.h: the record, offering parents, which may be shown;
// the dialogs themselves are not in this host).
struct CMCP_parent_select_c;

extern int CMCP_closureClassId;

// Error codes of copy and paste.
enum : int {
    CMCP_ERR_bad_argument = 2610001,  // null closure or output
    CMCP_ERR_not_copyable = 2610002,  // not a live smart object: the closure copies smart objects only
};

// One registered paste failure.
struct CMCP_paste_failure_s {
    std::string file;  // where it was registered
    int line;
    tag_t object;  // the object whose copy failed
    tag_t copy;    // its copy as far as it was made (0 for none)
    int code;      // the reason
};

// Starts a paste: a new closure with an empty copy map. Pastes nest; failures go
// to the newest closure that has not been deleted.
Orvo::CMCP_closure* CMCP_create_closure(bool allowInterpartReferences);
// Ends a paste: the closure, its copy map and its failures go. The copies stay.
void CMCP_delete_closure(Orvo::CMCP_closure* closure);

// The closure's copy map; insert with OM_insert_into_tag_map, read with
// OM_lookup_in_tag_map.
OM_tag_map* CMCP_ask_copy_map(Orvo::CMCP_closure* closure);
bool CMCP_ask_allow_interpart(const Orvo::CMCP_closure* closure);
// The object of the application that makes the paste; 0 when none was set.
void CMCP_set_application_object(Orvo::CMCP_closure* closure, tag_t object);
tag_t CMCP_ask_application_object(const Orvo::CMCP_closure* closure);

// The copy of a smart object in this paste: the one in the copy map when there
// is one; otherwise the object copies itself (its copy_so), and a copy made is
// entered in the map. Returns 0 with *copy (which may be 0 when the object made
// none), or the failure's code with *copy 0: CMCP_ERR_not_copyable for anything
// but a live smart object, or the code the copy answered or raised (a failure
// that must travel on, ERROR_should_be_reraised, is raised again). What a failed
// copy made before it failed stays; the paste as a whole is the caller's to undo.
int CMCP_copy_object(Orvo::CMCP_closure* closure, tag_t object, tag_t* copy);

// Registers that the copy of `object` (made as far as `copy`) failed for
// `code`, with the place in the source where that was found. The failure goes
// to the current paste; outside any paste it is written to the host's log.
void CMCP_register_paste_failed_object(const char* file, int line, tag_t object, tag_t copy, int code);
// The failures registered in a paste, in order.
std::vector<CMCP_paste_failure_s> CMCP_ask_paste_failures(const Orvo::CMCP_closure* closure);

// The pick points recorded for a new object taking the place of an old one: true
// with the point picked on the new object and `reversed` 1 when it runs against
// the old one; false (outputs cleared) when nothing was recorded for the pair.
bool CMCP_ask_object_pick_point(tag_t oldObject, tag_t newObject, double pickPoint[3], int* reversed);
// What the paste and replace-parent commands record, and their clean-up.
void CMCP_set_object_pick_point(tag_t oldObject, tag_t newObject, const double pickPoint[3], int reversed);
void CMCP_clear_object_pick_points();
