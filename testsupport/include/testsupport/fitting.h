// The fitting version of the evaluator library for the length of a scope: set
// on construction, the former one put back on destruction.
#pragma once

#include "calculus/fitting.h"

namespace testsupport {

class FittingVersion {
public:
    explicit FittingVersion(int version) { m_scope.set(version); }

private:
    BSRF_crvfit_version_scope m_scope;
};

}  // namespace testsupport
