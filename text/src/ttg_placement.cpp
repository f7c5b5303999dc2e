// Placements of a text along a base curve: where the text starts, ends and has
// its middle, where each character sits, and which way is up there.
#include <cmath>
#include <optional>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "calculus/face_closest.h"
#include "core/es_matrix.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "text/ttg.h"
#include "timeline/fref_face.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;

// Parameters and curvatures compare with this fixed limit: a parameter this
// close to an end is at it, a curvature this small is none.
constexpr double kPlacementTolerance = 1e-10;
// A text that does not fit is shortened to this share of the curve less than
// the room it has, so that it ends inside the curve.
constexpr double kFitMarginShare = 1e-5;
// The curvature samples: 100 equal arc-length steps over the whole curve.
constexpr int kCurvatureSteps = 100;

enum Anchor { kStart = 0, kEnd = 1, kMiddle = 4 };

[[noreturn]] void Raise(int code, const char* text) { ERROR_raise(__FILE__, __LINE__, code, "%s", text); }

void Range(const CALC_CURVE_struct_s* curve, double range[2]) { evcrvp(curve, range); }

bool Set(const double v[3]) { return Dot(v, v) > Orvo::Numera::kDirectionSquaredTolerance; }

bool UnitOf(const double v[3], double out[3]) { return Orvo::Math::Unit(v, Orvo::Numera::kZeroVectorTolerance, out); }

// The arc-length table of the base curve, freed with the object.
struct ArcLengths {
    ArclRepar repar{};
    double range[2] = {0, 0};
    double total = 0.0;
    explicit ArcLengths(CALC_CURVE_struct_s* curve, int failure) {
        Range(curve, range);
        repar.curve = curve;
        if (ev_fill_arclrepar(&repar) != 0 || repar.count <= 0) Raise(failure, "No arc lengths of the base curve.");
        total = repar.lengths[repar.count - 1];
    }
    ~ArcLengths() {
        SM_free(repar.params);
        SM_free(repar.lengths);
    }
    ArcLengths(const ArcLengths&) = delete;
    ArcLengths& operator=(const ArcLengths&) = delete;

    // The parameter at arc length s from the curve's start.
    double ParameterAt(double s, int failure) const { return ParameterAfter(range[0], s, failure); }
    double ParameterAfter(double t0, double s, int failure) const {
        double t = 0.0;
        const int status = ev_cv_par_by_arcl2(&repar, t0, s, &t);
        if (status != 0 && status != 2) Raise(failure, "No parameter at an arc length of the base curve.");
        return t;
    }
    double LengthTo(double t) const {
        const double span[2] = {range[0], t};
        return t <= range[0] ? 0.0 : ev_crv_length(repar.curve, span, 0.0);
    }
};

// Curvature and the up candidate (the negated unit principal normal) at t.
struct CurvatureAt {
    double curvature = 0.0;
    double up[3] = {0, 0, 0};
};

CurvatureAt Curvature(CALC_CURVE_struct_s* curve, double t, int failure) {
    double d[9];
    if (evcrve(curve, 2, t, d) != 0) Raise(failure, "The base curve cannot be evaluated.");
    const double* d1 = d + 3;
    const double* d2 = d + 6;
    CurvatureAt at;
    double bend[3];
    Cross(d1, d2, bend);
    const double speed = Orvo::Math::Norm(d1);
    if (!(speed > Orvo::Numera::kZeroVectorTolerance)) return at;
    at.curvature = Orvo::Math::Norm(bend) / (speed * speed * speed);
    if (std::fabs(at.curvature) > kPlacementTolerance) {
        // The principal normal: the part of d2 across d1.
        double normal[3];
        const double along = Dot(d2, d1) / (speed * speed);
        for (int i = 0; i < 3; ++i) normal[i] = -(d2[i] - along * d1[i]);
        UnitOf(normal, at.up);
    }
    return at;
}

// The curvature samples, made on first need during one computation.
class CurvatureSamples {
public:
    CurvatureSamples(CALC_CURVE_struct_s* curve, const ArcLengths& lengths) : m_curve(curve), m_lengths(lengths) {}

    // The up candidate of the sample nearest to t with a curvature: the first
    // at or after the interval holding t, else the nearest before it.
    std::optional<std::vector<double>> UpNear(double t) {
        Make();
        std::size_t interval = 0;
        while (interval + 1 < m_params.size() && m_params[interval + 1] <= t) ++interval;
        for (std::size_t i = interval; i < m_params.size(); ++i)
            if (std::fabs(m_at[i].curvature) > kPlacementTolerance)
                return std::vector<double>(m_at[i].up, m_at[i].up + 3);
        for (std::size_t i = interval; i-- > 0;)
            if (std::fabs(m_at[i].curvature) > kPlacementTolerance)
                return std::vector<double>(m_at[i].up, m_at[i].up + 3);
        return std::nullopt;
    }

private:
    void Make() {
        if (!m_params.empty()) return;
        const double step = m_lengths.total / kCurvatureSteps;
        double t = m_lengths.range[0];
        for (int i = 0; i <= kCurvatureSteps; ++i) {
            if (i > 0) t = m_lengths.ParameterAfter(t, step, TTG_ERR_CURVATURE_SAMPLES);
            m_params.push_back(t);
            m_at.push_back(Curvature(m_curve, t, TTG_ERR_CURVATURE_SAMPLES));
        }
    }

    CALC_CURVE_struct_s* m_curve;
    const ArcLengths& m_lengths;
    std::vector<double> m_params;
    std::vector<CurvatureAt> m_at;
};

// The candidate made perpendicular to the unit tangent: (t x c) x t, unit.
void UpAcross(const double tangent[3], const std::optional<std::vector<double>>& candidate, double up[3]) {
    if (!candidate) Raise(TTG_ERR_UP_DIRECTION, "The base curve has no curvature to take an up direction from.");
    double side[3], across[3];
    Cross(tangent, candidate->data(), side);
    Cross(side, tangent, across);
    if (!UnitOf(across, up)) Raise(TTG_ERR_UP_DIRECTION, "The up direction runs along the base curve.");
}

// The normal of the first face, in the update's order, that has a kernel face
// whose closest point to `point` lies within the distance tolerance; in the
// face's sense.
bool FaceNormalNear(const TTG_update_data_t& update, const double point[3], double normal[3]) {
    for (int i = 0; update.faces != nullptr && i < update.num_faces; ++i) {
        const tag_t face = FREF_ask_zw_eid(update.faces[i]);
        const int kernelFace = face != NULL_TAG ? ES_solid_ask_tavrid_tag(face) : 0;
        if (kernelFace == 0) continue;
        double closest[3];
        if (em700p(kernelFace, point, closest, normal) == EM700P_NOT_FOUND) continue;
        if (!(Orvo::Math::Distance(closest, point) <= update.distance_tolerance + kPlacementTolerance)) continue;
        if (PX_face_ask_normdir(face) == 0)
            for (int k = 0; k < 3; ++k) normal[k] = -normal[k];
        return true;
    }
    return false;
}

// Point, unit tangent and unit up direction at the placement's parameter.
void Place(TTG_update_data_t& update, CurvatureSamples& samples, TTG_PL_placement_t& placement) {
    CALC_CURVE_struct_s* curve = update.base_curve;
    double d[9];
    if (evcrve(curve, 2, placement.parameter, d) != 0)
        Raise(TTG_ERR_UP_DIRECTION, "The base curve cannot be evaluated.");
    for (int i = 0; i < 3; ++i) placement.point[i] = d[i];
    const double* d1 = d + 3;
    double* tangent = placement.tangent;
    double* up = placement.up;
    const bool planeSet = Set(update.curve_plane_normal);
    const bool upSet = Set(update.up_direction);
    if (!UnitOf(d1, tangent)) Raise(TTG_ERR_UP_DIRECTION, "The base curve has no tangent.");
    if (update.num_faces > 0) {
        double normal[3];
        if (!FaceNormalNear(update, placement.point, normal))
            Raise(TTG_ERR_NO_FACE, "No face lies near the text on its base curve.");
        double side[3];
        Cross(normal, tangent, side);
        if (!UnitOf(side, up)) Raise(TTG_ERR_UP_DIRECTION, "The base curve runs along a face normal.");
        return;
    }
    if (!planeSet || upSet) {
        double v[3];
        const bool across = upSet && UnitOf(update.up_direction, v) && [&] {
            double side[3];
            Cross(tangent, v, side);
            return Dot(side, side) > Orvo::Numera::kParallelSine2;
        }();
        if (across) {
            for (int i = 0; i < 3; ++i) update.up_direction[i] = v[i];
            // The tangent's part across the up direction, unit.
            const double along = Dot(tangent, v);
            double rest[3];
            for (int i = 0; i < 3; ++i) rest[i] = tangent[i] - along * v[i];
            UnitOf(rest, tangent);
            for (int i = 0; i < 3; ++i) up[i] = v[i];
            return;
        }
        const CurvatureAt at = Curvature(curve, placement.parameter, TTG_ERR_UP_DIRECTION);
        if (std::fabs(at.curvature) > kPlacementTolerance) {
            for (int i = 0; i < 3; ++i) up[i] = at.up[i];
            return;
        }
        UpAcross(tangent, samples.UpNear(placement.parameter), up);
        return;
    }
    // In the curve's plane: up is the plane normal turned a quarter from the
    // tangent. Both are handed out unit.
    double side[3];
    Cross(update.curve_plane_normal, d1, side);
    if (!UnitOf(side, up)) Raise(TTG_ERR_UP_DIRECTION, "The base curve runs along its plane normal.");
}

void Negate(double v[3]) {
    for (int i = 0; i < 3; ++i) v[i] = -v[i];
}

void Recompute(const TTG_client_data_t* client, TTG_update_data_t* update, TTG_PL_char_placement_t* placements) {
    CALC_CURVE_struct_s* curve = update->base_curve;
    if (curve == nullptr) Raise(TTG_ERR_UP_DIRECTION, "The text has no base curve.");
    // Each character placement reads its character's place in the string: a
    // record of more placements than the client has characters (a client made
    // again from a shorter string) would be read past its end.
    const int characters = client != nullptr && client->characters != nullptr ? client->num_characters : 0;
    if (placements->placements != nullptr && placements->num_placements > characters)
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_INVALID_INPUT, "%d placements for %d characters.",
                    placements->num_placements, characters);
    const ArcLengths lengths(curve, TTG_ERR_UP_DIRECTION);
    const double t0 = lengths.range[0], t1 = lengths.range[1];
    const double anchor = update->anchor_parameter;
    if (!(anchor >= t0 - kPlacementTolerance && anchor <= t1 + kPlacementTolerance))
        Raise(TTG_ERR_ANCHOR_OUTSIDE, "The anchor lies outside the base curve.");

    // Fit the text on the curve, shortening it where that is allowed.
    const double total = lengths.total;
    const double before = lengths.LengthTo(std::min(anchor, t1));
    const double after = total - before;
    const double tol = EQ_ask_length_tolerance();
    const double margin = total * kFitMarginShare;
    double& l = update->length;
    const int type = update->anchor_type;
    std::optional<double> shortened;
    if (type == kStart && !(after >= l - tol))
        shortened = after - margin;
    else if (type == kEnd && !(before >= l - tol))
        shortened = before - margin;
    else if (type == kMiddle && !(before >= l / 2 - tol && after >= l / 2 - tol))
        shortened = 2 * ((after >= before - kPlacementTolerance ? before : after) - margin);
    if (shortened) {
        // Shortened to nothing (an anchor at the end it must run towards) the
        // text would be laid backwards: it does not fit.
        if (!update->allow_length_change || !(*shortened > 0.0))
            Raise(TTG_ERR_TEXT_TOO_LONG, "The text does not fit on the base curve.");
        l = *shortened;
    }

    // The start, middle and end of the text.
    double sb = 0, se = 0, ps = 0, pe = 0, pm = 0;
    switch (type) {
    case kStart:
        sb = before, ps = anchor, se = before + l;
        pe = lengths.ParameterAt(se, TTG_ERR_UP_DIRECTION);
        pm = lengths.ParameterAt((sb + se) / 2, TTG_ERR_UP_DIRECTION);
        break;
    case kEnd:
        sb = before - l, se = before, pe = anchor;
        ps = lengths.ParameterAt(sb, TTG_ERR_UP_DIRECTION);
        pm = lengths.ParameterAt((sb + se) / 2, TTG_ERR_UP_DIRECTION);
        break;
    case kMiddle:
        sb = before - l / 2, se = before + l / 2, pm = anchor;
        ps = lengths.ParameterAt(sb, TTG_ERR_UP_DIRECTION);
        pe = lengths.ParameterAt(se, TTG_ERR_UP_DIRECTION);
        break;
    default: break;
    }
    if (pe > t1 + kPlacementTolerance) pe = t1, se = total;
    if (ps < t0 - kPlacementTolerance) ps = t0, sb = 0;
    placements->start.parameter = ps;
    placements->middle.parameter = pm;
    placements->end.parameter = pe;
    placements->start_arc_length = sb;
    placements->end_arc_length = se;

    // Each character at its share of the text's arc length.
    const double s = client != nullptr ? client->string_length : 0.0;
    const double k = std::fabs(s) > kPlacementTolerance ? l / s : 1.0;
    for (int i = 0; placements->placements != nullptr && i < placements->num_placements; ++i)
        placements->placements[i].parameter = lengths.ParameterAt(
            sb + k * client->characters[i].natural_reference_position, TTG_ERR_UP_DIRECTION);

    // Points, tangents and up directions, flipped with the characters.
    CurvatureSamples samples(curve, lengths);
    std::vector<TTG_PL_placement_t*> all = {&placements->start, &placements->middle, &placements->end};
    for (int i = 0; placements->placements != nullptr && i < placements->num_placements; ++i)
        all.push_back(&placements->placements[i]);
    for (TTG_PL_placement_t* placement : all) {
        Place(*update, samples, *placement);
        if (placements->reversed_char_direction) Negate(placement->up);
    }
}

}  // namespace

void TTG_PL_init_placements(TTG_PL_char_placement_t* placements) { *placements = TTG_PL_char_placement_t{}; }

void TTG_PL_free_placements(TTG_PL_char_placement_t* placements) {
    SM_free(placements->placements);
    placements->placements = nullptr;
}

void TTG_PL_create_placements(const TTG_client_data_t* client, TTG_update_data_t* update,
                              TTG_PL_char_placement_t* placements) {
    const int count = client != nullptr ? client->num_characters : 0;
    placements->num_placements = count;
    SM_free(placements->placements);
    placements->placements = nullptr;
    if (count > 0) {
        placements->placements = static_cast<TTG_PL_placement_t*>(SM_alloc(count * sizeof(TTG_PL_placement_t)));
        for (int i = 0; i < count; ++i) placements->placements[i] = TTG_PL_placement_t{};
    }
    try {
        Recompute(client, update, placements);
    } catch (...) {
        TTG_PL_free_placements(placements);
        throw;
    }
}

void TTG_PL_update(const TTG_client_data_t* client, TTG_update_data_t* update, TTG_PL_char_placement_t* placements) {
    Recompute(client, update, placements);
}

void TTG_PL_move_placements(TTG_object_type_t handle, const double* point, double parameter,
                            const TTG_client_data_t* client, TTG_update_data_t* update,
                            TTG_PL_char_placement_t* placements) {
    CALC_CURVE_struct_s* curve = update->base_curve;
    if (curve == nullptr) Raise(TTG_ERR_UP_DIRECTION, "The text has no base curve.");
    double t = parameter;
    if (point != nullptr) {
        double closest[3];
        em015a(point, curve, 0, 0.0, 0, &t, closest);
    }
    const double sb = placements->start_arc_length, se = placements->end_arc_length;
    if (handle == update->anchor_type) {
        update->anchor_parameter = t;
        update->length = se - sb;
        Recompute(client, update, placements);
        return;
    }
    double range[2];
    Range(curve, range);
    if (!(t >= range[0] - kPlacementTolerance && t <= range[1] + kPlacementTolerance))
        Raise(TTG_ERR_HANDLE_OUTSIDE, "The text cannot be moved off its base curve.");
    const double span[2] = {range[0], t};
    const double d = t <= range[0] ? 0.0 : ev_crv_length(curve, span, 0.0);
    const double mid = (sb + se) / 2;
    const double start = placements->start.parameter, end = placements->end.parameter;
    const double middle = placements->middle.parameter;
    double anchor = 0.0, length = 0.0;
    bool refused = false;
    switch (handle) {
    case kStart:
        if (update->anchor_type == kEnd)
            refused = t > end - kPlacementTolerance, anchor = end, length = se - d;
        else
            refused = t > middle - kPlacementTolerance, anchor = middle, length = 2 * (mid - d);
        break;
    case kEnd:
        if (update->anchor_type == kStart)
            refused = !(t > start + kPlacementTolerance), anchor = start, length = d - sb;
        else
            refused = !(t > middle + kPlacementTolerance), anchor = middle, length = 2 * (d - mid);
        break;
    case kMiddle:
        if (update->anchor_type == kStart)
            refused = !(t > start + kPlacementTolerance), anchor = start, length = 2 * (d - sb);
        else
            refused = t > end - kPlacementTolerance, anchor = end, length = 2 * (se - d);
        break;
    default: return;
    }
    if (refused) Raise(TTG_ERR_HANDLE_OUTSIDE, "The text cannot be moved past its other end.");
    update->anchor_parameter = anchor;
    update->length = length;
    Recompute(client, update, placements);
}

void TTG_PL_reverse_char_direction(TTG_PL_char_placement_t* placements) {
    placements->reversed_char_direction = !placements->reversed_char_direction;
    if (placements->placements == nullptr) return;
    Negate(placements->start.up);
    Negate(placements->middle.up);
    Negate(placements->end.up);
    for (int i = 0; i < placements->num_placements; ++i) Negate(placements->placements[i].up);
}

void TTG_PL_reverse_base_profile(const TTG_client_data_t* client, TTG_update_data_t* update,
                                 TTG_PL_char_placement_t* placements) {
    placements->reversed_base_profile = !placements->reversed_base_profile;
    const double normalised = TTG_get_adjusted_parameter(update->base_curve, update->anchor_parameter, true);
    CALC_CURVE_struct_s* reversed = nullptr;
    if (ev_rev_dir(update->base_curve, &reversed) != 0 || reversed == nullptr) {
        evcrvf(reversed);
        Raise(TTG_ERR_REVERSE, "The base curve cannot be reversed.");
    }
    evcrvf(update->base_curve);
    update->base_curve = reversed;
    update->anchor_parameter = TTG_get_adjusted_parameter(reversed, normalised, false);
    Recompute(client, update, placements);
}

int TTG_PL_get_curve_dimension(const TTG_update_data_t* update) {
    double range[2], centre[3], axes[9], extents[3];
    Range(update->base_curve, range);
    int kind = 0;
    BoxCurve(update->base_curve, range, &kind, centre, axes, extents);
    return kind;
}

void TTG_PL_find_curve_plane_normal(TTG_update_data_t* update) {
    double* n = update->curve_plane_normal;
    n[0] = n[1] = n[2] = 0.0;
    if (TTG_PL_get_curve_dimension(update) != 2) return;
    CALC_CURVE_struct_s* curve = update->base_curve;
    double range[2];
    Range(curve, range);
    try {
        double d[6], tangent[3], side[3];
        if (evcrve(curve, 1, range[0], d) != 0 || !UnitOf(d + 3, tangent)) return;
        const CurvatureAt at = Curvature(curve, range[0], TTG_ERR_UP_DIRECTION);
        if (std::fabs(at.curvature) > kPlacementTolerance) {
            Cross(tangent, at.up, side);
        } else {
            const ArcLengths lengths(curve, TTG_ERR_CURVATURE_SAMPLES);
            CurvatureSamples samples(curve, lengths);
            const auto candidate = samples.UpNear(range[0]);
            if (!candidate) return;
            Cross(tangent, candidate->data(), side);
        }
        double unit[3];
        if (UnitOf(side, unit))
            for (int i = 0; i < 3; ++i) n[i] = unit[i];
    } catch (const Orvo::Error::Exception& error) {
        // No sample to take the plane from: the normal stays unknown.
        if (error.Code() != TTG_ERR_CURVATURE_SAMPLES && error.Code() != TTG_ERR_UP_DIRECTION) throw;
    }
}

double TTG_PL_get_default_anchor_parameter(const TTG_update_data_t* update) {
    double range[2];
    Range(update->base_curve, range);
    switch (update->anchor_type) {
    case kStart: return range[0];
    case kEnd: return range[1];
    case kMiddle: {
        const ArcLengths lengths(update->base_curve, TTG_ERR_UP_DIRECTION);
        return lengths.ParameterAt(lengths.total / 2, TTG_ERR_UP_DIRECTION);
    }
    default: return update->anchor_parameter;
    }
}

void v1099(double matrix[9], tag_t* tag) {
    // Mode 2: a matrix of the part with the same or the opposite Z row serves.
    constexpr int kSameOrOppositeNormal = 2;
    constexpr int kMadeNew = 3;
    if (ES_create_matrix_in_part(CONTEXT_ask_work_part(), matrix, kSameOrOppositeNormal, tag) != kMadeNew)
        ES_ask_elements_of_matrix(*tag, matrix);
}
