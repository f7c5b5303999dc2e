// The object manager's hooks around deletion: referrers that stay are asked for
// permission and told of the deletion, and their answers are carried out (and
// undone); the traversal hook decides what goes with a deleted object. Also the
// references of an object and the initialisation of a top object in a context.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_unload.h"
#include "bedrock/om_undo.h"
#include "testsupport/errors.h"
#include "testsupport/om_classes.h"

using namespace Orvo::OM;
using testsupport::Att;
using testsupport::CodeOf;

namespace {

// Mainly deletes objects that refer to one another and compares what the object manager asks the
// referrers with what it then does. Holder's hooks append to g_calls and take their answers from
// maps keyed by the holder's tag, so a test creates its objects, then fills in the maps, then
// deletes. Deletion consults traverse_on_delete for references leaving an object that goes,
// allow_delete for referrers that stay, and on_reference_deleted once permission is given. The
// globals outlive a test, so the fixture empties them before the next. The last two tests cover
// reference listing and init_object instead.
int HolderClassId = 0;
int InnerClassId = 0;

// One hook call. self is the object whose hook ran, while referrer is the object whose attribute
// holds the reference; they differ when a sub-object refers. Tags are stored instead of pointers
// because the objects may be gone when the test reads the record.
struct Call {
    const char* hook;
    tag_t self;
    tag_t referrer;
    std::uint32_t slot;
    tag_t other;
};
std::vector<Call> g_calls;
// A holder without an entry in one of these three maps keeps the base class's answer for that
// hook.
std::map<tag_t, bool> g_allow;                      // allow_delete answers by holder
std::map<tag_t, bool> g_traverse;                   // traverse_on_delete answers by holder
std::map<tag_t, OM_deleted_ref_action_t> g_action;  // on_reference_deleted answers by holder
std::vector<bool> g_unloading;                      // OM_is_object_being_unloaded at each deletion told

// A top object with references of every shape; its hooks record their calls and
// answer as the maps say.
struct Holder : TaggedObject {
    // A reference to the id itself and not a copy, so it shows the value that registration stores
    // later.
    static int& ThisClassId;
    tag_t target;   // reference
    tag_t keep;     // reference whose referent goes with the holder
    VarArray list;  // references
    Object* inner;  // owned sub-object
    static inline AttributeId targetAttId, keepAttId, listAttId, innerAttId;

    static Object* Create(void* m, int c, void* d) { return m ? new (m) Holder(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Holder); }

    // Takes the tags at the moment of the call, while the objects can still be asked. The hook
    // name is kept as a bare pointer, which is sound because the callers pass string literals.
    void Record(const char* hook, MethodicObject* referrer, const AttributeId& a, MethodicObject* other) {
        g_calls.push_back(
            {hook, OM_ask_object_tag(this), OM_ask_object_tag(referrer), a.slot, OM_ask_object_tag(other)});
    }
    void traverse_on_delete(MethodicObject* referrer, const AttributeId& a, MethodicObject* referent,
                            bool* traverse) override {
        // The base class answers first, so an entry in g_traverse has the last word and a missing
        // entry leaves the base answer in place. The other two hooks follow the same order.
        TaggedObject::traverse_on_delete(referrer, a, referent, traverse);
        Record("traverse", referrer, a, referent);
        auto it = g_traverse.find(OM_ask_object_tag(this));
        if (it != g_traverse.end()) *traverse = it->second;
    }
    void allow_delete(MethodicObject* referrer, const AttributeId& a, MethodicObject* referent, bool* allow) override {
        TaggedObject::allow_delete(referrer, a, referent, allow);
        Record("allow", referrer, a, referent);
        auto it = g_allow.find(OM_ask_object_tag(this));
        if (it != g_allow.end()) *allow = it->second;
    }
    void on_reference_deleted(MethodicObject* referrer, const AttributeId& a, MethodicObject* deleted,
                              OM_deleted_ref_action_t* action) override {
        TaggedObject::on_reference_deleted(referrer, a, deleted, action);
        Record("deleted", referrer, a, deleted);
        // Asked inside the hook because the answer describes the deletion in progress; after it
        // the object can no longer be asked about.
        g_unloading.push_back(OM_is_object_being_unloaded(deleted));
        auto it = g_action.find(OM_ask_object_tag(this));
        if (it != g_action.end()) *action = it->second;
    }

protected:
    Holder(int c, void* d) : TaggedObject(c, d) {}
};
int& Holder::ThisClassId = HolderClassId;

// Overrides no hook, so calls about its reference are recorded by the Holder that owns it, with
// this object as the referrer.
struct Inner : SubObject {
    static int& ThisClassId;
    tag_t target;
    static inline AttributeId targetAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Inner(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Inner); }

protected:
    Inner(int c, void* d) : SubObject(c, d) {}
};
int& Inner::ThisClassId = InnerClassId;

bool Register() {
    // The three tag attributes differ in shape and flags: target is a plain reference, keep adds
    // kAttDeleteReferent, and list is a variable array. Only inner is owned.
    static ClassAttributeStruct holder[] = {
        Att(&HolderClassId, &Holder::targetAttId, "target", 101, OM_FIELD_OFFSET(Holder, target), kTypeTag, 0,
            kAttReference),
        Att(&HolderClassId, &Holder::keepAttId, "keep", 102, OM_FIELD_OFFSET(Holder, keep), kTypeTag, 0,
            kAttReference | kAttDeleteReferent),
        Att(&HolderClassId, &Holder::listAttId, "list", 103, OM_FIELD_OFFSET(Holder, list), kTypeTag, kVariableLength,
            kAttReference | kAttVariableArray),
        Att(&HolderClassId, &Holder::innerAttId, "inner", 104, OM_FIELD_OFFSET(Holder, inner), kTypeSubObject, 0,
            kAttOwnedSubObject),
    };
    static ClassAttributeStruct inner[] = {
        Att(&InnerClassId, &Inner::targetAttId, "target", 201, OM_FIELD_OFFSET(Inner, target), kTypeTag, 0,
            kAttReference),
    };
    // The 4 is the number of entries in the table above, so adding an attribute means raising it
    // too.
    static ClassRegistrant holderR("Test::Holder", 0, nullptr, &HolderClassId, 100, 0, 4, holder,
                                   "Orvo::OM::TaggedObject", "Test::Hooks", 0, nullptr, 1, Holder::Create, Holder::Size,
                                   nullptr, nullptr);
    static ClassRegistrant innerR("Test::Inner", 0, nullptr, &InnerClassId, 200, kClassSubObject, 1, inner,
                                  "Orvo::OM::SubObject", "Test::Hooks", 0, nullptr, 1, Inner::Create, Inner::Size,
                                  nullptr, nullptr);
    return true;
}
const bool registered = Register();

class OmHooks : public ::testing::Test {
protected:
    // Without this a test would count calls recorded by an earlier one, or obey an answer left
    // behind under a tag.
    void SetUp() override {
        g_calls.clear();
        g_allow.clear();
        g_traverse.clear();
        g_action.clear();
        g_unloading.clear();
    }
    static Holder* NewHolder() { return static_cast<Holder*>(OM_create_object(HolderClassId)); }
    static tag_t T(const Object* o) { return OM_ask_object_tag(o); }
    // A deleted object's tag resolves to null even while an undo mark keeps the object, so this
    // tells deletion apart from release of the memory.
    static bool Alive(tag_t t) { return TAG_ask_pointer_of_tag(t) != nullptr; }
    std::vector<const char*> Hooks() const {
        std::vector<const char*> out;
        for (const Call& c : g_calls) out.push_back(c.hook);
        return out;
    }
};

TEST_F(OmHooks, ReferrersThatStayAreAskedAndToldOnTheirTopObject) {
    Holder* a = NewHolder();
    Holder* h = NewHolder();
    OM_set_tag(h, Holder::targetAttId, T(a));
    auto* in = static_cast<Inner*>(OM_create_object(InnerClassId));
    OM_set_subobject(h, Holder::innerAttId, in);
    OM_set_tag(in, Inner::targetAttId, T(a));
    tag_t ta = T(a);
    // The object refers to nothing itself, so no "traverse" call is recorded. Two references to
    // it, each asked and then told, give the four records.
    OM_delete_object(a);
    // Each reference is asked for permission, then told, on the holder, naming the
    // referring object itself (the holder or its sub-object) and its attribute.
    ASSERT_EQ(g_calls.size(), 4u);
    // Both "allow" records come before the first "deleted" one: permission is collected from the
    // referrers before any of them is told.
    EXPECT_STREQ(g_calls[0].hook, "allow");
    EXPECT_EQ(g_calls[0].referrer, T(h));
    EXPECT_EQ(g_calls[0].slot, Holder::targetAttId.slot);
    EXPECT_STREQ(g_calls[1].hook, "allow");
    EXPECT_EQ(g_calls[1].referrer, T(in));
    EXPECT_EQ(g_calls[1].slot, Inner::targetAttId.slot);
    EXPECT_STREQ(g_calls[2].hook, "deleted");
    EXPECT_STREQ(g_calls[3].hook, "deleted");
    for (const Call& c : g_calls) {
        EXPECT_EQ(c.self, T(h));
        EXPECT_EQ(c.other, ta);
    }
    // The default keeps the reference: it names a deleted object now.
    EXPECT_EQ(OM_ask_tag(h, Holder::targetAttId), ta);
    EXPECT_FALSE(Alive(ta));
    OM_delete_object(h);
}

TEST_F(OmHooks, TheReferrersAnswerIsCarriedOutAndUndone) {
    struct Case {
        OM_deleted_ref_action_t action;
        // At most one flag is set in a row. With none set, as for keep and handled, the holder
        // survives and its references still carry the deleted object's tag.
        bool tombstone, cleared, holderDeleted;
    };
    const Case cases[] = {
        {OM_deleted_ref_keep, false, false, false},           {OM_deleted_ref_handled, false, false, false},
        {OM_deleted_ref_tombstone, true, false, false},       {OM_deleted_ref_clear, false, true, false},
        {OM_deleted_ref_delete_referrer, false, false, true},
    };
    for (const Case& c : cases) {
        Holder* a = NewHolder();
        Holder* h = NewHolder();
        tag_t ta = T(a), th = T(h);
        OM_set_tag(h, Holder::targetAttId, ta);
        // Elements 0 and 2 will name the object and element 1 will not, so the answer has to be
        // applied element by element. With target that makes three references from one holder.
        OM_vset_array_length(h, Holder::listAttId, 3, 0);
        OM_set_tag_elem(h, Holder::listAttId, 0, ta);
        OM_set_tag_elem(h, Holder::listAttId, 2, ta);
        // One entry covers target and both list elements, since the map is keyed by the holder and
        // not by the attribute.
        g_action[th] = c.action;
        // The mark lets the rollback revive the object, and the holder too in the delete_referrer
        // row, so the pointers a and h can be used again afterwards.
        OM_undo_mark_t mark = OM_set_undo_mark();
        OM_delete_object(a);
        EXPECT_FALSE(Alive(ta)) << c.action;
        EXPECT_EQ(Alive(th), !c.holderDeleted) << c.action;
        if (!c.holderDeleted) {
            // The tombstone row expects the tombstone tag, the clear row NULL_TAG, and the keep
            // and handled rows the old tag ta.
            tag_t expected = c.tombstone ? OM_ask_tombstone_tag() : c.cleared ? NULL_TAG : ta;
            EXPECT_EQ(OM_ask_tag(h, Holder::targetAttId), expected) << c.action;
            EXPECT_EQ(OM_ask_tag_elem(h, Holder::listAttId, 0), expected) << c.action;
            EXPECT_EQ(OM_ask_tag_elem(h, Holder::listAttId, 2), expected) << c.action;
        }
        OM_rollback_to_mark(mark);
        // Stops the test here if either object is missing, because the lines below read through
        // both pointers.
        ASSERT_TRUE(Alive(ta) && Alive(th)) << c.action;
        EXPECT_EQ(OM_ask_tag(h, Holder::targetAttId), ta) << c.action;
        EXPECT_EQ(OM_ask_tag_elem(h, Holder::listAttId, 2), ta) << c.action;
        // The reference index is whole again: three elements of two attributes.
        std::vector<OM_reference_s> refs;
        EXPECT_EQ(OM_ask_references(a, refs), 3) << c.action;
        g_action.clear();
        // The holder goes first, so the other object has no referrer left to be asked when its
        // turn comes.
        OM_delete_object(h);
        OM_delete_object(a);
    }
}

TEST_F(OmHooks, ARefusalStopsTheWholeDeletionBeforeAnythingChanges) {
    Holder* a = NewHolder();
    Holder* b = NewHolder();
    OM_set_tag(a, Holder::keepAttId, T(b));
    g_traverse[T(a)] = true;  // b goes with a
    Holder* h = NewHolder();
    OM_set_tag(h, Holder::targetAttId, T(b));
    // This holder is not part of the deletion: it refers to b, which would go only because a takes
    // it along. Its refusal must therefore stop the deletion of a as well.
    g_allow[T(h)] = false;
    OM_undo_mark_t mark = OM_set_undo_mark();
    EXPECT_EQ(CodeOf([&] { OM_delete_object(a); }), kDeleteRefusedError);
    EXPECT_TRUE(Alive(T(a)) && Alive(T(b)));
    EXPECT_EQ(OM_ask_tag(a, Holder::keepAttId), T(b));
    // Of the three recorded names only "deleted" begins with d, so a count of 0 means that no
    // referrer was told of a deletion that did not happen.
    EXPECT_EQ(std::count_if(g_calls.begin(), g_calls.end(), [](const Call& c) { return c.hook[0] == 'd'; }), 0);
    OM_discard_undo_mark(mark);
    // Deleted together with the one that refuses, nothing stays to refuse.
    OM_set_tag(h, Holder::keepAttId, T(a));
    // The refusal is still in g_allow, but this holder is now the object being deleted. It takes a
    // along through keep, and a takes b, so no referrer of either remains outside.
    g_traverse[T(h)] = true;
    tag_t ta = T(a), tb = T(b);
    OM_delete_object(h);
    EXPECT_FALSE(Alive(ta) || Alive(tb));
}

TEST_F(OmHooks, TraversalDecidesWhatGoesWithTheObject) {
    Holder* a = NewHolder();
    Holder* b = NewHolder();
    Holder* h = NewHolder();
    OM_set_tag(h, Holder::keepAttId, T(a));    // flag 0x400000: still stays unless the hook says yes
    OM_set_tag(h, Holder::targetAttId, T(b));  // stays unless the hook says yes
    tag_t ta = T(a), tb = T(b);
    // There is no entry in g_traverse for this holder, so the base answer stands and both objects
    // live on, although keep carries kAttDeleteReferent.
    OM_delete_object(h);
    EXPECT_TRUE(Alive(ta) && Alive(tb));

    Holder* k = NewHolder();
    OM_set_tag(k, Holder::targetAttId, tb);
    // The opposite case: target lacks that flag, yet a yes from the hook takes b along. The answer
    // decides, not the flag.
    g_traverse[T(k)] = true;
    OM_delete_object(k);
    EXPECT_FALSE(Alive(tb));
    OM_delete_object(a);
}

TEST_F(OmHooks, DeletingAGroupAsksNoneOfItsMembers) {
    OM_rog_t g = OM_create_root_object_group("hooks_group");
    Holder* a = NewHolder();
    Holder* h = NewHolder();
    OM_add_to_root_object_group(g, a);
    OM_add_to_root_object_group(g, h);
    OM_set_tag(h, Holder::targetAttId, T(a));
    // This answer would refuse the deletion of a alone. Deleting the group must go through
    // regardless, with none of the three hooks called.
    g_allow[T(h)] = false;
    tag_t ta = T(a), th = T(h);
    OM_delete_root_object_group(g);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(Alive(ta) || Alive(th));
}

TEST_F(OmHooks, AReferrerOutsideAClosedGroupIsToldOfAnUnload) {
    OM_rog_t g = OM_create_root_object_group("hooks_unload");
    Holder* a = NewHolder();
    OM_add_to_root_object_group(g, a);
    Holder* alone = NewHolder();
    Holder* h = NewHolder();
    // The holder stays outside the group and has two references: its own to an object in no group,
    // and its sub-object's to a group member.
    OM_set_tag(h, Holder::targetAttId, T(alone));
    auto* in = static_cast<Inner*>(OM_create_object(InnerClassId));
    OM_set_subobject(h, Holder::innerAttId, in);
    OM_set_tag(in, Inner::targetAttId, T(a));
    OM_delete_object(alone);
    OM_delete_root_object_group(g);
    // The entries follow the order of the deletions: false for the object deleted by itself, then
    // true for the one that went with its group.
    EXPECT_EQ(g_unloading, (std::vector<bool>{false, true}));
    EXPECT_FALSE(OM_is_object_being_unloaded(h));
    OM_delete_object(h);
}

TEST_F(OmHooks, ReferencesListEveryElementWithItsAttribute) {
    Holder* a = NewHolder();
    Holder* h = NewHolder();
    OM_set_tag(h, Holder::targetAttId, T(a));
    OM_vset_array_length(h, Holder::listAttId, 2, 0);
    OM_set_tag_elem(h, Holder::listAttId, 0, T(a));
    OM_set_tag_elem(h, Holder::listAttId, 1, T(a));
    std::vector<OM_reference_s> refs;
    ASSERT_EQ(OM_ask_references(a, refs), 3);
    // The single attribute is listed first, then one entry for each list element, so two entries
    // share the list attribute.
    EXPECT_EQ(refs[0].referrer, h);
    EXPECT_EQ(refs[0].attribute, Holder::targetAttId);
    EXPECT_EQ(refs[1].attribute, Holder::listAttId);
    EXPECT_EQ(refs[2].attribute, Holder::listAttId);
    EXPECT_EQ(OM_ask_references(h, refs), 0);
    // The vector still held three entries from the call before, so the call must empty it and not
    // append to it.
    EXPECT_TRUE(refs.empty());
    OM_delete_object(h);
    OM_delete_object(a);
}

TEST_F(OmHooks, InitObjectJoinsTheGroupOfTheContext) {
    OM_rog_t g = OM_create_root_object_group("hooks_context");
    Holder* owner = NewHolder();
    OM_add_to_root_object_group(g, owner);
    auto* in = static_cast<Inner*>(OM_create_object(InnerClassId));
    OM_set_subobject(owner, Holder::innerAttId, in);
    Holder* fresh = NewHolder();
    fresh->init_object(in);  // a sub-object's context is its top object's group
    EXPECT_EQ(OM_ask_root_object_group(fresh), g);
    Holder* loose = NewHolder();
    // With a null context there is no group to join, and the object reports group 0.
    loose->init_object(nullptr);
    EXPECT_EQ(OM_ask_root_object_group(loose), 0u);
    // Deleted by hand because it is in no group; owner and fresh go with the group below.
    OM_delete_object(loose);
    OM_delete_root_object_group(g);
}

}  // namespace
