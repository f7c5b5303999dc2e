// The members of sketches, as their builders record them.
#include "planar/sketch_members.h"

#include <map>

#include "planar/sketch.h"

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
    const tag_t recorded = it != Members().end() ? it->second : NULL_TAG;
    int count = recorded != NULL_TAG ? 1 : 0;
    tag_t first = recorded;
    for (tag_t holder : SKET_ask_sketches_of_member(member)) {
        if (holder == recorded) continue;
        ++count;
        if (first == NULL_TAG) first = holder;
    }
    if (found) *found = count;
    if (sketch) *sketch = first;
}

tag_t SKET_ask_parent_sketch(tag_t geometry) {
    tag_t sketch = NULL_TAG;
    ES_find_sketch_of_member(geometry, nullptr, &sketch);
    return sketch;
}
