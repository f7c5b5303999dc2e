// The names of extract features that link geometry from another part.
#include "docusolid/extract_names.h"

#include <string>

#include "bedrock/om.h"
#include "timeline/linked_features.h"

// Answers questions about extract records and passes an object's user name on to its record, in
// both cases only after checking that the tags are loaded and the record is an extract.
bool EXTRACT_ask_has_ip_ref(tag_t record) {
    return TAG_ask_tag_loaded(record) && EXTRACT_is_extract_frec(record) && Orvo::Assy::Ripl::InfoUtils::IsIP(record);
}

void EXTRACT_apply_user_name_if_present(int /*kind*/, tag_t object, tag_t record) {
    if (!TAG_ask_tag_loaded(object) || !TAG_ask_tag_loaded(record) || !EXTRACT_is_extract_frec(record)) return;
    const std::string name = Orvo::OM::UserObjectName::Get(TAG_ask_pointer_of_tag(object));
    // An object without a user name leaves the record's name unchanged.
    if (!name.empty()) Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(record), name.c_str());
}
