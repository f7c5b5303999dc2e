// Trimming of kernel curves.
#include "bodydata/curve_trim.h"

#include "bedrock/debug.h"
#include "tvkernel/tvkernel.h"

// Leaves the checks of tag and interval to the kernel: whatever error it reports becomes a refusal
// carrying both parameters and that error's code.
int crtrcu(int curve, double ki0, double ki1) {
    TK_ENTITY_t piece = 0;
    const TK_ERROR_t err = TK_CURVE_make_trimmed(curve, ki0, ki1, &piece);
    if (err != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(0, __func__, "kernel curve %d not trimmed to [%g, %g] (kernel error %d)", curve, ki0, ki1,
                             err);
    return piece;
}
