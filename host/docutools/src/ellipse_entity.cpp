// Ellipse entities from placed records, through the maker the conic family
// installs. The record is checked here, so that no maker sees an ellipse that
// cannot be one.
#include "docutools/ellipse_entity.h"

#include "bedrock/debug.h"
#include "numera/vector.h"

namespace {

K0671_ellipse_maker_t g_maker = nullptr;

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Why the record makes no ellipse, or null when it makes one.
const char* Defect(const K0671_ellipse_s& r, const double rows[9]) {
    const double values[8] = {r.centre_x, r.centre_y, r.major, r.minor, r.start, r.end, r.rotation, r.centre_z};
    if (!Orvo::Math::AllFinite(values, 8) || !Orvo::Math::AllFinite(rows, 9)) return "a value is not finite";
    if (!(r.minor > 0.0) || r.minor > r.major) return "the radii are not 0 < minor <= major";
    if (!(r.start < r.end) || r.end - r.start > Orvo::Math::kTwoPi) return "the angles span no arc of one turn";
    return nullptr;
}

}  // namespace

void K0671_set_ellipse_maker(K0671_ellipse_maker_t maker) { g_maker = maker; }

void k0671(const K0671_ellipse_s* record, const double rows[9], tag_t matrix, tag_t* ellipse) {
    if (!ellipse) return;
    *ellipse = NULL_TAG;
    if (!record) return RDEBUG_REFUSAL("k0671", "no record");
    if (!rows) rows = kIdentity;
    if (const char* why = Defect(*record, rows)) return RDEBUG_REFUSAL("k0671", "%s", why);
    if (!g_maker) return RDEBUG_REFUSAL("k0671", "no ellipse maker is installed");
    tag_t made = NULL_TAG;
    if (g_maker(record, rows, matrix, &made) == 0) *ellipse = made;
}
