// The recipe of a constraint-defined line or arc and its constraint records.
//
// CURVE_ABC_create_data_s and CURVE_ABC_constraint_s are the plain records that this
// library and the curve library exchange: the curve library reads and writes them
// by byte offset, so their layouts are pinned by the static asserts below. Bytes
// that no side reads are reserved and kept zero.
//
// The recipe owns its list of constraint records: ABC_init_recipe_data makes the
// list, ABC_clean_recipe_data frees the records and the list. Constraint records
// are blocks of the host's memory manager (SM_free frees one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bedrock/om.h"

// Size of the text fields of the records (expression texts), terminator included.
inline constexpr std::size_t ABC_TEXT_SIZE = 1024;

// Kinds of an extension block.
inline constexpr int ABC_EXTEND_BY_VALUE = 0;
inline constexpr int ABC_EXTEND_TO_LIMIT = 1;
inline constexpr int ABC_EXTEND_NONE = 2;

// Kinds of a recipe.
inline constexpr int ABC_KIND_LINE = 0;
inline constexpr int ABC_KIND_ARC = 1;

// End-type modes of a recipe: arcs whose end types are given relative to a
// centre use 1, other arcs 0, lines 2.
inline constexpr int ABC_END_TYPES_PLAIN = 0;
inline constexpr int ABC_END_TYPES_CENTRE = 1;
inline constexpr int ABC_END_TYPES_LINE = 2;

// One constraint (1200 bytes).
struct CURVE_ABC_constraint_s {
    int type;                      // +0    constraint type
    tag_t geometry;                // +4    the geometry constrained to
    double value;                  // +8    value (length, diameter, degrees)
    bool project;                  // +16   project the geometry onto the support plane
    char reserved17[7];            // +17
    double help[6];                // +24   help data: two 3-vectors
    int help_type;                 // +72   which help vectors hold: 1 first, 2 second, 3 both
    int aux;                       // +76   the value a caller adds the constraint with
    int end_type;                  // +80   which end (0 start, 1 end, 2 middle, 3 centre)
    bool added;                    // +84   made by CURVE_ABC_add_constraints
    char reserved85[3];            // +85
    double point[3];               // +88   the point's coordinates (point constraints)
    char exp_text[ABC_TEXT_SIZE];  // +112 expression text of the value; always terminated
    tag_t exp;                     // +1136 expression of the value, 0 for none
    char reserved1140[60];         // +1140
};

// The list of constraint records a recipe holds.
struct ABC_constraint_list {
    std::vector<CURVE_ABC_constraint_s*> items;
};

// One extension block of a recipe (1072 bytes).
struct CURVE_ABC_extension_s {
    int kind;                      // +0    ABC_EXTEND_*
    int reserved4;                 // +4
    double value;                  // +8    extension value (length or degrees)
    tag_t limit;                   // +16   limiting entity
    std::uint32_t from_plain;      // +20   set on the end block of a recipe made from a plain curve
    double intersection[2];        // +24   intersection parameters with the limit
    int reserved40;                // +40
    char exp_text[ABC_TEXT_SIZE];  // +44 expression text of the value; always terminated
    tag_t exp;                     // +1068 expression of the value, 0 for none
};

// The recipe (2744 bytes).
struct CURVE_ABC_create_data_s {
    tag_t frec;                        // +0    owning feature record, or 0
    int kind;                          // +4    ABC_KIND_*
    int end_type_mode;                 // +8    ABC_END_TYPES_*
    int reserved12;                    // +12
    ABC_constraint_list* constraints;  // +16
    CURVE_ABC_extension_s start;       // +24
    char reserved1096[32];             // +1096
    CURVE_ABC_extension_s end;         // +1128
    char reserved2200[32];             // +2200
    tag_t plane;                       // +2232 support plane
    bool plane_locked;                 // +2236
    bool complement;                   // +2237
    char reserved2238[2];              // +2238
    // Line: start x y z, end x y z. Arc: centre x y z (relative to its matrix),
    // start angle, end angle, radius.
    double data[6];            // +2240
    double matrix[9];          // +2288 arc: transpose of its orientation matrix
    double last_angles[2];     // +2360 last solved start and end angle
    char reserved2376[24];     // +2376
    bool flipped;              // +2400
    char reserved2401[3];      // +2401
    int zero2404;              // +2404 set to 0
    std::uint32_t closed;      // +2408 arc closed (non-zero)
    int reserved2412;          // +2412
    double plane_matrix[9];    // +2416 support plane matrix (rows X, Y, Z)
    tag_t plane_copy;          // +2488 support plane (second copy)
    char reserved2492[12];     // +2492
    double plane_origin[3];    // +2504 support plane origin
    std::uint32_t plane_zero;  // +2528 set to 0 with the plane
    bool plane_set;            // +2532 set with the plane
    char reserved2533[35];     // +2533
    tag_t exp_part;            // +2568 part in which expressions are made
    tag_t point_part;          // +2572 part in which points are made
    double distance_tol;       // +2576 distance tolerance
    char reserved2584[80];     // +2584
    tag_t plain_curve;         // +2664 plain curve to turn into a constraint-defined one
    char reserved2668[37];     // +2668
    bool two_d;                // +2705 the curve lies in a sketch or a drawing view
    char reserved2706[38];     // +2706
};

static_assert(sizeof(tag_t) == 4 && sizeof(void*) == 8, "the records' layouts assume 4-byte tags, 8-byte pointers");
static_assert(sizeof(CURVE_ABC_constraint_s) == 1200);
static_assert(offsetof(CURVE_ABC_constraint_s, geometry) == 4);
static_assert(offsetof(CURVE_ABC_constraint_s, value) == 8);
static_assert(offsetof(CURVE_ABC_constraint_s, project) == 16);
static_assert(offsetof(CURVE_ABC_constraint_s, help) == 24);
static_assert(offsetof(CURVE_ABC_constraint_s, help_type) == 72);
static_assert(offsetof(CURVE_ABC_constraint_s, aux) == 76);
static_assert(offsetof(CURVE_ABC_constraint_s, end_type) == 80);
static_assert(offsetof(CURVE_ABC_constraint_s, added) == 84);
static_assert(offsetof(CURVE_ABC_constraint_s, point) == 88);
static_assert(offsetof(CURVE_ABC_constraint_s, exp_text) == 112);
static_assert(offsetof(CURVE_ABC_constraint_s, exp) == 1136);
static_assert(sizeof(CURVE_ABC_extension_s) == 1072);
static_assert(offsetof(CURVE_ABC_extension_s, value) == 8);
static_assert(offsetof(CURVE_ABC_extension_s, limit) == 16);
static_assert(offsetof(CURVE_ABC_extension_s, from_plain) == 20);
static_assert(offsetof(CURVE_ABC_extension_s, intersection) == 24);
static_assert(offsetof(CURVE_ABC_extension_s, exp_text) == 44);
static_assert(offsetof(CURVE_ABC_extension_s, exp) == 1068);
static_assert(sizeof(CURVE_ABC_create_data_s) == 2744);
static_assert(offsetof(CURVE_ABC_create_data_s, kind) == 4);
static_assert(offsetof(CURVE_ABC_create_data_s, end_type_mode) == 8);
static_assert(offsetof(CURVE_ABC_create_data_s, constraints) == 16);
static_assert(offsetof(CURVE_ABC_create_data_s, start) == 24);
static_assert(offsetof(CURVE_ABC_create_data_s, end) == 1128);
static_assert(offsetof(CURVE_ABC_create_data_s, plane) == 2232);
static_assert(offsetof(CURVE_ABC_create_data_s, plane_locked) == 2236);
static_assert(offsetof(CURVE_ABC_create_data_s, complement) == 2237);
static_assert(offsetof(CURVE_ABC_create_data_s, data) == 2240);
static_assert(offsetof(CURVE_ABC_create_data_s, matrix) == 2288);
static_assert(offsetof(CURVE_ABC_create_data_s, last_angles) == 2360);
static_assert(offsetof(CURVE_ABC_create_data_s, flipped) == 2400);
static_assert(offsetof(CURVE_ABC_create_data_s, zero2404) == 2404);
static_assert(offsetof(CURVE_ABC_create_data_s, closed) == 2408);
static_assert(offsetof(CURVE_ABC_create_data_s, plane_matrix) == 2416);
static_assert(offsetof(CURVE_ABC_create_data_s, plane_copy) == 2488);
static_assert(offsetof(CURVE_ABC_create_data_s, plane_origin) == 2504);
static_assert(offsetof(CURVE_ABC_create_data_s, plane_zero) == 2528);
static_assert(offsetof(CURVE_ABC_create_data_s, plane_set) == 2532);
static_assert(offsetof(CURVE_ABC_create_data_s, exp_part) == 2568);
static_assert(offsetof(CURVE_ABC_create_data_s, point_part) == 2572);
static_assert(offsetof(CURVE_ABC_create_data_s, distance_tol) == 2576);
static_assert(offsetof(CURVE_ABC_create_data_s, plain_curve) == 2664);
static_assert(offsetof(CURVE_ABC_create_data_s, two_d) == 2705);

// Clears the recipe: every field 0, both extension blocks of kind "none" with the
// text "0", and an empty constraint list made for it.
void ABC_init_recipe_data(CURVE_ABC_create_data_s* recipe);
// The settings every recipe shares: expressions and points are made in the part,
// the distance tolerance is the session's (TOLER_ask_distance_tol).
void ABC_common_init_recipe_data(CURVE_ABC_create_data_s* recipe, tag_t part);
// Frees the recipe's constraint records and list (null accepted); the recipe can be
// initialised again.
void ABC_clean_recipe_data(CURVE_ABC_create_data_s* recipe);

// A new constraint record, zeroed (an empty text: the value stands as a number);
// free it with SM_free.
CURVE_ABC_constraint_s* ABC_init_constraint();

// Copies the text into a text field of the records, cut to the field and always
// terminated (null reads as "").
void ABC_set_text(char (&field)[ABC_TEXT_SIZE], const char* text);
// Writes the value into a text field as the shortest text that reads back as
// exactly the same double.
void ABC_format_value(char (&field)[ABC_TEXT_SIZE], double value);
