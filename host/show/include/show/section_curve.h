// What the display's section curves tell of where they lie: a definition of a
// section curve implements this interface beside its definition class, so that
// code that remaps saved section curves onto the curves of a changed body can
// read the face each curve lies on, a reference point of it in the face's
// parameters, and the objects that bound it at its start and at its end.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo::Display {

class IDynamicSectionCurveParms {
public:
    virtual ~IDynamicSectionCurveParms();
    // The face the curve lies on (an occurrence where the section is of one); 0
    // when it lies on none.
    virtual tag_t GetSectionFace() const = 0;
    // The curve's reference parameters (u, v) on that face.
    virtual void GetSectionFaceParameters(double* u, double* v) const = 0;
    // The objects that bound the curve: list 0 at its start, list 1 at its end
    // (either may be empty).
    virtual std::vector<tag_t> GetBoundingObjects(int list) const = 0;
};

}  // namespace Orvo::Display
