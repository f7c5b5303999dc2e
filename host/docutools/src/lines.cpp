// Intersection of two lines given by two points each.
#include "docutools/docutools.h"

#include "numera/tol.h"
#include "numera/vector.h"

#include <cmath>

using Orvo::Math::AllFinite;
using Orvo::Math::Dot;

void INTERSECT_line_line(const double p1[3], const double p2[3], const double p3[3], const double p4[3], int* status,
                         double point[3]) {
    if (point) point[0] = point[1] = point[2] = 0.0;
    if (!status) return;
    *status = 0;
    if (!p1 || !p2 || !p3 || !p4 || !point) return;
    if (!AllFinite(p1, 3) || !AllFinite(p2, 3) || !AllFinite(p3, 3) || !AllFinite(p4, 3)) return;
    double a[3], b[3], w[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = p2[k] - p1[k];
        b[k] = p4[k] - p3[k];
        w[k] = p1[k] - p3[k];
    }
    const double tol = EQ_ask_length_tolerance();
    const double aa = Dot(a, a), bb = Dot(b, b), ab = Dot(a, b);
    if (aa <= tol * tol || bb <= tol * tol) return;  // a line of coincident points
    // Closest points p1 + s a and p3 + t b solve the 2x2 normal equations;
    // their determinant aa bb - ab^2 = |a x b|^2 vanishes for parallel lines.
    const double det = aa * bb - ab * ab;
    if (det <= Orvo::Numera::kParallelSine2 * aa * bb) {
        for (int k = 0; k < 3; ++k) point[k] = p1[k];
        *status = 1;
        return;
    }
    const double aw = Dot(a, w), bw = Dot(b, w);
    const double s = (ab * bw - bb * aw) / det;
    const double t = (aa * bw - ab * aw) / det;
    double gap2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double q1 = p1[k] + s * a[k], q2 = p3[k] + t * b[k];
        point[k] = 0.5 * (q1 + q2);
        gap2 += (q1 - q2) * (q1 - q2);
    }
    *status = gap2 <= tol * tol ? 2 : 3;
}

void j0329(const double p1[3], const double p2[3], const double p3[3], const double p4[3], int* status,
           double point[3]) {
    INTERSECT_line_line(p1, p2, p3, p4, status, point);
}
