// The direction along a vector expression: anchor at the point (or the origin),
// vector the expression's value made unit, reversed on request.
#include "frames/dirr_exp_vector.h"

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"

using namespace Orvo;

namespace {

// A tag without a live object counts as no point, just like an object of another class.
bool IsLivePoint(tag_t tag) {
    const OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), POINTClassId);
}

}  // namespace

namespace Orvo {

tag_t DirrExpVectorParms::getPoint() const { return GetPointTag(); }
void DirrExpVectorParms::setPoint(tag_t point) { SetPointTag(point); }
// The definition keeps the expression's tag, not its pointer, so the pointer is looked up anew on
// each call and may be null.
ExpKq::ExpVector* DirrExpVectorParms::getExp() const { return EXP_kq_ask_vector_exp(GetExpTag()); }
void DirrExpVectorParms::setExp(ExpKq::ExpVector* expression) {
    // A null expression is stored as the null tag, without asking for the tag of a null object.
    SetExpTag(expression ? OM_ask_object_tag(expression) : NULL_TAG);
}
bool DirrExpVectorParms::getFlip() const { return GetFlip(); }
void DirrExpVectorParms::setFlip(bool flip) { SetFlip(flip); }

SO_evaluate_status_t DirrExpVectorParms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3*,
                                                             const Math::Vector3*, Math::Point3* newPoint,
                                                             Math::Vector3* newVector) {
    Math::Point3 anchor{0.0, 0.0, 0.0};
    // The point is optional; without one the direction is anchored at the origin of coordinates.
    if (const tag_t point = getPoint(); point != NULL_TAG) ES_ask_coordinates_of_point(point, anchor.data());
    const tag_t expTag = GetExpTag();
    ExpKq::ExpVector* expression = getExp();
    // A missing or deleted expression is refused as the store refuses a null one.
    const int code = EXP_kq_ask_value_of_generic_exp(expression);
    // The code must be tested before Vector() is called below, the first use of the pointer here.
    // The error raised carries the expression's own code.
    if (code != 0) ERROR_raise(__FILE__, __LINE__, code, "%s", ERROR_decode(code));
    const double* value = expression->Vector();
    const Math::Vector3 vector{value[0], value[1], value[2]};
    double length = 0.0;
    Math::Vector3 unit;
    // Only the way the value points counts, not its size: (0, 3, 4) becomes (0, 0.6, 0.8). A value
    // too short to unitise raises.
    if (!VEC3_unitize(vector, Numera::kZeroVectorTolerance, &length, &unit))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Length of direction via EXP vector &%p (%u) is zero",
                    static_cast<void*>(expression), expTag);
    // The stored flip is applied as it stands and the previous vector is not consulted, so a value
    // that reverses also reverses the direction.
    if (getFlip()) unit = {-unit.x, -unit.y, -unit.z};
    *newPoint = anchor;
    *newVector = unit;
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t DirrCreateExpVector(SO_update_option_t option, tag_t point, ExpKq::ExpVector* expression, bool flip) {
    if (!expression)
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "A direction via EXP vector needs an expression");
    // Both inputs are checked before the undoable step begins, so a refused call creates nothing.
    // A null point passes and means the origin.
    if (point != NULL_TAG && !IsLivePoint(point))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "Anchor %u of a direction via EXP vector is no point",
                    point);
    return Core::RunUndoable([&] {
        const tag_t made = DIRR__create(OM_ask_object_tag(expression), DirrExpVectorParmsClassId);
        auto* parms = static_cast<DirrExpVectorParms*>(SO_ask_parms(made));
        parms->setPoint(point);
        parms->setExp(expression);
        parms->setFlip(flip);
        // The update comes after the three setters because the evaluation reads all of their
        // fields; without the expression it would raise.
        SO_update_called_from_create(made, option);
        return made;
    });
}

void DirrGetExpVectorParms(tag_t dirr, tag_t* point, ExpKq::ExpVector** expression, bool* flip) {
    *expression = nullptr;
    *flip = false;
    // A plain direction has no definition to ask.
    if (!SO_is_so(dirr) || !DIRR_is_of_subclass(dirr, DirrExpVectorParmsClassId)) return;
    // The cast relies on the class test above, which has compared the class of this very
    // definition.
    auto* parms = static_cast<DirrExpVectorParms*>(SO_ask_parms(dirr));
    *point = parms->getPoint();
    *expression = parms->getExp();
    *flip = parms->getFlip();
}
