// Values that are no finite numbers given to the creators and writers of arcs,
// lines and conics (and the entity services that make them): each raises its
// refusal code and leaves the part as it was, nothing made and nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "curves/line_services.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// Both tests are tables of small calls on otherwise ordinary input with a non-finite value put in,
// so the code raised can be tied to that value. A raised code is not taken as enough: creators are
// checked by the object count before and after the call, writers by values read back from the arc,
// line or conic. The arc is made smart after the writer table has run, because from then on its
// writers no longer raise.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kEllipse = 2;
constexpr int kHyperbola = 4;

class NonFiniteCurves : public testsupport::CurvePartTest {
protected:
    void SetUp() override {
        CurvePartTest::SetUp();
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        matrix = testsupport::NewMatrix(part, x, y);
    }
    tag_t matrix = NULL_TAG;
};

// A conic record in external form with one value replaced.
std::vector<double> ConicValues(int index = -1, double value = 0) {
    // Without arguments the record is valid and serves to make the conic of the writer test. With
    // them one entry is replaced: ConicValues(9, kNaN) turns the 3 into NaN and keeps the other
    // twelve. The index is not checked against the length, so it must stay within 0 to 12.
    std::vector<double> v = {-1, 1, 0.5, 0, 0, 0, 0, 1.0, -2.0, 3, 2, 0, 1};
    if (index >= 0) v[index] = value;
    return v;
}

TEST_F(NonFiniteCurves, CreatorsMakeNothing) {
    struct Case {
        const char* what;
        int code;
        std::function<void()> call;
    };
    // The new tag is dropped in this helper and the next two; whether something was made is judged
    // by the object count in the loop below.
    const auto arc = [&](const double data[6], tag_t m) {
        tag_t made = NULL_TAG;
        ES_create_arc_in_part(part, data, m, &made);
    };
    const auto line = [&](const double ends[6]) {
        tag_t made = NULL_TAG;
        ES_create_line_in_part_condemn(part, ends, &made);
    };
    // The service takes addresses, so the subtype and the matrix tag are passed as local copies
    // and the fixture's own tag is out of its reach.
    const auto conic = [&](int subtype, const std::vector<double>& v) {
        tag_t made = NULL_TAG, m = matrix;
        es0600(&subtype, v.data(), &m, &made);
    };
    // The six values are start angle, end angle, centre and radius. Each of these arrays spoils
    // one of them, which is why three different codes are expected from the same creator.
    const double radiusNaN[6] = {0, 1, 0, 0, 0, kNaN};
    const double startInf[6] = {kInf, 1, 0, 0, 0, 2};
    const double centreNaN[6] = {0, 1, kNaN, 0, 0, 2};
    const double lineInf[6] = {0, 0, 0, 1, kInf, 0};
    const Case cases[] = {
        {"arc, NaN radius", ARC_ERR_RADIUS, [&] { arc(radiusNaN, matrix); }},
        // No identity matrix is made for an arc that is refused.
        {"arc without matrix, infinite start", ARC_ERR_ANGLES, [&] { arc(startInf, NULL_TAG); }},
        {"arc without matrix, NaN centre", ARC_ERR_PARAMETERS, [&] { arc(centreNaN, NULL_TAG); }},
        // The factory refuses before the arc enters the part or gets its identity matrix.
        {"arc through the factory, NaN radius", ARC_ERR_RADIUS,
         [&] { Orvo::ARCFactory::object(part, 0, 1, kNaN, {}, NULL_TAG, false, true); }},
        {"line, infinite end", LINE_ERR_LENGTH, [&] { line(lineInf); }},
        {"line through the factory, NaN start", LINE_ERR_LENGTH,
         [&] {
             Orvo::WireFrame::LineFactory::create_from_points(part, {kNaN, 0, 0}, {1, 0, 0});
         }},
        {"line of a definition, NaN", LINE_ERR_LENGTH,
         [&] {
             const double ends[6] = {0, 0, 0, kNaN, 0, 0};
             LINE__create(part, -1, ends);
         }},
        {"ellipse, NaN size", CONIC_ERR_INVALID, [&] { conic(kEllipse, ConicValues(9, kNaN)); }},
        // The arc tangent of a hyperbola's stored limit would make an infinite limit finite.
        {"hyperbola, infinite limit", CONIC_ERR_INVALID, [&] { conic(kHyperbola, ConicValues(1, kInf)); }},
        {"conic in stored form, NaN rotation", CONIC_ERR_INVALID,
         [&] {
             int subtype = kEllipse;
             tag_t made = NULL_TAG, m = matrix;
             const tag_t inWork = NULL_TAG;
             // The temporary vector lives until the end of this full expression, so its data stays
             // valid through the call; a pointer kept from it for a later statement would dangle.
             es0601(&subtype, ConicValues(11, kNaN).data(), &inWork, &m, &made);
         }},
        {"condemned conic, infinite centre", CONIC_ERR_INVALID,
         [&] {
             int subtype = kEllipse;
             tag_t made = NULL_TAG;
             es061c(&subtype, ConicValues(7, -kInf).data(), &matrix, &made);
         }},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, so an object left behind by one case is reported there and
        // does not fail the cases after it.
        const std::size_t before = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf(c.call), c.code) << c.what;
        EXPECT_EQ(OM_ask_object_count(), before) << c.what << ": something was left behind";
    }
}

TEST_F(NonFiniteCurves, WritersWriteNothing) {
    // The angles, centre and radius are chosen unlike the values in the refused arc records below,
    // so a record written in part would show in the comparison.
    const tag_t arc = OM_ask_object_tag(Orvo::ARCFactory::object(part, 0.5, 2.0, 3.0, {1, 2, 4}, matrix, false, true));
    tag_t line = NULL_TAG;
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    ES_create_line_in_part(part, ends, &line);
    ASSERT_EQ(LINE_has_direction_data(line), false);
    // A new line has no direction record, as the check above confirms. One is added so that the
    // direction record case has something to write to.
    LINE_add_direction_data(line);
    int ellipse = kEllipse;
    tag_t conic = NULL_TAG;
    es0600(&ellipse, ConicValues().data(), &matrix, &conic);

    // This and the two readers below query the object afresh at each call and return a copy, so a
    // state taken before a write can be compared with one taken after it.
    const auto arcState = [&] {
        double d[6];
        ES_ask_data_of_arc(arc, d);
        return std::vector<double>(d, d + 6);
    };
    // Nine numbers, the six end coordinates and then the direction, so a writer that kept the ends
    // but changed the direction would still be caught.
    const auto lineState = [&] {
        double e[6];
        ES_ask_coordinates_of_line(line, e);
        const Vector3 d = LINE_ask_direction(line);
        return std::vector<double>{e[0], e[1], e[2], e[3], e[4], e[5], d.x, d.y, d.z};
    };
    const auto conicState = [&] {
        // Thirteen values, the same length as the record ConicValues builds.
        std::vector<double> v(13);
        es0619(&conic, v.data());
        return v;
    };
    // Read once while the conic is still as made. The typed cases copy it and spoil one field, so
    // the other fields are values the conic already holds.
    CALC_CURVE_conic_s data{};
    CONIC_ask_data(conic, &data);
    using Case = testsupport::CodedRefusalCase;
    const Case cases[] = {
        {"radius NaN", ARC_ERR_RADIUS, [&] { ARC_set_radius(arc, kNaN); }, arcState},
        {"radius infinite", ARC_ERR_RADIUS, [&] { ARC_set_radius(arc, kInf); }, arcState},
        {"angles", ARC_ERR_ANGLES,
         [&] {
             const double a[2] = {0, kInf};
             ARC_set_parameters(arc, a);
         },
         arcState},
        {"centre", ARC_ERR_PARAMETERS,
         [&] {
             ARC_set_center(arc, {0, kNaN, 0});
         },
         arcState},
        {"record, radius last", ARC_ERR_RADIUS,
         [&] {
             // The bad value stands last on purpose. A writer that stored values as it checked
             // them would already have put angles 0 and 1 and a centre at the origin over the
             // arc's 0.5, 2 and (1,2,4) before it met the radius.
             const double d[6] = {0, 1, 0, 0, 0, -kInf};
             ARC_set_data(arc, d);
         },
         arcState},
        {"record and matrix", ARC_ERR_ANGLES,
         [&] {
             const double d[6] = {kNaN, 1, 0, 0, 0, 2};
             ARC_set_data_and_csys_matrix(arc, d, matrix);
         },
         arcState},
        {"end points", LINE_ERR_LENGTH,
         [&] {
             LINE_set_end_points(line, {0, 0, 0}, {kInf, 0, 0});
         },
         lineState},
        {"start point", LINE_ERR_LENGTH,
         [&] {
             LINE_set_start_point(line, {kNaN, 0, 0});
         },
         lineState},
        {"end point", LINE_ERR_LENGTH,
         [&] {
             LINE_set_end_point(line, {0, 0, -kInf});
         },
         lineState},
        {"direction", LINE_ERR_LENGTH,
         [&] {
             LINE_set_direction(line, {kNaN, 1, 0});
         },
         lineState},
        {"direction record", LINE_ERR_LENGTH,
         [&] {
             LINE_set_direction_data(line, {0, kInf, 0});
         },
         lineState},
        {"conic record", CONIC_ERR_INVALID, [&] { es0620(&conic, ConicValues(10, kNaN).data()); }, conicState},
        {"conic limits", CONIC_ERR_INVALID,
         [&] {
             // One limit is finite and one is not; a single bad value must refuse the pair. The
             // sizes below are tried in the same way.
             const double limits[2] = {-kInf, 1};
             es0621(&conic, limits);
         },
         conicState},
        {"conic sizes", CONIC_ERR_INVALID,
         [&] {
             const double sizes[2] = {kNaN, 1};
             es0625(&conic, sizes);
         },
         conicState},
        {"typed conic", CONIC_ERR_INVALID,
         [&] {
             CALC_CURVE_conic_s d = data;
             d.rotation = kInf;
             CONIC_set_data(conic, &d);
         },
         conicState},
        {"typed conic edit", CONIC_ERR_INVALID,
         [&] {
             CALC_CURVE_conic_s d = data;
             d.k1 = kNaN;
             CONIC_edit_data(conic, &d);
         },
         conicState},
    };
    // Must run while the arc is still plain: once it is smart its writers return without an error
    // and the arc cases would miss their codes.
    testsupport::ExpectRefusedChangingNothing(cases);
    // A smart arc is its definition's: a writer leaves it alone without an error,
    // whatever it is given.
    testsupport::MakeSmart(arc);
    // Taken after the arc became smart, so the comparison below judges the writer alone and not
    // the step that made it smart.
    const std::vector<double> smart = arcState();
    // The same call as the first case of the table, which raised ARC_ERR_RADIUS on the plain arc;
    // here 0 stands for nothing raised.
    EXPECT_EQ(testsupport::CodeOf([&] { ARC_set_radius(arc, kNaN); }), 0);
    EXPECT_EQ(arcState(), smart);
}

}  // namespace
