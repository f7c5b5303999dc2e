// Reference caches of datum axes and datum planes of transient parts: an id made
// in one build resolves in the part built again by checksum and, once the datum
// moved, by its user name (a datum axis only with its stored axis index; a datum
// plane by the first plane of the name, even when several carry it); reference
// states tell a moved datum plane.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bedrock/om_refcache.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "instances/context.h"
#include "testsupport/curve_part.h"
#include "testsupport/paths.h"

using Orvo::Math::Point3;
using Orvo::OM::ReferenceId;

namespace {

// One datum of the foreign dataset: an axis from `at` along X or a plane at `at`
// with normal Z, with its user name and axis index.
struct Datum {
    bool axis;
    Point3 at;
    const char* name;
    int index;
};
struct Foreign {
    Foreign(std::vector<Datum> datums) : datums(std::move(datums)) {}
    std::vector<Datum> datums;
    std::vector<tag_t> made;
};

void Build(tag_t part, void* data) {
    auto* foreign = static_cast<Foreign*>(data);
    foreign->made.clear();
    const MTX3_s rows{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (const Datum& d : foreign->datums) {
        tag_t made = NULL_TAG;
        if (d.axis) {
            made = DAXIS_create_doubles(part, SO_update_within_modeling, d.at, {d.at.x + 1, d.at.y, d.at.z});
            DAXIS_set_axis_index(made, d.index);
        } else {
            made = DPLANE_create_doubles(part, SO_update_within_modeling, d.at, rows);
        }
        Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(made), d.name);
        foreign->made.push_back(made);
    }
}

class DatumReferenceCache : public testsupport::LibraryPartTest {
protected:
    void TearDown() override {
        for (tag_t p : built)
            if (PART_is_part_loaded(p)) PART_close(p);
        for (Orvo::OM::Object* o : loose) OM_delete_object(o);
        LibraryPartTest::TearDown();
    }
    tag_t BuildPart(Foreign& foreign) {
        const tag_t made = PART_build_transient_part(
            testsupport::TempPath("datums_foreign" + std::to_string(built.size()) + ".prt").c_str(), PART_UNITS_MM,
            "ds-1", PART_TRANSIENT_STABLE_NAMES, &Build, &foreign);
        built.push_back(made);
        return made;
    }
    // The id of the first datum of a build of `before`, resolved in a build of
    // `after`: the index of the datum of `after` it found, -1 for none.
    int ResolveAcrossBuilds(Foreign before, Foreign after) {
        const tag_t first = BuildPart(before);
        ReferenceId* id = ReferenceId::CreateFromObject(TAG_ask_pointer_of_tag(before.made.front()));
        EXPECT_NE(id, nullptr);
        if (!id) return -1;
        loose.push_back(id);
        PART_close(first);
        const tag_t again = BuildPart(after);
        Orvo::OM::Object* found = id->Resolve(
            TAG_ask_file_of_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(again))));
        for (std::size_t i = 0; i < after.made.size(); ++i)
            if (found == TAG_ask_pointer_of_tag(after.made[i])) return static_cast<int>(i);
        return -1;
    }
    std::vector<tag_t> built;
    std::vector<Orvo::OM::Object*> loose;
};

TEST_F(DatumReferenceCache, DatumAxesResolveByChecksumThenByNameAndIndex) {
    const Datum axis{true, {1, 2, 3}, "pin", 2};
    const Datum moved{true, {1, 2, 13}, "pin", 2};
    const Datum otherIndex{true, {1, 2, 13}, "pin", 5};
    const Datum renumbered{true, {1, 2, 3}, "pin", 5};
    const Datum decoy{false, {0, 0, 0}, "pin", 0};
    struct Case {
        std::vector<Datum> after;
        int found;
    } const cases[] = {
        {{decoy, axis}, 1},   // the same axis under a new tag
        {{decoy, moved}, 1},  // moved: by name, never the plane of the name
        {{otherIndex}, -1},   // by name, but another axis index
        {{renumbered}, 0},    // by its geometry, whatever its index now
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveAcrossBuilds({{axis}}, {c.after}), c.found);

    Foreign one{{axis}};
    BuildPart(one);
    ReferenceId* id = ReferenceId::CreateFromObject(TAG_ask_pointer_of_tag(one.made[0]));
    ASSERT_NE(id, nullptr);
    loose.push_back(id);
    const auto* element = id->FindElement(Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Daxis"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetIntegers(), (std::vector<int>{1, 2, 4, 1}));
    EXPECT_EQ(element->GetStrings().size(), 3u);
    EXPECT_EQ(element->GetUserNames(), (std::vector<std::string>{"pin"}));
}

// The name fallback of datum planes takes the first plane of the name, without a
// further test, so a duplicate name can answer with another plane.
TEST_F(DatumReferenceCache, DatumPlanesResolveByChecksumThenByTheFirstOfTheName) {
    const Datum plane{false, {0, 0, 4}, "face", 0};
    const Datum movedTwin{false, {0, 0, 9}, "face", 0};
    const Datum otherTwin{false, {0, 0, 7}, "face", 0};
    EXPECT_EQ(ResolveAcrossBuilds({{plane}}, {{otherTwin, plane}}), 1);
    EXPECT_EQ(ResolveAcrossBuilds({{plane}}, {{otherTwin, movedTwin}}), 0);

    Foreign one{{plane}};
    BuildPart(one);
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(one.made[0]);
    Orvo::OM::ReferenceStateSignature* signature = object->AskDefaultRefStateSignature();
    ASSERT_NE(signature, nullptr);
    loose.push_back(signature);
    Orvo::OM::ReferenceState* state = object->CreateRefState(signature);
    loose.push_back(state);
    EXPECT_EQ(object->CompareRefState(state, signature), Orvo::OM::ReferenceChangeData::kUnchanged);
    DPLANE_set_point(one.made[0], {0, 0, 5});
    EXPECT_EQ(object->CompareRefState(state, signature), Orvo::OM::ReferenceChangeData::kChanged);
}

}  // namespace
