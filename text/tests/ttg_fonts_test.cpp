// System fonts and the outline records of strings set in them, on the faces of
// fonts-dejavu-core and the small faces the tests write themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "bedrock/text.h"
#include "calculus/evaluator.h"
#include "startup/startup.h"
#include "numera/vector.h"
#include "show/display_changes.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/fonts.h"
#include "testsupport/memory.h"
#include "text/ttg.h"
#include "testsupport/paths.h"
#include "ttg_fixture.h"
#include "ttg_test_faces.h"

namespace {

using testsupport::CodeOf;
using ttgtest::ClientOwner;
using ttgtest::Segments;

class SystemFonts : public testsupport::LibraryPartTest {
protected:
    static void SetUpTestSuite() {
        const std::string faces = testsupport::TempPath("ttg_test_faces");
        ttgtest::WriteTestFaces(faces);
        testsupport::UseDejaVuCoreFontsAnd(faces);
        LibraryPartTest::SetUpTestSuite();
    }
    static TTG_font_data_t Font(const char* name, int style = 0, double height = 10, int kerning = 0) {
        TTG_font_data_t font{};
        font.style = style;
        font.height = height;
        font.font_name = const_cast<char*>(name);
        font.script = 1;
        font.kerning = static_cast<std::uint8_t>(kerning);
        font.check_mode = 0;
        return font;
    }
    static TTG_client_data_t Outline(const char* text, const TTG_font_data_t& font, int* check = nullptr,
                                     bool curves = false) {
        TTG_client_data_t client{};
        int ignored = 0;
        const TEXT_s t{text};
        TTG_create_segments(&t, &font, curves, &client, check != nullptr ? check : &ignored);
        return client;
    }
};

// The faces of DejaVu Sans in font units: the capital M's height (its cap
// height) and the advance of a space.
constexpr double kSansCapHeight = 1493;
constexpr double kSansSpaceAdvance = 651;

TEST_F(SystemFonts, TheListHasOneEntryPerFaceNameWithItsScriptsAndStyles) {
    testsupport::HostMemoryBalance balance;
    int count = 0;
    TTG_choose_font_t** fonts = nullptr;
    TTG_read_system_fonts(&count, &fonts);
    // The three DejaVu families come first, before the eight of the test faces.
    ASSERT_EQ(count, 3 + 8);
    const char* names[] = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(fonts[i]->font_name, names[i]);
        ASSERT_GT(fonts[i]->num_scripts, 1) << names[i];
        // Regular and bold faces, both listed under every script.
        for (int s = 0; s < fonts[i]->num_scripts; ++s) EXPECT_EQ(fonts[i]->scripts[s].styles, 1 | 4) << names[i];
        EXPECT_EQ(fonts[i]->scripts[0].script, 1) << "Western first";
    }
    auto hasScript = [&](int font, int script) {
        for (int s = 0; s < fonts[font]->num_scripts; ++s)
            if (fonts[font]->scripts[s].script == script) return true;
        return false;
    };
    EXPECT_TRUE(hasScript(0, 10));   // Cyrillic
    EXPECT_TRUE(hasScript(0, 17));   // Hebrew in Sans
    EXPECT_FALSE(hasScript(2, 17));  // not in Serif
    EXPECT_FALSE(hasScript(0, 18));  // no Thai
    // Each family's code pages, one script each. All three: Western, Central
    // European, Cyrillic, Greek, Turkish, Baltic, Mac and OEM/DOS; Sans and Mono
    // add Arabic and Vietnamese, Sans Hebrew.
    const std::set<int> expected[] = {
        {1, 2, 4, 6, 8, 9, 10, 13, 14, 16, 17}, {1, 2, 4, 6, 8, 9, 10, 13, 14, 16}, {1, 2, 4, 6, 8, 9, 10, 13}};
    for (int i = 0; i < 3; ++i) {
        std::set<int> scripts;
        for (int s = 0; s < fonts[i]->num_scripts; ++s) scripts.insert(fonts[i]->scripts[s].script);
        EXPECT_EQ(scripts, expected[i]) << names[i];
    }
    TTG_free_system_fonts(count, fonts);
}

// Faces without an OS/2 table take their styles from the head table and count
// under "Other"; so do faces whose code pages stand for no listed script. A
// family's scripts are those of all its faces, each once, and each carries the
// styles of all its faces.
TEST_F(SystemFonts, TestFacesAreListedUnderTheScriptsOfTheirCodePagesWithTheirStyles) {
    testsupport::HostMemoryBalance balance;
    int count = 0;
    TTG_choose_font_t** fonts = nullptr;
    TTG_read_system_fonts(&count, &fonts);
    const struct {
        const char* name;
        std::multiset<int> scripts;
        int styles;
    } cases[] = {
        {"Figur Test Bare", {0}, 6},                 // bold italic, no OS/2
        {"Figur Test Blank", {1}, 1},                // regular
        {"Figur Test Cap", {1}, 1},                  // regular
        {"Figur Test Italic", {18, 11, 15, 12}, 2},  // Thai, Shift JIS, Johab, Symbol
        {"Figur Test Mixed", {1, 0}, 1 | 4},         // the bold face has no OS/2
        {"Figur Test Semibold", {1}, 1},             // weight 600, oblique: neither bold nor italic
        {"Figur Test Unlisted", {0}, 1},             // code-page bit 22 alone
        {"Figur Test Unlisted Mixed", {0}, 1 | 4},   // bit 22, and a bold face without code pages
    };
    ASSERT_EQ(count, 3 + static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TTG_choose_font_t& font = *fonts[3 + i];
        EXPECT_STREQ(font.font_name, cases[i].name);
        std::multiset<int> scripts;
        for (int s = 0; s < font.num_scripts; ++s) {
            scripts.insert(font.scripts[s].script);
            EXPECT_EQ(font.scripts[s].styles, cases[i].styles) << cases[i].name;
        }
        EXPECT_EQ(scripts, cases[i].scripts) << cases[i].name;
    }
    TTG_free_system_fonts(count, fonts);
}

// The realised face's italic bit and weight are those of its OS/2 table, or of
// its head table without one; a request for a character set the face does not
// cover is not checked.
TEST_F(SystemFonts, TheFontCheckReadsItalicAndWeightFromTheFace) {
    const struct {
        const char* name;
        int style, script, check;
    } cases[] = {
        {"Figur Test Italic", 1, 0, 0},     {"Figur Test Italic", 0, 0, 101},
        {"Figur Test Italic", 3, 0, 102},   {"Figur Test Italic", 0, 18, 101},  // Thai: covered, so checked
        {"Figur Test Italic", 0, 1, 0},                                         // Western: not covered, so not checked
        {"Figur Test Bare", 3, 0, 0},       {"Figur Test Bare", 0, 0, 101},
        {"Figur Test Bare", 1, 0, 102},     {"Figur Test Mixed", 2, 0, 0},       // the bold face, without OS/2
        {"Figur Test Mixed", 0, 0, 0},      {"Figur Test Semibold", 0, 0, 102},  // weight 600; oblique is not italic
        {"Figur Test Semibold", 2, 0, 102}, {"Figur Test Semibold", 1, 0, 101},
    };
    for (const auto& c : cases) {
        TTG_font_data_t font = Font(c.name, c.style);
        font.script = c.script;
        int check = -1;
        ClientOwner text{Outline("MI", font, &check)};
        EXPECT_EQ(check, c.check) << c.name << ", style " << c.style << ", script " << c.script;
        EXPECT_EQ(text.client.num_characters, 2) << c.name;
    }
}

// A face without a capital M takes its cap height as the reference: an "I" 700
// units high under a cap height of 500 stands 1.4 times the height asked for.
// A face with neither cannot be scaled.
TEST_F(SystemFonts, AFaceWithoutAnMIsScaledByItsCapHeight) {
    const auto extent = [](const TTG_client_data_t& client) {
        double low = INFINITY, high = -INFINITY;
        for (const auto& ref : Segments(client))
            for (const Orvo::Math::Point3* p : {&ref.segment->data->start, &ref.segment->data->end}) {
                low = std::min(low, p->y);
                high = std::max(high, p->y);
            }
        return std::pair{low, high};
    };
    ClientOwner capped{Outline("I", Font("Figur Test Cap", 0, 10))};
    EXPECT_NEAR(extent(capped.client).first, 0.0, 1e-12);
    EXPECT_NEAR(extent(capped.client).second, 14.0, 1e-9);
    ClientOwner measured{Outline("I", Font("Figur Test Italic", 1, 10))};
    EXPECT_NEAR(extent(measured.client).second, 10.0, 1e-9) << "the M of the face, as high as its I";
    TTG_client_data_t client{};
    const TEXT_s text{"I"};
    const TTG_font_data_t blank = Font("Figur Test Blank", 0, 10);
    EXPECT_EQ(
        testsupport::RaisedText(TTG_ERR_DRAWING, [&] { TTG_create_segments(&text, &blank, false, &client, nullptr); }),
        "Character drawing failed, no points rendered.");
    EXPECT_EQ(client.num_characters, 0);
}

// A bitmap face is no outline face: it is not listed, and naming it finds
// nothing that can be drawn.
TEST_F(SystemFonts, ABitmapFaceIsNeitherListedNorRealised) {
    int count = 0;
    TTG_choose_font_t** fonts = nullptr;
    TTG_read_system_fonts(&count, &fonts);
    for (int i = 0; i < count; ++i) EXPECT_STRNE(fonts[i]->font_name, "Figur Test Bitmap");
    TTG_free_system_fonts(count, fonts);
    TTG_client_data_t client{};
    const TEXT_s text{"M"};
    const TTG_font_data_t bitmap = Font("Figur Test Bitmap", 0, 10);
    EXPECT_EQ(
        testsupport::RaisedText(TTG_ERR_DRAWING, [&] { TTG_create_segments(&text, &bitmap, false, &client, nullptr); }),
        "Logical font creation failed.");
    EXPECT_EQ(client.num_characters, 0);
}

TEST_F(SystemFonts, ScriptsMapToTheirCharacterSets) {
    const struct {
        int script, charset;
    } cases[] = {{0, 1},    {1, 0},    {2, 186},  {3, 136},  {4, 238},  {5, 134}, {6, 161},
                 {7, 129},  {8, 77},   {9, 255},  {10, 204}, {11, 128}, {12, 2},  {13, 162},
                 {14, 163}, {15, 130}, {16, 178}, {17, 177}, {18, 222}, {19, 1},  {-1, 1}};
    for (const auto& c : cases) EXPECT_EQ(TTG__get_MS_char_set(c.script), c.charset) << c.script;
}

TEST_F(SystemFonts, TheCapitalMIsAsHighAsAskedAndTheTextStartsAtZero) {
    ClientOwner m{Outline("M", Font("DejaVu Sans", 0, 10))};
    ASSERT_EQ(m.client.num_characters, 1);
    EXPECT_EQ(m.client.font_height, 10.0);
    double low = 1e300, high = -1e300, left = 1e300;
    for (const auto& ref : Segments(m.client))
        for (const Orvo::Math::Point3* p : {&ref.segment->data->start, &ref.segment->data->end}) {
            low = std::min(low, p->y);
            high = std::max(high, p->y);
            left = std::min(left, p->x);
        }
    EXPECT_NEAR(low, 0.0, 1e-12);
    EXPECT_NEAR(high, 10.0, 1e-12);
    EXPECT_NEAR(left, 0.0, 1e-12);
    EXPECT_NEAR(m.client.characters[0].natural_cell_width, 1767 * 10 / kSansCapHeight, 1e-9);
    // Its outline is one contour of straight pieces, each from where the last ended.
    const auto segments = Segments(m.client);
    ASSERT_GT(segments.size(), 4u);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const TTG_segment_data_t& d = *segments[i].segment->data;
        EXPECT_EQ(segments[i].segment->type, TTG_SEGMENT_LINE) << i;
        EXPECT_EQ(d.point_types[0], i == 0 ? TTG_POINT_CONTOUR_START : TTG_POINT_CONTOUR_NEXT) << i;
        const TTG_segment_data_t& before = *segments[(i + segments.size() - 1) % segments.size()].segment->data;
        EXPECT_LT(Orvo::Math::Distance(before.end.data(), d.start.data()), 1e-9) << i;
    }

    // Without curves asked for there are none, and the outputs fall back on them.
    EXPECT_EQ(TTG_ask_master_curves(&m.client, nullptr), 0);
    EXPECT_EQ(TTG_ask_output_curves(&m.client, nullptr), 0);
}

TEST_F(SystemFonts, EveryContourIsClosedAndItsQuadraticPiecesAreRaisedExactly) {
    ClientOwner o{Outline("O8&g", Font("DejaVu Serif", 2, 7.5))};
    ASSERT_EQ(o.client.num_characters, 4);
    int raised = 0;
    for (int c = 0; c < o.client.num_characters; ++c) {
        const TTG_character_t& character = o.client.characters[c];
        ASSERT_GT(character.num_segments, 0);
        const TTG_segment_data_t* contourStart = nullptr;
        const TTG_segment_data_t* previous = nullptr;
        for (int s = 0; s <= character.num_segments; ++s) {
            const TTG_segment_data_t* d = s < character.num_segments ? character.segments[s]->data : nullptr;
            if (d == nullptr || d->point_types[0] == TTG_POINT_CONTOUR_START) {
                // The contour just ended where it began.
                if (previous != nullptr) {
                    EXPECT_LT(Orvo::Math::Distance(previous->end.data(), contourStart->start.data()), 1e-9);
                }
                contourStart = d;
            } else {
                EXPECT_EQ(d->point_types[0], TTG_POINT_CONTOUR_NEXT);
                EXPECT_LT(Orvo::Math::Distance(previous->end.data(), d->start.data()), 1e-9) << "gap";
            }
            previous = d;
            if (d == nullptr || character.segments[s]->type != TTG_SEGMENT_BEZIER) continue;
            // A raised quadratic: both controls point at the same quadratic control.
            double fromStart[3], fromEnd[3];
            for (int k = 0; k < 3; ++k) {
                fromStart[k] = d->start.data()[k] + 1.5 * (d->mid1.data()[k] - d->start.data()[k]);
                fromEnd[k] = d->end.data()[k] + 1.5 * (d->mid2.data()[k] - d->end.data()[k]);
            }
            EXPECT_LT(Orvo::Math::Distance(fromStart, fromEnd), 1e-9);
            ++raised;
        }
    }
    EXPECT_GT(raised, 20);
}

TEST_F(SystemFonts, PairKerningMovesTheLaterCharacterOnlyWhenAsked) {
    const double g = 10 / kSansCapHeight;
    for (const char* pair : {"AV", "To"}) {
        ClientOwner plain{Outline(pair, Font("DejaVu Sans", 0, 10, 0))};
        ClientOwner kerned{Outline(pair, Font("DejaVu Sans", 0, 10, 1))};
        const double shift = kerned.client.characters[1].natural_reference_position -
                             plain.client.characters[1].natural_reference_position;
        EXPECT_LT(shift, -10 * g) << pair << ": kerned closer by more than 10 font units";
        EXPECT_EQ(kerned.client.characters[0].natural_reference_position,
                  plain.client.characters[0].natural_reference_position);
        EXPECT_NEAR(kerned.client.string_length - plain.client.string_length, shift, 1e-9) << pair;
    }
    // The cell widths are the unkerned advances.
    ClientOwner kerned{Outline("AV", Font("DejaVu Sans", 0, 10, 1))};
    EXPECT_EQ(kerned.client.characters[1].natural_cell_width, kerned.client.characters[0].natural_cell_width);
}

TEST_F(SystemFonts, BlanksDrawNothingButMoveTheCharactersAfterThem) {
    ClientOwner spaced{Outline("A B", Font("DejaVu Sans", 0, 10))};
    ClientOwner joined{Outline("AB", Font("DejaVu Sans", 0, 10))};
    ASSERT_EQ(spaced.client.num_characters, 2);
    EXPECT_NEAR(
        spaced.client.characters[1].natural_reference_position - joined.client.characters[1].natural_reference_position,
        kSansSpaceAdvance * 10 / kSansCapHeight, 1e-9);
    // Each cell is centred on its advance: neighbouring centres lie half of both
    // widths apart, laid one glyph at a time or shaped (Hebrew).
    ClientOwner hebrew{Outline("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", Font("DejaVu Sans"))};
    for (const TTG_client_data_t* client : {&joined.client, &hebrew.client})
        for (int c = 1; c < client->num_characters; ++c)
            EXPECT_NEAR(
                client->characters[c].natural_reference_position - client->characters[c - 1].natural_reference_position,
                (client->characters[c].natural_cell_width + client->characters[c - 1].natural_cell_width) / 2, 1e-9)
                << c;

    // An empty string draws no item: no characters, and no failure.
    ClientOwner empty{Outline("", Font("DejaVu Sans", 0, 10))};
    EXPECT_EQ(empty.client.num_characters, 0);
    EXPECT_EQ(empty.client.string_length, 0.0);
    EXPECT_EQ(empty.client.font_height, 10.0);

    TTG_client_data_t client{};
    const TTG_font_data_t font = Font("DejaVu Sans");
    const TEXT_s blanks{"   "};
    int check = -1;
    EXPECT_EQ(
        testsupport::RaisedText(TTG_ERR_DRAWING, [&] { TTG_create_segments(&blanks, &font, false, &client, &check); }),
        "Character drawing failed, no points rendered.");
    EXPECT_EQ(client.num_characters, 0);
    EXPECT_EQ(client.characters, nullptr);
    EXPECT_EQ(client.font_height, 0.0);
}

TEST_F(SystemFonts, CharactersAreCodePointsAndShapedScriptsTakeTheirGlyphs) {
    // U+1D400, outside the basic plane: one character, not two halves.
    ClientOwner wide{
        Outline("A\xF0\x9D\x90\x80"
                "B",
                Font("DejaVu Sans"))};
    EXPECT_EQ(wide.client.num_characters, 3);
    // Hebrew is shaped: four letters, laid right to left in their glyph order.
    ClientOwner hebrew{Outline("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", Font("DejaVu Sans"))};
    ASSERT_EQ(hebrew.client.num_characters, 4);
    for (int c = 1; c < 4; ++c)
        EXPECT_GT(hebrew.client.characters[c].natural_reference_position,
                  hebrew.client.characters[c - 1].natural_reference_position);
    // Arabic lam and alef are shaped into their one ligature glyph: one character.
    ClientOwner lamAlef{Outline("\xD9\x84\xD8\xA7", Font("DejaVu Sans"))};
    EXPECT_EQ(lamAlef.client.num_characters, 1);
    // A shaped glyph is as wide as its advance at the string's scale: a digit
    // shaped after a Hebrew letter is as wide as the digit laid on its own.
    ClientOwner digit{Outline("1", Font("DejaVu Sans"))};
    ClientOwner shapedDigit{
        Outline("\xD7\xA9"
                "1",
                Font("DejaVu Sans"))};
    ASSERT_EQ(shapedDigit.client.num_characters, 2);
    const double one = digit.client.characters[0].natural_cell_width;
    EXPECT_GT(one, 0.0);
    EXPECT_TRUE(std::fabs(shapedDigit.client.characters[0].natural_cell_width - one) < 1e-9 ||
                std::fabs(shapedDigit.client.characters[1].natural_cell_width - one) < 1e-9)
        << shapedDigit.client.characters[0].natural_cell_width << " "
        << shapedDigit.client.characters[1].natural_cell_width << " against " << one;
    // Final mem (the last letter) is drawn first, at the left.
    ClientOwner mem{Outline("\xD7\x9D", Font("DejaVu Sans"))};
    EXPECT_EQ(hebrew.client.characters[0].num_segments, mem.client.characters[0].num_segments);
}

TEST_F(SystemFonts, TheRealisedFaceIsCheckedAgainstTheRequest) {
    int check = -1;
    // No italic among the core faces: the regular one is drawn and reported.
    ClientOwner italic{Outline("Ab", Font("DejaVu Sans", 1), &check)};
    EXPECT_EQ(check, 101);
    EXPECT_EQ(italic.client.num_characters, 2);
    ClientOwner bold{Outline("Ab", Font("dejavu serif", 2), &check)};
    EXPECT_EQ(check, 0);

    TTG_client_data_t client{};
    const TEXT_s text{"Ab"};
    TTG_font_data_t strict = Font("Arial");
    const TTG_font_data_t italicRequest = Font("DejaVu Sans", 1);
    check = -1;
    EXPECT_EQ(testsupport::RaisedText(TTG_ERR_FONT_NOT_FOUND,
                                      [&] { TTG_create_segments(&text, &strict, false, &client, &check); }),
              "Unable to find specified font in the system.");
    EXPECT_EQ(check, 0);  // the check starts at 0 before the face is checked
    // A name of one letter is a name like any other.
    TTG_font_data_t letter = Font("Q");
    EXPECT_EQ(CodeOf([&] { TTG_create_segments(&text, &letter, false, &client, &check); }), TTG_ERR_FONT_NOT_FOUND);
    TTG_font_data_t nameFirst = strict;
    nameFirst.check_mode = 1;
    EXPECT_EQ(testsupport::RaisedText(TTG_ERR_FONT_NOT_FOUND,
                                      [&] { TTG_create_segments(&text, &nameFirst, false, &client, &check); }),
              "Unable to find font: Arial in the system.");
    // The name is checked whatever the script under the name-first check, and
    // under the strict check for "Other", which asks for no character set.
    nameFirst.script = 18;
    EXPECT_EQ(testsupport::RaisedText(TTG_ERR_FONT_NOT_FOUND,
                                      [&] { TTG_create_segments(&text, &nameFirst, false, &client, &check); }),
              "Unable to find font: Arial in the system.");
    TTG_font_data_t other = strict;
    other.script = 0;
    EXPECT_EQ(testsupport::RaisedText(TTG_ERR_FONT_NOT_FOUND,
                                      [&] { TTG_create_segments(&text, &other, false, &client, &check); }),
              "Unable to find specified font in the system.");
    // No name, or an empty one, asks for no face: whatever is found is drawn.
    for (char* name : {static_cast<char*>(nullptr), const_cast<char*>("")}) {
        TTG_font_data_t unnamed = strict;
        unnamed.font_name = name;
        check = -1;
        TTG_create_segments(&text, &unnamed, false, &client, &check);
        EXPECT_EQ(check, 0);
        EXPECT_EQ(client.num_characters, 2);
        TTG_free_segments(&client);
    }
    // The font check out may be left out.
    TTG_create_segments(&text, &italicRequest, false, &client, nullptr);
    EXPECT_EQ(client.num_characters, 2);
    TTG_free_segments(&client);
    // Strict, for a script the face found does not cover: a substitute passes
    // unreported.
    TTG_font_data_t thai = strict;
    thai.script = 18;
    TTG_create_segments(&text, &thai, false, &client, &check);
    EXPECT_EQ(check, 0);
    EXPECT_EQ(client.num_characters, 2);
    TTG_free_segments(&client);
}

TEST_F(SystemFonts, RequestsWithoutAUsableHeightOrStyleAreRefused) {
    const TEXT_s text{"Ab"};
    for (const auto& font :
         {Font("DejaVu Sans", 0, 0), Font("DejaVu Sans", 0, -2), Font("DejaVu Sans", 0, testsupport::kNaN),
          Font("DejaVu Sans", 0, HUGE_VAL), Font("DejaVu Sans", 4, 10), Font("DejaVu Sans", -1, 10)}) {
        TTG_client_data_t client{7, nullptr, 1, 1};
        int check = 0;
        EXPECT_EQ(CodeOf([&] { TTG_create_segments(&text, &font, true, &client, &check); }), TTG_ERR_INVALID_INPUT);
        EXPECT_EQ(client.num_characters, 0);
    }
    TTG_client_data_t client{};
    int check = 0;
    EXPECT_EQ(CodeOf([&] { TTG_create_segments(&text, nullptr, true, &client, &check); }), TTG_ERR_INVALID_INPUT);
}

TEST_F(SystemFonts, CurvesOfTheOutlineAreMadeWhenAsked) {
    Orvo::Show::ClearDisplayChanges();
    ClientOwner o{Outline("a", Font("DejaVu Sans Mono", 0, 5), nullptr, true)};
    tag_t* curves = nullptr;
    const std::vector<tag_t> masters = testsupport::TakeHostArray(curves, TTG_ask_master_curves(&o.client, &curves));
    const auto segments = Segments(o.client);
    ASSERT_EQ(masters.size(), segments.size());
    for (std::size_t i = 0; i < masters.size(); ++i) {
        const Orvo::Math::Point3 end = ttgtest::CurveEnd(masters[i], 1);
        EXPECT_LT(Orvo::Math::Distance(end.data(), segments[i].segment->data->end.data()), 1e-9);
    }
    // ... and their display is made again, all of them at once.
    std::size_t redrawn = 0;
    for (const Orvo::Show::DisplayChange& change : Orvo::Show::DisplayChanges())
        if (change.call == "DSS_REGEN_regen_objs_in_views") redrawn += change.tags.size();
    EXPECT_EQ(redrawn, masters.size());
}

}  // namespace
