// The stages of the newer spline on faces, each asked on its own: the record of
// the auxiliary spline (points with their tangents and curvatures brought into
// the faces' tangent planes, the distance test against the faces), the fitting
// points sampled on a curve and projected onto the faces, and the record and
// tolerance flag of a fit. Faces are measured through an OpenCASCADE twin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bcdf_fits.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "numera/bcdf.h"
#include "numera/vector.h"
#include "points/point_on_surface.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"
#include "testsupport/evaluator_memory.h"

#include "curve_on_faces_fixture.h"

using namespace curveonfacesfixture;
using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;

namespace {

// A definition on the collector with every condition given per point (null
// where a point has none), its caches made as an evaluation makes them.
CurveOnSurfaceParms* WithConditions(tag_t spline, std::vector<tag_t> points, std::vector<int> types,
                                    std::vector<tag_t> dirs, std::vector<tag_t> mags, std::vector<tag_t> curvatures) {
    CurveOnSurfaceParms* d = static_cast<CurveOnSurfaceParms*>(SO_ask_parms(spline));
    const std::vector<int> kinds(points.size(), 0);
    d->SetConstraints(static_cast<int>(points.size()), points.data(), dirs.data(), mags.data(), curvatures.data(),
                      types.data(), kinds.data());
    EXPECT_TRUE(d->UpdateCacheData());
    return d;
}

struct RecordDeleter {
    void operator()(BCDF_s* r) const { BCDF_free_structure(r); }
};
using BcdfRecord = std::unique_ptr<BCDF_s, RecordDeleter>;

// The entries of a record's condition positions (1-based) as 0-based indexes.
std::vector<int> Positions(int* positions, int count) {
    std::vector<int> out(positions, positions + count);
    for (int& p : out) --p;
    SM_free(positions);
    return out;
}

// A tangent with a magnitude is that multiple of its direction brought into
// the tangent plane (slope kind 1), one without is the unit direction (kind
// 2); a curvature loses its part along the tangent and is scaled so that its
// normal part is the surface's normal curvature along the tangent (kind 0).
// Every point is one the fit passes through. A closed definition takes no
// conditions, is periodic and has an entry for its closing point too.
TEST_F(CurveOnFaces, AuxiliaryRecordBringsTheConditionsIntoTheFaces) {
    MakeFaces();
    const tag_t collector = Collector(faces);
    const std::vector<tag_t> points = {PointAt(sheet.At(0.2, 0.3)), PointAt(sheet.At(0.45, 0.4)),
                                       PointAt(sheet.At(0.7, 0.6)), PointAt(sheet.At(0.85, 0.8))};
    const Vector3 tb = Tangent(0.45, 0.4, 1, 0.2), nb = Normal(0.45, 0.4);
    const Vector3 tc = Tangent(0.7, 0.6, 1, 1), nc = Normal(0.7, 0.6);
    auto tilted = [](const Vector3& t, const Vector3& n, double degrees) {
        return std::cos(degrees * kDegree) * t + std::sin(degrees * kDegree) * n;
    };
    const Vector3 given = 0.01 * tc + 0.02 * nc + 0.005 * Cross(nc, tc);
    const tag_t spline = Spline(points, {0, 0, 0, 0}, {}, collector);
    CurveOnSurfaceParms* d = WithConditions(spline, points, {0, 2, 3, 0},
                                            {0, Direction(tilted(tb, nb, 0.3)), Direction(tilted(tc, nc, 0.2)), 0},
                                            {0, Scalar(3.0), 0, 0}, {0, 0, Offset(given), 0});
    BcdfRecord record(d->CreateAuxiliaryBCDF());
    ASSERT_TRUE(record);
    EXPECT_EQ(BCDF_return_num_of_points(record.get()), 4);
    EXPECT_EQ(BCDF_return_periodicity(record.get()), 0);
    int count = 0;
    const int* entries = BCDF_return_constraint_type_array(record.get(), &count);
    EXPECT_EQ(std::vector<int>(entries, entries + count), std::vector<int>(4, 1));

    const double* slopes = BCDF_return_slope_array(record.get(), &count);
    ASSERT_EQ(count, 2);
    const int* slopeKinds = BCDF_return_slope_type_array(record.get(), &count);
    EXPECT_EQ(std::vector<int>(slopeKinds, slopeKinds + 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(Positions(BCDF_create_slope_pos_array(record.get(), &count), count), (std::vector<int>{1, 2}));
    const Vector3 sb{slopes[0], slopes[1], slopes[2]}, sc{slopes[3], slopes[4], slopes[5]};
    EXPECT_LT(Norm(sb - 3.0 * tb), 1e-9);
    EXPECT_LT(Norm(sc - tc), 1e-9);

    // The normal curvature along tc, from the twin's second derivatives:
    // II(w) / I(w) for w = Su + Sv.
    gp_Pnt p;
    gp_Vec su, sv, suu, svv, suv;
    twin->D2(0.7, 0.6, p, su, sv, suu, svv, suv);
    const gp_Vec w = su + sv, second = suu + 2 * suv + svv;
    const double kn = second.Dot(gp_Vec(nc.x, nc.y, nc.z)) / w.SquareMagnitude();
    const double* curvatures = BCDF_return_crvatr_array(record.get(), &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(BCDF_return_crvatr_type_array(record.get(), &count)[0], 0);
    EXPECT_EQ(Positions(BCDF_create_crvatr_pos_array(record.get(), &count), count), std::vector<int>{2});
    const Vector3 K{curvatures[0], curvatures[1], curvatures[2]};
    const Vector3 across = given - Dot(given, tc) * tc;
    EXPECT_NEAR(Dot(K, tc), 0.0, 1e-12);
    EXPECT_NEAR(Dot(K, nc), kn, 1e-9 * std::abs(kn));
    EXPECT_LT(Norm(Cross(K, across)), 1e-9 * Norm(K) * Norm(across));  // along the given vector's part

    // Closed: no conditions, periodic, n + 1 entries.
    Parms(spline)->SetPeriodicity(true);
    BcdfRecord closed(d->CreateAuxiliaryBCDF());
    ASSERT_TRUE(closed);
    EXPECT_EQ(BCDF_return_periodicity(closed.get()), 1);
    entries = BCDF_return_constraint_type_array(closed.get(), &count);
    EXPECT_EQ(std::vector<int>(entries, entries + count), std::vector<int>(5, 1));
    BCDF_return_slope_array(closed.get(), &count);
    EXPECT_EQ(count, 0);
    BCDF_return_crvatr_array(closed.get(), &count);
    EXPECT_EQ(count, 0);
}

// A point defined on one of the faces has its tangent held to that face at the
// point's own parameters, the fractions of the face's parameter box in each
// direction: on a sphere (longitude from 0, latitude from -90 degrees) a
// tangent along the parallel turned 3 degrees outwards passes an angle
// tolerance of 5 degrees and not one of 2.
TEST_F(CurveOnFaces, TangentAtAPointOnItsFaceIsTakenAtThePointsOwnParameters) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_sphere(0.02, &frame, &body), TK_ERROR_no_errors);
    PX_create_body_entities(part, body);
    const tag_t ball = pxlook(testsupport::FacesOf(body).front());
    auto on = [&](double u, double v) {
        return POINT_create_on_surface(part, SO_update_within_modeling, ball, Scalar(u), Scalar(v));
    };
    const std::vector<tag_t> points = {on(0.2, 0.5), on(0.25, 0.6), on(0.35, 0.7)};
    double xyz[3];
    ES_ask_coordinates_of_point(points[1], xyz);
    const Vector3 radial{xyz[0], xyz[1], xyz[2]};
    const Vector3 n = (1 / Norm(radial)) * radial, along = Cross(Vector3{0, 0, 1}, n);
    const Vector3 t = (1 / Norm(along)) * along;
    const tag_t dir = Direction(std::cos(3 * kDegree) * t + std::sin(3 * kDegree) * n);
    for (const auto& [angle, code] : {std::pair{5.0, 0}, {2.0, 1520041}}) {
        const tag_t spline = Spline(points, {0, 1, 0}, {0, dir, 0}, Collector({ball}), kTol, angle);
        ASSERT_TRUE(Parms(spline)->UpdateCacheData());
        EXPECT_EQ(testsupport::CodeOf([&] { BCDF_free_structure(Parms(spline)->CreateAuxiliaryBCDF()); }), code)
            << angle;
    }
}

// The lists must hold one entry per condition the types announce: one more
// direction, magnitude or curvature is refused.
TEST_F(CurveOnFaces, AuxiliaryRecordRefusesListsThatDoNotMatchTheTypes) {
    MakeFaces();
    const std::vector<tag_t> points = {PointAt(sheet.At(0.2, 0.3)), PointAt(sheet.At(0.45, 0.4)),
                                       PointAt(sheet.At(0.85, 0.8))};
    const Vector3 t = Tangent(0.45, 0.4, 1, 0);
    struct Case {
        const char* what;
        std::function<void(CurveOnSurfaceParms*)> spoil;
        const char* text;
    };
    const Case cases[] = {
        {"one direction more", [&](CurveOnSurfaceParms* d) { d->SetTangentDir(1, Direction(t)); },
         "Invalid number of tangencies"},
        {"one magnitude more", [&](CurveOnSurfaceParms* d) { d->SetTangentMag(0, Scalar(2.0)); },
         "Invalid number of tangencies"},
        {"one curvature more",
         [&](CurveOnSurfaceParms* d) {
             d->SetCurvature(0, Offset({0, 0, 1}));
         },
         "Invalid number of curvatures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t spline = Spline(points, {0, 1, 0}, {0, Direction(t), 0}, Collector(faces));
        CurveOnSurfaceParms* d = Parms(spline);
        ASSERT_TRUE(d->UpdateCacheData());
        c.spoil(d);
        const std::string text = testsupport::RaisedText(1520020,
                                                         [&] { BCDF_free_structure(d->CreateAuxiliaryBCDF()); });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
}

// A point that no projection onto a trimmed face reaches (beyond the disk's
// rim at 45 degrees, inside the plane's parameter box, its foot on the plane
// is off the face) is measured by the kernel against the faces: 0.05 mm from
// the rim it passes a tolerance of 0.1 mm, not one of 0.01 mm; its tangent is
// held to the face found.
TEST_F(CurveOnFaces, PointBeyondATrimmedFaceIsMeasuredToItsBoundary) {
    const tag_t disk = Disk();
    ASSERT_NE(disk, NULL_TAG);
    const double r = 20.05 * M_SQRT1_2;
    const std::vector<tag_t> points = {PointAt({-15, 0, 30}), PointAt({0, 8, 30}), PointAt({r, r, 30})};
    const tag_t up = Direction({std::cos(3 * kDegree), 0, std::sin(3 * kDegree)});
    struct Case {
        const char* what;
        double tol, angle;
        int code;
    };
    const Case cases[] = {
        {"tolerance 0.1", 0.1, 5, 0},
        {"tolerance 0.01", 0.01, 5, 1520040},
        {"3 degrees out of the face, tolerance 2", 0.1, 2, 1520041},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t spline = Spline(points, {0, 0, 1}, {0, 0, up}, Collector({disk}), c.tol, c.angle);
        ASSERT_TRUE(Parms(spline)->UpdateCacheData());
        EXPECT_EQ(testsupport::CodeOf([&] { BCDF_free_structure(Parms(spline)->CreateAuxiliaryBCDF()); }), c.code);
    }
}

// The auxiliary spline's order counts the points, slopes and curvatures of
// its record: 2 for a count of 1, that count from 2 to 4, else 4.
TEST_F(CurveOnFaces, AuxiliarySplineOrderCountsItsConditions) {
    const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
    CurveOnSurfaceParms* d = Parms(spline);
    const double xyz[] = {0, 0, 0, 10, 2, 0, 20, 0, 1, 30, 3, 0, 40, 0, 0};
    const double slope[3] = {1, 0, 0}, curvature[3] = {0, 0.01, 0};
    struct Case {
        int points, slopes, curvatures, order;
    };
    for (const Case& c :
         {Case{1, 0, 0, 2}, Case{2, 0, 0, 2}, Case{2, 1, 0, 3}, Case{2, 1, 1, 4}, Case{3, 1, 1, 4}, Case{5, 0, 0, 4}}) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.slopes << " slopes, " << c.curvatures);
        BcdfRecord record(BCDF_create_df_from_pts(xyz, c.points, 3, 0));
        if (c.slopes) BCDF_replace_slope(record.get(), slope, 0, 2);
        if (c.curvatures) BCDF_replace_curvature(record.get(), curvature, 0, 0);
        CALC_CURVE_struct_s* curve = d->CreateAuxiliarySpline(record.get());
        EXPECT_EQ(curve != nullptr, c.points > 1);  // one point makes no curve
        EXPECT_EQ(BCDF_return_order(record.get()), c.order);
        evcrvf(curve);
    }
    EXPECT_EQ(d->CreateAuxiliarySpline(nullptr), nullptr);
}

// The fitting points: the requested number of samples of the curve (evenly
// in arc length), its first and last and the interior defining points taken
// as they are (kind 1), every other sample replaced by its foot on the faces
// (kind 0). An interior point takes the sample nearest its parameter mapped
// onto the samples' range; with more points than samples, a point whose
// sample another holds comes in beside it, so every point is kept, in order.
// Without a curve or record there are none.
TEST_F(CurveOnFaces, FittingPointsAreFeetOnTheFacesAndTheDefiningPoints) {
    MakeFaces();
    for (int n : {5, 80}) {
        SCOPED_TRACE(n);
        std::vector<Point3> at;
        const std::vector<tag_t> points = PathPoints(n, &at);
        const tag_t spline = Spline(points, std::vector<int>(n, 0), {}, Collector(faces), 0.05);
        CurveOnSurfaceParms* d = Parms(spline);
        ASSERT_TRUE(d->UpdateCacheData());
        BcdfRecord record(d->CreateAuxiliaryBCDF());
        ASSERT_TRUE(record);
        CALC_CURVE_struct_s* curve = d->CreateAuxiliarySpline(record.get());
        ASSERT_NE(curve, nullptr);
        int count = 65;
        double* xyz = nullptr;
        int* kinds = nullptr;
        d->GenerateFittingPoints(curve, record.get(), &count, &xyz, &kinds);
        if (n == 5) { ASSERT_EQ(count, 65); }
        ASSERT_GE(count, n);
        std::vector<Point3> defining;
        std::vector<int> where;
        for (int i = 0; i < count; ++i) {
            const Point3 p{xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
            if (kinds[i] == 1) {
                defining.push_back(p);
                where.push_back(i);
            } else {
                EXPECT_EQ(kinds[i], 0) << i;
                EXPECT_LT(testsupport::DistanceToSurface(gp_Pnt(p.x, p.y, p.z), twin), 1e-6) << i;
            }
        }
        EXPECT_EQ(kinds[0], 1);
        EXPECT_EQ(kinds[count - 1], 1);
        ASSERT_EQ(defining.size(), at.size());
        // The ends are the curve's samples there; interior points their own coordinates.
        for (std::size_t j = 0; j < at.size(); ++j)
            EXPECT_LE(Orvo::Math::Distance(defining[j].data(), at[j].data()), j == 0 || j + 1 == at.size() ? 1e-9 : 0.0)
                << j;
        if (n == 5) {  // each interior point on the sample nearest its mapped parameter
            int samples = 65;
            double* s = nullptr;
            ASSERT_EQ(BCEV_sample_parameters(curve, 2, &samples, &s), 0);
            ASSERT_EQ(samples, 65);
            const double* t = BCDF_return_param_array(record.get());
            for (int j = 1; j < n - 1; ++j) {
                const double mapped = s[0] + (t[j] - t[0]) / (t[n - 1] - t[0]) * (s[64] - s[0]);
                int nearest = 1;
                for (int i = 2; i < 64; ++i)
                    if (std::abs(s[i] - mapped) < std::abs(s[nearest] - mapped)) nearest = i;
                EXPECT_EQ(where[j], nearest) << j;
            }
            SM_free(s);
        }
        SM_free(xyz);
        SM_free(kinds);

        {  // the points and kinds are the caller's; nothing else is left behind
            testsupport::MemoryBalance balance;
            count = 65;
            d->GenerateFittingPoints(curve, record.get(), &count, &xyz, &kinds);
            SM_free(xyz);
            SM_free(kinds);
        }
        count = 65;
        d->GenerateFittingPoints(nullptr, record.get(), &count, &xyz, &kinds);
        EXPECT_EQ(count, 0);
        count = 65;
        d->GenerateFittingPoints(curve, nullptr, &count, &xyz, &kinds);
        EXPECT_EQ(count, 0);
        evcrvf(curve);
    }
}

// Samples off a trimmed face find no foot on it and are dropped: a curve that
// leaves the disk gives fewer fitting points, all on the disk.
TEST_F(CurveOnFaces, SamplesWithoutAFootOnTheFacesAreDropped) {
    const tag_t disk = Disk();
    ASSERT_NE(disk, NULL_TAG);
    // Leaving (0, 19) outwards at 45 degrees, faster than its chord, the
    // curve runs beyond the rim before it turns to (19, 0).
    const std::vector<tag_t> points = {PointAt({0, 19, 30}), PointAt({19, 0, 30})};
    const tag_t spline = Spline(points, {0, 0}, {}, Collector({disk}), kTol, 5);
    CurveOnSurfaceParms* d = WithConditions(spline, points, {2, 0}, {Direction({1, 1, 0}), 0}, {Scalar(1.5), 0},
                                            {0, 0});
    BcdfRecord record(d->CreateAuxiliaryBCDF());
    ASSERT_TRUE(record);
    CALC_CURVE_struct_s* curve = d->CreateAuxiliarySpline(record.get());
    ASSERT_NE(curve, nullptr);
    double range[2], outside = 0;
    evcrvp(curve, range);
    for (int i = 0; i <= 64; ++i) {
        double p[3];
        evcrve(curve, 0, range[0] + (range[1] - range[0]) * i / 64, p);
        outside = std::max(outside, std::hypot(p[0], p[1]));
    }
    ASSERT_GT(outside, 21.0);
    int count = 65;
    double* xyz = nullptr;
    int* kinds = nullptr;
    d->GenerateFittingPoints(curve, record.get(), &count, &xyz, &kinds);
    EXPECT_GT(count, 2);
    EXPECT_LT(count, 65);
    for (int i = 0; i < count; ++i) {
        EXPECT_LE(std::hypot(xyz[3 * i], xyz[3 * i + 1]), 20.0 + 1e-9) << i;
        EXPECT_NEAR(xyz[3 * i + 2], 30.0, 1e-9) << i;
    }
    SM_free(xyz);
    SM_free(kinds);
    evcrvf(curve);
}

// The fit record: the definition's algorithm version when above 76, else 2,
// parameters on [0, 1], its distance tolerance and a weight per point; at
// least two points. An open definition's record takes the auxiliary record's
// end conditions (a slope as a direction, a curvature with its kind) at its
// first and last points. A closed definition's samples that close on
// themselves make a periodic record with an entry for its closing point. A
// fit is in tolerance when its largest error is not greater than the distance
// tolerance.
TEST_F(CurveOnFaces, FitRecordVersionClosureAndTheToleranceBound) {
    const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
    CurveOnSurfaceParms* d = Parms(spline);
    d->InitCreate();
    d->SetDegree(3);
    d->SetDistanceTolerance(kTol);
    std::vector<double> xyz;
    for (int i = 0; i < 33; ++i) {
        const double a = 2 * M_PI * i / 32;
        xyz.insert(xyz.end(), {10 * std::cos(a), 10 * std::sin(a), std::sin(3 * a)});
    }
    const std::vector<int> kinds(33, 0);
    for (const auto& [version, expected] : {std::pair{90, 90}, {77, 77}, {76, 2}, {60, 2}}) {
        d->SetAlgorithmVersion(version);
        BcdfRecord record(d->CreateFitBCDF(nullptr, 33, xyz.data(), kinds.data()));
        ASSERT_TRUE(record);
        EXPECT_EQ(BCDF_return_algorithm_version(record.get()), expected) << version;
    }
    {  // the distance tolerance and a weight of 1 per point; two points make a record, one none
        BcdfRecord record(d->CreateFitBCDF(nullptr, 33, xyz.data(), kinds.data()));
        EXPECT_EQ(BCDF_return_tolerance(record.get()), kTol);
        const double* t = BCDF_return_param_array(record.get());  // normalised
        EXPECT_EQ(t[0], 0.0);
        EXPECT_EQ(t[32], 1.0);
        int count = 0;
        const double* weights = BCDF_return_weights(record.get(), &count);
        ASSERT_EQ(count, 33);
        for (int i = 0; i < count; ++i) EXPECT_EQ(weights[i], 1.0) << i;
        BcdfRecord two(d->CreateFitBCDF(nullptr, 2, xyz.data(), kinds.data()));
        EXPECT_TRUE(two);
        EXPECT_EQ(d->CreateFitBCDF(nullptr, 1, xyz.data(), kinds.data()), nullptr);
    }
    {
        const double ends[] = {0, 0, 0, 5, 5, 0, 10, 0, 0};
        const double start[3] = {1, 1, 0}, end[3] = {1, -1, 0}, bend[3] = {0, 0.1, 0};
        BcdfRecord auxiliary(BCDF_create_df_from_pts(ends, 3, 3, 0));
        BCDF_replace_slope(auxiliary.get(), start, 0, 1);
        BCDF_replace_slope(auxiliary.get(), end, 2, 2);
        BCDF_replace_curvature(auxiliary.get(), bend, 2, 1);
        BcdfRecord record(d->CreateFitBCDF(auxiliary.get(), 33, xyz.data(), kinds.data()));
        int count = 0;
        const double* slopes = BCDF_return_slope_array(record.get(), &count);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(Positions(BCDF_create_slope_pos_array(record.get(), &count), count), (std::vector<int>{0, 32}));
        const int* slopeKinds = BCDF_return_slope_type_array(record.get(), &count);
        EXPECT_EQ(std::vector<int>(slopeKinds, slopeKinds + 2), (std::vector<int>{2, 2}));
        EXPECT_EQ(std::vector<double>(slopes, slopes + 6), (std::vector<double>{1, 1, 0, 1, -1, 0}));
        const double* curvatures = BCDF_return_crvatr_array(record.get(), &count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(Positions(BCDF_create_crvatr_pos_array(record.get(), &count), count), std::vector<int>{32});
        EXPECT_EQ(BCDF_return_crvatr_type_array(record.get(), &count)[0], 1);
        EXPECT_EQ(std::vector<double>(curvatures, curvatures + 3), (std::vector<double>{0, 0.1, 0}));
    }
    d->SetPeriodicity(true);
    BcdfRecord closed(d->CreateFitBCDF(nullptr, 33, xyz.data(), kinds.data()));
    ASSERT_TRUE(closed);
    EXPECT_EQ(BCDF_return_periodicity(closed.get()), 1);
    EXPECT_EQ(BCDF_return_num_of_points(closed.get()), 33);  // 32 distinct and the closing point
    int count = 0;
    BCDF_return_constraint_type_array(closed.get(), &count);
    EXPECT_EQ(count, 33);
    // Samples that do not close on themselves keep their last one.
    BcdfRecord unclosed(d->CreateFitBCDF(nullptr, 32, xyz.data(), kinds.data()));
    EXPECT_EQ(BCDF_return_num_of_points(unclosed.get()), 33);

    d->SetPeriodicity(false);
    BcdfRecord open(d->CreateFitBCDF(nullptr, 33, xyz.data(), kinds.data()));
    BCLS_error_s error{};
    evcrvf(BCLS_create_ev2(open.get(), 0, &error));
    ASSERT_GT(error.largest, 0.0);
    for (const auto& [tolerance, within] :
         {std::pair{error.largest, true}, {std::nextafter(error.largest, 0.0), false}}) {
        d->SetDistanceTolerance(tolerance);
        bool inTolerance = !within;
        CALC_CURVE_struct_s* fit = d->CreateFitSpline(open.get(), &inTolerance);
        ASSERT_NE(fit, nullptr);
        EXPECT_EQ(inTolerance, within) << tolerance;
        evcrvf(fit);
    }
}

// The fit passes run through 65, 129, 257 and 513 samples, each fit with half
// as many segments as samples: a fit in tolerance stops them after the pass
// of 257 samples (128 segments), one that is not runs the last pass too (256
// segments); the status says which. Nothing of the passes is left behind.
TEST_F(CurveOnFaces, FitPassesStopAfterTheThirdInToleranceElseRunTheFourth) {
    MakeFaces();
    struct Case {
        double tol;
        int segments;
        bool within;
    };
    for (const Case& c : {Case{kTol, 128, true}, Case{1e-7, 256, false}}) {
        SCOPED_TRACE(c.tol);
        const tag_t spline = Spline(PathPoints(6), std::vector<int>(6, 0), {}, Collector(faces), c.tol);
        SO_update_called_from_create(spline, SO_update_within_modeling);
        ASSERT_FALSE(RM_ask_out_of_date_state(spline));
        BCURVE_DATA* record = ev091u(spline);
        EXPECT_EQ(record->pole_count, c.segments + 3);
        ev0952(record);
        EXPECT_EQ(Parms(spline)->IsCurveInTolerance(), c.within);
        // The evaluation's samples, records and curves of every pass are given back.
        testsupport::MemoryBalance balance;
        evcrvf(Parms(spline)->EvaluateCurve());
    }
}

}  // namespace
