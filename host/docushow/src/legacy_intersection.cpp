// The legacy intersection routine (see docushow/legacy_intersection.h).
#include "docushow/legacy_intersection.h"

#include <cstdint>

#include "docusolid/intersect_objects.h"
#include "numera/vector.h"
#include "numera/wcs.h"

namespace {

namespace Acom = Orvo::Numera::Acom;

// The status word of a call that found nothing, and of one that found its solution.
constexpr int kNoSolution = 1;
constexpr int kSolution = 0;

}  // namespace

// Reads its input from the shared record and writes the results back there, keeping the candidate
// nearest the help point.
void b416() {
    // Set before anything can fail, so each early return already reports no solution.
    ACOM_set_int(Acom::kStatusByte, kNoSolution);
    // The cast through 32 unsigned bits keeps a negative word from being sign-extended if the tag
    // type is wider.
    const tag_t curve = static_cast<tag_t>(static_cast<std::uint32_t>(ACOM_ask_int(Acom::kCurveTagByte)));
    const tag_t object = static_cast<tag_t>(static_cast<std::uint32_t>(ACOM_ask_int(Acom::kObjectTagByte)));
    double help[3];
    ACOM_ask_point(Acom::kHelpPointByte, help);
    if (!Orvo::Math::AllFinite(help, 3)) return;

    int count = 0;
    INT_info_s* info = nullptr;
    if (INT_object_object_no_ip_transform(object, curve, 0.0, &count, &info) != 0) return;
    const INT_info_s* nearest = nullptr;
    double best = 0.0;
    for (int i = 0; i < count; ++i) {
        const double d = Orvo::Math::Distance2(info[i].point, help);
        // The strict comparison keeps the earlier of two equally near solutions.
        if (!nearest || d < best) nearest = &info[i], best = d;
    }
    if (nearest) {
        ACOM_set_double(Acom::kSolutionTByte, nearest->t);
        ACOM_set_double(Acom::kSolutionUByte, nearest->u);
        ACOM_set_double(Acom::kSolutionVByte, nearest->v);
        ACOM_set_point(Acom::kSolutionPointByte, nearest->point);
        // Cleared to 0 after the results are written.
        ACOM_set_int(Acom::kStatusByte, kSolution);
    }
    // Freed last, because nearest points into this array.
    INT_free_info(info);
}
