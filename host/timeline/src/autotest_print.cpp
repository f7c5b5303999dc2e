// The automation test-print function of the curve deviation check.
#include "timeline/autotest_print.h"

#include "bedrock/error.h"

namespace Orvo::ModlUtils {

namespace {

// Writes each curve deviation report to the log and also keeps it in one list for the process,
// made on first use, which callers can read back and clear.
std::vector<SmartCurveDeviationPrint>& Prints() {
    static std::vector<SmartCurveDeviationPrint> prints;
    return prints;
}

}  // namespace

void CustomJAPrintFunctionForSmartCurveDeviation(int value, tag_t master, const char* name, bool distance, bool angle,
                                                 bool curvature, bool torsion) {
    // A null name is logged and kept as empty text.
    const std::string text = name ? name : "";
    ERROR_lprintf("Smart curve deviation %d: %s (%u) distance %d angle %d curvature %d torsion %d\n", value,
                  text.c_str(), master, distance, angle, curvature, torsion);
    Prints().push_back({value, master, text, distance, angle, curvature, torsion});
}

// Hands out the live list, so a later report or clear changes what the caller sees.
const std::vector<SmartCurveDeviationPrint>& AskSmartCurveDeviationPrints() { return Prints(); }

void ClearSmartCurveDeviationPrints() { Prints().clear(); }

}  // namespace Orvo::ModlUtils
