// Identity checksums: equal writes give equal texts; order, type, value and stream
// version all change the text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "bedrock/checksum.h"

using Orvo::OM::ChecksumStream;

namespace {

std::string Checksum(std::uint16_t version, const std::function<void(ChecksumStream&)>& write) {
    ChecksumStream stream(version);
    write(stream);
    return stream.GetChecksum();
}

}  // namespace

TEST(Checksum, EqualWritesGiveEqualTextsAndAnyDifferenceChangesIt) {
    auto record = [](ChecksumStream& s) {
        s.WriteInt(3);
        s.WriteDouble(1.5);
        s.WriteString("Curve");
    };
    const std::string base = Checksum(4, record);
    EXPECT_EQ(base, Checksum(4, record));
    EXPECT_EQ(base.substr(0, 2), "4:");
    EXPECT_EQ(base.size(), 18u);
    const std::function<void(ChecksumStream&)> others[] = {
        [](ChecksumStream& s) {
            s.WriteInt(3);
            s.WriteDouble(1.5);
            s.WriteString("Curv");
        },
        [](ChecksumStream& s) {
            s.WriteInt(3);
            s.WriteString("Curve");
            s.WriteDouble(1.5);
        },  // order
        [](ChecksumStream& s) {
            s.WriteInt(4);
            s.WriteDouble(1.5);
            s.WriteString("Curve");
        },
        [](ChecksumStream& s) {
            s.WriteInt(3);
            s.WriteDouble(std::nextafter(1.5, 2.0));
            s.WriteString("Curve");
        },
        [](ChecksumStream& s) {
            s.WriteInt(3);
            s.WriteDouble(1.5);
            s.WriteString("Curve");
            s.WriteString("");
        },
    };
    for (const auto& write : others) EXPECT_NE(Checksum(4, write), base);
    EXPECT_NE(Checksum(3, record), base);  // the stream version counts
    // a text is bounded: "ab" + "c" is not "a" + "bc"
    EXPECT_NE(Checksum(4,
                       [](ChecksumStream& s) {
                           s.WriteString("ab");
                           s.WriteString("c");
                       }),
              Checksum(4, [](ChecksumStream& s) {
                  s.WriteString("a");
                  s.WriteString("bc");
              }));
    // the same bits as an int and as a text differ
    EXPECT_NE(Checksum(4, [](ChecksumStream& s) { s.WriteInt(0x61); }),
              Checksum(4, [](ChecksumStream& s) { s.WriteString("a"); }));
}

TEST(Checksum, SignedZeroAndNaNsAreOneValueEach) {
    EXPECT_EQ(Checksum(4, [](ChecksumStream& s) { s.WriteDouble(-0.0); }),
              Checksum(4, [](ChecksumStream& s) { s.WriteDouble(0.0); }));
    EXPECT_EQ(Checksum(4, [](ChecksumStream& s) { s.WriteDouble(std::nan("1")); }),
              Checksum(4, [](ChecksumStream& s) { s.WriteDouble(-std::nan("2")); }));
    EXPECT_EQ(Checksum(4, [](ChecksumStream& s) { s.WriteString(nullptr); }),
              Checksum(4, [](ChecksumStream& s) { s.WriteString(""); }));
}

TEST(Checksum, TextIsFixedAcrossSessions) {
    // Pinned: stored reference caches compare these texts after a reload, so the
    // encoding may never change (value computed independently of this code).
    EXPECT_EQ(Checksum(4,
                       [](ChecksumStream& s) {
                           s.WriteInt(1);
                           s.WriteDouble(2.0);
                           s.WriteString("x");
                       }),
              "4:785fbbc6acd9de91");
}
