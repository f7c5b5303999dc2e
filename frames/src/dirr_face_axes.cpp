// Directions from a face or plane as a whole: the axis of a cylindrical or conical
// face (which keeps its sense across updates by adjusting its own flip), the face
// normal at the face point nearest to a point, and the normal of a planar face, a
// plane or a datum plane.
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bodydata/ki.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/geometry_factory.h"
#include "core/input_checks.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "tvkernel/tvkernel.h"
#include "dirr_internal.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;

namespace {

constexpr int kNotAFaceCode = 1520038;
constexpr int kNotSymmetricCode = 1520006;
constexpr int kZeroCode = 1520008;
constexpr int kCannotComputeCode = 1520028;
constexpr int kNotPlanarCode = 1520005;

// The stored vector and the new axis count as parallel within 0.1 degree, the
// largest drift of a face's axis between two updates that keeps its sense.
const double kSenseKeepingSine = std::sin(0.1 * Math::kRadiansPerDegree);

// A solid face, or an occurrence of one (the record manager answers for its
// prototype).
bool IsSolidFace(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(OCC_ask_prototype_of_occ(tag), &type, &subtype);
    return type == PX_SOLID_TYPE && subtype == PX_SOLID_FACE;
}

const char* ClassNameOf(tag_t tag) {
    OM::Object* object = tag != NULL_TAG ? OM::TagToPointerOrNull<OM::Object>(tag) : nullptr;
    return object ? OM_ask_class_name(object->GetClassId()) : "NULL";
}

const char* NameOf(tag_t tag) {
    const char* name = tag != NULL_TAG ? OM_ask_debug_object_name_of_tag(tag) : nullptr;
    return name ? name : "NULL";
}


// The centre of the face's box.
Point3 BoxCentre(tag_t face) {
    double lo[3], hi[3];
    if (PX_face_ask_box(face, lo, hi) != 0)
        ERROR_raise(__FILE__, __LINE__, kCannotComputeCode, "Cannot compute direction on face %u", face);
    return {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
}

struct FaceData {
    int type = 0;
    Point3 point;
    Vector3 direction;
    int sense = 1;
};

FaceData AskFaceData(tag_t face) {
    FaceData data;
    double box[6], radius = 0.0, second = 0.0;
    if (TX_face_ask_data(face, &data.type, data.point.data(), data.direction.data(), box, &radius, &second,
                         &data.sense) != 0)
        ERROR_raise(__FILE__, __LINE__, kCannotComputeCode, "Cannot compute direction on face %u", face);
    return data;
}

// The vector unitised; a zero one raises 1520008 naming the face.
Vector3 UnitOrRaise(const Vector3& v, tag_t face) {
    Vector3 unit;
    double length = 0.0;
    if (VEC3_unitize(v.data(), Numera::kZeroVectorTolerance, &length, unit.data()) == 0 ||
        !Math::AllFinite(unit.data(), 3))
        ERROR_raise(__FILE__, __LINE__, kZeroCode, "Direction vector of face %u is zero", face);
    return unit;
}

template <class Parms>
tag_t CreateWith(tag_t part, SO_update_option_t option, int classId, Parms setUp) {
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, classId);
        setUp(SO_ask_parms(dirr));
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

}  // namespace

namespace Orvo {

// The axis keeps pointing the way it pointed before when the face's axis
// reverses: while the new axis stays within 0.1 degree of the stored vector's
// line, `flip` is set so that the result lies on the stored vector's side. (The
// side is told by the sign of their dot product; a test for an exact reversal
// would lose the sense on any drift of the axis.) An update after modelling and
// the first evaluation take the axis as it comes.
SO_evaluate_status_t DIRR_axis_of_surface_parms::evaluate_dirr_parms(SO_update_mode_t mode, const Point3*,
                                                                     const Vector3* oldVector, Point3* newPoint,
                                                                     Vector3* newVector) {
    const tag_t dirr = AskOwner()->ask_tag();
    const tag_t face = GetFace();
    if (!IsSolidFace(face) && !Geometry::Factory::IsFace(face))
        ERROR_raise(__FILE__, __LINE__, kNotAFaceCode, "%s %u is not of class ES_solid_face_c", ClassNameOf(face),
                    face);
    Point3 anchor = BoxCentre(face);
    const FaceData data = AskFaceData(face);
    if (SO_is_qv6_version_set(dirr)) anchor = data.point;
    if (data.type != TK_CLASS_cyl && data.type != TK_CLASS_cone)
        ERROR_raise(__FILE__, __LINE__, kNotSymmetricCode, "Face %u is not symmetric", face);
    const Vector3 axis = UnitOrRaise(data.direction, face);
    if (SO_ask_update_option(dirr) != SO_update_after_modeling && mode != SO_update_mode_initial &&
        VEC3_is_parallel(oldVector->data(), axis.data(), kSenseKeepingSine)) {
        const bool antiparallel = Math::Dot(oldVector->data(), axis.data()) < 0.0;
        if (antiparallel != GetFlip()) SetFlip(!GetFlip());
    }
    *newPoint = anchor;
    *newVector = GetFlip() ? -1.0 * axis : axis;
    return SO_evaluate_ok;
}

// The normal of the face at the point of its surface nearest to the point (on
// the underlying surface: a point far outside the face gets the normal of the
// surface's extension), turned with the face and reversed with `flip`.
SO_evaluate_status_t DIRR_nor_to_surf_pt_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    Point3* newPoint, Vector3* newVector) {
    tag_t face = GetFace();
    if (!IsSolidFace(face))
        ERROR_severe(__FILE__, __LINE__, kCannotComputeCode, "%s is not of class ES_solid_face_c while evaluating %s",
                     NameOf(face), OM_ask_debug_object_name(this));
    const int kernelFace = es7010_occ(&face);
    TK_LOGICAL_t alive = 0;
    if (kernelFace == 0 || TK_ENTITY_is(kernelFace, &alive) != TK_ERROR_no_errors || !alive)
        ERROR_raise(__FILE__, __LINE__, kCannotComputeCode, "Cannot find tavrid tag for face %s while evaluating %s ",
                    NameOf(face), OM_ask_debug_object_name(this));
    TK_ENTITY_t surface = 0;
    TK_LOGICAL_t opposed = 0;
    if (TK_FACE_ask_oriented_surf(kernelFace, &surface, &opposed) != TK_ERROR_no_errors || surface == 0)
        ERROR_raise(__FILE__, __LINE__, kCannotComputeCode, "Cannot find surface for face %s while evaluating %s ",
                    NameOf(face), OM_ask_debug_object_name(this));

    Point3 anchor;
    ES_ask_coordinates_of_point(GetPoint(), anchor.data());
    const bool occurrence = OCC_is_occurrence(face);
    Point3 local = anchor;
    if (occurrence) OCC_untransform_point(anchor.data(), face, local.data());
    double factors[2];
    PART_ask_tv_scale_factors(GetPoint(), factors);
    const TK_VECTOR_s position{{local.x * factors[1], local.y * factors[1], local.z * factors[1]}};
    const TK_range_o_s options{2, TK_range_bound_none, 0, 0, 0, TK_range_type_minimum, 0.0};
    int result = 0;
    TK_range_1_r_s range{};
    if (TK_GEOM_range_vector(surface, &position, &options, &result, &range) != TK_ERROR_no_errors ||
        result != TK_range_found)
        ERROR_raise(__FILE__, __LINE__, kCannotComputeCode,
                    "Given point (%g %g %g) does not lie in the proximity of the face %s while evaluating %s", anchor.x,
                    anchor.y, anchor.z, NameOf(face), OM_ask_debug_object_name(this));
    TK_VECTOR_s at[1];
    TK_VECTOR_s normal{};
    if (TK_SURF_eval_with_normal(surface, TK_UV_s{{range.end.parameters[0], range.end.parameters[1]}}, 0, 0, at,
                                 &normal) != TK_ERROR_no_errors)
        ERROR_raise(__FILE__, __LINE__, kCannotComputeCode, "Cannot compute direction on face %u", face);
    Vector3 n{normal.coord[0], normal.coord[1], normal.coord[2]};
    if (opposed) n = -1.0 * n;
    if (GetFlip()) n = -1.0 * n;
    if (occurrence) {
        Vector3 carried;
        OCC_transform_direction(n.data(), face, carried.data());
        n = carried;
    }
    *newPoint = anchor;
    *newVector = n;
    return SO_evaluate_ok;
}

// The normal of a planar face (newer directions, and those read by feature
// records: the face's own normal; older ones: its surface's), of a plane or of a
// datum plane, reversed with `flip`.
SO_evaluate_status_t DIRR_plane_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                           Point3* newPoint, Vector3* newVector) {
    const tag_t dirr = AskOwner()->ask_tag();
    tag_t plane = GetPlane();
    Point3 anchor;
    Vector3 normal;
    const bool sketch = SKET_is_sketch(plane);
    const bool solidFace = !sketch && IsSolidFace(plane);
    if (sketch) {
        // A sketch's plane record holds its X, Y and Z rows and then its origin.
        double record[12];
        estc12(plane, record);
        anchor = {record[9], record[10], record[11]};
        normal = {record[6], record[7], record[8]};
    } else if (solidFace || Geometry::Factory::IsFace(plane)) {
        anchor = BoxCentre(plane);
        const FaceData data = AskFaceData(plane);
        if (data.type != TK_CLASS_plane)
            ERROR_raise(__FILE__, __LINE__, kNotPlanarCode, "Face %u is not planar", plane);
        normal = data.direction;
        if (solidFace && (SO_is_v1701_version_set(dirr) || SO_has_parent_frecs(dirr, true))) {
            // The kernel's own answer whether the face runs against its surface
            // turns the surface normal into the face's. (The face data's sense is
            // that same answer here: applying both would undo the turn.)
            int surface = 0, reversed = 0;
            const int kernelFace = es7010_occ(&plane);
            if (KI_idsoff(kernelFace, &surface, &reversed) != KI_ERROR_none)
                ERROR_raise(__FILE__, __LINE__, kCannotComputeCode, "Cannot compute direction on face %u", plane);
            if (reversed) normal = -1.0 * normal;
        }
        normal = UnitOrRaise(normal, plane);
    } else {
        double data[6];
        ES_ask_plane_data(plane, data);
        anchor = {data[0], data[1], data[2]};
        normal = {data[3], data[4], data[5]};
    }
    *newPoint = anchor;
    *newVector = GetFlip() ? -1.0 * normal : normal;
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t DIRR_create_axis_of_surface(tag_t part, SO_update_option_t option, tag_t face, bool flip) {
    if (CAEGEOM_UTILITY_has_cae_input(&face, 1))
        return CAEGEOM_UTILITY_dirr_create_axis_of_surface(part, option, face, flip);
    return CreateWith(part, option, DIRR_axis_of_surface_parmsClassId, [&](SO_parms* parms) {
        auto* axis = static_cast<DIRR_axis_of_surface_parms*>(parms);
        axis->SetFace(face);
        axis->SetFlip(flip);
    });
}

tag_t DIRR_create_nor_to_surf_pt(tag_t part, SO_update_option_t option, tag_t face, tag_t point, bool flip) {
    if (CAEGEOM_UTILITY_has_cae_input(&face, 1))
        return CAEGEOM_UTILITY_dirr_create_nor_to_surf_pt(part, option, face, point, flip);
    return CreateWith(part, option, DIRR_nor_to_surf_pt_parmsClassId, [&](SO_parms* parms) {
        auto* normal = static_cast<DIRR_nor_to_surf_pt_parms*>(parms);
        normal->SetFace(face);
        normal->SetPoint(point);
        normal->SetFlip(flip);
    });
}

tag_t DIRR_create_plane(tag_t part, SO_update_option_t option, tag_t plane, bool flip) {
    if (CAEGEOM_UTILITY_has_cae_input(&plane, 1)) return CAEGEOM_UTILITY_dirr_create_plane(part, option, plane, flip);
    // A plane, a datum plane, a face or a sketch; anything else has no normal.
    Core::RequireInput(Core::InputIs(plane, Core::InputKind::Planar) || (Core::InputIsSet(plane) && SKET_is_sketch(plane)),
                       plane, DIRR_ERR_INVALID_INPUT, "PLANE_c, DPLANE_c, a face or a sketch");
    return CreateWith(part, option, DIRR_plane_parmsClassId, [&](SO_parms* parms) {
        auto* normal = static_cast<DIRR_plane_parms*>(parms);
        normal->SetPlane(plane);
        normal->SetFlip(flip);
    });
}

void DIRR_get_nor_to_surf_pt_parms(tag_t dirr, tag_t* face, tag_t* point, bool* flip) {
    *face = *point = NULL_TAG;
    const auto* parms = Frames::DefinitionOf<DIRR_nor_to_surf_pt_parms>(dirr);
    if (!parms) return;
    *face = parms->GetFace();
    *point = parms->GetPoint();
    *flip = parms->GetFlip();
}

bool DIRR_is_axis_of_surface_parms(tag_t dirr) {
    return Frames::DefinitionOf<DIRR_axis_of_surface_parms>(dirr) != nullptr;
}

void DIRR_transform_axis_of_surface_parms(tag_t dirr, const MTX4_s* matrix) {
    // Any direction may be carried so, associative ones too; the forced transform
    // refuses a tag of another class (660008) before anything is written.
    DIRR_transform_forced(dirr, matrix);
}
