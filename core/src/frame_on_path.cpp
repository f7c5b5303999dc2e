// Frames along a path: the hand-written members of the frame data classes and the
// base bodies of the path evaluator interface.
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "bedrock/error.h"
#include "core/ModlUtils_FrameOnPath.h"
#include "core/frame_on_path_evaluator.h"

namespace Orvo::ModlUtils {

// A new data object starts with its three boundary placements, left, centre and right.
void FrameOnPathData::InitCreate() {
    SetLeftPlacement(FrameOnPathPlacementFactory::Create());
    SetCenterPlacement(FrameOnPathPlacementFactory::Create());
    SetRightPlacement(FrameOnPathPlacementFactory::Create());
}

namespace {

// The evaluator is no object-manager object: its class name comes from the run-time type.
std::string ClassNameOf(const IFrameOnPathEvaluator& evaluator) {
    const char* mangled = typeid(evaluator).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && plain != nullptr) ? plain : mangled;
    std::free(plain);
    return name;
}

}  // namespace

bool IFrameOnPathEvaluator::EvaluateLengthCB(FrameOnPathKeyPointType, Orvo::Math::Point3*, double, double*) {
    ERROR_raise(__FILE__, __LINE__, Orvo::Error::kAbstractMethodCode,
                "Attempt to invoke abstract method IFrameOnPathEvaluator::EvaluateLengthCB on &%p of class %s",
                static_cast<const void*>(this), ClassNameOf(*this).c_str());
}

bool IFrameOnPathEvaluator::EvaluateCB() {
    ERROR_raise(__FILE__, __LINE__, Orvo::Error::kAbstractMethodCode,
                "Attempt to invoke abstract method IFrameOnPathEvaluator::EvaluateCB on &%p of class %s",
                static_cast<const void*>(this), ClassNameOf(*this).c_str());
}

IFrameOnPathEvaluator::~IFrameOnPathEvaluator() = default;

}  // namespace Orvo::ModlUtils
