// Evaluators of entities by tag through the installed resolvers: lines and arcs
// from their stored data, occurrences carried into the assembly in its units, and
// kernel edges (straight, closed circular and B-spline) and faces in part units,
// checked against the kernel's own evaluation. Also the spline range service.
#include <gtest/gtest.h>

#include <cmath>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "curves/ARC.h"
#include "core/es_line.h"
#include "curves/WireFrame_Line.h"
#include "curves/entity_evaluators.h"
#include "docu/rm.h"
#include "docutools/crvtrm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "testsupport/curves.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"

using Orvo::Math::Point3;

namespace {

using testsupport::Evaluator;

Evaluator Of(tag_t tag) { return Evaluator(evcrvu(tag)); }

// The evaluator's kind and parameter range.
void ExpectKindAndRange(CALC_CURVE_struct_s* c, int kind, double t0, double t1) {
    EXPECT_EQ(EVC_ask_curve_type(c), kind);
    double range[2];
    evcrvp(c, range);
    EXPECT_EQ(range[0], t0);
    EXPECT_EQ(range[1], t1);
}

// Position and first derivative at t.
struct Value {
    double p[3], d[3];
};
Value At(CALC_CURVE_struct_s* c, double t) {
    double out[6];
    EXPECT_EQ(evcrve(c, 1, t, out), 0);
    return {{out[0], out[1], out[2]}, {out[3], out[4], out[5]}};
}

const double kX[3] = {0.6, 0.8, 0};
const double kY[3] = {0, 0, 1};  // Z = X x Y = (0.8, -0.6, 0)

class EntityEvaluators : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartCurves(); }
    void SetUp() override {
        PXSFAC_set_part_to_kernel(0.001);  // millimetre parts, kernel in metres
        part = testsupport::NewPart(::testing::UnitTest::GetInstance()->current_test_info()->name());
        CONTEXT_set_work_part(part);
    }
    void TearDown() override { PART_close(part); }

    tag_t NewArc(tag_t in, double a0, double a1) {
        const tag_t m = testsupport::NewMatrix(in, kX, kY);
        return OM_ask_object_tag(Orvo::ARCFactory::object(in, a0, a1, 2.0, {1, 2, 3}, m, false, true));
    }

    tag_t part = NULL_TAG;
};

// The arc of NewArc at angle t: M^T c + r (cos t X + sin t Y), c = (1, 2, 3), r = 2.
void ExpectOnNewArc(const double p[3], double t) {
    const double z[3] = {0.8, -0.6, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p[i], kX[i] + 2 * kY[i] + 3 * z[i] + 2 * (std::cos(t) * kX[i] + std::sin(t) * kY[i]), 1e-12) << i;
}

}  // namespace

TEST_F(EntityEvaluators, LinesEvaluateFromTheirEndPoints) {
    const tag_t line = OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, {1, 2, 3}, {5, 2, 0}));
    Evaluator c = Of(line);
    ASSERT_TRUE(c);
    ExpectKindAndRange(c.get(), EVC_line, 0.0, 1.0);
    const Value v = At(c.get(), 0.25);
    testsupport::ExpectNear3(v.p, 2, 2, 2.25, 1e-15);
    testsupport::ExpectNear3(v.d, 4, 0, -3, 1e-15);
}

TEST_F(EntityEvaluators, ArcsEvaluateInAbsoluteCoordinatesOverTheirAngles) {
    const tag_t arc = NewArc(part, 0.5, 2.0);
    Evaluator c = Of(arc);
    ASSERT_TRUE(c);
    ExpectKindAndRange(c.get(), EVC_arc, 0.5, 2.0);
    for (double t : {0.5, 1.1, 2.0}) ExpectOnNewArc(At(c.get(), t).p, t);
    EXPECT_EQ(c->closure, 0);

    // A whole circle is closed: parameters wrap.
    const tag_t circle = NewArc(part, 1.0, 1.0 + 2 * M_PI);
    Evaluator full = Of(circle);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->closure, 1);
    ExpectOnNewArc(At(full.get(), 1.0 + 2 * M_PI + 0.3).p, 1.3);
}

TEST_F(EntityEvaluators, OccurrencesEvaluateInTheAssemblyInItsUnits) {
    // An inch part placed in a millimetre assembly, turned a quarter about Z and
    // moved by (10, 0, 0): a point p of the part is R (25.4 p) + (10, 0, 0).
    const tag_t inch = testsupport::NewPart("evaluators_inch_part", PART_UNITS_INCHES);
    const double place[16] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(part, inch, place, "INCH");
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(part));
    const tag_t childOcc = OCC_ask_children_of_part_occ(root).at(0);
    CONTEXT_set_work_part(inch);  // an arc takes a matrix of the work part
    const tag_t arc = NewArc(inch, 0.5, 2.0);
    CONTEXT_set_work_part(part);
    const tag_t line = OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(inch, {1, 0, 0}, {1, 1, 0}));

    Evaluator a = Of(OCC_establish_occurrence(childOcc, arc));
    Evaluator prototype = Of(arc);
    ASSERT_TRUE(a && prototype);
    for (double t : {0.5, 1.2}) {
        const Value in = At(prototype.get(), t);
        const Value out = At(a.get(), t);
        testsupport::ExpectNear3(out.p, -25.4 * in.p[1] + 10, 25.4 * in.p[0], 25.4 * in.p[2], 1e-12);
        testsupport::ExpectNear3(out.d, -25.4 * in.d[1], 25.4 * in.d[0], 25.4 * in.d[2], 1e-12);
    }
    Evaluator l = Of(OCC_establish_occurrence(childOcc, line));
    ASSERT_TRUE(l);
    testsupport::ExpectNear3(At(l.get(), 1.0).p, 10 - 25.4, 25.4, 0, 1e-12);
    PART_close(inch);
}

namespace {

// Every edge of the body, made a solid entity of the part, evaluates as the
// kernel's curve does, scaled from kernel lengths into the part's units. Returns
// the kinds of curve met: 1 straight, 2 circular, 4 B-spline.
int ExpectEdgesAsTheKernel(tag_t part, int body, double kernelToPart) {
    PX_create_body_entities(part, body);
    int kinds = 0;
    for (int edge : testsupport::EdgesOf(body)) {
        const tag_t host = pxlook(edge);
        EXPECT_TRUE(ES_solid_is_a_edge(host));
        Evaluator c = Of(host);
        EXPECT_TRUE(c) << "edge " << edge;
        if (!c) continue;
        int curve = 0;
        TK_VECTOR_s ends[2];
        TK_INTERVAL_s interval;
        TK_LOGICAL_t sense = 1;
        EXPECT_EQ(TK_EDGE_ask_geometry(edge, &curve, ends, &interval, &sense), TK_ERROR_no_errors);
        TK_CLASS_t cls = 0;
        TK_ENTITY_ask_class(curve, &cls);
        kinds |= cls == TK_CLASS_line ? 1 : cls == TK_CLASS_circle ? 2 : cls == TK_CLASS_bcurve ? 4 : 0;
        double range[2];
        evcrvp(c.get(), range);
        EXPECT_DOUBLE_EQ(range[0], interval.value[0]);
        EXPECT_DOUBLE_EQ(range[1], interval.value[1]);
        const double f = kernelToPart;
        for (double u : {0.0, 0.3, 0.77, 1.0}) {
            const double t = range[0] + u * (range[1] - range[0]);
            TK_VECTOR_s k[2];
            EXPECT_EQ(TK_CURVE_eval(curve, t, 1, k), TK_ERROR_no_errors);
            const Value v = At(c.get(), t);
            testsupport::ExpectNear3(v.p, f * k[0].coord[0], f * k[0].coord[1], f * k[0].coord[2], 1e-9);
            testsupport::ExpectNear3(v.d, f * k[1].coord[0], f * k[1].coord[1], f * k[1].coord[2], 1e-9);
        }
        if (cls == TK_CLASS_circle) {
            EXPECT_EQ(c->closure, 1);  // a whole ring: parameters wrap
            const Value v = At(c.get(), range[0] + 0.4);
            EXPECT_NEAR(std::hypot(v.p[0], v.p[1]), 0.02 * f, 1e-9);
        }
    }
    return kinds;
}

}  // namespace

TEST_F(EntityEvaluators, KernelEdgesEvaluateInTheUnitsOfTheirPartAsTheKernelDoes) {
    // A cylinder of radius 20 mm and height 50 mm (its ring edges are closed
    // circles), a 30 x 40 x 10 mm block (straight edges), and a B-spline sheet.
    int cyl = 0, block = 0;
    TK_AXIS2_sf_s frame = testsupport::Frame();
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &frame, &cyl), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_create_solid_block(0.03, 0.04, 0.01, &frame, &block), TK_ERROR_no_errors);
    const int sheet = testsupport::BSplineSheet(0.06);
    int kinds = 0;
    for (int body : {cyl, block, sheet}) kinds |= ExpectEdgesAsTheKernel(part, body, 1000.0);
    EXPECT_EQ(kinds, 7);  // straight, circular and B-spline edges were all met

    // The same kind of body in an inch part evaluates in inches.
    const tag_t inch = testsupport::NewPart("evaluators_inch_edges", PART_UNITS_INCHES);
    int other = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &frame, &other), TK_ERROR_no_errors);
    EXPECT_EQ(ExpectEdgesAsTheKernel(inch, other, 1 / 0.0254), 2);
    PART_close(inch);
    int bodies[4] = {cyl, block, sheet, other};
    TK_ENTITY_delete(4, bodies);
}

namespace {

// The side face of a cylinder of radius 20 mm, a solid entity of the part.
tag_t CylinderSide(tag_t part, int* body) {
    TK_AXIS2_sf_s frame = testsupport::Frame();
    EXPECT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &frame, body), TK_ERROR_no_errors);
    PX_create_body_entities(part, *body);
    for (int face : testsupport::FacesOf(*body)) {
        int s = 0;
        TK_CLASS_t cls = 0;
        TK_FACE_ask_surf(face, &s);
        TK_ENTITY_ask_class(s, &cls);
        if (cls == TK_CLASS_cyl) return pxlook(face);
    }
    return NULL_TAG;
}

}  // namespace

TEST_F(EntityEvaluators, KernelFacesGiveTheirSurfaceInPartUnits) {
    int cyl = 0;
    const tag_t side = CylinderSide(part, &cyl);
    testsupport::EvaluatorSurface s(evsrfu(side));
    ASSERT_TRUE(s);
    double box[4];
    ASSERT_EQ(evsrfp(s.get(), box), 0);
    SRF_VALUE v;
    const double uv[2] = {0.5 * (box[0] + box[1]), 0.5 * (box[2] + box[3])};
    ASSERT_EQ(evsrfe(s.get(), 0, uv, &v), 0);
    EXPECT_NEAR(std::hypot(v.position[0], v.position[1]), 20.0, 1e-9);

    // A face of a part in other units than the session's cannot be scaled: it has
    // no evaluator rather than one that answers in the wrong units.
    const tag_t inch = testsupport::NewPart("evaluators_inch_face", PART_UNITS_INCHES);
    int other = 0;
    EXPECT_EQ(evsrfu(CylinderSide(inch, &other)), nullptr);
    PART_close(inch);
    int bodies[2] = {cyl, other};
    TK_ENTITY_delete(2, bodies);
}

TEST_F(EntityEvaluators, TagsOfNoCurveGiveNoEvaluator) {
    const tag_t matrix = testsupport::NewMatrix(part, kX, kY);
    EXPECT_FALSE(Of(NULL_TAG));
    EXPECT_FALSE(Of(matrix));
    EXPECT_FALSE(Of(987654));            // no object and no kernel link
    EXPECT_EQ(evsrfu(matrix), nullptr);  // no face either
    // An arc without its matrix has no plane to evaluate in.
    const tag_t arc = NewArc(part, 0, 1);
    ARC__set_csys_matrix(arc, NULL_TAG);
    EXPECT_FALSE(Of(arc));
}

TEST_F(EntityEvaluators, SplineRangeServiceAnswersTheEvaluatorsRange) {
    const tag_t arc = NewArc(part, 0.5, 2.0);
    double range[2] = {7, 7};
    EXPECT_EQ(es0814(&arc, range), 0);
    EXPECT_EQ(range[0], 0.5);
    EXPECT_EQ(range[1], 2.0);
    const tag_t matrix = testsupport::NewMatrix(part, kX, kY);
    EXPECT_EQ(es0814(&matrix, range), PX_ERROR_wrong_type);
    EXPECT_EQ(range[0], 0.0);
    EXPECT_EQ(range[1], 0.0);
}

// A line evaluator written into a plain line in place gives the line the data
// the entity made of the evaluator has (its ends at the ends of the range, the
// evaluator carried on a sub-range too); nothing is written for an evaluator of
// another kind, an infinite line, a line with records or another entity.
TEST_F(EntityEvaluators, ALineEvaluatorIsWrittenIntoAPlainLineAsTheMadeEntityHasIt) {
    const double from[3] = {1, 2, 3}, to[3] = {5, 2, 0};
    Evaluator whole(ev03p1(ev03p0(from, to)));
    Evaluator piece(crvtrm_edit_curve(whole.get(), 0.25, 0.75));
    for (CALC_CURVE_struct_s* c : {whole.get(), piece.get()}) {
        tag_t made = NULL_TAG;
        int status = -1;
        kcrvev(c, &made, &status);
        ASSERT_EQ(status, 0);
        const tag_t line = OM_ask_object_tag(
            Orvo::WireFrame::LineFactory::create_from_points(part, {0, 0, 0}, {1, 0, 0}));
        const tag_t before = OM_ask_object_tag(TAG_ask_pointer_of_tag(line));
        ASSERT_TRUE(CURVE_take_line_data(line, c));
        EXPECT_EQ(before, line);
        double expected[6], written[6];
        ES_ask_coordinates_of_line(made, expected);
        ES_ask_coordinates_of_line(line, written);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(written[i], expected[i]) << i;
    }
    // Refused, nothing written.
    const auto unchanged = [](tag_t line, const double ends[6]) {
        double now[6];
        ES_ask_coordinates_of_line(line, now);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(now[i], ends[i]) << i;
    };
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    const tag_t plain = OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, {0, 0, 0}, {1, 0, 0}));
    const tag_t arc = NewArc(part, 0.5, 2.0);
    Evaluator arcCurve = Of(arc);
    EXPECT_FALSE(CURVE_take_line_data(plain, arcCurve.get()));
    EXPECT_FALSE(CURVE_take_line_data(plain, nullptr));
    unchanged(plain, ends);
    EXPECT_FALSE(CURVE_take_line_data(arc, whole.get()));
    tag_t infinite = NULL_TAG;
    ES_create_infinite_line_in_part(part, ends, &infinite);
    double infiniteEnds[6];
    ES_ask_coordinates_of_line(infinite, infiniteEnds);
    EXPECT_FALSE(CURVE_take_line_data(infinite, whole.get()));
    unchanged(infinite, infiniteEnds);
    const double direction[3] = {1, 0, 0};
    rm203(plain, RM__record_type_codes[57], 3, direction);
    EXPECT_FALSE(CURVE_take_line_data(plain, whole.get()));
    unchanged(plain, ends);
}
