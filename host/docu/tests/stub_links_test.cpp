// References between parts through save and load: a reference to an object of
// another part loads as an unloaded stub and finds its object once that part is
// loaded, in either order of opening and of saving; the referrers' resolve rules
// decide whether another copy of the part may stand for it; attribute caches are
// saved with the holder's part and follow the resolved source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/om_resolve_rule.h"
#include "bedrock/om_undo.h"
#include "docu/es_attribute_cache.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/stub_link_hooks.h"
#include "docu/stub_links.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"

using namespace TestFamily;
using testsupport::ScratchPart;
namespace OM = Orvo::OM;

namespace {

// An instance-path rule that places the stub in the part of a file the test
// names (none: it cannot tell).
class PathRule : public Orvo::OM_ip_resolve_rule {
public:
    static inline std::string resolveIn;
    PathRule(int classId, void* omData) : Orvo::OM_ip_resolve_rule(classId, omData) {}
    OM_rog_t ask_group_to_resolve_in(tag_t) const override {
        const tag_t part = resolveIn.empty() ? NULL_TAG : PART_ask_part_of_filename(resolveIn.c_str());
        return part != NULL_TAG ? OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)) : 0;
    }
};

// An object that keeps a reference and resolves it by its path rule.
class PathHolder : public OM::VersionedObject {
public:
    static inline OM::AttributeId heldAttId;
    static inline PathRule* rule = nullptr;
    tag_t m_held;
    PathHolder(int classId, void* omData) : OM::VersionedObject(classId, omData) {}
    OM_stubref_resolve_rule_s ask_stubref_resolve_rule(const OM::AttributeId&, int, tag_t) override {
        return {OM_STUBREF_RULE_SAME_FILE, rule};
    }
};

int g_pathRuleClassId = 0, g_pathHolderClassId = 0;
OM::ClassAttributeStruct g_holderAtts[] = {
    Orvo::Docu::AttributeEntry(&g_pathHolderClassId, &PathHolder::heldAttId, "held", 101,
                               OM_FIELD_OFFSET(PathHolder, m_held), OM::kTypeTag, OM::kAttReference),
};
const char* const kPathSchemaNames[] = {"Test::PathRules"};
OM::ClassRegistrant g_pathRule("Test::PathRule", 0, nullptr, &g_pathRuleClassId, 0x80000001u, OM::kClassTransient, 0,
                               nullptr, "Orvo::OM_ip_resolve_rule", "Test::PathRules", 1, kPathSchemaNames, 1,
                               Orvo::Docu::ClassAccess::Create<PathRule>, Orvo::Docu::ClassAccess::Size<PathRule>,
                               nullptr, nullptr);
OM::ClassRegistrant g_pathHolder("Test::PathHolder", 0, nullptr, &g_pathHolderClassId, 1, 0, 1, g_holderAtts,
                                 "Orvo::OM::VersionedObject", "Test::PathRules", 1, kPathSchemaNames, 1,
                                 Orvo::Docu::ClassAccess::Create<PathHolder>, Orvo::Docu::ClassAccess::Size<PathHolder>,
                                 nullptr, nullptr);

class StubLinks : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        Init();
        Reset();
        UPDATE_clear_log();
    }
    void TearDown() override {
        Reset();
        UPDATE_clear_log();
    }

    // In the source part a plain value named "hole" (2); in the referring part a
    // local value (5) and a sum of both plus 1, which carries the source's attributes.
    void Build(ScratchPart& source, ScratchPart& referring) {
        sourceValue = CreatePlain(source.Tag(), 2.0);
        OM::UserObjectName::Set(TAG_ask_pointer_of_tag(sourceValue), "hole");
        const tag_t local = CreatePlain(referring.Tag(), 5.0);
        sum = CreateSum(referring.Tag(), {local, sourceValue}, 1.0, SO_update_within_modeling);
        ASSERT_DOUBLE_EQ(ValueOf(sum), 8.0);
        ASSERT_EQ(ES_cache_entity_attributes(sourceValue, sum), 0);
    }

    static tag_t Open(ScratchPart& part) {
        const tag_t opened = PART_open(part.Path().c_str());
        part.Reopened(opened);
        return opened;
    }

    // The sum of a loaded referring part.
    static tag_t SumOf(tag_t part) {
        tag_t state = NULL_TAG, found = NULL_TAG;
        RM_cycle_entities_by_type(part, kValueType, &state);
        while (tag_t t = RM_next_entity_of_type(part, kValueType, &state))
            if (SO_ask_parms(t)) found = t;
        return found;
    }
    static tag_t Input(tag_t sumTag, int index) {
        return OM_ask_tag_elem(SO_ask_parms(sumTag), TestSumParms::inputsAttId, index);
    }

    tag_t sourceValue = NULL_TAG, sum = NULL_TAG;
};

// Whichever part is saved first and whichever is opened first, the reference
// finds the source's object and the sum follows it again.
TEST_F(StubLinks, ResolveInEitherOrderOfSavingAndOpening) {
    for (bool sourceSavedFirst : {true, false}) {
        for (bool sourceOpenedFirst : {true, false}) {
            SCOPED_TRACE(std::string(sourceSavedFirst ? "source saved first" : "referring part saved first") +
                         (sourceOpenedFirst ? ", source opened first" : ", referring part opened first"));
            ScratchPart source{"stub_source.prt"}, referring{"stub_referring.prt"};
            Build(source, referring);
            ScratchPart& first = sourceSavedFirst ? source : referring;
            ScratchPart& second = sourceSavedFirst ? referring : source;
            PART_save(first.Tag(), nullptr);
            PART_save(second.Tag(), nullptr);
            PART_close(referring.Tag());
            PART_close(source.Tag());

            if (sourceOpenedFirst) Open(source);
            const tag_t part = Open(referring);
            const tag_t loadedSum = SumOf(part);
            if (!sourceOpenedFirst) {
                const tag_t stub = Input(loadedSum, 1);
                ASSERT_FALSE(TAG_ask_tag_loaded(stub));
                EXPECT_EQ(PART_ask_source_file_of_stub(stub), source.Path());
                EXPECT_EQ(ES_ask_cached_attribute_source(loadedSum), stub);
                Open(source);
                EXPECT_FALSE(TAG_ask_pointer_of_tag(stub));  // the stub is gone
            }
            const tag_t resolved = Input(loadedSum, 1);
            ASSERT_TRUE(TAG_ask_tag_loaded(resolved));
            EXPECT_EQ(PART_ask_part_of_object(resolved), source.Tag());
            EXPECT_EQ(OM::UserObjectName::Get(TAG_ask_pointer_of_tag(resolved)), "hole");
            EXPECT_EQ(ES_ask_cached_attribute_source(loadedSum), resolved);
            SetPlain(resolved, 10.0);
            UPDATE_do_update();
            EXPECT_DOUBLE_EQ(ValueOf(loadedSum), 16.0);
            UPDATE_clear_log();
        }
    }
}

// A copy of the source part in another directory stands for it only when every
// referrer accepts any revision of the part; the rule is asked with the position
// of the stub in the reference.
TEST_F(StubLinks, AnotherCopyOfThePartResolvesOnlyUnderTheRevisionIndependentRule) {
    const std::filesystem::path elsewhere = testsupport::TempPath("stub_copies");
    std::filesystem::create_directories(elsewhere);
    for (bool anyRevision : {false, true}) {
        SCOPED_TRACE(anyRevision ? "any revision" : "default rule");
        ScratchPart source{"stub_rev.prt"}, referring{"stub_rev_referring.prt"};
        Build(source, referring);
        PART_save(source.Tag(), nullptr);
        PART_save(referring.Tag(), nullptr);
        PART_close(referring.Tag());
        PART_close(source.Tag());
        const std::filesystem::path copy = elsewhere / std::filesystem::path(source.Path()).filename();
        std::filesystem::copy_file(source.Path(), copy, std::filesystem::copy_options::overwrite_existing);

        const tag_t loadedSum = SumOf(Open(referring));
        const tag_t stub = Input(loadedSum, 1);
        if (anyRevision) g_stubRule[loadedSum] = PART_STUB_RULE_ANY_REVISION;
        g_stubRuleIndexes.clear();
        const tag_t copied = PART_open(copy.string().c_str());
        EXPECT_EQ(g_stubRuleIndexes, std::vector<int>{1});
        EXPECT_EQ(TAG_ask_tag_loaded(Input(loadedSum, 1)), anyRevision);
        if (!anyRevision) {
            EXPECT_EQ(Input(loadedSum, 1), stub);
        }
        PART_close(copied);
    }
    std::filesystem::remove_all(elsewhere);
}

// A referrer whose rule goes along an instance path takes the part the path
// places, whatever its file: a copy of the source under another name resolves the
// stub when the path places that copy, not when it places another part, nor when
// the rule cannot tell (then only the source's own file would do).
TEST_F(StubLinks, AnInstancePathRuleResolvesInThePartItsPathPlaces) {
    const std::filesystem::path elsewhere = testsupport::TempPath("stub_path_copies");
    std::filesystem::create_directories(elsewhere);
    const std::filesystem::path copy = elsewhere / "stub_path_revised.prt";
    enum Place { kNowhere, kTheCopy, kAnotherPart };
    struct Case {
        const char* name;
        Place place;
        bool resolves;
    };
    for (const Case& c : {Case{"placed in the copy", kTheCopy, true}, Case{"placed elsewhere", kAnotherPart, false},
                          Case{"the rule cannot tell", kNowhere, false}}) {
        SCOPED_TRACE(c.name);
        ScratchPart source{"stub_path.prt"}, referring{"stub_path_referring.prt"};
        const tag_t value = CreatePlain(source.Tag(), 2.0);
        OM::Object* holder = OM_create_object(g_pathHolderClassId);
        OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(referring.Tag())), holder);
        OM_set_tag(holder, PathHolder::heldAttId, value);
        PathHolder::rule = static_cast<PathRule*>(OM_create_object(g_pathRuleClassId));
        PART_save(source.Tag(), nullptr);  // its file knows the id of the value
        PART_close(source.Tag());
        const tag_t stub = OM_ask_tag(holder, PathHolder::heldAttId);
        ASSERT_FALSE(TAG_ask_tag_loaded(stub));
        std::filesystem::copy_file(source.Path(), copy, std::filesystem::copy_options::overwrite_existing);
        PathRule::resolveIn = c.place == kTheCopy       ? copy.string()
                              : c.place == kAnotherPart ? referring.Path()
                                                        : std::string();
        const tag_t opened = PART_open(copy.string().c_str());
        const tag_t held = OM_ask_tag(holder, PathHolder::heldAttId);
        EXPECT_EQ(TAG_ask_tag_loaded(held), c.resolves);
        if (c.resolves) {
            EXPECT_EQ(PART_ask_part_of_object(held), opened);
        }
        PART_close(opened);
        OM_delete_object(PathHolder::rule);
        PathHolder::rule = nullptr;
        PathRule::resolveIn.clear();
    }
    std::filesystem::remove_all(elsewhere);
}

// Closing the source part while the referring part stays loaded turns the
// reference into a stub of the source's file: the sum keeps its value and its
// cached attributes, and the stub finds the object again when the source part
// opens, whether the referring part stayed loaded or was saved and closed in the
// meantime. A source whose file never knew the object's id stays unresolved.
TEST_F(StubLinks, ReferencesIntoAClosedPartFindItWhenItOpensAgain) {
    struct Case {
        const char* name;
        bool sourceSavedAfterLink, referringSavedWhileClosed;
    };
    for (const Case& c : {Case{"reopened, referring part kept loaded", true, false},
                          Case{"referring part saved and reopened while the source was closed", true, true},
                          Case{"source saved before the link", false, false}}) {
        SCOPED_TRACE(c.name);
        ScratchPart source{"stub_close.prt"}, referring{"stub_close_referring.prt"};
        if (!c.sourceSavedAfterLink) PART_save(source.Tag(), nullptr);
        Build(source, referring);
        if (c.sourceSavedAfterLink) PART_save(source.Tag(), nullptr);
        tag_t loadedSum = sum;
        PART_close(source.Tag());

        const tag_t stub = Input(loadedSum, 1);
        ASSERT_TRUE(TAG_ask_pointer_of_tag(stub));
        ASSERT_FALSE(TAG_ask_tag_loaded(stub));
        EXPECT_EQ(PART_ask_source_file_of_stub(stub), source.Path());
        EXPECT_DOUBLE_EQ(ValueOf(loadedSum), 8.0);
        EXPECT_EQ(ES_ask_cached_attribute_source(loadedSum), stub);
        EXPECT_EQ(ES_ask_cached_user_name(loadedSum), "hole");
        if (c.referringSavedWhileClosed) {
            PART_save(referring.Tag(), nullptr);
            PART_close(referring.Tag());
            loadedSum = SumOf(Open(referring));
            ASSERT_FALSE(TAG_ask_tag_loaded(Input(loadedSum, 1)));
            EXPECT_DOUBLE_EQ(ValueOf(loadedSum), 8.0);
        }

        Open(source);
        const tag_t resolved = Input(loadedSum, 1);
        if (!c.sourceSavedAfterLink) {
            EXPECT_FALSE(TAG_ask_tag_loaded(resolved));
            EXPECT_EQ(resolved, stub);
            continue;
        }
        ASSERT_TRUE(TAG_ask_tag_loaded(resolved));
        EXPECT_EQ(PART_ask_part_of_object(resolved), source.Tag());
        EXPECT_EQ(OM::UserObjectName::Get(TAG_ask_pointer_of_tag(resolved)), "hole");
        EXPECT_EQ(ES_ask_cached_attribute_source(loadedSum), resolved);
        SetPlain(resolved, 10.0);
        UPDATE_do_update();
        EXPECT_DOUBLE_EQ(ValueOf(loadedSum), 16.0);
        UPDATE_clear_log();
    }
}

// A source part whose file predates the link knows no id for the object: the
// stub stays unresolved rather than naming some other object. Saving the source
// part too makes the link resolve.
TEST_F(StubLinks, SourceSavedBeforeTheLinkStaysUnresolvedUntilSavedAgain) {
    for (bool savedAgain : {false, true}) {
        SCOPED_TRACE(savedAgain ? "source saved again" : "source not saved again");
        ScratchPart source{"stub_late.prt"}, referring{"stub_late_referring.prt"};
        CreatePlain(source.Tag(), 7.0);  // another object of the same class
        const tag_t value = CreatePlain(source.Tag(), 2.0);
        PART_save(source.Tag(), nullptr);  // the value is in the file, no link yet
        const tag_t linked = CreateSum(referring.Tag(), {value}, 1.0, SO_update_within_modeling);
        EXPECT_FALSE(PART_ask_link_ids_unsaved(source.Tag()));
        PART_save(referring.Tag(), nullptr);
        // The referring part's save gave the value its id: the source part says
        // it must be saved.
        EXPECT_TRUE(PART_ask_link_ids_unsaved(source.Tag()));
        EXPECT_FALSE(PART_ask_link_ids_unsaved(referring.Tag()));
        if (savedAgain) PART_save(source.Tag(), nullptr);
        EXPECT_EQ(PART_ask_link_ids_unsaved(source.Tag()), !savedAgain);
        PART_close(referring.Tag());
        PART_close(source.Tag());
        ASSERT_FALSE(TAG_ask_pointer_of_tag(linked));
        const tag_t loadedSum = SumOf(Open(referring));
        Open(source);
        EXPECT_EQ(TAG_ask_tag_loaded(Input(loadedSum, 0)), savedAgain);
    }
}

// The cached user name is read from the part while the source is closed; once
// the source part opens the cache follows the source as it is now. Caching is
// undone with the change that made it.
TEST_F(StubLinks, AttributeCacheIsSavedAndFollowsTheResolvedSource) {
    ScratchPart source{"stub_cache.prt"}, referring{"stub_cache_referring.prt"};
    Build(source, referring);
    PART_save(source.Tag(), nullptr);
    PART_save(referring.Tag(), nullptr);
    PART_close(referring.Tag());
    // The source is renamed in its own file while the referring part is closed.
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(sourceValue), "slot");
    PART_save(source.Tag(), nullptr);
    PART_close(source.Tag());

    const tag_t loadedSum = SumOf(Open(referring));
    EXPECT_EQ(ES_ask_cached_user_name(loadedSum), "hole");
    EXPECT_FALSE(TAG_ask_tag_loaded(ES_ask_cached_attribute_source(loadedSum)));
    // A holder of a source that is not loaded keeps its copy.
    EXPECT_EQ(ES_cache_entity_attributes(ES_ask_cached_attribute_source(loadedSum), loadedSum), 0);
    EXPECT_EQ(ES_ask_cached_user_name(loadedSum), "hole");
    Open(source);
    const tag_t resolved = ES_ask_cached_attribute_source(loadedSum);
    EXPECT_TRUE(TAG_ask_tag_loaded(resolved));
    EXPECT_EQ(ES_ask_cached_user_name(loadedSum), "slot");

    const tag_t other = CreatePlain(referring.Tag(), 1.0);
    OM::UserObjectName::Set(TAG_ask_pointer_of_tag(other), "rib");
    const OM_undo_mark_t mark = OM_set_undo_mark();
    ES_cache_entity_attributes(other, loadedSum);
    EXPECT_EQ(ES_ask_cached_user_name(loadedSum), "rib");
    OM_rollback_to_mark(mark);
    EXPECT_EQ(ES_ask_cached_attribute_source(loadedSum), resolved);
    EXPECT_EQ(ES_ask_cached_user_name(loadedSum), "slot");
    ES_remove_cached_attributes(loadedSum);
    EXPECT_EQ(ES_ask_cached_attribute_source(loadedSum), NULL_TAG);
    EXPECT_EQ(ES_cache_entity_attributes(NULL_TAG, loadedSum), 1);
    EXPECT_EQ(ES_cache_entity_attributes(loadedSum, loadedSum), 1);
}

}  // namespace

namespace {

class ClosedPartLinks : public StubLinks {
protected:
    static void ClearFileName(tag_t part) {
        OM_set_string(TAG_ask_pointer_of_tag(part), Orvo::PART_part::nameAttId, "");
    }
    static bool IsLoadedPart(tag_t part) {
        const std::vector<tag_t> parts = PART_ask_loaded_parts();
        return std::find(parts.begin(), parts.end(), part) != parts.end();
    }
};

// A part of no file name can never be found again: references into it become
// stubs of no source when it closes (never deleted tags), the referrer keeps its
// value and cached name, saving the referrer writes the stub, and the stub stays
// unloaded even when a file of the part's former name is opened.
TEST_F(ClosedPartLinks, PartOfNoFileNameLeavesStubsThatNeverResolve) {
    ScratchPart source{"stub_noname.prt"}, referring{"stub_noname_referring.prt"};
    Build(source, referring);
    PART_save(source.Tag(), nullptr);
    PART_save(referring.Tag(), nullptr);
    PART_save(source.Tag(), nullptr);  // the file knows the value's id
    ClearFileName(source.Tag());
    PART_close(source.Tag());

    const tag_t stub = Input(sum, 1);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub)) << "the reference names a deleted object";
    EXPECT_FALSE(TAG_ask_tag_loaded(stub));
    EXPECT_EQ(PART_ask_source_file_of_stub(stub), "");
    EXPECT_DOUBLE_EQ(ValueOf(sum), 8.0);
    EXPECT_EQ(ES_ask_cached_attribute_source(sum), stub);
    EXPECT_EQ(ES_ask_cached_user_name(sum), "hole");

    const tag_t loadedSum = SumOf(referring.SaveAndReopen());
    const tag_t loadedStub = Input(loadedSum, 1);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(loadedStub)) << "saved as a dead tag";
    EXPECT_NE(loadedStub, OM_ask_tombstone_tag());
    EXPECT_FALSE(TAG_ask_tag_loaded(loadedStub));
    EXPECT_DOUBLE_EQ(ValueOf(loadedSum), 8.0);
    Open(source);  // the file the part was saved to before it lost its name
    EXPECT_EQ(Input(loadedSum, 1), loadedStub);
    EXPECT_FALSE(TAG_ask_tag_loaded(loadedStub));
}

// An object owned by another (here a definition) that another part refers to is
// unloaded to a stub like a top object, and found again when its part opens.
TEST_F(ClosedPartLinks, ReferenceToAnOwnedObjectBecomesAStubAndResolves) {
    ScratchPart source{"stub_owned.prt"}, referring{"stub_owned_referring.prt"};
    const tag_t base = CreatePlain(source.Tag(), 2.0);
    const tag_t owner = CreateSum(source.Tag(), {base}, 1.0, SO_update_within_modeling);
    const tag_t owned = OM_ask_object_tag(SO_ask_parms(owner));
    const tag_t local = CreatePlain(referring.Tag(), 5.0);
    const tag_t holder = CreateSum(referring.Tag(), {local}, 0.0, SO_update_within_modeling);
    // The holder's second input is the definition: read by no update here.
    OM_set_array_length(SO_ask_parms(holder), TestSumParms::inputsAttId, 2);
    OM_set_tag_elem(SO_ask_parms(holder), TestSumParms::inputsAttId, 1, owned);
    PART_save(referring.Tag(), nullptr);
    PART_save(source.Tag(), nullptr);
    PART_close(source.Tag());

    const tag_t stub = Input(holder, 1);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub)) << "the reference names a deleted object";
    EXPECT_FALSE(TAG_ask_tag_loaded(stub));
    EXPECT_EQ(OM_ask_stub_class(TAG_ask_pointer_of_tag(stub)), TestSumParmsClassId);
    EXPECT_EQ(PART_ask_source_file_of_stub(stub), source.Path());

    const tag_t reopened = Open(source);
    const tag_t resolved = Input(holder, 1);
    ASSERT_TRUE(TAG_ask_tag_loaded(resolved));
    EXPECT_EQ(PART_ask_part_of_object(resolved), reopened);
    EXPECT_EQ(resolved, OM_ask_object_tag(SO_ask_parms(SumOf(reopened))));
}

// Undoing past a close brings the part back as one of the session's parts, with
// the references into it naming its objects again (no stub, no deleted tag) and
// the work part as it was; the link follows the source at the next update, and
// the part can be closed again. Undoing past an open that resolved a stub gives
// the stub back, still able to find its object later.
TEST_F(ClosedPartLinks, UndoPastACloseOrAnOpenKeepsTheLinksConsistent) {
    for (bool named : {true, false}) {
        SCOPED_TRACE(named ? "part of a file" : "part of no file name");
        ScratchPart source{"stub_undo.prt"}, referring{"stub_undo_referring.prt"};
        Build(source, referring);
        PART_save(source.Tag(), nullptr);
        PART_save(referring.Tag(), nullptr);
        PART_save(source.Tag(), nullptr);
        if (!named) ClearFileName(source.Tag());
        CONTEXT_set_work_part(source.Tag());

        const OM_undo_mark_t mark = OM_set_undo_mark();
        PART_close(source.Tag());
        ASSERT_FALSE(TAG_ask_tag_loaded(Input(sum, 1)));
        EXPECT_FALSE(IsLoadedPart(source.Tag()));
        OM_rollback_to_mark(mark);

        EXPECT_EQ(Input(sum, 1), sourceValue);
        ASSERT_TRUE(TAG_ask_tag_loaded(sourceValue));
        EXPECT_TRUE(IsLoadedPart(source.Tag()));
        EXPECT_EQ(CONTEXT_ask_work_part(), source.Tag());
        EXPECT_EQ(PART_ask_part_of_object(sourceValue), source.Tag());
        EXPECT_EQ(ES_ask_cached_attribute_source(sum), sourceValue);
        if (named) {
            EXPECT_EQ(PART_ask_part_of_filename(source.Path().c_str()), source.Tag());
        }
        SetPlain(sourceValue, 10.0);
        UPDATE_do_update();
        EXPECT_DOUBLE_EQ(ValueOf(sum), 16.0);
        UPDATE_clear_log();
        if (!named) continue;

        PART_save(source.Tag(), nullptr);
        PART_close(source.Tag());
        const tag_t stub = Input(sum, 1);
        ASSERT_FALSE(TAG_ask_tag_loaded(stub));
        const OM_undo_mark_t openMark = OM_set_undo_mark();
        Open(source);
        ASSERT_TRUE(TAG_ask_tag_loaded(Input(sum, 1)));
        OM_rollback_to_mark(openMark);
        EXPECT_EQ(Input(sum, 1), stub);
        EXPECT_FALSE(TAG_ask_tag_loaded(stub));
        EXPECT_EQ(PART_ask_source_file_of_stub(stub), source.Path());
        const tag_t reopened = Open(source);
        const tag_t resolved = Input(sum, 1);
        ASSERT_TRUE(TAG_ask_tag_loaded(resolved));
        EXPECT_EQ(PART_ask_part_of_object(resolved), reopened);

        // Opened under an inner mark that is discarded: the mark around it still
        // gives the stub back.
        PART_close(reopened);
        const tag_t stubAgain = Input(sum, 1);
        const OM_undo_mark_t outer = OM_set_undo_mark();
        const OM_undo_mark_t inner = OM_set_undo_mark();
        Open(source);
        OM_discard_undo_mark(inner);
        ASSERT_TRUE(TAG_ask_tag_loaded(Input(sum, 1)));
        OM_rollback_to_mark(outer);
        EXPECT_EQ(Input(sum, 1), stubAgain);
        EXPECT_EQ(PART_ask_source_file_of_stub(stubAgain), source.Path());
        Open(source);
        EXPECT_TRUE(TAG_ask_tag_loaded(Input(sum, 1)));
    }
}

// The hooks hear of each reference turned into a stub when its part closes and
// of each stub about to resolve when the part opens again, with the referring
// top object, the referring definition and the stub (which has a link id).
struct HeardReference {
    OM::Object* top;
    OM::Object* referrer;
    tag_t stub;
    bool hasId;
};
std::vector<HeardReference> g_unresolved, g_aboutToResolve;

TEST_F(StubLinks, HooksHearOfStubsMadeAndAboutToResolve) {
    PART_add_stub_reference_hooks(
        [](OM::Object* top, OM::Object* referrer, const OM::AttributeId&, OM::Object* stub) {
            const tag_t t = OM_ask_object_tag(stub);
            g_aboutToResolve.push_back({top, referrer, t, PART_stub_has_link_id(t)});
        },
        [](OM::Object* top, OM::Object* referrer, const OM::AttributeId&, OM::Object* stub) {
            const tag_t t = OM_ask_object_tag(stub);
            g_unresolved.push_back({top, referrer, t, PART_stub_has_link_id(t)});
        });
    ScratchPart source{"stub_hooks.prt"}, referring{"stub_hooks_referring.prt"};
    Build(source, referring);
    PART_save(source.Tag(), nullptr);
    g_unresolved.clear();
    g_aboutToResolve.clear();
    PART_close(source.Tag());
    const tag_t stub = Input(sum, 1);
    ASSERT_EQ(g_unresolved.size(), 1u);
    EXPECT_EQ(g_unresolved[0].top, TAG_ask_pointer_of_tag(sum));
    EXPECT_EQ(g_unresolved[0].referrer, SO_ask_parms(sum));
    EXPECT_EQ(g_unresolved[0].stub, stub);
    EXPECT_TRUE(g_unresolved[0].hasId);
    EXPECT_TRUE(g_aboutToResolve.empty());
    EXPECT_FALSE(PART_stub_has_link_id(sum));

    Open(source);
    ASSERT_EQ(g_aboutToResolve.size(), 1u);
    EXPECT_EQ(g_aboutToResolve[0].top, TAG_ask_pointer_of_tag(sum));
    EXPECT_EQ(g_aboutToResolve[0].stub, stub);
    EXPECT_TRUE(g_aboutToResolve[0].hasId);
    EXPECT_TRUE(TAG_ask_tag_loaded(Input(sum, 1)));
    g_unresolved.clear();
    g_aboutToResolve.clear();
}

}  // namespace
