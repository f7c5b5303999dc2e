// Centreline marks of B-curve entities, kept for the session.
#include "notes/centerlines.h"

#include <array>
#include <cmath>
#include <map>

#include "bedrock/error.h"
#include "docu/rm.h"
#include "notes/annotations.h"

namespace {

// Entity type of B-curves.
constexpr int kBCurveType = 9;

// ends holds the start point in 0 to 2 and the end point in 3 to 5. It stays zero for a type other
// than kCenterlineLinear.
struct Mark {
    int type;
    std::array<double, 6> ends;
};

std::map<tag_t, Mark>& Marks() {
    static std::map<tag_t, Mark> marks;
    return marks;
}

// The order matters: the type is asked only of a tag that has passed the null and entity checks.
bool IsBCurve(tag_t tag) { return tag != NULL_TAG && RM_is_entity(tag) && RM_ask_entity_type(tag) == kBCurveType; }

}  // namespace

namespace Orvo::Annot {

// start and end are written only for a linear mark; in the other cases the caller's values stay.
int AskTypeOfCurve(tag_t curve, double start[3], double end[3]) {
    if (!IsBCurve(curve)) return kNotACenterline;
    const auto it = Marks().find(curve);
    if (it == Marks().end()) return kNotACenterline;
    if (it->second.type == kCenterlineLinear)
        for (int i = 0; i < 3; ++i) {
            start[i] = it->second.ends[i];
            end[i] = it->second.ends[3 + i];
        }
    return it->second.type;
}

// start and end are read only for kCenterlineLinear, so they may be null for the other types.
void SetTypeOfCurve(tag_t curve, int type, const double start[3], const double end[3]) {
    if (!IsBCurve(curve)) ERROR_raise(__FILE__, __LINE__, ANN_ERR_BAD_DATA, "%u is no B-curve entity", curve);
    if (type < kNotACenterline || type > kCenterlineCentreMark)
        ERROR_raise(__FILE__, __LINE__, ANN_ERR_BAD_DATA, "Centreline type %d is unknown", type);
    if (type == kNotACenterline) {
        Marks().erase(curve);
        return;
    }
    Mark mark{type, {}};
    if (type == kCenterlineLinear) {
        for (int i = 0; i < 3; ++i) {
            mark.ends[i] = start[i];
            mark.ends[3 + i] = end[i];
        }
        // The check runs on the local copy before the map is touched, so a refused end leaves an
        // earlier mark as it was.
        for (double v : mark.ends)
            if (!std::isfinite(v))
                ERROR_raise(__FILE__, __LINE__, ANN_ERR_BAD_DATA, "Centreline end that is not finite");
    }
    Marks()[curve] = mark;
}

}  // namespace Orvo::Annot
