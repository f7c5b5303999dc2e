// Arc definitions: the evaluation of each method and the creators
// (curves/arc_definitions.h). An evaluation answers a new arc entity in the arc's
// part; the curve definition base compares it with the stored arc and either
// discards it or takes its data over.
#include "curves/arc_definitions.h"

#include <algorithm>
#include <initializer_list>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/MATRIX.h"
#include "core/matrix.h"
#include "core/matrix_match.h"
#include "core/undoable.h"
#include "core/es_arc.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/es_xform.h"
#include "curves/ARC.h"
#include "curves/arc_construction.h"
#include "curves/arc_services.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "curve_internal.h"

using namespace Orvo;
using Kind = Core::InputKind;

namespace {

// A full turn plus the slack, so that an end angle meant as two pi still passes when rounding has
// carried it slightly above.
constexpr double kLargestAngle = Math::kTwoPi + kArcAngleSlack;

// The transform taken apart: rows holds the 3 by 3 part row by row, so the axes start at rows,
// rows + 3 and rows + 6; the last is what the evaluations use as z.
struct Frame {
    double origin[3];
    double rows[9];
};

Frame FrameOf(tag_t xform) {
    const MTX4_s m = XFORM_ask_xform(xform);
    Frame f;
    // The source is stored four to a row with the translation in the fourth column. For r = 1,
    // origin[1] comes from m.m[7] and rows[3] to rows[5] from m.m[4] to m.m[6].
    for (int r = 0; r < 3; ++r) {
        f.origin[r] = m.m[r * 4 + 3];
        for (int c = 0; c < 3; ++c) f.rows[r * 3 + c] = m.m[r * 4 + c];
    }
    return f;
}

// Raises the error and does not come back, so an evaluation can call it without a return after it;
// new_curve is then left unwritten. The tag reported is that of the arc under evaluation, not of a
// parent.
[[noreturn]] void CannotCompute(tag_t arc) {
    ERROR_exception(__FILE__, __LINE__, ARC_ERR_CANNOT_COMPUTE, "Cannot compute arc for %u", arc);
}

// A matrix entity of the rows in the arc's part: the arc's own when it has these
// rows (an update that changes nothing), else one of the part with them, else a
// new one; so that evaluations leave no matrices behind.
tag_t MatrixFor(tag_t arc, const double rows[9]) {
    int mode = ES_MATRIX_NEW, same = 0;
    // The cast is unchecked, so the tag must be that of an ARC. An arc that has no matrix yet
    // skips the comparison and goes straight to the search of the part.
    const tag_t own = static_cast<ARC*>(TAG_ask_pointer_of_tag(arc))->ask_matrix_tag();
    if (own != NULL_TAG) {
        MTX3_s current;
        MATRIX_ask_matrix(own, &current);
        v1103(&mode, rows, current.m, &same);
        // Answering the same tag means that the stored arc and the evaluated one share a matrix
        // entity when the orientation has not changed.
        if (same == 1) return own;
    }
    const tag_t part = PART_ask_part_of_object(arc);
    MTX3_s wanted;
    std::copy(rows, rows + 9, wanted.m);
    tag_t m = NULL_TAG;
    // Either a zero answer or a null tag counts as not found, and a matrix is then created from
    // the rows.
    if (ES_ask_matrix_exists_in_part(part, &wanted, ES_MATRIX_NEW, &m) == 0 || m == NULL_TAG)
        ES_create_matrix_in_part(part, rows, ES_MATRIX_NEW, &m);
    return m;
}

// A condemned plain arc on the matrix of the rows.
tag_t NewArc(tag_t arc, const double matrix[9], const double record[6]) {
    // The record is laid out as start angle, end angle, the three centre values and the radius;
    // every evaluation here that builds an arc fills it in this order.
    tag_t result = NULL_TAG;
    ES_create_arc_in_part_condemn(PART_ask_part_of_object(arc), record, MatrixFor(arc, matrix), &result);
    return result;
}

// The same through the arc factory, carrying the arc's condemned and
// occurrenceable states over.
tag_t NewArcLike(tag_t arc, const double matrix[9], const double record[6]) {
    const tag_t m = MatrixFor(arc, matrix);
    // The factory takes the values apart and in another order than the record: elements 2 to 4 are
    // the centre, while the radius, element 5, goes in right after the two angles.
    const Math::Point3 centre{record[2], record[3], record[4]};
    // The two states are read from the existing arc, and the second is negated because the query
    // asks for not occurrenceable while the factory wants occurrenceable.
    ARC* result = ARCFactory::object(arc, record[0], record[1], record[5], centre, m, RM_ask_condemned_state(arc),
                                     !RM_ask_not_occurrenceable_state(arc));
    return OM_ask_object_tag(result);
}

void Coordinate(tag_t point, double out[3]) { ES_ask_coordinates_of_point(point, out); }

}  // namespace

// Gives code outside this file access to the local helper, with the same record layout and the
// same reuse of matrices.
tag_t curves::NewArcFor(tag_t arc, const double matrix[9], const double record[6]) {
    return NewArc(arc, matrix, record);
}

tag_t curves::NewArcLikeFor(tag_t arc, const double matrix[9], const double record[6]) {
    return NewArcLike(arc, matrix, record);
}

namespace Orvo {

// The update mode is ignored, so the same points give the same arc in each mode. Matrix and record
// both come out of the construction, as no frame is given.
SO_evaluate_status_t ARC_three_points_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    double s[3], p[3], e[3], matrix[9], record[6];
    Coordinate(GetStartPoint(), s);
    Coordinate(GetMidPoint(), p);
    Coordinate(GetEndPoint(), e);
    // The points go in as start, end, mid, not in the order in which the arc passes them; keep
    // this order when touching the call.
    if (ARCUI_ask_arc_three_points(s, e, p, matrix, record) != 0) CannotCompute(curve);
    *new_curve = NewArc(curve, matrix, record);
    return SO_evaluate_ok;
}

SO_evaluate_status_t ARC_center_two_points_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve,
                                                                       tag_t* new_curve) {
    double c[3], s[3], e[3], matrix[9], record[6];
    Coordinate(GetCenterPoint(), c);
    Coordinate(GetStartPoint(), s);
    Coordinate(GetEndPoint(), e);
    int flag = 0;
    // The matrix must be there before the circle is asked for, as that call takes it as input. A
    // flag still at 0 counts as failure, and the short circuit below then keeps the unset matrix
    // from being used.
    h960(c, s, e, matrix, &flag);
    if (flag == 0 || ARCUI_ask_circle_cent_two_pts(c, s, e, matrix, record) != 0) CannotCompute(curve);
    *new_curve = NewArc(curve, matrix, record);
    return SO_evaluate_ok;
}

SO_evaluate_status_t ARC_radius_angles_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    const Frame frame = FrameOf(GetXform());
    // The tags are kept beside their values so that an error can name the parent at fault.
    const tag_t radiusTag = GetRadius(), startTag = GetAngle1(), endTag = GetAngle2();
    const double r = SCALAR_ask_double(radiusTag), a1 = SCALAR_ask_double(startTag), a2 = SCALAR_ask_double(endTag);
    // Each test is written so that a value that is no number fails it.
    if (!(r >= EQ_ask_length_tolerance()))
        ERROR_exception(__FILE__, __LINE__, ARC_ERR_RADIUS_NOT_POSITIVE,
                        "Value %f of radius %u is less than or equal to zero", r, radiusTag);
    const struct {
        double value;
        tag_t tag;
        const char* name;
    } angles[2] = {{a1, startTag, "start"}, {a2, endTag, "end"}};
    // The start angle is tested first, so it is the one reported when both are out of range. A
    // value inside the slack is accepted as it stands: it goes into the record without being
    // clamped to zero or two pi.
    for (const auto& a : angles) {
        if (!(a.value >= -kArcAngleSlack))
            ERROR_exception(__FILE__, __LINE__, ARC_ERR_START_ANGLE_NEGATIVE,
                            "Value %f of %s angle %u is less than zero", a.value, a.name, a.tag);
        if (!(a.value <= kLargestAngle))
            ERROR_exception(__FILE__, __LINE__, ARC_ERR_ANGLE_ABOVE_TWO_PI,
                            "Value %f of %s angle %u is greater than two pi", a.value, a.name, a.tag);
    }
    // The sweep must be at least the slack, and angles are not wrapped: a start of 3 with an end
    // of 1 is refused rather than read as an end of 1 plus two pi.
    if (!(a2 >= a1 + kArcAngleSlack))
        ERROR_exception(__FILE__, __LINE__, ARC_ERR_END_NOT_AFTER_START,
                        "Value %f of end angle %u is less than or equal to the value %f of start angle %u", a2, endTag,
                        a1, startTag);
    // The record takes the centre as h100 derives it from the origin and the rows, not the origin
    // itself.
    double centre[3];
    h100(frame.origin, frame.rows, centre);
    const double record[6] = {a1, a2, centre[0], centre[1], centre[2], r};
    *new_curve = NewArc(curve, frame.rows, record);
    return SO_evaluate_ok;
}

SO_evaluate_status_t ARC_xform_two_points_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    const Frame frame = FrameOf(GetXform());
    // Points into frame, which therefore has to outlive it.
    const double* z = frame.rows + 6;
    double s[3], e[3], onPlane[2][3], record[6];
    Coordinate(GetStartPoint(), s);
    Coordinate(GetEndPoint(), e);
    int status = 0;
    // z is passed twice, and the circle below is built from the onPlane results rather than from s
    // and e, so the points need not lie in the plane of the frame.
    h635(s, z, frame.origin, z, &status, onPlane[0]);
    h635(e, z, frame.origin, z, &status, onPlane[1]);
    // The frame supplies both centre and orientation here; the call fills in just the record.
    if (ARCUI_ask_circle_cent_two_pts(frame.origin, onPlane[0], onPlane[1], frame.rows, record) != 0)
        CannotCompute(curve);
    *new_curve = NewArcLike(curve, frame.rows, record);
    return SO_evaluate_ok;
}

void ARC_xform_two_points_parms::init_object(ARC* arc, const OM::AttributeId& attribute, tag_t xform, tag_t start_point,
                                             tag_t end_point) {
    if (MACH__checking_level > 0) {
        if (xform == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "xform != NULL_TAG");
        if (start_point == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "points[0] != NULL_TAG");
        if (end_point == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "points[1] != NULL_TAG");
    }
    // Attaches this definition to the arc under the given attribute; the parents set next are what
    // the evaluation reads back through the getters.
    OM::SetReferencedSubObject(arc, attribute, this);
    SetXform(xform);
    SetStartPoint(start_point);
    SetEndPoint(end_point);
}

// The stored-only method: the arc itself, unchanged.
SO_evaluate_status_t ARC_face_point_angles_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve,
                                                                       tag_t* new_curve) {
    *new_curve = curve;
    // The answer is the tag that came in, so here, unlike in the other evaluations, the caller
    // gets no separate entity.
    return SO_evaluate_ok;
}

SO_evaluate_status_t ARC_offset_center_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    double angles[2];
    // This method has no parents for the angles, so they are carried over from the arc itself. An
    // arc made from the placeholder circle has 0 and two pi and so stays a full circle.
    ES_ask_parameters_of_arc(curve, angles);
    const Frame frame = FrameOf(GetXform());
    MTX3_s m;
    // The matrix is rebuilt from the three axes, and m is used from here on instead of frame.rows.
    // With a z of length 2, a distance of 5 would otherwise move the centre by 10.
    if (MTX3_init_x_y_z(frame.rows, frame.rows + 3, frame.rows + 6, &m) == 0) CannotCompute(curve);
    const double* z = m.m + 6;  // unit
    const double distance = SCALAR_ask_double(GetDistance());
    double point[3], moved[3], centre[3];
    Coordinate(GetPoint(), point);
    // The centre lies against z from the point: a point at (0, 0, 10) with z (0, 0, 1) and
    // distance 4 gives (0, 0, 6). A negative distance moves it along z.
    for (int k = 0; k < 3; ++k) moved[k] = point[k] - distance * z[k];
    h100(moved, m.m, centre);
    // A zero or negative diameter would give a degenerate arc, or one of negative
    // radius: refused as the radius of the radius-and-angles method is.
    const tag_t diameter = GetDiameter();
    // The diameter is an expression, unlike the distance, which is a scalar, so it is read through
    // another call.
    const double value = EXP_ask_value_of_exp_tag(diameter);
    // The tolerance is applied to the radius, so the diameter must be at least twice the
    // tolerance; the message still shows the diameter, the value the user can change.
    const double radius = value / 2.0;
    if (!(radius >= EQ_ask_length_tolerance()))
        ERROR_exception(__FILE__, __LINE__, ARC_ERR_RADIUS_NOT_POSITIVE,
                        "Value %f of diameter %u is less than or equal to zero", value, diameter);
    // A distance or coordinate that is infinite or no number passes through the arithmetic above
    // without an error, and is stopped here before an arc is built from it.
    if (!Math::AllFinite(centre, 3)) CannotCompute(curve);
    const double record[6] = {angles[0], angles[1], centre[0], centre[1], centre[2], radius};
    *new_curve = NewArcLike(curve, m.m, record);
    return SO_evaluate_ok;
}

void ARC_offset_center_parms::init_object(ARC* arc, const OM::AttributeId& attribute, tag_t xform, tag_t distance,
                                          tag_t point, tag_t diameter) {
    if (MACH__checking_level > 0) {
        if (xform == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "xform != NULL_TAG");
        if (distance == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "distance != NULL_TAG");
        if (point == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "point != NULL_TAG");
        if (diameter == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "diameter != NULL_TAG");
    }
    OM::SetReferencedSubObject(arc, attribute, this);
    SetXform(xform);
    SetDistance(distance);
    SetPoint(point);
    SetDiameter(diameter);
}

}  // namespace Orvo

namespace {

// Internal error when two of the parents are one object; the pairs in the order
// they are tested, each with its message.
struct SameParent {
    // The shared tag is passed along with the message, so each message needs one %u for it.
    tag_t a, b;
    const char* message;
};
// The first matching pair decides the message: if one point is given for all three in the
// three-point creator, the start/mid text is reported.
void RefuseSameParents(std::initializer_list<SameParent> pairs) {
    for (const SameParent& p : pairs)
        if (p.a == p.b) ERROR_internal(__FILE__, __LINE__, p.message, p.a);
}

// The cast is unchecked: Parms has to be the class whose id was given to ARC__create for this arc.
template <class Parms>
Parms* DefinitionOf(tag_t arc) {
    return static_cast<Parms*>(SO_ask_parms(arc));
}

// A placeholder full circle of radius 1 at the origin of a new identity matrix.
ARC* PlaceholderCircle(tag_t part, bool condemned, bool occurrenceable) {
    // Gives the definition an arc to be attached to before there is a computed value. The angles
    // matter beyond that, since the offset-centre evaluation keeps them.
    return ARCFactory::object(part, 0.0, Math::kTwoPi, 1.0, Math::Point3{}, NULL_TAG, condemned, occurrenceable);
}

}  // namespace

tag_t ARC_create_three_points(tag_t part, SO_update_option_t option, tag_t start, tag_t mid, tag_t end) {
    // Both groups of checks come before RunUndoable, so refused parents stop the call before an
    // arc has been created.
    RefuseSameParents({{start, mid, "Point %u used for both start/mid point"},
                       {mid, end, "Point %u used for both mid/end point"},
                       {start, end, "Point %u used for both start/end point"}});
    for (tag_t point : {start, mid, end}) curves::RequireParent(point, Kind::Point);
    return Core::RunUndoable([&] {
        const tag_t arc = ARC__create(part, ARC_three_points_parmsClassId);
        auto* parms = DefinitionOf<ARC_three_points_parms>(arc);
        parms->SetStartPoint(start);
        parms->SetMidPoint(mid);
        parms->SetEndPoint(end);
        // The update comes last because the evaluation reads the points just set.
        SO_update_called_from_create(arc, option);
        return arc;
    });
}

tag_t ARC_create_center_two_points(tag_t part, SO_update_option_t option, tag_t center, tag_t start, tag_t end) {
    RefuseSameParents({{center, start, "Point %u used for both center/start point"},
                       {start, end, "Point %u used for both start/end point"},
                       {center, end, "Point %u used for both center/end point"}});
    for (tag_t point : {center, start, end}) curves::RequireParent(point, Kind::Point);
    return Core::RunUndoable([&] {
        const tag_t arc = ARC__create(part, ARC_center_two_points_parmsClassId);
        auto* parms = DefinitionOf<ARC_center_two_points_parms>(arc);
        parms->SetCenterPoint(center);
        parms->SetStartPoint(start);
        parms->SetEndPoint(end);
        SO_update_called_from_create(arc, option);
        return arc;
    });
}

tag_t ARC_create_radius_angles(tag_t part, SO_update_option_t option, tag_t xform, tag_t radius, tag_t angle1,
                               tag_t angle2) {
    // Just the two angles are compared, so a scalar may serve as both radius and angle. Two
    // different scalars of equal value pass here and are refused by the evaluation, which compares
    // the values.
    RefuseSameParents({{angle1, angle2, "Angle %u used for both start/end angle"}});
    curves::RequireOptionalParent(xform, Kind::Xform);  // none: the absolute frame
    for (tag_t scalar : {radius, angle1, angle2}) curves::RequireParent(scalar, Kind::Scalar);
    return Core::RunUndoable([&] {
        const tag_t arc = ARC__create(part, ARC_radius_angles_parmsClassId);
        auto* parms = DefinitionOf<ARC_radius_angles_parms>(arc);
        parms->SetXform(xform);
        parms->SetRadius(radius);
        parms->SetAngle1(angle1);
        parms->SetAngle2(angle2);
        SO_update_called_from_create(arc, option);
        return arc;
    });
}

tag_t ARC_create_xform_two_points(tag_t part, SO_update_option_t option, tag_t xform, tag_t start, tag_t end,
                                  bool keep_condemned, bool occurrenceable) {
    curves::RequireOptionalParent(xform, Kind::Xform);  // none: the absolute frame
    for (tag_t point : {start, end}) curves::RequireParent(point, Kind::Point);
    return Core::RunUndoable([&] {
        // Starts condemned whatever the caller asked for; keep_condemned is applied after the
        // update.
        ARC* arc = PlaceholderCircle(part, true, occurrenceable);
        const tag_t tag = OM_ask_object_tag(arc);
        // The factory call attaches the definition with its parents to the placeholder, so it has
        // to precede the update, which replaces the radius 1 circle with the computed arc.
        ARC_xform_two_points_parmsFactory::object(arc, ARC::parmsAttId, xform, start, end);
        SO_update_called_from_create(tag, option);
        // The update makes a new arc alive once it has its value; an arc its caller
        // keeps condemned (a temporary one) is condemned again.
        if (!keep_condemned)
            RM_uncondemn_entity(tag);
        else if (!RM_ask_condemned_state(tag))
            RM_condemn_entity_quick(tag);
        return tag;
    });
}

tag_t ARC_create_offset_center(tag_t part, SO_update_option_t option, tag_t xform, tag_t distance, tag_t point,
                               tag_t diameter, bool condemned, bool occurrenceable) {
    curves::RequireOptionalParent(xform, Kind::Xform);  // none: the absolute frame
    curves::RequireParent(distance, Kind::Scalar);
    curves::RequireParent(point, Kind::Point);
    // An expression is required here, not a scalar, to match how the evaluation reads the
    // diameter.
    curves::RequireParent(diameter, Kind::Expression);
    return Core::RunUndoable([&] {
        // The first evaluation takes 0 and two pi from this circle, so the new arc is a full
        // circle; its centre, radius and orientation come from the parents.
        ARC* arc = PlaceholderCircle(part, condemned, occurrenceable);
        const tag_t tag = OM_ask_object_tag(arc);
        ARC_offset_center_parmsFactory::object(arc, ARC::parmsAttId, xform, distance, point, diameter);
        SO_update_called_from_create(tag, option);
        return tag;
    });
}
