// A paste whose base definition copy fails: for as long as the guard lives, the
// part library's base copy (`SO_parms::copy`) is handed no copy map and answers
// its own failure, 670001, while the measurement's copy still reads the paste's
// map as usual. The hook is set back to the paste's map on every way out.
#pragma once

#include "docu/so.h"
#include "timeline/cmcp.h"

namespace scalars_test {

// The base copy's answer when it finds no copy map.
inline constexpr int kBaseCopyWithoutMap = 670001;

class BaseCopyWithoutMap {
public:
    BaseCopyWithoutMap() {
        SO_set_closure_copy_map_fn([](Orvo::CMCP_closure*) -> const OM_tag_map* { return nullptr; });
    }
    ~BaseCopyWithoutMap() {
        SO_set_closure_copy_map_fn(
            [](Orvo::CMCP_closure* closure) -> const OM_tag_map* { return CMCP_ask_copy_map(closure); });
    }
    BaseCopyWithoutMap(const BaseCopyWithoutMap&) = delete;
    BaseCopyWithoutMap& operator=(const BaseCopyWithoutMap&) = delete;
};

}  // namespace scalars_test
