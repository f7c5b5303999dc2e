// The part navigator shown again for objects whose state it shows has changed
// (an object hidden or shown). The stand-in has no navigator window; it keeps
// each refresh in order, so that the session (and the tests) can read which
// objects the navigator was asked to show again.
#pragma once

#include <vector>

#include "bedrock/om.h"

// Refreshes the navigator's entries of `count` objects; null tags are skipped,
// a call with nothing left records nothing.
void PN_refresh_for_objects(int count, const tag_t* objects);
// The objects of each refresh recorded so far, one list per call, oldest first.
std::vector<std::vector<tag_t>> PN_ask_refreshes();
// Forgets the recorded refreshes.
void PN_clear_refreshes();
