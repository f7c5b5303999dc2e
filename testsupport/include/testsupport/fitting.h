// The fitting version of the evaluator library for the length of a scope: set
// on construction, the former one put back on destruction.
#pragma once

#include "calculus/fitting.h"

namespace testsupport {

class FittingVersion {
public:
    explicit FittingVersion(int version) {
        BSRF_crvfit_qur_vers(&m_former);
        BSRF_crvfit_version(version);
    }
    ~FittingVersion() { BSRF_crvfit_version(m_former); }
    FittingVersion(const FittingVersion&) = delete;
    FittingVersion& operator=(const FittingVersion&) = delete;

private:
    int m_former = 0;
};

}  // namespace testsupport
