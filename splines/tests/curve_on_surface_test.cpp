// The newer spline on faces: its constraint storage, the curve it builds across
// four faces (through its points, on the faces within the distance tolerance,
// with its tangents within the angle tolerance), the refusals of points and
// tangents, the inferred conditions, the face caches, the conversion of the
// older spline on a face and the replacement of its parents. Faces are measured
// through an OpenCASCADE twin of the surface the four faces make.
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bodydata/ki.h"
#include "calculus/evaluator.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/so_modeling_parents.h"
#include "docusolid/collector.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "numera/bcdf.h"
#include "numera/vector.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "solidshape/refit_data.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"
#include "splines/bcurve_cos.h"
#include "splines/curve_on_surface.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"
#include "testsupport/occ.h"
#include "testsupport/quartered_sheet.h"
#include "timeline/fref_face.h"
#include "timeline/refs.h"

#include "curve_on_faces_fixture.h"

using namespace curveonfacesfixture;

namespace {

// ---- Constraint storage -----------------------------------------------------------------

// Each exchanged type is stored as its word and read back as it was given.
TEST_F(CurveOnFaces, ConstraintTypesRoundTripThroughTheirWords) {
    const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
    CurveOnSurfaceParms* d = Parms(spline);
    const std::vector<int> types = {0, 1, 2, 3, 4, 101, 102, 2, 101, 4};
    const std::vector<int> dirTypes = {0, 0, 0, 0, 0, 0, 1, 0, 1, 0};
    const std::vector<short> words = {0x00, 0x01, 0x09, 0x02, 0x0A, 0x11, 0x32, 0x09, 0x31, 0x0A};
    d->SetConstraintTypes(10, types.data(), dirTypes.data());
    int n = 0, *t = nullptr, *dt = nullptr;
    d->GetConstraintTypes(&n, &t, &dt);
    ASSERT_EQ(n, 10);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(d->GetConstraintTypeElem(i), words[i]) << i;
        EXPECT_EQ(t[i], types[i]) << i;
        EXPECT_EQ(dt[i], dirTypes[i]) << i;
    }
    SM_free(t);
    SM_free(dt);

    // Without direction types no word has the second kind; a type outside the
    // list is no condition and takes no entry.
    d->SetConstraintTypes(10, types.data(), nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(d->GetConstraintTypeElem(i), words[i] & ~0x20) << i;
    const std::vector<tag_t> points = {PointAt({0, 0, 0}), PointAt({1, 0, 0})};
    const std::vector<tag_t> dirs = {Direction({1, 0, 0}), Direction({0, 1, 0})};
    const std::vector<int> unknown = {7, 1};
    d->SetConstraints(2, points.data(), dirs.data(), nullptr, nullptr, unknown.data(), nullptr);
    ASSERT_EQ(d->GetTangentDirsLength(), 1);
    EXPECT_EQ(d->GetTangentDir(0), dirs[1]);
    EXPECT_EQ(d->GetConstraintTypeElem(0), 0);

    // Words beyond the points are read as far as the points go.
    d->SetConstraintTypes(3, types.data(), nullptr);
    int count = 0;
    tag_t *p, *dir, *m, *c;
    int *kinds, *dirKinds;
    d->GetConstraints(&count, &p, &dir, &m, &c, &kinds, &dirKinds);
    EXPECT_EQ(count, 2);
    for (void* a : {static_cast<void*>(p), static_cast<void*>(dir), static_cast<void*>(m), static_cast<void*>(c),
                    static_cast<void*>(kinds), static_cast<void*>(dirKinds)})
        SM_free(a);
}

// A type that announces a condition keeps an entry in that list even when no
// object was given for it, so the lists keep matching the types.
TEST_F(CurveOnFaces, ConstraintsWithoutTheirObjectsKeepTheListsMatchingTheTypes) {
    const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
    CurveOnSurfaceParms* d = Parms(spline);
    const std::vector<tag_t> points = {PointAt({0, 0, 0}), PointAt({1, 0, 0}), PointAt({2, 0, 0}), PointAt({3, 0, 0})};
    const tag_t mag = Scalar(2.0);
    const std::vector<tag_t> mags = {0, 0, 0, mag};
    const std::vector<int> types = {3, 0, 1, 2}, dirTypes = {0, 0, 0, 0};
    d->SetConstraints(4, points.data(), nullptr, mags.data(), nullptr, types.data(), dirTypes.data());
    d->SetConstraints(4, points.data(), nullptr, mags.data(), nullptr, types.data(), dirTypes.data());  // replaces
    EXPECT_EQ(d->GetNumberOfPoints(), 4);
    EXPECT_EQ(d->GetTangentDirsLength(), 3);
    EXPECT_EQ(d->GetTangentMagsLength(), 1);
    EXPECT_EQ(d->GetCurvaturesLength(), 1);
    int n = 0;
    tag_t *p, *dir, *m, *c;
    int *t, *dt;
    d->GetConstraints(&n, &p, &dir, &m, &c, &t, &dt);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(m[3], mag);
    EXPECT_EQ(p[2], points[2]);
    for (int i = 0; i < n; ++i) EXPECT_EQ(dir[i], NULL_TAG);
    for (void* a : {static_cast<void*>(p), static_cast<void*>(dir), static_cast<void*>(m), static_cast<void*>(c),
                    static_cast<void*>(t), static_cast<void*>(dt)})
        SM_free(a);
}

// An automatic G2 keeps a curvature entry. Constraints are up to date until a
// point is out of date; entries announced without objects count as up to date, a
// plain direction does not.
TEST_F(CurveOnFaces, AutomaticCurvatureEntryAndUpToDateConstraints) {
    const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
    CurveOnSurfaceParms* d = Parms(spline);
    const std::vector<tag_t> points = {PointAt({0, 0, 0}), PointAt({1, 0, 0})};
    const std::vector<int> types = {102, 3}, kinds = {0, 0};
    const tag_t curvature = Offset({0, 1, 0});
    const std::vector<tag_t> curvatures = {curvature, NULL_TAG};
    d->SetConstraints(2, points.data(), nullptr, nullptr, curvatures.data(), types.data(), kinds.data());
    ASSERT_EQ(d->GetCurvaturesLength(), 2);
    EXPECT_EQ(d->GetCurvature(0), curvature);
    d->SetCurvature(0, NULL_TAG);
    EXPECT_TRUE(d->AreConstraintsUpToDate());
    RM_set_out_of_date_state(points[1], true);
    EXPECT_FALSE(d->AreConstraintsUpToDate());
    RM_set_out_of_date_state(points[1], false);
    d->SetTangentDir(0, Direction({1, 0, 0}));
    EXPECT_FALSE(d->AreConstraintsUpToDate());

    // A magnitude out of date too.
    const std::vector<int> withMagnitude = {2, 0};
    const tag_t mag = Scalar(2.0);
    const std::vector<tag_t> mags = {mag, NULL_TAG};
    d->SetConstraints(2, points.data(), nullptr, mags.data(), nullptr, withMagnitude.data(), kinds.data());
    EXPECT_TRUE(d->AreConstraintsUpToDate());
    RM_set_out_of_date_state(mag, true);
    EXPECT_FALSE(d->AreConstraintsUpToDate());

    // A curvature counts as well, when it is out of date.
    const std::vector<int> withCurvature = {3, 0};
    d->SetConstraints(2, points.data(), nullptr, nullptr, curvatures.data(), withCurvature.data(), kinds.data());
    EXPECT_TRUE(d->AreConstraintsUpToDate());
    RM_set_out_of_date_state(curvature, true);
    EXPECT_FALSE(d->AreConstraintsUpToDate());
}

// Removal takes points with their own entries; first = last removes nothing, and
// the range is clipped to the points.
TEST_F(CurveOnFaces, RemovingPointsTakesTheirEntries) {
    const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
    CurveOnSurfaceParms* d = Parms(spline);
    std::vector<tag_t> points, dirs, curvatures;
    for (int i = 0; i < 5; ++i) {
        points.push_back(PointAt({double(i), 0, 0}));
        dirs.push_back(Direction({1, double(i), 0}));
        curvatures.push_back(Offset({0, double(i), 1}));
    }
    const std::vector<int> types = {1, 3, 0, 1, 3}, kinds = {0, 1, 0, 0, 1};
    auto reset = [&] {
        d->SetConstraints(5, points.data(), dirs.data(), nullptr, curvatures.data(), types.data(), kinds.data());
    };
    reset();
    d->RemoveConstraintTags(2, 2);
    EXPECT_EQ(d->GetNumberOfPoints(), 5);
    d->RemoveConstraintTags(1, 2);
    ASSERT_EQ(d->GetNumberOfPoints(), 3);
    EXPECT_EQ(d->GetPoint(1), points[3]);
    ASSERT_EQ(d->GetTangentDirsLength(), 3);
    EXPECT_EQ(d->GetTangentDir(0), dirs[0]);
    EXPECT_EQ(d->GetTangentDir(1), dirs[3]);
    EXPECT_EQ(d->GetTangentDir(2), dirs[4]);
    ASSERT_EQ(d->GetCurvaturesLength(), 1);
    EXPECT_EQ(d->GetCurvature(0), curvatures[4]);
    {  // the direction types go with their points
        int n = 0, *t = nullptr, *dt = nullptr;
        d->GetConstraintTypes(&n, &t, &dt);
        ASSERT_EQ(n, 3);
        EXPECT_EQ(dt[0], 0);
        EXPECT_EQ(dt[1], 0);
        EXPECT_EQ(dt[2], 1);
        SM_free(t);
        SM_free(dt);
    }
    reset();
    d->RemoveConstraintTags(-2, 1);  // a first below 0 starts at point 0
    ASSERT_EQ(d->GetNumberOfPoints(), 3);
    EXPECT_EQ(d->GetPoint(0), points[2]);
    ASSERT_EQ(d->GetTangentDirsLength(), 2);
    EXPECT_EQ(d->GetTangentDir(0), dirs[3]);
    reset();
    d->RemoveConstraintTags(-5, 100);
    EXPECT_EQ(d->GetNumberOfPoints(), 0);
    EXPECT_EQ(d->GetTangentDirsLength(), 0);
    EXPECT_EQ(d->GetCurvaturesLength(), 0);
    EXPECT_EQ(d->GetConstraintTypeLength(), 0);

    // Per index: an index at the length appends, one beyond it is refused.
    d->SetPoint(0, points[2]);
    d->SetPoint(0, points[4]);
    ASSERT_EQ(d->GetNumberOfPoints(), 1);
    EXPECT_EQ(d->GetPoint(0), points[4]);
    EXPECT_EQ(testsupport::CodeOf([&] { d->SetCurvature(1, curvatures[0]); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(d->GetCurvaturesLength(), 0);
}

// The builder's choices become the definition's and come back out of it: types
// from the objects given (or the inferred kind), fit settings by method, and
// the tolerance status of the builder's last result.
TEST_F(CurveOnFaces, BuilderChoicesRoundTripThroughTheDefinition) {
    MakeFaces();
    using Orvo::ModlCurveJA::CurveOnSurfaceBuilder;
    using Orvo::ModlUtilsJA::GeometricConstraintDataFactory;
    CurveOnSurfaceBuilder builder;
    builder.SetFaceCollector(Collector(faces));
    const std::vector<tag_t> points = {PointAt({0, 0, 0}), PointAt({1, 0, 0}), PointAt({2, 1, 0}), PointAt({3, 1, 0})};
    const tag_t dir = Direction({1, 1, 0}), mag = Scalar(3.0);
    Orvo::ModlCurveJA::CurveOnSurfaceConstraintManager::List list;
    for (tag_t p : points) {
        list.push_back(GeometricConstraintDataFactory::Create(part));
        list.back()->SetPoint(p);
    }
    list[1]->SetTangentDirection(dir);
    list[1]->SetTangentMagnitude(mag);
    list[2]->SetAutomaticConstraintType(2);
    list[2]->SetAutomaticDirection(1);
    list[3]->SetAutomaticConstraintType(1);
    builder.GetConstraintManager()->SetConstraintData(std::move(list));
    builder.SetIsPeriodic(true);
    builder.SetFitSettings(Orvo::ModlCurveJA::COS_FIT_QUINTIC, 7, 9);
    builder.SetDistanceTolerance(0.02);
    builder.SetAngleTolerance(1.5);
    builder.SetResult(true);

    const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
    CurveOnSurfaceParms* d = Parms(spline);
    d->InitCreate();
    d->SetParms(&builder);
    EXPECT_EQ(d->GetFaceCollector(), builder.GetFaceCollector());
    EXPECT_EQ(d->GetDegree(), 5);
    EXPECT_EQ(d->GetNumSegments(), 0);
    EXPECT_TRUE(d->IsPeriodic());
    EXPECT_TRUE(d->GetAllowOutOfTolerance());
    EXPECT_TRUE(d->IsCurveInTolerance());
    EXPECT_EQ(d->GetDistanceTolerance(), 0.02);
    EXPECT_EQ(d->GetAngleTolerance(), 1.5);
    EXPECT_EQ(d->GetConstraintTypeElem(0), 0x00);
    EXPECT_EQ(d->GetConstraintTypeElem(1), 0x09);  // G1 with a magnitude
    EXPECT_EQ(d->GetConstraintTypeElem(2), 0x32);  // automatic G2, second kind
    EXPECT_EQ(d->GetConstraintTypeElem(3), 0x11);  // automatic G1
    EXPECT_EQ(d->GetPoint(0), points[0]);

    CurveOnSurfaceBuilder back;
    d->GetParms(&back);
    EXPECT_EQ(back.GetFaceCollector(), builder.GetFaceCollector());
    EXPECT_EQ(back.GetFitMethod(), Orvo::ModlCurveJA::COS_FIT_QUINTIC);
    EXPECT_TRUE(back.IsPeriodic());
    EXPECT_EQ(back.GetAngleTolerance(), 1.5);
    EXPECT_EQ(back.GetDistanceTolerance(), 0.02);
    const auto& out = back.GetConstraintManager()->GetConstraintData();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1]->GetTangentDirection(), dir);
    EXPECT_EQ(out[1]->GetTangentMagnitude(), mag);
    EXPECT_EQ(out[1]->GetAutomaticConstraintType(), 0);
    EXPECT_EQ(out[2]->GetAutomaticConstraintType(), 2);
    EXPECT_EQ(out[2]->GetAutomaticDirection(), 1);
    EXPECT_EQ(out[2]->GetTangentDirection(), NULL_TAG);

    // Given degree and segments go both ways; a collector without faces is none.
    builder.SetFitSettings(Orvo::ModlCurveJA::COS_FIT_DEGREE_AND_SEGMENTS, 4, 7);
    builder.SetFaceCollector(SC_collectorFactory::Create(part));
    d->SetParms(&builder);
    EXPECT_EQ(d->GetDegree(), 4);
    EXPECT_EQ(d->GetNumSegments(), 7);
    EXPECT_EQ(d->GetFaceCollector(), NULL_TAG);
    d->GetParms(&back);
    EXPECT_EQ(back.GetFitMethod(), Orvo::ModlCurveJA::COS_FIT_DEGREE_AND_SEGMENTS);
    EXPECT_EQ(back.GetSegments(), 7);
    // Any other method is a cubic of free segments.
    builder.SetFitSettings(Orvo::ModlCurveJA::COS_FIT_CUBIC, 6, 2);
    d->SetParms(&builder);
    EXPECT_EQ(d->GetDegree(), 3);
    EXPECT_EQ(d->GetNumSegments(), 0);

    // A curvature given with a direction makes a G2, kept and handed back.
    const tag_t cvtr = Offset({0, 1, 0});
    Orvo::ModlCurveJA::CurveOnSurfaceConstraintManager::List g2;
    for (tag_t p : {points[0], points[1]}) {
        g2.push_back(GeometricConstraintDataFactory::Create(part));
        g2.back()->SetPoint(p);
    }
    g2[0]->SetTangentDirection(dir);
    g2[0]->SetCurvature(cvtr);
    builder.GetConstraintManager()->SetConstraintData(std::move(g2));
    d->SetParms(&builder);
    EXPECT_EQ(d->GetConstraintTypeElem(0), 0x02);
    ASSERT_EQ(d->GetCurvaturesLength(), 1);
    EXPECT_EQ(d->GetCurvature(0), cvtr);
    d->GetParms(&back);
    ASSERT_EQ(back.GetConstraintManager()->GetConstraintData().size(), 2u);
    EXPECT_EQ(back.GetConstraintManager()->GetConstraintData()[0]->GetCurvature(), cvtr);

    // A result whose status answers false, or no result, leaves the status alone.
    d->SetCurveToleranceStatus(false);
    builder.SetResult(false);
    d->SetParms(&builder);
    EXPECT_FALSE(d->IsCurveInTolerance());
    d->SetCurveToleranceStatus(true);
    d->SetParms(&builder);
    EXPECT_TRUE(d->IsCurveInTolerance());
    d->SetCurveToleranceStatus(false);
    d->SetParms(&back);
    EXPECT_FALSE(d->IsCurveInTolerance());
}

// ---- Evaluation ------------------------------------------------------------------------------

// Twenty points across four faces: the curve passes through them, lies on the
// faces within the tolerance, meets it by its own account, and the face caches
// go with the evaluation.
TEST_F(CurveOnFaces, CurveAcrossFourFacesPassesItsPointsAndLiesOnThem) {
    MakeFaces();
    std::vector<Point3> at;
    const std::vector<tag_t> points = PathPoints(20, &at);
    const tag_t spline = Spline(points, std::vector<int>(20, 0), {}, Collector(faces));
    SO_update_called_from_create(spline, SO_update_within_modeling);
    ASSERT_EQ(RM_ask_out_of_date_state(spline), false);
    const Handle(Geom_BSplineCurve) curve = CurveTwin(spline);
    for (const Point3& p : at) EXPECT_LE(DistanceToCurve(curve, p), kOnPoint);
    EXPECT_LE(LargestGap(spline), kTol);
    EXPECT_TRUE(Parms(spline)->IsCurveInTolerance());
    EXPECT_EQ(Parms(spline)->GetCacheDataLength(), 0);
}

// A trimmed face (the disk on top of a solid cylinder, radius 20 mm, 30 mm
// high): every foot goes through the kernel's containment test, round which
// mild kernel errors are let pass; the curve passes through its points, lies in
// the disk's plane and within the disk, and the evaluation leaves the switch as
// it found it, off or on.
TEST_F(CurveOnFaces, CurveOnATrimmedFaceTestsItsFeetAndLeavesTheMildErrorSwitch) {
    const tag_t disk = Disk();
    ASSERT_NE(disk, NULL_TAG);
    {  // the disk is no parameter box of its plane: its cache says trimmed
        bool taken = false;
        Orvo::ModlCurve::CurveOnSurfaceCacheData* cache = Orvo::ModlCurve::CurveOnSurfaceCacheDataFactory::Create(
            disk, &taken);
        EXPECT_TRUE(taken);
        EXPECT_TRUE(cache->IsTrimmed());
        OM_delete_object(cache);
    }

    std::vector<Point3> at;
    std::vector<tag_t> points;
    for (int i = 0; i < 9; ++i) {
        const double s = i / 8.0;
        at.push_back({-15 + 30 * s, 8 * std::sin(2 * M_PI * s), 30});
        points.push_back(PointAt(at.back()));
    }
    const tag_t spline = Spline(points, std::vector<int>(points.size(), 0), {}, Collector({disk}));
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        KI__set_ignore_mild_errors(before);
        if (before)
            SO_evaluate(spline);
        else
            SO_update_called_from_create(spline, SO_update_within_modeling);
        EXPECT_EQ(KI__ask_ignore_mild_errors(), before);
        KI__set_ignore_mild_errors(false);
        ASSERT_FALSE(RM_ask_out_of_date_state(spline));
        const Handle(Geom_BSplineCurve) curve = CurveTwin(spline);
        for (const Point3& p : at) EXPECT_LE(DistanceToCurve(curve, p), kOnPoint);
        for (int i = 0; i <= 200; ++i) {
            const gp_Pnt p = curve->Value(curve->FirstParameter() +
                                          (curve->LastParameter() - curve->FirstParameter()) * i / 200);
            EXPECT_NEAR(p.Z(), 30.0, kTol);
            EXPECT_LT(std::hypot(p.X(), p.Y()), 20.0);
        }
        EXPECT_TRUE(Parms(spline)->IsCurveInTolerance());
    }
}

// A closed definition round the middle of the four faces gives a periodic
// curve through its points on the faces; it takes no tangents (a tangent far
// out of the tangent plane is not even tested).
TEST_F(CurveOnFaces, ClosedCurveAcrossFourFacesClosesOnThem) {
    MakeFaces();
    std::vector<Point3> at;
    std::vector<tag_t> points;
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * M_PI * i / 8;
        at.push_back(sheet.At(0.5 + 0.3 * std::cos(a), 0.5 + 0.25 * std::sin(a)));
        points.push_back(PointAt(at.back()));
    }
    std::vector<int> types(8, 0);
    std::vector<tag_t> dirs(8, NULL_TAG);
    types[3] = 1;
    dirs[3] = Direction(Normal(0.5 + 0.3 * std::cos(3 * M_PI / 4), 0.5 + 0.25 * std::sin(3 * M_PI / 4)));
    const tag_t spline = Spline(points, types, dirs, Collector(faces), kTol, 2);
    Parms(spline)->SetPeriodicity(true);
    SO_update_called_from_create(spline, SO_update_within_modeling);
    ASSERT_EQ(RM_ask_out_of_date_state(spline), false);
    BCURVE_DATA* record = ev091u(spline);
    EXPECT_EQ(record->closure, 1);
    ev0952(record);
    const Handle(Geom_BSplineCurve) curve = CurveTwin(spline);
    for (const Point3& p : at) EXPECT_LE(DistanceToCurve(curve, p), kOnPoint);
    EXPECT_LE(LargestGap(spline), kTol);
}

// A tangent within the angle tolerance of the face is brought into the tangent
// plane, and the curve follows it there.
TEST_F(CurveOnFaces, TangentIsTakenIntoTheTangentPlane) {
    MakeFaces();
    const std::vector<tag_t> points = {PointAt(sheet.At(0.2, 0.3)), PointAt(sheet.At(0.45, 0.4)),
                                       PointAt(sheet.At(0.7, 0.6)), PointAt(sheet.At(0.85, 0.8))};
    // At the second point: along the surface, turned 0.3 degrees out of it.
    const Vector3 t = Tangent(0.45, 0.4, 1, 0.2), n = Normal(0.45, 0.4);
    const Vector3 tilted = std::cos(0.3 * kDegree) * t + std::sin(0.3 * kDegree) * n;
    const tag_t spline = Spline(points, {0, 1, 0, 0}, {0, Direction(tilted), 0, 0}, Collector(faces));
    SO_update_called_from_create(spline, SO_update_within_modeling);
    ASSERT_EQ(RM_ask_out_of_date_state(spline), false);
    EXPECT_LE(LargestGap(spline), kTol);
    const Vector3 direction = TangentAt(spline, sheet.At(0.45, 0.4));
    EXPECT_GT(Orvo::Math::Dot(direction, t), std::cos(0.05 * kDegree));

    // At the first and last points the fit takes the end conditions of the
    // auxiliary spline.
    const Vector3 t0 = Tangent(0.2, 0.3, 1, -0.5), t3 = Tangent(0.85, 0.8, 0.3, 1);
    const tag_t ended = Spline(points, {1, 0, 0, 1}, {Direction(t0), 0, 0, Direction(t3)}, Collector(faces));
    SO_update_called_from_create(ended, SO_update_within_modeling);
    ASSERT_EQ(RM_ask_out_of_date_state(ended), false);
    EXPECT_GT(Orvo::Math::Dot(TangentAt(ended, sheet.At(0.2, 0.3)), t0), std::cos(0.01 * kDegree));
    EXPECT_GT(Orvo::Math::Dot(TangentAt(ended, sheet.At(0.85, 0.8)), t3), std::cos(0.01 * kDegree));
}

// Points and tangents are refused by the tolerances: a point 0.5 mm off the
// faces passes a tolerance of 1 but not of 0.1; a tangent 3 degrees off the
// tangent plane passes 5 degrees but not 2, and any angle passes 90 or more.
// Consecutive equal points and a missing collector are refused too.
TEST_F(CurveOnFaces, PointsAndTangentsOutsideTheTolerancesAreRefused) {
    MakeFaces();
    const tag_t collector = Collector(faces);
    const Vector3 n = Normal(0.4, 0.4), t = Tangent(0.4, 0.4, 1, 0);
    auto off = [&](double d) {
        const Point3 p = sheet.At(0.4, 0.4);
        return PointAt({p.x + d * n.x, p.y + d * n.y, p.z + d * n.z});
    };
    auto tilted = [&](double degrees) {
        return Direction(std::cos(degrees * kDegree) * t + std::sin(degrees * kDegree) * n);
    };
    const tag_t a = PointAt(sheet.At(0.2, 0.2)), b = PointAt(sheet.At(0.8, 0.7));
    const tag_t on = PointAt(sheet.At(0.4, 0.4));
    struct Case {
        const char* what;
        std::vector<tag_t> points;
        std::vector<int> types;
        std::vector<tag_t> dirs;
        double tol, angle;
        int code;
    };
    const Case cases[] = {
        {"0.5 off, tolerance 1", {a, off(0.5), b}, {0, 0, 0}, {}, 1.0, kAngleTol, 0},
        {"0.5 off, tolerance 0.1", {a, off(0.5), b}, {0, 0, 0}, {}, 0.1, kAngleTol, 1520040},
        {"3 degrees, tolerance 5", {a, on, b}, {0, 1, 0}, {0, tilted(3), 0}, kTol, 5, 0},
        {"3 degrees, tolerance 2", {a, on, b}, {0, 1, 0}, {0, tilted(3), 0}, kTol, 2, 1520041},
        {"80 degrees, tolerance 90", {a, on, b}, {0, 1, 0}, {0, tilted(80), 0}, kTol, 90, 0},
        {"equal points", {a, on, on, b}, {0, 0, 0, 0}, {}, kTol, kAngleTol, 1520039},
    };
    for (const Case& c : cases) {
        const tag_t spline = Spline(c.points, c.types, c.dirs, collector, c.tol, c.angle);
        EXPECT_EQ(EvaluationCode(spline), c.code) << c.what;
        EXPECT_EQ(Parms(spline)->GetCacheDataLength(), 0) << c.what;
    }
    const tag_t spline = Spline({a, b}, {0, 0}, {}, NULL_TAG);
    EXPECT_EQ(EvaluationCode(spline), 1520020);
}

// A point defined on one of the faces skips the distance query, yet its tangent
// is held to that face's tangent plane like any other.
TEST_F(CurveOnFaces, TangentAtAPointDefinedOnAFaceIsHeldToThatFace) {
    MakeFaces();
    // (0.3, 0.3) of the surface is (0.6, 0.6) of the first quarter.
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, faces[0], Scalar(0.6), Scalar(0.6));
    ASSERT_NE(onFace, NULL_TAG);
    const Vector3 n = Normal(0.3, 0.3), t = Tangent(0.3, 0.3, 1, 1);
    const tag_t dir = Direction(std::cos(3 * kDegree) * t + std::sin(3 * kDegree) * n);
    const std::vector<tag_t> points = {PointAt(sheet.At(0.1, 0.1)), onFace, PointAt(sheet.At(0.8, 0.7))};
    EXPECT_EQ(EvaluationCode(Spline(points, {0, 1, 0}, {0, dir, 0}, Collector(faces), kTol, 2)), 1520041);
    EXPECT_EQ(EvaluationCode(Spline(points, {0, 1, 0}, {0, dir, 0}, Collector(faces), kTol, 5)), 0);
}

// Eighty points, more than the first pass has samples: every one stays a point
// the fit passes through.
TEST_F(CurveOnFaces, EveryDefiningPointIsKeptWhenThereAreMoreThanSamples) {
    MakeFaces();
    std::vector<Point3> at;
    const std::vector<tag_t> points = PathPoints(80, &at);
    const tag_t spline = Spline(points, std::vector<int>(80, 0), {}, Collector(faces), 0.05);
    SO_update_called_from_create(spline, SO_update_within_modeling);
    ASSERT_EQ(RM_ask_out_of_date_state(spline), false);
    const Handle(Geom_BSplineCurve) curve = CurveTwin(spline);
    for (const Point3& p : at) EXPECT_LE(DistanceToCurve(curve, p), kOnPoint);
}

// Too few points for a closed curve: the curve's own tag comes back, nothing is
// rebuilt. A fit that cannot meet the tolerance still gives the curve, and only
// the tolerance status says so.
TEST_F(CurveOnFaces, ShortClosedDefinitionAndOutOfToleranceFitStillSucceed) {
    MakeFaces();
    const tag_t collector = Collector(faces);
    const tag_t closed = Spline({PointAt(sheet.At(0.2, 0.2)), PointAt(sheet.At(0.7, 0.8))}, {0, 0}, {}, collector);
    Parms(closed)->SetPeriodicity(true);
    tag_t result = NULL_TAG;
    EXPECT_EQ(Parms(closed)->evaluate_curve_parms(SO_update_mode_t{}, closed, &result), SO_evaluate_ok);
    EXPECT_EQ(result, closed);

    const tag_t tight = Spline(PathPoints(12), std::vector<int>(12, 0), {}, collector, 1e-7);
    Parms(tight)->SetNumSegments(1);
    SO_update_called_from_create(tight, SO_update_within_modeling);
    EXPECT_EQ(RM_ask_out_of_date_state(tight), false);
    EXPECT_FALSE(Parms(tight)->IsCurveInTolerance());
    EXPECT_TRUE(Parms(tight)->GetAllowOutOfTolerance() == false);  // never set outside the builder exchange
}

// The fit's segments: half the points by default, the requested number when it
// is not above that.
TEST_F(CurveOnFaces, FitSegmentsFollowTheRequestUpToHalfThePoints) {
    const tag_t spline = BCURVE__create(Orvo::ModlCurve::CurveOnSurfaceParmsClassId);
    CurveOnSurfaceParms* d = Parms(spline);
    d->InitCreate();
    d->SetDegree(3);
    d->SetDistanceTolerance(kTol);
    std::vector<double> xyz;
    for (int i = 0; i < 129; ++i) xyz.insert(xyz.end(), {double(i), std::sin(0.1 * i), 0.0});
    const std::vector<int> kinds(129, 0);
    for (const auto& [requested, expected] : {std::pair{0, 64}, {10, 10}, {100, 64}}) {
        d->SetNumSegments(requested);
        BCDF_s* record = d->CreateFitBCDF(nullptr, 129, xyz.data(), kinds.data());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(BCDF_return_num_segments(record), expected) << requested;
        BCDF_free_structure(record);
    }
}

// ---- Inferred conditions ----------------------------------------------------------------------

// An automatic point on a face gets a direction on that face, in its tangent
// plane; another evaluation keeps the direction's tag and leaves no object
// behind. An automatic G2 point on neither face nor curve ends with no
// condition.
TEST_F(CurveOnFaces, InferredDirectionsLieOnTheFaceAndKeepTheirTags) {
    MakeFaces();
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, faces[0], Scalar(0.6), Scalar(0.6));
    const std::vector<tag_t> points = {PointAt(sheet.At(0.1, 0.1)), onFace, PointAt(sheet.At(0.6, 0.5)),
                                       PointAt(sheet.At(0.8, 0.7))};
    const tag_t spline = Spline(points, {0, 101, 102, 0}, {}, Collector(faces));
    SO_update_called_from_create(spline, SO_update_within_modeling);
    ASSERT_EQ(RM_ask_out_of_date_state(spline), false);
    CurveOnSurfaceParms* d = Parms(spline);
    int n = 0, *t = nullptr, *dt = nullptr;
    d->GetConstraintTypes(&n, &t, &dt);
    EXPECT_EQ(t[1], 101);
    EXPECT_EQ(t[2], 0);
    SM_free(t);
    SM_free(dt);
    ASSERT_EQ(d->GetTangentDirsLength(), 1);
    const tag_t dir = d->GetTangentDir(0);
    ASSERT_NE(dir, NULL_TAG);
    EXPECT_NEAR(Orvo::Math::Dot(DIRR_ask_direction(dir), Normal(0.3, 0.3)), 0.0, 1e-9);
    EXPECT_EQ(d->GetCurvaturesLength(), 0);

    const std::size_t objects = OM_ask_object_count();
    SO_evaluate(spline);
    UPDATE_do_update();
    EXPECT_EQ(d->GetTangentDir(0), dir);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// An automatic G2 point on a face whose direction is given by an angle: the
// direction is the slope brought into the tangent plane, and the curvature is
// the face's normal section along it (not the curvature of a parameter line).
TEST_F(CurveOnFaces, AnAngleDirectionTakesTheNormalSectionCurvature) {
    MakeFaces();
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, faces[0], Scalar(0.6), Scalar(0.6));
    const std::vector<tag_t> points = {PointAt(sheet.At(0.1, 0.1)), onFace, PointAt(sheet.At(0.6, 0.5)),
                                       PointAt(sheet.At(0.8, 0.7))};
    const tag_t spline = Spline(points, {0, 102, 0, 0}, {}, Collector(faces), kTol, kAngleTol, {0, 1, 0, 0});
    SO_update_called_from_create(spline, SO_update_within_modeling);
    ASSERT_EQ(RM_ask_out_of_date_state(spline), false);
    CurveOnSurfaceParms* d = Parms(spline);
    ASSERT_EQ(d->GetTangentDirsLength(), 1);
    ASSERT_EQ(d->GetCurvaturesLength(), 1);
    const tag_t dir = d->GetTangentDir(0), curvature = d->GetCurvature(0);
    // The direction is the points' slope at the point brought into the tangent plane.
    std::vector<double> xyz(12);
    for (int i = 0; i < 4; ++i) ES_ask_coordinates_of_point(points[i], &xyz[3 * i]);
    BCDF_s* record = BCDF_create_df_from_pts(xyz.data(), 4, 3, 0);
    Vector3 slope;
    ASSERT_EQ(BCDF_CALC_auto_slope(record, 1, slope.data()), 0);
    BCDF_free_structure(record);
    const Vector3 n = Normal(0.3, 0.3);
    Vector3 inPlane = slope - Orvo::Math::Dot(slope, n) * n;
    inPlane = (1.0 / Orvo::Math::Norm(inPlane)) * inPlane;
    EXPECT_LT(Orvo::Math::Norm(DIRR_ask_direction(dir) - inPlane), 1e-9);
    // its angle from the first parameter direction is a scalar in degrees
    tag_t angle = NULL_TAG;
    DIRR_ask_on_surf_section(dir, &angle);
    EXPECT_EQ(SCALAR_ask_dimensionality(angle), SCALAR_dim_angle);

    tag_t face = NULL_TAG, u = NULL_TAG, v = NULL_TAG;
    POINT_ask_surface_parms(onFace, &face, &u, &v);
    const tag_t uv[2] = {u, v};
    auto curvatureOf = [&](int option, tag_t along) {
        return OFFSET_ask_offset(
            OFFSET_create_surf_cvtr(part, SO_update_within_modeling, face, uv, false, option, along));
    };
    const Vector3 k = OFFSET_ask_offset(curvature);
    EXPECT_LT(Orvo::Math::Norm(k - curvatureOf(2, dir)), 1e-9);
    EXPECT_GT(Orvo::Math::Norm(k - curvatureOf(1, NULL_TAG)), 1e-6);

    // Without the angle, the direction runs along the parameter line nearer the
    // slope, and the curvature is that line's.
    const tag_t plain = Spline(points, {0, 102, 0, 0}, {}, Collector(faces));
    SO_update_called_from_create(plain, SO_update_within_modeling);
    CurveOnSurfaceParms* e = Parms(plain);
    ASSERT_EQ(e->GetCurvaturesLength(), 1);
    const bool alongU = std::abs(Orvo::Math::Dot(inPlane, Tangent(0.3, 0.3, 1, 0))) >
                        std::abs(Orvo::Math::Dot(inPlane, Tangent(0.3, 0.3, 0, 1)));
    const Vector3 line = Tangent(0.3, 0.3, alongU ? 1 : 0, alongU ? 0 : 1);
    EXPECT_NEAR(std::abs(Orvo::Math::Dot(DIRR_ask_direction(e->GetTangentDir(0)), line)), 1.0, 1e-9);
    EXPECT_LT(Orvo::Math::Norm(OFFSET_ask_offset(e->GetCurvature(0)) - curvatureOf(alongU ? 0 : 1, NULL_TAG)), 1e-9);
    EXPECT_GT(Orvo::Math::Norm(OFFSET_ask_offset(e->GetCurvature(0)) - curvatureOf(alongU ? 1 : 0, NULL_TAG)), 1e-6);
}

// A slope along the face normal leaves nothing in the tangent plane to follow:
// the automatic point gets no direction, falls back to no condition, and
// nothing made for it stays behind.
TEST_F(CurveOnFaces, SlopeAlongTheNormalInfersNothing) {
    MakeFaces();
    const tag_t onFace = POINT_create_on_surface(part, SO_update_within_modeling, faces[0], Scalar(0.6), Scalar(0.6));
    const Point3 p = sheet.At(0.3, 0.3);
    const Vector3 n = Normal(0.3, 0.3);
    const std::vector<tag_t> points = {PointAt({p.x - 10 * n.x, p.y - 10 * n.y, p.z - 10 * n.z}), onFace,
                                       PointAt({p.x + 10 * n.x, p.y + 10 * n.y, p.z + 10 * n.z})};
    const tag_t spline = Spline(points, {0, 101, 0}, {}, Collector(faces));
    CurveOnSurfaceParms* d = Parms(spline);
    const std::size_t objects = OM_ask_object_count();
    d->ComputeAutoConstraints();
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_EQ(d->GetConstraintTypeElem(1), 0);
    EXPECT_EQ(d->GetTangentDirsLength(), 0);

    // Slanted off the normal, the same point gets its direction.
    const Vector3 t = Tangent(0.3, 0.3, 1, 0);
    const std::vector<tag_t> slanted = {
        points[0], onFace, PointAt({p.x + 10 * n.x + 5 * t.x, p.y + 10 * n.y + 5 * t.y, p.z + 10 * n.z + 5 * t.z})};
    CurveOnSurfaceParms* e = Parms(Spline(slanted, {0, 101, 0}, {}, Collector(faces)));
    e->ComputeAutoConstraints();
    EXPECT_EQ(e->GetConstraintTypeElem(1), 0x11);
    EXPECT_EQ(e->GetTangentDirsLength(), 1);
}

// ---- Face caches --------------------------------------------------------------------------

// Kept caches hold their face's data between evaluations; asking for the same
// face keeps it, a null face frees it.
TEST_F(CurveOnFaces, CachesAreKeptWhenAskedAndRefreshedByFace) {
    MakeFaces();
    const tag_t spline = Spline(PathPoints(6), std::vector<int>(6, 0), {}, Collector(faces));
    CurveOnSurfaceParms* d = Parms(spline);
    d->SetUseCacheData(true);
    SO_update_called_from_create(spline, SO_update_within_modeling);
    ASSERT_EQ(d->GetCacheDataLength(), 4);
    Orvo::ModlCurve::CurveOnSurfaceCacheData* cache = d->GetCacheDataElem(0);
    void *surface = nullptr, *samples = nullptr;
    int count = 0;
    cache->GetSurfaceData(&surface, &count, &samples);
    EXPECT_NE(surface, nullptr);
    EXPECT_GT(count, 0);
    EXPECT_EQ(cache->GetFaceTag(), faces[0]);
    EXPECT_TRUE(cache->UpdateCacheData(faces[0]));
    void* again = nullptr;
    cache->GetSurfaceData(&again, &count, &samples);
    EXPECT_EQ(again, surface);
    double low[3], high[3];
    cache->GetBoxMinCorner(low);
    cache->GetBoxMaxCorner(high);
    EXPECT_LT(low[0], 1.0);
    EXPECT_NEAR(high[0], kSize / 2, 1.0);
    EXPECT_FALSE(cache->UpdateCacheData(NULL_TAG));
    EXPECT_EQ(cache->GetFaceTag(), NULL_TAG);

    // A new face asleep is refused, and the cache keeps nothing of its former
    // face; one refused face makes the refresh of fresh caches false.
    EXPECT_TRUE(cache->UpdateCacheData(faces[0]));
    RM_set_sleep_state(faces[1], true);
    EXPECT_FALSE(cache->UpdateCacheData(faces[1]));
    EXPECT_EQ(cache->GetFaceTag(), NULL_TAG);
    EXPECT_EQ(cache->GetTkFace(), 0);
    d->SetUseCacheData(false);
    EXPECT_FALSE(d->UpdateCacheData());
    // Kept caches go too when a face is refused in an evaluation.
    d->SetUseCacheData(true);
    EXPECT_EQ(EvaluationCode(spline), 1520020);
    EXPECT_EQ(d->GetCacheDataLength(), 0);
    RM_set_sleep_state(faces[1], false);
    EXPECT_TRUE(d->UpdateCacheData());
    // Fewer faces: as many caches as faces.
    d->SetFaceCollector(Collector({faces[0]}));
    EXPECT_TRUE(d->UpdateCacheData());
    EXPECT_EQ(d->GetCacheDataLength(), 1);
    d->SetUseCacheData(false);
    d->DeleteCacheData();
    EXPECT_EQ(d->GetCacheDataLength(), 0);
}

// ---- Conversion and parents ------------------------------------------------------------------

// An older definition converts: its face becomes a collector of that face, its
// points on the face become points at the fractions of the face's parameter
// box, its degree and refit settings become the degree and segments; the
// converted curve lies on the face.
TEST_F(CurveOnFaces, OlderDefinitionConvertsToOneOnTheSameFace) {
    MakeFaces();
    const tag_t face = faces[3];
    TK_UVBOX_s box;
    ASSERT_EQ(TK_FACE_find_uvbox(ES_solid_ask_tavrid_tag(face), &box), TK_ERROR_no_errors);
    const double u = box.param[0] + 0.25 * (box.param[2] - box.param[0]);
    const double v = box.param[1] + 0.5 * (box.param[3] - box.param[1]);
    const tag_t scalars[2] = {Scalar(u), Scalar(v)};
    const tag_t older = POINT_create_on_surf(part, SO_update_within_modeling, face, scalars);
    std::vector<tag_t> points = {PointAt(sheet.At(0.55, 0.6)), older, PointAt(sheet.At(0.9, 0.9))};
    BCURVE_COS_data_t data{};
    data.face = face;
    data.nump = 3;
    data.points = points.data();
    data.tol = kTol;
    data.degree = 5;
    const tag_t olderSpline = BCURVE_create_cos_v18(SO_update_within_modeling, &data);
    ASSERT_NE(olderSpline, NULL_TAG);
    auto* olderParms = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(olderSpline));

    CurveOnSurfaceParms* converted = Orvo::ModlCurve::CurveOnSurfaceParmsFactory::CreateFromV18Parms(olderParms);
    EXPECT_EQ(converted->GetDegree(), 5);
    EXPECT_EQ(converted->GetNumSegments(), 0);
    EXPECT_EQ(converted->GetDistanceTolerance(), kTol);
    EXPECT_EQ(converted->GetAlgorithmVersion(), 90);
    ASSERT_EQ(SC_collector_ask_rule_count(converted->GetFaceCollector()), 1);
    EXPECT_EQ(SC_collector_ask_rule_face(converted->GetFaceCollector(), 0), face);
    ASSERT_EQ(converted->GetNumberOfPoints(), 3);
    EXPECT_EQ(converted->GetPoint(0), points[0]);
    const tag_t moved = converted->GetPoint(1);
    ASSERT_TRUE(POINT_is_on_surface(moved));
    double fractions[2];
    POINT_ask_surface_uv_values(moved, fractions);
    EXPECT_NEAR(fractions[0], 0.25, 1e-12);
    EXPECT_NEAR(fractions[1], 0.5, 1e-12);
    OM_delete_object(converted);

    // Refit settings give degree and segments; the converted curve lies on the face.
    BCURVE_set_cos_parms_v18(olderSpline, bc_rebuild_option_data_s{4, 1});
    const tag_t spline = BCURVE__create(-1);
    SO_set_parms(spline, Orvo::ModlCurve::CurveOnSurfaceParmsFactory::CreateFromV18Parms(olderParms));
    EXPECT_EQ(Parms(spline)->GetDegree(), 4);
    EXPECT_EQ(Parms(spline)->GetNumSegments(), 1);
    Parms(spline)->SetNumSegments(0);
    SO_update_called_from_create(spline, SO_update_within_modeling);
    ASSERT_EQ(RM_ask_out_of_date_state(spline), false);
    EXPECT_LE(LargestGap(spline), kTol);
    EXPECT_LE(DistanceToCurve(CurveTwin(spline), sheet.At(0.55, 0.6)), kOnPoint);
}

// Without a face there is no collector; refit data counts only with direction
// 1, method 2 and more than two values, else the older degree gives 5 or 3 with
// no segments; the periodic flag carries over. No older definition is refused.
TEST_F(CurveOnFaces, OlderDefinitionWithoutRefitOrFaceTakesItsDegreeByRule) {
    MakeFaces();
    std::vector<tag_t> points = {PointAt(sheet.At(0.55, 0.6)), PointAt(sheet.At(0.7, 0.75)), PointAt(sheet.At(0.9, 0.9))};
    BCURVE_COS_data_t data{};
    data.face = faces[3];
    data.nump = 3;
    data.points = points.data();
    data.tol = kTol;
    data.degree = 5;
    const tag_t olderSpline = BCURVE_create_cos_v18(SO_update_within_modeling, &data);
    ASSERT_NE(olderSpline, NULL_TAG);
    BCURVE_set_cos_parms_v18(olderSpline, bc_rebuild_option_data_s{4, 1});
    auto* older = static_cast<Orvo::BCURVE_cos_parms*>(SO_ask_parms(olderSpline));
    Orvo::OM::Object* refit = older->GetDoRefit();
    ASSERT_NE(refit, nullptr);
    older->SetFace(NULL_TAG);
    older->SetPeriodic(1);
    struct Row {
        int direction, method, values;
        short degree;
        int wantDegree, wantSegments;
    };
    const Row rows[] = {
        {1, 2, 3, 5, 4, 1},  // the refit's degree and segments
        {0, 2, 3, 5, 5, 0},  // another direction
        {1, 1, 3, 3, 3, 0},  // another method
        {1, 2, 2, 5, 5, 0},  // too few values
        {1, 2, 2, 4, 3, 0},  // a degree other than 5 gives 3
    };
    for (const Row& row : rows) {
        OM_set_int(refit, Orvo::MODL_refit_data::directionAttId, row.direction);
        OM_set_int(refit, Orvo::MODL_refit_data::methodAttId, row.method);
        OM_set_array_length(refit, Orvo::MODL_refit_data::valuesAttId, row.values);
        older->SetDegree(row.degree);
        CurveOnSurfaceParms* converted = Orvo::ModlCurve::CurveOnSurfaceParmsFactory::CreateFromV18Parms(older);
        EXPECT_EQ(converted->GetDegree(), row.wantDegree) << row.direction << row.method << row.values;
        EXPECT_EQ(converted->GetNumSegments(), row.wantSegments) << row.direction << row.method << row.values;
        EXPECT_EQ(converted->GetFaceCollector(), NULL_TAG);
        EXPECT_TRUE(converted->IsPeriodic());
        EXPECT_EQ(converted->GetNumberOfPoints(), 3);
        OM_delete_object(converted);
    }
    EXPECT_EQ(testsupport::CodeOf([] { Orvo::ModlCurve::CurveOnSurfaceParmsFactory::CreateFromV18Parms(nullptr); }),
              1520020);
}

// Replaced faces are replaced in the collector, which stays the definition's;
// other parents in the definition. Without modelling-update parents any live
// link may go; with them, only one of them, and all go with it.
TEST_F(CurveOnFaces, ParentsAreReplacedInTheCollectorAndTheDefinition) {
    MakeFaces();
    const tag_t collector = Collector({faces[0]});
    const std::vector<tag_t> points = {PointAt(sheet.At(0.1, 0.1)), PointAt(sheet.At(0.4, 0.3))};
    const tag_t spline = Spline(points, {0, 0}, {}, collector);
    const tag_t other = PointAt(sheet.At(0.2, 0.1));
    OM_tag_map map;
    map.Insert(faces[0], faces[1]);
    map.Insert(points[0], other);
    CurveOnSurfaceParms* d = Parms(spline);
    EXPECT_EQ(d->replace_parents(&map), 0);
    EXPECT_EQ(d->GetFaceCollector(), collector);
    EXPECT_EQ(SC_collector_ask_rule_face(collector, 0), faces[1]);
    ASSERT_EQ(SC_collector_ask_face_refs(collector).size(), 1u);
    EXPECT_EQ(FREF_ask_zw_eid(SC_collector_ask_face_refs(collector)[0]), faces[1]);
    EXPECT_EQ(d->GetPoint(0), other);
    EXPECT_EQ(d->GetPoint(1), points[1]);

    // A map naming the collector itself: the definition's parents are replaced
    // as any definition's, the collector with them; the old collector's rules
    // are left as they are.
    const tag_t second = Collector({faces[2]});
    OM_tag_map whole;
    whole.Insert(collector, second);
    whole.Insert(faces[1], faces[3]);
    EXPECT_EQ(d->replace_parents(&whole), 0);
    EXPECT_EQ(d->GetFaceCollector(), second);
    EXPECT_EQ(SC_collector_ask_rule_face(collector, 0), faces[1]);
    EXPECT_EQ(SC_collector_ask_rule_face(second, 0), faces[2]);

    EXPECT_FALSE(d->delete_so_link(NULL_TAG));
    EXPECT_FALSE(d->delete_so_link(OM_ask_tombstone_tag()));
    EXPECT_TRUE(d->delete_so_link(points[1]));

    const tag_t features[2] = {FREC_create(part, 4), FREC_create(part, 5)};
    SO_set_modeling_update_parents(d, {features[0], features[1]});
    EXPECT_FALSE(d->delete_so_link(points[1]));
    EXPECT_EQ(SO_ask_modeling_update_parents(d).size(), 2u);
    EXPECT_TRUE(d->delete_so_link(features[1]));
    EXPECT_TRUE(SO_ask_modeling_update_parents(d).empty());
}

}  // namespace
