// The manual refit of a B-surface at given degrees and segment counts.
#include "solidops/refit_manual.h"

#include <algorithm>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"

namespace {

// The upper bound REFITSRF_manual puts on both degrees before it samples or allocates, so the
// order handed to the fits is at most 25.
constexpr int kMaxDegree = 24;
// Sampling density of each direction: the larger of ten samples per pole and thirty. 2 poles would
// give 20 and are raised to 30, while 5 poles give 50. The floor also keeps the divisor "samples
// minus one" well above zero.
constexpr int kSamplesPerPole = 10;
constexpr int kFewestSamples = 30;

// A least-squares fit of the rows of `values` (rows of `count` points of
// `width` doubles, fitted as `width / 3` curves side by side): the poles of
// each row's curve, all on the knots of the first fit.
bool FitRows(const std::vector<double>& params, int rows, int width, const std::vector<double>& values, int order,
             int poles, std::vector<double>& out, std::vector<double>& knots) {
    // Each row must hold exactly one point per parameter, so the point count comes from `params`
    // and is not passed separately.
    const int count = static_cast<int>(params.size());
    out.assign(static_cast<std::size_t>(rows) * poles * width, 0.0);
    for (int r = 0; r < rows; ++r)
        for (int part = 0; part < width / 3; ++part) {
            std::vector<double> pts(3 * static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c)
                    pts[3 * i + c] = values[(static_cast<std::size_t>(r) * count + i) * width + 3 * part + c];
            // Every fit gets the same parameters, order and pole count; only the points differ.
            // That is what lets the poles of separate curves be read as one net.
            int status = 0;
            BCURVE_DATA* fit = BCEV_approximate_points(count, pts.data(), order, poles, BCEV_PARAM_UNIFORM,
                                                       params.data(), BCEV_FIT_HOLD_ENDS, nullptr, nullptr, nullptr,
                                                       &status);
            // A failure leaves `out` partly filled, so the caller must drop it.
            if (!fit) return false;
            // Knots are taken only while `knots` is empty, so the caller has to pass an empty
            // vector for each direction.
            if (knots.empty()) knots.assign(fit->knots, fit->knots + fit->pole_count + fit->order);
            // The record stores four doubles per pole, of which the first three are copied; `out`
            // is packed by `width` instead.
            for (int p = 0; p < poles; ++p)
                for (int c = 0; c < 3; ++c)
                    out[(static_cast<std::size_t>(r) * poles + p) * width + 3 * part + c] = fit->poles[4 * p + c];
            ev0952(fit);
        }
    return true;
}

}  // namespace

// Fits a tensor-product surface in two passes: the surface is sampled on a grid, each v row is
// fitted along u, and the resulting poles are then fitted along v. Arguments out of range answer
// 1, a failed evaluation, fit or record answers 2, and `*out` stays null in both cases.
int REFITSRF_manual(int mode, const BSURF_DATA* surface, const REFIT_CORE_data_t* setup, const int passes[2],
                    BSURF_DATA** out) {
    constexpr const char* kCall = "REFITSRF_manual";
    if (out) *out = nullptr;
    if (!out || !setup || !passes || mode != 1 || passes[0] != 1 || passes[1] != 1 ||
        BSRF_check_bsurf_data(surface) != 0)
        return RDEBUG_REFUSE(1, kCall, "no surface, set-up or output, or mode %d", mode);
    const int du = setup->degree_u, dv = setup->degree_v, su = setup->segments_u, sv = setup->segments_v;
    if (du < 1 || dv < 1 || du > kMaxDegree || dv > kMaxDegree || su < 1 || sv < 1)
        return RDEBUG_REFUSE(1, kCall, "degrees %d, %d, segments %d, %d", du, dv, su, sv);
    // A direction has degree plus segments poles: degree 3 with 2 segments gives 5 poles of order
    // 4 and 9 knots.
    const int nu = du + su, nv = dv + sv;
    const int mu = std::max(kFewestSamples, kSamplesPerPole * nu), mv = std::max(kFewestSamples, kSamplesPerPole * nv);
    double box[4];
    BSRF_ask_box(surface, box);
    std::vector<double> pu(mu), pv(mv);
    // Fit parameters run from exactly 0 to exactly 1; the surface's own range comes in only when
    // sampling and when the knots are scaled back.
    for (int i = 0; i < mu; ++i) pu[i] = static_cast<double>(i) / (mu - 1);
    for (int j = 0; j < mv; ++j) pv[j] = static_cast<double>(j) / (mv - 1);
    // Samples by v rows: row j holds the mu points at v_j.
    std::vector<double> grid(3 * static_cast<std::size_t>(mu) * mv);
    for (int j = 0; j < mv; ++j)
        for (int i = 0; i < mu; ++i) {
            const double uv[2] = {box[0] + (box[1] - box[0]) * pu[i], box[2] + (box[3] - box[2]) * pv[j]};
            SRF_VALUE value{};
            if (ev4300(surface, 0, uv, &value) != 0) return RDEBUG_REFUSE(2, kCall, "surface not evaluated");
            std::copy(value.position, value.position + 3, &grid[3 * (static_cast<std::size_t>(j) * mu + i)]);
        }
    // Along u, each v row; then along v, the nu pole columns side by side.
    std::vector<double> rowPoles, knotsU, knotsV, poles;
    if (!FitRows(pu, mv, 3, grid, du + 1, nu, rowPoles, knotsU)) return RDEBUG_REFUSE(2, kCall, "u fit failed");
    std::vector<double> columns(3 * static_cast<std::size_t>(nu) * mv);
    for (int j = 0; j < mv; ++j)
        for (int i = 0; i < nu; ++i)
            for (int c = 0; c < 3; ++c)
                columns[(static_cast<std::size_t>(0) * mv + j) * 3 * nu + 3 * i + c] =
                    rowPoles[(static_cast<std::size_t>(j) * nu + i) * 3 + c];
    if (!FitRows(pv, 1, 3 * nu, columns, dv + 1, nv, poles, knotsV)) return RDEBUG_REFUSE(2, kCall, "v fit failed");

    // Nothing is taken from evallo until both fits have succeeded, so the refusals above have only
    // vectors to unwind.
    auto* ku = static_cast<double*>(evallo(sizeof(double) * knotsU.size(), "ev"));
    auto* kv = static_cast<double*>(evallo(sizeof(double) * knotsV.size(), "ev"));
    // Knots go from [0, 1] back to the surface's range, so the result keeps the old parameters: on
    // a range from 2 to 6, knot 0.5 becomes 4.
    for (std::size_t i = 0; i < knotsU.size(); ++i) ku[i] = box[0] + (box[1] - box[0]) * knotsU[i];
    for (std::size_t i = 0; i < knotsV.size(); ++i) kv[i] = box[2] + (box[3] - box[2]) * knotsV[i];
    auto** rows = static_cast<double**>(evallo(sizeof(double*) * nv, "ev"));
    auto* block = static_cast<double*>(evallo(sizeof(double) * 4 * nu * nv, "ev"));
    for (int j = 0; j < nv; ++j) {
        // The row pointers all point into one block, which is why the clean-up below frees `block`
        // and `rows` and no single row.
        rows[j] = block + 4 * nu * j;
        for (int i = 0; i < nu; ++i) {
            for (int c = 0; c < 3; ++c) rows[j][4 * i + c] = poles[static_cast<std::size_t>(j) * 3 * nu + 3 * i + c];
            rows[j][4 * i + 3] = 1.0;
        }
    }
    const int header[6] = {nu, nv, du + 1, dv + 1, 0, 0};
    *out = ev43p0(header, ku, kv, rows);
    if (!*out) {
        // A refused record leaves the four arrays with this function, which must give them back;
        // after a success they are not freed here.
        evfree(ku, "ev");
        evfree(kv, "ev");
        evfree(block, "ev");
        evfree(rows, "ev");
        return RDEBUG_REFUSE(2, kCall, "record refused");
    }
    return 0;
}
