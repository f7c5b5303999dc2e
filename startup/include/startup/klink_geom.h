// Start-up registration of the library's rule-language link classes by the
// rule-language class names they serve ("zw_arc", ...), in the applications of
// solid modelling and drafting; and what the B-curve links need of the family
// that makes B-curves from rules.
#pragma once

namespace Orvo {
class KLINK_bcurve;
namespace OM {
class Object;
}
}  // namespace Orvo

void KLINK_geom_init();

// The B-curve of a link's rule instance, and the rule attributes of by-pole
// ("zw_spline_cntl") and through-point instances (appended as KLINK_ask_attributes
// appends). The family that builds B-curves from rules installs them; until
// then a B-curve link makes no curve (its create_zw_object raises the base
// link's 580203) and lists no attributes.
struct KLINK_bcurve_services_s {
    Orvo::OM::Object* (*create)(Orvo::KLINK_bcurve* link);
    void (*attributes_cntl)(int* count, int** tokens, int** kinds);
    void (*attributes_thru)(int* count, int** tokens, int** kinds);
};
// Installs the services (null: none); the previous ones are returned.
const KLINK_bcurve_services_s* KLINK_bcurve_set_services(const KLINK_bcurve_services_s* services);
