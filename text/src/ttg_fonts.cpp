// System fonts and glyph outlines: fontconfig lists and matches the installed
// outline faces, FreeType reads their tables and unhinted outlines, HarfBuzz
// gives the advances, the pair kerning and the shaping of the scripts that need
// it. The drawn paths go on to the outline builder (ttg_outline.h).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "text/ttg.h"
#include "ttg_outline.h"

namespace {

using Orvo::Text::GlyphPath;
using Orvo::Text::GlyphRun;

// The font is realised at 4096 points on a 96 dpi device, whatever the height
// asked for; the outlines are scaled afterwards. N = 4096 * 96 / 72, rounded.
constexpr int kRealisedPoints = 4096;
constexpr int kDotsPerInch = 96;
constexpr int kPointsPerInch = 72;
constexpr double kNominalHeight = static_cast<double>((kRealisedPoints * kDotsPerInch + kPointsPerInch / 2) /
                                                      kPointsPerInch);

constexpr int kDefaultCharset = 1;
constexpr int kRegularWeight = 400;
constexpr int kBoldWeight = 700;
constexpr int kItalicDiffers = 101;
constexpr int kWeightDiffers = 102;

// Script index -> the character set a request asks for (0: the default).
constexpr int kCharsetOfScript[TTG_SCRIPT_COUNT] = {
    kDefaultCharset, 0, 186, 136, 238, 134, 161, 129, 77, 255, 204, 128, 2, 162, 163, 130, 178, 177, 222};

// Bits of the OS/2 code-page range 1 and the script index each stands for.
struct CodePageBit {
    int bit;
    int script;
};
constexpr CodePageBit kCodePageBits[] = {{0, 1},  {1, 4},  {2, 10},  {3, 6},   {4, 13},  {5, 17},
                                         {6, 16}, {7, 2},  {8, 14},  {16, 18}, {17, 11}, {18, 5},
                                         {19, 7}, {20, 3}, {21, 15}, {29, 8},  {30, 9},  {31, 12}};

int CharsetOfScript(int script) {
    return script >= 1 && script < TTG_SCRIPT_COUNT ? kCharsetOfScript[script] : kDefaultCharset;
}

[[noreturn]] void RaiseDrawing(const char* text) { ERROR_raise(__FILE__, __LINE__, TTG_ERR_DRAWING, "%s", text); }

FcConfig* Config() {
    // Loaded once: the font set of the session.
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

struct FtLibrary {
    FT_Library library = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&library) != 0) RaiseDrawing("Memory DC creation failed.");
    }
    ~FtLibrary() { FT_Done_FreeType(library); }
};

// What a face says of itself through its OS/2 table (or its style flags).
struct FaceMetrics {
    bool italic = false;
    int weight = kRegularWeight;
    unsigned long codePages = 0;
    int capHeight = 0;  // font units; 0: not known
};

FaceMetrics MetricsOf(FT_Face face) {
    FaceMetrics metrics;
    metrics.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    metrics.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? kBoldWeight : kRegularWeight;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF) {
        metrics.italic = (os2->fsSelection & 1) != 0;
        metrics.weight = os2->usWeightClass;
        if (os2->version >= 1) metrics.codePages = os2->ulCodePageRange1;
        if (os2->version >= 2) metrics.capHeight = os2->sCapHeight;
    }
    return metrics;
}

std::vector<int> ScriptsOf(unsigned long codePages) {
    std::vector<int> scripts;
    for (const CodePageBit& entry : kCodePageBits)
        if ((codePages >> entry.bit) & 1UL) scripts.push_back(entry.script);
    if (scripts.empty()) scripts.push_back(0);
    return scripts;
}

bool SupportsScript(unsigned long codePages, int script) {
    for (const CodePageBit& entry : kCodePageBits)
        if (entry.script == script) return ((codePages >> entry.bit) & 1UL) != 0;
    return false;
}

int StyleBit(const FaceMetrics& metrics) {
    const bool bold = metrics.weight == kBoldWeight;
    if (metrics.italic && bold) return 6;
    if (metrics.italic) return 2;
    if (bold) return 4;
    return 1;
}

std::string FirstString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
    return reinterpret_cast<const char*>(value);
}

// ---- The realised font ----

// An opened face with its HarfBuzz twin, both over the same file.
struct OpenFace {
    FtLibrary ft;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    std::string family;
    FaceMetrics metrics;
    double scale = 0.0;  // device units per font unit

    OpenFace(const std::string& file, int index) {
        if (FT_New_Face(ft.library, file.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face))
            RaiseDrawing("Logical font creation failed.");
        blob = hb_blob_create_from_file_or_fail(file.c_str());
        if (blob == nullptr) RaiseDrawing("Logical font creation failed.");
        hbFace = hb_face_create(blob, static_cast<unsigned>(index));
        hbFont = hb_font_create(hbFace);
        hb_ot_font_set_funcs(hbFont);
        hb_font_set_scale(hbFont, face->units_per_EM, face->units_per_EM);
        metrics = MetricsOf(face);
        scale = kNominalHeight / face->units_per_EM;
    }
    ~OpenFace() {
        hb_font_destroy(hbFont);
        hb_face_destroy(hbFace);
        hb_blob_destroy(blob);
        if (face != nullptr) FT_Done_Face(face);
    }
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;
};

// The face the session's fonts give for the request (fontconfig's best match).
OpenFace& Realise(const TTG_font_data_t& request) {
    const bool italic = request.style == 1 || request.style == 3;
    const bool bold = request.style == 2 || request.style == 3;
    FcPattern* pattern = FcPatternCreate();
    if (request.font_name != nullptr && request.font_name[0] != '\0')
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.font_name));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(Config(), pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) RaiseDrawing("Logical font creation failed.");
    const std::string file = FirstString(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    std::string family = FirstString(match, FC_FAMILY);
    FcPatternDestroy(match);
    if (file.empty()) RaiseDrawing("Font selection failed.");
    // Faces once opened stay open for the session: a text opens the same few
    // faces again and again.
    static std::map<std::pair<std::string, int>, std::unique_ptr<OpenFace>> opened;
    std::unique_ptr<OpenFace>& open = opened[{file, index}];
    if (!open) {
        auto made = std::make_unique<OpenFace>(file, index);
        open = std::move(made);
    }
    open->family = family;
    return *open;
}

// The realised face against the request. Answers the font check.
int CheckRealised(const TTG_font_data_t& request, const OpenFace& realised) {
    const int asked = CharsetOfScript(request.script);
    // A face realises a specific character set only where it covers it; one
    // realised under another set is not checked any further.
    if (request.check_mode <= 0 && asked != kDefaultCharset &&
        !SupportsScript(realised.metrics.codePages, request.script))
        return 0;
    const bool named = request.font_name != nullptr && request.font_name[0] != '\0';
    if (named && strcasecmp(request.font_name, realised.family.c_str()) != 0) {
        if (request.check_mode <= 0)
            ERROR_raise(__FILE__, __LINE__, TTG_ERR_FONT_NOT_FOUND, "Unable to find specified font in the system.");
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_FONT_NOT_FOUND, "Unable to find font: %s in the system.",
                    request.font_name);
    }
    const bool italic = request.style == 1 || request.style == 3;
    const int weight = (request.style == 2 || request.style == 3) ? kBoldWeight : kRegularWeight;
    if (italic != realised.metrics.italic) return kItalicDiffers;
    if (weight != realised.metrics.weight) return kWeightDiffers;
    return 0;
}

// ---- Drawing ----

struct PathSink {
    GlyphPath* path;
    double x0, y0, scale;
    FT_Vector current{};
    void Add(const FT_Vector& v, std::uint8_t type) {
        path->points.push_back({x0 + v.x * scale, kNominalHeight - (y0 + v.y * scale)});
        path->types.push_back(type);
        current = v;
    }
    void CloseContour() {
        if (!path->types.empty() && (path->types.back() & Orvo::Text::kPathMoveTo) != Orvo::Text::kPathMoveTo)
            path->types.back() |= Orvo::Text::kPathCloseFigure;
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<PathSink*>(user);
    sink->CloseContour();
    sink->Add(*to, Orvo::Text::kPathMoveTo);
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    static_cast<PathSink*>(user)->Add(*to, Orvo::Text::kPathLineTo);
    return 0;
}
// A quadratic piece raised exactly to a cubic: its controls lie two thirds of
// the way from each end to the quadratic's control.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<PathSink*>(user);
    const FT_Vector from = sink->current;
    const double s = sink->scale;
    GlyphPath& path = *sink->path;
    auto device = [&](double x, double y) {
        return Orvo::Math::Point2{sink->x0 + x * s, kNominalHeight - (sink->y0 + y * s)};
    };
    path.points.push_back(
        device(from.x + 2.0 / 3.0 * (control->x - from.x), from.y + 2.0 / 3.0 * (control->y - from.y)));
    path.points.push_back(device(to->x + 2.0 / 3.0 * (control->x - to->x), to->y + 2.0 / 3.0 * (control->y - to->y)));
    path.types.insert(path.types.end(), 2, Orvo::Text::kPathBezierTo);
    sink->Add(*to, Orvo::Text::kPathBezierTo);
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* sink = static_cast<PathSink*>(user);
    sink->Add(*c1, Orvo::Text::kPathBezierTo);
    sink->Add(*c2, Orvo::Text::kPathBezierTo);
    sink->Add(*to, Orvo::Text::kPathBezierTo);
    return 0;
}

// The unhinted outline of a glyph drawn with its origin at (x, y) (device
// units, y up from the baseline), in font units scaled exactly.
void DrawGlyph(const OpenFace& font, unsigned glyph, double x, double y, GlyphPath* path) {
    if (FT_Load_Glyph(font.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        RaiseDrawing("Character drawing failed.");
    if (font.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
    static const FT_Outline_Funcs kFuncs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    PathSink sink{path, x, y, font.scale};
    if (FT_Outline_Decompose(&font.face->glyph->outline, &kFuncs, &sink) != 0)
        RaiseDrawing("Character drawing failed.");
    sink.CloseContour();
}

// Scripts whose text is shaped: their glyphs are not one per code point.
bool NeedsShaping(hb_script_t script) {
    switch (script) {
    case HB_SCRIPT_ARABIC:
    case HB_SCRIPT_HEBREW:
    case HB_SCRIPT_SYRIAC:
    case HB_SCRIPT_THAANA:
    case HB_SCRIPT_NKO:
    case HB_SCRIPT_DEVANAGARI:
    case HB_SCRIPT_BENGALI:
    case HB_SCRIPT_GURMUKHI:
    case HB_SCRIPT_GUJARATI:
    case HB_SCRIPT_ORIYA:
    case HB_SCRIPT_TAMIL:
    case HB_SCRIPT_TELUGU:
    case HB_SCRIPT_KANNADA:
    case HB_SCRIPT_MALAYALAM:
    case HB_SCRIPT_SINHALA:
    case HB_SCRIPT_THAI:
    case HB_SCRIPT_LAO:
    case HB_SCRIPT_TIBETAN:
    case HB_SCRIPT_MYANMAR:
    case HB_SCRIPT_KHMER: return true;
    default: return false;
    }
}

struct HbBuffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~HbBuffer() { hb_buffer_destroy(buffer); }
};

// The string's code points (ill-formed UTF-8 becomes U+FFFD) and its script.
std::vector<hb_codepoint_t> CodePoints(const char* utf8, hb_script_t* script) {
    HbBuffer b;
    hb_buffer_add_utf8(b.buffer, utf8, -1, 0, -1);
    hb_buffer_guess_segment_properties(b.buffer);
    *script = hb_buffer_get_script(b.buffer);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b.buffer, &count);
    std::vector<hb_codepoint_t> points;
    for (unsigned i = 0; i < count; ++i) points.push_back(info[i].codepoint);
    return points;
}

// The sum of the shaped advances of the code points, with kerning on or off
// (font units). Ligatures are off, so that both shapings have the same glyphs.
double ShapedAdvance(const OpenFace& font, const hb_codepoint_t* points, unsigned count, bool kern) {
    HbBuffer b;
    hb_buffer_add_codepoints(b.buffer, points, static_cast<int>(count), 0, static_cast<int>(count));
    hb_buffer_guess_segment_properties(b.buffer);
    const hb_feature_t features[] = {{HB_TAG('k', 'e', 'r', 'n'), kern ? 1u : 0u, 0, ~0u},
                                     {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                     {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
    hb_shape(font.hbFont, b.buffer, features, 3);
    unsigned n = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(b.buffer, &n);
    double sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += positions[i].x_advance;
    return sum;
}

// The items of the string drawn one after the other, each at the pen.
GlyphRun DrawString(const OpenFace& font, const char* utf8, bool kerning) {
    hb_script_t script = HB_SCRIPT_UNKNOWN;
    const std::vector<hb_codepoint_t> points = CodePoints(utf8, &script);
    GlyphRun run;
    run.nominal = kNominalHeight;
    double x = 0.0;
    if (!NeedsShaping(script)) {
        // One cmap glyph per code point, its unkerned advance; the pair kerning
        // moves the pen before a character when asked for.
        std::map<std::pair<hb_codepoint_t, hb_codepoint_t>, double> pairs;
        // Each glyph is drawn once per string, at 0.
        std::map<unsigned, GlyphPath> glyphs;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (kerning && i > 0) {
                const auto key = std::make_pair(points[i - 1], points[i]);
                auto found = pairs.find(key);
                if (found == pairs.end()) {
                    const hb_codepoint_t pair[2] = {points[i - 1], points[i]};
                    found = pairs.emplace(key, ShapedAdvance(font, pair, 2, true) - ShapedAdvance(font, pair, 2, false))
                                .first;
                }
                x += found->second * font.scale;
            }
            const unsigned glyph = FT_Get_Char_Index(font.face, points[i]);
            auto drawn = glyphs.find(glyph);
            if (drawn == glyphs.end()) {
                FT_Fixed advance = 0;
                if (FT_Get_Advance(font.face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
                    RaiseDrawing("Character drawing failed.");
                GlyphPath at0;
                DrawGlyph(font, glyph, 0.0, 0.0, &at0);
                at0.width = advance * font.scale;
                drawn = glyphs.emplace(glyph, std::move(at0)).first;
            }
            // The glyph as drawn at the pen: its path at 0 moved by x.
            GlyphPath item = drawn->second;
            for (Orvo::Math::Point2& p : item.points) p.x += x;
            item.cell_centre = x + item.width / 2;
            x += item.width;
            run.items.push_back(std::move(item));
        }
    } else {
        // Shaped: the glyphs as the shaping gives them, as many as it gives, with
        // their advances (kerned only when kerning is asked for).
        HbBuffer b;
        hb_buffer_add_codepoints(b.buffer, points.data(), static_cast<int>(points.size()), 0,
                                 static_cast<int>(points.size()));
        hb_buffer_guess_segment_properties(b.buffer);
        const hb_feature_t kern = {HB_TAG('k', 'e', 'r', 'n'), kerning ? 1u : 0u, 0, ~0u};
        hb_shape(font.hbFont, b.buffer, &kern, 1);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b.buffer, &n);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(b.buffer, &n);
        for (unsigned i = 0; i < n; ++i) {
            GlyphPath item;
            DrawGlyph(font, info[i].codepoint, x + positions[i].x_offset * font.scale,
                      positions[i].y_offset * font.scale, &item);
            item.width = positions[i].x_advance * font.scale;
            item.cell_centre = x + item.width / 2;
            x += item.width;
            run.items.push_back(std::move(item));
        }
    }
    return run;
}

bool AnyPoint(const GlyphRun& run) {
    return std::any_of(run.items.begin(), run.items.end(), [](const GlyphPath& p) { return !p.points.empty(); });
}

}  // namespace

void TTG__read_system_fonts(int* count, TTG_choose_font_t*** fonts) {
    *count = 0;
    *fonts = nullptr;
    FcPattern* pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, static_cast<char*>(nullptr));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    struct Family {
        unsigned long codePages = 0;
        bool anyWithoutTable = false;
        int styles = 0;
    };
    std::map<std::string, Family> families;  // by name, so the list is ordered
    FtLibrary ft;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        const std::string name = FirstString(set->fonts[i], FC_FAMILY);
        const std::string file = FirstString(set->fonts[i], FC_FILE);
        int index = 0;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        if (name.empty() || FT_New_Face(ft.library, file.c_str(), index, &face) != 0) continue;
        if (FT_IS_SCALABLE(face)) {
            const FaceMetrics metrics = MetricsOf(face);
            Family& family = families[name];
            family.codePages |= metrics.codePages;
            family.anyWithoutTable = family.anyWithoutTable || metrics.codePages == 0;
            family.styles |= StyleBit(metrics);
        }
        FT_Done_Face(face);
    }
    if (set != nullptr) FcFontSetDestroy(set);
    if (families.empty()) return;
    *fonts = static_cast<TTG_choose_font_t**>(SM_alloc(families.size() * sizeof(TTG_choose_font_t*)));
    int n = 0;
    for (const auto& [name, family] : families) {
        std::vector<int> scripts = family.codePages != 0 ? ScriptsOf(family.codePages) : std::vector<int>{};
        if (family.anyWithoutTable && std::find(scripts.begin(), scripts.end(), 0) == scripts.end())
            scripts.push_back(0);
        auto* entry = static_cast<TTG_choose_font_t*>(SM_alloc(sizeof(TTG_choose_font_t)));
        entry->font_name = SM_string_copy(name.c_str());
        entry->num_scripts = static_cast<int>(scripts.size());
        entry->scripts = static_cast<TTG_font_script_t*>(SM_alloc(scripts.size() * sizeof(TTG_font_script_t)));
        for (std::size_t s = 0; s < scripts.size(); ++s) entry->scripts[s] = {scripts[s], family.styles};
        (*fonts)[n++] = entry;
    }
    *count = n;
}

void TTG_read_system_fonts(int* count, TTG_choose_font_t*** fonts) { TTG__read_system_fonts(count, fonts); }

int TTG__get_MS_char_set(int script) { return CharsetOfScript(script); }

void TTG__create_segments(const char* utf8, const TTG_font_data_t* font, bool create_curves, TTG_client_data_t* client,
                          int* font_check) {
    TTG_reset_client(client);
    if (font_check != nullptr) *font_check = 0;
    if (font == nullptr || !std::isfinite(font->height) || !(font->height > 0.0) || font->style < 0 || font->style > 3)
        ERROR_raise(__FILE__, __LINE__, TTG_ERR_INVALID_INPUT, "The font request has no usable height or style.");
    OpenFace& face = Realise(*font);
    const OpenFace* realised = &face;
    const int check = CheckRealised(*font, *realised);
    const GlyphRun run = DrawString(*realised, utf8 != nullptr ? utf8 : "", font->kerning != 0);
    if (!run.items.empty() && !AnyPoint(run)) RaiseDrawing("Character drawing failed, no points rendered.");

    // The reference height: a capital "M" of the same font; a face without
    // one (or a blank one) falls back on its cap height.
    double bottom = 0.0, top = 0.0;
    GlyphRun reference = DrawString(*realised, "M", false);
    if (FT_Get_Char_Index(realised->face, 'M') == 0 || !Orvo::Text::ReferenceHeight(reference, &bottom, &top)) {
        if (realised->metrics.capHeight <= 0) RaiseDrawing("Character drawing failed, no points rendered.");
        bottom = 0.0;
        top = realised->metrics.capHeight * realised->scale;
    }

    TTG_client_data_t built{};
    try {
        Orvo::Text::BuildClient(run, bottom, top, font->height, &built);
        if (create_curves) TTG__create_or_update_curves(&built, true);
    } catch (...) {
        // Nothing of a failed text stays: neither its curves nor its records.
        TTG_delete_master_curves(&built);
        TTG_free_segments(&built);
        throw;
    }
    *client = built;
    if (font_check != nullptr) *font_check = check;
}

void TTG_create_segments(const TEXT_s* text, const TTG_font_data_t* font, bool create_curves, TTG_client_data_t* client,
                         int* font_check) {
    TTG__create_segments(text != nullptr ? text->utf8 : nullptr, font, create_curves, client, font_check);
}
