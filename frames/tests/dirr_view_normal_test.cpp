// Directions projected along a view normal: in the plane of the curve a point
// lies on, the direction that looks like the view's X axis; the fallback when the
// view normal lies in the plane; every missing or unusable input fails the update
// with the stored values kept, and nothing raises; creation, copy, save and load.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/om_class.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/class_services.h"
#include "core/es_point.h"
#include "testsupport/occurrences.h"
#include "testsupport/curves.h"
#include "instances/occ.h"
#include "core/es_arc.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/memory.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;
const double kHalf = std::sqrt(0.5);

using BCurveEntity = testsupport::TypedEntity<9>;
tag_t g_planar = NULL_TAG;   // a quarter circle of radius 1 about the origin in z = 0
tag_t g_twisted = NULL_TAG;  // a twisted rational cubic

CALC_CURVE_struct_s* TestCurves(unsigned int tag) {
    if (tag != NULL_TAG && tag == g_planar) return ev09p1(testsupport::QuarterCircle());
    if (tag != NULL_TAG && tag == g_twisted) return ev09p1(testsupport::RationalCubic());
    return CLASS_make_curve_evaluator(tag);
}

// A point definition whose one defining object the test names; the point stays
// where it is put.
class DefinedPointParms : public POINT_parms {
public:
    static inline int classId = 0;
    static inline tag_t defining = NULL_TAG;

    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                              Math::Point3* position) override {
        *position = current;
        return SO_evaluate_ok;
    }
    int ask_extract_defining_data(tag_t** parents, tag_t** xforms) override {
        *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
        *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
        (*parents)[0] = defining;
        (*xforms)[0] = NULL_TAG;
        return 1;
    }
    static OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) DefinedPointParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(DefinedPointParms); }
    static void Register() {
        static const char* const names[] = {"TestViewDirections", "Test::ViewDirections"};
        static OM::ClassRegistrant registrant("Test::DefinedPointParms", 0, nullptr, &classId, 907, OM::kClassSubObject,
                                              0, nullptr, "Orvo::POINT_parms", "Test::ViewDirections", 2, names, 1,
                                              &Create, &Size, nullptr, nullptr);
    }

private:
    DefinedPointParms(int id, void* omData) : POINT_parms(id, omData) {}
};

class ViewProjectedDirections : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override {
        CONTEXT_set_root_part_quiet(part.Tag());
        EVC_set_curve_resolver(TestCurves);
        g_planar = BCurveEntity::Create(part.Tag());
        g_twisted = BCurveEntity::Create(part.Tag());
    }
    void TearDown() override {
        EVC_set_curve_resolver(&CLASS_make_curve_evaluator);
        g_planar = g_twisted = NULL_TAG;
    }

    // A point on the curve at the fraction u of its range.
    tag_t PointOn(tag_t curve, double u) {
        const tag_t scalar = SCALAR_create_double(part.Tag(), SO_update_within_modeling, u, 0);
        return POINT_create_on_curve(part.Tag(), SO_update_within_modeling, curve, scalar, false);
    }
    // A smart point at `at` whose definition names `object` as its defining object.
    tag_t DefinedBy(tag_t object, Math::Point3 at) {
        DefinedPointParms::Register();
        DefinedPointParms::defining = object;
        const tag_t point = POINT__create(part.Tag(), DefinedPointParms::classId);
        POINT__set_coordinates(point, at);
        SO_update_called_from_create(point, SO_update_within_modeling);
        return point;
    }
    tag_t Projected(tag_t point, const double view[9]) {
        return DirrProjectedAlongViewNormalParms::Create(part.Tag(), SO_update_within_modeling, point, view);
    }
    static DirrProjectedAlongViewNormalParms* Parms(tag_t dirr) {
        return static_cast<DirrProjectedAlongViewNormalParms*>(SO_ask_parms(dirr));
    }

    testsupport::ScratchPart part{"dirr_view_normal.prt"};
};

// A view whose X axis (1, 0, 1)/sqrt 2 and normal (-1, 0, 1)/sqrt 2 both leave the
// plane z = 0: the line through P + X along the normal meets the plane at
// P + (sqrt 2, 0, 0), so the direction is x.
const double kTiltedView[9] = {kHalf, 0, kHalf, 0, 1, 0, -kHalf, 0, kHalf};
// A view looking along y, which lies in the plane z = 0.
const double kEdgeOnView[9] = {1, 0, 0, 0, 0, 1, 0, 1, 0};

}  // namespace

TEST_F(ViewProjectedDirections, LookLikeTheViewsXAxisInThePlaneOfTheCurve) {
    const tag_t point = PointOn(g_planar, 0.5);
    const tag_t dirr = Projected(point, kTiltedView);
    const Math::Point3 p = DIRR_ask_point(dirr);
    ASSERT_TRUE(DIRR_is_of_subclass(dirr, DirrProjectedAlongViewNormalParmsClassId));
    ExpectNear3(DIRR_ask_point(dirr), p.x, p.y, 0, kClose);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);  // on the quarter circle
    ExpectNear3(DIRR_ask_direction(dirr), 1, 0, 0, kClose);
    EXPECT_EQ(Parms(dirr)->GetReferencePoint(), point);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Parms(dirr)->GetViewMatrixCoordinate(i), kTiltedView[i]);

    // A view normal in the plane: the view normal itself, projected into the plane.
    ExpectNear3(DIRR_ask_direction(Projected(point, kEdgeOnView)), 0, 1, 0, kClose);

    // The direction follows a view turned about the plane's normal.
    const double turned[9] = {0, kHalf, kHalf, -1, 0, 0, 0, -kHalf, kHalf};
    for (int i = 0; i < 9; ++i) Parms(dirr)->SetViewMatrixCoordinate(i, turned[i]);
    {
        // The point's defining lists are freed by the evaluation.
        testsupport::HostMemoryBalance balance;
        EXPECT_EQ(Parms(dirr)->update_so(SO_update_mode_normal), SO_update_changed);
    }
    ExpectNear3(DIRR_ask_direction(dirr), 0, 1, 0, kClose);
}

// The plane of a curve is its frame's: an arc in the plane x = 5 (rows Y, Z) gives
// the view's X axis as seen in that plane, (0, 0, 1). An occurrence of the arc,
// turned a quarter about Z in an assembly, is read as its prototype: the plane
// stays x = 5.
TEST_F(ViewProjectedDirections, InThePlaneOfAnArcsFrameReadAsItsPrototype) {
    const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    const double data[6] = {0, 2 * M_PI, 0, 0, 5, 2};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part.Tag(), data, testsupport::NewMatrix(part.Tag(), x, y), &arc);
    ASSERT_NE(arc, NULL_TAG);
    const tag_t onArc = PointOn(arc, 0.25);
    const Math::Point3 p = DIRR_ask_point(Projected(onArc, kTiltedView));
    EXPECT_NEAR(p.x, 5, kClose);
    ExpectNear3(DIRR_ask_direction(Projected(onArc, kTiltedView)), 0, 0, 1, kClose);

    const tag_t assembly = testsupport::NewPart("view_normal_assembly");
    const double quarter[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t occurrence = OCC_establish_occurrence(
        testsupport::PlaceInAssembly(assembly, part.Tag(), quarter, "arc"), arc);
    ASSERT_NE(occurrence, NULL_TAG);
    ExpectNear3(DIRR_ask_direction(Projected(DefinedBy(occurrence, {5, 1, 1}), kTiltedView)), 0, 0, 1, kClose);
    PART_close(assembly);
}

// A solid face gives the plane normal to its defining axis: the cap of a cylinder
// along x and its side alike. A face whose kernel entity is gone fails.
TEST_F(ViewProjectedDirections, InThePlaneNormalToTheAxisOfAFace) {
    const TK_AXIS2_sf_s basis = testsupport::Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}});
    TK_ENTITY_t body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.5, 2.0, &basis, &body), TK_ERROR_no_errors);
    PX_create_body_entities(part.Tag(), body);
    std::vector<tag_t> points;
    for (int face : testsupport::FacesOf(body)) {
        const tag_t point = DefinedBy(pxlook(face), {3, 4, 5});
        points.push_back(point);
        const tag_t dirr = Projected(point, kTiltedView);
        ExpectNear3(DIRR_ask_point(dirr), 3, 4, 5, kClose);
        ExpectNear3(DIRR_ask_direction(dirr), 0, 0, 1, kClose);
    }
    ASSERT_EQ(points.size(), 3u);
    const tag_t dirr = Projected(points[0], kTiltedView);
    TK_ENTITY_delete(1, &body);
    EXPECT_EQ(SO_ask_parms(dirr)->update_so(SO_update_mode_initial), SO_update_failed);
    ExpectNear3(DIRR_ask_direction(dirr), 0, 0, 1, kClose);
}

TEST_F(ViewProjectedDirections, EveryUnusableInputFailsAndKeepsTheStoredValues) {
    const tag_t point = PointOn(g_planar, 0.5);
    const tag_t dirr = Projected(point, kTiltedView);
    const Math::Point3 p = DIRR_ask_point(dirr);
    DirrProjectedAlongViewNormalParms* parms = Parms(dirr);
    const auto expectKept = [&](const char* what) {
        EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed) << what;
        ExpectNear3(DIRR_ask_point(dirr), p.x, p.y, p.z, 0.0);
        ExpectNear3(DIRR_ask_direction(dirr), 1, 0, 0, 0.0);
    };
    // The view's X axis along its normal: the vector is zero.
    const double flat[9] = {-kHalf, 0, kHalf, 0, 1, 0, -kHalf, 0, kHalf};
    for (int i = 0; i < 9; ++i) parms->SetViewMatrixCoordinate(i, flat[i]);
    expectKept("zero vector");
    // A view normal of zero length meets no plane: no intersection, no fallback.
    const double noNormal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) parms->SetViewMatrixCoordinate(i, noNormal[i]);
    expectKept("zero view normal");
    for (int i = 0; i < 9; ++i) parms->SetViewMatrixCoordinate(i, kTiltedView[i]);
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);

    // A point on a curve that is not planar: its frame service answers a code
    // (and writes no frame), which is no plane.
    parms->SetReferencePoint(PointOn(g_twisted, 0.5));
    expectKept("twisted curve");
    // A point defined by a motion object: the frame service raises for it (this
    // host has no motion module); the update fails instead.
    parms->SetReferencePoint(DefinedBy(testsupport::TypedEntity<86>::Create(part.Tag()), {0, 0, 0}));
    expectKept("motion joint");
    // No reference point, a plain point, and a deleted one.
    parms->SetReferencePoint(NULL_TAG);
    expectKept("none");
    const double c[3] = {0, 0, 0};
    tag_t plain = NULL_TAG;
    ES_create_point_in_part(part.Tag(), c, &plain);
    parms->SetReferencePoint(plain);
    expectKept("plain point");
    parms->SetReferencePoint(point);
    OM_delete_object_of_tag(point);
    expectKept("deleted point");
}

TEST_F(ViewProjectedDirections, CreationCopySaveAndLoad) {
    const tag_t point = PointOn(g_planar, 0.5);
    const std::size_t objects = OM_ask_object_count();
    double nan[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    nan[4] = std::nan("");
    EXPECT_EQ(CodeOf([&] { Projected(point, nan); }), DIRR_ERR_INVALID_INPUT);
    EXPECT_EQ(OM_ask_object_count(), objects);

    const tag_t dirr = Projected(point, kTiltedView);
    DirrProjectedAlongViewNormalParms* parms = Parms(dirr);
    EXPECT_EQ(CodeOf([&] { parms->SetViewMatrixCoordinate(9, 1.0); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(CodeOf([&] { parms->GetViewMatrixCoordinate(-1); }), Orvo::OM::kIndexOutOfRangeError);

    // The base copy: the copy reads the copy of its reference point.
    const tag_t pointCopy = PointOn(g_planar, 0.25);
    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), point, pointCopy);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, dirr, &copy), 0);
    CMCP_delete_closure(closure);
    EXPECT_EQ(Parms(copy)->GetReferencePoint(), pointCopy);
    EXPECT_EQ(Parms(copy)->GetViewMatrixCoordinate(6), -kHalf);

    // Saved and loaded: the view and the reference point come back.
    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    int found = 0;
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(loaded, DIRR_ENTITY_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, DIRR_ENTITY_TYPE, &state)) {
        if (!DIRR_is_of_subclass(t, DirrProjectedAlongViewNormalParmsClassId)) continue;
        ++found;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(Parms(t)->GetViewMatrixCoordinate(i), kTiltedView[i]);
        EXPECT_TRUE(POINT_is_on_curve(Parms(t)->GetReferencePoint()));
        ExpectNear3(DIRR_ask_direction(t), 1, 0, 0, kClose);
    }
    EXPECT_GE(found, 1);
}
