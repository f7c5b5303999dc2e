// Sketch variables of geometry, as tests give them.
#include "planar/sketvars.h"

#include <algorithm>
#include <map>

namespace {

// Keeps a map from geometry to its list of sketch variables, in a local static that is built on
// first use. ES_set_sketvars_of_geo replaces or erases a list, the count and find functions look
// one up by geometry, and es8315a searches them all for a loaded variable.
std::map<tag_t, std::vector<tag_t>>& Variables() {
    static std::map<tag_t, std::vector<tag_t>> variables;
    return variables;
}

}  // namespace

int ES_count_all_sketvars_of_geo(tag_t geometry) {
    const auto it = Variables().find(geometry);
    return it == Variables().end() ? 0 : static_cast<int>(it->second.size());
}

tag_t ES_find_one_sketvar_of_geo(tag_t geometry, int i) {
    const auto it = Variables().find(geometry);
    // Counted from 1: with 3 variables, 1 to 3 are valid, 0 and 4 give NULL_TAG.
    if (it == Variables().end() || i < 1 || i > static_cast<int>(it->second.size())) return NULL_TAG;
    return it->second[static_cast<std::size_t>(i - 1)];
}

int es8315a(const tag_t* variable) {
    if (!variable || *variable == NULL_TAG) return 0;
    const Orvo::OM::Object* o = TAG_ask_pointer_of_tag(*variable);
    if (!o || OM_is_stub(o)) return 0;
    for (const auto& [geometry, variables] : Variables())
        if (std::find(variables.begin(), variables.end(), *variable) != variables.end()) return 1;
    return 0;
}

void ES_set_sketvars_of_geo(tag_t geometry, const std::vector<tag_t>& variables) {
    if (variables.empty())
        Variables().erase(geometry);
    else
        Variables()[geometry] = variables;
}
