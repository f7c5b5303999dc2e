// Drawings and the views they hold (see sheet/drawings.h).
#include "sheet/drawings.h"

#include <cmath>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/om_table.h"
#include "show/model_views.h"

namespace OM = Orvo::OM;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;

namespace Orvo {

// Stores drawings and the placement of views on them as objects of a part. A placement is an
// object of its own that refers to both the drawing and the view, so neither of these lists the
// other. MemberOf finds it by going back from the view to its referrers, and the placement check
// and both view queries rely on that search. The attribute tables tie each field to the id through
// which the functions read and write it.
class DWG_drawing : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId factorAttId;
    double m_factor;

protected:
    friend struct Docu::ClassAccess;
    DWG_drawing(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~DWG_drawing() override = default;
};

// One placement of a view: which drawing, which view, and the point in drawing coordinates. The
// functions here go through the attribute ids and do not touch the fields directly.
class DMV_member_view : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId drawingAttId;
    static OM::AttributeId viewAttId;
    static OM::AttributeId reference_pointAttId;
    tag_t m_drawing;
    tag_t m_view;
    double m_referencePoint[2];

protected:
    friend struct Docu::ClassAccess;
    DMV_member_view(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~DMV_member_view() override = default;
};

}  // namespace Orvo

// The ids live at global scope and each class's ThisClassId is a reference to its own, so both
// names read the same integer.
int DWG_drawingClassId = 0;
int DMV_member_viewClassId = 0;

namespace Orvo {
int& DWG_drawing::ThisClassId = DWG_drawingClassId;
OM::AttributeId DWG_drawing::factorAttId;
int& DMV_member_view::ThisClassId = DMV_member_viewClassId;
OM::AttributeId DMV_member_view::drawingAttId;
OM::AttributeId DMV_member_view::viewAttId;
OM::AttributeId DMV_member_view::reference_pointAttId;
}  // namespace Orvo

namespace {

using Orvo::DMV_member_view;
using Orvo::DWG_drawing;

constexpr const char* kSchema = "Orvo::SHEET";
const char* const kSchemaNames[] = {"SHEET", "Orvo::SHEET"};

OM::ClassAttributeStruct g_drawingAtts[] = {
    AttributeEntry(&DWG_drawingClassId, &DWG_drawing::factorAttId, "factor", 101,
                   OM_FIELD_OFFSET(DWG_drawing, m_factor), OM::kTypeDouble),
};
// The view entry must stay a reference: MemberOf looks the record up among the objects that refer
// to the view through viewAttId. The point has two elements, so its z is not stored.
OM::ClassAttributeStruct g_memberAtts[] = {
    AttributeEntry(&DMV_member_viewClassId, &DMV_member_view::drawingAttId, "drawing", 101,
                   OM_FIELD_OFFSET(DMV_member_view, m_drawing), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&DMV_member_viewClassId, &DMV_member_view::viewAttId, "view", 102,
                   OM_FIELD_OFFSET(DMV_member_view, m_view), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&DMV_member_viewClassId, &DMV_member_view::reference_pointAttId, "reference_point", 103,
                   OM_FIELD_OFFSET(DMV_member_view, m_referencePoint), OM::kTypeDouble, 0, 2),
};

OM::ClassRegistrant g_drawing("Orvo::DWG_drawing", 0, nullptr, &DWG_drawingClassId, 100, 0, 1, g_drawingAtts,
                              "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, 1, ClassAccess::Create<DWG_drawing>,
                              ClassAccess::Size<DWG_drawing>, nullptr, nullptr);
OM::ClassRegistrant g_member("Orvo::DMV_member_view", 0, nullptr, &DMV_member_viewClassId, 110, 0, 3, g_memberAtts,
                             "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, 1,
                             ClassAccess::Create<DMV_member_view>, ClassAccess::Size<DMV_member_view>, nullptr,
                             nullptr);

// Gives the object only if the tag resolves, it is no stub and its class is classId or derived
// from it. That class check is what makes the static_cast valid, so T and classId must belong
// together.
template <class T>
T* LiveOrNull(tag_t tag, int classId) {
    OM::Object* o = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!o || OM_is_stub(o) || !OM::IsSubClass(o->GetClassId(), classId)) return nullptr;
    return static_cast<T*>(o);
}

// Callers use the result without a null test, relying on ERROR_raise not to return.
DWG_drawing* Drawing(tag_t tag) {
    DWG_drawing* drawing = LiveOrNull<DWG_drawing>(tag, DWG_drawingClassId);
    if (!drawing) ERROR_raise(__FILE__, __LINE__, DWG_ERR_NOT_A_DRAWING, "Object %u is not a drawing", tag);
    return drawing;
}

// The member record that places the view on a drawing; null for none.
DMV_member_view* MemberOf(tag_t view) {
    OM::Object* object = view ? TAG_ask_pointer_of_tag(view) : nullptr;
    if (!object) return nullptr;
    OM::Object** referrers = nullptr;
    const int n = OM_ask_referencing_objects(object, &DMV_member_view::viewAttId, &referrers);
    DMV_member_view* member = nullptr;
    // Stops at the first live record; DMV_add_view_to_drawing refuses a view that already has one,
    // so a second is not expected.
    for (int i = 0; i < n && !member; ++i)
        member = LiveOrNull<DMV_member_view>(OM_ask_object_tag(referrers[i]), DMV_member_viewClassId);
    // Frees just the array of pointers; the object that member points to is untouched and can be
    // returned.
    SM_free(referrers);
    return member;
}

}  // namespace

tag_t DWG_create_drawing(tag_t part, double part_to_drawing_factor) {
    OM::Object* owner = part ? TAG_ask_pointer_of_tag(part) : nullptr;
    // Checked before the object is created, so a refusal leaves nothing behind in the part. A
    // factor of 0 is finite and passes.
    if (!owner || !std::isfinite(part_to_drawing_factor))
        ERROR_raise(__FILE__, __LINE__, DWG_ERR_NOT_A_DRAWING, "A drawing needs a part and a finite factor");
    OM::Object* drawing = OM_create_object(DWG_drawingClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(owner), drawing);
    OM_set_real(drawing, DWG_drawing::factorAttId, part_to_drawing_factor);
    return OM_ask_object_tag(drawing);
}

double DWG_ask_part_to_drawing_factor(tag_t drawing) { return OM_ask_real(Drawing(drawing), DWG_drawing::factorAttId); }

void DMV_add_view_to_drawing(tag_t drawing, tag_t view, const double reference_point[2]) {
    // Raises for a bad drawing before the view is looked at. The new record joins the drawing's
    // root group, so it goes with the drawing's part and not with the view's.
    OM::Object* owner = Drawing(drawing);
    // The MemberOf test keeps a view on one drawing at most. The null test on the point has to
    // come before its coordinates are read.
    if (!VIEW_is_model_view(view) || MemberOf(view) || !reference_point || !std::isfinite(reference_point[0]) ||
        !std::isfinite(reference_point[1]))
        ERROR_raise(__FILE__, __LINE__, DWG_ERR_NOT_A_DRAWING,
                    "View %u cannot be placed on drawing %u: no view, already placed, or no finite point", view,
                    drawing);
    OM::Object* member = OM_create_object(DMV_member_viewClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(owner), member);
    OM_set_tag(member, DMV_member_view::drawingAttId, drawing);
    OM_set_tag(member, DMV_member_view::viewAttId, view);
    for (int i = 0; i < 2; ++i) OM_set_real_elem(member, DMV_member_view::reference_pointAttId, i, reference_point[i]);
}

// Answers null for an unplaced view instead of raising, because VIEW_is_drafting_member uses it as
// a yes or no test. DMV_ask_drawing_reference_pt raises in the same case.
tag_t DMV_ask_drawing_of_view(tag_t view) {
    const DMV_member_view* member = MemberOf(view);
    return member ? OM_ask_tag(member, DMV_member_view::drawingAttId) : NULL_TAG;
}

void DMV_ask_drawing_reference_pt(tag_t view, double point[3]) {
    const DMV_member_view* member = MemberOf(view);
    if (!member) ERROR_raise(__FILE__, __LINE__, DWG_ERR_NOT_A_DRAWING, "View %u lies on no drawing", view);
    point[0] = OM_ask_real_elem(member, DMV_member_view::reference_pointAttId, 0);
    point[1] = OM_ask_real_elem(member, DMV_member_view::reference_pointAttId, 1);
    point[2] = 0.0;
}
