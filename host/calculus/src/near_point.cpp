// Nearest points on walls with the wall surface's derivatives: on kernel faces
// through the kernel's minimum-distance query, on segment data by projection
// onto the segment's surface.
#include "calculus/near_point.h"

#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "calculus/surface.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

// Both entry points check their input, find the uv of the nearest point and let fill evaluate the
// wall there. The face form has the kernel choose among the faces and wraps the chosen one in a
// temporary surface; the segment form chooses by parameter, not by distance, and projects onto
// that segment's surface. Status 1 means bad input and 2 that no point or values were found.
// Requests are checked first because fill treats anything but BSRF_NEAR_ALL as the smaller one.
bool request_known(int request) { return request == BSRF_NEAR_DERIVATIVES || request == BSRF_NEAR_ALL; }

// Evaluates the surface at uv into the buffer as the request asks.
int fill(const SURF* surface, const double uv[2], int request, BSRF_near_point_s* buffer, const char* call) {
    SRF_VALUE v;
    // The smaller request leaves out the mixed derivative and the third order.
    const int mask = request == BSRF_NEAR_ALL ? SRF_REQ_ALL : (SRF_REQ_SU | SRF_REQ_SV | SRF_REQ_SUU | SRF_REQ_SVV);
    // The buffer is written only after this succeeds, so a failed evaluation leaves it as it was.
    if (int status = evsrfe(surface, mask, uv, &v))
        return RDEBUG_REFUSE(2, call, "wall surface not evaluated at (%g, %g) (%d)", uv[0], uv[1], status);
    *buffer = BSRF_near_point_s{};
    std::memcpy(buffer->position, v.position, sizeof v.position);
    std::memcpy(buffer->su, v.su, sizeof v.su);
    std::memcpy(buffer->sv, v.sv, sizeof v.sv);
    if (request == BSRF_NEAR_ALL) {
        std::memcpy(buffer->d2[0], v.suu, sizeof v.suu);
        std::memcpy(buffer->d2[1], v.suv, sizeof v.suv);
        std::memcpy(buffer->d2[2], v.svv, sizeof v.svv);
        std::memcpy(buffer->d3[0], v.suuu, sizeof v.suuu);
        std::memcpy(buffer->d3[1], v.suuv, sizeof v.suuv);
        std::memcpy(buffer->d3[2], v.suvv, sizeof v.suvv);
        std::memcpy(buffer->d3[3], v.svvv, sizeof v.svvv);
        // Not normalised: its length is that of su x sv, and it is zero where the two are
        // parallel.
        Orvo::Math::Cross(v.su, v.sv, buffer->raw_normal);
    } else {
        // The layout depends on the request: here d2[1] is svv, while for BSRF_NEAR_ALL it is suv
        // and svv sits in d2[2]. The slots not filled stay zero.
        std::memcpy(buffer->d2[0], v.suu, sizeof v.suu);
        std::memcpy(buffer->d2[1], v.svv, sizeof v.svv);
    }
    return 0;
}

// The segment whose interval holds t, else the one whose interval is nearest.
const BSRF_seg_data_t* segment_at(int count, const BSRF_seg_data_t* segments, double t) {
    const BSRF_seg_data_t* best = nullptr;
    double best_gap = 0.0;
    for (int i = 0; i < count; ++i) {
        const double* r = segments[i].range;
        // The gap is zero inside the interval, ends included. For t = 1.4 and ranges [0, 1] and
        // [2, 3] the gaps are 0.4 and 0.6, so the first is taken.
        const double gap = t < r[0] ? r[0] - t : t > r[1] ? t - r[1] : 0.0;
        // Taking the first segment unconditionally gives a non-null answer for any count from 1;
        // the strict comparison keeps the earlier one on a tie.
        if (!best || gap < best_gap) {
            best = &segments[i];
            best_gap = gap;
        }
        if (gap == 0.0) break;
    }
    return best;
}

}  // namespace

int BSRF__get_near_nor(const double point[3], int face_count, const int* faces, int request,
                       BSRF_near_point_s* buffer) {
    if (!point || !faces || !buffer || face_count < 1 || !request_known(request) || !Orvo::Math::AllFinite(point, 3))
        return RDEBUG_REFUSE(1, __func__, "%d faces, request %d, or a point or output null or not finite", face_count,
                             request);
    // Only the point is converted to kernel lengths; the uv that comes back is used unscaled.
    const double f = pxsfac.part_to_kernel;
    const TK_VECTOR_s at = {{point[0] * f, point[1] * f, point[2] * f}};
    int result = 0;
    TK_range_1_r_s range;
    // The end must carry two parameters, since fill needs a uv pair.
    if (TK_TOPOL_range_array_vector(face_count, faces, &at, nullptr, &result, &range) != TK_ERROR_no_errors ||
        result != TK_range_found || range.end.n_parameters != 2)
        return RDEBUG_REFUSE(2, __func__, "no nearest point on %d faces", face_count);
    SURF* surface = EVS_create_face_surface(range.end.entity);
    if (!surface) return RDEBUG_REFUSE(2, __func__, "face %d has no surface", range.end.entity);
    // The status is kept so that the temporary surface is released whether or not the evaluation
    // succeeded.
    const int status = fill(surface, range.end.parameters, request, buffer, __func__);
    evsrff(surface);
    return status;
}

int BSRF_get_near_nor_w_seg_data(const double point[3], int count, double parameter, const BSRF_seg_data_t* segments,
                                 int request, BSRF_near_point_s* buffer, int* error) {
    int status = 1;
    if (point && segments && buffer && count >= 1 && request_known(request) && Orvo::Math::AllFinite(point, 3) &&
        std::isfinite(parameter)) {
        const BSRF_seg_data_t* segment = segment_at(count, segments, parameter);
        double closest[3], uv[2];
        // The input is accepted, so from here a missing surface or a failed projection answers 2
        // unless fill sets its own status.
        status = 2;
        // `closest` is not passed on: the reported position is the surface evaluated at uv,
        // consistent with the derivatives.
        if (segment->surface && em0158ss(segment->surface, point, nullptr, closest, uv) == 0)
            status = fill(segment->surface, uv, request, buffer, __func__);
        else
            RDEBUG_REFUSAL(__func__, "point not projected onto the segment at %g", parameter);
    } else {
        RDEBUG_REFUSAL(__func__, "%d segments, request %d, or a point, segment or output null or not finite", count,
                       request);
    }
    if (error) *error = status;
    return status;
}
