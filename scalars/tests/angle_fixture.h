// The constants the tests of angles of two objects share: the update option
// their objects are made with, a degree, and the qualifiers that pick a line's
// start or end.
#pragma once

#include <cmath>

#include "docu/so.h"

namespace angle_fixture {

using namespace Orvo;

constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kDegree = M_PI / 180.0;
constexpr int kAtStart = 2;
constexpr int kAtEnd = 1;

}  // namespace angle_fixture
