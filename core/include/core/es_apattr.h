// The attribute record of classic curves and points: one int whose bits 0 to 11
// are flags of the entity (bit 1: the entity is a reference object). An entity
// without the record reads as all flags clear.
#pragma once

#include "bedrock/om.h"

// Record-type table entry of the attribute record.
inline constexpr int ES_APATTR_RECORD_ENTRY = 974;

// Bits of the record.
enum ES_curve_apattr_bit_t : int {
    ES_APATTR_REFERENCE_BIT = 1,
    ES_APATTR_LAST_BIT = 11,
};

// Whether the bit is set on the entity (an occurrence reads its prototype's
// record); false without the record. A bit above 11 is an internal error
// "Invalid bit position for APATTRecord".
bool ES_read_bit_state_of_APATTRecord(tag_t entity, int bit);
