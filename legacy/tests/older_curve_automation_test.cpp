// The older build's automation edits of arcs and conics: the size and limit
// setters refuse no smart conic and log nothing, "SetOrientation" takes a smart
// conic and logs nothing, "SetRadius" and "SetAngles" log nothing while
// "SetParameters" logs the arc for update, and the arc by directions makes no
// second attempt at a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "automation/ja_arc.h"
#include "automation/ja_conic.h"
#include "automation/ja_curve_collection.h"
#include "automation/ja_ellipse.h"
#include "automation/ja_hyperbola.h"
#include "automation/ja_parabola.h"
#include "automation/jax_common.h"
#include "curves/conic_services.h"
#include "docu/update.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

class OlderCurveAutomation : public testsupport::CurvePartTest {
protected:
    tag_t Matrix() {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        return testsupport::NewMatrix(part, x, y);
    }
    tag_t Conic(int subtype, double l0, double l1, double k1, double k2) {
        tag_t matrix = Matrix();
        const double v[13] = {l0, l1, 0, 0, 0, 0, 0, 1.0, -2.0, k1, k2, 0, 1};
        tag_t conic = NULL_TAG;
        es0600(&subtype, v, &matrix, &conic);
        return conic;
    }
};

TEST_F(OlderCurveAutomation, ConicEditsRefuseNoSmartConicAndLogNothing) {
    struct Row {
        const char* what;
        int subtype;
        double l0, l1, k1, k2;
        std::function<int(tag_t)> write;
    };
    const Point3 at{1, 2, 3};
    const Vector3 x{0, 1, 0}, y{-1, 0, 0};
    const Row rows[] = {
        {"radii", 2, 0, M_PI, 3, 2, [](tag_t t) { return XJA_ELLIPSE_set_radii(t, 5, 4); }},
        {"angles", 2, 0, M_PI, 3, 2, [](tag_t t) { return XJA_ELLIPSE_set_angles(t, 0.1, 0.2); }},
        {"focal length", 3, -1, 2, 4, 0, [](tag_t t) { return XJA_PARABOLA_set_focal_length(t, 2); }},
        {"parabola DY", 3, -1, 2, 4, 0, [](tag_t t) { return XJA_PARABOLA_set_d_y_widths(t, 1, 3); }},
        {"semi-lengths", 4, -1, 2, 3, 2, [](tag_t t) { return XJA_HYPERBOLA_set_semi_lengths(t, 2, 1); }},
        {"hyperbola DY", 4, -1, 2, 3, 2, [](tag_t t) { return XJA_HYPERBOLA_set_d_y_widths(t, 1, 3); }},
        {"orientation", 2, 0, M_PI, 3, 2, [&](tag_t t) { return XJA_CONIC_set_orientation(t, &at, &x, &y); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const tag_t plain = Conic(row.subtype, row.l0, row.l1, row.k1, row.k2);
        const tag_t smart = Conic(row.subtype, row.l0, row.l1, row.k1, row.k2);
        testsupport::MakeSmart(smart);
        UPDATE_clear_log();
        EXPECT_EQ(row.write(plain), 0);
        EXPECT_EQ(row.write(smart), 0);
        EXPECT_FALSE(UPDATE_is_entity_logged(plain));
        EXPECT_FALSE(UPDATE_is_entity_logged(smart));
    }
    // The write itself is the current build's.
    const tag_t ellipse = Conic(2, 0, M_PI, 3, 2);
    ASSERT_EQ(XJA_ELLIPSE_set_radii(ellipse, -5, 4), 0);
    double sizes[2];
    es0615(&ellipse, sizes);
    EXPECT_EQ(sizes[0], 5.0);
}

TEST_F(OlderCurveAutomation, ArcEditsLogAsTheOlderBuildDid) {
    const Point3 centre{1, 2, 3};
    tag_t arc = NULL_TAG;
    ASSERT_EQ(JA_CURVES_create_arc(part, &centre, Matrix(), 5, 0, M_PI, &arc), 0);
    UPDATE_clear_log();
    EXPECT_EQ(XJA_ARC_set_radius(arc, 7), 0);
    EXPECT_EQ(XJA_ARC_set_angles(arc, 0, 1), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged(arc));
    EXPECT_EQ(X7JA_ARC_set_parameters(arc, 2, &centre, 0, 1), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(arc));

    // Directions that make no frame are refused by the repair, not by a code of
    // the creator's own; a y that leans is made perpendicular all the same.
    const Vector3 x{2, 0, 0}, parallel{4, 0, 0}, leaning{1, 1, 0};
    tag_t made = NULL_TAG;
    const int refused = JA_CURVES_create_arc(part, &centre, &x, &parallel, 5, 0, 1, &made);
    EXPECT_NE(refused, 0);
    EXPECT_NE(refused, JA_ERR_NULL_END);
    ASSERT_EQ(JA_CURVES_create_arc(part, &centre, &x, &leaning, 5, 0, M_PI / 2, &made), 0);
    EXPECT_NEAR(testsupport::CurvePointAt(made, 1.0).y, 2 + 5, 1e-9);
}

}  // namespace
