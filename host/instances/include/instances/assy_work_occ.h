// Occurrences seen from the work occurrence of the assembly.
#pragma once

#include "bedrock/om_class.h"

// The part occurrence as seen within the work occurrence: the part occurrence
// itself when the work occurrence is none (the work part is the displayed part)
// or is the part occurrence or one of its ancestors; the null tag otherwise, and
// for a tag that is no part occurrence.
tag_t ASSY_get_occ_in_work_occ(tag_t partOcc);
