// New parts for a model.
#include "toolbox/replace.h"

#include "bedrock/error.h"
#include "docu/part.h"

namespace {
bool g_refuse = false;
}

void REPLACE_set_refusal(bool refuse) { g_refuse = refuse; }

int REPLACE_part_create_new_part(const char* fileName, int units, const double /*bounds*/[6], tag_t* part) {
    *part = NULL_TAG;
    tag_t made = NULL_TAG;
    try {
        made = PART_create_part(fileName, units, nullptr);
    } catch (const Orvo::Error::Severe& e) {
        // Only a Severe error becomes an answer; the caller's tag was already nulled above.
        return e.Code();
    }
    // Tested after the part is made, so a requested refusal also exercises the closing of a
    // finished part.
    if (g_refuse) {
        // Nothing stays behind a refusal.
        PART_close(made);
        return 1;
    }
    *part = made;
    return REPLACE_PART_MADE;
}
