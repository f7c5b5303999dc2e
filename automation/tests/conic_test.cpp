// The automation classes Conic, Ellipse, Parabola, Hyperbola and their
// collections: the frame of conics and arcs read and set (axes that make no
// frame, a centre beyond the model space, occurrences and smart conics
// refused), sizes and limits read and written with their refusals, the
// ellipse's angles, the walks over one kind, and a session of edits that
// replays into a fresh part as recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "automation/ja_arc.h"
#include "automation/ja_conic.h"
#include "automation/ja_curve_collection.h"
#include "automation/ja_ellipse.h"
#include "automation/ja_ellipse_collection.h"
#include "automation/ja_hyperbola.h"
#include "automation/ja_hyperbola_collection.h"
#include "automation/ja_parabola.h"
#include "automation/ja_parabola_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_spline_collection.h"
#include "automation/jax_common.h"
#include "core/entity_types.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/conic_services.h"
#include "curves/smart_composite.h"
#include "docu/so.h"
#include "docutools/bcurve_makers.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/update.h"
#include "scriptor/interfaces.h"
#include "testsupport/automation.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"
#include "xforms/xform.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

constexpr int kEllipse = 2, kParabola = 3, kHyperbola = 4;

class ConicAutomation : public testsupport::AutomationTest {
protected:
    // A conic of the kind in a matrix whose X is (0, 1, 0) and Y (-1, 0, 0),
    // centred at (1, -2, 0.5) in the matrix's coordinates.
    tag_t New(tag_t in, int subtype, double l0, double l1, double k1, double k2, double rotation = 0.0) {
        const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
        tag_t matrix = testsupport::NewMatrix(in, x, y);
        const double v[13] = {l0, l1, 0.5, 0, 0, 0, 0, 1.0, -2.0, k1, k2, std::sin(rotation), std::cos(rotation)};
        tag_t conic = NULL_TAG;
        es0600(&subtype, v, &matrix, &conic);
        return conic;
    }
    double Sizes(tag_t conic, int i) {
        double sizes[2];
        es0615(&conic, sizes);
        return sizes[i];
    }
};

TEST_F(ConicAutomation, FrameReadAndSet) {
    const tag_t ellipse = New(part, kEllipse, 0.0, M_PI, 3, 2, 0.3);
    Point3 centre{};
    double rotation = 0;
    tag_t matrix = NULL_TAG;
    EXPECT_EQ(XJA_CONIC_get_center_point(ellipse, &centre), 0);
    EXPECT_EQ(XJA_CONIC_get_rotation_angle(ellipse, &rotation), 0);
    EXPECT_EQ(XJA_CONIC_get_matrix(ellipse, &matrix), 0);
    testsupport::ExpectNear3(centre, 2, 1, 0.5, 1e-12);  // 1 X - 2 Y + 0.5 Z
    EXPECT_NEAR(rotation, 0.3, 1e-12);
    EXPECT_EQ(matrix, ES_ask_matrix_tag_of_entity(ellipse));
    // A conic without a matrix keeps its centre in absolute coordinates.
    int subtype = kEllipse;
    tag_t noMatrix = NULL_TAG, bare = NULL_TAG;
    const double v[13] = {0.0, M_PI, 9, 0, 0, 0, 0, 7, 8, 3, 2, 0, 1};
    es0600(&subtype, v, &noMatrix, &bare);
    ASSERT_EQ(ES_ask_matrix_tag_of_entity(bare), NULL_TAG);
    EXPECT_EQ(XJA_CONIC_get_center_point(bare, &centre), 0);
    testsupport::ExpectNear3(centre, 7, 8, 9, 0.0);
    Vector3 x{}, y{};
    EXPECT_EQ(XJA_CONIC_get_orientation(ellipse, &centre, &x, &y), 0);
    testsupport::ExpectNear3(x, 0, 1, 0, 1e-15);
    testsupport::ExpectNear3(y, -1, 0, 0, 1e-15);

    // A y that leans towards x counts only with its part perpendicular to x.
    UPDATE_clear_log();
    const Point3 to{5, 6, 7};
    const Vector3 newX{1, 0, 0}, leaning{1, 1, 0};
    EXPECT_EQ(XJA_CONIC_set_orientation(ellipse, &to, &newX, &leaning), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(ellipse));
    EXPECT_EQ(XJA_CONIC_get_orientation(ellipse, &centre, &x, &y), 0);
    testsupport::ExpectNear3(centre, 5, 6, 7, 1e-12);
    testsupport::ExpectNear3(x, 1, 0, 0, 1e-15);
    testsupport::ExpectNear3(y, 0, 1, 0, 1e-15);

    // Refused before anything is written: axes that make no frame, a centre
    // beyond the model space (after the axes passed).
    const Vector3 zero{0, 0, 0}, alongX{2, 0, 0};
    const Point3 far{2e12, 0, 0};
    EXPECT_EQ(XJA_CONIC_set_orientation(ellipse, &to, &newX, &alongX), JA_ERR_NOT_ORTHONORMAL_CONIC);
    EXPECT_EQ(XJA_CONIC_set_orientation(ellipse, &to, &zero, &leaning), JA_ERR_NOT_ORTHONORMAL_CONIC);
    EXPECT_EQ(XJA_CONIC_set_orientation(ellipse, &far, &x, &leaning), JA_ERR_CENTRE_TOO_FAR);
    const Point3 farBelow{0, 0, -2e12};
    EXPECT_EQ(XJA_CONIC_set_orientation(ellipse, &farBelow, &x, &leaning), JA_ERR_CENTRE_TOO_FAR);
    EXPECT_EQ(XJA_CONIC_get_center_point(ellipse, &centre), 0);
    testsupport::ExpectNear3(centre, 5, 6, 7, 1e-12);

    // An arc turns onto the new axes and keeps the given centre; it has no
    // rotation of its own.
    const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const Vector3 up{0, 0, 1}, side{0, 1, 0};
    EXPECT_EQ(XJA_CONIC_set_orientation(arc, &to, &up, &side), 0);
    EXPECT_EQ(XJA_CONIC_get_orientation(arc, &centre, &x, &y), 0);
    testsupport::ExpectNear3(centre, 5, 6, 7, 1e-12);
    testsupport::ExpectNear3(x, 0, 0, 1, 1e-15);
    EXPECT_EQ(XJA_CONIC_get_rotation_angle(arc, &rotation), 0);
    EXPECT_EQ(rotation, 0.0);

    // The centre of an arc's occurrence is the prototype's mapped into it.
    const tag_t assembly = testsupport::NewPart("conic_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, arc, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_CONIC_get_center_point(occurrence, &centre), 0);
    testsupport::ExpectNear3(centre, 105, 6, 7, 1e-9);
    // It is an arc's occurrence, so it has no rotation either.
    rotation = 1;
    EXPECT_EQ(XJA_CONIC_get_rotation_angle(occurrence, &rotation), 0);
    EXPECT_EQ(rotation, 0.0);
    EXPECT_EQ(XJA_CONIC_set_orientation(occurrence, &to, &up, &side), JA_ERR_OCCURRENCE);
    PART_close(assembly);
}

// Sizes and limits: signs dropped, zero sizes refused, the ellipse's radii taken
// in either order, equal angles making a full ellipse, DY widths in either order
// stored low first; occurrences and smart conics refused by every writer.
TEST_F(ConicAutomation, SizesAndLimitsReadAndWritten) {
    const tag_t ellipse = New(part, kEllipse, 0.0, M_PI, 3, 2);
    const tag_t parabola = New(part, kParabola, -1.0, 2.0, 4.0, 0.0);
    const tag_t hyperbola = New(part, kHyperbola, -1.0, 2.0, 3.0, 2.0);

    // Each reader answers 0 and its own value of the record.
    {
        double first = -7, second = -7;
        EXPECT_EQ(XJA_ELLIPSE_get_start_angle(ellipse, &first), 0);
        EXPECT_EQ(XJA_ELLIPSE_get_end_angle(ellipse, &second), 0);
        EXPECT_NEAR(first, 0.0, 1e-12);
        EXPECT_NEAR(second, M_PI, 1e-12);
        EXPECT_EQ(XJA_PARABOLA_get_minimum_d_y(parabola, &first), 0);
        EXPECT_EQ(XJA_PARABOLA_get_maximum_d_y(parabola, &second), 0);
        EXPECT_NEAR(first, -1.0, 1e-12);
        EXPECT_NEAR(second, 2.0, 1e-12);
        EXPECT_EQ(XJA_HYPERBOLA_get_semi_lengths(hyperbola, &first, &second), 0);
        EXPECT_NEAR(first, 3.0, 1e-12);
        EXPECT_NEAR(second, 2.0, 1e-12);
        EXPECT_EQ(XJA_HYPERBOLA_get_semi_conjugate_length(hyperbola, &second), 0);
        EXPECT_NEAR(second, 2.0, 1e-12);
        EXPECT_EQ(XJA_HYPERBOLA_get_minimum_d_y(hyperbola, &first), 0);
        EXPECT_EQ(XJA_HYPERBOLA_get_maximum_d_y(hyperbola, &second), 0);
        EXPECT_NEAR(first, -1.0, 1e-12);
        EXPECT_NEAR(second, 2.0, 1e-12);
    }

    EXPECT_EQ(XJA_ELLIPSE_set_radii(ellipse, -3, 2), 0);
    double a = 0, b = 0;
    EXPECT_EQ(XJA_ELLIPSE_get_radii(ellipse, &a, &b), 0);
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(b, 2.0);
    EXPECT_EQ(XJA_ELLIPSE_set_radii(ellipse, 0, 2), JA_ERR_ELLIPSE_MAJOR);
    EXPECT_EQ(XJA_ELLIPSE_set_radii(ellipse, 2, std::nan("")), JA_ERR_ELLIPSE_MINOR);
    EXPECT_EQ(Sizes(ellipse, 0), 3.0);
    EXPECT_EQ(XJA_ELLIPSE_set_radii(ellipse, 2, 3), 0);  // the minor larger: taken as given
    EXPECT_EQ(XJA_ELLIPSE_get_minor_radius(ellipse, &b), 0);
    EXPECT_EQ(b, 3.0);
    EXPECT_EQ(XJA_ELLIPSE_set_radii(ellipse, 2, -3), 0);  // the minor's sign dropped too
    EXPECT_EQ(XJA_ELLIPSE_get_minor_radius(ellipse, &b), 0);
    EXPECT_EQ(b, 3.0);

    // Angles are those of the end points seen from the centre: for a circle
    // they are the parameters, for a = 2, b = 1 not.
    EXPECT_EQ(XJA_ELLIPSE_set_radii(ellipse, 2, 2), 0);
    EXPECT_EQ(XJA_ELLIPSE_set_angles(ellipse, 0.5, 2.0), 0);
    double limits[2];
    es0611(&ellipse, limits);
    EXPECT_NEAR(limits[0], 0.5, 1e-12);
    EXPECT_NEAR(limits[1], 2.0, 1e-12);
    EXPECT_EQ(XJA_ELLIPSE_set_radii(ellipse, 2, 1), 0);
    double start = 0, end = 0;
    EXPECT_EQ(XJA_ELLIPSE_get_start_angle(ellipse, &start), 0);
    EXPECT_NEAR(start, std::atan2(std::sin(0.5), 2 * std::cos(0.5)), 1e-12);
    // Equal angles: a full ellipse.
    EXPECT_EQ(XJA_ELLIPSE_set_angles(ellipse, 1.0, 1.0), 0);
    EXPECT_EQ(XJA_ELLIPSE_get_angles(ellipse, &start, &end), 0);
    EXPECT_NEAR(start, 1.0, 1e-12);
    EXPECT_NEAR(end, 1.0 + 2 * M_PI, 1e-12);

    double f = 0, lo = 0, hi = 0;
    EXPECT_EQ(XJA_PARABOLA_set_focal_length(parabola, -2), 0);
    EXPECT_EQ(Sizes(parabola, 0), 8.0);
    EXPECT_EQ(XJA_PARABOLA_get_focal_length(parabola, &f), 0);
    EXPECT_EQ(f, 2.0);
    EXPECT_EQ(XJA_PARABOLA_set_focal_length(parabola, 0), JA_ERR_FOCAL_LENGTH);
    EXPECT_EQ(XJA_PARABOLA_set_focal_length(parabola, std::nan("")), JA_ERR_FOCAL_LENGTH);
    EXPECT_EQ(Sizes(parabola, 0), 8.0);
    EXPECT_EQ(XJA_PARABOLA_set_d_y_widths(parabola, 3, 3), JA_ERR_PARABOLA_DY);
    EXPECT_EQ(XJA_PARABOLA_set_d_y_widths(parabola, 5, 0), 0);  // zero taken, larger first taken
    EXPECT_EQ(XJA_PARABOLA_get_d_y_widths(parabola, &lo, &hi), 0);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 5.0);

    EXPECT_EQ(XJA_HYPERBOLA_set_semi_lengths(hyperbola, -4, 1), 0);
    EXPECT_EQ(XJA_HYPERBOLA_get_semi_transverse_length(hyperbola, &a), 0);
    EXPECT_EQ(a, 4.0);
    EXPECT_EQ(XJA_HYPERBOLA_set_semi_lengths(hyperbola, 4, -3), 0);
    EXPECT_EQ(XJA_HYPERBOLA_get_semi_conjugate_length(hyperbola, &a), 0);
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(XJA_HYPERBOLA_set_semi_lengths(hyperbola, 0, 1), JA_ERR_HYPERBOLA_TRANSVERSE);
    EXPECT_EQ(XJA_HYPERBOLA_set_semi_lengths(hyperbola, 1, 0), JA_ERR_HYPERBOLA_CONJUGATE);
    EXPECT_EQ(XJA_HYPERBOLA_set_d_y_widths(hyperbola, 0, 2), JA_ERR_HYPERBOLA_DY);
    EXPECT_EQ(XJA_HYPERBOLA_set_d_y_widths(hyperbola, 2, 2), JA_ERR_HYPERBOLA_DY);
    EXPECT_EQ(XJA_HYPERBOLA_set_d_y_widths(hyperbola, 3, -1), 0);
    EXPECT_EQ(XJA_HYPERBOLA_get_minimum_d_y(hyperbola, &lo), 0);
    EXPECT_NEAR(lo, -1.0, 1e-12);

    // Occurrences and smart conics are refused by every writer and keep their values.
    const tag_t assembly = testsupport::NewPart("conic_sizes_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, ellipse, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const tag_t smart = New(part, kEllipse, 0.0, M_PI, 3, 2);
    testsupport::MakeSmart(smart);
    struct Row {
        const char* what;
        int kind;
        std::function<int(tag_t)> write;
    };
    const Row rows[] = {
        {"radii", kEllipse, [](tag_t t) { return XJA_ELLIPSE_set_radii(t, 5, 4); }},
        {"angles", kEllipse, [](tag_t t) { return XJA_ELLIPSE_set_angles(t, 0.1, 0.2); }},
        {"focal length", kParabola, [](tag_t t) { return XJA_PARABOLA_set_focal_length(t, 2); }},
        {"parabola DY", kParabola, [](tag_t t) { return XJA_PARABOLA_set_d_y_widths(t, 1, 2); }},
        {"semi-lengths", kHyperbola, [](tag_t t) { return XJA_HYPERBOLA_set_semi_lengths(t, 2, 1); }},
        {"hyperbola DY", kHyperbola, [](tag_t t) { return XJA_HYPERBOLA_set_d_y_widths(t, 1, 2); }},
        {"orientation", kEllipse,
         [](tag_t t) {
             const Point3 at{0, 0, 0};
             const Vector3 x{1, 0, 0}, y{0, 1, 0};
             return XJA_CONIC_set_orientation(t, &at, &x, &y);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const tag_t plain = row.kind == kEllipse ? ellipse : row.kind == kParabola ? parabola : hyperbola;
        const tag_t ofKind = row.kind == kEllipse ? occurrence : testsupport::OccurrenceIn(assembly, part, plain, 10.0);
        const tag_t smartOfKind = row.kind == kEllipse
                                      ? smart
                                      : New(part, row.kind, -1.0, 2.0, row.kind == kParabola ? 4.0 : 3.0,
                                            row.kind == kParabola ? 0.0 : 2.0);
        if (row.kind != kEllipse) testsupport::MakeSmart(smartOfKind);
        EXPECT_EQ(row.write(ofKind), JA_ERR_OCCURRENCE);
        EXPECT_EQ(row.write(smartOfKind), JA_ERR_SMART_OBJECT);
        // A plain conic of the kind takes the write and is logged as changed.
        const tag_t fresh = row.kind == kEllipse ? New(part, kEllipse, 0.0, M_PI, 3, 2)
                                                 : New(part, row.kind, -1.0, 2.0, row.kind == kParabola ? 4.0 : 3.0,
                                                       row.kind == kParabola ? 0.0 : 2.0);
        UPDATE_clear_log();
        EXPECT_EQ(row.write(fresh), 0);
        EXPECT_TRUE(UPDATE_is_entity_logged(fresh));
    }
    EXPECT_EQ(Sizes(ellipse, 0), 2.0);
    EXPECT_EQ(Sizes(smart, 0), 3.0);
    // Through the unjournalled interface the refusal leaves as an exception.
    auto* unjournalled = static_cast<Orvo::SCRIPTOR::Ellipse_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetUnjournalledInterface("Ellipse"));
    EXPECT_EQ(testsupport::CodeOf([&] { unjournalled->SetRadii(smart, 5, 4); }), JA_ERR_SMART_OBJECT);
    PART_close(assembly);
}

// Each collection walks its own kind; an arc is in none of them.
TEST_F(ConicAutomation, CollectionsWalkTheirOwnKind) {
    const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const tag_t ellipse = New(part, kEllipse, 0.0, M_PI, 3, 2);
    const tag_t parabola = New(part, kParabola, -1.0, 2.0, 4.0, 0.0);
    const tag_t hyperbola = New(part, kHyperbola, -1.0, 2.0, 3.0, 2.0);
    using Walk = int (*)(tag_t, tag_t*, JAUTL_enum_state_s*);
    const std::pair<Walk, tag_t> walks[] = {{XJA_EllipseCollection_enumerate, ellipse},
                                            {XJA_ParabolaCollection_enumerate, parabola},
                                            {XJA_HyperbolaCollection_enumerate, hyperbola}};
    for (const auto& [walk, only] : walks) {
        std::vector<tag_t> walked;
        JAUTL_enum_state_s state{};
        for (tag_t t = NULL_TAG; walk(part, &t, &state) == 0 && t != NULL_TAG;) walked.push_back(t);
        EXPECT_EQ(walked, std::vector<tag_t>{only});
    }
}

// Each class reads its own kind only: "Conic" takes arcs and every conic, the
// others their own kind; another kind is refused as an object of another class.
TEST_F(ConicAutomation, EachClassTakesItsOwnKindOnly) {
    const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const tag_t kinds[] = {arc, New(part, kEllipse, 0.0, M_PI, 3, 2), New(part, kParabola, -1.0, 2.0, 4.0, 0.0),
                           New(part, kHyperbola, -1.0, 2.0, 3.0, 2.0)};
    constexpr int kNotOfClass = 660008;
    double value = 0;
    Point3 centre;
    const struct {
        const char* what;
        std::function<int(tag_t)> read;
        bool takes[4];  // arc, ellipse, parabola, hyperbola
    } rows[] = {
        {"conic centre", [&](tag_t t) { return XJA_CONIC_get_center_point(t, &centre); }, {true, true, true, true}},
        {"arc radius", [&](tag_t t) { return XJA_ARC_get_radius(t, &value); }, {true, false, false, false}},
        {"ellipse radius",
         [&](tag_t t) { return XJA_ELLIPSE_get_major_radius(t, &value); },
         {false, true, false, false}},
        {"focal length",
         [&](tag_t t) { return XJA_PARABOLA_get_focal_length(t, &value); },
         {false, false, true, false}},
        {"semi-transverse length",
         [&](tag_t t) { return XJA_HYPERBOLA_get_semi_transverse_length(t, &value); },
         {false, false, false, true}},
    };
    for (const auto& row : rows)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(row.read(kinds[k]), row.takes[k] ? 0 : kNotOfClass) << row.what << " " << k;
}

// The curve collection walks type by type, lines, arcs, conics, splines,
// whatever the order of making; a part without lines starts with its first arc,
// a walk started with a null tag starts over whatever the state held, and a part
// without curves ends the walk at once. The spline collection finds splines.
TEST_F(ConicAutomation, CurveCollectionWalksByType) {
    const double knots[4] = {0, 0, 1, 1}, poles[8] = {0, 0, 0, 1, 4, 1, 0, 1};
    tag_t spline = NULL_TAG;
    ASSERT_EQ(BC_create_bcurve(2, 2, knots, poles, &spline), 0);
    const tag_t ellipse = New(part, kEllipse, 0.0, M_PI, 3, 2);
    const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const auto walk = [&](tag_t of, std::uint32_t held) {
        JAUTL_enum_state_s state{};
        state.words[1] = held;
        std::vector<tag_t> walked;
        for (tag_t t = NULL_TAG; XJA_CurveCollection_enumerate(of, &t, &state) == 0 && t != NULL_TAG;)
            walked.push_back(t);
        return walked;
    };
    EXPECT_EQ(walk(part, 0), (std::vector<tag_t>{arc, ellipse, spline}));
    const Point3 a{0, 0, 0}, b{1, 0, 0};
    tag_t line = NULL_TAG;
    ASSERT_EQ(X0JA_CURVES_create_line(part, &a, &b, &line), 0);
    EXPECT_EQ(walk(part, 3), (std::vector<tag_t>{line, arc, ellipse, spline}));

    const TEXT_s first{"SPLINE(1)"};
    tag_t found = NULL_TAG;
    EXPECT_EQ(XJA_SPLINE_find_object(part, &first, &found), 0);
    EXPECT_EQ(found, spline);

    const tag_t empty = testsupport::NewPart("conic_no_curves");
    EXPECT_TRUE(walk(empty, 2).empty());
    PART_close(empty);
    CONTEXT_set_work_part(part);
}

// The curve collection's conics: made by a matrix (with a rotation) or by
// directions (a new matrix), in the collection's part even when another part is
// the work part; the kind's values refused before anything is made.
TEST_F(ConicAutomation, CurveCollectionMakesConics) {
    const Point3 centre{1, 2, 3};
    const Vector3 x{0, 1, 0}, leaning{-1, 1, 0}, alongX{0, 2, 0};
    const double xr[3] = {1, 0, 0}, yr[3] = {0, 1, 0};
    const tag_t matrix = testsupport::NewMatrix(part, xr, yr);
    tag_t ellipse = NULL_TAG, parabola = NULL_TAG, hyperbola = NULL_TAG;
    ASSERT_EQ(X8JA_CURVES_create_ellipse(part, &centre, -3, 2, 0.0, M_PI / 2, 0.5, matrix, &ellipse), 0);
    ASSERT_EQ(X11JA_CURVES_create_parabola(part, &centre, &x, &leaning, -1.5, -2, 2, &parabola), 0);
    ASSERT_EQ(X13JA_CURVES_create_hyperbola(part, &centre, &x, &leaning, 2, 1, -1, 3, &hyperbola), 0);
    double a = 0, b = 0, start = 0, end = 0, rotation = 0, f = 0;
    EXPECT_EQ(XJA_ELLIPSE_get_radii(ellipse, &a, &b), 0);
    EXPECT_EQ(XJA_ELLIPSE_get_angles(ellipse, &start, &end), 0);
    EXPECT_EQ(XJA_CONIC_get_rotation_angle(ellipse, &rotation), 0);
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(b, 2.0);
    EXPECT_NEAR(start, 0.0, 1e-12);
    EXPECT_NEAR(end, M_PI / 2, 1e-12);
    EXPECT_NEAR(rotation, 0.5, 1e-12);
    EXPECT_EQ(XJA_PARABOLA_get_focal_length(parabola, &f), 0);
    EXPECT_EQ(f, 1.5);
    EXPECT_EQ(Sizes(parabola, 1), 0.0);  // a parabola's second size
    // The forms with directions turn their conic by no angle.
    EXPECT_EQ(XJA_CONIC_get_rotation_angle(hyperbola, &rotation), 0);
    EXPECT_NEAR(rotation, 0.0, 1e-12);
    EXPECT_EQ(XJA_CONIC_get_rotation_angle(parabola, &rotation), 0);
    EXPECT_NEAR(rotation, 0.0, 1e-12);
    // Angles off the axes become the parameters t = angle(b cos, a sin) of the
    // radii given and read back as given.
    tag_t offAxes = NULL_TAG;
    ASSERT_EQ(X8JA_CURVES_create_ellipse(part, &centre, 3, 2, M_PI / 4, 3 * M_PI / 4, 0, matrix, &offAxes), 0);
    double limits[2];
    es0611(&offAxes, limits);
    EXPECT_NEAR(limits[0], std::atan2(3.0, 2.0), 1e-12);
    EXPECT_NEAR(limits[1], M_PI - std::atan2(3.0, 2.0), 1e-12);
    EXPECT_EQ(XJA_ELLIPSE_get_angles(offAxes, &start, &end), 0);
    EXPECT_NEAR(start, M_PI / 4, 1e-12);
    EXPECT_NEAR(end, 3 * M_PI / 4, 1e-12);
    // By directions: X along x, signs dropped, the angles as given, no rotation.
    tag_t byDirections = NULL_TAG;
    ASSERT_EQ(X9JA_CURVES_create_ellipse(part, &centre, &x, &leaning, 3, -2, 0.5, 2.0, &byDirections), 0);
    EXPECT_EQ(XJA_ELLIPSE_get_radii(byDirections, &a, &b), 0);
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(b, 2.0);
    EXPECT_EQ(XJA_ELLIPSE_get_angles(byDirections, &start, &end), 0);
    EXPECT_NEAR(start, 0.5, 1e-12);
    EXPECT_NEAR(end, 2.0, 1e-12);
    EXPECT_EQ(XJA_CONIC_get_rotation_angle(byDirections, &rotation), 0);
    EXPECT_NEAR(rotation, 0.0, 1e-12);
    Point3 at{};
    Vector3 ex{}, ey{};
    EXPECT_EQ(XJA_CONIC_get_orientation(byDirections, &at, &ex, &ey), 0);
    testsupport::ExpectNear3(ex, 0, 1, 0, 1e-15);
    testsupport::ExpectNear3(ey, -1, 0, 0, 1e-15);
    Point3 read{};
    Vector3 rx{}, ry{};
    for (tag_t conic : {ellipse, parabola, hyperbola}) {
        EXPECT_EQ(XJA_CONIC_get_center_point(conic, &read), 0);
        testsupport::ExpectNear3(read, 1, 2, 3, 1e-12);
    }
    EXPECT_EQ(XJA_CONIC_get_orientation(hyperbola, &read, &rx, &ry), 0);
    testsupport::ExpectNear3(ry, -1, 0, 0, 1e-15);  // the part of y perpendicular to x
    EXPECT_EQ(XJA_HYPERBOLA_get_d_y_widths(hyperbola, &a, &b), 0);
    EXPECT_NEAR(a, -1.0, 1e-12);
    EXPECT_NEAR(b, 3.0, 1e-12);
    EXPECT_EQ(XJA_HYPERBOLA_get_semi_lengths(hyperbola, &a, &b), 0);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 1.0);
    // A parabola by directions has X along x; by a matrix it keeps its rotation
    // and its widths.
    EXPECT_EQ(XJA_CONIC_get_orientation(parabola, &read, &rx, &ry), 0);
    testsupport::ExpectNear3(rx, 0, 1, 0, 1e-15);
    tag_t turnedParabola = NULL_TAG;
    ASSERT_EQ(X10JA_CURVES_create_parabola(part, &centre, 1.5, -2, 2, 0.5, matrix, &turnedParabola), 0);
    EXPECT_EQ(XJA_CONIC_get_rotation_angle(turnedParabola, &rotation), 0);
    EXPECT_NEAR(rotation, 0.5, 1e-12);
    EXPECT_EQ(XJA_PARABOLA_get_d_y_widths(turnedParabola, &a, &b), 0);
    EXPECT_NEAR(a, -2.0, 1e-12);
    EXPECT_NEAR(b, 2.0, 1e-12);
    // By a matrix, the conjugate length's sign dropped.
    tag_t byMatrix = NULL_TAG;
    ASSERT_EQ(X12JA_CURVES_create_hyperbola(part, &centre, 2, -1, -1, 3, 0, matrix, &byMatrix), 0);
    EXPECT_EQ(XJA_HYPERBOLA_get_semi_lengths(byMatrix, &a, &b), 0);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 1.0);

    // Refused before anything is made, matrices included.
    struct Row {
        const char* what;
        int code;
        std::function<int(tag_t*)> create;
    };
    const Row rows[] = {
        {"ellipse, no major radius", JA_ERR_ELLIPSE_MAJOR,
         [&](tag_t* o) { return X9JA_CURVES_create_ellipse(part, &centre, &x, &leaning, 0, 2, 0, 1, o); }},
        {"ellipse, no minor radius", JA_ERR_ELLIPSE_MINOR,
         [&](tag_t* o) { return X8JA_CURVES_create_ellipse(part, &centre, 3, 1e-12, 0, 1, 0, matrix, o); }},
        {"ellipse, no matrix", JA_ERR_NULL_MATRIX,
         [&](tag_t* o) { return X8JA_CURVES_create_ellipse(part, &centre, 3, 2, 0, 1, 0, NULL_TAG, o); }},
        {"parabola, no matrix", JA_ERR_NULL_MATRIX,
         [&](tag_t* o) { return X10JA_CURVES_create_parabola(part, &centre, 1, -1, 1, 0, NULL_TAG, o); }},
        {"hyperbola, no matrix", JA_ERR_NULL_MATRIX,
         [&](tag_t* o) { return X12JA_CURVES_create_hyperbola(part, &centre, 1, 1, 1, 2, 0, NULL_TAG, o); }},
        {"ellipse, parallel directions", JA_ERR_NULL_END,
         [&](tag_t* o) { return X9JA_CURVES_create_ellipse(part, &centre, &x, &alongX, 3, 2, 0, 1, o); }},
        {"parabola, focal length 0", JA_ERR_FOCAL_LENGTH,
         [&](tag_t* o) { return X10JA_CURVES_create_parabola(part, &centre, 0, -1, 1, 0, matrix, o); }},
        {"parabola, focal length no number", JA_ERR_FOCAL_LENGTH,
         [&](tag_t* o) { return X11JA_CURVES_create_parabola(part, &centre, &x, &leaning, std::nan(""), -1, 1, o); }},
        {"parabola, equal widths", JA_ERR_PARABOLA_DY,
         [&](tag_t* o) { return X11JA_CURVES_create_parabola(part, &centre, &x, &leaning, 1, 2, 2, o); }},
        {"parabola, zero directions", JA_ERR_NULL_END,
         [&](tag_t* o) {
             const Vector3 zero{0, 0, 0};
             return X11JA_CURVES_create_parabola(part, &centre, &zero, &leaning, 1, -1, 2, o);
         }},
        {"hyperbola, no transverse length", JA_ERR_HYPERBOLA_TRANSVERSE,
         [&](tag_t* o) { return X12JA_CURVES_create_hyperbola(part, &centre, 0, 1, 1, 2, 0, matrix, o); }},
        {"hyperbola, no conjugate length", JA_ERR_HYPERBOLA_CONJUGATE,
         [&](tag_t* o) { return X13JA_CURVES_create_hyperbola(part, &centre, &x, &leaning, 1, 0, 1, 2, o); }},
        {"hyperbola, a width of zero", JA_ERR_HYPERBOLA_DY,
         [&](tag_t* o) { return X12JA_CURVES_create_hyperbola(part, &centre, 1, 1, 0, 2, 0, matrix, o); }},
    };
    const int conics = testsupport::CountOfType(part, ES_CONIC_TYPE);
    const int matrices = testsupport::CountOfType(part, ES_MATRIX_TYPE);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tag_t made = 7;
        EXPECT_EQ(row.create(&made), row.code);
        EXPECT_EQ(made, NULL_TAG);
    }
    EXPECT_EQ(testsupport::CountOfType(part, ES_CONIC_TYPE), conics);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), matrices);

    // The creators call the conic services directly: a matrix on the delete log
    // stays there.
    UPDATE_log_entity_to_delete(matrix);
    tag_t logged = NULL_TAG;
    ASSERT_EQ(X8JA_CURVES_create_ellipse(part, &centre, 3, 2, 0, 1, 0, matrix, &logged), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(matrix));
    UPDATE_unlog_entity_from_delete(matrix);

    // The collection of a part that is not the work part makes its conic there.
    const tag_t other = testsupport::NewPart("conic_other");
    tag_t there = NULL_TAG;
    ASSERT_EQ(X9JA_CURVES_create_ellipse(other, &centre, &x, &leaning, 3, 2, 0, 1, &there), 0);
    EXPECT_EQ(PART_ask_part_of_object(there), other);
    EXPECT_EQ(PART_ask_part_of_object(ES_ask_matrix_tag_of_entity(there)), other);
    PART_close(other);
}

// The curve collection's methods whose curves no family makes yet test what
// needs no creator (the blend face before the update option); smart composite
// curves are made from a curve or a section; an extracted curve copies its
// parent; the spline collection finds splines only.
TEST_F(ConicAutomation, CurveCollectionChecksBeforeItsCreatorsWait) {
    const double data[6] = {0.0, M_PI, 0, 0, 0, 2};
    tag_t arc = NULL_TAG;  // stands in for a blend face: the faces' class takes any object
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    tag_t made = 7;
    const auto out = JA_SMART_OBJECT_update_option(4);
    EXPECT_EQ(XJA_CURVES_create_virtual_blend_curve(part, out, NULL_TAG, 0.01, &made), 3190140);
    EXPECT_EQ(XJA_CURVES_create_virtual_centerline_curve(part, out, arc, 0.01, &made), 3190141);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(X17JA_CURVES_create_smart_composite_curve(part, NULL_TAG, JA_SMART_OBJECT_update_option(7), &made),
              1520050);
    const auto within = JA_SMART_OBJECT_update_option_WithinModeling;
    // An extracted curve copies its parent (no frame: in place).
    tag_t extracted = NULL_TAG;
    ASSERT_EQ(XJA_CURVES_create_extracted_curve(part, arc, ES_ARC_TYPE, 0, NULL_TAG, 0.01, within, &extracted), 0);
    ASSERT_NE(extracted, NULL_TAG);
    double start[3], end[3], parentStart[3], parentEnd[3];
    ASSERT_EQ(em20(extracted, start, end), 0);
    ASSERT_EQ(em20(arc, parentStart, parentEnd), 0);
    testsupport::ExpectNear3(start, parentStart[0], parentStart[1], parentStart[2], 1e-9);
    testsupport::ExpectNear3(end, parentEnd[0], parentEnd[1], parentEnd[2], 1e-9);
    // Given a frame, the extracted curve is its parent carried by that frame.
    const Orvo::Math::Point3 lifted{0, 0, 5};
    const Orvo::Math::Vector3 xAxis{1, 0, 0}, yAxis{0, 1, 0};
    const tag_t frame = XFORM_create_doubles(part, SO_update_within_modeling, &lifted, &xAxis, &yAxis, 1.0);
    ASSERT_NE(frame, NULL_TAG);
    tag_t carried = NULL_TAG;
    ASSERT_EQ(XJA_CURVES_create_extracted_curve(part, arc, ES_ARC_TYPE, 0, frame, 0.01, within, &carried), 0);
    ASSERT_NE(carried, NULL_TAG);
    ASSERT_EQ(em20(carried, start, end), 0);
    testsupport::ExpectNear3(start, parentStart[0], parentStart[1], parentStart[2] + 5, 1e-9);
    testsupport::ExpectNear3(end, parentEnd[0], parentEnd[1], parentEnd[2] + 5, 1e-9);

    const TEXT_s firstArc{"ARC(1)"};
    tag_t found = 7;
    EXPECT_EQ(XJA_SPLINE_find_object(part, &firstArc, &found), JA_ERR_NOT_FOUND);
    EXPECT_EQ(found, NULL_TAG);
    JAUTL_enum_state_s state{};
    tag_t walked = NULL_TAG;
    EXPECT_EQ(XJA_SplineCollection_enumerate(part, &walked, &state), 0);
    EXPECT_EQ(walked, NULL_TAG);

    // A smart composite curve from the arc alone, and from a section of it; a
    // failure keeps its own code under the creators' one message.
    tag_t composite = NULL_TAG;
    ASSERT_EQ(X17JA_CURVES_create_smart_composite_curve(part, arc, within, &composite), 0);
    EXPECT_TRUE(IsSmartCompositeCurve(composite));
    const tag_t section =
        static_cast<Orvo::WireFrame::SmartCompositeCurveParms*>(SO_ask_parms(composite))->GetSection();
    tag_t fromSection = NULL_TAG;
    ASSERT_EQ(X16JA_CURVES_create_smart_composite_curve(part, section, within, 0.01, &fromSection), 0);
    EXPECT_TRUE(IsSmartCompositeCurve(fromSection));
    EXPECT_EQ(X17JA_CURVES_create_smart_composite_curve(part, NULL_TAG, within, &made), 1520049);
    EXPECT_EQ(testsupport::RaisedText(1520049,
                                      [&] { JAX_CURVES_create_smart_composite_curve(part, NULL_TAG, within, &made); }),
              "Unable to create Smart Composite Curve from given input");
    EXPECT_EQ(testsupport::RaisedText(1520050,
                                      [&] {
                                          JAX_CURVES_create_smart_composite_curve(
                                              part, section, JA_SMART_OBJECT_update_option(7), 0.01, &made);
                                      }),
              "Unable to create Smart Composite Curve from given input");
}

TEST_F(ConicAutomation, EditsReplayIntoAFreshPartAsRecorded) {
    const auto make = [&](tag_t in) {
        CONTEXT_set_work_part(in);
        return std::vector<tag_t>{New(in, kEllipse, 0.0, M_PI, 3, 2), New(in, kParabola, -1.0, 2.0, 4.0, 0.0),
                                  New(in, kHyperbola, -1.0, 2.0, 3.0, 2.0)};
    };
    const std::vector<tag_t> conics = make(part);
    tag_t matrix = NULL_TAG;
    const std::string original = testsupport::Journaled([&] {
        const Point3 to{1, 1, 1};
        const Vector3 x{0, 0, 1}, y{1, 0, 0};
        XJA_CONIC_set_orientation(conics[0], &to, &x, &y);
        XJA_ELLIPSE_set_radii(conics[0], 4, 1);
        XJA_ELLIPSE_set_angles(conics[0], 0.25, 1.5);
        double a = 0, b = 0;
        XJA_ELLIPSE_get_angles(conics[0], &a, &b);
        XJA_CONIC_get_matrix(conics[0], &matrix);
        XJA_PARABOLA_set_focal_length(conics[1], 3);
        XJA_PARABOLA_set_d_y_widths(conics[1], -2, 2);
        XJA_HYPERBOLA_set_semi_lengths(conics[2], 2, 5);
        XJA_HYPERBOLA_set_d_y_widths(conics[2], 1, 3);
        XJA_HYPERBOLA_get_semi_lengths(conics[2], &a, &b);
        XJA_ELLIPSE_set_radii(conics[0], 0, 1);  // refused: recorded with its code
        // Conics made in the session.
        const Point3 c{0, 0, 1};
        const Vector3 dx{1, 0, 0}, dy{0, 1, 0};
        tag_t made = NULL_TAG;
        X9JA_CURVES_create_ellipse(part, &c, &dx, &dy, 5, 4, 0.5, 2.5, &made);
        X8JA_CURVES_create_ellipse(part, &c, 5, 4, 0.5, 2.5, 1.0, matrix, &made);
        X11JA_CURVES_create_parabola(part, &c, &dx, &dy, 2, -1, 1, &made);
        X13JA_CURVES_create_hyperbola(part, &c, &dx, &dy, 2, 1, 1, 2, &made);
    });
    const tag_t fresh = testsupport::NewPart("conic_fresh");
    const std::vector<tag_t> again = make(fresh);
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
    EXPECT_EQ(Sizes(again[0], 0), 4.0);
    EXPECT_EQ(Sizes(again[1], 0), 12.0);
    EXPECT_EQ(Sizes(again[2], 1), 5.0);
    PART_close(fresh);
}

}  // namespace
