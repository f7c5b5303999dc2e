// Proportional deformers: the vector system's choice by the number of associative
// points and its fallback to the old positions, the translation, the
// two-point deformer against positions worked out by hand (open and closed
// loops) with its frame, parameters and vector scaling, and the free-form
// deformer's box and deformation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "numera/vector.h"
#include "splines/proportional_deformers.h"
#include "splines/scale_deformers.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::ModlCurve::BCurveProportionalDeformerFFD;
using Orvo::ModlCurve::BCurveProportionalDeformerScodef;
using Orvo::ModlUtils::VectorSystemDeformer;
using Orvo::ModlUtils::VectorSystemElement;

namespace {

VectorSystemElement Element(Point3 old, Point3 now, bool associative) {
    VectorSystemElement e;
    VectorSystemDeformer::InitializeElement(e);
    e.oldPosition = old;
    e.newPosition = e.deformedPosition = now;
    e.isAssociative = associative;
    return e;
}

Point3 Plus(Point3 p, Vector3 d) { return {p.x + d.x, p.y + d.y, p.z + d.z}; }

// Five points along x, the associative ones at 1 and 3 (those with `moves` set
// moving by it).
void LoadLine(VectorSystemDeformer& system, Vector3 atOne, Vector3 atThree, bool plainMoved = false) {
    for (int i = 0; i < 5; ++i) {
        const Point3 old{double(i), 0, 0};
        const bool associative = i == 1 || i == 3;
        Point3 now = old;
        if (i == 1) now = Plus(old, atOne);
        if (i == 3) now = Plus(old, atThree);
        if (!associative && plainMoved) now = Plus(old, {0, 0, 9});
        system.PushElement(Element(old, now, associative));
    }
}

TEST(VectorSystem, NoneOneAndThreeAssociativePoints) {
    {  // none: the points stay as loaded
        VectorSystemDeformer system;
        system.PushElement(Element({0, 0, 0}, {1, 2, 3}, false));
        system.DeformPoints();
        testsupport::ExpectNear3(system.GetElement(0).deformedPosition, 1, 2, 3, 1e-12);
    }
    {  // one moved by D: every point is its old position plus D, moved plain ones too
        VectorSystemDeformer system;
        system.PushElement(Element({0, 0, 0}, {0, 0, 0}, false));
        system.PushElement(Element({1, 0, 0}, {1, 2, 0}, true));
        system.PushElement(Element({2, 0, 0}, {5, 5, 5}, false));
        system.DeformPoints();
        testsupport::ExpectNear3(system.GetElement(0).deformedPosition, 0, 2, 0, 1e-12);
        testsupport::ExpectNear3(system.GetElement(1).deformedPosition, 1, 2, 0, 1e-12);
        testsupport::ExpectNear3(system.GetElement(2).deformedPosition, 2, 2, 0, 1e-12);
    }
    {  // the one associative point first in the list
        VectorSystemDeformer system;
        system.PushElement(Element({1, 0, 0}, {1, 0, 3}, true));
        system.PushElement(Element({2, 0, 0}, {2, 0, 0}, false));
        system.DeformPoints();
        testsupport::ExpectNear3(system.GetElement(1).deformedPosition, 2, 0, 3, 1e-12);
    }
    {  // one that did not move: every point at its old position
        VectorSystemDeformer system;
        system.PushElement(Element({1, 0, 0}, {1, 0, 0}, true));
        system.PushElement(Element({2, 0, 0}, {7, 0, 0}, false));
        system.DeformPoints();
        testsupport::ExpectNear3(system.GetElement(1).deformedPosition, 2, 0, 0, 1e-12);
    }
    {  // three: the free-form deformer carries the associative points onto their
        // new positions and the plain one along; vectors stay as they are
        VectorSystemDeformer system;
        // The plain point stands still (its new position is its old one): only the
        // deformation moves it.
        for (int i = 0; i < 4; ++i)
            system.PushElement(Element({double(i), 0, 0}, {double(i), i != 2 ? 1.0 : 0.0, 0}, i != 2));
        system.GetElement(2).hasTangent = true;
        system.GetElement(2).tangent = {0, 3, 0};
        system.DeformPoints();
        system.DeformVectors();
        for (int i = 0; i < 4; ++i) {
            if (i == 2) continue;
            testsupport::ExpectNear3(system.GetElement(i).deformedPosition, i, 1, 0, 1e-9);
        }
        EXPECT_GT(system.GetElement(2).deformedPosition.y, 0.5);
        EXPECT_EQ(system.GetElement(2).tangent.y, 3.0);
    }
    {  // two associative points that both stay: the deformer cannot, old positions back
        VectorSystemDeformer system;
        LoadLine(system, {0, 0, 0}, {0, 0, 0}, true);
        system.DeformPoints();
        for (int i = 0; i < 5; ++i) testsupport::ExpectNear3(system.GetElement(i).deformedPosition, i, 0, 0, 1e-12);
    }
    VectorSystemDeformer empty;
    EXPECT_EQ(testsupport::CodeOf([&] { empty.GetElement(0); }), Orvo::OM::kIndexOutOfRangeError);
    empty.PushElement(Element({1, 1, 1}, {1, 1, 1}, false));
    EXPECT_EQ(testsupport::CodeOf([&] { empty.GetElement(-1); }), Orvo::OM::kIndexOutOfRangeError);
}

// An initialised element holds zero positions and vectors and no flag set.
TEST(VectorSystem, InitializeElementClearsEverything) {
    VectorSystemElement e = Element({1, 2, 3}, {4, 5, 6}, true);
    e.hasTangent = e.hasCurvature = e.hasFlow = true;
    e.tangent = e.curvature = e.flow = {7, 8, 9};
    VectorSystemDeformer::InitializeElement(e);
    for (const auto* v : {&e.oldPosition, &e.newPosition, &e.deformedPosition}) testsupport::ExpectNear3(*v, 0, 0, 0, 0.0);
    for (const auto* v : {&e.tangent, &e.curvature, &e.flow}) testsupport::ExpectNear3(*v, 0, 0, 0, 0.0);
    EXPECT_FALSE(e.isAssociative || e.hasTangent || e.hasCurvature || e.hasFlow);
}

// The translation and the free-form deformer leave vectors alone and answer true.
TEST(ProportionalDeformers, TranslationAndFreeFormKeepVectors) {
    Orvo::ModlUtils::VectorSystemElements elements = {Element({0, 0, 0}, {1, 0, 0}, true)};
    elements[0].hasTangent = true;
    elements[0].tangent = {0, 2, 0};
    Orvo::ModlCurve::BCurveProportionalDeformerTranslate translate;
    BCurveProportionalDeformerFFD ffd;
    EXPECT_TRUE(translate.DeformVectors(elements));
    EXPECT_TRUE(ffd.DeformVectors(elements));
    testsupport::ExpectNear3(elements[0].tangent, 0, 2, 0, 0.0);
}

// The translation deforms only with exactly one associative point: with none or
// two it answers false and changes nothing.
TEST(ProportionalDeformers, TranslationNeedsExactlyOneAssociativePoint) {
    for (int associative : {0, 2}) {
        Orvo::ModlUtils::VectorSystemElements elements;
        for (int i = 0; i < 3; ++i) elements.push_back(Element({double(i), 0, 0}, {double(i), 5, 0}, i < associative));
        Orvo::ModlCurve::BCurveProportionalDeformerTranslate translate;
        EXPECT_FALSE(translate.DeformPoints(elements)) << associative;
        for (int i = 0; i < 3; ++i) testsupport::ExpectNear3(elements[i].deformedPosition, i, 5, 0, 0.0);
    }
}

// Every form of new takes the deformer from the host's memory manager and a
// delete through the interface gives it back; each deformer keeps its own
// closed-loop flag, and the two that supply none cannot be made.
TEST(ProportionalDeformers, HostMemoryAndOwnClosedLoopFlags) {
    using namespace Orvo::ModlCurve;
    static_assert(std::is_abstract_v<BCurveProportionalDeformerScale>);
    static_assert(std::is_abstract_v<BCurveProportionalDeformerLinearScaling>);
    const std::size_t before = SM_ask_live_blocks();
    IBCurveProportionalDeformer* made[] = {
        new BCurveProportionalDeformerTranslate, new (__FILE__, __LINE__) BCurveProportionalDeformerScodef,
        new (__FILE__, __LINE__, 1) BCurveProportionalDeformerFFD, new (7) BCurveProportionalDeformerTranslate};
    EXPECT_EQ(SM_ask_live_blocks(), before + 4);
    made[1]->SetIsClosedLoop(true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(made[i]->IsClosedLoop(), i == 1) << i;
    for (IBCurveProportionalDeformer* d : made) delete d;
    auto* many = new (__FILE__, __LINE__) BCurveProportionalDeformerScodef[3];
    EXPECT_EQ(SM_ask_live_blocks(), before + 1);
    delete[] many;
    EXPECT_EQ(SM_ask_live_blocks(), before);
}

TEST(VectorSystem, ClosedLoopFlagReachesOnlyTheChosenDeformer) {
    VectorSystemDeformer open;
    LoadLine(open, {1, 0, 0}, {0, 0, 0});
    open.DeformPoints();
    EXPECT_FALSE(open.ScodefDeformer().IsClosedLoop());
    VectorSystemDeformer closed;
    LoadLine(closed, {1, 0, 0}, {0, 0, 0});
    closed.SetIsClosedLoop(true);
    closed.DeformPoints();
    EXPECT_TRUE(closed.ScodefDeformer().IsClosedLoop());
    EXPECT_FALSE(closed.TranslateDeformer().IsClosedLoop());
    EXPECT_FALSE(closed.FFDDeformer().IsClosedLoop());
}

// Points along x, b = 1 moved by (1, 1, 0), a = 3 still. No normal survives, so
// Y is the perpendicular of X = (1, 0, 0), (0, 0, 1), and Z = X x Y = (0, -1, 0);
// the steps along Y and Z are all raised to 1e-10, so the parameters along every
// axis are 0, 1/4, 1/2, 3/4, 1. Weights of b: (t_a - t_l) / (t_a - t_b), that is
// 1.5, 1, 0.5, 0, -0.5: point l moves by that weight times (1, 1, 0).
TEST(TwoPointDeformer, OpenLineWorkedByHand) {
    std::vector<Point3> P;
    for (int i = 0; i < 5; ++i) P.push_back({double(i), 0, 0});
    Vector3 X, Y, Z;
    ASSERT_TRUE(BCurveProportionalDeformerScodef::ComputeDeformationFrame(P, 1, 3, X, Y, Z));
    testsupport::ExpectNear3(Y, 0, 0, 1, 1e-12);
    testsupport::ExpectNear3(Z, 0, -1, 0, 1e-12);
    std::vector<double> t(5, 7.0);  // every entry written, the first with 0
    BCurveProportionalDeformerScodef::ComputeAxisParameters(P, Z, t);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(t[i], 0.25 * i, 1e-12);

    VectorSystemDeformer system;
    LoadLine(system, {1, 1, 0}, {0, 0, 0});
    system.DeformPoints();
    const double weight[5] = {1.5, 1, 0.5, 0, -0.5};
    for (int l = 0; l < 5; ++l)
        testsupport::ExpectNear3(system.GetElement(l).deformedPosition, l + weight[l], weight[l], 0, 1e-12);

    // Only a moved, by (1, 1, 0); b by 5e-11, which counts as still. The weights
    // of a, (t_l - t_b) / (t_a - t_b), are -0.5, 0, 0.5, 1, 1.5, and b keeps its
    // old position exactly (the others take its 5e-11 in part).
    VectorSystemDeformer second;
    LoadLine(second, {0, 5e-11, 0}, {1, 1, 0});
    second.DeformPoints();
    for (int l : {0, 2, 3, 4})
        testsupport::ExpectNear3(second.GetElement(l).deformedPosition, l + weight[4 - l], weight[4 - l], 0, 1e-10);
    testsupport::ExpectNear3(second.GetElement(1).deformedPosition, 1, 0, 0, 0.0);
}

// Points in the plane z = 0: Z is the plane's normal, and every step along it is
// raised to 1e-10, so the parameters along Z are spaced evenly by index.
TEST(TwoPointDeformer, PlanarPointsGiveThePlaneNormalAndEvenSteps) {
    const std::vector<Point3> P = {{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 4, 0}};
    Vector3 X, Y, Z;
    ASSERT_TRUE(BCurveProportionalDeformerScodef::ComputeDeformationFrame(P, 0, 3, X, Y, Z));
    EXPECT_NEAR(std::fabs(Z.z), 1.0, 1e-12);
    std::vector<double> t(4);
    BCurveProportionalDeformerScodef::ComputeAxisParameters(P, Z, t);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(t[i], i / 3.0, 1e-12);
    // Two associative points at one place: no frame, and X, Y and Z come back zero.
    EXPECT_FALSE(BCurveProportionalDeformerScodef::ComputeDeformationFrame({{1, 1, 1}, {1, 1, 1}}, 0, 1, X, Y, Z));
    for (const Vector3& axis : {X, Y, Z}) testsupport::ExpectNear3(axis, 0, 0, 0, 0.0);

    // Only the last corner bends: its normal (0, 0, 1) is the mean, Y = Z x X.
    // (The perpendicular of X would give the opposite Y and Z.)
    ASSERT_TRUE(BCurveProportionalDeformerScodef::ComputeDeformationFrame({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}},
                                                                           0, 3, X, Y, Z));
    const double r = 1 / std::sqrt(10.0);
    testsupport::ExpectNear3(X, 3 * r, r, 0, 1e-12);
    testsupport::ExpectNear3(Y, -r, 3 * r, 0, 1e-12);
    testsupport::ExpectNear3(Z, 0, 0, 1, 1e-12);
    // A bent polygon whose mean normal N = (1, 0, 1)/sqrt 2 is not perpendicular to
    // X = (1, 1, 1)/sqrt 3: Y = N x X and Z = X x Y, neither of them unit.
    ASSERT_TRUE(BCurveProportionalDeformerScodef::ComputeDeformationFrame({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}},
                                                                           0, 3, X, Y, Z));
    testsupport::ExpectNear3(Y, -1 / std::sqrt(6.0), 0, 1 / std::sqrt(6.0), 1e-12);
    testsupport::ExpectNear3(Z, 1 / std::sqrt(18.0), -2 / std::sqrt(18.0), 1 / std::sqrt(18.0), 1e-12);
    // The mean is over the retained normals only: one of length 1.5e-10 among
    // straight corners is the mean by itself and still gives Z.
    ASSERT_TRUE(BCurveProportionalDeformerScodef::ComputeDeformationFrame(
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1.5e-10, 0}}, 0, 3, X, Y, Z));
    testsupport::ExpectNear3(Y, 0, 1, 0, 1e-9);
    testsupport::ExpectNear3(Z, 0, 0, 1, 1e-9);

    // Two points at one place: the one step is raised to 1e-10, a total that is
    // not above 1e-10 and so is not divided out.
    std::vector<double> two(2);
    BCurveProportionalDeformerScodef::ComputeAxisParameters({{1, 1, 1}, {1, 1, 1}}, Z, two);
    EXPECT_EQ(two[0], 0.0);
    EXPECT_EQ(two[1], 1e-10);
    // A parameter list of another size than the points is left as it is.
    std::vector<double> other = {7, 7, 7};
    BCurveProportionalDeformerScodef::ComputeAxisParameters(P, Z, other);
    for (double v : other) EXPECT_EQ(v, 7.0);
    std::vector<double> none;
    BCurveProportionalDeformerScodef::ComputeAxisParameters({}, Z, none);
    EXPECT_TRUE(none.empty());
}

// Three points from x = 1, b = 0 moved by (0, 1, 0), a = 2 still: every axis has
// the parameters 0, 1/2, 1, so the weights of b are 1, 1/2, 0. Two points alone
// differ by only 1e-10 along Y and Z: the deformer cannot, old positions back.
TEST(TwoPointDeformer, FirstPointAssociativeAndTwoPointsAlone) {
    VectorSystemDeformer system;
    system.PushElement(Element({1, 0, 0}, {1, 1, 0}, true));
    system.PushElement(Element({2, 0, 0}, {2, 0, 0}, false));
    system.PushElement(Element({3, 0, 0}, {3, 0, 0}, true));
    system.DeformPoints();
    testsupport::ExpectNear3(system.GetElement(0).deformedPosition, 1, 1, 0, 1e-12);
    testsupport::ExpectNear3(system.GetElement(1).deformedPosition, 2, 0.5, 0, 1e-12);
    testsupport::ExpectNear3(system.GetElement(2).deformedPosition, 3, 0, 0, 1e-12);

    VectorSystemDeformer pair;
    pair.PushElement(Element({1, 0, 0}, {1, 1, 0}, true));
    pair.PushElement(Element({3, 0, 0}, {3, 0, 0}, true));
    pair.DeformPoints();
    testsupport::ExpectNear3(pair.GetElement(0).deformedPosition, 1, 0, 0, 0.0);
}

// What the two-point deformer cannot deform it answers false: other than two
// associative points, or two whose parameters along one axis of the frame differ
// by 1e-10 or less, or two that both stayed. The first point moves by (0, 1, 0)
// unless the case says otherwise.
// - along X: a chord of 2e-10 in a line of length 5 (dX about 4e-11);
// - along Y: b and a next to each other in the plane z = 0, Y in the plane
//   across the chord, and a leg of 5 along it (dY about 2e-11);
// - along Z: b and a next to each other and a leg of 10 up and back down
//   (Z about (0, 0, 0.1), its total about 2, dZ about 5e-11, dY about 2e-9).
TEST(TwoPointDeformer, RefusesWhatItCannotDeform) {
    struct Case {
        const char* what;
        std::vector<Point3> points;
        std::vector<int> associative;
        int moving = 0;  // the point moved by (0, 1, 0); -1: none
    } cases[] = {
        {"one associative point", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, {0}},
        {"three associative points", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, {0, 1, 2}},
        {"neither associative point moved", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, {0, 2}, -1},
        {"parameters along X too close", {{0, 0, 0}, {2e-10, 0, 0}, {5, 0, 0}}, {0, 1}},
        {"parameters along Y too close", {{0, 0, 0}, {1, 0, 0}, {1, 5, 0}}, {0, 1}},
        {"parameters along Z too close", {{0, 0, 0}, {1, 0, 0}, {1, 0.5, 0}, {1, 0.5, 10}, {1, 0.5, 0}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Orvo::ModlUtils::VectorSystemElements elements;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const bool associative = std::count(c.associative.begin(), c.associative.end(), int(i)) > 0;
            const Point3 now = int(i) == c.moving ? Plus(c.points[i], {0, 1, 0}) : c.points[i];
            elements.push_back(Element(c.points[i], now, associative));
        }
        const Orvo::ModlUtils::VectorSystemElements before = elements;
        BCurveProportionalDeformerScodef deformer;
        EXPECT_FALSE(deformer.DeformPoints(elements));
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Point3& was = before[i].deformedPosition;
            testsupport::ExpectNear3(elements[i].deformedPosition, was.x, was.y, was.z, 0.0);
        }
    }
}

// Round a loop the parameters go 0 at b, 1 at a, and back down to 0 over the
// other arc: from (0, .2, .4, .6, .8, 1) with b = 1 and a = 3, the arc from b to
// a gives 0, .5, 1, and the other arc (1 - c) / (1 - span): 2/3, 1/3, 1/3.
TEST(TwoPointDeformer, ClosedLoopParameters) {
    std::vector<double> t = {0, 0.2, 0.4, 0.6, 0.8, 1.0};
    ASSERT_TRUE(BCurveProportionalDeformerScodef::MakeClosedLoopParameters(1, 3, t));
    const double want[6] = {1.0 / 3, 0, 0.5, 1, 2.0 / 3, 1.0 / 3};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(t[i], want[i], 1e-12) << i;
}

// The rectangle (0,0), (2,0), (2,1), (0,1), closed, b = 1 moved by (-2, 1, 1),
// a = 3 still. X = (-2, 1, 0)/sqrt 5, Z = (0, 0, 1), Y = (-1, -2, 0)/sqrt 5. With
// the first point appended, the steps along X are 4, 1, 4, 1 (over sqrt 5), so tX
// is 0, .4, .5, .9, 1, which the loop makes .8, 0, .2, 1, .8; along Y and Z the
// steps are even and the loop gives .5, 0, .5, 1, .5. b's displacement is
// sqrt 5 X + Z: point 0 moves by .2 (-2, 1, 0) + .5 (0, 0, 1), point 2 by
// .8 (-2, 1, 0) + .5 (0, 0, 1).
TEST(TwoPointDeformer, ClosedRectangleWorkedByHand) {
    VectorSystemDeformer system;
    const Point3 corner[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i)
        system.PushElement(Element(corner[i], i == 1 ? Plus(corner[i], {-2, 1, 1}) : corner[i], i == 1 || i == 3));
    system.SetIsClosedLoop(true);
    system.DeformPoints();
    testsupport::ExpectNear3(system.GetElement(0).deformedPosition, -0.4, 0.2, 0.5, 1e-12);
    testsupport::ExpectNear3(system.GetElement(1).deformedPosition, 0, 1, 1, 1e-12);
    testsupport::ExpectNear3(system.GetElement(2).deformedPosition, 0.4, 1.8, 0.5, 1e-12);
    testsupport::ExpectNear3(system.GetElement(3).deformedPosition, 0, 1, 0, 1e-12);
}

// Eight points round a circle, b = 1 and a = 5 moved apart: every point, point 0
// included, lies between the two along one arc, so no point moves by more along
// an axis of the frame than the larger of the two displacements; b and a move by
// their own displacements (the frame of a planar loop is orthonormal).
TEST(TwoPointDeformer, ClosedLoopStaysBetweenItsTwoPoints) {
    VectorSystemDeformer system;
    const Vector3 Db{0.3, -0.2, 0.1}, Da{-0.4, 0.5, 0.0};
    std::vector<Point3> old;
    for (int i = 0; i < 8; ++i) {
        const double angle = i * Orvo::Math::kTwoPi / 8;
        old.push_back({std::cos(angle), std::sin(angle), 0});
        Point3 now = old.back();
        if (i == 1) now = Plus(now, Db);
        if (i == 5) now = Plus(now, Da);
        system.PushElement(Element(old.back(), now, i == 1 || i == 5));
    }
    system.SetIsClosedLoop(true);
    system.DeformPoints();
    testsupport::ExpectNear3(system.GetElement(1).deformedPosition, old[1].x + Db.x, old[1].y + Db.y, old[1].z + Db.z,
                             1e-12);
    testsupport::ExpectNear3(system.GetElement(5).deformedPosition, old[5].x + Da.x, old[5].y + Da.y, old[5].z + Da.z,
                             1e-12);
    Vector3 X, Y, Z;
    ASSERT_TRUE(BCurveProportionalDeformerScodef::ComputeDeformationFrame(old, 1, 5, X, Y, Z));
    for (int l = 0; l < 8; ++l) {
        const Point3& d = system.GetElement(l).deformedPosition;
        const Vector3 moved{d.x - old[l].x, d.y - old[l].y, d.z - old[l].z};
        for (const Vector3& e : {X, Y, Z}) {
            const double limit = std::max(std::fabs(Orvo::Math::Dot(e, Db)), std::fabs(Orvo::Math::Dot(e, Da)));
            EXPECT_LE(std::fabs(Orvo::Math::Dot(e, moved)), limit + 1e-12) << l;
        }
    }
}

// Vectors scale with the distance between the two associative points: twice as far
// apart, every flagged vector doubles, curvature and flow vectors like tangents,
// associative elements' too. Two points that stood at one place give no ratio.
TEST(TwoPointDeformer, VectorsScaleWithTheDistanceOfTheTwoPoints) {
    VectorSystemDeformer system;
    system.PushElement(Element({0, 0, 0}, {0, 0, 0}, true));
    system.PushElement(Element({1, 0, 0}, {1, 0, 0}, false));
    system.PushElement(Element({2, 0, 0}, {4, 0, 0}, true));
    // Each element leaves one kind of vector unflagged: that one stays.
    for (int i = 0; i < 3; ++i) {
        VectorSystemElement& e = system.GetElement(i);
        e.hasTangent = i != 0;
        e.hasCurvature = i != 2;
        e.hasFlow = i == 1;
        e.tangent = {1, 2, 0};
        e.curvature = {0, 0.5, 0};
        e.flow = {0, 0, 3};
    }
    system.DeformVectors();
    for (int i = 0; i < 3; ++i) {
        const VectorSystemElement& e = system.GetElement(i);
        EXPECT_EQ(e.tangent.y, i != 0 ? 4.0 : 2.0);
        EXPECT_EQ(e.curvature.y, i != 2 ? 1.0 : 0.5);
        EXPECT_EQ(e.flow.z, i == 1 ? 6.0 : 3.0);
    }
    // Other than two associative points: false, nothing scaled.
    Orvo::ModlUtils::VectorSystemElements three = {Element({0, 0, 0}, {0, 0, 0}, true),
                                                   Element({1, 0, 0}, {1, 0, 0}, true),
                                                   Element({2, 0, 0}, {4, 0, 0}, true)};
    three[0].hasTangent = true;
    three[0].tangent = {1, 0, 0};
    EXPECT_FALSE(Orvo::ModlCurve::BCurveProportionalDeformerScodef().DeformVectors(three));
    EXPECT_EQ(three[0].tangent.x, 1.0);

    VectorSystemDeformer together;
    together.PushElement(Element({1, 1, 1}, {0, 0, 0}, true));
    together.PushElement(Element({1, 1, 1}, {2, 0, 0}, true));
    together.GetElement(0).hasTangent = true;
    together.GetElement(0).tangent = {1, 0, 0};
    Orvo::ModlCurve::BCurveProportionalDeformerScodef deformer;
    Orvo::ModlUtils::VectorSystemElements elements = {together.GetElement(0), together.GetElement(1)};
    EXPECT_FALSE(deformer.DeformVectors(elements));
    EXPECT_EQ(elements[0].tangent.x, 1.0);
}

}  // namespace

TEST(FreeFormDeformer, BoxAboutTheOrigin) {
    struct Case {
        const char* what;
        std::vector<Point3> points;
        double box[6];
    } cases[] = {
        {"every x within 1e-10 of 0", {{0, 1, 2}, {1e-11, 3, 4}, {-1e-11, 2, 5}}, {-10, -10, -20, 10, 30, 50}},
        {"x from 2 to 5", {{2, -1, 1}, {5, 1, 1}, {3, 0, 1}}, {-20, -10, -10, 50, 10, 10}},
        {"just below the running minimum: not lowered",
         {{2, 1, 1}, {2 - 5e-11, 2, 1}, {4, 3, 1}},
         {-20, -10, -10, 40, 30, 10}},
        {"exactly 1e-10 above the running maximum: not raised", {{4, 1, 1}, {4 + 1e-10, 2, 1}}, {-40, -10, -10, 40, 20, 10}},
        {"x from 5 down to 2, y down to -1: minima lowered", {{5, 1, 1}, {3, -1, 1}, {2, 0, 1}}, {-20, -10, -10, 50, 10, 10}},
        {"every y below 0: the top is ten times the maximum's size", {{1, -3, 1}, {2, -1, 1}}, {-10, -30, -10, 20, 10, 10}},
        {"x from 0 to 3, z from -2 to 0: only one end near 0 keeps the box",
         {{0, 1, -2}, {3, 1, 0}},
         {0, -10, -20, 30, 10, 0}},
    };
    BCurveProportionalDeformerFFD ffd;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        double box[6];
        ASSERT_TRUE(ffd.GetBoundingBox(t.points, box));
        for (int c = 0; c < 6; ++c) EXPECT_EQ(box[c], t.box[c]) << c;
    }
    double box[6];
    EXPECT_FALSE(ffd.GetBoundingBox({}, box));
    Orvo::ModlUtils::VectorSystemElements none;
    EXPECT_FALSE(ffd.DeformPoints(none));
}

TEST(FreeFormDeformer, CarriesTheAssociativePointsExactly) {
    // A wavy row of points near the origin and one far from it (x near 1000,
    // spread 5, its box thousands of times larger than the points).
    for (double centre : {0.0, 1000.0}) {
        SCOPED_TRACE(centre);
        Orvo::ModlUtils::VectorSystemElements elements;
        for (int i = 0; i < 9; ++i) {
            const double s = i / 8.0;
            const Point3 old{centre + 5 * s, centre + std::sin(4 * s), centre + 0.5 * std::cos(3 * s)};
            const bool associative = i % 2 == 0;
            const Point3 now = associative ? Plus(old, {0.1 * std::cos(i), 0.2 * s, -0.05 * i}) : old;
            elements.push_back(Element(old, now, associative));
        }
        const Orvo::ModlUtils::VectorSystemElements before = elements;
        BCurveProportionalDeformerFFD ffd;
        ASSERT_TRUE(ffd.DeformPoints(elements));
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (!elements[i].isAssociative) continue;
            EXPECT_LT(Orvo::Math::Distance(elements[i].deformedPosition.data(), before[i].newPosition.data()), 1e-9)
                << i;
        }
        // Nothing moved: every point stays where it was.
        for (auto& e : elements) e.newPosition = e.oldPosition;
        ASSERT_TRUE(ffd.DeformPoints(elements));
        for (const auto& e : elements)
            EXPECT_EQ(Orvo::Math::Distance(e.deformedPosition.data(), e.oldPosition.data()), 0.0);
    }
}

TEST(FreeFormDeformer, APointItCannotMapLeavesEveryPointAsItWas) {
    Orvo::ModlUtils::VectorSystemElements elements;
    for (int i = 0; i < 3; ++i) elements.push_back(Element({double(i), 0, 0}, {double(i), 1, 0}, true));
    elements.push_back(Element({std::nan(""), 0, 0}, {7, 7, 7}, false));
    BCurveProportionalDeformerFFD ffd;
    EXPECT_FALSE(ffd.DeformPoints(elements));
    for (int i = 0; i < 3; ++i) testsupport::ExpectNear3(elements[i].deformedPosition, i, 1, 0, 0.0);
    testsupport::ExpectNear3(elements[3].deformedPosition, 7, 7, 7, 0.0);
}
