// Identity checksums: FNV-1a 64 over a typed, little-endian encoding of the values
// written, so that an int, a double and a text of the same bytes differ, and a text
// is bounded by its length.
#include "bedrock/checksum.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Orvo::OM {

namespace {

constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr unsigned char kIntMark = 'i', kDoubleMark = 'd', kStringMark = 's';

void LittleEndian(std::uint64_t value, unsigned char* out, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

ChecksumStream::ChecksumStream(std::uint16_t version) : m_version(version), m_hash(kFnvOffset) {
    unsigned char v[2];
    LittleEndian(version, v, 2);
    Add(v, 2);
}

void ChecksumStream::Add(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) m_hash = (m_hash ^ p[i]) * kFnvPrime;
}

void ChecksumStream::WriteInt(std::int32_t value) {
    unsigned char buf[5] = {kIntMark};
    LittleEndian(static_cast<std::uint32_t>(value), buf + 1, 4);
    Add(buf, sizeof buf);
}

void ChecksumStream::WriteDouble(double value) {
    if (value == 0.0) value = 0.0;  // -0.0 and 0.0 are one value
    if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char buf[9] = {kDoubleMark};
    LittleEndian(bits, buf + 1, 8);
    Add(buf, sizeof buf);
}

void ChecksumStream::WriteString(const char* text) {
    const std::size_t n = text ? std::strlen(text) : 0;
    unsigned char buf[9] = {kStringMark};
    LittleEndian(n, buf + 1, 8);
    Add(buf, sizeof buf);
    if (n) Add(text, n);
}

std::string ChecksumStream::GetChecksum() const {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%016llx", static_cast<unsigned>(m_version),
                  static_cast<unsigned long long>(m_hash));
    return text;
}

}  // namespace Orvo::OM
