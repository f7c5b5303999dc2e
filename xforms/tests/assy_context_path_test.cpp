// Writing a context's path: each entry takes its instance's position version, an
// override keeps its side parallel to its path, and whether the path is loaded
// follows the parts its entries live in and place.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om_check.h"
#include "bedrock/om_resolve_rule.h"
#include "bedrock/om_undo.h"
#include "core/interpart.h"
#include "core/interpart_transforms.h"
#include "docu/interpart_load.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/qk_reference.h"
#include "docu/so.h"
#include "docu/stub_links.h"
#include "docu/update.h"
#include "instances/assembly_paths.h"
#include "instances/link_context.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "numera/mtx.h"
#include "testsupport/assembly.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/om_classes.h"
#include "testsupport/paths.h"
#include "xforms/XFORM.h"
#include "xforms/XFORM_RESOLVE_RULE.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"
#include "docu/xfer.h"
#include "assy_context_fixture.h"

using namespace Orvo;
using Orvo::Assy::Core::InterPartLinkContextKey;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::Move;
using testsupport::TempPath;
using testsupport::TurnX;
using testsupport::TurnZ;

namespace {

using assy_context_fixture::AssyContexts;
using assy_context_fixture::Path;

// A written entry takes the instance's current position version at its own index
// (0 for a null one); a written override keeps its side's array parallel to its path.
TEST_F(AssyContexts, WrittenEntriesTakeTheirPositionVersions) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    // Versions well apart from the indices, so that neither passes for the other.
    for (int i = 0; i < 7; ++i) OCC_bump_instance_position_version(s1InA);
    for (int i = 0; i < 9; ++i) OCC_bump_instance_position_version(l2InS2);
    for (const auto& [index, instance] : std::vector<std::pair<int, tag_t>>{{1, s1InA}, {2, l2InS2}, {0, NULL_TAG}}) {
        context->SetNthInstanceInPath(index, instance);
        EXPECT_EQ(context->GetNthInstanceInPath(index), instance) << index;
        EXPECT_EQ(context->GetNthVersionInPath(index),
                  instance == NULL_TAG ? 0 : OCC_ask_instance_position_version(instance))
            << index;
    }
    // The root object groups of a path: each part's once (S1, A, S2; A holds two entries).
    context->SetNthInstanceInPath(0, l1InS1);
    std::vector<OM_rog_t> groups;
    context->GetRootObjectGroupsOfPath(groups);
    EXPECT_EQ(groups.size(), 3u);
    for (int side : {0, 2}) {
        context->SetNthOverrideInstanceInPath(side, s2InA);
        EXPECT_EQ(context->GetNthOverrideInstanceInPath(side), s2InA) << side;
        EXPECT_EQ(context->GetNthOverrideInstanceInPath(side + 1), NULL_TAG) << side;
    }
}

// Load state of a path: an entry whose part is closed is unloaded, and the bottom
// entry of either side needs the part it places; a null entry is a broken link,
// not an unloaded one.
TEST_F(AssyContexts, LoadStateOfThePathFollowsItsParts) {
    XFORM_assy_context* upBottom = Context({s1InA}, {s2InA});
    XFORM_assy_context* downBottom = Context({}, {s1InA});
    XFORM_assy_context* inS1 = Context({}, {l1InS1, s1InA});
    for (XFORM_assy_context* c : {upBottom, downBottom, inS1}) {
        EXPECT_TRUE(c->IsFullyLoaded());
        EXPECT_FALSE(c->IsPathUnloaded());
    }
    XFORM_assy_context* broken = Context({}, {l2InS2, s2InA});
    broken->SetNthInstanceInPath(0, NULL_TAG);
    EXPECT_FALSE(broken->IsPathUnloaded());
    EXPECT_FALSE(broken->IsFullyLoaded());
    EXPECT_EQ(broken->GetSourceInstance(), NULL_TAG);

    PART_save(s1, files[1].c_str());
    PART_close(s1);
    EXPECT_FALSE(upBottom->IsPathUnloaded());  // S1 is gone, s1InA lives in A
    EXPECT_FALSE(upBottom->IsFullyLoaded());
    EXPECT_FALSE(downBottom->IsFullyLoaded());
    EXPECT_EQ(downBottom->GetSourceInstance(), s1InA);
    EXPECT_TRUE(inS1->IsPathUnloaded());
    EXPECT_FALSE(inS1->IsFullyLoaded());
    EXPECT_EQ(inS1->GetSourceInstance(), NULL_TAG);  // a stub is no source
}

}  // namespace
