// The modelling library's data objects of a B-curve and a B-surface under pole
// editing: each holds one record of the edited geometry, which the pole-editing
// evaluators read and write back. Transient sub-objects of the object manager
// (never stored in a part file); the record is kept outside its attributes, so
// undo does not restore it.
//
// AskB*Record returns a copy that the caller frees (ev0952 / ev4350), null when
// the object holds no record; SetB*Record stores a copy and leaves the caller's
// record with the caller (null clears the object).
#pragma once

#include "bedrock/om_class.h"
#include "calculus/records.h"

namespace Orvo::ModlCurve {

class BCurveData : public Orvo::OM::SubObject {
public:
    static int& ThisClassId;
    // A new, empty data object.
    static BCurveData* Create();

    BCURVE_DATA* AskBCurveRecord() const;
    void SetBCurveRecord(const BCURVE_DATA* record);

    static Orvo::OM::Object* CreateCallback(void* memory, int classId, void* omData);
    static std::size_t SizeCallback(void*);

protected:
    BCurveData(int classId, void* omData) : Orvo::OM::SubObject(classId, omData) {}
    ~BCurveData() override;

private:
    BCURVE_DATA* m_record = nullptr;
};
extern int BCurveDataClassId;

}  // namespace Orvo::ModlCurve

namespace Orvo::ModlSurface {

class BSurfaceData : public Orvo::OM::SubObject {
public:
    static int& ThisClassId;
    static BSurfaceData* Create();

    BSURF_DATA* AskBSurfaceRecord() const;
    void SetBSurfaceRecord(const BSURF_DATA* record);

    static Orvo::OM::Object* CreateCallback(void* memory, int classId, void* omData);
    static std::size_t SizeCallback(void*);

protected:
    BSurfaceData(int classId, void* omData) : Orvo::OM::SubObject(classId, omData) {}
    ~BSurfaceData() override;

private:
    BSURF_DATA* m_record = nullptr;
};
extern int BSurfaceDataClassId;

}  // namespace Orvo::ModlSurface
