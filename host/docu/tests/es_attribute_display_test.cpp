// Attribute displays of entities: given, read, moved and refused; kept with the
// part through save and load and through undo, also for an entity that carries
// no source's attributes, and beside a source's cached attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/part.h"

using namespace TestFamily;
using testsupport::ScratchPart;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr tag_t kView = 77;  // no object: a view's tag as it stands

class AttributeDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        Init();
        Reset();
    }
    void TearDown() override { Reset(); }

    static std::vector<double> Location(tag_t entity, int* status = nullptr) {
        double location[ES_ATT_DISPLAY_LOCATION_ROOM];
        const int count = ES_read_att_display_location(entity, location, status);
        return {location, location + count};
    }
};

const std::vector<double> kEnds = {0, 0, 0, 10, 0, 0};
const std::vector<double> kCorners = {0, 0, 5, 4, 0, 5, 4, 4, 5, 0, 4, 5};

TEST_F(AttributeDisplay, AddReadAndMove) {
    ScratchPart part{"att_display.prt"};
    const tag_t axis = CreatePlain(part.Tag(), 1.0);
    const tag_t bare = CreatePlain(part.Tag(), 2.0);

    // Without a display nothing reads and nothing moves.
    EXPECT_EQ(ES_read_att_display_location(bare, nullptr, nullptr), 0);
    EXPECT_EQ(ES_read_att_display_view(bare), NULL_TAG);
    EXPECT_EQ(ES_edit_att_display_location(bare, 6, kEnds.data()), 1);
    EXPECT_EQ(ES_read_att_display_location(bare, nullptr, nullptr), 0);

    ASSERT_EQ(ES_add_attribute_display(axis, kView, 6, kEnds.data(), 3), 0);
    int status = -1;
    EXPECT_EQ(Location(axis, &status), kEnds);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(ES_read_att_display_view(axis), kView);

    // A move of four points after two: the longer location replaces the shorter,
    // and a shorter one after it leaves no trace of the longer.
    ASSERT_EQ(ES_edit_att_display_location(axis, 12, kCorners.data()), 0);
    EXPECT_EQ(Location(axis), kCorners);
    ASSERT_EQ(ES_edit_att_display_location(axis, 6, kEnds.data()), 0);
    EXPECT_EQ(Location(axis), kEnds);
    EXPECT_EQ(ES_read_att_display_view(axis), kView);
    EXPECT_EQ(ES_read_att_display_location(bare, nullptr, nullptr), 0);
}

TEST_F(AttributeDisplay, RefusedLocationsChangeNothing) {
    ScratchPart part{"att_display_refused.prt"};
    const tag_t entity = CreatePlain(part.Tag(), 1.0);
    ASSERT_EQ(ES_add_attribute_display(entity, kView, 6, kEnds.data(), 1), 0);
    const double thirteen[13] = {};
    const double notFinite[6] = {0, 0, 0, kNaN, 0, 0};
    struct Case {
        const char* what;
        int count;
        const double* location;
    } cases[] = {
        {"no location", 6, nullptr}, {"empty", 0, kEnds.data()},   {"broken point", 5, kEnds.data()},
        {"too long", 13, thirteen},  {"not finite", 6, notFinite}, {"negative count", -3, kEnds.data()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ES_edit_att_display_location(entity, c.count, c.location), 1);
        EXPECT_EQ(ES_add_attribute_display(entity, kView + 1, c.count, c.location, 2), 1);
        int status = -1;
        EXPECT_EQ(Location(entity, &status), kEnds);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ES_read_att_display_view(entity), kView);
    }
    EXPECT_EQ(ES_add_attribute_display(NULL_TAG, kView, 6, kEnds.data(), 0), 1);
}

// A display survives save and load beside a source's cached attributes, also on
// an entity that carries no source (the save drops the entries of neither).
TEST_F(AttributeDisplay, KeptThroughSaveAndUndo) {
    ScratchPart part{"att_display_saved.prt"};
    const tag_t source = CreatePlain(part.Tag(), 1.0);
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(source), "rim");
    const tag_t holder = CreatePlain(part.Tag(), 2.0);
    const tag_t displayed = CreatePlain(part.Tag(), 3.0);
    const tag_t view = CreatePlain(part.Tag(), 4.0);  // a view saved with the part stands in the part
    ASSERT_EQ(ES_cache_entity_attributes(source, holder), 0);
    ASSERT_EQ(ES_add_attribute_display(displayed, view, 12, kCorners.data(), 2), 0);
    ASSERT_EQ(ES_add_attribute_display(holder, view, 6, kEnds.data(), 5), 0);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    const std::vector<double> moved = {1, 1, 1, 2, 2, 2};
    ASSERT_EQ(ES_edit_att_display_location(displayed, 6, moved.data()), 0);
    EXPECT_EQ(Location(displayed), moved);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(Location(displayed), kCorners);

    part.SaveAndReopen();
    tag_t state = NULL_TAG;
    std::vector<tag_t> values;
    RM_cycle_entities_by_type(part.Tag(), kValueType, &state);
    while (tag_t t = RM_next_entity_of_type(part.Tag(), kValueType, &state)) values.push_back(t);
    ASSERT_EQ(values.size(), 4u);
    tag_t loadedView = NULL_TAG;
    for (tag_t t : values)
        if (Value(t)->m_value == 4.0) loadedView = t;
    int withCorners = 0, withEnds = 0;
    for (tag_t t : values) {
        int status = -1;
        const std::vector<double> location = Location(t, &status);
        if (location == kCorners) {
            ++withCorners;
            EXPECT_EQ(status, 2);
            EXPECT_EQ(ES_ask_cached_attribute_source(t), NULL_TAG);
        } else if (location == kEnds) {
            ++withEnds;
            EXPECT_EQ(status, 5);
            EXPECT_EQ(ES_ask_cached_user_name(t), "rim");
        }
        if (!location.empty()) {
            EXPECT_EQ(ES_read_att_display_view(t), loadedView);
        }
    }
    EXPECT_EQ(withCorners, 1);
    EXPECT_EQ(withEnds, 1);
}

// An undo can bring back a table of as many entries as the one it replaces but
// of other holders (a save dropped an emptied entry and a new one took its
// place, all under the mark): the entries of the table brought back are found.
TEST_F(AttributeDisplay, EntriesFoundAfterAnUndoBringsBackATableOfTheSameLength) {
    ScratchPart part{"att_display_same_length.prt"};
    const tag_t source = CreatePlain(part.Tag(), 1.0);
    const tag_t kept = CreatePlain(part.Tag(), 2.0);
    const tag_t emptied = CreatePlain(part.Tag(), 3.0);
    const tag_t added = CreatePlain(part.Tag(), 4.0);
    ASSERT_EQ(ES_add_attribute_display(kept, kView, 6, kEnds.data(), 1), 0);
    ASSERT_EQ(ES_cache_entity_attributes(source, emptied), 0);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    ES_remove_cached_attributes(emptied);
    PART_save(part.Tag(), nullptr);  // drops the emptied entry
    ASSERT_EQ(ES_add_attribute_display(added, kView, 12, kCorners.data(), 2), 0);
    EXPECT_EQ(ES_ask_cached_attribute_source(emptied), NULL_TAG);
    OM_rollback_to_mark(mark);

    EXPECT_EQ(ES_ask_cached_attribute_source(emptied), source);
    EXPECT_EQ(Location(added), std::vector<double>{});
    EXPECT_EQ(Location(kept), kEnds);
}

}  // namespace
