// What the construction models of the general spline share: the reader of the
// stored flag words, the raising of a model's message, the coordinates of the
// defining points and an owner of B-curve records.
#pragma once

#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/om_class.h"
#include "calculus/records.h"
#include "numera/types.h"

namespace Orvo {
class BCURVE_general_parms;
}

namespace splines {

// Raises the spline error (1520020) with the model's message.
[[noreturn]] void RaiseModelError(const char* file, int line, const char* message);
#define SPLINE_MODEL_FAIL(message) ::splines::RaiseModelError(__FILE__, __LINE__, message)
// Raises "Cannot compute bcurve"; above checking level 0 the host log says
// first why the construction could not go on: "<function>: <reason>".
#define SPLINE_BCURVE_FAIL(...)                     \
    do {                                            \
        RDEBUG_REFUSAL(__func__, __VA_ARGS__);      \
        SPLINE_MODEL_FAIL("Cannot compute bcurve"); \
    } while (0)

// Every stored flag word; a word whose level has bit value 4 set raises
// "Invalid constraint type".
std::vector<int> AskConstraintWords(const Orvo::BCURVE_general_parms* parms);
// The first and last word only (both 0 without words), tested likewise.
void AskEndConstraintWords(const Orvo::BCURVE_general_parms* parms, int ends[2]);

// The positions of the defining points, in order.
std::vector<Orvo::Math::Vector3> AskPointCoordinates(const Orvo::BCURVE_general_parms* parms);

struct RecordDeleter {
    void operator()(BCURVE_DATA* record) const;
};
using RecordPtr = std::unique_ptr<BCURVE_DATA, RecordDeleter>;

// A new B-curve entity of the work part holding a copy of the record.
tag_t CreateCurveEntity(const BCURVE_DATA* record);

}  // namespace splines
