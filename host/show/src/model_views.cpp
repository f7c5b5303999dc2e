// The saved views of a part (see show/model_views.h).
#include "show/model_views.h"

#include <cmath>

#include "bedrock/om_cast.h"
#include "bedrock/error.h"
#include "docu/om_table.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace OM = Orvo::OM;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;

namespace Orvo {

// Defines the object-model class of a saved view and the functions that create, read and change
// its objects by tag. The attribute table ties each member to an attribute id, and reading and
// writing go through those ids rather than the members. Creation checks its values, makes the
// object, puts it in the part's root object group and then fills it. The accessors first resolve
// their tag through one lookup that raises an error when the tag is not a view.
class VIEW_model_view : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId matrixAttId;
    static OM::AttributeId originAttId;
    static OM::AttributeId drawing_scaleAttId;
    static OM::AttributeId reference_pointAttId;
    double m_matrix[9];
    double m_origin[3];
    double m_drawingScale;
    double m_referencePoint[3];

protected:
    // The constructor and destructor are protected, so ClassAccess needs this friendship to build
    // objects for the registrant.
    friend struct Docu::ClassAccess;
    VIEW_model_view(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~VIEW_model_view() override = default;
};

}  // namespace Orvo

// ThisClassId is a reference to this variable, so the id used by the registrant and the one seen
// through the class are the same.
int VIEW_model_viewClassId = 0;

namespace Orvo {
int& VIEW_model_view::ThisClassId = VIEW_model_viewClassId;
OM::AttributeId VIEW_model_view::matrixAttId;
OM::AttributeId VIEW_model_view::originAttId;
OM::AttributeId VIEW_model_view::drawing_scaleAttId;
OM::AttributeId VIEW_model_view::reference_pointAttId;
}  // namespace Orvo

namespace {

using Orvo::VIEW_model_view;

const char* const kSchemaNames[] = {"SHOW", "Orvo::SHOW"};

// The element counts 9 and 3 must agree with the member arrays and with the counts passed to Read
// and Write. The registrant below states the number of entries, 4, separately, so a new attribute
// changes both places.
OM::ClassAttributeStruct g_viewAtts[] = {
    AttributeEntry(&VIEW_model_viewClassId, &VIEW_model_view::matrixAttId, "matrix", 101,
                   OM_FIELD_OFFSET(VIEW_model_view, m_matrix), OM::kTypeDouble, 0, 9),
    AttributeEntry(&VIEW_model_viewClassId, &VIEW_model_view::originAttId, "origin", 102,
                   OM_FIELD_OFFSET(VIEW_model_view, m_origin), OM::kTypeDouble, 0, 3),
    AttributeEntry(&VIEW_model_viewClassId, &VIEW_model_view::drawing_scaleAttId, "drawing_scale", 103,
                   OM_FIELD_OFFSET(VIEW_model_view, m_drawingScale), OM::kTypeDouble),
    AttributeEntry(&VIEW_model_viewClassId, &VIEW_model_view::reference_pointAttId, "reference_point", 104,
                   OM_FIELD_OFFSET(VIEW_model_view, m_referencePoint), OM::kTypeDouble, 0, 3),
};

OM::ClassRegistrant g_view("Orvo::VIEW_model_view", 0, nullptr, &VIEW_model_viewClassId, 100, 0, 4, g_viewAtts,
                           "Orvo::OM::TaggedObject", "Orvo::SHOW", 2, kSchemaNames, 1,
                           ClassAccess::Create<VIEW_model_view>, ClassAccess::Size<VIEW_model_view>, nullptr, nullptr);

VIEW_model_view* ViewOrNull(tag_t tag) { return OM::TagIfLoadedOfClass<VIEW_model_view>(tag); }

// The accessors pass the result on without a null test, so a failed lookup has to end in
// ERROR_raise. Code that only wants to know whether a tag is a view uses ViewOrNull.
VIEW_model_view* View(tag_t tag) {
    VIEW_model_view* view = ViewOrNull(tag);
    if (!view) ERROR_raise(__FILE__, __LINE__, VIEW_ERR_NOT_A_VIEW, "Object %u is not a view", tag);
    return view;
}

using Orvo::Math::AllFinite;

// Rows of unit length, at right angles to each other.
bool Orthonormal(const double m[9]) {
    // Starting s at r takes each row with itself, where the product must be 1, and each pair of
    // rows once, where it must be 0: six products in all. Handedness is not tested: the rows (1,
    // 0, 0), (0, 1, 0), (0, 0, -1) pass.
    for (int r = 0; r < 3; ++r)
        for (int s = r; s < 3; ++s) {
            const double dot = Orvo::Math::Dot(m + 3 * r, m + 3 * s);
            if (std::fabs(dot - (r == s ? 1.0 : 0.0)) > Orvo::Numera::kMatrixTolerance) return false;
        }
    return true;
}

// The caller gives n as the registered element count of the attribute; v must hold that many
// values.
void Write(OM::Object* o, const OM::AttributeId& att, const double* v, int n) {
    for (int i = 0; i < n; ++i) OM_set_real_elem(o, att, i, v[i]);
}

void Read(const VIEW_model_view* view, const OM::AttributeId& att, double* v, int n) {
    for (int i = 0; i < n; ++i) v[i] = OM_ask_real_elem(view, att, i);
}

}  // namespace

tag_t VIEW_create_model_view(tag_t part, const double matrix[9], const double origin[3], double drawing_scale,
                             const double reference_point[3]) {
    OM::Object* owner = part ? TAG_ask_pointer_of_tag(part) : nullptr;
    // All values are tested before the object is created, so refused input leaves no half-filled
    // view in the part. The negated comparison also refuses a NaN scale, and isfinite refuses an
    // infinite one.
    if (!owner || !matrix || !origin || !reference_point || !AllFinite(matrix, 9) || !AllFinite(origin, 3) ||
        !AllFinite(reference_point, 3) || !Orthonormal(matrix) || !(drawing_scale > 0.0) ||
        !std::isfinite(drawing_scale))
        ERROR_raise(__FILE__, __LINE__, VIEW_ERR_NOT_A_VIEW, "A view needs a part and finite, orthonormal values");
    OM::Object* view = OM_create_object(VIEW_model_viewClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(owner), view);
    Write(view, VIEW_model_view::matrixAttId, matrix, 9);
    Write(view, VIEW_model_view::originAttId, origin, 3);
    OM_set_real(view, VIEW_model_view::drawing_scaleAttId, drawing_scale);
    Write(view, VIEW_model_view::reference_pointAttId, reference_point, 3);
    return OM_ask_object_tag(view);
}

// Answers false for a tag that is no view, where the accessors below raise an error.
bool VIEW_is_model_view(tag_t view) { return ViewOrNull(view) != nullptr; }

void VIEW_ask_matrix(tag_t view, double matrix[9]) { Read(View(view), VIEW_model_view::matrixAttId, matrix, 9); }
void VIEW_ask_origin(tag_t view, double origin[3]) { Read(View(view), VIEW_model_view::originAttId, origin, 3); }
double VIEW_ask_drawing_scale(tag_t view) { return OM_ask_real(View(view), VIEW_model_view::drawing_scaleAttId); }
void VIEW_ask_reference_point(tag_t view, double point[3]) {
    Read(View(view), VIEW_model_view::reference_pointAttId, point, 3);
}

void VIEW_set_origin(tag_t view, const double origin[3]) {
    VIEW_model_view* object = View(view);
    // The tag is resolved before the origin is tested, and nothing is written until both have
    // passed, so a refused origin leaves the stored one as it was.
    if (!origin || !AllFinite(origin, 3))
        ERROR_raise(__FILE__, __LINE__, VIEW_ERR_NOT_A_VIEW, "A view's origin must be finite");
    Write(object, VIEW_model_view::originAttId, origin, 3);
}
