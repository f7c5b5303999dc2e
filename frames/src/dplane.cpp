// Datum planes: the entity's record (point, normal, display corners) and matrix,
// its creators, readers through occurrences, transform, display settings, copy
// and names, and the plane of a datum plane for the sketch library.
#include "frames/dplane.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "core/class_services.h"
#include "core/entity_copy.h"
#include "core/es_matrix.h"
#include "core/matrix.h"
#include "docu/es.h"
#include "docu/docunav.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/user_attributes.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/DPLANE.h"
#include "frames/dplane_face_face.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "planar/sket.h"
#include "show/datum_plane_grids.h"
#include "solidshape/datum_constr.h"
#include "solidshape/datum_csys_feature.h"
#include "timeline/cmcp.h"
#include "timeline/datum_features.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "timeline/fref_face.h"
#include "timeline/refs.h"
#include "tvkernel/tvkernel.h"
#include "datum_entity.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

constexpr int kRecord = RM_REAL_DATA_CODE;
constexpr int kRecordItems = 18;
// The quarter square of a datum coordinate system plane: 0.7 of the scale, halved.
constexpr double kCsysPlaneSize = 0.7 * 0.5;

DPLANE* Plane(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), DPLANEClassId))
        ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_NOT_A_DPLANE, "%s %u is not of class DPLANE_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "Deleted object", tag);
    return static_cast<DPLANE*>(object);
}

DPLANE* ValuePlane(tag_t tag) {
    DPLANE* plane = Plane(tag);
    if (MACH__checking_level > 0 && SO_is_so(tag)) ERROR_assertion_failed(__FILE__, __LINE__, "!SO_is_so( dplane )");
    return plane;
}

// Items [first, first + count) of the record of a prototype (or of a plane
// that is no occurrence).
void ReadPrototype(tag_t prototype, int first, int count, double* values) {
    Plane(prototype);
    rm403(prototype, kRecord, first, count, values);
}

void RequireFinite(const double* values, int count, const char* what) {
    if (!Orvo::Math::AllFinite(values, count))
        ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_INVALID_INPUT, "Datum plane %s is not finite", what);
}

void Write(DPLANE* plane, int first, int count, const double* values) {
    RM_set_modified(plane);
    rm413(OM_ask_object_tag(plane), kRecord, first, count, values);
}

}  // namespace

namespace Orvo {

// Each corner is tested against the plane through the point with the normal;
// one off the plane (beyond the length tolerance) is reported with its deviation.
void DPLANE::check_validity(OM_check_control_s*) {
    double record[kRecordItems];
    rm403(OM_ask_object_tag(this), kRecord, 1, kRecordItems, record);
    for (int i = 0; i < 4; ++i) {
        double deviation = 0.0;
        if (h638(record + 6 + 3 * i, record, record + 3, &deviation))
            OM_check_message_with_severity(
                1,
                "The dplane [&%p] center and corner points [%d] are not on the same plane, and the deviation is %.10f.",
                static_cast<void*>(this), i, deviation);
    }
}

char* DPLANE::ask_icon_name() const { return Frames::DatumIconName(this, "datumplane"); }

void DPLANE::implement_get_navigator_substructure(OM::Object* navigator) {
    Frames::AddDatumFeatureToNavigator(this, navigator, DATUM_is_frec_a_dplane, DATUM_is_an_absolute_dplane);
    if (OM::Object* grid = TAG_ask_pointer_of_tag(SKELETON_FindDatumPlaneGridFromDatumPlane(ask_tag())))
        DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &grid);
}

void DPLANE::highlight(DSS_highlight_context_s* context) {
    SO::highlight(context);
    SKELETON_HighlightSelectionLinesFromEntity(ask_tag(), context);
}

char* DPLANE::ask_journal_class_name() const { return SM_string_copy("DatumPlane"); }

SO_update_status_t DPLANE::update(SO_update_mode_t mode) { return Frames::UpdateDatum(this, "DPLANE", mode); }

bool DPLANE::is_displayable_in_part_nav(int flag) const { return flag == 0; }

OM::MethodicObject* DPLANE::ask_sid_context() const { return Frames::DatumSidContext(this); }

namespace {

// The role of a plane in the feature that owns it, as its name gives it.
std::string PlaneRoleSuffix(tag_t feature, tag_t plane) {
    if (DATUM_CSYS_is_csys_frec(feature)) {
        switch (DATUM_CSYS_ask_plane_index(feature, plane)) {
        case 0: return " YZ plane";
        case 1: return " XZ plane";
        default: return " XY plane";
        }
    }
    if (DOP_is_dop_frec(feature) && DOP_ask_plane(feature) == plane) return " Plane";
    return "";
}

}  // namespace

char* DPLANE::GetSid() const { return Frames::DatumSid(this, PlaneRoleSuffix); }

void DPLANE::ask_proxy_objects(PROXY_context* context, int* count, PROXY_set*** sets) {
    try {
        Frames::DatumProxyObjects(ask_tag(), context, count, sets);
    } catch (...) {
        ERROR_pass_on_caught(__FILE__, __LINE__);
    }
}

// ---- User attributes of the definition's source ---------------------------------------------

bool DPLANE::SupportUserAttributeSource() const { return true; }

bool DPLANE::HasUserAttributeSource() const { return GetUserAttributeSource() != nullptr; }

OM::Object* DPLANE::GetUserAttributeSource() const { return Frames::DatumUserAttributeSource(this); }

void DPLANE::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                          const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult*) {
    Attr::ProcessImplementOnReferenceResolved(this, parmsAttId, referrer, attribute, change, "DPLANE");
}

void DPLANE::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                        OM::MethodicObject* changed, OM::ChangedFlags flags, bool*) {
    Attr::ProcessImplementNotifyOnUpdate(this, referrer, attribute, changed, flags, "DPLANE");
}

// The copy is a plane of the work part without definition, with the source's
// point, normal, matrix, corners and display settings (a plane that took only
// point and normal would keep a matrix and corners that do not lie on it); a
// definition copied onto it places it at its update. A copy of a plane that a link
// feature made (a linked plane or datum coordinate system) shows as the source
// does, unless it is a smart copy placed in another part than the source.
int DPLANE::copy_so(CMCP_closure* closure, tag_t* copy) {
    const tag_t source = OM_ask_object_tag(this);
    const tag_t made = DPLANE__create(CONTEXT_ask_work_part(), -1);
    DPLANE* plane = Plane(made);
    plane->SetScalingWithZoom(GetScalingWithZoom());
    plane->SetIsDatumCsysPlane(GetIsDatumCsysPlane());
    plane->SetDisplayScaleFactor(GetDisplayScaleFactor());
    double record[kRecordItems];
    rm403(source, kRecord, 1, kRecordItems, record);
    Write(plane, 1, kRecordItems, record);
    DPLANE__set_matrix(made, DPLANE_ask_matrix(source));
    // An attribute display of the copy goes with the corners it took.
    ES_edit_att_display_location(made, 12, record + 6);
    Core::EnterEntityCopy(closure, *this, made);
    if (copy) *copy = made;
    const int result = SO::copy_so(closure, copy);
    if (SO_is_so(made) && PART_ask_part_of_object(made) != PART_ask_part_of_object(source)) return result;
    if (Frames::DatumLinkFeature(source, RIPL_FEATURE_datum_plane) != NULL_TAG)
        Frames::CopyLinkedVisibility(source, made);
    return result;
}

}  // namespace Orvo

namespace {

// The plane of a datum plane for the sketch library: its point, unit normal and
// display corners (an occurrence's carried into the assembly). The class table
// hands it datum planes and their occurrences only.
bool DatumPlaneOfTag(tag_t tag, SKET_plane_s* plane) {
    const Point3 p = DPLANE_ask_point(tag);
    const Vector3 n = DPLANE_ask_direction(tag);
    std::copy(p.data(), p.data() + 3, plane->point);
    std::copy(n.data(), n.data() + 3, plane->normal);
    double corners[4][3];
    DPLANE_ask_end_points(tag, corners);
    plane->extent_count = 4;
    for (int i = 0; i < 4; ++i) std::copy(corners[i], corners[i] + 3, plane->extent[i]);
    return true;
}

}  // namespace

namespace {

// The checker of datum planes: the plane's own validity check; bad (5) when it
// reported anything.
int DPLANE_check_entity(tag_t tag, OM_check_control_s* control, void*) {
    auto* plane = dynamic_cast<DPLANE*>(TAG_ask_pointer_of_tag(tag));
    if (!plane) return 0;
    const std::size_t before = control ? control->messages.size() : 0;
    plane->check_validity(control);
    return control && control->messages.size() > before ? 5 : 0;
}

}  // namespace

void DPLANE_init_module() {
    RM_set_type_class_mapping(DPLANE_TYPE, 0, DPLANEClassId);
    // Start-up may run more than once: the checker is added once.
    static const bool checkerAdded = (RM_add_entity_checker(DPLANE_TYPE, &DPLANE_check_entity, nullptr), true);
    (void)checkerAdded;
    CLASS_services_s services{};
    services.datum_plane = &DatumPlaneOfTag;
    CLASS_register_family_services(DPLANEClassId, services);
}

tag_t DPLANE__create(tag_t part, int definitionClassId) {
    OM::Object* object = OM_create_object(DPLANEClassId);
    const tag_t tag = RM_init_entity(object, part);
    static_cast<RM_entity*>(object)->condemn();
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(RM_ask_rm_part_of_entity(tag), identity, ES_MATRIX_NEW, &matrix);
    ES_set_matrix_of_entity(tag, matrix);
    const double record[kRecordItems] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    rm203(tag, kRecord, kRecordItems, record);
    if (definitionClassId != -1)
        static_cast<DPLANE*>(object)->SetParms(static_cast<SO_parms*>(OM_create_object(definitionClassId)));
    return tag;
}

tag_t DPLANE_create_doubles(tag_t part, SO_update_option_t option, const Point3& point, const MTX3_s& matrix) {
    // Refused before the plane is made: rows that are not orthonormal would
    // otherwise fail only at the matrix write, with the plane already made.
    RequireFinite(point.data(), 3, "point");
    if (!Math::AllFinite(matrix.m, 9))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
    if (!MTX3_is_ortho_normal(&matrix)) {
        if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "MTX3_is_ortho_normal( matrix )");
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
    }
    const tag_t tag = DPLANE__create(part, -1);
    DPLANE_set_point(tag, point);
    DPLANE_set_direction(tag, {matrix.m[6], matrix.m[7], matrix.m[8]});
    DPLANE_set_matrix(tag, matrix);
    SO_update_called_from_create(tag, option);
    return tag;
}

void DPLANE__set_point(tag_t dplane, const Point3& point) { Write(Plane(dplane), 1, 3, point.data()); }
void DPLANE_set_point(tag_t dplane, const Point3& point) {
    DPLANE* plane = ValuePlane(dplane);
    RequireFinite(point.data(), 3, "point");
    Write(plane, 1, 3, point.data());
}
void DPLANE__set_direction(tag_t dplane, const Vector3& normal) { Write(Plane(dplane), 4, 3, normal.data()); }
void DPLANE_set_direction(tag_t dplane, const Vector3& normal) {
    DPLANE* plane = ValuePlane(dplane);
    RequireFinite(normal.data(), 3, "normal");
    Write(plane, 4, 3, normal.data());
}

namespace {

// The matrix write of DPLANE__set_matrix; `built` says the rows are a frame
// MTX3_init_z built (or its identity), orthonormal by construction, which
// needs no test.
void SetMatrix(tag_t dplane, const MTX3_s& matrix, bool built) {
    DPLANE* plane = Plane(dplane);
    const tag_t current = ES_ask_matrix_tag_of_entity(dplane);
    // A matrix that only this plane refers to is its own: the new rows are written
    // into it, as any other value of the plane. One that others share stays
    // theirs, and the plane gets a matrix of its own.
    if (current != NULL_TAG && OM_count_references_to_tag(current) == 1 && !OCC_is_occurrence(current)) {
        if (!built && !MTX3_is_ortho_normal(&matrix))
            ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
        MATRIX_set_raw_data(current, matrix.m);
        RM_set_modified(plane);
        return;
    }
    tag_t made = NULL_TAG;
    ES_create_matrix_in_part(RM_ask_rm_part_of_entity(dplane), matrix.m, ES_MATRIX_NEW, &made);
    if (made != current) ES_replace_matrix_of_entity(dplane, made);
}

}  // namespace

void DPLANE__set_matrix(tag_t dplane, const MTX3_s& matrix) { SetMatrix(dplane, matrix, false); }

void DPLANE__set_frame_of_normal(tag_t dplane, const MTX3_s& frame) { SetMatrix(dplane, frame, true); }

void DPLANE_set_matrix(tag_t dplane, const MTX3_s& matrix) {
    ValuePlane(dplane);
    DPLANE__set_matrix(dplane, matrix);
}

void DPLANE__set_end_points(tag_t dplane, const double corners[4][3]) { Write(Plane(dplane), 7, 12, corners[0]); }
void DPLANE__set_point_normal_and_end_points(tag_t dplane, const Point3& point, const Vector3& normal,
                                             const double corners[4][3]) {
    double record[kRecordItems];
    std::copy(point.data(), point.data() + 3, record);
    std::copy(normal.data(), normal.data() + 3, record + 3);
    std::copy(corners[0], corners[0] + 12, record + 6);
    Write(Plane(dplane), 1, kRecordItems, record);
}
void DPLANE_set_end_points(tag_t dplane, const double corners[4][3]) {
    DPLANE* plane = ValuePlane(dplane);
    RequireFinite(corners[0], 12, "corner");
    // Grids laid over the plane follow its rectangle when a corner moves beyond
    // the length tolerance.
    double stored[4][3];
    rm403(dplane, kRecord, 7, 12, stored[0]);
    const double tol = EQ_ask_length_tolerance();
    for (int i = 0; i < 4; ++i)
        if (Math::Distance2(stored[i], corners[i]) > tol * tol) {
            SKELETON_UpdateDatumPlaneGrid(dplane, corners);
            break;
        }
    Write(plane, 7, 12, corners[0]);
}

Point3 DPLANE__ask_point(tag_t dplane) {
    const tag_t prototype = OCC_ask_prototype_of_occ(dplane);
    Point3 p;
    ReadPrototype(prototype, 1, 3, p.data());
    if (prototype != dplane) OCC_transform_point(p.data(), dplane, p.data());
    return p;
}

Vector3 DPLANE__ask_direction(tag_t dplane) {
    const tag_t prototype = OCC_ask_prototype_of_occ(dplane);
    double n[3];
    ReadPrototype(prototype, 4, 3, n);
    if (prototype != dplane) OCC_transform_vector(n, dplane, n);
    Vector3 unit;
    double length = 0.0;
    VEC3_unitize(n, Numera::kZeroVectorTolerance, &length, unit.data());
    return unit;
}

void DPLANE__ask_end_points(tag_t dplane, double corners[4][3]) {
    // A plane normal to a face-face intersection line keeps its corners in its
    // definition; that query answers zeros for an occurrence, so it is asked of
    // the prototype, and the corners are carried into the assembly after.
    const tag_t prototype = OCC_ask_prototype_of_occ(dplane);
    if (Orvo::Geometry::IsDplaneNormalToFaceFaceIntersectionLineObject(prototype)) {
        Point3 c[4];
        Orvo::Geometry::AskCornerPointsOfDplaneNormalToFaceFaceIntersectionLine(prototype, &c[0], &c[1], &c[2], &c[3]);
        for (int i = 0; i < 4; ++i) std::copy(c[i].data(), c[i].data() + 3, corners[i]);
    } else {
        ReadPrototype(prototype, 7, 12, corners[0]);
    }
    if (prototype != dplane)
        for (int i = 0; i < 4; ++i) OCC_transform_point(corners[i], dplane, corners[i]);
}

Point3 DPLANE__ask_center_point(tag_t dplane) {
    double c[4][3];
    DPLANE__ask_end_points(dplane, c);
    Point3 centre;
    for (int d = 0; d < 3; ++d) centre.data()[d] = ((c[3][d] + c[2][d]) / 2 + (c[1][d] + c[0][d]) / 2) / 2;
    return centre;
}

MTX3_s DPLANE__ask_matrix(tag_t dplane) {
    const tag_t prototype = OCC_ask_prototype_of_occ(dplane);
    double n[3];
    ReadPrototype(prototype, 4, 3, n);
    MTX3_s m;
    ES_ask_matrix_values_of_entity(prototype, m.m);
    if (VEC3_dot(m.m + 6, n) >= 0.0) return m;
    // Y and Z turned over, X kept: the Z axis along the stored normal.
    const double y[3] = {-m.m[3], -m.m[4], -m.m[5]}, z[3] = {-m.m[6], -m.m[7], -m.m[8]};
    MTX3_init_y_z(y, z, &m);
    return m;
}

Point3 DPLANE_ask_point(tag_t dplane) { return DPLANE__ask_point(dplane); }
Vector3 DPLANE_ask_direction(tag_t dplane) { return DPLANE__ask_direction(dplane); }
void DPLANE_ask_end_points(tag_t dplane, double corners[4][3]) { DPLANE__ask_end_points(dplane, corners); }
Point3 DPLANE_ask_center_point(tag_t dplane) { return DPLANE__ask_center_point(dplane); }
MTX3_s DPLANE_ask_matrix(tag_t dplane) { return DPLANE__ask_matrix(dplane); }

void DPLANE_transform(tag_t dplane, const MTX4_s* matrix) {
    DPLANE* plane = Plane(dplane);
    if (SO_is_so(dplane)) return;
    double record[kRecordItems];
    rm403(dplane, kRecord, 1, kRecordItems, record);
    MTX4_transform_point(matrix, record, record);
    MTX4_transform_vector(matrix, record + 3, record + 3);
    for (int i = 0; i < 4; ++i) MTX4_transform_point(matrix, record + 6 + 3 * i, record + 6 + 3 * i);
    MTX3_s rotation, current, turned;
    MTX4_ask_rotation(matrix, &rotation);
    ES_ask_matrix_values_of_entity(dplane, current.m);
    MTX3_multiply_t(&rotation, &current, &turned);
    for (int r = 0; r < 3; ++r) {
        double length = 0.0;
        VEC3_unitize(turned.m + 3 * r, Numera::kZeroVectorTolerance, &length, turned.m + 3 * r);
    }
    RequireFinite(record, kRecordItems, "image");
    // A shear or an uneven scale leaves the unitised rows out of square: refused
    // before anything is written, so that the plane is never left half moved.
    if (!Math::AllFinite(turned.m, 9) || !MTX3_is_ortho_normal(&turned))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
    Write(plane, 1, kRecordItems, record);
    DPLANE__set_matrix(dplane, turned);
}

// The internal setters act on the plane they are given, with or without a
// definition; the class is checked all the same, so that another object's
// attributes are never written.
void DPLANE__set_fixed_flag(tag_t dplane, bool fixed) { Plane(dplane)->SetScalingWithZoom(fixed); }
void DPLANE_set_fixed_flag(tag_t dplane, bool fixed) { ValuePlane(dplane)->SetScalingWithZoom(fixed); }
bool DPLANE__ask_fixed_flag(tag_t dplane) { return Plane(OCC_ask_prototype_of_occ(dplane))->GetScalingWithZoom(); }
bool DPLANE_ask_fixed_flag(tag_t dplane) { return DPLANE__ask_fixed_flag(dplane); }
void DPLANE__set_datum_csys_plane(tag_t dplane, bool csysPlane) { Plane(dplane)->SetIsDatumCsysPlane(csysPlane); }
void DPLANE_set_datum_csys_plane(tag_t dplane, bool csysPlane) { ValuePlane(dplane)->SetIsDatumCsysPlane(csysPlane); }
bool DPLANE__is_datum_csys_plane(tag_t dplane) {
    return Plane(OCC_ask_prototype_of_occ(dplane))->GetIsDatumCsysPlane();
}
bool DPLANE_is_datum_csys_plane(tag_t dplane) { return DPLANE__is_datum_csys_plane(dplane); }
void DPLANE__set_display_scale_factor(tag_t dplane, double scale) {
    DPLANE* plane = Plane(dplane);
    RequireFinite(&scale, 1, "display scale");
    plane->SetDisplayScaleFactor(scale);
}
void DPLANE_set_display_scale_factor(tag_t dplane, double scale) {
    DPLANE* plane = ValuePlane(dplane);
    RequireFinite(&scale, 1, "display scale");
    plane->SetDisplayScaleFactor(scale);
}
double DPLANE__ask_display_scale_factor(tag_t dplane) {
    return Plane(OCC_ask_prototype_of_occ(dplane))->GetDisplayScaleFactor();
}
double DPLANE_ask_display_scale_factor(tag_t dplane) { return DPLANE__ask_display_scale_factor(dplane); }
double DPLANE_ask_datum_csys_plane_size(double displayScaleFactor) { return displayScaleFactor * kCsysPlaneSize; }

void DPLANE_setSketchPlaneOfSlaveCSYS(tag_t dplane, int mark) {
    OM_set_int(Plane(OCC_ask_prototype_of_occ(dplane)), DPLANE::isSketchPlaneOfSlaveCSYSAttId, mark);
}
int DPLANE_isSketchPlaneOfSlaveCSYS(tag_t dplane) {
    return OM_ask_int(Plane(OCC_ask_prototype_of_occ(dplane)), DPLANE::isSketchPlaneOfSlaveCSYSAttId);
}

void DPLANE_set_flip_normal_option(tag_t dplane, bool flip) { Plane(dplane)->SetFlipNormal(flip); }
bool DPLANE_ask_flip_normal_option(tag_t dplane) { return Plane(OCC_ask_prototype_of_occ(dplane))->GetFlipNormal(); }

namespace {

constexpr int kFaceFreeVersion = 0x2000;
constexpr int kFaceFreeMethod = 21;

// The host faces bounding both kernel edges, in the first edge's order.
std::vector<tag_t> CommonFaces(int first, int second) {
    int n1 = 0, n2 = 0;
    TK_ENTITY_t *faces1 = nullptr, *faces2 = nullptr;
    std::vector<tag_t> common;
    if (TK_EDGE_ask_faces(first, &n1, &faces1) == TK_ERROR_no_errors &&
        TK_EDGE_ask_faces(second, &n2, &faces2) == TK_ERROR_no_errors)
        for (int i = 0; i < n1; ++i)
            if (std::find(faces2, faces2 + n2, faces1[i]) != faces2 + n2) common.push_back(pxlook(faces1[i]));
    TK_MEMORY_free(faces1);
    TK_MEMORY_free(faces2);
    return common;
}

// The face of an entity's feature; `seen` holds the entities on the way, so a
// chain of datum planes that leads back to itself ends with no face.
bool AssociatedFace(tag_t entity, std::vector<tag_t>& seen, tag_t* face) {
    *face = NULL_TAG;
    if (std::find(seen.begin(), seen.end(), entity) != seen.end()) return false;
    seen.push_back(entity);
    const tag_t feature = MODL_ask_feature_of_rm_entity(entity);
    if (feature == NULL_TAG) return false;
    CONSTR_MNGMT_data_t record;
    DATUM_CONSTR_get_constraint_data(FREC_ask_parms(feature), true, &record);
    if (record.version >= kFaceFreeVersion && record.method_type == kFaceFreeMethod) return false;

    int count = 0;
    tag_t* parents = nullptr;
    FMI_invoke_ask_parents(feature, 1, &count, &parents);
    std::vector<tag_t> edges;
    tag_t faceReference = NULL_TAG;
    for (int i = 0; i < count && faceReference == NULL_TAG; ++i) {
        if (OM::TagIfLoadedOfClass<FACE_REFERENCE>(parents[i]))
            faceReference = parents[i];
        else if (OM::TagIfLoadedOfClass<EDGE_REFERENCE>(parents[i]))
            edges.push_back(parents[i]);
    }
    SM_free(parents);

    if (edges.size() == 2 && EREF_is_solid_eref(edges[0]) && EREF_is_solid_eref(edges[1])) {
        const std::vector<tag_t> common = CommonFaces(EREF_ask_edge_of_eref(edges[0]), EREF_ask_edge_of_eref(edges[1]));
        bool found = false;
        for (tag_t f : common) {
            *face = f;
            found = found || f != NULL_TAG;
        }
        return found;
    }
    if (faceReference == NULL_TAG) return false;
    if (FREF_is_solid_fref(faceReference)) {
        *face = pxlook(ES_solid_ask_tavrid_tag(FREF_ask_zw_eid(faceReference)));
        return *face != NULL_TAG;
    }
    return AssociatedFace(FREF_ask_zw_eid(faceReference), seen, face);
}

}  // namespace

bool DPLANE_isAssociatedWithFace(tag_t dplane, tag_t* face) {
    *face = NULL_TAG;
    Plane(dplane);
    std::vector<tag_t> seen;
    return AssociatedFace(dplane, seen, face);
}
