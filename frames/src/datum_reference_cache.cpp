// Reference caches of datum axes and datum planes of transient parts: their
// reference ids (a datum axis also stores its axis index), reference states and
// the resolvers registered as "Foreign QK Daxis" and "Foreign QK Dplane". The
// steps are those of every cached class (core/qk_reference_cache.h).
#include "bedrock/om_cast.h"
#include "core/entity_types.h"
#include "core/qk_reference_cache.h"
#include "curves/qk_reference_checksum.h"
#include "frames/DAXIS.h"
#include "frames/DPLANE.h"
#include "frames/daxis.h"
#include "frames/dplane.h"

namespace Orvo {

namespace {

constexpr const char* kDaxisResolverName = "Foreign QK Daxis";
constexpr const char* kDplaneResolverName = "Foreign QK Dplane";

// The datum axis's id element integers: [schema, axis index, stream version, name flag].
constexpr std::size_t kAxisIndexAt = 1;

// A datum axis found by name answers the reference only with the stored axis
// index; one found by its checksum (its geometry) answers as it is.
bool AcceptsDatumAxis(const OM::Object* candidate, const std::vector<int>& integers) {
    const DAXIS* axis = OM::ObjectIfOfClass<DAXIS>(candidate);
    return axis && integers.size() > kAxisIndexAt && axis->GetAxisIndex() == integers[kAxisIndexAt];
}
bool IsDatumAxis(const OM::Object* candidate) { return OM::ObjectIfOfClass<DAXIS>(candidate) != nullptr; }
// Any datum plane answers: the name fallback takes the first with the name.
bool AcceptsDatumPlane(const OM::Object* candidate, const std::vector<int>&) {
    return OM::ObjectIfOfClass<DPLANE>(candidate) != nullptr;
}
int DatumAxisType(const std::vector<int>&) { return DAXIS_TYPE; }
int DatumPlaneType(const std::vector<int>&) { return DPLANE_TYPE; }

const Core::QkCacheClass& DatumAxisCache() {
    static const Core::QkCacheClass cls{kDaxisResolverName, {0, 1},         &WireFrame::QkReferenceChecksum::Of,
                                        &AcceptsDatumAxis,  &DatumAxisType, 1,
                                        &IsDatumAxis};
    return cls;
}
// Resolving a datum plane's element asserts its sizes above checking level 0.
const Core::QkCacheClass& DatumPlaneCache() {
    static const Core::QkCacheClass cls{kDplaneResolverName,
                                        {0, 1},
                                        &WireFrame::QkReferenceChecksum::Of,
                                        &AcceptsDatumPlane,
                                        &DatumPlaneType,
                                        0,
                                        nullptr,
                                        true};
    return cls;
}

}  // namespace

// A failure while the current state is computed is noted and leaves the answer
// "unchanged" (3), as for points.

OM::ReferenceStateSignature* DAXIS::AskDefaultRefStateSignature() { return Core::AskDefaultQkRefStateSignature(this); }
OM::ReferenceId* DAXIS::CreateRefId() { return Core::CreateQkRefId(DatumAxisCache(), this, {GetAxisIndex()}); }
OM::ReferenceState* DAXIS::CreateRefState(const OM::ReferenceStateSignature* signature) {
    return Core::CreateQkRefState(DatumAxisCache(), this, signature);
}
OM::ReferenceChangeData::Type DAXIS::CompareRefState(const OM::ReferenceState* stored,
                                                     const OM::ReferenceStateSignature* signature) {
    return Core::CompareQkRefState(DatumAxisCache(), this, stored, signature, Core::QkCompareFailure::kNoteAndContinue);
}
OM::Object* DAXIS::ResolveRefId(TAG_file_s* file, OM::ReferenceId* id, const char* key) {
    return Core::ResolveQkRefId(DatumAxisCache(), file, id, key);
}

OM::ReferenceStateSignature* DPLANE::AskDefaultRefStateSignature() { return Core::AskDefaultQkRefStateSignature(this); }
OM::ReferenceId* DPLANE::CreateRefId() { return Core::CreateQkRefId(DatumPlaneCache(), this, {}); }
OM::ReferenceState* DPLANE::CreateRefState(const OM::ReferenceStateSignature* signature) {
    return Core::CreateQkRefState(DatumPlaneCache(), this, signature);
}
OM::ReferenceChangeData::Type DPLANE::CompareRefState(const OM::ReferenceState* stored,
                                                      const OM::ReferenceStateSignature* signature) {
    return Core::CompareQkRefState(DatumPlaneCache(), this, stored, signature,
                                   Core::QkCompareFailure::kNoteAndContinue);
}
OM::Object* DPLANE::ResolveRefId(TAG_file_s* file, OM::ReferenceId* id, const char* key) {
    return Core::ResolveQkRefId(DatumPlaneCache(), file, id, key);
}

}  // namespace Orvo

void DATUM_register_reference_caches() {
    Orvo::OM::ReferenceId::RegisterResolveRefIdFn(Orvo::kDaxisResolverName, &Orvo::DAXIS::ResolveRefId);
    Orvo::OM::ReferenceId::RegisterResolveRefIdFn(Orvo::kDplaneResolverName, &Orvo::DPLANE::ResolveRefId);
}
