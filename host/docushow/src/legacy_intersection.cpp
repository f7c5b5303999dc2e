// The legacy intersection routine (see docushow/legacy_intersection.h).
#include "docushow/legacy_intersection.h"

#include "numera/wcs.h"

namespace {

// The status word of a call that found nothing.
constexpr int kNoSolution = 1;

}  // namespace

void b416() { ACOM_set_int(Orvo::Numera::Acom::kStatusByte, kNoSolution); }
