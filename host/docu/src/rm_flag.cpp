// Marks of entities kept as records.
#include "docu/rm_flag.h"

#include "docu/rm.h"

// Keeps a yes-or-no mark as the presence of a record under the code, and touches records just when
// it changes.
void RM_set_flag_record(tag_t entity, int code, bool on) {
    if (on == RM_ask_flag_record(entity, code)) return;
    if (on) {
        rm207(entity, code, 1);
        rm432(entity, code, 1, 1);
    } else {
        rm221(entity, code);
    }
}

bool RM_ask_flag_record(tag_t entity, int code) { return rm503(entity, code) > 0; }
