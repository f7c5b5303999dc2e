// Reference caches of curves of transient parts: a curve of a part built again from
// its dataset is found by its exact checksum, by its carrier once trimmed, and by
// its user name when name caches are on (never by an object of another type); the
// guards (a part that is not transient, a condemned curve, no identity at all), the
// switches, foreign keys and datasets, ambiguous checksums, another cache schema,
// and the reference states that tell a changed curve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_refcache.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/qk_reference_cache.h"
#include "curves/WireFrame_Curve.h"
#include "curves/qk_reference_checksum.h"
#include "docu/qk_reference.h"
#include "frames/dplane.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/paths.h"

using Orvo::OM::ReferenceId;
using Orvo::OM::ReferenceState;
using Orvo::OM::ReferenceStateSignature;

namespace {

// An environment switch for the length of a scope.
struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name(name) { ::setenv(name, value, 1); }
    ~ScopedEnv() { ::unsetenv(name); }
    const char* name;
};

// The foreign dataset: lines (or a degenerate arc, which has no checksum), each with
// an optional user name, and datum planes that may bear a curve's name.
struct Item {
    double coords[6];
    const char* name;
    bool degenerateArc;
};
struct Foreign {
    Foreign(std::vector<Item> items, std::vector<const char*> planeNames = {})
        : items(std::move(items)), planeNames(std::move(planeNames)) {}
    std::vector<Item> items;
    std::vector<const char*> planeNames;  // datum planes made first, with these names
    std::vector<tag_t> made;
};

void Build(tag_t part, void* data) {
    auto* foreign = static_cast<Foreign*>(data);
    foreign->made.clear();
    MTX3_s rows{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (const char* name : foreign->planeNames) {
        const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, rows);
        Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(plane), name);
    }
    for (const Item& item : foreign->items) {
        tag_t curve = NULL_TAG;
        if (item.degenerateArc) {
            const double arc[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
            // Arcs take matrices of the root part's tree: the foreign part is the work and root part here.
            const tag_t root = CONTEXT_ask_root_part(), work = CONTEXT_ask_work_part();
            CONTEXT_set_root_part_quiet(part);
            CONTEXT_set_work_part(part);
            ES_create_arc_in_part(part, arc, NULL_TAG, &curve);
            CONTEXT_set_root_part_quiet(root);
            CONTEXT_set_work_part(work);
        } else {
            ES_create_line_in_part(part, item.coords, &curve);
        }
        if (*item.name) Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(curve), item.name);
        foreign->made.push_back(curve);
    }
}

// An oblique line, and the same carrier trimmed, and a line elsewhere.
const Item kLine{{1.0, 2.0, 3.0, 4.0, 8.0, 5.0}, "edge", false};
const Item kTrimmed{{2.5, 5.0, 4.0, 4.0, 8.0, 5.0}, "edge", false};
const Item kMoved{{1.0, 2.0, 13.0, 4.0, 8.0, 15.0}, "edge", false};

class ReferenceCache : public testsupport::LibraryPartTest {
protected:
    void TearDown() override {
        for (tag_t part : built)
            if (PART_is_part_loaded(part)) PART_close(part);
        for (Orvo::OM::Object* o : loose)
            if (o) OM_delete_object(o);
        LibraryPartTest::TearDown();
    }
    tag_t BuildPart(Foreign& foreign, unsigned flags = PART_TRANSIENT_STABLE_NAMES, const char* dataset = "ds-1") {
        const tag_t made = PART_build_transient_part(
            testsupport::TempPath("foreign" + std::to_string(built.size()) + ".prt").c_str(), PART_UNITS_MM, dataset,
            flags, &Build, &foreign);
        built.push_back(made);
        return made;
    }
    ReferenceId* IdOf(tag_t curve) {
        ReferenceId* id = ReferenceId::CreateFromObject(TAG_ask_pointer_of_tag(curve));
        loose.push_back(id);
        return id;
    }
    static TAG_file_s* FileOf(tag_t part) {
        return TAG_ask_file_of_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)));
    }
    // The reference id of the first curve of a part built from `before`, resolved in
    // a part built again from `after`.
    Orvo::OM::Object* ResolveAcrossBuilds(Foreign before, Foreign after, unsigned flags = PART_TRANSIENT_STABLE_NAMES) {
        const tag_t first = BuildPart(before, flags);
        ReferenceId* id = IdOf(before.made.front());
        PART_close(first);
        const tag_t again = BuildPart(after, flags);
        rebuilt = after.made;
        return id ? id->Resolve(FileOf(again)) : nullptr;
    }
    std::vector<tag_t> built;
    std::vector<Orvo::OM::Object*> loose;
    std::vector<tag_t> rebuilt;
};

TEST_F(ReferenceCache, CurveOfARebuiltPartResolvesByChecksumThenByName) {
    // The first curve of the part built again, for the cases that find it.
    auto found = [&](Orvo::OM::Object* answer) { return answer == TAG_ask_pointer_of_tag(rebuilt.at(0)); };
    // Mode 0: the same line again, under a new tag.
    EXPECT_TRUE(found(ResolveAcrossBuilds({{kLine}}, {{kLine}})));
    // Mode 1: the line trimmed on its carrier.
    EXPECT_TRUE(found(ResolveAcrossBuilds({{kLine}}, {{kTrimmed}})));
    // By name: the line moved off its carrier, behind a datum plane of the same name,
    // which is no curve and is never the answer.
    EXPECT_TRUE(found(ResolveAcrossBuilds({{kLine}}, Foreign({kMoved}, {"edge"}))));
    EXPECT_EQ(ResolveAcrossBuilds({{kLine}}, Foreign({}, {"edge"})), nullptr);
    // Without stable names no name is stored, and the moved line stays unresolved.
    EXPECT_EQ(ResolveAcrossBuilds({{kLine}}, {{kMoved}}, 0), nullptr);
    // The exact text is asked first: of two unnamed lines on one carrier, it alone
    // tells which (the carrier text names both).
    const Item unnamed{{1.0, 2.0, 3.0, 4.0, 8.0, 5.0}, "", false},
        unnamedTrimmed{{2.5, 5.0, 4.0, 4.0, 8.0, 5.0}, "", false};
    EXPECT_TRUE(found(ResolveAcrossBuilds({{unnamed, unnamedTrimmed}}, {{unnamed, unnamedTrimmed}})));
    // A part that keeps unresolved references answers the tombstone.
    EXPECT_EQ(ResolveAcrossBuilds({{kLine}}, {{kMoved}}, PART_TRANSIENT_KEEP_UNRESOLVED), OM_ask_tombstone());
}

TEST_F(ReferenceCache, NameCachesOffStoreNoNameAndSearchNoName) {
    Foreign before{{kLine}};
    BuildPart(before);
    ReferenceId* id = nullptr;
    {
        ScopedEnv names("KVTR_OM_USE_NAME_REF_CACHES", "off");
        id = IdOf(before.made[0]);
    }
    ASSERT_NE(id, nullptr);
    const auto* element = id->FindElement(Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Curve"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetIntegers(), (std::vector<int>{1, 3, 4, 0}));
    EXPECT_TRUE(element->GetUserNames().empty());
    ASSERT_EQ(element->GetStrings().size(), 3u);
    EXPECT_EQ(element->GetStrings()[0], "ds-1");
    // The exact checksum, then the carrier's.
    const Orvo::OM::Object* curve = TAG_ask_pointer_of_tag(before.made[0]);
    EXPECT_EQ(element->GetStrings()[1], Orvo::WireFrame::QkReferenceChecksum::Of(curve, 0, 4));
    EXPECT_EQ(element->GetStrings()[2], Orvo::WireFrame::QkReferenceChecksum::Of(curve, 1, 4));

    PART_close(built.back());
    Foreign moved{{kMoved}};
    EXPECT_EQ(id->Resolve(FileOf(BuildPart(moved))), nullptr);
}

TEST_F(ReferenceCache, GuardsGiveNoIdOrSignature) {
    // A curve of a part that is not transient.
    const double coords[6] = {0, 0, 0, 1, 1, 1};
    tag_t plain = NULL_TAG;
    ES_create_line_in_part(part, coords, &plain);
    EXPECT_EQ(TAG_ask_pointer_of_tag(plain)->CreateRefId(), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(plain)->AskDefaultRefStateSignature(), nullptr);

    // A condemned curve of a transient part is reported and gets nothing.
    Foreign foreign{{kLine}};
    const tag_t transient = BuildPart(foreign);
    tag_t condemned = NULL_TAG;
    ES_create_line_in_part_condemn(transient, coords, &condemned);
    const std::string log = testsupport::LogAt(1, [&] {
        EXPECT_EQ(TAG_ask_pointer_of_tag(condemned)->CreateRefId(), nullptr);
        EXPECT_EQ(TAG_ask_pointer_of_tag(condemned)->AskDefaultRefStateSignature(), nullptr);
    });
    EXPECT_NE(log.find("630080"), std::string::npos) << log;

    // Caches off: nothing is made.
    ScopedEnv off("KVTR_OM_USE_REF_CACHES", "off");
    EXPECT_EQ(TAG_ask_pointer_of_tag(foreign.made[0])->CreateRefId(), nullptr);
}

TEST_F(ReferenceCache, ACurveWithoutChecksumNeedsAName) {
    // A degenerate arc has no evaluator, so neither checksum can be made.
    Foreign named{{Item{{}, "rim", true}}};
    BuildPart(named);
    ReferenceId* id = IdOf(named.made[0]);
    ASSERT_NE(id, nullptr);
    const auto* element = id->GetElement(0);
    EXPECT_EQ(element->GetStrings()[1], "InvalidChecksum");
    EXPECT_EQ(element->GetUserNames(), (std::vector<std::string>{"rim"}));

    Foreign unnamed{{Item{{}, "", true}}};
    BuildPart(unnamed);
    EXPECT_EQ(testsupport::CodeOf([&] { TAG_ask_pointer_of_tag(unnamed.made[0])->CreateRefId(); }),
              Orvo::Core::kQkErrNoIdentity);
}

// Resolution answers only its own key and dataset, in a part whose occurrence
// part (if any) is loaded; a cache of another schema is refused.
TEST_F(ReferenceCache, ResolutionRefusesOtherKeysDatasetsAndSchemas) {
    Foreign foreign{{kLine}};
    const tag_t transient = BuildPart(foreign);
    ReferenceId* id = IdOf(foreign.made[0]);
    TAG_file_s* file = FileOf(transient);
    using Orvo::WireFrame::Curve;
    EXPECT_EQ(Curve::ResolveRefId(file, id, "Foreign QK Point"), nullptr);
    EXPECT_EQ(Curve::ResolveRefId(file, id, "Foreign QK Curve"), TAG_ask_pointer_of_tag(foreign.made[0]));
    {
        ScopedEnv off("KVTR_OM_USE_REF_CACHES", "off");
        EXPECT_EQ(Curve::ResolveRefId(file, id, "Foreign QK Curve"), OM_ask_tombstone());
    }
    Foreign other{{kLine}};
    EXPECT_EQ(id->Resolve(FileOf(BuildPart(other, PART_TRANSIENT_STABLE_NAMES, "ds-2"))), nullptr);
    // A part whose occurrence part is not loaded resolves nothing; one without stands for itself.
    Foreign closed{{kLine}};
    const tag_t gone = BuildPart(closed);
    PART_set_occ_part_of_part(transient, gone);
    PART_close(gone);
    EXPECT_EQ(Curve::ResolveRefId(file, id, "Foreign QK Curve"), nullptr);
    PART_set_occ_part_of_part(transient, NULL_TAG);
    EXPECT_EQ(Curve::ResolveRefId(file, id, "Foreign QK Curve"), TAG_ask_pointer_of_tag(foreign.made[0]));

    auto* element = id->FindElement(Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Curve"));
    element->SetIntegers({2, 3, 4, 0});
    const std::string text = testsupport::RaisedText(Orvo::Core::kQkErrUnsupportedSchema,
                                                     [&] { Curve::ResolveRefId(file, id, "Foreign QK Curve"); });
    EXPECT_NE(text.find("Unsupported Ref Cache schema."), std::string::npos);
}

// A damaged id element identifies nothing: integers that end before the name flag
// (the checksums would still name the curve), or the name flag with no stored name,
// which fails its assertion above checking level 0.
TEST_F(ReferenceCache, DamagedElementsResolveToNothing) {
    Foreign foreign{{kLine}};
    const tag_t transient = BuildPart(foreign);
    ReferenceId* id = IdOf(foreign.made[0]);
    ASSERT_NE(id, nullptr);
    auto* element = id->FindElement(Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Curve"));
    const std::vector<std::string> strings = element->GetStrings();
    auto resolve = [&] { return Orvo::WireFrame::Curve::ResolveRefId(FileOf(transient), id, "Foreign QK Curve"); };
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        testsupport::CheckingLevel checking(level);
        element->SetStrings(strings);
        element->SetIntegers({1, 3, 4});
        EXPECT_EQ(resolve(), nullptr);

        element->SetIntegers({1, 3, 4, 1});
        element->SetStrings({strings[0], "no such curve", "no such carrier"});
        element->SetUserNames({});
        if (level == 0)
            EXPECT_EQ(resolve(), nullptr);
        else
            EXPECT_EQ(testsupport::RaisedText(Orvo::Error::kAssertionFailedCode, resolve),
                      "uStringVector.size() >= 1");
    }
}

TEST_F(ReferenceCache, AmbiguousChecksumsNeverAnswer) {
    // Two coincident lines: both checksums name two curves; only the name tells.
    Foreign twins{{Item{{1, 2, 3, 4, 8, 5}, "a", false}, Item{{1, 2, 3, 4, 8, 5}, "b", false}}};
    const tag_t transient = BuildPart(twins);
    ReferenceId* id = IdOf(twins.made[1]);
    // The ambiguity is told only above checking level 0 with the debug flag at 1.
    const struct {
        int level, flag;
        bool told;
    } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level + 2 * c.flag);
        Orvo::OM::Object* found = nullptr;
        RDEBUG_set_flag("OM_ReferenceCache", c.flag);
        const std::string log = testsupport::LogAt(c.level, [&] { found = id->Resolve(FileOf(transient)); });
        RDEBUG_set_flag("OM_ReferenceCache", 0);
        EXPECT_EQ(found, TAG_ask_pointer_of_tag(twins.made[1]));
        EXPECT_EQ(log.find("checksum-resolution indicates an ambiguous reference") != std::string::npos, c.told)
            << log;
        EXPECT_EQ(log.find("checksum-set contains the following 2 objects") != std::string::npos, c.told) << log;
    }
}

TEST_F(ReferenceCache, StateComparesUnchangedUntilTheBoundsChange) {
    Foreign foreign{{kLine}};
    BuildPart(foreign);
    Orvo::OM::Object* curve = TAG_ask_pointer_of_tag(foreign.made[0]);
    ReferenceStateSignature* signature = curve->AskDefaultRefStateSignature();
    ASSERT_NE(signature, nullptr);
    loose.push_back(signature);
    ASSERT_TRUE(signature->Contains("Foreign QK Wireframe Geom"));
    ReferenceState* state = curve->CreateRefState(signature);
    loose.push_back(state);
    ASSERT_EQ(state->GetElementCount(), 1);
    EXPECT_EQ(curve->CompareRefState(state, signature), Orvo::OM::ReferenceChangeData::kUnchanged);

    // Names of other signatures are neither recorded nor compared: a stored element of
    // another signature, unlike anything the curve would record, leaves the answer unchanged.
    ReferenceStateSignature* both = Orvo::OM::ReferenceStateSignatureFactory::Create();
    loose.push_back(both);
    both->AddName("Foreign QK Elsewhere");
    both->AddName("Foreign QK Wireframe Geom");
    ReferenceState* recorded = curve->CreateRefState(both);
    loose.push_back(recorded);
    const int elsewhere = Orvo::OM::ReferenceCache::GetSignatureId("Foreign QK Elsewhere");
    EXPECT_EQ(recorded->GetElementCount(), 1);
    EXPECT_EQ(recorded->FindElement(elsewhere), nullptr);
    Orvo::OM::ReferenceCacheElement* other = Orvo::OM::ReferenceCacheElementFactory::Create(elsewhere);
    other->SetStrings({"another geometry"});
    recorded->InsertElement(other);
    EXPECT_EQ(curve->CompareRefState(recorded, both), Orvo::OM::ReferenceChangeData::kUnchanged);

    // Trimmed on its carrier: the exact checksum changes.
    const double* c = kTrimmed.coords;
    LINE_set_end_points(foreign.made[0], {c[0], c[1], c[2]}, {c[3], c[4], c[5]});
    EXPECT_EQ(curve->CompareRefState(state, signature), Orvo::OM::ReferenceChangeData::kChanged);
    // Without a signature a state records nothing; without a stored state or a
    // signature the comparison answers unchanged.
    ReferenceState* bare = curve->CreateRefState(nullptr);
    loose.push_back(bare);
    EXPECT_EQ(bare->GetElementCount(), 0);
    EXPECT_EQ(curve->CompareRefState(nullptr, signature), Orvo::OM::ReferenceChangeData::kUnchanged);
    EXPECT_EQ(curve->CompareRefState(state, nullptr), Orvo::OM::ReferenceChangeData::kUnchanged);

    // A curve of a part that is not transient records an empty state, which compares unchanged.
    const double coords[6] = {0, 0, 0, 1, 1, 1};
    tag_t plain = NULL_TAG;
    ES_create_line_in_part(part, coords, &plain);
    ReferenceState* empty = TAG_ask_pointer_of_tag(plain)->CreateRefState(signature);
    loose.push_back(empty);
    EXPECT_EQ(empty->GetElementCount(), 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(plain)->CompareRefState(empty, signature),
              Orvo::OM::ReferenceChangeData::kUnchanged);
    // Against a stored geometry element it can build no fresh one: changed.
    EXPECT_EQ(TAG_ask_pointer_of_tag(plain)->CompareRefState(state, signature),
              Orvo::OM::ReferenceChangeData::kChanged);
}

}  // namespace

namespace {

// A failure while the current state is computed: the curves' comparison raises it
// (once the element is deleted); the comparison the caches of points and datums use
// notes it and goes on with the answer it had.
bool g_checksumFails = false;
std::string FailingChecksum(const Orvo::OM::Object* object, int mode, std::uint16_t version) {
    if (g_checksumFails) ERROR_internal(__FILE__, __LINE__, "checksum failed");
    return Orvo::WireFrame::QkReferenceChecksum(object).GetChecksum(mode, version);
}
bool AcceptsNothing(const Orvo::OM::Object*, const std::vector<int>&) { return false; }
int NoType(const std::vector<int>&) { return 0; }

TEST_F(ReferenceCache, FailedComparisonIsRaisedForCurvesAndNotedForOthers) {
    Foreign foreign{{kLine}};
    BuildPart(foreign);
    const Orvo::Core::QkCacheClass cls{"Foreign QK Test", {0}, &FailingChecksum, &AcceptsNothing, &NoType, 0};
    Orvo::OM::Object* curve = TAG_ask_pointer_of_tag(foreign.made[0]);
    ReferenceStateSignature* signature = Orvo::Core::AskDefaultQkRefStateSignature(curve);
    loose.push_back(signature);
    ReferenceState* state = Orvo::Core::CreateQkRefState(cls, curve, signature);
    loose.push_back(state);
    g_checksumFails = true;
    // Raised, noted as caught where the states are compared.
    try {
        Orvo::Core::CompareQkRefState(cls, curve, state, signature, Orvo::Core::QkCompareFailure::kRaise);
        ADD_FAILURE() << "nothing raised";
    } catch (const Orvo::Error::Exception& failure) {
        EXPECT_EQ(failure.Code(), Orvo::Error::kInternalErrorCode);
        EXPECT_TRUE(std::string(failure.CatchFile()).ends_with("qk_reference_cache.cpp")) << failure.CatchFile();
        EXPECT_GT(failure.CatchLine(), 0);
    }
    EXPECT_EQ(
        Orvo::Core::CompareQkRefState(cls, curve, state, signature, Orvo::Core::QkCompareFailure::kNoteAndContinue),
        Orvo::OM::ReferenceChangeData::kUnchanged);
    g_checksumFails = false;
}

}  // namespace
