// Reference caches: elements and their lists, ids resolved through registered
// resolvers, states compared through the objects' own operations, caches saved and
// loaded with their owner, the switches, and stubs resolved to live objects with
// their referrers told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_refcache.h"
#include "bedrock/om_undo.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/om_classes.h"
#include "testsupport/paths.h"

using namespace Orvo::OM;
using testsupport::Att;
using testsupport::CodeOf;

namespace {

// Starts at zero and is handed out by address, to the attribute table and to the registrant, so
// the class can be described before its id is known. Code below reads the variable at the moment
// of use instead of keeping a copy.
int CachedClassId = 0;
constexpr const char* kSignature = "Test Cache";
constexpr const char* kStateName = "Test Geometry";

// An object that offers reference ids and states: its id holds its `key`, its
// state its `key` too; it owns a cache and refers to another object.
struct Cached : TaggedObject {
    static int& ThisClassId;
    int key;
    Object* cache;  // owned
    tag_t target;   // reference
    static inline AttributeId keyAttId, cacheAttId, targetAttId;
    // Shared by every Cached and by every test in the process, so a test that checks it must clear
    // it first.
    static inline std::vector<ReferenceChangeData::Type> resolved;  // OnReferenceResolved calls

    // Returns null when the create switch is off, so callers must be ready for no id. Otherwise
    // the caller receives a new id holding one element. The key sits at index 1 of the integers,
    // which is where ResolveByKey reads it; reordering the list would break lookup. An object with
    // key 5 named Five gives the text "Test Cache[1,5][][Five]".
    ReferenceId* CreateRefId() override {
        if (!IsCreateQkRefCacheEnabled()) return nullptr;
        ReferenceId* id = ReferenceIdFactory::Create();
        ReferenceCacheElement* e = ReferenceCacheElementFactory::Create(ReferenceCache::GetSignatureId(kSignature));
        e->SetIntegers({1, key});
        e->SetUserNames({UserObjectName::Get(this)});
        id->InsertElement(e);
        return id;
    }
    ReferenceStateSignature* AskDefaultRefStateSignature() override {
        ReferenceStateSignature* s = ReferenceStateSignatureFactory::Create();
        s->AddName(kStateName);
        return s;
    }
    // The element goes in only if the signature asks for kStateName; with any other signature the
    // caller gets a state with no elements. The caller deletes the result.
    ReferenceState* CreateRefState(const ReferenceStateSignature* signature) override {
        ReferenceState* state = ReferenceStateFactory::Create();
        if (signature->Contains(kStateName)) {
            ReferenceCacheElement* e = ReferenceCacheElementFactory::Create(ReferenceCache::GetSignatureId(kStateName));
            e->SetIntegers({key});
            state->InsertElement(e);
        }
        return state;
    }
    // Builds a fresh state from the object as it is now, using the same signature, and compares
    // its element with the stored one. A stored state that lacks the element counts as changed.
    // The answer is taken into a bool first because the temporary state is deleted before
    // returning.
    ReferenceChangeData::Type CompareRefState(const ReferenceState* stored,
                                              const ReferenceStateSignature* signature) override {
        ReferenceState* now = CreateRefState(signature);
        int id = ReferenceCache::GetSignatureId(kStateName);
        bool same = stored->FindElement(id) && stored->FindElement(id)->IsEqual(now->FindElement(id));
        OM_delete_object(now);
        return same ? ReferenceChangeData::kUnchanged : ReferenceChangeData::kChanged;
    }
    void OnReferenceResolved(MethodicObject* referrer, const AttributeId& a, const ReferenceChangeData& change,
                             ReferenceResolvedResult* result) override {
        TaggedObject::OnReferenceResolved(referrer, a, change, result);
        resolved.push_back(change.type);
        // Set after the base class call so that this value is the one that stands. For other
        // change types the result stays as the base left it. The stub test sees the effect: the
        // referrer that answers LogToUpdate turns up in the caller's list.
        if (change.type == ReferenceChangeData::kChanged) *result = ReferenceResolvedResult::LogToUpdate;
    }

    // Constructs in memory supplied by the caller, whose size comes from Size, and passes a null
    // block through as a null object.
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Cached(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Cached); }

protected:
    Cached(int c, void* d) : TaggedObject(c, d) {}
};
int& Cached::ThisClassId = CachedClassId;

// The table and the registrant are function statics, so they are built once and outlive the call.
// The count 3 passed to the registrant has to match the number of table entries when an attribute
// is added.
bool Register() {
    static ClassAttributeStruct atts[] = {
        Att(&CachedClassId, &Cached::keyAttId, "key", 101, OM_FIELD_OFFSET(Cached, key), kTypeInt, 0, 0),
        Att(&CachedClassId, &Cached::cacheAttId, "cache", 102, OM_FIELD_OFFSET(Cached, cache), kTypeSubObject, 0,
            kAttOwnedSubObject),
        Att(&CachedClassId, &Cached::targetAttId, "target", 103, OM_FIELD_OFFSET(Cached, target), kTypeTag, 0,
            kAttReference),
    };
    static ClassRegistrant r("Test::Cached", 0, nullptr, &CachedClassId, 100, 0, 3, atts, "Orvo::OM::TaggedObject",
                             "Test::RefCache", 0, nullptr, 1, Cached::Create, Cached::Size, nullptr, nullptr);
    return true;
}
// Its initializer exists for the side effect: the class is registered during static
// initialization, ahead of the tests that create objects of it.
const bool registered = Register();

// With group 0 the object belongs to no group and the test must delete it itself; otherwise it
// goes with its group. Only the key is set here, so cache and target are left to the test.
Cached* NewCached(OM_rog_t group, int key) {
    auto* c = static_cast<Cached*>(OM_create_object(CachedClassId));
    OM_set_int(c, Cached::keyAttId, key);
    if (group) OM_add_to_root_object_group(group, c);
    return c;
}

// A resolver that finds the object of the id's key among the group's objects.
Object* ResolveByKey(TAG_file_s* file, ReferenceId* id, const char* name) {
    const ReferenceCacheElement* e = id->FindElement(ReferenceCache::GetSignatureId(name));
    OM_rog_t group = TAG_ask_group_of_file(file);
    // Passing 0 asks for the first member and a returned 0 ends the walk; each tag found is the
    // cursor for the next step.
    for (tag_t t = OM_cycle_root_object_group(group, 0); t; t = OM_cycle_root_object_group(group, t)) {
        Object* o = TAG_ask_pointer_of_tag(t);
        // The class is checked first because the key attribute belongs to Cached and the group may
        // hold other objects. An id made from key 7 carries {1, 7}, so the object whose key is 7
        // matches.
        if (o->GetClassId() == CachedClassId && OM_ask_int(o, Cached::keyAttId) == e->GetIntegers().at(1)) return o;
    }
    // The tombstone says that a resolver ran and found nothing, which callers can tell apart from
    // the null given when no resolver is registered.
    return OM_ask_tombstone();
}

TEST(OmRefCache, ElementsKeepTheirListsAndCompare) {
    int id = ReferenceCache::GetSignatureId("Test Elements");
    EXPECT_EQ(ReferenceCache::GetSignatureId("Test Elements"), id);
    EXPECT_STREQ(ReferenceCache::GetSignatureName(id), "Test Elements");
    EXPECT_EQ(CodeOf([] { ReferenceCache::GetSignatureId(""); }), kBadValueError);
    EXPECT_EQ(CodeOf([] { ReferenceCacheElementFactory::Create(99999); }), kBadValueError);
    ReferenceCacheElement* a = ReferenceCacheElementFactory::Create(id);
    ReferenceCacheElement* b = ReferenceCacheElementFactory::Create(id);
    for (ReferenceCacheElement* e : {a, b}) {
        e->SetIntegers({1, 4});
        e->SetStrings({"dataset", "InvalidChecksum"});
        e->SetUserNames({"Axis"});
    }
    EXPECT_EQ(a->GetSignatureId(), id);
    EXPECT_EQ(a->GetStrings()[1], "InvalidChecksum");
    EXPECT_TRUE(a->IsEqual(b));
    // Integers and strings still match, so the inequality below shows that user names take part in
    // the comparison.
    b->SetUserNames({});
    EXPECT_FALSE(a->IsEqual(b));

    // An id keeps one element per signature: a later one replaces the former.
    ReferenceId* refId = ReferenceIdFactory::Create();
    refId->InsertElement(a);
    refId->InsertElement(b);
    EXPECT_EQ(refId->GetElementCount(), 1);
    EXPECT_EQ(refId->FindElement(id), b);
    EXPECT_EQ(refId->FindElement(ReferenceCache::GetSignatureId("Other")), nullptr);
    // The text is the signature name followed by integers, strings and user names in brackets. The
    // last pair is empty because b, whose names were cleared, took the place of a.
    EXPECT_EQ(refId->GetText(), "Test Elements[1,4][dataset,InvalidChecksum][]");
    OM_delete_object(refId);
}

TEST(OmRefCache, IdsResolveThroughTheirSignaturesResolver) {
    ReferenceId::RegisterResolveRefIdFn(kSignature, ResolveByKey);
    OM_rog_t g = OM_create_root_object_group("refcache_resolve");
    Cached* seven = NewCached(g, 7);
    // A second object with another key, so that resolving has to choose by key and not just take
    // any Cached.
    NewCached(g, 8);
    ReferenceId* id = ReferenceId::CreateFromObject(seven);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Resolve(TAG_ask_file_of_group(g)), seven);
    // Another part answers the tombstone; an id nobody resolves answers null.
    OM_rog_t other = OM_create_root_object_group("refcache_other");
    Object* tomb = id->Resolve(TAG_ask_file_of_group(other));
    EXPECT_EQ(tomb, OM_ask_tombstone());
    EXPECT_EQ(OM_ask_object_tag(tomb), OM_ask_tombstone_tag());
    EXPECT_EQ(CodeOf([&] { OM_set_int(tomb, Cached::keyAttId, 1); }), kDeletedTagError);
    ReferenceId* stray = ReferenceIdFactory::Create();
    stray->InsertElement(ReferenceCacheElementFactory::Create(ReferenceCache::GetSignatureId("Nobody")));
    EXPECT_EQ(stray->Resolve(TAG_ask_file_of_group(g)), nullptr);
    // Objects without a cache of their own offer none.
    Object* plain = OM_create_object(TaggedObjectClassId);
    EXPECT_EQ(ReferenceId::CreateFromObject(plain), nullptr);
    EXPECT_EQ(plain->AskDefaultRefStateSignature(), nullptr);
    OM_delete_object(plain);
    OM_delete_object(stray);
    OM_delete_object(id);
    OM_delete_root_object_group(other);
    OM_delete_root_object_group(g);
}

TEST(OmRefCache, StatesTellWhetherTheObjectChanged) {
    Cached* c = NewCached(0, 3);
    ReferenceStateSignature* signature = c->AskDefaultRefStateSignature();
    // The default signature already holds this name, so adding it again must leave the count at 1.
    signature->AddName(kStateName);  // once only
    EXPECT_EQ(signature->GetNameCount(), 1);
    ReferenceState* stored = c->CreateRefState(signature);
    EXPECT_EQ(c->CompareRefState(stored, signature), ReferenceChangeData::kUnchanged);
    // The stored state still holds {3} while a fresh one now holds {4}, so the comparison turns to
    // changed.
    OM_set_int(c, Cached::keyAttId, 4);
    EXPECT_EQ(c->CompareRefState(stored, signature), ReferenceChangeData::kChanged);
    for (Object* o : std::initializer_list<Object*>{stored, signature, c}) OM_delete_object(o);
}

TEST(OmRefCache, CachesAreSavedWithTheirOwner) {
    std::string path = testsupport::TempPath("refcache.prt");
    OM_rog_t g = OM_create_root_object_group("refcache_saved");
    Cached* owner = NewCached(g, 5);
    UserObjectName::Set(owner, "Five");
    ReferenceId* id = owner->CreateRefId();
    // The attribute is an owned subobject, so the owner now holds the id and the test does not
    // delete it.
    OM_set_subobject(owner, Cached::cacheAttId, id);
    const std::string text = id->GetText();
    OM_save_root_object_group(g, path.c_str());
    OM_rog_t h = OM_load_root_object_group(path.c_str(), "refcache_loaded");
    for (tag_t t = OM_cycle_root_object_group(h, 0); t; t = OM_cycle_root_object_group(h, t)) {
        Object* o = TAG_ask_pointer_of_tag(t);
        if (o->GetClassId() != CachedClassId) continue;
        auto* loaded = static_cast<ReferenceId*>(OM_ask_subobject(o, Cached::cacheAttId));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetText(), text);
        EXPECT_EQ(text, "Test Cache[1,5][][Five]");
    }
    OM_delete_root_object_group(h);
    OM_delete_root_object_group(g);
    std::remove(path.c_str());
}

TEST(OmRefCache, SwitchesFollowTheEnvironment) {
    ::setenv("KVTR_OM_USE_REF_CACHES", "off", 1);
    EXPECT_FALSE(IsCreateQkRefCacheEnabled());
    EXPECT_FALSE(IsResolveQkRefCacheEnabled());
    Cached* c = NewCached(0, 1);
    EXPECT_EQ(c->CreateRefId(), nullptr);
    ::setenv("KVTR_OM_USE_REF_CACHES", "on", 1);
    EXPECT_TRUE(IsCreateQkNameRefCacheEnabled());
    ::unsetenv("KVTR_OM_USE_REF_CACHES");
    // With the variable unset the caches are on. The switches follow changes made while the
    // process runs, as the steps above rely on.
    EXPECT_TRUE(IsCreateQkRefCacheEnabled());
    OM_delete_object(c);
    // A failure to make an id goes to the host log.
    const std::string log = testsupport::LogAt(MACH__checking_level,
                                               [&] { ReferenceId::ReportCreateFailure(630080, nullptr); });
    EXPECT_NE(log.find("630080"), std::string::npos);
}

TEST(OmRefCache, AResolvedStubTellsItsReferrers) {
    std::string path = testsupport::TempPath("refcache_stub.prt");
    OM_rog_t g = OM_create_root_object_group("refcache_stub");
    Cached* referrer = NewCached(g, 1);
    // Left out of the group on purpose: the saved file does not contain it, so the loaded
    // reference to it comes back as a stub.
    Cached* outside = NewCached(0, 2);
    OM_set_tag(referrer, Cached::targetAttId, OM_ask_object_tag(outside));
    OM_save_root_object_group(g, path.c_str());
    OM_rog_t h = OM_load_root_object_group(path.c_str(), "refcache_stub_loaded");
    Object* loaded = TAG_ask_pointer_of_tag(OM_cycle_root_object_group(h, 0));
    Object* stub = TAG_ask_pointer_of_tag(OM_ask_tag(loaded, Cached::targetAttId));
    ASSERT_TRUE(OM_is_stub(stub));
    // Taken while the stub exists, because the checks after resolving and after rollback look it
    // up by tag.
    tag_t stubTag = OM_ask_object_tag(stub);

    Object* plain = OM_create_object(TaggedObjectClassId);
    // Both refusals come before the undo mark: a replacement that is a plain TaggedObject, then a
    // first argument that is not a stub.
    EXPECT_EQ(CodeOf([&] { OM_resolve_stub(stub, plain, ReferenceChangeData::kChanged, nullptr); }), kBadObjectError);
    EXPECT_EQ(CodeOf([&] { OM_resolve_stub(loaded, outside, ReferenceChangeData::kChanged, nullptr); }),
              kBadObjectError);

    Cached::resolved.clear();
    OM_undo_mark_t mark = OM_set_undo_mark();
    std::vector<Object*> toLog;
    OM_resolve_stub(stub, outside, ReferenceChangeData::kChanged, &toLog);
    EXPECT_EQ(OM_ask_tag(loaded, Cached::targetAttId), OM_ask_object_tag(outside));
    // Resolving moves the referrer over to the live object and retires the stub, so its old tag
    // leads to nothing.
    EXPECT_EQ(TAG_ask_pointer_of_tag(stubTag), nullptr);
    EXPECT_EQ(Cached::resolved, std::vector<ReferenceChangeData::Type>{ReferenceChangeData::kChanged});
    EXPECT_EQ(toLog, std::vector<Object*>{loaded});
    OM_rollback_to_mark(mark);
    // Rollback undoes both halves: the attribute holds the old tag again, and that tag leads to a
    // stub again.
    EXPECT_EQ(OM_ask_tag(loaded, Cached::targetAttId), stubTag);
    EXPECT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stubTag)));

    OM_delete_object(plain);
    OM_delete_root_object_group(h);
    OM_delete_root_object_group(g);
    // Deleted after the groups, since the referrer in the first group still points at it until
    // then.
    OM_delete_object(outside);
    std::remove(path.c_str());
}

}  // namespace
