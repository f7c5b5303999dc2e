// The data objects of a B-curve and a B-surface under pole editing: their
// registration and the copies of their records.
#include "solidops/edit_data.h"

#include <new>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/surface_copy.h"

namespace {

// Implements two parallel holders, one for a curve record and one for a surface record, each
// owning a private deep copy. Static registrants hand the object manager the class id variable and
// the size and create callbacks; Create then asks the factory for an object by that id. Records
// are copied on the way in and on the way out, so no pointer is shared with a caller. Create
// therefore depends on the registrants having been constructed.
constexpr unsigned kTransientSubObject = 0x1200;  // sub-object (0x200), transient (0x1000)
// Transient class numbers of the two classes (no attributes of their own).
constexpr unsigned kCurveDataClassNumber = 0x80000000u;
constexpr unsigned kSurfaceDataClassNumber = 0x80000000u;

}  // namespace

namespace Orvo::ModlCurve {

int BCurveDataClassId = 0;
// A reference to the plain variable the registrant is given, so both names read the same id.
int& BCurveData::ThisClassId = BCurveDataClassId;

// The object owns its record, so copies handed out earlier stay valid after it is gone.
BCurveData::~BCurveData() { ev0952(m_record); }

BCurveData* BCurveData::Create() {
    return static_cast<BCurveData*>(Orvo::OM::ObjectFactory::CreateObject(BCurveDataClassId, 1, nullptr));
}

BCURVE_DATA* BCurveData::AskBCurveRecord() const { return m_record ? BCEV_copy_bcurve_data(m_record) : nullptr; }

void BCurveData::SetBCurveRecord(const BCURVE_DATA* record) {
    // Copying comes before freeing, so the old record stays in place until its replacement exists.
    // A null record leaves the object empty.
    BCURVE_DATA* copy = record ? BCEV_copy_bcurve_data(record) : nullptr;
    ev0952(m_record);
    m_record = copy;
}

Orvo::OM::Object* BCurveData::CreateCallback(void* memory, int classId, void* omData) {
    // Constructs in memory supplied by the caller and allocates nothing itself; null memory gives
    // a null object.
    return memory ? new (memory) BCurveData(classId, omData) : nullptr;
}
// Must be the size of the full class, since the create callback builds a whole BCurveData, record
// pointer included, in the block.
std::size_t BCurveData::SizeCallback(void*) { return sizeof(BCurveData); }

namespace {
Orvo::OM::ClassRegistrant g_curveDataRegistrant("Orvo::ModlCurve::BCurveData", 0, nullptr, &BCurveDataClassId,
                                                kCurveDataClassNumber, kTransientSubObject, 0, nullptr,
                                                "Orvo::OM::SubObject", "Orvo::ModlCurve::BCurveData", 0, nullptr, 0,
                                                &BCurveData::CreateCallback, &BCurveData::SizeCallback, nullptr,
                                                nullptr);
}  // namespace

}  // namespace Orvo::ModlCurve

namespace Orvo::ModlSurface {

int BSurfaceDataClassId = 0;
int& BSurfaceData::ThisClassId = BSurfaceDataClassId;

BSurfaceData::~BSurfaceData() { ev4350(m_record); }

BSurfaceData* BSurfaceData::Create() {
    return static_cast<BSurfaceData*>(Orvo::OM::ObjectFactory::CreateObject(BSurfaceDataClassId, 1, nullptr));
}

BSURF_DATA* BSurfaceData::AskBSurfaceRecord() const { return m_record ? BSEV_copy_bsurf_data(m_record) : nullptr; }

void BSurfaceData::SetBSurfaceRecord(const BSURF_DATA* record) {
    // Same order as for the curve: copy, free the old one, then store.
    BSURF_DATA* copy = record ? BSEV_copy_bsurf_data(record) : nullptr;
    ev4350(m_record);
    m_record = copy;
}

Orvo::OM::Object* BSurfaceData::CreateCallback(void* memory, int classId, void* omData) {
    return memory ? new (memory) BSurfaceData(classId, omData) : nullptr;
}
std::size_t BSurfaceData::SizeCallback(void*) { return sizeof(BSurfaceData); }

namespace {
// Differs from the curve's registrant in names, id variable and callbacks; a callback of the other
// class here would build the wrong type behind Create's static_cast.
Orvo::OM::ClassRegistrant g_surfaceDataRegistrant("Orvo::ModlSurface::BSurfaceData", 0, nullptr, &BSurfaceDataClassId,
                                                  kSurfaceDataClassNumber, kTransientSubObject, 0, nullptr,
                                                  "Orvo::OM::SubObject", "Orvo::ModlSurface::BSurfaceData", 0, nullptr,
                                                  0, &BSurfaceData::CreateCallback, &BSurfaceData::SizeCallback,
                                                  nullptr, nullptr);
}  // namespace

}  // namespace Orvo::ModlSurface
