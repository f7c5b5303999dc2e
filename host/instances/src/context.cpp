// Design-in-context conversions between the root part's and the work part's
// coordinates through the work occurrence.
#include <algorithm>

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "numera/mtx.h"

namespace {

// Carries points, vectors, matrices and transforms between root part and work part coordinates,
// using the placement and units scale of the work occurrence. Direction checks the two kinds and
// picks the way to go; when they are equal or there is no design in context, the input is copied
// unchanged. Matrices go through the vector conversion row by row. A whole transform is adjusted
// by sampling the point conversions as affine maps and multiplying the results. The work
// occurrence is asked for on each call, so it must not change between conversions that belong
// together.
void CheckKind(int kind) {
    if (kind != CONTEXT_GEOMETRY_ROOT && kind != CONTEXT_GEOMETRY_WORK)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Unknown context geometry kind %d", kind);
}

// 1: work to root, -1: root to work, 0: nothing to do.
int Direction(int from, int to) {
    // Both kinds are checked before the early return, so an unknown kind raises even outside a
    // context or when the two are equal.
    CheckKind(from);
    CheckKind(to);
    if (from == to || !CONTEXT_ask_in_context()) return 0;
    return from == CONTEXT_GEOMETRY_WORK ? 1 : -1;
}

}  // namespace

bool CONTEXT_ask_in_context() {
    tag_t occ = CONTEXT_ask_work_occ();
    if (occ == NULL_TAG || !OCC_is_part_occurrence(occ)) return false;
    // A work occurrence alone is not enough: its part, as OCC_ask_part_of_part_occ gives it, must
    // also be the current root part.
    return OCC_ask_part_occurrence(occ) != NULL_TAG && OCC_ask_part_of_part_occ(occ) == CONTEXT_ask_root_part();
}

// The answer is the same for every object; the argument is not looked at.
bool CONTEXT_IsDesignInContext(tag_t /*object*/) { return CONTEXT_ask_in_context(); }

bool CONTEXT_IsDownHierarchy(tag_t object) {
    if (!CONTEXT_ask_in_context() || !OCC_is_entity_occurrence(object)) return false;
    const tag_t work = CONTEXT_ask_work_occ();
    // Starts at the parent, so an occurrence positioned directly by the work occurrence is not
    // down the hierarchy; one in a component further below is.
    for (tag_t p = OCC_ask_parent_part_occ(OCC_ask_part_occurrence(object)); p != NULL_TAG;
         p = OCC_ask_parent_part_occ(p))
        if (p == work) return true;
    return false;
}

void CONTEXT_adjust_point(int from, const double in[3], int to, double out[3]) {
    tag_t occ = CONTEXT_ask_work_occ();
    switch (Direction(from, to)) {
    case 1: {
        // Work-part units into root-part units, then into the assembly.
        const double scale = OCC_ask_units_scale(occ);
        const double scaled[3] = {in[0] * scale, in[1] * scale, in[2] * scale};
        OCC_transform_point(scaled, occ, out);
        break;
    }
    // Undoes the other case in reverse order: placement first, then units. With a scale of 25.4, a
    // work x of 2 is placed as 50.8, and on the way back 50.8 / 25.4 gives 2 again.
    case -1: {
        const double scale = OCC_ask_units_scale(occ);
        double local[3];
        OCC_untransform_point(in, occ, local);
        for (int i = 0; i < 3; ++i) out[i] = local[i] / scale;
        break;
    }
    default: std::copy(in, in + 3, out);
    }
}

// Applies no units scale, unlike the point conversion, and no translation matters to a direction.
void CONTEXT_adjust_vector(int from, const double in[3], int to, double out[3]) {
    switch (Direction(from, to)) {
    case 1: OCC_transform_direction(in, CONTEXT_ask_work_occ(), out); break;
    case -1: OCC_untransform_direction(in, CONTEXT_ask_work_occ(), out); break;
    default: std::copy(in, in + 3, out);
    }
}

void CONTEXT_adjust_matrix(int from, const double in[9], int to, double out[9]) {
    // The rows are collected apart from `out`, so `in` and `out` may be the same array.
    double rows[9];
    for (int r = 0; r < 3; ++r) CONTEXT_adjust_vector(from, in + 3 * r, to, rows + 3 * r);
    std::copy(rows, rows + 9, out);
}

namespace {

// The affine map `f` as a transform: its columns the images of the unit points
// less the image of the origin, its translation the image of the origin.
template <typename Map>
MTX4_s AffineOf(Map f) {
    // Four samples determine the map, provided it is affine. If f takes x to 2x + 5, the origin
    // gives 5 and the unit point 7, so the column entry is 7 - 5 = 2 and the translation 5.
    const double origin[3] = {0, 0, 0};
    double o[3];
    f(origin, o);
    MTX4_s m;
    // Supplies the bottom row 0, 0, 0, 1, which the loops leave alone.
    MTX4_identity(&m);
    for (int c = 0; c < 3; ++c) {
        double unit[3] = {0, 0, 0}, image[3];
        unit[c] = 1.0;
        f(unit, image);
        // Row r, column c is element 4r + c, which puts the translation in elements 3, 7 and 11.
        for (int r = 0; r < 3; ++r) m.m[4 * r + c] = image[r] - o[r];
    }
    for (int r = 0; r < 3; ++r) m.m[4 * r + 3] = o[r];
    return m;
}

}  // namespace

void OCC_adjust_design_in_context_mtx4(tag_t object, MTX4_s* transform) {
    // In these cases the caller's transform is left as it is.
    if (!transform || !CONTEXT_ask_in_context() || !OCC_is_entity_occurrence(object)) return;
    // The units scale of the object itself, which need not equal that of the work occurrence used
    // on the way into the work part.
    const double scale = OCC_ask_units_scale(object);
    const MTX4_s placed = AffineOf([object, scale](const double* in, double* out) {
        const double scaled[3] = {in[0] * scale, in[1] * scale, in[2] * scale};
        OCC_transform_point(scaled, object, out);
    });
    const MTX4_s toWork = AffineOf([](const double* in, double* out) {
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_ROOT, in, CONTEXT_GEOMETRY_WORK, out);
    });
    MTX4_s prototypeToWork, adjusted;
    MTX4_multiply(&placed, &toWork, &prototypeToWork);  // placed first, then into the work part
    // The incoming transform is applied last, to coordinates already in the work part. It is an
    // input here, so the product goes to `adjusted` before it is overwritten.
    MTX4_multiply(&prototypeToWork, transform, &adjusted);
    *transform = adjusted;
}
