// Picked points (sheet/pick.h).
#include "sheet/pick.h"

void map06(const double picked[3], double model[3]) {
    for (int k = 0; k < 3; ++k) model[k] = picked[k];
}
