// Chains of owned sub-objects as long as a large part: a million links are made,
// saved, loaded, copied, deleted with their group and brought back by undo, each
// in time linear in the chain's length and without recursion as deep as the chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "bedrock/om_copy.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"

using namespace omtest;

namespace {

constexpr int kLinks = 1000000;

// A top object owning a chain of links made from the top down, each link
// referring to an anchor, another top object of the group that comes first.
Thing* MakeChain(OM_rog_t g) {
    Thing* anchor = NewThing();
    Thing* top = NewThing();
    OM_add_to_root_object_group(g, anchor);
    OM_add_to_root_object_group(g, top);
    Object* owner = top;
    for (int i = 0; i < kLinks; ++i) {
        Link* link = NewLink();
        OM_set_tag(link, Link::targetAttId, OM_ask_object_tag(anchor));
        if (owner == top) {
            OM_set_subobject(top, Thing::parmsAttId, link);
        } else {
            OM_set_subobject(owner, Link::nextAttId, link);
        }
        owner = link;
    }
    return top;
}

// The chain's length, checking that each link is owned by the one before and
// refers to the group's first object.
int ChainLength(Object* top) {
    int n = 0;
    Object* before = top;
    const tag_t anchor = OM_cycle_root_object_group(OM_ask_root_object_group(top), NULL_TAG);
    for (Object* link = OM_ask_subobject(top, Thing::parmsAttId); link;
         link = OM_ask_subobject(link, Link::nextAttId)) {
        if (OM_ask_subobject_owner(link) != before || OM_ask_tag(link, Link::targetAttId) != anchor) return -1;
        before = link;
        ++n;
    }
    return n;
}

}  // namespace

TEST(OmChain, AMillionLinksSaveLoadCloseAndUndo) {
    const std::size_t before = OM_ask_object_count();
    OM_rog_t g = OM_create_root_object_group("chain");
    Thing* top = MakeChain(g);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("om_chain_" + std::to_string(::getpid()) + ".prt")).string();
    OM_save_root_object_group(g, path.c_str());
    OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "chain-loaded");
    std::filesystem::remove(path);
    Object* loadedTop = TAG_ask_pointer_of_tag(
        OM_cycle_root_object_group(loaded, OM_cycle_root_object_group(loaded, NULL_TAG)));
    ASSERT_NE(loadedTop, nullptr);
    EXPECT_EQ(ChainLength(loadedTop), kLinks);
    OM_delete_root_object_group(loaded);  // closing the loaded part
    EXPECT_EQ(OM_ask_object_count(), before + kLinks + 2);

    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(top);
    EXPECT_EQ(OM_ask_object_count(), before + 1);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(ChainLength(top), kLinks);
    OM_delete_root_object_group(g);
    EXPECT_EQ(OM_ask_object_count(), before);
}

TEST(OmChain, AMillionLinksCopy) {
    const std::size_t before = OM_ask_object_count();
    OM_rog_t g = OM_create_root_object_group("chain-copied");
    Thing* top = MakeChain(g);
    Object* copy = OM_copy_object(top);
    OM_add_to_root_object_group(g, copy);
    EXPECT_EQ(ChainLength(copy), kLinks);
    EXPECT_NE(OM_ask_subobject(copy, Thing::parmsAttId), OM_ask_subobject(top, Thing::parmsAttId));
    EXPECT_EQ(OM_ask_object_count(), before + 2 * (kLinks + 1) + 1);
    OM_delete_root_object_group(g);
    EXPECT_EQ(OM_ask_object_count(), before);
}
