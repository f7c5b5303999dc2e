// The geometric operations of pole editing: moves of pole lists, the falloff
// of a drag, pole index arithmetic, polyline directions and normals at poles.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "splines/ModlUtils_BasicPositionEvaluator.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

using Orvo::ModlUtils::BasicPositionEvaluator;
using Orvo::ModlUtils::BasicPositionEvaluatorFactory;

namespace {

struct Evaluator {
    BasicPositionEvaluator* e = BasicPositionEvaluatorFactory::Create();
    ~Evaluator() { OM_delete_object(e); }
};

std::vector<double> Take(double* list, int n) {
    std::vector<double> v(list, list + 3 * n);
    SM_free(list);
    return v;
}

void ExpectNear(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << i;
}

const std::vector<double> kPoles = {1, 0, 0, 2, 3, 4, 0, 0, 5};

}  // namespace

TEST(BasicPositionEvaluator, MovesOfPoleLists) {
    Evaluator ev;
    double* out = nullptr;
    // Along a vector: the caller's direction is normalised in place.
    double direction[3] = {0, 0, 2};
    const double drag[3] = {1, 1, 3};
    ev.e->EvaluateTranslateAlongVector(direction, drag, 3, kPoles.data(), &out);
    EXPECT_EQ(direction[2], 1.0);
    ExpectNear(Take(out, 3), {1, 0, 3, 2, 3, 7, 0, 0, 8});
    // A weight counts by its magnitude: a negative one moves its pole backwards.
    const double weights[3] = {1.0, -0.5, 1e-11};
    ev.e->EvaluateTranslateAlongVectorWithFairing(direction, drag, 3, weights, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {1, 0, 3, 2, 3, 2.5, 0, 0, 5});
    const double from[3] = {1, 1, 1}, to[3] = {2, 3, 1};
    ev.e->EvaluateTranslateOnPlane(from, to, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {2, 2, 0, 3, 5, 4, 1, 2, 5});
    // A quarter turn about z through the origin; a pole on the axis stays.
    const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 3};
    ev.e->EvaluateRotateOn3D(origin, z, 90.0, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {0, 1, 0, -3, 2, 4, 0, 0, 5});
    // A quarter turn about y: (x, y, z) goes to (z, y, -x).
    const double y[3] = {0, 2, 0};
    ev.e->EvaluateRotateOn3D(origin, y, 90.0, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {0, 0, -1, 4, 3, -2, 5, 0, 0});
    const double centre[3] = {1, 1, 1}, factors[3] = {2, 1, 0};
    ev.e->EvaluateScaleNonuniform(centre, factors, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {1, 0, 1, 3, 3, 1, -1, 0, 1});
    ev.e->EvaluateScale3D(centre, 2.0, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {1, -1, -1, 3, 5, 7, -1, -1, 9});
    // In the plane z = 0: the in-plane offset scales, the height stays.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ev.e->EvaluateScale2D(origin, identity, centre, 2.0, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {1, -1, 0, 3, 5, 4, -1, -1, 5});
    // Along x: only the x offset scales.
    const double x[3] = {5, 0, 0};
    ev.e->EvaluateScale1D(x, centre, 2.0, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {1, 0, 0, 3, 3, 4, -1, 0, 5});
    ev.e->EvaluateScale1D(y, centre, 2.0, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {1, -1, 0, 2, 5, 4, 0, -1, 5});
    ev.e->ProjectPolesToPlane(origin, identity, 3, kPoles.data(), &out);
    ExpectNear(Take(out, 3), {1, 0, 0, 2, 3, 0, 0, 0, 0});
    double constraint[3] = {3, 4, 0}, moved[3];
    ev.e->EvaluateTranslateAlongConstraint(constraint, 10.0, origin, moved);
    ExpectNear({moved[0], moved[1], moved[2]}, {6, 8, 0});
    EXPECT_DOUBLE_EQ(constraint[0], 0.6);
}

TEST(BasicPositionEvaluator, Falloff) {
    Evaluator ev;
    struct Case {
        int kind;
        double p, r, d, scale;
    } cases[] = {
        {0, 0, 10, 0, 1.0},     {1, 2, 10, 0, 1.0},    {0, 0, 10, 10, 0.0}, {1, 2, 10, 10, 0.0},
        {1, 2, 10, 5, 1.0 / 3}, {0, 0, 10, 2.5, 0.75}, {0, 0, 10, 15, 0.0},  // beyond the radius: no move, not one against the drag
        {1, 0, 10, 5, 0.5},  // an exponential of power 0: the linear form
        {1, 2, 0, 5, 1.0},   // a radius of no size
        {0, 0, -10, 5, 1.5},   // a radius counts by its size
        {0, 0, 10, -2.5, 0.75},  // so does a distance
        {0, 2, 10, 5, 0.5},      // kind 0 is linear whatever the power
        {1, -2, 10, 5, 2.0 / 3},  // a negative power is exponential: (2^-1 - 1) / (2^-2 - 1)
    };
    for (const Case& t : cases)
        EXPECT_DOUBLE_EQ(ev.e->ComputeFalloffScale(t.kind, t.p, t.r, t.d), t.scale)
            << t.kind << " " << t.p << " " << t.r << " " << t.d;

    double direction[3] = {0, 2, 0}, out[3];
    const double origin[3] = {1, 1, 1}, against[3] = {0, -4, 0}, none[3] = {0, 0, 0};
    ev.e->EvaluateFalloff(0.0, 10.0, 5.0, direction, against, origin, out);
    EXPECT_EQ(direction[1], 1.0);
    ExpectNear({out[0], out[1], out[2]}, {1, -1, 1});  // backwards by |drag| times 0.5
    // With the drag: forwards by |drag| times the scale; a power of either sign is
    // exponential, 1/3 at half the radius for the power 2, 2/3 for -2.
    const double along[3] = {0, 6, 0};
    for (const auto& [power, moved] : {std::pair{2.0, 2.0}, std::pair{-2.0, 4.0}}) {
        ev.e->EvaluateFalloff(power, 10.0, 5.0, direction, along, origin, out);
        ExpectNear({out[0], out[1], out[2]}, {1, 1 + moved, 1});
    }
    ev.e->EvaluateFalloff(0.0, 10.0, 5.0, direction, none, origin, out);
    ExpectNear({out[0], out[1], out[2]}, {0, 0, 0});  // a zero drag answers (0, 0, 0)

    const double pts[6] = {1, 1, 1, 4, 5, 1};
    double largest = -1, distances[2];
    ev.e->GetFalloffData(origin, 2, nullptr, pts, &largest, distances);
    EXPECT_DOUBLE_EQ(distances[1], 5.0);
    EXPECT_DOUBLE_EQ(largest, 5.0);
}

TEST(BasicPositionEvaluator, PoleIndicesOfAGrid) {
    Evaluator ev;
    int i = -1, j = -1;
    ev.e->EvaluateIJIndx(3, 4, 9, &i, &j);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 1);
    // Checked at every checking level; no endless split for an empty row.
    EXPECT_NE(testsupport::TextOf([&] { ev.e->EvaluateIJIndx(3, 4, 13, &i, &j); })
                  .find("indx = 13, i = 3, j = 1, indx out of range (3, 4)"),
              std::string::npos);
    for (const auto& [n_u, n_v, index] : {std::tuple{3, 4, 12}, std::tuple{3, 4, -1}, std::tuple{3, 0, 2}}) {
        const int nu = n_u, nv = n_v, at = index;
        EXPECT_EQ(testsupport::CodeOf([&] { ev.e->EvaluateIJIndx(nu, nv, at, &i, &j); }),
                  Orvo::Error::kInternalErrorCode);
    }
    int count = 0, *indices = nullptr;
    const int size[2] = {3, 4};
    ev.e->AskPoleIndexByUV(size, 1, 2, 0, &count, &indices);
    EXPECT_EQ(std::vector<int>(indices, indices + count), (std::vector<int>{2, 6, 10}));
    SM_free(indices);
    ev.e->AskPoleIndexByUV(size, 1, 2, 1, &count, &indices);
    EXPECT_EQ(std::vector<int>(indices, indices + count), (std::vector<int>{4, 5, 6, 7}));
    SM_free(indices);
    ev.e->AskPoleIndexByUV(size, 1, 2, 5, &count, &indices);
    EXPECT_EQ(count, 0);

    testsupport::Surface patch(testsupport::RationalPatch({0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
    const int pole[2] = {1, 2};
    double uv[2];
    ev.e->GetParmFromIndx(patch.get(), pole, uv);
    EXPECT_DOUBLE_EQ(uv[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(uv[1], (0.5 + 2.0) / 2);
    // A 6 x 4 grid of poles: each index is checked against its own direction.
    for (const auto& [a, b] : {std::pair{6, 0}, std::pair{-1, 0}, std::pair{0, 4}, std::pair{0, -1}}) {
        const int outside[2] = {a, b};
        EXPECT_EQ(testsupport::CodeOf([&] { ev.e->GetParmFromIndx(patch.get(), outside, uv); }),
                  Orvo::Error::kInternalErrorCode)
            << a << " " << b;
    }
    const int last[2] = {5, 3};
    ev.e->GetParmFromIndx(patch.get(), last, uv);
    EXPECT_DOUBLE_EQ(uv[0], 3.0);
    EXPECT_DOUBLE_EQ(uv[1], 2.0);
    int m = 0;
    ev.e->BsurfGetMultiplicity(patch.get(), 2, &m);
    EXPECT_EQ(m, 1);
    ev.e->BsurfGetMultiplicity(patch.get(), 7, &m);
    EXPECT_EQ(m, 1);
}

TEST(BasicPositionEvaluator, PolylineDirections) {
    Evaluator ev;
    // A 3 x 2 grid: pole (i, j) at (i, 2 j, 0).
    std::vector<double> grid;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) grid.insert(grid.end(), {double(i), 2.0 * j, 0});
    const int size[2] = {3, 2};
    double out[3];
    // Kind 0 at row 0, not periodic: from pole (1, j) to pole (0, j).
    ev.e->EvaluatePolylineDirectionForBsrf(grid.data(), size, 1, 0, out, false, false);
    ExpectNear({out[0], out[1], out[2]}, {-1, 0, 0});
    // Periodic in u: row 0 looks to row 2.
    ev.e->EvaluatePolylineDirectionForBsrf(grid.data(), size, 1, 0, out, true, false);
    ExpectNear({out[0], out[1], out[2]}, {1, 0, 0});
    ev.e->EvaluatePolylineDirectionForBsrf(grid.data(), size, 2, 3, out, false, false);
    ExpectNear({out[0], out[1], out[2]}, {0, 1, 0});
    // Any kind but 0 to 3 looks to pole 0: from pole (2, 1) to pole (0, 0).
    ev.e->EvaluatePolylineDirectionForBsrf(grid.data(), size, 5, 7, out, false, false);
    ExpectNear({out[0], out[1], out[2]}, {-std::sqrt(0.5), -std::sqrt(0.5), 0});
    // A column of one pole has no neighbour: zero.
    const int single[2] = {3, 1};
    std::vector<double> column = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    ev.e->EvaluatePolylineDirectionForBsrf(column.data(), single, 1, 2, out, false, false);
    ExpectNear({out[0], out[1], out[2]}, {0, 0, 0});
    // A curve's last pole, not periodic: from the inner neighbour to it.
    ev.e->EvaluatePolylineDirectionForBcrv(column.data(), 3, 2, 1, out, false);
    ExpectNear({out[0], out[1], out[2]}, {1, 0, 0});
    // A curve of two poles: each looks to the other; one of a single pole has no
    // direction; any kind but 0 to 3 looks to pole 0.
    ev.e->EvaluatePolylineDirectionForBcrv(column.data(), 2, 0, 1, out, false);
    ExpectNear({out[0], out[1], out[2]}, {1, 0, 0});
    out[0] = out[1] = out[2] = 7.0;
    ev.e->EvaluatePolylineDirectionForBcrv(column.data(), 1, 0, 1, out, false);
    ExpectNear({out[0], out[1], out[2]}, {0, 0, 0});
    const std::vector<double> bent = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    for (int kind : {5, -1}) {
        ev.e->EvaluatePolylineDirectionForBcrv(bent.data(), 3, 2, kind, out, false);
        ExpectNear({out[0], out[1], out[2]}, {-std::sqrt(0.5), -std::sqrt(0.5), 0});
    }
    // The ends of a curve: from the inner neighbour when open, to the pole across
    // the seam when periodic.
    struct End {
        int index, kind;
        bool periodic;
        std::array<double, 3> direction;
    };
    const double h = std::sqrt(0.5);
    for (const End& e : {End{0, 0, false, {-1, 0, 0}}, End{2, 3, false, {0, 1, 0}}, End{0, 2, true, {h, h, 0}},
                         End{2, 1, true, {-h, -h, 0}}}) {
        ev.e->EvaluatePolylineDirectionForBcrv(bent.data(), 3, e.index, e.kind, out, e.periodic);
        ExpectNear({out[0], out[1], out[2]}, {e.direction[0], e.direction[1], e.direction[2]});
    }
    // A pole outside the curve has no direction.
    for (int index : {-1, 3}) {
        out[0] = out[1] = out[2] = 7.0;
        ev.e->EvaluatePolylineDirectionForBcrv(bent.data(), 3, index, 1, out, false);
        ExpectNear({out[0], out[1], out[2]}, {0, 0, 0});
    }

    // A 4 x 3 grid of uneven poles, not periodic: at a first or last row or
    // column the direction runs from the inner neighbour (row 1 or n_u - 2,
    // column 1 or n_v - 2) to the pole; inside, from the pole to the neighbour.
    const int size43[2] = {4, 3};
    auto at = [](int i, int j) { return std::array<double, 3>{i + 0.1 * j * j, 2.0 * j + 0.3 * i * i, 0.2 * i * j}; };
    std::vector<double> uneven;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            const auto p = at(i, j);
            uneven.insert(uneven.end(), p.begin(), p.end());
        }
    struct Leg {
        int i, j, kind;
        int fromI, fromJ, toI, toJ;
    };
    const Leg legs[] = {
        {0, 1, 0, 1, 1, 0, 1}, {3, 1, 1, 2, 1, 3, 1}, {2, 0, 2, 2, 1, 2, 0},
        {2, 2, 3, 2, 1, 2, 2}, {1, 1, 0, 1, 1, 0, 1}, {1, 1, 3, 1, 1, 1, 2},
    };
    for (const Leg& l : legs) {
        ev.e->EvaluatePolylineDirectionForBsrf(uneven.data(), size43, 3 * l.i + l.j, l.kind, out, false, false);
        const auto a = at(l.fromI, l.fromJ), b = at(l.toI, l.toJ);
        const double leg[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double len = Orvo::Math::Norm(leg);
        ExpectNear({out[0], out[1], out[2]}, {leg[0] / len, leg[1] / len, leg[2] / len});
    }
}

TEST(BasicPositionEvaluator, NormalsAtCurvePoles) {
    Evaluator ev;
    // A straight cubic: a unit vector perpendicular to the line.
    testsupport::Curve line(
        testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}));
    CALC_CURVE_struct_s* curve = ev09p1(line.release());  // the handle takes the record
    double n[3];
    ev.e->EvaluateNormalDirectionForBcrv(curve, 1, n);
    EXPECT_NEAR(n[0] + n[1], 0.0, 1e-12);
    EXPECT_NEAR(Orvo::Math::Norm(n), 1.0, 1e-12);
    evcrvf(curve);
    // A bent planar curve: the principal normal, in the plane, towards the bend.
    testsupport::Curve bent(testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}));
    curve = ev09p1(bent.release());
    ev.e->EvaluateNormalDirectionForBcrv(curve, 1, n);
    ExpectNear({n[0], n[1], n[2]}, {0, -1, 0});
    // A pole outside the curve: the cleared result, no normal.
    for (int index : {-1, 3}) {
        n[0] = n[1] = n[2] = 7.0;
        ev.e->EvaluateNormalDirectionForBcrv(curve, index, n);
        ExpectNear({n[0], n[1], n[2]}, {0, 0, 0});
    }
    evcrvf(curve);
    // No first derivative at the pole (all poles in one place): the result stays zero.
    testsupport::Curve still(testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}));
    curve = ev09p1(still.release());
    n[0] = n[1] = n[2] = 7.0;
    ev.e->EvaluateNormalDirectionForBcrv(curve, 1, n);
    ExpectNear({n[0], n[1], n[2]}, {0, 0, 0});
    evcrvf(curve);
    // A straight quadratic with uneven poles: a second derivative along the line
    // gives no binormal, and the result is a unit vector perpendicular to the line.
    testsupport::Curve uneven(testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {3, 3, 0}}));
    curve = ev09p1(uneven.release());
    ev.e->EvaluateNormalDirectionForBcrv(curve, 1, n);
    EXPECT_NEAR(n[0] + n[1], 0.0, 1e-12);
    EXPECT_NEAR(Orvo::Math::Norm(n), 1.0, 1e-12);
    evcrvf(curve);
    // A first derivative of size 2e-12, not above 1e-10: no tangent, the result stays zero.
    testsupport::Curve tiny(testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1e-12, 0, 0}, {2e-12, 0, 0}}));
    curve = ev09p1(tiny.release());
    n[0] = n[1] = n[2] = 7.0;
    ev.e->EvaluateNormalDirectionForBcrv(curve, 1, n);
    ExpectNear({n[0], n[1], n[2]}, {0, 0, 0});
    evcrvf(curve);
    // No curve: nothing happens, the output is not touched.
    n[0] = n[1] = n[2] = 7.0;
    ev.e->EvaluateNormalDirectionForBcrv(nullptr, 0, n);
    ExpectNear({n[0], n[1], n[2]}, {7, 7, 7});
}

TEST(BasicPositionEvaluator, RefitsReproduceWhatTheirSpaceHolds) {
    // A cubic Bezier piece refitted as a cubic of 4 segments, and a bicubic
    // patch as bicubic of 2 x 3 segments: both lie in the refit's space, so the
    // least-squares fits give them back.
    Evaluator ev;
    testsupport::Curve piece(
        testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 2, 2, 2, 2}, {{0, 0, 0}, {1, 2, 0}, {3, -1, 1}, {4, 1, 0}}));
    CALC_CURVE_struct_s* handle = ev09p1(BCEV_copy_bcurve_data(piece.get()));
    int status = -1;
    testsupport::Curve refitted(ev.e->ChangePatchToCurve(handle, 3, 4, &status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(refitted->order, 4);
    EXPECT_EQ(refitted->pole_count, 7);
    double range[2];
    BCEV_ask_range(refitted.get(), range);
    EXPECT_EQ(range[1], 2.0);
    for (int s = 0; s <= 20; ++s) {
        double a[3], b[3];
        BCEV_evaluate(piece.get(), 0.1 * s, 0, a);
        BCEV_evaluate(refitted.get(), 0.1 * s, 0, b);
        EXPECT_LT(Orvo::Math::Distance(a, b), 1e-10) << s;
    }
    EXPECT_EQ(ev.e->ChangePatchToCurve(handle, 0, 4, &status), nullptr);
    EXPECT_NE(status, 0);
    evcrvf(handle);

    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) pts.push_back({double(i), double(j), 0.3 * ((i * j) % 3) - 0.1 * i, 1});
    testsupport::Surface patch(testsupport::MakeSurface(4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, pts));
    const int degrees[2] = {3, 3}, segments[2] = {2, 3};
    testsupport::Surface surface(ev.e->ChangePatchToSurface(patch.get(), degrees, segments, &status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(surface->num_poles_u, 5);
    EXPECT_EQ(surface->num_poles_v, 6);
    double most = 0.0;
    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
            const double uv[2] = {0.1 * a, 0.1 * b};
            SRF_VALUE p{}, q{};
            ev4300(patch.get(), 0, uv, &p);
            ev4300(surface.get(), 0, uv, &q);
            most = std::max(most, Orvo::Math::Distance(p.position, q.position));
        }
    EXPECT_LT(most, 1e-10);
    const int none[2] = {0, 3};
    EXPECT_EQ(ev.e->ChangePatchToSurface(patch.get(), none, segments, &status), nullptr);
    EXPECT_NE(status, 0);
}

TEST(BasicPositionEvaluator, NormalsAtSurfacePoles) {
    // The normal at a pole is the surface's unit normal at the pole's Greville
    // point (OpenCASCADE's here), reversed when the face runs against its
    // surface. The kernel turns every planar face of a block outward along its
    // surface, so the block's faces all run with it (checked from the block's
    // centre). The cone of a loft between two circles whose axes point down
    // runs against its surface: the surface's normal points into the solid.
    PXSFAC_set_part_to_kernel(0.001);
    const int block = testsupport::SolidBlockMm(10.0);
    ASSERT_NE(block, 0);
    const TK_AXIS2_sf_s low{{{0, 0, 0}}, {{0, 0, -1}}, {{1, 0, 0}}}, high{{{0, 0, 0.01}}, {{0, 0, -1}}, {{1, 0, 0}}};
    int profiles[2] = {testsupport::Circle(low, 0.01), testsupport::Circle(high, 0.007)};
    int frustum = 0;
    ASSERT_EQ(TK_BODY_make_lofted(2, profiles, &frustum), TK_ERROR_no_errors);
    TK_ENTITY_delete(2, profiles);
    struct Face {
        tag_t tag;
        double centre[3];  // a point inside the solid the face bounds
        int reversed;
    };
    std::vector<Face> faces;
    tag_t next = 7000;
    for (int face : testsupport::FacesOf(block)) {
        PX_set_ptag_of_zw_eid(next, face);
        faces.push_back({next++, {5.0, 5.0, 5.0}, 0});
    }
    ASSERT_EQ(faces.size(), 6u);
    for (int face : testsupport::FacesOf(frustum)) {
        int surf = 0;
        TK_LOGICAL_t against = 0;
        TK_CLASS_t kind = 0;
        ASSERT_EQ(TK_FACE_ask_oriented_surf(face, &surf, &against), TK_ERROR_no_errors);
        ASSERT_EQ(TK_ENTITY_ask_class(surf, &kind), TK_ERROR_no_errors);
        if (kind != TK_CLASS_cone) continue;
        ASSERT_TRUE(against);
        PX_set_ptag_of_zw_eid(next, face);
        faces.push_back({next++, {0.0, 0.0, 5.0}, 1});
    }
    ASSERT_EQ(faces.size(), 7u);

    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) pts.push_back({double(i), j + 0.2 * i, std::sin(0.8 * i) * std::cos(0.6 * j), 1.0});
    const std::vector<double> ku = {0, 0, 0, 0, 0.4, 2, 2, 2, 2}, kv = {0, 0, 0, 0.6, 1, 1, 1};
    testsupport::Surface surface(testsupport::MakeSurface(4, 3, ku, kv, pts));
    ASSERT_TRUE(surface);
    Handle(Geom_BSplineSurface) reference = testsupport::ToOcc(surface.get());
    const int size[2] = {5, 4};

    Evaluator ev;
    for (const Face& face : faces) {
        SCOPED_TRACE(face.tag);
        double mid[3], along[3];
        int flag = -1;
        ASSERT_EQ(PX_ask_face_normal_at_midpoint(face.tag, mid, along, &flag), 0);
        ASSERT_EQ(flag, face.reversed);
        // The surface's normal leaves the solid exactly when the face runs with it.
        const double out[3] = {mid[0] - face.centre[0], mid[1] - face.centre[1], mid[2] - face.centre[2]};
        EXPECT_EQ(Orvo::Math::Dot(along, out) > 0.0, face.reversed == 0);
        const double sign = face.reversed ? -1.0 : 1.0;
        for (int index : {0, 7, 13, 19}) {
            SCOPED_TRACE(index);
            const int i = index / size[1], j = index % size[1];
            const double u = (ku[i + 1] + ku[i + 2] + ku[i + 3]) / 3.0, v = (kv[j + 1] + kv[j + 2]) / 2.0;
            gp_Pnt p;
            gp_Vec du, dv;
            reference->D1(u, v, p, du, dv);
            const gp_Dir normal(du.Crossed(dv));
            double n[3];
            ev.e->EvaluateNormalDirectionForBsrf(face.tag, surface.get(), size, index, n);
            ExpectNear({n[0], n[1], n[2]}, {sign * normal.X(), sign * normal.Y(), sign * normal.Z()});
        }
    }

    // No face or no record: the output is not touched.
    double n[3] = {7, 7, 7};
    ev.e->EvaluateNormalDirectionForBsrf(NULL_TAG, surface.get(), size, 0, n);
    ev.e->EvaluateNormalDirectionForBsrf(faces[0].tag, nullptr, size, 0, n);
    ExpectNear({n[0], n[1], n[2]}, {7, 7, 7});

    const int bodies[2] = {block, frustum};
    TK_ENTITY_delete(2, bodies);
    for (const Face& face : faces) PX_forget_zw_eid(face.tag);
}

// Evaluation of records through the evaluator, the degree changes (the raised
// record is the same curve or surface) and the knot multiplicities.
TEST(BasicPositionEvaluator, RecordQueriesAndDegreeChanges) {
    Evaluator ev;
    testsupport::Surface patch(testsupport::RationalPatch({0, 0, 0, 0, 1, 1, 3, 3, 3, 3}));
    const double uv[2] = {1.7, 0.8};
    SRF_VALUE reference{};
    ASSERT_EQ(ev4300(patch.get(), SRF_REQ_ALL, uv, &reference), 0);
    // Mode 0 the position, mode 1 the two first derivatives, other modes nothing;
    // the normal whenever it is asked for.
    struct Case {
        int mode;
        std::vector<double> values;
    };
    const Case cases[] = {
        {0, {reference.position[0], reference.position[1], reference.position[2], -9, -9, -9}},
        {1, {reference.su[0], reference.su[1], reference.su[2], reference.sv[0], reference.sv[1], reference.sv[2]}},
        {5, {-9, -9, -9, -9, -9, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<double> values(6, -9.0), normal(3, -9.0);
        ev.e->BSGetPointAtParam(patch.get(), c.mode, uv, values.data(), normal.data());
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(values[k], c.values[k], 1e-12) << k;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(normal[k], reference.normal[k], 1e-12) << k;
    }
    // Without a normal array only the values are written.
    double position[3] = {-9, -9, -9};
    ev.e->BSGetPointAtParam(patch.get(), 0, uv, position, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(position[k], reference.position[k], 1e-12) << k;
    // The largest multiplicity of a knot inside each direction's range, seen
    // apart: a triple interior u knot (cubic, 7 poles) against a double v knot
    // (quadratic, 5 poles); the clamped end knots do not count.
    std::vector<testsupport::P4> grid;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 7; ++i) grid.push_back({double(i), double(j), 0.1 * i * j, 1.0});
    testsupport::Surface triple(
        testsupport::MakeSurface(4, 3, {0, 0, 0, 0, 1, 1, 1, 3, 3, 3, 3}, {0, 0, 0, 0.5, 0.5, 2, 2, 2}, grid));
    ASSERT_NE(triple.get(), nullptr);
    int m = 0;
    ev.e->BsurfGetMultiplicity(triple.get(), 1, &m);
    EXPECT_EQ(m, 3);
    ev.e->BsurfGetMultiplicity(triple.get(), 2, &m);
    EXPECT_EQ(m, 2);
    ev.e->BsurfGetMultiplicity(patch.get(), 1, &m);
    EXPECT_EQ(m, 2);
    ev.e->BsurfGetMultiplicity(patch.get(), 2, &m);
    EXPECT_EQ(m, 1);
    ev.e->BsurfGetMultiplicity(triple.get(), 0, &m);
    EXPECT_EQ(m, 1);

    // A cubic with a double knot at 0.5.
    testsupport::Curve cubic(testsupport::MakePolynomialCurve(
        4, {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}, {{0, 0, 0}, {1, 2, 0}, {2, 1, 1}, {3, -1, 0}, {4, 0, 2}, {5, 1, 0}}));
    ev.e->BcrvGetMultiplicity(cubic.get(), &m);
    EXPECT_EQ(m, 2);
    CALC_CURVE_struct_s* handle = ev09p1(BCEV_copy_bcurve_data(cubic.get()));
    double got[6], want[6];
    ev.e->BCGetPointAtParam(handle, 1, 0.3, got);
    ASSERT_EQ(ev0900(cubic.get(), 1, 0.3, want), 0);
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(got[k], want[k]) << k;
    evcrvf(handle);

    int status = -1;
    testsupport::Curve quintic(ev.e->ChangeDegreeToCurve(cubic.get(), 5, &status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(quintic->order, 6);
    testsupport::Surface raised(ev.e->ChangeDegreeToSurface(patch.get(), std::array<int, 2>{4, 3}.data(), &status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(raised->order_u, 5);
    EXPECT_EQ(raised->order_v, 4);
    for (double t : {0.1, 0.5, 0.77}) {
        double a[3], b[3];
        ev0900(cubic.get(), 0, t, a);
        ev0900(quintic.get(), 0, t, b);
        EXPECT_LT(Orvo::Math::Distance(a, b), 1e-12) << t;
        const double at[2] = {3 * t, 2 * t};
        SRF_VALUE p{}, q{};
        ev4300(patch.get(), 0, at, &p);
        ev4300(raised.get(), 0, at, &q);
        EXPECT_LT(Orvo::Math::Distance(p.position, q.position), 1e-12) << t;
    }
    // A lower degree is no raise: no record, a status.
    EXPECT_EQ(ev.e->ChangeDegreeToCurve(cubic.get(), 2, &status), nullptr);
    EXPECT_NE(status, 0);
    EXPECT_EQ(ev.e->ChangeDegreeToSurface(patch.get(), std::array<int, 2>{1, 2}.data(), &status), nullptr);
    EXPECT_NE(status, 0);
}

// At an inflection of a planar curve (no second derivative) the normal at a pole
// lies in the curve's plane, across the tangent.
TEST(BasicPositionEvaluator, NormalAtAnInflectionLiesInThePlane) {
    Evaluator ev;
    // Point-symmetric about its middle pole, whose Greville abscissa is 0.5, in
    // the plane z = 0 and in the slanted plane z = y.
    for (const double slope : {0.0, 1.0}) {
        SCOPED_TRACE(slope);
        std::vector<Orvo::Math::Point3> poles;
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}, {3.0, -1.0}, {4.0, 0.0}})
            poles.push_back({x, y, slope * y});
        testsupport::Curve s(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, poles));
        double d[9];
        ASSERT_EQ(ev0900(s.get(), 2, 0.5, d), 0);
        ASSERT_LT(Orvo::Math::Norm(d + 6), 1e-10);
        CALC_CURVE_struct_s* curve = ev09p1(s.release());
        double n[3];
        ev.e->EvaluateNormalDirectionForBcrv(curve, 2, n);
        evcrvf(curve);
        const double planeNormal[3] = {0.0, -slope, 1.0};
        EXPECT_NEAR(Orvo::Math::Dot(n, planeNormal), 0.0, 1e-12);
        EXPECT_NEAR(Orvo::Math::Dot(n, d + 3), 0.0, 1e-9);
        EXPECT_NEAR(Orvo::Math::Norm(n), 1.0, 1e-12);
    }
}
