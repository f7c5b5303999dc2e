// Callback lists by reason.
#include "bedrock/callback.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "bedrock/error.h"

namespace {

using Entry = std::pair<CALLBACK_fn_t, void*>;

// The key is the reason's address, so two reasons with equal contents have separate lists. The map
// is made on first use, which lets static initializers elsewhere register callbacks.
std::map<const CALLBACK_reason_s*, std::vector<Entry>>& Lists() {
    static std::map<const CALLBACK_reason_s*, std::vector<Entry>> lists;
    return lists;
}

void Check(const CALLBACK_reason_s* reason, CALLBACK_fn_t fn) {
    if (!reason || !fn)
        ERROR_raise(__FILE__, __LINE__, Orvo::Error::kInternalErrorCode, "Callback without reason or function");
}

}  // namespace

void CALLBACK_add_to_list(const CALLBACK_reason_s* reason, CALLBACK_fn_t fn, void* clientData) {
    Check(reason, fn);
    std::vector<Entry>& list = Lists()[reason];
    // Function and client data together identify an entry: one function with two data pointers is
    // called twice, while a repeated pair keeps its first place.
    if (std::find(list.begin(), list.end(), Entry{fn, clientData}) == list.end()) list.emplace_back(fn, clientData);
}

void CALLBACK_remove_from_list(const CALLBACK_reason_s* reason, CALLBACK_fn_t fn, void* clientData) {
    Check(reason, fn);
    std::vector<Entry>& list = Lists()[reason];
    list.erase(std::remove(list.begin(), list.end(), Entry{fn, clientData}), list.end());
}

int CALLBACK_call_list(const CALLBACK_reason_s* reason, void* callData) {
    if (!reason) ERROR_raise(__FILE__, __LINE__, Orvo::Error::kInternalErrorCode, "Callback list without reason");
    auto it = Lists().find(reason);
    if (it == Lists().end()) return 0;
    // A callback removed during the run is still called in it, so its client data must outlive the
    // run; one added waits for the next call.
    const std::vector<Entry> calls = it->second;  // the list may change while it runs
    for (const Entry& e : calls) e.first(callData, e.second);
    return static_cast<int>(calls.size());
}
