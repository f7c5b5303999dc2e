// Distance scalars of an assembly measuring bodies of two components through
// their assembly-context transforms, in a three-level assembly whose placements
// do not commute and whose parts differ in units: minimum, maximum, local and
// projected distances against closed forms, followed when a component moves and
// taken back with undo; an object that its transform places nowhere keeps the
// value and may not update; a distance serving a geometric expression measures in
// the assembly its transforms name and keeps its points in its objects' parts; a
// component's direction projects in the assembly, one below the root with a plain
// first object where it is; a clearance between components keeps its points in
// their parts; only the work part's distances under no suppressed feature may
// update.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/scalar.h"
#include "testsupport/assembly.h"
#include "testsupport/kernel.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kRelative = 1e-9;
constexpr double kPointTolerance = 1e-6;
constexpr double kInch = 25.4;

// Sphere radii in the assembly's millimetres: 2 mm in L1 (mm), 0.1 inch in L2.
constexpr double kR1 = 2.0, kR2 = 0.1 * kInch;

// The sphere centres: (0, 3, 0) mm in L1 and (0, 1, 0) inch in L2, placed in A by
// hand. L1: moved 5 along X into S1, S1 turned a quarter about Z and moved 10
// along X into A. L2: turned a quarter about X and moved 1 inch along X into S2,
// S2 moved 100 mm along Y into A (`s2Y`).
Point3 CentreOfL1InA() { return {10.0 - 3.0, 5.0, 0.0}; }
Point3 CentreOfL2InA(double s2Y) { return {1.0 * kInch, s2Y, 1.0 * kInch}; }

class AssemblyDistances : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override {
        Build("dist_assy");
        // The kernel works in metres.
        body1 = Sphere(l1, 3e-3, kR1 * 1e-3);
        body2 = Sphere(l2, 1.0 * kInch * 1e-3, kR2 * 1e-3);
        // Both bodies are seen in the assembly through their occurrences, and each
        // transform reaches its body's part occurrence from A.
        xform1 = XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(l1Occ, body1), kOption);
        xform2 = XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(l2Occ, body2), kOption);
        ASSERT_NE(xform1, NULL_TAG);
        ASSERT_NE(xform2, NULL_TAG);
    }
    void TearDown() override {
        UPDATE_clear_log();
        Close();
    }
    static tag_t Sphere(tag_t part, double y, double radius) {
        const TK_AXIS2_sf_s frame = testsupport::Frame(0, y, 0);
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_sphere(radius, &frame, &body), TK_ERROR_no_errors);
        return PX_create_body_entities(part, body);
    }
    // S2 moved to (0, y, 0) in A; its frames follow at the update, and so do the
    // distances that read them.
    void MoveS2(double y) {
        double m[16];
        testsupport::Move(0, y, 0, m);
        OCC_set_instance_transform(s2InA, m);
        auto* context = OM::TagToPointer<XFORM_assy_context>(XFORM_ask_assy_context_of_xform(xform2));
        context->UpdateTransformation();
        UPDATE_log_object_to_update(context);
        UPDATE_log_entity_to_update(xform2);
        UPDATE_do_update();
    }
    tag_t Point(double x, double y, double z) {
        const double p[3] = {x, y, z};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(a, p, &point);
        return point;
    }
    static SCALAR_distance_parms* Parms(tag_t scalar) {
        return static_cast<SCALAR_distance_parms*>(SO_ask_parms(scalar));
    }

    tag_t body1 = NULL_TAG, body2 = NULL_TAG, xform1 = NULL_TAG, xform2 = NULL_TAG;
};

void ExpectAt(const double p[3], const Point3& want) {
    EXPECT_NEAR(p[0], want.x, kPointTolerance);
    EXPECT_NEAR(p[1], want.y, kPointTolerance);
    EXPECT_NEAR(p[2], want.z, kPointTolerance);
}

}  // namespace

TEST_F(AssemblyDistances, MeasuredThroughOccurrencesAndFollowAMovedComponent) {
    const tag_t objects[2] = {body1, body2};
    const tag_t transforms[2] = {xform1, xform2};
    const tag_t points[2] = {Point(0, 0, 0), Point(0, 200, 0)};
    const tag_t alongY = DIRR_create_doubles(a, kOption, Point3{0, 0, 0}, Vector3{0, 1, 0});
    const tag_t minimum = SCALAR_create_minimum_distance(a, kOption, objects, transforms);
    const tag_t maximum = SCALAR_create_maximum_distance(a, kOption, objects, transforms);
    const tag_t local = SCALAR_create_local_dist(a, kOption, objects, transforms, points);
    const tag_t projected = SCALAR_create_projected_dist(a, kOption, objects, transforms, alongY, 0);
    ASSERT_NE(minimum, NULL_TAG);
    tag_t asked[3][2];
    EXPECT_EQ(SCALAR_ask_local_dist(local, asked[0], asked[1], asked[2]), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(asked[0][i], objects[i]) << i;
        EXPECT_EQ(asked[1][i], transforms[i]) << i;
        EXPECT_EQ(asked[2][i], points[i]) << i;
    }

    const auto expectAll = [&](double s2Y) {
        SCOPED_TRACE(s2Y);
        const Point3 c1 = CentreOfL1InA(), c2 = CentreOfL2InA(s2Y);
        const double d = std::hypot(c2.x - c1.x, c2.y - c1.y, c2.z - c1.z);
        const double nearest = d - kR1 - kR2;
        EXPECT_NEAR(SCALAR_ask_double(minimum), nearest, d * kRelative);
        EXPECT_NEAR(SCALAR_ask_double(maximum), d + kR1 + kR2, d * kRelative);
        EXPECT_NEAR(SCALAR_ask_double(local), nearest, d * kRelative);  // spheres are measured whole
        EXPECT_NEAR(SCALAR_ask_double(projected), nearest * std::fabs(c2.y - c1.y) / d, d * kRelative);
        // The closest points, asked in the assembly, lie on the centre line.
        const Vector3 u{(c2.x - c1.x) / d, (c2.y - c1.y) / d, (c2.z - c1.z) / d};
        double p0[3], p1[3];
        SCALAR_distance_ask_points(minimum, p0, p1);
        ExpectAt(p0, {c1.x + kR1 * u.x, c1.y + kR1 * u.y, c1.z + kR1 * u.z});
        ExpectAt(p1, {c2.x - kR2 * u.x, c2.y - kR2 * u.y, c2.z - kR2 * u.z});
    };
    expectAll(100.0);
    // Stored in each body's own part, by the minimum and the local distance
    // alike: L1's point in millimetres, L2's in inches, each on its sphere.
    for (const tag_t scalar : {minimum, local}) {
        double stored[2][3];
        Parms(scalar)->GetClosestPoint0(stored[0]);
        Parms(scalar)->GetClosestPoint1(stored[1]);
        EXPECT_NEAR(std::hypot(stored[0][0], stored[0][1] - 3.0, stored[0][2]), kR1, kPointTolerance);
        EXPECT_NEAR(std::hypot(stored[1][0], stored[1][1] - 1.0, stored[1][2]), 0.1, kPointTolerance);
    }

    const OM_undo_mark_t mark = OM_set_undo_mark();
    MoveS2(-60.0);
    expectAll(-60.0);
    OM_rollback_to_mark(mark);
    expectAll(100.0);
}

TEST_F(AssemblyDistances, AnObjectPlacedNowhereKeepsTheValueAndMayNotUpdate) {
    const tag_t objects[2] = {body1, body2};
    const tag_t transforms[2] = {xform1, xform2};
    const tag_t minimum = SCALAR_create_minimum_distance(a, kOption, objects, transforms);
    const tag_t maximum = SCALAR_create_maximum_distance(a, kOption, objects, transforms);
    const double before[2] = {SCALAR_ask_double(minimum), SCALAR_ask_double(maximum)};
    EXPECT_TRUE(Parms(minimum)->can_so_update(nullptr, nullptr));

    // Under another root the transforms place their bodies in no occurrence of it.
    CONTEXT_set_root_part_quiet(s2);
    const tag_t scalars[2] = {minimum, maximum};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Parms(scalars[i])->can_so_update(nullptr, nullptr));
        double value = -1.0;
        EXPECT_EQ(Parms(scalars[i])->EvalParmsOnly(&value), SO_evaluate_failed);
        EXPECT_EQ(value, before[i]);
        EXPECT_EQ(Parms(scalars[i])->evaluate_scalar_parms(SO_update_mode_normal, before[i], &value),
                  SO_evaluate_failed);
        EXPECT_EQ(value, before[i]);
    }
    CONTEXT_set_root_part_quiet(a);
}

// With a transform on the second object only, the maximum distance still takes
// both objects through their occurrences: a sphere of A, measured where it is,
// against L2's sphere where its transform places it.
TEST_F(AssemblyDistances, AMaximumDistanceWithOnlyTheSecondTransformPlacesThatObject) {
    constexpr double r0 = 4.0;
    const tag_t own = Sphere(a, 20e-3, r0 * 1e-3);  // centre (0, 20, 0) in A
    const tag_t objects[2] = {own, body2};
    const tag_t transforms[2] = {NULL_TAG, xform2};
    const tag_t maximum = SCALAR_create_maximum_distance(a, kOption, objects, transforms);
    ASSERT_NE(maximum, NULL_TAG);
    const Point3 c2 = CentreOfL2InA(100.0);
    const double d = std::hypot(c2.x, c2.y - 20.0, c2.z);
    EXPECT_NEAR(SCALAR_ask_double(maximum), d + r0 + kR2, d * kRelative);
}

// A distance that serves a geometric expression (exactly one feature record
// references it, of that kind) measures in the assembly its transforms name, even
// under another root, and hands back its closest points in its objects' own
// parts; one record of another kind, or two records, leave the usual rules.
TEST_F(AssemblyDistances, AGeometricExpressionMeasuresInTheNamedAssemblyAndKeepsItsPointsInTheirParts) {
    const tag_t objects[2] = {body1, body2};
    const tag_t transforms[2] = {xform1, xform2};
    struct Row {
        std::vector<LINKED_FEATURE_kind_t> referrers;
        bool serves;
    };
    const Row rows[] = {
        {{}, false},
        {{LINKED_FEATURE_geometric_expression}, true},
        {{LINKED_FEATURE_copy_body}, false},
        {{LINKED_FEATURE_geometric_expression, LINKED_FEATURE_geometric_expression}, false},
    };
    const Point3 c1 = CentreOfL1InA(), c2 = CentreOfL2InA(100.0);
    const double d = std::hypot(c2.x - c1.x, c2.y - c1.y, c2.z - c1.z);
    const double nearest = d - kR1 - kR2;
    int stamp = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.referrers.size());
        const tag_t minimum = SCALAR_create_minimum_distance(a, kOption, objects, transforms);
        ASSERT_NE(minimum, NULL_TAG);
        // Each record references the scalar as its output.
        for (LINKED_FEATURE_kind_t kind : row.referrers) {
            OM::Object* record = TAG_ask_pointer_of_tag(LINKED_FEATURE_create(a, ++stamp, kind, "F"));
            OM_set_array_length(record, FEATURE_RECORD::outputsAttId, 1);
            OM_set_tags(record, FEATURE_RECORD::outputsAttId, 0, 1, &minimum);
        }
        tag_t* records = nullptr;
        ASSERT_EQ(FREC_ask_referencing_frecs_of_object(minimum, &records), static_cast<int>(row.referrers.size()));
        SM_free(records);
        UPDATE_log_entity_to_update(minimum);
        UPDATE_do_update();
        EXPECT_NEAR(SCALAR_ask_double(minimum), nearest, d * kRelative);

        // Stored in each body's own part: on L1's sphere in mm, on L2's in inches.
        double stored[2][3], asked[2][3];
        Parms(minimum)->GetClosestPoint0(stored[0]);
        Parms(minimum)->GetClosestPoint1(stored[1]);
        EXPECT_NEAR(std::hypot(stored[0][0], stored[0][1] - 3.0, stored[0][2]), kR1, kPointTolerance);
        EXPECT_NEAR(std::hypot(stored[1][0], stored[1][1] - 1.0, stored[1][2]), 0.1, kPointTolerance);
        SCALAR_distance_ask_points(minimum, asked[0], asked[1]);
        const Vector3 u{(c2.x - c1.x) / d, (c2.y - c1.y) / d, (c2.z - c1.z) / d};
        const Point3 inAssembly[2] = {{c1.x + kR1 * u.x, c1.y + kR1 * u.y, c1.z + kR1 * u.z},
                                      {c2.x - kR2 * u.x, c2.y - kR2 * u.y, c2.z - kR2 * u.z}};
        for (int i = 0; i < 2; ++i)
            ExpectAt(asked[i], row.serves ? Point3{stored[i][0], stored[i][1], stored[i][2]} : inAssembly[i]);

        // Under another root only the expression still finds its bodies.
        CONTEXT_set_root_part_quiet(s2);
        double value = -1.0;
        EXPECT_EQ(Parms(minimum)->EvalParmsOnly(&value), row.serves ? SO_evaluate_ok : SO_evaluate_failed);
        EXPECT_NEAR(value, nearest, d * kRelative);
        CONTEXT_set_root_part_quiet(a);
    }
}

// A direction of a component's part is carried into the assembly by the first
// object's occurrence (no work occurrence here): along X in L1 is along Y in A.
TEST_F(AssemblyDistances, AProjectionAlongADirectionOfAComponentProjectsInTheAssembly) {
    const tag_t objects[2] = {body1, body2};
    const tag_t transforms[2] = {xform1, xform2};
    const tag_t alongXInL1 = DIRR_create_doubles(l1, kOption, Point3{0, 0, 0}, Vector3{1, 0, 0});
    const tag_t projected = SCALAR_create_projected_dist(a, kOption, objects, transforms, alongXInL1, 0);
    ASSERT_NE(projected, NULL_TAG);
    const Point3 c1 = CentreOfL1InA(), c2 = CentreOfL2InA(100.0);
    const double d = std::hypot(c2.x - c1.x, c2.y - c1.y, c2.z - c1.z);
    EXPECT_NEAR(SCALAR_ask_double(projected), (d - kR1 - kR2) * std::fabs(c2.y - c1.y) / d, d * kRelative);
}

// A clearance between two components is measured between their occurrences, and
// its two points are stored in each body's own part: travelling along the centre
// line, the first sphere touches the second at its nearest point.
TEST_F(AssemblyDistances, AClearanceBetweenComponentsKeepsItsPointsInTheirParts) {
    const tag_t objects[2] = {body1, body2};
    const tag_t transforms[2] = {xform1, xform2};
    const Point3 c1 = CentreOfL1InA(), c2 = CentreOfL2InA(100.0);
    const double d = std::hypot(c2.x - c1.x, c2.y - c1.y, c2.z - c1.z);
    const Vector3 u{(c2.x - c1.x) / d, (c2.y - c1.y) / d, (c2.z - c1.z) / d};
    const tag_t alongCentres = DIRR_create_doubles(a, kOption, Point3{0, 0, 0}, u);
    const tag_t clearance = SCALAR_create_projected_dist(a, kOption, objects, transforms, alongCentres, 1);
    ASSERT_NE(clearance, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(clearance), d - kR1 - kR2, kPointTolerance);
    // On L1's sphere in mm and on L2's in inches.
    double stored[2][3];
    Parms(clearance)->GetClosestPoint0(stored[0]);
    Parms(clearance)->GetClosestPoint1(stored[1]);
    EXPECT_NEAR(std::hypot(stored[0][0], stored[0][1] - 3.0, stored[0][2]), kR1, kPointTolerance);
    EXPECT_NEAR(std::hypot(stored[1][0], stored[1][1] - 1.0, stored[1][2]), 0.1, kPointTolerance);
}

// A direction of a part below the root, with a first object that is no
// occurrence, is read as it stands: the work occurrence (S1 turned a quarter
// about Z) does not carry it, and the projection is taken in S1.
TEST_F(AssemblyDistances, ADirectionBelowTheRootStaysWhereItIsWithAPlainFirstObject) {
    CONTEXT_set_work_part(s1);
    CONTEXT_set_work_occ(s1Occ);
    constexpr double r0 = 1.0, r1 = 2.0;
    const tag_t objects[2] = {Sphere(s1, 0.0, r0 * 1e-3), Sphere(s1, 20e-3, r1 * 1e-3)};  // 20 apart along Y
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t alongY = DIRR_create_doubles(s1, kOption, Point3{0, 0, 0}, Vector3{0, 1, 0});
    const tag_t projected = SCALAR_create_projected_dist(s1, kOption, objects, none, alongY, 0);
    ASSERT_NE(projected, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(projected), 20.0 - r0 - r1, 20.0 * kRelative);
    double value = -1.0;
    EXPECT_EQ(Parms(projected)->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 20.0 - r0 - r1, 20.0 * kRelative);
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_work_part(a);
}

// Only the work part's distances update, none under a suppressed feature, and
// none while the set of blocking parents it is given holds one.
TEST_F(AssemblyDistances, MayUpdateOnlyInTheWorkPartAndUnderNoSuppressedFeature) {
    const tag_t objects[2] = {body1, body2};
    const tag_t transforms[2] = {xform1, xform2};
    const tag_t minimum = SCALAR_create_minimum_distance(a, kOption, objects, transforms);
    EXPECT_TRUE(Parms(minimum)->can_so_update(nullptr, nullptr));
    OM::Set* blocking = OM_create_tag_set();
    EXPECT_TRUE(Parms(minimum)->can_so_update(blocking, nullptr));
    blocking->Insert(body1);
    EXPECT_FALSE(Parms(minimum)->can_so_update(blocking, nullptr));
    OM_delete_object(blocking);
    CONTEXT_set_work_part(s2);
    EXPECT_FALSE(Parms(minimum)->can_so_update(nullptr, nullptr));
    CONTEXT_set_work_part(a);

    OM::Object* record = TAG_ask_pointer_of_tag(LINKED_FEATURE_create(a, 10, LINKED_FEATURE_other, "F"));
    OM_set_array_length(record, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(record, FEATURE_RECORD::outputsAttId, 0, 1, &minimum);
    EXPECT_TRUE(Parms(minimum)->can_so_update(nullptr, nullptr));
    OM_set_logical(record, FEATURE_RECORD::suppressedAttId, true);
    EXPECT_FALSE(Parms(minimum)->can_so_update(nullptr, nullptr));
}
