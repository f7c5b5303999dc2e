// Moving a rule-language link from one host object to another.
#include "rulelink/klink_replace.h"

#include "rulelink/klink.h"

void KLINK_replace_zw_object(Orvo::KLINK* link, tag_t object) {
    Orvo::OM::SetReferencedObject(link, Orvo::KLINK::zw_objectAttId, object);
}
