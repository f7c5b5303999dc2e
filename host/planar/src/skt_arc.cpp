// Arcs through three points.
#include "planar/skt_arc.h"

#include <cmath>

#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "numera/wcs.h"

namespace {

using namespace Orvo::Math;
using Orvo::Numera::kAngleTolerance;

SKET_arc_maker_t g_maker = nullptr;

}  // namespace

void SKET_set_arc_maker(SKET_arc_maker_t maker) { g_maker = maker; }

int skt126(tag_t part, const double start[3], const double pointOn[3], const double end[3], bool alternateSolution,
           int* result, tag_t* arc) {
    *arc = NULL_TAG;
    if (result) *result = 0;
    if (!g_maker) return SKET_ERR_no_arc_maker;
    double u[3], v[3], n[3];
    VEC3_sub(pointOn, start, u);
    VEC3_sub(end, start, v);
    Cross(u, v, n);
    const double area = Norm(n);
    // Points on one line: the chords from the start are parallel.
    if (!(area > kAngleTolerance * Norm(u) * Norm(v))) return SKET_ERR_collinear;
    // The centre: start + (|u|² v - |v|² u) x (u x v) / (2 |u x v|²), where the
    // points start, start + u and start + v lie on the circle.
    double w[3], cross[3], centre[3];
    for (int i = 0; i < 3; ++i) w[i] = Dot(u, u) * v[i] - Dot(v, v) * u[i];
    Cross(w, n, cross);
    for (int i = 0; i < 3; ++i) centre[i] = start[i] + cross[i] / (2.0 * area * area);
    // Counter-clockwise about n the points run start, on, end. The arc faces the
    // work coordinate system's Z; against it, start and end swap.
    double z[3] = {n[0] / area, n[1] / area, n[2] / area};
    MTX3_s wcs;
    WCS_ask_matrix(&wcs);
    bool flipped = Dot(z, wcs.m + 6) < 0.0;
    if (flipped)
        for (double& c : z) c = -c;
    if (alternateSolution) flipped = !flipped;
    const double* first = flipped ? end : start;
    const double* last = flipped ? start : end;
    double rows[9];
    double* x = rows;
    double* y = rows + 3;
    VEC3_sub(first, centre, x);
    const double radius = Norm(x);
    for (int i = 0; i < 3; ++i) x[i] /= radius;
    Cross(z, x, y);
    for (int i = 0; i < 3; ++i) rows[6 + i] = z[i];
    double r[3];
    VEC3_sub(last, centre, r);
    double endAngle = h002(std::atan2(Dot(r, y), Dot(r, x)), kTwoPi);
    if (endAngle <= 0.0) endAngle = kTwoPi;
    const double data[6] = {0.0, endAngle, Dot(centre, x), Dot(centre, y), Dot(centre, z), radius};
    *arc = g_maker(part, rows, data);
    // A maker that makes nothing (no class of arcs behind it) is no success.
    if (*arc == NULL_TAG) return SKET_ERR_no_arc_maker;
    if (result) *result = flipped ? 2 : 0;
    return 0;
}

namespace Orvo::Sketch {

void UpdateDimHalfSpaceOfLine(tag_t) {
    // No sketch dimensions are kept in this host.
}

}  // namespace Orvo::Sketch
