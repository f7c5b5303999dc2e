// Refit settings of curves on faces: a data holder of the modelling library that
// definitions own as a sub-object. Only its direction, method and integer array
// are read; what the integers mean belongs to the definition that stores them.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_class.h"

namespace Orvo {

class MODL_refit_data : public OM::SubObject {
public:
    static int& ThisClassId;
    static OM::AttributeId directionAttId;
    static OM::AttributeId methodAttId;
    static OM::AttributeId valuesAttId;

    int m_direction;
    int m_method;
    OM::VarArray m_values;  // integers

protected:
    friend struct MODL_refit_data_ClassAccess;
    MODL_refit_data(int classId, void* omData) : OM::SubObject(classId, omData) {}
    ~MODL_refit_data() override = default;
};

}  // namespace Orvo

extern int MODL_refit_dataClassId;

// A new object of the class (not yet owned by anything), through the object
// manager; the refit data's attributes start at 0 and its array empty.
Orvo::OM::Object* CM_create_object(int classId);
