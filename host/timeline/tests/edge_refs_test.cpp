// Edge references: found from the edge entity and the kernel edge, their kernel
// edge and the fin on the side they were seen from, the face references that use
// them walked as a host list, curve snapshots per feature, and their life with
// the part (saved and loaded, undone).
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/cm_list.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "timeline/fref_face.h"
#include "timeline/refs.h"

namespace {

int Block() {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &frame, &body), TK_ERROR_no_errors);
    return body;
}

std::vector<int> FacesOfEdge(int edge) {
    int n = 0;
    TK_ENTITY_t* faces = nullptr;
    EXPECT_EQ(TK_EDGE_ask_faces(edge, &n, &faces), TK_ERROR_no_errors);
    return testsupport::TakeKernelArray(faces, n);
}

int FaceOfFin(int fin) {
    TK_ENTITY_t loop = 0, face = 0;
    EXPECT_EQ(TK_FIN_ask_loop(fin, &loop), TK_ERROR_no_errors);
    EXPECT_EQ(TK_LOOP_ask_face(loop, &face), TK_ERROR_no_errors);
    return face;
}

// The objects of a host list, walked from its head.
std::vector<tag_t> Walk(const CM_LIST_t& list) {
    std::vector<tag_t> objects;
    for (CM_LIST_node_p_t n = CM_LIST_ask_list_head(&list); n; n = CM_LIST_ask_next_generic_node(n))
        objects.push_back(CM_LIST_ask_cm_node_object(n));
    return objects;
}

std::vector<tag_t> UsersOf(tag_t eref) {
    const auto* e = static_cast<const Orvo::EDGE_REFERENCE*>(TAG_ask_pointer_of_tag(eref));
    return Walk(e->GetUsedbyFrefList());
}

}  // namespace

// From the edge to its reference and back; the fin lies on the side of the face
// the edge was seen from, else it is the edge's first; a reference to an entity
// that is no solid edge has no kernel edge or fin; other tags answer none.
TEST(TimelineEdgeRefs, EdgesFinsAndReferences) {
    testsupport::ScratchPart part("timeline_erefs_edges");
    const int body = Block();
    PX_create_body_entities(part.Tag(), body);
    const std::vector<int> edges = testsupport::EdgesOf(body);
    ASSERT_GE(edges.size(), 3u);
    const tag_t record = FREC_create(part.Tag(), 7);

    const std::vector<int> sides = FacesOfEdge(edges[0]);
    ASSERT_EQ(sides.size(), 2u);
    for (int side : sides) {
        SCOPED_TRACE(side);
        const tag_t eref = EREF_create(pxlook(edges[0]), record, pxlook(side));
        EXPECT_TRUE(EREF_is_solid_eref(eref));
        EXPECT_EQ(EREF_ask_edge_of_eref(eref), edges[0]);
        EXPECT_EQ(EREF_ask_zw_eid_of_eref(eref), pxlook(edges[0]));
        EXPECT_EQ(EREF_ask_frec_of_eref(eref), record);
        EXPECT_EQ(FaceOfFin(EREF_ask_fin_of_eref(eref)), side);
    }

    const tag_t plain = EREF_create(pxlook(edges[1]), record, NULL_TAG);
    int n = 0;
    TK_ENTITY_t* fins = nullptr;
    ASSERT_EQ(TK_EDGE_ask_fins(edges[1], &n, &fins), TK_ERROR_no_errors);
    EXPECT_EQ(EREF_ask_fin_of_eref(plain), testsupport::TakeKernelArray(fins, n).at(0));
    EXPECT_EQ(EREF_find_eref_of_edge(edges[1]), plain);
    EXPECT_EQ(EREF_ask_eref_of_entity(pxlook(edges[1])), plain);
    EXPECT_EQ(EREF_find_eref_of_edge(edges[2]), NULL_TAG);

    // A reference to a face entity: no solid edge.
    const tag_t face = pxlook(testsupport::FacesOf(body)[0]);
    const tag_t other = EREF_create(face, NULL_TAG, NULL_TAG);
    ASSERT_NE(other, NULL_TAG);
    EXPECT_FALSE(EREF_is_solid_eref(other));
    EXPECT_EQ(EREF_ask_edge_of_eref(other), 0);
    EXPECT_EQ(EREF_ask_fin_of_eref(other), 0);
    EXPECT_EQ(EREF_ask_frec_of_eref(other), NULL_TAG);
    EXPECT_EQ(EREF_ask_zw_eid_of_eref(other), face);

    // Tags of other kinds, and no edge.
    EXPECT_EQ(EREF_create(NULL_TAG, record, NULL_TAG), NULL_TAG);
    for (tag_t t : {NULL_TAG, record, face}) {
        EXPECT_FALSE(EREF_is_solid_eref(t));
        EXPECT_FALSE(EREF_is_eref_used(t));
        EXPECT_EQ(EREF_ask_zw_eid_of_eref(t), NULL_TAG);
        EXPECT_EQ(EREF_ask_fin_of_eref(t), 0);
        EXPECT_EQ(EREF_find_curve_snapshot(t, record), NULL_TAG);
    }
    EXPECT_EQ(EREF_find_eref_of_edge(0), NULL_TAG);
}

// The face references that use an edge reference come in the order of their
// use, each once, and only while they live; the reference is in use while one
// does. A feature's snapshot curve is found for that feature only.
TEST(TimelineEdgeRefs, UsesAndSnapshots) {
    testsupport::ScratchPart part("timeline_erefs_uses");
    const int body = Block();
    PX_create_body_entities(part.Tag(), body);
    const std::vector<int> edges = testsupport::EdgesOf(body);
    const std::vector<int> faces = testsupport::FacesOf(body);
    const tag_t blend = FREC_create(part.Tag(), 8), other = FREC_create(part.Tag(), 9);
    const tag_t eref = EREF_create(pxlook(edges[0]), FREC_create(part.Tag(), 1), NULL_TAG);
    EXPECT_FALSE(EREF_is_eref_used(eref));
    EXPECT_TRUE(UsersOf(eref).empty());
    CM_LIST_t empty;
    EXPECT_EQ(CM_LIST_ask_list_head(&empty), nullptr);
    EXPECT_EQ(CM_LIST_ask_list_head(nullptr), nullptr);
    EXPECT_EQ(CM_LIST_ask_next_generic_node(nullptr), nullptr);
    EXPECT_EQ(CM_LIST_ask_cm_node_object(nullptr), NULL_TAG);

    const tag_t first = FREF_create(pxlook(faces[0]), blend), second = FREF_create(pxlook(faces[1]), blend);
    EREF_add_used_by_fref(eref, first);
    EREF_add_used_by_fref(eref, second);
    EREF_add_used_by_fref(eref, first);  // recorded once
    EREF_add_used_by_fref(eref, blend);  // no face reference
    EXPECT_TRUE(EREF_is_eref_used(eref));
    EXPECT_EQ(UsersOf(eref), (std::vector<tag_t>{first, second}));
    OM_delete_object_of_tag(first);
    EXPECT_EQ(UsersOf(eref), (std::vector<tag_t>{second}));
    OM_delete_object_of_tag(second);
    EXPECT_FALSE(EREF_is_eref_used(eref));

    // Curves the features keep: entities of a copy of the block stand for them.
    const int copy = Block();
    PX_create_body_entities(part.Tag(), copy);
    const tag_t curve = pxlook(testsupport::EdgesOf(copy)[0]), later = pxlook(testsupport::EdgesOf(copy)[1]);
    EREF_add_curve_snapshot(eref, blend, curve);
    EXPECT_EQ(EREF_find_curve_snapshot(eref, blend), curve);
    EXPECT_EQ(EREF_find_curve_snapshot(eref, other), NULL_TAG);
    EREF_add_curve_snapshot(eref, blend, later);  // replaces the feature's curve
    EXPECT_EQ(EREF_find_curve_snapshot(eref, blend), later);
    OM_delete_object_of_tag(later);
    EXPECT_EQ(EREF_find_curve_snapshot(eref, blend), NULL_TAG);
}

// Edge references, their uses and snapshots come back with the part; making or
// changing one is undone with the object manager's undo.
TEST(TimelineEdgeRefs, SavedWithThePartAndUndone) {
    testsupport::ScratchPart part("timeline_erefs_saved");
    const int body = Block();
    PX_create_body_entities(part.Tag(), body);
    const std::vector<int> edges = testsupport::EdgesOf(body);
    const int side = FacesOfEdge(edges[0]).at(1);
    const tag_t record = FREC_create(part.Tag(), 11);
    const tag_t eref = EREF_create(pxlook(edges[0]), record, pxlook(side));
    EREF_add_used_by_fref(eref, FREF_create(pxlook(side), record));
    const int copy = Block();
    PX_create_body_entities(part.Tag(), copy);
    EREF_add_curve_snapshot(eref, record, pxlook(testsupport::EdgesOf(copy)[0]));

    const OM_undo_mark_t mark = OM_set_undo_mark();
    const tag_t made = EREF_create(pxlook(edges[1]), record, NULL_TAG);
    EREF_add_used_by_fref(eref, FREF_create(pxlook(side), record));
    EXPECT_EQ(UsersOf(eref).size(), 2u);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(EREF_find_eref_of_edge(edges[1]), NULL_TAG);
    EXPECT_EQ(EREF_ask_zw_eid_of_eref(made), NULL_TAG);
    EXPECT_EQ(UsersOf(eref).size(), 1u);

    part.SaveAndReopen();
    // Loaded objects have new tags: find the referenced edge among the part's
    // solid entities.
    tag_t loaded = NULL_TAG, state = NULL_TAG;
    int referenced = 0;
    while (const tag_t e = RM_next_entity_of_type(part.Tag(), PX_SOLID_TYPE, &state))
        if (const tag_t r = EREF_ask_eref_of_entity(e)) loaded = r, ++referenced;
    ASSERT_EQ(referenced, 1);
    EXPECT_TRUE(EREF_is_solid_eref(loaded));
    const int edge = EREF_ask_edge_of_eref(loaded);
    ASSERT_NE(edge, 0);
    EXPECT_EQ(EREF_find_eref_of_edge(edge), loaded);
    const tag_t loadedRecord = EREF_ask_frec_of_eref(loaded);
    EXPECT_EQ(FREC_ask_time_stamp(loadedRecord), 11);
    EXPECT_TRUE(EREF_is_eref_used(loaded));
    const std::vector<tag_t> users = UsersOf(loaded);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(FaceOfFin(EREF_ask_fin_of_eref(loaded)), ES_solid_ask_tavrid_tag(FREF_ask_zw_eid(users[0])));
    EXPECT_NE(EREF_find_curve_snapshot(loaded, loadedRecord), NULL_TAG);
}
