// Frames copied or derived from one other object: their evaluations, creators and
// queries. The frame classes are described with the transforms; their
// evaluations read scalars, offsets and coordinate systems, so they are written
// here.
#include "frames/xform_from_objects.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "frames/CSYSTEM.h"
#include "frames/csystem.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definitions.h"

using namespace Orvo;
using namespace Orvo::FrameDefinitions;
using Kind = Orvo::Core::InputKind;
using Math::Point3;
using Math::Vector3;

namespace {

// Works out the origin, X, Y and scale of frames that are derived from other objects, and makes
// and queries their definitions. A creator checks its parents first, then CreateFrame makes the
// frame and a lambda fills the definition. An evaluation reads those parents afresh and answers
// SO_evaluate_failed when one it needs is gone. The helpers carry the axes of a coordinate
// system's occurrence into the assembly and find a frame's definition by its class. The pointer
// here is shared state: frames of face sets evaluate only once a query has been set in it.
XFORM_face_set_plane_fn g_faceSetPlane = nullptr;

// The matrix is stored row by row, four values to a row, and the fourth is the translation part,
// which is left out: row 1 gives elements 4, 5 and 6 but not 7.
Vector3 Row(const MTX4_s& m, int row) { return {m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]}; }

// The rows and origin of a coordinate system (an occurrence carried into the assembly).
void CsysAxes(tag_t csys, double rows[9], double origin[3]) {
    // The stored values are read from the prototype, so for an occurrence they are still in the
    // prototype's own space at this point and need the transforms below.
    const bool occurrence = OCC_is_occurrence(csys);
    const tag_t prototype = occurrence ? OCC_ask_prototype_of_occ(csys) : csys;
    ES_ask_matrix_values_of_entity(prototype, rows);
    ES_ask_csys_origin(prototype, origin);
    if (!occurrence) return;
    // Each transform writes over its own input. The origin goes through the point transform and
    // the axes through the direction transform, because an axis must turn with the occurrence but
    // not shift with it.
    OCC_transform_point(origin, csys, origin);
    for (int row = 0; row < 3; ++row) OCC_transform_direction(rows + 3 * row, csys, rows + 3 * row);
}

// The frame of a coordinate system defined by a frame of its own: that frame's
// origin, stored X and effective Y, carried into the assembly when the object is
// an occurrence of the coordinate system. A definition that gives no frame fails
// the update (the values kept would be a new frame's unset ones, or stale).
SO_evaluate_status_t FrameOfDefinedCsys(tag_t object, tag_t prototype, Point3* origin, Vector3* x, Vector3* y) {
    // The static cast rests on the caller, which has already found by dynamic_cast that the
    // prototype's definition is a CSYSTEM_xform_parms. A new caller must make the same test first.
    const auto* defined = static_cast<const CSYSTEM_xform_parms*>(SO_ask_parms(prototype));
    const tag_t frame = defined->ask_xform();
    if (!Live(frame))
        return RDEBUG_REFUSE(SO_evaluate_failed, "XFORM_from_object_parms", "coordinate system %u gives no frame",
                             object);
    Point3 o = XFORM_ask_point(frame);
    Vector3 fx = XFORM_ask_x_direction(frame), fy = XFORM_ask_y_direction(frame);
    // An object that is its own prototype is no occurrence, and the frame's values are already in
    // the right space.
    if (object != prototype) {
        OCC_transform_point(o.data(), object, o.data());
        OCC_transform_direction(fx.data(), object, fx.data());
        OCC_transform_direction(fy.data(), object, fy.data());
    }
    *origin = o;
    *x = fx;
    *y = fy;
    return SO_evaluate_ok;
}

// Finds the definition of a frame when it is of class Parms. Null stands for three cases alike:
// the tag is no frame, the frame has no definition, or the definition is of another class.
template <class Parms>
Parms* DefinitionOf(tag_t xform) {
    // The tests come before SO_ask_parms, so a definition is asked for only from a frame that has
    // one.
    if (!XFORM_is_xform(xform) || !SO_is_so(xform)) return nullptr;
    return dynamic_cast<Parms*>(SO_ask_parms(xform));
}

}  // namespace

// Stores the function that gives a face set's plane. While the pointer is null, an extracted face
// set's evaluation fails, so the query has to be set before such a frame is updated.
void XFORM_set_face_set_plane_query(XFORM_face_set_plane_fn query) { g_faceSetPlane = query; }

namespace Orvo {

// ---- Extraction through a second frame ------------------------------------------------------

SO_evaluate_status_t XFORM_extract_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                               const Vector3*, double, Point3* origin, Vector3* x,
                                                               Vector3* y, double* scale) {
    const tag_t source = GetXform1(), through = GetXform2();
    // The second frame is optional, so a null tag passes. A tag that is set but no longer live
    // fails the update instead of being taken for "no second frame", which would quietly give the
    // source frame unmoved.
    if (!Live(source) || (through != NULL_TAG && !Live(through))) return SO_evaluate_failed;
    const Point3 o = XFORM__ask_point(source);
    const Vector3 sx = XFORM__ask_x_direction(source), sy = XFORM__ask_y_direction(source);
    const double s1 = XFORM__ask_scale(source);
    if (through == NULL_TAG) {
        *origin = o;
        *x = sx;
        *y = sy;
        *scale = s1;
        return SO_evaluate_ok;
    }
    // The origin maps as a homogeneous point (divided by the second frame's
    // scale), X and Y by the rotation block; the scales multiply.
    const MTX4_s m = XFORM_ask_xform(through);
    // For the scale, a source of scale 3 taken through a frame of scale 2 gives 6.
    MTX4_transform_point(&m, o.data(), origin->data());
    MTX4_transform_vector(&m, sx.data(), x->data());
    MTX4_transform_vector(&m, sy.data(), y->data());
    *scale = XFORM__ask_scale(through) * s1;
    return SO_evaluate_ok;
}

// The base class answers first and may already have added pairs to the lists; the interpart check
// then gets the same lists and count.
bool XFORM_extract_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    const bool base = XFORM_parms::detect_save_as(parents, xforms, count);
    const tag_t frame = OM_ask_object_tag(OM_ask_top_object(this));
    // The interpart check is skipped when the frame has tombstone references or when the source
    // frame is itself a smart object; the base answer then stands alone.
    if (RM_has_tombstone_refs(frame) || SO_is_so(GetXform1())) return base;
    // The interpart call stands on the left of the "or" so that it runs, and can add its pairs,
    // even when the base class has already answered true.
    return IP_detect_save_as(GetXform1(), GetXform2(), count, xforms, parents) || base;
}

bool XFORM_extract_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool flag, tag_t candidate) {
    // The source frame's reference is the one that may move: its index among the
    // definition's parents.
    std::vector<tag_t> parents;
    ask_parents(parents);
    // Stays -1 when the source is null or not among the parents, and the interpart test below is
    // then not made. Should the list hold the source more than once, the last index counts.
    int sourceIndex = -1;
    for (std::size_t i = 0; i < parents.size(); ++i)
        if (parents[i] == GetXform1() && GetXform1() != NULL_TAG) sourceIndex = static_cast<int>(i);
    // Only a reference held by this definition itself can take the interpart route. In every other
    // case, and when that route says no, the base class decides.
    if (referrer == this && sourceIndex >= 0 && IP_can_be_reassociated(sourceIndex, GetXform2(), candidate, index))
        return true;
    return XFORM_parms::can_reference_be_reassociated(referrer, index, flag, candidate);
}

// ---- Flipped, absolute, reversed normal -----------------------------------------------------

SO_evaluate_status_t XFORM_flipped_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                               const Vector3*, double, Point3* origin, Vector3* x,
                                                               Vector3* y, double* scale) {
    // Copies the base plane with X, Y or both reversed. One reversal turns the normal round, two
    // keep it: from X (1,0,0) and Y (0,1,0), flipping X gives X (-1,0,0) and the normal X × Y
    // becomes (0,0,-1), while flipping both brings it back to (0,0,1). The scale is set to 1 and
    // not taken from the base plane.
    if (!Live(GetPlane())) return SO_evaluate_failed;
    const MTX4_s m = XFORM_ask_xform(GetPlane());
    const Vector3 bx = Row(m, 0), by = Row(m, 1);
    *x = GetFlipX() ? Vector3{-bx.x, -bx.y, -bx.z} : bx;
    *y = GetFlipY() ? Vector3{-by.x, -by.y, -by.z} : by;
    *origin = XFORM_ask_point(GetPlane());
    *scale = 1.0;
    return SO_evaluate_ok;
}

// Places the frame at the absolute origin with the absolute axes. The scale is the one input that
// can change the result.
SO_evaluate_status_t XFORM_from_absolute_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                     const Vector3*, double, Point3* origin, Vector3* x,
                                                                     Vector3* y, double* scale) {
    *scale = ScaleOf(GetScale());
    *origin = {0, 0, 0};
    *x = {1, 0, 0};
    *y = {0, 1, 0};
    return SO_evaluate_ok;
}

// Left empty on purpose of the override: this frame files nothing under itself in the navigator.
void XFORM_from_absolute_parms::implement_get_navigator_substructure(OM::Object*) {}

SO_evaluate_status_t XFORM_normal_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                              const Vector3*, double, Point3* origin, Vector3* x,
                                                              Vector3* y, double* scale) {
    // Reversing X while keeping Y turns the normal round, since (-X) × Y = -(X × Y). The origin
    // and, unlike in a flipped frame, the scale are taken over from the parent.
    if (!Live(GetXform())) return SO_evaluate_failed;
    const Vector3 sx = XFORM__ask_x_direction(GetXform());
    *origin = XFORM__ask_point(GetXform());
    *x = {-sx.x, -sx.y, -sx.z};
    *y = XFORM__ask_y_direction(GetXform());
    *scale = XFORM__ask_scale(GetXform());
    return SO_evaluate_ok;
}

// ---- The coordinate system of an object -----------------------------------------------------

SO_evaluate_status_t XFORM_from_object_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   const Vector3*, double oldScale, Point3* origin,
                                                                   Vector3* x, Vector3* y, double* scale) {
    const tag_t object = GetObject();
    if (!Live(object)) return SO_evaluate_failed;
    *scale = oldScale;
    // Filled by either branch below: rows 0 to 2 hold X, 3 to 5 hold Y and 6 to 8 the third axis,
    // which is not handed on because the frame is given by X and Y.
    double rows[9], at[3];
    // The type and the definition are looked up on the prototype, but the helpers are given the
    // object itself, since they need the occurrence to carry the result into the assembly.
    const tag_t prototype = OCC_ask_prototype_of_occ(object);
    if (RM_ask_entity_type(prototype) == ES_CSYS_TYPE) {
        // A coordinate system defined by a frame gives that frame; any other
        // gives its own axes and origin.
        if (SO_is_so(prototype) && dynamic_cast<const CSYSTEM_xform_parms*>(SO_ask_parms(prototype)))
            return FrameOfDefinedCsys(object, prototype, origin, x, y);
        CsysAxes(object, rows, at);
    } else {
        // Read before the try block so that both error messages can name the object.
        const char* name = OM_ask_debug_object_name_of_tag(object);
        try {
            // A non-zero answer is raised as XFORM_ERR_NO_CSYS inside the try block, so it lands
            // in the handler below, which lets that code through with the "must be planar" text
            // intact.
            if (ES_ask_csys_of_object(object, rows, at) != 0)
                ERROR_exception(__FILE__, __LINE__, XFORM_ERR_NO_CSYS, "Object %s must be planar", name);
        } catch (const std::exception& caught) {
            // An exception that is not one of the host's own is converted, so that the tests below
            // have an error code to look at.
            Error::Severe converted;
            const auto* known = dynamic_cast<const Error::Exception*>(&caught);
            const Error::Exception& e = known ? *known : converted.Convert(caught);
            e.RecordCatchSite(__FILE__, __LINE__, 0);
            // Running out of memory must not be reported as a geometry problem, and an error that
            // already has this frame's code needs no second wording; both go on unchanged.
            if (ERROR_is_out_of_memory_code(e.Code()) || e.Code() == XFORM_ERR_NO_CSYS) e.Rethrow();
            // A coordinate system's own refusals leave their report in the log
            // before the caller hears of them as this frame's.
            if (e.Code() == CSYSTEM_COPY_WITHOUT_OUTPUT || e.Code() == CSYSTEM_ERR_NOT_A_XFORM) e.AdditionalReport();
            // What is left is raised anew under the one code that callers of this frame know, with
            // the object's name.
            ERROR_exception(__FILE__, __LINE__, XFORM_ERR_NO_CSYS, "Cannot compute csys from %s", name);
        }
    }
    *origin = {at[0], at[1], at[2]};
    *x = {rows[0], rows[1], rows[2]};
    *y = {rows[3], rows[4], rows[5]};
    return SO_evaluate_ok;
}

// ---- Extracted face sets --------------------------------------------------------------------

SO_evaluate_status_t XFORM_extracted_face_set::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    const Vector3*, double oldScale, Point3* origin,
                                                                    Vector3* x, Vector3* y, double* scale) {
    Point3 p;
    Vector3 n, q;
    // The order matters: the pointer is tested before it is called, and the face set before it is
    // handed to the query.
    if (!g_faceSetPlane || !Live(GetFaceSet()) || !g_faceSetPlane(GetFaceSet(), p.data(), n.data()))
        return SO_evaluate_failed;
    // The query gives just a point and a normal, so the turn of the frame about that normal comes
    // from whichever perpendicular this call picks. Both axes are made unit length afterwards.
    VEC3_ask_perpendicular(n, &q);
    *origin = p;
    *x = Unit(Math::Cross(n, q));
    *y = Unit(q);
    *scale = oldScale;
    return SO_evaluate_ok;
}

// Refuses deletion through the face set attribute, without which the frame could not be evaluated,
// and allows it for other attributes.
void XFORM_extracted_face_set::implement_allow_delete(OM::MethodicObject*, const OM::AttributeId& attribute,
                                                      OM::MethodicObject*, bool* allow) {
    *allow = !(attribute == face_setAttId);
}

// ---- Placed in a coordinate system by a matrix of scalars and an offset ---------------------

SO_evaluate_status_t XFORM_dynamic_offset_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                      const Vector3*, double, Point3* origin,
                                                                      Vector3* x, Vector3* y, double* scale) {
    // Example: a coordinate system at (5,0,0) with X (0,1,0), Y (-1,0,0) and Z (0,0,1), an
    // identity matrix of scalars and the offset (2,0,0). The frame takes over those axes, and its
    // origin is (5,0,0) + 2·(0,1,0) = (5,2,0).
    if (!Live(GetCsys()) || !Live(GetOffset())) return SO_evaluate_failed;
    MTX3_s t;
    for (int i = 0; i < 9; ++i) {
        // One missing scalar fails the whole update, so a partly filled matrix is never used.
        if (!Live(GetTransformElem(i))) return SO_evaluate_failed;
        t.m[i] = SCALAR_ask_double(GetTransformElem(i));
    }
    const Vector3 o = OFFSET_ask_offset(GetOffset());
    MTX3_s m, r;
    double c[3];
    // The axes are written straight into the matrix as its rows, which is the layout the product
    // and the origin sum below count on.
    CsysAxes(GetCsys(), m.m, c);
    // "Apply M, then T": R = T·M, whose rows are T's rows taken in the axes of the
    // coordinate system.
    MTX3_multiply(&m, &t, &r);
    *x = Unit({r.m[0], r.m[1], r.m[2]});
    *y = Unit({r.m[3], r.m[4], r.m[5]});
    // The offset is in the coordinate system's axes: C + Mᵀ·o.
    *origin = {c[0] + o.x * m.m[0] + o.y * m.m[3] + o.z * m.m[6], c[1] + o.x * m.m[1] + o.y * m.m[4] + o.z * m.m[7],
               c[2] + o.x * m.m[2] + o.y * m.m[5] + o.z * m.m[8]};
    *scale = ScaleOf(GetScale());
    return SO_evaluate_ok;
}

void XFORM_dynamic_offset_parms::implement_get_navigator_substructure(OM::Object*) {}

void XFORM_dynamic_offset_parms::ConvertQV6Data() {
    // The bit marks an offset that is already given along the coordinate system's axes. It is
    // cleared and the offset left alone, because converting it again would turn it a second time.
    if (IsStatusSet(SO_PARMS_STATUS_CURRENT_FORM)) {
        SetStatusBits(SO_PARMS_STATUS_CURRENT_FORM, false);
        return;
    }
    if (!Live(GetCsys()) || !Live(GetOffset())) return;
    MTX3_s m;
    double c[3];
    // The origin is read along with the axes but plays no part: an offset is a difference, so only
    // the turn of the axes matters.
    CsysAxes(GetCsys(), m.m, c);
    const Vector3 o = OFFSET_ask_offset(GetOffset());
    // M·o: the absolute offset's components along the coordinate system's axes.
    double inAxes[3];
    for (int row = 0; row < 3; ++row)
        inAxes[row] = m.m[3 * row] * o.x + m.m[3 * row + 1] * o.y + m.m[3 * row + 2] * o.z;
    // With X (0,1,0) and Y (-1,0,0), the absolute offset (0,2,0) becomes (2,0,0) here, and the
    // evaluation turns it back into the same shift of (0,2,0).
    OFFSET_edit_offset(GetOffset(), inAxes);
}

}  // namespace Orvo

// ---- Creators and queries -------------------------------------------------------------------

tag_t XFORM_create_extract(tag_t part, SO_update_option_t option, tag_t xform1, tag_t xform2) {
    // The parents are checked before CreateFrame runs, so the checks come before there is a frame
    // to clean up. A null second frame is accepted and makes the result a plain copy of the first.
    RequireParent(xform1, Kind::Xform);
    RequireOptionalParent(xform2, Kind::Xform);
    return CreateFrame<XFORM_extract_parms>(part, option, [&](XFORM_extract_parms* p) {
        p->SetXform1(xform1);
        p->SetXform2(xform2);
    });
}

tag_t XFORM_create_flipped(tag_t part, SO_update_option_t option, tag_t plane, bool flipX, bool flipY) {
    RequireParent(plane, Kind::Xform);
    return CreateFrame<XFORM_flipped_parms>(part, option, [&](XFORM_flipped_parms* p) {
        p->SetPlane(plane);
        p->SetFlipX(flipX);
        p->SetFlipY(flipY);
    });
}

namespace {

// The raising counterpart of DefinitionOf: the functions below can use the result without a null
// test.
XFORM_flipped_parms* FlippedOf(tag_t xform) {
    auto* parms = DefinitionOf<XFORM_flipped_parms>(xform);
    if (!parms)
        ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT, "Transform %u is not a flipped transform", xform);
    return parms;
}

}  // namespace

// Toggles the stored flag, so two calls cancel out. No update is asked for here; the axes follow
// when the definition is next evaluated.
void XFORM_flipped_reverse_x(tag_t xform) {
    XFORM_flipped_parms* parms = FlippedOf(xform);
    parms->SetFlipX(!parms->GetFlipX());
}

void XFORM_flipped_reverse_y(tag_t xform) {
    XFORM_flipped_parms* parms = FlippedOf(xform);
    parms->SetFlipY(!parms->GetFlipY());
}

// Answers false where the other flipped-frame functions raise an error, so it can be used to test
// a frame before calling them.
bool XFORM_is_flipped_xform(tag_t xform) { return DefinitionOf<XFORM_flipped_parms>(xform) != nullptr; }

tag_t XFORM_flipped_ask_base_plane(tag_t xform) { return FlippedOf(xform)->GetPlane(); }

tag_t XFORM_create_from_absolute(tag_t part, SO_update_option_t option, tag_t scale) {
    RequireOptionalParent(scale, Kind::Scalar);
    return CreateFrame<XFORM_from_absolute_parms>(part, option,
                                                  [&](XFORM_from_absolute_parms* p) { p->SetScale(scale); });
}

tag_t XFORM_create_from_object(tag_t part, SO_update_option_t option, tag_t object) {
    // Objects of the CAE kind are handed over whole before the checks below, which therefore apply
    // only to the other objects.
    if (CAEGEOM_UTILITY_has_cae_input(&object, 1))
        return CAEGEOM_UTILITY_xform_create_from_object(part, option, object);
    // Refused before the frame is made, so that no frame without a parent stays.
    if (object == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "Object tag passed is NULL\n");
    Core::RequireInput(Core::InputIsSet(object), object, XFORM_ERR_INVALID_PARENT, "a coordinate system or a planar object");
    return CreateFrame<XFORM_from_object_parms>(part, option,
                                                [&](XFORM_from_object_parms* p) { p->SetObject(object); });
}

bool XFORM_is_from_object_xform(tag_t xform) { return DefinitionOf<XFORM_from_object_parms>(xform) != nullptr; }

// Gives the object as it was set, which may be an occurrence and not its prototype; null when the
// frame is not defined from an object.
tag_t XFORM_from_object_ask_original_object(tag_t xform) {
    const auto* parms = DefinitionOf<XFORM_from_object_parms>(xform);
    return parms ? parms->GetObject() : NULL_TAG;
}

tag_t XFORM_extract_from_face_set(tag_t part, SO_update_option_t option, tag_t faceSet) {
    // Only the presence of the face set is checked here. Whether it has a plane shows at
    // evaluation, when the query is asked.
    Core::RequireInput(Core::InputIsSet(faceSet), faceSet, XFORM_ERR_INVALID_PARENT, "a face set");
    return CreateFrame<XFORM_extracted_face_set>(part, option,
                                                 [&](XFORM_extracted_face_set* p) { p->SetFaceSet(faceSet); });
}

tag_t XFORM_reverse_normal(tag_t part, SO_update_option_t option, tag_t xform) {
    RequireParent(xform, Kind::Xform);
    return CreateFrame<XFORM_normal_parms>(part, option, [&](XFORM_normal_parms* p) { p->SetXform(xform); });
}

tag_t XFORM_create_dynamic_offset(tag_t part, SO_update_option_t option, tag_t csys, const tag_t transform[9],
                                  tag_t offset, tag_t scale) {
    RequireParent(csys, Kind::Csys);
    // The nine scalars are in row order, and none may be left out, as the evaluation needs all of
    // them.
    for (int i = 0; i < 9; ++i) RequireParent(transform[i], Kind::Scalar);
    RequireParent(offset, Kind::Offset);
    RequireOptionalParent(scale, Kind::Scalar);
    return CreateFrame<XFORM_dynamic_offset_parms>(part, option, [&](XFORM_dynamic_offset_parms* p) {
        p->SetCsys(csys);
        p->SetOffset(offset);
        p->SetScale(scale);
        for (int i = 0; i < 9; ++i) p->SetTransformElem(i, transform[i]);
    });
}
