// Solid entities: the host entities of a kernel body, its faces and edges, made
// once each, linked both ways and told apart by kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bedrock/om_persist.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"
#include "testsupport/stored_body.h"
#include "tvkernel/tvkernel.h"

TEST(SolidEntities, BodyFacesAndEdgesGetLinkedEntitiesOfTheirKind) {
    testsupport::ScratchPart part("solid_entities.prt");
    TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &frame, &body), TK_ERROR_no_errors);
    tag_t host = PX_create_body_entities(part.Tag(), body);
    EXPECT_TRUE(ES_solid_is_a_body(host));
    EXPECT_EQ(RM_ask_entity_type(host), PX_SOLID_TYPE);
    EXPECT_EQ(PX_ask_ptag_of_zw_eid(host), body);
    for (int edge : testsupport::EdgesOf(body)) {
        tag_t e = pxlook(edge);
        EXPECT_TRUE(ES_solid_is_a_edge(e));
        EXPECT_FALSE(ES_solid_is_a_face(e));
        EXPECT_EQ(RM_ask_entity_subtype(e), PX_SOLID_EDGE);
        EXPECT_EQ(RM_ask_rm_part_of_entity(e), part.Tag());
        EXPECT_EQ(es7010(&e), edge);
        // Asked again, the same entity.
        EXPECT_EQ(PX_create_solid_entity(part.Tag(), edge), e);
    }
    for (int face : testsupport::FacesOf(body)) {
        EXPECT_TRUE(ES_solid_is_a_face(pxlook(face)));
        EXPECT_EQ(RM_ask_entity_subtype(pxlook(face)), PX_SOLID_FACE);
    }
    EXPECT_FALSE(ES_solid_is_a_edge(NULL_TAG));
    EXPECT_FALSE(ES_solid_is_a_edge(part.Tag()));

    int line = testsupport::Line({{0, 0, 0}}, {{1, 0, 0}});
    EXPECT_EQ(testsupport::CodeOf([&] { PX_create_solid_entity(part.Tag(), line); }), PX_ERROR_wrong_type);
    TK_ENTITY_delete(1, &line);
    TK_ENTITY_delete(1, &body);
    EXPECT_EQ(testsupport::CodeOf([&] { PX_create_solid_entity(part.Tag(), body); }), PX_ERROR_no_kernel_entity);
}

namespace {

// What a solid entity is linked to: its kind and its kernel entity's box, or
// nothing. Boxes tell every face and edge of the bodies below apart.
struct Link {
    int subtype = -1;
    bool linked = false;
    TK_BOX_s box{};
};

std::vector<tag_t> SolidEntitiesOf(tag_t part) {
    std::vector<tag_t> entities;
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(part, PX_SOLID_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(part, PX_SOLID_TYPE, &state)) entities.push_back(t);
    return entities;
}

std::vector<Link> LinksOf(const std::vector<tag_t>& entities) {
    std::vector<Link> links;
    for (tag_t t : entities) {
        Link link;
        link.subtype = RM_ask_entity_subtype(t);
        if (int kernel = PX_ask_ptag_of_zw_eid(t)) {
            link.linked = true;
            EXPECT_EQ(TK_TOPOL_find_box(kernel, &link.box), TK_ERROR_no_errors);
        }
        links.push_back(link);
    }
    return links;
}

void ExpectSameLinks(const std::vector<Link>& before, const std::vector<Link>& after) {
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].subtype, after[i].subtype) << i;
        EXPECT_EQ(before[i].linked, after[i].linked) << i;
        for (int k = 0; k < 6; ++k) EXPECT_EQ(before[i].box.coord[k], after[i].box.coord[k]) << i << " " << k;
    }
}

}  // namespace

TEST(SolidEntities, KernelBodiesComeBackWithThePartAndEachEntityToItsPlace) {
    for (int units : {PART_UNITS_MM, PART_UNITS_INCHES}) {
        SCOPED_TRACE(units);
        testsupport::ScratchPart part("solid_store.prt", units);
        TK_AXIS2_sf_s frame = testsupport::Frame(0.01, 0, 0, {{0, 0.6, 0.8}}, {{1, 0, 0}});
        int block = 0, cylinder = 0, gone = 0;
        ASSERT_EQ(TK_BODY_create_solid_block(0.04, 0.02, 0.01, &frame, &block), TK_ERROR_no_errors);
        ASSERT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &frame, &cylinder), TK_ERROR_no_errors);
        ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &frame, &gone), TK_ERROR_no_errors);
        const tag_t blockEntity = PX_create_body_entities(part.Tag(), block);
        PX_create_body_entities(part.Tag(), cylinder);
        // Only an edge of the sheet has a host entity (one of the cylinder's, moved
        // onto it): its body is kept all the same.
        const int sheet = testsupport::BSplineSheet(0.1);
        PX_set_ptag_of_zw_eid(pxlook(testsupport::EdgesOf(cylinder)[1]), testsupport::EdgesOf(sheet)[2]);
        // Entities of a body deleted since come back without kernel entity.
        PX_create_body_entities(part.Tag(), gone);
        TK_ENTITY_delete(1, &gone);
        const tag_t third = pxlook(testsupport::EdgesOf(block)[2]);
        const std::vector<tag_t> entities = SolidEntitiesOf(part.Tag());
        const std::vector<Link> before = LinksOf(entities);
        const std::size_t thirdAt = std::find(entities.begin(), entities.end(), third) - entities.begin();
        const std::size_t blockAt = std::find(entities.begin(), entities.end(), blockEntity) - entities.begin();
        const int highest = testsupport::EdgesOf(sheet).back();

        // Saved twice: the second save rewrites the store the first one made.
        for (int generation = 0; generation < 2; ++generation) {
            part.SaveAndReopen();
            const std::vector<tag_t> loaded = SolidEntitiesOf(part.Tag());
            ExpectSameLinks(before, LinksOf(loaded));
            // The block's third edge is the third edge of the block made again.
            const int newBlock = PX_ask_ptag_of_zw_eid(loaded[blockAt]);
            EXPECT_GT(newBlock, highest);
            EXPECT_EQ(PX_ask_ptag_of_zw_eid(loaded[thirdAt]), testsupport::EdgesOf(newBlock)[2]);
            EXPECT_EQ(pxlook(testsupport::EdgesOf(newBlock)[2]), loaded[thirdAt]);
        }
        int made[3] = {block, cylinder, sheet};
        TK_ENTITY_delete(3, made);
    }
}

namespace {

Orvo::ES_solid_store* StoreOf(tag_t part) {
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG; t = OM_cycle_root_object_group(group, t))
        if (Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(t)->GetClassId(), ES_solid_storeClassId))
            return static_cast<Orvo::ES_solid_store*>(TAG_ask_pointer_of_tag(t));
    return nullptr;
}

// Writes the part to `path` with its store holding `form` under the size
// `size` (the form's own by default) as its only body, the rest as saved.
void WriteWithStoredBody(tag_t part, const std::string& path, const std::string& form, int size = 0) {
    Orvo::ES_solid_store* store = StoreOf(part);
    ASSERT_NE(store, nullptr);
    const int n = static_cast<int>(form.size());
    OM_set_array_length(store, Orvo::ES_solid_store::formsAttId, n);
    OM_set_chars(store, Orvo::ES_solid_store::formsAttId, 0, n, form.data());
    const int sizes[1] = {size ? size : n};
    OM_set_array_length(store, Orvo::ES_solid_store::sizesAttId, 1);
    OM_set_ints(store, Orvo::ES_solid_store::sizesAttId, 0, 1, sizes);
    OM_save_root_object_group(OM_ask_root_object_group(store), path.c_str());
}

}  // namespace

// A part whose stored body is damaged or crafted, with the part file's checksum
// made good again, loads whole or is refused as a corrupt file with nothing of it
// left: no objects, no part, no kernel body.
TEST(SolidEntities, APartWithADamagedStoredBodyLoadsWholeOrIsRefusedAsCorrupt) {
    constexpr double kPeriod = 1e-6;
    testsupport::ScratchPart part("solid_damaged.prt");
    const int loft = testsupport::BSplineLoft(), periodic = testsupport::PeriodicLoft(kPeriod);
    PX_create_body_entities(part.Tag(), loft);
    PART_save(part.Tag(), nullptr);
    const std::string loftForm = testsupport::StoredForm(loft);
    const std::string periodicForm = testsupport::StoredForm(periodic);
    const std::string path = testsupport::TempPath("solid_damaged_copy.prt");

    struct Case {
        testsupport::NamedForm stored;
        bool mustRefuse;
        int size = 0;
    };
    std::vector<Case> cases;
    cases.push_back({{"sizes beyond the forms", loftForm}, true, static_cast<int>(loftForm.size()) + 5});
    for (testsupport::NamedForm& c : testsupport::CraftedForms(loftForm, periodicForm, kPeriod))
        cases.push_back({std::move(c), true});
    for (testsupport::NamedForm& c : testsupport::DamagedForms(loftForm, 6, 18)) cases.push_back({std::move(c), false});

    const std::size_t objects = OM_ask_object_count();
    const std::size_t parts = PART_ask_loaded_parts().size();
    const int kernelEntities = TK_SESSION_ask_entity_count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.name);
        WriteWithStoredBody(part.Tag(), path, c.stored.form, c.size);
        tag_t loaded = NULL_TAG;
        const int code = testsupport::CodeOf([&] { loaded = PART_open(path.c_str()); });
        if (code == 0) {
            EXPECT_FALSE(c.mustRefuse);
            // The body is a body: its entities of the part are linked to it.
            std::vector<tag_t> solids = SolidEntitiesOf(loaded);
            ASSERT_FALSE(solids.empty());
            int body = PX_ask_ptag_of_zw_eid(solids.front());
            EXPECT_NE(body, 0);
            PART_close(loaded);
            if (body) TK_ENTITY_delete(1, &body);
        } else {
            EXPECT_EQ(code, Orvo::OM::kFileCorruptError);
        }
        EXPECT_EQ(OM_ask_object_count(), objects);
        EXPECT_EQ(PART_ask_loaded_parts().size(), parts);
        EXPECT_EQ(TK_SESSION_ask_entity_count(), kernelEntities);
    }
    // The part itself still loads whole.
    WriteWithStoredBody(part.Tag(), path, loftForm);
    const tag_t whole = PART_open(path.c_str());
    int body = PX_ask_ptag_of_zw_eid(SolidEntitiesOf(whole).front());
    EXPECT_EQ(testsupport::FacesOf(body).size(), 3u);
    PART_close(whole);
    TK_ENTITY_delete(1, &body);
    std::remove(path.c_str());
    int made[2] = {loft, periodic};
    TK_ENTITY_delete(2, made);
}
