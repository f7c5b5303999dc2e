// Scale and linear-scaling deformers, through a small subclass that supplies the
// closed-loop flag: refusals, the two plane passes of Scale against an
// independent complex-number form of its chord map, linear scaling along and
// across the chord, and the vectors scaled by the chord.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "splines/scale_deformers.h"
#include "testsupport/expect.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::ModlCurve::BCurveProportionalDeformerLinearScaling;
using Orvo::ModlCurve::BCurveProportionalDeformerScale;
using Orvo::ModlUtils::VectorSystemElement;
using Orvo::ModlUtils::VectorSystemElements;

namespace {

template <class Deformer>
class WithLoopFlag : public Deformer {
public:
    bool IsClosedLoop() const override { return m_closed; }
    void SetIsClosedLoop(bool closed) override { m_closed = closed; }

private:
    bool m_closed = false;
};
using Scale = WithLoopFlag<BCurveProportionalDeformerScale>;
using LinearScaling = WithLoopFlag<BCurveProportionalDeformerLinearScaling>;

VectorSystemElement Element(Point3 old, Point3 now, bool associative) {
    VectorSystemElement e;
    e.oldPosition = old;
    e.newPosition = e.deformedPosition = now;
    e.isAssociative = associative;
    return e;
}

// The chord map of one plane written with complex numbers: the old chord from a0
// to b0 onto the new one from a1 to b1, stretching along the chord only.
std::complex<double> ChordMap(std::complex<double> p, std::complex<double> a0, std::complex<double> b0,
                              std::complex<double> a1, std::complex<double> b1) {
    const std::complex<double> u0 = (b0 - a0) / std::abs(b0 - a0), u1 = (b1 - a1) / std::abs(b1 - a1);
    const std::complex<double> local = (p - a0) * std::conj(u0);
    const double stretch = std::abs(b1 - a1) / std::abs(b0 - a0);
    return a1 + u1 * std::complex<double>(stretch * local.real(), local.imag());
}

TEST(ScaleDeformer, RefusesUnlessExactlyOneOfTwoAssociativePointsMoved) {
    struct Case {
        const char* name;
        std::vector<VectorSystemElement> elements;
    } cases[] = {
        {"both moved", {Element({0, 0, 0}, {1, 0, 0}, true), Element({2, 0, 0}, {3, 1, 0}, true)}},
        {"neither moved", {Element({0, 0, 0}, {0, 0, 0}, true), Element({2, 0, 0}, {2, 0, 0}, true)}},
        {"one associative", {Element({0, 0, 0}, {1, 0, 0}, true), Element({2, 0, 0}, {2, 0, 0}, false)}},
        {"three associative",
         {Element({0, 0, 0}, {1, 0, 0}, true), Element({2, 0, 0}, {2, 0, 0}, true),
          Element({3, 0, 0}, {3, 0, 0}, true)}},
        // i0 moves in x: the (x, z) pass runs on an old chord along y, which has no
        // extent in that plane.
        {"old chord without extent in the plane",
         {Element({0, 0, 0}, {1, 0, 0}, true), Element({0, 1, 0}, {0, 1, 0}, true)}},
        // i0 moves onto i1: the new chord has no extent.
        {"new chord without extent in the plane",
         {Element({0, 0, 0}, {2, 0, 0}, true), Element({1, 5, 5}, {1, 5, 5}, false),
          Element({2, 0, 0}, {2, 0, 0}, true)}},
    };
    for (const Case& c : cases) {
        Scale scale;
        VectorSystemElements elements(c.elements.begin(), c.elements.end());
        EXPECT_FALSE(scale.DeformPoints(elements)) << c.name;
        for (std::size_t k = 0; k < elements.size(); ++k)
            testsupport::ExpectNear3(elements[k].deformedPosition, c.elements[k].deformedPosition.x,
                                     c.elements[k].deformedPosition.y, c.elements[k].deformedPosition.z, 0.0);
    }
    LinearScaling linear;
    VectorSystemElements one{Element({0, 0, 0}, {1, 0, 0}, true), Element({2, 0, 0}, {2, 0, 0}, false)};
    EXPECT_FALSE(linear.DeformPoints(one));
}

TEST(ScaleDeformer, MoveInYRunsTheXYPassOnlyAndKeepsZ) {
    const Point3 plain{1, 1, 5}, beyond{3, -2, -4};
    VectorSystemElements elements{Element(plain, plain, false), Element({0, 0, 0}, {0, 1, 0}, true),
                                  Element({2, 0, 0}, {2, 0, 0}, true), Element(beyond, beyond, false)};
    Scale scale;
    ASSERT_TRUE(scale.DeformPoints(elements));
    testsupport::ExpectNear3(elements[1].deformedPosition, 0, 1, 0, 1e-14);
    testsupport::ExpectNear3(elements[2].deformedPosition, 2, 0, 0, 1e-14);
    for (int k : {0, 3}) {
        const Point3 old = elements[k].oldPosition;
        const auto xy = ChordMap({old.x, old.y}, {0, 0}, {2, 0}, {0, 1}, {2, 0});
        testsupport::ExpectNear3(elements[k].deformedPosition, xy.real(), xy.imag(), old.z, 1e-14);
    }
    // i1 moving down in y, by -1: the same single pass.
    VectorSystemElements down{Element(plain, plain, false), Element({0, 0, 0}, {0, 0, 0}, true),
                              Element({2, 0, 0}, {2, -1, 0}, true)};
    ASSERT_TRUE(scale.DeformPoints(down));
    const auto xy = ChordMap({plain.x, plain.y}, {0, 0}, {2, 0}, {0, 0}, {2, -1});
    testsupport::ExpectNear3(down[0].deformedPosition, xy.real(), xy.imag(), plain.z, 1e-14);
    // A chord along y has no extent in (x, z), which a move in y never asks for.
    VectorSystemElements upright{Element({0, 0, 0}, {0, 1, 0}, true), Element({0, 2, 0}, {0, 2, 0}, true)};
    ASSERT_TRUE(scale.DeformPoints(upright));
    testsupport::ExpectNear3(upright[0].deformedPosition, 0, 1, 0, 1e-14);
}

// i0 moves along z only (downwards): only the (x, z) pass runs and y keeps its old value; a
// plain point first in the list is mapped too. A displacement of exactly 1e-10
// counts as none: i1 moved by it still leaves one point moved.
TEST(ScaleDeformer, MoveInZRunsTheXZPassOnlyAndKeepsY) {
    const Point3 plain{1, 4, 1}, a0{0, 0, 0}, b0{2, 0, 0}, a1{0, 0, -1.5};
    for (double tiny : {0.0, 1e-10}) {
        SCOPED_TRACE(tiny);
        const Point3 b1{2, tiny, 0};
        VectorSystemElements elements{Element(plain, plain, false), Element(a0, a1, true), Element(b0, b1, true),
                                      Element(plain, plain, false)};
        Scale scale;
        ASSERT_TRUE(scale.DeformPoints(elements));
        const auto xz = ChordMap({plain.x, plain.z}, {a0.x, a0.z}, {b0.x, b0.z}, {a1.x, a1.z}, {b1.x, b1.z});
        for (int k : {0, 3}) testsupport::ExpectNear3(elements[k].deformedPosition, xz.real(), plain.y, xz.imag(), 1e-14);
        testsupport::ExpectNear3(elements[1].deformedPosition, a1.x, 0, a1.z, 1e-14);
    }
}

// When x moves both passes run on the old points: x and y come from the (x, y)
// pass, z from the (x, z) pass, which is no single map of space.
TEST(ScaleDeformer, MoveInXTakesZFromTheFirstPassAndXYFromTheSecond) {
    const Point3 a0{0.5, -1, 0.25}, b0{2, 1, 1}, a1{1.5, -1, 2.25};  // moved in x and z, not y
    const Point3 plain{1, 3, -1};
    VectorSystemElements elements{Element(a0, a1, true), Element(plain, plain, false), Element(b0, b0, true)};
    Scale scale;
    ASSERT_TRUE(scale.DeformPoints(elements));
    const auto xz = ChordMap({plain.x, plain.z}, {a0.x, a0.z}, {b0.x, b0.z}, {a1.x, a1.z}, {b0.x, b0.z});
    const auto xy = ChordMap({plain.x, plain.y}, {a0.x, a0.y}, {b0.x, b0.y}, {a1.x, a1.y}, {b0.x, b0.y});
    testsupport::ExpectNear3(elements[1].deformedPosition, xy.real(), xy.imag(), xz.imag(), 1e-13);
    EXPECT_GT(std::abs(xy.real() - xz.real()), 1e-3) << "the passes disagree on x";
    testsupport::ExpectNear3(elements[0].deformedPosition, a1.x, a1.y, a1.z, 1e-13);
    testsupport::ExpectNear3(elements[2].deformedPosition, b0.x, b0.y, b0.z, 1e-13);
    // The call works on its own copies of the chord: the elements' positions stay.
    testsupport::ExpectNear3(elements[0].oldPosition, a0.x, a0.y, a0.z, 0.0);
    testsupport::ExpectNear3(elements[0].newPosition, a1.x, a1.y, a1.z, 0.0);
}

TEST(LinearScalingDeformer, PointsOnTheChordKeepTheirFraction) {
    const Point3 a0{0, 0, 0}, b0{-2, 4, -6}, a1{1, 1, 1}, b1{5, 3, -1};
    VectorSystemElements elements{Element(a0, a1, true)};
    const double fractions[] = {-0.5, 0.25, 0.75, 1.5};
    for (double f : fractions) {
        const Point3 p{a0.x + f * (b0.x - a0.x), a0.y + f * (b0.y - a0.y), a0.z + f * (b0.z - a0.z)};
        elements.push_back(Element(p, p, false));
    }
    elements.push_back(Element(b0, b1, true));
    LinearScaling linear;
    ASSERT_TRUE(linear.DeformPoints(elements));
    for (std::size_t k = 0; k < std::size(fractions); ++k) {
        const double f = fractions[k];
        testsupport::ExpectNear3(elements[k + 1].deformedPosition, a1.x + f * (b1.x - a1.x), a1.y + f * (b1.y - a1.y),
                                 a1.z + f * (b1.z - a1.z), 1e-13);
    }
    testsupport::ExpectNear3(elements.back().deformedPosition, b1.x, b1.y, b1.z, 1e-13);
}

// A chord along x, moved across it to y = 3: coordinates in which neither chord
// has extent stay for points off i0's level and take i0's new value on it, so
// the points tear apart. A new chord with extent in y borrows the x ratio there.
TEST(LinearScalingDeformer, AxesWithoutOldExtentKeepOrBorrow) {
    struct Case {
        const char* name;
        Point3 a1, b1;
        Point3 plain, expected;
        Point3 b0{2, 0, 0};
    } cases[] = {
        {"off the line keeps y", {0, 3, 0}, {2, 3, 0}, {1, 1, 0}, {1, 1, 0}},
        {"below the line keeps y", {0, 3, 0}, {2, 3, 0}, {1, -1, 0}, {1, -1, 0}},
        {"on i0's level takes its y", {0, 3, 0}, {2, 3, 0}, {1, 0, 0}, {1, 3, 0}},
        {"off the line keeps z", {0, 3, 0}, {2, 3, 0}, {1, 0, 2}, {1, 3, 2}},
        {"new extent in y borrows the x ratio", {0, 0, 0}, {2, 2, 0}, {1, 5, 0}, {1, 1, 0}},
        {"a new extent down in y borrows too", {0, 0, 0}, {2, -2, 0}, {1, 5, 0}, {1, -1, 0}},
        {"an old extent down in x lends its ratio", {0, 0, 0}, {-2, 2, 0}, {-1, 5, 0}, {-1, 1, 0}, {-2, 0, 0}},
        {"within 1e-10 of i0's level counts as on it", {0, 3, 0}, {2, 3, 0}, {1, 1e-10, 0}, {1, 3, 0}},
        // Old extent in x and z: y borrows the later one, z's ratio 1/4.
        {"borrows the last of the other ratios", {0, 0, 0}, {2, 2, 4}, {1, 5, 1}, {1, 0.5, 1}, {2, 0, 4}},
        {"x borrows z's ratio, not y's", {0, 0, 0}, {2, 2, 4}, {5, 1, 1}, {0.5, 1, 1}, {0, 2, 4}},
        {"z borrows y's ratio, not x's", {0, 0, 0}, {2, 4, 2}, {1, 1, 5}, {1, 1, 0.5}, {2, 4, 0}},
        {"an old extent of 1e-10 is none", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1e-10, 0}},
        {"a new extent of 1e-10 is none", {0, 0, 0}, {2, 1e-10, 0}, {1, 1, 0}, {1, 1, 0}},
        // No old extent at all: y has none to borrow, its ratio stays 0.
        {"nothing to borrow", {0, 0, 0}, {0, 2, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        VectorSystemElements elements{Element({0, 0, 0}, c.a1, true), Element(c.plain, c.plain, false),
                                      Element(c.b0, c.b1, true)};
        LinearScaling linear;
        ASSERT_TRUE(linear.DeformPoints(elements)) << c.name;
        SCOPED_TRACE(c.name);
        testsupport::ExpectNear3(elements[1].deformedPosition, c.expected.x, c.expected.y, c.expected.z, 1e-14);
    }
}

TEST(ScaleDeformers, VectorsScaleWithTheChord) {
    for (bool linear : {false, true}) {
        VectorSystemElements elements{Element({0, 0, 0}, {0, 0, 0}, true), Element({1, 0, 0}, {1, 0, 0}, false),
                                      Element({2, 0, 0}, {3, 0, 0}, true)};
        elements[1].hasTangent = true;
        elements[1].tangent = {0, 2, 0};
        Scale scale;
        LinearScaling scaling;
        EXPECT_TRUE(linear ? scaling.DeformVectors(elements) : scale.DeformVectors(elements));
        testsupport::ExpectNear3(elements[1].tangent, 0, 3, 0, 1e-14);
    }
}

}  // namespace
