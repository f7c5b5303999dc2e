// Assemblies: occurrence trees, entity occurrences, transforms between an
// occurrence and its prototype, units, instance paths and refused input.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "instances/component_pattern.h"
#include "instances/context.h"
#include "instances/light_weight_occ.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using testsupport::CodeOf;
using testsupport::TempPath;

namespace {

// Rotation by 90 degrees about Z, then a translation.
void Placement(double tx, double ty, double tz, bool rotate, double m[16]) {
    const double r[16] = {rotate ? 0.0 : 1.0,
                          rotate ? -1.0 : 0.0,
                          0,
                          tx,
                          rotate ? 1.0 : 0.0,
                          rotate ? 0.0 : 1.0,
                          0,
                          ty,
                          0,
                          0,
                          1,
                          tz,
                          0,
                          0,
                          0,
                          1};
    std::copy(r, r + 16, m);
}

class Occ : public ::testing::Test {
protected:
    void SetUp() override {
        assy = PART_create_part(TempPath("assy.prt").c_str(), PART_UNITS_MM, nullptr);
        sub = PART_create_part(TempPath("sub.prt").c_str(), PART_UNITS_MM, nullptr);
        leaf = PART_create_part(TempPath("leaf.prt").c_str(), PART_UNITS_INCHES, nullptr);
        double m[16];
        Placement(0, 5, 0, false, m);
        leafInSub = OCC_create_instance(sub, leaf, m, "LEAF");
        Placement(10, 0, 0, true, m);
        subInAssy = OCC_create_instance(assy, sub, m, "SUB");
        root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assy));
    }
    void TearDown() override {
        for (tag_t p : {assy, sub, leaf})
            if (PART_is_part_loaded(p)) PART_close(p);
    }
    // The part occurrence of the leaf below the sub-assembly in the assembly's tree.
    tag_t LeafOcc() {
        tag_t subOcc = OCC_ask_children_of_part_occ(root).at(0);
        return OCC_ask_children_of_part_occ(subOcc).at(0);
    }
    tag_t assy = 0, sub = 0, leaf = 0, leafInSub = 0, subInAssy = 0, root = 0;
};

TEST_F(Occ, TreesFollowInstances) {
    tag_t leafOcc = LeafOcc();
    EXPECT_TRUE(OCC_is_part_occurrence(leafOcc));
    EXPECT_EQ(OCC_ask_prototype_of_occ(leafOcc), leaf);
    EXPECT_EQ(OCC_ask_instance_of_part_occ(leafOcc), leafInSub);
    EXPECT_EQ(OCC_ask_part_of_part_occ(leafOcc), assy);  // the part that holds the tree
    EXPECT_EQ(OCC_ask_child_of_instance(subInAssy), sub);
    EXPECT_EQ(OCC_ask_parent_of_instance(subInAssy), assy);
    EXPECT_EQ(OCC_ask_part_occurrence(OCC_ask_part_occurrence(leafOcc)), root);
    EXPECT_EQ(OCC_ask_part_occurrence(root), NULL_TAG);

    // A second leaf placed in the sub-assembly appears in the assembly's tree too.
    double m[16];
    Placement(0, 0, 7, false, m);
    OCC_create_instance(sub, leaf, m, "LEAF2");
    tag_t subOcc = OCC_ask_children_of_part_occ(root).at(0);
    EXPECT_EQ(OCC_ask_children_of_part_occ(subOcc).size(), 2u);
    // The sub-assembly's own tree has them as well.
    tag_t subRoot = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(sub));
    EXPECT_EQ(OCC_ask_children_of_part_occ(subRoot).size(), 2u);
}

TEST_F(Occ, PointsDirectionsLengthsAndMatricesBetweenOccurrenceAndPrototype) {
    tag_t leafOcc = LeafOcc();
    const double p[3] = {1, 0, 0};
    double q[3];
    OCC_transform_point(p, leafOcc, q);  // (1, 5, 0) in sub, then rotated and moved
    EXPECT_NEAR(q[0], 5.0, 1e-12);
    EXPECT_NEAR(q[1], 1.0, 1e-12);
    EXPECT_NEAR(q[2], 0.0, 1e-12);
    double back[3];
    OCC_untransform_point(q, leafOcc, back);
    EXPECT_NEAR(back[0], 1.0, 1e-12);
    EXPECT_NEAR(back[1], 0.0, 1e-12);
    OCC_transform_direction(p, leafOcc, q);
    EXPECT_NEAR(q[1], 1.0, 1e-12);
    EXPECT_NEAR(q[0], 0.0, 1e-12);
    OCC_untransform_vector(q, leafOcc, back);
    EXPECT_NEAR(back[0], 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(OCC_transform_length(2.0, leafOcc), 2.0);

    // A frame at the prototype's origin with its axes: carried as origin and rows.
    const double frame[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double mapped[16];
    OCC_transform_matrix(frame, leafOcc, mapped);
    EXPECT_NEAR(mapped[3], 5.0, 1e-12);  // origin (0, 5, 0) in sub -> (5, 0, 0)
    EXPECT_NEAR(mapped[1], 1.0, 1e-12);  // X row becomes (0, 1, 0)
    double again[16];
    OCC_untransform_matrix(mapped, leafOcc, again);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(again[i], frame[i], 1e-12) << i;

    // A homogeneous scale of 0.5 doubles lengths.
    double m[16];
    Placement(0, 0, 0, false, m);
    m[15] = 0.5;
    OCC_set_instance_transform(subInAssy, m);
    EXPECT_DOUBLE_EQ(OCC_transform_length(3.0, leafOcc), 6.0);
    OCC_transform_point(p, leafOcc, q);
    EXPECT_NEAR(q[1], 10.0, 1e-12);
    // A plain object is its own occurrence: identity.
    OCC_transform_point(p, leaf, q);
    EXPECT_DOUBLE_EQ(q[0], 1.0);
}

TEST_F(Occ, EntityOccurrencesAndUnits) {
    tag_t leafOcc = LeafOcc();
    tag_t width = EXP_create_exp_tag(leaf, "width = 3");
    EXPECT_EQ(OCC_find_occurrence(leafOcc, width), NULL_TAG);
    tag_t occ = OCC_establish_occurrence(leafOcc, width);
    EXPECT_TRUE(OCC_is_entity_occurrence(occ));
    EXPECT_EQ(OCC_establish_occurrence(leafOcc, width), occ);  // one per part occurrence
    EXPECT_EQ(OCC_find_occurrence(leafOcc, occ), occ);         // an occurrence stands for its prototype
    EXPECT_EQ(OCC_ask_prototype_of_occ(occ), width);
    EXPECT_EQ(OCC_ask_part_occurrence(occ), leafOcc);
    EXPECT_EQ(OCC_map_object(width, occ), occ);
    EXPECT_EQ(OCC_map_object(width, leaf), width);
    EXPECT_EQ(OCC_ask_occurrences_of_entity(width), (std::vector<tag_t>{occ}));
    double t1[16], t2[16];
    OCC_ask_transform_of_occurrence(occ, t1);
    OCC_ask_transform_of_part_occ(leafOcc, t2);
    EXPECT_EQ(std::vector<double>(t1, t1 + 16), std::vector<double>(t2, t2 + 16));

    // The leaf is in inches, the assembly in millimetres.
    EXPECT_DOUBLE_EQ(OCC_ask_units_scale(occ), 25.4);
    EXPECT_DOUBLE_EQ(OCC_ask_units_scale(OCC_ask_part_occurrence(leafOcc)), 1.0);
    EXPECT_DOUBLE_EQ(OCC_ask_units_scale(width), 1.0);
    // An object of another part has no occurrence here.
    tag_t other = EXP_create_exp_tag(sub, "other = 1");
    EXPECT_EQ(CodeOf([&] { OCC_establish_occurrence(leafOcc, other); }), DOCU_ERR_OCC);
}

// Queries of the tree by part and by entity, names, boxes and the pointer forms.
TEST_F(Occ, TreeQueriesBoxesAndPointerForms) {
    tag_t leafOcc = LeafOcc();
    tag_t subOcc = OCC_ask_parent_part_occ(leafOcc);
    EXPECT_EQ(OCC_ask_parent_part_occ(subOcc), root);
    EXPECT_EQ(OCC_ask_parent_part_occ(root), NULL_TAG);
    tag_t occPart = OCC_ask_occ_part_of_part(assy);
    EXPECT_EQ(OCC_ask_part_occs_in_part(occPart, leaf), (std::vector<tag_t>{leafOcc}));
    EXPECT_EQ(OCC_ask_part_occs_in_part(occPart, sub), (std::vector<tag_t>{subOcc}));
    EXPECT_EQ(CodeOf([&] { OCC_ask_part_occs_in_part(assy, leaf); }), DOCU_ERR_OCC);
    EXPECT_STREQ(OCC_ask_name(leafInSub), "LEAF");

    tag_t width = EXP_create_exp_tag(leaf, "width = 3");
    tag_t inAssy = OCC_establish_occurrence(leafOcc, width);
    tag_t subLeafOcc = OCC_ask_children_of_part_occ(OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(sub))).at(0);
    tag_t inSub = OCC_establish_occurrence(subLeafOcc, width);
    EXPECT_EQ(OCC_ask_occs_of_entity_in_part(width, assy), (std::vector<tag_t>{inAssy}));
    EXPECT_EQ(OCC_ask_occs_of_entity_in_part(width, sub), (std::vector<tag_t>{inSub}));

    // The unit box at the leaf: (x, y) -> (10 - (y + 5), x), z kept.
    const double box[6] = {0, 1, 0, 1, 0, 2};
    double out[6];
    OCC_transform_box(box, leafOcc, out);
    const double expected[6] = {4, 5, 0, 1, 0, 2};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], expected[i], 1e-12) << i;

    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(inAssy);
    EXPECT_TRUE(OCC_is_occurrence_p(object));
    EXPECT_FALSE(OCC_is_occurrence_p(TAG_ask_pointer_of_tag(width)));
    EXPECT_FALSE(OCC_is_occurrence_p(nullptr));
    const double p[3] = {1, 0, 0};
    double q[3];
    OCC_transform_point_p(p, object, q);
    EXPECT_NEAR(q[0], 5.0, 1e-12);
    EXPECT_NEAR(q[1], 1.0, 1e-12);
    OCC_transform_direction_p(p, object, q);
    EXPECT_NEAR(q[1], 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(OCC_transform_length_p(2.0, object), 2.0);
    EXPECT_EQ(CodeOf([&] { OCC_transform_point_p(p, nullptr, q); }), DOCU_ERR_BAD_ARGUMENT);

    EXPECT_EQ(CodeOf([&] { es__ftn_reject_occurrence(inAssy); }), DOCU_ERR_OCC);
    tag_t prototypePart = 1, positioning = 1;
    OCC_ask_prototype_part_and_positioning_part_occ(inAssy, &prototypePart, &positioning);
    EXPECT_EQ(prototypePart, leaf);
    EXPECT_EQ(positioning, leafOcc);
    OCC_ask_prototype_part_and_positioning_part_occ(width, &prototypePart, &positioning);
    EXPECT_EQ(prototypePart + positioning, NULL_TAG);
    es__ftn_reject_occurrence(width);

    // Deleting the occurrences of one part leaves the others; then all go.
    OCC_delete_occurrences2(width, sub);
    EXPECT_EQ(OCC_ask_occurrences_of_entity(width), (std::vector<tag_t>{inAssy}));
    OCC_delete_occurrences(width);
    EXPECT_TRUE(OCC_ask_occurrences_of_entity(width).empty());
    EXPECT_NE(TAG_ask_pointer_of_tag(width), nullptr);
}

TEST_F(Occ, InstancePaths) {
    tag_t leafOcc = LeafOcc();
    OCC_instance_path* path = OCC_build_ipath_of_part_occ(leafOcc);
    EXPECT_EQ(path->instances, (std::vector<tag_t>{leafInSub, subInAssy}));
    EXPECT_EQ(OCC_map_part_occ_using_ipath(root, path), leafOcc);
    OCC_delete_instance_path(path);
    tag_t wrongWay[2] = {subInAssy, leafInSub};
    path = OCC_build_ipath_of_instances(2, wrongWay);
    EXPECT_EQ(OCC_map_part_occ_using_ipath(root, path), NULL_TAG);
    OCC_delete_instance_path(path);
    EXPECT_EQ(CodeOf([&] { OCC_build_ipath_of_instances(1, &leaf); }), DOCU_ERR_OCC);
}

TEST_F(Occ, RefusedInstancesChangeNothing) {
    double m[16];
    Placement(0, 0, 0, false, m);
    std::size_t before = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { OCC_create_instance(leaf, assy, m, "LOOP"); }), DOCU_ERR_OCC);
    EXPECT_EQ(CodeOf([&] { OCC_create_instance(sub, sub, m, "SELF"); }), DOCU_ERR_OCC);
    double singular[16] = {};
    EXPECT_EQ(CodeOf([&] { OCC_create_instance(assy, leaf, singular, "FLAT"); }), DOCU_ERR_OCC);
    EXPECT_EQ(CodeOf([&] { OCC_create_instance(assy, root, m, "NOPART"); }), DOCU_ERR_OCC);
    EXPECT_EQ(OM_ask_object_count(), before);
    EXPECT_EQ(CodeOf([&] { OCC_invert_transform(singular, m); }), DOCU_ERR_OCC);

    double a[16], b[16], ab[16], inv[16], id[16];
    Placement(1, 2, 3, true, a);
    Placement(-4, 0, 1, false, b);
    OCC_compose_transforms(a, b, ab);  // a, then b
    const double p[3] = {1, 1, 1};
    double viaA[3], viaAb[3], viaBoth[3];
    OCC_apply_transform_to_pt(a, p, viaA);
    OCC_apply_transform_to_pt(b, viaA, viaBoth);
    OCC_apply_transform_to_pt(ab, p, viaAb);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(viaAb[i], viaBoth[i], 1e-12);
    OCC_invert_transform(ab, inv);
    OCC_compose_transforms(ab, inv, id);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(id[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12);
}

}  // namespace

namespace {

// A component pattern of the assembly: only the objects it is laid out by count
// as driving it (its components do not); a pattern that goes drives nothing, and
// bad counts, dead drivers and components of another tree are refused with
// nothing made.
TEST_F(Occ, ComponentPatternsAndTheObjectsTheyAreLaidOutBy) {
    const tag_t subOcc = OCC_ask_children_of_part_occ(root).at(0);
    Orvo::Assy::PatternManager* manager = Orvo::Assy::PatternManager::GetInstance();
    EXPECT_EQ(manager, Orvo::Assy::PatternManager::GetInstance());
    const tag_t pattern = COMPONENT_PATTERN_create(assy, 1, &subOcc, 1, &subInAssy);
    EXPECT_TRUE(manager->IsSOReferencedByComponentPattern(subInAssy));
    EXPECT_FALSE(manager->IsSOReferencedByComponentPattern(subOcc));
    EXPECT_FALSE(manager->IsSOReferencedByComponentPattern(NULL_TAG));
    OM_delete_object(TAG_ask_pointer_of_tag(pattern));
    EXPECT_FALSE(manager->IsSOReferencedByComponentPattern(subInAssy));

    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { COMPONENT_PATTERN_create(assy, -1, nullptr, 0, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    const tag_t dead = pattern;
    EXPECT_EQ(CodeOf([&] { COMPONENT_PATTERN_create(assy, 0, nullptr, 1, &dead); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { COMPONENT_PATTERN_create(sub, 1, &subOcc, 0, nullptr); }), DOCU_ERR_OCC);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

TEST_F(Occ, DesignInContext) {
    const double p[3] = {1, 0, 0};
    double q[3];
    CONTEXT_set_root_part_quiet(assy);
    CONTEXT_set_work_occ(NULL_TAG);
    EXPECT_FALSE(CONTEXT_ask_in_context());
    CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, p, CONTEXT_GEOMETRY_ROOT, q);
    EXPECT_DOUBLE_EQ(q[0], 1.0);

    // The leaf is an inch part in a millimetre assembly: a point of the work part
    // is scaled into millimetres before it is placed, and back after.
    tag_t leafOcc = LeafOcc();
    CONTEXT_set_work_part(leaf);
    CONTEXT_set_work_occ(leafOcc);
    EXPECT_TRUE(CONTEXT_ask_in_context());
    CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, p, CONTEXT_GEOMETRY_ROOT, q);
    EXPECT_NEAR(q[0], 5.0, 1e-12);
    EXPECT_NEAR(q[1], 25.4, 1e-12);
    double back[3];
    CONTEXT_adjust_point(CONTEXT_GEOMETRY_ROOT, q, CONTEXT_GEOMETRY_WORK, back);
    EXPECT_NEAR(back[0], 1.0, 1e-12);
    EXPECT_NEAR(back[1], 0.0, 1e-12);
    // Directions turn but keep their length.
    double v[3];
    CONTEXT_adjust_vector(CONTEXT_GEOMETRY_WORK, p, CONTEXT_GEOMETRY_ROOT, v);
    EXPECT_NEAR(v[1], 1.0, 1e-12);
    const double x[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double m[9];
    CONTEXT_adjust_matrix(CONTEXT_GEOMETRY_WORK, x, CONTEXT_GEOMETRY_ROOT, m);
    EXPECT_NEAR(m[1], 1.0, 1e-12);   // X row turned onto Y
    EXPECT_NEAR(m[3], -1.0, 1e-12);  // Y row turned onto -X
    EXPECT_EQ(CodeOf([&] { CONTEXT_adjust_point(2, p, 3, q); }), DOCU_ERR_BAD_ARGUMENT);
    CONTEXT_set_work_occ(NULL_TAG);
}

}  // namespace

namespace {

// A part placed in another of different units: the instance's translation is in
// the holder's units, and a path of such levels must bring each translation into
// the root's units. The reference walks up level by level: convert the point into
// the holder's units, then apply the instance's own transform.
TEST(OccUnits, UnitChangesAlongAPathPlaceTheLeafRight) {
    auto factor = [](int from, int to) { return from == to ? 1.0 : from == PART_UNITS_INCHES ? 25.4 : 1 / 25.4; };
    struct Level {
        double tx, ty, tz;
        bool rotate;
    };
    const Level levels[3] = {{100, 0, 0, false}, {1, 2, 0, true}, {-3, 0.5, 4, true}};
    const double p[3] = {0.25, -2, 3};
    int made = 0;
    // Every assignment of inches and millimetres to a root and three levels below it.
    for (int units = 0; units < 16; ++units) {
        SCOPED_TRACE("units mask " + std::to_string(units));
        tag_t parts[4];
        int unitOf[4];
        for (int i = 0; i < 4; ++i) {
            unitOf[i] = (units >> i) & 1 ? PART_UNITS_INCHES : PART_UNITS_MM;
            parts[i] = PART_create_part(TempPath("units" + std::to_string(made++) + ".prt").c_str(), unitOf[i],
                                        nullptr);
        }
        double raw[3][16];
        for (int i = 0; i < 3; ++i) {
            Placement(levels[i].tx, levels[i].ty, levels[i].tz, levels[i].rotate, raw[i]);
            OCC_create_instance(parts[i], parts[i + 1], raw[i], "L");
        }
        tag_t occ = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(parts[0]));
        for (int i = 0; i < 3; ++i) occ = OCC_ask_children_of_part_occ(occ).at(0);

        double expected[3] = {p[0], p[1], p[2]};
        for (int i = 2; i >= 0; --i) {
            const double f = factor(unitOf[i + 1], unitOf[i]);
            const double inHolder[3] = {expected[0] * f, expected[1] * f, expected[2] * f};
            OCC_apply_transform_to_pt(raw[i], inHolder, expected);
        }
        const double scale = OCC_ask_units_scale(occ);
        EXPECT_DOUBLE_EQ(scale, factor(unitOf[3], unitOf[0]));
        const double scaled[3] = {p[0] * scale, p[1] * scale, p[2] * scale};
        double got[3], inContext[3], back[3];
        OCC_transform_point(scaled, occ, got);
        CONTEXT_set_root_part_quiet(parts[0]);
        CONTEXT_set_work_part(parts[3]);
        CONTEXT_set_work_occ(occ);
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, p, CONTEXT_GEOMETRY_ROOT, inContext);
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_ROOT, inContext, CONTEXT_GEOMETRY_WORK, back);
        CONTEXT_set_work_occ(NULL_TAG);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k], expected[k], 1e-11) << k;
            EXPECT_NEAR(inContext[k], expected[k], 1e-11) << k;
            EXPECT_NEAR(back[k], p[k], 1e-12) << k;
        }
        // The composed transform carries no unit scale: lengths and directions keep
        // their size, and only the separate factor converts units.
        EXPECT_NEAR(OCC_transform_length(1.0, occ), 1.0, 1e-14);
        double t[16];
        OCC_ask_transform_of_part_occ(occ, t);
        EXPECT_DOUBLE_EQ(t[15], 1.0);
        for (tag_t part : parts) PART_close(part);
    }
}

// The case as a user meets it: a millimetre assembly holds an inch sub-assembly
// at +100 mm, which holds a millimetre part at +1 inch; the part's origin lies at
// x = 125.4 in the assembly.
TEST(OccUnits, MillimetrePartInAnInchSubAssembly) {
    tag_t top = PART_create_part(TempPath("top.prt").c_str(), PART_UNITS_MM, nullptr);
    tag_t sub = PART_create_part(TempPath("subin.prt").c_str(), PART_UNITS_INCHES, nullptr);
    tag_t leaf = PART_create_part(TempPath("leafmm.prt").c_str(), PART_UNITS_MM, nullptr);
    double m[16];
    Placement(100, 0, 0, false, m);
    OCC_create_instance(top, sub, m, "SUB");
    Placement(1, 0, 0, false, m);
    OCC_create_instance(sub, leaf, m, "LEAF");
    tag_t subOcc = OCC_ask_children_of_part_occ(OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(top))).at(0);
    tag_t leafOcc = OCC_ask_children_of_part_occ(subOcc).at(0);
    const double origin[3] = {0, 0, 0};
    double q[3];
    OCC_transform_point(origin, leafOcc, q);
    EXPECT_NEAR(q[0], 125.4, 1e-12);
    CONTEXT_set_root_part_quiet(top);
    CONTEXT_set_work_part(leaf);
    CONTEXT_set_work_occ(leafOcc);
    CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, origin, CONTEXT_GEOMETRY_ROOT, q);
    EXPECT_NEAR(q[0], 125.4, 1e-12);
    // The sub-assembly itself: one level, its own origin at 100 mm.
    OCC_transform_point(origin, subOcc, q);
    EXPECT_NEAR(q[0], 100.0, 1e-12);
    // The box and the frame of the leaf follow the same transform.
    const double box[6] = {0, 1, 0, 1, 0, 1};
    double out[6];
    OCC_transform_box(box, leafOcc, out);
    EXPECT_NEAR(out[0], 125.4, 1e-12);
    EXPECT_NEAR(out[1], 126.4, 1e-12);
    CONTEXT_set_work_occ(NULL_TAG);
    for (tag_t part : {top, sub, leaf}) PART_close(part);
}

}  // namespace

namespace {

// A transform for work-part points adjusted for an occurrence seen in design in
// context takes the prototype's points: the leaf's point (1, 2, 3) in inches is
// 25.4 times that, 5 mm further up Y, in the sub-assembly that is the work part,
// then the transform itself (7 up Z). Out of context, or for anything but an entity
// occurrence, the transform stays.
TEST_F(Occ, TransformsAdjustedForDesignInContext) {
    const tag_t width = EXP_create_exp_tag(leaf, "width = 3");
    const tag_t occ = OCC_establish_occurrence(LeafOcc(), width);
    MTX4_s lift;
    MTX4_identity(&lift);
    lift.m[11] = 7;
    MTX4_s adjusted = lift;
    OCC_adjust_design_in_context_mtx4(occ, &adjusted);
    EXPECT_TRUE(MTX4_is_equal(&adjusted, &lift, 0.0)) << "out of context";
    OCC_adjust_design_in_context_mtx4(occ, nullptr);

    const tag_t rootBefore = CONTEXT_ask_root_part();
    CONTEXT_set_root_part_quiet(assy);
    CONTEXT_set_work_occ(OCC_ask_children_of_part_occ(root).at(0));
    ASSERT_TRUE(CONTEXT_ask_in_context());
    MTX4_s plain = lift;
    OCC_adjust_design_in_context_mtx4(width, &plain);
    OCC_adjust_design_in_context_mtx4(occ, &adjusted);
    OCC_adjust_design_in_context_mtx4(occ, nullptr);
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_root_part_quiet(rootBefore);
    EXPECT_TRUE(MTX4_is_equal(&plain, &lift, 0.0)) << "no occurrence";
    const double p[3] = {1, 2, 3};
    double q[3];
    MTX4_transform_point(&adjusted, p, q);
    EXPECT_NEAR(q[0], 25.4, 1e-12);
    EXPECT_NEAR(q[1], 50.8 + 5.0, 1e-12);
    EXPECT_NEAR(q[2], 76.2 + 7.0, 1e-12);
}

}  // namespace

// The two lightweight-occurrence classes are found under their names, neither is
// a kind of the other, and each makes an entity of the part that can be taken for
// modification.
TEST_F(Occ, LightweightOccurrencesAreEntitiesOfTwoSiblingClasses) {
    const int light = OM_lookup_class("Orvo::OCC_light_weight_occ");
    const int shadow = OM_lookup_class("Orvo::OCC_shadow_light_weight_occ");
    ASSERT_GT(light, 0);
    ASSERT_GT(shadow, 0);
    EXPECT_EQ(light, Orvo::OCC_light_weight_occ::ThisClassId);
    EXPECT_EQ(shadow, Orvo::OCC_shadow_light_weight_occ::ThisClassId);
    EXPECT_FALSE(Orvo::OM::IsSubClass(light, shadow));
    EXPECT_FALSE(Orvo::OM::IsSubClass(shadow, light));
    for (bool isShadow : {false, true}) {
        const tag_t occ = OCC_create_light_weight_occ(assy, isShadow);
        EXPECT_EQ(TAG_ask_pointer_of_tag(occ)->GetClassId(), isShadow ? shadow : light);
        EXPECT_TRUE(RM_is_entity(occ));
        EXPECT_EQ(PART_ask_part_of_object(occ), assy);
        EXPECT_NE(RM_ask_modif_entity(occ, 0), nullptr);
    }
}
