// The rule language's test object: a tagged object of a part, with no attributes
// of its own, that automation tests create to reach the test store of the
// library's rule-language test classes.
#pragma once

#include "bedrock/om.h"

namespace Orvo {

namespace Docu {
struct ClassAccess;
}

class KQ_TEST : public OM::TaggedObject {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    KQ_TEST(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~KQ_TEST() override = default;
};

struct KQ_TESTFactory {
    // A new test object, a top object of the part (saved with it). Raises
    // DOCU_ERR_NO_PART for a tag that names no part.
    static KQ_TEST* create(tag_t part);
};

}  // namespace Orvo
