// The show-through display attribute, a flag record of the entity.
#include "show/show_through.h"

#include "docu/rm.h"
#include "docu/rm_flag.h"

namespace {

// Entry of the record-code table under which the attribute is kept.
constexpr int kShowThroughRecordEntry = 902;

}  // namespace

void DSS_ATTR_set_show_through(const tag_t* entities, int count, bool on) {
    for (int i = 0; i < count; ++i) RM_set_flag_record(entities[i], RM__record_type_codes[kShowThroughRecordEntry], on);
}

bool DSS_ATTR_ask_show_through(tag_t entity) {
    return RM_ask_flag_record(entity, RM__record_type_codes[kShowThroughRecordEntry]);
}
