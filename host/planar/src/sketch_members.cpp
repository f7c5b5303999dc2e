// The members of sketches, as their builders record them.
#include "planar/sketch_members.h"

#include <map>

namespace {

std::map<tag_t, tag_t>& Members() {
    static std::map<tag_t, tag_t> members;
    return members;
}

}  // namespace

void SKET_set_sketch_of_member(tag_t member, tag_t sketch) {
    if (sketch == NULL_TAG)
        Members().erase(member);
    else
        Members()[member] = sketch;
}

void ES_find_sketch_of_member(tag_t member, int* found, tag_t* sketch) {
    const auto it = Members().find(member);
    const bool member_of = it != Members().end();
    if (found) *found = member_of ? 1 : 0;
    if (sketch) *sketch = member_of ? it->second : NULL_TAG;
}
