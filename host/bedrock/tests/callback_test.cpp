// Callback lists: order, repeats, removal, and a list changed while it runs.
#include <gtest/gtest.h>

#include <string>

#include "bedrock/callback.h"
#include "bedrock/library_callbacks.h"

namespace {

CALLBACK_reason_s g_reason{"test reason"};
CALLBACK_reason_s g_other{"other reason"};
// Both callbacks append here, so a test must clear it before checking a second run.
std::string g_calls;

// Writes the client character before the call's: client 'a' with data '1' adds "a1". Both pointers
// must lead to a char.
void Append(void* callData, void* clientData) {
    g_calls += *static_cast<const char*>(clientData);
    g_calls += *static_cast<const char*>(callData);
}
// Takes its own entry off while the list is running. The removal names the same function and
// client data as the entry was added with.
void RemoveSelf(void*, void* clientData) {
    g_calls += 'r';
    CALLBACK_remove_from_list(&g_reason, RemoveSelf, clientData);
}

TEST(Callbacks, CalledInOrderOncePerEntryAndByReason) {
    char a = 'a', b = 'b', data = '1';
    CALLBACK_add_to_list(&g_reason, Append, &a);
    CALLBACK_add_to_list(&g_reason, Append, &b);
    CALLBACK_add_to_list(&g_reason, Append, &a);  // already there
    CALLBACK_add_to_list(&g_reason, RemoveSelf, nullptr);
    // Four adds leave three entries, since the repeated pair of Append and &a is not added again.
    EXPECT_EQ(CALLBACK_call_list(&g_reason, &data), 3);
    EXPECT_EQ(g_calls, "a1b1r");
    // A reason without entries calls nothing and returns 0; the entries under g_reason stay apart
    // from it.
    EXPECT_EQ(CALLBACK_call_list(&g_other, &data), 0);
    g_calls.clear();
    CALLBACK_remove_from_list(&g_reason, Append, &a);
    // Only the entry for b is left: RemoveSelf went during the first run and a was removed just
    // above.
    EXPECT_EQ(CALLBACK_call_list(&g_reason, &data), 1);
    EXPECT_EQ(g_calls, "b1");
    // The entry holds the address of the local b, so it must go before the test returns.
    CALLBACK_remove_from_list(&g_reason, Append, &b);
}

}  // namespace

// Interfaces offered by module name: found while registered, replaced by a
// second registration, gone once removed, and kept apart by both names.
TEST(LibraryCallbackRegistrant, FindsWhatAModuleRegisteredUnderBothNames) {
    using Orvo::LibraryCallbackRegistrant;
    // Only the addresses matter; the numbers are never read.
    int first = 1, second = 2;
    EXPECT_EQ(LibraryCallbackRegistrant::GetInterfaceInternal("libtestmodule", "ITest"), nullptr);
    LibraryCallbackRegistrant::RegisterInterface("libtestmodule", "ITest", &first);
    EXPECT_EQ(LibraryCallbackRegistrant::GetInterfaceInternal("libtestmodule", "ITest"), &first);
    // One matching name is not enough: another module or another interface name finds nothing.
    EXPECT_EQ(LibraryCallbackRegistrant::GetInterfaceInternal("libothermodule", "ITest"), nullptr);
    EXPECT_EQ(LibraryCallbackRegistrant::GetInterfaceInternal("libtestmodule", "IOther"), nullptr);
    LibraryCallbackRegistrant::RegisterInterface("libtestmodule", "ITest", &second);
    EXPECT_EQ(LibraryCallbackRegistrant::GetInterfaceInternal("libtestmodule", "ITest"), &second);
    // Registering null is how an interface is removed.
    LibraryCallbackRegistrant::RegisterInterface("libtestmodule", "ITest", nullptr);
    EXPECT_EQ(LibraryCallbackRegistrant::GetInterfaceInternal("libtestmodule", "ITest"), nullptr);
    // An empty module name or a null interface name raises, unlike an unknown name, which gives
    // null.
    EXPECT_ANY_THROW(LibraryCallbackRegistrant::GetInterfaceInternal("", "ITest"));
    EXPECT_ANY_THROW(LibraryCallbackRegistrant::RegisterInterface("libtestmodule", nullptr, &first));
}
