// The styled sweep's entry and its skin path: dispatch by version and sweep
// mode under a scoped fitting version, the swept-surface engine's work record
// filled from the input with its orientation method, the scale curve, and the
// window of the result (see surfaces/stysweep.h).
#include "surfaces/stysweep.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "surfaces/sweep_engine.h"

namespace {

// Versions: the fitting version follows the sweep's from 40; the skin path and
// the touch variant from 50.
constexpr int kFitVersionFrom = 40;
constexpr int kSkinPathFrom = 50;
// Window ends this near 0 or 1 are 0 and 1.
constexpr double kWindowSnap = 0.001;

// A copy the engine owns: the curve as a B-curve under its own handle.
CALC_CURVE_struct_s* CopyCurve(CALC_CURVE_struct_s* curve) {
    // A null curve gives null, the same answer as a failed copy, so callers test an optional curve
    // before they ask for its copy.
    if (!curve) return nullptr;
    int st = 0;
    BCURVE_DATA* b = em0960(curve, 1, &st);
    CALC_CURVE_struct_s* h = b ? ev09p1(b) : nullptr;
    // Without a handle nothing holds the B-curve data, so it is released here; otherwise it lives
    // on under the returned handle.
    if (!h) ev0952(b);
    return h;
}

// Principal box of a curve over its range; false when it cannot be made.
bool Box(CALC_CURVE_struct_s* c, int* kind, double centre[3], double extents[3]) {
    double range[2], axes[9];
    evcrvp(c, range);
    return BoxCurve(c, range, kind, centre, axes, extents) == 0;
}

}  // namespace

// Needs the guides, second curve and section count of the work record in their final state. The
// guides settle the method first, then the sweep sub-mode, then the orientation source. Status 1
// means that no direction or box could be had, 2 that a copy failed.
void STYSWEEP__set_skin_orientation(const STYSWEEP_data_t* d, SKIN_WORK* w, int* status) {
    *status = 0;
    // The default; it stands for orientation sources 1 and 2 and for a spatial guide.
    w->orientation_method = 4;
    CALC_CURVE_struct_s* G = w->guides[0];
    auto set_orientation_copy = [&]() {
        // An orientation curve already in the record is kept, and having no guide is no error:
        // only a failed copy sets the status.
        if (!w->orientation_curve && G && !(w->orientation_curve = CopyCurve(G))) *status = 2;
    };
    // False once the guides have fixed the method. The switch below is then reached only with a
    // nonzero orientation source, whose cases may add an orientation curve but leave the method
    // alone.
    bool step3 = true;
    if (w->guide_count == 1 && w->second_curve) {
        w->orientation_method = 3;
        step3 = false;
    } else if (w->guide_count == 2) {
        w->orientation_method = 0;
        step3 = false;
    }
    if (!step3) {
        if (d->sweep_sub_mode < 1 || d->sweep_sub_mode > 3) return;
        if (d->orientation_source == 0) {
            if (!w->orientation_curve && (w->section_count == 1 || (d->role_option == 1 && d->sweep_sub_mode == 2)))
                set_orientation_copy();
            return;
        }
    }
    if (d->sweep_sub_mode == 0) {
        w->orientation_method = w->section_count >= 2 ? 4 : 8;
        return;
    }
    switch (d->orientation_source) {
    case 0: {
        // The vector goes over as given, without being made unit length.
        if (d->vector_kind == 1 && d->use_vector) {
            w->orientation_method = 7;
            std::memcpy(w->orientation_vector, d->orientation_vector, sizeof w->orientation_vector);
            return;
        }
        int kind = 0;
        double centre[3], extents[3];
        if (!G || !Box(G, &kind, centre, extents)) {
            *status = 1;
            return;
        }
        // With a distance tolerance of 0.01, a guide whose third extent is 0.004 goes on as
        // planar, while one of 0.02 returns here.
        if (kind == 3 && extents[2] >= d->distance_tolerance) return;  // spatial: method 4 stays
        int horizontal = 0;
        double frame[9];
        // The 0 asks for the frame from the box axes instead of the chord. Its third row, frame +
        // 6, is the normal of a planar guide; for a straight one it is derived from the X
        // direction alone.
        STYSWEEP__get_cv_ref(G, 0, &kind, &horizontal, frame, status);
        if (*status) return;
        w->orientation_method = 2;
        std::memcpy(w->orientation_vector, frame + 6, sizeof w->orientation_vector);
        return;
    }
    case 1: set_orientation_copy(); return;
    case 2: {
        double V[3];
        if (!Orvo::Math::Unit(d->orientation_vector, Orvo::Numera::kZeroVectorTolerance, V)) {
            *status = 1;
            return;
        }
        // a line along V through the middle of the guides, longer than
        // they are wide: S is a length (the diagonals of the guides' boxes
        // and the distances between their centres)
        double C[3] = {0, 0, 0}, last[3] = {0, 0, 0}, S = 0;
        for (int g = 0; g < w->guide_count; ++g) {
            int kind = 0;
            double centre[3], extents[3];
            if (!Box(w->guides[g], &kind, centre, extents)) {
                *status = 1;
                return;
            }
            S += Orvo::Math::Norm(extents);
            if (g > 0) S += Orvo::Math::Distance(centre, last);
            for (int c = 0; c < 3; ++c) C[c] += centre[c] / w->guide_count, last[c] = centre[c];
        }
        // Extent norms of 4 and 4 with centres 10 apart give S = 18 and L = 27, so the line is 54
        // long and centred on C. The floor of 1 keeps it at least 3 long for tiny guides.
        const double L = 1.5 * std::max(S, 1.0);
        double start[3], vector[3];
        for (int c = 0; c < 3; ++c) start[c] = C[c] - L * V[c], vector[c] = 2 * L * V[c];
        if (CALC_CURVE_struct_s* line = kfp_c03(start, vector, 1.0)) {
            // The earlier curve is released only once the line exists, so the record never points
            // to a freed curve.
            evcrvf(w->orientation_curve);
            w->orientation_curve = line;
        }
        return;
    }
    default: return;
    }
}

// Fills the record with copies, so the input's curves stay with the caller. The record is handed
// over only on success, and the caller then releases it through BSRF_swept_init_api_data with 1;
// on failure *work stays null.
void STYSWEEP__init_skin_work(const STYSWEEP_data_t* d, SKIN_WORK** work, int* status) {
    *status = 0;
    *work = nullptr;
    SKIN_WORK* w = nullptr;
    BSRF_swept_init_api_data(0, &w);
    auto fail = [&](int st) {
        BSRF_swept_init_api_data(1, &w);
        *status = st;
    };
    if (d->guide1) {
        w->guide_count = 1;
        if (!(w->guides[0] = CopyCurve(d->guide1))) return fail(2);
    }
    if (d->orientation_curve && !(w->orientation_curve = CopyCurve(d->orientation_curve))) return fail(2);
    if (d->guide2) {
        // The second guide has two meanings: in mode 3 it is a further guide, while in mode 2 it
        // becomes the second curve and the guide count stays 1. In other modes it is refused.
        if (d->sweep_mode == 3) {
            w->guide_count = 2;
            if (!(w->guides[1] = CopyCurve(d->guide2))) return fail(2);
            w->orientation_method = 0;
            if (d->scale_option == 0) w->scale_flag = 1;
            if (d->scale_option == 1) w->scale_flag = 0;
        } else if (d->sweep_mode == 2) {
            w->orientation_method = 3;
            if (!(w->second_curve = CopyCurve(d->guide2))) return fail(2);
        } else {
            return fail(1);
        }
    }
    if (d->section_count > 0 && d->sections) {
        // the non-null records packed, their guide parameters by packed index
        int packed = 0;
        for (int i = 0; i < d->section_count; ++i)
            if (d->sections[i]) ++packed;
        const int guides = std::max(1, static_cast<int>(w->guide_count));
        w->sections = static_cast<CALC_CURVE_struct_s**>(SM_alloc(sizeof(CALC_CURVE_struct_s*) * std::max(1, packed)));
        // One row of packed values per guide: three sections on two guides use entries 0 to 2 for
        // the first guide and 3 to 5 for the second. The extra entry keeps the size above zero.
        w->guide_params = static_cast<double*>(SM_alloc(sizeof(double) * (packed * guides + 1)));
        std::memset(w->sections, 0, sizeof(CALC_CURVE_struct_s*) * std::max(1, packed));
        std::memset(w->guide_params, 0, sizeof(double) * (packed * guides + 1));
        if (d->section_count == 1) {
            w->interpolation = 3;
        } else {
            w->interpolation = d->section_interpolation + 1;
            w->section_codes = static_cast<int32_t*>(SM_alloc(sizeof(int32_t) * std::max(1, packed)));
        }
        int k = 0;
        for (int i = 0; i < d->section_count; ++i) {
            const STYSWEEP_section_t* r = d->sections[i];
            if (!r) continue;
            if (!(w->sections[k] = CopyCurve(r->curve))) {
                // Only the k sections already copied are counted when the record is released.
                w->section_count = k;
                return fail(2);
            }
            w->section_count = k + 1;
            if (w->section_codes) w->section_codes[k] = d->section_interpolation == 2 ? r->continuity : 3;
            w->guide_params[k] = r->guide_param_1;
            if (guides > 1) w->guide_params[k + packed] = r->guide_param_2;
            ++k;
        }
    }
    if (d->role_option == 2 && w->section_count > 0) {
        // the first record's curve is the only guide and guide 1 the only
        // section, lying on it at the record's own parameter; the rest goes
        const STYSWEEP_section_t* first = nullptr;
        // A section count above zero means that at least one record is non-null, so this search
        // finds one.
        for (int i = 0; i < d->section_count && !first; ++i) first = d->sections[i];
        std::swap(w->guides[0], w->sections[0]);
        // Entries are nulled as they are freed, so that releasing the record cannot free them
        // again.
        for (int i = 1; i < w->section_count; ++i) evcrvf(w->sections[i]), w->sections[i] = nullptr;
        evcrvf(w->guides[1]);
        w->guides[1] = nullptr;
        w->section_count = 1;
        w->guide_count = 1;
        w->guide_params[0] = first->own_param_1;
        // Without a guide 1 the swap has left the section empty.
        if (!w->guides[0] || !w->sections[0]) return fail(1);
    }
    w->tolerances[0] = d->distance_tolerance;
    w->tolerances[1] = d->angle_tolerance;
    w->tolerances[2] = d->distance_tolerance;
    w->version = d->version;
    // Must follow the exchange of roles, since the choice depends on the guide and section counts
    // it changes.
    STYSWEEP__set_skin_orientation(d, w, status);
    if (*status) return fail(*status);
    *work = w;
}

namespace {

BSURF_DATA* SkinPath(STYSWEEP_data_t* d, int* status) {
    SKIN_WORK* work = nullptr;
    STYSWEEP__init_skin_work(d, &work, status);
    if (!work) return nullptr;
    // Two guides have given method 0, so this makes it 10; it has to come after the record is
    // filled, which sets the method anew.
    if (d->role_option == 1 && work->guide_count == 2) work->orientation_method += 10;
    BSURF_DATA* surface = BSRF_cre_swept_bsurf(work, status);
    BSRF_swept_init_api_data(1, &work);
    if (surface && d->scale_curve) {
        const int codes[2] = {11, d->version};
        BSURF_DATA* scaled = STYSWEEP_match_scale_cv(surface, 1, d->scale_curve, codes, &d->distance_tolerance, status);
        // The unscaled surface goes even when scaling fails; the null result then reaches the
        // caller's check.
        ev4350(surface);
        surface = scaled;
    }
    return surface;
}

}  // namespace

// Returns the windowed surface, which the caller owns. When out_surface is given it receives the
// whole surface, also the caller's to free; it stays null on failure.
BSURF_DATA* STYSWEEP_create_bsrf(STYSWEEP_data_t* d, BSURF_DATA** out_surface, int* status) {
    if (out_surface) *out_surface = nullptr;
    *status = 0;
    if (!d) return *status = 1, nullptr;
    // the fitting version follows the sweep's for this call and is put back
    // on every way out
    std::optional<BSRF_crvfit_version_scope> fit_version;
    if (d->version >= kFitVersionFrom) {
        fit_version.emplace();
        fit_version->raise_to(d->version);
    }
    BSURF_DATA* surface = nullptr;
    if (d->version < kSkinPathFrom)
        surface = STYSWEEP__create_section_sweep(d, status);
    else if (d->sweep_mode == 1)
        surface = d->sweep_sub_mode == 1 ? STYSWEEP_ClaySweeper(d, status) : STYSWEEP__create_section_sweep(d, status);
    else
        surface = SkinPath(d, status);
    // A surface that comes with an error status is dropped, and a missing one without a status is
    // reported as 1.
    if (*status || !surface) {
        ev4350(surface);
        if (!*status) *status = 1;
        return nullptr;
    }
    double window[4] = {d->u_min, d->u_max, d->v_min, d->v_max};
    // The snap takes all four ends or none: 0.0005 to 1 in both directions becomes 0 to 1, but
    // with u_max at 0.5 a u_min of 0.0005 is kept.
    if (d->u_min <= kWindowSnap && d->v_min <= kWindowSnap && d->u_max >= 1 - kWindowSnap &&
        d->v_max >= 1 - kWindowSnap)
        window[0] = 0, window[1] = 1, window[2] = 0, window[3] = 1;
    BSURF_DATA* windowed = em4341(surface, window);
    if (!windowed) {
        ev4350(surface);
        *status = 5;
        return nullptr;
    }
    if (out_surface)
        *out_surface = surface;
    else
        ev4350(surface);
    return windowed;
}
