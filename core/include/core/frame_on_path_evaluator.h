// The callback interface through which a placing operation evaluates its path.
// Libraries that place items along a path implement it; this library only declares it.
#pragma once

#include "numera/types.h"

namespace Orvo::ModlUtils {

// Kinds of key points on a path; the implementing libraries give the values.
enum FrameOnPathKeyPointType : int {};

class IFrameOnPathEvaluator {
public:
    // Both operations must be supplied by the implementation; these bodies raise 580203.
    virtual bool EvaluateLengthCB(FrameOnPathKeyPointType keyPoint, Orvo::Math::Point3* point, double parameter,
                                  double* length);
    virtual bool EvaluateCB();
    virtual ~IFrameOnPathEvaluator();

protected:
    IFrameOnPathEvaluator() = default;
    IFrameOnPathEvaluator(const IFrameOnPathEvaluator&) = default;
    IFrameOnPathEvaluator& operator=(const IFrameOnPathEvaluator&) = default;
};

}  // namespace Orvo::ModlUtils
