// Single measurements of the modelling library over the kernel's placed
// distances: components, maximum distance and clearance.
#include "solidshape/measure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solid_bodies.h"
#include "tvkernel/massprops.h"
#include "tvkernel/measure.h"

namespace Orvo::SolidShape {

// Measures bodies and components by turning their tags into kernel entities with a placement,
// calling the kernel and converting the lengths that come back. This function supplies the bodies
// of a part, place() gathers them into a Placed, and the distance functions hand two such sides to
// the kernel. Mass properties use the same Placed objects but pass flat arrays of entities and
// placements. Kernel lengths and part lengths differ by the factors in pxsfac, so each length that
// crosses over is scaled on the way.
std::vector<tag_t> solid_bodies_of_part(tag_t part) {
    std::vector<tag_t> bodies;
    // A part that is not loaded (a component left unloaded) shows no body.
    Orvo::OM::Object* p = TAG_ask_pointer_of_tag(part);
    if (!p || !PART_is_part_loaded(part)) return bodies;
    OM_rog_t group = OM_ask_root_object_group(p);
    // NULL_TAG both starts the cycle and marks its end. A body without a kernel entity is left
    // out, so a part that has only such bodies counts as having none.
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (ES_solid_is_a_body(t) && PX_ask_ptag_of_zw_eid(t)) bodies.push_back(t);
    return bodies;
}

}  // namespace Orvo::SolidShape

namespace {

using Orvo::Math::AllFinite;
using Orvo::SolidShape::solid_bodies_of_part;

// What a measured object stands for in the kernel: its entities and the
// placement (row-major 3x4, kernel lengths) that puts them in the root part.
struct Placed {
    std::vector<int> entities;
    std::vector<tag_t> hosts;  // the solid entity of each kernel entity
    double placement[12] = {};
    bool placed = false;
    // The result points into this object's entities and placement, so the Placed must stay alive
    // and unchanged until the kernel call is over. A null placement is passed when nothing has to
    // be moved.
    TK_MEASURE_side_s side() const {
        return {static_cast<int>(entities.size()), entities.data(), placed ? placement : nullptr};
    }
};

// 0, or PX_ERROR_no_kernel_entity when the object stands for no kernel entity.
int place(tag_t object, const MTX4_s* extra, Placed& out) {
    // Starts as the identity, so an object that is not an occurrence still has a valid matrix for
    // the extra one to be composed with.
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<tag_t> hosts;
    // A part occurrence stands for all bodies of its part, an entity occurrence for its one
    // prototype, and any other object for itself, without a transform of its own.
    if (object != NULL_TAG && OCC_is_part_occurrence(object)) {
        hosts = solid_bodies_of_part(OCC_ask_prototype_of_occ(object));
        OCC_ask_transform_of_part_occ(object, m);
        out.placed = true;
    } else if (object != NULL_TAG && OCC_is_entity_occurrence(object)) {
        hosts.push_back(OCC_ask_prototype_of_occ(object));
        OCC_ask_transform_of_occurrence(object, m);
        out.placed = true;
    } else {
        hosts.push_back(object);
    }
    for (tag_t h : hosts) {
        const int k = PX_ask_ptag_of_zw_eid(h);
        if (!k) continue;
        // The two vectors grow together and a host without a kernel entity is skipped in both, so
        // an index into one fits the other.
        out.entities.push_back(k);
        out.hosts.push_back(h);
    }
    if (out.entities.empty()) return PX_ERROR_no_kernel_entity;
    // The flag has to be set here too: an object that is not an occurrence would otherwise be
    // measured without its extra matrix, as side() leaves out the placement of an unplaced object.
    if (extra) {
        double both[16];
        OCC_compose_transforms(m, extra->m, both);
        std::copy(both, both + 16, m);
        out.placed = true;
    }
    // Only the fourth column is a length and gets scaled; the 3x3 part has no unit. With a factor
    // of 0.001 a translation of 250 becomes 0.25. The last row of m is dropped.
    const double toKernel = pxsfac.part_to_kernel;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out.placement[4 * r + c] = m[4 * r + c] * (c == 3 ? toKernel : 1.0);
    return 0;
}

void to_part(const TK_VECTOR_s& v, double out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = v.coord[c] * pxsfac.kernel_to_part;
}

// Only the kernel's general failure is translated; other codes reach the caller unchanged.
int kernel_status(int err) { return err == TK_ERROR_failed ? PX_ERROR_no_result : err; }

}  // namespace

bool MEASURE__any_solids_in_component(tag_t component, bool /*flag*/) {
    return component != NULL_TAG && OCC_is_part_occurrence(component) &&
           !solid_bodies_of_part(OCC_ask_prototype_of_occ(component)).empty();
}

bool MEASURE__is_component_exact(tag_t component, bool /*flag*/) {
    return component != NULL_TAG && OCC_is_part_occurrence(component);
}

int MEASURE_distance_between_components(tag_t component0, tag_t component1, bool /*flag*/, bool /*exact*/,
                                        double* distance, tag_t bodies[2], double point0[3], double point1[3]) {
    if (!distance || !bodies || !point0 || !point1) return PX_ERROR_bad_value;
    *distance = 0.0;
    bodies[0] = bodies[1] = NULL_TAG;
    std::fill(point0, point0 + 3, 0.0);
    std::fill(point1, point1 + 3, 0.0);
    Placed a, b;
    // A component without kernel bodies is reported as having no result. The two functions below
    // pass the code of place() on as it is.
    if (int err = place(component0, nullptr, a)) return err == PX_ERROR_no_kernel_entity ? PX_ERROR_no_result : err;
    if (int err = place(component1, nullptr, b)) return err == PX_ERROR_no_kernel_entity ? PX_ERROR_no_result : err;
    const TK_MEASURE_side_s sa = a.side(), sb = b.side();
    TK_MEASURE_result_s r;
    if (int err = TK_MEASURE_minimum(&sa, &sb, nullptr, nullptr, &r)) return kernel_status(err);
    *distance = r.distance * pxsfac.kernel_to_part;
    // entity_index counts within each side's own list, which is why the first is looked up in a
    // and the second in b.
    bodies[0] = a.hosts[static_cast<std::size_t>(r.entity_index[0])];
    bodies[1] = b.hosts[static_cast<std::size_t>(r.entity_index[1])];
    to_part(r.end[0], point0);
    to_part(r.end[1], point1);
    return 0;
}

int JAUTL_SINGLE_MEASURE_ask_maximum_dist(tag_t object0, const void* data0, const MTX4_s* matrix0, tag_t object1,
                                          const void* data1, const MTX4_s* matrix1, bool /*flag*/, double point0[3],
                                          double point1[3]) {
    // Objects are described by their tags alone, so a call that sets data0 or data1 is refused.
    if (!point0 || !point1 || data0 || data1) return PX_ERROR_bad_value;
    std::fill(point0, point0 + 3, 0.0);
    std::fill(point1, point1 + 3, 0.0);
    // Checked after the points are cleared, so a matrix with a NaN or an infinity leaves zeros in
    // both, and before place() can compose it into a placement.
    if ((matrix0 && !AllFinite(matrix0->m, 16)) || (matrix1 && !AllFinite(matrix1->m, 16))) return PX_ERROR_bad_value;
    Placed a, b;
    if (int err = place(object0, matrix0, a)) return err;
    if (int err = place(object1, matrix1, b)) return err;
    const TK_MEASURE_side_s sa = a.side(), sb = b.side();
    TK_MEASURE_result_s r;
    if (int err = TK_MEASURE_maximum(&sa, &sb, &r)) return kernel_status(err);
    to_part(r.end[0], point0);
    to_part(r.end[1], point1);
    return 0;
}

int JAUTL_SINGLE_MEASURE_ask_clearance_dist(int type, tag_t object0, const void* data0, tag_t object1,
                                            const void* data1, bool /*flag*/, const double vector[3], double point0[3],
                                            double point1[3]) {
    if (!point0 || !point1 || !vector || data0 || data1) return PX_ERROR_bad_value;
    std::fill(point0, point0 + 3, 0.0);
    std::fill(point1, point1 + 3, 0.0);
    if (!AllFinite(vector, 3)) return PX_ERROR_bad_value;
    Placed a, b;
    if (int err = place(object0, nullptr, a)) return err;
    if (int err = place(object1, nullptr, b)) return err;
    const TK_MEASURE_side_s sa = a.side(), sb = b.side();
    // The vector goes to the kernel as given, neither scaled to kernel lengths nor normalised
    // here.
    const TK_VECTOR_s v{{vector[0], vector[1], vector[2]}};
    TK_MEASURE_result_s r;
    if (int err = TK_MEASURE_clearance(&sa, &sb, type, &v, &r)) return kernel_status(err);
    to_part(r.end[0], point0);
    to_part(r.end[1], point1);
    return 0;
}

// Carries a status to the end instead of returning early, so that *error is set on every path.
// After a failure the results hold zeros.
int INFO_SAN_ask_mass_props_3d(int count, const tag_t* bodies, int /*analysisType*/, int /*unitSystem*/, double density,
                               int /*accuracyType*/, const double accuracies[11], double results[47],
                               double statistics[13], int* error) {
    int status = 0;
    if (results) std::fill(results, results + 47, 0.0);
    if (statistics) std::fill(statistics, statistics + 13, 0.0);
    if (!results || count <= 0 || !bodies || !std::isfinite(density) || density < 0.0) status = PX_ERROR_bad_value;
    // The vector is built even when the arguments were refused, so a negative count is raised to
    // 0; as a size it would be enormous. It gets its full length at once because placements keeps
    // pointers into its elements, and growth would move them.
    std::vector<Placed> placed(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<int> kernel;
    std::vector<const double*> placements;
    for (int i = 0; i < count && status == 0; ++i) {
        status = place(bodies[i], nullptr, placed[i]);
        for (std::size_t k = 0; status == 0 && k < placed[i].entities.size(); ++k) {
            kernel.push_back(placed[i].entities[k]);
            placements.push_back(placed[i].placed ? placed[i].placement : nullptr);
        }
    }
    // Only the first accuracy is used, and only when it is positive and finite. In other cases 0
    // is passed on.
    const double accuracy = accuracies && accuracies[0] > 0.0 && std::isfinite(accuracies[0]) ? accuracies[0] : 0.0;
    TK_MASS_props_s p{};
    if (status == 0)
        status = TK_BODY_ask_mass_props(static_cast<int>(kernel.size()), kernel.data(), placements.data(), accuracy,
                                        &p);
    if (status == 0) {
        // Area scales with the square of the factor, volume with the cube and inertia, a volume
        // times a squared length, with the fifth power. With a factor of 1000 a kernel volume of
        // 0.002 becomes 2000000. The density therefore counts per cubic part length.
        const double s = pxsfac.kernel_to_part;
        results[0] = p.area * s * s;
        results[1] = p.volume * s * s * s;
        results[2] = density * results[1];
        for (int c = 0; c < 3; ++c) results[3 + c] = p.centre[c] * s;
        for (int k = 0; k < 9; ++k) results[6 + k] = density * p.inertia[k] * s * s * s * s * s;
        // Entries 0 to 14 and this one are filled; the others keep the zeros from the start.
        results[40] = p.gyration * s;
    }
    if (error) *error = status;
    return status;
}
