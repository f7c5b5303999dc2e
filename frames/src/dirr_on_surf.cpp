// Directions on faces: the definition that takes the u or v derivative, the
// normal or a section of a face at two parameters, its creator, and the vector
// recomputed from the face for directions stored while their u and v scalars
// were fractions of the face's parameter box (the raw direction query answers it
// for them between updates).
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/scalar.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;

namespace {

// The options of an on-face direction.
constexpr int kAlongU = 0;
constexpr int kAlongV = 1;
constexpr int kNormal = 2;
constexpr int kSection = 3;

Math::Vector3 Unitised(const Math::Vector3& v) {
    Math::Vector3 unit;
    double length = 0.0;
    VEC3_unitize(v.data(), Numera::kZeroVectorTolerance, &length, unit.data());  // a zero vector stays zero
    return unit;
}

Math::Vector3 StoredDirection(tag_t dirr) {
    Math::Vector3 d;
    OM::TagToPointer<DIRR>(dirr)->GetDirection(d.data());
    return d;
}

// Fractions of the face's parameter box turned into surface parameters; false
// when the box cannot be found.
bool ToSurfaceParameters(tag_t face, double* u, double* v) {
    TK_UVBOX_s box{};
    if (TK_FACE_find_uvbox(ES_solid_ask_tavrid_tag(face), &box) != 0) return false;
    *u = box.param[0] + (box.param[2] - box.param[0]) * *u;
    *v = box.param[1] + (box.param[3] - box.param[1]) * *v;
    return true;
}

// The section direction through the face at a point with normal n and u
// derivative du: a direction's vector projected into the tangent plane, or du
// turned about n by a scalar's angle (degrees). With `planes`, a plane's normal
// direction gives the line in which that plane cuts the tangent plane (n x d).
}  // namespace

Math::Vector3 DIRR_section_tangent(int option, tag_t section, const Math::Vector3& n, const Math::Vector3& du,
                                   bool planes) {
    if (section == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "Option %d is not valid", option);
    if (DIRR_is_dirr(section)) {
        Math::Vector3 d = DIRR_ask_direction(section);
        if (planes && DIRR_is_of_subclass(section, DIRR_plane_parmsClassId)) {
            if (VEC3_is_parallel(n.data(), d.data(), Numera::kAngleTolerance))
                ERROR_internal(__FILE__, __LINE__, "Section %d is not valid", section);
            return VEC3_cross(n, d);
        }
        return VEC3_cross(VEC3_cross(n, d), n);
    }
    if (!SCALAR_is_scalar(section)) ERROR_internal(__FILE__, __LINE__, "Section %d is not valid", section);
    MTX3_s rotation, frame;
    MTX3_rot_about_axis(SCALAR_ask_double(section) * Math::kRadiansPerDegree, n.data(), &rotation);
    h751(rotation.m);
    const Math::Vector3 side = VEC3_cross(n, du);
    MTX3_init_x_y_z(du.data(), side.data(), n.data(), &frame);
    MTX3_multiply_t(&frame, &rotation, &rotation);
    return {rotation.m[0], rotation.m[3], rotation.m[6]};
}

bool DIRR_is_on_surface(tag_t dirr) {
    SO_parms* parms = SO_is_so(dirr) ? SO_ask_parms(dirr) : nullptr;
    return parms && OM::IsSubClass(parms->GetClassId(), DIRR_on_surf_parmsClassId);
}

Math::Vector3 DIRR_ask_surf_direction(tag_t dirr) {
    if (MACH__checking_level > 0 && dirr == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "dirr_tag");
    if (!DIRR_is_on_surface(dirr)) return {};
    auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr));
    const tag_t face = parms->GetFace();
    OM::Object* faceObject = OM::TagToPointerOrNull<OM::Object>(face);
    if (MACH__checking_level > 0 && !faceObject) ERROR_assertion_failed(__FILE__, __LINE__, "facePtr != NULL");
    if (!faceObject || OM_is_stub(faceObject)) return StoredDirection(dirr);
    const tag_t scalars[2] = {parms->GetUvElem(0), parms->GetUvElem(1)};
    if (RM_ask_sleep_state(face) || scalars[0] == NULL_TAG || scalars[1] == NULL_TAG)
        return Unitised(StoredDirection(dirr));

    double u = SCALAR_ask_double(scalars[0]);
    double v = SCALAR_ask_double(scalars[1]);
    if (!ToSurfaceParameters(face, &u, &v)) return {};
    double values[9];
    Math::Vector3 n;
    int error = 0;
    pxeval2(&face, &u, &v, 1, 1, 1, nullptr, values, n.data(), &error);
    if (error != 0) return {};
    const Math::Vector3 du{values[3], values[4], values[5]};
    const Math::Vector3 dv{values[6], values[7], values[8]};

    const int option = parms->GetOption();
    Math::Vector3 d = option == kAlongU   ? du
                      : option == kAlongV ? dv
                      : option == kNormal ? n
                                          : DIRR_section_tangent(option, parms->GetSdir(), n, du, false);
    if (parms->GetFlip()) d = {-d.x, -d.y, -d.z};
    return Unitised(d);
}

namespace Orvo {

SO_evaluate_status_t DIRR_on_surf_parms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3*,
                                                             const Math::Vector3*, Math::Point3* newPoint,
                                                             Math::Vector3* newVector) {
    const tag_t dirr = AskOwner()->ask_tag();
    tag_t face = GetFace();
    double u = SCALAR_ask_double(GetUvElem(0));
    double v = SCALAR_ask_double(GetUvElem(1));
    // A failing box query leaves fractions as they are.
    if (!DIRR_is_using_absoluate_parameters(dirr)) ToSurfaceParameters(face, &u, &v);
    double values[9];
    Math::Vector3 n;
    int error = 0;
    pxeval2(&face, &u, &v, 1, 1, 1, nullptr, values, n.data(), &error);
    if (error != 0) ERROR_raise(__FILE__, __LINE__, 1520028, "Cannot compute direction on face %u", face);
    const Math::Vector3 du{values[3], values[4], values[5]};
    const Math::Vector3 dv{values[6], values[7], values[8]};
    const int option = GetOption();
    Math::Vector3 d;
    switch (option) {
    case kAlongU: d = du; break;
    case kAlongV: d = dv; break;
    case kNormal: d = n; break;
    case kSection: d = DIRR_section_tangent(option, GetSdir(), n, du, true); break;
    default: ERROR_raise(__FILE__, __LINE__, 1520038, "Option %d is not valid", option);
    }
    double length = Math::Norm(d.data());
    if (length < EQ_ask_length_tolerance())
        ERROR_raise(__FILE__, __LINE__, 1520028, "Cannot compute direction on face %u", face);
    d = {d.x / length, d.y / length, d.z / length};
    if (GetFlip()) d = {-d.x, -d.y, -d.z};
    *newPoint = {values[0], values[1], values[2]};
    *newVector = d;
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t DIRR_create_on_surf(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2], bool absolute,
                          int dirOption, tag_t sdir, bool flip) {
    const tag_t dirr = DIRR__create(part, DIRR_on_surf_parmsClassId);
    auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr));
    parms->SetFace(face);
    parms->SetUvElem(0, uv[0]);
    parms->SetUvElem(1, uv[1]);
    parms->SetOption(dirOption);
    if (dirOption == kSection) parms->SetSdir(sdir);
    parms->SetFlip(flip);
    if (absolute) SO_set_algorithm_version(dirr, DIRR_ALGORITHM_ABSOLUTE_UV);
    SO_update_called_from_create(dirr, option);
    return dirr;
}
