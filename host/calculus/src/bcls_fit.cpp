// The constrained least-squares fit of spline definition data, and B-curve
// entities of evaluator curves.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bcdf_fits.h"
#include "calculus/constrained_fit.h"
#include "calculus/interpolation.h"
#include "calculus/records.h"
#include "numera/bcdf.h"
#include "numera/bspline_basis.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// Slope kind that gives a direction alone.
constexpr int kDirectionSlope = 2;
// Constraint kind of a point the fit passes through exactly.
constexpr int kInterpolated = 1;
// A slight bending energy keeps poles that no data point reaches determined
// (many segments over few points); at this weight it moves the fit far less
// than any tolerance a fit is asked for.
constexpr double kBendingWeight = 1e-12;

// Knots of a periodic curve of `segments` spans, breakpoints at the data
// parameters spread as the clamped least-squares knots spread them.
std::vector<double> PeriodicKnots(const double* t, int n, int p, int segments) {
    std::vector<double> b(segments + 1);
    // Breakpoint j sits at fractional index j * span of the data. With 9 points and 4 segments
    // span is 2.25, so b[1] = 0.75 t[1] + 0.25 t[2]. The clamps keep i - 1 inside the array when
    // segments outnumber points and i can be 0.
    const double span = static_cast<double>(n) / segments;
    b.front() = t[0];
    b.back() = t[n - 1];
    for (int j = 1; j < segments; ++j) {
        const int i = static_cast<int>(j * span);
        const double a = j * span - i;
        b[j] = (1.0 - a) * t[std::clamp(i - 1, 0, n - 1)] + a * t[std::clamp(i, 0, n - 1)];
    }
    const double period = t[n - 1] - t[0];
    std::vector<double> U(segments + 2 * p + 1);
    for (int m = 0; m <= segments; ++m) U[p + m] = b[m];
    // The p knots beyond each end are the breakpoints of the opposite end moved by one period.
    // Cubic with breakpoints 0, 1, 2, 3, 4 gives -3 to 7 in unit steps. Reading b[segments - m]
    // needs segments >= p, which the caller ensures.
    for (int m = 1; m <= p; ++m) {
        U[p - m] = b[segments - m] - period;
        U[p + segments + m] = b[m] + period;
    }
    return U;
}

// Basis rows of derivative `d` (0, 1 or 2) at u, one value per pole.
std::vector<double> BasisRow(const std::vector<double>& U, int poles, int p, double u, int d) {
    std::vector<double> row(poles, 0.0);
    const int span = Orvo::Math::FindSpan(poles - 1, p, u, U.data());
    std::vector<double> ders(static_cast<std::size_t>(d + 1) * (p + 1));
    Orvo::Math::DersBasisFuns(span, u, p, d, U.data(), ders.data());
    // Only p + 1 basis functions are non-zero on a span, so the rest of the row stays 0: a cubic
    // in span 5 fills columns 2 to 5. ders holds one row of p + 1 values per derivative order, and
    // the last one is taken.
    for (int j = 0; j <= p; ++j) row[span - p + j] = ders[d * (p + 1) + j];
    return row;
}

}  // namespace

// Gathers every condition on the curve as linear equations in its poles, hands them with the data
// points to the constrained fit, then measures the fitted curve against the points. Returns null
// on refusal; otherwise the error record describes the returned curve.
CALC_CURVE_struct_s* BCLS_create_ev2(BCDF_s* data, int option, BCLS_error_s* error) {
    // Reset ahead of the refusals, so a refused call leaves no stale figures; a worst index of -1
    // means that no point has been measured.
    if (error) *error = BCLS_error_s{0.0, 0.0, -1, 0.0};
    if (option != 0 || !error) return RDEBUG_REFUSE(nullptr, __func__, "option %d or no error record", option);
    if (!data || !BCDF_is_least_squares(data)) return RDEBUG_REFUSE(nullptr, __func__, "data not least squares");
    if (const int check = BCDF_check_defining_data(data))
        return RDEBUG_REFUSE(nullptr, __func__, "definition data refused (check %d)", check);
    const int n = BCDF_return_num_of_points(data);
    const bool periodic = BCDF_return_periodicity(data) == 1;
    // The last point of periodic data closes the curve one period after the first. Leaving it out
    // keeps the seam point from counting twice in the fit and in the error figures.
    const int distinct = periodic ? n - 1 : n;
    const int order = BCDF_return_order(data), p = order - 1;
    const double* t = BCDF_return_param_array(data);
    const double* xyz = BCDF_return_df_point_array(data);

    std::vector<double> U;
    int poles = 0;
    if (periodic) {
        // At least `order` spans keep the first p and last p poles disjoint, which both the
        // wrapped knots and the seam equations below rely on.
        const int segments = std::max(BCDF_return_num_segments(data), order);
        U = PeriodicKnots(t, n, p, segments);
        poles = segments + p;
    } else {
        int count = 0;
        const double* knots = BCDF_return_knot_sequence(data, &count);
        // A clamped sequence without interior knots has exactly 2 * order entries, so at least one
        // interior knot is required here.
        if (!knots || count <= 2 * order) return RDEBUG_REFUSE(nullptr, __func__, "no knot sequence");
        U.assign(knots, knots + count);
        poles = count - order;
    }

    // Constraint rows with one right-hand side per coordinate.
    std::vector<std::vector<double>> rows;
    std::vector<std::vector<double>> rhs(3);
    // All three coordinates share one matrix row and differ only in the right-hand side, so rows
    // and the three rhs columns must grow together.
    auto addRow = [&](std::vector<double> row, const double v[3]) {
        rows.push_back(std::move(row));
        for (int c = 0; c < 3; ++c) rhs[c].push_back(v[c]);
    };
    int count = 0;
    const int* kinds = BCDF_return_constraint_type_array(data, &count);
    for (int i = 0; i < std::min(count, distinct); ++i)
        if (kinds[i] == kInterpolated) addRow(BasisRow(U, poles, p, t[i], 0), xyz + 3 * i);
    // Derivatives at each conditioned point: the slope itself, or its direction
    // with the estimated slope's length.
    std::vector<Orvo::Math::Vector3> derivative(distinct);
    std::vector<bool> hasSlope(distinct, false);
    int slopeCount = 0;
    int* positions = BCDF_create_slope_pos_array(data, &slopeCount);
    const double* slopes = BCDF_return_slope_array(data, &slopeCount);
    const int* slopeKinds = BCDF_return_slope_type_array(data, &slopeCount);
    std::vector<int> slopeAt;
    for (int k = 0; k < slopeCount; ++k) {
        // Positions count from 1. In periodic data of 9 points, position 9 becomes j = 8 =
        // distinct and is folded onto point 0, the same place on the closed curve.
        int j = positions[k] - 1;
        if (j == distinct) j = 0;
        // The first slope at a point wins. A second one would repeat the same matrix row, possibly
        // with a contradicting right-hand side.
        if (j < 0 || j >= distinct || hasSlope[j]) continue;
        Orvo::Math::Vector3 v{slopes[3 * k], slopes[3 * k + 1], slopes[3 * k + 2]};
        if (slopeKinds && slopeKinds[k] == kDirectionSlope) {
            Orvo::Math::Vector3 estimate;
            BCDF_CALC_auto_slope(data, j, estimate.data());
            Orvo::Math::Vector3 unit;
            Orvo::Math::Unit(v.data(), Orvo::Numera::kZeroVectorTolerance, unit.data());
            // The given vector supplies only the direction; its own length is dropped in favour of
            // the estimate's.
            v = Orvo::Math::Norm(estimate) * unit;
        }
        derivative[j] = v;
        hasSlope[j] = true;
        slopeAt.push_back(j);
    }
    SM_free(positions);
    std::vector<Orvo::Math::Vector3> second;
    std::vector<int> secondAt;
    int curvatureCount = 0;
    positions = BCDF_create_crvatr_pos_array(data, &curvatureCount);
    const double* curvatures = BCDF_return_crvatr_array(data, &curvatureCount);
    for (int k = 0; k < curvatureCount; ++k) {
        int j = positions[k] - 1;
        if (j == distinct) j = 0;
        if (j < 0 || j >= distinct || std::find(secondAt.begin(), secondAt.end(), j) != secondAt.end()) continue;
        // Needs the slope loop to have run: a prescribed slope sets the speed here, and the
        // automatic estimate stands in where there is none. Such an estimate only scales the
        // curvature and adds no slope equation of its own.
        Orvo::Math::Vector3 d = derivative[j];
        if (!hasSlope[j]) BCDF_CALC_auto_slope(data, j, d.data());
        // C'' = K |C'|^2 when the parameter runs at constant speed along C'.
        const double speed2 = Orvo::Math::Dot(d, d);
        const Orvo::Math::Vector3 K{curvatures[3 * k], curvatures[3 * k + 1], curvatures[3 * k + 2]};
        // At speed 3, a curvature vector of length 0.5 asks for a second derivative of length 4.5.
        second.push_back(speed2 * K);
        secondAt.push_back(j);
    }
    SM_free(positions);
    for (int j : slopeAt) addRow(BasisRow(U, poles, p, t[j], 1), derivative[j].data());
    for (std::size_t k = 0; k < secondAt.size(); ++k)
        addRow(BasisRow(U, poles, p, t[secondAt[k]], std::min(2, p)), second[k].data());
    if (periodic) {
        const double zero[3] = {0.0, 0.0, 0.0};
        // Seam equations: each of the last p poles equals its counterpart among the first p. With
        // the wrapped knots this closes the curve smoothly. For a cubic of 7 poles, poles 4, 5, 6
        // equal poles 0, 1, 2.
        for (int i = 0; i < p; ++i) {
            std::vector<double> row(poles, 0.0);
            row[poles - p + i] = 1.0;
            row[i] = -1.0;
            addRow(std::move(row), zero);
        }
    }

    // The template curve: its space only.
    const int header[3] = {poles, order, periodic ? 1 : 0};
    auto* knots = static_cast<double*>(evallo(sizeof(double) * U.size(), "bcls"));
    auto* homogeneous = static_cast<double*>(evallo(sizeof(double) * 4 * poles, "bcls"));
    std::copy(U.begin(), U.end(), knots);
    for (int i = 0; i < poles; ++i) {
        homogeneous[4 * i] = homogeneous[4 * i + 1] = homogeneous[4 * i + 2] = 0.0;
        // Unit weights make the template polynomial, matching the constraint rows, which use plain
        // B-spline basis values without a rational denominator.
        homogeneous[4 * i + 3] = 1.0;
    }
    BCURVE_DATA* curve = ev091p(header, knots, homogeneous);
    if (!curve) return RDEBUG_REFUSE(nullptr, __func__, "no curve of %d poles, order %d", poles, order);

    // The data come point by point, while the fit takes one array per coordinate, hence the
    // transposition. The structures below hold bare pointers into these local vectors, which must
    // neither grow nor go away before the fit returns.
    std::vector<double> coords[3], params(t, t + distinct);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < distinct; ++i) coords[c].push_back(xyz[3 * i + c]);
    double* coordRows[3] = {coords[0].data(), coords[1].data(), coords[2].data()};
    double* paramRows[1] = {params.data()};
    std::vector<unsigned char> flags(distinct, 1);
    const DATA_POINT_INFO points{3, 1, coordRows, paramRows, flags.data(), distinct};
    // Pointers are taken only after the last addRow, since a further push_back could move the rhs
    // storage.
    std::vector<double*> matrix(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) matrix[r] = rows[r].data();
    double* rhsRows[3] = {rhs[0].data(), rhs[1].data(), rhs[2].data()};
    const LINEAR_SYSTEM_INFO system{static_cast<int>(rows.size()), poles, 3, matrix.data(), rhsRows};
    const double fairing[3] = {0.0, kBendingWeight, 0.0};
    // The fit works on the template record itself, which is evaluated afterwards. Open data
    // without any condition passes no linear system at all.
    const int status = BCRVFIT_constrained_fit_crv3(curve, &points, rows.empty() ? nullptr : &system, nullptr, 3,
                                                    fairing);
    if (status != 0) {
        ev0952(curve);
        return RDEBUG_REFUSE(nullptr, __func__, "constrained fit failed (%d)", status);
    }
    CALC_CURVE_struct_s* eval = ev09p1(curve);
    if (!eval) {
        ev0952(curve);
        return RDEBUG_REFUSE(nullptr, __func__, "no evaluator of the fit");
    }
    // Errors are distances at the points' own parameters, not to the nearest place on the curve.
    // Interpolated points count too and lower the averages: distances 0, 0, 3, 4 give mean 1.75,
    // rms 2.5, largest 4 and worst index 3.
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < distinct; ++i) {
        double c[3];
        evcrve(eval, 0, t[i], c);
        const double d = Orvo::Math::Distance(c, xyz + 3 * i);
        sum += d;
        sum2 += d * d;
        // The test for a negative index records the first point even at distance 0; on ties the
        // earliest point stays.
        if (d > error->largest || error->worst < 0) {
            error->largest = d;
            error->worst = i;
        }
    }
    error->mean = sum / distinct;
    error->rms = std::sqrt(sum2 / distinct);
    return eval;
}

// Turns the evaluator's curve into a B-curve record and passes it to the registered entity maker.
// Returns 0 on success and 1 on refusal, with *entity set to 0 in the latter case whenever the
// pointer is given.
int BC_generate_eid(CALC_CURVE_struct_s* curve, BCDF_s*, int option, unsigned int* entity) {
    if (entity) *entity = 0;
    const BCRVFIT_entity_maker_t maker = BCRVFIT_ask_entity_maker();
    if (!curve || !entity || option != 0 || !maker)
        return RDEBUG_REFUSE(1, __func__, "no curve, option %d or no entity maker", option);
    int status = 0;
    BCURVE_DATA* record = em0960(curve, 1, &status);
    if (!record) return RDEBUG_REFUSE(1, __func__, "no B-curve record of the curve (%d)", status);
    const int made = maker(record, entity);
    // Called before the maker's result is examined, so success and failure share this one release.
    ev0952(record);
    // A zero status alone is not enough: the maker must also have supplied a non-zero entity.
    if (made != 0 || *entity == 0) {
        *entity = 0;
        return RDEBUG_REFUSE(1, __func__, "entity maker failed (%d)", made);
    }
    return 0;
}
