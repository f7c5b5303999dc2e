// What the display asks of entities when it draws, picks and filters by view:
// the answers of entities that do not say otherwise.
#include "bedrock/error.h"
#include "docu/rm.h"
#include "docu_internal.h"

namespace {

// Each kind is a record of one int under a code of its own.
constexpr int kDisplayWordCodeBase = 0x7D50000;

int DisplayWordCode(int kind) {
    Orvo::Docu::EnsureErrorTexts();
    if (kind < 1 || kind > RM_DISPLAY_WORD_KINDS)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Display word kind %d is not 1 to %d", kind,
                    RM_DISPLAY_WORD_KINDS);
    return kDisplayWordCodeBase + kind;
}

}  // namespace

void rmwdsp(tag_t entity, int kind, int value) {
    const int code = DisplayWordCode(kind);
    if (rm503(entity, code) == 0) rm207(entity, code, 1);
    rm432(entity, code, 1, value);
}

int rmrdsp(tag_t entity, int kind) {
    const int code = DisplayWordCode(kind);
    int value = 0;
    if (rm503(entity, code) > 0) rm422(entity, code, 1, &value);
    return value;
}

namespace Orvo {

bool RM_displayable_entity::draw_primitives(DSS_regen_context_s*) { return false; }

bool RM_displayable_entity::sel_distance_squared(SEL_distance_context_s*) { return false; }

bool RM_displayable_entity::is_visible_in_view(tag_t) { return true; }

}  // namespace Orvo
