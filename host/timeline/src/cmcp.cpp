// Copy and paste: closures and their copy maps, copying a smart object once per
// paste, paste failures and recorded pick points. Loading this library gives the
// part library's base definition copy its way to a closure's copy map.
#include "timeline/cmcp.h"

#include <algorithm>
#include <map>
#include <utility>

#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "docu/so.h"

using Orvo::CMCP_closure;

namespace {

// A paste in progress: its closure (the object, compared by address only, and
// its tag, which tells whether an undo took the object away), its copy map and
// its failures.
struct Paste {
    const CMCP_closure* object;
    tag_t closure;
    OM_tag_map* map;
    std::vector<CMCP_paste_failure_s> failures;
};

// Entries stay in order of creation, so the back one is the newest closure still open; failures
// are recorded against that one.
std::vector<Paste>& Pastes() {
    static std::vector<Paste> pastes;
    return pastes;
}

// The result points into the vector, so it holds only until the next closure is created or
// deleted. The closure is compared but not dereferenced, and a null or unregistered one gives
// null.
Paste* PasteOf(const CMCP_closure* closure) {
    for (Paste& p : Pastes())
        if (closure && p.object == closure) return &p;
    return nullptr;
}

struct PickPoint {
    double point[3];
    int reversed;
};

// The key is ordered: (old, new) and (new, old) are different entries. Points are not tied to a
// closure and stay until CMCP_clear_object_pick_points.
std::map<std::pair<tag_t, tag_t>, PickPoint>& PickPoints() {
    static std::map<std::pair<tag_t, tag_t>, PickPoint> points;
    return points;
}

const OM_tag_map* CopyMapOf(CMCP_closure* closure) { return CMCP_ask_copy_map(closure); }

// The part library's base definition copy reads copy maps through this.
const bool g_copyMapInstalled = (SO_set_closure_copy_map_fn(CopyMapOf), true);

}  // namespace

CMCP_closure* CMCP_create_closure(bool allowInterpartReferences) {
    auto* closure = static_cast<CMCP_closure*>(OM_create_object(CMCP_closureClassId));
    OM_tag_map* map = OM_create_tag_map();
    OM_set_pointer(closure, CMCP_closure::copy_setAttId, map);
    OM_set_logical(closure, CMCP_closure::allow_interpartAttId, allowInterpartReferences);
    // The other calls find a closure through this entry and treat one without it as unknown, so
    // the closure is usable only from here on.
    Pastes().push_back(Paste{closure, OM_ask_object_tag(closure), map, {}});
    return closure;
}

void CMCP_delete_closure(CMCP_closure* closure) {
    Paste* paste = PasteOf(closure);
    if (!paste) return;
    // Read before the erase below, after which paste no longer points to this entry.
    const tag_t tag = paste->closure;
    OM_delete_tag_map(paste->map);
    // Subtracting data() turns the entry's address into its index; the third entry gives begin() +
    // 2.
    Pastes().erase(Pastes().begin() + (paste - Pastes().data()));
    // If an undo already took the object away, its tag no longer leads to this address and the
    // delete is skipped. The map and the entry are released either way.
    if (TAG_ask_pointer_of_tag(tag) == closure) OM_delete_object(closure);
}

OM_tag_map* CMCP_ask_copy_map(CMCP_closure* closure) {
    Paste* paste = PasteOf(closure);
    return paste ? paste->map : nullptr;
}

bool CMCP_ask_allow_interpart(const CMCP_closure* closure) {
    return PasteOf(closure) && OM_ask_logical(closure, CMCP_closure::allow_interpartAttId);
}

void CMCP_set_application_object(CMCP_closure* closure, tag_t object) {
    if (PasteOf(closure)) OM_set_tag(closure, CMCP_closure::applicationAttId, object);
}

tag_t CMCP_ask_application_object(const CMCP_closure* closure) {
    return PasteOf(closure) ? OM_ask_tag(closure, CMCP_closure::applicationAttId) : NULL_TAG;
}

// Copies an object once per closure. If A is already mapped to B, asking for A returns B and
// copy_so is not called again. The copy is null on every error return.
int CMCP_copy_object(CMCP_closure* closure, tag_t object, tag_t* copy) {
    if (copy) *copy = NULL_TAG;
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    if (!copy || !map) return CMCP_ERR_bad_argument;
    if (tag_t done = OM_lookup_in_tag_map(map, object)) {
        *copy = done;
        return 0;
    }
    Orvo::SO* so = Orvo::OM::TagIfLoadedOfClass<Orvo::SO>(object);
    if (!so) return CMCP_ERR_not_copyable;
    tag_t made = NULL_TAG;
    int result = 0;
    try {
        result = so->copy_so(closure, &made);
    } catch (const Orvo::Error::Severe& e) {
        // Codes that have to reach an outer handler are thrown on; other severe errors become the
        // return code of this call.
        if (ERROR_should_be_reraised(e.Code())) throw;
        result = e.Code();
    }
    if (result != 0) return result;
    // copy_so receives the closure and may have entered the copy in its map already, so the insert
    // is done only when the map does not give this copy yet. A null copy with result 0 counts as
    // success but is not mapped, so a later request runs copy_so again.
    if (made != NULL_TAG && OM_lookup_in_tag_map(map, object) != made) OM_insert_into_tag_map(map, object, made);
    *copy = made;
    return 0;
}

void CMCP_register_paste_failed_object(const char* file, int line, tag_t object, tag_t copy, int code) {
    // With no closure open there is no list to add to, so the failure is only noted.
    if (Pastes().empty()) {
        ERROR_note("Paste failure %d of object %u (copy %u) outside a paste, at %s:%d", code, object, copy,
                   file ? file : "?", line);
        return;
    }
    Pastes().back().failures.push_back(CMCP_paste_failure_s{file ? file : "", line, object, copy, code});
}

std::vector<CMCP_paste_failure_s> CMCP_ask_paste_failures(const CMCP_closure* closure) {
    const Paste* paste = PasteOf(closure);
    // The caller gets its own copy of the list, which outlives the closure; an unknown closure
    // gives an empty list.
    return paste ? paste->failures : std::vector<CMCP_paste_failure_s>{};
}

bool CMCP_ask_object_pick_point(tag_t oldObject, tag_t newObject, double pickPoint[3], int* reversed) {
    // Cleared before the lookup, so a pair without an entry leaves zeros and returns false. Either
    // output may be null.
    if (pickPoint) std::fill(pickPoint, pickPoint + 3, 0.0);
    if (reversed) *reversed = 0;
    auto it = PickPoints().find({oldObject, newObject});
    if (it == PickPoints().end()) return false;
    if (pickPoint) std::copy(it->second.point, it->second.point + 3, pickPoint);
    if (reversed) *reversed = it->second.reversed;
    return true;
}

void CMCP_set_object_pick_point(tag_t oldObject, tag_t newObject, const double pickPoint[3], int reversed) {
    // Any nonzero reversed is stored as 1, and a null point is stored as the origin. Setting the
    // same pair again replaces the entry.
    PickPoint p{{0, 0, 0}, reversed ? 1 : 0};
    if (pickPoint) std::copy(pickPoint, pickPoint + 3, p.point);
    PickPoints()[{oldObject, newObject}] = p;
}

void CMCP_clear_object_pick_points() { PickPoints().clear(); }
