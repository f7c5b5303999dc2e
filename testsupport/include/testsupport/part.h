// A scratch part of a test or benchmark: created at a scratch path in the given
// units, made the work part, closed and its files removed at the end; saved and
// opened again on demand.
#pragma once

#include <cstdio>
#include <set>
#include <string>

#include "bedrock/om.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "testsupport/paths.h"

namespace testsupport {

class ScratchPart {
public:
    explicit ScratchPart(const std::string& name, int units = PART_UNITS_MM) : m_path(TempPath(name)) {
        std::remove(m_path.c_str());
        m_part = PART_create_part(m_path.c_str(), units, nullptr);
        CONTEXT_set_work_part(m_part);
    }
    ~ScratchPart() {
        UPDATE_clear_log();
        if (PART_is_part_loaded(m_part)) PART_close(m_part);
        std::remove(m_path.c_str());
    }
    ScratchPart(const ScratchPart&) = delete;
    ScratchPart& operator=(const ScratchPart&) = delete;

    tag_t Tag() const { return m_part; }
    const std::string& Path() const { return m_path; }
    // After the part was closed and opened again from its file.
    void Reopened(tag_t part) { m_part = part; }
    // Saves the part, closes it and opens it again from its file: the loaded part.
    tag_t SaveAndReopen() {
        PART_save(m_part, nullptr);
        PART_close(m_part);
        m_part = PART_open(m_path.c_str());
        return m_part;
    }

private:
    std::string m_path;
    tag_t m_part = NULL_TAG;
};

// Where an object stands in its part: its class and its place among the part's
// objects of that class, in the part's object list. Saving and loading keep that
// order while every tag changes, so the place finds the loaded object again.
struct PlaceInPart {
    int classId = 0;
    int index = -1;
};

inline PlaceInPart PlaceOf(tag_t object) {
    const Orvo::OM::Object* pointer = TAG_ask_pointer_of_tag(object);
    PlaceInPart place{pointer->GetClassId(), 0};
    const OM_rog_t group = OM_ask_root_object_group(pointer);
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != object; t = OM_cycle_root_object_group(group, t)) {
        if (t == NULL_TAG) return {};  // not a top object of the list
        if (TAG_ask_pointer_of_tag(t)->GetClassId() == place.classId) ++place.index;
    }
    return place;
}

// The object at that place in a part; 0 when the part has no such object.
inline tag_t ObjectAt(tag_t part, const PlaceInPart& place) {
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    int index = 0;
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (TAG_ask_pointer_of_tag(t)->GetClassId() == place.classId && index++ == place.index) return t;
    return NULL_TAG;
}

// The entities of a part (its top objects that are entities).
inline std::set<tag_t> EntitiesOf(tag_t part) {
    std::set<tag_t> out;
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (RM_is_entity(t)) out.insert(t);
    return out;
}

}  // namespace testsupport
