// The work coordinate system as the mathematics library hands it out, the mappings
// between absolute and work coordinates, spherical coordinates, and the shared
// legacy record acom.
//
// The work coordinate system is an origin and an orientation matrix (rows X,
// Y, Z; identity at the absolute origin by default). A point p in absolute
// coordinates is M (p - origin) in work coordinates.
#pragma once

#include <cstdint>

#include "numera/types.h"

// Where the work coordinate system is kept. The mathematics library does not see
// parts: until queries are installed it keeps one work coordinate system for the
// session; the library installs queries (at start-up) that read and write the work
// part's own, so every part has one. Each answers false when it has nothing to
// work on (no work part), and the session's own is used then.
//  - ask: the origin and matrix; `matrix_tag` (may be null: not wanted) receives
//    the matrix entity, which may be made for it on that request.
//  - set: makes the given origin and matrix the work coordinate system; the tag
//    is a matrix entity the caller holds for it, or 0.
struct WCS_queries_s {
    bool (*ask)(double origin[3], MTX3_s* matrix, std::uint32_t* matrix_tag);
    bool (*set)(const double origin[3], const MTX3_s* matrix, std::uint32_t matrix_tag);
};
// Installs the queries (copied); null goes back to the session's own.
void WCS_set_queries(const WCS_queries_s* queries);

// Sets the work coordinate system; refuses (raises) a matrix that is not
// orthonormal or a non-finite origin, changing nothing. The tag is that of the
// matrix entity the host keeps for it (0 when none).
void WCS_set(const double origin[3], const MTX3_s* matrix, std::uint32_t matrix_tag);
void WCS_ask_matrix(MTX3_s* matrix);
void WCS_ask_origin(double origin[3]);
// The matrix entity of the work coordinate system (0 when there is none).
std::uint32_t WCS_ask_matrix_tag();
// The work coordinate system's matrix (nine doubles) and origin.
void v6066(double matrix[9], double origin[3]);

void map13(const double absolute_point[3], double work_point[3]);     // point, absolute to work
void map11(const double absolute_vector[3], double work_vector[3]);   // vector, absolute to work
void map12(const double work_point[3], double absolute_point[3]);     // point, work to absolute
void mappwa(const double work_point[3], double absolute_point[3]);    // the same as map12
void mapvwa(const double work_vector[3], double absolute_vector[3]);  // vector, work to absolute
// Cartesian to spherical: out = (radius, elevation from the XY plane,
// azimuth in the XY plane from X towards Y in [0, 2 pi)); radians. The origin
// answers (0, 0, 0), a point on the Z axis azimuth 0.
void map22(const double point[3], double spherical[3]);

// The shared legacy record: a block of 4384 bytes addressed by byte offset,
// read and written through the accessors below. Offsets of the fields that the
// library uses:
namespace Orvo::Numera::Acom {
inline constexpr int kSolutionTByte = 632;        // double: curve parameter of a solution
inline constexpr int kSolutionUByte = 640;        // double: surface u of a solution
inline constexpr int kSolutionVByte = 648;        // double: surface v of a solution
inline constexpr int kModelSizeReal = 130;        // double index: model size (part units), 1000
inline constexpr int kDefaultSizeReal = 131;      // double index: default annotation size, 3.5
inline constexpr int kExtensionMarginReal = 132;  // double index: margin past an extension end, 0.01
inline constexpr int kSolutionPointByte = 1296;   // three doubles: the point of a solution
inline constexpr int kHelpPointByte = 1344;       // three doubles
inline constexpr int kMatrixByte = 1368;          // nine doubles: the last matrix read
inline constexpr int kCurveTagByte = 4120;        // 32-bit tag
inline constexpr int kObjectTagByte = 4124;       // 32-bit tag
inline constexpr int kStatusByte = 4372;          // 32-bit status word
inline constexpr int kCsysTagByte = 4376;         // 32-bit tag
inline constexpr int kSizeBytes = 4384;
}  // namespace Orvo::Numera::Acom

struct ACOM_s {
    alignas(8) unsigned char bytes[Orvo::Numera::Acom::kSizeBytes];
};
extern ACOM_s acom;

// Typed access; offsets outside the record (or misaligned for the type) raise.
double ACOM_ask_double(int byte_offset);
void ACOM_set_double(int byte_offset, double value);
std::int32_t ACOM_ask_int(int byte_offset);
void ACOM_set_int(int byte_offset, std::int32_t value);
// The double at index i (byte 8 i).
double ACOM_ask_real(int index);
// The legacy model-extent constant: the model size held in the record (real
// kModelSizeReal, in part units).
double ACOM_ask_MEC();
// The nine doubles of the matrix field.
void ACOM_set_matrix(const double matrix[9]);
void ACOM_ask_matrix(double matrix[9]);
// The three doubles of a point field starting at the byte offset (checked as
// ACOM_ask_double checks).
void ACOM_set_point(int byte_offset, const double point[3]);
void ACOM_ask_point(int byte_offset, double point[3]);
