// The C interface of the general spline: creation, editing and reading through
// the exchange record, the removal of points, and the queries of the method and
// of the constraint types.
#include <cstring>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/so.h"
#include "general_constraints.h"
#include "general_models.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/bcurve_general.h"

namespace {

using Orvo::BCURVE_general_parms;

// The general definition of a spline; any other definition raises the
// bad-object error (the interface reads attributes of that class only).
BCURVE_general_parms* GeneralParms(tag_t spline) {
    Orvo::SO_parms* parms = SO_ask_parms(spline);
    return static_cast<BCURVE_general_parms*>(
        OM_check_ptr_class(__FILE__, __LINE__, parms, BCURVE_general_parms::ThisClassId));
}

// The definition when it is exactly a general spline's, else null.
BCURVE_general_parms* ExactlyGeneral(tag_t spline) {
    Orvo::SO_parms* parms = SO_ask_parms(spline);
    if (!parms || parms->GetClassId() != BCURVE_general_parms::ThisClassId) return nullptr;
    return static_cast<BCURVE_general_parms*>(parms);
}

template <class T>
T* CopyOf(const std::vector<T>& values) {
    if (values.empty()) return nullptr;
    T* copy = static_cast<T*>(SM_alloc(values.size() * sizeof(T)));
    std::memcpy(copy, values.data(), values.size() * sizeof(T));
    return copy;
}

Orvo::EXP_expression* ExpressionOf(tag_t tag) { return Orvo::OM::TagToPointerOrNull<Orvo::EXP_expression>(tag); }

}  // namespace

// An evaluation that raises while the spline is made takes the whole creation
// back with it: the caller, who never receives the tag, finds nothing left over.
tag_t BCURVE_create_general(SO_update_option_t option, const BCURVE_GENERAL_data_s* data) {
    return Orvo::Core::RunUndoable([&] {
        const tag_t spline = BCURVE__create(BCURVE_general_parms::ThisClassId);
        GeneralParms(spline)->set_parms(data);
        SO_update_called_from_create(spline, option);
        return spline;
    });
}

tag_t BCURVE_edit_general(tag_t spline, const BCURVE_GENERAL_data_s* data) {
    GeneralParms(spline)->set_parms(data);
    return spline;
}

void BCURVE_ask_general(tag_t spline, BCURVE_GENERAL_data_s* data) {
    const BCURVE_general_parms* parms = GeneralParms(spline);
    data->meth = parms->GetMethod();
    data->degree = parms->GetDegree();
    data->periodic = parms->GetPeriodic();
    const int mflags = parms->GetModeFlags();
    data->mflags = (mflags & 2) ? 2 : (mflags & 1);
    data->num_points = parms->GetNumberOfPoss();
    data->num_knots = parms->GetNumberOfKnots();

    std::vector<double> values(parms->GetNumberOfPars());
    for (int i = 0; i < static_cast<int>(values.size()); ++i) values[i] = parms->GetNthPar(i);
    data->pars = CopyOf(values);
    values.assign(data->num_knots, 0.0);
    for (int i = 0; i < data->num_knots; ++i) values[i] = parms->GetNthKnot(i);
    data->knots = CopyOf(values);

    int count = 0;
    parms->get_ctypes_and_adirs(&count, &data->ctypes, &data->g1_dir_types, &data->attach_flags);
    parms->get_all_constraints(&data->poss, &data->dirs, &data->mags, &data->cvtrs, &data->dcvtrs);
    data->sflags[0] = parms->GetSymmetricFlagElem(0);
    data->sflags[1] = parms->GetSymmetricFlagElem(1);
    data->can_update_proportionally = parms->CanUpdateProportionally();
    data->distance_tolerance = parms->GetDistanceTolerance();
    data->angle_tolerance = parms->GetAngleTolerance();
    if (const Orvo::ModlCurve::StudioSplineExtender* extender = parms->GetExtender()) {
        data->is_symmetric_extension = extender->IsSymmetric();
        data->start_value = ExpressionOf(extender->GetStartValue());
        data->start_point = extender->GetStartPoint();
        data->end_value = ExpressionOf(extender->GetEndValue());
        data->end_point = extender->GetEndPoint();
    }
    data->constraint_plane = parms->GetConstraintPlane();
    data->version = parms->GetVersion();
}

void BCURVE_remove_constraint(tag_t spline, int first, int last) {
    GeneralParms(spline)->remove_constraint_tags(first, last);
}

int BCURVE_get_spline_method(tag_t spline) {
    const BCURVE_general_parms* parms = ExactlyGeneral(spline);
    return parms ? parms->GetMethod() : -1;
}

int BCURVE_get_constraint_type(tag_t point, tag_t direction, tag_t magnitude, tag_t curvature,
                               tag_t curvatureDerivative) {
    if (point == NULL_TAG || direction == NULL_TAG) return BCURVE_GENERAL_CTYPE_NONE;
    const bool mag = magnitude != NULL_TAG;
    // A curvature derivative counts only on top of a curvature.
    if (curvature != NULL_TAG && curvatureDerivative != NULL_TAG)
        return mag ? BCURVE_GENERAL_CTYPE_G3_MAG : BCURVE_GENERAL_CTYPE_G3;
    if (curvature != NULL_TAG) return mag ? BCURVE_GENERAL_CTYPE_G2_MAG : BCURVE_GENERAL_CTYPE_G2;
    return mag ? BCURVE_GENERAL_CTYPE_G1_MAG : BCURVE_GENERAL_CTYPE_G1;
}

void BCURVE_get_constraint_type_at_ends(tag_t spline, int* start, int* end) {
    *start = *end = -1;
    const Orvo::SO_parms* any = SO_ask_parms(spline);
    if (!any || !Orvo::OM::IsSubClass(any->GetClassId(), BCURVE_general_parms::ThisClassId)) return;
    const auto* parms = static_cast<const BCURVE_general_parms*>(any);
    int words[2];
    splines::AskEndConstraintWords(parms, words);
    int* out[2] = {start, end};
    for (int e = 0; e < 2; ++e) {
        const int level = splines::LevelOf(words[e]);
        *out[e] = (parms->GetSymmetricFlagElem(e) > 0 && level > 0) ? 1 : level;
    }
}
