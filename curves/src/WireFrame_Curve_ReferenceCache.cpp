// Reference caches of curves of transient parts: the curve's reference id (its entity
// type, its exact and carrier checksums and, with name caches, its user name), its
// reference state (the exact checksum) and the resolver registered as
// "Foreign QK Curve". The steps are those of every cached class (core/qk_reference_cache.h).
#include "core/qk_reference_cache.h"
#include "curves/WireFrame_Curve.h"
#include "curves/qk_reference_checksum.h"
#include "curve_internal.h"
#include "docu/rm.h"

namespace Orvo::WireFrame {

constexpr const char* kCurveResolverName = "Foreign QK Curve";

namespace {

// The id element's integers: [schema, entity type, stream version, name flag].
constexpr std::size_t kEntityTypeAt = 1;

int StoredEntityType(const std::vector<int>& integers) {
    return integers.size() > kEntityTypeAt ? integers[kEntityTypeAt] : 0;
}

// A curve of the stored entity type answers the reference. The name search walks
// the stored entity type too, so it can find only curves of that type.
bool AcceptsCurve(const OM::Object* candidate, const std::vector<int>& integers) {
    const tag_t tag = OM_ask_object_tag(candidate);
    return RM_is_entity(tag) && RM_ask_entity_type(tag) == StoredEntityType(integers);
}

const Core::QkCacheClass& CurveCacheClass() {
    static const Core::QkCacheClass cls{kCurveResolverName, {0, 1}, &QkReferenceChecksum::Of, &AcceptsCurve,
                                        &StoredEntityType,  1};
    return cls;
}

}  // namespace

OM::ReferenceStateSignature* Curve::AskDefaultRefStateSignature() { return Core::AskDefaultQkRefStateSignature(this); }

OM::ReferenceId* Curve::CreateRefId() {
    return Core::CreateQkRefId(CurveCacheClass(), this, {RM_ask_entity_type(OM_ask_object_tag(this))});
}

OM::ReferenceState* Curve::CreateRefState(const OM::ReferenceStateSignature* signature) {
    return Core::CreateQkRefState(CurveCacheClass(), this, signature);
}

OM::ReferenceChangeData::Type Curve::CompareRefState(const OM::ReferenceState* stored,
                                                     const OM::ReferenceStateSignature* signature) {
    // A failure while the curve's current state is computed is raised to the caller
    // (the caches of points and datums note it and go on).
    return Core::CompareQkRefState(CurveCacheClass(), this, stored, signature, Core::QkCompareFailure::kRaise);
}

OM::Object* Curve::ResolveRefId(TAG_file_s* file, OM::ReferenceId* id, const char* key) {
    return Core::ResolveQkRefId(CurveCacheClass(), file, id, key);
}

}  // namespace Orvo::WireFrame

// Start-up: the resolver of curve ids and the checksums the reference manager indexes.
void curves::RegisterReferenceCache() {
    Orvo::OM::ReferenceId::RegisterResolveRefIdFn(Orvo::WireFrame::kCurveResolverName,
                                                  &Orvo::WireFrame::Curve::ResolveRefId);
    Orvo::WireFrame::QkReferenceChecksum::RegisterWithReferenceManager();
}
