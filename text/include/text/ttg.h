// Text to geometry: the outline records of a text set in a system font, the
// queries and deletions of their curves, and the layout of the outlines in a
// frame or on placements along a curve, with one curve entity per segment.
//
// Every record is the caller's; arrays inside records come from the host's
// memory manager (SM_alloc_persistent for characters, segments and segment data,
// SM_alloc for tag arrays handed back by queries) and are freed with SM_free.
// Functions raise their errors (ERROR_raise); none returns a status.
#pragma once

#include <cstdint>

#include "bedrock/om_class.h"
#include "numera/types.h"

struct CALC_CURVE_struct_s;

// ---- Errors -----------------------------------------------------------------

inline constexpr int TTG_ERR_FONT_NOT_FOUND = 672061;     // the realised face is not the one asked for
inline constexpr int TTG_ERR_DRAWING = 672062;            // a font or glyph could not be drawn
inline constexpr int TTG_ERR_SEGMENT_CREATION = 672063;   // a segment's curve could not be made
inline constexpr int TTG_ERR_ANCHOR_OUTSIDE = 672064;     // anchor parameter outside the base curve
inline constexpr int TTG_ERR_HANDLE_OUTSIDE = 672065;     // a handle moved off the curve or past the fixed one
inline constexpr int TTG_ERR_TEXT_TOO_LONG = 672066;      // the text does not fit the base curve
inline constexpr int TTG_ERR_CURVATURE_SAMPLES = 672067;  // the curvature samples could not be made
inline constexpr int TTG_ERR_UP_DIRECTION = 672068;       // a reparametrisation or up direction failed
inline constexpr int TTG_ERR_NO_FACE = 672069;            // no face near a placement
inline constexpr int TTG_ERR_SEW_FACES = 672071;          // the faces cannot be sewn into one sheet
inline constexpr int TTG_ERR_NO_SECTION_CURVE = 672072;   // the plane cuts no curve from the faces
inline constexpr int TTG_ERR_REVERSE = 672073;            // the base curve cannot be reversed
inline constexpr int TTG_ERR_ZERO_FONT_HEIGHT = 672075;   // "Zero font height is not allowed."
inline constexpr int TTG_ERR_SHEAR_ANGLE = 672076;        // "Shear angle is exact multiple of 90 deg."
inline constexpr int TTG_ERR_JOIN_FAILED = 672079;        // the curves of a character could not be joined
inline constexpr int TTG_ERR_NOTHING_PROJECTED = 672080;  // no curve of the text projects onto the faces
inline constexpr int TTG_ERR_SECTION_CURVES = 672082;     // the section has more than one curve
inline constexpr int TTG_ERR_SECTION_NO_CURVE = 672083;   // the section has no curve
// A layout value that is not finite or an anchor type outside -1 to 8; nothing
// is written.
inline constexpr int TTG_ERR_INVALID_INPUT = 1520038;

// Registers the texts of the codes above (a start-up step).
void TTG_init_module();

// ---- Records ----------------------------------------------------------------

using TTG_segment_type_t = int;
inline constexpr TTG_segment_type_t TTG_SEGMENT_LINE = 0;
inline constexpr TTG_segment_type_t TTG_SEGMENT_BEZIER = 1;

// Point types of a segment's first point: 1 opens a contour, 8 continues one.
inline constexpr int TTG_POINT_CONTOUR_START = 1;
inline constexpr int TTG_POINT_CONTOUR_NEXT = 8;
// Point types of the other points: a line's end, a Bezier's controls and end.
inline constexpr int TTG_POINT_LINE_END = 2;
inline constexpr int TTG_POINT_BEZIER = 4;

// The points of a segment: untransformed outline points (the string's natural
// plane, z = 0), their types, and the same points after layout.
struct TTG_segment_data_t {
    Orvo::Math::Point3 start, mid1, mid2, end;
    int point_types[4];
    Orvo::Math::Point3 curve_start, curve_mid1, curve_mid2, curve_end;
};

struct TTG_segment_t {
    TTG_segment_type_t type;
    tag_t master_curve;
    int num_output_curves;
    // Points at master_curve itself (count 1) until a projection replaces it;
    // such a list is never freed separately.
    tag_t* output_curves;
    TTG_segment_data_t* data;
};

struct TTG_character_t {
    int num_segments;
    TTG_segment_t** segments;
    double natural_reference_position;  // x of the cell centre, natural coordinates
    double natural_cell_width;          // the advance
    int num_joined_curves;
    tag_t* joined_curves;
};

struct TTG_client_data_t {
    int num_characters;
    TTG_character_t* characters;
    double font_height;
    double string_length;  // largest minus smallest x of all outline points
};

// Script indices (names from TTG_get_MS_script_names).
using TTG_char_set_t = int;
inline constexpr int TTG_SCRIPT_COUNT = 19;

struct TTG_font_data_t {
    int style;  // 0 regular, 1 italic, 2 bold, 3 bold italic
    double height;
    char* font_name;  // UTF-8
    TTG_char_set_t script;
    std::uint8_t kerning;
    int check_mode;  // <= 0 strict, > 0 name first
};

struct TTG_font_script_t {
    int script;
    int styles;  // 1 regular, 2 italic, 4 bold, 6 bold italic, or-ed
};

struct TTG_choose_font_t {
    char* font_name;
    int num_scripts;
    TTG_font_script_t* scripts;
};

struct TTG_update_data_t {
    int num_faces;
    tag_t* faces;
    CALC_CURVE_struct_s* base_curve;
    double curve_plane_normal[3];
    int anchor_type;
    double anchor_parameter;
    Orvo::Math::Point3 origin;
    MTX3_s orientation;  // rows X, Y, Z
    double length;
    double height;
    double shear_angle;  // degrees
    double offset;
    double up_direction[3];
    std::uint8_t allow_length_change;
    double distance_tolerance;
    double angle_tolerance;
    int algorithm_version;
};

struct TTG_PL_placement_t {
    double parameter;
    double point[3];
    double tangent[3];
    double up[3];
};

struct TTG_PL_char_placement_t {
    TTG_PL_placement_t start, middle, end;
    double start_arc_length;
    double end_arc_length;
    int num_placements;
    TTG_PL_placement_t* placements;
    std::uint8_t reversed_char_direction;
    std::uint8_t reversed_base_profile;
};

using TTG_object_type_t = int;  // 0 start, 1 end, 4 middle

// ---- Records and their curves ---------------------------------------------------

// Segments with a master curve: their count and, with `curves`, an array of them
// in character and segment order (null when the count is 0).
int TTG_ask_master_curves(const TTG_client_data_t* client, tag_t** curves);
// All output curves in order; with none, what TTG_ask_master_curves answers.
int TTG_ask_output_curves(const TTG_client_data_t* client, tag_t** curves);
// All joined curves in character order.
int TTG_ask_joined_curves(const TTG_client_data_t* client, tag_t** curves);

// Deletes every master curve and sets it to 0; an output list that held only the
// master becomes empty.
void TTG_delete_master_curves(TTG_client_data_t* client);
// Deletes the output curves of every segment: a single output that is the
// master is deleted once and clears both; otherwise every output goes and the
// list is freed.
void TTG_delete_output_curves(TTG_client_data_t* client);
// Deletes a character's joined curves and frees their array.
void TTG_delete_character_joined_curves(TTG_character_t* character);
// Blanks (or unblanks) every master curve and redraws them; in the context of an
// assembly a curve seen through the work occurrence is blanked as that occurrence.
// Output and joined curves keep their status. A curve whose status cannot be
// written (a master that is no longer an entity) is reported with the refusal's
// code once the others are written and redrawn.
void TTG_blank_curves(const TTG_client_data_t* client, bool blank);
// Zeroes count, array and heights; frees nothing (free or take over the
// characters first).
void TTG_reset_client(TTG_client_data_t* client);
// Frees every character with its segments and arrays; deletes no curve.
void TTG_free_segments(TTG_client_data_t* client);
void TTG_free_system_fonts(int count, TTG_choose_font_t** fonts);
void TTG_get_MS_script_names(char* names[TTG_SCRIPT_COUNT]);
void TTG_free_MS_script_names(char* names[TTG_SCRIPT_COUNT]);

// Joins each character's output curves into its joined curves (those of an
// earlier join are deleted first). tolerances: distance, angle (degrees).
void TTG_join_curves(TTG_client_data_t* client, const double tolerances[2]);
// The loops of a character: its joined curves one per loop, or else its
// segments' output curves grouped by contour. Both arrays are the caller's (SM_free).
int TTG_find_loops(const TTG_character_t* character, int** loop_sizes, tag_t** curves);

// The single curve of a section as an evaluator (the caller's, evcrvf).
void TTG_create_curve_from_section(tag_t section, CALC_CURVE_struct_s** curve);
// normalise: (value - t0) / (t1 - t0), else t0 + value (t1 - t0), over the
// evaluator's range [t0, t1]. A range without length maps every value to 0.
double TTG_get_adjusted_parameter(const CALC_CURVE_struct_s* curve, double value, bool normalise);

void TTG_init_update_data(TTG_update_data_t* data);
int TTG_get_latest_algorithm_version();

void TTG_ask_untransformed_points(const TTG_segment_t* segment, Orvo::Math::Point3* start, Orvo::Math::Point3* mid1,
                                  Orvo::Math::Point3* mid2, Orvo::Math::Point3* end);
void TTG_set_untransformed_points(TTG_segment_t* segment, const Orvo::Math::Point3* start,
                                  const Orvo::Math::Point3* mid1, const Orvo::Math::Point3* mid2,
                                  const Orvo::Math::Point3* end);
void TTG_ask_untransformed_point_types(const TTG_segment_t* segment, int types[4]);
void TTG_set_untransformed_point_types(TTG_segment_t* segment, const int types[4]);

// ---- Fonts and outlines ---------------------------------------------------------

struct TEXT_s;

// The installed outline fonts: one entry per face name (UTF-8), with one
// script entry per script its faces cover, each with the styles of all its
// faces. Freed with TTG_free_system_fonts.
void TTG_read_system_fonts(int* count, TTG_choose_font_t*** fonts);
void TTG__read_system_fonts(int* count, TTG_choose_font_t*** fonts);
// The character set a script index asks for (1, the default, outside 1 to 18).
int TTG__get_MS_char_set(int script);
// The outline records of a string in the font asked for, scaled so that a
// capital "M" is `height` high; with `create_curves` also the master curves.
// *font_check receives 0, 101 (the face found differs in italic) or 102 (in
// weight). The height must be finite and above 0; heights not far above the
// length tolerance lose their detail, since points that close are one point.
// A failure leaves the client reset and no curve behind.
void TTG_create_segments(const TEXT_s* text, const TTG_font_data_t* font, bool create_curves, TTG_client_data_t* client,
                         int* font_check);
void TTG__create_segments(const char* utf8, const TTG_font_data_t* font, bool create_curves, TTG_client_data_t* client,
                          int* font_check);

// ---- Placements along a base curve ------------------------------------------------

void TTG_PL_init_placements(TTG_PL_char_placement_t* placements);
void TTG_PL_free_placements(TTG_PL_char_placement_t* placements);
// One placement per character, computed; on an error the array is freed.
void TTG_PL_create_placements(const TTG_client_data_t* client, TTG_update_data_t* update,
                              TTG_PL_char_placement_t* placements);
// Computes the placements again: the fit of the text (which may shorten the
// update's length), its start, middle and end, each character's parameter and
// the point, unit tangent and unit up direction of each.
void TTG_PL_update(const TTG_client_data_t* client, TTG_update_data_t* update, TTG_PL_char_placement_t* placements);
// Moves the start (0), end (1) or middle (4) of the text to the closest point of
// the base curve to `point`, or to `parameter` when no point is given; writes
// the new anchor and length into the update before computing again (a failing
// computation leaves them written).
void TTG_PL_move_placements(TTG_object_type_t handle, const double* point, double parameter,
                            const TTG_client_data_t* client, TTG_update_data_t* update,
                            TTG_PL_char_placement_t* placements);
// Turns the characters to the other side of the curve.
void TTG_PL_reverse_char_direction(TTG_PL_char_placement_t* placements);
// Reverses the base curve: the update's evaluator is freed and replaced by the
// reversed one (a caller's copy of the old pointer no longer holds).
void TTG_PL_reverse_base_profile(const TTG_client_data_t* client, TTG_update_data_t* update,
                                 TTG_PL_char_placement_t* placements);
// Number of dimensions of the base curve's box (2 for a planar curve).
int TTG_PL_get_curve_dimension(const TTG_update_data_t* update);
// Sets the update's curve plane normal (zero unless the curve is planar).
void TTG_PL_find_curve_plane_normal(TTG_update_data_t* update);
// The anchor parameter an anchor type starts with: type 0 the curve's start,
// 1 its end, 4 its middle by arc length; other types the update's own.
double TTG_PL_get_default_anchor_parameter(const TTG_update_data_t* update);
// The base curve of a text on faces: the section of the face collector's faces
// by a plane (the plane entity's origin and normal when `plane` is given, else
// `point` and `normal`), as one evaluator curve (*curve, the caller's, evcrvf).
// The faces are sewn with `tolerance` (672071 when they cannot be), the plane
// cuts curves from the sheet (672072 when it cuts none, or when an edge of the
// cut cannot be made a curve), and they are chained into one curve from the
// curve nearest the plane's point, along its tangent there, turned to
// `reference_direction` when one is given; `second_tolerance` is the angle
// (degrees) within which joints are made smooth. Every kernel entity and curve
// made on the way is deleted, also on error.
void TTG_PL_create_intersection_curve(tag_t collector, tag_t plane, const double point[3],
                                      const double* reference_direction, const double normal[3], double tolerance,
                                      double second_tolerance, CALC_CURVE_struct_s** curve);
// Projects each character's master curves along the normals of the faces (face
// references) onto them; the projections become the segments' output curves,
// replacing (and deleting) earlier projections. With `join` each character's
// masters are joined first, one curve per contour, and the projection of a
// contour becomes the output of the contour's first segment, the contour's
// other segments giving none. tolerances: distance, angle (degrees). 672071
// when the faces cannot be sewn, 672080 when no curve projects at all. The
// placements are not read.
void TTG_PL_project_characters(int num_faces, const tag_t* faces, const double tolerances[2],
                               const TTG_PL_char_placement_t* placements, TTG_client_data_t* client, bool join);
// A matrix entity of the work part for the orientation (an existing one with
// the same or the opposite Z row is reused, and its elements replace the nine
// values given).
void v1099(double matrix[9], tag_t* tag);

// ---- Layout -------------------------------------------------------------------

// The lower left corner R of the text box from the origin and the anchor type.
void TTG__get_reference_origin(const TTG_update_data_t* data, Orvo::Math::Point3* reference);
// Lays the text in the frame and makes or updates its master curves.
void TTG_update_the_text_in_frame(const TTG_update_data_t* data, TTG_client_data_t* client);
void TTG__update_the_text_in_frame(const TTG_update_data_t* data, TTG_client_data_t* client);
// Lays each character at its placement and makes or updates its master curves.
void TTG_update_the_text_on_placements(const TTG_update_data_t* data, const TTG_PL_char_placement_t* placements,
                                       TTG_client_data_t* client);
void TTG__update_the_text_on_placements(const TTG_update_data_t* data, const TTG_PL_char_placement_t* placements,
                                        TTG_client_data_t* client);
// The four lines of the frame, counter-clockwise from R, in the current part.
void TTG_create_bounding_box(const TTG_update_data_t* data, tag_t lines[4]);
// Makes or updates the master curve of every segment from its curve points;
// with `regenerate` the curves are redrawn under deferred display updates.
void TTG__create_or_update_curves(TTG_client_data_t* client, bool regenerate);
