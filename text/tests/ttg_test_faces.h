// Small TrueType faces of our own, written by the font tests into a scratch
// directory: the cases the DejaVu faces do not have (an italic face, faces
// without an OS/2 table or with an old one, code pages DejaVu does not cover,
// faces without a capital M). Every face has three glyphs, in font units of a
// 1000 em: the missing-glyph box (100..500 x 0..800), a capital "M" 700 high
// (0..600) and a capital "I" 700 high (0..100); the cmap maps "I" always and "M"
// where the face has one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ttgtest {

// What a test face says of itself.
struct TestFace {
    std::string file;
    std::string family;
    std::string subfamily;
    int os2Version = 2;  // -1: no OS/2 table
    int weight = 400;
    unsigned fsSelection = 0x40;  // regular
    unsigned macStyle = 0;        // bit 0 bold, bit 1 italic
    std::uint32_t codePages = 1;  // code-page range 1 (bit 0: Western)
    int capHeight = 700;
    bool hasM = true;
};

namespace detail {

class Bytes {
public:
    void U8(unsigned v) { m_bytes.push_back(static_cast<std::uint8_t>(v)); }
    void U16(unsigned v) {
        U8(v >> 8);
        U8(v);
    }
    void I16(int v) { U16(static_cast<unsigned>(v) & 0xFFFFu); }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFFu);
    }
    void Zeros(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    void Append(const Bytes& other) { m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end()); }
    void Pad4() {
        while (m_bytes.size() % 4 != 0) U8(0);
    }
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// One contour of on-curve points (a closed polygon).
inline Bytes Glyph(const std::vector<std::pair<int, int>>& points) {
    Bytes g;
    int xMin = points[0].first, xMax = xMin, yMin = points[0].second, yMax = yMin;
    for (const auto& [x, y] : points) {
        xMin = std::min(xMin, x), xMax = std::max(xMax, x);
        yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
    g.I16(1);
    g.I16(xMin), g.I16(yMin), g.I16(xMax), g.I16(yMax);
    g.U16(static_cast<unsigned>(points.size() - 1));
    g.U16(0);  // no instructions
    for (std::size_t i = 0; i < points.size(); ++i) g.U8(0x01);
    int last = 0;
    for (const auto& p : points) g.I16(p.first - last), last = p.first;
    last = 0;
    for (const auto& p : points) g.I16(p.second - last), last = p.second;
    while (g.Size() % 2 != 0) g.U8(0);
    return g;
}

inline void Utf16(Bytes& b, const std::string& ascii) {
    for (char c : ascii) b.U16(static_cast<unsigned char>(c));
}

inline std::uint32_t Tag(const char* t) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

inline std::uint32_t CheckSum(const Bytes& table) {
    std::vector<std::uint8_t> d = table.Data();
    while (d.size() % 4 != 0) d.push_back(0);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < d.size(); i += 4)
        sum += (std::uint32_t(d[i]) << 24) | (std::uint32_t(d[i + 1]) << 16) | (std::uint32_t(d[i + 2]) << 8) |
               d[i + 3];
    return sum;
}

}  // namespace detail

// The bytes of a TrueType file for the face.
inline std::vector<std::uint8_t> TrueTypeBytes(const TestFace& face) {
    using detail::Bytes;
    const std::vector<Bytes> glyphs = {detail::Glyph({{100, 0}, {100, 800}, {500, 800}, {500, 0}}),
                                       detail::Glyph({{0, 0}, {0, 700}, {300, 400}, {600, 700}, {600, 0}}),
                                       detail::Glyph({{0, 0}, {0, 700}, {100, 700}, {100, 0}})};
    const int numGlyphs = static_cast<int>(glyphs.size());
    std::map<std::string, Bytes> tables;

    Bytes& head = tables["head"];
    head.U32(0x00010000), head.U32(0x00010000), head.U32(0), head.U32(0x5F0F3CF5);
    head.U16(0x000B), head.U16(1000);
    head.Zeros(16);  // created, modified
    head.I16(0), head.I16(0), head.I16(600), head.I16(800);
    head.U16(face.macStyle), head.U16(8), head.I16(2), head.I16(0), head.I16(0);

    Bytes& hhea = tables["hhea"];
    hhea.U32(0x00010000), hhea.I16(800), hhea.I16(-200), hhea.I16(0), hhea.U16(700);
    hhea.I16(0), hhea.I16(0), hhea.I16(600), hhea.I16(1), hhea.I16(0), hhea.I16(0);
    hhea.Zeros(8);
    hhea.I16(0), hhea.U16(static_cast<unsigned>(numGlyphs));

    Bytes& maxp = tables["maxp"];
    maxp.U32(0x00010000), maxp.U16(static_cast<unsigned>(numGlyphs)), maxp.U16(5), maxp.U16(1);
    maxp.U16(0), maxp.U16(0), maxp.U16(2);
    maxp.Zeros(16);

    Bytes& hmtx = tables["hmtx"];
    hmtx.U16(600), hmtx.I16(100);  // missing glyph
    hmtx.U16(700), hmtx.I16(0);    // M
    hmtx.U16(200), hmtx.I16(0);    // I

    Bytes& glyf = tables["glyf"];
    Bytes& loca = tables["loca"];
    for (const Bytes& g : glyphs) {
        loca.U16(static_cast<unsigned>(glyf.Size() / 2));
        glyf.Append(g);
    }
    loca.U16(static_cast<unsigned>(glyf.Size() / 2));

    // cmap: one format 4 subtable (Windows, Unicode BMP), a segment per code.
    std::vector<std::pair<unsigned, unsigned>> codes;  // code, glyph
    codes.push_back({'I', 2});
    if (face.hasM) codes.push_back({'M', 1});
    const unsigned segments = static_cast<unsigned>(codes.size()) + 1;
    unsigned searchRange = 2, entrySelector = 0;
    while (searchRange * 2 <= segments * 2) searchRange *= 2, ++entrySelector;
    Bytes sub;
    sub.U16(4), sub.U16(16 + 8 * segments), sub.U16(0);
    sub.U16(2 * segments), sub.U16(searchRange), sub.U16(entrySelector), sub.U16(2 * segments - searchRange);
    for (const auto& [code, glyph] : codes) sub.U16(code);
    sub.U16(0xFFFF), sub.U16(0);
    for (const auto& [code, glyph] : codes) sub.U16(code);
    sub.U16(0xFFFF);
    for (const auto& [code, glyph] : codes) sub.U16((glyph - code) & 0xFFFFu);
    sub.U16(1);
    for (unsigned i = 0; i < segments; ++i) sub.U16(0);
    Bytes& cmap = tables["cmap"];
    cmap.U16(0), cmap.U16(1), cmap.U16(3), cmap.U16(1), cmap.U32(12);
    cmap.Append(sub);

    // name: family, subfamily, full name and PostScript name (Windows, UTF-16).
    std::string postscript;
    for (char c : face.family + "-" + face.subfamily)
        if (c != ' ') postscript += c;
    const std::vector<std::pair<int, std::string>> names = {
        {1, face.family}, {2, face.subfamily}, {4, face.family + " " + face.subfamily}, {6, postscript}};
    Bytes strings;
    Bytes& name = tables["name"];
    name.U16(0), name.U16(static_cast<unsigned>(names.size())), name.U16(6 + 12 * static_cast<unsigned>(names.size()));
    for (const auto& [id, text] : names) {
        name.U16(3), name.U16(1), name.U16(0x409), name.U16(static_cast<unsigned>(id));
        name.U16(static_cast<unsigned>(2 * text.size())), name.U16(static_cast<unsigned>(strings.Size()));
        detail::Utf16(strings, text);
    }
    name.Append(strings);

    Bytes& post = tables["post"];
    post.U32(0x00030000), post.U32((face.fsSelection & 1) != 0 ? 0xFFF40000u : 0), post.I16(-100), post.I16(50);
    post.Zeros(20);

    if (face.os2Version >= 0) {
        Bytes& os2 = tables["OS/2"];
        os2.U16(static_cast<unsigned>(face.os2Version)), os2.I16(500), os2.U16(static_cast<unsigned>(face.weight));
        os2.U16(5), os2.U16(0);
        os2.Zeros(20);  // sub- and superscripts, strike-out
        os2.I16(0);
        os2.Zeros(10 + 16);  // PANOSE, Unicode ranges
        os2.U8('F'), os2.U8('I'), os2.U8('G'), os2.U8('R');
        os2.U16(face.fsSelection), os2.U16('I'), os2.U16('M');
        os2.I16(800), os2.I16(-200), os2.I16(0), os2.U16(800), os2.U16(200);
        if (face.os2Version >= 1) os2.U32(face.codePages), os2.U32(0);
        if (face.os2Version >= 2) {
            os2.I16(500), os2.I16(face.capHeight), os2.U16(0), os2.U16(' '), os2.U16(1);
        }
    }

    const unsigned count = static_cast<unsigned>(tables.size());
    unsigned searchRangeT = 1, entrySelectorT = 0;
    while (searchRangeT * 2 <= count) searchRangeT *= 2, ++entrySelectorT;
    Bytes file;
    file.U32(0x00010000), file.U16(count), file.U16(16 * searchRangeT), file.U16(entrySelectorT);
    file.U16(16 * (count - searchRangeT));
    std::uint32_t offset = 12 + 16 * count;
    Bytes body;
    // Tables in tag order (std::map orders "OS/2" first, as the directory must).
    for (const auto& [tag, table] : tables) {
        file.U32(detail::Tag(tag.c_str())), file.U32(detail::CheckSum(table));
        file.U32(offset + static_cast<std::uint32_t>(body.Size())), file.U32(static_cast<std::uint32_t>(table.Size()));
        body.Append(table);
        body.Pad4();
    }
    file.Append(body);
    return file.Data();
}

// The test faces, in the order of their families' names.
inline const std::vector<TestFace>& TestFaces() {
    static const std::vector<TestFace> faces = [] {
        std::vector<TestFace> f;
        // No OS/2 table: the style comes from the head table alone, bold italic.
        f.push_back({"FigurTestBare.ttf", "Figur Test Bare", "Bold Italic", -1, 400, 0, 3, 0, 0, true});
        // No "M", and no cap height (OS/2 version 1).
        f.push_back({"FigurTestBlank.ttf", "Figur Test Blank", "Regular", 1, 400, 0x40, 0, 1, 0, false});
        // No "M", a cap height of 500.
        f.push_back({"FigurTestCap.ttf", "Figur Test Cap", "Regular", 2, 400, 0x40, 0, 1, 500, false});
        // Italic, covering Thai, Shift JIS, Johab and Symbol (code-page bits 16,
        // 17, 21 and 31) alone.
        f.push_back({"FigurTestItalic.ttf", "Figur Test Italic", "Italic", 2, 400, 0x01, 2,
                     (1u << 16) | (1u << 17) | (1u << 21) | (1u << 31), 700, true});
        // A regular face with code pages and a bold one without an OS/2 table.
        f.push_back({"FigurTestMixed.ttf", "Figur Test Mixed", "Regular", 1, 400, 0x40, 0, 1, 0, true});
        f.push_back({"FigurTestMixed-Bold.ttf", "Figur Test Mixed", "Bold", -1, 400, 0, 1, 0, 0, true});
        // Weight 600, marked oblique but not italic.
        f.push_back(
            {"FigurTestSemibold.ttf", "Figur Test Semibold", "Semibold Oblique", 4, 600, 0x200, 0, 1, 700, true});
        // Code pages that stand for none of the listed scripts (bit 22).
        f.push_back({"FigurTestUnlisted.ttf", "Figur Test Unlisted", "Regular", 1, 400, 0x40, 0, 1u << 22, 0, true});
        // The same, beside a bold face whose OS/2 table (version 0) has no code pages.
        f.push_back(
            {"FigurTestUnlistedMixed.ttf", "Figur Test Unlisted Mixed", "Regular", 1, 400, 0x40, 0, 1u << 22, 0, true});
        f.push_back(
            {"FigurTestUnlistedMixed-Bold.ttf", "Figur Test Unlisted Mixed", "Bold", 0, 700, 0x20, 1, 0, 0, true});
        return f;
    }();
    return faces;
}

// A bitmap face (BDF) of one 8-pixel "M", family "Figur Test Bitmap": no
// outline face.
inline const char* const kBitmapFace =
    "STARTFONT 2.1\n"
    "FONT -figur-Figur Test Bitmap-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
    "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\n"
    "STARTPROPERTIES 4\nFAMILY_NAME \"Figur Test Bitmap\"\nFONT_ASCENT 8\nFONT_DESCENT 0\nDEFAULT_CHAR 77\n"
    "ENDPROPERTIES\nCHARS 1\n"
    "STARTCHAR M\nENCODING 77\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\n"
    "BITMAP\nC3\nE7\nFF\nDB\nC3\nC3\nC3\nC3\nENDCHAR\nENDFONT\n";

// Writes the test faces, and the bitmap face, into `directory` (made when
// missing).
inline void WriteTestFaces(const std::string& directory) {
    std::filesystem::create_directories(directory);
    std::ofstream(std::filesystem::path(directory) / "FigurTestBitmap.bdf") << kBitmapFace;
    for (const TestFace& face : TestFaces()) {
        const std::vector<std::uint8_t> bytes = TrueTypeBytes(face);
        std::ofstream(std::filesystem::path(directory) / face.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

}  // namespace ttgtest
