// References between parts kept through save and load. A reference from one
// part to an object of another is saved as an unloaded stub (bedrock/om_persist.h);
// the part also records, for each such stub, the file of the part the object
// lies in and the object's persistent id in that part. Each part keeps the ids of
// its objects that other parts refer to, so that a stub finds its object again
// once that part is loaded, in whichever order the parts are opened.
//
// Ids are given when a part is saved: to every object of it that another loaded
// part refers to, and to an object of another loaded part that the saved part
// refers to (that part must then be saved too for its file to know the id).
// Ids are random 64-bit texts, never reused: an id lost with an undone change
// only leaves its stub unresolved, it never names another object.
//
// Whether a loaded part may stand for the file a stub was saved from is a resolve
// rule, asked of each object that refers to the stub (a definition's
// SO_parms::ask_stubref_resolve_rule): the default rule accepts only the part of
// that very file, the revision-independent rule any revision of the same part
// (for a managed name "@DB/<number>/<revision>" the same number, otherwise the
// same leaf name in any directory). A stub resolves when every object that refers
// to it accepts the part; the stub is replaced by the object in every reference,
// and the referrers are told (OnReferenceResolved) and, when they ask for it,
// logged for update.
#pragma once

#include <string>

#include "bedrock/om.h"

enum PART_stub_resolve_rule_t : int {
    PART_STUB_RULE_SAME_FILE = 0,     // only the part of the file the stub was saved from
    PART_STUB_RULE_ANY_REVISION = 1,  // any loaded revision of that part
};

// The object manager's default rule for a stub (the same file).
PART_stub_resolve_rule_t OM_ask_default_stubref_resolve_rule();
// The rule of the stub's part that ignores revisions.
PART_stub_resolve_rule_t PART_ask_revision_independent_psrr_for_stub(tag_t stub);

// The part file a loaded stub was saved from; "" when no part recorded it.
std::string PART_ask_source_file_of_stub(tag_t stub);

// Resolves every stub of the loaded parts whose object is loaded now and whose
// referrers accept its part. Returns the number of stubs resolved. PART_open runs
// it after each part it loads.
int PART_resolve_stubs();

namespace Orvo::Docu {
// Records the ids and stub sources of a part before it is saved (PART_save).
void RecordStubLinks(tag_t part);
// Reads what a part just loaded recorded (PART_open).
void ReadStubLinks(tag_t part);
}  // namespace Orvo::Docu
