// Services over curves of any kind: the parameter at a percentage of the arc
// length (exact ends, lines and arcs, a B-spline edge against an independent
// integration of the kernel's speed, errors) and the reversal of plain curves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "curves/conic_services.h"
#include "curves/curve_services.h"
#include "curves/curve_utilities.h"
#include "curves/line_definitions.h"
#include "docu/om_table.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "points/point.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/records.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

using Orvo::Math::Point3;

// Groups of drawing curves as the host's drawings keep them: a top object of the
// class name that refers to one curve.
template <int Kind>
class CurveGroup : public Orvo::RM_displayable_entity {
public:
    // A reference bound to classId, so it shows the id that registration gives the class although
    // it is itself initialised before that. The two instantiations have separate statics and
    // therefore separate ids.
    static int& ThisClassId;
    static inline int classId = 0;
    static inline Orvo::OM::AttributeId curveAttId;
    tag_t m_curve = NULL_TAG;

    // Registers the class on first use, then makes one object of it in the part and points its
    // attribute at the curve. The static table and registrant are set up once per Kind, so
    // repeated calls add objects but not classes. The object is made through OM_create_object and
    // initialised as an entity before the curve is set; the tag returned is that of the group, not
    // of the curve.
    static tag_t Create(tag_t part, tag_t curve) {
        static Orvo::OM::ClassAttributeStruct atts[] = {
            Orvo::Docu::AttributeEntry(&classId, &curveAttId, "curve", 101, OM_FIELD_OFFSET(CurveGroup, m_curve),
                                       Orvo::OM::kTypeTag, Orvo::OM::kAttReference),
        };
        // Kind decides the class name: 0 gives DEDGE_group, any other value DROP_curve_group. The
        // tests of logging depend on these exact names, since the two groups are otherwise built
        // alike. The 1 before atts is the number of entries in the table and has to change with
        // it.
        static Orvo::OM::ClassRegistrant registrant(
            Kind == 0 ? "DEDGE_group" : "DROP_curve_group", 0, nullptr, &classId, 990 + Kind, 0, 1, atts,
            "Orvo::RM_displayable_entity", "Test::CurveGroups", 0, nullptr, 1,
            Orvo::Docu::ClassAccess::Create<CurveGroup>, Orvo::Docu::ClassAccess::Size<CurveGroup>, nullptr, nullptr);
        Orvo::OM::Object* group = OM_create_object(classId);
        const tag_t tag = RM_init_entity_with_subtype(group, part, 0);
        OM_set_tag(group, curveAttId, curve);
        return tag;
    }

protected:
    // The constructor is protected, so ClassAccess needs friendship for the Create function handed
    // to the registrant above.
    friend struct Orvo::Docu::ClassAccess;
    CurveGroup(int id, void* omData) : Orvo::RM_displayable_entity(id, omData) {}
};
template <int Kind>
int& CurveGroup<Kind>::ThisClassId = CurveGroup<Kind>::classId;

// A part of a curve holder that the holder owns: it refers to one curve by tag.
class CurveHolderPart : public Orvo::OM::SubObject {
public:
    // This class has no Create of its own: CurveHolder::Create registers it. An object of this
    // class can therefore be made from classId only after a CurveHolder has been created once in
    // the process.
    static int& ThisClassId;
    static inline int classId = 0;
    static inline Orvo::OM::AttributeId curveAttId;
    tag_t m_curve = NULL_TAG;

protected:
    friend struct Orvo::Docu::ClassAccess;
    CurveHolderPart(int id, void* omData) : Orvo::OM::SubObject(id, omData) {}
};
int& CurveHolderPart::ThisClassId = CurveHolderPart::classId;

// A top object holding curves every way an attribute can: two tags, a plain
// pointer and two more, an owned part and a list of owned parts that refer to
// curves themselves.
class CurveHolder : public Orvo::RM_displayable_entity {
public:
    static int& ThisClassId;
    static inline int classId = 0;
    static inline Orvo::OM::AttributeId curvesAttId, pointerAttId, partAttId, partsAttId, pointersAttId;
    // The member arrays have two elements, and their attribute entries in Create pass a count of
    // 2. Both places must be changed together.
    tag_t m_curves[2] = {NULL_TAG, NULL_TAG};
    void* m_pointer = nullptr;
    // An owned subobject, filled by Create with a CurveHolderPart whose curve is still NULL_TAG.
    // The list after it starts empty and is sized by the tests that need it.
    Orvo::OM::Object* m_part = nullptr;
    Orvo::OM::VarArray m_parts{};
    void* m_pointers[2] = {nullptr, nullptr};

    // Registers both classes on the first call, makes a holder in the part and gives it one owned
    // part. The curve attributes stay null, so a test sets just the references it wants to see
    // replaced. It returns the object rather than its tag because the tests go on to set
    // attributes through the pointer.
    static Orvo::OM::Object* Create(tag_t part) {
        using namespace Orvo::OM;
        static ClassAttributeStruct partAtts[] = {
            Orvo::Docu::AttributeEntry(&CurveHolderPart::classId, &CurveHolderPart::curveAttId, "curve", 101,
                                       OM_FIELD_OFFSET(CurveHolderPart, m_curve), kTypeTag, kAttReference),
        };
        // The entries cover the five shapes of attribute the replacement is tested on: tag array,
        // single pointer, owned subobject, variable-length list of owned subobjects, and pointer
        // array. The numbers 101 to 105 differ per entry, and the registrant below is told the
        // count of 5, which must follow the table.
        static ClassAttributeStruct atts[] = {
            Orvo::Docu::AttributeEntry(&classId, &curvesAttId, "curves", 101, OM_FIELD_OFFSET(CurveHolder, m_curves),
                                       kTypeTag, kAttReference, 2),
            Orvo::Docu::AttributeEntry(&classId, &pointerAttId, "pointer", 102,
                                       OM_FIELD_OFFSET(CurveHolder, m_pointer), kTypePointer),
            Orvo::Docu::AttributeEntry(&classId, &partAttId, "part", 103, OM_FIELD_OFFSET(CurveHolder, m_part),
                                       kTypeSubObject, kAttOwnedSubObject),
            Orvo::Docu::AttributeEntry(&classId, &partsAttId, "parts", 104, OM_FIELD_OFFSET(CurveHolder, m_parts),
                                       kTypeSubObject, kAttVariableArray | kAttOwnedSubObject, kVariableLength),
            Orvo::Docu::AttributeEntry(&classId, &pointersAttId, "pointers", 105,
                                       OM_FIELD_OFFSET(CurveHolder, m_pointers), kTypePointer, 0, 2),
        };
        // The part's class is registered ahead of the holder's and before the OM_create_object
        // call for the part further down, which needs CurveHolderPart::classId to be filled in.
        static ClassRegistrant partRegistrant(
            "Test::CurveHolderPart", 0, nullptr, &CurveHolderPart::classId, 995, kClassSubObject, 1, partAtts,
            "Orvo::OM::SubObject", "Test::CurveHolders", 0, nullptr, 1,
            Orvo::Docu::ClassAccess::Create<CurveHolderPart>, Orvo::Docu::ClassAccess::Size<CurveHolderPart>, nullptr,
            nullptr);
        static ClassRegistrant registrant("Test::CurveHolder", 0, nullptr, &classId, 994, 0, 5, atts,
                                          "Orvo::RM_displayable_entity", "Test::CurveHolders", 0, nullptr, 1,
                                          Orvo::Docu::ClassAccess::Create<CurveHolder>,
                                          Orvo::Docu::ClassAccess::Size<CurveHolder>, nullptr, nullptr);
        Orvo::OM::Object* holder = OM_create_object(classId);
        RM_init_entity_with_subtype(holder, part, 0);
        // The holder owns this part through its attribute. The tests fetch it back with
        // OM_ask_subobject and do not release it themselves.
        OM_set_subobject(holder, partAttId, OM_create_object(CurveHolderPart::classId));
        return holder;
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    CurveHolder(int id, void* omData) : Orvo::RM_displayable_entity(id, omData) {}
};
int& CurveHolder::ThisClassId = CurveHolder::classId;
using DrawingEdgeGroup = CurveGroup<0>;
using DroppedCurveGroup = CurveGroup<1>;
using testsupport::RaisedText;

namespace {

// Gives each test a fresh work part named after the test and closes it afterwards. The curve
// support is started once for the suite, while the scale and the work part are set again for each
// test, so a test that changes them does not affect the next.
class CurveServices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartCurves(); }
    void SetUp() override {
        // Part lengths are multiplied by 0.001 to get kernel lengths: 10 in the part is 0.01 in
        // the kernel. KernelArcLength multiplies by 1000 to undo exactly this, so the two numbers
        // belong together.
        PXSFAC_set_part_to_kernel(0.001);
        part = testsupport::NewPart(::testing::UnitTest::GetInstance()->current_test_info()->name());
        CONTEXT_set_work_part(part);
    }
    void TearDown() override { PART_close(part); }

    // Makes a line in the test's part and returns its tag. The tests read its parameter as running
    // from 0 at a to 1 at b.
    tag_t NewLine(Point3 a, Point3 b) {
        return OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, a, b));
    }

    tag_t part = NULL_TAG;
};

// Arc length of a kernel curve from a to b in part units (x 1000), by composite
// Simpson over the kernel's own speed |C'|.
double KernelArcLength(int curve, double a, double b) {
    // Simpson's rule needs an even number of intervals; an odd count would give the last ordinates
    // the wrong weights. The high count keeps the error of this reference well below the 1e-9 that
    // the B-spline test allows.
    const int n = 20000;
    const double h = (b - a) / n;
    // One derivative is asked for, so p[0] receives the point and p[1] the first derivative, whose
    // length is the speed. p must hold two vectors for that reason.
    auto speed = [&](double t) {
        TK_VECTOR_s p[2];
        EXPECT_EQ(TK_CURVE_eval(curve, t, 1, p), TK_ERROR_no_errors);
        return 1000 *
               std::sqrt(p[1].coord[0] * p[1].coord[0] + p[1].coord[1] * p[1].coord[1] + p[1].coord[2] * p[1].coord[2]);
    };
    double sum = speed(a) + speed(b);
    // The ends count once, odd interior points four times and even ones twice. With n = 4 the
    // weights would be 1, 4, 2, 4, 1, and the sum times h / 3 is the integral.
    for (int i = 1; i < n; ++i) sum += speed(a + i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3;
}

}  // namespace

// Runs both searches, the direct one and the one through a table, over the same cases. Lines and
// arcs have constant speed, so the wanted parameter is linear in the percentage and can be written
// down by hand.
TEST_F(CurveServices, PercentagesOfLinesAndArcsAndTheExactEnds) {
    const tag_t line = NewLine({0, 0, 0}, {10, 0, 0});
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t arc = OM_ask_object_tag(
        Orvo::ARCFactory::object(part, 0.5, 2.0, 3.0, {0, 0, 0}, testsupport::NewMatrix(part, x, y), false, true));
    // The arc runs from 0.5 to 2.0, so 25 percent is 0.5 + 0.25 * 1.5 = 0.875, or 0.25 when
    // normalised to the range. The line runs from 0 to 1, so its normalised and plain values
    // agree, whatever its length of 10.
    struct {
        tag_t curve;
        double percentage;
        bool normalise;
        double want;
    } const cases[] = {
        {line, 0.0, false, 0.0},   {line, 1e-11, false, 0.0}, {line, 100.0, true, 1.0}, {line, 100 - 1e-11, false, 1.0},
        {line, 50.0, true, 0.5},   {line, 30.0, false, 0.3},  {arc, 0.0, false, 0.5},   {arc, 100.0, false, 2.0},
        {arc, 25.0, false, 0.875}, {arc, 25.0, true, 0.25},
    };
    for (const auto& c : cases) {
        for (bool second : {false, true}) {
            EXPECT_NEAR(CURVE_ask_para_from_perc_value(c.curve, c.percentage, c.normalise, second), c.want, 1e-12)
                << c.curve << " " << c.percentage << (second ? " (table)" : "");
        }
    }
    // The ends are given exactly, without a length computation.
    for (bool second : {false, true}) {
        // Compared for equality because a near check could not tell the difference: 1e-11 percent
        // of the range of 1.5 is 1.5e-13, less than the 1e-12 tolerance above. An answer that came
        // from a search instead of from the range would show up here.
        EXPECT_EQ(CURVE_ask_para_from_perc_value(arc, 1e-11, false, second), 0.5);
        EXPECT_EQ(CURVE_ask_para_from_perc_value(arc, 100.0, false, second), 2.0);
    }
}

// Checks the parameter on a curve whose speed is not constant, where percentage of length and
// percentage of parameter differ. The result is fed back into KernelArcLength, which shares no
// code with the arc-length search, and the fraction of the length must come out as the percentage
// asked for.
TEST_F(CurveServices, PercentagesOfABSplineEdgeMatchAnIndependentArcLength) {
    int sheet = testsupport::BSplineSheet(0.06);
    // The part's entities for the sheet have to exist before the loop, since pxlook finds the
    // entity that belongs to a kernel edge.
    ASSERT_NE(PX_create_body_entities(part, sheet), NULL_TAG);
    tag_t host = NULL_TAG;
    int curve = 0;
    TK_INTERVAL_s interval{};
    // Stops at the first B-curve edge. On the break, curve and interval still hold that edge's
    // geometry, and the checks below use them. If no edge matched they would hold the last edge's
    // values, which is why host is asserted before they are read.
    for (int edge : testsupport::EdgesOf(sheet)) {
        TK_VECTOR_s ends[2];
        TK_LOGICAL_t sense = 1;
        ASSERT_EQ(TK_EDGE_ask_geometry(edge, &curve, ends, &interval, &sense), TK_ERROR_no_errors);
        TK_CLASS_t cls = 0;
        TK_ENTITY_ask_class(curve, &cls);
        // The edge whose speed varies most is the hard case; any B-curve edge serves.
        if (cls == TK_CLASS_bcurve) {
            host = pxlook(edge);  // the part's solid entity of the edge
            break;
        }
    }
    ASSERT_NE(host, NULL_TAG);
    ASSERT_NE(PX_ask_ptag_of_zw_eid(host), 0);
    // The kernel interval of the edge is also taken as the range in which the service answers, so
    // t can be passed to KernelArcLength without conversion.
    const double t0 = interval.value[0], t1 = interval.value[1];
    const double total = KernelArcLength(curve, t0, t1);
    for (double p : {3.0, 30.0, 61.8, 97.0}) {
        for (bool second : {false, true}) {
            const double t = CURVE_ask_para_from_perc_value(host, p, false, second);
            ASSERT_GT(t, t0);
            ASSERT_LT(t, t1);
            // A ratio of two lengths from the same integrator, so the factor of 1000 cancels. For
            // p = 30 the length from t0 to t must be 0.3 of the total.
            EXPECT_NEAR(KernelArcLength(curve, t0, t) / total, p / 100, 1e-9) << p << (second ? " (table)" : "");
            // The normalised answer must be the plain one mapped linearly from t0..t1 to 0..1. It
            // is a fraction of the parameter range, not of the length, so for this edge it need
            // not equal p / 100.
            EXPECT_NEAR(CURVE_ask_para_from_perc_value(host, p, true, second), (t - t0) / (t1 - t0), 1e-12);
        }
    }
    // On an evaluator the caller holds, with the length known or not: the same search.
    CALC_CURVE_struct_s* evaluator = EVC_initialize(host);
    double range[2];
    EVC_ask_curve_limits(evaluator, range);
    const double length = ev_crv_length(evaluator, range, 0.0);
    for (double p : {0.0, 30.0, 61.8, 100.0}) {
        const double t = CURVE_ask_para_from_perc_value(host, p, true, false);
        // Equality, not nearness: the caller's evaluator and length must lead through the same
        // steps as the call by tag. The next line passes -1.0 as the length, which stands for a
        // length not known, and must end at the identical number.
        EXPECT_EQ(CURVE_ask_para_at_percentage(evaluator, range, length, p, true), t) << p;
        EXPECT_EQ(CURVE_ask_para_at_percentage(evaluator, range, -1.0, p, true), t) << p;
    }
    RaisedText(680011, [&] { CURVE_ask_para_at_percentage(evaluator, range, length, 150.0, false); });
    // Taken down from user to used: the evaluator refers to the entity and the entity to the
    // kernel edge, so the evaluator goes first and the sheet last.
    evcrvf(evaluator);
    PX_forget_zw_eid(host);
    TK_ENTITY_delete(1, &sheet);
}

// Separates three kinds of bad input: a null tag, a percentage outside the range and a tag that is
// not a curve. A null tag has an error code of its own, while the other two share 680011.
TEST_F(CurveServices, PercentageErrors) {
    const std::string text = RaisedText(1710059, [] { CURVE_ask_para_from_perc_value(NULL_TAG, 50, false, false); });
    EXPECT_EQ(text, "Curve cannot be NULL TAG.");
    const tag_t line = NewLine({0, 0, 0}, {1, 0, 0});
    // Percentages outside 0 to 100 reach the arc-length inversion unchecked: it
    // searches within the range only, so either search fails beyond the ends,
    // except within the quadrature's slack of the length, which is the end itself.
    for (bool second : {false, true}) {
        // The line has length 1, so 100 + 1e-6 percent asks for a point 1e-8 past the end and
        // fails, while 100 + 1e-9 percent, tested below, is 1e-11 past it and gives the end. The
        // slack lies between these two.
        for (double beyond : {150.0, -20.0, 100.0 + 1e-6})
            RaisedText(680011, [&] { CURVE_ask_para_from_perc_value(line, beyond, false, second); });
        EXPECT_EQ(CURVE_ask_para_from_perc_value(line, 100.0 + 1e-9, false, second), 1.0);
    }
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    // A tag that is no curve has no range: refused at the ends too.
    for (double p : {0.0, 50.0, 100.0})
        for (bool second : {false, true}) {
            // The exact ends take the parameter from the range and skip the search, so p = 0 and p
            // = 100 would be the cases to slip through if the range were not checked. The text is
            // compared because out-of-range percentages raise the same code.
            const std::string bad =
                RaisedText(680011, [&] { CURVE_ask_para_from_perc_value(matrix, p, false, second); });
            EXPECT_NE(bad.find("Invalid initial curve parameter &"), std::string::npos) << p;
        }
}

// The end points must be exchanged without any rounding, hence the tolerance of 0.
TEST_F(CurveServices, ReversingALineExchangesItsEnds) {
    const tag_t line = NewLine({1, 2, 3}, {4, 5, 6});
    CURVE_reverse(line);
    Point3 a, b;
    Orvo::OM::TagToPointer<Orvo::WireFrame::Line>(line)->ask_end_points(a, b);
    testsupport::ExpectNear3(a.data(), 4, 5, 6, 0);
    testsupport::ExpectNear3(b.data(), 1, 2, 3, 0);
}

// An arc is reversed by giving it another matrix, so the test compares points on the curve rather
// than the stored data. It then reverses a second time and expects the original angles and centre
// back exactly.
TEST_F(CurveServices, ReversingAnArcRunsItOverTheSamePointsTheOtherWay) {
    const double x[3] = {0.6, 0.8, 0}, y[3] = {0, 0, 1};
    // A tilted plane: x lies in the XY plane off the axes and y points along Z. A reversal that
    // flipped the wrong axis would move the points.
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    const tag_t arc = OM_ask_object_tag(Orvo::ARCFactory::object(part, 0.5, 2.0, 3.0, {1, 2, 3}, matrix, false, true));
    // A new evaluator is made on each call, so points taken after CURVE_reverse come from the
    // changed arc and not from data gathered before it.
    auto point = [&](double u) {  // the point at fraction u of the arc's range
        testsupport::Evaluator c(evcrvu(arc));
        double range[2], p[3];
        evcrvp(c.get(), range);
        EXPECT_EQ(evcrve(c.get(), 0, range[0] + u * (range[1] - range[0]), p), 0);
        return std::vector<double>{p[0], p[1], p[2]};
    };
    const std::vector<double> start = point(0), middle = point(0.3), end = point(1);
    CURVE_reverse(arc);
    auto near = [](const std::vector<double>& a, const std::vector<double>& b) {
        testsupport::ExpectNear3(a.data(), b[0], b[1], b[2], 1e-12);
    };
    near(point(0), end);
    // Fraction 0.7 after the reversal is the point that was at 1 - 0.7 = 0.3 before. This interior
    // point is needed because exchanged ends alone would not show that the arc still runs over the
    // same stretch.
    near(point(0.7), middle);
    near(point(1), start);
    // The arc must get a different matrix rather than have the shared one edited, since other
    // entities may refer to the same matrix. The old one is logged for deletion here because this
    // arc was its one user.
    EXPECT_NE(Orvo::OM::TagToPointer<Orvo::ARC>(arc)->ask_matrix_tag(), matrix);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(matrix));  // no one refers to it any more

    CURVE_reverse(arc);
    double a[2];
    Orvo::OM::TagToPointer<Orvo::ARC>(arc)->ask_start_and_end_angle(&a[0], &a[1]);
    // Exact equality: reversing twice must not let the angles drift. A result such as 0.5 plus a
    // rounding error would add up over repeated reversals.
    EXPECT_EQ(a[0], 0.5);
    EXPECT_EQ(a[1], 2.0);
    testsupport::ExpectNear3(Orvo::OM::TagToPointer<Orvo::ARC>(arc)->ask_center_in_relative_coords().data(), 1, 2, 3,
                             0);
    near(point(0), start);
    // The reversals left the old matrix logged for deletion. Clearing the log keeps that entry
    // from being handled by a later update.
    UPDATE_clear_log();
}

// Smart curves get their shape from a definition. What is expected depends on
// MACH__checking_level, so one run goes through just one of the two branches: an assertion above
// level 0, and no change at level 0. The refusal of a type that is no curve is the same at both.
TEST_F(CurveServices, ReversalRefusesSmartCurvesWhenCheckingAndOtherEntityTypes) {
    const tag_t line = NewLine({0, 0, 0}, {1, 0, 0});
    testsupport::MakeSmart(line);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t arcMatrix = testsupport::NewMatrix(part, x, y);
    const tag_t arc = OM_ask_object_tag(Orvo::ARCFactory::object(part, 0, 1, 1, {0, 0, 0}, arcMatrix, false, true));
    testsupport::MakeSmart(arc);
    const int ellipseSubtype = 2;
    // The 13 items are laid out as in the conic lambda of the next reversal test: the parameter
    // limits first, the two end points in items 4 to 7, the position in items 8 and 9, two shape
    // values, then sine and cosine of the rotation. Here the rotation is 0, so they are 0 and 1.
    const double ellipse[13] = {0.3, 2.5, 0.5, 0, 0, 0, 0, 1.0, -2.0, 3.0, 1.5, 0, 1};
    tag_t conic = NULL_TAG;
    es0600(&ellipseSubtype, ellipse, &arcMatrix, &conic);
    ASSERT_NE(conic, NULL_TAG);
    testsupport::MakeSmart(conic);
    // The text is compared for the line alone; for the arc and the conic it is enough that the
    // assertion is raised.
    if (MACH__checking_level > 0) {
        EXPECT_EQ(RaisedText(Orvo::Error::kAssertionFailedCode, [&] { CURVE_reverse(line); }), "!SO_is_so( curve )");
        RaisedText(Orvo::Error::kAssertionFailedCode, [&] { CURVE_reverse(arc); });
        RaisedText(Orvo::Error::kAssertionFailedCode, [&] { CURVE_reverse(conic); });
    } else {
        double before[13], after[13];
        es0610(&conic, before);
        CURVE_reverse(conic);
        es0610(&conic, after);
        // Exact comparison of the whole record, because a refused reversal must not touch it.
        // Reversing and reversing back inside the call could leave rounding in the sine or the
        // limits.
        for (int i = 0; i < 13; ++i) EXPECT_EQ(after[i], before[i]) << "conic item " << i + 1;
        // Their definitions own them: nothing changes, the arc's matrix included.
        CURVE_reverse(line);
        Point3 a, b;
        Orvo::OM::TagToPointer<Orvo::WireFrame::Line>(line)->ask_end_points(a, b);
        EXPECT_EQ(b.x, 1.0);
        CURVE_reverse(arc);
        EXPECT_EQ(Orvo::OM::TagToPointer<Orvo::ARC>(arc)->ask_matrix_tag(), arcMatrix);
    }
    // The matrix is an existing entity of the part, so the error concerns its type and not a bad
    // tag. It is raised whatever the checking level.
    const std::string text = RaisedText(Orvo::Error::kInternalErrorCode, [&] { CURVE_reverse(arcMatrix); });
    EXPECT_NE(text.find("Type 55 not handled here"), std::string::npos) << text;
}

// The point at fraction u of a curve's parameter range.
std::vector<double> PointAtFraction(tag_t curve, double u) {
    // The evaluator is made anew for each point, so the same function serves before and after a
    // reversal. The guard object holds it for the length of the call.
    testsupport::Evaluator c(evcrvu(curve));
    double range[2], p[3];
    evcrvp(c.get(), range);
    EXPECT_EQ(evcrve(c.get(), 0, range[0] + u * (range[1] - range[0]), p), 0);
    return {p[0], p[1], p[2]};
}

// Samples each curve at four fractions, reverses it and expects the same points at one minus the
// fraction, then reverses again and expects them at the original fractions. After that the conic's
// stored end points are checked separately, because sampling the curve does not read them.
TEST_F(CurveServices, ReversingConicsAndBCurvesRunsThemOverTheSamePointsTheOtherWay) {
    // A tilted matrix, rotated conics with an off-centre position and a cubic
    // B-curve whose speed varies: a sign slip in any record item moves a point.
    const double x[3] = {0.6, 0.8, 0}, y[3] = {0, 0, 1};
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    auto conic = [&](int subtype, double l0, double l1, double k1, double k2, double rotation) {
        // The rotation is passed as sine and cosine in the last two items, so a reversal has to
        // keep the pair consistent. The parabola passes 0.0 for k2, while the ellipse and the
        // hyperbola use both shape values.
        const double v[13] = {l0, l1, 0.5, 0, 0, 0, 0, 1.0, -2.0, k1, k2, std::sin(rotation), std::cos(rotation)};
        tag_t made = NULL_TAG;
        es0600(&subtype, v, &matrix, &made);
        return made;
    };
    LIBFIGUR_init_zwufun();  // B-curve entities belong to the spline family
    auto bcurve = [&] {
        // Five poles of order 4, which is a cubic. That fixes the array sizes: 5 + 4 = 9 knots,
        // and five poles of four numbers each, 20 in all, the fourth being a weight of 1. Changing
        // the header means changing both arrays.
        const int header[3] = {5, 4, 0};
        // The arrays are allocated with evallo and handed to the record instead of passing the
        // local constants k and p, which live on the stack.
        auto* knots = static_cast<double*>(evallo(9 * sizeof(double), "ev"));
        auto* poles = static_cast<double*>(evallo(20 * sizeof(double), "ev"));
        const double k[9] = {0, 0, 0, 0, 0.2, 1, 1, 1, 1};
        const double p[20] = {0, 0, 0, 1, 1, 2, 0, 1, 3, -1, 1, 1, 4, 0, 2, 1, 7, 1, 0, 1};
        std::copy(k, k + 9, knots);
        std::copy(p, p + 20, poles);
        BCURVE_DATA* record = ev091p(header, knots, poles);
        tag_t made = NULL_TAG;
        EXPECT_EQ(k0990c(record, &made), 0);
        ev0952(record);
        return made;
    };
    struct {
        const char* name;
        tag_t curve;
    } const cases[] = {
        {"ellipse", conic(2, 0.3, 2.5, 3.0, 1.5, 0.4)},
        {"parabola", conic(3, -1.0, 2.0, 0.7, 0.0, -0.3)},
        {"hyperbola", conic(4, -1.5, 0.5, 2.0, 1.5, 0.9)},
        {"B-curve", bcurve()},
    };
    // Taken unevenly, so that 0.3 and 0.77 do not mirror each other: they map to 0.7 and 0.23.
    // With 0.3 and 0.7, a curve mapped the wrong way could still be compared with a neighbouring
    // sample. The loops below run to 4, the number of entries here.
    const double fractions[] = {0.0, 0.3, 0.77, 1.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.curve, NULL_TAG);
        std::vector<std::vector<double>> before;
        for (double u : fractions) before.push_back(PointAtFraction(c.curve, u));
        CURVE_reverse(c.curve);
        for (int i = 0; i < 4; ++i) {
            const std::vector<double> p = PointAtFraction(c.curve, 1 - fractions[i]);
            testsupport::ExpectNear3(p.data(), before[i][0], before[i][1], before[i][2], 1e-12);
        }
        // The second reversal must undo the first to within 1e-12, which catches an item changed
        // by the first but not restored by the second.
        CURVE_reverse(c.curve);
        for (int i = 0; i < 4; ++i) {
            const std::vector<double> p = PointAtFraction(c.curve, fractions[i]);
            testsupport::ExpectNear3(p.data(), before[i][0], before[i][1], before[i][2], 1e-12);
        }
    }
    // The conic record's start and end points (items 4, 5 and 6, 7) exchange, with
    // their y negated.
    const int ellipseSubtype = 2;
    // Items 4 to 7 hold two different points that are not mirror images in y, unlike the zeros the
    // lambda passes, so that an exchange can be seen.
    const double items[13] = {0.3, 2.5, 0.5, 0.25, -0.5, 0.75, 1.25, 1.0, -2.0, 3.0, 1.5, std::sin(0.4), std::cos(0.4)};
    tag_t turned = NULL_TAG;
    es0600(&ellipseSubtype, items, &matrix, &turned);
    double before[13], after[13];
    es0610(&turned, before);
    CURVE_reverse(turned);
    es0610(&turned, after);
    EXPECT_NEAR(after[3], before[5], 1e-12);
    EXPECT_NEAR(after[4], -before[6], 1e-12);
    EXPECT_NEAR(after[5], before[3], 1e-12);
    EXPECT_NEAR(after[6], -before[4], 1e-12);
    // Guards the four checks above. If the two x values were equal and the two y values opposite,
    // a record left untouched would pass them. It reads the stored record, not the items passed
    // in, since the stored values are what the checks compare.
    EXPECT_GT(std::fabs(before[3] - before[5]) + std::fabs(before[4] + before[6]), 1e-3) << "distinct ends";
    UPDATE_clear_log();
}

// The caller builds the arc-length table once and asks for several percentages through it. The
// answers must match those of the call by tag with its table option on.
TEST_F(CurveServices, PercentageThroughATableTheCallerFilled) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t arc = OM_ask_object_tag(
        Orvo::ARCFactory::object(part, 0.5, 2.0, 3.0, {0, 0, 0}, testsupport::NewMatrix(part, x, y), false, true));
    testsupport::Evaluator evaluator(evcrvu(arc));
    double range[2];
    evcrvp(evaluator.get(), range);
    // The length is computed on the same evaluator and range that the table uses. The caller
    // passes it in with each call, and a percentage is turned into a length by it.
    const double length = ev_crv_length(evaluator.get(), range, 0.0);
    ArclRepar repar{};
    // The evaluator has to be set before the fill, which reads it. The table refers to it, so the
    // evaluator must outlive the calls that use the table; here it lives to the end of the test.
    repar.curve = evaluator.get();
    ASSERT_EQ(ev_fill_arclrepar(&repar), 0);
    for (double p : {0.0, 1e-11, 25.0, 61.8, 100.0}) {
        for (bool normalise : {false, true}) {
            EXPECT_NEAR(CURVE_ask_para_from_perc_value_arclrepar(&repar, length, p, normalise),
                        CURVE_ask_para_from_perc_value(arc, p, normalise, true), 1e-12)
                << p;
        }
    }
    // The ends come from the range exactly, whatever length the caller passes.
    EXPECT_EQ(CURVE_ask_para_from_perc_value_arclrepar(&repar, -1.0, 100.0, false), 2.0);
    EXPECT_EQ(CURVE_ask_para_from_perc_value_arclrepar(&repar, -1.0, 0.0, true), 0.0);
    for (double beyond : {-5.0, 120.0})
        RaisedText(680011, [&] { CURVE_ask_para_from_perc_value_arclrepar(&repar, length, beyond, false); });
    // A length that is not a number must raise the error instead of giving back a parameter, even
    // though 50 percent itself is in range.
    RaisedText(680011, [&] { CURVE_ask_para_from_perc_value_arclrepar(&repar, testsupport::kNaN, 50.0, false); });
    // The fill allocated these two arrays, and the table struct has no cleanup of its own in this
    // test, so they are released by hand. The evaluator is released by its guard.
    SM_free(repar.params);
    SM_free(repar.lengths);
}

// Fixes what counts as degenerate: the size of an arc's radius. The limit lies between 5e-11 and
// 2e-10. A short or empty sweep, a line of zero length and an entity that is no curve do not
// count.
TEST_F(CurveServices, DegenerateArcsAreThoseOfNoRadius) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // Each call makes an arc with a matrix of its own. A sweep of 0.0 gives an arc without an
    // evaluator, so those cases show that the answer does not depend on having one.
    auto arc = [&](double radius, double sweep = 1.0) {
        return OM_ask_object_tag(Orvo::ARCFactory::object(part, 0.0, sweep, radius, {1, 2, 3},
                                                          testsupport::NewMatrix(part, x, y), false, true));
    };
    struct {
        tag_t curve;
        bool degenerate;
    } const cases[] = {
        {arc(0.0), true},  // no evaluator: the record answers
        {arc(5e-11), true},
        {arc(2e-10), false},
        {arc(1.0), false},
        // The radius counts by its magnitude, also when the arc has no evaluator.
        {arc(-1.0, 0.0), false},
        {arc(-5e-11, 0.0), true},
        {NewLine({0, 0, 0}, {0, 0, 0}), false},  // only arcs count
        {NewLine({0, 0, 0}, {1, 0, 0}), false},
        {testsupport::NewMatrix(part, x, y), false},  // no curve, no evaluator
    };
    for (const auto& c : cases) EXPECT_EQ(CURVE_is_degenerate(c.curve), c.degenerate) << c.curve;
    // An occurrence answers for its prototype.
    const tag_t assembly = testsupport::NewPart("degenerate_assembly");
    // Both answers are asked through an occurrence, since a fixed false for occurrences would pass
    // with the radius of 1.0 alone.
    for (const auto& [radius, degenerate] : {std::pair{0.0, true}, std::pair{1.0, false}}) {
        const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, arc(radius), 3.0);
        ASSERT_NE(occurrence, NULL_TAG);
        EXPECT_EQ(CURVE_is_degenerate(occurrence), degenerate) << radius;
    }
}

// A curve used by drawing-edge groups and nothing else is not logged; one further user of another
// class is enough to have it logged, and so is having no user. The second half shows the effect in
// a real update.
TEST_F(CurveServices, ChangesOfCurvesInDrawingEdgeGroupsAloneAreNotLogged) {
    const tag_t free = NewLine({0, 0, 0}, {1, 0, 0});
    const tag_t drawn = NewLine({0, 1, 0}, {1, 1, 0});
    const tag_t dropped = NewLine({0, 2, 0}, {1, 2, 0});
    const tag_t onlyDropped = NewLine({0, 3, 0}, {1, 3, 0});
    DrawingEdgeGroup::Create(part, drawn);
    // The curve called dropped is in both kinds of group. It is the case that separates 'some
    // drawing-edge group refers to it' from 'no one else does'.
    DrawingEdgeGroup::Create(part, dropped);
    DroppedCurveGroup::Create(part, dropped);
    DroppedCurveGroup::Create(part, onlyDropped);
    EXPECT_TRUE(CURVE_ask_should_be_logged(free, NULL_TAG));
    // The second argument is another line here and NULL_TAG in the other calls; the answer for a
    // curve held by a drawing-edge group alone is false with it given.
    EXPECT_FALSE(CURVE_ask_should_be_logged(drawn, free));
    EXPECT_TRUE(CURVE_ask_should_be_logged(dropped, NULL_TAG));
    EXPECT_TRUE(CURVE_ask_should_be_logged(onlyDropped, NULL_TAG));

    // The update asks the curve: a line between two points follows a moved point
    // unless drawing-edge groups alone follow the line.
    tag_t a = NULL_TAG, b = NULL_TAG;
    const double at[2][3] = {{0, 0, 0}, {1, 0, 0}};
    ES_create_point_in_part(part, at[0], &a);
    ES_create_point_in_part(part, at[1], &b);
    tag_t lines[3];
    // Three lines built on the same two points, so one move of b reaches all of them and the
    // groups attached below are the sole difference.
    for (tag_t& line : lines) line = LINE_create_two_points(part, SO_update_within_modeling, a, b);
    DrawingEdgeGroup::Create(part, lines[1]);
    DrawingEdgeGroup::Create(part, lines[2]);
    DroppedCurveGroup::Create(part, lines[2]);
    POINT_set_coordinates(b, {3, 0, 0});
    // The point's change has to be logged before the update runs; the lines follow as dependents
    // of the logged point.
    UPDATE_log_entity_changed(b);
    UPDATE_do_update();
    const double expected[3] = {3, 1, 3};
    for (int i = 0; i < 3; ++i) {
        double ends[6];
        // The six numbers are the two end points in turn, so index 3 is the X of the second end,
        // the coordinate that was moved.
        ES_ask_coordinates_of_line(lines[i], ends);
        EXPECT_EQ(ends[3], expected[i]) << i;
    }
}

// Checks the replacement over the kinds of reference CurveHolder can hold. Next to the references
// to be moved stand some to an unrelated line, which must survive, so a replacement that overwrote
// whole attributes would fail.
TEST_F(CurveServices, ReplacingACurveMovesEveryReferenceToTheNewOne) {
    const tag_t oldCurve = NewLine({0, 0, 0}, {1, 0, 0});
    const tag_t newCurve = NewLine({0, 1, 0}, {1, 1, 0});
    const tag_t other = NewLine({0, 2, 0}, {1, 2, 0});
    const tag_t holders[] = {DrawingEdgeGroup::Create(part, oldCurve), DroppedCurveGroup::Create(part, oldCurve),
                             DrawingEdgeGroup::Create(part, other)};
    CURVE_replace_curve_with_curve(oldCurve, newCurve);
    const tag_t want[] = {newCurve, newCurve, other};
    for (int i = 0; i < 3; ++i) {
        Orvo::OM::Object* holder = TAG_ask_pointer_of_tag(holders[i]);
        const Orvo::OM::AttributeId& att = i == 1 ? DroppedCurveGroup::curveAttId : DrawingEdgeGroup::curveAttId;
        EXPECT_EQ(OM_ask_tag(holder, att), want[i]) << i;
    }
    // Counts from the referenced side: the old curve must be left without a user and the new one
    // must have exactly the two that were moved. The third group still refers to other.
    EXPECT_EQ(OM_count_referencing_top_objects(TAG_ask_pointer_of_tag(oldCurve), Orvo::OM::ObjectClassId), 0);
    EXPECT_EQ(OM_count_referencing_top_objects(TAG_ask_pointer_of_tag(newCurve), Orvo::OM::ObjectClassId), 2);

    // Elements of a tag array, a pointer to the old curve object and the tags of
    // an owned part are replaced; everything else is kept.
    Orvo::OM::Object* holder = CurveHolder::Create(part);
    Orvo::OM::Object* holderPart = OM_ask_subobject(holder, CurveHolder::partAttId);
    // Element 0 of both arrays refers to the unrelated line and element 1 to the curve being
    // replaced, which checks that elements are judged one by one and that the search goes past the
    // first.
    OM_set_tag_elem(holder, CurveHolder::curvesAttId, 0, other);
    OM_set_tag_elem(holder, CurveHolder::curvesAttId, 1, newCurve);
    OM_set_tag(holderPart, CurveHolderPart::curveAttId, newCurve);
    OM_set_pointer(holder, CurveHolder::pointerAttId, TAG_ask_pointer_of_tag(newCurve));
    OM_set_pointer_elem(holder, CurveHolder::pointersAttId, 0, TAG_ask_pointer_of_tag(other));
    OM_set_pointer_elem(holder, CurveHolder::pointersAttId, 1, TAG_ask_pointer_of_tag(newCurve));
    const tag_t third = NewLine({0, 3, 0}, {1, 3, 0});
    CURVE_replace_curve_with_curve(newCurve, third);
    EXPECT_EQ(OM_ask_pointer_elem(holder, CurveHolder::pointersAttId, 0), TAG_ask_pointer_of_tag(other));
    EXPECT_EQ(OM_ask_pointer_elem(holder, CurveHolder::pointersAttId, 1), TAG_ask_pointer_of_tag(third));
    EXPECT_EQ(OM_ask_tag_elem(holder, CurveHolder::curvesAttId, 0), other);
    EXPECT_EQ(OM_ask_tag_elem(holder, CurveHolder::curvesAttId, 1), third);
    EXPECT_EQ(OM_ask_tag(holderPart, CurveHolderPart::curveAttId), third);
    EXPECT_EQ(OM_ask_pointer(holder, CurveHolder::pointerAttId), TAG_ask_pointer_of_tag(third));
    // The owned part itself must stay the same object: its tag is changed in place, not by
    // building a new part.
    EXPECT_EQ(OM_ask_subobject(holder, CurveHolder::partAttId), holderPart);

    // A part in a list of owned parts is walked into as well, at both checking levels.
    for (int level : {0, 1}) {
        // Sets the checking level for one pass of the loop and is kept as a named object so that
        // it lasts to the end of the pass.
        const testsupport::CheckingLevel checking(level);
        Orvo::OM::Object* listed = OM_create_object(CurveHolderPart::classId);
        OM_set_array_length(holder, CurveHolder::partsAttId, 1);
        // The list must have its length before an element can be set. The part becomes reachable
        // from the holder here, which is how the replacement gets to it.
        OM_set_pointer_elem(holder, CurveHolder::partsAttId, 0, listed);
        const tag_t from = NewLine({0, 4, 0}, {1, 4, 0}), to = NewLine({0, 5, 0}, {1, 5, 0});
        OM_set_tag(listed, CurveHolderPart::curveAttId, from);
        CURVE_replace_curve_with_curve(from, to);
        EXPECT_EQ(OM_ask_tag(listed, CurveHolderPart::curveAttId), to) << level;
        // Empties the list so that the next pass starts from the same state and finds just its own
        // part.
        OM_set_array_length(holder, CurveHolder::partsAttId, 0);
    }
}

// With its debug flag on, at a checking level above 0 only, the replacement tells
// each step of its walk.
TEST_F(CurveServices, ReplacingACurveTracesItsWalkWhenAsked) {
    // The two curves are swapped back and forth, so the direction of each call matters: after a
    // call made with tracing off or at level 0 the holder refers to newCurve, and the final traced
    // call moves it back to oldCurve. A call in the wrong direction would find no match to report.
    const tag_t oldCurve = NewLine({0, 0, 0}, {1, 0, 0});
    const tag_t newCurve = NewLine({0, 1, 0}, {1, 1, 0});
    Orvo::OM::Object* holder = CurveHolder::Create(part);
    OM_set_tag_elem(holder, CurveHolder::curvesAttId, 0, oldCurve);
    OM_set_pointer(holder, CurveHolder::pointerAttId, TAG_ask_pointer_of_tag(oldCurve));
    const tag_t holderTag = OM_ask_object_tag(holder);
    OM_set_array_length(holder, CurveHolder::partsAttId, 1);
    OM_set_pointer_elem(holder, CurveHolder::partsAttId, 0, OM_create_object(CurveHolderPart::classId));
    // The flag is process-wide, so its value is kept and put back after the traced call, before
    // the checks that follow.
    const int wasOn = RDEBUG_ask_flag("CURVE - Replace Curve");
    RDEBUG_set_flag("CURVE - Replace Curve", 0);
    const std::string off = testsupport::LogAt(1, [&] { CURVE_replace_curve_with_curve(oldCurve, newCurve); });
    EXPECT_EQ(off.find("CURVE__replace"), std::string::npos) << off;
    // Undoes the first replacement, so that the next one again has references to find and its
    // silence is due to the level and not to a lack of matches.
    CURVE_replace_curve_with_curve(newCurve, oldCurve);
    RDEBUG_set_flag("CURVE - Replace Curve", 1);
    const std::string quiet = testsupport::LogAt(0, [&] { CURVE_replace_curve_with_curve(oldCurve, newCurve); });
    EXPECT_EQ(quiet.find("CURVE__replace"), std::string::npos) << quiet;
    const std::string told = testsupport::LogAt(1, [&] { CURVE_replace_curve_with_curve(newCurve, oldCurve); });
    RDEBUG_set_flag("CURVE - Replace Curve", wasOn);
    EXPECT_EQ(OM_ask_tag_elem(holder, CurveHolder::curvesAttId, 0), oldCurve);
    // Two matches, the tag (named by the holder's tag) and the pointer.
    const std::string match = "  CURVE__replace_pointers: Found match on object ";
    std::size_t matches = 0;
    // Counts occurrences by searching again from one past the last hit until none is left.
    for (std::size_t at = told.find(match); at != std::string::npos; at = told.find(match, at + 1)) ++matches;
    EXPECT_EQ(matches, 2u) << told;
    EXPECT_NE(told.find(match + std::to_string(holderTag) + "!  Associativity Replaced...\n"), std::string::npos)
        << told;
    // The owned part and the one in the list are walked into.
    const std::string traversing = "  CURVE__replace_pointers: Traversing subobject reference ";
    std::size_t walked = 0;
    for (std::size_t at = told.find(traversing); at != std::string::npos; at = told.find(traversing, at + 1))
        ++walked;
    // Two subobjects: the part that CurveHolder::Create made and the one put in the list. Neither
    // refers to a curve, so they add no matches but do bring about the 'not found' messages
    // checked below.
    EXPECT_EQ(walked, 2u) << told;
    for (const char* step : {"  CURVE__replace_pointers: Matching reference not found on object ",
                             "  CURVE__replace_tag: Matching reference not found on object "}) {
        EXPECT_NE(told.find(step), std::string::npos) << step << "\n" << told;
    }
}

// The placeholder of a new curve under both names: a condemned line from the
// origin along X, with a definition of the class asked for, none for -1.
TEST_F(CurveServices, NewCurvesArePlaceholderLinesWithTheirDefinition) {
    // Both functions have the same signature, so one loop checks that they behave alike.
    for (const auto create : {&CURVE__create, &CURVE_create}) {
        const tag_t bare = create(part, -1);
        EXPECT_EQ(RM_ask_entity_type(bare), 3);
        EXPECT_TRUE(RM_ask_condemned_state(bare));
        EXPECT_FALSE(SO_is_so(bare));
        Point3 start, end;
        Orvo::OM::TagToPointer<Orvo::WireFrame::Line>(bare)->ask_end_points(start, end);
        testsupport::ExpectNear3(start.data(), 0, 0, 0, 0.0);
        testsupport::ExpectNear3(end.data(), 1, 0, 0, 0.0);
        // With a class id given, the line is a smart object and SO_ask_parms returns a definition
        // of exactly that class.
        const tag_t defined = create(part, Orvo::WireFrame::LineTwoPointsParmsClassId);
        ASSERT_TRUE(SO_is_so(defined));
        EXPECT_EQ(SO_ask_parms(defined)->GetClassId(), Orvo::WireFrame::LineTwoPointsParmsClassId);
    }
    EXPECT_STREQ(Orvo::ToTemporaryNameUString("p12").utf8_str(), "p12");
    // A null name must give an empty string rather than fail.
    EXPECT_TRUE(Orvo::ToTemporaryNameUString(nullptr).empty());
}

// The parents of a section's curves: a curve a feature made sets the first
// answer, a plain curve does not; the second answer needs feature sets of part
// modules, which this host has none of.
TEST_F(CurveServices, SectionCurvesMadeByAFeature) {
    const tag_t plain = NewLine({0, 0, 0}, {1, 0, 0});
    const tag_t made = NewLine({1, 0, 0}, {1, 1, 0});
    // Makes a section over one curve and returns its tag. The owner is the curve itself unless
    // another is named, as for the occurrence and the edge reference below, where a line serves
    // instead.
    auto sectionOf = [&](tag_t curve, tag_t owner = NULL_TAG) {
        if (owner == NULL_TAG) owner = curve;
        SC_section_data_s data{};
        SC_init_section_data(SC_RULE_CURVES, curve, false, 1e-3, 1e-3, 0.5, &data);
        const double start[3] = {0, 0, 0}, direction[3] = {1, 0, 0};
        tag_t section = NULL_TAG;
        EXPECT_EQ(SC_create_section(owner, 1, &data, curve, start, direction, false, &section), 0);
        return section;
    };
    const tag_t record = FREC_create(part, 1);
    // The curve counts as made by a feature once it stands among the outputs of a feature record.
    // The array needs its length before the element can be set.
    OM_set_array_length(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tag_elem(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 0, made);
    // Started at true, so the expected false can come only from the call writing both answers.
    // Before the occurrence check byFeature is set to false for the same reason.
    bool byFeature = true, byFeatureSet = true;
    IsParentCurveOfSectionAssociatedWithNonPMFrecORPMFrec(sectionOf(plain), &byFeature, &byFeatureSet);
    EXPECT_FALSE(byFeature);
    EXPECT_FALSE(byFeatureSet);
    IsParentCurveOfSectionAssociatedWithNonPMFrecORPMFrec(sectionOf(made), &byFeature, &byFeatureSet);
    EXPECT_TRUE(byFeature);
    EXPECT_FALSE(byFeatureSet);
    // An occurrence of that curve in an assembly stands for its prototype.
    const tag_t assembly = testsupport::NewPart("section_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, made, 3.0);
    ASSERT_NE(occurrence, NULL_TAG);
    byFeature = false;
    const double ends[6] = {0, 5, 0, 1, 5, 0};
    tag_t owner = NULL_TAG;
    ES_create_line_in_part(assembly, ends, &owner);
    IsParentCurveOfSectionAssociatedWithNonPMFrecORPMFrec(sectionOf(occurrence, owner), &byFeature, &byFeatureSet);
    EXPECT_TRUE(byFeature);
    // An edge reference counts for nothing, even one a feature made.
    const tag_t reference = EREF_create(made, NULL_TAG, NULL_TAG);
    ASSERT_NE(reference, NULL_TAG);
    const tag_t referenceRecord = FREC_create(part, 1);
    OM_set_array_length(TAG_ask_pointer_of_tag(referenceRecord), Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tag_elem(TAG_ask_pointer_of_tag(referenceRecord), Orvo::FEATURE_RECORD::outputsAttId, 0, reference);
    // Confirms the setup: the reference really is known as an output of the record. Without this
    // the false answers below would prove nothing about edge references.
    ASSERT_EQ(frec_by_eid(reference), referenceRecord);
    byFeature = byFeatureSet = true;
    IsParentCurveOfSectionAssociatedWithNonPMFrecORPMFrec(sectionOf(reference, plain), &byFeature, &byFeatureSet);
    EXPECT_FALSE(byFeature || byFeatureSet);
    // No section: both false.
    byFeature = byFeatureSet = true;
    // Passes a line's tag where a section is expected, then a null tag. In both cases the answers
    // must be written as false rather than left as they were or an error raised.
    IsParentCurveOfSectionAssociatedWithNonPMFrecORPMFrec(plain, &byFeature, &byFeatureSet);
    EXPECT_FALSE(byFeature || byFeatureSet);
    IsParentCurveOfSectionAssociatedWithNonPMFrecORPMFrec(NULL_TAG, &byFeature, &byFeatureSet);
    EXPECT_FALSE(byFeature || byFeatureSet);
}
