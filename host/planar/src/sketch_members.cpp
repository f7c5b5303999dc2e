// The members of sketches, as their builders record them.
#include "planar/sketch_members.h"

#include <map>

#include "docu/rm.h"
#include "docu/so.h"
#include "planar/sketch.h"

namespace {

// Entity type of points.
constexpr int kPointType = 2;

// A record kept in memory beside the member lists stored in the sketches, so a member can have a
// sketch here without being in that sketch's list.
std::map<tag_t, tag_t>& Members() {
    static std::map<tag_t, tag_t> members;
    return members;
}

}  // namespace

// A member has at most one recorded sketch: a new one replaces the old, and NULL_TAG removes the
// entry.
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
        // The recorded sketch is already counted. With S1 recorded and S1 and S2 holding the
        // member, the count is 2 and S1 is given; with no record, the first holder is given.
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

bool SKET_is_sketch_smart_point(tag_t point) {
    if (point == NULL_TAG || !TAG_ask_pointer_of_tag(point) || !RM_is_entity(point)) return false;
    if (RM_ask_entity_type(point) != kPointType || !SO_is_so(point)) return false;
    return SKET_ask_parent_sketch(point) != NULL_TAG;
}
