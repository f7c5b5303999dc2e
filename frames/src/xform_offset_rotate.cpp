// Frames offset and rotated from a coordinate system: the evaluation, creators,
// the definition's queries and expressions, its copy and its navigator folders.
// The frame class is described with the transforms; its evaluation reads
// coordinate systems, points, offsets and scalars, so it is written here.
#include "frames/xform_offset_rotate.h"

#include <algorithm>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_range.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "core/extract_source.h"
#include "core/input_checks.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/so_modeling_parents.h"
#include "core/tag_to_expression.h"
#include "core/undoable.h"
#include "documodule/part_module.h"
#include "docu/so_parent_load.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/es.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docu/xfer.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/OFFSET.h"
#include "vaultmgr/vaultmgr.h"
#include "scalars/SCALAR.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "solidshape/datum_csys_feature.h"
#include "frames/CSYSTEM.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/feature_versions.h"
#include "timeline/linked_features.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"
#include "frame_definitions.h"

using namespace Orvo;
using namespace Orvo::FrameDefinitions;
using Kind = Orvo::Core::InputKind;
using Math::Point3;
using Math::Vector3;

namespace {

// Degrees to radians as the angles of these frames have always been converted
// (a little below pi / 180 in the last digits).
constexpr double kRadiansPerDegree = 0.01745329251994328;
// The return of ask_extract_defining_data: one parent, one frame.
constexpr int kOneDefiningPair = 1;
// The paste failure of a definition whose base copy failed.
constexpr int kCopyFailedCode = 674396;

bool Loaded(tag_t tag) { return tag == NULL_TAG || TAG_ask_tag_loaded(tag); }

void Rotate(const MTX3_s& r, Vector3* v) { MTX3_vec_multiply(&r, v->data(), v->data()); }

// The expression of a scalar defined by one, else null.
EXP_expression* ExpressionOf(tag_t scalar) {
    if (scalar == NULL_TAG || !SO_is_so(scalar) || !dynamic_cast<SCALAR_exp_parms*>(SO_ask_parms(scalar)))
        return nullptr;
    return tag_to_expression(SCALAR_ask_exp(scalar));
}

tag_t OwnerOf(const OM::Object* parms) {
    const OM::Object* top = OM_ask_top_object(parms);
    return top && top != parms ? OM_ask_object_tag(top) : NULL_TAG;
}

// The feature record that made the frame (0 when none).
tag_t FeatureOf(tag_t frame) { return frame != NULL_TAG ? FREC_find_child_frec_of_so(frame, true) : NULL_TAG; }

// The part-module flag of the datum coordinate-system parameters of the frame's
// feature; false without such a feature.
bool FeatureIsFromPartModule(tag_t frame) {
    const tag_t feature = FeatureOf(frame);
    const tag_t parms = feature != NULL_TAG ? FREC_ask_parms_of_frec(feature) : NULL_TAG;
    OM::Object* object = parms != NULL_TAG ? TAG_ask_pointer_of_tag(parms) : nullptr;
    const auto* datumCsys = object && !OM_is_stub(object) ? dynamic_cast<const DATUM_CSYS_PARMS*>(object) : nullptr;
    return datumCsys && datumCsys->IsFromPartModule();
}

}  // namespace

namespace Orvo {

SO_evaluate_status_t XFORM_offset_xform_parms::evaluate_xform_parms(SO_update_mode_t mode, const Point3* oldOrigin,
                                                                    const Vector3* oldX, const Vector3* oldY,
                                                                    double oldScale, Point3* origin, Vector3* x,
                                                                    Vector3* y, double* scale) {
    const tag_t csys = GetCsys(), through = GetXform(), point0 = GetPoint0(), point1 = GetPoint1();
    tag_t rotations[3];
    GetRotationalOffsets(rotations);
    // A parent that is not loaded leaves the frame as it is (reported unchanged).
    // A first evaluation has no frame to keep: it fails instead of taking the new
    // frame's unset values as one.
    bool loaded = csys != NULL_TAG && Loaded(csys) && Loaded(point0) && Loaded(point1) && Loaded(through) &&
                  Loaded(GetScale());
    for (tag_t r : rotations) loaded = loaded && Loaded(r);
    if (!loaded && mode == SO_update_mode_initial) return SO_evaluate_failed;
    if (!loaded) {
        *origin = *oldOrigin;
        *x = *oldX;
        *y = *oldY;
        *scale = oldScale;
        return SO_evaluate_ok;
    }
    double angles[3];
    for (int i = 0; i < 3; ++i)
        angles[i] = rotations[i] == NULL_TAG ? 0.0 : SCALAR_ask_double(rotations[i]) * kRadiansPerDegree;

    double rows[9], c[3];
    ES_ask_matrix_values_of_entity(csys, rows);
    ES_ask_csys_origin(csys, c);
    Vector3 axes[3] = {{rows[0], rows[1], rows[2]}, {rows[3], rows[4], rows[5]}, {rows[6], rows[7], rows[8]}};
    if (through != NULL_TAG) {
        if (const tag_t frame = OwnerOf(this)) IP_scale_point_if_mixed_units(frame, csys, c);
        const MTX4_s t = XFORM_ask_xform(through);
        if (!MTX4_is_identity(&t, Numera::kMatrixTolerance)) {
            MTX4_transform_point(&t, c, c);
            for (Vector3& axis : axes) MTX4_transform_vector(&t, axis.data(), axis.data());
        }
    }
    // Each turn is about an axis of the coordinate system as it was (fixed axes).
    const Vector3 fixed[3] = {axes[0], axes[1], axes[2]};
    for (int i = 0; i < 3; ++i) {
        MTX3_s r;
        MTX3_rot_about_axis(angles[i], fixed[i].data(), &r);
        for (int k = 0; k < 3; ++k)
            if (k != i || i != 0) Rotate(r, &axes[k]);
    }
    if (through != NULL_TAG) {
        if (GetMirrorOption() == XFORM_MIRROR_X_FROM_Y_Z) axes[0] = Math::Cross(axes[1], axes[2]);
        if (GetMirrorOption() == XFORM_MIRROR_Y_FROM_Z_X) axes[1] = Math::Cross(axes[2], axes[0]);
    }
    *x = Unit(axes[0]);
    *y = Unit(axes[1]);

    Point3 at{c[0], c[1], c[2]};
    if (point1 != NULL_TAG && point0 != NULL_TAG) {
        double p0[3], p1[3];
        ES_ask_coordinates_of_point(point0, p0);
        ES_ask_coordinates_of_point(point1, p1);
        at = {c[0] + p1[0] - p0[0], c[1] + p1[1] - p0[1], c[2] + p1[2] - p0[2]};
    } else if (point1 != NULL_TAG && RM_ask_entity_type(point1) == OFFSET_ENTITY_TYPE) {
        const Vector3 v = OFFSET_ask_offset(point1);
        Vector3 a[3] = {fixed[0], fixed[1], fixed[2]};
        if (GetRotationOption() == 1) {
            MTX3_s m;
            MTX3_init(x->data(), y->data(), &m);
            for (int k = 0; k < 3; ++k) a[k] = {m.m[3 * k], m.m[3 * k + 1], m.m[3 * k + 2]};
        }
        at = {c[0] + v.x * a[0].x + v.y * a[1].x + v.z * a[2].x, c[1] + v.x * a[0].y + v.y * a[1].y + v.z * a[2].y,
              c[2] + v.x * a[0].z + v.y * a[1].z + v.z * a[2].z};
    } else if (point1 != NULL_TAG && RM_ask_entity_type(point1) == ES_POINT_TYPE) {
        ES_ask_coordinates_of_point(point1, at.data());
    }
    // Otherwise (only the first point, or a second that is neither a point nor an
    // offset) the frame stays at the base origin.
    *origin = at;
    *scale = ScaleOf(GetScale());
    return SO_evaluate_ok;
}

void XFORM_offset_xform_parms::SetMirrorOption(int value) {
    if (!OM::CheckAttributeValue(this, mirrorOptionAttId, value))
        OM::ThrowAttributeOutOfRange(this, mirrorOptionAttId, value);
    StoreMirrorOption(value);
}

tag_t XFORM_offset_xform_parms::ask_x_rot() const { return GetRotationalOffsetsElem(0); }
tag_t XFORM_offset_xform_parms::ask_y_rot() const { return GetRotationalOffsetsElem(1); }
tag_t XFORM_offset_xform_parms::ask_z_rot() const { return GetRotationalOffsetsElem(2); }

void XFORM_offset_xform_parms::GetTranslationExps(EXP_expression* out[3]) const {
    out[0] = out[1] = out[2] = nullptr;
    const tag_t offset = GetPoint1();
    if (offset == NULL_TAG || RM_ask_entity_type(offset) != OFFSET_ENTITY_TYPE || !SO_is_so(offset)) return;
    const auto* parms = dynamic_cast<const OFFSET_three_scalars_parms*>(SO_ask_parms(offset));
    if (!parms) return;
    const tag_t scalars[3] = {parms->GetX(), parms->GetY(), parms->GetZ()};
    for (int i = 0; i < 3; ++i) out[i] = ExpressionOf(scalars[i]);
}

void XFORM_offset_xform_parms::GetRotationExps(EXP_expression* out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = ExpressionOf(GetRotationalOffsetsElem(i));
}

int XFORM_offset_xform_parms::ask_exps(EXP_expression*** expressions, char*** names, int* count) const {
    static const char* const kNames[6] = {"X_offset", "Y_offset", "Z_offset", "X_rotation", "Y_rotation", "Z_rotation"};
    EXP_expression* found[6];
    GetTranslationExps(found);
    GetRotationExps(found + 3);
    *expressions = static_cast<EXP_expression**>(SM_calloc(6, sizeof(EXP_expression*)));
    *names = static_cast<char**>(SM_calloc(6, sizeof(char*)));
    *count = 0;
    for (int i = 0; i < 6; ++i) {
        if (!found[i]) continue;
        (*expressions)[*count] = found[i];
        (*names)[*count] = SM_string_copy(kNames[i]);
        ++*count;
    }
    if (*count < 6) {
        const std::size_t kept = static_cast<std::size_t>(std::max(*count, 1));
        *expressions = static_cast<EXP_expression**>(SM_realloc(*expressions, kept * sizeof(EXP_expression*)));
        *names = static_cast<char**>(SM_realloc(*names, kept * sizeof(char*)));
    }
    return 0;
}

void XFORM_offset_xform_parms::ask_offset_data(tag_t* csys, tag_t* point1) const {
    *csys = GetCsys();
    *point1 = GetPoint1();
}

int XFORM_offset_xform_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = GetCsys();
    (*xforms)[0] = GetXform();
    return kOneDefiningPair;
}

bool XFORM_offset_xform_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    const bool base = XFORM_parms::can_so_update(blocking, pending);
    const tag_t frame = OwnerOf(this);
    if (frame != NULL_TAG && SO_is_an_ip_so(frame, false)) return IP_can_ip_so_update(frame, GetXform(), base);
    return base;
}

bool XFORM_offset_xform_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool flag,
                                                             tag_t candidate) {
    if (GetXform() != NULL_TAG && IP_can_be_reassociated(GetXform(), candidate)) return true;
    return XFORM_parms::can_reference_be_reassociated(referrer, index, flag, candidate);
}

// The base copy is made without the frame the coordinate system is carried
// through and with the coordinate system's copy taken as a prototype; both are
// put back however the base copy ends, so that the source definition and the
// paste's map are never left changed.
int XFORM_offset_xform_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const tag_t carried = GetXform();
    OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    const tag_t csysCopy = map && GetCsys() != NULL_TAG ? OM_lookup_in_tag_map(map, GetCsys()) : NULL_TAG;
    struct Restore {
        XFORM_offset_xform_parms* parms;
        tag_t carried;
        OM_tag_map* map;
        tag_t csys, csysCopy;
        ~Restore() {
            if (carried != NULL_TAG && parms->GetXform() != carried) parms->SetXform(carried);
            if (map && csysCopy != NULL_TAG) OM_insert_into_tag_map(map, csys, csysCopy);
        }
    } restore{this, carried, map, GetCsys(), csysCopy};
    // The carrying frame goes with the base copy only when a feature that is a
    // slave of application 1 or 5 makes the paste.
    const auto* feature = closure ? OM::TagIfOfClass<FEATURE_RECORD>(CMCP_ask_application_object(closure)) : nullptr;
    const int slaveOf = feature ? feature->GetSlaveApplicationId() : 0;
    if (carried != NULL_TAG && slaveOf != 1 && slaveOf != 5) SetXform(NULL_TAG);
    if (csysCopy != NULL_TAG && OCC_is_occurrence(csysCopy))
        OM_insert_into_tag_map(map, GetCsys(), OCC_ask_prototype_of_occ(csysCopy));
    const int base = XFORM_parms::copy(source, closure, target);
    if (base != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, kCopyFailedCode);
        return base;
    }
    auto* copied = SO_is_so(target) ? dynamic_cast<XFORM_offset_xform_parms*>(SO_ask_parms(target)) : nullptr;
    if (!copied) return 0;
    tag_t frame = copied->GetXform();
    if (carried != NULL_TAG && frame != NULL_TAG) return 0;
    if (carried != NULL_TAG && map) frame = OM_lookup_in_tag_map(map, carried);
    // A coordinate system copied into another part is read through a frame made
    // for the copy (none when the copy reads it in its own part).
    if (frame == NULL_TAG && csysCopy != NULL_TAG)
        frame = EXTRACT_UTILS_CreateXformForRiplLinkCopy(source, carried, GetCsys(), target, {csysCopy});
    if (frame != copied->GetXform()) copied->SetXform(frame);
    return 0;
}

bool XFORM_offset_xform_parms::IsFromPartModule() const { return FeatureIsFromPartModule(OwnerOf(this)); }

// A transfer made for a part module takes the frame out of the module when it
// names no module to bring it back from. The transfer copies entities only, not
// their feature records: the copy has no feature yet when it is fixed up, so the
// feature and its part-module flag are those of the frame it was copied from.
void XFORM_offset_xform_parms::implement_fixup_xfered_object(OM::MethodicObject* source, OM_xfer_data_s* transfer) {
    const PartModule_xfer_s* data = PartModule_ask_xfer_data(transfer);
    if (!data || data->module != NULL_TAG || !source) return;
    const tag_t sourceFrame = OwnerOf(source);
    const tag_t feature = FeatureOf(sourceFrame);
    IPartModuleUtils* utilities = IPartModuleUtils::Find();
    if (!FeatureIsFromPartModule(sourceFrame) || feature == NULL_TAG || data->feature == NULL_TAG || !utilities) return;
    if (utilities->IsFeatureOfPartModule(feature, data->feature))
        ModifyParmsForPartModuleExpatriate(transfer->copies, feature);
}

void XFORM_offset_xform_parms::ModifyParmsForPartModuleExpatriate(const OM_tag_map* map, tag_t feature) {
    const tag_t frame = OwnerOf(this);
    const tag_t pilo = EXTRACT_UTILS_CreatePiloXform(PART_ask_part_of_object(frame));
    // The coordinate system the frame places: the one it was copied from becomes
    // the base.
    OM::Object** users = nullptr;
    const int count = OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(frame), CSYSTEMClassId, &users);
    const tag_t placed = count == 1 ? OM_ask_object_tag(users[0]) : NULL_TAG;
    SM_free(users);
    if (const tag_t original = placed != NULL_TAG && map ? map->KeyOf(placed) : NULL_TAG) SetCsys(original);
    SetXform(pilo);
    if (!SO_ask_modeling_update_parents(this).empty()) SO_set_modeling_update_parents(this, {feature});
    // The data manager reads which parts the frame depends on from the names the
    // definition records.
    if (RTENV_ask_zwmanager_active()) set_ip_parent_partnames();
}

void XFORM_offset_xform_parms::ModifyParmsForPartModuleRepatriate(XFORM* source, const OM_tag_map* map) {
    SetXform(EXTRACT_UTILS_CreatePiloXform(PART_ask_part_of_object(OwnerOf(this))));
    const auto* sourceParms = source ? dynamic_cast<const XFORM_offset_xform_parms*>(source->GetParms()) : nullptr;
    if (!sourceParms) return;
    auto mapped = [map](tag_t t) {
        const tag_t to = map ? OM_lookup_in_tag_map(map, t) : NULL_TAG;
        return to != NULL_TAG ? to : t;
    };
    SetCsys(mapped(sourceParms->GetCsys()));
    const std::vector<tag_t> parents = SO_ask_modeling_update_parents(sourceParms);
    if (!parents.empty()) SO_set_modeling_update_parents(this, {mapped(parents.front())});
    if (RTENV_ask_zwmanager_active()) set_ip_parent_partnames();
}

void XFORM_offset_xform_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    FileParent(navigator, GetCsys(), "Offset", "csys_offsetexisting");
    FileParent(navigator, GetPoint1(), "Offset Point", "point_to_lc");
}

}  // namespace Orvo

tag_t XFORM_create_offset_xform(tag_t part, SO_update_option_t option, tag_t csys, tag_t point0, tag_t point1,
                                const tag_t rotations[3], tag_t scale, int rotationOption, tag_t xform) {
    return XFORM_create_offset_xform_with_parent_load_option(part, option, csys, point0, point1, rotations, scale,
                                                             rotationOption, xform, true);
}

tag_t XFORM_create_offset_xform_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t csys, tag_t point0,
                                                        tag_t point1, const tag_t rotations[3], tag_t scale,
                                                        int rotationOption, tag_t xform, bool loadParents) {
    // The coordinate system is the one parent the frame cannot do without; the
    // points of the offset may be points or offsets.
    RequireParent(csys, Kind::Csys);
    for (tag_t point : {point0, point1})
        Core::RequireInput(point == NULL_TAG || Core::InputIs(point, Kind::Point) || Core::InputIs(point, Kind::Offset),
                           point, XFORM_ERR_INVALID_PARENT, "POINT_c or OFFSET_c");
    for (int i = 0; i < 3; ++i) RequireOptionalParent(rotations[i], Kind::Scalar);
    RequireOptionalParent(scale, Kind::Scalar);
    RequireOptionalParent(xform, Kind::Xform);
    return Core::RunUndoable([&] {
        const tag_t frame = XFORM__create(part, XFORM_offset_xform_parmsClassId);
        auto* parms = static_cast<XFORM_offset_xform_parms*>(SO_ask_parms(frame));
        if (!loadParents) SetIpParentCMLoadRequired(parms, false);
        parms->SetCsys(csys);
        parms->SetPoint0(point0);
        parms->SetPoint1(point1);
        parms->SetScale(scale);
        parms->SetRotationOption(rotationOption);
        parms->SetMirrorOption(XFORM_MIRROR_NONE);
        parms->SetXform(xform);
        for (int i = 0; i < 3; ++i) parms->SetRotationalOffsetsElem(i, rotations[i]);
        SO_update_called_from_create(frame, option);
        return frame;
    });
}

void XFORM_offset_xform_set_definition(tag_t frame, SO_update_option_t option, tag_t csys, tag_t xform, bool mayDelay) {
    // The frame, the coordinate system it is to stand on and the frame that
    // carries it are checked before anything is stored.
    Core::RequireInput(Core::InputIs(frame, Kind::Xform), frame, XFORM_ERR_INVALID_INPUT, "XFORM_c");
    RequireParent(csys, Kind::Csys);
    RequireOptionalParent(xform, Kind::Xform);
    auto* owner = OM::TagToPointer<XFORM>(frame);
    auto* parms = SO_is_so(frame) ? dynamic_cast<XFORM_offset_xform_parms*>(SO_ask_parms(frame)) : nullptr;
    if (!parms && SO_is_so(frame))
        ERROR_raise(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT, "Transform %u is defined otherwise", frame);
    if (!parms) {
        parms = static_cast<XFORM_offset_xform_parms*>(OM_create_object(XFORM_offset_xform_parmsClassId));
        owner->SetParms(parms);
    }
    const tag_t current = parms->GetXform();
    const tag_t old = Core::RefIsSet(current) && RM_ask_condemned_state(current) ? current : NULL_TAG;
    parms->SetCsys(csys);
    parms->SetXform(xform);
    if (old != NULL_TAG && old != xform) {
        OM::Object** referrers = nullptr;
        const int count = OM_ask_referencing_objects(TAG_ask_pointer_of_tag(old), &XFORM_offset_xform_parms::xformAttId,
                                                     &referrers);
        SM_free(referrers);
        if (count == 0) UPDATE_log_entity_to_delete(old);
    }
    const bool delayed = mayDelay && IP_delay_so_and_its_owner_after_defining_data_change(frame);
    SO_update_called_from_replace(frame, option, delayed);
    if (!delayed && !UPDATE_is_update_in_progress()) {
        IP_log_for_change(frame);
        IP_log_definition_set(frame);
    }
}
