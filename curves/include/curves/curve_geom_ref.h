// Curves whose geometry an application owns: their definitions record which
// geometry object (a precise or a faceted one) a curve was taken from and the
// curve's parameter range on it. Other libraries make them through the exported
// class ids (curves/WireFrame_CurveGeomPreciseRefParms.h,
// curves/WireFrame_CurveGeomFacetRefParms.h) and read and write them through this
// interface. The definitions never change their curve: an update hands the curve
// back as it is.
#pragma once

#include "bedrock/om.h"

namespace Orvo::WireFrame {

class ICurveGeomRefParms {
public:
    // The referenced geometry object.
    virtual tag_t GetGeomRef() const;
    virtual void SetGeomRef(tag_t value);
    // The curve's start and end on the referenced geometry, as (u, v) parameters.
    virtual double GetStartUParam() const;
    virtual void SetStartUParam(double value);
    virtual double GetStartVParam() const;
    virtual void SetStartVParam(double value);
    virtual double GetEndUParam() const;
    virtual void SetEndUParam(double value);
    virtual double GetEndVParam() const;
    virtual void SetEndVParam(double value);
    // The implementing object as an object of the object manager.
    virtual Orvo::OM::Object* GetOMObject();
    virtual ~ICurveGeomRefParms();
};

}  // namespace Orvo::WireFrame
