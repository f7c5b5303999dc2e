// The units that measurements are shown in. Values are kept in the units of the
// work part; the display shows lengths in the display units, which are the work
// part's own units unless a caller chose others for the session.
#pragma once

// Kinds of quantity the queries below answer for.
inline constexpr int MEASUREMENT_UNITS_LENGTH = 1;

// The factor from the work part's units to the display units of a kind of
// quantity: 1 when both are the same, 25.4 for an inch part shown in millimetres,
// 1 / 25.4 the other way. Kinds other than lengths are refused with 1.
double MEASUREMENT_UTIL_get_units_convert(int kind);
// The line that names the display units of a kind: "Units : mm" or "Units : in";
// "" for kinds other than lengths. Valid for the life of the process.
const char* MEASUREMENT_UTIL_make_units_label(int kind);

// Chooses the display units for lengths (PART_UNITS_INCHES or PART_UNITS_MM),
// or 0 for the work part's own units (the start); anything else changes nothing
// and answers false.
bool MEASUREMENT_UTIL_set_display_units(int units);
