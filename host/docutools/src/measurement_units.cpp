// Display units of measurements: the work part's, or those chosen for the session.
#include "docutools/measurement_units.h"

#include "bedrock/debug.h"
#include "docu/part.h"

namespace {

// Gives the factor and the label that turn lengths of the work part into display units. A session
// choice in g_displayUnits wins over the work part's units, and without a work part millimetres
// apply. Other quantity kinds are refused with a factor of 1 or an empty label.
constexpr double kMillimetresPerInch = 25.4;
int g_displayUnits = 0;  // 0: the work part's own units

int WorkPartUnits() {
    const tag_t part = CONTEXT_ask_work_part();
    return part != NULL_TAG ? PART_ask_units(part) : PART_UNITS_MM;
}

int DisplayUnits() { return g_displayUnits != 0 ? g_displayUnits : WorkPartUnits(); }

}  // namespace

double MEASUREMENT_UTIL_get_units_convert(int kind) {
    if (kind != MEASUREMENT_UNITS_LENGTH)
        return RDEBUG_REFUSE(1.0, "MEASUREMENT_UTIL_get_units_convert", "no units of quantity kind %d", kind);
    const int from = WorkPartUnits(), to = DisplayUnits();
    if (from == to) return 1.0;
    // A length of 2 in an inch part shown in millimetres becomes 2 * 25.4 = 50.8; the opposite way
    // divides.
    return to == PART_UNITS_MM ? kMillimetresPerInch : 1.0 / kMillimetresPerInch;
}

const char* MEASUREMENT_UTIL_make_units_label(int kind) {
    if (kind != MEASUREMENT_UNITS_LENGTH)
        return RDEBUG_REFUSE("", "MEASUREMENT_UTIL_make_units_label", "no units of quantity kind %d", kind);
    return DisplayUnits() == PART_UNITS_INCHES ? "Units : in" : "Units : mm";
}

bool MEASUREMENT_UTIL_set_display_units(int units) {
    if (units != 0 && units != PART_UNITS_INCHES && units != PART_UNITS_MM) return false;
    g_displayUnits = units;
    return true;
}
