// Extracted points and directions stand for their sources: before a source's
// definition is read, the part that holds it is loaded fully.
#pragma once

#include "bedrock/om.h"

namespace legacy {

// Loads the part of `source` (of its prototype, for an occurrence) fully. A part
// that cannot be loaded fully is an assertion failure ("!load_status.failed")
// when checking is on; with checking off the source is read as it stands.
void LoadPartOfSourceFully(tag_t source);

}  // namespace legacy
