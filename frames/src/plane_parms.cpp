// Plane definitions: the update of every plane definition (PLANE_parms), the
// constraint-defined plane (PLANE_CONSTR_parms), which stores its constraints,
// method type, version, flip and offset and hands them to the plane solver
// through the constraint-manager record, and the plane of the analysis
// application (PLANE_CAE_parms), which stores the application's inputs and is
// computed from them (frames/src/plane_cae.cpp).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/caegeom_utility.h"
#include "curves/constr_plane_solver.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/so.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "frames/plane_cae.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solidshape/constr_parms.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "timeline/refs.h"
#include "timeline/cmcp.h"

#include "plane_record_solve.h"

using namespace Orvo;
using Orvo::Math::Point3;

namespace {

// The update compares origins and matrices with fixed tolerances of its own, not
// the part's length tolerance: an origin moved by a squared distance of at most
// kOriginChange2, and matrices equal element by element within kMatrixChange,
// are unchanged.
constexpr double kOriginChange2 = 1e-20;
constexpr double kMatrixChange = 1e-10;

void Toggle(OM::Object* object, const OM::AttributeId& attribute) {
    OM_set_logical(object, attribute, !OM_ask_logical(object, attribute));
}

PLANE* OwningPlane(const SO_parms* parms) {
    SO* owner = parms->AskOwner();
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, owner, PLANEClassId);
    return static_cast<PLANE*>(owner);
}

// The plane as it stands, as a solved record: its matrix, origin and normal, and
// the definition's offset block.
void DescribeSolvedPlane(const PLANE* plane, tag_t offset, bool offsetFlip, CONSTR_MNGMT_data_t* data) {
    const MTX3_s m = plane->ask_matrix();
    const Point3 o = plane->ask_origin();
    const Math::Vector3 n = plane->ask_direction();
    std::copy(m.m, m.m + 9, data->matrix);
    std::copy(o.data(), o.data() + 3, data->origin);
    std::copy(n.data(), n.data() + 3, data->normal);
    data->solve_status = CONSTR_SOLVE_SOLVED;
    const CONSTR_MNGMT_offset_data_t block{offset, offsetFlip ? 1 : 0};
    CONSTR_MNGMT_set_offset_and_flip(data, &block);
}


// The update's record of a plane before and after, on the host log, when the
// "DATUM_UPDATE" flag is set above checking level 0: the time stamp of the
// first feature that refers to the plane, then origins, normals and matrices.
void LogDatumUpdate(const PLANE* plane, const Point3& oldOrigin, const MTX3_s& oldMatrix, const Point3& newOrigin,
                    const MTX3_s& newMatrix) {
    if (MACH__checking_level <= 0 || !RDEBUG_ask_flag("DATUM_UPDATE", false)) return;
    RDEBUG_print_message("\n\n++++++++++++++++++++DATUM_UPDATE (PLANE_parms::update_so):\n");
    OM::Object** features = nullptr;
    const int count = OM_ask_referencing_top_objects(plane, FEATURE_RECORDClassId, &features);
    if (count > 0)
        RDEBUG_print_message("SO Plane %p: [Master_Feature_Time_Stamp = %d](top_objects=%d)\n",
                             static_cast<const void*>(plane), OM_ask_int(features[0], FEATURE_RECORD::time_stampAttId),
                             count);
    else
        RDEBUG_print_message("SO Plane %p: [Master_Feature_Time_Stamp = Error()\n", static_cast<const void*>(plane));
    SM_free(features);
    const auto vector = [](const char* label, const double* v) {
        RDEBUG_print_message("%s: ( %.15g, %.15g, %.15g )\n", label, v[0], v[1], v[2]);
    };
    const auto matrix = [&](const char* label, const MTX3_s& m) {
        RDEBUG_print_message("%s:\n", label);
        for (int r = 0; r < 3; ++r) vector("  row", m.m + 3 * r);
    };
    const Point3 current = plane->ask_origin();
    const MTX3_s stored = plane->ask_matrix();
    vector("\nold_origin", oldOrigin.data());
    vector("new_origin", newOrigin.data());
    vector("so_plane_origin", current.data());
    vector("\nold_normal", oldMatrix.m + 6);
    vector("new_normal", newMatrix.m + 6);
    vector("so_plane_normal", stored.m + 6);
    matrix("\nold_matrix", oldMatrix);
    matrix("new_matrix", newMatrix);
    RDEBUG_print_message("-------------------------------end_so_plane\n\n");
}

}  // namespace

double PLANE_ask_offset_distance(tag_t offset) { return offset != NULL_TAG ? EXP_ask_value_of_exp_tag(offset) : 0.0; }

namespace Orvo {

// ---- Update of every plane definition ----------------------------------------------------

// The mode is not consulted: even the initial update writes only what changed.
SO_update_status_t PLANE_parms::update_so(SO_update_mode_t) {
    PLANE* plane = OwningPlane(this);
    const tag_t tag = OM_ask_object_tag(plane);
    const MTX3_s oldMatrix = plane->ask_matrix();
    const Point3 oldOrigin = plane->ask_origin();
    try {
        Point3 origin{0, 0, 0};
        MTX3_s matrix;
        MTX3_identity(&matrix);
        if (evaluate_parms(&origin, &matrix) != 1)
            return RDEBUG_REFUSE(SO_update_failed, "PLANE_parms::update_so", "plane %u: not evaluated", tag);
        if (!Math::IsFinite(origin) || !Math::AllFinite(matrix.m, 9))
            return RDEBUG_REFUSE(SO_update_failed, "PLANE_parms::update_so", "plane %u: value not finite", tag);
        bool written = false;
        if (Math::Distance2(origin.data(), oldOrigin.data()) > kOriginChange2) {
            PLANE__set_origin_s(tag, origin);
            written = true;
        }
        if (!MTX3_is_equal(&oldMatrix, &matrix, kMatrixChange)) {
            PLANE__set_matrix_s(tag, matrix);
            written = true;
        }
        LogDatumUpdate(plane, oldOrigin, oldMatrix, origin, matrix);
        return written ? SO_update_changed : SO_update_unchanged;
    } catch (const Error::Exception& e) {
        RDEBUG_REFUSAL("PLANE_parms::update_so", "plane %u: %d %s", tag, e.Code(), e.Text().c_str());
        ERROR_raise(__FILE__, __LINE__, PLANE_ERR_EVALUATION_FAILED, "Evaluation of plane %u failed", tag);
    }
}

bool PLANE_parms::is_associative() const { return false; }

// Offset (19) and angle (20) planes whose parents were pasted as copies running
// against them keep their side: a distance constraint's flip and the plane's flip
// are reversed (19); the plane's flip is reversed for its reference, its angle
// expression negated for its hinge (20). Failures here leave the base copy.
int PLANE_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const int result = SO_parms::copy(source, closure, target);
    try {
        auto* from = dynamic_cast<PLANE_CONSTR_parms*>(this);
        auto* to = dynamic_cast<PLANE_CONSTR_parms*>(SO_ask_parms(target));
        if (!from || !to || !from->is_associative()) return result;
        const int type = from->ask_type();
        if (type != 19 && type != 20) return result;
        const OM_tag_map* map = CMCP_ask_copy_map(closure);
        const int count = from->GetConstraintsLength();
        std::vector<tag_t> geometry(count), copies(count);
        for (int i = 0; i < count; ++i) {
            geometry[i] = OM_ask_tag(from->GetConstraintsElem(i), CONSTR_PARMS::geomAttId);
            copies[i] = map ? OM_lookup_in_tag_map(map, geometry[i]) : NULL_TAG;
            if (copies[i] == NULL_TAG) return result;
        }
        auto sideOne = [&](int i) {
            double pick[3];
            int reversed = 0;
            return CMCP_ask_object_pick_point(geometry[i], copies[i], pick, &reversed) && reversed == 1;
        };
        auto exactly = [&](int i, int classId) { return to->GetConstraintsElem(i)->GetClassId() == classId; };
        if (type == 19 && to->GetConstraintsLength() == 1 && exactly(0, CONSTR_DIST_PARMSClassId) && sideOne(0)) {
            Toggle(to->GetConstraintsElem(0), CONSTR_PARMS::flipAttId);
            to->set_flip(!to->ask_flip());
        }
        if (type == 20 && to->GetConstraintsLength() == 2 && exactly(0, CONSTR_ANG_PARMSClassId) &&
            exactly(1, CONSTR_COIN_PARMSClassId)) {
            if (sideOne(0)) to->set_flip(!to->ask_flip());
            if (sideOne(1)) CONSTR_MNGMT_negate_exp(to->ask_exp());
        }
    } catch (const Error::Exception& e) {
        RDEBUG_REFUSAL("PLANE_parms::copy", "plane %u: %d %s", target, e.Code(), e.Text().c_str());
    }
    return result;
}

// ---- Constraint-defined planes -----------------------------------------------------------

void PLANE_CONSTR_parms::init_from_constraints(const CONSTR_MNGMT_data_t* data) {
    CONSTR_MNGMT_data_t record;
    if (data)
        record = *data;
    else
        CONSTR_MNGMT_init_data(&record);
    set_data(&record);
}

int PLANE_CONSTR_parms::ask_type() const { return GetType(); }

bool PLANE_CONSTR_parms::ask_flip() const { return GetFlip(); }

void PLANE_CONSTR_parms::set_flip(bool flip) { SetFlip(flip); }

bool PLANE_CONSTR_parms::is_associative() const {
    switch (GetType()) {
    case 0:
    case 29:
    case 30:
    case 31:
    case 33:
    case 38:
    case 39: return false;
    default: return true;
    }
}

bool PLANE_CONSTR_parms::CanReferenceTimelineParent() const {
    for (int i = 0; i < GetConstraintsLength(); ++i)
        if (OM::IsSubClass(GetConstraintsElem(i)->GetClassId(), CONSTR_TGT_PARMSClassId)) return true;
    // A direct edit of a cross section may use the plane as its section plane.
    if (const SO* plane = AskOwner()) {
        std::vector<OM::Object*> features;
        OM_ask_referencing_top_objects(plane, FEATURE_RECORDClassId, features);
        for (const OM::Object* feature : features) {
            const OM::Object* parms = TAG_ask_pointer_of_tag(FREC_ask_parms_of_frec(OM_ask_object_tag(feature)));
            if (parms && OM::IsSubClass(parms->GetClassId(), EditCrossSectionParmsClassId)) return true;
        }
    }
    return PLANE_parms::CanReferenceTimelineParent();
}

int PLANE_CONSTR_parms::GetConstraintsParms(OM::Object*** constraints) const {
    const int count = GetConstraintsLength();
    if (count > 0 && constraints) {
        *constraints = static_cast<OM::Object**>(SM_alloc(sizeof(OM::Object*) * count));
        for (int i = 0; i < count; ++i) (*constraints)[i] = GetConstraintsElem(i);
    }
    return count;
}

void PLANE_CONSTR_parms::ask_data(CONSTR_MNGMT_data_t* data, bool solve) {
    PLANE* plane = OwningPlane(this);
    OM::Object** objects = nullptr;
    const int count = GetConstraintsParms(&objects);
    try {
        CONSTR_get_constraint_data(count, reinterpret_cast<CONSTR_PARMS* const*>(objects), data, false);
    } catch (...) {
        SM_free(objects);
        throw;
    }
    SM_free(objects);
    data->within_modelling = SO_ask_update_option_p(plane) == SO_update_within_modeling ? 1 : 0;
    data->flip = GetFlip() ? 1 : 0;
    data->method_type = GetType();
    data->version = GetZwVersion();
    data->mode = data->version < kPlaneModeTwoVersion ? 2 : 1;
    data->solve_flag = 1;
    DescribeSolvedPlane(plane, GetOffset(), GetOffsetFlip(), data);
    if (solve && is_associative()) data->solve_status = PLANE_CONSTR__solve_record(data);
}

void PLANE_CONSTR_parms::set_data(CONSTR_MNGMT_data_t* data) {
    const int old = GetConstraintsLength();
    if (old > 0) {
        OM::Object** objects = nullptr;
        GetConstraintsParms(&objects);
        CONSTR_delete_or_reuse_expressions(old, reinterpret_cast<CONSTR_PARMS* const*>(objects), data);
        SM_free(objects);
    }
    CONSTR_PARMS* made[CONSTR_MNGMT_MAX_CONSTRAINTS] = {};
    const int count = CONSTR_set_constraint_data(data, made);
    CONSTR_set_geom_tags(count, made, data, true);
    SetConstraintsLength(0);
    SetConstraintsLength(count);
    for (int i = 0; i < count; ++i) SetConstraintsElem(i, made[i]);
    CONSTR_set_geom_tags(count, made, data, false);
    SetFlip(data->flip != 0);
    SetType(data->method_type);
    if (data->version == 0) data->version = kPlaneDataVersion;
    SetZwVersion(data->version);
    CONSTR_MNGMT_offset_data_t offset{};
    CONSTR_MNGMT_get_offset_and_flip(data, &offset);
    SetOffset(offset.offset);
    SetOffsetFlip(offset.flip != 0);
}

// Solves the constraints. On success the origin moved back by the offset becomes
// the plane's evaluation origin, and the solved record is stored back, which
// rebuilds the constraint objects (logged for undo like any change).
int PLANE_CONSTR_parms::evaluate_parms(Point3* origin, MTX3_s* matrix) {
    *origin = {0, 0, 0};
    MTX3_identity(matrix);
    CONSTR_MNGMT_data_t data;
    CONSTR_MNGMT_init_data(&data);
    ask_data(&data, true);
    const bool solved = data.solve_status == CONSTR_SOLVE_SOLVED;
    if (solved) {
        *origin = {data.origin[0], data.origin[1], data.origin[2]};
        std::copy(data.matrix, data.matrix + 9, matrix->m);
        if (CONSTR_MNGMT_isOffsetAllowed(data.method_type)) {
            double back[3];
            CONSTR_MNGMT_adjust_plane_origin_for_offset(origin->data(), matrix->m + 6,
                                                        PLANE_ask_offset_distance(GetOffset()), GetOffsetFlip(),
                                                        data.flip != 0, false, back);
            OwningPlane(this)->SetEvaluationOrigin(back, false);
        }
    }
    // Logged whether solved or not: a failed solve shows the starting origin.
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("DATUM_DEBUG", false)) {
        static int calls = 0;
        RDEBUG_print_message(
            "Thru_Object[Linear Edge] (PLANE_CONSTR_parms::evaluate_parms, %d): origin(%f,%f,%f), vector[%f,%f,%f]\n",
            ++calls, origin->x, origin->y, origin->z, data.normal[0], data.normal[1], data.normal[2]);
    }
    if (solved) set_data(&data);
    return data.solve_status;
}

namespace {

// Whether the map replaces `old` by a copy that the paste recorded as running
// against it (a pick point with side 1).
bool IsMirrored(const OM_tag_map* map, tag_t old) {
    if (old == NULL_TAG) return false;
    const tag_t now = OM_lookup_in_tag_map(map, old);
    if (now == NULL_TAG) return false;
    double pick[3];
    int reversed = 0;
    return CMCP_ask_object_pick_point(old, now, pick, &reversed) && reversed == 1;
}

}  // namespace

int PLANE_CONSTR_parms::replace_parents(const OM_tag_map* map) {
    if (!map) return PLANE_parms::replace_parents(map);
    const int count = GetConstraintsLength();
    auto geometry = [&](int i) { return i < count ? OM_ask_tag(GetConstraintsElem(i), CONSTR_PARMS::geomAttId) : 0u; };
    auto toggleOffsetFlip = [&] {
        if (GetOffset() != NULL_TAG) SetOffsetFlip(!GetOffsetFlip());
    };
    switch (GetType()) {
    case 10: {
        // Two geometries: the first constraint's orientation says which of the
        // two planes through them is meant.
        if (count < 2) {
            if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "numGeoms > 1");
            break;
        }
        OM::Object* first = GetConstraintsElem(0);
        const bool firstMirrored = IsMirrored(map, geometry(0));
        const bool secondMirrored = IsMirrored(map, geometry(1));
        const auto toggleOrientation = [&] {
            OM_set_int(first, CONSTR_PARMS::orientationAttId, 1 - OM_ask_int(first, CONSTR_PARMS::orientationAttId));
        };
        if (firstMirrored) {
            toggleOffsetFlip();
            SetFlip(!GetFlip());
            if (!secondMirrored) toggleOrientation();
        } else if (secondMirrored) {
            toggleOrientation();
        }
        break;
    }
    case 19:
        if (count < 1) {
            if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "numGeoms > 0");
            break;
        }
        if (IsMirrored(map, geometry(0))) {
            SetFlip(!GetFlip());
            Toggle(GetConstraintsElem(0), CONSTR_PARMS::flipAttId);
        }
        break;
    case 20: {
        if (count < 1) break;
        const bool angleThenCoincidence = count >= 2 &&
                                          OM::IsSubClass(GetConstraintsElem(0)->GetClassId(),
                                                         CONSTR_ANG_PARMSClassId) &&
                                          OM::IsSubClass(GetConstraintsElem(1)->GetClassId(), CONSTR_COIN_PARMSClassId);
        if (IsMirrored(map, geometry(angleThenCoincidence ? 1 : 0)))
            CONSTR_MNGMT_negate_exp(OM_ask_tag(GetConstraintsElem(0), CONSTR_PARMS::expAttId));
        if (IsMirrored(map, geometry(0))) {
            toggleOffsetFlip();
            SetFlip(!GetFlip());
        }
        break;
    }
    default: break;
    }
    return PLANE_parms::replace_parents(map);
}

namespace {

// A new value expression of the text: one without a name of its own ("2.5")
// gets a system name. It lives in the plane's part; a definition not yet given
// to a plane makes it in the work part, which its maker sets to the plane's.
tag_t NewValueExpression(const SO* owner, const std::string& text) {
    const tag_t part = owner ? PART_ask_part_of_object_p(owner) : CONTEXT_ask_work_part();
    const bool named = text.find('=') != std::string::npos;
    return named ? EXP_create_exp_tag(part, text.c_str()) : EXP_create_system_exp_tag(part, text.c_str());
}

}  // namespace

tag_t PLANE_CONSTR_parms::ask_exp() const {
    for (int i = 0; i < GetConstraintsLength(); ++i) {
        const OM::Object* c = GetConstraintsElem(i);
        if (CONSTR_is_dimension(c)) return OM_ask_tag(c, CONSTR_PARMS::expAttId);
    }
    return NULL_TAG;
}

bool PLANE_CONSTR_parms::set_exp(tag_t exp) {
    for (int i = 0; i < GetConstraintsLength(); ++i) {
        OM::Object* c = GetConstraintsElem(i);
        if (!CONSTR_is_dimension(c)) continue;
        OM_set_tag(c, CONSTR_PARMS::expAttId, exp);
        return true;
    }
    return false;
}

std::string PLANE_CONSTR_parms::GetValue() const {
    const tag_t exp = ask_exp();
    if (exp == NULL_TAG) return {};
    if (MACH__checking_level > 0) OM_check_tag_class(__FILE__, __LINE__, exp, EXP_expression::ThisClassId);
    const char* formula = EXP_ask_formula_of_exp_tag(exp);
    return formula ? formula : "";
}

char* PLANE_CONSTR_parms::ask_value() const {
    const std::string value = GetValue();
    return value.empty() ? nullptr : SM_string_copy(value.c_str());
}

void PLANE_CONSTR_parms::SetValue(const std::string& text) {
    for (int i = 0; i < GetConstraintsLength(); ++i) {
        OM::Object* c = GetConstraintsElem(i);
        if (!CONSTR_is_dimension(c)) continue;
        const tag_t exp = OM_ask_tag(c, CONSTR_PARMS::expAttId);
        if (exp == NULL_TAG) {
            // A dimension without its expression yet (a copy's) takes a new one.
            OM_set_tag(c, CONSTR_PARMS::expAttId, NewValueExpression(AskOwner(), text));
            continue;
        }
        const int error = EXP_edit_exp_tag(EXP_ask_part_of_exp_tag(exp), exp, text.c_str());
        if (error != 0)
            RDEBUG_REFUSAL("PLANE_CONSTR_parms::SetValue", "expression %u: \"%s\" refused (%d)", exp, text.c_str(),
                           error);
        EXP_ask_value_of_exp_tag(exp);
    }
}

void PLANE_CONSTR_parms::set_value(const char* text) { SetValue(text ? text : ""); }

// ---- Planes from the analysis application --------------------------------------------

void PLANE_CAE_parms::init_from_constraints(const CONSTR_MNGMT_data_t* data) {
    if (!data) return;
    CONSTR_MNGMT_data_t record = *data;
    set_data(&record);
    set_value("0");
}

void PLANE_CAE_parms::implement_destroy() { SetLodsLength(0); }

int PLANE_CAE_parms::ask_type() const { return GetType(); }

bool PLANE_CAE_parms::ask_flip() const { return GetFlip(); }

void PLANE_CAE_parms::set_flip(bool flip) { SetFlip(flip); }

bool PLANE_CAE_parms::is_associative() const {
    switch (GetType()) {
    case 0:
    case 29:
    case 30:
    case 31:
    case 33: return false;
    default: return true;
    }
}

tag_t PLANE_CAE_parms::ask_exp() const { return GetExp(); }

// The application hands back what it keeps of the inputs (without its set-data
// callback the inputs are kept as they are).
void PLANE_CAE_parms::set_data(CONSTR_MNGMT_data_t* data) {
    int count = std::clamp(data->num_constraints, 0, CONSTR_MNGMT_MAX_CONSTRAINTS);
    tag_t inputs[CONSTR_MNGMT_MAX_CONSTRAINTS] = {};
    for (int i = 0; i < count; ++i) inputs[i] = data->constraints[i].geom;
    tag_t stored[CONSTR_MNGMT_MAX_CONSTRAINTS] = {};
    std::copy(inputs, inputs + count, stored);
    CAEGEOM_UTILITY_process_geometry_for_plane(inputs, &count, data->method_type, stored);
    count = std::clamp(count, 0, CONSTR_MNGMT_MAX_CONSTRAINTS);
    SetLodsLength(0);
    SetLodsLength(count);
    for (int i = 0; i < count; ++i) SetLodsElem(i, stored[i]);
    SetFlip(data->flip != 0);
    SetType(data->method_type);
    CONSTR_MNGMT_offset_data_t offset{};
    CONSTR_MNGMT_get_offset_and_flip(data, &offset);
    SetOffset(offset.offset);
    SetOffsetFlip(offset.flip != 0);
}

// Nothing is solved: the record describes the plane as it stands.
void PLANE_CAE_parms::ask_data(CONSTR_MNGMT_data_t* data, bool) {
    PLANE* plane = OwningPlane(this);
    const int count = std::min(GetLodsLength(), CONSTR_MNGMT_MAX_CONSTRAINTS);
    tag_t lods[CONSTR_MNGMT_MAX_CONSTRAINTS] = {};
    for (int i = 0; i < count; ++i) lods[i] = GetLodsElem(i);
    data->num_constraints = data->num_geoms = count;
    tag_t geometry[CONSTR_MNGMT_MAX_CONSTRAINTS] = {};
    std::copy(lods, lods + count, geometry);
    CAEGEOM_UTILITY_ask_geometry_for_plane_lods(lods, count, GetType(), geometry);
    const tag_t exp = GetExp();
    for (int i = 0; i < count; ++i) {
        data->constraints[i].geom = geometry[i];
        if (exp != NULL_TAG) data->constraints[i].value = EXP_ask_value_of_exp_tag(exp);
    }
    data->flip = GetFlip() ? 1 : 0;
    data->method_type = GetType();
    DescribeSolvedPlane(plane, GetOffset(), GetOffsetFlip(), data);
}

// From the plane as it stands: an evaluation that leaves origin and matrix alone
// keeps the plane. Where the offset applies, the start is the origin moved back
// by it, so that the offset puts such a plane back where it was instead of
// moving it once more at every update. The computed origin (before the offset)
// is the plane's evaluation origin.
int PLANE_CAE_parms::evaluate_parms(Point3* origin, MTX3_s* matrix) {
    PLANE* plane = OwningPlane(this);
    *origin = plane->ask_origin();
    *matrix = plane->ask_matrix();
    const bool offsetApplies = CONSTR_MNGMT_isOffsetAllowed(GetType());
    if (offsetApplies) {
        double back[3];
        CONSTR_MNGMT_adjust_plane_origin_for_offset(origin->data(), matrix->m + 6,
                                                    PLANE_ask_offset_distance(GetOffset()), GetOffsetFlip(), GetFlip(),
                                                    false, back);
        *origin = {back[0], back[1], back[2]};
    }
    const int count = GetLodsLength();
    std::vector<tag_t> lods(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) lods[i] = GetLodsElem(i);
    const int result = CAE_PLANE_UTILS_evaluate_plane(count, lods.data(), GetType(), GetExp(), GetFlip(), origin,
                                                      matrix);
    // A failed evaluation keeps the plane, its evaluation origin included.
    if (result != 1) return result;
    plane->SetEvaluationOrigin(origin->data(), false);
    if (offsetApplies) {
        double moved[3];
        CONSTR_MNGMT_adjust_plane_origin_for_offset(origin->data(), matrix->m + 6,
                                                    PLANE_ask_offset_distance(GetOffset()), GetOffsetFlip(), GetFlip(),
                                                    true, moved);
        *origin = {moved[0], moved[1], moved[2]};
    }
    return result;
}

std::string PLANE_CAE_parms::GetValue() const {
    const tag_t exp = GetExp();
    if (exp == NULL_TAG) return {};
    if (MACH__checking_level > 0) OM_check_tag_class(__FILE__, __LINE__, exp, EXP_expression::ThisClassId);
    const char* formula = EXP_ask_formula_of_exp_tag(exp);
    return formula ? formula : "";
}

char* PLANE_CAE_parms::ask_value() const {
    const std::string value = GetValue();
    return value.empty() ? nullptr : SM_string_copy(value.c_str());
}

void PLANE_CAE_parms::SetValue(const std::string& text) {
    const tag_t exp = GetExp();
    if (exp == NULL_TAG) {
        SetExp(NewValueExpression(AskOwner(), text));
        return;
    }
    const int error = EXP_edit_exp_tag(EXP_ask_part_of_exp_tag(exp), exp, text.c_str());
    if (error != 0)
        RDEBUG_REFUSAL("PLANE_CAE_parms::SetValue", "expression %u: \"%s\" refused (%d)", exp, text.c_str(), error);
}

void PLANE_CAE_parms::set_value(const char* text) { SetValue(text ? text : ""); }

}  // namespace Orvo

namespace {

// A new entry of the plane's expression list: the expression object and a text
// buffer of 1024 bytes holding its label.
void AppendExpression(tag_t exp, const char* label, EXP_expression*** exps, char*** texts, int* count) {
    const auto n = static_cast<std::size_t>(*count) + 1;
    *exps = static_cast<EXP_expression**>(SM_realloc(*exps, n * sizeof(EXP_expression*)));
    *texts = static_cast<char**>(SM_realloc(*texts, n * sizeof(char*)));
    (*exps)[n - 1] = OM::TagToPointer<EXP_expression>(exp);
    char* text = static_cast<char*>(SM_alloc(kPlaneUiTextSize));
    std::snprintf(text, kPlaneUiTextSize, "%s", label);
    (*texts)[n - 1] = text;
    *count = static_cast<int>(n);
}

const char* LabelOfMethod(int type) {
    switch (type) {
    case 19: return "Plane Offset";
    case 20: return "Plane Angle";
    case 21: return "Plane Curve parameter";
    default: return "Plane Expression";
    }
}

}  // namespace

int PLANE_ask_ui_exp(tag_t plane, EXP_expression*** exps, char*** texts, int* count) {
    auto* object = OM::TagToPointer<PLANE>(plane);
    SO_parms* parms = object->GetParms();
    if (!parms || !OM::IsSubClass(parms->GetClassId(), PLANE_CONSTR_parmsClassId)) return 0;
    auto* definition = static_cast<PLANE_CONSTR_parms*>(parms);
    const int type = definition->ask_type();
    if (const tag_t exp = definition->ask_exp(); exp != NULL_TAG)
        AppendExpression(exp, LabelOfMethod(type), exps, texts, count);
    if (CONSTR_MNGMT_isOffsetAllowed(type) && definition->GetOffset() != NULL_TAG)
        AppendExpression(definition->GetOffset(), "Plane Offset", exps, texts, count);
    return 0;
}
