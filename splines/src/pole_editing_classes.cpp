// The pole-editing evaluator classes: the parts their creators make, the
// references they hold and what they delete with themselves.
#include "bedrock/om.h"
#include "pole_editing_refs.h"
#include "splines/ModlUtils_BCurveLockZone.h"
#include "splines/ModlUtils_BSurfaceLockZone.h"
#include "splines/ModlUtils_BasicPositionEvaluator.h"
#include "splines/ModlUtils_ContinuityEvaluator.h"
#include "splines/ModlUtils_FairingEvaluator.h"
#include "splines/ModlUtils_LockRegionEvaluator.h"
#include "splines/ModlUtils_PositionEvaluator.h"

namespace Orvo::ModlUtils {

namespace {

// Clears a zone reference and deletes the zone it named, if it still lives.
template <class Zone, class Holder>
void DeleteZone(Holder* holder, Zone* zone, void (Holder::*clear)(tag_t)) {
    // A zone deleted elsewhere, or one of another class, was read back as null by the getter, so
    // there is nothing to delete here.
    if (!zone) return;
    (holder->*clear)(0);
    // The reference is cleared before this call, so the holder does not name the zone while it is
    // being deleted. The zone pointer was read earlier and does not depend on the tag.
    OM_delete_object(zone);
}

}  // namespace

// ---- BSurfaceLockZone ------------------------------------------------------

BCurveLockZone* BSurfaceLockZone::GetULock() const { return ReferencedObject<BCurveLockZone>(GetULockTag()); }
// What is stored is a reference to the zone. The getter resolves the tag anew at each call, so its
// result can become null between two calls.
void BSurfaceLockZone::SetULock(BCurveLockZone* zone) { Orvo::OM::SetReferencedObject(this, m_uLockAttId, zone); }
BCurveLockZone* BSurfaceLockZone::GetVLock() const { return ReferencedObject<BCurveLockZone>(GetVLockTag()); }
void BSurfaceLockZone::SetVLock(BCurveLockZone* zone) { Orvo::OM::SetReferencedObject(this, m_vLockAttId, zone); }

// One curve zone for each parameter direction. These are the zones that implement_destroy deletes
// again, so the surface zone owns them although it holds them as plain references.
void BSurfaceLockZone::InitCreate() {
    SetULock(BCurveLockZoneFactory::Create());
    SetVLock(BCurveLockZoneFactory::Create());
}

void BSurfaceLockZone::implement_destroy() {
    DeleteZone(this, GetULock(), &BSurfaceLockZone::SetULockTag);
    DeleteZone(this, GetVLock(), &BSurfaceLockZone::SetVLockTag);
}

// ---- ContinuityEvaluator ---------------------------------------------------

ModlSurface::BSurfaceData* ContinuityEvaluator::GetBSurfaceDataObj() const {
    return ReferencedObject<ModlSurface::BSurfaceData>(GetBSurfaceDataTag());
}
// Null is passed on to the reference here, unlike the data setters of LockRegionEvaluator, which
// ignore a null argument and keep the reference they have.
void ContinuityEvaluator::SetBSurfaceDataObj(ModlSurface::BSurfaceData* data) {
    Orvo::OM::SetReferencedObject(this, m_bsDataAttId, data);
}
ModlCurve::BCurveData* ContinuityEvaluator::GetBCurveDataObj() const {
    return ReferencedObject<ModlCurve::BCurveData>(GetBCurveDataTag());
}
void ContinuityEvaluator::SetBCurveDataObj(ModlCurve::BCurveData* data) {
    Orvo::OM::SetReferencedObject(this, m_bcDataAttId, data);
}
// Sets the surface reference and leaves the curve reference as it is; InitFromBCurveData does the
// reverse.
void ContinuityEvaluator::InitFromBSurfaceData(ModlSurface::BSurfaceData* data) { SetBSurfaceDataObj(data); }
void ContinuityEvaluator::InitFromBCurveData(ModlCurve::BCurveData* data) { SetBCurveDataObj(data); }

// ---- FairingEvaluator ------------------------------------------------------

void FairingEvaluator::implement_destroy() { SetFactorValuesLength(0); }

// ---- LockRegionEvaluator ---------------------------------------------------

ModlSurface::BSurfaceData* LockRegionEvaluator::GetBSurfaceData() const {
    return ReferencedObject<ModlSurface::BSurfaceData>(GetBSurfaceDataTag());
}
ModlCurve::BCurveData* LockRegionEvaluator::GetBCurveData() const {
    return ReferencedObject<ModlCurve::BCurveData>(GetBCurveDataTag());
}
// Callers have to test the result: the zone requests of the region skip their work when the zone
// is gone.
BSurfaceLockZone* LockRegionEvaluator::GetBSLZObj() const { return ReferencedObject<BSurfaceLockZone>(GetBSLZTag()); }
void LockRegionEvaluator::SetBSLZObj(BSurfaceLockZone* zone) {
    Orvo::OM::SetReferencedObject(this, m_bSurfaceLockZoneAttId, zone);
}
BCurveLockZone* LockRegionEvaluator::GetBCLZObj() const { return ReferencedObject<BCurveLockZone>(GetBCLZTag()); }
void LockRegionEvaluator::SetBCLZObj(BCurveLockZone* zone) {
    Orvo::OM::SetReferencedObject(this, m_bCurveLockZoneAttId, zone);
}

// Both zones are made whatever the region's kind, since the requests choose between them by
// GetType when they run.
void LockRegionEvaluator::InitCreate() {
    SetBSLZObj(BSurfaceLockZoneFactory::Create());
    SetBCLZObj(BCurveLockZoneFactory::Create());
    // The region starts inactive, and lock requests such as UpdateLock and SetLockZone return at
    // once until one of the two init methods has activated it.
    SetActivate(false);
}

// Deletes the two zones the region made. The curve and surface data objects are merely referred to
// and stay alive.
void LockRegionEvaluator::implement_destroy() {
    DeleteZone(this, GetBSLZObj(), &LockRegionEvaluator::SetBSLZTag);
    DeleteZone(this, GetBCLZObj(), &LockRegionEvaluator::SetBCLZTag);
}

// ---- PositionEvaluator -----------------------------------------------------

void PositionEvaluator::InitCreate() {
    // These parts go through the sub-object setters rather than a tag reference, which is why
    // implement_destroy has no deletion to do for them, unlike the zone holders above.
    SetBasicPositionEvaluator(BasicPositionEvaluatorFactory::Create());
    SetContinuityEvaluator(ContinuityEvaluatorFactory::Create());
}

// Its parts are owned sub-objects, which the object manager deletes with it.
void PositionEvaluator::implement_destroy() {}

}  // namespace Orvo::ModlUtils
