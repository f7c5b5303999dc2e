// Face collectors on the faces and an edge of a kernel block (10 mm): what they
// collect, the connected chains of their faces, rules they refuse, objects that
// are deleted under them, and the mark of a collector serving no modelling feature.
#include "docusolid/collector.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "timeline/cmcp_replace.h"
#include "testsupport/block_entities.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "tvkernel/tvkernel.h"

namespace {

struct Collectors : ::testing::Test {
    testsupport::ScratchPart scratch{"collectors.prt"};
    int body = 0;
    tag_t x0 = NULL_TAG, x10 = NULL_TAG, y0 = NULL_TAG, edge = NULL_TAG;

    void SetUp() override {
        PXSFAC_set_part_to_kernel(0.001);
        const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(scratch.Tag(), 10);
        body = block.body;
        x0 = block.x0, x10 = block.xSize, y0 = block.y0, edge = block.edge;
        ASSERT_TRUE(x0 && x10 && y0 && edge);
    }
    tag_t Collect(const std::vector<std::pair<int, tag_t>>& rules) {
        const tag_t collector = SC_collectorFactory::Create(scratch.Tag());
        std::vector<SC_input_data_s> data(rules.size());
        for (std::size_t i = 0; i < rules.size(); ++i) SC_init_input_data(rules[i].first, rules[i].second, &data[i]);
        EXPECT_EQ(SC_collector_replace_rules(collector, static_cast<int>(data.size()), data.data()), 0);
        return collector;
    }
};

constexpr int kFace = SC_RULE_SINGLE_FACE;
constexpr int kEntity = SC_RULE_SINGLE_ENTITY;

// Faces sharing an edge are one chain, also through a third face; opposite faces
// are two; an entity that is no face belongs to no chain but is collected.
TEST_F(Collectors, CollectFacesEntitiesAndTheirChains) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, tag_t>> rules;
        std::vector<tag_t> entities;
        int chains;
    };
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"adjacent faces", {{kFace, x0}, {kFace, y0}}, {x0, y0}, 1},
        {"opposite faces", {{kFace, x0}, {kFace, x10}}, {x0, x10}, 2},
        {"opposite faces joined", {{kFace, x0}, {kFace, x10}, {kFace, y0}}, {x0, x10, y0}, 1},
        {"a face twice and an edge", {{kEntity, edge}, {kFace, x0}, {kFace, x0}}, {x0, edge}, 1},
    };
    for (const Case& c : cases) {
        const tag_t collector = Collect(c.rules);
        const Orvo::SC_collector* collected = SC_collector_of(collector);
        ASSERT_NE(collected, nullptr) << c.what;
        EXPECT_EQ(collected->HasMembers(), !c.entities.empty()) << c.what;
        EXPECT_EQ(collected->AskZwEids(), c.entities) << c.what;
        EXPECT_EQ(collected->AskConnectedFaceChains(), c.chains) << c.what;
        EXPECT_FALSE(collected->AreAllParentsDeleted()) << c.what;
    }
    EXPECT_EQ(SC_collector_of(edge), nullptr);
}

// A rule of the wrong kind for its object, an unknown kind or a dead object is
// refused and the rules stay as they were.
TEST_F(Collectors, RefusedRulesChangeNothing) {
    const tag_t collector = Collect({{kFace, x0}});
    const std::pair<int, tag_t> refused[] = {{kEntity, y0}, {kFace, edge}, {7, y0}, {kEntity, 999999}};
    for (const auto& [kind, object] : refused) {
        SC_input_data_s data[2];
        SC_init_input_data(kFace, y0, &data[0]);
        SC_init_input_data(kind, object, &data[1]);
        EXPECT_EQ(SC_collector_replace_rules(collector, 2, data), DOCU_ERR_BAD_ARGUMENT) << kind << " " << object;
        EXPECT_EQ(SC_collector_ask_rule_count(collector), 1);
        EXPECT_EQ(SC_collector_of(collector)->AskZwEids(), std::vector<tag_t>{x0});
    }
}

// An entity deleted under a collector is still handed out (its dead tag) until the
// collector collects anew; then the collector has no member. Its one rule's object
// being gone, all its parents are deleted.
TEST_F(Collectors, DeletedEntitiesAndTheMarkOfTheOwner) {
    const tag_t collector = Collect({{kEntity, edge}});
    Orvo::SC_collector* collected = SC_collector_of(collector);
    EXPECT_FALSE(collected->AskNonModelingOwner());
    const OM_undo_mark_t mark = OM_set_undo_mark();
    collected->SetNonModelingOwner(true);
    EXPECT_TRUE(collected->AskNonModelingOwner());
    OM_rollback_to_mark(mark);
    EXPECT_FALSE(SC_collector_of(collector)->AskNonModelingOwner());

    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(edge);
    UPDATE_delete_objects_immediately(1, &object);
    collected = SC_collector_of(collector);
    ASSERT_NE(collected, nullptr);
    EXPECT_TRUE(collected->AreAllParentsDeleted());
    EXPECT_TRUE(collected->HasMembers());
    EXPECT_EQ(collected->AskZwEids(), std::vector<tag_t>{edge});
    collected->RediscoverModelingParents();
    EXPECT_FALSE(collected->HasMembers());
    EXPECT_TRUE(collected->AskZwEids().empty());
}

// Replacing a parent of a collector whose other rule's object was deleted: the
// replaced rule takes its new face, the dead rule stays as it is and collects
// nothing.
TEST_F(Collectors, ParentReplacedBesideADeletedOne) {
    const tag_t collector = Collect({{kFace, x0}, {kEntity, edge}});
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(edge);
    UPDATE_delete_objects_immediately(1, &object);
    const CMCP_object_map_t map{{TAG_ask_pointer_of_tag(x0), TAG_ask_pointer_of_tag(x10)}};
    ASSERT_EQ(CMCP_replace_parents(collector, map), 0);
    EXPECT_EQ(SC_collector_ask_rule_face(collector, 0), x10);
    EXPECT_EQ(SC_collector_ask_rule_face(collector, 1), edge);
    EXPECT_EQ(SC_collector_of(collector)->AskZwEids(), std::vector<tag_t>{x10});
}

}  // namespace
