// Sub-object attributes without the owned flag: they hold a live object of its
// own (a top object of the group here) without owning it. Setting, deleting,
// copying, undoing, saving and loading the holder leave the held object alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_copy.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "testsupport/errors.h"
#include "testsupport/om_classes.h"
#include "testsupport/paths.h"

using namespace Orvo::OM;
using testsupport::Att;

namespace {

// Registers two small classes during static initialisation and drives them through the public OM
// calls. Holder points at Shared through a single pointer and through a list, and neither
// attribute makes it the owner. The tests start from a fresh Group holding one object of either
// class, point the holder at the shared one, operate on the holder and then check that the shared
// object is still alive, in its group and without an owner. The class and attribute ids are shared
// by the tests and handed to the registrants by address, so registration has to run before an
// object is created.
int HolderClassId = 0;
int SharedClassId = 0;

struct Shared : TaggedObject {
    int value;
    static inline AttributeId valueAttId;
    // Constructs in memory that the caller supplies and allocates nothing itself; null memory
    // gives null back instead of running the constructor on it.
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Shared(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Shared); }

protected:
    Shared(int c, void* d) : TaggedObject(c, d) {}
};

struct Holder : TaggedObject {
    Object* held;   // not owned
    VarArray list;  // not owned either
    static inline AttributeId heldAttId, listAttId;
    static Object* Create(void* m, int c, void* d) { return m ? new (m) Holder(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Holder); }

protected:
    Holder(int c, void* d) : TaggedObject(c, d) {}
};

// The tables and registrants are function-local statics, so they are built once and stay valid
// after the call returns; the registrants receive the tables by pointer.
bool Register() {
    static ClassAttributeStruct shared[] = {
        Att(&SharedClassId, &Shared::valueAttId, "value", 101, OM_FIELD_OFFSET(Shared, value), kTypeInt, 0, 0),
    };
    static ClassAttributeStruct holder[] = {
        Att(&HolderClassId, &Holder::heldAttId, "held", 201, OM_FIELD_OFFSET(Holder, held), kTypeSubObject, 0,
            0x2000000),
        Att(&HolderClassId, &Holder::listAttId, "list", 202, OM_FIELD_OFFSET(Holder, list), kTypeSubObject,
            kVariableLength, kAttVariableArray),
    };
    static const char* const names[] = {"Held", "Test::Held"};
    static ClassRegistrant sharedR("Test::Shared", 0, nullptr, &SharedClassId, 100, 0, 1, shared,
                                   "Orvo::OM::TaggedObject", "Test::Held", 2, names, 1, Shared::Create, Shared::Size,
                                   nullptr, nullptr);
    static ClassRegistrant holderR("Test::Holder", 0, nullptr, &HolderClassId, 200, 0, 2, holder,
                                   "Orvo::OM::TaggedObject", "Test::Held", 2, names, 1, Holder::Create, Holder::Size,
                                   nullptr, nullptr);
    return true;
}
// Initialised for the side effect: Register runs before a test body can ask for either class id.
const bool registered = Register();

// Members are initialised in declaration order, so group must stay first: Add puts the new objects
// into it. There is no destructor, so a test has to delete the group itself.
struct Group {
    OM_rog_t group = OM_create_root_object_group("held");
    Shared* shared = Add<Shared>(SharedClassId);
    Holder* holder = Add<Holder>(HolderClassId);
    template <class T>
    T* Add(int classId) {
        // The cast is unchecked, so classId must be the id registered for T.
        auto* o = static_cast<T*>(OM_create_object(classId));
        OM_add_to_root_object_group(group, o);
        return o;
    }
};

}  // namespace

TEST(OmHeldObjects, HoldingTakesNoOwnershipAndDeletingTheHolderKeepsTheObject) {
    Group g;
    OM_set_subobject(g.holder, Holder::heldAttId, g.shared);
    // The length comes first, since elements 0 and 1 must exist before they are written.
    OM_set_array_length(g.holder, Holder::listAttId, 2);
    OM_set_pointer_elem(g.holder, Holder::listAttId, 0, g.shared);
    OM_set_pointer_elem(g.holder, Holder::listAttId, 1, g.shared);  // held twice: no owner to refuse it
    EXPECT_EQ(OM_ask_subobject(g.holder, Holder::heldAttId), g.shared);
    EXPECT_EQ(OM_ask_subobject_owner(g.shared), nullptr);
    EXPECT_EQ(OM_ask_root_object_group_size(g.group), 2);  // still a member of its group

    // A copy holds the same object.
    Object* copy = OM_copy_object(g.holder);
    EXPECT_EQ(OM_ask_subobject(copy, Holder::heldAttId), g.shared);
    EXPECT_EQ(OM_ask_pointer_elem(copy, Holder::listAttId, 1), g.shared);
    OM_delete_object(copy);

    // Shortening the list and deleting the holder delete nothing else.
    const tag_t sharedTag = OM_ask_object_tag(g.shared);
    // Going from length 2 to 1 drops element 1 only. Element 0 and the held attribute still point
    // at the shared object when the holder is deleted next.
    OM_set_array_length(g.holder, Holder::listAttId, 1);
    OM_delete_object(g.holder);
    EXPECT_EQ(TAG_ask_pointer_of_tag(sharedTag), g.shared);

    // A deleted object (kept for undo) cannot be held.
    Holder* other = g.Add<Holder>(HolderClassId);
    // The mark keeps the deleted object in memory, so the pointer passed below is still valid to
    // hand over.
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(g.shared);
    // Any error code will do: the test fixes that the call is refused, not which error it raises.
    EXPECT_NE(testsupport::CodeOf([&] { OM_set_subobject(other, Holder::heldAttId, g.shared); }), 0);
    EXPECT_EQ(OM_ask_subobject(other, Holder::heldAttId), nullptr);
    OM_rollback_to_mark(mark);
    OM_delete_root_object_group(g.group);
}

TEST(OmHeldObjects, UndoRestoresTheHeldPointer) {
    Group g;
    Shared* second = g.Add<Shared>(SharedClassId);
    OM_set_subobject(g.holder, Holder::heldAttId, g.shared);
    OM_undo_mark_t mark = OM_set_undo_mark();
    // Replaces the pointer under the mark, so the rollback has to bring back the earlier object
    // and not null.
    OM_set_subobject(g.holder, Holder::heldAttId, second);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_subobject(g.holder, Holder::heldAttId), g.shared);
    EXPECT_EQ(OM_ask_subobject_owner(second), nullptr);
    OM_delete_root_object_group(g.group);
}

TEST(OmHeldObjects, SavedWhenTheGroupSavesTheObjectDroppedOtherwise) {
    Group g;
    auto* outside = static_cast<Shared*>(OM_create_object(SharedClassId));  // in no group
    OM_set_int(g.shared, Shared::valueAttId, 7);
    OM_set_subobject(g.holder, Holder::heldAttId, g.shared);
    OM_set_array_length(g.holder, Holder::listAttId, 2);
    // Element 0 names an object the save does not cover and element 1 one that it does, which
    // tells dropping an element apart from dropping the list.
    OM_set_pointer_elem(g.holder, Holder::listAttId, 0, outside);
    OM_set_pointer_elem(g.holder, Holder::listAttId, 1, g.shared);
    // The root object is the way back to the holder after loading, when its old pointer and tag no
    // longer help.
    OM_set_root_object(g.group, OM_ask_object_tag(g.holder));
    const std::string path = testsupport::TempPath("held.prt");
    OM_save_root_object_group(g.group, path.c_str());
    OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "held again");
    std::remove(path.c_str());

    auto* holder = TAG_ask_pointer_of_tag(OM_ask_root_object(loaded));
    ASSERT_NE(holder, nullptr);
    Object* held = OM_ask_subobject(holder, Holder::heldAttId);
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, g.shared);  // the loaded object, not the one in memory
    EXPECT_EQ(OM_ask_int(held, Shared::valueAttId), 7);
    EXPECT_EQ(OM_ask_subobject_owner(held), nullptr);
    EXPECT_EQ(OM_ask_root_object_group_size(loaded), 2);  // held and holder are both top objects
    // The dropped object leaves null in its place: the list keeps its positions, so the shared
    // object is still at index 1 and has not moved up to 0.
    EXPECT_EQ(OM_ask_pointer_elem(holder, Holder::listAttId, 0), nullptr);
    // Both attributes resolve to the same loaded object, not to a copy for each reference.
    EXPECT_EQ(OM_ask_pointer_elem(holder, Holder::listAttId, 1), held);
    OM_delete_root_object_group(loaded);
    OM_delete_root_object_group(g.group);
    // This object is in no group, so deleting the groups does not reach it.
    OM_delete_object(outside);
}
