// Axes and frames whose value the tolerancing application gives
// (tolfeat/tolfeat.h): an axis or frame derived from a tolerance feature's datum
// reference frame (with the axes and frames the application takes next to the
// datum), and a frame on the plane through a tolerance feature.
//
// Evaluation asks the application at every update. What it answers is checked
// before it is stored: a zero axis direction (not longer than the length
// tolerance), frame axes that are not orthonormal within
// TOLFEAT_FRAME_ORTHONORMAL_TOLERANCE, or a zero plane normal fail the
// evaluation (status 1) and keep the stored values, as does a refused call or a
// feature that cannot give a frame now. Valid values are stored as they come,
// but for the axis direction, which is unitised (axes hold unit directions). A
// datum-reference frame keeps its scale.
//
// After a successful evaluation the datum-reference axis or frame is reported to
// the application as not updatable again (TOL_FEAT_disallow_multiple_update);
// the definition's allow_multiple_updates answers from the application.
#pragma once

#include "bedrock/om_class.h"
#include "docu/so.h"

inline constexpr double TOLFEAT_FRAME_ORTHONORMAL_TOLERANCE = 1e-9;
// The frame on a feature's plane unitises its axes with this tolerance.
inline constexpr double TOLFEAT_PLANE_AXIS_TOLERANCE = 1e-10;

// Creators: the new axis or frame. With the host's checking level above 0 a
// null datum is an assertion failure "datum != NULL_TAG" (nothing made); at
// level 0 it is stored and the update fails or succeeds as the application
// decides. The axis creators store the datum first, then the other parents in
// argument order; the frame creators store the other parents in argument order,
// then the datum and the infer type (a value of the application, passed through).
// A creation whose first update fails stays, failed, as the update left it.
// A class that did not register: LEGACY_ERR_CLASS_NOT_REGISTERED, nothing made.
tag_t AXIS_create_drf_datum(tag_t part, SO_update_option_t option, tag_t datum);
tag_t AXIS_create_drf_axis(tag_t part, SO_update_option_t option, tag_t datum, tag_t axis);
tag_t AXIS_create_drf_two_axis(tag_t part, SO_update_option_t option, tag_t datum, tag_t axis, tag_t axis2);
tag_t AXIS_create_drf_xform(tag_t part, SO_update_option_t option, tag_t datum, tag_t xform);
tag_t AXIS_create_drf_two_xforms(tag_t part, SO_update_option_t option, tag_t datum, tag_t xform, tag_t xform2);
tag_t AXIS_create_drf_xform_axis(tag_t part, SO_update_option_t option, tag_t datum, tag_t xform, tag_t axis);
tag_t XFORM_create_drf_datum(tag_t part, SO_update_option_t option, tag_t datum, int infer);
tag_t XFORM_create_drf_axis(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t axis);
tag_t XFORM_create_drf_two_axis(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t axis, tag_t axis2);
tag_t XFORM_create_drf_xform(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t xform);
tag_t XFORM_create_drf_two_xforms(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t xform,
                                  tag_t xform2);
tag_t XFORM_create_drf_xform_axis(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t xform,
                                  tag_t axis);
tag_t XFORM_create_from_tolerance_feature(tag_t part, SO_update_option_t option, tag_t feature, tag_t face_set);
