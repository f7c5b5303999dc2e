// The point of a "zw_point" rule-language instance: the point's rule attribute
// ("Position", a point value read from and written to the point's coordinates)
// and the plain point made from an instance's rules for its link.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
class KLINK;
class KLINK_point;
class POINT;
namespace IM {
class InstanceValue;
}
}  // namespace Orvo

// A plain point at the instance's "Position" in the instance's part, with the
// instance's values of the displayable entity's rule attributes. A link without
// an instance is refused with KLINK_ERR_bad_argument, an instance without a
// position with KLINK_ERR_no_value, a position that is no point value with
// KLINK_ERR_wrong_kind (nothing made).
Orvo::POINT* POINT_create_point_for_klink(Orvo::KLINK_point* link);
// The attributes of the point's rule-language table only, appended as
// KLINK_ask_attributes appends them.
void POINT_ask_kbe_attributes(int* count, int** tokens, int** kinds);
// Reads (`write` false) or writes an attribute of the point's rule table on the
// point: the table's answer, with *handled telling whether the token is one of
// the table's.
int POINT_kbe_attribute_value(Orvo::OM::Object* point, int token, Orvo::IM::InstanceValue* value, bool write,
                              bool* handled);
// Installs the two as the services of the point links (core/klink_services.h).
void POINT_install_klink_services();
