// Wrapper classes of legacy entity types: the schema as stored parts know it, the
// table that maps legacy entity types and subtypes to the classes, the edge's
// delete answer, the post-load deletion of solid collections and open transient
// splines, and transient wrappers left out of a saved part.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "core/es_geom.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "entity/ES_geom.h"
#include "show/display_changes.h"
#include "show/section_list.h"
#include "testsupport/curve_part.h"
#include "testsupport/paths.h"
#include "testsupport/registration.h"

using namespace Orvo;
using testsupport::ClassRow;

namespace {

// Called like a function, this schema object turns the arguments of one table line into a
// ClassRow. The library name and the 11 are given once here, so the rows below differ only in what
// belongs to each class.
constexpr testsupport::LibrarySchema Row{"Orvo::ES_geom", 11};
using namespace testsupport::attribute_codes;
constexpr unsigned kShort = 2;
// Used in the flags column of the attribute tables. The same bit pattern also appears there as the
// number of "maxmin", in the column before it. The two are unrelated, so changing one must not
// change the other.
constexpr unsigned kTransientAtt = 0x80000001;
// Class flag expected in each row of the schema table except the last one,
// ES_geom_bounded_plane_loop, which expects 0x0.
constexpr unsigned kTransientClass = 0x1000;

// Creates an object of the class, then initialises it as an entity in the given part and returns
// the tag. The tests keep that tag and go back to the object through TAG_ask_pointer_of_tag when
// they need to call a method on it.
tag_t NewEntity(int classId, tag_t part) { return RM_init_entity(OM_create_object(classId), part); }

}  // namespace

TEST(LegacyWrapperSchema, EveryClassRegistersAsTheTableSays) {
    // Parent of the twelve surface classes numbered 0x80000004 to 0x8000000f. The tr_ classes do
    // not derive from it: they sit directly under the transient object, as the face and edge
    // classes do.
    const char* face = "Orvo::ES_geom_face";
    const char* transient = "Orvo::RM_transient_object";
    // The transient classes are numbered without a gap from 0x80000002 to 0x80000024, which makes
    // 35 rows. The bounded plane loop is the 36th and stands apart, with number 5000, a
    // displayable parent and no transient flag. The last column agrees with the attribute tables
    // further down: 2 for the face, 1 for the edge, and 0 for the classes that have no table
    // there.
    const std::vector<ClassRow> rows = {
        Row(&ES_geom_faceClassId, "Orvo::ES_geom_face", 0x80000002, transient, kTransientClass, 2),
        Row(&ES_geom_edgeClassId, "Orvo::ES_geom_edge", 0x80000003, transient, kTransientClass, 1),
        Row(&ES_geom_cylinderClassId, "Orvo::ES_geom_cylinder", 0x80000004, face, kTransientClass, 0),
        Row(&ES_geom_coneClassId, "Orvo::ES_geom_cone", 0x80000005, face, kTransientClass, 0),
        Row(&ES_geom_sphereClassId, "Orvo::ES_geom_sphere", 0x80000006, face, kTransientClass, 0),
        Row(&ES_geom_surf_of_revClassId, "Orvo::ES_geom_surf_of_rev", 0x80000007, face, kTransientClass, 0),
        Row(&ES_geom_tabcylClassId, "Orvo::ES_geom_tabcyl", 0x80000008, face, kTransientClass, 0),
        Row(&ES_geom_ruled_surfClassId, "Orvo::ES_geom_ruled_surf", 0x80000009, face, kTransientClass, 0),
        Row(&ES_geom_bounded_planeClassId, "Orvo::ES_geom_bounded_plane", 0x8000000a, face, kTransientClass, 0),
        Row(&ES_geom_fillet_surfClassId, "Orvo::ES_geom_fillet_surf", 0x8000000b, face, kTransientClass, 0),
        Row(&ES_geom_sculpt_surfClassId, "Orvo::ES_geom_sculpt_surf", 0x8000000c, face, kTransientClass, 0),
        Row(&ES_geom_b_surfClassId, "Orvo::ES_geom_b_surf", 0x8000000d, face, kTransientClass, 0),
        Row(&ES_geom_offset_surfClassId, "Orvo::ES_geom_offset_surf", 0x8000000e, face, kTransientClass, 0),
        Row(&ES_geom_foreign_surfClassId, "Orvo::ES_geom_foreign_surf", 0x8000000f, face, kTransientClass, 0),
        Row(&ES_geom_tr_cylinderClassId, "Orvo::ES_geom_tr_cylinder", 0x80000010, transient, kTransientClass, 0),
        Row(&ES_geom_tr_coneClassId, "Orvo::ES_geom_tr_cone", 0x80000011, transient, kTransientClass, 0),
        Row(&ES_geom_tr_sphereClassId, "Orvo::ES_geom_tr_sphere", 0x80000012, transient, kTransientClass, 0),
        Row(&ES_geom_tr_surf_of_revClassId, "Orvo::ES_geom_tr_surf_of_rev", 0x80000013, transient, kTransientClass, 0),
        Row(&ES_geom_tr_tabcylClassId, "Orvo::ES_geom_tr_tabcyl", 0x80000014, transient, kTransientClass, 0),
        Row(&ES_geom_tr_ruled_surfClassId, "Orvo::ES_geom_tr_ruled_surf", 0x80000015, transient, kTransientClass, 0),
        Row(&ES_geom_tr_bnd_planeClassId, "Orvo::ES_geom_tr_bnd_plane", 0x80000016, transient, kTransientClass, 0),
        Row(&ES_geom_tr_blend_surfClassId, "Orvo::ES_geom_tr_blend_surf", 0x80000017, transient, kTransientClass, 0),
        Row(&ES_geom_tr_sculpt_surfClassId, "Orvo::ES_geom_tr_sculpt_surf", 0x80000018, transient, kTransientClass, 0),
        Row(&ES_geom_tr_bez_surfClassId, "Orvo::ES_geom_tr_bez_surf", 0x80000019, transient, kTransientClass, 0),
        Row(&ES_geom_tr_b_spline_surfClassId, "Orvo::ES_geom_tr_b_spline_surf", 0x8000001a, transient, kTransientClass,
            0),
        Row(&ES_geom_tr_bnd_plane_loopClassId, "Orvo::ES_geom_tr_bnd_plane_loop", 0x8000001b, transient,
            kTransientClass, 0),
        Row(&ES_geom_tr_sp_curve_closedClassId, "Orvo::ES_geom_tr_sp_curve_closed", 0x8000001c, transient,
            kTransientClass, 0),
        Row(&ES_geom_tr_sp_curve_openClassId, "Orvo::ES_geom_tr_sp_curve_open", 0x8000001d, transient, kTransientClass,
            0),
        Row(&ES_geom_tr_offset_surfClassId, "Orvo::ES_geom_tr_offset_surf", 0x8000001e, transient, kTransientClass, 0),
        Row(&ES_geom_tr_foreign_surfClassId, "Orvo::ES_geom_tr_foreign_surf", 0x8000001f, transient, kTransientClass,
            0),
        Row(&ES_geom_tr_spline_openClassId, "Orvo::ES_geom_tr_spline_open", 0x80000020, transient, kTransientClass, 0),
        Row(&ES_geom_tr_spline_closedClassId, "Orvo::ES_geom_tr_spline_closed", 0x80000021, transient, kTransientClass,
            0),
        Row(&ES_geom_solid_collectionClassId, "Orvo::ES_geom_solid_collection", 0x80000022, transient, kTransientClass,
            0),
        Row(&ES_geom_dummyClassId, "Orvo::ES_geom_dummy", 0x80000023, transient, kTransientClass, 0),
        Row(&ES_geom_tr_sp_curve_perClassId, "Orvo::ES_geom_tr_sp_curve_per", 0x80000024, transient, kTransientClass,
            0),
        Row(&ES_geom_bounded_plane_loopClassId, "Orvo::ES_geom_bounded_plane_loop", 5000, "Orvo::RM_displayable_entity",
            0x0, 0),
    };
    // Catches a row lost or added by mistake, since the loop below checks just the rows it is
    // given and would pass on a shorter table. A new class needs both its row and a new count
    // here.
    ASSERT_EQ(rows.size(), 36u);
    for (const ClassRow& row : rows) testsupport::ExpectClassRow(row);
    // The edge's sense keeps its published number 402 although it is transient.
    const std::vector<testsupport::AttributeTable> tables = {
        {&ES_geom_faceClassId,
         {{"maxmin", 0x80000001, kDouble, kTransientAtt, 12, false},
          {"normal", 0x80000000, kShort, kTransientAtt, 0, false}}},
        {&ES_geom_edgeClassId, {{"sense", 402, kShort, kTransientAtt, 0, false}}},
    };
    // The face lists two attributes and the edge one, matching the counts in their class rows. For
    // example, "maxmin" is expected as a double with 12 in the length column, while "normal" and
    // "sense" are shorts with 0 there.
    for (const auto& table : tables) testsupport::ExpectAttributeTable(table);
}

// Adds nothing to the base fixture; it gives these tests a common name and the inherited member
// part, in which they create their entities.
class LegacyWrappers : public testsupport::LibraryPartTest {};

TEST_F(LegacyWrappers, TheTypeClassTableMapsEveryRowOnceAndTheRestByTheAmbiguousClass) {
    ES__geom_init();  // a second call changes nothing
    // The same number can be a type in one row and a subtype in another, so the order of the pair
    // matters. {71, 16} is the face class ES_geom_cylinder, whereas {16, 0} is the transient
    // ES_geom_tr_cylinder. Likewise {71, 43} gives ES_geom_b_surf, but 43 as a type gives the
    // Bezier class for subtype 0 and the B-spline class for subtype 1.
    const struct {
        int type, subtype;
        const int* classId;  // null: no class
    } rows[] = {
        // Faces of old solids, one class per surface subtype; no other subtype.
        {71, 16, &ES_geom_cylinderClassId},
        {71, 17, &ES_geom_coneClassId},
        {71, 18, &ES_geom_sphereClassId},
        {71, 19, &ES_geom_surf_of_revClassId},
        {71, 20, &ES_geom_tabcylClassId},
        {71, 21, &ES_geom_ruled_surfClassId},
        {71, 22, &ES_geom_bounded_planeClassId},
        {71, 23, &ES_geom_fillet_surfClassId},
        {71, 24, &ES_geom_sculpt_surfClassId},
        {71, 43, &ES_geom_b_surfClassId},
        {71, 65, &ES_geom_offset_surfClassId},
        {71, 66, &ES_geom_foreign_surfClassId},
        {71, 0, nullptr},
        // Transient surfaces: each listed subtype, and any other through the ambiguous mapping.
        {16, 0, &ES_geom_tr_cylinderClassId},
        {16, 10, &ES_geom_tr_cylinderClassId},
        {16, 5, &ES_geom_tr_cylinderClassId},
        {17, 0, &ES_geom_tr_coneClassId},
        {17, 10, &ES_geom_tr_coneClassId},
        {17, 5, &ES_geom_tr_coneClassId},
        {18, 0, &ES_geom_tr_sphereClassId},
        {18, 10, &ES_geom_tr_sphereClassId},
        {18, 5, &ES_geom_tr_sphereClassId},
        {19, 0, &ES_geom_tr_surf_of_revClassId},
        {19, 1, &ES_geom_tr_surf_of_revClassId},
        {19, 10, &ES_geom_tr_surf_of_revClassId},
        {19, 11, &ES_geom_tr_surf_of_revClassId},
        {19, 5, &ES_geom_tr_surf_of_revClassId},
        {20, 0, &ES_geom_tr_tabcylClassId},
        {20, 10, &ES_geom_tr_tabcylClassId},
        {20, 5, &ES_geom_tr_tabcylClassId},
        {21, 0, &ES_geom_tr_ruled_surfClassId},
        {21, 10, &ES_geom_tr_ruled_surfClassId},
        {21, 5, &ES_geom_tr_ruled_surfClassId},
        {22, 10, &ES_geom_tr_bnd_planeClassId},
        {22, 22, &ES_geom_tr_bnd_planeClassId},
        {22, 5, &ES_geom_tr_bnd_planeClassId},
        {23, 0, &ES_geom_tr_blend_surfClassId},
        {23, 10, &ES_geom_tr_blend_surfClassId},
        {23, 5, &ES_geom_tr_blend_surfClassId},
        {24, 0, &ES_geom_tr_sculpt_surfClassId},
        {24, 10, &ES_geom_tr_sculpt_surfClassId},
        {24, 5, &ES_geom_tr_sculpt_surfClassId},
        {65, 0, &ES_geom_tr_offset_surfClassId},
        {65, 10, &ES_geom_tr_offset_surfClassId},
        {65, 5, &ES_geom_tr_offset_surfClassId},
        {66, 0, &ES_geom_tr_foreign_surfClassId},
        {66, 10, &ES_geom_tr_foreign_surfClassId},
        {66, 5, &ES_geom_tr_foreign_surfClassId},
        {43, 0, &ES_geom_tr_bez_surfClassId},
        {43, 1, &ES_geom_tr_b_spline_surfClassId},
        {43, 2, nullptr},
        {7, 1, &ES_geom_tr_sp_curve_openClassId},
        {7, 2, &ES_geom_tr_sp_curve_closedClassId},
        {7, 3, &ES_geom_tr_sp_curve_perClassId},
        {7, 0, nullptr},
        {72, 0, &ES_geom_edgeClassId},
        {72, 3, &ES_geom_edgeClassId},
        {72, 8, &ES_geom_edgeClassId},
        // The rest map their one pair and no other subtype.
        {8, 1, &ES_geom_tr_spline_openClassId},
        {8, 2, &ES_geom_tr_spline_closedClassId},
        {8, 3, nullptr},
        {4, 0, &ES_geom_solid_collectionClassId},
        {4, 1, nullptr},
        {1, 0, &ES_geom_dummyClassId},
        {1, 1, nullptr},
        {47, 0, &ES_geom_bounded_plane_loopClassId},
        {47, 1, nullptr},
        {53, 71, &Display::SectionListClassId},
        {53, 70, nullptr},
    };
    // A null classId becomes an expected 0, the answer for a pair without a class: {43, 2} must
    // return 0, and a failure there is labelled 43/2. This loop has to run before the rebinding
    // below, which would make the {71, 16} row fail.
    for (const auto& r : rows)
        EXPECT_EQ(RM_ask_class_of_type(r.type, r.subtype), r.classId ? *r.classId : 0) << r.type << "/" << r.subtype;

    // Installed once: a later call leaves a pair that was bound again since as it is.
    RM_set_type_class_mapping(71, 16, ES_geom_coneClassId);
    // The pair 71/16 now points to the cone class. Had this call installed the table again, the
    // lookup that follows would return the cylinder class.
    ES__geom_init();
    EXPECT_EQ(RM_ask_class_of_type(71, 16), ES_geom_coneClassId);
    // The mapping is set without naming a part, so it is not tied to this test's part, and the
    // cone binding could reach later tests in the same process. The check above is an EXPECT, not
    // an ASSERT, so this restoring line runs even when that check fails.
    RM_set_type_class_mapping(71, 16, ES_geom_cylinderClassId);
}

// The edge may go whatever refers to it; another wrapper asks its base, which
// keeps an entity that a live entity refers to.
TEST_F(LegacyWrappers, AnEdgeMayBeDeletedWhateverRefersToIt) {
    // Edge and dummy get the same treatment throughout, the same holder, link codes and condemn
    // call, so a different answer can come only from their classes.
    const tag_t edge = NewEntity(ES_geom_edgeClassId, part);
    const tag_t dummy = NewEntity(ES_geom_dummyClassId, part);
    // The holder is not condemned, so it remains the live entity whose reference counts against
    // the dummy.
    const tag_t holder = NewEntity(ES_geom_bounded_plane_loopClassId, part);
    constexpr int kLink = 0x0C050123, kBack = 0x0C050124;
    RM_add_link(holder, kLink, edge, kBack);
    RM_add_link(holder, kLink, dummy, kBack);
    // Condemning comes after the links are made, so both entities are already referred to when
    // they are asked whether they may go.
    RM_condemn_entity_quick(edge);
    RM_condemn_entity_quick(dummy);
    // Shows that the condemned edge can still be reached through its tag and is still of the edge
    // class, which the cast and the method call on the next line depend on.
    EXPECT_EQ(TAG_ask_pointer_of_tag(edge)->GetClassId(), ES_geom_edgeClassId);
    // The answer is checked twice for each entity, once from the object's own can_delete and once
    // through RM_is_entity_deleteable, so the method and the call that takes a tag must agree: yes
    // and true for the edge, referenced and false for the dummy.
    EXPECT_EQ(static_cast<RM_entity*>(TAG_ask_pointer_of_tag(edge))->can_delete(), OM_can_delete_yes);
    EXPECT_TRUE(RM_is_entity_deleteable(edge));
    EXPECT_EQ(static_cast<RM_entity*>(TAG_ask_pointer_of_tag(dummy))->can_delete(), OM_can_delete_referenced);
    EXPECT_FALSE(RM_is_entity_deleteable(dummy));
}

// Transient wrappers are never written to a part file, so the post-load work of
// solid collections and open transient splines is run directly: each is logged for
// deletion and goes at the next update; other wrappers stay.
TEST_F(LegacyWrappers, SolidCollectionsAndOpenSplinesGoAtTheFirstUpdateAfterLoad) {
    const tag_t collection = NewEntity(ES_geom_solid_collectionClassId, part);
    const tag_t open = NewEntity(ES_geom_tr_spline_openClassId, part);
    // The closed spline is the counterexample: it goes through its post-load call and the same
    // update as the others, yet must survive both.
    const tag_t closed = NewEntity(ES_geom_tr_spline_closedClassId, part);
    static_cast<ES_geom_solid_collection*>(TAG_ask_pointer_of_tag(collection))->post_load();
    static_cast<ES_geom_tr_spline_open*>(TAG_ask_pointer_of_tag(open))->post_load();
    static_cast<ES_geom_tr_spline_closed*>(TAG_ask_pointer_of_tag(closed))->cascade_post_load();
    // The log is read before the update because post_load only marks the entities. After the
    // update the first two tags no longer name entities, so the two stages have to be checked in
    // this order.
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(collection));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(open));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(closed));
    UPDATE_do_update();
    EXPECT_FALSE(RM_is_entity(collection));
    EXPECT_FALSE(RM_is_entity(open));
    EXPECT_TRUE(RM_is_entity(closed));
}

// Faces are never redisplayed by an update: this host's update engine asks no
// entity to display itself, so the face classes need no operation of their own
// for it (entity/NOTES.md). An update after faces changed tells the display
// nothing of them.
TEST_F(LegacyWrappers, FacesAreNotRedisplayedByAnUpdate) {
    // One entity of the base face class and one of a derived surface class, so that both levels of
    // the hierarchy are covered.
    const tag_t faces[2] = {NewEntity(ES_geom_faceClassId, part), NewEntity(ES_geom_cylinderClassId, part)};
    // Cleared after the faces are created and before they are logged as changed, so whatever was
    // recorded earlier cannot be mistaken for an effect of this update.
    Show::ClearDisplayChanges();
    for (tag_t face : faces) UPDATE_log_entity_changed(face);
    EXPECT_EQ(UPDATE_do_update(), 0);
    // Other tags may appear in the recorded changes; just the two faces must be absent. With no
    // change recorded at all the loop body does not run and the expectation holds. On failure the
    // message names the display call that carried the face.
    for (const Show::DisplayChange& change : Show::DisplayChanges())
        for (tag_t face : faces) EXPECT_EQ(std::count(change.tags.begin(), change.tags.end(), face), 0) << change.call;
    // Rules out that the faces are missing from the display changes merely because the update
    // deleted them.
    for (tag_t face : faces) EXPECT_TRUE(RM_is_entity(face));
}

TEST_F(LegacyWrappers, ASavedPartKeepsItsBoundedPlaneLoopsAndNoTransientWrapper) {
    // One entity of each kind, so the counts after reopening must be exactly 1 and 0.
    NewEntity(ES_geom_bounded_plane_loopClassId, part);
    NewEntity(ES_geom_solid_collectionClassId, part);
    // Taken while the part is still open, because the path is needed to open the file again once
    // the part is closed.
    const std::string path = PART_ask_filename_of_part(part);
    PART_save(part, nullptr);
    PART_close(part);
    // Stored back into the fixture's member, since the old tag belonged to the part just closed.
    // Whatever uses part from here on, the fixture included, then works with the reopened one.
    part = PART_open(path.c_str());
    ASSERT_NE(part, NULL_TAG);
    int loops = 0, collections = 0;
    RM_type_cycle_s cycle{};
    // Types 47 and 4 are the ones the mapping table ties to the bounded plane loop and the solid
    // collection.
    RM_start_type_cycle_in_part(part, 47, &cycle);
    while (RM_next_entity_by_type(&cycle) != NULL_TAG) ++loops;
    // The same cycle structure is started afresh for the second type once the first cycle has run
    // to NULL_TAG.
    RM_start_type_cycle_in_part(part, 4, &cycle);
    while (RM_next_entity_by_type(&cycle) != NULL_TAG) ++collections;
    EXPECT_EQ(loops, 1);
    // The test itself runs no update between opening and counting, so it does not lean on the
    // post-load deletion checked above to make the collection disappear.
    EXPECT_EQ(collections, 0);
}
