// The work coordinate system, its coordinate mappings, spherical coordinates
// and the shared legacy record.
#include "numera/wcs.h"

#include <cmath>
#include <cstring>

#include "bedrock/error.h"
#include "errors.h"
#include "numera/mtx.h"
#include "numera/vec.h"
#include "numera/vector.h"

namespace {
struct Wcs {
    double origin[3] = {0.0, 0.0, 0.0};
    MTX3_s matrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    std::uint32_t tag = 0;
};
Wcs g_wcs;  // the session's own, used while no queries answer
// Starts with both callbacks null, which Current and WCS_set take to mean that g_wcs applies.
WCS_queries_s g_queries{};

// The work coordinate system in force; its tag only when `with_tag`.
Wcs Current(bool with_tag) {
    // The query fills a fresh local record, so whatever it writes before declining is dropped and
    // g_wcs is returned untouched. Without with_tag it gets a null tag pointer, and the tag in its
    // answer stays 0.
    Wcs wcs;
    if (g_queries.ask && g_queries.ask(wcs.origin, &wcs.matrix, with_tag ? &wcs.tag : nullptr)) return wcs;
    return g_wcs;
}

ACOM_s make_acom() {
    // Everything not set below starts as zero. The indices count 8-byte reals, hence the factor 8,
    // and memcpy is used because the record is raw bytes.
    ACOM_s a{};
    const double model_size = 1000.0, default_size = 3.5, margin = 0.01;
    std::memcpy(a.bytes + 8 * Orvo::Numera::Acom::kModelSizeReal, &model_size, sizeof model_size);
    std::memcpy(a.bytes + 8 * Orvo::Numera::Acom::kDefaultSizeReal, &default_size, sizeof default_size);
    std::memcpy(a.bytes + 8 * Orvo::Numera::Acom::kExtensionMarginReal, &margin, sizeof margin);
    return a;
}

void check_offset(int byte_offset, int size) {
    // The field must fit wholly inside the record and start at a multiple of its own size. Offset
    // 12 is accepted for a 4-byte integer but refused for an 8-byte double, as 12 % 8 is 4.
    if (byte_offset < 0 || byte_offset + size > Orvo::Numera::Acom::kSizeBytes || byte_offset % size != 0)
        ERROR_raise(__FILE__, __LINE__, Orvo::Numera::kBadArgumentCode,
                    "Offset %d of a %d-byte field is outside the shared record", byte_offset, size);
}
}  // namespace

// Integers and doubles share these bytes: setting an integer at offset 8 alters half of the double
// at offset 8.
ACOM_s acom = make_acom();

// The table is copied, so the caller's struct may go away afterwards, though its functions must
// stay callable. Null removes the queries and brings g_wcs back into force with the value it last
// held.
void WCS_set_queries(const WCS_queries_s* queries) { g_queries = queries ? *queries : WCS_queries_s{}; }

void WCS_set(const double origin[3], const MTX3_s* matrix, std::uint32_t matrix_tag) {
    // Orthonormality is required because map12 and mapvwa use the transpose as the inverse. The
    // test precedes both destinations, the callback and g_wcs.
    if (!origin || !matrix || !VEC3_is_finite(origin) || !MTX3_is_ortho_normal(matrix))
        ERROR_raise(__FILE__, __LINE__, Orvo::Numera::kBadArgumentCode,
                    "Work coordinate system needs a finite origin and an orthonormal matrix");
    // When the callback accepts the system, g_wcs is not updated; it is written only when there is
    // no callback or the callback declines.
    if (g_queries.set && g_queries.set(origin, matrix, matrix_tag)) return;
    std::memcpy(g_wcs.origin, origin, sizeof g_wcs.origin);
    g_wcs.matrix = *matrix;
    g_wcs.tag = matrix_tag;
}

void WCS_ask_matrix(MTX3_s* matrix) { *matrix = Current(false).matrix; }
void WCS_ask_origin(double origin[3]) {
    const Wcs wcs = Current(false);
    std::memcpy(origin, wcs.origin, sizeof wcs.origin);
}
std::uint32_t WCS_ask_matrix_tag() { return Current(true).tag; }

// Matrix and origin come from a single snapshot, so they belong together, whereas WCS_ask_matrix
// and WCS_ask_origin each query anew.
void v6066(double matrix[9], double origin[3]) {
    const Wcs wcs = Current(false);
    std::memcpy(matrix, wcs.matrix.m, sizeof wcs.matrix.m);
    std::memcpy(origin, wcs.origin, sizeof wcs.origin);
}

// Moves to the work origin first, then rotates. With origin (10, 0, 0) and the identity matrix,
// (12, 3, 0) becomes (2, 3, 0).
void map13(const double absolute_point[3], double work_point[3]) {
    const Wcs wcs = Current(false);
    double w[3];
    VEC3_sub(absolute_point, wcs.origin, w);
    MTX3_vec_multiply(&wcs.matrix, w, work_point);
}

// A vector has direction and length but no position, so the origin is left out; mapvwa does
// likewise.
void map11(const double absolute_vector[3], double work_vector[3]) {
    const Wcs wcs = Current(false);
    MTX3_vec_multiply(&wcs.matrix, absolute_vector, work_vector);
}

// Undoes map13 in the opposite order: the transpose rotates back, then the origin is added, so (2,
// 3, 0) returns to (12, 3, 0) in that example.
void map12(const double work_point[3], double absolute_point[3]) {
    const Wcs wcs = Current(false);
    double a[3];
    MTX3_vec_multiply_t(&wcs.matrix, work_point, a);
    VEC3_add(a, wcs.origin, absolute_point);
}

void mappwa(const double work_point[3], double absolute_point[3]) { map12(work_point, absolute_point); }

void mapvwa(const double work_vector[3], double absolute_vector[3]) {
    const Wcs wcs = Current(false);
    MTX3_vec_multiply_t(&wcs.matrix, work_vector, absolute_vector);
}

// Writes distance, elevation above the xy plane and azimuth, in that order, with angles in
// radians. The point (0, -2, 0) gives 2, 0 and 3pi/2, the azimuth having been raised from -pi/2 by
// a full turn.
void map22(const double point[3], double spherical[3]) {
    const double x = point[0], y = point[1], z = point[2];
    if (!VEC3_is_finite(point)) {
        spherical[0] = spherical[1] = spherical[2] = 0.0;
        return;
    }
    const double rho = std::hypot(x, y);
    const double r = std::hypot(rho, z);
    // On the z axis the azimuth is set to 0 explicitly, because atan2 with signed zeros can return
    // pi.
    double azimuth = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
    if (azimuth < 0.0) azimuth += Orvo::Math::kTwoPi;
    spherical[0] = r;
    // rho is never negative, so the elevation stays within -pi/2 to pi/2; (0, 0, 5) gives pi/2.
    spherical[1] = r == 0.0 ? 0.0 : std::atan2(z, rho);
    spherical[2] = azimuth;
}

double ACOM_ask_double(int byte_offset) {
    check_offset(byte_offset, 8);
    double v;
    std::memcpy(&v, acom.bytes + byte_offset, sizeof v);
    return v;
}

void ACOM_set_double(int byte_offset, double value) {
    check_offset(byte_offset, 8);
    std::memcpy(acom.bytes + byte_offset, &value, sizeof value);
}

std::int32_t ACOM_ask_int(int byte_offset) {
    check_offset(byte_offset, 4);
    std::int32_t v;
    std::memcpy(&v, acom.bytes + byte_offset, sizeof v);
    return v;
}

void ACOM_set_int(int byte_offset, std::int32_t value) {
    check_offset(byte_offset, 4);
    std::memcpy(acom.bytes + byte_offset, &value, sizeof value);
}

// Index 3 reads byte 24; an index outside the record is refused by check_offset.
double ACOM_ask_real(int index) { return ACOM_ask_double(8 * index); }

double ACOM_ask_MEC() { return ACOM_ask_real(Orvo::Numera::Acom::kModelSizeReal); }

// Changes only the shared record; the work coordinate system that the mappings use is unaffected.
void ACOM_set_matrix(const double matrix[9]) {
    std::memcpy(acom.bytes + Orvo::Numera::Acom::kMatrixByte, matrix, 9 * sizeof(double));
}

void ACOM_ask_matrix(double matrix[9]) {
    std::memcpy(matrix, acom.bytes + Orvo::Numera::Acom::kMatrixByte, 9 * sizeof(double));
}

// The coordinates take three consecutive 8-byte slots, each checked on its own: offset 16 uses 16,
// 24 and 32.
void ACOM_set_point(int byte_offset, const double point[3]) {
    for (int k = 0; k < 3; ++k) ACOM_set_double(byte_offset + static_cast<int>(sizeof(double)) * k, point[k]);
}

void ACOM_ask_point(int byte_offset, double point[3]) {
    for (int k = 0; k < 3; ++k) point[k] = ACOM_ask_double(byte_offset + static_cast<int>(sizeof(double)) * k);
}
