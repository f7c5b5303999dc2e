// Body and face references and the records' own data: the records of a body
// and those that use it, the root record, the face reference of a kernel face
// (also after the face entity lost its kernel face), the records' kinds, the
// current-model record, and references that outlive a save and load.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "timeline/fref_face.h"
#include "timeline/refs.h"

namespace {

std::vector<tag_t> Take(tag_t* list, int n) {
    std::vector<tag_t> v(list, list + n);
    SM_free(list);
    return v;
}

std::vector<tag_t> FrecsOf(tag_t bref) {
    tag_t* list = nullptr;
    const int n = BREF_ask_frecs_of_bref(bref, nullptr, &list);
    return Take(list, n);
}

std::vector<tag_t> FrecsUsing(tag_t bref) {
    tag_t* list = nullptr;
    int n = 0;
    BREF_ask_frecs_using_bref(bref, &n, &list);
    return Take(list, n);
}

int Block() {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &frame, &body), TK_ERROR_no_errors);
    return body;
}

}  // namespace

TEST(TimelineRefs, BodyReferencesAndTheirRecords) {
    testsupport::ScratchPart part("timeline_refs_bodies");
    const tag_t made = FREC_create(part.Tag(), 10), changed = FREC_create(part.Tag(), 20);
    const tag_t tool_user = FREC_create(part.Tag(), 30), user = FREC_create(part.Tag(), 40);
    const tag_t body = BREF_create(part.Tag()), other = BREF_create(part.Tag());
    BREF_add_frec(body, made);
    BREF_add_frec(body, changed);
    BREF_add_frec(other, changed);
    BREF_add_frec(other, changed);  // named twice, still one body reference of the record
    FREC_set_tool_body(tool_user, body);
    FREC_add_used_body(user, body);
    FREC_add_used_body(tool_user, body);  // counted once
    EXPECT_EQ(FrecsOf(body), (std::vector<tag_t>{made, changed}));
    EXPECT_EQ(BREF_ask_root_frec_of_bref(body), made);
    EXPECT_EQ(FrecsUsing(body), (std::vector<tag_t>{tool_user, user}));
    EXPECT_EQ(FREC_ask_tool_body(tool_user), body);
    EXPECT_EQ(FREC_ask_time_stamp(changed), 20);
    tag_t* brefs = nullptr;
    int n = 0;
    EXPECT_EQ(FREC_ask_brefs(changed, &n, &brefs), 0);
    EXPECT_EQ(Take(brefs, n), (std::vector<tag_t>{body, other}));
    EXPECT_EQ(FREC_ask_brefs(body, &n, &brefs), TIMELINE_ERR_not_a_feature);
    EXPECT_EQ(Take(brefs, n), std::vector<tag_t>{});
    EXPECT_EQ(BREF_ask_root_frec_of_bref(made), NULL_TAG);  // not a body reference
}

TEST(TimelineRefs, KindsAndParameters) {
    testsupport::ScratchPart part("timeline_refs_kinds");
    const tag_t r = FREC_create(part.Tag(), 1);
    EXPECT_FALSE(FREC_is_a_meta_frec(r) || FREC_is_an_instance(r) || FMA_can_be_converted(r));
    FREC_set_kind(r, true, false, true);
    EXPECT_TRUE(FREC_is_a_meta_frec(r));
    EXPECT_FALSE(FREC_is_an_instance(r));
    EXPECT_TRUE(FMA_can_be_converted(r));
    const tag_t brep = FEATURE_PARMS_create(part.Tag(), Orvo::BREP_PARMSClassId);
    FREC_set_parms(r, brep);
    EXPECT_EQ(FREC_ask_parms(r), brep);
    EXPECT_TRUE(Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(brep)->GetClassId(), Orvo::FEATURE_PARMSClassId));
}

// Face references follow the face entity: found from the kernel face, and from
// the entity when its kernel face is gone. They and the records come back with
// the part.
TEST(TimelineRefs, FaceReferences) {
    testsupport::ScratchPart part("timeline_refs_faces");
    const int body = Block();
    PX_create_body_entities(part.Tag(), body);
    const std::vector<int> faces = testsupport::FacesOf(body);
    const tag_t record = FREC_create(part.Tag(), 5);
    const tag_t entity = pxlook(faces[2]);
    const tag_t fref = FREF_create(entity, record);
    EXPECT_EQ(FREF_ask_fref_of_face(faces[2]), fref);
    EXPECT_EQ(FREF_ask_fref_of_face(faces[3]), NULL_TAG);
    EXPECT_EQ(FREF_ask_frec_of_fref(fref), record);
    EXPECT_EQ(ASSO_ask_tv_tag_of_fref(static_cast<Orvo::FACE_REFERENCE*>(TAG_ask_pointer_of_tag(fref))), faces[2]);
    EXPECT_EQ(ASSO_lookup_into_eid_ref_map(entity), fref);
    EXPECT_EQ(frec_by_eid(entity), NULL_TAG);  // a face reference is not an output

    PART_save(part.Tag(), nullptr);
    const std::string path = part.Path();
    PART_close(part.Tag());
    part.Reopened(PART_open(path.c_str()));
    // Loaded objects have new tags: the face entity with a reference is found
    // among the part's solid entities, linked to a kernel face again.
    std::vector<tag_t> referenced;
    tag_t state = NULL_TAG;
    while (const tag_t e = RM_next_entity_of_type(part.Tag(), PX_SOLID_TYPE, &state))
        if (ASSO_lookup_into_eid_ref_map(e)) referenced.push_back(e);
    ASSERT_EQ(referenced.size(), 1u);
    const tag_t loaded = ASSO_lookup_into_eid_ref_map(referenced[0]);
    const int kernel_face = ES_solid_ask_tavrid_tag(referenced[0]);
    ASSERT_NE(kernel_face, 0);
    EXPECT_EQ(FREF_ask_fref_of_face(kernel_face), loaded);
    EXPECT_EQ(FREC_ask_time_stamp(FREF_ask_frec_of_fref(loaded)), 5);
}

// The raw label of a face: per reference of the face, its record's stamp and
// the face's place among the faces that record made; none without a reference.
TEST(TimelineRefs, RawFaceLabels) {
    testsupport::ScratchPart part("timeline_refs_labels");
    const int body = Block();
    PX_create_body_entities(part.Tag(), body);
    const std::vector<int> faces = testsupport::FacesOf(body);
    const tag_t first = FREC_create(part.Tag(), 5), later = FREC_create(part.Tag(), 9);
    FREF_create(pxlook(faces[2]), first);
    FREF_create(pxlook(faces[0]), later);
    FREF_create(pxlook(faces[2]), later);
    FREF_raw_label_s* labels = nullptr;
    ASSERT_EQ(FREF_ask_raw_face_label_attributes(faces[2], &labels), 2);
    EXPECT_EQ(labels[0].stamp, 5u);
    EXPECT_EQ(labels[0].index, 0);
    EXPECT_EQ(labels[1].stamp, 9u);
    EXPECT_EQ(labels[1].index, 1);
    SM_free(labels);
    EXPECT_EQ(FREF_ask_raw_face_label_attributes(faces[3], &labels), 0);
    EXPECT_EQ(labels, nullptr);
    EXPECT_EQ(FREF_ask_raw_face_label_attributes(0, &labels), 0);
}

TEST(TimelineRefs, FeatureParentsAndSolidFaceReferences) {
    testsupport::ScratchPart part("timeline_refs_parents");
    const int body = Block();
    PX_create_body_entities(part.Tag(), body);
    const tag_t record = FREC_create(part.Tag(), 7), feature = FREC_create(part.Tag(), 8);
    const tag_t onFace = FREF_create(pxlook(testsupport::FacesOf(body)[0]), feature);
    const tag_t edgeEntity = pxlook(testsupport::EdgesOf(body)[0]);
    const tag_t onEdge = EREF_create(edgeEntity, record, NULL_TAG);
    const tag_t onNoFace = FREF_create(edgeEntity, record);
    EXPECT_TRUE(FREF_is_solid_fref(onFace));
    EXPECT_FALSE(FREF_is_solid_fref(onNoFace));
    EXPECT_FALSE(FREF_is_solid_fref(onEdge));

    for (tag_t p : {onEdge, onFace, onEdge, BREF_create(part.Tag()), record, onNoFace}) FREC_add_parent(feature, p);
    auto parents = [](tag_t f) {
        int n = -1;
        tag_t* list = nullptr;
        EXPECT_EQ(FMI_invoke_ask_parents(f, 1, &n, &list), 0);
        return Take(list, n);
    };
    // In the order given, each once, references only.
    EXPECT_EQ(parents(feature), (std::vector<tag_t>{onEdge, onFace, onNoFace}));
    EXPECT_TRUE(parents(record).empty());
    int n = -1;
    tag_t* list = nullptr;
    EXPECT_EQ(FMI_invoke_ask_parents(onFace, 1, &n, &list), TIMELINE_ERR_not_a_feature);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, nullptr);

    // Kept with the record through a save and load (found again through the
    // face reference it made).
    PART_save(part.Tag(), nullptr);
    const std::string path = part.Path();
    PART_close(part.Tag());
    part.Reopened(PART_open(path.c_str()));
    tag_t loaded = NULL_TAG, state = NULL_TAG;
    while (const tag_t e = RM_next_entity_of_type(part.Tag(), PX_SOLID_TYPE, &state))
        if (const tag_t f = ASSO_lookup_into_eid_ref_map(e); f && FREF_is_solid_fref(f)) loaded = f;
    ASSERT_NE(loaded, NULL_TAG);
    const std::vector<tag_t> reloaded = parents(FREF_ask_frec_of_fref(loaded));
    ASSERT_EQ(reloaded.size(), 3u);
    EXPECT_EQ(reloaded[1], loaded);
    EXPECT_EQ(EREF_ask_zw_eid_of_eref(reloaded[0]), FREF_ask_zw_eid(reloaded[2]));
}

TEST(TimelineRefs, CurrentModelRecord) {
    testsupport::ScratchPart part("timeline_refs_cm");
    auto* p = static_cast<Orvo::PART_part*>(TAG_ask_pointer_of_tag(part.Tag()));
    EXPECT_EQ(PART_ask_cm_part_of_part_p(p)->history_free, 0);
    CM_set_history_free(part.Tag(), true);
    EXPECT_EQ(PART_ask_cm_part_of_part_p(p)->history_free, 1);
    EXPECT_EQ(PART_ask_cm_part_of_part_p(nullptr), nullptr);
}
