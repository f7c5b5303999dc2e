#include "notes/section_precise_curve.h"

// The class's key function: its type information lives in this library.
Orvo::PMI::SectionPreciseCurveParms::~SectionPreciseCurveParms() = default;
