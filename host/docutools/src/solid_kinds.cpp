// Kinds of solid entities read from their kernel bodies.
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "tvkernel/tvkernel.h"

bool ES_solid_is_a_sheet_body(tag_t tag) {
    if (!ES_solid_is_a_body(tag)) return false;
    const int body = ES_solid_ask_tavrid_tag(tag);
    int type = 0;
    return body != 0 && TK_BODY_ask_type(body, &type) == TK_ERROR_no_errors && type == TK_BODY_type_sheet;
}
