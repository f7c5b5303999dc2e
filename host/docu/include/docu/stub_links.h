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
// A part that was given ids since it was last saved says so
// (PART_ask_link_ids_unsaved): it must be saved for its file to know them.
// Ids are random 64-bit texts, never reused: an id lost with an undone change
// only leaves its stub unresolved, it never names another object.
//
// When a part closes, each reference to one of its objects from another loaded
// part becomes an unloaded stub carrying the part's file and the object's id
// (given then when the object has none): the referrer keeps its value, saving it
// keeps the link, and the stub resolves when the part is opened again, from a
// file saved since the id was given. Objects owned by the part's objects count as
// well as its top objects. A part of no file name cannot be found again: its
// stubs carry no source and stay unloaded for good.
//
// Undoing past a close revives the part and the references into it; undoing past
// an open that resolved stubs gives the stubs back with their sources.
//
// Whether a loaded part may stand for the file a stub was saved from is a resolve
// rule, asked of each object that refers to the stub (a definition's
// SO_parms::ask_stubref_resolve_rule, a versioned object's
// VersionedObject::ask_stubref_resolve_rule, an instance-path rule's own answer,
// bedrock/om_resolve_rule.h): the default rule accepts only the part of that very
// file, the revision-independent rule any revision of the same part (for a
// managed name "@DB/<number>/<revision>" the same number, otherwise the same leaf
// name in any directory), an instance-path rule the part its path places (the
// part of the stub's own file while it cannot tell). A stub resolves when every
// object that refers to it accepts the part; the stub is replaced by the object in every reference,
// and the referrers are told (OnReferenceResolved) and, when they ask for it,
// logged for update.
#pragma once

#include <string>

#include "bedrock/om.h"

enum PART_stub_resolve_rule_t : int {
    PART_STUB_RULE_SAME_FILE = 0,     // only the part of the file the stub was saved from
    PART_STUB_RULE_ANY_REVISION = 1,  // any loaded revision of that part
};

// Whether referrers that keep instance paths (assembly contexts) resolve their
// stubs along those paths, so that the revision an instance places is the one
// taken, rather than by the stub's file (off unless set for the session).
bool PART_resolve_revisions_using_ipath();
void PART_set_resolve_revisions_using_ipath(bool on);

// The object manager's default rule for a stub (the same file).
PART_stub_resolve_rule_t OM_ask_default_stubref_resolve_rule();
// The rule of the stub's part that ignores revisions.
PART_stub_resolve_rule_t PART_ask_revision_independent_psrr_for_stub(tag_t stub);

// True when objects of the part were given ids since the part was last saved (a
// part that refers to them was saved, or the object was linked to when the
// part was saved before): the part's file does not know them, and the links
// into it find their objects again only once it is saved.
bool PART_ask_link_ids_unsaved(tag_t part);

// The part file a loaded stub was saved from, or the file of the closed part a
// stub stands for; "" when no part recorded it.
std::string PART_ask_source_file_of_stub(tag_t stub);

// Resolves every stub of the loaded parts whose object is loaded now and whose
// referrers accept its part. Returns the number of stubs resolved. PART_open runs
// it after each part it loads.
int PART_resolve_stubs();

namespace Orvo::Docu {
// Records the ids and stub sources of a part before it is saved (PART_save).
void RecordStubLinks(tag_t part);
// The part has been saved: its file knows its ids.
void NoteStubLinksSaved(tag_t part);
// Turns the references of other loaded parts into the part into stubs (PART_close).
void UnloadStubLinks(tag_t part);
// Reads what a part just loaded recorded (PART_open).
void ReadStubLinks(tag_t part);
}  // namespace Orvo::Docu
