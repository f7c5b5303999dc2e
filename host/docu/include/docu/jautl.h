// Utilities of the automation layer over parts: walking a part's entities of one
// type (the enumeration of automation collections) and the protection of the
// update that an automation call asks for before it touches a part that is not
// fully loaded.
#pragma once

#include <cstdint>

#include "bedrock/om.h"

// The enumeration state an automation collection is walked with; the manager owns
// it and passes it to each step. The part enumerations keep nothing in it; a
// collection that walks several types in turn keeps its place in word 1.
struct JAUTL_enum_state_s {
    std::uint32_t words[4];
};

// One step of walking the live entities of `type` in the part, in the part's
// order: *tag is the current entity (0 to start) and receives the next one, 0
// when none is left. Returns 0, or 3520001 for a tag that names no part (the tag
// is then 0). An entity that is no longer live ends the walk as if it were the
// last one.
int JAUTL_PART__type_enumerate(tag_t part, int type, tag_t* tag, JAUTL_enum_state_s* state);
// The same for the entities of one type and subtype.
int JAUTL_PART__subtype_enumerate(tag_t part, int type, int subtype, tag_t* tag, JAUTL_enum_state_s* state);

// Asks that the update to come be protected (it will load what it needs of a
// part that is not fully loaded before it evaluates anything): the request is
// kept, with the name of the first caller, until the next update ends.
void JAUTL_UPDATE__ensure_update_protected(const char* name);
// The name of the first caller since the last update, null when none asked.
const char* JAUTL_UPDATE__ask_update_protection();

// The label of how much of an object's part is loaded, as shown after the
// object's name (a new string, SM_free): "" for an object of a part loaded whole,
// " (Partially Loaded)" for one of a partly loaded part, " (Unloaded)" for an
// unloaded stub; "" for a null or dead tag.
char* JAUTL_OBJECT_INFO_ask_load_state_label_of_tag(tag_t tag);

inline constexpr int JAUTL_ERR_NOT_A_PART = 3520001;
