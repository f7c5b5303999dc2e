// The automation test-print facility's print function of the curve deviation
// check. Each call is written to the host log as one line and kept, oldest
// first, for the caller that reads the prints back (an automated test) until
// cleared.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

namespace Orvo::ModlUtils {

// One print: the leading integer, the master curve and its name, and whether
// every sample was within the distance, angle, curvature and torsion tolerance.
struct SmartCurveDeviationPrint {
    int value;
    tag_t master;
    std::string name;
    bool distance, angle, curvature, torsion;
};

void CustomJAPrintFunctionForSmartCurveDeviation(int value, tag_t master, const char* name, bool distance, bool angle,
                                                 bool curvature, bool torsion);
const std::vector<SmartCurveDeviationPrint>& AskSmartCurveDeviationPrints();
void ClearSmartCurveDeviationPrints();

}  // namespace Orvo::ModlUtils
