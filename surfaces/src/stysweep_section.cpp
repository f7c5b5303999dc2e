// The section sweep path of the styled sweep: one or two sections along one
// or two guides through the general sweep, fixed orientations of a single
// guide realised by one or two auxiliary steering guides, a section inside
// its guide split into two pieces that are joined, closed guides, the clay
// sweep of two guides, and the alignment of two sections' breaks (see
// surfaces/stysweep.h).
//
// Guide parameters in this path are fractions of each guide's range (0 the
// start, 1 the end), as the defaults 0 and 1 of the sections say.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "docutools/docutools.h"
#include "numera/vector.h"
#include "owners.h"
#include "surfaces/stysweep.h"
#include "surfaces/sweep_engine.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Unit;
using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::SurfacePtr;

// Parameters this near 0 or 1 are the guide's ends.
constexpr double kAtEnd = 1e-9;
// Shortest range of a piece with two sections, and of the clay sweep's path.
constexpr double kShortPiece = 1e-7;
constexpr double kShortClayRange = 0.005;
// Breaks of two sections closer than this are one; breaks must rise by more.
constexpr double kBreakMatch = 0.001;
// The pieces of one section are cut from one curve at its breaks and meet
// exactly: they are joined with the default length tolerance as the gap allowed.
constexpr double kJoinGap = 1e-5;
// Closed single-section sweeps: an angle tolerance at or below kNoAngleTolerance
// (degrees) is none, and the guide's end tangents must then agree to
// 1 - cos(angle) <= kDefaultTangentMeasure (about 0.26 degree).
constexpr double kNoAngleTolerance = 0.001;
constexpr double kDefaultTangentMeasure = 1e-5;
// A planar orientation curve whose box is thinner than this share of its
// length is straight; a section axis off the straight curve's direction by
// less than kNoOffAxis has no direction of its own to steer by.
constexpr double kStraightBoxRatio = 1e-5;
constexpr double kNoOffAxis = 1e-6;

struct Owned {
    CALC_CURVE_struct_s* c = nullptr;
    Owned() = default;
    explicit Owned(CALC_CURVE_struct_s* curve) : c(curve) {}
    Owned(Owned&& o) noexcept : c(o.c) { o.c = nullptr; }
    Owned& operator=(Owned&& o) noexcept {
        std::swap(c, o.c);
        return *this;
    }
    ~Owned() { evcrvf(c); }
};

double AtFraction(const CALC_CURVE_struct_s* c, double f) {
    double r[2];
    evcrvp(c, r);
    return r[0] + f * (r[1] - r[0]);
}

// The part of a curve over fractions [f0, f1] as a B-curve handle on [0, 1],
// reversed on request; null on failure.
CALC_CURVE_struct_s* Part(CALC_CURVE_struct_s* c, double f0, double f1, bool reverse) {
    int st = 0;
    CurvePtr whole(em0960(c, 1, &st));
    if (!whole) return nullptr;
    double r[2];
    BCEV_ask_range(whole.get(), r);
    const double range[2] = {r[0] + f0 * (r[1] - r[0]), r[0] + f1 * (r[1] - r[0])};
    CurvePtr part(em0941(whole.get(), range));
    if (!part || BCEV_reparameterise(part.get(), 0.0, 1.0) != 0) return nullptr;
    if (reverse && bc_rev_dir(part.get()) != 0) return nullptr;
    CALC_CURVE_struct_s* h = ev09p1(part.get());
    if (h) part.release();
    return h;
}

// A copy of a curve moved by v (every pole by v times its weight).
CALC_CURVE_struct_s* Translated(CALC_CURVE_struct_s* c, const double v[3]) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return evcrvx(c, id, v);
}

bool IsClosed(CALC_CURVE_struct_s* g, double distance_tolerance, double angle_measure) {
    if (g->closure) return true;
    double r[2], a[6], b[6];
    evcrvp(g, r);
    if (evcrve(g, 1, r[0], a) || evcrve(g, 1, r[1], b)) return false;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(a[c] - b[c]) > 0.5 * distance_tolerance) return false;
    double t0[3], t1[3];
    if (!Unit(a + 3, 0.0, t0) || !Unit(b + 3, 0.0, t1)) return false;
    return std::fabs(1.0 - Dot(t0, t1)) <= angle_measure;
}

struct SweepSection {
    CALC_CURVE_struct_s* curve = nullptr;
    double guide_param[2] = {0, 0};
    double own_param[2] = {0, 0};
};

struct PieceOptions {
    int orientation_code = 0;
    double vector[3] = {0, 0, 1};
    int section_interpolation = 0;
    int fit_code = 0;
    int pieces = 1;
    bool closed = false;
    bool has_aux = false;  // an auxiliary guide was made
    double tolerances[2] = {0, 0};
};

}  // namespace

int STYSWEEP__align_section_breaks(CALC_CURVE_struct_s* first, CALC_CURVE_struct_s* second,
                                   CALC_CURVE_struct_s** aligned) {
    *aligned = nullptr;
    int st = 0;
    CurvePtr a(em0960(first, 1, &st)), b(em0960(second, 1, &st));
    if (!a || !b || BCEV_reparameterise(a.get(), 0, 1) || BCEV_reparameterise(b.get(), 0, 1)) return 1;
    double *ba = nullptr, *bb = nullptr;
    int na = 0, nb = 0;
    if (find_c0_breaks(a->order, a->pole_count + a->order, a->knots, &ba, &na) ||
        find_c0_breaks(b->order, b->pole_count + b->order, b->knots, &bb, &nb)) {
        SM_free(ba);
        SM_free(bb);
        return 1;
    }
    std::vector<double> fa(ba, ba + na), fb(bb, bb + nb);
    SM_free(ba);
    SM_free(bb);
    if (na <= 2 || nb <= 2) return 0;
    std::vector<double> moved = fb;
    bool any = false;
    int from = 1;
    for (int i = 1; i + 1 < nb; ++i)
        for (int k = from; k + 1 < na; ++k) {
            const double d = std::fabs(fa[k] - fb[i]);
            if (d < kBreakMatch && d > kAtEnd) {
                moved[i] = fa[k];
                any = true;
                from = k + 1;
                break;
            }
        }
    if (!any) return 0;
    for (int i = 1; i < nb; ++i)
        if (!(moved[i] - moved[i - 1] > kBreakMatch)) return 1;
    // cut at the old breaks, join on the new ones: a local copy, never the caller's curve
    std::vector<CurvePtr> pieces;
    std::vector<BCURVE_DATA*> raw;
    for (int i = 0; i + 1 < nb; ++i) {
        const double r[2] = {fb[i], fb[i + 1]};
        pieces.emplace_back(em0941(b.get(), r));
        if (!pieces.back()) return 1;
        raw.push_back(pieces.back().get());
    }
    CurvePtr joined(
        BSRF_join_bcs(static_cast<int>(raw.size()), raw.data(), 1, 0, kJoinGap, 0.0, moved.data() + 1, 0, &st));
    if (!joined) return 1;
    *aligned = ev09p1(joined.get());
    if (!*aligned) return 1;
    joined.release();
    return 0;
}

namespace {

// The surface of one piece: each guide's part over the piece's range, the
// sections placed on it, swept by sweep_bsurf; piece 0 of a split sweep runs
// against the guide and is turned back. Status 2 for a failed orientation
// part, 3 for a degenerate or failed guide part.
BSURF_DATA* STYSWEEP__sweep_piece(const PieceOptions& o, int section_count, int guide_count, SweepSection* sections,
                                  CALC_CURVE_struct_s* const* guides, CALC_CURVE_struct_s* orientation, int piece,
                                  int* status) {
    const bool split = o.pieces == 2;
    SWEEP_DESCRIPTION d{};
    std::vector<Owned> made;
    double range[2] = {0, 1};
    bool reverse = split && piece == 0;
    bool first_reversed = reverse;  // how the first guide's part runs
    for (int g = 0; g < guide_count; ++g) {
        // a third guide is the second auxiliary one, on the same parameters
        const int at = std::min(g, 1);
        if (o.closed) {
            range[0] = 0, range[1] = 1;
        } else if (section_count == 1) {
            const double p = sections[0].guide_param[at];
            range[0] = split && piece == 1 ? p : 0.0;
            range[1] = split && piece == 0 ? p : 1.0;
        } else {
            range[0] = sections[0].guide_param[at];
            range[1] = sections[1].guide_param[at];
            if (std::fabs(range[1] - range[0]) < kShortPiece) return *status = 3, nullptr;
        }
        bool against = false;
        if (range[1] < range[0] && !guides[g]->closure) {
            std::swap(range[0], range[1]);
            against = true;
        }
        CALC_CURVE_struct_s* part = Part(guides[g], range[0], range[1], reverse != against);
        if (!part) return *status = 3, nullptr;
        if (g == 0) first_reversed = reverse != against;
        made.emplace_back(part);
        d.guides[g] = part;
    }
    // a spatial guide swept alone: its part on its arc length, when the refit succeeds
    if (guide_count == 1 && o.section_interpolation != 2 && o.fit_code != 0 && !orientation &&
        o.orientation_code != 7 && !o.has_aux) {
        int st = 0;
        if (CALC_CURVE_struct_s* even = crvfit_arclen(d.guides[0], o.tolerances[0], o.tolerances[1], &st)) {
            made.emplace_back(even);
            d.guides[0] = even;
        }
    }
    d.guide_count = guide_count;
    d.section_count = o.closed ? 2 : section_count;
    for (int i = 0; i < d.section_count; ++i) {
        const SweepSection& s = sections[o.closed ? 0 : i];
        d.sections[i] = s.curve;
        // where the section lies on the piece's [0, 1]
        d.section_params[i] = o.closed ? i : (section_count == 2 ? i : (split ? 0.0 : s.guide_param[0]));
    }
    if (orientation) {
        // the whole orientation curve on [0, 1], running as the first guide's part
        CALC_CURVE_struct_s* part = Part(orientation, 0.0, 1.0, first_reversed);
        if (!part) return *status = 2, nullptr;
        made.emplace_back(part);
        d.orientation_curve = part;
    }
    d.orientation_kind = o.orientation_code == 7
                             ? 7
                             : (o.orientation_code >= 1 && o.orientation_code <= 5 ? o.orientation_code : 4);
    if (guide_count >= 2) d.orientation_kind = 3;
    d.scaling_kind = 1;
    d.scale_values[0] = d.scale_values[1] = 1.0;
    std::memcpy(d.vector, o.vector, sizeof d.vector);
    d.blend_code = o.section_interpolation == 2 ? ((split || o.closed || o.fit_code == 1) ? 2 : 3) : 1;
    BSURF_DATA* surface = sweep_bsurf(&d, o.tolerances[0], status);
    if (surface && split && piece == 0) {
        BSURF_DATA* back = bs_rev_dir(surface, 1);
        ev4350(surface);
        surface = back;
        if (!surface) *status = 3;
    }
    return surface;
}

BSURF_DATA* ClaySweep(const STYSWEEP_data_t* d, int fit_code, SweepSection* secs, int section_count,
                      CALC_CURVE_struct_s* const* guides, int* status) {
    double range[2] = {0, 1};
    if ((d->version < 50 || d->section_count > 1) && section_count == 2)
        range[0] = secs[0].guide_param[0], range[1] = secs[1].guide_param[0];
    if (range[1] < range[0]) {
        // sections given against the guide: the same range forward, the
        // sections in its order
        std::swap(range[0], range[1]);
        std::swap(secs[0], secs[1]);
    }
    if (range[1] - range[0] < kShortClayRange) {
        if (range[1] - kShortClayRange >= 0)
            range[0] = range[1] - kShortClayRange;
        else
            range[1] = range[0] + kShortClayRange;
    }
    CALC_CURVE_struct_s* base = d->orientation_curve ? d->orientation_curve : guides[0];
    Owned path(kpart_cv(base, AtFraction(base, range[0]), AtFraction(base, range[1])));
    if (!path.c) return *status = 2, nullptr;
    if (!d->orientation_curve) {
        // the guide's part as a cubic, when one can be made within the tolerance
        const double tolerances[2] = {d->distance_tolerance, d->angle_tolerance};
        int cubic_status = 0;
        if (CALC_CURVE_struct_s* cubic = BSRF_crv_2_p_cub(path.c, tolerances, &cubic_status)) path = Owned(cubic);
    }
    CALC_CURVE_struct_s* curves[4] = {guides[0], guides[1], secs[0].curve,
                                      section_count == 2 ? secs[1].curve : nullptr};
    const STYSWEEP_clay_options_t options{d->version, fit_code, 1, 0};
    const double values[4] = {d->distance_tolerance, d->angle_tolerance, secs[0].own_param[0],
                              section_count == 2 ? secs[1].own_param[0] : 0.0};
    return STYSWEEP__clay_sweep_two_sections(curves, path.c, &options, values, status);
}

}  // namespace

BSURF_DATA* STYSWEEP__create_section_sweep(const STYSWEEP_data_t* d, int* status) {
    *status = 0;
    int fit_code = d->fit_code;
    if (fit_code == 11 && d->version >= 40 && d->extra && d->extra->flag) fit_code = 10;
    // at most two sections and two guides
    SweepSection secs[2];
    int section_count = 0, guide_count = 0;
    CALC_CURVE_struct_s* guides[3] = {nullptr, nullptr, nullptr};
    auto record = [&](int i) -> const STYSWEEP_section_t* {
        int k = 0;
        for (int r = 0; r < d->section_count && d->sections; ++r)
            if (d->sections[r] && k++ == i) return d->sections[r];
        return nullptr;
    };
    for (int i = 0; i < 2; ++i) {
        secs[i].guide_param[0] = secs[i].guide_param[1] = i;
        secs[i].own_param[1] = i;
    }
    if (d->role_option != 2) {
        if (!d->sections) return *status = 1, nullptr;
        guides[0] = d->guide1, guides[1] = d->guide2;
        for (int i = 0; i < 2; ++i)
            if (const STYSWEEP_section_t* r = record(i)) {
                secs[section_count].curve = r->curve;
                secs[section_count].guide_param[0] = r->guide_param_1;
                secs[section_count].guide_param[1] = r->guide_param_2;
                secs[section_count].own_param[0] = r->own_param_1;
                secs[section_count].own_param[1] = r->own_param_2;
                ++section_count;
            }
    } else {
        secs[0].curve = d->guide1, secs[1].curve = d->guide2;
        section_count = d->guide2 ? 2 : (d->guide1 ? 1 : 0);
        for (int i = 0; i < 2; ++i)
            if (const STYSWEEP_section_t* r = record(i)) {
                guides[i] = r->curve;
                if (i < section_count) {
                    secs[i].guide_param[0] = r->own_param_1;
                    secs[i].own_param[0] = r->guide_param_1;
                }
            }
    }
    if (section_count == 0 || !secs[0].curve) return *status = 1, nullptr;
    if (!guides[0]) return *status = 2, nullptr;
    guide_count = guides[1] ? 2 : 1;

    // two sections: the second's breaks moved onto the first's (a local copy)
    Owned aligned;
    if (section_count == 2) {
        CALC_CURVE_struct_s* a = nullptr;
        if (STYSWEEP__align_section_breaks(secs[0].curve, secs[1].curve, &a) == 0 && a) {
            aligned = Owned(a);
            secs[1].curve = a;
        }
    }
    if (guide_count == 2 && d->role_option != 0) return ClaySweep(d, fit_code, secs, section_count, guides, status);

    // closedness and pieces (one section)
    PieceOptions o;
    o.section_interpolation = d->section_interpolation;
    o.fit_code = fit_code;
    o.tolerances[0] = d->distance_tolerance;
    o.tolerances[1] = d->angle_tolerance;
    std::vector<Owned> reversed;
    if (section_count == 1) {
        const double p = secs[0].guide_param[0];
        const double measure = std::fabs(d->angle_tolerance) > kNoAngleTolerance
                                   ? 1 - std::cos(d->angle_tolerance * M_PI / 180.0)
                                   : kDefaultTangentMeasure;
        if (p <= kAtEnd || std::fabs(1 - p) <= kAtEnd) {
            bool all_closed = true;
            for (int g = 0; g < guide_count; ++g) {
                if (std::fabs(1 - secs[0].guide_param[g]) <= kAtEnd) {
                    CALC_CURVE_struct_s* r = nullptr;
                    if ((*status = ev_rev_dir(guides[g], &r)) != 0) return nullptr;
                    reversed.emplace_back(r);
                    guides[g] = r;
                    secs[0].guide_param[g] = 0.0;
                }
                all_closed = all_closed && IsClosed(guides[g], d->distance_tolerance, measure);
            }
            o.closed = all_closed;
        } else {
            o.pieces = 2;
        }
    }

    // orientation
    std::vector<Owned> aux;
    // An orientation curve, whenever one is given, goes to every piece (also a
    // straight one that made auxiliary guides, also with two guides or a fixed
    // vector): the sweep takes its tangent as the sections' normal.
    CALC_CURVE_struct_s* const orientation = d->orientation_curve;
    if (d->orientation_type == 2 && (d->version < 40 || !d->orientation_curve)) {
        o.orientation_code = 7;
        std::memcpy(o.vector, d->orientation_vector, sizeof o.vector);
    } else if (guide_count == 1) {
        if (!d->orientation_curve) {
            int kind = 0, horizontal = 0;
            double frame[9];
            STYSWEEP__get_cv_ref(guides[0], 0, &kind, &horizontal, frame, status);
            if (*status) return nullptr;
            // a planar or straight guide steers towards its plane's normal
            if (kind < 3) aux.emplace_back(Translated(guides[0], frame + 6));
            if (kind == 1) aux.emplace_back(Translated(guides[0], frame + 3));
        } else {
            int kind = 0;
            double centre[3], axes[9], extents[3], r[2];
            evcrvp(d->orientation_curve, r);
            if (BoxCurve(d->orientation_curve, r, &kind, centre, axes, extents) != 0) return *status = 2, nullptr;
            if (kind == 1 || (kind == 2 && extents[1] < kStraightBoxRatio * extents[0])) {
                double N[3], sa[9], se[3], sc[3], sr[2];
                Unit(axes, 0.0, N);
                int skind = 0;
                evcrvp(secs[0].curve, sr);
                if (BoxCurve(secs[0].curve, sr, &skind, sc, sa, se) != 0) return *status = 2, nullptr;
                const double an = Dot(sa, N);
                double v[3] = {sa[0] - an * N[0], sa[1] - an * N[1], sa[2] - an * N[2]};
                if (Orvo::Math::Norm(v) > kNoOffAxis) {
                    double w[3];
                    Cross(N, v, w);
                    aux.emplace_back(Translated(guides[0], v));
                    aux.emplace_back(Translated(guides[0], w));
                }
            }
        }
        for (const Owned& a : aux)
            if (!a.c) return *status = 3, nullptr;
        // the auxiliary guides steer (one: the section plane holds the first
        // offset; two: the offsets fix the whole frame); they take the first
        // guide's parameters
        if (!aux.empty()) {
            o.has_aux = true;
            for (std::size_t a = 0; a < aux.size(); ++a) guides[1 + a] = aux[a].c;
            guide_count = 1 + static_cast<int>(aux.size());
            for (SweepSection& s : secs) s.guide_param[1] = s.guide_param[0];
        }
    }

    std::vector<SurfacePtr> pieces;
    for (int piece = 0; piece < o.pieces; ++piece) {
        BSURF_DATA* s = STYSWEEP__sweep_piece(o, section_count, guide_count, secs, guides, orientation, piece, status);
        if (!s) {
            if (!*status) *status = 3;
            return nullptr;
        }
        // a piece the engine made with a non-zero status is the result, with
        // that status
        if (*status) return s;
        pieces.emplace_back(s);
    }
    if (o.pieces == 1 && !o.closed) return bs_rev_dir(pieces[0].get(), 3);
    std::vector<BSURF_DATA*> raw;
    for (auto& p : pieces) raw.push_back(p.get());
    const int options[8] = {1, 4, o.closed ? 1 : 10, 11, 0, 0, 0, d->version};
    return BSRF_refit_bsfs(static_cast<int>(raw.size()), raw.data(), options, guides[0], d->distance_tolerance, status);
}
