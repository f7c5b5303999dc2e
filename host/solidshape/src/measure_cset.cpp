// Component-set measurements over the component measurements of measure.h: the
// nearest pair of components of the two sets.
#include "solidshape/measure_cset.h"

#include <algorithm>
#include <vector>

#include "docutools/docutools.h"
#include "instances/occ.h"
#include "instances/cset.h"
#include "solidshape/measure.h"
#include "solid_bodies.h"

namespace {

// The part occurrences of a set whose own part holds a solid body.
std::vector<tag_t> ComponentsWithSolids(tag_t set) {
    std::vector<tag_t> found;
    // A component whose part is not loaded drops out here, because solid_bodies_of_part gives no
    // bodies for it.
    for (tag_t partOcc : CSET_ask_all_part_occs(set))
        if (MEASURE__any_solids_in_component(partOcc, true)) found.push_back(partOcc);
    return found;
}

}  // namespace

int MEASURE__get_number_of_solid_in_cset(tag_t set, bool /*flag*/, int* count) {
    if (!count) return PX_ERROR_bad_value;
    *count = 0;
    if (!CSET_is_cset(set)) return PX_ERROR_bad_value;
    // Bodies are counted for each occurrence, not for each part: a part with two bodies that is
    // listed through three occurrences adds 6.
    for (tag_t partOcc : ComponentsWithSolids(set))
        *count += static_cast<int>(Orvo::SolidShape::solid_bodies_of_part(OCC_ask_prototype_of_occ(partOcc)).size());
    return 0;
}

int MEASURE_distance_between_component_sets(tag_t set0, tag_t set1, bool flag, bool exact, double* distance,
                                            tag_t bodies[2], double point0[3], double point1[3]) {
    if (!distance || !bodies || !point0 || !point1) return PX_ERROR_bad_value;
    *distance = 0.0;
    bodies[0] = bodies[1] = NULL_TAG;
    std::fill(point0, point0 + 3, 0.0);
    std::fill(point1, point1 + 3, 0.0);
    if (!CSET_is_cset(set0) || !CSET_is_cset(set1)) return PX_ERROR_bad_value;
    const std::vector<tag_t> a = ComponentsWithSolids(set0), b = ComponentsWithSolids(set1);
    // An empty side is no bad argument but leaves nothing to measure. With this test passed, the
    // loops below run at least once.
    if (a.empty() || b.empty()) return PX_ERROR_no_result;
    bool found = false;
    double best = 0.0, bestPoints[2][3] = {};
    tag_t bestBodies[2] = {NULL_TAG, NULL_TAG};
    // Each component of one set is measured against each of the other, so sets of 3 and 4
    // components cost 12 measurements.
    for (tag_t c0 : a)
        for (tag_t c1 : b) {
            double d, p0[3], p1[3];
            tag_t pair[2];
            // The first failing pair ends the search. The outputs still hold zeros and NULL_TAG
            // then, since the best pair stays in local variables until the loops are done.
            if (const int err = MEASURE_distance_between_components(c0, c1, flag, exact, &d, pair, p0, p1)) return err;
            // The flag lets the first pair in whatever its distance, so best needs no large
            // starting value. A tie keeps the earlier pair: of the distances 5, 3, 3 the second
            // wins.
            if (found && d >= best) continue;
            found = true;
            best = d;
            std::copy(p0, p0 + 3, bestPoints[0]);
            std::copy(p1, p1 + 3, bestPoints[1]);
            bestBodies[0] = pair[0];
            bestBodies[1] = pair[1];
        }
    *distance = best;
    bodies[0] = bestBodies[0];
    bodies[1] = bestBodies[1];
    std::copy(bestPoints[0], bestPoints[0] + 3, point0);
    std::copy(bestPoints[1], bestPoints[1] + 3, point1);
    return 0;
}
