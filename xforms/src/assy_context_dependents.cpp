// Assembly contexts (xforms/assy_context.h): what depends on a context beyond the
// frames that refer to it. The features that link through a context are told when
// an instance of its path is deleted, and their rule-language links are named to
// the update when the context changes.
#include <vector>

#include "bedrock/memory.h"
#include "docu/part.h"
#include "docu/so.h"
#include "instances/component_pattern.h"
#include "rulelink/klink.h"
#include "timeline/frec.h"
#include "timeline/refs.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "assy_context_internal.h"
#include "xform_internal.h"

using namespace Orvo;
using namespace Orvo::Xforms;

namespace {

// The reason with which the rule-language link of a feature linking through a
// changed context is named to the update.
constexpr int kFeatureLinkDependent = 0x200000;

// Tells the parameters of the feature record that its link lost what it went
// through (the smart object `object` points to, or the link itself for null).
// Answers false so that a walk over records goes on.
bool NotifyFeatureParmsCallback(tag_t record, const tag_t* object) {
    if (auto* parms = OM::TagIfOfClass<FEATURE_PARMS>(FREC_ask_parms(record))) parms->notify_link_invalidated(object);
    return false;
}

// Every live feature record that refers to the object is told.
void NotifyReferencingRecords(tag_t object, const tag_t* affected) {
    tag_t* records = nullptr;
    const int count = FREC_ask_referencing_frecs_of_object(object, &records);
    for (int i = 0; i < count; ++i)
        if (NotifyFeatureParmsCallback(records[i], affected)) break;
    SM_free(records);
}

}  // namespace

void XFORM_assy_context::InvalidateContextDependents() {
    const tag_t part = HolderPart(ask_tag());
    if (PART_ask_cm_part_of_part(part) == NULL_TAG) return;
    for (tag_t xform : ReferencingTops(this, XFORMClassId)) {
        int count = 0;
        tag_t* sos = nullptr;
        XFORM_ask_sos_using_xform(xform, part, &count, &sos);
        const std::vector<tag_t> users(sos, sos + count);
        SM_free(sos);
        for (const tag_t so : users) {
            if (const tag_t feature = MODL_ask_feature_of_rm_entity(so); feature != NULL_TAG) {
                NotifyFeatureParmsCallback(feature, nullptr);
                continue;
            }
            NotifyReferencingRecords(so, &so);
            // A pattern laid out by the object cannot follow it any more.
            if (Assy::PatternManager::GetInstance()->IsSOReferencedByComponentPattern(so)) SO_delete_parms(so);
        }
        if (!users.empty()) continue;
        NotifyReferencingRecords(xform, nullptr);
        for (tag_t section : OwningSectionsOfCollectors(xform)) NotifyReferencingRecords(section, nullptr);
    }
}

void XFORM_assy_context::implement_ask_more_dependents(OM::ChangedFlags flags, OM::MethodicObject::MoreDependentsFn add,
                                                       void* data) {
    if (!flags.HasAnyMajorFlags() || !add) return;
    int count = 0;
    tag_t* features = nullptr;
    XFORM_ask_features_of_assy_context(ask_tag(), &count, &features);
    const std::vector<tag_t> records(features, features + count);
    SM_free(features);
    for (const tag_t feature : records) {
        // A flexed feature is positioned per occurrence, not through the context.
        if (FLEX_is_flexed_frec(feature)) continue;
        for (tag_t link : ReferencingTops(TAG_ask_pointer_of_tag(feature), KLINK_featClassId))
            if (add(static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(link)), kFeatureLinkDependent, data))
                return;
    }
}
