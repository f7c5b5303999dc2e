// "PointCollection": the points of a part. Each creation method hands its inputs
// to the creator of its definition method; the definition methods whose creators
// the point family does not offer yet answer that they cannot make the point
// (JA_ERR_NOT_AVAILABLE), after the checks of their inputs that do not need the
// creator.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <vector>

#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_smart_object.h"
#include "automation/jax_common.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/ustring.h"
#include "calculus/conic_angle.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "core/geometry_factory.h"
#include "core/geometry_interfaces.h"
#include "core/input_checks.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "points/point.h"
#include "points/point_along_curve.h"
#include "points/point_annotation.h"
#include "points/point_drawing.h"
#include "points/point_from_points.h"
#include "points/point_from_scalars.h"
#include "points/intersection_data.h"
#include "points/point_intersection.h"
#include "points/point_on_conic.h"
#include "points/point_on_curve.h"
#include "points/point_extract.h"
#include "points/point_on_datum.h"
#include "points/point_on_surface.h"
#include "points/virtual_point_support.h"
#include "docutools/docutools.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "tvkernel/tvkernel.h"
#include "scriptor/interfaces.h"
#include "scriptor/session_update.h"

namespace {

constexpr const char* kSource = "jax_point_collection";
// Faces of the analysis application.
constexpr int kCaeEntityType = 31;
constexpr int kCaeFaceSubtype = 9;

SO_update_option_t Option(JA_SMART_OBJECT_update_option option) { return static_cast<SO_update_option_t>(option); }

}  // namespace

int JAX_POINT_COLLECTION_create_point(tag_t object, const Orvo::Math::Point3* coordinates, tag_t* point) {
    const double xyz[3] = {coordinates->x, coordinates->y, coordinates->z};
    ES_create_point_in_part_condemn(object, xyz, point);
    return 0;
}

int JAX_POINT_COLLECTION_create_point_offset(tag_t object, tag_t offset, tag_t offsetPoint,
                                             JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create("JAX_POINT_COLLECTION_create_point_offset", {offset, offsetPoint}, {offset, offsetPoint}, point,
                      [&] { return POINT_create_offset(object, Option(updateOption), offsetPoint, offset); });
}

// A face whose handler says points on surface cannot be made on it is refused
// first; the face itself stays on the delete log.
int JAX_POINT_COLLECTION_create_point_on_surface(tag_t object, tag_t face, tag_t scalarU, tag_t scalarV,
                                                 JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    JA__assert(object != NULL_TAG && face != NULL_TAG, "part != NULL_TAG && face != NULL_TAG", kSource, __LINE__);
    if (Orvo::Geometry::Factory::IsFace(face)) {
        const auto facePtr = Orvo::Geometry::Factory::GetFace(face);
        JA__assert(facePtr.get() != nullptr, "facePtr.get() != NULL", kSource, __LINE__);
        if (facePtr && !facePtr->SupportsPointOnSurface()) JA__raise_not_available(face);
    }
    return JA__create("JAX_POINT_COLLECTION_create_point_on_surface", {scalarU, scalarV}, {face, scalarU, scalarV},
                      point,
                      [&] { return POINT_create_on_surface(object, Option(updateOption), face, scalarU, scalarV); });
}

int JAX_POINT_COLLECTION_create_point_view_two_curves(tag_t object, tag_t view, tag_t edgeCurve1, tag_t edgeCurve2,
                                                      const Orvo::Math::Point3* helpPt,
                                                      JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    JA__assert(object != NULL_TAG && view != NULL_TAG && edgeCurve1 != NULL_TAG && edgeCurve2 != NULL_TAG,
               "part != NULL_TAG && view != NULL_TAG && curve1 != NULL_TAG && curve2 != NULL_TAG", kSource, __LINE__);
    return JA__create("JAX_POINT_COLLECTION_create_point_view_two_curves", {edgeCurve1, edgeCurve2},
                      {view, edgeCurve1, edgeCurve2}, point, [&] {
                          return POINT_create_view_two_curves(object, Option(updateOption), edgeCurve1, edgeCurve2,
                                                              view, helpPt);
                      });
}

int JAX_POINT_COLLECTION_create_point_on_curve(tag_t object, tag_t edgeCurve, tag_t scalarT,
                                               JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create("JAX_POINT_COLLECTION_create_point_on_curve", {edgeCurve, scalarT}, {edgeCurve, scalarT}, point,
                      [&] { return POINT_create_on_curve(object, Option(updateOption), edgeCurve, scalarT, false); });
}

int JAX_POINT_COLLECTION_create_point_on_curve(tag_t object, tag_t edgeCurve, tag_t scalarT,
                                               JA_POINT_COLLECTION_on_curve_location_option locationOption,
                                               JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create(
        "JAX_POINT_COLLECTION_create_point_on_curve", {edgeCurve, scalarT}, {edgeCurve, scalarT}, point, [&] {
            return POINT_create_on_curve(object, Option(updateOption), edgeCurve, scalarT,
                                         static_cast<POINT_on_curve_location_option_t>(locationOption), false);
        });
}

int JAX_POINT_COLLECTION_create_point_on_curve_1(tag_t object, tag_t edgeCurve, tag_t scalarT,
                                                 JA_SMART_OBJECT_update_option updateOption, bool usereverseparameter,
                                                 tag_t* point) {
    return JA__create(
        "JAX_POINT_COLLECTION_create_point_on_curve", {edgeCurve, scalarT}, {edgeCurve, scalarT}, point,
        [&] { return POINT_create_on_curve(object, Option(updateOption), edgeCurve, scalarT, usereverseparameter); });
}

// A sense other than zero (Reverse) walks against the curve.
int JAX_POINT_COLLECTION_create_point_offset_along_curve(tag_t object, tag_t edgeCurve, tag_t pointOffset,
                                                         tag_t distancePercent,
                                                         JA_POINT_COLLECTION_along_curve_option option, int sense,
                                                         JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create("JAX_POINT_COLLECTION_create_point_offset_along_curve", {edgeCurve, pointOffset, distancePercent},
                      {edgeCurve, pointOffset, distancePercent}, point, [&] {
                          return POINT_create_along_curve(object, Option(updateOption), edgeCurve, pointOffset,
                                                          distancePercent, static_cast<int>(option), sense != 0);
                      });
}

int JAX_POINT_COLLECTION_create_point_three_scalars(tag_t object, tag_t scalarX, tag_t scalarY, tag_t scalarZ,
                                                    JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    const tag_t scalars[3] = {scalarX, scalarY, scalarZ};
    return JA__create("JAX_POINT_COLLECTION_create_point_three_scalars", {scalarX, scalarY, scalarZ},
                      {scalarX, scalarY, scalarZ}, point,
                      [&] { return POINT_create_three_scalars(object, Option(updateOption), scalars); });
}

int JAX_POINT_COLLECTION_create_point_extract(tag_t object, tag_t pointExtract, tag_t xform,
                                              JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create("JAX_POINT_COLLECTION_create_point_extract", {pointExtract, xform}, {pointExtract, xform}, point,
                      [&] { return POINT_create_extract(object, Option(updateOption), pointExtract, xform); });
}

int JAX_POINT_COLLECTION_create_point_on_arc_at_angle(tag_t object, tag_t edgeCurve, tag_t angle, tag_t xform,
                                                      JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create(
        "JAX_POINT_COLLECTION_create_point_on_arc_at_angle", {edgeCurve, angle, xform}, {edgeCurve, angle, xform},
        point, [&] { return POINT_create_on_arc_at_angle(object, Option(updateOption), edgeCurve, angle, xform); });
}

// Nothing is taken off the delete log.
int JAX_POINT_COLLECTION_create_point_edge_center(tag_t object, tag_t edgeCurve,
                                                  JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create("JAX_POINT_COLLECTION_create_point_edge_center", {}, {edgeCurve}, point,
                      [&] { return POINT_create_center_of_conic(object, Option(updateOption), edgeCurve); });
}

int JAX_POINT_COLLECTION_create_point_intersect_curve_curve(tag_t object, tag_t curve1, tag_t curve2, tag_t helpPt1,
                                                            tag_t helpPt2, JA_SMART_OBJECT_update_option updateOption,
                                                            tag_t* point) {
    return JA__create(
        "JAX_POINT_COLLECTION_create_point_intersect_curve_curve", {curve1, curve2, helpPt1, helpPt2},
        {curve1, curve2, helpPt1, helpPt2}, point,
        [&] { return POINT_create_two_curves(object, Option(updateOption), curve1, curve2, helpPt1, helpPt2); });
}

int JAX_POINT_COLLECTION_create_point_intersect_curve_curve(tag_t object, tag_t curve1, tag_t curve2,
                                                            const Orvo::Math::Point3* startPoint, tag_t view,
                                                            JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create(
        "JAX_POINT_COLLECTION_create_point_intersect_curve_curve", {curve1, curve2}, {curve1, curve2, view}, point,
        [&] { return POINT_create_view_two_curves(object, Option(updateOption), curve1, curve2, view, startPoint); });
}

int JAX_POINT_COLLECTION_create_point_intersect_surface_curve(tag_t object, tag_t face, tag_t curve, tag_t helpPt1,
                                                              tag_t helpPt2, JA_SMART_OBJECT_update_option updateOption,
                                                              tag_t* point) {
    JA__assert(object != NULL_TAG && face != NULL_TAG, "part != NULL_TAG && surface != NULL_TAG", kSource, __LINE__);
    return JA__create(
        "JAX_POINT_COLLECTION_create_point_intersect_surface_curve", {face, curve, helpPt1, helpPt2},
        {face, curve, helpPt1, helpPt2}, point,
        [&] { return POINT_create_surface_curve(object, Option(updateOption), face, curve, helpPt1, helpPt2); });
}

// The plane goes to the surface-curve method of the collection's unjournalled
// interface: only this call is journaled.
int JAX_POINT_COLLECTION_create_point_intersect_plane_curve(tag_t object, tag_t plane, tag_t curve, tag_t helpPt1,
                                                            tag_t helpPt2, JA_SMART_OBJECT_update_option updateOption,
                                                            tag_t* point) {
    auto* collection = static_cast<Orvo::SCRIPTOR::PointCollection_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetUnjournalledInterface("PointCollection"));
    return collection->CreatePointIntersectSurfaceCurve(object, plane, curve, helpPt1, helpPt2, updateOption, point);
}

// Only a spherical face: a CAE face by its kind, any other by its kernel
// surface class (the host's face class is not part of this library); then as the
// centre of an edge.
int JAX_POINT_COLLECTION_create_point_sphere_center(tag_t object, tag_t sphericalFace,
                                                    JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    JA__assert(object != NULL_TAG && sphericalFace != NULL_TAG, "part != NULL_TAG && spherical_face != NULL_TAG",
               kSource, __LINE__);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(sphericalFace, &type, &subtype);
    const bool spherical = type == kCaeEntityType && subtype == kCaeFaceSubtype
                               ? CAEGEOM_UTILITY_face_ask_type_only(sphericalFace) == TK_CLASS_sphere
                               : PX_face_ask_type(sphericalFace) == TK_CLASS_sphere;
    if (!spherical)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_SPHERICAL, "IParameterizedSurface must be a spherical face");
    return JAX_POINT_COLLECTION_create_point_edge_center(object, sphericalFace, updateOption, point);
}

// The identifier names an object of the part; anything but a point is not found
// (the result null), and no object at all leaves the result as it was.
int JAX_POINT_COLLECTION_find_object(tag_t object, const TEXT_s* journalIdentifier, tag_t* found) {
    return JA__find_entity(object, journalIdentifier, ES_POINT_TYPE, -1, found);
}

#ifdef FIGUR_OLDER_BUILD
// The older build takes the identifier as 8-bit text, whose bytes are looked up as
// they are.
int JAX_POINT_COLLECTION_find_object(tag_t object, const char* journalIdentifier, tag_t* found) {
    const TEXT_s text{journalIdentifier};
    return JAX_POINT_COLLECTION_find_object(object, &text, found);
}
#endif

int JAX_POINT_COLLECTION_create_point_coordinate_system_three_scalars(tag_t object, tag_t csys, tag_t scalarX,
                                                                      tag_t scalarY, tag_t scalarZ,
                                                                      JA_SMART_OBJECT_update_option updateOption,
                                                                      tag_t* point) {
    const tag_t scalars[3] = {scalarX, scalarY, scalarZ};
    return JA__create("JAX_POINT_COLLECTION_create_point_coordinate_system_three_scalars",
                      {csys, scalarX, scalarY, scalarZ}, {csys, scalarX, scalarY, scalarZ}, point,
                      [&] { return POINT_create_csys_3_scalars(object, Option(updateOption), scalars, csys); });
}

int JAX_POINT_COLLECTION_create_point_between_two_points(tag_t object, tag_t point1, tag_t point2,
                                                         tag_t distancePercentage,
                                                         JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    const tag_t points[2] = {point1, point2};
    return JA__create("JAX_POINT_COLLECTION_create_point_between_two_points", {point1, point2, distancePercentage},
                      {point1, point2, distancePercentage}, point, [&] {
                          return POINT_create_between_points(object, Option(updateOption), distancePercentage, points);
                      });
}

// Curves that may meet on their extensions. The creator answers no point rather
// than raising, so its inputs are refused here as the intersection point of two
// curves refuses them (the curves missing or no curves, a help point set and no
// point), and a point it cannot make, the curves meeting nowhere, fails with
// 1520021: a call that makes nothing does not answer success.
int JAX_POINT_COLLECTION_CreateVirtualIntersectionPoint(tag_t object, tag_t curve1, tag_t curve2, tag_t helpPt1,
                                                        tag_t helpPt2, JA_SMART_OBJECT_update_option updateOption,
                                                        tag_t* point) {
    *point = NULL_TAG;
    for (tag_t curve : {curve1, curve2})
        Orvo::Core::RequireInput(curve, Orvo::Core::InputKind::Curve, POINT_ERR_NOT_A_POINT);
    for (tag_t help : {helpPt1, helpPt2})
        Orvo::Core::RequireOptionalInput(help, Orvo::Core::InputKind::Point, POINT_ERR_NOT_A_POINT);
    return JA__create("JAX_POINT_COLLECTION_CreateVirtualIntersectionPoint", {curve1, curve2, helpPt1, helpPt2},
                      {curve1, curve2, helpPt1, helpPt2}, point, [&] {
                          const tag_t made = PointCreateTwoCurvesExtension(object, Option(updateOption), curve1, curve2,
                                                                           helpPt1, helpPt2);
                          if (made == NULL_TAG)
                              ERROR_raise(__FILE__, __LINE__, POINT_ERR_CANNOT_INTERSECT,
                                          "Cannot intersect curves %u and %u", curve1, curve2);
                          return made;
                      });
}

// The expression must be a point expression; the part is the expression's.
int JAX_POINT_COLLECTION_create_point_exp_point(tag_t, tag_t exp, JA_SMART_OBJECT_update_option updateOption,
                                                tag_t* point) {
    Orvo::ExpKq::ExpPoint* expression = EXP_kq_ask_point_exp(exp);
    return JA__create("JAX_POINT_COLLECTION_create_point_exp_point", {}, {exp}, point,
                      [&] { return PointCreateExpPoint(Option(updateOption), expression); });
}

// The stock-offset point and the point on an extracted port: see
// jax_routing_creators.cpp.

// Only the parameter is taken off the delete log, and no protection is asked for.
int JAX_POINT_COLLECTION_CreatePointOnSurfaceAxis(tag_t object, tag_t face, tag_t parameter,
                                                  JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    return JA__create("JAX_POINT_COLLECTION_CreatePointOnSurfaceAxis", {parameter}, {}, point,
                      [&] { return PointCreateOnSurfaceAxis(object, Option(updateOption), face, parameter); });
}

// The analysis application projects the point onto its face. A missing face
// or point is refused (660008) before it is asked; no point from it (no
// analysis application at all among the reasons) fails as any creator that
// makes nothing (JA__create): a call that makes nothing does not answer success.
int JAX_POINT_COLLECTION_create_point_project_point(tag_t object, tag_t face, tag_t projectedPoint,
                                                    JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    JA__assert(object != NULL_TAG && face != NULL_TAG && projectedPoint != NULL_TAG,
               "part != NULL_TAG && surface != NULL_TAG && pointtoproject != NULL_TAG", kSource, __LINE__);
    Orvo::Core::RequireInput(Orvo::Core::InputIsSet(face), face, POINT_ERR_NOT_A_POINT, "a face");
    Orvo::Core::RequireInput(projectedPoint, Orvo::Core::InputKind::Point, POINT_ERR_NOT_A_POINT);
    return JA__create("JAX_POINT_COLLECTION_create_point_project_point", {}, {face, projectedPoint}, point, [&] {
        return CAEGEOM_UTILITY_point_create_projected(object, Option(updateOption), face, projectedPoint);
    });
}

// The curve must be a circle or an ellipse: an arc or an ellipse entity, or a
// solid edge whose curve is circular or elliptic (its evaluator runs on the
// kernel's curve, whose circular kind tells).
int JAX_POINT_COLLECTION_CreateQuadrantPoint(tag_t object, tag_t curveoredge, int quadrant,
                                             JA_SMART_OBJECT_update_option updateOption, tag_t* point) {
    if (curveoredge == NULL_TAG) ERROR_raise(__FILE__, __LINE__, JA_ERR_NULL_CURVE, "curve is NULL");
    // Seen in design in context, a curve that is not down the hierarchy stands for
    // its prototype, which must lie in the collection's part.
    if (CONTEXT_IsDesignInContext(curveoredge) && !CONTEXT_IsDownHierarchy(curveoredge)) {
        if (OCC_is_occurrence(curveoredge)) curveoredge = OCC_ask_prototype_of_occ(curveoredge);
        if (PART_ask_part_of_object(curveoredge) != PART_ask_part_of_object(object))
            ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "part != PART_ask_owning_part(curve)");
    }
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(curveoredge, &type, &subtype);
    bool conic = type == 5 || (type == 6 && subtype == 2);
    if ((type == 70 && subtype == 3) || Orvo::Geometry::Factory::IsEdge(curveoredge)) {
        EVC_scoped_curve evaluator(EVC_initialize(curveoredge));
        const int kind = EVC_ask_circular_kind(evaluator.curve);
        conic = kind == EVC_arc || kind == EVC_ellipse;
    }
    if (!conic) ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "curve is not a circular or elliptic arc");
    // The definition keeps its quadrant in 16 bits: the number is cut to them.
    // The cut keeps the number modulo 65536, a multiple of four, so the point is
    // the one the whole number names (90 degrees times the quadrant).
    const auto quadrant16 = static_cast<short>(static_cast<std::uint16_t>(static_cast<unsigned>(quadrant)));
    return JA__create("JAX_POINT_COLLECTION_CreateQuadrantPoint", {curveoredge}, {curveoredge}, point, [&] {
        return POINT_create_quadrant_point(object, Option(updateOption), curveoredge, quadrant16);
    });
}

// The creator makes no point, without complaint, on a face that no feature
// made; here that face is refused as any face that does not belong to a rigid
// local feature (670054): a call that makes nothing does not answer success.
int JAX_POINT_COLLECTION_create_point_on_section_c_g(tag_t object, JA_SMART_OBJECT_update_option updateOption,
                                                     tag_t face, tag_t* point) {
    JA__assert(object != NULL_TAG, "part != NULL_TAG", kSource, __LINE__);
    // Protected under the method's journal name.
    return JA__create("JAX_POINT_COLLECTION_CreatePointOnSectionCG", {}, {face}, point, [&] {
        const tag_t made = POINT_create_on_section_cg(object, Option(updateOption), face);
        if (made == NULL_TAG)
            ERROR_raise(__FILE__, __LINE__, POINT_ERR_SECTION_CG, "Face must belong to a rigid local feature");
        return made;
    });
}

// The host's update logs the point for deletion and says whether it took the
// deletion over; otherwise the deletion is carried out here. A deletion that
// cannot be carried out now is not an error of the call: the point stays on the
// delete log (an update running now carries its deletions out at its end, and
// the next update does otherwise), the exception is handled here and the
// logging's status is the answer.
int JAX_POINT_COLLECTION_DeletePoint(tag_t, tag_t point) {
    if (point == NULL_TAG) return JA_ERR_GENERAL;
    auto* update = static_cast<Orvo::SCRIPTOR::Update_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetUnjournalledInterface("Update"));
    int flag = 0;
    const int status = update->AddObjectsToDeleteList(1, &point, &flag);
    if (flag != 0) return status;
    try {
        JAUTL_UPDATE__ensure_update_protected("JAX_POINT_COLLECTION_DeletePoint");
        UPDATE_do_delete_no_update();
    } catch (const std::exception& caught) {
        Orvo::Error::Severe holder;
        const auto* known = dynamic_cast<const Orvo::Error::Exception*>(&caught);
        const Orvo::Error::Exception& e = known ? *known : holder.Convert(caught);
        e.RecordCatchSite(kSource, __LINE__, 0);
        e.MarkHandled(0);
    }
    return status;
}

int JAX_POINT_COLLECTION_RemoveParameters(tag_t, tag_t point) {
    if (point != NULL_TAG && SO_is_so(point)) {
        JAX_SMART_OBJECT_remove_parameters(point);
        RM_set_got_dumb_state(point, false);
    }
    return 0;
}

// The faces of a face collector met by the curve: the surface-curve point takes
// the collector in place of a face.
int JAX_POINT_COLLECTION_create_point_intersect_faces_curve(tag_t object, tag_t faces, tag_t curve, tag_t helpPt1,
                                                            tag_t helpPt2, JA_SMART_OBJECT_update_option updateOption,
                                                            tag_t* point) {
    JA__assert(object != NULL_TAG && faces != NULL_TAG && curve != NULL_TAG,
               "part != NULL_TAG && faces != NULL_TAG && curve != NULL_TAG", kSource, __LINE__);
    return JA__create(
        "JAX_POINT_COLLECTION_create_point_intersect_faces_curve", {faces, curve, helpPt1, helpPt2},
        {faces, curve, helpPt1, helpPt2}, point,
        [&] { return POINT_create_surface_curve(object, Option(updateOption), faces, curve, helpPt1, helpPt2); });
}

int JAX_POINT_COLLECTION_create_point_on_annotation(tag_t object, JA_SMART_OBJECT_update_option updateOption,
                                                    tag_t annotation, tag_t t, int side, int block, bool attachFcfToDim,
                                                    tag_t* point) {
    return JA__create("JAX_POINT_COLLECTION_create_point_on_annotation", {}, {annotation, t}, point, [&] {
        return POINT_create_on_annotation(object, Option(updateOption), annotation, t, side, block, attachFcfToDim);
    });
}

int JAX_POINT_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, ES_POINT_TYPE, tag, state);
}
