// The part navigator's folders as the library fills them: an object shows what
// lies below it by adding objects to the folder it is given. The stand-in has no
// navigator window; it keeps, per folder, the tags added in order, so that the
// session (and the tests) can read what a folder was given.
#pragma once

#include <vector>

#include "bedrock/om.h"

// Adds `count` objects to `folder` in order; null entries are skipped. The second
// argument is the host's folder context; the library passes null and the stand-in
// takes no other.
void DOCUNAV_add_objects_to_folder(Orvo::OM::Object* folder, void* context, int count,
                                   Orvo::OM::Object* const* objects);
// The tags added to `folder` so far, in order (empty for a folder never given one).
std::vector<tag_t> DOCUNAV_ask_objects_of_folder(const Orvo::OM::Object* folder);
// Forgets what `folder` was given.
void DOCUNAV_clear_folder(const Orvo::OM::Object* folder);
