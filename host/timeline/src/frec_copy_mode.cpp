// Whether the host is copying feature records.
#include "timeline/frec_copy_mode.h"

namespace {
bool g_copying = false;
}

bool FREC_in_frec_copy_mode() { return g_copying; }

FREC_frec_copy_mode_scope::FREC_frec_copy_mode_scope() : m_former(g_copying) { g_copying = true; }

FREC_frec_copy_mode_scope::~FREC_frec_copy_mode_scope() { g_copying = m_former; }
