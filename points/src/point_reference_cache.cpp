// Reference caches of points of transient parts: their reference ids, reference
// states and the resolver registered as "Foreign QK Point". The steps are those
// of every cached class (core/qk_reference_cache.h); a point stores and searches
// the mode-0 checksum alone, and its name fallback takes the first point with
// the cached name.
#include "core/entity_types.h"
#include "core/qk_reference_cache.h"
#include "curves/qk_reference_checksum.h"
#include "points/POINT.h"
#include "points/point_reference_cache.h"

namespace Orvo {

namespace {

constexpr const char* kPointResolverName = "Foreign QK Point";

// Any point answers: the name fallback takes the first with the name.
bool AcceptsPoint(const OM::Object* candidate, const std::vector<int>&) {
    return candidate && OM::IsSubClass(candidate->GetClassId(), POINTClassId);
}
int PointType(const std::vector<int>&) { return ES_POINT_TYPE; }

const Core::QkCacheClass& PointCache() {
    static const Core::QkCacheClass cls{kPointResolverName, {0},        &WireFrame::QkReferenceChecksum::Of,
                                        &AcceptsPoint,      &PointType, 0};
    return cls;
}

}  // namespace

// A failure while the current state is computed is noted and leaves the answer
// "unchanged" (3).

OM::ReferenceStateSignature* POINT::AskDefaultRefStateSignature() { return Core::AskDefaultQkRefStateSignature(this); }
OM::ReferenceId* POINT::CreateRefId() { return Core::CreateQkRefId(PointCache(), this, {}); }
OM::ReferenceState* POINT::CreateRefState(const OM::ReferenceStateSignature* signature) {
    return Core::CreateQkRefState(PointCache(), this, signature);
}
OM::ReferenceChangeData::Type POINT::CompareRefState(const OM::ReferenceState* stored,
                                                     const OM::ReferenceStateSignature* signature) {
    return Core::CompareQkRefState(PointCache(), this, stored, signature, Core::QkCompareFailure::kNoteAndContinue);
}
OM::Object* POINT::ResolveRefId(TAG_file_s* file, OM::ReferenceId* id, const char* key) {
    return Core::ResolveQkRefId(PointCache(), file, id, key);
}

}  // namespace Orvo

void POINT_register_reference_cache() {
    Orvo::OM::ReferenceId::RegisterResolveRefIdFn(Orvo::kPointResolverName, &Orvo::POINT::ResolveRefId);
}
