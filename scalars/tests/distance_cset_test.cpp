// Component-set distances on kernel spheres placed by instances, against closed
// forms: the nearest pair of components over the members and the components
// below a subassembly member, followed through the update engine when an
// instance at any depth moves, and taken back with undo; a component added below
// a member; copies with their own sets; a deleted set; failures raise in both
// modes and keep the value; refusals of the creator, the setter and the set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/interpart.h"
#include "docu/errors.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "instances/cset.h"
#include "instances/occ.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "solidshape/measure_cset.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"

using namespace Orvo;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kRelative = 1e-9;

// A part of the running test, named by `suffix`.
tag_t TestPart(const char* suffix) {
    return testsupport::NewPart(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                                suffix);
}

// A part holding one kernel sphere of the radius (millimetres) at its origin.
tag_t SpherePart(const char* name, double radius) {
    const tag_t p = TestPart(name);
    const TK_AXIS2_sf_s frame = testsupport::Frame(0, 0, 0);
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_sphere(radius * 1e-3, &frame, &body), TK_ERROR_no_errors);
    PX_create_body_entities(p, body);
    return p;
}

// A row-major placement by (x, y, z).
struct Move {
    double m[16];
    Move(double x, double y, double z) : m{1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1} {}
};

// Spheres of radius 5: `a` at the origin, `b` at (40, 0, 0), and a subassembly at
// (0, 30, 0) holding a sphere at (100, 0, 0) of its own.
class ComponentSetDistances : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        testsupport::LibraryPartTest::SetUp();
        const tag_t ball = SpherePart("cset_ball", 5.0), other = SpherePart("cset_other", 5.0);
        const tag_t sub = TestPart("cset_sub");
        subPart = sub;
        farInSub = OCC_ask_instance_of_part_occ(
            testsupport::PlaceInAssembly(sub, SpherePart("cset_far", 5.0), Move(100, 0, 0).m, "far"));
        a = testsupport::PlaceInAssembly(part, ball, Move(0, 0, 0).m, "a");
        b = testsupport::PlaceInAssembly(part, other, Move(40, 0, 0).m, "b");
        subassembly = testsupport::PlaceInAssembly(part, sub, Move(0, 30, 0).m, "sub");
        ASSERT_NE(a, NULL_TAG);
        ASSERT_NE(b, NULL_TAG);
        ASSERT_NE(subassembly, NULL_TAG);
    }
    tag_t Set(std::initializer_list<tag_t> members) {
        const std::vector<tag_t> m(members);
        return CSET_create(part, static_cast<int>(m.size()), m.data());
    }
    SCALAR_dist_comp_sets_parms* Parms(tag_t scalar) {
        return static_cast<SCALAR_dist_comp_sets_parms*>(SO_ask_parms(scalar));
    }
    // A moved instance is logged as changed by whoever moves it.
    static void MoveInstance(tag_t instance, const Move& to) {
        OCC_set_instance_transform(instance, to.m);
        UPDATE_log_entity_changed(instance);
        UPDATE_do_update();
    }
    tag_t a = NULL_TAG, b = NULL_TAG, subassembly = NULL_TAG;
    tag_t farInSub = NULL_TAG;  // the instance of the far sphere in the subassembly's part
    tag_t subPart = NULL_TAG;   // the subassembly's part
};

}  // namespace

TEST_F(ComponentSetDistances, NearestPairOverMembersAndSubassembliesFollowsAMovedInstance) {
    const tag_t sets[2] = {Set({a}), Set({b, subassembly})};
    int solids = 0;
    EXPECT_EQ(MEASURE__get_number_of_solid_in_cset(sets[1], true, &solids), 0);
    EXPECT_EQ(solids, 2);  // b's sphere and the one below the subassembly

    const tag_t scalar = SCALAR_create_dist_comp_sets(part, kOption, sets);
    ASSERT_NE(scalar, NULL_TAG);
    EXPECT_EQ(SCALAR_ask_dimensionality(scalar), SCALAR_dim_length);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 30.0, 30.0 * kRelative);
    EXPECT_FALSE(SCALAR_distance_is_approximate(scalar));
    EXPECT_TRUE(Parms(scalar)->is_ip_so(false));
    tag_t objects[2], xforms[2];
    SCALAR_dist_component_sets_ask_objects(scalar, &objects[0], &objects[1]);
    SCALAR_distance_ask_xforms(scalar, &xforms[0], &xforms[1]);
    EXPECT_EQ(objects[0], sets[0]);
    EXPECT_EQ(objects[1], sets[1]);
    EXPECT_EQ(xforms[0], NULL_TAG);
    EXPECT_EQ(xforms[1], NULL_TAG);
    // Always interpart: the geometry it reads is its two sets, without transforms.
    int count = 0;
    tag_t* geometry = nullptr;
    tag_t* placing = nullptr;
    EXPECT_TRUE(MEASURE_traverse_to_geometry(scalar, &count, &geometry, &placing));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<tag_t>(geometry, geometry + 2), std::vector<tag_t>(sets, sets + 2));
    EXPECT_EQ(std::vector<tag_t>(placing, placing + 2), std::vector<tag_t>(2, NULL_TAG));
    SM_free(geometry);
    SM_free(placing);
    double p0[3], p1[3];
    SCALAR_dist_component_sets_ask_points(scalar, p0, p1);
    EXPECT_NEAR(p0[0], 5.0, 1e-6);
    EXPECT_NEAR(p1[0], 35.0, 1e-6);

    // With b far away the sphere below the subassembly, at (100, 30, 0), is the
    // nearest: its centre distance less both radii.
    MoveInstance(OCC_ask_instance_of_part_occ(b), Move(400, 0, 0));
    const double d = std::hypot(100.0, 30.0) - 10.0;
    EXPECT_NEAR(SCALAR_ask_double(scalar), d, d * kRelative);
    SCALAR_dist_component_sets_ask_points(scalar, p0, p1);
    EXPECT_NEAR(std::hypot(p1[0] - 100.0, p1[1] - 30.0), 5.0, 1e-6);

    // The application's evaluation measures without storing.
    OCC_set_instance_transform(OCC_ask_instance_of_part_occ(b), Move(0, -20, 0).m);
    double value = 0.0;
    EXPECT_EQ(Parms(scalar)->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 10.0, 10.0 * kRelative);
    double stored[3];
    Parms(scalar)->GetClosestPoint1(stored);
    EXPECT_NEAR(std::hypot(stored[0] - 100.0, stored[1] - 30.0), 5.0, 1e-6);

    // A new definition with the sets exchanged measures the same pair the other way.
    const tag_t exchanged[2] = {sets[1], sets[0]};
    SCALAR_dist_component_sets_set_definition(scalar, kOption, exchanged);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 10.0, 10.0 * kRelative);
    SCALAR_dist_component_sets_ask_points(scalar, p0, p1);
    EXPECT_NEAR(p0[1], -15.0, 1e-6);
    EXPECT_NEAR(p1[1], -5.0, 1e-6);
}

// The distance follows the instances that place the sets' components, at any
// depth below a member, through the update engine alone; undo takes it back.
TEST_F(ComponentSetDistances, MovedInstancesBringTheDistanceUpToDate) {
    const tag_t sets[2] = {Set({a}), Set({b, subassembly})};
    const tag_t scalar = SCALAR_create_dist_comp_sets(part, kOption, sets);
    ASSERT_NE(scalar, NULL_TAG);
    std::vector<tag_t> parents;
    Parms(scalar)->ask_parents(parents);
    for (tag_t instance : {OCC_ask_instance_of_part_occ(a), OCC_ask_instance_of_part_occ(b),
                           OCC_ask_instance_of_part_occ(subassembly), farInSub})
        EXPECT_NE(std::find(parents.begin(), parents.end(), instance), parents.end()) << instance;
    EXPECT_NEAR(SCALAR_ask_double(scalar), 30.0, 30.0 * kRelative);

    // Within the subassembly's part the far sphere moves to (10, 0, 0): at (10, 30,
    // 0) in the assembly it is now the nearest component of the second set.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    MoveInstance(farInSub, Move(10, 0, 0));
    const double nearFar = std::hypot(10.0, 30.0) - 10.0;
    EXPECT_NEAR(SCALAR_ask_double(scalar), nearFar, nearFar * kRelative);
    // The subassembly moves 20 further along Y: both of its levels are followed.
    MoveInstance(OCC_ask_instance_of_part_occ(subassembly), Move(0, 50, 0));
    EXPECT_NEAR(SCALAR_ask_double(scalar), 30.0, 30.0 * kRelative);  // b again
    // The member of the first set moves.
    MoveInstance(OCC_ask_instance_of_part_occ(a), Move(10, 10, 0));
    const double toFar = std::hypot(0.0, 40.0) - 10.0, toB = std::hypot(30.0, 10.0) - 10.0;
    EXPECT_NEAR(SCALAR_ask_double(scalar), std::min(toFar, toB), toB * kRelative);

    OM_rollback_to_mark(mark);
    EXPECT_NEAR(SCALAR_ask_double(scalar), 30.0, 30.0 * kRelative);
    double p0[3], p1[3];
    SCALAR_dist_component_sets_ask_points(scalar, p0, p1);
    EXPECT_NEAR(p0[0], 5.0, 1e-6);
    EXPECT_NEAR(p1[0], 35.0, 1e-6);
}

// A deleted instance of another part that places a set's component is no measured
// object: the host lets go of it among the placing instances, and the distance is
// logged for an interpart change. One the distance does not hold is left alone.
TEST_F(ComponentSetDistances, ADeletedPlacingInstanceIsLetGoByTheHost) {
    const tag_t sets[2] = {Set({a}), Set({subassembly})};
    const tag_t scalar = SCALAR_create_dist_comp_sets(part, kOption, sets);
    auto* parms = Parms(scalar);
    auto holds = [&](tag_t instance) {
        for (int i = 0; i < parms->GetPlacingInstancesLength(); ++i)
            if (parms->GetPlacingInstancesElem(i) == instance) return true;
        return false;
    };
    ASSERT_TRUE(holds(farInSub));
    UPDATE_clear_log();
    EXPECT_TRUE(parms->delete_so_link(farInSub));
    EXPECT_FALSE(holds(farInSub));
    EXPECT_TRUE(IP_logged_for_change(scalar));
    EXPECT_FALSE(parms->delete_so_link(farInSub));
}

// A component added below a member is followed from the next update on: the
// application's evaluation measures it but leaves the definition untouched.
TEST_F(ComponentSetDistances, AComponentAddedBelowAMemberIsFollowedFromTheNextUpdate) {
    const tag_t sets[2] = {Set({a}), Set({subassembly})};
    const tag_t scalar = SCALAR_create_dist_comp_sets(part, kOption, sets);
    auto* parms = Parms(scalar);
    auto holds = [&](tag_t instance) {
        for (int i = 0; i < parms->GetPlacingInstancesLength(); ++i)
            if (parms->GetPlacingInstancesElem(i) == instance) return true;
        return false;
    };
    const tag_t near = OCC_create_instance(subPart, SpherePart("cset_near", 5.0), Move(0, 0, 0).m, "near");
    ASSERT_NE(near, NULL_TAG);
    double value = -1.0;
    ASSERT_EQ(parms->EvalParmsOnly(&value), SO_evaluate_ok);
    EXPECT_NEAR(value, 20.0, 20.0 * kRelative);
    EXPECT_FALSE(holds(near));
    ASSERT_EQ(parms->evaluate_scalar_parms(SO_update_mode_normal, SCALAR_ask_double(scalar), &value), SO_evaluate_ok);
    EXPECT_TRUE(holds(near));
}

// A paste copies the distance with the sets the copy map gives (the sets
// themselves when it gives none); each copy follows the instances of its own sets.
TEST_F(ComponentSetDistances, CopiesMeasureTheirOwnSetsAndFollowMovedInstances) {
    const tag_t sets[2] = {Set({a}), Set({b, subassembly})};
    const tag_t source = SCALAR_create_dist_comp_sets(part, kOption, sets);
    ASSERT_NE(source, NULL_TAG);
    const tag_t onlySub = Set({subassembly});
    // Without a copy set the base copy fails, and so does the paste, with its code.
    EXPECT_NE(Parms(source)->copy(source, nullptr, source), 0);
    tag_t copies[2] = {NULL_TAG, NULL_TAG};
    for (int mapped = 0; mapped < 2; ++mapped) {
        CMCP_closure* closure = CMCP_create_closure(true);
        if (mapped) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), sets[1], onlySub);
        ASSERT_EQ(CMCP_copy_object(closure, source, &copies[mapped]), 0);
        EXPECT_TRUE(CMCP_ask_paste_failures(closure).empty());
        CMCP_delete_closure(closure);
        ASSERT_NE(copies[mapped], NULL_TAG);
    }
    // The mapped copy follows the instances of its own sets, not b's.
    std::vector<tag_t> parents;
    Parms(copies[1])->ask_parents(parents);
    EXPECT_EQ(std::find(parents.begin(), parents.end(), OCC_ask_instance_of_part_occ(b)), parents.end());
    EXPECT_NE(std::find(parents.begin(), parents.end(), farInSub), parents.end());
    // The paste's caller brings the copies up to date.
    for (tag_t copy : copies) UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    tag_t s0, s1;
    SCALAR_dist_component_sets_ask_objects(copies[0], &s0, &s1);
    EXPECT_EQ(s1, sets[1]);
    SCALAR_dist_component_sets_ask_objects(copies[1], &s0, &s1);
    EXPECT_EQ(s0, sets[0]);
    EXPECT_EQ(s1, onlySub);
    const double toFar = std::hypot(100.0, 30.0) - 10.0;
    EXPECT_NEAR(SCALAR_ask_double(copies[0]), 30.0, 30.0 * kRelative);
    EXPECT_NEAR(SCALAR_ask_double(copies[1]), toFar, toFar * kRelative);

    // The far sphere comes to (10, 30, 0): nearer than b for all three.
    MoveInstance(farInSub, Move(10, 0, 0));
    const double nearFar = std::hypot(10.0, 30.0) - 10.0;
    for (tag_t scalar : {source, copies[0], copies[1]})
        EXPECT_NEAR(SCALAR_ask_double(scalar), nearFar, nearFar * kRelative) << scalar;
}

// A deleted set leaves the distance with its value, marked out of date with a
// deleted parent: it neither updates nor measures (it fails, raising nothing)
// while the set is gone, and undo brings the set back to be measured again.
TEST_F(ComponentSetDistances, ADeletedSetLeavesTheValueUntilUndoBringsItBack) {
    const tag_t sets[2] = {Set({a}), Set({b, subassembly})};
    const tag_t scalar = SCALAR_create_dist_comp_sets(part, kOption, sets);
    ASSERT_NE(scalar, NULL_TAG);
    // Either set gone: the application's evaluation fails and keeps the value.
    for (int gone = 0; gone < 2; ++gone) {
        const OM_undo_mark_t before = OM_set_undo_mark();
        UPDATE_log_entity_to_delete(sets[gone]);
        UPDATE_do_update();
        double value = -1.0;
        EXPECT_EQ(Parms(scalar)->EvalParmsOnly(&value), SO_evaluate_failed) << gone;
        EXPECT_EQ(value, SCALAR_ask_double(scalar)) << gone;
        OM_rollback_to_mark(before);
    }
    const OM_undo_mark_t mark = OM_set_undo_mark();
    UPDATE_log_entity_to_delete(sets[1]);
    UPDATE_do_update();
    ASSERT_FALSE(CSET_is_cset(sets[1]));
    ASSERT_NE(TAG_ask_pointer_of_tag(scalar), nullptr);
    EXPECT_TRUE(RM_ask_deleted_parent_state(scalar));
    EXPECT_FALSE(Parms(scalar)->can_so_update(nullptr, nullptr));
    double value = -1.0;
    EXPECT_EQ(Parms(scalar)->EvalParmsOnly(&value), SO_evaluate_failed);
    EXPECT_EQ(value, SCALAR_ask_double(scalar));
    MoveInstance(OCC_ask_instance_of_part_occ(a), Move(10, 10, 0));
    EXPECT_NEAR(SCALAR_ask_double(scalar), 30.0, 30.0 * kRelative);

    OM_rollback_to_mark(mark);
    ASSERT_TRUE(CSET_is_cset(sets[1]));
    EXPECT_NEAR(SCALAR_ask_double(scalar), 30.0, 30.0 * kRelative);
    MoveInstance(OCC_ask_instance_of_part_occ(a), Move(10, 10, 0));
    const double toB = std::hypot(30.0, 10.0) - 10.0;
    EXPECT_NEAR(SCALAR_ask_double(scalar), toB, toB * kRelative);
}

TEST_F(ComponentSetDistances, AFailedSetMeasurementRaisesInBothModesAndKeepsTheValue) {
    const tag_t sets[2] = {Set({a}), Set({b})};
    const tag_t scalar = SCALAR_create_dist_comp_sets(part, kOption, sets);
    ASSERT_NE(scalar, NULL_TAG);
    EXPECT_TRUE(Parms(scalar)->can_so_update(nullptr, nullptr));

    // b's part loses its kernel body: the set holds no solid, so the scalar may
    // not update, and a measurement never passes off zeroed outputs as a distance.
    const tag_t bPart = OCC_ask_prototype_of_occ(b);
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(bPart));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (PX_ask_ptag_of_zw_eid(t)) PX_forget_zw_eid(t);
    EXPECT_FALSE(Parms(scalar)->can_so_update(nullptr, nullptr));
    for (bool application : {false, true}) {
        double value = -1.0;
        const std::string text = testsupport::RaisedText(PX_ERROR_no_result, [&] {
            Parms(scalar)->evaluate_parms(SO_update_mode_normal, 30.0, application, &value);
        });
        EXPECT_NE(text.find("Failed to get minimum distance between two component sets"), std::string::npos) << text;
        EXPECT_EQ(value, 30.0) << "application " << application;
    }
    EXPECT_NEAR(SCALAR_ask_double(scalar), 30.0, 30.0 * kRelative);
}

TEST_F(ComponentSetDistances, RefusalsOfTheSetTheCreatorAndTheSetter) {
    const tag_t sets[2] = {Set({a}), Set({b})};
    const tag_t scalar = SCALAR_create_dist_comp_sets(part, kOption, sets);
    const auto count = [&] { return std::vector<double>{double(testsupport::CountOfType(part, SCALAR_ENTITY_TYPE))}; };
    // The creator makes nothing unless both tags are component sets.
    const tag_t notSets[][2] = {{sets[0], a}, {a, sets[1]}, {a, b}, {NULL_TAG, sets[1]}};
    for (const auto& pair : notSets) {
        const auto before = count();
        EXPECT_EQ(SCALAR_create_dist_comp_sets(part, kOption, pair), NULL_TAG);
        EXPECT_EQ(count(), before);
    }
    EXPECT_EQ(SCALAR_create_dist_comp_sets(part, kOption, nullptr), NULL_TAG);

    const auto definition = [&] {
        tag_t s0, s1;
        SCALAR_dist_component_sets_ask_objects(scalar, &s0, &s1);
        return std::vector<double>{double(s0), double(s1), SCALAR_ask_double(scalar)};
    };
    const tag_t stranger = SpherePart("cset_stranger", 1.0);
    const tag_t elsewhere = testsupport::PlaceInAssembly(TestPart("cset_other_assembly"), stranger, Move(0, 0, 0).m,
                                                         "stranger");
    const tag_t one = a;
    const testsupport::CodedRefusalCase cases[] = {
        {"a setter given a component for a set", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_dist_component_sets_set_definition(scalar, kOption, notSets[0]); }, definition},
        {"a setter given a component for the first set", SCALAR_ERR_INVALID_INPUT,
         [&] { SCALAR_dist_component_sets_set_definition(scalar, kOption, notSets[1]); }, definition},
        {"a set of a component of another assembly", DOCU_ERR_OCC, [&] { CSET_create(part, 1, &elsewhere); }, count},
        {"a set of a part for a component", DOCU_ERR_OCC, [&] { CSET_create(part, 1, &stranger); }, count},
        {"a negative count", DOCU_ERR_BAD_ARGUMENT, [&] { CSET_create(part, -1, &one); }, count},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

TEST(ComponentSetFiles, ASetAndItsDistanceSurviveSaveAndReopenWithAnUnloadedComponent) {
    testsupport::ScratchPart assembly("cset_saved_assembly");
    const tag_t ball = SpherePart("cset_saved_ball", 5.0);
    const tag_t a = testsupport::PlaceInAssembly(assembly.Tag(), ball, Move(0, 0, 0).m, "a");
    const tag_t b = testsupport::PlaceInAssembly(assembly.Tag(), ball, Move(0, 0, 25).m, "b");
    const tag_t members[2][1] = {{a}, {b}};
    const tag_t sets[2] = {CSET_create(assembly.Tag(), 1, members[0]), CSET_create(assembly.Tag(), 1, members[1])};
    ASSERT_NE(SCALAR_create_dist_comp_sets(assembly.Tag(), kOption, sets), NULL_TAG);
    UPDATE_clear_log();
    // The component's part is closed too, so that the assembly opens without it.
    PART_save(assembly.Tag(), nullptr);
    PART_close(assembly.Tag());
    PART_close(ball);
    const tag_t reopened = PART_open(assembly.Path().c_str());
    assembly.Reopened(reopened);

    tag_t scalar = NULL_TAG;
    std::vector<tag_t> loadedSets;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(reopened));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t; t = OM_cycle_root_object_group(group, t)) {
        if (SCALAR_is_scalar(t) && SO_is_so(t)) scalar = t;
        if (CSET_is_cset(t)) loadedSets.push_back(t);
    }
    ASSERT_NE(scalar, NULL_TAG);
    ASSERT_EQ(loadedSets.size(), 2u);
    tag_t s0, s1;
    SCALAR_dist_component_sets_ask_objects(scalar, &s0, &s1);
    ASSERT_TRUE(CSET_is_cset(s0));
    ASSERT_EQ(CSET_ask_components(s0).size(), 1u);
    EXPECT_TRUE(OCC_is_part_occurrence(CSET_ask_components(s0)[0]));
    EXPECT_NEAR(SCALAR_ask_double(scalar), 15.0, 15.0 * kRelative);

    // The reopened assembly leaves its component unloaded: the sets hold no solid
    // to measure, so the scalar may not update and a measurement raises rather
    // than report a distance; the value stays.
    EXPECT_FALSE(PART_is_part_loaded(OCC_ask_prototype_of_occ(CSET_ask_components(s0)[0])));
    auto* parms = static_cast<SCALAR_dist_comp_sets_parms*>(SO_ask_parms(scalar));
    EXPECT_FALSE(parms->can_so_update(nullptr, nullptr));
    double value = 0.0;
    testsupport::RaisedText(PX_ERROR_no_result, [&] { parms->EvalParmsOnly(&value); });
    EXPECT_NEAR(SCALAR_ask_double(scalar), 15.0, 15.0 * kRelative);
}
