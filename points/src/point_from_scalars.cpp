// Points placed by numbers and frames (see the header): the evaluations of the
// three-scalars, csys-three-scalars, csys-origin, expression-point and
// rectangle-corner definitions, their creators and queries, and the move of a
// three-scalars point through its expressions.
#include "points/point_from_scalars.h"

#include <cmath>
#include <string>

#include "bedrock/error.h"
#include "bedrock/om_describe.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/undoable.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "xforms/xform.h"

using namespace Orvo;

namespace {

// Shares of the rectangle's length (X) and height (Y) per corner.
constexpr double kCornerShares[4][2] = {{-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}};

// The evaluation and the creator both ask this before a corner is used as a row of kCornerShares,
// which has rows 0 to 3 only.
bool IsCorner(int corner) { return corner >= 0 && corner < 4; }

// The cast is unchecked, so `classId` must be the class id of `Parms`. A null tag, an object that
// is no smart object, or a definition of another class gives nullptr, which the queries below read
// as "not this kind of point".
template <typename Parms>
Parms* DefinitionOf(tag_t point, int classId) {
    if (point == NULL_TAG || !SO_is_so(point)) return nullptr;
    SO_parms* parms = SO_ask_parms(point);
    return parms && OM::IsSubClass(parms->GetClassId(), classId) ? static_cast<Parms*>(parms) : nullptr;
}

Math::Point3 PositionOf(tag_t point) {
    Math::Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

// The expression of a scalar an expression drives; 0 for any other.
tag_t ExpressionOf(tag_t scalar) {
    // The class of the scalar's definition is tested before SCALAR_ask_exp is called, so that call
    // is made only for a scalar whose definition is the expression kind.
    if (scalar == NULL_TAG || !SCALAR_is_scalar(scalar)) return NULL_TAG;
    const SO_parms* parms = SO_ask_parms(scalar);
    return parms && OM::IsSubClass(parms->GetClassId(), SCALAR_exp_parmsClassId) ? SCALAR_ask_exp(scalar) : NULL_TAG;
}

// Raising leaves the caller by an exception, so the checks that call this need no return of their
// own and the code after them runs only with accepted input.
void Refuse(const char* what, tag_t tag) {
    ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is no %s", tag, what);
}

void CheckScalar(tag_t tag) {
    if (!SCALAR_is_scalar(tag)) Refuse("scalar", tag);
}

// The order of the tests matters: the entity type is asked only of a tag that is set, loaded and
// an entity. The subtype is not looked at.
bool IsCsys(tag_t tag) {
    return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && RM_is_entity(tag) && RM_ask_entity_type(tag) == ES_CSYS_TYPE;
}

bool IsPoint(tag_t tag) {
    return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && RM_is_entity(tag) && RM_ask_entity_type(tag) == ES_POINT_TYPE;
}

// An expression is judged by the class of its object, not by an entity type as points and
// coordinate systems are. A tag without an object answers false.
bool IsExpression(tag_t tag) {
    const OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return object && OM::IsSubClass(object->GetClassId(), EXP_expressionClassId);
}

// A new point of the definition class in one undo step; `set` stores its parents.
template <typename Parms, typename Set>
tag_t CreateWith(tag_t part, SO_update_option_t option, int classId, Set set) {
    // `classId` must name the class `Parms`, since the new definition is cast to it without a
    // test.
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, classId);
        set(static_cast<Parms*>(SO_ask_parms(point)));
        // This comes after `set` because the update may evaluate the new point, and the
        // evaluations read the parents that `set` stores.
        SO_update_called_from_create(point, option);
        return point;
    });
}

// Unit axes let the rectangle's offsets count as plain lengths: along an axis of length 2, a share
// of 5 would otherwise move the corner by 10.
Math::Vector3 UnitAxis(const Math::Vector3& axis) {
    double length = 0.0;
    Math::Vector3 unit = axis;
    // `unit` starts as a copy of the axis, so it holds a defined value even if the call does not
    // write it. The length is not used.
    VEC3_unitize(axis, Numera::kZeroVectorTolerance, &length, &unit);
    return unit;
}

}  // namespace

namespace Orvo {

// ---- Evaluations ---------------------------------------------------------------------------

SO_evaluate_status_t POINT_three_scalars_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                     Math::Point3* position) {
    *position = {SCALAR_ask_double(GetX()), SCALAR_ask_double(GetY()), SCALAR_ask_double(GetZ())};
    return SO_evaluate_ok;
}

// The class must match exactly here, whereas DefinitionOf also takes subclasses. A definition of a
// derived class therefore answers three null tags, and callers must be ready for them.
void POINT_three_scalars_parms::ask_scalars(tag_t scalars[3]) const {
    scalars[0] = scalars[1] = scalars[2] = NULL_TAG;
    if (GetClassId() != POINT_three_scalars_parmsClassId) return;
    scalars[0] = GetX();
    scalars[1] = GetY();
    scalars[2] = GetZ();
}

// Only a plain (or work) coordinate system places the point; the cylindrical and
// spherical kinds, whose classes derive from it, leave it at the origin of the
// part without failing.
SO_evaluate_status_t POINT_csys_3_scalars_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                      Math::Point3* position) {
    const double x = SCALAR_ask_double(GetX()), y = SCALAR_ask_double(GetY()), z = SCALAR_ask_double(GetZ());
    const tag_t csys = GetCsys();
    const OM::Object* object = TAG_ask_pointer_of_tag(csys);
    // A tag without an object takes this branch too. The scalars then have no effect on the
    // position, and the status is still ok.
    if (!object || object->GetClassId() != RM_ask_class_of_type(ES_CSYS_TYPE, 0)) {
        *position = {0.0, 0.0, 0.0};
        return SO_evaluate_ok;
    }
    // The nine values are the X, Y and Z axes one after another. With origin (10, 0, 0), axes (0,
    // 1, 0), (-1, 0, 0), (0, 0, 1) and scalars 2, 3, 4 the point lands at (7, 2, 4).
    double rows[9];
    ES_ask_matrix_values_of_entity(csys, rows);
    Math::Point3 origin;
    ES_ask_csys_origin(csys, origin.data());
    const Math::Vector3 xAxis{rows[0], rows[1], rows[2]}, yAxis{rows[3], rows[4], rows[5]},
        zAxis{rows[6], rows[7], rows[8]};
    *position = origin + x * xAxis + y * yAxis + z * zAxis;
    return SO_evaluate_ok;
}

// The coordinate system's parents may go only through an attribute that lets its
// referent be deleted while the reference stays.
void POINT_csys_3_scalars_parms::implement_allow_delete(OM::MethodicObject*, const OM::AttributeId& attribute,
                                                        OM::MethodicObject*, bool* allow) {
    // When the attribute's information cannot be had, the answer is false and the deletion is
    // refused.
    OM_attribute_info_s info{};
    *allow = OM_ask_attribute_info(attribute, &info) && (info.flags & OM::kAttDeleteReferent) != 0;
}

SO_evaluate_status_t PointAtCsysOriginParms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                  Math::Point3* position) {
    // Unlike the evaluation with three scalars, this one does not test the kind of coordinate
    // system; the origin is asked of whichever one is stored.
    ES_ask_csys_origin(GetCsys(), position->data());
    return SO_evaluate_ok;
}

// The definition keeps only the expression's tag, so the object is looked up afresh at each call
// and no pointer is held between updates.
ExpKq::ExpPoint* PointExpPointParms::getExp() const { return EXP_kq_ask_point_exp(GetExpTag()); }

void PointExpPointParms::setExp(ExpKq::ExpPoint* expression) {
    SetExpTag(expression ? OM_ask_object_tag(expression) : NULL_TAG);
}

SO_evaluate_status_t PointExpPointParms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                              Math::Point3* position) {
    // A missing or deleted expression is refused as the store refuses a null one.
    const ExpKq::ExpPoint* expression = getExp();
    // The value is asked for before Point() is read. The dereference below depends on this call
    // answering a nonzero code for a null expression.
    if (const int code = EXP_kq_ask_value_of_generic_exp(expression); code != 0)
        ERROR_raise(__FILE__, __LINE__, code, "PointExpPointParms: %s", ERROR_decode(code));
    const double* value = expression->Point();
    *position = {value[0], value[1], value[2]};
    return SO_evaluate_ok;
}

SO_evaluate_status_t POINT_rect_corner_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                   Math::Point3* position) {
    const int corner = GetCorner();
    // The creator has already refused a bad corner as invalid input, so one found here is an
    // internal error. Without the test the share table would be read out of bounds.
    if (!IsCorner(corner)) ERROR_internal(__FILE__, __LINE__, "Invalid rectangle corner location encountered!");
    const Math::Point3 centre = PositionOf(GetPoint());
    const tag_t xform = GetXform();
    const Math::Vector3 x = UnitAxis(XFORM_ask_x_direction(xform)), y = UnitAxis(XFORM_ask_y_direction(xform)),
                        z = UnitAxis(XFORM_ask_z_direction(xform));
    // Length and height are stored as expressions and the distance as a scalar, so each is read
    // through its own service, anew at every evaluation.
    const double length = EXP_ask_value_of_exp_tag(GetLength()), height = EXP_ask_value_of_exp_tag(GetHeight());
    const double distance = SCALAR_ask_double(GetDistance());
    // With length 10 and height 4, corners 0 to 3 give (-5, 2), (5, 2), (5, -2) and (-5, -2),
    // running round the rectangle. The distance counts against Z: corner 1 with distance 3 about a
    // centre at the origin, in an unrotated frame, is (5, 2, -3).
    const double sx = kCornerShares[corner][0] * length, sy = kCornerShares[corner][1] * height;
    *position = centre + (sx * x + sy * y - distance * z);
    return SO_evaluate_ok;
}

}  // namespace Orvo

// ---- Creators ------------------------------------------------------------------------------

tag_t POINT_create_three_scalars(tag_t part, SO_update_option_t option, const tag_t scalars[3]) {
    // The scalars are checked before the undo step begins, so a refusal comes before any point is
    // made.
    for (int i = 0; i < 3; ++i) CheckScalar(scalars[i]);
    return CreateWith<POINT_three_scalars_parms>(part, option, POINT_three_scalars_parmsClassId, [&](auto* p) {
        p->SetX(scalars[0]);
        p->SetY(scalars[1]);
        p->SetZ(scalars[2]);
    });
}

tag_t POINT_create_csys_3_scalars(tag_t part, SO_update_option_t option, const tag_t scalars[3], tag_t csys) {
    for (int i = 0; i < 3; ++i) CheckScalar(scalars[i]);
    // Only the entity type is checked here; whether this coordinate system really places the point
    // is settled in the evaluation.
    if (!IsCsys(csys)) Refuse("coordinate system", csys);
    return CreateWith<POINT_csys_3_scalars_parms>(part, option, POINT_csys_3_scalars_parmsClassId, [&](auto* p) {
        p->SetX(scalars[0]);
        p->SetY(scalars[1]);
        p->SetZ(scalars[2]);
        p->SetCsys(csys);
    });
}

tag_t PointCreateAtCsysOrigin(tag_t part, SO_update_option_t option, tag_t csys) {
    if (!IsCsys(csys)) Refuse("coordinate system", csys);
    return CreateWith<PointAtCsysOriginParms>(part, option, PointAtCsysOriginParmsClassId,
                                              [&](auto* p) { p->SetCsys(csys); });
}

tag_t PointCreateExpPoint(SO_update_option_t option, ExpKq::ExpPoint* expression) {
    // This test must come first, because the expression's tag is taken below to serve as the part
    // argument.
    if (!expression) Refuse("point expression", NULL_TAG);
    // The expression stands for its part.
    return CreateWith<PointExpPointParms>(OM_ask_object_tag(expression), option, PointExpPointParmsClassId,
                                          [&](auto* p) { p->setExp(expression); });
}

tag_t POINT_create_rect_corner(tag_t part, SO_update_option_t option, tag_t point, tag_t xform, tag_t distance,
                               tag_t length, tag_t height, int corner) {
    if (!IsPoint(point)) Refuse("point", point);
    if (!XFORM_is_xform(xform)) Refuse("transform", xform);
    CheckScalar(distance);
    if (!IsExpression(length)) Refuse("expression", length);
    if (!IsExpression(height)) Refuse("expression", height);
    // Refusing the corner here gives the caller an ordinary input error instead of the internal
    // error of the evaluation.
    if (!IsCorner(corner))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Invalid rectangle corner location %d", corner);
    return CreateWith<POINT_rect_corner_parms>(part, option, POINT_rect_corner_parmsClassId, [&](auto* p) {
        p->SetPoint(point);
        p->SetXform(xform);
        p->SetDistance(distance);
        p->SetLength(length);
        p->SetHeight(height);
        p->SetCorner(corner);
    });
}

// ---- Queries -------------------------------------------------------------------------------

bool POINT_ask_scalars(tag_t point, double values[3]) {
    const auto* parms = DefinitionOf<POINT_three_scalars_parms>(point, POINT_three_scalars_parmsClassId);
    if (!parms) return false;
    const tag_t scalars[3] = {parms->GetX(), parms->GetY(), parms->GetZ()};
    // An unset scalar leaves its entry of `values` as the caller had it, and the answer is still
    // true. Callers should fill the array beforehand, as the move below does with zeros.
    for (int i = 0; i < 3; ++i)
        if (scalars[i] != NULL_TAG) values[i] = SCALAR_ask_double(scalars[i]);
    return true;
}

void POINT_ask_exp(tag_t point, tag_t expressions[3]) {
    // Clearing first means a point of another kind answers three null tags. For a point of this
    // kind, a single entry stays null when no expression drives that coordinate.
    expressions[0] = expressions[1] = expressions[2] = NULL_TAG;
    const auto* parms = DefinitionOf<POINT_three_scalars_parms>(point, POINT_three_scalars_parmsClassId);
    if (!parms) return;
    expressions[0] = ExpressionOf(parms->GetX());
    expressions[1] = ExpressionOf(parms->GetY());
    expressions[2] = ExpressionOf(parms->GetZ());
}

bool PointIsThreeScalars(tag_t point) {
    return DefinitionOf<POINT_three_scalars_parms>(point, POINT_three_scalars_parmsClassId) != nullptr;
}

void POINT_ask_csys_and_scalars(tag_t point, tag_t* csys, tag_t scalars[3]) {
    *csys = scalars[0] = scalars[1] = scalars[2] = NULL_TAG;
    const auto* parms = DefinitionOf<POINT_csys_3_scalars_parms>(point, POINT_csys_3_scalars_parmsClassId);
    if (!parms) return;
    *csys = parms->GetCsys();
    scalars[0] = parms->GetX();
    scalars[1] = parms->GetY();
    scalars[2] = parms->GetZ();
}

void POINT_ask_csys_and_exps(tag_t point, tag_t* csys, tag_t expressions[3]) {
    tag_t scalars[3];
    // This call sets all three scalars, to null for a point of another kind, so the loop never
    // reads an unset entry and ExpressionOf turns null into null.
    POINT_ask_csys_and_scalars(point, csys, scalars);
    for (int i = 0; i < 3; ++i) expressions[i] = ExpressionOf(scalars[i]);
}

void PointGetExpPointParms(tag_t point, ExpKq::ExpPoint** expression) {
    // The answer is nullptr for a point of another kind; POINT_is_exp_point tells whether the
    // point has this definition at all.
    const auto* parms = DefinitionOf<PointExpPointParms>(point, PointExpPointParmsClassId);
    *expression = parms ? parms->getExp() : nullptr;
}

bool POINT_is_exp_point(tag_t point) {
    return DefinitionOf<PointExpPointParms>(point, PointExpPointParmsClassId) != nullptr;
}

// ---- Moving through the expressions --------------------------------------------------------

void PointThreeScalarTransformExpressions(tag_t point, const MTX4_s* transform) {
    tag_t expressions[3];
    POINT_ask_exp(point, expressions);
    // All three coordinates must be driven by expressions. Otherwise the point would move in some
    // directions only, so nothing is edited and no error is raised.
    if (expressions[0] == NULL_TAG || expressions[1] == NULL_TAG || expressions[2] == NULL_TAG) return;
    double xyz[3] = {0.0, 0.0, 0.0};
    POINT_ask_scalars(point, xyz);
    // A null transform is refused by the same test as one with a value that is not finite.
    const double* m = transform ? transform->m : nullptr;
    if (!m || !Math::AllFinite(m, 16))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "The transform of point %u is not finite", point);
    // A weight of zero has no image; it is refused rather than written as an
    // infinity into the expressions.
    const double w = m[12] * xyz[0] + m[13] * xyz[1] + m[14] * xyz[2] + m[15];
    // The comparison is written negated so that a weight that is not a number is refused as well.
    // Negative weights pass, since only the size counts.
    if (!(std::abs(w) >= Numera::kMinHomogeneousW))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "The transform of point %u has a zero weight there",
                    point);
    double image[3];
    // The matrix is stored by rows, with the translation in elements 3, 7 and 11 and the weight's
    // row last. For an identity matrix changed to m[3] = 5 and m[15] = 2, the point (1, 2, 3) has
    // weight 2 and goes to (3, 1, 1.5).
    for (int r = 0; r < 3; ++r)
        image[r] = (m[4 * r] * xyz[0] + m[4 * r + 1] * xyz[1] + m[4 * r + 2] * xyz[2] + m[4 * r + 3]) / w;
    // Finite inputs can still overflow in the products or the division. This is the last check
    // before the edits, so a refused transform leaves every expression as it was.
    if (!Math::AllFinite(image, 3))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "The image of point %u is not finite", point);

    tag_t scalars[3];
    // The cast holds because POINT_ask_exp gave three expressions, which it does only for a
    // definition of this class or a subclass.
    static_cast<POINT_three_scalars_parms*>(SO_ask_parms(point))->ask_scalars(scalars);
    // The three edits share one undo step, so undoing takes back the whole move and not a single
    // coordinate.
    Core::RunUndoable([&] {
        for (int i = 0; i < 3; ++i) {
            const std::string text = EXP_format_value(image[i]);
            // The expression is edited in its own part, wherever the work part is.
            if (const int code = EXP_edit_exp_no_update(expressions[i], text.c_str()); code != 0)
                ERROR_raise(__FILE__, __LINE__, code, "Cannot edit expression %u of point %u", expressions[i], point);
            // The expression was edited without an update, so the scalar is given the number
            // directly to agree with it. It gets the computed value, not the formatted text. The
            // tag is null for a definition of a derived class, where only the expression is
            // edited.
            if (scalars[i] != NULL_TAG) SCALAR_set_double_blindly(scalars[i], image[i]);
        }
    });
}
