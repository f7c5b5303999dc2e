// Conic entities and their records: the stored and external forms of a
// hyperbola's limits (its end points against the closed form), limits given
// the wrong way round, the typed record and its edit, refused subtypes and
// classes, occurrences, the transform of a conic, its evaluator and its
// selection test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculus/evaluator.h"
#include "curves/ARC.h"
#include "curves/CONIC.h"
#include "curves/WireFrame_Line.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "show/show.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"

namespace {

using Orvo::Math::kTwoPi;

// Rows X = (0, 1, 0), Y = (0, 0, 1): Z = (1, 0, 0).
const double kX[3] = {0, 1, 0};
const double kY[3] = {0, 0, 1};

class Conics : public testsupport::CurvePartTest {
protected:
    void SetUp() override {
        CurvePartTest::SetUp();
        matrix = testsupport::NewMatrix(part, kX, kY);
    }

    // A conic from 13 values in external form: limits, centre z, (end points
    // filled by nobody), centre x y, sizes, sine and cosine of the rotation.
    tag_t New(int subtype, double l0, double l1, double k1, double k2, double rotation = 0.0) {
        const double v[13] = {l0, l1, 0.5, 0, 0, 0, 0, 1.0, -2.0, k1, k2, std::sin(rotation), std::cos(rotation)};
        tag_t conic = NULL_TAG;
        es0600(&subtype, v, &matrix, &conic);
        return conic;
    }
    static std::vector<double> Stored(tag_t conic) {
        std::vector<double> v(13);
        es0619(&conic, v.data());
        return v;
    }
    // A point given in the conic's own frame (x along its axis) relative to the
    // matrix, the way the record keeps its points.
    static void Relative(double rotation, double x, double y, double out[2]) {
        out[0] = 1.0 + std::cos(rotation) * x - std::sin(rotation) * y;
        out[1] = -2.0 + std::sin(rotation) * x + std::cos(rotation) * y;
    }

    tag_t matrix = NULL_TAG;
};

TEST_F(Conics, HyperbolaLimitsAreStoredAsShiftedAnglesAndHandedOutAsY) {
    const double k1 = 2.0, k2 = 1.5, r = 0.4;
    const tag_t h = New(4, -3.0, 3.0, k1, k2, r);
    EXPECT_EQ(OM_ask_class_name(TAG_ask_pointer_of_tag(h)->GetClassId()), std::string("Orvo::HYPERBOLA"));
    const std::vector<double> stored = Stored(h);
    EXPECT_DOUBLE_EQ(stored[0], std::atan(-2.0) + kTwoPi);
    EXPECT_DOUBLE_EQ(stored[1], std::atan(2.0) + kTwoPi);
    double limits[2];
    es0611(&h, limits);
    EXPECT_NEAR(limits[0], -3.0, 1e-14);
    EXPECT_NEAR(limits[1], 3.0, 1e-14);
    CALC_CURVE_conic_s data{};
    CONIC_ask_data(h, &data);
    EXPECT_EQ(data.type, 4);
    EXPECT_EQ(data.matrix, matrix);
    EXPECT_NEAR(data.start, std::atan(-2.0), 1e-15);
    EXPECT_NEAR(data.end, std::atan(2.0), 1e-15);
    EXPECT_NEAR(data.rotation, r, 1e-15);
    // The whole record written in external form stores its limits the same way,
    // with the k2 it is given; an ellipse's limits are stored as given.
    {
        std::vector<double> external(13);
        es0610(&h, external.data());
        const std::vector<double> before = external;
        external[0] = -1.5, external[1] = 4.5, external[10] = 3.0;
        es0620(&h, external.data());
        EXPECT_DOUBLE_EQ(Stored(h)[0], std::atan(-0.5) + kTwoPi);
        EXPECT_DOUBLE_EQ(Stored(h)[1], std::atan(1.5) + kTwoPi);
        es0620(&h, before.data());  // the record as it was
        const tag_t e = New(2, 0.5, 2.0, 3.0, 1.0);
        std::vector<double> record = Stored(e);
        record[0] = 0.25, record[1] = 1.75;
        es0620(&e, record.data());
        EXPECT_EQ(Stored(e)[0], 0.25);
        EXPECT_EQ(Stored(e)[1], 1.75);
    }

    // The stored end points are the hyperbola's points at its own y = -3 and 3:
    // x = k1 sqrt(1 + (y / k2)^2), whatever parameter the evaluator uses.
    CONIC_set_data(h, &(data = [&] {
                       CALC_CURVE_conic_s d = data;
                       d.start = -3.0, d.end = 3.0;  // the external form CONIC_set_data takes
                       return d;
                   }()));
    double start[3], end[3], expected[2];
    es0612(&h, start);
    es0613(&h, end);
    const double x = k1 * std::sqrt(1.0 + 4.0);
    Relative(r, x, -3.0, expected);
    EXPECT_NEAR(start[0], expected[0], 1e-12);
    EXPECT_NEAR(start[1], expected[1], 1e-12);
    EXPECT_EQ(start[2], 0.5);
    Relative(r, x, 3.0, expected);
    EXPECT_NEAR(end[0], expected[0], 1e-12);
    EXPECT_NEAR(end[1], expected[1], 1e-12);
    // The curve's evaluator runs through the same end points.
    CALC_CURVE_struct_s* curve = EVC_initialize(h);
    ASSERT_NE(curve, nullptr);
    double range[2], p[3], m[9], absolute[3];
    evcrvp(curve, range);
    ASSERT_EQ(evcrve(curve, 0, range[1], p), 0);
    ES_ask_matrix_values_of_entity(h, m);
    const double relativeEnd[3] = {end[0], end[1], end[2]};
    for (int d = 0; d < 3; ++d)
        absolute[d] = relativeEnd[0] * m[d] + relativeEnd[1] * m[3 + d] + relativeEnd[2] * m[6 + d];
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(p[d], absolute[d], 1e-12);
    evcrvf(curve);
}

TEST_F(Conics, LimitsGivenTheWrongWayRoundAreStoredLowFirst) {
    const tag_t e = New(2, 2.0, 0.5, 3.0, 1.0);
    EXPECT_EQ(Stored(e)[0], 0.5);
    EXPECT_EQ(Stored(e)[1], 2.0);
    const double reversed[2] = {1.5, -1.0};
    es0621(&e, reversed);
    EXPECT_EQ(Stored(e)[0], -1.0);
    EXPECT_EQ(Stored(e)[1], 1.5);
    // A hyperbola's limits are turned into angles first, then ordered.
    const tag_t h = New(4, 1.0, 2.0, 1.0, 1.0);
    const double ys[2] = {2.0, -1.0};
    es0621(&h, ys);
    EXPECT_DOUBLE_EQ(Stored(h)[0], std::atan(-1.0) + kTwoPi);
    // Writing the whole record orders its limits as well; the point items are written as given.
    double v[13];
    es0610(&e, v);
    std::swap(v[0], v[1]);
    v[3] = 42.0;
    es0620(&e, v);
    EXPECT_LT(Stored(e)[0], Stored(e)[1]);
    EXPECT_EQ(Stored(e)[3], 42.0);
    // The end points are those of the limits as given; a record given the wrong way
    // round keeps each point with its limit.
    CALC_CURVE_conic_s data{};
    CONIC_ask_data(e, &data);
    double atLow[3], atHigh[3], first[3], second[3];
    CONIC_ask_endpoints(&data, atLow, atHigh);
    std::swap(data.start, data.end);
    CONIC_ask_endpoints(&data, first, second);
    testsupport::ExpectNear3(first, atHigh[0], atHigh[1], atHigh[2], 0);
    testsupport::ExpectNear3(second, atLow[0], atLow[1], atLow[2], 0);
    CONIC_set_data(e, &data);
    EXPECT_EQ(Stored(e)[0], data.end);
    EXPECT_EQ(Stored(e)[3], atLow[0]);
    EXPECT_EQ(Stored(e)[4], atLow[1]);
    EXPECT_EQ(Stored(e)[5], atHigh[0]);
    EXPECT_EQ(Stored(e)[6], atHigh[1]);
}

TEST_F(Conics, EditingAHyperbolaWithANewSizeKeepsTheAnglesGiven) {
    const tag_t h = New(4, -3.0, 3.0, 2.0, 1.5);
    CALC_CURVE_conic_s data{};
    CONIC_ask_data(h, &data);
    data.k2 = 4.0;
    const tag_t other = testsupport::NewMatrix(part, kY, kX);
    data.matrix = other;
    CONIC_edit_data(h, &data);
    CALC_CURVE_conic_s again{};
    CONIC_ask_data(h, &again);
    EXPECT_NEAR(again.start, std::atan(-2.0), 1e-14);
    EXPECT_NEAR(again.end, std::atan(2.0), 1e-14);
    EXPECT_EQ(again.k2, 4.0);
    EXPECT_EQ(again.matrix, other);
    double limits[2];
    es0611(&h, limits);
    EXPECT_NEAR(limits[1], 8.0, 1e-13);  // y = k2 tan s with the new k2
}

// An edit is read in the conic's sketch's coordinate system, and the one sketch
// that holds the conic is told of it; a conic of two sketches tells neither.
TEST_F(Conics, AnEditActivatesAndTellsTheConicsOneSketch) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t first = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    const tag_t second = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    const tag_t alone = New(2, 0.0, 1.0, 2.0, 1.0), shared = New(2, 0.0, 1.0, 2.0, 1.0);
    SKET_add_new_curve(first, alone);
    SKET_add_new_curve(first, shared);
    SKET_add_new_curve(second, shared);
    for (tag_t conic : {alone, shared}) {
        CALC_CURVE_conic_s data{};
        CONIC_ask_data(conic, &data);
        data.k1 = 3.0;
        CONIC_edit_data(conic, &data);
        EXPECT_EQ(CS2_ask_active_cs(), first);
        CS2_deactivate_cs();
    }
    EXPECT_TRUE(SKET_ask_curve_edited(first, alone));
    EXPECT_FALSE(SKET_ask_curve_edited(first, shared));
    EXPECT_FALSE(SKET_ask_curve_edited(second, shared));
}

TEST_F(Conics, RefusedSubtypesClassesAndSmartConics) {
    int subtype = 7;
    const double v[13] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 1};
    tag_t conic = NULL_TAG;
    const tag_t none = NULL_TAG;
    tag_t m = matrix;
    EXPECT_EQ(testsupport::CodeOf([&] { es0601(&subtype, v, &none, &m, &conic); }), Orvo::Error::kInternalErrorCode);
    // The condemned creator refuses unknown subtypes as well instead of making a parabola.
    EXPECT_EQ(testsupport::CodeOf([&] { es061c(&subtype, v, &matrix, &conic); }), Orvo::Error::kInternalErrorCode);
    subtype = 3;
    es061c(&subtype, v, &matrix, &conic);
    EXPECT_TRUE(RM_ask_condemned_state(conic));
    EXPECT_EQ(RM_ask_entity_subtype(conic), 3);
    int ints[2];
    es0618(&conic, ints);
    EXPECT_EQ(ints[0], 3);
    EXPECT_EQ(ints[1], 20);

    const tag_t line = OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, {0, 0, 0}, {1, 0, 0}));
    CALC_CURVE_conic_s data{};
    CONIC_ask_data(conic, &data);
    const std::string text = testsupport::RaisedText(660008, [&] { CONIC_set_data(line, &data); });
    EXPECT_NE(text.find("is not of class CONIC_c"), std::string::npos);

    // A smart conic is left as it is, without an error.
    const tag_t e = New(2, 0.0, 1.0, 3.0, 1.0);
    const std::vector<double> before = Stored(e);
    testsupport::MakeSmart(e);
    CONIC_ask_data(e, &data);
    data.k1 = 9.0;
    CONIC_set_data(e, &data);
    EXPECT_EQ(Stored(e), before);
    // Data that make no conic raise "Invalid conic." and write nothing.
    const tag_t plain = New(2, 0.0, 1.0, 3.0, 1.0);
    CONIC_ask_data(plain, &data);
    data.k2 = 5.0;  // an ellipse's minor axis above its major one
    testsupport::RaisedText(1710037, [&] { CONIC_set_data(plain, &data); });
    EXPECT_EQ(Stored(plain)[10], 1.0);
}

// Each numbered reader answers its own items of the record and each writer
// replaces its own items and no other.
TEST_F(Conics, EachNumberedServiceReadsAndWritesItsOwnItems) {
    int subtype = 2;
    const double v[13] = {0.5, 2.0, 0.25, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 3.0, 1.0, 0.6, 0.8};
    tag_t e = NULL_TAG, m = matrix;
    es0600(&subtype, v, &m, &e);
    double out[3];
    const struct {
        void (*read)(const tag_t*, double*);
        std::vector<double> items;  // item numbers, from 1; 3 is the z of a point
    } readers[] = {
        {&es0612, {4, 5, 3}}, {&es0613, {6, 7, 3}}, {&es0614, {8, 9, 3}},
        {&es0615, {10, 11}},  {&es0616, {12, 13}},  {&es0611, {1, 2}},
    };
    for (const auto& r : readers) {
        r.read(&e, out);
        for (std::size_t k = 0; k < r.items.size(); ++k)
            EXPECT_EQ(out[k], v[static_cast<int>(r.items[k]) - 1]) << "item " << r.items[k];
    }
    es0617(&e, out);
    EXPECT_EQ(out[0], v[2]);

    const struct {
        void (*write)(const tag_t*, const double*);
        int first, count;
    } writers[] = {
        {&es0622, 4, 2}, {&es0623, 6, 2}, {&es0624, 8, 2}, {&es0625, 10, 2}, {&es0626, 12, 2}, {&es0627, 3, 1},
    };
    for (const auto& w : writers) {
        std::vector<double> want = Stored(e);
        const double values[2] = {40.0 + w.first, 41.0 + w.first};
        for (int k = 0; k < w.count; ++k) want[w.first - 1 + k] = values[k];
        w.write(&e, values);
        EXPECT_EQ(Stored(e), want) << "items from " << w.first;
    }
}

// In an assembly of other units an occurrence's parabola and hyperbola limits are
// lengths and scale with it; an ellipse's are angles and do not.
TEST_F(Conics, AnOccurrenceScalesTheLimitsThatAreLengths) {
    const tag_t assembly = testsupport::NewPart("conic_inch_assembly", PART_UNITS_INCHES);
    const struct {
        int subtype;
        double k1, k2, scale;
    } cases[] = {{2, 3.0, 1.0, 1.0}, {3, 0.25, 0.0, 1.0 / 25.4}, {4, 2.0, 1.5, 1.0 / 25.4}};
    for (const auto& c : cases) {
        const tag_t conic = New(c.subtype, -1.0, 2.0, c.k1, c.k2);
        const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, conic, 0.0);
        ASSERT_NE(occurrence, NULL_TAG);
        double own[2], seen[2];
        std::vector<double> record(13);
        es0611(&conic, own);
        es0611(&occurrence, seen);
        es0610(&occurrence, record.data());
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(seen[k], own[k] * c.scale, 1e-12) << c.subtype << " limit " << k;
            EXPECT_NEAR(record[k], own[k] * c.scale, 1e-12) << c.subtype << " record limit " << k;
        }
    }
    PART_close(assembly);
}

TEST_F(Conics, AnOccurrenceReadsItsPrototypeMovedIntoTheAssembly) {
    const tag_t e = New(3, -1.0, 2.0, 0.25, 0.0, 0.3);
    const tag_t assembly = testsupport::NewPart("conic_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, e, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    // Sine and cosine are never mapped.
    double rotation[2], own[2];
    es0616(&occurrence, rotation);
    es0616(&e, own);
    EXPECT_EQ(rotation[0], own[0]);
    EXPECT_EQ(rotation[1], own[1]);
    // The centre is relative to the matrix carried along: moved by 10 along the
    // assembly's X, which is the matrix's Z row; the sizes are unchanged.
    double c[3], c0[3], sizes[2];
    es0614(&occurrence, c);
    es0614(&e, c0);
    testsupport::ExpectNear3(c, c0[0], c0[1], c0[2] + 10.0, 1e-12);
    // The whole record read through the occurrence carries the same moved centre.
    double record[13];
    es0610(&occurrence, record);
    const double centre[3] = {record[7], record[8], record[2]};
    testsupport::ExpectNear3(centre, c[0], c[1], c[2], 1e-12);
    es0615(&occurrence, sizes);
    EXPECT_NEAR(sizes[0], 0.25, 1e-15);
    // Writers refuse occurrences.
    const double z = 4.0;
    EXPECT_NE(testsupport::CodeOf([&] { es0627(&occurrence, &z); }), 0);
    PART_close(assembly);
}

// The typed record of an ellipse or a parabola: its type and matrix, its limits
// as stored (only a hyperbola's become angles), the centre (items 8, 9, 3), the
// sizes and the rotation angle of the stored sine and cosine.
TEST_F(Conics, TheTypedRecordOfAnEllipseOrParabolaKeepsItsLimits) {
    for (int subtype : {2, 3}) {
        SCOPED_TRACE(subtype);
        const tag_t conic = New(subtype, -0.5, 2.0, 3.0, 1.0, 0.3);
        CALC_CURVE_conic_s data{};
        CONIC_ask_data(conic, &data);
        EXPECT_EQ(data.type, subtype);
        EXPECT_EQ(data.matrix, matrix);
        EXPECT_EQ(data.start, -0.5);
        EXPECT_EQ(data.end, 2.0);
        testsupport::ExpectNear3(data.centre, 1.0, -2.0, 0.5, 0.0);
        EXPECT_EQ(data.k1, 3.0);
        EXPECT_EQ(data.k2, 1.0);
        EXPECT_NEAR(data.rotation, 0.3, 1e-15);
    }
}

// The record of a new conic made from a typed record has its end points at its
// limits taken low first, as the record keeps them: an ellipse about (1, -2)
// with radii 3 and 1 from 0 to a quarter turn runs from (4, -2) to (1, -1),
// whichever way round its limits are given.
TEST_F(Conics, ANewRecordHasItsEndPointsAtItsLimitsLowFirst) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        CALC_CURVE_conic_s data{};
        data.type = 2;
        data.start = reversed ? kTwoPi / 4 : 0.0;
        data.end = reversed ? 0.0 : kTwoPi / 4;
        data.centre[0] = 1.0, data.centre[1] = -2.0, data.centre[2] = 0.5;
        data.k1 = 3.0, data.k2 = 1.0;
        double values[13];
        CONIC_record_of(&data, values);
        EXPECT_NEAR(values[3], 4.0, 1e-12);
        EXPECT_NEAR(values[4], -2.0, 1e-12);
        EXPECT_NEAR(values[5], 1.0, 1e-12);
        EXPECT_NEAR(values[6], -1.0, 1e-12);
    }
}

// The whole record read through an occurrence (es0610, and es0619 as stored) has
// its centre, start and end points mapped, each with item 3 as its z, the mapped
// centre z in item 3, and both sizes mapped as lengths. In an inch assembly moved
// 10 along its X (the matrix's Z row) a point (x, y, z) of the prototype is seen
// at (x, y, z) / 25.4 + (0, 0, 10). An ellipse's limits are angles, its rotation
// a sine and cosine: neither changes. The readers of single items agree.
TEST_F(Conics, AnOccurrencesWholeRecordHasItsPointsAndSizesMapped) {
    int subtype = 2;
    const double v[13] = {0.5, 2.0, 0.25, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 3.0, 1.0, 0.6, 0.8};
    tag_t e = NULL_TAG, m = matrix;
    es0600(&subtype, v, &m, &e);
    const tag_t assembly = testsupport::NewPart("conic_record_inch_assembly", PART_UNITS_INCHES);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, e, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const double s = 1.0 / 25.4;
    const double want[13] = {0.5,     2.0,     0.25 * s + 10.0, 3.0 * s, 4.0 * s, 5.0 * s, 6.0 * s,
                             7.0 * s, 8.0 * s, 3.0 * s,         1.0 * s, 0.6,     0.8};
    for (auto read : {&es0610, &es0619}) {
        double got[13];
        read(&occurrence, got);
        for (int k = 0; k < 13; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << (read == &es0610 ? "es0610" : "es0619")
                                                                           << " item " << k + 1;
    }
    // Each reader of a part of the record maps it the same way.
    const struct {
        void (*read)(const tag_t*, double*);
        std::vector<int> items;  // item numbers, from 1; 3 is the z of a point
    } readers[] = {
        {&es0612, {4, 5, 3}}, {&es0613, {6, 7, 3}}, {&es0614, {8, 9, 3}}, {&es0615, {10, 11}}, {&es0616, {12, 13}},
    };
    for (const auto& r : readers) {
        double got[3];
        r.read(&occurrence, got);
        for (std::size_t k = 0; k < r.items.size(); ++k)
            EXPECT_NEAR(got[k], want[r.items[k] - 1], 1e-12) << "item " << r.items[k];
    }
    double z = 0.0;
    es0617(&occurrence, &z);
    EXPECT_NEAR(z, want[2], 1e-12);
    PART_close(assembly);
}

// Made with no part given while the root part is not the work part, a conic
// gets a copy of its matrix in the work part; given its part, or made in the
// root part itself, it keeps the matrix handed in; given none, none is made. A
// subtype that names no conic is refused before anything is made.
TEST_F(Conics, OutsideTheRootACreatedConicGetsACopyOfItsMatrix) {
    const tag_t root = testsupport::NewPart("conic_record_root");
    const double v[13] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 1};
    const tag_t none = NULL_TAG;
    const struct {
        const char* what;
        tag_t root;
        int subtype;
        const tag_t* inPart;
        tag_t given;
        bool copied, refused;
    } rows[] = {
        {"no part given", root, 2, &none, matrix, true, false},
        {"its part given", root, 3, &part, matrix, false, false},
        {"made in the root part", part, 4, &none, matrix, false, false},
        {"no matrix given", root, 2, &none, NULL_TAG, false, false},
        {"no conic subtype", root, 7, &none, matrix, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CONTEXT_set_root_part_quiet(row.root);
        CONTEXT_set_work_part(part);
        const int before = testsupport::CountOfType(part, ES_MATRIX_TYPE);
        int subtype = row.subtype;
        tag_t m = row.given, conic = NULL_TAG;
        const int code = testsupport::CodeOf([&] { es0601(&subtype, v, row.inPart, &m, &conic); });
        EXPECT_EQ(code, row.refused ? Orvo::Error::kInternalErrorCode : 0);
        EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), before + (row.copied ? 1 : 0));
        if (row.refused) continue;
        EXPECT_EQ(m != row.given, row.copied);
        EXPECT_EQ(ES_ask_matrix_tag_of_entity(conic), m);
        if (row.given == NULL_TAG) continue;
        double rows9[9];
        ES_ask_matrix_values_of_entity(conic, rows9);
        testsupport::ExpectNear3(rows9, kX[0], kX[1], kX[2], 0.0);
        testsupport::ExpectNear3(rows9 + 3, kY[0], kY[1], kY[2], 0.0);
    }
    CONTEXT_set_root_part_quiet(part);
    PART_close(root);
}

// The condemned creator given limits in external form (es060c) stores a
// hyperbola's as atan(y / k2) + 2 pi with k2 = value 11, other limits as given;
// the conic is condemned and carries the matrix handed in.
TEST_F(Conics, TheCondemnedCreatorTakesLimitsInExternalForm) {
    const struct {
        int subtype;
        double stored0, stored1;
    } rows[] = {{4, std::atan(-2.0) + kTwoPi, std::atan(2.0) + kTwoPi}, {2, -3.0, 3.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.subtype);
        const double v[13] = {-3.0, 3.0, 0, 0, 0, 0, 0, 0, 0, 2.0, 1.5, 0, 1};
        int subtype = row.subtype;
        tag_t conic = NULL_TAG;
        es060c(&subtype, v, &matrix, &conic);
        EXPECT_TRUE(RM_ask_condemned_state(conic));
        EXPECT_EQ(ES_ask_matrix_tag_of_entity(conic), matrix);
        EXPECT_DOUBLE_EQ(Stored(conic)[0], row.stored0);
        EXPECT_DOUBLE_EQ(Stored(conic)[1], row.stored1);
    }
}

TEST_F(Conics, TransformMovesTheCentreAndTurnsTheAxesKeepingTheShape) {
    const tag_t e = New(2, 0.2, 2.0, 3.0, 1.0, 0.5);
    CALC_CURVE_conic_s data{};
    CONIC_ask_data(e, &data);
    CONIC_set_data(e, &data);  // fills the end points
    CALC_CURVE_struct_s* before = EVC_initialize(e);
    // R: a quarter turn of the matrix about its Z row.
    const double rows[9] = {0, 0, 1, 0, -1, 0, 1, 0, 0};
    MTX3_s axes;
    std::copy(rows, rows + 9, axes.m);
    EXPECT_EQ(CONIC_transform_conic(Orvo::OM::TagToPointer<Orvo::CONIC>(e), {5, 6, 7}, axes), 0);
    double m[9];
    ES_ask_matrix_values_of_entity(e, m);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], rows[i], 1e-15) << i;
    double c[3], absolute[3];
    es0614(&e, c);
    for (int d = 0; d < 3; ++d) absolute[d] = c[0] * m[d] + c[1] * m[3 + d] + c[2] * m[6 + d];
    testsupport::ExpectNear3(absolute, 5, 6, 7, 1e-12);
    // Every point of the old curve maps by p -> A (p - c) + P onto the new one,
    // and the stored end points are still the curve's ends.
    CALC_CURVE_struct_s* after = EVC_initialize(e);
    double range[2], p[3], q[3], oldCentre[3] = {};
    evcrvp(before, range);
    {
        double m0[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        const double c0[3] = {1.0, -2.0, 0.5};
        for (int d = 0; d < 3; ++d) oldCentre[d] = c0[0] * m0[d] + c0[1] * m0[3 + d] + c0[2] * m0[6 + d];
    }
    for (double t : {range[0], 0.5 * (range[0] + range[1]), range[1]}) {
        ASSERT_EQ(evcrve(before, 0, t, p), 0);
        ASSERT_EQ(evcrve(after, 0, t, q), 0);
        // A = R^T M0 maps the old point's offset from the old centre.
        const double m0[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        double local[3], mapped[3];
        for (int r = 0; r < 3; ++r)
            local[r] = m0[3 * r] * (p[0] - oldCentre[0]) + m0[3 * r + 1] * (p[1] - oldCentre[1]) +
                       m0[3 * r + 2] * (p[2] - oldCentre[2]);
        for (int d = 0; d < 3; ++d)
            mapped[d] = 5.0 + d + local[0] * rows[d] + local[1] * rows[3 + d] + local[2] * rows[6 + d];
        testsupport::ExpectNear3(q, mapped[0], mapped[1], mapped[2], 1e-12);
    }
    double end[3];
    es0613(&e, end);
    ASSERT_EQ(evcrve(after, 0, range[1], q), 0);
    double rel[3];
    for (int r = 0; r < 3; ++r) rel[r] = m[3 * r] * q[0] + m[3 * r + 1] * q[1] + m[3 * r + 2] * q[2];
    testsupport::ExpectNear3(end, rel[0], rel[1], rel[2], 1e-12);
    evcrvf(before);
    evcrvf(after);
    // The identity leaves the conic (and its matrix) as it is.
    const tag_t kept = ES_ask_matrix_tag_of_entity(e);
    EXPECT_EQ(CONIC_transform_conic(Orvo::OM::TagToPointer<Orvo::CONIC>(e), {5, 6, 7}, axes), 0);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(e), kept);
    // The same axes with a centre moved along the absolute Z alone still move it.
    EXPECT_EQ(CONIC_transform_conic(Orvo::OM::TagToPointer<Orvo::CONIC>(e), {5, 6, 8}, axes), 0);
    ES_ask_matrix_values_of_entity(e, m);
    es0614(&e, c);
    for (int d = 0; d < 3; ++d) absolute[d] = c[0] * m[d] + c[1] * m[3 + d] + c[2] * m[6 + d];
    testsupport::ExpectNear3(absolute, 5, 6, 8, 1e-12);
}

TEST_F(Conics, EvaluatorsMakeEntitiesThatRunTheSameWay) {
    const tag_t conics[] = {New(2, 0.2, 2.0, 3.0, 1.0, 0.5), New(3, -1.0, 2.0, 0.25, 0.0, 0.3),
                            New(4, -3.0, 1.0, 2.0, 1.5, -0.7)};
    for (tag_t conic : conics) {
        CALC_CURVE_struct_s* curve = EVC_initialize(conic);
        ASSERT_NE(curve, nullptr);
        tag_t copy = NULL_TAG;
        int status = -1;
        kcrvev(curve, &copy, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(RM_ask_entity_subtype(copy), RM_ask_entity_subtype(conic));
        CALC_CURVE_struct_s* again = EVC_initialize(copy);
        double range[2];
        evcrvp(curve, range);
        for (int i = 0; i <= 4; ++i) {
            double p[3], q[3];
            const double t = range[0] + 0.25 * i * (range[1] - range[0]);
            ASSERT_EQ(evcrve(curve, 0, t, p), 0);
            ASSERT_EQ(evcrve(again, 0, t, q), 0);
            testsupport::ExpectNear3(q, p[0], p[1], p[2], 1e-12);
        }
        double ends[2][3];
        es0612(&copy, ends[0]);
        double expected[3], m[9];
        ES_ask_matrix_values_of_entity(copy, m);
        double first[3];
        ASSERT_EQ(evcrve(curve, 0, range[0], first), 0);
        for (int r = 0; r < 3; ++r)
            expected[r] = m[3 * r] * first[0] + m[3 * r + 1] * first[1] + m[3 * r + 2] * first[2];
        testsupport::ExpectNear3(ends[0], expected[0], expected[1], expected[2], 1e-12);
        evcrvf(curve);
        evcrvf(again);
    }
}

TEST_F(Conics, SelectionTestsPointsAlongTheRangeIncludingTheEnd) {
    const tag_t e = New(2, 0.0, 3.0, 3.0, 1.0);
    CALC_CURVE_struct_s* curve = EVC_initialize(e);
    double range[2], endPoint[3], startPoint[3];
    evcrvp(curve, range);
    evcrve(curve, 0, range[1], endPoint);
    evcrve(curve, 0, range[0], startPoint);
    evcrvf(curve);
    // The view looks along the matrix's Z (absolute X): view x, y = absolute y, z.
    SEL_rectangle_area_s area{};
    const double view[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    std::copy(view, view + 16, area.view.m);
    // A small area around the end point alone: only the last sample is in it.
    area.low[0] = endPoint[1] - 1e-3, area.high[0] = endPoint[1] + 1e-3;
    area.low[1] = endPoint[2] - 1e-3, area.high[1] = endPoint[2] + 1e-3;
    SEL_area_test_context_s context;
    SEL_init_rectangle_context(&context, &area, SEL_AREA_MODE_CROSSING);
    Orvo::CONIC* conic = Orvo::OM::TagToPointer<Orvo::CONIC>(e);
    EXPECT_TRUE(conic->ask_in_selection_area(&context));
    // Likewise around the start point alone: the first sample is the start.
    area.low[0] = startPoint[1] - 1e-3, area.high[0] = startPoint[1] + 1e-3;
    area.low[1] = startPoint[2] - 1e-3, area.high[1] = startPoint[2] + 1e-3;
    SEL_init_rectangle_context(&context, &area, SEL_AREA_MODE_CROSSING);
    EXPECT_TRUE(conic->ask_in_selection_area(&context));
    // No point decides: the closing test does (inside mode, everything inside).
    area.low[0] = area.low[1] = -100, area.high[0] = area.high[1] = 100;
    SEL_init_rectangle_context(&context, &area, SEL_AREA_MODE_INSIDE);
    EXPECT_TRUE(conic->ask_in_selection_area(&context));
    area.high[0] = endPoint[1] - 1e-3;  // the end sticks out
    EXPECT_FALSE(conic->ask_in_selection_area(&context));
}

TEST_F(Conics, RecordsSurviveSaveAndLoadAndLegacyConversionsMoveThem) {
    const tag_t h = New(4, -3.0, 3.0, 2.0, 1.5, 0.4);
    const std::vector<double> before = Stored(h);
    const std::string path = testsupport::TempPath("conics_saved.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    part = PART_open(path.c_str());
    tag_t cycle = NULL_TAG;
    RM_cycle_entities_by_type(part, 6, &cycle);
    const tag_t loaded = RM_next_entity_of_type(part, 6, &cycle);
    ASSERT_NE(loaded, NULL_TAG);
    EXPECT_EQ(Stored(loaded), before);
    EXPECT_NE(EVC_initialize(loaded), nullptr);
    std::remove(path.c_str());

    // An arc whose old record becomes a conic's records, and back.
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    // The old link record's first item goes too when there is one.
    const int kOldLinkRecord = 0x40010061;
    for (bool withLink : {false, true}) {
        SCOPED_TRACE(withLink);
        const tag_t arc =
            OM_ask_object_tag(Orvo::ARCFactory::object(part, 0, 1, 2, {0, 0, 0}, NULL_TAG, false, true));
        const double old[6] = {0, 1, 0, 0, 0, 2};
        rm203(arc, RM_REAL_DATA_CODE, 6, old);
        const int ints[2] = {2, 20};
        const double reals[13] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0, 1};
        arcnic(&arc, ints, reals);
        EXPECT_EQ(rm503(arc, RM_REAL_DATA_CODE), 13);
        EXPECT_EQ(rm503(arc, CONIC_INT_RECORD), 2);
        if (withLink) {
            const double link = 1.0;
            rm203(arc, kOldLinkRecord, 1, &link);
            ASSERT_EQ(rm503(arc, kOldLinkRecord), 1);
        }
        const double data[6] = {0.5, 1.5, 1, 2, 3, 4};
        conarc(&arc, data);
        EXPECT_EQ(rm503(arc, RM_REAL_DATA_CODE), 0);
        EXPECT_EQ(rm503(arc, CONIC_INT_RECORD), 0);
        EXPECT_EQ(rm503(arc, kOldLinkRecord), 0);
        EXPECT_EQ(Orvo::OM::TagToPointer<Orvo::ARC>(arc)->ask_radius(), 4.0);
    }
}

}  // namespace
