#include "show/section_curve.h"

// The interface's key function: its type information lives in this library.
Orvo::Display::IDynamicSectionCurveParms::~IDynamicSectionCurveParms() = default;
