// The fixed-length spline of the older build: a B-curve through an ordered
// list of route points, leaving and entering each along an optional extension
// direction for given extension lengths, that keeps a total length: a locked
// length, or the length it has without slack plus a slack amount. Slack is
// taken up by displacing intermediate defining points along the slack
// direction until the length is met within the routing length tolerance
// (ROUTE_ask_length_tolerance).
//
// Defining points of a route point P with direction v, forward magnitude f and
// back magnitude b: P alone without a direction or with f = b = 0; otherwise
// three points before P over b (method 0 at b, 2/3 b, 1/3 b; method 1 at 1.2 b,
// 1.1 b, b), P, and three after it over f; a port-alignment direction with its
// flip set negates v and reverses the extension points.
//
// Method 0 fits a spline through the defining points, method 1 takes them as
// poles. Only these two methods exist: the setter refuses another and so does
// the evaluation (status 1).
#pragma once

#include <cstdint>

#include "bedrock/om_class.h"
#include "docu/so.h"
#include "legacy/older_build_classes.h"

// The transfer record: caller-owned, arrays from the host's memory manager
// (SM_alloc). min_length is filled on reading only.
struct BCURVE_fixed_length_data_s {
    std::int32_t method;
    std::int32_t degree;
    std::int32_t num_points;
    tag_t* points;
    tag_t* ext_dirs;
    tag_t* fwd_ext_mags;
    tag_t* back_ext_mags;
    bool length_locked;
    tag_t length;
    double min_length;
    tag_t slack_dir;
    std::int32_t slack_method;
    tag_t slack_value;
};

inline constexpr int LEGACY_ERR_FIXED_LENGTH_DATA = 2700005;    // a record no fixed-length spline takes
inline constexpr int LEGACY_ERR_FIXED_LENGTH_FAILED = 2700006;  // its first update failed

// Magnitudes at or below this are no extension.
inline constexpr double BCURVE_FIXED_LENGTH_MIN_EXTENSION = 1e-10;

// Creates the spline in the work part from the record and updates it with the
// option. Refuses (LEGACY_ERR_FIXED_LENGTH_DATA, nothing made) a null record,
// a negative count, null arrays with points, a method other than 0 and 1, a
// negative degree, or a degree or slack method no short holds.
// A first update that fails (a locked length below the length without slack
// that the routing preference does not relax, a slack that cannot be met)
// raises LEGACY_ERR_FIXED_LENGTH_FAILED and takes the creation back.
tag_t BCURVE_create_fixed_length(SO_update_option_t option, const BCURVE_fixed_length_data_s* data);

// Evaluates the spline's definition now (normal mode) and, when that makes a
// new curve in the curve's part, gives the curve the new curve's data (the new
// curve is deleted, also when the replacement is refused) keeping its
// definition, which is never detached. The evaluation status; 1 for a tag
// that is no fixed-length spline.
int BCURVE_fixed_length__update(tag_t curve);

// Frees the four arrays of a record and zeroes them with its count (a record
// of no points is left alone).
void BCURVE_free_fixed_length_data(BCURVE_fixed_length_data_s* data);

// The length without slack: method 0 the polyline through the defining points,
// otherwise the B-spline with them as poles, of degree min(N - 1, 6). 0 for
// fewer than two points or no point array.
double BCURVE_find_min_fixed_len_spline_len(int method, int count, const tag_t* points, const tag_t* dirs,
                                            const tag_t* fwd, const tag_t* back);
