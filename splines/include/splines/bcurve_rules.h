// B-curves owned by the rule language: a rule instance of "zw_spline_cntl" (a
// spline by poles: "Degree", "Periodic?", "Points" as weighted points x, y, z, w
// and "Knots") or of "zw_spline_thru" (a spline through points: "Degree",
// "Periodic?" and "Points", each point with an optional slope vector) makes a
// B-curve, and rule expressions read those attributes of a spline. A spline
// counts as by poles when it keeps no definition data (BC_read_df_data).
//
// The attributes cannot be set through the rule language: every writer accepts
// the value and changes nothing (a rule instance changes a spline by making it
// again).
#pragma once

namespace Orvo {
class KLINK;
namespace OM {
class Object;
}
}  // namespace Orvo

// Error codes of the creation (texts "Degree less than 1", "Degree greater than
// 24", "Unable to create CNTL SPLINE", "Unable to create THRU SPLINE"; a failing
// creation call raises its own status with the last two texts).
inline constexpr int BCURVE_ERR_RULE_DEGREE_TOO_HIGH = 1005202;
inline constexpr int BCURVE_ERR_RULE_DEGREE_TOO_LOW = 1005203;
inline constexpr int BCURVE_ERR_RULE_NO_THRU_POINTS = 1005322;
// The highest degree a rule spline may have.
inline constexpr int BCURVE_RULE_MAX_DEGREE = 24;

// The rule attributes of splines by poles and through points, appended as
// KLINK_ask_attributes appends them.
void BCURVE_ask_kbe_attributes_cntl(int* count, int** tokens, int** kinds);
void BCURVE_ask_kbe_attributes_thru(int* count, int** tokens, int** kinds);

// The B-curve of a link's rule instance, in the work part, with the instance's
// display attributes: by poles for an instance of "zw_spline_cntl", through points
// otherwise. Raises the errors above (and KLINK_ERR_bad_argument for a link
// without instance, the rule errors of a missing or mistyped "Degree"); nothing
// is made when it raises, and every rule value and array read is released.
//
// By poles: degree 1 to 24; without knots the record is the default one of the
// poles (BCURVE_convert_to_bcd), with knots they must be count + order,
// non-decreasing, with positive weights (refused with the status of the first
// failing test), and a periodic rule keeps its periodic flag on that path too.
Orvo::OM::Object* BCURVE_create_bcurve_for_klink(Orvo::KLINK* link);
