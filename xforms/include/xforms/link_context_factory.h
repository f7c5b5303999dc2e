// The entry through which an interpart link context is requested for a pair of
// instance paths (both bottom first, the caller keeps and deletes them): the
// paths are checked against the assembly structure before any context is looked
// up or made, so a refused request changes nothing; then the context of the
// paths is found (repaired where the part's broken contexts allow) or made, and
// its link usage type is set.
#pragma once

#include "bedrock/om.h"
#include "instances/link_context.h"
#include "instances/occ.h"
#include "numera/types.h"

namespace Orvo::Assy::Core {

class InterPartLinkContextFactory {
public:
    InterPartLinkContextFactory() = default;
    InterPartLinkContextFactory(const InterPartLinkContextFactory&) = default;
    virtual ~InterPartLinkContextFactory() = default;

    // The context of the paths and explosion in the part of `part` (a part or an
    // object of it), one more user of it, with the link usage type set.
    static InterPartLinkContext* Establish(tag_t part, const OCC_instance_path* up_path,
                                           const OCC_instance_path* down_path, tag_t explosion, int linkUsageType);
    // The same for a down path alone that may hold unloaded instances: `transform`
    // is the context's first transform when it does.
    static InterPartLinkContext* EstablishWithStubs(tag_t part, const OCC_instance_path* down_path,
                                                    const MTX4_s* transform);
    // Refuses, with 3885002 (XFORM_ERR_INVALID_INPUT), paths whose loaded entries
    // do not chain child to parent, a down path whose top does not start where the
    // up path ends (checked only without unloaded up entries), and identical up and
    // down paths. A null path has length 0; unloaded entries are not compared.
    // Above checking level 0 every loaded entry of either path must be an
    // instance (an up entry as it is walked, every down entry before the down
    // path is compared), else the object manager's class check raises.
    static void ValidateContextPaths(const OCC_instance_path* up_path, const OCC_instance_path* down_path);
};

}  // namespace Orvo::Assy::Core

// The tag of the context that InterPartLinkContextFactory::Establish gives with
// link usage type 0.
tag_t XFORM_assy_context_create(tag_t part, const OCC_instance_path* up_path, const OCC_instance_path* down_path,
                                tag_t explosion);
// The tag of the context that InterPartLinkContextFactory::EstablishWithStubs gives.
tag_t XFORM_assy_context_create_allowing_stubs(tag_t part, const OCC_instance_path* down_path, const MTX4_s* transform);
