// Who tells the update of an edit of a line, arc or conic. The writers store and
// log nothing (creating a curve logs nothing either); the caller that edits for a
// user logs, and then a point on the curve follows at the next update.
// CONIC_edit_data is such an edit: it logs itself, so its dependants follow with
// no further call. A refused edit changes nothing and logs nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "curves/ARC.h"
#include "curves/CONIC.h"
#include "docu/errors.h"
#include "docu/es.h"
#include "docu/update.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"

namespace {

using Orvo::Math::Point3;
using testsupport::kInf;
using testsupport::kNaN;

constexpr double kPi = 3.14159265358979323846;
// Conic() subtracts kEllipse from a subtype to pick a table row, so these values must stay
// consecutive with the ellipse first.
constexpr int kEllipse = 2, kParabola = 3, kHyperbola = 4;
// The dependant sits a quarter along its curve's parameter range: off the middle,
// so that a reversed curve moves it too.
constexpr double kAlong = 0.25;
// Positions of a dependant against its curve's evaluator; a move is far larger.
constexpr double kSamePoint = 1e-9;

// Passed as (kX, kY) they give the fixture's own axes. Passed as (kY, kX) they are still
// orthonormal, but the third axis, their cross product, points the other way, so the matrix
// differs from the fixture's.
const double kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0};

// Makes the curves under test and the dependent point that shows whether an edit reached the
// update. Arcs and conics of one test start on the same matrix, while each call of a maker creates
// a new curve.
class CurveEdits : public testsupport::LibraryPartTest {
protected:
    // The base set-up comes first because the matrix is created in the part that the base
    // provides.
    void SetUp() override {
        LibraryPartTest::SetUp();
        matrix = testsupport::NewMatrix(part, kX, kY);
    }
    // Along the X axis from the origin, so a quarter along is (2, 0, 0), and (6, 0, 0) once the
    // line is reversed.
    tag_t Line() {
        const double ends[6] = {0, 0, 0, 8, 0, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    // A half circle of radius 3 about (1, 2, 0). A quarter of its range is the angle pi/4, away
    // from both ends and from the top of the arc.
    tag_t Arc() {
        const double data[6] = {0, kPi, 1, 2, 0, 3};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, matrix, &arc);
        return arc;
    }
    // A conic in external form: limits, centre (1, 2, 0), sizes k1 and k2.
    tag_t Conic(int subtype) {
        // One row per subtype, in the order of the constants: a parabola (3) takes row 1, with
        // limits -1 to 2 and k1 = 0.5. Its quarter point then lies at parameter -1 + 0.25 * 3 =
        // -0.25.
        const double limits[3][2] = {{0, kPi}, {-1, 2}, {-1, 2}};
        const double sizes[3][2] = {{3, 2}, {0.5, 0}, {1, 1.5}};
        const double* l = limits[subtype - kEllipse];
        const double* k = sizes[subtype - kEllipse];
        // The limits are elements 0 and 1, and the sizes k1 and k2 are elements 9 and 10. The
        // parabola case below relies on that position when it overwrites v[9].
        const double v[13] = {l[0], l[1], 0, 0, 0, 0, 0, 1, 2, k[0], k[1], 0, 1};
        tag_t conic = NULL_TAG;
        es0600(&subtype, v, &matrix, &conic);
        return conic;
    }
    // A point on the curve at kAlong of its parameter range, evaluated.
    tag_t PointOn(tag_t curve) {
        // The parameter is a scalar object in the same part as the point. kAlong must be the value
        // that OnItsCurve evaluates with, or the two positions would not match.
        const tag_t along = SCALAR_create_double(part, SO_update_within_modeling, kAlong, 0);
        return POINT_create_on_curve(part, SO_update_within_modeling, curve, along, POINT_on_curve_parameter, false);
    }
    // Compares with the curve as it is now, whereas Moved compares with a position saved earlier.
    // The tests need both: an edit without effect would pass this check alone, and a point moved
    // to a wrong place would pass the other alone.
    static bool OnItsCurve(tag_t point, tag_t curve) {
        return Orvo::Math::Distance(testsupport::PositionOf(point).data(),
                                    testsupport::CurvePointAt(curve, kAlong).data()) <= kSamePoint;
    }
    static bool Moved(tag_t point, const Point3& before) {
        return Orvo::Math::Distance(testsupport::PositionOf(point).data(), before.data()) > kSamePoint;
    }

    tag_t matrix = NULL_TAG;
};

// Each case makes a curve, hangs a point on it, edits the curve, and checks that the log is still
// empty for it. The test then logs the change itself and runs the update, after which the point
// must have left its old position and lie on the edited curve.
TEST_F(CurveEdits, WritersLogNothingAndTheCallersLogMovesWhatDependsOnTheCurve) {
    struct Case {
        const char* what;
        std::function<tag_t()> make;
        std::function<void(tag_t)> edit;
    };
    const auto line = [&] { return Line(); };
    const auto arc = [&] { return Arc(); };
    // The subtype is captured by value because the returned function is called later, in the loop,
    // when this parameter no longer exists.
    const auto conic = [&](int subtype) { return [this, subtype] { return Conic(subtype); }; };
    // As X and Y axes these describe a quarter turn about Z: X goes to (0, 1, 0) and Y to (-1, 0,
    // 0).
    const double turned[3] = {0, 1, 0}, back[3] = {-1, 0, 0};
    const Case cases[] = {
        {"line ends", line,
         [](tag_t c) {
             // Both ends are given, so the quarter point goes from (2, 0, 0) to (0, 2, 1).
             LINE_set_end_points(c, {0, 0, 0}, {0, 8, 4});
         }},
        {"line start", line,
         [](tag_t c) {
             // The end stays at (8, 0, 0), which puts the quarter point at (2, -3, 0).
             LINE_set_start_point(c, {0, -4, 0});
         }},
        {"line end", line,
         [](tag_t c) {
             LINE_set_end_point(c, {8, 8, 0});
         }},
        {"line direction", line,
         [](tag_t c) {
             LINE_set_direction(c, {0, 0, 1});
         }},
        {"line reversed", line, [](tag_t c) { CURVE_reverse(c); }},
        {"arc angles", arc,
         [](tag_t c) {
             // The quarter point goes from pi/4 to pi/2 + 0.25 * 3pi/2 = 7pi/8.
             const double a[2] = {kPi / 2, 2 * kPi};
             ARC_set_parameters(c, a);
         }},
        {"arc centre", arc,
         [](tag_t c) {
             ARC_set_center(c, {-5, 0, 2});
         }},
        {"arc radius", arc, [](tag_t c) { ARC_set_radius(c, 7); }},
        {"arc record", arc,
         [](tag_t c) {
             const double d[6] = {0, kPi / 2, 0, 0, 1, 2};
             ARC_set_data(c, d);
         }},
        {"arc record and matrix", arc,
         [&](tag_t c) {
             // This repeats the record that Arc() wrote, so a move of the point can come from the
             // new matrix alone.
             const double d[6] = {0, kPi, 1, 2, 0, 3};
             ARC_set_data_and_csys_matrix(c, d, testsupport::NewMatrix(part, turned, back));
         }},
        {"arc turned", arc,
         [&](tag_t c) {
             MTX3_s axes;
             MTX3_init(turned, back, &axes);
             ARC_transform_arc(Orvo::OM::TagToPointer<Orvo::ARC>(c), axes);
         }},
        {"arc reversed", arc, [](tag_t c) { CURVE_reverse(c); }},
        {"ellipse record", conic(kEllipse),
         [](tag_t c) {
             CALC_CURVE_conic_s d{};
             // Reading the data first keeps the limits, centre and matrix, so the write changes
             // just k1, from 3 to 5, and the rotation.
             CONIC_ask_data(c, &d);
             d.k1 = 5, d.rotation = 0.3;
             CONIC_set_data(c, &d);
         }},
        {"ellipse limits", conic(kEllipse),
         [](tag_t c) {
             // Sizes and centre stay, but the quarter point goes from parameter pi/4 to -1 + 0.25
             // * 2 = -0.5.
             const double limits[2] = {-1, 1};
             es0621(&c, limits);
         }},
        {"hyperbola sizes", conic(kHyperbola),
         [](tag_t c) {
             const double sizes[2] = {2, 3};
             es0625(&c, sizes);
         }},
        {"parabola record", conic(kParabola),
         [](tag_t c) {
             double v[13];
             es0610(&c, v);
             // Element 9 is k1, which grows from 0.5 to 2; the other twelve values go back as they
             // were read.
             v[9] = 2;
             es0620(&c, v);
         }},
        {"parabola moved", conic(kParabola),
         [&](tag_t c) {
             MTX3_s axes;
             MTX3_init(turned, back, &axes);
             CONIC_transform_conic(Orvo::OM::TagToPointer<Orvo::CONIC>(c), {4, 4, 4}, axes);
         }},
    };
    for (const Case& c : cases) {
        const tag_t curve = c.make();
        EXPECT_FALSE(UPDATE_is_entity_logged(curve)) << c.what << ": a new curve";
        const tag_t point = PointOn(curve);
        // A point that starts off its curve would make the later checks meaningless, so this ends
        // the test instead of going on.
        ASSERT_TRUE(OnItsCurve(point, curve)) << c.what;
        // The position has to be saved before the edit, as the reference for Moved.
        const Point3 before = testsupport::PositionOf(point);
        c.edit(curve);
        EXPECT_FALSE(UPDATE_is_entity_logged(curve)) << c.what;
        // This stands for the caller who edits for a user. It follows the check above, which would
        // otherwise see this entry instead of one made by the writer.
        UPDATE_log_entity_changed(curve);
        EXPECT_EQ(UPDATE_do_update(), 0) << c.what;
        EXPECT_TRUE(Moved(point, before)) << c.what;
        EXPECT_TRUE(OnItsCurve(point, curve)) << c.what;
    }
}

// Unlike the test before, nothing here calls UPDATE_log_entity_changed: the log entry and the
// point's move must both come from CONIC_edit_data.
TEST_F(CurveEdits, AConicEditTellsTheUpdateItself) {
    for (int subtype : {kEllipse, kParabola, kHyperbola}) {
        const tag_t conic = Conic(subtype);
        const tag_t point = PointOn(conic);
        const Point3 before = testsupport::PositionOf(point);
        CALC_CURVE_conic_s data{};
        CONIC_ask_data(conic, &data);
        // k1 doubles from the value of each subtype: 3 to 6 for the ellipse, 0.5 to 1 for the
        // parabola, 1 to 2 for the hyperbola.
        data.centre[2] = 5, data.k1 *= 2, data.rotation = 0.5;
        data.matrix = testsupport::NewMatrix(part, kY, kX);
        CONIC_edit_data(conic, &data);
        EXPECT_TRUE(UPDATE_is_entity_logged(conic)) << subtype;
        // The edit is logged with the application datum 3 = 0.
        int appData = -1;
        // appData starts at -1, so a 0 afterwards was written by this call and is not a leftover.
        EXPECT_TRUE(UPDATE_ask_app_data(conic, 3, &appData)) << subtype;
        EXPECT_EQ(appData, 0) << subtype;
        EXPECT_EQ(UPDATE_do_update(), 0) << subtype;
        EXPECT_TRUE(Moved(point, before)) << subtype;
        EXPECT_TRUE(OnItsCurve(point, conic)) << subtype;
    }
}

// Each case pairs a call and its expected error code with a function that reads the curve's state,
// so that the state can be compared around the call. Code 0 belongs to the smart conic, whose
// edits are refused without an error.
TEST_F(CurveEdits, RefusedEditsChangeNothingAndLogNothing) {
    // A curve of its own for each case, so that no case is hidden by the one before.
    tag_t arcs[4], ellipses[6];
    for (tag_t& a : arcs) a = Arc();
    for (tag_t& e : ellipses) e = Conic(kEllipse);
    const tag_t smart = Conic(kHyperbola), line = Line();
    testsupport::MakeSmart(smart);
    const tag_t elsewhere = testsupport::NewPart("edits_elsewhere");
    // The matrix is valid in itself; what makes it unacceptable is that it lives in another part
    // than the curve.
    const tag_t foreign = testsupport::NewMatrix(elsewhere, kY, kX);
    // Names the work part again after the second part was made, so that the cases do not depend on
    // what NewPart left current.
    CONTEXT_set_work_part(part);

    // Record, matrix and log of the curve.
    const auto state = [](tag_t curve) {
        return [curve] {
            // Sized for the conic's 13 values. An arc fills the first six and the rest stay zero,
            // so both kinds give a vector of 15 numbers once the matrix tag and the log flag are
            // added.
            std::vector<double> s(13, 0.0);
            if (RM_ask_entity_type(curve) == 5)
                ES_ask_data_of_arc(curve, s.data());
            else
                es0619(&curve, s.data());
            s.push_back(ES_ask_matrix_tag_of_entity(curve));
            s.push_back(UPDATE_is_entity_logged(curve));
            return s;
        };
    };
    // Builds a call that reads the conic's data when it runs and alters it through the given
    // change. Since the rest is the conic's own valid data, a refusal is due to that change.
    const auto edited = [](tag_t conic, const std::function<void(CALC_CURVE_conic_s&)>& change) {
        return [conic, change] {
            CALC_CURVE_conic_s d{};
            CONIC_ask_data(conic, &d);
            change(d);
            CONIC_edit_data(conic, &d);
        };
    };
    MTX3_s turned, nanAxes;
    MTX3_init(kY, kX, &turned);
    // Starts from valid axes and spoils a single element, so the NaN is the one reason for the
    // refusal.
    nanAxes = turned;
    nanAxes.m[4] = kNaN;
    struct Case {
        const char* what;
        int code;
        std::function<void()> call;
        std::function<std::vector<double>()> state;
    };
    // End angle, centre and radius all differ from what Arc() stores, so a record written before
    // the matrix was refused would show in the state.
    const double record[6] = {0, 1, 0, 0, 0, 2};
    const Case cases[] = {
        {"conic edit, NaN size", CONIC_ERR_INVALID, edited(ellipses[0], [](auto& d) { d.k1 = kNaN; }),
         state(ellipses[0])},
        {"conic edit, infinite limit", CONIC_ERR_INVALID, edited(ellipses[1], [](auto& d) { d.end = kInf; }),
         state(ellipses[1])},
        {"conic edit, a line as matrix", DOCU_ERR_WRONG_CLASS,
         edited(ellipses[2], [line](auto& d) { d.matrix = line; }), state(ellipses[2])},
        {"conic edit, a matrix of another part", DOCU_ERR_BAD_ARGUMENT,
         edited(ellipses[3], [foreign](auto& d) { d.matrix = foreign; }), state(ellipses[3])},
        {"conic edit of a smart conic", 0, edited(smart, [](auto& d) { d.k1 = 9; }), state(smart)},
        {"conic transform of a smart conic", 0,
         [&] { CONIC_transform_conic(Orvo::OM::TagToPointer<Orvo::CONIC>(smart), {4, 4, 4}, turned); }, state(smart)},
        {"arc record with a matrix of another part", 660007,
         [&] { ARC_set_data_and_csys_matrix(arcs[0], record, foreign); }, state(arcs[0])},
        {"arc record with a line as matrix", DOCU_ERR_WRONG_CLASS,
         [&] { ARC_set_data_and_csys_matrix(arcs[1], record, line); }, state(arcs[1])},
        {"arc turned onto NaN axes", ES_ERR_NOT_ORTHONORMAL,
         [&] { ARC_transform_arc(Orvo::OM::TagToPointer<Orvo::ARC>(arcs[2]), nanAxes); }, state(arcs[2])},
        {"conic turned onto NaN axes", ES_ERR_NOT_ORTHONORMAL,
         [&] {
             // The centre (0, 0, 0) is acceptable and differs from the conic's (1, 2, 0), so a
             // centre stored before the axes are checked would be noticed.
             CONIC_transform_conic(Orvo::OM::TagToPointer<Orvo::CONIC>(ellipses[4]), {0, 0, 0}, nanAxes);
         },
         state(ellipses[4])},
        {"conic moved to a NaN centre", CONIC_ERR_INVALID,
         [&] {
             // Here the axes are valid and differ from the conic's, so a matrix replaced before
             // the centre is refused would be noticed.
             CONIC_transform_conic(Orvo::OM::TagToPointer<Orvo::CONIC>(ellipses[5]), {0, kNaN, 0}, turned);
         },
         state(ellipses[5])},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
    // The part is closed after the cases have run, because two of them still pass its matrix.
    PART_close(elsewhere);
}

}  // namespace
