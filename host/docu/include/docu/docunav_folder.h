// Folders of the part navigator that an object files its parents under: each
// folder has a label and an icon key and lies under the navigator node (or the
// parent folder) it was made in. The stand-in keeps them for the session, so
// that the session and the tests can read what an object filed where.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

// A new folder (a transient object of the session) labelled `label`, with the
// icon key `key`, under `navigator`, or under `parent` when that is not null.
// Null when no folder can be made: a null navigator and parent, or a null or
// empty label.
Orvo::OM::Object* DOCUNAV_create_folder(Orvo::OM::Object* navigator, Orvo::OM::Object* parent, const char* label,
                                        const char* key);

// What a folder is, for its readers.
struct DOCUNAV_folder_s {
    Orvo::OM::Object* folder;
    std::string label;
    std::string key;
};
// The folders made under `owner` (a navigator node or a folder), in order.
std::vector<DOCUNAV_folder_s> DOCUNAV_ask_folders(const Orvo::OM::Object* owner);
