// Ellipses, parabolas and hyperbolas as the rule language sees them: the entity
// made from a link's rule instance, each kind's own attribute rows, and the
// link services the family installs at start-up (core/klink_services.h).
//
// Rule-language attributes of each kind (numbers), before the conic's "Center",
// "X_Axis" and "Y_Axis":
//   ellipse    "Major_Radius", "Minor_Radius", "Start_Angle", "End_Angle" (polar
//              angles in degrees from the major axis; the record keeps
//              parametric angles in radians)
//   hyperbola  "Transverse", "Conjugate", "Minimum_Y", "Maximum_Y"
//   parabola   "Focal_Length", "Minimum_Y", "Maximum_Y"
// A write of an ellipse attribute rewrites all four from the rules of the
// ellipse's instance (without a link: the written one, the others as stored); a
// hyperbola or parabola write changes the one value. Writes go through
// CONIC_set_data (the end points follow, a smart conic stays as it is) and log
// the conic as changed. A linked ellipse whose instance lacks one of the four
// rules answers KLINK_ERR_no_value and changes nothing.
#pragma once

#include "bedrock/om.h"
#include "docu/rm.h"

namespace Orvo {
class ELLIPSE;
class PARABOLA;
class HYPERBOLA;
class KLINK_ellipse;
class KLINK_parabola;
class KLINK_hyperbola;
}  // namespace Orvo

// The conic of the link's rule instance, in the instance's part, on a new matrix
// whose X is the "X_Axis" rule and whose XY plane holds "Y_Axis"; then the
// instance's values of the conic's other attributes are applied. The sizes and
// limits are taken as the rules give them: a zero or negative size is reported
// by the validity check, not refused here. A missing rule raises its
// librulelink error, axes that make no frame 660015, and nothing is made then.
Orvo::ELLIPSE* ELLIPSE_create_ellipse_for_klink(Orvo::KLINK_ellipse* link);
Orvo::PARABOLA* PARABOLA_create_parabola_for_klink(Orvo::KLINK_parabola* link);
Orvo::HYPERBOLA* HYPERBOLA_create_hyperbola_for_klink(Orvo::KLINK_hyperbola* link);

// The kind's own rows alone (no conic or displayable-entity rows), appended as
// KLINK_ask_attributes appends them.
void ELLIPSE_ask_kbe_attributes(int* count, int** tokens, int** kinds);
void PARABOLA_ask_kbe_attributes(int* count, int** tokens, int** kinds);
void HYPERBOLA_ask_kbe_attributes(int* count, int** tokens, int** kinds);

// Installs the link services of "zw_ellipse", "zw_parabola" and "zw_hyperbola"
// (run by the kinds' init modules).
void ELLIPSE_install_klink_services();
void PARABOLA_install_klink_services();
void HYPERBOLA_install_klink_services();

// The entity checker of conic entities (entity type 6): runs the kind's
// validity check; 5 when it reported anything, else 0.
int CONIC_check_entity(tag_t conic, OM_check_control_s* control, void* clientData);
