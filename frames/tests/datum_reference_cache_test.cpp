// Reference caches of datum axes and datum planes of transient parts: an id made
// in one build resolves in the part built again by checksum and, once the datum
// moved, by its user name (a datum axis only with its stored axis index; a datum
// plane by the first plane of the name, even when several carry it); reference
// states tell a moved datum plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/om_refcache.h"
#include "core/qk_reference_cache.h"
#include "curves/qk_reference_checksum.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "docu/rm.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "instances/context.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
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
    // An axis of the same name and index on the same carrier, ahead of it: the
    // exact checksum finds the axis before the carrier's (ambiguous between
    // the two) is tried, and before the name would find the twin.
    const Datum twin{true, {5, 2, 3}, "pin", 2};
    EXPECT_EQ(ResolveAcrossBuilds({{axis}}, {{twin, axis}}), 1);
    // Slid along its own line and renamed: the carrier's checksum still finds it.
    const Datum slid{true, {4, 2, 3}, "renamed", 9};
    EXPECT_EQ(ResolveAcrossBuilds({{axis}}, {{decoy, slid}}), 1);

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

// Ids and default signatures are made only for datums of transient parts, and
// not for a condemned one, whose refusal (630080) goes to the log.
TEST_F(DatumReferenceCache, OnlyLiveDatumsOfTransientPartsGetIds) {
    const tag_t here = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {1, 0, 0});
    Orvo::OM::Object* own = TAG_ask_pointer_of_tag(here);
    EXPECT_EQ(own->CreateRefId(), nullptr);
    EXPECT_EQ(own->AskDefaultRefStateSignature(), nullptr);

    Foreign one{{{true, {1, 2, 3}, "pin", 2}}};
    BuildPart(one);
    RM_condemn_entity_quick(one.made[0]);
    Orvo::OM::Object* condemned = TAG_ask_pointer_of_tag(one.made[0]);
    testsupport::LogCapture log;
    EXPECT_EQ(condemned->CreateRefId(), nullptr);
    EXPECT_EQ(condemned->AskDefaultRefStateSignature(), nullptr);
    // One report for the id, one for the signature.
    const std::string& text = log.Text();
    EXPECT_NE(text.find("630080"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

// A datum's state holds the stream version and its exact checksum (the id's
// first); a stored state without a geometry element compares unchanged; a
// comparison leaves no object behind.
TEST_F(DatumReferenceCache, StatesHoldTheExactChecksum) {
    Foreign one{{{true, {1, 2, 3}, "pin", 2}}};
    BuildPart(one);
    Orvo::OM::Object* axis = TAG_ask_pointer_of_tag(one.made[0]);
    ReferenceId* id = ReferenceId::CreateFromObject(axis);
    ASSERT_NE(id, nullptr);
    loose.push_back(id);
    Orvo::OM::ReferenceStateSignature* signature = axis->AskDefaultRefStateSignature();
    ASSERT_NE(signature, nullptr);
    loose.push_back(signature);
    Orvo::OM::ReferenceState* state = axis->CreateRefState(signature);
    loose.push_back(state);
    const int geometry = Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Wireframe Geom");
    const auto* element = state->FindElement(geometry);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetIntegers(), (std::vector<int>{4}));
    const std::vector<std::string> idStrings =
        id->FindElement(Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Daxis"))->GetStrings();
    ASSERT_EQ(idStrings.size(), 3u);
    EXPECT_EQ(element->GetStrings(), (std::vector<std::string>{idStrings[1]}));

    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(axis->CompareRefState(state, signature), Orvo::OM::ReferenceChangeData::kUnchanged);
    DAXIS__set_end_points(one.made[0], {1, 2, 4}, {2, 2, 4});
    EXPECT_EQ(axis->CompareRefState(state, signature), Orvo::OM::ReferenceChangeData::kChanged);
    EXPECT_EQ(OM_ask_object_count(), objects);
    Orvo::OM::ReferenceState* empty = Orvo::OM::ReferenceStateFactory::Create();
    loose.push_back(empty);
    EXPECT_EQ(axis->CompareRefState(empty, signature), Orvo::OM::ReferenceChangeData::kUnchanged);
}

// Elements made by hand: one of another cache schema is refused on resolution
// (580162); one whose name flag is set without a name resolves to nothing, and
// above checking level 0 fails its assertion.
TEST_F(DatumReferenceCache, ElementsOfAnotherSchemaOrWithoutTheirNameAreRefused) {
    Foreign one{{{true, {1, 2, 3}, "pin", 2}}};
    const tag_t built = BuildPart(one);
    TAG_file_s* file = TAG_ask_file_of_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(built)));
    auto id = [this](std::vector<int> integers) {
        ReferenceId* made = Orvo::OM::ReferenceIdFactory::Create();
        loose.push_back(made);
        auto* element = Orvo::OM::ReferenceCacheElementFactory::Create(
            Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Daxis"));
        element->SetIntegers(integers);
        element->SetStrings({"ds-1", "no such checksum", "no such checksum"});
        made->InsertElement(element);
        return made;
    };
    ReferenceId* otherSchema = id({2, 2, 4, 0});
    EXPECT_EQ(testsupport::CodeOf([&] { otherSchema->Resolve(file); }), 580162);
    EXPECT_NE(testsupport::TextOf([&] { otherSchema->Resolve(file); }).find("Unsupported Ref Cache schema."),
              std::string::npos);
    ReferenceId* nameless = id({1, 2, 4, 1});
    {
        testsupport::CheckingLevel level(0);
        EXPECT_EQ(nameless->Resolve(file), nullptr);
    }
    testsupport::CheckingLevel level(1);
    EXPECT_NE(testsupport::TextOf([&] { nameless->Resolve(file); }).find("uStringVector.size() >= 1"),
              std::string::npos);
}

// A datum plane's element short of its integers or strings fails its assertions
// above checking level 0, in order: at least one integer, then (the schema
// known) three integers and two strings. At level 0 it resolves as any element:
// no integers is no schema (580162), a short one finds nothing. A datum axis's
// element short of them asserts nothing.
TEST_F(DatumReferenceCache, ShortDatumPlaneElementsFailTheirAssertionsWhenChecking) {
    Foreign one{{{false, {0, 0, 4}, "face", 0}}};
    const tag_t built = BuildPart(one);
    TAG_file_s* file = TAG_ask_file_of_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(built)));
    auto id = [this](const char* resolver, std::vector<int> integers, std::vector<std::string> strings) {
        ReferenceId* made = Orvo::OM::ReferenceIdFactory::Create();
        loose.push_back(made);
        auto* element = Orvo::OM::ReferenceCacheElementFactory::Create(
            Orvo::OM::ReferenceCache::GetSignatureId(resolver));
        element->SetIntegers(integers);
        element->SetStrings(strings);
        made->InsertElement(element);
        return made;
    };
    const std::vector<std::string> full{"ds-1", "no such checksum", "no such checksum"};
    struct Case {
        const char* what;
        std::vector<int> integers;
        std::vector<std::string> strings;
        const char* assertion;
        int uncheckedCode;  // 0: resolves to nothing
    };
    const Case cases[] = {
        {"no integers", {}, full, "intVector.size() >= 1", 580162},
        {"two integers", {1, 4}, full, "intVector.size() >= 3", 0},
        {"one string", {1, 4, 0}, {"ds-1"}, "stringVector.size() >= 2", 0},
    };
    for (const Case& c : cases) {
        ReferenceId* plane = id("Foreign QK Dplane", c.integers, c.strings);
        {
            testsupport::CheckingLevel level(1);
            const std::string text = testsupport::RaisedText(Orvo::Error::kAssertionFailedCode,
                                                             [&] { plane->Resolve(file); });
            EXPECT_NE(text.find(c.assertion), std::string::npos) << c.what << ": " << text;
        }
        testsupport::CheckingLevel level(0);
        EXPECT_EQ(testsupport::CodeOf([&] { plane->Resolve(file); }), c.uncheckedCode) << c.what;
        if (c.uncheckedCode == 0) {
            EXPECT_EQ(plane->Resolve(file), nullptr) << c.what;
        }
    }
    // A whole element asserts nothing (its checksums find no plane here), and a
    // datum axis's element short of them asserts nothing either.
    testsupport::CheckingLevel level(1);
    EXPECT_EQ(id("Foreign QK Dplane", {1, 4, 0}, full)->Resolve(file), nullptr);
    EXPECT_EQ(id("Foreign QK Daxis", {1, 2}, {"ds-1"})->Resolve(file), nullptr);
}

// A host exception raised while an id's element is built (here the signature of
// a class without resolver name) deletes the id and travels on, noted as caught
// where the id is made.
TEST_F(DatumReferenceCache, AFailureWhileTheElementIsBuiltTravelsOnNotedWhereItWasCaught) {
    Foreign one{{{true, {1, 2, 3}, "pin", 2}}};
    BuildPart(one);
    const Orvo::Core::QkCacheClass nameless{"",
                                            {0},
                                            &Orvo::WireFrame::QkReferenceChecksum::Of,
                                            [](const Orvo::OM::Object*, const std::vector<int>&) { return true; },
                                            [](const std::vector<int>&) { return 196; },
                                            0};
    const std::size_t objects = OM_ask_object_count();
    try {
        Orvo::Core::CreateQkRefId(nameless, TAG_ask_pointer_of_tag(one.made[0]), {});
        ADD_FAILURE() << "nothing raised";
    } catch (const Orvo::Error::Severe& failure) {
        EXPECT_EQ(failure.Code(), Orvo::OM::kBadValueError);
        EXPECT_TRUE(std::string(failure.CatchFile()).ends_with("qk_reference_cache.cpp")) << failure.CatchFile();
        EXPECT_GT(failure.CatchLine(), 0);
    }
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// An ambiguous checksum is told in the log with the debug flag "OM_ReferenceCache"
// above checking level 0, and the search goes on.
TEST_F(DatumReferenceCache, AnAmbiguousChecksumIsToldWithTheDebugFlag) {
    const Datum axis{true, {1, 2, 3}, "pin", 2};
    const Datum same{true, {1, 2, 3}, "other", 7};
    RDEBUG_set_flag("OM_ReferenceCache", 1);
    std::string told[2];
    for (const int checking : {0, 1}) {
        testsupport::CheckingLevel level(checking);
        testsupport::LogCapture log;
        EXPECT_EQ(ResolveAcrossBuilds({{axis}}, {{same, axis}}), 1);  // by its name and index at last
        told[checking] = log.Text();
    }
    RDEBUG_set_flag("OM_ReferenceCache", 0);
    EXPECT_EQ(told[0].find("ref_cache"), std::string::npos) << told[0];
    {
        // Without the flag nothing is told, checking or not.
        testsupport::CheckingLevel level(1);
        testsupport::LogCapture log;
        EXPECT_EQ(ResolveAcrossBuilds({{axis}}, {{same, axis}}), 1);
        EXPECT_EQ(log.Text().find("ref_cache"), std::string::npos) << log.Text();
    }
    // Both checksums (exact and carrier) are shared by the two axes: each search
    // tells the set and its two members.
    const std::string header =
        "ref_cache: checksum-resolution indicates an ambiguous reference\n"
        "           checksum-set contains the following 2 objects:\n"
        "                ";
    const std::size_t first = told[1].find(header);
    ASSERT_NE(first, std::string::npos) << told[1];
    EXPECT_NE(told[1].find(header, first + 1), std::string::npos) << told[1];
    std::size_t members = 0;
    for (std::size_t at = told[1].find("\n                "); at != std::string::npos;
         at = told[1].find("\n                ", at + 1))
        ++members;
    EXPECT_EQ(members, 4u) << told[1];
}

// The name fallback of datum planes takes the first plane of the name, without a
// further test, so a duplicate name can answer with another plane.
TEST_F(DatumReferenceCache, DatumPlanesResolveByChecksumThenByTheFirstOfTheName) {
    const Datum plane{false, {0, 0, 4}, "face", 0};
    const Datum movedTwin{false, {0, 0, 9}, "face", 0};
    const Datum otherTwin{false, {0, 0, 7}, "face", 0};
    EXPECT_EQ(ResolveAcrossBuilds({{plane}}, {{otherTwin, plane}}), 1);
    EXPECT_EQ(ResolveAcrossBuilds({{plane}}, {{otherTwin, movedTwin}}), 0);
    // In its own carrier: slid and renamed, found by the carrier's checksum; with
    // a twin of the name on the same carrier ahead of it, by the exact one first.
    const Datum slid{false, {3, 0, 4}, "renamed", 0};
    const Datum slidTwin{false, {3, 0, 4}, "face", 0};
    EXPECT_EQ(ResolveAcrossBuilds({{plane}}, {{otherTwin, slid}}), 1);
    EXPECT_EQ(ResolveAcrossBuilds({{plane}}, {{slidTwin, plane}}), 1);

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
