// Ellipses, parabolas and hyperbolas as entities: their boxes in views against
// sampled points of the curve (identity and perspective views, segments across
// the vertex, oblique planes), the selection boxes, the validity check of the
// record, the rule-language attributes read and written (with and without a
// link), and the conics made from rule-language instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/KLINK_geom.h"
#include "startup/klink_geom.h"
#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/conic_entities.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/conic_anchor.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "planar/sketch_members.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "show/show.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"

namespace {

using Orvo::Math::kTwoPi;
constexpr double kPi = 3.141592653589793;

// An oblique plane: X = (1, 2, 2) / 3, Y perpendicular to it.
const double kX[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
const double kY[3] = {2.0 / 3, 1.0 / 3, -2.0 / 3};

class ConicEntities : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() {
        CurvePartTest::SetUpTestSuite();
        KLINK_geom_init();
    }
    void SetUp() override {
        CurvePartTest::SetUp();
        matrix = testsupport::NewMatrix(part, kX, kY);
    }

    // A conic of the external-form record: limits, centre (1, -2, 0.5) relative
    // to the oblique matrix, sizes, rotation.
    tag_t New(int subtype, double l0, double l1, double k1, double k2, double rotation = 0.3) {
        const double v[13] = {l0, l1, 0.5, 0, 0, 0, 0, 1.0, -2.0, k1, k2, std::sin(rotation), std::cos(rotation)};
        tag_t conic = NULL_TAG;
        CONIC_create_in_part(part, subtype, v, matrix, &conic);
        return conic;
    }
    static Orvo::RM_displayable_entity* Entity(tag_t tag) {
        return static_cast<Orvo::RM_displayable_entity*>(TAG_ask_pointer_of_tag(tag));
    }
    static double Number(tag_t conic, const char* attribute) {
        auto* value = IM_create_number_value(0.0);
        EXPECT_EQ(Entity(conic)->ask_kbe_attribute_value(DFK_get_token(attribute), value), 0) << attribute;
        const double number = value->m_value;
        OM_delete_object(value);
        return number;
    }
    static int SetNumber(tag_t conic, const char* attribute, double number) {
        auto* value = IM_create_number_value(number);
        const int status = Entity(conic)->set_kbe_attribute_value(DFK_get_token(attribute), value);
        OM_delete_object(value);
        return status;
    }
    static std::vector<double> Stored(tag_t conic) {
        std::vector<double> v(13);
        es0610(&conic, v.data());
        return v;
    }

    tag_t matrix = NULL_TAG;
};

// A perspective view: the eye on the z axis at distance 20, looking down -z.
MTX4_s Perspective() {
    MTX4_s m;
    MTX4_identity(&m);
    m.m[14] = -1.0 / 20.0;
    m.m[15] = 1.0;
    return m;
}

// Every sampled point of the curve (parameters of its evaluator over the range,
// or the segment) lies in the box, and the box exceeds the sampled extent by at
// most `slack` of the extent's largest side.
void ExpectBoxHoldsCurve(tag_t conic, const MTX4_s& view, const BOX3_s& box, const double* segment, double slack,
                         const std::string& what) {
    EVC_scoped_curve curve(evcrvu(conic));
    ASSERT_NE(curve.curve, nullptr) << what;
    double range[2];
    evcrvp(curve.curve, range);
    if (segment) range[0] = segment[0], range[1] = segment[1];
    if (range[0] == range[1]) range[1] += kTwoPi;
    BOX3_s extent;
    BOX3_init_empty(&extent);
    constexpr int kSamples = 2000;
    // Boxes are built from rounded corner points: points may sit on a side.
    constexpr double kOnSide = 1e-12;
    for (int i = 0; i <= kSamples; ++i) {
        double p[3], q[3];
        ASSERT_EQ(evcrve(curve.curve, 0, range[0] + (range[1] - range[0]) * i / kSamples, p), 0);
        MTX4_transform_point(&view, p, q);
        BOX3_expand_in_displayed_part(&extent, q);
        EXPECT_TRUE(q[0] >= box.min_x - kOnSide && q[0] <= box.max_x + kOnSide && q[1] >= box.min_y - kOnSide &&
                    q[1] <= box.max_y + kOnSide && q[2] >= box.min_z - kOnSide && q[2] <= box.max_z + kOnSide)
            << what << " sample " << i;
    }
    const double size = std::max(
        {extent.max_x - extent.min_x, extent.max_y - extent.min_y, extent.max_z - extent.min_z});
    const double over = std::max({extent.min_x - box.min_x, box.max_x - extent.max_x, extent.min_y - box.min_y,
                                  box.max_y - extent.max_y, extent.min_z - box.min_z, box.max_z - extent.max_z});
    EXPECT_LE(over, slack * size) << what;
}

// The cases name their segment in the evaluator's parameters when they box a
// segment; hyperbola and parabola segments across the vertex are cut there.
TEST_F(ConicEntities, BoxesInViewsHoldTheirCurvesTightly) {
    const struct {
        const char* what;
        int subtype;
        double l0, l1, k1, k2;
        bool segment;
        double s0, s1;
        int plane = 0;  // 0 the oblique plane; 1 the XY plane, 2 the XY plane seen from below (turned 0.3 in it)
    } cases[] = {
        {"ellipse part", 2, 0.2, 4.0, 3.0, 1.5, false, 0, 0},
        {"ellipse whole", 2, 0.0, kTwoPi, 3.0, 1.5, false, 0, 0},
        {"ellipse quarter", 2, 0.0, kTwoPi, 3.0, 1.5, true, 0.1, 0.1 + kPi / 2},
        {"ellipse equal limits", 2, 0.0, kTwoPi, 3.0, 1.5, true, 1.0, 1.0},
        {"hyperbola across vertex", 4, -2.0, 3.0, 2.0, 1.5, false, 0, 0},
        {"hyperbola from vertex", 4, 0.0, 3.0, 2.0, 1.5, false, 0, 0},
        {"hyperbola up to vertex", 4, -3.0, 0.0, 2.0, 1.5, false, 0, 0},
        {"hyperbola below vertex", 4, -4.0, -1.0, 1.0, 0.5, false, 0, 0},
        {"hyperbola in XY", 4, -2.0, 3.0, 2.0, 1.5, false, 0, 0, 1},
        {"hyperbola in XY from below", 4, -2.0, 3.0, 2.0, 1.5, false, 0, 0, 2},
        {"parabola across vertex", 3, -2.0, 3.0, 0.7, 0.0, false, 0, 0},
        {"parabola from vertex", 3, 0.0, 3.0, 0.7, 0.0, false, 0, 0},
        {"parabola up to vertex", 3, -3.0, 0.0, 0.7, 0.0, false, 0, 0},
    };
    MTX4_s identity;
    MTX4_identity(&identity);
    const MTX4_s perspective = Perspective();
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, down[3] = {0, -1, 0};
    const tag_t planes[3] = {matrix, testsupport::NewMatrix(part, ex, ey), testsupport::NewMatrix(part, ex, down)};
    for (const auto& c : cases) {
        matrix = planes[c.plane];
        const tag_t conic = New(c.subtype, c.l0, c.l1, c.k1, c.k2);
        const double segment[2] = {c.s0, c.s1};
        for (const MTX4_s* view : {static_cast<const MTX4_s*>(&identity), &perspective}) {
            const std::string what = std::string(c.what) + (view == &identity ? " identity" : " perspective");
            BOX3_s box;
            BOX3_init_empty(&box);
            auto* curve = static_cast<Orvo::WireFrame::Curve*>(TAG_ask_pointer_of_tag(conic));
            ASSERT_TRUE(c.segment ? curve->ask_box_of_segment_in_view(segment, nullptr, view, &box)
                                  : Entity(conic)->ask_box_in_view(nullptr, view, &box))
                << what;
            // A tangent polygon of pieces of at most a quarter turn stays within
            // 42 % (sqrt 2 - 1) of the curve's size of its extent.
            ExpectBoxHoldsCurve(conic, *view, box, c.segment ? segment : nullptr, 0.42, what);
        }
    }
}

// A segment of a quarter turn is boxed as one piece; a little more than a quarter
// turn takes two, whose tangent polygon hugs the curve closer although the curve
// is longer.
TEST_F(ConicEntities, AQuarterTurnIsOnePieceAndMoreIsTwo) {
    const tag_t ellipse = New(2, 0.0, kTwoPi, 3.0, 1.5);
    auto* curve = static_cast<Orvo::WireFrame::Curve*>(TAG_ask_pointer_of_tag(ellipse));
    MTX4_s identity;
    MTX4_identity(&identity);
    auto area = [&](double sweep) {
        const double segment[2] = {0.1, 0.1 + sweep};
        BOX3_s box;
        BOX3_init_empty(&box);
        EXPECT_TRUE(curve->ask_box_of_segment_in_view(segment, nullptr, &identity, &box));
        return (box.max_x - box.min_x) * (box.max_y - box.min_y);
    };
    const double quarter = area(kPi / 2), more = area(kPi / 2 + 1e-6);
    EXPECT_GT(quarter, more + 0.05) << quarter << " " << more;
}

// In its own frame (no rotation) a parabola's or hyperbola's box is the extent
// of its curve: a segment across the vertex is cut there, so the vertex bounds
// it towards the centre; a segment on one side of the vertex is not cut, so its
// nearest end does. (Parabola x = y^2 / 4f, hyperbola x = k1 sqrt(1 + (y / k2)^2),
// y the limits; centre (1, -2, 0.5).)
TEST_F(ConicEntities, ParabolaAndHyperbolaSegmentsAreCutAtTheVertexOnlyAcrossIt) {
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    matrix = testsupport::NewMatrix(part, ex, ey);
    const struct {
        int subtype;
        double l0, l1, k1, k2;
    } cases[] = {{3, -2.0, 3.0, 0.5, 0.0}, {3, 1.0, 3.0, 0.5, 0.0}, {4, -2.0, 3.0, 2.0, 1.5}, {4, 0.5, 3.0, 2.0, 1.5}};
    MTX4_s identity;
    MTX4_identity(&identity);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subtype << " from " << c.l0 << " to " << c.l1);
        const auto x = [&](double y) {
            return c.subtype == 3 ? y * y / (4 * c.k1) : c.k1 * std::sqrt(1 + (y / c.k2) * (y / c.k2));
        };
        const double nearest = c.l0 * c.l1 < 0 ? 0.0 : std::min(std::fabs(c.l0), std::fabs(c.l1));
        const tag_t conic = New(c.subtype, c.l0, c.l1, c.k1, c.k2, 0.0);
        BOX3_s box;
        BOX3_init_empty(&box);
        ASSERT_TRUE(Entity(conic)->ask_box_in_view(nullptr, &identity, &box));
        EXPECT_NEAR(box.min_x, 1 + x(nearest), 1e-12);
        EXPECT_NEAR(box.max_x, 1 + std::max(x(c.l0), x(c.l1)), 1e-12);
        EXPECT_NEAR(box.min_y, -2 + c.l0, 1e-12);
        EXPECT_NEAR(box.max_y, -2 + c.l1, 1e-12);
    }
}

// A view matrix that is not finite boxes nothing.
TEST_F(ConicEntities, AViewThatIsNotFiniteBoxesNothing) {
    MTX4_s view;
    MTX4_identity(&view);
    view.m[5] = std::nan("");
    for (int subtype : {2, 3, 4}) {
        const tag_t conic = New(subtype, 0.0, 1.0, 2.0, subtype == 3 ? 0.0 : 1.0);
        BOX3_s box;
        BOX3_init_empty(&box);
        EXPECT_FALSE(Entity(conic)->ask_box_in_view(nullptr, &view, &box)) << subtype;
        EXPECT_TRUE(BOX3_is_empty(&box)) << subtype;
    }
}

// The ellipse's selection box holds its centre (or a sketch conic's anchor);
// the parabola's and hyperbola's equal the curve box outside a sketch and hold
// the anchor of a sketch member.
TEST_F(ConicEntities, SelectionBoxesAddCentreOrAnchor) {
    MTX4_s view;
    MTX4_identity(&view);
    auto boxes = [&](tag_t conic, BOX3_s* curve, BOX3_s* selection) {
        BOX3_init_empty(curve);
        BOX3_init_empty(selection);
        ASSERT_TRUE(Entity(conic)->ask_box_in_view(nullptr, &view, curve));
        ASSERT_TRUE(Entity(conic)->ask_selection_box_in_view(nullptr, &view, selection));
    };
    auto holds = [](const BOX3_s& b, const double p[3]) {
        return p[0] >= b.min_x && p[0] <= b.max_x && p[1] >= b.min_y && p[1] <= b.max_y && p[2] >= b.min_z &&
               p[2] <= b.max_z;
    };
    BOX3_s curve, selection;
    // A small arc of a large ellipse: its centre is far outside its curve box.
    const tag_t ellipse = New(2, 0.0, 0.2, 30.0, 20.0);
    boxes(ellipse, &curve, &selection);
    double centre[3];
    const double relative[3] = {1.0, -2.0, 0.5};
    MTX3_s m;
    ES_ask_matrix_values_of_entity(ellipse, m.m);
    MTX3_vec_multiply_t(&m, relative, centre);
    EXPECT_FALSE(holds(curve, centre));
    EXPECT_TRUE(holds(selection, centre));
    const double anchor[3] = {100.0, -50.0, 7.0};
    CRV_set_conic_anchor(ellipse, anchor);
    boxes(ellipse, &curve, &selection);
    EXPECT_TRUE(holds(selection, anchor));
    EXPECT_LT(selection.min_x, 99.0);  // not the centre alone: the curve is in it
    CRV_set_conic_anchor(ellipse, nullptr);

    for (int subtype : {3, 4}) {
        const tag_t conic = New(subtype, 0.5, 2.0, 1.0, subtype == 3 ? 0.0 : 1.0);
        CRV_set_conic_anchor(conic, anchor);
        boxes(conic, &curve, &selection);
        EXPECT_EQ(std::vector<double>(&curve.min_x, &curve.min_x + 6),
                  std::vector<double>(&selection.min_x, &selection.min_x + 6))
            << subtype;
        SKET_set_sketch_of_member(conic, matrix);
        boxes(conic, &curve, &selection);
        EXPECT_TRUE(holds(selection, anchor)) << subtype;
        SKET_set_sketch_of_member(conic, NULL_TAG);
        CRV_set_conic_anchor(conic, nullptr);
    }
}

TEST_F(ConicEntities, ValidityCheckReportsRotationMatrixAndSizes) {
    const struct {
        int subtype;
        double sine, cosine, k1, k2;
        std::vector<std::string> messages;
    } cases[] = {
        {2, 0.6, 0.8, 2.0, 1.0, {}},
        {2, 0.6, 0.8, 2.0, -1e-11, {}},
        {2,
         0.6,
         0.6,
         2.0,
         1.0,
         {"The ellipse curve rotation transform data is not correct, and that means its two axes are not "
          "perpendicular to each other."}},
        {2, 0.6, 0.8, 2.0, -0.5, {"The ellipse semimajor or semiminor is smaller than zero."}},
        {4, 0.0, 1.0, -2.0, 1.0, {"The hyperbola semitransverse or semiconjugate is smaller than zero."}},
        {3, 0.0, 1.0, -1.0, 0.0, {"The parabola focal length is smaller than zero."}},
        {3,
         0.0,
         0.9,
         1.0,
         0.0,
         {"The parabola curve rotation transform data is not correct, and that means its two axes are not "
          "perpendicular to each other."}},
    };
    for (const auto& c : cases) {
        const tag_t conic = New(c.subtype, 0.0, 1.0, 2.0, c.subtype == 3 ? 0.0 : 1.0);
        const double rotation[2] = {c.sine, c.cosine}, sizes[2] = {c.k1, c.k2};
        es0626(&conic, rotation);
        es0625(&conic, sizes);
        const RM_check_result_s result = RM_check_entity(conic);
        EXPECT_EQ(result.messages, c.messages) << c.subtype << " " << c.cosine << " " << c.k1 << " " << c.k2;
        EXPECT_EQ(result.status, c.messages.empty() ? 0 : 5);
    }
    // A record value that is not a number (the writers refuse one; a damaged
    // record may hold it) fails the test it enters.
    const struct {
        int item;
        const char* message;
    } damaged[] = {
        {12,
         "The ellipse curve rotation transform data is not correct, and that means its two axes are not "
         "perpendicular to each other."},
        {11, "The ellipse semimajor or semiminor is smaller than zero."},
    };
    // A conic that has lost its matrix.
    const tag_t bare = New(4, 0.0, 1.0, 2.0, 1.0);
    Entity(bare)->set_matrix_tag(NULL_TAG);
    EXPECT_EQ(RM_check_entity(bare).messages,
              std::vector<std::string>{"The hyperbola curve doesn't has a valid entity matrix."});
    for (const auto& d : damaged) {
        const tag_t ellipse = New(2, 0.0, 1.0, 2.0, 1.0);
        const double nan = std::nan("");
        rm413(ellipse, RM_REAL_DATA_CODE, d.item, 1, &nan);
        EXPECT_EQ(RM_check_entity(ellipse).messages, std::vector<std::string>{d.message}) << d.item;
    }
}

TEST_F(ConicEntities, NamesOfTheThreeKinds) {
    const struct {
        int subtype;
        const char *rule, *icon, *journal;
    } cases[] = {{2, "zw_ellipse", "ellipse_wcenter", "Ellipse"},
                 {4, "zw_hyperbola", "hyperbola", "Hyperbola"},
                 {3, "zw_parabola", "parabola", "Parabola"}};
    for (const auto& c : cases) {
        auto* so = static_cast<Orvo::SO*>(TAG_ask_pointer_of_tag(New(c.subtype, 0.0, 1.0, 2.0, 1.0)));
        for (const auto& [name, want] :
             {std::pair{so->ask_kbe_class_name(), c.rule}, std::pair{so->ask_icon_name(), c.icon},
              std::pair{so->ask_journal_class_name(), c.journal}}) {
            EXPECT_STREQ(name, want);
            SM_free(name);
        }
    }
}

// The kind's rows come first, then the conic's "Center" and axes.
TEST_F(ConicEntities, AttributeListsStartWithTheKindsRows) {
    const struct {
        int subtype;
        std::vector<std::string> rows;
        void (*own)(int*, int**, int**);
    } cases[] = {
        {2, {"Major_Radius", "Minor_Radius", "Start_Angle", "End_Angle"}, &ELLIPSE_ask_kbe_attributes},
        {4, {"Transverse", "Conjugate", "Minimum_Y", "Maximum_Y"}, &HYPERBOLA_ask_kbe_attributes},
        {3, {"Focal_Length", "Minimum_Y", "Maximum_Y"}, &PARABOLA_ask_kbe_attributes},
    };
    using Orvo::IM::kKindNumber, Orvo::IM::kKindPoint, Orvo::IM::kKindVector;
    for (const auto& c : cases) {
        // The kind's rows (numbers), the conic's, then the displayed entity's.
        std::vector<std::string> rows = c.rows;
        std::vector<int> want(rows.size(), kKindNumber);
        for (const auto& [base, kind] : {std::pair{"Center", kKindPoint}, std::pair{"X_Axis", kKindVector},
                                         std::pair{"Y_Axis", kKindVector}, std::pair{"Color", kKindNumber},
                                         std::pair{"Layer", kKindNumber}})
            rows.push_back(base), want.push_back(kind);
        int count = 0;
        int *tokens = nullptr, *kinds = nullptr;
        Entity(New(c.subtype, 0.0, 1.0, 2.0, 1.0))->ask_kbe_attributes(&count, &tokens, &kinds);
        ASSERT_EQ(count, static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(tokens[i], DFK_get_token(rows[i].c_str())) << rows[i];
            EXPECT_EQ(kinds[i], want[i]) << rows[i];
        }
        SM_free(tokens);
        SM_free(kinds);
        count = 0, tokens = nullptr, kinds = nullptr;
        c.own(&count, &tokens, &kinds);
        ASSERT_EQ(count, static_cast<int>(c.rows.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(tokens[i], DFK_get_token(c.rows[i].c_str())) << c.rows[i];
            EXPECT_EQ(kinds[i], kKindNumber) << c.rows[i];
        }
        SM_free(tokens);
        SM_free(kinds);
    }
}

// Without a link the centre written moves the conic and keeps its axes; an axis
// written replaces its own row, keeps the other and the centre.
TEST_F(ConicEntities, TheCentreOrAnAxisWrittenWithoutALinkMovesOrTurnsTheConic) {
    const tag_t conic = New(2, 0.0, 1.0, 2.0, 1.0);
    const auto absoluteCentre = [&] {
        double relative[3], absolute[3], m[9];
        es0614(&conic, relative);
        ES_ask_matrix_values_of_entity(conic, m);
        for (int d = 0; d < 3; ++d) absolute[d] = relative[0] * m[d] + relative[1] * m[3 + d] + relative[2] * m[6 + d];
        return std::vector<double>(absolute, absolute + 3);
    };
    const auto rows = [&] {
        std::vector<double> m(9);
        ES_ask_matrix_values_of_entity(conic, m.data());
        return m;
    };
    const std::vector<double> axes = rows();
    auto* point = IM_create_point_value({4, 5, 6});
    ASSERT_EQ(Entity(conic)->set_kbe_attribute_value(DFK_get_token("Center"), point), 0);
    OM_delete_object(point);
    const std::vector<double> moved = absoluteCentre();
    testsupport::ExpectNear3(moved.data(), 4, 5, 6, 1e-12);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(rows()[i], axes[i], 1e-15) << i;

    // X = (1, 0, 1) / sqrt 2 is perpendicular to the Y row; then Y = (0, 1, 0) to it.
    const double h = std::sqrt(0.5);
    const struct {
        const char* attribute;
        double vector[3];
        double want[9];
    } cases[] = {
        {"X_Axis", {1, 0, 1}, {h, 0, h, kY[0], kY[1], kY[2], -h / 3, 4 * h / 3, h / 3}},
        {"Y_Axis", {0, 1, 0}, {h, 0, h, 0, 1, 0, -h, 0, h}},
    };
    for (const auto& c : cases) {
        auto* vector = IM_create_vector_value({c.vector[0], c.vector[1], c.vector[2]});
        ASSERT_EQ(Entity(conic)->set_kbe_attribute_value(DFK_get_token(c.attribute), vector), 0) << c.attribute;
        OM_delete_object(vector);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(rows()[i], c.want[i], 1e-15) << c.attribute << " " << i;
        const std::vector<double> centre = absoluteCentre();
        testsupport::ExpectNear3(centre.data(), 4, 5, 6, 1e-12);
    }
}

// Polar angles in degrees against parametric limits: tan t = (a / b) tan theta.
TEST_F(ConicEntities, EllipseAnglesAreReadAndWrittenAsPolarDegrees) {
    const double a = 3.0, b = 1.5;
    const tag_t ellipse = New(2, 0.5, 2.5, a, b);
    EXPECT_DOUBLE_EQ(Number(ellipse, "Major_Radius"), a);
    EXPECT_DOUBLE_EQ(Number(ellipse, "Minor_Radius"), b);
    const double polar0 = std::atan2(b * std::sin(0.5), a * std::cos(0.5)) * 180 / kPi;
    const double polar1 = std::atan2(b * std::sin(2.5), a * std::cos(2.5)) * 180 / kPi;
    EXPECT_NEAR(Number(ellipse, "Start_Angle"), polar0, 1e-12);
    EXPECT_NEAR(Number(ellipse, "End_Angle"), polar1, 1e-12);

    // An end whose polar angle is below the start's reads 360 higher.
    const tag_t wrapped = New(2, 2.5, 4.0, a, b);
    const double end = std::atan2(b * std::sin(4.0), a * std::cos(4.0)) * 180 / kPi;
    EXPECT_LT(end, Number(wrapped, "Start_Angle"));
    EXPECT_NEAR(Number(wrapped, "End_Angle"), end + 360.0, 1e-12);

    // Without a link, a write changes its own value; start and end at one angle
    // make the whole ellipse, its end points follow the limits.
    ASSERT_EQ(SetNumber(ellipse, "Start_Angle", 30.0), 0);
    ASSERT_EQ(SetNumber(ellipse, "End_Angle", 30.0), 0);
    const std::vector<double> v = Stored(ellipse);
    EXPECT_NEAR(v[0], std::atan2(a * std::sin(kPi / 6), b * std::cos(kPi / 6)), 1e-12);
    EXPECT_NEAR(v[1] - v[0], kTwoPi, 1e-12);
    EXPECT_NEAR(v[3], v[5], 1e-12);
    EXPECT_NEAR(v[4], v[6], 1e-12);
    ASSERT_EQ(SetNumber(ellipse, "Minor_Radius", 1.0), 0);
    EXPECT_EQ(Stored(ellipse)[10], 1.0);
    EXPECT_EQ(Stored(ellipse)[9], a);
    // A new size keeps the polar angles; a start written below that of a whole
    // ellipse keeps the sweep within one turn.
    EXPECT_NEAR(Number(ellipse, "Start_Angle"), 30.0, 1e-12);
    EXPECT_NEAR(Stored(ellipse)[1] - Stored(ellipse)[0], kTwoPi, 1e-12);
    ASSERT_EQ(SetNumber(ellipse, "Start_Angle", 20.0), 0);
    const std::vector<double> w = Stored(ellipse);
    // Parametric limits of 30 and 20 degrees with b = 1: t = atan2(a sin theta, cos theta).
    const double at30 = std::atan2(a * 0.5, std::sqrt(0.75));
    const double at20 = std::atan2(a * std::sin(kPi / 9), std::cos(kPi / 9));
    EXPECT_NEAR(w[1] - w[0], at30 - at20, 1e-12);
}

// Each hyperbola and parabola row writes its one value.
TEST_F(ConicEntities, HyperbolaAndParabolaRowsWriteOneValue) {
    const tag_t hyperbola = New(4, -1.0, 2.0, 2.0, 1.5);
    ASSERT_EQ(SetNumber(hyperbola, "Minimum_Y", -0.5), 0);
    EXPECT_NEAR(Number(hyperbola, "Minimum_Y"), -0.5, 1e-14);
    EXPECT_NEAR(Number(hyperbola, "Maximum_Y"), 2.0, 1e-14);
    ASSERT_EQ(SetNumber(hyperbola, "Conjugate", 3.0), 0);
    EXPECT_EQ(Number(hyperbola, "Transverse"), 2.0);
    EXPECT_EQ(Number(hyperbola, "Conjugate"), 3.0);
    // The y extents stay as they were under the new conjugate length.
    EXPECT_NEAR(Number(hyperbola, "Minimum_Y"), -0.5, 1e-14);

    const tag_t parabola = New(3, -1.0, 2.0, 0.5, 0.0);
    ASSERT_EQ(SetNumber(parabola, "Maximum_Y", 4.0), 0);
    ASSERT_EQ(SetNumber(parabola, "Focal_Length", 0.25), 0);
    const std::vector<double> v = Stored(parabola);
    EXPECT_EQ(v[0], -1.0);
    EXPECT_EQ(v[1], 4.0);
    EXPECT_EQ(v[9], 0.25);
    // The end point follows: y = 4 on x = y^2 / (4 f), in the rotated frame.
    const double r = 0.3, x = 16.0, y = 4.0;
    EXPECT_NEAR(v[5], 1.0 + std::cos(r) * x - std::sin(r) * y, 1e-12);
    EXPECT_NEAR(v[6], -2.0 + std::sin(r) * x + std::cos(r) * y, 1e-12);

    // A value that is no number is refused before it is read or written, and
    // the conic keeps its values.
    auto* point = IM_create_point_value({1, 2, 3});
    for (const auto& [conic, row] : {std::pair{parabola, "Focal_Length"}, std::pair{hyperbola, "Minimum_Y"}}) {
        SCOPED_TRACE(row);
        const int token = DFK_get_token(row);
        EXPECT_EQ(Entity(conic)->ask_kbe_attribute_value(token, point), KLINK_ERR_wrong_kind);
        EXPECT_EQ(Entity(conic)->set_kbe_attribute_value(token, point), KLINK_ERR_wrong_kind);
    }
    OM_delete_object(point);
    EXPECT_EQ(Stored(parabola)[9], 0.25);
    EXPECT_NEAR(Number(hyperbola, "Minimum_Y"), -0.5, 1e-14);
}

class ConicLinks : public ConicEntities {
protected:
    Orvo::IM::Instance* Instance(const char* ruleClass, std::initializer_list<std::pair<const char*, double>> numbers,
                                 Orvo::Math::Vector3 y = {-1, 0, 0}) {
        Orvo::IM::Instance* instance = IM_create_instance(part, ruleClass);
        auto set = [&](const char* rule, Orvo::IM::InstanceValue* value) {
            IM_set_rule_value(instance, rule, value);
            OM_delete_object(value);
        };
        for (const auto& [rule, number] : numbers) set(rule, IM_create_number_value(number));
        set("Center", IM_create_point_value({1, 2, 3}));
        set("X_Axis", IM_create_vector_value({0, 2, 0}));
        set("Y_Axis", IM_create_vector_value(y));
        return instance;
    }
};

// A link makes its conic in the instance's part: centre and axes from the rules
// (X along "X_Axis", Y in the plane of both axes), the kind's values as given.
TEST_F(ConicLinks, ARuleInstanceMakesItsConic) {
    const Orvo::Math::Vector3 y{-1, 0.5, 0};  // the frame's Y becomes (-1, 0, 0)
    const struct {
        const char* ruleClass;
        Orvo::KLINK* (*link)(Orvo::IM::Instance*);
        std::initializer_list<std::pair<const char*, double>> rules;
        int classId;
    } cases[] = {
        {"zw_ellipse",
         [](Orvo::IM::Instance* i) -> Orvo::KLINK* { return Orvo::KLINK_ellipseFactory::klink_ellipse(i, nullptr); },
         {{"Major_Radius", 4}, {"Minor_Radius", 2}, {"Start_Angle", 10}, {"End_Angle", 100}},
         Orvo::ELLIPSEClassId},
        {"zw_hyperbola",
         [](Orvo::IM::Instance* i) -> Orvo::KLINK* {
             return Orvo::KLINK_hyperbolaFactory::klink_hyperbola(i, nullptr);
         },
         {{"Transverse", 2}, {"Conjugate", 1.5}, {"Minimum_Y", -1}, {"Maximum_Y", 3}},
         Orvo::HYPERBOLAClassId},
        {"zw_parabola",
         [](Orvo::IM::Instance* i) -> Orvo::KLINK* { return Orvo::KLINK_parabolaFactory::klink_parabola(i, nullptr); },
         {{"Focal_Length", 0.5}, {"Minimum_Y", -1}, {"Maximum_Y", 3}},
         Orvo::PARABOLAClassId},
    };
    for (const auto& c : cases) {
        Orvo::KLINK* link = c.link(Instance(c.ruleClass, c.rules, y));
        Orvo::OM::Object* made = link->ask_zw_object();
        ASSERT_NE(made, nullptr) << c.ruleClass;
        EXPECT_EQ(made->GetClassId(), c.classId) << c.ruleClass;
        const tag_t conic = OM_ask_object_tag(made);
        EXPECT_EQ(PART_ask_part_of_object(conic), part);
        EXPECT_EQ(KLINK_ask_klink_of_object(conic), link);
        for (const auto& [rule, number] : c.rules) EXPECT_NEAR(Number(conic, rule), number, 1e-12) << rule;
        MTX3_s m;
        ES_ask_matrix_values_of_entity(conic, m.m);
        const double want[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-15) << c.ruleClass << " " << i;
        auto* centre = IM_create_point_value({0, 0, 0});
        ASSERT_EQ(Entity(conic)->ask_kbe_attribute_value(DFK_get_token("Center"), centre), 0);
        EXPECT_NEAR(centre->GetPoint().x, 1, 1e-14);
        EXPECT_NEAR(centre->GetPoint().y, 2, 1e-14);
        EXPECT_NEAR(centre->GetPoint().z, 3, 1e-14);
        OM_delete_object(centre);
        EXPECT_EQ(RM_check_entity(conic).status, 0) << c.ruleClass;
    }
}

// Through its link, one ellipse write rewrites all four values from the rules;
// an instance that lacks one of them refuses the write and nothing changes.
TEST_F(ConicLinks, ALinkedEllipseTakesAllFourRules) {
    Orvo::IM::Instance* instance = Instance(
        "zw_ellipse", {{"Major_Radius", 4}, {"Minor_Radius", 2}, {"Start_Angle", 0}, {"End_Angle", 90}});
    const tag_t ellipse = OM_ask_object_tag(
        Orvo::KLINK_ellipseFactory::klink_ellipse(instance, nullptr)->ask_zw_object());
    auto* major = IM_create_number_value(5.0);
    IM_set_rule_value(instance, "Major_Radius", major);
    // An end equal to the start makes the whole ellipse.
    auto* end = IM_create_number_value(0.0);
    IM_set_rule_value(instance, "End_Angle", end);
    ASSERT_EQ(SetNumber(ellipse, "Minor_Radius", 99.0), 0);  // the rule's 2 wins
    EXPECT_EQ(Number(ellipse, "Major_Radius"), 5.0);
    EXPECT_EQ(Number(ellipse, "Minor_Radius"), 2.0);
    EXPECT_NEAR(Number(ellipse, "End_Angle"), 360.0, 1e-12);
    EXPECT_NEAR(Stored(ellipse)[1] - Stored(ellipse)[0], kTwoPi, 1e-15);
    // Each rule goes to its own value: start 30, end 100 degrees, minor 2.5.
    auto* minor = IM_create_number_value(2.5);
    IM_set_rule_value(instance, "Minor_Radius", minor);
    major->m_value = 30.0;
    IM_set_rule_value(instance, "Start_Angle", major);
    end->m_value = 100.0;
    IM_set_rule_value(instance, "End_Angle", end);
    ASSERT_EQ(SetNumber(ellipse, "Start_Angle", 0.0), 0);
    EXPECT_EQ(Number(ellipse, "Major_Radius"), 5.0);
    EXPECT_EQ(Number(ellipse, "Minor_Radius"), 2.5);
    EXPECT_NEAR(Number(ellipse, "Start_Angle"), 30.0, 1e-12);
    EXPECT_NEAR(Number(ellipse, "End_Angle"), 100.0, 1e-12);
    OM_delete_object(major);
    OM_delete_object(end);
    OM_delete_object(minor);

    // Through the link, writing the centre takes the instance's "Center" and both
    // axis rules, whatever point is written.
    auto* centre = IM_create_point_value({7, 8, 9});
    IM_set_rule_value(instance, "Center", centre);
    auto* x = IM_create_vector_value({0, 0, 1});
    IM_set_rule_value(instance, "X_Axis", x);
    centre->SetPoint({-50, -50, -50});
    ASSERT_EQ(Entity(ellipse)->set_kbe_attribute_value(DFK_get_token("Center"), centre), 0);
    double m[9], relative[3], absolute[3];
    ES_ask_matrix_values_of_entity(ellipse, m);
    es0614(&ellipse, relative);
    for (int d = 0; d < 3; ++d) absolute[d] = relative[0] * m[d] + relative[1] * m[3 + d] + relative[2] * m[6 + d];
    // X = (0, 0, 1); Y = (-1, 0, 0) already perpendicular to it; Z = X x Y = (0, -1, 0).
    const double rows[9] = {0, 0, 1, -1, 0, 0, 0, -1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], rows[i], 1e-15) << i;
    EXPECT_NEAR(absolute[0], 7, 1e-12);
    EXPECT_NEAR(absolute[1], 8, 1e-12);
    EXPECT_NEAR(absolute[2], 9, 1e-12);
    OM_delete_object(centre);
    OM_delete_object(x);

    for (const std::string missing : {"Major_Radius", "Minor_Radius", "End_Angle"}) {
        Orvo::IM::Instance* partial = IM_create_instance(part, "zw_ellipse");
        for (const char* rule :
             {"Major_Radius", "Minor_Radius", "Start_Angle", "End_Angle", "Center", "X_Axis", "Y_Axis"})
            if (rule != missing) IM_set_rule_value(partial, rule, instance->ask_rule(DFK_get_token(rule)));
        const tag_t other = New(2, 0.5, 1.0, 3.0, 1.0);
        Orvo::KLINK_ellipseFactory::klink_ellipse(partial, TAG_ask_pointer_of_tag(other));
        ASSERT_EQ(KLINK_ask_klink_of_object(other) != nullptr, true);
        const std::vector<double> before = Stored(other);
        EXPECT_EQ(SetNumber(other, "Major_Radius", 5.0), KLINK_ERR_no_value) << missing;
        EXPECT_EQ(Stored(other), before) << missing;
    }
}

// The conic made for an instance takes the instance's other rules through the
// conic's own attribute operations (here the displayed entity's "Color" and
// "Layer"); the values it copies out of the instance are deleted after use.
TEST_F(ConicLinks, AMadeConicTakesTheInstancesOtherRules) {
    const auto make = [&](std::initializer_list<std::pair<const char*, double>> rules, std::size_t* objects) {
        Orvo::KLINK* link = Orvo::KLINK_parabolaFactory::klink_parabola(Instance("zw_parabola", rules), nullptr);
        const std::size_t before = OM_ask_object_count();
        const tag_t conic = OM_ask_object_tag(link->ask_zw_object());
        *objects = OM_ask_object_count() - before;
        return conic;
    };
    std::size_t plain = 0, coloured = 0;
    make({{"Focal_Length", 0.5}, {"Minimum_Y", -1}, {"Maximum_Y", 3}}, &plain);
    const tag_t conic =
        make({{"Focal_Length", 0.5}, {"Minimum_Y", -1}, {"Maximum_Y", 3}, {"Color", 6}, {"Layer", 7}}, &coloured);
    EXPECT_EQ(Number(conic, "Color"), 6.0);
    EXPECT_EQ(RM_ask_layer(conic), 7);
    EXPECT_EQ(coloured, plain);
}

// A write of the centre or an axis that cannot make the conic's frame is refused
// and changes nothing: without a link an axis along the other one kept; through a
// link an instance that lacks the "Center" rule or an axis rule.
TEST_F(ConicLinks, ACentreOrAxisWriteThatMakesNoFrameIsRefused) {
    const auto snapshot = [](tag_t conic) {
        std::vector<double> s = Stored(conic);
        double m[9];
        ES_ask_matrix_values_of_entity(conic, m);
        s.insert(s.end(), m, m + 9);
        return s;
    };
    auto* along = IM_create_vector_value({kY[0], kY[1], kY[2]});
    const tag_t alone = New(4, -1.0, 2.0, 2.0, 1.5);
    const std::vector<double> before = snapshot(alone);
    EXPECT_EQ(Entity(alone)->set_kbe_attribute_value(DFK_get_token("X_Axis"), along), KLINK_ERR_degenerate);
    EXPECT_EQ(snapshot(alone), before);

    const Orvo::IM::Instance* full = Instance("zw_hyperbola", {});
    for (const std::string missing : {"Center", "Y_Axis"}) {
        Orvo::IM::Instance* instance = IM_create_instance(part, "zw_hyperbola");
        for (const char* rule : {"Center", "X_Axis", "Y_Axis"})
            if (rule != missing) IM_set_rule_value(instance, rule, full->ask_rule(DFK_get_token(rule)));
        const tag_t conic = New(4, -1.0, 2.0, 2.0, 1.5);
        Orvo::KLINK_hyperbolaFactory::klink_hyperbola(instance, TAG_ask_pointer_of_tag(conic));
        const std::vector<double> was = snapshot(conic);
        EXPECT_EQ(Entity(conic)->set_kbe_attribute_value(DFK_get_token("X_Axis"), along), KLINK_ERR_no_value)
            << missing;
        EXPECT_EQ(snapshot(conic), was) << missing;
    }
    OM_delete_object(along);
}

// A link without a rule instance, or an instance without a value of a rule the
// creation reads, is refused with the rule language's code; nothing is made.
TEST_F(ConicLinks, CreationRefusesALinkWithoutInstanceOrARuleWithoutValue) {
    auto* lone = Orvo::KLINK_ellipseFactory::klink_ellipse(nullptr, nullptr);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::RaisedText(KLINK_ERR_bad_argument, [&] { ELLIPSE_create_ellipse_for_klink(lone); }),
              "Link " + std::to_string(OM_ask_object_tag(lone)) + " has no rule instance");
    EXPECT_EQ(OM_ask_object_count(), objects);
    OM_delete_object(lone);

    Orvo::IM::Instance* noEnd =
        Instance("zw_ellipse", {{"Major_Radius", 4}, {"Minor_Radius", 2}, {"Start_Angle", 10}});
    Orvo::IM::Instance* noConjugate =
        Instance("zw_hyperbola", {{"Transverse", 2}, {"Minimum_Y", -1}, {"Maximum_Y", 3}});
    auto* ellipse = Orvo::KLINK_ellipseFactory::klink_ellipse(noEnd, nullptr);
    auto* hyperbola = Orvo::KLINK_hyperbolaFactory::klink_hyperbola(noConjugate, nullptr);
    const std::size_t before = OM_ask_object_count();
    EXPECT_EQ(testsupport::RaisedText(KLINK_ERR_no_value, [&] { ellipse->ask_zw_object(); }),
              "Rule instance " + std::to_string(OM_ask_object_tag(noEnd)) + " has no usable angles");
    EXPECT_EQ(testsupport::RaisedText(KLINK_ERR_no_value, [&] { hyperbola->ask_zw_object(); }),
              "Rule instance " + std::to_string(OM_ask_object_tag(noConjugate)) +
                  " has no usable value of \"Conjugate\"");
    EXPECT_EQ(OM_ask_object_count(), before);
}

// Rule values are not checked before the conic is computed: a negative size (or
// one that is no number) is refused where the end points are computed (1710037) and a flat pair of axes
// by the matrix (660015); nothing is made either way.
TEST_F(ConicLinks, CreationRefusesSizesWithoutEndPointsAndFlatAxes) {
    auto* negative = Orvo::KLINK_hyperbolaFactory::klink_hyperbola(
        Instance("zw_hyperbola", {{"Transverse", -2}, {"Conjugate", 1.5}, {"Minimum_Y", -1}, {"Maximum_Y", 3}}),
        nullptr);
    auto* flat = Orvo::KLINK_parabolaFactory::klink_parabola(
        Instance("zw_parabola", {{"Focal_Length", 0.5}, {"Minimum_Y", -1}, {"Maximum_Y", 3}}, {0, -3, 0}), nullptr);
    auto* notANumber = Orvo::KLINK_ellipseFactory::klink_ellipse(
        Instance("zw_ellipse",
                 {{"Major_Radius", std::nan("")}, {"Minor_Radius", 1}, {"Start_Angle", 0}, {"End_Angle", 90}}),
        nullptr);
    const std::size_t objects = OM_ask_object_count();
    testsupport::RaisedText(CONIC_ERR_INVALID, [&] { negative->ask_zw_object(); });
    testsupport::RaisedText(CONIC_ERR_INVALID, [&] { notANumber->ask_zw_object(); });
    testsupport::RaisedText(660015, [&] { flat->ask_zw_object(); });
    EXPECT_EQ(OM_ask_object_count(), objects);
}

}  // namespace
