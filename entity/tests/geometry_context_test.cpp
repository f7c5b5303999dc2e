// The geometry query context: points, directions and boxes carried from a
// prototype into a three-level assembly through the occurrence and a specified
// transform that do not commute, and back; the combined transform as the map
// of TransformPoint; unit conversion of kernel points; degenerate transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "docu/part.h"
#include "entity/geometry_context.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"

using namespace Orvo::Geometry;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

constexpr double kExact = 1e-12;

void ExpectNear(const Point3& a, const Point3& b, double tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A quarter turn about X, then a move by (1, -2, 5): it does not commute with
// the occurrence's transform (a quarter turn about Z and moves).
MTX4_s Specified() { return MTX4_s{{1, 0, 0, 1, 0, 0, -1, -2, 0, 1, 0, 5, 0, 0, 0, 1}}; }

// top (mm) holds sub (mm) turned a quarter about Z and moved; sub holds leaf
// (inches) moved along y. The entity of the leaf is seen in top through both.
class QueryContext : public ::testing::Test {
protected:
    QueryContext() : top("context_top.prt"), sub("context_sub.prt"), leaf("context_leaf.prt", PART_UNITS_INCHES) {
        const double leafInSub[16] = {1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
        const double subInTop[16] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1};
        OCC_create_instance(sub.Tag(), leaf.Tag(), leafInSub, "LEAF");
        OCC_create_instance(top.Tag(), sub.Tag(), subInTop, "SUB");
        entity = testsupport::TypedEntity<250>::Create(leaf.Tag());
        const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(top.Tag()));
        const tag_t subOcc = OCC_ask_children_of_part_occ(root).at(0);
        occurrence = OCC_establish_occurrence(OCC_ask_children_of_part_occ(subOcc).at(0), entity);
    }
    // The specified transform applied by hand to the occurrence's image of p.
    Point3 Expected(const Point3& p, const MTX4_s& s) const {
        double q[3];
        OCC_transform_point(p.data(), occurrence, q);
        const double* m = s.m;
        const double w = m[12] * q[0] + m[13] * q[1] + m[14] * q[2] + m[15];
        return {(m[0] * q[0] + m[1] * q[1] + m[2] * q[2] + m[3]) / w,
                (m[4] * q[0] + m[5] * q[1] + m[6] * q[2] + m[7]) / w,
                (m[8] * q[0] + m[9] * q[1] + m[10] * q[2] + m[11]) / w};
    }

    testsupport::ScratchPart top, sub, leaf;
    tag_t entity = NULL_TAG;
    tag_t occurrence = NULL_TAG;
};

TEST_F(QueryContext, PointsAndDirectionsGoThroughTheOccurrenceThenTheSpecifiedTransformAndBack) {
    ASSERT_NE(occurrence, NULL_TAG);
    MTX4_s s = Specified();
    const ContextData context(occurrence, &s, static_cast<Factory::QueryMode>(4));
    EXPECT_TRUE(context.IsContextObjectAnOccurrence());
    EXPECT_EQ(context.GetPrototypeOfContextObject(), entity);
    EXPECT_EQ(context.GetQueryMode(), 4);

    const MTX4_s combined = context.GetCombinedTransform();
    for (const Point3& p : {Point3{0, 0, 0}, Point3{1, 2, 3}, Point3{-4, 0.5, 7}}) {
        const Point3 there = context.TransformPoint(p);
        ExpectNear(there, Expected(p, s), kExact, "into the assembly");
        // The combined transform is the same map.
        ExpectNear(TransformPointHomogeneous(combined, p), there, kExact, "combined transform");
        ExpectNear(context.UnTransformPoint(there), p, kExact, "round trip");
    }

    const Vector3 d{0.6, 0, 0.8};
    const Vector3 there = context.TransformDirection(d);
    double viaOccurrence[3];
    OCC_transform_direction(d.data(), occurrence, viaOccurrence);
    EXPECT_NEAR(there.x, viaOccurrence[0], kExact);   // a quarter turn about X keeps x,
    EXPECT_NEAR(there.y, -viaOccurrence[2], kExact);  // takes z to -y
    EXPECT_NEAR(there.z, viaOccurrence[1], kExact);   // and y to z
    const Vector3 back = context.UnTransformDirection(there);
    EXPECT_NEAR(back.x, d.x, kExact);
    EXPECT_NEAR(back.y, d.y, kExact);
    EXPECT_NEAR(back.z, d.z, kExact);
}

TEST_F(QueryContext, ATranslatedAndScaledSpecifiedTransformComesBackExactly) {
    // A weight of 2 in the last row halves every point; the way back undoes it.
    MTX4_s s = Specified();
    s.m[15] = 2;
    const ContextData context(occurrence, &s, Factory::kDefaultQueryMode);
    const Point3 p{3, -1, 2};
    const Point3 there = context.TransformPoint(p);
    ExpectNear(there, Expected(p, s), kExact, "halved");
    ExpectNear(context.UnTransformPoint(there), p, kExact, "round trip");
    EXPECT_DOUBLE_EQ(context.ScaleLength(3.0), 1.5);
}

TEST_F(QueryContext, BoxesAreCarriedWholeByTheOccurrenceAndCornerByCornerByTheSpecifiedTransform) {
    MTX4_s s = Specified();
    const ContextData context(occurrence, &s, Factory::kDefaultQueryMode);
    // The second box has six different values, so that no two of them trade places unseen.
    for (const auto& given : {std::array<double, 6>{0, 0, 0, 1, 2, 3}, std::array<double, 6>{-1, 0.5, 2, 4, 1.5, 7}}) {
        double box[6] = {given[0], given[1], given[2], given[3], given[4], given[5]};  // min x, y, z, then max x, y, z
        // The box around the eight carried corners, then its two corners by s.
        double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
        double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (int corner = 0; corner < 8; ++corner) {
            const double c[3] = {box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2]};
            double q[3];
            OCC_transform_point(c, occurrence, q);
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], q[i]);
                high[i] = std::max(high[i], q[i]);
            }
        }
        double expectedLow[3];
        double expectedHigh[3];
        MTX4_transform_point(&s, low, expectedLow);
        MTX4_transform_point(&s, high, expectedHigh);
        context.TransformBox(box);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(box[i], expectedLow[i], kExact) << i;
            EXPECT_NEAR(box[3 + i], expectedHigh[i], kExact) << i;
        }
        // The quarter turn about X takes z to -y: the "minimum" y is now above the maximum.
        EXPECT_GT(box[1], box[4]);
    }
}

TEST_F(QueryContext, DirectionsComeBackByTheTransposedLinearPart) {
    // A linear part that is neither a rotation nor symmetric: the way back is its
    // transpose, not its inverse, and every element takes part.
    MTX4_s s{{1, 2, 3, 7, 4, 5, 6, -1, 7, 8, 10, 2, 0, 0, 0, 1}};
    const ContextData plain(entity, &s, Factory::kDefaultQueryMode);
    const Vector3 back = plain.UnTransformDirection({1, -2, 3});
    EXPECT_DOUBLE_EQ(back.x, 1 * 1 + 4 * -2 + 7 * 3);
    EXPECT_DOUBLE_EQ(back.y, 2 * 1 + 5 * -2 + 8 * 3);
    EXPECT_DOUBLE_EQ(back.z, 3 * 1 + 6 * -2 + 10 * 3);
}

TEST_F(QueryContext, KernelPointsComeInPartUnitsOfTheContextObject) {
    MTX4_s s = Specified();
    const ContextData context(occurrence, &s, Factory::kDefaultQueryMode);
    EXPECT_DOUBLE_EQ(context.GetTvToQvUnitsScaleForContextObject(), 1000.0);   // the millimetre assembly
    EXPECT_NEAR(context.GetTvToQvUnitsScaleForPrototype(), 1 / 0.0254, 1e-9);  // the inch leaf
    const Point3 kernel{0.001, 0.002, 0.003};
    ExpectNear(context.TransformTvPointToQvUnits(kernel), context.TransformPoint({1, 2, 3}), 1e-9, "occurrence");

    // An object of the inch part, no occurrence: 0.0254 m is one inch.
    const ContextData plain(entity, nullptr, Factory::kDefaultQueryMode);
    ExpectNear(plain.TransformTvPointToQvUnits({0.0254, 0, -0.0508}), {1, 0, -2}, 1e-12, "inches");
}

TEST_F(QueryContext, WithoutTransformOrOccurrencePointsStayAndDegenerateWeightsDoNotDivideByZero) {
    const ContextData plain(entity, nullptr, Factory::kDefaultQueryMode);
    EXPECT_FALSE(plain.IsContextObjectAnOccurrence());
    EXPECT_EQ(plain.GetPrototypeOfContextObject(), entity);
    const Point3 p{1.5, -2, 4};
    ExpectNear(plain.TransformPoint(p), p, 0, "identity");
    ExpectNear(plain.UnTransformPoint(p), p, 0, "identity back");
    EXPECT_EQ(plain.ScaleLength(2.5), 2.5);
    EXPECT_EQ(plain.GetSpecifiedTransform().m[0], 1.0);
    EXPECT_EQ(plain.GetSpecifiedTransform().m[15], 1.0);

    // A last row of zeros: w is kept at 1e-19, so points and lengths grow by 1e19.
    MTX4_s flat{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
    const ContextData degenerate(entity, &flat, Factory::kDefaultQueryMode);
    const Point3 far = degenerate.TransformPoint({1, 2, 3});
    EXPECT_DOUBLE_EQ(far.x, 1e19);
    EXPECT_DOUBLE_EQ(far.z, 3e19);
    EXPECT_DOUBLE_EQ(degenerate.ScaleLength(1.0), 1e19);
    // It has no inverse: the way back is refused rather than answered wrongly.
    EXPECT_EQ(testsupport::CodeOf([&] { degenerate.UnTransformPoint(far); }), GEOMETRY_ERR_SINGULAR_TRANSFORM);

    // A transform that is not finite makes no context.
    MTX4_s broken = Specified();
    broken.m[7] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(testsupport::CodeOf([&] { ContextData(entity, &broken, Factory::kDefaultQueryMode); }),
              GEOMETRY_ERR_INVALID_INPUT);
}

// The way back is the true inverse of the way there, translation included: a
// move by (1, 2, 3) takes (5, 5, 5) back to (4, 3, 2) (the transposed transform
// would give about 0.161 in each coordinate). A specified transform without an
// inverse -- a projection onto a plane, a last row of zeros -- refuses the way
// back with GEOMETRY_ERR_SINGULAR_TRANSFORM, with or without an occurrence,
// while the way there still answers.
TEST_F(QueryContext, TheWayBackIsTheTrueInverseAndASingularTransformRefusesIt) {
    MTX4_s move{{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}};
    const ContextData plain(entity, &move, Factory::kDefaultQueryMode);
    ExpectNear(plain.UnTransformPoint({5, 5, 5}), {4, 3, 2}, kExact, "moved back");
    ExpectNear(plain.TransformPoint({4, 3, 2}), {5, 5, 5}, kExact, "moved there");
    const ContextData assembled(occurrence, &move, Factory::kDefaultQueryMode);
    const Point3 p{-2, 0.5, 7};
    ExpectNear(assembled.UnTransformPoint(assembled.TransformPoint(p)), p, kExact, "through the occurrence");

    MTX4_s flatten{{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1}};  // z -> 3
    MTX4_s noWeight{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
    for (MTX4_s* singular : {&flatten, &noWeight})
        for (const tag_t object : {entity, occurrence}) {
            const ContextData context(object, singular, Factory::kDefaultQueryMode);
            const Point3 there = context.TransformPoint({1, 2, 3});
            EXPECT_TRUE(std::isfinite(there.x) && std::isfinite(there.y) && std::isfinite(there.z));
            EXPECT_EQ(testsupport::CodeOf([&] { context.UnTransformPoint(there); }), GEOMETRY_ERR_SINGULAR_TRANSFORM);
        }
}

TEST_F(QueryContext, CopiesCarryAllThreeFieldsAndSelfAssignmentChangesNothing) {
    MTX4_s s = Specified();
    const ContextData a(occurrence, &s, static_cast<Factory::QueryMode>(2));
    s.m[3] = 99;  // the context keeps its own copy
    ContextData b(entity, nullptr, Factory::kDefaultQueryMode);
    b = a;
    const ContextData c(b);
    ContextData& same = b;
    b = same;
    for (const ContextData* x : {static_cast<const ContextData*>(&b), &c}) {
        EXPECT_EQ(x->GetContextObject(), occurrence);
        EXPECT_EQ(x->GetQueryMode(), 2);
        EXPECT_EQ(x->GetSpecifiedTransform().m[3], 1.0);
    }
}

}  // namespace
