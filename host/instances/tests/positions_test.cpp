// Positions of instances besides their own transforms: overrides of a higher
// assembly, positions and suppressions of configurations, explosions; the order
// in which they apply, position versions, and refused input.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using testsupport::CodeOf;
using testsupport::TempPath;

namespace {

void Move(double tx, double ty, double tz, double m[16]) {
    const double r[16] = {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
    std::copy(r, r + 16, m);
}

// Assembly (mm) > sub-assembly (mm) > leaf (inches): the leaf 5 up in the
// sub-assembly, the sub-assembly 10 along X in the assembly.
class Positions : public ::testing::Test {
protected:
    void SetUp() override {
        assy = PART_create_part(TempPath("pos_assy.prt").c_str(), PART_UNITS_MM, nullptr);
        sub = PART_create_part(TempPath("pos_sub.prt").c_str(), PART_UNITS_MM, nullptr);
        leaf = PART_create_part(TempPath("pos_leaf.prt").c_str(), PART_UNITS_INCHES, nullptr);
        double m[16];
        Move(0, 5, 0, m);
        leafInSub = OCC_create_instance(sub, leaf, m, "LEAF");
        Move(10, 0, 0, m);
        subInAssy = OCC_create_instance(assy, sub, m, "SUB");
        root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assy));
        subOcc = OCC_ask_children_of_part_occ(root).at(0);
        leafOcc = OCC_ask_children_of_part_occ(subOcc).at(0);
    }
    void TearDown() override {
        for (tag_t p : {assy, sub, leaf})
            if (PART_is_part_loaded(p)) PART_close(p);
    }
    // Where the leaf's origin lies in the assembly, and in the sub-assembly's own tree.
    std::array<double, 3> LeafOrigin(tag_t partOcc) {
        double t[16];
        OCC_ask_transform_of_part_occ(partOcc, t);
        return {t[3], t[7], t[11]};
    }
    tag_t LeafInSubTree() {
        tag_t subRoot = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(sub));
        return OCC_ask_children_of_part_occ(subRoot).at(0);
    }
    tag_t assy = 0, sub = 0, leaf = 0, leafInSub = 0, subInAssy = 0, root = 0, subOcc = 0, leafOcc = 0;
};

using Origin = std::array<double, 3>;

TEST_F(Positions, OverrideOfAHigherAssemblyMovesTheComponentInItsTreeOnly) {
    const tag_t path[2] = {leafInSub, subInAssy};
    const int before = OCC_ask_instance_position_version(leafInSub);
    double m[16];
    Move(1, 2, 3, m);
    const tag_t override = OCC_create_override(assy, 2, path, m);
    EXPECT_GT(OCC_ask_instance_position_version(leafInSub), before);
    EXPECT_EQ(LeafOrigin(leafOcc), (Origin{11, 2, 3}));
    EXPECT_EQ(LeafOrigin(LeafInSubTree()), (Origin{0, 5, 0}));

    tag_t* overrides = nullptr;
    OCC_ask_overrides_of_instance_path(2, path, &overrides);
    ASSERT_NE(overrides, nullptr);
    EXPECT_EQ(overrides[0], override);
    EXPECT_EQ(overrides[1], NULL_TAG);
    SM_free(overrides);
    // The same path overridden again replaces the override.
    Move(0, 0, 0, m);
    EXPECT_EQ(OCC_create_override(assy, 2, path, m), override);
    EXPECT_EQ(LeafOrigin(leafOcc), (Origin{10, 0, 0}));
    // Without overrides on a path the answer is null.
    OCC_ask_overrides_of_instance_path(1, &subInAssy, &overrides);
    EXPECT_EQ(overrides, nullptr);

    // A path that does not lead up to the assembly, or a singular transform.
    const tag_t reversed[2] = {subInAssy, leafInSub};
    EXPECT_EQ(CodeOf([&] { OCC_create_override(assy, 2, reversed, m); }), DOCU_ERR_OCC);
    double flat[16] = {0};
    EXPECT_EQ(CodeOf([&] { OCC_create_override(assy, 2, path, flat); }), DOCU_ERR_OCC);
}

TEST_F(Positions, ConfigurationPositionsComeBeforeOverridesAndFollowTheConfigurationShown) {
    const tag_t path[2] = {leafInSub, subInAssy};
    double m[16];
    Move(0, 0, 9, m);
    OCC_create_override(assy, 2, path, m);
    const tag_t standard = CONFG_ask_default_configuration(assy);
    EXPECT_EQ(CONFG_ask_default_configuration(assy), standard);
    EXPECT_EQ(CONFG_ask_configuration(root), standard);
    const tag_t other = CONFG_create_configuration(assy, "Open");
    Move(0, 7, 0, m);
    CONFG_set_position(other, 2, path, m);
    double got[16];
    EXPECT_TRUE(CONFG_ask_position(other, 2, path, got));
    EXPECT_FALSE(CONFG_ask_position(standard, 2, path, got));

    EXPECT_EQ(LeafOrigin(leafOcc), (Origin{10, 0, 9}));  // the override
    CONFG_set_configuration(root, other);
    EXPECT_EQ(CONFG_ask_configuration(root), other);
    EXPECT_EQ(LeafOrigin(leafOcc), (Origin{10, 7, 0}));  // the configuration wins
    EXPECT_TRUE(CONFG_does_path_use_configuration(other, 2, path, other));
    EXPECT_FALSE(CONFG_does_path_use_configuration(other, 2, path, standard));
    EXPECT_EQ(CodeOf([&] { CONFG_set_configuration(subOcc, other); }), DOCU_ERR_OCC);

    // Undone, the configuration shown goes back.
    OM_undo_mark_t mark = OM_set_undo_mark();
    CONFG_set_configuration(root, NULL_TAG);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(LeafOrigin(leafOcc), (Origin{10, 7, 0}));
}

TEST_F(Positions, SuppressionAndPathChecks) {
    EXPECT_TRUE(CONFG_is_component_unsuppressed(leafInSub));
    CONFG_set_component_suppressed(CONFG_ask_default_configuration(sub), leafInSub, true);
    EXPECT_FALSE(CONFG_is_component_unsuppressed(leafInSub));
    EXPECT_TRUE(CONFG_is_component_unsuppressed(subInAssy));
    CONFG_set_component_suppressed(CONFG_ask_default_configuration(sub), leafInSub, false);
    EXPECT_TRUE(CONFG_is_component_unsuppressed(leafInSub));

    struct Case {
        tag_t part;
        std::vector<tag_t> path;
        bool good;
    };
    const Case cases[] = {
        {assy, {leafInSub, subInAssy}, true},
        {assy, {subInAssy}, true},
        {sub, {leafInSub}, true},
        {assy, {leafInSub}, false},  // its top lies in the sub-assembly
        {assy, {subInAssy, leafInSub}, false},
        {assy, {}, true},
        {assy, {leafInSub, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CONFG__check_instance_path(c.part, static_cast<int>(c.path.size()), c.path.data(), false), c.good);
    }
    EXPECT_EQ(CodeOf([&] { CONFG__check_instance_path(assy, 1, &leafInSub, true); }), DOCU_ERR_OCC);
}

// The default configuration is remembered per part; what is remembered is never
// taken once undo or deletion has made it stale.
TEST_F(Positions, DefaultConfigurationIsFoundAgainWhenItsRememberedAnswerIsStale) {
    EXPECT_TRUE(CONFG_is_component_unsuppressed(leafInSub));  // no configuration yet
    OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t first = CONFG_ask_default_configuration(sub);
    CONFG_set_component_suppressed(first, leafInSub, true);
    EXPECT_FALSE(CONFG_is_component_unsuppressed(leafInSub));
    OM_rollback_to_mark(mark);  // the default is gone again
    EXPECT_TRUE(CONFG_is_component_unsuppressed(leafInSub));
    const tag_t second = CONFG_ask_default_configuration(sub);
    EXPECT_NE(second, first);
    EXPECT_EQ(CONFG_ask_default_configuration(sub), second);

    CONFG_set_component_suppressed(second, leafInSub, true);
    CONFG_create_configuration(sub, "Other");
    OM_delete_object_of_tag(second);
    EXPECT_TRUE(CONFG_is_component_unsuppressed(leafInSub));  // only a non-default one is left
    const tag_t third = CONFG_ask_default_configuration(sub);
    EXPECT_NE(third, second);
    CONFG_set_component_suppressed(third, leafInSub, true);
    EXPECT_FALSE(CONFG_is_component_unsuppressed(leafInSub));
}

TEST_F(Positions, ExplosionDisplacesAfterThePartOccurrencesOwnTransform) {
    const tag_t explosion = OCC_create_explosion(assy, "Exploded");
    const tag_t shadow = OCC_ask_shadow_part_occ(explosion, leafOcc);
    EXPECT_EQ(OCC_ask_shadow_part_occ(explosion, leafOcc), shadow);
    EXPECT_TRUE(OCC_is_shadow_part_occ(shadow));
    EXPECT_FALSE(OCC_is_shadow_part_occ(leafOcc));
    EXPECT_EQ(LeafOrigin(shadow), (Origin{10, 5, 0}));
    // A quarter turn about Z after the placement: the origin (10, 5) turns to (-5, 10).
    const double turn[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_set_exploded_position(explosion, leafOcc, turn);
    EXPECT_EQ(LeafOrigin(shadow), (Origin{-5, 10, 0}));
    EXPECT_EQ(LeafOrigin(leafOcc), (Origin{10, 5, 0}));
    EXPECT_EQ(OCC_ask_configuration_of_shadow_part(explosion), CONFG_ask_default_configuration(assy));
    // Part occurrences of another tree have no shadow in it.
    EXPECT_EQ(CodeOf([&] { OCC_ask_shadow_part_occ(explosion, LeafInSubTree()); }), DOCU_ERR_OCC);
}

}  // namespace
