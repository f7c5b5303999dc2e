// Curves whose geometry an application owns (precise and facet geometry
// references): the curve through update, save and load and transfer, the copy
// that drops its definition when its geometry differs from its source's, and the
// interface's own bodies. Face mapping of section curves: the map that is not
// ready, faces and bounding objects, the parameter-space distance (with the 18/19
// point that is not sampled), the kind of each pair of curves, a second run
// that keeps what the first mapped, ends moved off a seam or a collapsed side of
// the surface, and the points of a component's occurrence.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "curves/WireFrame_CurveGeomFacetRefParms.h"
#include "curves/WireFrame_CurveGeomPreciseRefParms.h"
#include "curves/curve_face_map.h"
#include "curves/curve_geom_ref.h"
#include "curves/curve_services.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docu/xfer.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "notes/section_precise_curve.h"
#include "numera/vector.h"
#include "show/section_curve.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "tvkernel/tvkernel.h"

using Orvo::Math::Point3;
using Orvo::WireFrame::CurveFaceMapStrategy;
using Orvo::WireFrame::CurveGeomFacetRefParms;
using Orvo::WireFrame::CurveGeomPreciseRefParms;
using Orvo::WireFrame::ICurveGeomRefParms;

namespace {

// ---- Geometry references --------------------------------------------------------

class GeomRefs : public testsupport::CurvePartTest {
protected:
    // A line from `a` to `b` in the part whose definition is a new one of the class.
    static tag_t RefCurve(tag_t in, int classId, const Point3& a, const Point3& b, tag_t geometry) {
        const tag_t curve = CURVE__create(in, classId);
        SO_update_called_from_create(curve, SO_update_within_modeling);
        LINE__set_end_points(curve, a, b);
        Ref(curve)->SetGeomRef(geometry);
        Ref(curve)->SetStartUParam(0.25);
        Ref(curve)->SetEndVParam(0.75);
        return curve;
    }
    static ICurveGeomRefParms* Ref(tag_t curve) { return dynamic_cast<ICurveGeomRefParms*>(SO_ask_parms(curve)); }
    static void ExpectLine(tag_t curve, const Point3& a, const Point3& b) {
        double ends[6];
        ES_ask_coordinates_of_line(curve, ends);
        const double want[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(ends[i], want[i]) << "at " << i;
    }
    static tag_t Block(tag_t in) { return PX_create_body_entities(in, testsupport::SolidBlockMm(10.0)); }
};

TEST_F(GeomRefs, TheCurveKeepsItsGeometryThroughUpdateSaveAndTransfer) {
    for (int classId :
         {Orvo::WireFrame::CurveGeomPreciseRefParmsClassId, Orvo::WireFrame::CurveGeomFacetRefParmsClassId}) {
        const std::string name = OM_ask_class_name(classId);
        SCOPED_TRACE(name);
        testsupport::ScratchPart scratch(name == "Orvo::WireFrame::CurveGeomPreciseRefParms" ? "geomref_precise"
                                                                                             : "geomref_facet");
        const Point3 a{1, 2, 3}, b{4, 6, 3};
        tag_t curve = RefCurve(scratch.Tag(), classId, a, b, Block(scratch.Tag()));
        ASSERT_NE(Ref(curve), nullptr);
        EXPECT_EQ(Ref(curve)->GetOMObject(), SO_ask_parms(curve));
        EXPECT_TRUE(SO_ask_parms(curve)->IsUpdateHandledByApplication());
        EXPECT_FALSE(SO_ask_parms(curve)->ask_log_when_out_of_date());
        EXPECT_FALSE(SO_ask_parms(curve)->is_ip_so(true));
        int answer = 0;
        SO_ask_parms(curve)->is_xferable(&answer);
        EXPECT_EQ(answer, 2);

        // An update hands the curve back as it is.
        EXPECT_EQ(SO_ask_parms(curve)->update_so(SO_update_mode_normal), SO_update_changed);
        ExpectLine(curve, a, b);

        const tag_t loaded = scratch.SaveAndReopen();
        CONTEXT_set_work_part(loaded);
        curve = NULL_TAG;  // tags are new after loading: the part's one smart line
        RM_type_cycle_s cycle{};
        RM_start_type_cycle_in_part(loaded, 3, &cycle);
        for (tag_t t = RM_next_entity_by_type(&cycle); t != NULL_TAG; t = RM_next_entity_by_type(&cycle))
            if (SO_is_so(t)) curve = t;
        ASSERT_TRUE(SO_is_so(curve));
        EXPECT_EQ(SO_ask_parms(curve)->GetClassId(), classId);
        ExpectLine(curve, a, b);
        EXPECT_EQ(Ref(curve)->GetStartUParam(), 0.25);
        EXPECT_EQ(Ref(curve)->GetStartVParam(), 0.0);
        EXPECT_EQ(Ref(curve)->GetEndVParam(), 0.75);
        EXPECT_NE(Ref(curve)->GetGeomRef(), NULL_TAG);

        // Transferred with the same geometry reference: the copy keeps the
        // definition and the geometry.
        tag_t copy = NULL_TAG;
        XFER_transfer_entities(1, &curve, part, &copy);
        ASSERT_TRUE(SO_is_so(copy));
        EXPECT_EQ(Ref(copy)->GetGeomRef(), Ref(curve)->GetGeomRef());
        EXPECT_EQ(Ref(copy)->GetEndVParam(), 0.75);
        ExpectLine(copy, a, b);
    }
}

TEST_F(GeomRefs, ACopyOfOtherGeometryDropsItsDefinitionAndKeepsItsCurve) {
    // Both kinds detach from their curve before they go (the curve must never
    // hold a deleted definition).
    for (int classId :
         {Orvo::WireFrame::CurveGeomPreciseRefParmsClassId, Orvo::WireFrame::CurveGeomFacetRefParmsClassId}) {
        SCOPED_TRACE(OM_ask_class_name(classId));
        const tag_t body = Block(part);
        const Point3 a{0, 0, 0}, b{5, 0, 0};
        const tag_t source = RefCurve(part, classId, a, b, body);
        const tag_t same = RefCurve(part, classId, a, b, body);
        const tag_t other = RefCurve(part, classId, a, b, NULL_TAG);
        auto* sourceParms = dynamic_cast<Orvo::OM::MethodicObject*>(SO_ask_parms(source));

        SO_ask_parms(same)->fixup_xfered_object(sourceParms, nullptr);
        EXPECT_TRUE(SO_is_so(same));

        SO_ask_parms(other)->fixup_xfered_object(sourceParms, nullptr);
        EXPECT_FALSE(SO_is_so(other));
        EXPECT_EQ(SO_ask_parms(other), nullptr);  // nothing dangling to read
        ExpectLine(other, a, b);
    }
}

// An implementation that supplies none of the accessors.
struct Bare : ICurveGeomRefParms {};

TEST(GeomRefInterface, ItsOwnAccessorsRaiseAbstractMethod) {
    Bare bare;
    const std::string text = testsupport::RaisedText(580203, [&] { bare.GetGeomRef(); });
    EXPECT_NE(text.find("Attempt to invoke abstract method ICurveGeomRefParms::GetGeomRef on &"), std::string::npos)
        << text;
    EXPECT_EQ(testsupport::CodeOf([&] { bare.SetEndVParam(1.0); }), 580203);
    EXPECT_NE(testsupport::TextOf([&] { bare.SetEndVParam(1.0); }).find("ICurveGeomRefParms::SetEndVParam"),
              std::string::npos);
    EXPECT_EQ(bare.GetOMObject(), nullptr);
}

// ---- Face mapping -----------------------------------------------------------------

// What a section curve's definition tells; the test sets it on each curve.
struct SectionValues {
    tag_t face = NULL_TAG;
    double u = 0, v = 0;
    tag_t start = NULL_TAG, end = NULL_TAG;
};

template <class Section>
class TestSectionParms : public Orvo::WireFrame::CurveParms, public Section {
public:
    static inline int classId = 0;
    SectionValues values;

    SO_evaluate_status_t evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) override {
        *new_curve = curve;
        return SO_evaluate_ok;
    }
    tag_t GetSectionFace() const override { return values.face; }
    void GetSectionFaceParameters(double* u, double* v) const override {
        *u = values.u;
        *v = values.v;
    }
    std::vector<tag_t> GetBoundingObjects(int list) const override {
        const tag_t t = list == 0 ? values.start : values.end;
        return t == NULL_TAG ? std::vector<tag_t>{} : std::vector<tag_t>{t};
    }

    static Orvo::OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) TestSectionParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(TestSectionParms); }
    static void Register(const char* name, int number, const char* schema) {
        static const char* const names[] = {schema, schema};
        static Orvo::OM::ClassRegistrant registrant(name, 0, nullptr, &classId, number, Orvo::OM::kClassSubObject, 0,
                                                    nullptr, "Orvo::WireFrame::CurveParms", schema, 2, names, 1,
                                                    &Create, &Size, nullptr, nullptr);
    }

private:
    TestSectionParms(int id, void* omData) : Orvo::WireFrame::CurveParms(id, omData) {}
};
using FacetSection = TestSectionParms<Orvo::Display::IDynamicSectionCurveParms>;
using PreciseSection = TestSectionParms<Orvo::PMI::SectionPreciseCurveParms>;

class FaceMapping : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() {
        CurvePartTest::SetUpTestSuite();
        FacetSection::Register("Test::FacetSectionParms", 911, "Test::FacetSections");
        PreciseSection::Register("Test::PreciseSectionParms", 912, "Test::PreciseSections");
    }
    void SetUp() override {
        CurvePartTest::SetUp();
        const int body = testsupport::SolidBlockMm(10.0);
        PX_create_body_entities(part, body);
        top = FaceFacing(body, 1);
        bottom = FaceFacing(body, -1);
        ASSERT_NE(top, NULL_TAG);
        ASSERT_NE(bottom, NULL_TAG);
        // Bounding objects stand for edges or other curves: any entities will do.
        for (tag_t& b : bounds) b = CURVE__create(part, -1);
    }
    // The face of the body (its entities made) whose normal is +Z (`sign` 1) or -Z (-1).
    static tag_t FaceFacing(int body, int sign) {
        for (int f : testsupport::FacesOf(body)) {
            double mid[3], normal[3];
            int reversed = 0;
            PX_ask_face_normal_at_midpoint(pxlook(f), mid, normal, &reversed);
            if (normal[2] * sign > 0.5) return pxlook(f);
        }
        return NULL_TAG;
    }
    // A section curve: the line a-b on `face` between the bounding objects.
    template <class Kind = FacetSection>
    tag_t Section(const Point3& a, const Point3& b, tag_t face, tag_t start, tag_t end, const double ref[2] = nullptr) {
        const tag_t curve = CURVE__create(part, Kind::classId);
        SO_update_called_from_create(curve, SO_update_within_modeling);
        LINE__set_end_points(curve, a, b);
        auto* parms = static_cast<Kind*>(SO_ask_parms(curve));
        parms->values.face = face;
        parms->values.start = start;
        parms->values.end = end;
        if (ref) parms->values.u = ref[0], parms->values.v = ref[1];
        return curve;
    }
    // The surface parameters of a point of the top face.
    void TopParameters(const Point3& p, double uv[2]) {
        double point[3] = {p.x, p.y, p.z}, near[3];
        int temporary = 0;
        ASSERT_EQ(PX_get_near_pt_on_face_srf(top, point, near, uv, &temporary), 0);
        if (temporary) TK_ENTITY_delete(1, &temporary);
    }

    tag_t top = NULL_TAG, bottom = NULL_TAG;
    tag_t bounds[4] = {};
};

TEST_F(FaceMapping, NoOldCurvesLeaveTheMapUnready) {
    CurveFaceMapStrategy strategy;
    const tag_t fresh = Section({1, 1, 10}, {9, 1, 10}, top, bounds[0], bounds[1]);
    strategy.MapCurves(NULL_TAG, {}, {fresh});
    EXPECT_FALSE(strategy.IsMapReady());
    EXPECT_EQ(strategy.Lookup(fresh), NULL_TAG);
    EXPECT_EQ(strategy.GetMap(), nullptr);
    // A map handed over is the strategy's from then on.
    OM_tag_map* map = OM_create_tag_map();
    strategy.SetMap(map);
    EXPECT_EQ(strategy.GetMap(), map);
    // Its entries answer only once a mapping has made the map ready.
    OM_insert_into_tag_map(map, fresh, fresh);
    EXPECT_EQ(strategy.Lookup(fresh), NULL_TAG);
}

TEST_F(FaceMapping, FaceAndBoundingObjectsChooseAndASecondRunKeepsTheAnswers) {
    const tag_t oldOnTop = Section({1, 1, 10}, {9, 1, 10}, top, bounds[0], bounds[1]);
    double ref[2];
    TopParameters({5, 3, 10}, ref);
    const tag_t oldSharing = Section({1, 5, 10}, {9, 5, 10}, top, bounds[2], bounds[3], ref);
    const tag_t oldElsewhere = Section({1, 1, 0}, {9, 1, 0}, bottom, bounds[0], bounds[1]);
    const tag_t notASection = CURVE__create(part, -1);

    // On the top face: one shares a bounding object with oldOnTop (primary), one
    // shares none with it (secondary); both share bounds[3] with oldSharing.
    const tag_t sharesB1 = Section({1, 2, 10}, {9, 2, 10}, top, bounds[1], bounds[3]);
    const tag_t sharesB3 = Section({1, 3, 10}, {9, 3, 10}, top, bounds[3], NULL_TAG);
    const tag_t onBottom = Section({1, 4, 0}, {9, 4, 0}, bottom, bounds[2], bounds[3]);

    CurveFaceMapStrategy strategy;
    strategy.MapCurves(NULL_TAG, {oldOnTop, NULL_TAG, oldSharing, oldElsewhere, notASection},
                       {NULL_TAG, sharesB3, sharesB1, onBottom, notASection});
    ASSERT_TRUE(strategy.IsMapReady());
    EXPECT_EQ(strategy.Lookup(oldOnTop), sharesB1);      // the only primary candidate
    EXPECT_EQ(strategy.Lookup(oldElsewhere), onBottom);  // the only candidate on its face
    EXPECT_EQ(strategy.Lookup(notASection), NULL_TAG);   // no section data
    // Two primary candidates, neither bounded as oldSharing is: the nearer to its
    // reference point (5, 3) in the face's parameters.
    EXPECT_EQ(strategy.Lookup(oldSharing), sharesB3);

    // A second run with other new curves keeps every entry of the first.
    const tag_t better = Section({1, 1, 10}, {9, 1, 10}, top, bounds[0], bounds[1]);
    strategy.MapCurves(NULL_TAG, {oldOnTop, oldSharing}, {better});
    EXPECT_EQ(strategy.Lookup(oldOnTop), sharesB1);
    EXPECT_EQ(strategy.Lookup(oldSharing), sharesB3);
}

TEST_F(FaceMapping, TheParameterDistanceSeparatesCurvesOfTheSameBounds) {
    // The old curve's reference point lies at (5, 5) on the top face.
    double ref[2];
    TopParameters({5, 5, 10}, ref);
    const tag_t old = Section({1, 5, 10}, {9, 5, 10}, top, bounds[0], bounds[1], ref);
    const tag_t near = Section({1, 5.5, 10}, {9, 5.5, 10}, top, bounds[0], bounds[1]);
    const tag_t far = Section({1, 8, 10}, {9, 8, 10}, top, bounds[0], bounds[1]);
    for (const auto& order : {std::vector<tag_t>{near, far}, std::vector<tag_t>{far, near}}) {
        CurveFaceMapStrategy strategy;
        strategy.MapCurves(NULL_TAG, {old}, order);
        EXPECT_EQ(strategy.Lookup(old), near);
    }

    // The interior points stop at 17/19: a candidate of length 19 through the
    // reference point at 18/19 of its range is measured at 17/19 and at its end,
    // each 1 away, so a candidate whose 9/19 point lies 0.3 away wins.
    const tag_t throughAt18 = Section({-13, 5, 10}, {6, 5, 10}, top, bounds[0], bounds[1]);
    const tag_t passesNear = Section({-4, 5.3, 10}, {15, 5.3, 10}, top, bounds[0], bounds[1]);
    CurveFaceMapStrategy strategy;
    strategy.MapCurves(NULL_TAG, {old}, {throughAt18, passesNear});
    EXPECT_EQ(strategy.Lookup(old), passesNear);
    // The point at 17/19 is the last interior point taken.
    const tag_t throughAt17 = Section({-12, 5, 10}, {7, 5, 10}, top, bounds[0], bounds[1]);
    CurveFaceMapStrategy last;
    last.MapCurves(NULL_TAG, {old}, {passesNear, throughAt17});
    EXPECT_EQ(last.Lookup(old), throughAt17);
}

TEST_F(FaceMapping, TheKindOfEachPairDecidesTheOrderOfTheBounds) {
    // A precise old curve processed first must not decide the kind of the
    // facet one after it, nor the first new curve the kind of the others.
    double ref[2];
    TopParameters({5, 2, 10}, ref);
    const tag_t oldPrecise = Section<PreciseSection>({1, 8, 10}, {9, 8, 10}, top, bounds[2], bounds[3]);
    const tag_t oldFacet = Section({1, 2, 10}, {9, 2, 10}, top, bounds[0], bounds[1], ref);
    // Both new curves are bounded the other way round. Against the facet old
    // curve only the precise one matches (kinds differ: either order); the facet
    // one, nearer, does not (same kind: same order).
    const tag_t newPrecise = Section<PreciseSection>({1, 4, 10}, {9, 4, 10}, top, bounds[1], bounds[0]);
    const tag_t newFacet = Section({1, 2, 10}, {9, 2, 10}, top, bounds[1], bounds[0]);
    const tag_t newPreciseOther = Section<PreciseSection>({1, 8, 10}, {9, 8, 10}, top, bounds[2], bounds[3]);
    CurveFaceMapStrategy strategy;
    strategy.MapCurves(NULL_TAG, {oldPrecise, oldFacet}, {newFacet, newPrecise, newPreciseOther});
    EXPECT_EQ(strategy.Lookup(oldFacet), newPrecise);
    EXPECT_EQ(strategy.Lookup(oldPrecise), newPreciseOther);
}

}  // namespace

namespace {

TEST_F(FaceMapping, ACandidateEndCountsWhereItLies) {
    // The old reference point (5, 5) of the top face is the first candidate's start;
    // the second passes 0.001 from it at an interior point. Ends are measured where
    // they lie (the top face has no special boundary to move them off).
    double ref[2];
    TopParameters({5, 5, 10}, ref);
    const tag_t old = Section({1, 5, 10}, {9, 5, 10}, top, bounds[0], bounds[1], ref);
    const tag_t startsThere = Section({5, 5, 10}, {9, 5, 10}, top, bounds[0], bounds[1]);
    const tag_t endsThere = Section({-20, 5, 10}, {5, 5, 10}, top, bounds[0], bounds[1]);
    const tag_t passesNear = Section({1, 5.001, 10}, {20, 5.001, 10}, top, bounds[0], bounds[1]);
    for (const tag_t there : {startsThere, endsThere}) {
        CurveFaceMapStrategy strategy;
        strategy.MapCurves(NULL_TAG, {old}, {passesNear, there});
        EXPECT_EQ(strategy.Lookup(old), there);
    }
}

TEST_F(FaceMapping, ClosedCurvesAndMatchingBoundsNarrowTheChoice) {
    double ref[2];
    TopParameters({5, 5, 10}, ref);
    const tag_t old = Section({1, 5, 10}, {9, 5, 10}, top, bounds[0], bounds[1], ref);
    // A closed candidate (its ends meet) is primary although it shares no bound;
    // the nearer open one sharing none is only secondary.
    {
        const tag_t closed = Section({8, 8, 10}, {8, 8, 10}, top, bounds[2], bounds[3]);
        const tag_t nearer = Section({1, 5.5, 10}, {9, 5.5, 10}, top, bounds[2], bounds[3]);
        CurveFaceMapStrategy strategy;
        strategy.MapCurves(NULL_TAG, {old}, {nearer, closed});
        EXPECT_EQ(strategy.Lookup(old), closed);
    }
    // Of three primary candidates the one bounded as the old curve is, in order, wins
    // over a nearer one; of two such, the nearer of the two, not the nearest of all.
    const tag_t sameFar = Section({1, 9, 10}, {9, 9, 10}, top, bounds[0], bounds[1]);
    const tag_t otherNearest = Section({1, 5.1, 10}, {9, 5.1, 10}, top, bounds[0], bounds[2]);
    {
        CurveFaceMapStrategy strategy;
        strategy.MapCurves(NULL_TAG, {old}, {otherNearest, sameFar});
        EXPECT_EQ(strategy.Lookup(old), sameFar);
    }
    const tag_t sameMiddle = Section({1, 6, 10}, {9, 6, 10}, top, bounds[0], bounds[1]);
    CurveFaceMapStrategy strategy;
    strategy.MapCurves(NULL_TAG, {old}, {otherNearest, sameFar, sameMiddle});
    EXPECT_EQ(strategy.Lookup(old), sameMiddle);
}

}  // namespace

namespace {

// The candidate nearer the reference point only once its end is moved off a special
// boundary of the surface: each row's first candidate ends on the boundary, where
// the projection lands at the far side of the parameter box; moved inward along
// the curve it lands beside the reference point. The second stays 0.01 away.
TEST_F(FaceMapping, AnEndOnASpecialBoundaryIsMovedInwardFirst) {
    // The seam of a sphere of radius 10 (u periodic on [0, 2pi]): a point on it
    // projects to u = 0; the curves come from the side of u = 2pi.
    const int sphere = testsupport::SolidSphereMm(10.0);
    PX_create_body_entities(part, sphere);
    const tag_t sphereFace = pxlook(testsupport::FacesOf(sphere).at(0));
    auto onEquator = [](double below) { return Point3{10 * std::cos(below), -10 * std::sin(below), 0}; };
    // A flat triangle whose side v = 1 collapses to its apex (5, 10, 0) (a degenerate
    // bound): (u, v) -> (10u(1 - v) + 5v, 10v). The curves run along u = 0.2, the
    // one ending at the apex from far outside, so that the inward step (1e-5 of its
    // range) leaves it where u is well defined again.
    double poles[12] = {0, 0, 0, 0.01, 0, 0, 0.005, 0.01, 0, 0.005, 0.01, 0};
    const int triangle = testsupport::BezierSheet(1, 1, poles);
    PX_create_body_entities(part, triangle);
    const tag_t triangleFace = pxlook(testsupport::FacesOf(triangle).at(0));
    auto alongU02 = [](double v) { return Point3{2 + 3 * v, 10 * v, 0}; };

    struct Row {
        const char* boundary;
        tag_t face;
        double ref[2];
        Point3 endsOn[2], stopsShort[2];
    };
    const Row rows[] = {
        {"periodic seam", sphereFace, {2 * M_PI - 0.001, 0}, {onEquator(0.5), onEquator(0)},
         {onEquator(0.011), onEquator(0.5)}},
        {"degenerate apex", triangleFace, {0.2, 1 - 0.0002}, {alongU02(-10), alongU02(1)},
         {alongU02(0.99), alongU02(0.5)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.boundary);
        const tag_t old = Section(row.stopsShort[0], row.stopsShort[1], row.face, bounds[0], bounds[1], row.ref);
        const tag_t endsOn = Section(row.endsOn[0], row.endsOn[1], row.face, bounds[0], bounds[1]);
        const tag_t stopsShort = Section(row.stopsShort[0], row.stopsShort[1], row.face, bounds[0], bounds[1]);
        CurveFaceMapStrategy strategy;
        strategy.MapCurves(NULL_TAG, {old}, {stopsShort, endsOn});
        EXPECT_EQ(strategy.Lookup(old), endsOn);
    }

    // The step is a share of the candidate's own range: an arc of radius 100 and of
    // range 6 (radians) arriving at the apex along u = 0.2, or leaving it so, steps
    // 6e-5 of a radian off it, 0.006 along it, where u is well defined again
    // (1e-5 / 6 of a radian would leave it where the apex's u is still any value).
    const double root = std::sqrt(109.0), radius = 100;
    for (const bool arrives : {true, false}) {
        SCOPED_TRACE(arrives ? "arc ending at the apex" : "arc starting at the apex");
        // The centre lies to the left of the way the arc runs (counter-clockwise).
        const double side = arrives ? 1 : -1;
        const double n[2] = {-10 * side / root, 3 * side / root};  // from the apex to the centre
        const double centre[2] = {5 + radius * n[0], 10 + radius * n[1]};
        const double atApex = std::atan2(-n[1], -n[0]);
        const tag_t old = Section(alongU02(0.99), alongU02(0.5), triangleFace, bounds[0], bounds[1], rows[1].ref);
        // A section arc made as the section curves are: a condemned entity given a
        // definition, then updated.
        const double data[6] = {arrives ? atApex - 6 : atApex, arrives ? atApex : atApex + 6, centre[0], centre[1], 0,
                                radius};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part_condemn(part, data, NULL_TAG, &arc);
        SO_set_parms(arc, static_cast<Orvo::SO_parms*>(OM_create_object(FacetSection::classId)));
        SO_update_called_from_create(arc, SO_update_within_modeling);
        static_cast<FacetSection*>(SO_ask_parms(arc))->values = {triangleFace, 0, 0, bounds[0], bounds[1]};
        const tag_t stopsShort = Section(alongU02(0.99), alongU02(0.5), triangleFace, bounds[0], bounds[1]);
        CurveFaceMapStrategy strategy;
        strategy.MapCurves(NULL_TAG, {old}, {stopsShort, arc});
        EXPECT_EQ(strategy.Lookup(old), arc);
    }

    // The triangle's side u = 0 is an ordinary limit: a candidate starting there on
    // the reference point is measured where it starts (distance 0), not 1e-5 of its
    // long range (0.01) further in, where the other one, starting 0.0025 off the
    // side, would be nearer.
    double edgePoint[3] = {2.5, 5, 0}, near[3], ref[2];
    int temporary = 0;
    ASSERT_EQ(PX_get_near_pt_on_face_srf(triangleFace, edgePoint, near, ref, &temporary), 0);
    if (temporary) TK_ENTITY_delete(1, &temporary);
    const tag_t old = Section({2.5, 5, 0}, {4, 5, 0}, triangleFace, bounds[0], bounds[1], ref);
    const tag_t fromTheSide = Section({2.5, 5, 0}, {1002.5, 5, 0}, triangleFace, bounds[0], bounds[1]);
    const tag_t offTheSide = Section({2.5025, 5, 0}, {4, 5, 0}, triangleFace, bounds[0], bounds[1]);
    CurveFaceMapStrategy strategy;
    strategy.MapCurves(NULL_TAG, {old}, {offTheSide, fromTheSide});
    EXPECT_EQ(strategy.Lookup(old), fromTheSide);
}

// Mapping for an occurrence of a component: the curves lie in the assembly. On the
// component's own face their points are taken back into the component before they
// are projected; on the face's occurrence they are projected as they are.
TEST_F(FaceMapping, PointsOfAnOccurrenceAreTakenIntoThePrototype) {
    testsupport::ScratchPart component("face_map_component.prt");
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(component.Tag(), block);
    const tag_t face = FaceFacing(block, 1);
    ASSERT_NE(face, NULL_TAG);
    CONTEXT_set_work_part(part);
    const double moved[16] = {1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t componentOcc = testsupport::PlaceInAssembly(part, component.Tag(), moved, "C");
    ASSERT_NE(componentOcc, NULL_TAG);

    // The reference point (5, 5) of the component's top face; in the assembly the
    // top face lies 4 further along y.
    double point[3] = {5, 5, 10}, near[3], ref[2];
    int temporary = 0;
    ASSERT_EQ(PX_get_near_pt_on_face_srf(face, point, near, ref, &temporary), 0);
    if (temporary) TK_ENTITY_delete(1, &temporary);
    const tag_t old = Section({1, 9, 10}, {9, 9, 10}, face, bounds[0], bounds[1], ref);
    // 0.5 from the reference point in the component (3.5 if read in the assembly)...
    const tag_t near05 = Section({1, 9.5, 10}, {9, 9.5, 10}, face, bounds[0], bounds[1]);
    // ... and 3.5 from it in the component (0.5 if read in the assembly).
    const tag_t far35 = Section({1, 5.5, 10}, {9, 5.5, 10}, face, bounds[0], bounds[1]);
    CurveFaceMapStrategy strategy;
    strategy.MapCurves(componentOcc, {old}, {far35, near05});
    EXPECT_EQ(strategy.Lookup(old), near05);

    // On the face's occurrence the curves' points are projected as they are: the
    // face lies where the occurrence places it. The reference point is the same
    // (5, 5) of the component, (5, 9) in the assembly.
    const tag_t faceOcc = OCC_establish_occurrence(componentOcc, face);
    ASSERT_NE(faceOcc, NULL_TAG);
    const tag_t oldOnOcc = Section({1, 9, 10}, {9, 9, 10}, faceOcc, bounds[0], bounds[1], ref);
    // 0.5 from the reference point (3.5 if taken into the component once more)...
    const tag_t nearOnOcc = Section({1, 9.5, 10}, {9, 9.5, 10}, faceOcc, bounds[0], bounds[1]);
    // ... and 3.5 from it (0.5 if taken into the component once more).
    const tag_t farOnOcc = Section({1, 12.5, 10}, {9, 12.5, 10}, faceOcc, bounds[0], bounds[1]);
    CurveFaceMapStrategy onOccurrence;
    onOccurrence.MapCurves(componentOcc, {oldOnOcc}, {farOnOcc, nearOnOcc});
    EXPECT_EQ(onOccurrence.Lookup(oldOnOcc), nearOnOcc);
}

}  // namespace

namespace {

// Only curves whose definition is a section curve's take part: a smart curve of
// another definition is neither mapped nor a candidate.
TEST_F(FaceMapping, CurvesOfOtherDefinitionsTakeNoPart) {
    double ref[2];
    TopParameters({5, 5, 10}, ref);
    const tag_t old = Section({1, 5, 10}, {9, 5, 10}, top, bounds[0], bounds[1], ref);
    const tag_t otherOld = CURVE__create(part, Orvo::WireFrame::CurveGeomPreciseRefParmsClassId);
    SO_update_called_from_create(otherOld, SO_update_within_modeling);
    LINE__set_end_points(otherOld, {1, 5, 10}, {9, 5, 10});
    const tag_t otherNew = CURVE__create(part, Orvo::WireFrame::CurveGeomFacetRefParmsClassId);
    SO_update_called_from_create(otherNew, SO_update_within_modeling);
    LINE__set_end_points(otherNew, {1, 5, 10}, {9, 5, 10});
    const tag_t fresh = Section({1, 6, 10}, {9, 6, 10}, top, bounds[0], bounds[1]);
    // A section curve without a face, and one on a face no new curve lies on, stay
    // unmapped (a new curve without a face is no candidate for the first).
    const tag_t noFace = Section({1, 5, 10}, {9, 5, 10}, NULL_TAG, bounds[0], bounds[1]);
    const tag_t freshNoFace = Section({1, 5, 10}, {9, 5, 10}, NULL_TAG, bounds[0], bounds[1]);
    const tag_t onBottom = Section({1, 5, 0}, {9, 5, 0}, bottom, bounds[0], bounds[1]);
    CurveFaceMapStrategy strategy;
    strategy.MapCurves(NULL_TAG, {otherOld, noFace, onBottom, old}, {otherNew, freshNoFace, fresh});
    EXPECT_EQ(strategy.Lookup(old), fresh);
    EXPECT_EQ(strategy.Lookup(otherOld), NULL_TAG);
    EXPECT_EQ(strategy.Lookup(noFace), NULL_TAG);
    EXPECT_EQ(strategy.Lookup(onBottom), NULL_TAG);
}

// With the debug flag set the remapping is logged at checking level 1 and above.
TEST_F(FaceMapping, TheDebugFlagLogsTheRemapping) {
    const tag_t old = Section({1, 5, 10}, {9, 5, 10}, top, bounds[0], bounds[1]);
    const tag_t fresh = Section({1, 6, 10}, {9, 6, 10}, top, bounds[0], bounds[1]);
    const std::string entry = "Old Curve Tag " + std::to_string(old) + " became: New Curve Tag " +
                              std::to_string(fresh) + " \n\n";
    RDEBUG_set_flag("SOLIDSHAPE_IntersectionCurves", 1);
    for (const int level : {0, 1}) {
        CurveFaceMapStrategy strategy;
        const std::string log = testsupport::LogAt(level, [&] { strategy.MapCurves(NULL_TAG, {old}, {fresh}); });
        EXPECT_EQ(strategy.Lookup(old), fresh);
        if (level == 0) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(log, "*****REMAPPING LWSV SAVED CURVES***** \n\n" + entry);
        }
    }
    RDEBUG_set_flag("SOLIDSHAPE_IntersectionCurves", 0);
}

// The face and the bounding objects of a curve are compared as prototypes: an old
// curve on an occurrence of a component's face, bounded by occurrences, meets new
// curves on the face itself, bounded by the objects themselves.
TEST_F(FaceMapping, FacesAndBoundsAreComparedAsPrototypes) {
    testsupport::ScratchPart component("face_map_prototypes.prt");
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(component.Tag(), block);
    const tag_t face = FaceFacing(block, 1);
    ASSERT_NE(face, NULL_TAG);
    tag_t own[4];
    for (tag_t& b : own) b = CURVE__create(component.Tag(), -1);
    CONTEXT_set_work_part(part);
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t componentOcc = testsupport::PlaceInAssembly(part, component.Tag(), identity, "C");
    ASSERT_NE(componentOcc, NULL_TAG);
    const tag_t faceOcc = OCC_establish_occurrence(componentOcc, face);
    const tag_t startOcc = OCC_establish_occurrence(componentOcc, own[0]);
    const tag_t endOcc = OCC_establish_occurrence(componentOcc, own[1]);
    ASSERT_TRUE(faceOcc != NULL_TAG && startOcc != NULL_TAG && endOcc != NULL_TAG);

    double point[3] = {5, 5, 10}, near[3], ref[2];
    int temporary = 0;
    ASSERT_EQ(PX_get_near_pt_on_face_srf(face, point, near, ref, &temporary), 0);
    if (temporary) TK_ENTITY_delete(1, &temporary);
    const tag_t old = Section({1, 5, 10}, {9, 5, 10}, faceOcc, startOcc, endOcc, ref);
    // Bounded as the old curve is, but far; each nearer one shares one bound only.
    const tag_t sameBounds = Section({1, 9, 10}, {9, 9, 10}, face, own[0], own[1]);
    const tag_t sharesStart = Section({1, 5.2, 10}, {9, 5.2, 10}, face, own[0], own[2]);
    const tag_t sharesEnd = Section({1, 5.1, 10}, {9, 5.1, 10}, face, own[3], own[1]);
    CurveFaceMapStrategy strategy;
    strategy.MapCurves(NULL_TAG, {old}, {sharesEnd, sharesStart, sameBounds});
    EXPECT_EQ(strategy.Lookup(old), sameBounds);
}

}  // namespace
