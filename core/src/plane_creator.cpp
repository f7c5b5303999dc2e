// The installed plane creator (see the header).
#include "core/plane_creator.h"

namespace {
CORE_plane_creator_t g_creator = nullptr;
}

void CORE_set_plane_creator(CORE_plane_creator_t creator) { g_creator = creator; }

CORE_plane_creator_t CORE_ask_plane_creator() { return g_creator; }
