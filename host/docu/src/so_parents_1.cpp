// The parents of a smart object that a feature did not make.
#include "docu/so_parents_1.h"

#include <algorithm>
#include <vector>

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/so.h"

namespace {

// Whether the record is among the records whose outputs hold the object (feature
// records belong to the timeline library above this one: found by the class name
// it registers; none while it is not there).
bool MadeBy(tag_t object, tag_t record) {
    const int recordClass = OM_lookup_class("Orvo::FEATURE_RECORD");
    Orvo::OM::Object* o = object != NULL_TAG ? TAG_ask_pointer_of_tag(object) : nullptr;
    if (recordClass == 0 || !o) return false;
    std::vector<Orvo::OM::Object*> referrers;
    OM_ask_referencing_top_objects(o, recordClass, referrers);
    return std::any_of(referrers.begin(), referrers.end(),
                       [&](const Orvo::OM::Object* r) { return OM_ask_object_tag(r) == record; });
}

}  // namespace

int SO_ask_parents_1(tag_t tag, int mode, tag_t record, Orvo::OM::Set* set) {
    if (!set) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "No set given for the parents of %u", tag);
    if (record == NULL_TAG) return SO_ask_parents(tag, mode, set);
    // The mode's bits are checked by the first question.
    SO_ask_parents(tag, mode & ~SO_PARENTS_ALL_ANCESTORS);
    const bool all = mode & SO_PARENTS_ALL_ANCESTORS;
    const int kinds = mode & (SO_PARENTS_SMART | SO_PARENTS_PLAIN | SO_PARENTS_ANY);
    auto wanted = [kinds](tag_t parent) {
        if (kinds == 0 || (kinds & SO_PARENTS_ANY)) return true;
        return SO_is_so(parent) ? (kinds & SO_PARENTS_SMART) != 0 : (kinds & SO_PARENTS_PLAIN) != 0;
    };
    std::vector<tag_t> seen{tag}, frontier{tag};
    int count = 0;
    while (!frontier.empty()) {
        std::vector<tag_t> next;
        for (tag_t t : frontier) {
            if (!SO_is_so(t)) continue;
            for (tag_t parent : SO_ask_parents(t, 0)) {
                if (std::find(seen.begin(), seen.end(), parent) != seen.end()) continue;
                seen.push_back(parent);
                if (MadeBy(parent, record)) continue;
                if (wanted(parent) && set->Insert(parent)) ++count;
                if (all) next.push_back(parent);
            }
        }
        frontier.swap(next);
    }
    return count;
}
