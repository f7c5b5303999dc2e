// The attribute record of classic curves and points: reading its flags.
#include "core/es_apattr.h"

#include "bedrock/error.h"
#include "docu/rm.h"
#include "instances/occ.h"

bool ES_read_bit_state_of_APATTRecord(tag_t entity, int bit) {
    if (bit < 0 || bit > ES_APATTR_LAST_BIT) ERROR_internal(__FILE__, __LINE__, "Invalid bit position for APATTRecord");
    if (OCC_is_occurrence(entity)) entity = OCC_ask_prototype_of_occ(entity);
    const int code = RM__record_type_codes[ES_APATTR_RECORD_ENTRY];
    if (rm503(entity, code) == 0) return false;
    int value = 0;
    rm402(entity, code, 1, 1, &value);
    return (value >> bit) & 1;
}
