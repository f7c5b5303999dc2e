// The entities a feature record lists as its outputs, in order, as the record
// holds them (deleted ones included).
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "timeline/frec.h"

namespace Orvo::Timeline {

inline std::vector<tag_t> OutputsOf(const OM::Object* record) {
    const int n = OM_ask_array_length(record, FEATURE_RECORD::outputsAttId);
    std::vector<tag_t> outputs(static_cast<std::size_t>(n), NULL_TAG);
    if (n > 0) OM_ask_tags(record, FEATURE_RECORD::outputsAttId, 0, n, outputs.data());
    return outputs;
}

}  // namespace Orvo::Timeline
