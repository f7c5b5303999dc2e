// The installed section-surface builder (calculus/section_surface.h).
#include "calculus/section_surface.h"

namespace {
// Null until a builder is installed; callers of the getter must allow for that.
BSRF_section_surface_builder_t g_builder = nullptr;
}

// Replaces any earlier builder.
void BSRF_set_section_surface_builder(BSRF_section_surface_builder_t builder) { g_builder = builder; }

BSRF_section_surface_builder_t BSRF_ask_section_surface_builder() { return g_builder; }
