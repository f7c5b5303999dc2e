// Principal boxes of evaluator curves and surfaces: the axes of the sampled
// points' covariance, with the extremes along each axis refined on the
// geometry itself.
#include "docutools/docutools.h"

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "calculus/surface.h"
#include "numera/vector.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using P3 = std::array<double, 3>;

// Principal axes (rows, decreasing spread, right-handed) of a point cloud.
void principal_axes(const std::vector<P3>& pts, double axes[9]) {
    // Needs at least one point, as the mean divides by the count. The covariance is left as a
    // plain sum, since scaling it would not change the eigenvectors.
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const P3& p : pts) mean += Eigen::Vector3d(p[0], p[1], p[2]);
    mean /= static_cast<double>(pts.size());
    Eigen::Matrix3d cov = Eigen::Matrix3d::Zero();
    for (const P3& p : pts) {
        Eigen::Vector3d d = Eigen::Vector3d(p[0], p[1], p[2]) - mean;
        cov += d * d.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(cov);
    // Eigenvalues come in increasing order: the last is the longest axis.
    Eigen::Vector3d a = eig.eigenvectors().col(2), b = eig.eigenvectors().col(1);
    // The sign of an eigenvector is arbitrary, so the third axis is the cross product of the other
    // two rather than column 0; that is what keeps the frame right-handed.
    Eigen::Vector3d c = a.cross(b);
    for (int k = 0; k < 3; ++k) {
        axes[k] = a[k];
        axes[3 + k] = b[k];
        axes[6 + k] = c[k];
    }
}

// Coordinate of p along the axis a.
double along(const double* a, const P3& p) { return Orvo::Math::Dot(a, p.data()); }

// The argument of the largest value of f on [lo, hi] (golden-section search,
// the ends included as candidates).
double argmax_1d(const std::function<double(double)>& f, double lo, double hi) {
    // About 0.618, for which g * g = 1 - g. On [0, 1] the inner points are 0.382 and 0.618, and
    // after a cut one of them is again an inner point of the smaller bracket, so each turn costs
    // one new evaluation.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = lo, b = hi, x1 = b - g * (b - a), x2 = a + g * (b - a);
    double f1 = f(x1), f2 = f(x2);
    // Sixty turns shrink the bracket by 0.618^60, roughly 3e-13 of its first width.
    for (int i = 0; i < 60; ++i) {
        if (f1 < f2) {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + g * (b - a);
            f2 = f(x2);
        } else {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - g * (b - a);
            f1 = f(x1);
        }
    }
    double best = f1 >= f2 ? x1 : x2;
    // When f rises or falls all the way, the inner points only approach the end, so the ends
    // themselves are compared.
    if (f(lo) > f(best)) best = lo;
    if (f(hi) > f(best)) best = hi;
    return best;
}

// Box extents along the axes: [min, max] of each axis' coordinate.
struct Extents {
    double lo[3], hi[3];
};

}  // namespace

// Takes 257 samples for the axes, then refines the two extremes along each axis between the
// neighbours of the best sample. Every output pointer is required, and those given are zeroed
// before the checks. A null range means the curve's own.
int BoxCurve(CALC_CURVE_struct_s* curve, const double range[2], int* kind, double centre[3], double axes[9],
             double extents[3]) {
    if (kind) *kind = 0;
    if (centre) std::fill(centre, centre + 3, 0.0);
    if (axes) std::fill(axes, axes + 9, 0.0);
    if (extents) std::fill(extents, extents + 3, 0.0);
    if (!curve || !kind || !centre || !axes || !extents) return PX_ERROR_bad_value;
    double r[2];
    if (range) {
        r[0] = range[0];
        r[1] = range[1];
    } else {
        evcrvp(curve, r);
    }
    // Equal ends pass: all samples then coincide, the extents are zero and kind stays 0.
    if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || r[1] < r[0]) return PX_ERROR_bad_value;
    const int n = 256;
    std::vector<P3> pts;
    std::vector<double> ts;
    for (int i = 0; i <= n; ++i) {
        const double t = r[0] + (r[1] - r[0]) * i / n;
        double out[3];
        if (evcrve(curve, 0, t, out) != 0) return PX_ERROR_no_result;
        pts.push_back({out[0], out[1], out[2]});
        ts.push_back(t);
    }
    principal_axes(pts, axes);
    auto at = [&](double t) {
        double out[3] = {0, 0, 0};
        evcrve(curve, 0, t, out);
        return P3{out[0], out[1], out[2]};
    };
    Extents e;
    double scale = 0;
    for (int k = 0; k < 3; ++k) {
        const double* ax = axes + 3 * k;
        int imax = 0, imin = 0;
        for (int i = 0; i <= n; ++i) {
            if (along(ax, pts[i]) > along(ax, pts[imax])) imax = i;
            if (along(ax, pts[i]) < along(ax, pts[imin])) imin = i;
        }
        // The bracket around a sample reaches to its neighbours and is cut off at the range ends:
        // sample 0 gives [ts[0], ts[1]], sample 256 gives [ts[255], ts[256]].
        auto span = [&](int i) { return std::pair<double, double>(ts[std::max(0, i - 1)], ts[std::min(n, i + 1)]); };
        auto [a0, a1] = span(imax);
        e.hi[k] = along(ax, at(argmax_1d([&](double t) { return along(ax, at(t)); }, a0, a1)));
        auto [b0, b1] = span(imin);
        // The minimum is found as the maximum of the negated coordinate, so one search serves both
        // ends.
        e.lo[k] = along(ax, at(argmax_1d([&](double t) { return -along(ax, at(t)); }, b0, b1)));
        extents[k] = e.hi[k] - e.lo[k];
        scale = std::max(scale, extents[k]);
    }
    for (int m = 0; m < 3; ++m) {
        centre[m] = 0;
        // The middle of each extent is a coordinate along its axis; summing axis times middle
        // turns the three back into model space. Extents of 2 to 6 along an axis contribute 4
        // times that axis.
        for (int k = 0; k < 3; ++k) centre[m] += axes[3 * k + m] * (e.lo[k] + e.hi[k]) / 2;
    }
    // Dimensions that carry more than rounding compared with the largest one
    // (at least 1): a thinner box is flat in that dimension.
    constexpr double kFlatExtent = 1e-9;
    // The largest extent sets the scale: 500 gives a tolerance of 5e-7, while anything up to 1
    // gives 1e-9.
    const double tol = kFlatExtent * std::max(1.0, scale);
    // The last axis thicker than the tolerance decides: extents 10, 4 and 0 give kind 2, a flat
    // box.
    for (int k = 0; k < 3; ++k)
        if (extents[k] > tol) *kind = k + 1;
    return 0;
}

// Works as BoxCurve does, over a grid in u and v. The status is set to the bad-value code first,
// so the early returns report it without setting it again; box stays zero until all six extremes
// are known.
void BoxSurface(const SURF* surface, const double range[4], double box[12], int* status) {
    if (!status) return;
    *status = PX_ERROR_bad_value;
    if (box) std::fill(box, box + 12, 0.0);
    if (!surface || !box) return;
    double r[4];
    if (range)
        std::copy(range, range + 4, r);
    else
        std::copy(surface->range, surface->range + 4, r);
    for (double v : r)
        if (!std::isfinite(v)) return;
    if (r[1] < r[0] || r[3] < r[2]) return;
    const int n = 32;
    std::vector<P3> pts;
    std::vector<std::array<double, 2>> uvs;
    // A grid of 33 by 33 gives 1089 samples. `pts` and `uvs` are filled together, so one index
    // finds a point and its parameters.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double uv[2] = {r[0] + (r[1] - r[0]) * i / n, r[2] + (r[3] - r[2]) * j / n};
            SRF_VALUE v;
            if (evsrfe(surface, 0, uv, &v) != 0) {
                *status = PX_ERROR_no_result;
                return;
            }
            pts.push_back({v.position[0], v.position[1], v.position[2]});
            uvs.push_back({uv[0], uv[1]});
        }
    double axes[9];
    principal_axes(pts, axes);
    auto at = [&](double u, double v) {
        // Clamping keeps round-off in the line searches from asking for a point outside the range.
        const double uv[2] = {std::clamp(u, r[0], r[1]), std::clamp(v, r[2], r[3])};
        SRF_VALUE val;
        evsrfe(surface, 0, uv, &val);
        return P3{val.position[0], val.position[1], val.position[2]};
    };
    const double du = (r[1] - r[0]) / n, dv = (r[3] - r[2]) / n;
    Extents e;
    for (int k = 0; k < 3; ++k) {
        const double* ax = axes + 3 * k;
        for (int side = 0; side < 2; ++side) {
            // Side 0 seeks the maximum and side 1 the maximum of the negated coordinate, which is
            // the minimum.
            const double sign = side ? -1.0 : 1.0;
            auto f = [&](double u, double v) { return sign * along(ax, at(u, v)); };
            int best = 0;
            for (std::size_t i = 0; i < pts.size(); ++i)
                if (sign * along(ax, pts[i]) > sign * along(ax, pts[best])) best = static_cast<int>(i);
            // Alternate line searches in u and v about the best sample.
            double u = uvs[best][0], v = uvs[best][1];
            // Each search is centred on the latest u or v, so over the four passes the extreme may
            // move up to four grid cells from the sample in either direction, within the range.
            for (int it = 0; it < 4; ++it) {
                u = argmax_1d([&](double x) { return f(x, v); }, std::max(r[0], u - du), std::min(r[1], u + du));
                v = argmax_1d([&](double y) { return f(u, y); }, std::max(r[2], v - dv), std::min(r[3], v + dv));
            }
            // The sample is kept if the searches ended lower, so refinement never shrinks the box
            // below its samples. Multiplying by sign again undoes the negation: a minimum of -3 is
            // searched as 3 and stored as -3.
            const double value = std::max(f(u, v), sign * along(ax, pts[best]));
            (side ? e.lo[k] : e.hi[k]) = sign * value;
        }
    }
    // Corner at the minimum of every axis; edges along the axes.
    for (int m = 0; m < 3; ++m) {
        box[m] = 0;
        for (int k = 0; k < 3; ++k) box[m] += axes[3 * k + m] * e.lo[k];
        // Entries 3 to 11 are three edge vectors, each an axis scaled by its extent; the corner
        // plus all three gives the opposite corner.
        for (int k = 0; k < 3; ++k) box[3 + 3 * k + m] = axes[3 * k + m] * (e.hi[k] - e.lo[k]);
    }
    *status = 0;
}
