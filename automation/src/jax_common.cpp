// What the implementations of the automation classes share.
#include <cmath>

#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/ustring.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"

// Gives the automation entries their shared lookup by identifier, input tests, conic write bracket
// and ellipse angle conversions. The size and angle tests return a result code, 0 for usable
// input, while the creation and conic write guards raise instead. A conic size write goes between
// the begin and end calls, so that refusal comes before the edit and logging after it.
int JA__find_entity(tag_t object, const TEXT_s* identifier, int type, int subtype, tag_t* found) {
    if (MACH__checking_level > 0) OM_check_tag_class(__FILE__, __LINE__, object, Orvo::OM::MethodicObjectClassId);
    const tag_t part = PART_ask_part_of_object(object);
    auto* owner = static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(part));
    Orvo::OM::MethodicObject* named =
        owner ? owner->GetObjectOfSid(Orvo::UString(identifier ? identifier->utf8 : nullptr)) : nullptr;
    if (!named) return JA_ERR_NOT_FOUND;  // the result left as it was
    *found = OM_ask_object_tag(named);
    int t = 0, s = 0;
    RM_ask_entity_type_and_subtype(*found, &t, &s);
    // A negative subtype accepts every subtype, as the arc lookup does with -1.
    if (t == type && (subtype < 0 || s == subtype)) return 0;
    *found = NULL_TAG;
    return JA_ERR_NOT_FOUND;
}

tag_t JA__made(tag_t made, const char* label) {
    if (made == NULL_TAG) ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "%s made no object", label);
    return made;
}

// Written so that a radius or angle that is no number (NaN) fails the test too.
int JA__check_arc_radius(double radius) {
    return std::isfinite(radius) && radius >= EQ_ask_length_tolerance() ? 0 : JA_ERR_RADIUS;
}

int JA__check_arc_angles(double start, double end) {
    // The raw difference is compared, so 0 and 2π count as distinct and a full circle passes.
    const bool distinct = std::fabs(start - end) > Orvo::Numera::kAngleTolerance;
    return std::isfinite(start) && std::isfinite(end) && distinct ? 0 : JA_ERR_EQUAL_ANGLES;
}

int JA__check_conic_sizes(double a, double b, int first, int second) {
    // The magnitude is tested, so a negative size passes, unlike an arc radius.
    const auto usable = [](double size) { return std::isfinite(size) && std::fabs(size) >= EQ_ask_length_tolerance(); };
    if (!usable(a)) return first;
    return usable(b) ? 0 : second;
}

int JA__check_ellipse_angles(double start, double end) {
    return std::isfinite(start) && std::isfinite(end) ? 0 : JA_ERR_EQUAL_ANGLES;
}

void JA__in_matrix_axes(const MTX3_s& m, const double point[3], double out[3]) {
    // The copy lets out be the same array as point; otherwise the first row's result would spoil
    // the next rows.
    const double p[3] = {point[0], point[1], point[2]};
    for (int r = 0; r < 3; ++r) out[r] = Orvo::Math::Dot(m.m + 3 * r, p);
}

void JA__refuse_conic_write(tag_t conic) {
    if (OCC_is_occurrence(conic)) ERROR_raise(__FILE__, __LINE__, JA_ERR_OCCURRENCE, "Not valid for occurrence");
    if (SO_is_so(conic)) ERROR_raise(__FILE__, __LINE__, JA_ERR_SMART_OBJECT, "Not valid for SO");
}

void JA__begin_conic_size_write(tag_t conic) {
#ifndef FIGUR_OLDER_BUILD
    JA__refuse_conic_write(conic);
#endif
}

void JA__end_conic_size_write(tag_t conic) {
#ifndef FIGUR_OLDER_BUILD
    UPDATE_log_entity_changed(conic);
#endif
}

namespace {

// The second of a pair goes one turn on when it is not beyond the first.
void EndAfterStart(double pair[2]) {
    // At most one turn is added: {3, 1} becomes {3, 7.28}, and an equal pair becomes a full turn.
    if (pair[1] < pair[0] + EQ_ask_number_tolerance()) pair[1] += 2 * M_PI;
}

}  // namespace

void JA__ellipse_parameters_to_angles(double a, double b, const double parameters[2], double angles[2]) {
    // The arguments are the y and x of the ellipse point at the parameter, b·sin t and a·cos t.
    for (int i = 0; i < 2; ++i) angles[i] = h053(b * std::sin(parameters[i]), a * std::cos(parameters[i]));
    EndAfterStart(angles);
}

void JA__ellipse_angles_to_parameters(double a, double b, const double angles[2], double parameters[2]) {
    // The inverse scaling: tan t = (a·sin θ) / (b·cos θ), so a and b change places.
    for (int i = 0; i < 2; ++i) parameters[i] = h053(a * std::sin(angles[i]), b * std::cos(angles[i]));
    EndAfterStart(parameters);
}
