// Synthetic text outlines for the text tests (uses GoogleTest): characters built
// from contours of lines and cubic Beziers in the string's natural plane, in the
// same host memory the text code allocates, so that TTG_free_segments frees them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "text/ttg.h"

namespace ttgtest {

using Orvo::Math::Point3;

// One segment: a line (two points) or a Bezier (four), and whether it opens a contour.
struct SegmentShape {
    std::vector<Point3> points;
    bool opens;
};

struct CharacterShape {
    std::vector<SegmentShape> segments;
    double reference_position;
    double cell_width;
};

inline TTG_segment_t* NewSegment(const SegmentShape& shape) {
    auto* segment = static_cast<TTG_segment_t*>(SM_alloc_persistent(sizeof(TTG_segment_t)));
    *segment = TTG_segment_t{};
    auto* data = static_cast<TTG_segment_data_t*>(SM_alloc_persistent(sizeof(TTG_segment_data_t)));
    *data = TTG_segment_data_t{};
    const int first = shape.opens ? TTG_POINT_CONTOUR_START : TTG_POINT_CONTOUR_NEXT;
    if (shape.points.size() == 2) {
        segment->type = TTG_SEGMENT_LINE;
        data->start = shape.points[0];
        data->end = shape.points[1];
        const int types[4] = {first, 0, 0, TTG_POINT_LINE_END};
        std::copy(types, types + 4, data->point_types);
    } else {
        segment->type = TTG_SEGMENT_BEZIER;
        data->start = shape.points[0];
        data->mid1 = shape.points[1];
        data->mid2 = shape.points[2];
        data->end = shape.points[3];
        const int types[4] = {first, TTG_POINT_BEZIER, TTG_POINT_BEZIER, TTG_POINT_BEZIER};
        std::copy(types, types + 4, data->point_types);
    }
    data->curve_start = data->start;
    data->curve_mid1 = data->mid1;
    data->curve_mid2 = data->mid2;
    data->curve_end = data->end;
    segment->data = data;
    return segment;
}

// A client of the characters, with the font height and the string length given.
inline TTG_client_data_t MakeClient(const std::vector<CharacterShape>& shapes, double font_height,
                                    double string_length) {
    TTG_client_data_t client{};
    client.num_characters = static_cast<int>(shapes.size());
    client.characters = static_cast<TTG_character_t*>(SM_alloc_persistent(shapes.size() * sizeof(TTG_character_t)));
    for (std::size_t c = 0; c < shapes.size(); ++c) {
        TTG_character_t& character = client.characters[c];
        character = TTG_character_t{};
        character.num_segments = static_cast<int>(shapes[c].segments.size());
        character.segments = static_cast<TTG_segment_t**>(
            SM_alloc_persistent(shapes[c].segments.size() * sizeof(TTG_segment_t*)));
        for (std::size_t s = 0; s < shapes[c].segments.size(); ++s)
            character.segments[s] = NewSegment(shapes[c].segments[s]);
        character.natural_reference_position = shapes[c].reference_position;
        character.natural_cell_width = shapes[c].cell_width;
    }
    client.font_height = font_height;
    client.string_length = string_length;
    return client;
}

// Two characters, each one closed contour: a unit square of four lines at x 0..1,
// and at x 2..3 a line along the bottom closed by a Bezier over the top.
inline TTG_client_data_t TwoCharacters() {
    const CharacterShape square{{{{{0, 0, 0}, {1, 0, 0}}, true},
                                 {{{1, 0, 0}, {1, 1, 0}}, false},
                                 {{{1, 1, 0}, {0, 1, 0}}, false},
                                 {{{0, 1, 0}, {0, 0, 0}}, false}},
                                0.5,
                                1.2};
    const CharacterShape arch{
        {{{{2, 0, 0}, {3, 0, 0}}, true}, {{{3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {2, 0, 0}}, false}}, 2.5, 1.2};
    return MakeClient({square, arch}, 1.0, 3.0);
}

// Every master curve's segment, in order, with its character.
struct SegmentRef {
    int character;
    TTG_segment_t* segment;
};
inline std::vector<SegmentRef> Segments(const TTG_client_data_t& client) {
    std::vector<SegmentRef> all;
    for (int c = 0; c < client.num_characters; ++c)
        for (int s = 0; s < client.characters[c].num_segments; ++s)
            all.push_back({c, client.characters[c].segments[s]});
    return all;
}

// Position of a curve entity at the start (0) or end (1) of its range.
inline Point3 CurveEnd(tag_t curve, int end) {
    CALC_CURVE_struct_s* evaluator = evcrvu(curve);
    EXPECT_NE(evaluator, nullptr);
    if (evaluator == nullptr) return {};
    EVC_scoped_curve owned(evaluator);
    double range[2], at[3];
    evcrvp(evaluator, range);
    evcrve(evaluator, 0, range[end], at);
    return {at[0], at[1], at[2]};
}

// Frees the records (the curves stay).
struct ClientOwner {
    TTG_client_data_t client;
    ~ClientOwner() { TTG_free_segments(&client); }
};

}  // namespace ttgtest
