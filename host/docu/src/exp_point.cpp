// The point expressions of a part (see docu/exp_point.h).
#include "docu/exp_point.h"

#include "bedrock/error.h"
#include "docu/errors.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docu_internal.h"
#include "exp_triple.h"

using namespace Orvo;

// Keeps the point expressions of a part: objects of one registered class, each holding three
// doubles and belonging to its part's root object group. Creation and editing both refuse values
// that are not finite and write through the object manager, so undo can take the elements back. An
// edit that changes a coordinate also reports the object to the update log. The lookup by tag
// checks the class first, and the edit goes through it.
int ExpPointClassId = 0;

namespace Orvo::ExpKq {
// Bound to the global, so the id the registrant is given a pointer to reads the same through
// either name.
int& ExpPoint::ThisClassId = ExpPointClassId;
OM::AttributeId ExpPoint::pointAttId;
}  // namespace Orvo::ExpKq

namespace {

const char* const kSchemaNames[] = {"DOCU", "Orvo::DOCU"};

OM::ClassAttributeStruct g_pointAtts[] = {
    Docu::AttributeEntry(&ExpPointClassId, &ExpKq::ExpPoint::pointAttId, "point", 1201,
                         OM_FIELD_OFFSET(ExpKq::ExpPoint, m_point), OM::kTypeDouble, 0, 3),
};

OM::ClassRegistrant g_pointRegistrant("Orvo::ExpKq::ExpPoint", 0, nullptr, &ExpPointClassId, 1200, 0, 1, g_pointAtts,
                                      "Orvo::OM::TaggedObject", "Orvo::DOCU", 2, kSchemaNames, 1,
                                      Docu::ClassAccess::Create<ExpKq::ExpPoint>,
                                      Docu::ClassAccess::Size<ExpKq::ExpPoint>, nullptr, nullptr);

}  // namespace

ExpKq::ExpPoint* EXP_kq_create_point_exp(tag_t partOrObject, const double point[3]) {
    Docu::EnsureErrorTexts();
    const tag_t part = Docu::PartOfObject(Docu::LiveObject(partOrObject));
    if (part == NULL_TAG) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Object %u is in no part", partOrObject);
    // Part and value are both checked before the object is made, so a refused call leaves nothing
    // behind in the part's group.
    if (!Docu::IsFiniteTriple(point))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A point expression needs three finite numbers");
    auto* exp = static_cast<ExpKq::ExpPoint*>(OM_create_object(ExpPointClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(Docu::Part(part)), exp);
    Docu::WriteTriple(exp, ExpKq::ExpPoint::pointAttId, point);
    return exp;
}

ExpKq::ExpPoint* EXP_kq_ask_point_exp(tag_t exp) {
    OM::Object* object = TAG_ask_pointer_of_tag(exp);
    // Classes derived from the point expression pass too; a tag with no object or one of another
    // class gives null.
    if (!object || !OM::IsSubClass(object->GetClassId(), ExpPointClassId)) return nullptr;
    return static_cast<ExpKq::ExpPoint*>(object);
}

int EXP_kq_edit_point_exp(tag_t tag, const double point[3]) {
    Docu::EnsureErrorTexts();
    ExpKq::ExpPoint* exp = EXP_kq_ask_point_exp(tag);
    if (!exp) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_WRONG_CLASS, "Object %u is not a point expression", tag);
    // A wrong object raises, but a bad value only leaves a note and returns a code, with the old
    // point untouched.
    if (!Docu::IsFiniteTriple(point)) {
        ERROR_note("A point expression needs three finite numbers");
        return DOCU_ERR_BAD_ARGUMENT;
    }
    const double* old = exp->Point();
    // An equal point is neither written nor logged, so it causes no update. The comparison is
    // exact: 1.0 to 1.0000001 is a change, 0.0 to -0.0 is not.
    if (old[0] == point[0] && old[1] == point[1] && old[2] == point[2]) return 0;
    Docu::WriteTriple(exp, ExpKq::ExpPoint::pointAttId, point);
    UPDATE_log_entity_changed(tag);
    return 0;
}

int EXP_kq_ask_value_of_generic_exp(const ExpKq::ExpPoint* exp) {
    Docu::EnsureErrorTexts();
    if (!exp) return DOCU_ERR_BAD_ARGUMENT;
    if (!Docu::IsFiniteTriple(exp->Point())) return DOCU_ERR_EXP_ARITHMETIC;
    return 0;
}
