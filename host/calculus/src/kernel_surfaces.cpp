// Kernel surfaces and faces as evaluator surfaces: the kernel evaluates them at
// its own parameters and in its own length unit; positions and derivatives
// come back in part units (the kernel-to-part factor), parameters unchanged.
// Face surfaces of entities are reached through a resolver that the entity
// layer installs, as for curves.
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "calculus/surface.h"
#include "numera/tol.h"
#include "surface_eval.h"
#include "tvkernel/tvkernel.h"

namespace {

// Kernel surfaces are wrapped in small SURF records that hold a tag and a uv box but no geometry.
// Both creators end in KernelSurf, which puts the tag in `reserved` and the box in `range`;
// EvaluateKernelSurface later takes the tag back to query the kernel, and evsrfp answers the
// stored box. evsrff releases the record with the B-surface it may hold. The resolver below is the
// one piece of shared state, and until it is set evsrfu answers null.
CALC_SURF_resolver_t g_resolver = nullptr;

// Ranges cut to the kernel's working box for unbounded directions.
constexpr double kKernelExtent = 1e6;

// An infinite end of a range becomes 1e6 or -1e6 and so passes the finiteness check in KernelSurf;
// 250 stays 250.
double Clip(double v) { return std::fmax(-kKernelExtent, std::fmin(kKernelExtent, v)); }

// The box is ordered u low, u high, v low, v high. `call` is the public function's name, so that a
// refusal is reported under it. The caller owns the record and gives it back with evsrff.
SURF* KernelSurf(int surface, const double box[4], int closed_u, int closed_v, const char* call) {
    // Infinite bounds must be caught here: a box from 0 to infinity would pass the width test that
    // follows.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(box[i]))
            return RDEBUG_REFUSE(nullptr, call, "uv box of kernel surface %d not finite", surface);
    if (!(box[1] > box[0]) || !(box[3] > box[2]))
        return RDEBUG_REFUSE(nullptr, call, "uv box [%g, %g] x [%g, %g] of kernel surface %d empty", box[0], box[1],
                             box[2], box[3], surface);
    // evallo clears the block, so fields not set here are zero, and the owner "ev" matches the one
    // evsrff frees with.
    auto* s = static_cast<SURF*>(evallo(sizeof(SURF), "ev"));
    s->type = SURF_TYPE_KERNEL;
    s->bsurf = nullptr;
    std::memcpy(s->range, box, 4 * sizeof(double));
    s->range[4] = s->range[5] = 1.0;
    s->closure_u = closed_u;
    s->closure_v = closed_v;
    // The tag travels in this field; EvaluateKernelSurface casts it back to a kernel entity.
    s->reserved = surface;
    return s;
}

}  // namespace

SURF* EVS_create_kernel_surface(int surface) {
    TK_SURF_params_s params;
    if (TK_SURF_ask_params(surface, &params) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(nullptr, __func__, "no parameters of kernel surface %d", surface);
    const double box[4] = {Clip(params.range[0].value[0]), Clip(params.range[0].value[1]),
                           Clip(params.range[1].value[0]), Clip(params.range[1].value[1])};
    // The box is the surface's own range, so the periodic flag alone decides closure; a face needs
    // the width test of EVS_create_face_surface as well.
    return KernelSurf(surface, box, params.periodic[0] == TK_PARAM_periodic_yes ? 1 : 0,
                      params.periodic[1] == TK_PARAM_periodic_yes ? 1 : 0, __func__);
}

SURF* EVS_create_face_surface(int face) {
    // Starting from 0 lets the next test also refuse a successful call that left no surface.
    TK_ENTITY_t surface = 0;
    TK_UVBOX_s uv;
    if (TK_FACE_ask_surf(face, &surface) != TK_ERROR_no_errors || surface == 0)
        return RDEBUG_REFUSE(nullptr, __func__, "no surface of kernel face %d", face);
    if (TK_FACE_find_uvbox(face, &uv) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(nullptr, __func__, "no uv box of kernel face %d", face);
    TK_SURF_params_s params;
    if (TK_SURF_ask_params(surface, &params) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(nullptr, __func__, "no parameters of kernel surface %d", surface);
    // A face's box is u low, v low, u high, v high; a direction is closed when
    // the face covers the whole period.
    const double box[4] = {uv.param[0], uv.param[2], uv.param[1], uv.param[3]};
    // Only the width counts, not where the box starts. With a period of 6.283, a face from 1 to
    // 7.283 is closed and one from 0 to 3.14 is open. The tolerance grows with the period, as
    // roundoff does.
    auto whole = [&](int d) {
        const double period = params.range[d].value[1] - params.range[d].value[0];
        return params.periodic[d] == TK_PARAM_periodic_yes &&
               std::fabs((box[2 * d + 1] - box[2 * d]) - period) <=
                   Orvo::Numera::kParameterRoundoff * (1 + std::fabs(period));
    };
    return KernelSurf(surface, box, whole(0) ? 1 : 0, whole(1) ? 1 : 0, __func__);
}

void EVS_set_surface_resolver(CALC_SURF_resolver_t resolver) { g_resolver = resolver; }

SURF* evsrfu(unsigned int tag) { return g_resolver ? g_resolver(tag) : nullptr; }
SURF* evsrfu_01(unsigned int tag) { return evsrfu(tag); }

int evsrfp(const SURF* surface, double box[4]) {
    if (!surface || !box) return RDEBUG_REFUSE(1, __func__, "no surface or box");
    if (surface->type == SURF_TYPE_KERNEL) {
        std::memcpy(box, surface->range, 4 * sizeof(double));
        return 0;
    }
    // Type 0 is read as a B-surface record too, like SURF_TYPE_BSURFACE.
    if (surface->type != 0 && surface->type != SURF_TYPE_BSURFACE)
        return RDEBUG_REFUSE(1, __func__, "surface type %d has no box", surface->type);
    // BSRF_check_bsurf_data says which condition failed.
    if (BSRF_check_bsurf_data(surface->bsurf)) return RDEBUG_REFUSE(1, __func__, "B-surface record refused");
    BSRF_ask_box(surface->bsurf, box);
    return 0;
}

void evsrff(SURF* surface) {
    if (!surface) return;
    // The B-surface goes first, while the record still holds its pointer. For a kernel surface
    // only the record is freed; the kernel's surface stays.
    if (surface->type == SURF_TYPE_BSURFACE) ev4350(surface->bsurf);
    evfree(surface, "ev");
}

namespace calculus {

// Answers 0, 1 for bad arguments, 2 when the kernel gives no finite values, 3 when only the normal
// is missing. `s` must be a kernel record, as its type is not checked here.
int EvaluateKernelSurface(const SURF* s, int request, const double uv[2], SRF_VALUE* value) {
    if (!uv || !value || !std::isfinite(uv[0]) || !std::isfinite(uv[1]))
        return RDEBUG_REFUSE(1, "evsrfe", "no uv or value, or uv not finite");
    // The highest group of request bits sets the order, and all derivatives up to it are filled.
    // Request 0x9 has a bit in 0x38 and one in 0x7, so d is 2.
    const int d = (request & ~0x3f) ? 3 : (request & 0x38) ? 2 : (request & 0x7) ? 1 : 0;
    // Room for the largest grid: orders 0 to 3 in both directions, 4 x 4.
    TK_VECTOR_s p[16];
    const TK_UV_s at{{uv[0], uv[1]}};
    if (TK_SURF_eval(static_cast<TK_ENTITY_t>(s->reserved), at, d, d, p) != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(2, "evsrfe", "kernel surface %d not evaluated at (%g, %g)", static_cast<int>(s->reserved),
                             uv[0], uv[1]);
    // One factor serves positions and derivatives of every order, because the parameters are not
    // rescaled.
    const double f = pxsfac.kernel_to_part;
    // Derivatives above order d thus read as zero, and the finiteness sum below meets no stale
    // values.
    std::memset(value, 0, sizeof *value);
    // i is the order in u and j the order in v, with u running fastest in the grid. For d = 3,
    // suuv (2, 1) is p[1 * 4 + 2] = p[6].
    auto put = [&](double* slot, int i, int j) {
        for (int c = 0; c < 3; ++c) slot[c] = f * p[j * (d + 1) + i].coord[c];
    };
    put(value->position, 0, 0);
    if (d >= 1) {
        put(value->su, 1, 0);
        put(value->sv, 0, 1);
        value->raw_normal[0] = value->su[1] * value->sv[2] - value->su[2] * value->sv[1];
        value->raw_normal[1] = value->su[2] * value->sv[0] - value->su[0] * value->sv[2];
        value->raw_normal[2] = value->su[0] * value->sv[1] - value->su[1] * value->sv[0];
    }
    if (d >= 2) {
        put(value->suu, 2, 0);
        put(value->suv, 1, 1);
        put(value->svv, 0, 2);
    }
    if (d >= 3) {
        put(value->suuu, 3, 0);
        put(value->suuv, 2, 1);
        put(value->suvv, 1, 2);
        put(value->svvv, 0, 3);
    }
    double sum = 0.0;
    // A single NaN or infinity makes the sum non-finite, so one test covers all components. The
    // walk relies on twelve vectors of three doubles lying in one run from `position`.
    for (const double* v = value->position; v < value->position + 3 * 12; ++v) sum += *v;
    if (!std::isfinite(sum))
        return RDEBUG_REFUSE(2, "evsrfe", "kernel surface values at (%g, %g) not finite", uv[0], uv[1]);
    // The order of the tests matters: SetUnitNormal runs whenever first derivatives exist, but its
    // failure counts only if the caller asked for a normal.
    if (d >= 1 && !SetUnitNormal(value) && (request & SRF_REQ_NORMAL)) {
        // A pole of the parameterisation: the kernel knows the limit normal.
        TK_VECTOR_s q[1], n;
        if (TK_SURF_eval_with_normal(static_cast<TK_ENTITY_t>(s->reserved), at, 0, 0, q, &n) == TK_ERROR_no_errors) {
            for (int c = 0; c < 3; ++c) value->normal[c] = n.coord[c];
        } else {
            // No half-made normal is left behind; position and derivatives stay filled although
            // the answer is 3.
            std::memset(value->normal, 0, 24);
            std::memset(value->raw_normal, 0, 24);
            return RDEBUG_REFUSE(3, "evsrfe", "no normal of kernel surface %d at (%g, %g)",
                                 static_cast<int>(s->reserved), uv[0], uv[1]);
        }
    }
    return 0;
}

}  // namespace calculus
