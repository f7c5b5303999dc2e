// The update contract axes, datum axes and datum planes share, asked directly for
// what their definitions cannot produce here: an evaluation status other than
// success or failure, and a value that is no finite number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../src/line_update.h"
#include "bedrock/error.h"
#include "testsupport/errors.h"

using namespace Orvo;
using Frames::JudgeLineUpdate;
using Frames::LineVerdict;

namespace {

constexpr Frames::LineFamily kFamily{"daxis", "EQ_is_equal( VEC3_mag( &new_dir ), 1.0, eq_tol_length )"};
constexpr tag_t kOwner = 7;
const Math::Point3 kPoint{1, 2, 3};
const Math::Vector3 kUp{0, 0, 1};

}  // namespace

TEST(LineUpdateContract, AnUnexpectedStatusIsAnInternalErrorNamingTheFamilyAndOwner) {
    const std::string text = testsupport::RaisedText(Error::kInternalErrorCode, [] {
        JudgeLineUpdate(kFamily, kOwner, SO_update_mode_normal, static_cast<SO_evaluate_status_t>(2), kPoint, kUp,
                        kPoint, kUp);
    });
    EXPECT_NE(text.find("Unexpected evaluate status 2 encountered for daxis 7"), std::string::npos) << text;
    EXPECT_EQ(JudgeLineUpdate(kFamily, kOwner, SO_update_mode_normal, SO_evaluate_failed, kPoint, kUp, kPoint, kUp),
              LineVerdict::kFailed);
}

TEST(LineUpdateContract, AValueThatIsNoFiniteNumberFailsTheUpdate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const SO_update_mode_t mode : {SO_update_mode_initial, SO_update_mode_normal}) {
        EXPECT_EQ(JudgeLineUpdate(kFamily, kOwner, mode, SO_evaluate_ok, kPoint, kUp, {nan, 2, 3}, kUp),
                  LineVerdict::kFailed);
        EXPECT_EQ(JudgeLineUpdate(kFamily, kOwner, mode, SO_evaluate_ok, kPoint, kUp, kPoint, {0, inf, 1}),
                  LineVerdict::kFailed);
    }
    EXPECT_EQ(JudgeLineUpdate(kFamily, kOwner, SO_update_mode_initial, SO_evaluate_ok, kPoint, kUp, kPoint, kUp),
              LineVerdict::kWrite);
}
