// Face-axis lines: the axis segment of a cylindrical, conical, toroidal or revolved
// face found from the face's extremes along its axis, the two definitions that
// write it into a line (lengthened and carried through an assembly-context
// transform, or bare), their creators, queries and post-load cleanup.
#include "curves/line_face_axis.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "core/entity_types.h"
#include "core/es_assy_context_xform.h"
#include "core/es_xform.h"
#include "core/geometry_factory.h"
#include "core/geometry_interfaces.h"
#include "core/input_checks.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "curves/WireFrame_Line.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so_parent_load.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

#include <cstring>

using namespace Orvo;
using Orvo::Math::Point3;

namespace {

constexpr int kFaceAxisCode = 1520028;
constexpr int kInvalidInputCode = 1520038;
constexpr int kNotASolidFaceText = 4010005;  // the host's text of a wrong face
constexpr int kFaceSubtype = 2;              // subtype of a face among solid entities
constexpr int kFacetFaceSubtype = 4;         // subtype of a face among faceted bodies
constexpr int kCenterlineFont = 4;
// The lengthened line reaches a tenth of the axis segment beyond each end.
constexpr double kExtension = 1.1;

const double kProvisional[6] = {0, 0, 0, 1, 0, 0};

LINE_facet_face_axis_creator_t s_facetCreator = nullptr;

tag_t PrototypeOf(tag_t tag) { return OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag; }

bool IsOfType(tag_t tag, int type, int subtype) {
    if (!RM_is_entity(tag)) return false;
    int t = 0, s = 0;
    RM_ask_entity_type_and_subtype(tag, &t, &s);
    return t == type && s == subtype;
}

bool IsGone(tag_t face) {
    if (face == NULL_TAG) return true;
    OM::Object* object = TAG_ask_pointer_of_tag(face);
    return !object || OM_is_stub(object);
}

WireFrame::LineFaceAxisParms* FaceAxisParmsOf(tag_t line) {
    SO_parms* parms = SO_ask_parms(line);
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, parms, WireFrame::LineFaceAxisParmsClassId);
    return static_cast<WireFrame::LineFaceAxisParms*>(parms);
}

// The point of the axis through l along the unit a nearest p.
void FootOnAxis(const double l[3], const double a[3], double p[3]) {
    double d[3] = {p[0] - l[0], p[1] - l[1], p[2] - l[2]};
    const double along = Math::Dot(d, a);
    for (int i = 0; i < 3; ++i) p[i] = l[i] + along * a[i];
}

// The face is refused before anything is made when it is missing or no face,
// and the line made and first updated under one undo mark, so that a refusal
// leaves nothing.
tag_t CreateFaceAxis(tag_t part, SO_update_option_t option, tag_t face, bool loadRequired, int parmsClass,
                     bool facetAllowed) {
    const bool facet = facetAllowed && Core::InputIsSet(face) && IsOfType(face, ES_FACET_BODY_TYPE, kFacetFaceSubtype);
    Core::RequireInput(facet || Core::InputIs(face, Core::InputKind::Face), face, kInvalidInputCode, "a face");
    const tag_t prototype = PrototypeOf(face);
    return Core::RunUndoable([&] {
        tag_t line = NULL_TAG;
        if (facet) {
            // Without a registered creator there is no line to go on with.
            if (!s_facetCreator)
                ERROR_raise(__FILE__, __LINE__, kInvalidInputCode, "No creator of face-axis lines on facet faces");
            line = s_facetCreator(part);
        } else {
            line = LINE__create(part, parmsClass, kProvisional);
        }
        WireFrame::LineFaceAxisParms* parms = FaceAxisParmsOf(line);
        // Without the requirement the line may update while its face's part is not loaded.
        if (!loadRequired) SetIpParentCMLoadRequired(parms, false);
        const tag_t linePart = PART_ask_part_of_object(line), facePart = PART_ask_part_of_object(face);
        if (OCC_is_entity_occurrence(face) || facePart != linePart) {
            // A face seen from outside the work context is carried into the line's
            // part by an assembly-context transform: from the root of the line's
            // part when the face is seen from that part, else from the work occurrence.
            tag_t faceProto = NULL_TAG, positioning = NULL_TAG;
            if (IP_is_object_not_in_work_context(face, &faceProto, &positioning)) {
                const tag_t source = facePart == linePart ? OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(linePart))
                                                          : CONTEXT_ask_work_occ();
                parms->SetXform(XFORM_assy_context_parms_create(source, positioning, option));
            }
        }
        parms->SetFace(prototype);
        RM_display_data_s display{};
        RM_ask_display_data(line, &display);
        display.font = kCenterlineFont;
        RM_set_display_data(line, &display);
        SO_update_called_from_create(line, option);
        return line;
    });
}

// The face of an axis line as the line sees it in its assembly: the defining face
// of a line in the face's own part; through a transform, the face's occurrence
// below the part occurrence of a line occurrence (reached along the transform's
// down path from the part occurrence of the part where that path starts), else
// the occurrence the transform's context designates; 0 when no occurrence is
// found. The line is an axis line (its caller has checked).
tag_t FaceOfAxisLineInAssembly(tag_t line) {
    const tag_t partOcc = OCC_is_entity_occurrence(line) ? OCC_ask_part_occurrence(line) : NULL_TAG;
    const tag_t prototype = PrototypeOf(line);
    const auto* parms = static_cast<WireFrame::LineFaceAxisParms*>(SO_ask_parms(prototype));
    const tag_t face = parms->GetFace(), xform = parms->ask_xform();
    if (xform == NULL_TAG) return face;
    if (partOcc != NULL_TAG) {
        tag_t found = NULL_TAG;
        if (const tag_t top = XFORM_assy_context_ask_top_of_down_path(xform)) {
            // The down path starts in the part that holds its top instance.
            const tag_t startPart = OCC_ask_parent_of_instance(top);
            tag_t occ = partOcc;
            while (occ != NULL_TAG && OCC_ask_prototype_of_occ(occ) != startPart) occ = OCC_ask_part_occurrence(occ);
            if (occ != NULL_TAG) {
                const OCC_instance_path_ptr down(XFORM_ask_down_ipath(xform));
                const tag_t target = down ? OCC_map_part_occ_using_ipath(occ, down.get()) : NULL_TAG;
                if (target != NULL_TAG) found = OCC_find_occurrence(target, face);
            }
        } else {
            for (tag_t occ = partOcc; occ != NULL_TAG && found == NULL_TAG; occ = OCC_ask_part_occurrence(occ))
                found = OCC_find_occurrence(occ, face);
        }
        if (found != NULL_TAG) return found;
    }
    return face != NULL_TAG && !IsGone(face) ? XFORM_ask_occ_in_assembly(xform, face, false) : NULL_TAG;
}

}  // namespace

bool LineAskFaceAxisEndPoints(tag_t part, tag_t face, double start[3], double end[3]) {
    const tag_t prototype = PrototypeOf(face);
    const int kernelFace = ES_solid_ask_tavrid_tag(prototype);
    TK_LOGICAL_t alive = 0;
    if (kernelFace <= 0 || TK_ENTITY_is(kernelFace, &alive) != TK_ERROR_no_errors || !alive)
        ERROR_raise(__FILE__, __LINE__, kFaceAxisCode, "Cannot compute line because face [%d] is not alive", face);
    if (Geometry::UseInterfacesForSolidsInAssociativeApps()) {
        // The face's own interface gives the axis in the face part's units: they
        // go to kernel units and on into the units of `part`.
        const Memory::SharedPtr<Geometry::IFace> faceInterface = Geometry::Factory::GetFace(prototype);
        Point3 first, last;
        if (!faceInterface || !faceInterface->GetAxisPoints(first, last))
            ERROR_raise(__FILE__, __LINE__, kFaceAxisCode,
                        "Cannot compute line because IFace::GetAxisPoints for face [%u] failed", face);
        double partFactors[2], faceFactors[2];
        PART_ask_tv_scale_factors(part, partFactors);
        PART_ask_tv_scale_factors(prototype, faceFactors);
        const double scale = partFactors[0] * faceFactors[1];
        for (int i = 0; i < 3; ++i) {
            start[i] = first.data()[i] * scale;
            end[i] = last.data()[i] * scale;
        }
        return true;
    }
    int surface = 0;
    TK_CLASS_t cls = TK_CLASS_null;
    if (TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors ||
        TK_ENTITY_ask_class(surface, &cls) != TK_ERROR_no_errors)
        cls = TK_CLASS_null;
    TK_AXIS2_sf_s basis{};
    switch (cls) {
    case TK_CLASS_cyl: {
        TK_CYL_sf_s sf;
        TK_CYL_ask(surface, &sf);
        basis = sf.basis_set;
        break;
    }
    case TK_CLASS_cone: {
        TK_CONE_sf_s sf;
        TK_CONE_ask(surface, &sf);
        basis = sf.basis_set;
        break;
    }
    case TK_CLASS_torus: {
        TK_TORUS_sf_s sf;
        TK_TORUS_ask(surface, &sf);
        basis = sf.basis_set;
        break;
    }
    case TK_CLASS_spun: {
        TK_SPUN_sf_s sf;
        TK_SPUN_ask(surface, &sf);
        basis.location = sf.axis.location;
        basis.axis = sf.axis.axis;
        MTX3_s frame;
        MTX3_init_z(sf.axis.axis.coord, &frame);
        std::memcpy(basis.ref_direction.coord, frame.m, sizeof(basis.ref_direction.coord));
        break;
    }
    default:
        ERROR_raise(__FILE__, __LINE__, kFaceAxisCode, "Face [%d] is not Cylinder nor a Cone Nor a Torus Nor a Revolve",
                    face);
    }
    const double* a = basis.axis.coord;
    const double* r = basis.ref_direction.coord;
    double p[3];
    Math::Cross(a, r, p);
    TK_VECTOR_s along{{a[0], a[1], a[2]}}, against{{-a[0], -a[1], -a[2]}}, ref{{r[0], r[1], r[2]}},
        perp{{p[0], p[1], p[2]}}, negPerp{{-p[0], -p[1], -p[2]}}, first{}, last{};
    if (TK_FACE_find_extreme(kernelFace, &along, &ref, &perp, &first) != TK_ERROR_no_errors ||
        TK_FACE_find_extreme(kernelFace, &against, &ref, &negPerp, &last) != TK_ERROR_no_errors)
        ERROR_raise(__FILE__, __LINE__, kFaceAxisCode, "Cannot compute line because face [%d] has no extremes", face);
    double factors[2];
    PART_ask_tv_scale_factors(part, factors);
    double location[3], unitAxis[3];
    if (!Math::Unit(a, Numera::kZeroVectorTolerance, unitAxis))
        ERROR_raise(__FILE__, __LINE__, kFaceAxisCode, "Cannot compute line because face [%d] has no axis", face);
    for (int i = 0; i < 3; ++i) {
        start[i] = first.coord[i] * factors[0];
        end[i] = last.coord[i] * factors[0];
        location[i] = basis.location.coord[i] * factors[0];
    }
    FootOnAxis(location, unitAxis, start);
    FootOnAxis(location, unitAxis, end);
    return true;
}

namespace Orvo::WireFrame {

char* LineParms::ask_user_class_name() const { return nullptr; }

char* LineFaceAxisParms::ask_user_class_name() const {
    const char* text = nat110("Centerline");
    char* copy = static_cast<char*>(SM_alloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

bool LineFaceAxisParms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    const bool answer = LineParms::can_so_update(blocking, pending);
    const tag_t owner = AskOwnerTag();
    if (!SO_is_an_ip_so(owner, false)) return answer;
    return IP_can_ip_so_update(owner, GetXform(), answer);
}

int LineFaceAxisParms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = GetFace();
    (*xforms)[0] = GetXform();
    return 1;
}

// The end points come in the lengths of the line's own part (a work part of
// other units would scale them wrongly).
SO_evaluate_status_t LineFaceAxisParms::evaluate_line_parms(SO_update_mode_t, const Point3& start, const Point3& end,
                                                            Point3* new_start, Point3* new_end) {
    const tag_t line = AskOwnerTag();
    if (IsGone(GetFace())) {
        *new_start = start;
        *new_end = end;
        RM_set_got_dumb_state(line, true);
        return SO_evaluate_failed;
    }
    MTX4_s matrix;
    MTX4_identity(&matrix);
    if (GetXform() != NULL_TAG) matrix = XFORM_ask_xform(GetXform());
    double s[3], e[3];
    LineAskFaceAxisEndPoints(PART_ask_part_of_object(line), GetFace(), s, e);
    double longStart[3], longEnd[3];
    for (int i = 0; i < 3; ++i) {
        longStart[i] = e[i] + kExtension * (s[i] - e[i]);
        longEnd[i] = s[i] + kExtension * (e[i] - s[i]);
    }
    MTX4_transform_point(&matrix, longStart, new_start->data());
    MTX4_transform_point(&matrix, longEnd, new_end->data());
    return SO_evaluate_ok;
}

// The bare segment: neither lengthened nor moved by the transform.
SO_evaluate_status_t LineFaceAxisNoExtensionParms::evaluate_line_parms(SO_update_mode_t, const Point3& start,
                                                                       const Point3& end, Point3* new_start,
                                                                       Point3* new_end) {
    const tag_t line = AskOwnerTag();
    if (IsGone(GetFace())) {
        *new_start = start;
        *new_end = end;
        RM_set_got_dumb_state(line, true);
        return SO_evaluate_failed;
    }
    LineAskFaceAxisEndPoints(PART_ask_part_of_object(line), GetFace(), new_start->data(), new_end->data());
    return SO_evaluate_ok;
}

// A line whose face (and transform) are gone becomes a plain line; an alive one
// is condemned and, when nothing keeps it, logged for deletion.
void LineFaceAxisParms::PostLoad() {
    const tag_t line = AskOwnerTag();
    const tag_t face = GetFace();
    if (face == NULL_TAG || (IsGone(face) && GetXform() == NULL_TAG)) {
        SO_set_parms(line, nullptr);  // deletes this definition: nothing of it may be read after
        return;
    }
    if (!RM_ask_alive_state(line)) return;
    RM_condemn_entity_quick(line);
    if (RM_is_entity_deleteable(line)) UPDATE_log_entity_to_delete(line);
}

}  // namespace Orvo::WireFrame

tag_t LINE_create_face_axis(tag_t part, SO_update_option_t option, tag_t face, bool loadRequired) {
    return CreateFaceAxis(part, option, face, loadRequired, WireFrame::LineFaceAxisParmsClassId, true);
}

tag_t LINE_create_face_axis_no_extension(tag_t part, SO_update_option_t option, tag_t face) {
    // An occurrence of a face is of its prototype's kind.
    if (!IsOfType(PrototypeOf(face), PX_SOLID_TYPE, kFaceSubtype)) {
        const char* text = ERROR_decode(kNotASolidFaceText);
        ERROR_raise(__FILE__, __LINE__, kInvalidInputCode, "%s", text ? text : "");
    }
    return CreateFaceAxis(part, option, face, true, WireFrame::LineFaceAxisNoExtensionParmsClassId, false);
}

void LINE_register_facet_face_axis_creator(LINE_facet_face_axis_creator_t creator) { s_facetCreator = creator; }

bool LINE_is_axis_line(tag_t tag) {
    const tag_t line = PrototypeOf(tag);
    if (!RM_is_entity(line) || RM_ask_entity_type(line) != ES_LINE_TYPE || !SO_is_so(line)) return false;
    SO_parms* parms = SO_ask_parms(line);
    return parms && OM::IsSubClass(parms->GetClassId(), WireFrame::LineFaceAxisParmsClassId);
}

tag_t LINE_ask_prototype_face_axis(tag_t line, MTX4_s* matrix) {
    // An occurrence is a caller's slip: noted, and its prototype asked.
    if (OCC_is_entity_occurrence(line)) {
        RDEBUG_REFUSAL(__func__, "The centerline %u is an occurrence!", line);
        line = OCC_ask_prototype_of_occ(line);
    }
    tag_t *faces = nullptr, *xforms = nullptr;
    FaceAxisParmsOf(line)->ask_extract_defining_data(&faces, &xforms);
    const tag_t face = faces[0], xform = xforms[0];
    SM_free(faces);
    SM_free(xforms);
    if (matrix) {
        MTX4_identity(matrix);
        if (xform != NULL_TAG) *matrix = XFORM_ask_xform(xform);
    }
    return face;
}

tag_t LINE_ask_face_axis(tag_t line) {
    const tag_t prototype = PrototypeOf(line);
    if (!LINE_is_axis_line(prototype)) return NULL_TAG;
    // A face occurrence found through the transform is already seen from the
    // line's context; the face of the line's own part is mapped into it.
    const tag_t face = FaceOfAxisLineInAssembly(line);
    if (face == NULL_TAG || OCC_is_occurrence(face)) return face;
    return OCC_map_object(face, line);
}
