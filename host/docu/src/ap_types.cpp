// The application types of parts, kept for the session by part tag.
#include "docu/ap_types.h"

#include <map>
#include <vector>

#include "bedrock/memory.h"

namespace {

// One list per part tag, replaced whole by AP_set_types. AP_ask_types hands out a fresh SM_alloc
// copy that the caller owns, or zero and null when the part has no types.
std::map<tag_t, std::vector<int>>& TypesByPart() {
    static std::map<tag_t, std::vector<int>> types;
    return types;
}

}  // namespace

void AP_ask_types(tag_t part, int* count, int** types) {
    *count = 0;
    *types = nullptr;
    const auto found = TypesByPart().find(part);
    if (found == TypesByPart().end() || found->second.empty()) return;
    const std::vector<int>& list = found->second;
    *count = static_cast<int>(list.size());
    *types = static_cast<int*>(SM_alloc(list.size() * sizeof(int)));
    for (std::size_t i = 0; i < list.size(); ++i) (*types)[i] = list[i];
}

void AP_set_types(tag_t part, int count, const int* types) {
    // A count of zero or less removes the part's entry without reading types.
    if (count <= 0) {
        TypesByPart().erase(part);
        return;
    }
    TypesByPart()[part].assign(types, types + count);
}
