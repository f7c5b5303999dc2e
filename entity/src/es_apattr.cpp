// The attribute record of classic curves and points: counting, reading,
// writing, setting one flag of and deleting it; and the legacy geometry class
// that decides which entities may carry it.
#include "core/es_apattr.h"

#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_geom_class.h"
#include "docu/rm.h"
#include "docutools/solid.h"
#include "instances/es_occ.h"

namespace {

int RecordCode() { return RM__record_type_codes[ES_APATTR_RECORD_ENTRY]; }

// Bits run from 0 to ES_APATTR_LAST_BIT inclusive; the check comes before the shifts that use the
// position.
void CheckBit(int bit) {
    if (bit < 0 || bit > ES_APATTR_LAST_BIT) ERROR_internal(__FILE__, __LINE__, "Invalid bit position for APATTRecord");
}

void CheckCurveOrPoint(tag_t entity) {
    // Classification goes through the prototype, so an occurrence of a curve passes here;
    // EnsureRecord is what turns occurrences away. Edges are refused.
    const int kind = es0017(&entity, nullptr);
    if (kind != ES_GEOM_CLASS_POINT && kind != ES_GEOM_CLASS_CURVE)
        ERROR_internal(__FILE__, __LINE__, "The object is not a curve or a point");
}

void CheckSupplied(tag_t entity) {
    if (entity == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "Object not supplied");
}

// The record of a prototype that may be changed, made when absent.
void EnsureRecord(tag_t entity) {
    // Comes first so that nothing is added through an occurrence; the readers below go to the
    // prototype instead.
    ES__reject_occurrence(entity);
    if (rm503(entity, RecordCode()) == 0) rm207(entity, RecordCode(), 1);
}

}  // namespace

int es0017(const tag_t* entity, const int* /*option*/) {
    if (!entity || *entity == NULL_TAG) return ES_GEOM_CLASS_OTHER;
    const tag_t prototype = ES__find_prototype_of_occ(*entity);
    // A tag that is no entity is answered as "other" before its type is asked.
    if (!RM_is_entity(prototype)) return ES_GEOM_CLASS_OTHER;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(prototype, &type, &subtype);
    switch (type) {
    case ES_POINT_TYPE: return ES_GEOM_CLASS_POINT;
    case ES_LINE_TYPE:
    case ES_ARC_TYPE:
    case ES_CONIC_TYPE:
    case ES_BCURVE_TYPE: return ES_GEOM_CLASS_CURVE;
    case PX_SOLID_TYPE: return subtype == PX_SOLID_EDGE ? ES_GEOM_CLASS_EDGE : ES_GEOM_CLASS_OTHER;
    default: return ES_GEOM_CLASS_OTHER;
    }
}

int ES_count_APATTRecord(tag_t entity) { return rm503(ES__find_prototype_of_occ(entity), RecordCode()); }

void ES_read_APATTRecord(tag_t entity, int* value) {
    entity = ES__find_prototype_of_occ(entity);
    *value = 0;
    // Without a record the value stays 0, so callers that must tell "absent" from "no flags" need
    // ES_count_APATTRecord.
    if (rm503(entity, RecordCode()) > 0) rm422(entity, RecordCode(), 1, value);
}

bool ES_read_bit_state_of_APATTRecord(tag_t entity, int bit) {
    CheckBit(bit);
    entity = ES__find_prototype_of_occ(entity);
    // No record reads as every flag off.
    if (rm503(entity, RecordCode()) == 0) return false;
    int value = 0;
    rm402(entity, RecordCode(), 1, 1, &value);
    // With value 5, bit 2 gives 5 >> 2 = 1, on; bit 1 gives 2, whose lowest bit is 0, off.
    return (value >> bit) & 1;
}

void ES_write_APATTRecord(tag_t entity, int value) {
    CheckSupplied(entity);
    CheckCurveOrPoint(entity);
    // Made only after the checks, so a refused entity gains no record.
    EnsureRecord(entity);
    rm432(entity, RecordCode(), 1, value);
}

void ES_set_bit_APATTRecord(tag_t entity, int bit, bool on) {
    CheckSupplied(entity);
    CheckBit(bit);
    CheckCurveOrPoint(entity);
    // Even switching a flag off creates the record when there was none.
    EnsureRecord(entity);
    int value = 0;
    rm402(entity, RecordCode(), 1, 1, &value);
    // Clearing first lets one path serve both states and keeps the other flags: from 5, bit 1 on
    // gives 7, bit 2 off gives 1.
    value &= ~(1 << bit);
    if (on) value |= 1 << bit;
    rm412(entity, RecordCode(), 1, 1, &value);
}

void ES_delete_APATTRecord(tag_t entity) {
    // Unlike the writers, this accepts an occurrence and deletes the record of its prototype.
    entity = ES__find_prototype_of_occ(entity);
    if (rm503(entity, RecordCode()) > 0) rm221(entity, RecordCode());
}
