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

// Readers: an occurrence reads its prototype's record.
// Number of items of the record (1 when present, 0 when absent).
int ES_count_APATTRecord(tag_t entity);
// The record's value into *value; 0 without the record.
void ES_read_APATTRecord(tag_t entity, int* value);
// Whether the bit is set on the entity; false without the record. A bit outside
// 0 to 11 is an internal error "Invalid bit position for APATTRecord".
bool ES_read_bit_state_of_APATTRecord(tag_t entity, int bit);

// Writers: only points and curves carry the record, and only prototypes are
// changed (an occurrence raises DOCU_ERR_OCC). Tag 0 is an internal error
// "Object not supplied", another entity "The object is not a curve or a point";
// nothing is changed then.
// Stores the value, creating the record when absent.
void ES_write_APATTRecord(tag_t entity, int value);
// Sets (on true) or clears one bit, creating the record when absent. A bit
// outside 0 to 11 is an internal error "Invalid bit position for APATTRecord",
// checked before the entity is classified.
void ES_set_bit_APATTRecord(tag_t entity, int bit, bool on);
// Removes the record when present (an occurrence removes its prototype's).
void ES_delete_APATTRecord(tag_t entity);
