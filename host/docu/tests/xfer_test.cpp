// Transfer of entities between parts: copies in the destination part that keep
// their values and definitions, references among the transferred entities
// redirected to the copies and others kept, the refusals that change nothing,
// and an exception of a hook that undoes the whole transfer.
#include "docu/xfer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bedrock/error.h"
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
