// Sketches of the stand-in: frames refused, constraints by class and the trim's
// deletable rule, the update dropping what died, undo and part files carrying
// sketches with the curves, and the mirror of points in the sketch plane.
#include "planar/sketch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_undo.h"
#include "docu/rm.h"
#include "planar/sketch_members.h"
#include "planar/sketch_patterns.h"
#include "testsupport/entities.h"
#include "testsupport/memory.h"
#include "testsupport/part.h"

namespace {

using Geometry = testsupport::TypedEntity<3>;
// Runs the sketch functions on scratch parts filled with plain entities that stand for curves, and
// compares the tag lists they answer before and after a change. The undo checks share one shape:
// set a mark, change something, check it, roll back and check the earlier state again. After a
// save and reload, objects are looked up anew by class, because the old tags are not used on the
// loaded part. Two helpers, ConsOf and VerticesOf, turn the arrays handed out by the queries into
// vectors.
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kOrigin[3] = {0, 0, 0};

// Copies the array before freeing it, so the caller gets a list of its own that later deletions do
// not disturb. When nothing is found, n = 0 gives an empty range.
std::vector<tag_t> ConsOf(tag_t geometry, int con_class) {
    int n = 0;
    tag_t* cons = nullptr;
    SKET_ask_con_of_geom(geometry, con_class, &n, &cons);
    std::vector<tag_t> out(cons, cons + n);
    SM_free(cons);
    return out;
}

TEST(Sketches, FramesThatAreNoFramesAreRefused) {
    testsupport::ScratchPart part("sketch_frames");
    // The first two rows have the dot product 0.1, so they are not perpendicular, and the second
    // is longer than 1.
    const double skew[9] = {1, 0, 0, 0.1, 1, 0, 0, 0, 1};
    const double nan[3] = {NAN, 0, 0};
    // The size of the group is taken first to show that a refused sketch leaves no object in the
    // part.
    const int before = OM_ask_root_object_group_size(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag())));
    EXPECT_THROW(SKET_create_sketch(part.Tag(), 1, skew, kOrigin), Orvo::Error::Severe);
    EXPECT_THROW(SKET_create_sketch(part.Tag(), 1, kIdentity, nan), Orvo::Error::Severe);
    EXPECT_EQ(OM_ask_root_object_group_size(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag()))), before);
    // An entity that is no sketch has type -1. It is created only after the sizes were compared.
    EXPECT_EQ(SKET_ask_sketch_type(Geometry::Create(part.Tag())), -1);
}

TEST(Sketches, ConstraintsByClassAndTheTrimsDeletableRule) {
    testsupport::ScratchPart part("sketch_constraints");
    const tag_t sketch = SKET_create_sketch(part.Tag(), SKET_TYPE_solved, kIdentity, kOrigin);
    const tag_t a = Geometry::Create(part.Tag()), b = Geometry::Create(part.Tag()), line = Geometry::Create(part.Tag());
    const tag_t outsider = Geometry::Create(part.Tag());
    for (tag_t g : {a, b, line}) SKET_add_new_curve(sketch, g);
    int found = 0;
    tag_t of = NULL_TAG;
    ES_find_sketch_of_member(a, &found, &of);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(of, sketch);
    // The outsider is live but was not added to the sketch, so no constraint may be put on it.
    EXPECT_THROW(SKET_create_con(sketch, 1, SKET_CON_length, 1, &outsider), Orvo::Error::Severe);

    const struct {
        int type;
        bool deletable;
    } rows[] = {{SKET_CON_coincident, true},  {SKET_CON_point_on_curve, true}, {SKET_CON_length, true},
                {SKET_CON_tangent, true},     {SKET_CON_fixed, true},          {SKET_CON_equal_length, true},
                {SKET_CON_horizontal, false}, {SKET_CON_parallel, false},      {SKET_CON_radius, false}};
    // Every row adds another constraint on the same pair, so afterwards a carries all nine of
    // them.
    for (const auto& row : rows) {
        const tag_t pair[2] = {a, b};
        const tag_t con = SKET_create_con(sketch, SKET_CON_CLASS_ordinary, row.type, 2, pair);
        EXPECT_EQ(SKET_ask_con_deletable_for_trim(con, row.type, a, 0, sketch), row.deletable) << row.type;
        // The line is not in the constraint, so the answer is false even for the deletable types.
        EXPECT_FALSE(SKET_ask_con_deletable_for_trim(con, row.type, line, 0, sketch));
    }
    const tag_t sym[3] = {a, line, b};
    const tag_t symmetry = SKET_create_con(sketch, SKET_CON_CLASS_pairing, SKET_CON_symmetric, 3, sym);
    EXPECT_FALSE(SKET_ask_con_deletable_for_trim(symmetry, SKET_CON_symmetric, a, 0, sketch));
    // The symmetry also holds a, but is counted under its own class and not among the nine
    // ordinary ones.
    EXPECT_EQ(ConsOf(a, SKET_CON_CLASS_ordinary).size(), std::size(rows));
    EXPECT_EQ(ConsOf(a, SKET_CON_CLASS_pairing), std::vector<tag_t>{symmetry});
    // The line appears only in the symmetry, which is of the pairing class.
    EXPECT_EQ(ConsOf(line, SKET_CON_CLASS_ordinary).size(), 0u);

    // Undo brings deleted constraints and the sketch's list back.
    const std::vector<tag_t> all = SKET_ask_constraints(sketch);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    // The loop runs over the copy ConsOf returned, so deleting constraints does not invalidate it.
    for (tag_t con : ConsOf(a, SKET_CON_CLASS_ordinary)) SKET_delete_con_tag(con);
    EXPECT_EQ(ConsOf(a, SKET_CON_CLASS_ordinary).size(), 0u);
    OM_rollback_to_mark(mark);
    // Comparing the vectors checks the order of the restored list as well as its contents.
    EXPECT_EQ(SKET_ask_constraints(sketch), all);

    // The update drops geometry that died and the constraints on it.
    EXPECT_EQ(CS2_ask_assoc_cs(a), sketch);
    EXPECT_EQ(CS2_ask_assoc_cs(outsider), NULL_TAG);
    // Editing a curve that is no member leaves no edited mark.
    sk_edit_curve(sketch, outsider);
    EXPECT_FALSE(SKET_ask_curve_edited(sketch, outsider));
    SKET_edit_curve(a);
    EXPECT_TRUE(SKET_ask_curve_edited(sketch, a));
    // Each of the ten constraints, nine pairs and the symmetry, refers to b, so its death must
    // empty the whole list.
    OM_delete_object_of_tag(b);
    SKUTIL_update_sketch(sketch);
    EXPECT_EQ(SKET_ask_members(sketch), (std::vector<tag_t>{a, line}));
    EXPECT_TRUE(SKET_ask_constraints(sketch).empty());
    // The update also clears the edited mark that was set on a above.
    EXPECT_FALSE(SKET_ask_curve_edited(sketch, a));
    EXPECT_EQ(SKET_ask_update_count(sketch), 1);

    // Removing geometry takes it out of the members and its edited mark, undoably;
    // geometry that is no member changes nothing.
    SKET_edit_curve(line);
    // Set after the line was marked as edited, so the rollback has to bring back that mark along
    // with the membership.
    const OM_undo_mark_t removal = OM_set_undo_mark();
    SKET_remove_geom(sketch, line);
    SKET_remove_geom(sketch, outsider);
    EXPECT_EQ(SKET_ask_members(sketch), std::vector<tag_t>{a});
    EXPECT_FALSE(SKET_ask_curve_edited(sketch, line));
    EXPECT_EQ(CS2_ask_assoc_cs(line), NULL_TAG);
    OM_rollback_to_mark(removal);
    EXPECT_EQ(SKET_ask_members(sketch), (std::vector<tag_t>{a, line}));
    EXPECT_TRUE(SKET_ask_curve_edited(sketch, line));
    // The first argument has to be a sketch; the line is not one.
    EXPECT_THROW(SKET_remove_geom(line, a), Orvo::Error::Severe);
}

// The sketches holding a curve, as sketches are made, deleted, replaced one for one
// (the same count) and brought back by undo, and never those of another part.
TEST(Sketches, TheSketchesOfAMemberFollowSketchesMadeDeletedAndUndone) {
    testsupport::ScratchPart part("sketch_holders"), other("sketch_holders_other");
    const tag_t g = Geometry::Create(part.Tag());
    // Sorted, so the order of the query does not matter. The expected lists are written in order
    // of creation and so rely on later sketches having greater tags.
    auto holders = [&] {
        std::vector<tag_t> found = SKET_ask_sketches_of_member(g);
        std::sort(found.begin(), found.end());
        return found;
    };
    // Only sketches in the first part receive g; one made in the other part stays empty.
    auto holding = [&](tag_t inPart) {
        const tag_t sketch = SKET_create_sketch(inPart, SKET_TYPE_solved, kIdentity, kOrigin);
        if (inPart == part.Tag()) SKET_add_new_curve(sketch, g);
        return sketch;
    };
    EXPECT_TRUE(holders().empty());
    const tag_t empty = SKET_create_sketch(part.Tag(), SKET_TYPE_solved, kIdentity, kOrigin);
    const tag_t s1 = holding(part.Tag());
    holding(other.Tag());
    EXPECT_EQ(holders(), std::vector<tag_t>{s1});
    const tag_t s2 = holding(part.Tag());
    EXPECT_EQ(holders(), (std::vector<tag_t>{s1, s2}));
    OM_delete_object_of_tag(s1);
    // Deleting one sketch and making another keeps the count the same, so an answer remembered by
    // count alone would still list s1.
    const tag_t s3 = holding(part.Tag());  // as many sketches as before, another set
    EXPECT_EQ(holders(), (std::vector<tag_t>{s2, s3}));
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object_of_tag(s2);
    EXPECT_EQ(holders(), std::vector<tag_t>{s3});
    OM_rollback_to_mark(mark);
    EXPECT_EQ(holders(), (std::vector<tag_t>{s2, s3}));
    // This sketch never held g, so its deletion must not change the answer.
    OM_delete_object_of_tag(empty);
    EXPECT_EQ(holders(), (std::vector<tag_t>{s2, s3}));
}

TEST(Sketches, SavedAndLoadedWithTheirMembers) {
    testsupport::ScratchPart part("sketch_saved");
    // A quarter turn about Z and an origin with three different values, so a lost or swapped
    // number shows up.
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, origin[3] = {1, 2, 3};
    const tag_t sketch = SKET_create_sketch(part.Tag(), SKET_TYPE_solved, turned, origin);
    const tag_t a = Geometry::Create(part.Tag());
    SKET_add_new_curve(sketch, a);
    const tag_t loaded = part.SaveAndReopen();
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded));
    tag_t again = NULL_TAG;
    // The cycle starts from NULL_TAG and ends when it returns NULL_TAG.
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (SKET_is_sketch(t)) again = t;
    ASSERT_NE(again, NULL_TAG);
    const std::vector<tag_t> members = SKET_ask_members(again);
    ASSERT_EQ(members.size(), 1u);
    int found = 0;
    tag_t of = NULL_TAG;
    ES_find_sketch_of_member(members[0], &found, &of);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(of, again);
    // The record holds the nine matrix values first and the origin in elements 9 to 11.
    double record[12];
    estc12(of, record);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(record[i], turned[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(record[9 + i], origin[i]);
}

// A general pattern refuses what is not its sketch's live geometry, making
// nothing; it refers to its inputs and, through its instances' output records,
// to its outputs, and keeps them through save and load.
TEST(Sketches, GeneralPatternsReferToTheirCurves) {
    testsupport::ScratchPart part("sketch_pattern");
    const tag_t sketch = SKET_create_sketch(part.Tag(), SKET_TYPE_solved, kIdentity, kOrigin);
    const tag_t input = Geometry::Create(part.Tag()), output = Geometry::Create(part.Tag());
    const tag_t outsider = Geometry::Create(part.Tag());
    SKET_add_new_curve(sketch, input);
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag()));
    const int before = OM_ask_root_object_group_size(group);
    // In turn: a live curve outside the sketch, a curve given in place of the sketch, and a null
    // input.
    for (const auto& refused : {std::pair<tag_t, tag_t>{sketch, outsider}, std::pair<tag_t, tag_t>{input, input},
                                std::pair<tag_t, tag_t>{sketch, NULL_TAG}})
        EXPECT_THROW(SKET_create_general_pattern(refused.first, 1, &refused.second), Orvo::Error::Severe);
    EXPECT_THROW(SKET_create_general_pattern(sketch, 0, &input), Orvo::Error::Severe);
    EXPECT_EQ(OM_ask_root_object_group_size(group), before);

    const tag_t pattern = SKET_create_general_pattern(sketch, 1, &input);
    const tag_t dead = NULL_TAG;
    EXPECT_THROW(SKET_add_pattern_instance(pattern, 1, &dead), Orvo::Error::Severe);
    // A sketch is a valid object but not of the pattern class.
    EXPECT_THROW(SKET_add_pattern_instance(sketch, 1, &output), Orvo::Error::Severe);
    // The output was never added to the sketch and is accepted all the same, as an instance only
    // asks for live curves.
    SKET_add_pattern_instance(pattern, 1, &output);

    const tag_t loaded = part.SaveAndReopen();
    const OM_rog_t again = OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded));
    Orvo::Sketch::CS2PatternConstraint* reloaded = nullptr;
    for (tag_t t = OM_cycle_root_object_group(again, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(again, t))
        if (auto* p = Orvo::OM::TagIfOfClass<Orvo::Sketch::CS2PatternConstraint>(t)) reloaded = p;
    ASSERT_NE(reloaded, nullptr);
    const tag_t newInput = OM_ask_tag_elem(reloaded, Orvo::Sketch::CS2PatternConstraint::inputsAttId, 0);
    Orvo::OM::Object** referrers = nullptr;
    // Exactly one referrer: the sketch lists the curve as a member too, but does not count here.
    // The assertion also guards the access to referrers[0].
    ASSERT_EQ(OM_ask_referencing_objects(TAG_ask_pointer_of_tag(newInput), nullptr, &referrers), 1);
    EXPECT_EQ(referrers[0], reloaded);
    SM_free(referrers);
    auto* instance = static_cast<Orvo::OM::Object*>(
        OM_ask_pointer_elem(reloaded, Orvo::Sketch::CS2PatternConstraint::instancesAttId, 0));
    auto* record = static_cast<Orvo::OM::Object*>(
        OM_ask_pointer_elem(instance, Orvo::Sketch::CS2PatternInstance::outputsAttId, 0));
    // Ownership runs in a chain: the pattern owns the instance, which owns the output record.
    EXPECT_EQ(OM_ask_subobject_owner(record), instance);
    EXPECT_EQ(OM_ask_subobject_owner(instance), reloaded);
    const tag_t newOutput = OM_ask_tag(record, Orvo::Sketch::CS2PatternOutput::geometryAttId);
    EXPECT_TRUE(RM_is_entity(newOutput));
    EXPECT_NE(newOutput, newInput);
}

TEST(Sketches, SymmetryPointMirrorsInThePlane) {
    // Mirroring in y = x + 1 takes (x, y) to (y - 1, x + 1), so (2, 0) becomes (-1, 3). The height
    // 5 lies off the plane and is kept.
    const double start[3] = {0, 1, 0}, end[3] = {1, 2, 0};  // y = x + 1
    const double p[3] = {2, 0, 5};
    double m[3];
    ASSERT_EQ(CS2_util_symmetry_point(start, end, p, m), 0);
    EXPECT_NEAR(m[0], -1, 1e-12);
    EXPECT_NEAR(m[1], 3, 1e-12);
    EXPECT_EQ(m[2], 5);
    // Equal end points give no line to mirror in: the result is 1 and m receives the point itself,
    // so m[0] goes from -1 to 2.
    EXPECT_EQ(CS2_util_symmetry_point(start, start, p, m), 1);
    EXPECT_EQ(m[0], 2);
}

}  // namespace

namespace {

// Sorted, so the tests can compare with lists written in ascending order of tags.
std::vector<tag_t> VerticesOf(tag_t geometry) {
    int n = 0;
    tag_t* vertices = nullptr;
    CS2_ask_assoc_vertex(geometry, &n, &vertices);
    std::vector<tag_t> out = testsupport::TakeHostArray(vertices, n);
    std::sort(out.begin(), out.end());
    return out;
}

// Vertices belong to member geometry only (listed or recorded); each geometry
// answers its own, also once it left the sketch; removal deletes one vertex and undo brings it back.
TEST(Sketches, VerticesOfGeometryAskedAndRemoved) {
    testsupport::ScratchPart part("sketch_vertices");
    const tag_t sketch = SKET_create_sketch(part.Tag(), SKET_TYPE_solved, kIdentity, kOrigin);
    const tag_t a = Geometry::Create(part.Tag()), b = Geometry::Create(part.Tag());
    const tag_t outsider = Geometry::Create(part.Tag());
    SKET_add_new_curve(sketch, a);
    // Recorded as a member without going through SKET_add_new_curve, to show that this alone is
    // enough for a vertex.
    SKET_set_sketch_of_member(b, sketch);  // a member as another builder records it
    // In turn: a curve in place of the sketch, geometry outside it, and two ends other than 0 and
    // 1.
    const struct {
        tag_t cs, geometry;
        int end;
    } refused[] = {{a, a, 0}, {sketch, outsider, 0}, {sketch, a, 2}, {sketch, a, -1}};
    for (const auto& r : refused)
        EXPECT_THROW(CS2_create_vertex(r.cs, r.geometry, r.end), Orvo::Error::Severe) << r.geometry << " " << r.end;
    EXPECT_TRUE(VerticesOf(a).empty());

    const tag_t start = CS2_create_vertex(sketch, a, 0), end = CS2_create_vertex(sketch, a, 1);
    // The lists below are written as start, end and compared with sorted ones, so this order must
    // hold.
    ASSERT_LT(start, end);
    const tag_t other = CS2_create_vertex(sketch, b, 0);
    EXPECT_EQ(VerticesOf(a), (std::vector<tag_t>{start, end}));
    EXPECT_EQ(VerticesOf(b), std::vector<tag_t>{other});
    EXPECT_TRUE(VerticesOf(outsider).empty());
    EXPECT_TRUE(VerticesOf(NULL_TAG).empty());

    SKET_set_sketch_of_member(b, NULL_TAG);
    EXPECT_EQ(VerticesOf(b), std::vector<tag_t>{other}) << "kept after the geometry left its sketch";
    const OM_undo_mark_t mark = OM_set_undo_mark();
    CS2_remove_vertex(start);
    CS2_remove_vertex(start);  // gone: nothing
    // The tag of a curve is ignored rather than deleted; the check that a is still loaded confirms
    // it.
    CS2_remove_vertex(a);      // no vertex: nothing
    EXPECT_EQ(VerticesOf(a), std::vector<tag_t>{end});
    EXPECT_TRUE(Orvo::OM::TagIfLoaded(a) != nullptr);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(VerticesOf(a), (std::vector<tag_t>{start, end}));
}

}  // namespace
