// The definitions of section curves that annotations make from the precise
// geometry of a body (not from its facets): such a definition implements this
// class, which is a section curve definition and tells by its type alone that the
// curve is precise.
#pragma once

#include "show/section_curve.h"

namespace Orvo::PMI {

class SectionPreciseCurveParms : public Orvo::Display::IDynamicSectionCurveParms {
public:
    ~SectionPreciseCurveParms() override;
};

}  // namespace Orvo::PMI
