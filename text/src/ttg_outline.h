// From drawn glyph paths to outline records: the reference height, the
// normalisation of the string's points and the cutting of the paths into line
// and cubic Bezier segments. The font engine (ttg_fonts.cpp) draws the paths;
// this part sees only the paths, so that it is the same whatever draws them.
#pragma once

#include <cstdint>
#include <vector>

#include "numera/types.h"
#include "text/ttg.h"

namespace Orvo::Text {

// Point types of a drawn path, as device paths carry them: a contour starts
// with a move, goes on with lines and cubic Bezier points (three per piece:
// two controls and the end), and its last point carries the close flag.
inline constexpr std::uint8_t kPathMoveTo = 6;
inline constexpr std::uint8_t kPathLineTo = 2;
inline constexpr std::uint8_t kPathBezierTo = 4;
inline constexpr std::uint8_t kPathCloseFigure = 1;

// One drawn item: its path in device units (x to the right, y downwards, the
// cell's top at y = 0 and the nominal height N at the baseline's depth), the
// x of its cell centre and its advance.
struct GlyphPath {
    std::vector<Orvo::Math::Point2> points;
    std::vector<std::uint8_t> types;
    double cell_centre = 0.0;
    double width = 0.0;
};

// The drawn items of a string and the nominal cell height N they were drawn at.
struct GlyphRun {
    std::vector<GlyphPath> items;
    double nominal = 0.0;
};

// The smallest and largest N - y over the points of the reference "M"; false
// when it has no points or no height.
bool ReferenceHeight(const GlyphRun& reference, double* bottom, double* top);

// Fills the client from the drawn string:
// characters without points are dropped, the points are scaled by
// height / (top - bottom) and normalised, and each path is cut into segments.
// The client must be empty; on return it holds the kept characters, the font
// height `height` and the string length.
void BuildClient(const GlyphRun& run, double bottom, double top, double height, TTG_client_data_t* client);

}  // namespace Orvo::Text
