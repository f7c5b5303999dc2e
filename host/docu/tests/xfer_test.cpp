// Transfer of entities between parts: copies in the destination part that keep
// their values and definitions, references among the transferred entities
// redirected to the copies and others kept, the refusals that change nothing,
// and an exception of a hook that undoes the whole transfer.
#include "docu/xfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/paths.h"

using namespace Orvo;
using namespace TestFamily;

namespace {

class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        Init();
        Reset();
        for (const char* name : {"xfer_from.prt", "xfer_to.prt"}) {
            const std::string path = testsupport::TempPath(name);
            std::remove(path.c_str());
            paths.push_back(path);
        }
        from = PART_create_part(paths[0].c_str(), PART_UNITS_MM, nullptr);
        to = PART_create_part(paths[1].c_str(), PART_UNITS_MM, nullptr);
    }
    void TearDown() override {
        UPDATE_clear_log();
        for (tag_t p : {from, to})
            if (PART_is_part_loaded(p)) PART_close(p);
        for (const std::string& p : paths) std::remove(p.c_str());
    }
    std::vector<std::string> paths;
    tag_t from = NULL_TAG, to = NULL_TAG;
};

}  // namespace

// Of a chain a -> b -> c, b and c are transferred: c's copy reads b's copy, b's
// copy still reads a in the other part; the copies hold the values and update.
TEST_F(Transfer, CopiesReadCopiesOfWhatWasTransferredWithThem) {
    const tag_t a = CreatePlain(from, 1.0);
    const tag_t b = CreateSum(from, {a}, 10.0, SO_update_within_modeling);
    const tag_t c = CreateSum(from, {b}, 100.0, SO_update_within_modeling);
    const tag_t entities[2] = {b, c};
    tag_t copies[2] = {};
    XFER_transfer_entities(2, entities, to, copies);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(PART_ask_part_of_object(copies[i]), to);
        EXPECT_EQ(ValueOf(copies[i]), ValueOf(entities[i]));
        EXPECT_EQ(RM_ask_entity_type(copies[i]), RM_ask_entity_type(entities[i]));
        ASSERT_TRUE(SO_is_so(copies[i]));
    }
    EXPECT_EQ(SO_ask_parents(copies[0], 6), std::vector<tag_t>{a});
    EXPECT_EQ(SO_ask_parents(copies[1], 6), std::vector<tag_t>{copies[0]});
    EXPECT_EQ(SO_ask_parents(c, 6), std::vector<tag_t>{b});  // the originals stay as they were

    SetPlain(a, 2.0);
    UPDATE_do_update();
    EXPECT_EQ(ValueOf(copies[1]), 112.0);
}

// A transferred entity's definition is owned by the copy and lies in the
// destination's group with it, the source's keeps its owner; the group walks of
// both parts list top objects only, and a rollback gives them back as they were.
TEST_F(Transfer, DefinitionsStayWithTheirOwnersAcrossParts) {
    auto members = [](OM_rog_t g) {
        std::vector<tag_t> m;
        for (tag_t t = OM_cycle_root_object_group(g, NULL_TAG); t; t = OM_cycle_root_object_group(g, t))
            m.push_back(t);
        return m;
    };
    const tag_t a = CreatePlain(from, 1.0);
    const tag_t b = CreateSum(from, {a}, 10.0, SO_update_within_modeling);
    const OM_rog_t gFrom = OM_ask_root_object_group(TAG_ask_pointer_of_tag(b));
    const OM_rog_t gTo = OM_ask_root_object_group(TAG_ask_pointer_of_tag(CreatePlain(to, 0.0)));
    ASSERT_NE(gFrom, 0u);
    ASSERT_NE(gTo, gFrom);
    const std::vector<tag_t> fromBefore = members(gFrom), toBefore = members(gTo);
    SO_parms* definition = SO_ask_parms(b);
    ASSERT_NE(definition, nullptr);

    OM_undo_mark_t mark = OM_set_undo_mark();
    tag_t copy = NULL_TAG;
    XFER_transfer_entities(1, &b, to, &copy);
    SO_parms* copied = SO_ask_parms(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(OM_ask_subobject_owner(copied), TAG_ask_pointer_of_tag(copy));
    EXPECT_EQ(OM_ask_subobject_owner(definition), TAG_ask_pointer_of_tag(b));
    EXPECT_EQ(OM_ask_root_object_group(TAG_ask_pointer_of_tag(copy)), gTo);
    EXPECT_EQ(OM_ask_root_object_group(copied), gTo);
    EXPECT_EQ(OM_ask_root_object_group(definition), gFrom);
    EXPECT_EQ(members(gFrom), fromBefore);
    const std::vector<tag_t> toAfter = members(gTo);
    EXPECT_NE(std::find(toAfter.begin(), toAfter.end(), copy), toAfter.end());
    for (tag_t t : toAfter) EXPECT_EQ(OM_ask_subobject_owner(TAG_ask_pointer_of_tag(t)), nullptr);
    OM_rollback_to_mark(mark);

    EXPECT_EQ(members(gFrom), fromBefore);
    EXPECT_EQ(members(gTo), toBefore);
    EXPECT_EQ(SO_ask_parms(b), definition);
    EXPECT_EQ(OM_ask_subobject_owner(definition), TAG_ask_pointer_of_tag(b));
    EXPECT_EQ(OM_ask_root_object_group(definition), gFrom);
}

TEST_F(Transfer, RefusalsChangeNothing) {
    const tag_t a = CreatePlain(from, 1.0);
    const std::size_t objects = OM_ask_object_count();
    tag_t copies[2] = {};
    auto codeOf = [](auto&& call) {
        try {
            call();
        } catch (const Error::Severe& e) {
            return e.Code();
        }
        return 0;
    };
    const tag_t twice[2] = {a, a};
    const tag_t dead[1] = {NULL_TAG};
    EXPECT_EQ(codeOf([&] { XFER_transfer_entities(-1, &a, to, copies); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(codeOf([&] { XFER_transfer_entities(1, &a, to, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(codeOf([&] { XFER_transfer_entities(2, twice, to, copies); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(codeOf([&] { XFER_transfer_entities(1, dead, to, copies); }), DOCU_ERR_BAD_TAG);
    EXPECT_EQ(codeOf([&] { XFER_transfer_entities(1, &a, a, copies); }), DOCU_ERR_NO_PART);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// Dependents named by prepare hooks are recorded once each, in order; a missing
// transfer or a dead tag is refused and records nothing.
TEST_F(Transfer, DependentsAreRecordedOnce) {
    const tag_t a = CreatePlain(from, 1.0), b = CreatePlain(from, 2.0);
    OM_tag_map map;
    OM_xfer_data_s transfer{to, &map};
    XFER_prepare_dependent(b, &transfer);
    XFER_prepare_dependent(a, &transfer);
    XFER_prepare_dependent(b, &transfer);
    EXPECT_EQ(transfer.dependents, (std::vector<tag_t>{b, a}));

    const tag_t dead = CreatePlain(from, 3.0);
    OM_delete_object_of_tag(dead);
    for (const tag_t bad : {NULL_TAG, dead}) {
        try {
            XFER_prepare_dependent(bad, &transfer);
            ADD_FAILURE() << bad;
        } catch (const Error::Severe& e) {
            EXPECT_EQ(e.Code(), DOCU_ERR_BAD_TAG);
        }
    }
    try {
        XFER_prepare_dependent(a, nullptr);
        ADD_FAILURE();
    } catch (const Error::Severe& e) {
        EXPECT_EQ(e.Code(), DOCU_ERR_BAD_ARGUMENT);
    }
    EXPECT_EQ(transfer.dependents, (std::vector<tag_t>{b, a}));
}
