// Requests for interpart link contexts: the check of the instance paths, and the
// establishing of a context of a part (found by its key, or made).
#include "xforms/link_context_factory.h"

#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docu/part.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"
#include "xform_internal.h"

using namespace Orvo;
using Orvo::Assy::Core::InterPartLinkContext;
using Orvo::Assy::Core::InterPartLinkContextFactory;

namespace {

using Xforms::Loaded;

// A null path reads as an empty one, so the checks need no null tests. The static vector keeps the
// returned reference valid.
const std::vector<tag_t>& EntriesOf(const OCC_instance_path* path) {
    static const std::vector<tag_t> kNone;
    return path ? path->instances : kNone;
}

void CheckInstance(tag_t entry) {
    if (MACH__checking_level > 0)
        OM_check_ptr_class(__FILE__, __LINE__, TAG_ask_pointer_of_tag(entry), OCC_instanceClassId);
}

}  // namespace

// Both paths are stored bottom first. The parent of up[i] must be the child of up[i + 1], and the
// child of down[j] must be the parent of down[j - 1]. A link next to an unloaded entry is skipped,
// because its ends cannot be asked.
void InterPartLinkContextFactory::ValidateContextPaths(const OCC_instance_path* up_path,
                                                       const OCC_instance_path* down_path) {
    const std::vector<tag_t>& up = EntriesOf(up_path);
    const std::vector<tag_t>& down = EntriesOf(down_path);
    const std::size_t m = up.size(), n = down.size();
    bool stubMet = false;
    tag_t upTopParent = NULL_TAG;
    for (std::size_t i = 0; i < m; ++i) {
        if (!Loaded(up[i])) {
            stubMet = true;
            continue;
        }
        CheckInstance(up[i]);
        const tag_t parent = OCC_ask_parent_of_instance(up[i]);
        // Only the top entry sets this, as the place where the two paths have to meet.
        if (i + 1 == m) upTopParent = parent;
        if (i + 1 < m && Loaded(up[i + 1]) && OCC_ask_child_of_instance(up[i + 1]) != parent)
            ERROR_severe(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                         "Invalid upward path %u is not the child of instance %u", parent, up[i + 1]);
    }
    // Above checking level 0 each loaded entry of the down path is checked as an
    // instance before the path is compared: its bottom entry, and the only entry
    // of a down path of one, too.
    for (std::size_t j = n; j-- > 0;)
        if (Loaded(down[j])) CheckInstance(down[j]);
    // The meeting point is compared only if the whole up path is loaded; with an unloaded top
    // entry the parent would still be null and a valid path would be refused.
    if (!stubMet && m > 0 && n > 0 && Loaded(down[n - 1])) {
        if (OCC_ask_parent_of_instance(down[n - 1]) != upTopParent)
            ERROR_severe(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                         "Invalid downward path instance %u is not the child of %u", down[n - 1], upTopParent);
    }
    // The index stops at 1 so that down[j - 1] exists: three entries compare 2 with 1 and 1 with
    // 0, while none or one compare nothing.
    for (std::size_t j = n; j-- > 1;) {
        if (!Loaded(down[j]) || !Loaded(down[j - 1])) continue;
        const tag_t child = OCC_ask_child_of_instance(down[j]);
        if (child != OCC_ask_parent_of_instance(down[j - 1]))
            ERROR_severe(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                         "Invalid downward path %u is not the parent of instance %u", child, down[j - 1]);
    }
    // Equal paths would lead back to the starting occurrence. Two empty paths pass this test.
    if (m == n && m > 0 && up == down)
        ERROR_severe(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                     "Identical up and down paths in XFORM_assy_context\n");
}

InterPartLinkContext* InterPartLinkContextFactory::Establish(tag_t part, const OCC_instance_path* up_path,
                                                             const OCC_instance_path* down_path, tag_t explosion,
                                                             int linkUsageType) {
    // Checked before the context is looked up or made, so an invalid path leaves none behind.
    ValidateContextPaths(up_path, down_path);
    XFORM_assy_context* context = XFORM_assy_context::Establish(part, up_path, down_path, explosion, nullptr);
    // Set on whatever context comes back, including one that existed before this request.
    context->SetLinkUsageType(linkUsageType);
    return context;
}

InterPartLinkContext* InterPartLinkContextFactory::EstablishWithStubs(tag_t part, const OCC_instance_path* down_path,
                                                                      const MTX4_s* transform) {
    // Stubs are served without an up path and without an explosion; the matrix supplies the
    // placement instead.
    ValidateContextPaths(nullptr, down_path);
    XFORM_assy_context* context = XFORM_assy_context::Establish(part, nullptr, down_path, NULL_TAG, transform);
    context->SetLinkUsageType(0);
    return context;
}

tag_t XFORM_assy_context_create(tag_t part, const OCC_instance_path* up_path, const OCC_instance_path* down_path,
                                tag_t explosion) {
    return InterPartLinkContextFactory::Establish(part, up_path, down_path, explosion, 0)->ask_tag();
}

tag_t XFORM_assy_context_create_allowing_stubs(tag_t part, const OCC_instance_path* down_path,
                                               const MTX4_s* transform) {
    return InterPartLinkContextFactory::EstablishWithStubs(part, down_path, transform)->ask_tag();
}
