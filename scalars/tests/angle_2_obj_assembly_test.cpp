// Angles of two objects seen through an assembly: pasted into it, planes,
// lines and faces seen through occurrences, and an object placed nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/caegeom_utility.h"
#include "core/es_angle_parents.h"
#include "core/es_arc.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "bedrock/om_undo.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "scalars/SCALAR.h"
#include "scalars/angle.h"
#include "scalars/distance.h"
#include "scalars/measure_names.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/interpart.h"
#include "testsupport/log.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "docu/work_part_scope.h"
#include "instances/occ.h"
#include "startup/startup.h"
#include "testsupport/assembly.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

#include "angle_fixture.h"

using namespace Orvo;
using namespace angle_fixture;

namespace {
class AssemblyAngles : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { Build("anglecopy"); }
    void TearDown() override { Close(); }

    // Two planes of a part (S1 unless said) through (1, 2, 3): one flat, one
    // turned 30 degrees about Y.
    void MakePlanesInS1(tag_t planes[2]) { MakePlanesIn(s1, planes); }
    void MakePlanesIn(tag_t in, tag_t planes[2]) {
        CONTEXT_work_part_scope inPart(in);
        const double origin[3] = {1, 2, 3};
        const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const double c = std::cos(30 * kDegree), sn = std::sin(30 * kDegree);
        const double turned[9] = {c, 0, -sn, 0, 1, 0, sn, 0, c};
        ES_create_plane(origin, flat, &planes[0]);
        ES_create_plane(origin, turned, &planes[1]);
    }
};
}  // namespace

// An angle of two planes of a subassembly pasted into the assembly, the planes
// pasted as their occurrences: the copy measures each plane of the subassembly
// through a transform to its occurrence.
TEST_F(AssemblyAngles, APasteIntoTheAssemblyMeasuresThroughContextTransforms) {
    tag_t planes[2] = {NULL_TAG, NULL_TAG};
    tag_t source = NULL_TAG;
    MakePlanesInS1(planes);
    {
        CONTEXT_work_part_scope inS1(s1);
        const int qualifiers[2] = {0, 0};
        const tag_t transforms[2] = {NULL_TAG, NULL_TAG};
        source = SCALAR_create_angle_2_objects_new(s1, kOption, planes, qualifiers, transforms, 2);
    }
    ASSERT_EQ(PART_ask_part_of_object(planes[0]), s1);
    tag_t occurrences[2];
    CMCP_closure* closure = CMCP_create_closure(true);
    for (int i = 0; i < 2; ++i) {
        occurrences[i] = OCC_establish_occurrence(s1Occ, planes[i]);
        ASSERT_NE(occurrences[i], NULL_TAG);
        OM_insert_into_tag_map(CMCP_ask_copy_map(closure), planes[i], occurrences[i]);
    }
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    CMCP_delete_closure(closure);
    EXPECT_EQ(PART_ask_part_of_object(copy), a);
    tag_t objects[2], xforms[2];
    SCALAR_angle_ask_objects(copy, &objects[0], &objects[1]);
    SCALAR_angle_ask_xforms(copy, &xforms[0], &xforms[1]);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i], planes[i]);
        ASSERT_NE(xforms[i], NULL_TAG);
        EXPECT_EQ(XFORM_ask_occ_in_assembly(xforms[i], planes[i], false), occurrences[i]);
    }
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(copy), SCALAR_ask_double(source), 1e-9);
}

// An angle of two planes of the assembly pasted into the subassembly made the
// work part in it (its occurrence the work occurrence), the planes pasted as
// themselves: the copy reads each plane through a transform that runs up from
// the work occurrence, and measures what the source measures.
TEST_F(AssemblyAngles, APasteIntoAComponentReadsPlanesOfTheAssemblyThroughContextTransforms) {
    tag_t planes[2] = {NULL_TAG, NULL_TAG};
    MakePlanesIn(a, planes);
    const int qualifiers[2] = {0, 0};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t source = SCALAR_create_angle_2_objects_new(a, kOption, planes, qualifiers, none, 2);
    UPDATE_do_update();
    ASSERT_NEAR(SCALAR_ask_double(source), 150.0, 1e-9);
    CMCP_closure* closure = CMCP_create_closure(true);
    for (tag_t p : planes) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), p, p);
    tag_t copy = NULL_TAG;
    int pasted = 0;
    {
        CONTEXT_work_part_scope inS1(s1);
        CONTEXT_set_work_occ(s1Occ);
        pasted = CMCP_copy_object(closure, source, &copy);
        CONTEXT_set_work_occ(NULL_TAG);
    }
    CMCP_delete_closure(closure);
    ASSERT_EQ(pasted, 0);
    EXPECT_EQ(PART_ask_part_of_object(copy), s1);
    tag_t objects[2], xforms[2];
    SCALAR_angle_ask_objects(copy, &objects[0], &objects[1]);
    SCALAR_angle_ask_xforms(copy, &xforms[0], &xforms[1]);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i], planes[i]);
        ASSERT_NE(xforms[i], NULL_TAG);
        EXPECT_TRUE(XFORM_is_assy_context_xform(xforms[i]));
    }
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(copy), 150.0, 1e-9);
}

// An angle of two planes of the subassembly pasted into the subassembly made the
// work part in the assembly, the planes pasted as their occurrences: the copy
// reads the planes of its own part as they are, with no transforms.
TEST_F(AssemblyAngles, APasteOfOccurrencesOfTheTargetsOwnPlanesReadsThePlanes) {
    tag_t planes[2] = {NULL_TAG, NULL_TAG};
    MakePlanesInS1(planes);
    CONTEXT_work_part_scope inS1(s1);
    const int qualifiers[2] = {0, 0};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t source = SCALAR_create_angle_2_objects_new(s1, kOption, planes, qualifiers, none, 2);
    CMCP_closure* closure = CMCP_create_closure(true);
    for (tag_t p : planes) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), p, OCC_establish_occurrence(s1Occ, p));
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_EQ(PART_ask_part_of_object(copy), s1);
    tag_t objects[2], xforms[2];
    SCALAR_angle_ask_objects(copy, &objects[0], &objects[1]);
    SCALAR_angle_ask_xforms(copy, &xforms[0], &xforms[1]);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i], planes[i]);
        EXPECT_EQ(xforms[i], NULL_TAG);
    }
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(copy), 150.0, 1e-9);
}

// An angle in the assembly of two planes of a subassembly, each seen through an
// assembly-context transform at its occurrence (turned a quarter about Z),
// measures what the subassembly's own angle measures, and the point and
// direction kept for each plane are those of its own part (the same as the
// subassembly's own angle keeps), the directions of unit length.
TEST_F(AssemblyAngles, PlanesSeenThroughOccurrencesKeepTheirVectorsInTheirOwnPart) {
    tag_t planes[2] = {NULL_TAG, NULL_TAG};
    const int qualifiers[2] = {0, 0};
    MakePlanesInS1(planes);
    tag_t transforms[2];
    for (int i = 0; i < 2; ++i) {
        transforms[i] = XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(s1Occ, planes[i]), kOption);
        ASSERT_NE(transforms[i], NULL_TAG);
    }
    // Option 0 measures the normals (30); option 2 the planes themselves (150),
    // with directions turned in the planes.
    for (const auto& [option, degrees] : {std::pair{0, 30.0}, std::pair{2, 150.0}}) {
        SCOPED_TRACE(option);
        const tag_t none[2] = {NULL_TAG, NULL_TAG};
        const tag_t own = SCALAR_create_angle_2_objects_new(s1, kOption, planes, qualifiers, none, option);
        const tag_t seen = SCALAR_create_angle_2_objects_new(a, kOption, planes, qualifiers, transforms, option);
        ASSERT_NE(own, NULL_TAG);
        ASSERT_NE(seen, NULL_TAG);
        EXPECT_NEAR(SCALAR_ask_double(own), degrees, 1e-9);
        EXPECT_NEAR(SCALAR_ask_double(seen), degrees, 1e-9);
        double expected[12], kept[12];
        SCALAR_angle_ask_vectors(own, expected, expected + 6);
        SCALAR_angle_ask_vectors(seen, kept, kept + 6);
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(kept[k], expected[k], 1e-9) << k;
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(std::hypot(kept[6 * i + 3], kept[6 * i + 4], kept[6 * i + 5]), 1.0, 1e-12) << i;
        // Where the occurrence puts them the directions differ from these: the
        // second plane's direction, turned a quarter about Z, is not its own.
        double inAssembly[3];
        OCC_transform_vector(kept + 9, OCC_establish_occurrence(s1Occ, planes[1]), inAssembly);
        EXPECT_GT(std::hypot(inAssembly[0] - kept[9], inAssembly[1] - kept[10], inAssembly[2] - kept[11]), 0.1);
    }
}

// An angle through assembly-context transforms may update only while each
// transform's context is fully loaded: the first one or the second one.
TEST_F(AssemblyAngles, MayUpdateOnlyWhileBothTransformsContextsAreFullyLoaded) {
    for (int gone = 0; gone < 2; ++gone) {
        SCOPED_TRACE(gone);
        tag_t planes[2] = {NULL_TAG, NULL_TAG};
        MakePlanesInS1(planes);
        tag_t transforms[2];
        for (int i = 0; i < 2; ++i)
            transforms[i] =
                XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(s1Occ, planes[i]), kOption);
        const int qualifiers[2] = {0, 0};
        const tag_t scalar = SCALAR_create_angle_2_objects_new(a, kOption, planes, qualifiers, transforms, 0);
        ASSERT_NE(scalar, NULL_TAG);
        auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar));
        EXPECT_TRUE(parms->can_so_update(nullptr, nullptr));
        OM_delete_object(TAG_ask_pointer_of_tag(XFORM_ask_assy_context_of_xform(transforms[gone])));
        ASSERT_FALSE(XFORM_assy_context_is_fully_loaded(transforms[gone]));
        EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    }
}

// Either object that its transform places in no occurrence of the root part
// fails the evaluation, which keeps the value: the first one or the second one.
TEST_F(AssemblyAngles, AnObjectPlacedNowhereKeepsTheValue) {
    tag_t planes[2] = {NULL_TAG, NULL_TAG};
    MakePlanesInS1(planes);
    const int qualifiers[2] = {0, 0};
    for (int placed = 0; placed < 2; ++placed) {
        SCOPED_TRACE(placed);
        // Only object `placed` has a transform; under another root it places nothing.
        tag_t transforms[2] = {NULL_TAG, NULL_TAG};
        transforms[placed] = XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(s1Occ, planes[placed]),
                                                             kOption);
        ASSERT_NE(transforms[placed], NULL_TAG);
        const tag_t angle = SCALAR_create_angle_2_objects_new(a, kOption, planes, qualifiers, transforms, 0);
        ASSERT_NE(angle, NULL_TAG);
        auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(angle));
        double value = -1.0;
        ASSERT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, 7.0, &value), SO_evaluate_ok);
        CONTEXT_set_root_part_quiet(s2);
        value = -1.0;
        EXPECT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, 7.0, &value), SO_evaluate_failed);
        EXPECT_EQ(value, 7.0);
        CONTEXT_set_root_part_quiet(a);
    }
}

// Lines of a subassembly seen through assembly-context transforms at their
// occurrences are measured by their picked ends from option 2 on, and the points
// and directions kept for them are those of their own part, as the subassembly's
// own angle of the same lines keeps them.
TEST_F(AssemblyAngles, LinesSeenThroughOccurrencesArePickedAndKeepTheirVectorsInTheirOwnPart) {
    tag_t lines[2] = {NULL_TAG, NULL_TAG};
    const double upright[6] = {1, 2, 3, 1, 2, 4};
    const double slanted[6] = {1, 2, 3, 1 + std::sin(40 * kDegree), 2, 3 + std::cos(40 * kDegree)};
    ES_create_line_in_part(s1, upright, &lines[0]);
    ES_create_line_in_part(s1, slanted, &lines[1]);
    tag_t transforms[2];
    for (int i = 0; i < 2; ++i) {
        transforms[i] = XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(s1Occ, lines[i]), kOption);
        ASSERT_NE(transforms[i], NULL_TAG);
    }
    const int qualifiers[2] = {kAtStart, kAtEnd};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    const tag_t own = SCALAR_create_angle_2_objects_new(s1, kOption, lines, qualifiers, none, 2);
    const tag_t seen = SCALAR_create_angle_2_objects_new(a, kOption, lines, qualifiers, transforms, 2);
    ASSERT_NE(own, NULL_TAG);
    ASSERT_NE(seen, NULL_TAG);
    EXPECT_NEAR(SCALAR_ask_double(own), 140.0, 1e-9);
    EXPECT_NEAR(SCALAR_ask_double(seen), 140.0, 1e-9);
    double expected[12], kept[12];
    SCALAR_angle_ask_vectors(own, expected, expected + 6);
    SCALAR_angle_ask_vectors(seen, kept, kept + 6);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(kept[k], expected[k], 1e-9) << k;
    // The first line picked at its start points down from (1, 2, 3) in its part.
    EXPECT_NEAR(kept[2], 3.0, 1e-9);
    EXPECT_NEAR(kept[5], -1.0, 1e-9);
}

// Straight edges of a body of a subassembly, seen through transforms at their
// occurrences, are linear objects as the edges themselves are, below option 2
// as from it: picked by their ends, they measure what the subassembly's own
// angle of the edges measures and keep the same points and directions, those of
// their own part.
TEST_F(AssemblyAngles, StraightEdgesSeenThroughOccurrencesArePickedAsTheEdgesAre) {
    // A 10 mm block at the origin of S1 (the kernel works in metres).
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(1e-2, 1e-2, 1e-2, &frame, &block), TK_ERROR_no_errors);
    PX_create_body_entities(s1, block);
    // An edge along Z and one along X, each by the coordinates of its ends.
    tag_t edges[2] = {NULL_TAG, NULL_TAG};
    for (int k : testsupport::EdgesOf(block)) {
        const tag_t edge = pxlook(k);
        double ends[6];
        ES_ask_coordinates_of_line(edge, ends);
        const double dx = std::fabs(ends[3] - ends[0]), dy = std::fabs(ends[4] - ends[1]);
        if (dx + dy < 1e-9) edges[0] = edge;
        if (dy < 1e-9 && std::fabs(ends[5] - ends[2]) < 1e-9 && dx > 1.0) edges[1] = edge;
    }
    ASSERT_NE(edges[0], NULL_TAG);
    ASSERT_NE(edges[1], NULL_TAG);
    tag_t transforms[2];
    for (int i = 0; i < 2; ++i) {
        transforms[i] = XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(s1Occ, edges[i]), kOption);
        ASSERT_NE(transforms[i], NULL_TAG);
    }
    const int qualifiers[2] = {kAtStart, kAtEnd};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    for (int option : {0, 2}) {
        SCOPED_TRACE(option);
        const tag_t own = SCALAR_create_angle_2_objects_new(s1, kOption, edges, qualifiers, none, option);
        const tag_t seen = SCALAR_create_angle_2_objects_new(a, kOption, edges, qualifiers, transforms, option);
        ASSERT_NE(own, NULL_TAG);
        ASSERT_NE(seen, NULL_TAG);
        EXPECT_NEAR(SCALAR_ask_double(own), 90.0, 1e-9);
        EXPECT_NEAR(SCALAR_ask_double(seen), 90.0, 1e-9);
        double expected[12], kept[12];
        SCALAR_angle_ask_vectors(own, expected, expected + 6);
        SCALAR_angle_ask_vectors(seen, kept, kept + 6);
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(kept[k], expected[k], 1e-9) << k;
    }
}

// Below option 2 a plain plane makes the angle a plain one between its normal and
// the other object's normal, and the points and directions kept for parallel ones
// are carried back into their own part (as the subassembly's own angle keeps
// them); between two normals of objects neither of them planar (two arcs) the
// parallel answer is returned at once, the directions left where the
// occurrences put them. Plane and arcs of the subassembly turn about Z, each seen
// through a transform at its occurrence (turned a quarter about Z).
TEST_F(AssemblyAngles, ParallelNormalsSeenThroughOccurrencesAreCarriedBackUnlessNeitherIsPlanar) {
    tag_t plane = NULL_TAG, arcs[2] = {NULL_TAG, NULL_TAG};
    {
        CONTEXT_work_part_scope inS1(s1);
        const double origin[3] = {1, 2, 3};
        const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ES_create_plane(origin, flat, &plane);
    }
    const double quarters[2][6] = {{0, M_PI / 2, 4, 5, 6, 2}, {M_PI / 2, M_PI, -3, 0, 1, 1}};
    for (int i = 0; i < 2; ++i) ES_create_arc_in_part(s1, quarters[i], NULL_TAG, &arcs[i]);
    const auto transformOf = [&](tag_t object) {
        return XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(s1Occ, object), kOption);
    };
    struct Case {
        const char* what;
        tag_t objects[2];
        bool carriedBack;
    };
    const Case cases[] = {
        {"plane and arc", {plane, arcs[0]}, true},
        {"arc and plane", {arcs[0], plane}, true},
        {"two arcs", {arcs[0], arcs[1]}, false},
    };
    const int qualifiers[2] = {0, 0};
    const tag_t none[2] = {NULL_TAG, NULL_TAG};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t transforms[2] = {transformOf(c.objects[0]), transformOf(c.objects[1])};
        const tag_t own = SCALAR_create_angle_2_objects_new(s1, kOption, c.objects, qualifiers, none, 0);
        const tag_t seen = SCALAR_create_angle_2_objects_new(a, kOption, c.objects, qualifiers, transforms, 0);
        ASSERT_NE(own, NULL_TAG);
        ASSERT_NE(seen, NULL_TAG);
        EXPECT_NEAR(SCALAR_ask_double(own), 0.0, 1e-9);
        EXPECT_NEAR(SCALAR_ask_double(seen), 0.0, 1e-9);
        double expected[12], kept[12];
        SCALAR_angle_ask_vectors(own, expected, expected + 6);
        SCALAR_angle_ask_vectors(seen, kept, kept + 6);
        if (!c.carriedBack)
            for (int i = 0; i < 2; ++i) {
                const tag_t occurrence = OCC_establish_occurrence(s1Occ, c.objects[i]);
                OCC_transform_point(expected + 6 * i, occurrence, expected + 6 * i);
                OCC_transform_vector(expected + 6 * i + 3, occurrence, expected + 6 * i + 3);
            }
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(kept[k], expected[k], 1e-9) << k;
    }
}

// A face of a subassembly seen through a transform at its occurrence measures
// with its axis where the occurrence puts it: a cylinder of S1 about X, S1 turned
// a quarter about Z in the assembly, is parallel to a line of the assembly along
// Y and square to one along X.
TEST_F(AssemblyAngles, AFaceSeenThroughItsOccurrenceMeasuresWithItsPlacedAxis) {
    const TK_AXIS2_sf_s frame = testsupport::Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}});
    int cylinder = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(2e-3, 10e-3, &frame, &cylinder), TK_ERROR_no_errors);
    PX_create_body_entities(s1, cylinder);
    const tag_t face = pxlook(testsupport::FaceOfClass(cylinder, TK_CLASS_cyl));
    ASSERT_NE(face, NULL_TAG);
    const tag_t transform = XFORM_assy_context_parms_create(NULL_TAG, OCC_establish_occurrence(s1Occ, face), kOption);
    ASSERT_NE(transform, NULL_TAG);
    const double alongY[6] = {0, 0, 0, 0, 1, 0}, alongX[6] = {0, 0, 0, 1, 0, 0};
    struct Case {
        const double* ends;
        double fromParallel;  // 0 for parallel (0 or 180), 90 for square
    };
    for (const Case c : {Case{alongY, 0.0}, Case{alongX, 90.0}}) {
        SCOPED_TRACE(c.fromParallel);
        tag_t line = NULL_TAG;
        ES_create_line_in_part(a, c.ends, &line);
        const tag_t objects[2] = {face, line};
        const tag_t transforms[2] = {transform, NULL_TAG};
        const int qualifiers[2] = {0, 0};
        const tag_t angle = SCALAR_create_angle_2_objects_new(a, kOption, objects, qualifiers, transforms, 0);
        ASSERT_NE(angle, NULL_TAG);
        const double value = SCALAR_ask_double(angle);
        EXPECT_NEAR(std::min(value, 180.0 - value), c.fromParallel, 1e-9) << value;
    }
}

namespace {

using Thing = testsupport::TypedEntity<70>;

// An angle of an assembly whose objects lie in other parts, held through test
// transforms; made without evaluation (the test transforms carry no matrix).
class InterpartAngles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    SCALAR_angle_2_obj_parms* Angle(tag_t object0, tag_t xform0, tag_t object1, tag_t xform1) {
        const tag_t scalar = SCALAR__create(assembly.Tag(), SCALAR_angle_2_obj_parmsClassId);
        auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(scalar));
        parms->SetObject0(object0);
        parms->SetXform0(xform0);
        parms->SetObject1(object1);
        parms->SetXform1(xform1);
        return parms;
    }

    testsupport::ScratchPart source{"ip_angle_source.prt"};
    testsupport::ScratchPart other{"ip_angle_other.prt"};
    testsupport::ScratchPart assembly{"ip_angle_assy.prt"};
    testsupport::TestTransforms xforms;
};

}  // namespace

// An object that lies elsewhere than its transform's source part is a save-as,
// either object; one in the source part is not. An object's reference may move
// to the source instance of its own transform's context only; the scalar's own
// to that of either transform.
TEST_F(InterpartAngles, ASaveAsIsSeenThroughEitherObjectAndReferencesMoveToTheirOwnInstances) {
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t instance = Thing::Create(assembly.Tag()), stranger = Thing::Create(assembly.Tag());
    xforms[xform].sourceInstance = instance;
    const tag_t mine = Thing::Create(source.Tag()), far = Thing::Create(other.Tag());
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        int count = 0;
        tag_t* instances = nullptr;
        tag_t* moved = nullptr;
        EXPECT_FALSE(Angle(mine, xform, mine, NULL_TAG)->detect_save_as(&moved, &instances, &count));
        SCALAR_angle_2_obj_parms* parms =
            side == 0 ? Angle(far, xform, mine, NULL_TAG) : Angle(mine, NULL_TAG, far, xform);
        EXPECT_TRUE(parms->detect_save_as(&moved, &instances, &count));
        ASSERT_EQ(count, 1);
        // The object in the first array, its transform's source instance in the second.
        EXPECT_EQ(moved[0], far);
        EXPECT_EQ(instances[0], instance);
        SM_free(instances);
        SM_free(moved);

        std::vector<tag_t> parents;
        parms->ask_parents(parents);
        const int ref = static_cast<int>(std::find(parents.begin(), parents.end(), far) - parents.begin());
        const int plain = static_cast<int>(std::find(parents.begin(), parents.end(), mine) - parents.begin());
        ASSERT_LT(ref, static_cast<int>(parents.size()));
        ASSERT_LT(plain, static_cast<int>(parents.size()));
        EXPECT_TRUE(parms->can_reference_be_reassociated(parms, ref, false, instance));
        EXPECT_FALSE(parms->can_reference_be_reassociated(parms, ref, false, stranger));
        // The reference of the object without transform moves nowhere.
        EXPECT_FALSE(parms->can_reference_be_reassociated(parms, plain, false, instance));
        OM::Object* owner = TAG_ask_pointer_of_tag(parms->AskOwnerTag());
        EXPECT_TRUE(parms->can_reference_be_reassociated(owner, ref == 0 ? 1 : 0, false, instance));
        EXPECT_FALSE(parms->can_reference_be_reassociated(owner, ref, false, stranger));
    }
}
