// Definitions of curves taken from geometry that an application owns (precise or
// faceted): they record the geometry object and the curve's parameter range on it,
// hand the curve back unchanged at every update, and drop themselves from a copy
// whose geometry reference no longer matches the source's.
#include <typeinfo>

#include "bedrock/error.h"
#include "curves/WireFrame_CurveGeomFacetRefParms.h"
#include "curves/WireFrame_CurveGeomPreciseRefParms.h"
#include "curves/curve_geom_ref.h"
#include "docu/so.h"

using namespace Orvo;
using namespace Orvo::WireFrame;

namespace {

constexpr const char* kSourceFile = "curve_geom_ref_parms";

// The accessors of the interface itself: an implementing class supplies them.
[[noreturn]] void RaiseAbstract(const ICurveGeomRefParms* self, const char* operation) {
    const auto* object = dynamic_cast<const OM::Object*>(self);
    const char* className = object ? OM_ask_class_name(object->GetClassId()) : typeid(*self).name();
    ERROR_raise(kSourceFile, __LINE__, Error::kAbstractMethodCode,
                "Attempt to invoke abstract method ICurveGeomRefParms::%s on &%p of class %s", operation,
                static_cast<const void*>(self), className);
}

// The transfer fix-up both definitions share: a copy that refers to other
// geometry than its source is no longer the application's curve, so the
// definition leaves it (the curve stays, as a plain curve).
template <class Parms>
void DropWhenGeometryDiffers(Parms* self, OM::MethodicObject* source) {
    const auto* from = dynamic_cast<const ICurveGeomRefParms*>(source);
    if (from == nullptr || from->GetGeomRef() == self->GetGeomRef()) return;
    // Detach first so that the curve never holds a deleted definition; the
    // host's SO_set_parms deletes the definition it takes away.
    const tag_t owner = self->AskOwnerTag();
    if (owner != NULL_TAG)
        SO_set_parms(owner, nullptr);
    else
        OM_delete_object(self);
}

}  // namespace

// ---- The interface --------------------------------------------------------------

tag_t ICurveGeomRefParms::GetGeomRef() const { RaiseAbstract(this, "GetGeomRef"); }
void ICurveGeomRefParms::SetGeomRef(tag_t) { RaiseAbstract(this, "SetGeomRef"); }
double ICurveGeomRefParms::GetStartUParam() const { RaiseAbstract(this, "GetStartUParam"); }
void ICurveGeomRefParms::SetStartUParam(double) { RaiseAbstract(this, "SetStartUParam"); }
double ICurveGeomRefParms::GetStartVParam() const { RaiseAbstract(this, "GetStartVParam"); }
void ICurveGeomRefParms::SetStartVParam(double) { RaiseAbstract(this, "SetStartVParam"); }
double ICurveGeomRefParms::GetEndUParam() const { RaiseAbstract(this, "GetEndUParam"); }
void ICurveGeomRefParms::SetEndUParam(double) { RaiseAbstract(this, "SetEndUParam"); }
double ICurveGeomRefParms::GetEndVParam() const { RaiseAbstract(this, "GetEndVParam"); }
void ICurveGeomRefParms::SetEndVParam(double) { RaiseAbstract(this, "SetEndVParam"); }
OM::Object* ICurveGeomRefParms::GetOMObject() { return dynamic_cast<OM::Object*>(this); }
ICurveGeomRefParms::~ICurveGeomRefParms() = default;

// ---- The precise definition ---------------------------------------------------------

SO_evaluate_status_t CurveGeomPreciseRefParms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    *new_curve = curve;
    return SO_evaluate_ok;
}
bool CurveGeomPreciseRefParms::ask_log_when_out_of_date() const { return false; }
bool CurveGeomPreciseRefParms::is_ip_so(bool) { return false; }
bool CurveGeomPreciseRefParms::IsUpdateHandledByApplication() const { return true; }
OM::Object* CurveGeomPreciseRefParms::GetOMObject() { return dynamic_cast<OM::Object*>(this); }
void CurveGeomPreciseRefParms::implement_is_xferable(int* answer) { *answer = 2; }
void CurveGeomPreciseRefParms::implement_fixup_xfered_object(OM::MethodicObject* source, OM_xfer_data_s*) {
    DropWhenGeometryDiffers(this, source);
}

// ---- The facet definition -------------------------------------------------------------

SO_evaluate_status_t CurveGeomFacetRefParms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    *new_curve = curve;
    return SO_evaluate_ok;
}
bool CurveGeomFacetRefParms::ask_log_when_out_of_date() const { return false; }
bool CurveGeomFacetRefParms::is_ip_so(bool) { return false; }
bool CurveGeomFacetRefParms::IsUpdateHandledByApplication() const { return true; }
OM::Object* CurveGeomFacetRefParms::GetOMObject() { return dynamic_cast<OM::Object*>(this); }
void CurveGeomFacetRefParms::implement_is_xferable(int* answer) { *answer = 2; }
void CurveGeomFacetRefParms::implement_fixup_xfered_object(OM::MethodicObject* source, OM_xfer_data_s*) {
    DropWhenGeometryDiffers(this, source);
}
