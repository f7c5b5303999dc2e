// Distance scalars across parts: their defining data, whether they are interpart,
// when a save-as of a measured object's part is seen, which references may move
// to the source instance of a transform's context (through each object), and
// pastes whose objects are pasted as occurrences.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/interpart.h"
#include "docu/exp.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/work_part_scope.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "points/point_extract.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/measure_names.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "testsupport/assembly.h"
#include "testsupport/entities.h"
#include "testsupport/interpart.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "xforms/assy_context_xform.h"

using namespace Orvo;

namespace {

using Thing = testsupport::TypedEntity<70>;

class InterpartDistances : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }

    // A minimum distance of the assembly, not evaluated (the test transforms
    // carry no matrix).
    tag_t Distance(tag_t object0, tag_t xform0, tag_t object1, tag_t xform1, tag_t part = NULL_TAG) {
        const tag_t scalar = SCALAR__create(part != NULL_TAG ? part : assembly.Tag(), SCALAR_distance_parmsClassId);
        auto* parms = Parms(scalar);
        parms->SetObject0(object0);
        parms->SetXform0(xform0);
        parms->SetObject1(object1);
        parms->SetXform1(xform1);
        return scalar;
    }
    static SCALAR_distance_parms* Parms(tag_t scalar) {
        return static_cast<SCALAR_distance_parms*>(SO_ask_parms(scalar));
    }

    testsupport::ScratchPart source{"ip_dist_source.prt"};
    testsupport::ScratchPart other{"ip_dist_other.prt"};
    testsupport::ScratchPart assembly{"ip_dist_assy.prt"};
    testsupport::TestTransforms xforms;
};

}  // namespace

TEST_F(InterpartDistances, DefiningDataAndInterpartState) {
    const tag_t far = Thing::Create(source.Tag()), near = Thing::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t linked = Distance(near, NULL_TAG, far, xform);
    tag_t* objects = nullptr;
    tag_t* transforms = nullptr;
    ASSERT_EQ(Parms(linked)->ask_extract_defining_data(&objects, &transforms), 2);
    EXPECT_EQ(objects[0], near);
    EXPECT_EQ(objects[1], far);
    EXPECT_EQ(transforms[0], NULL_TAG);
    EXPECT_EQ(transforms[1], xform);
    SM_free(objects);
    SM_free(transforms);
    EXPECT_TRUE(MEASURE_is_ip_so(linked, false));
    EXPECT_TRUE(Parms(linked)->is_ip_so(false));
    const tag_t local = Distance(near, NULL_TAG, Thing::Create(assembly.Tag()), NULL_TAG);
    EXPECT_FALSE(MEASURE_is_ip_so(local, false));
    // Entries that are gone (null, the tombstone) lie in no other part.
    for (const tag_t gone : {NULL_TAG, OM_ask_tombstone_tag()})
        for (const bool wide : {false, true})
            EXPECT_FALSE(MEASURE_is_ip_so(Distance(near, NULL_TAG, gone, NULL_TAG), wide)) << gone << wide;
    // The first measured object counts as well as the second.
    EXPECT_TRUE(MEASURE_is_ip_so(Distance(far, xform, near, NULL_TAG), false));
    EXPECT_FALSE(MEASURE_is_ip_so(Thing::Create(assembly.Tag()), true));  // no definition

    // A measured object that lies elsewhere than its context's source part is a
    // save-as; one in the source part is not.
    int count = 0;
    tag_t* instances = nullptr;
    tag_t* moved = nullptr;
    EXPECT_FALSE(Parms(linked)->detect_save_as(&moved, &instances, &count));
    const tag_t elsewhere = Distance(near, NULL_TAG, Thing::Create(other.Tag()), xform);
    EXPECT_TRUE(Parms(elsewhere)->detect_save_as(&moved, &instances, &count));
    EXPECT_EQ(count, 1);
    SM_free(instances);
    SM_free(moved);
}

// While updates are delayed a distance waits, unless it reads across parts or a
// parent of it was deleted: those are updated at once.
TEST_F(InterpartDistances, OnlyLocalDistancesOfLiveParentsWaitWhileUpdatesAreDelayed) {
    const tag_t far = Thing::Create(source.Tag()), near = Thing::Create(assembly.Tag());
    const tag_t linked = Distance(near, NULL_TAG, far, xforms.NewXform(assembly.Tag(), source.Tag()));
    const tag_t local = Distance(near, NULL_TAG, Thing::Create(assembly.Tag()), NULL_TAG);
    const tag_t orphaned = Distance(near, NULL_TAG, Thing::Create(assembly.Tag()), NULL_TAG);
    RM_set_deleted_parent_state(orphaned, true);
    EXPECT_EQ(Parms(local)->is_delayable(), 1);
    EXPECT_EQ(Parms(linked)->is_delayable(), 0);
    EXPECT_EQ(Parms(orphaned)->is_delayable(), 0);
    EXPECT_EQ(DUC_should_be_delayed(local), 0);  // delayed update is off
    DUC_set_delayed_update(true);
    EXPECT_EQ(DUC_should_be_delayed(local), 1);
    EXPECT_EQ(DUC_should_be_delayed(linked), 0);
    EXPECT_EQ(DUC_should_be_delayed(orphaned), 0);
    DUC_set_delayed_update(false);
}

TEST_F(InterpartDistances, ReferencesMoveToTheSourceInstanceOfTheirOwnContext) {
    const tag_t x0 = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t x1 = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t instance0 = Thing::Create(assembly.Tag()), instance1 = Thing::Create(assembly.Tag());
    xforms[x0].sourceInstance = instance0;
    xforms[x1].sourceInstance = instance1;
    const tag_t object0 = Thing::Create(source.Tag()), object1 = Thing::Create(source.Tag());
    const tag_t scalar = Distance(object0, x0, object1, x1);
    SCALAR_distance_parms* parms = Parms(scalar);
    // The reference index of each measured object is its place among the
    // definition's parents, as the object manager reports it.
    std::vector<tag_t> parents;
    parms->ask_parents(parents);
    const int ref0 = static_cast<int>(std::find(parents.begin(), parents.end(), object0) - parents.begin());
    const int ref1 = static_cast<int>(std::find(parents.begin(), parents.end(), object1) - parents.begin());
    ASSERT_NE(ref0, ref1);
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, ref0, false, instance0));
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, ref1, false, instance1));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, ref0, false, instance1));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, ref1, false, instance0));
    // The scalar itself asks for any of its contexts.
    OM::Object* owner = TAG_ask_pointer_of_tag(scalar);
    EXPECT_TRUE(parms->can_reference_be_reassociated(owner, 0, false, instance0));
    EXPECT_TRUE(parms->can_reference_be_reassociated(owner, 0, false, instance1));
    EXPECT_FALSE(parms->can_reference_be_reassociated(owner, 0, false, object0));
}

// What an interpart distance reads, down its chain: a distance of another part
// measuring it reaches its objects through the transform it reads it by, its
// own second object through its own transform. Its parents within its part only.
TEST_F(InterpartDistances, GeometryDownTheChainAndParentsInThePart) {
    const tag_t far = Thing::Create(source.Tag()), near = Thing::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t inner = Distance(near, NULL_TAG, far, xform);
    int count = -1;
    tag_t* geometry = nullptr;
    tag_t* transforms = nullptr;
    ASSERT_TRUE(MEASURE_traverse_to_geometry(inner, &count, &geometry, &transforms));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<tag_t>(geometry, geometry + 2), (std::vector<tag_t>{near, far}));
    EXPECT_EQ(std::vector<tag_t>(transforms, transforms + 2), (std::vector<tag_t>{NULL_TAG, xform}));
    SM_free(geometry);
    SM_free(transforms);

    const tag_t toInner = xforms.NewXform(other.Tag(), assembly.Tag());
    const tag_t own = Thing::Create(source.Tag());
    const tag_t ownXform = xforms.NewXform(other.Tag(), source.Tag());
    const tag_t outer = Distance(inner, toInner, own, ownXform, other.Tag());
    ASSERT_TRUE(MEASURE_traverse_to_geometry(outer, &count, &geometry, &transforms));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<tag_t>(geometry, geometry + 3), (std::vector<tag_t>{near, far, own}));
    EXPECT_EQ(std::vector<tag_t>(transforms, transforms + 3), (std::vector<tag_t>{toInner, xform, ownXform}));
    SM_free(geometry);
    SM_free(transforms);

    // A distance within its part reads no other part: nothing found, also when
    // what it measures does (it is not looked into).
    const tag_t local = Distance(near, NULL_TAG, Thing::Create(assembly.Tag()), NULL_TAG);
    for (const tag_t within : {local, Distance(inner, NULL_TAG, near, NULL_TAG)}) {
        EXPECT_FALSE(MEASURE_traverse_to_geometry(within, &count, &geometry, &transforms)) << within;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(geometry, nullptr);
        EXPECT_EQ(transforms, nullptr);
    }

    OM::Set* parents = OM_create_tag_set();
    EXPECT_EQ(SCALAR__ask_parents_of_measure_so(inner, parents), 0);
    EXPECT_TRUE(OM_is_in_set(parents, near));
    EXPECT_FALSE(OM_is_in_set(parents, far));  // another part's
    tag_t* members = nullptr;
    const int n = OM_ask_set_members(parents, &members);
    for (int i = 0; i < n; ++i) EXPECT_EQ(PART_ask_part_of_object(members[i]), assembly.Tag()) << members[i];
    SM_free(members);
    OM_delete_object(parents);
    // A scalar without definition has none.
    OM::Set* none = OM_create_tag_set();
    EXPECT_EQ(
        SCALAR__ask_parents_of_measure_so(SCALAR_create_double(assembly.Tag(), SO_update_within_modeling, 1, 0), none),
        0);
    EXPECT_EQ(OM_ask_set_size(none), 0);
    OM_delete_object(none);
}

// The parents of a measurement reach down its whole chain: a distance d3 of a
// distance d2 of a distance d1 of t1 and t2 has t1 and t2 among its parents,
// beside the nearer ones, and the feature record that made t1.
TEST_F(InterpartDistances, ParentsOfAMeasurementAreAllItsAncestors) {
    const tag_t t1 = Thing::Create(assembly.Tag()), t2 = Thing::Create(assembly.Tag());
    const tag_t t3 = Thing::Create(assembly.Tag()), t4 = Thing::Create(assembly.Tag());
    const tag_t d1 = Distance(t1, NULL_TAG, t2, NULL_TAG);
    const tag_t d2 = Distance(d1, NULL_TAG, t3, NULL_TAG);
    const tag_t d3 = Distance(d2, NULL_TAG, t4, NULL_TAG);
    const tag_t record = FREC_create(assembly.Tag(), 1);
    OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
    OM_set_array_length(recordObject, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(recordObject, FEATURE_RECORD::outputsAttId, 0, 1, &t1);
    OM::Set* parents = OM_create_tag_set();
    EXPECT_EQ(SCALAR__ask_parents_of_measure_so(d3, parents), 0);
    for (const tag_t ancestor : {d2, t4, d1, t3, t1, t2, record})
        EXPECT_TRUE(OM_is_in_set(parents, ancestor)) << ancestor;
    EXPECT_EQ(OM_ask_set_size(parents), 7);
    OM_delete_object(parents);
}

// The point parents of a smart object: an extracted point's source point; for
// any other smart object its plain parents that are displayable entities (a smart
// parent, an expression are left out); none for an object without definition.
TEST_F(InterpartDistances, PointParentsOfSmartObjects) {
    const double at[3] = {1, 2, 3};
    tag_t source = NULL_TAG;
    ES_create_point_in_part(assembly.Tag(), at, &source);
    const tag_t extracted = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, source, NULL_TAG);
    const tag_t plain = Thing::Create(assembly.Tag());
    auto parentsOf = [](tag_t object) {
        OM::Set* set = OM_create_tag_set();
        EXPECT_EQ(MEASURE_ask_so_point_parents(object, set), 0);
        tag_t* members = nullptr;
        const int n = OM_ask_set_members(set, &members);
        std::vector<tag_t> found(members, members + n);
        SM_free(members);
        OM_delete_object(set);
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(parentsOf(extracted), std::vector<tag_t>{source});
    // A smart source counts for an extracted point.
    const tag_t twice = POINT_create_extract(assembly.Tag(), SO_update_within_modeling, extracted, NULL_TAG);
    EXPECT_EQ(parentsOf(twice), std::vector<tag_t>{extracted});
    EXPECT_EQ(parentsOf(Distance(extracted, NULL_TAG, plain, NULL_TAG)), std::vector<tag_t>{plain});
    EXPECT_TRUE(parentsOf(plain).empty());
    // A plain parent that is no displayable entity is left out: the expression of
    // a scalar driven by one.
    const tag_t expression = EXP_create_system_exp_tag(assembly.Tag(), "2");
    const tag_t driven = SCALAR_create_exp(assembly.Tag(), SO_update_within_modeling, expression, 0);
    ASSERT_EQ(SO_ask_parents(driven, SO_PARENTS_PLAIN), std::vector<tag_t>{expression});
    EXPECT_TRUE(parentsOf(driven).empty());
}

// A deleted parent is let go. A transform of the distance's own part clears its
// slot and the measured object stays; any other tag of the own part (a direction
// too) is no transform and not the distance's to let go. A measured object of
// another part, or the tombstone, is cleared with its transform, which is logged
// for deletion; a point or direction of another part is cleared and itself logged
// for deletion. Each change logs the distance for an interpart change and clears
// its tombstone-reference state.
TEST_F(InterpartDistances, DeletedParentsAreLetGo) {
    const tag_t near = Thing::Create(assembly.Tag()), far = Thing::Create(source.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t farXform = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t scalar = Distance(near, xform, far, farXform);
    auto* parms = Parms(scalar);
    UPDATE_clear_log();
    EXPECT_FALSE(parms->delete_so_link(Thing::Create(assembly.Tag())));
    EXPECT_FALSE(IP_logged_for_change(scalar));
    EXPECT_TRUE(parms->delete_so_link(xform));
    EXPECT_EQ(parms->GetXform0(), NULL_TAG);
    EXPECT_EQ(parms->GetObject0(), near);
    EXPECT_TRUE(IP_logged_for_change(scalar));
    RM_set_tombstone_refs_state(scalar, true);
    EXPECT_TRUE(parms->delete_so_link(far));
    EXPECT_EQ(parms->GetObject1(), NULL_TAG);
    EXPECT_EQ(parms->GetXform1(), NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(farXform));
    EXPECT_FALSE(RM_has_tombstone_refs(scalar));

    const tag_t goneXform = xforms.NewXform(assembly.Tag(), source.Tag());
    const tag_t gone = Distance(OM_ask_tombstone_tag(), goneXform, near, NULL_TAG);
    EXPECT_TRUE(Parms(gone)->delete_so_link(Thing::Create(other.Tag())));
    EXPECT_EQ(Parms(gone)->GetObject0(), NULL_TAG);
    EXPECT_EQ(Parms(gone)->GetXform0(), NULL_TAG);
    EXPECT_EQ(Parms(gone)->GetObject1(), near);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(goneXform));

    const tag_t farPoint = Thing::Create(source.Tag()), ownPoint = Thing::Create(assembly.Tag());
    const tag_t local = SCALAR__create(assembly.Tag(), SCALAR_local_dist_parmsClassId);
    auto* localParms = static_cast<SCALAR_local_dist_parms*>(SO_ask_parms(local));
    localParms->SetObject0(near);
    localParms->SetObject1(Thing::Create(assembly.Tag()));
    localParms->SetPoint0(farPoint);
    localParms->SetPoint1(ownPoint);
    EXPECT_FALSE(localParms->delete_so_link(ownPoint));
    EXPECT_EQ(localParms->GetPoint1(), ownPoint);
    EXPECT_TRUE(localParms->delete_so_link(farPoint));
    EXPECT_EQ(localParms->GetPoint0(), NULL_TAG);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(farPoint));
    EXPECT_TRUE(IP_logged_for_change(local));

    // The local and projected distances let object 1 go with its own transform.
    for (const int classId : {SCALAR_local_dist_parmsClassId, SCALAR_projected_dist_parmsClassId}) {
        const tag_t measured = SCALAR__create(assembly.Tag(), classId);
        auto* measuredParms = static_cast<SCALAR_distance_parms*>(SO_ask_parms(measured));
        const tag_t farObject = Thing::Create(source.Tag());
        const tag_t itsXform = xforms.NewXform(assembly.Tag(), source.Tag());
        measuredParms->SetObject0(near);
        measuredParms->SetObject1(farObject);
        measuredParms->SetXform1(itsXform);
        EXPECT_TRUE(measuredParms->delete_so_link(farObject));
        EXPECT_EQ(measuredParms->GetObject1(), NULL_TAG);
        EXPECT_EQ(measuredParms->GetXform1(), NULL_TAG);
        EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(itsXform));
        EXPECT_EQ(measuredParms->GetObject0(), near);
    }

    const tag_t farDirection = Thing::Create(source.Tag()), ownDirection = Thing::Create(assembly.Tag());
    for (const tag_t direction : {farDirection, ownDirection}) {
        const tag_t projected = SCALAR__create(assembly.Tag(), SCALAR_projected_dist_parmsClassId);
        auto* projectedParms = static_cast<SCALAR_projected_dist_parms*>(SO_ask_parms(projected));
        projectedParms->SetObject0(near);
        projectedParms->SetDir(direction);
        const bool elsewhere = direction == farDirection;
        EXPECT_EQ(projectedParms->delete_so_link(direction), elsewhere);
        EXPECT_EQ(projectedParms->GetDir(), elsewhere ? NULL_TAG : direction);
        EXPECT_EQ(UPDATE_is_entity_logged_to_delete(direction), elsewhere);
        EXPECT_EQ(projectedParms->GetObject0(), near);
    }
}

// A projected distance whose direction's part was closed loses its definition
// and keeps its value; one whose direction is loaded keeps its definition.
// A plain scalar named like a projected distance is left as it is.
TEST_F(InterpartDistances, ProjectedDistancesOfClosedDirectionsBecomePlainScalars) {
    auto projected = [&](tag_t direction) {
        const tag_t scalar = SCALAR__create(assembly.Tag(), SCALAR_projected_dist_parmsClassId);
        static_cast<SCALAR_projected_dist_parms*>(SO_ask_parms(scalar))->SetDir(direction);
        return scalar;
    };
    const tag_t closing = projected(Thing::Create(other.Tag()));
    const tag_t staying = projected(Thing::Create(assembly.Tag()));
    // A plain scalar whose name reads as a projected distance has no definition
    // and is passed over.
    const tag_t plain = SCALAR_create_double(assembly.Tag(), SO_update_within_modeling, 4.0, 0);
    OM::TagToPointer<SCALAR>(plain)->SetString("projected_dist9");
    ASSERT_TRUE(SCALAR_is_projected_dist_so(plain));
    const double value = SCALAR_ask_double(closing);
    PART_save(other.Tag(), nullptr);
    PART_close(other.Tag());
    MEASURE_cleanup_project_distance_so(assembly.Tag());
    EXPECT_EQ(SO_ask_parms(closing), nullptr);
    EXPECT_EQ(SCALAR_ask_double(closing), value);
    EXPECT_NE(SO_ask_parms(staying), nullptr);
    EXPECT_EQ(SCALAR_ask_double(plain), 4.0);
}

namespace {
class PastedDistances : public ::testing::Test, protected testsupport::ThreeLevelAssembly {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { Build("distancecopy"); }
    void TearDown() override { Close(); }

    // Two points of the subassembly 5 apart and a minimum distance between them,
    // pasted with each point mapped to its occurrence; the paste's map gives the
    // occurrences again afterwards. What the copy measures is read into the arrays.
    tag_t points[2] = {}, occurrences[2] = {}, copy = NULL_TAG, objects[2] = {}, xforms[2] = {};
    void PastePointsAsOccurrences() {
        const double at[2][3] = {{0, 0, 0}, {3, 4, 0}};
        for (int i = 0; i < 2; ++i) ES_create_point_in_part(s1, at[i], &points[i]);
        const tag_t none[2] = {NULL_TAG, NULL_TAG};
        const tag_t source = SCALAR_create_minimum_distance(s1, SO_update_within_modeling, points, none);
        CMCP_closure* closure = CMCP_create_closure(true);
        for (int i = 0; i < 2; ++i) {
            occurrences[i] = OCC_establish_occurrence(s1Occ, points[i]);
            ASSERT_NE(occurrences[i], NULL_TAG);
            OM_insert_into_tag_map(CMCP_ask_copy_map(closure), points[i], occurrences[i]);
        }
        ASSERT_EQ(CMCP_copy_object(closure, source, &copy), 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), points[i]), occurrences[i]);
        }
        CMCP_delete_closure(closure);
        SCALAR_distance_ask_objects(copy, &objects[0], &objects[1]);
        SCALAR_distance_ask_xforms(copy, &xforms[0], &xforms[1]);
    }
};
}  // namespace

// A distance between two points of a subassembly pasted into the assembly, the
// points pasted as their occurrences: the copy measures each point of the
// subassembly through a transform to its occurrence, and the paste's map gives
// the occurrences again afterwards.
TEST_F(PastedDistances, IntoTheAssemblyMeasuresThroughContextTransforms) {
    PastePointsAsOccurrences();
    if (HasFatalFailure()) return;
    EXPECT_EQ(PART_ask_part_of_object(copy), a);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i], points[i]);
        ASSERT_NE(xforms[i], NULL_TAG);
        EXPECT_EQ(XFORM_ask_occ_in_assembly(xforms[i], points[i], false), occurrences[i]);
    }
    UPDATE_do_update();
    EXPECT_NEAR(SCALAR_ask_double(copy), 5.0, 1e-9);
}

// Pasted into the part of the points whose occurrences the paste made, the
// distance measures the points themselves: the base copy writes each
// occurrence's prototype, with no transform, and the paste's map gives the
// occurrences again afterwards.
TEST_F(PastedDistances, IntoThePartOfThePrototypesMeasuresThePrototypes) {
    const CONTEXT_work_part_scope inS1(s1);
    PastePointsAsOccurrences();
    if (HasFatalFailure()) return;
    EXPECT_EQ(PART_ask_part_of_object(copy), s1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i], points[i]);
        EXPECT_EQ(xforms[i], NULL_TAG);
    }
}
