// The record of the last plane point and normal handed to the display.
#include "docushow/plane_display.h"

#include <algorithm>

namespace {

// Holds one process-wide record that each new plane overwrites; the flag tells a received pair of
// zeros from none received.
struct Received {
    bool any = false;
    double point[3] = {0, 0, 0};
    double normal[3] = {0, 0, 0};
};

Received& Last() {
    static Received last;
    return last;
}

}  // namespace

void b601(double point[3], double normal[3]) {
    Received& last = Last();
    std::copy(point, point + 3, last.point);
    std::copy(normal, normal + 3, last.normal);
    last.any = true;
}

bool b601_ask_received(double point[3], double normal[3]) {
    const Received& last = Last();
    // The caller's arrays stay untouched when nothing is recorded.
    if (!last.any) return false;
    std::copy(last.point, last.point + 3, point);
    std::copy(last.normal, last.normal + 3, normal);
    return true;
}

// Assigning a fresh record resets the flag along with the coordinates.
void b601_clear_received() { Last() = Received{}; }
