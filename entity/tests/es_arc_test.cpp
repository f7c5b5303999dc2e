// Entity services of arcs and conics: the creators and their numbered forms, the
// class test of every query against lines and straight edges, circular kernel edges,
// occurrences (relative and absolute centres, transformed data), the centre in a
// frame of arcs, edges and arc-shaped drawing splines, the arc checker as the
// entity check runs it, and the conic services.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_conic.h"
#include "core/es_line.h"
#include "core/entity_types.h"
#include "curves/ARC.h"
#include "curves/arc_services.h"
#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "notes/splarc.h"
#include "numera/tol.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

// Rows X = (0, 0.6, 0.8), Y = (0, -0.8, 0.6), Z = X x Y = (1, 0, 0).
const double kX[3] = {0, 0.6, 0.8};
const double kY[3] = {0, -0.8, 0.6};
// A frame turned about Z by a quarter turn and tipped: rows (0, 1, 0), (0, 0, 1), (1, 0, 0).
const double kFrame[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
// The arc's record: angles 0.25 to 2, centre (1, 2, 4) relative to its matrix, radius 3.
const double kArc[6] = {0.25, 2.0, 1, 2, 4, 3};

// M^T c by hand: the absolute centre of kArc on the rows kX, kY, Z.
std::vector<double> AbsoluteCentre() {
    const double z[3] = {1, 0, 0};
    std::vector<double> c(3);
    for (int i = 0; i < 3; ++i) c[i] = kArc[2] * kX[i] + kArc[3] * kY[i] + kArc[4] * z[i];
    return c;
}

class EsArc : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        matrix = testsupport::NewMatrix(part, kX, kY);
    }
    tag_t NewArc() {
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, kArc, matrix, &arc);
        return arc;
    }
    // The top circle of a cylinder (radius 10, centre (0, 0, 20) mm) and an edge of a block.
    void KernelEdges(tag_t* circle, tag_t* straight) {
        const int cylinder = testsupport::TurnedCylinder(0.01, 0.02, 0.0);
        PX_create_body_entities(part, cylinder);
        *circle = pxlook(testsupport::TopCircleOf(cylinder));
        TK_AXIS2_sf_s frame = testsupport::Frame();
        int block = 0;
        ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.02, 0.03, &frame, &block), TK_ERROR_no_errors);
        PX_create_body_entities(part, block);
        *straight = pxlook(testsupport::EdgesOf(block).front());
    }

    tag_t matrix = NULL_TAG;
};

TEST_F(EsArc, EveryCreatorMakesTheArcOfItsRecordInTheWorkPart) {
    using Creator = std::function<void(tag_t*)>;
    const struct {
        const char* name;
        Creator create;
        bool condemned;
    } creators[] = {
        {"ES_create_arc", [&](tag_t* a) { ES_create_arc(kArc, matrix, a); }, false},
        {"ES_create_arc_trace", [&](tag_t* a) { ES_create_arc_trace(kArc, matrix, a); }, false},
        {"es0500", [&](tag_t* a) { es0500(kArc, &matrix, a); }, false},
        {"ES_create_arc_condemned", [&](tag_t* a) { ES_create_arc_condemned(kArc, matrix, a); }, true},
        {"es050c", [&](tag_t* a) { es050c(kArc, &matrix, a); }, true},
        {"ES_create_arc_in_part_condemn", [&](tag_t* a) { ES_create_arc_in_part_condemn(0, kArc, matrix, a); }, true},
        {"ES_create_arc_in_part", [&](tag_t* a) { ES_create_arc_in_part(0, kArc, matrix, a); }, false},
    };
    for (const auto& c : creators) {
        tag_t arc = NULL_TAG;
        c.create(&arc);
        ASSERT_NE(arc, NULL_TAG) << c.name;
        EXPECT_EQ(RM_ask_rm_part_of_entity(arc), part) << c.name;
        EXPECT_EQ(RM_ask_entity_subtype(arc), 0) << c.name;
        EXPECT_EQ(RM_ask_condemned_state(arc), c.condemned) << c.name;
        EXPECT_FALSE(RM_ask_not_occurrenceable_state(arc)) << c.name;  // a plain arc, seen in assemblies
        EXPECT_EQ(ES_ask_matrix_tag_of_entity(arc), matrix) << c.name;
        double data[6], angles[2];
        es0510(&arc, data);
        EXPECT_EQ(std::vector<double>(data, data + 6), std::vector<double>(kArc, kArc + 6)) << c.name;
        es0511(&arc, angles);
        EXPECT_EQ(angles[0], kArc[0]);
        EXPECT_EQ(angles[1], kArc[1]);
    }
}

// An arc made in a part other than the work part gets its matrix there: the
// identity made for it, or the given matrix of that part as it stands.
TEST_F(EsArc, ArcsMadeInAnotherPartKeepTheirMatrixInThatPart) {
    const tag_t other = testsupport::NewPart("es_arc_in_other");
    const tag_t otherMatrix = testsupport::NewMatrix(other, kX, kY);
    const struct {
        const char* name;
        std::function<tag_t()> create;
        tag_t matrix;  // NULL_TAG: a new matrix of the part
    } cases[] = {
        {"identity made for it",
         [&] {
             tag_t a = NULL_TAG;
             ES_create_arc_in_part(other, kArc, NULL_TAG, &a);
             return a;
         },
         NULL_TAG},
        {"matrix of that part",
         [&] {
             tag_t a = NULL_TAG;
             ES_create_arc_in_part(other, kArc, otherMatrix, &a);
             return a;
         },
         otherMatrix},
        {"condemned",
         [&] {
             tag_t a = NULL_TAG;
             ES_create_arc_in_part_condemn(other, kArc, otherMatrix, &a);
             return a;
         },
         otherMatrix},
        {"ARC__create", [&] { return ARC__create(other, -1); }, NULL_TAG},
    };
    for (const auto& c : cases) {
        const tag_t arc = c.create();
        ASSERT_NE(arc, NULL_TAG) << c.name;
        EXPECT_EQ(PART_ask_part_of_object(arc), other) << c.name;
        const tag_t used = ES_ask_matrix_tag_of_entity(arc);
        EXPECT_EQ(PART_ask_part_of_object(used), other) << c.name;
        if (c.matrix != NULL_TAG) {
            EXPECT_EQ(used, c.matrix) << c.name;
        }
        EXPECT_EQ(ES__check_arc(arc, nullptr, nullptr), 0) << c.name;
    }
    EXPECT_EQ(CONTEXT_ask_work_part(), part);

    // A matrix of yet another part is still refused, and no arc is left behind.
    const tag_t third = testsupport::NewPart("es_arc_third");
    const tag_t stray = testsupport::NewMatrix(third, kX, kY);
    const int before = testsupport::CountOfType(other, ES_ARC_TYPE);
    tag_t arc = NULL_TAG;
    EXPECT_EQ(CodeOf([&] { ES_create_arc_in_part(other, kArc, stray, &arc); }), 660007);
    EXPECT_EQ(testsupport::CountOfType(other, ES_ARC_TYPE), before);
    PART_close(third);
    PART_close(other);
}

// The work-part creators refuse values that are no finite numbers as the arc's
// setters do, and leave nothing behind; so does the condemned ellipse.
TEST_F(EsArc, CreatorsRefuseValuesThatAreNotFiniteAndLeaveNothing) {
    double centreNaN[6] = {0.25, 2.0, 1, testsupport::kNaN, 4, 3};
    double radiusInf[6] = {0.25, 2.0, 1, 2, 4, testsupport::kInf};
    const double ellipseNaN[13] = {0, 1, 0, 3, 0, 3, 0, 0, 0, testsupport::kNaN, 2, 0, 1};
    const struct {
        const char* name;
        int code;
        std::function<void(tag_t*)> create;
    } cases[] = {
        {"ES_create_arc", ARC_ERR_PARAMETERS, [&](tag_t* a) { ES_create_arc(centreNaN, NULL_TAG, a); }},
        {"es0500", ARC_ERR_RADIUS, [&](tag_t* a) { es0500(radiusInf, &matrix, a); }},
        {"ES_create_arc_condemned", ARC_ERR_PARAMETERS,
         [&](tag_t* a) { ES_create_arc_condemned(centreNaN, NULL_TAG, a); }},
        {"es050c", ARC_ERR_RADIUS, [&](tag_t* a) { es050c(radiusInf, &matrix, a); }},
        {"ES_create_ellipse_condemned", CONIC_ERR_INVALID,
         [&](tag_t* a) { ES_create_ellipse_condemned(ellipseNaN, matrix, a); }},
    };
    for (const auto& c : cases) {
        tag_t made = 77;
        EXPECT_EQ(CodeOf([&] { c.create(&made); }), c.code) << c.name;
        EXPECT_EQ(made, 77u) << c.name;
    }
    for (int type : {ES_ARC_TYPE, ES_CONIC_TYPE}) {
        RM_type_cycle_s cycle{};
        RM_start_type_cycle_in_part(part, type, &cycle);
        EXPECT_EQ(RM_next_entity_by_type(&cycle), NULL_TAG) << type;
    }
    RM_type_cycle_s matrices{};
    RM_start_type_cycle_in_part(part, ES_MATRIX_TYPE, &matrices);
    EXPECT_EQ(RM_next_entity_by_type(&matrices), matrix);  // only the fixture's
    EXPECT_EQ(RM_next_entity_by_type(&matrices), NULL_TAG);
}

TEST_F(EsArc, PlainArcsAnswerTheirCentresAndRadius) {
    const tag_t arc = NewArc();
    double centre[3], radius = 0.0, data[6];
    ES_ask_centre_of_arc(arc, centre);
    ExpectNear3(centre, 1, 2, 4, 0);
    ES_ask_radius_of_arc(arc, &radius);
    EXPECT_EQ(radius, 3.0);
    const std::vector<double> absolute = AbsoluteCentre();
    ES_ask_absolute_center_of_arc(arc, centre);
    ExpectNear3(centre, absolute[0], absolute[1], absolute[2], 1e-14);
    ES_ask_data_of_arc_transformed(arc, data);
    EXPECT_EQ(data[0], 0.25);
    EXPECT_EQ(data[1], 2.0);
    ExpectNear3(data + 2, absolute[0], absolute[1], absolute[2], 1e-14);
    EXPECT_EQ(data[5], 3.0);
}

// Lines and straight kernel edges are no arcs for any query, at every checking
// level; circular edges answer from the kernel.
TEST_F(EsArc, QueriesRefuseWhatIsNoArcAndCircularEdgesAnswerFromTheKernel) {
    tag_t circle = NULL_TAG, straight = NULL_TAG;
    KernelEdges(&circle, &straight);
    ASSERT_NE(circle, NULL_TAG);
    ASSERT_NE(straight, NULL_TAG);
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    double out[6] = {7, 7, 7, 7, 7, 7};
    const std::vector<std::pair<const char*, std::function<void(tag_t)>>> queries = {
        {"data", [&](tag_t t) { ES_ask_data_of_arc(t, out); }},
        {"centre", [&](tag_t t) { ES_ask_centre_of_arc(t, out); }},
        {"radius", [&](tag_t t) { ES_ask_radius_of_arc(t, out); }},
        {"parameters", [&](tag_t t) { ES_ask_parameters_of_arc(t, out); }},
        {"absolute", [&](tag_t t) { ES_ask_absolute_center_of_arc(t, out); }},
        {"transformed", [&](tag_t t) { ES_ask_data_of_arc_transformed(t, out); }},
    };
    for (const auto& [name, query] : queries) {
        EXPECT_EQ(CodeOf([&, &ask = query] { ask(line); }), ES_ERR_NOT_AN_ARC) << name;
        EXPECT_EQ(CodeOf([&, &ask = query] { ask(straight); }), ES_ERR_NOT_AN_ARC) << name;
    }
    EXPECT_EQ(out[0] + out[5], 14.0);  // nothing written
    // A straight edge is no circle: taken for a drawing spline, which it is not either.
    EXPECT_EQ(CodeOf([&] { ES_ask_any_arc_centre(straight, kFrame, out); }), ES_ERR_NOT_AN_ARC);

    double data[6], centre[3], radius = 0.0;
    ES_ask_data_of_arc(circle, data);
    ExpectNear3(data + 2, 0, 0, 20, 1e-9);
    EXPECT_NEAR(data[5], 10.0, 1e-9);
    ES_ask_centre_of_arc(circle, centre);
    ExpectNear3(centre, 0, 0, 20, 1e-9);
    ES_ask_radius_of_arc(circle, &radius);
    EXPECT_NEAR(radius, 10.0, 1e-9);
    ES_ask_any_arc_centre(circle, kFrame, centre);
    ExpectNear3(centre, 0, 20, 0, 1e-9);
}

// An elliptical kernel edge is no arc either: its data, centre and radius are
// refused, although the kernel would answer the ellipse's centre and major radius.
TEST_F(EsArc, AnEllipticalEdgeIsNoArc) {
    const double k = pxsfac.part_to_kernel;
    TK_ELLIPSE_sf_s e{testsupport::Frame(0, 0, 0), 30 * k, 12 * k};
    TK_CIRCLE_sf_s c{testsupport::Frame(0, 0, 40 * k), 10 * k};
    int profiles[2] = {0, 0};
    ASSERT_EQ(TK_ELLIPSE_create(&e, &profiles[0]), TK_ERROR_no_errors);
    ASSERT_EQ(TK_CIRCLE_create(&c, &profiles[1]), TK_ERROR_no_errors);
    int body = 0;
    ASSERT_EQ(TK_BODY_make_lofted(2, profiles, &body), TK_ERROR_no_errors);
    PX_create_body_entities(part, body);
    tag_t ellipse = NULL_TAG;
    for (int edge : testsupport::EdgesOf(body))
        if (PX_curve_ask_type(pxlook(edge)) == TK_CLASS_ellipse) ellipse = pxlook(edge);
    ASSERT_NE(ellipse, NULL_TAG);
    double kernelCentre[3], kernelRadius = 0.0;
    ASSERT_EQ(PX_curve_ask_centre(ellipse, kernelCentre), 0);
    ASSERT_EQ(PX_curve_ask_radius(ellipse, &kernelRadius), 0);
    double data[6], centre[3], radius = 0.0;
    EXPECT_EQ(CodeOf([&] { ES_ask_data_of_arc(ellipse, data); }), ES_ERR_NOT_AN_ARC);
    EXPECT_EQ(CodeOf([&] { ES_ask_centre_of_arc(ellipse, centre); }), ES_ERR_NOT_AN_ARC);
    EXPECT_EQ(CodeOf([&] { ES_ask_radius_of_arc(ellipse, &radius); }), ES_ERR_NOT_AN_ARC);
    TK_ENTITY_delete(1, &body);
}

// An occurrence in an inch assembly moved by (10, 0, 0): the relative centre stays
// relative to the carried rows, the absolute centre is the prototype's carried into
// the assembly, the radius is scaled.
TEST_F(EsArc, OccurrencesCarryTheAbsoluteCentreAndScaleTheRadius) {
    const tag_t arc = NewArc();
    const tag_t assembly = testsupport::NewPart("es_arc_assembly", PART_UNITS_INCHES);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, arc, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const double inch = 1.0 / 25.4;
    const std::vector<double> a = AbsoluteCentre();
    double centre[3], data[6], radius = 0.0;
    ES_ask_absolute_center_of_arc(occurrence, centre);
    ExpectNear3(centre, a[0] * inch + 10, a[1] * inch, a[2] * inch, 1e-13);
    ES_ask_data_of_arc_transformed(occurrence, data);
    ExpectNear3(data + 2, centre[0], centre[1], centre[2], 1e-13);
    EXPECT_NEAR(data[5], 3 * inch, 1e-15);
    ES_ask_radius_of_arc(occurrence, &radius);
    EXPECT_NEAR(radius, 3 * inch, 1e-15);
    // The record read through the occurrence: the prototype's angles, the radius scaled.
    double record[6], angles[2];
    ES_ask_data_of_arc(occurrence, record);
    EXPECT_EQ(record[0], kArc[0]);
    EXPECT_EQ(record[1], kArc[1]);
    EXPECT_NEAR(record[5], 3 * inch, 1e-15);
    ES_ask_parameters_of_arc(occurrence, angles);
    EXPECT_EQ(angles[0], kArc[0]);
    EXPECT_EQ(angles[1], kArc[1]);
    // The relative centre, taken back to absolute with the rows (unchanged by a
    // translation), lands on the same absolute centre.
    double relative[3];
    ES_ask_centre_of_arc(occurrence, relative);
    const double z[3] = {1, 0, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(relative[0] * kX[i] + relative[1] * kY[i] + relative[2] * z[i], centre[i], 1e-13);
    double inFrame[3];
    ES_ask_any_arc_centre(occurrence, kFrame, inFrame);
    ExpectNear3(inFrame, centre[1], centre[2], centre[0], 1e-13);
    PART_close(assembly);
}

// F (M^T c) for an arc whose matrix and the frame are both not the identity:
// the frame's rows dotted with the absolute centre.
TEST_F(EsArc, TheCentreInAFrameIsTheFrameTimesTheAbsoluteCentre) {
    const tag_t arc = NewArc();
    const std::vector<double> a = AbsoluteCentre();
    // A frame turned about Y: rows (0.6, 0, -0.8), (0, 1, 0), (0.8, 0, 0.6).
    const double tilted[9] = {0.6, 0, -0.8, 0, 1, 0, 0.8, 0, 0.6};
    double centre[3];
    ES_ask_any_arc_centre(arc, tilted, centre);
    ExpectNear3(centre, 0.6 * a[0] - 0.8 * a[2], a[1], 0.8 * a[0] + 0.6 * a[2], 1e-14);
    // em21c takes the object at position 15 (element [14]) of its ints.
    std::vector<int> ints(20, -1);
    ints[14] = static_cast<int>(arc);
    double viaInts[3];
    em21c(ints.data(), tilted, viaInts);
    ExpectNear3(viaInts, centre[0], centre[1], centre[2], 0);
}

// Anything else is an arc-shaped drawing spline: a cubic whose first two poles
// coincide has no circle at its start, so the centre comes from the middle
// parameter. Objects that are no spline at all are refused with 660008.
TEST_F(EsArc, OtherObjectsAreAskedAsDrawingSplines) {
    BCURVE_DATA* record = testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                           {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    ASSERT_NE(record, nullptr);
    tag_t spline = NULL_TAG;
    ASSERT_EQ(k0990c(record, &spline), 0);
    ev0952(record);
    double centre[3], expected[3], radius = -1.0;
    ASSERT_EQ(ANN_SPLARC_ask_center_radius(spline, 0.0, kFrame, expected, &radius), 0);
    ASSERT_EQ(radius, 0.0);
    ASSERT_EQ(ANN_SPLARC_ask_center_radius(spline, 0.5, kFrame, expected, &radius), 0);
    ASSERT_GT(radius, 0.0);
    ES_ask_any_arc_centre(spline, kFrame, centre);
    ExpectNear3(centre, expected[0], expected[1], expected[2], 0);

    // A spline that bends at its start: the centre found there is the answer, not
    // the middle's (the curvature differs along this cubic).
    BCURVE_DATA* bent = testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {4, 0, 0}});
    ASSERT_NE(bent, nullptr);
    tag_t bentSpline = NULL_TAG;
    ASSERT_EQ(k0990c(bent, &bentSpline), 0);
    ev0952(bent);
    double atStart[3], atMiddle[3];
    ASSERT_EQ(ANN_SPLARC_ask_center_radius(bentSpline, 0.0, kFrame, atStart, &radius), 0);
    ASSERT_GT(radius, 0.0);
    ASSERT_EQ(ANN_SPLARC_ask_center_radius(bentSpline, 0.5, kFrame, atMiddle, &radius), 0);
    ASSERT_GT(std::fabs(atStart[0] - atMiddle[0]) + std::fabs(atStart[1] - atMiddle[1]), 1e-3);
    ES_ask_any_arc_centre(bentSpline, kFrame, centre);
    ExpectNear3(centre, atStart[0], atStart[1], atStart[2], 0);

    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_EQ(CodeOf([&] { ES_ask_any_arc_centre(line, kFrame, centre); }), ES_ERR_NOT_AN_ARC);
}

// The checker as the host's entity check runs it after start-up.
TEST_F(EsArc, TheCheckerFindsArcsWithoutMatrixOrWithOneInAnotherPart) {
    const tag_t good = NewArc();
    RM_check_result_s result = RM_check_entity(good);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.messages.empty());

    const tag_t bare = NewArc();
    Orvo::OM::TagToPointer<Orvo::ARC>(bare)->set_matrix_tag(NULL_TAG);
    result = RM_check_entity(bare);
    EXPECT_EQ(result.status, 5);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0], "Arc " + std::to_string(bare) + " has a NULL_TAG csys matrix");

    const tag_t other = testsupport::NewPart("es_arc_other");
    const tag_t foreign = testsupport::NewMatrix(other, kX, kY);
    const tag_t stray = NewArc();
    Orvo::OM::TagToPointer<Orvo::ARC>(stray)->set_matrix_tag(foreign);
    result = RM_check_entity(stray);
    EXPECT_EQ(result.status, 5);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0], "Arc " + std::to_string(stray) + " in part \"" + PART_ask_filename_of_part(part) +
                                      "\" has csys matrix " + std::to_string(foreign) + " in part \"" +
                                      PART_ask_filename_of_part(other) + "\"");
    Orvo::OM::TagToPointer<Orvo::ARC>(stray)->set_matrix_tag(matrix);
    PART_close(other);

    // An occurrence is good whatever its prototype.
    const tag_t assembly = testsupport::NewPart("es_arc_check_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, bare, 0.0);
    EXPECT_EQ(ES__check_arc(occurrence, nullptr, nullptr), 0);
    PART_close(assembly);
}

class EsConic : public testsupport::LibraryPartTest {
protected:
    // An ellipse with semi-axes 3 and 2 over its whole turn.
    tag_t NewEllipse(bool condemned) {
        const double values[13] = {0, 6.283185307179586, 0, 3, 0, 3, 0, 0, 0, 3, 2, 0, 1};
        tag_t matrix = testsupport::NewMatrix(part, kX, kY), ellipse = NULL_TAG;
        if (condemned) {
            ES_create_ellipse_condemned(values, matrix, &ellipse);
        } else {
            const int subtype = 2;
            es0600(&subtype, values, &matrix, &ellipse);
        }
        return ellipse;
    }
    static int StoredKind(tag_t conic) {
        int kind = 0;
        rm422(conic, CONIC_INT_RECORD, 1, &kind);
        return kind;
    }
};

TEST_F(EsConic, TheCondemnedEllipseAndTheConicTest) {
    const tag_t ellipse = NewEllipse(true);
    EXPECT_TRUE(RM_ask_condemned_state(ellipse));
    EXPECT_EQ(RM_ask_entity_subtype(ellipse), 2);
    EXPECT_TRUE(Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(ellipse)->GetClassId(), Orvo::ELLIPSEClassId));
    EXPECT_TRUE(ES_is_object_conic(ellipse));
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, kArc, NULL_TAG, &arc);
    EXPECT_FALSE(ES_is_object_conic(arc));
    const tag_t assembly = testsupport::NewPart("es_conic_assembly");
    EXPECT_TRUE(ES_is_object_conic(testsupport::OccurrenceIn(assembly, part, NewEllipse(false), 0.0)));
    PART_close(assembly);
    EXPECT_EQ(CodeOf([] { ES_is_object_conic(NULL_TAG); }), Orvo::Error::kInternalErrorCode);
}

TEST_F(EsConic, FixingReconcilesTheStoredKindOrTheClass) {
    // A conic subtype that differs from the stored kind is written as the kind.
    const tag_t ellipse = NewEllipse(false);
    rm432(ellipse, CONIC_INT_RECORD, 1, 3);
    ES_fix_conic_subtype(ellipse);
    EXPECT_EQ(StoredKind(ellipse), 2);
    EXPECT_TRUE(Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(ellipse)->GetClassId(), Orvo::ELLIPSEClassId));

    // Subtype 0 with stored kind 3: the entity becomes a parabola under its tag.
    RM_change_entity_class(ellipse, Orvo::ELLIPSEClassId, 0);
    rm432(ellipse, CONIC_INT_RECORD, 1, 3);
    ES_fix_conic_subtype(ellipse);
    EXPECT_EQ(TAG_ask_pointer_of_tag(ellipse)->GetClassId(), Orvo::PARABOLAClassId);
    EXPECT_EQ(StoredKind(ellipse), 3);

    // A hyperbola's subtype is a conic kind like the others; a missing record is
    // made with the subtype as its kind; a subtype that is no conic kind keeps its
    // value while the class follows the stored kind.
    struct Case {
        int subtype;
        int stored;  // -1: no record
        int kindAfter;
        const int* classAfter;
    } const cases[] = {
        {4, 2, 4, &Orvo::ELLIPSEClassId},
        {3, -1, 3, &Orvo::ELLIPSEClassId},
        {1, 4, 4, &Orvo::HYPERBOLAClassId},
        {1, 2, 2, &Orvo::ELLIPSEClassId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype * 10 + c.stored);
        const tag_t conic = NewEllipse(false);
        RM_change_entity_class(conic, Orvo::ELLIPSEClassId, c.subtype);
        if (c.stored < 0)
            rm221(conic, CONIC_INT_RECORD);
        else
            rm432(conic, CONIC_INT_RECORD, 1, c.stored);
        ES_fix_conic_subtype(conic);
        EXPECT_EQ(StoredKind(conic), c.kindAfter);
        EXPECT_EQ(TAG_ask_pointer_of_tag(conic)->GetClassId(), *c.classAfter);
        EXPECT_EQ(RM_ask_entity_subtype(conic), c.subtype);
    }

    // No conic kind to go by: an internal error, the class untouched.
    rm432(ellipse, CONIC_INT_RECORD, 1, 7);
    EXPECT_EQ(CodeOf([&] { ES_fix_conic_subtype(ellipse); }), Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(TAG_ask_pointer_of_tag(ellipse)->GetClassId(), Orvo::PARABOLAClassId);
}

}  // namespace
