// Fixed points of closed edges: wrapping of parameters, the record of a closed
// kernel edge, its shift after the kernel moved the edge's start, the part-wide
// conversion and re-basing, and edges that never get a record.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/part_names.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "points/fixpnt.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/shape_body.h"
#include "testsupport/om_classes.h"
#include "timeline/frec.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A cylinder about Z turned by `angle`: its circular edges start at that angle.
int Cylinder(double angle) { return testsupport::TurnedCylinder(0.02, 0.05, angle); }

// A feature family of the test: a record that may answer a direction or a point
// of its own (an empty one answers nothing).
int TestFeatureClassId = 0;
class TestFeature : public Orvo::FEATURE_RECORD {
public:
    static int& ThisClassId;
    static inline Orvo::OM::AttributeId dataAttId;
    double m_data[4];  // x, y, z and what they are: 0 nothing, 1 a direction, 2 a point

    int ask_direction(double direction[3]) override { return Give(1, direction); }
    int ask_point(double point[3]) override { return Give(2, point); }

    // A record of the part that made the edge, answering `data`.
    static tag_t Make(tag_t part, tag_t edge, const double data[4]) {
        static const char* const schemaNames[] = {"FixedPointFeatures"};
        static Orvo::OM::ClassAttributeStruct atts[] = {testsupport::Att(&TestFeatureClassId, &dataAttId, "data", 101,
                                                                         OM_FIELD_OFFSET(TestFeature, m_data),
                                                                         Orvo::OM::kTypeDouble, 4, 0)};
        static Orvo::OM::ClassRegistrant registrant("Test::FixedPointFeature", 0, nullptr, &TestFeatureClassId, 100, 0,
                                                    1, atts, "Orvo::FEATURE_RECORD", "Test::FixedPointFeatures", 1,
                                                    schemaNames, 1, Orvo::Docu::ClassAccess::Create<TestFeature>,
                                                    Orvo::Docu::ClassAccess::Size<TestFeature>, nullptr, nullptr);
        auto* f = static_cast<TestFeature*>(OM_create_object(TestFeatureClassId));
        OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), f);
        OM_set_array_length(f, Orvo::FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(f, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &edge);
        OM_set_reals(f, dataAttId, 0, 4, data);
        return OM_ask_object_tag(f);
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    TestFeature(int c, void* d) : Orvo::FEATURE_RECORD(c, d) {}

private:
    int Give(double kind, double out[3]) const {
        if (m_data[3] != kind) return TIMELINE_ERR_no_feature_data;
        for (int k = 0; k < 3; ++k) out[k] = m_data[k];
        return 0;
    }
};
int& TestFeature::ThisClassId = TestFeatureClassId;

class FixedPoints : public ::testing::Test {
protected:
    int Record(tag_t edge) { return rm503(edge, RM__record_type_codes[FIXPNT_RECORD_ENTRY]); }
    void Shift(tag_t edge, double rs[2]) { rm403(edge, RM__record_type_codes[FIXPNT_RECORD_ENTRY], 1, 2, rs); }
    // Replaces the kernel body under the host edge by a cylinder turned by `angle`,
    // as a rebuild of the feature would.
    void Rebuild(tag_t edge, double angle) {
        int body = Cylinder(angle);
        PX_set_ptag_of_zw_eid(edge, testsupport::TopCircleOf(body));
        bodies.push_back(body);
    }
    // The host edge of the top circle of a new cylinder turned by `angle`, with
    // the kernel edge under it.
    tag_t TopCircle(double angle, int* kernelEdge = nullptr) {
        const int body = Cylinder(angle);
        bodies.push_back(body);
        PX_create_body_entities(part.Tag(), body);
        const int circle = testsupport::TopCircleOf(body);
        if (kernelEdge) *kernelEdge = circle;
        return pxlook(circle);
    }
    void TearDown() override {
        for (int b : bodies) TK_ENTITY_delete(1, &b);
    }
    testsupport::ScratchPart part{"fixpnt.prt"};
    std::vector<int> bodies;
};

}  // namespace

TEST(FixedPointWrap, BringsParametersIntoThePeriod) {
    struct Case {
        double t, period, expected;
    };
    const Case cases[] = {
        {-1e-11, 1, 0},             // within 1e-10 of zero
        {-1e-10, 1, 0},             // not below -1e-10: snapped, not wrapped
        {1 - 1e-11, 1, 0},          // within 1e-10 of the end: wraps, then snaps
        {1 - 2e-10, 1, 1 - 2e-10},  // far enough from the end: kept
        {2.25, 1, 0.25},
        {-0.75, 1, 0.25},
        {7.5, 2 * kPi, 7.5 - 2 * kPi},
        {1e15 + 0.5, 1, 0.5},  // huge values take one reduction, not 1e15 steps
        {-3e12 - 0.25, 1, 0.75},
    };
    for (const Case& c : cases) EXPECT_NEAR(FIXPNT__wrap_parameter(c.t, c.period), c.expected, 1e-12) << c.t;
}

TEST_F(FixedPoints, ClosedEdgeGetsARecordAndFollowsAMovedStart) {
    tag_t edge = TopCircle(0.0);
    ASSERT_TRUE(ES_solid_is_a_edge(edge));

    double fixed = 0, interval[2];
    ASSERT_TRUE(FIXPNT__ask_fixed_parameter(edge, &fixed, interval));
    EXPECT_NEAR(interval[1] - interval[0], 2 * kPi, 1e-12);

    // No record yet: the shifts pass parameters through; no_create makes none.
    EXPECT_DOUBLE_EQ(FIXPNT_shift_to_start_point(edge, 1, 2.25), 2.25);
    FIXPNT_update_no_create(edge);
    EXPECT_EQ(Record(edge), 0);
    FIXPNT_update_parameter_shift(edge);
    ASSERT_EQ(Record(edge), 2);
    double rs[2];
    Shift(edge, rs);
    EXPECT_NEAR(rs[0], (fixed - interval[0]) / (interval[1] - interval[0]), 1e-12);
    EXPECT_EQ(rs[1], 0.0);
    EXPECT_DOUBLE_EQ(FIXPNT_shift_to_start_point(edge, 1, 2.25), 0.25);
    EXPECT_DOUBLE_EQ(FIXPNT_shift_to_fixed_point(edge, 1, 2.25), 0.25);

    // The kernel turned the edge's start a quarter turn forward: the fixed point now
    // lies a quarter period earlier, so the shift is three quarters.
    Rebuild(edge, kPi / 2);
    FIXPNT_update_no_create(edge);
    Shift(edge, rs);
    EXPECT_NEAR(rs[1], 0.75, 1e-9);
    EXPECT_NEAR(FIXPNT_shift_to_start_point(edge, 1, 0.1), 0.85, 1e-9);
    EXPECT_NEAR(FIXPNT_shift_to_fixed_point(edge, 1, 0.85), 0.1, 1e-9);
    EXPECT_NEAR(FIXPNT_shift_to_start_point(edge, 2 * kPi, kPi / 5), kPi / 5 + 1.5 * kPi, 1e-9);

    // Re-basing keeps the shift and moves the reference by the change.
    double before[2];
    Shift(edge, before);
    FIXPNT_adjust_part();                              // the shift still matches: untouched
    EXPECT_FALSE(PART_ask_transient_mod(part.Tag()));  // marked for the duration only
    Shift(edge, rs);
    EXPECT_EQ(rs[0], before[0]);
    Rebuild(edge, kPi);  // moved again, not yet updated
    FIXPNT_adjust_part();
    Shift(edge, rs);
    EXPECT_NEAR(rs[1], 0.75, 1e-9);
    EXPECT_NEAR(rs[0], std::fmod(before[0] - 0.75 + 0.5 + 1.0, 1.0), 1e-9);

    // An edge that has lost its kernel edge keeps its last shift (kept as designed:
    // the fixed point may be found again), and the shift goes on being applied.
    PX_forget_zw_eid(edge);
    FIXPNT_update_no_create(edge);
    Shift(edge, rs);
    EXPECT_NEAR(rs[1], 0.75, 1e-9);
    EXPECT_NEAR(FIXPNT_shift_to_start_point(edge, 1, 0.1), 0.85, 1e-9);
}

// The direction of the fixed point comes from the features that made the edge
// first: the first record that gives a direction, else the points of two
// records (first minus second); the faces' axis only without either. The fixed
// point is then the edge's extreme point along that direction.
TEST_F(FixedPoints, DirectionFromTheFeaturesThatMadeTheEdge) {
    int kernelEdge = 0;
    const tag_t edge = TopCircle(kPi / 3, &kernelEdge);
    double d[3];
    ASSERT_TRUE(FIXPNT__find_direction(edge, kernelEdge, d));
    EXPECT_NEAR(std::fabs(d[2]), 1.0, 1e-12);  // the faces' axis

    const double nothing[4] = {0, 0, 0, 0}, alongX[4] = {2, 0, 0, 1};
    const tag_t first = TestFeature::Make(part.Tag(), edge, nothing);
    const tag_t second = TestFeature::Make(part.Tag(), edge, alongX);
    ASSERT_TRUE(FIXPNT__find_direction(edge, kernelEdge, d));
    testsupport::ExpectNear3(d, 1, 0, 0, 1e-15);
    // The features of a part that is not fully loaded are not asked.
    PART_set_partially_loaded(part.Tag(), true);
    ASSERT_TRUE(FIXPNT__find_direction(edge, kernelEdge, d));
    EXPECT_NEAR(std::fabs(d[2]), 1.0, 1e-12);
    PART_set_partially_loaded(part.Tag(), false);
    // The extreme point along +X of a circle about Z lies at angle 0, a sixth of
    // a turn before the edge's start.
    double fixed = 0, interval[2];
    ASSERT_TRUE(FIXPNT__ask_fixed_parameter(edge, &fixed, interval));
    EXPECT_NEAR((fixed - interval[0]) / (interval[1] - interval[0]), 5.0 / 6.0, 1e-9);
    // An occurrence of the edge answers its prototype's fixed point, features included.
    const tag_t assembly = testsupport::NewPart("fixpnt_features_assembly");
    double atOccurrence = 0;
    ASSERT_TRUE(FIXPNT__ask_fixed_parameter(testsupport::OccurrenceIn(assembly, part.Tag(), edge, 5.0), &atOccurrence,
                                            interval));
    EXPECT_EQ(atOccurrence, fixed);
    CONTEXT_set_work_part(part.Tag());

    const double pointA[4] = {0, 3, 0, 2}, pointB[4] = {0, 1, 0, 2};
    OM_set_reals(TAG_ask_pointer_of_tag(first), TestFeature::dataAttId, 0, 4, pointA);
    OM_set_reals(TAG_ask_pointer_of_tag(second), TestFeature::dataAttId, 0, 4, pointB);
    ASSERT_TRUE(FIXPNT__find_direction(edge, kernelEdge, d));
    testsupport::ExpectNear3(d, 0, 1, 0, 1e-15);
    // Only the first of the two gives a point: back to the faces' axis.
    OM_set_reals(TAG_ask_pointer_of_tag(second), TestFeature::dataAttId, 0, 4, nothing);
    ASSERT_TRUE(FIXPNT__find_direction(edge, kernelEdge, d));
    EXPECT_NEAR(std::fabs(d[2]), 1.0, 1e-12);
}

// Where two spheres meet, their faces give locations and no axis: the direction
// runs between the two centres (here (1, 2, 0) and (4, 6, 12) mm).
TEST_F(FixedPoints, TheEdgeWhereTwoSpheresMeetTakesTheLineOfTheirCentres) {
    const double k = 1e-3;  // kernel metres per mm
    const TopoDS_Shape fused = BRepAlgoAPI_Fuse(BRepPrimAPI_MakeSphere(gp_Pnt(1 * k, 2 * k, 0), 10 * k).Shape(),
                                                BRepPrimAPI_MakeSphere(gp_Pnt(4 * k, 6 * k, 12 * k), 10 * k).Shape())
                                   .Shape();
    const int body = testsupport::BodyOfShape(fused);
    ASSERT_NE(body, 0);
    bodies.push_back(body);
    PX_create_body_entities(part.Tag(), body);
    int met = 0;  // the one edge whose two faces are both spheres
    for (const int edge : testsupport::EdgesOf(body)) {
        int count = 0;
        TK_ENTITY_t* faces = nullptr;
        ASSERT_EQ(TK_EDGE_ask_faces(edge, &count, &faces), TK_ERROR_no_errors);
        const std::vector<int> list = testsupport::TakeKernelArray(faces, count);
        if (list.size() == 2 && list[0] != list[1]) met = edge;  // not a seam
    }
    ASSERT_NE(met, 0);
    double d[3];
    ASSERT_TRUE(FIXPNT__find_direction(pxlook(met), met, d));
    const double sense = d[2] < 0 ? -1.0 : 1.0;
    testsupport::ExpectNear3(d, sense * 3 / 13.0, sense * 4 / 13.0, sense * 12 / 13.0, 1e-9);
}

// A face of a surface that is no plane, cylinder, cone, sphere or torus gives
// nothing: where a sphere meets a B-spline face, the sphere's one location makes
// no direction.
TEST_F(FixedPoints, AFaceOfAnotherSurfaceGivesNothing) {
    const double k = 1e-3;  // kernel metres per mm
    const TopoDS_Shape cylinder =
        BRepBuilderAPI_NurbsConvert(
            BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1 * k, 2 * k, -20 * k), gp_Dir(0, 0, 1)), 5 * k, 40 * k).Shape())
            .Shape();
    const TopoDS_Shape fused =
        BRepAlgoAPI_Fuse(BRepPrimAPI_MakeSphere(gp_Pnt(1 * k, 2 * k, 3 * k), 10 * k).Shape(), cylinder).Shape();
    const int body = testsupport::BodyOfShape(fused);
    ASSERT_NE(body, 0);
    bodies.push_back(body);
    PX_create_body_entities(part.Tag(), body);
    int met = 0;  // an edge of a sphere face and a B-spline face
    for (const int edge : testsupport::EdgesOf(body)) {
        int count = 0;
        TK_ENTITY_t* faces = nullptr;
        ASSERT_EQ(TK_EDGE_ask_faces(edge, &count, &faces), TK_ERROR_no_errors);
        int kinds = 0;
        for (const int face : testsupport::TakeKernelArray(faces, count)) {
            int surface = 0;
            TK_CLASS_t cls = TK_CLASS_null;
            ASSERT_EQ(TK_FACE_ask_surf(face, &surface), TK_ERROR_no_errors);
            ASSERT_EQ(TK_ENTITY_ask_class(surface, &cls), TK_ERROR_no_errors);
            kinds |= cls == TK_CLASS_sphere ? 1 : cls == TK_CLASS_bsurf ? 2 : 4;
        }
        if (kinds == 3) met = edge;
    }
    ASSERT_NE(met, 0);
    double d[3];
    EXPECT_FALSE(FIXPNT__find_direction(pxlook(met), met, d));
}

// A rebuild that turns the edge's start back a quarter turn moves the fixed point
// a quarter period on: the shift is a quarter, with nothing to add, and a point
// made at 0.1 is then found at 0.35. The update that may create records updates
// an existing one.
TEST_F(FixedPoints, FixedPointMovedForwardGivesThatShift) {
    const tag_t edge = TopCircle(0.0);
    FIXPNT_update_parameter_shift(edge);
    ASSERT_EQ(Record(edge), 2);
    Rebuild(edge, -kPi / 2);
    FIXPNT_update_parameter_shift(edge);
    double rs[2];
    Shift(edge, rs);
    EXPECT_NEAR(rs[1], 0.25, 1e-9);
    EXPECT_NEAR(FIXPNT_shift_to_start_point(edge, 1, 0.1), 0.35, 1e-9);
    EXPECT_NEAR(FIXPNT_shift_to_fixed_point(edge, 1, 0.35), 0.1, 1e-9);

    // An occurrence of the edge shifts by its prototype's record.
    const tag_t assembly = testsupport::NewPart("fixpnt_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part.Tag(), edge, 5.0);
    ASSERT_TRUE(OCC_is_occurrence(occurrence));
    EXPECT_TRUE(FIXPNT_may_carry_record(occurrence));
    double shift = 0.0;
    EXPECT_TRUE(FIXPNT_ask_shift(occurrence, &shift));
    EXPECT_NEAR(shift, 0.25, 1e-9);
    EXPECT_NEAR(FIXPNT_shift_to_start_point(occurrence, 1, 0.1), 0.35, 1e-9);
    EXPECT_NEAR(FIXPNT_shift_to_fixed_point(occurrence, 1, 0.35), 0.1, 1e-9);
    // Through the occurrence the prototype's fixed point is found and its record
    // updated, and an edge without record gets one.
    double atPrototype = 0, atOccurrence = 0, interval[2];
    ASSERT_TRUE(FIXPNT__ask_fixed_parameter(edge, &atPrototype, interval));
    ASSERT_TRUE(FIXPNT__ask_fixed_parameter(occurrence, &atOccurrence, interval));
    EXPECT_EQ(atOccurrence, atPrototype);
    Rebuild(edge, -kPi);
    FIXPNT_update_no_create(occurrence);
    Shift(edge, rs);
    EXPECT_NEAR(rs[1], 0.5, 1e-9);
    const tag_t other = TopCircle(0.0);
    FIXPNT_update_parameter_shift(testsupport::OccurrenceIn(assembly, part.Tag(), other, 5.0));
    EXPECT_EQ(Record(other), 2);
    CONTEXT_set_work_part(part.Tag());
}

// A period that is not one is an internal error when checking, with or without
// a record (the way to the fixed point tests it first); the way to the start
// point tests it only for an edge with a record. Not checking, neither raises.
TEST_F(FixedPoints, NoPeriodIsAnInternalErrorWhenChecking) {
    const tag_t edge = TopCircle(0.0);
    FIXPNT_update_parameter_shift(edge);
    ASSERT_EQ(Record(edge), 2);
    {
        testsupport::CheckingLevel notChecking(0);
        EXPECT_EQ(testsupport::CodeOf([&] { FIXPNT_shift_to_start_point(edge, 0.0, 0.5); }), 0);
        EXPECT_EQ(testsupport::CodeOf([&] { FIXPNT_shift_to_fixed_point(edge, 0.0, 0.5); }), 0);
    }
    testsupport::CheckingLevel checking(1);
    for (const auto& shift : {+[](tag_t e) { FIXPNT_shift_to_fixed_point(e, 0.0, 0.5); },
                              +[](tag_t e) { FIXPNT_shift_to_start_point(e, 0.0, 0.5); }}) {
        const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, [&] { shift(edge); });
        EXPECT_NE(text.find("Invalid parameter range"), std::string::npos) << text;
    }
    const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                                     [] { FIXPNT_shift_to_fixed_point(NULL_TAG, 0.0, 0.5); });
    EXPECT_NE(text.find("Invalid parameter range"), std::string::npos) << text;
    EXPECT_EQ(FIXPNT_shift_to_start_point(NULL_TAG, 0.0, 0.5), 0.5);
}

TEST_F(FixedPoints, OpenAndStraightEdgesNeverGetRecords) {
    TK_AXIS2_sf_s frame = testsupport::Frame();
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.02, 0.03, &frame, &block), TK_ERROR_no_errors);
    bodies.push_back(block);
    PX_create_body_entities(part.Tag(), block);
    int cylinder = Cylinder(0.0);
    bodies.push_back(cylinder);
    PX_create_body_entities(part.Tag(), cylinder);

    FIXPNT_convert_part();
    for (int e : testsupport::EdgesOf(block)) {
        tag_t edge = pxlook(e);
        double fixed = 1, interval[2];
        EXPECT_FALSE(FIXPNT__ask_fixed_parameter(edge, &fixed, interval));
        EXPECT_EQ(Record(edge), 0);
    }
    // Both circles of the cylinder were converted.
    for (int e : testsupport::EdgesOf(cylinder)) EXPECT_EQ(Record(pxlook(e)), 2);
    // A record without fixed point and without shift goes away on update.
    tag_t circle = pxlook(testsupport::TopCircleOf(cylinder));
    PX_forget_zw_eid(circle);
    FIXPNT_update_no_create(circle);
    EXPECT_EQ(Record(circle), 0);
}

// Closed curves whose edge does not run once round them, and closed edges without
// a direction, have no fixed point: the answer is the curve's interval start, and
// no record is made. A quarter circle of a cylinder sheet is the first kind; the
// rims of a band of a sphere, whose only face gives a location and no axis, the
// second. An entity that is no edge has no fixed point either.
TEST_F(FixedPoints, EdgesWithoutFixedPointGetNoRecord) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int cylinder = 0, sphere = 0, quarter = 0, band = 0;
    const TK_CYL_sf_s cylinderSf{frame, 0.02};
    // Off the origin, so that its one location is no zero vector.
    const TK_SPHERE_sf_s sphereSf{testsupport::Frame(0.004, 0.002, 0.001, {{0, 0, 1}}, {{1, 0, 0}}), 0.01};
    ASSERT_EQ(TK_CYL_create(&cylinderSf, &cylinder), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SPHERE_create(&sphereSf, &sphere), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(cylinder, TK_UVBOX_s{{0, 0, kPi / 2, 0.03}}, &quarter), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(sphere, TK_UVBOX_s{{0, 0.2, 2 * kPi, 1.2}}, &band), TK_ERROR_no_errors);
    bodies.insert(bodies.end(), {quarter, band});
    PX_create_body_entities(part.Tag(), quarter);
    PX_create_body_entities(part.Tag(), band);
    int arcs = 0, rims = 0;
    for (int body : {quarter, band})
        for (int e : testsupport::EdgesOf(body)) {
            int curve = 0;
            TK_CLASS_t cls = TK_CLASS_null;
            ASSERT_EQ(TK_EDGE_ask_curve(e, &curve), TK_ERROR_no_errors);
            ASSERT_EQ(TK_ENTITY_ask_class(curve, &cls), TK_ERROR_no_errors);
            if (cls != TK_CLASS_circle) continue;
            const tag_t edge = pxlook(e);
            double fixed = -1, interval[2];
            EXPECT_FALSE(FIXPNT__ask_fixed_parameter(edge, &fixed, interval)) << e;
            EXPECT_EQ(fixed, interval[0]) << e;
            FIXPNT_update_parameter_shift(edge);
            EXPECT_EQ(Record(edge), 0) << e;
            ++(body == quarter ? arcs : rims);
        }
    EXPECT_EQ(arcs, 2);
    EXPECT_GE(rims, 2);
    double fixed = 0, interval[2];
    EXPECT_FALSE(FIXPNT__ask_fixed_parameter(part.Tag(), &fixed, interval));
    EXPECT_FALSE(FIXPNT__ask_fixed_parameter(NULL_TAG, &fixed, interval));
}

// When checking, a parameter that cannot be brought into the period (one that is
// no number) is an internal error, and so is one left exactly at P - 1e-10: it is
// not past that bound, so it is not wrapped, but the period is open there.
TEST_F(FixedPoints, ParameterOutsideThePeriodIsAnInternalErrorWhenChecking) {
    testsupport::CheckingLevel checking(1);
    for (const double t : {std::numeric_limits<double>::quiet_NaN(), 1.0 - 1e-10}) {
        const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                                         [t] { FIXPNT__wrap_parameter(t, 1.0); });
        EXPECT_NE(text.find("Invalid adjusted parameter"), std::string::npos) << t << ": " << text;
    }
}

// Re-basing a record (r, s) of an edge whose fixed point lies at the fraction
// f = 5/6 of its interval: e = f - r, plus one when negative; when e is not
// within 1e-10 of s, r becomes r - s + e, brought into [0, 1]. The shift is never
// changed, and an edge whose fixed point is no longer found keeps its record.
TEST_F(FixedPoints, AdjustingThePartMovesTheReferenceAndKeepsTheShift) {
    const tag_t edge = TopCircle(kPi / 3);
    const double alongX[4] = {2, 0, 0, 1};
    TestFeature::Make(part.Tag(), edge, alongX);
    FIXPNT_update_parameter_shift(edge);
    ASSERT_EQ(Record(edge), 2);
    double rs[2];
    Shift(edge, rs);
    ASSERT_NEAR(rs[0], 5.0 / 6.0, 1e-9);
    struct Row {
        const char* what;
        double r, s, expected;
    };
    const Row rows[] = {
        {"e = 1/3 is s: untouched", 0.5, 1.0 / 3.0, 0.5},
        {"e within 1e-10 of s: untouched", 5.0 / 6.0, 5e-11, 5.0 / 6.0},
        {"e = 1/3, s = 0.1: 0.5 - 0.1 + 1/3", 0.5, 0.1, 0.5 - 0.1 + 1.0 / 3.0},
        {"e = 1/3, s = 0.9: below zero, plus one", 0.5, 0.9, 0.5 - 0.9 + 1.0 / 3.0 + 1.0},
        {"e = 5/6 - 0.9 + 1, s = 0.5: above one, minus one", 0.9, 0.5, 0.9 - 0.5 + (5.0 / 6.0 - 0.9 + 1.0) - 1.0},
    };
    const int code = RM__record_type_codes[FIXPNT_RECORD_ENTRY];
    for (const Row& row : rows) {
        const double written[2] = {row.r, row.s};
        rm413(edge, code, 1, 2, written);
        FIXPNT_adjust_part();
        Shift(edge, rs);
        if (row.expected == row.r) {
            EXPECT_EQ(rs[0], row.r) << row.what;  // untouched: not even rewritten
        } else {
            EXPECT_NEAR(rs[0], row.expected, 1e-9) << row.what;
        }
        EXPECT_EQ(rs[1], row.s) << row.what;
    }
    const double kept[2] = {0.5, 0.1};
    rm413(edge, code, 1, 2, kept);
    PX_forget_zw_eid(edge);
    FIXPNT_adjust_part();
    Shift(edge, rs);
    EXPECT_EQ(rs[0], 0.5);
    EXPECT_EQ(rs[1], 0.1);
}

// An entity without kernel tag, or an edge whose kernel body is gone, has no
// fixed point, and nothing is written to the log.
TEST_F(FixedPoints, NoKernelTagNoFixedPointAndNoNote) {
    const tag_t edge = TopCircle(0.0);
    TK_ENTITY_delete(1, &bodies.back());
    bodies.pop_back();
    testsupport::LogCapture log;
    double fixed = 0, interval[2];
    EXPECT_FALSE(FIXPNT__ask_fixed_parameter(edge, &fixed, interval));
    EXPECT_FALSE(FIXPNT__ask_fixed_parameter(part.Tag(), &fixed, interval));
    EXPECT_EQ(log.Text(), "");
}

// The service carries records on solid edges only, their occurrences included.
TEST_F(FixedPoints, OnlySolidEdgesMayCarryARecord) {
    const tag_t edge = TopCircle(0.0);
    EXPECT_TRUE(FIXPNT_may_carry_record(edge));
    EXPECT_FALSE(FIXPNT_may_carry_record(part.Tag()));
    EXPECT_FALSE(FIXPNT_may_carry_record(NULL_TAG));
}
