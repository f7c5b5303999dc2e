// The entity kept for a typed feature record and the value it carries, and the
// way from a kernel face to its body's records: the entity and its value object
// made in the record's part, what a record, a deleted entity and any other tag
// answer, undo and a save and load; the body reference of a kernel face; all the
// records of a body, oldest first.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/face_features.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

std::vector<tag_t> AllFrecsOf(tag_t bref) {
    tag_t* list = nullptr;
    int n = -1;
    const int returned = BREF_ask_all_frecs_of_bref(bref, &n, &list);
    EXPECT_EQ(returned, n);
    std::vector<tag_t> v(list, list + n);
    SM_free(list);
    return v;
}

// The value object the entity refers to, and the int it holds (-1 when the
// entity refers to no live value object).
int ValueOfEntity(tag_t eid) {
    const Orvo::OM::Object* entity = TAG_ask_pointer_of_tag(eid);
    if (!entity || !Orvo::OM::IsSubClass(entity->GetClassId(), FEATURE_ENTITYClassId)) return -1;
    const Orvo::OM::Object* data = TAG_ask_pointer_of_tag(OM_ask_tag(entity, Orvo::FEATURE_ENTITY::dataAttId));
    if (!data || !Orvo::OM::IsSubClass(data->GetClassId(), FEATURE_ENTITY_DATAClassId)) return -1;
    return OM_ask_int(data, Orvo::FEATURE_ENTITY_DATA::valueAttId);
}

}  // namespace

// Each typed record gets an entity of its own part that refers to a new object
// holding the value as given; the record answers its latest entity.
TEST(FaceFeatures, ATypedRecordKeepsAnEntityThatCarriesItsValue) {
    testsupport::ScratchPart part("face_features_eid");
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag()));
    for (const int value : {42, 0, -7, INT_MAX}) {
        const tag_t record = FREC_create_typed(part.Tag(), 1, "XX");
        EXPECT_EQ(CM_ask_eid_of_object(record), NULL_TAG);
        const std::size_t before = OM_ask_object_count();
        const tag_t eid = FREC_create_eid(record, value);
        ASSERT_NE(eid, NULL_TAG);
        EXPECT_EQ(OM_ask_object_count(), before + 2);  // the entity and its value object
        EXPECT_EQ(CM_ask_eid_of_object(record), eid);
        EXPECT_EQ(ValueOfEntity(eid), value);
        const Orvo::OM::Object* entity = TAG_ask_pointer_of_tag(eid);
        EXPECT_EQ(OM_ask_root_object_group(entity), group);
        EXPECT_EQ(OM_ask_root_object_group(TAG_ask_pointer_of_tag(OM_ask_tag(entity, Orvo::FEATURE_ENTITY::dataAttId))),
                  group);
    }
    const tag_t record = FREC_create_typed(part.Tag(), 2, "XX");
    FREC_create_eid(record, 1);
    const tag_t latest = FREC_create_eid(record, 2);
    EXPECT_EQ(CM_ask_eid_of_object(record), latest);
    EXPECT_EQ(ValueOfEntity(latest), 2);
}

// A tag that is no live typed record is refused: nothing is made and it has no
// entity. A record whose entity is gone has none either, also once the part was
// saved and loaded (the reference is then stored as the tombstone).
TEST(FaceFeatures, OnlyLiveTypedRecordsHaveEntities) {
    testsupport::ScratchPart part("face_features_eid_refused");
    const tag_t deleted = FREC_create_typed(part.Tag(), 1, "XX");
    FREC_create_eid(deleted, 5);
    OM_delete_object_of_tag(deleted);
    const tag_t keeper = FREC_create_typed(part.Tag(), 2, "XX");
    const tag_t entity = FREC_create_eid(keeper, 6);
    const struct {
        const char* what;
        tag_t tag;
    } cases[] = {{"null", NULL_TAG},
                 {"tombstone", OM_ask_tombstone_tag()},
                 {"deleted typed record", deleted},
                 {"untyped record", FREC_create(part.Tag(), 3)},
                 {"body reference", BREF_create(part.Tag())},
                 {"part", part.Tag()},
                 {"an entity of a record", entity}};
    for (const auto& c : cases) {
        const std::size_t before = OM_ask_object_count();
        EXPECT_EQ(FREC_create_eid(c.tag, 9), NULL_TAG) << c.what;
        EXPECT_EQ(OM_ask_object_count(), before) << c.what;
        EXPECT_EQ(CM_ask_eid_of_object(c.tag), NULL_TAG) << c.what;
    }
    EXPECT_EQ(CM_ask_eid_of_object(keeper), entity);

    // The entity deleted while the record stays.
    OM_delete_object_of_tag(entity);
    EXPECT_EQ(CM_ask_eid_of_object(keeper), NULL_TAG);
    // The same after a save and load; the record is found again by its type name.
    part.SaveAndReopen();
    tag_t* members = nullptr;
    const int n = OM_ask_root_object_group_members(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag())),
                                                   &members);
    int typed = 0;
    for (int i = 0; i < n; ++i) {
        if (std::string(FREC_ask_type(members[i])) != "XX") continue;
        ++typed;
        EXPECT_EQ(CM_ask_eid_of_object(members[i]), NULL_TAG);
    }
    SM_free(members);
    EXPECT_EQ(typed, 1);
}

// Undoing the creation takes the entity away and leaves the record without one.
TEST(FaceFeatures, UndoTakesTheEntityBack) {
    testsupport::ScratchPart part("face_features_eid_undo");
    const tag_t record = FREC_create_typed(part.Tag(), 1, "XX");
    const std::size_t before = OM_ask_object_count();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t eid = FREC_create_eid(record, 3);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(CM_ask_eid_of_object(record), NULL_TAG);
    EXPECT_EQ(TAG_ask_pointer_of_tag(eid), nullptr);
    EXPECT_EQ(OM_ask_object_count(), before);
}

// A kernel face leads to the body reference of the record that made it (its face
// reference's record); every broken link of that chain answers 0.
TEST(FaceFeatures, TheBodyReferenceOfAKernelFace) {
    testsupport::ScratchPart part("face_features_bref");
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part.Tag(), block);
    const std::vector<int> faces = testsupport::FacesOf(block);
    ASSERT_GE(faces.size(), 5u);
    const tag_t body = BREF_create(part.Tag());
    const tag_t root = FREC_create(part.Tag(), 1), later = FREC_create(part.Tag(), 2);
    BREF_add_frec(body, root);
    BREF_add_frec(body, later);
    FREF_create(pxlook(faces[0]), later);                       // a later record of the body made it
    FREF_create(pxlook(faces[1]), FREC_create(part.Tag(), 3));  // a record of no body
    const tag_t goneRecord = FREC_create(part.Tag(), 4), ofGoneBody = FREC_create(part.Tag(), 5);
    const tag_t goneBody = BREF_create(part.Tag());
    BREF_add_frec(BREF_create(part.Tag()), goneRecord);
    BREF_add_frec(goneBody, ofGoneBody);
    FREF_create(pxlook(faces[2]), goneRecord);
    FREF_create(pxlook(faces[3]), ofGoneBody);
    EXPECT_EQ(BREF_ask_bref_of_target(faces[0]), body);
    EXPECT_NE(BREF_ask_bref_of_target(faces[2]), NULL_TAG);
    EXPECT_EQ(BREF_ask_bref_of_target(faces[3]), goneBody);
    OM_delete_object_of_tag(goneRecord);
    OM_delete_object_of_tag(goneBody);
    const struct {
        const char* what;
        int kernel;
    } none[] = {
        {"record of no body", faces[1]},           {"deleted record", faces[2]}, {"deleted body reference", faces[3]},
        {"face without face reference", faces[4]}, {"no kernel entity", 0},      {"kernel tag of no entity", 999999}};
    for (const auto& c : none) EXPECT_EQ(BREF_ask_bref_of_target(c.kernel), NULL_TAG) << c.what;
}

// All the records of a body, in the order they were added (oldest first), live
// ones only; nothing for a tag that is no live body reference. The count comes
// back both ways, and the list is the caller's to free.
TEST(FaceFeatures, AllTheRecordsOfABody) {
    testsupport::ScratchPart part("face_features_all_frecs");
    const tag_t body = BREF_create(part.Tag());
    const tag_t first = FREC_create(part.Tag(), 1), second = FREC_create_typed(part.Tag(), 2, "XX");
    const tag_t third = FREC_create(part.Tag(), 3);
    for (const tag_t r : {first, second, third}) BREF_add_frec(body, r);
    EXPECT_EQ(AllFrecsOf(body), (std::vector<tag_t>{first, second, third}));
    tag_t* list = nullptr;
    EXPECT_EQ(BREF_ask_all_frecs_of_bref(body, nullptr, &list), 3);
    SM_free(list);
    OM_delete_object_of_tag(second);
    EXPECT_EQ(AllFrecsOf(body), (std::vector<tag_t>{first, third}));

    const tag_t deleted = BREF_create(part.Tag());
    BREF_add_frec(deleted, first);
    OM_delete_object_of_tag(deleted);
    for (const tag_t notABody : {NULL_TAG, OM_ask_tombstone_tag(), deleted, first, part.Tag()})
        EXPECT_TRUE(AllFrecsOf(notABody).empty()) << notABody;
}

// The whole way from a kernel face to the value of its body's first record holds
// through a save and load, where every object has a new tag.
TEST(FaceFeatures, TheWayFromAFaceToItsBodysFirstValueIsSaved) {
    testsupport::ScratchPart part("face_features_saved");
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part.Tag(), block);
    const tag_t body = BREF_create(part.Tag());
    const tag_t first = FREC_create_typed(part.Tag(), 1, "XX"), later = FREC_create_typed(part.Tag(), 2, "XX");
    BREF_add_frec(body, first);
    BREF_add_frec(body, later);
    FREF_create(pxlook(testsupport::FacesOf(block)[0]), later);
    FREC_create_eid(first, 42);
    FREC_create_eid(later, 7);

    part.SaveAndReopen();
    int kernelFace = 0;
    tag_t state = NULL_TAG;
    while (const tag_t e = RM_next_entity_of_type(part.Tag(), PX_SOLID_TYPE, &state))
        if (ASSO_lookup_into_eid_ref_map(e)) kernelFace = ES_solid_ask_tavrid_tag(e);
    ASSERT_NE(kernelFace, 0);
    const std::vector<tag_t> records = AllFrecsOf(BREF_ask_bref_of_target(kernelFace));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(FREC_ask_time_stamp(records[0]), 1);
    EXPECT_EQ(ValueOfEntity(CM_ask_eid_of_object(records[0])), 42);
    EXPECT_EQ(ValueOfEntity(CM_ask_eid_of_object(records[1])), 7);
}
