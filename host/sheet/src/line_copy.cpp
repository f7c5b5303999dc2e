// A copied line takes the look of its source.
#include "sheet/line_copy.h"

#include "docu/rm.h"

void es0030(const tag_t* source, const tag_t* copy) {
    RM_display_data_s display{};
    RM_ask_display_data(*source, &display);
    const int layer = RM_ask_layer(*source);
    // Both read before anything is written: a bad source changes nothing.
    (void)RM_ask_layer(*copy);
    RM_set_display_data(*copy, &display);
    RM_set_layer(*copy, layer);
}
