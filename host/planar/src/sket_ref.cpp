// The sketcher's reference mark, a flag record of the entity.
#include "planar/sket_ref.h"

#include "docu/rm.h"
#include "docu/rm_flag.h"

namespace {

// Entry of the record-code table under which the mark is kept.
constexpr int kReferenceRecordEntry = 901;

}  // namespace

void SKET_set_ref_bit_state(tag_t entity, bool reference) {
    RM_set_flag_record(entity, RM__record_type_codes[kReferenceRecordEntry], reference);
}

bool SKET_ask_ref_bit_state(tag_t entity) {
    return RM_ask_flag_record(entity, RM__record_type_codes[kReferenceRecordEntry]);
}
