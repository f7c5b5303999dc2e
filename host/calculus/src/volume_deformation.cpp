// Direct-manipulation free-form deformation over a box: a trivariate B-spline
// lattice whose least-norm displacements carry given points exactly onto their
// targets (D = B^T (B B^T)^-1 dP, B the lattice basis values at the points).
#include "calculus/volume_deformation.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bedrock/debug.h"
#include "numera/bspline_basis.h"
#include "numera/tol.h"

// The deformation as a displacement field: a point moves by the sum of the lattice displacements
// weighted with the basis values there. A key missing from the map means a zero displacement, so
// the map grows with the constrained points and not with the lattice.
struct EVM_trivariate_def_s {
    int degree = 0;
    std::array<std::vector<double>, 3> knots;                              // clamped on the domain of each axis
    std::array<int, 3> counts{};                                           // lattice points per axis
    std::unordered_map<std::int64_t, std::array<double, 3>> displacement;  // only the non-zero ones
};

namespace {

constexpr const char* kCreate = "FFD_create_volume_deformation_2";
// Also sizes the basis arrays in BasisRow, so the degree test at creation is what keeps those
// arrays large enough.
constexpr int kMaxDegree = 5;
// Coordinates of the points closer than this (relative to the axis's domain,
// at least 1) share one lattice line: closer ones cannot be told apart by a
// knot between them in floating point.
constexpr double kSameCoordinate = Orvo::Numera::kParameterRoundoff;

struct Entry {
    std::int64_t key;
    double weight;
};
using Row = std::vector<Entry>;  // sorted by key

// Numbers the lattice with k running fastest: with counts 4, 5, 6 the point (1, 2, 3) gets (1 * 5
// + 2) * 6 + 3 = 45. The cast comes before the products so that a large lattice does not overflow
// an int.
std::int64_t Key(const EVM_trivariate_def_s& d, int i, int j, int k) {
    return (static_cast<std::int64_t>(i) * d.counts[1] + j) * d.counts[2] + k;
}

// Tests against the knots, not the box given at creation, since the old points may have widened
// the domain. The faces count as inside.
bool Inside(const EVM_trivariate_def_s& d, const double p[3]) {
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(p[a]) || p[a] < d.knots[a].front() || p[a] > d.knots[a].back()) return false;
    return true;
}

// The non-zero lattice basis values at a point of the domain, sorted by key.
Row BasisRow(const EVM_trivariate_def_s& d, const double p[3]) {
    const int q = d.degree;
    int first[3];
    double values[3][kMaxDegree + 1];
    for (int a = 0; a < 3; ++a) {
        const int n = d.counts[a] - 1;
        const int s = Orvo::Math::FindSpan(n, q, p[a], d.knots[a].data());
        Orvo::Math::BasisFuns(s, p[a], q, d.knots[a].data(), values[a]);
        // Only the q + 1 functions from s - q to s can be non-zero in knot span s.
        first[a] = s - q;
    }
    Row row;
    row.reserve(static_cast<std::size_t>((q + 1) * (q + 1) * (q + 1)));
    // This loop order makes the keys rise, which Dot relies on; no sort is needed.
    for (int i = 0; i <= q; ++i)
        for (int j = 0; j <= q; ++j)
            for (int k = 0; k <= q; ++k) {
                const double w = values[0][i] * values[1][j] * values[2][k];
                if (w != 0.0) row.push_back({Key(d, first[0] + i, first[1] + j, first[2] + k), w});
            }
    return row;
}

// Walks both rows at once like a merge. Keys found in one row only add nothing, so points with no
// lattice point in common give 0.
double Dot(const Row& a, const Row& b) {
    double s = 0.0;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].key < b[j].key) {
            ++i;
        } else if (b[j].key < a[i].key) {
            ++j;
        } else {
            s += a[i++].weight * b[j++].weight;
        }
    }
    return s;
}

std::array<double, 3> Apply(const EVM_trivariate_def_s& d, const Row& row) {
    std::array<double, 3> out{0.0, 0.0, 0.0};
    for (const Entry& e : row) {
        auto it = d.displacement.find(e.key);
        if (it == d.displacement.end()) continue;
        for (int c = 0; c < 3; ++c) out[c] += e.weight * it->second[c];
    }
    return out;
}

// The axis of the lattice: clamped on [lo, hi] with a knot halfway between each
// two neighbouring distinct values.
void BuildAxis(EVM_trivariate_def_s& d, int axis, double lo, double hi, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // The coordinates are sorted, and each is compared with the last one kept, not with its
    // neighbour: of 0, 0.6 and 1.2 times the tolerance, the first and the last stay.
    const double same = kSameCoordinate * std::max(1.0, hi - lo);
    std::vector<double> distinct;
    for (double v : values)
        if (distinct.empty() || v - distinct.back() > same) distinct.push_back(v);
    std::vector<double>& U = d.knots[axis];
    // Example with degree 3 on [0, 10] and coordinates 2, 4, 8: four knots at 0, then 3 and 6,
    // then four at 10. These 10 knots give 10 - 3 - 1 = 6 lattice points. One coordinate or none
    // adds no inner knot and leaves 4.
    U.assign(d.degree + 1, lo);
    for (std::size_t i = 1; i < distinct.size(); ++i) U.push_back(0.5 * (distinct[i - 1] + distinct[i]));
    U.insert(U.end(), d.degree + 1, hi);
    d.counts[axis] = static_cast<int>(U.size()) - d.degree - 1;
}

}  // namespace

// Builds the three axes from all old points first, because the basis rows need the finished knots.
// It then solves for the displacements and checks the carried points against the tolerance. The
// definition is handed out only on success and is released with EVM_free_trivariate_def.
int FFD_create_volume_deformation_2(const double box[6], int degree, int dimension, const double*, const double*,
                                    double scale, double tolerance, const int kind_and_steps[2], int count,
                                    const double* old_points, const double* new_points,
                                    EVM_trivariate_def_s** definition, double* largest_miss, int* lattice_size) {
    if (definition) *definition = nullptr;
    if (largest_miss) *largest_miss = 0.0;
    if (lattice_size) *lattice_size = 0;
    if (!box || !definition || !kind_and_steps || count < 0 || (count > 0 && (!old_points || !new_points)))
        return RDEBUG_REFUSE(1, kCreate, "no box, output or points, or %d points", count);
    if (degree < 1 || degree > kMaxDegree || dimension != 3 || kind_and_steps[0] != 0 || kind_and_steps[1] < 0)
        return RDEBUG_REFUSE(1, kCreate, "degree %d, dimension %d, kind %d, %d refinement steps", degree, dimension,
                             kind_and_steps[0], kind_and_steps[1]);
    // The negated comparison refuses a NaN tolerance as well.
    if (!std::isfinite(scale) || !(tolerance > 0.0) || !std::isfinite(tolerance))
        return RDEBUG_REFUSE(1, kCreate, "scale %g, tolerance %g", scale, tolerance);
    for (int a = 0; a < 6; ++a)
        if (!std::isfinite(box[a])) return RDEBUG_REFUSE(1, kCreate, "box value %d not finite", a);
    for (int i = 0; i < 3 * count; ++i)
        if (!std::isfinite(old_points[i]) || !std::isfinite(new_points[i]))
            return RDEBUG_REFUSE(1, kCreate, "point value %d not finite", i);

    // Holds the definition until the end, so that each refusal on the way frees it.
    auto d = std::make_unique<EVM_trivariate_def_s>();
    d->degree = degree;
    for (int a = 0; a < 3; ++a) {
        std::vector<double> values;
        double lo = box[a], hi = box[3 + a];
        for (int i = 0; i < count; ++i) {
            values.push_back(old_points[3 * i + a]);
            // Widens the domain to take in the old points; BasisRow needs each of them between the
            // end knots.
            lo = std::min(lo, old_points[3 * i + a]);
            hi = std::max(hi, old_points[3 * i + a]);
        }
        if (!(hi > lo)) {  // a flat box: one unit either side
            lo -= 1.0;
            hi += 1.0;
        }
        BuildAxis(*d, a, lo, hi, values);
    }

    // One row per distinct point; points on one lattice node (within the
    // coordinate tolerance) must have one target.
    std::vector<Row> rows;
    std::vector<std::array<double, 3>> moves;
    for (int i = 0; i < count; ++i) {
        Row row = BasisRow(*d, old_points + 3 * i);
        std::array<double, 3> move;
        // Scale acts on the move, not on the target: 0.5 carries a point halfway. The tolerance is
        // then measured against the scaled move.
        for (int c = 0; c < 3; ++c) move[c] = scale * (new_points[3 * i + c] - old_points[3 * i + c]);
        bool repeated = false;
        // Coinciding points would give all but equal rows and a singular system, so one row stands
        // for them. Repeats are accepted only if each component of their moves agrees within the
        // tolerance.
        for (int j = 0; j < i && !repeated; ++j) {
            bool same = true;
            for (int c = 0; c < 3 && same; ++c)
                same = std::fabs(old_points[3 * i + c] - old_points[3 * j + c]) <=
                       kSameCoordinate * std::max(1.0, d->knots[c].back() - d->knots[c].front());
            if (!same) continue;
            for (int c = 0; c < 3; ++c)
                if (std::fabs(scale * (new_points[3 * j + c] - old_points[3 * j + c]) - move[c]) > tolerance)
                    return RDEBUG_REFUSE(1, kCreate, "points %d and %d coincide and have different targets", j, i);
            repeated = true;
        }
        if (repeated) continue;
        rows.push_back(std::move(row));
        moves.push_back(move);
    }

    const int m = static_cast<int>(rows.size());
    // Without points the map stays empty, and the deformation leaves each point where it is.
    if (m > 0) {
        // The matrix B B^T has one row per distinct point, whatever the lattice size. It is
        // symmetric, so each product is formed once.
        Eigen::MatrixXd gram(m, m);
        for (int a = 0; a < m; ++a)
            for (int b = a; b < m; ++b) gram(a, b) = gram(b, a) = Dot(rows[a], rows[b]);
        // Cholesky needs a positive definite matrix and fails when the rows depend on each other.
        // The factor is reused by each refinement step.
        Eigen::LLT<Eigen::MatrixXd> factor(gram);
        if (factor.info() != Eigen::Success)
            return RDEBUG_REFUSE(1, kCreate, "lattice system of %d points singular", m);
        Eigen::MatrixXd residual(m, 3);
        for (int a = 0; a < m; ++a)
            for (int c = 0; c < 3; ++c) residual(a, c) = moves[a][c];
        // Solve, then refine: each step solves for what is still missed.
        double miss = 0.0;
        // Zero refinement steps still solve once, and two allow up to three solves. The loop stops
        // early once the tolerance is met.
        for (int step = 0; step <= kind_and_steps[1]; ++step) {
            const Eigen::MatrixXd lambda = factor.solve(residual);
            for (int a = 0; a < m; ++a)
                for (const Entry& e : rows[a]) {
                    // A key met for the first time starts at zero; later points and steps add to
                    // it. The sum over the rows is B^T times lambda.
                    auto& v = d->displacement[e.key];
                    for (int c = 0; c < 3; ++c) v[c] += e.weight * lambda(a, c);
                }
            miss = 0.0;
            for (int a = 0; a < m; ++a) {
                // Measures the miss with the stored displacements, as a later call would apply
                // them, so the next step also corrects rounding from the solve.
                const std::array<double, 3> carried = Apply(*d, rows[a]);
                for (int c = 0; c < 3; ++c) residual(a, c) = moves[a][c] - carried[c];
                miss = std::max(miss, residual.row(a).norm());
            }
            if (!std::isfinite(miss)) return RDEBUG_REFUSE(1, kCreate, "lattice displacements not finite");
            if (miss <= tolerance) break;
        }
        // Written before the test, so the caller learns the miss even when the fit is refused for
        // it.
        if (largest_miss) *largest_miss = miss;
        if (miss > tolerance)
            return RDEBUG_REFUSE(1, kCreate, "points missed by %g, above the tolerance %g", miss, tolerance);
    }
    // Counts the whole lattice, zero displacements included, and caps the 64-bit product at what
    // an int holds.
    if (lattice_size)
        *lattice_size = static_cast<int>(
            std::min<std::int64_t>(static_cast<std::int64_t>(d->counts[0]) * d->counts[1] * d->counts[2], INT32_MAX));
    *definition = d.release();
    return 0;
}

// The move is complete before out is written, so out may be the same array as point.
int FFD_apply_volume_deformation_to_point(const double point[3], const double*, const EVM_trivariate_def_s* definition,
                                          double out[3], double* displacement_size) {
    if (!point || !out || !definition)
        return RDEBUG_REFUSE(1, "FFD_apply_volume_deformation_to_point", "no point, output or definition");
    // Refused rather than extrapolated, as the basis is defined only between the end knots.
    if (!Inside(*definition, point))
        return RDEBUG_REFUSE(1, "FFD_apply_volume_deformation_to_point", "point (%g, %g, %g) outside the box", point[0],
                             point[1], point[2]);
    const std::array<double, 3> move = Apply(*definition, BasisRow(*definition, point));
    if (displacement_size) *displacement_size = std::sqrt(move[0] * move[0] + move[1] * move[1] + move[2] * move[2]);
    for (int c = 0; c < 3; ++c) out[c] = point[c] + move[c];
    return 0;
}

// Takes the address of the pointer to null it, so a second call does nothing.
void EVM_free_trivariate_def(EVM_trivariate_def_s** definition) {
    if (!definition) return;
    delete *definition;
    *definition = nullptr;
}
