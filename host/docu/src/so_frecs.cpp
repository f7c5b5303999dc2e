// Whether a smart object has feature records among its parents.
#include "bedrock/om.h"
#include "docu/so.h"

bool SO_has_parent_frecs(tag_t tag, bool allAncestors) {
    Orvo::OM::Set* records = OM_create_tag_set();
    int count = 0;
    try {
        count = SO_ask_parent_frecs(tag, allAncestors, records);
    } catch (...) {
        OM_delete_object(records);
        throw;
    }
    OM_delete_object(records);
    return count > 0;
}
