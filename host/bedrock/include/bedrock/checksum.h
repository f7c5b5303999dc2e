// Identity checksums: a stream that values are written into, in order, and that
// turns them into a short text. Equal writes with the same stream version give the
// same text in every session and on every machine.
#pragma once

#include <cstdint>
#include <string>

namespace Orvo::OM {

class ChecksumStream {
public:
    explicit ChecksumStream(std::uint16_t version);

    void WriteInt(std::int32_t value);
    // -0.0 counts as 0.0, and every NaN as one NaN.
    void WriteDouble(double value);
    // Null counts as the empty text.
    void WriteString(const char* text);

    // The text for everything written so far: the stream version and 16 hexadecimal
    // digits ("4:0123456789abcdef").
    std::string GetChecksum() const;

private:
    void Add(const void* bytes, std::size_t count);
    std::uint16_t m_version;
    std::uint64_t m_hash;
};

}  // namespace Orvo::OM
